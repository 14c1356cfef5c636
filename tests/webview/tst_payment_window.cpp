// The payment window executable for real, through the terminal's seam and through its raw line
// protocol, against pages served on 127.0.0.1.

#include "platform/payment_window.h"
#include "platform/payment_window_protocol.h"
#include "support/log_capture.h"
#include "webview/page_server.h"
#include "webview/title_bar_link.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Starting the web engine takes a while on a loaded machine.
constexpr int engineTimeout = 60000;

// A spy holds one argument list per emission, and the address is the first argument. value(0)
// gives an empty URL for an emission without arguments, where at(0) would be out of range.
QList<QUrl> urlsOf(const QSignalSpy& spy)
{
    QList<QUrl> urls;
    for (const QList<QVariant>& arguments : spy)
        urls.append(arguments.value(0).toUrl());
    return urls;
}

// Reads lines from a raw window process until `want` has come or the time is up.
bool waitForLine(QProcess& process, QList<QByteArray>& lines, const QByteArray& want)
{
    // One deadline covers the whole call, however many lines arrive. Lines are added to the
    // caller's list and the search covers all of it, so a line read by an earlier call satisfies
    // this one at once.
    QDeadlineTimer deadline(engineTimeout);
    while (!deadline.hasExpired()) {
        // Only whole lines are taken; a partial one stays buffered for the next round. Trimming
        // drops the line end, so `want` must come without one.
        while (process.canReadLine())
            lines.append(process.readLine().trimmed());
        if (lines.contains(want))
            return true;
        // Checked after the buffer was read, so the last words of a process that has ended still
        // count.
        if (process.state() == QProcess::NotRunning)
            return false;
        // The wait is cut into slices of 200 ms so that the deadline and the process state are
        // looked at again even when nothing is written.
        process.waitForReadyRead(200);
    }
    return false;
}

} // namespace

// Some tests go through PaymentWindowProcess and watch its signals; others start the program with
// QProcess and read its output line by line. Where pages are loaded, the page server's record
// confirms from the other end what the window reported.
class TestPaymentWindow : public QObject
{
    Q_OBJECT

private slots:
    void reportsEveryRequestedUrlInOrderThenClosed()
    {
        PageServer server;
        QVERIFY(server.isListening());
        LogCapture log;
        PaymentWindowProcess window(QStringLiteral(QUENDRY_PAYMENT_WINDOW_PROGRAM));
        QSignalSpy urls(&window, &PaymentWindow::urlRequested);
        QSignalSpy closed(&window, &PaymentWindow::closed);

        // A "+" and a "/" in the key must reach the server as they were sent.
        const QUrl paymentPage = server.url(u"/paywind.php/?pos_keys=k%2B1%2F2&order_id=42&window=1"_s);
        window.launch(paymentPage);

        // Only the first address is asked for by the test. The other two follow from the pages
        // served, so the list also fixes the order in which the window moves on.
        const QList<QUrl> expected {
            paymentPage, server.url(u"/hpp/?session=7"_s), server.url(u"/pos/api/windverify?scheme=light"_s)};
        QTRY_COMPARE_WITH_TIMEOUT(urls.size(), 3, engineTimeout);
        QCOMPARE(urlsOf(urls), expected);
        // A report can come before its request has reached the server, so the server's side is
        // waited for separately.
        QTRY_COMPARE_WITH_TIMEOUT(server.targets().size(), 3, engineTimeout);
        // Targets are compared as raw bytes. Had "%2B" been decoded to "+" on the way, a server
        // reading the query as form data would take it for a space.
        QCOMPARE(server.targets(),
            (QList<QByteArray> {"/paywind.php/?pos_keys=k%2B1%2F2&order_id=42&window=1", "/hpp/?session=7",
                "/pos/api/windverify?scheme=light"}));
        for (const PageRequest& request : server.requests()) {
            QVERIFY2(request.userAgent.startsWith("Mozilla/5.0 "), request.userAgent.constData());
            QVERIFY2(request.userAgent.endsWith(" Quendry POS/1.0.0"), request.userAgent.constData());
        }
        // No closing has been reported so far, so the one counted below is the answer to close().
        QCOMPARE(closed.size(), 0);

        window.close();
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, engineTimeout);
        // Closed is said once, and nothing follows it.
        QTest::qWait(300);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(urls.size(), 3);
        QCOMPARE(log.linesContaining(u"pos_keys"_s), QStringList());
    }

    void framesInsideThePageAreNotReported()
    {
        PageServer server;
        QVERIFY(server.isListening());
        PaymentWindowProcess window(QStringLiteral(QUENDRY_PAYMENT_WINDOW_PROGRAM));
        QSignalSpy urls(&window, &PaymentWindow::urlRequested);

        window.launch(server.url(u"/framed/"_s));
        // The request for the inner page proves that the frame has started to load. Without this
        // wait the check below could pass before there was any frame to report.
        QTRY_VERIFY2_WITH_TIMEOUT(
            server.targets().contains("/card-form/"), server.targets().join(" ").constData(), engineTimeout);
        QCOMPARE(urlsOf(urls), QList<QUrl> {server.url(u"/framed/"_s)});
        window.close();
    }

    void closeBeforeTheProcessStartedClosesWithoutLoading()
    {
        PageServer server;
        QVERIFY(server.isListening());
        PaymentWindowProcess window(QStringLiteral(QUENDRY_PAYMENT_WINDOW_PROGRAM));
        QSignalSpy urls(&window, &PaymentWindow::urlRequested);
        QSignalSpy failed(&window, &PaymentWindow::openFailed);
        QSignalSpy closed(&window, &PaymentWindow::closed);

        window.launch(server.url(u"/paywind.php/"_s));
        // The event loop of the test does not run between the two calls, so the close comes before
        // the window could have announced that it is open.
        window.close();
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, engineTimeout);
        // Closed as asked, not a window that failed.
        QCOMPARE(failed.size(), 0);
        QCOMPARE(urls.size(), 0);
        QCOMPARE(server.targets().size(), 0);
    }

    // The xcb platform without DISPLAY has no screen to connect to, so the child fails at startup.
    // The test process has no GUI of its own and is not affected by the changed variables.
    void aWindowWithoutDisplayIsLoggedAndReportsClosed()
    {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("DISPLAY");
        LogCapture log;
        PaymentWindowProcess window(QStringLiteral(QUENDRY_PAYMENT_WINDOW_PROGRAM));
        QSignalSpy urls(&window, &PaymentWindow::urlRequested);
        QSignalSpy failed(&window, &PaymentWindow::openFailed);
        QSignalSpy closed(&window, &PaymentWindow::closed);
        // The warning is required and not merely tolerated: QTest fails the test when an ignored
        // message does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Payment window could not be opened - "_s));
        window.launch(QUrl(u"http://127.0.0.1:9/paywind.php/?pos_keys=secret"_s));
        // The child takes its environment when it is launched, so the variables can be put back
        // before the waiting starts and later tests do not inherit them.
        qputenv("QT_QPA_PLATFORM", platform);
        if (!display.isNull())
            qputenv("DISPLAY", display);
        // A failed opening gives both signals. Waiting for closed and then reading failed without
        // a wait also requires that openFailed does not come after it.
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, engineTimeout);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(urls.size(), 0);
        QCOMPARE(log.linesContaining(u"secret"_s), QStringList());
    }

    // The executable's own protocol: "opened" first, "closed" when the window closes, and the
    // process ends only once its input does, so the terminal always reads the closing.
    void rawProtocol_data()
    {
        QTest::addColumn<bool>("sendClose");
        QTest::newRow("close command, then input ends") << true;
        QTest::newRow("input ends with the window open") << false;
    }
    void rawProtocol()
    {
        QFETCH(bool, sendClose);
        QProcess process;
        process.setProgram(QStringLiteral(QUENDRY_PAYMENT_WINDOW_PROGRAM));
        // Error output goes straight to the test's own, which leaves only protocol lines on the
        // channel read here. The exact comparison at the end depends on that.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        QVERIFY(process.waitForStarted());
        QList<QByteArray> lines;
        QVERIFY(waitForLine(process, lines, "opened"));
        QCOMPARE(lines.first(), QByteArray("opened"));

        if (sendClose) {
            process.write(paymentwindow::closeLine());
            QVERIFY(waitForLine(process, lines, "closed"));
            // A wait that runs out is the wanted result here: half a second after "closed" the
            // process must still be alive.
            QVERIFY2(!process.waitForFinished(500), "the process must wait for its input to end");
        }
        // The end of input is what lets the process finish. In the second row it also has to close
        // the window that is still open.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(engineTimeout));
        // Output may remain buffered after the process has ended. In the second row nothing has
        // read "closed" yet, so it is picked up here.
        while (process.canReadLine())
            lines.append(process.readLine().trimmed());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(lines, (QList<QByteArray> {"opened", "closed"}));
    }

    void titleBarOfAnotherProcessDrivesTheWindowById()
    {
        PageServer server;
        QVERIFY(server.isListening());
        QProcess process;
        process.setProgram(QStringLiteral(QUENDRY_PAYMENT_WINDOW_PROGRAM));
        process.setArguments(paymentwindow::titleBarArguments({40, 0}));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        QVERIFY(process.waitForStarted());
        QList<QByteArray> lines;
        QVERIFY(waitForLine(process, lines, "opened"));

        // The window's id is its process's.
        RemoteTitleBarPage bar(process.processId());
        QSignalSpy windowClosed(&bar, &RemoteTitleBarPage::windowClosed);
        const QUrl first = server.url(u"/pos/api/windverify"_s);
        const QUrl second = server.url(u"/card-form/"_s);
        // Each load the bar sees: the second page is loaded only once the first has been, so that
        // the first stays in the history.
        int loadsSeen = 0;
        // stateChanged also fires for changes that end no load, so the lambda counts only the step
        // from loading to not loading. Its own `loading` keeps the previous value between calls:
        // false, true, true, false counts one load.
        connect(&bar, &TitleBarPage::stateChanged, &bar, [&bar, &loadsSeen, loading = false]() mutable {
            if (loading && !bar.isLoading())
                ++loadsSeen;
            loading = bar.isLoading();
        });
        process.write(paymentwindow::loadLine(first));
        // The helper compares trimmed lines, so the line end of the expected one has to go as
        // well.
        QVERIFY(waitForLine(process, lines, paymentwindow::urlLine(first).trimmed()));
        QTRY_COMPARE_WITH_TIMEOUT(loadsSeen, 1, engineTimeout);
        process.write(paymentwindow::loadLine(second));
        QTRY_VERIFY_WITH_TIMEOUT(bar.canGoBack() && !bar.isLoading(), engineTimeout);
        QVERIFY(!bar.canGoForward());

        // The press leaves once the event loop runs; the move back is reported like any other.
        lines.clear();
        // The list was emptied just before because it already held this address from the first
        // load, and the wait below would have succeeded without any move back.
        bar.back();
        QTRY_VERIFY_WITH_TIMEOUT(bar.canGoForward() && !bar.canGoBack() && !bar.isLoading(), engineTimeout);
        QVERIFY(waitForLine(process, lines, paymentwindow::urlLine(first).trimmed()));

        // The bar learns when its window closes.
        process.write(paymentwindow::closeLine());
        QVERIFY(waitForLine(process, lines, "closed"));
        QTRY_COMPARE_WITH_TIMEOUT(windowClosed.size(), 1, engineTimeout);
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(engineTimeout));
        QCOMPARE(process.exitCode(), 0);
    }

    void titleBarSizes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<paymentwindow::TitleBar>>("titleBar");
        using paymentwindow::TitleBar;
        // An argument that is not about the title bar is passed over, and sizes not given count as
        // 0. An empty optional, by contrast, stands for a size that could not be read.
        QTest::newRow("none given: no bar") << QStringList {u"--disable-gpu"_s} << std::optional(TitleBar {0, 0});
        QTest::newRow("as the terminal gives them")
            << paymentwindow::titleBarArguments({40, 8}) << std::optional(TitleBar {40, 8});
        QTest::newRow("negative") << QStringList {u"--title-bar-height=-40"_s} << std::optional<TitleBar>();
        QTest::newRow("not a number") << QStringList {u"--title-bar-top-padding=top"_s} << std::optional<TitleBar>();
        QTest::newRow("empty") << QStringList {u"--title-bar-height="_s} << std::optional<TitleBar>();
        // The number is beyond a 32-bit int, whose largest value is 2147483647, and must be
        // refused instead of being cut down to something that fits.
        QTest::newRow("too big") << QStringList {u"--title-bar-height=99999999999"_s} << std::optional<TitleBar>();
    }
    void titleBarSizes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<paymentwindow::TitleBar>, titleBar);
        QCOMPARE(paymentwindow::parseTitleBarArguments(arguments), titleBar);
        // Only the unreadable rows go on to start the program, which for readable sizes would open
        // a window and wait for input.
        if (titleBar)
            return;
        // A window with a size it cannot read does not open.
        QProcess process;
        process.setProgram(QStringLiteral(QUENDRY_PAYMENT_WINDOW_PROGRAM));
        process.setArguments(arguments);
        process.start();
        // The input is left open, so the process has to give up by itself. Exit code 2 with no
        // output means that not even "opened" was said.
        QVERIFY(process.waitForFinished(engineTimeout));
        QCOMPARE(process.exitCode(), 2);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
    }
};

// The windows live in child processes, so a core application is enough here.
QTEST_GUILESS_MAIN(TestPaymentWindow)
#include "tst_payment_window.moc"
