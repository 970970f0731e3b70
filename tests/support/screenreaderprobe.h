#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

#if COINNOTE_TEST_QPA
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#endif

// Hears what a screen reader would be told while it lives: switches Qt's accessibility on (the offscreen
// platform never does it itself; only its platform object can) and records the alerts raised. One at a time.
class ScreenReaderProbe {
public:
    ScreenReaderProbe() {
        heard().clear();
        roles().clear();
        shown().clear();
#if COINNOTE_TEST_QPA
        if (QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration()) {
            if (QPlatformAccessibility* platform = integration->accessibility())
                platform->setActive(true);
        }
#endif
        QAccessible::installUpdateHandler(record);
    }
    ~ScreenReaderProbe() {
        QAccessible::installUpdateHandler(nullptr);
#if COINNOTE_TEST_QPA
        if (QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration()) {
            if (QPlatformAccessibility* platform = integration->accessibility())
                platform->setActive(false);
        }
#endif
    }
    ScreenReaderProbe(const ScreenReaderProbe&) = delete;
    ScreenReaderProbe& operator=(const ScreenReaderProbe&) = delete;

    // False where Qt's private headers were missing at build time: nothing can switch accessibility on.
    static bool available() {
        return QAccessible::isActive();
    }
    // The names of the objects that raised alerts, in order.
    QStringList alerts() const {
        return heard();
    }
    // Their roles, in the same order: a screen reader speaks the alerts of alerts and notifications only.
    QList<QAccessible::Role> alertRoles() const {
        return roles();
    }
    // The names of the alert-role objects that were told to have appeared, in order.
    QStringList alertsShown() const {
        return shown();
    }

private:
    static QStringList& heard() {
        static QStringList alerts;
        return alerts;
    }
    static QList<QAccessible::Role>& roles() {
        static QList<QAccessible::Role> alertRoles;
        return alertRoles;
    }
    static QStringList& shown() {
        static QStringList alertsShown;
        return alertsShown;
    }
    static void record(QAccessibleEvent* event) {
        QAccessibleInterface* source = event->accessibleInterface();
        if (event->type() == QAccessible::ObjectShow && source && source->role() == QAccessible::AlertMessage)
            shown() << source->text(QAccessible::Name);
        if (event->type() == QAccessible::Alert && event->accessibleInterface()) {
            heard() << event->accessibleInterface()->text(QAccessible::Name);
            roles() << event->accessibleInterface()->role();
        }
    }
};
