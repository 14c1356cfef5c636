// The printer pages as real widgets under the offscreen platform: discovery of fake network printers on loopback,
// the saved list in a real box store, the test ticket and receipts captured by the fake printer, and the receipt
// switches written by their toggles.

#include "data/local_database.h"
#include "model/adapters/box_adapters.h"
#include "platform/aes_gcm_sealer.h"
#include "platform/platform_profile.h"
#include "providers/audio_feedback.h"
#include "providers/connectivity_provider.h"
#include "providers/printer_provider.h"
#include "store/box_store.h"
#include "support/await_task.h"
#include "support/fake_printer.h"
#include "support/printer_fixture.h"
#include "support/recording_ui.h"
#include "support/screen_finders.h"
#include "view/printer/cashier_printer_settings.h"
#include "view/printer/manage_printers.h"
#include "view/printer/printer_attach.h"
#include "view/printer/printer_row.h"
#include "view/segmented_toggle.h"
#include "view/text_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The signed-in user that init() hands to the store. The tests save and read printers under "31",
// which has to stay equal to pos_user_id here, because the pages look up the printer list of this
// user.
UserDetailsModel cashier()
{
    UserDetailsModel u;
    u.name = u"Cara Cashier"_s;
    u.type = u"cashier"_s;
    u.pos_key = u"pk-cashier"_s;
    u.pos_user_id = u"31"_s;
    return u;
}

// Returns the first row whose title matches exactly, or null when no row does. Widgets in the list
// that are not a PrinterRow are passed over by the cast. Since a page may rebuild its rows,
// callers look a row up again after a change instead of holding on to the pointer.
PrinterRow* rowAt(const QList<QWidget*>& rows, const QString& title)
{
    for (QWidget* row : rows)
        if (auto* printerRow = qobject_cast<PrinterRow*>(row); printerRow && printerRow->title() == title)
            return printerRow;
    return nullptr;
}

// Keeps the box's own order, so a comparison with the result checks the order of the entries as
// well as their texts.
QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and again for each row of a
// data-driven one, so no test sees another's store, printers or events. A slot ending in _data
// fills the table for the slot of the same name. The pages are built inside the tests from m_ui,
// m_connectivity and m_provider, which they take by reference, so a page must be gone before
// cleanup() resets the provider.
class TestPrinterPages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addNetworkPrinterThenPrintTheTestTicket();
    void transportsAndSwitchesByPlatform_data();
    void transportsAndSwitchesByPlatform();
    void transportChangeEmptiesTheListAndTheSelection();
    void leavingTheAddPrinterPageEndsOnlyItsListeners();
    void rowState_data();
    void rowState();
    void savedPrintersAndDelete();
    void savedPrintersRebuildOnlyForWhatTheyShow_data();
    void savedPrintersRebuildOnlyForWhatTheyShow();
    void receiptSwitchLeavesItsSectionOut();
    void receiptSwitchKeysAndFallback();
    void receiptFormFollowsTheWidth();
    void screenshots();

private:
    std::unique_ptr<PrinterTestStore> m_store;
    // Listens on 127.0.0.1. It is the printer the tests select, so printed jobs are expected here.
    std::unique_ptr<FakeEscPosPrinter> m_front;
    std::unique_ptr<FakeEscPosPrinter> m_back;
    // Declared before m_provider, which is given a raw pointer to it. Members are destroyed in
    // reverse order, so the provider goes first.
    std::unique_ptr<PrinterConnection> m_connection;
    std::unique_ptr<PrinterProvider> m_provider;
    std::unique_ptr<ConnectivityProvider> m_connectivity;
    // Collects sounds, message bars and page pops as strings in one list, in the order they
    // happen. The audio player writes into that same list through a pointer.
    std::unique_ptr<RecordingUi> m_ui;
};

void TestPrinterPages::init()
{
    // Silences only the debug level of the categories under "quendry."; their warnings still reach
    // the test log.
    QLoggingCategory::setFilterRules(u"quendry.*.debug=false"_s);
    // The override is process-wide, so it is cleared here as well as in cleanup(), and each test
    // starts from the default platform.
    resetPlatformProfileOverride();
    m_store = std::make_unique<PrinterTestStore>(cashier());
    QVERIFY(m_store->isValid());

    m_front = std::make_unique<FakeEscPosPrinter>();
    QVERIFY(m_front->listen(QHostAddress(u"127.0.0.1"_s)));
    m_back = std::make_unique<FakeEscPosPrinter>();
    // The connection is given a single port for the whole subnet, so the second printer has to
    // reuse the port of the first. Two listeners can share it because their addresses differ.
    QVERIFY(m_back->listen(QHostAddress(u"127.0.0.2"_s), m_front->port()));
    // The Wi-Fi sweep of the phone builds, over the loopback subnet where the two fake printers listen.
    m_connection = std::make_unique<PrinterConnection>(PrinterConnection::Options {m_front->port(), 2s, u"127.0.0"_s});
    m_provider = std::make_unique<PrinterProvider>();
    m_provider->setPrinterConnection(m_connection.get());
    m_connectivity = std::make_unique<ConnectivityProvider>();
    m_ui = std::make_unique<RecordingUi>();
    // Has to follow the creation of m_ui, whose event list it points to.
    RecordingSoundPlayer::install(&m_ui->events);
}

void TestPrinterPages::cleanup()
{
    // The provider goes before the rest because it works with m_connection, which the next init()
    // replaces.
    m_provider.reset();
    // The recording player holds a pointer into m_ui->events. It is taken out here, before the
    // next init() replaces m_ui and that list with it.
    AudioFeedback::setAudioPlayer(nullptr);
    m_store.reset();
    resetPlatformProfileOverride();
}

void TestPrinterPages::addNetworkPrinterThenPrintTheTestTicket()
{
    setPlatformProfileOverride(PlatformProfile::Android);
    // Saved before the page exists: opening the page is what brings the stored 58 into the
    // provider as Mm58, checked below.
    LocalDatabase::savePaperSize(58);
    PrinterAttach page(*m_ui, *m_connectivity, *m_provider);
    page.resize(800, 600);
    page.show();
    QCOMPARE(m_provider->paperSize, escpos::Paper::Mm58);
    QCOMPARE(page.typeSelector()->currentText(), u"Wifi"_s);
    // Waits for the sweep over the subnet to end, with 10 seconds in place of the 5 that Qt Test
    // allows by default.
    QTRY_VERIFY_WITH_TIMEOUT(m_provider->discoverySubscription->isFinished(), 10000);
    QTRY_COMPARE(page.rows().size(), 2);

    const QString frontName = u"127.0.0.1:"_s + QString::number(m_front->port());
    PrinterRow* front = rowAt(page.rows(), frontName);
    QVERIFY(front);
    QVERIFY(!front->hasIcon());
    QCOMPARE(front->subtitle(), std::optional<QString>(u"127.0.0.1"_s));
    // A printer that is neither saved nor selected cannot print a test ticket yet; clicking its
    // row comes first.
    QVERIFY(!front->findChild<QPushButton*>(u"printTestTicket"_s)->isEnabled());

    // mouseClick aims at the middle of a widget by default. The point (4, 4) lies in the corner of
    // the row, so the click reaches the row itself and not a button inside it.
    QTest::mouseClick(front, Qt::LeftButton, {}, QPoint(4, 4));
    // Selected and saved for the signed-in user: the row now carries the green saved mark.
    QTRY_VERIFY(rowAt(page.rows(), frontName) && rowAt(page.rows(), frontName)->property("saved").toBool());
    QTRY_COMPARE(LocalDatabase::getPrintersListForASpecificUser(u"31"_s).size(), 1);
    // Looked up afresh, because selecting may have replaced the rows and the earlier pointer could
    // then refer to a deleted widget.
    front = rowAt(page.rows(), frontName);
    QVERIFY(front->hasIcon());
    // The mark is drawn in green: the most saturated pixel of the icon is the saved colour.
    const QImage mark = front->findChild<QLabel*>(u"printerRowIcon"_s)->pixmap().toImage();
    // An unset QColor has saturation 0, so grey pixels never win. Pixels that are not fully opaque
    // are skipped, since the smoothed edge of the icon has blended values. The expected 4CAF50 is
    // red 76, green 175, blue 80, which gives a saturation of (175 - 76) / 175 * 255, about 144.
    QColor strongest;
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            if (const QColor c = mark.pixelColor(x, y); c.alpha() == 255 && c.hsvSaturation() > strongest.hsvSaturation())
                strongest = c;
    QCOMPARE(strongest.rgb(), QColor::fromRgba(0xFF4CAF50).rgb());
    PrinterRow* back = rowAt(page.rows(), u"127.0.0.2:"_s + QString::number(m_front->port()));
    QVERIFY(!back->property("saved").toBool());
    QVERIFY(!back->findChild<QPushButton*>(u"printTestTicket"_s)->isEnabled());
    // Selecting a printer by its row makes no button sound.
    QVERIFY(!m_ui->events.contains(u"sound button-16"_s));

    QTest::mouseClick(front->findChild<QPushButton*>(u"printTestTicket"_s), Qt::LeftButton);
    QTRY_VERIFY(m_ui->events.contains(printSentBar));
    // The sweep's probes reach the printers as empty connections; the job's bytes may still be on their way.
    const auto printedJobs = [this] {
        // Works on a copy of the printer's list, so filtering out the empty connections leaves the
        // record itself whole.
        QList<QByteArray> jobs = m_front->jobs();
        jobs.removeAll(QByteArray());
        return jobs;
    };
    QTRY_COMPARE(printedJobs().size(), 1);
    const QList<QByteArray> jobs = printedJobs();
    QVERIFY(jobs.first().contains("Test Print"));
    QVERIFY(!m_back->jobs().contains(QByteArray("Test Print")));
    // The sweep may have connected to the second printer, but no connection carried a byte, so the
    // ticket went to the selected printer alone.
    for (const QByteArray& job : m_back->jobs())
        QVERIFY(job.isEmpty());
}

void TestPrinterPages::transportsAndSwitchesByPlatform_data()
{
    // One row for each platform: the transports offered, in the order they are listed, and whether
    // choosing Bluetooth brings up the BLE and reconnect switches.
    QTest::addColumn<PlatformProfile>("platform");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("switchesForBluetooth");
    // There is no Bluetooth entry here, so the test returns before it reads the last column.
    QTest::newRow("windows: usb and wifi")
        << PlatformProfile::WindowsDesktop << QStringList {u"USB"_s, u"Wifi"_s} << false;
    QTest::newRow("android: all three, switches")
        << PlatformProfile::Android << QStringList {u"Bluetooth"_s, u"USB"_s, u"Wifi"_s} << true;
    QTest::newRow("ios: bluetooth and wifi, no switches")
        << PlatformProfile::Ios << QStringList {u"Bluetooth"_s, u"Wifi"_s} << false;
}

void TestPrinterPages::transportsAndSwitchesByPlatform()
{
    QFETCH(PlatformProfile, platform);
    QFETCH(QStringList, entries);
    QFETCH(bool, switchesForBluetooth);
    setPlatformProfileOverride(platform);
    PrinterAttach page(*m_ui, *m_connectivity, *m_provider);
    page.show();
    QCOMPARE(itemTexts(page.typeSelector()), entries);
    // The switch starts hidden on all three platforms; only choosing Bluetooth can bring it up.
    QVERIFY(!page.bleSwitch()->isVisible());
    // findText gives -1 when the entry is absent, which ends the test for Windows.
    const int bluetooth = page.typeSelector()->findText(u"Bluetooth"_s);
    if (bluetooth < 0)
        return;
    page.typeSelector()->setCurrentIndex(bluetooth);
    // Setting the index in code does not emit activated, which QComboBox sends only when a user
    // picks an entry. The test sends it by hand, as a pick would.
    emit page.typeSelector()->activated(bluetooth);
    QCOMPARE(m_provider->defaultPrinterType, MyPrinterType::bluetooth);
    QCOMPARE(page.bleSwitch()->isVisible(), switchesForBluetooth);
    QCOMPARE(page.reconnectSwitch()->isVisible(), switchesForBluetooth);
    if (!switchesForBluetooth)
        return;
    // Gives the BLE switch a selection to clear, so that the empty selection checked below is the
    // work of the click.
    m_provider->selectedPrinter = bluetoothPrinter(u"AA:BB"_s);
    page.bleSwitch()->click();
    QVERIFY(m_provider->isBle);
    QVERIFY(!m_provider->selectedPrinter);
    // The two switches are independent: turning reconnect on leaves BLE on.
    page.reconnectSwitch()->click();
    QVERIFY(m_provider->reconnect);
    QVERIFY(m_provider->isBle);
}

void TestPrinterPages::transportChangeEmptiesTheListAndTheSelection()
{
    setPlatformProfileOverride(PlatformProfile::Android);
    PrinterAttach page(*m_ui, *m_connectivity, *m_provider);
    page.show();
    QTRY_VERIFY_WITH_TIMEOUT(m_provider->discoverySubscription->isFinished(), 10000);
    QTRY_COMPARE(page.rows().size(), 2);
    // Sets up everything the change of transport has to clear: a selected printer and the BLE
    // flag, on top of the two rows already found.
    m_provider->selectedPrinter = m_provider->foundPrinters.first();
    m_provider->isBle = true;
    const int usb = page.typeSelector()->findText(u"USB"_s);
    page.typeSelector()->setCurrentIndex(usb);
    emit page.typeSelector()->activated(usb);
    QCOMPARE(m_provider->defaultPrinterType, MyPrinterType::usb);
    QVERIFY(!m_provider->selectedPrinter);
    QVERIFY(!m_provider->isBle);
    QTRY_COMPARE(page.rows().size(), 0);
    // Changing the transport is silent: neither a sound nor a message is recorded.
    QVERIFY(m_ui->events.isEmpty());
}

void TestPrinterPages::leavingTheAddPrinterPageEndsOnlyItsListeners()
{
    setPlatformProfileOverride(PlatformProfile::Android);
    // The home listens first, as it does when it opens.
    const QMetaObject::Connection home = m_provider->bluetoothStreamInitializer();
    {
        PrinterAttach page(*m_ui, *m_connectivity, *m_provider);
        emit m_connection->bluetoothStatus(PrinterConnectionState::connecting);
        QCOMPARE(m_provider->bluetoothStatus, PrinterConnectionState::connecting);
    }
    // The page has gone: the home still hears the printer connect.
    emit m_connection->bluetoothStatus(PrinterConnectionState::connected);
    QCOMPARE(m_provider->bluetoothStatus, PrinterConnectionState::connected);

    // Once the home has gone too, nothing listens any more.
    QObject::disconnect(home);
    // Nobody is connected now, so this signal is lost and the status keeps its last value,
    // connected, instead of becoming none.
    emit m_connection->bluetoothStatus(PrinterConnectionState::none);
    QCOMPARE(m_provider->bluetoothStatus, PrinterConnectionState::connected);
}

void TestPrinterPages::rowState_data()
{
    QTest::addColumn<PlatformProfile>("platform");
    QTest::addColumn<PrinterDataModel>("device");
    QTest::addColumn<std::optional<PrinterDataModel>>("selected");
    // Whether the printer is written to the store first. The next column, saved, is what the row
    // is expected to show, and the two differ for a printer without an address.
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("isSelected");
    // In all six rows this is true exactly when saved or isSelected is. A printer saved earlier
    // can therefore print a test ticket while another one is selected.
    QTest::addColumn<bool>("testEnabled");
    QTest::addColumn<bool>("hasSubtitle");

    const PrinterDataModel net = networkPrinter(u"10.0.0.5"_s, u"Front"_s);
    const PrinterDataModel otherNet = networkPrinter(u"10.0.0.6"_s, u"Back"_s);
    const PrinterDataModel desktopUsb = usbPrinter(u"Receipt-80"_s);
    const PrinterDataModel otherUsb = usbPrinter(u"Label-58"_s);
    QTest::newRow("neither saved nor selected") << PlatformProfile::Android << net << std::optional<PrinterDataModel>()
                                                << false << false << false << false << true;
    QTest::newRow("selected by address") << PlatformProfile::Android << net << std::optional(net) << false << false
                                         << true << true << true;
    QTest::newRow("saved while another is selected")
        << PlatformProfile::Android << net << std::optional(otherNet) << true << true << false << true << true;
    QTest::newRow("windows usb selected by name, no address shown")
        << PlatformProfile::WindowsDesktop << desktopUsb << std::optional(desktopUsb) << false << false << true << true
        << false;
    // Neither printer has an address. Two missing addresses must not count as equal, or selecting
    // Label-58 would also mark Receipt-80.
    QTest::newRow("windows usb without address never matches another")
        << PlatformProfile::WindowsDesktop << desktopUsb << std::optional(otherUsb) << false << false << false << false
        << false;
    QTest::newRow("windows usb saved without address shows no mark")
        << PlatformProfile::WindowsDesktop << desktopUsb << std::optional<PrinterDataModel>() << true << false << false
        << false << false;
}

void TestPrinterPages::rowState()
{
    QFETCH(PlatformProfile, platform);
    QFETCH(PrinterDataModel, device);
    QFETCH(std::optional<PrinterDataModel>, selected);
    QFETCH(bool, stored);
    QFETCH(bool, saved);
    QFETCH(bool, isSelected);
    QFETCH(bool, testEnabled);
    QFETCH(bool, hasSubtitle);
    // The coroutine reads device through the captures of a temporary lambda, which lives only
    // until the end of this statement. The save therefore has to finish inside awaitTask and
    // cannot be left running.
    if (stored)
        awaitTask([&]() -> QCoro::Task<bool> {
            co_await LocalDatabase::savePrinterForASpecificUser(u"31"_s, device);
            co_return true;
        }());
    m_provider->selectedPrinter = selected;
    // Asks for the row's state directly, without building a page, so each rule can be checked
    // without layout or clicks.
    const PrinterRowState state = printerRowState(device, *m_provider, platform, u"31"_s);
    QCOMPARE(state.saved, saved);
    QCOMPARE(state.selected, isSelected);
    QCOMPARE(state.testEnabled, testEnabled);
    QCOMPARE(state.subtitle.has_value(), hasSubtitle);
}

void TestPrinterPages::savedPrintersAndDelete()
{
    setPlatformProfileOverride(PlatformProfile::Android);
    {
        ManagePrinters empty(*m_ui, *m_connectivity, *m_provider);
        empty.show();
        // The page gets its provider some time after it is shown, so the test waits for it before
        // looking for the empty notice.
        QTRY_VERIFY(empty.printerProvider);
        QVERIFY(empty.findChild<QWidget*>(u"noSavedPrinters"_s));
    }
    awaitTask([]() -> QCoro::Task<bool> {
        co_await LocalDatabase::savePrinterForASpecificUser(
            u"31"_s, networkPrinter(u"10.0.0.5"_s, u"Front"_s));
        co_await LocalDatabase::savePrinterForASpecificUser(
            u"31"_s, networkPrinter(u"10.0.0.6"_s, u"Back"_s));
        co_return true;
    }());
    // The printer deleted first below is also the selected one, which lets the test check that
    // deleting leaves the selection alone.
    m_provider->selectedPrinter = networkPrinter(u"10.0.0.5"_s, u"Front"_s);
    ManagePrinters page(*m_ui, *m_connectivity, *m_provider);
    page.show();
    QTRY_COMPARE(page.rows().size(), 2);
    auto* front = rowAt(page.rows(), u"Front"_s);
    QCOMPARE(front->subtitle(), std::optional<QString>(u"10.0.0.5"_s));

    // Clicked through the button itself: a synthesized mouse event is placed by window position, which other
    // top-level test windows can overlap.
    front->findChild<QPushButton*>(u"deletePrinter"_s)->click();
    // The row goes from the page and the entry from the store, and each is waited for separately.
    QTRY_COMPARE(page.rows().size(), 1);
    QTRY_COMPARE(LocalDatabase::getPrintersListForASpecificUser(u"31"_s).size(), 1);
    QCOMPARE(LocalDatabase::getPrintersListForASpecificUser(u"31"_s).first().deviceName, u"Back"_s);
    // The selected printer stays even when it was the one deleted.
    QVERIFY(m_provider->selectedPrinter);

    rowAt(page.rows(), u"Back"_s)->findChild<QPushButton*>(u"deletePrinter"_s)->click();
    QTRY_VERIFY(page.findChild<QWidget*>(u"noSavedPrinters"_s));
    QTRY_VERIFY(LocalDatabase::getPrintersListForASpecificUser(u"31"_s).isEmpty());
    QVERIFY(m_ui->events.isEmpty());
}

void TestPrinterPages::savedPrintersRebuildOnlyForWhatTheyShow_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("rebuilt");
    // 0: nothing, 1: another selected printer, 2: another transport, 3: a printer fewer.
    QTest::newRow("a notice that changes nothing keeps the rows") << 0 << false;
    QTest::newRow("another selected printer is not shown here: kept") << 1 << false;
    QTest::newRow("another transport changes the subtitles: rebuilt") << 2 << true;
    QTest::newRow("a printer fewer: rebuilt") << 3 << true;
}

void TestPrinterPages::savedPrintersRebuildOnlyForWhatTheyShow()
{
    QFETCH(int, change);
    QFETCH(bool, rebuilt);
    setPlatformProfileOverride(PlatformProfile::Android);
    awaitTask([]() -> QCoro::Task<bool> {
        co_await LocalDatabase::savePrinterForASpecificUser(u"31"_s, networkPrinter(u"10.0.0.5"_s, u"Front"_s));
        co_await LocalDatabase::savePrinterForASpecificUser(u"31"_s, networkPrinter(u"10.0.0.6"_s, u"Back"_s));
        co_return true;
    }());
    ManagePrinters page(*m_ui, *m_connectivity, *m_provider);
    page.show();
    QTRY_COMPARE(page.rows().size(), 2);
    // A QPointer turns null when its widget is deleted. With plain pointers, a new row created at
    // the address of an old one could pass for a kept row.
    QList<QPointer<QWidget>> before;
    for (QWidget* row : page.rows())
        before << row;

    switch (change) {
    // These cases assign the fields directly. The page learns of the change through
    // notifyListeners() below, which also runs for case 0, where nothing has changed.
    case 1: m_provider->selectedPrinter = networkPrinter(u"10.0.0.6"_s, u"Back"_s); break;
    case 2: m_provider->defaultPrinterType = MyPrinterType::usb; break;
    case 3: m_provider->savedPrinters.removeLast(); break;
    default: break;
    }
    m_provider->notifyListeners();
    // Widgets released with deleteLater() stay alive until the event loop gets to them. Delivering
    // those deletions now makes the old rows' pointers null before they are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // True only if each old row is still alive and still listed by the page, so one replaced row
    // is enough to make it false.
    const bool kept = std::all_of(before.cbegin(), before.cend(), [&](const QPointer<QWidget>& row) {
        return row && page.rows().contains(row.data());
    });
    QCOMPARE(kept, !rebuilt);
    QCOMPARE(page.rows().size(), change == 3 ? 1 : 2);
    if (change == 2)
        // Android lists printers by name without their address while the transport is USB.
        QCOMPARE(rowAt(page.rows(), u"Front"_s)->subtitle(), std::optional<QString>());
}

void TestPrinterPages::receiptSwitchLeavesItsSectionOut()
{
    m_provider->selectedPrinter = networkPrinter(u"127.0.0.1"_s, u"Front"_s);
    // Prints once with the switches untouched, as the receipt to compare with: it has to contain
    // the GST line that is missing from the second one.
    QVERIFY(!awaitTask(m_provider->printOrderDetails(placedOrder(), *m_ui)));
    QTRY_COMPARE(m_front->jobs().size(), 1);
    QVERIFY(m_front->jobs().first().contains("GST:"));
    QTRY_VERIFY(m_ui->events.contains(printSentBar));
    // Emptied only after the first job's bar has arrived. Otherwise the wait for the second bar
    // would be met by the first, and the sound check below would find more than one entry.
    m_ui->events.clear();

    {
        CashierPrinterSettings page(*m_ui, *m_connectivity);
        page.resize(1280, 800);
        page.show();
        QCOMPARE(page.formName(), u"GridViewCashierPrintSettings"_s);
        const QList<SegmentedToggle*> toggles = page.findChildren<SegmentedToggle*>();
        QCOMPARE(toggles.size(), 16);
        // Index 1 is "On", so with an empty store all sections are printed.
        for (SegmentedToggle* toggle : toggles)
            QVERIFY2(toggle->index() == 1, qPrintable(toggle->objectName()));
        auto* tax = page.findChild<SegmentedToggle*>(u"isTaxToBePrintedForCashier"_s);
        QTest::mouseClick(tax->segment(0), Qt::LeftButton);
        QCOMPARE(tax->index(), 0);
        // The toggle moves at once, while the store is written a little later, so only the stored
        // value is waited for.
        QTRY_VERIFY(!LocalDatabase::getIsTaxToBePrintedForCashier());
        QCOMPARE(m_ui->events, QStringList {u"sound button-16"_s});
    }
    // A new page has no memory of the click, so its index 0 must come from the store. The total's
    // switch still reads 1, which shows that only the tax was written.
    CashierPrinterSettings reopened(*m_ui, *m_connectivity);
    QCOMPARE(reopened.findChild<SegmentedToggle*>(u"isTaxToBePrintedForCashier"_s)->index(), 0);
    QCOMPARE(reopened.findChild<SegmentedToggle*>(u"isTotalToBePrintedForCashier"_s)->index(), 1);

    QVERIFY(!awaitTask(m_provider->printOrderDetails(placedOrder(), *m_ui)));
    QTRY_COMPARE(m_front->jobs().size(), 2);
    // The job ends with its bar; the provider and this Ui must not go before.
    QTRY_VERIFY(m_ui->events.contains(printSentBar));
    QVERIFY(!m_front->jobs().at(1).contains("GST:"));
    // Only the tax section is left out; the ordered item is still on the receipt.
    QVERIFY(m_front->jobs().at(1).contains("Tea"));
}

void TestPrinterPages::receiptSwitchKeysAndFallback()
{
    awaitTask([]() -> QCoro::Task<bool> {
        co_await getOnToggle(u"isLessVoucherToBePrintedForCashier"_s, 0);
        co_return true;
    }());
    QVERIFY(!LocalDatabase::getIsLessVoucherToBePrintedForCashier());
    QCOMPARE(getInitialLabelIndex(u"isLessVoucherToBePrintedForCashier"_s), 0);
    // An unknown key reads and writes the first section's switch.
    QCOMPARE(getInitialLabelIndex(u"noSuchKey"_s), 1);
    awaitTask([]() -> QCoro::Task<bool> {
        co_await getOnToggle(u"noSuchKey"_s, 0);
        co_return true;
    }());
    QVERIFY(!LocalDatabase::getIsOrderDetailsHeadingToBePrintedForCashier());
    QCOMPARE(getInitialLabelIndex(u"noSuchKey"_s), 0);
    // Any index but 0 is "On".
    awaitTask([]() -> QCoro::Task<bool> {
        co_await getOnToggle(u"isOrderDetailsHeadingToBePrintedForCashier"_s, 5);
        co_return true;
    }());
    QVERIFY(LocalDatabase::getIsOrderDetailsHeadingToBePrintedForCashier());
    // One sound for each of the three getOnToggle calls, the unknown key included.
    QCOMPARE(m_ui->events.count(u"sound button-16"_s), 3);
}

void TestPrinterPages::receiptFormFollowsTheWidth()
{
    m_ui->mobile = true;
    CashierPrinterSettings page(*m_ui, *m_connectivity);
    page.resize(400, 800);
    page.show();
    QCOMPARE(page.formName(), u"ListViewCashierPrinterSettings"_s);
    // Each label part is 0.55 of the window wide, room enough for every label whole on its two lines.
    QTRY_COMPARE(visible<QWidget>(&page, u"sectionLabel"_s).value(0)->width(), 220);
    for (TextLabel* label : visible<TextLabel>(&page, u"sectionLabelText"_s)) {
        bool cut = false;
        // Lays the text out again with the label's own font, line limit and inner width; cut
        // reports whether some of it did not fit.
        TextMeasures::layoutLines(label->text(), label->font(), label->maxLines(), label->contentsRect().width(), &cut);
        QVERIFY2(!cut, qPrintable(label->text()));
    }
    QTest::mouseClick(page.findChild<SegmentedToggle*>(u"isPointsToBePrintedForCashier"_s)->segment(0), Qt::LeftButton);
    QTRY_VERIFY(!LocalDatabase::getIsPointsToBePrintedForCashier());
    // The form depends on the kind of device and the window, so the flag is changed before the
    // resize that brings in the wide form.
    m_ui->mobile = false;
    page.resize(1200, 800);
    QCOMPARE(page.formName(), u"GridViewCashierPrintSettings"_s);
    // Looked up again, because the wide form may have its own toggle. The choice made in the
    // narrow form has to carry over.
    QCOMPARE(page.findChild<SegmentedToggle*>(u"isPointsToBePrintedForCashier"_s)->index(), 0);

    QTest::mouseClick(page.findChild<QWidget*>(u"appbarBack"_s), Qt::LeftButton);
    // Takes only the last two events, since the toggle was heard earlier. The sound has to come
    // before the page is popped.
    QCOMPARE(m_ui->events.mid(m_ui->events.size() - 2), (QStringList {u"sound button-16"_s, u"pop"_s}));
}

// Pictures of the pages at desktop and phone widths, written into the build folder for a person to look at;
// each shows its title, what it lists, and its back arrow.
void TestPrinterPages::screenshots()
{
    setPlatformProfileOverride(PlatformProfile::Android);
    m_provider->foundPrinters = {networkPrinter(u"192.168.1.40"_s, u"Front counter"_s),
        networkPrinter(u"192.168.1.41"_s, u"Kitchen"_s)};
    awaitTask([]() -> QCoro::Task<bool> {
        co_await LocalDatabase::savePrinterForASpecificUser(
            u"31"_s, networkPrinter(u"192.168.1.40"_s, u"Front counter"_s));
        // Turns one section off, so the picture of the receipt settings shows both positions of a
        // switch.
        co_await LocalDatabase::saveIsTaxToBePrintedForCashier(false);
        co_return true;
    }());
    const QList<std::pair<QString, QSize>> sizes = {{u"desktop"_s, {1280, 800}}, {u"phone"_s, {400, 780}}};
    for (const auto& [name, size] : sizes) {
        // Of the two sizes, 1280 gives the desktop form and 400, being below 650, the phone form.
        m_ui->mobile = size.width() < 650;
        // A failed check returns from this lambda only: the test is marked as failed and that
        // picture is not written, but the loop goes on to the remaining pages.
        auto save = [&](QWidget& page, const QString& what, const QStringList& seen) {
            page.resize(size);
            page.show();
            // Runs the event loop for a moment, so that layout and painting are done before the
            // texts are read and the picture is taken.
            QTest::qWait(50);
            const QStringList shown = textsOnScreen(page);
            for (const QString& text : seen)
                QVERIFY2(shown.contains(text), qPrintable(what + u": no "_s + text));
            QVERIFY(!visible<QWidget>(&page, u"appbarBack"_s).isEmpty());
            writeScreenshot(page, QStringLiteral(SCREENSHOT_DIR), what + u'_' + name);
        };
        {
            PrinterAttach page(*m_ui, *m_connectivity, *m_provider);
            // Ends the search begun by the page before the fixed list is put in, so that results
            // from the loopback printers do not mix with the names to be drawn.
            m_provider->discoverySubscription.reset();
            m_provider->foundPrinters = {networkPrinter(u"192.168.1.40"_s, u"Front counter"_s),
                networkPrinter(u"192.168.1.41"_s, u"Kitchen"_s)};
            // The list was assigned directly, so the page must be told before it shows the two
            // printers.
            m_provider->notifyListeners();
            save(page, u"printer_attach"_s, {u"Add Printer"_s});
        }
        {
            ManagePrinters page(*m_ui, *m_connectivity, *m_provider);
            QTRY_VERIFY(page.printerProvider);
            save(page, u"manage_printers"_s, {u"Saved Printers"_s});
        }
        {
            CashierPrinterSettings page(*m_ui, *m_connectivity);
            save(page, u"receipt_settings"_s, {u"Receipt Print Settings"_s});
        }
    }
}

// Provides main() with the application object the widgets need, then runs the test slots in the
// order they are declared. The moc file is included after it because the Q_OBJECT class is defined
// in a source file, not in a header.
QTEST_MAIN(TestPrinterPages)
#include "tst_printer_pages.moc"
