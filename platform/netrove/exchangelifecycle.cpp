/*
 * Turns a reply's signals into the outcome of its exchange. Bytes are read and decoded as they
 * arrive; when the reply finishes, a transport failure is looked at first, then the remaining
 * bytes, then the status, and last whether a 2xx answer is whole. The owner's hooks may end the
 * exchange, so each signal finds it again by id.
 */
#include "exchangelifecycle.h"

#include <QNetworkReply>
#include <QObject>

namespace Zentrin {
namespace Netrove {

ExchangeLifecycle::ExchangeLifecycle(qint64 capBytes, int tooLargeCode)
    : cap(capBytes)
    , tooLarge(tooLargeCode) {}

void ExchangeLifecycle::watch(QObject* context, quint64 id, QNetworkReply* reply) {
    // The id is captured, not the exchange: a signal that comes after the exchange ended finds
    // null and does nothing.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, context, [this, id] {
        const NetroveExchange* net = exchangeOf(id);
        if (net && net->reply())
            headArrived(id);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, context, [this, id] { readAvailable(id); });
    QObject::connect(reply, &QNetworkReply::finished, context, [this, id] { replyFinished(id); });
}

bool ExchangeLifecycle::readAvailable(quint64 id) {
    NetroveExchange* net = exchangeOf(id);
    if (!net || !net->reply())
        return false;
    const NetroveExchange::Fault fault = net->read(decodedOf(id), capOf(id));
    if (fault != NetroveExchange::Fault::None) {
        fail(id, fault);
        return false;
    }
    if (net->isStatusBodyWhole()) {
        answeredWithStatus(id);
        return false;
    }
    decodedRead(id);
    return true;
}

void ExchangeLifecycle::replyFinished(quint64 id) {
    NetroveExchange* net = exchangeOf(id);
    if (!net || !net->reply())
        return;
    if (const int code = net->transportFailure()) {
        endExchange(id, code, net->reply()->errorString());
        return;
    }
    // Takes in bytes that arrived since the last read; on false the exchange has ended or moved
    // on, so net is not touched again.
    if (!readAvailable(id))
        return;
    if (!net->isSuccess()) {
        answeredWithStatus(id);
        return;
    }
    const NetroveExchange::Fault fault = net->checkWhole();
    if (fault != NetroveExchange::Fault::None) {
        fail(id, fault);
        return;
    }
    answeredWhole(id);
}

void ExchangeLifecycle::fail(quint64 id, NetroveExchange::Fault fault) {
    const NetroveExchange::Failure failure = NetroveExchange::failureOf(fault, tooLarge);
    endExchange(id, failure.code, failure.text);
}

} // namespace Netrove
} // namespace Zentrin
