// Printing by printer name through a private CUPS scheduler (tests/printing/with_cupsd.sh) whose raw queue captures
// each job to a file: the job arrives byte for byte; a name no printer has, or no name, fails clearly and queues
// nothing. The spooler's write loop, the one part of the Windows path that is not a system call, is tested here too.

#include "printing/transport/spooler_write.h"
#include "printing/transport/system_printers.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Byte i is (i * 31 + i / 4096) % 256. As 31 is odd, 256 neighbouring bytes within a 4096-byte
// block are all different, and i / 4096 shifts the pattern from block to block: byte 0 is 0 while
// byte 4096 is 1. A lost, repeated or swapped block therefore changes the job even where its
// length stays right.
QByteArray patternedJob(qsizetype size)
{
    // The bytes start indeterminate, so the loop has to write each index before the job is
    // returned.
    QByteArray job(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        job[i] = static_cast<char>((i * 31 + i / 4096) % 256);
    return job;
}

QByteArray everyByteValue()
{
    QByteArray job;
    // The counter is an int because an 8-bit char cannot reach 256 and the loop would not end.
    for (int i = 0; i < 256; ++i)
        job.append(static_cast<char>(i));
    return job;
}

} // namespace

class TestSystemPrinters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void rawJobArrivesByteForByte_data();
    void rawJobArrivesByteForByte();
    void namesNoPrinterHas_data();
    void namesNoPrinterHas();
    void listsTheQueues();

    void spoolerWritesTheWholeJob_data();
    void spoolerWritesTheWholeJob();

private:
    // A fresh QDir on each call reads the folder again, so a test can poll this until a new
    // capture shows up.
    QStringList capturedJobs() const
    {
        return QDir(m_captureDir).entryList({u"job-*.bin"_s}, QDir::Files, QDir::Name);
    }

    QString m_printer;
    QString m_captureDir;
};

// A failure here makes Qt Test skip the test functions, so none of them runs with an empty printer
// name or capture folder.
void TestSystemPrinters::initTestCase()
{
    m_printer = qEnvironmentVariable("QUENDRY_TEST_CUPS_PRINTER");
    m_captureDir = qEnvironmentVariable("QUENDRY_TEST_CUPS_CAPTURE");
    if (m_printer.isEmpty() || m_captureDir.isEmpty())
        QFAIL("run under tests/printing/with_cupsd.sh, which starts the private scheduler");
}

void TestSystemPrinters::rawJobArrivesByteForByte_data()
{
    QTest::addColumn<QByteArray>("job");

    QTest::newRow("receipt tail: feed, cut and drawer pulse")
        << QByteArray::fromHex("1b74101b2400001b45011c2e1b741048690a1b70303330" "1b64020a0a0a0a0a1d5630");
    // The job begins with a zero byte, so a path that took it for a C string would send nothing.
    QTest::newRow("every byte value, control bytes included") << everyByteValue();
    // 262144 bytes make 64 blocks of 4096, each with its own shift from patternedJob().
    QTest::newRow("256 KiB job") << patternedJob(256 * 1024);
}

void TestSystemPrinters::rawJobArrivesByteForByte()
{
    QFETCH(QByteArray, job);
    // Files of earlier rows stay in the folder, so the new job is found by its difference from
    // this list and not by its name.
    const QStringList before = capturedJobs();

    const PrintSendResult result = awaitTask(systemprinters::print(m_printer, job));
    QVERIFY2(result.sent, qPrintable(result.error));

    // The send result and the capture file come separately, so the file is waited for, up to 15
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(capturedJobs().size(), before.size() + 1, 15000);
    QStringList added = capturedJobs();
    for (const QString& old : before)
        added.removeOne(old);
    QCOMPARE(added.size(), 1);
    QFile file(QDir(m_captureDir).filePath(added.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray captured = file.readAll();
    // Comparing the lengths first shows both numbers when a job was cut short or padded; the
    // contents then only yield true or false.
    QCOMPARE(captured.size(), job.size());
    QVERIFY(captured == job);
}

void TestSystemPrinters::namesNoPrinterHas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");

    QTest::newRow("unknown name") << u"Kitchen Printer"_s
                                  << u"no printer named \"Kitchen Printer\" is set up on this computer"_s;
    // This reason comes from the code under test, so the row checks that print() uses it; the row
    // above pins the wording itself.
    QTest::newRow("a name with a blank") << u"Quendry Test Receipt"_s
                                         << systemprinters::unknownPrinterReason(u"Quendry Test Receipt"_s);
    QTest::newRow("empty name, never the default printer") << QString() << u"the printer has no name"_s;
    QTest::newRow("blank name") << u"  "_s << u"the printer has no name"_s;
}

// The reason must arrive inside the full sentence: an empty name gives: Printing to "" failed: the
// printer has no name.
void TestSystemPrinters::namesNoPrinterHas()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QStringList before = capturedJobs();

    const PrintSendResult result = awaitTask(systemprinters::print(name, "must not print"));
    QVERIFY(!result.sent);
    QCOMPARE(result.error, u"Printing to \"%1\" failed: %2"_s.arg(name, reason));

    // Nothing was queued anywhere: a later job is the only one to arrive.
    QVERIFY(awaitTask(systemprinters::print(m_printer, "next")).sent);
    QTRY_COMPARE_WITH_TIMEOUT(capturedJobs().size(), before.size() + 1, 15000);
}

// The whole list is compared, so one queue more than the test printer fails as well.
void TestSystemPrinters::listsTheQueues()
{
    QCOMPARE(awaitTask(systemprinters::printerNames()), QStringList {m_printer});
}

void TestSystemPrinters::spoolerWritesTheWholeJob_data()
{
    // "takes" scripts what the writer returns, call by call; "written" is what it has accepted by
    // the time writeWhole() ends.
    QTest::addColumn<std::vector<qsizetype>>("takes");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("one write") << std::vector<qsizetype> {10} << true << QByteArray("0123456789");
    QTest::newRow("short writes carry on") << std::vector<qsizetype> {3, 1, 6} << true << QByteArray("0123456789");
    QTest::newRow("a failed write stops") << std::vector<qsizetype> {4, -1} << false << QByteArray("0123");
    QTest::newRow("a write taking nothing stops, no endless loop")
        << std::vector<qsizetype> {4, 0, 6} << false << QByteArray("0123");
    QTest::newRow("a write claiming more than offered stops") << std::vector<qsizetype> {11} << false << QByteArray();
}

// For {3, 1, 6} the writer is offered 10, 7 and then 6 bytes and accepts "012", "3" and "456789".
// In {4, 0, 6} the last 6 would complete the job, so a loop that went on after the zero would
// return true and fail the row.
void TestSystemPrinters::spoolerWritesTheWholeJob()
{
    QFETCH(std::vector<qsizetype>, takes);
    QFETCH(bool, whole);
    QFETCH(QByteArray, written);

    QByteArray received;
    std::size_t call = 0;
    const bool result = writeWhole(QByteArrayView("0123456789"), [&](const char* data, qsizetype size) -> qsizetype {
        // A call past the end of the script fails, so a loop that asks too often ends instead of
        // reading beyond the vector.
        if (call >= takes.size())
            return -1;
        const qsizetype take = takes[call++];
        // Only a possible count is stored: 11 of 10 offered bytes leaves "received" empty and
        // never reads past the data.
        if (take > 0 && take <= size)
            received.append(data, take);
        return take;
    });
    QCOMPARE(result, whole);
    QCOMPARE(received, written);
}

QTEST_GUILESS_MAIN(TestSystemPrinters)
#include "tst_system_printers.moc"
