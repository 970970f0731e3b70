#include "netrove.h"
