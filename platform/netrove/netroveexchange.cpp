#include "netroveexchange.h"

#include "answerdecoder.h"
#include "netroveconfig.h"
#include "netroveerror.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace Zentrin {
namespace Netrove {

namespace {

// Whether the reply failed below HTTP, so that a status it may carry is not the whole story (a 200 whose body
// was cut short is still a failure).
bool isTransportError(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError &&
           (error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ProtocolFailure);
}

int transportErrorCode(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return ErrorConnectionRefused;
    case QNetworkReply::HostNotFoundError:
        return ErrorHostNotFound;
    case QNetworkReply::TimeoutError:
        return ErrorTimeout;
    default:
        return ErrorNetwork;
    }
}

} // namespace

NetroveExchange::NetroveExchange() = default;

NetroveExchange::~NetroveExchange() = default;

int NetroveExchange::limitMs(int timeoutMs) {
    return timeoutMs > 0 ? timeoutMs : Limits::defaultTimeoutMs;
}

NetroveExchange::Failure NetroveExchange::failureOf(Fault fault, int tooLargeCode) {
    switch (fault) {
    case Fault::None:
        break;
    case Fault::UnreadableEncoding:
        return {ErrorNetwork, QStringLiteral("answer in an encoding that cannot be read")};
    case Fault::TooLarge:
        return {tooLargeCode, QStringLiteral("answer over the size cap")};
    case Fault::Corrupt:
        return {ErrorNetwork, QStringLiteral("answer that cannot be decoded")};
    case Fault::ShortOfLength:
        return {ErrorNetwork, QStringLiteral("answer shorter than its Content-Length")};
    case Fault::CutInsideStream:
        return {ErrorNetwork, QStringLiteral("compressed answer cut short")};
    case Fault::ConflictingLength:
        return {ErrorNetwork, QStringLiteral("answer with conflicting Content-Length headers")};
    case Fault::Interim:
        return {ErrorNetwork, QStringLiteral("interim answer without a final one")};
    case Fault::TimedOut:
        return {ErrorTimeout, QStringLiteral("no complete answer in time")};
    }
    return {0, QString()};
}

void NetroveExchange::startTimer(QObject* owner, int limitMs, std::function<void()> onTimeout) {
    timer = new QTimer(owner);
    timer->setSingleShot(true);
    // Precise, so that a time-out never comes before the caller's limit.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(onTimeout));
    timer->start(limitMs);
    deadline = QDeadlineTimer(limitMs, Qt::PreciseTimer);
}

void NetroveExchange::send(QNetworkReply* reply, qint64 readBufferBytes) {
    current = reply;
    current->setReadBufferSize(readBufferBytes);
    // Qt 5.15 hands the limit to its network thread only once the request has started there, which a POST
    // has not yet when post() returns; without it, a POST's answer arrives as fast as the server sends it
    // (gigabytes in seconds) whatever we read. Set again from the event loop, after the start Qt queued.
    QMetaObject::invokeMethod(
        reply, [reply, readBufferBytes] { reply->setReadBufferSize(readBufferBytes); }, Qt::QueuedConnection);
    received = 0;
    decoder.reset();
    headChecked = false;
    statusBody.clear();
    statusBodyWhole = false;
}

int NetroveExchange::status() const {
    return current ? current->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

bool NetroveExchange::isSuccess() const {
    const int code = status();
    return code >= 200 && code < 300;
}

bool NetroveExchange::isUnencoded() const {
    const QByteArray encoding = current->rawHeader("Content-Encoding").trimmed().toLower();
    return encoding.isEmpty() || encoding == "identity";
}

bool NetroveExchange::closedMidAnswer() const {
    return current && current->error() == QNetworkReply::RemoteHostClosedError && status() > 0;
}

int NetroveExchange::transportFailure() const {
    const QNetworkReply::NetworkError error = current->error();
    return status() <= 0 || isTransportError(error) ? transportErrorCode(error) : 0;
}

QString NetroveExchange::statusText() const {
    const QString reason = current->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    QString text = QStringLiteral("HTTP %1 %2").arg(status()).arg(reason).trimmed();
    // A compressed body would only show its bytes.
    if (!statusBody.isEmpty() && isUnencoded())
        text += QStringLiteral(": ") + QString::fromUtf8(statusBody);
    return text;
}

// What Qt lets through of the answer's head that is not a final answer of one length.
NetroveExchange::Fault NetroveExchange::checkHead() {
    if (headChecked || status() <= 0)
        return Fault::None;
    headChecked = true;
    // Qt skips 100 Continue only: 102 and 103 reach us as if they were the answer, with the real one unread.
    if (status() < 200)
        return Fault::Interim;
    // Qt joins repeated headers with commas and reads the body by the first value, so that a second,
    // different length is silently dropped; one of the two lies about where the answer ends.
    const QList<QByteArray> lengths = current->rawHeader("Content-Length").split(',');
    for (const QByteArray& length : lengths) {
        if (length.trimmed() != lengths.first().trimmed())
            return Fault::ConflictingLength;
    }
    return Fault::None;
}

NetroveExchange::Fault NetroveExchange::read(QByteArray& out, qint64 maxBytes) {
    const Fault head = checkHead();
    if (head != Fault::None)
        return head;
    const QByteArray chunk = current->readAll();
    received += chunk.size();
    if (deadline.hasExpired())
        return Fault::TimedOut;
    if (!isSuccess()) {
        // Kept for the failure's text and counted, so that an endless error page ends here.
        if (statusBody.size() < Limits::statusBodyBytes)
            statusBody.append(chunk.left(int(Limits::statusBodyBytes - statusBody.size())));
        statusBodyWhole = received >= Limits::statusBodyBytes;
        return Fault::None;
    }
    if (received > maxBytes)
        return Fault::TooLarge;
    if (!decoder) {
        decoder = std::make_unique<AnswerDecoder>(maxBytes);
        if (!decoder->setEncoding(current->rawHeader("Content-Encoding")))
            return Fault::UnreadableEncoding;
        reserveForLength(out, maxBytes);
    }
    switch (decoder->feed(chunk, out)) {
    case AnswerDecoder::Status::TooLarge:
        return Fault::TooLarge;
    case AnswerDecoder::Status::Corrupt:
        return Fault::Corrupt;
    case AnswerDecoder::Status::Ok:
        break;
    }
    return Fault::None;
}

void NetroveExchange::reserveForLength(QByteArray& out, qint64 maxBytes) const {
    // A long answer grown by doubling copies itself again and again, each copy a pause of the GUI thread.
    // Only address space until the bytes come; a length past the cap fails at the cap anyway.
    const QVariant length = current->header(QNetworkRequest::ContentLengthHeader);
    if (isUnencoded() && length.isValid() && length.toLongLong() > out.size() &&
        length.toLongLong() <= maxBytes)
        out.reserve(int(length.toLongLong()));
}

NetroveExchange::Fault NetroveExchange::checkWhole() const {
    // Qt counts an answer cut short as whole when it is compressed: the length is checked here, on the
    // bytes as they travelled.
    const QVariant length = current->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != received)
        return Fault::ShortOfLength;
    if (decoder && !decoder->isComplete())
        return Fault::CutInsideStream;
    return Fault::None;
}

void NetroveExchange::dropReply(QObject* receiver) {
    if (!current)
        return;
    // Disconnect first: abort() emits finished() at once.
    current->disconnect(receiver);
    current->abort();
    current->deleteLater();
    current = nullptr;
}

void NetroveExchange::close(QObject* receiver) {
    dropReply(receiver);
    if (timer) {
        // Possibly inside its own timeout signal.
        timer->stop();
        timer->deleteLater();
        timer = nullptr;
    }
    decoder.reset();
    statusBody.clear();
}

} // namespace Netrove
} // namespace Zentrin
