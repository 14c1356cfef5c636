// Catalogue benchmark: a generated item download reply of 2,000 items with prices and add-on
// groups is parsed into records as the item download reads it (and, for comparison, by
// QJsonDocument), stored in a real box store, and searched by text and by barcode. Then the
// same with 10,000 stored items.
// Prints per-operation figures; the folder for the boxes is the first argument or a temporary one.

#include "data/local_database.h"
#include "model/adapters/box_adapters.h"
#include "model/json.h"
#include "net/item_download_reply.h"
#include "net/reply_envelope.h"
#include "store/box_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One item object as the server writes it; key order and number kinds as in real replies.
QByteArray itemJson(int n, int category)
{
    QByteArray j = "{\"item_id\":\"" + QByteArray::number(n) + "\",\"cat_id\":\"" + QByteArray::number(category)
        + "\",\"item_name\":\"Item " + QByteArray::number(n)
        + " Margherita\",\"item_description\":\"Tomato, "
          "mozzarella &amp; basil, stone baked #"
        + QByteArray::number(n) + "\",\"discount\":\"\",\"dish\":\"[]\",\"photo\":\"item" + QByteArray::number(n)
        + ".png\",\"item_name_trans\":\"{\\\"de\\\":\\\"Artikel " + QByteArray::number(n)
        + "\\\"}\",\"item_description_trans\":\"\",\"photo_url\":\"https://shop.example.test/upload/item"
        + QByteArray::number(n) + ".png\",\"prices\":[";
    for (int s = 0; s < 3; ++s) {
        if (s)
            j += ',';
        const QByteArray amount = QByteArray::number(5 + n % 20) + "." + QByteArray::number(s * 25);
        j += "{\"price\":\"" + amount + "\",\"formatted_price\":\"&#36;" + amount
            + "\",\"discount\":\"0\","
              "\"discount_price\":"
            + (s == 1 ? QByteArray("2.0") : QByteArray::number(s))
            + ","
              "\"formatted_discount_price\":\"\",\"size\":\"Size "
            + QByteArray::number(s) + "\",\"size_id\":" + QByteArray::number(s + 1)
            + ",\"size_trans\":\"\",\"variableprice\":\"0\"}";
    }
    j += "],\"addon_item\":[";
    for (int g = 0; g < 2; ++g) {
        if (g)
            j += ',';
        j += "{\"subcat_id\":\"" + QByteArray::number(g)
            + "\",\"subcat_name\":\"Toppings\",\"multi_option\":"
              "\"multiple\",\"sub_item\":[{\"sub_item_id\":\"1\",\"sub_item_name\":\"Olives\",\"price\":\"1.5\"},"
              "{\"sub_item_id\":\"2\",\"sub_item_name\":\"Ham\",\"price\":\"2.0\"}]}";
    }
    j += "],\"icon_dish\":\"\",\"barcode\":\"40063813" + QByteArray::number(10000 + n)
        + "\",\"single_item\":" + QByteArray::number(n % 3 == 0 ? 2 : 1) + "}";
    return j;
}

QByteArray replyJson(int items, int firstItem, int category)
{
    QByteArray j
        = "{\"code\":1,\"msg\":\"OK\",\"details\":{\"cat_id\":\"" + QByteArray::number(category) + "\",\"data\":[";
    for (int i = 0; i < items; ++i) {
        if (i)
            j += ',';
        j += itemJson(firstItem + i, category);
    }
    return j + "]}}";
}

// As the item download reads a reply: straight into the records under details.data.
QList<ItemModel> readItems(const QByteArray& reply)
{
    ItemDownloadReply download = ItemDownloadReply::fromBody(reply);
    download.throwIfBroken();
    return std::move(download.items);
}

// The same through a tree of the whole reply: its envelope, then the records.
QList<ItemModel> readItemsFromTree(const QByteArray& reply)
{
    ItemDownloadReply download = ItemDownloadReply::fromEnvelope(ReplyEnvelope::fromBody(reply));
    download.throwIfBroken();
    return std::move(download.items);
}

double millisecondsPer(int runs, const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        work();
    return double(timer.nsecsElapsed()) / 1e6 / runs;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char* what, double ms)
{
    std::printf("%-58s %10.3f ms\n", what, ms);
}

template<typename Task> auto finish(Task task)
{
    // The store is synchronous: every LocalDatabase task has finished when it returns.
    return QCoro::waitFor(std::move(task));
}

void searches(int stored)
{
    int found = 0;
    const double text = millisecondsPer(
        1000, [&] { found = int(finish(LocalDatabase::getFilteredItemsFromBox(u"marg"_s, false)).size()); });
    std::printf("  text search \"marg\" over %d items: %d found\n", stored, found);
    report("  text search, per call", text);
    const double rare = millisecondsPer(
        1000, [&] { found = int(finish(LocalDatabase::getFilteredItemsFromBox(u"ITEM 1234 "_s, false)).size()); });
    std::printf("  text search \"ITEM 1234 \": %d found\n", found);
    report("  text search with few matches, per call", rare);
    const double barcode = millisecondsPer(
        1000, [&] { found = int(finish(LocalDatabase::getFilteredItemsFromBox(u"4006381311234"_s, true)).size()); });
    std::printf("  barcode search \"4006381311234\": %d found\n", found);
    report("  barcode search, per call", barcode);
    const double lookup = millisecondsPer(1000, [&] { LocalDatabase::getSpecificItemsByIdFromBox(u"1999"_s); });
    report("  lookup by id (item 1999), per call", lookup);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();

    const QByteArray reply = replyJson(2000, 0, 1);
    std::printf("reply of 2,000 items: %lld bytes\n", qlonglong(reply.size()));

    // The parses take turns, 21 rounds, and each figure is its median: a change in the
    // machine's load then falls on all of them alike.
    QList<ItemModel> items;
    QList<ItemModel> treeItems;
    std::vector<double> records;
    std::vector<double> tree;
    std::vector<double> envelope;
    std::vector<double> document;
    for (int round = 0; round < 21; ++round) {
        records.push_back(millisecondsPer(1, [&] { items = readItems(reply); }));
        tree.push_back(millisecondsPer(1, [&] { treeItems = readItemsFromTree(reply); }));
        envelope.push_back(millisecondsPer(1, [&] { ReplyEnvelope::fromBody(reply); }));
        document.push_back(millisecondsPer(1, [&] { QJsonDocument::fromJson(reply); }));
    }
    if (items != treeItems) {
        std::printf("the records parse and the tree differ\n");
        return 1;
    }
    report("parse with Boost.JSON straight into ItemModel records", median(records));
    report("  through a Boost.JSON tree of the reply instead", median(tree));
    report("  of which building the tree alone", median(envelope));
    report("QJsonDocument::fromJson of the same text", median(document));
    std::printf(
        "  records parse against QJsonDocument: %.2fx as fast (goal >= 2.00x)\n", median(document) / median(records));

    BoxStore store(folder);
    registerBoxAdapters(store);
    for (const QString& name : LocalDatabase::boxNames())
        store.openBox(name);
    LocalDatabase::attach(&store, nullptr);

    // 20 categories of 100 items each, as the item download stores them.
    QList<CategoryModel> categories;
    for (int c = 0; c < 20; ++c) {
        CategoryModel category;
        category.cat_id = QString::number(c);
        categories.append(category);
    }
    finish(LocalDatabase::saveCategories(categories));
    report("store 2,000 items as 20 category lists", millisecondsPer(1, [&] {
        for (int c = 0; c < 20; ++c)
            finish(LocalDatabase::saveItems(QString::number(c), items.mid(c * 100, 100)));
    }));
    searches(2000);

    // 10,000 items: 100 categories of 100.
    for (int c = 0; c < 100; ++c) {
        CategoryModel category;
        category.cat_id = QString::number(c);
        categories.append(category);
    }
    finish(LocalDatabase::saveCategories(categories));
    QList<ItemModel> more = readItems(replyJson(8000, 2000, 2));
    report("store 8,000 more items as 80 category lists", millisecondsPer(1, [&] {
        for (int c = 20; c < 100; ++c)
            finish(LocalDatabase::saveItems(QString::number(c), more.mid((c - 20) * 100, 100)));
    }));
    searches(10000);

    LocalDatabase::attach(nullptr, nullptr);
    store.box(u"Items"_s)->close();
    BoxStore reopened(folder);
    registerBoxAdapters(reopened);
    report("open the \"Items\" box of 10,000 items (decode all)",
        millisecondsPer(1, [&] { reopened.openBox(u"Items"_s); }));
    return 0;
}
