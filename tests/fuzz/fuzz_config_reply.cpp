// Any bytes as the server's answer to the configuration request that opening the window sends.
#include "fuzzfixture.h"

#include "coinnote.h"
#include "fakenetrove.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFixture& fixture = FuzzFixture::instance();
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    // Flipped before each input, so that an answer which wrongly leaves the switch alone is seen.
    fixture.switchButton().setChecked(!fixture.switchButton().isChecked());

    fixture.plugin().showWindow(QString());
    const int sent = fixture.requestCount();
    fixture.answerLastRequest(body);

    bool ok = false;
    QJsonObject reply;
    const bool parsed = FuzzFixture::readReply(body, ok, reply);
    const QJsonObject replyBody = reply.value(QStringLiteral("body")).toObject();
    const bool on = replyBody.value(QStringLiteral("switch")).toInt(0) == 1;
    if (parsed && ok) {
        fixture.check(fixture.switchButton().isChecked() == on, "the switch follows an accepted answer");
        fixture.check(fixture.requestCount() == sent + (on ? 1 : 0), "the list is asked for only when on");
    } else {
        // The opening made the state unknown, and only an accepted answer tells it; the next read waits its
        // time on the module's clock, which stands still here.
        fixture.check(!fixture.switchButton().isCheckable() && !fixture.switchButton().isChecked(),
                      "a refused answer leaves the switch unknown");
        fixture.check(fixture.requestCount() == sent, "a refused answer asks for nothing at once");
    }
    fixture.finishInput();
    return 0;
}
