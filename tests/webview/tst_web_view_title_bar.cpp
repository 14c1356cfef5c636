// The web view window's title bar against a page whose state the test sets.

#include "support/fake_title_bar_page.h"
#include "webview/web_view_title_bar.h"

#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// The bar is tested in both directions without a web engine: state set on the fake page must show
// in the buttons, and clicks on the buttons must turn up in the page's list of presses.
class TestWebViewTitleBar : public QObject
{
    Q_OBJECT

private slots:
    void buttonsFollowThePage_data()
    {
        QTest::addColumn<bool>("canGoBack");
        QTest::addColumn<bool>("canGoForward");
        QTest::addColumn<bool>("loading");
        QTest::newRow("first page, loaded") << false << false << false;
        QTest::newRow("second page loading") << true << false << true;
        QTest::newRow("after going back") << false << true << false;
        QTest::newRow("middle of the history, loading") << true << true << true;
    }
    void buttonsFollowThePage()
    {
        QFETCH(bool, canGoBack);
        QFETCH(bool, canGoForward);
        QFETCH(bool, loading);
        FakeTitleBarPage page;
        // From the opposite state, so that every button has to change.
        page.setState(!canGoBack, !canGoForward, !loading);
        WebViewTitleBar bar(page, 40, 0);
        bar.show();
        // A child widget counts as visible only while its window is shown, so the visibility
        // checks below depend on this.
        QVERIFY(QTest::qWaitForWindowExposed(&bar));

        // The buttons are checked without a wait, so the bar has to follow the page within this
        // call.
        page.setState(canGoBack, canGoForward, loading);
        QCOMPARE(bar.backButton()->isEnabled(), canGoBack);
        QCOMPARE(bar.forwardButton()->isEnabled(), canGoForward);
        // Stop while the page loads, else reload: one of the two, never both.
        QCOMPARE(bar.stopButton()->isVisible(), loading);
        QCOMPARE(bar.reloadButton()->isVisible(), !loading);
    }

    void eachPressReachesThePage()
    {
        FakeTitleBarPage page;
        page.setState(true, true, false);
        WebViewTitleBar bar(page, 40, 0);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QTest::mouseClick(bar.backButton(), Qt::LeftButton);
        QTest::mouseClick(bar.forwardButton(), Qt::LeftButton);
        QTest::mouseClick(bar.reloadButton(), Qt::LeftButton);
        // Stop is shown only while the page loads, so the state changes before it can be clicked.
        // Back, forward and reload were clicked in the loaded state for the same reason.
        page.setState(true, true, true);
        QTest::mouseClick(bar.stopButton(), Qt::LeftButton);
        // A disabled button passes nothing on.
        page.setState(false, false, true);
        QTest::mouseClick(bar.backButton(), Qt::LeftButton);
        QTest::mouseClick(bar.forwardButton(), Qt::LeftButton);
        // Six clicks were made and four arrive, in order. The last two hit disabled buttons and
        // leave no entry.
        QCOMPARE(page.presses, QStringList({u"back"_s, u"forward"_s, u"reload"_s, u"stop"_s}));
    }

    void topPaddingAboveTheButtons()
    {
        FakeTitleBarPage page;
        WebViewTitleBar bar(page, 40, 24);
        // The bar takes its height from its own size hint, which must be the padding plus the
        // button height: 24 + 40 = 64.
        bar.resize(400, bar.sizeHint().height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.height(), 64);
        // Padding lies above the buttons and does not stretch them: each starts at 24 and keeps
        // the full 40. Stop is left out because it takes turns with reload.
        for (QToolButton* button : {bar.backButton(), bar.forwardButton(), bar.reloadButton()}) {
            QCOMPARE(button->geometry().top(), 24);
            QCOMPARE(button->height(), 40);
        }
        // Back, forward, then stop or reload, from the left.
        QVERIFY(bar.backButton()->x() < bar.forwardButton()->x());
        QVERIFY(bar.forwardButton()->x() < bar.reloadButton()->x());
        // Each button shows its icon.
        for (QToolButton* button : {bar.backButton(), bar.forwardButton(), bar.reloadButton(), bar.stopButton()})
            QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
        // The picture is for looking at; the test only requires that it could be written.
        QVERIFY(bar.grab().save(QStringLiteral(SCREENSHOT_DIR "/web_view_title_bar.png")));
    }
};

QTEST_MAIN(TestWebViewTitleBar)
#include "tst_web_view_title_bar.moc"
