#pragma once

#include <QList>
#include <QStringList>

// The list through the real stack: the server's answer as raw bytes over loopback, read and decoded by our
// HTTP library as the host's would, handed to the real manager and dialog (shown). Watched from outside: the
// first screen (the list's first row in the viewport showing the new list's first text), all rows, the
// longest turn of the GUI thread, and the memory the process keeps after ten refills against a plain list
// view's (the anchor, bench_refill's); and the library alone, request to callback. Each run is a child
// process of its own.
class WireListBench {
public:
    static int main(int argc, char** argv);

private:
    struct Options {
        QList<int> sizes = {1000, 10000, 100000};
        int runs = 3;
        int refills = 10;
        int capSeconds = 120;
        int childSize = 0;
        // The child asks through the library alone, without the module: the library's own longest turn.
        bool libraryOnly = false;
        // The entries' picture addresses: "refused" (a port where nothing listens) or "none" (left empty).
        bool pictures = true;
    };

    static Options parse(int argc, char** argv);
    static int runChild(const Options& options, int argc, char** argv);
    static int runLibraryChild(const Options& options, int argc, char** argv);
    static int runDriver(const Options& options, int argc, char** argv);
};
