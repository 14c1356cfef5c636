// The JSON layer: parsing replies, as-sent values, log-line text and the reading rules.

#include "model/json.h"
#include "model/json_reader.h"

#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

boost::json::value parse(const char* text)
{
    return parseJson(QByteArrayView(text));
}

} // namespace

class TestJson : public QObject
{
    Q_OBJECT

private slots:
    void parseKeepsKeyOrder();
    void parseTellsIntegerFromDouble_data();
    void parseTellsIntegerFromDouble();
    void parseReadsDoublesCorrectlyRounded();
    void parseDuplicateKeyKeepsFirstPlaceLastValue();
    void parseRejects_data();
    void parseRejects();
    void boxValueKeepsOrderAndNumberKinds();
    void boxValueRoundTripsToJson();
    void jsonTextWritesDoublesWithFraction();
    void jsonTextEscapes();
};

void TestJson::parseKeepsKeyOrder()
{
    const auto value = parse(R"({"9":"a","10":"b","1":"c","b":1,"a":2})");
    QStringList keys;
    for (const auto& entry : value.as_object())
        keys << QString::fromUtf8(entry.key().data(), static_cast<qsizetype>(entry.key().size()));
    QCOMPARE(keys, (QStringList {u"9"_s, u"10"_s, u"1"_s, u"b"_s, u"a"_s}));
}

void TestJson::parseTellsIntegerFromDouble_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind");
    QTest::newRow("2 is an integer") << QByteArray("2") << int(boost::json::kind::int64);
    QTest::newRow("2.0 is a double") << QByteArray("2.0") << int(boost::json::kind::double_);
    QTest::newRow("2e0 is a double") << QByteArray("2e0") << int(boost::json::kind::double_);
    QTest::newRow("\"2\" is a text") << QByteArray("\"2\"") << int(boost::json::kind::string);
    QTest::newRow("-0 is an integer") << QByteArray("-0") << int(boost::json::kind::int64);
    QTest::newRow("beyond int64 becomes a double")
        << QByteArray("9223372036854775808") << int(boost::json::kind::double_);
}

void TestJson::parseTellsIntegerFromDouble()
{
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QCOMPARE(int(parseJson(text).kind()), kind);
}

void TestJson::parseReadsDoublesCorrectlyRounded()
{
    // Boost 1.81's own reading is one unit off for these; the records turn them back into text.
    const char* texts[]
        = {"-0.15739935128228177", "9385927877.412243", "-969345.7520844317", "1.3927926388013963e-143", "0.1", "12.5"};
    for (const char* text : texts) {
        const double expected = std::strtod(text, nullptr);
        QCOMPARE(parse(text).as_double(), expected);
    }
}

void TestJson::parseDuplicateKeyKeepsFirstPlaceLastValue()
{
    const auto value = parse(R"({"a":1,"b":2,"a":3})");
    const auto& object = value.as_object();
    QCOMPARE(object.size(), std::size_t(2));
    QCOMPARE(std::string(object.begin()->key()), std::string("a"));
    QCOMPARE(object.at("a").as_int64(), std::int64_t(3));
}

void TestJson::parseRejects_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("cut short") << QByteArray(R"({"code":1,)");
    QTest::newRow("trailing comma") << QByteArray("[1,]");
    QTest::newRow("text after the value") << QByteArray(R"({"code":1} x)");
    QTest::newRow("invalid UTF-8") << QByteArray("\"\xff\"");
    QTest::newRow("lone surrogate") << QByteArray(R"("\ud800")");
    QTest::newRow("HTML error page") << QByteArray("<html>502 Bad Gateway</html>");
    QTest::newRow("nested too deep") << (QByteArray(65, '[') + QByteArray(65, ']'));
}

void TestJson::parseRejects()
{
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(JsonReadError, parseJson(text));
}

void TestJson::boxValueKeepsOrderAndNumberKinds()
{
    const BoxValue value = toBoxValue(parse(R"({"9":2,"10":2.0,"x":"2","n":null,"t":true,"l":[1,"a",{}]})"));
    QCOMPARE(value.kind(), BoxValue::Kind::Map);
    const auto& map = value.get<BoxValue::Map>();
    QCOMPARE(map.size(), 6);
    QCOMPARE(map[0].first, BoxValue(u"9"_s));
    QCOMPARE(map[0].second, BoxValue(qint64(2)));
    QCOMPARE(map[1].first, BoxValue(u"10"_s));
    QCOMPARE(map[1].second, BoxValue(2.0));
    QCOMPARE(map[1].second.kind(), BoxValue::Kind::Double);
    QCOMPARE(map[2].second, BoxValue(u"2"_s));
    QCOMPARE(map[3].second.kind(), BoxValue::Kind::Null);
    QCOMPARE(map[4].second, BoxValue(true));
    QCOMPARE(
        map[5].second, BoxValue(BoxValue::List {BoxValue(qint64(1)), BoxValue(u"a"_s), BoxValue(BoxValue::Map())}));
}

void TestJson::boxValueRoundTripsToJson()
{
    const char* text = R"({"9":2,"10":2.0,"x":"2","n":null,"t":false,"l":[1.5,[],{"k":"v"}]})";
    QCOMPARE(jsonText(toJsonValue(toBoxValue(parse(text)))), QString::fromLatin1(text));
}

void TestJson::jsonTextWritesDoublesWithFraction()
{
    QCOMPARE(jsonText(parse(R"([2,2.0,12.5,1e21,-0.0])")), u"[2,2.0,12.5,1e+21,-0.0]"_s);
    boost::json::array special {std::nan(""), HUGE_VAL};
    QCOMPARE(jsonText(boost::json::value(special)), u"[null,null]"_s);
}

void TestJson::jsonTextEscapes()
{
    const auto value = toJsonValue(u"a\"b\\c\nd\te\u0001 é €"_s);
    QCOMPARE(jsonText(value), u"\"a\\\"b\\\\c\\nd\\te\\u0001 é €\""_s);
    QCOMPARE(jsonText(parseJson(jsonText(value).toUtf8())), jsonText(value));
}

QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
