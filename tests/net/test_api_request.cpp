// The request builder's bytes and the redaction of what it logs: no server needed.

#include "net/api_request.h"
#include "net/log_redaction.h"
#include "net/reply_envelope.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Results are held against literal bytes and texts, so a changed encoding or mask shows up as a
// plain difference in one named row.
class TestApiRequest : public QObject
{
    Q_OBJECT

private slots:
    void encodesEveryValue_data();
    void encodesEveryValue();
    void keepsPairOrder();
    void encodesKeys();
    void buildsTheUrl_data();
    void buildsTheUrl();
    void refusesBaseUrlsThatAreNotAPlainAuthority_data();
    void refusesBaseUrlsThatAreNotAPlainAuthority();
    void namesSecretKeys_data();
    void namesSecretKeys();
    void masksSecretsInPairs();
    void masksSecretsInJsonBodies();
    void neverLogsABodyThatIsNotJson();
    void readsTheEnvelope_data();
    void readsTheEnvelope();
};

// Each row gives a value and its spelling in the query and in the form. The two differ only for a
// blank, which is %20 in the query and + in the form.
void TestApiRequest::encodesEveryValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("form");

    QTest::newRow("plain letters and digits") << u"Table7"_s << "Table7"_ba
                                              << "Table7"_ba;
    QTest::newRow("unreserved marks stay") << u"a-b.c_d~e"_s << "a-b.c_d~e"_ba
                                           << "a-b.c_d~e"_ba;
    // A bare + is read back as a blank by form decoding, so "a+b" would arrive as "a b".
    QTest::newRow("plus is not a blank") << u"a+b"_s << "a%2Bb"_ba
                                         << "a%2Bb"_ba;
    // Left as they are, these marks would make the server read two pairs, the value "A" and a
    // table_number of 7.
    QTest::newRow("ampersand cannot add a pair") << u"A&table_number=7"_s << "A%26table_number%3D7"_ba
                                                 << "A%26table_number%3D7"_ba;
    QTest::newRow("equals sign") << u"a=b"_s << "a%3Db"_ba
                                 << "a%3Db"_ba;
    // A bare # begins the fragment, which is not sent to a server, so the rest of the value would
    // be lost.
    QTest::newRow("hash cannot cut the query") << u"a#b"_s << "a%23b"_ba
                                               << "a%23b"_ba;
    QTest::newRow("percent sign") << u"100%"_s << "100%25"_ba
                                  << "100%25"_ba;
    // The percent sign itself is escaped, so decoding once gives back the three typed characters
    // and not a blank.
    QTest::newRow("a typed escape stays text") << u"%20"_s << "%2520"_ba
                                               << "%2520"_ba;
    QTest::newRow("blank: %20 in the query, + in the form") << u"two words"_s << "two%20words"_ba
                                                            << "two+words"_ba;
    QTest::newRow("leading and trailing blanks kept") << u" x "_s << "%20x%20"_ba
                                                      << "+x+"_ba;
    QTest::newRow("all the troublesome marks at once") << u"a+b c&d=e#f%g"_s << "a%2Bb%20c%26d%3De%23f%25g"_ba
                                                       << "a%2Bb+c%26d%3De%23f%25g"_ba;
    QTest::newRow("slash, question mark, colon, at") << u"/?:@"_s << "%2F%3F%3A%40"_ba
                                                     << "%2F%3F%3A%40"_ba;
    QTest::newRow("non-ASCII as UTF-8") << u"Caf\u00e9 M\u00fcller"_s << "Caf%C3%A9%20M%C3%BCller"_ba
                                        << "Caf%C3%A9+M%C3%BCller"_ba;
    // A QString holds this character as two UTF-16 units. They must be encoded together as four
    // UTF-8 bytes, since half a pair has no valid encoding.
    QTest::newRow("outside the BMP") << u"\U0001F355"_s << "%F0%9F%8D%95"_ba
                                     << "%F0%9F%8D%95"_ba;
    QTest::newRow("new line and tab") << u"a\nb\tc"_s << "a%0Ab%09c"_ba
                                      << "a%0Ab%09c"_ba;
    // The pair stays with nothing after the equals sign: the expected text is "k=", not an empty
    // string.
    QTest::newRow("empty value") << QString() << QByteArray() << QByteArray();
}

void TestApiRequest::encodesEveryValue()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, form);

    QCOMPARE(encodedQuery({{u"k"_s, value}}), "k=" + query);
    QCOMPARE(encodedForm({{u"k"_s, value}}), "k=" + form);
}

// Pairs are written in the order given, with neither sorting nor merging: the second code_version
// stays beside the first.
void TestApiRequest::keepsPairOrder()
{
    const ParamPairs pairs = {
        {u"pos_keys"_s, u"K"_s},
        {u"device_id"_s, u"host"_s},
        {u"device_uiid"_s, u"host"_s},
        {u"username"_s, u"amy"_s},
        {u"password"_s, u"pw"_s},
        {u"device_platform"_s, u"ios"_s},
        {u"code_version"_s, u"2.3"_s},
        {u"code_version"_s, u"again"_s},
    };
    QCOMPARE(encodedQuery(pairs),
        "pos_keys=K&device_id=host&device_uiid=host&username=amy&password=pw"
        "&device_platform=ios&code_version=2.3&code_version=again"_ba);
    QCOMPARE(encodedForm({{u"z"_s, u"1"_s}, {u"a"_s, u"2"_s}, {u"m"_s, u"3"_s}}), "z=1&a=2&m=3"_ba);
}

void TestApiRequest::encodesKeys()
{
    // Keys go through the same encoding as values. The brackets become %5B and %5D, and the blank
    // follows the rule of its target here too.
    QCOMPARE(encodedForm({{u"sub_item[3][0]"_s, u"Extra cheese"_s}}), "sub_item%5B3%5D%5B0%5D=Extra+cheese"_ba);
    QCOMPARE(encodedQuery({{u"a b"_s, u"c"_s}}), "a%20b=c"_ba);
}

// The rows change the host part alone. Scheme, the /pos/api prefix and the query are the same in
// all of them, and the query holds the marks most easily spoilt.
void TestApiRequest::buildsTheUrl_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("host") << u"shop.example"_s
                          << "https://shop.example/pos/api/login?password=a%2Bb%20c%26d%3De%23f%25g"_ba;
    QTest::newRow("host:port kept") << u"shop.example:8443"_s
                                    << "https://shop.example:8443/pos/api/login?password=a%2Bb%20c%26d%3De%23f%25g"_ba;
    QTest::newRow("loopback with port") << u"127.0.0.1:4431"_s
                                        << "https://127.0.0.1:4431/pos/api/login?password=a%2Bb%20c%26d%3De%23f%25g"_ba;
    // The brackets keep the colons of the address apart from the one before the port.
    QTest::newRow("IPv6 literal") << u"[::1]:8443"_s
                                  << "https://[::1]:8443/pos/api/login?password=a%2Bb%20c%26d%3De%23f%25g"_ba;
}

void TestApiRequest::buildsTheUrl()
{
    QFETCH(QString, baseUrl);
    QFETCH(QByteArray, expected);

    const ApiRequest request {ApiRequest::Method::Post, u"/login"_s, {{u"password"_s, u"a+b c&d=e#f%g"_s}}, {}};
    const QUrl url = requestUrl(baseUrl, request);
    QVERIFY(url.isValid());
    // QUrl may normalise what it is given. Comparing its encoded output shows that it neither
    // decoded %2B nor escaped the percent signs a second time.
    QCOMPARE(url.toEncoded(), expected);
    QCOMPARE(url.query(QUrl::FullyEncoded).toLatin1(), encodedQuery(request.query));
}

// Anything beyond host or host:port is refused rather than repaired, because most of these would
// shift the meaning of the address and not just look odd.
void TestApiRequest::refusesBaseUrlsThatAreNotAPlainAuthority_data()
{
    QTest::addColumn<QString>("baseUrl");

    QTest::newRow("empty") << QString();
    QTest::newRow("with a scheme") << u"https://shop.example"_s;
    QTest::newRow("with a trailing slash") << u"shop.example/"_s;
    QTest::newRow("with a path") << u"shop.example/shop"_s;
    // Everything before "@" is user info, so a url built from this would go to the host after it.
    QTest::newRow("user info sends the request elsewhere") << u"shop.example@evil.example"_s;
    QTest::newRow("blank inside") << u"shop example"_s;
    // Blanks are not trimmed here, so whoever reads a typed address has to trim it first.
    QTest::newRow("untrimmed") << u" shop.example"_s;
    QTest::newRow("query") << u"shop.example?x=1"_s;
    QTest::newRow("fragment") << u"shop.example#x"_s;
    QTest::newRow("backslash") << u"shop.example\\x"_s;
    // Ports end at 65535.
    QTest::newRow("port out of range") << u"shop.example:99999"_s;
    QTest::newRow("port not a number") << u"shop.example:abc"_s;
}

void TestApiRequest::refusesBaseUrlsThatAreNotAPlainAuthority()
{
    QFETCH(QString, baseUrl);

    // Refusal shows as an invalid QUrl, so a caller has to ask isValid() before using the result.
    // Both builders must keep the same rule.
    QVERIFY(!requestUrl(baseUrl, {ApiRequest::Method::Post, u"/login"_s, {}, {}}).isValid());
    QVERIFY(!serverUrl(baseUrl, u"/paywind.php/"_s).isValid());
}

// The rows mark the border of the rule. Verification codes are secret while code_version and
// voucher_code are not, so matching on "code" would hide too much, and the case of the letters
// makes no difference.
void TestApiRequest::namesSecretKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("secret");

    QTest::newRow("pos_keys") << u"pos_keys"_s << true;
    QTest::newRow("pos_key") << u"pos_key"_s << true;
    QTest::newRow("password") << u"password"_s << true;
    QTest::newRow("token") << u"token"_s << true;
    QTest::newRow("lost_password_token") << u"lost_password_token"_s << true;
    QTest::newRow("mobile_verification_code") << u"mobile_verification_code"_s << true;
    QTest::newRow("email_verification_code") << u"email_verification_code"_s << true;
    QTest::newRow("upper case") << u"Password"_s << true;
    QTest::newRow("username") << u"username"_s << false;
    QTest::newRow("merchant_id") << u"merchant_id"_s << false;
    QTest::newRow("code_version") << u"code_version"_s << false;
    QTest::newRow("device_id") << u"device_id"_s << false;
    QTest::newRow("voucher_code") << u"voucher_code"_s << false;
}

void TestApiRequest::namesSecretKeys()
{
    QFETCH(QString, key);
    QFETCH(bool, secret);

    QCOMPARE(isSecretKey(key), secret);
}

void TestApiRequest::masksSecretsInPairs()
{
    const ApiRequest request {ApiRequest::Method::Post, u"/login"_s,
        {{u"pos_keys"_s, u"Qd7+fK2"_s}, {u"device_id"_s, u"till-1"_s}, {u"username"_s, u"amy b"_s},
            {u"password"_s, u"p+ss"_s}, {u"code_version"_s, u"2.3"_s}},
        {}};
    // Masked values become ***, the others keep their query encoding, as in amy%20b, and the order
    // of the pairs stays.
    QCOMPARE(redactedRequestLine(u"shop.example"_s, request),
        u"POST https://shop.example/pos/api/login?pos_keys=***&device_id=till-1&username=amy%20b&password=***"
        "&code_version=2.3"_s);
    // A value that really is three asterisks is written as %2A%2A%2A, so an unescaped *** in the
    // log always stands for a masked value.
    QCOMPARE(redactedPairs({{u"token"_s, u"t0k"_s}, {u"name"_s, u"***"_s}}), u"token=***&name=%2A%2A%2A"_s);
    // A password typed into the base url as user info.
    QVERIFY(!redactedRequestLine(u"amy:hunter2@shop.example"_s, request).contains(u"hunter2"_s));
}

void TestApiRequest::masksSecretsInJsonBodies()
{
    // Secrets sit at several depths: in an object, in an object inside an array, and below a
    // secret key whose value is itself an object. In the last case the inner key "deep" is not a
    // secret name, so the whole value has to be masked.
    const QByteArray body = R"({"code":1,"msg":"Login successful","details":{"merchant_id":"4471","name":"Amy",)"
                            R"("pos_key":"pk-SECRET-1","pos_user_id":"17","customers":[{"first_name":"Jo",)"
                            R"("password":"cust-SECRET-2","token":"cust-SECRET-3","nested":{"lost_password_token":)"
                            R"({"deep":"cust-SECRET-4"}}}]}})"_ba;
    const QString logged = redactedBodyForLog(body);
    // All four hidden values contain this word, so one search covers them.
    QVERIFY2(!logged.contains(u"SECRET"_s), qPrintable(logged));
    QVERIFY2(logged.contains(u"\"pos_key\":\"***\""_s), qPrintable(logged));
    // Masking everything would pass the first check. This one asks that harmless values stay
    // readable.
    QVERIFY2(logged.contains(u"Login successful"_s) && logged.contains(u"\"first_name\":\"Jo\""_s), qPrintable(logged));
}

void TestApiRequest::neverLogsABodyThatIsNotJson()
{
    // Without JSON there are no keys to tell secrets by, so none of the text is logged, just its
    // length: 6 + 16 + 7 = 29 bytes.
    const QString logged = redactedBodyForLog("<html>password=hunter2</html>"_ba);
    QVERIFY(!logged.contains(u"hunter2"_s));
    QCOMPARE(logged, u"(body of 29 bytes, not JSON)"_s);
}

// The word "throws" stands for an expected JsonReadError, so it cannot serve as a real msg in any
// row.
void TestApiRequest::readsTheEnvelope_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("isObject");
    QTest::addColumn<QString>("code"); // the integer, or "throws"
    QTest::addColumn<QString>("msg"); // required msg, or "throws"
    QTest::addColumn<QString>("msgOrEmpty");

    const QString throws = u"throws"_s;
    QTest::newRow("well formed") << R"({"code":1,"msg":"Added to cart","details":{}})"_ba << true << u"1"_s
                                 << u"Added to cart"_s << u"Added to cart"_s;
    QTest::newRow("code 2") << R"({"code":2,"msg":"Cart is empty"})"_ba << true << u"2"_s << u"Cart is empty"_s
                            << u"Cart is empty"_s;
    QTest::newRow("code as text") << R"({"code":"1","msg":"x"})"_ba << true << throws << u"x"_s << u"x"_s;
    // The code must be written as an integer. A double is refused even when its value is whole.
    QTest::newRow("code as a double") << R"({"code":1.0,"msg":"x"})"_ba << true << throws << u"x"_s << u"x"_s;
    QTest::newRow("code null") << R"({"code":null,"msg":"x"})"_ba << true << throws << u"x"_s << u"x"_s;
    QTest::newRow("code missing") << R"({"msg":"x"})"_ba << true << throws << u"x"_s << u"x"_s;
    // This is 2^64 - 1, above the largest signed 64-bit number, 9223372036854775807. It has to
    // throw and not wrap round to -1.
    QTest::newRow("code beyond 64 bits") << R"({"code":18446744073709551615,"msg":"x"})"_ba << true << throws << u"x"_s
                                         << u"x"_s;
    QTest::newRow("negative code") << R"({"code":-3,"msg":"x"})"_ba << true << u"-3"_s << u"x"_s << u"x"_s;
    QTest::newRow("msg a number") << R"({"code":1,"msg":5})"_ba << true << u"1"_s << throws << throws;
    QTest::newRow("msg null") << R"({"code":1,"msg":null})"_ba << true << u"1"_s << throws << throws;
    // The one row where the two readers part: msg() insists on the member, msgOrEmpty() accepts
    // that it is missing. A msg of the wrong type, null included, throws in both.
    QTest::newRow("msg missing") << R"({"code":1})"_ba << true << u"1"_s << throws << QString();
    // In the raw string the escapes reach the JSON reader as typed and are decoded there. In the
    // expected texts the compiler has already turned them into letters.
    QTest::newRow("non-ASCII msg") << R"({"code":2,"msg":"Caf\u00e9 ferm\u00e9"})"_ba << true << u"2"_s
                                   << u"Caf\u00e9 ferm\u00e9"_s << u"Caf\u00e9 ferm\u00e9"_s;
    // Valid JSON, but not an object, so it fails as early as the broken bodies below.
    QTest::newRow("array") << "[]"_ba << false << throws << throws << throws;
    QTest::newRow("string") << R"("x")"_ba << false << throws << throws << throws;
    QTest::newRow("truncated") << R"({"code":1,"msg":"Log)"_ba << false << throws << throws << throws;
    QTest::newRow("html error page") << "<html>502</html>"_ba << false << throws << throws << throws;
    QTest::newRow("empty body") << QByteArray() << false << throws << throws << throws;
    // The byte 0xFF occurs nowhere in valid UTF-8. An ordinary literal is needed, because a raw
    // string would keep \xff as four characters.
    QTest::newRow("invalid UTF-8") << "{\"code\":1,\"msg\":\"\xff\"}"_ba << false << throws << throws << throws;
}

void TestApiRequest::readsTheEnvelope()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, isObject);
    QFETCH(QString, code);
    QFETCH(QString, msg);
    QFETCH(QString, msgOrEmpty);

    // Turns a read into text, so that a value and an exception can be compared with the same
    // column. An error without a message gives a text that matches no row, so every JsonReadError
    // has to say something.
    auto outcome = [](auto read) -> QString {
        try {
            return read();
        } catch (const JsonReadError& error) {
            if (error.message().isEmpty())
                return u"error without text"_s;
            return u"throws"_s;
        }
    };

    // Stays empty when fromBody() throws, which is how the test tells a body that is no object.
    std::optional<ReplyEnvelope> envelope;
    try {
        envelope = ReplyEnvelope::fromBody(body);
    } catch (const JsonReadError&) {
    }
    QCOMPARE(envelope.has_value(), isObject);
    // Rows without an object end here, so their "throws" columns are not compared.
    if (!envelope)
        return;
    QCOMPARE(outcome([&] { return QString::number(envelope->code()); }), code);
    QCOMPARE(outcome([&] { return envelope->msg(); }), msg);
    QCOMPARE(outcome([&] { return envelope->msgOrEmpty(); }), msgOrEmpty);
}

QTEST_GUILESS_MAIN(TestApiRequest)
#include "test_api_request.moc"
