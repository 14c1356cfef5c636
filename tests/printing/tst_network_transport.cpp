// Raw TCP printing against the fake printer on loopback: the exact job arrives, one connection per job, at its own
// printer only; refusals, silent printers, stalls and resets are reported as not sent.

#include "support/fake_printer.h"
#include "printing/escpos_generator.h"
#include "printing/transport/network_transport.h"

#include <QElapsedTimer>
#include <QTest>

#include <optional>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Starts the send and keeps its outcome; the test waits for it under a hard time-out.
struct PendingSend
{
    // The continuation keeps the address of this object, so a PendingSend has to stay where it was
    // built until the send has ended.
    PendingSend(const NetworkTransport& transport, const QString& address, const QByteArray& job)
        : task(transport.send(address, job).then([this](PrintSendResult r) { result = std::move(r); }))
    {
    }

    // Has to come before task: members are built in order, and a send that finishes at once
    // already writes result while task is being set up. Destruction runs the other way, so task
    // goes first.
    std::optional<PrintSendResult> result;
    QCoro::Task<> task;
};

// The printer profile and the CP1252 table must exist, as both results are dereferenced directly.
// The table command comes first because it governs how the printer reads the text bytes after it.
QByteArray testPage()
{
    escpos::Generator generator(escpos::Paper::Mm80, *escpos::CapabilityProfile::load(u"XP-N160I"));
    QByteArray job = *generator.setGlobalCodeTable(u"CP1252");
    job += generator.text(u"Test Print", escpos::Style {.align = escpos::Align::Center});
    job += generator.rule();
    job += generator.drawer();
    job += generator.feed(2);
    job += generator.cut();
    return job;
}

// Byte i is (13i + i / 1024) mod 256: bytes 0 and 1 are 0 and 13, and byte 1024 is 1 instead of 0.
// The pattern repeats after 256 KiB and not sooner, so blocks swapped within that span show up.
QByteArray patternedJob(qsizetype size)
{
    QByteArray job(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        job[i] = static_cast<char>((i * 13 + i / 1024) % 256);
    return job;
}

} // namespace

class TestNetworkTransport : public QObject
{
    Q_OBJECT

private slots:
    void deliversTheExactJob_data();
    void deliversTheExactJob();
    void oneConnectionPerJob();
    void eachPrinterGetsOnlyItsOwnJob();
    void refusedConnectionIsNotSent();
    void silentPrinterTimesOut();
    void stalledPrinterIsNotSent();
    void resetMidJobIsNotSent();
};

void TestNetworkTransport::deliversTheExactJob_data()
{
    QTest::addColumn<QByteArray>("job");
    // What the printer sends as the connection opens: a connection closed with it unread would be
    // reset, and what the system had not yet sent of the job lost with it.
    QTest::addColumn<QByteArray>("status");

    QTest::newRow("test page with feed and cut") << testPage() << QByteArray();
    QTest::newRow("256 KiB job") << patternedJob(256 * 1024) << QByteArray();
    QTest::newRow("empty job") << QByteArray() << QByteArray();
    // Automatic status back: online, paper present, drawer closed.
    QTest::newRow("8 MiB job to a printer that sends its status")
        << patternedJob(8 * 1024 * 1024) << QByteArray::fromHex("14000000");
}

void TestNetworkTransport::deliversTheExactJob()
{
    QFETCH(QByteArray, job);
    QFETCH(QByteArray, status);

    FakeEscPosPrinter printer;
    QVERIFY(printer.listen());
    printer.sendOnConnect(status);
    const NetworkTransport transport(printer.port());
    PendingSend send(transport, u"127.0.0.1"_s, job);

    QTRY_VERIFY_WITH_TIMEOUT(send.result.has_value(), 20000);
    QVERIFY2(send.result->sent, qPrintable(send.result->error));
    // The transport may report before the printer has read to the end, so the job is waited for. A
    // wrong size then fails with two plain numbers.
    QTRY_COMPARE(printer.jobs().size(), 1);
    QCOMPARE(printer.jobs().first().size(), job.size());
    QVERIFY(printer.jobs().first() == job);
    QCOMPARE(printer.connectionCount(), 1);
}

void TestNetworkTransport::oneConnectionPerJob()
{
    FakeEscPosPrinter printer;
    QVERIFY(printer.listen());
    const NetworkTransport transport(printer.port());
    // Both sends are started before either is waited for, so they may finish in either order; that
    // is why the jobs are sorted before the comparison.
    PendingSend receipt(transport, u"127.0.0.1"_s, "receipt");
    PendingSend ticket(transport, u"127.0.0.1"_s, "kitchen ticket");

    QTRY_VERIFY_WITH_TIMEOUT(receipt.result && ticket.result, 10000);
    QVERIFY(receipt.result->sent);
    QVERIFY(ticket.result->sent);
    QTRY_COMPARE(printer.jobs().size(), 2);
    QCOMPARE(printer.connectionCount(), 2);
    QList<QByteArray> jobs = printer.jobs();
    std::sort(jobs.begin(), jobs.end());
    QCOMPARE(jobs, (QList<QByteArray> {"kitchen ticket", "receipt"}));

    // Starts after the first two have ended: a connection kept open and used again would leave the
    // count at 2.
    PendingSend again(transport, u"127.0.0.1"_s, "receipt again");
    QTRY_VERIFY_WITH_TIMEOUT(again.result.has_value(), 10000);
    QTRY_COMPARE(printer.jobs().size(), 3);
    QCOMPARE(printer.jobs().last(), QByteArray("receipt again"));
    QCOMPARE(printer.connectionCount(), 3);
}

void TestNetworkTransport::eachPrinterGetsOnlyItsOwnJob()
{
    FakeEscPosPrinter kitchen;
    QVERIFY(kitchen.listen(QHostAddress(u"127.0.0.1"_s)));
    FakeEscPosPrinter bar;
    QVERIFY(bar.listen(QHostAddress(u"127.0.0.2"_s), kitchen.port()));
    const NetworkTransport transport(kitchen.port());

    // The second job starts before the first has been sent.
    const QByteArray big = patternedJob(256 * 1024);
    PendingSend toKitchen(transport, u"127.0.0.1"_s, big);
    PendingSend toBar(transport, u"127.0.0.2"_s, "bar ticket");

    QTRY_VERIFY_WITH_TIMEOUT(toKitchen.result && toBar.result, 10000);
    QVERIFY(toKitchen.result->sent);
    QVERIFY(toBar.result->sent);
    // Waiting for the sum also ends when both jobs reach one printer; the lines after it then fail
    // at once with the wrong split.
    QTRY_COMPARE(kitchen.jobs().size() + bar.jobs().size(), 2);
    QCOMPARE(kitchen.jobs().size(), 1);
    QVERIFY(kitchen.jobs().first() == big);
    QCOMPARE(bar.jobs(), QList<QByteArray> {"bar ticket"});
}

void TestNetworkTransport::refusedConnectionIsNotSent()
{
    quint16 freePort = 0;
    {
        // Listens just to learn a port number. Leaving the block destroys the printer, so nobody
        // answers at that port and the system refuses the connection.
        FakeEscPosPrinter gone;
        QVERIFY(gone.listen());
        freePort = gone.port();
    }
    const NetworkTransport transport(freePort);
    PendingSend send(transport, u"127.0.0.1"_s, testPage());

    QTRY_VERIFY_WITH_TIMEOUT(send.result.has_value(), 10000);
    QVERIFY(!send.result->sent);
    QVERIFY2(send.result->error.contains(u"refused"_s, Qt::CaseInsensitive), qPrintable(send.result->error));
    QVERIFY(send.result->error.contains(u"127.0.0.1:%1"_s.arg(freePort)));
}

void TestNetworkTransport::silentPrinterTimesOut()
{
    FakeEscPosPrinter silent;
    QVERIFY(silent.listenWithoutAnswering());
    // The second argument limits the wait for the connection. The clock starts before the send, so
    // less than 300 ms would mean that the transport gave up early.
    const NetworkTransport transport(silent.port(), 300ms);
    QElapsedTimer clock;
    clock.start();
    PendingSend send(transport, u"127.0.0.1"_s, testPage());

    QTRY_VERIFY_WITH_TIMEOUT(send.result.has_value(), 10000);
    QVERIFY(clock.elapsed() >= 300);
    QVERIFY(!send.result->sent);
    QVERIFY2(send.result->error.contains(u"timed out"_s), qPrintable(send.result->error));
    QCOMPARE(silent.connectionCount(), 0);
}

void TestNetworkTransport::stalledPrinterIsNotSent()
{
    FakeEscPosPrinter jammed;
    QVERIFY(jammed.listen());
    // Set before the send, so the connection opens but the printer takes no bytes. Once the
    // buffers are full, the third constructor argument, 300 ms, ends the send.
    jammed.stopReading();
    // Far more than the system's socket buffers take while nobody reads.
    const NetworkTransport transport(jammed.port(), 5s, 300ms);
    PendingSend send(transport, u"127.0.0.1"_s, patternedJob(16 * 1024 * 1024));

    QTRY_VERIFY_WITH_TIMEOUT(send.result.has_value(), 20000);
    QVERIFY(!send.result->sent);
    QVERIFY2(send.result->error.contains(u"stopped taking bytes"_s), qPrintable(send.result->error));
}

void TestNetworkTransport::resetMidJobIsNotSent()
{
    FakeEscPosPrinter failing;
    QVERIFY(failing.listen());
    // The cut comes after 1000 bytes of 16 MiB. A job that fits in the system's buffers could be
    // handed over whole before the reset was noticed.
    failing.dropConnectionsAfter(1000);
    const NetworkTransport transport(failing.port());
    PendingSend send(transport, u"127.0.0.1"_s, patternedJob(16 * 1024 * 1024));

    QTRY_VERIFY_WITH_TIMEOUT(send.result.has_value(), 20000);
    QVERIFY(!send.result->sent);
    // One dropped connection means the job was not tried a second time, and the received piece
    // must not be listed as a job.
    QCOMPARE(failing.droppedCount(), 1);
    QVERIFY(failing.jobs().isEmpty());
}

QTEST_GUILESS_MAIN(TestNetworkTransport)
#include "tst_network_transport.moc"
