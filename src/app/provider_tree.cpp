/*
 * Builds the terminal's providers on demand and wires them to one another. Each accessor hands its
 * slot and a make step to lazily(), which runs the step on the first call and returns the same
 * object afterwards. A make step that needs another provider calls that one's accessor, so asking
 * for the order provider also brings up the tables, the menu, connectivity, the customer info, the
 * retail search and today's orders. The wiring passes plain pointers, so the tree owns both ends
 * and takes them down in a set order.
 */
#include "app/provider_tree.h"

#include "platform/connectivity_monitor.h"
#include "providers/all_orders_provider.h"
#include "providers/bottom_bar_provider.h"
#include "providers/cat_item_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/login_provider.h"
#include "providers/order_provider.h"
#include "providers/printer_provider.h"
#include "providers/search_provider.h"
#include "providers/table_provider.h"

ProviderTree::ProviderTree(ApiClient& api, SharedPrefHelper& prefs, std::function<ConnectivityMonitor*()> makeMonitor,
    PaymentWindowFactory paymentWindows)
    : m_api(api)
    , m_prefs(prefs)
    , m_makeMonitor(std::move(makeMonitor))
    , m_paymentWindows(std::move(paymentWindows))
{
}

// The connectivity provider goes before its monitor.
ProviderTree::~ProviderTree()
{
    // The order provider goes first because its stopper and loaders hold plain pointers to the
    // retail search and today's orders. Member order alone would destroy today's orders, declared
    // last, before it. The menu then goes ahead of the connectivity provider it was attached to.
    m_orderProvider.reset();
    m_catItemProvider.reset();
    m_connectivityProvider.reset();
}

// The slot is filled only after make returns. Providers that make creates on its way are therefore
// listed in m_created ahead of the one that needed them, and a make step that asked for its own
// slot would find it empty and build a second object.
template<typename T, typename Make> T& ProviderTree::lazily(std::unique_ptr<T>& slot, Make make)
{
    if (!slot) {
        slot = make();
        m_created << QString::fromLatin1(slot->metaObject()->className());
    }
    return *slot;
}

ApiHandler& ProviderTree::apiHandler()
{
    return lazily(m_apiHandler, [] { return std::make_unique<ApiHandler>(); });
}

LoginProvider& ProviderTree::loginProvider()
{
    return lazily(m_loginProvider, [this] { return std::make_unique<LoginProvider>(m_api, m_prefs); });
}

ProductDetailsService& ProviderTree::productDetailsService()
{
    return lazily(m_productDetailsService, [] { return std::make_unique<ProductDetailsService>(); });
}

SoldOutDropdownService& ProviderTree::soldOutDropdownService()
{
    return lazily(m_soldOutDropdownService, [] { return std::make_unique<SoldOutDropdownService>(); });
}

ConnectivityProvider& ProviderTree::connectivityProvider()
{
    return lazily(m_connectivityProvider, [this] {
        // With an empty factory m_monitor stays null, and the provider is constructed with a null
        // monitor.
        if (m_makeMonitor)
            m_monitor.reset(m_makeMonitor());
        return std::make_unique<ConnectivityProvider>(m_monitor.get());
    });
}

PaymentMethodsDropdownService& ProviderTree::paymentMethodsDropdownService()
{
    return lazily(m_paymentMethodsDropdownService, [] { return std::make_unique<PaymentMethodsDropdownService>(); });
}

BottomBarProvider& ProviderTree::bottomBarProvider()
{
    return lazily(m_bottomBarProvider, [] { return std::make_unique<BottomBarProvider>(); });
}

PrinterProvider& ProviderTree::printerProvider()
{
    return lazily(m_printerProvider, [this] {
        auto provider = std::make_unique<PrinterProvider>();
        provider->attach(&m_api);
        return provider;
    });
}

CatItemProvider& ProviderTree::catItemProvider()
{
    return lazily(m_catItemProvider, [this] {
        auto provider = std::make_unique<CatItemProvider>();
        provider->attach(&m_api, &connectivityProvider());
        return provider;
    });
}

SearchProvider& ProviderTree::searchProvider()
{
    return lazily(m_searchProvider, [] { return std::make_unique<SearchProvider>(); });
}

RetailSearchProvider& ProviderTree::retailSearchProvider()
{
    return lazily(m_retailSearchProvider, [] { return std::make_unique<RetailSearchProvider>(); });
}

TableProvider& ProviderTree::tableProvider()
{
    return lazily(m_tableProvider, [] { return std::make_unique<TableProvider>(); });
}

CustomerInfoProvider& ProviderTree::customerInfoProvider()
{
    return lazily(m_customerInfoProvider, [this] {
        auto provider = std::make_unique<CustomerInfoProvider>();
        provider->attach(&m_api);
        return provider;
    });
}

OrderProvider& ProviderTree::orderProvider()
{
    OrderProvider& order = lazily(m_orderProvider, [this] {
        auto provider = std::make_unique<OrderProvider>();
        provider->attach(&m_api, &tableProvider(), &catItemProvider(), &customerInfoProvider());
        provider->setPaymentWindowFactory(m_paymentWindows);
        // The retail adds stop the retail search, ready for the next scan.
        RetailSearchProvider* retail = &retailSearchProvider();
        provider->setRetailSearchStopper([retail] { retail->stopSearching(); });
        // A placing without a readable reply looks for its order among today's orders.
        AllOrdersProvider* today = &allOrdersProvider();
        provider->setTodaysOrdersLoader([today](Ui& context) { return today->readTodaysOrders(context); });
        provider->setOrderDetailsLoader(
            [today](Ui& context, QString id) { return today->readOrderDetails(context, std::move(id)); });
        return provider;
    });
    // The tables read the order engine back: attached once both exist.
    if (!m_tablesAttached) {
        // Inside the make step the order provider's own slot would still be empty, so this waits
        // until lazily() has returned. m_tableProvider is set by now, since the make step asked
        // for it; a table provider made earlier by itself gets its order engine only here.
        m_tableProvider->attach(&m_api, &order);
        m_tablesAttached = true;
    }
    return order;
}

AllOrdersProvider& ProviderTree::allOrdersProvider()
{
    return lazily(m_allOrdersProvider, [this] {
        auto provider = std::make_unique<AllOrdersProvider>();
        provider->attach(&m_api);
        return provider;
    });
}
