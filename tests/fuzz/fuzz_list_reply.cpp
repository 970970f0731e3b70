// Any bytes as the server's answer to the paid-message list request: the records, their downloads and the
// dialog's refill.
#include "fuzzfixture.h"

#include "fakenetrove.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFixture& fixture = FuzzFixture::instance();
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    const int rowsBefore = fixture.messageList().model()->rowCount();
    const int pageBefore = fixture.pages().currentIndex();

    fixture.askForList();
    fixture.answerLastRequest(body);

    bool ok = false;
    QJsonObject reply;
    if (FuzzFixture::readReply(body, ok, reply) && ok) {
        const int entries = reply.value(QStringLiteral("body"))
                                .toObject()
                                .value(QStringLiteral("message_list"))
                                .toArray()
                                .size();
        fixture.check(FakeNetrove::instance().downloads().size() == entries, "one download per entry");
        // A long list (or a slow machine) fills over later event-loop turns: wait for it, not for the clock.
        for (int turn = 0; fixture.messageList().model()->rowCount() != entries && turn < 1000000; ++turn)
            QCoreApplication::processEvents();
        fixture.check(fixture.messageList().model()->rowCount() == entries, "one item per entry");
        fixture.check(fixture.pages().currentIndex() == (entries > 0 ? 1 : 0), "the page fits the list");
        // Nothing scrolls here, and a list that fitted is no list whose end the view follows: whatever the
        // list grew to, the view is at its top. Rows are made only for the items in or near the viewport, so
        // the first one is always among them.
        fixture.check(fixture.messageList().verticalScrollBar()->value() == 0, "the view stays at the top");
        int rows = 0;
        for (int i = 0; i < entries; ++i)
            rows += fixture.messageList().indexWidget(fixture.messageList().model()->index(i, 0)) ? 1 : 0;
        fixture.check(entries == 0 ||
                          fixture.messageList().indexWidget(fixture.messageList().model()->index(0, 0)),
                      "the first item has its row");
        fixture.check(rows <= 16, "rows only near the viewport");
    } else {
        fixture.check(fixture.messageList().model()->rowCount() == rowsBefore,
                      "a refused answer keeps the rows");
        fixture.check(fixture.pages().currentIndex() == pageBefore, "a refused answer keeps the page");
        fixture.check(FakeNetrove::instance().downloads().isEmpty(), "a refused answer downloads nothing");
    }
    fixture.finishInput();
    return 0;
}
