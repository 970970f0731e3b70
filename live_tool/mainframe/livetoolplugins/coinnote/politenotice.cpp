#include "politenotice.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class PoliteNoticeAccessible : public QAccessibleWidget {
public:
    explicit PoliteNoticeAccessible(QWidget* notice)
        : QAccessibleWidget(notice, QAccessible::Notification) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = false;
        return s;
    }
};

QAccessibleInterface* noticeInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("PoliteNotice") && object->isWidgetType())
        return new PoliteNoticeAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

PoliteNotice::PoliteNotice(QWidget* window)
    : QWidget(window) {
    static const bool installed = []() {
        QAccessible::installFactory(&noticeInterface);
        return true;
    }();
    Q_UNUSED(installed)
    setObjectName(QStringLiteral("wdgPoliteNotice"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One transparent pixel in the corner: a node a reader can reach, nothing the eye sees.
    setStyleSheet(QStringLiteral("QWidget#wdgPoliteNotice{background:transparent;border:none;}"));
    setGeometry(0, 0, 1, 1);
    hide();
}

PoliteNotice* PoliteNotice::of(QWidget* window) {
    auto* notice = window->findChild<PoliteNotice*>(QString(), Qt::FindDirectChildrenOnly);
    return notice ? notice : new PoliteNotice(window);
}

void PoliteNotice::say(const QString& text) {
    if (!QAccessible::isActive())
        return;
    setAccessibleName(text);
    // Shown with its first text (the showing is told), later told as appearing anew, so the same text twice
    // is told twice.
    if (isHidden()) {
        show();
        return;
    }
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
