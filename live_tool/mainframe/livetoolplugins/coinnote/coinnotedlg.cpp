#include "coinnotedlg.h"
#include "coinnotelist.h"
#include "coinnotemgr.h"
#include "findrow.h"
#include "kxscreenfit.h"
#include "kxstylesheet.h"
#include "listexport.h"
#include "msgdlg.h"
#include "newmessagesound.h"
#include "openingwarmup.h"
#include "pluralcount.h"
#include "politenotice.h"
#include "showrepaint.h"
#include "stalestrip.h"
#include "ui_coinnotedlg.h"

#include <QColor>
#include <QLayout>
#include <QPointer>
#include <QShowEvent>

CoinNoteDlg::CoinNoteDlg(CoinNoteMgr* manager, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::CoinNoteDlg)
    , manager(manager) {
    // Made before the form, so that its first idle turn comes before the list's own warm-up, whose measuring
    // row takes the window's sheet.
    warmUp = new OpeningWarmUp(
        {[this]() { applyLook(); }, [this]() { layOutHidden(); }, [this]() { grab(); }}, this);
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowCloseButtonHint);
    ui->btnClose->setPicture(QStringLiteral(":/default/Close.svg"));
    ui->btnSwitch->setCheckable(true);
    setUpKeysAndReaders();
    showSwitchKnown();
    connect(ui->btnSwitch, &QAbstractButton::toggled, this, &CoinNoteDlg::updateSwitchDescription);
    // Not a slot: the dialog's slots are the three the host's tools know, in their order.
    connect(ui->btnRetry, &QAbstractButton::clicked, this, &CoinNoteDlg::retryClicked);
    staleStrip = new StaleStrip(ui->btnRetry, ui->stackedWidget, ui->btnSwitch,
                                {ui->label, ui->label_2, ui->lbSummary, ui->lbSwitchState}, this);

    findRow = new FindRow({ui->wdgSearch, ui->leSearch, ui->cbSort, ui->listWidget},
                          manager ? &manager->listViewChoice() : nullptr, this);
    // Queued: the confirmation then runs modally from the event loop, not inside the row's own click, so
    // a refill or a scroll during it may reuse the row without pulling it from under a running handler.
    connect(ui->listWidget, &CoinNoteList::sglDeleteRequested, this, &CoinNoteDlg::sltDeleteMsg,
            Qt::QueuedConnection);
    connect(ui->listWidget, &CoinNoteList::sglListShown, this,
            [this](int count, qint64 coins) { showList(count, coins); });
    ui->lbSummary->hide();
    setUpTools();
    ui->lbNoMatch->hide();

    ui->label_3->setText(tr("加载中…"));
    ui->stackedWidget->setCurrentIndex(0);
}

void CoinNoteDlg::applyLook() {
    applyStyleSheet(this, QStringLiteral(":/default/CoinNote.qss"), true);
    fitHeaderLabels();
}

void CoinNoteDlg::readyLook() {
    // The sheet and the layout: a list measures its rows with the one and fits its view by the other.
    warmUp->runUpTo(1);
}

void CoinNoteDlg::layOutHidden() {
    // What showing does first: every control polished with the sheet, the layout measured with its fonts;
    // and the list's page, which the first list brings into sight.
    ensurePolished();
    for (QWidget* widget : {static_cast<QWidget*>(this), ui->page_2}) {
        if (QLayout* own = widget->layout())
            own->activate();
    }
}

void CoinNoteDlg::setVisible(bool visible) {
    const bool showing = visible && !isVisible();
    if (showing) {
        readyLook();
        // Showing lays out and paints the window itself: what the idle turns had left is not needed.
        warmUp->cancel();
    }
    QDialog::setVisible(visible);
    if (showing)
        ShowRepaint::joinFirstPaint(this);
}

void CoinNoteDlg::fitHeaderLabels() {
    // A translation may need more room than the form gives the Chinese text: the header's two labels then
    // grow to their text, up to the switch (the caption up to the export button, on its line).
    for (QLabel* label : {ui->label, ui->label_2}) {
        label->ensurePolished();
        const QWidget* next = label == ui->label ? static_cast<QWidget*>(ui->btnExport) : ui->btnSwitch;
        const int room = next->x() - label->x() - 8;
        const QSize hint = label->sizeHint();
        if (hint.width() > label->width())
            label->resize(qMin(hint.width(), room), qMax(hint.height(), label->height()));
    }
}

void CoinNoteDlg::setUpKeysAndReaders() {
    // Keys reach the switch and the close button with Tab (a click does not move the focus there); the order
    // is set as the window shows.
    ui->btnSwitch->setFocusPolicy(Qt::TabFocus);
    ui->btnClose->setFocusPolicy(Qt::TabFocus);

    ui->btnClose->setAccessibleName(tr("关闭"));
    ui->btnClose->setAccessibleDescription(tr("关闭留言编辑窗口"));
    ui->btnSwitch->setAccessibleName(tr("付费留言开关"));
    ui->listWidget->setAccessibleName(tr("付费留言列表"));
    ui->listWidget->setAccessibleDescription(tr("观众付费置顶的留言"));
    ui->leSearch->setAccessibleName(tr("搜索留言"));
    ui->cbSort->setAccessibleName(tr("排序方式"));
}

void CoinNoteDlg::setUpTools() {
    // Neither control adds a slot: the dialog's slots stay the three the host's tools know.
    sound = new NewMessageSound(this);
    ui->btnSound->setPictureAt(QStringLiteral(":/default/SoundOff.svg"), KxPicBtn::Normal);
    ui->btnSound->setPictureAt(QStringLiteral(":/default/SoundOn.svg"), KxPicBtn::Checked);
    ui->btnSound->setChecked(sound->isOn());
    ui->btnSound->setAccessibleName(tr("新留言提示音"));
    ui->btnSound->setToolTip(tr("新留言提示音"));
    describeSound();
    connect(ui->btnSound, &QAbstractButton::toggled, this, [this](bool on) {
        sound->setOn(on);
        describeSound();
    });
    connect(ui->listWidget, &CoinNoteList::sglListShown, this,
            [this]() { sound->listShown(ui->listWidget->newMarks().lastArrived()); });

    ui->btnExport->setIconPosition(KxPicBtn::Left);
    ui->btnExport->setTextColor(QColor(0x20, 0xbe, 0xf3, 0xe5), KxPicBtn::AllStates);
    ui->btnExport->setPicture(QStringLiteral(":/default/Export.svg"));
    ui->btnExport->setToolTip(tr("将列表中的留言导出为 CSV 文件"));
    ui->btnExport->setAccessibleDescription(ui->btnExport->toolTip());
    listExport = new ListExport(this, {[this]() { return ui->listWidget->recordsAsShown(); },
                                       [this](const QString& text) { manager->showTip(text); }});
    connect(ui->btnExport, &QAbstractButton::clicked, listExport, &ListExport::start);
}

void CoinNoteDlg::describeSound() {
    ui->btnSound->setAccessibleDescription(ui->btnSound->isChecked() ? tr("新留言到达时播放提示音")
                                                                     : tr("已静音"));
}

CoinNoteDlg::~CoinNoteDlg() {
    closeConfirmation();
    delete msgDlg;
    msgDlg = nullptr;
    delete ui;
}

void CoinNoteDlg::setMessageList(const QList<CoinNoteInfo>& list) {
    readyLook();
    ui->listWidget->setMessageList(list);
}

void CoinNoteDlg::showList(int count, qint64 coins) {
    listShown = true;
    if (count == 0)
        ui->label_3->setText(tr("您暂时没有付费留言"));
    ui->stackedWidget->setCurrentIndex(count == 0 ? 0 : 1);
    const bool filtering = ui->listWidget->isFiltering();
    ui->lbNoMatch->setVisible(count > 0 && filtering && ui->listWidget->count() == 0);
    // Each count takes its own plural form; a coin sum may pass an int, so it is formatted apart.
    const QString messages = tr("共 %Ln 条", "summary: the number of messages", count);
    const QString sum =
        tr("%1 金币", "summary: the coin sum", PluralCount::of(coins)).arg(QStringLiteral("%L1").arg(coins));
    QString summary = tr("%1 · %2", "summary: messages, then coins").arg(messages, sum);
    if (filtering) {
        const QString matches =
            tr("%Ln 条匹配", "summary: the messages the search shows", ui->listWidget->count());
        summary = tr("%1 · %2", "summary: the whole list, then the matches").arg(summary, matches);
    }
    ui->lbSummary->setText(summary);
    // The matches lengthen the line past the form's width: it may take the header's width, under the switch.
    const int room = ui->widget_2->width() - 2 * ui->lbSummary->x();
    ui->lbSummary->resize(qBound(320, ui->lbSummary->sizeHint().width(), qMax(320, room)),
                          ui->lbSummary->height());
    ui->lbSummary->show();
    findRow->updateShown();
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
    if (!switchKnown())
        ui->btnSwitch->setAccessibleDescription(tr("状态未知"));
    else
        ui->btnSwitch->setAccessibleDescription(ui->btnSwitch->isChecked() ? tr("已开启") : tr("已关闭"));
}

bool CoinNoteDlg::switchKnown() const {
    return !manager || manager->answerOrder().switchShownKnown();
}

void CoinNoteDlg::setSwitchPictures(bool known) {
    // Hover states stay without pictures of their own: hovering the switch must not change its look.
    const QString unknown = QStringLiteral(":/default/SwitchUnknown.svg");
    ui->btnSwitch->setPictureAt(known ? QStringLiteral(":/default/SwitchOn.svg") : unknown,
                                KxPicBtn::Checked);
    ui->btnSwitch->setPictureAt(known ? QStringLiteral(":/default/SwitchOff.svg") : unknown,
                                KxPicBtn::Normal);
    ui->btnSwitch->setPictureAt(known ? QStringLiteral(":/default/SwitchOff_Disabled.svg") : unknown,
                                KxPicBtn::Disabled);
    ui->btnSwitch->update();
}

void CoinNoteDlg::showSwitchKnown() {
    const bool known = switchKnown();
    // Not checkable while unknown: a click does not flip it, and a screen reader hears no checked state.
    // Made checkable again (which Qt leaves unchecked), it shows what the server is known to have.
    if (known && !ui->btnSwitch->isCheckable()) {
        ui->btnSwitch->setCheckable(true);
        ui->btnSwitch->setChecked(manager && manager->answerOrder().knownOn());
    } else if (!known) {
        ui->btnSwitch->setCheckable(false);
    }
    setSwitchPictures(known);
    ui->lbSwitchState->setVisible(!known);
    updateSwitchDescription();
}

void CoinNoteDlg::setListStale(bool stale) {
    // Told once as it begins, in the strip's own words; each further failure leaves it as it is.
    readyLook();
    const bool begins = stale && ui->btnRetry->isHidden();
    staleStrip->setShown(stale);
    if (begins)
        PoliteNotice::of(this)->say(ui->btnRetry->text());
}

void CoinNoteDlg::setRecallPending(const QString& msgId, bool pending) {
    ui->listWidget->setRecallPending(msgId, pending);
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
    // The stale list's button lies over the list's top edge: reached after the switch, before the list.
    setTabOrder(ui->btnSwitch, ui->btnRetry);
    setTabOrder(ui->btnRetry, ui->leSearch);
    setTabOrder(ui->leSearch, ui->cbSort);
    setTabOrder(ui->cbSort, ui->listWidget);
    // The header's tools lie above the switch: after the close button, where the path wraps to the top.
    setTabOrder(ui->btnClose, ui->btnExport);
    setTabOrder(ui->btnExport, ui->btnSound);
    setTabOrder(ui->btnSound, ui->btnSwitch);
    // The keyboard starts at the top, not wherever the host's focus chain leads (the close button).
    if (!focusWidget())
        ui->btnSwitch->setFocus(Qt::OtherFocusReason);
    // What this opening's list brings came while the window was closed: marked, not sounded.
    if (!event->spontaneous())
        sound->openingStarted();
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

// NOLINTNEXTLINE(performance-unnecessary-value-param): the list's signal hands the id by value.
void CoinNoteDlg::sltDeleteMsg(QString id) {
    if (!msgDlg)
        msgDlg = new MsgDlg(this);
    // Tells a screen reader which message the question is about.
    QString name;
    QString text;
    for (int i = 0; i < ui->listWidget->count(); ++i) {
        const CoinNoteInfo& record = ui->listWidget->recordAt(i);
        if (record.msgId == id) {
            name = record.userName;
            text = record.msg;
            break;
        }
    }
    msgDlg->setMessage(name, text);
    // The window may be closed or destroyed during the modal run; id is our own copy for the same reason.
    QPointer<CoinNoteDlg> self(this);
    const int result = msgDlg->exec();
    if (!self)
        return;
    // Without a window manager nothing gives the window its keyboard back when the confirmation goes; the
    // list's current row is then where a screen reader and the keys go on.
    if (isVisible())
        activateWindow();
    if (result == QDialog::Accepted)
        manager->recallMessage(id);
}

void CoinNoteDlg::on_btnClose_clicked() {
    reject();
}

void CoinNoteDlg::on_btnSwitch_clicked() {
    if (!switchKnown()) {
        manager->showTip(tr("状态未知，正在重新获取"));
        manager->readSwitchStateAgain();
        return;
    }
    manager->setCoinNoteSwitch(ui->btnSwitch->isChecked());
}
