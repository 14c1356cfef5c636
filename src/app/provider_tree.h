#pragma once

// The application-wide providers the root holds. Each is made by its own constructor the first time
// a screen asks for it and lives as long as the tree. Providers of later parts of the terminal join
// here as they come.

#include "platform/payment_window.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class AllOrdersProvider;
class ApiClient;
class BottomBarProvider;
class CatItemProvider;
class CustomerInfoProvider;
class OrderProvider;
class RetailSearchProvider;
class SearchProvider;
class TableProvider;
class ConnectivityMonitor;
class ConnectivityProvider;
class LoginProvider;
class PrinterProvider;
class SharedPrefHelper;

// The four providers that hold nothing and that no screen reads.
class ApiHandler : public QObject
{
    Q_OBJECT
};
class ProductDetailsService : public QObject
{
    Q_OBJECT
};
class SoldOutDropdownService : public QObject
{
    Q_OBJECT
};
class PaymentMethodsDropdownService : public QObject
{
    Q_OBJECT
};

class ProviderTree
{
public:
    // makeMonitor gives the connectivity monitor when ConnectivityProvider is first asked for;
    // paymentWindows the windows of the hosted card payment (the window program beside the terminal).
    ProviderTree(ApiClient& api, SharedPrefHelper& prefs, std::function<ConnectivityMonitor*()> makeMonitor,
        PaymentWindowFactory paymentWindows = PaymentWindowProcess::factory());
    ~ProviderTree();
    ProviderTree(const ProviderTree&) = delete;
    ProviderTree& operator=(const ProviderTree&) = delete;

    ApiHandler& apiHandler();
    LoginProvider& loginProvider();
    ProductDetailsService& productDetailsService();
    SoldOutDropdownService& soldOutDropdownService();
    ConnectivityProvider& connectivityProvider();
    PaymentMethodsDropdownService& paymentMethodsDropdownService();
    BottomBarProvider& bottomBarProvider();
    PrinterProvider& printerProvider();
    // The menu, the order engine and what the engine reads; each made with the others it needs.
    CatItemProvider& catItemProvider();
    SearchProvider& searchProvider();
    RetailSearchProvider& retailSearchProvider();
    TableProvider& tableProvider();
    CustomerInfoProvider& customerInfoProvider();
    OrderProvider& orderProvider();
    AllOrdersProvider& allOrdersProvider();

    // The class names of the providers made so far, in the order they were made.
    QStringList created() const { return m_created; }

private:
    template<typename T, typename Make> T& lazily(std::unique_ptr<T>& slot, Make make);

    ApiClient& m_api;
    SharedPrefHelper& m_prefs;
    std::function<ConnectivityMonitor*()> m_makeMonitor;
    PaymentWindowFactory m_paymentWindows;
    QStringList m_created;
    std::unique_ptr<ConnectivityMonitor> m_monitor;
    std::unique_ptr<ApiHandler> m_apiHandler;
    std::unique_ptr<LoginProvider> m_loginProvider;
    std::unique_ptr<ProductDetailsService> m_productDetailsService;
    std::unique_ptr<SoldOutDropdownService> m_soldOutDropdownService;
    std::unique_ptr<ConnectivityProvider> m_connectivityProvider;
    std::unique_ptr<PaymentMethodsDropdownService> m_paymentMethodsDropdownService;
    std::unique_ptr<BottomBarProvider> m_bottomBarProvider;
    std::unique_ptr<PrinterProvider> m_printerProvider;
    std::unique_ptr<CatItemProvider> m_catItemProvider;
    std::unique_ptr<SearchProvider> m_searchProvider;
    std::unique_ptr<RetailSearchProvider> m_retailSearchProvider;
    std::unique_ptr<TableProvider> m_tableProvider;
    std::unique_ptr<CustomerInfoProvider> m_customerInfoProvider;
    std::unique_ptr<OrderProvider> m_orderProvider;
    std::unique_ptr<AllOrdersProvider> m_allOrdersProvider;
    bool m_tablesAttached = false;
};
