// Opening a box from arbitrary file bytes, with the terminal's record adapters: the open either
// succeeds, dropping a damaged end, or fails with BoxError; every value of an opened box can
// be read; the repaired file opens again to the same entries; and a write after the open lands.

#include "fuzz_entry.h"

#include "model/adapters/box_adapters.h"
#include "store/box_store.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Opens the box, reads every value and answers its keys; nothing when the open is refused.
std::optional<QList<BoxKey>> openAndRead(const QString& folder)
{
    BoxStore store(folder);
    registerBoxAdapters(store);
    try {
        const std::shared_ptr<Box> box = store.openBox(u"fuzz"_s);
        QList<BoxKey> keys;
        for (const auto& [key, value] : box->snapshot().asKeyValueRange()) {
            keys.append(key);
            (void)value.isNull();
        }
        (void)box->values();
        box->close();
        return keys;
    } catch (const BoxError&) {
        return std::nullopt;
    }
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

    const std::optional<QList<BoxKey>> first = openAndRead(dir.path());
    if (!first)
        return 0;
    // The open cut a damaged end off: the file now opens as it is, to the same entries.
    const std::optional<QList<BoxKey>> second = openAndRead(dir.path());
    if (second != first)
        fuzzFault("a repaired box opens to other entries");

    BoxStore store(dir.path());
    registerBoxAdapters(store);
    try {
        const std::shared_ptr<Box> box = store.openBox(u"fuzz"_s);
        box->put(u"written after the open"_s, 1);
        box->close();
    } catch (const BoxError&) {
        fuzzFault("a box that opened refuses a plain write");
    }
    const std::optional<QList<BoxKey>> third = openAndRead(dir.path());
    if (!third || !third->contains(BoxKey(u"written after the open"_s)))
        fuzzFault("a write after the open is lost");
    return 0;
}
