#pragma once

// What the screen tests stand on: a real box store in a temporary folder behind LocalDatabase, the
// fake merchant server over TLS on loopback and a client that trusts its authority, the providers
// attached to each other as the app attaches them, and a main window with the menu screens (and the
// cart screens) registered. tearDown takes it all down in the one order that is safe while steps
// started without waiting may still be running.

#include "model/account_records.h"
#include "support/fake_merchant_server.h"

#include <QString>
#include <QStringList>

#include <memory>

class ApiClient;
class CartHelper;
class CatItemProvider;
class ConnectivityProvider;
class CustomerInfoProvider;
class FakeEscPosPrinter;
class MainWindow;
class OrderProvider;
class PrinterConnection;
class PrinterProvider;
class RetailSearchProvider;
class SearchProvider;
class SignedInTerminal;
class TableProvider;
struct CartScreens;

class TerminalScreensFixture
{
public:
    struct Options
    {
        // The cart screens: the desktop cart panel beside the products and the phone's "CartMobile" page.
        bool cartScreens = true;
        // A raw port 9100 printer on loopback (m_kitchen) that the printer provider prints to.
        bool kitchenPrinter = false;
        // The menu photos load: the image loader trusts the server's authority (once a program, as it
        // keeps what it is given).
        bool photos = false;
        // Signed in before the window is made; nobody when empty.
        QString signedIn;
    };

    TerminalScreensFixture();
    ~TerminalScreensFixture();
    TerminalScreensFixture(const TerminalScreensFixture&) = delete;
    TerminalScreensFixture& operator=(const TerminalScreensFixture&) = delete;

    // Once a program: test paths, quiet logs, bars that appear at once, and real fonts so the pictures
    // show words.
    static void setUpScreenTests();

    void setUp(FakeMerchant merchant, const Options& options);
    void tearDown();

    // Stores the staff member as sign-in does.
    void signIn(const QString& username);
    // The window's cart helper (Proceed, the cart's dialogs), made as the app makes it.
    void installCartHelper();

    std::unique_ptr<SignedInTerminal> m_terminal;
    std::unique_ptr<FakeMerchantServer> m_server;
    std::unique_ptr<FakeEscPosPrinter> m_kitchen;
    std::unique_ptr<PrinterConnection> m_connection;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<ConnectivityProvider> m_connectivity;
    std::unique_ptr<CatItemProvider> m_catalogue;
    std::unique_ptr<SearchProvider> m_search;
    std::unique_ptr<RetailSearchProvider> m_retailSearch;
    std::unique_ptr<TableProvider> m_tables;
    std::unique_ptr<CustomerInfoProvider> m_customers;
    std::unique_ptr<OrderProvider> m_order;
    std::unique_ptr<PrinterProvider> m_printers;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<CartScreens> m_screens;
    std::unique_ptr<CartHelper> m_helper;
    // The sounds played, as the recording player writes them.
    QStringList m_sounds;
    UserDetailsModel m_user;
};
