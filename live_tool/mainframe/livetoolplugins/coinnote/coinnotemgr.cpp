#include "coinnotemgr.h"

#include "coinnotedlg.h"

CoinNoteDlg* CoinNoteMgr::dlg() const
{
    return dialog.data();
}
