#pragma once

#include "coinnotelist.h"
#include "kxstylesheet.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

// The list as the dialog holds it: inside a window that carries the stylesheet, at the list page's size,
// shown. The fixtures of the list's suites start from it.
class StyledList {
public:
    StyledList() {
        window.setObjectName(QStringLiteral("CoinNoteDlg"));
        applyStyleSheet(&window, QStringLiteral(":/default/CoinNote.qss"), true);
        window.setFixedSize(428, 380);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        list = new CoinNoteList(&window);
        list->setObjectName(QStringLiteral("listWidget"));
        layout->addWidget(list);
        window.show();
        ready = QTest::qWaitForWindowExposed(&window);
    }

    QWidget window;
    CoinNoteList* list = nullptr;
    bool ready = false;
};
