#pragma once

#include <functional>

class QPushButton;
class QAbstractScrollArea;

// The count of the messages added at the end of the list while the streamer reads further up, and the button
// over the list's bottom that shows it; the button is made when the first such messages come.
class NewMessagesButton {
public:
    // onClick: what a press does (the list shows the first new message).
    NewMessagesButton(QAbstractScrollArea* list, std::function<void()> onClick);

    // The first new message's record, or -1 for none.
    int first() const { return firstNew; }
    // After a fill: the first counted message's new place (-1 when it went, and the count with it).
    void moveFirst(int now);
    // After a fill: records from added to the end came while the view was elsewhere (-1 for none).
    void addFrom(int added, int records);
    // Nothing is new any more.
    void clear();
    // Shows the count, or hides the button when there is none.
    void update();
    // Over the middle of the view's bottom.
    void place();

private:
    QAbstractScrollArea* list = nullptr;
    std::function<void()> onClick;
    QPushButton* button = nullptr;
    int firstNew = -1;
    int newCount = 0;
};
