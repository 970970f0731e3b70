// Finding and sorting in the shown dialog's list of 100 000 messages: each keystroke typed into the search,
// Escape clearing it, and the order switched to the amount and back, each timed from the input to the first
// matching rows shown, with the longest stretch the GUI thread spent without an event-loop turn meanwhile.

#include "benchtable.h"
#include "coinnotedlg.h"
#include "coinnotelist.h"
#include "fillwatch.h"
#include "managerfixture.h"
#include "privatebenchenvironment.h"
#include "searchkey.h"
#include "shownorder.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {

constexpr int defaultEntries = 100000;
// Both goals are nanoseconds, 16 ms and 50 ms. The goal text in the table spells these figures out
// by hand, so a change here needs the same change there.
constexpr qint64 turnGoalNs = 16000000;
constexpr qint64 shownGoalNs = 50000000;
constexpr int limitMs = 60000;

// One timed input and the state it must lead to. The query is the whole search text once the input
// has been handled, not the piece typed: the step that types "e" after "B" carries "Be". The sort
// is likewise the order in force afterwards.
struct Step {
    QString name;
    std::function<void()> input;
    QString query;
    ListViewChoice::Sort sort;
};

// The first matching argument wins. The 10 skipped characters are the length of "--entries=", so
// "--entries=500" gives 500; text that is no number gives 0, not the default.
int entriesFrom(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--entries=")))
            return arg.mid(10).toInt();
    }
    return defaultEntries;
}

} // namespace

int main(int argc, char** argv) {
    PrivateBenchEnvironment environment;
    QApplication app(argc, argv);
    const int entries = entriesFrom(argc, argv);
    ManagerFixture fixture;
    fixture.writeAvatars(100);
    CoinNoteDlg* dialog = fixture.dialog();
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog))
        qFatal("the dialog was never exposed");
    auto* list = qobject_cast<CoinNoteList*>(fixture.list());
    auto* search = dialog->findChild<QLineEdit*>(QStringLiteral("leSearch"));
    auto* sort = dialog->findChild<QComboBox*>(QStringLiteral("cbSort"));
    // Set up before the records go in, so that no signal is missed. The wait below ends only on a
    // signal emitted while it runs, so it relies on the list reporting from the event loop after
    // setMessageList has returned.
    QSignalSpy shown(list, &CoinNoteList::sglListShown);
    ShownOrder::Snapshot snapshot;
    snapshot.records = fixture.records(entries, 1);
    dialog->setMessageList(snapshot.records);
    if (!shown.wait(300000))
        qFatal("the list was never shown");
    // Work still queued behind the signal gets its turns here instead of being counted in the
    // first timed step.
    QTest::qWait(200);

    // Latin keys as key presses, Chinese as an input method commits them.
    const auto type = [search](const QString& text) {
        // Only builds the closure; nothing is typed until the step runs under the clock. The first
        // character decides for the whole text, which therefore must not be empty: "zq" goes as
        // two key clicks within one step, "主" (U+4E3B) as a single commit.
        return [search, text] {
            if (text.at(0).unicode() < 128) {
                QTest::keyClicks(search, text);
                return;
            }
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(search, &commit);
        };
    };
    const auto key = [search](Qt::Key k) { return [search, k] { QTest::keyClick(search, k); }; };
    // A combo box reports a change only when the index differs, so the steps pick 1 first and 0
    // later.
    const auto pick = [sort](int index) { return [sort, index] { sort->setCurrentIndex(index); }; };
    using S = ListViewChoice;
    const auto find = [dialog] { QTest::keySequence(dialog, QKeySequence::Find); };
    // The order matters: each step starts from the text and sort the previous one left. Backspace
    // turns "777" into "77", picking the amount keeps that query, and the next Escape clears it
    // while the amount order stays. A step added or moved changes what the later ones must expect.
    const QList<Step> steps = {
        {QStringLiteral("Ctrl+F"), find, QString(), S::ServerOrder},
        {QStringLiteral("type \"B\""), type(QStringLiteral("B")), QStringLiteral("B"), S::ServerOrder},
        {QStringLiteral("type \"e\""), type(QStringLiteral("e")), QStringLiteral("Be"), S::ServerOrder},
        {QStringLiteral("type \"r\""), type(QStringLiteral("r")), QStringLiteral("Ber"), S::ServerOrder},
        {QStringLiteral("type \"l\""), type(QStringLiteral("l")), QStringLiteral("Berl"), S::ServerOrder},
        {QStringLiteral("Escape"), key(Qt::Key_Escape), QString(), S::ServerOrder},
        {QStringLiteral("type \"7\""), type(QStringLiteral("7")), QStringLiteral("7"), S::ServerOrder},
        {QStringLiteral("type \"7\""), type(QStringLiteral("7")), QStringLiteral("77"), S::ServerOrder},
        {QStringLiteral("type \"7\""), type(QStringLiteral("7")), QStringLiteral("777"), S::ServerOrder},
        {QStringLiteral("backspace"), key(Qt::Key_Backspace), QStringLiteral("77"), S::ServerOrder},
        {QStringLiteral("amount, searching"), pick(1), QStringLiteral("77"), S::CoinsHighFirst},
        {QStringLiteral("Escape, by amount"), key(Qt::Key_Escape), QString(), S::CoinsHighFirst},
        {QStringLiteral("server order"), pick(0), QString(), S::ServerOrder},
        {QStringLiteral("type \"主\""), type(QStringLiteral("主")), QStringLiteral("主"), S::ServerOrder},
        {QStringLiteral("type \"播\""), type(QStringLiteral("播")), QStringLiteral("主播"), S::ServerOrder},
        {QStringLiteral("type \"zq\" (none)"), type(QStringLiteral("zq")), QStringLiteral("主播zq"),
         S::ServerOrder},
        {QStringLiteral("Escape"), key(Qt::Key_Escape), QString(), S::ServerOrder},
    };

    BenchTable table(QStringLiteral("bench_find: one input at %1 entries, dialog shown").arg(entries));
    table.setHeader({QStringLiteral("input"), QStringLiteral("rows"), QStringLiteral("first rows shown"),
                     QStringLiteral("longest turn"), QStringLiteral("goal")});
    qint64 worstTurn = 0;
    qint64 worstShown = 0;
    for (const Step& step : steps) {
        // What the rows should show, worked out beforehand, off the clock.
        const QList<CoinNoteInfo> expected =
            ShownOrder::arrange(snapshot, SearchKey::ofQuery(step.query), step.sort, [] { return false; });
        const QString first = expected.isEmpty() ? QString() : FillWatch::shownText(expected.first().msg);
        const int count = expected.size();
        // Without matches there is no first row to compare, so an empty list is the whole
        // condition.
        const auto there = [list, count, first] {
            return count == 0 ? list->count() == 0 : FillWatch::rowsShown(list, count, first);
        };
        const FillWatch::Result result = FillWatch::runUntil(there, step.input, limitMs);
        worstTurn = qMax(worstTurn, result.longestStallNs);
        // A step that timed out counts as the full limit, 60 000 ms or 60 000 000 000 ns, which
        // always misses the goal. The product exceeds 32 bits, hence the widening before
        // multiplying.
        worstShown = qMax(worstShown, result.shown ? result.rowsShownNs : qint64(limitMs) * 1000000);
        const bool met =
            result.shown && result.longestStallNs <= turnGoalNs && result.rowsShownNs <= shownGoalNs;
        table.addCells({step.name, QString::number(count),
                        result.shown ? BenchTable::formatNs(result.rowsShownNs) : QStringLiteral("never"),
                        BenchTable::formatNs(result.longestStallNs),
                        QStringLiteral("turn <= 16 ms, shown <= 50 ms: %1").arg(BenchTable::verdict(met))});
    }
    // The two worst figures may come from different steps. This passes exactly when every step met
    // both goals.
    table.addCells({QStringLiteral("worst of all"), QString(), BenchTable::formatNs(worstShown),
                    BenchTable::formatNs(worstTurn),
                    BenchTable::verdict(worstTurn <= turnGoalNs && worstShown <= shownGoalNs)});
    table.addNote(
        QStringLiteral("each input from the event loop, then the loop runs until the list holds the "
                       "matches and its first row shows the first of them; the longest turn counts "
                       "the few turns after that too. Offscreen, with the stylesheet."));
    table.print();
    // Missed goals show only in the table; the exit code stays 0.
    return 0;
}
