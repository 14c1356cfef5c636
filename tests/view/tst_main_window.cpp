/*
 * Drives a MainWindow through its three layers: the stack of pages, the popups that cover them and
 * the message bars on top. Nearly every test gets a fresh 1000 by 700 window showing the Home page
 * and works through handles or routes, as the application would. Bars and popups are checked for
 * their timing, their stacking and for closing only by their own handle. The last tests cover how
 * the window is sized to fit a screen, first as plain arithmetic on rectangles and then with a
 * real window.
 */
#include "view/main_window.h"
#include "view/message_bar.h"
#include "view/window_placement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A page with a button and a field, built for any route it is given.
class Page : public QWidget
{
public:
    explicit Page(const Route& route)
    {
        // The route's name becomes the object name, which lets a test tell from currentPage()
        // which page is showing.
        setObjectName(route.name);
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(u"Tap"_s, this);
        field = new QLineEdit(this);
        layout->addWidget(button);
        layout->addWidget(field);
    }
    // Both are children of the page, so these pointers are valid as long as the page is.
    QPushButton* button;
    QLineEdit* field;
};

Route page(const QString& name)
{
    return {name, {}};
}

// For the overlap messages: QRect(8, 8, 300, 40) becomes "(8,8 300x40)".
QString rectText(const QRect& r)
{
    return u"(%1,%2 %3x%4)"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaultBarIsRedForOneSecond();
    void greenBarForTwentySecondsOutlivesOthers();
    void barClosesByItsHandleBeforeItsTime();
    void titledBarIsRedWithItsTitle();
    void barsStackAndEachClosesOnItsOwn();
    void barsShownAtOnceNeverCoverEachOther();
    void barsStandOverPopups();
    void popupClosesByHandleUnderABar();
    void otherPopupIsNeverClosedInItsPlace();
    void loadingPopupIgnoresOutsideTapsAndEscape();
    void dismissiblePopupClosesOnOutsideTapOnly();
    void popupBlocksThePagesUntilClosed();
    void focusComesBackAfterThePopup();
    void popRemovesThePageAndLeavesBars();
    void routesPushReplacePop();
    void unknownRouteShowsAPageNamingIt();
    void swipeSendsABarAway();
    void isMobileByWidth();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
    void windowOpensWithinTheScreen();

private:
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindow::initTestCase()
{
    // The duration is shared by the bars of the whole program. At zero they take their places
    // without a slide, so tests can check positions without waiting; the one test that needs the
    // slide has to put the zero back.
    MessageBar::setSlideDuration(0ms);
}

void TestMainWindow::init()
{
    // Each test starts from a window of its own with one page on the stack. The pushes, counts and
    // signals in a test can then be compared with fixed numbers.
    m_window = std::make_unique<MainWindow>();
    m_window->registerScreen(u"Home"_s, [](const Route& route) { return new Page(route); });
    m_window->registerScreen(u"Details"_s, [](const Route& route) { return new Page(route); });
    m_window->resize(1000, 700);
    m_window->push(page(u"Home"_s));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestMainWindow::cleanup()
{
    // Destroys the window with its bars and popups, so a long-lived bar of one test cannot appear
    // in the next.
    m_window.reset();
}

void TestMainWindow::defaultBarIsRedForOneSecond()
{
    QElapsedTimer shown;
    // Started before the bar is shown, so the time measured can only be longer than the bar's own
    // time.
    shown.start();
    m_window->showMsg(u"Please enter your username and password to login."_s);
    const auto bars = m_window->messageBars();
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars[0]->message(), u"Please enter your username and password to login."_s);
    QCOMPARE(bars[0]->color().rgba(), QRgb(0xFFED2C23));
    QCOMPARE(bars[0]->time(), 1000ms);
    QVERIFY(bars[0]->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(m_window->messageBars().isEmpty(), 5000);
    // The bar must not go early either. Five milliseconds are allowed because a timer may fire
    // slightly before its time.
    QVERIFY2(shown.elapsed() >= 995, qPrintable(QString::number(shown.elapsed())));
}

void TestMainWindow::greenBarForTwentySecondsOutlivesOthers()
{
    m_window->showMsg(
        u"Sending payment request to HIT module. Please wait."_s, QColor::fromRgba(Ui::messageBarGreen), 20s);
    m_window->showMsg(u"Short"_s);
    QCOMPARE(m_window->messageBars().size(), 2);

    QTRY_COMPARE_WITH_TIMEOUT(m_window->messageBars().size(), 1, 5000);
    // Waits a little past the short bar's end, so a close that wrongly took the green bar along
    // would be noticed.
    QTest::qWait(300);
    const auto bars = m_window->messageBars();
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars[0]->message(), u"Sending payment request to HIT module. Please wait."_s);
    QCOMPARE(bars[0]->color().rgba(), QRgb(0xFF4CAF50));
    QCOMPARE(bars[0]->time(), 20000ms);
}

void TestMainWindow::barClosesByItsHandleBeforeItsTime()
{
    const BarHandle waiting = m_window->showMsg(
        u"Sending payment request to HIT module. Please wait."_s, QColor::fromRgba(Ui::messageBarGreen), 20s);
    const BarHandle other = m_window->showMsg(u"Card declined. Try again."_s, QColor::fromRgba(Ui::messageBarRed), 5s);
    QVERIFY(!waiting.isNull() && !(waiting == other));

    m_window->closeMsg(waiting);
    // Only that bar goes, long before its twenty seconds; the other one stays in its time.
    QCOMPARE(m_window->messageBars().size(), 1);
    QCOMPARE(m_window->messageBars().first()->message(), u"Card declined. Try again."_s);
    // The closed bar leaves messageBars() at once, but the widget itself may go later, so its
    // removal is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->findChildren<MessageBar*>().size(), 1, 3000);
    // The remaining bar moves up from the second place to the first, whose top is at 8.
    QTRY_COMPARE(m_window->messageBars().first()->geometry().top(), 8);
    // A handle already closed, or none, closes nothing.
    m_window->closeMsg(waiting);
    m_window->closeMsg(BarHandle {});
    QCOMPARE(m_window->messageBars().size(), 1);
}

void TestMainWindow::titledBarIsRedWithItsTitle()
{
    m_window->showTitledMsg(u"Closed"_s, u"The shop opens at 9."_s);
    const auto bars = m_window->messageBars();
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars[0]->title(), u"Closed"_s);
    QCOMPARE(bars[0]->message(), u"The shop opens at 9."_s);
    QCOMPARE(bars[0]->color().rgba(), QRgb(0xFFED2C23));
    QCOMPARE(bars[0]->time(), 1000ms);
    // The title line is bold and larger than the message.
    const auto texts = bars[0]->findChildren<QLabel*>();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0]->text(), u"Closed"_s);
    QCOMPARE(texts[0]->font().pixelSize(), 16);
    QVERIFY(texts[0]->font().bold());
    QCOMPARE(texts[1]->font().pixelSize(), 12);
}

void TestMainWindow::barsStackAndEachClosesOnItsOwn()
{
    m_window->showMsg(u"first"_s);
    // Three seconds against the default one, so the first bar leaves while this one still stands.
    m_window->showMsg(u"second"_s, QColor::fromRgba(Ui::messageBarRed), 3s);
    auto bars = m_window->messageBars();
    QCOMPARE(bars.size(), 2);
    // The later bar stands below the earlier one, so both can be read.
    QVERIFY(bars[1]->geometry().top() >= bars[0]->geometry().bottom());
    QCOMPARE(bars[0]->geometry().top(), 8);

    QTRY_COMPARE_WITH_TIMEOUT(m_window->messageBars().size(), 1, 5000);
    // The list is fetched again because the earlier one still holds a pointer to the bar that has
    // gone.
    bars = m_window->messageBars();
    QCOMPARE(bars[0]->message(), u"second"_s);
    // It moves up into the free place.
    QTRY_COMPARE(bars[0]->geometry().top(), 8);
}

void TestMainWindow::barsShownAtOnceNeverCoverEachOther()
{
    // With the bars' own slide: two shown together come in, stand and leave without one over the other.
    MessageBar::setSlideDuration(300ms);
    // A failing check returns from the test at once. The guard restores the zero duration on that
    // path too, so later tests are not slowed.
    const auto restore = qScopeGuard([] { MessageBar::setSlideDuration(0ms); });
    m_window->showTitledMsg(u"No items found"_s, u"This category has no items"_s);
    m_window->showMsg(u"Something went wrong while fetching item details."_s, QColor::fromRgba(Ui::messageBarRed), 2s);
    // The bars are deleted while the test still looks at them. A QPointer turns null then, and
    // value() gives null if a bar is not there at all.
    const QList<QPointer<MessageBar>> bars {m_window->messageBars().value(0), m_window->messageBars().value(1)};
    QVERIFY(bars[0] && bars[1]);
    QStringList overlaps;
    int steps = 0;
    // Runs on each slide change of either bar and notes an overlap while both are visible. It
    // collects texts instead of checking on the spot, because a failed check inside a lambda would
    // leave only the lambda.
    auto check = [&] {
        ++steps;
        if (bars[0] && bars[1] && bars[0]->isVisible() && bars[1]->isVisible()
            && bars[0]->geometry().intersects(bars[1]->geometry()))
            overlaps.append(u"%1 over %2"_s.arg(rectText(bars[1]->geometry()), rectText(bars[0]->geometry())));
    };
    for (const QPointer<MessageBar>& bar : bars)
        connect(bar, &MessageBar::slideChanged, this, check);
    // Both in their places: the later one below the earlier, both readable.
    QTRY_VERIFY(bars[0]->slide() == 1.0 && bars[1]->slide() == 1.0);
    QVERIFY(bars[1]->geometry().top() > bars[0]->geometry().bottom());
    // The first leaves; the second moves up into its place.
    QTRY_VERIFY_WITH_TIMEOUT(!bars[0], 5000);
    QTRY_COMPARE(bars[1]->geometry().top(), 8);
    // Makes sure the slides really ran and were watched; with no steps an empty list of overlaps
    // would prove nothing.
    QVERIFY(steps > 4);
    QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.join(u"; "_s)));
}

void TestMainWindow::barsStandOverPopups()
{
    m_window->loadingPopup();
    m_window->showMsg(u"over the popup"_s, QColor::fromRgba(Ui::messageBarRed), 5s);
    MessageBar* bar = m_window->messageBars().value(0);
    QVERIFY(bar);
    const QPoint centre = bar->geometry().center();
    // childAt() gives the topmost child at the point, which may be a label inside the bar, hence
    // the check for an ancestor.
    QWidget* top = m_window->childAt(centre);
    QVERIFY(top == bar || bar->isAncestorOf(top));

    // A popup opened later still stays under the bar.
    m_window->loadingPopup();
    top = m_window->childAt(centre);
    QVERIFY(top == bar || bar->isAncestorOf(top));
}

void TestMainWindow::popupClosesByHandleUnderABar()
{
    QSignalSpy closed(m_window.get(), &MainWindow::popupClosed);
    const PopupHandle popup = m_window->loadingPopup();
    QVERIFY(m_window->isPopupOpen(popup));
    m_window->showMsg(u"A bar that came while the popup was up"_s, QColor::fromRgba(Ui::messageBarRed), 5s);

    m_window->closePopup(popup);
    QVERIFY(!m_window->isPopupOpen(popup));
    QCOMPARE(m_window->popupCount(), 0);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(m_window->messageBars().size(), 1);
    QVERIFY(m_window->messageBars()[0]->isVisible());
    // Closing the popup must not pop a page as well.
    QCOMPARE(m_window->routes().size(), 1);
}

void TestMainWindow::otherPopupIsNeverClosedInItsPlace()
{
    const PopupHandle loading = m_window->loadingPopup();
    auto* dialog = new QLabel(u"A dialog"_s);
    const PopupHandle second = m_window->openPopup(dialog);
    QVERIFY(!(loading == second));
    QCOMPARE(m_window->popupContent(second), dialog);

    // Closes the popup underneath while the dialog is on top. A close that simply took the topmost
    // one would remove the dialog here.
    m_window->closePopup(loading);
    QVERIFY(m_window->isPopupOpen(second));
    QVERIFY(!m_window->isPopupOpen(loading));

    // A handle closes once; closing it again leaves the other popup alone.
    m_window->closePopup(loading);
    m_window->closePopup(PopupHandle());
    QVERIFY(m_window->isPopupOpen(second));
    QTRY_VERIFY(dialog->isVisible());

    m_window->closePopup(second);
    QCOMPARE(m_window->popupCount(), 0);
}

void TestMainWindow::loadingPopupIgnoresOutsideTapsAndEscape()
{
    const PopupHandle popup = m_window->loadingPopup();
    // A point near the lower left corner, away from the popup's content, so childAt() finds the
    // cover.
    QWidget* cover = m_window->childAt(5, m_window->height() - 5);
    QVERIFY(cover);
    QTest::mouseClick(cover, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(cover, Qt::Key_Escape);
    // Gives a delayed close the chance to happen before the check.
    QTest::qWait(20);
    QVERIFY(m_window->isPopupOpen(popup));
}

void TestMainWindow::dismissiblePopupClosesOnOutsideTapOnly()
{
    auto* dialog = new QLabel(u"Pick one"_s);
    dialog->setFixedSize(200, 100);
    // The second argument allows closing by a tap outside; the other test with a dialog leaves it
    // out.
    const PopupHandle popup = m_window->openPopup(dialog, true);
    QTRY_VERIFY(dialog->isVisible());

    // A plain label does not accept the mouse press, so the press can travel on to the parent. The
    // popup has to stay open even so.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(m_window->isPopupOpen(popup));

    QWidget* cover = dialog->parentWidget();
    // In the cover's coordinates (5, 5) is its upper left corner, outside the 200 by 100 dialog.
    QTest::mouseClick(cover, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!m_window->isPopupOpen(popup));
}

void TestMainWindow::popupBlocksThePagesUntilClosed()
{
    auto* home = static_cast<Page*>(m_window->currentPage());
    QSignalSpy tapped(home->button, &QPushButton::clicked);
    const PopupHandle popup = m_window->loadingPopup();

    // The click is sent straight to the button, past whatever lies on top. The page itself must be
    // blocked for this to have no effect; a cover above it would not be enough.
    QTest::mouseClick(home->button, Qt::LeftButton);
    QCOMPARE(tapped.count(), 0);
    // Nothing under the cover can be reached with the mouse either.
    QWidget* under = m_window->childAt(home->button->mapTo(m_window.get(), home->button->rect().center()));
    QVERIFY(under && !home->isAncestorOf(under));

    m_window->closePopup(popup);
    QTest::mouseClick(home->button, Qt::LeftButton);
    QCOMPARE(tapped.count(), 1);
}

void TestMainWindow::focusComesBackAfterThePopup()
{
    // Focus can be checked only while the window is active.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto* home = static_cast<Page*>(m_window->currentPage());
    home->field->setFocus();
    QTRY_VERIFY(home->field->hasFocus());

    const PopupHandle popup = m_window->loadingPopup();
    QVERIFY(!home->field->hasFocus());
    // The keys go to whichever widget holds the focus under the popup, so one must hold it; the
    // page's field must stay empty.
    QTest::keyClicks(QApplication::focusWidget(), u"typed under the popup"_s);
    QCOMPARE(home->field->text(), QString());

    m_window->closePopup(popup);
    QTRY_VERIFY(home->field->hasFocus());
}

void TestMainWindow::popRemovesThePageAndLeavesBars()
{
    m_window->push(page(u"Details"_s));
    m_window->showMsg(u"bar"_s, QColor::fromRgba(Ui::messageBarRed), 5s);
    m_window->pop();
    QCOMPARE(m_window->routes(), QList<Route>({page(u"Home"_s)}));
    QCOMPARE(m_window->currentPage()->objectName(), u"Home"_s);
    QCOMPARE(m_window->messageBars().size(), 1);
}

void TestMainWindow::routesPushReplacePop()
{
    QSignalSpy changed(m_window.get(), &MainWindow::routesChanged);
    const Route details {u"Details"_s, {{u"fetchOnOpen"_s, true}}};
    m_window->push(details);
    // Turns null when the page is deleted, which is how the removal of the replaced page is seen
    // below.
    QPointer<QWidget> pushed = m_window->currentPage();
    QCOMPARE(pushed->objectName(), u"Details"_s);

    m_window->replace(page(u"Home"_s));
    // Replacing swaps the top entry only, so the stack stays two deep with Home twice.
    QCOMPARE(m_window->routes(), QList<Route>({page(u"Home"_s), page(u"Home"_s)}));
    // The replaced page goes once its own handlers have returned.
    QTRY_VERIFY(pushed.isNull());

    m_window->pop();
    // The first pop leaves one page. The second finds only that page and must leave it standing.
    m_window->pop();
    QCOMPARE(m_window->routes().size(), 1);
    QVERIFY(m_window->currentPage());
    // The push, the replace and the first pop make three. The refused pop sends no signal, and the
    // push in init() came before the spy.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(routeText(details), u"Details{fetchOnOpen=true}"_s);
    const Route login{u"LoginPage"_s, {{u"merchantKey"_s, u"MK-123"_s}, {u"posKey"_s, u"PK"_s}}};
    // Values under merchantKey and posKey are masked, while an ordinary argument such as
    // fetchOnOpen is written out.
    QCOMPARE(routeText(login), u"LoginPage{merchantKey=***,posKey=***}"_s);
}

void TestMainWindow::unknownRouteShowsAPageNamingIt()
{
    m_window->push(page(u"RetailHomepage"_s));
    QWidget* shown = m_window->currentPage();
    const auto labels = shown->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels[0]->text(), u"RetailHomepage"_s);
}

void TestMainWindow::swipeSendsABarAway()
{
    m_window->showMsg(u"swipe me"_s, QColor::fromRgba(Ui::messageBarRed), 10s);
    MessageBar* bar = m_window->messageBars().value(0);
    QVERIFY(bar);
    // The press at y = 20 and the move to y = 2 make a swipe of 18 pixels upwards. There is no
    // release: the bar has to leave the list during the move.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(20, 20));
    // Built by hand so that the event says the left button is held while the pointer moves.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 2), bar->mapToGlobal(QPointF(20, 2)), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QVERIFY(m_window->messageBars().isEmpty());
}

void TestMainWindow::isMobileByWidth()
{
    // The limit lies between the two widths: 649 is still mobile and 650 is not.
    m_window->resize(649, 700);
    QTRY_COMPARE(m_window->width(), 649);
    QVERIFY(m_window->isMobile());
    m_window->resize(650, 700);
    QTRY_COMPARE(m_window->width(), 650);
    QVERIFY(!m_window->isMobile());
}

void TestMainWindow::windowFitsTheScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("client");
    // Centring gives (1920 - 1280) / 2 = 320 and (1040 - 800) / 2 = 120.
    QTest::newRow("room to spare: the full size, centred")
        << QRect(0, 0, 1920, 1040) << QMargins() << QRect(320, 120, 1280, 800);
    // The frame takes 30 + 1 of the 728 pixels, leaving a height of 697 that starts at 40 + 30 =
    // 70. Across, the framed width is 1282, so the frame starts at (1366 - 1282) / 2 = 42 and the
    // client area at 43.
    QTest::newRow("a laptop with a task bar on top: as high as there is room for, frame included")
        << QRect(0, 40, 1366, 728) << QMargins(1, 30, 1, 1) << QRect(43, 70, 1280, 697);
    QTest::newRow("smaller both ways") << QRect(0, 0, 1024, 600) << QMargins() << QRect(0, 0, 1024, 600);
    QTest::newRow("a second screen to the left")
        << QRect(-1280, 0, 1280, 720) << QMargins() << QRect(-1280, 0, 1280, 720);
    // With an empty screen rectangle the wished size comes back at the origin and the frame is not
    // counted.
    QTest::newRow("no screen known") << QRect() << QMargins(1, 30, 1, 1) << QRect(0, 0, 1280, 800);
}

void TestMainWindow::windowFitsTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QRect, client);
    const QRect fitted = fitWindowInto({1280, 800}, available, frame);
    QCOMPARE(fitted, client);
    // An empty area can contain nothing, so the check that the framed window fits is left out for
    // that row.
    if (available.isValid())
        QVERIFY(available.contains(fitted.marginsAdded(frame)));
}

void TestMainWindow::windowOpensWithinTheScreen()
{
    // The offscreen screen is smaller than the window is made for.
    MainWindow window;
    // No screen is registered in this window, so it shows the page that names the route. That is
    // enough, as only the size matters here.
    window.push(page(u"Home"_s));
    showWithinScreen(window, {1280, 800});
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    // On a screen with room for the full window the test would show nothing about shrinking, so it
    // fails with this message instead of passing.
    QVERIFY2(available.width() < 1280 || available.height() < 800, "the screen has room for the full window");
    QVERIFY(available.contains(window.frameGeometry()));
    // As large as the area allows, frame included.
    const QSize frame = window.frameGeometry().size() - window.size();
    // boundedTo() takes the smaller value for width and height separately. On an area of 800 by
    // 800 without a frame, 1280 by 800 becomes 800 by 800.
    QCOMPARE(window.frameGeometry().size(), (QSize(1280, 800) + frame).boundedTo(available.size()));
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
