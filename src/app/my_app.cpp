/*
 * Ties the main window to the providers: each registered screen name leads to makeScreen, which
 * builds the page for a route and hands it the providers and callbacks it works with. The
 * constructor pushes Home, which shows the loading view until readSignInFlag has filled in the
 * sign-in values and emitted changed; Home then chooses its page and asks makeScreen for it. The
 * cart helper and the catalogue and cart bundles are made on first use and shared by later
 * screens. Loads started from here are not awaited.
 */
#include "app/my_app.h"

#include "app/home.h"
#include "app/provider_tree.h"
#include "data/local_database.h"
#include "data/shared_pref_helper.h"
#include "net/current_base_url.h"
#include "providers/all_orders_provider.h"
#include "providers/cat_item_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/search_provider.h"
#include "providers/secret_text.h"
#include "providers/started_task.h"
#include "providers/table_provider.h"
#include "view/auth/add_merchant_key_page.h"
#include "view/auth/login_page.h"
#include "view/cart/cart_panel.h"
#include "view/cart/cart_screens.h"
#include "view/catalogue/catalogue_screens.h"
#include "view/catalogue/homepage.h"
#include "view/catalogue/retail_homepage.h"
#include "view/checkout/cart_helper.h"
#include "view/main_window.h"
#include "view/menu/bottom_nav_bar_mobile.h"
#include "view/orders/all_orders_page.h"
#include "view/orders/order_details_page.h"
#include "view/printer/cashier_printer_settings.h"
#include "view/printer/manage_printers.h"
#include "view/printer/printer_attach.h"
#include "view/settings/payment_method_selection_settings.h"
#include "view/settings/profile_page.h"
#include "view/settings/settings_page.h"
#include "view/tables/table_screens.h"
#include "view/text_label.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QStringList screenNames = {u"Home"_s, u"AddMerchantKeyPage"_s, u"AddMerchantKeyPageMobile"_s, u"LoginPage"_s,
    u"LoginPageMobile"_s, u"Homepage"_s, u"RetailHomepage"_s, u"BottomNavBarMobile"_s, u"PrinterAttach"_s,
    u"ManagePrinters"_s, u"CashierPrinterSettings"_s, u"Settings"_s, u"ProfilePage"_s, u"ActiveOrdersPage"_s,
    u"ActiveOrdersPageMobile"_s, u"AllOrdersPage"_s, u"AllOrdersPageMobile"_s, u"AddTablePage"_s,
    u"PaymentMethodSelectionSettings"_s, u"HomeProductsMobile"_s, u"CartMobile"_s, u"ProductDetailsMobile"_s,
    u"OrderDetailsPage"_s, u"OrderDetailsPageMobile"_s};

// The table provider reaches the server once the order engine it reads back is in the tree.
TableProvider& attachedTables(ProviderTree& providers)
{
    providers.orderProvider();
    return providers.tableProvider();
}

// Stands for a screen that a later part of the terminal builds: it shows its name.
QWidget* namedPage(const Route& route)
{
    auto* page = new QWidget;
    page->setObjectName(route.name);
    auto* layout = new QVBoxLayout(page);
    auto* name = new TextLabel(route.name, page);
    name->setAlignment(Qt::AlignHCenter);
    layout->addWidget(name, 0, Qt::AlignCenter);
    return page;
}

// The key travels in the route as SecretText. A route without the argument gives a
// default-constructed SecretText, not an error.
QString merchantKeyOf(const Route& route)
{
    return route.args.value(u"merchantKey"_s).value<SecretText>().text;
}

} // namespace

MyApp::MyApp(ProviderTree& providers, SharedPrefHelper& prefs, QObject* parent)
    : QObject(parent)
    , m_providers(providers)
    , m_prefs(prefs)
    , m_window(new MainWindow)
{
    m_window->setWindowTitle(title);
    // The names share one factory, so a new screen needs its name in screenNames and a branch in
    // makeScreen, or a name that cartScreen or tableScreen knows. Without either it shows as a
    // page with its bare name.
    for (const QString& name : screenNames)
        m_window->registerScreen(name, [this](const Route& route) { return makeScreen(route); });
    // Made at the first request and the same object from then on. MyApp keeps ownership; callers
    // get a plain pointer that they must not delete.
    m_window->setCartHelper([this] {
        if (!m_cartHelper) {
            ProviderTree& p = m_providers;
            m_cartHelper
                = std::make_unique<CartHelper>(*m_window, p.orderProvider(), p.tableProvider(), p.printerProvider());
        }
        return m_cartHelper.get();
    });
    // The first frames show the loading view: the flag arrives on a later turn of the event loop.
    QTimer::singleShot(0, this, [this] { readSignInFlag(); });
    // Comes last, so that the screens and the cart helper are registered before a page can ask for
    // them. Home's constructor also reads LocalDatabase.
    m_window->push({u"Home"_s, {}});
}

MyApp::~MyApp()
{
    // Deleted in the destructor's body, thus before the members are destroyed: the callbacks given
    // to the window use the cart helper and the two bundles, which still exist at this point.
    delete m_window;
}

QWidget* MyApp::catalogueScreenFor(const Route& route)
{
    // Built at the first catalogue route and then kept, so later catalogue pages get the same
    // bundle.
    if (!m_catalogueScreens) {
        ProviderTree& p = m_providers;
        m_catalogueScreens.reset(new CatalogueScreens {*m_window, p.catItemProvider(), p.searchProvider(),
            p.orderProvider(), p.connectivityProvider(), p.tableProvider(), p.customerInfoProvider(),
            p.printerProvider(), p.retailSearchProvider()});
        // The cart bundle is looked up when a page calls this, not now, so making the catalogue
        // bundle does not make the cart one. Each call gives a new Cart.
        m_catalogueScreens->makeCartPanel = [this] { return new Cart(cartScreens()); };
    }
    return catalogueScreen(*m_catalogueScreens, route);
}

// The bundle is created once and not replaced afterwards, so the returned reference holds for as
// long as this object lives.
const CartScreens& MyApp::cartScreens()
{
    if (!m_cartScreens) {
        ProviderTree& p = m_providers;
        m_cartScreens.reset(new CartScreens {*m_window, p.orderProvider(), p.tableProvider(), p.customerInfoProvider(),
            p.printerProvider(), p.connectivityProvider()});
    }
    return *m_cartScreens;
}

// Compares the route's name branch by branch and builds a new page at each call; nothing is
// cached. It is reached from the window's factories, from Home for its chosen page, and from the
// phone frame for its inner pages.
QWidget* MyApp::makeScreen(const Route& route)
{
    MainWindow& ui = *m_window;
    if (route.name == u"Home"_s)
        return new Home(*this);
    if (route.name == u"AddMerchantKeyPage"_s)
        return new AddMerchantKeyPage(ui, m_providers.connectivityProvider());
    if (route.name == u"AddMerchantKeyPageMobile"_s)
        return new AddMerchantKeyPageMobile(ui, m_providers.connectivityProvider());
    if (route.name == u"LoginPage"_s)
        return new LoginPage(ui, m_providers.loginProvider(), merchantKeyOf(route));
    if (route.name == u"LoginPageMobile"_s)
        return new LoginPageMobile(ui, m_providers.loginProvider(), merchantKeyOf(route));
    if (route.name == u"PrinterAttach"_s)
        return new PrinterAttach(ui, m_providers.connectivityProvider(), m_providers.printerProvider());
    if (route.name == u"ManagePrinters"_s)
        return new ManagePrinters(ui, m_providers.connectivityProvider(), m_providers.printerProvider());
    if (route.name == u"CashierPrinterSettings"_s)
        return new CashierPrinterSettings(ui, m_providers.connectivityProvider());
    if (route.name == u"BottomNavBarMobile"_s) {
        // p and ui are references, so the lambdas that capture them by reference refer to the
        // provider tree and the window themselves and stay valid after this function returns, as
        // long as those two live.
        ProviderTree& p = m_providers;
        PhoneFrameHooks hooks;
        hooks.makePage = [this](const Route& page) { return makeScreen(page); };
        // The four loads are started in turn without waiting for one another. attachedTables comes
        // first, so the order provider is in the tree before the tables are requested.
        hooks.startLoads = [&p, &ui] {
            startAndLogFailure(attachedTables(p).getTables(ui), u"the table lists"_s);
            startAndLogFailure(p.customerInfoProvider().getMerchantInfo(ui), u"the merchant info"_s);
            startAndLogFailure(p.orderProvider().getPaymentOptionsList(ui, true), u"the payment options"_s);
            startAndLogFailure(p.orderProvider().loadCart(ui), u"the cart"_s);
        };
        hooks.stopSearching = [&p] { p.searchProvider().stopSearching(); };
        hooks.cartLineCount = [&p] { return int(p.orderProvider().onlineCartItems->size()); };
        hooks.menu = menuHooks();
        // Arguments absent from the route read as false and 0, so a route without any opens page 0
        // with fetchOnOpen off; Home passes true for it. The hooks are moved away here and must be
        // complete by now.
        auto* frame = new BottomNavBarMobile(ui, p.bottomBarProvider(), p.connectivityProvider(), p.printerProvider(),
            m_prefs, std::move(hooks), route.args.value(u"fetchOnOpen"_s).toBool(),
            route.args.value(u"isFromProced"_s).toBool(), route.args.value(u"pageIndex"_s).toInt());
        // The frame is the receiver, so Qt drops this connection when the frame is destroyed.
        connect(&p.orderProvider(), &OrderProvider::changed, frame, &BottomNavBarMobile::refreshCartBadge);
        return frame;
    }
    if (route.name == u"Settings"_s) {
        ProviderTree& p = m_providers;
        SettingsHooks hooks;
        // Index and id are read when the hook runs, so it reloads the category selected at that
        // moment, not the one selected when Settings was opened.
        hooks.reloadSelectedCategory = [&p, &ui] {
            CatItemProvider& catalogue = p.catItemProvider();
            startAndLogFailure(catalogue.selectCategoryAndFetchItems(
                                   ui, catalogue.selectedCategoryIndex, catalogue.selectedCategoryId),
                u"reading the selected category again"_s);
        };
        // Finds the stored option by its payment_code in the list as it is now and passes on its
        // position there: a match in second place selects index 1. The first match ends the
        // search; with an empty list or no match nothing is started.
        hooks.preselectDefaultPaymentOption = [&p](const PaymentOptionModel& stored) {
            OrderProvider& orders = p.orderProvider();
            for (int i = 0; i < orders.paymentOptionsList.size(); ++i)
                if (orders.paymentOptionsList.at(i).payment_code == stored.payment_code) {
                    startAndLogFailure(orders.selectDefaultPaymentOption(i, orders.paymentOptionsList.at(i)),
                        u"marking the default payment option"_s);
                    return;
                }
        };
        return new Settings(ui, p.connectivityProvider(), p.printerProvider(), std::move(hooks));
    }
    if (route.name == u"PaymentMethodSelectionSettings"_s)
        return new PaymentMethodSelectionSettings(ui, m_providers.connectivityProvider(), m_providers.orderProvider());
    if (route.name == u"AllOrdersPage"_s)
        return new AllOrdersPage(ui, m_providers.allOrdersProvider(), m_providers.connectivityProvider());
    if (route.name == u"AllOrdersPageMobile"_s)
        return new AllOrdersPageMobile(ui, m_providers.allOrdersProvider(), m_providers.connectivityProvider());
    if (route.name == u"OrderDetailsPage"_s)
        return new OrderDetailsPage(
            ui, m_providers.allOrdersProvider(), m_providers.printerProvider(), m_providers.connectivityProvider());
    if (route.name == u"OrderDetailsPageMobile"_s)
        return new OrderDetailsPageMobile(
            ui, m_providers.allOrdersProvider(), m_providers.printerProvider(), m_providers.connectivityProvider());
    if (route.name == u"ProfilePage"_s)
        return new ProfilePage(ui, m_providers.connectivityProvider());
    if (route.name == u"Homepage"_s || route.name == u"RetailHomepage"_s || route.name == u"ProductDetailsMobile"_s
        || route.name == u"HomeProductsMobile"_s) {
        // The menu signal is connected by the page's actual type, since the four names share one
        // factory. The product pages match neither cast and get no connection.
        QWidget* page = catalogueScreenFor(route);
        if (auto* home = qobject_cast<Homepage*>(page))
            connect(home, &Homepage::menuRequested, this, &MyApp::openSidebarDrawer);
        if (auto* retail = qobject_cast<RetailHomepage*>(page))
            connect(retail, &RetailHomepage::menuRequested, this, &MyApp::openSidebarDrawer);
        return page;
    }
    // A null answer means the name is not a cart screen and the search goes on. Any name that gets
    // this far creates the cart bundle, table screens included.
    if (QWidget* cart = cartScreen(cartScreens(), route.name))
        return cart;
    {
        ProviderTree& p = m_providers;
        // Unlike the catalogue and cart bundles this one is a local that ends with the block, so a
        // page must not keep a reference to the struct itself.
        const TableScreens tables {
            ui, p.orderProvider(), attachedTables(p), p.connectivityProvider(), &p.bottomBarProvider()};
        if (QWidget* page = tableScreen(tables, route))
            return page;
    }
    return namedPage(route);
}

// Gives a fresh set of callbacks at each call, used by both the phone frame and the sidebar
// drawer. Nothing is loaded until one of them is invoked.
MenuHooks MyApp::menuHooks()
{
    ProviderTree& p = m_providers;
    MainWindow& ui = *m_window;
    MenuHooks hooks;
    hooks.loadActiveOrders = [&p, &ui] {
        startAndLogFailure(attachedTables(p).getTables(ui, {.onlyGetActive = true}), u"the active tables"_s);
        // Runs as soon as the load has been started, without waiting for it to finish.
        p.tableProvider().changeHasSelectedTableLoadingStatus(false);
    };
    hooks.loadTables = [&p, &ui] { startAndLogFailure(attachedTables(p).getTables(ui), u"the table lists"_s); };
    hooks.loadAllOrders = [&p, &ui] {
        startAndLogFailure(p.allOrdersProvider().getAllOrdersOfTodayForCashier(ui), u"today's orders"_s);
    };
    hooks.signOutResets = signOutResets(p);
    return hooks;
}

// Only builds the list; no provider is touched until an entry is called. The two cart clearings
// stand before the order provider's logout.
QList<std::function<void()>> MyApp::signOutResets(ProviderTree& p)
{
    return {[&p] { p.orderProvider().clearCartLocally(); }, [&p] { p.orderProvider().clearActiveCartLocally(); },
        [&p] { p.orderProvider().logout(); }, [&p] { p.tableProvider().logout(); },
        [&p] { p.customerInfoProvider().logout(); }, [&p] { p.catItemProvider().logout(); },
        [&p] { p.allOrdersProvider().logout(); }};
}

void MyApp::openSidebarDrawer()
{
    SidebarDrawer::open<SidebarDrawer>(*m_window, m_providers.connectivityProvider(), m_prefs, menuHooks());
}

void MyApp::readSignInFlag()
{
    // The lambda is a temporary that is gone once this statement ends, while its coroutine may
    // still be suspended. Hence it captures nothing and takes what it needs as parameters, which
    // live in the coroutine's frame. prefs is a reference, so the helper itself must outlive the
    // read.
    startAndLogFailure(
        [](QPointer<MyApp> self, SharedPrefHelper& prefs) -> QCoro::Task<void> {
            // Declared outside the try block so that it is still there, and empty, after a failed
            // read; value_or then turns it into false.
            std::optional<bool> flag;
            try {
                flag = co_await prefs.getIsSignedIn();
            } catch (const std::exception& error) {
                // A flag that cannot be read counts as not signed in, so the first screen still comes.
                qWarning().noquote() << "reading the sign-in flag failed:" << QString::fromStdString(error.what());
            }
            // This object may have been destroyed while the read was suspended. The QPointer is
            // then null, and no member may be touched.
            if (!self)
                co_return;
            self->isSignedIn = flag.value_or(false);
            self->merchantKey = LocalDatabase::getMerchantKeyWithoutAsync();
            const QString savedBaseUrl = LocalDatabase::getBaseUrlWithoutAsync();
            // An empty saved address leaves the current base url as it is.
            if (!savedBaseUrl.isEmpty())
                setCurrentBaseUrl(savedBaseUrl);
            // Cleared last, just before the signal: Home reads the flag, the key and isLoading
            // together when changed arrives, so they must all be set by then. On a 1280 wide
            // WindowsDesktop window, signed in with a key and not in retail mode, it goes from
            // Loading to Homepage.
            self->isLoading = false;
            emit self->changed();
        }(this, m_prefs),
        u"reading the sign-in flag"_s);
}
