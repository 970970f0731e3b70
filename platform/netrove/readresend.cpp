#include "readresend.h"

#include "netroveexchange.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace Zentrin {
namespace Netrove {

bool ReadResend::allows(bool byStreamer, bool resentAlready, const NetroveExchange& net) {
    const QNetworkReply* reply = net.reply();
    return !byStreamer && !resentAlready && reply && reply->error() == QNetworkReply::RemoteHostClosedError &&
           net.status() <= 0 && !net.hasReceived();
}

void ReadResend::onFreshConnection(QNetworkRequest& request) {
    // Qt keeps one set of connections per host and verification name: naming the host it verifies anyway
    // gives the request a set of its own, and "close" leaves nothing open there for a later one.
    request.setPeerVerifyName(request.url().host());
    onOwnConnection(request);
}

void ReadResend::onOwnConnection(QNetworkRequest& request) {
    request.setRawHeader("Connection", "close");
}

} // namespace Netrove
} // namespace Zentrin
