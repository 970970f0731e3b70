#include "kxpicbtn.h"
