#include "sample_set.h"
