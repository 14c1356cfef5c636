// Decimal texts written and read by the terminal, and the HTML entity decoder.

#include "model/html_entities.h"
#include "model/number_text.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// Qt Test runs a slot ending in _data first, to fill the table for the slot of the same name
// without that ending, which then runs once per row. Renaming one of a pair means renaming both.
// decimalTextReadsBack has no table and runs once over its own list of values.
class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void decimalTextOfDouble_data();
    void decimalTextOfDouble();
    void decimalTextReadsBack();
    void parseDecimalText_data();
    void parseDecimalText();
    void decimalOrZeroCountsStrayTextsAsZero_data();
    void decimalOrZeroCountsStrayTextsAsZero();
    void priceAmountPassesOverTheSign_data();
    void priceAmountPassesOverTheSign();
    void moneyRoundedAsShown_data();
    void moneyRoundedAsShown();
    void parseWholeNumberText_data();
    void parseWholeNumberText();
    void decodeEntities_data();
    void decodeEntities();
};

// The rows fix where the text changes form: nonzero magnitudes from 1e-6 up to, but not including,
// 1e21 are written out in full, and finite ones outside that range take an exponent. A whole value
// in the plain form ends in .0, while 1e+21 gets none.
void TestNumberText::decimalTextOfDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole value gets .0") << 25.0 << u"25.0"_s;
    QTest::newRow("fraction kept") << 12.5 << u"12.5"_s;
    QTest::newRow("zero") << 0.0 << u"0.0"_s;
    // -0.0 == 0.0 holds for doubles, so the minus is lost if the sign is found by comparing with
    // zero.
    QTest::newRow("negative zero") << -0.0 << u"-0.0"_s;
    QTest::newRow("shortest form, not 17 digits") << 0.1 << u"0.1"_s;
    // The sum is a double next to 0.3, not 0.3 itself, so the shortest text that reads back to it
    // needs 17 significant digits.
    QTest::newRow("sum keeps its real digits") << 0.1 + 0.2 << u"0.30000000000000004"_s;
    QTest::newRow("negative") << -3.75 << u"-3.75"_s;
    QTest::newRow("large plain") << 1e20 << u"100000000000000000000.0"_s;
    QTest::newRow("1e21 takes an exponent") << 1e21 << u"1e+21"_s;
    QTest::newRow("small plain") << 0.000001 << u"0.000001"_s;
    QTest::newRow("below 1e-6 takes an exponent") << 1.5e-7 << u"1.5e-7"_s;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << u"NaN"_s;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << u"Infinity"_s;
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << u"-Infinity"_s;
}

void TestNumberText::decimalTextOfDouble()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(decimalText(value), text);
}

void TestNumberText::decimalTextReadsBack()
{
    // Values at the edges of a double: 1/3 has no finite decimal form, 9007199254740993 is 2^53 +
    // 1 and is rounded to a neighbour when compiled, 5e-324 is the smallest positive double and
    // 1.7976931348623157e308 the largest.
    const double values[] = {1.0 / 3.0, 123456.789, 9007199254740993.0, 5e-324, 1.7976931348623157e308, 2.5e-5};
    for (const double v : values) {
        const auto back = parseDecimal(decimalText(v));
        // Compared with == because QCOMPARE allows doubles a small relative difference, which
        // would hide a lost last digit.
        QVERIFY2(back && *back == v, qPrintable(decimalText(v)));
    }
}

void TestNumberText::parseDecimalText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    // Rejected rows fill this column with 0.0, which the test does not compare.
    QTest::addColumn<double>("value");
    QTest::newRow("plain integer") << u"12"_s << true << 12.0;
    QTest::newRow("fraction") << u"12.50"_s << true << 12.5;
    QTest::newRow("blanks around") << u"  3.5\t"_s << true << 3.5;
    QTest::newRow("plus sign") << u"+2"_s << true << 2.0;
    QTest::newRow("minus sign") << u"-1.5"_s << true << -1.5;
    QTest::newRow("leading point") << u".5"_s << true << 0.5;
    QTest::newRow("trailing point") << u"5."_s << true << 5.0;
    QTest::newRow("exponent") << u"1.5E3"_s << true << 1500.0;
    QTest::newRow("negative exponent") << u"25e-1"_s << true << 2.5;
    // A number too large for a double still counts as a number and becomes infinity with its sign;
    // one too small becomes zero.
    QTest::newRow("overflow gives infinity") << u"1e400"_s << true << std::numeric_limits<double>::infinity();
    QTest::newRow("negative overflow") << u"-1e400"_s << true << -std::numeric_limits<double>::infinity();
    QTest::newRow("long digits overflow")
        << (u"1"_s + QString(400, u'0')) << true << std::numeric_limits<double>::infinity();
    QTest::newRow("underflow gives zero") << u"1e-400"_s << true << 0.0;
    QTest::newRow("underflow with leading zeros") << u"0.0001e-400"_s << true << 0.0;
    // The exponent is the largest 64-bit signed integer, so adding to it while working out the
    // magnitude would overflow.
    QTest::newRow("exponent at the integer limit")
        << u"1e9223372036854775807"_s << true << std::numeric_limits<double>::infinity();
    QTest::newRow("exponent beyond the integer limit")
        << u"-1e99999999999999999999999"_s << true << -std::numeric_limits<double>::infinity();
    // The leading zeros push the real exponent four lower, to -9223372036854775811, which no
    // longer fits in 64 signed bits. The result must still be zero, not a wrapped positive
    // exponent and infinity.
    QTest::newRow("negative exponent at the integer limit") << u"0.0001e-9223372036854775807"_s << true << 0.0;
    QTest::newRow("negative exponent beyond the integer limit") << u"5e-99999999999999999999999"_s << true << 0.0;
    QTest::newRow("Infinity") << u"Infinity"_s << true << std::numeric_limits<double>::infinity();
    QTest::newRow("-Infinity") << u"-Infinity"_s << true << -std::numeric_limits<double>::infinity();
    QTest::newRow("empty") << u""_s << false << 0.0;
    QTest::newRow("blank") << u"   "_s << false << 0.0;
    QTest::newRow("decimal comma") << u"12,50"_s << false << 0.0;
    QTest::newRow("currency sign") << u"$12"_s << false << 0.0;
    QTest::newRow("hex") << u"0x10"_s << false << 0.0;
    QTest::newRow("lone point") << u"."_s << false << 0.0;
    QTest::newRow("lone sign") << u"-"_s << false << 0.0;
    QTest::newRow("exponent without digits") << u"1e"_s << false << 0.0;
    QTest::newRow("two points") << u"1.2.3"_s << false << 0.0;
    QTest::newRow("inner blank") << u"1 2"_s << false << 0.0;
    QTest::newRow("lower-case inf") << u"inf"_s << false << 0.0;
    QTest::newRow("word") << u"abc"_s << false << 0.0;
}

void TestNumberText::parseDecimalText()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    const auto parsed = parseDecimal(text);
    QCOMPARE(parsed.has_value(), isNumber);
    // The optional is read only for accepted texts, since a rejected one holds no value.
    if (isNumber) {
        QCOMPARE(*parsed, value);
        // 0.0 and -0.0 compare equal, so the sign is checked on its own; "1e-400" has to give a
        // positive zero.
        QCOMPARE(std::signbit(*parsed), std::signbit(value));
    }
}

void TestNumberText::decimalOrZeroCountsStrayTextsAsZero_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("number") << u"4.25"_s << 4.25;
    QTest::newRow("no number") << u"free"_s << 0.0;
    QTest::newRow("NaN would poison a sum") << u"NaN"_s << 0.0;
    // parseDecimal accepts this text as infinity, so checking only that a number was found would
    // let it into a sum.
    QTest::newRow("infinity would poison a sum") << u"1e400"_s << 0.0;
}

void TestNumberText::decimalOrZeroCountsStrayTextsAsZero()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(decimalOrZero(text), value);
    QCOMPARE(decimalOrZero(std::optional<QString>(text)), value);
    // An absent text counts as 0 too. The check does not depend on the row and simply repeats with
    // each.
    QCOMPARE(decimalOrZero(std::optional<QString>()), 0.0);
}

void TestNumberText::priceAmountPassesOverTheSign_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("bare amount") << u"9.50"_s << 9.5;
    // The reference has to be decoded before the amount is looked for, because its own digits, 36,
    // are not the price.
    QTest::newRow("sign as an entity") << u"&#36;13.50"_s << 13.5;
    QTest::newRow("named entity") << u"&euro;7.20"_s << 7.2;
    QTest::newRow("sign and a space") << u"NZ$ 13.50"_s << 13.5;
    QTest::newRow("sign glued on") << u"$13.50"_s << 13.5;
    // The minus after the currency sign belongs to the amount, so passing over the sign must stop
    // before it.
    QTest::newRow("negative after the sign") << u"$-2.00"_s << -2.0;
    QTest::newRow("a sign without an amount") << u"$"_s << 0.0;
    QTest::newRow("no number at all") << u"free"_s << 0.0;
    QTest::newRow("NaN still counts as 0") << u"$NaN"_s << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
}

void TestNumberText::priceAmountPassesOverTheSign()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(priceAmountOrZero(text), value);
}

void TestNumberText::moneyRoundedAsShown_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::newRow("two decimals stay") << 25.5 << 25.5;
    // 18.7425 goes down to 18.74 because its third decimal is 2, and 18.746 in the next row goes
    // up to 18.75.
    QTest::newRow("a weighed line's four decimals") << 18.7425 << 18.74;
    QTest::newRow("up at the third decimal") << 18.746 << 18.75;
    QTest::newRow("a sum's binary residue") << 0.1 + 0.2 << 0.3;
    QTest::newRow("negative") << -5.004 << -5.0;
    QTest::newRow("large") << 1e20 << 1e20;
}

void TestNumberText::moneyRoundedAsShown()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    // Exactly the value of the text the screens write.
    QCOMPARE(moneyRounded(value), rounded);
    // Rounding first must not change the two-decimal text: 18.746 and its rounded 18.75 both show
    // as 18.75.
    QCOMPARE(QString::number(moneyRounded(value), 'f', 2), QString::number(value, 'f', 2));
    // Values that are not finite pass through unchanged, unlike in decimalOrZero, which turns them
    // into 0.
    QVERIFY(std::isnan(moneyRounded(std::numeric_limits<double>::quiet_NaN())));
    QCOMPARE(moneyRounded(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

void TestNumberText::parseWholeNumberText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<qint64>("value");
    QTest::newRow("digits") << u"42"_s << true << qint64(42);
    QTest::newRow("signs and blanks") << u" -7 "_s << true << qint64(-7);
    QTest::newRow("plus") << u"+7"_s << true << qint64(7);
    QTest::newRow("largest") << u"9223372036854775807"_s << true << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << u"-9223372036854775808"_s << true << std::numeric_limits<qint64>::min();
    // One more than the largest qint64 is rejected, not clamped or wrapped, whereas parseDecimal
    // turns overflow into infinity.
    QTest::newRow("beyond int64") << u"9223372036854775808"_s << false << qint64(0);
    // A fraction is refused, not cut to 2, and the exponent form is refused even where its value
    // is whole, as in 1e3.
    QTest::newRow("fraction") << u"2.7"_s << false << qint64(0);
    QTest::newRow("exponent") << u"1e3"_s << false << qint64(0);
    QTest::newRow("sign twice") << u"--1"_s << false << qint64(0);
    QTest::newRow("empty") << u""_s << false << qint64(0);
}

void TestNumberText::parseWholeNumberText()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(qint64, value);
    const auto parsed = parseWholeNumber(text);
    QCOMPARE(parsed.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*parsed, value);
}

void TestNumberText::decodeEntities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("decimal dollar") << u"&#36;12.50"_s << u"$12.50"_s;
    QTest::newRow("hex dollar") << u"&#x24;5"_s << u"$5"_s;
    QTest::newRow("upper-case hex") << u"&#X20AC;"_s << u"€"_s;
    QTest::newRow("named euro") << u"&euro;3"_s << u"€3"_s;
    QTest::newRow("named pound, yen, cent") << u"&pound;&yen;&cent;"_s << u"£¥¢"_s;
    // The decoded text is not scanned again: the first reference yields an ampersand, and the
    // "amp;" after it stays as plain letters.
    QTest::newRow("amp decoded once") << u"Fish &amp;amp; Chips"_s << u"Fish &amp; Chips"_s;
    QTest::newRow("quotes and apostrophe") << u"&quot;Tom&apos;s&quot;"_s << u"\"Tom's\""_s;
    QTest::newRow("accented name") << u"Cr&egrave;me br&ucirc;l&eacute;e"_s << u"Crème brûlée"_s;
    QTest::newRow("nbsp") << u"a&nbsp;b"_s << u"a\u00A0b"_s;
    // A numeric reference may end at the first character that is no digit, without a semicolon; a
    // named one needs the semicolon, so "&amp 1" further down stays as it is.
    QTest::newRow("numeric without semicolon") << u"&#36 5"_s << u"$ 5"_s;
    // This code point lies above U+FFFF and takes two UTF-16 units in a QString, so it cannot be
    // stored as a single QChar.
    QTest::newRow("astral code point") << u"&#128512;"_s << u"\U0001F600"_s;
    // Number 128 is a control character in Unicode, but HTML maps it to the euro sign, its place
    // in Windows-1252.
    QTest::newRow("Windows-1252 euro") << u"&#128;"_s << u"€"_s;
    QTest::newRow("zero is replaced") << u"&#0;"_s << u"\uFFFD"_s;
    // Half a surrogate pair is no character by itself, so U+FFFD stands in for it, as it does for
    // zero and for numbers above 0x10FFFF.
    QTest::newRow("surrogate is replaced") << u"&#xD800;"_s << u"\uFFFD"_s;
    QTest::newRow("beyond Unicode is replaced") << u"&#x110000;"_s << u"\uFFFD"_s;
    QTest::newRow("huge number is replaced") << u"&#99999999999999999999;"_s << u"\uFFFD"_s;
    QTest::newRow("unknown name stays") << u"&bogus;"_s << u"&bogus;"_s;
    QTest::newRow("named without semicolon stays") << u"&amp 1"_s << u"&amp 1"_s;
    QTest::newRow("names are case-sensitive") << u"&AMP;"_s << u"&AMP;"_s;
    QTest::newRow("no digits stays") << u"&#;&#x;"_s << u"&#;&#x;"_s;
    QTest::newRow("lone ampersand") << u"A & B &"_s << u"A & B &"_s;
    QTest::newRow("tags are plain text") << u"<b>&lt;b&gt;</b>"_s << u"<b><b></b>"_s;
    QTest::newRow("no reference") << u"plain text"_s << u"plain text"_s;
}

void TestNumberText::decodeEntities()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(decodeHtmlEntities(text), decoded);
}

// The macro supplies a main without a GUI application. The moc include has to follow the class,
// because Q_OBJECT sits in a source file and the generated code needs the full definition.
QTEST_GUILESS_MAIN(TestNumberText)
#include "test_number_text.moc"
