#include "chimeplayer.h"
#include "coinnotedlg.h"
#include "coinnotelist.h"
#include "coinnotemgr.h"
#include "fakeclock.h"
#include "managertestfixture.h"
#include "namedpart.h"
#include "newmessagesound.h"
#include "soundplayer.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands in for the speaker: counts the sounds.
class CountingPlayer : public SoundPlayer {
public:
    CountingPlayer() { SoundPlayer::install(this); }
    ~CountingPlayer() override { SoundPlayer::install(nullptr); }
    CountingPlayer(const CountingPlayer&) = delete;
    CountingPlayer& operator=(const CountingPlayer&) = delete;

    void play() override { ++plays; }
    int plays = 0;
};

} // namespace

class tst_NewMessageSound : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void soundsOnlyForArrivalsAtMostOnceASecond_data();
    void soundsOnlyForArrivalsAtMostOnceASecond();
    void bellIsOffByDefaultAndRemembered();
    void windowSoundsForANewMessageButNotForItsOpening();
    void chimeWithoutAnAudioDeviceStaysSilent();
    void searchOrOrderBringsNoArrival_data();
    void searchOrOrderBringsNoArrival();

private:
    QTemporaryDir settings;
};

void tst_NewMessageSound::initTestCase() {
    // The settings of this process go to a folder of its own, never the user's.
    QVERIFY(settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
}

void tst_NewMessageSound::init() {
    QFile::remove(settings.filePath(QStringLiteral("CoinNote/CoinNote.conf")));
    QSettings(QStringLiteral("CoinNote"), QStringLiteral("CoinNote")).clear();
}

void tst_NewMessageSound::soundsOnlyForArrivalsAtMostOnceASecond_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("plays");

    // "list N": a list is shown that brought N messages no list had; "wait ms" moves the clock.
    QTest::addRow("off, as it starts") << QStringList{"list 1"} << 0;
    QTest::addRow("on: a new message") << QStringList{"on", "list 1"} << 1;
    QTest::addRow("on: a list that brought none") << QStringList{"on", "list 0"} << 0;
    QTest::addRow("several in one list: one sound") << QStringList{"on", "list 5"} << 1;
    QTest::addRow("the opening's list is silent, the next one is not")
        << QStringList{"on", "opening", "list 3", "wait 5000", "list 1"} << 1;
    QTest::addRow("an opening's empty list still counts as the opening's")
        << QStringList{"on", "opening", "list 0", "list 1"} << 1;
    QTest::addRow("two within a second: one sound") << QStringList{"on", "list 1", "wait 999", "list 1"} << 1;
    QTest::addRow("a second apart: two") << QStringList{"on", "list 1", "wait 1000", "list 1"} << 2;
    QTest::addRow("a burst: one a second, the dropped ones do not push the next back")
        << QStringList{"on", "list 1", "wait 400", "list 1", "wait 400", "list 1", "wait 200", "list 1"} << 2;
    QTest::addRow("switched off again") << QStringList{"on", "list 1", "off", "wait 2000", "list 1"} << 1;
    QTest::addRow("switched on between lists") << QStringList{"list 1", "on", "list 1"} << 1;
}

void tst_NewMessageSound::soundsOnlyForArrivalsAtMostOnceASecond() {
    QFETCH(QStringList, steps);
    FakeClock clock;
    CountingPlayer player;
    NewMessageSound sound;
    for (const QString& step : qAsConst(steps)) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const int value = step.section(QLatin1Char(' '), 1).toInt();
        if (verb == QLatin1String("on") || verb == QLatin1String("off"))
            sound.setOn(verb == QLatin1String("on"));
        else if (verb == QLatin1String("opening"))
            sound.openingStarted();
        else if (verb == QLatin1String("list"))
            sound.listShown(value);
        else if (verb == QLatin1String("wait"))
            clock.advance(value);
    }
    QTEST(player.plays, "plays");
}

// The bell starts off; the streamer's choice is in the module's settings for the next run's window.
void tst_NewMessageSound::bellIsOffByDefaultAndRemembered() {
    {
        ManagerFixture f;
        auto* bell = namedPart<QAbstractButton>(f.dialog(), "btnSound");
        QVERIFY(bell);
        QVERIFY(bell->isCheckable());
        QVERIFY(!bell->isChecked());
        QCOMPARE(bell->accessibleName(), QStringLiteral("新留言提示音"));
        const QString offDescription = bell->accessibleDescription();
        bell->click();
        QVERIFY(bell->isChecked());
        QVERIFY(bell->accessibleDescription() != offDescription);
    }
    QVERIFY(QFile::exists(settings.filePath(QStringLiteral("CoinNote/CoinNote.conf"))));
    {
        ManagerFixture f;
        auto* bell = namedPart<QAbstractButton>(f.dialog(), "btnSound");
        QVERIFY(bell->isChecked());
        bell->click();
    }
    ManagerFixture f;
    QVERIFY(!namedPart<QAbstractButton>(f.dialog(), "btnSound")->isChecked());
}

// Through the window as the host drives it: the opening's list brings what came while it was closed, in
// silence; a message that arrives later sounds once; the bell off, nothing does.
void tst_NewMessageSound::windowSoundsForANewMessageButNotForItsOpening() {
    CountingPlayer player;
    ManagerFixture f;
    const QString config = QStringLiteral(R"({"code":0,"body":{"switch":1}})");
    namedPart<QAbstractButton>(f.dialog(), "btnSound")->click();
    // A list before the first opening is what the room holds: nothing came before it.
    f.mgr->retryList();
    f.answerLast(listPath, 0, listOf({QStringLiteral("a")}));
    QCOMPARE(player.plays, 0);

    f.mgr->showDialog();
    f.answerLast(configPath, 0, config);
    f.answerLast(listPath, 0, listOf({QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(player.plays, 0);

    f.clock.advance(5000);
    f.mgr->retryList();
    f.answerLast(listPath, 0, listOf({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QCOMPARE(player.plays, 1);

    namedPart<QAbstractButton>(f.dialog(), "btnSound")->click();
    f.clock.advance(5000);
    f.mgr->retryList();
    f.answerLast(listPath, 0, listOf({QStringLiteral("d"), QStringLiteral("a")}));
    QCOMPARE(player.plays, 1);
}

// This machine has no audio output: the module's own chime plays nothing, again and again, and fails
// nothing.
void tst_NewMessageSound::chimeWithoutAnAudioDeviceStaysSilent() {
    QObject owner;
    auto* chime = new ChimePlayer(&owner);
    chime->play();
    chime->play();
    QCoreApplication::processEvents();
}

// A new search or order puts rows in anew: they did not arrive, so nothing sounds and no row is marked.
void tst_NewMessageSound::searchOrOrderBringsNoArrival_data() {
    QTest::addColumn<bool>("search");
    QTest::addRow("a search typed and cleared") << true;
    QTest::addRow("the amount order on and off") << false;
}

void tst_NewMessageSound::searchOrOrderBringsNoArrival() {
    QFETCH(bool, search);
    CountingPlayer player;
    ManagerFixture f;
    namedPart<QAbstractButton>(f.dialog(), "btnSound")->click();
    f.mgr->showDialog();
    f.answerLast(configPath, 0, QStringLiteral(R"({"code":0,"body":{"switch":1}})"));
    f.answerLast(listPath, 0, listOf({QStringLiteral("a"), QStringLiteral("b")}));
    f.clock.advance(5000);

    for (int step = 0; step < 2; ++step) {
        if (search)
            namedPart<QLineEdit>(f.dialog(), "leSearch")
                ->setText(step == 0 ? QStringLiteral("b") : QString());
        else
            namedPart<QComboBox>(f.dialog(), "cbSort")->setCurrentIndex(step == 0 ? 1 : 0);
        QTRY_COMPARE(f.listWidget()->count(), search && step == 0 ? 1 : 2);
        f.clock.advance(5000);
    }
    QCOMPARE(player.plays, 0);
    const NewMarks& marks = qobject_cast<CoinNoteList*>(f.listWidget())->newMarks();
    QVERIFY(!marks.isNew(QStringLiteral("a")) && !marks.isNew(QStringLiteral("b")));
}

QTEST_MAIN(tst_NewMessageSound)
#include "tst_newmessagesound.moc"
