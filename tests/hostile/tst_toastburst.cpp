#include "sharedtooltip.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QTimer>
#include <QtTest>

namespace {

constexpr int burst = 100;
constexpr int displayMs = 300;

// Drives every animation of the process from a plain timer, and so knows whether any is still running:
// Qt starts the driver with the first running animation and stops it after the last one ends.
class WatchingDriver : public QAnimationDriver {
public:
    WatchingDriver() {
        ticker.setInterval(16);
        QObject::connect(&ticker, &QTimer::timeout, this, [this]() { advance(); });
    }

protected:
    void start() override {
        QAnimationDriver::start();
        ticker.start();
    }
    void stop() override {
        ticker.stop();
        QAnimationDriver::stop();
    }

private:
    QTimer ticker;
};

int toastWindows() {
    int count = 0;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        count += qobject_cast<KxToolTip*>(window) ? 1 : 0;
    return count;
}

bool toastAtRest(KxToolTip* toast) {
    if (toast->isVisible())
        return false;
    const QList<QTimer*> timers = toast->findChildren<QTimer*>();
    for (const QTimer* timer : timers)
        if (timer->isActive())
            return false;
    return true;
}

} // namespace

class tst_ToastBurst : public QObject {
    Q_OBJECT

private slots:
    void burstOfToastsLeavesOneWindowThatComesToRest();

private:
    WatchingDriver driver;
};

void tst_ToastBurst::burstOfToastsLeavesOneWindowThatComesToRest() {
    driver.install();
    int shown = 0;
    int mostWindows = 0;
    QTimer pace;
    pace.setInterval(5);
    connect(&pace, &QTimer::timeout, this, [&]() {
        showToolTip(QStringLiteral("toast %1 of a burst").arg(shown + 1), displayMs);
        mostWindows = qMax(mostWindows, toastWindows());
        if (++shown == burst)
            pace.stop();
    });
    pace.start();
    QTRY_COMPARE_WITH_TIMEOUT(shown, burst, 20000);

    KxToolTip* toast = sharedToolTip();
    QVERIFY(toast);
    QCOMPARE(mostWindows, 1);
    QCOMPARE(toastWindows(), 1);
    QCOMPARE(toast->text(), QStringLiteral("toast %1 of a burst").arg(burst));

    // The last toast stays displayMs, then fades for 500 ms; after that nothing of it may still tick. Its
    // animations have no parent, so the driver is what tells whether one still runs.
    QTRY_VERIFY_WITH_TIMEOUT(toastAtRest(toast) && !driver.isRunning(), 10000);
    QCOMPARE(toast->text(), QString());
    QCOMPARE(toastWindows(), 1);
}

QTEST_MAIN(tst_ToastBurst)
#include "tst_toastburst.moc"
