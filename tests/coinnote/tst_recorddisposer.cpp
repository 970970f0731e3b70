#include "longlist.h"
#include "recorddisposer.h"

#include <QtTest>

#include <memory>

namespace {

// A list whose every record shares the probe's text: the probe is alone again once the list is freed.
QList<CoinNoteInfo> listSharing(const QString& probe, int count) {
    QList<CoinNoteInfo> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        CoinNoteInfo info;
        info.msgId = QString::number(i);
        info.msg = probe;
        list.append(info);
    }
    return list;
}

} // namespace

class tst_RecordDisposer : public QObject {
    Q_OBJECT

private slots:
    void everyListIsFreed_data();
    void everyListIsFreed();
    void listsStillWaitingAreFreedWithIt();
};

void tst_RecordDisposer::everyListIsFreed_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("heldElsewhere");

    QTest::addRow("short, at once") << 10 << false;
    QTest::addRow("long, aside") << LongList::freedAsideEntries << false;
    QTest::addRow("long, held by another too") << 3 * LongList::freedAsideEntries << true;
}

void tst_RecordDisposer::everyListIsFreed() {
    QFETCH(int, count);
    QFETCH(bool, heldElsewhere);
    // Made at run time: a literal is never alone.
    const QString probe = QString::fromLatin1("probe text");
    QObject owner;
    RecordDisposer disposer(&owner);
    QList<CoinNoteInfo> list = listSharing(probe, count);
    std::unique_ptr<QList<CoinNoteInfo>> other;
    if (heldElsewhere)
        other = std::make_unique<QList<CoinNoteInfo>>(list);

    disposer.dispose(list);

    QVERIFY(list.isEmpty());
    if (heldElsewhere) {
        QVERIFY(!probe.isDetached());
        QCOMPARE(other->size(), count);
        other.reset();
    }
    QTRY_VERIFY(probe.isDetached());
}

// Deleting the disposer (the list going with its window) frees what it still holds before it returns.
void tst_RecordDisposer::listsStillWaitingAreFreedWithIt() {
    // Made at run time: a literal is never alone.
    const QString probe = QString::fromLatin1("probe text");
    {
        QObject owner;
        RecordDisposer disposer(&owner);
        for (int i = 0; i < 4; ++i) {
            QList<CoinNoteInfo> list = listSharing(probe, 2 * LongList::freedAsideEntries);
            disposer.dispose(list);
        }
    }
    QVERIFY(probe.isDetached());
}

QTEST_GUILESS_MAIN(tst_RecordDisposer)
#include "tst_recorddisposer.moc"
