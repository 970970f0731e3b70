#include "csvwriter.h"

#include <QLatin1Char>
#include <QSaveFile>
#include <QVector>

namespace {

// What a spreadsheet may read as the start of a formula or a command.
bool startsLikeFormula(const QString& text) {
    if (text.isEmpty())
        return false;
    const QChar first = text.at(0);
    return first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
           first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r');
}

bool needsQuotes(const QString& text) {
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n'))
            return true;
    }
    return false;
}

// quoted: per field, whether it is always quoted (the viewers' free texts), so that a spreadsheet told to
// read quoted fields as text keeps a name such as "0123" or "1e5" as it was written.
void appendLine(QString& out, const QStringList& fields, const QVector<bool>& quoted) {
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += CsvWriter::field(fields.at(i), quoted.value(i));
    }
    out += QLatin1String("\r\n");
}

} // namespace

QString CsvWriter::field(const QString& text, bool alwaysQuoted) {
    QString value = startsLikeFormula(text) ? QLatin1Char('\'') + text : text;
    if (!alwaysQuoted && !needsQuotes(value))
        return value;
    value.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QByteArray CsvWriter::bytesOf(const QList<CoinNoteInfo>& records, const QStringList& header) {
    QString text;
    appendLine(text, header, {});
    const QVector<bool> freeTexts{true, false, false, true};
    for (const CoinNoteInfo& info : records)
        appendLine(text, {info.userName, QString::number(info.userId), QString::number(info.coins), info.msg},
                   freeTexts);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool CsvWriter::write(const QString& path, const QByteArray& bytes, QString& error) {
    // Into a file of its own beside the target, renamed over it only once all of it is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        if (error.isEmpty())
            error = QStringLiteral("write failed");
        file.cancelWriting();
        return false;
    }
    return true;
}
