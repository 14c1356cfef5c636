// Runs inside a private D-Bus session with an unlocked throwaway gnome-keyring
// (with_keyring.sh), so the key really goes through the Secret Service.

#include "await_within.h"
#include "platform/aes_gcm_sealer.h"
#include "platform/sealing_key_loader.h"

#include <QCoroSignal>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;
using Source = SealingKeyLoader::Source;

namespace {

// Reads an entry past the loader, so the tests see what the keyring really holds. The parameters
// are taken by value because the coroutine outlives the call that started it, and references could
// dangle once it is suspended.
QCoro::Task<QByteArray> readEntry(QString service, QString key)
{
    QKeychain::ReadPasswordJob job(service);
    // Jobs delete themselves when finished unless told not to, and this one is a local variable of
    // the coroutine.
    job.setAutoDelete(false);
    job.setKey(key);
    job.start();
    // The signal is declared in the base class, so the pointer is cast to match it.
    co_await qCoro(static_cast<QKeychain::Job*>(&job), &QKeychain::Job::finished);
    // An error gives an empty array, which then fails the callers' comparisons of size or content.
    co_return job.error() == QKeychain::NoError ? job.binaryData() : QByteArray();
}

} // namespace

// Each test works on a random entry and a random file path from init(), so none finds a key left
// by another. As with a restart of the program, a second load() with the same options must find
// what the first one stored.
class TestSealingKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keyIsMadeAndKeptInTheKeyring();
    void laterStartsReadTheSameKey();
    void otherEntryIsAnotherKey();
    void keyFileMovesIntoTheKeyring();

private:
    // Takes the options as an argument so that a test can also load from an entry other than its
    // own.
    SealingKeyLoader::Result load(const SealingKeyOptions& options)
    {
        auto result = testing::awaitWithin(SealingKeyLoader::load(options));
        if (!result)
            qFatal("the sealing key did not load in time");
        return std::move(*result);
    }

    QTemporaryDir m_dir;
    SealingKeyOptions m_options;
};

void TestSealingKeyring::initTestCase()
{
    // Both variables are required. A bus address alone may be that of a normal desktop session,
    // where these tests would write into the user's own keyring.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || qEnvironmentVariableIsEmpty("QUENDRY_TEST_KEYRING"))
        QFAIL("run through with_keyring.sh: no private session bus with a keyring");
    QVERIFY(m_dir.isValid());
}

void TestSealingKeyring::init()
{
    // A fresh entry per test function, so each starts with an empty keyring entry.
    m_options = {u"Quendry POS test"_s, QUuid::createUuid().toString(QUuid::WithoutBraces),
        m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + u"/sealing.key"_s)};
}

void TestSealingKeyring::keyIsMadeAndKeptInTheKeyring()
{
    const auto result = load(m_options);
    QCOMPARE(result.source, Source::Keyring);
    QVERIFY(result.sealer);
    // With a keyring that answers, no copy of the key may be written to disk.
    QVERIFY(!QFile::exists(m_options.keyFilePath));

    const auto stored = testing::awaitWithin(readEntry(m_options.keychainService, m_options.keychainKey));
    QVERIFY(stored);
    QCOMPARE(stored->size(), AesGcmSealer::keySize);
    // The entry's key is the one the sealer uses.
    const QString sealed = *result.sealer->seal(u"mk-1"_s);
    // A sealer built from the stored bytes opens what the loaded one sealed, so the entry holds
    // the raw key and not some other form of it.
    QCOMPARE(AesGcmSealer::fromKey(*stored)->unseal(sealed), std::optional<QString>(u"mk-1"_s));
}

void TestSealingKeyring::laterStartsReadTheSameKey()
{
    const auto first = load(m_options);
    QCOMPARE(first.source, Source::Keyring);
    const QString sealed = *first.sealer->seal(u"pos-key-7"_s);
    const auto second = load(m_options);
    QCOMPARE(second.source, Source::Keyring);
    // Had the second load made a new key, this would give no value.
    QCOMPARE(second.sealer->unseal(sealed), std::optional<QString>(u"pos-key-7"_s));
}

void TestSealingKeyring::otherEntryIsAnotherKey()
{
    const auto first = load(m_options);
    SealingKeyOptions other = m_options;
    // Only the entry's name differs; service and key file path stay the same, so the name alone
    // must be enough to separate two keys.
    other.keychainKey += u"-other"_s;
    const auto second = load(other);
    QCOMPARE(second.source, Source::Keyring);
    const QString sealed = *first.sealer->seal(u"secret"_s);
    // AES-GCM checks a tag when it opens a text, so a wrong key gives no value instead of garbled
    // text.
    QCOMPARE(second.sealer->unseal(sealed), std::nullopt);
}

void TestSealingKeyring::keyFileMovesIntoTheKeyring()
{
    // What a start without a keyring left behind stays readable once the keyring is there.
    const QByteArray key = AesGcmSealer::generateKey();
    // The random folder from init() does not exist yet, and QFile does not make folders.
    QVERIFY(QDir().mkpath(QFileInfo(m_options.keyFilePath).path()));
    QFile file(m_options.keyFilePath);
    QVERIFY(file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    file.write(key);
    file.close();
    // Sealed before the load with the key from the file, so only a loader that takes over that
    // very key can open it.
    const QString sealed = *AesGcmSealer::fromKey(key)->seal(u"mk-from-file"_s);

    const auto result = load(m_options);
    QCOMPARE(result.source, Source::Keyring);
    QCOMPARE(result.sealer->unseal(sealed), std::optional<QString>(u"mk-from-file"_s));
    // The move is complete only when both hold: the file is gone, and the entry has the same
    // bytes. A file removed without the entry being kept would lose the key.
    QVERIFY(!QFile::exists(m_options.keyFilePath));
    QCOMPARE(testing::awaitWithin(readEntry(m_options.keychainService, m_options.keychainKey)),
        std::optional<QByteArray>(key));
}

QTEST_GUILESS_MAIN(TestSealingKeyring)
#include "tst_sealing_keyring.moc"
