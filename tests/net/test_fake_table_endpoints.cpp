// The fake merchant server's tables: a table is active while a cart on it has lines, the
// merchant's rules on saving, deleting and moving orders hold, and a table's order is reached
// from every terminal, over real TLS.

#include "net/api_client.h"
#include "net/reply_envelope.h"
#include "support/await_task.h"
#include "support/fake_merchant_server.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Table calls pass the user's own posKey under pos_keys, where the sign-in request passes the
// merchant key under the same name. The extra pairs are appended after the two that identify the
// caller.
ParamPairs signedIn(const FakeMerchantServer& server, ParamPairs more = {})
{
    ParamPairs query {
        {u"pos_keys"_s, server.merchant().users.first().posKey}, {u"merchant_id"_s, server.merchant().merchantId}};
    query.append(more);
    return query;
}

} // namespace

// The client lasts for the whole run, while each test or data row gets a fresh server, so a table
// saved, moved or deleted in one row is not seen by the next.
class TestFakeTableEndpoints : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listsFollowTheCarts();
    void savingAndDeleting_data();
    void savingAndDeleting();
    void movingAnOrder_data();
    void movingAnOrder();
    void refusesAnUnknownKey();
    void aTablesOrderFromAnotherTerminal_data();
    void aTablesOrderFromAnotherTerminal();

private:
    // "code msg" of the reply, with "tables: a, b" when it lists tables.
    QString call(const QString& endpoint, ParamPairs query);
    void startServer();

    ApiClient* m_client = nullptr;
    // Null until a test creates a server. Assigning a new one destroys the server before it, along
    // with its merchant data, so no reference into that data may be kept across the change.
    std::unique_ptr<FakeMerchantServer> m_server;
};

// Registers the test CA once for the shared client, because every later call goes over TLS to a
// server with a certificate from that CA.
void TestFakeTableEndpoints::initTestCase()
{
    m_client = new ApiClient(this);
    m_client->addCaCertificates({TestCertificates::shared().caCertificate()});
}

// Sets the scene most tests start from: Table 1 is free and Table 2 is active. Call it before
// call() or signedIn(), which both use m_server.
void TestFakeTableEndpoints::startServer()
{
    FakeMerchant merchant = testMerchant();
    merchant.tables
        = {{u"1"_s, u"Table 1"_s, u"2026-01-05 09:30:00"_s}, {u"2"_s, u"Table 2"_s, u"2026-01-05 09:30:00"_s}};
    FakeCartLine line;
    line.itemId = u"501"_s;
    line.name = u"Flat white"_s;
    // A cart is keyed by terminal and table number. One line is enough to make Table 2 active, and
    // the list requests name no terminal, so the table counts as active whichever terminal holds
    // the cart.
    merchant.carts[FakeCartKey {u"till_17"_s, u"2"_s}].lines = {line};
    // A cart that was emptied leaves its table free.
    merchant.carts[FakeCartKey {u"till_23"_s, u"1"_s}];
    // The merchant is moved into the server, so from here on its data must be read and changed
    // through m_server->merchant().
    m_server = std::make_unique<FakeMerchantServer>(std::move(merchant));
    QVERIFY(m_server->isListening());
}

// Squeezes a reply into one line of text, so that a single comparison covers the code, the message
// and the tables listed. The request keeps the default method of ApiRequest.
QString TestFakeTableEndpoints::call(const QString& endpoint, ParamPairs query)
{
    ApiRequest request;
    request.path = endpoint;
    request.query = std::move(query);
    const ApiReply reply = awaitTask(m_client->send(std::move(request), m_server->baseUrl()));
    // Any other HTTP status is returned as text too, so the failed comparison shows the number and
    // the body is not parsed.
    if (reply.status != 200)
        return u"status %1"_s.arg(reply.status);
    const ReplyEnvelope envelope = ReplyEnvelope::fromBody(reply.body);
    QString text = u"%1 %2"_s.arg(envelope.code()).arg(envelope.msg());
    const auto& details = envelope.details()->as_object();
    // Only the list replies have this member, and if_contains() gives null for the others. The
    // names follow the message, hence the doubled word in "1 Active tables tables: Table 2".
    if (const auto* tables = details.if_contains("tables")) {
        QStringList names;
        for (const auto& table : tables->as_array())
            names.append(QString::fromUtf8(table.at("name").as_string().c_str()));
        text += u" tables: "_s + names.join(u", "_s);
    }
    return text;
}

void TestFakeTableEndpoints::listsFollowTheCarts()
{
    startServer();
    QCOMPARE(call(u"/ActiveTables"_s, signedIn(*m_server)), u"1 Active tables tables: Table 2"_s);
    QCOMPARE(call(u"/AvailableTables"_s, signedIn(*m_server)), u"1 Available tables tables: Table 1"_s);
    // Changes the live data between two requests. With no carts left, both tables must move to the
    // available list at once, so the server has to work out the state for each request.
    m_server->merchant().carts.clear();
    QCOMPARE(call(u"/ActiveTables"_s, signedIn(*m_server)), u"2 No active tables found"_s);
    QCOMPARE(call(u"/AvailableTables"_s, signedIn(*m_server)), u"1 Available tables tables: Table 1, Table 2"_s);
    // With nothing to list, the server answers with code 2 and a message, not with code 1 and an
    // empty list.
    m_server->merchant().tables.clear();
    QCOMPARE(call(u"/AvailableTables"_s, signedIn(*m_server)), u"2 No available tables found"_s);
}

// freeAfter is the reply of /AvailableTables once the call is done. It shows that an accepted
// change took effect and that a refused one left the tables as they were.
void TestFakeTableEndpoints::savingAndDeleting_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<ParamPairs>("query");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("freeAfter");

    // The blanks around the name are trimmed, while the ampersand must survive the query encoding;
    // unescaped, it would cut the name off after "Bar".
    QTest::newRow("save") << u"/saveTable"_s << ParamPairs {{u"name"_s, u" Bar & Grill "_s}}
                          << u"1 Table added successfully"_s << u"1 Available tables tables: Table 1, Bar & Grill"_s;
    // Names are compared without regard to case, and active tables count as well: Table 2 is not
    // in the available list but still blocks its name.
    QTest::newRow("save a name taken, in another case")
        << u"/saveTable"_s << ParamPairs {{u"name"_s, u"TABLE 2"_s}} << u"2 Table name already exists"_s
        << u"1 Available tables tables: Table 1"_s;
    QTest::newRow("save a blank name") << u"/saveTable"_s << ParamPairs {{u"name"_s, u"  "_s}}
                                       << u"2 Table name is required"_s << u"1 Available tables tables: Table 1"_s;
    // Table 1 is the only free table, so deleting it leaves the available list empty and gives the
    // code 2 reply.
    QTest::newRow("delete a free table") << u"/deleteTable"_s << ParamPairs {{u"id"_s, u"1"_s}}
                                         << u"1 Table deleted successfully"_s << u"2 No available tables found"_s;
    // Table 2 has a cart with a line in it and so cannot be deleted. The emptied cart on Table 1
    // does not block the deletion in the row above.
    QTest::newRow("delete an active table")
        << u"/deleteTable"_s << ParamPairs {{u"id"_s, u"2"_s}}
        << u"2 This table has an open order and cannot be deleted"_s << u"1 Available tables tables: Table 1"_s;
    QTest::newRow("delete an unknown table") << u"/deleteTable"_s << ParamPairs {{u"id"_s, u"7"_s}}
                                             << u"2 Table not found"_s << u"1 Available tables tables: Table 1"_s;
}

void TestFakeTableEndpoints::savingAndDeleting()
{
    QFETCH(QString, endpoint);
    QFETCH(ParamPairs, query);
    QFETCH(QString, reply);
    QFETCH(QString, freeAfter);

    startServer();
    // The call under test must come first, since the second request reads the state it left
    // behind.
    QCOMPARE(call(endpoint, signedIn(*m_server, query)), reply);
    QCOMPARE(call(u"/AvailableTables"_s, signedIn(*m_server)), freeAfter);
}

void TestFakeTableEndpoints::movingAnOrder_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("activeAfter");

    // The order moves from Table 2 to Table 1, and the active list changes with it. The emptied
    // cart already on Table 1 does not make the target count as taken.
    QTest::newRow("active to free") << u"1"_s << u"2"_s << u"1 Table updated successfully"_s
                                    << u"1 Active tables tables: Table 1"_s;
    // The target is Table 2, which holds the order, so the move is refused because of the target;
    // the source, Table 1, has no order to move.
    QTest::newRow("free to free") << u"2"_s << u"1"_s << u"2 The selected table already has an open order"_s
                                  << u"1 Active tables tables: Table 2"_s;
    // The table's own order makes it a taken target, so moving an order to where it already is
    // gets refused like any other taken table.
    QTest::newRow("to itself") << u"2"_s << u"2"_s << u"2 The selected table already has an open order"_s
                               << u"1 Active tables tables: Table 2"_s;
    QTest::newRow("unknown table") << u""_s << u"2"_s << u"2 Please select a valid table"_s
                                   << u"1 Active tables tables: Table 2"_s;
}

void TestFakeTableEndpoints::movingAnOrder()
{
    QFETCH(QString, to);
    QFETCH(QString, from);
    QFETCH(QString, reply);
    QFETCH(QString, activeAfter);

    startServer();
    // The destination travels as table_number and the source as old_table_number; swapping them
    // would reverse the move.
    QCOMPARE(
        call(u"/UpdateTable"_s, signedIn(*m_server, {{u"table_number"_s, to}, {u"old_table_number"_s, from}})), reply);
    QCOMPARE(call(u"/ActiveTables"_s, signedIn(*m_server)), activeAfter);
}

void TestFakeTableEndpoints::refusesAnUnknownKey()
{
    startServer();
    // The merchant id is right, so the key alone causes the refusal.
    const ParamPairs wrong {{u"pos_keys"_s, u"not-a-key"_s}, {u"merchant_id"_s, m_server->merchant().merchantId}};
    // No table name, id or number is sent, yet each endpoint complains about the key, so the key
    // must be checked before the other parameters.
    for (const QString& endpoint :
        {u"/ActiveTables"_s, u"/AvailableTables"_s, u"/saveTable"_s, u"/deleteTable"_s, u"/UpdateTable"_s})
        QCOMPARE(call(endpoint, wrong), u"2 Invalid merchant key or session, please sign in again"_s);
}

void TestFakeTableEndpoints::aTablesOrderFromAnotherTerminal_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("table");
    QTest::addColumn<ParamPairs>("more");
    // The column has the same type as the envelope's code, as QCOMPARE needs. Qt Test also checks
    // the type of each value in a row, hence the qint64(1) casts.
    QTest::addColumn<qint64>("code");
    // The lines left on the waiter's order of Table 2, and on the waiter's own counter cart.
    QTest::addColumn<int>("tableLines");
    QTest::addColumn<int>("counterLines");

    // Loading changes nothing, so both of the waiter's carts keep their one line.
    QTest::newRow("load") << u"/loadCart"_s << u"2"_s << ParamPairs {} << qint64(1) << 1 << 1;
    QTest::newRow("load, cashier") << u"/loadCart_cashier"_s << u"2"_s << ParamPairs {} << qint64(1) << 1 << 1;
    // Payment uses up the table's order, leaving 0 lines, but must not touch the waiter's counter
    // cart, which keeps its line.
    QTest::newRow("pay") << u"/payNow"_s << u"2"_s << ParamPairs {{u"payment_provider"_s, u"cod"_s}} << qint64(1) << 0
                         << 1;
    QTest::newRow("remove a line") << u"/removeCartItem"_s << u"2"_s << ParamPairs {{u"row"_s, u"0"_s}} << qint64(1)
                                   << 0 << 1;
    QTest::newRow("remove a line, cashier") << u"/removeCartItem_cahier_for_waiterorder"_s << u"2"_s
                                            << ParamPairs {{u"row"_s, u"0"_s}} << qint64(1) << 0 << 1;
    // Marking a line as printed leaves the counts at 1 and 1, so the test also checks the flag on
    // the line itself.
    QTest::newRow("report printed") << u"/UpdatePrintedItem"_s << u"2"_s << ParamPairs {{u"row"_s, u"0"_s}} << qint64(1)
                                    << 1 << 1;
    QTest::newRow("clear") << u"/clearCart"_s << u"2"_s << ParamPairs {} << qint64(1) << 0 << 1;
    QTest::newRow("voucher") << u"/applyVoucher"_s << u"2"_s << ParamPairs {{u"voucher_name"_s, u"TEN"_s}} << qint64(1)
                             << 1 << 1;
    // The counter's cart stays the terminal's own.
    QTest::newRow("counter load") << u"/loadCart"_s << u""_s << ParamPairs {} << qint64(2) << 1 << 1;
    // The cashier's terminal has no counter cart, so there is nothing to pay. The waiter's counter
    // order must be neither found nor used up.
    QTest::newRow("counter pay") << u"/payNow"_s << u""_s << ParamPairs {{u"payment_provider"_s, u"cod"_s}} << qint64(2)
                                 << 1 << 1;
}

void TestFakeTableEndpoints::aTablesOrderFromAnotherTerminal()
{
    QFETCH(QString, endpoint);
    QFETCH(QString, table);
    QFETCH(ParamPairs, more);
    QFETCH(qint64, code);
    QFETCH(int, tableLines);
    QFETCH(int, counterLines);

    // The waiter's terminal started the order of Table 2 and a counter cart; the cashier's asks.
    FakeMerchant merchant = testMerchant();
    merchant.tables = {{u"2"_s, u"Table 2"_s, u"2026-01-05 09:30:00"_s}};
    // The payment rows name the provider cod and the voucher row names TEN, so both must exist
    // here for those calls to succeed.
    merchant.paymentOptions = {{u"cod"_s, u"Cash"_s, QString()}};
    merchant.vouchers = {{u"TEN"_s, 10.0}};
    FakeCartLine line;
    // The rows that remove or mark a line refer to it by this row id.
    line.rowId = u"0"_s;
    line.itemId = u"501"_s;
    line.name = u"Flat white"_s;
    line.normalPrice = line.discountedPrice = 4.5;
    const QString waiterTill = u"till-w_23"_s;
    merchant.carts[FakeCartKey {waiterTill, u"2"_s}].lines = {line};
    // The same line goes into a second cart of the same terminal. A call that mixed up the table
    // and the counter would change the wrong count.
    merchant.carts[FakeCartKey {waiterTill, QString()}].lines = {line};
    m_server = std::make_unique<FakeMerchantServer>(std::move(merchant));
    QVERIFY(m_server->isListening());

    // Looked up in the server's copy, because the local merchant has been moved from by now.
    const FakeUser& cashier = *m_server->merchant().userByName(u"cashier.amy"_s);
    // Differs from the waiter's terminal, so a server that looked up carts by terminal alone would
    // not find the order on Table 2.
    const QString cashierTill = u"till-c_"_s + cashier.posUserId;
    ParamPairs query {{u"pos_keys"_s, cashier.posKey}, {u"merchant_id"_s, m_server->merchant().merchantId},
        {u"pos_user_id"_s, cashier.posUserId}, {u"device_id"_s, cashierTill}, {u"device_uiid"_s, cashierTill},
        {u"table_number"_s, table}};
    query.append(more);
    ApiRequest request;
    request.path = endpoint;
    request.query = std::move(query);
    const ApiReply reply = awaitTask(m_client->send(std::move(request), m_server->baseUrl()));
    QCOMPARE(reply.status, 200);
    QCOMPARE(ReplyEnvelope::fromBody(reply.body).code(), code);

    const auto& carts = m_server->merchant().carts;
    // A missing cart counts as 0 lines, so it makes no difference whether the server empties a
    // cart or removes it. find() is used because operator[] would create the cart being looked
    // for.
    const auto linesOf = [&carts](const FakeCartKey& key) {
        const auto cart = carts.find(key);
        return cart == carts.end() ? 0 : int(cart->second.lines.size());
    };
    QCOMPARE(linesOf({waiterTill, u"2"_s}), tableLines);
    QCOMPARE(linesOf({waiterTill, QString()}), counterLines);
    // Nothing is served from, or left in, a cart of the cashier's own terminal.
    QCOMPARE(linesOf({cashierTill, u"2"_s}) + linesOf({cashierTill, QString()}), 0);
    if (endpoint == u"/UpdatePrintedItem"_s)
        QCOMPARE(carts.at({waiterTill, u"2"_s}).lines.first().isPrinted, qint64(1));
    // Applying a voucher leaves the line counts alone, so its effect is checked on the waiter's
    // cart, where the order lives.
    if (endpoint == u"/applyVoucher"_s)
        QVERIFY(carts.at({waiterTill, u"2"_s}).voucher.has_value());
    // Applies to the table payment alone, since the counter payment is refused with code 2.
    // value(0) gives a default order if none was placed, so the comparison fails cleanly instead
    // of reading past the end.
    if (endpoint == u"/payNow"_s && code == 1)
        QCOMPARE(m_server->merchant().placedOrders.value(0).tableNumber, u"2"_s);
}

QTEST_GUILESS_MAIN(TestFakeTableEndpoints)
#include "test_fake_table_endpoints.moc"
