#pragma once

#include <QString>

// Where the development host's records go: a file in a folder of the user's own under the temporary
// location ($TMPDIR/livetool-devhost-<uid>/livetool-devhost.log), never through a link, into a FIFO or into
// a file someone else made there (see PrivateFolder and the log library's checks). When the folder or the
// file is refused the host still runs, its records on standard error.
class DevHostLog {
public:
    static QString folderPath();
    static QString filePath();
    // Points the log library at the file; what the host tells the developer about it.
    static QString start();
};
