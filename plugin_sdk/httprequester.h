#pragma once

#include "httpcallback.h"

#include <QString>
#include <QVariantMap>

namespace Zentrin {
namespace Netrove {

// Sends requests to the service's server: each is one JSON POST of params to the configured base URL plus
// path, with the signed-in user's access token as a Bearer header.
//
// What every implementation promises (the numbers named Limits:: are in netroveconfig.h):
// - request() returns at once; callback is called exactly once, later, on the thread that created the
//   requester (the GUI thread), from its event loop, never from inside request(), and never after
//   abortAll() or the requester's deletion. A callback may delete the requester.
// - The code is 0 when the server answered with a 2xx status, and data is then the answer's body (UTF-8,
//   inflated when it came compressed). Any other code is a failure (netroveerror.h): the server's own status
//   outside 2xx, with the status line and the start of the answer as data, or a negative code.
// - timeoutMs limits the whole exchange, counted from the call: waiting for a connection, sending, reading
//   and decoding, whatever the answer's status; 0 or less means Limits::defaultTimeoutMs. Past it the code
//   is -4.
// - Every answer is counted as it arrives: past its cap (as it travels or once decoded) the exchange ends at
//   once with -9; the cap is Limits::longAnswerBytes for a path named in ServicePaths::longAnswers (the
//   room's list), Limits::answerBytes for every other. Of an answer outside 2xx at most
//   Limits::statusBodyBytes are read before the exchange ends with its status. A long answer becomes text off
//   the calling thread: no turn of its event loop grows with the answer's size.
// - Callers pass the fixed values request(7, path, params, callback, 1, 3000); the library reads method 7
//   as a JSON POST and gives no other value a meaning.
// - Each requester has connections of its own: Limits::outAtOnce of its requests are out at a time, the rest
//   wait in call order behind its own requests only, never behind another requester's. A caller whose
//   requests must never wait behind its automatic ones (the streamer's clicks) sends them through a second
//   requester.
// - A read (a path named in ServicePaths::reads) whose kept-alive connection the server closed before any
//   byte of the answer is sent once more, on a new connection, within the same time limit; any other request
//   never goes out on a kept-alive connection, and is sent once.
// - A JSON answer that stops before its closing bracket fails with -5 ("answer cut short" in its record).
// - Each failure leaves one Warning record with the path and the code, never a parameter, header, token or
//   answer.
class HttpRequester {
public:
    virtual ~HttpRequester() = default;
    // Ends every pending request without calling back.
    virtual void abortAll() = 0;
    virtual void request(int method, const QString& path, const QVariantMap& params, HttpCallback callback,
                         int retries, int timeoutMs) = 0;
};

} // namespace Netrove
} // namespace Zentrin
