// The JSON layer: parsing replies, as-sent values, log-line text and the reading rules.

#include "model/json.h"
#include "model/json_reader.h"
#include "model/number_text.h"

#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Checks the JSON layer from the bottom up. Text goes through parseJson into a boost::json value;
// from there it is converted to a BoxValue and back, written out again by jsonText, or read key by
// key through JsonObjectReader. Key order and the difference between 2 and 2.0 must survive all of
// these steps, since the later ones can't restore what the parser lost. The reading rules are
// tested from a table: applyRule picks the reader method by name and turns its result, or its
// failure, into one text to compare.
boost::json::value parse(const char* text)
{
    return parseJson(QByteArrayView(text));
}

} // namespace

// The class has no members and each test builds its own values, so a single test can be run by
// name without the others.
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
    void readingRules_data();
    void readingRules();
    void textFormOfEveryKind();
    void toQStringOfShortTexts_data();
    void toQStringOfShortTexts();
};

void TestJson::parseKeepsKeyOrder()
{
    // The keys are in neither numeric nor alphabetical order, so a parser that sorted them in
    // either way would be noticed.
    const auto value = parse(R"({"9":"a","10":"b","1":"c","b":1,"a":2})");
    QStringList keys;
    for (const auto& entry : value.as_object())
        keys << QString::fromUtf8(entry.key().data(), static_cast<qsizetype>(entry.key().size()));
    QCOMPARE(keys, (QStringList {u"9"_s, u"10"_s, u"1"_s, u"b"_s, u"a"_s}));
}

void TestJson::parseTellsIntegerFromDouble_data()
{
    QTest::addColumn<QByteArray>("text");
    // The kind travels as an int, a type QTest already knows, so boost::json::kind needs no
    // metatype declaration.
    QTest::addColumn<int>("kind");
    QTest::newRow("2 is an integer") << QByteArray("2") << int(boost::json::kind::int64);
    QTest::newRow("2.0 is a double") << QByteArray("2.0") << int(boost::json::kind::double_);
    QTest::newRow("2e0 is a double") << QByteArray("2e0") << int(boost::json::kind::double_);
    QTest::newRow("\"2\" is a text") << QByteArray("\"2\"") << int(boost::json::kind::string);
    QTest::newRow("-0 is an integer") << QByteArray("-0") << int(boost::json::kind::int64);
    // This is one more than the largest qint64, 9223372036854775807. It must become a double and
    // not Boost's unsigned kind, which leaves the readers with just two number kinds to handle.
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
        // as_double needs a value of the double kind, which each text here gets from its decimal
        // point.
        QCOMPARE(parse(text).as_double(), expected);
    }
}

void TestJson::parseDuplicateKeyKeepsFirstPlaceLastValue()
{
    // The result is {"a":3,"b":2}: the second "a" replaces the value but doesn't move the key
    // behind "b".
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
    // Here the byte 0xff itself is in the text, while the next row holds the six ASCII characters
    // of an escape that is only half of a surrogate pair.
    QTest::newRow("invalid UTF-8") << QByteArray("\"\xff\"");
    QTest::newRow("lone surrogate") << QByteArray(R"("\ud800")");
    QTest::newRow("HTML error page") << QByteArray("<html>502 Bad Gateway</html>");
    // The 65 brackets are properly closed, so the depth is the only reason to refuse this text.
    QTest::newRow("nested too deep") << (QByteArray(65, '[') + QByteArray(65, ']'));
}

void TestJson::parseRejects()
{
    QFETCH(QByteArray, text);
    // All of these must surface as JsonReadError, the one type applyRule catches too.
    QVERIFY_THROWS_EXCEPTION(JsonReadError, parseJson(text));
}

void TestJson::boxValueKeepsOrderAndNumberKinds()
{
    const BoxValue value = toBoxValue(parse(R"({"9":2,"10":2.0,"x":"2","n":null,"t":true,"l":[1,"a",{}]})"));
    QCOMPARE(value.kind(), BoxValue::Kind::Map);
    const auto& map = value.get<BoxValue::Map>();
    // The key with the null value counts as well; it is not dropped in the conversion.
    QCOMPARE(map.size(), 6);
    QCOMPARE(map[0].first, BoxValue(u"9"_s));
    QCOMPARE(map[0].second, BoxValue(qint64(2)));
    QCOMPARE(map[1].first, BoxValue(u"10"_s));
    QCOMPARE(map[1].second, BoxValue(2.0));
    // The kind is checked besides the value, so that 2.0 can't pass as the integer 2.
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
    // The input has no spaces and uses the writer's own number spelling, so the output can be
    // compared with it character by character.
    QCOMPARE(jsonText(toJsonValue(toBoxValue(parse(text)))), QString::fromLatin1(text));
}

void TestJson::jsonTextWritesDoublesWithFraction()
{
    // A double always shows its kind: 2.0 keeps its fraction, 1e21 gets an exponent and -0.0 keeps
    // its sign. Written as a bare 2 it would be read back as an integer.
    QCOMPARE(jsonText(parse(R"([2,2.0,12.5,1e21,-0.0])")), u"[2,2.0,12.5,1e+21,-0.0]"_s);
    // JSON has no spelling for these two, so they can't come from parsed text and the array is
    // built by hand. The writer gives null for both, which keeps the line valid JSON.
    boost::json::array special {std::nan(""), HUGE_VAL};
    QCOMPARE(jsonText(boost::json::value(special)), u"[null,null]"_s);
}

void TestJson::jsonTextEscapes()
{
    // Quote, backslash and control characters are escaped, while é and € are written as they are.
    const auto value = toJsonValue(u"a\"b\\c\nd\te\u0001 é €"_s);
    QCOMPARE(jsonText(value), u"\"a\\\"b\\\\c\\nd\\te\\u0001 é €\""_s);
    // Parsing the output and writing it again must give the same text, which shows that the
    // escapes can be read back.
    QCOMPARE(jsonText(parseJson(jsonText(value).toUtf8())), jsonText(value));
}

namespace {

// These two markers can't be confused with a text result, since shown() puts texts in quotes.
const QString fails = u"<fails>"_s;
const QString none = u"<none>"_s;

template<typename T> QString shown(const std::optional<T>& value);
// The quotes keep the text "2" apart from the number 2 in the results table.
QString shown(const QString& text)
{
    return u'"' + text + u'"';
}
QString shown(double number)
{
    return decimalText(number);
}
QString shown(qint64 number)
{
    return QString::number(number);
}
QString shown(bool flag)
{
    return flag ? u"true"_s : u"false"_s;
}
QString shown(const BoxValue& value)
{
    return value.isNull() ? u"null"_s : jsonText(toJsonValue(value));
}
// Defined after the plain overloads on purpose: for built-in types such as qint64 and bool, the
// inner call finds only the overloads declared above this point.
template<typename T> QString shown(const std::optional<T>& value)
{
    return value ? shown(*value) : none;
}

// What one rule makes of the key "k" of the object text.
QString applyRule(const QString& rule, const QByteArray& objectText)
{
    // Parsing stays outside the try block, so a row with malformed JSON ends in an uncaught error
    // and isn't counted as a rule that refused its value.
    const boost::json::value value = parseJson(objectText);
    const JsonObjectReader r(value.as_object(), "Rec");
    try {
        if (rule == u"requiredText")
            return shown(r.requiredText("k"));
        if (rule == u"textOr")
            return shown(r.textOr("k", u"dflt"_s));
        if (rule == u"textEmptyWhenMissing")
            return shown(r.textEmptyWhenMissing("k"));
        if (rule == u"optionalText")
            return shown(r.optionalText("k"));
        if (rule == u"textForm")
            return shown(r.textForm("k"));
        if (rule == u"number")
            return shown(r.number("k"));
        if (rule == u"optionalNumber")
            return shown(r.optionalNumber("k"));
        if (rule == u"wholeNumber")
            return shown(r.wholeNumber("k"));
        // The fallback of 7 is not used as a value in any row, so a 7 in the result can only come
        // from the default.
        if (rule == u"wholeNumberOr")
            return shown(r.wholeNumberOr("k", 7));
        if (rule == u"optionalWholeNumber")
            return shown(r.optionalWholeNumber("k"));
        if (rule == u"count")
            return shown(r.count("k"));
        if (rule == u"countOr")
            return shown(r.countOr("k", 0));
        if (rule == u"optionalBool")
            return shown(r.optionalBool("k"));
        if (rule == u"asSent")
            return shown(r.asSent("k"));
    } catch (const JsonReadError&) {
        return fails;
    }
    // A misspelled rule name stops the whole run here; otherwise it could pass unnoticed in a row
    // that expects a failure.
    qFatal("unknown rule");
}

} // namespace

void TestJson::readingRules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QByteArray>("value"); // the JSON text under "k"; empty: the key is missing
    QTest::addColumn<QString>("result");

    // An empty value means that the key is left out, and the row is then named "missing". To test
    // an empty text, a row passes the two quotes.
    const auto row = [](const char* rule, const char* value, const QString& result) {
        QTest::addRow("%s %s", rule, *value ? value : "missing")
            << QString::fromLatin1(rule) << QByteArray(value) << result;
    };
    row("requiredText", "\"a\"", u"\"a\""_s);
    row("requiredText", "", fails);
    row("requiredText", "null", fails);
    row("requiredText", "2", fails);
    row("textOr", "", u"\"dflt\""_s);
    row("textOr", "null", u"\"dflt\""_s);
    // The default replaces only a missing key or a null. An empty text was sent, so it is kept.
    row("textOr", "\"\"", u"\"\""_s);
    row("textOr", "2", fails);
    row("textEmptyWhenMissing", "", u"\"\""_s);
    // This rule is lenient about a missing key alone; a null still fails, unlike with textOr.
    row("textEmptyWhenMissing", "null", fails);
    row("textEmptyWhenMissing", "false", fails);
    row("optionalText", "", none);
    row("optionalText", "null", none);
    row("optionalText", "[]", fails);
    // An integer is accepted where a real number is wanted and shows as 2.0. wholeNumber below
    // doesn't accept the reverse.
    row("number", "2", u"2.0"_s);
    row("number", "2.5", u"2.5"_s);
    row("number", "\"2\"", fails);
    row("number", "null", fails);
    row("number", "", fails);
    row("optionalNumber", "null", none);
    row("optionalNumber", "3", u"3.0"_s);
    row("optionalNumber", "true", fails);
    row("wholeNumber", "2", u"2"_s);
    row("wholeNumber", "-9223372036854775808", u"-9223372036854775808"_s);
    row("wholeNumber", "2.0", fails);
    row("wholeNumber", "2e0", fails);
    row("wholeNumber", "\"2\"", fails);
    // One past the largest 64-bit value is parsed as a double, so it fails for the same reason as
    // 2.0 does, while the smallest value above still fits.
    row("wholeNumber", "9223372036854775808", fails);
    row("wholeNumber", "", fails);
    row("wholeNumberOr", "", u"7"_s);
    row("wholeNumberOr", "null", u"7"_s);
    row("wholeNumberOr", "0", u"0"_s);
    row("wholeNumberOr", "1.0", fails);
    row("optionalWholeNumber", "null", none);
    row("optionalWholeNumber", "5", u"5"_s);
    row("optionalWholeNumber", "\"5\"", fails);
    // count takes an integer or a text. A text is cut towards zero, so "2.7" gives 2 and "-1.5"
    // gives -1, and a text that isn't a number gives 0.
    row("count", "2", u"2"_s);
    row("count", "\"2\"", u"2"_s);
    row("count", "\" 3 \"", u"3"_s);
    row("count", "\"2.7\"", u"2"_s);
    row("count", "\"-1.5\"", u"-1"_s);
    row("count", "\"abc\"", u"0"_s);
    row("count", "\"\"", u"0"_s);
    row("count", "\"inf\"", u"0"_s); // not a spelling of infinity here: no number at all
    // A text that does spell a number fails when no whole number can hold it: infinity, NaN,
    // 1e400, which is beyond a double, and 1e30, which a double holds but 64 bits don't.
    row("count", "\"Infinity\"", fails);
    row("count", "\"NaN\"", fails);
    row("count", "\"1e400\"", fails);
    row("count", "\"1e30\"", fails);
    row("count", "\"1e9223372036854775807\"", fails);
    row("count", "2.0", fails);
    // The same digits succeed as a text above but fail as a JSON number, so only the text form is
    // ever truncated.
    row("count", "2.7", fails);
    row("count", "true", fails);
    row("count", "null", fails);
    row("count", "", fails);
    row("countOr", "", u"0"_s);
    row("countOr", "null", u"0"_s);
    row("countOr", "\"4\"", u"4"_s);
    row("countOr", "[]", fails);
    row("optionalBool", "true", u"true"_s);
    row("optionalBool", "null", none);
    row("optionalBool", "1", fails);
    // A missing key and a null can't be told apart through asSent; both give a null BoxValue.
    row("asSent", "", u"null"_s);
    row("asSent", "null", u"null"_s);
    row("asSent", "2", u"2"_s);
    row("asSent", "2.0", u"2.0"_s);
    row("asSent", "\"2\"", u"\"2\""_s);
    row("asSent", "{\"9\":1,\"10\":[true]}", u"{\"9\":1,\"10\":[true]}"_s);
}

void TestJson::readingRules()
{
    QFETCH(QString, rule);
    QFETCH(QByteArray, value);
    QFETCH(QString, result);
    // For the missing case the object has some other key, so the lookup runs on an object that
    // isn't empty. Otherwise the value is wrapped as it stands, for example {"k":2.0}.
    const QByteArray object = value.isEmpty() ? QByteArray(R"({"other":1})") : "{\"k\":" + value + "}";
    QCOMPARE(applyRule(rule, object), result);
}

void TestJson::textFormOfEveryKind()
{
    const auto value
        = parse(R"({"s":"x","i":3,"d":3.0,"f":12.5,"t":true,"b":false,"n":null,"l":[1,2.0],"o":{"a":"b"}})");
    const JsonObjectReader r(value.as_object(), "Rec");
    QCOMPARE(r.textForm("s"), u"x"_s);
    QCOMPARE(r.textForm("i"), u"3"_s);
    QCOMPARE(r.textForm("d"), u"3.0"_s);
    QCOMPARE(r.textForm("f"), u"12.5"_s);
    QCOMPARE(r.textForm("t"), u"true"_s);
    QCOMPARE(r.textForm("b"), u"false"_s);
    // A null and a missing key both give the four letters "null" as an ordinary text. A caller
    // that wants a default must check for them before asking for the text form.
    QCOMPARE(r.textForm("n"), u"null"_s);
    QCOMPARE(r.textForm("missing"), u"null"_s);
    QCOMPARE(r.textForm("l"), u"[1,2.0]"_s);
    QCOMPARE(r.textForm("o"), u"{\"a\":\"b\"}"_s);
}

void TestJson::toQStringOfShortTexts_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QByteArray("") << u""_s;
    QTest::newRow("one digit") << QByteArray("0") << u"0"_s;
    QTest::newRow("one control character") << QByteArray("\x01") << QString(QChar(1));
    QTest::newRow("the highest ASCII character") << QByteArray("\x7f") << QString(QChar(0x7f));
    // The length is given explicitly, because the constructor would otherwise stop at the zero
    // byte and make this the empty row again.
    QTest::newRow("a zero byte") << QByteArray("\0", 1) << QString(QChar(0));
    QTest::newRow("two characters") << QByteArray("10") << u"10"_s;
    // Two bytes but one character, so the result has to be decoded as UTF-8 and can't be built
    // byte by byte.
    QTest::newRow("one character of two bytes") << QByteArray("\xc3\xa9") << u"\u00e9"_s;
}

void TestJson::toQStringOfShortTexts()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QString, expected);
    const boost::json::string_view view(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    QString text = toQString(view);
    QCOMPARE(text, expected);
    // An empty input must give an empty but not null QString, and comparing with the expected text
    // wouldn't show this, as Qt treats the two as equal.
    QVERIFY(!text.isNull());
    // Reads the place just behind the last character, where code that uses utf16() as a C-style
    // string expects the terminating zero.
    QCOMPARE(text.utf16()[text.size()], u'\0');
    // A text changed afterwards is its own: the next one read from the same bytes is as before.
    text += u'x';
    QCOMPARE(toQString(view), expected);
}

QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
