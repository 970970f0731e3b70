#pragma once

// How the host classifies a live-room reply. The plugin never reads it.
enum LiveToolReplyEventType : int {
    LiveToolReplyNone = 0,
    LiveToolReplyNotify = 1,
    LiveToolReplyResult = 2,
};
