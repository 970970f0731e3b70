#include "kxroundimglabel.h"
