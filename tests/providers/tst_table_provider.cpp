// The table provider against the fake merchant server over TLS, with a real box store on disk
// and a recording screen: what each request sends, how every kind of reply leaves the lists,
// the selections, the flags and the table caches, and what the staff member sees and hears.

#include "data/local_database.h"
#include "model/cart_records.h"
#include "platform/await_within.h"
#include "platform/device_info.h"
#include "platform/platform_profile.h"
#include "providers/audio_feedback.h"
#include "providers/order_provider.h"
#include "providers/table_provider.h"
#include "store/box.h"
#include "store/box_store.h"
#include "support/fake_merchant_server.h"
#include "support/merchant_terminal_fixture.h"
#include "support/recording_ui.h"
#include "support/requests_settled.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::awaitWithin;
using testing::finishedWithin;

// Registering the type lets it be a column of the test tables and come back through QFETCH. The
// macro specialises a template, so it has to stand outside every namespace and ahead of the first
// addColumn that names the type.
Q_DECLARE_METATYPE(PlatformProfile)

namespace {

// Handed to the device code in init. On the Windows profile the expected device id is this name,
// an underscore and the number also sent as pos_user_id: till-3.shop.lan_17.
constexpr char computerName[] = "till-3.shop.lan";

// These texts are the recording screen's own notation: the kind of event, the colour, the time
// shown, then the words. They are compared as a whole, so a changed word, colour or duration in
// the provider fails the tests that use them.
const QString activeFailure
    = u"bar red 1000ms: Something went wrong while fetching active tables. Please check internet connectivity & try again."_s;
const QString inactiveFailure
    = u"bar red 1000ms: Something went wrong while fetching inactive tables. Please check internet connectivity & try again."_s;
const QString addFailure
    = u"bar red 1000ms: Something went wrong while adding the table. Please check internet connectivity & try again."_s;
const QString deleteFailure
    = u"bar red 1000ms: Something went wrong while deleting the table. Please check internet connectivity & try again."_s;
const QString updateFailure
    = u"bar red 1000ms: Something went wrong while updating the table. Please check internet connectivity & try again."_s;

// Reduces a list to its names in list order, so that a failed comparison prints something
// readable. The placeholder counts as an entry, so its presence and place are compared too.
QStringList names(const QList<TableDetailsModel>& tables)
{
    QStringList result;
    for (const TableDetailsModel& table : tables)
        result.append(table.name);
    return result;
}

// "id:true:name" per entry of the status map, in key order.
QStringList statusEntries(const QMap<QString, TableStatus>& map)
{
    QStringList result;
    // A QMap iterates in key order, so the result does not depend on the order in which tables
    // were put in. An id that held both states would give one longer entry, such as
    // "2:false:A:true:B", and so could not pass for a single state.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QStringList parts {it.key()};
        for (auto entry = it->cbegin(); entry != it->cend(); ++entry)
            parts << (entry.key() ? u"true"_s : u"false"_s) << entry->name;
        result.append(parts.join(u':'));
    }
    return result;
}

// "key=value" per pair, in the order sent.
QStringList pairs(const DecodedPairs& decoded)
{
    // Values are joined as decoded, without escaping them again, so an expected text may itself
    // hold "&", "=" or "#". Keeping the order makes the comparison cover the parameter order as
    // well.
    QStringList result;
    for (const auto& [key, value] : decoded)
        result.append(key + u'=' + value);
    return result;
}

// The order is the one in which the server recorded the requests, which is what the tests on fetch
// order rely on.
QStringList endpoints(const QList<RecordedRequest>& requests)
{
    QStringList result;
    for (const RecordedRequest& request : requests)
        result.append(request.endpoint);
    return result;
}

// Builds the record as the server reports the tables seeded in init: the same merchant number,
// user "0" and creation time. Whole records are compared, so these constants and the seeds must
// change together. A table created through addTable carries user "17" and would not equal one
// built here.
TableDetailsModel serverTable(const char* id, const char* name)
{
    TableDetailsModel table;
    table.id = QString::fromUtf8(id);
    table.m_id = u"4471"_s;
    table.m_user_id = u"0"_s;
    table.name = QString::fromUtf8(name);
    table.date_created = u"2026-01-05 09:30:00"_s;
    return table;
}

// A line of an order held on the server. Putting it in a merchant cart makes that cart's table
// active, which takes the table out of the free list.
FakeCartLine cartLine()
{
    FakeCartLine line;
    line.itemId = u"501"_s;
    line.name = u"Flat white"_s;
    line.qty = 2;
    return line;
}

// A line in the terminal's own cart lists. Setting the item id is enough, because the tests here
// look at whether a cart has lines and not at what they hold.
OnlineCartItem screenLine()
{
    OnlineCartItem line;
    line.item_id = u"501"_s;
    return line;
}

// Everything a failed fetch must leave as it was.
struct Snapshot
{
    // Left out on purpose of the comparison are the loading flags, the typed name,
    // hasSelectedTable, the table chosen for a change and the boxes on disk; tests that care about
    // those check them separately.
    QList<TableDetailsModel> inactive;
    QList<TableDetailsModel> active;
    QList<TableDetailsModel> joint;
    QStringList status;
    QString inactiveName;
    QString activeName;
    TableDetailsModel inactiveTable;
    TableDetailsModel activeTable;

    static Snapshot of(const TableProvider& t)
    {
        // The values are matched to the fields by position. Several neighbours share a type, so
        // two swapped names or lists would still compile; keep this order and the field order the
        // same. The result is a copy, so later changes in the provider do not reach it.
        return {t.inactiveCartTables, t.activeCartTables, t.jointTables, statusEntries(t.tableStatusMap),
            t.selectedInactiveTableName, t.selectedActiveTableName, t.selectedInactiveTable, t.selectedActiveTable};
    }
    // Memberwise comparison takes in a newly added field by itself, as long as of() fills it.
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Names the provider call that a data row wants; start() turns the value into the call, so one
// test body can serve several requests.
enum class Operation { ActiveTables, AvailableTables, SaveTable, DeleteTable, UpdateTable };

// A status-200 body, or another status, or a dropped connection, in place of the server's answer.
struct Fault
{
    int status = 200;
    QByteArray body;
    bool drop = false;

    // Turns the row's description into the fake server's fault. A drop wins over the other two
    // fields, then a status other than 200, and what remains is a 200 reply with the given body. A
    // default Fault is therefore an empty 200 reply, not an undisturbed answer.
    FakeFault fake() const
    {
        if (drop)
            return FakeFault::dropped();
        if (status != 200)
            return FakeFault::withStatus(status, body);
        return FakeFault::withBody(body);
    }
};

Fault statusFault(int status, QByteArray body = {})
{
    // The body is optional, but a row may give one that reads like a success, to show that the
    // status decides before the body is looked at.
    Fault fault;
    fault.status = status;
    fault.body = std::move(body);
    return fault;
}

Fault bodyFault(QByteArray body)
{
    // Status 200 is what makes fake() choose the replaced body, so the provider gets a good HTTP
    // reply and has to judge the content.
    return statusFault(200, std::move(body));
}

Fault droppedFault()
{
    Fault fault;
    fault.drop = true;
    return fault;
}

} // namespace

// Both types live in the unnamed namespace, so they can be registered only after it is closed.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Fault)

class TestTableProvider : public QObject, public MerchantTerminalFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs this once, and init and cleanup around each test function and each data row. A
    // row therefore starts with new providers and a newly built merchant, and nothing a row
    // changes there has to be undone by hand. A slot ending in _data is not a test itself but
    // supplies the rows of the slot it is named after.
    void initTestCase();
    void init();
    void cleanup();

    void requestQueries_data();
    void requestQueries();
    void tableNameEncodedAsTyped();
    void platformWords_data();
    void platformWords();

    void getTablesFetchesInOrder_data();
    void getTablesFetchesInOrder();
    void placeholderHeadsBothLists();
    void jointTablesAndStatusMap();
    void loadingFlagsWhileFetching();
    void fetchesEmptyTheActiveCart();

    void activeCodeTwoClearsBothSelections();
    void freeFetchResetRule_data();
    void freeFetchResetRule();
    void fetchFailuresLeaveEverything_data();
    void fetchFailuresLeaveEverything();
    void otherCodeIsSilent_data();
    void otherCodeIsSilent();

    void overlappingFetchesKeepTheReplyHandledLast();

    void addTable();
    void addTableRefused();
    void addTableFailures_data();
    void addTableFailures();

    void deleteTableWithoutRefresh();
    void deleteTableRefused();
    void deleteTableFailures_data();
    void deleteTableFailures();

    void updateTableMovesTheOrder();
    void updateTableRefused();
    void updateTableFailures_data();
    void updateTableFailures();
    void noteOrderMovedKeepsTheListsInStep();

    void selections();
    void proceedingTakesAnActiveTableOnToTheCart();
    void clearTableSelection();
    void logoutKeepsSomeAndDoesNotNotify();
    void listsAskedForBeforeASignOutChangeNothing();

private:
    // Takes a role and hides the fixture's signIn, which takes a user name and a role; the
    // fixture's version has to be called by its qualified name.
    void signIn(const QString& type);
    QStringList boxNames(const QString& box) const;
    // Refreshes both lists and forgets the requests and events of the refresh.
    void fetchAll();
    // Starts the operation and hands back its task, leaving the waiting to the caller. Fetch the
    // lists first: deleting and updating work on tables that the provider must already know.
    QCoro::Task<void> start(Operation operation);

    TableProvider& tables() { return *m_tables; }
    FakeMerchantServer& server() { return *m_server; }

    // The two providers are given plain pointers to each other and to the fixture's api. This
    // class owns them, and cleanup destroys them before the fixture takes the api down.
    std::unique_ptr<OrderProvider> m_orders;
    std::unique_ptr<TableProvider> m_tables;
};

void TestTableProvider::initTestCase()
{
    // Turns off debug output of the program's own logging categories, leaving warnings and worse
    // visible in the test log.
    QLoggingCategory::setFilterRules(u"quendry.*.debug=false"_s);
}

void TestTableProvider::init()
{
    // Starts from the fixture's merchant and replaces its tables, so the lists expected below
    // depend on this function alone. Later changes must go through server().merchant(), because
    // this local object is moved away.
    FakeMerchant merchant = testMerchant();
    merchant.tables = {
        {u"1"_s, u"Table 1"_s, u"2026-01-05 09:30:00"_s},
        {u"2"_s, u"Table 2"_s, u"2026-01-05 09:30:00"_s},
        {u"3"_s, u"Terrace & Bar"_s, u"2026-01-05 09:30:00"_s},
    };
    // Another till has an open order on table 2.
    merchant.carts[FakeCartKey {u"till-9_23"_s, u"2"_s}].lines = {cartLine()};
    // With table 2 taken by the order above, the server reports tables 1 and 3 as free and table 2
    // as active. This is the state that fetchAll checks for.
    setUpTerminal(std::move(merchant));

    // Both objects must exist before either is attached, since each attach call takes the address
    // of the other provider.
    m_orders = std::make_unique<OrderProvider>();
    m_tables = std::make_unique<TableProvider>();
    m_orders->attach(m_api.get(), m_tables.get(), nullptr, nullptr);
    m_tables->attach(m_api.get(), m_orders.get());

    setPlatformProfileOverride(PlatformProfile::WindowsDesktop);
    setComputerNameSourceForTesting([] { return QString::fromLatin1(computerName); });
    // Cashier is the role unless a test signs in again. It matters to the reset rule of the free
    // list, which treats a cashier and a waiter differently.
    signIn(u"cashier"_s);
}

void TestTableProvider::cleanup()
{
    // A step started without waiting still runs on the providers until its reply comes.
    QVERIFY(requestsSettled(*m_api));
    // The providers go before the terminal because they hold pointers to the api that belongs to
    // it.
    m_tables.reset();
    m_orders.reset();
    // The audio player, the platform profile and the computer name are set through static or free
    // functions, so they outlive the providers and have to be put back separately.
    AudioFeedback::setAudioPlayer(nullptr);
    tearDownTerminal();
    resetPlatformProfileOverride();
    setComputerNameSourceForTesting({});
}

void TestTableProvider::signIn(const QString& type)
{
    // The first user with the wanted role is taken. Roles are compared exactly here, so callers
    // pass them in lower case, as the merchant data holds them.
    for (const FakeUser& user : server().merchant().users) {
        if (user.type != type)
            continue;
        // The server reports roles in any case; the rules compare them lower-cased.
        MerchantTerminalFixture::signIn(user.username, type == u"cashier"_s ? u"Cashier"_s : type);
        return;
    }
    // Reached only when the loop found no user of that role; a typing error in a data row shows up
    // here instead of as a puzzling list difference.
    QFAIL("no such user");
}

// Reads the box through the store and not through the provider, so a test can tell what was
// written to the cache from what the provider holds in memory.
QStringList TestTableProvider::boxNames(const QString& box) const
{
    QStringList result;
    for (const BoxValue& value : m_terminal->store().box(box)->values())
        result.append(value.record<TableDetailsModel>()->name);
    return result;
}

void TestTableProvider::fetchAll()
{
    // The check on the result makes a known start a precondition of the test. It fits only the
    // merchant seeded in init: after adding a table or an order, call getTables directly, as
    // selections() does.
    QVERIFY(finishedWithin(tables().getTables(m_ui)));
    QCOMPARE(names(tables().inactiveCartTables), (QStringList {u"Select a table"_s, u"Table 1"_s, u"Terrace & Bar"_s}));
    QCOMPARE(names(tables().activeCartTables), (QStringList {u"Select a table"_s, u"Table 2"_s}));
    // From here on, the first recorded request and the first recorded event belong to the
    // operation under test, which lets tests compare these lists exactly.
    server().clearRequests();
    m_ui.events.clear();
}

QCoro::Task<void> TestTableProvider::start(Operation operation)
{
    // A QCoro task begins to run when it is created, so the first part of the operation has
    // already happened when this function returns.
    switch (operation) {
    case Operation::ActiveTables:
        return tables().getActiveTables(m_ui);
    case Operation::AvailableTables:
        return tables().getInactiveTables(m_ui, false);
    case Operation::SaveTable:
        // The spaces around the name must be trimmed, while the ones inside and the characters
        // with a meaning in a query must arrive unchanged.
        tables().tableController.setText(u"  Patio + Bar & Grill =#% 5 "_s);
        return tables().addTable(m_ui);
    case Operation::DeleteTable:
        // Table 3 is free in the seeded state, so the server accepts its deletion.
        return tables().deleteTable(m_ui, u"3"_s);
    case Operation::UpdateTable:
        // The move reads both selections: the table of the active-orders page is the one the order
        // leaves, the other is the one it goes to. Each is looked up in the fetched lists, so
        // without a fetch before it the request would carry empty ids.
        tables().setTableForActiveOrdersPage(serverTable("2", "Table 2"));
        tables().setTableForChangingTheTable(serverTable("1", "Table 1"));
        // updateTable yields a bool, so a small coroutine drops the result to fit the common
        // return type. The provider and the screen are passed as arguments and not captured: the
        // closure dies at the end of this statement, while the coroutine frame keeps its
        // parameters. The references stay good because both objects outlive the task.
        return [](TableProvider& provider, Ui& ui) -> QCoro::Task<void> { co_await provider.updateTable(ui); }(
                                                       tables(), m_ui);
    }
    Q_UNREACHABLE();
}

void TestTableProvider::requestQueries_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QStringList>("query");

    // The key holds a plus, a slash and an equals sign, so these rows also check that such
    // characters survive encoding and decoding.
    const QString user = u"pos_keys=pk-cashier+1e5b/="_s;
    const QString device = u"till-3.shop.lan_17"_s;
    // The expected list fixes the order as well as the values. The two list requests carry the
    // language and no user id; saving, deleting and updating carry the user id and no language.
    QTest::newRow("active tables") << Operation::ActiveTables << u"/ActiveTables"_s
                                   << QStringList {user, u"merchant_id=4471"_s, u"device_id="_s + device,
                                          u"device_uiid="_s + device, u"lang=en"_s, u"device_platform=windows"_s,
                                          u"code_version=2.3"_s};
    QTest::newRow("free tables") << Operation::AvailableTables << u"/AvailableTables"_s
                                 << QStringList {user, u"merchant_id=4471"_s, u"device_id="_s + device,
                                        u"device_uiid="_s + device, u"lang=en"_s, u"device_platform=windows"_s,
                                        u"code_version=2.3"_s};
    // The text typed by start() has spaces at both ends; the name expected here has lost those and
    // kept everything between them.
    QTest::newRow("save, name trimmed") << Operation::SaveTable << u"/saveTable"_s
                                        << QStringList {user, u"merchant_id=4471"_s, u"pos_user_id=17"_s,
                                               u"name=Patio + Bar & Grill =#% 5"_s, u"device_id="_s + device,
                                               u"device_uiid="_s + device, u"device_platform=windows"_s,
                                               u"code_version=2.3"_s};
    QTest::newRow("delete") << Operation::DeleteTable << u"/deleteTable"_s
                            << QStringList {user, u"merchant_id=4471"_s, u"pos_user_id=17"_s, u"id=3"_s,
                                   u"device_id="_s + device, u"device_uiid="_s + device, u"device_platform=windows"_s,
                                   u"code_version=2.3"_s};
    // table_number is the table the order moves to and old_table_number the one it leaves, so
    // moving from table 2 to table 1 sends 1 and 2 in that order.
    QTest::newRow("update, no platform word")
        << Operation::UpdateTable << u"/UpdateTable"_s
        << QStringList {user, u"merchant_id=4471"_s, u"pos_user_id=17"_s, u"table_number=1"_s, u"old_table_number=2"_s,
               u"device_id="_s + device, u"device_uiid="_s + device, u"code_version=2.3"_s};
}

void TestTableProvider::requestQueries()
{
    QFETCH(Operation, operation);
    QFETCH(QString, endpoint);
    QFETCH(QStringList, query);

    fetchAll();
    QVERIFY(finishedWithin(start(operation)));
    // Looking at one endpoint is needed because a successful save is followed by requests for both
    // lists.
    const QList<RecordedRequest> sent = server().requestsTo(endpoint);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QByteArray("POST"));
    QCOMPARE(pairs(sent[0].query), query);
    // These calls are POST requests whose parameters travel in the query, so both the body and its
    // content type must be empty.
    QVERIFY(sent[0].rawBody.isEmpty());
    QVERIFY(sent[0].contentType.isEmpty());
}

void TestTableProvider::tableNameEncodedAsTyped()
{
    // A typed name that looks like more parameters stays one value.
    tables().tableController.setText(u"A&id=3+4 #5%"_s);
    QVERIFY(finishedWithin(tables().addTable(m_ui)));
    // The name is checked in three ways: as raw bytes on the wire, as the decoded value, and as
    // the name the server gives back in the refreshed free list.
    const QList<RecordedRequest> sent = server().requestsTo(u"/saveTable"_s);
    QCOMPARE(sent.size(), 1);
    // "&" becomes %26, "=" %3D, "+" %2B, the space %20, "#" %23 and "%" %25. The bare "&" at
    // either end of the pattern shows that the name is one parameter between two others.
    QVERIFY2(sent[0].rawQuery.contains("&name=A%26id%3D3%2B4%20%235%25&"), sent[0].rawQuery.constData());
    QCOMPARE(sent[0].queryValue(u"name"_s), std::optional<QString>(u"A&id=3+4 #5%"_s));
    // Had the "&" in the name gone out unencoded, the server would have seen a parameter id with
    // the value "3+4 #5%" or a part of it.
    QCOMPARE(sent[0].queryValue(u"id"_s), std::nullopt);
    QVERIFY(names(tables().inactiveCartTables).contains(u"A&id=3+4 #5%"_s));
}

void TestTableProvider::platformWords_data()
{
    QTest::addColumn<PlatformProfile>("platform");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("deviceId");
    // An optional tells a parameter sent with an empty value from one not sent: the "other"
    // platform sends the empty word, while the update request has no such parameter on any
    // platform.
    QTest::addColumn<std::optional<QString>>("platformWord");

    const struct
    {
        const char* name;
        PlatformProfile profile;
        QString deviceId;
        QString word;
    } platforms[] = {
        {"windows", PlatformProfile::WindowsDesktop, u"till-3.shop.lan_17"_s, u"windows"_s},
        {"android", PlatformProfile::Android, u"_17"_s, u"android"_s},
        {"ios", PlatformProfile::Ios, u"_17"_s, u"ios"_s},
        {"other", PlatformProfile::Other, u"_17"_s, u""_s},
    };
    const struct
    {
        Operation operation;
        QString endpoint;
        bool sendsPlatform;
    } operations[] = {
        {Operation::ActiveTables, u"/ActiveTables"_s, true},
        {Operation::AvailableTables, u"/AvailableTables"_s, true},
        {Operation::SaveTable, u"/saveTable"_s, true},
        {Operation::DeleteTable, u"/deleteTable"_s, true},
        {Operation::UpdateTable, u"/UpdateTable"_s, false},
    };
    // Four platforms by five operations give twenty rows, with names such as "android /saveTable".
    for (const auto& p : platforms) {
        for (const auto& o : operations) {
            QTest::addRow("%s %s", p.name, qPrintable(o.endpoint))
                << p.profile << o.operation << o.endpoint << p.deviceId
                << (o.sendsPlatform ? std::optional<QString>(p.word) : std::nullopt);
        }
    }
}

void TestTableProvider::platformWords()
{
    QFETCH(PlatformProfile, platform);
    QFETCH(Operation, operation);
    QFETCH(QString, endpoint);
    QFETCH(QString, deviceId);
    QFETCH(std::optional<QString>, platformWord);

    fetchAll();
    // The profile changes after the lists were fetched as Windows, so the test also shows that the
    // words are worked out when a request is made and not kept from an earlier one.
    setPlatformProfileOverride(platform);
    QVERIFY(finishedWithin(start(operation)));
    const QList<RecordedRequest> sent = server().requestsTo(endpoint);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].queryValue(u"device_id"_s), std::optional<QString>(deviceId));
    QCOMPARE(sent[0].queryValue(u"device_uiid"_s), std::optional<QString>(deviceId));
    QCOMPARE(sent[0].queryValue(u"device_platform"_s), platformWord);
}

void TestTableProvider::getTablesFetchesInOrder_data()
{
    QTest::addColumn<bool>("isPrinting");
    QTest::addColumn<bool>("onlyGetActive");
    QTest::addColumn<bool>("stillLoadInactive");
    QTest::addColumn<QStringList>("sent");

    // The free list is left out only when the active list alone is asked for and loading the free
    // one is not asked for as well. The printing flag changes nothing about which requests go out.
    const QStringList both {u"/AvailableTables"_s, u"/ActiveTables"_s};
    QTest::newRow("no flags: free, then active") << false << false << false << both;
    QTest::newRow("printing: both") << true << false << false << both;
    QTest::newRow("only active") << false << true << false << QStringList {u"/ActiveTables"_s};
    QTest::newRow("only active, still load free") << false << true << true << both;
    QTest::newRow("still load free alone") << false << false << true << both;
}

void TestTableProvider::getTablesFetchesInOrder()
{
    QFETCH(bool, isPrinting);
    QFETCH(bool, onlyGetActive);
    QFETCH(bool, stillLoadInactive);
    QFETCH(QStringList, sent);

    QSignalSpy notified(&tables(), &TableProvider::changed);
    // The options are filled by position: printing, active list only, still load the free list.
    // Three bools in a row compile in any order, so keep to the order of the columns.
    QVERIFY(finishedWithin(tables().getTables(m_ui, {isPrinting, onlyGetActive, stillLoadInactive})));
    QCOMPARE(endpoints(server().requests()), sent);
    QVERIFY(!notified.isEmpty());
    QCOMPARE(m_ui.events, QStringList());
    QCOMPARE(names(tables().activeCartTables), (QStringList {u"Select a table"_s, u"Table 2"_s}));
    // No fetch came before, so the free list is still empty if its request was skipped. One
    // request sent therefore means an empty list, and two mean a filled one.
    QCOMPARE(tables().inactiveCartTables.isEmpty(), sent.size() == 1);
}

void TestTableProvider::placeholderHeadsBothLists()
{
    fetchAll();
    // The whole record is compared, not just the name: later lookups depend on the placeholder
    // having the empty id.
    QCOMPARE(tables().inactiveCartTables.first(), TableProvider::placeholderTable());
    QCOMPARE(tables().activeCartTables.first(), TableProvider::placeholderTable());
    QCOMPARE(tables().inactiveCartTables[1], serverTable("1", "Table 1"));
    QCOMPARE(tables().activeCartTables[1], serverTable("2", "Table 2"));
    // The caches hold the tables read, without the placeholder, each under its id.
    QCOMPARE(boxNames(u"InactiveTables"_s), (QStringList {u"Table 1"_s, u"Terrace & Bar"_s}));
    QCOMPARE(boxNames(u"ActiveTables"_s), QStringList {u"Table 2"_s});
    // The box key is the table's id, so table 3 is found under "3" whatever its position in the
    // list.
    QCOMPARE(m_terminal->store().box(u"InactiveTables"_s)->get(u"3"_s).record<TableDetailsModel>()->name, u"Terrace & Bar"_s);
}

void TestTableProvider::jointTablesAndStatusMap()
{
    // A server that lists table 2 as free while it is active too.
    server().addFault(u"/AvailableTables"_s, FakeFault::withBody(R"json({"code":1,"msg":"","details":{"tables":[
            {"id":"1","m_id":"4471","m_user_id":"0","name":"Table 1","date_created":"2026-01-05 09:30:00"},
            {"id":"2","m_id":"4471","m_user_id":"0","name":"Table 2 (free)","date_created":"2026-01-05 09:30:00"},
            {"id":"3","m_id":"4471","m_user_id":"0","name":"Terrace & Bar","date_created":"2026-01-05 09:30:00"}]}})json"));
    QVERIFY(finishedWithin(tables().getTables(m_ui)));

    // The joint list is the active tables followed by the free ones, without either placeholder.
    // It does not merge duplicates, so table 2 stands in it twice, once under each name.
    QCOMPARE(names(tables().jointTables),
        (QStringList {u"Table 2"_s, u"Table 1"_s, u"Table 2 (free)"_s, u"Terrace & Bar"_s}));
    // The map has one entry per id, and the active state wins: "2:true:Table 2", not the free
    // record of the same id.
    QCOMPARE(statusEntries(tables().tableStatusMap),
        (QStringList {u"1:false:Table 1"_s, u"2:true:Table 2"_s, u"3:false:Terrace & Bar"_s}));
    // The placeholder's id is empty, so an empty key here would mean that it had slipped into the
    // map.
    QVERIFY(!tables().tableStatusMap.contains(QString()));
}

void TestTableProvider::loadingFlagsWhileFetching()
{
    QStringList flagsAtArrival;
    // The server runs in the test process and signals a request as it comes in, while the provider
    // is still waiting for the answer. That is the moment at which the flags can be seen raised.
    // The lambda writes to a local list, so the test must wait for its requests before it returns.
    connect(&server(), &FakeMerchantServer::requestRecorded, this, [&](const RecordedRequest& request) {
        flagsAtArrival << u"%1 active:%2 free:%3"_s.arg(request.endpoint)
                              .arg(tables().isLoadingActiveTables)
                              .arg(tables().isLoadingInactiveTables);
    });
    QVERIFY(finishedWithin(tables().getTables(m_ui)));
    // Each fetch raises its own flag, and the first is lowered before the second request goes out;
    // the two are not up together during a plain refresh.
    QCOMPARE(flagsAtArrival, (QStringList {u"/AvailableTables active:0 free:1"_s, u"/ActiveTables active:1 free:0"_s}));
    QVERIFY(!tables().isLoadingActiveTables);
    QVERIFY(!tables().isLoadingInactiveTables);
}

void TestTableProvider::fetchesEmptyTheActiveCart()
{
    // Even a fetch that fails empties the active table's cart and the payment choice first.
    server().addFault(u"/ActiveTables"_s, FakeFault::withStatus(500));
    m_orders->activeCartItems->append(screenLine());
    // Keeps hold of the list itself, so the check below proves that it was emptied in place, and
    // whoever else holds it sees that too.
    const auto heldLines = m_orders->activeCartItems;
    m_orders->paymentProvider = u"cash"_s;
    m_orders->selectedPaymentIndex = 2;
    QVERIFY(finishedWithin(tables().getActiveTables(m_ui)));
    QVERIFY(heldLines->isEmpty());
    QCOMPARE(m_orders->paymentProvider, QString());
    // The payment choice is two values, the provider's name and the chosen row, and both must go
    // back to "nothing chosen".
    QCOMPARE(m_orders->selectedPaymentIndex, OrderProvider::noRow);

    // The same emptying belongs to the fetch of the free list, here with an answer that succeeds.
    m_orders->activeCartItems->append(screenLine());
    m_orders->paymentProvider = u"cash"_s;
    QVERIFY(finishedWithin(tables().getInactiveTables(m_ui, false)));
    QVERIFY(m_orders->activeCartItems->isEmpty());
    QCOMPARE(m_orders->paymentProvider, QString());
}

void TestTableProvider::activeCodeTwoClearsBothSelections()
{
    fetchAll();
    // One selection of each kind is made, because the answer about active tables is expected to
    // clear the free selection as well.
    tables().setTable(serverTable("1", "Table 1"));
    tables().setTableForActiveOrdersPage(serverTable("2", "Table 2"));
    // The open order is paid: no table is active any more.
    server().merchant().carts.clear();
    QVERIFY(finishedWithin(tables().getActiveTables(m_ui)));

    // With no active table the list is quite empty, without even the placeholder that heads a
    // filled one.
    QVERIFY(tables().activeCartTables.isEmpty());
    QCOMPARE(tables().selectedActiveTableName, u"Select a table"_s);
    QCOMPARE(tables().selectedInactiveTableName, u"Select a table"_s);
    // Both records become the placeholder here. The reset after a free-list fetch leaves the
    // default record instead, so the two cases are not interchangeable in a comparison.
    QCOMPARE(tables().selectedActiveTable, TableProvider::placeholderTable());
    QCOMPARE(tables().selectedInactiveTable, TableProvider::placeholderTable());
    QVERIFY(!tables().isLoadingActiveTables);
    QCOMPARE(m_ui.events, QStringList());
    // The cache keeps the last list that came with tables.
    QCOMPARE(boxNames(u"ActiveTables"_s), QStringList {u"Table 2"_s});
}

void TestTableProvider::freeFetchResetRule_data()
{
    // An empty cart or a fetch for printing resets the list and the selection. Otherwise a cart
    // with lines keeps both, with one exception: a cashier's are reset when the reply brings
    // tables (code 1), though not when it says none is free (code 2).
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("cartHasLines");
    QTest::addColumn<bool>("isPrinting");
    QTest::addColumn<bool>("noFreeTable");
    QTest::addColumn<bool>("resets");

    QTest::newRow("code 1, waiter, empty cart") << u"waiter"_s << false << false << false << true;
    QTest::newRow("code 1, waiter with lines keeps list and table") << u"waiter"_s << true << false << false << false;
    QTest::newRow("code 1, waiter with lines, printing") << u"waiter"_s << true << true << false << true;
    QTest::newRow("code 1, cashier with lines") << u"cashier"_s << true << false << false << true;
    QTest::newRow("code 2, waiter, empty cart") << u"waiter"_s << false << false << true << true;
    QTest::newRow("code 2, waiter with lines") << u"waiter"_s << true << false << true << false;
    QTest::newRow("code 2, waiter with lines, printing") << u"waiter"_s << true << true << true << true;
    QTest::newRow("code 2, cashier with lines keeps list and table") << u"cashier"_s << true << false << true << false;
    QTest::newRow("code 2, cashier, empty cart") << u"cashier"_s << false << false << true << true;
}

void TestTableProvider::freeFetchResetRule()
{
    QFETCH(QString, role);
    QFETCH(bool, cartHasLines);
    QFETCH(bool, isPrinting);
    QFETCH(bool, noFreeTable);
    QFETCH(bool, resets);

    // init has signed in a cashier; signing in again before the fetch makes the role of the row
    // the current one for all that follows.
    signIn(role);
    fetchAll();
    tables().setTable(serverTable("3", "Terrace & Bar"));
    if (cartHasLines)
        m_orders->onlineCartItems->append(screenLine());
    FakeMerchant& merchant = server().merchant();
    if (noFreeTable) {
        // Orders on tables 1 and 3, with the one on table 2 from init, leave no table free, and
        // the server answers with code 2.
        merchant.carts[FakeCartKey {u"till-9_23"_s, u"1"_s}].lines = {cartLine()};
        merchant.carts[FakeCartKey {u"till-9_23"_s, u"3"_s}].lines = {cartLine()};
    } else {
        // The extra table makes the new list differ from the old one, so a kept list cannot be
        // mistaken for a fetched one.
        merchant.tables.append({u"4"_s, u"Garden"_s, u"2026-01-06 12:00:00"_s});
    }
    const QList<TableDetailsModel> listBefore = tables().inactiveCartTables;

    QVERIFY(finishedWithin(tables().getInactiveTables(m_ui, isPrinting)));

    QVERIFY(!tables().isLoadingInactiveTables);
    QCOMPARE(m_ui.events, QStringList());
    // The list and the selection are kept together, so the chosen table stays one that the list
    // contains. Garden is then missing here although the cache below has it.
    if (!resets) {
        QCOMPARE(tables().inactiveCartTables, listBefore);
        QCOMPARE(tables().selectedInactiveTableName, u"Terrace & Bar"_s);
        QCOMPARE(tables().selectedInactiveTable, serverTable("3", "Terrace & Bar"));
    } else {
        const QStringList expected = noFreeTable
            ? QStringList()
            : QStringList {u"Select a table"_s, u"Table 1"_s, u"Terrace & Bar"_s, u"Garden"_s};
        QCOMPARE(names(tables().inactiveCartTables), expected);
        QCOMPARE(tables().selectedInactiveTableName, u"Select a table"_s);
        // After this reset the name reads as the placeholder's, but the record is the default one.
        QCOMPARE(tables().selectedInactiveTable, TableDetailsModel());
    }
    // A list that came with tables always rewrites the cache; "no free table" leaves it.
    QCOMPARE(boxNames(u"InactiveTables"_s),
        noFreeTable ? (QStringList {u"Table 1"_s, u"Terrace & Bar"_s})
                    : (QStringList {u"Table 1"_s, u"Terrace & Bar"_s, u"Garden"_s}));
}

void TestTableProvider::fetchFailuresLeaveEverything_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("bar");

    // The rows go from the transport to the content. The status 500 row has a body that would be a
    // good reply, so the status must decide. Code has to be a JSON integer: "1" and 1.0 are
    // refused. In "table without date" the first table is complete and the second is not, and the
    // whole reply must be dropped, not half of it used.
    const struct
    {
        const char* name;
        Fault fault;
    } faults[] = {
        {"status 500", statusFault(500, "{\"code\":1,\"msg\":\"\",\"details\":{\"tables\":[]}}")},
        {"status 404", statusFault(404)},
        {"dropped connection", droppedFault()},
        {"malformed body", bodyFault("{\"code\":1,\"details\":{\"tables\":[")},
        {"body not an object", bodyFault("[1]")},
        {"empty body", bodyFault("")},
        {"code as text", bodyFault(R"({"code":"1","msg":"","details":{"tables":[]}})")},
        {"code with a fraction", bodyFault(R"({"code":1.0,"msg":"","details":{"tables":[]}})")},
        {"code missing", bodyFault(R"({"msg":"","details":{"tables":[]}})")},
        {"msg a number", bodyFault(R"({"code":1,"msg":5,"details":{"tables":[]}})")},
        {"msg null", bodyFault(R"({"code":2,"msg":null})")},
        {"no details", bodyFault(R"({"code":1,"msg":"ok"})")},
        {"tables not a list", bodyFault(R"({"code":1,"msg":"ok","details":{"tables":{"id":"1"}}})")},
        {"table without date", bodyFault(R"({"code":1,"msg":"ok","details":{"tables":[
            {"id":"9","m_id":"4471","m_user_id":"0","name":"Nine","date_created":"x"},
            {"id":"8","m_id":"4471","m_user_id":"0","name":"Eight"}]}})")},
        {"table id a number", bodyFault(R"({"code":1,"msg":"ok","details":{"tables":[
            {"id":9,"m_id":"4471","m_user_id":"0","name":"Nine","date_created":"x"}]}})")},
    };
    // Fifteen faults for each of the two lists give thirty rows; they differ in the endpoint and
    // in the wording of the red bar.
    for (const auto& f : faults) {
        QTest::addRow("active, %s", f.name) << Operation::ActiveTables << f.fault << activeFailure;
        QTest::addRow("free, %s", f.name) << Operation::AvailableTables << f.fault << inactiveFailure;
    }
}

void TestTableProvider::fetchFailuresLeaveEverything()
{
    QFETCH(Operation, operation);
    QFETCH(Fault, fault);
    QFETCH(QString, bar);

    fetchAll();
    // Both selections are made, and on real tables, so that clearing either one would show up in
    // the snapshot.
    tables().setTable(serverTable("1", "Table 1"));
    tables().setTableForActiveOrdersPage(serverTable("2", "Table 2"));
    const Snapshot before = Snapshot::of(tables());
    const QString endpoint = operation == Operation::ActiveTables ? u"/ActiveTables"_s : u"/AvailableTables"_s;
    // The fault replaces one answer. The refresh at the end of this test gets the server's normal
    // reply without anything being removed.
    server().addFault(endpoint, fault.fake());

    QVERIFY(finishedWithin(start(operation)));

    QVERIFY(Snapshot::of(tables()) == before);
    QVERIFY(!tables().isLoadingActiveTables);
    QVERIFY(!tables().isLoadingInactiveTables);
    // The sound comes before the bar, and there is one of each: a failed fetch must not report
    // twice.
    QCOMPARE(m_ui.events, (QStringList {u"sound failure"_s, bar}));
    QCOMPARE(boxNames(u"InactiveTables"_s), (QStringList {u"Table 1"_s, u"Terrace & Bar"_s}));
    QCOMPARE(boxNames(u"ActiveTables"_s), QStringList {u"Table 2"_s});

    // The provider stays usable: the next fetch works.
    QVERIFY(finishedWithin(tables().getTables(m_ui)));
    QCOMPARE(names(tables().activeCartTables), (QStringList {u"Select a table"_s, u"Table 2"_s}));
}

void TestTableProvider::otherCodeIsSilent_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("body");

    // Codes other than 1 and 2 are a well-formed answer and not a failure. The message
    // "Maintenance" is not shown, a missing message is accepted, and the table sent along with
    // code -1 is ignored.
    for (const Operation operation : {Operation::ActiveTables, Operation::AvailableTables}) {
        const char* list = operation == Operation::ActiveTables ? "active" : "free";
        QTest::addRow("%s, code 0", list) << operation << QByteArray(R"({"code":0,"msg":"Maintenance"})");
        QTest::addRow("%s, code 3 without msg", list) << operation << QByteArray(R"({"code":3})");
        QTest::addRow("%s, code -1 with tables", list)
            << operation << QByteArray(R"({"code":-1,"msg":"x","details":{"tables":[
                {"id":"9","m_id":"4471","m_user_id":"0","name":"Nine","date_created":"x"}]}})");
    }
}

void TestTableProvider::otherCodeIsSilent()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, body);

    fetchAll();
    tables().setTable(serverTable("1", "Table 1"));
    const Snapshot before = Snapshot::of(tables());
    server().addFault(
        operation == Operation::ActiveTables ? u"/ActiveTables"_s : u"/AvailableTables"_s, FakeFault::withBody(body));
    QVERIFY(finishedWithin(start(operation)));
    QVERIFY(Snapshot::of(tables()) == before);
    QVERIFY(!tables().isLoadingActiveTables);
    QVERIFY(!tables().isLoadingInactiveTables);
    // This is the difference from the failure rows: the lists are left alone in both cases, but
    // here there is neither a sound nor a bar.
    QCOMPARE(m_ui.events, QStringList());
}

void TestTableProvider::overlappingFetchesKeepTheReplyHandledLast()
{
    // The first refresh's free list is read now and answered late; a second refresh starts
    // after the merchant adds a table and is answered at once.
    server().addFault(u"/AvailableTables"_s, FakeFault::delayed(400ms));
    // The task is kept and not awaited, so the first refresh hangs on its delayed answer while the
    // second runs from start to end.
    QCoro::Task<void> first = tables().getTables(m_ui);
    // Waiting for the request to arrive settles the order: the server has read its free tables
    // before Garden is added on the next line.
    QTRY_COMPARE(server().requestsTo(u"/AvailableTables"_s).size(), 1);
    server().merchant().tables.append({u"4"_s, u"Garden"_s, u"2026-01-06 12:00:00"_s});

    QVERIFY(finishedWithin(tables().getTables(m_ui)));
    QCOMPARE(names(tables().inactiveCartTables),
        (QStringList {u"Select a table"_s, u"Table 1"_s, u"Terrace & Bar"_s, u"Garden"_s}));

    // A task can be moved but not copied. Finishing it lets the first refresh take its late free
    // list and then go on to the active one.
    QVERIFY(finishedWithin(std::move(first)));
    // The late reply was handled last: its list stands whole, and the joint list follows it.
    QCOMPARE(names(tables().inactiveCartTables), (QStringList {u"Select a table"_s, u"Table 1"_s, u"Terrace & Bar"_s}));
    // Garden is gone from here too, since the joint list and the map are rebuilt from the lists
    // then in force. The reply handled last counts, not the request sent last; a later refresh
    // would bring Garden back.
    QCOMPARE(names(tables().jointTables), (QStringList {u"Table 2"_s, u"Table 1"_s, u"Terrace & Bar"_s}));
    QCOMPARE(statusEntries(tables().tableStatusMap),
        (QStringList {u"1:false:Table 1"_s, u"2:true:Table 2"_s, u"3:false:Terrace & Bar"_s}));
    QVERIFY(!tables().isLoadingActiveTables);
    QVERIFY(!tables().isLoadingInactiveTables);
    QCOMPARE(m_ui.events, QStringList());
}

void TestTableProvider::addTable()
{
    fetchAll();
    // Records what the provider shows at the moment the save request arrives, which the state
    // after the call could not tell.
    QStringList atArrival;
    connect(&server(), &FakeMerchantServer::requestRecorded, this, [&](const RecordedRequest& request) {
        if (request.endpoint == u"/saveTable"_s)
            atArrival
                << u"field:'%1' free:%2"_s.arg(tables().tableController.text()).arg(tables().isLoadingInactiveTables);
    });
    // Spaces and a tab surround the name, so the trimming has to cover white space in general.
    tables().tableController.setText(u"  Garden \t"_s);
    QSignalSpy notified(&tables(), &TableProvider::changed);

    QVERIFY(finishedWithin(tables().addTable(m_ui)));

    // The field is already empty and the free list marked as loading before the answer comes; the
    // name sent must have been read before the field was cleared.
    QCOMPARE(atArrival, QStringList {u"field:'' free:1"_s});
    // The save is followed by a full refresh, free list first. The new table comes from the
    // server's list and is not added by hand.
    QCOMPARE(
        endpoints(server().requests()), (QStringList {u"/saveTable"_s, u"/AvailableTables"_s, u"/ActiveTables"_s}));
    QCOMPARE(server().requests().first().queryValue(u"name"_s), std::optional<QString>(u"Garden"_s));
    QCOMPARE(names(tables().inactiveCartTables),
        (QStringList {u"Select a table"_s, u"Table 1"_s, u"Terrace & Bar"_s, u"Garden"_s}));
    // The server notes who made the table: 17 is the signed-in user, while the seeded tables have
    // "0".
    QCOMPARE(tables().inactiveCartTables.last().m_user_id, u"17"_s);
    QVERIFY(names(tables().jointTables).contains(u"Garden"_s));
    QCOMPARE(m_ui.events, (QStringList {u"sound success"_s, u"bar green 1000ms: Table added successfully"_s}));
    QVERIFY(!tables().isLoadingInactiveTables);
    QVERIFY(notified.size() >= 2);
}

void TestTableProvider::addTableRefused()
{
    fetchAll();
    // The server compares names without regard to case, so "table 1" clashes with "Table 1".
    tables().tableController.setText(u"table 1"_s);
    QVERIFY(finishedWithin(tables().addTable(m_ui)));
    QCOMPARE(endpoints(server().requests()), QStringList {u"/saveTable"_s});
    QCOMPARE(m_ui.events, (QStringList {u"sound failure"_s, u"bar red 1000ms: Table name already exists"_s}));
    // A refusal clears the typed name just as a success does, but sends no refresh.
    QCOMPARE(tables().tableController.text(), QString());
    QVERIFY(!tables().isLoadingInactiveTables);
    QCOMPARE(server().merchant().tables.size(), 3);
}

void TestTableProvider::addTableFailures_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QStringList>("events");

    const QStringList failed {u"sound failure"_s, addFailure};
    QTest::newRow("status 500") << statusFault(500) << failed;
    QTest::newRow("dropped connection") << droppedFault() << failed;
    QTest::newRow("malformed body") << bodyFault("{\"code\":1") << failed;
    QTest::newRow("code as text") << bodyFault(R"({"code":"1","msg":"Table added successfully"})") << failed;
    QTest::newRow("msg a list") << bodyFault(R"({"code":1,"msg":["ok"]})") << failed;
    // A refusal without a message still counts as the server's answer, and its missing text is
    // shown as it is. Updating a table treats the same reply as a failure with its own wording.
    QTest::newRow("refused without msg: an empty red bar")
        << bodyFault(R"({"code":2})") << QStringList {u"sound failure"_s, u"bar red 1000ms: "_s};
}

void TestTableProvider::addTableFailures()
{
    QFETCH(Fault, fault);
    QFETCH(QStringList, events);

    fetchAll();
    const Snapshot before = Snapshot::of(tables());
    server().addFault(u"/saveTable"_s, fault.fake());
    tables().tableController.setText(u"Garden"_s);
    QVERIFY(finishedWithin(tables().addTable(m_ui)));
    QCOMPARE(m_ui.events, events);
    // The single request shows that a failed save does not refresh the lists.
    QCOMPARE(endpoints(server().requests()), QStringList {u"/saveTable"_s});
    QVERIFY(Snapshot::of(tables()) == before);
    QCOMPARE(tables().tableController.text(), QString());
    QVERIFY(!tables().isLoadingInactiveTables);
}

void TestTableProvider::deleteTableWithoutRefresh()
{
    fetchAll();
    // The cart is on the table that goes; another free table stays the cart's after its own deletion.
    tables().setTable(serverTable("3", "Terrace & Bar"));
    // Deleting raises both loading flags while its request is under way, unlike a fetch, which
    // raises its own.
    QStringList atArrival;
    connect(&server(), &FakeMerchantServer::requestRecorded, this, [&](const RecordedRequest&) {
        atArrival << u"active:%1 free:%2"_s.arg(tables().isLoadingActiveTables).arg(tables().isLoadingInactiveTables);
    });
    const QList<TableDetailsModel> activeBefore = tables().activeCartTables;

    QVERIFY(finishedWithin(tables().deleteTable(m_ui, u"3"_s)));

    QCOMPARE(atArrival, QStringList {u"active:1 free:1"_s});
    // There is no refresh after a deletion, so the provider itself must take table 3 out of the
    // free list, the joint list, the status map and the box; the checks that follow go through
    // these in turn.
    QCOMPARE(endpoints(server().requests()), QStringList {u"/deleteTable"_s});
    QCOMPARE(names(tables().inactiveCartTables), (QStringList {u"Select a table"_s, u"Table 1"_s}));
    QCOMPARE(names(tables().jointTables), (QStringList {u"Table 2"_s, u"Table 1"_s}));
    QCOMPARE(statusEntries(tables().tableStatusMap), (QStringList {u"1:false:Table 1"_s, u"2:true:Table 2"_s}));
    QCOMPARE(tables().activeCartTables, activeBefore);
    QCOMPARE(boxNames(u"InactiveTables"_s), QStringList {u"Table 1"_s});
    QCOMPARE(m_ui.events, (QStringList {u"sound success"_s, u"bar green 1000ms: Table deleted successfully"_s}));
    QVERIFY(!tables().isLoadingActiveTables);
    QVERIFY(!tables().isLoadingInactiveTables);
    QCOMPARE(server().merchant().tables.size(), 2);
    // The selected table was the one deleted, so the selection is reset, with the placeholder's
    // name and the default record.
    QCOMPARE(tables().selectedInactiveTableName, u"Select a table"_s);
    QCOMPARE(tables().selectedInactiveTable, TableDetailsModel());

    // The second part deletes a table that is not selected. Table 1 is chosen again after the
    // fetch, because a cashier's fetch that brings tables resets the choice; the selection must
    // then survive the deletion of table 4.
    tables().setTable(serverTable("1", "Table 1"));
    server().merchant().tables.append({u"4"_s, u"Garden"_s, u"2026-01-05 09:30:00"_s});
    QVERIFY(finishedWithin(tables().getInactiveTables(m_ui, false)));
    tables().setTable(serverTable("1", "Table 1"));
    QVERIFY(finishedWithin(tables().deleteTable(m_ui, u"4"_s)));
    QCOMPARE(tables().selectedInactiveTable, serverTable("1", "Table 1"));
}

void TestTableProvider::deleteTableRefused()
{
    fetchAll();
    const Snapshot before = Snapshot::of(tables());
    // Table 2 has the open order seeded in init, so the server refuses, and its own words are
    // shown in the red bar.
    QVERIFY(finishedWithin(tables().deleteTable(m_ui, u"2"_s)));
    QCOMPARE(m_ui.events,
        (QStringList {u"sound failure"_s, u"bar red 1000ms: This table has an open order and cannot be deleted"_s}));
    QVERIFY(Snapshot::of(tables()) == before);
    QVERIFY(!tables().isLoadingActiveTables);
    QVERIFY(!tables().isLoadingInactiveTables);
}

void TestTableProvider::deleteTableFailures_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("status 503") << statusFault(503);
    QTest::newRow("dropped connection") << droppedFault();
    // Not JSON at all, in contrast to the last row, which is valid JSON and fails only on the type
    // of its code.
    QTest::newRow("malformed body") << bodyFault("code=1");
    QTest::newRow("code with a fraction") << bodyFault(R"({"code":1.0,"msg":"Table deleted successfully"})");
}

void TestTableProvider::deleteTableFailures()
{
    QFETCH(Fault, fault);

    fetchAll();
    const Snapshot before = Snapshot::of(tables());
    server().addFault(u"/deleteTable"_s, fault.fake());
    QVERIFY(finishedWithin(tables().deleteTable(m_ui, u"3"_s)));
    QCOMPARE(m_ui.events, (QStringList {u"sound failure"_s, deleteFailure}));
    QVERIFY(Snapshot::of(tables()) == before);
    // Since a successful deletion edits the box directly, a failed one has to be shown to leave it
    // alone.
    QCOMPARE(boxNames(u"InactiveTables"_s), (QStringList {u"Table 1"_s, u"Terrace & Bar"_s}));
    QVERIFY(!tables().isLoadingActiveTables);
    QVERIFY(!tables().isLoadingInactiveTables);
}

void TestTableProvider::updateTableMovesTheOrder()
{
    fetchAll();
    tables().setTableForActiveOrdersPage(serverTable("2", "Table 2"));
    tables().setTableForChangingTheTable(serverTable("1", "Table 1"));
    // Choosing the table for the page has just set this flag. Lowering it makes the check after
    // the move show that updateTable raises it again.
    tables().changeHasSelectedTableLoadingStatus(false);

    // An empty optional means that the time ran out, so a task that hangs cannot pass for one that
    // answered false.
    QCOMPARE(awaitWithin(tables().updateTable(m_ui)), std::optional<bool>(true));

    // Success is shown without a sound.
    QCOMPARE(m_ui.events, QStringList {u"bar green 1000ms: Table updated successfully"_s});
    // The name switches to the new table at once. The record is looked up in the active list,
    // which still holds table 2, and so comes out as the default one until a refresh.
    QCOMPARE(tables().selectedActiveTableName, u"Table 1"_s);
    QVERIFY(tables().hasSelectedTable);
    // Table 1 is not in the active list until the next refresh.
    QCOMPARE(tables().selectedActiveTable, TableDetailsModel());
    QVERIFY(!tables().isLoadingActiveTables);
    QVERIFY(!tables().isLoadingInactiveTables);

    // The dialog refreshes and selects the new table.
    QVERIFY(finishedWithin(tables().getTables(m_ui)));
    tables().setTableForActiveOrdersPage(serverTable("1", "Table 1"));
    QCOMPARE(names(tables().activeCartTables), (QStringList {u"Select a table"_s, u"Table 1"_s}));
    QCOMPARE(tables().selectedActiveTable, serverTable("1", "Table 1"));
}

void TestTableProvider::updateTableRefused()
{
    fetchAll();
    tables().setTableForActiveOrdersPage(serverTable("2", "Table 2"));
    tables().setTableForChangingTheTable(serverTable("9", "No such table"));
    // Table 9 is not in the free list, so the choice ends as the default record, with an empty id.
    // The provider does not stop there: it sends the empty id and leaves the refusal to the
    // server.
    QCOMPARE(tables().selectedTableForChanging, TableDetailsModel());
    const Snapshot before = Snapshot::of(tables());
    QCOMPARE(awaitWithin(tables().updateTable(m_ui)), std::optional<bool>(false));
    // The optional is set and its text empty: the parameter is present in the request, without a
    // value.
    QCOMPARE(server().requests().first().queryValue(u"table_number"_s), std::optional<QString>(QString()));
    QCOMPARE(m_ui.events, (QStringList {u"sound failure"_s, u"bar red 1000ms: Please select a valid table"_s}));
    QVERIFY(Snapshot::of(tables()) == before);
}

void TestTableProvider::updateTableFailures_data()
{
    QTest::addColumn<Fault>("fault");
    // The body reads as a complete success, so a provider that looked at it before the status
    // would answer true.
    QTest::newRow("status 500") << statusFault(500, R"({"code":1,"msg":"Table updated successfully"})");
    QTest::newRow("dropped connection") << droppedFault();
    QTest::newRow("malformed body") << bodyFault("{");
    // The message is required here with either code, because without it both rows must give the
    // fixed failure text and the result false.
    QTest::newRow("msg missing on success") << bodyFault(R"({"code":1})");
    QTest::newRow("msg missing on refusal") << bodyFault(R"({"code":2})");
    QTest::newRow("code as text") << bodyFault(R"({"code":"1","msg":"Table updated successfully"})");
}

void TestTableProvider::updateTableFailures()
{
    QFETCH(Fault, fault);

    fetchAll();
    tables().setTableForActiveOrdersPage(serverTable("2", "Table 2"));
    tables().setTableForChangingTheTable(serverTable("1", "Table 1"));
    const Snapshot before = Snapshot::of(tables());
    server().addFault(u"/UpdateTable"_s, fault.fake());
    QCOMPARE(awaitWithin(tables().updateTable(m_ui)), std::optional<bool>(false));
    QCOMPARE(m_ui.events, (QStringList {u"sound failure"_s, updateFailure}));
    // The page must stay on table 2 after a failure, as the order has not moved.
    QVERIFY(Snapshot::of(tables()) == before);
}

void TestTableProvider::noteOrderMovedKeepsTheListsInStep()
{
    fetchAll();
    QSignalSpy notified(&tables(), &TableProvider::changed);
    // The first argument is the table the order left, the second the one it went to. Table 1 takes
    // its place in the active list, and table 2 is put at the end of the free list instead of in
    // id order, all without a request and with a single notification.
    tables().noteOrderMoved(serverTable("2", "Table 2"), serverTable("1", "Table 1"));
    QCOMPARE(notified.size(), 1);
    QCOMPARE(server().requests().size(), 0);
    QCOMPARE(names(tables().activeCartTables), (QStringList {u"Select a table"_s, u"Table 1"_s}));
    QCOMPARE(names(tables().inactiveCartTables), (QStringList {u"Select a table"_s, u"Terrace & Bar"_s, u"Table 2"_s}));
    QCOMPARE(names(tables().jointTables), (QStringList {u"Table 1"_s, u"Terrace & Bar"_s, u"Table 2"_s}));
    QCOMPARE(statusEntries(tables().tableStatusMap),
        (QStringList {u"1:true:Table 1"_s, u"2:false:Table 2"_s, u"3:false:Terrace & Bar"_s}));
    // The page's table is found among the active ones.
    tables().setTableForActiveOrdersPage(serverTable("1", "Table 1"));
    QCOMPARE(tables().selectedActiveTable, serverTable("1", "Table 1"));

    // Lists that were empty get their placeholder first.
    tables().logout();
    // After logout the lists have no placeholder, so moving an order must put one at the head of
    // each before adding the table.
    tables().noteOrderMoved(serverTable("2", "Table 2"), serverTable("1", "Table 1"));
    QCOMPARE(names(tables().activeCartTables), (QStringList {u"Select a table"_s, u"Table 1"_s}));
    QCOMPARE(names(tables().inactiveCartTables), (QStringList {u"Select a table"_s, u"Table 2"_s}));

    // The next fetch brings the server's own lists.
    QVERIFY(finishedWithin(tables().getTables(m_ui)));
    // The server was not told of any move, so its lists still have table 2 active and replace the
    // local ones.
    QCOMPARE(names(tables().activeCartTables), (QStringList {u"Select a table"_s, u"Table 2"_s}));
}

void TestTableProvider::selections()
{
    fetchAll();
    QSignalSpy notified(&tables(), &TableProvider::changed);

    tables().setTable(serverTable("3", "Terrace & Bar"));
    QCOMPARE(notified.size(), 1);
    QCOMPARE(tables().selectedInactiveTableName, u"Terrace & Bar"_s);
    QCOMPARE(tables().selectedInactiveTable, serverTable("3", "Terrace & Bar"));

    // A name not in the free list is kept, with the empty record.
    tables().setTable(serverTable("2", "Table 2"));
    QCOMPARE(tables().selectedInactiveTableName, u"Table 2"_s);
    QCOMPARE(tables().selectedInactiveTable, TableDetailsModel());

    notified.clear();
    tables().setTableForActiveOrdersPage(serverTable("2", "Table 2"));
    // One call notifies twice, as it changes both the selection and hasSelectedTable.
    QCOMPARE(notified.size(), 2);
    QVERIFY(tables().hasSelectedTable);
    QCOMPARE(tables().selectedActiveTable, serverTable("2", "Table 2"));

    notified.clear();
    tables().setTableForChangingTheTable(serverTable("1", "Table 1"));
    // The choice for a change is silent, so a view that shows it cannot rely on the changed
    // signal.
    QCOMPARE(notified.size(), 0);
    QCOMPARE(tables().selectedTableForChanging, serverTable("1", "Table 1"));

    // Picking the placeholder gives the placeholder record (id "").
    tables().setTable(TableProvider::placeholderTable());
    QCOMPARE(tables().selectedInactiveTable, TableProvider::placeholderTable());

    // Two tables of one name: each pick keeps the table picked, never the first of that name.
    server().merchant().tables.append({u"4"_s, u"Table 1"_s, u"2026-01-05 09:30:00"_s});
    // getTables is called directly because fetchAll expects the seeded lists and would fail with a
    // fourth table.
    QVERIFY(finishedWithin(tables().getTables(m_ui)));
    tables().setTable(serverTable("4", "Table 1"));
    // Tables 1 and 4 share the name, so a lookup by name would return id "1" here; the id of the
    // picked table has to decide.
    QCOMPARE(tables().selectedInactiveTable.id, u"4"_s);
    tables().setTableForChangingTheTable(serverTable("4", "Table 1"));
    QCOMPARE(tables().selectedTableForChanging.id, u"4"_s);
    tables().setTable(TableProvider::placeholderTable());
    QCOMPARE(tables().selectedInactiveTable, TableProvider::placeholderTable());

    // The three setters have the same signature, which lets one loop go through them as member
    // pointers. Each must notify once and raise its own flag, and the check after the loop looks
    // at the three flags together.
    for (auto setter : {&TableProvider::changeActiveTableLoadingStatus,
             &TableProvider::changeInactiveTableLoadingStatus, &TableProvider::changeHasSelectedTableLoadingStatus}) {
        notified.clear();
        (tables().*setter)(true);
        QCOMPARE(notified.size(), 1);
    }
    QVERIFY(tables().isLoadingActiveTables && tables().isLoadingInactiveTables && tables().hasSelectedTable);
}

void TestTableProvider::proceedingTakesAnActiveTableOnToTheCart()
{
    fetchAll();
    tables().setTableForActiveOrdersPage(serverTable("2", "Table 2"));
    QSignalSpy notified(&tables(), &TableProvider::changed);

    // The call is made twice on the same table; each adds it to the free list, which is why Table
    // 2 ends there twice.
    tables().setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(serverTable("2", "Table 2"), m_ui);
    tables().setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(serverTable("2", "Table 2"), m_ui);

    QVERIFY(notified.size() >= 2);
    QCOMPARE(names(tables().inactiveCartTables),
        (QStringList {u"Select a table"_s, u"Table 1"_s, u"Terrace & Bar"_s, u"Table 2"_s, u"Table 2"_s}));
    QCOMPARE(tables().selectedInactiveTableName, u"Table 2"_s);
    // The record is found although table 2 is not free on the server, because the call adds it to
    // the free list that selections are looked up in.
    QCOMPARE(tables().selectedInactiveTable, serverTable("2", "Table 2"));
    // The active-orders page keeps its table.
    QCOMPARE(tables().selectedActiveTableName, u"Table 2"_s);
    QVERIFY(tables().hasSelectedTable);
    // The cart of that table is reloaded without waiting.
    const auto cartOfTableTwoLoaded = [this] {
        const QList<RecordedRequest> sent = server().requests();
        return std::any_of(sent.cbegin(), sent.cend(), [](const RecordedRequest& r) {
            return r.endpoint.startsWith(u"/loadCart"_s) && r.queryValue(u"table_number"_s) == u"2"_s;
        });
    };
    // The call returns before the cart has been asked for, so the request is polled for instead of
    // checked at once. Waiting for isAdding to fall then lets the reload end inside the test.
    QTRY_VERIFY(cartOfTableTwoLoaded());
    QTRY_VERIFY(!m_orders->isAdding);
}

void TestTableProvider::clearTableSelection()
{
    fetchAll();
    tables().setTable(serverTable("1", "Table 1"));
    tables().setTableForActiveOrdersPage(serverTable("2", "Table 2"));
    QSignalSpy notified(&tables(), &TableProvider::changed);
    tables().clearTableSelection();
    QCOMPARE(notified.size(), 1);
    QCOMPARE(tables().selectedInactiveTableName, u"Select a table"_s);
    QCOMPARE(tables().selectedActiveTableName, u"Select a table"_s);
    // Clearing puts the placeholder into both records, whereas logout leaves default records.
    QCOMPARE(tables().selectedInactiveTable, TableProvider::placeholderTable());
    QCOMPARE(tables().selectedActiveTable, TableProvider::placeholderTable());
    // The flag was raised by choosing the active table, and clearing the selection does not lower
    // it.
    QVERIFY(tables().hasSelectedTable);
}

void TestTableProvider::logoutKeepsSomeAndDoesNotNotify()
{
    fetchAll();
    tables().setTable(serverTable("1", "Table 1"));
    tables().setTableForActiveOrdersPage(serverTable("2", "Table 2"));
    tables().setTableForChangingTheTable(serverTable("3", "Terrace & Bar"));
    tables().tableController.setText(u"Gard"_s);
    // Everything that logout touches is first given a value it would not have by default, so that
    // each check below can fail.
    tables().changeActiveTableLoadingStatus(true);
    tables().changeInactiveTableLoadingStatus(true);
    const QStringList statusBefore = statusEntries(tables().tableStatusMap);
    QSignalSpy notified(&tables(), &TableProvider::changed);

    tables().logout();

    // Logout changes the lists and selections without telling the views.
    QCOMPARE(notified.size(), 0);
    QCOMPARE(tables().tableController.text(), QString());
    QVERIFY(tables().inactiveCartTables.isEmpty());
    QVERIFY(tables().activeCartTables.isEmpty());
    QVERIFY(tables().jointTables.isEmpty());
    QVERIFY(!tables().isLoadingActiveTables);
    QVERIFY(!tables().isLoadingInactiveTables);
    QCOMPARE(tables().selectedInactiveTableName, u"Select a table"_s);
    QCOMPARE(tables().selectedActiveTableName, u"Select a table"_s);
    QCOMPARE(tables().selectedInactiveTable, TableDetailsModel());
    QCOMPARE(tables().selectedActiveTable, TableDetailsModel());
    // Kept: the grid's map, the page mode and the table chosen for a change.
    QCOMPARE(statusEntries(tables().tableStatusMap), statusBefore);
    QVERIFY(tables().hasSelectedTable);
    QCOMPARE(tables().selectedTableForChanging, serverTable("3", "Terrace & Bar"));
    // Sign-out keeps the table caches.
    QCOMPARE(boxNames(u"ActiveTables"_s), QStringList {u"Table 2"_s});
}

// The lists asked for by the user who signed out answer after the next user's own: the next user's
// lists, and the boxes, stay his.
void TestTableProvider::listsAskedForBeforeASignOutChangeNothing()
{
    server().addFault(u"/AvailableTables"_s, FakeFault::delayed(400ms));
    QCoro::Task<void> leaving = tables().getTables(m_ui);
    // The request has to reach the server before the sign-out. Otherwise the old user's refresh
    // might read the new user's tables, and the test would prove nothing.
    QTRY_COMPARE(server().requestsTo(u"/AvailableTables"_s).size(), 1);
    QVERIFY(testing::finishedWithin(LocalDatabase::signOut()));
    // The local state is cleared by hand in the steps a sign-out takes: both carts, then the order
    // provider, then the tables.
    m_orders->clearCartLocally();
    m_orders->clearActiveCartLocally();
    m_orders->logout();
    tables().logout();
    // Table 2 no longer exists, so its leftover order makes no table active, and the joint list
    // further down holds the single free table.
    server().merchant().tables = {{u"7"_s, u"B-Table 7"_s, u"2026-01-05 09:30:00"_s}};
    signIn(u"waiter"_s);
    QVERIFY(testing::finishedWithin(tables().getTables(m_ui)));

    // The late reply arrives after the new lists are in place. Within one session the reply
    // handled last wins, as the overlapping test shows; across a sign-out it must be dropped.
    QVERIFY(testing::finishedWithin(std::move(leaving)));
    QCOMPARE(names(tables().inactiveCartTables), (QStringList {u"Select a table"_s, u"B-Table 7"_s}));
    QCOMPARE(names(tables().jointTables), QStringList {u"B-Table 7"_s});
    QCOMPARE(tables().tableStatusMap.keys(), QStringList {u"7"_s});
    // The box is shared by whoever uses the terminal, so a late write from the previous user would
    // show here even if the lists in memory were right.
    QCOMPARE(boxNames(u"InactiveTables"_s), QStringList {u"B-Table 7"_s});
}

// Runs with an application object and an event loop but no window system, which the network calls
// and coroutines need and the recording screen does not go beyond.
QTEST_GUILESS_MAIN(TestTableProvider)
#include "tst_table_provider.moc"
