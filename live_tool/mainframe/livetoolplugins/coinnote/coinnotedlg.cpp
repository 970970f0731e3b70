#include "coinnotedlg.h"
#include "coinnoteitemwdg.h"
#include "coinnotemgr.h"
#include "kxscreenfit.h"
#include "kxstylesheet.h"
#include "msgdlg.h"
#include "ui_coinnotedlg.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QListWidgetItem>
#include <QPointer>
#include <QScrollBar>
#include <QSize>
#include <QTimer>

#include <algorithm>

namespace {

// Heights are measured in slices of about this long, each an event-loop turn of its own, so the host's window
// stays responsive whatever the list's length; the items then go in on one more turn.
constexpr qint64 fillSliceMs = 10;

// A list up to this long is shown at once, within the call (a few hundred texts measure within one slice).
// A longer one goes over later turns from the start: the reply that brought it has already taken its share
// of this turn.
constexpr int immediateFillLimit = 300;

// Rows kept beyond each edge of the viewport, so a small scroll finds its rows already made.
constexpr int rowsBeyondView = 2;

// Past this many texts measured for one list the cache starts over (a list far longer than any room's).
constexpr int maxCachedHeights = 50000;

} // namespace

CoinNoteDlg::CoinNoteDlg(CoinNoteMgr* manager, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::CoinNoteDlg)
    , manager(manager) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowCloseButtonHint);
    applyStyleSheet(this, QStringLiteral(":/default/CoinNote.qss"), true);
    // A translation may need more room than the form gives the Chinese text: the header's two labels then
    // grow to their text, up to the switch.
    for (QLabel* label : {ui->label, ui->label_2}) {
        label->ensurePolished();
        const int room = ui->btnSwitch->x() - label->x() - 8;
        const QSize hint = label->sizeHint();
        if (hint.width() > label->width())
            label->resize(qMin(hint.width(), room), qMax(hint.height(), label->height()));
    }

    ui->btnClose->setPicture(QStringLiteral(":/default/Close.svg"));
    // Hover states stay without pictures of their own: hovering the switch must not change its look.
    ui->btnSwitch->setPictureAt(QStringLiteral(":/default/SwitchOn.svg"), KxPicBtn::Checked);
    ui->btnSwitch->setPictureAt(QStringLiteral(":/default/SwitchOff.svg"), KxPicBtn::Normal);
    ui->btnSwitch->setPictureAt(QStringLiteral(":/default/SwitchOff_Disabled.svg"), KxPicBtn::Disabled);
    ui->btnSwitch->setCheckable(true);

    // Keys reach the switch and the close button with Tab (a click does not move the focus there); the order
    // is set as the window shows.
    ui->btnSwitch->setFocusPolicy(Qt::TabFocus);
    ui->btnClose->setFocusPolicy(Qt::TabFocus);

    ui->btnClose->setAccessibleName(tr("关闭"));
    ui->btnClose->setAccessibleDescription(tr("关闭留言编辑窗口"));
    ui->btnSwitch->setAccessibleName(tr("付费留言开关"));
    ui->listWidget->setAccessibleName(tr("付费留言列表"));
    ui->listWidget->setAccessibleDescription(tr("观众付费置顶的留言"));
    updateSwitchDescription();
    connect(ui->btnSwitch, &QAbstractButton::toggled, this, &CoinNoteDlg::updateSwitchDescription);
    // Not a slot: the dialog's slots are the three the host's tools know, in their order.
    connect(ui->btnRetry, &QAbstractButton::clicked, this, &CoinNoteDlg::retryClicked);
    ui->btnRetry->hide();

    // The template row is not a child of the dialog (it must not count among the rows), so it gets the sheet
    // itself; it measures with the same fonts and padding as the rows the list shows.
    measureRow = std::make_unique<CoinNoteItemWdg>();
    measureRow->setObjectName(QStringLiteral("measureRow"));
    measureRow->setStyleSheet(styleSheet());
    // Filled once with Latin, CJK and emoji text and an amount: the fonts a row falls back to, the coin
    // picture and the rich-text machinery load now, while the host starts the plugin, rather than at the
    // first opening of the window. What it shows is never seen; it only measures.
    measureRow->setItemData(QString(), QStringLiteral("观众 Viewer"),
                            QStringLiteral("付费留言 paid message \U0001F389"), 12345);
    // Painted once off screen for the same reason: the row's pictures and glyphs are then ready too.
    measureRow->grab();

    // One item per scroll step keeps the top row in place when a refill changes heights above it.
    ui->listWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QScrollBar* bar = ui->listWidget->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &CoinNoteDlg::updateVisibleRows);
    connect(bar, &QScrollBar::rangeChanged, this, &CoinNoteDlg::updateVisibleRows);
    ui->listWidget->viewport()->installEventFilter(this);

    ui->label_3->setText(tr("加载中…"));
    ui->stackedWidget->setCurrentIndex(0);
}

CoinNoteDlg::~CoinNoteDlg() {
    ++generation;
    closeConfirmation();
    clearMessageList();
    delete msgDlg;
    msgDlg = nullptr;
    delete ui;
}

void CoinNoteDlg::clearMessageList() {
    setRowRange(-1, -1);
    // One reset rather than removing item by item, which walks the remaining rows each time.
    ui->listWidget->clear();
    records.clear();
}

void CoinNoteDlg::setMessageList(const QList<CoinNoteInfo>& list) {
    ++generation;
    pending = list;
    pendingHeights.clear();
    pendingHeights.reserve(pending.size());
    pendingApply = false;
    if (pending.size() <= immediateFillLimit && measurePending(fillSliceMs))
        applyPending();
    else
        scheduleFill();
}

int CoinNoteDlg::measuredHeight(const QString& msg) {
    const auto cached = heightCache.constFind(msg);
    if (cached != heightCache.constEnd())
        return cached.value();
    if (heightCache.size() >= maxCachedHeights)
        heightCache.clear();
    const int height = measureRow->heightForMessage(msg);
    heightCache.insert(msg, height);
    return height;
}

bool CoinNoteDlg::measurePending(qint64 budgetMs) {
    QElapsedTimer clock;
    clock.start();
    while (pendingHeights.size() < pending.size()) {
        pendingHeights.append(measuredHeight(pending.at(pendingHeights.size()).msg));
        if (clock.elapsed() >= budgetMs && pendingHeights.size() < pending.size())
            return false;
    }
    return true;
}

void CoinNoteDlg::scheduleFill() {
    const quint64 fill = generation;
    QTimer::singleShot(0, this, [this, fill]() {
        if (fill != generation)
            return; // a newer list took over
        if (pendingApply) {
            applyPending();
            return;
        }
        // The items go in on a turn of their own: measuring and inserting back to back would stall twice as
        // long.
        if (measurePending(fillSliceMs))
            pendingApply = true;
        scheduleFill();
    });
}

void CoinNoteDlg::applyPending() {
    pendingApply = false;
    QListWidget* list = ui->listWidget;
    QScrollBar* bar = list->verticalScrollBar();

    // The record at the top of the view stays there, found by its id, unless the view was at the top.
    QString anchorId;
    int anchorIndex = 0;
    if (!records.isEmpty() && bar->value() > 0) {
        anchorIndex = qBound(0, bar->value(), records.size() - 1);
        anchorId = records.at(anchorIndex).msgId;
    }

    // Rows are given to items only after the new items are in, so no insertion relays out attached rows.
    const QSignalBlocker blockBar(bar);
    clearMessageList();
    records = pending;
    const QVector<int> heights = pendingHeights;
    pending.clear();
    pendingHeights.clear();
    listShown = true;

    if (records.isEmpty())
        ui->label_3->setText(tr("您暂时没有付费留言"));
    ui->stackedWidget->setCurrentIndex(records.isEmpty() ? 0 : 1);

    // Heights are kept for the texts of the list on screen, which is what the next refill mostly repeats;
    // the texts are the records' own, so keeping them costs next to nothing, and older lists' texts go.
    QHash<QString, int> kept;
    kept.reserve(records.size());
    for (int i = 0; i < records.size(); ++i) {
        auto* item = new QListWidgetItem();
        item->setSizeHint(QSize(CoinNoteItemWdg::contentWidth, heights.at(i)));
        list->addItem(item);
        kept.insert(records.at(i).msg, heights.at(i));
    }
    heightCache.swap(kept);

    int top = 0;
    if (!anchorId.isEmpty()) {
        // Duplicates are kept, so take the occurrence nearest to where the record was.
        int best = -1;
        for (int i = 0; i < records.size(); ++i) {
            if (records.at(i).msgId != anchorId)
                continue;
            if (best < 0 || qAbs(i - anchorIndex) < qAbs(best - anchorIndex))
                best = i;
            if (i >= anchorIndex)
                break;
        }
        top = best >= 0 ? best : qMin(anchorIndex, records.size() - 1);
    }
    if (top > 0) {
        list->doItemsLayout();
        bar->setValue(top);
    }
    updateVisibleRows();
}

void CoinNoteDlg::updateVisibleRows() {
    QListWidget* list = ui->listWidget;
    if (records.isEmpty() || list->count() != records.size()) {
        setRowRange(-1, -1);
        return;
    }
    // Per-item scrolling: the scroll bar's value is the top item. The items' heights are known, so the last
    // visible one follows without asking the view, whose layout may still be pending.
    const int count = records.size();
    const int top = qBound(0, list->verticalScrollBar()->value(), count - 1);
    const int viewHeight = qMax(list->viewport()->height(), 1);
    int bottom = top;
    int covered = list->item(top)->sizeHint().height();
    while (bottom + 1 < count && covered < viewHeight) {
        ++bottom;
        covered += list->item(bottom)->sizeHint().height();
    }
    setRowRange(qMax(0, top - rowsBeyondView), qMin(count - 1, bottom + rowsBeyondView));
}

void CoinNoteDlg::setRowRange(int first, int last) {
    QListWidget* list = ui->listWidget;
    const auto inRange = [](int i, int from, int to) { return from >= 0 && i >= from && i <= to; };
    for (int i = firstRow; i >= 0 && i <= lastRow && i < list->count(); ++i) {
        if (inRange(i, first, last))
            continue;
        // The view deletes the row later itself, so a row whose click is still being handled survives it;
        // hidden now, it never shows over the item that takes its place.
        if (QWidget* row = list->itemWidget(list->item(i)))
            row->hide();
        list->removeItemWidget(list->item(i));
    }
    for (int i = first; i >= 0 && i <= last; ++i) {
        if (!inRange(i, firstRow, lastRow))
            attachRow(i);
    }
    firstRow = first;
    lastRow = last;
}

void CoinNoteDlg::attachRow(int index) {
    const CoinNoteInfo& info = records.at(index);
    // Made directly on the list's viewport, where setItemWidget puts it anyway: moving it there later would
    // polish the whole row again.
    auto* row = new CoinNoteItemWdg(ui->listWidget->viewport());
    // Queued: the confirmation then runs modally from the event loop, not inside the row's own click, so
    // a refill or a scroll during it may delete the row without pulling it from under a running handler.
    connect(row, &CoinNoteItemWdg::sglDeleteItem, this, &CoinNoteDlg::sltDeleteMsg, Qt::QueuedConnection);
    row->setItemData(info.avatarPath, info.userName, info.msg, info.coins);
    row->setMsgId(info.msgId);
    ui->listWidget->setItemWidget(ui->listWidget->item(index), row);
}

bool CoinNoteDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->listWidget->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &CoinNoteDlg::updateVisibleRows);
    return QDialog::eventFilter(watched, event);
}

void CoinNoteDlg::setSwitchChecked(bool on) {
    ui->btnSwitch->setChecked(on);
}

void CoinNoteDlg::showSwitchResult(bool ok, bool on) {
    ui->btnSwitch->setChecked(on);
    if (ok)
        manager->showTip(on ? tr("您已开启付费留言") : tr("您已关闭付费留言"));
}

void CoinNoteDlg::showLoadState(LoadState state) {
    if (listShown)
        return;
    switch (state) {
    case LoadState::Loading:
        ui->label_3->setText(tr("加载中…"));
        break;
    case LoadState::Failed:
        ui->label_3->setText(tr("加载失败，请稍后重试"));
        break;
    case LoadState::FeatureOff:
        ui->label_3->setText(tr("付费留言未开启"));
        break;
    }
    ui->stackedWidget->setCurrentIndex(0);
}

void CoinNoteDlg::updateSwitchDescription() {
    if (!switchKnown)
        ui->btnSwitch->setAccessibleDescription(tr("状态未知"));
    else
        ui->btnSwitch->setAccessibleDescription(ui->btnSwitch->isChecked() ? tr("已开启") : tr("已关闭"));
}

void CoinNoteDlg::setSwitchKnown(bool known) {
    switchKnown = known;
    ui->btnSwitch->setEnabled(known);
    updateSwitchDescription();
}

void CoinNoteDlg::setListStale(bool stale) {
    // In the layout between the header and the list: shown, it takes its height from the list's page and
    // covers nothing.
    ui->btnRetry->setVisible(stale);
}

void CoinNoteDlg::retryClicked() {
    manager->retryList();
}

void CoinNoteDlg::closeConfirmation() {
    if (msgDlg && msgDlg->isVisible())
        msgDlg->reject();
}

void CoinNoteDlg::showEvent(QShowEvent* event) {
    // Top to bottom: switch, list, close button. Set here, once every control has its focus policy, since
    // setTabOrder passes over a control that takes no focus.
    setTabOrder(ui->btnSwitch, ui->btnClose);
    setTabOrder(ui->btnSwitch, ui->listWidget);
    setTabOrder(ui->listWidget, ui->btnClose);
    // The keyboard starts at the top, not wherever the host's focus chain leads (the close button).
    if (!focusWidget())
        ui->btnSwitch->setFocus(Qt::OtherFocusReason);
    // On a small or scaled screen the window lies inside it, its list shorter.
    KxScreenFit::fitWindow(this);
    QDialog::showEvent(event);
}

void CoinNoteDlg::hideEvent(QHideEvent* event) {
    // The confirmation is a window of its own and would stay up, still able to send the recall.
    closeConfirmation();
    QDialog::hideEvent(event);
}

void CoinNoteDlg::reject() {
    // Escape and every other rejection close the window as its close button does, so the host knows.
    const bool wasVisible = isVisible();
    QDialog::reject();
    if (wasVisible)
        manager->onDialogClosed();
}

void CoinNoteDlg::sltDeleteMsg(QString id) {
    if (!msgDlg)
        msgDlg = new MsgDlg(this);
    // Tells a screen reader which message the question is about.
    const auto record = std::find_if(records.cbegin(), records.cend(),
                                     [&id](const CoinNoteInfo& info) { return info.msgId == id; });
    if (record != records.cend())
        msgDlg->setMessage(record->userName, record->msg);
    else
        msgDlg->setMessage(QString(), QString());
    // The window may be closed or destroyed during the modal run; id is our own copy for the same reason.
    QPointer<CoinNoteDlg> self(this);
    const int result = msgDlg->exec();
    if (self && result == QDialog::Accepted)
        manager->recallMessage(id);
}

void CoinNoteDlg::on_btnClose_clicked() {
    reject();
}

void CoinNoteDlg::on_btnSwitch_clicked() {
    manager->setCoinNoteSwitch(ui->btnSwitch->isChecked());
}
