// Sending against the fake merchant server over real TLS on loopback: what reaches the
// server, what comes back, each way a request can fail, and what the log is allowed to hold.

#include "net/api_client.h"
#include "net/current_base_url.h"
#include "support/await_task.h"
#include "support/fake_merchant_server.h"
#include "support/json_writer.h"
#include "support/log_capture.h"
#include "support/test_certificates.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// All seven pairs travel in the query, and the empty last member leaves the form unset, so the
// post goes out without a body. The order of the pairs matters: postWithoutFormHasNoBody()
// compares the received keys with this same list.
ApiRequest loginRequest(const QString& merchantKey, const QString& username, const QString& password)
{
    return {ApiRequest::Method::Post, u"/login"_s,
        {{u"pos_keys"_s, merchantKey}, {u"device_id"_s, u"till-1.shop.lan"_s}, {u"device_uiid"_s, u"till-1.shop.lan"_s},
            {u"username"_s, username}, {u"password"_s, password}, {u"device_platform"_s, u"ios"_s},
            {u"code_version"_s, u"2.3"_s}},
        {}};
}

// An endpoint that takes anything, for requests whose arrival is what the test reads.
void addEchoEndpoint(FakeMerchantServer& server, const QByteArray& method)
{
    server.addEndpoint(method, u"/echo"_s, [](const RecordedRequest&) {
        JsonWriter json;
        // getSendsNoBody() compares the whole reply byte for byte, so the order of these members
        // is part of what it expects.
        json.beginObject().member(u"code", 1).member(u"msg", u"ok").endObject();
        return FakeReply::json(json.text());
    });
}

// Everything a failure text could leak: the address and the values it carried.
void verifyNoLeak(const QString& text, const FakeMerchantServer& server)
{
    // A failing QVERIFY2 marks the test as failed but returns from this helper only. The caller
    // goes on to its next check.
    QVERIFY2(!text.contains(u"/pos/api"_s), qPrintable(text));
    QVERIFY2(!text.contains(u"https://"_s), qPrintable(text));
    QVERIFY2(!text.contains(u"password"_s), qPrintable(text));
    QVERIFY2(!text.contains(u"pos_keys"_s), qPrintable(text));
    // Every user of the merchant is tried, not just the one a test logged in with.
    for (const FakeUser& user : server.merchant().users)
        QVERIFY2(!text.contains(user.password), qPrintable(text));
}

// Finds an address where a connect is refused: port 0 lets the system pick a free port, and
// closing the probe leaves nobody listening there. The result is host:port without a scheme, the
// shape send() takes as base url.
QString closedPortBaseUrl()
{
    QTcpServer probe;
    // QVERIFY ends a failing function with a bare return, which a function that returns a QString
    // cannot have, so this stops the whole run instead.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free port");
    // Read before close(), because a server that no longer listens reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return u"127.0.0.1:%1"_s.arg(port);
}

} // namespace

// QtTest runs the private slots in order of declaration and feeds each slot the rows from the slot
// of the same name plus "_data", so such a pair must be renamed together. A test that talks to a
// server builds its own server and client, which keeps faults, recorded requests and added
// authorities from reaching the next test.
class TestApiClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void valuesReachTheServerUnchanged();
    void postWithoutFormHasNoBody();
    void getSendsNoBody();
    void readsCurrentBaseUrlWhenSent();
    void nonOkStatusIsAReplyWithItsBody();
    void redirectIsAReplyOfItsOwn_data();
    void redirectIsAReplyOfItsOwn();
    void hangingEndpointTimesOut();
    void slowReplyWithinTheTimeOutArrives();
    void droppedConnectionIsATransportFailure();
    void refusedConnectionIsATransportFailure();
    void unusableBaseUrlSendsNothing();
    void refusesAnUntrustedCertificate();
    void refusesACertificateOfAnotherAuthority();
    void honoursSslCertFile();
    void sslCertFileKeptBesideAddedAuthorities();
    void logsNoSecret();
    void requestCarriesTimeOutAndContentType();
    void failureTextsHoldNoUrl_data();
    void failureTextsHoldNoUrl();
};

// Runs before every test function and every data row. The current base url is shared by the whole
// process, so without this reset the address set in readsCurrentBaseUrlWhenSent() would still be
// there for later tests, pointing at a server that is gone.
void TestApiClient::init()
{
    setCurrentBaseUrl(QString());
}

void TestApiClient::valuesReachTheServerUnchanged()
{
    FakeMerchantServer server;
    addEchoEndpoint(server, "POST");
    ApiClient client;
    client.addCaCertificates({server.caCertificate()});

    // Holds the marks with a meaning in a query or a form (+ blank & = # %), a two-byte UTF-8
    // letter and a character outside the BMP.
    const QString tricky = u"a+b c&d=e#f%g \u00e9\U0001F355"_s;
    // Keys out of alphabetical order, one key twice and one null value: a sender that sorted the
    // pairs, merged duplicates or dropped empty values would fail the comparisons below.
    const ApiRequest request {ApiRequest::Method::Post, u"/echo"_s,
        {{u"z_first"_s, tricky}, {u"a_second"_s, u"+"_s}, {u"m_third"_s, QString()}, {u"a_second"_s, u"dup"_s}},
        ParamPairs {{u"sub_item[0][1]"_s, tricky}, {u"qty"_s, u"2"_s}, {u"price"_s, u"25.0"_s}}};
    const ApiReply reply = awaitTask(client.send(request, server.baseUrl()));
    // Asked before the status, so that a failed connection is reported with its own text and not
    // as a wrong number.
    QVERIFY2(!reply.transportFailed, qPrintable(reply.failure));
    QCOMPARE(reply.status, 200);

    // The count comes first because first() needs a list that is not empty.
    QCOMPARE(server.requests().size(), 1);
    const RecordedRequest recorded = server.requests().first();
    QCOMPARE(recorded.method, "POST"_ba);
    QCOMPARE(recorded.endpoint, u"/echo"_s);
    // Two checks for each part: the raw bytes must equal what the encoder wrote, so nothing
    // re-encoded them on the way, and the decoded pairs must equal the ones put in. The null value
    // arrives as an empty one, which QString compares as equal.
    QCOMPARE(recorded.rawQuery, encodedQuery(request.query));
    QCOMPARE(recorded.query, request.query);
    QCOMPARE(recorded.rawBody, encodedForm(*request.form));
    QCOMPARE(recorded.form, *request.form);
    QCOMPARE(recorded.contentType, "application/x-www-form-urlencoded; charset=utf-8"_ba);
}

void TestApiClient::postWithoutFormHasNoBody()
{
    FakeMerchantServer server;
    ApiClient client;
    client.addCaCertificates({server.caCertificate()});

    const ApiRequest request = loginRequest(u"k"_s, u"u"_s, u"p"_s);
    // Asks about the transport alone, so it does not matter here how the server judges these
    // made-up credentials.
    QVERIFY(!awaitTask(client.send(request, server.baseUrl())).transportFailed);
    const RecordedRequest recorded = server.requests().first();
    QCOMPARE(recorded.method, "POST"_ba);
    QVERIFY(recorded.rawBody.isEmpty());
    // A missing content-length passes as well as an explicit 0, through the default given to
    // value().
    QCOMPARE(recorded.headers.value("content-length", "0"), "0"_ba);
    QVERIFY(!recorded.headers.contains("content-type"));
    QCOMPARE(recorded.queryKeys(),
        QStringList({u"pos_keys"_s, u"device_id"_s, u"device_uiid"_s, u"username"_s, u"password"_s,
            u"device_platform"_s, u"code_version"_s}));
}

void TestApiClient::getSendsNoBody()
{
    FakeMerchantServer server;
    addEchoEndpoint(server, "GET");
    ApiClient client;
    client.addCaCertificates({server.caCertificate()});

    const ApiReply reply = awaitTask(
        client.send({ApiRequest::Method::Get, u"/echo"_s, {{u"pos_keys"_s, u"k"_s}, {u"code_version"_s, u"2.3"_s}}, {}},
            server.baseUrl()));
    QCOMPARE(reply.status, 200);
    // The exact bytes written by addEchoEndpoint(), so the body comes back neither trimmed nor
    // reformatted.
    QCOMPARE(reply.body, R"({"code":1,"msg":"ok"})"_ba);
    QCOMPARE(server.requests().first().method, "GET"_ba);
    QVERIFY(server.requests().first().rawBody.isEmpty());
}

void TestApiClient::readsCurrentBaseUrlWhenSent()
{
    FakeMerchantServer server;
    ApiClient client;
    client.addCaCertificates({server.caCertificate()});

    // Set after the client was built. A client that took the address in its constructor would hold
    // the empty one from init() and could not reach the server.
    setCurrentBaseUrl(server.baseUrl());
    const ApiReply reply = awaitTask(client.send(loginRequest(u"k"_s, u"u"_s, u"p"_s)));
    QVERIFY2(!reply.transportFailed, qPrintable(reply.failure));
    QCOMPARE(server.requestsTo(u"/login"_s).size(), 1);
}

void TestApiClient::nonOkStatusIsAReplyWithItsBody()
{
    FakeMerchantServer server;
    // The body reads like a successful login while the status says 500. Both must reach the
    // caller, since the body alone would pass for a success.
    server.addFault(u"/login"_s, FakeFault::withStatus(500, R"({"code":1,"msg":"Login successful"})"_ba));
    ApiClient client;
    client.addCaCertificates({server.caCertificate()});

    const ApiReply reply = awaitTask(client.send(loginRequest(u"k"_s, u"u"_s, u"p"_s), server.baseUrl()));
    QVERIFY(!reply.transportFailed);
    QCOMPARE(reply.status, 500);
    QCOMPARE(reply.body, R"({"code":1,"msg":"Login successful"})"_ba);
}

// By HTTP custom a client that follows 302 or 303 turns the post into a get and loses the form,
// while 307 repeats the post with its body. The rows cover both kinds.
void TestApiClient::redirectIsAReplyOfItsOwn_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("302") << 302;
    QTest::newRow("303") << 303;
    QTest::newRow("307") << 307;
}

// A redirect is not followed: a post sent on would lose its form, or be sent again elsewhere, and the
// other address's reply would pass for this endpoint's. Its status is the reply, a failure like any
// other than 200.
void TestApiClient::redirectIsAReplyOfItsOwn()
{
    QFETCH(int, status);
    FakeMerchantServer server;
    addEchoEndpoint(server, "POST");
    // The target lies on the same server, so a redirect that was followed would show up as a
    // second recorded request and break the count at the end.
    server.addFault(u"/echo"_s, FakeFault::redirectedTo(status, "/pos/api/echo?moved=1"));
    ApiClient client;
    client.addCaCertificates({server.caCertificate()});

    const ApiRequest request {
        ApiRequest::Method::Post, u"/echo"_s, {{u"pos_keys"_s, u"k"_s}}, ParamPairs {{u"item_id"_s, u"7"_s}}};
    const ApiReply reply = awaitTask(client.send(request, server.baseUrl()));
    QVERIFY(!reply.transportFailed);
    QCOMPARE(reply.status, status);
    QCOMPARE(server.requests().size(), 1);
}

void TestApiClient::hangingEndpointTimesOut()
{
    FakeMerchantServer server;
    server.addFault(u"/login"_s, FakeFault::hanging());
    ApiClient client;
    client.addCaCertificates({server.caCertificate()});
    // Replaces the default of 60000 ms, which requestCarriesTimeOutAndContentType() checks, so
    // that the test waits under a second.
    client.setTransferTimeout(800ms);

    QElapsedTimer elapsed;
    elapsed.start();
    const ApiReply reply = awaitTask(client.send(loginRequest(u"k"_s, u"u"_s, u"p"_s), server.baseUrl()));
    QVERIFY(reply.transportFailed);
    QCOMPARE(reply.failure, u"The server did not answer in time"_s);
    // The lower bound shows that the failure came from the timer: an error raised at once, such as
    // a refused connection, would end far below 700 ms.
    QVERIFY(elapsed.elapsed() >= 700); // timers may fire a little early
    // One request on record means that the endpoint was reached and that the time-out did not lead
    // to a second try.
    QCOMPARE(server.requestsTo(u"/login"_s).size(), 1);
}

void TestApiClient::slowReplyWithinTheTimeOutArrives()
{
    FakeMerchantServer server;
    server.addFault(u"/login"_s, FakeFault::delayed(300ms));
    ApiClient client;
    client.addCaCertificates({server.caCertificate()});
    // Far above the delay of 300 ms, so a busy machine does not turn the slow reply into a
    // time-out.
    client.setTransferTimeout(5s);

    // A user the fake merchant knows, since the check below looks for the text of a successful
    // login.
    const FakeUser& amy = server.merchant().users.first();
    const ApiReply reply = awaitTask(client.send(
        loginRequest(server.merchant().merchantKeys.first(), amy.username, amy.password), server.baseUrl()));
    QVERIFY2(!reply.transportFailed, qPrintable(reply.failure));
    QVERIFY(reply.body.contains("Login successful"));
}

void TestApiClient::droppedConnectionIsATransportFailure()
{
    FakeMerchantServer server;
    // The connection goes after the request was handled, the worst moment for a resend: the post
    // has already taken effect, and sending it again would make it count twice.
    server.addFault(u"/login"_s, FakeFault::dropped().afterHandling());
    ApiClient client;
    client.addCaCertificates({server.caCertificate()});

    const ApiReply reply = awaitTask(client.send(loginRequest(u"k"_s, u"u"_s, u"p"_s), server.baseUrl()));
    QVERIFY(reply.transportFailed);
    QVERIFY(!reply.failure.isEmpty());
    verifyNoLeak(reply.failure, server);
    // Sent once: Qt's own resend on a closed connection would post it again.
    QCOMPARE(server.requestsTo(u"/login"_s).size(), 1);
    QCOMPARE(reply.failure, u"The connection closed before the server answered"_s);
}

void TestApiClient::refusedConnectionIsATransportFailure()
{
    FakeMerchantServer server; // only for what a failure text must not hold
    ApiClient client;
    // No authority is added to this client. The connect is refused before any TLS handshake, so
    // certificates play no part.
    const ApiReply reply = awaitTask(client.send(loginRequest(u"k"_s, u"u"_s, u"p"_s), closedPortBaseUrl()));
    QVERIFY(reply.transportFailed);
    QCOMPARE(reply.failure, u"Connection refused"_s);
    verifyNoLeak(reply.failure, server);
}

// A base url that is not a plain host:port has to end as a transport failure before anything is
// sent.
void TestApiClient::unusableBaseUrlSendsNothing()
{
    FakeMerchantServer server;
    ApiClient client;
    // The authority is trusted on purpose: if the address were let through, the request would
    // really arrive and the empty request list below would catch it.
    client.addCaCertificates({server.caCertificate()});

    // Typed as user info, the real host would be the part after "@".
    const ApiReply reply
        = awaitTask(client.send(loginRequest(u"k"_s, u"u"_s, u"secret"_s), u"shop.example@"_s + server.baseUrl()));
    QVERIFY(reply.transportFailed);
    QVERIFY(!reply.failure.contains(u"secret"_s));
    QVERIFY(server.requests().isEmpty());
}

void TestApiClient::refusesAnUntrustedCertificate()
{
    FakeMerchantServer server;
    ApiClient client; // trusts the system's authorities only

    const ApiReply reply = awaitTask(client.send(loginRequest(u"k"_s, u"u"_s, u"p"_s), server.baseUrl()));
    QVERIFY(reply.transportFailed);
    QVERIFY2(reply.failure.contains(u"SSL"_s), qPrintable(reply.failure));
    // The certificate is judged during the handshake, before any HTTP is written, so the password
    // in the query never left the client.
    QVERIFY(server.requests().isEmpty());
    // Polled, because the server learns of the broken handshake through its own socket events,
    // which may come after the client has already reported its failure.
    QTRY_VERIFY(server.failedHandshakes() >= 1);

    // Same client, same server, one authority more. Success now shows that the certificate was the
    // sole obstacle, and that authorities added after a first request count for the next one.
    client.addCaCertificates({server.caCertificate()});
    const ApiReply trusted = awaitTask(client.send(loginRequest(u"k"_s, u"u"_s, u"p"_s), server.baseUrl()));
    QVERIFY2(!trusted.transportFailed, qPrintable(trusted.failure));
    QCOMPARE(trusted.status, 200);
    QCOMPARE(server.requests().size(), 1);
}

void TestApiClient::refusesACertificateOfAnotherAuthority()
{
    // The server presents a certificate of this authority while the client is given the shared
    // one, so having some test authority added is not enough: it must be the one that signed.
    const TestCertificates otherAuthority;
    FakeMerchantServer server(testMerchant(), otherAuthority);
    ApiClient client;
    client.addCaCertificates({TestCertificates::shared().caCertificate()});

    const ApiReply reply = awaitTask(client.send(loginRequest(u"k"_s, u"u"_s, u"p"_s), server.baseUrl()));
    QVERIFY(reply.transportFailed);
    QVERIFY(server.requests().isEmpty());
}

void TestApiClient::honoursSslCertFile()
{
    FakeMerchantServer server;
    // The variable is set for the construction only and removed before the send, so the client
    // must note the path when it is built. Left in place, it would also reach the clients of later
    // tests.
    qputenv("SSL_CERT_FILE", QFile::encodeName(TestCertificates::shared().caPath()));
    ApiClient client;
    qunsetenv("SSL_CERT_FILE");

    const ApiReply reply = awaitTask(client.send(loginRequest(u"k"_s, u"u"_s, u"p"_s), server.baseUrl()));
    QVERIFY2(!reply.transportFailed, qPrintable(reply.failure));
    QCOMPARE(reply.status, 200);

    // The counterpart: with a path that leads nowhere the same server is refused, so the success
    // above did come from the file.
    qputenv("SSL_CERT_FILE", "/nonexistent/ca.pem");
    ApiClient withoutCa;
    qunsetenv("SSL_CERT_FILE");
    QVERIFY(awaitTask(withoutCa.send(loginRequest(u"k"_s, u"u"_s, u"p"_s), server.baseUrl())).transportFailed);
}

void TestApiClient::sslCertFileKeptBesideAddedAuthorities()
{
    // The server's authority only through SSL_CERT_FILE, read at the first request: one added
    // before it comes on top, not in its place.
    FakeMerchantServer server;
    qputenv("SSL_CERT_FILE", QFile::encodeName(TestCertificates::shared().caPath()));
    ApiClient client;
    qunsetenv("SSL_CERT_FILE");
    // Did not sign the server's certificate. If adding it replaced the authorities from the file,
    // both requests below would fail.
    const TestCertificates otherAuthority;
    client.addCaCertificates({otherAuthority.caCertificate()});

    // Two first requests at once, both waiting for the system's authorities.
    QCoro::Task<ApiReply> first = client.send(loginRequest(u"k"_s, u"u"_s, u"p"_s), server.baseUrl());
    QCoro::Task<ApiReply> second = client.send(loginRequest(u"k"_s, u"u"_s, u"p"_s), server.baseUrl());
    // QCoro tasks start running when they are called, so both requests already count before either
    // is awaited.
    QCOMPARE(client.requestsInFlight(), 2);
    // Tasks can be moved but not copied, and an initializer list copies its elements, hence the
    // pointers. Each task is moved out once and must not be used again.
    for (QCoro::Task<ApiReply>* task : {&first, &second}) {
        const ApiReply reply = awaitTask(std::move(*task));
        QVERIFY2(!reply.transportFailed, qPrintable(reply.failure));
        QCOMPARE(reply.status, 200);
    }
    QCOMPARE(server.requests().size(), 2);
}

void TestApiClient::logsNoSecret()
{
    FakeMerchantServer server;
    ApiClient client;
    client.addCaCertificates({server.caCertificate()});
    const FakeMerchant& merchant = server.merchant();
    const FakeUser& amy = merchant.users.first();

    // Starts before the first send, so that the lines of all three requests below are captured.
    LogCapture log;
    const ApiReply reply = awaitTask(
        client.send(loginRequest(merchant.merchantKeys.first(), amy.username, amy.password), server.baseUrl()));
    // Proves that the pos key was in a reply, so its absence from the log means something.
    QVERIFY(reply.body.contains(amy.posKey.toUtf8()));
    // The same secrets in a form body, and a failure that Qt describes with the address.
    awaitTask(client.send({ApiRequest::Method::Post, u"/echo"_s, {{u"pos_keys"_s, amy.posKey}},
                              ParamPairs {{u"password"_s, amy.password}, {u"token"_s, u"tok-SECRET"_s}}},
        server.baseUrl()));
    server.addFault(u"/login"_s, FakeFault::dropped().repeated(0));
    awaitTask(client.send(loginRequest(merchant.merchantKeys.first(), amy.username, amy.password), server.baseUrl()));

    const QStringList lines = log.lines();
    // These three guard against an empty victory: with nothing logged, the search for secrets
    // would pass too. They also fix what the log does hold: the endpoint's address, the status and
    // the user name.
    QVERIFY(!log.linesContaining(u"/pos/api/login"_s).isEmpty());
    QVERIFY(!log.linesContaining(u"status 200"_s).isEmpty());
    QVERIFY(!log.linesContaining(amy.username).isEmpty());
    for (const QString& secret : {merchant.merchantKeys.first(), amy.password, amy.posKey, u"tok-SECRET"_s}) {
        // A secret could be logged as typed, as in a query or as in a form. For a value like "a b"
        // these are "a b", "a%20b" and "a+b", and each has to be absent.
        for (const QString& spelling : {secret, QString::fromLatin1(percentEncoded(secret)),
                 QString::fromLatin1(encodedForm({{u""_s, secret}}))}) {
            // The form spelling is written as key=value, so a leading "=" is cut. Otherwise a line
            // with the bare value would go unnoticed.
            const QString bare = spelling.startsWith(u'=') ? spelling.mid(1) : spelling;
            for (const QString& line : lines)
                QVERIFY2(!line.contains(bare), qPrintable(line));
        }
    }
}

// Looks at the request as built, without sending it. The form decides about the content type:
// unset, there is no such header, and with pairs it names the encoding that encodedForm() writes.
void TestApiClient::requestCarriesTimeOutAndContentType()
{
    ApiClient client;
    const QUrl url(u"https://shop.example/pos/api/addToCart"_s);
    const QNetworkRequest plain = client.networkRequest(url, {ApiRequest::Method::Post, u"/login"_s, {}, {}});
    // In milliseconds: one minute, as long as setTransferTimeout() was not called.
    QCOMPARE(plain.transferTimeout(), 60000);
    QVERIFY(!plain.header(QNetworkRequest::ContentTypeHeader).isValid());

    const QNetworkRequest withForm
        = client.networkRequest(url, {ApiRequest::Method::Post, u"/addToCart"_s, {}, ParamPairs {{u"a"_s, u"b"_s}}});
    QCOMPARE(withForm.header(QNetworkRequest::ContentTypeHeader).toByteArray(),
        "application/x-www-form-urlencoded; charset=utf-8"_ba);
}

void TestApiClient::failureTextsHoldNoUrl_data()
{
    // The error code travels as an int and is cast back to QNetworkReply::NetworkError in the
    // test.
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("errorString");
    QTest::addColumn<QString>("expected");

    // Must stay the same address as the one failureTextsHoldNoUrl() passes along, since the text
    // is cleaned of that url.
    const QString url = u"https://shop.example/pos/api/login?pos_keys=K%2B1&password=p%26w"_s;
    QTest::newRow("address in the middle")
        << int(QNetworkReply::ProtocolFailure) << u"Error transferring "_s + url + u" - server replied: Bad"_s
        << u"Error transferring the server - server replied: Bad"_s;
    // Here %2B and %26 appear as "+" and "&", so a search for the encoded address alone would miss
    // it and leave the password in the text.
    QTest::newRow("decoded address") << int(QNetworkReply::UnknownNetworkError)
                                     << u"Cannot reach https://shop.example/pos/api/login?pos_keys=K+1&password=p&w"_s
                                     << u"Cannot reach the server"_s;
    QTest::newRow("no address") << int(QNetworkReply::ConnectionRefusedError) << u"Connection refused"_s
                                << u"Connection refused"_s;
    QTest::newRow("full stop dropped") << int(QNetworkReply::RemoteHostClosedError) << u"Connection closed."_s
                                       << u"Connection closed"_s;
    // Qt reports an elapsed transfer time-out as a cancelled operation, so the error code picks
    // the wording and Qt's own text is dropped.
    QTest::newRow("time-out") << int(QNetworkReply::OperationCanceledError) << u"Operation canceled"_s
                              << u"The server did not answer in time"_s;
    // An empty text from Qt becomes a fixed sentence, so that a failure always has something to
    // show.
    QTest::newRow("nothing said") << int(QNetworkReply::UnknownNetworkError) << QString() << u"The request failed"_s;
}

void TestApiClient::failureTextsHoldNoUrl()
{
    QFETCH(int, error);
    QFETCH(QString, errorString);
    QFETCH(QString, expected);

    const QUrl url(u"https://shop.example/pos/api/login?pos_keys=K%2B1&password=p%26w"_s);
    QCOMPARE(transportFailureText(QNetworkReply::NetworkError(error), errorString, url), expected);
}

// Runs on a QCoreApplication: the sockets and timers get their event loop, and no display is
// needed.
QTEST_GUILESS_MAIN(TestApiClient)
#include "test_api_client.moc"
