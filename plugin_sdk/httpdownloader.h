#pragma once

#include "httpcallback.h"

#include <QString>

namespace Zentrin {
namespace Netrove {

// Fetches files into local paths: http(s) GETs only (redirects followed, at most Limits::maxRedirects, each
// target checked).
//
// What every implementation promises (the numbers named Limits:: are in netroveconfig.h):
// - download() returns at once; callback is called exactly once, later, on the thread that created the
//   downloader (the GUI thread), from its event loop, never from inside download(), and never after
//   abortAll() or the downloader's deletion. A callback may delete the downloader.
// - The code is 0 when the file is in place, and data is then localPath; any other code is a failure
//   (netroveerror.h) and the earlier file at localPath stays as it was.
// - The file is written beside localPath and renamed over it only when whole: relative to its folder held
//   open, which must be a real folder of this process's user that nobody else may write into (else -8), so
//   that a link at the path is replaced, never followed, and a folder swapped during the download is not
//   written into. The writing happens off the calling thread, into an unnamed file where the system has
//   them; hidden files a killed process left there are removed once older than 10 minutes.
// - A PNG, JPEG, GIF or WebP picture that stops before its own end fails with -5, however the transfer
//   ended.
// - Bodies are capped at Limits::bodyBytes, as they travel and once decoded (-6). Of an answer outside 2xx
//   at most Limits::statusBodyBytes are read before the download follows it (a redirect) or fails with its
//   status.
// - timeoutMs limits a transfer from the moment it goes out, redirects included; 0 or less means
//   Limits::defaultTimeoutMs (-4). Limits::outAtOnce transfers per host are out at a time, the rest wait
//   without their limit running: those of addresses whose last transfer failed behind the others, each in
//   call order.
// - Downloads of one url into one localPath that are in flight together, waiting or out, share one
//   transfer and one place in the queue; each call still gets its own callback.
// - A host whose transfers time out Limits::timeoutsBeforePause times in a row is paused for
//   Limits::pauseMs: its waiting downloads and those asked for during the pause wait for its end and then
//   go out; none fails without having been tried. One Warning record tells of the pause.
// - Each failed transfer leaves one Warning record with the URL (without query) and the code.
class HttpDownloader {
public:
    virtual ~HttpDownloader() = default;
    // Ends every pending download without calling back.
    virtual void abortAll() = 0;
    virtual void download(const QString& url, const QString& localPath, HttpCallback callback, int retries,
                          int timeoutMs, int flags) = 0;
};

} // namespace Netrove
} // namespace Zentrin
