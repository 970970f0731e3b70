#include "kxtooltip.h"
