#include "hcm.h"
