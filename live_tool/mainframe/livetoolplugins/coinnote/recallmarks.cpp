#include "recallmarks.h"

void RecallMarks::set(const QString& msgId, bool pending) {
    if (pending)
        ids.insert(msgId);
    else
        ids.remove(msgId);
}
