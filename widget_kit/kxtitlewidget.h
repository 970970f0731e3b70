#pragma once

#include <QWidget>

// Title bar of a frameless dialog: paints its background through the style (so stylesheets reach it) and
// drags its parent window with the left mouse button.
class KxTitleWidget : public QWidget {
    Q_OBJECT

public:
    explicit KxTitleWidget(QWidget* parent = nullptr);
    ~KxTitleWidget() override;

    bool isDragging() const { return dragging; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool dragging = false;
    int lastX = 0;
    int lastY = 0;
};
