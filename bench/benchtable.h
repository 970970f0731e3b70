#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The table every benchmark prints at its end: one row per measured case, with the ratio to its
// reference case and, where there is one, the goal and whether it was met.
class BenchTable {
public:
    struct Row {
        QString name;
        QString size;
        QString perOp;
        QString ratio;
        QString goal;
    };

    explicit BenchTable(const QString& title);

    // The default header is name, size, time per op, ratio, goal.
    void setHeader(const QStringList& columns);
    void addRow(const Row& row);
    // A row of any number of cells, for tables with a header of their own; missing cells stay empty.
    void addCells(const QStringList& cells);
    void addNote(const QString& note);
    // Writes the table to standard output.
    void print() const;

    // "12.3 s" / "1.234 ms" / "56.7 us" / "890 ns", whichever reads best for the value.
    static QString formatNs(double ns);
    static QString formatKiB(qint64 kib);
    static QString formatRatio(double ratio);
    // "PASS" or "MISS".
    static QString verdict(bool met);

private:
    QString title;
    QStringList header = {QStringLiteral("name"), QStringLiteral("size"), QStringLiteral("time per op"),
                          QStringLiteral("ratio"), QStringLiteral("goal")};
    QList<QStringList> rows;
    QStringList notes;
};
