#pragma once

#include "coinnoteinfo.h"

#include <QDialog>
#include <QList>
#include <QString>

class CoinNoteMgr;
class FindRow;
class ListExport;
class MsgDlg;
class NewMessageSound;
class OpeningWarmUp;
class StaleStrip;

namespace Ui {
class CoinNoteDlg;
}

// The streamer's paid-message window: switch, empty page or list, delete with confirmation. The list itself,
// its filling, measuring, rows and scrolling, is CoinNoteList's.
class CoinNoteDlg : public QDialog {
    Q_OBJECT

public:
    // What the empty page says while no list has been shown.
    enum class LoadState { Loading, Failed, FeatureOff };

    CoinNoteDlg(CoinNoteMgr* manager, QWidget* parent = nullptr);
    ~CoinNoteDlg() override;

    // Replaces the rows. A long list goes in over several event-loop turns, the old rows staying until the
    // new ones are in; a newer list cancels an older one not yet shown.
    void setMessageList(const QList<CoinNoteInfo>& list);
    // No effect while the switch's state is unknown: once known, it shows what the answer order holds.
    void setSwitchChecked(bool on);
    // The outcome of a switch request: the switch shows `on`, the state the server is known to have; on
    // success the toast names it.
    void showSwitchResult(bool ok, bool on);
    // Ignored once a list has been shown: its rows (or its empty page) stay.
    void showLoadState(LoadState state);
    // Ends an open delete confirmation as rejected.
    void closeConfirmation();
    // Shows whether the server's state is known, as the manager's answer order holds it: while it is not, the
    // switch looks neither on nor off, says so beside it and to a screen reader, keeps the keyboard and
    // refuses toggling (a click asks the server again).
    void showSwitchKnown();
    // Marks the rows as possibly out of date, with a button that asks for the list again; the rows stay.
    void setListStale(bool stale);
    // Marks the message's row while its recall waits for a decision.
    void setRecallPending(const QString& msgId, bool pending);

    // Not slots: the dialog's own slots are the three below.
    void reject() override;
    // Before the first showing, the look the idle turns have not readied yet is readied at once; each
    // showing's own repaint requests join its first paint.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void sltDeleteMsg(QString id);
    void on_btnClose_clicked();
    void on_btnSwitch_clicked();

private:
    // The sheet and what depends on it, then the layout; done on the first idle turns, or sooner when
    // something needs them.
    void applyLook();
    void readyLook();
    void layOutHidden();
    void fitHeaderLabels();
    void setUpKeysAndReaders();
    // The bell and the export in the header.
    void setUpTools();
    void describeSound();
    void showList(int count, qint64 coins);
    void updateSwitchDescription();
    bool switchKnown() const;
    void setSwitchPictures(bool known);
    void retryClicked();

    Ui::CoinNoteDlg* ui = nullptr;
    CoinNoteMgr* manager = nullptr;
    MsgDlg* msgDlg = nullptr;
    StaleStrip* staleStrip = nullptr;
    NewMessageSound* sound = nullptr;
    ListExport* listExport = nullptr;
    FindRow* findRow = nullptr;
    OpeningWarmUp* warmUp = nullptr;
    bool listShown = false;
};
