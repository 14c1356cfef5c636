// The terminal's side of the payment window: the line protocol, the process seam against
// stand-in window programs that misbehave as a real one might, and the fake for later tests.

#include "platform/payment_window.h"
#include "platform/payment_window_protocol.h"
#include "support/fake_payment_window.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Makes LineKind known to Qt's meta-type system, through which parseLine_data() stores it in a
// table column and QFETCH takes it out again.
Q_DECLARE_METATYPE(paymentwindow::LineKind)

namespace {

// The spy keeps one argument list per emission, oldest first, so the result has the addresses in
// the order they were signalled. It fits only signals whose first argument is a QUrl.
QList<QUrl> urlsOf(const QSignalSpy& spy)
{
    QList<QUrl> urls;
    for (const QList<QVariant>& arguments : spy)
        urls.append(arguments.value(0).toUrl());
    return urls;
}

} // namespace

// Each process test writes its own script with standIn(), attaches its spies before launch() so no
// early signal is missed, and treats closed() as the end of the run. The line tests and the fake's
// test start no process.
class TestPaymentWindowSeam : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A stand-in window program: a shell script that writes its arguments to "<name>.args".
    QString standIn(const QString& name, const QByteArray& body)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // The arguments are written before the body runs, so the ".args" file is complete by the
        // time a script has said anything on its output.
        file.write("#!/bin/sh\necho \"$@\" > \"" + path.toUtf8() + ".args\"\n" + body);
        file.close();
        // QFile does not create files with the execute right, and without it the script could not
        // be started. Closing first makes sure the whole body is on disk.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    void initTestCase()
    {
#ifdef Q_OS_WIN
        // A skip in initTestCase() skips every test function of the class, including those that
        // need no script.
        QSKIP("the stand-in window programs are shell scripts");
#endif
        QVERIFY(m_dir.isValid());
    }

    // These addresses hold characters that a line protocol or a careless decoding could change: an
    // encoded plus beside a literal one, blanks, line breaks, a fragment and non-ASCII letters.
    void lineRoundTrip_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::newRow("payment page") << QUrl(u"https://shop.example.com/paywind.php/?pos_keys=abc&order_id=17"_s);
        QTest::newRow("plus and slash kept encoded")
            << QUrl::fromEncoded("https://shop.example.com/paywind.php/?pos_keys=a%2Bb%2Fc&amount=1+2");
        // If %0A were decoded when the line is written, the address would break into two lines,
        // and the count of line breaks in lineRoundTrip() would be 2 instead of 1.
        QTest::newRow("blank and line break in the query")
            << QUrl::fromEncoded("https://shop.example.com/p?note=a%20b%0Ac%0D");
        QTest::newRow("port and fragment") << QUrl(u"http://127.0.0.1:8443/pos/api/winderror#top"_s);
        QTest::newRow("non-ASCII path") << QUrl(u"https://shop.example.com/café/ß"_s);
    }
    void lineRoundTrip()
    {
        QFETCH(QUrl, url);
        for (const QByteArray& line : {paymentwindow::urlLine(url), paymentwindow::loadLine(url)}) {
            // One line break in all, and that at the end, means none is left inside the address.
            QCOMPARE(line.count('\n'), 1);
            QVERIFY(line.endsWith('\n'));
            QVERIFY(!line.contains('\r'));
            const paymentwindow::Line parsed = paymentwindow::parseLine(line);
            QCOMPARE(parsed.url, url);
        }
        // With the same address in both lines, only the leading word can tell the two kinds apart.
        QCOMPARE(paymentwindow::parseLine(paymentwindow::urlLine(url)).kind, paymentwindow::LineKind::Url);
        QCOMPARE(paymentwindow::parseLine(paymentwindow::loadLine(url)).kind, paymentwindow::LineKind::Load);
    }

    void parseLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<paymentwindow::LineKind>("kind");
        QTest::newRow("opened") << QByteArray("opened\n") << paymentwindow::LineKind::Opened;
        QTest::newRow("closed") << QByteArray("closed\n") << paymentwindow::LineKind::Closed;
        QTest::newRow("close") << QByteArray("close\n") << paymentwindow::LineKind::Close;
        QTest::newRow("close with CRLF") << QByteArray("close\r\n") << paymentwindow::LineKind::Close;
        // The line break is optional for the parser, and the row above shows that a carriage
        // return before it is dropped too.
        QTest::newRow("close without line break") << QByteArray("close") << paymentwindow::LineKind::Close;
        // A word that takes no address must fill the whole line: "closed now" is not read as
        // "closed" with something to ignore after it.
        QTest::newRow("word with more after it") << QByteArray("closed now\n") << paymentwindow::LineKind::Unknown;
        QTest::newRow("url without address") << QByteArray("url \n") << paymentwindow::LineKind::Unknown;
        QTest::newRow("url with a raw blank") << QByteArray("url http://a/b c\n") << paymentwindow::LineKind::Unknown;
        QTest::newRow("url glued to its word") << QByteArray("urlhttp://a/\n") << paymentwindow::LineKind::Unknown;
        QTest::newRow("noise") << QByteArray("[0101/ERROR:foo] bar\n") << paymentwindow::LineKind::Unknown;
    }
    void parseLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(paymentwindow::LineKind, kind);
        QCOMPARE(paymentwindow::parseLine(line).kind, kind);
    }

    void sendsThePageOnItsInputAndReadsLinesInPieces()
    {
        // Echoes the page it was asked to load, sends an address in two pieces and some noise,
        // then ends without saying its window closed.
        const QString program = standIn(u"echo-and-end"_s,
            "echo opened\n"
            "read command\n"
            "echo \"url ${command#load }\"\n"
            "printf 'url http://127.0.0.1/pos/'\n"
            "sleep 0.2\n"
            "printf 'api/winderror\\n'\n"
            "echo 'some library noise'\n"
            "exit 3\n");
        PaymentWindowProcess window(program);
        QSignalSpy urls(&window, &PaymentWindow::urlRequested);
        QSignalSpy failed(&window, &PaymentWindow::openFailed);
        QSignalSpy closed(&window, &PaymentWindow::closed);
        // An announced message that never arrives fails the test, so this also checks that the
        // warning is given. It has to be announced before launch().
        QTest::ignoreMessage(QtWarningMsg, "Payment window ended before it closed - exit code 3");

        const QUrl page = QUrl::fromEncoded("https://shop.example.com/paywind.php/?pos_keys=k%2B1&order_id=9");
        window.launch(page);
        QTRY_COMPARE(closed.size(), 1);
        // The list is compared whole: the noise line must add nothing, and the two halves must
        // give one address, not two.
        QCOMPARE(urlsOf(urls), (QList<QUrl> {page, QUrl(u"http://127.0.0.1/pos/api/winderror"_s)}));
        // It had opened: an end after that is no failure to open.
        QCOMPARE(failed.size(), 0);

        // The page address never goes on the command line, where the process list shows it: only
        // the window's make, without a title bar, does.
        QFile arguments(program + u".args"_s);
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        // The comparison is exact once echo's line break is trimmed, so any further argument, such
        // as the address, would fail it.
        QCOMPARE(arguments.readAll().trimmed(), QByteArray("--title-bar-height=0 --title-bar-top-padding=0"));
    }

    // The script goes on talking after its first "closed" and then stays alive until its input
    // ends, so a later address, a second "closed" and the end of the process could each wrongly
    // cause another signal.
    void nothingIsReportedAfterClosed()
    {
        const QString program = standIn(u"closes-then-talks"_s,
            "echo opened\n"
            "read command\n"
            "echo 'url http://127.0.0.1/before'\n"
            "echo closed\n"
            "echo 'url http://127.0.0.1/after'\n"
            "echo closed\n"
            "cat > /dev/null\n");
        PaymentWindowProcess window(program);
        QSignalSpy urls(&window, &PaymentWindow::urlRequested);
        QSignalSpy closed(&window, &PaymentWindow::closed);
        window.launch(QUrl(u"http://127.0.0.1/paywind.php/"_s));
        QTRY_COMPARE(closed.size(), 1);
        // That nothing more arrives cannot be polled for, so the event loop runs on for a while
        // before the counts are checked again.
        QTest::qWait(200);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(urlsOf(urls), QList<QUrl> {QUrl(u"http://127.0.0.1/before"_s)});
    }

    // The loop passes over the load line, answers each "close" with "closed", and is left only
    // when read meets the end of input. Both ways out are needed: the request itself, and the
    // terminal closing the script's input afterwards.
    void closeIsSentAndTheInputEndsAfterClosed()
    {
        // Closes on "close", and ends only when its input ends.
        const QString program = standIn(u"obeys-close"_s,
            "echo opened\n"
            "while read command; do\n"
            "  if [ \"$command\" = close ]; then echo closed; fi\n"
            "done\n"
            "touch \"$0.ended\"\n");
        PaymentWindowProcess window(program);
        QSignalSpy closed(&window, &PaymentWindow::closed);
        window.launch(QUrl(u"http://127.0.0.1/paywind.php/"_s));
        // Asked for before the event loop has run, so before "opened" can have been read; the
        // request must not get lost. The second call must not lead to a second closed().
        window.close();
        window.close();
        QTRY_COMPARE(closed.size(), 1);
        // The script makes this file after its loop, so the file shows that its input was really
        // ended.
        QTRY_VERIFY(QFile::exists(program + u".ended"_s));
        QTest::qWait(100);
        QCOMPARE(closed.size(), 1);
    }

    // Without an "opened" line the end of the process counts as a failure to open: openFailed()
    // and closed() come once each, where an end after "opened" gives closed() alone.
    void aWindowThatEndsBeforeShowingReportsClosed()
    {
        // As the real window does when no display can be reached.
        const QString program = standIn(u"no-display"_s, "echo 'could not connect to display' >&2\nexit 1\n");
        PaymentWindowProcess window(program);
        QSignalSpy failed(&window, &PaymentWindow::openFailed);
        QSignalSpy closed(&window, &PaymentWindow::closed);
        // The text must match in full, so neither the address with its key nor the script's error
        // output can be part of the warning.
        QTest::ignoreMessage(QtWarningMsg, "Payment window could not be opened - exit code 1");
        window.launch(QUrl(u"https://shop.example.com/paywind.php/?pos_keys=secret"_s));
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(failed.size(), 1);
    }

    // QProcess does not emit finished() for a program that never started, so closed() has to come
    // from the start error here.
    void aWindowThatCannotStartReportsClosed()
    {
        PaymentWindowProcess window(m_dir.filePath(u"no-such-program"_s));
        QSignalSpy urls(&window, &PaymentWindow::urlRequested);
        QSignalSpy failed(&window, &PaymentWindow::openFailed);
        QSignalSpy closed(&window, &PaymentWindow::closed);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Payment window could not be started - "_s));
        window.launch(QUrl(u"https://shop.example.com/paywind.php/?pos_keys=secret"_s));
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(urls.size(), 0);

        // Launched once: a second launch is refused, and the window stays closed.
        QTest::ignoreMessage(QtWarningMsg, "Payment window: a window is launched only once.");
        // The refusal holds even though the first launch never got a program running.
        window.launch(QUrl(u"https://shop.example.com/paywind.php/"_s));
        QTest::qWait(100);
        QCOMPARE(closed.size(), 1);
    }

    void fakeBehavesLikeTheRealWindow()
    {
        FakePaymentWindows windows;
        // factory() returns a callable, and calling that makes the window. The caller owns it,
        // while last() gives a plain pointer to the same object.
        std::unique_ptr<PaymentWindow> made = windows.factory()();
        FakePaymentWindow* window = windows.last();
        QCOMPARE(made.get(), window);
        QSignalSpy urls(window, &PaymentWindow::urlRequested);
        QSignalSpy closed(window, &PaymentWindow::closed);

        // Before launch() a requested address is dropped; the comparison below finds only the one
        // sent while the window was open.
        window->requestUrl(QUrl(u"https://shop.example.com/early"_s));
        window->launch(QUrl(u"https://shop.example.com/paywind.php/"_s));
        QVERIFY(window->isOpen());
        window->requestUrl(QUrl(u"https://shop.example.com/pos/api/winderror"_s));
        QCOMPARE(urlsOf(urls), QList<QUrl> {QUrl(u"https://shop.example.com/pos/api/winderror"_s)});

        window->close();
        QCOMPARE(closed.size(), 0); // as the real window, closed() comes a moment later
        QTRY_COMPARE(closed.size(), 1);
        // Once closed, an address, a close by hand and another launch must all stay without a
        // signal.
        window->requestUrl(QUrl(u"https://shop.example.com/late"_s));
        window->closeByHand();
        window->launch(QUrl(u"https://shop.example.com/paywind.php/"_s));
        QTest::qWait(10);
        QCOMPARE(urls.size(), 1);
        QCOMPARE(closed.size(), 1);
        // The refused second launch is counted too, so a test can notice a caller that launches
        // twice.
        QCOMPARE(window->launchCount(), 2);
        QVERIFY(!window->isOpen());

        windows.setFailToOpen(true);
        std::unique_ptr<PaymentWindow> failing = windows.factory()();
        QCOMPARE(windows.windows().size(), 2);
        QSignalSpy failedToOpen(failing.get(), &PaymentWindow::openFailed);
        QSignalSpy failedClosed(failing.get(), &PaymentWindow::closed);
        failing->launch(QUrl(u"https://shop.example.com/paywind.php/"_s));
        QTRY_COMPARE(failedClosed.size(), 1);
        QCOMPARE(failedToOpen.size(), 1);
        QCOMPARE(closed.size(), 1);
        made.reset();
        // The list keeps its entry for a destroyed window, but the pointer in it turns null
        // instead of dangling.
        QVERIFY(windows.windows().first().isNull());
    }
};

// Needs no display: a QCoreApplication gives the event loop that the processes and the QTRY waits
// depend on.
QTEST_GUILESS_MAIN(TestPaymentWindowSeam)
#include "tst_payment_window_seam.moc"
