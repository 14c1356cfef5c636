// The side menus, sign-out, the phone frame, and the settings and profile pages, as real widgets in the terminal's
// window over real boxes in a temporary folder, with the fake merchant server to show that no request is made.

#include "app/home.h"
#include "app/my_app.h"
#include "app/provider_tree.h"
#include "net/current_base_url.h"
#include "platform/connectivity_monitor.h"
#include "providers/all_orders_provider.h"
#include "providers/bottom_bar_provider.h"
#include "providers/cat_item_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/printer_provider.h"
#include "providers/search_provider.h"
#include "providers/secret_text.h"
#include "providers/sign_out.h"
#include "providers/table_provider.h"
#include "sign_in_fixture.h"
#include "support/await_task.h"
#include "support/screen_finders.h"
#include "view/auth/login_page.h"
#include "view/catalogue/homepage.h"
#include "view/catalogue/my_search_bar.h"
#include "view/common_helper.h"
#include "view/main_window.h"
#include "view/menu/bottom_nav_bar_mobile.h"
#include "view/menu/sidebar_drawer.h"
#include "view/message_bar.h"
#include "view/orders/all_orders_page.h"
#include "view/segmented_toggle.h"
#include "view/settings/payment_method_selection_settings.h"
#include "view/settings/profile_page.h"
#include "view/settings/settings_page.h"
#include "view/text_label.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the platform's network monitor, so a test decides when the connection comes and
// goes.
class FakeMonitor : public ConnectivityMonitor
{
public:
    // Empty until the first report, which is how the monitor says that it does not know the state
    // yet.
    std::optional<ConnectivityResult> state;
    std::optional<ConnectivityResult> current() const override { return state; }
    void report(ConnectivityResult result)
    {
        // The state is stored before the signal goes out, so a slot that calls current() while
        // handling it reads the new value.
        state = result;
        emit connectivityChanged(result);
    }
};

// The name and type vary by test. The remaining fields are fixed, so the tests share one merchant
// and one user id.
UserDetailsModel user(const QString& name, const QString& type)
{
    UserDetailsModel u;
    u.name = name;
    u.type = type;
    u.contact_email = u"cara@example.com"_s;
    // The fake merchant's cashier keys, which its table, merchant and payment requests must carry.
    u.pos_key = u"pk-cashier+1e5b/="_s;
    u.pos_user_id = u"17"_s;
    u.merchant_id = u"4471"_s;
    return u;
}

// The root over the fixture, signed in as `who`, in a window of the given size.
struct Root
{
    // The tree receives a factory and not a monitor. The lambda keeps the pointer it hands over,
    // so a test can report changes later through the very object the providers listen to.
    Root(SignInFixture& f, QSize size)
        : api(f.api)
        , providers(f.api, f.prefs, [this] { return monitor = new FakeMonitor; })
        , app(providers, f.prefs)
    {
        app.window().resize(size);
        app.window().show();
    }
    // The providers go before the fixture: what they started must end first.
    ~Root()
    {
        // Waits while the app and the providers are still whole, since members are destroyed after
        // this body. A request still out gives a warning, not a failure.
        if (!requestsSettled(api))
            qWarning("a request was still out when the root went");
    }

    MainWindow& window() { return app.window(); }
    // The name of the topmost route, or an empty string when there is none, so it can be polled
    // from the start. The first screen is "Home" here, whichever page Home has chosen inside it.
    QString top() { return app.window().routes().isEmpty() ? QString() : app.window().routes().last().name; }
    // Null when no such drawer is in the window. The phone menu derives from SidebarDrawer, so
    // asking for the base type finds either one, and a null answer for it means that no menu is
    // left at all.
    template<typename T> T* drawer() { return app.window().findChild<T*>(); }
    // Sets the status in the provider directly, without going through the monitor.
    void online(bool on) { providers.connectivityProvider().changeConnectivityStatus(on); }

    // Null until the tree calls the factory, so tests check it before use. It stands before the
    // providers so that this initial null is set first and cannot overwrite what the factory
    // stored. Root does not delete the object.
    FakeMonitor* monitor = nullptr;
    ApiClient& api;
    ProviderTree providers;
    MyApp app;
};

// To be called before the Root is built, since the app reads these values as it starts. The retail
// flag is written even when it is false, so a second call on the same fixture also resets it.
void signIn(SignInFixture& f, const UserDetailsModel& who, bool retail = false)
{
    f.prefs.setIsSignedIn(true);
    QVERIFY(awaitVoid(LocalDatabase::saveUserDetails(who)));
    QVERIFY(awaitVoid(LocalDatabase::saveMerchantKey(u"MK-20240917"_s)));
    QVERIFY(awaitVoid(LocalDatabase::saveIsRetailMode(retail)));
}

// Matches the whole text, case included, which matters because the desktop says "Max home" and the
// phone "Max Home". Null when the menu has no such entry.
SidebarMenuItem* itemNamed(SidebarDrawer* drawer, const QString& text)
{
    for (SidebarMenuItem* item : drawer->items())
        if (item->text() == text)
            return item;
    return nullptr;
}

// The texts in the order the drawer lists its items, for checking that an entry is absent.
QStringList texts(SidebarDrawer* drawer)
{
    QStringList all;
    for (SidebarMenuItem* item : drawer->items())
        all << item->text();
    return all;
}

// Counts what the fake server has received since it started or since the last clearRequests(), so
// tests clear the log before the step they measure.
int requestCount(SignInFixture& f, const QString& endpoint)
{
    return int(f.server.requestsTo(endpoint).size());
}

} // namespace

class TestMenu : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot with this name before each test, and before each row of a test that has
    // a table.
    void init();

    void masking_data();
    void masking();
    void entries_data();
    void entries();
    void drawerHeaderAndLiveLogout();
    void layoutSwitch();
    void modeSwitch();
    void signOutThroughTheMenu();
    void signOutResetsInOrderAndSurvivesAFailedStore();
    void homeMenuButtonOpensTheMenu();
    void retailHomeMenuSwitchesBack();
    void menuEntriesStartTheirTableLoads();
    void allOrdersEntryOpensThePageAndLoadsToday();
    void phoneFrameTabsAndBadge();
    void phoneCartBadgeSitsOnTheCartIcon();
    void backClosesTheMenu();

    void settingsEntriesByType_data();
    void settingsEntriesByType();
    void clickToAddAndPaperSize();
    void deactivate_data();
    void deactivate();
    void settingsLeaveReloads();
    void defaultPaymentMethod_data();
    void defaultPaymentMethod();
    void profile_data();
    void profile();
    void screenshots();
};

// The launcher is static and outlives a test. Resetting it keeps a browser from being opened and
// drops the lambda that an earlier deactivate row left behind, which refers to that row's local
// variables.
void TestMenu::init()
{
    Settings::urlLauncher = [](const QUrl&) { return false; };
}

void TestMenu::masking_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("masked");
    const QChar dot(0x2022);
    // Ten characters less the four that stay readable leave six bullets, so the masked text is as
    // long as the key.
    QTest::newRow("ten characters: six bullets and the last four") << u"ABCDEFGHIJ"_s << QString(6, dot) + u"GHIJ"_s;
    QTest::newRow("five characters") << u"ABCDE"_s << QString(dot) + u"BCDE"_s;
    // With four characters or fewer, showing the last four would show the whole key, so the text
    // is bullets alone.
    QTest::newRow("four characters: all bullets") << u"ABCD"_s << QString(4, dot);
    QTest::newRow("three characters: three bullets") << u"abc"_s << QString(3, dot);
    QTest::newRow("empty") << QString() << QString();
}

void TestMenu::masking()
{
    QFETCH(QString, key);
    QFETCH(QString, masked);
    QCOMPARE(maskMerchantKey(key), masked);
}

// The tables are compared as ordered lists, so a row fixes the order of the entries as well as
// which ones are there. The type is spelt in mixed case in some rows because it must be matched
// without regard to case.
void TestMenu::entries_data()
{
    QTest::addColumn<bool>("phone");
    QTest::addColumn<bool>("retail");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("maxHome");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("desktop hospitality cashier")
        << false << false << u"cashier"_s << false
        << QStringList {u"Profile"_s, u"Max home"_s, u"Active orders"_s, u"All orders"_s, u"Add table"_s,
               u"Switch to Retail Mode"_s, u"Settings"_s};
    // Retail mode takes "Active orders" away from a cashier and turns the mode entry round to lead
    // back to hospitality.
    QTest::newRow("desktop retail cashier: no active orders")
        << false << true << u"Cashier"_s << false
        << QStringList {u"Profile"_s, u"Max home"_s, u"All orders"_s, u"Add table"_s, u"Switch to Hospitality Mode"_s,
               u"Settings"_s};
    // A waiter keeps "Active orders" even in retail mode, and has no mode switch in either mode.
    QTest::newRow("desktop retail waiter: active orders, no mode switch")
        << false << true << u"WAITER"_s << false
        << QStringList {
               u"Profile"_s, u"Max home"_s, u"Active orders"_s, u"All orders"_s, u"Add table"_s, u"Settings"_s};
    // On the max layout the entry offers the way back, so "Max home" becomes "Home".
    QTest::newRow("desktop hospitality waiter on max home")
        << false << false << u"waiter"_s << true
        << QStringList {u"Profile"_s, u"Home"_s, u"Active orders"_s, u"All orders"_s, u"Add table"_s, u"Settings"_s};
    // A type that is neither cashier nor waiter gets the same entries as the cashier, so the mode
    // switch is withheld from waiters and not granted to cashiers.
    QTest::newRow("desktop unknown type sees the mode switch")
        << false << false << u"manager"_s << false
        << QStringList {u"Profile"_s, u"Max home"_s, u"Active orders"_s, u"All orders"_s, u"Add table"_s,
               u"Switch to Retail Mode"_s, u"Settings"_s};
    // The phone leaves out the mode switch even for a cashier, and writes "Max Home" with a
    // capital H.
    QTest::newRow("phone hospitality cashier: no mode switch")
        << true << false << u"cashier"_s << false
        << QStringList {
               u"Profile"_s, u"Max Home"_s, u"Active orders"_s, u"All orders"_s, u"Add table"_s, u"Settings"_s};
    QTest::newRow("phone retail cashier")
        << true << true << u"cashier"_s << true
        << QStringList {u"Profile"_s, u"Home"_s, u"All orders"_s, u"Add table"_s, u"Settings"_s};
}

void TestMenu::entries()
{
    QFETCH(bool, phone);
    QFETCH(bool, retail);
    QFETCH(QString, type);
    QFETCH(bool, maxHome);
    QFETCH(QStringList, texts);
    QStringList shown;
    // The rows come from a plain function of the four values, so no window or stored user is
    // needed here.
    for (const MenuEntryRow& row : menuEntries(phone, retail, type, maxHome))
        shown << row.text;
    QCOMPARE(shown, texts);
}

void TestMenu::drawerHeaderAndLiveLogout()
{
    SignInFixture f;
    signIn(f, user(u"cara"_s, u"cashier"_s));
    Root root(f, {1280, 800});
    QTRY_COMPARE(root.top(), u"Home"_s);
    // Starts offline, so that the logout button can be seen to appear and go while the same drawer
    // stays open.
    root.online(false);
    root.app.openSidebarDrawer();
    auto* drawer = root.drawer<SidebarDrawer>();
    QVERIFY(drawer);
    // The stored name is "cara" in lower case; the avatar shows its first letter as a capital.
    QCOMPARE(drawer->findChild<QLabel*>(u"drawerAvatar"_s)->text(), u"C"_s);
    // The stored key has eleven characters: seven become bullets and the last four stay readable.
    QCOMPARE(drawer->headerKey(), u"Merchant key: "_s + QString(7, QChar(0x2022)) + u"0917"_s);
    // The clear key is nowhere in the header.
    for (QLabel* label : drawer->findChildren<QLabel*>())
        QVERIFY(!label->text().contains(u"MK-2"_s));
    // Two fifths of 1280 is 512 pixels. The click further down, at x 1200, therefore lands beside
    // the panel.
    QCOMPARE(drawer->findChild<QWidget*>(u"drawerPanel"_s)->width(), 1280 * 2 / 5);
    QVERIFY(!drawer->logoutButton()->isVisible());
    root.online(true);
    QVERIFY(drawer->logoutButton()->isVisible());
    root.online(false);
    QVERIFY(!drawer->logoutButton()->isVisible());
    // A tap beside the menu closes it and nothing else.
    QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(1200, 400));
    // The drawer is removed on a later turn of the event loop, so its absence is waited for. The
    // route below must still be the one the menu was opened over.
    QTRY_VERIFY(!root.drawer<SidebarDrawer>());
    QCOMPARE(root.top(), u"Home"_s);
}

void TestMenu::layoutSwitch()
{
    SignInFixture f;
    // Signed in with retail mode on, so that the layout switch has a retail home to leave.
    signIn(f, user(u"Cara"_s, u"cashier"_s), true);
    Root root(f, {1280, 800});
    QTRY_COMPARE(root.top(), u"Home"_s);
    // The first screen chosen and its loads ended.
    QTRY_VERIFY(!root.app.isLoading);
    QVERIFY(requestsSettled(f.api));
    // The opening loads are dropped from the log here, so the zero counts at the end speak of the
    // switches alone.
    f.server.clearRequests();
    root.app.openSidebarDrawer();
    QTest::mouseClick(itemNamed(root.drawer<SidebarDrawer>(), u"Max home"_s), Qt::LeftButton);
    // Always the hospitality home, even from retail mode, and nothing fetched.
    QCOMPARE(root.window().routes().last(), (Route {u"Homepage"_s, {{u"fetchOnOpen"_s, false}}}));
    // The choice is also written to the store, so it holds for the next start and turns the
    // entry's text into "Home".
    QVERIFY(LocalDatabase::getIsOnMaxHomePage());
    QTRY_VERIFY(!root.drawer<SidebarDrawer>());
    root.app.openSidebarDrawer();
    QVERIFY(itemNamed(root.drawer<SidebarDrawer>(), u"Home"_s));
    QTest::mouseClick(itemNamed(root.drawer<SidebarDrawer>(), u"Home"_s), Qt::LeftButton);
    QVERIFY(!LocalDatabase::getIsOnMaxHomePage());
    // None of a home's opening loads; the menu of a merchant with nothing stored is asked for by the menu itself.
    QVERIFY(requestsSettled(f.api));
    for (const QString& endpoint :
        {u"/AvailableTables"_s, u"/ActiveTables"_s, u"/getMerchantInfo"_s, u"/loadPaymentListOption"_s})
        QVERIFY2(requestCount(f, endpoint) == 0, qPrintable(endpoint));
    // Two entries were tapped, and one button sound is expected for each. Opening the drawer from
    // code makes none.
    QCOMPARE(f.ui.events.count(u"sound button-16"_s), 2);
}

void TestMenu::modeSwitch()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    Root root(f, {1280, 800});
    QTRY_COMPARE(root.top(), u"Home"_s);
    root.app.openSidebarDrawer();
    QTest::mouseClick(itemNamed(root.drawer<SidebarDrawer>(), u"Switch to Retail Mode"_s), Qt::LeftButton);
    // A mode switch opens its page with fetchOnOpen true, where the layout switch passes false.
    // The route comes on a later turn, hence the wait.
    QTRY_COMPARE(root.window().routes().last(), (Route {u"RetailHomepage"_s, {{u"fetchOnOpen"_s, true}}}));
    QVERIFY(LocalDatabase::getIsRetailMode());
    QTRY_VERIFY(!root.drawer<SidebarDrawer>());
    root.app.openSidebarDrawer();
    QTest::mouseClick(itemNamed(root.drawer<SidebarDrawer>(), u"Switch to Hospitality Mode"_s), Qt::LeftButton);
    // The way back is checked as well: the entry's text has turned round, and the ordinary home
    // again opens with its loads.
    QTRY_COMPARE(root.window().routes().last(), (Route {u"Homepage"_s, {{u"fetchOnOpen"_s, true}}}));
    QVERIFY(!LocalDatabase::getIsRetailMode());
}

void TestMenu::signOutThroughTheMenu()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    // This address and the tax setting below are stored so that the end of the test can show that
    // sign-out leaves them alone.
    QVERIFY(awaitVoid(LocalDatabase::saveBaseUrl(f.server.baseUrl())));
    QVERIFY(awaitVoid(LocalDatabase::saveIsTaxToBePrintedForCashier(false)));
    QVERIFY(awaitVoid(LocalDatabase::saveDeviceId(u"till-7"_s)));
    Root root(f, {1280, 800});
    QTRY_COMPARE(root.top(), u"Home"_s);
    // The logout button is hidden while offline, so the click further down needs the online status
    // first.
    root.online(true);
    // Moves away from the first tab so that a reset of the index would show at the end.
    root.providers.bottomBarProvider().currentIndex = 1;
    QTRY_VERIFY(!root.app.isLoading);
    QVERIFY(requestsSettled(f.api));
    // Taken once the opening loads have settled, so an unchanged count at the end means that
    // sign-out sent nothing.
    const int requests = int(f.server.requests().size());

    // What the signed-in user left in the providers.
    OrderProvider& orders = root.providers.orderProvider();
    TableProvider& tables = root.providers.tableProvider();
    CustomerInfoProvider& customers = root.providers.customerInfoProvider();
    CatItemProvider& catalogue = root.providers.catItemProvider();
    // Default-made items are enough, as just their number is looked at. Each list gets one entry,
    // so that a reset is visible as 1 turning into 0.
    orders.onlineCartItems->append(OnlineCartItem {});
    orders.activeCartItems->append(OnlineCartItem {});
    orders.orderId = u"981"_s;
    tables.jointTables = {TableDetailsModel {}};
    customers.customerFirstName = u"Ana"_s;
    catalogue.categoryList = {CategoryModel {}};
    AllOrdersProvider& today = root.providers.allOrdersProvider();
    today.categoryList = {OrdersModel {}};
    today.totalSale = 12.5;
    today.orderData.timezone = u"Pacific/Auckland"_s;
    // What each of the order provider's notices finds: the two cart resets notify, first of all; the others
    // run after them without notifying.
    QStringList notices;
    // The text is built inside the handler, so it records what the other providers held at the
    // moment of the notice. The connection refers to local variables while its context object is
    // the test class, which lives on.
    connect(&orders, &OrderProvider::changed, this, [&] {
        notices << u"cart %1, active cart %2, order %3, tables %4, customer %5, categories %6"_s
                       .arg(orders.onlineCartItems->size())
                       .arg(orders.activeCartItems->size())
                       .arg(orders.orderId.size())
                       .arg(tables.jointTables.size())
                       .arg(customers.customerFirstName.size())
                       .arg(catalogue.categoryList.size());
    });

    root.app.openSidebarDrawer();
    QTest::mouseClick(root.drawer<SidebarDrawer>()->logoutButton(), Qt::LeftButton);
    QTRY_COMPARE(root.top(), u"LoginPage"_s);
    // The order id "981" and the name "Ana" both have three characters, hence the two threes. The
    // first notice finds the active cart still holding its line; by the second both carts are
    // empty and the rest is untouched.
    QCOMPARE(notices,
        (QStringList {u"cart 0, active cart 1, order 3, tables 1, customer 3, categories 1"_s,
            u"cart 0, active cart 0, order 3, tables 1, customer 3, categories 1"_s}));
    // From here on the checks cover what was cleared after the last notice, which the recorded
    // texts cannot show.
    QVERIFY(orders.orderId.isEmpty());
    QVERIFY(tables.jointTables.isEmpty());
    QVERIFY(customers.customerFirstName.isEmpty());
    QVERIFY(catalogue.categoryList.isEmpty());
    QVERIFY(today.categoryList.isEmpty());
    QCOMPARE(today.totalSale, 0.0);
    QCOMPARE(today.orderData, OrderDataModel {});
    // Ends the connection before the local list and the references it writes through go out of
    // scope.
    disconnect(&orders, nullptr, this, nullptr);
    auto* login = qobject_cast<LoginPage*>(root.window().currentPage());
    QVERIFY(login);
    // The stored key goes along to the login page, so the next user need not enter it again.
    QCOMPARE(login->merchantKey, u"MK-20240917"_s);
    QCOMPARE(root.window().popupCount(), 0);
    QTRY_VERIFY(!root.drawer<SidebarDrawer>());

    // The flag is false on disk: a fresh read of the preferences file says so.
    PreferencesStore reread(f.folder.path());
    // Opens the same folder through a second store, so the answer comes from the file and not from
    // values held in memory.
    SharedPrefHelper rereadPrefs(reread);
    QCOMPARE(awaitBool(rereadPrefs), std::optional<bool>(false));
    // Cleared: the user with its sealed key. Kept: the merchant key, the base url, the settings.
    QVERIFY(LocalDatabase::getUserDetailsWithoutAsync().pos_key.isEmpty());
    QVERIFY(LocalDatabase::getUserDetailsWithoutAsync().name.isEmpty());
    QCOMPARE(LocalDatabase::getMerchantKeyWithoutAsync(), u"MK-20240917"_s);
    QCOMPARE(LocalDatabase::getBaseUrlWithoutAsync(), f.server.baseUrl());
    QVERIFY(!LocalDatabase::getIsTaxToBePrintedForCashier());
    QCOMPARE(f.server.requests().size(), requests);
    // The chosen tab and the online status belong to the terminal and not to the user, so sign-out
    // leaves both as they were.
    QCOMPARE(root.providers.bottomBarProvider().currentIndex, 1);
    QVERIFY(root.providers.connectivityProvider().isOnline);
}

void TestMenu::signOutResetsInOrderAndSurvivesAFailedStore()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    QStringList order;
    // The steps are filled in by hand with recorders in place of the providers' own resets, which
    // lets the order be read straight from one list.
    SignOutSteps steps;
    steps.resets = {[&] { order << u"clearCartLocally"_s; }, [&] { order << u"clearActiveCartLocally"_s; },
        [&] { order << u"OrderProvider.logout"_s; }};
    // The sequence passes in the merchant key it has read. Logging the call here places the login
    // page in the same list as the resets.
    steps.loginRoute = [&](const QString& key) {
        order << u"login"_s;
        return loginRouteFor(key, true, f.ui.isMobile());
    };
    f.ui.mobile = true;
    // The coroutine is wrapped to return a bool so that awaitTask has a result to check. The
    // lambda object lives to the end of the full expression, and so through the wait, which keeps
    // its captures valid when the coroutine resumes.
    QVERIFY(awaitTask([&]() -> QCoro::Task<bool> {
        co_await signOutSequence(f.ui, f.prefs, steps);
        co_return true;
    }()));
    QCOMPARE(order,
        (QStringList {u"clearCartLocally"_s, u"clearActiveCartLocally"_s, u"OrderProvider.logout"_s, u"login"_s}));
    QCOMPARE(f.ui.events.first(), u"sound button-16"_s);
    // The sound comes first, and then the popup opens and closes around the work. The events after
    // these are not looked at.
    QCOMPARE(f.ui.events.mid(1, 2), (QStringList {u"popup 1 open"_s, u"popup 1 closed"_s}));
    QCOMPARE(f.ui.pages.last().name, u"LoginPageMobile"_s);
    // The key travels in the route's arguments wrapped as SecretText, so it has to be unwrapped
    // before it can be compared.
    QCOMPARE(f.ui.pages.last().args.value(u"merchantKey"_s).value<SecretText>().text, u"MK-20240917"_s);

    // With the store gone the steps fail; the user still ends on the login page, the popup closed, a red bar up.
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    f.ui.events.clear();
    order.clear();
    // Detaches the local store after the user was saved again, so the steps that write to it fail
    // while the preferences still work.
    LocalDatabase::attach(nullptr, nullptr);
    QVERIFY(awaitTask([&]() -> QCoro::Task<bool> {
        co_await signOutSequence(f.ui, f.prefs, steps);
        co_return true;
    }()));
    QCOMPARE(order.last(), u"login"_s);
    // The three resets and the login route are all there: a failing store does not cut the
    // sequence short.
    QCOMPARE(order.size(), 4);
    QVERIFY(f.ui.events.contains(u"popup 2 closed"_s));
    // The bar is the last event, so it goes up after the popup has closed. The fake window keeps
    // counting its popups, which is why this round's is number 2.
    QCOMPARE(f.ui.events.last(), u"bar red 1000ms: Sign-out could not clear all local data."_s);
    // The signed-in flag is kept in the preferences, not in the detached store, so it still
    // becomes false and the next start will ask for a sign-in.
    QCOMPARE(awaitBool(f.prefs), std::optional<bool>(false));
}

void TestMenu::homeMenuButtonOpensTheMenu()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    Root root(f, {1280, 800});
    QTRY_COMPARE(root.top(), u"Home"_s);
    // The route is named "Home" before the page inside it has been chosen, so the page is waited
    // for separately.
    QTRY_VERIFY(root.window().findChild<QWidget*>(u"Homepage"_s));
    // Searched for within the home page, because other pages have a button with the same object
    // name.
    auto* button = root.window().findChild<QWidget*>(u"Homepage"_s)->findChild<QToolButton*>(u"menuButton"_s);
    QVERIFY(button);
    QVERIFY(!root.drawer<SidebarDrawer>());
    // Clears what start-up logged, so the list below can be compared whole: one tap, one sound.
    f.ui.events.clear();
    button->click();
    QVERIFY(root.drawer<SidebarDrawer>());
    // At this width the menu must be the desktop one. The base type would match both, so the phone
    // type is ruled out by the cast.
    QVERIFY(!qobject_cast<SidebarDrawerMobile*>(root.drawer<SidebarDrawer>()));
    QCOMPARE(f.ui.events, QStringList {u"sound button-16"_s});
}

void TestMenu::retailHomeMenuSwitchesBack()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s), true);
    Root root(f, {1280, 800});
    QTRY_VERIFY(root.window().findChild<QWidget*>(u"RetailHomepage"_s));
    QTRY_VERIFY(!root.app.isLoading);
    auto* button = root.window().findChild<QWidget*>(u"RetailHomepage"_s)->findChild<QToolButton*>(u"menuButton"_s);
    QVERIFY(button);
    // The start-up events go first, so the compare after the click covers that click alone.
    f.ui.events.clear();
    button->click();
    QCOMPARE(f.ui.events, QStringList {u"sound button-16"_s});
    SidebarDrawer* drawer = root.drawer<SidebarDrawer>();
    QVERIFY(drawer);
    QVERIFY(!texts(drawer).contains(u"Active orders"_s));
    QTest::mouseClick(itemNamed(drawer, u"Switch to Hospitality Mode"_s), Qt::LeftButton);
    QTRY_COMPARE(root.window().routes().last(), (Route {u"Homepage"_s, {{u"fetchOnOpen"_s, true}}}));
    // The old page is deleted on a later turn. The checks below need it gone, because its
    // destructor is what could have ended the wrong subscription.
    QTRY_VERIFY(!root.window().findChild<QWidget*>(u"RetailHomepage"_s));
    QVERIFY(!LocalDatabase::getIsRetailMode());
    // The retail home ended only its own subscription: the one the hospitality home made is still connected.
    QVERIFY(bool(root.providers.connectivityProvider().connectivitySubscription));
    QVERIFY(root.monitor);
    // Reports through the monitor and not through the provider, so the status can only follow if
    // the subscription is still joined up.
    root.monitor->report(ConnectivityResult::Wifi);
    QVERIFY(root.providers.connectivityProvider().isOnline);
    root.monitor->report(ConnectivityResult::None);
    // Both directions are reported, since a status stuck at online would pass the first check.
    QVERIFY(!root.providers.connectivityProvider().isOnline);
    QVERIFY(requestsSettled(f.api));
}

void TestMenu::menuEntriesStartTheirTableLoads()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    Root root(f, {1280, 800});
    QTRY_COMPARE(root.top(), u"Home"_s);
    // The first screen chosen and its loads ended.
    QTRY_VERIFY(!root.app.isLoading);
    QVERIFY(requestsSettled(f.api));
    f.server.clearRequests();

    // "Add table": both table lists, and the page at once.
    root.app.openSidebarDrawer();
    QTest::mouseClick(itemNamed(root.drawer<SidebarDrawer>(), u"Add table"_s), Qt::LeftButton);
    // Compared without a wait: the page opens in the same turn as the click, while the table
    // requests are still under way.
    QCOMPARE(root.top(), u"AddTablePage"_s);
    QVERIFY(requestsSettled(f.api));
    QCOMPARE(requestCount(f, u"/AvailableTables"_s), 1);
    QCOMPARE(requestCount(f, u"/ActiveTables"_s), 1);
    // Returns to the home so that the second entry starts from the same place as the first.
    root.window().pop();
    QTRY_VERIFY(!root.drawer<SidebarDrawer>());

    // "Active orders": only the active tables, the selected table's loading flag off, the page a frame later.
    f.server.clearRequests();
    // Switched on beforehand, since a flag that was already off would not show that the entry
    // turns it off.
    root.providers.tableProvider().changeHasSelectedTableLoadingStatus(true);
    root.app.openSidebarDrawer();
    QTest::mouseClick(itemNamed(root.drawer<SidebarDrawer>(), u"Active orders"_s), Qt::LeftButton);
    // Waited for, unlike the page above, because this entry opens its page a frame after the
    // click.
    QTRY_COMPARE(root.top(), u"ActiveOrdersPage"_s);
    QVERIFY(!root.providers.tableProvider().hasSelectedTable);
    QVERIFY(requestsSettled(f.api));
    // The log was cleared after "Add table", so these counts belong to this entry: no request for
    // the free tables and one for the active ones.
    QCOMPARE(requestCount(f, u"/AvailableTables"_s), 0);
    QCOMPARE(requestCount(f, u"/ActiveTables"_s), 1);
}

void TestMenu::allOrdersEntryOpensThePageAndLoadsToday()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    Root root(f, {1280, 800});
    QTRY_COMPARE(root.top(), u"Home"_s);
    QTRY_VERIFY(!root.app.isLoading);
    QVERIFY(requestsSettled(f.api));
    f.server.clearRequests();

    // The page at once, today's orders on their way; the page shows them when they come.
    root.app.openSidebarDrawer();
    QTest::mouseClick(itemNamed(root.drawer<SidebarDrawer>(), u"All orders"_s), Qt::LeftButton);
    // No wait here: the page must not depend on the orders having arrived.
    QCOMPARE(root.top(), u"AllOrdersPage"_s);
    QVERIFY(qobject_cast<AllOrdersPage*>(root.window().currentPage()));
    QVERIFY(requestsSettled(f.api));
    // Exactly one request, so the menu entry and the page it opens do not both ask for the list.
    QCOMPARE(requestCount(f, u"/getallOrderslisttodaybycashier"_s), 1);
    // None placed yet: the load's own notice.
    QTRY_VERIFY(!root.window().messageBars().isEmpty());
    QCOMPARE(root.window().messageBars().last()->message(), u"No orders placed today yet."_s);
}

void TestMenu::phoneFrameTabsAndBadge()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    Root root(f, {420, 800});
    QTRY_VERIFY(root.app.window().findChild<BottomNavBarMobile*>());
    auto* frame = root.app.window().findChild<BottomNavBarMobile*>();
    // The frame that Home opens at start has the flag on. The one opened from the menu further
    // down has it off, and the two sets of counts are compared on that.
    QVERIFY(frame->fetchOnOpen);
    // The frame's three start loads.
    QVERIFY(requestsSettled(f.api));
    for (const QString& endpoint :
        {u"/AvailableTables"_s, u"/ActiveTables"_s, u"/getMerchantInfo"_s, u"/loadPaymentListOption"_s})
        QVERIFY2(requestCount(f, endpoint) == 1, qPrintable(endpoint));
    // Tab 0 is on show at the start, with no cart lines and so no badge.
    QCOMPARE(frame->shownPage()->objectName(), u"HomeProductsMobile"_s);
    QVERIFY(!frame->cartBadge()->isVisible());
    // The badge counts the cart's lines whenever the order provider notifies.
    OrderProvider& orders = root.providers.orderProvider();
    // Appending to the list signals nothing by itself. The badge changes on the notifyListeners()
    // call that follows.
    orders.onlineCartItems->append(OnlineCartItem {});
    orders.notifyListeners();
    QVERIFY(frame->cartBadge()->isVisible());
    QCOMPARE(frame->cartBadge()->text(), u"1"_s);
    // The clearing call notifies on its own, so the badge goes without a further call here.
    orders.clearCartLocally();
    QVERIFY(!frame->cartBadge()->isVisible());

    // A tab tap ends a running search first.
    root.providers.searchProvider().startSearching(u"tea"_s);
    // Makes sure that the search is really running, or the check after the tap would pass without
    // proof.
    QVERIFY(root.providers.searchProvider().isSearching);
    QTest::mouseClick(frame->tab(1), Qt::LeftButton);
    QVERIFY(!root.providers.searchProvider().isSearching);
    QCOMPARE(root.providers.bottomBarProvider().currentIndex, 1);
    QCOMPARE(frame->shownPage()->objectName(), u"CartMobile"_s);
    // Changing tabs is silent, unlike the menu button and the entries in the menu.
    QVERIFY(!f.ui.events.contains(u"sound button-16"_s));
    // A count of zero gives an empty text, which goes with the hidden badge; from one line on it
    // is the number.
    QCOMPARE(cartBadgeText(0), QString());
    QCOMPARE(cartBadgeText(1), u"1"_s);
    QVERIFY(requestsSettled(f.api));
    // The start loads have settled and are dropped, so the zero counts for the second frame are
    // its own.
    f.server.clearRequests();

    // The phone menu: no mode switch, its own key label, the phone layout switch.
    QTest::mouseClick(frame->menuButton(), Qt::LeftButton);
    auto* drawer = root.drawer<SidebarDrawerMobile>();
    QVERIFY(drawer);
    QVERIFY(drawer->headerKey().startsWith(u"Merchant key : "_s));
    QVERIFY(!texts(drawer).contains(u"Switch to Retail Mode"_s));
    QTest::mouseClick(itemNamed(drawer, u"Max Home"_s), Qt::LeftButton);
    QCOMPARE(root.window().routes().last(),
        (Route {
            u"BottomNavBarMobile"_s, {{u"fetchOnOpen"_s, false}, {u"isFromProced"_s, false}, {u"pageIndex"_s, 0}}}));
    // The layout switch pushed a new frame, so the old pointer must not stand in for the current
    // page.
    auto* next = qobject_cast<BottomNavBarMobile*>(root.window().currentPage());
    QVERIFY(next);
    QVERIFY(!next->fetchOnOpen);
    // The selected tab outlives the frame.
    QCOMPARE(next->shownPage()->objectName(), u"CartMobile"_s);
    // A frame opened without fetchOnOpen starts none of the start loads.
    QVERIFY(requestsSettled(f.api));
    for (const QString& endpoint :
        {u"/AvailableTables"_s, u"/ActiveTables"_s, u"/getMerchantInfo"_s, u"/loadPaymentListOption"_s})
        QVERIFY2(requestCount(f, endpoint) == 0, qPrintable(endpoint));

    // The frame's own connectivity listener.
    QVERIFY(root.monitor);
    // Wifi and then none, sent through the monitor: the status has to follow both while the new
    // frame is on top.
    root.monitor->report(ConnectivityResult::Wifi);
    QVERIFY(root.providers.connectivityProvider().isOnline);
    root.monitor->report(ConnectivityResult::None);
    QVERIFY(!root.providers.connectivityProvider().isOnline);
}

// The badge is placed from the cart tab's width, which the tab has only once the frame is laid out and which
// changes with the window: a frame opened over a cart with lines showed its count outside the tab, unseen.
void TestMenu::phoneCartBadgeSitsOnTheCartIcon()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    Root root(f, {420, 800});
    QTRY_VERIFY(root.app.window().findChild<BottomNavBarMobile*>());
    QVERIFY(requestsSettled(f.api));
    OrderProvider& orders = root.providers.orderProvider();
    // The two lines are added once the requests have settled, so no load ends afterwards and
    // replaces the cart.
    orders.onlineCartItems->append(OnlineCartItem {});
    orders.onlineCartItems->append(OnlineCartItem {});
    orders.notifyListeners();
    // True when the badge is visible, lies wholly inside the cart tab and starts six pixels right
    // of the tab's middle: on a tab 100 wide, at x 56. The rectangles are compared without any
    // mapping, so the badge's position must be in the tab's own coordinates.
    auto onTheCartIcon = [](BottomNavBarMobile* frame) {
        QToolButton* cart = frame->tab(1);
        const QRect badge = frame->cartBadge()->geometry();
        return frame->cartBadge()->isVisible() && cart->rect().contains(badge) && badge.x() == cart->width() / 2 + 6;
    };
    QVERIFY(onTheCartIcon(root.app.window().findChild<BottomNavBarMobile*>()));

    // The layout switch opens a new frame and loads nothing, so nothing notifies after it is built.
    QTest::mouseClick(root.app.window().findChild<BottomNavBarMobile*>()->menuButton(), Qt::LeftButton);
    QTest::mouseClick(itemNamed(root.drawer<SidebarDrawerMobile>(), u"Max Home"_s), Qt::LeftButton);
    // A guarded pointer turns null if the window deletes the page, so a later check fails cleanly
    // instead of reading a dead frame.
    QPointer<BottomNavBarMobile> frame = qobject_cast<BottomNavBarMobile*>(root.window().currentPage());
    QVERIFY(frame);
    // The count is right as soon as the frame is built. Its place depends on the tab's width, so
    // the next line waits for the layout.
    QCOMPARE(frame->cartBadge()->text(), u"2"_s);
    QTRY_VERIFY(onTheCartIcon(frame));

    // A wider window, still phone-wide, widens the tab and the badge follows its icon.
    const int before = frame->tab(1)->width();
    root.window().resize(640, 800);
    // Waits until the layout has really widened the tab, since the old width would still satisfy
    // the place check.
    QTRY_VERIFY(frame->tab(1)->width() > before);
    // No wait here: the badge has to move together with the tab and not on a later turn.
    QVERIFY(onTheCartIcon(frame));
}

// The keyboard's Escape is the terminal's platform back (the settings page leaves on it), but with a menu open it
// reached the focused field under the menu and the menu stayed: a back closes the menu, the phone menu after taking
// the keyboard focus away, and nothing under it.
void TestMenu::backClosesTheMenu()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    Root root(f, {420, 800});
    QTRY_VERIFY(root.app.window().findChild<BottomNavBarMobile*>());
    // Widgets can hold the keyboard focus only in the active window, so it is activated before the
    // search field is given the focus.
    QApplication::setActiveWindow(&root.window());
    auto* frame = root.app.window().findChild<BottomNavBarMobile*>();
    QLineEdit* search = frame->findChild<MySearchBar*>()->lineEdit();
    search->setFocus();
    // The field must have the focus before the menu opens; otherwise its loss at the end would
    // prove nothing.
    QTRY_VERIFY(search->hasFocus());
    QTest::mouseClick(frame->menuButton(), Qt::LeftButton);
    QVERIFY(root.drawer<SidebarDrawerMobile>());
    // Kept before the key press. Equal routes afterwards show that Escape closed the menu and did
    // not also leave the page under it.
    const QList<Route> routes = root.window().routes();
    // The key goes to whichever widget holds the focus now, as it would from a real keyboard, and
    // not to the drawer directly.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!root.drawer<SidebarDrawer>());
    QVERIFY(!search->hasFocus());
    QCOMPARE(root.window().routes(), routes);

    // The desktop menu too, with no field focused.
    root.window().resize(1280, 800);
    // Widening the window makes Home choose the desktop page, so that page is awaited before its
    // menu is opened.
    QTRY_VERIFY(root.window().findChild<Homepage*>());
    root.app.openSidebarDrawer();
    QVERIFY(root.drawer<SidebarDrawer>());
    // There may be no focus widget at this point. keyClick needs a target, so the window itself
    // takes the key then.
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : static_cast<QWidget*>(&root.window()), Qt::Key_Escape);
    QTRY_VERIFY(!root.drawer<SidebarDrawer>());
    QCOMPARE(root.window().routes(), routes);
}

void TestMenu::settingsEntriesByType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("withDefaultPayment");
    QTest::newRow("cashier") << u"cashier"_s << true;
    // The type is matched without regard to case, so this row expects the same list as the one
    // above.
    QTest::newRow("CASHIER in capitals") << u"CASHIER"_s << true;
    QTest::newRow("waiter sees six") << u"waiter"_s << false;
    QTest::newRow("unknown type") << u"manager"_s << false;
}

void TestMenu::settingsEntriesByType()
{
    QFETCH(QString, type);
    QFETCH(bool, withDefaultPayment);
    SignInFixture f;
    signIn(f, user(u"Cara"_s, type));
    Root root(f, {1280, 800});
    // The page is built directly and not pushed as a route. As a local declared after the Root it
    // is destroyed first, while the window and providers it refers to still exist.
    Settings page(root.window(), root.providers.connectivityProvider(), root.providers.printerProvider());
    // Six entries are common to all types. The payment entry comes last, so it is appended to this
    // list for the cashier rows.
    QStringList expected {u"Click to Add"_s, u"Printer paper size"_s, u"Deactivate"_s, u"Add Printer"_s,
        u"Manage Saved Printers"_s, u"Receipt Print Settings"_s};
    if (withDefaultPayment)
        expected << u"Default Payment Method"_s;
    QCOMPARE(page.entries(), expected);
}

void TestMenu::clickToAddAndPaperSize()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    // 72 is neither of the two sizes on offer, which makes it a test of how an odd stored value is
    // shown.
    LocalDatabase::savePaperSize(72);
    Root root(f, {1280, 800});
    Settings page(root.window(), root.providers.connectivityProvider(), root.providers.printerProvider());
    page.show();
    QCOMPARE(page.clickToAddToggle()->index(), 0);
    // A stored size other than 80 shows 58mm.
    QCOMPARE(page.paperSizeToggle()->index(), 0);
    QCOMPARE(page.clickToAddToggle()->segment(0)->minimumSize(), QSize(72, 40));

    QTest::mouseClick(page.clickToAddToggle()->segment(1), Qt::LeftButton);
    // The setting is written to the store on a later turn, so the test polls for it.
    QTRY_VERIFY(LocalDatabase::getIsMaxHomeMode());
    QTRY_COMPARE(f.ui.events.count(u"sound button-16"_s), 1);
    QTRY_VERIFY(!root.window().messageBars().isEmpty());
    QTest::mouseClick(page.clickToAddToggle()->segment(0), Qt::LeftButton);
    // Tapping the first segment must write the value back, so both directions of the toggle reach
    // the store.
    QTRY_VERIFY(!LocalDatabase::getIsMaxHomeMode());

    QTest::mouseClick(page.paperSizeToggle()->segment(1), Qt::LeftButton);
    // The provider is read straight after the tap, without a wait; the stored value below is
    // polled.
    QCOMPARE(root.providers.printerProvider().paperSize, escpos::Paper::Mm80);
    QTRY_COMPARE(LocalDatabase::getPaperSize(), 80);
    QTest::mouseClick(page.paperSizeToggle()->segment(0), Qt::LeftButton);
    // Set in the provider at once, before the write has ended.
    QCOMPARE(root.providers.printerProvider().paperSize, escpos::Paper::Mm58);
    QTRY_COMPARE(LocalDatabase::getPaperSize(), 58);
    // Two taps on each of the two toggles make four sounds.
    QCOMPARE(f.ui.events.count(u"sound button-16"_s), 4);
}

// A row says what host is set, what the launcher answers, which address it must receive and
// whether the error dialog follows. An empty address means that the launcher must not be called.
void TestMenu::deactivate_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("launcherOpens");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("host and port") << u"shop.example:9443"_s << true << u"https://shop.example:9443/deactivate"_s
                                   << false;
    // The address itself is fine and is handed over; the dialog comes from the launcher's false
    // answer.
    QTest::newRow("launcher fails") << u"shop.example"_s << false << u"https://shop.example/deactivate"_s << true;
    // Joined into an address, this host would bring its own path and query. The launcher would
    // answer true here, so the dialog shows that the host was refused before it was asked.
    QTest::newRow("host with a path is not opened") << u"shop.example/evil?x="_s << true << QString() << true;
    // In an address, the part before the @ is user info and the real host follows it, so such a
    // value is refused in the same way.
    QTest::newRow("host with user info is not opened") << u"me@evil.example"_s << true << QString() << true;
}

void TestMenu::deactivate()
{
    QFETCH(QString, host);
    QFETCH(bool, launcherOpens);
    QFETCH(QString, opened);
    QFETCH(bool, dialog);
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    Root root(f, {1280, 800});
    QTRY_COMPARE(root.top(), u"Home"_s);
    // The base URL is shared by the whole process, so the fixture's value is remembered and put
    // back.
    const QString saved = currentBaseUrl();
    // Changed after the home is up, so the app has started against the fake server and just the
    // settings page sees the odd host.
    setCurrentBaseUrl(host);
    QStringList launched;
    // Logs the address and returns the row's answer. It refers to local variables, and init()
    // replaces it before the next row runs.
    Settings::urlLauncher = [&](const QUrl& url) {
        launched << url.toString();
        return launcherOpens;
    };
    const int requests = int(f.server.requests().size());
    root.window().push({u"Settings"_s, {}});
    auto* page = qobject_cast<Settings*>(root.window().currentPage());
    QVERIFY(page);
    page->show();
    QWidget* entry = page->findChild<QWidget*>(u"entry Deactivate"_s);
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(4, 4));
    // Put back straight after the click and before the compares, so a compare that fails cannot
    // leave the odd host behind.
    setCurrentBaseUrl(saved);
    // Comparing whole lists also catches a second call, or a call where none was expected.
    QCOMPARE(launched, opened.isEmpty() ? QStringList() : QStringList {opened});
    QCOMPARE(root.window().popupCount(), dialog ? 1 : 0);
    if (dialog) {
        // The terminal's message dialog: its error icon, the text and "Close".
        QWidget* popup = root.window().findChild<QWidget*>(u"customTextPopup"_s);
        QVERIFY(popup);
        QCOMPARE(popup->findChild<QLabel*>(u"dialogText"_s)->text(),
            u"Could not launch the deactivate site. Please try again"_s);
        auto* close = popup->findChild<QPushButton*>(u"dialogClose"_s);
        QVERIFY(close);
        QCOMPARE(close->text(), u"Close"_s);
        // The dialog has to close by its own button, after which no popup may be left.
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_COMPARE(root.window().popupCount(), 0);
    }
    QCOMPARE(f.server.requests().size(), requests);
}

void TestMenu::settingsLeaveReloads()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    Root root(f, {1280, 800});
    QTRY_COMPARE(root.top(), u"Home"_s);
    int reloads = 0;
    // Leaves the page once by the arrow and once by Escape. Both must run the reload.
    for (bool byArrow : {true, false}) {
        auto* page = new Settings(root.window(), root.providers.connectivityProvider(),
            root.providers.printerProvider(), {.reloadSelectedCategory = [&] { ++reloads; }});
        // A name of its own lets the window open this prepared page, with the counting callback in
        // it. The second round registers the name again for its new page.
        root.window().registerScreen(u"SettingsUnderTest"_s, [page](const Route&) { return page; });
        root.window().push({u"SettingsUnderTest"_s, {}});
        f.ui.events.clear();
        if (byArrow)
            QTest::mouseClick(page->findChild<QWidget*>(u"appbarBack"_s), Qt::LeftButton);
        else
            QTest::keyClick(page, Qt::Key_Escape);
        QCOMPARE(root.top(), u"Home"_s);
        // The arrow makes the button sound and Escape does not, so the expected value is the loop
        // variable itself.
        QCOMPARE(f.ui.events.contains(u"sound button-16"_s), byArrow);
    }
    // One reload for each way out. The count would also show a callback that ran twice on one of
    // them.
    QCOMPARE(reloads, 2);
}

void TestMenu::defaultPaymentMethod_data()
{
    // In the last column -1 means that no row is marked; other values are indexes into the
    // options.
    QTest::addColumn<QList<FakePaymentOption>>("options");
    QTest::addColumn<QString>("storedCode");
    QTest::addColumn<int>("preselected");
    const QList<FakePaymentOption> three = {{u"cod"_s, u"Cash"_s, QString()}, {u"windcave"_s, u"Card"_s, QString()},
        {u"eftpos"_s, u"EFTPOS terminal"_s, QString()}};
    QTest::newRow("stored default among the options: marked") << three << u"windcave"_s << 1;
    // The stored code matches none of the three, and the page must not fall back to marking the
    // first.
    QTest::newRow("stored default no longer offered: nothing marked") << three << u"voucher"_s << -1;
    QTest::newRow("nothing stored") << three << QString() << -1;
    // The middle option has no code. With nothing stored the code to look for is empty too, and
    // the two must not be taken as a match.
    const QList<FakePaymentOption> oneWithoutCode = {three.at(0), {QString(), u"Voucher"_s, QString()}, three.at(2)};
    QTest::newRow("nothing stored, an option without a code: nothing marked") << oneWithoutCode << QString() << -1;
    QTest::newRow("no options loaded: an empty page") << QList<FakePaymentOption>() << u"cod"_s << -1;
}

void TestMenu::defaultPaymentMethod()
{
    QFETCH(QList<FakePaymentOption>, options);
    QFETCH(QString, storedCode);
    QFETCH(int, preselected);
    SignInFixture f;
    // The options are put on the server before the Root starts, since the home's own opening load
    // fetches them too.
    f.server.merchant().paymentOptions = options;
    signIn(f, user(u"Amy"_s, u"cashier"_s));
    // The rows without a code leave the store untouched, which is not the same as storing an empty
    // option.
    if (!storedCode.isEmpty()) {
        PaymentOptionModel stored;
        stored.payment_code = storedCode;
        stored.payment_name = u"stored"_s;
        QVERIFY(awaitVoid(LocalDatabase::saveDefaultPaymentMethod(stored)));
    }
    Root root(f, {1280, 800});
    QTRY_COMPARE(root.top(), u"Home"_s);
    // The options as a home fetches them, quietly; the page only lists them.
    QVERIFY(requestsSettled(f.api));
    OrderProvider& orders = root.providers.orderProvider();
    awaitTask(orders.getPaymentOptionsList(root.window(), true));
    QCOMPARE(orders.paymentOptionsList.size(), options.size());
    // Counted after both the home's load and this one. The same number at the end shows that
    // opening the page and choosing on it fetch nothing.
    const int fetches = requestCount(f, u"/loadPaymentListOption"_s);

    root.window().push({u"Settings"_s, {}});
    QWidget* entry = root.window().currentPage()->findChild<QWidget*>(u"entry Default Payment Method"_s);
    QVERIFY(entry);
    f.ui.events.clear();
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(root.top(), u"PaymentMethodSelectionSettings"_s);
    auto* page = qobject_cast<PaymentMethodSelectionSettings*>(root.window().currentPage());
    QVERIFY(page);
    QCOMPARE(f.ui.events, QStringList {u"sound button-16"_s});
    // Reads the radio buttons as a list of booleans, so one compare checks the marked row and that
    // no other is marked as well.
    const auto marks = [page] {
        QList<bool> on;
        for (const auto& row : page->rows())
            on << row.radio->isChecked();
        return on;
    };
    QCOMPARE(page->rows().size(), options.size());
    QList<bool> expected(options.size(), false);
    if (preselected >= 0)
        expected[preselected] = true;
    QTRY_COMPARE(marks(), expected);
    // The provider has its own value for no choice, so the -1 of the table is translated before
    // comparing.
    QCOMPARE(orders.defaultPaymentIndex, preselected >= 0 ? preselected : OrderProvider::noRow);
    QCOMPARE(requestCount(f, u"/loadPaymentListOption"_s), fetches);

    if (!options.isEmpty()) {
        // A tap on the title: the button sound, the mark moves at once, the whole option stored.
        f.ui.events.clear();
        QTest::mouseClick(page->rows().at(2).title, Qt::LeftButton, {}, QPoint(4, 4));
        // Read directly after the click: the mark does not wait for the store. The old one has to
        // go in the same step.
        QCOMPARE(marks(), (QList<bool> {false, false, true}));
        QCOMPARE(orders.defaultPaymentIndex, 2);
        // The chosen row's name is drawn in the primary colour, a second sign of the choice beside
        // the radio button.
        QCOMPARE(page->rows().at(2).name->palette().color(QPalette::WindowText),
            QColor::fromRgba(CommonHelper().cc.primaryColor));
        // The write ends later, so the first read polls. The name is checked too, since storing
        // the code alone would not keep the whole option.
        QTRY_COMPARE(LocalDatabase::getDefaultPaymentMethod().payment_code, std::optional<QString>(u"eftpos"_s));
        QCOMPARE(LocalDatabase::getDefaultPaymentMethod().payment_name, std::optional<QString>(u"EFTPOS terminal"_s));

        // The next payment dialog opens with that method chosen, on both forms.
        for (const bool mobile : {false, true}) {
            // Chooses the first option beforehand in both rounds, so the dialog has to move the
            // choice to index 2 itself and cannot pass on what was left there.
            orders.selectPaymentOption(0, orders.paymentOptionsList.at(0));
            const PopupHandle payment
                = mobile ? root.window().createPaymentPopupMobile() : root.window().createPaymentPopup();
            QWidget* content = root.window().popupContent(payment);
            QVERIFY(content);
            QCOMPARE(orders.paymentProvider, u"eftpos"_s);
            QCOMPARE(orders.selectedPaymentIndex, 2);
            QList<int> selected;
            QTRY_COMPARE(content->findChildren<QWidget*>(u"paymentTile"_s).size(), options.size());
            // The tiles carry their state in the dynamic properties "selected" and "index".
            // Collecting the selected indexes shows that exactly one tile is marked, and which.
            for (QWidget* tile : content->findChildren<QWidget*>(u"paymentTile"_s)) {
                if (tile->property("selected").toBool())
                    selected << tile->property("index").toInt();
            }
            QCOMPARE(selected, QList<int> {2});
            root.window().closePopup(payment);
            // The popup must be gone before the second form opens, so that the two dialogs do not
            // overlap.
            QTRY_VERIFY(!root.window().isPopupOpen(payment));
        }

        // A tap on the radio: the same without a sound.
        page->rows().at(0).radio->click();
        // The radio button itself takes the same path as the title: the mark moves at once and the
        // store follows.
        QCOMPARE(marks(), (QList<bool> {true, false, false}));
        QTRY_COMPARE(LocalDatabase::getDefaultPaymentMethod().payment_code, std::optional<QString>(u"cod"_s));
        // The one sound in the log is still the title's. Neither the payment dialogs nor the radio
        // button added any.
        QCOMPARE(f.ui.events, QStringList {u"sound button-16"_s});
    }
    QTest::mouseClick(page->findChild<QWidget*>(u"appbarBack"_s), Qt::LeftButton);
    QCOMPARE(root.top(), u"Settings"_s);
    QCOMPARE(requestCount(f, u"/loadPaymentListOption"_s), fetches);
}

// The card has a fixed size on the wider windows and fills the width on the phone, where it is 400
// by 400 in a window 400 wide.
void TestMenu::profile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("card");
    QTest::addColumn<QString>("initial");
    QTest::newRow("desktop, lower-case name") << u"cara"_s << QSize(1360, 800) << QSize(800, 408) << u"C"_s;
    QTest::newRow("tablet") << u"Dan"_s << QSize(850, 800) << QSize(500, 340) << u"D"_s;
    QTest::newRow("phone, empty name") << QString() << QSize(400, 800) << QSize(400, 400) << QString();
    // The first character as a whole: not half of a surrogate pair, not a letter without its accent.
    QTest::newRow("name starting outside the basic plane")
        << u"\U0001D4D0lma"_s << QSize(1360, 800) << QSize(800, 408) << u"\U0001D4D0"_s;
    // The name begins with a plain e followed by U+0301. The initial keeps both and capitalises
    // the letter, so two code units are expected. In the row above, the one character also takes
    // two, as a surrogate pair.
    QTest::newRow("name starting with a combining accent")
        << u"e\u0301mile"_s << QSize(1360, 800) << QSize(800, 408) << u"E\u0301"_s;
}

void TestMenu::profile()
{
    QFETCH(QString, name);
    QFETCH(QSize, window);
    QFETCH(QSize, card);
    QFETCH(QString, initial);
    SignInFixture f;
    signIn(f, user(name, u"cashier"_s));
    Root root(f, window);
    QTRY_COMPARE(root.top(), u"Home"_s);
    root.window().push({u"ProfilePage"_s, {}});
    auto* page = qobject_cast<ProfilePage*>(root.window().currentPage());
    QVERIFY(page);
    QCOMPARE(page->avatarText(), initial);
    // Checks the size the card has in the laid-out page, so the row's window width has to reach
    // it.
    QCOMPARE(page->card()->size(), card);
    QTest::mouseClick(page->findChild<QWidget*>(u"appbarBack"_s), Qt::LeftButton);
    QCOMPARE(root.top(), u"Home"_s);
    // The menu's header shows the same initial.
    root.app.openSidebarDrawer();
    // The drawer's avatar and the profile page must agree for the odd names too, including the
    // empty one, where both show nothing.
    QVERIFY(root.drawer<SidebarDrawer>());
    QCOMPARE(root.drawer<SidebarDrawer>()->findChild<QLabel*>(u"drawerAvatar"_s)->text(), initial);
}

// Pictures for a person to look at, at desktop and phone widths; each page shows its title and a way back.
void TestMenu::screenshots()
{
    SignInFixture f;
    signIn(f, user(u"Cara Cashier"_s, u"cashier"_s));
    // Both forms use one fixture. The Root inside the loop ends with each round, so the desktop
    // window is gone before the phone one is made.
    for (const auto& [form, size] :
        {std::pair {u"desktop"_s, QSize(1280, 800)}, std::pair {u"phone"_s, QSize(400, 780)}}) {
        Root root(f, size);
        QTRY_COMPARE(root.top(), u"Home"_s);
        root.online(true);
        // The binding is copied into a capture of its own, because capturing a structured binding
        // directly is not allowed before C++20. The short wait lets pending layout and paint
        // events run before the picture is taken.
        auto save = [&, form = form](const QString& what) {
            QTest::qWait(50);
            writeScreenshot(root.window(), QStringLiteral(SCREENSHOT_DIR), what + u'_' + form);
        };
        // A check that fails in this lambda returns from the lambda alone; the test is marked as
        // failed and goes on to the next picture.
        auto pageWithWayBack = [&root](const QString& title) {
            QVERIFY2(textsOnScreen(root.window()).contains(title), qPrintable(title));
            QVERIFY(!visible<QWidget>(root.window().currentPage(), u"appbarBack"_s).isEmpty());
        };
        if (form == u"desktop"_s) {
            // The drawer opens over the home, as a person would see it.
            QTRY_VERIFY(root.window().findChild<Homepage*>());
            root.app.openSidebarDrawer();
        } else {
            QTRY_VERIFY(root.window().findChild<BottomNavBarMobile*>());
            QTest::mouseClick(root.window().findChild<BottomNavBarMobile*>()->menuButton(), Qt::LeftButton);
        }
        // Makes sure that the entry exists before it is clicked, since the finder returns null
        // when the menu lacks it.
        QVERIFY(itemNamed(root.drawer<SidebarDrawer>(), u"Settings"_s));
        save(u"menu"_s);
        QTest::mouseClick(itemNamed(root.drawer<SidebarDrawer>(), u"Settings"_s), Qt::LeftButton);
        pageWithWayBack(u"Settings"_s);
        save(u"settings"_s);
        // Back to the home before the profile is pushed, so that neither page is opened on top of
        // the other.
        root.window().pop();
        root.window().push({u"ProfilePage"_s, {}});
        pageWithWayBack(u"Profile"_s);
        save(u"profile"_s);
        // Collects the texts that are on screen and prints them all if the name is missing, which
        // shows what was drawn in its place.
        const QStringList profileTexts = textsOnScreen(root.window());
        QVERIFY2(profileTexts.contains(u"Cara Cashier"_s), qPrintable(profileTexts.join(u" | "_s)));
        root.window().pop();
        // The frame is taken last, after both pages were popped, so it is seen without a menu or a
        // page over it.
        if (form == u"phone"_s)
            save(u"phone_frame"_s);
    }
}

// Supplies the main function, with a QApplication because widgets are used. The class with
// Q_OBJECT sits in a source file, so its generated moc code has to be included below it.
QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
