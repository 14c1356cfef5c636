#include "platform/sealing_key_loader.h"

#include "platform/aes_gcm_sealer.h"
#ifdef Q_OS_WIN
#include "platform/data_protection_sealer.h"
#else
#include <QCoroSignal>
#include <qt6keychain/keychain.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <openssl/crypto.h>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSealing, "quendry.sealing")

SealingKeyOptions SealingKeyOptions::defaults()
{
    // The key file sits apart from the box files, so a copy of the data folder alone
    // does not carry the key with it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return {u"Quendry POS"_s, u"sealing-key"_s, folder + u"/sealing.key"_s};
}

#ifdef Q_OS_WIN

QCoro::Task<SealingKeyLoader::Result> SealingKeyLoader::load(SealingKeyOptions)
{
    co_return Result {std::make_shared<DataProtectionSealer>(), Source::DataProtection};
}

#else

namespace {

constexpr QFileDevice::Permissions userOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

class KeyBytes
{
public:
    KeyBytes() = default;
    explicit KeyBytes(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }
    KeyBytes(KeyBytes&& other) noexcept
        : m_bytes(std::exchange(other.m_bytes, {}))
    {
    }
    KeyBytes& operator=(KeyBytes&& other) noexcept
    {
        wipe();
        m_bytes = std::exchange(other.m_bytes, {});
        return *this;
    }
    ~KeyBytes() { wipe(); }

    const QByteArray& bytes() const { return m_bytes; }
    bool isValid() const { return m_bytes.size() == AesGcmSealer::keySize; }

private:
    void wipe()
    {
        if (!m_bytes.isEmpty())
            OPENSSL_cleanse(m_bytes.data(), size_t(m_bytes.size()));
    }
    QByteArray m_bytes;
};

struct KeychainAnswer
{
    QKeychain::Error error = QKeychain::OtherError;
    bool timedOut = false;
    KeyBytes key;
};

struct KeychainWrite
{
    QKeychain::Error error = QKeychain::OtherError;
    bool timedOut = false;
};

// A keyring that answers but refuses the user's key (the user said no, or the keyring is
// locked against us) is not a missing keyring: then the key must not go to a file instead.
bool isRefusal(QKeychain::Error error)
{
    return error == QKeychain::AccessDenied || error == QKeychain::AccessDeniedByUser;
}

// Deletes a job once it has finished; one that has not yet finished when its owner lets go is
// left to finish and delete itself, since the keyring may still answer it later.
struct JobDeleter
{
    void operator()(QKeychain::Job* job) const
    {
        if (job->property(finishedProperty).toBool())
            delete job;
        else
            QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
    }
    static constexpr const char* finishedProperty = "quendryFinished";
};

template<typename Job> using JobPointer = std::unique_ptr<Job, JobDeleter>;

// Runs the job, waiting at most the timeout; false when the keyring did not answer in time.
QCoro::Task<bool> runJob(QKeychain::Job* job, std::chrono::milliseconds timeout)
{
    job->setAutoDelete(false);
    QObject::connect(
        job, &QKeychain::Job::finished, job, [job] { job->setProperty(JobDeleter::finishedProperty, true); });
    job->start();
    // The job reports once, on the event loop; no nested loop is spun for it.
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, timeout);
    if (!finished && !job->property(JobDeleter::finishedProperty).toBool()) {
        qCWarning(lcSealing) << "keyring: no answer within" << timeout.count() << "ms";
        co_return false;
    }
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        qCWarning(lcSealing) << "keyring:" << job->error() << job->errorString();
    co_return true;
}

QCoro::Task<KeychainAnswer> readKeychain(const SealingKeyOptions& options)
{
    JobPointer<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(options.keychainService));
    job->setKey(options.keychainKey);
    KeychainAnswer answer;
    if (!co_await runJob(job.get(), options.keyringTimeout)) {
        answer.timedOut = true;
        co_return answer;
    }
    answer.error = job->error();
    if (answer.error == QKeychain::NoError)
        answer.key = KeyBytes(job->binaryData());
    co_return answer;
}

QCoro::Task<KeychainWrite> writeKeychain(const SealingKeyOptions& options, const KeyBytes& key)
{
    JobPointer<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(options.keychainService));
    job->setKey(options.keychainKey);
    job->setBinaryData(key.bytes());
    if (!co_await runJob(job.get(), options.keyringTimeout))
        co_return KeychainWrite {QKeychain::OtherError, true};
    co_return KeychainWrite {job->error(), false};
}

SealingKeyLoader::Result keyringSilent(std::chrono::milliseconds timeout)
{
    SealingKeyLoader::Result result;
    result.failure
        = u"The keyring did not answer within %1 seconds, so the merchant key and the signed-in user "
          u"cannot be unsealed. Make sure the keyring (Secret Service) is running and unlocked, then "
          u"start Quendry POS again."_s.arg(std::chrono::duration_cast<std::chrono::seconds>(timeout).count());
    return result;
}

// The key file's key; an invalid key when there is none or it cannot be used.
KeyBytes readKeyFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (file.permissions().testAnyFlags(others)) {
        qCWarning(lcSealing) << "the key file was readable by others; now it is the user's only";
        if (!file.setPermissions(userOnly))
            return {};
    }
    if (!file.open(QIODevice::ReadOnly))
        return {};
    KeyBytes key(file.read(AesGcmSealer::keySize + 1));
    if (!key.isValid())
        qCWarning(lcSealing) << "the key file does not hold a key:" << path;
    return key;
}

// Writes the key to a new user-only file, whole or not at all.
bool writeKeyFile(const QString& path, const KeyBytes& key)
{
    const QFileInfo info(path);
    QDir folder = info.dir();
    if (!folder.exists()) {
        if (!folder.mkpath(u"."_s))
            return false;
        QFile::setPermissions(folder.path(), userOnly | QFileDevice::ExeOwner);
    }
    const QString partial = path + u".new"_s;
    QFile::remove(partial);
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, userOnly))
        return false;
    const bool written = file.write(key.bytes()) == key.bytes().size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

SealingKeyLoader::Result fromKeyFile(const SealingKeyOptions& options)
{
    using Source = SealingKeyLoader::Source;
    if (QFile::exists(options.keyFilePath)) {
        KeyBytes key = readKeyFile(options.keyFilePath);
        if (!key.isValid())
            return SealingKeyLoader::Result {};
        return SealingKeyLoader::Result {AesGcmSealer::fromKey(key.bytes()), Source::KeyFile};
    }
    KeyBytes key(AesGcmSealer::generateKey());
    if (!key.isValid() || !writeKeyFile(options.keyFilePath, key)) {
        qCWarning(lcSealing) << "could not keep a sealing key in" << options.keyFilePath;
        return SealingKeyLoader::Result {};
    }
    return SealingKeyLoader::Result {AesGcmSealer::fromKey(key.bytes()), Source::KeyFile};
}

} // namespace

QCoro::Task<SealingKeyLoader::Result> SealingKeyLoader::load(SealingKeyOptions options)
{
    KeychainAnswer stored = co_await readKeychain(options);
    if (stored.timedOut)
        co_return keyringSilent(options.keyringTimeout);
    if (stored.error == QKeychain::NoError) {
        if (!stored.key.isValid()) {
            // Someone else's entry, or a damaged one: leave it and seal nothing.
            qCWarning(lcSealing) << "the keyring entry does not hold a sealing key";
            co_return Result {};
        }
        co_return Result {AesGcmSealer::fromKey(stored.key.bytes()), Source::Keyring};
    }
    if (isRefusal(stored.error))
        co_return Result {};
    if (stored.error != QKeychain::EntryNotFound)
        co_return fromKeyFile(options);

    // The keyring answers but has no key yet. A key file from a time without a keyring
    // moves into the keyring, so what it sealed stays readable.
    const bool hadKeyFile = QFile::exists(options.keyFilePath);
    KeyBytes key = hadKeyFile ? readKeyFile(options.keyFilePath) : KeyBytes(AesGcmSealer::generateKey());
    if (!key.isValid())
        co_return Result {};
    const KeychainWrite write = co_await writeKeychain(options, key);
    if (write.timedOut)
        co_return keyringSilent(options.keyringTimeout);
    const QKeychain::Error written = write.error;
    if (written == QKeychain::NoError) {
        if (hadKeyFile)
            QFile::remove(options.keyFilePath);
        co_return Result {AesGcmSealer::fromKey(key.bytes()), Source::Keyring};
    }
    if (isRefusal(written))
        co_return Result {};
    if (hadKeyFile)
        co_return Result {AesGcmSealer::fromKey(key.bytes()), Source::KeyFile};
    co_return fromKeyFile(options);
}

#endif
