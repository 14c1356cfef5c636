#pragma once

// The files a box works with, behind a small seam so that tests can make writes, reads,
// truncations or renames fail. The standard file system is the real one (QFile, unbuffered:
// a write has reached the operating system when it returns).

#include <QString>

#include <memory>

// A file's first bytes, seen in place: valid for as long as the view is held, the file closed,
// replaced or written past them or not.
class BoxFileView
{
public:
    virtual ~BoxFileView() = default;
    virtual const char* data() const = 0;
};

// One open file, read and written at explicit offsets.
class BoxFile
{
public:
    virtual ~BoxFile() = default;
    // -1 when the size cannot be had.
    virtual qint64 size() = 0;
    // Reads up to maxSize bytes at offset; answers the count read (less at the end), -1 on error.
    virtual qint64 readAt(qint64 offset, char* data, qint64 maxSize) = 0;
    // Whether readAt may be called from several threads at once (while nothing writes).
    virtual bool readsInParallel() const { return false; }
    // The file's first size bytes (size > 0, at most its length) seen in place of read, or null
    // where the file cannot be seen so; they are then read. Where a file that is seen cannot be
    // cut short or replaced (Windows), no file is seen.
    virtual std::unique_ptr<BoxFileView> view(qint64 size)
    {
        (void)size;
        return nullptr;
    }
    // Writes all of data at offset, or fails (some bytes may then have been written).
    virtual bool writeAt(qint64 offset, const char* data, qint64 size) = 0;
    virtual bool truncate(qint64 size) = 0;
    // Asks the file system to set room aside for the file from from (at or past its end) up to end,
    // its length unchanged, so that the appends that fill it need not find room each; only a hint,
    // which a file may ignore.
    virtual void reserve(qint64 from, qint64 end) { (void)from, (void)end; }
    // Asks the device to keep what was written (fsync).
    virtual bool sync() = 0;
    virtual QString errorString() const = 0;
};

class BoxFileSystem
{
public:
    enum class OpenMode {
        ReadWrite, // created when missing, contents kept
        Truncate, // created when missing, emptied
    };

    virtual ~BoxFileSystem() = default;
    // Null on failure, with the reason in error.
    virtual std::unique_ptr<BoxFile> open(const QString& path, OpenMode mode, QString* error) = 0;
    virtual bool exists(const QString& path) = 0;
    virtual bool remove(const QString& path) = 0;
    // Replaces to when it exists; durable once it returns true.
    virtual bool rename(const QString& from, const QString& to, QString* error) = 0;
    // Creates the folder and its parents when missing.
    virtual bool makeFolder(const QString& path) = 0;

    static std::shared_ptr<BoxFileSystem> standard();
};
