#include "kxtitlewidget.h"
