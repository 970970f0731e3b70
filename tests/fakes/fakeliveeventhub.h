#pragma once

#include "iliveeventhub.h"
#include "livetooleventparambase.h"
#include "livetoolreplyeventtype.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

// Stand-in for the host's live-event hub: records every call with its arguments and delivers events to the
// callbacks still bound, the way the host would. For tests only; it checks nothing about the order of calls.
class FakeLiveEventHub : public ILiveEventHub {
public:
    struct BindCall {
        int eventId;
        LiveEventCallback callback;
        uint32_t value;
        QString text;
    };
    struct FireCall {
        int kind;
        int eventId;
        std::shared_ptr<LiveToolEventParamBase> param;
        int mode;
    };

    QString hubName() const override;
    bool bindEvent(int eventId, LiveEventCallback callback, uint32_t value, QString text) override;
    bool unbindEvent(int eventId, LiveEventCallback callback, uint32_t value, QString text) override;
    bool fireEvent(int kind, int eventId, std::shared_ptr<LiveToolEventParamBase> param, int mode) override;

    // Calls every callback still bound to eventId; aborts the test when there is none.
    void deliver(int eventId, int kind, LiveToolReplyEventType type,
                 const std::shared_ptr<LiveToolEventParamBase>& param);
    // Delivers a live-room message on 15000: a LiveToolEventParamCommon whose json["msg"] is msgText.
    void deliverMessage(const QString& msgText, int kind = 0);
    // The json "msg" text of fires[index]; empty when that record is not a LiveToolEventParamCommon.
    QString firedMessage(int index) const;
    // How many binds of eventId have not been undone by an unbind.
    int activeBindCount(int eventId) const;

    QList<BindCall> binds;
    QList<BindCall> unbinds;
    QList<FireCall> fires;

private:
    // Kept apart from the public lists so that the interleaving of bind and unbind is honoured.
    QList<BindCall> active;
};
