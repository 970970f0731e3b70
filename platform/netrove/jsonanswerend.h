#pragma once

#include <QByteArray>

namespace Zentrin {
namespace Netrove {

// Whether a JSON answer reached its own end, for the cuts Qt takes for a whole answer: a chunked answer
// whose connection closed between chunks, or whose chunk size was not a number, and one delimited by the
// connection's close. An object or array must end with its closing bracket (white space aside); a body that
// opens neither is not judged. A cut that happens to fall right after an inner bracket passes here and fails
// the caller's parse instead.
class JsonAnswerEnd {
public:
    static bool looksWhole(const QByteArray& body);
};

} // namespace Netrove
} // namespace Zentrin
