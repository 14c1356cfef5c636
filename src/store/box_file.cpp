#include "store/box_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

std::filesystem::path nativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

#ifndef Q_OS_WIN
// A read-only private map of the file. Its pages are the system's cache of the file, so seeing
// a large file costs no copy and none of the fresh memory that reading it would fill; they are
// all mapped at once, where the system can, rather than one fault at a time. Cutting the file
// short below the view while it is held would make reading the view fail hard: the box's lock
// keeps other terminals from it, and the box itself only cuts off bytes it no longer reads, but
// nothing keeps other programs or a disk fault from it (which is why a store sees no file in
// place unless told to, BoxStore::setViewFromBytes).
class MappedBoxFileView final : public BoxFileView
{
public:
    static std::unique_ptr<BoxFileView> map(int handle, qint64 size)
    {
        if (handle < 0 || size <= 0 || quint64(size) > std::numeric_limits<size_t>::max())
            return nullptr;
        int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
        flags |= MAP_POPULATE;
#endif
        void* mapped = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, flags, handle, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        return std::unique_ptr<BoxFileView>(new MappedBoxFileView(static_cast<const char*>(mapped), size));
    }

    ~MappedBoxFileView() override { ::munmap(const_cast<char*>(m_data), static_cast<size_t>(m_size)); }

    const char* data() const override { return m_data; }

private:
    MappedBoxFileView(const char* data, qint64 size)
        : m_data(data)
        , m_size(size)
    {
    }

    const char* m_data;
    qint64 m_size;
};
#endif

// Box files hold customers' details: only their owner may read them.
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

class StandardBoxFile final : public BoxFile
{
public:
    explicit StandardBoxFile(const QString& path)
        : m_file(path)
    {
    }

    bool open(BoxFileSystem::OpenMode mode)
    {
        QIODevice::OpenMode flags = QIODevice::ReadWrite | QIODevice::Unbuffered;
        if (mode == BoxFileSystem::OpenMode::Truncate)
            flags |= QIODevice::Truncate;
        return m_file.open(flags, ownerOnly);
    }

    qint64 size() override
    {
        const qint64 size = m_file.size();
        if (size < 0)
            setError(m_file.errorString());
        return size;
    }

    qint64 readAt(qint64 offset, char* data, qint64 maxSize) override
    {
        qint64 done = 0;
        while (done < maxSize) {
            const qint64 n = readSome(offset + done, data + done, maxSize - done);
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }

#ifdef Q_OS_WIN
    // A read there is a seek and a read at the file's own position.
    bool readsInParallel() const override { return false; }
#else
    bool readsInParallel() const override { return true; }

    std::unique_ptr<BoxFileView> view(qint64 size) override { return MappedBoxFileView::map(m_file.handle(), size); }
#endif

    bool writeAt(qint64 offset, const char* data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const qint64 n = writeSome(offset + done, data + done, size - done);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    bool truncate(qint64 size) override
    {
        if (m_file.resize(size))
            return true;
        setError(m_file.errorString());
        return false;
    }

#ifdef Q_OS_LINUX
    void reserve(qint64 from, qint64 end) override
    {
        // Room past the end, not data: the length read at open stays the write offset. A file
        // system without it answers an error, and the appends find their room as before.
        if (end > from)
            (void)::fallocate(
                m_file.handle(), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(end - from));
    }
#endif

    bool sync() override
    {
#ifdef Q_OS_WIN
        if (m_file.flush() && FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(m_file.handle()))))
            return true;
        setError(m_file.errorString());
        return false;
#else
        if (::fsync(m_file.handle()) == 0)
            return true;
        setError(qt_error_string(errno));
        return false;
#endif
    }

    QString errorString() const override
    {
        const std::lock_guard lock(m_errorLock);
        return m_error.isEmpty() ? m_file.errorString() : m_error;
    }

    QString openError() const
    {
        return m_file.errorString();
    }

private:
    // One read or write at offset, through the file's handle where the system offers
    // positioned calls: a put then costs the kernel one call, not a seek and a write.
    qint64 readSome(qint64 offset, char* data, qint64 maxSize)
    {
#ifdef Q_OS_WIN
        if (!m_file.seek(offset)) {
            setError(m_file.errorString());
            return -1;
        }
        const qint64 n = m_file.read(data, maxSize);
        if (n < 0)
            setError(m_file.errorString());
        return n;
#else
        for (;;) {
            const ssize_t n = ::pread(m_file.handle(), data, static_cast<size_t>(maxSize), static_cast<off_t>(offset));
            if (n >= 0)
                return n;
            if (errno != EINTR) {
                setError(qt_error_string(errno));
                return -1;
            }
        }
#endif
    }

    qint64 writeSome(qint64 offset, const char* data, qint64 size)
    {
#ifdef Q_OS_WIN
        if (!m_file.seek(offset)) {
            setError(m_file.errorString());
            return -1;
        }
        const qint64 n = m_file.write(data, size);
        if (n <= 0)
            setError(m_file.errorString());
        return n;
#else
        for (;;) {
            const ssize_t n = ::pwrite(m_file.handle(), data, static_cast<size_t>(size), static_cast<off_t>(offset));
            if (n > 0)
                return n;
            if (n < 0 && errno == EINTR)
                continue;
            // A write of nothing at all would loop for ever: the device is full.
            setError(n < 0 ? qt_error_string(errno) : qt_error_string(ENOSPC));
            return -1;
        }
#endif
    }

    // Reads in parallel may fail at the same time.
    void setError(const QString& error)
    {
        const std::lock_guard lock(m_errorLock);
        m_error = error;
    }

    QFile m_file;
    mutable std::mutex m_errorLock;
    QString m_error;
};

class StandardBoxFileSystem final : public BoxFileSystem
{
public:
    std::unique_ptr<BoxFile> open(const QString& path, OpenMode mode, QString* error) override
    {
        auto file = std::make_unique<StandardBoxFile>(path);
        if (!file->open(mode)) {
            if (error)
                *error = file->openError();
            return nullptr;
        }
        return file;
    }

    bool exists(const QString& path) override { return QFileInfo::exists(path); }

    bool remove(const QString& path) override { return QFile::remove(path); }

    bool rename(const QString& from, const QString& to, QString* error) override
    {
        // std::filesystem::rename replaces an existing target (MoveFileEx with
        // MOVEFILE_REPLACE_EXISTING on Windows); QFile::rename would refuse.
        std::error_code ec;
        std::filesystem::rename(nativePath(from), nativePath(to), ec);
        if (ec) {
            if (error)
                *error = QString::fromStdString(ec.message());
            return false;
        }
#ifndef Q_OS_WIN
        // The new name is only kept across a power loss once the folder itself is synced.
        const QByteArray folder = QFile::encodeName(QFileInfo(to).absolutePath());
        if (int fd = ::open(folder.constData(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
#endif
        return true;
    }

    bool makeFolder(const QString& path) override
    {
        if (QFileInfo(path).isDir())
            return true;
        if (!QDir().mkpath(path))
            return false;
        QFile::setPermissions(path, ownerOnly | QFileDevice::ExeOwner);
        return true;
    }
};

} // namespace

std::shared_ptr<BoxFileSystem> BoxFileSystem::standard()
{
    static const auto fileSystem = std::make_shared<StandardBoxFileSystem>();
    return fileSystem;
}
