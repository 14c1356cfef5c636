// Opening a box from arbitrary file bytes, with the terminal's record adapters: the open either
// succeeds, dropping a damaged end, or fails with BoxError; every value of an opened box can
// be read; the repaired file opens again to the same entries; and a write after the open lands.
// The input's length picks how the first open reads the file (seen in place through a map, or
// read into memory; its frames checked on one thread or three), as a large file at start-up is,
// and the second open reads it the other way, so that both ways must agree on every input.

#include "fuzz_entry.h"

#include "model/adapters/box_adapters.h"
#include "store/box_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

struct OpenWay
{
    bool seen = false;
    bool threads = false;
};

void openThisWay(BoxStore& store, OpenWay way)
{
    store.setViewFromBytes(way.seen ? 0 : std::numeric_limits<qint64>::max());
    if (way.threads)
        store.setOpenThreads(0, 3);
}

// Opens the box, reads every value and answers each key with its value encoded again (records
// compare by identity, their bytes do not); nothing when the open is refused.
std::optional<QList<std::pair<BoxKey, QByteArray>>> openAndRead(const QString& folder, OpenWay way)
{
    BoxStore store(folder);
    openThisWay(store, way);
    registerBoxAdapters(store);
    std::shared_ptr<Box> box;
    try {
        box = store.openBox(u"fuzz"_s);
    } catch (const BoxError&) {
        return std::nullopt;
    }
    // Values left undecoded at the open were checked then: each of them decodes.
    QMap<BoxKey, BoxValue> values;
    try {
        values = box->snapshot();
        (void)box->values();
    } catch (const BoxError&) {
        fuzzFault("a value of an opened box cannot be read");
    }
    box->close();
    // A kind the writer never picks (a big integer, a list of references) is read but cannot be
    // written: such a value stands as its error.
    QList<std::pair<BoxKey, QByteArray>> entries;
    for (const auto& [key, value] : values.asKeyValueRange()) {
        BoxWriter writer(store.adapters());
        try {
            writer.writeValue(value);
            entries.append({key, writer.bytes()});
        } catch (const BoxError& error) {
            entries.append({key, error.message().toUtf8()});
        }
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString boxFile = dir.filePath(u"fuzz.box"_s);
    QFile::remove(dir.filePath(u"fuzz.boxc"_s));
    {
        QFile file(boxFile);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fuzzFault("cannot write the box file");
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    const OpenWay way {(size & 1) != 0, (size & 2) != 0};
    const auto first = openAndRead(dir.path(), way);
    if (!first)
        return 0;
    // The open cut a damaged end off: the file now opens as it is, to the same entries, also
    // when it is read the other way.
    const auto second = openAndRead(dir.path(), {!way.seen, !way.threads});
    if (second != first)
        fuzzFault("a repaired box opens to other entries or values");

    BoxStore store(dir.path());
    openThisWay(store, way);
    registerBoxAdapters(store);
    try {
        const std::shared_ptr<Box> box = store.openBox(u"fuzz"_s);
        box->put(u"written after the open"_s, 1);
        box->close();
    } catch (const BoxError&) {
        fuzzFault("a box that opened refuses a plain write");
    }
    const auto third = openAndRead(dir.path(), way);
    const auto written = [](const std::pair<BoxKey, QByteArray>& entry) {
        return entry.first == BoxKey(u"written after the open"_s);
    };
    if (!third || std::none_of(third->begin(), third->end(), written))
        fuzzFault("a write after the open is lost");
    return 0;
}
