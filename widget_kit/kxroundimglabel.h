#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>

// Shows a picture file as a round avatar: either under a border picture that hides the corners (in the
// colour of what is behind), or cut to its circle with a smoothed edge. Drawn at the resolution of the
// screen. Reads its files at every paint, so a file written later shows at the next repaint.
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString imgPath;
    QString bdrPath;
    int rad = 0; // 0 draws nothing until the owner sets a radius
};

// The pixmap stretched to 2r x 2r and cut to the circle in it, its edge smoothed; null for a null pixmap.
QPixmap roundedPixmap(const QPixmap& pixmap, int r);
