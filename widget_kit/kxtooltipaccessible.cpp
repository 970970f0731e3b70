#include "kxtooltipaccessible.h"

#include "kxtooltip.h"

namespace {

QAccessibleInterface* toastFactory(const QString& key, QObject* object) {
    if (key != QLatin1String("KxToolTip"))
        return nullptr;
    if (auto* toast = qobject_cast<KxToolTip*>(object))
        return new KxToolTipAccessible(toast);
    return nullptr;
}

} // namespace

KxToolTipAccessible::KxToolTipAccessible(KxToolTip* toast)
    : QAccessibleWidget(toast, QAccessible::AlertMessage) {}

void KxToolTipAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(toastFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

QString KxToolTipAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name)
        return static_cast<KxToolTip*>(widget())->text();
    return QAccessibleWidget::text(t);
}
