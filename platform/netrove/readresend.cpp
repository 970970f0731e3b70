#include "readresend.h"

#include "netroveexchange.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace Zentrin {
namespace Netrove {

bool ReadResend::allows(bool read, bool resentAlready, const NetroveExchange& net) {
    const QNetworkReply* reply = net.reply();
    return read && !resentAlready && reply && reply->error() == QNetworkReply::RemoteHostClosedError &&
           net.status() <= 0 && !net.hasReceived();
}

void ReadResend::onFreshConnection(QNetworkRequest& request) {
    // Qt keeps one set of connections per host and verification name: naming the host, which it verifies
    // anyway, gives the request a set apart from the kept-alive ones, and "close" leaves nothing open there.
    request.setPeerVerifyName(request.url().host());
    request.setRawHeader("Connection", "close");
}

} // namespace Netrove
} // namespace Zentrin
