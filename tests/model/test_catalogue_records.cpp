// Catalogue records read from literal reply texts, key by key, and their log writers.

#include "record_test_support.h"

#include "model/catalogue_records.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Feeds literal JSON texts to readRecord and compares the records it returns, then writes records
// back out and compares the text. In the data-driven tests a row carries the reply text, mostly
// next to the expected result as a std::optional, so these metatype declarations let QTest hold
// such values in its columns. An empty optional stands for a refused reply, which lets one
// comparison cover both success and failure. The rules differ by record and by key: a missing key,
// a null and a wrong kind can each have a different outcome, and the rows pin them one by one.
Q_DECLARE_METATYPE(std::optional<CategoryModel>)
Q_DECLARE_METATYPE(std::optional<ItemModel>)
Q_DECLARE_METATYPE(std::optional<Price>)

namespace {

// "sequence" has no counterpart in pizzaCategory(), so this text also shows that an unknown key is
// skipped. It must stay last: categoryWith looks for the comma after a value, and the last key has
// none. For the same reason no value here may contain a comma.
const QByteArray fullCategory = R"({"cat_id":"3","category_name":"Pizza","category_description":"Stone baked",
    "photo":"p.jpg","dish":"1","category_name_trans":"{}","category_description_trans":"{}",
    "photo_url":"https://x/p.jpg","dish_list":"1|2","item_count":"12","sequence":"4"})";

// Holds what fullCategory must read as; the two have to be changed together. Rows that expect a
// slightly different record copy this one and alter a single field.
CategoryModel pizzaCategory()
{
    CategoryModel c;
    c.cat_id = u"3"_s;
    c.category_name = u"Pizza"_s;
    c.category_description = u"Stone baked"_s;
    c.photo = u"p.jpg"_s;
    c.dish = u"1"_s;
    c.category_name_trans = u"{}"_s;
    c.category_description_trans = u"{}"_s;
    c.photo_url = u"https://x/p.jpg"_s;
    c.dish_list = u"1|2"_s;
    c.item_count = u"12"_s;
    return c;
}

// The category text with one key's value replaced, or the key dropped when value is empty.
QByteArray categoryWith(const char* key, const QByteArray& value)
{
    QByteArray text = fullCategory;
    // The quotes and the colon are part of the search text, so "photo" can't match "photo_url" and
    // "dish" can't match "dish_list".
    const QByteArray quoted = '"' + QByteArray(key) + "\":";
    const qsizetype start = text.indexOf(quoted);
    qsizetype end = text.indexOf(',', start);
    // The extra 1 takes the comma along, which keeps the rest valid JSON. For item_count the piece
    // "item_count":"12" is 17 characters long and 18 are removed.
    if (value.isEmpty())
        return text.remove(start, end - start + 1);
    // Only the value is swapped, and the new one goes in as raw JSON. For item_count, 17
    // characters less the 13 of the quoted key and colon leaves 4, which is "12" with its quotes.
    // A caller who wants a text must therefore pass the quotes too.
    return text.replace(start + quoted.size(), end - start - quoted.size(), value);
}

// The record expected when the reply gives no values: texts that are present but empty, an empty
// price list and a single_item of 1. Rows start from this and set only what their reply holds.
ItemModel emptyItem()
{
    ItemModel i;
    for (auto* field : {&i.item_id, &i.cat_id, &i.item_name, &i.item_description, &i.discount, &i.dish, &i.photo,
             &i.item_name_trans, &i.item_description_trans, &i.photo_url, &i.icon_dish, &i.barcode})
        *field = QString();
    i.prices = QList<Price>();
    i.single_item = 1;
    return i;
}

// A price without a "variableprice" key still reads as "0" there, while its other fields stay
// absent. Expected prices start from this one unless the row sets variableprice itself.
Price zeroVariablePrice()
{
    Price p;
    p.variableprice = u"0"_s;
    return p;
}

// The inside of an object without its braces, so that a row can append one more key and close it.
// It already has an accepted "addon_item", because that key is required and its absence would fail
// the row for the wrong reason.
const QByteArray detailsBase = R"("item_id":"7","item_name":"Steak","addon_item":false)";

} // namespace

// QTest pairs the slots by name: item_data() fills the table and item() then runs once for each
// row. Renaming one of a pair without the other breaks that link.
class TestCatalogueRecords : public QObject
{
    Q_OBJECT

private slots:
    void typeIds();
    void category_data();
    void category();
    void item_data();
    void item();
    void price_data();
    void price();
    void itemDetailsFailures_data();
    void itemDetailsFailures();
    void itemDetailsOddKinds();
    void itemDetailsKeepsObjectsAsSent();
    void itemDetailsAddonGroups();
    void nestedFailureNamesItsPlace();
    void itemWriter();
    void priceWriter();
    void itemDetailsWriter();
};

// The ids are compared with plain numbers, so inserting or reordering a type in a way that shifts
// them fails here.
void TestCatalogueRecords::typeIds()
{
    QCOMPARE(CategoryModel().typeId(), 0);
    QCOMPARE(ItemModel().typeId(), 1);
    QCOMPARE(Price().typeId(), 2);
    QCOMPARE(ItemDetailsModel().typeId(), 3);
    QCOMPARE(ReviewListModel().typeId(), 5);
    QCOMPARE(AddonItem().typeId(), 6);
    QCOMPARE(SubItem().typeId(), 7);
    QCOMPARE(ItemDetailsModel().typeName(), u"ItemDetailsModel"_s);
    QCOMPARE(ReviewListModel().typeName(), u"ReviewListModel"_s);
}

void TestCatalogueRecords::category_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<CategoryModel>>("expected");

    QTest::newRow("all keys, unknown key ignored") << fullCategory << std::optional(pizzaCategory());
    CategoryModel noCount = pizzaCategory();
    noCount.item_count = QString();
    // Missing and null are different for item_count: without the key the field becomes an empty
    // text, but a null in its place fails the whole category.
    QTest::newRow("item_count missing reads empty") << categoryWith("item_count", {}) << std::optional(noCount);
    QTest::newRow("item_count null fails") << categoryWith("item_count", "null") << std::optional<CategoryModel>();
    // The value is passed without quotes, so the reply holds the number 12. Numbers are not turned
    // into text for this record.
    QTest::newRow("item_count number fails") << categoryWith("item_count", "12") << std::optional<CategoryModel>();
    QTest::newRow("dish_list missing fails") << categoryWith("dish_list", {}) << std::optional<CategoryModel>();
    QTest::newRow("dish_list as a list fails") << categoryWith("dish_list", "[1,2]") << std::optional<CategoryModel>();
    QTest::newRow("cat_id number fails") << categoryWith("cat_id", "3") << std::optional<CategoryModel>();
    QTest::newRow("photo null fails") << categoryWith("photo", "null") << std::optional<CategoryModel>();
}

void TestCatalogueRecords::category()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<CategoryModel>, expected);
    QCOMPARE(readRecord<CategoryModel>(json), expected);
}

void TestCatalogueRecords::item_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<ItemModel>>("expected");
    // An empty optional, the result expected from every row whose reply must be refused.
    const std::optional<ItemModel> fails;

    ItemModel only = emptyItem();
    only.item_id = u"5"_s;
    QTest::newRow("only item_id: texts empty, no prices, single_item 1")
        << QByteArray(R"({"item_id":"5"})") << std::optional(only);
    // Unlike item_count in a category, a null here counts the same as a missing key, so the
    // expected record is the one from the row above.
    QTest::newRow("nulls take the defaults")
        << QByteArray(R"({"item_id":"5","item_name":null,"barcode":null,"prices":null,"single_item":null})")
        << std::optional(only);

    ItemModel full = emptyItem();
    full.item_id = u"5"_s;
    full.item_name = u"Margherita"_s;
    full.barcode = u"4006381333931"_s;
    full.single_item = 2;
    Price small = zeroVariablePrice();
    small.size = u"Small"_s;
    small.price = u"8"_s;
    Price large = zeroVariablePrice();
    large.size = u"Large"_s;
    large.price = u"12"_s;
    // The list comparison depends on order, so a reader that sorted the sizes or reversed them
    // would fail this row.
    full.prices = QList<Price> {small, large};
    QTest::newRow("prices in the server's order")
        << QByteArray(R"({"item_id":"5","item_name":"Margherita","barcode":"4006381333931","single_item":2,
                "prices":[{"size":"Small","price":"8"},{"size":"Large","price":"12"}]})")
        << std::optional(full);

    // Zero is a real value and must not be mistaken for "not given", which would turn it into the
    // default of 1.
    ItemModel zero = only;
    zero.single_item = 0;
    QTest::newRow("single_item 0 kept") << QByteArray(R"({"item_id":"5","single_item":0})") << std::optional(zero);
    QTest::newRow("single_item text fails") << QByteArray(R"({"item_id":"5","single_item":"1"})") << fails;
    // The spelling decides the kind: 1.0 is parsed as a double, and a whole number field refuses
    // it even though nothing would be lost.
    QTest::newRow("single_item 1.0 fails") << QByteArray(R"({"item_id":"5","single_item":1.0})") << fails;
    QTest::newRow("item_name number fails") << QByteArray(R"({"item_id":"5","item_name":5})") << fails;
    QTest::newRow("item_id false fails") << QByteArray(R"({"item_id":false})") << fails;
    QTest::newRow("prices an object fails") << QByteArray(R"({"item_id":"5","prices":{"size":"S"}})") << fails;
    QTest::newRow("price element not an object fails") << QByteArray(R"({"item_id":"5","prices":["8"]})") << fails;
    // The size_id is a text where a whole number is needed. That one bad price fails the complete
    // item; it is not dropped from the list.
    QTest::newRow("bad price fails the item") << QByteArray(R"({"item_id":"5","prices":[{"size_id":"3"}]})") << fails;
}

void TestCatalogueRecords::item()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<ItemModel>, expected);
    QCOMPARE(readRecord<ItemModel>(json), expected);
}

void TestCatalogueRecords::price_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<Price>>("expected");
    const std::optional<Price> fails;
    // Builds the expected price for the rows in which only variableprice matters; the remaining
    // fields keep the state a new Price has.
    const auto variable = [](const QString& text) {
        Price p;
        p.variableprice = text;
        return std::optional(p);
    };

    // variableprice accepts several kinds and stores them as text. A number keeps its spelling of
    // kind, so 0 gives "0" but 0.0 gives "0.0", and code that compares the field with "0" sees two
    // different values.
    QTest::newRow("empty object: all absent, variableprice 0") << QByteArray("{}") << variable(u"0"_s);
    QTest::newRow("variableprice null") << QByteArray(R"({"variableprice":null})") << variable(u"0"_s);
    QTest::newRow("variableprice integer 0") << QByteArray(R"({"variableprice":0})") << variable(u"0"_s);
    QTest::newRow("variableprice real 0.0 is not 0") << QByteArray(R"({"variableprice":0.0})") << variable(u"0.0"_s);
    QTest::newRow("variableprice real 12.5") << QByteArray(R"({"variableprice":12.5})") << variable(u"12.5"_s);
    QTest::newRow("variableprice integer 2") << QByteArray(R"({"variableprice":2})") << variable(u"2"_s);
    QTest::newRow("variableprice text as is") << QByteArray(R"({"variableprice":"2.50"})") << variable(u"2.50"_s);
    // An empty text is a value that was sent, so it stays empty and doesn't fall back to "0" as a
    // null does.
    QTest::newRow("variableprice empty text") << QByteArray(R"({"variableprice":""})") << variable(QString());
    QTest::newRow("variableprice bool as its text") << QByteArray(R"({"variableprice":true})") << variable(u"true"_s);

    Price discounted = zeroVariablePrice();
    discounted.discount_price = 5.0;
    // An integer is widened here, 5 becoming 5.0, because the field holds a real number. The
    // reverse isn't allowed: size_id refuses 3.0 below.
    QTest::newRow("discount_price integer taken as real")
        << QByteArray(R"({"discount_price":5})") << std::optional(discounted);
    QTest::newRow("discount_price text fails") << QByteArray(R"({"discount_price":"5"})") << fails;
    QTest::newRow("discount_price null absent")
        << QByteArray(R"({"discount_price":null})") << std::optional(zeroVariablePrice());
    Price sized = zeroVariablePrice();
    sized.size_id = 3;
    QTest::newRow("size_id integer") << QByteArray(R"({"size_id":3})") << std::optional(sized);
    QTest::newRow("size_id 3.0 fails") << QByteArray(R"({"size_id":3.0})") << fails;
    QTest::newRow("size_id text fails") << QByteArray(R"({"size_id":"3"})") << fails;
    QTest::newRow("price number fails") << QByteArray(R"({"price":8})") << fails;

    // Starts from a plain Price since the reply sets all of its fields. The texts with &#36; are
    // expected unchanged, so the reader doesn't decode character references.
    Price full;
    full.price = u"8.00"_s;
    full.formatted_price = u"&#36;8.00"_s;
    full.discount = u"1"_s;
    full.discount_price = 7.25;
    full.formatted_discount_price = u"&#36;7.25"_s;
    full.size = u"Small"_s;
    full.size_id = 4;
    full.size_trans = u"{}"_s;
    full.variableprice = u"0"_s;
    QTest::newRow("all keys") << QByteArray(
        R"({"price":"8.00","formatted_price":"&#36;8.00","discount":"1","discount_price":7.25,
                "formatted_discount_price":"&#36;7.25","size":"Small","size_id":4,"size_trans":"{}","variableprice":"0"})")
                              << std::optional(full);
}

void TestCatalogueRecords::price()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<Price>, expected);
    QCOMPARE(readRecord<Price>(json), expected);
}

void TestCatalogueRecords::itemDetailsFailures_data()
{
    QTest::addColumn<QByteArray>("json");
    // addon_item must be there and must not be null. The object, the text and the list with a
    // number in it are refused too; the accepted forms, a list of objects or a plain true or
    // false, are in the tests further down.
    QTest::newRow("addon_item missing") << QByteArray(R"({"item_id":"7"})");
    QTest::newRow("addon_item null") << QByteArray(R"({"item_id":"7","addon_item":null})");
    QTest::newRow("addon_item an object") << QByteArray(R"({"item_id":"7","addon_item":{}})");
    QTest::newRow("addon_item a text") << QByteArray(R"({"item_id":"7","addon_item":""})");
    QTest::newRow("addon_item element not an object") << QByteArray(R"({"item_id":"7","addon_item":[1]})");
    // From here on the base text is valid by itself, so the appended key is the only possible
    // cause of the failure.
    QTest::newRow("cooking_ref a text") << QByteArray("{" + detailsBase + R"(,"cooking_ref":"rare"})");
    QTest::newRow("cooking_ref a number") << QByteArray("{" + detailsBase + R"(,"cooking_ref":1})");
    QTest::newRow("ingredients a list") << QByteArray("{" + detailsBase + R"(,"ingredients":[]})");
    QTest::newRow("dish_list an object") << QByteArray("{" + detailsBase + R"(,"dish_list":{}})");
    QTest::newRow("gallery a text") << QByteArray("{" + detailsBase + R"(,"gallery":"a.jpg"})");
    QTest::newRow("is_variable_price a number") << QByteArray("{" + detailsBase + R"(,"is_variable_price":1})");
    QTest::newRow("multiple_price a text") << QByteArray("{" + detailsBase + R"(,"multiple_price":"1"})");
    QTest::newRow("discount a number") << QByteArray("{" + detailsBase + R"(,"discount":0})");
    QTest::newRow("prices a text") << QByteArray("{" + detailsBase + R"(,"prices":""})");
}

void TestCatalogueRecords::itemDetailsFailures()
{
    QFETCH(QByteArray, json);
    QString error;
    QVERIFY(!readRecord<ItemDetailsModel>(json, &error));
    // The message has to begin with the record's name followed by a quoted key. The rows don't
    // spell out the rest, so its wording can change without touching them.
    QVERIFY2(error.startsWith(u"ItemDetailsModel: \""_s), qPrintable(error));
}

// Some keys arrive as another kind when there is nothing to send, and the reader maps these to
// empty containers: false gives an empty map for cooking_ref and ingredients and an empty list for
// addon_item, and an empty text gives an empty dish_list. Empty is kept apart from absent, which
// is what a null gives.
void TestCatalogueRecords::itemDetailsOddKinds()
{
    const auto d = readRecord<ItemDetailsModel>(
        R"({"item_id":"7","cooking_ref":false,"addon_item":false,"ingredients":false,"dish_list":"","catId":"9"})");
    QVERIFY(d);
    QCOMPARE(d->cooking_ref, std::optional(BoxValue::Map()));
    QCOMPARE(d->addon_item, std::optional(QList<AddonItem>()));
    QCOMPARE(d->ingredients, std::optional(BoxValue::Map()));
    QCOMPARE(d->dish_list, std::optional(BoxValue::List()));
    QCOMPARE(d->catId, std::optional(QString())); // set by the caller, never from the reply
    QCOMPARE(d->is_variable_price, std::optional(u"1"_s)); // key missing
    QCOMPARE(d->discount, std::optional(QString()));
    QVERIFY(!d->prices && !d->gallery && !d->multiple_price && !d->item_name);

    const auto nulls = readRecord<ItemDetailsModel>(
        R"({"cooking_ref":null,"addon_item":[],"ingredients":null,"dish_list":null,"is_variable_price":null})");
    QVERIFY(nulls);
    // is_variable_price is absent after a null, whereas the missing key above gave "1". Joining
    // the two cases in the reader would break one of these checks.
    QVERIFY(!nulls->cooking_ref && !nulls->ingredients && !nulls->dish_list && !nulls->is_variable_price);
    QCOMPARE(nulls->addon_item, std::optional(QList<AddonItem>()));

    // An empty list is also taken as an empty map for cooking_ref, and true gives the same empty
    // addon_item as false does.
    const auto emptyList = readRecord<ItemDetailsModel>(R"({"cooking_ref":[],"addon_item":true})");
    QVERIFY(emptyList);
    QCOMPARE(emptyList->cooking_ref, std::optional(BoxValue::Map()));
    QCOMPARE(emptyList->addon_item, std::optional(QList<AddonItem>()));
}

void TestCatalogueRecords::itemDetailsKeepsObjectsAsSent()
{
    const auto d = readRecord<ItemDetailsModel>(
        R"({"addon_item":false,"cooking_ref":{"9":"Rare","10":"Well done","2":{"x":2.0}},
            "ingredients":{"b":1,"a":"2"},"dish_list":[1,"2",2.5,null],"gallery":["a.jpg"],"multiple_price":true,
            "is_variable_price":"0"})");
    QVERIFY(d);
    // The keys are neither in numeric order (2, 9, 10) nor in text order (10, 2, 9), so only
    // keeping the order of the reply passes. The nested 2.0 must also stay a double.
    const BoxValue::Map cooking {
        {BoxValue(u"9"_s), BoxValue(u"Rare"_s)},
        {BoxValue(u"10"_s), BoxValue(u"Well done"_s)},
        {BoxValue(u"2"_s), BoxValue(BoxValue::Map {{BoxValue(u"x"_s), BoxValue(2.0)}})},
    };
    QCOMPARE(d->cooking_ref, std::optional(cooking));
    const BoxValue::Map ingredients {{BoxValue(u"b"_s), BoxValue(qint64(1))}, {BoxValue(u"a"_s), BoxValue(u"2"_s)}};
    QCOMPARE(d->ingredients, std::optional(ingredients));
    // A null inside the list keeps its place as an empty BoxValue, so the positions of the other
    // entries don't shift.
    const BoxValue::List dishes {BoxValue(qint64(1)), BoxValue(u"2"_s), BoxValue(2.5), BoxValue()};
    QCOMPARE(d->dish_list, std::optional(dishes));
    QCOMPARE(d->gallery, std::optional(BoxValue::List {BoxValue(u"a.jpg"_s)}));
    QCOMPARE(d->multiple_price, std::optional(true));
    QCOMPARE(d->is_variable_price, std::optional(u"0"_s));
}

void TestCatalogueRecords::itemDetailsAddonGroups()
{
    const auto d = readRecord<ItemDetailsModel>(
        R"({"addon_item":[
              {"subcat_id":"1","subcat_name":"Sauce","multi_option":"one","require_addons":"2",
               "sub_item":[{"sub_item_id":"20","sub_item_name":"BBQ","price":"0.5","pretty_price":"&#36;0.50"},
                           {"sub_item_id":"9","sub_item_name":"Mayo"}]},
              {"subcat_id":"2","multi_option":"custom","multi_option_val":"3"}]})");
    // Both levels are checked first because the lines below dereference them; a failed QVERIFY
    // returns from the test at this point.
    QVERIFY(d && d->addon_item);
    QCOMPARE(d->addon_item->size(), 2);
    const AddonItem& sauce = d->addon_item->at(0);
    QCOMPARE(sauce.subcat_name, std::optional(u"Sauce"_s));
    QCOMPARE(sauce.require_addons, std::optional(u"2"_s));
    QVERIFY(sauce.sub_item);
    QCOMPARE(sauce.sub_item->size(), 2);
    // Sub-items stay in the order sent: "20" comes before "9", which sorting by number would
    // reverse.
    QCOMPARE(sauce.sub_item->at(0).sub_item_id, std::optional(u"20"_s));
    QCOMPARE(sauce.sub_item->at(0).pretty_price, std::optional(u"&#36;0.50"_s));
    QCOMPARE(sauce.sub_item->at(1).sub_item_id, std::optional(u"9"_s));
    QVERIFY(!sauce.sub_item->at(1).price);
    const AddonItem& custom = d->addon_item->at(1);
    QCOMPARE(custom.multi_option_val, std::optional(u"3"_s));
    QVERIFY(!custom.sub_item); // no "sub_item" key: absent, not empty
}

void TestCatalogueRecords::nestedFailureNamesItsPlace()
{
    QString error;
    // The leading empty objects are valid records, so the faulty ones sit at index 1 on both
    // levels. This proves that the message counts from zero and gives the real position, not just
    // the first.
    QVERIFY(!readRecord<ItemDetailsModel>(R"({"addon_item":[{},{"sub_item":[{},{"price":1.5}]}]})", &error));
    // Each level puts its own name, key and index in front of the message from the level below, so
    // the text reads from the outer record down to the value that was refused.
    QCOMPARE(error,
        u"ItemDetailsModel: \"addon_item\"[1]: AddonItem: \"sub_item\"[1]: SubItem: \"price\" must be a "
        "text, not a number with a fraction or exponent"_s);
}

void TestCatalogueRecords::itemWriter()
{
    ItemModel item;
    item.item_id = u"5"_s;
    // The writer doesn't mirror the reader: fields that were never set come out as empty texts,
    // and that includes prices, which is written as "" and not as [] or null. single_item shows
    // its default of 1.
    QCOMPARE(jsonText(item.toJson()),
        u"{\"item_id\":\"5\",\"cat_id\":\"\",\"item_name\":\"\",\"item_description\":\"\",\"discount\":\"\","
        "\"dish\":\"\",\"photo\":\"\",\"item_name_trans\":\"\",\"item_description_trans\":\"\","
        "\"photo_url\":\"\",\"prices\":\"\",\"icon_dish\":\"\",\"barcode\":\"\",\"single_item\":1}"_s);
    item.prices = QList<Price> {zeroVariablePrice()};
    item.single_item = 0;
    const auto json = item.toJson();
    // A Price inside the item follows other rules: its absent fields are written as null, with
    // variableprice a text as always in these records.
    QCOMPARE(jsonText(json.at("prices")),
        u"[{\"price\":null,\"formatted_price\":null,\"discount\":null,"
        "\"discount_price\":null,\"formatted_discount_price\":null,\"size\":null,"
        "\"size_id\":null,\"size_trans\":null,\"variableprice\":\"0\"}]"_s);
    QCOMPARE(json.at("single_item").as_int64(), std::int64_t(0));
}

void TestCatalogueRecords::priceWriter()
{
    // Shows what reading and writing do to numbers together: discount_price 5 comes out as 5.0,
    // size_id stays 2, and the variableprice 0.0 has become the text "0.0".
    const auto read = readRecord<Price>(R"({"price":"5","discount_price":5,"size_id":2,"variableprice":0.0})");
    QVERIFY(read);
    QCOMPARE(jsonText(read->toJson()),
        u"{\"price\":\"5\",\"formatted_price\":null,\"discount\":null,\"discount_price\":5.0,"
        "\"formatted_discount_price\":null,\"size\":null,\"size_id\":2,\"size_trans\":null,"
        "\"variableprice\":\"0.0\"}"_s);
}

void TestCatalogueRecords::itemDetailsWriter()
{
    auto d = readRecord<ItemDetailsModel>(
        R"({"item_id":"7","cooking_ref":{"9":"Rare","10":"Well"},"addon_item":[{"subcat_id":"1","sub_item":[{"sub_item_id":"2"}]}],
            "dish_list":[1,2.0],"gallery":[]})");
    QVERIFY(d);
    // catId is set by hand because reading never fills it, and it is still missing from the keys
    // expected below: the log writer leaves it out.
    d->catId = u"3"_s;
    const auto json = d->toJson();
    QStringList keys;
    // The keys are collected in the order the object holds them, which makes the comparison below
    // check the order of the log line and not just its contents. The length is passed on since a
    // key is a view with a size.
    for (const auto& entry : json)
        keys << QString::fromUtf8(entry.key().data(), static_cast<qsizetype>(entry.key().size()));
    QCOMPARE(keys,
        (QStringList {u"merchant_id"_s, u"item_id"_s, u"item_name"_s, u"item_description"_s, u"item_name_trans"_s,
            u"item_description_trans"_s, u"discount"_s, u"photo"_s, u"prices"_s, u"cooking_ref"_s,
            u"cooking_ref_trans"_s, u"addon_item"_s, u"ingredients"_s, u"spicydish"_s, u"dish"_s, u"two_flavors"_s,
            u"gallery_photo"_s, u"not_available"_s, u"dish_list"_s, u"gallery"_s, u"multiple_price"_s, u"barcode"_s,
            u"is_variable_price"_s}));
    QCOMPARE(jsonText(json.at("cooking_ref")), u"{\"9\":\"Rare\",\"10\":\"Well\"}"_s);
    QCOMPARE(jsonText(json.at("dish_list")), u"[1,2.0]"_s);
    // Unset fields are written as null on both nested levels, so the full set of keys shows even
    // for a group with a single id.
    QCOMPARE(jsonText(json.at("addon_item")),
        u"[{\"subcat_id\":\"1\",\"subcat_name\":null,\"subcat_name_trans\":null,\"multi_option\":null,"
        "\"multi_option_val\":null,\"two_flavor_position\":null,\"require_addons\":null,\"sub_item\":"
        "[{\"sub_item_id\":\"2\",\"sub_item_name\":null,\"item_description\":null,\"price\":null,\"photo\":null,"
        "\"sub_item_name_trans\":null,\"item_description_trans\":null,\"pretty_price\":null}]}]"_s);
    // Absent prices are null here, while ItemModel writes an empty text for them.
    QVERIFY(json.at("prices").is_null());
    // The reply had no such key, so this "1" is the reader's default coming back through the
    // writer.
    QCOMPARE(jsonText(json.at("is_variable_price")), u"\"1\""_s);
}

// Supplies main() with a QCoreApplication, so no display is needed. The .moc file is included
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCatalogueRecords)
#include "test_catalogue_records.moc"
