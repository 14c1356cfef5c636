// Runs on a private session bus (dbus-run-session) where a helper process owns the keyring's
// name and never answers, as a keyring started on demand that waits for an unlock does. The
// load must give up within its time-out, say why, and make no key of its own.

#include "await_within.h"
#include "platform/sealing_key_loader.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
#include <string>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Source = SealingKeyLoader::Source;

namespace {

// Owns the keyring's bus name without ever reading a message, until its standard input closes.
int silentKeyring(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!QDBusConnection::sessionBus().registerService(u"org.freedesktop.secrets"_s)) {
        std::cout << "no bus name" << std::endl;
        return 3;
    }
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

} // namespace

class TestSealingSilentKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session: no session bus");
        m_keyring.start(QCoreApplication::applicationFilePath(), {u"--silent-keyring"_s});
        QVERIFY(m_keyring.waitForReadyRead(10000));
        QCOMPARE(m_keyring.readLine().trimmed(), QByteArray("ready"));
    }

    void cleanupTestCase()
    {
        m_keyring.closeWriteChannel();
        QVERIFY(m_keyring.waitForFinished(10000));
    }

    void silentKeyringStopsTheLoadWithAReason()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SealingKeyOptions options {u"Quendry POS test"_s, u"sealing-key"_s, dir.filePath(u"sealing.key"_s), 400ms};
        const auto result = testing::awaitWithin(SealingKeyLoader::load(options), 20s);
        QVERIFY2(result, "the load waited on past its time-out");
        QCOMPARE(result->source, Source::None);
        QVERIFY(!result->sealer);
        QVERIFY2(result->failure.contains(u"The keyring did not answer"_s), qPrintable(result->failure));
        // No other key takes the keyring's place.
        QVERIFY(!QFile::exists(options.keyFilePath));
    }

private:
    QProcess m_keyring;
};

int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--silent-keyring") == 0)
        return silentKeyring(argc, argv);
    QCoreApplication app(argc, argv);
    TestSealingSilentKeyring test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sealing_silent_keyring.moc"
