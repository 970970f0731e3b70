// Any bytes as the server's answer to a click on the switch.
#include "fuzzfixture.h"

#include "fakenetrove.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFixture& fixture = FuzzFixture::instance();
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    // A click as the streamer makes it: the switch moves, and its new state goes to the server. It can only
    // while the state is known, which an earlier input may have left unknown.
    fixture.makeSwitchKnown();
    fixture.switchButton().click();
    const bool clicked = fixture.switchButton().isChecked();
    const int sent = fixture.requestCount();
    fixture.check(sent == 1 && FakeNetrove::instance().requests().at(0).params.value(
                                   QStringLiteral("switch")) == (clicked ? 1 : 0),
                  "a click sends its new state");
    fixture.answerLastRequest(body);

    bool ok = false;
    QJsonObject reply;
    if (FuzzFixture::readReply(body, ok, reply)) {
        fixture.check(fixture.switchButton().isChecked() == (ok ? clicked : !clicked),
                      "an answer keeps the click when accepted, undoes it when refused");
        fixture.check(fixture.requestCount() == sent + 1, "every answer asks for the list again");
    } else {
        // Nothing says whether the server switched: the switch shows neither state, and the server is asked
        // what it has.
        fixture.check(!fixture.switchButton().isCheckable() && !fixture.switchButton().isChecked(),
                      "no answer makes the switch unknown");
        fixture.check(
            fixture.requestCount() == sent + 1 &&
                FakeNetrove::instance().requests().last().path.endsWith(QStringLiteral("/getConfig")),
            "no answer asks for the configuration");
    }
    fixture.finishInput();
    return 0;
}
