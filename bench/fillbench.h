#pragma once

#include <QList>
#include <QStringList>

// The list benchmarks, bench_listreply and bench_refill: the dialog shown, filled at 10 to 100 000 entries,
// each size in a child process of its own with a cap on the time one fill may take, each fill watched
// until its rows are shown and compared with measuring the same texts with QFontMetrics in the same run,
// then refilled with the same list; from 10 000 entries a plain list view with the same records (the
// anchor) is filled in a process of its own too.
class FillBench {
public:
    enum class Path {
        // From the list reply's text through the manager's handler (parse, records, downloads) to the rows.
        ListReply,
        // setMessageList with ready records.
        Refill,
    };

    // The whole program: the driver, or one size's child when started with --child-size.
    static int main(Path path, int argc, char** argv);

private:
    struct Options {
        QList<int> sizes = {10, 100, 1000, 10000, 100000};
        int fills = 0; // 0: a number per size
        int capSeconds = 60;
        int childSize = 0;
        bool anchor = false;
    };

    static Options parse(int argc, char** argv);
    static int fillsFor(const Options& options, int size);
    static int runChild(Path path, const Options& options, int argc, char** argv);
    static int runAnchor(const Options& options, int argc, char** argv);
    static int runDriver(Path path, const Options& options, int argc, char** argv);
};
