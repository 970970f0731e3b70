// Any bytes as the server's answer to a click on the switch; the list request that follows stays pending.
#include "fuzzfixture.h"

#include "coinnotemgr.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFixture& fixture = FuzzFixture::instance();
    // Alternating, so that both the success toasts and the undo of either state are reached.
    static bool on = false;
    on = !on;
    fixture.manager().setCoinNoteSwitch(on);
    fixture.answerLastRequest(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    fixture.finishInput();
    return 0;
}
