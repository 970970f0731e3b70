#pragma once

namespace Zentrin {
namespace Netrove {

// Codes the callbacks get for a failed exchange (the README lists them too). A server that answered with a
// final status outside 2xx gives that status itself (404, 500, ...; an interim 1xx answer taken for the
// final one is -5); everything that never got a whole answer is negative. Sizes count the bytes as they
// travel and once decoded; the caps are in netroveconfig.h (namespace Limits).
enum NetroveError : int {
    ErrorRefusedUrl = -1,        // empty, malformed or not http(s): base URL, download URL or redirect target
    ErrorConnectionRefused = -2, //
    ErrorHostNotFound = -3,      //
    ErrorTimeout = -4,           // no complete answer within the caller's time limit
    ErrorNetwork = -5,           // any other transport failure: connection cut, answer shorter than its
                                 // Content-Length or cut inside its compressed stream, conflicting
                                 // Content-Length headers, a 1xx answer without its final one, an encoding
                                 // that cannot be read, TLS, protocol, proxy
    ErrorTooLarge = -6,          // a download body over the size cap (Limits::bodyBytes)
    ErrorTooManyRedirects = -7,  //
    ErrorLocalFile = -8,         // the download's file could not be written or put in place, or its folder
                                 // is not one of this user's own that only it may write into
    ErrorAnswerTooLarge = -9     // a request's answer over its size cap (Limits::answerBytes, or
                                 // Limits::longAnswerBytes for the paths that may answer long)
};

} // namespace Netrove
} // namespace Zentrin
