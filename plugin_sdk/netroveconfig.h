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
// A request's answer, counted as it travels and once decoded; the longest list of paid messages is far below.
constexpr qint64 answerBytes = 8 * 1024 * 1024;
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

} // namespace Netrove
} // namespace Zentrin
