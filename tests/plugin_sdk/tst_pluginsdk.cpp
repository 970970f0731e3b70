/*
 * Checks the plugin SDK's header-level types without a network or a window: the signal handler
 * registry, the event hub holder, the plugin item's defaults and the event parameter records.
 * Small callables write what they received into a string list, and a registry subclass exposes the
 * stored entries, so a test can compare either the calls made or the entries left. Table rows name
 * a handler by a short kind string, which a factory turns into a callable. Each test builds its
 * own objects, so the tests share no state and can run in any order.
 */
#include "commonparam.h"
#include "fakeliveeventhub.h"
#include "iliveeventbind.h"
#include "ipluginitem.h"
#include "ipluginsignalhandler.h"
#include "livetooleventparambase.h"
#include "livetooleventparamcommon.h"

#include <QJsonObject>
#include <QtTest>

#include <memory>
#include <string>

namespace {

// Two handler types of the same shape: the registry tells entries apart by callable type, never by object.
struct HandlerA {
    // Not owned: the list has to outlive every emit that can still reach this handler.
    QStringList* log;
    QString tag;
    void operator()(const std::shared_ptr<CommonParam>& param, const QString& name) const {
        // Tag "a1", name "x" and a param holding "p" under "v" give "a1:x:p", the form the emit
        // rows expect.
        log->append(tag + QLatin1Char(':') + name + QLatin1Char(':') +
                    param->json.value(QStringLiteral("v")).toString());
    }
};
// Has to stay a struct of its own. As an alias of HandlerA it would be the same callable type, and
// the row that adds another type under the same id and name would be refused.
struct HandlerB {
    QStringList* log;
    QString tag;
    void operator()(const std::shared_ptr<CommonParam>& param, const QString& name) const {
        log->append(tag + QLatin1Char(':') + name + QLatin1Char(':') +
                    param->json.value(QStringLiteral("v")).toString());
    }
};
// Used only as a probe for removal: no test registers it, so it stands for a callable type that
// has no entry.
struct HandlerC {
    void operator()(const std::shared_ptr<CommonParam>&, const QString&) const {}
};

// Changes its own state on every call, so a call on the stored entry itself would show.
struct CountingHandler {
    // Points outside the handler because a copy's own count is lost with the copy; the test reads
    // the count of the latest call here.
    int* lastCount;
    int calls = 0;
    void operator()(const std::shared_ptr<CommonParam>&, const QString&) {
        ++calls;
        *lastCount = calls;
    }
};

// Builds a handler of the kind a table row names; "empty" is a handler that holds nothing.
SignalHandler makeHandler(const QString& kind, QStringList* log, const QString& tag) {
    if (kind == QLatin1String("A"))
        return HandlerA{log, tag};
    if (kind == QLatin1String("B"))
        return HandlerB{log, tag};
    if (kind == QLatin1String("C"))
        return HandlerC{};
    // Any other kind ends here too, so a misspelt kind in a row would quietly test the empty
    // handler.
    return SignalHandler();
}

// Reads the entries the base class stores, so tests can check what is held and in which order
// without emitting.
class Registry : public IPluginSignalHandler {
public:
    int count() const { return int(handlers.size()); }
    // Returns a reference, not a copy, so that a test can inspect the state of the very handler
    // that is stored.
    const SignalHandlerEntry& at(int index) const { return handlers.at(size_t(index)); }

    // Each entry as "id/name/tag", the tag telling which handler object it holds.
    QStringList describe() const {
        QStringList out;
        for (const SignalHandlerEntry& entry : handlers) {
            QString tag = QStringLiteral("empty");
            // target() gives null unless the stored callable is exactly the type asked for.
            // Handlers other than A and B, such as lambdas, would therefore be described as
            // "empty" as well.
            if (const auto* a = entry.handler.target<HandlerA>())
                tag = a->tag;
            else if (const auto* b = entry.handler.target<HandlerB>())
                tag = b->tag;
            // Name and tag go in with one arg() call, so a "%3" inside a name would not be taken
            // for the tag's place. Id 1, name "x" and tag "a1" give "1/x/a1".
            out << QStringLiteral("%1/%2/%3").arg(entry.id).arg(entry.name, tag);
        }
        return out;
    }
};

class Bind : public ILiveEventBind {};

// Overrides just these four methods and leaves queryObject() and getPluginInfo() to the base,
// whose behaviour defaultsOfThePluginItemDoNothing() checks.
class Item : public IPluginItem {
public:
    bool init(const PluginInitParam&) override { return true; }
    bool uninit() override { return true; }
    bool showWindow(QString) override { return true; }
    bool closeWindow() override { return true; }
};

// Stores the value under "v", the key HandlerA and HandlerB read; the two places must agree.
std::shared_ptr<CommonParam> paramWith(const QString& value) {
    auto param = std::make_shared<CommonParam>();
    param->json.insert(QStringLiteral("v"), value);
    return param;
}

} // namespace

class tst_PluginSdk : public QObject {
    Q_OBJECT

private slots:
    void secondAddIsRefusedOnlyForTheSameIdTypeAndName_data() {
        QTest::addColumn<int>("secondId");
        // The rows stream plain literals into this column; Qt Test stores those as QString, which
        // is the type QFETCH must ask for.
        QTest::addColumn<QString>("secondKind");
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<bool>("added");
        // The first entry is always (1, A, "n"). The rows change one part of the key at a time; the first
        // row binds the same type to another object, which still counts as the same.
        QTest::addRow("same id, type and name") << 1 << "A"
                                                << "n" << false;
        QTest::addRow("another name") << 1 << "A"
                                      << "m" << true;
        QTest::addRow("another id") << 2 << "A"
                                    << "n" << true;
        QTest::addRow("another callable type") << 1 << "B"
                                               << "n" << true;
        QTest::addRow("empty handler") << 1 << "empty"
                                       << "n" << true;
    }

    void secondAddIsRefusedOnlyForTheSameIdTypeAndName() {
        QFETCH(int, secondId);
        QFETCH(QString, secondKind);
        QFETCH(QString, secondName);
        QFETCH(bool, added);
        Registry registry;
        QStringList log;
        QVERIFY(registry.addSignalHandler(1, HandlerA{&log, QStringLiteral("first")}, QStringLiteral("n")));
        QCOMPARE(registry.addSignalHandler(secondId, makeHandler(secondKind, &log, QStringLiteral("second")),
                                           secondName),
                 added);
        QCOMPARE(registry.count(), added ? 2 : 1);
        // The tag must still be "first": a refused add may not swap the stored object for the new
        // one, which would carry "second".
        QCOMPARE(registry.describe().first(), QStringLiteral("1/n/first"));
    }

    // Having no callable counts as a type like any other, so the duplicate rule applies to empty
    // handlers too.
    void twoEmptyHandlersUnderOneIdAndNameAreTheSame() {
        Registry registry;
        QVERIFY(registry.addSignalHandler(1, SignalHandler(), QStringLiteral("n")));
        QVERIFY(!registry.addSignalHandler(1, SignalHandler(), QStringLiteral("n")));
        QCOMPARE(registry.count(), 1);
    }

    void emitRunsTheEntriesOfItsIdAndName_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("calls");
        // Registered: (1, A "a1", "x"), (1, B "b1", "y"), (2, A "a2", "x"), (1, empty, "z"), (1, A "a3",
        // "y"). An empty name runs every entry of the id in order, each with its own name; the empty handler
        // never runs.
        QTest::addRow("empty name runs all of the id")
            << 1 << "" << QStringList{"a1:x:p", "b1:y:p", "a3:y:p"};
        // Of the entries with id 1, a1 is passed over for its name "x"; b1 and a3 run in the order
        // they were added.
        QTest::addRow("name picks its entries") << 1 << "y" << QStringList{"b1:y:p", "a3:y:p"};
        QTest::addRow("name of the empty handler") << 1 << "z" << QStringList{};
        QTest::addRow("other id") << 2 << "" << QStringList{"a2:x:p"};
        // Name "y" exists, but only under id 1, so this row fails if the name alone were enough to
        // match.
        QTest::addRow("name of another id only") << 2 << "y" << QStringList{};
        QTest::addRow("id without entries") << 3 << "" << QStringList{};
    }

    void emitRunsTheEntriesOfItsIdAndName() {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(QStringList, calls);
        Registry registry;
        QStringList log;
        registry.addSignalHandler(1, HandlerA{&log, QStringLiteral("a1")}, QStringLiteral("x"));
        registry.addSignalHandler(1, HandlerB{&log, QStringLiteral("b1")}, QStringLiteral("y"));
        registry.addSignalHandler(2, HandlerA{&log, QStringLiteral("a2")}, QStringLiteral("x"));
        registry.addSignalHandler(1, SignalHandler(), QStringLiteral("z"));
        registry.addSignalHandler(1, HandlerA{&log, QStringLiteral("a3")}, QStringLiteral("y"));
        // The results of the adds above are not checked one by one; this count shows that none was
        // refused. The five keys differ in id, type or name.
        QCOMPARE(registry.count(), 5);

        registry.emitSignal(id, paramWith(QStringLiteral("p")), name);
        // Compared straight after the emit with no event loop in between, so the handlers must
        // have run before emitSignal() returned.
        QCOMPARE(log, calls);
    }

    void removeErasesTheFirstSameEntryAndKeepsTheOrder_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("remaining");
        // Registered: (1, A "a1", "x"), (1, B "b1", "x"), (1, A "a2", "y"), (2, A "a3", "x"). A handler of
        // the right type bound to another object removes; another type, name or id removes nothing.
        const QStringList all{"1/x/a1", "1/x/b1", "1/y/a2", "2/x/a3"};
        QTest::addRow("first entry, later ones keep order")
            << 1 << "A"
            << "x" << QStringList{"1/x/b1", "1/y/a2", "2/x/a3"};
        QTest::addRow("middle entry") << 1 << "A"
                                      << "y" << QStringList{"1/x/a1", "1/x/b1", "2/x/a3"};
        // The entry a1 comes first with the same id and name, but its type is A, so the search has
        // to go past it to b1.
        QTest::addRow("entry of another type under one name")
            << 1 << "B"
            << "x" << QStringList{"1/x/a1", "1/y/a2", "2/x/a3"};
        QTest::addRow("callable type without entry") << 1 << "C"
                                                     << "x" << all;
        QTest::addRow("empty handler") << 1 << "empty"
                                       << "x" << all;
        QTest::addRow("name without entry") << 1 << "B"
                                            << "y" << all;
        QTest::addRow("id without entry") << 3 << "A"
                                          << "x" << all;
    }

    void removeErasesTheFirstSameEntryAndKeepsTheOrder() {
        QFETCH(int, id);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QStringList, remaining);
        Registry registry;
        QStringList log;
        registry.addSignalHandler(1, HandlerA{&log, QStringLiteral("a1")}, QStringLiteral("x"));
        registry.addSignalHandler(1, HandlerB{&log, QStringLiteral("b1")}, QStringLiteral("x"));
        registry.addSignalHandler(1, HandlerA{&log, QStringLiteral("a2")}, QStringLiteral("y"));
        registry.addSignalHandler(2, HandlerA{&log, QStringLiteral("a3")}, QStringLiteral("x"));

        QStringList otherLog;
        // The probe differs from every stored handler in both its log and its tag, so an entry can
        // only be found by its callable type.
        registry.removeSignalHandler(id, makeHandler(kind, &otherLog, QStringLiteral("probe")), name);
        QCOMPARE(registry.describe(), remaining);
    }

    void handlerRunsOnACopyOfItsEntry() {
        Registry registry;
        int lastCount = 0;
        registry.addSignalHandler(1, CountingHandler{&lastCount}, QString());
        registry.emitSignal(1, std::make_shared<CommonParam>(), QString());
        QCOMPARE(lastCount, 1);
        registry.emitSignal(1, std::make_shared<CommonParam>(), QString());
        // Still 1 after the second emit, since each run starts from a fresh copy with calls at 0.
        // Running the stored entry itself would give 2 here.
        QCOMPARE(lastCount, 1);
        QCOMPARE(registry.at(0).handler.target<CountingHandler>()->calls, 0);
    }

    void everyHandlerGetsTheSameParam() {
        Registry registry;
        CommonParam* seenA = nullptr;
        CommonParam* seenB = nullptr;
        // Keeps a raw pointer, so that the handler adds nothing to the use count checked at the
        // end.
        registry.addSignalHandler(
            1, [&seenA](const std::shared_ptr<CommonParam>& p, const QString&) { seenA = p.get(); },
            QStringLiteral("a"));
        registry.addSignalHandler(
            1, [&seenB](const std::shared_ptr<CommonParam>& p, const QString&) { seenB = p.get(); },
            QStringLiteral("b"));
        const auto param = std::make_shared<CommonParam>();
        // The empty name reaches both handlers although they are registered under "a" and "b".
        registry.emitSignal(1, param, QString());
        QCOMPARE(seenA, param.get());
        QCOMPARE(seenB, param.get());
        // Only the local pointer is left: neither the registry nor an entry holds on to the param
        // after the emit.
        QCOMPARE(param.use_count(), 1L);
    }

    void eventHubIsEmptyUntilSetAndSetReleasesTheOldHub() {
        Bind bind;
        QVERIFY(!bind.eventHub());

        auto first = std::make_shared<FakeLiveEventHub>();
        // Watches the hub without keeping it alive, which lets the test tell when the last owner
        // lets go.
        const std::weak_ptr<FakeLiveEventHub> firstWatch = first;
        bind.setEventHub(first);
        QCOMPARE(bind.eventHub().get(), first.get());
        first.reset();
        // The local pointer is gone, so the hub lives on only because bind shares its ownership.
        QVERIFY(!firstWatch.expired());

        auto second = std::make_shared<FakeLiveEventHub>();
        bind.setEventHub(second);
        QVERIFY(firstWatch.expired());
        QCOMPARE(bind.eventHub().get(), second.get());
        // One owner is the local pointer and the other is bind.
        QCOMPARE(second.use_count(), 2L);
    }

    void defaultsOfThePluginItemDoNothing() {
        Item item;
        // The ids include both ends of the uint32_t range.
        for (uint32_t id : {0u, 1u, 15000u, 0xFFFFFFFFu})
            QVERIFY(!item.queryObject(id));

        const QJsonObject before{{QStringLiteral("name"), QStringLiteral("kept")}};
        QJsonObject info = before;
        QVERIFY(!item.getPluginInfo(info));
        // The call must leave the caller's object as it was, not merely return false; the key put
        // in beforehand would show a cleared or replaced object.
        QCOMPARE(info, before);
    }

    void recordsStartEmpty() {
        LiveToolEventParamBase base;
        QVERIFY(base.source.isEmpty());
        QVERIFY(base.target.isEmpty());
        // The base record gives no text at all, while an empty LiveToolEventParamCommon gives
        // "{\n}\n", as the "empty" row below expects.
        QCOMPARE(base.toString(), std::string());
        QVERIFY(LiveToolEventParamCommon().json.isEmpty());
        QVERIFY(CommonParam().json.isEmpty());
    }

    void commonParamToStringGivesIndentedUtf8Json_data() {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QByteArray>("text");
        // Empty, a nested value (indentation shows), and Chinese text that must come out as UTF-8.
        QTest::addRow("empty") << QJsonObject() << QByteArray("{\n}\n");
        // Four spaces are added per level, so "b" stands eight in, and the text ends with a
        // newline.
        QTest::addRow("nested") << QJsonObject{{"a", QJsonObject{{"b", 1}}}}
                                << QByteArray("{\n    \"a\": {\n        \"b\": 1\n    }\n}\n");
        QTest::addRow("chinese") << QJsonObject{{"msg", QStringLiteral("撤回")}}
                                 << QByteArray("{\n    \"msg\": \"撤回\"\n}\n");
    }

    void commonParamToStringGivesIndentedUtf8Json() {
        QFETCH(QJsonObject, json);
        QFETCH(QByteArray, text);
        LiveToolEventParamCommon param;
        param.json = json;
        // Called through the base reference, so the test also shows that toString() dispatches to
        // the derived record; the base's own version would return an empty string.
        LiveToolEventParamBase& base = param;
        QCOMPARE(QByteArray::fromStdString(base.toString()), text);
    }
};

QTEST_GUILESS_MAIN(tst_PluginSdk)
#include "tst_pluginsdk.moc"
