#pragma once

#include "coinnoteinfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The paid-message list as a CSV file for spreadsheet programs: a header line, then per record the payer's
// name, user id, coins and message, whole. UTF-8 with a byte-order mark (so Chinese reads right), lines
// ended by CR LF, the name and the message always quoted and any other field when it holds a comma, a quote
// or a line break (quotes doubled inside), and a field that starts with =, +, -, @, a tab or a CR given a
// leading apostrophe, so that no spreadsheet takes a viewer's text for a formula. Any thread: it reads only
// what it is given.
class CsvWriter {
public:
    // The file's bytes. header: the four column titles.
    static QByteArray bytesOf(const QList<CoinNoteInfo>& records, const QStringList& header);
    // One field as it goes into a line; quoted when it must be, or always.
    static QString field(const QString& text, bool alwaysQuoted = false);
    // Writes bytes to path whole or not at all (an existing file stays as it was when the write fails); on
    // failure, error says why.
    static bool write(const QString& path, const QByteArray& bytes, QString& error);
};
