// Any bytes as the server's answer to the paid-message list request: the records, their downloads and the
// dialog's refill.
#include "fuzzfixture.h"

#include "coinnotemgr.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFixture& fixture = FuzzFixture::instance();
    fixture.manager().getAllCoinNote();
    fixture.answerLastRequest(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    fixture.finishInput();
    return 0;
}
