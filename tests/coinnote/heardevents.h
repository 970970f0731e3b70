#pragma once

#include <QAccessible>
#include <QList>
#include <QString>

#if COINNOTE_TEST_QPA
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#endif

// Every accessibility event the module raises while it lives, as a screen reader's bridge would get it: the
// event's type, the node it is about (its id, role and name at that moment). Switches Qt's accessibility
// on through the platform object, as the offscreen platform never does itself. One at a time.
class HeardEvents {
public:
    struct Heard {
        QAccessible::Event type;
        QAccessible::Id node;
        QAccessible::Role role;
        QString name;
    };

    HeardEvents() {
        list().clear();
        setPlatformActive(true);
        QAccessible::installUpdateHandler(record);
    }
    ~HeardEvents() {
        QAccessible::installUpdateHandler(nullptr);
        setPlatformActive(false);
    }
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    static bool available() { return QAccessible::isActive(); }
    const QList<Heard>& all() const { return list(); }
    void clear() { list().clear(); }
    // The names of the nodes of the events of this type, in order.
    QStringList namesOf(QAccessible::Event type) const {
        QStringList names;
        for (const Heard& heard : list())
            if (heard.type == type)
                names << heard.name;
        return names;
    }
    QList<QAccessible::Id> nodesOf(QAccessible::Event type) const {
        QList<QAccessible::Id> nodes;
        for (const Heard& heard : list())
            if (heard.type == type)
                nodes << heard.node;
        return nodes;
    }

private:
    static void setPlatformActive(bool active) {
#if COINNOTE_TEST_QPA
        if (QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration()) {
            if (QPlatformAccessibility* platform = integration->accessibility())
                platform->setActive(active);
        }
#else
        Q_UNUSED(active)
#endif
    }
    static QList<Heard>& list() {
        static QList<Heard> heard;
        return heard;
    }
    static void record(QAccessibleEvent* event) {
        QAccessibleInterface* node = event->accessibleInterface();
        if (!node)
            return;
        list().append(Heard{event->type(), QAccessible::uniqueId(node), node->role(),
                            node->isValid() ? node->text(QAccessible::Name) : QString()});
    }
};
