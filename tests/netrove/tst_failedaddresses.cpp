#include "failedaddresses.h"
#include "netroveconfig.h"

#include <QtTest>

using Zentrin::Netrove::FailedAddresses;
namespace Limits = Zentrin::Netrove::Limits;

class tst_FailedAddresses : public QObject {
    Q_OBJECT

private slots:
    void oldestFailureIsForgottenFirst();
    void flakyAddressKeepsTheBound();
};

// An address that failed, came through and failed again counts from its latest failure: when the bound is
// reached, the address that failed longest ago goes, not the one that has just failed.
void tst_FailedAddresses::oldestFailureIsForgottenFirst() {
    FailedAddresses failed;
    failed.failed(QStringLiteral("a"));
    failed.succeeded(QStringLiteral("a"));
    for (int i = 1; i < Limits::failedAddresses; ++i)
        failed.failed(QStringLiteral("o%1").arg(i));
    failed.failed(QStringLiteral("a"));
    failed.failed(QStringLiteral("x"));
    QVERIFY(failed.contains(QStringLiteral("a")));
    QVERIFY(failed.contains(QStringLiteral("x")));
    QVERIFY(!failed.contains(QStringLiteral("o1")));
    QVERIFY(failed.contains(QStringLiteral("o2")));
}

// One address failing and coming through over and over is held once, however long it goes on.
void tst_FailedAddresses::flakyAddressKeepsTheBound() {
    FailedAddresses failed;
    for (int i = 0; i < 5 * Limits::failedAddresses; ++i) {
        failed.failed(QStringLiteral("flaky"));
        failed.succeeded(QStringLiteral("flaky"));
    }
    failed.failed(QStringLiteral("flaky"));
    for (int i = 1; i < Limits::failedAddresses; ++i)
        failed.failed(QStringLiteral("o%1").arg(i));
    QVERIFY(failed.contains(QStringLiteral("flaky")));
    QVERIFY(failed.contains(QStringLiteral("o1")));
}

QTEST_MAIN(tst_FailedAddresses)
#include "tst_failedaddresses.moc"
