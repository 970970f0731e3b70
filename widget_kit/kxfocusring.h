#pragma once

#include <QPointer>
#include <QWidget>

// The keyboard focus mark of one widget, drawn around it, outside its own rectangle, while it has the focus:
// a picture that fills the whole widget (the switch) keeps its look, and the mark stands against whatever
// surrounds the widget. Attach it to widgets whose style draws no visible mark of its own.
class KxFocusRing : public QWidget {
    Q_OBJECT

public:
    // The ring of target, made on the first call. It lives beside the target, in the target's parent, and
    // goes with the target. A target without a parent widget gets no ring drawn.
    static KxFocusRing* attach(QWidget* target);

    // The accent blue of the window's look: at least 5 : 1 against the dark background and the title bar.
    static QColor color();
    // Between the widget's edge and the mark, and the mark's own width, in pixels.
    static constexpr int gap = 2;
    static constexpr int lineWidth = 2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit KxFocusRing(QWidget* target);
    void follow();

    QPointer<QWidget> target;
    QPointer<QWidget> watchedWindow;
};
