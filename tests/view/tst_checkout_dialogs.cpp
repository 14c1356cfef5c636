// The cart's dialogs on a real main window under offscreen: the payment dialog against the fake merchant server
// over TLS (its options, amounts and Confirm checks, order placing through /payNow), the order-placed dialog
// printing the receipt to a fake raw-port printer, and the payment-error, clear-cart and notice dialogs.

#include "data/local_database.h"
#include "net/api_client.h"
#include "net/current_base_url.h"
#include "platform/device_info.h"
#include "platform/platform_profile.h"
#include "printing/transport/printer_connection.h"
#include "providers/audio_feedback.h"
#include "providers/cat_item_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/printer_provider.h"
#include "providers/table_provider.h"
#include "support/await_task.h"
#include "support/fake_merchant_server.h"
#include "support/fake_printer.h"
#include "support/recording_ui.h"
#include "support/requests_settled.h"
#include "support/screen_finders.h"
#include "support/server_carts.h"
#include "support/signed_in_terminal.h"
#include "view/checkout/cart_helper.h"
#include "view/checkout/payment_dialog.h"
#include "view/common_helper.h"
#include "view/main_window.h"
#include "view/message_bar.h"
#include "view/network_image.h"
#include "view/text_label.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The tests compare this text to the notice label letter for letter, so a change of wording in the
// dialog has to be made here too.
const QString noPrinters = u"No saved printers found. Please add a printer."_s;
// A marker for amountRules() and totalOfSeveralDecimalsIsDueAsShown(), not a text on screen. An
// outcome that is no marker is taken as the message the bar must show.
const QString placed = u"placed"_s;
// Sent to the server, which refuses an order without a payment method: the dialog stays for another try.
const QString refusedByServer = u"refused by the server"_s;

// Returns the value of the first pair with this key. A parameter that was not sent gives
// "<absent>" and one sent empty gives an empty string, a difference the table_number checks depend
// on.
QString valueOf(const DecodedPairs& pairs, const QString& key)
{
    for (const auto& pair : pairs)
        if (pair.first == key)
            return pair.second;
    return u"<absent>"_s;
}

} // namespace

// Qt Test runs init() and cleanup() around every test function and every data row, so no sale,
// popup or recorded request carries over. The server, the API client and the two printers are not
// reset in cleanup(): the next init() replaces them, or they go with the test object. A failed
// check inside a helper returns from that helper only, and the calling test runs on.
class TestCheckoutDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cashSaleWithChangeEndsInOrderPlacedAndPrints();
    void amountRules_data();
    void amountRules();
    void amountsFollowTheReceivedText();
    void reopenedDialogStartsWithoutTheOldChange();
    void amountsFollowATotalThatChanges();
    void totalOfSeveralDecimalsIsDueAsShown_data();
    void totalOfSeveralDecimalsIsDueAsShown();
    void storedDefaultIsPreselected();
    void oneFetchPerOpeningWhenNoneOffered();
    void twoConfirmsPlaceOneOrder_data();
    void twoConfirmsPlaceOneOrder();
    void voucherSaleIsPlacedForItsTotal();
    void printWithoutSavedPrinter();
    void printOnEverySavedPrinterInOrder();
    void paymentErrorClosesOnlyByItsControls();
    void clearCartEmptiesOnlyThisTerminal();
    void resetEmptiesTheServerCart_data();
    void resetEmptiesTheServerCart();
    void coverDimsTheWindowBySixtyPercent();
    void dialogsKeepTheirDistanceFromTheEdges_data();
    void dialogsKeepTheirDistanceFromTheEdges();
    void noticeAndOutsideTap();
    void screenshots();

private:
    void seedSale();
    PaymentDialog* openPayment(bool mobile = false);
    void waitForOptions();
    void tapTile(PaymentDialog* dialog, const QString& code);
    void type(PaymentDialog* dialog, const QString& text);
    QString shown(PaymentDialog* dialog, const QString& box) const;
    QString lastBar() const;
    // First half of the key under which the fake server keeps a cart; the second half is the
    // table, empty for the counter. It reads m_user at each call, so after another sign-in it
    // names a different cart.
    QString ownDevice() const { return deviceIdentifier() + u'_' + m_user.pos_user_id; }
    void savePrinter(const QString& name, const QString& address);
    void setPhone(bool phone);

    std::unique_ptr<SignedInTerminal> m_terminal;
    std::unique_ptr<FakeMerchantServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<TableProvider> m_tables;
    std::unique_ptr<CatItemProvider> m_catalogue;
    std::unique_ptr<CustomerInfoProvider> m_customers;
    std::unique_ptr<OrderProvider> m_order;
    std::unique_ptr<FakeEscPosPrinter> m_front;
    std::unique_ptr<FakeEscPosPrinter> m_back;
    std::unique_ptr<PrinterConnection> m_connection;
    std::unique_ptr<PrinterProvider> m_printers;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<CartHelper> m_helper;
    // The recording sound player writes into this list through the pointer given in init(). Tests
    // clear it just before the tap they examine, so that a comparison of the whole list holds.
    QStringList m_sounds;
    UserDetailsModel m_user;
};

// QFontInfo reports the font the request was matched to, which can differ from the one asked for.
// If that family is not in the font database the check fails here, and Qt Test then skips the
// tests, among them those that measure text.
void TestCheckoutDialogs::initTestCase()
{
    const QFontInfo resolved(fontOf(18, 600));
    QVERIFY2(QFontDatabase::families().contains(resolved.family()), qPrintable(resolved.family()));
}

// Builds the whole terminal from nothing: fake server, client, providers, printers, window and
// signed-in user. The order matters, because later steps take pointers, references or addresses
// from earlier ones.
void TestCheckoutDialogs::init()
{
    QLoggingCategory::setFilterRules(u"quendry.*.debug=false"_s);
    setPlatformProfileOverride(PlatformProfile::WindowsDesktop);
    setComputerNameSourceForTesting([] { return u"till-1.shop"_s; });
    m_terminal = std::make_unique<SignedInTerminal>();
    QVERIFY(m_terminal->isValid());

    // Items 41 and 42 return in the seeded cart lines with the same names and prices, and their
    // photos double as the logos of the payment options.
    FakeMerchant merchant = testMerchant();
    merchant.categories = {{u"3"_s, u"Coffee"_s}};
    merchant.items = {{u"41"_s, u"3"_s, u"Flat white"_s, u"4.50"_s}, {u"42"_s, u"3"_s, u"Banana bread"_s, u"16.50"_s}};
    merchant.items[0].photoColor = u"#2e7d32"_s;
    merchant.items[1].photoColor = u"#1565c0"_s;
    merchant.tables = {{u"7"_s, u"Table 7"_s, u"2024-05-01"_s}};
    m_server = std::make_unique<FakeMerchantServer>(merchant);
    QVERIFY(m_server->isListening());
    // The options' logos are pictures this server serves.
    const QString photos = u"https://"_s + m_server->baseUrl() + u"/photos/"_s;
    // Set only after the server is up, because the logo addresses contain its base address. The
    // order counts as well: cash is index 0 and the card option index 1, which
    // storedDefaultIsPreselected() checks.
    m_server->merchant().paymentOptions
        = {{u"cod"_s, u"Cash"_s, photos + u"41.png"_s}, {u"windcave"_s, u"Card"_s, photos + u"42.png"_s}};
    m_api = std::make_unique<ApiClient>();
    // Both the API client and the image loader are given the fake server's authority, since no
    // public one vouches for it. The first carries the requests, the second the pictures on the
    // payment tiles.
    m_api->addCaCertificates({m_server->caCertificate()});
    ImageLoader::addCaCertificates({m_server->caCertificate()});
    setCurrentBaseUrl(m_server->baseUrl());

    m_tables = std::make_unique<TableProvider>();
    m_catalogue = std::make_unique<CatItemProvider>();
    m_customers = std::make_unique<CustomerInfoProvider>();
    m_order = std::make_unique<OrderProvider>();
    // The order and table providers point at each other, so both are constructed before either is
    // attached.
    m_order->attach(m_api.get(), m_tables.get(), m_catalogue.get(), m_customers.get());
    m_tables->attach(m_api.get(), m_order.get());

    m_front = std::make_unique<FakeEscPosPrinter>();
    QVERIFY(m_front->listen(QHostAddress(u"127.0.0.1"_s)));
    m_back = std::make_unique<FakeEscPosPrinter>();
    // A saved printer holds an address and no port, while the connection below takes a single port
    // for all. The second printer therefore listens on the first one's port at another loopback
    // address, and the first must already be listening for that port to be known.
    QVERIFY(m_back->listen(QHostAddress(u"127.0.0.2"_s), m_front->port()));
    m_connection = std::make_unique<PrinterConnection>(PrinterConnection::Options {m_front->port(), 2s, {}});
    m_printers = std::make_unique<PrinterProvider>();
    m_printers->setPrinterConnection(m_connection.get());

    m_window = std::make_unique<MainWindow>();
    m_window->resize(1280, 800);
    m_window->show();
    // The helper keeps to this window and these providers, so they have to exist first. The window
    // in turn asks for the helper through a function that reads m_helper at the time of the call.
    m_helper = std::make_unique<CartHelper>(*m_window, *m_order, *m_tables, *m_printers);
    m_window->setCartHelper([this] { return m_helper.get(); });

    m_sounds.clear();
    RecordingSoundPlayer::install(&m_sounds);
    // The sign-in is what fills m_user. Everything keyed to the user, such as ownDevice() and
    // savePrinter(), works only from here on.
    m_user = SignedInTerminal::signIn(m_server->merchant(), u"cashier.amy"_s);
}

// Takes things down from the outside in: first the window with its open dialogs, then the helper,
// then the providers once the network is quiet. Tests may therefore end with a dialog still open.
void TestCheckoutDialogs::cleanup()
{
    m_window.reset();
    m_helper.reset();
    // Steps started without waiting (table refreshes, option fetches) end before their providers go.
    QTRY_COMPARE(m_api->requestsInFlight(), 0);
    // A count of zero says that no request is open, not that the code waiting for the last reply
    // has run on. This short turn of the event loop gives it the time.
    QTest::qWait(20);
    m_order.reset();
    m_tables.reset();
    m_customers.reset();
    m_catalogue.reset();
    // Goes before the connection, to which it was given a plain pointer.
    m_printers.reset();
    m_connection.reset();
    // Detaches the recorder that writes into m_sounds, so that a sound played between two tests is
    // not recorded.
    AudioFeedback::setAudioPlayer(nullptr);
    m_terminal.reset();
    setComputerNameSourceForTesting({});
    resetPlatformProfileOverride();
}

// Two lines on the counter's server cart, 2 x 4.50 and 1 x 16.50: 25.50 due, loaded as Proceed finds it.
void TestCheckoutDialogs::seedSale()
{
    // The empty second half of the key stands for the counter, a sale without a table. The cart is
    // put straight into the fake server's data, so the seeding itself leaves no request behind.
    seedServerCart(m_server->merchant(), FakeCartKey {ownDevice(), {}}, m_user.pos_user_id,
        {coffeeLine(u"0"_s, u"41"_s, u"Flat white"_s, 2, 4.5),
            coffeeLine(u"1"_s, u"42"_s, u"Banana bread"_s, 1, 16.5)});
    awaitTask(m_order->loadCart(*m_window));
    QCOMPARE(m_order->onlineCartItems->size(), 2);
    QCOMPARE(m_order->orderTotalModel.total.value_or(0), 25.5);
    // The tests open the dialog directly instead of through Proceed, so the amount left to pay is
    // set by hand before each opening.
    m_order->payLeftAmount = m_order->orderTotalModel.total.value_or(0);
    // The requests and sounds of the seeding are dropped, so a test that counts them sees only its
    // own.
    m_server->clearRequests();
    m_sounds.clear();
}

// Returns null when the popup has no content or holds no payment dialog. The window owns the
// dialog, so the pointer must not be used once the popup is closed. The handle is not passed on:
// callers close through the dialog's own buttons or look it up with shownDialog().
PaymentDialog* TestCheckoutDialogs::openPayment(bool mobile)
{
    const PopupHandle handle = mobile ? m_window->createPaymentPopupMobile() : m_window->createPaymentPopup();
    QWidget* panel = m_window->popupContent(handle);
    return panel ? panel->findChild<PaymentDialog*>() : nullptr;
}

// The order of the waits matters. Before the fetch has begun the loading flag can still be false,
// so the recorded request is awaited first and the flag after it. When the list was already loaded
// and the request log cleared, no such request comes and the first wait would time out.
void TestCheckoutDialogs::waitForOptions()
{
    QTRY_VERIFY(!m_server->requestsTo(u"/loadPaymentListOption"_s).isEmpty());
    QTRY_VERIFY(!m_order->isPaymentOptionsLoading);
    QTRY_COMPARE(m_api->requestsInFlight(), 0);
}

// Looks up the position of the code in the order provider's list, then clicks the tile whose
// "index" property has that value. The list must be loaded already. The choice is checked right
// after the click, without a wait, so it has to take effect at once.
void TestCheckoutDialogs::tapTile(PaymentDialog* dialog, const QString& code)
{
    for (qsizetype i = 0; i < m_order->paymentOptionsList.size(); ++i) {
        if (m_order->paymentOptionsList[i].payment_code != code)
            continue;
        for (QWidget* tile : dialog->findChildren<QWidget*>(u"paymentTile"_s)) {
            if (tile->property("index").toInt() == i) {
                QTest::mouseClick(tile, Qt::LeftButton);
                QCOMPARE(m_order->paymentProvider, code);
                return;
            }
        }
    }
    QFAIL(qPrintable(u"no tile for "_s + code));
}

// Replaces the whole text by key strokes. Each stroke is a change of its own: "30" passes through
// "3", and only the final text counts for the checks that follow. An empty text leaves the field
// empty.
void TestCheckoutDialogs::type(PaymentDialog* dialog, const QString& text)
{
    auto* field = dialog->findChild<QLineEdit*>(u"receivedField"_s);
    QVERIFY(field);
    // As a user empties it, so the field reports the change.
    if (!field->text().isEmpty()) {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
    }
    QTest::keyClicks(field, text);
}

QString TestCheckoutDialogs::shown(PaymentDialog* dialog, const QString& box) const
{
    auto* label = dialog->findChild<QLabel*>(box + u"Value"_s);
    return label ? label->text() : u"<none>"_s;
}

// Message of the last bar in the window's list, or an empty string when there is none, which no
// expected message equals.
QString TestCheckoutDialogs::lastBar() const
{
    const QList<MessageBar*> bars = m_window->messageBars();
    return bars.isEmpty() ? QString() : bars.last()->message();
}

// Stores the printer for the signed-in user and waits until that is done, so a print tapped right
// afterwards finds it. The order of the calls is the order in which printing goes through the
// printers.
void TestCheckoutDialogs::savePrinter(const QString& name, const QString& address)
{
    PrinterDataModel printer;
    printer.deviceName = name;
    printer.address = address;
    printer.typePrinter = MyPrinterType::network;
    awaitTask(LocalDatabase::savePrinterForASpecificUser(m_user.pos_user_id, printer));
}

// Whether the window counts as mobile follows from its size, and the check makes sure that 400 and
// 1280 fall on the two sides of the limit. Call it before opening a dialog, as the popup functions
// differ by form.
void TestCheckoutDialogs::setPhone(bool phone)
{
    m_window->resize(phone ? QSize(400, 800) : QSize(1280, 800));
    QCOMPARE(m_window->isMobile(), phone);
}

void TestCheckoutDialogs::cashSaleWithChangeEndsInOrderPlacedAndPrints()
{
    seedSale();
    savePrinter(u"Front counter"_s, u"127.0.0.1"_s);
    PaymentDialog* dialog = openPayment();
    QVERIFY(dialog);
    waitForOptions();
    QCOMPARE(dialog->findChildren<QWidget*>(u"paymentTile"_s).size(), 2);
    QCOMPARE(shown(dialog, u"totalDue"_s), u"$25.50"_s);
    QCOMPARE(shown(dialog, u"payLeft"_s), u"$25.50"_s);

    tapTile(dialog, u"cod"_s);
    type(dialog, u"30"_s);
    QCOMPARE(shown(dialog, u"payLeft"_s), u"$0.00"_s);
    QCOMPARE(shown(dialog, u"change"_s), u"$4.50"_s);

    QTest::mouseClick(dialog->findChild<QPushButton*>(u"paymentConfirm"_s), Qt::LeftButton);
    // The order goes to the server and back before the dialogs change, hence the wait. Once the
    // order-placed dialog is there, the payment dialog must already be gone.
    QTRY_VERIFY(shownDialog(*m_window, u"orderSuccessPopup"_s));
    QVERIFY(!shownDialog(*m_window, u"createPaymentPopup"_s));
    const QList<RecordedRequest> orders = m_server->requestsTo(u"/payNow"_s);
    QCOMPARE(orders.size(), 1);
    QCOMPARE(valueOf(orders[0].query, u"payment_provider"_s), u"cod"_s);
    // An absent parameter would read "<absent>" here, so this shows that a counter sale does send
    // table_number, with an empty value.
    QCOMPARE(valueOf(orders[0].query, u"table_number"_s), QString());
    QCOMPARE(m_server->merchant().placedOrders.size(), 1);
    QVERIFY(m_order->onlineCartItems->isEmpty());
    QVERIFY(m_sounds.contains(u"sound success"_s));

    QWidget* success = shownDialog(*m_window, u"orderSuccessPopup"_s);
    QTest::mouseClick(success->findChild<QPushButton*>(u"dialogPrint"_s), Qt::LeftButton);
    // The print job arrives over a socket after the click has returned. Only a finished job is
    // examined, for its size, both item names and the order's number.
    QTRY_COMPARE(m_front->jobs().size(), 1);
    const QByteArray receipt = m_front->jobs().first();
    QVERIFY2(receipt.size() > 200, receipt.toHex(' ').constData());
    QVERIFY2(receipt.contains("Flat white") && receipt.contains("Banana bread"), receipt.constData());
    QVERIFY(receipt.contains(m_order->placedOrderData.order_data->order_id.toUtf8()));
    QCOMPARE(m_printers->selectedPrinter->deviceName, std::optional(u"Front counter"_s));
    // The dialog stays for a second copy.
    QVERIFY(shownDialog(*m_window, u"orderSuccessPopup"_s));
    QTest::mouseClick(success->findChild<QPushButton*>(u"dialogPrint"_s), Qt::LeftButton);
    QTRY_COMPARE(m_front->jobs().size(), 2);
    // The second copy must match the first byte for byte, so nothing that differs from one print
    // to the next may enter the receipt.
    QCOMPARE(m_front->jobs()[1], receipt);

    QTest::mouseClick(success->findChild<QPushButton*>(u"dialogClose"_s), Qt::LeftButton);
    QTRY_VERIFY(!shownDialog(*m_window, u"orderSuccessPopup"_s));
}

// The rows fix the order of the checks. An unusable amount comes first: it gives rule3 when
// options are offered but none is chosen, otherwise rule4. An amount below the total gives rule5,
// a missing choice rule6, and NaN, which passes all of these, ends in rule7. The card option skips
// the amount checks.
void TestCheckoutDialogs::amountRules_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("outcome");

    const QString rule3 = u"Please enter a suitable amount and a payment method"_s;
    const QString rule4 = u"Please enter a suitable amount"_s;
    const QString rule5 = u"Entered amount is less than the payable amount"_s;
    const QString rule6 = u"Please select a payment method"_s;
    const QString rule7 = u"Please add all required information"_s;
    // Due is 25.50 in every row.
    QTest::newRow("empty, no options offered") << u""_s << false << u""_s << rule4;
    QTest::newRow("empty, options offered, none chosen") << u""_s << true << u""_s << rule3;
    QTest::newRow("empty, cash chosen") << u""_s << true << u"cod"_s << rule4;
    // Had the comma been dropped, 1250 would be enough and the answer rule6; had the text been cut
    // at it, 12 would be too little and the answer rule5. rule3 shows that the text is treated
    // like an empty field.
    QTest::newRow("decimal comma is not a number") << u"12,50"_s << true << u""_s << rule3;
    // Both the amount and the choice are wrong here, and the message about the amount wins.
    QTest::newRow("too little before no choice") << u"10"_s << true << u""_s << rule5;
    // -5 is a number, so it is refused as less than the total and not as unsuitable.
    QTest::newRow("negative amount") << u"-5"_s << true << u"cod"_s << rule5;
    QTest::newRow("enough, none chosen") << u"30"_s << true << u""_s << rule6;
    QTest::newRow("exactly the total") << u"25.50"_s << true << u"cod"_s << placed;
    // Amounts are compared as numbers: 25.5 pays 25.50 although the texts differ.
    QTest::newRow("shortest total text") << u"25.5"_s << true << u"cod"_s << placed;
    QTest::newRow("blanks around the amount") << u" 30 "_s << true << u"cod"_s << placed;
    QTest::newRow("no options offered, enough") << u"30"_s << false << u""_s << refusedByServer;
    // The card option takes no amount in this dialog, so neither the empty field nor the 1 in the
    // next row holds the order back.
    QTest::newRow("card with an empty field") << u""_s << true << u"windcave"_s << placed;
    QTest::newRow("card with too little") << u"1"_s << true << u"windcave"_s << placed;
    // NaN is an amount, neither less nor more than the total.
    QTest::newRow("NaN, cash chosen") << u"NaN"_s << true << u"cod"_s << rule7;
    // Comparisons with NaN are false, so it is not found to be less than 25.50. The missing choice
    // is then noticed before the NaN itself.
    QTest::newRow("NaN, none chosen") << u"NaN"_s << true << u""_s << rule6;
    // The blanks are ignored as they are in " 30 ", and with no options offered there is no choice
    // to miss, so the last check answers.
    QTest::newRow("NaN, no options offered") << u" NaN "_s << false << u""_s << rule7;
    QTest::newRow("Infinity is no amount") << u"Infinity"_s << true << u"cod"_s << rule4;
    // The largest double is about 1.8e308, so 1e999 is read as infinity and refused like the word
    // itself.
    QTest::newRow("an overflow to infinity is no amount") << u"1e999"_s << true << u"cod"_s << rule4;
}

void TestCheckoutDialogs::amountRules()
{
    QFETCH(QString, received);
    QFETCH(bool, offered);
    QFETCH(QString, chosen);
    QFETCH(QString, outcome);

    // The dialog fetches its options on opening, so the server's list has to be emptied before
    // that.
    if (!offered)
        m_server->merchant().paymentOptions.clear();
    seedSale();
    PaymentDialog* dialog = openPayment();
    QVERIFY(dialog);
    waitForOptions();
    QCOMPARE(m_order->paymentOptionsList.isEmpty(), !offered);
    if (!chosen.isEmpty())
        tapTile(dialog, chosen);
    // Choosing the card option hides the received field, so the text is put in through the
    // controller, where key strokes would need a visible field.
    if (chosen != u"windcave")
        type(dialog, received);
    else
        dialog->amountController().setText(received);
    // Dropped after the tile and the typing, so that only the sounds of Confirm remain.
    m_sounds.clear();

    QTest::mouseClick(dialog->findChild<QPushButton*>(u"paymentConfirm"_s), Qt::LeftButton);
    if (outcome == placed || outcome == refusedByServer) {
        QTRY_COMPARE(m_server->requestsTo(u"/payNow"_s).size(), 1);
        // The request counted above has only reached the server. Closing the dialog or showing the
        // message follows the reply, so that is awaited before looking.
        QTRY_VERIFY(!m_order->isPlacingOrder());
        QCOMPARE(valueOf(m_server->requestsTo(u"/payNow"_s)[0].query, u"payment_provider"_s), chosen);
        // Reads as an equivalence: the payment dialog is gone exactly when the order was placed,
        // and still open when the server refused it.
        QCOMPARE(!shownDialog(*m_window, u"createPaymentPopup"_s), outcome == placed);
        if (outcome == refusedByServer) {
            QCOMPARE(lastBar(), u"Please select a valid payment method"_s);
            // The dialog takes another Confirm.
            QVERIFY(dialog->findChild<QPushButton*>(u"paymentConfirm"_s)->isEnabled());
        }
    } else {
        // The click sounds first and the refusal after it. There is no wait, since a refused
        // amount is answered within the tap, without the server.
        QCOMPARE(m_sounds, (QStringList {u"sound button-16"_s, u"sound failure"_s}));
        QCOMPARE(lastBar(), outcome);
        // Whatever the tap started has reached the server by now.
        QVERIFY(requestsSettled(*m_api));
        QVERIFY(m_server->requestsTo(u"/payNow"_s).isEmpty());
        QVERIFY(shownDialog(*m_window, u"createPaymentPopup"_s));
    }
}

void TestCheckoutDialogs::amountsFollowTheReceivedText()
{
    seedSale();
    PaymentDialog* dialog = openPayment();
    waitForOptions();
    tapTile(dialog, u"cod"_s);
    struct Step
    {
        QString typed;
        QString payLeft;
        QString change;
    };
    // With 25.50 due, 30 gives 4.50 back and 10 leaves 15.50. Empty, "abc", NaN and Infinity all
    // count as nothing received. A negative amount is counted as typed: 25.50 - (-5) = 30.50 left.
    const QList<Step> steps = {{u"30"_s, u"$0.00"_s, u"$4.50"_s}, {u"10"_s, u"$15.50"_s, u"$0.00"_s},
        {u""_s, u"$25.50"_s, u"$0.00"_s}, {u"abc"_s, u"$25.50"_s, u"$0.00"_s}, {u"NaN"_s, u"$25.50"_s, u"$0.00"_s},
        {u"Infinity"_s, u"$25.50"_s, u"$0.00"_s}, {u"-5"_s, u"$30.50"_s, u"$0.00"_s}};
    for (const Step& step : steps) {
        type(dialog, step.typed);
        QCOMPARE(shown(dialog, u"payLeft"_s), step.payLeft);
        QCOMPARE(shown(dialog, u"change"_s), step.change);
    }
    // A tap on the total due fills in the total.
    QTest::mouseClick(dialog->findChild<QWidget*>(u"totalDue"_s), Qt::LeftButton);
    // The field gets the bare amount without the currency sign, a text the amount check can read
    // as a number.
    QCOMPARE(dialog->findChild<QLineEdit*>(u"receivedField"_s)->text(), u"25.50"_s);
    QCOMPARE(shown(dialog, u"payLeft"_s), u"$0.00"_s);
    QCOMPARE(shown(dialog, u"change"_s), u"$0.00"_s);

    // The card option takes its amount on the payment page: only the total shows.
    tapTile(dialog, u"windcave"_s);
    // Checked as visible or hidden, not as present or missing: the boxes still exist and can be
    // shown again when cash is chosen.
    QVERIFY(dialog->findChild<QWidget*>(u"totalDue"_s)->isVisible());
    QVERIFY(!dialog->findChild<QWidget*>(u"payLeft"_s)->isVisible());
    QVERIFY(!dialog->findChild<QWidget*>(u"change"_s)->isVisible());
    QVERIFY(!dialog->findChild<QWidget*>(u"received"_s)->isVisible());
}

// Separates two kinds of state. The received text and the change belong to one opening and start
// afresh; the chosen option and the fetched list live in the order provider and outlast the
// dialog.
void TestCheckoutDialogs::reopenedDialogStartsWithoutTheOldChange()
{
    seedSale();
    PaymentDialog* dialog = openPayment();
    waitForOptions();
    tapTile(dialog, u"cod"_s);
    type(dialog, u"30"_s);
    QCOMPARE(shown(dialog, u"change"_s), u"$4.50"_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"paymentClose"_s), Qt::LeftButton);
    QTRY_VERIFY(!shownDialog(*m_window, u"createPaymentPopup"_s));

    // As Proceed opens it again.
    m_order->payLeftAmount = m_order->orderTotalModel.total.value_or(0);
    dialog = openPayment();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLineEdit*>(u"receivedField"_s)->text(), QString());
    QCOMPARE(shown(dialog, u"payLeft"_s), u"$25.50"_s);
    QCOMPARE(shown(dialog, u"change"_s), u"$0.00"_s);
    // The choice stays with the order engine.
    QCOMPARE(m_order->paymentProvider, u"cod"_s);
    // There was no wait for options after reopening: the tiles are built at once from the list
    // already loaded.
    QCOMPARE(dialog->findChildren<QWidget*>(u"paymentTile"_s).size(), 2);
}

void TestCheckoutDialogs::totalOfSeveralDecimalsIsDueAsShown_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("payLeft");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("outcome");

    const QString tooLittle = u"Entered amount is less than the payable amount"_s;
    // Due is 18.7425 (0.75 kg at 12.99 and two coffees at 4.50), shown as $18.74.
    QTest::newRow("the total due tapped") << u"<tap>"_s << u"$0.00"_s << u"$0.00"_s << placed;
    // Against the unrounded 18.7425 this amount would be 0.0025 short and refused.
    QTest::newRow("the amount shown, typed") << u"18.74"_s << u"$0.00"_s << u"$0.00"_s << placed;
    QTest::newRow("a cent more") << u"18.75"_s << u"$0.00"_s << u"$0.01"_s << placed;
    QTest::newRow("a note") << u"20"_s << u"$0.00"_s << u"$1.26"_s << placed;
    QTest::newRow("a cent short") << u"18.73"_s << u"$0.01"_s << u"$0.00"_s << tooLittle;
}

void TestCheckoutDialogs::totalOfSeveralDecimalsIsDueAsShown()
{
    QFETCH(QString, received);
    QFETCH(QString, payLeft);
    QFETCH(QString, change);
    QFETCH(QString, outcome);

    // A line sold by weight: 0.75 x 12.99 = 9.7425 as its price, with a count of 1. Together with
    // 2 x 4.50 this makes 18.7425.
    FakeCartLine feta = deliLine(u"1"_s, u"43"_s, u"Feta"_s, 1, 9.7425);
    feta.variablePrice = u"0.75"_s;
    seedServerCart(m_server->merchant(), FakeCartKey {ownDevice(), {}}, m_user.pos_user_id,
        {coffeeLine(u"0"_s, u"41"_s, u"Flat white"_s, 2, 4.5), feta});
    awaitTask(m_order->loadCart(*m_window));
    // QCOMPARE allows doubles only a tiny relative difference, so 18.74 would fail: the order
    // keeps all its decimals, and the rounding belongs to what the dialog shows and accepts.
    QCOMPARE(m_order->orderTotalModel.total.value_or(0), 18.7425);
    m_order->payLeftAmount = m_order->orderTotalModel.total.value_or(0);
    PaymentDialog* dialog = openPayment();
    QVERIFY(dialog);
    waitForOptions();
    QCOMPARE(shown(dialog, u"totalDue"_s), u"$18.74"_s);
    QCOMPARE(shown(dialog, u"payLeft"_s), u"$18.74"_s);
    tapTile(dialog, u"cod"_s);
    // "<tap>" is no text to type. It stands for a tap on the total, which fills in the amount.
    if (received == u"<tap>")
        QTest::mouseClick(dialog->findChild<QWidget*>(u"totalDue"_s), Qt::LeftButton);
    else
        type(dialog, received);
    QCOMPARE(shown(dialog, u"payLeft"_s), payLeft);
    QCOMPARE(shown(dialog, u"change"_s), change);

    m_server->clearRequests();
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"paymentConfirm"_s), Qt::LeftButton);
    if (outcome == placed) {
        QTRY_VERIFY(shownDialog(*m_window, u"orderSuccessPopup"_s));
        QCOMPARE(m_server->requestsTo(u"/payNow"_s).size(), 1);
    } else {
        // The refusal is there as soon as the click returns. Settling the requests afterwards
        // makes sure that a wrongly sent order would have been recorded before the log is found
        // empty.
        QCOMPARE(lastBar(), outcome);
        QVERIFY(requestsSettled(*m_api));
        QVERIFY(m_server->requestsTo(u"/payNow"_s).isEmpty());
    }
}

// The cart's reload lands while the dialog is open (Proceed was tapped before the reload of a count change had
// come): "Pay left" and "Change" follow the new total, as "Total due" does.
void TestCheckoutDialogs::amountsFollowATotalThatChanges()
{
    seedSale();
    PaymentDialog* dialog = openPayment();
    QVERIFY(dialog);
    waitForOptions();
    QCOMPARE(shown(dialog, u"payLeft"_s), u"$25.50"_s);

    FakeCart& cart = m_server->merchant().carts[FakeCartKey {ownDevice(), {}}];
    cart.lines[1].qty = 2;
    awaitTask(m_order->loadCart(*m_window));
    QCOMPARE(shown(dialog, u"totalDue"_s), u"$42.00"_s);
    QCOMPARE(shown(dialog, u"payLeft"_s), u"$42.00"_s);
    QCOMPARE(shown(dialog, u"change"_s), u"$0.00"_s);

    tapTile(dialog, u"cod"_s);
    type(dialog, u"50"_s);
    QCOMPARE(shown(dialog, u"change"_s), u"$8.00"_s);
    // The third one raises the total to 9.00 + 49.50 = 58.50. The 50 already typed is now 8.50
    // short, where it gave 8.00 change before, and the typed text itself must survive the reload.
    cart.lines[1].qty = 3;
    awaitTask(m_order->loadCart(*m_window));
    QCOMPARE(shown(dialog, u"totalDue"_s), u"$58.50"_s);
    QCOMPARE(shown(dialog, u"payLeft"_s), u"$8.50"_s);
    QCOMPARE(shown(dialog, u"change"_s), u"$0.00"_s);
    QCOMPARE(dialog->findChild<QLineEdit*>(u"receivedField"_s)->text(), u"50"_s);
}

void TestCheckoutDialogs::storedDefaultIsPreselected()
{
    seedSale();
    // Loads the list ahead of the dialog, so the preselection can be checked right after opening.
    // Clearing the log then lets the last check prove that neither opening fetched again.
    awaitTask(m_order->getPaymentOptionsList(*m_window, true));
    m_server->clearRequests();
    PaymentOptionModel card;
    card.payment_code = u"windcave"_s;
    awaitTask(LocalDatabase::saveDefaultPaymentMethod(card));
    PaymentDialog* dialog = openPayment();
    QCOMPARE(m_order->paymentProvider, u"windcave"_s);
    // The index has to agree with the code: the card option is second in the list set up in
    // init(), and its tile is the one marked as selected.
    QCOMPARE(m_order->selectedPaymentIndex, 1);
    QCOMPARE(dialog->findChildren<QWidget*>(u"paymentTile"_s)[1]->property("selected").toBool(), true);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"paymentClose"_s), Qt::LeftButton);

    // A default the server no longer offers keeps the choice made.
    m_order->selectPaymentOption(0, m_order->paymentOptionsList[0]);
    // This code is not among the offered ones. Cash was chosen just before, so keeping the choice
    // can be told apart from falling back to the earlier stored card.
    PaymentOptionModel gone;
    gone.payment_code = u"eftpos"_s;
    awaitTask(LocalDatabase::saveDefaultPaymentMethod(gone));
    openPayment();
    QCOMPARE(m_order->paymentProvider, u"cod"_s);
    // The list was there at opening: nothing was fetched.
    QVERIFY(m_server->requestsTo(u"/loadPaymentListOption"_s).isEmpty());
}

// With no options offered the list stays empty even after a successful fetch, so emptiness cannot
// be the sign that a fetch is due. A dialog that went by it would ask again on each rebuild.
void TestCheckoutDialogs::oneFetchPerOpeningWhenNoneOffered()
{
    m_server->merchant().paymentOptions.clear();
    seedSale();
    PaymentDialog* dialog = openPayment();
    QVERIFY(dialog->findChild<QWidget*>(u"paymentOptionsSpinner"_s)->isVisible());
    waitForOptions();
    QVERIFY(!dialog->findChild<QWidget*>(u"paymentOptionsSpinner"_s)->isVisible());
    // Rebuilds of the same opening ask no more.
    m_order->notifyListeners();
    type(dialog, u"3"_s);
    // Gives an unwanted second fetch the time to reach the server before the requests are counted.
    QTest::qWait(100);
    QCOMPARE(m_server->requestsTo(u"/loadPaymentListOption"_s).size(), 1);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"paymentClose"_s), Qt::LeftButton);
    openPayment();
    // A new opening does ask again, since the server may offer options by now. The count includes
    // the first opening's request, as the log was not cleared in between.
    QTRY_COMPARE(m_server->requestsTo(u"/loadPaymentListOption"_s).size(), 2);
    waitForOptions();
}

void TestCheckoutDialogs::twoConfirmsPlaceOneOrder_data()
{
    QTest::addColumn<bool>("mobile");
    QTest::newRow("desktop") << false;
    QTest::newRow("phone, Confirm after the frame") << true;
}

void TestCheckoutDialogs::twoConfirmsPlaceOneOrder()
{
    QFETCH(bool, mobile);
    // Comes before the sale and the dialog, so that the phone's popup opens in a window that
    // already has the phone's size.
    setPhone(mobile);
    seedSale();
    PaymentDialog* dialog = openPayment(mobile);
    QVERIFY(dialog);
    waitForOptions();
    tapTile(dialog, u"cod"_s);
    type(dialog, u"25.50"_s);
    auto* confirm = dialog->findChild<QPushButton*>(u"paymentConfirm"_s);
    // Two taps in the same turn of the event loop, before any reply.
    confirm->click();
    // click() runs the button's handler directly without turning the event loop, so no reply can
    // have arrived since the first tap. Whatever stops the second order has to be in place as soon
    // as the first tap returns.
    confirm->click();
    QTRY_VERIFY(shownDialog(*m_window, mobile ? u"orderSuccessPopupMobile"_s : u"orderSuccessPopup"_s));
    QTRY_VERIFY(!m_order->isPlacingOrder());
    // A second order would still be on its way when the first one's dialog appears; the pause lets
    // it arrive and be counted.
    QTest::qWait(100);
    QCOMPARE(m_server->requestsTo(u"/payNow"_s).size(), 1);
    QCOMPARE(m_server->merchant().placedOrders.size(), 1);
}

// A voucher on the sale: the order is placed for the total the dialog showed, and its receipt says so.
void TestCheckoutDialogs::voucherSaleIsPlacedForItsTotal()
{
    savePrinter(u"Front counter"_s, u"127.0.0.1"_s);
    // seedServerCart() returns the cart it stored, and the voucher is set on that. The lines come
    // to 25.50 as in seedSale(), less 5 makes 20.50.
    seedServerCart(m_server->merchant(), FakeCartKey {ownDevice(), {}}, m_user.pos_user_id,
        {coffeeLine(u"0"_s, u"41"_s, u"Flat white"_s, 2, 4.5), coffeeLine(u"1"_s, u"42"_s, u"Banana bread"_s, 1, 16.5)})
        .voucher
        = FakeVoucher {u"SAVE5"_s, 5};
    awaitTask(m_order->loadCart(*m_window));
    QCOMPARE(m_order->orderTotalModel.total.value_or(0), 20.5);
    m_order->payLeftAmount = 20.5;
    PaymentDialog* dialog = openPayment();
    QVERIFY(dialog);
    waitForOptions();
    QCOMPARE(shown(dialog, u"totalDue"_s), u"$20.50"_s);
    tapTile(dialog, u"cod"_s);
    QTest::mouseClick(dialog->findChild<QWidget*>(u"totalDue"_s), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"paymentConfirm"_s), Qt::LeftButton);
    QTRY_VERIFY(shownDialog(*m_window, u"orderSuccessPopup"_s));
    QCOMPARE(m_server->merchant().placedOrders.size(), 1);
    // The server's record, the reply kept by the order provider and later the receipt are each
    // checked for the same total, so a voucher lost at any of these steps shows up.
    QCOMPARE(m_server->merchant().placedOrders[0].totalWithTax, u"20.50"_s);
    QVERIFY(m_order->placedOrderData.data);
    QCOMPARE(m_order->placedOrderData.data->total_w_tax, u"20.50"_s);

    QTest::mouseClick(
        shownDialog(*m_window, u"orderSuccessPopup"_s)->findChild<QPushButton*>(u"dialogPrint"_s), Qt::LeftButton);
    QTRY_COMPARE(m_front->jobs().size(), 1);
    const QByteArray receipt = m_front->jobs().first();
    // The receipt carries both figures: 20.50 to pay and 25.50 before the voucher, with the 5.00
    // between them on a line of its own.
    QVERIFY2(receipt.contains("20.50"), receipt.constData());
    QVERIFY2(receipt.contains("25.50"), receipt.constData());
    QVERIFY2(receipt.contains("Less Voucher(fixed):") && receipt.contains("($5.00)"), receipt.constData());
}

void TestCheckoutDialogs::printWithoutSavedPrinter()
{
    // Stands in for a finished sale: only the order number is filled, since no receipt is to be
    // printed. The payment option is set so that its clearing below can be seen.
    m_order->placedOrderData.order_data = OrderData {};
    m_order->placedOrderData.order_data->order_id = u"1052"_s;
    m_order->paymentProvider = u"cod"_s;
    const PopupHandle success = m_window->orderSuccessPopup();
    QWidget* panel = m_window->popupContent(success);
    QTest::mouseClick(panel->findChild<QPushButton*>(u"dialogPrint"_s), Qt::LeftButton);
    QTRY_VERIFY(shownDialog(*m_window, u"customTextPopup"_s));
    QCOMPARE(shownDialog(*m_window, u"customTextPopup"_s)->findChild<QLabel*>(u"dialogText"_s)->text(), noPrinters);
    // The notice stands over the order-placed dialog, which stays; the sale's choice is cleared.
    QVERIFY(m_window->isPopupOpen(success));
    QCOMPARE(m_order->paymentProvider, QString());
    // Without a saved printer no connection is even tried, though one is listening.
    QCOMPARE(m_front->connectionCount(), 0);
}

// The two receipts alone do not show which printer came first. The selected printer does: it ends
// as the one saved last.
void TestCheckoutDialogs::printOnEverySavedPrinterInOrder()
{
    seedSale();
    savePrinter(u"Front counter"_s, u"127.0.0.1"_s);
    savePrinter(u"Bar"_s, u"127.0.0.2"_s);
    PaymentDialog* dialog = openPayment();
    waitForOptions();
    tapTile(dialog, u"cod"_s);
    type(dialog, u"40"_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"paymentConfirm"_s), Qt::LeftButton);
    QTRY_VERIFY(shownDialog(*m_window, u"orderSuccessPopup"_s));
    QTest::mouseClick(
        shownDialog(*m_window, u"orderSuccessPopup"_s)->findChild<QPushButton*>(u"dialogPrint"_s), Qt::LeftButton);
    QTRY_COMPARE(m_front->jobs().size(), 1);
    QTRY_COMPARE(m_back->jobs().size(), 1);
    QCOMPARE(m_front->jobs()[0], m_back->jobs()[0]);
    QTRY_COMPARE(m_printers->selectedPrinter->deviceName, std::optional(u"Bar"_s));
}

void TestCheckoutDialogs::paymentErrorClosesOnlyByItsControls()
{
    QStringList ran;
    // The close callback needs the handle, which exists only once paymentErrorPopup() has
    // returned. It therefore captures a shared pointer whose value is filled in by the assignment;
    // a copy of the handle itself would be taken too early.
    auto handle = std::make_shared<PopupHandle>();
    *handle = m_window->paymentErrorPopup(
        u"Card declined. Try again."_s, [&ran] { ran << u"retry"_s; },
        [&ran, this, handle] {
            ran << u"close"_s;
            m_window->closePopup(*handle);
        });
    QWidget* panel = m_window->popupContent(*handle);
    QVERIFY(panel);
    QCOMPARE(panel->findChild<QLabel*>(u"dialogText"_s)->text(), u"Card declined. Try again."_s);

    // A tap on the cover beside the dialog leaves it open.
    QTest::mouseClick(panel->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(m_window->isPopupOpen(*handle));
    QVERIFY(ran.isEmpty());

    // The popup does not close by itself here: the callback does it, so the single "close" and the
    // closed popup are checked together.
    QTest::mouseClick(panel->findChild<QPushButton*>(u"alertClose"_s), Qt::LeftButton);
    QCOMPARE(ran, QStringList {u"close"_s});
    QVERIFY(!m_window->isPopupOpen(*handle));

    // Retry closes the dialog first, then runs the retry.
    ran.clear();
    m_sounds.clear();
    // Starts as true so that a retry that never ran also fails the check below. The callback
    // overwrites it with what it sees at that moment.
    bool openWhenRetried = true;
    PopupHandle second;
    second = m_window->paymentErrorPopup(
        u"Payment cancelled. Please try again."_s,
        [&] {
            openWhenRetried = m_window->isPopupOpen(second);
            ran << u"retry"_s;
        },
        [&ran] { ran << u"close"_s; });
    QTest::mouseClick(m_window->popupContent(second)->findChild<QPushButton*>(u"retryPayment"_s), Qt::LeftButton);
    QCOMPARE(ran, QStringList {u"retry"_s});
    QVERIFY(!openWhenRetried);
    QCOMPARE(m_sounds, QStringList {u"sound button-16"_s});
}

// Clearing acts on this terminal's copy of the sale and its table selection and leaves the
// server's cart alone, unlike the reset tested further down.
void TestCheckoutDialogs::clearCartEmptiesOnlyThisTerminal()
{
    seedSale();
    // A table is selected by hand so that the return to no table can be seen. Name and id are kept
    // in separate places and both have to be reset.
    m_tables->selectedInactiveTableName = u"Table 7"_s;
    m_tables->selectedInactiveTable.id = u"7"_s;
    m_tables->selectedInactiveTable.name = u"Table 7"_s;
    const PopupHandle handle = m_helper->clearCartConfirmationPopup(*m_window);
    QWidget* panel = m_window->popupContent(handle);
    QCOMPARE(panel->findChild<QLabel*>(u"dialogText"_s)->text(), u"Are you sure you want to clear the cart?"_s);
    QTest::mouseClick(panel->findChild<QPushButton*>(u"dialogYes"_s), Qt::LeftButton);
    QVERIFY(!m_window->isPopupOpen(handle));
    QVERIFY(m_order->onlineCartItems->isEmpty());
    QCOMPARE(m_tables->selectedInactiveTableName, u"Select a table"_s);
    QCOMPARE(m_tables->selectedInactiveTable.id, QString());
    // The table list is refreshed without the tap waiting for it. Letting the requests finish also
    // gives a wrongly sent clear the time to be recorded.
    QTRY_VERIFY(!m_server->requestsTo(u"/ActiveTables"_s).isEmpty());
    QTRY_COMPARE(m_api->requestsInFlight(), 0);
    // The server's cart is untouched.
    QVERIFY(m_server->requestsTo(u"/clearCart"_s).isEmpty());
    const FakeCartKey counter {ownDevice(), {}};
    QCOMPARE(m_server->merchant().carts[counter].lines.size(), 2);

    // "No" only closes.
    const PopupHandle again = m_helper->clearCartConfirmationPopup(*m_window);
    QTest::mouseClick(m_window->popupContent(again)->findChild<QPushButton*>(u"dialogNo"_s), Qt::LeftButton);
    QVERIFY(!m_window->isPopupOpen(again));
}

// Three cases of table_number: left out for a cashier at the counter, the table's id when one is
// chosen, and present but empty for a waiter without a table.
void TestCheckoutDialogs::resetEmptiesTheServerCart_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("table");
    // What the server's clear carries as table_number.
    QTest::addColumn<QString>("sent");

    QTest::newRow("cashier at the counter sends no table") << u"cashier.amy"_s << QString() << u"<absent>"_s;
    QTest::newRow("cashier with a free table") << u"cashier.amy"_s << u"7"_s << u"7"_s;
    QTest::newRow("waiter without a table sends it empty") << u"waiter.bob"_s << QString() << QString();
}

void TestCheckoutDialogs::resetEmptiesTheServerCart()
{
    QFETCH(QString, user);
    QFETCH(QString, table);
    QFETCH(QString, sent);

    // Signing in anew changes what ownDevice() returns, so it has to happen before any cart is
    // stored under that key.
    m_user = SignedInTerminal::signIn(m_server->merchant(), user);
    const bool waiter = user.startsWith(u"waiter");
    if (waiter) {
        // A waiter without a table has no cart loaded here; the server may still hold one.
        FakeCart cart;
        cart.lines = {coffeeLine(u"0"_s, u"41"_s, u"Flat white"_s, 2, 4.5)};
        cart.createdBy = m_user.pos_user_id;
        m_server->merchant().carts[FakeCartKey {ownDevice(), {}}] = cart;
    } else {
        seedSale();
        // The cart the server keeps for this terminal and the table.
        FakeCart cart = m_server->merchant().carts[FakeCartKey {ownDevice(), {}}];
        // For the counter row the table is empty and the cart is copied onto itself. With table 7
        // the server holds two carts, and the one under the table's key is the one that must go.
        m_server->merchant().carts[FakeCartKey {ownDevice(), table}] = cart;
    }
    // The waiter's terminal loaded nothing, so its sale is empty before the reset too; the
    // server's cart is the part that matters in that row.
    const qsizetype lines = waiter ? 0 : 2;
    if (!table.isEmpty()) {
        m_tables->selectedInactiveTable.id = table;
        m_tables->selectedInactiveTable.name = u"Table "_s + table;
    }
    const PopupHandle handle = m_helper->resetConfirmationPopup();
    QWidget* panel = m_window->popupContent(handle);
    QVERIFY(panel);
    QCOMPARE(panel->findChild<QLabel*>(u"dialogText"_s)->text(),
        u"Are you sure you want to reset the cart? This will delete this order and cannot be recovered."_s);

    // "No" only closes.
    QTest::mouseClick(panel->findChild<QPushButton*>(u"dialogNo"_s), Qt::LeftButton);
    QVERIFY(!m_window->isPopupOpen(handle));
    QCOMPARE(m_order->onlineCartItems->size(), lines);
    QVERIFY(m_server->requestsTo(u"/clearCart"_s).isEmpty());

    const PopupHandle again = m_helper->resetConfirmationPopup();
    m_sounds.clear();
    QTest::mouseClick(m_window->popupContent(again)->findChild<QPushButton*>(u"dialogYes"_s), Qt::LeftButton);
    // The dialog goes and the sale is emptied before the server answers.
    QVERIFY(!m_window->isPopupOpen(again));
    // Checked with no wait after the tap, so the local sale is seen to be emptied without the
    // server's reply.
    QVERIFY(m_order->onlineCartItems->isEmpty());
    QCOMPARE(m_order->orderTotalModel.total.value_or(0), 0.0);
    // Only the first sound is compared, since others may follow it. value(0) gives an empty string
    // for an empty list, which fails the comparison cleanly.
    QCOMPARE(m_sounds.value(0), u"sound button-16"_s);

    QTRY_COMPARE(m_server->requestsTo(u"/clearCart"_s).size(), 1);
    QCOMPARE(valueOf(m_server->requestsTo(u"/clearCart"_s)[0].query, u"table_number"_s), sent);
    QTRY_COMPARE(lastBar(), u"Cart cleared"_s);
    // The server's entry must be gone altogether; one left behind without lines would fail.
    QVERIFY(m_server->merchant().carts.find(FakeCartKey {ownDevice(), table}) == m_server->merchant().carts.end());
    QVERIFY(requestsSettled(*m_api));
}

void TestCheckoutDialogs::coverDimsTheWindowBySixtyPercent()
{
    const QImage before = m_window->grab().toImage();
    const PopupHandle notice = CartHelper::customTextPopup(*m_window, u"Notice"_s);
    QVERIFY(m_window->isPopupOpen(notice));
    const QImage after = m_window->grab().toImage();
    // A corner far from the panel: black at 60 per cent leaves 40 per cent of what was there.
    const QColor under = before.pixelColor(5, 5);
    const QColor dimmed = after.pixelColor(5, 5);
    // Each colour channel is checked on its own, for example 240 has to become 96. A difference of
    // one is allowed for rounding in the blending.
    for (const auto& [was, is] : {std::pair {under.red(), dimmed.red()}, std::pair {under.green(), dimmed.green()},
             std::pair {under.blue(), dimmed.blue()}})
        QVERIFY2(qAbs(is - qRound(was * 0.4)) <= 1, qPrintable(u"%1 became %2"_s.arg(was).arg(is)));
    // Guards the test itself: a black corner stays 0 at any strength of dimming and would pass
    // without proving anything.
    QVERIFY(under.red() > 100);
}

// The fixed widths follow from the window: 640 is half of 1280, 400 is the phone's full width, and
// 330 is 400 less 35 on both sides. Where the width is 0 only the distance and the centring are
// checked.
void TestCheckoutDialogs::dialogsKeepTheirDistanceFromTheEdges_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("phone");
    // The panel's width, or 0 for "as wide as its content, within the distance".
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("distance");

    QTest::newRow("payment, half a desktop") << u"payment"_s << false << 640 << 0;
    QTest::newRow("payment, a phone's full width") << u"payment"_s << true << 400 << 0;
    QTest::newRow("reset, half a desktop") << u"reset"_s << false << 640 << 20;
    QTest::newRow("reset on a phone, its whole question") << u"reset"_s << true << 0 << 20;
    QTest::newRow("long notice on a phone") << u"notice"_s << true << 330 << 35;
    QTest::newRow("payment error on a phone") << u"error"_s << true << 0 << 35;
}

void TestCheckoutDialogs::dialogsKeepTheirDistanceFromTheEdges()
{
    QFETCH(QString, dialog);
    QFETCH(bool, phone);
    QFETCH(int, width);
    QFETCH(int, distance);

    setPhone(phone);
    seedSale();
    const QString longText = u"The receipt could not be printed: the printer at the bar did not answer in time."_s;
    const PopupHandle handle = dialog == u"payment"
        ? (phone ? m_window->createPaymentPopupMobile() : m_window->createPaymentPopup())
        : dialog == u"reset"  ? m_helper->resetConfirmationPopup()
        : dialog == u"notice" ? CartHelper::customTextPopup(*m_window, longText)
                              : m_window->paymentErrorPopup(
                                  longText, [] {}, [] {});
    QWidget* panel = m_window->popupContent(handle);
    QVERIFY(panel);
    QTest::qWait(50);
    // The panel's geometry is relative to the cover it sits on, so the cover's position is added
    // before comparing with the window's width.
    const QRect area = panel->geometry().translated(panel->parentWidget()->pos());
    if (width > 0)
        QCOMPARE(area.width(), width);
    // QRect::right() is the last column inside the rectangle, not the one after it. A 330 wide
    // panel in a 400 wide window spans 35 to 364: 364 < 365 holds, and 400 - 1 - 364 = 35 equals
    // the left side.
    QVERIFY2(area.left() >= distance && area.right() < m_window->width() - distance,
        qPrintable(u"%1..%2"_s.arg(area.left()).arg(area.right())));
    // Centred across the window.
    QVERIFY(qAbs(area.left() - (m_window->width() - 1 - area.right())) <= 1);
    // The question is shown whole, not cut at its line limit.
    if (auto* text = panel->findChild<TextLabel*>(u"dialogText"_s)) {
        // A second label with the same text and font but without the dialog's line limit. If it
        // needs more lines at the same width, the dialog's text was cut.
        TextLabel whole(text->text());
        whole.setFont(text->font());
        QCOMPARE(text->lineCountForWidth(text->contentsRect().width()),
            whole.lineCountForWidth(text->contentsRect().width()));
    }
    // The payment dialog started a fetch on opening; letting it finish here keeps it from running
    // into the teardown.
    if (dialog == u"payment")
        waitForOptions();
}

void TestCheckoutDialogs::noticeAndOutsideTap()
{
    const PopupHandle notice = CartHelper::customTextPopup(*m_window, u"Could not launch the deactivate site."_s);
    QWidget* panel = m_window->popupContent(notice);
    // It grows in, then is drawn plainly.
    QVERIFY(panel->graphicsEffect());
    // The effect exists only while the dialog grows in. Waiting until it is gone shows that it is
    // removed and not merely left at its end value.
    QTRY_VERIFY(!panel->graphicsEffect());
    // The parent of the panel is the cover over the window, and a point near its corner lies
    // outside the panel. For this notice such a tap closes, while the payment error ignores it.
    QTest::mouseClick(panel->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!m_window->isPopupOpen(notice));

    const PopupHandle closed = CartHelper::customTextPopup(*m_window, u"Notice"_s);
    m_sounds.clear();
    QTest::mouseClick(m_window->popupContent(closed)->findChild<QPushButton*>(u"dialogClose"_s), Qt::LeftButton);
    QVERIFY(!m_window->isPopupOpen(closed));
    // The list must hold exactly one entry: closing by the button plays the tap sound once and
    // nothing more.
    QCOMPARE(m_sounds, QStringList {u"sound button-16"_s});

    // A payment dialog closes on a tap outside, and the close icon closes it too.
    seedSale();
    const PopupHandle payment = m_window->createPaymentPopup();
    waitForOptions();
    QTest::mouseClick(m_window->popupContent(payment)->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!m_window->isPopupOpen(payment));
    // The options were fetched by the first opening, so this one needs no wait before its close
    // icon is tapped.
    const PopupHandle icon = m_window->createPaymentPopup();
    QTest::mouseClick(m_window->popupContent(icon)->findChild<QPushButton*>(u"alertClose"_s), Qt::LeftButton);
    QVERIFY(!m_window->isPopupOpen(icon));
}

// One picture per dialog and form, written into the build folder for a person to look at; each shows its
// texts and buttons whole inside the window.
void TestCheckoutDialogs::screenshots()
{
    seedSale();
    // A third option with no logo address, so the pictures also show a tile without a picture.
    m_server->merchant().paymentOptions.append({u"voucher"_s, u"Gift voucher"_s, QString()});
    awaitTask(m_order->getPaymentOptionsList(*m_window, true));
    // Cash is chosen because the card option would hide the received, left and change boxes, whose
    // texts are looked for below.
    m_order->selectPaymentOption(0, m_order->paymentOptionsList[0]);
    // Waits, checks the listed texts and then writes the picture. A missing text leaves only this
    // function, so that picture is not written, and the test goes on to the next dialog while
    // still counting as failed.
    const auto save = [this](const QString& name, const QStringList& seen) {
        // Past the dialog's growing in.
        QTest::qWait(400);
        const QStringList shown = textsOnScreen(*m_window);
        for (const QString& text : seen)
            QVERIFY2(shown.contains(text), qPrintable(name + u": no "_s + text));
        writeScreenshot(*m_window, QStringLiteral(SCREENSHOT_DIR), u"checkout_"_s + name);
    };

    for (const bool phone : {false, true}) {
        setPhone(phone);
        const QString form = phone ? u"phone"_s : u"desktop"_s;
        const PopupHandle payment = phone ? m_window->createPaymentPopupMobile() : m_window->createPaymentPopup();
        auto* dialog = m_window->popupContent(payment)->findChild<PaymentDialog*>();
        type(dialog, u"30"_s);
        // The logo is downloaded after the tile is built. Waiting for it keeps an empty place out
        // of the picture.
        QTRY_VERIFY(!dialog->findChild<QLabel*>(u"paymentLogo"_s)->pixmap().isNull());
        // Each option's name reads whole on one line, on the phone's sideways row as well.
        for (TextLabel* name : dialog->findChildren<TextLabel*>(u"paymentName"_s))
            QVERIFY2(name->lineCountForWidth(name->contentsRect().width()) == 1,
                qPrintable(name->text() + u" at "_s + QString::number(name->contentsRect().width()) + u" hint "_s
                    + QString::number(name->sizeHint().width()) + u" tile "_s
                    + QString::number(name->parentWidget()->width())));
        save(u"payment_"_s + form,
            {u"Create payment"_s, u"Total due"_s, u"$25.50"_s, u"Change"_s, u"$4.50"_s, u"Close"_s, u"Confirm"_s});
        // Each popup is closed before the next one opens, so that every picture holds one dialog
        // and the text check cannot be met by an earlier one.
        m_window->closePopup(payment);

        const PopupHandle success = phone ? m_window->orderSuccessPopupMobile() : m_window->orderSuccessPopup();
        save(u"order_placed_"_s + form, {u"Order placed successfully!"_s, u"Close"_s, u"Print"_s});
        m_window->closePopup(success);
        const QString timedOut = u"Payment not processed due to timeout. Please try again."_s;
        const PopupHandle error = m_window->paymentErrorPopup(
            timedOut, [] {}, [] {});
        save(u"payment_error_"_s + form, {timedOut, u"Retry Payment"_s});
        m_window->closePopup(error);
        const PopupHandle clear = m_helper->clearCartConfirmationPopup(*m_window);
        save(u"clear_cart_"_s + form, {u"Are you sure you want to clear the cart?"_s, u"Yes"_s, u"No"_s});
        m_window->closePopup(clear);
        const PopupHandle reset = m_helper->resetConfirmationPopup();
        save(u"reset_cart_"_s + form,
            {u"Are you sure you want to reset the cart? This will delete this order and cannot be recovered."_s,
                u"Yes"_s, u"No"_s});
        m_window->closePopup(reset);
        const PopupHandle notice = CartHelper::customTextPopup(*m_window, noPrinters);
        save(u"notice_"_s + form, {noPrinters, u"Close"_s});
        m_window->closePopup(notice);
    }
}

// Supplies main() with the application object the widgets need. The moc include after it is
// required because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestCheckoutDialogs)
#include "tst_checkout_dialogs.moc"
