// Any bytes as the "msg" text of a live-room message; a refresh it causes is answered with a small list, so
// that the refill after a notification runs too.
#include "fuzzfixture.h"

#include "fakeliveeventhub.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

const QByteArray smallList = QByteArrayLiteral(
    "{\"code\":0,\"body\":{\"message_list\":["
    "{\"msg_id\":\"m1\",\"coins\":100,\"msg\":\"hello\",\"user_id\":7,\"user_img\":\"http://img/7.png\","
    "\"user_name\":\"Ann\"},"
    "{\"msg_id\":\"m2\",\"coins\":5,\"msg\":\"second\",\"user_id\":8,\"user_img\":\"\",\"user_name\":\"Bo\"}]"
    "}}");
constexpr int smallListRows = 2;

// Only these two notifications mean that the pinned messages changed.
bool asksForRefresh(const QJsonObject& message) {
    const QString command = message.value(QStringLiteral("cmd")).toString();
    return command == QLatin1String("onRecallMsg") ||
           (command == QLatin1String("runCmdNotify") &&
            message.value(QStringLiteral("runCmd")).toString() == QLatin1String("sticky_paid_message"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFixture& fixture = FuzzFixture::instance();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    // Emptied first, so that the refill the message may cause is seen in the row count.
    fixture.askForList();
    fixture.answerLastRequest(QByteArrayLiteral("{\"code\":0,\"body\":{}}"));
    const int before = fixture.requestCount();

    fixture.hub().deliverMessage(text);
    fixture.passAnnouncementPace();
    const bool refresh = asksForRefresh(QJsonDocument::fromJson(text.toUtf8()).object());
    fixture.check(fixture.requestCount() == before + (refresh ? 1 : 0), "one list request per notification");
    fixture.answerPendingRequests(before, smallList);
    fixture.check(fixture.messageList().model()->rowCount() == (refresh ? smallListRows : 0),
                  "the refresh refills");
    fixture.finishInput();
    return 0;
}
