// The fake printer itself: what a client writes over a real socket arrives whole, one job per connection, at the
// address it was sent to; a listener that does not answer leaves the connect hanging.

#include "support/fake_printer.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// Connects, writes the job and closes, the way a raw port 9100 client does; the socket closes after the last byte.
std::unique_ptr<QTcpSocket> sendJob(const QHostAddress& address, quint16 port, const QByteArray& job)
{
    // The caller owns the socket and must keep it until the job has gone out, since destroying it
    // closes the connection. Moving the unique_ptr does not move the object, so raw stays valid.
    auto socket = std::make_unique<QTcpSocket>();
    QTcpSocket* raw = socket.get();
    // The job is captured by value because connected fires later from the event loop, when a
    // temporary passed by the caller is gone. With raw as context the connection ends with the
    // socket.
    QObject::connect(raw, &QTcpSocket::connected, raw, [raw, job] {
        raw->write(job);
        // Closing waits until the pending bytes are written, so the job is not cut short.
        raw->disconnectFromHost();
    });
    raw->connectToHost(address, port);
    return socket;
}

// Within 256 bytes the factor 7 runs through all byte values, and i / 256 shifts the next block by
// one: byte 0 is 0, byte 1 is 7, byte 256 is 1. A lost or swapped block therefore shows.
QByteArray patternedJob(qsizetype size)
{
    QByteArray job(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        job[i] = static_cast<char>((i * 7 + i / 256) % 256);
    return job;
}

} // namespace

class TestFakePrinter : public QObject
{
    Q_OBJECT

private slots:
    void capturesEachJobWhole_data();
    void capturesEachJobWhole();
    void oneJobPerConnection();
    void twoPrintersOnOnePort();
    void refusedWithoutListener();
    void connectHangsWhenNotAnswering();
};

void TestFakePrinter::capturesEachJobWhole_data()
{
    QTest::addColumn<QByteArray>("job");

    QTest::newRow("a short job with every control byte")
        << QByteArray::fromHex("1b7410 1b240000 1c2e1b7410 32207820 0a 1b70303330 1b6402 0a0a0a0a0a 1d5630");
    // The explicit length of 5 is needed, as the constructor would otherwise stop at the first
    // NUL.
    QTest::newRow("NUL bytes inside") << QByteArray("\x1B\x45\x00\x00\x0A", 5);
    QTest::newRow("256 KiB, more than the socket buffers hold") << patternedJob(256 * 1024);
}

void TestFakePrinter::capturesEachJobWhole()
{
    QFETCH(QByteArray, job);

    FakeEscPosPrinter printer;
    QVERIFY(printer.listen());
    // The spy has to exist before the job is sent, or the signal could be missed.
    QSignalSpy received(&printer, &FakeEscPosPrinter::jobReceived);
    const auto socket = sendJob(printer.address(), printer.port(), job);

    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
    QCOMPARE(printer.jobs().size(), 1);
    // Comparing sizes first reports a truncated job as two numbers.
    QCOMPARE(printer.jobs().first().size(), job.size());
    QVERIFY(printer.jobs().first() == job);
    QCOMPARE(received.first().first().toByteArray().size(), job.size());
    QCOMPARE(printer.connectionCount(), 1);
    QCOMPARE(printer.openConnectionCount(), 0);
}

void TestFakePrinter::oneJobPerConnection()
{
    FakeEscPosPrinter printer;
    QVERIFY(printer.listen());
    const auto first = sendJob(printer.address(), printer.port(), "first job");
    QTRY_COMPARE(printer.jobs().size(), 1);
    // A connection left open is not a job yet.
    QTcpSocket idle;
    idle.connectToHost(printer.address(), printer.port());
    // Waits until the idle connection is accepted, so the second job really arrives while another
    // connection is open.
    QTRY_COMPARE(printer.openConnectionCount(), 1);
    const auto second = sendJob(printer.address(), printer.port(), "second job");
    QTRY_COMPARE(printer.jobs().size(), 2);

    QCOMPARE(printer.jobs(), (QList<QByteArray> {"first job", "second job"}));
    // The idle connection counts as the third although it has delivered no job.
    QCOMPARE(printer.connectionCount(), 3);
    idle.disconnectFromHost();
    // Closing without having written anything still yields a job, an empty one.
    QTRY_COMPARE(printer.jobs().size(), 3);
    QCOMPARE(printer.jobs().last(), QByteArray());
}

void TestFakePrinter::twoPrintersOnOnePort()
{
    FakeEscPosPrinter kitchen;
    QVERIFY(kitchen.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    FakeEscPosPrinter bar;
    // The port the first printer was given is reused on another loopback address, so the address
    // alone tells the two apart.
    QVERIFY(bar.listen(QHostAddress(QStringLiteral("127.0.0.2")), kitchen.port()));
    QCOMPARE(bar.port(), kitchen.port());

    const auto toKitchen = sendJob(QHostAddress(QStringLiteral("127.0.0.1")), kitchen.port(), "kitchen ticket");
    const auto toBar = sendJob(QHostAddress(QStringLiteral("127.0.0.2")), kitchen.port(), "bar ticket");

    // The sum counts jobs wherever they land; the two comparisons below then catch one that
    // reached the wrong printer.
    QTRY_COMPARE(kitchen.jobs().size() + bar.jobs().size(), 2);
    QCOMPARE(kitchen.jobs(), QList<QByteArray> {"kitchen ticket"});
    QCOMPARE(bar.jobs(), QList<QByteArray> {"bar ticket"});
}

void TestFakePrinter::refusedWithoutListener()
{
    quint16 freePort = 0;
    {
        // The inner scope destroys the listener, which frees a port that was just in use and now
        // has nobody behind it.
        FakeEscPosPrinter gone;
        QVERIFY(gone.listen());
        freePort = gone.port();
    }
    QTcpSocket socket;
    QSignalSpy failed(&socket, &QTcpSocket::errorOccurred);
    socket.connectToHost(QHostAddress::LocalHost, freePort);
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
}

void TestFakePrinter::connectHangsWhenNotAnswering()
{
    FakeEscPosPrinter silent;
    QVERIFY(silent.listenWithoutAnswering());
    QTcpSocket socket;
    QSignalSpy connected(&socket, &QTcpSocket::connected);
    QSignalSpy failed(&socket, &QTcpSocket::errorOccurred);
    socket.connectToHost(silent.address(), silent.port());
    // qWait() keeps the event loop running, so a connect or an error within the half second would
    // reach the spies.
    QTest::qWait(500);
    QCOMPARE(connected.size(), 0);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(socket.state(), QAbstractSocket::ConnectingState);
    QCOMPARE(silent.connectionCount(), 0);
}

QTEST_GUILESS_MAIN(TestFakePrinter)
#include "tst_fake_printer.moc"
