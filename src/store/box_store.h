#pragma once

// The box store: one folder of boxes, the record adapters they are decoded with, and the
// boxes open in this process, remembered by lower-cased name. Synchronous, for one thread (an
// open checks a large data file on threads of its own, and returns once they are done).
// Every failure throws BoxError carrying the store's text.

#include "store/box.h"
#include "store/box_adapter.h"
#include "store/box_file.h"

#include <QHash>
#include <QString>

#include <limits>
#include <memory>

class BoxStore
{
public:
    explicit BoxStore(const QString& folder, std::shared_ptr<BoxFileSystem> fileSystem = BoxFileSystem::standard());
    // Closes every box still open.
    ~BoxStore();
    BoxStore(const BoxStore&) = delete;
    BoxStore& operator=(const BoxStore&) = delete;

    // Registers before any box is opened, since opening checks or decodes every record.
    // Throws "TypeId N not allowed." or "There is already a TypeAdapter for typeId N.".
    void registerAdapter(std::shared_ptr<const BoxAdapter> adapter);
    const BoxAdapterRegistry& adapters() const { return m_adapters; }

    // The open box of that name, opening it first when it is not open yet. A failed open
    // (lock held elsewhere, undecodable frame, file error) leaves nothing open.
    std::shared_ptr<Box> openBox(const QString& name);
    // The open box of that name; throws when none is open.
    std::shared_ptr<Box> box(const QString& name) const;
    bool isBoxOpen(const QString& name) const;

    // The folder without a trailing separator.
    const QString& folder() const { return m_folder; }

    // An open checks the frames of a data file of at least fromBytes on up to `threads` threads,
    // and those of a smaller file on its own thread. Lowered by tests, so that small files take
    // the many-thread path.
    void setOpenThreads(qint64 fromBytes, int threads);
    qint64 openThreadsFromBytes() const { return m_openThreadsFromBytes; }
    int openThreads() const { return m_openThreads; }
    // An open sees a data file of at least fromBytes in place, where its file system can, rather
    // than read it into memory of its own. Never, unless set: a box answers every read from memory
    // once open, and a value not yet decoded would be read from the file's pages when first asked
    // for, long after the open; a data file cut short behind the box's back (a backup copied over
    // the folder) or a disk fault under the map then kills the process at that read, where a read
    // at open fails the open. Set by tests and the fuzzer, which see files in place too.
    void setViewFromBytes(qint64 fromBytes) { m_viewFromBytes = fromBytes; }
    qint64 viewFromBytes() const { return m_viewFromBytes; }

private:
    friend class Box;
    void forget(const QString& name);

    QString m_folder;
    std::shared_ptr<BoxFileSystem> m_fileSystem;
    BoxAdapterRegistry m_adapters;
    QHash<QString, std::shared_ptr<Box>> m_boxes;
    // Below a megabyte, starting threads would cost about what they save.
    qint64 m_openThreadsFromBytes = 1 << 20;
    int m_openThreads;
    qint64 m_viewFromBytes = std::numeric_limits<qint64>::max();
};
