// Box store against SQLite on the same work, side by side in one process:
//   (a) open a box of 10,000 entries of about 300 bytes (every frame checked whole, values
//       decoded when first read), and the same open followed by reading every value,
//   (b) 10,000 single puts, each written before the next starts,
// and the floor of (a): reading the data file and checking each frame's CRC.
// SQLite keeps one key/value table in WAL mode with synchronous off, so neither side asks
// for a flush to the device. Usage: build/bench/box_store/box_store FOLDER (the files stay there).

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

constexpr int entryCount = 10000;
constexpr int rounds = 7;

// About 300 bytes encoded: the shape of a catalogue item decoded from JSON.
BoxValue entryValue(int i)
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

QString entryKey(int i)
{
    return u"item-%1"_s.arg(i);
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

// setup runs before each run, untimed.
Timing measure(const std::function<void()>& setup, const std::function<Kept()>& run)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int r = 0; r < rounds; ++r) {
        setup();
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuMs();
        Kept kept = run();
        cpu.push_back(cpuMs() - cpuStart);
        wall.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return {median(wall), median(cpu)};
}

void printRow(const char* what, const char* boxWhat, Timing box, const char* otherWhat, Timing other,
    const char* ratioName, bool otherOverBox)
{
    const auto ratio = [&](double b, double o) { return otherOverBox ? o / b : b / o; };
    std::printf("%-14s: box %-10s %7.2f ms wall %7.2f ms cpu | %-16s %7.2f ms wall %7.2f ms cpu | %s %5.2fx wall "
                "%5.2fx cpu\n",
        what, boxWhat, box.wallMs, box.cpuMs, otherWhat, other.wallMs, other.cpuMs, ratioName,
        ratio(box.wallMs, other.wallMs), ratio(box.cpuMs, other.cpuMs));
}

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

sqlite3* openSqlite(const QString& path)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db, "open");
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

// Every insert is its own transaction, as every box put is its own write.
void sqlitePuts(const QString& path, const std::vector<QByteArray>& encoded)
{
    sqlite3* db = openSqlite(path);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv (key, value) VALUES (?, ?)", -1, &insert, nullptr), db,
        "prepare");
    for (int i = 0; i < entryCount; ++i) {
        const QByteArray key = entryKey(i).toUtf8();
        sqlite3_bind_text(insert, 1, key.constData(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(insert, 2, encoded[static_cast<size_t>(i)].constData(),
            static_cast<int>(encoded[static_cast<size_t>(i)].size()), SQLITE_STATIC);
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// Reads every row back into memory, as the box open keeps every entry in memory.
std::shared_ptr<QHash<QString, QByteArray>> sqliteReadAll(const QString& path)
{
    sqlite3* db = openSqlite(path);
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &select, nullptr), db, "prepare");
    auto rows = std::make_shared<QHash<QString, QByteArray>>();
    rows->reserve(entryCount);
    while (sqlite3_step(select) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(select, 1));
        rows->insert(
            QString::fromUtf8(key, sqlite3_column_bytes(select, 0)), QByteArray(blob, sqlite3_column_bytes(select, 1)));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows;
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const QString sqlitePath = QDir(folder).filePath(u"bench.sqlite"_s);
    const QString boxPath = QDir(folder).filePath(u"bench.box"_s);

    std::vector<BoxValue> values;
    std::vector<QByteArray> encoded;
    {
        BoxAdapterRegistry adapters;
        BoxWriter writer(adapters);
        for (int i = 0; i < entryCount; ++i) {
            values.push_back(entryValue(i));
            writer.clear();
            writer.writeValue(values.back());
            encoded.push_back(writer.bytes());
        }
    }

    // (b) puts, from an empty box / table each round.
    const Timing boxPut = measure([&] { QFile::remove(boxPath); },
        [&] {
            auto store = std::make_shared<BoxStore>(folder);
            auto box = store->openBox(u"bench"_s);
            for (int i = 0; i < entryCount; ++i)
                box->put(entryKey(i), values[static_cast<size_t>(i)]);
            return store;
        });
    const Timing sqlitePut = measure([&] { removeSqlite(sqlitePath); },
        [&] {
            sqlitePuts(sqlitePath, encoded);
            return Kept();
        });

    // (a) open and read back what (b) left.
    int opened = 0;
    const Timing boxOpen = measure([] {},
        [&] {
            auto store = std::make_shared<BoxStore>(folder);
            opened = store->openBox(u"bench"_s)->count();
            return store;
        });
    int valuesRead = 0;
    const Timing boxOpenAndRead = measure([] {},
        [&] {
            auto store = std::make_shared<BoxStore>(folder);
            valuesRead = static_cast<int>(store->openBox(u"bench"_s)->values().size());
            return store;
        });
    qsizetype read = 0;
    const Timing sqliteRead = measure([] {},
        [&] {
            auto rows = sqliteReadAll(sqlitePath);
            read = rows->size();
            return rows;
        });
    int frames = 0;
    const Timing floor = measure([] {},
        [&] {
            frames = readAndCheckCrcs(boxPath);
            return Kept();
        });
    if (opened != entryCount || valuesRead != entryCount || read != entryCount || frames != entryCount) {
        std::fprintf(
            stderr, "wrong counts: box %d, sqlite %lld, frames %d\n", opened, static_cast<long long>(read), frames);
        return 1;
    }

    const qint64 boxBytes = QFileInfo(boxPath).size();
    std::printf("%d entries, %.0f bytes per frame on average (median of %d rounds, warm page cache)\n", entryCount,
        static_cast<double>(boxBytes) / entryCount, rounds);
    printRow("open", "open", boxOpen, "sqlite read-back", sqliteRead, "sqlite/box", true);
    printRow("open + values", "open+read", boxOpenAndRead, "sqlite read-back", sqliteRead, "sqlite/box", true);
    printRow("single puts", "puts", boxPut, "sqlite inserts", sqlitePut, "sqlite/box", true);
    printRow("open vs floor", "open", boxOpen, "read file + CRCs", floor, "box/floor ", false);
    return 0;
}
