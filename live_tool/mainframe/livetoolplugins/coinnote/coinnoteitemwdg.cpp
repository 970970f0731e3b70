#include "coinnoteitemwdg.h"

#include "avatararrivals.h"
#include "kxfocusring.h"
#include "pluralcount.h"
#include "showntext.h"
#include "standinmeasure.h"
#include "ui_coinnoteitemwdg.h"

#include <QColor>
#include <QFontMetrics>
#include <QLatin1Char>
#include <QPainter>
#include <QStyleOption>

CoinNoteItemWdg::CoinNoteItemWdg(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::CoinNoteItemWdg) {
    ui->setupUi(this);
    ui->btnDelete->setIconPosition(KxPicBtn::Left);
    ui->btnDelete->setTextColor(QColor(QStringLiteral("#FF5652")), KxPicBtn::AllStates);
    // Dimmed while a recall waits: the button takes no click then.
    ui->btnDelete->setTextColor(QColor(255, 86, 82, 128), KxPicBtn::Disabled);
    // No "_hover"/"_disabled" variants ship, so every state falls back to this red icon.
    ui->btnDelete->setPicture(QStringLiteral(":/default/Delete_hover.svg"));
    // The info strip is made after the button; without this a wide name would lie over it and take its
    // clicks.
    ui->btnDelete->raise();
    connect(&AvatarArrivals::instance(), &AvatarArrivals::sglPictureArrived, this,
            &CoinNoteItemWdg::sltAvatarArrived);
}

CoinNoteItemWdg::~CoinNoteItemWdg() {
    delete ui;
}

struct CoinNoteItemWdg::FormGeometry {
    int contentWidth = 0;
    QRect deleteButton;
};

const CoinNoteItemWdg::FormGeometry& CoinNoteItemWdg::formGeometry() {
    static const FormGeometry geometry = [] {
        CoinNoteItemWdg row;
        row.layout()->activate();
        FormGeometry laidOut;
        laidOut.contentWidth = row.ui->lbMsg->maximumWidth();
        laidOut.deleteButton = QRect(row.ui->btnDelete->mapTo(&row, QPoint(0, 0)), row.ui->btnDelete->size());
        return laidOut;
    }();
    return geometry;
}

int CoinNoteItemWdg::contentWidth() {
    return formGeometry().contentWidth;
}

QRect CoinNoteItemWdg::deleteButtonRect() {
    return formGeometry().deleteButton;
}

QString CoinNoteItemWdg::shownMessage(const QString& msg) {
    return ShownText::message(msg);
}

QString CoinNoteItemWdg::shownAmount(double coins) {
    return QStringLiteral("%L1").arg(coins, 0, 'f', 0, QLatin1Char(' '));
}

int CoinNoteItemWdg::heightForShown(const QString& shown) const {
    // Top margin, the 42 px strip, the spacing, the bubble at its fixed width, the bottom margin.
    const QMargins margins = layout()->contentsMargins();
    const int bubble = StandInMeasure::heightForText(*ui->lbMsg, shown, ui->lbMsg->maximumWidth());
    const int height =
        margins.top() + ui->widget->maximumHeight() + layout()->spacing() + bubble + margins.bottom();
    return qMax(height, minimumHeight());
}

int CoinNoteItemWdg::heightForMessage(const QString& msg) const {
    return heightForShown(shownMessage(msg));
}

void CoinNoteItemWdg::setItemData(const QString& avatarPath, const QString& userName, const QString& msg,
                                  double coins) {
    // Measured below with the stylesheet's fonts and padding.
    ensurePolished();
    const QString shown = shownMessage(msg);
    const QString name = ShownText::name(userName);

    // Cut to its circle: no square of the dialog's colour around it on a hovered or selected row.
    ui->lbImg->setImagePath(avatarPath, QString());
    ui->lbImg->setRadius(16);
    const QString amount = shownAmount(coins);
    // Measured and painted without a document of its own: a row showing a new amount parses no rich text.
    ui->lbCoin->setAmount(amount);

    // The amount always shows whole; the name gets what is left up to the delete button, elided, and shows
    // whole in its tooltip.
    QHBoxLayout* info = ui->horizontalLayout;
    const QMargins infoMargins = info->contentsMargins();
    const int infoRoom = ui->btnDelete->x() - ui->wdgInfo->x();
    const int nameRoom = infoRoom - infoMargins.left() - infoMargins.right() - 2 * info->spacing() -
                         ui->lbCoin->sizeHint().width();
    ui->lbUserName->setText(
        ui->lbUserName->fontMetrics().elidedText(name, Qt::ElideRight, qMax(nameRoom, 0)));
    ui->lbUserName->setToolTip(ShownText::nameToolTip(name));
    ui->wdgInfo->resize(qMin(ui->wdgInfo->sizeHint().width(), infoRoom), ui->wdgInfo->height());

    ui->lbMsg->setText(shown);
    describe(name, amount, shown, coins);

    resize(minimumWidth(), heightForShown(shown));
    filledWith.avatarPath = avatarPath;
    filledWith.userName = userName;
    filledWith.msg = msg;
    filledWith.coins = qRound(coins);
    filled = true;
}

// The viewer's texts closed off from the words around them.
void CoinNoteItemWdg::describe(const QString& name, const QString& amount, const QString& shown,
                               double coins) {
    const QString spokenName = ShownText::spoken(name);
    const QString spokenMessage = ShownText::spoken(shown);
    setAccessibleName(spokenName);
    description = tr("%1金币：%2", nullptr, PluralCount::ofShown(coins)).arg(amount, spokenMessage);
    setAccessibleDescription(newMark ? tr("新，%1").arg(description) : description);
    ui->lbMsg->setAccessibleName(tr("留言"));
    ui->lbMsg->setAccessibleDescription(spokenMessage);
    ui->lbCoin->setAccessibleName(tr("金币"));
    ui->lbCoin->setAccessibleDescription(amount);
    ui->lbUserName->setAccessibleName(tr("昵称"));
    ui->lbUserName->setAccessibleDescription(spokenName);
    ui->btnDelete->setAccessibleName(tr("删除%1的付费留言").arg(spokenName));
    ui->btnDelete->setAccessibleDescription(spokenMessage);
}

bool CoinNoteItemWdg::showsItemData(const CoinNoteInfo& info) const {
    return filled && filledWith.showsSameAs(info);
}

void CoinNoteItemWdg::setMsgId(const QString& msgId) {
    id = msgId;
}

void CoinNoteItemWdg::showRecord(const CoinNoteInfo& info) {
    // A row taken back from the pool often shows the record already: its texts are not laid out again.
    if (!showsItemData(info))
        setItemData(info.avatarPath, info.userName, info.msg, info.coins);
    setMsgId(info.msgId);
}

void CoinNoteItemWdg::setRecallPending(bool pending) {
    if (pending == recallPending)
        return;
    recallPending = pending;
    ui->btnDelete->setText(pending ? tr("删除中…") : tr("删除"));
    ui->btnDelete->setEnabled(!pending);
}

void CoinNoteItemWdg::setNewMark(bool shown) {
    if (shown == newMark)
        return;
    newMark = shown;
    setAccessibleDescription(newMark ? tr("新，%1").arg(description) : description);
    update();
}

void CoinNoteItemWdg::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event)
    QPainter painter(this);
    // The background through the style, so the stylesheet reaches the row.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (!newMark)
        return;
    // In the margin left of the avatar, level with its centre, where no child covers it.
    constexpr qreal dot = 8;
    const QRect avatar(ui->lbImg->mapTo(this, QPoint(0, 0)), ui->lbImg->size());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(KxFocusRing::color());
    painter.drawEllipse(QRectF((avatar.left() - dot) / 2, avatar.center().y() + 0.5 - dot / 2, dot, dot));
}

void CoinNoteItemWdg::on_btnDelete_clicked() {
    emit sglDeleteItem(id);
}

void CoinNoteItemWdg::sltAvatarArrived(const QString& path) {
    // The label reads its file when it paints: a repaint is all a new picture needs.
    if (filled && path == filledWith.avatarPath)
        ui->lbImg->update();
}
