// Box store against SQLite on the same work, side by side in one process, for three boxes:
// 10,000 plain maps of about 300 bytes (the shape of a catalogue item decoded from JSON),
// 10,000 of the terminal's own item records (one per entry, with their prices), and the
// terminal's item box as it keeps it (100 category lists of 100 item records each):
//   (a) open the box (every frame checked whole, values decoded when first read), and the
//       same open followed by reading every value,
//   (b) single puts, each written before the next starts,
// and the floor of (a): reading the data file and checking each frame's CRC.
// SQLite keeps one key/value table of the same encoded bytes, in WAL mode with synchronous
// off (so neither side asks for a flush to the device), once with normal and once with
// exclusive locking (no shared-memory index: as close to the box as SQLite goes). Its inserts
// encode each value with the box's encoder, as the box's puts do; another row inserts bytes
// encoded before the timing, which leaves SQLite's side the storage alone, and a last one
// times the encoding alone.
// Usage: build/bench/box_store/box_store FOLDER [maps|records|items] (the files stay there;
// a second argument runs that one box only).

#include "model/adapters/box_adapters.h"
#include "store/box_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QtEndian>

#include <sqlite3.h>

#include <ctime>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int rounds = 11;

// About 300 bytes encoded: the shape of a catalogue item decoded from JSON.
BoxValue mapValue(int i)
{
    return BoxValue::Map {
        {u"item_id"_s, QString::number(100000 + i)},
        {u"cat_id"_s, QString::number(i % 40)},
        {u"item_name"_s, u"Grilled chicken burger %1"_s.arg(i)},
        {u"item_description"_s, u"Brioche bun, lettuce, tomato, aioli and a side of chips"_s},
        {u"photo"_s, u"item_%1.jpg"_s.arg(i)},
        {u"barcode"_s, QString::number(9300000000000LL + i)},
        {u"single_item"_s, 1},
        {u"prices"_s, BoxValue::List {BoxValue::Map {{u"price"_s, u"12.50"_s}, {u"size"_s, u"Regular"_s}}}},
    };
}

// An item as the item download reads it from the server: every field set, one to three sizes.
ItemModel itemRecord(int i)
{
    ItemModel item;
    item.item_id = QString::number(100000 + i);
    item.cat_id = QString::number(i / 100);
    item.item_name = u"Grilled chicken burger %1"_s.arg(i);
    item.item_description = u"Brioche bun, lettuce, tomato, aioli and a side of chips"_s;
    item.discount = u""_s;
    item.dish = u"[]"_s;
    item.photo = u"item_%1.jpg"_s.arg(i);
    item.item_name_trans = u""_s;
    item.item_description_trans = u""_s;
    item.photo_url = u"https://shop.example.test/upload/item_%1.jpg"_s.arg(i);
    QList<Price> prices;
    for (int s = 0; s <= i % 3; ++s) {
        Price price;
        price.price = u"%1.50"_s.arg(9 + s * 2);
        price.formatted_price = u"$%1.50"_s.arg(9 + s * 2);
        price.discount = u"0"_s;
        price.discount_price = 0.0;
        price.formatted_discount_price = u""_s;
        price.size = s == 0 ? u"Regular"_s : u"Large"_s;
        price.size_id = s + 1;
        price.size_trans = u""_s;
        price.variableprice = u"0"_s;
        prices.append(price);
    }
    item.prices = prices;
    item.icon_dish = u""_s;
    item.barcode = QString::number(9300000000000LL + i);
    item.single_item = prices.size() == 1 ? 1 : 2;
    return item;
}

// One box's contents, with each value's encoding for the SQLite side.
struct Case
{
    const char* title;
    QString boxName;
    std::vector<BoxKey> keys;
    std::vector<BoxValue> values;
    std::vector<QByteArray> encoded;
};

Case plainMaps()
{
    Case c {"10,000 plain maps", u"maps"_s, {}, {}, {}};
    for (int i = 0; i < 10000; ++i) {
        c.keys.emplace_back(u"item-%1"_s.arg(i));
        c.values.push_back(mapValue(i));
    }
    return c;
}

Case itemRecords()
{
    Case c {"10,000 item records", u"records"_s, {}, {}, {}};
    for (int i = 0; i < 10000; ++i) {
        c.keys.emplace_back(QString::number(100000 + i));
        c.values.push_back(boxfield::recordValue(itemRecord(i)));
    }
    return c;
}

Case categoryLists()
{
    Case c {"100 category lists of 100 item records", u"items"_s, {}, {}, {}};
    for (int category = 0; category < 100; ++category) {
        QList<ItemModel> items;
        for (int i = 0; i < 100; ++i)
            items.append(itemRecord(category * 100 + i));
        c.keys.emplace_back(QString::number(category));
        c.values.push_back(boxfield::recordListValue(items));
    }
    return c;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// What a run leaves in memory, freed after its time is taken.
using Kept = std::shared_ptr<void>;

double cpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Wall-clock and CPU milliseconds, each the median of `rounds` runs. CPU time (user and
// system) is the steadier figure on a loaded machine.
struct Timing
{
    double wallMs;
    double cpuMs;
};

// One side of a comparison: setup runs before each run, untimed.
struct Task
{
    std::function<void()> setup;
    std::function<Kept()> run;
};

// Runs the tasks in turn, one round of each after the other, `rounds` times: a change in
// the machine's load then falls on every side alike, not on whichever ran at that moment.
std::vector<Timing> measure(const std::vector<Task>& tasks)
{
    std::vector<std::vector<double>> wall(tasks.size());
    std::vector<std::vector<double>> cpu(tasks.size());
    for (int r = 0; r < rounds; ++r) {
        for (size_t t = 0; t < tasks.size(); ++t) {
            tasks[t].setup();
            QElapsedTimer timer;
            timer.start();
            const double cpuStart = cpuMs();
            Kept kept = tasks[t].run();
            cpu[t].push_back(cpuMs() - cpuStart);
            wall[t].push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::vector<Timing> timings;
    for (size_t t = 0; t < tasks.size(); ++t)
        timings.push_back({median(wall[t]), median(cpu[t])});
    return timings;
}

// The ratio is box time over the other's, so below 1 the box is faster.
void printRow(const char* what, Timing box, const char* otherWhat, Timing other, const char* goal)
{
    std::printf("  %-14s box %8.2f ms wall %8.2f ms cpu | %-22s %8.2f ms wall %8.2f ms cpu | box/other %5.2fx wall "
                "%5.2fx cpu %s\n",
        what, box.wallMs, box.cpuMs, otherWhat, other.wallMs, other.cpuMs, box.wallMs / other.wallMs,
        box.cpuMs / other.cpuMs, goal);
}

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

enum class Locking { Normal, Exclusive };

sqlite3* openSqlite(const QString& path, Locking locking)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db, "open");
    // Exclusive locking goes first: WAL then keeps its index in the process's own memory.
    if (locking == Locking::Exclusive)
        check(sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE;", nullptr, nullptr, nullptr), db, "locking");
    check(
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr), db, "pragmas");
    check(sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value BLOB NOT NULL)", nullptr,
              nullptr, nullptr),
        db, "create");
    return db;
}

void removeSqlite(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(suffix));
}

QByteArray keyText(const BoxKey& key)
{
    return key.isInteger() ? QByteArray::number(key.integer()) : key.text().toUtf8();
}

// Every insert is its own transaction, as every box put is its own write. Each value is
// encoded in the loop, by the box's own encoder, as a terminal keeping its records in SQLite
// would have to: a box put encodes its value too, so both sides start from the same records
// in memory. Without a writer, the bytes encoded before the timing are inserted instead
// (SQLite's storage alone, for comparison).
void sqlitePuts(const QString& path, Locking locking, const Case& c, BoxWriter* writer)
{
    sqlite3* db = openSqlite(path, locking);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv (key, value) VALUES (?, ?)", -1, &insert, nullptr), db,
        "prepare");
    for (size_t i = 0; i < c.keys.size(); ++i) {
        const QByteArray key = keyText(c.keys[i]);
        sqlite3_bind_text(insert, 1, key.constData(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (writer) {
            writer->clear();
            writer->writeValue(c.values[i]);
            sqlite3_bind_blob(insert, 2, writer->data(), static_cast<int>(writer->size()), SQLITE_STATIC);
        } else {
            sqlite3_bind_blob(
                insert, 2, c.encoded[i].constData(), static_cast<int>(c.encoded[i].size()), SQLITE_STATIC);
        }
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// Reads every row back into memory, as the box open keeps every entry in memory.
std::shared_ptr<QHash<QString, QByteArray>> sqliteReadAll(const QString& path, Locking locking, size_t rows)
{
    sqlite3* db = openSqlite(path, locking);
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &select, nullptr), db, "prepare");
    auto read = std::make_shared<QHash<QString, QByteArray>>();
    read->reserve(static_cast<qsizetype>(rows));
    while (sqlite3_step(select) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(select, 1));
        read->insert(
            QString::fromUtf8(key, sqlite3_column_bytes(select, 0)), QByteArray(blob, sqlite3_column_bytes(select, 1)));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return read;
}

// The floor of an open: the whole file read and every frame's CRC checked.
int readAndCheckCrcs(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.readAll();
    int frames = 0;
    qsizetype p = 0;
    while (p + 8 <= data.size()) {
        const quint32 length = qFromLittleEndian<quint32>(data.constData() + p);
        if (length < 8 || length > data.size() - p)
            break;
        if (boxCrc32(data.constData() + p, length - 4) != qFromLittleEndian<quint32>(data.constData() + p + length - 4))
            break;
        ++frames;
        p += length;
    }
    return frames;
}

std::shared_ptr<BoxStore> makeStore(const QString& folder)
{
    auto store = std::make_shared<BoxStore>(folder);
    registerBoxAdapters(*store);
    return store;
}

// Runs one case; false when a side read back a wrong count.
bool run(const QString& folder, Case& c)
{
    const QString boxPath = QDir(folder).filePath(c.boxName + u".box"_s);
    const QString normalPath = QDir(folder).filePath(c.boxName + u"-normal.sqlite"_s);
    const QString exclusivePath = QDir(folder).filePath(c.boxName + u"-exclusive.sqlite"_s);
    // The SQLite side's encoder, and the bytes it inserts when it does not encode.
    const auto encoding = makeStore(folder);
    BoxWriter writer(encoding->adapters());
    for (const BoxValue& value : c.values) {
        writer.clear();
        writer.writeValue(value);
        c.encoded.push_back(writer.bytes());
    }
    const int count = static_cast<int>(c.keys.size());

    // (b) puts, from an empty box / table each round.
    const std::vector<Timing> puts = measure({
        {[&] { QFile::remove(boxPath); },
            [&] {
                auto store = makeStore(folder);
                auto box = store->openBox(c.boxName);
                for (size_t i = 0; i < c.keys.size(); ++i)
                    box->put(c.keys[i], c.values[i]);
                return store;
            }},
        {[&] { removeSqlite(normalPath); },
            [&] {
                sqlitePuts(normalPath, Locking::Normal, c, &writer);
                return Kept();
            }},
        {[&] { removeSqlite(exclusivePath); },
            [&] {
                sqlitePuts(exclusivePath, Locking::Exclusive, c, &writer);
                return Kept();
            }},
        {[&] { removeSqlite(exclusivePath); },
            [&] {
                sqlitePuts(exclusivePath, Locking::Exclusive, c, nullptr);
                return Kept();
            }},
        // The encoding alone, the share of both sides' puts that is the same code.
        {[] {},
            [&] {
                qsizetype total = 0;
                for (const BoxValue& value : c.values) {
                    writer.clear();
                    writer.writeValue(value);
                    total += writer.size();
                }
                return std::make_shared<qsizetype>(total);
            }},
    });
    const Timing boxPut = puts[0];
    const Timing normalPut = puts[1];
    const Timing exclusivePut = puts[2];
    const Timing exclusivePreEncodedPut = puts[3];
    const Timing encodeOnly = puts[4];

    // (a) open and read back what (b) left.
    int opened = 0;
    int valuesRead = 0;
    qsizetype normalRead = 0;
    qsizetype exclusiveRead = 0;
    int frames = 0;
    const auto none = [] {};
    const std::vector<Timing> reads = measure({
        {none,
            [&] {
                auto store = makeStore(folder);
                opened = store->openBox(c.boxName)->count();
                return store;
            }},
        {none,
            [&] {
                auto store = makeStore(folder);
                valuesRead = static_cast<int>(store->openBox(c.boxName)->values().size());
                return store;
            }},
        {none,
            [&] {
                auto rows = sqliteReadAll(normalPath, Locking::Normal, c.keys.size());
                normalRead = rows->size();
                return rows;
            }},
        {none,
            [&] {
                auto rows = sqliteReadAll(exclusivePath, Locking::Exclusive, c.keys.size());
                exclusiveRead = rows->size();
                return rows;
            }},
        {none,
            [&] {
                frames = readAndCheckCrcs(boxPath);
                return Kept();
            }},
    });
    const Timing boxOpen = reads[0];
    const Timing boxOpenAndRead = reads[1];
    const Timing normalReadBack = reads[2];
    const Timing exclusiveReadBack = reads[3];
    const Timing floor = reads[4];
    if (opened != count || valuesRead != count || normalRead != count || exclusiveRead != count || frames != count) {
        std::fprintf(stderr, "%s: wrong counts: box %d/%d, sqlite %lld/%lld, frames %d\n", c.title, opened, valuesRead,
            static_cast<long long>(normalRead), static_cast<long long>(exclusiveRead), frames);
        return false;
    }

    const qint64 boxBytes = QFileInfo(boxPath).size();
    std::printf("%s: %.0f bytes per frame on average\n", c.title, static_cast<double>(boxBytes) / count);
    printRow("open", boxOpen, "sqlite read-back", normalReadBack, "");
    printRow("open", boxOpen, "sqlite excl. read-back", exclusiveReadBack, "(goal <= 0.70x)");
    printRow("open + values", boxOpenAndRead, "sqlite excl. read-back", exclusiveReadBack, "");
    printRow("open", boxOpen, "read file + CRCs", floor, "(goal <= 2.00x)");
    printRow("single puts", boxPut, "sqlite inserts", normalPut, "");
    printRow("single puts", boxPut, "sqlite excl. inserts", exclusivePut, "(goal <= 0.20x)");
    printRow("single puts", boxPut, "sqlite excl. bytes", exclusivePreEncodedPut, "(encoded before the timing)");
    printRow("single puts", boxPut, "encoding alone", encodeOnly, "");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER [maps|records|items]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    std::printf("median of %d rounds each, warm page cache; box/other below 1 means the box is faster\n", rounds);
    bool ok = true;
    const QString only = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (const auto& make : {plainMaps, itemRecords, categoryLists}) {
        Case c = make();
        if (only.isEmpty() || c.boxName == only)
            ok = run(folder, c) && ok;
    }
    return ok ? 0 : 1;
}
