#pragma once

// An open box: a named collection of key-value entries, all held in memory and kept on disk
// as an append-only log of frames in one data file. Reads are answered from memory; a put or
// remove returns once its frame is written to the data file (no flush to the device). Not
// thread-safe: use a box from one thread.
//
// Every failure throws BoxError. A failed write leaves the entries, the dead frame count and
// the data file as they were before it.

#include "store/box_adapter.h"
#include "store/box_error.h"
#include "store/box_file.h"
#include "store/box_lock.h"
#include "store/box_value.h"

#include <QList>
#include <QMap>
#include <QString>

#include <map>
#include <memory>
#include <memory_resource>

class BoxStore;

class Box
{
public:
    ~Box();
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    // The lower-cased name, which is also the stem of the box's file names.
    const QString& name() const { return m_name; }
    bool isOpen() const { return m_open; }

    // The stored value, or defaultValue when the key is absent (the default is not stored).
    // A record comes back as the very object held by the box.
    BoxValue get(const BoxKey& key, const BoxValue& defaultValue = {}) const;
    void put(const BoxKey& key, const BoxValue& value);
    // Writes a deletion frame when the key is present; does nothing when it is absent.
    void remove(const BoxKey& key);
    // Empties the box and its data file; answers the number of entries removed.
    int clear();
    int count() const;
    // All entries in key order: integer keys first, then strings by UTF-16 code units.
    QMap<BoxKey, BoxValue> snapshot() const;
    QList<BoxValue> values() const;
    // Closes the files, deletes the lock file and forgets the box in its store.
    void close();

    // Frames in the data file that no longer carry a live entry.
    int deadFrameCount() const;
    // The data file's length, where the next frame goes.
    qint64 writeOffset() const;

    // A box compacts after a write when it has more dead frames than this...
    static constexpr int compactionDeadFrames = 60;
    // ...and they are more than this share of its entries.
    static constexpr double compactionRatio = 0.15;

private:
    friend class BoxStore;

    // A value is checked at open but decoded from the bytes read then only when it is first
    // asked for: most of an open's time would otherwise go to building values that may never
    // be read. A value holding a record whose adapter cannot check it is decoded at open.
    struct Entry
    {
        mutable BoxValue value;
        qint64 offset = -1;
        quint32 length = 0;
        // While the value is not decoded yet: its bytes in m_undecodedBytes.
        mutable quint32 undecodedSize = 0;
        mutable qint64 undecodedAt = -1;
    };

    Box(BoxStore* store, const BoxAdapterRegistry& adapters, std::shared_ptr<BoxFileSystem> fileSystem,
        const QString& folder, const QString& name);
    void open();
    void decode(qint64 size);
    const BoxValue& decoded(const Entry& entry) const;
    void decodeAll() const;
    // An entry is about to be replaced or removed.
    void forgetUndecoded(const Entry& entry);
    void releaseUndecoded() const;
    void dropEntries();
    void checkOpen() const;
    void checkWritable() const;
    void writeFrame(const BoxKey& key, const BoxValue* value);
    void compactIfDue();
    void compact();
    void reopenDataFile();
    void closeFiles();

    BoxStore* m_store;
    const BoxAdapterRegistry& m_adapters;
    std::shared_ptr<BoxFileSystem> m_fileSystem;
    QString m_name;
    QString m_dataPath;
    QString m_compactionPath;
    QString m_lockPath;

    std::unique_ptr<BoxFile> m_file;
    BoxLock m_lock;
    BoxWriter m_writer;
    // The index's nodes come from a pool of their own: an open makes one per entry, and the
    // general allocator would take a good part of the open's time.
    std::pmr::unsynchronized_pool_resource m_entryNodes;
    std::pmr::map<BoxKey, Entry> m_entries {&m_entryNodes};
    // The data file as it was read at open, kept while some entry's value is not decoded yet;
    // for a file seen in place, the bytes of m_undecodedView.
    mutable QByteArray m_undecodedBytes;
    mutable std::unique_ptr<BoxFileView> m_undecodedView;
    mutable int m_undecoded = 0;
    // Shares repeated texts between the values decoded from m_undecodedBytes.
    mutable std::unique_ptr<BoxTextCache> m_texts;
    int m_deadFrames = 0;
    qint64 m_writeOffset = 0;
    // The end of the room set aside for appends (at most as far as the file is known to have it).
    qint64 m_reservedEnd = 0;
    bool m_open = false;
    // Set when a failed write could not be undone on disk; the box then refuses writes.
    QString m_writeBlocked;
};
