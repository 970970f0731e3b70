#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

namespace Zentrin {
namespace Netrove {

// A whole answer's UTF-8 made into the caller's text. A long one is made on a worker, in pieces short enough
// that a requester going away waits a millisecond or so for the one running; any thread.
class AnswerText {
public:
    // Answers up to this many bytes are made within the GUI thread's turn: about a millisecond of work.
    static constexpr int madeInTurnBytes = 512 * 1024;

    // What QString::fromUtf8 gives for the whole, or the empty text once either flag is set.
    static QString fromUtf8(const QByteArray& utf8, const std::atomic<bool>& stop,
                            const std::atomic<bool>& dropped);
};

} // namespace Netrove
} // namespace Zentrin
