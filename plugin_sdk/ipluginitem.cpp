/*
 * The default reports nothing: it returns false and leaves the passed object untouched.
 */
#include "ipluginitem.h"

bool IPluginItem::getPluginInfo(QJsonObject&) {
    return false;
}
