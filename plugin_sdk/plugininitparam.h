#pragma once

#include <QString>

class QWidget;

// What the host hands to a plugin's init. A plugin reads only parentWidget.
struct PluginInitParam {
    QWidget* parentWidget = nullptr;
    QString hostVersion;
    QString language;
};
