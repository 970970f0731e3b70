/*
 * Collects rows as plain lists of cells and lays them out as a text table only when printed, so
 * the header may be set before or after the rows are added. The five-field row and the free row
 * end up in the same list. The static helpers turn figures into the text that callers put into
 * cells.
 */
#include "benchtable.h"

#include <algorithm>
#include <cstdio>

BenchTable::BenchTable(const QString& title)
    : title(title) {}

void BenchTable::setHeader(const QStringList& columns) {
    header = columns;
}

void BenchTable::addRow(const Row& row) {
    rows.append({row.name, row.size, row.perOp, row.ratio, row.goal});
}

void BenchTable::addCells(const QStringList& cells) {
    rows.append(cells);
}

void BenchTable::addNote(const QString& note) {
    notes.append(note);
}

void BenchTable::print() const {
    QList<QStringList> cells;
    for (QStringList row : rows) {
        // Each row is fitted to the header's length, shorter ones padded and longer ones cut,
        // because the width loop and printLine index the cells by column.
        while (row.size() < header.size())
            row.append(QString());
        cells.append(row.mid(0, header.size()));
    }

    QList<int> widths;
    for (int c = 0; c < header.size(); ++c) {
        int width = header.at(c).size();
        for (const QStringList& line : cells)
            width = std::max(width, int(line.at(c).size()));
        widths.append(width);
    }
    const auto printLine = [&widths](const QStringList& line) {
        QString text = QStringLiteral("|");
        for (int c = 0; c < line.size(); ++c)
            text += QLatin1Char(' ') + line.at(c).leftJustified(widths.at(c)) + QStringLiteral(" |");
        std::printf("%s\n", text.toUtf8().constData());
    };

    std::printf("\n%s\n\n", title.toUtf8().constData());
    printLine(header);
    QStringList rule;
    for (int width : widths)
        rule.append(QString(width, QLatin1Char('-')));
    printLine(rule);
    for (const QStringList& line : cells)
        printLine(line);
    for (const QString& note : notes)
        std::printf("%s\n", note.toUtf8().constData());
    std::printf("\n");
    std::fflush(stdout);
}

// Seconds start only at 10 s, so 2.5e9 ns gives 2500.000 ms, while 1500 ns gives 1.5 us.
QString BenchTable::formatNs(double ns) {
    if (ns >= 1e10)
        return QStringLiteral("%1 s").arg(ns / 1e9, 0, 'f', 1);
    if (ns >= 1e6)
        return QStringLiteral("%1 ms").arg(ns / 1e6, 0, 'f', 3);
    if (ns >= 1e3)
        return QStringLiteral("%1 us").arg(ns / 1e3, 0, 'f', 1);
    return QStringLiteral("%1 ns").arg(ns, 0, 'f', 0);
}

// A negative value counts as no figure; 1536 gives 1.50 MiB.
QString BenchTable::formatKiB(qint64 kib) {
    if (kib < 0)
        return QStringLiteral("n/a");
    return QStringLiteral("%1 MiB").arg(kib / 1024.0, 0, 'f', 2);
}

QString BenchTable::formatRatio(double ratio) {
    return QStringLiteral("%1x").arg(ratio, 0, 'f', 2);
}

QString BenchTable::verdict(bool met) {
    return met ? QStringLiteral("PASS") : QStringLiteral("MISS");
}
