// Placed orders read from the server's replies, on literal JSON texts of the shapes that
// "/payNow", "/getOrderDetails" and "/getallOrderslisttodaybycashier" send.

#include "model/order_records.h"
#include "record_table.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// In this part the values are all texts, amounts and flags included, and orderData expects toJson
// to give back exactly this object. A key added here must therefore be both read and written by
// OrderData.
const QByteArray OrderDataJson = R"({"order_id":"1052","order_number":"1052","merchant_name":"Harbour Cafe",
"merchant_contact_phone":"+64 9 555 0100","merchant_address":"1 Quay St, Auckland","request_cancel":"0",
"customer_name":"Walk-in","date_created":"2024-05-01 18:31:12","payment_type_raw":"cod","payment_type":"Cash",
"trans_type":"Dine in","trans_type_raw":"dinein","status":"Paid","status_raw":"paid","estimated_time":"",
"estimated_date_time":"","car_park_enable":"0","number_plate":"","sub_total":"&#36;12.50","total":"&#36;13.75",
"delivery_address":"","location_lat":"","location_lng":"","contact_phone":"","delivery_date":"2024-05-01",
"delivery_time":"18:31","pre_order":"0","pre_order_msg":"","delivery_asap":"1","delivery_instruction":"",
"location_name":"","order_change_raw":"0","order_change":"&#36;0.00","payment_gateway_ref":"",
"dinein_number_of_guest":"2","dinein_special_instruction":"","dinein_table_number":"7",
"opt_contact_delivery":""})"_ba;

// The prices carry a second semicolon after the reference, and OrderDetailItem keeps them as sent.
// The group keys are 9 and 10 because sorting them as texts would put "10" first, which shows up
// any loss of the server's order.
const QByteArray DetailItemJson = R"({"name":"Flat white","qty":"2","price":"&#36;;4.50","discount":"0",
"price_after_discount":"&#36;;4.50","item_total_price":"&#36;;9.00","variable_price":"","cooking_ref":"",
"order_notes":"extra hot","ingredients":[],"promo_id":"","sub_item":{"9":{"addon_category":"Milk",
"item":[{"name":"Oat milk","qty":"1","price":"&#36;;0.80","sub_item_total":"&#36;;0.80"}]},
"10":{"addon_category":"Syrup","item":[]}}})"_ba;

// pts_redeem_amt is part of what is sent, yet the written TotalDetails record does not contain it;
// the totalDetails rows still check what kinds of value it may have.
const QByteArray TotalDetailsJson = R"({"apply_food_tax":"0","tax":{"taxable_total":"&#36;1.25",
"tax_label":"GST 10%"},"subtotal":"&#36;12.50","delivery_charges":"&#36;0.00","pts_redeem_amt":"",
"packaging_charge":"&#36;0.00","total":"&#36;13.75","less_voucher":"&#36;0.00"})"_ba;

// The order's stored row; `json_details` is a text that holds the lines as JSON.
const QByteArray RawDataJson = R"({"order_id":"1052","table_number":"7","merchant_id":"7","client_id":"0",
"created_by":"12","created_name":"Ana","cash_received_by":"12",
"json_details":"[{\"category_id\":\"3\",\"item_id\":\"41\",\"item_name\":\"Flat white\",\"price\":\"4.50\",\"qty\":2,\"notes\":\"extra hot\",\"sub_item\":{\"9\":[\"31\"]},\"addon_qty\":{\"31\":\"1\"}},{\"category_id\":\"3\",\"item_id\":\"44\",\"item_name\":\"Long black\",\"price\":\"4.00\",\"qty\":\"1\",\"notes\":\"\",\"sub_item\":\"\"}]",
"trans_type":"dinein","payment_type":"cod","sub_total":12.5,"tax":"10","taxable_total":"1.25",
"total_w_tax":"13.75","status":"paid","stats_id":"4","viewed":"1","delivery_charge":"0","delivery_date":"2024-05-01",
"delivery_time":"18:31","delivery_asap":"1","delivery_instruction":"","voucher_code":"","voucher_amount":"0",
"voucher_type":"","cc_id":"","date_created":"2024-05-01 18:31:12","date_modified":"2024-05-01 18:31:12",
"ip_address":"10.0.0.5","order_change":"0","payment_provider_name":"","discounted_amount":"0",
"discount_percentage":"0","percent_commision":"0","total_commission":"0","commision_ontop":"0",
"merchant_earnings":"13.75","packaging":0,"cart_tip_percentage":"0","cart_tip_value":"0","card_fee":"0",
"donot_apply_tax_delivery":"0","order_locked":"0","request_from":"pos","mobile_cart_details":"",
"points_discount":"0","apply_food_tax":"0","order_id_token":"b7f3c2d9e1a4","admin_viewed":"0",
"merchantapp_viewed":"0","dinein_number_of_guest":"2","dinein_special_instruction":"","critical":"0",
"commision_type":"percentage","calculation_method":"1","request_cancel":"0","request_cancel_viewed":"0",
"request_cancel_status":"","sofort_trans_id":"","dinein_table_number":"7","payment_gateway_ref":"","is_sop":"0",
"cancel_reason":"","distance":"","auto_print":"0","car_park_enable":"0","number_plate":"","pos_user_id":"12",
"full_name":"","location_name":"","full_address":"","contact_phone":"","customer_phone":"",
"opt_contact_delivery":"","email_address":"","customer_email":"","merchant_name":"Harbour Cafe",
"merchant_contact_phone":"+64 9 555 0100","merchant_tax_number":"123-456-789"})"_ba;

// Joined from the constants above, which must stay defined before it: objects at namespace scope
// in one source file are initialized in the order of their definitions, so a part placed lower
// would still be empty here.
const QByteArray OrderJson = "{\"order_data\":" + OrderDataJson
    + ",\"order_details\":[{\"category_name\":\"Coffee\",\"item\":[" + DetailItemJson
    + "]}],\"total_details\":" + TotalDetailsJson + ",\"data\":" + RawDataJson + ",\"timezone\":\"Pacific/Auckland\"}";

// total_qty is a number here while the other values are texts, and the ordersRow rows hold the
// reader to exactly that.
const QByteArray OrdersRowJson = R"({"order_id":"1052","order_number":"1052","customer":"Walk-in",
"date_created":"2024-05-01 18:31:12","merchant_name":"Harbour Cafe","status":"paid","total_w_tax":"&#36;13.75",
"total_qty":3})"_ba;

// Reduces the lines to their ids in list order, so that one QCOMPARE checks the number of lines,
// which ones they are and their sequence.
QStringList lineIds(const QList<CartItem>& lines)
{
    QStringList ids;
    for (const CartItem& line : lines)
        ids << line.item_id;
    return ids;
}

} // namespace

// Most slots come as a table and a test that runs on each row. A row starts from one of the
// complete JSON texts above and changes one thing or a few, so a failing read can be traced to
// that change. wholeOrder and logLeavesOutTheOrderToken have no table and read the unchanged
// order.
class TestOrderRecords : public QObject
{
    Q_OBJECT

private slots:
    void wholeOrder();
    void orderDataModel_data();
    void orderDataModel();
    void orderData_data();
    void orderData();

    void rawData_data();
    void rawData();
    void orderLines_data();
    void orderLines();

    void detailItem_data();
    void detailItem();
    void detailItemAddonGroups_data();
    void detailItemAddonGroups();

    void totalDetails_data();
    void totalDetails();

    void ordersRow_data();
    void ordersRow();

    void logLeavesOutTheOrderToken();
};

// Shared by the two tables whose tests go through checkFieldRow: keys to replace, keys to take
// out, the field to look at, and its expected JSON value or Fails. Call it before the first
// newRow, since a row is filled column by column.
static void addColumns()
{
    QTest::addColumn<QByteArray>("overlay");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("expected");
}

// Reads the complete order, checks samples from each part, then writes the stored row back and
// compares it with what was sent. The last lines check what an order holds before anything is read
// into it.
void TestOrderRecords::wholeOrder()
{
    const OrderDataModel order = OrderDataModel::fromJson(parsedJson(OrderJson).as_object());
    // The three parts are optional and are dereferenced below. QVERIFY leaves the function when it
    // fails, so an absent part is reported here instead of being read.
    QVERIFY(order.order_data && order.total_details && order.data);
    QCOMPARE(order.order_data->opt_contact_delivery, u""_s);
    QCOMPARE(order.order_data->merchant_address, u"1 Quay St, Auckland"_s);
    QCOMPARE(order.order_details.size(), 1);
    QCOMPARE(order.order_details[0].category_name, u"Coffee"_s);
    QCOMPARE(order.order_details[0].item.size(), 1);
    QCOMPARE(order.order_details[0].item[0].item_total_price, u"&#36;;9.00"_s);
    // The total is kept twice, decoded as $13.75 for total and as sent for raw_total. The item
    // price above stays undecoded and has no second form.
    QCOMPARE(order.total_details->total, u"$13.75"_s);
    QCOMPARE(order.total_details->raw_total, u"&#36;13.75"_s);
    QCOMPARE(order.data->order_id_token, u"b7f3c2d9e1a4"_s);
    QCOMPARE(order.data->merchant_tax_number, u"123-456-789"_s);
    // The server sends these two as the numbers 12.5 and 0; reading turns them into texts.
    QCOMPARE(order.data->sub_total, u"12.5"_s);
    QCOMPARE(order.data->packaging, u"0"_s);
    QCOMPARE(lineIds(order.data->json_details), (QStringList {u"41"_s, u"44"_s}));
    // This line's qty is the number 2 in the JSON while the second line's is the text "1"; the
    // reader accepts the number and stores it as text.
    QCOMPARE(order.data->json_details[0].qty, u"2"_s);
    // The second line sends an empty text in place of an add-on object, and that reads as an empty
    // map, not as a failure.
    QCOMPARE(order.data->json_details[1].sub_item, BoxValue::Map {});
    QCOMPARE(order.timezone, u"Pacific/Auckland"_s);

    // Every text of the stored row under its own key, in the server's order.
    const boost::json::object sent = parsedJson(RawDataJson).as_object();
    const boost::json::object written = order.data->toJson();
    // Boost.JSON compares objects without regard to key order, so the keys are collected into two
    // lists to check the sequence as well.
    QStringList sentKeys, writtenKeys;
    for (const auto& entry : sent) {
        const std::string key(entry.key());
        // The token is left out of the written row, so it must not appear in the expected keys
        // either.
        if (key == "order_id_token")
            continue;
        sentKeys << QString::fromStdString(key);
        // These three change form between reading and writing: json_details goes from a text to an
        // array, and sub_total and packaging go from numbers to texts. Their values cannot equal
        // the sent ones, but their keys still count for the order.
        if (key != "json_details" && key != "sub_total" && key != "packaging")
            QCOMPARE(written.at(key), entry.value());
    }
    for (const auto& entry : written)
        writtenKeys << QString::fromStdString(std::string(entry.key()));
    QCOMPARE(writtenKeys, sentKeys);

    // A default-constructed order has no parts, no details and an empty time zone.
    const OrderDataModel empty;
    QVERIFY(!empty.order_data && !empty.total_details && !empty.data);
    QVERIFY(empty.order_details.isEmpty());
    QCOMPARE(empty.timezone, u""_s);
}

// There is no column for the expected outcome, because each row here must make the read fail. A
// row that should succeed belongs in another table.
void TestOrderRecords::orderDataModel_data()
{
    QTest::addColumn<QByteArray>("overlay");
    QTest::addColumn<QStringList>("removed");

    QTest::newRow("order_data missing") << QByteArray() << QStringList {u"order_data"_s};
    QTest::newRow("order_details missing") << QByteArray() << QStringList {u"order_details"_s};
    QTest::newRow("total_details missing") << QByteArray() << QStringList {u"total_details"_s};
    QTest::newRow("data missing") << QByteArray() << QStringList {u"data"_s};
    QTest::newRow("timezone missing") << QByteArray() << QStringList {u"timezone"_s};
    QTest::newRow("order_data null") << R"({"order_data":null})"_ba << QStringList();
    // An empty object does not pass for an empty list here, whereas the text in json_details may
    // hold either an array or an object.
    QTest::newRow("order_details object") << R"({"order_details":{}})"_ba << QStringList();
    QTest::newRow("order_details element no object") << R"({"order_details":["Coffee"]})"_ba << QStringList();
    QTest::newRow("order detail without its item list")
        << R"({"order_details":[{"category_name":"Coffee"}]})"_ba << QStringList();
    // The number is not converted to a text, so 3 does not become the category "3".
    QTest::newRow("order detail category number")
        << R"({"order_details":[{"category_name":3,"item":[]}]})"_ba << QStringList();
    QTest::newRow("timezone number") << R"({"timezone":12})"_ba << QStringList();
    // The add-on lacks sub_item_total, four levels below the order. The item lacks variable_price
    // too, but that key has a default, so the add-on alone makes the read fail.
    QTest::newRow("one bad add-on fails the order")
        << R"({"order_details":[{"category_name":"Coffee","item":[{"name":"Flat white","qty":"2","price":"4.50",
        "discount":"0","price_after_discount":"4.50","item_total_price":"9.00","cooking_ref":"","order_notes":"",
        "ingredients":[],"promo_id":"","sub_item":{"9":{"addon_category":"Milk","item":[{"name":"Oat milk",
        "qty":"1","price":"0.80"}]}}}]}]})"_ba
        << QStringList();
    // The line has no notes, a key each line must carry. The failure has to come up through the
    // JSON held in the text, then the stored row, then the order.
    QTest::newRow("one bad line in json_details fails the order")
        << R"({"data":{"json_details":"[{\"category_id\":\"3\",\"item_id\":\"41\",\"price\":\"4.50\"}]"}})"_ba
        << QStringList();
}

// Every key of an order is required; a bad value anywhere fails the whole order.
void TestOrderRecords::orderDataModel()
{
    QFETCH(QByteArray, overlay);
    QFETCH(QStringList, removed);

    boost::json::object order = parsedJson(OrderJson).as_object();
    if (!overlay.isEmpty()) {
        // A `data` overlay replaces keys of the stored row, not the whole row.
        boost::json::object changes = parsedJson(overlay).as_object();
        if (auto* data = changes.if_contains("data")) {
            // Copies the changed keys into the stored row one by one, so the rest of the row stays
            // complete and the bad value is the only reason left for failing.
            for (const auto& entry : data->as_object())
                order["data"].as_object().insert_or_assign(entry.key(), entry.value());
            // Without this, the next loop would replace the whole stored row with the few changed
            // keys, and the read would fail for missing keys instead of the one under test. It
            // comes after the copying because the pointer refers into this object.
            changes.erase("data");
        }
        for (const auto& entry : changes)
            order.insert_or_assign(entry.key(), entry.value());
    }
    // Removal comes after the overlay, so a key named in both ends up missing.
    for (const QString& key : removed)
        order.erase(key.toStdString());
    QVERIFY(!tryRead<OrderDataModel>(order));
}

void TestOrderRecords::orderData_data()
{
    QTest::addColumn<QByteArray>("overlay");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<bool>("reads");

    QTest::newRow("all present") << QByteArray() << QStringList() << true;
    // The first and the last key of OrderDataJson are the ones tried. When a key is added at the
    // end, the last-key row should move to it.
    QTest::newRow("first key missing") << QByteArray() << QStringList {u"order_id"_s} << false;
    QTest::newRow("last key missing") << QByteArray() << QStringList {u"opt_contact_delivery"_s} << false;
    QTest::newRow("text null") << R"({"customer_name":null})"_ba << QStringList() << false;
    // A number is refused although its digits match the text "1052"; only some fields of the
    // stored row accept numbers.
    QTest::newRow("text number") << R"({"order_number":1052})"_ba << QStringList() << false;
}

void TestOrderRecords::orderData()
{
    QFETCH(QByteArray, overlay);
    QFETCH(QStringList, removed);
    QFETCH(bool, reads);

    const auto data = tryRead<OrderData>(patched(OrderDataJson, overlay, removed));
    QCOMPARE(bool(data), reads);
    // Compares with the unchanged OrderDataJson, which holds because the one row that reads has no
    // changes. A reading row with an overlay would need its own expected object.
    if (data)
        QCOMPARE(data->toJson(), parsedJson(OrderDataJson).as_object());
}

// The stored row has two kinds of text field. sub_total and packaging take the text form of
// whatever simple value is sent, and the other fields tried here need a real JSON text, with a
// missing key, null or a number failing the read.
void TestOrderRecords::rawData_data()
{
    addColumns();
    QTest::newRow("text form: number 12.5") << QByteArray() << QStringList() << u"sub_total"_s << R"("12.5")"_ba;
    QTest::newRow("text form: number 12")
        << R"({"sub_total":12})"_ba << QStringList() << u"sub_total"_s << R"("12")"_ba;
    // Whole and real numbers stay apart: 12 gives "12" while 12.0 gives "12.0", because JSON
    // parsing keeps them as different kinds of number.
    QTest::newRow("text form: number 12.0")
        << R"({"sub_total":12.0})"_ba << QStringList() << u"sub_total"_s << R"("12.0")"_ba;
    QTest::newRow("text form: text") << R"({"sub_total":"12.50"})"_ba << QStringList() << u"sub_total"_s
                                     << R"("12.50")"_ba;
    // A missing key and an explicit null both give the four-letter text "null", not an empty text
    // and not a failure. Code that uses the field has to expect that word.
    QTest::newRow("text form: missing") << QByteArray() << QStringList {u"sub_total"_s} << u"sub_total"_s
                                        << R"("null")"_ba;
    QTest::newRow("text form: null") << R"({"packaging":null})"_ba << QStringList() << u"packaging"_s << R"("null")"_ba;
    QTest::newRow("text form: bool") << R"({"packaging":false})"_ba << QStringList() << u"packaging"_s
                                     << R"("false")"_ba;
    QTest::newRow("required text") << QByteArray() << QStringList() << u"merchant_tax_number"_s
                                   << R"("123-456-789")"_ba;
    QTest::newRow("required text missing fails") << QByteArray() << QStringList {u"voucher_code"_s} << u""_s << Fails;
    QTest::newRow("required text null fails") << R"({"customer_email":null})"_ba << QStringList() << u""_s << Fails;
    // An amount sent as a number fails here even though sub_total accepts one; the leniency
    // belongs to single fields, not to amounts in general.
    QTest::newRow("required text number fails") << R"({"total_w_tax":13.75})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("last required text missing fails")
        << QByteArray() << QStringList {u"merchant_tax_number"_s} << u""_s << Fails;
    QTest::newRow("json_details missing fails") << QByteArray() << QStringList {u"json_details"_s} << u""_s << Fails;
}

void TestOrderRecords::rawData()
{
    // The table's columns come from addColumns and are evaluated in checkFieldRow, which gets the
    // complete stored row as its starting point.
    checkFieldRow<OrderRawData>(RawDataJson, writtenField<OrderRawData>);
}

// The JSON is wrapped twice: parsing the reply gives a text, and parsing that text gives the
// lines. The rows cover errors at both levels and the two accepted containers, an array of lines
// and an object whose values are lines.
void TestOrderRecords::orderLines_data()
{
    QTest::addColumn<QByteArray>("jsonDetails"); // the JSON value of the key, a text that holds JSON
    QTest::addColumn<QStringList>("itemIds");

    // An empty list already means a successful read with no lines, so failure needs a mark of its
    // own. No row may use this word as a real item id.
    const QString fails = u"fails"_s;
    QTest::newRow("array of two lines")
        << R"("[{\"category_id\":\"3\",\"item_id\":\"41\",\"price\":\"4.50\",\"notes\":\"\"},{\"category_id\":\"3\",\"item_id\":\"44\",\"price\":\"4.00\",\"notes\":\"\"}]")"_ba
        << QStringList {u"41"_s, u"44"_s};
    // Only the values of the object are kept as lines, in the order sent; the keys 9 and 10 are
    // neither sorted on nor stored as item ids.
    QTest::newRow("object of two lines in the server's order, 9 before 10")
        << R"("{\"9\":{\"category_id\":\"3\",\"item_id\":\"41\",\"price\":\"4.50\",\"notes\":\"\"},\"10\":{\"category_id\":\"3\",\"item_id\":\"44\",\"price\":\"4.00\",\"notes\":\"\"}}")"_ba
        << QStringList {u"41"_s, u"44"_s};
    QTest::newRow("empty array") << R"("[]")"_ba << QStringList();
    QTest::newRow("empty object") << R"("{}")"_ba << QStringList();
    // An empty text is no JSON and fails, whereas a text holding [] or {} is a valid order with no
    // lines.
    QTest::newRow("empty text fails") << R"("")"_ba << QStringList {fails};
    QTest::newRow("text that is no JSON fails") << R"("[{")"_ba << QStringList {fails};
    QTest::newRow("text holding a number fails") << R"("5")"_ba << QStringList {fails};
    QTest::newRow("text holding a text fails") << R"("\"lines\"")"_ba << QStringList {fails};
    // Here a text holds the word null, which parses but is neither array nor object. The last row
    // sends a real JSON null, which is no text at all; both fail.
    QTest::newRow("text holding null fails") << R"("null")"_ba << QStringList {fails};
    QTest::newRow("array element that is no object fails") << R"("[1]")"_ba << QStringList {fails};
    QTest::newRow("object value that is no object fails") << R"("{\"1\":[]}")"_ba << QStringList {fails};
    QTest::newRow("a line without notes fails")
        << R"("[{\"category_id\":\"3\",\"item_id\":\"41\",\"price\":\"4.50\"}]")"_ba << QStringList {fails};
    // The same line reads well when wrapped in a text, so only the missing wrapping makes this
    // fail.
    QTest::newRow("lines sent as an array, not a text, fail")
        << R"([{"category_id":"3","item_id":"41","price":"4.50","notes":""}])"_ba << QStringList {fails};
    QTest::newRow("null fails") << "null"_ba << QStringList {fails};
}

void TestOrderRecords::orderLines()
{
    QFETCH(QByteArray, jsonDetails);
    QFETCH(QStringList, itemIds);

    // The column already holds a complete JSON value with its own quotes and escapes, so it is put
    // in as it stands; for the empty array the overlay becomes {"json_details":"[]"}. Adding
    // quotes here would break it.
    const auto data = tryRead<OrderRawData>(patched(RawDataJson, "{\"json_details\":" + jsonDetails + "}"));
    // The failing rows end here, before the optional result is dereferenced.
    if (itemIds == QStringList {u"fails"_s}) {
        QVERIFY(!data);
        return;
    }
    QVERIFY(data);
    QCOMPARE(lineIds(data->json_details), itemIds);
}

// variable_price is the lenient field of an item: an empty text stays empty, numbers become texts,
// and a missing key or null gives "0". The sub_total of the stored row differs in the last point
// and gives "null".
void TestOrderRecords::detailItem_data()
{
    addColumns();
    QTest::newRow("variable_price empty text") << QByteArray() << QStringList() << u"variable_price"_s << R"("")"_ba;
    QTest::newRow("variable_price missing reads 0")
        << QByteArray() << QStringList {u"variable_price"_s} << u"variable_price"_s << R"("0")"_ba;
    QTest::newRow("variable_price null reads 0")
        << R"({"variable_price":null})"_ba << QStringList() << u"variable_price"_s << R"("0")"_ba;
    QTest::newRow("variable_price number 1.5")
        << R"({"variable_price":1.5})"_ba << QStringList() << u"variable_price"_s << R"("1.5")"_ba;
    QTest::newRow("variable_price number 2")
        << R"({"variable_price":2})"_ba << QStringList() << u"variable_price"_s << R"("2")"_ba;
    // The elements are not checked or converted, so texts, numbers and null may be mixed, but the
    // value itself must be an array: null or an object in its place fails.
    QTest::newRow("ingredients kept as sent") << R"({"ingredients":["Milk",2,2.0,null]})"_ba << QStringList()
                                              << u"ingredients"_s << R"(["Milk",2,2.0,null])"_ba;
    QTest::newRow("ingredients missing fails") << QByteArray() << QStringList {u"ingredients"_s} << u""_s << Fails;
    QTest::newRow("ingredients null fails") << R"({"ingredients":null})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("ingredients object fails") << R"({"ingredients":{}})"_ba << QStringList() << u""_s << Fails;
    // The reference and its extra semicolon come back as they were sent, because item prices are
    // not decoded, unlike the amounts in TotalDetails.
    QTest::newRow("required text") << QByteArray() << QStringList() << u"price_after_discount"_s
                                   << R"("&#36;;4.50")"_ba;
    QTest::newRow("required text missing fails") << QByteArray() << QStringList {u"promo_id"_s} << u""_s << Fails;
    QTest::newRow("required text number fails") << R"({"qty":2})"_ba << QStringList() << u""_s << Fails;
}

void TestOrderRecords::detailItem()
{
    checkFieldRow<OrderDetailItem>(DetailItemJson, writtenField<OrderDetailItem>);
}

// Only the object form of sub_item yields groups. An array, empty or not, reads as no groups, and
// other kinds fail. Inside the object the rules are strict, so one bad add-on fails the item.
void TestOrderRecords::detailItemAddonGroups_data()
{
    QTest::addColumn<QByteArray>("subItem");
    QTest::addColumn<QStringList>("groups"); // each group's category and its add-ons' names

    const QStringList fails {u"fails"_s};
    // The empty subItem leaves DetailItemJson as it is. The second group has no add-ons, and
    // joining no names leaves "Syrup: " with its trailing space.
    QTest::newRow("object: groups in the server's order, 9 before 10")
        << QByteArray() << QStringList {u"Milk: Oat milk"_s, u"Syrup: "_s};
    QTest::newRow("empty array: no groups") << "[]"_ba << QStringList();
    // The array is not looked into: the first element looks like a proper group and is still
    // dropped, and the bare text beside it does no harm.
    QTest::newRow("non-empty array: no groups")
        << R"([{"addon_category":"Milk","item":[]},"anything"])"_ba << QStringList();
    QTest::newRow("empty object: no groups") << "{}"_ba << QStringList();
    // The word missing is a mark for the test, not JSON; it asks for the key to be erased.
    QTest::newRow("missing fails") << "missing"_ba << fails;
    QTest::newRow("null fails") << "null"_ba << fails;
    QTest::newRow("text fails") << R"("")"_ba << fails;
    QTest::newRow("group that is no object fails") << R"({"9":[]})"_ba << fails;
    QTest::newRow("group without its category fails") << R"({"9":{"item":[]}})"_ba << fails;
    QTest::newRow("group whose item is no array fails") << R"({"9":{"addon_category":"Milk","item":{}}})"_ba << fails;
    QTest::newRow("add-on without its total fails")
        << R"({"9":{"addon_category":"Milk","item":[{"name":"Oat milk","qty":"1","price":"0.80"}]}})"_ba << fails;
    // The number 1 is refused for an add-on's qty here, although the lines in json_details may
    // send their qty as a number.
    QTest::newRow("add-on qty number fails")
        << R"({"9":{"addon_category":"Milk","item":[{"name":"Oat milk","qty":1,"price":"0.80",
        "sub_item_total":"0.80"}]}})"_ba
        << fails;
}

void TestOrderRecords::detailItemAddonGroups()
{
    QFETCH(QByteArray, subItem);
    QFETCH(QStringList, groups);

    boost::json::object json = parsedJson(DetailItemJson).as_object();
    // The mark has to be checked before the parsing branch, since it is not valid JSON. An empty
    // subItem takes neither branch and keeps the groups of the base text.
    if (subItem == "missing")
        json.erase("sub_item");
    else if (!subItem.isEmpty())
        json["sub_item"] = parsedJson(subItem);

    const auto item = tryRead<OrderDetailItem>(json);
    if (groups == QStringList {u"fails"_s}) {
        QVERIFY(!item);
        return;
    }
    QVERIFY(item);
    QStringList read;
    for (const OrderSubItem& group : item->sub_item) {
        QStringList names;
        for (const AddonSubItem& addon : group.item)
            names << addon.name;
        // Puts a group into one line such as "Milk: Oat milk", so that the categories, the add-on
        // names and the order of both are compared at once.
        read << group.addon_category + u": "_s + names.join(u", "_s);
    }
    QCOMPARE(read, groups);
}

// Each reading row gives the whole written record, so a changed default or a new key shows up in
// several rows. The line breaks in the expected texts fall between JSON tokens and carry no
// meaning.
void TestOrderRecords::totalDetails_data()
{
    QTest::addColumn<QByteArray>("overlay");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QByteArray>("expected"); // the whole record, or Fails

    // The amounts are decoded, tax.taxable_total is not, and raw_total and raw_subtotal repeat the
    // two main amounts as sent.
    QTest::newRow("as sent: decoded and raw")
        << QByteArray() << QStringList()
        << R"({"apply_food_tax":"0","tax":{"taxable_total":"&#36;1.25","tax_label":"GST 10%"},"subtotal":"$12.50",
        "delivery_charges":"$0.00","packaging_charge":"$0.00","total":"$13.75","less_voucher":"$0.00",
        "raw_total":"&#36;13.75","raw_subtotal":"&#36;12.50"})"_ba;
    // Missing and null give the same defaults, but these differ by field: most amounts become
    // "0.0" and packaging_charge becomes empty. The raw defaults carry a dollar reference that the
    // decoded ones lack, so total is not simply raw_total decoded.
    QTest::newRow("missing and null defaults")
        << R"({"delivery_charges":null,"total":null,"less_voucher":null})"_ba
        << QStringList {u"apply_food_tax"_s, u"tax"_s, u"subtotal"_s, u"packaging_charge"_s}
        << R"({"apply_food_tax":"0.0","tax":{"taxable_total":"","tax_label":""},"subtotal":"0.0",
        "delivery_charges":"0.0","packaging_charge":"","total":"0.0","less_voucher":"0.0",
        "raw_total":"&#36;0.0","raw_subtotal":"&#36;0.0"})"_ba;
    // Decoding covers the whole text, not just the currency sign: the &amp; in the middle of
    // delivery_charges becomes a plain ampersand, while the raw fields keep their references.
    QTest::newRow("named and hexadecimal references")
        << R"({"subtotal":"&pound;12.50","total":"&#x20AC;13.75","delivery_charges":"&euro;1 &amp; more"})"_ba
        << QStringList()
        << R"({"apply_food_tax":"0","tax":{"taxable_total":"&#36;1.25","tax_label":"GST 10%"},"subtotal":"£12.50",
        "delivery_charges":"€1 & more","packaging_charge":"$0.00","total":"€13.75","less_voucher":"$0.00",
        "raw_total":"&#x20AC;13.75","raw_subtotal":"&pound;12.50"})"_ba;
    QTest::newRow("tax null") << R"({"tax":null})"_ba << QStringList()
                              << R"({"apply_food_tax":"0","tax":{"taxable_total":"","tax_label":""},
                              "subtotal":"$12.50","delivery_charges":"$0.00","packaging_charge":"$0.00",
                              "total":"$13.75","less_voucher":"$0.00","raw_total":"&#36;13.75",
                              "raw_subtotal":"&#36;12.50"})"_ba;
    QTest::newRow("pts_redeem_amt missing") << QByteArray() << QStringList {u"pts_redeem_amt"_s}
                                            << R"({"apply_food_tax":"0","tax":{"taxable_total":"&#36;1.25",
                                            "tax_label":"GST 10%"},"subtotal":"$12.50","delivery_charges":"$0.00",
                                            "packaging_charge":"$0.00","total":"$13.75","less_voucher":"$0.00",
                                            "raw_total":"&#36;13.75","raw_subtotal":"&#36;12.50"})"_ba;
    QTest::newRow("pts_redeem_amt null") << R"({"pts_redeem_amt":null})"_ba << QStringList()
                                         << R"({"apply_food_tax":"0","tax":{"taxable_total":"&#36;1.25",
                                         "tax_label":"GST 10%"},"subtotal":"$12.50","delivery_charges":"$0.00",
                                         "packaging_charge":"$0.00","total":"$13.75","less_voucher":"$0.00",
                                         "raw_total":"&#36;13.75","raw_subtotal":"&#36;12.50"})"_ba;
    // The value is not written to the record, yet its kind still counts: a text, null or no key at
    // all is accepted, and a number or a bool fails the read.
    QTest::newRow("pts_redeem_amt number fails") << R"({"pts_redeem_amt":5})"_ba << QStringList() << Fails;
    QTest::newRow("pts_redeem_amt bool fails") << R"({"pts_redeem_amt":false})"_ba << QStringList() << Fails;
    // A tax object has to be complete once it is sent; only a missing or null tax is filled in
    // with two empty texts.
    QTest::newRow("tax without tax_label fails")
        << R"({"tax":{"taxable_total":"&#36;1.25"}})"_ba << QStringList() << Fails;
    QTest::newRow("tax text fails") << R"({"tax":""})"_ba << QStringList() << Fails;
    QTest::newRow("amount number fails") << R"({"subtotal":12.5})"_ba << QStringList() << Fails;
    // Even a zero charge must come as a text here, unlike packaging in the stored row, which
    // accepts the number 0.
    QTest::newRow("charge number fails") << R"({"packaging_charge":0})"_ba << QStringList() << Fails;
    QTest::newRow("apply_food_tax number fails") << R"({"apply_food_tax":0})"_ba << QStringList() << Fails;
}

void TestOrderRecords::totalDetails()
{
    QFETCH(QByteArray, overlay);
    QFETCH(QStringList, removed);
    QFETCH(QByteArray, expected);

    const auto totals = tryRead<TotalDetails>(patched(TotalDetailsJson, overlay, removed));
    // Fails marks a row whose read must give no record; such rows stop before the optional is
    // used.
    if (expected == Fails) {
        QVERIFY(!totals);
        return;
    }
    QVERIFY(totals);
    COMPARE_FIELD(totals->toJson(), expected);
}

void TestOrderRecords::ordersRow_data()
{
    QTest::addColumn<QByteArray>("overlay");
    QTest::addColumn<QStringList>("removed");
    // Written as JSON, so 3 without quotes stands for a number.
    QTest::addColumn<QByteArray>("expected"); // total_qty, or Fails

    QTest::newRow("total_qty whole number") << QByteArray() << QStringList() << "3"_ba;
    QTest::newRow("total_qty text fails") << R"({"total_qty":"3"})"_ba << QStringList() << Fails;
    // 3.0 is refused although its value is whole, because JSON parsing keeps it as a real number.
    // The text "3" is refused as well.
    QTest::newRow("total_qty real fails") << R"({"total_qty":3.0})"_ba << QStringList() << Fails;
    QTest::newRow("total_qty missing fails") << QByteArray() << QStringList {u"total_qty"_s} << Fails;
    QTest::newRow("customer missing fails") << QByteArray() << QStringList {u"customer"_s} << Fails;
    QTest::newRow("total_w_tax number fails") << R"({"total_w_tax":13.75})"_ba << QStringList() << Fails;
}

void TestOrderRecords::ordersRow()
{
    QFETCH(QByteArray, overlay);
    QFETCH(QStringList, removed);
    QFETCH(QByteArray, expected);

    const auto row = tryRead<OrdersModel>(patched(OrdersRowJson, overlay, removed));
    if (expected == Fails) {
        QVERIFY(!row);
        return;
    }
    QVERIFY(row);
    QCOMPARE(row->order_id, u"1052"_s);
    QCOMPARE(row->customer, u"Walk-in"_s);
    // The list row keeps its total undecoded, so whoever shows it has to decode the reference
    // first.
    QCOMPARE(row->total_w_tax, u"&#36;13.75"_s);
    // Wrapped as a JSON value so that it can be compared with the column's JSON text.
    COMPARE_FIELD(boost::json::value(row->total_qty), expected);
}

// The order's log rendering carries the whole order but never its token.
void TestOrderRecords::logLeavesOutTheOrderToken()
{
    const OrderDataModel order = OrderDataModel::fromJson(parsedJson(OrderJson).as_object());
    const boost::json::object written = order.toJson();
    // The member itself still holds the token after reading, as wholeOrder checks; it is toJson
    // that leaves it out.
    QVERIFY(!written.at("data").as_object().contains("order_id_token"));
    QCOMPARE(written.at("data").at("merchant_tax_number"), boost::json::value("123-456-789"));
    // The lines are written as a real array and not as the text they came in, so both of them can
    // be counted here.
    QCOMPARE(written.at("data").at("json_details").as_array().size(), std::size_t(2));
    QCOMPARE(written.at("timezone"), boost::json::value("Pacific/Auckland"));
    // Searches the whole written text, which also catches the token if it turns up under another
    // key or inside another value.
    QVERIFY(!jsonText(written).contains(u"b7f3c2d9e1a4"_s));
}

// The constants above, being at namespace scope, are ready before this main runs the tests.
QTEST_GUILESS_MAIN(TestOrderRecords)
#include "test_order_records.moc"
