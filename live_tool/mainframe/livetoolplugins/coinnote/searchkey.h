#pragma once

#include "coinnoteinfo.h"

#include <QString>

// What the search compares: a text brought to one form (compatibility composed, case folded), so that a
// letter typed with or without its combining marks composed, in either case, full width or not, matches the
// same letter shown. A record's key is made of its name and message as a row shows them (cut, never markup).
class SearchKey {
public:
    // The query's form; empty for a query of spaces only.
    static QString ofQuery(const QString& query);
    // The name and the message, each cut as shown, apart so that no match spans the two.
    static QString ofRecord(const CoinNoteInfo& record);
    // Whether a record's key holds the query's (an empty query matches every record).
    static bool matches(const QString& recordKey, const QString& queryKey);

private:
    static QString folded(const QString& text);
};
