#include "kxroundimglabel.h"

#include "kxpictureloader.h"

#include <QPaintEngine>
#include <QPainter>

KxRoundImgLabel::KxRoundImgLabel(QWidget* parent)
    : QLabel(parent) {
    KxPictureLoader& loader = KxPictureLoader::instance();
    loader.attach();
    connect(&loader, &KxPictureLoader::sglDecoded, this,
            [this](const QString& key, const QImage& picture) { takeDecoded(key, picture); });
}

KxRoundImgLabel::~KxRoundImgLabel() {
    stopWaiting(shownPicture);
    stopWaiting(shownBorder);
    KxPictureLoader::instance().detach();
}

void KxRoundImgLabel::setImagePath(const QString& imagePath, const QString& borderPath) {
    // No repaint here: the owner usually sets the paths before the first show, and a picture written later
    // shows at whatever repaint comes next.
    imgPath = imagePath;
    bdrPath = borderPath;
}

void KxRoundImgLabel::setRadius(int radius) {
    rad = radius;
}

bool KxRoundImgLabel::isDecoding() const {
    return !shownPicture.awaited.isEmpty() || !shownBorder.awaited.isEmpty();
}

void KxRoundImgLabel::stopWaiting(Slot& slot) {
    if (slot.awaited.isEmpty())
        return;
    KxPictureLoader::instance().release(slot.awaited);
    slot.awaited.clear();
}

QImage KxRoundImgLabel::pictureFor(Slot& slot, const KxPictureDecoder::Request& request) {
    const QString key = KxPictureLoader::keyFor(request);
    if (slot.path != request.path) {
        // Another payer's picture is never shown in the meantime; the same file's older one is.
        stopWaiting(slot);
        slot = Slot();
        slot.path = request.path;
    }
    if (key == slot.key || (!key.isEmpty() && key == slot.awaited))
        return slot.picture;
    stopWaiting(slot);
    KxPictureLoader& loader = KxPictureLoader::instance();
    if (key.isEmpty()) {
        slot.key.clear();
        slot.picture = QImage();
    } else if (loader.find(key, slot.picture)) {
        slot.key = key;
    } else {
        slot.awaited = key;
        loader.request(key, request);
    }
    return slot.picture;
}

void KxRoundImgLabel::takeDecoded(const QString& key, const QImage& picture) {
    bool taken = false;
    for (Slot* slot : {&shownPicture, &shownBorder}) {
        if (slot->awaited.isEmpty() || slot->awaited != key)
            continue;
        slot->key = key;
        slot->picture = picture;
        slot->awaited.clear();
        taken = true;
    }
    if (taken)
        update();
}

void KxRoundImgLabel::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event)
    if (rad <= 0)
        return;
    QPainter painter(this);
    // Drawn at the resolution of what is painted on (the screen's, or a picture's when the widget is
    // rendered into one): at 2x the 32 px avatar takes 64 device pixels of the picture, not a 32 px copy
    // blown up.
    const QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const qreal ratio = target ? target->devicePixelRatioF() : devicePixelRatioF();
    const QSize device = (QSizeF(2 * rad, 2 * rad) * ratio).toSize();
    if (bdrPath.isEmpty()) {
        stopWaiting(shownBorder);
        shownBorder = Slot();
        const QImage round =
            pictureFor(shownPicture, {imgPath, device, ratio, KxPictureDecoder::Shape::Round});
        if (!round.isNull())
            painter.drawImage(0, 0, round);
        return;
    }
    const QImage picture = pictureFor(shownPicture, {imgPath, device, ratio, KxPictureDecoder::Shape::Fit});
    const QImage border = pictureFor(shownBorder, {bdrPath, device, ratio, KxPictureDecoder::Shape::Fit});
    for (const QImage& image : {picture, border}) {
        if (!image.isNull())
            painter.drawImage(0, 0, image);
    }
}

QPixmap roundedPixmap(const QPixmap& pixmap, int r) {
    if (pixmap.isNull())
        return QPixmap();
    return QPixmap::fromImage(KxPictureDecoder::rounded(pixmap.toImage(), r, 1.0));
}
