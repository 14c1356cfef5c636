// The cashier receipt and the test page byte for byte: every section on its own and all together, the item rows,
// the conditions of the optional rows, and both paper widths.

#include "print_bytes.h"
#include "printing/receipt_composer.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ReceiptSections)

namespace {

// Handed to composeReceipt as the current time, so that results which fall back on it, such as the
// Future Order mark for a missing date, do not depend on the day the test runs.
const QDateTime now(QDate(2024, 3, 2), QTime(12, 0), Qt::LocalTime);

// FS . leaves Kanji mode and ESC t selects the code table, whose number hex() puts in place of nn.
// The pair stands before the text of each cell, even an empty one, after the position and style
// commands.
const QByteArray table = hex("1C 2E 1B 74 nn");

// A text line with the given style commands.
QByteArray line(const char* styles, const QByteArray& text)
{
    // ESC $ with 0 moves to the left edge. The styles are changes against the line before and not
    // the full style: an empty string means that alignment and bold stay as they were. Moving an
    // expected line may therefore change the commands it needs.
    return hex("1B 24 00 00") + hex(styles) + table + text + hex("0A");
}

// A receipt on 80 mm paper draws 42 dashes, one on 58 mm paper 32.
QByteArray rule(const char* styles = "", int dashes = 42)
{
    return line(styles, QByteArray(dashes, '-'));
}

// A plain row of widths 8 and 4 on 80 mm paper.
QByteArray row84(const QByteArray& label, const QByteArray& value)
{
    // The position is low byte first: 73 01 is 0x0173, dot 371. No style command is included, so
    // the line before must have left the text plain and left-aligned.
    return hex("1B 24 00 00") + table + label + hex("1B 24 73 01") + table + value + hex("0A");
}

// The one item of the order below, with the rule after the items; `styles` are the commands its first cell needs.
QByteArray items(const char* styles = "1B 45 01")
{
    // Cells of widths 7, 1 and 4 start at dots 0, 325 (45 01) and 371. The middle one is empty but
    // still sends its position and table. The amount is 1.50 x 2 = 3.0; the first 0A ends the row,
    // the second leaves a blank line, and the rule switches bold off.
    return hex("1B 24 00 00") + hex(styles) + table + "2 x Tea" + hex("1B 24 45 01") + table + hex("1B 24 73 01")
        + table + "$3.0" + hex("0A") + hex("0A") + rule("1B 45 00");
}

// A job opens with the code table alone and ends with the drawer pulse, ESC p; the sections come
// in between.
const QByteArray start = hex("1B 74 nn");
const QByteArray drawer = hex("1B 70 30 33 30");

// A variable_price of 0 makes this an ordinary item, laid out as 7|1|4 with qty as the count.
OrderDetailItem tea()
{
    OrderDetailItem item;
    item.name = u"Tea"_s;
    item.qty = u"2"_s;
    item.price_after_discount = u"&#36;1.50"_s;
    item.variable_price = u"0"_s;
    return item;
}

OrderDataModel order()
{
    OrderData header;
    header.order_id = u"1001"_s;
    header.order_number = u"A-17"_s;
    header.status = u"Paid"_s;
    header.date_created = u"2024-03-02 10:20:30"_s;
    header.customer_name = u"Ann"_s;
    header.trans_type = u"delivery"_s;
    header.delivery_date = u"2024-03-03"_s;
    header.delivery_time = u"18:00"_s;
    header.delivery_address = u"1 High St"_s;
    header.payment_type = u"Cash"_s;
    header.sub_total = u"3.00"_s;
    header.total = u"&#36;3.30"_s;
    header.merchant_name = u"Cafe Blue"_s;
    header.merchant_address = u"2 Low Rd"_s;
    header.merchant_contact_phone = u"555 0100"_s;

    TotalDetails totals;
    totals.raw_subtotal = u"&#36;3.00"_s;
    totals.delivery_charges = u"1.00"_s;
    totals.packaging_charge = u"0.50"_s;
    totals.less_voucher = u"0.20"_s;
    // The first value decides whether the tax row is printed; the amount in that row is
    // data.taxable_total below, hence $ 0.30 and not $ 3.00.
    totals.tax = TaxModel {u"3.00"_s, u"GST"_s};

    OrderRawData data;
    // These two dates, and not those of the header, decide between Future Order and New Order:
    // futureOrNewOrder changes them alone. Being a day apart, they give Future Order in the tests
    // that leave them as they are.
    data.date_created = u"2024-03-02 10:20:30"_s;
    data.delivery_date = u"2024-03-03"_s;
    data.customer_email = u"ann@example.com"_s;
    data.customer_phone = u"021 555"_s;
    data.voucher_type = u"percentage"_s;
    data.points_discount = u"0.10"_s;
    data.taxable_total = u"0.30"_s;
    data.merchant_tax_number = u"123-456"_s;

    OrderDataModel model;
    model.order_data = header;
    model.order_details = {OrderDetail {u"Drinks"_s, {tea()}}};
    model.total_details = totals;
    model.data = data;
    return model;
}

// Needs one false per section. ReceiptSections {} has the sections switched on, so one missing
// from this list would take its default and could print in tests that expect it off.
ReceiptSections none()
{
    return ReceiptSections {
        false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false};
}

// Takes a pointer to member, so a data row can name its section; with the others off, the bytes
// besides items and drawer are that section's own.
ReceiptSections only(bool ReceiptSections::*section)
{
    ReceiptSections sections = none();
    sections.*section = true;
    return sections;
}

// A job that was not composed gives whatever bytes it holds, so the comparison can fail on them,
// and the warning puts the reason next to it in the log.
QByteArray compose(
    const OrderDataModel& model, const ReceiptSections& sections, escpos::Paper paper = escpos::Paper::Mm80)
{
    const ComposedJob job = composeReceipt(model, sections, paper, now);
    if (job.outcome != ComposedJob::Outcome::Composed)
        qWarning() << "not composed:" << job.error;
    return job.bytes;
}

} // namespace

// Expected bytes are mostly put together from the helpers above, which encode the layout rules
// once; workedExample spells its bytes out in hex and so also checks the helpers.
class TestReceiptComposer : public QObject
{
    Q_OBJECT

private slots:
    void workedExample();
    void eachSectionAlone_data();
    void eachSectionAlone();
    void allSections();
    void nothingToPrint();
    void itemRows_data();
    void itemRows();
    void optionalRows_data();
    void optionalRows();
    void signsInTheCodePage_data();
    void signsInTheCodePage();
    void futureOrNewOrder_data();
    void futureOrNewOrder();
    void narrowPaper();
    void longNamesOnNarrowPaper();
    void testPage_data();
    void testPage();
};

void TestReceiptComposer::workedExample()
{
    // One entry "Tea", qty 2 at $1.50, every section off, on 80 mm.
    OrderDataModel model;
    // A header with a non-empty order id is needed here; without it the outcome is NothingToPrint.
    model.order_data = OrderData {};
    model.order_data->order_id = u"7"_s;
    model.order_details = {OrderDetail {u""_s, {tea()}}};
    model.total_details = TotalDetails {};
    model.total_details->raw_subtotal = u"&#36;3.00"_s;

    // 32 20 78 20 54 65 61 is "2 x Tea" and 24 33 2E 30 is "$3.0". ESC E switches bold on (1B 45
    // 01) before the item and off (1B 45 00) at the rule.
    const QByteArray expected = hex("1B 74 nn") + hex("1B 24 00 00 1B 45 01 1C 2E 1B 74 nn 32 20 78 20 54 65 61")
        + hex("1B 24 45 01 1C 2E 1B 74 nn") + hex("1B 24 73 01 1C 2E 1B 74 nn 24 33 2E 30") + hex("0A") + hex("0A")
        + hex("1B 24 00 00 1B 45 00 1C 2E 1B 74 nn") + QByteArray(42, '-') + hex("0A") + hex("1B 70 30 33 30");
    COMPARE_BYTES(compose(model, none()), expected);
}

void TestReceiptComposer::eachSectionAlone_data()
{
    QTest::addColumn<ReceiptSections>("sections");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("all off: items, rule, drawer") << none() << QByteArray(start + items() + drawer);
    // The section opens with a blank line. Its font command leaves alignment and bold alone, so
    // items() starts just as it does without the heading.
    QTest::newRow("heading, the one element naming a font")
        << only(&ReceiptSections::orderDetailsHeading)
        << QByteArray(start + hex("0A") + line("1B 4D 00", "Order Details:") + items() + drawer);
    // The heading is centred (1B 61 31) and bold; the rule after it has to undo both. Delivery is
    // a day after the order, hence Future Order.
    QTest::newRow("paid line") << only(&ReceiptSections::paidNotPaid)
                               << QByteArray(start + hex("0A") + line("1B 61 31 1B 45 01", "Paid (Future Order):")
                                      + rule("1B 61 30 1B 45 00") + items() + drawer);
    QTest::newRow("transaction date") << only(&ReceiptSections::transactionDate)
                                      << QByteArray(
                                             start + line("", "TRN Date: 2024-03-02 10:20:30") + items() + drawer);
    // Prints order_number; order_id, 1001 here, appears nowhere on the receipt.
    QTest::newRow("order number") << only(&ReceiptSections::orderId)
                                  << QByteArray(start + line("", "Order: A-17") + rule() + items() + drawer);
    QTest::newRow("customer") << only(&ReceiptSections::customerDetails)
                              << QByteArray(start + line("1B 61 31 1B 45 01", "Customer Details:")
                                     + line("1B 45 00", "Ann") + line("", "ann@example.com") + line("", "021 555")
                                     + rule("1B 61 30") + items() + drawer);
    // No rule closes this section, so centring is still on when the items begin, and their first
    // cell has to go back to the left (1B 61 30) as well as to bold.
    QTest::newRow("order type ends centred with a blank line")
        << only(&ReceiptSections::orderType)
        << QByteArray(start + line("1B 61 31 1B 45 01", "Order Type:") + line("1B 45 00", "delivery - 2024-03-03 18:00")
               + line("", "1 High St") + hex("0A") + items("1B 61 30 1B 45 01") + drawer);
    QTest::newRow("payment type") << only(&ReceiptSections::paymentType)
                                  << QByteArray(start + line("1B 61 31 1B 45 01", "Payment Type:")
                                         + line("1B 45 00", "Cash") + rule("1B 61 30") + items() + drawer);
    // The kind "percentage" is shown as %. The voucher amount is printed as it stands, without a
    // sign, while points get the sign and a blank.
    QTest::newRow("voucher") << only(&ReceiptSections::lessVoucher)
                             << QByteArray(start + items() + row84("Less Voucher(%):", "(0.20)") + drawer);
    QTest::newRow("points") << only(&ReceiptSections::points)
                            << QByteArray(start + items() + row84("Points:", "($ 0.10)") + drawer);
    QTest::newRow("sub total") << only(&ReceiptSections::subTotal)
                               << QByteArray(start + items() + row84("Sub Total:", "$ 3.00") + drawer);
    QTest::newRow("delivery fee") << only(&ReceiptSections::deliveryFee)
                                  << QByteArray(start + items() + row84("Delivery Fee:", "1.00") + drawer);
    QTest::newRow("packaging fee") << only(&ReceiptSections::packagingFee)
                                   << QByteArray(start + items() + row84("Packaging Fee:", "0.50") + drawer);
    QTest::newRow("tax") << only(&ReceiptSections::tax)
                         << QByteArray(start + items() + row84("GST:", "$ 0.30") + drawer);
    QTest::newRow("total") << only(&ReceiptSections::total)
                           << QByteArray(start + items() + row84("Total:", "$3.30") + drawer);
    QTest::newRow("merchant") << only(&ReceiptSections::merchantDetails)
                              << QByteArray(start + items() + rule() + line("1B 61 31 1B 45 01", "Merchant Detail:")
                                     + line("1B 45 00", "Cafe Blue") + line("", "2 Low Rd") + line("", "GST: 123-456")
                                     + line("", "Phone: 555 0100") + rule("1B 61 30") + drawer);
    // Nothing follows but the pulse, so centring and bold are left on.
    QTest::newRow("thank you before the drawer pulse")
        << only(&ReceiptSections::thankYou)
        << QByteArray(start + items() + line("1B 61 31 1B 45 01", "Thanks for visiting us.") + drawer);
}

void TestReceiptComposer::eachSectionAlone()
{
    QFETCH(ReceiptSections, sections);
    QFETCH(QByteArray, expected);

    COMPARE_BYTES(compose(order(), sections), expected);
}

void TestReceiptComposer::allSections()
{
    // Not simply the single sections joined: Order Type leaves the text centred, so Payment Type
    // needs bold alone, and its rule then returns to the left for the items.
    const QByteArray expected = start + hex("0A") + line("1B 4D 00", "Order Details:") + hex("0A")
        + line("1B 61 31 1B 45 01", "Paid (Future Order):") + rule("1B 61 30 1B 45 00")
        + line("", "TRN Date: 2024-03-02 10:20:30") + line("", "Order: A-17") + rule()
        + line("1B 61 31 1B 45 01", "Customer Details:") + line("1B 45 00", "Ann") + line("", "ann@example.com")
        + line("", "021 555") + rule("1B 61 30") + line("1B 61 31 1B 45 01", "Order Type:")
        + line("1B 45 00", "delivery - 2024-03-03 18:00") + line("", "1 High St") + hex("0A")
        + line("1B 45 01", "Payment Type:") + line("1B 45 00", "Cash") + rule("1B 61 30") + items()
        + row84("Less Voucher(%):", "(0.20)") + row84("Points:", "($ 0.10)") + row84("Sub Total:", "$ 3.00")
        + row84("Delivery Fee:", "1.00") + row84("Packaging Fee:", "0.50") + row84("GST:", "$ 0.30")
        + row84("Total:", "$3.30") + rule() + line("1B 61 31 1B 45 01", "Merchant Detail:")
        + line("1B 45 00", "Cafe Blue") + line("", "2 Low Rd") + line("", "GST: 123-456") + line("", "Phone: 555 0100")
        + rule("1B 61 30") + line("1B 61 31 1B 45 01", "Thanks for visiting us.") + drawer;
    COMPARE_BYTES(compose(order(), ReceiptSections {}), expected);
}

void TestReceiptComposer::nothingToPrint()
{
    OrderDataModel withoutHeader = order();
    withoutHeader.order_data.reset();
    QCOMPARE(composeReceipt(withoutHeader, {}, escpos::Paper::Mm80, now).outcome, ComposedJob::Outcome::NothingToPrint);

    OrderDataModel withoutId = order();
    withoutId.order_data->order_id.clear();
    const ComposedJob job = composeReceipt(withoutId, {}, escpos::Paper::Mm80, now);
    QCOMPARE(job.outcome, ComposedJob::Outcome::NothingToPrint);
    QVERIFY(job.bytes.isEmpty());

    // An order without totals or raw data still prints, with "$" as the item sign.
    OrderDataModel bare = order();
    bare.total_details.reset();
    bare.data.reset();
    // The voucher row has neither amount nor kind to print and drops out without an error, though
    // its section is on.
    COMPARE_BYTES(compose(bare, only(&ReceiptSections::lessVoucher)), start + items() + drawer);
}

void TestReceiptComposer::itemRows_data()
{
    QTest::addColumn<QList<OrderDetailItem>>("entry");
    QTest::addColumn<QByteArray>("expected");

    const auto item = [](const QString& qty, const QString& name, const QString& price, const QString& variable) {
        OrderDetailItem i;
        i.qty = qty;
        i.name = name;
        i.price_after_discount = price;
        i.variable_price = variable;
        return i;
    };
    // The left text goes in the cell of width 7, with bold switched on. The return type is written
    // out so that the sum becomes finished bytes before the temporaries in it are gone, even where
    // Qt's string builder makes + yield a proxy.
    const auto row714 = [](const QByteArray& left, const QByteArray& amount) -> QByteArray {
        return hex("1B 24 00 00 1B 45 01") + table + left + hex("1B 24 45 01") + table + hex("1B 24 73 01") + table
            + amount + hex("0A");
    };
    // Ordinary items end in bold, hence the rule that switches it off; a block ending in plain
    // text needs rule() without a command.
    const QByteArray closing = hex("0A") + rule("1B 45 00") + drawer;

    QTest::newRow("reference and 12.50 x 2 gives 25.0") << QList {item(u"2"_s, u"Soup"_s, u"&#36;12.50"_s, u"0"_s)}
                                                        << QByteArray(row714("2 x Soup", "$25.0") + closing);
    QTest::newRow("reference, blank, 12.50") << QList {item(u"2"_s, u"Soup"_s, u"&#36; 12.50"_s, u""_s)}
                                             << QByteArray(row714("2 x Soup", "$25.0") + closing);
    QTest::newRow("12.35 x 2 gives 24.7")
        << QList {item(u"2"_s, u"Pie"_s, u"&#36;12.35"_s, u"0"_s)} << QByteArray(row714("2 x Pie", "$24.7") + closing);
    // The amount with its sign is 19 characters, $3.3000000000000003, and the cell holds 15. The
    // last four go to a second row beside empty cells, which needs no bold command because bold is
    // still on.
    QTest::newRow("1.1 x 3 at full precision overflows the amount cell")
        << QList {item(u"3"_s, u"Bun"_s, u"&#36;1.1"_s, u"0"_s)}
        << QByteArray(row714("3 x Bun", "$3.300000000000") + hex("1B 24 00 00") + table + hex("1B 24 45 01") + table
               + hex("1B 24 73 01") + table + "0003" + hex("0A") + closing);
    // The text 2.0 is printed as sent, but it does not count as a whole number, so the price is
    // multiplied by 1.
    QTest::newRow("quantity not whole counts 1") << QList {item(u"2.0"_s, u"Tea"_s, u"&#36;1.50"_s, u"0"_s)}
                                                 << QByteArray(row714("2.0 x Tea", "$1.5") + closing);
    QTest::newRow("price text without separator still prints")
        << QList {item(u"2"_s, u"Tea"_s, u"$1.50"_s, u"0"_s)} << QByteArray(row714("2 x Tea", "$3.0") + closing);
    // A variable price other than 0 or empty takes the place of the quantity in the text, and the
    // middle cell goes. The amount still uses qty: 1.50 x 2 = 3.0.
    QTest::newRow("variable price in 8|4") << QList {item(u"2"_s, u"Cheese"_s, u"&#36;1.50"_s, u"1.5"_s)}
                                           << QByteArray(hex("1B 24 00 00 1B 45 01") + table + "1.5 x Cheese"
                                                  + hex("1B 24 73 01") + table + "$3.0" + hex("0A") + closing);
    const QString name44 = u"Grilled Chicken Burger With Extra Cheese Dip"_s;
    // mid(4) cuts the name to 40 characters, so that with "1 x " the text has 44. The first row
    // takes the prefix and 23 characters of the name, the second the 17 from position 27 of
    // name44, leading blank included.
    QTest::newRow("44 characters: 27, then 17 beside empty cells")
        << QList {item(u"1"_s, name44.mid(4), u"&#36;9"_s, u"0"_s)}
        << QByteArray(row714("1 x " + name44.mid(4).toLatin1().left(23), "$9.0") + hex("1B 24 00 00") + table
               + name44.mid(27).toLatin1() + hex("1B 24 45 01") + table + hex("1B 24 73 01") + table + hex("0A")
               + closing);
    // References are decoded before the text is put into CP1252, where the dash is 96; U+9EA6 has
    // no place there.
    QTest::newRow("decoded name in the code page; a character outside it prints ?")
        << QList {item(u"1"_s, u"Fish &amp; Chips &ndash; large &#x9EA6;"_s, u"&#36;9"_s, u"0"_s)}
        << QByteArray(row714("1 x Fish & Chips " + hex("96") + " large ?", "$9.0") + closing);
    QTest::newRow("Cr\u00E8me br\u00FBl\u00E9e and Jalape\u00F1o from their references")
        << QList {item(u"1"_s, u"Cr&egrave;me br&ucirc;l&eacute;e"_s, u"&#36;9"_s, u"0"_s),
               item(u"1"_s, u"Jalape&ntilde;o &#x5BAB;&#x4FDD;"_s, u"&#36;2"_s, u"0"_s)}
        << QByteArray(row714("1 x Cr" + hex("E8") + "me br" + hex("FB") + "l" + hex("E9") + "e", "$9.0")
               + hex("1B 24 00 00") + table + "1 x Jalape" + hex("F1") + "o ??" + hex("1B 24 45 01") + table
               + hex("1B 24 73 01") + table + "$2.0" + hex("0A") + closing);
    // Decoding turns &#27; into ESC, and each control character then becomes a blank. The order
    // matters: replacing them before decoding would leave ESC @, the command that resets the
    // printer, in the job.
    QTest::newRow("a name's escape and group-separator references cannot reach the printer")
        << QList {item(u"1"_s, u"Tea&#27;@&#x1D;V0&#x1b;p0"_s, u"&#36;9"_s, u"0"_s)}
        << QByteArray(row714("1 x Tea @ V0 p0", "$9.0") + closing);

    OrderDetailItem burger = item(u"1"_s, u"Burger"_s, u"&#36;9"_s, u"0"_s);
    burger.order_notes = u"no onions\u001Bp0"_s;
    burger.cooking_ref = u"Medium"_s;
    // 2 x 1.25 is 2.5, printed without a sign. The Egg quantity 2.0 is not whole and counts 0 for
    // an add-on, so its amount is 0.0, where an item would count 1.
    burger.sub_item = {OrderSubItem {u"Extras"_s,
        {AddonSubItem {u"Bacon"_s, u"2"_s, u"&#36;1.25"_s, {}}, AddonSubItem {u"Egg"_s, u"2.0"_s, u"&#36;1"_s, {}}}}};
    // The note switches bold off and the add-ons stay plain, which is why the row with the burger
    // alone ends in rule() and the one with a further bold item in closing.
    const QByteArray burgerBlock = row714("1 x Burger", "$9.0") + line("1B 45 00", "Note: no onions p0")
        + line("", "Cooking Ref: Medium") + row84("  2 x Bacon", "2.5") + row84("  2.0 x Egg", "0.0");
    QTest::newRow("notes, cooking reference and add-ons; add-on quantity not whole counts 0")
        << QList {burger} << QByteArray(burgerBlock + hex("0A") + rule() + drawer);
    QTest::newRow("every item of an entry prints") << QList {burger, item(u"1"_s, u"Cola"_s, u"&#36;2"_s, u"0"_s)}
                                                   << QByteArray(burgerBlock + row714("1 x Cola", "$2.0") + closing);
}

void TestReceiptComposer::itemRows()
{
    QFETCH(QList<OrderDetailItem>, entry);
    QFETCH(QByteArray, expected);

    OrderDataModel model = order();
    model.order_details = {OrderDetail {u"Food"_s, entry}};
    COMPARE_BYTES(compose(model, none()), start + expected);
}

void TestReceiptComposer::optionalRows_data()
{
    QTest::addColumn<OrderDataModel>("model");
    QTest::addColumn<ReceiptSections>("sections");
    QTest::addColumn<QByteArray>("section");

    const auto with = [](auto change) {
        OrderDataModel model = order();
        change(model);
        return model;
    };
    const QByteArray after = items() + drawer;

    // The address is still in the order; trans_type alone decides that it is left out.
    QTest::newRow("pickup prints no address")
        << with([](OrderDataModel& m) { m.order_data->trans_type = u"pickup"_s; }) << only(&ReceiptSections::orderType)
        << QByteArray(line("1B 61 31 1B 45 01", "Order Type:") + line("1B 45 00", "pickup - 2024-03-03 18:00")
               + hex("0A") + items("1B 61 30 1B 45 01") + drawer);
    QTest::newRow("blank customer is Guest; blank email and phone skipped")
        << with([](OrderDataModel& m) {
               m.order_data->customer_name = u"   "_s;
               m.data->customer_email = u" "_s;
               m.data->customer_phone.clear();
           })
        << only(&ReceiptSections::customerDetails)
        << QByteArray(
               line("1B 61 31 1B 45 01", "Customer Details:") + line("1B 45 00", "Guest") + rule("1B 61 30") + after);
    QTest::newRow("unpaid") << with([](OrderDataModel& m) { m.order_data->status = u"pending"_s; })
                            << only(&ReceiptSections::paidNotPaid)
                            << QByteArray(hex("0A") + line("1B 61 31 1B 45 01", "Unpaid (Future Order):")
                                   + rule("1B 61 30 1B 45 00") + after);
    // Zero is told by its text and not by its value: 0.0000 is left out but 0.00 is printed. Other
    // fields have other spellings, 0.0 for the delivery fee and 0 for the tax.
    QTest::newRow("points 0.0000 skipped") << with([](OrderDataModel& m) { m.data->points_discount = u"0.0000"_s; })
                                           << only(&ReceiptSections::points) << after;
    QTest::newRow("points 0.00 printed") << with([](OrderDataModel& m) { m.data->points_discount = u"0.00"_s; })
                                         << only(&ReceiptSections::points)
                                         << QByteArray(items() + row84("Points:", "($ 0.00)") + drawer);
    QTest::newRow("voucher kind as given when it holds %")
        << with([](OrderDataModel& m) { m.data->voucher_type = u"10%"_s; }) << only(&ReceiptSections::lessVoucher)
        << QByteArray(items() + row84("Less Voucher(10%):", "(0.20)") + drawer);
    QTest::newRow("voucher kind fixed otherwise")
        << with([](OrderDataModel& m) { m.data->voucher_type = u"amount"_s; }) << only(&ReceiptSections::lessVoucher)
        << QByteArray(items() + row84("Less Voucher(fixed):", "(0.20)") + drawer);
    QTest::newRow("no voucher type, no voucher row") << with([](OrderDataModel& m) { m.data->voucher_type.clear(); })
                                                     << only(&ReceiptSections::lessVoucher) << after;
    QTest::newRow("delivery fee 0.0 skipped")
        << with([](OrderDataModel& m) { m.total_details->delivery_charges = u"0.0"_s; })
        << only(&ReceiptSections::deliveryFee) << after;
    QTest::newRow("delivery fee 0 printed")
        << with([](OrderDataModel& m) { m.total_details->delivery_charges = u"0"_s; })
        << only(&ReceiptSections::deliveryFee) << QByteArray(items() + row84("Delivery Fee:", "0") + drawer);
    // data.taxable_total is still 0.30 here, so the row goes on account of the other field.
    QTest::newRow("tax skipped when the taxable total of the totals is 0")
        << with([](OrderDataModel& m) { m.total_details->tax.taxable_total = u"0"_s; }) << only(&ReceiptSections::tax)
        << after;
    // Without a value line to switch bold off, the closing rule has to do it together with the
    // alignment.
    QTest::newRow("merchant without values keeps heading and rules")
        << with([](OrderDataModel& m) {
               m.order_data->merchant_name = u" "_s;
               m.order_data->merchant_address.clear();
               m.order_data->merchant_contact_phone.clear();
               m.data->merchant_tax_number = u"  "_s;
           })
        << only(&ReceiptSections::merchantDetails)
        << QByteArray(
               items() + rule() + line("1B 61 31 1B 45 01", "Merchant Detail:") + rule("1B 61 30 1B 45 00") + drawer);
    // GS V 0 is the cut command. With GS replaced by a blank, the V0 behind it is printed as text.
    QTest::newRow("control bytes in a server text cannot reach the printer")
        << with([](OrderDataModel& m) { m.order_data->customer_name = u"Ann\u001D\u0056\u0030"_s; })
        << only(&ReceiptSections::customerDetails)
        << QByteArray(line("1B 61 31 1B 45 01", "Customer Details:") + line("1B 45 00", "Ann V0")
               + line("", "ann@example.com") + line("", "021 555") + rule("1B 61 30") + after);
}

void TestReceiptComposer::optionalRows()
{
    QFETCH(OrderDataModel, model);
    QFETCH(ReceiptSections, sections);
    QFETCH(QByteArray, section);

    COMPARE_BYTES(compose(model, sections), start + section);
}

void TestReceiptComposer::signsInTheCodePage_data()
{
    QTest::addColumn<QString>("totalSent");
    QTest::addColumn<QString>("subtotalSent");
    QTest::addColumn<QByteArray>("sign");

    // Every job selects WPC1252, so an amount's sign is written in its bytes: as UTF-8 a pound sign would print "£"
    // after an "Â" and a euro sign as three wrong characters.
    QTest::newRow("pound") << u"&pound;3.30"_s << u"&pound;3.00"_s << hex("A3");
    // The two amounts come in different spellings, a named reference and a numeric one with a
    // blank, and must give the same byte 80.
    QTest::newRow("euro") << u"&euro;3.30"_s << u"&#8364; 3.00"_s << hex("80");
    QTest::newRow("yen") << u"&yen;3.30"_s << u"&#165;3.00"_s << hex("A5");
    QTest::newRow("rupee, which the code page lacks") << u"&#8377;3.30"_s << u"&#8377;3.00"_s << QByteArray("?");
}

void TestReceiptComposer::signsInTheCodePage()
{
    QFETCH(QString, totalSent);
    QFETCH(QString, subtotalSent);
    QFETCH(QByteArray, sign);

    OrderDataModel model = order();
    model.order_data->total = totalSent;
    model.total_details->raw_subtotal = subtotalSent;
    // The record holds the totals decoded.
    model.total_details->less_voucher = QString::fromLatin1("\xA3") + u"0.20"_s;
    ReceiptSections sections = none();
    sections.lessVoucher = sections.points = sections.subTotal = sections.total = true;

    // The voucher keeps its own pound sign, A3, in all four rows, since its text is printed as it
    // stands; the item, points and total amounts take the sign of the row.
    const QByteArray expected = start + hex("1B 24 00 00 1B 45 01") + table + "2 x Tea" + hex("1B 24 45 01") + table
        + hex("1B 24 73 01") + table + sign + "3.0" + hex("0A") + hex("0A") + rule("1B 45 00")
        + row84("Less Voucher(%):", "(" + hex("A3") + "0.20)") + row84("Points:", "(" + sign + " 0.10)")
        + row84("Sub Total:", sign + " 3.00") + row84("Total:", sign + "3.30") + drawer;
    COMPARE_BYTES(compose(model, sections), expected);
}

void TestReceiptComposer::futureOrNewOrder_data()
{
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("delivery");
    QTest::addColumn<QByteArray>("mark");

    QTest::newRow("next day") << u"2024-03-02"_s << u"2024-03-03"_s << QByteArray("Future Order");
    QTest::newRow("same day, later hour")
        << u"2024-03-02 09:00:00"_s << u"2024-03-02 18:00:00"_s << QByteArray("New Order");
    // Comparing day or month numbers without the year would go wrong here, as 2 is less than 30
    // and January comes before December.
    QTest::newRow("30 December for 2 January: the year counts")
        << u"2024-12-30"_s << u"2025-01-02"_s << QByteArray("Future Order");
    QTest::newRow("March for February of the next year")
        << u"2024-03-10"_s << u"2025-02-01"_s << QByteArray("Future Order");
    QTest::newRow("earlier day") << u"2024-03-02"_s << u"2024-03-01"_s << QByteArray("New Order");
    // 00:30 at +02:00 is 22:30 UTC on the 2nd, the same day as the order at 23:30 UTC.
    QTest::newRow("offset converted before the day is taken")
        << u"2024-03-02T23:30:00Z"_s << u"2024-03-03T00:30:00+02:00"_s << QByteArray("New Order");
    QTest::newRow("missing delivery counts as now, a day after the order")
        << u"2024-03-01"_s << u""_s << QByteArray("Future Order");
    QTest::newRow("both unparsable count as now") << u"soon"_s << u"later"_s << QByteArray("New Order");
}

void TestReceiptComposer::futureOrNewOrder()
{
    QFETCH(QString, created);
    QFETCH(QString, delivery);
    QFETCH(QByteArray, mark);

    OrderDataModel model = order();
    model.data->date_created = created;
    model.data->delivery_date = delivery;
    COMPARE_BYTES(compose(model, only(&ReceiptSections::paidNotPaid)),
        start + hex("0A") + line("1B 61 31 1B 45 01", "Paid (" + mark + "):") + rule("1B 61 30 1B 45 00") + items()
            + drawer);
}

void TestReceiptComposer::narrowPaper()
{
    ReceiptSections sections = only(&ReceiptSections::subTotal);
    sections.transactionDate = true;
    // The date line comes before the items and the sub total after them, and the sub total's value
    // stands at dot 247, the same as the item's amount.
    const QByteArray expected = start
        // 29 of 31 characters: no continuation
        + line("", "TRN Date: 2024-03-02 10:20:30")
        // 7|1|4 at dots 0, 216 and 247
        + hex("1B 24 00 00 1B 45 01") + table + "2 x Tea" + hex("1B 24 D8 00") + table + hex("1B 24 F7 00") + table
        + "$3.0" + hex("0A") + hex("0A") + rule("1B 45 00", 32) + hex("1B 24 00 00") + table
        + "Sub Total:" + hex("1B 24 F7 00") + table + "$ 3.00" + hex("0A") + drawer;
    COMPARE_BYTES(compose(order(), sections, escpos::Paper::Mm58), expected);
    QCOMPARE(paperForStoredSize(80), escpos::Paper::Mm80);
    QCOMPARE(paperForStoredSize(58), escpos::Paper::Mm58);
    // 0 gives the narrow paper: its lines also fit on 80 mm, which is not true the other way
    // round.
    QCOMPARE(paperForStoredSize(0), escpos::Paper::Mm58);
}

void TestReceiptComposer::longNamesOnNarrowPaper()
{
    // On 58 mm the item's first cell holds 18 characters and an add-on's 20; the rest continues on rows of their own
    // beside empty cells, the amounts staying on the first row.
    OrderDetailItem burger;
    burger.qty = u"1"_s;
    burger.name = u"Grilled Chicken Burger With Extra Cheese Dip"_s;
    burger.price_after_discount = u"&#36;9"_s;
    burger.variable_price = u"0"_s;
    burger.sub_item
        = {OrderSubItem {u"Extras"_s, {AddonSubItem {u"Smoked Applewood Bacon"_s, u"2"_s, u"&#36;1.25"_s, {}}}}};
    OrderDataModel model = order();
    model.order_details = {OrderDetail {u"Food"_s, {burger}}};

    const QByteArray at216 = hex("1B 24 D8 00") + table;
    const QByteArray at247 = hex("1B 24 F7 00") + table;
    // The item text is 48 characters, cut without regard to words into 18, 18 and 12; the add-on's
    // 28 into 20 and 8. The add-on's first cell switches bold off, so neither its second row nor
    // the rule needs a command.
    const QByteArray expected = start + hex("1B 24 00 00 1B 45 01") + table + "1 x Grilled Chicke" + at216 + at247
        + "$9.0" + hex("0A") + hex("1B 24 00 00") + table + "n Burger With Extr" + at216 + at247 + hex("0A")
        + hex("1B 24 00 00") + table + "a Cheese Dip" + at216 + at247 + hex("0A") + hex("1B 24 00 00 1B 45 00") + table
        + "  2 x Smoked Applewo" + at247 + "2.5" + hex("0A") + hex("1B 24 00 00") + table + "od Bacon" + at247
        + hex("0A") + hex("0A") + rule("", 32) + drawer;
    COMPARE_BYTES(compose(model, none(), escpos::Paper::Mm58), expected);
}

// The saved size changes the length of the first rule and nothing else; the second keeps 48
// dashes.
void TestReceiptComposer::testPage_data()
{
    QTest::addColumn<int>("storedPaperSize");
    QTest::addColumn<int>("firstRule");

    QTest::newRow("saved 80: 42 then 48") << 80 << 42;
    QTest::newRow("saved 58: still 80 mm wide, 48 and 48") << 58 << 48;
}

void TestReceiptComposer::testPage()
{
    QFETCH(int, storedPaperSize);
    QFETCH(int, firstRule);

    const int m = escpos::codeTableCp1252OfXpN160iProfile;
    // The table number belongs to the printer profile and is handed to hex() explicitly. Bold is
    // not used on this page, so the style commands are just centre for the title and left for what
    // follows.
    const QByteArray mTable = hex("1C 2E 1B 74 nn", m);
    const QByteArray expected = hex("1B 74 nn", m) + hex("1B 24 00 00 1B 61 31") + mTable + "Test Print" + hex("0A")
        + hex("1B 24 00 00 1B 61 30") + mTable + "Product 1" + hex("0A") + hex("1B 24 00 00") + mTable + "Product 2"
        + hex("0A") + hex("1B 24 00 00") + mTable + QByteArray(firstRule, '-') + hex("0A") + hex("1B 24 00 00") + mTable
        + QByteArray(48, '-') + hex("0A") + hex("1B 70 30 33 30");
    const ComposedJob job = composeTestPage(storedPaperSize);
    QCOMPARE(job.outcome, ComposedJob::Outcome::Composed);
    COMPARE_BYTES(job.bytes, expected);
}

QTEST_GUILESS_MAIN(TestReceiptComposer)
#include "tst_receipt_composer.moc"
