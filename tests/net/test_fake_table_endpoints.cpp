// The fake merchant server's tables: a table is active while a cart on it has lines, and the
// merchant's rules on saving, deleting and moving orders hold, over real TLS.

#include "net/api_client.h"
#include "net/reply_envelope.h"
#include "support/await_task.h"
#include "support/fake_merchant_server.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

ParamPairs signedIn(const FakeMerchantServer& server, ParamPairs more = {})
{
    ParamPairs query {
        {u"pos_keys"_s, server.merchant().users.first().posKey}, {u"merchant_id"_s, server.merchant().merchantId}};
    query.append(more);
    return query;
}

} // namespace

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

private:
    // "code msg" of the reply, with "tables: a, b" when it lists tables.
    QString call(const QString& endpoint, ParamPairs query);
    void startServer();

    ApiClient* m_client = nullptr;
    std::unique_ptr<FakeMerchantServer> m_server;
};

void TestFakeTableEndpoints::initTestCase()
{
    m_client = new ApiClient(this);
    m_client->addCaCertificates({TestCertificates::shared().caCertificate()});
}

void TestFakeTableEndpoints::startServer()
{
    FakeMerchant merchant = testMerchant();
    merchant.tables
        = {{u"1"_s, u"Table 1"_s, u"2026-01-05 09:30:00"_s}, {u"2"_s, u"Table 2"_s, u"2026-01-05 09:30:00"_s}};
    FakeCartLine line;
    line.itemId = u"501"_s;
    line.name = u"Flat white"_s;
    merchant.carts[FakeCartKey {u"till_17"_s, u"2"_s}].lines = {line};
    // A cart that was emptied leaves its table free.
    merchant.carts[FakeCartKey {u"till_23"_s, u"1"_s}];
    m_server = std::make_unique<FakeMerchantServer>(std::move(merchant));
    QVERIFY(m_server->isListening());
}

QString TestFakeTableEndpoints::call(const QString& endpoint, ParamPairs query)
{
    ApiRequest request;
    request.path = endpoint;
    request.query = std::move(query);
    const ApiReply reply = awaitTask(m_client->send(std::move(request), m_server->baseUrl()));
    if (reply.status != 200)
        return u"status %1"_s.arg(reply.status);
    const ReplyEnvelope envelope = ReplyEnvelope::fromBody(reply.body);
    QString text = u"%1 %2"_s.arg(envelope.code()).arg(envelope.msg());
    const auto& details = envelope.details()->as_object();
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
    m_server->merchant().carts.clear();
    QCOMPARE(call(u"/ActiveTables"_s, signedIn(*m_server)), u"2 No active tables found"_s);
    QCOMPARE(call(u"/AvailableTables"_s, signedIn(*m_server)), u"1 Available tables tables: Table 1, Table 2"_s);
    m_server->merchant().tables.clear();
    QCOMPARE(call(u"/AvailableTables"_s, signedIn(*m_server)), u"2 No available tables found"_s);
}

void TestFakeTableEndpoints::savingAndDeleting_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<ParamPairs>("query");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("freeAfter");

    QTest::newRow("save") << u"/saveTable"_s << ParamPairs {{u"name"_s, u" Bar & Grill "_s}}
                          << u"1 Table added successfully"_s << u"1 Available tables tables: Table 1, Bar & Grill"_s;
    QTest::newRow("save a name taken, in another case")
        << u"/saveTable"_s << ParamPairs {{u"name"_s, u"TABLE 2"_s}} << u"2 Table name already exists"_s
        << u"1 Available tables tables: Table 1"_s;
    QTest::newRow("save a blank name") << u"/saveTable"_s << ParamPairs {{u"name"_s, u"  "_s}}
                                       << u"2 Table name is required"_s << u"1 Available tables tables: Table 1"_s;
    QTest::newRow("delete a free table") << u"/deleteTable"_s << ParamPairs {{u"id"_s, u"1"_s}}
                                         << u"1 Table deleted successfully"_s << u"2 No available tables found"_s;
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
    QCOMPARE(call(endpoint, signedIn(*m_server, query)), reply);
    QCOMPARE(call(u"/AvailableTables"_s, signedIn(*m_server)), freeAfter);
}

void TestFakeTableEndpoints::movingAnOrder_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("activeAfter");

    QTest::newRow("active to free") << u"1"_s << u"2"_s << u"1 Table updated successfully"_s
                                    << u"1 Active tables tables: Table 1"_s;
    QTest::newRow("free to free") << u"2"_s << u"1"_s << u"2 The selected table already has an open order"_s
                                  << u"1 Active tables tables: Table 2"_s;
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
    QCOMPARE(
        call(u"/UpdateTable"_s, signedIn(*m_server, {{u"table_number"_s, to}, {u"old_table_number"_s, from}})), reply);
    QCOMPARE(call(u"/ActiveTables"_s, signedIn(*m_server)), activeAfter);
}

void TestFakeTableEndpoints::refusesAnUnknownKey()
{
    startServer();
    const ParamPairs wrong {{u"pos_keys"_s, u"not-a-key"_s}, {u"merchant_id"_s, m_server->merchant().merchantId}};
    for (const QString& endpoint :
        {u"/ActiveTables"_s, u"/AvailableTables"_s, u"/saveTable"_s, u"/deleteTable"_s, u"/UpdateTable"_s})
        QCOMPARE(call(endpoint, wrong), u"2 Invalid merchant key or session, please sign in again"_s);
}

QTEST_GUILESS_MAIN(TestFakeTableEndpoints)
#include "test_fake_table_endpoints.moc"
