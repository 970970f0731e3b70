#pragma once

#include "netroveexchange.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QNetworkReply;
class QObject;

namespace Zentrin {
namespace Netrove {

// The life of an answer, alike for a request and a download: what arrives is read under the cap as it
// comes; a failure below HTTP or in the answer ends the exchange; an answer outside 2xx is answered as soon
// as enough of it is in, a 2xx one once it has finished and is whole. The owner (requester or downloader)
// says where each exchange is, where its bytes go and what each outcome becomes; it ends and delivers.
class ExchangeLifecycle {
protected:
    // tooLargeCode is what an answer over the cap fails with; capBytes is every exchange's cap unless capOf
    // says otherwise.
    ExchangeLifecycle(qint64 capBytes, int tooLargeCode);
    virtual ~ExchangeLifecycle() = default;

    // Follows the current hop's reply of exchange id; context is the owner, which the reply's signals reach
    // only while it lives.
    void watch(QObject* context, quint64 id, QNetworkReply* reply);
    // Reads what has arrived. False when the exchange has ended or moved on on the way.
    bool readAvailable(quint64 id);
    void fail(quint64 id, NetroveExchange::Fault fault);

    // The cap of exchange id's answer, as it travels and once decoded.
    virtual qint64 capOf(quint64 /*id*/) const { return cap; }
    // The exchange's network side, or null once it has ended (or has no reply out).
    virtual NetroveExchange* exchangeOf(quint64 id) = 0;
    // Where the decoded bytes of a 2xx answer go as they are read.
    virtual QByteArray& decodedOf(quint64 id) = 0;
    // After read bytes were decoded onto decodedOf(id).
    virtual void decodedRead(quint64 /*id*/) {}
    // The answer's head is in; by default, what came with it is read.
    virtual void headArrived(quint64 id) { readAvailable(id); }
    // An answer outside 2xx, as much of it as is read.
    virtual void answeredWithStatus(quint64 id) = 0;
    // A 2xx answer, whole.
    virtual void answeredWhole(quint64 id) = 0;
    virtual void endExchange(quint64 id, int code, const QString& data) = 0;

private:
    void replyFinished(quint64 id);

    const qint64 cap;
    const int tooLarge;
};

} // namespace Netrove
} // namespace Zentrin
