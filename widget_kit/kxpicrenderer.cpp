#include "kxpicrenderer.h"
