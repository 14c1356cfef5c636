// The terminal's title-bar start: the title bar of a web view window of another process, joined
// through the window's link by id. The window's end here is the real link over a page of the test's.

#include "app/start_up.h"
#include "app/terminal.h"
#include "app/title_bar_start.h"
#include "support/fake_title_bar_page.h"
#include "support/log_capture.h"
#include "support/private_runtime_folder.h"
#include "webview/title_bar_link.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The arguments below spell this id as the text "7". Its neighbour 8 serves as another window's id
// in one test and as an id nobody listens on in another.
constexpr qint64 windowId = 7;

} // namespace

// The tests play the window's end of the link, with a TitleBarLinkServer or a bare QLocalServer,
// while the bar runs in the same process. Both ends need the event loop to make progress, which is
// why results that cross the link are awaited with QTRY macros.
class TestTitleBarStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_runtimeFolder.isValid()); }

    void drivesTheWindowWithThatId_data()
    {
        // A margin that is absent, not a number or negative counts as 0 and does not refuse the
        // start: "-24" gives 0, "24" gives 24.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("topMargin");
        QTest::newRow("window 7") << QStringList {u"web_view_title_bar"_s, u"7"_s} << 0;
        QTest::newRow("margin 24") << QStringList {u"web_view_title_bar"_s, u"7"_s, u"24"_s} << 24;
        QTest::newRow("margin not a number") << QStringList {u"web_view_title_bar"_s, u"7"_s, u"top"_s} << 0;
        QTest::newRow("negative margin") << QStringList {u"web_view_title_bar"_s, u"7"_s, u"-24"_s} << 0;
    }
    void drivesTheWindowWithThatId()
    {
        QFETCH(QStringList, args);
        QFETCH(int, topMargin);
        FakeTitleBarPage page;
        // The flags are back, forward and loading, in that order. They are set before the bar
        // joins, so it has to learn them from the first state it is sent.
        page.setState(false, false, true);
        // Held by pointer so that the test can destroy it halfway, which is how the window closes
        // here.
        auto link = std::make_unique<TitleBarLinkServer>(page, windowId);
        QVERIFY(link->listen());
        // Another window's page is not this one's business.
        FakeTitleBarPage otherPage;
        TitleBarLinkServer otherLink(otherPage, windowId + 1);
        QVERIFY(otherLink.listen());

        const std::optional<TitleBarStart> start = logArgumentsAndTestTitleBar(args);
        QVERIFY(start);
        TitleBarWindow window(*start);
        QSignalSpy ended(&window, &TitleBarWindow::ended);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WebViewTitleBar& bar = *window.titleBar();
        // The margin is added above the bar: with 24 the height is 24 more than the default and
        // the buttons start at 24.
        QCOMPARE(bar.height(), topMargin + WebViewTitleBar::defaultHeight);
        QCOMPARE(bar.backButton()->geometry().top(), topMargin);

        // The window's state as it was when the bar joined, then each change.
        QTRY_VERIFY(bar.stopButton()->isVisible());
        // One state line carries the three flags together, so once the stop button has shown, the
        // others can be checked without waiting.
        QVERIFY(!bar.backButton()->isEnabled());
        page.setState(true, false, false);
        QTRY_VERIFY(bar.backButton()->isEnabled());
        QVERIFY(!bar.forwardButton()->isEnabled());
        QVERIFY(bar.reloadButton()->isVisible());
        QVERIFY(!bar.stopButton()->isVisible());

        QTest::mouseClick(bar.backButton(), Qt::LeftButton);
        QTest::mouseClick(bar.reloadButton(), Qt::LeftButton);
        QTRY_COMPARE(page.presses, QStringList({u"back"_s, u"reload"_s}));
        // Has to arrive before the next clicks: a disabled button takes no click, and forward was
        // off until now. The list of presses keeps growing, so the comparison below also covers
        // their order.
        page.setState(false, true, true);
        QTRY_VERIFY(bar.stopButton()->isVisible());
        QVERIFY(bar.forwardButton()->isEnabled());
        QTest::mouseClick(bar.stopButton(), Qt::LeftButton);
        QTest::mouseClick(bar.forwardButton(), Qt::LeftButton);
        QTRY_COMPARE(page.presses, QStringList({u"back"_s, u"reload"_s, u"stop"_s, u"forward"_s}));
        QVERIFY(otherPage.presses.isEmpty());

        // The bar goes with its window.
        QVERIFY(ended.isEmpty());
        // Destroying the server drops the connection, which the bar takes as its window having
        // closed.
        link.reset();
        QTRY_COMPARE(ended.size(), 1);
        // The signal carries the exit code, 0 for a window that closed.
        QCOMPARE(ended.first().first().toInt(), 0);
        QVERIFY(!window.isVisible());
    }

    void runsUntilItsWindowCloses()
    {
        FakeTitleBarPage page;
        auto link = std::make_unique<TitleBarLinkServer>(page, windowId);
        QVERIFY(link->listen());
        // Stays -1 if no bar was ever seen, which the last comparison then reports.
        int shownHeight = -1;
        // Started beforehand because runTerminal returns only once the bar has ended; the timer
        // ticks inside its event loop.
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, poll, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<TitleBarWindow*>(widget);
                if (window && window->isVisible()) {
                    shownHeight = window->titleBar()->height();
                    // Makes runTerminal return, so the height is read before it.
                    link.reset();
                    poll->deleteLater();
                    return;
                }
            }
        });
        poll->start(20);
        QCOMPARE(runTerminal({u"web_view_title_bar"_s, u"7"_s, u"24"_s}), 0);
        QCOMPARE(shownHeight, 24 + WebViewTitleBar::defaultHeight);
    }

    void errorsAreLogged()
    {
        LogCapture log;
        // No window 8.
        QCOMPARE(runWebViewTitleBar({8, 0}), 1);
        const QStringList noWindow = log.linesContaining(u"WebViewTitleBar: unhandled expections: "_s);
        QCOMPARE(noWindow.size(), 1);
        // Then ", " and the stack trace of where the error was raised, its frames numbered from 0.
        QVERIFY2(
            noWindow.first().startsWith(u"WebViewTitleBar: unhandled expections: there is no web view window 8, 0# "_s),
            qPrintable(noWindow.first()));

        // A window that speaks something else.
        QLocalServer stranger;
        // A socket file left under this name would make listen() fail on Unix.
        QLocalServer::removeServer(titleBarLinkName(windowId));
        QVERIFY(stranger.listen(titleBarLinkName(windowId)));
        // Two flags where a state line has three, so the bar cannot take it for a state. The
        // connection is served from the event loop that runWebViewTitleBar runs.
        connect(&stranger, &QLocalServer::newConnection, &stranger,
            [&stranger] { stranger.nextPendingConnection()->write("state 1 0\n"); });
        // The start ends with 1, not with the 0 of a window that closed.
        QCOMPARE(runWebViewTitleBar({windowId, 0}), 1);
        const QStringList unknownLine
            = log.linesContaining(u"WebViewTitleBar: unhandled expections: the web view window sent a line"_s);
        QCOMPARE(unknownLine.size(), 1);
        QVERIFY(unknownLine.first().contains(u"does not know, "_s));
    }

    void windowDropsWhatIsNoCommand_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QStringList>("presses");
        // back is taken, close is unknown and ends the connection, and forward behind it is not
        // acted on although it is valid.
        QTest::newRow("unknown command") << QByteArray("back\nclose\nforward\n") << QStringList {u"back"_s};
        // These 100 bytes hold no line end, so the window has to give up on the length alone
        // instead of waiting for the rest of the line.
        QTest::newRow("a line longer than any command") << QByteArray(100, 'b') << QStringList {};
        QTest::newRow("state is the window's to send") << QByteArray("state 1 1 1\n") << QStringList {};
    }
    void windowDropsWhatIsNoCommand()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QStringList, presses);
        FakeTitleBarPage page;
        TitleBarLinkServer link(page, windowId);
        QVERIFY(link.listen());
        QLocalSocket peer;
        peer.connectToServer(titleBarLinkName(windowId));
        QVERIFY(peer.waitForConnected(3000));
        // The window sends its state unasked as soon as a peer has joined.
        QTRY_VERIFY(peer.bytesAvailable() > 0);
        QCOMPARE(peer.readAll(), QByteArray("state 0 0 0\n"));
        peer.write(sent);
        // The dropped connection marks the end of the handling, so the presses can be compared at
        // once.
        QTRY_COMPARE(peer.state(), QLocalSocket::UnconnectedState);
        // The commands before the line it did not know were taken, nothing after it.
        QCOMPARE(page.presses, presses);
    }

private:
    // Made with the test object, so it is in place before the first link listens and stays until
    // the last test is done.
    PrivateRuntimeFolder m_runtimeFolder;
};

QTEST_MAIN(TestTitleBarStart)
#include "tst_title_bar_start.moc"
