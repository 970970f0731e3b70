#include "kxlog2.h"
