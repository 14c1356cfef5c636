// The box store against real files in a temporary folder: byte-exact frames, every value
// kind, recovery of damaged ends, settling, compaction, write failures, the lock across
// processes and the store's error texts.

#include "crashing_file_system.h"
#include "failing_file_system.h"

#include "store/box_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// ---- records for the tests: one with a field list, one with a one-byte body

class Dish : public BoxRecord
{
public:
    // The name is the one field DishAdapter::read() insists on. The price and the side may be
    // missing: both are written as null then, and come back as an empty optional and a null
    // pointer.
    QString name;
    std::optional<qint64> price;
    std::shared_ptr<Dish> side;

    // A record's type byte in the file is its type id plus 32, as the tests below show: a Paper,
    // id 18, is written with type byte 50, so a Dish, id 5, has type byte 37, the hex 25 that
    // opens the hand-made record bodies further down.
    int typeId() const override { return 5; }
    QString typeName() const override { return u"Dish"_s; }
};

// Writes a dish as a count of fields followed by index and value pairs, and reads it back through
// a map by index, so a field that is absent and a field written as null look the same to read().
// That is what lets a hand-made body with one null field stand for a dish without a name.
class DishAdapter : public BoxAdapter
{
public:
    int typeId() const override { return 5; }
    void write(BoxWriter& writer, const BoxRecord& record) const override
    {
        // The cast is unchecked, so the record must really be a Dish: the type id is what ties a
        // record to its adapter, and both classes here answer 5.
        const auto& dish = static_cast<const Dish&>(record);
        // The count comes first and must equal the number of fields that follow, because the
        // reader takes that many pairs from the bytes. Adding a field to Dish means raising this
        // number, adding a writeField() here and a line in read().
        writer.writeFieldCount(3);
        writer.writeField(0, dish.name);
        writer.writeField(1, dish.price ? BoxValue(*dish.price) : BoxValue());
        // The side is itself a record, so writing it comes back to this adapter for the inner
        // dish: Soup with a side of Bread is one value with a second type byte 37 inside it. A
        // dish without a side writes a null here, which ends the nesting.
        writer.writeField(2, BoxValue(std::static_pointer_cast<BoxRecord>(dish.side)));
    }
    std::shared_ptr<BoxRecord> read(BoxReader& reader) const override
    {
        const QMap<int, BoxValue> fields = reader.readFields();
        auto dish = std::make_shared<Dish>();
        const BoxValue name = fields.value(0);
        // value(0) of a map without key 0 is a default BoxValue, so a missing field and a null one
        // both end here. The exception leaves through the open of the box, where
        // undecodableFrameFailsOpen() expects exactly this text.
        if (!name.holds<QString>())
            throw BoxError(u"A dish needs a name."_s);
        dish->name = name.get<QString>();
        const BoxValue price = fields.value(1);
        // A null price is not a qint64, so the pointer is null and the optional stays empty; a
        // price of 0 is still told apart from no price.
        if (const auto* integer = price.getIf<qint64>())
            dish->price = *integer;
        dish->side = fields.value(2).record<Dish>();
        return dish;
    }
};

// The smallest record there is in these tests: its body is one byte without a count of fields,
// which shows that an adapter decides the layout of its own body.
class Paper : public BoxRecord
{
public:
    quint8 width = 0;
    int typeId() const override { return 18; }
    QString typeName() const override { return u"Paper"_s; }
};

// Reads and writes the single width byte. What write() puts down and what read() takes must be the
// same number of bytes, since in a list or a map the next value starts right behind the body.
class PaperAdapter : public BoxAdapter
{
public:
    int typeId() const override { return 18; }
    void write(BoxWriter& writer, const BoxRecord& record) const override
    {
        writer.writeByte(static_cast<const Paper&>(record).width);
    }
    std::shared_ptr<BoxRecord> read(BoxReader& reader) const override
    {
        auto paper = std::make_shared<Paper>();
        paper->width = reader.readByte();
        return paper;
    }
};

// A record type that registerTestAdapters() leaves out on purpose: putting one must fail with an
// error that carries the text of typeName(), and leave the box and its file empty.
class Unregistered : public BoxRecord
{
public:
    int typeId() const override { return 40; }
    QString typeName() const override { return u"Unregistered"_s; }
};

// An adapter whose id is chosen by the test, for the checks made at registration: the range of ids
// and the refusal of a second adapter for one id. Its write() and read() are empty because no
// record is ever stored through it.
class AdapterWithId : public BoxAdapter
{
public:
    explicit AdapterWithId(int id)
        : m_id(id)
    {
    }
    int typeId() const override { return m_id; }
    void write(BoxWriter&, const BoxRecord&) const override { }
    std::shared_ptr<BoxRecord> read(BoxReader&) const override { return nullptr; }

private:
    int m_id;
};

// Builds a dish in one expression, so that tests can nest them: dish("Soup", 450, dish("Bread"))
// is a dish with a price whose side has neither price nor side.
std::shared_ptr<Dish> dish(const QString& name, std::optional<qint64> price = {}, std::shared_ptr<Dish> side = {})
{
    auto d = std::make_shared<Dish>();
    d->name = name;
    d->price = price;
    d->side = std::move(side);
    return d;
}

// Each new BoxStore needs this before it opens a box that holds dishes or papers. Adapters belong
// to the store, not to the file, and a frame whose type byte has no adapter makes the open fail.
void registerTestAdapters(BoxStore& store)
{
    store.registerAdapter(std::make_shared<DishAdapter>());
    store.registerAdapter(std::make_shared<PaperAdapter>());
}

// ---- files

// Whether this process has the file mapped (the Linux process map lists it, "(deleted)" once
// replaced); always false elsewhere.
bool isMapped(const QString& path)
{
#ifdef Q_OS_LINUX
    // The kernel lists the mappings of this process as text, with the path at the end of a line.
    // The file is read afresh on each call, so the answer is that of the moment.
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // The map shows resolved paths, so links in the temporary folder's path must be resolved
    // before comparing. The file must exist, as canonicalFilePath() is empty for a missing one.
    const QByteArray wanted = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    // The space in front anchors the match at the start of the path column. Nothing anchors its
    // end, which is what lets a line with "(deleted)" behind the path match as well.
    return maps.readAll().contains(QByteArray(' ' + wanted));
#else
    (void)path;
    return false;
#endif
}

// A file that cannot be opened gives the same empty result as an empty file. Tests that care about
// the difference check QFile::exists() as well.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces the whole file, and closes it when the QFile goes out of scope, so the bytes have left
// Qt's buffer before the caller opens the box.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // In a helper these macros by default return from the helper alone: the test function that
    // called it is marked as failed but goes on with its next statement.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Spaces and bars are there for the reader of the test. The digits are bytes in file order, so a
// count of ten is written 0A000000, lowest byte first.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', "").replace('|', ""));
}

// A frame around raw key and value bytes, with a valid length and CRC.
QByteArray frame(const QByteArray& keyAndValue)
{
    // Four bytes are held free for the length, so that the size counted below already includes the
    // length field itself.
    QByteArray bytes(4, '\0');
    bytes += keyAndValue;
    // The length counts the whole frame: itself, key, value and the CRC not yet appended. For the
    // 3 bytes of stringKey("b") that is 4 + 3 + 4 = 11, and for no bytes at all 8, the smallest a
    // frame can be.
    qToLittleEndian(static_cast<quint32>(bytes.size() + 4), bytes.data());
    // The CRC covers the length field too, so the length must be in place before this line. The
    // value is turned to little-endian first because the next line appends its bytes as they lie
    // in memory.
    const quint32 crc = qToLittleEndian(boxCrc32(bytes.constData(), bytes.size()));
    bytes.append(reinterpret_cast<const char*>(&crc), 4);
    return bytes;
}

// The frame as the box's own writer makes it, used where a test compares a file with whole frames.
// It has a registry of its own, independent of the store under test, with both test adapters so
// that records can be encoded. The byte layout itself is pinned by exampleFramesByteForByte().
QByteArray encodedFrame(const BoxKey& key, const BoxValue* value)
{
    BoxAdapterRegistry adapters;
    adapters.registerAdapter(std::make_shared<DishAdapter>());
    adapters.registerAdapter(std::make_shared<PaperAdapter>());
    BoxWriter writer(adapters);
    writer.writeFrame(key, value);
    return writer.bytes();
}

QByteArray stringKey(const QByteArray& utf8)
{
    // A string key is a type byte 1, one byte with the length in UTF-8 bytes, then the text, so
    // the argument may be 255 bytes at most. stringKey("k") is the three bytes 01 01 6B, a length
    // several tests count on.
    return QByteArray(1, '\x01') + QByteArray(1, static_cast<char>(utf8.size())) + utf8;
}

QByteArray doubleBytes(double d)
{
    // Numbers are stored as the 8 bytes of an IEEE double, lowest byte first. Going through the
    // bit pattern keeps NaN, infinity and fractions as given, which the rows with bad integers and
    // dates need.
    QByteArray bytes(8, '\0');
    qToLittleEndian(std::bit_cast<quint64>(d), bytes.data());
    return bytes;
}

// Collects the store's debug log lines while alive.
class LogCapture
{
public:
    LogCapture()
    {
        // The lines are static, so what an earlier capture collected must be dropped here;
        // otherwise a test would see the log of the one before it.
        s_lines.clear();
        // Qt takes a plain function pointer as message handler, so the lambda can capture nothing
        // and has to reach the lines through a static member. For the same reason two captures
        // alive at once would share one list.
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { s_lines.append(message); });
    }
    // Puts the previous handler back, so captures must end in the reverse order of their start. As
    // local variables of a block they do.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// Expect a BoxError with exactly this text.
#define QCOMPARE_BOX_ERROR(statement, text)                                                                            \
    do {                                                                                                               \
        QString caught_;                                                                                               \
        try {                                                                                                          \
            statement;                                                                                                 \
        } catch (const BoxError& e_) {                                                                                 \
            caught_ = e_.message();                                                                                    \
        }                                                                                                              \
        QCOMPARE(caught_, QString(text));                                                                              \
    } while (false)

// Child process mode: opens a box, says so, and holds it until its standard input ends.
int holdBox(int argc, char** argv)
{
    // The arguments are the mode, the folder and the box name, as lockRefusesSecondProcess()
    // passes them. The caller in main() has made sure that there are four.
    QCoreApplication app(argc, argv);
    BoxStore store(QString::fromLocal8Bit(argv[2]));
    try {
        store.openBox(QString::fromLocal8Bit(argv[3]));
    } catch (const BoxError& e) {
        // The test looks for this prefix and for exit code 3 to tell a refused open from a helper
        // that failed in another way.
        std::cout << "refused: " << e.what() << std::endl;
        return 3;
    }
    // The test waits for this line before it tries the box itself. endl flushes, without which the
    // word could sit in the buffer of a pipe until the process ends and the test would run into
    // its timeout.
    std::cout << "opened" << std::endl;
    std::string line;
    // Blocks until the test closes the write end of standard input. Returning then destroys the
    // store, which closes the box and removes the lock file; a process killed while waiting here
    // leaves that file behind.
    std::getline(std::cin, line);
    return 0;
}

// Opens the box, adds 1 to its "n" and closes it again, the given number of times; an open
// refused because another process holds the box is tried again. Two of these at once must
// never both hold the box, or one of them writes over the other's count.
int countUp(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BoxStore store(QString::fromLocal8Bit(argv[2]));
    const int rounds = QByteArray(argv[3]).toInt();
    // The loop has no increment of its own: a refused open must not use up a round, or the final
    // count would fall short although the lock had worked.
    for (int round = 0; round < rounds;) {
        std::shared_ptr<Box> box;
        try {
            box = store.openBox(u"counter"_s);
        } catch (const BoxError& e) {
            // Being refused is the expected outcome of two processes racing for one box, and is
            // tried again at once. Other errors end the helper with its message on standard
            // output, which the test prints.
            if (!e.message().contains(u"held by another opener"_s)) {
                std::cout << "failed: " << e.what() << std::endl;
                return 3;
            }
            continue;
        }
        // Reading and writing back are two steps, and what keeps them together is the lock held
        // from open to close. If two processes both read 5, both would write 6, one count would be
        // lost and the total would end below 3000.
        const BoxValue n = box->get(u"n"_s, BoxValue(0));
        box->put(u"n"_s, n.get<qint64>() + 1);
        box->close();
        ++round;
    }
    return 0;
}

// Operation n of the churn: on key n % 37, a removal every fifth operation, else a put of n. The
// same n always does the same thing, so an operation can be done again after a kill.
struct ChurnStep
{
    // One operation of the churn. The key and the kind follow from the number alone, which lets
    // the writer and the test work out the same step separately without passing it between them.
    QString key;
    std::optional<qint64> value; // nothing: a removal
};

ChurnStep churnStep(qint64 n)
{
    // Operation 4 removes k4, operation 41 puts 41 on k4 again, as 41 % 37 is 4. As 5 and 37 share
    // no factor, each key meets puts and removals in turn: over 185 operations a key gets four
    // puts and one removal.
    return {u"k"_s + QString::number(n % 37), n % 5 == 4 ? std::nullopt : std::optional<qint64>(n)};
}

// Runs the churn from operation `from` on, for ever, writing "n" to `out` as soon as operation n
// is acknowledged. Runs in a forked child, which the test kills; it never returns.
[[noreturn]] void churn(const QString& folder, qint64 from, int out)
{
    try {
        BoxStore store(folder);
        auto box = store.openBox(u"churn"_s);
        // There is no end condition: the loop runs until the process is killed or a write fails.
        // The line for n is written after the put or remove has returned, so a number in the pipe
        // stands for an operation that was complete.
        for (qint64 n = from;; ++n) {
            const ChurnStep step = churnStep(n);
            if (step.value)
                box->put(step.key, *step.value);
            else
                box->remove(step.key);
            // Unbuffered, so that every acknowledged operation reaches the test before a kill can.
            const std::string line = std::to_string(n) + '\n';
            // Leaving by _exit() skips destructors and exit handlers, which in a forked child are
            // copies of the test's own: running them could remove the temporary folder the parent
            // still uses.
            if (::write(out, line.data(), line.size()) != qint64(line.size()))
                ::_exit(3);
        }
    } catch (const BoxError& e) {
        // The message goes into the pipe where numbers are expected. The test then finds that the
        // writer ended without a signal and prints what it read, this text included.
        const std::string line = std::string("failed: ") + e.what() + '\n';
        [[maybe_unused]] const auto written = ::write(out, line.data(), line.size());
        ::_exit(4);
    }
}

using ErrorCase = std::function<void(BoxStore&, const QString& folder)>;

// ---- a box file written by the box, to be damaged: puts and removals over a few keys, each
// key's frames spread over the whole file, values that check at open and records that are decoded

struct SpreadOp
{
    // One put or removal, with the value kept, so that the test can replay the operations on a map
    // and compare the result with what the open made of the file.
    BoxKey key;
    std::optional<BoxValue> value; // nothing: a removal
};

QList<SpreadOp> spreadOps(bool asciiKeys)
{
    QList<SpreadOp> ops;
    // Sixty operations leave fewer dead frames than a compaction needs, so the file keeps one
    // frame per operation and frame i is operation i. The damage rows count on that when they name
    // frames by number.
    for (int i = 0; i < 60; ++i) {
        if (i % 7 == 6) {
            // The operation before is a put, since two removals are never neighbours (i is 6, 13,
            // 20 and so on). The key is therefore live, and the removal really writes a frame;
            // removing an absent key would write nothing and shift the frame numbers.
            ops.append({ops.last().key, std::nullopt});
            continue;
        }
        // Nine keys in all: the integers 0, 3 and 6, and texts ending in 1, 2, 4, 5, 7 and 8. i =
        // 12 gives the integer 3, i = 13 would give a text ending in 4. The flag swaps in a letter
        // outside ASCII, so that keys of both sorts go through the open.
        const BoxKey key
            = i % 3 == 0 ? BoxKey(i % 9) : BoxKey((asciiKeys ? u"key"_s : u"k\u00e9y"_s) + QString::number(i % 9));
        // Lengths run from 100 to 499 units in a scattered order, for instance 137 at i = 1 and
        // 210 at i = 13, so that frames differ in size and borders between threads fall at uneven
        // places.
        const QString text(100 + (i * 37) % 400, QChar(u'a' + i % 26));
        BoxValue value;
        // Two of the four kinds are records, which an open has to decode through their adapters,
        // and two are plain values, which it checks and leaves to be decoded when first asked for.
        switch (i % 4) {
        case 0:
            value = BoxValue(dish(u"d%1"_s.arg(i), i));
            break;
        case 1: {
            auto paper = std::make_shared<Paper>();
            paper->width = static_cast<quint8>(i);
            value = BoxValue(std::static_pointer_cast<BoxRecord>(paper));
            break;
        }
        case 2:
            value = BoxValue(text);
            break;
        default:
            value = BoxValue(BoxValue::Map {{BoxValue(u"n"_s), BoxValue(i)}, {BoxValue(u"t"_s), BoxValue(text)}});
        }
        ops.append({key, value});
    }
    return ops;
}

// Records compare by identity: here by what they hold.
BoxValue comparable(const BoxValue& value)
{
    // Two opens of one file make separate objects, so the values would differ though the content
    // is the same. The record is turned into a text instead: dish d8 with price 8 becomes "dish d8
    // 8", and -1 stands for no price.
    if (const auto d = value.record<Dish>())
        return BoxValue(u"dish %1 %2"_s.arg(d->name).arg(d->price.value_or(-1)));
    if (const auto p = value.record<Paper>())
        return BoxValue(u"paper %1"_s.arg(p->width));
    return value;
}

QList<std::pair<BoxKey, BoxValue>> comparable(const QMap<BoxKey, BoxValue>& entries)
{
    // The entries come out in key order, so two lists are equal exactly when the same keys hold
    // the same content.
    QList<std::pair<BoxKey, BoxValue>> list;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        list.append({it.key(), comparable(it.value())});
    return list;
}

// The file's bytes after damage, given where each frame starts (and, last, the file's end).
using Damage = std::function<QByteArray(QByteArray file, const QList<qint64>& starts)>;

// ---- a fixed run of puts, removals, clears and reopens, for the crash at every file call: keys
// of both kinds, re-put after their removal, enough overwrites for several compactions

struct RunStep
{
    // A step of the crash run. Clear and Reopen leave key and value at their defaults, and
    // applyStep() does not look at them.
    enum Kind { Put, Remove, Clear, Reopen } kind;
    BoxKey key = 0;
    qint64 value = 0;
};

QList<RunStep> crashRun()
{
    QList<RunStep> steps;
    // The list is built the same way on each call, so the forked child and the test each make
    // their own copy, and a bare count of finished steps is enough to tell how far the child came.
    for (int i = 0; i < 320; ++i) {
        // Integers from 0 to 10 and texts k0 to k12, at most 24 keys for 320 steps. With so few
        // keys most puts replace something, and dead frames pile up quickly enough for
        // compactions.
        const BoxKey key = i % 3 == 0 ? BoxKey(i % 11) : BoxKey(u"k"_s + QString::number(i % 13));
        // The order of the tests matters: steps 99, 199 and 299 would be removals by the rule
        // below, as 99 % 4 is 3, and become reopens because this comes first. Step 230 would
        // otherwise be a put.
        if (i % 100 == 99)
            steps.append(RunStep {RunStep::Reopen});
        else if (i == 230)
            steps.append(RunStep {RunStep::Clear});
        else if (i % 4 == 3)
            steps.append(RunStep {RunStep::Remove, key});
        else
            steps.append(RunStep {RunStep::Put, key, i});
    }
    return steps;
}

// The same step applied to a plain map, the model the box is compared with. A removal of an absent
// key changes nothing here, just as in the box.
void applyStep(QMap<BoxKey, BoxValue>& entries, const RunStep& step)
{
    switch (step.kind) {
    case RunStep::Put:
        entries.insert(step.key, BoxValue(step.value));
        break;
    case RunStep::Remove:
        entries.remove(step.key);
        break;
    case RunStep::Clear:
        entries.clear();
        break;
    // Closing and opening must not change what the box holds, so there is nothing to do for the
    // model, even though the child also leaves debris in the folder at this step.
    case RunStep::Reopen:
        break;
    }
}

// Runs the steps in a forked child whose file system stops it at its crashAt-th call, writing one
// byte to `out` as each step is acknowledged. A reopen closes the box, leaves what an earlier crash
// leaves (a frame cut short at the data file's end, an unfinished compaction file beside it) and
// opens it again, so that the settling and the recovery at open are crashed in too. Never returns.
[[noreturn]] void runUntilCrash(const QString& folder, qint64 crashAt, int out)
{
    // One counter runs through the whole life of this process: opening the box, the puts, the
    // compactions and the reopens all count towards crashAt. When it is reached, the process ends
    // inside the file call with crashExitCode.
    auto fileSystem = std::make_shared<CrashingFileSystem>(crashAt);
    try {
        BoxStore store(folder, fileSystem);
        auto box = store.openBox(u"crash"_s);
        for (const RunStep& step : crashRun()) {
            switch (step.kind) {
            case RunStep::Put:
                box->put(step.key, BoxValue(step.value));
                break;
            case RunStep::Remove:
                box->remove(step.key);
                break;
            case RunStep::Clear:
                box->clear();
                break;
            case RunStep::Reopen: {
                // The box must be closed before its file is touched from outside, since an open
                // box goes on writing at its own offset.
                box->close();
                QFile data(folder + u"/crash.box"_s);
                QFile compaction(folder + u"/crash.boxc"_s);
                // These go through QFile and not through the crashing file system, so they are not
                // counted, and the process is not stopped while it leaves the debris. Append keeps
                // the frames in the data file; the compaction file starts empty.
                if (!data.open(QIODevice::Append) || !compaction.open(QIODevice::WriteOnly))
                    ::_exit(5);
                // A length field of 32 followed by a single byte, the type of a string key: the
                // frame promises 32 bytes and has 5, so the next open must cut it off.
                data.write(QByteArray::fromHex("2000000001"));
                compaction.write("an unfinished compaction");
                // Closing writes out what QFile still buffers. Without it the open below could see
                // the files before the damage is in them.
                data.close();
                compaction.close();
                box = store.openBox(u"crash"_s);
                break;
            }
            }
            // One byte per step is enough, as the test counts the bytes. It is sent after the step
            // has returned, so when the process stops, the count is the number of finished steps
            // and the one after it is the step under way.
            const char acknowledged = 's';
            if (::write(out, &acknowledged, 1) != 1)
                ::_exit(3);
        }
    } catch (const BoxError& e) {
        // Exit code 4 differs from both 0, a run that came to its end, and crashExitCode, so an
        // error thrown in the child fails the test at its check of the code.
        std::cerr << "failed: " << e.what() << std::endl;
        ::_exit(4);
    }
    ::_exit(0);
}

// ---- random operations against a model of the entries

BoxValue randomValue(QRandomGenerator& random)
{
    // Integers, texts, maps, a fixed list and null, without records: the test compares values
    // directly, and records would compare by identity. Texts of up to 4999 units next to tiny
    // values give frames of very different sizes.
    switch (random.bounded(5)) {
    case 0:
        return BoxValue(qint64(random.bounded(1000000)));
    case 1:
        return BoxValue(QString(int(random.bounded(5000)), QChar(u'a' + int(random.bounded(26)))));
    case 2:
        return BoxValue(BoxValue::Map {{BoxValue(u"n"_s), BoxValue(int(random.bounded(100)))},
            {BoxValue(u"t"_s), BoxValue(QString(int(random.bounded(3000)), u'x'))}});
    case 3:
        return BoxValue(BoxValue::List {BoxValue(1.5), BoxValue(), BoxValue(u"\u00fc"_s)});
    default:
        return BoxValue();
    }
}

BoxKey randomKey(QRandomGenerator& random)
{
    const int k = int(random.bounded(30));
    if (k < 10)
        return BoxKey(k * 1000);
    if (k < 20)
        return BoxKey(u"key"_s + QString::number(k));
    return BoxKey(u"k\u00e9y"_s + QString::number(k));
}

} // namespace

// Lets the type travel in a QVariant, which QTest::addColumn() and QFETCH need for the columns of
// the data tables. The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(BoxValue)
Q_DECLARE_METATYPE(ErrorCase)
Q_DECLARE_METATYPE(Damage)

class TestBoxStore : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run, deleted with this object at the end. Forked children hold a
    // copy of the object and leave by _exit(), so that the copy's destructor does not delete the
    // folder under the parent.
    QTemporaryDir m_dir;
    QString folder() const { return m_dir.path(); }
    QString path(const QString& file) const { return m_dir.filePath(file); }

private slots:
    // Qt Test calls this before each test function and each data row, so a test may use a box name
    // again without seeing old files. crashAtEveryFileSystemCall() calls it by hand for a clean
    // start in each turn.
    void init()
    {
        // Takes plain files and leaves subfolders, such as the nested one made by
        // openCloseAndNames(), where they are.
        for (const QString& name : QDir(folder()).entryList(QDir::Files))
            QFile::remove(path(name));
    }

    // Pins the file format against bytes written out by hand. 1C is 28: 4 bytes of length, 11 of
    // key, 9 of value and 4 of CRC. The key is type 1, length 9 and the text; the value is type 1
    // and the double 80.0, so an integer is stored as a double.
    void exampleFramesByteForByte()
    {
        {
            BoxStore store(folder());
            auto box = store.openBox(u"Printer"_s);
            box->put(u"paperSize"_s, 80);
            QCOMPARE(readFile(path(u"printer.box"_s)),
                hex("1C 00 00 00 | 01 09 70 61 70 65 72 53 69 7A 65 | 01 00 00 00 00 00 00 54 40 | 1D 83 F8 D1"));
        }
        // A second store reads the file, which works because the first one went out of scope and
        // let go of the lock.
        BoxStore store(folder());
        auto box = store.openBox(u"Printer"_s);
        QCOMPARE(box->get(u"paperSize"_s), BoxValue(80));
        box->remove(u"paperSize"_s);
        // The put's frame takes the first 28 bytes. The removal appends a frame with the key and
        // no value: 13 is 19, that is 4 + 11 + 4. The old frame stays in the file.
        QCOMPARE(readFile(path(u"printer.box"_s)).mid(28),
            hex("13 00 00 00 | 01 09 70 61 70 65 72 53 69 7A 65 | 0E C8 40 12"));
        QCOMPARE(box->count(), 0);
    }

    void crcAtEveryLengthAndAlignment()
    {
        // Frames are checked 16 bytes at a time where the processor allows; every length and
        // start must give zlib's CRC-32, the one the files carry.
        QCOMPARE(boxCrc32("123456789", 9), 0xCBF43926u);
        QByteArray bytes(5000, Qt::Uninitialized);
        // A fixed seed gives the same bytes in each run, so a length that fails once fails again.
        QRandomGenerator random(7);
        for (char& byte : bytes)
            byte = static_cast<char>(random.generate());
        const auto zlibCrc = [&](qsizetype start, qsizetype size) {
            return static_cast<quint32>(
                crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData() + start), static_cast<size_t>(size)));
        };
        // Sixteen starts cover the possible offsets within a 16-byte block, and sizes up to 700
        // give whole blocks with remainders from 0 to 15 many times over, the empty range among
        // them.
        for (qsizetype start = 0; start < 16; ++start) {
            for (qsizetype size = 0; size <= 700; ++size) {
                // A plain comparison with QFAIL instead of QCOMPARE, so that the message names the
                // start and size that differ and not just two numbers.
                if (boxCrc32(bytes.constData() + start, size) != zlibCrc(start, size))
                    QFAIL(qPrintable(u"CRC differs at start %1, size %2"_s.arg(start).arg(size)));
            }
        }
        // One long run from an odd address. It ends at 3 + 4990 = 4993, within the 5000 bytes of
        // the buffer.
        QCOMPARE(boxCrc32(bytes.constData() + 3, 4990), zlibCrc(3, 4990));
    }

    void writerCopiesStayAsTheyWere()
    {
        // The writer hands out its buffer: a copy the caller keeps must not change while the
        // writer goes on writing.
        BoxAdapterRegistry adapters;
        BoxWriter writer(adapters);
        QList<QByteArray> kept;
        QList<BoxValue> values;
        for (int i = 0; i < 2000; ++i) {
            values.append(BoxValue(BoxValue::List {i, QString(i % 300, QChar(u'a' + i % 26))}));
            // clear() starts the next value in the same writer while `kept` still holds the bytes
            // of the last one. QByteArray shares its data between copies, so a writer that wrote
            // into its buffer without regard to them would change what was kept.
            writer.clear();
            writer.writeValue(values.last());
            kept.append(writer.bytes());
        }
        // Read back after the last write, when each kept buffer has seen the writer go on. The
        // lengths vary with i % 300, so growing and shrinking values follow one another.
        for (qsizetype i = 0; i < kept.size(); ++i) {
            BoxReader reader(adapters, kept[i].constData(), kept[i].size());
            QCOMPARE(reader.readValue(), values[i]);
            // The reader must stop exactly at the end of the value, which shows that no bytes of a
            // longer, earlier value were left behind it.
            QCOMPARE(reader.remaining(), 0);
        }
    }

    // Each row gives a value, the type byte expected in the file and what a reopened box answers.
    // The last differs from the first where the format cannot keep a value as it was: large
    // integers, and dates without a zone.
    void valueKindsRoundTrip_data()
    {
        QTest::addColumn<BoxValue>("value");
        QTest::addColumn<int>("typeByte");
        QTest::addColumn<BoxValue>("readBack");

        const auto row = [](const char* name, const BoxValue& value, int typeByte, const BoxValue& readBack) {
            QTest::newRow(name) << value << typeByte << readBack;
        };
        // Mixed on purpose: text and integer keys, a null value, and a list that holds an integer
        // and a double, so that the round trip shows whether 1 stays an integer and 2.5 a double.
        const BoxValue::Map map {{BoxValue(u"size"_s), BoxValue(u"L"_s)}, {BoxValue(u"extra"_s), BoxValue()},
            {BoxValue(2), BoxValue(BoxValue::List {1, 2.5})}};
        row("null", BoxValue(), 0, BoxValue());
        row("integer", 80, 1, 80);
        row("negative integer", qint64 {-123456789012}, 1, qint64 {-123456789012});
        // 9007199254740993 is 2^53 + 1, which a double cannot hold. It lies halfway between two
        // doubles and rounds to the even one, 9007199254740992. Integers up to 2^53 in size are
        // kept exactly.
        row("integer beyond 2^53 reads back as the nearest double", qint64 {9007199254740993}, 1,
            qint64 {9007199254740992});
        row("double", 12.5, 2, 12.5);
        // The type byte keeps 2.0 a double, although its 8 bytes would be the same for the integer
        // 2.
        row("double without fraction stays a double", 2.0, 2, 2.0);
        row("true", true, 3, true);
        row("false", false, 3, false);
        row("empty string", u""_s, 4, u""_s);
        row("string with non-ASCII", u"Crème brûlée 🍮"_s, 4, u"Crème brûlée 🍮"_s);
        // ASCII texts are narrowed sixteen and eight units at a time: one unit that is not
        // ASCII in such a stretch or in the units after it.
        row("long ASCII string", u"Grilled chicken burger with chips"_s, 4, u"Grilled chicken burger with chips"_s);
        row("long string, non-ASCII early", u"Grilled chïcken burger with chips"_s, 4,
            u"Grilled chïcken burger with chips"_s);
        row("long string, non-ASCII last", u"Grilled chicken burger with chipé"_s, 4,
            u"Grilled chicken burger with chipé"_s);
        row("string, a unit above 0xFF", u"0123456789abcde\u0100"_s, 4, u"0123456789abcde\u0100"_s);
        row("string of eight units, one not ASCII", u"abcdefg\u00e9"_s, 4, u"abcdefg\u00e9"_s);
        row("byte list", QByteArray("\x00\x01\xff", 3), 5, QByteArray("\x00\x01\xff", 3));
        row("integer list", QList<qint64> {1, -2, 3}, 6, QList<qint64> {1, -2, 3});
        row("double list", QList<double> {0.5, -1.25}, 7, QList<double> {0.5, -1.25});
        row("bool list", QList<bool> {true, false}, 8, QList<bool> {true, false});
        row("string list", QStringList {u"a"_s, u"ü"_s}, 9, QStringList {u"a"_s, u"ü"_s});
        // Type 10 is the list of mixed values. The lists of one kind above have type bytes of
        // their own, 5 to 9, and an element that is null or of another kind leaves only this one.
        row("empty list of any kind", BoxValue::List {}, 10, BoxValue::List {});
        row("list with a null", BoxValue::List {u"x"_s, BoxValue(), 3}, 10, BoxValue::List {u"x"_s, BoxValue(), 3});
        row("map in written order", map, 11, map);
        row("date and time in UTC", BoxValue::DateTime {1700000000123, true}, 18,
            BoxValue::DateTime {1700000000123, true});
        row("local date and time", BoxValue::DateTime {-5000, false}, 18, BoxValue::DateTime {-5000, false});
        // Type 16, a date without a zone flag, can be read but is not written: the value goes out
        // as type 18 with the flag for local time, and so comes back as a DateTime.
        row("date without zone is written with its zone flag", BoxValue::LocalDateTime {42}, 18,
            BoxValue::DateTime {42, false});
        // The type byte is 18 + 32 = 50. The last column is a mere filler, because records compare
        // by identity and the test checks the width of this row by hand.
        row("one-byte record", BoxValue(std::make_shared<Paper>()), 50, BoxValue());
    }

    void valueKindsRoundTrip()
    {
        QFETCH(BoxValue, value);
        QFETCH(int, typeByte);
        QFETCH(BoxValue, readBack);
        {
            BoxStore store(folder());
            registerTestAdapters(store);
            // The store keeps the box open after the temporary pointer is gone. The end of the
            // block closes it, which has to happen before the second store may open the same box.
            store.openBox(u"kinds"_s)->put(u"k"_s, value);
        }
        const QByteArray bytes = readFile(path(u"kinds.box"_s));
        // The value starts behind 4 bytes of length and the 3 bytes of the key "k" (type, length,
        // letter), so its type byte is at offset 7.
        QCOMPARE(static_cast<quint8>(bytes.at(4 + 3)), typeByte);

        BoxStore store(folder());
        registerTestAdapters(store);
        const BoxValue got = store.openBox(u"kinds"_s)->get(u"k"_s);
        // Type byte 50 is the Paper row: the record read is a new object, so its field is compared
        // and not the value.
        if (typeByte == 50)
            QCOMPARE(got.record<Paper>()->width, quint8 {0});
        else
            QCOMPARE(got, readBack);
    }

    void textsOfEveryShortLength_data()
    {
        // ASCII texts are narrowed in blocks of sixteen, eight or four units, the last block
        // overlapping the one before: a unit that is not ASCII (one that narrows to a byte of
        // its own, one that does not) at the start, in the middle or at the end of every length.
        QTest::addColumn<QString>("text");
        for (int size = 0; size <= 40; ++size) {
            const QString ascii
                = QString::fromLatin1(QByteArray("Brioche bun, lettuce, tomato, aioli, chips.").left(size));
            QTest::addRow("%d units, all ASCII", size) << ascii;
            if (size == 0)
                continue;
            QList<qsizetype> places {0, size / 2, size - 1};
            // For one unit the three places are 0, 0, 0, for two they are 0, 1, 1. The list is in
            // rising order, so unique() drops the repeats, and no row is added twice under the
            // same name.
            places.erase(std::unique(places.begin(), places.end()), places.end());
            // U+00E9 fits in one byte, so narrowing it gives E9, a byte that is not its UTF-8.
            // U+0100 narrows to 0, which looks like an ASCII byte. A check on the narrowed bytes
            // alone would miss the second.
            for (const QChar other : {QChar(0xE9), QChar(0x100)}) {
                for (const qsizetype at : places) {
                    QString text = ascii;
                    text[at] = other;
                    QTest::addRow("%d units, U+%04X at %d", size, other.unicode(), int(at)) << text;
                }
            }
        }
    }

    void textsOfEveryShortLength()
    {
        QFETCH(QString, text);
        const QByteArray utf8 = text.toUtf8();
        // The expected bytes are put together without the writer: type byte 4, a length of 4
        // bytes, then the UTF-8. The length counts bytes and not units, so one U+00E9 gives 04 02
        // 00 00 00 C3 A9.
        QByteArray expected(5, '\0');
        expected[0] = 4;
        qToLittleEndian(static_cast<quint32>(utf8.size()), expected.data() + 1);
        expected += utf8;

        BoxAdapterRegistry adapters;
        BoxWriter writer(adapters);
        writer.writeValue(text);
        QCOMPARE(writer.bytes().toHex(' '), expected.toHex(' '));
        writer.clear();
        // writeText() must give the same bytes as writeValue() for a text, type byte included, so
        // the two may be used in place of each other.
        writer.writeText(text);
        QCOMPARE(writer.bytes().toHex(' '), expected.toHex(' '));
        BoxReader reader(adapters, expected.constData(), expected.size());
        QCOMPARE(reader.readValue(), BoxValue(text));
    }

    // The same box is looked at twice: before the reopen it answers the very object that was put,
    // after it a new object built from the file, whose fields are compared one by one down to the
    // side of the side.
    void recordsRoundTripNested()
    {
        const auto soup = dish(u"Soup"_s, 450, dish(u"Bread"_s));
        {
            BoxStore store(folder());
            registerTestAdapters(store);
            auto box = store.openBox(u"menu"_s);
            box->put(u"soup"_s, BoxValue(soup));
            box->put(u"list"_s, BoxValue::List {BoxValue(dish(u"Tea"_s)), BoxValue()});
            // A get answers the stored object itself.
            QCOMPARE(box->get(u"soup"_s).record<Dish>(), soup);
        }
        BoxStore store(folder());
        registerTestAdapters(store);
        auto box = store.openBox(u"menu"_s);
        const auto read = box->get(u"soup"_s).record<Dish>();
        QVERIFY(read);
        QCOMPARE(read->name, u"Soup"_s);
        QCOMPARE(read->price, std::optional<qint64>(450));
        QVERIFY(read->side);
        QCOMPARE(read->side->name, u"Bread"_s);
        // Bread was written with a null price and a null side, and must come back with neither,
        // not with a price of 0 or an empty dish.
        QVERIFY(!read->side->price);
        QVERIFY(!read->side->side);
        const auto list = box->get(u"list"_s).get<BoxValue::List>();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).record<Dish>()->name, u"Tea"_s);
        QVERIFY(list.at(1).isNull());
    }

    // Values in forms the writer does not produce but a file may hold, so the frames are made by
    // hand. They show what the reader makes of other encodings: it drops fractions, takes any
    // nonzero byte tried here as true and ignores bytes behind the value.
    void readerOnlyKinds_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<BoxValue>("expected");
        // Type 0C, a count of 2, the box name with its one-byte length 5, then two keys in the
        // form they have in frames: type 0 with the 4 bytes of the integer 7, and type 1 with the
        // text "ab".
        QByteArray refs = hex("0C 02000000 05") + "items" + hex("00 07000000") + stringKey("ab");
        QTest::newRow("references into another box")
            << refs << BoxValue(BoxValue::ReferenceList {u"items"_s, {BoxKey(7u), BoxKey(u"ab"_s)}});
        QTest::newRow("date without zone")
            << hex("10") + doubleBytes(1500.9) << BoxValue(BoxValue::LocalDateTime {1500});
        // The length byte 15 is 21: the minus sign and 20 digits. The number does not fit in 64
        // bits, so it is kept as text.
        QTest::newRow("big integer") << hex("11 15") + "-12345678901234567890"
                                     << BoxValue(BoxValue::BigInteger {u"-12345678901234567890"_s});
        QTest::newRow("integer body truncates toward zero") << hex("01") + doubleBytes(-2.9) << BoxValue(-2);
        QTest::newRow("bool byte other than 1 is true") << hex("03 07") << BoxValue(true);
        QTest::newRow("bytes after the value are skipped") << hex("03 01 FF FF") << BoxValue(true);
    }

    void readerOnlyKinds()
    {
        QFETCH(QByteArray, value);
        QFETCH(BoxValue, expected);
        writeFile(path(u"reader.box"_s), frame(stringKey("k") + value));
        BoxStore store(folder());
        QCOMPARE(store.openBox(u"reader"_s)->get(u"k"_s), expected);
    }

    void nullValueVersusDeletionFrame()
    {
        {
            BoxStore store(folder());
            auto box = store.openBox(u"nulls"_s);
            box->put(u"a"_s, BoxValue());
            // A stored null has a value of one byte, 00, and is an entry like the others: it
            // counts, and get() answers the null and not the default. A deletion frame ends right
            // after the key.
            QCOMPARE(readFile(path(u"nulls.box"_s)), frame(stringKey("a") + hex("00")));
            QCOMPARE(box->count(), 1);
            QCOMPARE(box->get(u"a"_s, u"default"_s), BoxValue());
            box->put(u"b"_s, 1);
            box->remove(u"b"_s);
            // The last 11 bytes are the deletion frame of "b": 4 of length, 3 of key and 4 of CRC.
            QCOMPARE(readFile(path(u"nulls.box"_s)).right(11), frame(stringKey("b")));
            // Removing an absent key writes nothing and counts nothing.
            const qint64 size = box->writeOffset();
            const int dead = box->deadFrameCount();
            box->remove(u"absent"_s);
            QCOMPARE(QFileInfo(path(u"nulls.box"_s)).size(), size);
            QCOMPARE(box->deadFrameCount(), dead);
        }
        BoxStore store(folder());
        auto box = store.openBox(u"nulls"_s);
        QCOMPARE(box->count(), 1);
        QCOMPARE(box->get(u"a"_s, u"default"_s), BoxValue());
        QCOMPARE(box->get(u"b"_s, u"default"_s), BoxValue(u"default"_s));
        // The one dead frame is the put of "b" that its removal replaced. The deletion frame
        // itself is not counted, neither while writing nor at the open.
        QCOMPARE(box->deadFrameCount(), 1);
    }

    void reopenRebuildsEntriesAndDeadFrames()
    {
        // Keys out of order, replaced, removed and put again: the open rebuilds what the box
        // held, with the same count of dead frames.
        QMap<BoxKey, BoxValue> before;
        int dead = 0;
        {
            BoxStore store(folder());
            auto box = store.openBox(u"mixed"_s);
            for (int round = 0; round < 3; ++round) {
                for (int i = 12; i >= 0; --i) {
                    // The integers 0, 4, 8 and 12 and nine texts, written from high to low, so
                    // that the order in the file is not the order of the keys.
                    const BoxKey key = i % 4 == 0 ? BoxKey(i) : BoxKey(u"k%1"_s.arg(i));
                    // Over the three rounds each i is removed once: i = 12 in round 0, where there
                    // is nothing to remove yet and no frame is written, i = 11 in round 1 and i =
                    // 10 in round 2. Keys removed in the first two rounds are put again later.
                    if ((i + round) % 3 == 0)
                        box->remove(key);
                    else
                        box->put(key, u"%1/%2"_s.arg(i).arg(round));
                }
                box->put(u"é"_s, round);
            }
            before = box->snapshot();
            dead = box->deadFrameCount();
            QVERIFY(dead > 0);
        }
        // A removal of a key that is not there, as another writer may leave one.
        writeFile(path(u"mixed.box"_s), readFile(path(u"mixed.box"_s)) + frame(stringKey("nowhere")));
        BoxStore store(folder());
        auto box = store.openBox(u"mixed"_s);
        QCOMPARE(box->snapshot(), before);
        QCOMPARE(box->deadFrameCount(), dead);
        // The frame appended from outside counts towards the write offset although it changes no
        // entry: the next put must land behind it.
        QCOMPARE(box->writeOffset(), QFileInfo(path(u"mixed.box"_s)).size());
    }

    void roomSetAsideIsNotData()
    {
        // Appends set room aside past the end of the data file, growing with it: the file's length
        // stays the write offset, and a reopen, a compaction and a clear see the frames alone.
        const QString text(1000, u'r');
        const auto fileSize = [this] { return QFileInfo(path(u"room.box"_s)).size(); };
        QMap<BoxKey, BoxValue> expected;
        {
            BoxStore store(folder());
            auto box = store.openBox(u"room"_s);
            for (int i = 0; i < 1500; ++i) {
                const BoxValue value(text + QString::number(i));
                // Keys 0 to 1199 are written first, and the last 300 puts replace keys 0 to 299.
                // At 180 dead frames the share is 180 / 1200 = 0.15, which does not compact yet;
                // 181 does, and the 119 overwrites left are the dead frames counted below.
                box->put(i % 1200, value); // the overwrites compact once
                expected.insert(i % 1200, value);
                if (i % 100 == 0)
                    QCOMPARE(fileSize(), box->writeOffset());
            }
            QCOMPARE(box->deadFrameCount(), 300 - 181); // compacted at 181 dead frames of 1200
            QCOMPARE(fileSize(), box->writeOffset());
            // Where the file system sets room aside at all, the data file has some past its end.
            const auto roomPastTheEnd = [](const QString& file) {
                // Set to zero before the call. st_blocks counts blocks of 512 bytes, so the
                // difference to st_size is what the disk has given the file beyond its length; -1
                // stands for a file that could not be looked at.
                struct stat status
                {
                };
                return ::stat(QFile::encodeName(file).constData(), &status) == 0
                    ? qint64(status.st_blocks) * 512 - qint64(status.st_size)
                    : -1;
            };
            QFile probe(path(u"probe"_s));
            QVERIFY(probe.open(QIODevice::WriteOnly));
            // Tries on a file of its own whether the file system can set 1 MiB aside without
            // changing the file's length. Where it cannot, the check is skipped, since the box
            // could have no such room either.
            if (::fallocate(probe.handle(), FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0) {
                QVERIFY(roomPastTheEnd(probe.fileName()) >= 1 << 20);
                // Checked while the box is still open and shortly after its appends.
                QVERIFY(roomPastTheEnd(path(u"room.box"_s)) >= 64 * 1024);
            }
        }
        BoxStore store(folder());
        auto box = store.openBox(u"room"_s);
        QCOMPARE(box->snapshot(), expected);
        QCOMPARE(box->writeOffset(), fileSize());
        // clear() answers the number of entries, 1200, and not the number of frames. The file must
        // then be 0 bytes long whatever room it had, and the next put starts at the beginning.
        QCOMPARE(box->clear(), 1200);
        QCOMPARE(fileSize(), 0);
        box->put(7, text);
        QCOMPARE(fileSize(), box->writeOffset());
    }

    void keyOrder()
    {
        {
            BoxStore store(folder());
            auto box = store.openBox(u"order"_s);
            // Put in mixed order. Integer keys come before text keys and sort by number, texts by
            // their units, so "10" stands before "9" and "Z" before "a".
            for (const BoxKey& key : {BoxKey(u"9"_s), BoxKey(u"a"_s), BoxKey(3), BoxKey(u"10"_s), BoxKey(u"Z"_s),
                     BoxKey(0u), BoxKey(u"é"_s), BoxKey(u"😀"_s), BoxKey(u"\uFFFD"_s)})
                box->put(key, key.isInteger() ? BoxValue(key.integer()) : BoxValue(key.text()));
        }
        BoxStore store(folder());
        auto box = store.openBox(u"order"_s);
        // UTF-16 code units: the surrogate pair of 😀 (D83D) sorts before U+FFFD.
        const QList<BoxKey> expected {BoxKey(0u), BoxKey(3), BoxKey(u"10"_s), BoxKey(u"9"_s), BoxKey(u"Z"_s),
            BoxKey(u"a"_s), BoxKey(u"é"_s), BoxKey(u"😀"_s), BoxKey(u"\uFFFD"_s)};
        QCOMPARE(box->snapshot().keys(), expected);
        const QList<BoxValue> values = box->values();
        QCOMPARE(values.size(), expected.size());
        // values() follows the order of the keys: index 2 is the third key, the text "10", after
        // the integers 0 and 3.
        QCOMPARE(values.at(2), BoxValue(u"10"_s));
        QCOMPARE(values.at(0), BoxValue(0));
    }

    void longKeysOrderByCodeUnits()
    {
        // Keys are compared four code units at a time: the order must still be the units'
        // order, whichever unit of a block differs and whatever its bytes are.
        const QList<BoxKey> expected {BoxKey(u"aaaa"_s), BoxKey(u"aaaab"_s), BoxKey(u"aaab"_s), BoxKey(u"aaba"_s),
            BoxKey(u"abcd\u00FFefgh"_s), BoxKey(u"abcd\u0100efga"_s), BoxKey(u"ab\u00FFd"_s), BoxKey(u"ab\u0100c"_s),
            BoxKey(u"item-10"_s), BoxKey(u"item-9"_s), BoxKey(u"x😀yz"_s), BoxKey(u"x\uFFFDyz"_s),
            BoxKey(u"\u0100aaa"_s), BoxKey(u"\u01FFaaa"_s), BoxKey(u"\u0200aaa"_s)};
        {
            BoxStore store(folder());
            auto box = store.openBox(u"long"_s);
            // Written from last to first, so the order in the box has to come from sorting and not
            // from the order of the puts. The value is the place in the list, which also shows
            // that no two keys were taken for one.
            for (qsizetype i = expected.size() - 1; i >= 0; --i)
                box->put(expected.at(i), int(i));
            QCOMPARE(box->snapshot().keys(), expected);
        }
        BoxStore store(folder());
        auto box = store.openBox(u"long"_s);
        QCOMPARE(box->snapshot().keys(), expected);
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(box->get(expected.at(i)), BoxValue(int(i)));
    }

    void keysOutOfRangeAreRefused_data()
    {
        QTest::addColumn<bool>("isInteger");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("integer 0") << true << qint64 {0} << QString() << true;
        // An integer key is stored in 4 bytes without a sign, so 4294967295 is the largest and
        // both -1 and 4294967296 have no encoding.
        QTest::newRow("integer 4294967295") << true << qint64 {4294967295} << QString() << true;
        QTest::newRow("integer -1") << true << qint64 {-1} << QString() << false;
        QTest::newRow("integer 4294967296") << true << qint64 {4294967296} << QString() << false;
        QTest::newRow("255 bytes of UTF-8") << false << qint64 {0} << QString(QString(127, u'é') + u'a') << true;
        QTest::newRow("256 bytes of UTF-8") << false << qint64 {0} << QString(128, u'é') << false;
        // Half of a surrogate pair has no UTF-8 form, so it cannot be written without changing the
        // key.
        QTest::newRow("lone surrogate") << false << qint64 {0} << QString(QChar(0xD800)) << false;
        QTest::newRow("empty string") << false << qint64 {0} << u""_s << true;
    }

    void keysOutOfRangeAreRefused()
    {
        QFETCH(bool, isInteger);
        QFETCH(qint64, integer);
        QFETCH(QString, text);
        QFETCH(bool, allowed);
        const BoxKey key = isInteger ? BoxKey(integer) : BoxKey(text);
        BoxStore store(folder());
        auto box = store.openBox(u"keys"_s);
        bool refused = false;
        try {
            box->put(key, 1);
        } catch (const BoxError& e) {
            refused = true;
            QVERIFY(!e.message().isEmpty());
        }
        QCOMPARE(refused, !allowed);
        // The refusal has to come before anything is changed: no entry in memory and no byte in
        // the file.
        QCOMPARE(box->count(), allowed ? 1 : 0);
        QCOMPARE(QFileInfo(path(u"keys.box"_s)).size() > 0, allowed);
        if (allowed) {
            box->close();
            QCOMPARE(store.openBox(u"keys"_s)->get(key), BoxValue(1));
        }
    }

    // Cuts a file at each length from nothing to whole and opens it. The open must keep the
    // complete frames, drop the rest, shorten the file to match and go on writing at exactly that
    // point.
    void recoveryAtEveryCut()
    {
        // Frames of different sizes; `ends` holds the offset after each complete frame.
        QList<qint64> ends;
        {
            BoxStore store(folder());
            registerTestAdapters(store);
            auto box = store.openBox(u"source"_s);
            for (int i = 0; i < 12; ++i) {
                // Steps 3, 7 and 11 remove the integer keys 2, 6 and 10 just put, so some cuts
                // fall into deletion frames and some bring a removed entry back.
                if (i % 4 == 3)
                    box->remove(i - 1);
                else
                    box->put(i, i % 2 ? BoxValue(QString(i * 3, u'x')) : BoxValue(dish(u"d"_s, i)));
                ends.append(box->writeOffset());
            }
        }
        const QByteArray full = readFile(path(u"source.box"_s));
        QCOMPARE(full.size(), ends.last());

        // The expected state after the first n frames, from the very same frames.
        const auto expectedAfter = [&](qsizetype end) {
            BoxStore store(folder());
            registerTestAdapters(store);
            writeFile(path(u"expected.box"_s), full.left(end));
            auto box = store.openBox(u"expected"_s);
            return box->snapshot().keys();
        };

        for (qsizetype cut = 0; cut <= full.size(); ++cut) {
            // `ends` rises, so the last end not beyond the cut wins. With ends at 20 and 45, a cut
            // at 44 keeps 20 bytes and a cut at 45 keeps 45; below the first end nothing is left.
            qint64 whole = 0;
            for (qint64 end : ends) {
                if (end <= cut)
                    whole = end;
            }
            const QList<BoxKey> expectedKeys = expectedAfter(whole);
            writeFile(path(u"cut.box"_s), full.left(cut));
            {
                LogCapture log;
                BoxStore store(folder());
                registerTestAdapters(store);
                auto box = store.openBox(u"cut"_s);
                // The log line must appear exactly when bytes were dropped: a cut between two
                // frames, or an empty file, is not damage.
                QCOMPARE(log.lines().contains(u"Recovering corrupted box."_s), whole != cut);
                QCOMPARE(box->snapshot().keys(), expectedKeys);
                QCOMPARE(box->writeOffset(), whole);
                QCOMPARE(QFileInfo(path(u"cut.box"_s)).size(), whole);
                const BoxValue after(u"cut"_s);
                // Shows that new data lands right behind the last whole frame. Had the torn bytes
                // stayed in front of it, the reopen below would stop at them and lose this entry.
                box->put(u"after"_s, after);
                QCOMPARE(readFile(path(u"cut.box"_s)).mid(whole), encodedFrame(u"after"_s, &after));
            }
            BoxStore store(folder());
            registerTestAdapters(store);
            auto box = store.openBox(u"cut"_s);
            QCOMPARE(box->get(u"after"_s), BoxValue(u"cut"_s));
            QCOMPARE(box->count(), expectedKeys.size() + 1);
        }
    }

    void recoveryAtEveryFlippedByte()
    {
        QList<qint64> ends;
        {
            BoxStore store(folder());
            auto box = store.openBox(u"source"_s);
            for (int i = 0; i < 8; ++i) {
                box->put(u"key%1"_s.arg(i), BoxValue::List {i, u"v"_s});
                ends.append(box->writeOffset());
            }
        }
        const QByteArray full = readFile(path(u"source.box"_s));
        // One damaged byte per turn over the whole file, so the length, key, value and CRC of each
        // of the eight frames are hit in turn.
        for (qsizetype at = 0; at < full.size(); ++at) {
            int framesBefore = 0;
            qint64 frameStart = 0;
            for (qint64 end : ends) {
                if (end <= at) {
                    ++framesBefore;
                    frameStart = end;
                }
            }
            QByteArray damaged = full;
            // Flips a single bit, and a different one from byte to byte: bit 0 at offset 0, bit 3
            // at offset 11. A CRC-32 notices each change of a single bit.
            damaged[at] = static_cast<char>(damaged.at(at) ^ (1 << (at % 8)));
            writeFile(path(u"flipped.box"_s), damaged);
            LogCapture log;
            BoxStore store(folder());
            auto box = store.openBox(u"flipped"_s);
            QCOMPARE(log.lines(), QStringList {u"Recovering corrupted box."_s});
            // The frames behind the damage are intact, but they are dropped as well: the box keeps
            // what stands in front of the first bad frame. Damage in the fourth frame leaves three
            // entries, and the file ends where that frame began.
            QCOMPARE(box->count(), framesBefore);
            QCOMPARE(QFileInfo(path(u"flipped.box"_s)).size(), frameStart);
            if (framesBefore > 0)
                QCOMPARE(
                    box->get(u"key%1"_s.arg(framesBefore - 1)), BoxValue(BoxValue::List {framesBefore - 1, u"v"_s}));
        }
    }

    void openReadsThroughItsBuffer()
    {
        // An open reads the file in pieces: frames larger than a piece, and many small ones
        // across the edges between pieces, come back whole; a cut anywhere near an edge
        // keeps exactly the frames before it.
        QMap<int, BoxValue> latest;
        QList<qint64> ends;
        {
            BoxStore store(folder());
            auto box = store.openBox(u"pieces"_s);
            for (int i = 0; i < 3000; ++i) {
                // Frames 500, 1500 and 2500 carry more than 300000 bytes each, above the 262144 of
                // the 256 KiB steps used for the cuts below. The others have between 200 and 289
                // letters, so borders fall inside many of them.
                const BoxValue value = (i % 1000 == 500)
                    ? BoxValue(QByteArray(300000 + i, static_cast<char>(i)))
                    : BoxValue(BoxValue::List {i, QString(200 + i % 90, QChar(u'a' + i % 26))});
                latest[i] = value;
                box->put(i, value);
                ends.append(box->writeOffset());
            }
        }
        const QByteArray full = readFile(path(u"pieces.box"_s));
        {
            BoxStore store(folder());
            auto box = store.openBox(u"pieces"_s);
            QCOMPARE(box->count(), 3000);
            QCOMPARE(box->writeOffset(), full.size());
            for (auto it = latest.cbegin(); it != latest.cend(); ++it)
                QCOMPARE(box->get(it.key()), it.value());
        }

        QList<qint64> cuts;
        // One byte before, at and after each multiple of 256 KiB, where a mistake in joining two
        // pieces would show.
        for (qint64 edge = 256 * 1024; edge < full.size(); edge += 256 * 1024)
            cuts << edge - 1 << edge << edge + 1;
        // For each large frame, a file that lacks just its last byte, and one that ends 5 bytes
        // into it, after the length field and the first byte of the key.
        for (int large = 500; large < 3000; large += 1000)
            cuts << ends[large] - 1 << ends[large - 1] + 5;
        for (qint64 cut : cuts) {
            // upper_bound() finds the first end beyond the cut, so its index is the number of
            // whole frames: a cut exactly at ends[4] gives 5, one byte less gives 4.
            const auto whole = std::upper_bound(ends.cbegin(), ends.cend(), cut) - ends.cbegin();
            writeFile(path(u"cut.box"_s), full.left(cut));
            BoxStore store(folder());
            auto box = store.openBox(u"cut"_s);
            QCOMPARE(box->count(), whole);
            QCOMPARE(box->writeOffset(), whole ? ends[whole - 1] : 0);
            if (whole > 0)
                QCOMPARE(box->get(int(whole - 1)), latest[int(whole - 1)]);
        }
    }

    void sharedTextsStayApart()
    {
        // Short texts are shared within an open; texts alike at both ends, or alike but for
        // their length, must still come back as written.
        QStringList texts;
        // Four sorts of text: alike but for one letter in the middle, nothing but x in lengths
        // from 1 to 64, single digits, and short ones outside ASCII. Many repeat within the list,
        // so there is something to share.
        for (int i = 0; i < 40; ++i) {
            texts << u"abcdefgh%1stuvwxyz"_s.arg(QChar(u'A' + i % 26)) << QString(1 + (i * 7) % 70, u'x')
                  << u"%1"_s.arg(i % 7) << u"k\u00e9y%1"_s.arg(i % 3);
        }
        {
            BoxStore store(folder());
            auto box = store.openBox(u"texts"_s);
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < texts.size(); ++i)
                    box->put(round * 1000 + i, BoxValue::Map {{texts[i], texts[texts.size() - 1 - i]}});
            }
        }
        BoxStore store(folder());
        auto box = store.openBox(u"texts"_s);
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < texts.size(); ++i)
                QCOMPARE(box->get(round * 1000 + i), BoxValue(BoxValue::Map {{texts[i], texts[texts.size() - 1 - i]}}));
        }
    }

    // Each of these frames has a valid length and CRC, so it is not a torn write that recovery may
    // cut off. It holds something the reader cannot make sense of, and the open must fail with the
    // given text and leave the file alone.
    void undecodableFrameFailsOpen_data()
    {
        QTest::addColumn<QByteArray>("keyAndValue");
        QTest::addColumn<QString>("error");
        const QString notEnough = u"Not enough bytes available."_s;
        const QString outOfRange = u"Integer value out of range."_s;
        const QString badUtf8 = u"Invalid UTF-8 text."_s;
        QTest::newRow("key type 2") << hex("02 00000000 00") << u"Unsupported key type. Frame might be corrupted."_s;
        // An empty argument makes a frame of 8 bytes, just length and CRC: the smallest valid one,
        // with no room for even the type of a key.
        QTest::newRow("frame too short for its key") << QByteArray() << notEnough;
        // The key claims 5 bytes of text and the frame has one.
        QTest::newRow("string key runs past the frame") << hex("01 05 61") << notEnough;
        QTest::newRow("type byte 13") << stringKey("k") + hex("0D")
                                      << u"Cannot read, unknown typeId: 13. Did you forget to register an adapter?"_s;
        QTest::newRow("type byte 19") << stringKey("k") + hex("13")
                                      << u"Cannot read, unknown typeId: 19. Did you forget to register an adapter?"_s;
        // Hex 24 is type 36, the record type 36 - 32 = 4, for which no adapter is registered.
        QTest::newRow("record with no adapter") << stringKey("k")
                + hex("24 00") << u"Cannot read, unknown typeId: 36. Did you forget to register an adapter?"_s;
        // The count fields claim more than the frame holds. They must be checked against the bytes
        // left before memory is taken for them: FFFFFFFF elements would otherwise be asked for by
        // a file of a few bytes.
        QTest::newRow("string count past the frame") << stringKey("k") + hex("04 0A000000 61") << notEnough;
        QTest::newRow("huge list count") << stringKey("k") + hex("0A FFFFFFFF 00") << notEnough;
        // The count is hex 20000000, or 2^29. Times 8 bytes per number that is 2^32, which becomes
        // 0 in 32 bits, so a check multiplying in that width would let it pass.
        QTest::newRow("huge integer list count") << stringKey("k") + hex("06 00000020") + doubleBytes(1) << notEnough;
        QTest::newRow("huge map count") << stringKey("k") + hex("0B FFFFFF7F 00 00") << notEnough;
        QTest::newRow("huge reference count") << stringKey("k") + hex("0C FFFFFFFF 00") << notEnough;
        QTest::newRow("double cut short") << stringKey("k") + hex("02 00 00") << notEnough;
        // Integers are stored as doubles, and these have no 64-bit integer to turn into.
        // Converting them without a check is undefined in C++.
        QTest::newRow("integer NaN") << stringKey("k") + hex("01") + doubleBytes(std::nan("")) << outOfRange;
        QTest::newRow("integer infinity") << stringKey("k") + hex("01") + doubleBytes(INFINITY) << outOfRange;
        // 2^63 is one more than the largest qint64, and the smallest positive double that is out
        // of range.
        QTest::newRow("integer 2^63") << stringKey("k") + hex("01") + doubleBytes(9223372036854775808.0) << outOfRange;
        QTest::newRow("integer list element 1e300")
            << stringKey("k") + hex("06 01000000") + doubleBytes(1e300) << outOfRange;
        QTest::newRow("date NaN") << stringKey("k") + hex("12") + doubleBytes(-std::nan("")) + hex("01") << outOfRange;
        // C3 opens a character of two bytes, and 28 is not a valid second byte.
        QTest::newRow("invalid UTF-8 in a value") << stringKey("k") + hex("04 02000000 C3 28") << badUtf8;
        // C0 80 is the character 0 spread over two bytes, which UTF-8 forbids; ED A0 80 in the
        // next row would be U+D800, half of a surrogate pair.
        QTest::newRow("overlong UTF-8") << stringKey("k") + hex("04 02000000 C0 80") << badUtf8;
        QTest::newRow("UTF-8 of a surrogate") << stringKey("k") + hex("04 03000000 ED A0 80") << badUtf8;
        QTest::newRow("invalid UTF-8 in a key") << stringKey("\xff") + hex("00") << badUtf8;
        QTest::newRow("invalid UTF-8 in a string list") << stringKey("k") + hex("09 01000000 01000000 80") << badUtf8;
        // The bytes 31 61 are the text "1a".
        QTest::newRow("big integer that is no number")
            << stringKey("k") + hex("11 02 31 61") << u"Invalid big integer."_s;
        QByteArray deep = stringKey("k");
        // 64 lists of one element each, with a null in the innermost: 65 levels, one more than
        // allowed. listsNested64DeepAreWrittenAndRead() covers the last depth that works.
        for (int i = 0; i < 64; ++i)
            deep += hex("0A 01000000");
        QTest::newRow("lists nested 65 deep") << deep + hex("00") << u"Value nested too deeply."_s;
        // Type 25 is a dish, then a count of one field, field index 1 and a null: a dish with an
        // empty price and no name.
        QTest::newRow("record rejected by its adapter")
            << stringKey("k") + hex("25 01 01 00") << u"A dish needs a name."_s;
        // The dish announces three fields. Name "a" is there, then comes the index of the second
        // field and the frame ends before its value.
        QTest::newRow("record body cut short") << stringKey("k") + hex("25 03 00 04 01000000 61 01") << notEnough;
    }

    void undecodableFrameFailsOpen()
    {
        QFETCH(QByteArray, keyAndValue);
        QFETCH(QString, error);
        // A good frame before the bad one and a bad end after it: nothing is cut off.
        const QByteArray bytes = frame(stringKey("good") + hex("03 01")) + frame(keyAndValue) + hex("FF FF");
        writeFile(path(u"bad.box"_s), bytes);
        BoxStore store(folder());
        registerTestAdapters(store);
        // The second attempt must give the same error. If the first had kept the lock or left the
        // box registered, it would end differently.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QCOMPARE_BOX_ERROR(store.openBox(u"Bad"_s), error);
            QVERIFY(!store.isBoxOpen(u"bad"_s));
            QCOMPARE(readFile(path(u"bad.box"_s)), bytes);
            QVERIFY(!QFile::exists(path(u"bad.lock"_s)));
        }
    }

    // Damage to a file of 60 frames, with the number of frames the open should keep. The rows pin
    // one rule: the first bad frame in file order decides. If its length or CRC is wrong, the open
    // recovers there; if it cannot be decoded, the open fails with its error.
    void manyThreadOpenAgreesWithOneThread_data()
    {
        QTest::addColumn<bool>("asciiKeys");
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<int>("liveFrames"); // -1: the open fails
        QTest::addColumn<QString>("error");
        const auto flipCrc = [](QByteArray& file, const QList<qint64>& starts, int frame) {
            // The byte before the start of the next frame is the last of this frame's CRC. For the
            // last frame the extra entry at the end of `starts` is used.
            file[starts[frame + 1] - 1] = static_cast<char>(file[starts[frame + 1] - 1] ^ 0x10);
        };
        const auto replace = [](QByteArray& file, const QList<qint64>& starts, int frame, const QByteArray& with) {
            // The new frame may differ in length from the old one, after which `starts` no longer
            // fits the frames behind it. Rows with several changes therefore work from the back of
            // the file to the front.
            file.replace(starts[frame], starts[frame + 1] - starts[frame], with);
        };
        const auto setLength = [](QByteArray& file, const QList<qint64>& starts, int frame, quint32 length) {
            // Overwrites the length alone. The CRC is left as it was, so the frame is bad even
            // where the new length would still fit in the file.
            qToLittleEndian(length, file.data() + starts[frame]);
        };
        const QByteArray rejectedRecord = frame(stringKey("bad") + hex("25 01 01 00"));
        const QByteArray badText = frame(stringKey("bad") + hex("04 02000000 C3 28"));
        const QByteArray badKey = frame(hex("02 00000000 00"));
        const QString rejected = u"A dish needs a name."_s;

        QTest::newRow("intact") << true << Damage([](QByteArray file, auto&) { return file; }) << 60 << QString();
        QTest::newRow("intact, keys not all ASCII")
            << false << Damage([](QByteArray file, auto&) { return file; }) << 60 << QString();
        QTest::newRow("CRC broken in the first frame") << true << Damage([=](QByteArray file, auto& starts) {
            flipCrc(file, starts, 0);
            return file;
        }) << 0 << QString();
        QTest::newRow("CRC broken in a middle frame") << true << Damage([=](QByteArray file, auto& starts) {
            flipCrc(file, starts, 31);
            return file;
        }) << 31 << QString();
        QTest::newRow("CRC broken in a middle frame, keys not all ASCII")
            << false << Damage([=](QByteArray file, auto& starts) {
                   flipCrc(file, starts, 31);
                   return file;
               })
            << 31 << QString();
        QTest::newRow("CRC broken in the last frame") << true << Damage([=](QByteArray file, auto& starts) {
            flipCrc(file, starts, 59);
            return file;
        }) << 59 << QString();
        // The damage in frame 45 must not matter: the open ends at frame 12, also when the part
        // with frame 45 is checked by another thread and is finished first.
        QTest::newRow("CRC broken in two frames") << true << Damage([=](QByteArray file, auto& starts) {
            flipCrc(file, starts, 45);
            flipCrc(file, starts, 12);
            return file;
        }) << 12 << QString();
        // Leaves 3 of the 4 bytes of the last length field, so not even the length can be read.
        QTest::newRow("file cut inside the last length field")
            << true << Damage([](QByteArray file, auto& starts) { return file.left(starts[59] + 3); }) << 59
            << QString();
        QTest::newRow("middle length field past the end") << true << Damage([=](QByteArray file, auto& starts) {
            setLength(file, starts, 40, 0x7FFFFFFF);
            return file;
        }) << 40 << QString();
        // A frame has at least 8 bytes, its length and its CRC. A smaller number has to be refused
        // before the size of key and value is worked out from it, which would be negative.
        QTest::newRow("middle length field below 8") << true << Damage([=](QByteArray file, auto& starts) {
            setLength(file, starts, 20, 7);
            return file;
        }) << 20 << QString();
        // The CRC is then looked for one byte too early and does not match. Finding the frame's
        // end from a wrong length must not make the frames behind it count.
        QTest::newRow("middle length field one short") << true << Damage([=](QByteArray file, auto& starts) {
            setLength(file, starts, 20, quint32(starts[21] - starts[20] - 1));
            return file;
        }) << 20 << QString();
        // Frame 30 is sound by its CRC but cannot be decoded, and it comes before the broken one,
        // so the open fails and nothing is cut off.
        QTest::newRow("record rejected in a middle frame, CRC broken after it")
            << true << Damage([=](QByteArray file, auto& starts) {
                   flipCrc(file, starts, 50);
                   replace(file, starts, 30, rejectedRecord);
                   return file;
               })
            << -1 << rejected;
        // The same two faults in the other order: the file ends at frame 10 as far as the open is
        // concerned, so the rejected record behind it must not raise an error.
        QTest::newRow("record rejected in a middle frame, CRC broken before it")
            << true << Damage([=](QByteArray file, auto& starts) {
                   replace(file, starts, 30, rejectedRecord);
                   flipCrc(file, starts, 10);
                   return file;
               })
            << 10 << QString();
        QTest::newRow("record rejected in the first frame, length past the end in the last")
            << true << Damage([=](QByteArray file, auto& starts) {
                   setLength(file, starts, 59, 0x7FFFFFFF);
                   replace(file, starts, 0, rejectedRecord);
                   return file;
               })
            << -1 << rejected;
        // Both frames fail to decode, with different texts. The error has to be that of the
        // earlier frame, whichever thread comes to its own first.
        QTest::newRow("bad text in an early frame, record rejected in a late one")
            << true << Damage([=](QByteArray file, auto& starts) {
                   replace(file, starts, 52, rejectedRecord);
                   replace(file, starts, 8, badText);
                   return file;
               })
            << -1 << u"Invalid UTF-8 text."_s;
        QTest::newRow("record rejected in an early frame, bad key in a late one")
            << true << Damage([=](QByteArray file, auto& starts) {
                   replace(file, starts, 55, badKey);
                   replace(file, starts, 4, rejectedRecord);
                   return file;
               })
            << -1 << rejected;
        QTest::newRow("bad key in an early frame, record rejected in a late one")
            << false << Damage([=](QByteArray file, auto& starts) {
                   replace(file, starts, 55, rejectedRecord);
                   replace(file, starts, 4, badKey);
                   return file;
               })
            << -1 << u"Unsupported key type. Frame might be corrupted."_s;
    }

    void manyThreadOpenAgreesWithOneThread()
    {
        QFETCH(bool, asciiKeys);
        QFETCH(Damage, damage);
        QFETCH(int, liveFrames);
        QFETCH(QString, error);
        const QList<SpreadOp> ops = spreadOps(asciiKeys);
        // Ends up with 61 offsets: frame i reaches from starts[i] to starts[i + 1], and the last
        // one is the size of the file.
        QList<qint64> starts {0};
        {
            BoxStore store(folder());
            registerTestAdapters(store);
            auto box = store.openBox(u"source"_s);
            for (const SpreadOp& op : ops) {
                if (op.value)
                    box->put(op.key, *op.value);
                else
                    box->remove(op.key);
                // Never compacted: every operation's frame stays in the file.
                QVERIFY(box->writeOffset() > starts.last());
                starts.append(box->writeOffset());
            }
        }
        const QByteArray damaged = damage(readFile(path(u"source.box"_s)), starts);

        // What each way of opening makes of the file, and of the file it leaves.
        struct Opened
        {
            // Everything an open can be seen to do, gathered for comparison. The -1 values stay
            // when the open fails, so a failed open cannot be taken for one of an empty box.
            QString error;
            QStringList log;
            QList<std::pair<BoxKey, BoxValue>> entries;
            int deadFrames = -1;
            qint64 writeOffset = -1;
            QByteArray fileAfter;
        };
        // Writes the damaged file anew each time, because an open that recovers shortens it. The
        // limits are given as sizes in bytes: 0 makes even this small file count as large, the
        // largest qint64 rules the feature out.
        const auto open = [&](qint64 fromBytes, int threads, bool seen = false) {
            writeFile(path(u"damaged.box"_s), damaged);
            Opened opened;
            LogCapture log;
            BoxStore store(folder());
            store.setOpenThreads(fromBytes, threads);
            store.setViewFromBytes(seen ? 0 : std::numeric_limits<qint64>::max());
            registerTestAdapters(store);
            try {
                auto box = store.openBox(u"damaged"_s);
                opened.entries = comparable(box->snapshot());
                opened.deadFrames = box->deadFrameCount();
                opened.writeOffset = box->writeOffset();
            } catch (const BoxError& e) {
                opened.error = e.message();
            }
            opened.log = log.lines();
            opened.fileAfter = readFile(path(u"damaged.box"_s));
            return opened;
        };

        // The plain way, one thread and no map, is compared with a model first. The other ways are
        // then compared with it, so that agreeing on a wrong result is ruled out.
        const Opened one = open(std::numeric_limits<qint64>::max(), 1);
        QCOMPARE(one.error, error);
        if (liveFrames >= 0) {
            // The box as the first liveFrames operations left it.
            QMap<BoxKey, BoxValue> expected;
            int dead = 0;
            for (const SpreadOp& op : ops.first(liveFrames)) {
                // An operation on a key that is present, put or removal, makes that key's last
                // frame dead. A put after a removal does not, because the entry was already gone.
                dead += expected.contains(op.key) ? 1 : 0;
                if (op.value)
                    expected.insert(op.key, *op.value);
                else
                    expected.remove(op.key);
            }
            QCOMPARE(one.entries, comparable(expected));
            QCOMPARE(one.deadFrames, dead);
            QCOMPARE(one.writeOffset, starts[liveFrames]);
            QCOMPARE(one.fileAfter, damaged.left(starts[liveFrames]));
            QCOMPARE(one.log.contains(u"Recovering corrupted box."_s), liveFrames < ops.size());
        } else {
            QCOMPARE(one.fileAfter, damaged);
        }

        // Frame runs of a few frames each, borders falling in every key's run of frames; read,
        // and seen in place.
        for (const auto& [threads, seen] : {std::pair {2, false}, {3, false}, {8, false}, {1, true}, {3, true}}) {
            // The log is compared too, so that the recovery is reported once and not by each
            // thread.
            const Opened many = open(0, threads, seen);
            QCOMPARE(many.error, one.error);
            QCOMPARE(many.log, one.log);
            QCOMPARE(many.entries, one.entries);
            QCOMPARE(many.deadFrames, one.deadFrames);
            QCOMPARE(many.writeOffset, one.writeOffset);
            QCOMPARE(many.fileAfter, one.fileAfter);
        }
    }

    void listsNested64DeepAreWrittenAndRead()
    {
        // A null is one level and each list around it one more: 63 lists make 64 levels, which is
        // allowed. The put below adds a list and is refused, by the same limit and the same text
        // as on reading, so nothing can be written that a later open would reject.
        BoxValue value = BoxValue();
        for (int i = 0; i < 63; ++i)
            value = BoxValue(BoxValue::List {value});
        {
            BoxStore store(folder());
            auto box = store.openBox(u"deep"_s);
            box->put(u"ok"_s, value);
            QCOMPARE_BOX_ERROR(box->put(u"too deep"_s, BoxValue::List {value}), u"Value nested too deeply."_s);
            QCOMPARE(box->count(), 1);
        }
        BoxStore store(folder());
        QCOMPARE(store.openBox(u"deep"_s)->get(u"ok"_s), value);
    }

    void badInputNeverCrashes()
    {
        // Random files, and valid encodings with random bytes changed under a valid CRC: the
        // open either recovers or fails with a BoxError; nothing else may happen.
        QRandomGenerator random(20240601);
        BoxValue sample
            = BoxValue::List {BoxValue(dish(u"Soup"_s, 3, dish(u"Bread"_s))), BoxValue(QStringList {u"a"_s, u"b"_s}),
                BoxValue(BoxValue::Map {{BoxValue(u"x"_s), BoxValue(QList<qint64> {1, 2})}}),
                BoxValue(BoxValue::DateTime {5, true}), BoxValue(QByteArray("zz")), BoxValue(QList<bool> {true}),
                BoxValue(QList<double> {1.5}), BoxValue(u"ü"_s)};
        const QByteArray good = encodedFrame(u"sample"_s, &sample);
        // The frame without its 4 bytes of length and 4 of CRC: the key and the value, to be
        // changed and wrapped again by frame().
        const QByteArray body = good.mid(4, good.size() - 8);
        int opened = 0;
        int failed = 0;
        LogCapture quiet;
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes;
            switch (round % 3) {
            case 0: {
                // Files of 0 to 63 random bytes. Hardly one has a fitting CRC, so these exercise
                // recovery, while the other two cases have a valid CRC and get through to the
                // decoder.
                bytes.resize(random.bounded(64));
                for (char& c : bytes)
                    c = static_cast<char>(random.bounded(256));
                break;
            }
            case 1: {
                QByteArray changed = body;
                // One to four bytes are replaced. The key is in this range as well, so its type
                // and length are damaged at times.
                const int changes = 1 + random.bounded(4);
                for (int i = 0; i < changes; ++i)
                    changed[random.bounded(changed.size())] = static_cast<char>(random.bounded(256));
                bytes = frame(changed);
                break;
            }
            case 2: {
                // Keeps a random part of the front and puts 8 random bytes behind it, which makes
                // counts and lengths point past the end.
                QByteArray cut = body.left(random.bounded(body.size()));
                for (int i = 0; i < 8; ++i)
                    cut.append(static_cast<char>(random.bounded(256)));
                bytes = frame(cut);
                break;
            }
            }
            writeFile(path(u"fuzz.box"_s), bytes);
            BoxStore store(folder());
            registerTestAdapters(store);
            try {
                auto box = store.openBox(u"fuzz"_s);
                // Values without records are decoded when first read, so opening alone would not
                // show whether they can be.
                box->snapshot();
                ++opened;
            } catch (const BoxError&) {
                ++failed;
            }
        }
        // Both outcomes occur, so the inputs reach the decoder.
        QVERIFY(opened > 100);
        QVERIFY(failed > 100);
    }

    void checkAtOpenAgreesWithDecoding()
    {
        // Values without records are checked at open and decoded when first read: whatever the
        // decoder makes of a frame (an error, a deletion or a value), the open must agree.
        // Damaged counts, type bytes and texts inside nested values, under a valid CRC.
        QRandomGenerator random(20261216);
        // Nearly every kind of value the writer knows, some nested, but no record: records are
        // decoded at the open and would not test the check.
        const BoxValue sample = BoxValue::List {BoxValue(BoxValue::Map {{BoxValue(u"name"_s), BoxValue(u"Crème"_s)},
                                                    {BoxValue(2), BoxValue(QList<qint64> {1, -2})}}),
            BoxValue(QStringList {u"a"_s, u"ü"_s}), BoxValue(BoxValue::DateTime {5, true}), BoxValue(QByteArray("zz")),
            BoxValue(QList<bool> {true}), BoxValue(QList<double> {1.5}), BoxValue(12.5), BoxValue(7), BoxValue(),
            BoxValue(BoxValue::List {BoxValue(u"x"_s)})};
        const QByteArray good = encodedFrame(u"sample"_s, &sample);
        const QByteArray body = good.mid(4, good.size() - 8);
        // Kinds the sample cannot contain, as the writer refuses or never makes them: references,
        // big integers (a good one and one that is no number) and a date without zone. The last is
        // a text with a character of three bytes.
        const QByteArray others[] = {hex("0C 01000000 01") + "i" + hex("00 07000000"), hex("11 03") + "-12",
            hex("11 02 C3 A9"), hex("10") + doubleBytes(3.5), hex("04 03000000 E2 82 AC")};
        BoxAdapterRegistry noAdapters;
        int values = 0;
        int errors = 0;
        LogCapture quiet;
        for (int round = 0; round < 3000; ++round) {
            // One round in six takes one of these short bodies, where a changed byte is more
            // likely to hit something that matters.
            QByteArray changed = round % 6 == 5 ? stringKey("k") + others[random.bounded(5)] : body;
            const int changes = 1 + random.bounded(3);
            for (int i = 0; i < changes; ++i)
                changed[random.bounded(changed.size())] = static_cast<char>(random.bounded(256));

            QString expectedError;
            std::optional<BoxKey> expectedKey;
            BoxValue expected;
            try {
                BoxReader reader(noAdapters, changed.constData(), changed.size());
                expectedKey = reader.readKey();
                // A key with nothing behind it is a deletion: the box must open and be empty, so
                // no key is expected. If the value throws, the key stays set, but then the open
                // has to fail before it is looked at.
                if (reader.remaining() > 0)
                    reader.readValueInto(expected);
                else
                    expectedKey.reset();
            } catch (const BoxError& e) {
                expectedError = e.message();
            }

            writeFile(path(u"check.box"_s), frame(changed));
            BoxStore store(folder());
            QString error;
            try {
                auto box = store.openBox(u"check"_s);
                QCOMPARE(box->count(), expectedKey ? 1 : 0);
                if (expectedKey) {
                    // Read singly and then as part of all values: both must give what the decoder
                    // gave, and the first read must not disturb the second.
                    QCOMPARE(box->get(*expectedKey), expected);
                    QCOMPARE(box->values(), QList<BoxValue> {expected});
                    ++values;
                }
            } catch (const BoxError& e) {
                error = e.message();
            }
            // Both texts are empty when both succeed, so this one line also catches an open that
            // accepts what the decoder refuses, and the reverse.
            QCOMPARE(error, expectedError);
            if (!error.isEmpty())
                ++errors;
        }
        QVERIFY(values > 300);
        QVERIFY(errors > 300);
    }

    void valuesNotReadYetSurviveWritesAndCompaction_data()
    {
        QTest::addColumn<int>("padding");
        QTest::addColumn<bool>("seen");
        QTest::newRow("small file") << 0 << false;
        // 300 entries with 4000 letters each make a file of about 1.2 million bytes.
        QTest::newRow("large file, read on several threads") << 4000 << false;
        // Its map outlives the compaction's replacement of the file and the clear's truncation.
        QTest::newRow("large file, seen in place") << 4000 << true;
    }

    void valuesNotReadYetSurviveWritesAndCompaction()
    {
        // Entries whose values were not asked for before they were overwritten, removed or moved
        // by a compaction (which replaces the data file), and entries asked for only after.
        QFETCH(int, padding);
        QFETCH(bool, seen);
        // Sets whether files are seen through a map, and hands the store back so that the open can
        // follow in the same expression.
        const auto seeing = [seen](BoxStore& store) {
            store.setViewFromBytes(seen ? 0 : std::numeric_limits<qint64>::max());
            return &store;
        };
        const auto valueOf = [padding](int i, int round) {
            return BoxValue(BoxValue::Map {{BoxValue(u"n"_s), BoxValue(i)}, {BoxValue(u"round"_s), BoxValue(round)},
                {BoxValue(u"text"_s), BoxValue(u"entry %1"_s.arg(i) + QString(padding, QChar(u'a' + i % 26)))}});
        };
        QMap<BoxKey, BoxValue> expected;
        {
            BoxStore store(folder());
            auto box = seeing(store)->openBox(u"later"_s);
            for (int i = 0; i < 300; ++i) {
                box->put(i, valueOf(i, 0));
                expected.insert(i, valueOf(i, 0));
            }
        }
        {
            BoxStore store(folder());
            auto box = seeing(store)->openBox(u"later"_s);
#ifdef Q_OS_LINUX
            QCOMPARE(isMapped(path(u"later.box"_s)), seen);
#endif
            QCOMPARE(box->get(5), valueOf(5, 0));
            // Replaces the even keys 0 to 58 and removes the odd keys 101 to 159, which do not
            // overlap. That is 30 + 30 = 60 dead frames, and 270 entries are left.
            for (int i = 0; i < 30; ++i) {
                box->put(i * 2, valueOf(i * 2, 1));
                expected.insert(i * 2, valueOf(i * 2, 1));
                box->remove(i * 2 + 101);
                expected.remove(i * 2 + 101);
            }
            // 60 dead frames so far; the next overwrite compacts.
            QCOMPARE(box->deadFrameCount(), 60);
            // The 61st dead frame. The share is 61 / 270, about 0.23, so this put compacts while
            // most values have not been decoded yet.
            box->put(299, valueOf(299, 2));
            expected.insert(299, valueOf(299, 2));
            QCOMPARE(box->deadFrameCount(), 0);
            // Key 201 was neither written nor read since the open. Its value must come out right
            // although the file it was read from has been replaced.
            QCOMPARE(box->get(201), valueOf(201, 0));
            QCOMPARE(box->get(101, u"gone"_s), BoxValue(u"gone"_s));
            // Asks for all values at once, which decodes those left over.
            QCOMPARE(box->snapshot(), expected);
            // Every value decoded: the replaced file's map is let go of.
            QVERIFY(!isMapped(path(u"later.box"_s)));
        }
        BoxStore store(folder());
        auto box = seeing(store)->openBox(u"later"_s);
        QCOMPARE(box->snapshot(), expected);
        QCOMPARE(box->values(), expected.values());
        QCOMPARE(box->clear(), int(expected.size()));
        QCOMPARE(box->get(7, u"cleared"_s), BoxValue(u"cleared"_s));
    }

    void settlingAtOpen_data()
    {
        QTest::addColumn<bool>("dataFile");
        QTest::addColumn<bool>("compactionFile");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("log");
        // With both files there, the data file wins and the compaction file goes: the compaction
        // did not come to its rename, so the data file still has everything.
        QTest::newRow("both: compaction file deleted") << true << true << u"from data"_s << QString();
        // A compaction file on its own is taken as the data file, and the log says so.
        QTest::newRow("compaction file alone becomes the data file")
            << false << true << u"from compaction"_s << u"Restoring compacted file."_s;
        QTest::newRow("data file alone") << true << false << u"from data"_s << QString();
        QTest::newRow("neither: empty data file created") << false << false << QString() << QString();
    }

    void settlingAtOpen()
    {
        QFETCH(bool, dataFile);
        QFETCH(bool, compactionFile);
        QFETCH(QString, expected);
        QFETCH(QString, log);
        const BoxValue fromData(u"from data"_s);
        const BoxValue fromCompaction(u"from compaction"_s);
        if (dataFile)
            writeFile(path(u"settle.box"_s), encodedFrame(u"k"_s, &fromData));
        if (compactionFile)
            writeFile(path(u"settle.boxc"_s), encodedFrame(u"k"_s, &fromCompaction));
        LogCapture capture;
        // The folder is given with a separator at its end, and the files must be found at the same
        // paths all the same.
        BoxStore store(folder() + QDir::separator());
        auto box = store.openBox(u"Settle"_s);
        QCOMPARE(capture.lines(), log.isEmpty() ? QStringList() : QStringList {log});
        QCOMPARE(box->count(), expected.isEmpty() ? 0 : 1);
        if (!expected.isEmpty())
            QCOMPARE(box->get(u"k"_s), BoxValue(expected));
        QVERIFY(QFile::exists(path(u"settle.box"_s)));
        QVERIFY(!QFile::exists(path(u"settle.boxc"_s)));
        QVERIFY(QFile::exists(path(u"settle.lock"_s)));
    }

    void compactionThresholds_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("overwrites");
        QTest::addColumn<bool>("compacts");
        // Two limits act together: more than 60 dead frames, and a large enough share of the
        // entries. 61 / 400 is 0.1525 and compacts, 61 / 407 is 0.1499 and does not. Below 61 even
        // a box with a single entry is left alone.
        QTest::newRow("61 dead, 400 entries: compacts") << 400 << 61 << true;
        QTest::newRow("61 dead, 407 entries: does not") << 407 << 61 << false;
        QTest::newRow("60 dead, 1 entry: never") << 1 << 60 << false;
        QTest::newRow("61 dead, 1 entry: compacts") << 1 << 61 << true;
    }

    void compactionThresholds()
    {
        QFETCH(int, entries);
        QFETCH(int, overwrites);
        QFETCH(bool, compacts);
        BoxStore store(folder());
        auto box = store.openBox(u"thresholds"_s);
        for (int i = 0; i < entries; ++i)
            box->put(i, i);
        const qint64 liveSize = box->writeOffset();
        for (int i = 0; i < overwrites; ++i) {
            box->put(i % entries, i % entries);
            // The last overwrite is left out, since it may compact and bring the count back to 0.
            // Before it the count must rise by one each time.
            if (i < overwrites - 1)
                QCOMPARE(box->deadFrameCount(), i + 1);
        }
        QCOMPARE(box->deadFrameCount(), compacts ? 0 : overwrites);
        const qint64 fileSize = QFileInfo(path(u"thresholds.box"_s)).size();
        QCOMPARE(fileSize, box->writeOffset());
        // The overwrites put the same values again, so a compacted file has the size it had before
        // them, and one that is not compacted is larger.
        QCOMPARE(fileSize == liveSize, compacts);
        QVERIFY(!QFile::exists(path(u"thresholds.boxc"_s)));
    }

    void compactionOfAnEmptiedBox()
    {
        BoxStore store(folder());
        auto box = store.openBox(u"emptied"_s);
        // Each turn leaves one dead frame, the put that its removal undid, so 60 turns give 60.
        for (int i = 0; i < 60; ++i) {
            box->put(u"k"_s, i);
            box->remove(u"k"_s);
        }
        QCOMPARE(box->deadFrameCount(), 60);
        box->put(u"k"_s, 1);
        // The 61st dead frame, with no entry left: the share has nothing to be measured against,
        // and the box must compact all the same, down to an empty file.
        box->remove(u"k"_s);
        QCOMPARE(box->deadFrameCount(), 0);
        QCOMPARE(QFileInfo(path(u"emptied.box"_s)).size(), 0);
    }

    void noCompactionAtOpen()
    {
        QByteArray bytes;
        for (int i = 0; i < 100; ++i) {
            const BoxValue value(i);
            bytes += encodedFrame(u"same"_s, &value);
        }
        writeFile(path(u"open.box"_s), bytes);
        BoxStore store(folder());
        auto box = store.openBox(u"open"_s);
        // 100 frames for one key are 99 dead ones, well past the limits. The open only counts them
        // and leaves the file as it is; the next put compacts.
        QCOMPARE(box->deadFrameCount(), 99);
        QCOMPARE(readFile(path(u"open.box"_s)), bytes);
        box->put(u"other"_s, 1);
        QCOMPARE(box->deadFrameCount(), 0);
        QCOMPARE(box->get(u"same"_s), BoxValue(99));
    }

    void compactionKeepsOneFramePerEntryInLastWriteOrder()
    {
        QByteArray expected;
        {
            BoxStore store(folder());
            registerTestAdapters(store);
            auto box = store.openBox(u"compact"_s);
            box->put(u"b"_s, u"first b"_s);
            box->put(u"a"_s, BoxValue(dish(u"Soup"_s, 1)));
            box->put(u"c"_s, QList<qint64> {1, 2});
            box->put(u"b"_s, u"second b"_s);
            box->remove(u"c"_s);
            box->put(7, true);
            // Dead so far are the first b and the removed c. The 60 puts of the counter add 59,
            // which makes 61 at the very last one, so the compaction runs there and the file holds
            // four frames.
            for (int i = 0; i < 60; ++i)
                box->put(u"counter"_s, i);
            QCOMPARE(box->deadFrameCount(), 0);
            // a, b (last written after a), 7, counter: the order of their last frames.
            const BoxValue soup = box->get(u"a"_s);
            const BoxValue secondB(u"second b"_s);
            const BoxValue yes(true);
            const BoxValue last(59);
            // The removed c leaves no trace, not even its deletion frame: once its old frames are
            // gone there is nothing left to cancel.
            expected = encodedFrame(u"a"_s, &soup) + encodedFrame(u"b"_s, &secondB) + encodedFrame(7, &yes)
                + encodedFrame(u"counter"_s, &last);
            QCOMPARE(readFile(path(u"compact.box"_s)), expected);
            QCOMPARE(box->writeOffset(), expected.size());
            box->put(u"after"_s, 1);
        }
        BoxStore store(folder());
        registerTestAdapters(store);
        auto box = store.openBox(u"compact"_s);
        QCOMPARE(box->count(), 5);
        QCOMPARE(box->deadFrameCount(), 0);
        QCOMPARE(box->get(u"a"_s).record<Dish>()->name, u"Soup"_s);
        QCOMPARE(box->get(u"counter"_s), BoxValue(59));
        QCOMPARE(box->get(u"after"_s), BoxValue(1));
        // A put after the compaction goes behind the compacted frames and changes none of them.
        QCOMPARE(readFile(path(u"compact.box"_s)).left(expected.size()), expected);
    }

    void compactionCopiesThroughItsBuffers()
    {
        // Frames larger than the copy buffers, and many small ones across buffer edges.
        QMap<int, QString> latest;
        {
            BoxStore store(folder());
            auto box = store.openBox(u"large"_s);
            for (int i = 0; i < 130; ++i) {
                // Every tenth text is over 70000 units long, the others between 501 and 629, so
                // the copy meets both in one file.
                const QString text = QString((i % 10 == 0) ? 70000 + i : 500 + i, QChar(u'a' + i % 26));
                latest[i % 40] = text;
                box->put(i % 40, text);
            }
            // 130 puts on 40 keys are 90 overwrites. The 61st compacts, and 29 dead frames have
            // come since.
            QCOMPARE(box->deadFrameCount(), 90 - 61);
        }
        BoxStore store(folder());
        auto box = store.openBox(u"large"_s);
        QCOMPARE(box->count(), 40);
        for (auto it = latest.cbegin(); it != latest.cend(); ++it)
            QCOMPARE(box->get(it.key()), BoxValue(it.value()));
    }

    void failedWriteLeavesMemoryAndFileAsBefore_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<qint64>("budget");
        // The budgets end a write before its first byte, within the key, and within the value or
        // the length field. For the removal, 3 bytes are less than the length field of its 14-byte
        // frame.
        QTest::newRow("new key, nothing written") << 0 << qint64 {0};
        QTest::newRow("new key, part of the frame written") << 0 << qint64 {7};
        QTest::newRow("existing key, part written") << 1 << qint64 {12};
        QTest::newRow("remove, part written") << 2 << qint64 {3};
    }

    void failedWriteLeavesMemoryAndFileAsBefore()
    {
        QFETCH(int, operation);
        QFETCH(qint64, budget);
        auto fileSystem = std::make_shared<FailingFileSystem>();
        {
            BoxStore store(folder(), fileSystem);
            auto box = store.openBox(u"fail"_s);
            box->put(u"kept"_s, u"old"_s);
            box->put(u"other"_s, 1);
            // What memory and file look like before the failure. All of it is compared afterwards,
            // because a put changes several things that must go together: the entries, the count
            // of dead frames, the offset and the file.
            const QByteArray before = readFile(path(u"fail.box"_s));
            const auto snapshot = box->snapshot();
            const int dead = box->deadFrameCount();
            const qint64 offset = box->writeOffset();

            fileSystem->faults.writeBudget = budget;
            bool failed = false;
            try {
                if (operation == 0)
                    box->put(u"new"_s, u"a fairly long value"_s);
                else if (operation == 1)
                    box->put(u"kept"_s, u"new value"_s);
                else
                    box->remove(u"kept"_s);
            } catch (const BoxError& e) {
                failed = true;
                QCOMPARE(e.message(), u"Could not write to box \"fail\": No space left on device"_s);
            }
            QVERIFY(failed);
            QCOMPARE(box->snapshot(), snapshot);
            QCOMPARE(box->deadFrameCount(), dead);
            QCOMPARE(box->writeOffset(), offset);
            // The bytes that did reach the disk must be gone again: the file is cut back to the
            // old offset. Otherwise the next frame would stand behind half a frame and be lost at
            // the next open.
            QCOMPARE(readFile(path(u"fail.box"_s)), before);

            fileSystem->faults.writeBudget = -1;
            box->put(u"next"_s, u"sound"_s);
            QCOMPARE(readFile(path(u"fail.box"_s)).left(before.size()), before);
        }
        LogCapture log;
        BoxStore store(folder());
        auto box = store.openBox(u"fail"_s);
        // An empty log means that the open found nothing to recover, so the failed write left no
        // trace.
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->get(u"kept"_s), BoxValue(u"old"_s));
        QCOMPARE(box->get(u"next"_s), BoxValue(u"sound"_s));
    }

    void failedWriteThatCannotBeUndoneBlocksWrites()
    {
        auto fileSystem = std::make_shared<FailingFileSystem>();
        {
            BoxStore store(folder(), fileSystem);
            auto box = store.openBox(u"stuck"_s);
            box->put(u"a"_s, 1);
            // Five bytes of the frame land, and the truncation that should remove them fails as
            // well, so the end of the file is known to be bad.
            fileSystem->faults.writeBudget = 5;
            fileSystem->faults.failTruncate = true;
            QVERIFY_THROWS_EXCEPTION(BoxError, box->put(u"b"_s, 2));
            // The disk works again from here on, but the box must go on refusing: a frame written
            // behind the partial one would not survive the next open. Reading is not affected.
            fileSystem->faults = {};
            const QString blocked
                = u"Box \"stuck\" refuses writes: a failed write could not be undone (No space left on device). Reopen the box."_s;
            QCOMPARE_BOX_ERROR(box->put(u"c"_s, 3), blocked);
            QCOMPARE_BOX_ERROR(box->remove(u"a"_s), blocked);
            QCOMPARE(box->get(u"a"_s), BoxValue(1));
            QCOMPARE(box->count(), 1);
        }
        // The partial frame is cut off at the next open.
        LogCapture log;
        BoxStore store(folder());
        auto box = store.openBox(u"stuck"_s);
        QCOMPARE(log.lines(), QStringList {u"Recovering corrupted box."_s});
        QCOMPARE(box->count(), 1);
        box->put(u"c"_s, 3);
        QCOMPARE(box->count(), 2);
    }

    void failedReadFailsTheOpen_data()
    {
        // The file is read in pieces when it is checked on several threads: a read failing in
        // any of them fails the open as a failed read of the whole file does, and what a read
        // throws comes through as it was thrown.
        QTest::addColumn<int>("threads");
        QTest::addColumn<double>("failFrom"); // share of the file
        QTest::addColumn<bool>("thrown");
        for (const bool thrown : {false, true}) {
            for (const int threads : {1, 4}) {
                const char* how = thrown ? "throws" : "fails";
                QTest::addRow("%d threads, first bytes, %s", threads, how) << threads << 0.0 << thrown;
                // Twelve rows in all: one thread or four, three places, and a read that reports an
                // error or throws.
                QTest::addRow("%d threads, middle, %s", threads, how) << threads << 0.5 << thrown;
                QTest::addRow("%d threads, last byte, %s", threads, how) << threads << 0.9999 << thrown;
            }
        }
    }

    void failedReadFailsTheOpen()
    {
        QFETCH(int, threads);
        QFETCH(double, failFrom);
        QFETCH(bool, thrown);
        {
            BoxStore store(folder());
            auto box = store.openBox(u"broken"_s);
            for (int i = 0; i < 200; ++i)
                box->put(u"key %1"_s.arg(i), u"value %1"_s.arg(i));
        }
        const QByteArray before = readFile(path(u"broken.box"_s));

        auto fileSystem = std::make_shared<FailingFileSystem>();
        // A read that reaches beyond this offset fails. The file has 5980 bytes, so the share
        // 0.9999 gives 5979, and just a read that includes the very last byte is hit; 0 fails each
        // read that asks for data.
        fileSystem->faults.failReadsFrom = qint64(double(before.size()) * failFrom);
        fileSystem->faults.throwFromReads = thrown;
        {
            BoxStore store(folder(), fileSystem);
            // The limit of 0 lets the small file be read on several threads.
            store.setOpenThreads(0, threads);
            QCOMPARE_BOX_ERROR(store.openBox(u"broken"_s),
                thrown ? u"injected read exception"_s : u"Cannot open box \"broken\": Input/output error"_s);
            QVERIFY(!store.isBoxOpen(u"broken"_s));
        }
        // A read error is not damage: had the open taken the unread part for a torn end, it would
        // have cut off sound frames.
        QCOMPARE(readFile(path(u"broken.box"_s)), before);
        // Nothing was left held: the box opens whole once reads work.
        BoxStore store(folder(), fileSystem);
        store.setOpenThreads(0, threads);
        fileSystem->faults = {};
        auto box = store.openBox(u"broken"_s);
        QCOMPARE(box->count(), 200);
        QCOMPARE(box->get(u"key 199"_s), BoxValue(u"value 199"_s));
    }

    void failedCompactionKeepsTheWriteAndRetries_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("logged");
        // The injected read answers 0 bytes, as at the end of a file, and the compaction reports
        // that the file is shorter than it should be.
        QTest::newRow("data file cannot be read whole")
            << 0 << u"Box \"retry\": Could not compact box: Unexpected EOF."_s;
        QTest::newRow("compaction file cannot be written")
            << 1 << u"Box \"retry\": Could not compact box: No space left on device"_s;
        QTest::newRow("rename fails") << 2 << u"Box \"retry\": Could not compact box: injected rename failure"_s;
    }

    void failedCompactionKeepsTheWriteAndRetries()
    {
        QFETCH(int, fault);
        QFETCH(QString, logged);
        auto fileSystem = std::make_shared<FailingFileSystem>();
        {
            BoxStore store(folder(), fileSystem);
            auto box = store.openBox(u"retry"_s);
            box->put(u"steady"_s, u"s"_s);
            // 61 puts on one key leave 60 dead frames, one short of a compaction. The faults are
            // set after this, so they hit the compaction started by the next put.
            for (int i = 0; i < 61; ++i)
                box->put(u"k"_s, i);
            QCOMPARE(box->deadFrameCount(), 60);
            const QByteArray before = readFile(path(u"retry.box"_s));

            if (fault == 0) {
                fileSystem->faults.failReads = true;
            } else if (fault == 1) {
                // The faults go by the end of the path, and a path ending in .boxc does not end in
                // .box. So the put itself succeeds, and the write of the compaction file fails
                // after 10 bytes.
                fileSystem->faults.suffix = u".boxc"_s;
                fileSystem->faults.writeBudget = 10;
            } else {
                fileSystem->faults.failRename = true;
            }
            {
                LogCapture log;
                box->put(u"k"_s, 61); // the write itself succeeds
                QCOMPARE(log.lines(), QStringList {logged});
            }
            QCOMPARE(box->get(u"k"_s), BoxValue(61));
            // The failed compaction leaves the dead frames counted, which is why the next put
            // tries again.
            QCOMPARE(box->deadFrameCount(), 61);
            const QByteArray after = readFile(path(u"retry.box"_s));
            QCOMPARE(after.left(before.size()), before);
            QCOMPARE(after.size(), box->writeOffset());
            // The unfinished compaction file is removed again, although an open would ignore it
            // beside the data file.
            QVERIFY(!QFile::exists(path(u"retry.boxc"_s)));

            fileSystem->faults = {};
            box->put(u"k"_s, 62);
            QCOMPARE(box->deadFrameCount(), 0);
            const BoxValue s(u"s"_s);
            const BoxValue last(62);
            QCOMPARE(readFile(path(u"retry.box"_s)), encodedFrame(u"steady"_s, &s) + encodedFrame(u"k"_s, &last));
        }
        BoxStore store(folder());
        auto box = store.openBox(u"retry"_s);
        QCOMPARE(box->get(u"k"_s), BoxValue(62));
        QCOMPARE(box->count(), 2);
    }

    void clearEmptiesBoxAndFile()
    {
        BoxStore store(folder());
        auto box = store.openBox(u"clear"_s);
        for (int i = 0; i < 5; ++i)
            box->put(i, i);
        box->put(0, 9);
        // Five entries were dropped, although the file held six frames: the answer counts entries.
        QCOMPARE(box->clear(), 5);
        QCOMPARE(box->count(), 0);
        QCOMPARE(box->deadFrameCount(), 0);
        QCOMPARE(QFileInfo(path(u"clear.box"_s)).size(), 0);
        box->put(u"x"_s, 1);
        const BoxValue one(1);
        QCOMPARE(readFile(path(u"clear.box"_s)), encodedFrame(u"x"_s, &one));
        QCOMPARE(box->clear(), 1);
        QCOMPARE(box->clear(), 0);
    }

    void openCloseAndNames()
    {
        // The folders do not exist yet, so opening the box has to make them.
        BoxStore store(folder() + u"/nested/deeper"_s);
        auto box = store.openBox(u"UserDetails"_s);
        // Names are used in lower case, for the box and for its files, so differently written
        // names lead to one box and one lock. An open of a box already open gives the same object.
        QCOMPARE(box->name(), u"userdetails"_s);
        QCOMPARE(store.openBox(u"userdetails"_s), box);
        QCOMPARE(store.box(u"USERDETAILS"_s), box);
        box->put(u"k"_s, 1);
        const QString stem = folder() + u"/nested/deeper/userdetails"_s;
        QVERIFY(QFile::exists(stem + u".box"_s));
        QVERIFY(QFile::exists(stem + u".lock"_s));
#ifdef Q_OS_UNIX
        // 0x0077 covers the bits for group and others in Qt's permission flags: nobody but the
        // owner may read, write or run the file.
        QCOMPARE(QFile::permissions(stem + u".box"_s) & 0x0077, QFileDevice::Permissions());
#endif

        box->close();
        QVERIFY(!QFile::exists(stem + u".lock"_s));
        QVERIFY(!store.isBoxOpen(u"UserDetails"_s));
        QVERIFY(!box->isOpen());

        auto reopened = store.openBox(u"UserDetails"_s);
        // A closed box stays closed. The store makes a new object, and the old pointer goes on
        // answering with an error.
        QVERIFY(reopened != box);
        QCOMPARE(reopened->get(u"k"_s), BoxValue(1));
    }

    void errorTexts_data()
    {
        QTest::addColumn<ErrorCase>("run");
        QTest::addColumn<QString>("error");
        const QString closed = u"Box has already been closed."_s;
        // Makes a box that was open once. The operations on it must fail with the same text, a
        // second close() included.
        const auto closedBox = [](BoxStore& store) {
            auto box = store.openBox(u"gone"_s);
            box->close();
            return box;
        };
        QTest::newRow("get on a closed box") << ErrorCase([=](BoxStore& s, auto&) { closedBox(s)->get(1); }) << closed;
        QTest::newRow("put on a closed box")
            << ErrorCase([=](BoxStore& s, auto&) { closedBox(s)->put(1, 1); }) << closed;
        QTest::newRow("remove on a closed box")
            << ErrorCase([=](BoxStore& s, auto&) { closedBox(s)->remove(1); }) << closed;
        QTest::newRow("clear on a closed box")
            << ErrorCase([=](BoxStore& s, auto&) { closedBox(s)->clear(); }) << closed;
        QTest::newRow("count on a closed box")
            << ErrorCase([=](BoxStore& s, auto&) { closedBox(s)->count(); }) << closed;
        QTest::newRow("snapshot of a closed box")
            << ErrorCase([=](BoxStore& s, auto&) { closedBox(s)->snapshot(); }) << closed;
        QTest::newRow("close of a closed box")
            << ErrorCase([=](BoxStore& s, auto&) { closedBox(s)->close(); }) << closed;
        // The pointer outlives its store, whose destructor closes the box. Using it then is an
        // error that is reported, not an access to something destroyed.
        QTest::newRow("box closed with its store") << ErrorCase([](BoxStore&, const QString& folder) {
            std::shared_ptr<Box> box;
            {
                BoxStore other(folder);
                box = other.openBox(u"other"_s);
            }
            box->get(1);
        }) << closed;
        // The type byte is the id plus 32: 223 gives 255, the largest byte, and 224 would give
        // 256. That is where the upper limit comes from.
        QTest::newRow("type id 224") << ErrorCase([](BoxStore& s, auto&) {
            s.registerAdapter(std::make_shared<AdapterWithId>(224));
        }) << u"TypeId 224 not allowed."_s;
        QTest::newRow("type id -1") << ErrorCase([](BoxStore& s, auto&) {
            s.registerAdapter(std::make_shared<AdapterWithId>(-1));
        }) << u"TypeId -1 not allowed."_s;
        QTest::newRow("type id 223 is allowed")
            << ErrorCase([](BoxStore& s, auto&) { s.registerAdapter(std::make_shared<AdapterWithId>(223)); })
            << QString();
        QTest::newRow("second adapter for a type id") << ErrorCase([](BoxStore& s, auto&) {
            s.registerAdapter(std::make_shared<AdapterWithId>(0));
            s.registerAdapter(std::make_shared<AdapterWithId>(0));
        }) << u"There is already a TypeAdapter for typeId 0."_s;
        QTest::newRow("record without adapter") << ErrorCase([](BoxStore& s, auto&) {
            s.openBox(u"w"_s)->put(1, BoxValue(std::make_shared<Unregistered>()));
        }) << u"Cannot write, unknown type: Unregistered. Did you forget to register an adapter?"_s;
        // The record is found while the list is being encoded, after its first element. The frame
        // must be dropped as a whole, which the test checks by the empty file.
        QTest::newRow("record without adapter inside a list") << ErrorCase([](BoxStore& s, auto&) {
            s.openBox(u"w"_s)->put(1, BoxValue::List {1, BoxValue(std::make_shared<Unregistered>())});
        }) << u"Cannot write, unknown type: Unregistered. Did you forget to register an adapter?"_s;
        QTest::newRow("big integer is never written")
            << ErrorCase([](BoxStore& s, auto&) { s.openBox(u"w"_s)->put(1, BoxValue::BigInteger {u"1"_s}); })
            << u"Cannot write, unknown type: BigInteger. Did you forget to register an adapter?"_s;
        QTest::newRow("references are never written") << ErrorCase([](BoxStore& s, auto&) {
            s.openBox(u"w"_s)->put(1, BoxValue::ReferenceList {u"items"_s, {}});
        }) << u"Cannot write, unknown type: ReferenceList. Did you forget to register an adapter?"_s;
        QTest::newRow("text with a lone surrogate")
            << ErrorCase([](BoxStore& s, auto&) { s.openBox(u"w"_s)->put(1, QString(QChar(0xDC00))); })
            << u"Cannot write text that is not valid Unicode (a lone surrogate)."_s;
        QTest::newRow("integer key out of range")
            << ErrorCase([](BoxStore& s, auto&) { s.openBox(u"w"_s)->put(qint64 {-5}, 1); })
            << u"Integer key -5 is out of range: keys run from 0 to 4294967295."_s;
        QTest::newRow("string key too long")
            << ErrorCase([](BoxStore& s, auto&) { s.openBox(u"w"_s)->put(QString(256, u'k'), 1); })
            << u"String key is longer than 255 bytes of UTF-8."_s;
        // The message gives the name as it was asked for, with its capital letter, not in the form
        // used for the file.
        QTest::newRow("box not open") << ErrorCase([](BoxStore& s, auto&) { s.box(u"Printer"_s); })
                                      << u"Box \"Printer\" is not open."_s;
        QTest::newRow("box name with a path")
            << ErrorCase([](BoxStore& s, auto&) { s.openBox(u"../up"_s); }) << u"Box name \"../up\" not allowed."_s;
    }

    void errorTexts()
    {
        QFETCH(ErrorCase, run);
        QFETCH(QString, error);
        BoxStore store(folder());
        // A row without an expected error compares the empty text, so it passes when nothing is
        // thrown.
        QCOMPARE_BOX_ERROR(run(store, folder()), error);
        // A refused put writes nothing.
        if (store.isBoxOpen(u"w"_s)) {
            QCOMPARE(store.box(u"w"_s)->count(), 0);
            QCOMPARE(QFileInfo(path(u"w.box"_s)).size(), 0);
        }
    }

    void lockRefusesSecondOpenerInThisProcess()
    {
        BoxStore first(folder());
        auto box = first.openBox(u"Printer"_s);
        // Two stores in one process, where a lock kept per process would let the second one in.
        // The refusal must hold here too.
        BoxStore second(folder());
        QCOMPARE_BOX_ERROR(
            second.openBox(u"printer"_s), u"Cannot open box \"printer\": the lock file is held by another opener."_s);
        QVERIFY(!second.isBoxOpen(u"printer"_s));
        // The refused opener leaves the holder's lock file alone.
        QVERIFY(QFile::exists(path(u"printer.lock"_s)));
        box->close();
        QCOMPARE(second.openBox(u"printer"_s)->count(), 0);
    }

    void lockRefusesSecondProcess()
    {
        const QString self = QCoreApplication::applicationFilePath();
        // Another process holds the box: this one is refused until it lets go.
        {
            QProcess holder;
            // Starts this same program in its holding mode, as main() sorts out by the arguments.
            holder.start(self, {u"--hold-box"_s, folder(), u"Printer"_s});
            QVERIFY(holder.waitForReadyRead(10000));
            QCOMPARE(holder.readLine().trimmed(), QByteArray("opened"));
            BoxStore store(folder());
            QCOMPARE_BOX_ERROR(store.openBox(u"Printer"_s),
                u"Cannot open box \"printer\": the lock file is held by another opener."_s);
            // The end of its input lets the holder return from its wait, close the box and leave
            // normally, which removes the lock file.
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(10000));
            QCOMPARE(holder.exitCode(), 0);
            QVERIFY(!QFile::exists(path(u"printer.lock"_s)));
            store.openBox(u"Printer"_s)->put(u"paperSize"_s, 58);
        }
        // This process holds it: the other process is refused.
        {
            BoxStore store(folder());
            auto box = store.openBox(u"Printer"_s);
            QProcess other;
            other.start(self, {u"--hold-box"_s, folder(), u"printer"_s});
            QVERIFY(other.waitForFinished(10000));
            QCOMPARE(other.exitCode(), 3);
            QVERIFY(other.readAll().startsWith("refused: Cannot open box \"printer\""));
            QCOMPARE(box->get(u"paperSize"_s), BoxValue(58));
        }
        // A holder that dies leaves a stale lock file but no lock.
        {
            QProcess holder;
            holder.start(self, {u"--hold-box"_s, folder(), u"Printer"_s});
            QVERIFY(holder.waitForReadyRead(10000));
            // Killed, the holder cannot clean up, so its lock file stays. The system drops the
            // lock itself with the process, so the file's mere presence must not keep others out.
            holder.kill();
            QVERIFY(holder.waitForFinished(10000));
            QVERIFY(QFile::exists(path(u"printer.lock"_s)));
            BoxStore store(folder());
            QCOMPARE(store.openBox(u"Printer"_s)->get(u"paperSize"_s), BoxValue(58));
        }
    }

    // A writer killed at random moments, a few hundred times, over a box that compacts now and
    // then: every open succeeds and holds every operation the writer had acknowledged. Only the
    // one operation under way at the kill may or may not be there.
    void killedWriterKeepsEveryAcknowledgedOperation()
    {
        // A different seed in each run, unlike the other random tests: where a kill lands depends
        // on timing anyway, so a fixed seed would not bring a failure back.
        auto* random = QRandomGenerator::global();
        QMap<QString, qint64> acknowledged;
        qint64 next = 0;
        for (int kill = 0; kill < 300; ++kill) {
            int pipeEnds[2];
            QCOMPARE(::pipe(pipeEnds), 0);
            // A forked writer starts in a moment, so a few hundred kills take seconds.
            const pid_t writer = ::fork();
            QVERIFY(writer >= 0);
            if (writer == 0) {
                ::close(pipeEnds[0]);
                // Starts at the first operation that was not acknowledged. If that one had reached
                // the file before the last kill, it is simply done twice with the same result.
                churn(folder(), next, pipeEnds[1]);
            }
            ::close(pipeEnds[1]);
            // Now and then a kill while the box is still opening; else after some acknowledgements.
            const qint64 wanted = random->bounded(8) == 0 ? 0 : random->bounded(1, 60);
            QByteArray read;
            char buffer[4096];
            while (read.count('\n') < wanted) {
                const auto got = ::read(pipeEnds[0], buffer, sizeof buffer);
                // The end of the pipe or an error means that the writer is gone; the check of its
                // status below reports why.
                if (got <= 0)
                    break;
                read.append(buffer, got);
            }
            ::kill(writer, SIGKILL);
            int status = 0;
            // From here on the writer can add nothing more. The rest of the pipe is read after
            // this, so no operation acknowledged in the last moment is missed. That loop ends
            // because the parent closed its own copy of the write end.
            QCOMPARE(::waitpid(writer, &status, 0), writer);
            for (qint64 got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
                read.append(buffer, got);
            ::close(pipeEnds[0]);
            QVERIFY2(WIFSIGNALED(status), read.constData());

            for (const QByteArray& line : read.split('\n')) {
                if (line.isEmpty())
                    continue;
                const qint64 n = line.toLongLong();
                // The numbers must follow on without a gap, across the kills as well. This ties
                // the lines to the steps that churnStep() works out.
                QCOMPARE(n, next);
                const ChurnStep step = churnStep(n);
                if (step.value)
                    acknowledged.insert(step.key, *step.value);
                else
                    acknowledged.remove(step.key);
                ++next;
            }

            BoxStore store(folder());
            std::shared_ptr<Box> box;
            try {
                box = store.openBox(u"churn"_s);
            } catch (const BoxError& e) {
                QFAIL(qPrintable(u"kill %1: the box does not open: %2"_s.arg(kill).arg(e.message())));
            }
            QMap<QString, qint64> stored;
            for (const auto& [key, value] : box->snapshot().asKeyValueRange())
                stored.insert(key.text(), value.get<qint64>());
            // The operation under way may have reached the file before the kill.
            QMap<QString, qint64> withNext = acknowledged;
            // `next` is now the first number not acknowledged, the one operation the writer may
            // have been in the middle of.
            const ChurnStep inFlight = churnStep(next);
            if (inFlight.value)
                withNext.insert(inFlight.key, *inFlight.value);
            else
                withNext.remove(inFlight.key);
            QVERIFY2(stored == acknowledged || stored == withNext,
                qPrintable(u"kill %1 after operation %2: the box does not hold what was acknowledged"_s.arg(kill).arg(
                    next - 1)));
            // The next writer needs the lock, so the box must be closed before the fork.
            box->close();
        }
        // The churn went far enough for compactions to run between the kills.
        QVERIFY(next > 1000);
    }

    // Reads never touch the disk after open. A large box opened as the terminal opens it (the
    // store's own thresholds), its values not asked for yet, and then its data file cut short
    // behind its back, as a copy of a backup over the folder or a failing disk would: the values
    // are still answered from memory (in a forked child, which a fault would kill).
    void valuesAreAnsweredFromMemoryAfterOpen()
    {
        const auto valueOf
            = [](int i) { return BoxValue(u"entry %1 "_s.arg(i) + QString(3000, QChar(u'a' + i % 26))); };
        {
            BoxStore store(folder());
            auto box = store.openBox(u"large"_s);
            for (int i = 0; i < 600; ++i)
                box->put(i, valueOf(i));
        }
        // Makes sure that the file is above 1 MiB: 600 texts of over 3000 letters are 1.8 million
        // bytes.
        QVERIFY(QFileInfo(path(u"large.box"_s)).size() >= (1 << 20));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            int code = 0;
            try {
                BoxStore store(folder());
                auto box = store.openBox(u"large"_s);
                // Empties the file while the box is open. A box that still read through a map of
                // it would now touch pages without a file behind them, which raises SIGBUS and
                // ends the process.
                if (::truncate(QFile::encodeName(folder() + u"/large.box"_s).constData(), 0) != 0)
                    ::_exit(5);
                for (int i = 0; i < 600; ++i) {
                    // None of these values was asked for before the file was emptied. The loop
                    // goes on after a wrong one, and the exit code 10 tells the parent.
                    if (box->get(i) != valueOf(i))
                        code = 10;
                }
            } catch (const BoxError& e) {
                std::cerr << "failed: " << e.what() << std::endl;
                code = 11;
            }
            ::_exit(code);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // A signal is told apart from a wrong exit code, as it means that a read went to the file
        // after all.
        QVERIFY2(WIFEXITED(status), qPrintable(u"killed by signal %1"_s.arg(WTERMSIG(status))));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // The process stopped at each file call of a run of puts, removals, a clear, compactions and
    // reopens in turn (a write stopped halfway): the next open succeeds, leaves no compaction file
    // and holds every step acknowledged before the stop, and the step under way either whole or
    // not at all. Read back with and without a map of the file, on one thread and on several.
    void crashAtEveryFileSystemCall()
    {
        const QList<RunStep> steps = crashRun();
        {
            // The run compacts several times: a count of dead frames over 60 drops to 0 at a write.
            BoxStore store(folder());
            auto box = store.openBox(u"crash"_s);
            int compactions = 0;
            for (const RunStep& step : steps) {
                // Taken before the step, so that a drop to 0 can be seen after it. Reopen steps do
                // nothing in this first run, which is here to show that the list of steps is long
                // enough to compact at least twice.
                const int dead = box->deadFrameCount();
                if (step.kind == RunStep::Put)
                    box->put(step.key, BoxValue(step.value));
                else if (step.kind == RunStep::Remove)
                    box->remove(step.key);
                else if (step.kind == RunStep::Clear)
                    box->clear();
                // A clear brings the count to 0 as well and must not be taken for a compaction.
                if (dead >= 60 && box->deadFrameCount() == 0 && step.kind != RunStep::Clear)
                    ++compactions;
            }
            QVERIFY(compactions >= 2);
        }
        // Starts at 1, the number of the first counted call. There is no upper limit in the code:
        // the loop ends when a child gets through all steps, so it follows a change in the number
        // of file calls by itself.
        for (qint64 crashAt = 1;; ++crashAt) {
            // Empties the folder, so that each child starts from nothing and the count of its
            // calls means the same as in the turn before.
            init();
            int pipeEnds[2];
            QCOMPARE(::pipe(pipeEnds), 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                ::close(pipeEnds[0]);
                runUntilCrash(folder(), crashAt, pipeEnds[1]);
            }
            ::close(pipeEnds[1]);
            qsizetype acknowledged = 0;
            char buffer[512];
            // Reads until the child has ended and the pipe is empty, and counts a finished step
            // per byte. It relies on the parent having closed its write end above.
            for (qint64 got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
                acknowledged += got;
            ::close(pipeEnds[0]);
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status));
            if (WEXITSTATUS(status) == 0) {
                QCOMPARE(acknowledged, steps.size());
                break; // the run ended before its crashAt-th call
            }
            QCOMPARE(WEXITSTATUS(status), CrashingFileSystem::crashExitCode);

            QMap<BoxKey, BoxValue> before;
            for (qsizetype i = 0; i < acknowledged; ++i)
                applyStep(before, steps[i]);
            // Two states are allowed: the acknowledged steps alone, or with the next one. Steps 0
            // to 4 acknowledged means that step 5 was under way, and a mixture, such as half a
            // clear, matches neither.
            QMap<BoxKey, BoxValue> after = before;
            if (acknowledged < steps.size())
                applyStep(after, steps[acknowledged]);

            BoxStore store(folder());
            // Every second turn uses a map and every third several threads, so within six turns
            // all four combinations occur. Neighbouring crash points are mostly much alike, which
            // makes the spread worthwhile.
            store.setViewFromBytes(crashAt % 2 == 0 ? 0 : std::numeric_limits<qint64>::max());
            if (crashAt % 3 == 0)
                store.setOpenThreads(0, 4);
            std::shared_ptr<Box> box;
            try {
                box = store.openBox(u"crash"_s);
            } catch (const BoxError& e) {
                QFAIL(qPrintable(u"stopped at call %1: the box does not open: %2"_s.arg(crashAt).arg(e.message())));
            }
            const QMap<BoxKey, BoxValue> stored = box->snapshot();
            QVERIFY2(stored == before || stored == after,
                qPrintable(u"stopped at call %1, after %2 steps"_s.arg(crashAt).arg(acknowledged)));
            QVERIFY(!QFile::exists(path(u"crash.boxc"_s)));
            // The file ends with the last whole frame: the half frame of a stopped write has been
            // cut off.
            QCOMPARE(QFileInfo(path(u"crash.box"_s)).size(), box->writeOffset());
            box->put(u"after"_s, 1);
            box->close();
            // The box must be fit for use after the recovery, not just readable: a put and another
            // open show that new frames land in a sound place.
            QCOMPARE(BoxStore(folder()).openBox(u"crash"_s)->get(u"after"_s), BoxValue(1));
        }
    }

    // A write refused by the real file system (the process's file size limit, which fails a write
    // as a full disk does, after the bytes that fit): the put fails, and memory and the file are as
    // before it; the next put and the next open are sound.
    void fileSizeLimitFailsTheWriteOnly()
    {
        {
            BoxStore store(folder());
            auto box = store.openBox(u"limit"_s);
            for (int i = 0; i < 10; ++i)
                box->put(i, QString(100, u'a'));
        }
        const qint64 before = QFileInfo(path(u"limit.box"_s)).size();
        const QByteArray bytesBefore = readFile(path(u"limit.box"_s));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Past the limit a write fails with EFBIG instead of the process being stopped.
            ::signal(SIGXFSZ, SIG_IGN);
            int code = 0;
            try {
                BoxStore store(folder());
                auto box = store.openBox(u"limit"_s);
                rlimit limit {};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                // Lowers the soft limit and keeps the hard one, so that the process may raise it
                // again further down.
                rlimit lowered = limit;
                lowered.rlim_cur = rlim_t(before + 50); // half of the frame fits
                ::setrlimit(RLIMIT_FSIZE, &lowered);
                try {
                    // The frame needs 4 + 5 + 205 + 4 = 218 bytes, more than the 50 left under the
                    // limit, so the write cannot be completed.
                    box->put(u"big"_s, QString(200, u'b'));
                    code = 10; // reported as written
                } catch (const BoxError& e) {
                    if (e.message() != u"Could not write to box \"limit\": File too large"_s)
                        code = 11;
                }
                // The codes from 10 to 14 name the check that failed, since the child cannot use
                // the macros of the test. A later failure replaces an earlier code.
                if (box->count() != 10 || box->get(u"big"_s) != BoxValue() || box->writeOffset() != before)
                    code = 12;
                if (readFile(folder() + u"/limit.box"_s) != bytesBefore)
                    code = 13;
                ::setrlimit(RLIMIT_FSIZE, &limit);
                // With the old limit back, the put has to go through in the same box, without a
                // reopen.
                box->put(u"next"_s, 1);
            } catch (const BoxError& e) {
                std::cerr << "failed: " << e.what() << std::endl;
                code = 14;
            }
            ::_exit(code);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        LogCapture log;
        BoxStore store(folder());
        auto box = store.openBox(u"limit"_s);
        QVERIFY(log.lines().isEmpty());
        // The ten old entries and "next". The empty log above shows that the refused frame left
        // nothing to recover.
        QCOMPARE(box->count(), 11);
        QCOMPARE(box->get(u"next"_s), BoxValue(1));
        QCOMPARE(box->get(u"big"_s), BoxValue());
    }

    void randomOperationsAgreeWithAModel_data()
    {
        QTest::addColumn<quint32>("seed");
        // Twelve fixed seeds, each its own row, so a failure names the seed that brings it back.
        for (quint32 seed = 1; seed <= 12; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }

    // Puts, removals, clears and reads in random order, with writes that now and then fail part
    // way (and now and then cannot be undone, after which the box refuses writes), and reopens
    // with and without a map, on one thread or several: memory agrees with a model of the entries
    // after every failure and every reopen.
    void randomOperationsAgreeWithAModel()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        auto fileSystem = std::make_shared<FailingFileSystem>();
        QMap<BoxKey, BoxValue> model;
        for (int round = 0; round < 60; ++round) {
            BoxStore store(folder(), fileSystem);
            store.setViewFromBytes(random.bounded(2) ? 0 : std::numeric_limits<qint64>::max());
            if (random.bounded(2))
                store.setOpenThreads(0, 4);
            auto box = store.openBox(u"model"_s);
            // The model lives on over the rounds, so this compares what the new open read from the
            // file with what earlier rounds did, whichever way of opening was drawn.
            QCOMPARE(box->snapshot(), model);
            const int operations = int(random.bounded(200));
            for (int i = 0; i < operations; ++i) {
                const int what = int(random.bounded(100));
                // One operation in twenty meets a disk that is nearly full, with 0 to 29 bytes
                // left. In a quarter of these the truncation fails too; if the write then fails
                // part way, the box refuses writes until the next round opens it again.
                if (random.bounded(20) == 0) {
                    fileSystem->faults.writeBudget = random.bounded(30);
                    fileSystem->faults.failTruncate = random.bounded(4) == 0;
                }
                const BoxKey key = randomKey(random);
                bool failed = false;
                try {
                    // Of a hundred operations about 60 are puts, 35 removals, 2 clears and 3
                    // reads.
                    if (what < 60) {
                        const BoxValue value = randomValue(random);
                        // The box goes first: if it throws, the line for the model is skipped, and
                        // the model stays as the box should have stayed.
                        box->put(key, value);
                        model.insert(key, value);
                    } else if (what < 95) {
                        box->remove(key);
                        model.remove(key);
                    } else if (what < 97) {
                        box->clear();
                        model.clear();
                    } else {
                        QCOMPARE(box->get(key), model.value(key));
                    }
                } catch (const BoxError&) {
                    failed = true;
                }
                // Lifted after each operation, so a fault meets one operation at most, and later
                // failures in the round come from a box that has stopped taking writes.
                fileSystem->faults = {};
                // Writes go on after a failure: they must not land after what it left behind.
                if (failed)
                    QCOMPARE(box->snapshot(), model);
            }
            QCOMPARE(box->snapshot(), model);
            QVERIFY(!QFile::exists(path(u"model.boxc"_s)));
        }
    }

    // Processes that open and close one box as fast as they can: a lock taken on a lock file
    // that its last holder had already deleted would let two of them in at once.
    void lockHoldsWhileOthersOpenAndClose()
    {
        const QString self = QCoreApplication::applicationFilePath();
        constexpr int rounds = 1500;
        std::vector<std::unique_ptr<QProcess>> counters;
        // Two processes with 1500 rounds each. The right total is 3000; a smaller one means that
        // both held the box at some moment and one count was written over.
        for (int i = 0; i < 2; ++i) {
            counters.push_back(std::make_unique<QProcess>());
            counters.back()->start(self, {u"--count-up"_s, folder(), QString::number(rounds)});
        }
        for (const auto& counter : counters) {
            QVERIFY(counter->waitForFinished(120000));
            QVERIFY2(counter->exitCode() == 0, counter->readAll().constData());
        }
        BoxStore store(folder());
        // Opened after both have ended, which also shows that the last one let go of the lock.
        QCOMPARE(store.openBox(u"counter"_s)->get(u"n"_s), BoxValue(qint64(2 * rounds)));
    }
};

int main(int argc, char** argv)
{
    // The helper modes are sorted out first, since the tests start this same program again. Each
    // helper makes its own QCoreApplication, of which a process may have just one at a time, so
    // the one below must not exist yet.
    if (argc == 4 && qstrcmp(argv[1], "--hold-box") == 0)
        return holdBox(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--count-up") == 0)
        return countUp(argc, argv);
    QCoreApplication app(argc, argv);
    TestBoxStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_box_store.moc"
