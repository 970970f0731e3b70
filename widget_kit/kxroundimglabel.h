#pragma once

#include "kxpicturedecoder.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QString>

// Shows a picture file as a round avatar: either under a border picture that hides the corners (in the
// colour of what is behind), or cut to its circle with a smoothed edge. Drawn at the resolution of the
// screen. Looks at its files at every paint, so a file written later shows soon after the next repaint:
// pictures are decoded in the background (KxPictureLoader), and until one is, the label draws what it
// draws for an unreadable one.
class KxRoundImgLabel : public QLabel {
    Q_OBJECT

public:
    explicit KxRoundImgLabel(QWidget* parent = nullptr);
    ~KxRoundImgLabel() override;

    void setImagePath(const QString& imagePath, const QString& borderPath);
    void setRadius(int radius);

    QString imagePath() const { return imgPath; }
    QString borderPath() const { return bdrPath; }
    int radius() const { return rad; }
    // A picture the last paint wanted is still being decoded.
    bool isDecoding() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What one of the two pictures draws: the decoded picture last taken, and the one asked for.
    struct Slot {
        QString path;
        QString key;
        QImage picture;
        QString awaited;
    };

    // The picture to draw now for the request; asks for it to be decoded when it is not at hand.
    QImage pictureFor(Slot& slot, const KxPictureDecoder::Request& request);
    // The slot no longer waits for what it asked for.
    static void stopWaiting(Slot& slot);
    void takeDecoded(const QString& key, const QImage& picture);

    QString imgPath;
    QString bdrPath;
    int rad = 0; // 0 draws nothing until the owner sets a radius
    Slot shownPicture;
    Slot shownBorder;
};

// The pixmap stretched to 2r x 2r and cut to the circle in it, its edge smoothed; null for a null pixmap.
QPixmap roundedPixmap(const QPixmap& pixmap, int r);
