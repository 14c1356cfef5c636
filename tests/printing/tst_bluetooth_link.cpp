// The Bluetooth side of the printer connection layer, as far as a machine without a Bluetooth printer can check it:
// how BLE writes are cut, that a device out of reach is reported as not connected rather than hanging or claiming
// success, and what the layer answers for transports a platform does not offer.

#include "platform/platform_profile.h"
#include "printing/transport/bluetooth_link.h"
#include "printing/transport/printer_connection.h"
#include "support/await_task.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// None of these tests needs a printer. They check the cutting of a job on its own, the refusals of
// BluetoothLink when used directly, and those of PrinterConnection, which stands above it and
// answers for transports the platform lacks.
class TestBluetoothLink : public QObject
{
    Q_OBJECT

private slots:
    // Qt's own Bluetooth messages depend on the machine's adapter and would only clutter the
    // output.
    void initTestCase() { QLoggingCategory::setFilterRules(u"qt.bluetooth*=false"_s); }
    // The override is process-wide, so the platform faked in transportsNotOffered() has to be
    // taken back after each row.
    void cleanup() { resetPlatformProfileOverride(); }

    void bleChunks_data();
    void bleChunks();
    void addressThatIsNoBluetoothAddress();
    void deviceOutOfReachIsNotConnected();
    void transportsNotOffered_data();
    void transportsNotOffered();
};

void TestBluetoothLink::bleChunks_data()
{
    QTest::addColumn<int>("jobSize");
    QTest::addColumn<int>("mtu");
    QTest::addColumn<QList<int>>("sizes");

    // Three bytes of each BLE write go to its header: an MTU of 23 leaves 20, and 45 bytes are cut
    // into 20, 20 and 5.
    QTest::newRow("smallest link: 20-byte chunks") << 45 << 23 << QList<int> {20, 20, 5};
    // 0 less the header would be negative, so the chunk size is held at 20 or more.
    QTest::newRow("an MTU below the minimum still takes 20") << 25 << 0 << QList<int> {20, 5};
    // 185 less 3 is 182, and two such chunks leave 36 of the 400 bytes.
    QTest::newRow("larger MTU less the header") << 400 << 185 << QList<int> {182, 182, 36};
    // A job that divides evenly must not end with an empty chunk.
    QTest::newRow("exact fit") << 40 << 23 << QList<int> {20, 20};
    QTest::newRow("empty job, no write") << 0 << 23 << QList<int> {};
}

void TestBluetoothLink::bleChunks()
{
    QFETCH(int, jobSize);
    QFETCH(int, mtu);
    QFETCH(QList<int>, sizes);

    QByteArray job(jobSize, Qt::Uninitialized);
    // Neighbouring bytes differ, so chunks that are swapped, repeated or cut short show up when
    // they are joined again. Past 255 the values start over at 0.
    for (int i = 0; i < jobSize; ++i)
        job[i] = static_cast<char>(i);
    // The :: reaches the free function, which the slot of the same name hides.
    const QList<QByteArray> chunks = ::bleChunks(job, mtu);
    QList<int> actual;
    QByteArray joined;
    for (const QByteArray& chunk : chunks) {
        actual.append(static_cast<int>(chunk.size()));
        joined += chunk;
    }
    QCOMPARE(actual, sizes);
    QCOMPARE(joined, job);
}

void TestBluetoothLink::addressThatIsNoBluetoothAddress()
{
    BluetoothLink link;
    QSignalSpy states(&link, &BluetoothLink::stateChanged);
    const PrintSendResult result = awaitTask(link.connectPrinter(u"10.0.0.5"_s, u"BT-58"_s, false, false));
    QVERIFY(!result.sent);
    QVERIFY2(result.error.contains(u"is not a Bluetooth address"_s), qPrintable(result.error));
    // The address is refused before any attempt to connect, so the state never changes.
    QCOMPARE(states.count(), 0);
    QVERIFY(!awaitTask(link.send("job")).sent);
}

void TestBluetoothLink::deviceOutOfReachIsNotConnected()
{
    // No such device answers anywhere: without an adapter the link says so at once, with one it gives up in time.
    BluetoothLink link;
    // The wait is long because a machine with an adapter really searches or tries to connect
    // before it gives up.
    const PrintSendResult result
        = awaitTask(link.connectPrinter(u"02:00:5E:10:00:01"_s, u"BT-58"_s, false, false), 60s);
    QVERIFY(!result.sent);
    // The wording depends on whether there is an adapter, so only the presence of a reason is
    // checked.
    QVERIFY(!result.error.isEmpty());
    QVERIFY(link.state() != PrinterConnectionState::connected);
    // After the failed attempt a job must be refused with a reason, not queued or reported as
    // sent.
    const PrintSendResult sent = awaitTask(link.send("job"));
    QVERIFY(!sent.sent);
    QVERIFY2(sent.error.contains(u"not connected"_s), qPrintable(sent.error));
}

void TestBluetoothLink::transportsNotOffered_data()
{
    QTest::addColumn<PlatformProfile>("platform");
    QTest::addColumn<MyPrinterType>("type");
    QTest::addColumn<QString>("reason");

    // The reasons are compared in full. They name the kind of printer and the device, and end in
    // "computer" on the desktop but "device" on a phone.
    QTest::newRow("Bluetooth on a desktop")
        << PlatformProfile::WindowsDesktop << MyPrinterType::bluetooth
        << u"Printing to Bluetooth printer \"BT-58\" failed: Bluetooth printers are not offered on this computer"_s;
    QTest::newRow("USB on a phone")
        << PlatformProfile::Ios << MyPrinterType::usb
        << u"Printing to USB printer \"BT-58\" failed: USB printers are not offered on this device"_s;
}

void TestBluetoothLink::transportsNotOffered()
{
    QFETCH(PlatformProfile, platform);
    QFETCH(MyPrinterType, type);
    QFETCH(QString, reason);
    setPlatformProfileOverride(platform);

    PrinterConnection connection;
    PrinterDataModel printer;
    printer.deviceName = u"BT-58"_s;
    // A well-formed address, so the refusal can only come from the platform and not from the
    // address check.
    printer.address = u"AA:BB:CC:00:11:22"_s;
    printer.typePrinter = type;
    const PrintSendResult result = awaitTask(connection.print(printer, "job"));
    QVERIFY(!result.sent);
    QCOMPARE(result.error, reason);

    // Nor does its discovery list anything.
    const std::unique_ptr<PrinterDiscovery> discovery = connection.discovery(type, false);
    // A discovery that has nothing to look for must still finish, or a caller waiting for its end
    // would wait forever. The test polls isFinished(), which also holds if the end came before
    // anyone listened.
    QSignalSpy found(discovery.get(), &PrinterDiscovery::deviceFound);
    QTRY_VERIFY(discovery->isFinished());
    QCOMPARE(found.count(), 0);
}

// The event loop of the QCoreApplication made here is what lets awaitTask() and the QTRY wait make
// progress.
QTEST_GUILESS_MAIN(TestBluetoothLink)
#include "tst_bluetooth_link.moc"
