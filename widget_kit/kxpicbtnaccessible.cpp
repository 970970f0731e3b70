#include "kxpicbtnaccessible.h"

#include "kxpicbtn.h"

namespace {

// Picture buttons have no meta-object of their own: Qt asks for a "QPushButton".
QAccessibleInterface* pictureButtonFactory(const QString& key, QObject* object) {
    if (key != QLatin1String("QPushButton"))
        return nullptr;
    if (auto* button = dynamic_cast<KxPicBtn*>(object))
        return new KxPicBtnAccessible(button);
    return nullptr;
}

} // namespace

KxPicBtnAccessible::KxPicBtnAccessible(KxPicBtn* button)
    : QAccessibleWidget(button, button->isCheckable() ? QAccessible::CheckBox : QAccessible::Button) {}

void KxPicBtnAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(pictureButtonFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

KxPicBtn* KxPicBtnAccessible::button() const {
    return static_cast<KxPicBtn*>(widget());
}

// Asked each time: a button may become checkable after Qt first asked about it.
QAccessible::Role KxPicBtnAccessible::role() const {
    return button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
}

QAccessible::State KxPicBtnAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (button()->isCheckable()) {
        state.checkable = true;
        state.checked = button()->isChecked();
    }
    return state;
}

QString KxPicBtnAccessible::text(QAccessible::Text t) const {
    QString text = QAccessibleWidget::text(t);
    // A button without a name of its own is named by its text, as any push button.
    if (t == QAccessible::Name && text.isEmpty())
        text = button()->text();
    return text;
}

QStringList KxPicBtnAccessible::actionNames() const {
    QStringList names;
    if (widget()->isEnabled())
        names << (button()->isCheckable() ? toggleAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
}

void KxPicBtnAccessible::doAction(const QString& actionName) {
    if (!widget()->isEnabled())
        return;
    if (actionName == pressAction() || actionName == toggleAction()) {
        button()->click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}
