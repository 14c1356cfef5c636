// The payment window's widget in this process: what the window is, and what it reports.

#include "support/log_capture.h"
#include "webview/page_server.h"
#include "webview/payment_page.h"
#include "webview/payment_web_window.h"
#include "webview/web_view_title_bar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// Upper limit in milliseconds for each wait on the web engine. The QTRY macros return as soon as
// their condition holds, so only a failing run takes this long.
constexpr int engineTimeout = 60000;

} // namespace

// Each test builds its own window, and its own page server where pages are loaded, so nothing
// carries over from one test to the next. Signal spies record what the window reports, and the
// server's list of targets shows what was really fetched.
class TestPaymentWebWindow : public QObject
{
    Q_OBJECT

private slots:
    void isTheDesktopPaymentWindow()
    {
        PaymentWebWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.isWindow());
        QCOMPARE(window.windowTitle(), u"WindCave payments"_s);
        QCOMPARE(window.size(), QSize(640, 350));
        // The expected agent is built from the default profile's, so a newer web engine with
        // another version string does not break the comparison.
        QCOMPARE(window.profile()->httpUserAgent(),
            QWebEngineProfile::defaultProfile()->httpUserAgent() + u" Quendry POS/1.0.0"_s);
        // Nothing of the page, its address with "pos_keys" included, may reach the disk.
        QVERIFY(window.profile()->isOffTheRecord());
        QCOMPARE(window.profile()->httpCacheType(), QWebEngineProfile::MemoryHttpCache);
        QCOMPARE(window.profile()->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
    }

    void closedOnce_data()
    {
        QTest::addColumn<bool>("byWindowSystem");
        QTest::newRow("closed by the terminal") << false;
        QTest::newRow("closed by hand") << true;
    }
    void closedOnce()
    {
        QFETCH(bool, byWindowSystem);
        PageServer server;
        QVERIFY(server.isListening());
        PaymentWebWindow window;
        QSignalSpy urls(&window, &PaymentWebWindow::urlRequested);
        QSignalSpy closed(&window, &PaymentWebWindow::closed);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.load(server.url(u"/pos/api/windverify"_s));
        // Waiting for the first report puts the close after a page was really requested. The count
        // of 1 is also the baseline for the last check, where a second load must leave it
        // unchanged.
        QTRY_COMPARE_WITH_TIMEOUT(urls.size(), 1, engineTimeout);

        if (byWindowSystem) {
            // What the window manager's close button sends.
            QCloseEvent event;
            // The event goes to the QWindow behind the widget, which exists once the window has
            // been shown. sendEvent delivers it before returning, so the checks below need no
            // wait.
            QApplication::sendEvent(window.windowHandle(), &event);
        } else {
            window.close();
        }
        QVERIFY(!window.isVisible());
        QCOMPARE(closed.size(), 1);
        // A second close of a window already closed must not be reported again.
        window.close();
        QCOMPARE(closed.size(), 1);

        // A closed window asks for nothing more.
        window.load(server.url(u"/paywind.php/"_s));
        // A signal that must not come cannot be waited for, so a fixed pause gives a late one time
        // to arrive.
        QTest::qWait(500);
        QCOMPARE(urls.size(), 1);
    }

    // Height alone decides whether there is a bar: the second row gives a padding of 12 with
    // height 0 and still expects none.
    void titleBarOnlyAboveHeightZero_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("topPadding");
        QTest::newRow("height 0, as the hosted payment makes it") << 0 << 0;
        QTest::newRow("height 0 with a padding") << 0 << 12;
        QTest::newRow("height 40 below a padding of 8") << 40 << 8;
    }
    void titleBarOnlyAboveHeightZero()
    {
        QFETCH(int, height);
        QFETCH(int, topPadding);
        PaymentWebWindow window({height, topPadding});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(640, 350));
        auto* view = window.findChild<QWebEngineView*>();
        QVERIFY(view);
        // Without a bar the view fills the whole window. The early return matters, because the
        // checks below use the bar's pointer.
        if (height == 0) {
            QVERIFY(!window.titleBar());
            QVERIFY(!window.titleBarPage());
            QVERIFY(!window.findChild<WebViewTitleBar*>());
            QCOMPARE(view->geometry(), window.rect());
            return;
        }
        QVERIFY(window.titleBar());
        // With height 40 and padding 8 the bar is 48 high. The view starts at y 48 and keeps 350 -
        // 48 = 302, so the bar takes its room from the page and the window does not grow.
        QCOMPARE(window.titleBar()->geometry(), QRect(0, 0, 640, topPadding + height));
        QCOMPARE(view->geometry(), QRect(0, topPadding + height, 640, 350 - topPadding - height));
        QVERIFY(window.grab().save(QStringLiteral(SCREENSHOT_DIR "/payment_web_window_title_bar.png")));
    }

    // The count of loadFinished signals paces the test: 1 is the stopped page, 2 and 3 the two
    // loads, 4 back, 5 forward and 6 reload. A step added in between shifts every later count.
    void titleBarDrivesThePage()
    {
        PageServer server;
        QVERIFY(server.isListening());
        PaymentWebWindow window({40, 0});
        QSignalSpy urls(&window, &PaymentWebWindow::urlRequested);
        QSignalSpy loaded(window.page(), &QWebEnginePage::loadFinished);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WebViewTitleBar& bar = *window.titleBar();
        QVERIFY(!bar.backButton()->isEnabled());
        QVERIFY(!bar.forwardButton()->isEnabled());

        // Stop while a page loads; stopped, it gives way to reload.
        window.load(server.url(u"/slow/"_s));
        QTRY_VERIFY_WITH_TIMEOUT(bar.stopButton()->isVisible(), engineTimeout);
        QVERIFY(!bar.reloadButton()->isVisible());
        QTest::mouseClick(bar.stopButton(), Qt::LeftButton);
        // A stopped load also ends in loadFinished, so it counts as the first.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, engineTimeout);
        QVERIFY(bar.reloadButton()->isVisible());
        QVERIFY(!bar.stopButton()->isVisible());

        const QUrl first = server.url(u"/pos/api/windverify"_s);
        const QUrl second = server.url(u"/card-form/"_s);
        window.load(first);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, engineTimeout);
        // The second page is asked for only after the first has finished, so that the first is in
        // the history and back has somewhere to go.
        window.load(second);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 3, engineTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(bar.backButton()->isEnabled(), engineTimeout);
        QVERIFY(!bar.forwardButton()->isEnabled());

        // Each move is one the page is asked to make, and is reported like any other.
        urls.clear();
        QTest::mouseClick(bar.backButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 4, engineTimeout);
        QCOMPARE(window.page()->url(), first);
        QTRY_VERIFY_WITH_TIMEOUT(bar.forwardButton()->isEnabled(), engineTimeout);
        QTest::mouseClick(bar.forwardButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 5, engineTimeout);
        QCOMPARE(window.page()->url(), second);
        QTRY_VERIFY_WITH_TIMEOUT(!bar.forwardButton()->isEnabled(), engineTimeout);
        // The count is taken just before the reload, so it does not matter whether back and
        // forward were answered from the cache or by the server.
        const qsizetype requestsBefore = server.targets().size();
        QTest::mouseClick(bar.reloadButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 6, engineTimeout);
        QCOMPARE(server.targets().size(), requestsBefore + 1);
        QCOMPARE(server.targets().last(), QByteArray("/card-form/"));
        // One report each for back, forward and reload. The reload names the second page again, so
        // a repeated address is not dropped.
        QCOMPARE(urls.size(), 3);
        QCOMPARE(urls.at(0).first().toUrl(), first);
        QCOMPARE(urls.at(1).first().toUrl(), second);
        QCOMPARE(urls.at(2).first().toUrl(), second);
    }

    void consoleIsNeverLogged()
    {
        PageServer server;
        QVERIFY(server.isListening());
        PaymentWebWindow window;
        QSignalSpy urls(&window, &PaymentWebWindow::urlRequested);
        window.show();
        LogCapture log;
        window.load(server.url(u"/console/?pos_keys=secret-key"_s));
        // Two reports and two requests are expected from a single load call, so the page at this
        // address has to lead on to another.
        QTRY_COMPARE_WITH_TIMEOUT(urls.size(), 2, engineTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(server.targets().size(), 2, engineTimeout);
        // Console messages come from the page's own process and may trail the requests, so the log
        // is read after a pause.
        QTest::qWait(300);
        QCOMPARE(log.linesContaining(u"secret-key"_s), QStringList());
    }
};

int main(int argc, char* argv[])
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute must be set before the
    // application object exists. QTEST_MAIN leaves no place for that, hence the main written out
    // here.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestPaymentWebWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_payment_web_window.moc"
