// Any bytes as the "msg" text of a live-room message; a refresh it causes is answered with a small list, so
// that the refill after a notification runs too.
#include "fuzzfixture.h"

#include "fakeliveeventhub.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

const QByteArray SmallList = QByteArrayLiteral(
    "{\"code\":0,\"body\":{\"message_list\":["
    "{\"msg_id\":\"m1\",\"coins\":100,\"msg\":\"hello\",\"user_id\":7,\"user_img\":\"http://img/7.png\","
    "\"user_name\":\"Ann\"},"
    "{\"msg_id\":\"m2\",\"coins\":5,\"msg\":\"second\",\"user_id\":8,\"user_img\":\"\",\"user_name\":\"Bo\"}]"
    "}}");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFixture& fixture = FuzzFixture::instance();
    const int before = fixture.requestCount();
    fixture.hub().deliverMessage(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    fixture.answerPendingRequests(before, SmallList);
    fixture.finishInput();
    return 0;
}
