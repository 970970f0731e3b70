#pragma once

#include "netroveapi.h"

#include <QString>

namespace Zentrin {
namespace Netrove {

// What the host tells the library after sign-in. The environment variables NETROVE_BASE_URL,
// NETROVE_USER_ID and NETROVE_ACCESS_TOKEN, when set, override the values given here.
struct NetroveSettings {
    QString baseUrl; // e.g. "http://127.0.0.1:8080"; request paths are appended to it
    QString userId;
    QString userName;
    QString accessToken;
};

NETROVE_API void configure(const NetroveSettings& settings);

// The library's caps and counts, which httprequester.h, httpdownloader.h and netroveerror.h promise by
// these names.
namespace Limits {
// A request's answer, counted as it travels and once decoded.
constexpr qint64 answerBytes = 8 * 1024 * 1024;
// The answer of a path named in longAnswerPaths, counted the same way: a room's whole list of paid messages,
// whose 100 000 entries of long texts take about 31 MiB.
constexpr qint64 longAnswerBytes = 48 * 1024 * 1024;
// What Qt may hold of an answer not read yet. The answer is read on the GUI thread as it comes, at most this
// much a turn: a long answer's read is larger, or a 31 MiB list would take 500 turns, past its time limit
// while the list measures its rows between them.
constexpr qint64 readBufferBytes = 64 * 1024;
constexpr qint64 longReadBufferBytes = 1024 * 1024;
// A download's body, counted as it travels and once decoded; far over any avatar picture.
constexpr qint64 bodyBytes = 8 * 1024 * 1024;
// Of an answer outside 2xx only this much is read, for the failure's text.
constexpr qint64 statusBodyBytes = 64 * 1024;
// Requests per requester, and transfers per host of a downloader, out at a time: what Qt's
// network manager opens to one host. The rest wait in the library, in call order.
constexpr int outAtOnce = 6;
// The time limit when the caller gives none (0 or less).
constexpr int defaultTimeoutMs = 30000;
// A download host whose transfers time out this many times in a row is paused for pauseMs.
constexpr int timeoutsBeforePause = 2;
constexpr int pauseMs = 30000;
// Download addresses remembered as failed, which wait behind the others; the oldest is forgotten first.
constexpr int failedAddresses = 4096;
// Redirects a download follows; the next one fails it.
constexpr int maxRedirects = 5;
} // namespace Limits

// The service's paths the library knows by name, as it knows the server they go to. Every request is a POST,
// so the method cannot say which ones only read; these lists do. A path not named here is treated as one that
// may change the server's state, with the usual answer cap.
namespace ServicePaths {
// Asking again changes nothing on the server: a read whose kept-alive connection was closed before any byte
// of its answer is sent once more, on a new connection.
constexpr const char* reads[] = {"/quenzo/gappserv/paidMessage/getConfig",
                                 "/quenzo/gappserv/paidMessage/getStickyMessage"};
// Reads whose answer may take up to Limits::longAnswerBytes.
constexpr const char* longAnswers[] = {"/quenzo/gappserv/paidMessage/getStickyMessage"};
} // namespace ServicePaths

} // namespace Netrove
} // namespace Zentrin
