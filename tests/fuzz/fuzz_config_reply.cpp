// Any bytes as the server's answer to the configuration request that opening the window sends.
#include "fuzzfixture.h"

#include "coinnote.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFixture& fixture = FuzzFixture::instance();
    fixture.plugin().showWindow(QString());
    fixture.answerLastRequest(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    fixture.finishInput();
    return 0;
}
