#pragma once

#include <QString>
#include <QWidget>

// What a screen reader is told in passing, without taking the focus or cutting off what it is saying: a
// notification node of the window, invisible to the eye, named by the latest text and shown anew for each,
// which a reader speaks when it is not busy. One per window.
class PoliteNotice : public QWidget {
    Q_OBJECT

public:
    // The window's notice, made on the first call.
    static PoliteNotice* of(QWidget* window);
    // Tells the text; nothing without a screen reader.
    void say(const QString& text);

private:
    explicit PoliteNotice(QWidget* window);
};
