#include "exportpathchooser.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPointer>

namespace {

class FileDialogChooser : public ExportPathChooser {
public:
    QString choose(QWidget* parent, const QString& suggested) override {
        // On the heap and guarded: the window may go during the modal run, and its children with it.
        QPointer<QFileDialog> dialog =
            new QFileDialog(parent, QCoreApplication::translate("CoinNoteDlg", "导出付费留言"), suggested,
                            QCoreApplication::translate("CoinNoteDlg", "CSV 文件 (*.csv)"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setDefaultSuffix(QStringLiteral("csv"));
        const int result = dialog->exec();
        if (!dialog)
            return QString();
        const QStringList files = dialog->selectedFiles();
        delete dialog;
        return result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString();
    }
};

ExportPathChooser* installed = nullptr;

} // namespace

ExportPathChooser& ExportPathChooser::current() {
    static FileDialogChooser fileDialog;
    return installed ? *installed : fileDialog;
}

void ExportPathChooser::install(ExportPathChooser* chooser) {
    installed = chooser;
}
