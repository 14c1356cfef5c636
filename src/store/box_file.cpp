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
#include <fcntl.h>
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

    qint64 size() override { return m_file.size(); }

    qint64 readAt(qint64 offset, char* data, qint64 maxSize) override
    {
        if (!m_file.seek(offset))
            return -1;
        qint64 done = 0;
        while (done < maxSize) {
            const qint64 n = m_file.read(data + done, maxSize - done);
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }

    bool writeAt(qint64 offset, const char* data, qint64 size) override
    {
        if (!m_file.seek(offset))
            return false;
        qint64 done = 0;
        while (done < size) {
            const qint64 n = m_file.write(data + done, size - done);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    bool truncate(qint64 size) override { return m_file.resize(size); }

    bool sync() override
    {
        if (!m_file.flush())
            return false;
#ifdef Q_OS_WIN
        return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(m_file.handle())));
#else
        return ::fsync(m_file.handle()) == 0;
#endif
    }

    QString errorString() const override
    {
        return m_file.errorString();
    }

    QString openError() const
    {
        return m_file.errorString();
    }

private:
    QFile m_file;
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
