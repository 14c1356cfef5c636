// The texts receipts and tickets are made of: server dates in their printed form, and price texts taken apart into
// sign and amount.

#include "model/number_text.h"
#include "printing/price_text.h"
#include "printing/print_date.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestPrintTexts : public QObject
{
    Q_OBJECT

private slots:
    void dateTexts_data();
    void dateTexts();
    void unparsableDates_data();
    void unparsableDates();
    void localClock();
    void priceTexts_data();
    void priceTexts();
    void computedAmounts_data();
    void computedAmounts();
};

// The fraction is printed with three digits, or with six when the last three are not all zero;
// digits past the sixth are cut, not rounded, so .1234569 ends as .123456. A text without a zone
// is printed without one, while a zone or offset gives UTC fields and Z.
void TestPrintTexts::dateTexts_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("printed");

    QTest::newRow("server date and time, local") << u"2024-03-02 10:20:30"_s << u"2024-03-02 10:20:30.000"_s;
    QTest::newRow("date only is midnight") << u"2024-03-02"_s << u"2024-03-02 00:00:00.000"_s;
    QTest::newRow("T separator, milliseconds") << u"2024-03-02T10:20:30.5"_s << u"2024-03-02 10:20:30.500"_s;
    QTest::newRow("microseconds kept") << u"2024-03-02 10:20:30.123456"_s << u"2024-03-02 10:20:30.123456"_s;
    QTest::newRow("zero microseconds not shown") << u"2024-03-02 10:20:30.123000"_s << u"2024-03-02 10:20:30.123"_s;
    QTest::newRow("past microseconds dropped") << u"2024-03-02 10:20:30.1234569"_s << u"2024-03-02 10:20:30.123456"_s;
    QTest::newRow("comma fraction") << u"2024-03-02 10:20:30,25"_s << u"2024-03-02 10:20:30.250"_s;
    QTest::newRow("UTC keeps its fields and Z") << u"2024-03-02T10:20:30.123456Z"_s << u"2024-03-02 10:20:30.123456Z"_s;
    QTest::newRow("lower-case z") << u"2024-03-02t10:20:30z"_s << u"2024-03-02 10:20:30.000Z"_s;
    // An offset is taken off to reach UTC: 10:20:30 at +02:00 is 08:20:30Z.
    QTest::newRow("offset converted to UTC") << u"2024-03-02 10:20:30+02:00"_s << u"2024-03-02 08:20:30.000Z"_s;
    // Taking off a negative offset adds: 22:30 plus 2:30 is 01:00, which carries the day, month
    // and year forward.
    QTest::newRow("negative offset across midnight") << u"2024-12-31T22:30:00-0230"_s << u"2025-01-01 01:00:00.000Z"_s;
    QTest::newRow("offset of hours only") << u"2024-03-02T01:00:00+05"_s << u"2024-03-01 20:00:00.000Z"_s;
    QTest::newRow("zone after a blank") << u"2024-03-02 10:20:30 Z"_s << u"2024-03-02 10:20:30.000Z"_s;
    QTest::newRow("hour only") << u"2024-03-02T14Z"_s << u"2024-03-02 14:00:00.000Z"_s;
    QTest::newRow("hours and minutes") << u"2024-03-02 14:05"_s << u"2024-03-02 14:05:00.000"_s;
    QTest::newRow("basic form") << u"20240302T102030"_s << u"2024-03-02 10:20:30.000"_s;
    QTest::newRow("leap day") << u"2024-02-29"_s << u"2024-02-29 00:00:00.000"_s;
}

void TestPrintTexts::dateTexts()
{
    QFETCH(QString, input);
    QFETCH(QString, printed);

    const std::optional<PrintDateTime> parsed = parseIsoDateTime(input);
    // QVERIFY leaves the slot on failure, so the value is dereferenced only when it is there.
    QVERIFY(parsed);
    QCOMPARE(standardDateTimeText(*parsed), printed);
}

void TestPrintTexts::unparsableDates_data()
{
    QTest::addColumn<QString>("input");

    QTest::newRow("empty") << QString();
    QTest::newRow("words") << u"yesterday"_s;
    QTest::newRow("day first") << u"02/03/2024"_s;
    // 2023 has no 29 February, while the leap day of 2024 parses in dateTexts: the day is checked
    // against its month and year.
    QTest::newRow("no such day") << u"2023-02-29"_s;
    QTest::newRow("month 13") << u"2024-13-01"_s;
    QTest::newRow("hour 25") << u"2024-03-02 25:00:00"_s;
    QTest::newRow("minute 60") << u"2024-03-02 10:60"_s;
    QTest::newRow("mixed extended and basic") << u"2024-03-02 10:2030"_s;
    QTest::newRow("trailing words") << u"2024-03-02 10:20:30 today"_s;
    QTest::newRow("fraction without digits") << u"2024-03-02 10:20:30."_s;
    QTest::newRow("offset beyond a day") << u"2024-03-02 10:20:30+24:00"_s;
    QTest::newRow("blank and nothing after") << u"2024-03-02 "_s;
}

void TestPrintTexts::unparsableDates()
{
    QFETCH(QString, input);
    QVERIFY(!parseIsoDateTime(input));
}

// The 7 ms print as .007, padded on the left. The second comparison hands the same moment over in
// UTC and expects the same text, so local() must convert to the host's zone, whichever zone the
// test runs in.
void TestPrintTexts::localClock()
{
    const QDateTime moment(QDate(2024, 3, 2), QTime(10, 20, 30, 7), Qt::LocalTime);
    QCOMPARE(standardDateTimeText(PrintDateTime::local(moment)), u"2024-03-02 10:20:30.007"_s);
    QCOMPARE(standardDateTimeText(PrintDateTime::local(moment.toUTC())), u"2024-03-02 10:20:30.007"_s);
}

// Both functions take the same text apart. The sign comes back as it stands, references undecoded,
// and an amount that cannot be read is 0.0 instead of an error.
void TestPrintTexts::priceTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sign");
    QTest::addColumn<double>("amount");

    QTest::newRow("reference and amount") << u"&#36;12.50"_s << u"&#36;"_s << 12.5;
    QTest::newRow("reference, blank, amount") << u"&#36; 12.50"_s << u"&#36;"_s << 12.5;
    QTest::newRow("sign, blank, amount") << u"$ 12.50"_s << u"$"_s << 12.5;
    QTest::newRow("named reference") << u"&euro;3"_s << u"&euro;"_s << 3.0;
    QTest::newRow("second field not a number") << u"&#36;free"_s << u"&#36;"_s << 0.0;
    QTest::newRow("empty second field") << u"&#36;"_s << u"&#36;"_s << 0.0;
    // The first blank separates the fields, so the second one makes the amount field empty and
    // 12.50 is not looked at.
    QTest::newRow("two blanks leave the second field empty") << u"$  12.50"_s << u"$"_s << 0.0;
    QTest::newRow("sign without separator") << u"$12.50"_s << u"$"_s << 12.5;
    QTest::newRow("letters without separator") << u"NZD9.95"_s << u"NZD"_s << 9.95;
    QTest::newRow("bare number") << u"12.50"_s << QString() << 12.5;
    // The sign ends where the number begins, and the minus belongs to the number.
    QTest::newRow("negative without separator") << u"$-2.5"_s << u"$"_s << -2.5;
    QTest::newRow("no number at all") << u"free"_s << u"free"_s << 0.0;
    QTest::newRow("empty") << QString() << QString() << 0.0;
}

void TestPrintTexts::priceTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, sign);
    QFETCH(double, amount);

    QCOMPARE(priceSign(text), sign);
    // QCOMPARE allows doubles a tiny relative difference, which is none at 0.0: the zero rows must
    // match exactly.
    QCOMPARE(unitPrice(text), amount);
}

void TestPrintTexts::computedAmounts_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("printed");

    QTest::newRow("12.50 x 2") << u"&#36;12.50"_s << 2 << u"25.0"_s;
    QTest::newRow("12.35 x 2") << u"&#36;12.35"_s << 2 << u"24.7"_s;
    QTest::newRow("12 x 2") << u"&#36;12"_s << 2 << u"24.0"_s;
    // 1.1 has no exact binary form, and three times it is the double next above 3.3; decimalText
    // prints the digits needed to read that double back. Whole results keep one decimal, as in
    // 25.0.
    QTest::newRow("1.1 x 3, not rounded") << u"&#36;1.1"_s << 3 << u"3.3000000000000003"_s;
    QTest::newRow("not a number x 2") << u"&#36;n/a"_s << 2 << u"0.0"_s;
}

void TestPrintTexts::computedAmounts()
{
    QFETCH(QString, price);
    QFETCH(int, quantity);
    QFETCH(QString, printed);

    QCOMPARE(decimalText(unitPrice(price) * quantity), printed);
}

QTEST_GUILESS_MAIN(TestPrintTexts)
#include "tst_print_texts.moc"
