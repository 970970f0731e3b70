#pragma once

#include "coinnoteinfo.h"
#include "workerqueue.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// The export of the list the streamer sees to a CSV file: asks where (ExportPathChooser), writes in the
// background (CsvWriter), and says in a toast how it went. The window's part; GUI thread only.
class ListExport : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // The records to write, as the list shows them.
        std::function<QList<CoinNoteInfo>()> records;
        // A toast.
        std::function<void(const QString&)> tell;
    };

    ListExport(QWidget* window, Hooks hooks);

    // Asks for the file, then writes it.
    void start();

    // The file name offered first.
    static QString suggestedName();

private:
    void written(int count, const QString& error);

    QWidget* window = nullptr;
    Hooks hooks;
    // Last: going, it waits for a write under way.
    WorkerQueue queue{this};
};
