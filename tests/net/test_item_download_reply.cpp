// The item download's two readers of a reply, straight into records and through a tree of
// the whole reply, over replies that bend every rule: both must give the same records, or
// fail at the same step with the same text.

#include "model/json.h"
#include "net/item_download_reply.h"
#include "net/reply_envelope.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

// Each body is read once by ItemDownloadReply::fromBody and once by ReplyEnvelope::fromBody
// followed by fromEnvelope, and throwIfBroken then brings out an error that the reply kept back.
// The two outcomes are compared part by part, and after that the tree's outcome is held against
// the row, so a row fails when the readers differ and also when both give the same wrong answer.
class TestItemDownloadReply : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds this by its _data suffix and runs it before bothReadersAgree, which is then
    // called once for each row added here.
    void bothReadersAgree_data();
    void bothReadersAgree();
    // The values the records keep, read through the streaming reader alone.
    void streamedRecordsKeepTheValues();
};

// moc cannot follow the braces inside the raw JSON texts below.
#ifndef Q_MOC_RUN

namespace {

// What one reader made of a body: the reply, or what it threw and of which kind.
struct Outcome
{
    // Empty when reading ended without a throw; bothReadersAgree relies on that to decide whether
    // to look at deferred.
    QString thrown;
    QString thrownKind;
    // Keeps its default value when reading threw, because the assignment in the captured call is
    // then not reached.
    ItemDownloadReply reply;
    // What throwIfBroken threw after the read: an error in the data that the reader left in the
    // reply for later.
    QString deferred;
    QString deferredKind;
};

// Leaves text and kind as they were when run returns normally, so callers pass empty strings and
// read "still empty" as "nothing thrown". The kind is kept beside the text because two readers
// could throw the same words as different types, which callers of the reply would catch
// differently.
void capture(const std::function<void()>& run, QString& text, QString& kind)
{
    try {
        // Handlers are tried from top to bottom, so the two specific types must stay above
        // std::exception; a general handler placed first would take any error derived from it and
        // report the kind as "other".
        run();
    } catch (const JsonReadError& error) {
        text = error.message();
        kind = u"JsonReadError"_s;
    } catch (const ItemDownloadError& error) {
        text = QString::fromStdString(error.what());
        kind = u"ItemDownloadError"_s;
    } catch (const std::exception& error) {
        text = QString::fromStdString(error.what());
        kind = u"other"_s;
    }
}

// Runs the read and throwIfBroken as two separate captures, so the outcome tells at which step an
// error came out, not just its text.
Outcome readStreamed(const QByteArray& body)
{
    Outcome outcome;
    capture([&] { outcome.reply = ItemDownloadReply::fromBody(body); }, outcome.thrown, outcome.thrownKind);
    // Runs even when the read threw, on the default reply; readFromTree does the same, which keeps
    // the two outcomes comparable field by field.
    capture([&] { outcome.reply.throwIfBroken(); }, outcome.deferred, outcome.deferredKind);
    return outcome;
}

// Must go through the same steps as readStreamed. Parsing the envelope and picking the records
// from it share one capture, because the streaming reader does both in its single call.
Outcome readFromTree(const QByteArray& body)
{
    Outcome outcome;
    capture([&] { outcome.reply = ItemDownloadReply::fromEnvelope(ReplyEnvelope::fromBody(body)); }, outcome.thrown,
        outcome.thrownKind);
    capture([&] { outcome.reply.throwIfBroken(); }, outcome.deferred, outcome.deferredKind);
    return outcome;
}

// A valid price that the rows build on. priceWith cuts off its last byte and searches for its
// exact bytes inside an item, so it must end with the closing brace and go into item unchanged.
const QByteArray price = R"({"price":"5.50","formatted_price":"&#36;5.50","discount":"0","discount_price":2.0,
    "formatted_discount_price":"","size":"Large","size_id":3,"size_trans":"","variableprice":"0"})";

// A valid item. The extra text goes in just before the closing brace, so it has to start with a
// comma: ,"item_id":7 makes item_id appear twice, with the number last.
QByteArray item(const QByteArray& extra = {})
{
    return R"({"item_id":"7","cat_id":"2","item_name":"Pizza &amp; more","item_description":"Tomato",
        "discount":"","dish":"[]","photo":"p.png","item_name_trans":"{\"de\":\"Pizza\"}",
        "item_description_trans":"","photo_url":"https://x/p.png","prices":[)"
        + price + R"(],"addon_item":[{"subcat_id":"1","sub_item":[{"a":[1,{"b":null}]}]}],"icon_dish":"",
        "barcode":"4006381","single_item":2)"
        + extra + "}";
}

// Wraps data in a whole reply. The extra text stands before the data key and must end with a
// comma, or be empty, as in the "no cat_id" row.
QByteArray reply(const QByteArray& data, const QByteArray& extra = R"("cat_id":"2",)")
{
    return R"({"code":1,"msg":"OK","details":{)" + extra + R"("data":)" + data + "}}";
}

// The item with one key's value replaced (the key is written last, so it repeats).
QByteArray itemWith(const char* key, const QByteArray& value)
{
    return reply("[" + item(",\"" + QByteArray(key) + "\":" + value) + "]");
}

// An item whose one price has one more key (written last, so it repeats).
QByteArray priceWith(const char* key, const QByteArray& value)
{
    // Chopping the closing brace lets the new key follow the old ones: {..."variableprice":"0"}
    // becomes {..."variableprice":"0","size":1}. The result then replaces the price inside the
    // item's text, leaving the rest of the item valid.
    QByteArray changed = price;
    changed.chop(1);
    changed += ",\"" + QByteArray(key) + "\":" + value + "}";
    QByteArray text = item();
    text.replace(price, changed);
    return reply("[" + text + "]");
}

} // namespace

void TestItemDownloadReply::bothReadersAgree_data()
{
    // An empty expected text stands for any error that starts with "Not valid JSON: ", so those
    // rows do not depend on the parser's exact words.
    QTest::addColumn<QByteArray>("body");
    // What the reply gives: "items N", or the text of what is thrown, now or deferred.
    QTest::addColumn<QString>("expected");

    QTest::newRow("two items") << reply("[" + item() + "," + item() + "]") << u"items 2"_s;
    QTest::newRow("no items") << reply("[]") << u"items 0"_s;
    QTest::newRow("no data key") << QByteArray(R"({"code":1,"details":{"cat_id":"2"}})") << u"items 0"_s;
    QTest::newRow("no cat_id") << reply("[" + item() + "]", {}) << u"items 1"_s;
    QTest::newRow("cat_id a number") << reply("[" + item() + "]", R"("cat_id":2,)") << u"cat_id must be a text"_s;
    QTest::newRow("cat_id null") << reply("[" + item() + "]", R"("cat_id":null,)") << u"cat_id must be a text"_s;
    QTest::newRow("cat_id repeated, last a text")
        << reply("[" + item() + "]", R"("cat_id":3,"cat_id":"9",)") << u"items 1"_s;
    // Here data is complete before cat_id turns up, so the cat_id rule cannot be settled at the
    // moment data is read.
    QTest::newRow("cat_id after data, a list")
        << QByteArray(R"({"details":{"data":[],"cat_id":[1]}})") << u"cat_id must be a text"_s;
    // Without a data key the wrong cat_id is not reported: the row expects an empty reply, not an
    // error.
    QTest::newRow("bad cat_id without data") << QByteArray(R"({"details":{"cat_id":5}})") << u"items 0"_s;
    QTest::newRow("data an object") << reply("{}") << u"details.data must be a list"_s;
    QTest::newRow("data null") << reply("null") << u"details.data must be a list"_s;
    QTest::newRow("data a text") << reply("\"[]\"") << u"details.data must be a list"_s;
    QTest::newRow("data repeated, last a list")
        << QByteArray(R"({"details":{"data":5,"data":[)" + item() + "]}}") << u"items 1"_s;
    // A repeated key counts with its last value, so the good list read first has to give way to
    // the error of the second value.
    QTest::newRow("data repeated, last not a list")
        << QByteArray(R"({"details":{"data":[)" + item() + R"(],"data":{}}})") << u"details.data must be a list"_s;
    // The second details replaces the first as a whole. Items already gathered from the first must
    // be dropped, not kept or merged.
    QTest::newRow("details repeated, last without data")
        << QByteArray(R"({"details":{"data":[)" + item() + R"(]},"details":{}})") << u"items 0"_s;
    // The bad item 1 belongs to a details that is replaced later, so its error must go with it. A
    // streaming reader that threw at once would fail here.
    QTest::newRow("details repeated, first bad")
        << QByteArray(R"({"details":{"data":[1]},"details":{"data":[)" + item() + "]}}") << u"items 1"_s;
    // The row only expects one item; whether the first details' cat_id wrongly lives on shows in
    // the catId comparison of bothReadersAgree.
    QTest::newRow("details repeated, cat_id only in the first")
        << QByteArray(R"({"details":{"cat_id":"5","data":[]},"details":{"data":[)" + item() + "]}}") << u"items 1"_s;
    QTest::newRow("details missing") << QByteArray(R"({"code":1,"msg":"OK"})")
                                     << u"the reply's details must be an object"_s;
    QTest::newRow("details a list") << QByteArray(R"({"details":[{"data":[]}]})")
                                    << u"the reply's details must be an object"_s;
    QTest::newRow("details null") << QByteArray(R"({"details":null})") << u"the reply's details must be an object"_s;
    // Only a details key at the top level counts, not one of the same name further in.
    QTest::newRow("details deeper down only")
        << QByteArray(R"({"x":{"details":{"data":[]}}})") << u"the reply's details must be an object"_s;
    QTest::newRow("reply a list") << QByteArray("[1,2]") << u"The reply must be an object, not a list"_s;
    QTest::newRow("reply a text") << QByteArray("\"x\"") << u"The reply must be an object, not a text"_s;
    // This is 2^64 - 1, above the int64 maximum of 9223372036854775807, so it is no longer taken
    // for a whole number and the text names the other kind of number.
    QTest::newRow("reply a huge integer") << QByteArray("18446744073709551615")
                                          << u"The reply must be an object, not a number with a fraction or exponent"_s;
    QTest::newRow("empty body") << QByteArray() << QString();
    // Cuts off the closing ]}} so that the item is complete but its list, details and the reply
    // stay open.
    QTest::newRow("truncated") << reply("[" + item() + "]").chopped(3) << QString();
    // The streaming reader meets the bad item 1 before it reaches the missing braces, yet the
    // broken JSON must win, since the tree reader fails on it before looking at any item.
    QTest::newRow("truncated after a bad item") << reply("[1," + item() + "]").chopped(2) << QString();
    QTest::newRow("trailing text") << reply("[]") + " x" << QString();
    QTest::newRow("invalid UTF-8") << reply("[" + item(",\"item_name\":\"\xff\"") + "]") << QString();
    // The 70 lists sit inside the reply, details, data and the item, 74 levels in all, and are
    // refused. The "deep unknown key" row has 60 lists, 64 levels, and is read.
    QTest::newRow("too deep") << reply("[" + item(",\"photo\":" + QByteArray(70, '[') + QByteArray(70, ']')) + "]")
                              << QString();
    QTest::newRow("an item a text") << reply("[" + item() + ",\"7\"]") << u"an item must be an object"_s;
    QTest::newRow("an item a list") << reply("[[" + item() + "]]") << u"an item must be an object"_s;
    // Errors are decided item by item: the wrong item_id in the first item hides the 3 after it.
    // The next row swaps the order, and the null that comes first wins.
    QTest::newRow("first bad item wins") << reply("[" + item(",\"item_id\":7") + ",3]")
                                         << u"ItemModel: \"item_id\" must be a text, not a whole number"_s;
    QTest::newRow("not an object before a bad item")
        << reply("[null," + item(",\"item_id\":7") + "]") << u"an item must be an object"_s;
    // The wrong single_item is written before the wrong item_name, yet item_name is the one
    // reported. A reader that checks keys as they arrive has to hold the error back until the
    // earlier rules are settled.
    QTest::newRow("rules in their order, not the reply's")
        << reply("[" + item(",\"single_item\":\"2\",\"item_name\":1") + "]")
        << u"ItemModel: \"item_name\" must be a text, not a whole number"_s;
    QTest::newRow("item_id a number") << itemWith("item_id", "7")
                                      << u"ItemModel: \"item_id\" must be a text, not a whole number"_s;
    // A null is accepted like a missing key, while a value of another type is an error;
    // single_item, prices and the price keys have rows of the same sort.
    QTest::newRow("item_id null") << itemWith("item_id", "null") << u"items 1"_s;
    QTest::newRow("item_name a bool") << itemWith("item_name", "true")
                                      << u"ItemModel: \"item_name\" must be a text, not a bool"_s;
    QTest::newRow("photo an object") << itemWith("photo", R"({"a":1})")
                                     << u"ItemModel: \"photo\" must be a text, not an object"_s;
    QTest::newRow("barcode a list") << itemWith("barcode", "[1,[2]]")
                                    << u"ItemModel: \"barcode\" must be a text, not a list"_s;
    QTest::newRow("keys missing") << reply(R"([{"addon_item":[]},{}])") << u"items 2"_s;
    // The way the number is written decides, not its value: 2.0 equals 2 but has a fraction part,
    // so it is refused.
    QTest::newRow("single_item 2.0") << itemWith("single_item",
        "2.0") << u"ItemModel: \"single_item\" must be a whole number, not a number with a fraction or exponent"_s;
    QTest::newRow("single_item a text") << itemWith("single_item", "\"2\"")
                                        << u"ItemModel: \"single_item\" must be a whole number, not a text"_s;
    QTest::newRow("single_item null") << itemWith("single_item", "null") << u"items 1"_s;
    // One above the int64 maximum, so it is refused, while the int64 minimum in the next row still
    // fits.
    QTest::newRow("single_item beyond int64")
        << itemWith("single_item", "9223372036854775808")
        << u"ItemModel: \"single_item\" must be a whole number, not a number with a fraction or exponent"_s;
    QTest::newRow("single_item int64 min") << itemWith("single_item", "-9223372036854775808") << u"items 1"_s;
    QTest::newRow("escapes and unicode") << itemWith(
        "item_name", R"("Caf\u00e9 \"\\\/\b\f\n\r\t \ud83c\udf55 K\u00e4se")")
                                         << u"items 1"_s;
    QTest::newRow("raw UTF-8") << itemWith("item_description", "\"Käse – 🍕\"") << u"items 1"_s;
    QTest::newRow("escaped key") << itemWith("item\\u005fid", "\"8\"") << u"items 1"_s;
    QTest::newRow("long escaped text") << itemWith(
        "item_name", "\"" + QByteArray(5000, 'a') + "\\n" + QByteArray(5000, 'b') + "\"")
                                       << u"items 1"_s;
    QTest::newRow("prices missing") << reply(R"([{"item_id":"1"}])") << u"items 1"_s;
    QTest::newRow("prices null") << itemWith("prices", "null") << u"items 1"_s;
    QTest::newRow("prices a text") << itemWith("prices", "\"\"")
                                   << u"ItemModel: \"prices\" must be a list, not a text"_s;
    QTest::newRow("prices an object") << itemWith("prices", price)
                                      << u"ItemModel: \"prices\" must be a list, not an object"_s;
    QTest::newRow("prices repeated") << itemWith("prices", "[" + price + "," + price + "]") << u"items 1"_s;
    // The index in the text counts from 0: the valid price is [0] and the 5 is [1].
    QTest::newRow("a price a number") << itemWith("prices", "[" + price + ",5]")
                                      << u"ItemModel: \"prices\"[1] must be an object, not a whole number"_s;
    QTest::newRow("a price a list") << itemWith("prices", "[[" + price + "]]")
                                    << u"ItemModel: \"prices\"[0] must be an object, not a list"_s;
    // An error inside a price carries both places, first the list and index in the item, then the
    // key in the price.
    QTest::newRow("discount_price a text") << priceWith("discount_price",
        "\"2\"") << u"ItemModel: \"prices\"[0]: Price: \"discount_price\" must be a number, not a text"_s;
    QTest::newRow("discount_price 2") << priceWith("discount_price", "2") << u"items 1"_s;
    QTest::newRow("discount_price 17 digits") << priceWith("discount_price", "0.30000000000000004") << u"items 1"_s;
    // Lies beyond the largest double, about 1.8e308, and still is not an error; both readers must
    // end with an equal record.
    QTest::newRow("discount_price 1e400") << priceWith("discount_price", "1e400") << u"items 1"_s;
    QTest::newRow("discount_price -0.0") << priceWith("discount_price", "-0.0") << u"items 1"_s;
    QTest::newRow("discount_price huge integer")
        << priceWith("discount_price", "123456789012345678901234567890") << u"items 1"_s;
    QTest::newRow("discount_price null") << priceWith("discount_price", "null") << u"items 1"_s;
    QTest::newRow("size_id 3.0")
        << priceWith("size_id", "3.0")
        << u"ItemModel: \"prices\"[0]: Price: \"size_id\" must be a whole number, not a number with a fraction or exponent"_s;
    QTest::newRow("size_id a text") << priceWith(
        "size_id", "\"3\"") << u"ItemModel: \"prices\"[0]: Price: \"size_id\" must be a whole number, not a text"_s;
    QTest::newRow("size a number") << priceWith("size", "1")
                                   << u"ItemModel: \"prices\"[0]: Price: \"size\" must be a text, not a whole number"_s;
    // From here on variableprice takes numbers, bools, null, lists and objects without an error,
    // so these rows test that both readers keep the same value for each.
    QTest::newRow("variableprice 0.0") << priceWith("variableprice", "0.0") << u"items 1"_s;
    QTest::newRow("variableprice 1") << priceWith("variableprice", "1") << u"items 1"_s;
    QTest::newRow("variableprice true") << priceWith("variableprice", "true") << u"items 1"_s;
    QTest::newRow("variableprice null") << priceWith("variableprice", "null") << u"items 1"_s;
    QTest::newRow("variableprice a list")
        << priceWith("variableprice", R"([1,2.50,"a\"b",null,{"k":1e2,"k":[]}])") << u"items 1"_s;
    QTest::newRow("variableprice an object")
        << priceWith("variableprice", R"({"z":1,"a":{"b":[true]}})") << u"items 1"_s;
    QTest::newRow("price keys repeated") << priceWith("price", "\"6.00\"") << u"items 1"_s;
    QTest::newRow("deep unknown key") << itemWith("extra", QByteArray(60, '[') + QByteArray(60, ']')) << u"items 1"_s;
    // The object in addon_item looks just like a price but must not end up in the item's prices.
    QTest::newRow("prices inside an unknown key") << itemWith("addon_item", "[" + price + "]") << u"items 1"_s;
    QTest::newRow("whitespace everywhere") << QByteArray(" {\n \"details\" : { \"data\" : [ { \"item_id\" : \"1\" , "
                                                         "\"prices\" : [ { \"size_id\" : 1 } ] } ] } } \n")
                                           << u"items 1"_s;
}

void TestItemDownloadReply::bothReadersAgree()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    const Outcome streamed = readStreamed(body);
    const Outcome tree = readFromTree(body);

    QCOMPARE(streamed.thrown, tree.thrown);
    QCOMPARE(streamed.thrownKind, tree.thrownKind);
    QCOMPARE(streamed.deferred, tree.deferred);
    QCOMPARE(streamed.deferredKind, tree.deferredKind);
    QCOMPARE(streamed.reply.hasData, tree.reply.hasData);
    QCOMPARE(streamed.reply.catId, tree.reply.catId);
    // Has to come before the loop: a failed QCOMPARE leaves the function, so
    // streamed.reply.items[i] is not read past its end.
    QCOMPARE(streamed.reply.items.size(), tree.reply.items.size());
    for (qsizetype i = 0; i < tree.reply.items.size(); ++i)
        QVERIFY2(streamed.reply.items[i] == tree.reply.items[i], qPrintable(u"item %1 differs"_s.arg(i)));
    // Compares the whole replies last, after the single fields, so that a difference in a field is
    // reported by its name first.
    QVERIFY(streamed.reply == tree.reply);

    // And the reply is what the row says, so that agreeing on nothing cannot pass.
    const QString got = !tree.thrown.isEmpty() ? tree.thrown
        : !tree.deferred.isEmpty()             ? tree.deferred
                                               : u"items %1"_s.arg(tree.reply.items.size());
    if (expected.isEmpty())
        QVERIFY2(got.startsWith(u"Not valid JSON: "_s), qPrintable(got));
    else
        QCOMPARE(got, expected);
}

// Agreement alone would not show a value that both readers change in the same way, so this checks
// the values themselves.
void TestItemDownloadReply::streamedRecordsKeepTheValues()
{
    const QByteArray body = reply("[" + item(",\"item_name\":\"Caf\\u00e9\"") + "]");
    const ItemDownloadReply read = ItemDownloadReply::fromBody(body);
    QCOMPARE(read.items.size(), 1);
    const ItemModel& first = read.items.first();
    QCOMPARE(first.item_name, u"Café"_s);
    // The translations are JSON inside a text: the outer escapes are undone once and the inner
    // JSON stays a text.
    QCOMPARE(first.item_name_trans, u"{\"de\":\"Pizza\"}"_s);
    QCOMPARE(first.single_item, 2);
    QCOMPARE(first.prices->size(), 1);
    QCOMPARE(first.prices->first().discount_price, 2.0);
    QCOMPARE(first.prices->first().size_id, 3);
    // The HTML entity is kept as received, not turned into a dollar sign.
    QCOMPARE(first.prices->first().formatted_price, u"&#36;5.50"_s);
    QCOMPARE(read.catId, u"2"_s);

    const ItemDownloadReply list
        = ItemDownloadReply::fromBody(priceWith("variableprice", R"([1,2.50,"a\"b",{"k":1e2,"k":[]}])"));
    // The list is kept as compact JSON text written anew: 2.50 becomes 2.5, the quote inside a"b
    // is escaped again, and of the repeated k only the last value, [], is left.
    QCOMPARE(list.items.first().prices->first().variableprice, u"[1,2.5,\"a\\\"b\",{\"k\":[]}]"_s);
}

#endif

QTEST_GUILESS_MAIN(TestItemDownloadReply)
#include "test_item_download_reply.moc"
