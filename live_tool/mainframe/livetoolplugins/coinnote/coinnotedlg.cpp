#include "coinnotedlg.h"
