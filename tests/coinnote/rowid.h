#pragma once

#include "coinnoteitemwdg.h"
#include "kxpicbtn.h"
#include "namedpart.h"

#include "coinnotelist.h"
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QString>

// The message id a row carries: what its delete button sends, read with the list's own signals held back so
// that no confirmation opens.
inline QString idOfRow(CoinNoteItemWdg* row) {
    if (!row)
        return QString();
    QWidget* list = row->parentWidget() ? row->parentWidget()->parentWidget() : nullptr;
    const QSignalBlocker hold(qobject_cast<CoinNoteList*>(list));
    QSignalSpy sent(row, &CoinNoteItemWdg::sglDeleteItem);
    namedPart<KxPicBtn>(row, "btnDelete")->click();
    return sent.isEmpty() ? QStringLiteral("<none>") : sent.first().first().toString();
}
