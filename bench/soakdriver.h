#pragma once

#include "soakreport.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class DevHostWindow;
class DevSession;
class LogCapture;
class QListView;
class QNetworkAccessManager;
class SoakTurnClock;

// Runs the development host's stack for a soak, its window open: viewers pin paid messages and recalls
// come through the sandbox's HTTP endpoints at steady rates, the room held near its size; the sandbox is
// restarted at fixed intervals, after which the list must show the server's room within 2 s; the process,
// the log on disk and the GUI thread are sampled at fixed intervals. For bench/soak.sh; not a test.
class SoakDriver : public QObject {
    Q_OBJECT
public:
    struct Options {
        int durationSec = 600;
        int pinsPerSec = 50;
        int recallsPerSec = 50;
        int roomSize = 1000;
        int sampleSec = 30;
        int restartSec = 300;
        QString logPath;
    };

    SoakDriver(const Options& options, SoakTurnClock* clock, QObject* parent = nullptr);
    ~SoakDriver() override;

    // False with a reason when the session or the plugin's window cannot be set up.
    bool start(QString* error);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The run is over; exitCode 0 when every goal of the run was met.
    void sglFinished(int exitCode);

private slots:
    // The plugin's list has shown a new list (its count and coin sum).
    void sltShown(int count, qint64 coins);

private:
    void startLog();
    void fillRoom();
    void sltTick();
    void pinOne();
    void recallOldest();
    void post(const QString& path, const QJsonObject& body, const std::function<void(bool)>& done);
    void sltSample();
    void sltRestart();
    void restartWhenQuiet();
    void checkAfterRestart();
    bool rowsMatchRoom() const;
    void finish();

    Options options;
    SoakTurnClock* turns = nullptr;
    DevSession* session = nullptr;
    DevHostWindow* hostWindow = nullptr;
    QNetworkAccessManager* network = nullptr;
    QPointer<QListView> list;
    QTimer tickTimer;
    QTimer sampleTimer;
    QTimer restartTimer;
    QElapsedTimer clock;
    // Pacing: the run's time under load, and what is due by it.
    QElapsedTimer loadClock;
    qint64 loadMsBefore = 0;
    bool paused = false;
    qint64 pinsIssued = 0;
    // Numbers the pins' texts, the room's first fill included.
    qint64 pinNumber = 0;
    qint64 recallsIssued = 0;
    QList<SoakSample> samples;

    QSet<QString> recallsAsked;
    int shownCount = -1;
    qint64 shownCoins = -1;
    int inFlight = 0;
    int pinsDone = 0;
    int pinsFailed = 0;
    int recallsDone = 0;
    int recallsFailed = 0;
    int restarts = 0;
    int restartsMatched = 0;
    qint64 slowestMatchMs = 0;
    QElapsedTimer restartClock;
    int toasts = 0;
    std::atomic<int> listRequests{0};
    std::atomic<int> timeOuts{0};
    std::atomic<int> failedReplies{0};
    // Counts the records as they come; a soak's records are not kept.
    std::unique_ptr<LogCapture> log;
};
