// The hosted card payment end to end: the order engine places a "windcave" order on the fake
// merchant server over TLS, opens the real payment window process on the server's payment page,
// and settles by the result address the page moves on to.

#include "data/local_database.h"
#include "net/api_client.h"
#include "net/current_base_url.h"
#include "platform/device_info.h"
#include "platform/payment_window.h"
#include "platform/platform_profile.h"
#include "providers/cat_item_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/table_provider.h"
#include "support/await_task.h"
#include "support/fake_merchant_server.h"
#include "support/recording_ui.h"
#include "support/server_carts.h"
#include "support/signed_in_terminal.h"
#include "support/test_certificates.h"

#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Starting the web engine takes a while on a loaded machine.
constexpr int engineTimeout = 90000;
// Serves both as the terminal's reported name and as the start of the seeded cart's key, so the
// two agree.
const QString computerName = u"till-2.front.shop"_s;

} // namespace

// Each data row gets a fresh terminal, server and set of providers from init. placeCardOrder
// brings the order to the point where one payment window is open; the two tests then differ only
// in where the page moves and whether that settles the order.
class TestHostedPayment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void resultOfThePage_data();
    void resultOfThePage();
    void addressesThatAreNoResult_data();
    void addressesThatAreNoResult();

private:
    void placeCardOrder(const QString& pageMovesTo);

    std::unique_ptr<SignedInTerminal> m_terminal;
    std::unique_ptr<FakeMerchantServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<TableProvider> m_tables;
    std::unique_ptr<CatItemProvider> m_catalogue;
    std::unique_ptr<CustomerInfoProvider> m_customers;
    std::unique_ptr<OrderProvider> m_order;
    RecordingUi m_ui;
};

// Runs once before the first window is launched, because a child process takes over the
// environment as it stands at its start.
void TestHostedPayment::initTestCase()
{
    // The window trusts the fake server's authority as the terminal does: through SSL_CERT_FILE.
    qputenv("SSL_CERT_FILE", QFile::encodeName(TestCertificates::shared().caPath()));
}

void TestHostedPayment::init()
{
    QLoggingCategory::setFilterRules(u"quendry.*.debug=false"_s);
    setPlatformProfileOverride(PlatformProfile::WindowsDesktop);
    setComputerNameSourceForTesting([] { return computerName; });

    m_terminal = std::make_unique<SignedInTerminal>();
    QVERIFY(m_terminal->isValid());

    FakeMerchant merchant = testMerchant();
    merchant.tables = {{u"7"_s, u"Table 7"_s, u"2024-05-01"_s}};
    // The order counts: placeCardOrder picks index 1, which has to be "windcave".
    merchant.paymentOptions = {{u"cod"_s, u"Cash"_s, {}}, {u"windcave"_s, u"Card"_s, {}}};
    m_server = std::make_unique<FakeMerchantServer>(merchant);
    QVERIFY(m_server->isListening());
    m_api = std::make_unique<ApiClient>();
    setCurrentBaseUrl(m_server->baseUrl());

    m_tables = std::make_unique<TableProvider>();
    m_catalogue = std::make_unique<CatItemProvider>();
    m_customers = std::make_unique<CustomerInfoProvider>();
    m_order = std::make_unique<OrderProvider>();
    // The order and table providers point at each other, so both must exist before either is
    // attached.
    m_order->attach(m_api.get(), m_tables.get(), m_catalogue.get(), m_customers.get());
    m_tables->attach(m_api.get(), m_order.get());
    // QStringLiteral accepts only a string literal, so the build has to define the macro as a
    // quoted program path.
    m_order->setPaymentWindowFactory(PaymentWindowProcess::factory(QStringLiteral(QUENDRY_PAYMENT_WINDOW_PROGRAM)));

    m_ui = RecordingUi();
    // The player keeps writing to this list, so sounds and messages can be checked in one place.
    // Assigning a new RecordingUi above empties the list but leaves its address the same.
    RecordingSoundPlayer::install(&m_ui.events);
    SignedInTerminal::signIn(m_server->merchant(), u"cashier.amy"_s);
}

void TestHostedPayment::cleanup()
{
    // Turns the event loop first, so that a table load already queued can start and raise its flag
    // before the flags are checked.
    QTest::qWait(50);
    QTRY_VERIFY(!m_tables->isLoadingActiveTables && !m_tables->isLoadingInactiveTables);
    QTest::qWait(50);
    // A window still open closes with its launch.
    m_order.reset();
    m_tables.reset();
    m_terminal.reset();
    setComputerNameSourceForTesting({});
    resetPlatformProfileOverride();
}

// Loads a cart of one line, picks the card option and places the order. It returns with the window
// open and the payment unsettled, so callers must wait for the outcome themselves.
void TestHostedPayment::placeCardOrder(const QString& pageMovesTo)
{
    // The key comes out as "till-2.front.shop_17": the computer name, an underscore and the cart's
    // id.
    seedServerCart(m_server->merchant(), FakeCartKey {computerName + u"_17"_s, QString()}, u"17"_s,
        {coffeeLine(u"0"_s, u"41"_s, u"Flat white"_s, 2, 4.5)});
    // Set before the order is placed, so that it is in force when the window asks for the payment
    // page.
    m_server->merchant().paymentPageMovesTo = pageMovesTo;
    awaitTask(m_order->loadCart(m_ui));
    QVERIFY(m_order->onlineCartItems->size() == 1);
    awaitTask(m_order->getPaymentOptionsList(m_ui, true));
    m_order->selectPaymentOption(1, m_order->paymentOptionsList.value(1));
    // Drops what loading and choosing recorded, so later checks see only events from placing the
    // order.
    m_ui.events.clear();

    awaitTask(m_order->placeOrder(m_ui, QString()));
    QCOMPARE(m_order->openPaymentCount(), 1);
}

// The status is compared only with "paid"; the other three rows share the failure sound and the
// same checks.
void TestHostedPayment::resultOfThePage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("lastEvent");
    QTest::addColumn<QString>("status");

    QTest::newRow("paid") << u"/pos/api/windverify"_s << u"bar green 1000ms: Payment Successful."_s << u"paid"_s;
    QTest::newRow("timed out") << u"/pos/api/winderror"_s << u"sound failure"_s << u"timeout"_s;
    QTest::newRow("declined") << u"/pos/api/windcaveRespCardDeclined"_s << u"sound failure"_s << u"declined"_s;
    QTest::newRow("cancelled") << u"/pos/api/windcaveRespCancelled"_s << u"sound failure"_s << u"cancelled"_s;
}

void TestHostedPayment::resultOfThePage()
{
    QFETCH(QString, path);
    QFETCH(QString, lastEvent);
    QFETCH(QString, status);

    placeCardOrder(path);

    QTRY_VERIFY_WITH_TIMEOUT(m_ui.events.contains(lastEvent), engineTimeout);
    // Waited for separately, as the window may be released a little after the event is recorded.
    QTRY_COMPARE_WITH_TIMEOUT(m_order->openPaymentCount(), 0, engineTimeout);
    // The page loaded over verified TLS with the terminal's name in the user agent; its script
    // moved the window on to the result. (Whether the result page itself loads before the window
    // closes is a race the terminal does not depend on.)
    const QList<RecordedRequest> pages = m_server->requestsTo(QString());
    const auto page = std::find_if(pages.cbegin(), pages.cend(),
        [](const RecordedRequest& request) { return request.path == u"/paywind.php/"; });
    QVERIFY(page != pages.cend());
    QVERIFY(page->headers.value("user-agent").endsWith(" Quendry POS/1.0.0"));
    // Comparing optionals tells a missing parameter apart from one with another value.
    QCOMPARE(page->queryValue(u"order_id"_s), std::optional(u"1052"_s));
    QCOMPARE(page->queryValue(u"window"_s), std::optional(u"1"_s));
    QCOMPARE(m_ui.events.contains(u"bar green 20000ms: Sending payment request to HIT module. Please wait."_s), true);
    // Payment empties the cart. Any other result shows one error dialog and leaves the line in the
    // cart, which is polled because it may not be there at once.
    if (status == u"paid") {
        QVERIFY(m_ui.events.contains(u"popup 2 open: order placed"_s));
        QVERIFY(m_order->onlineCartItems->isEmpty());
    } else {
        QCOMPARE(m_ui.errorDialogs.size(), 1);
        QTRY_COMPARE(m_order->onlineCartItems->size(), 1);
    }
}

void TestHostedPayment::addressesThatAreNoResult_data()
{
    QTest::addColumn<QString>("movesTo");
    QTest::addColumn<QString>("reachedPath");
    // The path must match exactly: one more slash and it no longer counts as a result.
    QTest::newRow("paid path with a trailing slash") << u"/pos/api/windverify/"_s << u"/pos/api/windverify/"_s;
    QTest::newRow("paid path on the server by another name")
        << u"https://localhost:%1/pos/api/windverify"_s << u"/pos/api/windverify"_s;
}

// Shows that something does not happen: it waits until the server has seen the request for the
// look-alike address, allows time for a wrong settlement, then checks that window, messages and
// cart are unchanged.
void TestHostedPayment::addressesThatAreNoResult()
{
    QFETCH(QString, movesTo);
    QFETCH(QString, reachedPath);

    // Only the second row holds "%1". It gets the server's own port, so the host name is what sets
    // that address apart.
    placeCardOrder(movesTo.replace(u"%1"_s, QString::number(m_server->port())));

    // Fetches the request list anew on every call, since the wait below calls it until it returns
    // true.
    const auto reached = [&] {
        const QList<RecordedRequest> requests = m_server->requests();
        return std::any_of(requests.cbegin(), requests.cend(),
            [&](const RecordedRequest& request) { return request.path == reachedPath; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(reached(), engineTimeout);
    // The request reaches the server in another process's time, so the terminal gets a moment to
    // react to the address before the checks.
    QTest::qWait(300);
    // The window is still open here; cleanup closes it by destroying the order provider.
    QCOMPARE(m_order->openPaymentCount(), 1);
    QVERIFY(!m_ui.events.contains(u"bar green 1000ms: Payment Successful."_s));
    QCOMPARE(m_ui.errorDialogs.size(), 0);
    QCOMPARE(m_order->onlineCartItems->size(), 1);
}

// No GUI application is needed in this process, because the window runs in a program of its own.
QTEST_GUILESS_MAIN(TestHostedPayment)
#include "tst_hosted_payment.moc"
