#include "jsonanswerend.h"

namespace Zentrin {
namespace Netrove {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool JsonAnswerEnd::looksWhole(const QByteArray& body) {
    int first = 0;
    while (first < body.size() && isSpace(body.at(first)))
        ++first;
    int last = body.size() - 1;
    while (last >= first && isSpace(body.at(last)))
        --last;
    if (first > last)
        return true;
    const char open = body.at(first);
    if (open == '{')
        return body.at(last) == '}';
    if (open == '[')
        return body.at(last) == ']';
    return true;
}

} // namespace Netrove
} // namespace Zentrin
