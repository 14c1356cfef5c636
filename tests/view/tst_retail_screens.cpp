// The retail home as real widgets offscreen, with the real providers against the fake merchant server over TLS
// on loopback, a real box store and a fake receipt printer on a TCP port: a scanner's round, the retail cart's
// steps, Update and Delete, the bottom bar's voucher and totals, a customer chosen in the retail panel and a
// cashier's whole sale to the printed receipt. The cart views, here and on the hospitality panel, keep a
// focused field and an open list through the order engine's notifications. Pictures go into the build folder.

#include "data/local_database.h"
#include "net/api_client.h"
#include "providers/cat_item_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/search_provider.h"
#include "providers/table_provider.h"
#include "support/await_task.h"
#include "support/fake_merchant_server.h"
#include "support/fake_printer.h"
#include "support/requests_settled.h"
#include "support/screen_finders.h"
#include "support/server_carts.h"
#include "support/terminal_screens.h"
#include "view/cart/cart_item_widget.h"
#include "view/cart/cart_panel.h"
#include "view/cart/cart_rows.h"
#include "view/cart/customer_dropdown.h"
#include "view/cart/retail_cart.h"
#include "view/cart/retail_customer_panel.h"
#include "view/cart/table_dropdown.h"
#include "view/catalogue/homepage.h"
#include "view/catalogue/my_search_bar.h"
#include "view/catalogue/retail_homepage.h"
#include "view/catalogue/retail_search.h"
#include "view/checkout/payment_dialog.h"
#include "view/custom_input.h"
#include "view/main_window.h"
#include "view/text_label.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// First half of the key under which the fake server keeps the counter's cart; the second half is
// an empty string. It has to equal the device the signed-in till reports, since scannerRound()
// counts the lines the server stored under it.
const QString cashierDevice = u"till-1_17"_s;

// Keeps the order and any repeated keys, so comparing the result with a list checks the order of
// the parameters as well as their presence.
QStringList keysOf(const DecodedPairs& pairs)
{
    QStringList keys;
    for (const auto& pair : pairs)
        keys << pair.first;
    return keys;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so a test starts
// with a new server, box store and till. A test usually puts its carts, vouchers or customers on
// the fake server first, opens the page, acts on the widgets, then checks both what the widgets
// show and which requests the server recorded.
class TestRetailScreens : public QObject, public TerminalScreensFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scannerRound();
    void barcodeSubmit_data();
    void barcodeSubmit();
    void retailLinesStepUpdateAndDelete();
    void bottomBarTotalsAndVoucher();
    void cashiersWholeRetailSaleWithACustomer();
    void notificationsKeepTheRetailHomesFocusAndLists();
    void notificationsKeepThePanelsFocusAndLists();
    void waitersTableListStaysOpen();
    void pictures_data();
    void pictures();

private:
    // Null when the window, the page or the download doesn't come up in time, so callers check the
    // result with QVERIFY before using it.
    RetailHomepage* openRetailHome(QSize size = {1280, 800});
    // Replaces the counter's cart on the server only; the till shows it after the next loadCart().
    FakeCart& counterCart(QList<FakeCartLine> lines);
    // The retail home with the counter's cart loaded and every line shown.
    RetailHomepage* openLoadedRetailHome(QSize size = {1280, 800});
    QList<RetailCartItem*> lines(QWidget* root) const;
    QLineEdit* scanField(RetailHomepage* home) const;
    void scan(RetailHomepage* home, const QString& code);
    // Its checks return from this helper alone when they fail. The failure is recorded, but the
    // calling test runs on.
    void waitForAdds();
    void shoot(const QString& name);
};

void TestRetailScreens::initTestCase()
{
    setUpScreenTests();
}

void TestRetailScreens::init()
{
    FakeMerchant merchant = testMerchant();
    addDemoCatalogue(merchant);
    // Two codes, one inside the other, the longer one stored first.
    FakeItem pack;
    pack.id = u"451"_s;
    pack.categoryId = u"4"_s;
    pack.name = u"Tea Sampler Pack"_s;
    pack.price = u"9.00"_s;
    pack.barcode = u"xrt-4410"_s;
    FakeItem tin;
    tin.id = u"452"_s;
    tin.categoryId = u"4"_s;
    tin.name = u"Tea Tin"_s;
    tin.price = u"4.00"_s;
    tin.barcode = u"rt-4410"_s;
    // The pack goes in ahead of the tin so that a lookup taking the first code that merely
    // contains "rt-4410" would find 451 instead of 452. The rows of barcodeSubmit() tell the two
    // apart.
    merchant.items.append(pack);
    merchant.items.append(tin);
    merchant.tables
        = {{u"7"_s, u"Patio 7"_s, u"2024-05-01 12:00:00"_s}, {u"8"_s, u"Bar 8"_s, u"2024-05-01 12:00:00"_s}};
    TerminalScreensFixture::Options options;
    options.kitchenPrinter = true;
    options.signedIn = u"cashier.amy"_s;
    // The merchant is moved into the fixture here, so a test that needs more data changes it
    // through m_server->merchant().
    setUp(std::move(merchant), options);
}

void TestRetailScreens::cleanup()
{
    tearDown();
}

RetailHomepage* TestRetailScreens::openRetailHome(QSize size)
{
    // The order provider gets the retail search's stop as a callback. The lambda reads
    // m_retailSearch through this when it is called, not when it is set.
    m_order->setRetailSearchStopper([this] { m_retailSearch->stopSearching(); });
    m_window->resize(size);
    m_window->push({u"RetailHomepage"_s, {{u"fetchOnOpen"_s, true}}});
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    // QApplication::focusWidget() reports a widget only while one of the application's windows is
    // active, and the focus checks of the tests depend on it.
    m_window->activateWindow();
    auto* home = qobject_cast<RetailHomepage*>(m_window->currentPage());
    if (!home)
        return nullptr;
    // The retail home loads the categories itself, and their items are downloaded.
    if (!QTest::qWaitFor([] { return !LocalDatabase::getItemsFromBoxWithoutAsync(u"6"_s).isEmpty(); }, 15000)
        || !requestsSettled(*m_api))
        return nullptr;
    // Opening the page has already caused requests. Dropping them, and the sounds, lets a test
    // count from zero: barcodeSubmit() expects no request at all after an unknown code and exactly
    // one sound.
    m_server->clearRequests();
    m_sounds.clear();
    scanField(home)->setFocus();
    return home;
}

FakeCart& TestRetailScreens::counterCart(QList<FakeCartLine> lines)
{
    // Indexing creates the cart if the server has none under this key yet.
    FakeCart& cart = m_server->merchant().carts[FakeCartKey {cashierDevice, u""_s}];
    cart.dateModified = u"2024-05-01 18:30:00"_s;
    // Rows are expected to be numbered from 1 without gaps, so two lines give 3 as the next free
    // row. The count has to be read before the lines are moved out below.
    cart.nextRow = int(lines.size()) + 1;
    cart.lines = std::move(lines);
    return cart;
}

RetailHomepage* TestRetailScreens::openLoadedRetailHome(QSize size)
{
    RetailHomepage* home = openRetailHome(size);
    if (!home)
        return nullptr;
    // The cart has to be on the server by now, so counterCart() comes before this call.
    awaitTask(m_order->loadCart(*m_window));
    // The server's own count is the target of the wait below. With no cart stored it is 0, and the
    // empty list satisfies the wait at once.
    const qsizetype served = m_server->merchant().carts[FakeCartKey {cashierDevice, u""_s}].lines.size();
    if (!QTest::qWaitFor([&] { return lines(home).size() == served; }))
        return nullptr;
    // Forgets the cart's loading too, so that a test sees only the requests its own clicks cause.
    m_server->clearRequests();
    m_sounds.clear();
    return home;
}

QList<RetailCartItem*> TestRetailScreens::lines(QWidget* root) const
{
    // In the order shown, top to bottom.
    QList<RetailCartItem*> shown = visible<RetailCartItem>(root);
    // Child widgets are found in the order of the object tree, which need not be their order on
    // screen. The vertical position within root decides instead, so root must be an ancestor of
    // the lines.
    std::sort(shown.begin(), shown.end(),
        [root](QWidget* a, QWidget* b) { return a->mapTo(root, QPoint()).y() < b->mapTo(root, QPoint()).y(); });
    return shown;
}

QLineEdit* TestRetailScreens::scanField(RetailHomepage* home) const
{
    return home->searchPane()->searchBar()->field()->lineEdit();
}

void TestRetailScreens::scan(RetailHomepage* home, const QString& code)
{
    // A scan is the code typed as keys and ended with Return. The keys are sent to this field
    // whether or not it has the focus, which is why the tests check the focus separately.
    QLineEdit* field = scanField(home);
    QTest::keyClicks(field, code);
    QTest::keyClick(field, Qt::Key_Return);
}

void TestRetailScreens::waitForAdds()
{
    // The provider's adding flag has to drop first, then the outstanding requests have to be
    // answered. Only after both can a test count requests or scan the next code.
    QTRY_VERIFY_WITH_TIMEOUT(!m_order->isAdding, 5000);
    QVERIFY(requestsSettled(*m_api));
}

void TestRetailScreens::shoot(const QString& name)
{
    QTest::qWait(300); // photos and the last refresh arrive
    // SCREENSHOT_DIR has to be a string literal defined by the build, because QStringLiteral takes
    // nothing else.
    writeScreenshot(*m_window, QStringLiteral(SCREENSHOT_DIR), name);
}

void TestRetailScreens::scannerRound()
{
    RetailHomepage* home = openRetailHome();
    QVERIFY(home);
    QLineEdit* field = scanField(home);

    scan(home, u"8710000000011"_s);
    waitForAdds();
    QList<RecordedRequest> adds = m_server->requestsTo(u"/addToCartRetail"_s);
    QCOMPARE(adds.size(), 1);
    // Compares the keys as an ordered list, so an extra, missing or moved parameter fails. The
    // code version's value is checked below.
    QCOMPARE(keysOf(adds[0].query),
        (QStringList {
            u"pos_keys"_s, u"merchant_id"_s, u"pos_user_id"_s, u"device_id"_s, u"device_uiid"_s, u"code_version"_s}));
    QVERIFY(adds[0].query.contains(std::pair(u"code_version"_s, u"2.3"_s)));
    // The whole form is compared, pair by pair and in order. The row is empty because this add
    // makes a new line rather than changing an existing one.
    QCOMPARE(adds[0].form,
        (DecodedPairs {{u"item_id"_s, u"402"_s}, {u"category_id"_s, u"4"_s}, {u"cooking_ref"_s, u""_s},
            {u"qty"_s, u"1"_s}, {u"price"_s, u"2.20||0"_s}, {u"two_flavors"_s, u"0"_s}, {u"notes"_s, u""_s},
            {u"row"_s, u""_s}}));
    // The line appears only once the cart has been shown again after the add, hence a retrying
    // comparison.
    QTRY_COMPARE(lines(home).size(), 1);
    QCOMPARE(lines(home).first()->findChild<TextLabel*>(u"lineName"_s)->text(), u"Espresso"_s);
    // The field is empty again and still focused, so the next code can be scanned without touching
    // the screen.
    QCOMPARE(field->text(), QString());
    QCOMPARE(QApplication::focusWidget(), field);
    // The bottom bar follows: the total and the controls of a cart with lines.
    QTRY_COMPARE(home->totalsPane()->findChild<QLabel*>(u"totalAmount"_s)->text(), u"$2.20"_s);
    QTRY_COMPARE(visible<QPushButton>(home->controlsPane(), u"proceedButton"_s).size(), 1);

    // The same code again: another unit goes in, and the scanner field still has the focus.
    scan(home, u"8710000000011"_s);
    waitForAdds();
    QCOMPARE(m_server->requestsTo(u"/addToCartRetail"_s).size(), 2);
    // A repeated code makes a second line instead of raising the first one's quantity to two, and
    // the server's cart must agree.
    QTRY_COMPARE(lines(home).size(), 2);
    const FakeCartKey counter {cashierDevice, u""_s};
    QCOMPARE(m_server->merchant().carts[counter].lines.size(), 2);
    QCOMPARE(QApplication::focusWidget(), field);

    // The bar's buttons take no focus: a tap on one leaves the scanner typing into the field.
    QTest::mouseClick(home->controlsPane()->findChild<QPushButton*>(u"useVoucherButton"_s), Qt::LeftButton);
    // No voucher name was typed, so the button answers with this message. It shows that the click
    // really reached the button before the focus is checked.
    QVERIFY(barTexts(*m_window).contains(u"Please enter voucher name to apply the voucher."_s));
    QCOMPARE(QApplication::focusWidget(), field);
    // A tap on free space takes the focus away.
    scanField(home)->setFocus();
    // The point lies 5 pixels from the right edge at half height: (1275, 400) for a home of 1280
    // by 800.
    QTest::mouseClick(home, Qt::LeftButton, {}, QPoint(home->width() - 5, home->height() / 2));
    QVERIFY(QApplication::focusWidget() != field);
}

void TestRetailScreens::barcodeSubmit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("added"); // "" for "Product not found"
    // Expected variable_price of the add; empty when the item is not sold by a variable price.
    QTest::addColumn<QString>("variablePrice");
    QTest::newRow("stored code") << u"rt-4410"_s << u"452"_s << QString();
    // Letter case must not matter: the code is stored in lower case and typed here in upper case.
    QTest::newRow("other letter case") << u"RT-4410"_s << u"452"_s << QString();
    // Blanks before and after the code are ignored in the lookup.
    QTest::newRow("blanks around") << u"  rt-4410 "_s << u"452"_s << QString();
    QTest::newRow("the longer code") << u"XRT-4410"_s << u"451"_s << QString();
    // "rt-441" is contained in both stored codes but equals neither, so only a whole code may add
    // an item.
    QTest::newRow("part of a code") << u"rt-441"_s << QString() << QString();
    QTest::newRow("no stored code") << u"0000000"_s << QString() << QString();
    QTest::newRow("variable-priced item") << u"2000000006010"_s << u"601"_s << u"1"_s;
}

void TestRetailScreens::barcodeSubmit()
{
    QFETCH(QString, typed);
    QFETCH(QString, added);
    QFETCH(QString, variablePrice);
    RetailHomepage* home = openRetailHome();
    QVERIFY(home);
    scan(home, typed);
    QLineEdit* field = scanField(home);
    if (added.isEmpty()) {
        // There is no waiting here: sound, message and cleared field have to be in place as soon
        // as the Return key has been handled. Comparing the whole list also rules out a second
        // sound.
        QCOMPARE(m_sounds, QStringList({u"sound failure"_s}));
        QVERIFY(barTexts(*m_window).contains(u"Product not found"_s));
        QCOMPARE(field->text(), QString());
        QCOMPARE(QApplication::focusWidget(), field);
        // Lets a request that was started by mistake reach the server before the count, otherwise
        // zero would prove little.
        QVERIFY(requestsSettled(*m_api));
        QCOMPARE(m_server->requests().size(), 0);
        return;
    }
    waitForAdds();
    const QList<RecordedRequest> adds = m_server->requestsTo(u"/addToCartRetail"_s);
    QCOMPARE(adds.size(), 1);
    QCOMPARE(adds[0].formValue(u"item_id"_s), added);
    // value_or turns a form without this field into an empty string, so the rows for ordinary
    // items pass whether the field is absent or sent empty.
    QCOMPARE(adds[0].formValue(u"variable_price"_s).value_or(QString()), variablePrice);
    QTRY_COMPARE(lines(home).size(), 1);
    QCOMPARE(QApplication::focusWidget(), field);
}

void TestRetailScreens::retailLinesStepUpdateAndDelete()
{
    // The server changes only the lines of items on its menu.
    m_server->merchant().items.append(
        FakeItem {.id = u"611"_s, .categoryId = u"6"_s, .name = u"Fish &amp; Chips"_s, .price = u"7.50"_s});
    // The name carries an HTML entity, as the server sends it, so that the row can be checked for
    // the decoded "Fish & Chips".
    FakeCartLine fish = deliLine(u"1"_s, u"611"_s, u"Fish &amp; Chips"_s, 1, 7.5);
    fish.sizeWords = u"Large"_s;
    fish.cookingRef = u"Crispy"_s;
    fish.notes = u"No salt"_s;
    FakeCartLine cheese = deliLine(u"2"_s, u"601"_s, u"Marinated Olives"_s, 2, 18.0);
    // A variable price makes this a weighed line. Two units of 0.75 give the 1.5 that its quantity
    // field has to show.
    cheese.variablePrice = u"0.75"_s;
    counterCart({fish, cheese});
    RetailHomepage* home = openLoadedRetailHome();
    QVERIFY(home);

    // Newest first; the name shows decoded, the size beside it, the kitchen rows under it.
    QList<RetailCartItem*> shown = lines(home);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0]->cartItem.item_name, u"Marinated Olives"_s);
    // This pointer is good only until the cart reloads, because a reload replaces the line
    // widgets. After the plus step the lines are looked up again.
    RetailCartItem* fishRow = shown[1];
    QCOMPARE(fishRow->findChild<TextLabel*>(u"lineName"_s)->text(), u"Fish & Chips"_s);
    QCOMPARE(fishRow->findChild<TextLabel*>(u"lineSize"_s)->text(), u" (Large)"_s);
    QCOMPARE(fishRow->findChild<QLabel*>(u"cookingRef"_s)->text(), u"Cooking Ref: Crispy"_s);
    QCOMPARE(fishRow->findChild<QLabel*>(u"lineNotes"_s)->text(), u"Notes: No salt"_s);
    // The weighed line starts with its whole quantity.
    QCOMPARE(shown[0]->localQuantityController.text(), u"1.5"_s);
    // The weighed line offers no minus button; its quantity is typed and sent with Update.
    QCOMPARE(visible<QWidget>(shown[0], u"minusButton"_s).size(), 0);

    // Minus on a single unit is refused and sends nothing.
    QTest::mouseClick(visible<QToolButton>(fishRow, u"minusButton"_s).first(), Qt::LeftButton);
    QVERIFY(barTexts(*m_window).contains(
        u"Cannot decrease the quantity as it is already 1. you may delete the item if you want."_s));
    // The refusal has to stay on the till, so pending traffic is given time to arrive before the
    // requests are counted.
    QVERIFY(requestsSettled(*m_api));
    QCOMPARE(m_server->requests().size(), 0);

    // Plus sends the line with two and the reload shows it.
    QTest::mouseClick(visible<QToolButton>(fishRow, u"plusButton"_s).first(), Qt::LeftButton);
    QTRY_COMPARE(m_server->requestsTo(u"/addToCart"_s).size(), 1);
    const RecordedRequest step = m_server->requestsTo(u"/addToCart"_s).first();
    // The quantity sent is the new total, 1 + 1 = 2, not the step of one.
    QCOMPARE(step.formValue(u"qty"_s), u"2"_s);
    QCOMPARE(step.formValue(u"item_id"_s), u"611"_s);
    QVERIFY(requestsSettled(*m_api));
    // A reload replaces the line views: between two looks a line (or its quantity) can be missing.
    const auto quantityShown = [&](int index) {
        // value() gives a null pointer for an index past the end, so a poll that falls in the
        // middle of a reload yields an empty text and is tried again instead of crashing.
        const RetailCartItem* line = lines(home).value(index);
        const TextLabel* quantity = line ? line->findChild<TextLabel*>(u"lineQuantity"_s) : nullptr;
        return quantity ? quantity->text() : QString();
    };
    const auto quantityTyped = [&](int index) {
        const RetailCartItem* line = lines(home).value(index);
        return line ? line->localQuantityController.text() : QString();
    };
    QTRY_COMPARE(quantityShown(1), u"2"_s);

    // Update of the weighed line sends the typed quantity.
    m_server->clearRequests();
    // Looked up again because the reload after the plus step replaced the earlier widgets.
    RetailCartItem* olives = lines(home).first();
    // Sets the text through the line's controller, the same one the Update button's handler is
    // expected to send from.
    olives->localQuantityController.setText(u"2.25"_s);
    QTest::mouseClick(visible<QPushButton>(olives, u"updateButton"_s).first(), Qt::LeftButton);
    QTRY_COMPARE(m_server->requestsTo(u"/addToCart"_s).size(), 1);
    // For a weighed line the typed amount travels as variable_price, unlike the plus step above,
    // which changes qty.
    QCOMPARE(m_server->requestsTo(u"/addToCart"_s).first().formValue(u"variable_price"_s), u"2.25"_s);
    QVERIFY(requestsSettled(*m_api));
    QTRY_COMPARE(quantityTyped(0), u"2.25"_s);

    // Delete removes the line on the server and from the list.
    m_server->clearRequests();
    QTest::mouseClick(visible<QToolButton>(lines(home).value(1), u"deleteLineButton"_s).first(), Qt::LeftButton);
    QTRY_COMPARE(m_server->requestsTo(u"/removeCartItem"_s).size(), 1);
    // The server is told the line's row, which is "1" for the fish although it stands second on
    // the screen.
    QVERIFY(m_server->requestsTo(u"/removeCartItem"_s).first().query.contains(std::pair(u"row"_s, u"1"_s)));
    QVERIFY(requestsSettled(*m_api));
    QTRY_COMPARE(lines(home).size(), 1);
    QCOMPARE(lines(home).first()->cartItem.item_id, u"601"_s);
}

void TestRetailScreens::bottomBarTotalsAndVoucher()
{
    // The voucher has to exist on the server before it is applied; its amount of 5 comes back as
    // "5.00" in the totals.
    m_server->merchant().vouchers = {{u"SAVE5"_s, 5}};
    RetailHomepage* home = openRetailHome();
    QVERIFY(home);
    CartTotalsRows* totals = home->totalsPane();
    CartControlsRows* controls = home->controlsPane();
    // Before any line: only "Subtotal" and "Total", and no buttons.
    QCOMPARE(visible<QWidget>(totals, u"subtotalRow"_s).size(), 1);
    QCOMPARE(visible<QWidget>(totals, u"voucherRow"_s).size(), 0);
    QCOMPARE(visible<QWidget>(totals, u"taxRow"_s).size(), 0);
    QCOMPARE(visible<QPushButton>(controls).size(), 0);

    // The cart is stored only now, after the checks of the empty bar, and then loaded by hand. Two
    // units at 6.50 make the expected $13.00.
    counterCart({deliLine(u"1"_s, u"611"_s, u"Fish Pie"_s, 2, 6.5)});
    awaitTask(m_order->loadCart(*m_window));
    QTRY_COMPARE(visible<QWidget>(controls, u"voucherField"_s).size(), 1);
    QCOMPARE(totals->findChild<QLabel*>(u"totalAmount"_s)->text(), u"$13.00"_s);

    // The voucher is typed into the bar's field and sent with "Use Voucher".
    QLineEdit* voucher = visible<CustomInput>(controls, u"voucherField"_s).first()->lineEdit();
    QTest::mouseClick(voucher, Qt::LeftButton);
    QTest::keyClicks(voucher, u"SAVE5"_s);
    // Typing has to reach the order provider's voucherController, not only the field on screen.
    QCOMPARE(m_order->voucherController.text(), u"SAVE5"_s);
    QTest::mouseClick(visible<QPushButton>(controls, u"useVoucherButton"_s).first(), Qt::LeftButton);
    QTRY_COMPARE(visible<QWidget>(totals, u"voucherRow"_s).size(), 1);
    QVERIFY(m_server->requestsTo(u"/applyVoucher"_s).first().query.contains(std::pair(u"voucher_name"_s, u"SAVE5"_s)));
    // The bar shows the voucher's amount without the currency symbol.
    QCOMPARE(totals->findChild<QWidget*>(u"voucherRow"_s)->findChild<QLabel*>(u"detailsValue"_s)->text(), u"5.00"_s);
    QTRY_COMPARE(visible<QWidget>(controls, u"removeVoucherButton"_s).size(), 1);
    // The field and the remove button take each other's place: while a voucher is applied, no
    // second one can be typed.
    QCOMPARE(visible<QWidget>(controls, u"voucherField"_s).size(), 0);
    QVERIFY(requestsSettled(*m_api));
    // Waits until the popups of this step have closed before the next button is pressed.
    QTRY_COMPARE(m_window->popupCount(), 0);
    QTest::mouseClick(visible<QPushButton>(controls, u"removeVoucherButton"_s).first(), Qt::LeftButton);
    QTRY_COMPARE(visible<QWidget>(totals, u"voucherRow"_s).size(), 0);
    QCOMPARE(m_server->requestsTo(u"/removeVoucher"_s).size(), 1);
    QVERIFY(requestsSettled(*m_api));
    QTRY_COMPARE(m_window->popupCount(), 0);
}

void TestRetailScreens::cashiersWholeRetailSaleWithACustomer()
{
    FakeCustomer ann;
    ann.clientId = u"501"_s;
    ann.firstName = u"Ann"_s;
    ann.lastName = u"Lee"_s;
    ann.emailAddress = u"ann@example.com"_s;
    m_server->merchant().customers = {ann};
    // A single payment option, so the dialog has exactly one tile to click.
    m_server->merchant().paymentOptions = {{u"cod"_s, u"Cash"_s, QString()}};
    PrinterDataModel counter;
    counter.deviceName = u"Front counter"_s;
    counter.address = u"127.0.0.1"_s;
    counter.typePrinter = MyPrinterType::network;
    // The printer is saved for user 17 with the loopback address, so that printing the receipt
    // ends at the fake printer.
    awaitTask(LocalDatabase::savePrinterForASpecificUser(u"17"_s, counter));
    installCartHelper();
    RetailHomepage* home = openRetailHome();
    QVERIFY(home);

    // This code and the next one put the two items in the cart that the receipt is later searched
    // for; together they cost $6.60.
    scan(home, u"8710000000010"_s);
    waitForAdds();
    scan(home, u"8710000000012"_s);
    waitForAdds();
    QTRY_COMPARE(lines(home).size(), 2);

    // The customer is found through the panel's search and chosen; the cart reloads for her.
    RetailCustomerPanel* panel = home->products()->customerPanel();
    QTest::mouseClick(panel->field(), Qt::LeftButton);
    CustomerSearchMenu* menu = panel->field()->menu();
    // The menu is shown some time after the click, so the wait covers its visibility.
    QTRY_VERIFY(menu && menu->isVisible());
    QTest::keyClicks(menu->searchBox(), u"ann"_s);
    QTRY_COMPARE_WITH_TIMEOUT(menu->results()->count(), 1, 5000);
    // Cleared just before the choice, so the single /loadCart counted below can only come from
    // choosing the customer.
    m_server->clearRequests();
    QListWidget* results = menu->results();
    // A list's items are drawn on its viewport, so the click goes there, to the middle of the
    // first item's rectangle.
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualItemRect(results->item(0)).center());
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(m_customers->selectedCustomer.client_id, u"501"_s);
    QCOMPARE(m_customers->customerEmail, u"ann@example.com"_s);
    QTRY_COMPARE(m_server->requestsTo(u"/loadCart"_s).size(), 1);
    QVERIFY(m_server->requestsTo(u"/loadCart"_s).first().query.contains(std::pair(u"client_id"_s, u"501"_s)));
    QCOMPARE(panel->findChild<QLabel*>(u"customerFirstName"_s)->text(), u"Customer First Name: Ann"_s);
    QCOMPARE(panel->findChild<QLabel*>(u"customerEmail"_s)->text(), u"Customer Email: ann@example.com"_s);
    // Ann has no phone number, so its label is hidden. isVisibleTo(panel) asks about the label's
    // own state, whether or not the panel itself is on screen.
    QVERIFY(!panel->findChild<QLabel*>(u"customerPhone"_s)->isVisibleTo(panel));
    QCOMPARE(panel->field()->text(), u"Ann Lee (ann@example.com)"_s);
    QVERIFY(requestsSettled(*m_api));

    // Proceed: the payment dialog for the total, cash, the order placed with the customer, the receipt printed.
    m_server->clearRequests();
    QTRY_COMPARE(visible<QPushButton>(home->controlsPane(), u"proceedButton"_s).size(), 1);
    QTest::mouseClick(home->controlsPane()->findChild<QPushButton*>(u"proceedButton"_s), Qt::LeftButton);
    QWidget* popup = nullptr;
    // The assignment inside the check is repeated until shownDialog() finds the popup, which
    // leaves the pointer set for the steps below.
    QTRY_VERIFY((popup = shownDialog(*m_window, u"createPaymentPopup"_s)));
    auto* dialog = popup->findChild<PaymentDialog*>();
    QVERIFY(dialog);
    QTRY_COMPARE(dialog->findChildren<QWidget*>(u"paymentTile"_s).size(), 1);
    QCOMPARE(dialog->findChild<QLabel*>(u"totalDueValue"_s)->text(), u"$6.60"_s);
    QTest::mouseClick(dialog->findChildren<QWidget*>(u"paymentTile"_s).first(), Qt::LeftButton);
    QTest::keyClicks(dialog->findChild<QLineEdit*>(u"receivedField"_s), u"10"_s);
    // 10.00 received less 6.60 due leaves 3.40 in change.
    QCOMPARE(dialog->findChild<QLabel*>(u"changeValue"_s)->text(), u"$3.40"_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"paymentConfirm"_s), Qt::LeftButton);

    QWidget* placed = nullptr;
    QTRY_VERIFY((placed = shownDialog(*m_window, u"orderSuccessPopup"_s)));
    const QList<RecordedRequest> pays = m_server->requestsTo(u"/payNow"_s);
    // Exactly one payment may be sent for one press of the confirm button.
    QCOMPARE(pays.size(), 1);
    QVERIFY(pays.first().query.contains(std::pair(u"client_id"_s, u"501"_s)));
    QCOMPARE(m_server->merchant().placedOrders.size(), 1);
    // The sale is over on the till: the cart and the customer are cleared for the next one.
    QTRY_COMPARE(lines(home).size(), 0);
    QTRY_COMPARE(panel->field()->text(), QString());

    QTest::mouseClick(placed->findChild<QPushButton*>(u"dialogPrint"_s), Qt::LeftButton);
    QTRY_COMPARE(m_kitchen->jobs().size(), 1);
    const QByteArray receipt = m_kitchen->jobs().first();
    QVERIFY2(receipt.contains("Lemonade") && receipt.contains("Cappuccino"), receipt.constData());
    // The order number is read from placedOrderData, which has to survive the clearing of the cart
    // because the receipt is printed afterwards.
    QVERIFY(receipt.contains(m_order->placedOrderData.order_data->order_id.toUtf8()));
    QVERIFY(receipt.contains("6.60"));
    QTest::mouseClick(placed->findChild<QPushButton*>(u"dialogClose"_s), Qt::LeftButton);
    QTRY_VERIFY(!shownDialog(*m_window, u"orderSuccessPopup"_s));
}

void TestRetailScreens::notificationsKeepTheRetailHomesFocusAndLists()
{
    FakeCartLine cheese = deliLine(u"1"_s, u"601"_s, u"Marinated Olives"_s, 1, 18.0);
    cheese.variablePrice = u"1"_s;
    // The weighed line has the lower row, and the newest line comes first, so it is found at index
    // 1 below.
    counterCart({cheese, deliLine(u"2"_s, u"611"_s, u"Fish Pie"_s, 1, 6.5)});
    RetailHomepage* home = openLoadedRetailHome();
    QVERIFY(home);

    // A half-typed quantity in the weighed line's field survives a notification and takes more keys.
    RetailCartItem* olives = lines(home).value(1);
    QVERIFY(olives && olives->cartItem.item_id == u"601"_s);
    QLineEdit* quantity = visible<CustomInput>(olives, u"quantityField"_s).first()->lineEdit();
    QTest::mouseClick(quantity, Qt::LeftButton);
    quantity->selectAll();
    // "2." is no finished number. Refilling the field from a stored or parsed value would lose the
    // dot or the whole text.
    QTest::keyClicks(quantity, u"2."_s);
    // findChildren also counts hidden widgets, so line views built anew and left beside the old
    // ones would show up in the second count.
    const int before = home->products()->cart()->findChildren<RetailCartItem*>().size();
    // Switching the adding status makes the spinner appear and go, and this visible change proves
    // that the notifications were handled before the field is checked.
    m_order->changeAdditionLoadingStatus(true);
    QTRY_COMPARE(visible<QWidget>(home, u"addingSpinner"_s).size(), 1);
    m_order->changeAdditionLoadingStatus(false);
    QTRY_COMPARE(visible<QWidget>(home, u"addingSpinner"_s).size(), 0);
    QCOMPARE(home->products()->cart()->findChildren<RetailCartItem*>().size(), before);
    QCOMPARE(QApplication::focusWidget(), quantity);
    // The test types into the widget it held from the start. Ending with "2.5" shows that the text
    // and the cursor were left alone.
    QTest::keyClicks(quantity, u"5"_s);
    QCOMPARE(quantity->text(), u"2.5"_s);

    // The panel's customer search stays open, with its text, through notifications of both providers.
    RetailCustomerPanel* panel = home->products()->customerPanel();
    panel->field()->openMenu();
    CustomerSearchMenu* menu = panel->field()->menu();
    QTRY_VERIFY(menu->isVisible());
    QTest::keyClicks(menu->searchBox(), u"an"_s);
    m_order->notifyListeners();
    m_customers->notifyListeners();
    // Lets refreshes that were queued by the two notifications run. Without this the menu could be
    // checked before anything had a chance to close it.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QVERIFY(menu->isVisible());
    QCOMPARE(menu->searchBox()->text(), u"an"_s);
    QCOMPARE(QApplication::focusWidget(), menu->searchBox());
    menu->hide();
}

void TestRetailScreens::notificationsKeepThePanelsFocusAndLists()
{
    FakeCartLine cheese = deliLine(u"1"_s, u"601"_s, u"Marinated Olives"_s, 1, 18.0);
    cheese.variablePrice = u"1"_s;
    counterCart({cheese});
    m_window->resize(1280, 800);
    // This page opens without fetching its own data; the test needs only the cart, which it loads
    // itself further down.
    m_window->push({u"Homepage"_s, {{u"fetchOnOpen"_s, false}}});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto* home = qobject_cast<Homepage*>(m_window->currentPage());
    QVERIFY(home);
    // The cart panel can come after the page itself, so the cast is retried until it gives a
    // CartPanel.
    QTRY_VERIFY(qobject_cast<CartPanel*>(home->cartPanel()));
    auto* panel = qobject_cast<CartPanel*>(home->cartPanel());
    awaitTask(m_order->loadCart(*m_window));
    QTRY_COMPARE(visible<CartItemWidget>(panel).size(), 1);
    QVERIFY(requestsSettled(*m_api));

    // Each field keeps the focus and its typed text through a notification, and takes the next keys.
    auto typeAcrossANotification = [&](QLineEdit* edit, const QString& first, const QString& rest) {
        QTest::mouseClick(edit, Qt::LeftButton);
        // Selects the old content so that the first keys replace it instead of being added to it.
        edit->selectAll();
        QTest::keyClicks(edit, first);
        // The build count has to rise after the notification. Otherwise the field could keep its
        // focus simply because the panel had not been rebuilt yet.
        const int builds = panel->buildCount();
        m_order->notifyListeners();
        QTRY_VERIFY(panel->buildCount() > builds);
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClicks(edit, rest);
    };
    QLineEdit* voucher = visible<CustomInput>(panel, u"voucherField"_s).first()->lineEdit();
    typeAcrossANotification(voucher, u"SA"_s, u"VE5"_s);
    QCOMPARE(voucher->text(), u"SAVE5"_s);
    QCOMPARE(m_order->voucherController.text(), u"SAVE5"_s);
    QLineEdit* quantity = visible<CustomInput>(panel, u"quantityField"_s).first()->lineEdit();
    // "1." is left unfinished across the rebuild, then "25" completes it to 1.25.
    typeAcrossANotification(quantity, u"1."_s, u"25"_s);
    QCOMPARE(quantity->text(), u"1.25"_s);

    // The customer search menu stays open.
    CustomerDropdown* selector = visible<CustomerDropdown>(panel).value(0);
    QVERIFY(selector);
    selector->openMenu();
    QTRY_VERIFY(selector->menu()->isVisible());
    const int builds = panel->buildCount();
    m_order->notifyListeners();
    QTRY_VERIFY(panel->buildCount() > builds);
    QVERIFY(selector->menu()->isVisible());
    // The same object has to be found after the rebuild: a new dropdown in its place would have
    // lost the open menu.
    QCOMPARE(visible<CustomerDropdown>(panel).value(0), selector);
    selector->menu()->hide();
}

void TestRetailScreens::waitersTableListStaysOpen()
{
    // Replaces the cashier signed in by init(), before the page is opened, so that the panel is
    // built for a waiter and has the table picker.
    signIn(u"waiter.bob"_s);
    m_window->resize(1280, 800);
    m_window->push({u"Homepage"_s, {{u"fetchOnOpen"_s, false}}});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto* home = qobject_cast<Homepage*>(m_window->currentPage());
    QVERIFY(home);
    QTRY_VERIFY(qobject_cast<CartPanel*>(home->cartPanel()));
    auto* panel = qobject_cast<CartPanel*>(home->cartPanel());
    // Loads the tables that init() put on the server, so that the picker has entries to open.
    awaitTask(m_tables->getTables(*m_window));
    QVERIFY(requestsSettled(*m_api));
    // The picker's own refresh after the tables' last notification comes on the next turn.
    QCoreApplication::processEvents();
    QTRY_VERIFY(visible<TableDropdown>(panel).value(0) && visible<TableDropdown>(panel).first()->selector());
    QComboBox* box = visible<TableDropdown>(panel).first()->selector();
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    const int builds = panel->buildCount();
    m_order->notifyListeners();
    QTRY_VERIFY(panel->buildCount() > builds);
    QVERIFY(box->view()->isVisible());
    // The picker has to keep its combo box through the rebuild, since replacing it would close the
    // open list.
    QCOMPARE(visible<TableDropdown>(panel).first()->selector(), box);
    box->hidePopup();
}

void TestRetailScreens::pictures_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("desktop") << QSize(1280, 800);
    QTest::newRow("phone") << QSize(400, 800);
}

void TestRetailScreens::pictures()
{
    QFETCH(QSize, size);
    FakeCartLine fish = deliLine(u"1"_s, u"611"_s, u"Fish &amp; Chips"_s, 2, 7.5);
    fish.sizeWords = u"Large"_s;
    fish.notes = u"No salt"_s;
    FakeCartLine cheese = deliLine(u"2"_s, u"601"_s, u"Marinated Olives"_s, 1, 18.0);
    cheese.variablePrice = u"0.75"_s;
    // A third line, so that the picture holds a sized line with notes, a weighed one and a plain
    // one.
    counterCart({fish, cheese, deliLine(u"3"_s, u"402"_s, u"Espresso"_s, 1, 2.2)});
    RetailHomepage* home = openLoadedRetailHome(size);
    QVERIFY(home);
    // What a cashier sees: the mode, the lines, the total and the way to the menu.
    QVERIFY(home->findChild<QLabel*>(u"retailModeLabel"_s)->isVisibleTo(home));
    QCOMPARE(home->findChild<QLabel*>(u"retailModeLabel"_s)->text(), u"Retail Mode"_s);
    QVERIFY(home->findChild<QToolButton*>(u"menuButton"_s)->isVisibleTo(home));
    QCOMPARE(lines(home).size(), 3);
    // 2 × 7.50 + 18.00 + 2.20 = 35.20. The weighed line counts with its 18.00 as it stands; its
    // 0.75 does not scale the total.
    QCOMPARE(home->totalsPane()->findChild<QLabel*>(u"totalAmount"_s)->text(), u"$35.20"_s);
    // The bar sits at the bottom of the window, the lines above it.
    QWidget* bar = home->findChild<QWidget*>(u"retailBottomBar"_s);
    // Maps the bar's lower edge into the home's coordinates; it has to meet the home's own height
    // exactly, at both picture sizes.
    QCOMPARE(bar->mapTo(home, QPoint(0, bar->height())).y(), home->height());
    QVERIFY(lines(home).first()->mapTo(home, QPoint()).y() < bar->mapTo(home, QPoint()).y());
    // The 400 wide window is saved as the phone picture and the 1280 wide one as the desktop
    // picture, so the two rows don't overwrite each other.
    shoot(size.width() < 650 ? u"retail_home_phone"_s : u"retail_home_desktop"_s);
}

// With Qt Widgets in use the generated main() creates a QApplication, which has to exist before
// any widget is built.
QTEST_MAIN(TestRetailScreens)
#include "tst_retail_screens.moc"
