/*
 * Exercises the terminal's start-up: opening the local boxes in a fixed order, handing a failure
 * back as text or showing it in an error window, and the title-bar start that runs beside an open
 * terminal. Some tests call openLocalStore on a temporary folder and look at which side of the
 * returned variant is held. Others call runTerminal, which works in the application support folder
 * that initTestCase prepares under Qt's test-mode paths. That folder is wiped once and then
 * shared, so what one test leaves there is seen by the next. A second BoxStore on the same folder
 * plays the terminal that is already running.
 */
#include "app/start_up.h"
#include "app/terminal.h"
#include "data/local_database.h"
#include "data/preferences_store.h"
#include "platform/app_folders.h"
#include "store/box_store.h"
#include "model/adapters/box_adapters.h"
#include "support/log_capture.h"
#include "support/private_runtime_folder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Box files are named in lower case: the box Items has to give items.box and items.lock.
bool hasBoxFiles(const QString& folder, const QString& box)
{
    const QString stem = folder + u'/' + box.toLower();
    return QFile::exists(stem + u".box"_s) && QFile::exists(stem + u".lock"_s);
}

// Holds one box open in another store, as a running terminal would, so its lock is taken.
std::unique_ptr<BoxStore> holdBox(const QString& folder, const QString& box)
{
    // The lock lives as long as this store, so the caller has to keep the returned pointer until
    // the start under test has run.
    auto holder = std::make_unique<BoxStore>(folder);
    registerBoxAdapters(*holder);
    holder->openBox(box);
    return holder;
}

// Closes the start-up error window once it is up, and remembers its text.
void closeErrorWindowWhenShown(QString* text)
{
    // To be called before runTerminal, which blocks until the error window is closed. The timer
    // fires inside that window's own event loop, so text must point to something that outlives the
    // call.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, text] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->objectName() == u"startUpError"_s && box->isVisible()) {
                *text = box->text();
                // Dropped before the click that ends the window's loop, so no later tick writes
                // through text. The deletion is deferred, which leaves the captures intact until
                // this lambda returns.
                poll->deleteLater();
                box->button(QMessageBox::Close)->click();
                return;
            }
        }
    });
    poll->start(20);
}

} // namespace

class TestStartUp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boxesOpenedInOrderWithTheirFiles();
    void heldLockStopsAtThatBox_data();
    void heldLockStopsAtThatBox();
    void noFolderIsAnError();
    void argumentsLoggedBeforeTheTest();
    void titleBarStartTakesNoLock();
    void heldLockShowsTheErrorAndExitsNonZero();
    void preferencesNotJsonShowsTheErrorAndExitsNonZero();

private:
    // The folder runTerminal opens its boxes in; a lock held here is one it runs into.
    QString m_appFolder;
    PrivateRuntimeFolder m_runtimeFolder;
};

void TestStartUp::initTestCase()
{
    QVERIFY(m_runtimeFolder.isValid());
    // Test mode and both names come before the folder is asked for, since Qt's standard paths
    // follow them and the folder found is then deleted with its contents.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(u"QuendryStartUpTest"_s);
    QCoreApplication::setApplicationName(u"tst_start_up"_s);
    const std::optional<QString> folder = applicationSupportFolder();
    QVERIFY(folder);
    m_appFolder = *folder;
    QDir(m_appFolder).removeRecursively();
    QVERIFY(QDir().mkpath(m_appFolder));
}

void TestStartUp::boxesOpenedInOrderWithTheirFiles()
{
    QTemporaryDir folder;
    auto opened = openLocalStore(folder.path());
    QVERIFY(std::holds_alternative<std::unique_ptr<BoxStore>>(opened));
    const auto& store = std::get<std::unique_ptr<BoxStore>>(opened);
    // The last row of the held-lock test, index 13, rests on this count as well.
    QCOMPARE(LocalDatabase::boxNames().size(), 14);
    for (const QString& box : LocalDatabase::boxNames()) {
        QVERIFY2(store->isBoxOpen(box), qPrintable(box));
        QVERIFY2(hasBoxFiles(folder.path(), box), qPrintable(box));
    }
    // The eighteen adapters are registered: every type id but 4, from 0 to 18.
    for (int typeId = 0; typeId <= 18; ++typeId)
        QCOMPARE(store->adapters().adapter(typeId) != nullptr, typeId != 4);
}

void TestStartUp::heldLockStopsAtThatBox_data()
{
    // Index into LocalDatabase::boxNames(); the box names in the row titles are labels only. With
    // 0 no other box file may exist afterwards, with 13 the thirteen others must.
    QTest::addColumn<int>("held");
    QTest::newRow("first box, Items") << 0;
    QTest::newRow("UserDetails, in the middle") << 7;
    QTest::newRow("last box, UnDeletable") << 13;
}

void TestStartUp::heldLockStopsAtThatBox()
{
    QFETCH(int, held);
    QTemporaryDir folder;
    const QStringList names = LocalDatabase::boxNames();
    auto holder = holdBox(folder.path(), names.at(held));

    auto opened = openLocalStore(folder.path());
    QVERIFY(std::holds_alternative<QString>(opened));
    const QString text = std::get<QString>(opened);
    QVERIFY2(text.contains(u'"' + names.at(held) + u'"'), qPrintable(text));
    QVERIFY2(text.contains(u"already running"_s), qPrintable(text));
    // The boxes before it were opened (their files exist), those after it never tried.
    for (int i = 0; i < names.size(); ++i) {
        // The holder's own open may have made this box's file, so it tells nothing about the
        // start. With 7 held, files 0 to 6 must exist and 8 to 13 must not.
        if (i == held)
            continue;
        QCOMPARE(QFile::exists(folder.path() + u'/' + names.at(i).toLower() + u".box"_s), i < held);
    }
}

void TestStartUp::noFolderIsAnError()
{
    // An empty optional stands for a support folder that could not be found; it gives an error
    // text, not a store.
    auto opened = openLocalStore(std::nullopt);
    QVERIFY(std::holds_alternative<QString>(opened));
    QVERIFY(std::get<QString>(opened).contains(u"data folder"_s));
}

void TestStartUp::argumentsLoggedBeforeTheTest()
{
    LogCapture log;
    QCOMPARE(logArgumentsAndTestTitleBar({u"web_view_title_bar"_s, u"7"_s, u"24"_s}),
        std::optional(TitleBarStart {7, 24}));
    // No title-bar start comes of these arguments, yet they are logged too.
    QCOMPARE(logArgumentsAndTestTitleBar({u"--kiosk"_s}), std::nullopt);
    QCOMPARE(log.linesContaining(u"args: "_s),
        QStringList({u"args: [web_view_title_bar, 7, 24]"_s, u"args: [--kiosk]"_s}));
}

void TestStartUp::titleBarStartTakesNoLock()
{
    // A running terminal holds every box; the title-bar start beside it must still run. Without a
    // window 7 to join it ends at once, for want of that window, not of a box.
    auto holder = holdBox(m_appFolder, u"Items"_s);
    holder->openBox(u"UnDeletable"_s);
    LogCapture log;
    QCOMPARE(runTerminal({u"web_view_title_bar"_s, u"7"_s}), 1);
    QCOMPARE(log.linesContaining(u"WebViewTitleBar: unhandled expections: there is no web view window 7"_s).size(), 1);
    // A start refused by a lock would have named the box in its message.
    QVERIFY(log.linesContaining(u"box"_s).isEmpty());
}

void TestStartUp::heldLockShowsTheErrorAndExitsNonZero()
{
    auto holder = holdBox(m_appFolder, u"CartItems"_s);
    QString shown;
    closeErrorWindowWhenShown(&shown);
    QCOMPARE(runTerminal({}), 1);
    QVERIFY2(shown.contains(u"\"CartItems\""_s), qPrintable(shown));
    // The boxes opened before it were let go of again.
    holder.reset();
    // Opening Items here needs its lock, which the failed start had taken before it reached
    // CartItems.
    BoxStore again(m_appFolder);
    registerBoxAdapters(again);
    again.openBox(u"Items"_s);
}

void TestStartUp::preferencesNotJsonShowsTheErrorAndExitsNonZero()
{
    QFile file(m_appFolder + u'/' + PreferencesStore::fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The text ends inside a literal, so it cannot be parsed as JSON.
    file.write("{\"quendry.isSignedIn\": tr");
    file.close();
    QString shown;
    closeErrorWindowWhenShown(&shown);
    QCOMPARE(runTerminal({}), 1);
    QVERIFY2(shown.contains(PreferencesStore::fileName), qPrintable(shown));
    // Left in the shared folder, the broken file would stop the next runTerminal there.
    QFile::remove(file.fileName());
}

QTEST_MAIN(TestStartUp)
#include "tst_start_up.moc"
