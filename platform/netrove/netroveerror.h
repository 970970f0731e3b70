#pragma once

#include <QNetworkReply>

namespace Zentrin {
namespace Netrove {

// Codes the callbacks get for a failed exchange. A server that answered with a status outside 2xx gives that
// status itself (404, 500, ...); everything that never got an answer is negative.
enum NetroveError : int {
    ErrorRefusedUrl = -1,        // empty, malformed or not http(s): base URL, download URL or redirect target
    ErrorConnectionRefused = -2, //
    ErrorHostNotFound = -3,      //
    ErrorTimeout = -4,           // no complete answer within the caller's time limit
    ErrorNetwork = -5,           // any other transport failure: connection cut, TLS, protocol, proxy
    ErrorTooLarge = -6,          // a download body over the size cap
    ErrorTooManyRedirects = -7,  //
    ErrorLocalFile = -8,         // the download's file could not be written or put in place
    ErrorAnswerTooLarge = -9     // a request's answer over the size cap
};

// Whether the reply failed below HTTP, so that a status it may carry is not the whole story (a 200 whose body
// was cut short is still a failure).
inline bool isTransportError(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError &&
           (error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ProtocolFailure);
}

inline int transportErrorCode(QNetworkReply::NetworkError error) {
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

} // namespace Netrove
} // namespace Zentrin
