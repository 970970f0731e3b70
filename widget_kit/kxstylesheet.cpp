#include "kxstylesheet.h"
