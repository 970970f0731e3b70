#include "coinnoteitemwdg.h"
#include "ui_coinnoteitemwdg.h"

#include <QColor>
#include <QLatin1Char>

namespace {

// Built once when the module loads; the amount goes in place of %1.
const QString coinHtmlTemplate = QStringLiteral(
    "<table width=\"100%\" ><tr><td><p><img src=\":/default/Gold.svg\"/></p></td>"
    "<td style=\" vertical-align:middle;\"><p><span style=\"font-size:11px;color:#E6ffffff;\">&nbsp;%1</span>"
    "</p></td></tr></table>");

constexpr int maxMsgLength = 400;
constexpr int keptMsgLength = maxMsgLength - 3; // room for "..."

} // namespace

CoinNoteItemWdg::CoinNoteItemWdg(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::CoinNoteItemWdg) {
    ui->setupUi(this);
    ui->btnDelete->setIconPosition(KxPicBtn::Left);
    ui->btnDelete->setTextColor(QColor(QStringLiteral("#FF5652")), KxPicBtn::AllStates);
    // No "_hover"/"_disabled" variants ship, so every state falls back to this red icon.
    ui->btnDelete->setPicture(QStringLiteral(":/default/Delete_hover.svg"));
}

CoinNoteItemWdg::~CoinNoteItemWdg() {
    delete ui;
}

void CoinNoteItemWdg::setItemData(const QString& avatarPath, const QString& userName, const QString& msg,
                                  double coins) {
    // The height is measured below; it must be measured with the stylesheet's fonts and padding.
    ensurePolished();

    QString shown = msg;
    if (shown.size() > maxMsgLength) {
        int cut = keptMsgLength;
        // Never leave half an emoji behind.
        if (shown.at(cut - 1).isHighSurrogate())
            --cut;
        shown = shown.left(cut) + QStringLiteral("...");
    }

    ui->lbImg->setImagePath(avatarPath, QStringLiteral(":/default/AvatarBorder.png"));
    ui->lbImg->setRadius(16);
    ui->lbUserName->setText(userName);
    const QString amount = QStringLiteral("%L1").arg(coins, 0, 'f', 0, QLatin1Char(' '));
    ui->lbCoin->setText(coinHtmlTemplate.arg(amount, 0, QLatin1Char(' ')));
    ui->wdgInfo->resize(ui->wdgInfo->sizeHint());
    ui->lbMsg->setText(shown);

    // The wrapped message decides the height, measured at the row's own (minimum) width; the plain size hint
    // guesses the wrap width and can overshoot, and asking for it lays the message out once more.
    const int rowWidth = minimumWidth();
    resize(rowWidth, hasHeightForWidth() ? heightForWidth(rowWidth) : sizeHint().height());
}

void CoinNoteItemWdg::setMsgId(const QString& msgId) {
    id = msgId;
}

void CoinNoteItemWdg::on_btnDelete_clicked() {
    emit sglDeleteItem(id);
}
