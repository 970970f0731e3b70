#include "coinnoteitemwdg.h"
