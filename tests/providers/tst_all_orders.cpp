// Today's orders and one order's details, loaded from the fake merchant server, which answers from the
// orders it has placed: the requests, every reply branch with its sound and bar, the line working of the
// stored row, the popup closed on every path, and sign-out while a load is out.

#include "order_engine_fixture.h"

#include "model/json.h"
#include "providers/all_orders_provider.h"
#include "support/json_writer.h"

#include <boost/json/serialize.hpp>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The messages are spelled out here in full, so a change of wording in the provider fails the
// tests.
const QString listFailed
    = u"Something went wrong while getting all orders for today. Please check internet connectivity & try again."_s;
const QString detailsFailed
    = u"Something went wrong while fetching order details. Please check internet connectivity & try again."_s;
// This text comes with the success sound when there is no data and with the failure sound on code
// 2.
const QString noOrders = u"No orders placed today yet."_s;

// The group's name is made from its id, so group "30" is called "Extras 30".
FakeCartAddon addon(const QString& group, const QString& id, const QString& name, const QString& price, qint64 qty)
{
    return {group, id, name, u"Extras "_s + group, price, qty};
}

QStringList orderIds(const QList<OrdersModel>& rows)
{
    QStringList ids;
    for (const OrdersModel& row : rows)
        ids << row.order_id;
    return ids;
}

// The events with the popups' numbers left out, for checks that do not count the popups opened before.
QStringList unnumbered(QStringList events)
{
    // "popup 12 open" becomes "popup open". The pattern is tied to the start of the event, so a
    // bar whose text holds a number stays as it is.
    static const QRegularExpression number(uR"(^popup \d+ )"_s);
    for (QString& event : events)
        event.replace(number, u"popup "_s);
    return events;
}

// A missing map gives an empty list. A key that is not a text becomes an empty string, so it shows
// up as a mismatch instead of vanishing. The keys keep the map's own order, which the callers
// check.
QStringList keysOf(const std::optional<BoxValue::Map>& map)
{
    QStringList keys;
    for (const auto& [key, value] : map.value_or(BoxValue::Map {}))
        keys << (key.getIf<QString>() ? *key.getIf<QString>() : QString());
    return keys;
}

} // namespace

// Lets QTest use FakeFault as a column type. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(FakeFault)

class TestAllOrders : public QObject, public OrderEngineFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every data row, so each row gets a new server, new
    // providers and an empty event list to start from.
    void init();
    void cleanup();

    void amountsAndSigns_data();
    void amountsAndSigns();
    void requestsCarryTheirFieldsInOrder();
    void listReplies_data();
    void listReplies();
    void detailsWorkEveryLine();
    void detailsFailuresKeepTheOrderOpenedBefore_data();
    void detailsFailuresKeepTheOrderOpenedBefore();
    void signOutWhileALoadIsOut();
    void logoutResetsEverythingSilently();
    void placingWithoutAReadableReply_data();
    void placingWithoutAReadableReply();

private:
    // Two orders of the signed-in cashier and one of the waiter; the first has add-on groups "30", "4", "12".
    void placeOrders();
    // The details reply of the first order with a change made to its JSON.
    QByteArray firstOrderReply(const std::function<void(boost::json::object&)>& change);

    // Made after the fixture's providers and released before them, because it works through the
    // fixture's m_api.
    std::unique_ptr<AllOrdersProvider> m_orders;
};

void TestAllOrders::init()
{
    setUp();
    m_orders = std::make_unique<AllOrdersProvider>();
    m_orders->attach(m_api.get());
    // detailsWorkEveryLine() measures against this value, so the two have to change together.
    m_orders->detailsHoldTime = 300ms;
}

void TestAllOrders::cleanup()
{
    // A load still running uses m_orders, so the requests must have ended before it is released.
    QVERIFY(requestsSettled(*m_api));
    m_orders.reset();
    tearDown();
}

// The totals are chosen to add up: the first order is 11.25 for the coffee line and 10.00 for item
// 99, which makes 21.25. With the second order's 3.00 the cashier's day comes to 24.25, the total
// listReplies() expects; the waiter's order must not count.
void TestAllOrders::placeOrders()
{
    FakeMerchant& merchant = m_server->merchant();
    FakeCartLine coffee = serverLine(u"0"_s, u"41"_s, 2, 4.0);
    coffee.name = u"Flat white &amp; foam"_s;
    coffee.cookingRef = u"Extra hot"_s;
    // Four add-ons fall into three groups, with "4" coming back after "12". The order 30, 4, 12 is
    // neither the numeric nor the alphabetical one, so a reader that sorts the groups is noticed.
    // The bracket in "Oat milk]" would trip a reader that looks for the end of a list by its
    // bracket.
    coffee.addons = {addon(u"30"_s, u"301"_s, u"Oat milk]"_s, u"0.75"_s, 1),
        addon(u"4"_s, u"41"_s, u"Vanilla"_s, u"0.50"_s, 2), addon(u"12"_s, u"121"_s, u"Extra shot"_s, u"1.00"_s, 1),
        addon(u"4"_s, u"42"_s, u"Caramel"_s, u"0.50"_s, 1)};
    // Item 99 is not in the shop's catalogue; detailsWorkEveryLine() stores it locally without a
    // photo.
    FakeCartLine cheese = serverLine(u"1"_s, u"99"_s, 1, 10.0);
    FakePlacedOrder first;
    first.orderId = u"1052"_s;
    first.posUserId = m_user.pos_user_id;
    first.deviceId = ownDevice();
    first.paymentProvider = u"cod"_s;
    first.customerName = u"Ann Lee"_s;
    first.lines = {coffee, cheese};
    first.totalWithTax = u"21.25"_s;
    // The copy keeps the cashier, the device and the payment provider; the name is cleared so that
    // the list has to show "Walk-in".
    FakePlacedOrder second = first;
    second.orderId = u"1053"_s;
    second.customerName.clear();
    second.lines = {serverLine(u"0"_s, u"42"_s, 1, 3.0)};
    second.totalWithTax = u"3.00"_s;
    FakePlacedOrder waiters = second;
    waiters.orderId = u"1054"_s;
    // Only the staff member differs from the second order, so nothing else can explain why the
    // cashier's list leaves it out or its details are refused.
    waiters.posUserId = merchant.userByName(u"waiter.bob"_s)->posUserId;
    merchant.placedOrders = {first, second, waiters};
}

// Starts from the reply the server would give and passes the parsed order to "change", so a test
// breaks one spot and leaves the rest valid. placeOrders() has to run first, because the first
// placed order is taken without a check.
QByteArray TestAllOrders::firstOrderReply(const std::function<void(boost::json::object&)>& change)
{
    FakeMerchant& merchant = m_server->merchant();
    const QByteArray detail
        = placedOrderDetail(merchant, merchant.placedOrders.first(), *merchant.userByName(u"cashier.amy"_s));
    boost::json::value order = parseJson(detail);
    change(order.as_object());
    JsonWriter json;
    json.beginObject().member(u"code", 1).member(u"msg", u"OK").key(u"details").beginObject().key(u"data");
    // The changed order is already JSON, so it goes in raw; written as a text member it would
    // arrive quoted.
    json.raw(QByteArray::fromStdString(boost::json::serialize(order))).endObject().endObject();
    return json.text();
}

// The expected sign is an entity up to and including its semicolon, or else the text before the
// first blank, or else the whole text. The amount must not pick up the digits of the entity:
// "&#36;12.50" is 12.5, not 36.
void TestAllOrders::amountsAndSigns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("listSign");
    QTest::newRow("entity") << u"&#36;12.50"_s << 12.5 << u"&#36;"_s << u"&#36;"_s;
    QTest::newRow("sign and blank") << u"$ 3.00"_s << 3.0 << u"$"_s << u"$"_s;
    QTest::newRow("euro and blank") << u"€ 25.00"_s << 25.0 << u"€"_s << u"€"_s;
    // With neither an entity nor a blank to end the sign, the whole text counts as the sign.
    QTest::newRow("bare amount is its number") << u"10.00"_s << 10.0 << u"10.00"_s << u"10.00"_s;
    QTest::newRow("entity then a second part") << u"&#36;4.50;x"_s << 4.5 << u"&#36;"_s << u"&#36;"_s;
    QTest::newRow("blank then more") << u"NZ 7.25 incl"_s << 7.25 << u"NZ"_s << u"NZ"_s;
    QTest::newRow("no number") << u"&#36;free"_s << 0.0 << u"&#36;"_s << u"&#36;"_s;
    QTest::newRow("sign alone") << u"&#36;"_s << 0.0 << u"&#36;"_s << u"&#36;"_s;
    // This is the one row where the two sign functions differ: getCurrencySign() stays empty,
    // while the list needs something to show.
    QTest::newRow("empty: the list falls back to $") << u""_s << 0.0 << u""_s << u"$"_s;
}

void TestAllOrders::amountsAndSigns()
{
    QFETCH(QString, text);
    QFETCH(double, amount);
    QFETCH(QString, sign);
    QFETCH(QString, listSign);
    QCOMPARE(orderstexts::amountOf(text), amount);
    QCOMPARE(AllOrdersProvider::getCurrencySign(text), sign);
    QCOMPARE(orderstexts::listCurrencySign(text), listSign);
}

void TestAllOrders::requestsCarryTheirFieldsInOrder()
{
    // Order 1053 has to exist on the server, or the details request below would be answered with a
    // failure.
    placeOrders();
    awaitTask(m_orders->getAllOrdersOfTodayForCashier(m_ui));
    QVERIFY(awaitTask(m_orders->getOrdersDetailsForCashier(m_ui, u"1053"_s)));
    const QList<RecordedRequest> sent = m_server->requests();
    QCOMPARE(sent.size(), 2);
    const QString device = ownDevice();
    // The pairs are compared as lists, so their order counts as well as their values. The details
    // request puts "id" between the user's fields and the device's, hence the two halves.
    const DecodedPairs user {
        {u"pos_keys"_s, m_user.pos_key}, {u"merchant_id"_s, m_user.merchant_id}, {u"pos_user_id"_s, u"17"_s}};
    const DecodedPairs rest {{u"device_id"_s, device}, {u"device_uiid"_s, device}, {u"device_platform"_s, u"windows"_s},
        {u"code_version"_s, u"2.3"_s}};
    QCOMPARE(sent[0].method, QByteArray("POST"));
    QCOMPARE(sent[0].endpoint, u"/getallOrderslisttodaybycashier"_s);
    QCOMPARE(sent[0].query, user + rest);
    // Although the method is POST, the fields travel in the query and the body stays empty.
    QVERIFY(sent[0].rawBody.isEmpty());
    QCOMPARE(sent[1].endpoint, u"/getOrderDetails"_s);
    QCOMPARE(sent[1].query, user + DecodedPairs({{u"id"_s, u"1053"_s}}) + rest);
    QVERIFY(sent[1].rawBody.isEmpty());
}

void TestAllOrders::listReplies_data()
{
    // Without a fault the fake server answers from its placed orders; with one, the fault decides
    // the reply even where orders were placed.
    QTest::addColumn<std::optional<FakeFault>>("fault");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("sign");
    // An empty list stands for a load that ends without sound or bar; listReplies() also decides
    // by it what the returned list must be.
    QTest::addColumn<QStringList>("events");
    const QStringList before {u"900"_s};
    const QStringList failed {u"sound failure"_s, bar(listFailed)};
    const auto body = [](const char* text) { return std::optional(FakeFault::withBody(text)); };
    // Before each load the list holds order 900 at 99.00 in euros.
    QTest::newRow("the cashier's own orders")
        << std::optional<FakeFault>() << true << QStringList {u"1052"_s, u"1053"_s} << 24.25 << u"&#36;"_s
        << QStringList {};
    // The list and the total are cleared, but the euro sign stays, as there is no row to take a
    // new one from.
    QTest::newRow("none yet: no data") << std::optional<FakeFault>() << false << QStringList {} << 0.0 << u"€"_s
                                       << QStringList {u"sound success"_s, bar(noOrders)};
    // The total is taken from the reply even with no rows beside it, so 5.5 replaces 99.
    QTest::newRow("an empty list keeps the sign")
        << body(R"({"code":1,"msg":"OK","details":{"total_sale":5.5,"data":[]}})") << false << QStringList {} << 5.5
        << u"€"_s << QStringList {};
    // The cashier reads the same text as for an empty day, but this reply counts as a failure and
    // replaces nothing.
    QTest::newRow("code 2 keeps the list") << body(R"({"code":2,"msg":"Nothing","details":{}})") << true << before
                                           << 99.0 << u"€"_s << QStringList {u"sound failure"_s, bar(noOrders)};
    QTest::newRow("status 500") << std::optional(FakeFault::withStatus(500)) << true << before << 99.0 << u"€"_s
                                << failed;
    QTest::newRow("dropped connection") << std::optional(FakeFault::dropped()) << true << before << 99.0 << u"€"_s
                                        << failed;
    QTest::newRow("not JSON") << body("<html>busy</html>") << true << before << 99.0 << u"€"_s << failed;
    // From here on the replies are valid JSON with one field missing or of the wrong type. Texts
    // are not converted to numbers, so "1" is no code and no total, and the state before the load
    // has to survive whole.
    QTest::newRow("no msg") << body(R"({"code":1,"details":{"total_sale":1,"data":[]}})") << true << before << 99.0
                            << u"€"_s << failed;
    QTest::newRow("code as text") << body(R"({"code":"1","msg":"OK","details":{"total_sale":1,"data":[]}})") << true
                                  << before << 99.0 << u"€"_s << failed;
    QTest::newRow("total as text") << body(R"({"code":1,"msg":"OK","details":{"total_sale":"1","data":[]}})") << true
                                   << before << 99.0 << u"€"_s << failed;
    QTest::newRow("data null") << body(R"({"code":1,"msg":"OK","details":{"total_sale":1,"data":null}})") << true
                               << before << 99.0 << u"€"_s << failed;
    // The second row's count is a text: neither the rows before it nor the new total are taken.
    QTest::newRow("a bad row changes nothing")
        << body(R"({"code":1,"msg":"OK","details":{"total_sale":7,"data":[)"
                R"({"order_id":"1","order_number":"1","customer":"A","date_created":"","merchant_name":"",)"
                R"("status":"","total_w_tax":"$ 4.00","total_qty":1},)"
                R"({"order_id":"2","order_number":"2","customer":"B","date_created":"","merchant_name":"",)"
                R"("status":"","total_w_tax":"$ 3.00","total_qty":"3"}]}})")
        << true << before << 99.0 << u"€"_s << failed;
}

void TestAllOrders::listReplies()
{
    QFETCH(std::optional<FakeFault>, fault);
    QFETCH(bool, placed);
    QFETCH(QStringList, ids);
    QFETCH(double, total);
    QFETCH(QString, sign);
    QFETCH(QStringList, events);
    if (placed)
        placeOrders();
    if (fault)
        m_server->addFault(u"/getallOrderslisttodaybycashier"_s, *fault);
    // The provider's fields are filled directly with values no reply contains, so whatever a load
    // keeps can be told from what it replaces.
    OrdersModel old;
    old.order_id = u"900"_s;
    m_orders->categoryList = {old};
    m_orders->totalSale = 99;
    m_orders->listCurrencySign = u"€"_s;
    QSignalSpy changes(m_orders.get(), &AllOrdersProvider::changed);

    const QList<OrdersModel> answered = awaitTask(m_orders->getAllOrdersOfTodayForCashier(m_ui));

    QCOMPARE(orderIds(m_orders->categoryList), ids);
    QCOMPARE(m_orders->totalSale, total);
    QCOMPARE(m_orders->listCurrencySign, sign);
    QCOMPARE(m_ui.events, events);
    // The signal comes once on every path, including the failures that leave the list as it was.
    QCOMPARE(changes.count(), 1);
    // A silent success returns the list it stored. A failure returns an empty list although
    // categoryList still holds order 900, so a caller must not take the empty result for an empty
    // day. For the "none yet" row the returned list is not checked.
    if (events.isEmpty())
        QCOMPARE(answered, m_orders->categoryList);
    else if (events.contains(u"sound failure"_s))
        QVERIFY(answered.isEmpty());
    // Only the row with the cashier's own orders has two ids. Its first order counts 3 items, 2
    // coffees and 1 of item 99; add-ons are not counted.
    if (ids.size() == 2) {
        const OrdersModel& first = m_orders->categoryList.first();
        QCOMPARE(first.order_number, u"1052"_s);
        QCOMPARE(first.customer, u"Ann Lee"_s);
        QCOMPARE(first.total_qty, 3);
        QCOMPARE(first.total_w_tax, u"&#36;21.25"_s);
        QCOMPARE(m_orders->categoryList.at(1).customer, u"Walk-in"_s);
    }
}

void TestAllOrders::detailsWorkEveryLine()
{
    placeOrders();
    // The photos come from the local catalogue and not from the reply, so it is filled first. The
    // three cases are an item with a photo (41), one held without a photo (99) and one not held at
    // all (42).
    CategoryModel coffee;
    coffee.cat_id = u"3"_s;
    awaitTask(LocalDatabase::saveCategories({coffee}));
    ItemModel withPhoto;
    withPhoto.item_id = u"41"_s;
    withPhoto.photo_url = u"https://img.example.test/41.png"_s;
    ItemModel withoutPhoto;
    withoutPhoto.item_id = u"99"_s;
    awaitTask(LocalDatabase::saveItems(u"3"_s, {withPhoto, withoutPhoto}));
    QSignalSpy changes(m_orders.get(), &AllOrdersProvider::changed);

    QElapsedTimer clock;
    // Started before the load, so the measured time covers the request and the hold time together.
    clock.start();
    // A QCoro task runs at once up to its first real wait, so the popup is already open when the
    // call returns, before any reply.
    QCoro::Task<bool> loading = m_orders->getOrdersDetailsForCashier(m_ui, u"1052"_s);
    QCOMPARE(m_ui.events, QStringList {u"popup 1 open"_s});
    QTRY_VERIFY(m_server->requestsTo(u"/getOrderDetails"_s).size() == 1);
    QVERIFY(awaitTask(std::move(loading)));
    // The loaded order keeps the popup up for its hold time after the reply.
    QVERIFY(clock.elapsed() >= 300);
    QCOMPARE(m_ui.events, (QStringList {u"popup 1 open"_s, u"popup 1 closed"_s}));
    QCOMPARE(changes.count(), 1);

    const OrderDataModel& order = m_orders->orderData;
    QVERIFY(order.order_data && order.data && order.total_details);
    QCOMPARE(order.order_data->order_id, u"1052"_s);
    QCOMPARE(m_orders->detailsCurrencySign, u"&#36;"_s);
    const QList<CartItem>& lines = order.data->json_details;
    QCOMPARE(lines.size(), 2);
    // 2 x 4.00 and the add-ons 0.75 + 2 x 0.50 + 1.00 + 0.50.
    QCOMPARE(lines[0].total_price, u"11.25"_s);
    QCOMPARE(lines[0].photo, u"https://img.example.test/41.png"_s);
    // Both maps must list the groups in the order of their first add-on, with the second "4"
    // joined to the first.
    QCOMPARE(keysOf(lines[0].sub_item), (QStringList {u"30"_s, u"4"_s, u"12"_s}));
    QCOMPARE(keysOf(lines[0].addon_qty), (QStringList {u"30"_s, u"4"_s, u"12"_s}));
    QCOMPARE(lines[1].total_price, u"10.00"_s);
    // Item 99 is held without a photo.
    QCOMPARE(lines[1].photo, u"Url Holder"_s);

    // An item that the local catalogue does not hold has no photo.
    QVERIFY(awaitTask(m_orders->getOrdersDetailsForCashier(m_ui, u"1053"_s)));
    // value(0) gives an empty item if there is no line, and that would pass this check too; the
    // price on the next line proves that the line was there.
    QCOMPARE(m_orders->orderData.data->json_details.value(0).photo, QString());
    QCOMPARE(m_orders->orderData.data->json_details.value(0).total_price, u"3.00"_s);
}

// The rows name the damage by a keyword, because Qt Test runs this function before init() has made
// the server and the orders from which the broken replies are built.
void TestAllOrders::detailsFailuresKeepTheOrderOpenedBefore_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("broken");
    // No fault is needed here: the server itself refuses the waiter's order to the cashier.
    QTest::newRow("another staff member's order") << u"1054"_s << QString();
    QTest::newRow("status 500") << u"1052"_s << u"status"_s;
    QTest::newRow("dropped connection") << u"1052"_s << u"drop"_s;
    QTest::newRow("not JSON") << u"1052"_s << u"html"_s;
    // The last three rows break the order inside an otherwise good reply, so the failure shows up
    // only while the lines are worked out.
    QTest::newRow("a line without its details entry") << u"1052"_s << u"entry"_s;
    QTest::newRow("an entry without items") << u"1052"_s << u"items"_s;
    QTest::newRow("lines that are no JSON") << u"1052"_s << u"lines"_s;
}

void TestAllOrders::detailsFailuresKeepTheOrderOpenedBefore()
{
    QFETCH(QString, id);
    QFETCH(QString, broken);
    placeOrders();
    // A first order is opened successfully, so that there is something the failed load could
    // overwrite.
    QVERIFY(awaitTask(m_orders->getOrdersDetailsForCashier(m_ui, u"1053"_s)));
    const OrderDataModel before = m_orders->orderData;
    // Both orders would give "&#36;", so a sign overwritten by mistake would go unnoticed; the
    // euro makes it visible.
    m_orders->detailsCurrencySign = u"€"_s;
    m_ui.events.clear();
    if (broken == u"status")
        m_server->addFault(u"/getOrderDetails"_s, FakeFault::withStatus(500));
    else if (broken == u"drop")
        m_server->addFault(u"/getOrderDetails"_s, FakeFault::dropped());
    else if (broken == u"html")
        m_server->addFault(u"/getOrderDetails"_s, FakeFault::withBody("<html>busy</html>"));
    else if (broken == u"entry")
        m_server->addFault(u"/getOrderDetails"_s, FakeFault::withBody(firstOrderReply([](boost::json::object& order) {
            // The order still has two lines but only one details entry, which leaves the second
            // line without a partner.
            order["order_details"].as_array().pop_back();
        })));
    else if (broken == u"items")
        m_server->addFault(u"/getOrderDetails"_s, FakeFault::withBody(firstOrderReply([](boost::json::object& order) {
            // Index 1 is the entry of the second line, so the first line can still be worked out
            // before the failure is met.
            order["order_details"].as_array()[1].as_object()["item"].as_array().clear();
        })));
    else if (broken == u"lines")
        m_server->addFault(u"/getOrderDetails"_s, FakeFault::withBody(firstOrderReply([](boost::json::object& order) {
            // json_details is a text that holds JSON of its own. The reply around it stays
            // readable, and only the second parse fails.
            order["data"].as_object()["json_details"] = "[{";
        })));
    // Made after the first load, so it counts the signal of the failing one alone.
    QSignalSpy changes(m_orders.get(), &AllOrdersProvider::changed);

    QVERIFY(!awaitTask(m_orders->getOrdersDetailsForCashier(m_ui, id)));

    QCOMPARE(unnumbered(m_ui.events),
        (QStringList {u"popup open"_s, u"popup closed"_s, u"sound failure"_s, bar(detailsFailed)}));
    // The popup closes before the failure is announced, and neither the order nor its sign has
    // been touched, not even in part.
    QCOMPARE(m_orders->orderData, before);
    QCOMPARE(m_orders->detailsCurrencySign, u"€"_s);
    QCOMPARE(changes.count(), 1);
}

void TestAllOrders::signOutWhileALoadIsOut()
{
    placeOrders();
    // Both replies are held back for 300 ms, which leaves time to sign out while the loads wait
    // for them.
    m_server->addFault(u"/getallOrderslisttodaybycashier"_s, FakeFault::delayed(300ms));
    m_server->addFault(u"/getOrderDetails"_s, FakeFault::delayed(300ms));
    QSignalSpy changes(m_orders.get(), &AllOrdersProvider::changed);
    // The tasks are kept and not awaited yet, so both loads are under way at the same time.
    QCoro::Task<QList<OrdersModel>> list = m_orders->getAllOrdersOfTodayForCashier(m_ui);
    QCoro::Task<bool> details = m_orders->getOrdersDetailsForCashier(m_ui, u"1052"_s);
    // Signing out before the requests have reached the server would test a different case, so both
    // are waited for.
    QTRY_COMPARE(m_server->requests().size(), 2);
    m_orders->logout();

    // Both tasks still have to finish after the sign-out, with an empty list and false, so that a
    // caller waiting on them is not left hanging.
    QVERIFY(awaitTask(std::move(list)).isEmpty());
    QVERIFY(!awaitTask(std::move(details)));
    // The next user sees nothing of the previous one's orders; only the popup went.
    QVERIFY(m_orders->categoryList.isEmpty());
    QCOMPARE(m_orders->totalSale, 0.0);
    QVERIFY(m_orders->listCurrencySign.isEmpty());
    QCOMPARE(m_orders->orderData, OrderDataModel {});
    QVERIFY(m_orders->detailsCurrencySign.isEmpty());
    // The popup opened by the details load is closed, but no failure sound or bar follows, since
    // the sign-out is no error.
    QCOMPARE(m_ui.events, (QStringList {u"popup 1 open"_s, u"popup 1 closed"_s}));
    // The late replies must not signal either, although a failed load otherwise does.
    QCOMPARE(changes.count(), 0);

    // A load started after the sign-out fills the list again.
    awaitTask(m_orders->getAllOrdersOfTodayForCashier(m_ui));
    QCOMPARE(orderIds(m_orders->categoryList), (QStringList {u"1052"_s, u"1053"_s}));
}

void TestAllOrders::logoutResetsEverythingSilently()
{
    placeOrders();
    awaitTask(m_orders->getAllOrdersOfTodayForCashier(m_ui));
    QVERIFY(awaitTask(m_orders->getOrdersDetailsForCashier(m_ui, u"1052"_s)));
    QVERIFY(!m_orders->categoryList.isEmpty());
    // Made after the two loads, so a count of 0 speaks of logout() alone.
    QSignalSpy changes(m_orders.get(), &AllOrdersProvider::changed);
    m_orders->logout();
    QVERIFY(m_orders->categoryList.isEmpty());
    QCOMPARE(m_orders->totalSale, 0.0);
    QVERIFY(m_orders->listCurrencySign.isEmpty());
    QCOMPARE(m_orders->orderData, OrderDataModel {});
    QVERIFY(m_orders->orderData.order_details.isEmpty());
    QVERIFY(m_orders->orderData.timezone.isEmpty());
    QVERIFY(m_orders->detailsCurrencySign.isEmpty());
    // Code that shows the orders cannot learn of a sign-out from changed(); it has to react to the
    // sign-out by itself.
    QCOMPARE(changes.count(), 0);
}

void TestAllOrders::placingWithoutAReadableReply_data()
{
    QTest::addColumn<FakeFault>("fault");
    // Tells whether the merchant handled the lost request; the expected number of orders and of
    // list requests is worked out from it.
    QTest::addColumn<bool>("placedByTheLostRequest");
    // An order of the sale's total before it: none, "here" (placed from this terminal) or "earlier"
    // (placed before the terminal was started, so it knows nothing of it).
    QTest::addColumn<QString>("sameTotalBefore");
    // One more request of the check that fails ("" none).
    QTest::addColumn<QString>("failingCheck");
    // How the check ends: "placed", "not placed" or "unknown".
    QTest::addColumn<QString>("outcome");
    // The server places the order and answers only after the terminal has stopped waiting.
    const FakeFault late = FakeFault::delayed(2s).afterHandling();
    QTest::newRow("reply after the time-out") << late << true << u""_s << u""_s << u"placed"_s;
    QTest::newRow("unreadable reply of a placed order")
        << FakeFault::withBody("<html>502</html>").afterHandling() << true << u""_s << u""_s << u"placed"_s;
    QTest::newRow("dropped before placing") << FakeFault::dropped() << false << u""_s << u""_s << u"not placed"_s;
    // An order of the same total is not taken for the lost one: the cart still on the server says
    // that the sale was not placed, whoever placed the other order.
    QTest::newRow("an order of the same total from here")
        << FakeFault::dropped() << false << u"here"_s << u""_s << u"not placed"_s;
    QTest::newRow("an order of the same total from before a restart")
        << FakeFault::dropped() << false << u"earlier"_s << u""_s << u"not placed"_s;
    QTest::newRow("placed, beside an earlier order of the same total")
        << late << true << u"earlier"_s << u""_s << u"placed"_s;
    // Where the check cannot be made, the cashier is told neither way.
    QTest::newRow("placed, today's orders cannot be read")
        << late << true << u""_s << u"/getallOrderslisttodaybycashier"_s << u"unknown"_s;
    QTest::newRow("not placed, the cart cannot be read")
        << FakeFault::dropped() << false << u""_s << u"/loadCart"_s << u"unknown"_s;
}

// Loses the reply to a payment and follows how the terminal finds out what became of the sale. The
// cart is read again first: if it still holds the sale, nothing was placed. If it is gone, today's
// orders are searched for the order's number. If either request fails, the result stays unknown.
void TestAllOrders::placingWithoutAReadableReply()
{
    QFETCH(FakeFault, fault);
    QFETCH(bool, placedByTheLostRequest);
    QFETCH(QString, sameTotalBefore);
    QFETCH(QString, failingCheck);
    QFETCH(QString, outcome);
    const QString unknown
        = u"The server did not confirm the order. Checking today's orders before another order can be placed."_s;
    m_server->merchant().paymentOptions = {{u"cod"_s, u"Cash"_s, u"https://cdn.example/cash.png"_s}};
    // The order provider reads today's orders through this function, which links it to the
    // m_orders of this test.
    m_order->setTodaysOrdersLoader([this](Ui& context) { return m_orders->readTodaysOrders(context); });
    // Has to stay below the 2 s of the late reply and above what an ordinary loopback request
    // takes.
    m_api->setTransferTimeout(500ms);
    // Puts 2 x 4.50 = 9.00 in the server's cart, loads it and picks the first payment option. It
    // runs again for the sale under test, as the order placed "here" has used up the first cart.
    const auto prepareSale = [this] {
        seedCart(ownDevice(), {}, {serverLine(u"0"_s, u"41"_s, 2, 4.5)});
        awaitTask(m_order->loadCart(m_ui));
        QCOMPARE(m_order->onlineCartItems->size(), 1);
        awaitTask(m_order->getPaymentOptionsList(m_ui, true));
        m_order->selectPaymentOption(0, m_order->paymentOptionsList.value(0));
    };
    if (sameTotalBefore == u"here") {
        prepareSale();
        awaitTask(m_order->placeOrder(m_ui, {}));
        QCOMPARE(m_server->merchant().placedOrders.size(), 1);
        // What the first order started must be over before the faults are added, or one of its
        // requests could meet them.
        QVERIFY(requestsSettled(*m_api));
    } else if (sameTotalBefore == u"earlier") {
        FakePlacedOrder earlier;
        // Takes the next number from the server's own counter, so the order placed later cannot
        // get the same one.
        earlier.orderId = QString::number(m_server->merchant().nextOrderId++);
        earlier.posUserId = m_user.pos_user_id;
        earlier.deviceId = ownDevice();
        earlier.paymentProvider = u"cod"_s;
        earlier.lines = {serverLine(u"0"_s, u"41"_s, 2, 4.5)};
        // Equal to the total of prepareSale(), so the total alone cannot tell this order from the
        // lost one.
        earlier.totalWithTax = u"9.00"_s;
        m_server->merchant().placedOrders.append(earlier);
    }
    // Counted after the earlier order and before the sale under test, so that the sale accounts
    // for exactly one more.
    const qsizetype before = m_server->merchant().placedOrders.size();
    prepareSale();
    m_ui.events.clear();
    // Added only now, because the order placed "here" also goes through /payNow and would have met
    // the fault.
    m_server->addFault(u"/payNow"_s, fault);
    if (!failingCheck.isEmpty())
        m_server->addFault(failingCheck, FakeFault::dropped());

    awaitTask(m_order->placeOrder(m_ui, {}));

    // Whatever the outcome, the terminal must be free to place an order again.
    QVERIFY(!m_order->isPlacingOrder());
    const QStringList events = unnumbered(m_ui.events);
    // These four events are the same in every row; what the check found follows after them.
    QCOMPARE(events.mid(0, 4), (QStringList {u"popup open"_s, u"popup closed"_s, u"sound failure"_s, bar(unknown)}));
    // The cart was read again, and today's orders looked through unless the cart still held the sale.
    QVERIFY(!m_server->requestsTo(u"/loadCart"_s).isEmpty());
    // The list request is expected only when the cart was found gone: once for the late rows and
    // not at all for the dropped ones. It counts even when its reply is lost, since the server has
    // received it by then.
    const bool cartTaken = placedByTheLostRequest && failingCheck != u"/loadCart";
    QCOMPARE(m_server->requestsTo(u"/getallOrderslisttodaybycashier"_s).size(), cartTaken ? 1 : 0);
    const qsizetype after = before + (placedByTheLostRequest ? 1 : 0);
    QCOMPARE(m_server->merchant().placedOrders.size(), after);
    const QStringList end = events.mid(events.size() - 2);
    if (outcome == u"placed") {
        // The lost order is the last one placed, so the number shown must be its own and not that
        // of the earlier order with the same total.
        const QString number = m_server->merchant().placedOrders.last().orderId;
        QCOMPARE(end, (QStringList {u"sound success"_s, greenBar(u"The order was placed (Order #%1)."_s.arg(number))}));
        QCOMPARE(m_order->orderId, number);
        QVERIFY(m_order->onlineCartItems->isEmpty());
        QCOMPARE(m_order->paymentProvider, QString());
    } else if (outcome == u"not placed") {
        QCOMPARE(end, (QStringList {u"sound failure"_s, bar(u"The order was not placed. Please confirm again."_s)}));
        // The cart and the chosen payment stay, so the cashier can confirm again without entering
        // anything.
        QCOMPARE(m_order->onlineCartItems->size(), 1);
        QCOMPARE(m_order->paymentProvider, u"cod"_s);
    } else {
        // Here only the message is checked, since the cart may or may not still stand for an open
        // sale.
        QCOMPARE(end,
            (QStringList {u"sound failure"_s,
                bar(u"The order could not be checked. Look for it in All orders before you confirm again."_s)}));
    }

    // Another Confirm places the sale once at most: a placed sale's cart is gone on the server.
    QVERIFY(requestsSettled(*m_api));
    // Both ways lead to before + 1: a sale that was placed adds nothing on the second Confirm, and
    // one that was not is placed now.
    awaitTask(m_order->placeOrder(m_ui, {}));
    QVERIFY(requestsSettled(*m_api, 5000));
    QCOMPARE(m_server->merchant().placedOrders.size(), before + 1);
}

// Runs on a QCoreApplication, so the tests need no display; the Ui they pass in only records what
// it is asked.
QTEST_GUILESS_MAIN(TestAllOrders)
#include "tst_all_orders.moc"
