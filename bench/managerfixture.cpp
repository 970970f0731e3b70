#include "managerfixture.h"

#include "benchdata.h"
#include "coinnote.h"
#include "coinnotedlg.h"
#include "coinnotemgr.h"
#include "fakeliveeventhub.h"
#include "fakenetrove.h"

#include <QCoreApplication>
#include <QEvent>
#include <QListView>

ManagerFixture::ManagerFixture()
    : hub(std::make_shared<FakeLiveEventHub>())
    , plugin(std::make_shared<CoinNote>()) {
    FakeNetrove::instance().reset();
    FakeNetrove::instance().setAccount(QStringLiteral("815"), QStringLiteral("token-815"));
    plugin->setEventHub(hub);
    mgr = std::make_unique<CoinNoteMgr>(plugin.get());
    mgr->initDialog(&hostWindow);
}

ManagerFixture::~ManagerFixture() {
    mgr.reset();
    dropDeletedRows();
}

void ManagerFixture::writeAvatars(int count) {
    for (int i = avatarsWritten; i < count; ++i)
        benchdata::writeAvatar(mgr->avatarFilePath(benchdata::firstUserId + i), benchdata::firstUserId + i);
    avatarsWritten = qMax(avatarsWritten, count);
}

QList<CoinNoteInfo> ManagerFixture::records(int count, int serial) {
    QList<CoinNoteInfo> list;
    for (int i = 0; i < count; ++i) {
        CoinNoteInfo info = CoinNoteInfo::fromJson(benchdata::entry(i, serial));
        info.avatarPath = mgr->avatarFilePath(info.userId);
        list.append(info);
    }
    return list;
}

void ManagerFixture::dropDeletedRows() {
    // What one turn of the event loop does after a refill: the rows' pending layout and polish events first,
    // then the deferred deletions. Delivering only the deletions would leave those events queued, and every
    // deleted row would then scan an ever longer queue, a cost the running module never pays.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

CoinNoteDlg* ManagerFixture::dialog() const {
    // Found as the host would: the dialog the manager made in the host window.
    return hostWindow.findChild<CoinNoteDlg*>(QStringLiteral("CoinNoteDlg"));
}

QListView* ManagerFixture::list() const {
    return dialog()->findChild<QListView*>(QStringLiteral("listWidget"));
}
