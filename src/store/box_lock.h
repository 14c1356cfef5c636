#pragma once

// The lock file of an open box: created (or emptied) and locked exclusively without
// waiting, so that no second opener, in this process or another, can open the box while it
// is open. The lock goes with the process: a crashed holder leaves a stale file, not a lock.
// A lock counts only on the file the path names at that moment, since a holder deletes the
// file before it lets go.

#include <QString>

class BoxLock
{
public:
    BoxLock() = default;
    ~BoxLock() { release(); }
    BoxLock(const BoxLock&) = delete;
    BoxLock& operator=(const BoxLock&) = delete;

    // False when the file cannot be created or is locked by another opener; error says why.
    bool acquire(const QString& path, QString* error);
    // Unlocks, closes and deletes the lock file.
    void release();
    bool isHeld() const;

private:
    // Each retry means another opener deleted or replaced the file in between; a few hundred in
    // a row only happen when something keeps replacing it.
    static constexpr int maxAttempts = 256;
    QString m_path;
#ifdef Q_OS_WIN
    void* m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};
