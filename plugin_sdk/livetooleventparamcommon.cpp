/*
 * Turns the record into text from its JSON object alone, leaving out source and target.
 */
#include "livetooleventparamcommon.h"

#include <QJsonDocument>

LiveToolEventParamCommon::LiveToolEventParamCommon() = default;

LiveToolEventParamCommon::~LiveToolEventParamCommon() = default;

std::string LiveToolEventParamCommon::toString() {
    // toJson defaults to the indented form, so the UTF-8 text spans several lines.
    return QJsonDocument(json).toJson().toStdString();
}
