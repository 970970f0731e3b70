#include "coinnoteinfo.h"
