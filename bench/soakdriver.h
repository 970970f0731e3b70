#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

class DevHostWindow;
class DevSession;
class LogCapture;
class QListWidget;
class QNetworkAccessManager;

// Runs the development host's session for a soak: viewers pin paid messages through the sandbox's pin
// endpoint while the streamer deletes the top row (delete button, then confirm) at a steady rate, and the
// resident memory is sampled at fixed intervals. For bench/soak.sh; not a test.
class SoakDriver : public QObject {
    Q_OBJECT
public:
    struct Options {
        int durationSec = 600;
        int pinsPerSec = 20;
        int recallsPerSec = 20;
        int sampleSec = 60;
    };
    struct Sample {
        int atSec = 0;
        qint64 rssKiB = 0;
        int rows = 0;
        int roomSize = 0;
        int pinsDone = 0;
        int recallsDone = 0;
        int listReplies = 0;
    };

    explicit SoakDriver(const Options& options, QObject* parent = nullptr);
    ~SoakDriver() override;

    // False with a reason when the session or the plugin's window cannot be set up.
    bool start(QString* error);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The run is over; exitCode 0 when the window kept working to the end.
    void sglFinished(int exitCode);

private:
    void sltPin();
    void sltRecallTopRow();
    void sltSample();
    void finish();
    void confirm(const QPointer<QWidget>& confirmation);
    void printSummary() const;

    Options options;
    DevSession* session = nullptr;
    DevHostWindow* hostWindow = nullptr;
    QNetworkAccessManager* network = nullptr;
    QPointer<QListWidget> list;
    QTimer pinTimer;
    QTimer recallTimer;
    QTimer sampleTimer;
    QElapsedTimer clock;
    QElapsedTimer confirmWait;
    QList<Sample> samples;

    QSet<QString> clickedMsgs;
    bool confirmPending = false;
    int pinsSent = 0;
    int pinsDone = 0;
    int pinsFailed = 0;
    int pinsSkipped = 0;
    int pinsInFlight = 0;
    int deleteClicks = 0;
    int recallsDone = 0;
    int recallsRefused = 0;
    int confirmStalls = 0;
    int recallIdleTicks = 0;
    int recallsAtLastSample = 0;
    bool stalled = false;
    std::atomic<int> listReplies{0};
    std::atomic<int> warnings{0};
    // Counts the records as they come; a soak's records are not kept.
    std::unique_ptr<LogCapture> log;
};
