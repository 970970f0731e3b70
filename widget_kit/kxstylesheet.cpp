#include "kxstylesheet.h"

#include <QFile>
#include <QWidget>

void applyStyleSheet(QWidget* widget, const QString& source, bool isFile) {
    if (!widget)
        return;
    // Cleared first, so an unreadable file leaves the platform look rather than the previous sheet.
    widget->setStyleSheet(QString());
    QString sheet = source;
    if (isFile) {
        sheet.clear();
        QFile file(source);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            sheet = QString::fromUtf8(file.readAll());
    }
    widget->setStyleSheet(sheet);
}
