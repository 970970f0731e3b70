#pragma once

#include "kxtooltip.h"

#include <QApplication>
#include <QLatin1String>
#include <QWidget>

// The module's shared toast, found as a test finds it: the one top-level KxToolTip that showToolTip made
// (by its object name); null before the first showToolTip.
inline KxToolTip* sharedToolTip() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* toast = qobject_cast<KxToolTip*>(window);
        if (toast && toast->objectName() == QLatin1String("sharedToolTip"))
            return toast;
    }
    return nullptr;
}
