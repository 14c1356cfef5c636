// The kitchen ticket byte for byte: only the lines not yet printed, the EDITED mark from any line, the item forms,
// the date forms and both paper widths, and the rows it reports printed.

#include "print_bytes.h"
#include "printing/kitchen_ticket_composer.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Composes kitchen tickets from cart lines and compares the whole job with expected bytes. Small
// helpers build the input, cartLine() and cartDetails(), and others build the output: line() makes
// one printed row, and head() uses it for the part from the code table to the first rule. Expected
// rows list just the style changes against the row before, so their order matters and a changed
// row can alter the commands of the next. Besides the bytes, some tests check the row ids reported
// as printed.
Q_DECLARE_METATYPE(escpos::Paper)

namespace {

// A fixed time handed to the composer, so tickets whose own date cannot be read have predictable
// bytes.
const QDateTime now(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::LocalTime);
const QByteArray table = hex("1C 2E 1B 74 nn");

// The styles argument holds the style commands in hex; an empty string stands for a row that keeps
// the style in force.
QByteArray line(const char* styles, const QByteArray& text)
{
    return hex("1B 24 00 00") + hex(styles) + table + text + hex("0A");
}

// The printed argument becomes is_printed: 0 puts the line on the ticket, while the tests use 1
// and 2 for lines already sent.
OnlineCartItem cartLine(const QString& row, const QString& name, qint64 qty, qint64 printed = 0)
{
    OnlineCartItem line;
    line.row_id = row;
    line.item_name = name;
    line.qty = qty;
    line.is_printed = printed;
    return line;
}

OnlineCartDetails cartDetails(const QString& date = u"2024-03-02 10:20:30"_s, const QString& tableName = u"T5"_s)
{
    OnlineCartDetails details;
    details.date_modified = date;
    details.table_name = tableName;
    details.table_number = u"5"_s;
    return details;
}

// Code table, blank, date row(s), blank, heading, rule: the head of every ticket after the date.
QByteArray head(const QByteArray& dateRows, const QByteArray& heading = "# T5", int rule = 42)
{
    // The heading switches on bold, font A and double size, and the rule takes back bold and size.
    // Rows after head() therefore start from plain style in font A. Only a heading that fits one
    // row can be passed here.
    return hex("1B 74 nn 0A") + dateRows + hex("0A") + line("1B 45 01 1B 4D 00 1D 21 11", heading)
        + line("1B 45 00 1D 21 00", QByteArray(rule, '-'));
}

QByteArray dateRow(const QByteArray& text)
{
    return line("", text);
}

} // namespace

class TestKitchenTicket : public QObject
{
    Q_OBJECT

private slots:
    void workedExample_data();
    void workedExample();
    void lineRules();
    void namesInTheCodePage();
    void nothingToPrint();
    void variablePriceWraps();
    void dates_data();
    void dates();
    void longHeading_data();
    void longHeading();
};

void TestKitchenTicket::workedExample_data()
{
    QTest::addColumn<escpos::Paper>("paper");
    QTest::addColumn<QByteArray>("dateRows");
    QTest::addColumn<int>("rule");

    QTest::newRow("80 mm") << escpos::Paper::Mm80 << dateRow("TRN Date: 2024-03-02 10:20:30.000") << 42;
    QTest::newRow("58 mm: 33 bytes continue after 31")
        << escpos::Paper::Mm58 << QByteArray(dateRow("TRN Date: 2024-03-02 10:20:30.0") + dateRow("00")) << 32;
}

void TestKitchenTicket::workedExample()
{
    QFETCH(escpos::Paper, paper);
    QFETCH(QByteArray, dateRows);
    QFETCH(int, rule);

    OnlineCartItem burger = cartLine(u"r1"_s, u"Burger"_s, 2);
    burger.size_words = u"Large"_s;
    const KitchenTicket ticket = composeKitchenTicket({burger}, cartDetails(), paper, now);

    QCOMPARE(ticket.job.outcome, ComposedJob::Outcome::Composed);
    // An item is followed by a blank line, then its notes and sub-items, then another blank. With
    // no notes the two blanks meet as 0A 0A.
    COMPARE_BYTES(ticket.job.bytes,
        head(dateRows, "# T5", rule) + line("1B 45 01", "2 x Burger (Large)") + hex("0A 0A")
            + line("1B 45 00", QByteArray(rule, '-')));
    QCOMPARE(ticket.printedRows, QList<QString> {u"r1"_s});
}

void TestKitchenTicket::lineRules()
{
    OnlineCartItem soup = cartLine(u"r1"_s, u"Fish &amp; Chips"_s, 1);
    soup.size_words = u"Big &amp; hot"_s;
    soup.variable_price = u"0"_s;
    soup.order_notes = u"no salt\u001Bp"_s;
    soup.cooking_ref = u"Well done"_s;
    soup.sub_item = {OnlineCartSubItem {u"Mushy &amp; peas"_s, {}, u"2"_s, {}, {}, 0},
        OnlineCartSubItem {u"Lemon"_s, {}, u"1.0"_s, {}, {}, 0}};
    // is_printed leaves the line off the ticket, while is_printed_already is a separate text that
    // adds EDITED to the heading.
    OnlineCartItem alreadySent = cartLine(u"r2"_s, u"Cola"_s, 1, 1);
    alreadySent.is_printed_already = u"PRINTED"_s;
    OnlineCartItem resent = cartLine(u"r3"_s, u"Tea"_s, 3);
    // With is_printed at 0 the line does print, and its is_printed_already text appears below it
    // between asterisks.
    resent.is_printed_already = u"EXTRA"_s;

    const KitchenTicket ticket
        = composeKitchenTicket({soup, alreadySent, resent}, cartDetails(), escpos::Paper::Mm80, now);

    const QByteArray expected = head(dateRow("TRN Date: 2024-03-02 10:20:30.000"), "# T5 - EDITED")
        // names decoded, size words as sent; "0" is no variable price
        + line("1B 45 01", "1 x Fish & Chips (Big &amp; hot)") + hex("0A") + line("1B 45 00", "Note: no salt p")
        + line("", "Cooking Ref: Well done") + line("", "  2 x Mushy & peas") + line("", "  1.0 x Lemon")
        + hex("0A")
        // the printed line is left out but marks the heading EDITED
        + line("1B 45 01", "3 x Tea") + hex("0A") + line("1B 45 00", "*** EXTRA ***") + hex("0A")
        + line("", QByteArray(42, '-'));
    COMPARE_BYTES(ticket.job.bytes, expected);
    // Reports the ids of the lines on this ticket in cart order; r2 was left out and must not be
    // reported.
    QCOMPARE(ticket.printedRows, (QList<QString> {u"r1"_s, u"r3"_s}));
}

void TestKitchenTicket::namesInTheCodePage()
{
    // Every job selects WPC1252: accented names print as their letters, a character the code page lacks as "?", and
    // no control character of a name reaches the printer.
    OnlineCartItem pepper = cartLine(u"r1"_s, u"Jalape&ntilde;o poppers &ndash; hot"_s, 2);
    pepper.size_words = u"Gro\u00DF"_s;
    pepper.order_notes = u"Cr\u00E8me fra\u00EEche, \u0131 on the side\u001D\u0056\u0001"_s;
    // The entity for ESC is decoded before control characters are replaced. In the other order a
    // real ESC would reach the printer; here it ends up as a blank before the @.
    pepper.sub_item = {OnlineCartSubItem {u"\u9EBB\u8FA3 sauce&#x1B;@"_s, {}, u"1"_s, {}, {}, 0}};
    const KitchenTicket ticket = composeKitchenTicket(
        {pepper}, cartDetails(u"2024-03-02 10:20:30"_s, u"Terrasse No\u00EBl"_s), escpos::Paper::Mm80, now);

    const QByteArray expected = head(dateRow("TRN Date: 2024-03-02 10:20:30.000"), "# Terrasse No" + hex("EB") + "l")
        + line("1B 45 01", "2 x Jalape" + hex("F1") + "o poppers " + hex("96") + " hot (Gro" + hex("DF") + ")")
        + hex("0A") + line("1B 45 00", "Note: Cr" + hex("E8") + "me fra" + hex("EE") + "che, ? on the side V ")
        + line("", "  1 x ?? sauce @") + hex("0A") + line("", QByteArray(42, '-'));
    COMPARE_BYTES(ticket.job.bytes, expected);
}

// With all lines already printed the job is still composed, as head and closing rule. Neither line
// has an is_printed_already text, so the heading stays without EDITED.
void TestKitchenTicket::nothingToPrint()
{
    const KitchenTicket ticket
        = composeKitchenTicket({cartLine(u"r1"_s, u"Tea"_s, 1, 1), cartLine(u"r2"_s, u"Cola"_s, 1, 2)}, cartDetails(),
            escpos::Paper::Mm80, now);
    QCOMPARE(ticket.job.outcome, ComposedJob::Outcome::Composed);
    COMPARE_BYTES(ticket.job.bytes, head(dateRow("TRN Date: 2024-03-02 10:20:30.000")) + line("", QByteArray(42, '-')));
    QVERIFY(ticket.printedRows.isEmpty());
}

void TestKitchenTicket::variablePriceWraps()
{
    // With a variable price the item is a row and continues on a second row; without, one text line however long.
    const QString name = u"Rump steak with pepper sauce, chips and salad"_s;
    OnlineCartItem weighed = cartLine(u"r1"_s, name, 1);
    weighed.variable_price = u"0.75"_s;
    OnlineCartItem counted = cartLine(u"r2"_s, name, 2);

    const KitchenTicket ticket = composeKitchenTicket({weighed, counted}, cartDetails(), escpos::Paper::Mm80, now);
    // The variable price takes the place of the quantity. "0.75 x " has 7 characters and the name
    // 45, so 52 split into 47 and the 5 of "salad".
    const QByteArray weighedText = "0.75 x " + name.toLatin1();
    const QByteArray expected = head(dateRow("TRN Date: 2024-03-02 10:20:30.000"))
        + line("1B 45 01", weighedText.left(47)) + line("", weighedText.mid(47)) + hex("0A 0A")
        + line("", "2 x " + name.toLatin1()) + hex("0A 0A") + line("1B 45 00", QByteArray(42, '-'));
    COMPARE_BYTES(ticket.job.bytes, expected);
}

// A date with an offset is printed in UTC with a Z, so 10:20:30+01:00 becomes 09:20:30. One
// without a zone, as in the other tests, prints unchanged and without Z. Three decimals are filled
// in, but given microseconds are kept.
void TestKitchenTicket::dates_data()
{
    QTest::addColumn<QString>("dateModified");
    QTest::addColumn<QByteArray>("printed");

    QTest::newRow("microseconds and Z") << u"2024-03-02T10:20:30.123456Z"_s
                                        << QByteArray("TRN Date: 2024-03-02 10:20:30.123456Z");
    QTest::newRow("offset converted to UTC")
        << u"2024-03-02T10:20:30+01:00"_s << QByteArray("TRN Date: 2024-03-02 09:20:30.000Z");
    QTest::newRow("unparsable is now") << u"not a date"_s << QByteArray("TRN Date: 2024-05-06 07:08:09.010");
    QTest::newRow("empty is now") << QString() << QByteArray("TRN Date: 2024-05-06 07:08:09.010");
}

void TestKitchenTicket::dates()
{
    QFETCH(QString, dateModified);
    QFETCH(QByteArray, printed);

    const KitchenTicket ticket = composeKitchenTicket({}, cartDetails(dateModified), escpos::Paper::Mm80, now);
    COMPARE_BYTES(ticket.job.bytes, head(dateRow(printed)) + line("", QByteArray(42, '-')));
}

// EDITED belongs to the heading text and is split with it by count. The 34 characters give 23 + 11
// on 80 mm and 15 + 15 + 4 on 58 mm, where the cut runs through the word itself.
void TestKitchenTicket::longHeading_data()
{
    QTest::addColumn<escpos::Paper>("paper");
    QTest::addColumn<QByteArray>("headingRows");

    const QByteArray first = "1B 45 01 1B 4D 00 1D 21 11";
    QTest::newRow("80 mm: 23 per row") << escpos::Paper::Mm80
                                       << QByteArray(line(first, "# Garden terrace table ") + line("", "12 - EDITED"));
    QTest::newRow("58 mm: 15 per row") << escpos::Paper::Mm58
                                       << QByteArray(line(first, "# Garden terrac") + line("", "e table 12 - ED")
                                              + line("", "ITED"));
}

void TestKitchenTicket::longHeading()
{
    QFETCH(escpos::Paper, paper);
    QFETCH(QByteArray, headingRows);

    // This line is not printed again, yet its is_printed_already text alone is enough to mark the
    // heading.
    OnlineCartItem sent = cartLine(u"r1"_s, u"Tea"_s, 1, 1);
    sent.is_printed_already = u"x"_s;
    const KitchenTicket ticket
        = composeKitchenTicket({sent}, cartDetails(u"2024-03-02"_s, u"Garden terrace table 12"_s), paper, now);
    const int rule = paper == escpos::Paper::Mm80 ? 42 : 32;
    // The date has no time of day, so midnight is printed, and on 58 mm its 33 characters wrap
    // after 31 as usual.
    const QByteArray date = paper == escpos::Paper::Mm80
        ? dateRow("TRN Date: 2024-03-02 00:00:00.000")
        : QByteArray(dateRow("TRN Date: 2024-03-02 00:00:00.0") + dateRow("00"));
    // The head is written out because head() takes a heading of one row. With no items the two
    // rules follow each other, and the second has no style left to change.
    COMPARE_BYTES(ticket.job.bytes,
        hex("1B 74 nn 0A") + date + hex("0A") + headingRows + line("1B 45 00 1D 21 00", QByteArray(rule, '-'))
            + line("", QByteArray(rule, '-')));
}

QTEST_GUILESS_MAIN(TestKitchenTicket)
#include "tst_kitchen_ticket.moc"
