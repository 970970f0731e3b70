#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Decodes one picture file to what a round avatar draws of it, at the size drawn: a checked raster file
// (KxPictureCheck), scaled while it is read, then fitted or cut to its circle. Safe on any thread; slow
// for a large picture, so run it off the GUI thread.
class KxPictureDecoder {
public:
    enum class Shape {
        Fit,   // kept in proportion within the square, for drawing under a border picture
        Round, // stretched to the square and cut to the circle in it, its edge smoothed
    };

    struct Request {
        QString path;
        QSize device; // the square in device pixels
        qreal ratio = 1.0;
        Shape shape = Shape::Fit;
    };

    // What to draw at (0, 0) for the request, at its device pixel ratio; null for a file that is missing,
    // not a regular file, refused or unreadable.
    static QImage decode(const Request& request);
    // The picture stretched to the square of side 2r at the ratio and cut to its circle; null for a null one.
    static QImage rounded(const QImage& picture, int r, qreal ratio);
};
