// The cart records read from the server's replies, one table per record, on literal
// JSON texts of the shapes the server sends.

#include "model/cart_records.h"
#include "record_table.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The `post` of an "/addToCart" reply.
const QByteArray CartItemJson = R"({"category_id":"3","item_id":"41","item_name":"Flat white","photo":"flat-white.png",
"price":"4.50","qty":2,"row":"0","table_number":"7","notes":"extra hot","total_price":"9.0","discount":"0",
"sub_item":{"9":["31"],"10":["44"]},"addon_qty":{"31":"1","44":"2"},"variable_price":""})"_ba;

// One line of `details.data.item` of a "/loadCart" reply.
const QByteArray LineJson = R"({"item_id":"41","row_id":"3","item_name":"Flat white","size_words":"Large",
"size_id":2,"qty":"2","is_printed":"0","is_printed_already":"","variable_price":"","normal_price":4.5,
"discounted_price":4.0,"discount":"0.5","promo_id":null,"order_notes":"","cooking_ref":"","ingredients":"",
"non_taxable":"0","category_id":"3","category_name":"Coffee","size_name_trans":"","cooking_name_trans":"",
"sub_item":[{"addon_name":"Oat milk","addon_category":"Milk","addon_qty":"1","addon_price":"0.80",
"sub_item_id":"5","subcat_id":12}]})"_ba;

// The same add-on that LineJson nests in its sub_item, standing alone so that the rows of
// onlineCartSubItem_data can replace or drop its keys at the top level.
const QByteArray SubItemJson = R"({"addon_name":"Oat milk","addon_category":"Milk","addon_qty":"1",
"addon_price":"0.80","sub_item_id":"5","subcat_id":12})"_ba;

// `details.data.total` of a "/loadCart" reply.
const QByteArray TotalJson = R"({"subtotal":12.5,"taxable_total":12.5,"delivery_charges":0,"total":13.75,
"tax":"10","tax_label":"GST","tax_amt":"1.25","curr":"&#36;","mid":"7","discounted_amount":0,
"merchant_discount_amount":0,"merchant_packaging_charge":0,"less_voucher":0,"voucher_type":"","tips":"0",
"tips_percent":"0","cart_tip_percentage":"0","pts_redeem_amt":0,"voucher_value":"","voucher_types":"",
"calculation_method":1,"pts_redeem_amt_orig":0,"less_voucher_orig":0,"service_fee":0})"_ba;

// `details.cart_details` of a "/loadCart" reply.
const QByteArray CartDetailsJson = R"({"created_by":"12","created_id":"12","table_number":"7","table_name":"T7",
"device_platform":"windows","cart_count":"2","voucher_details":null,"street":"","city":"","state":"",
"zipcode":"","delivery_instruction":"","location_name":"","contact_phone":"","date_modified":"2024-05-01 18:30:00",
"tips":0,"points_earn":"4","points_apply":"0","points_amount":"0","country_code":"NZ","delivery_fee":"0",
"min_delivery_order":"0","delivery_lat":"","delivery_long":"","save_address":"0","distance":"","distance_unit":"",
"state_id":"","city_id":"","area_id":"","cart_subtotal":"12.5","remove_tip":"0","merchant_id":"7"})"_ba;

// The `details` of a "/loadCart" reply, without its lines and header.
const QByteArray LoadCartDetailsJson = R"({"is_apply_tax":1,"checkout_stats":{"code":1,"msg":"","button":"Checkout",
"holiday":0,"is_pre_order":0},"has_addressbook":0,"services":{"delivery":"1","pickup":"1","dinein":"1"},
"transaction_type":"dinein","default_delivery_date":"2024-05-01","default_delivery_date_pretty":"Wed, May 1",
"required_delivery_time":"","data":{"total":null},"cart_error":[],"points_enabled":"1","points_earn":"15",
"pts_label_earn":"This order earns 15 points","available_points":120,"available_points_label":"120 points",
"pts_disabled_redeem":"","opt_contact_delivery":"","table_name":"T7"})"_ba;

// Hands checkFieldRow the member that a row of onlineCartDetails_data names by its JSON key. A row
// for another key needs a branch here first. Members that keep whatever kind of value was sent go
// through toJsonValue, the typed ones through jsonOf.
boost::json::value cartDetailsField(const OnlineCartDetails& d, const QString& key)
{
    if (key == u"created_by")
        return toJsonValue(d.created_by);
    if (key == u"voucher_details")
        return toJsonValue(d.voucher_details);
    if (key == u"table_name")
        return jsonOf(d.table_name);
    if (key == u"tips")
        return jsonOf(d.tips);
    if (key == u"created_id")
        return jsonOf(d.created_id);
    if (key == u"merchant_id")
        return jsonOf(d.merchant_id);
    if (key == u"points_apply")
        return jsonOf(d.points_apply);
    // qFatal does not return, so no value is needed after it. It ends the whole test program, not
    // just the current row, so a mistyped field name cannot pass as a mismatch of values.
    qFatal("no such field in the table");
}

// Serves the OrderTotalModel half of totals(); the OnlineCartTotal half looks the key up in its
// toJson() instead. A member without a value comes out as JSON null, which is what the rows for
// missing and null texts expect.
boost::json::value orderTotalField(const OrderTotalModel& t, const QString& key)
{
    if (key == u"subtotal")
        return jsonOf(t.subtotal);
    if (key == u"tax")
        return jsonOf(t.tax);
    if (key == u"tax_label")
        return jsonOf(t.tax_label);
    if (key == u"tax_amt")
        return jsonOf(t.tax_amt);
    if (key == u"curr")
        return jsonOf(t.curr);
    if (key == u"calculation_method")
        return jsonOf(t.calculation_method);
    if (key == u"service_fee")
        return jsonOf(t.service_fee);
    qFatal("no such field in the table");
}

// The key is compared as a whole, so the dotted names such as data.total.service_fee are not paths
// that get walked: each is a label with its own branch that digs into the nested records by hand.
boost::json::value loadCartField(const LoadCartDetailsModel& d, const QString& key)
{
    if (key == u"is_apply_tax")
        return jsonOf(d.is_apply_tax);
    if (key == u"transaction_type")
        return jsonOf(d.transaction_type);
    if (key == u"points_earn")
        return jsonOf(d.points_earn);
    if (key == u"available_points")
        return jsonOf(d.available_points);
    // The list is boxed first so that toJsonValue gets a single value. An empty list comes out as
    // [] and not as null, which the rows for a null and a missing cart_error rely on.
    if (key == u"cart_error")
        return toJsonValue(BoxValue(d.cart_error));
    if (key == u"table_name")
        return toJsonValue(d.table_name);
    // The date is spelled out by hand so that a row can check the calendar day, the milliseconds
    // and whether the time is in UTC, all in one text.
    if (key == u"default_delivery_date") {
        // An unset date becomes JSON null, and it has to be ruled out before the dereference
        // below.
        if (!d.default_delivery_date)
            return nullptr;
        const QDateTime& at = *d.default_delivery_date;
        // Month and day are padded to two digits, but the year is printed as it is, so a year
        // before Christ keeps its sign: the zero date gives -2-11-30. The UTC ending appears just
        // for a UTC time, which keeps 18:30 without a zone apart from 18:30 in UTC.
        return jsonOf(u"%1-%2-%3 %4%5"_s.arg(at.date().year())
                          .arg(at.date().month(), 2, 10, QLatin1Char('0'))
                          .arg(at.date().day(), 2, 10, QLatin1Char('0'))
                          .arg(at.time().toString(u"HH:mm:ss.zzz"_s), at.timeSpec() == Qt::UTC ? u" UTC"_s : u""_s));
    }
    // Null stands for a record that is not there, an object full of nulls for one that is there
    // with no keys set; the rows tell the two apart. Both arms are spelled as boost::json::value
    // because the conditional operator needs a common type.
    if (key == u"checkout_stats")
        return d.checkout_stats ? boost::json::value(boost::json::object {
                   {"code", jsonOf(d.checkout_stats->code)},
                   {"msg", jsonOf(d.checkout_stats->msg)},
                   {"button", jsonOf(d.checkout_stats->button)},
                   {"holiday", jsonOf(d.checkout_stats->holiday)},
                   {"is_pre_order", jsonOf(d.checkout_stats->is_pre_order)},
               })
                                : boost::json::value(nullptr);
    // Same scheme as checkout_stats: null for no record, otherwise an object in which each unset
    // member is null.
    if (key == u"services")
        return d.services ? boost::json::value(boost::json::object {
                   {"delivery", jsonOf(d.services->delivery)},
                   {"pickup", jsonOf(d.services->pickup)},
                   {"dinein", jsonOf(d.services->dinein)},
               })
                          : boost::json::value(nullptr);
    // Two levels can be absent here, and null would not say which, so each gets its own text: "no
    // data" when the outer record is unset, "no total" when data is there but holds a null total.
    if (key == u"data.total.service_fee")
        return d.data ? (d.data->total ? jsonOf(d.data->total->service_fee) : boost::json::value("no total"))
                      : boost::json::value("no data");
    // The nested tips is a plain whole number, so null can only mean that cart_details itself is
    // unset.
    if (key == u"cart_details.tips")
        return d.cart_details ? jsonOf(d.cart_details->tips) : boost::json::value(nullptr);
    qFatal("no such field in the table");
}

} // namespace

// Qt Test finds the private slots through the meta-object. A slot whose name ends in _data is run
// first to fill the table, then its namesake runs once per row, so the two names must stay in
// step. Slots without such a partner run once.
class TestCartRecords : public QObject
{
    Q_OBJECT

private slots:
    void cartItem_data();
    void cartItem();
    void cartItemMissingOptionalTexts();
    void cartItemWriterReadsBack();

    void onlineCartItem_data();
    void onlineCartItem();
    void onlineCartSubItem_data();
    void onlineCartSubItem();
    void cartLines_data();
    void cartLines();

    void totals_data();
    void totals();

    void loadCartDetails_data();
    void loadCartDetails();
    void onlineCartDetails_data();
    void onlineCartDetails();
    void redeemPoints_data();
    void redeemPoints();

    void emptyRecords();
};

// Columns shared by the tables whose tests go through checkFieldRow. The overlay is a JSON object
// whose keys go over the fixture, removed lists the keys taken out of it, field names the member
// to compare, and expected is its JSON text or Fails. Rows that expect Fails leave field empty,
// since there is no record to look into.
static void addColumns()
{
    QTest::addColumn<QByteArray>("overlay");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("expected");
}

void TestCartRecords::cartItem_data()
{
    addColumns();
    // Values must be streamed in the order of the columns: overlay, removed, field, expected. An
    // empty overlay with nothing removed reads the fixture as it stands.
    QTest::newRow("required text present") << QByteArray() << QStringList() << u"category_id"_s << R"("3")"_ba;
    QTest::newRow("required text missing fails") << QByteArray() << QStringList {u"category_id"_s} << u""_s << Fails;
    QTest::newRow("required text null fails") << R"({"price":null})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("required text number fails") << R"({"item_id":41})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("required text bool fails") << R"({"notes":false})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("empty-when-absent text missing")
        << QByteArray() << QStringList {u"item_name"_s} << u"item_name"_s << R"("")"_ba;
    // The default for an absent key does not cover a null: item_name reads as empty text when the
    // key is gone, but a null under that key fails the whole record.
    QTest::newRow("empty-when-absent text null fails") << R"({"item_name":null})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("empty-when-absent text number fails")
        << R"({"total_price":9.0})"_ba << QStringList() << u""_s << Fails;

    // This record holds qty as text whatever kind was sent, and the spelling keeps the kind: the
    // integer 2 gives "2", the real 2.0 gives "2.0", and 1e3, being a real, gives "1000.0". Text
    // is taken over without being checked for a number.
    QTest::newRow("qty integer 2") << R"({"qty":2})"_ba << QStringList() << u"qty"_s << R"("2")"_ba;
    QTest::newRow("qty real 2.0") << R"({"qty":2.0})"_ba << QStringList() << u"qty"_s << R"("2.0")"_ba;
    QTest::newRow("qty real 12.5") << R"({"qty":12.5})"_ba << QStringList() << u"qty"_s << R"("12.5")"_ba;
    QTest::newRow("qty exponent 1e3") << R"({"qty":1e3})"_ba << QStringList() << u"qty"_s << R"("1000.0")"_ba;
    QTest::newRow("qty text 3") << R"({"qty":"3"})"_ba << QStringList() << u"qty"_s << R"("3")"_ba;
    QTest::newRow("qty text 2.7") << R"({"qty":"2.7"})"_ba << QStringList() << u"qty"_s << R"("2.7")"_ba;
    QTest::newRow("qty text abc") << R"({"qty":"abc"})"_ba << QStringList() << u"qty"_s << R"("abc")"_ba;
    // A missing and a null qty both become the four-letter text "null", not an empty text and not
    // a failure. Code that uses the member has to expect that word.
    QTest::newRow("qty missing reads null") << QByteArray() << QStringList {u"qty"_s} << u"qty"_s << R"("null")"_ba;
    QTest::newRow("qty null reads null") << R"({"qty":null})"_ba << QStringList() << u"qty"_s << R"("null")"_ba;
    QTest::newRow("qty true") << R"({"qty":true})"_ba << QStringList() << u"qty"_s << R"("true")"_ba;

    // Sorting the keys as text would put 10 before 9, so this pair tells the order sent from a
    // sorted one.
    QTest::newRow("sub_item kept in the server's order")
        << QByteArray() << QStringList() << u"sub_item"_s << R"({"9":["31"],"10":["44"]})"_ba;
    QTest::newRow("sub_item missing") << QByteArray() << QStringList {u"sub_item"_s} << u"sub_item"_s << "{}"_ba;
    QTest::newRow("sub_item null") << R"({"sub_item":null})"_ba << QStringList() << u"sub_item"_s << "{}"_ba;
    // Besides an object, sub_item takes a missing key, null and the empty text as an empty map. An
    // empty array or a text with content is refused.
    QTest::newRow("sub_item empty text") << R"({"sub_item":""})"_ba << QStringList() << u"sub_item"_s << "{}"_ba;
    QTest::newRow("sub_item empty array fails") << R"({"sub_item":[]})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("sub_item other text fails") << R"({"sub_item":"x"})"_ba << QStringList() << u""_s << Fails;
    // The map keeps its values in the kind they came in, so 2 and 2.0 stay different and "2" stays
    // text. Nothing is turned into text here, unlike qty.
    QTest::newRow("sub_item values keep number kinds")
        << R"({"sub_item":{"a":2,"b":2.0,"c":"2","d":null,"e":true}})"_ba << QStringList() << u"sub_item"_s
        << R"({"a":2,"b":2.0,"c":"2","d":null,"e":true})"_ba;
    QTest::newRow("addon_qty missing") << QByteArray() << QStringList {u"addon_qty"_s} << u"addon_qty"_s << "{}"_ba;
    QTest::newRow("addon_qty null") << R"({"addon_qty":null})"_ba << QStringList() << u"addon_qty"_s << "{}"_ba;
    // addon_qty is stricter than sub_item: missing and null still give an empty map, but the empty
    // text fails.
    QTest::newRow("addon_qty empty text fails") << R"({"addon_qty":""})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("addon_qty array fails") << R"({"addon_qty":[]})"_ba << QStringList() << u""_s << Fails;

    QTest::newRow("variable_price text") << R"({"variable_price":"2.5"})"_ba << QStringList() << u"variable_price"_s
                                         << R"("2.5")"_ba;
    QTest::newRow("variable_price missing")
        << QByteArray() << QStringList {u"variable_price"_s} << u"variable_price"_s << R"("")"_ba;
    QTest::newRow("variable_price null") << R"({"variable_price":null})"_ba << QStringList() << u"variable_price"_s
                                         << R"("")"_ba;
    // Missing and null both read as empty text, yet a number is refused. The lines of a
    // "/loadCart" reply differ here: OnlineCartItem accepts a number under the same key.
    QTest::newRow("variable_price number fails") << R"({"variable_price":2.5})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("unknown keys ignored")
        << R"({"extra":[1,2]})"_ba << QStringList() << u"notes"_s << R"("extra hot")"_ba;
}

void TestCartRecords::cartItem()
{
    // The picker is the shared writtenField, not a function with one branch per key as the other
    // two checkFieldRow tables use.
    checkFieldRow<CartItem>(CartItemJson, writtenField<CartItem>);
}

// The table drops one key at a time; here all the keys that may be absent are gone together, which
// leaves category_id, item_id, price, notes and qty.
void TestCartRecords::cartItemMissingOptionalTexts()
{
    const auto item = tryRead<CartItem>(parsedJson(R"({"category_id":"3","item_id":"41","price":"4.50",
        "notes":"","qty":1})"_ba)
                                            .as_object());
    // QVERIFY leaves the function when it fails, so the dereferences below are not reached without
    // a record.
    QVERIFY(item);
    QCOMPARE(item->item_name, u""_s);
    QCOMPARE(item->photo, u""_s);
    QCOMPARE(item->row, u""_s);
    QCOMPARE(item->table_number, u""_s);
    QCOMPARE(item->total_price, u""_s);
    QCOMPARE(item->discount, u""_s);
    QCOMPARE(item->sub_item, BoxValue::Map {});
    QCOMPARE(item->addon_qty, BoxValue::Map {});
    QCOMPARE(item->variable_price, u""_s);
    // Pins the id and the name that the record reports about itself; a change to either in
    // CartItem has to be made here as well.
    QCOMPARE(item->typeId(), 9);
    QCOMPARE(item->typeName(), u"CartItem"_s);
}

// The log writer renders what was read, so reading its rendering gives the same line.
void TestCartRecords::cartItemWriterReadsBack()
{
    // A real 2.0 is put in because it is where reading changes the kind: the number becomes the
    // text "2.0", so the rendering is not a copy of the input.
    const CartItem item = CartItem::fromJson(patched(CartItemJson, R"({"qty":2.0})"_ba));
    const boost::json::object written = item.toJson();
    // The second rendering is compared with the first, not with the fixture, since the fixture's
    // numeric qty is already text in the first one.
    QCOMPARE(CartItem::fromJson(written).toJson(), written);
    QCOMPARE(written.at("qty"), boost::json::value("2.0"));
}

void TestCartRecords::onlineCartItem_data()
{
    addColumns();
    // Here qty is a whole number, and the server may send it as an integer or as text. The
    // expected values are therefore bare numbers, where the CartItem table has quoted ones.
    QTest::newRow("count integer") << R"({"qty":2})"_ba << QStringList() << u"qty"_s << "2"_ba;
    QTest::newRow("count text 2") << R"({"qty":"2"})"_ba << QStringList() << u"qty"_s << "2"_ba;
    // The text is read as a number and its fraction dropped. The row after this one fixes the
    // direction: -1.5 gives -1, where rounding down would give -2.
    QTest::newRow("count text 2.7 cut toward zero") << R"({"qty":"2.7"})"_ba << QStringList() << u"qty"_s << "2"_ba;
    QTest::newRow("count text -1.5 cut toward zero") << R"({"qty":"-1.5"})"_ba << QStringList() << u"qty"_s << "-1"_ba;
    // Text that spells no number counts as 0 and does not fail the line; the empty text is treated
    // the same way.
    QTest::newRow("count text abc reads 0") << R"({"qty":"abc"})"_ba << QStringList() << u"qty"_s << "0"_ba;
    QTest::newRow("count empty text reads 0") << R"({"qty":""})"_ba << QStringList() << u"qty"_s << "0"_ba;
    // The kind of the JSON value decides, not its amount: a real 2.0 fails although the text "2.7"
    // is accepted and cut to 2.
    QTest::newRow("count real 2.0 fails") << R"({"qty":2.0})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("count text inf spells no number") << R"({"qty":"inf"})"_ba << QStringList() << u"qty"_s << "0"_ba;
    // "Infinity" and "NaN" are taken as spellings of a number that has no whole value, so they
    // fail, while "inf" is just unknown text and gives 0. "1e400" in the row below fails as well,
    // being far beyond the largest 64-bit integer and the largest double.
    QTest::newRow("count text Infinity fails") << R"({"qty":"Infinity"})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("count text nan fails") << R"({"qty":"NaN"})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("count text beyond 64 bits fails") << R"({"qty":"1e400"})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("count bool fails") << R"({"qty":true})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("qty missing fails") << QByteArray() << QStringList {u"qty"_s} << u""_s << Fails;
    QTest::newRow("qty null fails") << R"({"qty":null})"_ba << QStringList() << u""_s << Fails;
    // is_printed reads the text "1" as a count the way qty does, but it is optional: missing and
    // null give 0 where qty fails.
    QTest::newRow("is_printed missing reads 0")
        << QByteArray() << QStringList {u"is_printed"_s} << u"is_printed"_s << "0"_ba;
    QTest::newRow("is_printed null reads 0")
        << R"({"is_printed":null})"_ba << QStringList() << u"is_printed"_s << "0"_ba;
    QTest::newRow("is_printed text 1") << R"({"is_printed":"1"})"_ba << QStringList() << u"is_printed"_s << "1"_ba;

    // size_id is a strict whole number. It has no fallback for text, so "2" fails here although
    // the same text is fine for qty.
    QTest::newRow("whole number") << R"({"size_id":2})"_ba << QStringList() << u"size_id"_s << "2"_ba;
    QTest::newRow("whole number text fails") << R"({"size_id":"2"})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("whole number real fails") << R"({"size_id":2.0})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("whole number missing fails") << QByteArray() << QStringList {u"size_id"_s} << u""_s << Fails;

    // An amount may arrive as a JSON integer and is widened, which is why 4 is expected as 4.0.
    // Text is not converted.
    QTest::newRow("number integer") << R"({"normal_price":4})"_ba << QStringList() << u"normal_price"_s << "4.0"_ba;
    QTest::newRow("number text fails") << R"({"normal_price":"4.5"})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("number null fails") << R"({"discounted_price":null})"_ba << QStringList() << u""_s << Fails;

    // A number is turned into text in its own spelling, so 4.5 gives "4.5" and the integer 3 gives
    // "3" with no fraction added.
    QTest::newRow("variable_price number 4.5")
        << R"({"variable_price":4.5})"_ba << QStringList() << u"variable_price"_s << R"("4.5")"_ba;
    QTest::newRow("variable_price number 3")
        << R"({"variable_price":3})"_ba << QStringList() << u"variable_price"_s << R"("3")"_ba;
    QTest::newRow("variable_price null") << R"({"variable_price":null})"_ba << QStringList() << u"variable_price"_s
                                         << R"("")"_ba;
    QTest::newRow("variable_price missing")
        << QByteArray() << QStringList {u"variable_price"_s} << u"variable_price"_s << R"("")"_ba;
    QTest::newRow("is_printed_already null")
        << R"({"is_printed_already":null})"_ba << QStringList() << u"is_printed_already"_s << R"("")"_ba;
    // Null gives empty text here as for variable_price, but a number is not converted and fails
    // the line.
    QTest::newRow("is_printed_already number fails")
        << R"({"is_printed_already":1})"_ba << QStringList() << u""_s << Fails;
    // Reading a single line leaves a missing row_id empty. The position or key that stands in for
    // it is filled in by linesFromJson, which the cartLines table covers.
    QTest::newRow("row_id missing") << QByteArray() << QStringList {u"row_id"_s} << u"row_id"_s << R"("")"_ba;
    QTest::newRow("row_id null fails") << R"({"row_id":null})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("required text null fails") << R"({"cooking_ref":null})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("required text missing fails")
        << QByteArray() << QStringList {u"cooking_name_trans"_s} << u""_s << Fails;

    // promo_id is kept in whatever kind the server sent, so 7, 7.0 and "7" are three different
    // results, and a missing key reads as null.
    QTest::newRow("promo_id as sent: integer") << R"({"promo_id":7})"_ba << QStringList() << u"promo_id"_s << "7"_ba;
    QTest::newRow("promo_id as sent: real") << R"({"promo_id":7.0})"_ba << QStringList() << u"promo_id"_s << "7.0"_ba;
    QTest::newRow("promo_id as sent: text")
        << R"({"promo_id":"7"})"_ba << QStringList() << u"promo_id"_s << R"("7")"_ba;
    QTest::newRow("promo_id as sent: missing")
        << QByteArray() << QStringList {u"promo_id"_s} << u"promo_id"_s << "null"_ba;

    QTest::newRow("sub_item missing: no add-ons")
        << QByteArray() << QStringList {u"sub_item"_s} << u"sub_item"_s << "[]"_ba;
    // A missing sub_item means no add-ons, but a null one is refused. CartItem is the other way
    // inclined: it takes null under this key as empty.
    QTest::newRow("sub_item null fails") << R"({"sub_item":null})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("sub_item object fails") << R"({"sub_item":{}})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("sub_item element not an object fails")
        << R"({"sub_item":["x"]})"_ba << QStringList() << u""_s << Fails;
    // The add-on has just its name, so required keys such as sub_item_id are absent. The failure
    // is not confined to the add-on: no line is returned at all.
    QTest::newRow("a bad add-on fails its line")
        << R"({"sub_item":[{"addon_name":"Oat milk"}]})"_ba << QStringList() << u""_s << Fails;
}

void TestCartRecords::onlineCartItem()
{
    checkFieldRow<OnlineCartItem>(LineJson, writtenField<OnlineCartItem>);
}

void TestCartRecords::onlineCartSubItem_data()
{
    addColumns();
    QTest::newRow("addon_price text") << QByteArray() << QStringList() << u"addon_price"_s << R"("0.80")"_ba;
    // A boolean is accepted in place of the text, and both false and true give "0.0"; true does
    // not count as one.
    QTest::newRow("addon_price false") << R"({"addon_price":false})"_ba << QStringList() << u"addon_price"_s
                                       << R"("0.0")"_ba;
    QTest::newRow("addon_price true") << R"({"addon_price":true})"_ba << QStringList() << u"addon_price"_s
                                      << R"("0.0")"_ba;
    // Text and booleans are the accepted kinds. The number 0.8 fails even though it names the same
    // price as the text "0.80".
    QTest::newRow("addon_price number fails") << R"({"addon_price":0.8})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("addon_price null fails") << R"({"addon_price":null})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("subcat_id text fails") << R"({"subcat_id":"12"})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("addon_qty number fails") << R"({"addon_qty":1})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("sub_item_id missing fails") << QByteArray() << QStringList {u"sub_item_id"_s} << u""_s << Fails;
}

void TestCartRecords::onlineCartSubItem()
{
    checkFieldRow<OnlineCartSubItem>(SubItemJson, writtenField<OnlineCartSubItem>);
}

// The items column is the whole array or object given to linesFromJson, with each line cut down to
// the keys that matter for the row. rowIds holds the expected ids in order, or the single word
// "fails" when reading must fail; names is then left empty.
void TestCartRecords::cartLines_data()
{
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<QStringList>("rowIds");
    QTest::addColumn<QStringList>("names");

    // In an array the index wins over what the line carries: the ids 17 and 18 become 0 and 1.
    QTest::newRow("array: positions replace the carried row ids")
        << R"([{"row_id":"17","item_name":"A"},{"row_id":"18","item_name":"B"}])"_ba << QStringList {u"0"_s, u"1"_s}
        << QStringList {u"A"_s, u"B"_s};
    QTest::newRow("array: a line without row_id gets its position")
        << R"([{"item_name":"A"},{"item_name":"B"},{"item_name":"C"}])"_ba << QStringList {u"0"_s, u"1"_s, u"2"_s}
        << QStringList {u"A"_s, u"B"_s, u"C"_s};
    QTest::newRow("object: keys for lines without row_id, own row id kept")
        << R"({"17":{"item_name":"A"},"18":{"row_id":"x","item_name":"B"}})"_ba << QStringList {u"17"_s, u"x"_s}
        << QStringList {u"A"_s, u"B"_s};
    // The third key, 2, makes the sent order differ from both sorted ones: by number it would be
    // 2, 9, 10, and as text 10, 2, 9.
    QTest::newRow("object: the server's key order, 9 before 10")
        << R"({"9":{"item_name":"A"},"10":{"item_name":"B"},"2":{"item_name":"C"}})"_ba
        << QStringList {u"9"_s, u"10"_s, u"2"_s} << QStringList {u"A"_s, u"B"_s, u"C"_s};
    QTest::newRow("empty array") << "[]"_ba << QStringList() << QStringList();
    QTest::newRow("empty object") << "{}"_ba << QStringList() << QStringList();
    // A row_id that is present but null counts as carried, so the key 17 does not stand in for it
    // and the reading fails.
    QTest::newRow("object: a line carrying a null row_id fails")
        << R"({"17":{"row_id":null,"item_name":"A"}})"_ba << QStringList {u"fails"_s} << QStringList();
    QTest::newRow("array: an element that is no object fails")
        << R"([{"item_name":"A"},"B"])"_ba << QStringList {u"fails"_s} << QStringList();
    QTest::newRow("object: a value that is no object fails")
        << R"({"1":{"item_name":"A"},"2":7})"_ba << QStringList {u"fails"_s} << QStringList();
    // The first line is good and the second has a real qty, which OnlineCartItem refuses. The
    // result is a failure, not a list with line A alone.
    QTest::newRow("a bad line fails them all")
        << R"([{"item_name":"A"},{"item_name":"B","qty":2.0}])"_ba << QStringList {u"fails"_s} << QStringList();
    QTest::newRow("text fails") << R"("")"_ba << QStringList {u"fails"_s} << QStringList();
    QTest::newRow("null fails") << "null"_ba << QStringList {u"fails"_s} << QStringList();
}

// Fills each shortened line of the row up to a full one, reads them all with linesFromJson, then
// compares row ids and names in order. Without the filling, the lines would fail for their missing
// required keys and hide what the row is about.
void TestCartRecords::cartLines()
{
    QFETCH(QByteArray, items);
    QFETCH(QStringList, rowIds);
    QFETCH(QStringList, names);

    // Each line of the fixture is the full line with the row's keys put over it.
    const boost::json::value given = parsedJson(items);
    // A copy to be changed in place; given stays untouched and decides below which kind of
    // container is walked.
    boost::json::value lines = given;
    // Puts one shortened line over LineJson. A value that is no object is passed back unchanged,
    // so that the "B" and the 7 in the failing rows still reach the reader.
    auto complete = [](const boost::json::value& partial) -> boost::json::value {
        if (!partial.is_object())
            return partial;
        boost::json::object line = parsedJson(LineJson).as_object();
        line.erase("row_id");
        for (const auto& entry : partial.as_object())
            line.insert_or_assign(entry.key(), entry.value());
        return line;
    };
    // The text and null rows match neither branch and go to the reader as they are.
    if (given.is_array()) {
        for (auto& element : lines.as_array())
            element = complete(element);
    } else if (given.is_object()) {
        // Just the values are replaced. The keys and their order stay, and the expected row ids
        // depend on both.
        for (auto& entry : lines.as_object())
            entry.value() = complete(entry.value());
    }

    // Stays unset when the reader throws, which keeps a failure apart from the empty list that []
    // and {} give.
    std::optional<QList<OnlineCartItem>> read;
    // Only JsonReadError counts as a refusal. Any other exception is not caught here, so it cannot
    // satisfy a row that expects failure.
    try {
        read = OnlineCartItem::linesFromJson(lines);
    } catch (const JsonReadError&) {
    }
    // The marker is an ordinary text in the list, so no row can expect a single line whose row id
    // is really "fails".
    if (rowIds == QStringList {u"fails"_s}) {
        QVERIFY(!read);
        return;
    }
    QVERIFY(read);
    QStringList readRowIds, readNames;
    for (const OnlineCartItem& line : *read) {
        readRowIds << line.row_id;
        readNames << line.item_name;
    }
    // Comparing whole lists checks the number of lines and their order along with the values.
    QCOMPARE(readRowIds, rowIds);
    QCOMPARE(readNames, names);
}

// Two records read the same total object, so each row carries two expected results and the table
// declares its own columns. They agree on amounts; OnlineCartTotal requires most of its texts,
// while OrderTotalModel takes a missing or null one as unset.
void TestCartRecords::totals_data()
{
    QTest::addColumn<QByteArray>("overlay");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("online"); // as OnlineCartTotal reads it
    QTest::addColumn<QByteArray>("orderTotal"); // as OrderTotalModel reads it

    QTest::newRow("amount") << QByteArray() << QStringList() << u"subtotal"_s << "12.5"_ba
                            << "12.5"_ba;
    QTest::newRow("amount integer") << R"({"subtotal":12})"_ba << QStringList() << u"subtotal"_s << "12.0"_ba
                                    << "12.0"_ba;
    QTest::newRow("amount text fails both") << R"({"subtotal":"12.5"})"_ba << QStringList() << u""_s << Fails << Fails;
    // Amounts are required by both records: a null or a missing service_fee fails the reading,
    // although OrderTotalModel can hold an unset amount when it is created empty.
    QTest::newRow("amount null fails both") << R"({"service_fee":null})"_ba << QStringList() << u""_s << Fails << Fails;
    QTest::newRow("amount missing fails both")
        << QByteArray() << QStringList {u"service_fee"_s} << u""_s << Fails << Fails;
    QTest::newRow("tax text") << QByteArray() << QStringList() << u"tax"_s << R"("10")"_ba
                              << R"("10")"_ba;
    // tax is held as text even when a number is sent, and a real keeps its fraction: 10.0 gives
    // "10.0". When the key is missing both records hold the word "null", as qty does in CartItem.
    QTest::newRow("tax number 10.0") << R"({"tax":10.0})"_ba << QStringList() << u"tax"_s << R"("10.0")"_ba
                                     << R"("10.0")"_ba;
    QTest::newRow("tax missing reads null") << QByteArray() << QStringList {u"tax"_s} << u"tax"_s << R"("null")"_ba
                                            << R"("null")"_ba;
    // This is a default in both records for an absent key alone. In the next row the key is there
    // with null, so the default is not used: OnlineCartTotal fails and OrderTotalModel holds no
    // label.
    QTest::newRow("tax_label missing reads Tax")
        << QByteArray() << QStringList {u"tax_label"_s} << u"tax_label"_s << R"("Tax")"_ba
        << R"("Tax")"_ba;
    QTest::newRow("tax_label null") << R"({"tax_label":null})"_ba << QStringList() << u"tax_label"_s << Fails
                                    << "null"_ba;
    QTest::newRow("text null") << R"({"tax_amt":null})"_ba << QStringList() << u"tax_amt"_s << Fails << "null"_ba;
    QTest::newRow("text missing") << QByteArray() << QStringList {u"curr"_s} << u"curr"_s << Fails << "null"_ba;
    // The currency sign arrives as an HTML character reference, and both readers leave it so.
    // Whatever displays it has to decode it.
    QTest::newRow("text kept undecoded") << QByteArray() << QStringList() << u"curr"_s << R"("&#36;")"_ba
                                         << R"("&#36;")"_ba;
    QTest::newRow("text number fails both") << R"({"tax_amt":1.25})"_ba << QStringList() << u""_s << Fails << Fails;
    QTest::newRow("calculation_method") << QByteArray() << QStringList() << u"calculation_method"_s << "1"_ba
                                        << "1"_ba;
    // Both records want a JSON integer here, but differ when there is none: OnlineCartTotal fails
    // on missing or null, OrderTotalModel leaves the member unset. Text and the real 1.0 fail in
    // both.
    QTest::newRow("calculation_method missing")
        << QByteArray() << QStringList {u"calculation_method"_s} << u"calculation_method"_s << Fails << "null"_ba;
    QTest::newRow("calculation_method null")
        << R"({"calculation_method":null})"_ba << QStringList() << u"calculation_method"_s << Fails << "null"_ba;
    QTest::newRow("calculation_method text fails both")
        << R"({"calculation_method":"1"})"_ba << QStringList() << u""_s << Fails << Fails;
    QTest::newRow("calculation_method real fails both")
        << R"({"calculation_method":1.0})"_ba << QStringList() << u""_s << Fails << Fails;
}

// The fixture is patched once and the same object is given to both readers, so a difference
// between the two results comes from the records and not from the input.
void TestCartRecords::totals()
{
    QFETCH(QByteArray, overlay);
    QFETCH(QStringList, removed);
    QFETCH(QString, field);
    QFETCH(QByteArray, online);
    QFETCH(QByteArray, orderTotal);

    const boost::json::object json = patched(TotalJson, overlay, removed);
    const auto onlineTotal = tryRead<OnlineCartTotal>(json);
    // Fails is checked first because the field may be empty in such rows, and there is no record
    // to take it from.
    if (online == Fails) {
        QVERIFY(!onlineTotal);
    } else {
        QVERIFY(onlineTotal);
        COMPARE_FIELD(onlineTotal->toJson().at(field.toStdString()), online);
    }
    // Judged apart from the first record, since one row may expect OnlineCartTotal to fail and
    // OrderTotalModel to succeed, as for a null tax_amt.
    const auto orderTotalModel = tryRead<OrderTotalModel>(json);
    if (orderTotal == Fails) {
        QVERIFY(!orderTotalModel);
    } else {
        QVERIFY(orderTotalModel);
        COMPARE_FIELD(orderTotalField(*orderTotalModel, field), orderTotal);
    }
}

void TestCartRecords::loadCartDetails_data()
{
    addColumns();
    // points_earn is an optional whole number that may come as text. Text that is not a whole
    // number gives 0, not null; null is left for a key that is missing or null.
    QTest::newRow("points_earn empty text")
        << R"({"points_earn":""})"_ba << QStringList() << u"points_earn"_s << "0"_ba;
    QTest::newRow("points_earn text 15") << QByteArray() << QStringList() << u"points_earn"_s << "15"_ba;
    // Not cut to 1: text with a fraction counts as unreadable here and gives 0, unlike the qty of
    // OnlineCartItem, where "2.7" gives 2.
    QTest::newRow("points_earn text 1.5")
        << R"({"points_earn":"1.5"})"_ba << QStringList() << u"points_earn"_s << "0"_ba;
    QTest::newRow("points_earn text abc")
        << R"({"points_earn":"abc"})"_ba << QStringList() << u"points_earn"_s << "0"_ba;
    QTest::newRow("points_earn number 15")
        << R"({"points_earn":15})"_ba << QStringList() << u"points_earn"_s << "15"_ba;
    QTest::newRow("points_earn missing") << QByteArray() << QStringList {u"points_earn"_s} << u"points_earn"_s
                                         << "null"_ba;
    QTest::newRow("points_earn null") << R"({"points_earn":null})"_ba << QStringList() << u"points_earn"_s << "null"_ba;
    // As with qty in OnlineCartItem, the leniency is for text alone: the JSON real 1.5 fails where
    // the text "1.5" gives 0.
    QTest::newRow("points_earn real fails") << R"({"points_earn":1.5})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("points_earn bool fails") << R"({"points_earn":true})"_ba << QStringList() << u""_s << Fails;

    QTest::newRow("optional whole number") << QByteArray() << QStringList() << u"available_points"_s << "120"_ba;
    QTest::newRow("optional whole number null")
        << R"({"available_points":null})"_ba << QStringList() << u"available_points"_s << "null"_ba;
    // The other optional whole numbers have no text form: is_apply_tax refuses "1", where
    // points_earn would read it.
    QTest::newRow("optional whole number text fails")
        << R"({"is_apply_tax":"1"})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("optional whole number real fails")
        << R"({"available_points":120.0})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("optional text missing")
        << QByteArray() << QStringList {u"transaction_type"_s} << u"transaction_type"_s << "null"_ba;
    QTest::newRow("optional text number fails") << R"({"transaction_type":5})"_ba << QStringList() << u""_s << Fails;

    // The list has no unset state: null and a missing key both give an empty one.
    QTest::newRow("cart_error null") << R"({"cart_error":null})"_ba << QStringList() << u"cart_error"_s << "[]"_ba;
    QTest::newRow("cart_error missing") << QByteArray() << QStringList {u"cart_error"_s} << u"cart_error"_s << "[]"_ba;
    // Elements of any kind are kept in their order, and the nested 2.0 remains a real.
    QTest::newRow("cart_error kept as sent") << R"({"cart_error":["Closed",{"a":2.0},3]})"_ba << QStringList()
                                             << u"cart_error"_s << R"(["Closed",{"a":2.0},3])"_ba;
    QTest::newRow("cart_error object fails") << R"({"cart_error":{}})"_ba << QStringList() << u""_s << Fails;

    // A date alone means midnight, and without a zone it is not marked as UTC.
    QTest::newRow("date") << QByteArray() << QStringList() << u"default_delivery_date"_s
                          << R"("2024-05-01 00:00:00.000")"_ba;
    QTest::newRow("date and time with a blank")
        << R"({"default_delivery_date":"2024-05-01 18:30:05"})"_ba << QStringList() << u"default_delivery_date"_s
        << R"("2024-05-01 18:30:05.000")"_ba;
    // The fraction is a decimal part of a second, so .25 is 250 milliseconds and not 25.
    QTest::newRow("date and time with T and fraction")
        << R"({"default_delivery_date":"2024-05-01T18:30:05.25"})"_ba << QStringList() << u"default_delivery_date"_s
        << R"("2024-05-01 18:30:05.250")"_ba;
    QTest::newRow("date and time in UTC") << R"({"default_delivery_date":"2024-05-01T18:30:00Z"})"_ba << QStringList()
                                          << u"default_delivery_date"_s << R"("2024-05-01 18:30:00.000 UTC")"_ba;
    // An offset is converted to UTC: 18:30 at twelve hours ahead is 06:30 on the same day.
    QTest::newRow("date and time with an offset")
        << R"({"default_delivery_date":"2024-05-01T18:30:00+12:00"})"_ba << QStringList() << u"default_delivery_date"_s
        << R"("2024-05-01 06:30:00.000 UTC")"_ba;
    // February 2024 has 29 days, so day 30 is one too many and lands on 1 March. The date is not
    // refused.
    QTest::newRow("day past the month's end rolls over")
        << R"({"default_delivery_date":"2024-02-30"})"_ba << QStringList() << u"default_delivery_date"_s
        << R"("2024-03-01 00:00:00.000")"_ba;
    // Month 0 of year 0 is the December before it, and day 0 of that December is 30 November. Year
    // 0 is 1 BC, so the year before is 2 BC, which QDate, having no year 0, numbers -2.
    QTest::newRow("zero date rolls back to 30 Nov 2 BC")
        << R"({"default_delivery_date":"0000-00-00 00:00:00"})"_ba << QStringList() << u"default_delivery_date"_s
        << R"("-2-11-30 00:00:00.000")"_ba;
    QTest::newRow("date null") << R"({"default_delivery_date":null})"_ba << QStringList() << u"default_delivery_date"_s
                               << "null"_ba;
    QTest::newRow("date missing") << QByteArray() << QStringList {u"default_delivery_date"_s}
                                  << u"default_delivery_date"_s << "null"_ba;
    // Text that holds no date fails the whole record, and so does the empty text. There is no
    // fallback like the 0 of points_earn.
    QTest::newRow("no date fails") << R"({"default_delivery_date":"tomorrow"})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("empty date fails") << R"({"default_delivery_date":""})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("date number fails") << R"({"default_delivery_date":20240501})"_ba << QStringList() << u""_s << Fails;

    QTest::newRow("checkout_stats") << QByteArray() << QStringList() << u"checkout_stats"_s
                                    << R"({"code":1,"msg":"","button":"Checkout","holiday":0,"is_pre_order":0})"_ba;
    // An empty object still gives a record, with each member unset; that differs from the null in
    // the next row, which gives no record.
    QTest::newRow("checkout_stats keys may be missing")
        << R"({"checkout_stats":{}})"_ba << QStringList() << u"checkout_stats"_s
        << R"({"code":null,"msg":null,"button":null,"holiday":null,
                                                        "is_pre_order":null})"_ba;
    QTest::newRow("checkout_stats null") << R"({"checkout_stats":null})"_ba << QStringList() << u"checkout_stats"_s
                                         << "null"_ba;
    QTest::newRow("checkout_stats text fails") << R"({"checkout_stats":""})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("checkout_stats code text fails")
        << R"({"checkout_stats":{"code":"1"}})"_ba << QStringList() << u""_s << Fails;
    // The overlay replaces services as a whole and does not merge into it: pickup is "1" in the
    // fixture but null here because the row leaves it out.
    QTest::newRow("services") << R"({"services":{"delivery":"1","dinein":null}})"_ba << QStringList() << u"services"_s
                              << R"({"delivery":"1","pickup":null,"dinein":null})"_ba;
    QTest::newRow("services number fails") << R"({"services":{"pickup":1}})"_ba << QStringList() << u""_s << Fails;

    // The fixture already has a data object whose total is null, so no overlay is needed to reach
    // this case.
    QTest::newRow("data with a null total")
        << QByteArray() << QStringList() << u"data.total.service_fee"_s << R"("no total")"_ba;
    QTest::newRow("data with a total") << "{\"data\":{\"total\":" + TotalJson + "}}" << QStringList()
                                       << u"data.total.service_fee"_s << "0.0"_ba;
    // The total has a subtotal and nothing else. A bad nested record is not dropped or read as
    // unset; it fails the outer one.
    QTest::newRow("data with a bad total fails")
        << R"({"data":{"total":{"subtotal":1}}})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("data missing") << QByteArray() << QStringList {u"data"_s} << u"data.total.service_fee"_s
                                  << R"("no data")"_ba;
    QTest::newRow("data array fails") << R"({"data":[]})"_ba << QStringList() << u""_s << Fails;
    // The fixture has no cart_details, so this row adds a full one to check that the nested record
    // is read.
    QTest::newRow("cart_details") << "{\"cart_details\":" + CartDetailsJson + "}" << QStringList()
                                  << u"cart_details.tips"_s << "0"_ba;
    QTest::newRow("cart_details null") << R"({"cart_details":null})"_ba << QStringList() << u"cart_details.tips"_s
                                       << "null"_ba;
    // Null means no header, but an empty object is read as one and fails for its required keys,
    // such as tips. checkout_stats, whose keys are optional, accepts {}.
    QTest::newRow("cart_details empty object fails") << R"({"cart_details":{}})"_ba << QStringList() << u""_s << Fails;

    QTest::newRow("table_name as sent: text") << QByteArray() << QStringList() << u"table_name"_s << R"("T7")"_ba;
    // Here table_name keeps the kind that was sent. The key of the same name in OnlineCartDetails
    // is text, and null fails there.
    QTest::newRow("table_name as sent: number")
        << R"({"table_name":7})"_ba << QStringList() << u"table_name"_s << "7"_ba;
    QTest::newRow("table_name as sent: null")
        << R"({"table_name":null})"_ba << QStringList() << u"table_name"_s << "null"_ba;
}

void TestCartRecords::loadCartDetails()
{
    checkFieldRow<LoadCartDetailsModel>(LoadCartDetailsJson, loadCartField);
}

void TestCartRecords::onlineCartDetails_data()
{
    addColumns();
    QTest::newRow("as sent: text") << QByteArray() << QStringList() << u"created_by"_s << R"("12")"_ba;
    QTest::newRow("as sent: number") << R"({"created_by":12})"_ba << QStringList() << u"created_by"_s << "12"_ba;
    QTest::newRow("as sent: missing") << QByteArray() << QStringList {u"created_by"_s} << u"created_by"_s << "null"_ba;
    // The value is not limited to scalars: a whole object is kept, with its keys in the order sent
    // and 2.0 still a real.
    QTest::newRow("as sent: object in order") << R"({"voucher_details":{"9":"a","10":2.0}})"_ba << QStringList()
                                              << u"voucher_details"_s << R"({"9":"a","10":2.0})"_ba;
    // table_name may be absent and is then empty, but null fails, the same rule as for item_name
    // in CartItem.
    QTest::newRow("table_name missing") << QByteArray() << QStringList {u"table_name"_s} << u"table_name"_s
                                        << R"("")"_ba;
    QTest::newRow("table_name null fails") << R"({"table_name":null})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("tips") << R"({"tips":5})"_ba << QStringList() << u"tips"_s << "5"_ba;
    // A strict whole number with no text form, so "0" fails, unlike the counts of OnlineCartItem.
    QTest::newRow("tips text fails") << R"({"tips":"0"})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("tips missing fails") << QByteArray() << QStringList {u"tips"_s} << u""_s << Fails;
    QTest::newRow("required text") << QByteArray() << QStringList() << u"points_apply"_s << R"("0")"_ba;
    QTest::newRow("required text missing fails") << QByteArray() << QStringList {u"created_id"_s} << u""_s << Fails;
    QTest::newRow("required text number fails") << R"({"merchant_id":7})"_ba << QStringList() << u""_s << Fails;
    QTest::newRow("required text null fails") << R"({"date_modified":null})"_ba << QStringList() << u""_s << Fails;
}

void TestCartRecords::onlineCartDetails()
{
    checkFieldRow<OnlineCartDetails>(CartDetailsJson, cartDetailsField);
}

// The record has three members, so a row gives the complete JSON without a fixture and checks all
// three at once, as an array in the order noted at the column.
void TestCartRecords::redeemPoints_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("expected"); // points_apply, points_amount, pretty_points_amount

    // The integer 5 is widened to 5.0, while points_apply stays text and the character reference
    // stays undecoded.
    QTest::newRow("all present") << R"({"points_apply":"100","points_amount":5,"pretty_points_amount":"&#36;5.00"})"_ba
                                 << R"(["100",5.0,"&#36;5.00"])"_ba;
    // No key is required, so even an empty object gives a record, with all three members unset.
    QTest::newRow("all missing") << "{}"_ba
                                 << "[null,null,null]"_ba;
    QTest::newRow("all null") << R"({"points_apply":null,"points_amount":null,"pretty_points_amount":null})"_ba
                              << "[null,null,null]"_ba;
    // Optional does not mean lenient: a value of the wrong kind fails, both for the amount and for
    // points_apply in the next row.
    QTest::newRow("amount text fails") << R"({"points_amount":"5"})"_ba << Fails;
    QTest::newRow("points_apply number fails") << R"({"points_apply":100})"_ba << Fails;
}

void TestCartRecords::redeemPoints()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);

    const auto points = tryRead<RedeemPointsModel>(parsedJson(json).as_object());
    if (expected == Fails) {
        QVERIFY(!points);
        return;
    }
    QVERIFY(points);
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping;
    // without them the commas between the array elements would split it into several macro
    // arguments.
    COMPARE_FIELD((boost::json::array {jsonOf(points->points_apply), jsonOf(points->points_amount),
                      jsonOf(points->pretty_points_amount)}),
        expected);
}

// Checks the records as created, with no JSON read, so these values come from the members' own
// initial state and not from the readers' defaults.
void TestCartRecords::emptyRecords()
{
    const OnlineCartDetails details;
    QCOMPARE(details.created_id, u""_s);
    QCOMPARE(details.merchant_id, u""_s);
    QCOMPARE(details.tips, 0);

    const OnlineCartTotal total;
    QCOMPARE(total.subtotal, 0.0);
    QCOMPARE(total.curr, u""_s);
    QCOMPARE(total.calculation_method, 0);

    // Unlike OnlineCartTotal just above, which starts with zeros and empty texts, this record
    // starts with unset members, so code can tell "not read yet" from a total of 0.
    const OrderTotalModel orderTotal;
    QVERIFY(!orderTotal.subtotal && !orderTotal.tax && !orderTotal.tax_label && !orderTotal.calculation_method);

    const LoadCartDetailsModel loadDetails;
    QVERIFY(!loadDetails.available_points && !loadDetails.pts_label_earn && !loadDetails.cart_details);
    // The error list is not optional, so it starts empty, the same state that a null or missing
    // cart_error gives.
    QVERIFY(loadDetails.cart_error.isEmpty());

    const CartItem line;
    QCOMPARE(line.category_id, u""_s);
    QCOMPARE(line.sub_item, BoxValue::Map {});
    QCOMPARE(line.addon_qty, BoxValue::Map {});
}

QTEST_GUILESS_MAIN(TestCartRecords)
#include "test_cart_records.moc"
