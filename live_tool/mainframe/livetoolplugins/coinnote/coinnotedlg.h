#pragma once

#include "coinnoteinfo.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <memory>

class CoinNoteItemWdg;
class CoinNoteMgr;
class MsgDlg;

namespace Ui {
class CoinNoteDlg;
}

// The streamer's paid-message window: switch, empty page or list of rows, delete with confirmation.
// The list holds one item per record, sized by measuring; only the items in or near the viewport carry a row
// widget, so a list of any length costs about one screen of widgets.
class CoinNoteDlg : public QDialog {
    Q_OBJECT

public:
    // What the empty page says while no list has been shown.
    enum class LoadState { Loading, Failed, FeatureOff };

    CoinNoteDlg(CoinNoteMgr* manager, QWidget* parent = nullptr);
    ~CoinNoteDlg() override;

    // Replaces the rows. A long list is measured over several event-loop turns, the old rows staying until
    // the new ones are ready; a newer list cancels an older one not yet shown.
    void setMessageList(const QList<CoinNoteInfo>& list);
    void setSwitchChecked(bool on);
    // The outcome of a switch request: the switch shows `on`, the state the server is known to have; on
    // success the toast names it.
    void showSwitchResult(bool ok, bool on);
    // Ignored once a list has been shown: its rows (or its empty page) stay.
    void showLoadState(LoadState state);
    // Ends an open delete confirmation as rejected.
    void closeConfirmation();
    // While the server's state is unknown the switch is disabled and says so to a screen reader.
    void setSwitchKnown(bool known);
    // Marks the rows as possibly out of date, with a button that asks for the list again; the rows stay.
    void setListStale(bool stale);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void sltDeleteMsg(QString id);
    void on_btnClose_clicked();
    void on_btnSwitch_clicked();

private:
    void clearMessageList();
    bool measurePending(qint64 budgetMs);
    void scheduleFill();
    void applyPending();
    int measuredHeight(const QString& msg);
    void updateVisibleRows();
    // Gives row widgets to the items [first, last] and takes them from the others; -1, -1 for none.
    void setRowRange(int first, int last);
    void attachRow(int index);
    void updateSwitchDescription();
    void retryClicked();

    Ui::CoinNoteDlg* ui = nullptr;
    CoinNoteMgr* manager = nullptr;
    MsgDlg* msgDlg = nullptr;
    bool switchKnown = true;

    // Never shown: sizes items the way a real row would size itself.
    std::unique_ptr<CoinNoteItemWdg> measureRow;
    QHash<QString, int> heightCache;

    QList<CoinNoteInfo> records; // what the list shows, one per item
    QList<CoinNoteInfo> pending; // the next list, while its heights are measured
    QVector<int> pendingHeights;
    bool pendingApply = false;
    quint64 generation = 0;
    bool listShown = false;

    // The items [firstRow, lastRow] carry row widgets; none while firstRow is -1.
    int firstRow = -1;
    int lastRow = -1;
};
