#pragma once

#include <QSet>
#include <QString>

// The messages whose recall waits for a decision, by id, so that the mark outlives refills and reused rows:
// their rows read "删除中…" and take no delete.
class RecallMarks {
public:
    void set(const QString& msgId, bool pending);
    bool contains(const QString& msgId) const { return ids.contains(msgId); }

private:
    QSet<QString> ids;
};
