// Any bytes as a long answer to the paid-message list request, one that goes through the worker's parse in
// pieces: read in pieces of a few bytes, it must read as the whole text reads; padded past the length that
// sends an answer to the worker, it goes through the real module, whose rows then follow it as they follow a
// short one.
#include "fuzzfixture.h"

#include "fakenetrove.h"
#include "longanswerparse.h"
#include "longlist.h"
#include "serverreply.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QListView>
#include <QStackedWidget>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

QJsonArray listOf(const QJsonObject& reply) {
    return reply.value(QStringLiteral("body")).toObject().value(QStringLiteral("message_list")).toArray();
}

// The pieces against the whole text: the same verdict, envelope and entries.
void checkPieces(const QByteArray& utf8) {
    static const auto never = std::make_shared<std::atomic<bool>>(false);
    const LongAnswerParse pieces(never, 16);
    QJsonObject reply;
    QJsonArray taken;
    const bool read = pieces.read(utf8, reply, [&taken](const QJsonArray& part) {
        for (const QJsonValue& entry : part)
            taken.append(entry);
    });
    QJsonParseError error{};
    const QJsonObject whole = QJsonDocument::fromJson(utf8, &error).object();
    FuzzFixture::check(read == (error.error == QJsonParseError::NoError), "pieces read as the whole text");
    if (!read)
        return;
    // What the module reads of the envelope; a list cut out of another member stands in there as a string.
    FuzzFixture::check(ServerReply::succeeded(reply) == ServerReply::succeeded(whole), "same code");
    FuzzFixture::check(reply.value(QStringLiteral("message")).toString() ==
                           whole.value(QStringLiteral("message")).toString(),
                       "same message");
    FuzzFixture::check(taken == listOf(whole), "same entries");
}

// The answer through the module: the manager asks for the next list only once the long one is handled, so
// that request tells the worker's part is over.
void checkModule(const QByteArray& padded) {
    FuzzFixture& fixture = FuzzFixture::instance();
    const int rowsBefore = fixture.messageList().model()->rowCount();
    const int pageBefore = fixture.pages().currentIndex();
    fixture.askForList();
    fixture.answerLastRequest(padded);
    const int requests = fixture.requestCount();
    fixture.askForList();
    for (int turn = 0; fixture.requestCount() == requests && turn < 10000000; ++turn)
        QCoreApplication::processEvents();
    fixture.check(fixture.requestCount() > requests, "the long answer is handled");

    bool ok = false;
    QJsonObject reply;
    if (FuzzFixture::readReply(padded, ok, reply) && ok) {
        const int entries = listOf(reply).size();
        // A long list's pictures are asked for over the turns after it is shown.
        for (int turn = 0; FakeNetrove::instance().downloads().size() < entries && turn < 1000000; ++turn)
            QCoreApplication::processEvents();
        fixture.check(FakeNetrove::instance().downloads().size() == entries, "one download per entry");
        for (int turn = 0; fixture.messageList().model()->rowCount() != entries && turn < 1000000; ++turn)
            QCoreApplication::processEvents();
        fixture.check(fixture.messageList().model()->rowCount() == entries, "one item per entry");
        fixture.check(fixture.pages().currentIndex() == (entries > 0 ? 1 : 0), "the page fits the list");
    } else {
        fixture.check(fixture.messageList().model()->rowCount() == rowsBefore,
                      "a refused answer keeps the rows");
        fixture.check(fixture.pages().currentIndex() == pageBefore, "a refused answer keeps the page");
        fixture.check(FakeNetrove::instance().downloads().isEmpty(), "a refused answer downloads nothing");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFixture& fixture = FuzzFixture::instance();
    // As the library hands the text over: decoded, then encoded again by the module.
    const QByteArray body = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)).toUtf8();
    checkPieces(body);
    // Trailing white space changes no answer, and takes it past the length parsed aside.
    QByteArray padded = body;
    padded.append(QByteArray(qMax(0, LongList::parsedAsideChars + 1 - int(body.size())), ' '));
    checkModule(padded);
    fixture.finishInput();
    return 0;
}
