#include "msgdlg.h"
