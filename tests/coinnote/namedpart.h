#pragma once

#include "kxpicbtn.h"

#include <QLatin1String>
#include <QList>
#include <QPushButton>
#include <QWidget>

#include <type_traits>

// A widget of a window's form found by its object name, as the host and the stylesheet find it. Only widgets
// in the same window as root count: the confirmation, a window of its own inside the paid-message dialog,
// has a "btnClose" too. The picture button has no meta-object of its own, so it is looked for as the push
// button it is to Qt.
template <typename T>
T* namedPart(const QWidget* root, const char* name) {
    using Found = std::conditional_t<std::is_same<T, KxPicBtn>::value, QPushButton, T>;
    if (!root)
        return nullptr;
    const QList<Found*> candidates = root->findChildren<Found*>(QLatin1String(name));
    for (Found* candidate : candidates) {
        if (candidate->window() == root->window())
            return dynamic_cast<T*>(candidate);
    }
    return nullptr;
}
