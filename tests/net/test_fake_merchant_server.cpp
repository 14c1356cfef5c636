// The fake merchant server itself: how it decodes and records requests, its sign-in, its
// literal JSON, and each scripted fault, driven by the real request layer over TLS.

#include "net/api_client.h"
#include "net/reply_envelope.h"
#include "support/await_task.h"
#include "support/fake_merchant_server.h"
#include "support/json_writer.h"

#include <QSignalSpy>
#include <QSslSocket>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Puts every sign-in parameter in the query and leaves the form pairs empty, so the server has to
// find the credentials in the URL. The device fields are fixed; a test varies just the merchant
// key, the user name and the password.
ApiRequest loginRequest(const QString& merchantKey, const QString& username, const QString& password)
{
    return {ApiRequest::Method::Post, u"/login"_s,
        {{u"pos_keys"_s, merchantKey}, {u"device_id"_s, u"till-1"_s}, {u"device_uiid"_s, u"till-1"_s},
            {u"username"_s, username}, {u"password"_s, password}, {u"device_platform"_s, u"ios"_s},
            {u"code_version"_s, u"2.3"_s}},
        {}};
}

} // namespace

// Qt Test runs the private slots in the order declared here and feeds each test from the slot of
// the same name ending in _data. Each test that needs a server builds its own, so recorded
// requests and faults do not carry over. The client is shared, so a setting changed on it must be
// put back.
class TestFakeMerchantServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesPairs_data();
    void decodesPairs();
    void recordsEveryRequestInOrder();
    void signsIn_data();
    void signsIn();
    void signInReplyIsLiteralJson();
    void faultsReplaceTheReply();
    void faultsApplyInTurnThenStop();
    void repeatedFaultLastsUntilCleared();
    void handledFaultChangesStateButAltersTheReply();
    void answersOnlyItsRoutes();
    void keepsTheConnectionAcrossRequests();
    void writesLiteralJson();

private:
    QCoro::Task<ApiReply> send(FakeMerchantServer& server, ApiRequest request);
    ApiClient* m_client = nullptr;
};

// Runs once, before the first test. The client must trust the test CA before anything is sent, or
// the TLS handshake with the local server fails. The test object is the client's parent and
// deletes it.
void TestFakeMerchantServer::initTestCase()
{
    m_client = new ApiClient(this);
    m_client->addCaCertificates({TestCertificates::shared().caCertificate()});
}

// The request is taken by value so that it lives in the coroutine frame across the suspension. The
// server is held by reference and must outlive the task, which the tests ensure by awaiting at
// once. The base URL is asked for on each call, so one client can serve whichever server the test
// has built.
QCoro::Task<ApiReply> TestFakeMerchantServer::send(FakeMerchantServer& server, ApiRequest request)
{
    co_return co_await m_client->send(std::move(request), server.baseUrl());
}

void TestFakeMerchantServer::decodesPairs_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<DecodedPairs>("decoded");

    QTest::newRow("raw plus is a blank") << "p=a+b"_ba << DecodedPairs {{u"p"_s, u"a b"_s}};
    QTest::newRow("%2B is a plus") << "p=a%2Bb"_ba << DecodedPairs {{u"p"_s, u"a+b"_s}};
    QTest::newRow("%20 is a blank") << "p=a%20b"_ba << DecodedPairs {{u"p"_s, u"a b"_s}};
    // Splitting at & and = has to happen before the escapes are decoded. Decoding first would turn
    // %26%3D into a separator pair and break this one value into several pieces.
    QTest::newRow("encoded delimiters stay in the value") << "p=%26%3D%23%25"_ba << DecodedPairs {{u"p"_s, u"&=#%"_s}};
    QTest::newRow("UTF-8") << "n=Caf%C3%A9"_ba << DecodedPairs {{u"n"_s, u"Caf\u00e9"_s}};
    // A percent sign without two hex digits after it is kept as plain text: %zz has no hex digits
    // and %4 ends one digit short, so the value comes back unchanged.
    QTest::newRow("a broken escape stays") << "p=100%zz%4"_ba << DecodedPairs {{u"p"_s, u"100%zz%4"_s}};
    // The result is an ordered list, not a map. Sorting would put a before z, and merging equal
    // keys would lose either 1 or 3.
    QTest::newRow("order and repeats kept")
        << "z=1&a=2&z=3"_ba << DecodedPairs {{u"z"_s, u"1"_s}, {u"a"_s, u"2"_s}, {u"z"_s, u"3"_s}};
    // A key without an equals sign still yields a pair. QString compares null and empty as equal,
    // so this row and the next do not tell "no value" from "empty value".
    QTest::newRow("key without value") << "flag&k=v"_ba << DecodedPairs {{u"flag"_s, QString()}, {u"k"_s, u"v"_s}};
    QTest::newRow("empty value") << "k="_ba << DecodedPairs {{u"k"_s, QString()}};
    QTest::newRow("encoded key") << "sub_item%5B0%5D=x"_ba << DecodedPairs {{u"sub_item[0]"_s, u"x"_s}};
    QTest::newRow("nothing") << QByteArray() << DecodedPairs {};
}

void TestFakeMerchantServer::decodesPairs()
{
    QFETCH(QByteArray, encoded);
    QFETCH(DecodedPairs, decoded);

    QCOMPARE(decodedPairs(encoded), decoded);
}

void TestFakeMerchantServer::recordsEveryRequestInOrder()
{
    FakeMerchantServer server;
    // The spy must be connected before the first request, since it counts only the signals emitted
    // after it exists.
    QSignalSpy recorded(&server, &FakeMerchantServer::requestRecorded);

    awaitTask(send(server, loginRequest(u"k1"_s, u"first"_s, u"p1"_s)));
    // No route answers this path, yet the request must still be recorded. The keys are sent as b,
    // then a, so a recorder that sorted them would fail the comparison below.
    awaitTask(send(server, {ApiRequest::Method::Get, u"/nowhere"_s, {{u"b"_s, u"2"_s}, {u"a"_s, u"1"_s}}, {}}));
    awaitTask(send(server,
        {ApiRequest::Method::Post, u"/login"_s, {{u"x"_s, u"y"_s}},
            ParamPairs {{u"note"_s, u"two words + one"_s}, {u"qty"_s, u"2"_s}}}));

    QCOMPARE(recorded.count(), 3);
    const QList<RecordedRequest> requests = server.requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.at(0).method, "POST"_ba);
    // The path keeps the /pos/api prefix from the base URL, while the endpoint, compared below for
    // the second request, is the part after it. Faults and requestsTo() use the short form.
    QCOMPARE(requests.at(0).path, u"/pos/api/login"_s);
    QCOMPARE(requests.at(0).queryValue(u"username"_s), u"first"_s);
    // A parameter that was not sent gives nullopt, which keeps it apart from one sent with an
    // empty value.
    QCOMPARE(requests.at(0).queryValue(u"merchant_id"_s), std::nullopt);
    QCOMPARE(requests.at(1).method, "GET"_ba);
    QCOMPARE(requests.at(1).endpoint, u"/nowhere"_s);
    QCOMPARE(requests.at(1).query, (DecodedPairs {{u"b"_s, u"2"_s}, {u"a"_s, u"1"_s}}));
    QCOMPARE(requests.at(2).form, (DecodedPairs {{u"note"_s, u"two words + one"_s}, {u"qty"_s, u"2"_s}}));
    QCOMPARE(requests.at(2).formKeys(), QStringList({u"note"_s, u"qty"_s}));
    // Two of the three requests went to /login. The filter goes by endpoint alone, so the third
    // counts although it carried no credentials.
    QCOMPARE(server.requestsTo(u"/login"_s).size(), 2);

    server.clearRequests();
    QVERIFY(server.requests().isEmpty());
}

// A row without a type stands for a refused sign-in; signsIn() derives the expected code and the
// empty details from that. The rows take their credentials from testMerchant(), which must keep a
// cashier first and a waiter second.
void TestFakeMerchantServer::signsIn_data()
{
    QTest::addColumn<QString>("merchantKey");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("type");

    const FakeMerchant merchant = testMerchant();
    const QString key = merchant.merchantKeys.first();
    const FakeUser amy = merchant.users.at(0);
    const FakeUser bob = merchant.users.at(1);
    QTest::newRow("cashier") << key << amy.username << amy.password << u"Login successful"_s << u"cashier"_s;
    QTest::newRow("waiter") << key << bob.username << bob.password << u"Login successful"_s << u"waiter"_s;
    // The password is a valid one, but it belongs to the other user, so the server must check it
    // against the named user and not against the whole list.
    QTest::newRow("wrong password") << key << amy.username << bob.password << u"Invalid username or password"_s
                                    << QString();
    QTest::newRow("user name and password swapped")
        << key << amy.password << amy.username << u"Invalid username or password"_s << QString();
    // This row works only while the waiter's password contains a blank; without one, the trimmed
    // text would be the right password. The copy is needed because remove() changes the string in
    // place.
    QTest::newRow("password with its blanks trimmed is another password")
        << key << bob.username << QString(bob.password).remove(u' ') << u"Invalid username or password"_s << QString();
    QTest::newRow("user name in another case")
        << key << amy.username.toUpper() << amy.password << u"Invalid username or password"_s << QString();
    QTest::newRow("unknown merchant key")
        << u"other-key"_s << amy.username << amy.password << u"Invalid merchant key"_s << QString();
    QTest::newRow("empty password") << key << amy.username << QString()
                                    << u"Username, password and merchant key are required"_s << QString();
}

void TestFakeMerchantServer::signsIn()
{
    QFETCH(QString, merchantKey);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, msg);
    QFETCH(QString, type);

    FakeMerchantServer server;
    const ApiReply reply = awaitTask(send(server, loginRequest(merchantKey, username, password)));
    // Refusals also arrive with HTTP status 200. The outcome is carried by the envelope: code 1
    // for success, code 2 for a refusal.
    QCOMPARE(reply.status, 200);
    const ReplyEnvelope envelope = ReplyEnvelope::fromBody(reply.body);
    QCOMPARE(envelope.msg(), msg);
    QCOMPARE(envelope.code(), type.isEmpty() ? 2 : 1);
    // Details must be an object in both cases, since a refusal sends an empty object and does not
    // leave the member out.
    const boost::json::object& details = envelope.details()->as_object();
    if (type.isEmpty()) {
        QVERIFY(details.empty());
        return;
    }
    // The expected values come from the server's own merchant data, and the pointer stays usable
    // because the server lives until the end of the test.
    const FakeUser* user = server.merchant().userByName(username);
    QVERIFY(user);
    QCOMPARE(toQString(details.at("type").as_string()), type);
    QCOMPARE(toQString(details.at("pos_key").as_string()), user->posKey);
    QCOMPARE(toQString(details.at("pos_user_id").as_string()), user->posUserId);
    QCOMPARE(toQString(details.at("merchant_id").as_string()), server.merchant().merchantId);
}

void TestFakeMerchantServer::signInReplyIsLiteralJson()
{
    FakeMerchant merchant;
    merchant.merchantId = u"12"_s;
    merchant.merchantKeys = {u"mk"_s};
    merchant.users = {{u"ann"_s, u"pw"_s, u"Ann \"the\" Boss"_s, u"Cashier"_s, u"5"_s, u"ann@example.com"_s, u"pk"_s}};
    FakeMerchantServer server(merchant);

    const ApiReply reply = awaitTask(send(server, loginRequest(u"mk"_s, u"ann"_s, u"pw"_s)));
    // Compares bytes, not parsed values, so member order, spacing and quoting all count. The code
    // is a bare number while merchant_id stays the string "12", and the quotes inside the name
    // come out escaped.
    QCOMPARE(reply.body,
        R"({"code":1,"msg":"Login successful","details":{"merchant_id":"12","name":"Ann \"the\" Boss",)"
        R"("type":"Cashier","pos_key":"pk","contact_email":"ann@example.com","pos_user_id":"5"}})"_ba);
}

void TestFakeMerchantServer::faultsReplaceTheReply()
{
    FakeMerchantServer server;
    // Faults for one endpoint queue up, and each request uses the next. This body is valid JSON
    // with the types exchanged: the code is a string and the message a number. The next one breaks
    // off inside a string.
    server.addFault(u"/login"_s, FakeFault::withBody(R"({"code":"1","msg":5})"_ba));
    server.addFault(u"/login"_s, FakeFault::withBody(R"({"code":1,"msg":"Log)"_ba));
    server.addFault(u"/login"_s, FakeFault::withStatus(503));

    // The credentials match nobody, which does not matter here because the faults answer in place
    // of the sign-in.
    const ApiRequest request = loginRequest(u"k"_s, u"u"_s, u"p"_s);
    ApiReply reply = awaitTask(send(server, request));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, R"({"code":"1","msg":5})"_ba);
    reply = awaitTask(send(server, request));
    QCOMPARE(reply.body, R"({"code":1,"msg":"Log)"_ba);
    reply = awaitTask(send(server, request));
    QCOMPARE(reply.status, 503);
    QVERIFY(reply.body.isEmpty());
    // Requests answered by a fault are recorded like the others.
    QCOMPARE(server.requestsTo(u"/login"_s).size(), 3);
}

void TestFakeMerchantServer::faultsApplyInTurnThenStop()
{
    FakeMerchantServer server;
    // One fault covers two requests, after which the queue is empty and the third reaches the real
    // handler. The message checked below proves that, because "k" is not a known merchant key.
    server.addFault(u"/login"_s, FakeFault::withStatus(500).repeated(2));
    const ApiRequest request = loginRequest(u"k"_s, u"u"_s, u"p"_s);

    QCOMPARE(awaitTask(send(server, request)).status, 500);
    QCOMPARE(awaitTask(send(server, request)).status, 500);
    const ApiReply normal = awaitTask(send(server, request));
    QCOMPARE(normal.status, 200);
    QCOMPARE(ReplyEnvelope::fromBody(normal.body).msg(), u"Invalid merchant key"_s);
}

void TestFakeMerchantServer::repeatedFaultLastsUntilCleared()
{
    FakeMerchantServer server;
    // A count of 0 means no limit: the fault keeps answering until clearFaults() removes it.
    server.addFault(u"/login"_s, FakeFault::withStatus(502).repeated(0));
    const ApiRequest request = loginRequest(u"k"_s, u"u"_s, u"p"_s);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(awaitTask(send(server, request)).status, 502);
    server.clearFaults();
    QCOMPARE(awaitTask(send(server, request)).status, 200);
}

void TestFakeMerchantServer::handledFaultChangesStateButAltersTheReply()
{
    FakeMerchantServer server;
    int handled = 0;
    // The handler counts its own runs, which shows whether a fault struck before or after the
    // server did the work.
    server.addEndpoint("POST", u"/count"_s, [&handled](const RecordedRequest&) {
        ++handled;
        return FakeReply::json(R"({"code":1,"msg":"Counted"})"_ba);
    });
    const ApiRequest request {ApiRequest::Method::Post, u"/count"_s, {}, {}};

    server.addFault(u"/count"_s, FakeFault::withStatus(500));
    QCOMPARE(awaitTask(send(server, request)).status, 500);
    QCOMPARE(handled, 0);

    // With afterHandling() the handler runs and its body is kept, but the status is replaced: the
    // client sees 500 together with "Counted", and the count goes from 0 to 1.
    server.addFault(u"/count"_s, FakeFault::withStatus(500).afterHandling());
    const ApiReply altered = awaitTask(send(server, request));
    QCOMPARE(altered.status, 500);
    QCOMPARE(altered.body, R"({"code":1,"msg":"Counted"})"_ba);
    QCOMPARE(handled, 1);

    // A hanging fault never answers, so the client's timeout is what ends the wait. It is
    // shortened to keep the two hanging calls brief.
    m_client->setTransferTimeout(800ms);
    // The client learns only that the transfer failed, although the server has done the work and
    // the count is now 2. The plain hanging fault that follows leaves it at 2.
    server.addFault(u"/count"_s, FakeFault::hanging().afterHandling());
    QVERIFY(awaitTask(send(server, request)).transportFailed);
    QCOMPARE(handled, 2);
    server.addFault(u"/count"_s, FakeFault::hanging());
    QVERIFY(awaitTask(send(server, request)).transportFailed);
    // Later tests use the same client and need the normal timeout again.
    m_client->setTransferTimeout(ApiClient::defaultTransferTimeout);
    QCOMPARE(handled, 2);

    server.addFault(u"/count"_s, FakeFault::delayed(50ms));
    QCOMPARE(awaitTask(send(server, request)).status, 200);
    QCOMPARE(handled, 3);
}

void TestFakeMerchantServer::answersOnlyItsRoutes()
{
    FakeMerchantServer server;
    // An unknown path gives 404, a known path with the wrong method gives 405, and both requests
    // are recorded.
    QCOMPARE(awaitTask(send(server, {ApiRequest::Method::Post, u"/noSuchEndpoint"_s, {}, {}})).status, 404);
    QCOMPARE(awaitTask(send(server, {ApiRequest::Method::Get, u"/login"_s, {}, {}})).status, 405);
    QCOMPARE(server.requests().size(), 2);
}

void TestFakeMerchantServer::keepsTheConnectionAcrossRequests()
{
    // Raw HTTP on one TLS connection: two requests back to back, answered in order.
    FakeMerchantServer server;
    QSslSocket socket;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({server.caCertificate()});
    socket.setSslConfiguration(configuration);
    socket.connectToHostEncrypted(u"127.0.0.1"_s, server.port());
    QTRY_VERIFY_WITH_TIMEOUT(socket.isEncrypted(), 10000); // the server runs on this thread: no blocking waits

    // Content-Length: 0 marks where the first request ends, so the server can find the start of
    // the second one in the same stream.
    const QByteArray request = "POST /pos/api/login?pos_keys=k&username=a%2Bb HTTP/1.1\r\n"
                               "Host: 127.0.0.1\r\nContent-Length: 0\r\n\r\n";
    // Both requests go out in one write, so the second may already be in the server's buffer while
    // it handles the first. Those extra bytes must be kept and parsed, not dropped.
    socket.write(request + request);
    QByteArray received;
    // The condition is evaluated again on each poll and appends whatever has arrived, so replies
    // that come in pieces are still counted.
    QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).count("HTTP/1.1 200 OK") == 2, 10000);
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(server.requests().at(1).queryValue(u"username"_s), u"a+b"_s);
    QCOMPARE(server.requests().at(1).rawQuery, "pos_keys=k&username=a%2Bb"_ba);
}

void TestFakeMerchantServer::writesLiteralJson()
{
    JsonWriter json;
    // The writer must keep the order of the calls, so z stays before a. The raw 2.0 goes through
    // as typed, where a number might be shortened to 2.
    json.beginObject()
        .member(u"z", u"last \"first\"\n\\")
        .member(u"a", 7)
        .key(u"price")
        .raw("2.0")
        .member(u"ok", true)
        .key(u"none")
        .null()
        .key(u"list")
        .beginArray()
        .value(1)
        .beginObject()
        .endObject()
        .value(u"\u00e9\u0001")
        .endArray()
        .endObject();
    QCOMPARE(json.text(),
        "{\"z\":\"last \\\"first\\\"\\n\\\\\",\"a\":7,\"price\":2.0,\"ok\":true,\"none\":null,"
        "\"list\":[1,{},\"\xc3\xa9\\u0001\"]}"_ba);
}

// Starts a QCoreApplication without a GUI; its event loop drives both the client and the server,
// which share this thread.
QTEST_GUILESS_MAIN(TestFakeMerchantServer)
#include "test_fake_merchant_server.moc"
