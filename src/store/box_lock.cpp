#include "store/box_lock.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

#ifdef Q_OS_WIN

bool BoxLock::acquire(const QString& path, QString* error)
{
    release();
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = u"cannot create the lock file (error %1)"_s.arg(GetLastError());
        return false;
    }
    OVERLAPPED whole = {};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        *error = u"the lock file is held by another opener"_s;
        CloseHandle(handle);
        return false;
    }
    // Emptied only once it is ours.
    SetEndOfFile(handle);
    m_handle = handle;
    m_path = path;
    return true;
}

void BoxLock::release()
{
    if (!m_handle)
        return;
    OVERLAPPED whole = {};
    UnlockFileEx(m_handle, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(m_handle);
    m_handle = nullptr;
    DeleteFileW(reinterpret_cast<const wchar_t*>(m_path.utf16()));
    m_path.clear();
}

bool BoxLock::isHeld() const
{
    return m_handle != nullptr;
}

#else

bool BoxLock::acquire(const QString& path, QString* error)
{
    release();
    const QByteArray name = QFile::encodeName(path);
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
    // An old lock file that cannot be emptied still locks; its contents mean nothing.
    [[maybe_unused]] const int emptied = ::ftruncate(fd, 0);
    m_fd = fd;
    m_path = path;
    return true;
}

void BoxLock::release()
{
    if (m_fd < 0)
        return;
    // Deleted while still locked, so no other opener can lock this file after we let go.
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
