#include "store/box_lock.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

#ifdef Q_OS_WIN

namespace {

// True when the open file is still the one the path names: an opener that opened the file just
// before its holder deleted it would otherwise lock a file nobody else can see.
bool isFileAtPath(HANDLE handle, const QString& path)
{
    HANDLE named = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION opened = {};
    BY_HANDLE_FILE_INFORMATION current = {};
    const bool same = GetFileInformationByHandle(handle, &opened) && GetFileInformationByHandle(named, &current)
        && opened.dwVolumeSerialNumber == current.dwVolumeSerialNumber
        && opened.nFileIndexHigh == current.nFileIndexHigh && opened.nFileIndexLow == current.nFileIndexLow;
    CloseHandle(named);
    return same;
}

} // namespace

bool BoxLock::acquire(const QString& path, QString* error)
{
    release();
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
            nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            // A lock file whose deletion is still pending cannot be opened for a moment.
            if (code == ERROR_ACCESS_DENIED)
                continue;
            *error = u"cannot create the lock file (error %1)"_s.arg(code);
            return false;
        }
        OVERLAPPED whole = {};
        if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
            *error = u"the lock file is held by another opener"_s;
            CloseHandle(handle);
            return false;
        }
        // The holder deletes the file before it lets go; a lock on a deleted or replaced file
        // keeps no one out, so open the path again.
        if (!isFileAtPath(handle, path)) {
            CloseHandle(handle);
            continue;
        }
        // Emptied only once it is ours.
        SetEndOfFile(handle);
        m_handle = handle;
        m_path = path;
        return true;
    }
    *error = u"the lock file keeps being replaced by other openers"_s;
    return false;
}

void BoxLock::release()
{
    if (!m_handle)
        return;
    // Deleted while still locked, so an opener that locks this file after we let go sees that
    // it is no longer the one at the path.
    DeleteFileW(reinterpret_cast<const wchar_t*>(m_path.utf16()));
    OVERLAPPED whole = {};
    UnlockFileEx(m_handle, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(m_handle);
    m_handle = nullptr;
    m_path.clear();
}

bool BoxLock::isHeld() const
{
    return m_handle != nullptr;
}

#else

namespace {

// True when the open file is still the one the path names: an opener that opened the file just
// before its holder deleted it would otherwise lock a file nobody else can see.
bool isFileAtPath(int fd, const QByteArray& name)
{
    struct stat opened
    {
    };
    struct stat named
    {
    };
    if (::fstat(fd, &opened) != 0 || ::stat(name.constData(), &named) != 0)
        return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

bool BoxLock::acquire(const QString& path, QString* error)
{
    release();
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        // Not O_TRUNC: the file is emptied only once the lock is ours. O_CLOEXEC keeps a child
        // process from inheriting the lock.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            *error = u"cannot create the lock file (%1)"_s.arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // flock locks belong to the open file, so a second open in this process is refused too.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            ::close(fd);
            *error = code == EWOULDBLOCK
                ? u"the lock file is held by another opener"_s
                : u"cannot lock the lock file (%1)"_s.arg(QString::fromLocal8Bit(std::strerror(code)));
            return false;
        }
        // The holder deletes the file before it lets go; a lock on a deleted or replaced file
        // keeps no one out, so open the path again.
        if (!isFileAtPath(fd, name)) {
            ::close(fd);
            continue;
        }
        // An old lock file that cannot be emptied still locks; its contents mean nothing.
        [[maybe_unused]] const int emptied = ::ftruncate(fd, 0);
        m_fd = fd;
        m_path = path;
        return true;
    }
    *error = u"the lock file keeps being replaced by other openers"_s;
    return false;
}

void BoxLock::release()
{
    if (m_fd < 0)
        return;
    // Deleted while still locked, so an opener that locks this file after we let go sees that
    // it is no longer the one at the path (acquire checks).
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool BoxLock::isHeld() const
{
    return m_fd >= 0;
}

#endif
