// Payment options, order placing and the hosted card payment, against the fake merchant server
// over real TLS on loopback, with the signed-in user in a real box store, a Ui that records what
// it is asked and fake payment windows the test plays the page and the user with.

#include "data/local_database.h"
#include "net/api_client.h"
#include "net/current_base_url.h"
#include "platform/device_info.h"
#include "platform/platform_profile.h"
#include "providers/all_orders_provider.h"
#include "providers/cat_item_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/hosted_payment.h"
#include "providers/order_provider.h"
#include "providers/table_provider.h"
#include "support/await_task.h"
#include "support/fake_merchant_server.h"
#include "support/fake_payment_window.h"
#include "support/log_capture.h"
#include "support/merchant_terminal_fixture.h"
#include "support/recording_ui.h"
#include "support/requests_settled.h"
#include "support/server_carts.h"
#include "support/signed_in_terminal.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The space and the plus sign have to be encoded in a query, where a bare plus may be read as a
// space. A request built from this name therefore decodes back to the same text only when it was
// encoded properly.
const QString computerName = u"till 1+front.shop"_s;
// The generic failure text without its bar prefix. payNowFailures_data puts "bar red 1000ms: " in
// front of it for the status 502 row.
const QString placeFailed = u"Something went wrong. Please check internet connectivity & try again."_s;
const QString timedOut = u"Payment not processed due to timeout. Please try again."_s;
// Written the way the recording Ui notes a bar: colour, duration, then text. Events are compared
// as whole strings, so a changed duration or a missing full stop fails a test just as a wrong
// message does.
const QString sending = u"bar green 20000ms: Sending payment request to HIT module. Please wait."_s;
const QString paidBar = u"bar green 1000ms: Payment Successful."_s;
// The bar asking to wait for the page, taken down once the payment has its result.
const QString sendingClosed = u"bar closed: Sending payment request to HIT module. Please wait."_s;
// Expected twice for one failure, once in the red bar and once in the error dialog.
const QString cannotOpen = u"The payment window could not be opened. Please try again."_s;

// The shop that the whole suite runs against. Its prices and the order of its lists are relied on
// further down, so a change here moves expected amounts and indexes in many tests.
FakeMerchant shopMerchant()
{
    FakeMerchant merchant = testMerchant();
    merchant.categories = {{u"3"_s, u"Coffee"_s}};
    // The price behind the expected amounts: two cups come to 9.00 and three to 13.50.
    merchant.items = {{u"41"_s, u"3"_s, u"Flat white"_s, u"4.50"_s, u"0"_s, false}};
    merchant.tables = {{u"7"_s, u"Table 7"_s, u"2024-05-01"_s}, {u"8"_s, u"Patio 8"_s, u"2024-05-01"_s}};
    // The order matters: tests pick "cod" as option 0 and "windcave" as option 1 by index.
    merchant.paymentOptions = {{u"cod"_s, u"Cash"_s, u"https://cdn.example/cash.png"_s},
        {u"windcave"_s, u"Card"_s, u"https://cdn.example/card.png"_s}};
    return merchant;
}

// The item id, name and price repeat the catalogue entry in shopMerchant, so the seeded cart and
// the catalogue agree. 4.5 is exact in binary, which keeps the totals free of rounding.
FakeCartLine flatWhite(qint64 qty)
{
    return coffeeLine(u"0"_s, u"41"_s, u"Flat white"_s, qty, 4.5);
}

// Keeps order and repeats, so comparing the result checks the sequence of the parameters as well
// as their presence.
QStringList keysOf(const DecodedPairs& pairs)
{
    QStringList keys;
    for (const auto& pair : pairs)
        keys << pair.first;
    return keys;
}

// Takes the query still encoded, so that decodedPairs splits it before decoding. Decoding first
// would turn an encoded ampersand inside a value into a separator.
DecodedPairs queryOf(const QUrl& url)
{
    return decodedPairs(url.query(QUrl::FullyEncoded).toLatin1());
}

// Gives the value of the first pair with this key. The marker text for a missing key keeps "not
// sent" apart from "sent empty", which an empty return value would blur.
QString valueOf(const DecodedPairs& pairs, const QString& key)
{
    for (const auto& pair : pairs)
        if (pair.first == key)
            return pair.second;
    return u"<absent>"_s;
}

} // namespace

// Lets these types be used as columns in addColumn and QFETCH. The macro belongs at global scope,
// after the full definition of the type, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(PlatformProfile)
Q_DECLARE_METATYPE(FakeFault)
Q_DECLARE_METATYPE(HostedPayment::Address)

class TestOrderPayment : public QObject, public MerchantTerminalFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function and, for a test with data, around
    // each row. Two tests also call the pair themselves to start a second pass from a fresh
    // terminal.
    void init();
    void cleanup();

    // A slot ending in _data fills the rows for the slot of the same name, which then runs once
    // per row.
    void paymentOptions_data();
    void paymentOptions();
    void paymentChoiceAndDefault();
    void paidAndChange_data();
    void paidAndChange();

    void payNowQuery_data();
    void payNowQuery();
    void cashOrderEndsTheSale_data();
    void cashOrderEndsTheSale();
    void payNowFailures_data();
    void payNowFailures();
    void oneOrderPerConfirm();
    void resetKeepsThePlacedOrder();

    void paymentPageAddress_data();
    void paymentPageAddress();
    void voucherAndPointsComeOffTheOrder();
    void addressMatching_data();
    void addressMatching();
    void paidPath_data();
    void paidPath();
    void failurePaths_data();
    void failurePaths();
    void failureRestoresTheActiveTable();
    void timeoutRetryOpensANewWindowForTheSameOrder();
    void declinedRetryAndCloseReopenThePaymentDialog();
    void loginSuccessAndClosingByHandChangeNothing();
    void notAResultChangesNothing_data();
    void notAResultChangesNothing();
    void aLaunchSettlesOnce();
    void windowThatCannotOpenOffersTheRetry();
    void pageAddressNeverLogged();
    void cardOrderFoundAfterALostReply();
    void resultAfterASignOutIsLeftToTheServer_data();
    void resultAfterASignOutIsLeftToTheServer();

private:
    // Writes straight into the fake server's state, so it leaves no request behind. An empty table
    // name means the counter's cart. The terminal knows nothing of the lines until it loads the
    // cart.
    void seedCart(const QString& table, QList<FakeCartLine> lines);
    // Makes a free table the current one, as a tap in the free list would leave it. For a table
    // sale this goes before prepareSale, whose cart load is not told the table.
    void selectFreeTable(const QString& id, const QString& name);
    // Seeds the counter's cart (or a table's), loads it and chooses the option.
    void prepareSale(const QString& code, const QString& table = {});
    // Returns once the placing has run to its end. The table refresh it starts may still be on its
    // way, which is why most callers go on to waitForTableRefresh.
    void placeOrder(const QString& table = {});
    // Waits for the table refresh the placing started.
    void waitForTableRefresh();
    // Places a "windcave" order and returns its window, open on the payment page.
    FakePaymentWindow* openCardPayment(const QString& table = {});
    // Takes active Table 7's order on to a "windcave" payment, as the active-orders page does, and
    // returns its window once the placing's table refresh has reset the active table.
    FakePaymentWindow* openActiveTableCardPayment();
    // The path starts with a slash; the scheme is added here.
    QUrl serverAddress(const QString& path) const;
    // The terminal's identity for the signed-in user. The requests carry it as both device_id and
    // device_uiid, and the server's carts are keyed by it, so a cart seeded under another value
    // would not be found.
    QString ownDevice() const { return deviceIdentifier() + u'_' + m_user.pos_user_id; }

    // The order and table providers are attached to each other by raw pointer, and the order
    // provider also points to the catalogue and the customers. cleanup therefore takes them down
    // in a fixed order instead of leaving it to the members' destruction.
    std::unique_ptr<TableProvider> m_tables;
    std::unique_ptr<CatItemProvider> m_catalogue;
    std::unique_ptr<CustomerInfoProvider> m_customers;
    std::unique_ptr<OrderProvider> m_order;
    // Makes the windows through the factory handed to m_order and keeps track of them, so it is
    // released only after m_order.
    std::unique_ptr<FakePaymentWindows> m_windows;
};

// Builds the terminal from the bottom up: process-wide settings, then server and client, then the
// providers and their links, and the sign-in last, when everything it may concern is in place.
void TestOrderPayment::init()
{
    // Keeps the debug output quiet. pageAddressNeverLogged turns it on again for itself.
    QLoggingCategory::setFilterRules(u"quendry.*.debug=false"_s);
    // Desktop is the default for each test. Tests about phones set another profile after this,
    // before a payment window is opened.
    setPlatformProfileOverride(PlatformProfile::WindowsDesktop);
    setComputerNameSourceForTesting([] { return computerName; });

    // Has to come before the attach calls, which take the API client it creates.
    setUpTerminal(shopMerchant());

    m_tables = std::make_unique<TableProvider>();
    m_catalogue = std::make_unique<CatItemProvider>();
    m_customers = std::make_unique<CustomerInfoProvider>();
    m_order = std::make_unique<OrderProvider>();
    // The order and table providers need each other, so both are constructed first and linked
    // afterwards.
    m_order->attach(m_api.get(), m_tables.get(), m_catalogue.get(), m_customers.get());
    m_tables->attach(m_api.get(), m_order.get());
    m_windows = std::make_unique<FakePaymentWindows>();
    // Without this the providers would not open the fake windows, and the tests could not play the
    // page.
    m_order->setPaymentWindowFactory(m_windows->factory());
    signIn(u"cashier.amy"_s);
}

void TestOrderPayment::cleanup()
{
    // The table refreshes and cart reloads that placing and the payment results started run to their end
    // before their providers go.
    QVERIFY(requestsSettled(*m_api));
    // Settled requests can still lead to a follow-up refresh. The wait gives it time to start, so
    // that the loading flags tested next are already up if there is one.
    QTest::qWait(50);
    QTRY_VERIFY(!m_tables->isLoadingActiveTables && !m_tables->isLoadingInactiveTables);
    QTest::qWait(50);
    // The order provider goes first because it points to the tables, the catalogue and the
    // customers. The windows follow it, since it may still hold launches made through their
    // factory.
    m_order.reset();
    m_tables.reset();
    m_windows.reset();
    // qWait runs the event loop, deferred deletions included, so objects released with deleteLater
    // are gone before the remaining providers and the terminal.
    QTest::qWait(10);
    m_customers.reset();
    m_catalogue.reset();
    tearDownTerminal();
    // The computer name source and the platform profile are process-wide, so they are put back
    // here or they would leak into whatever runs next.
    setComputerNameSourceForTesting({});
    resetPlatformProfileOverride();
}

// The cart's key is the device identity plus the table, the same key cashOrderEndsTheSale looks up
// to see that the cart is closed.
void TestOrderPayment::seedCart(const QString& table, QList<FakeCartLine> lines)
{
    seedServerCart(m_server->merchant(), FakeCartKey {ownDevice(), table}, m_user.pos_user_id, std::move(lines));
}

// The name is held both beside the model and inside it, so both are set. The model is replaced by
// an empty one first, which drops fields left from an earlier table.
void TestOrderPayment::selectFreeTable(const QString& id, const QString& name)
{
    m_tables->selectedInactiveTableName = name;
    m_tables->selectedInactiveTable = TableDetailsModel {};
    m_tables->selectedInactiveTable.id = id;
    m_tables->selectedInactiveTable.name = name;
}

// Brings the sale to the point just before "Confirm": server cart seeded, cart loaded, options
// fetched, one of them chosen. Requests and events are then cleared, so a test sees only what its
// own steps cause and can compare complete lists.
void TestOrderPayment::prepareSale(const QString& code, const QString& table)
{
    seedCart(table, {flatWhite(2)});
    awaitTask(m_order->loadCart(m_ui));
    // On failure this prints the Ui's events, which usually hold the reason. Like QCOMPARE below,
    // it returns from this helper and not from the test that called it.
    QVERIFY2(m_order->onlineCartItems->size() == 1, qPrintable(m_ui.events.join(u" / ")));
    awaitTask(m_order->getPaymentOptionsList(m_ui, true));
    // Any code other than "windcave" takes index 0; the comparison below catches a code that does
    // not belong to the option found there.
    const int index = code == u"windcave" ? 1 : 0;
    // value() yields an empty option when the list is too short, so a failed fetch shows up as a
    // mismatch of the code instead of an access out of range.
    m_order->selectPaymentOption(index, m_order->paymentOptionsList.value(index));
    QCOMPARE(m_order->paymentProvider, code);
    m_server->clearRequests();
    m_ui.events.clear();
}

void TestOrderPayment::placeOrder(const QString& table)
{
    awaitTask(m_order->placeOrder(m_ui, table));
}

// Expects exactly one "/ActiveTables" request since the requests were last cleared. Two placings
// in one test need a clear in between, which prepareSale does.
void TestOrderPayment::waitForTableRefresh()
{
    QTRY_COMPARE(m_server->requestsTo(u"/ActiveTables"_s).size(), 1);
    // The request has only been received at this point; the wait lets its reply reach the table
    // provider and the selection be reset.
    QTest::qWait(50);
}

// Returns null when no window is open, so callers check the result first. On return the payment
// page has been loaded, and requests and events are empty.
FakePaymentWindow* TestOrderPayment::openCardPayment(const QString& table)
{
    prepareSale(u"windcave"_s, table);
    placeOrder(table);
    FakePaymentWindow* window = m_windows->last();
    if (!window || !window->isOpen())
        return nullptr;
    waitForTableRefresh();
    // Plays the page's first load. On the desktop this puts up the bar asking to wait; its opening
    // is cleared away just below, but its closing is not, which is why later event lists begin
    // with sendingClosed.
    window->requestUrl(window->launchedUrl());
    m_ui.events.clear();
    m_server->clearRequests();
    return window;
}

// Returns null at the first step that does not hold. Unlike openCardPayment it does not load the
// payment page, so no waiting bar is up, and it leaves the events of the placing in the list.
FakePaymentWindow* TestOrderPayment::openActiveTableCardPayment()
{
    seedCart(u"7"_s, {flatWhite(2)});
    awaitTask(m_tables->getTables(m_ui));
    // value(1) is the second entry of the active list. Its id is checked straight after, so
    // another order of the list ends the helper instead of paying for the wrong table.
    m_tables->setTableForActiveOrdersPage(m_tables->activeCartTables.value(1));
    if (m_tables->selectedActiveTable.id != u"7"_s)
        return nullptr;
    m_tables->setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(m_tables->selectedActiveTable, m_ui);
    // The call above starts loading the table's cart and gives nothing to await, so the cart
    // itself is watched until its one line has arrived.
    if (!QTest::qWaitFor([this] { return m_order->onlineCartItems->size() == 1; }))
        return nullptr;
    awaitTask(m_order->getPaymentOptionsList(m_ui, true));
    m_order->selectPaymentOption(1, m_order->paymentOptionsList.value(1));
    m_server->clearRequests();
    m_ui.events.clear();
    placeOrder(u"7"_s);
    FakePaymentWindow* window = m_windows->last();
    if (!window || !window->isOpen())
        return nullptr;
    waitForTableRefresh();
    return window;
}

// baseUrl is host and port without a scheme, the same text paymentPageAddress compares with the
// authority of the launched address.
QUrl TestOrderPayment::serverAddress(const QString& path) const
{
    return QUrl(u"https://"_s + m_server->baseUrl() + path);
}

// A row without a fault gets the server's real reply. The options column tells which list must be
// there afterwards: 2 for the fetched one, 1 for the earlier list kept after a failure.
void TestOrderPayment::paymentOptions_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<std::optional<FakeFault>>("fault");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("options");

    // The two texts differ only in the final full stop: a refusal with an empty msg ends without
    // it, an unreadable or failed reply with it.
    const QString refusedText = u"bar red 1000ms: Something went wrong while getting payment options. Please check "
                                u"internet connectivity & try again"_s;
    const QString failedText = refusedText + u'.';
    QTest::newRow("loud fetch lists the options") << false << std::optional<FakeFault>() << QStringList() << 2;
    QTest::newRow("silent fetch lists the options") << true << std::optional<FakeFault>() << QStringList() << 2;
    QTest::newRow("refused with empty msg: no full stop")
        << false << std::optional(FakeFault::withBody(R"({"code":2,"msg":"","details":{}})"))
        << QStringList {u"sound failure"_s, refusedText} << 1;
    // A silent fetch hides the loading state, not the failure: the sound and the bar are expected
    // all the same.
    QTest::newRow("refused with a msg shows it, silent too")
        << true << std::optional(FakeFault::withBody(R"({"code":2,"msg":"No payment methods","details":{}})"))
        << QStringList {u"sound failure"_s, u"bar red 1000ms: No payment methods"_s} << 1;
    QTest::newRow("status 500") << false << std::optional(FakeFault::withStatus(500))
                                << QStringList {u"sound failure"_s, failedText} << 1;
    // The code must be a number; "1" as text counts as a failed reply even though the msg says OK.
    QTest::newRow("code as text") << false
                                  << std::optional(FakeFault::withBody(R"({"code":"1","msg":"OK","details":{}})"))
                                  << QStringList {u"sound failure"_s, failedText} << 1;
    // One unusable entry fails the whole reply, so no partly filled list replaces the earlier one.
    QTest::newRow("an option that is not an object")
        << true << std::optional(FakeFault::withBody(R"({"code":1,"msg":"OK","details":{"data":["cod"]}})"))
        << QStringList {u"sound failure"_s, failedText} << 1;
}

// Each row runs one fetch over a list that already holds an "old" option, and checks the events,
// the list that remains, the loading flag and the exact query.
void TestOrderPayment::paymentOptions()
{
    QFETCH(bool, silent);
    QFETCH(std::optional<FakeFault>, fault);
    QFETCH(QStringList, events);
    QFETCH(int, options);

    // A list from an earlier fetch, which a failed fetch keeps.
    PaymentOptionModel earlier;
    earlier.payment_code = u"old"_s;
    m_order->paymentOptionsList = {earlier};
    if (fault)
        m_server->addFault(u"/loadPaymentListOption"_s, *fault);
    // Notes the loading flag at each changed signal, since by the end of the fetch it is false
    // again and could not tell a loud fetch from a silent one.
    QList<bool> loadingSeen;
    // Context object of the connection. It is declared after loadingSeen and so destroyed before
    // it, which cuts the connection before the list the lambda writes to is gone.
    QObject watching;
    connect(m_order.get(), &OrderProvider::changed, &watching,
        [this, &loadingSeen] { loadingSeen << m_order->isPaymentOptionsLoading; });

    awaitTask(m_order->getPaymentOptionsList(m_ui, silent));

    QCOMPARE(m_ui.events, events);
    QCOMPARE(m_order->paymentOptionsList.size(), options);
    QCOMPARE(m_order->isPaymentOptionsLoading, false);
    // The flag must have been seen up in a loud fetch and must not have been seen up in a silent
    // one.
    QCOMPARE(loadingSeen.contains(true), !silent);
    const QList<RecordedRequest> requests = m_server->requestsTo(u"/loadPaymentListOption"_s);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(keysOf(requests[0].query),
        (QStringList {u"pos_keys"_s, u"merchant_id"_s, u"pos_user_id"_s, u"device_id"_s, u"device_uiid"_s,
            u"code_version"_s}));
    // This endpoint is asked with version 2.3, while "/payNow" and the payment page carry 1.2; the
    // two are not interchangeable.
    QCOMPARE(valueOf(requests[0].query, u"code_version"_s), u"2.3"_s);
    QVERIFY(requests[0].rawBody.isEmpty());
    if (options == 2) {
        QCOMPARE(m_order->paymentOptionsList[1].payment_code, u"windcave"_s);
        QCOMPARE(m_order->paymentOptionsList[1].payment_name, u"Card"_s);
        QCOMPARE(m_order->paymentOptionsList[0].payment_logo, u"https://cdn.example/cash.png"_s);
    } else {
        QCOMPARE(m_order->paymentOptionsList[0].payment_code, u"old"_s);
    }
}

// Covers the choice for the current sale and the default for later ones. The two are kept apart:
// the first sets the provider of this sale, the second is also written to the local store.
void TestOrderPayment::paymentChoiceAndDefault()
{
    PaymentOptionModel card;
    card.payment_code = u"windcave"_s;
    PaymentOptionModel nameless;
    QSignalSpy changed(m_order.get(), &OrderProvider::changed);

    m_order->selectPaymentOption(1, card);
    QCOMPARE(m_order->selectedPaymentIndex, 1);
    QCOMPARE(m_order->paymentProvider, u"windcave"_s);
    // An option without a code leaves the provider empty instead of keeping the "windcave" chosen
    // before it.
    m_order->selectPaymentOption(0, nameless);
    QCOMPARE(m_order->paymentProvider, QString());

    awaitTask(m_order->selectDefaultPaymentOption(1, card));
    QCOMPARE(m_order->defaultPaymentIndex, 1);
    QCOMPARE(m_order->defaultPaymentCode, u"windcave"_s);
    // Read back from the store itself, so a default held only in memory would fail here.
    QCOMPARE(LocalDatabase::getDefaultPaymentMethod().payment_code, u"windcave"_s);
    // One signal for each of the three calls: two choices and one default.
    QCOMPARE(changed.size(), 3);
}

// Each row gives the total, the text typed as received, and the two results. At least one result
// is 0 in each row: money is either given back or still due, not both.
void TestOrderPayment::paidAndChange_data()
{
    QTest::addColumn<std::optional<double>>("total");
    QTest::addColumn<QString>("received");
    QTest::addColumn<double>("change");
    QTest::addColumn<double>("due");

    // 20 received for 9.00 gives 11.00 back and leaves nothing due.
    QTest::newRow("more than the total gives change") << std::optional(9.0) << u"20"_s << 11.0 << 0.0;
    QTest::newRow("exactly the total") << std::optional(9.0) << u"9.00"_s << 0.0 << 0.0;
    QTest::newRow("less leaves an amount due") << std::optional(9.0) << u"4.5"_s << 0.0 << 4.5;
    QTest::newRow("not a number counts as 0") << std::optional(9.0) << u"ten"_s << 0.0 << 9.0;
    QTest::newRow("empty counts as 0") << std::optional(9.0) << QString() << 0.0 << 9.0;
    QTest::newRow("no total counts as 0") << std::optional<double>() << u"5"_s << 5.0 << 0.0;
    // A total of more decimals is due in cents, as the dialog shows it ($18.74).
    QTest::newRow("a weighed total paid as shown") << std::optional(18.7425) << u"18.74"_s << 0.0 << 0.0;
    // 18.7425 is taken as 18.74, so 20 gives 1.26 back; working from the unrounded total would
    // give 1.2575.
    QTest::newRow("a weighed total, change in cents") << std::optional(18.7425) << u"20"_s << 1.26 << 0.0;
    QTest::newRow("a weighed total, a cent short") << std::optional(18.7425) << u"18.73"_s << 0.0 << 0.01;
}

void TestOrderPayment::paidAndChange()
{
    QFETCH(std::optional<double>, total);
    QFETCH(QString, received);
    QFETCH(double, change);
    QFETCH(double, due);

    m_order->orderTotalModel.total = total;
    // Both amounts start from a value no row expects, so a result of 0 must have been written by
    // the call and cannot be left over.
    m_order->changeAmount = 99;
    m_order->payLeftAmount = 99;
    QSignalSpy changed(m_order.get(), &OrderProvider::changed);
    m_order->updatePaidAndChange(received);
    // QCOMPARE compares doubles with a relative tolerance, which is no help around zero: where 0.0
    // is expected, a tiny rounding rest would fail.
    QCOMPARE(m_order->changeAmount, change);
    QCOMPARE(m_order->payLeftAmount, due);
    // Both amounts change under a single signal, so a listener does not see one updated without
    // the other.
    QCOMPARE(changed.size(), 1);
}

void TestOrderPayment::payNowQuery_data()
{
    QTest::addColumn<bool>("withCustomer");
    QTest::newRow("no customer: the four fields empty") << false;
    QTest::newRow("chosen customer, characters that need encoding") << true;
}

// Checks the complete "/payNow" query for a table sale: names, order and decoded values.
void TestOrderPayment::payNowQuery()
{
    QFETCH(bool, withCustomer);
    // Chosen before prepareSale so that the cart loaded there is Table 7's.
    selectFreeTable(u"7"_s, u"Table 7"_s);
    prepareSale(u"cod"_s, u"7"_s);
    if (withCustomer) {
        // The ampersand, plus, equals and hash signs would split or cut a query if sent bare, and
        // the accented letter needs UTF-8 encoding. Equal values after decoding show that each was
        // encoded once, neither left bare nor encoded twice.
        m_customers->customerFirstName = u"Zoë & Ann"_s;
        m_customers->customerLastName = u"O'Neil+Co"_s;
        m_customers->customerEmail = u"zoe+ann@example.com"_s;
        m_customers->selectedCustomer.client_id = u"c=9#1"_s;
    }

    placeOrder(u"7"_s);

    const QList<RecordedRequest> requests = m_server->requestsTo(u"/payNow"_s);
    QCOMPARE(requests.size(), 1);
    // Without a customer the four last fields are still sent, with empty values. Compared as a
    // list of pairs, so a missing, extra or moved parameter fails.
    const DecodedPairs expected {
        {u"pos_keys"_s, m_user.pos_key},
        {u"merchant_id"_s, m_user.merchant_id},
        {u"pos_user_id"_s, m_user.pos_user_id},
        {u"table_number"_s, u"7"_s},
        {u"device_id"_s, ownDevice()},
        {u"device_uiid"_s, ownDevice()},
        {u"transaction_type"_s, u"dinein"_s},
        {u"payment_provider"_s, u"cod"_s},
        {u"code_version"_s, u"1.2"_s},
        {u"customer_first_name"_s, withCustomer ? u"Zoë & Ann"_s : QString()},
        {u"customer_last_name"_s, withCustomer ? u"O'Neil+Co"_s : QString()},
        {u"customer_email"_s, withCustomer ? u"zoe+ann@example.com"_s : QString()},
        {u"client_id"_s, withCustomer ? u"c=9#1"_s : QString()},
    };
    QCOMPARE(requests[0].query, expected);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    // A POST whose parameters all travel in the address; nothing is sent in the body.
    QVERIFY(requests[0].rawBody.isEmpty());
    QCOMPARE(m_server->merchant().placedOrders.size(), 1);
    // Seen from the server's side: the client id reached the order with its equals and hash signs
    // intact.
    QCOMPARE(m_server->merchant().placedOrders[0].clientId, withCustomer ? u"c=9#1"_s : QString());
    waitForTableRefresh();
}

void TestOrderPayment::cashOrderEndsTheSale_data()
{
    QTest::addColumn<bool>("mobile");
    QTest::newRow("desktop dialog") << false;
    QTest::newRow("phone dialog") << true;
}

// A cash order is finished as soon as the server confirms it: the result dialog is shown, the sale
// is reset, the tables are refreshed, and what the receipt needs stays.
void TestOrderPayment::cashOrderEndsTheSale()
{
    QFETCH(bool, mobile);
    m_ui.mobile = mobile;
    prepareSale(u"cod"_s);
    // Values of a sale in progress, set so that the checks for empty fields and zero amounts below
    // show a real reset.
    m_customers->customerFirstName = u"Ann"_s;
    m_customers->selectedCustomer.client_id = u"9"_s;
    m_order->changeAmount = 1;
    m_order->payLeftAmount = 2;

    placeOrder();

    const QString dialog = mobile ? u"popup 2 open: order placed mobile"_s : u"popup 2 open: order placed"_s;
    // The order counts: popup 1 is closed and the payment dialog gone before the order-placed
    // dialog opens, and the sound and the green bar come last.
    QCOMPARE(m_ui.events,
        (QStringList {u"popup 1 open"_s, u"popup 1 closed"_s, u"close payment dialog"_s, dialog,
            u"sound success"_s, u"bar green 1000ms: Order placed successfully"_s}));
    QCOMPARE(m_order->orderId, u"1052"_s);
    QVERIFY(m_order->placedOrderData.data);
    QCOMPARE(m_order->placedOrderData.data->order_id, u"1052"_s);
    // Two flat whites at 4.50.
    QCOMPARE(m_order->placedOrderData.data->total_w_tax, u"9.00"_s);
    QCOMPARE(m_order->placedOrderData.order_details.size(), 1);
    // The print copy of the lines is a list of its own, and keeps them.
    QCOMPARE(m_order->onlineCartItemsLocalVar->size(), 1);
    QVERIFY(m_order->onlineCartItemsLocalVar != m_order->onlineCartItems);
    QVERIFY(m_order->onlineCartItems->isEmpty());
    QCOMPARE(m_order->paymentProvider, QString());
    QCOMPARE(m_order->selectedPaymentIndex, OrderProvider::noRow);
    QCOMPARE(m_order->changeAmount, 0.0);
    QCOMPARE(m_order->payLeftAmount, 0.0);
    // The total becomes absent, not 0, so a finished sale cannot be taken for one that costs
    // nothing.
    QVERIFY(!m_order->orderTotalModel.total);
    QCOMPARE(m_customers->customerFirstName, QString());
    QCOMPARE(m_customers->selectedCustomer.client_id, QString());
    QVERIFY(!m_order->isPlacingOrder());
    // The server closed the cart, and the tables are refreshed.
    QVERIFY(!m_server->merchant().carts.count(FakeCartKey {ownDevice(), QString()}));
    waitForTableRefresh();
    // Cash opens no payment window.
    QCOMPARE(m_windows->windows().size(), 0);
}

// Two kinds of failure. A refusal or an error status is final, and its events end with its own
// message. A lost or unreadable reply leaves open whether the order exists, so its row expects the
// notice that the orders are being checked.
void TestOrderPayment::payNowFailures_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QStringList>("events");

    const QString generic = u"bar red 1000ms: "_s + placeFailed;
    // No readable reply: the server may have placed the order, which is looked for before anything else.
    const QStringList unknown {u"popup 1 open"_s, u"popup 1 closed"_s, u"sound failure"_s,
        u"bar red 1000ms: The server did not confirm the order. Checking today's orders before another order can be "
        "placed."_s};
    QTest::newRow("refused: the payment dialog stays")
        << FakeFault::withBody(R"({"code":2,"msg":"Kitchen is closed","details":{}})")
        << QStringList {u"popup 1 open"_s, u"popup 1 closed"_s, u"sound failure"_s,
               u"bar red 1000ms: Kitchen is closed"_s};
    QTest::newRow("status 502") << FakeFault::withStatus(502)
                                << QStringList {u"popup 1 open"_s, u"popup 1 closed"_s, u"sound failure"_s, generic};
    QTest::newRow("connection dropped") << FakeFault::dropped() << unknown;
    // Here a reply did arrive, with code 1, but it cannot be read in full. It is handled like a
    // dropped connection, because the server may well have placed the order.
    QTest::newRow("msg missing") << FakeFault::withBody(R"({"code":1,"details":{}})") << unknown;
    QTest::newRow("order detail unreadable")
        << FakeFault::withBody(R"({"code":1,"msg":"OK","details":{"order_id":"77","order_detail":{"timezone":3}}})")
        << unknown;
    // An order id sent as a number is not converted to text; the reply counts as unreadable.
    QTest::newRow("order id not text") << FakeFault::withBody(
        R"({"code":1,"msg":"OK","details":{"order_id":77,"order_detail":{}}})")
                                       << unknown;
}

// Whatever the failure, the sale must survive it: the cart line and the customer remain, no placed
// order is recorded and the placing flag is down again, so the cashier can confirm once more.
void TestOrderPayment::payNowFailures()
{
    QFETCH(FakeFault, fault);
    QFETCH(QStringList, events);
    prepareSale(u"cod"_s);
    m_customers->customerFirstName = u"Ann"_s;
    m_server->addFault(u"/payNow"_s, fault);

    placeOrder();

    QVERIFY(!m_order->placedOrderData.data);
    QVERIFY(!m_order->isPlacingOrder());
    // The fault takes the place of the server's handling, so no order was made, which is what the
    // check of an unconfirmed order has to find out.
    QCOMPARE(m_server->merchant().placedOrders.size(), 0);
    QCOMPARE(m_order->onlineCartItems->size(), 1);
    QCOMPARE(m_customers->customerFirstName, u"Ann"_s);
    // The refused row also has four events, so it is the text of the last one that tells the
    // unconfirmed rows apart.
    if (events.size() == 4 && events.last().contains(u"did not confirm"_s)) {
        // The cart was read again and still holds the sale, so it was not placed: no list of today's
        // orders is needed to tell.
        QCOMPARE(m_ui.events.mid(0, 4), events);
        // The verdict that follows the check: the cashier is told plainly that confirming again is
        // right.
        QCOMPARE(m_ui.events.last(), u"bar red 1000ms: The order was not placed. Please confirm again."_s);
        // The cart may be read through either of two endpoints; together they must have been asked
        // exactly once.
        QCOMPARE(m_server->requestsTo(u"/loadCart_cashier"_s).size() + m_server->requestsTo(u"/loadCart"_s).size(), 1);
        return;
    }
    QCOMPARE(m_ui.events, events);
    QCOMPARE(m_order->paymentProvider, u"cod"_s);
    // Time for a table refresh to show itself, since a check right away could miss one that is
    // about to start. After a failed placing none may come.
    QTest::qWait(50);
    QCOMPARE(m_server->requestsTo(u"/AvailableTables"_s).size(), 0);
}

// A second "Confirm" during the first must not place a second order, and the guard must be lifted
// again for the next sale.
void TestOrderPayment::oneOrderPerConfirm()
{
    prepareSale(u"cod"_s);
    // The server handles the order at once and holds only the reply back for 150 ms, so the second
    // tap falls between the order being made and the terminal hearing of it.
    m_server->addFault(u"/payNow"_s, FakeFault::delayed(150ms).afterHandling());
    // Two taps on "Confirm" before the first reply.
    QCoro::Task<void> first = m_order->placeOrder(m_ui, QString());
    // A QCoro task runs up to its first suspension when it is called, so the flag is already up
    // here, before the event loop has had a turn.
    QVERIFY(m_order->isPlacingOrder());
    awaitTask(m_order->placeOrder(m_ui, QString()));
    awaitTask(std::move(first));

    QCOMPARE(m_server->requestsTo(u"/payNow"_s).size(), 1);
    QCOMPARE(m_server->merchant().placedOrders.size(), 1);
    QCOMPARE(m_ui.events.count(u"popup 1 open"_s), 1);
    // The list is searched for a whole entry. A second waiting popup would be noted as just "popup
    // 2 open", while the order-placed dialog has its name after a colon and does not match.
    QVERIFY(!m_ui.events.contains(u"popup 2 open"_s));
    waitForTableRefresh();

    // The next sale is placed as usual.
    prepareSale(u"cod"_s);
    placeOrder();
    QCOMPARE(m_server->merchant().placedOrders.size(), 2);
}

// The reset after a sale splits the state in two: what describes the sale in progress goes, while
// the placed order, its printed lines, the currency and the list of options stay.
void TestOrderPayment::resetKeepsThePlacedOrder()
{
    prepareSale(u"cod"_s);
    placeOrder();
    waitForTableRefresh();
    const OrderDataModel placed = m_order->placedOrderData;
    const QString id = m_order->orderId;
    // Filled again because the placing has already reset the sale; the call under test must have
    // something to clear.
    m_order->cartItemPrice = 3;
    m_order->orderCartItemCount.insert(u"41"_s, 2);
    m_order->currencySymbol = u"$"_s;

    m_order->clearVariablesAfterOrderPlacement();

    QCOMPARE(m_order->placedOrderData, placed);
    QCOMPARE(m_order->orderId, id);
    QCOMPARE(m_order->onlineCartItemsLocalVar->size(), 1);
    QCOMPARE(m_order->currencySymbol, u"$"_s);
    QCOMPARE(m_order->paymentOptionsList.size(), 2);
    QCOMPARE(m_order->cartItemPrice, 0.0);
    QVERIFY(m_order->orderCartItemCount.isEmpty());
}

// The desktop calls itself "android" to the payment page and is told apart only by the additional
// window field.
void TestOrderPayment::paymentPageAddress_data()
{
    QTest::addColumn<PlatformProfile>("platform");
    QTest::addColumn<QString>("platformWord");
    QTest::addColumn<bool>("windowField");

    QTest::newRow("desktop: android and window 1") << PlatformProfile::WindowsDesktop << u"android"_s << true;
    QTest::newRow("android") << PlatformProfile::Android << u"android"_s << false;
    QTest::newRow("ios") << PlatformProfile::Ios << u"ios"_s << false;
}

void TestOrderPayment::paymentPageAddress()
{
    QFETCH(PlatformProfile, platform);
    QFETCH(QString, platformWord);
    QFETCH(bool, windowField);
    // Set before the placing, because the launch address and the kind of window depend on the
    // profile.
    setPlatformProfileOverride(platform);

    prepareSale(u"windcave"_s);
    placeOrder();

    // The table refresh has emptied the choice, but the payment page opened all the same.
    FakePaymentWindow* window = m_windows->last();
    QVERIFY(window);
    QVERIFY(window->isOpen());
    waitForTableRefresh();
    QCOMPARE(m_order->paymentProvider, QString());
    const QUrl url = window->launchedUrl();
    QCOMPARE(url.scheme(), u"https"_s);
    QCOMPARE(url.authority(), m_server->baseUrl());
    // The slash after the script name is part of the address; addressMatching shows that the page
    // is not recognised without it.
    QCOMPARE(url.path(), u"/paywind.php/"_s);
    DecodedPairs expected {
        {u"pos_keys"_s, m_user.pos_key},
        {u"merchant_id"_s, m_user.merchant_id},
        {u"pos_user_id"_s, m_user.pos_user_id},
        {u"device_id"_s, ownDevice()},
        {u"device_uiid"_s, ownDevice()},
        {u"device_platform"_s, platformWord},
        {u"code_version"_s, u"1.2"_s},
        {u"lang"_s, u"en"_s},
        {u"amount"_s, u"9.00"_s},
        {u"order_id"_s, u"1052"_s},
        {u"type"_s, u"purchase"_s},
    };
    // The window field comes last, and the comparison below minds the order.
    if (windowField)
        expected.append({u"window"_s, u"1"_s});
    QCOMPARE(queryOf(url), expected);
    // Nothing of the sale is settled yet.
    QCOMPARE(m_order->onlineCartItems->size(), 1);
    QCOMPARE(m_ui.events.filter(u"order placed"_s).size(), 0);
    const bool phone = platform != PlatformProfile::WindowsDesktop;
    // A phone shows the page by pushing it onto its navigation; the desktop opens a window and
    // pushes nothing.
    QCOMPARE(m_ui.events.contains(u"push MyPaymentWebView{}"_s), phone);
}

// The card is charged what the cart came to, with the voucher and the redeemed points taken off, and the
// placed order carries both for its receipt.
void TestOrderPayment::voucherAndPointsComeOffTheOrder()
{
    // Terms for the amounts below: 9.00 for the cart, less 2.00 for the voucher and 1.00 for the
    // ten points, leaves 6.00.
    m_server->merchant().vouchers = {{u"SPRING2"_s, 2.0}};
    m_server->merchant().customers = {{u"c-1"_s, u"Jo"_s, u"March"_s, u"jo@example.test"_s, QString(), 120}};
    CustomerDetailsModel jo;
    jo.client_id = u"c-1"_s;
    jo.first_name = u"Jo"_s;
    m_customers->selectedCustomer = jo;
    prepareSale(u"windcave"_s);
    m_order->voucherController.setText(u"SPRING2"_s);
    awaitTask(m_order->applyVoucher(m_ui));
    awaitTask(m_order->redeemPoints(m_ui, u"10"_s));
    // The fallback of -1 turns a missing total into a failed comparison instead of a read of an
    // empty optional.
    QCOMPARE(m_order->orderTotalModel.total.value_or(-1), 6.0);
    // Applying the voucher and the points reworks the total but must not undo the payment option
    // chosen before.
    QCOMPARE(m_order->paymentProvider, u"windcave"_s);

    placeOrder();
    FakePaymentWindow* window = m_windows->last();
    QVERIFY(window);
    QVERIFY(window->isOpen());
    waitForTableRefresh();
    // The page is asked for the reduced total, not for the 9.00 of the cart lines.
    QCOMPARE(QUrlQuery(window->launchedUrl()).queryItemValue(u"amount"_s), u"6.00"_s);
    QVERIFY(m_order->placedOrderData.data);
    const OrderRawData& row = *m_order->placedOrderData.data;
    QCOMPARE(row.total_w_tax, u"6.00"_s);
    QCOMPARE(row.voucher_type, u"fixed amount"_s);
    QCOMPARE(row.points_discount, u"1.00"_s);
    QVERIFY(m_order->placedOrderData.total_details);
    const TotalDetails& totals = *m_order->placedOrderData.total_details;
    // The raw fields hold the dollar sign as an HTML entity, while less_voucher holds it plain, so
    // code that shows or prints them has to cope with both forms.
    QCOMPARE(totals.raw_subtotal, u"&#36;9.00"_s);
    QCOMPARE(totals.less_voucher, u"$2.00"_s);
    QCOMPARE(totals.raw_total, u"&#36;6.00"_s);
}

// A result address must match in scheme, host, port and whole path; query and fragment are
// ignored. The rows marked Other are near misses, each off in one respect.
void TestOrderPayment::addressMatching_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<HostedPayment::Address>("meaning");

    using A = HostedPayment::Address;
    const QString base = u"https://127.0.0.1:4431"_s;
    QTest::newRow("payment page") << base + u"/paywind.php/?pos_keys=k&amount=9.00"_s << A::PaymentPage;
    // Only the spelling with the slash after the script name is the payment page.
    QTest::newRow("payment page without its slash") << base + u"/paywind.php?x=1"_s << A::Other;
    QTest::newRow("paid, query ignored") << base + u"/pos/api/windverify?order_id=1052"_s << A::Paid;
    QTest::newRow("timed out") << base + u"/pos/api/winderror"_s << A::TimedOut;
    QTest::newRow("declined") << base + u"/pos/api/windcaveRespCardDeclined"_s << A::Declined;
    QTest::newRow("cancelled") << base + u"/pos/api/windcaveRespCancelled#top"_s << A::Cancelled;
    QTest::newRow("signed in") << base + u"/login_success"_s << A::LoginSuccess;
    QTest::newRow("trailing slash") << base + u"/pos/api/windverify/"_s << A::Other;
    QTest::newRow("further segment") << base + u"/pos/api/windverify/x"_s << A::Other;
    QTest::newRow("other case") << base + u"/pos/api/WindVerify"_s << A::Other;
    // An encoded slash is not a path separator, so this path has fewer segments than the one it
    // resembles.
    QTest::newRow("encoded slash") << base + u"/pos/api%2Fwindverify"_s << A::Other;
    QTest::newRow("other host") << u"https://pay.example.com:4431/pos/api/windverify"_s << A::Other;
    QTest::newRow("same host, other port") << u"https://127.0.0.1:4432/pos/api/windverify"_s << A::Other;
    QTest::newRow("plain http") << u"http://127.0.0.1:4431/pos/api/windverify"_s << A::Other;
    // User info makes the authority differ, although host and port are the same.
    QTest::newRow("user info") << u"https://x@127.0.0.1:4431/pos/api/windverify"_s << A::Other;
    // The result path appears only inside a query value, so a plain text search of the address
    // would wrongly take this for a payment.
    QTest::newRow("result path in the query of another page")
        << base + u"/hpp/?next=/pos/api/windverify"_s << A::Other;
}

void TestOrderPayment::addressMatching()
{
    QFETCH(QString, address);
    QFETCH(HostedPayment::Address, meaning);
    // The launch's own page address is the reference; results count only when they come from that
    // same server.
    QCOMPARE(HostedPayment::classify(QUrl(address), QUrl(u"https://127.0.0.1:4431/paywind.php/"_s)), meaning);
}

void TestOrderPayment::paidPath_data()
{
    QTest::addColumn<PlatformProfile>("platform");
    QTest::addColumn<bool>("mobile");
    QTest::newRow("desktop window") << PlatformProfile::WindowsDesktop << false;
    QTest::newRow("phone page") << PlatformProfile::Android << true;
}

// The sale ends when the page reaches the paid address: the window is closed, the result shown and
// the sale reset, which for cash happens on the "/payNow" reply.
void TestOrderPayment::paidPath()
{
    QFETCH(PlatformProfile, platform);
    QFETCH(bool, mobile);
    setPlatformProfileOverride(platform);
    m_ui.mobile = mobile;
    m_server->merchant().paymentPageMovesTo = u"/pos/api/windverify"_s;
    FakePaymentWindow* window = openCardPayment();
    QVERIFY(window);
    const bool phone = platform != PlatformProfile::WindowsDesktop;
    // The page itself: the green bar on the desktop only.
    // Loaded again, it puts its bar up in place of the one before.
    window->requestUrl(window->launchedUrl());
    // The old bar is closed before the new one opens, so loading the page twice does not stack two
    // bars. A phone shows none.
    QCOMPARE(m_ui.events, phone ? QStringList() : (QStringList {sendingClosed, sending}));
    m_customers->customerFirstName = u"Ann"_s;
    m_ui.events.clear();

    window->requestUrl(serverAddress(u"/pos/api/windverify?order_id=1052"_s));

    // The lists differ in how the page goes away: a phone pops it, the desktop takes down its
    // waiting bar. The result dialog, the sound and the green bar follow in both cases.
    QStringList expected;
    if (phone)
        expected << u"pop"_s;
    else
        expected << sendingClosed;
    expected << (mobile ? u"popup 2 open: order placed mobile"_s : u"popup 2 open: order placed"_s)
             << u"sound success"_s << paidBar;
    QCOMPARE(m_ui.events, expected);
    // Checked before the event loop runs again, while the window is sure to exist still.
    QCOMPARE(window->closeCalls(), 1);
    // The window goes with its launch once closed.
    const QPointer<FakePaymentWindow> watched(window);
    QTRY_VERIFY(!watched || watched->isClosed());
    QVERIFY(m_order->onlineCartItems->isEmpty());
    QCOMPARE(m_customers->customerFirstName, QString());
    QCOMPARE(m_order->orderId, u"1052"_s);
    QVERIFY(m_order->placedOrderData.data);
    // The "/payNow" reply said pending; the receipt printed from here on says paid, as the server now holds it.
    QCOMPARE(m_order->placedOrderData.order_data->status, u"Paid"_s);
    // The status is held in two places with different capitals, "Paid" in the order data and
    // "paid" in the raw row; both must be updated.
    QCOMPARE(m_order->placedOrderData.data->status, u"paid"_s);
    // The launch is dropped after it has settled, and the window with it, so no finished payment
    // is kept.
    QTRY_COMPARE(m_order->openPaymentCount(), 0);
    QTRY_VERIFY(m_windows->last() == nullptr);
}

// The wording depends on the platform as well as on the result: a declined card reads "Try again."
// on the desktop and "Please try again." on a phone.
void TestOrderPayment::failurePaths_data()
{
    QTest::addColumn<PlatformProfile>("platform");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");

    QTest::newRow("desktop timed out") << PlatformProfile::WindowsDesktop << u"/pos/api/winderror"_s << timedOut;
    QTest::newRow("desktop declined") << PlatformProfile::WindowsDesktop << u"/pos/api/windcaveRespCardDeclined"_s
                                      << u"Card declined. Try again."_s;
    QTest::newRow("desktop cancelled") << PlatformProfile::WindowsDesktop << u"/pos/api/windcaveRespCancelled"_s
                                       << u"Payment cancelled. Please try again."_s;
    QTest::newRow("phone timed out") << PlatformProfile::Ios << u"/pos/api/winderror"_s << timedOut;
    QTest::newRow("phone declined") << PlatformProfile::Android << u"/pos/api/windcaveRespCardDeclined"_s
                                    << u"Card declined. Please try again."_s;
}

// After a failed payment the order stays placed and unpaid, and the cart is loaded again so that
// the cashier can go on from it.
void TestOrderPayment::failurePaths()
{
    QFETCH(PlatformProfile, platform);
    QFETCH(QString, path);
    QFETCH(QString, message);
    setPlatformProfileOverride(platform);
    FakePaymentWindow* window = openCardPayment();
    QVERIFY(window);
    m_customers->customerFirstName = u"Ann"_s;
    // Kept for comparison: a counter sale has no table to give back, so the free list must come
    // out unchanged.
    const QList<TableDetailsModel> freeTables = m_tables->inactiveCartTables;

    window->requestUrl(serverAddress(path + u"?order_id=1052"_s));

    const bool phone = platform != PlatformProfile::WindowsDesktop;
    QStringList expected;
    // The bar asking to wait goes first, so it neither covers the result nor takes the taps under it.
    expected << (phone ? u"pop"_s : sendingClosed);
    expected << u"popup 2 open: payment error: "_s + message << u"sound failure"_s;
    QCOMPARE(m_ui.events, expected);
    // The window goes with its launch once closed.
    const QPointer<FakePaymentWindow> watched(window);
    QTRY_VERIFY(!watched || watched->isClosed());
    // The counter's cart is reloaded with the order's table as an override; the free list gets
    // no entry.
    QTRY_COMPARE(m_server->requestsTo(u"/loadCart"_s).size(), 1);
    const RecordedRequest load = m_server->requestsTo(u"/loadCart"_s)[0];
    // The parameter must be present and empty. An optional holding an empty string differs from no
    // optional at all, so leaving the parameter out would fail.
    QCOMPARE(load.queryValue(u"table_number"_s), std::optional(QString()));
    QTRY_COMPARE(m_order->onlineCartItems->size(), 1);
    QCOMPARE(m_tables->inactiveCartTables, freeTables);
    // Nothing of the sale is cleared.
    QCOMPARE(m_customers->customerFirstName, u"Ann"_s);
    QCOMPARE(m_server->merchant().placedOrders[0].paymentStatus, u"pending"_s);
}

// The placing's refresh has already forgotten the table, so a failure has to bring back the one
// the order was launched with, in the active and the free selection alike.
void TestOrderPayment::failureRestoresTheActiveTable()
{
    // The active table's order was taken on to payment from the active-orders page.
    FakePaymentWindow* window = openActiveTableCardPayment();
    QVERIFY(window);
    // The placing's table refresh resets the active table.
    QCOMPARE(m_tables->selectedActiveTableName, TableProvider::noTableName);
    // Leaves only the reload caused by the failure to be counted below.
    m_server->clearRequests();

    window->requestUrl(serverAddress(u"/pos/api/windcaveRespCancelled"_s));

    QCOMPARE(m_tables->selectedActiveTableName, u"Table 7"_s);
    QCOMPARE(m_tables->selectedActiveTable.id, u"7"_s);
    QCOMPARE(m_tables->selectedInactiveTableName, u"Table 7"_s);
    QCOMPARE(m_tables->selectedInactiveTable.id, u"7"_s);
    // The table is added at the end of the free list, so the restored selection has an entry there
    // to point to.
    QCOMPARE(m_tables->inactiveCartTables.last().name, u"Table 7"_s);
    // A table's cart is read through the cashier endpoint, while the counter's cart in
    // failurePaths comes from "/loadCart".
    QTRY_COMPARE(m_server->requestsTo(u"/loadCart_cashier"_s).size(), 1);
    QCOMPARE(m_server->requestsTo(u"/loadCart_cashier"_s)[0].queryValue(u"table_number"_s), std::optional(u"7"_s));
    QTRY_COMPARE(m_order->onlineCartItems->size(), 1);
}

// After a timeout the order is still good, so the retry goes straight to a new window with the
// same address instead of back to the payment dialog.
void TestOrderPayment::timeoutRetryOpensANewWindowForTheSameOrder()
{
    FakePaymentWindow* first = openCardPayment();
    QVERIFY(first);
    const QUrl firstUrl = first->launchedUrl();
    first->requestUrl(serverAddress(u"/pos/api/winderror"_s));
    // The window may be deleted while the loop waits. QPointer turns null then, so the check does
    // not touch a dead object.
    const QPointer<FakePaymentWindow> watched(first);
    QTRY_VERIFY(!watched || watched->isClosed());
    QTRY_COMPARE(m_server->requestsTo(u"/loadCart"_s).size(), 1);
    m_ui.events.clear();

    m_ui.tapRetryPayment();

    QTRY_COMPARE(m_windows->windows().size(), 2);
    FakePaymentWindow* second = m_windows->last();
    QVERIFY(second && second->isOpen());
    QCOMPARE(second->launchCount(), 1);
    const DecodedPairs pairs = queryOf(second->launchedUrl());
    QCOMPARE(valueOf(pairs, u"order_id"_s), u"1052"_s);
    QCOMPARE(valueOf(pairs, u"amount"_s), u"9.00"_s);
    // The full query is the same, not just the order and the amount picked out above.
    QCOMPARE(pairs, queryOf(firstUrl));
    QCOMPARE(m_ui.events, (QStringList {u"tap Retry Payment"_s, u"sound button-16"_s, u"popup 2 closed"_s}));
    // No new order: the retry pays the same one.
    QCOMPARE(m_server->requestsTo(u"/payNow"_s).size(), 0);

    // The second window has to be live, not merely open: its result must still end the sale.
    second->requestUrl(serverAddress(u"/pos/api/windverify"_s));
    QVERIFY(m_ui.events.contains(paidBar));
}

// A declined card leads back to the payment dialog, whether the cashier taps the retry or closes
// the error, and confirming there makes a new order, unlike the retry after a timeout.
void TestOrderPayment::declinedRetryAndCloseReopenThePaymentDialog()
{
    for (const bool retry : {true, false}) {
        // The two passes also split the layouts: the retry runs on the desktop dialog, the close
        // on the mobile one.
        m_ui.mobile = !retry;
        FakePaymentWindow* window = openCardPayment();
        QVERIFY(window);
        window->requestUrl(serverAddress(u"/pos/api/windcaveRespCardDeclined"_s));
        QTRY_COMPARE(m_server->requestsTo(u"/loadCart"_s).size(), 1);
        QTRY_COMPARE(m_order->onlineCartItems->size(), 1);
        const PopupHandle error = m_ui.errorDialogs.last().handle;
        // A leftover from the earlier entry, which the reopened dialog must not show.
        m_order->changeAmount = 5;
        m_ui.events.clear();

        if (retry)
            m_ui.tapRetryPayment();
        else
            m_ui.tapErrorClose();

        const QString closed = u"popup %1 closed"_s.arg(error.id());
        // Popup ids count up by one, so the reopened dialog has the id right after the error
        // dialog's.
        const QString reopened = u"popup %1 open: payment%2"_s.arg(error.id() + 1).arg(retry ? u""_s : u" mobile"_s);
        QCOMPARE(m_ui.events,
            retry ? (QStringList {u"tap Retry Payment"_s, u"sound button-16"_s, closed, reopened})
                  : (QStringList {u"tap error close"_s, closed, reopened}));
        QCOMPARE(m_order->changeAmount, 0.0);
        // With nothing received yet, the whole 9.00 is due again.
        QCOMPARE(m_order->payLeftAmount, 9.0);
        QCOMPARE(m_windows->windows().size(), 1);

        // "Confirm" in the reopened dialog places the order anew.
        m_order->selectPaymentOption(1, m_order->paymentOptionsList.value(1));
        placeOrder();
        // The declined order stays on the server, and the new one is added to it.
        QCOMPARE(m_server->merchant().placedOrders.size(), 2);
        QTRY_COMPARE(m_windows->windows().size(), 2);
        // Starts the next pass from a fresh server and fresh providers. The framework's own
        // cleanup then takes down what the last init set up.
        cleanup();
        init();
    }
}

// Neither event says anything about the payment, so the launch ends without a result: the cart,
// total and customer stay and no dialog appears.
void TestOrderPayment::loginSuccessAndClosingByHandChangeNothing()
{
    for (const bool byHand : {false, true}) {
        FakePaymentWindow* window = openCardPayment();
        QVERIFY(window);
        m_customers->customerFirstName = u"Ann"_s;

        if (byHand)
            window->closeByHand();
        else
            window->requestUrl(serverAddress(u"/login_success"_s));

        // A sign-in address makes the provider close the window. One closed by the user must not
        // be closed a second time.
        QCOMPARE(window->closeCalls(), byHand ? 0 : 1);
        QTRY_COMPARE(m_order->openPaymentCount(), 0);
        QVERIFY(requestsSettled(*m_api));
        // Only the bar asking to wait goes.
        QCOMPARE(m_ui.events, QStringList {sendingClosed});
        QCOMPARE(m_order->onlineCartItems->size(), 1);
        QVERIFY(m_order->orderTotalModel.total);
        QCOMPARE(m_customers->customerFirstName, u"Ann"_s);
        // The server is not asked for anything either, not even the reload of the cart that
        // follows a failure.
        QCOMPARE(m_server->requests().size(), 0);
        cleanup();
        init();
    }
}

// In the addresses %1 stands for the server's host and port together, %2 for its port alone.
void TestOrderPayment::notAResultChangesNothing_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("trailing slash") << u"https://%1/pos/api/windverify/"_s;
    QTest::newRow("further segment") << u"https://%1/pos/api/windverify/done"_s;
    QTest::newRow("another host") << u"https://pay.example.net/pos/api/windverify"_s;
    // The name may lead to the same machine, but hosts are compared as written, so it is not the
    // server the page was launched from.
    QTest::newRow("same server by another name") << u"https://localhost:%2/pos/api/windverify"_s;
    QTest::newRow("plain http") << u"http://%1/pos/api/windverify"_s;
    QTest::newRow("another page") << u"https://%1/hpp/?session=7"_s;
}

void TestOrderPayment::notAResultChangesNothing()
{
    QFETCH(QString, address);
    FakePaymentWindow* window = openCardPayment();
    QVERIFY(window);

    address.replace(u"%1"_s, m_server->baseUrl()).replace(u"%2"_s, QString::number(m_server->port()));
    window->requestUrl(QUrl(address));

    QTest::qWait(20);
    // Not even the waiting bar may close, as the payment is still going on.
    QCOMPARE(m_ui.events, QStringList());
    QVERIFY(window->isOpen());
    QCOMPARE(window->closeCalls(), 0);
    QCOMPARE(m_order->onlineCartItems->size(), 1);
    // The launch still settles by the real result.
    window->requestUrl(serverAddress(u"/pos/api/windverify"_s));
    QVERIFY(m_ui.events.contains(paidBar));
}

// The first result decides. Later addresses from the same window, even a contradicting one, must
// not open a second dialog or touch the sale again.
void TestOrderPayment::aLaunchSettlesOnce()
{
    FakePaymentWindow* window = openCardPayment();
    QVERIFY(window);

    // The redirect and the load of its target, then a failure address from the same page.
    window->requestUrl(serverAddress(u"/pos/api/windverify"_s));
    window->requestUrl(serverAddress(u"/pos/api/windverify"_s));
    window->requestUrl(serverAddress(u"/pos/api/winderror"_s));

    QCOMPARE(m_ui.events, (QStringList {sendingClosed, u"popup 2 open: order placed"_s, u"sound success"_s, paidBar}));
    // Read before the wait below, as the closed window may be deleted once the event loop runs.
    QCOMPARE(window->closeCalls(), 1);
    QTest::qWait(50);
    // In particular no reload of the cart, which the timed-out address would have started on its
    // own.
    QCOMPARE(m_server->requests().size(), 0);
    QCOMPARE(m_ui.errorDialogs.size(), 0);
}

// The order is already placed when the window fails, so this must end like a failed payment with a
// retry and not like a failed placing.
void TestOrderPayment::windowThatCannotOpenOffersTheRetry()
{
    m_windows->setFailToOpen(true);
    m_customers->customerFirstName = u"Ann"_s;
    prepareSale(u"windcave"_s);
    placeOrder();
    waitForTableRefresh();
    QTRY_COMPARE(m_order->openPaymentCount(), 0);

    // Told as a failed payment: the red bar and the error dialog; the order stays placed and pending.
    QCOMPARE(m_ui.events,
        (QStringList {u"popup 1 open"_s, u"popup 1 closed"_s, u"close payment dialog"_s,
            u"bar red 1000ms: "_s + cannotOpen, u"popup 2 open: payment error: "_s + cannotOpen, u"sound failure"_s}));
    QCOMPARE(m_server->merchant().placedOrders.size(), 1);
    QCOMPARE(m_server->merchant().placedOrders[0].paymentStatus, u"pending"_s);
    // The cart is put back for the retry, and the sale's customer stays.
    QTRY_COMPARE(m_server->requestsTo(u"/loadCart"_s).size(), 1);
    QTRY_COMPARE(m_order->onlineCartItems->size(), 1);
    QCOMPARE(m_customers->customerFirstName, u"Ann"_s);

    // "Retry Payment" opens a window again for the same order, without placing a new one.
    m_windows->setFailToOpen(false);
    m_ui.tapRetryPayment();
    // The window that failed to open is counted too, so the retry's window is the second.
    QTRY_COMPARE(m_windows->windows().size(), 2);
    FakePaymentWindow* second = m_windows->last();
    QVERIFY(second && second->isOpen());
    QCOMPARE(valueOf(queryOf(second->launchedUrl()), u"order_id"_s), u"1052"_s);
    QCOMPARE(valueOf(queryOf(second->launchedUrl()), u"amount"_s), u"9.00"_s);
    // The requests were not cleared since the placing, so the one found is the original order.
    QCOMPARE(m_server->requestsTo(u"/payNow"_s).size(), 1);
    second->requestUrl(serverAddress(u"/pos/api/windverify"_s));
    QVERIFY(m_ui.events.contains(paidBar));
}

// The page address carries the user's key in its query. A window that fails to open is a likely
// place to log the address, so that path is run with debug output on.
void TestOrderPayment::pageAddressNeverLogged()
{
    QLoggingCategory::setFilterRules(u"quendry.*.debug=true"_s);
    LogCapture log;
    m_windows->setFailToOpen(true);
    prepareSale(u"windcave"_s);
    placeOrder();
    waitForTableRefresh();
    QTRY_COMPARE(m_order->openPaymentCount(), 0);
    QTRY_VERIFY(m_ui.events.contains(u"sound failure"_s));
    // Makes sure something was captured at all; with an empty log the two checks below would pass
    // without proving anything.
    QVERIFY(!log.lines().join(u'\n').isEmpty());
    QVERIFY(!log.lines().join(u'\n').contains(m_user.pos_key));
    // Looks for the script name too, so an address logged without its query is also noticed.
    QVERIFY(!log.lines().join(u'\n').contains(u"paywind"_s));
}

// A card order whose "/payNow" reply was lost, found among today's orders: its launch, its retry and
// its receipt are its own, not the previous sale's.
void TestOrderPayment::cardOrderFoundAfterALostReply()
{
    setPlatformProfileOverride(PlatformProfile::WindowsDesktop);
    AllOrdersProvider today;
    today.attach(m_api.get());
    today.detailsHoldTime = 0ms;
    // The loaders use the local provider by reference, so it has to live until their last read has
    // finished.
    m_order->setTodaysOrdersLoader([&today](Ui& context) { return today.readTodaysOrders(context); });
    m_order->setOrderDetailsLoader(
        [&today](Ui& context, QString id) { return today.readOrderDetails(context, std::move(id)); });
    // A cash sale of 9.00 before it.
    prepareSale(u"cod"_s);
    placeOrder();
    waitForTableRefresh();
    QVERIFY(requestsSettled(*m_api));
    // The earlier sale must not lend its id or its 9.00 to the card order; different numbers make
    // a mix-up visible.
    const QString previous = m_order->orderId;

    // The card sale of 13.50, placed by the server after the terminal stopped waiting for its reply.
    seedCart({}, {flatWhite(3)});
    awaitTask(m_order->loadCart(m_ui));
    m_order->selectPaymentOption(1, m_order->paymentOptionsList.value(1));
    // The terminal gives up after 500 ms while the server holds its reply for 2 s, after having
    // placed the order. The order thus exists, and the terminal has to find it by asking.
    m_api->setTransferTimeout(500ms);
    m_server->addFault(u"/payNow"_s, FakeFault::delayed(2s).afterHandling());
    placeOrder();
    QTRY_VERIFY(m_windows->last());
    const QString placed = m_server->merchant().placedOrders.last().orderId;
    QVERIFY(placed != previous);
    FakePaymentWindow* first = m_windows->last();
    QCOMPARE(valueOf(queryOf(first->launchedUrl()), u"order_id"_s), placed);
    // Three cups at 4.50; 9.00 here would be the amount of the previous sale.
    QCOMPARE(valueOf(queryOf(first->launchedUrl()), u"amount"_s), u"13.50"_s);
    // An empty OrderData stands in when there is none, so a missing order fails the comparison
    // instead of reading an empty optional.
    QCOMPARE(m_order->placedOrderData.order_data.value_or(OrderData {}).order_id, placed);

    first->requestUrl(serverAddress(u"/pos/api/winderror"_s));
    m_ui.tapRetryPayment();
    QTRY_COMPARE(m_windows->windows().size(), 2);
    FakePaymentWindow* second = m_windows->last();
    QCOMPARE(valueOf(queryOf(second->launchedUrl()), u"order_id"_s), placed);
    QCOMPARE(valueOf(queryOf(second->launchedUrl()), u"amount"_s), u"13.50"_s);
    second->requestUrl(serverAddress(u"/pos/api/windverify"_s));
    // The order-placed dialog's Print prints the card order, marked paid.
    QTRY_COMPARE(m_order->placedOrderData.order_data.value_or(OrderData {}).order_id, placed);
    QCOMPARE(m_order->placedOrderData.order_data->status, u"Paid"_s);
    // Allows longer than usual because the delayed reply may still be held, and waits for any read
    // that uses the local provider before it goes out of scope.
    QVERIFY(requestsSettled(*m_api, 5000));
}

// One row for each kind of handling: a paid result, one with a direct retry and one that would
// reopen the payment dialog.
void TestOrderPayment::resultAfterASignOutIsLeftToTheServer_data()
{
    QTest::addColumn<QString>("result");
    QTest::newRow("paid") << u"/pos/api/windverify"_s;
    QTest::newRow("timed out") << u"/pos/api/winderror"_s;
    QTest::newRow("declined") << u"/pos/api/windcaveRespCardDeclined"_s;
}

// The cashier signs out with the card window open and a waiter signs in: the page's result touches
// neither the waiter's cart and table nor offers him the old order's retry.
void TestOrderPayment::resultAfterASignOutIsLeftToTheServer()
{
    QFETCH(QString, result);
    setPlatformProfileOverride(PlatformProfile::WindowsDesktop);
    FakePaymentWindow* window = openActiveTableCardPayment();
    QVERIFY(window);
    // The first user's own requests are finished before the sign-out, so that none of them can be
    // counted against the next user.
    QVERIFY(requestsSettled(*m_api));

    awaitTask(LocalDatabase::signOut());
    // Each provider drops its part of the old session before the next user signs in. The window is
    // left open on purpose: its launch outlives the session that started it.
    m_order->clearCartLocally();
    m_order->clearActiveCartLocally();
    m_order->logout();
    m_tables->logout();
    m_customers->logout();
    signIn(u"waiter.bob"_s);
    m_server->clearRequests();
    m_ui.events.clear();

    window->requestUrl(serverAddress(result));

    // The window is still closed, so the old page does not stay on the new user's screen.
    QTRY_VERIFY(window->closeCalls() > 0);
    QVERIFY(requestsSettled(*m_api));
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(m_ui.events.isEmpty());
    QCOMPARE(m_tables->selectedInactiveTableName, TableProvider::noTableName);
    QCOMPARE(m_tables->selectedActiveTableName, TableProvider::noTableName);
    // No retry was launched for the earlier user's order.
    QCOMPARE(m_windows->windows().size(), 1);
}

// Runs with a QCoreApplication only; the windows are fakes and the Ui just records, so no display
// is needed.
QTEST_GUILESS_MAIN(TestOrderPayment)
#include "tst_order_payment.moc"
