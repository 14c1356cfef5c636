// Runs without any session bus (see CMakeLists.txt), so no keyring answers and the key must
// come from the user-only key file.

#include "await_within.h"
#include "platform/aes_gcm_sealer.h"
#include "platform/sealing_key_loader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Source = SealingKeyLoader::Source;

// init() gives each test a fresh folder, so the first load() finds no key file unless the test has
// put one there. Calling load() twice stands for two starts of the program: text sealed by the
// first result and opened by the second proves that both used the same key.
class TestSealingKeyFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void createsUserOnlyKeyFile();
    void laterStartsReadTheSameKey();
    void keyFileReadableByOthersIsTightened();
    void unusableKeyFileSealsNothing_data();
    void unusableKeyFileSealsNothing();
    void unwritableFolderSealsNothing();

private:
    SealingKeyLoader::Result load()
    {
        auto result = testing::awaitWithin(SealingKeyLoader::load(m_options));
        // The QVERIFY macros return without a value and so cannot be used in a method that returns
        // a result; a load that hangs ends the whole run instead.
        if (!result)
            qFatal("the sealing key did not load in time");
        return std::move(*result);
    }

    // Held by pointer so that init() can replace it, which also deletes the folder of the test
    // before.
    std::unique_ptr<QTemporaryDir> m_dir;
    SealingKeyOptions m_options;
};

void TestSealingKeyFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Neither "config" nor "quendry" exists yet, so the loader has to make both levels.
    m_options = {u"Quendry POS test"_s, u"sealing-key"_s, m_dir->filePath(u"config/quendry/sealing.key"_s)};
}

void TestSealingKeyFile::createsUserOnlyKeyFile()
{
    const auto result = load();
    QCOMPARE(result.source, Source::KeyFile);
    QVERIFY(result.sealer);

    QFile file(m_options.keyFilePath);
    // The file holds the bare key and nothing around it.
    QCOMPARE(file.size(), AesGcmSealer::keySize);
    // Qt reports the current user's rights beside the owner's, so they are masked out. What
    // remains must be exactly the owner's read and write.
    QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QFileDevice::Permissions folder = QFile::permissions(m_dir->filePath(u"config/quendry"_s));
    QVERIFY(!folder.testAnyFlags(QFileDevice::ReadOther | QFileDevice::ReadGroup));
    // No file under a passing name may stay behind beside the finished one, as it could hold a key
    // too.
    QVERIFY(!QFile::exists(m_options.keyFilePath + u".new"_s));

    const auto sealed = result.sealer->seal(u"mk-123"_s);
    QVERIFY(sealed);
    QCOMPARE(result.sealer->unseal(*sealed), std::optional<QString>(u"mk-123"_s));
}

void TestSealingKeyFile::laterStartsReadTheSameKey()
{
    const auto first = load();
    QVERIFY(first.sealer);
    const QString sealed = *first.sealer->seal(u"pos-key-9"_s);
    // Taken between the two loads, so the comparison at the end shows whether the second one
    // rewrote the file.
    const QByteArray keyBefore = [&] {
        QFile f(m_options.keyFilePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const auto second = load();
    QCOMPARE(second.source, Source::KeyFile);
    QCOMPARE(second.sealer->unseal(sealed), std::optional<QString>(u"pos-key-9"_s));
    QFile f(m_options.keyFilePath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), keyBefore);
}

// Rights that are too wide are corrected on the next load, but the key stays in use. Replacing it
// would make everything sealed before unreadable.
void TestSealingKeyFile::keyFileReadableByOthersIsTightened()
{
    const auto first = load();
    const QString sealed = *first.sealer->seal(u"secret"_s);
    QVERIFY(QFile::setPermissions(m_options.keyFilePath,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const auto second = load();
    QCOMPARE(second.source, Source::KeyFile);
    QCOMPARE(second.sealer->unseal(sealed), std::optional<QString>(u"secret"_s));
    QVERIFY(!QFile::permissions(m_options.keyFilePath).testAnyFlags(QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

// The lengths 31 and 33 lie one byte either side of 32, so a key is neither padded nor cut to fit.
void TestSealingKeyFile::unusableKeyFileSealsNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("too short") << QByteArray(31, 'k');
    QTest::newRow("too long") << QByteArray(33, 'k');
}

void TestSealingKeyFile::unusableKeyFileSealsNothing()
{
    QFETCH(QByteArray, content);
    QVERIFY(QDir().mkpath(QFileInfo(m_options.keyFilePath).path()));
    QFile file(m_options.keyFilePath);
    // Made with the owner's rights only, so that nothing but the length can be the reason for
    // refusing it.
    QVERIFY(file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    file.write(content);
    file.close();

    const auto result = load();
    QCOMPARE(result.source, Source::None);
    QVERIFY(!result.sealer);
    // A key file that may have sealed something is never replaced.
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes must be as the test wrote them, even for the empty file, which might look like one
    // still to be filled.
    QCOMPARE(file.readAll(), content);
}

void TestSealingKeyFile::unwritableFolderSealsNothing()
{
    // The key file's folder would have to be made inside a plain file.
    QFile blocker(m_dir->filePath(u"config"_s));
    // A plain file named "config" blocks the folder whatever rights the user has, so this works
    // for an administrator as well, whom a read-only folder would not stop.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto result = load();
    QCOMPARE(result.source, Source::None);
    QVERIFY(!result.sealer);
}

QTEST_GUILESS_MAIN(TestSealingKeyFile)
#include "tst_sealing_key_file.moc"
