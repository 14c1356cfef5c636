// The payment window's widget in this process: what the window is, and what it reports.

#include "support/log_capture.h"
#include "webview/page_server.h"
#include "webview/payment_page.h"
#include "webview/payment_web_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

constexpr int engineTimeout = 60000;

} // namespace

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
        QTRY_COMPARE_WITH_TIMEOUT(urls.size(), 1, engineTimeout);

        if (byWindowSystem) {
            // What the window manager's close button sends.
            QCloseEvent event;
            QApplication::sendEvent(window.windowHandle(), &event);
        } else {
            window.close();
        }
        QVERIFY(!window.isVisible());
        QCOMPARE(closed.size(), 1);
        window.close();
        QCOMPARE(closed.size(), 1);

        // A closed window asks for nothing more.
        window.load(server.url(u"/paywind.php/"_s));
        QTest::qWait(500);
        QCOMPARE(urls.size(), 1);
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
        QTRY_COMPARE_WITH_TIMEOUT(urls.size(), 2, engineTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(server.targets().size(), 2, engineTimeout);
        QTest::qWait(300);
        QCOMPARE(log.linesContaining(u"secret-key"_s), QStringList());
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestPaymentWebWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_payment_web_window.moc"
