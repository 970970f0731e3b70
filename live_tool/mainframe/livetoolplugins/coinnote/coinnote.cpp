#include "coinnote.h"
