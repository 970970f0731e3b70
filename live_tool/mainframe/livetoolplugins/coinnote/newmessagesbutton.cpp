#include "newmessagesbutton.h"
#include "coinnotelist.h"
#include "kxfocusring.h"

#include <QAbstractScrollArea>
#include <QPushButton>

#include <utility>

NewMessagesButton::NewMessagesButton(QAbstractScrollArea* list, std::function<void()> onClick)
    : list(list)
    , onClick(std::move(onClick)) {}

void NewMessagesButton::moveFirst(int now) {
    if (now >= 0)
        firstNew = now;
    else if (firstNew >= 0)
        clear();
}

void NewMessagesButton::addFrom(int added, int records) {
    if (firstNew < 0)
        firstNew = added;
    newCount = records - firstNew;
}

void NewMessagesButton::clear() {
    firstNew = -1;
    newCount = 0;
}

void NewMessagesButton::place() {
    if (!button)
        return;
    const QSize size = button->sizeHint().expandedTo(QSize(0, 24));
    const QRect view = list->viewport()->geometry();
    button->setGeometry(view.center().x() - size.width() / 2, view.bottom() - size.height() - 8, size.width(),
                        size.height());
}

void NewMessagesButton::update() {
    if (firstNew < 0 || newCount <= 0) {
        if (button)
            button->hide();
        return;
    }
    if (!button) {
        button = new QPushButton(list);
        button->setObjectName(QStringLiteral("btnNewMessages"));
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral(
            "QPushButton#btnNewMessages{background:#373A3D;color:#FFFFFF;border:1px solid #20bef3;"
            "border-radius:12px;padding:0 12px;font:12px;}"));
        QObject::connect(button, &QPushButton::clicked, list, [this]() { onClick(); });
        // Reached by Tab right after the list it lies over, with the window's focus ring round it.
        button->setFocusPolicy(Qt::TabFocus);
        button->setAccessibleDescription(CoinNoteList::tr("显示新留言"));
        QWidget::setTabOrder(list, button);
        KxFocusRing::attach(button);
    }
    button->setText(CoinNoteList::tr("%n条新留言", nullptr, newCount));
    place();
    button->show();
    button->raise();
}
