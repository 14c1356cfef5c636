#pragma once

// A file system that works like the real one until told to fail: writes that stop after a
// byte budget (leaving the bytes that fit on disk, as a full disk does), truncations,
// renames and reads (all of them, or those reaching past an offset, by failing or by throwing). Faults apply to files
// whose path ends with `suffix`.

#include "store/box_error.h"
#include "store/box_file.h"

#include <atomic>
#include <memory>

class FailingFileSystem : public BoxFileSystem
{
public:
    struct Faults
    {
        QString suffix = QStringLiteral(".box");
        qint64 writeBudget = -1; // bytes still written before writes fail; -1: no limit
        bool failTruncate = false;
        bool failReads = false;
        qint64 failReadsFrom = -1; // a read reaching past this offset fails; -1: none
        bool throwFromReads = false; // ...by throwing "injected read exception" rather than by failing
        bool failRename = false;
    };

    Faults faults;

    std::unique_ptr<BoxFile> open(const QString& path, OpenMode mode, QString* error) override
    {
        auto file = m_real->open(path, mode, error);
        if (!file)
            return nullptr;
        return std::make_unique<File>(std::move(file), path, faults);
    }
    bool exists(const QString& path) override { return m_real->exists(path); }
    bool remove(const QString& path) override { return m_real->remove(path); }
    bool rename(const QString& from, const QString& to, QString* error) override
    {
        if (faults.failRename) {
            *error = QStringLiteral("injected rename failure");
            return false;
        }
        return m_real->rename(from, to, error);
    }
    bool makeFolder(const QString& path) override { return m_real->makeFolder(path); }

private:
    class File : public BoxFile
    {
    public:
        File(std::unique_ptr<BoxFile> real, const QString& path, Faults& faults)
            : m_real(std::move(real))
            , m_path(path)
            , m_faults(faults)
        {
        }
        qint64 size() override { return m_real->size(); }
        qint64 readAt(qint64 offset, char* data, qint64 maxSize) override
        {
            if (applies() && m_faults.failReads)
                return 0;
            if (applies() && m_faults.failReadsFrom >= 0 && offset + maxSize > m_faults.failReadsFrom) {
                if (m_faults.throwFromReads)
                    throw BoxError(QStringLiteral("injected read exception"));
                m_readFailed = true;
                return -1;
            }
            return m_real->readAt(offset, data, maxSize);
        }
        bool readsInParallel() const override { return m_real->readsInParallel(); }
        bool writeAt(qint64 offset, const char* data, qint64 size) override
        {
            if (!applies() || m_faults.writeBudget < 0 || size <= m_faults.writeBudget) {
                if (applies() && m_faults.writeBudget >= 0)
                    m_faults.writeBudget -= size;
                return m_real->writeAt(offset, data, size);
            }
            m_real->writeAt(offset, data, m_faults.writeBudget);
            m_faults.writeBudget = 0;
            m_failed = true;
            return false;
        }
        bool truncate(qint64 size) override
        {
            if (applies() && m_faults.failTruncate)
                return false;
            return m_real->truncate(size);
        }
        void reserve(qint64 from, qint64 end) override { m_real->reserve(from, end); }
        bool sync() override { return m_real->sync(); }
        QString errorString() const override
        {
            if (m_readFailed)
                return QStringLiteral("Input/output error");
            return m_failed ? QStringLiteral("No space left on device") : m_real->errorString();
        }

    private:
        bool applies() const { return m_path.endsWith(m_faults.suffix); }

        std::unique_ptr<BoxFile> m_real;
        QString m_path;
        Faults& m_faults;
        bool m_failed = false;
        std::atomic<bool> m_readFailed = false; // reads may come from several threads
    };

    std::shared_ptr<BoxFileSystem> m_real = BoxFileSystem::standard();
};
