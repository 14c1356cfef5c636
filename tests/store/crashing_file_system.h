#pragma once

// A file system that works like the real one and stops the process, as a kill or a power cut
// would, at its n-th call that changes a file: an open, a write, a truncation, a sync, a removal or
// a rename. A write it stops at lands only its first half, as a write cut short does. For a
// forked child: the process ends with exit code crashExitCode.

#include "store/box_file.h"

#include <memory>

#include <unistd.h>

class CrashingFileSystem : public BoxFileSystem
{
public:
    static constexpr int crashExitCode = 42;

    explicit CrashingFileSystem(qint64 crashAt)
        : m_crashAt(crashAt)
    {
    }

    std::unique_ptr<BoxFile> open(const QString& path, OpenMode mode, QString* error) override
    {
        step();
        auto file = m_real->open(path, mode, error);
        if (!file)
            return nullptr;
        return std::make_unique<File>(std::move(file), *this);
    }
    bool exists(const QString& path) override { return m_real->exists(path); }
    bool remove(const QString& path) override
    {
        step();
        return m_real->remove(path);
    }
    bool rename(const QString& from, const QString& to, QString* error) override
    {
        step();
        return m_real->rename(from, to, error);
    }
    bool makeFolder(const QString& path) override { return m_real->makeFolder(path); }

private:
    bool reached() { return ++m_calls == m_crashAt; }
    void step()
    {
        if (reached())
            ::_exit(crashExitCode);
    }

    class File : public BoxFile
    {
    public:
        File(std::unique_ptr<BoxFile> real, CrashingFileSystem& fileSystem)
            : m_real(std::move(real))
            , m_fileSystem(fileSystem)
        {
        }
        qint64 size() override { return m_real->size(); }
        qint64 readAt(qint64 offset, char* data, qint64 maxSize) override
        {
            return m_real->readAt(offset, data, maxSize);
        }
        bool writeAt(qint64 offset, const char* data, qint64 size) override
        {
            if (m_fileSystem.reached()) {
                m_real->writeAt(offset, data, size / 2);
                ::_exit(crashExitCode);
            }
            return m_real->writeAt(offset, data, size);
        }
        bool truncate(qint64 size) override
        {
            m_fileSystem.step();
            return m_real->truncate(size);
        }
        bool sync() override
        {
            m_fileSystem.step();
            return m_real->sync();
        }
        QString errorString() const override { return m_real->errorString(); }

    private:
        std::unique_ptr<BoxFile> m_real;
        CrashingFileSystem& m_fileSystem;
    };

    qint64 m_crashAt;
    qint64 m_calls = 0;
    std::shared_ptr<BoxFileSystem> m_real = BoxFileSystem::standard();
};
