#pragma once

#include "coinnoteinfo.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class CoinNote;
class CoinNoteDlg;
class CoinNoteMgr;
class FakeLiveEventHub;
class QListView;

// The module's manager and dialog as the host makes them, over the test doubles of the hub and the HTTP
// library, with log records dropped. The process must have pointed TMPDIR at a private folder before the
// application object was made: the avatar files written here land in the module's cache folder.
class ManagerFixture {
public:
    ManagerFixture();
    ~ManagerFixture();

    // Writes the pictures of the first `count` sample payers into the avatar cache.
    void writeAvatars(int count);
    // The first `count` sample entries as the manager makes them, avatar paths included; `serial` as in
    // benchdata::entry.
    QList<CoinNoteInfo> records(int count, int serial = -1);

    // Deletes the rows the previous refill left for the event loop.
    static void dropDeletedRows();

    CoinNoteMgr* manager() const { return mgr.get(); }
    CoinNoteDlg* dialog() const;
    QListView* list() const;

private:
    QWidget hostWindow;
    std::shared_ptr<FakeLiveEventHub> hub;
    std::shared_ptr<CoinNote> plugin;
    std::unique_ptr<CoinNoteMgr> mgr;
    int avatarsWritten = 0;
};
