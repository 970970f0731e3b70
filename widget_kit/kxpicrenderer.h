#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class QMovie;
class QPainter;

// Draws one picture (SVG, still image or animated image) found by path. Pictures from files are loaded anew
// at every load; embedded (resource) pictures, which never change, are parsed once per process.
class KxPicRenderer : public QObject {
    Q_OBJECT

public:
    enum PicKind { None = 0, Svg = 1, Image = 2, Movie = 3 };

    explicit KxPicRenderer(QObject* parent = nullptr);
    ~KxPicRenderer() override;

    void setPath(const QString& path, int kind = None);
    void load(int kind);
    void render(QPainter* painter, const QRect& rect);
    QSize size() const;
    int kind() const { return picKind; }
    QString path() const { return picPath; }
    QMovie* movie() const { return picMovie.get(); }

    virtual int detectKind(const QString& path);
    virtual void renderSvg(QPainter* painter, const QRect& rect);
    virtual void renderImage(QPainter* painter, const QRect& rect);
    virtual void renderMovie(QPainter* painter, const QRect& rect);

signals:
    void sglNeedUpdate();

private:
    int detectKindOf(const QString& path);
    bool trySvg(const QString& path);
    bool tryMovie(const QString& path);
    bool tryImage(const QString& path);

    QString picPath;
    QSize picSize{-1, -1};
    int picKind = None;
    std::shared_ptr<QMovie> picMovie;
};
