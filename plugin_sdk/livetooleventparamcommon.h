#pragma once

#include "livetooleventparambase.h"

#include <QJsonObject>

// The live-event record that carries a JSON object; live-room messages travel under its "msg" key.
struct LiveToolEventParamCommon : public LiveToolEventParamBase {
    LiveToolEventParamCommon();
    ~LiveToolEventParamCommon() override;
    std::string toString() override;

    QJsonObject json;
};
