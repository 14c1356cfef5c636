/*
 * Checks how a sign-in flag is kept in a JSON preferences file, from raw file content to the value
 * the helper returns. Tests put bytes in a temporary folder, build a PreferencesStore on it and go
 * through SharedPrefHelper, then compare the returned flag, the store's load error or the exact
 * bytes on disk. Tests build their own store, so state passes between two stores only through the
 * file.
 */
#include "data/preferences_store.h"
#include "data/shared_pref_helper.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace {
void writeFile(const QString& path, const QByteArray& content)
{
    // The QFile destructor flushes and closes, so the content is on disk before a store is built
    // on it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that can't be opened gives an empty array, which then fails the caller's byte
    // comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<bool> signedInFlag(PreferencesStore& store)
{
    SharedPrefHelper helper(store);
    // Runs an event loop until the coroutine finishes, so the tests can stay ordinary functions.
    return QCoro::waitFor(helper.getIsSignedIn());
}
} // namespace

class TestPreferences : public QObject
{
    Q_OBJECT

private slots:
    void readsTheFlag_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<int>("flag");            // -1 absent, 0 false, 1 true
        QTest::newRow("no file") << QByteArray() << -1;
        // Empty but not null, so unlike the row above a zero-byte file does get written.
        QTest::newRow("empty file") << QByteArray("") << -1;
        QTest::newRow("array, not an object") << QByteArray("[true]") << -1;
        QTest::newRow("member without prefix") << QByteArray(R"({"isSignedIn":true})") << -1;
        QTest::newRow("prefixed true") << QByteArray(R"({"quendry.isSignedIn":true})") << 1;
        QTest::newRow("prefixed false") << QByteArray(R"({"quendry.isSignedIn":false})") << 0;
        QTest::newRow("prefixed but not a bool") << QByteArray(R"({"quendry.isSignedIn":"true"})") << -1;
    }
    void readsTheFlag()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, flag);
        QTemporaryDir dir;
        if (!content.isNull())
            writeFile(dir.filePath(PreferencesStore::fileName), content);
        PreferencesStore store(dir.path());
        const auto value = signedInFlag(store);
        // Flag -1 expects no value at all; 0 and 1 both expect one, and its content is compared
        // next.
        QCOMPARE(value.has_value(), flag >= 0);
        if (value)
            QCOMPARE(*value, flag == 1);
        // Wrong shapes, such as an array or a string flag, count as absent and not as load errors.
        QVERIFY(store.loadError().isEmpty());
    }

    void textThatIsNotJsonIsReported()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(PreferencesStore::fileName), "{\"quendry.isSignedIn\": tr");
        PreferencesStore store(dir.path());
        QVERIFY(!signedInFlag(store).has_value());
        QVERIFY(store.loadError().contains(PreferencesStore::fileName));
    }

    void rewriteKeepsForeignMembersAndIsCompact()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(PreferencesStore::fileName);
        // The unprefixed member must survive untouched beside the prefixed one.
        writeFile(path, R"({ "theme" : {"dark": 2.5, "n": [1, 2]}, "isSignedIn": "x" })");
        PreferencesStore store(dir.path());
        SharedPrefHelper helper(store);
        helper.setIsSignedIn(true);
        // The setter isn't awaited, so the write must be complete when it returns. Spaces go, 2.5
        // becomes 2.5E0, member order stays and the new member comes last.
        QCOMPARE(readFile(path),
                 QByteArray(R"({"theme":{"dark":2.5E0,"n":[1,2]},"isSignedIn":"x","quendry.isSignedIn":true})"));
        QCoro::waitFor(helper.signOut());
        // Signing out stores false in the same position; it doesn't remove the member.
        QCOMPARE(readFile(path),
                 QByteArray(R"({"theme":{"dark":2.5E0,"n":[1,2]},"isSignedIn":"x","quendry.isSignedIn":false})"));
        // A new process reads what the last write left.
        PreferencesStore again(dir.path());
        QCOMPARE(signedInFlag(again), std::optional<bool>(false));
    }

    void fileIsReadOnlyOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(PreferencesStore::fileName);
        writeFile(path, R"({"quendry.isSignedIn":true})");
        PreferencesStore store(dir.path());
        QCOMPARE(signedInFlag(store), std::optional<bool>(true));
        // Changes the file behind the store's back; the value already read must win.
        writeFile(path, R"({"quendry.isSignedIn":false})");
        QCOMPARE(signedInFlag(store), std::optional<bool>(true));
    }

    void failedWriteKeepsTheValueInMemory()
    {
        QTemporaryDir dir;
        // The parent folders are never created, so saving fails while the value stays readable
        // from memory.
        const QString missing = dir.filePath(u"no/such/folder"_s);
        PreferencesStore store(missing);
        SharedPrefHelper helper(store);
        // Must precede the call that logs; the test also fails if the message never comes.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(u"^Error saving preferences to disk: "_s));
        helper.setIsSignedIn(true);
        QCOMPARE(signedInFlag(store), std::optional<bool>(true));
    }

    void noFolderLogsAndWritesNothing()
    {
        PreferencesStore store(std::nullopt);
        SharedPrefHelper helper(store);
        QTest::ignoreMessage(QtDebugMsg, "Unable to determine where to write preferences.");
        helper.setIsSignedIn(true);
        QCOMPARE(signedInFlag(store), std::optional<bool>(true));
    }
};

// Supplies the QCoreApplication that waiting on coroutines needs, without a display.
QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
