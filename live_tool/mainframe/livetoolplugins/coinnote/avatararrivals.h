#pragma once

#include <QObject>
#include <QString>

// Tells the rows that a payer's picture file has just been written, so that a row painted before its
// picture came shows it at once instead of at its next repaint. One for the module; GUI thread only.
class AvatarArrivals : public QObject {
    Q_OBJECT

public:
    static AvatarArrivals& instance();

    // The picture file at path is complete.
    void announce(const QString& path);

signals:
    void sglPictureArrived(QString path);

private:
    AvatarArrivals() = default;
};
