// Today's orders on a real main window under offscreen, against the fake merchant server over TLS and two fake
// raw-port printers: a cashier's sale listed with its count and total, its details with the add-on rows in the
// server's order, "Print" on every saved printer, the pull that reloads the list, and the pages' pictures.

#include "data/local_database.h"
#include "model/json.h"
#include "net/api_client.h"
#include "net/current_base_url.h"
#include "platform/device_info.h"
#include "platform/platform_profile.h"
#include "printing/transport/printer_connection.h"
#include "providers/all_orders_provider.h"
#include "providers/audio_feedback.h"
#include "providers/cat_item_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/printer_provider.h"
#include "providers/table_provider.h"
#include "support/await_task.h"
#include "support/fake_merchant_server.h"
#include "support/fake_printer.h"
#include "support/recording_ui.h"
#include "support/screen_finders.h"
#include "support/server_carts.h"
#include "support/signed_in_terminal.h"
#include "view/checkout/cart_helper.h"
#include "view/checkout/payment_dialog.h"
#include "view/common_helper.h"
#include "view/main_window.h"
#include "view/message_bar.h"
#include "view/orders/all_orders_page.h"
#include "view/orders/order_details_items.h"
#include "view/orders/order_details_page.h"
#include "view/orders/pull_to_refresh.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Must match the dialog's text letter for letter, as printWithoutSavedPrinters compares the whole
// string.
const QString noPrinters = u"No saved printers found. Please add a printer."_s;

// The price stays text, as the cart line carries it. The group id also goes into the group's name,
// so group "30" is called "Extras 30".
FakeCartAddon addon(const QString& group, const QString& id, const QString& name, const QString& price, qint64 qty)
{
    return {group, id, name, u"Extras "_s + group, price, qty};
}

// Takes only the labels that visible() finds, so one that is hidden does not count. The header
// check passes an empty name to get the labels of several cells at once.
QStringList labelTexts(QWidget* root, const QString& name)
{
    QStringList texts;
    for (QLabel* label : visible<QLabel>(root, name))
        texts << label->text();
    return texts;
}

QString labelText(QWidget* root, const QString& name)
{
    auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : u"<none>"_s;
}

// Builds a line from two JSON objects, both keyed by add-on group: the choices as "id|price|name"
// texts, and the quantities that belong to them by position.
CartItem lineWith(const char* subItem, const char* addonQty)
{
    CartItem line;
    line.sub_item = toBoxMap(parseJson(subItem).as_object());
    line.addon_qty = toBoxMap(parseJson(addonQty).as_object());
    return line;
}

} // namespace

// Lets QTest keep these types in a data table, for addColumn and QFETCH. The macro has to stand at
// global scope, so it cannot move into the unnamed namespace above.
Q_DECLARE_METATYPE(CartItem)
Q_DECLARE_METATYPE(QList<orderdetails::AddonRow>)

class TestOrdersPages : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs initTestCase once, but init and cleanup around each test and each data row, so
    // the plain text tests below also get a fresh server, window and sign-in.
    void initTestCase();
    void init();
    void cleanup();

    void capitalCase_data();
    void capitalCase();
    void addonRows_data();
    void addonRows();
    void totalRows();

    void saleListedOpenedAndPrintedOnEveryPrinter();
    void measuredLineShowsItsAmount();
    void firstOpenShowsNothingYet();
    void failedDetailsLoadOpensNothing();
    void pullPastTheTopRefreshes();
    void printWithoutSavedPrinters();
    void screenshots();

private:
    // Saves for the user in m_user, so it works only after init has signed in.
    void savePrinter(const QString& name, const QString& address);
    // A sale on the counter's cart with add-ons of three groups, paid in cash through the payment dialog.
    void placeSale();
    // The argument is the number of cart lines expected on the server, checked before paying.
    void payForCart(qsizetype lines);
    // The side menu's entry: the list load started, the page pushed at once.
    AllOrdersPage* openAllOrders();
    void setPhone(bool phone);
    // The device part of the key under which a cart is seeded. It holds the signed-in user's id,
    // so it is right only after init.
    QString ownDevice() const { return deviceIdentifier() + u'_' + m_user.pos_user_id; }

    // cleanup takes down the objects that refer to others in a fixed order. The server, the API
    // client and the two fake printers stay until the next init replaces them.
    std::unique_ptr<SignedInTerminal> m_terminal;
    std::unique_ptr<FakeMerchantServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<ConnectivityProvider> m_connectivity;
    std::unique_ptr<TableProvider> m_tables;
    std::unique_ptr<CatItemProvider> m_catalogue;
    std::unique_ptr<CustomerInfoProvider> m_customers;
    std::unique_ptr<OrderProvider> m_order;
    std::unique_ptr<AllOrdersProvider> m_orders;
    std::unique_ptr<FakeEscPosPrinter> m_front;
    std::unique_ptr<FakeEscPosPrinter> m_back;
    std::unique_ptr<PrinterConnection> m_connection;
    std::unique_ptr<PrinterProvider> m_printers;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<CartHelper> m_helper;
    // The recording player installed in init writes into this list through a pointer, so the list
    // must outlive that player's use.
    QStringList m_sounds;
    UserDetailsModel m_user;
};

void TestOrdersPages::initTestCase()
{
    // Without the slide, a message bar is at its place at once and no check or picture catches it
    // halfway.
    MessageBar::setSlideDuration(0ms);
    // QFontInfo tells the family really used, not the one asked for. If the platform has no such
    // font, the run stops here instead of failing later on text sizes and pictures.
    const QFontInfo resolved(fontOf(18, 600));
    QVERIFY2(QFontDatabase::families().contains(resolved.family()), qPrintable(resolved.family()));
}

void TestOrdersPages::init()
{
    QLoggingCategory::setFilterRules(u"quendry.*.debug=false"_s);
    setPlatformProfileOverride(PlatformProfile::WindowsDesktop);
    // A fixed computer name keeps what is derived from it the same on every machine that runs the
    // tests.
    setComputerNameSourceForTesting([] { return u"till-1.shop"_s; });
    m_terminal = std::make_unique<SignedInTerminal>();
    QVERIFY(m_terminal->isValid());

    FakeMerchant merchant = testMerchant();
    merchant.categories = {{u"3"_s, u"Coffee"_s}};
    // The ids and prices agree with the lines that placeSale puts in the cart: 41 at 4.50 and 42
    // at 16.50.
    merchant.items = {{u"41"_s, u"3"_s, u"Flat white"_s, u"4.50"_s}, {u"42"_s, u"3"_s, u"Banana bread"_s, u"16.50"_s}};
    // Cash is the single payment option, so payForCart can take the first payment tile and expect
    // "cod".
    merchant.paymentOptions = {{u"cod"_s, u"Cash"_s, QString()}};
    m_server = std::make_unique<FakeMerchantServer>(merchant);
    QVERIFY(m_server->isListening());
    m_api = std::make_unique<ApiClient>();
    // The client has to know the fake server's own certificate authority, or the TLS handshake
    // would be refused.
    m_api->addCaCertificates({m_server->caCertificate()});
    setCurrentBaseUrl(m_server->baseUrl());

    m_connectivity = std::make_unique<ConnectivityProvider>();
    m_connectivity->changeConnectivityStatus(true);
    m_tables = std::make_unique<TableProvider>();
    m_catalogue = std::make_unique<CatItemProvider>();
    m_customers = std::make_unique<CustomerInfoProvider>();
    // The order and table providers point to each other, so both must exist before either is
    // attached.
    m_order = std::make_unique<OrderProvider>();
    m_order->attach(m_api.get(), m_tables.get(), m_catalogue.get(), m_customers.get());
    m_tables->attach(m_api.get(), m_order.get());
    m_orders = std::make_unique<AllOrdersProvider>();
    m_orders->attach(m_api.get());
    m_orders->detailsHoldTime = 100ms;

    m_front = std::make_unique<FakeEscPosPrinter>();
    // No port is given, so the system picks a free one, which the second printer and the
    // connection then reuse.
    QVERIFY(m_front->listen(QHostAddress(u"127.0.0.1"_s)));
    m_back = std::make_unique<FakeEscPosPrinter>();
    QVERIFY(m_back->listen(QHostAddress(u"127.0.0.2"_s), m_front->port()));
    m_connection = std::make_unique<PrinterConnection>(PrinterConnection::Options {m_front->port(), 2s, {}});
    m_printers = std::make_unique<PrinterProvider>();
    m_printers->setPrinterConnection(m_connection.get());

    m_window = std::make_unique<MainWindow>();
    m_window->resize(1280, 800);
    MainWindow& window = *m_window;
    // An empty page at the bottom of the stack, which the back arrow of the list returns to.
    m_window->registerScreen(u"Home"_s, [](const Route&) { return new QWidget; });
    // The pages keep references to the window and the providers, which is why cleanup destroys the
    // window before any provider.
    m_window->registerScreen(u"AllOrdersPage"_s,
        [this, &window](const Route&) { return new AllOrdersPage(window, *m_orders, *m_connectivity); });
    // The phone forms are screens of their own. openAllOrders picks the name by the window's width
    // class at the time of the push.
    m_window->registerScreen(u"AllOrdersPageMobile"_s,
        [this, &window](const Route&) { return new AllOrdersPageMobile(window, *m_orders, *m_connectivity); });
    m_window->registerScreen(u"OrderDetailsPage"_s, [this, &window](const Route&) {
        return new OrderDetailsPage(window, *m_orders, *m_printers, *m_connectivity);
    });
    m_window->registerScreen(u"OrderDetailsPageMobile"_s, [this, &window](const Route&) {
        return new OrderDetailsPageMobile(window, *m_orders, *m_printers, *m_connectivity);
    });
    m_window->push({u"Home"_s, {}});
    m_window->show();
    m_helper = std::make_unique<CartHelper>(*m_window, *m_order, *m_tables, *m_printers);
    // The helper is looked up at each call, not stored, so the window never keeps a pointer to one
    // that was replaced.
    m_window->setCartHelper([this] { return m_helper.get(); });

    m_sounds.clear();
    RecordingSoundPlayer::install(&m_sounds);
    // Comes last: signing in needs the server's merchant and the terminal made above, and the cart
    // key and saved printers need the user it returns.
    m_user = SignedInTerminal::signIn(m_server->merchant(), u"cashier.amy"_s);
}

void TestOrdersPages::cleanup()
{
    // The window goes first, and its pages with it, as they refer to the helper's providers and to
    // the printers.
    m_window.reset();
    m_helper.reset();
    // An answer still on its way could resume code of a provider that is gone, so the providers
    // wait until no request is open.
    QTRY_COMPARE(m_api->requestsInFlight(), 0);
    m_orders.reset();
    m_order.reset();
    m_tables.reset();
    m_customers.reset();
    m_catalogue.reset();
    // The provider holds a plain pointer to the connection, so it must go before it.
    m_printers.reset();
    m_connection.reset();
    m_connectivity.reset();
    // Takes the recording player out, so nothing writes to m_sounds between tests.
    AudioFeedback::setAudioPlayer(nullptr);
    m_terminal.reset();
    // The name source and the platform profile are global. Left in place, they would carry over
    // past this test.
    setComputerNameSourceForTesting({});
    resetPlatformProfileOverride();
}

// The address is all that tells the two printers apart; the port comes from the connection made in
// init.
void TestOrdersPages::savePrinter(const QString& name, const QString& address)
{
    PrinterDataModel printer;
    printer.deviceName = name;
    printer.address = address;
    printer.typePrinter = MyPrinterType::network;
    awaitTask(LocalDatabase::savePrinterForASpecificUser(m_user.pos_user_id, printer));
}

void TestOrdersPages::setPhone(bool phone)
{
    m_window->resize(phone ? QSize(400, 800) : QSize(1280, 800));
    // A failed check in a helper returns from the helper only, and the calling test goes on. This
    // holds for placeSale and payForCart as well.
    QCOMPARE(m_window->isMobile(), phone);
}

void TestOrdersPages::placeSale()
{
    FakeCartLine coffee = coffeeLine(u"0"_s, u"41"_s, u"Flat white"_s, 2, 4.5);
    coffee.cookingRef = u"Extra hot"_s;
    // Group 4 comes twice with group 12 between. The details page must show Caramel right after
    // Vanilla, which proves the choices are gathered by group and the groups keep the order in
    // which they first came.
    coffee.addons = {addon(u"30"_s, u"301"_s, u"Oat milk"_s, u"0.75"_s, 1),
        addon(u"4"_s, u"41"_s, u"Vanilla"_s, u"0.50"_s, 2), addon(u"12"_s, u"121"_s, u"Extra shot"_s, u"1.00"_s, 1),
        addon(u"4"_s, u"42"_s, u"Caramel"_s, u"0.50"_s, 1)};
    seedServerCart(m_server->merchant(), FakeCartKey {ownDevice(), {}}, m_user.pos_user_id,
        {coffee, coffeeLine(u"1"_s, u"42"_s, u"Banana bread"_s, 1, 16.5)});
    payForCart(2);
}

// Pays the server's cart in cash and closes the order-placed dialog.
void TestOrdersPages::payForCart(qsizetype lines)
{
    // The cart was seeded behind the app's back, so the provider has to fetch it before there is
    // anything to pay.
    awaitTask(m_order->loadCart(*m_window));
    QCOMPARE(m_order->onlineCartItems->size(), lines);
    // The whole total is left to pay; an order without a total counts as 0.
    m_order->payLeftAmount = m_order->orderTotalModel.total.value_or(0);

    const PopupHandle payment = m_window->createPaymentPopup();
    auto* dialog = m_window->popupContent(payment)->findChild<PaymentDialog*>();
    QVERIFY(dialog);
    // Two waits, because the options arrive from the server first and the tiles are built from
    // them afterwards.
    QTRY_VERIFY(!m_order->paymentOptionsList.isEmpty());
    QTRY_VERIFY(!dialog->findChildren<QWidget*>(u"paymentTile"_s).isEmpty());
    QTest::mouseClick(dialog->findChildren<QWidget*>(u"paymentTile"_s).first(), Qt::LeftButton);
    QCOMPARE(m_order->paymentProvider, u"cod"_s);
    // Enough for either cart used here: 28.75 from placeSale and 13.00 from the measured line
    // test.
    QTest::keyClicks(dialog->findChild<QLineEdit*>(u"receivedField"_s), u"50"_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"paymentConfirm"_s), Qt::LeftButton);
    QTRY_VERIFY(shownDialog(*m_window, u"orderSuccessPopup"_s));
    QTest::mouseClick(
        shownDialog(*m_window, u"orderSuccessPopup"_s)->findChild<QPushButton*>(u"dialogClose"_s), Qt::LeftButton);
    // The closed dialog must really be gone, or it would lie over the window when the test goes on
    // to click.
    QTRY_VERIFY(!shownDialog(*m_window, u"orderSuccessPopup"_s));
    // Exactly one order may exist, so a test can pay only once. screenshots therefore places its
    // sale before the loop over the two forms.
    QCOMPARE(m_server->merchant().placedOrders.size(), 1);
    // Lets the requests that follow a sale finish, so they do not mix with the requests a test
    // counts or makes fail.
    QTRY_COMPARE(m_api->requestsInFlight(), 0);
}

AllOrdersPage* TestOrdersPages::openAllOrders()
{
    // The pointers are parameters, not captures, because a coroutine copies its parameters into
    // its own frame, while captures live only as long as the lambda object.
    awaitTask([](AllOrdersProvider* orders, MainWindow* window) -> QCoro::Task<bool> {
        // As the side menu does: the load goes, the page comes at once.
        QCoro::Task<QList<OrdersModel>> loading = orders->getAllOrdersOfTodayForCashier(*window);
        // The push stands before the co_await on purpose: the page is made while the load is
        // running and has to take in the answer later.
        window->push({window->isMobile() ? u"AllOrdersPageMobile"_s : u"AllOrdersPage"_s, {}});
        co_await std::move(loading);
        co_return true;
    }(m_orders.get(), m_window.get()));
    // Null if another page is on top, so callers check it. The phone page passes the cast too, as
    // screenshots relies on.
    return qobject_cast<AllOrdersPage*>(m_window->currentPage());
}

void TestOrdersPages::capitalCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Nothing marks a word boundary here, so the text stays one word and is not split into "Dine
    // In".
    QTest::newRow("one word") << u"dinein"_s << u"Dinein"_s;
    QTest::newRow("underscore") << u"dine_in"_s << u"Dine In"_s;
    QTest::newRow("camel case") << u"takeAway"_s << u"Take Away"_s;
    QTest::newRow("capitals") << u"DINE_IN"_s << u"Dine In"_s;
    // In a run of capitals the last one starts the next word: "HTTPServer" splits into "HTTP" and
    // "Server", and then all but the first letter of each word becomes small.
    QTest::newRow("capital run before a word") << u"HTTPServer"_s << u"Http Server"_s;
    // A digit stays with the word before it, and the capital after it starts a new one.
    QTest::newRow("digit before capital") << u"table7Patio"_s << u"Table7 Patio"_s;
    QTest::newRow("apostrophe kept, runs dropped") << u"--chef's  pick--"_s << u"Chef's Pick"_s;
    QTest::newRow("empty") << u""_s << u""_s;
}

void TestOrdersPages::capitalCase()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(orderdetails::capitalCase(text), expected);
}

void TestOrdersPages::addonRows_data()
{
    using orderdetails::AddonRow;
    QTest::addColumn<CartItem>("line");
    QTest::addColumn<QList<AddonRow>>("rows");
    // Quantities and choices pair by position within a group: in "4" the quantities 2 and 1 go to
    // Vanilla and Caramel. The amount is price times quantity, 2 x 0.50 = 1.00.
    QTest::newRow("groups in key order, k-th quantity with k-th choice")
        << lineWith(R"({"30":["301|0.75|Oat milk"],"4":["41|0.50|Vanilla","42|0.50|Caramel"]})",
               R"({"30":["1"],"4":["2","1"]})")
        << QList<AddonRow> {{u"1 x $0.75 Oat milk"_s, u"$0.75"_s}, {u"2 x $0.50 Vanilla"_s, u"$1.00"_s},
               {u"1 x $0.50 Caramel"_s, u"$0.50"_s}};
    // A group may also be an object instead of a list. Only its first entry counts, and the
    // bracket at the end of the name is dropped: 3 x 1.50 = 4.50, with no row for "72".
    QTest::newRow("object values: only the first") << lineWith(R"({"7":{"a":"71|1.50|Extra cheese]","b":"72|9|No"}})",
        R"({"7":{"a":"3","b":"1"}})") << QList<AddonRow> {{u"3 x $1.50 Extra cheese"_s, u"$4.50"_s}};
    // As binary doubles, 3 x 0.10 is slightly more than 0.30, so the amount must be rounded to two
    // decimals.
    QTest::newRow("three at 0.10") << lineWith(R"({"1":["11|0.10|Sugar"]})", R"({"1":["3"]})")
                                   << QList<AddonRow> {{u"3 x $0.10 Sugar"_s, u"$0.30"_s}};
    // The label keeps the quantity as written, "1.5", while the amount takes it as 0.
    QTest::newRow("a quantity that is no whole number counts 0") << lineWith(
        R"({"1":["11|2.00|Syrup"]})", R"({"1":["1.5"]})") << QList<AddonRow> {{u"1.5 x $2.00 Syrup"_s, u"$0.00"_s}};
    // A choice without price and name leaves both blank and costs 0.00. The second quantity has no
    // choice to go with, so it makes no row.
    QTest::newRow("more quantities than choices, short choice")
        << lineWith(R"({"1":["11"]})", R"({"1":["1","2"]})") << QList<AddonRow> {{u"1 x $ "_s, u"$0.00"_s}};
    // The quantities decide how many rows there are, so a choice alone shows nothing.
    QTest::newRow("a group without quantities shows none")
        << lineWith(R"({"1":["11|1|Jam"]})", R"({})") << QList<AddonRow> {};
}

void TestOrdersPages::addonRows()
{
    QFETCH(CartItem, line);
    QFETCH(QList<orderdetails::AddonRow>, rows);
    QCOMPARE(orderdetails::addonRows(line, u"$"_s), rows);
}

void TestOrdersPages::totalRows()
{
    using orderdetails::TotalRow;
    OrderDataModel order;
    // Both parts are optional in the record and must be set before their fields are filled.
    order.data = OrderRawData {};
    order.total_details = TotalDetails {};
    order.total_details->subtotal = u"$20.00"_s;
    order.total_details->less_voucher = u"$2.00"_s;
    // The amount comes with the dollar sign as an HTML entity, and the tax row must show it as
    // "$".
    order.total_details->tax = TaxModel {u"&#36;1.50"_s, u"GST"_s};
    order.data->voucher_code = u"SAVE10"_s;
    order.data->voucher_type = u"10%"_s;
    // "0.00" still makes a points row, unlike the spellings of zero in the loop below.
    order.data->points_discount = u"0.00"_s;
    // Packaging is brought to two decimals, "2.5" to "2.50", and shown without the currency sign.
    order.data->packaging = u"2.5"_s;
    QCOMPARE(orderdetails::totalRows(order, u"$"_s),
        (QList<TotalRow> {{u"voucherRow"_s, u"Less Voucher (SAVE10) - 10%"_s, u"$2.00"_s},
            {u"pointsRow"_s, u"Points "_s, u"($0.00)"_s}, {u"subtotalRow"_s, u"Subtotal"_s, u"$20.00"_s},
            {u"packagingRow"_s, u"Packaging charge"_s, u"2.50"_s}, {u"taxRow"_s, u"GST"_s, u"$1.50"_s}}));

    // A fixed voucher, no points, no packaging, no tax label.
    order.data->voucher_type = u"fixed"_s;
    // The tax amount stays set, so it is the empty label alone that drops the tax row.
    order.total_details->tax.tax_label.clear();
    for (const QString& none : {u"0.0000"_s, u"0.0"_s, u"0"_s, u""_s}) {
        order.data->points_discount = none;
        // The round with the empty points text tries the word "null" for packaging, which must
        // hide the row too.
        order.data->packaging = none == u"" ? u"null"_s : none;
        QCOMPARE(orderdetails::totalRows(order, u"$"_s),
            (QList<TotalRow> {{u"voucherRow"_s, u"Less Voucher (SAVE10)"_s, u"$2.00"_s},
                {u"subtotalRow"_s, u"Subtotal"_s, u"$20.00"_s}}));
    }

    // The empty order record: only the subtotal row, blank.
    QCOMPARE(orderdetails::totalRows(OrderDataModel {}, u"$"_s),
        (QList<TotalRow> {{u"subtotalRow"_s, u"Subtotal"_s, QString()}}));

    // The unit is the second field of the price, "kg", and the amount is the variable price, not
    // the quantity of 1.
    CartItem measured;
    measured.qty = u"1"_s;
    measured.price = u"10.00|kg|3"_s;
    measured.variable_price = u"1.5"_s;
    QCOMPARE(orderdetails::quantityText(measured), u"1.5 kg"_s);
    // A variable price of 0 means no measured amount, so the plain quantity is shown.
    measured.variable_price = u"0"_s;
    QCOMPARE(orderdetails::quantityText(measured), u"1"_s);
    measured.variable_price = u"2"_s;
    // A price without fields gives no unit, and the space before the unit remains.
    measured.price = u"10.00"_s;
    QCOMPARE(orderdetails::quantityText(measured), u"2 "_s);
}

void TestOrdersPages::saleListedOpenedAndPrintedOnEveryPrinter()
{
    placeSale();
    const QString id = m_server->merchant().placedOrders.first().orderId;
    // Saved only after the sale, so the print jobs counted below come from the "Print" button.
    savePrinter(u"Front counter"_s, u"127.0.0.1"_s);
    savePrinter(u"Bar"_s, u"127.0.0.2"_s);

    AllOrdersPage* list = openAllOrders();
    QVERIFY(list);
    QVERIFY(!list->isPhoneForm());
    // 2 x 4.50 with 3.25 of add-ons, and 16.50.
    QCOMPARE(list->totalSalesText(), u"Total sales: 1"_s);
    QCOMPARE(list->totalAmountText(), u"Total sales (amount): $ 28.75"_s);
    // The rows may be built a little after the load has ended, hence the wait.
    QTRY_COMPARE(visible<QWidget>(list, u"BottomRowAllOrders"_s).size(), 1);
    QWidget* row = visible<QWidget>(list, u"BottomRowAllOrders"_s).first();
    QCOMPARE(labelText(row, u"cell0"_s), id);
    QCOMPARE(labelText(row, u"cell1"_s), u"Walk-in"_s);
    // Counts pieces, not lines: 2 coffees and 1 bread.
    QCOMPARE(labelText(row, u"cell2"_s), u"3 items"_s);
    QCOMPARE(labelTexts(visible<QWidget>(list, u"TopRowAllOrders"_s).value(0), {}).mid(0, 3),
        (QStringList {u"Order ID"_s, u"Customer"_s, u"Information"_s}));

    // Only the arrow opens the order; its page comes once the order has loaded.
    QTest::mouseClick(row->findChild<QLabel*>(u"cell0"_s), Qt::LeftButton);
    QCOMPARE(m_server->requestsTo(u"/getOrderDetails"_s).size(), 0);
    QTest::mouseClick(row->findChild<QToolButton*>(u"openOrder"_s), Qt::LeftButton);
    // The popup stands while the order loads and must be gone by the time its page is on top.
    QCOMPARE(m_window->popupCount(), 1);
    QTRY_VERIFY(qobject_cast<OrderDetailsPage*>(m_window->currentPage()));
    QCOMPARE(m_window->popupCount(), 0);
    auto* details = qobject_cast<OrderDetailsPage*>(m_window->currentPage());
    QCOMPARE(labelText(details, u"orderReference"_s), u"Reference #"_s + id);
    QCOMPARE(labelText(details, u"orderNumber"_s), u"Order #"_s + id);
    QCOMPARE(labelText(details, u"orderDelivery"_s), u"Dine In Customer"_s);
    QTRY_COMPARE(labelTexts(details, u"lineName"_s), (QStringList {u"Flat white"_s, u"Banana bread"_s}));
    // The line price includes the add-ons, 9.00 + 3.25, although they are also listed below it.
    QCOMPARE(labelTexts(details, u"linePrice"_s), (QStringList {u"$12.25"_s, u"$16.50"_s}));
    QCOMPARE(labelTexts(details, u"lineQty"_s), (QStringList {u"Qty : 2"_s, u"Qty : 1"_s}));
    // The bread has no cooking note, so it must show no label at all, not an empty one.
    QCOMPARE(labelTexts(details, u"lineCookingRef"_s), QStringList {u"Cooking Ref: Extra hot"_s});
    // The groups as the server keeps them: "30", "4", "12", not sorted.
    QCOMPARE(labelTexts(details, u"addonText"_s),
        (QStringList {
            u"1 x $0.75 Oat milk"_s, u"2 x $0.50 Vanilla"_s, u"1 x $0.50 Caramel"_s, u"1 x $1.00 Extra shot"_s}));
    QCOMPARE(labelTexts(details, u"addonAmount"_s), (QStringList {u"$0.75"_s, u"$1.00"_s, u"$0.50"_s, u"$1.00"_s}));
    QCOMPARE(labelText(details, u"totalValue"_s), u"$28.75"_s);

    // Drops the sounds of the sale, so the first one left is that of the "Print" click.
    m_sounds.clear();
    QTest::mouseClick(details->printButton(), Qt::LeftButton);
    QTRY_COMPARE(m_front->jobs().size(), 1);
    QTRY_COMPARE(m_back->jobs().size(), 1);
    QTRY_VERIFY(!details->isPrinting());
    // Gives a second job time to arrive, so that a receipt printed twice on one printer is
    // noticed.
    QTest::qWait(100);
    QCOMPARE(m_front->jobs().size(), 1);
    QCOMPARE(m_back->jobs().size(), 1);
    const QByteArray receipt = m_front->jobs().first();
    QCOMPARE(m_back->jobs().first(), receipt);
    QVERIFY2(receipt.contains("Flat white") && receipt.contains("Banana bread"), receipt.constData());
    QVERIFY(receipt.contains(id.toUtf8()));
    QCOMPARE(m_sounds.value(0), u"sound button-16"_s);

    // Back to the list, and back again to the screen below.
    QTest::mouseClick(details->findChild<QToolButton*>(u"appbarBack"_s), Qt::LeftButton);
    // Compares the pointer: the list page was kept under the details and not built anew.
    QCOMPARE(m_window->currentPage(), list);
    QTest::mouseClick(list->findChild<QToolButton*>(u"appbarBack"_s), Qt::LeftButton);
    QCOMPARE(m_window->routes().last().name, u"Home"_s);
}

// A line sold by measure shows the amount sold and its unit, which the server keeps in the line as it
// was added (the size name is the price's second field), not the count of one it keeps for such a line.
void TestOrdersPages::measuredLineShowsItsAmount()
{
    // One line of 0.5 kg at 9.00. The price is that of the whole line, so the page must show $9.00
    // and not half of it.
    FakeCartLine olives = deliLine(u"0"_s, u"601"_s, u"Marinated Olives"_s, 1, 9.0);
    olives.sizeWords = u"kg"_s;
    olives.sizeId = 7;
    olives.variablePrice = u"0.5"_s;
    seedServerCart(m_server->merchant(), FakeCartKey {ownDevice(), {}}, m_user.pos_user_id,
        {olives, deliLine(u"1"_s, u"602"_s, u"Sourdough"_s, 1, 4.0)});
    payForCart(2);
    savePrinter(u"Front counter"_s, u"127.0.0.1"_s);

    AllOrdersPage* list = openAllOrders();
    QVERIFY(list);
    QTRY_COMPARE(visible<QWidget>(list, u"BottomRowAllOrders"_s).size(), 1);
    QTest::mouseClick(visible<QWidget>(list, u"BottomRowAllOrders"_s).first()->findChild<QToolButton*>(u"openOrder"_s),
        Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<OrderDetailsPage*>(m_window->currentPage()));
    auto* details = qobject_cast<OrderDetailsPage*>(m_window->currentPage());
    QTRY_COMPARE(labelTexts(details, u"lineName"_s), (QStringList {u"Marinated Olives"_s, u"Sourdough"_s}));
    QCOMPARE(labelTexts(details, u"lineQty"_s), (QStringList {u"Qty : 0.5 kg"_s, u"Qty : 1"_s}));
    QCOMPARE(labelTexts(details, u"linePrice"_s), (QStringList {u"$9.00"_s, u"$4.00"_s}));

    QTest::mouseClick(details->printButton(), Qt::LeftButton);
    QTRY_COMPARE(m_front->jobs().size(), 1);
    // The receipt has the measured amount in the quantity's place as well.
    QVERIFY2(m_front->jobs().first().contains("0.5 x Marinated Olives"), m_front->jobs().first().constData());
}

void TestOrdersPages::firstOpenShowsNothingYet()
{
    // Pushes the page directly, without the load that openAllOrders starts.
    m_window->push({u"AllOrdersPage"_s, {}});
    auto* list = qobject_cast<AllOrdersPage*>(m_window->currentPage());
    QVERIFY(list);
    QCOMPARE(list->totalSalesText(), u"Total sales: 0"_s);
    // The two spaces are right: the currency sign between them is still empty before the first
    // load.
    QCOMPARE(list->totalAmountText(), u"Total sales (amount):  0.00"_s);
    QCOMPARE(visible<QWidget>(list, u"TopRowAllOrders"_s).size(), 1);
    QVERIFY(visible<QWidget>(list, u"BottomRowAllOrders"_s).isEmpty());
    // The page itself loads nothing.
    QTest::qWait(50);
    QVERIFY(m_server->requestsTo(u"/getallOrderslisttodaybycashier"_s).isEmpty());
}

void TestOrdersPages::failedDetailsLoadOpensNothing()
{
    placeSale();
    AllOrdersPage* list = openAllOrders();
    QVERIFY(list);
    // Set after the list has loaded, on the path of the details only, so the list is there to
    // click on.
    m_server->addFault(u"/getOrderDetails"_s, FakeFault::withStatus(500));
    QTest::mouseClick(list->findChild<QToolButton*>(u"openOrder"_s), Qt::LeftButton);
    // The sale's own bar may still be showing above it.
    QTRY_VERIFY(barTexts(*m_window).contains(
        u"Something went wrong while fetching order details. Please check internet connectivity & try again."_s));
    QTRY_COMPARE(m_window->popupCount(), 0);
    // Waits on after the popup has closed, so a page pushed late would still be caught.
    QTest::qWait(100);
    QCOMPARE(m_window->currentPage(), list);
}

void TestOrdersPages::pullPastTheTopRefreshes()
{
    // Opened before the sale, so the list starts empty and only the refresh can bring in the
    // order.
    AllOrdersPage* list = openAllOrders();
    QVERIFY(list);
    QCOMPARE(m_server->requestsTo(u"/getallOrderslisttodaybycashier"_s).size(), 1);
    placeSale();
    m_window->setFocus();
    PullToRefresh* pull = list->list();
    QWidget* viewport = pull->viewport();

    // A drag down from the top: pulled, then ready, then released.
    QTest::mousePress(viewport, Qt::LeftButton, {}, {200, 40});
    // 30 pixels down, which is still short of the trigger distance.
    QTest::mouseMove(viewport, {200, 70});
    QCOMPARE(pull->headerText(), u"Pull to refresh"_s);
    // The distance counts from the press at 40, so this is 10 pixels past the trigger.
    QTest::mouseMove(viewport, {200, 40 + PullToRefresh::triggerDistance + 10});
    QCOMPARE(pull->headerText(), u"Release ready"_s);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, {200, 40 + PullToRefresh::triggerDistance + 10});
    QCOMPARE(pull->headerText(), u"Refreshing..."_s);
    QVERIFY(pull->lastUpdatedText().startsWith(u"Last updated at "_s));
    // The refresh waits a second before it asks the server.
    QTest::qWait(300);
    // Still the one request from opening the page, although the header already says it is
    // refreshing.
    QCOMPARE(m_server->requestsTo(u"/getallOrderslisttodaybycashier"_s).size(), 1);
    QTRY_COMPARE(pull->headerText(), u"Succeeded"_s);
    QCOMPARE(m_server->requestsTo(u"/getallOrderslisttodaybycashier"_s).size(), 2);
    QCOMPARE(list->totalSalesText(), u"Total sales: 1"_s);
    QCOMPARE(pull->lastUpdatedText(), u"Last updated at "_s + QTime::currentTime().toString(u"H:mm"_s));

    // A short drag goes back without a refresh.
    QTRY_COMPARE(pull->state(), PullToRefresh::State::Idle);
    QTest::mousePress(viewport, Qt::LeftButton, {}, {200, 40});
    QTest::mouseMove(viewport, {200, 60});
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, {200, 60});
    QCOMPARE(pull->state(), PullToRefresh::State::Idle);

    // The mouse wheel turned up at the top, a refresh answered with code 2: the rows stay, the bar says why.
    m_server->addFault(
        u"/getallOrderslisttodaybycashier"_s, FakeFault::withBody(R"({"code":2,"msg":"Nothing","details":{}})"));
    // One notch is 120 units of angle. The three add up to the trigger distance, and since a wheel
    // has no release, the refresh then starts by itself.
    for (int notch = 0; notch < 3; ++notch) {
        QWheelEvent wheel({200, 40}, viewport->mapToGlobal(QPointF(200, 40)), {}, {0, 120}, Qt::NoButton, {},
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    QCOMPARE(pull->headerText(), u"Release ready"_s);
    QTRY_COMPARE(pull->headerText(), u"Refreshing..."_s);
    QTRY_COMPARE(pull->headerText(), u"Succeeded"_s);
    // One request from opening, one from the long drag and one from the wheel; the short drag
    // added none.
    QCOMPARE(m_server->requestsTo(u"/getallOrderslisttodaybycashier"_s).size(), 3);
    QCOMPARE(list->totalSalesText(), u"Total sales: 1"_s);
    QVERIFY(barTexts(*m_window).contains(u"No orders placed today yet."_s));
}

void TestOrdersPages::printWithoutSavedPrinters()
{
    placeSale();
    AllOrdersPage* list = openAllOrders();
    QTest::mouseClick(list->findChild<QToolButton*>(u"openOrder"_s), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<OrderDetailsPage*>(m_window->currentPage()));
    auto* details = qobject_cast<OrderDetailsPage*>(m_window->currentPage());
    QTest::mouseClick(details->printButton(), Qt::LeftButton);
    QTRY_VERIFY(shownDialog(*m_window, u"customTextPopup"_s));
    QCOMPARE(shownDialog(*m_window, u"customTextPopup"_s)->findChild<QLabel*>(u"dialogText"_s)->text(), noPrinters);
    QTRY_VERIFY(!details->isPrinting());
    // No printer is saved, so none may even be connected to, though both fakes are listening.
    QCOMPARE(m_front->connectionCount(), 0);
}

void TestOrdersPages::screenshots()
{
    placeSale();
    for (const bool phone : {false, true}) {
        setPhone(phone);
        const QString form = phone ? u"phone"_s : u"desktop"_s;
        AllOrdersPage* list = openAllOrders();
        QVERIFY(list);
        QCOMPARE(list->isPhoneForm(), phone);
        // Bars left from the sale or the load would end up in the picture.
        QTRY_VERIFY(m_window->messageBars().isEmpty());
        // The rows the load's answer made are on screen: the header and the one order.
        QTRY_COMPARE(visible<QWidget>(list, phone ? u"TopRowAllOrdersMobile"_s : u"TopRowAllOrders"_s).size(), 1);
        QTRY_COMPARE(visible<QWidget>(list, u"BottomRowAllOrders"_s).size(), 1);
        // The headers read whole, over the columns of the rows under them.
        QWidget* header = visible<QWidget>(list, phone ? u"TopRowAllOrdersMobile"_s : u"TopRowAllOrders"_s).first();
        QWidget* row = visible<QWidget>(list, u"BottomRowAllOrders"_s).first();
        const QStringList headers = phone ? QStringList {u"OrderID"_s, u"Customer"_s, u"Information"_s}
                                          : QStringList {u"Order ID"_s, u"Customer"_s, u"Information"_s};
        for (int column = 0; column < 3; ++column) {
            const QString cell = u"cell%1"_s.arg(column);
            QCOMPARE(labelText(header, cell), headers.at(column));
            // Each cell's geometry is relative to its own row, so equal values mean equal column
            // positions and sizes in the header and the order row.
            QCOMPARE(header->findChild<QLabel*>(cell)->geometry(), row->findChild<QLabel*>(cell)->geometry());
        }
        // The folder is a macro set by the build and must be a string literal.
        writeScreenshot(*m_window, QStringLiteral(SCREENSHOT_DIR), u"all_orders_"_s + form);
        QTest::mouseClick(list->findChild<QToolButton*>(u"openOrder"_s), Qt::LeftButton);
        // The page can change before the popup has closed, and the popup must not be in the
        // picture.
        QTRY_VERIFY(m_window->currentPage() != list && m_window->popupCount() == 0);
        auto* details = qobject_cast<OrderDetailsPage*>(m_window->currentPage());
        QVERIFY(details);
        QCOMPARE(details->isPhoneForm(), phone);
        QTRY_VERIFY(m_window->messageBars().isEmpty());
        writeScreenshot(*m_window, QStringLiteral(SCREENSHOT_DIR), u"order_details_"_s + form);
        // Closes the details and then the list, so the next form starts from "Home" with newly
        // built pages.
        m_window->pop();
        m_window->pop();
    }
}

QTEST_MAIN(TestOrdersPages)
#include "tst_orders_pages.moc"
