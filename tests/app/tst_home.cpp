/*
 * Starts the app's root over a fixture's local store and a fake merchant server, and checks which
 * page its window ends up showing. A test first stores what a previous run would have left
 * (signed-in user, merchant key, retail flag, base URL) and then builds a Root, because those
 * values are read while the app starts. The page is chosen on a later turn of the event loop, so
 * the tests wait for it before they look. Other tests go on from there: they resize the window,
 * sign in through the real pages, or use the provider tree without a window.
 */
#include "app/home.h"
#include "app/my_app.h"
#include "app/provider_tree.h"
#include "platform/platform_profile.h"
#include "providers/customer_info_provider.h"
#include "providers/default_host.h"
#include "providers/order_provider.h"
#include "providers/search_provider.h"
#include "sign_in_fixture.h"
#include "support/await_task.h"
#include "support/fake_payment_window.h"
#include "support/server_carts.h"
#include "view/auth/add_merchant_key_page.h"
#include "view/auth/login_page.h"
#include "view/cart/cart_item_widget.h"
#include "view/catalogue/home_products.h"
#include "view/main_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// The root over the fixture's boxes, preferences and client, in a window of the given size.
struct Root
{
    Root(SignInFixture& f, QSize size)
        : api(f.api)
        , providers(f.api, f.prefs, {})
        , app(providers, f.prefs)
    {
        // The size is set before the window is shown, so the first choice of layout is made at the
        // width under test and not at a default one.
        app.window().resize(size);
        app.window().show();
    }
    // The providers go before the fixture: what they started must end first.
    ~Root()
    {
        // The destructor's body runs before the members are destroyed, so a reply that comes in
        // during this wait still finds the app and its providers alive. A false result prints a
        // warning and does not fail the test.
        if (!requestsSettled(api))
            qWarning("a request was still out when the root went");
    }

    // Null while the window holds no Home, so callers that go straight through the pointer first
    // wait for a page that lives inside it.
    Home* home() { return app.window().findChild<Home*>(); }
    // Home hosts the page it chose, so its child's name is reported in place of its own. An empty
    // string stands for no page, or a Home that has chosen none yet, which lets QTRY_COMPARE poll
    // this from the start.
    QString shown()
    {
        QWidget* page = app.window().currentPage();
        if (auto* h = qobject_cast<Home*>(page))
            return h->shownPage() ? h->shownPage()->objectName() : QString();
        return page ? page->objectName() : QString();
    }

    // Declaration order matters: the app is built last because it takes the providers, and being
    // last it is destroyed first.
    ApiClient& api;
    ProviderTree providers;
    MyApp app;
};

// A QVERIFY that fails in here returns from this helper alone: the test is marked as failed, but
// the caller carries on. The type is stored with the case it was given, which the rows below rely
// on.
void saveSignedInUser(SignInFixture& f, const QString& type, bool retail)
{
    f.prefs.setIsSignedIn(true);
    UserDetailsModel user {};
    user.type = type;
    user.pos_key = u"pk"_s;
    user.pos_user_id = u"1"_s;
    QVERIFY(awaitVoid(LocalDatabase::saveUserDetails(user)));
    QVERIFY(awaitVoid(LocalDatabase::saveIsRetailMode(retail)));
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot named without that ending, which then runs once per row.
class TestHome : public QObject
{
    Q_OBJECT

private slots:
    void loadingUntilTheFlagIsRead();
    void firstScreen_data();
    void firstScreen();
    void resizeChoosesAgain();
    void maxLayoutOnAPhoneKeepsTheWindowsWidth();
    void savedBaseUrlAtStart();
    void providersMadeOnFirstUse();
    void treeJoinsTheRetailSearchTheCustomersAndThePaymentWindows();
    void merchantKeyToSignInToHome();
    void serversCartShowsAfterARestart_data();
    void serversCartShowsAfterARestart();
};

void TestHome::loadingUntilTheFlagIsRead()
{
    SignInFixture f;
    // Everything is stored before the Root exists, so the loading view seen below cannot be down
    // to missing data.
    saveSignedInUser(f, u"cashier"_s, false);
    QVERIFY(awaitVoid(LocalDatabase::saveMerchantKey(u"K"_s)));
    Root root(f, {1280, 800});
    // The flag is stored, yet the first frame is the loading view.
    QCOMPARE(root.shown(), u"Loading"_s);
    // The home that follows comes with its products, before the window paints again: not as a
    // bar alone, its body made on a later turn of the event loop.
    std::optional<bool> productsWithTheHome;
    // Goes before what it reads: the root's end still runs the event loop.
    QObject watch;
    QObject::connect(&root.app, &MyApp::changed, &watch, [&] {
        // Records the first change at which the home is on show and ignores later ones. A body
        // added on a later turn would therefore leave false here, even if it is present by the end
        // of the test.
        if (!productsWithTheHome && root.shown() == u"Homepage"_s)
            productsWithTheHome = root.app.window().findChild<HomeProducts*>() != nullptr;
    });
    QTRY_COMPARE(root.shown(), u"Homepage"_s);
    // The optional is still empty if no change was signalled with the home on show, so this fails
    // in that case as well as when the products were missing.
    QCOMPARE(productsWithTheHome, std::optional(true));
}

// The rows sit on both sides of the width limits: 950 against 949 for the retail home, and 599 and
// 299 for the phone and the smallest form. An empty key means that none is stored.
void TestHome::firstScreen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("merchantKey");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("retail");
    QTest::addColumn<QString>("screen");

    QTest::newRow("no flag, no key") << QSize(1280, 800) << false << QString() << QString() << false
                                     << u"AddMerchantKeyPage"_s;
    QTest::newRow("no flag, a key") << QSize(1280, 800) << false << u"K"_s << QString() << false << u"LoginPage"_s;
    // At 950 wide with retail mode on, the type decides: "Cashier" gets the retail home, and the
    // waiter in the next row gets the ordinary one.
    QTest::newRow("950 retail Cashier") << QSize(950, 700) << true << u"K"_s << u"Cashier"_s << true
                                        << u"RetailHomepage"_s;
    QTest::newRow("950 retail waiter") << QSize(950, 700) << true << u"K"_s << u"waiter"_s << true << u"Homepage"_s;
    // One pixel less and the retail cashier gets the ordinary home. The missing key does not send
    // this user to the key page, while the next row, at 1280 wide, does go there.
    QTest::newRow("949 retail Cashier, no key")
        << QSize(949, 700) << true << QString() << u"Cashier"_s << true << u"Homepage"_s;
    QTest::newRow("desktop signed in, empty key")
        << QSize(1280, 800) << true << QString() << u"cashier"_s << false << u"AddMerchantKeyPage"_s;
    QTest::newRow("599 signed in") << QSize(599, 800) << true << u"K"_s << u"cashier"_s << false
                                   << u"BottomNavBarMobile"_s;
    QTest::newRow("599 no key") << QSize(599, 800) << false << QString() << QString() << false
                                << u"AddMerchantKeyPageMobile"_s;
    QTest::newRow("599 a key") << QSize(599, 800) << false << u"K"_s << QString() << false << u"LoginPageMobile"_s;
    // Below the phone widths a placeholder is shown even though a key is stored, so the width is
    // decided before the key.
    QTest::newRow("299 watch") << QSize(299, 800) << false << u"K"_s << QString() << false << u"Placeholder"_s;
}

void TestHome::firstScreen()
{
    QFETCH(QSize, size);
    QFETCH(bool, signedIn);
    QFETCH(QString, merchantKey);
    QFETCH(QString, type);
    QFETCH(bool, retail);
    QFETCH(QString, screen);
    SignInFixture f;
    if (signedIn)
        saveSignedInUser(f, type, retail);
    // An empty key is not written at all, so those rows run against a store that has never held
    // one.
    if (!merchantKey.isEmpty())
        QVERIFY(awaitVoid(LocalDatabase::saveMerchantKey(merchantKey)));
    Root root(f, size);
    // Until loading ends the name is "Loading", so a plain compare straight after construction
    // would fail.
    QTRY_VERIFY(!root.app.isLoading);
    QCOMPARE(root.shown(), screen);
    // The prefix matches both LoginPage and LoginPageMobile, and the cast to LoginPage has to
    // succeed for both. The page must have been handed the stored key.
    if (screen.startsWith(u"LoginPage"_s))
        QCOMPARE(qobject_cast<LoginPage*>(root.home()->shownPage())->merchantKey, merchantKey);
}

void TestHome::resizeChoosesAgain()
{
    SignInFixture f;
    saveSignedInUser(f, u"cashier"_s, true);
    QVERIFY(awaitVoid(LocalDatabase::saveMerchantKey(u"K"_s)));
    Root root(f, {1280, 800});
    QTRY_COMPARE(root.shown(), u"RetailHomepage"_s);
    // Read when Home opened, not again.
    QVERIFY(awaitVoid(LocalDatabase::saveIsRetailMode(false)));
    // 700 is under the 950 that the retail home needs, so the ordinary home takes over although
    // the user is a retail cashier.
    root.app.window().resize(700, 800);
    QTRY_COMPARE(root.shown(), u"Homepage"_s);
    root.app.window().resize(500, 800);
    QTRY_COMPARE(root.shown(), u"BottomNavBarMobile"_s);
    // Back above 950 the retail home returns while the store now says false. This shows that the
    // value read at opening is kept through the resizes.
    root.app.window().resize(1000, 800);
    QTRY_COMPARE(root.shown(), u"RetailHomepage"_s);
}

// A page that, once shown, makes the window wider than its class (the phone frame with the max layout asks for
// more than 600) resizes the window from within its own show: Home chose again right there and deleted the page
// that was still being shown, and the terminal crashed at start on a phone-wide window.
void TestHome::maxLayoutOnAPhoneKeepsTheWindowsWidth()
{
    SignInFixture f;
    saveSignedInUser(f, u"cashier"_s, false);
    QVERIFY(awaitVoid(LocalDatabase::saveMerchantKey(u"K"_s)));
    QVERIFY(awaitVoid(LocalDatabase::saveIsOnMaxHomePage(true)));
    Root root(f, {420, 800});
    QTRY_VERIFY(!root.app.isLoading);
    // The phone frame, in the window's own width: the max layout's columns take their shares of it.
    QTRY_VERIFY(root.home() && root.home()->shownPage());
    QTRY_COMPARE(root.shown(), u"BottomNavBarMobile"_s);
    // A page whose minimum width was above 420 would have pushed the window wider, so the exact
    // width is checked and not just the page's name.
    QCOMPARE(root.app.window().width(), 420);
    QVERIFY(root.home()->shownPage()->isVisible());
    // And from the desktop down to a phone's width.
    root.app.window().resize(1280, 800);
    QTRY_COMPARE(root.shown(), u"Homepage"_s);
    root.app.window().resize(420, 800);
    QTRY_VERIFY(root.home()->shownPage()->isVisible());
    QTRY_COMPARE(root.shown(), u"BottomNavBarMobile"_s);
    QCOMPARE(root.app.window().width(), 420);
}

void TestHome::savedBaseUrlAtStart()
{
    SignInFixture f;
    // The base URL belongs to the process and not to the fixture, so it is set to a known value
    // before the first start.
    setCurrentBaseUrl(builtInDefaultHost());
    {
        // The inner scope ends the first root, with its wait for open requests, before a second
        // one starts over the same fixture.
        Root root(f, {1280, 800});
        QTRY_VERIFY(!root.app.isLoading);
        QCOMPARE(currentBaseUrl(), builtInDefaultHost()); // "" saved: unchanged
    }
    QVERIFY(awaitVoid(LocalDatabase::saveBaseUrl(u"shop.example:8443"_s)));
    Root root(f, {1280, 800});
    QTRY_VERIFY(!root.app.isLoading);
    QCOMPARE(currentBaseUrl(), u"shop.example:8443"_s);
}

void TestHome::providersMadeOnFirstUse()
{
    SignInFixture f;
    ProviderTree providers(f.api, f.prefs, {});
    QVERIFY(providers.created().isEmpty());
    LoginProvider& first = providers.loginProvider();
    // Comparing addresses shows that the second call returns the same object. The list below then
    // holds LoginProvider once, with the names in order of first use.
    QCOMPARE(&providers.loginProvider(), &first);
    providers.bottomBarProvider();
    QCOMPARE(providers.created(), QStringList({u"LoginProvider"_s, u"BottomBarProvider"_s}));
}

void TestHome::treeJoinsTheRetailSearchTheCustomersAndThePaymentWindows()
{
    SignInFixture f;
    // The stored user carries the keys of a user the fake server knows, so the requests made below
    // are answered as that user's.
    const FakeUser& staff = f.server.merchant().users.at(0);
    UserDetailsModel user {};
    user.merchant_id = f.server.merchant().merchantId;
    user.name = staff.name;
    user.type = staff.type;
    user.pos_key = staff.posKey;
    user.pos_user_id = staff.posUserId;
    QVERIFY(awaitVoid(LocalDatabase::saveUserDetails(user)));
    FakePaymentWindows windows;
    ProviderTree providers(f.api, f.prefs, {}, windows.factory());
    RecordingUi ui;

    // The customer provider talks to the tree's server.
    awaitTask(providers.customerInfoProvider().getMerchantInfo(ui));
    QCOMPARE(providers.customerInfoProvider().merchantInfo.merchant_name, f.server.merchant().merchantName);

    // A retail add stops the retail search of the tree before it posts.
    RetailSearchProvider& retail = providers.retailSearchProvider();
    // Puts the retail search in the state of a search under way, with its flag and text set by
    // hand, so that the add has something to stop.
    retail.isSearching = true;
    retail.searchTextController.setText(u"8710"_s);
    ItemModel item;
    item.item_id = u"9"_s;
    awaitTask(providers.orderProvider().retailAddToCart(u"1"_s, ui, ui, item, u"9"_s));
    QVERIFY(!retail.isSearching);
    QCOMPARE(retail.searchTextController.text(), QString());
    QCOMPARE(f.server.requestsTo(u"/addToCartRetail"_s).size(), 1);

    // The card payment opens the tree's payment window on the server's payment page.
    setPlatformProfileOverride(PlatformProfile::WindowsDesktop);
    awaitTask(providers.orderProvider().launchPaymentWebView(u"12.50"_s, ui, u"1052"_s, QString()));
    resetPlatformProfileOverride();
    FakePaymentWindow* window = windows.last();
    QVERIFY(window && window->isOpen());
    // The base URL may carry a port, so it is parsed and the hosts alone are compared:
    // "shop.example:8443" gives "shop.example".
    QCOMPARE(window->launchedUrl().host(), QUrl(u"https://"_s + f.server.baseUrl()).host());
    QCOMPARE(window->launchedUrl().path(), u"/paywind.php/"_s);
    window->closeByHand();
    QTRY_VERIFY(window->isClosed());
    // There is no Root here whose destructor would wait, so the test itself lets the requests end
    // before the provider tree goes.
    QVERIFY(requestsSettled(f.api));
}

void TestHome::merchantKeyToSignInToHome()
{
    SignInFixture f;
    Root root(f, {1280, 800});
    QTRY_COMPARE(root.shown(), u"AddMerchantKeyPage"_s);
    auto* keyPage = qobject_cast<AddMerchantKeyPage*>(root.home()->shownPage());
    // Spaces are put around the key on purpose. The login page must later hold the bare key, so
    // they have to be trimmed on the way.
    keyPage->merchantKeyController.setText(u"  "_s + f.server.merchant().merchantKeys.first() + u" "_s);
    keyPage->baseUrlController.setText(f.server.baseUrl());
    QTest::mouseClick(keyPage->saveButton(), Qt::LeftButton);

    QTRY_COMPARE(root.shown(), u"LoginPage"_s);
    auto* login = qobject_cast<LoginPage*>(root.app.window().currentPage());
    QCOMPARE(login->merchantKey, f.server.merchant().merchantKeys.first());
    const FakeUser user = f.server.merchant().users.at(1);
    login->usernameController.setText(user.username);
    login->passwordController.setText(user.password);
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);

    // Waits up to 30 seconds for the whole sign-in, in place of the five that QTRY_COMPARE allows.
    QTRY_COMPARE_WITH_TIMEOUT(root.shown(), u"Homepage"_s, 30000);
    QCOMPARE(root.app.window().popupCount(), 0);
    // A single route means the home replaced the login page, leaving nothing to go back to.
    QCOMPARE(root.app.window().routes().size(), 1);
    QCOMPARE(LocalDatabase::getUserDetailsWithoutAsync().type, u"waiter"_s);
}

void TestHome::serversCartShowsAfterARestart_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("screen");
    QTest::newRow("desktop home") << QSize(1280, 800) << u"Homepage"_s;
    QTest::newRow("phone frame") << QSize(400, 800) << u"BottomNavBarMobile"_s;
}

void TestHome::serversCartShowsAfterARestart()
{
    QFETCH(QSize, size);
    QFETCH(QString, screen);
    // A cashier signed in before the terminal went down; the server still holds the counter's cart.
    SignInFixture f;
    const FakeUser* cashier = f.server.merchant().userByName(u"cashier.amy"_s);
    QVERIFY(cashier);
    f.prefs.setIsSignedIn(true);
    UserDetailsModel user {};
    user.merchant_id = f.server.merchant().merchantId;
    user.type = cashier->type;
    user.pos_key = cashier->posKey;
    user.pos_user_id = cashier->posUserId;
    QVERIFY(awaitVoid(LocalDatabase::saveUserDetails(user)));
    QVERIFY(awaitVoid(LocalDatabase::saveMerchantKey(f.server.merchant().merchantKeys.first())));
    // The cart is filed under the device identifier, an underscore and the user's id. The terminal
    // finds it after the restart only if it builds the same key.
    seedServerCart(f.server.merchant(), FakeCartKey {deviceIdentifier() + u'_' + user.pos_user_id, QString()},
        user.pos_user_id,
        {coffeeLine(u"0"_s, u"41"_s, u"Flat white"_s, 2, 4.5), coffeeLine(u"1"_s, u"42"_s, u"Scone"_s, 1, 3.0)});

    Root root(f, size);
    QTRY_COMPARE(root.shown(), screen);
    // The sale goes on where it was: its lines are on the till, not behind a new one.
    QTRY_COMPARE(root.providers.orderProvider().onlineCartItems->size(), 2);
    // Two flat whites at 4.50 and one scone at 3.00 make 12.00. A missing total counts as 0 and
    // fails too.
    QCOMPARE(root.providers.orderProvider().orderTotalModel.total.value_or(0), 12.0);
    if (screen == u"Homepage") {
        // Counts the line widgets that are visible, since one that exists but is hidden would not
        // put the sale on the till. The phone frame is left out of this check.
        const auto shownLines = [&root] {
            QList<CartItemWidget*> shown;
            for (CartItemWidget* line : root.app.window().findChildren<CartItemWidget*>())
                if (line->isVisible())
                    shown.append(line);
            return shown.size();
        };
        QTRY_COMPARE(shownLines(), 2);
    }
    QVERIFY(requestsSettled(f.api));
}

QTEST_MAIN(TestHome)
#include "tst_home.moc"
