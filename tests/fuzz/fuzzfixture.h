#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>

class CoinNote;
class FakeClock;
class FakeLiveEventHub;
class QAbstractButton;
class QApplication;
class QListView;
class QStackedWidget;
class QWidget;

// The module as a host runs it, built once per fuzzing process: an offscreen application, a host window, the
// plugin object initialised on a recording hub, with the real manager and dialog behind it and the HTTP
// library's double signed in. Fuzz targets only; every input goes through the same live objects.
class FuzzFixture {
public:
    static FuzzFixture& instance();

    CoinNote& plugin() { return *coinNote; }
    FakeLiveEventHub& hub() { return *liveHub; }

    // The dialog's parts the checks read.
    QAbstractButton& switchButton() const;
    QListView& messageList() const;
    QStackedWidget& pages() const;

    // Makes the manager ask for the list, as the room's announcement of a recall does, and lets the
    // announcements' pace pass so that the request goes out.
    void askForList();
    // Moves the module's clock past the pace of the room's announcements.
    void passAnnouncementPace();
    // If the switch's state is unknown, opens the window again and answers its configuration read (off),
    // then ends that as an input of its own.
    void makeSwitchKnown();
    // The number of requests the HTTP double has recorded since its last reset.
    int requestCount() const;
    // Answers the most recent request as the server would: code 0 and the body decoded as the library
    // decodes it.
    void answerLastRequest(const QByteArray& body);
    // Answers every still pending request from index `from` on with the same body.
    void answerPendingRequests(int from, const QByteArray& body);
    // Ends one input: ends the requests still out as failed transfers (the library always calls back, and the
    // manager keeps one list request out at a time), deletes what was left to deleteLater and lets the HTTP
    // double forget its recorded calls, so that memory stays flat over millions of inputs.
    void finishInput();

    // How the module must read a reply body: false when it is no JSON (nothing may happen then); otherwise
    // `ok` tells whether the server accepted, and `reply` holds the envelope.
    static bool readReply(const QByteArray& body, bool& ok, QJsonObject& reply);
    // Aborts with the message, so that the engine keeps the input as a crasher.
    static void check(bool condition, const char* what);

private:
    FuzzFixture();

    void signIn();

    std::unique_ptr<QApplication> app;
    // The manager's pacing and recall clocks, moved by the fixture only.
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<QWidget> hostWindow;
    std::shared_ptr<FakeLiveEventHub> liveHub;
    std::shared_ptr<CoinNote> coinNote;
};
