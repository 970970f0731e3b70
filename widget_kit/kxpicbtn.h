#pragma once

#include <QColor>
#include <QPushButton>
#include <QSize>
#include <QString>

class KxPicRenderer;
class QPainter;

// A push button that paints itself only from per-state pictures and colours. It has no meta-object of its
// own: to the style system it is a QPushButton.
class KxPicBtn : public QPushButton {
public:
    enum PicBtnState { Normal = 0, Hover = 1, Checked = 2, CheckedHover = 3, Disabled = 4, AllStates = 6 };
    enum IconPos { Left = 0, Top = 1, Right = 2, Bottom = 3 };
    static constexpr int StateCount = 5;

    explicit KxPicBtn(QWidget* parent = nullptr);
    ~KxPicBtn() override;

    void setPicture(const QString& path);
    void setPictureAt(const QString& path, int state);
    void setIconPosition(int pos);
    void setTextColor(const QColor& color, int state);

    // The state the next paint draws.
    int currentState() const;
    // The picture path a state resolves to, with the fallbacks for missing state pictures.
    static QString pathForState(const QString (&paths)[StateCount], int state);

    // Background, border, icon, text, in this order. The button has no background or border of its own (its
    // look is its pictures), so the first two steps paint nothing unless a subclass overrides them; nor has
    // it a full-size picture, so drawFullPixmap draws nothing and returns false.
    virtual void drawState(int state, QPainter* painter);
    virtual void drawBackground(int state, QPainter* painter);
    virtual void drawBorder(int state, QPainter* painter);
    virtual void drawIcon(int state, QPainter* painter);
    virtual void drawText(int state, QPainter* painter);
    virtual bool drawFullPixmap(QPainter* painter);
    virtual QPoint iconPos(const QSize& size);
    virtual QPointF iconPosF(const QSize& size);
    virtual QRect textRect();
    virtual int textAlignment();

protected:
    void focusInEvent(QFocusEvent* event) override;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    void enterEvent(QEnterEvent* event) override;
#else
    void enterEvent(QEvent* event) override;
#endif
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // The pictures and colours by state, and the layout of icon and text. The module's buttons keep the
    // layout's defaults; a subclass that lays its icon and text out otherwise sets them.
    QString iconPaths[StateCount];
    QColor textColors[StateCount];
    QSize fixedIconSize{-1, -1}; // below 1 x 1: the picture's own size
    int iconMargin = -1;         // negative: the icon centred
    int textMargin = -1;         // 0 or negative: the text in the whole button
    int spacing = -1;
    int iconPosValue = Top;
    int textAlign = -1; // 0 or negative: following the icon position

private:
    QSize iconSize();

    KxPicRenderer* picRenderer = nullptr;
    bool hover = false;
};
