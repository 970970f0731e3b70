/*
 * Takes an export through three steps: the path is chosen within the call, a queued job writes the
 * records, and the job's error text comes back to written(), where an empty text means success.
 */
#include "listexport.h"
#include "csvwriter.h"
#include "exportpathchooser.h"

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

#include <utility>

ListExport::ListExport(QWidget* window, Hooks hooks)
    : QObject(window)
    , window(window)
    , hooks(std::move(hooks)) {}

QString ListExport::suggestedName() {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"));
    return tr("付费留言-%1.csv").arg(stamp);
}

void ListExport::start() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // This object may be destroyed while the chooser is open; self is null then, and no member may
    // be touched after it.
    QPointer<ListExport> self(this);
    const QString path = ExportPathChooser::current().choose(window, QDir(folder).filePath(suggestedName()));
    if (!self || path.isEmpty())
        return;
    // The list as it is now; a 100 000-row file is made and written off the GUI thread.
    const QList<CoinNoteInfo> records = hooks.records();
    const QStringList header{tr("昵称"), tr("用户ID"), tr("金币"), tr("留言")};
    // The job captures copies and no member, so changes to the shown list during the write do not
    // reach the file or the count reported.
    queue.run(
        [records, header, path]() {
            QString error;
            CsvWriter::write(path, CsvWriter::bytesOf(records, header), error);
            return error;
        },
        [this, count = records.size()](const QString& error) { written(count, error); });
}

void ListExport::written(int count, const QString& error) {
    if (error.isEmpty())
        hooks.tell(tr("已导出 %n 条留言", nullptr, count));
    else
        hooks.tell(tr("导出失败：%1").arg(error));
}
