#include "netroveexchange.h"

#include "answerdecoder.h"
#include "netroveerror.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace Zentrin {
namespace Netrove {

namespace {

// What Qt may hold of an answer that we have not read yet.
constexpr qint64 readBufferBytes = 64 * 1024;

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

void NetroveExchange::startTimer(QObject* owner, int limitMs, std::function<void()> onTimeout) {
    timer = new QTimer(owner);
    timer->setSingleShot(true);
    // Precise, so that a time-out never comes before the caller's limit.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(onTimeout));
    timer->start(limitMs);
}

void NetroveExchange::send(QNetworkReply* reply) {
    current = reply;
    current->setReadBufferSize(readBufferBytes);
    received = 0;
    decoder.reset();
}

int NetroveExchange::status() const {
    return current ? current->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

bool NetroveExchange::isSuccess() const {
    const int code = status();
    return code >= 200 && code < 300;
}

int NetroveExchange::transportFailure() const {
    const QNetworkReply::NetworkError error = current->error();
    return status() <= 0 || isTransportError(error) ? transportErrorCode(error) : 0;
}

QString NetroveExchange::statusText() const {
    const QString reason = current->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return QStringLiteral("HTTP %1 %2").arg(status()).arg(reason).trimmed();
}

NetroveExchange::Fault NetroveExchange::read(QByteArray& out, qint64 maxDecoded, qint64 maxTravelled) {
    const QByteArray chunk = current->readAll();
    received += chunk.size();
    if (maxTravelled >= 0 && received > maxTravelled)
        return Fault::TooLarge;
    if (!isSuccess())
        return Fault::None;
    if (!decoder) {
        decoder = std::make_unique<AnswerDecoder>(maxDecoded);
        if (!decoder->setEncoding(current->rawHeader("Content-Encoding")))
            return Fault::UnreadableEncoding;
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
}

} // namespace Netrove
} // namespace Zentrin
