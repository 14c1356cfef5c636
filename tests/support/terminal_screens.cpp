/*
 * Builds the whole environment a screen test runs in and takes it down again. setUpScreenTests
 * changes settings that hold for the process, then setUp makes the store, server, client,
 * providers and window one after another. The providers are joined by plain pointers and
 * references while the fixture owns them, so creation and release both follow a fixed order.
 * signIn and installCartHelper use what setUp has made and cannot run before it has reached that
 * point.
 */
#include "support/terminal_screens.h"

#include "data/local_database.h"
#include "net/api_client.h"
#include "net/current_base_url.h"
#include "platform/device_info.h"
#include "platform/platform_profile.h"
#include "printing/transport/printer_connection.h"
#include "providers/audio_feedback.h"
#include "providers/cat_item_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/printer_provider.h"
#include "providers/search_provider.h"
#include "providers/table_provider.h"
#include "support/fake_printer.h"
#include "support/recording_ui.h"
#include "support/requests_settled.h"
#include "support/signed_in_terminal.h"
#include "view/cart/cart_panel.h"
#include "view/cart/cart_screens.h"
#include "view/catalogue/catalogue_screens.h"
#include "view/checkout/cart_helper.h"
#include "view/common_helper.h"
#include "view/main_window.h"
#include "view/message_bar.h"
#include "view/network_image.h"
#include "view/tables/table_screens.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Defined here, where the held types are complete: the header only declares them forward, and
// unique_ptr needs the full type to delete one.
TerminalScreensFixture::TerminalScreensFixture() = default;
TerminalScreensFixture::~TerminalScreensFixture() = default;

void TerminalScreensFixture::setUpScreenTests()
{
    QStandardPaths::setTestModeEnabled(true);
    QLoggingCategory::setFilterRules(u"quendry.*.debug=false\ndefault.debug=false"_s);
    MessageBar::setSlideDuration(0ms);
    // QFontInfo names the family actually matched, which can differ from the one asked for, so the
    // check looks that name up among the installed families.
    const QFontInfo resolved(fontOf(18, 600));
    QVERIFY2(QFontDatabase::families().contains(resolved.family()), qPrintable(resolved.family()));
}

// A failed QVERIFY returns from this method alone, leaving the members after it null.
void TerminalScreensFixture::setUp(FakeMerchant merchant, const Options& options)
{
    setPlatformProfileOverride(PlatformProfile::WindowsDesktop);
    // A fixed computer name keeps device ids predictable: the cart tests look for carts under
    // till-1_17 and till-1_23.
    setComputerNameSourceForTesting([] { return u"till-1"_s; });
    m_terminal = std::make_unique<SignedInTerminal>();
    QVERIFY(m_terminal->isValid());

    m_server = std::make_unique<FakeMerchantServer>(std::move(merchant));
    QVERIFY(m_server->isListening());
    setCurrentBaseUrl(m_server->baseUrl());
    m_api = std::make_unique<ApiClient>();
    m_api->addCaCertificates({m_server->caCertificate()});
    // Static, so it outlasts the fixture: a later setUp with photos adds nothing and relies on the
    // server having the same authority as the first time.
    static bool photosTrusted = false;
    if (options.photos && !photosTrusted) {
        ImageLoader::addCaCertificates({m_server->caCertificate()});
        photosTrusted = true;
    }

    if (options.kitchenPrinter) {
        m_kitchen = std::make_unique<FakeEscPosPrinter>();
        // The printer listens first, because the connection below is given its port.
        QVERIFY(m_kitchen->listen(QHostAddress(u"127.0.0.1"_s)));
        m_connection = std::make_unique<PrinterConnection>(PrinterConnection::Options {m_kitchen->port(), 2s, {}});
    }

    m_connectivity = std::make_unique<ConnectivityProvider>();
    m_connectivity->changeConnectivityStatus(true);
    m_catalogue = std::make_unique<CatItemProvider>();
    m_catalogue->attach(m_api.get(), m_connectivity.get());
    m_search = std::make_unique<SearchProvider>();
    m_retailSearch = std::make_unique<RetailSearchProvider>();
    m_tables = std::make_unique<TableProvider>();
    m_customers = std::make_unique<CustomerInfoProvider>();
    m_customers->attach(m_api.get());
    // The order and table providers point at each other, so both must exist before either is
    // attached.
    m_order = std::make_unique<OrderProvider>();
    m_order->attach(m_api.get(), m_tables.get(), m_catalogue.get(), m_customers.get());
    m_tables->attach(m_api.get(), m_order.get());
    m_printers = std::make_unique<PrinterProvider>();
    if (m_connection)
        m_printers->setPrinterConnection(m_connection.get());
    m_printers->attach(m_api.get());
    m_sounds.clear();
    // The player writes into m_sounds, a member of this fixture, which is why tearDown uninstalls
    // it.
    RecordingSoundPlayer::install(&m_sounds);
    if (!options.signedIn.isEmpty())
        signIn(options.signedIn);

    m_window = std::make_unique<MainWindow>();
    CatalogueScreens catalogue {*m_window, *m_catalogue, *m_search, *m_order, *m_connectivity, *m_tables, *m_customers,
        *m_printers, *m_retailSearch};
    if (options.cartScreens) {
        // Kept in a member because the two callbacks below use it whenever a cart is made, long
        // after setUp has returned.
        m_screens = std::make_unique<CartScreens>(
            CartScreens {*m_window, *m_order, *m_tables, *m_customers, *m_printers, *m_connectivity});
        catalogue.makeCartPanel = [this] { return new Cart(*m_screens); };
        m_window->registerScreen(
            u"CartMobile"_s, [this](const Route& route) { return cartScreen(*m_screens, route.name); });
    }
    registerCatalogueScreens(catalogue);
    registerTableScreens({*m_window, *m_order, *m_tables, *m_connectivity});
}

// Resetting an empty pointer does nothing and m_api is checked first, so a setUp that stopped
// early can be taken down too.
void TerminalScreensFixture::tearDown()
{
    // Steps started without waiting end before the providers they resume on go; the window and its pages
    // go before the providers they read, and the store last.
    if (m_api)
        QVERIFY(requestsSettled(*m_api));
    m_window.reset();
    // Runs the event loop briefly so that deletions the window left pending happen while the
    // providers still exist.
    QTest::qWait(20);
    // Goes after the window, whose callback hands out this pointer.
    m_helper.reset();
    m_screens.reset();
    m_printers.reset();
    m_order.reset();
    m_tables.reset();
    m_customers.reset();
    m_catalogue.reset();
    m_search.reset();
    m_retailSearch.reset();
    m_connectivity.reset();
    m_connection.reset();
    m_kitchen.reset();
    m_api.reset();
    m_server.reset();
    m_terminal.reset(); // LocalDatabase::attach(nullptr, nullptr), then the store
    // These last three settings belong to the process, not the fixture, and would otherwise carry
    // over into the next test.
    AudioFeedback::setAudioPlayer(nullptr);
    setComputerNameSourceForTesting({});
    resetPlatformProfileOverride();
}

// Looks the user up in the fake server's merchant, so m_server must exist; setUp calls it before
// making the window when a name is given.
void TerminalScreensFixture::signIn(const QString& username)
{
    m_user = SignedInTerminal::signIn(m_server->merchant(), username);
}

void TerminalScreensFixture::installCartHelper()
{
    m_helper = std::make_unique<CartHelper>(*m_window, *m_order, *m_tables, *m_printers);
    // The callback reads m_helper at each call, so it follows the member if the helper is
    // replaced.
    m_window->setCartHelper([this] { return m_helper.get(); });
}
