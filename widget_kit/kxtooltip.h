#pragma once

#include <QLabel>
#include <QRect>

class QPropertyAnimation;
class QTimer;

// The module's one toast: slides in, stays for a while, fades out. Use showToolTip, never a second instance.
class KxToolTip : public QLabel {
    Q_OBJECT

public:
    explicit KxToolTip(QWidget* parent = nullptr);
    ~KxToolTip() override;

    void showMessage(const QString& text, int msec);

    // The toast's window: a tooltip that takes neither the focus nor input, above other windows, frameless.
    static Qt::WindowFlags toastWindowFlags();

    // The wanted rectangle moved, no further than it must, to lie inside the area; one larger than the area
    // keeps its top left corner in it.
    static QRect placeWithin(const QRect& wanted, const QRect& area);

private slots:
    void sltMessageTimeout();
    void sltEndAnimationFinished();

private:
    // Shows text at its size and puts the toast where toasts appear, within the screen it is on.
    void placeFor(const QString& text);
    void slideIn();
    // The toast fades once msec have passed since the latest message.
    void startDisplayTimer(int msec);

    QRect targetRect;
    QTimer* displayTimer = nullptr;
    QPropertyAnimation* slideAnimation = nullptr;
    QPropertyAnimation* fadeAnimation = nullptr;
};

// Shows text in the shared toast for msec milliseconds, creating the toast on first use.
void showToolTip(const QString& text, int msec);
