// The side menus, sign-out, the phone frame, and the settings and profile pages, as real widgets in the terminal's
// window over real boxes in a temporary folder, with the fake merchant server to show that no request is made.

#include "app/home.h"
#include "app/my_app.h"
#include "app/provider_tree.h"
#include "net/current_base_url.h"
#include "platform/connectivity_monitor.h"
#include "providers/bottom_bar_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/printer_provider.h"
#include "providers/secret_text.h"
#include "providers/sign_out.h"
#include "sign_in_fixture.h"
#include "support/await_task.h"
#include "view/auth/login_page.h"
#include "view/main_window.h"
#include "view/menu/bottom_nav_bar_mobile.h"
#include "view/menu/sidebar_drawer.h"
#include "view/segmented_toggle.h"
#include "view/settings/profile_page.h"
#include "view/settings/settings_page.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

class FakeMonitor : public ConnectivityMonitor
{
public:
    std::optional<ConnectivityResult> state;
    std::optional<ConnectivityResult> current() const override { return state; }
    void report(ConnectivityResult result)
    {
        state = result;
        emit connectivityChanged(result);
    }
};

UserDetailsModel user(const QString& name, const QString& type)
{
    UserDetailsModel u;
    u.name = name;
    u.type = type;
    u.contact_email = u"cara@example.com"_s;
    u.pos_key = u"pk-secret"_s;
    u.pos_user_id = u"31"_s;
    return u;
}

// The root over the fixture, signed in as `who`, in a window of the given size.
struct Root
{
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
        if (!requestsSettled(api))
            qWarning("a request was still out when the root went");
    }

    MainWindow& window() { return app.window(); }
    QString top() { return app.window().routes().isEmpty() ? QString() : app.window().routes().last().name; }
    template<typename T> T* drawer() { return app.window().findChild<T*>(); }
    void online(bool on) { providers.connectivityProvider().changeConnectivityStatus(on); }

    FakeMonitor* monitor = nullptr;
    ApiClient& api;
    ProviderTree providers;
    MyApp app;
};

void signIn(SignInFixture& f, const UserDetailsModel& who, bool retail = false)
{
    f.prefs.setIsSignedIn(true);
    QVERIFY(awaitVoid(LocalDatabase::saveUserDetails(who)));
    QVERIFY(awaitVoid(LocalDatabase::saveMerchantKey(u"MK-20240917"_s)));
    QVERIFY(awaitVoid(LocalDatabase::saveIsRetailMode(retail)));
}

SidebarMenuItem* itemNamed(SidebarDrawer* drawer, const QString& text)
{
    for (SidebarMenuItem* item : drawer->items())
        if (item->text() == text)
            return item;
    return nullptr;
}

QStringList texts(SidebarDrawer* drawer)
{
    QStringList all;
    for (SidebarMenuItem* item : drawer->items())
        all << item->text();
    return all;
}

} // namespace

class TestMenu : public QObject
{
    Q_OBJECT

private slots:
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
    void phoneFrameTabsAndBadge();

    void settingsEntriesByType_data();
    void settingsEntriesByType();
    void clickToAddAndPaperSize();
    void deactivate_data();
    void deactivate();
    void settingsLeaveReloads();
    void profile_data();
    void profile();
    void screenshots();
};

void TestMenu::init()
{
    Settings::urlLauncher = [](const QUrl&) { return false; };
}

void TestMenu::masking_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("masked");
    const QChar dot(0x2022);
    QTest::newRow("ten characters: six bullets and the last four") << u"ABCDEFGHIJ"_s << QString(6, dot) + u"GHIJ"_s;
    QTest::newRow("five characters") << u"ABCDE"_s << QString(dot) + u"BCDE"_s;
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
    QTest::newRow("desktop retail cashier: no active orders")
        << false << true << u"Cashier"_s << false
        << QStringList {u"Profile"_s, u"Max home"_s, u"All orders"_s, u"Add table"_s, u"Switch to Hospitality Mode"_s,
               u"Settings"_s};
    QTest::newRow("desktop retail waiter: active orders, no mode switch")
        << false << true << u"WAITER"_s << false
        << QStringList {
               u"Profile"_s, u"Max home"_s, u"Active orders"_s, u"All orders"_s, u"Add table"_s, u"Settings"_s};
    QTest::newRow("desktop hospitality waiter on max home")
        << false << false << u"waiter"_s << true
        << QStringList {u"Profile"_s, u"Home"_s, u"Active orders"_s, u"All orders"_s, u"Add table"_s, u"Settings"_s};
    QTest::newRow("desktop unknown type sees the mode switch")
        << false << false << u"manager"_s << false
        << QStringList {u"Profile"_s, u"Max home"_s, u"Active orders"_s, u"All orders"_s, u"Add table"_s,
               u"Switch to Retail Mode"_s, u"Settings"_s};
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
    root.online(false);
    root.app.openSidebarDrawer();
    auto* drawer = root.drawer<SidebarDrawer>();
    QVERIFY(drawer);
    QCOMPARE(drawer->findChild<QLabel*>(u"drawerAvatar"_s)->text(), u"C"_s);
    QCOMPARE(drawer->headerKey(), u"Merchant key: "_s + QString(7, QChar(0x2022)) + u"0917"_s);
    // The clear key is nowhere in the header.
    for (QLabel* label : drawer->findChildren<QLabel*>())
        QVERIFY(!label->text().contains(u"MK-2"_s));
    QCOMPARE(drawer->findChild<QWidget*>(u"drawerPanel"_s)->width(), 1280 * 2 / 5);
    QVERIFY(!drawer->logoutButton()->isVisible());
    root.online(true);
    QVERIFY(drawer->logoutButton()->isVisible());
    root.online(false);
    QVERIFY(!drawer->logoutButton()->isVisible());
    // A tap beside the menu closes it and nothing else.
    QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(1200, 400));
    QTRY_VERIFY(!root.drawer<SidebarDrawer>());
    QCOMPARE(root.top(), u"Home"_s);
}

void TestMenu::layoutSwitch()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s), true);
    Root root(f, {1280, 800});
    QTRY_COMPARE(root.top(), u"Home"_s);
    const int requests = int(f.server.requests().size());
    root.app.openSidebarDrawer();
    QTest::mouseClick(itemNamed(root.drawer<SidebarDrawer>(), u"Max home"_s), Qt::LeftButton);
    // Always the hospitality home, even from retail mode, and nothing fetched.
    QCOMPARE(root.window().routes().last(), (Route {u"Homepage"_s, {{u"fetchOnOpen"_s, false}}}));
    QVERIFY(LocalDatabase::getIsOnMaxHomePage());
    QTRY_VERIFY(!root.drawer<SidebarDrawer>());
    root.app.openSidebarDrawer();
    QVERIFY(itemNamed(root.drawer<SidebarDrawer>(), u"Home"_s));
    QTest::mouseClick(itemNamed(root.drawer<SidebarDrawer>(), u"Home"_s), Qt::LeftButton);
    QVERIFY(!LocalDatabase::getIsOnMaxHomePage());
    QCOMPARE(f.server.requests().size(), requests);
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
    QTRY_COMPARE(root.window().routes().last(), (Route {u"RetailHomepage"_s, {{u"fetchOnOpen"_s, true}}}));
    QVERIFY(LocalDatabase::getIsRetailMode());
    QTRY_VERIFY(!root.drawer<SidebarDrawer>());
    root.app.openSidebarDrawer();
    QTest::mouseClick(itemNamed(root.drawer<SidebarDrawer>(), u"Switch to Hospitality Mode"_s), Qt::LeftButton);
    QTRY_COMPARE(root.window().routes().last(), (Route {u"Homepage"_s, {{u"fetchOnOpen"_s, true}}}));
    QVERIFY(!LocalDatabase::getIsRetailMode());
}

void TestMenu::signOutThroughTheMenu()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    QVERIFY(awaitVoid(LocalDatabase::saveBaseUrl(f.server.baseUrl())));
    QVERIFY(awaitVoid(LocalDatabase::saveIsTaxToBePrintedForCashier(false)));
    QVERIFY(awaitVoid(LocalDatabase::saveDeviceId(u"till-7"_s)));
    Root root(f, {1280, 800});
    QTRY_COMPARE(root.top(), u"Home"_s);
    root.online(true);
    root.providers.bottomBarProvider().currentIndex = 1;
    const int requests = int(f.server.requests().size());

    root.app.openSidebarDrawer();
    QTest::mouseClick(root.drawer<SidebarDrawer>()->logoutButton(), Qt::LeftButton);
    QTRY_COMPARE(root.top(), u"LoginPage"_s);
    auto* login = qobject_cast<LoginPage*>(root.window().currentPage());
    QVERIFY(login);
    QCOMPARE(login->merchantKey, u"MK-20240917"_s);
    QCOMPARE(root.window().popupCount(), 0);
    QTRY_VERIFY(!root.drawer<SidebarDrawer>());

    // The flag is false on disk: a fresh read of the preferences file says so.
    PreferencesStore reread(f.folder.path());
    SharedPrefHelper rereadPrefs(reread);
    QCOMPARE(awaitBool(rereadPrefs), std::optional<bool>(false));
    // Cleared: the user with its sealed key. Kept: the merchant key, the base url, the settings.
    QVERIFY(LocalDatabase::getUserDetailsWithoutAsync().pos_key.isEmpty());
    QVERIFY(LocalDatabase::getUserDetailsWithoutAsync().name.isEmpty());
    QCOMPARE(LocalDatabase::getMerchantKeyWithoutAsync(), u"MK-20240917"_s);
    QCOMPARE(LocalDatabase::getBaseUrlWithoutAsync(), f.server.baseUrl());
    QVERIFY(!LocalDatabase::getIsTaxToBePrintedForCashier());
    QCOMPARE(f.server.requests().size(), requests);
    QCOMPARE(root.providers.bottomBarProvider().currentIndex, 1);
    QVERIFY(root.providers.connectivityProvider().isOnline);
}

void TestMenu::signOutResetsInOrderAndSurvivesAFailedStore()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    QStringList order;
    SignOutSteps steps;
    steps.resets = {[&] { order << u"clearCartLocally"_s; }, [&] { order << u"clearActiveCartLocally"_s; },
        [&] { order << u"OrderProvider.logout"_s; }};
    steps.loginRoute = [&](const QString& key) {
        order << u"login"_s;
        return loginRouteFor(key, true, f.ui.isMobile());
    };
    f.ui.mobile = true;
    QVERIFY(awaitTask([&]() -> QCoro::Task<bool> {
        co_await signOutSequence(f.ui, f.prefs, steps);
        co_return true;
    }()));
    QCOMPARE(order,
        (QStringList {u"clearCartLocally"_s, u"clearActiveCartLocally"_s, u"OrderProvider.logout"_s, u"login"_s}));
    QCOMPARE(f.ui.events.first(), u"sound button-16"_s);
    QCOMPARE(f.ui.events.mid(1, 2), (QStringList {u"popup 1 open"_s, u"popup 1 closed"_s}));
    QCOMPARE(f.ui.pages.last().name, u"LoginPageMobile"_s);
    QCOMPARE(f.ui.pages.last().args.value(u"merchantKey"_s).value<SecretText>().text, u"MK-20240917"_s);

    // With the store gone the steps fail; the user still ends on the login page, the popup closed, a red bar up.
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    f.ui.events.clear();
    order.clear();
    LocalDatabase::attach(nullptr, nullptr);
    QVERIFY(awaitTask([&]() -> QCoro::Task<bool> {
        co_await signOutSequence(f.ui, f.prefs, steps);
        co_return true;
    }()));
    QCOMPARE(order.last(), u"login"_s);
    QCOMPARE(order.size(), 4);
    QVERIFY(f.ui.events.contains(u"popup 2 closed"_s));
    QCOMPARE(f.ui.events.last(), u"bar red 1000ms: Sign-out could not clear all local data."_s);
    QCOMPARE(awaitBool(f.prefs), std::optional<bool>(false));
}

void TestMenu::phoneFrameTabsAndBadge()
{
    SignInFixture f;
    signIn(f, user(u"Cara"_s, u"cashier"_s));
    Root root(f, {420, 800});
    QTRY_VERIFY(root.app.window().findChild<BottomNavBarMobile*>());
    auto* frame = root.app.window().findChild<BottomNavBarMobile*>();
    QVERIFY(frame->fetchOnOpen);
    QCOMPARE(frame->shownPage()->objectName(), u"HomeProductsMobile"_s);
    QVERIFY(!frame->cartBadge()->isVisible());
    QTest::mouseClick(frame->tab(1), Qt::LeftButton);
    QCOMPARE(root.providers.bottomBarProvider().currentIndex, 1);
    QCOMPARE(frame->shownPage()->objectName(), u"CartMobile"_s);
    QVERIFY(!f.ui.events.contains(u"sound button-16"_s));
    QCOMPARE(cartBadgeText(0), QString());
    QCOMPARE(cartBadgeText(1), u"1"_s);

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
    auto* next = qobject_cast<BottomNavBarMobile*>(root.window().currentPage());
    QVERIFY(next);
    QVERIFY(!next->fetchOnOpen);
    // The selected tab outlives the frame.
    QCOMPARE(next->shownPage()->objectName(), u"CartMobile"_s);

    // The frame's own connectivity listener.
    QVERIFY(root.monitor);
    root.monitor->report(ConnectivityResult::Wifi);
    QVERIFY(root.providers.connectivityProvider().isOnline);
    root.monitor->report(ConnectivityResult::None);
    QVERIFY(!root.providers.connectivityProvider().isOnline);
}

void TestMenu::settingsEntriesByType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("withDefaultPayment");
    QTest::newRow("cashier") << u"cashier"_s << true;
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
    Settings page(root.window(), root.providers.connectivityProvider(), root.providers.printerProvider());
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
    LocalDatabase::savePaperSize(72);
    Root root(f, {1280, 800});
    Settings page(root.window(), root.providers.connectivityProvider(), root.providers.printerProvider());
    page.show();
    QCOMPARE(page.clickToAddToggle()->index(), 0);
    // A stored size other than 80 shows 58mm.
    QCOMPARE(page.paperSizeToggle()->index(), 0);
    QCOMPARE(page.clickToAddToggle()->segment(0)->minimumSize(), QSize(72, 40));

    QTest::mouseClick(page.clickToAddToggle()->segment(1), Qt::LeftButton);
    QTRY_VERIFY(LocalDatabase::getIsMaxHomeMode());
    QTRY_COMPARE(f.ui.events.count(u"sound button-16"_s), 1);
    QTRY_VERIFY(!root.window().messageBars().isEmpty());
    QTest::mouseClick(page.clickToAddToggle()->segment(0), Qt::LeftButton);
    QTRY_VERIFY(!LocalDatabase::getIsMaxHomeMode());

    QTest::mouseClick(page.paperSizeToggle()->segment(1), Qt::LeftButton);
    QCOMPARE(root.providers.printerProvider().paperSize, escpos::Paper::Mm80);
    QTRY_COMPARE(LocalDatabase::getPaperSize(), 80);
    QTest::mouseClick(page.paperSizeToggle()->segment(0), Qt::LeftButton);
    // Set in the provider at once, before the write has ended.
    QCOMPARE(root.providers.printerProvider().paperSize, escpos::Paper::Mm58);
    QTRY_COMPARE(LocalDatabase::getPaperSize(), 58);
    QCOMPARE(f.ui.events.count(u"sound button-16"_s), 4);
}

void TestMenu::deactivate_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("launcherOpens");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("host and port") << u"shop.example:9443"_s << true << u"https://shop.example:9443/deactivate"_s
                                   << false;
    QTest::newRow("launcher fails") << u"shop.example"_s << false << u"https://shop.example/deactivate"_s << true;
    QTest::newRow("host with a path is not opened") << u"shop.example/evil?x="_s << true << QString() << true;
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
    const QString saved = currentBaseUrl();
    setCurrentBaseUrl(host);
    QStringList launched;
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
    setCurrentBaseUrl(saved);
    QCOMPARE(launched, opened.isEmpty() ? QStringList() : QStringList {opened});
    QCOMPARE(root.window().popupCount(), dialog ? 1 : 0);
    if (dialog) {
        auto* text = root.window().findChild<QLabel*>(u"customTextPopupText"_s);
        QCOMPARE(text->text(), u"Could not launch the deactivate site. Please try again"_s);
        QTest::mouseClick(root.window().findChild<QPushButton*>(u"customTextPopupOk"_s), Qt::LeftButton);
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
    for (bool byArrow : {true, false}) {
        auto* page = new Settings(root.window(), root.providers.connectivityProvider(),
            root.providers.printerProvider(), {.reloadSelectedCategory = [&] { ++reloads; }});
        root.window().registerScreen(u"SettingsUnderTest"_s, [page](const Route&) { return page; });
        root.window().push({u"SettingsUnderTest"_s, {}});
        f.ui.events.clear();
        if (byArrow)
            QTest::mouseClick(page->findChild<QWidget*>(u"appbarBack"_s), Qt::LeftButton);
        else
            QTest::keyClick(page, Qt::Key_Escape);
        QCOMPARE(root.top(), u"Home"_s);
        QCOMPARE(f.ui.events.contains(u"sound button-16"_s), byArrow);
    }
    QCOMPARE(reloads, 2);
}

void TestMenu::profile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("card");
    QTest::addColumn<QString>("initial");
    QTest::newRow("desktop, lower-case name") << u"cara"_s << QSize(1360, 800) << QSize(800, 408) << u"C"_s;
    QTest::newRow("tablet") << u"Dan"_s << QSize(850, 800) << QSize(500, 340) << u"D"_s;
    QTest::newRow("phone, empty name") << QString() << QSize(400, 800) << QSize(400, 400) << QString();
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
    QCOMPARE(page->card()->size(), card);
    QTest::mouseClick(page->findChild<QWidget*>(u"appbarBack"_s), Qt::LeftButton);
    QCOMPARE(root.top(), u"Home"_s);
}

// Pictures for a person to look at, at desktop and phone widths.
void TestMenu::screenshots()
{
    SignInFixture f;
    signIn(f, user(u"Cara Cashier"_s, u"cashier"_s));
    for (const auto& [form, size] :
        {std::pair {u"desktop"_s, QSize(1280, 800)}, std::pair {u"phone"_s, QSize(400, 780)}}) {
        Root root(f, size);
        QTRY_COMPARE(root.top(), u"Home"_s);
        root.online(true);
        auto save = [&, form = form](const QString& what) {
            QTest::qWait(50);
            QVERIFY(root.window().grab().toImage().save(
                QStringLiteral(SCREENSHOT_DIR) + u'/' + what + u'_' + form + u".png"_s));
        };
        if (form == u"desktop"_s)
            root.app.openSidebarDrawer();
        else {
            QTRY_VERIFY(root.window().findChild<BottomNavBarMobile*>());
            QTest::mouseClick(root.window().findChild<BottomNavBarMobile*>()->menuButton(), Qt::LeftButton);
        }
        save(u"menu"_s);
        QTest::mouseClick(itemNamed(root.drawer<SidebarDrawer>(), u"Settings"_s), Qt::LeftButton);
        save(u"settings"_s);
        root.window().pop();
        root.window().push({u"ProfilePage"_s, {}});
        save(u"profile"_s);
        root.window().pop();
        if (form == u"phone"_s)
            save(u"phone_frame"_s);
    }
}

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
