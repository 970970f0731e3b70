/*
 * Turns a path into a kind and a natural size by trying loaders on it, then draws it with the
 * method for that kind. setPath() comes first: render() and size() work from the kind and size
 * that the last load left behind. Detection of an embedded still picture also fills a table shared
 * by all renderers, from which later detections and draws are served. An animation instead belongs
 * to its one renderer, which passes on its frame changes as sglNeedUpdate.
 */
#include "kxpicrenderer.h"

#include <QHash>
#include <QMovie>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

// Embedded pictures never change, yet a button hands its renderer their paths at every paint, which parsed
// each SVG twice per paint. Their parsed form is kept; pictures from files are loaded at every paint as ever.
struct EmbeddedPicture {
    int kind = KxPicRenderer::None;
    QSize size{-1, -1};
    // Shared because the table copies its entries, and a QSvgRenderer, being a QObject, cannot be
    // copied.
    std::shared_ptr<QSvgRenderer> svg;
    QPixmap pixmap;
};

bool isEmbedded(const QString& path) {
    return path.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String("qrc:/"));
}

// No lock guards the table and no entry is ever removed, so renderers have to stay on one thread.
QHash<QString, EmbeddedPicture>& embeddedPictures() {
    static QHash<QString, EmbeddedPicture> pictures;
    return pictures;
}

// The pointer leads into the table and may dangle after the next insert: use it at once, don't
// store it.
const EmbeddedPicture* knownEmbedded(const QString& path) {
    if (!isEmbedded(path))
        return nullptr;
    const auto found = embeddedPictures().constFind(path);
    return found == embeddedPictures().constEnd() ? nullptr : &found.value();
}

} // namespace

KxPicRenderer::KxPicRenderer(QObject* parent)
    : QObject(parent) {}

KxPicRenderer::~KxPicRenderer() = default;

void KxPicRenderer::setPath(const QString& path, int kind) {
    picPath = path;
    load(kind);
}

void KxPicRenderer::load(int kind) {
    const int resolved = kind != None ? kind : detectKind(picPath);
    picKind = resolved;
    if (resolved != Movie) {
        picMovie.reset();
        return;
    }
    // Connected before start(), which may already announce the first frame.
    auto movie = std::make_shared<QMovie>(picPath);
    connect(movie.get(), &QMovie::frameChanged, this, &KxPicRenderer::sglNeedUpdate);
    // Pictures that play once still loop: restarting on finished ignores the file's own loop count.
    connect(movie.get(), &QMovie::finished, movie.get(), &QMovie::start);
    // This releases the previous movie, so a pointer got from movie() is good only until the next
    // load.
    picMovie = movie;
    movie->start();
}

void KxPicRenderer::render(QPainter* painter, const QRect& rect) {
    switch (picKind) {
    case Svg:
        renderSvg(painter, rect);
        break;
    case Image:
        renderImage(painter, rect);
        break;
    case Movie:
        renderMovie(painter, rect);
        break;
    default:
        break;
    }
}

QSize KxPicRenderer::size() const {
    return picSize;
}

int KxPicRenderer::detectKind(const QString& path) {
    if (const EmbeddedPicture* known = knownEmbedded(path)) {
        picSize = known->size;
        return known->kind;
    }
    const int kind = detectKindOf(path);
    // Movies stay out of the table because playback position is per renderer. A result of None is
    // kept, so an embedded path that failed to load is not tried again.
    if (isEmbedded(path) && kind != Movie) {
        EmbeddedPicture picture;
        picture.kind = kind;
        picture.size = picSize;
        if (kind == Svg)
            picture.svg = std::make_shared<QSvgRenderer>(path);
        else if (kind == Image)
            picture.pixmap = QPixmap(path);
        embeddedPictures().insert(path, picture);
    }
    return kind;
}

// A one-frame "x.gif" fails tryMovie(), then passes tryImage() and counts as Image.
int KxPicRenderer::detectKindOf(const QString& path) {
    // The suffix only decides which loader is tried first; content that loads some other way still counts.
    if (path.endsWith(QLatin1String("svg")) && trySvg(path))
        return Svg;
    if (path.endsWith(QLatin1String("gif")) && tryMovie(path))
        return Movie;
    if (tryImage(path))
        return Image;
    if (trySvg(path))
        return Svg;
    if (tryMovie(path))
        return Movie;
    return None;
}

void KxPicRenderer::renderSvg(QPainter* painter, const QRect& rect) {
    if (const EmbeddedPicture* known = knownEmbedded(picPath)) {
        if (known->svg) {
            known->svg->render(painter, QRectF(rect));
            return;
        }
    }
    // Reached for files, and for embedded paths never detected because the caller named the kind.
    QSvgRenderer svg(picPath);
    svg.render(painter, QRectF(rect));
}

void KxPicRenderer::renderImage(QPainter* painter, const QRect& rect) {
    const EmbeddedPicture* known = knownEmbedded(picPath);
    const QPixmap pixmap = known && !known->pixmap.isNull() ? known->pixmap : QPixmap(picPath);
    if (pixmap.isNull() || rect.isEmpty())
        return;
    // Proportions are kept and the rest of rect stays unpainted: a 40 x 20 picture in a 20 x 20
    // rect covers only the top 20 x 10.
    painter->drawPixmap(rect.topLeft(),
                        pixmap.scaled(rect.size(), Qt::KeepAspectRatio, Qt::FastTransformation));
}

void KxPicRenderer::renderMovie(QPainter* painter, const QRect& rect) {
    if (!picMovie || rect.isEmpty())
        return;
    const QPixmap frame = picMovie->currentPixmap();
    if (frame.isNull())
        return;
    // Unlike a still image, a frame is stretched to fill rect.
    painter->drawPixmap(rect.topLeft(),
                        frame.scaled(rect.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

bool KxPicRenderer::trySvg(const QString& path) {
    if (path.isEmpty())
        return false;
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return false;
    picSize = svg.defaultSize();
    return true;
}

bool KxPicRenderer::tryMovie(const QString& path) {
    if (path.isEmpty())
        return false;
    QMovie movie(path);
    // A single-frame file is a still image, not a movie.
    if (!movie.isValid() || movie.frameCount() <= 1)
        return false;
    // frameRect() has no size until a frame has been read.
    movie.jumpToFrame(0);
    picSize = movie.frameRect().size();
    return true;
}

bool KxPicRenderer::tryImage(const QString& path) {
    if (path.isEmpty())
        return false;
    const QPixmap pixmap(path);
    if (pixmap.isNull())
        return false;
    picSize = pixmap.size();
    return true;
}
