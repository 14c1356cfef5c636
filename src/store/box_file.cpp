#include "store/box_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

class BytesInMemory final : public BoxFileBytes
{
public:
    explicit BytesInMemory(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }

    const char* data() const override { return m_bytes.constData(); }

private:
    QByteArray m_bytes;
};

#ifndef Q_OS_WIN
class MappedBytes final : public BoxFileBytes
{
public:
    MappedBytes(void* address, size_t size)
        : m_address(address)
        , m_size(size)
    {
    }
    MappedBytes(const MappedBytes&) = delete;
    MappedBytes& operator=(const MappedBytes&) = delete;
    ~MappedBytes() override { ::munmap(m_address, m_size); }

    const char* data() const override { return static_cast<const char*>(m_address); }

private:
    void* m_address;
    size_t m_size;
};

// Below this a file is read: a copy of it costs less than setting up and tearing down a mapping.
constexpr qint64 mapFromBytes = 256 * 1024;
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
            m_error = m_file.errorString();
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

    // A large file is mapped rather than read: the pages the system already holds for it then
    // serve as they are, where a read would first fault in fresh memory and copy into it (most
    // of the open of a large box). A box writes only past its live frames and cuts off only
    // what lies past them, so the mapped frames that are read later do not change. On Windows
    // a mapped file cannot be cut shorter at all, which a recovery or a clear must do: read.
    std::unique_ptr<BoxFileBytes> map(qint64 size) override
    {
#ifndef Q_OS_WIN
        struct stat status;
        // Past the file's end a mapping's pages cannot be read at all: the whole size must be there.
        if (size >= mapFromBytes && ::fstat(m_file.handle(), &status) == 0 && status.st_size >= size) {
            int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
            flags |= MAP_POPULATE; // the kernel sets up every page at once, not one fault at a time
#endif
            void* address = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, flags, m_file.handle(), 0);
            if (address != MAP_FAILED)
                return std::make_unique<MappedBytes>(address, static_cast<size_t>(size));
        }
#else
        Q_UNUSED(size);
#endif
        return nullptr;
    }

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
        m_error = m_file.errorString();
        return false;
    }

    bool sync() override
    {
#ifdef Q_OS_WIN
        if (m_file.flush() && FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(m_file.handle()))))
            return true;
        m_error = m_file.errorString();
        return false;
#else
        if (::fsync(m_file.handle()) == 0)
            return true;
        m_error = qt_error_string(errno);
        return false;
#endif
    }

    QString errorString() const override
    {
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
            m_error = m_file.errorString();
            return -1;
        }
        const qint64 n = m_file.read(data, maxSize);
        if (n < 0)
            m_error = m_file.errorString();
        return n;
#else
        for (;;) {
            const ssize_t n = ::pread(m_file.handle(), data, static_cast<size_t>(maxSize), static_cast<off_t>(offset));
            if (n >= 0)
                return n;
            if (errno != EINTR) {
                m_error = qt_error_string(errno);
                return -1;
            }
        }
#endif
    }

    qint64 writeSome(qint64 offset, const char* data, qint64 size)
    {
#ifdef Q_OS_WIN
        if (!m_file.seek(offset)) {
            m_error = m_file.errorString();
            return -1;
        }
        const qint64 n = m_file.write(data, size);
        if (n <= 0)
            m_error = m_file.errorString();
        return n;
#else
        for (;;) {
            const ssize_t n = ::pwrite(m_file.handle(), data, static_cast<size_t>(size), static_cast<off_t>(offset));
            if (n > 0)
                return n;
            if (n < 0 && errno == EINTR)
                continue;
            // A write of nothing at all would loop for ever: the device is full.
            m_error = n < 0 ? qt_error_string(errno) : qt_error_string(ENOSPC);
            return -1;
        }
#endif
    }

    QFile m_file;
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

std::unique_ptr<BoxFileBytes> BoxFileBytes::inMemory(QByteArray bytes)
{
    return std::make_unique<BytesInMemory>(std::move(bytes));
}

std::unique_ptr<BoxFileBytes> BoxFile::map(qint64)
{
    return nullptr;
}

std::shared_ptr<BoxFileSystem> BoxFileSystem::standard()
{
    static const auto fileSystem = std::make_shared<StandardBoxFileSystem>();
    return fileSystem;
}
