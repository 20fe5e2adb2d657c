#include "fcm.h"
