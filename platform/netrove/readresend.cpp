#include "readresend.h"

#include "httprequester.h"
#include "netroveexchange.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace Zentrin {
namespace Netrove {

bool ReadResend::changesState(int method) {
    // The streamer's clicks (the switch) are the module's only requests that change anything.
    return (method & RequestByStreamer) != 0;
}

bool ReadResend::allows(bool changesState, bool resentAlready, const NetroveExchange& net) {
    const QNetworkReply* reply = net.reply();
    return !changesState && !resentAlready && reply &&
           reply->error() == QNetworkReply::RemoteHostClosedError && net.status() <= 0 && !net.hasReceived();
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
