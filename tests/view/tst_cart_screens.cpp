// The cart panels as real widgets offscreen, with the real providers against the fake merchant server over
// TLS on loopback and a real box store: a waiter's order on a table sent to a fake kitchen printer by
// Proceed, the line list as the cart changes, the quantity checks of a line sold by weight, and a customer
// chosen, cleared and added. The desktop and phone panels write their pictures into the build folder.

#include "data/local_database.h"
#include "net/api_client.h"
#include "providers/cat_item_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/printer_provider.h"
#include "providers/search_provider.h"
#include "providers/table_provider.h"
#include "support/await_task.h"
#include "support/fake_merchant_server.h"
#include "support/fake_printer.h"
#include "support/requests_settled.h"
#include "support/screen_finders.h"
#include "support/server_carts.h"
#include "support/terminal_screens.h"
#include "view/cart/add_customer.h"
#include "view/cart/cart_handlers.h"
#include "view/cart/cart_item_widget.h"
#include "view/cart/cart_joins.h"
#include "view/cart/cart_panel.h"
#include "view/cart/cart_screens.h"
#include "view/cart/customer_dropdown.h"
#include "view/cart/table_dropdown.h"
#include "view/catalogue/home_products.h"
#include "view/catalogue/homepage.h"
#include "view/catalogue/product_details.h"
#include "view/catalogue/product_grid.h"
#include "view/checkout/cart_helper.h"
#include "view/checkout/payment_dialog.h"
#include "view/common_helper.h"
#include "view/custom_input.h"
#include "view/main_window.h"
#include "view/message_bar.h"
#include "view/online_offline_status.h"
#include "view/text_label.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString device = u"till-1_23"_s;
const QString cashierDevice = u"till-1_17"_s;

// How wide the text drawn in label is: from its first column with ink (a dark pixel) to its last.
int inkWidth(QWidget* label)
{
    const QImage image = label->grab().toImage();
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 128 && c.lightness() < 140) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

class TestCartScreens : public QObject, public TerminalScreensFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cashiersWholeSale();
    void waiterOrderOnATableGoesToTheKitchen();
    void lineListFollowsTheCart();
    void quantityChecksOfAWeighedLine_data();
    void quantityChecksOfAWeighedLine();
    void sizedWeighedLineFollowsTheWindow();
    void rowsFollowTheRole_data();
    void rowsFollowTheRole();
    void controlsComeWithTheFirstLine();
    void customerChosenClearedAndAdded();
    void phonePanel();
    void voucherRoundTrip();
    void pointsRoundTrip_data();
    void pointsRoundTrip();
    void customerFoundAndRegistered();
    void tablePicker();
    void resetClearAndNoticesOpenTheWindowsDialogs();
    void searchShowsTheNewestText();
    void voucherGoesToTheTableOrderTakenOn();
    void customerSavedOncePerSave();
    void clearedCartShowsNoPointsOfTheSale();
    void weighedLineUpdated();
    void totalsRowsOfTheMerchantsCharges_data();
    void totalsRowsOfTheMerchantsCharges();
    void waiterWithoutPrinter_data();
    void waiterWithoutPrinter();

private:
    void chooseTable(QWidget* panel, const QString& name);
    void loadCart();
    void addFromTheMenu(const QString& category, const QString& item);
    CartPanel* openDesktop();
    // The phone's cart page, at 400 pixels; null when it did not come up.
    QWidget* openPhoneCart();
    // The counter's cart on the server, holding lines; returned for more.
    FakeCart& counterCart(QList<FakeCartLine> lines);
    // The desktop panel with the counter's cart loaded and all its lines shown; null when it did not come up.
    CartPanel* openLoadedDesktop();
    QList<CartItemWidget*> lines(QWidget* panel) const;
    void shoot(const QString& name);
};

void TestCartScreens::initTestCase()
{
    setUpScreenTests();
}

void TestCartScreens::init()
{
    FakeMerchant merchant = testMerchant();
    addDemoCatalogue(merchant);
    merchant.tables
        = {{u"7"_s, u"Patio 7"_s, u"2024-05-01 12:00:00"_s}, {u"8"_s, u"Bar 8"_s, u"2024-05-01 12:00:00"_s}};
    TerminalScreensFixture::Options options;
    options.kitchenPrinter = true;
    setUp(std::move(merchant), options);
}

void TestCartScreens::cleanup()
{
    tearDown();
}

void TestCartScreens::chooseTable(QWidget* panel, const QString& name)
{
    // As a person does: the dropdown opens and the table's entry is tapped, also when it is the one shown.
    TableDropdown* picker = visible<TableDropdown>(panel).value(0);
    QVERIFY(picker);
    QComboBox* box = picker->selector();
    QVERIFY(box);
    const int target = box->findText(name);
    QVERIFY2(target >= 0, qPrintable(name));
    box->showPopup();
    QAbstractItemView* entries = box->view();
    QTRY_VERIFY(entries->isVisible());
    const QPoint at = entries->visualRect(entries->model()->index(target, 0)).center();
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(!entries->isVisible());
}

void TestCartScreens::loadCart()
{
    awaitTask(m_order->loadCart(*m_window));
}

CartPanel* TestCartScreens::openDesktop()
{
    m_window->resize(1280, 800);
    m_window->push({u"Homepage"_s, {{u"fetchOnOpen"_s, false}}});
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    auto* home = qobject_cast<Homepage*>(m_window->currentPage());
    if (!home || !QTest::qWaitFor([&] { return home->cartPanel() != nullptr; }))
        return nullptr;
    return qobject_cast<CartPanel*>(home->cartPanel());
}

QWidget* TestCartScreens::openPhoneCart()
{
    m_window->resize(400, 800);
    m_window->push({u"CartMobile"_s, {}});
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    return m_window->currentPage();
}

FakeCart& TestCartScreens::counterCart(QList<FakeCartLine> lines)
{
    FakeCart& cart = m_server->merchant().carts[FakeCartKey {cashierDevice, u""_s}];
    cart.dateModified = u"2024-05-01 18:30:00"_s;
    cart.lines = std::move(lines);
    return cart;
}

CartPanel* TestCartScreens::openLoadedDesktop()
{
    CartPanel* panel = openDesktop();
    if (!panel)
        return nullptr;
    loadCart();
    const qsizetype served = m_server->merchant().carts[FakeCartKey {cashierDevice, u""_s}].lines.size();
    return QTest::qWaitFor([&] { return lines(panel).size() == served; }) ? panel : nullptr;
}

QList<CartItemWidget*> TestCartScreens::lines(QWidget* panel) const
{
    // In the order shown, top to bottom.
    QList<CartItemWidget*> shown = visible<CartItemWidget>(panel);
    std::sort(shown.begin(), shown.end(),
        [panel](QWidget* a, QWidget* b) { return a->mapTo(panel, QPoint()).y() < b->mapTo(panel, QPoint()).y(); });
    return shown;
}

void TestCartScreens::shoot(const QString& name)
{
    QTest::qWait(300); // photos and the last rebuild arrive
    writeScreenshot(*m_window, QStringLiteral(SCREENSHOT_DIR), name);
}

void TestCartScreens::addFromTheMenu(const QString& category, const QString& item)
{
    // As a cashier does: the category, the item's card, then "Add to order" in its details.
    auto* home = qobject_cast<Homepage*>(m_window->currentPage());
    QVERIFY(home && home->products());
    HomeProducts* products = home->products();
    // The menu downloads in the background at sign-in; a category shows its items once they are stored.
    const QList<FakeCategory>& categories = m_server->merchant().categories;
    const auto known = std::find_if(
        categories.cbegin(), categories.cend(), [&](const FakeCategory& c) { return c.name == category; });
    QVERIFY(known != categories.cend());
    QTRY_VERIFY_WITH_TIMEOUT(!LocalDatabase::getItemsFromBoxWithoutAsync(known->id).isEmpty(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(tileNamed(products, u"categoryTile"_s, category), 15000);
    tileNamed(products, u"categoryTile"_s, category)->click();
    ProductGrid* grid = products->grid();
    QTRY_VERIFY_WITH_TIMEOUT(cardNames(grid).contains(item), 15000);
    QTest::mouseClick(grid->products().at(cardNames(grid).indexOf(item)), Qt::LeftButton, {}, QPoint(20, 20));
    ProductDetails* details = nullptr;
    QTRY_VERIFY((details = m_window->findChild<ProductDetails*>()));
    QTRY_VERIFY_WITH_TIMEOUT(!details->isPlaceholderShown(), 15000);
    const qsizetype adds = m_server->requestsTo(u"/addToCart"_s).size();
    details->addButton()->click();
    QTRY_VERIFY(!m_window->findChild<ProductDetails*>());
    QTRY_COMPARE(m_server->requestsTo(u"/addToCart"_s).size(), adds + 1);
}

void TestCartScreens::cashiersWholeSale()
{
    // Two items from the menu, Proceed, cash with change, the order placed and its receipt printed.
    signIn(u"cashier.amy"_s);
    m_server->merchant().paymentOptions = {{u"cod"_s, u"Cash"_s, QString()}, {u"windcave"_s, u"Card"_s, QString()}};
    PrinterDataModel counter;
    counter.deviceName = u"Front counter"_s;
    counter.address = u"127.0.0.1"_s;
    counter.typePrinter = MyPrinterType::network;
    awaitTask(LocalDatabase::savePrinterForASpecificUser(u"17"_s, counter));
    installCartHelper();
    CartPanel* panel = openDesktop();
    QVERIFY(panel);

    addFromTheMenu(u"Drinks"_s, u"Lemonade"_s);
    QTRY_COMPARE(lines(panel).size(), 1);
    addFromTheMenu(u"Desserts"_s, u"Tiramisu"_s);
    QTRY_COMPARE(lines(panel).size(), 2);
    QTRY_COMPARE(m_order->orderTotalModel.total.value_or(0), 10.0);
    const FakeCartKey counterCart {cashierDevice, u""_s};
    QCOMPARE(m_server->merchant().carts[counterCart].lines.size(), 2);

    m_server->clearRequests();
    visible<QPushButton>(panel, u"proceedButton"_s).value(0)->click();
    QWidget* popup = nullptr;
    QTRY_VERIFY((popup = shownDialog(*m_window, u"createPaymentPopup"_s)));
    auto* dialog = popup->findChild<PaymentDialog*>();
    QVERIFY(dialog);
    QTRY_COMPARE(dialog->findChildren<QWidget*>(u"paymentTile"_s).size(), 2);
    QCOMPARE(dialog->findChild<QLabel*>(u"totalDueValue"_s)->text(), u"$10.00"_s);
    for (QWidget* tile : dialog->findChildren<QWidget*>(u"paymentTile"_s)) {
        if (tile->property("index").toInt() == 0)
            QTest::mouseClick(tile, Qt::LeftButton);
    }
    QCOMPARE(m_order->paymentProvider, u"cod"_s);
    QTest::keyClicks(dialog->findChild<QLineEdit*>(u"receivedField"_s), u"20"_s);
    QCOMPARE(dialog->findChild<QLabel*>(u"changeValue"_s)->text(), u"$10.00"_s);
    QCOMPARE(dialog->findChild<QLabel*>(u"payLeftValue"_s)->text(), u"$0.00"_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"paymentConfirm"_s), Qt::LeftButton);

    QWidget* placed = nullptr;
    QTRY_VERIFY((placed = shownDialog(*m_window, u"orderSuccessPopup"_s)));
    QCOMPARE(m_server->requestsTo(u"/payNow"_s).size(), 1);
    QCOMPARE(m_server->merchant().placedOrders.size(), 1);
    // The sale is over on the till: the panel is empty for the next customer.
    QTRY_COMPARE(lines(panel).size(), 0);
    shoot(u"cart_desktop_order_placed"_s);

    QTest::mouseClick(placed->findChild<QPushButton*>(u"dialogPrint"_s), Qt::LeftButton);
    QTRY_COMPARE(m_kitchen->jobs().size(), 1);
    const QByteArray receipt = m_kitchen->jobs().first();
    QVERIFY2(receipt.contains("Lemonade") && receipt.contains("Tiramisu"), receipt.constData());
    QVERIFY(receipt.contains(m_order->placedOrderData.order_data->order_id.toUtf8()));
    QVERIFY(receipt.contains("10.00"));
    QTest::mouseClick(placed->findChild<QPushButton*>(u"dialogClose"_s), Qt::LeftButton);
    QTRY_VERIFY(!shownDialog(*m_window, u"orderSuccessPopup"_s));
}

void TestCartScreens::waiterOrderOnATableGoesToTheKitchen()
{
    signIn(u"waiter.bob"_s);
    FakeCart cart;
    cart.dateModified = u"2024-05-01 18:30:00"_s;
    FakeCartLine soup = deliLine(u"0"_s, u"61"_s, u"Tomato Soup"_s, 2, 6.5);
    soup.cookingRef = u"Hot"_s;
    cart.lines = {soup, deliLine(u"1"_s, u"62"_s, u"Garlic Bread"_s, 1, 4.0)};
    cart.nextRow = 2;
    cart.createdBy = u"23"_s;
    PrinterDataModel kitchen;
    kitchen.deviceName = u"Kitchen"_s;
    kitchen.address = u"127.0.0.1"_s;
    kitchen.typePrinter = MyPrinterType::network;
    awaitTask(LocalDatabase::savePrinterForASpecificUser(u"23"_s, kitchen));

    CartPanel* panel = openDesktop();
    QVERIFY(panel);
    // The table is free when the waiter picks it; the lines then go into its cart on the server.
    awaitTask(m_tables->getTables(*m_window));
    m_server->merchant().carts[FakeCartKey {device, u"7"_s}] = cart;
    QTRY_VERIFY(visible<QComboBox>(panel, u"tableSelector"_s).size() == 1);
    chooseTable(panel, u"Patio 7"_s);
    QCOMPARE(m_tables->selectedInactiveTable.id, u"7"_s);
    QTRY_COMPARE(lines(panel).size(), 2);
    // A waiter picks the table and sees no customer selector or voucher controls.
    QCOMPARE(visible<CustomerDropdown>(panel).size(), 0);
    QCOMPARE(visible<QWidget>(panel, u"voucherField"_s).size(), 0);
    QCOMPARE(visible<QWidget>(panel, u"TableDropdown"_s).size(), 1);
    shoot(u"cart_desktop_waiter"_s);

    m_server->clearRequests();
    m_sounds.clear();
    QPushButton* proceed = visible<QPushButton>(panel, u"proceedButton"_s).value(0);
    QVERIFY(proceed);
    proceed->click();
    QVERIFY(barTexts(*m_window).contains(u"Order submitted for processing"_s));
    QTRY_COMPARE(m_kitchen->jobs().size(), 1);
    const QByteArray ticket = m_kitchen->jobs().first();
    QVERIFY(ticket.contains("Tomato Soup"));
    QVERIFY(ticket.contains("Garlic Bread"));
    // Both lines are reported printed, the tables reloaded, and the terminal's cart emptied.
    auto allPrinted = [this] {
        const QList<FakeCartLine>& served = m_server->merchant().carts[FakeCartKey {device, u"7"_s}].lines;
        return std::all_of(served.cbegin(), served.cend(), [](const FakeCartLine& l) { return l.isPrinted == 1; });
    };
    QTRY_COMPARE(m_server->requestsTo(u"/UpdatePrintedItem"_s).size(), 2);
    QTRY_VERIFY(allPrinted());
    QTRY_VERIFY(m_order->onlineCartItems->isEmpty());
    QCOMPARE(m_tables->selectedInactiveTableName, TableProvider::noTableName);
    QTRY_COMPARE(lines(panel).size(), 0);
    QCOMPARE(visible<QPushButton>(panel, u"proceedButton"_s).size(), 0);
    QCOMPARE(m_server->requestsTo(u"/UpdatePrintedItem"_s).size(), 2);
    QVERIFY(m_sounds.contains(u"sound success"_s));
    // The server's cart of the table keeps its lines; only the terminal's copy is cleared.
    const FakeCartKey table7 {device, u"7"_s};
    QCOMPARE(m_server->merchant().carts[table7].lines.size(), 2);

    // Proceed on the empty cart is refused with nothing sent.
    m_server->clearRequests();
    onProceedPressed(*m_screens);
    QTRY_VERIFY(barTexts(*m_window).contains(u"Please add some items to cart."_s));
    QCOMPARE(m_server->requests().size(), 0);
}

void TestCartScreens::lineListFollowsTheCart()
{
    signIn(u"cashier.amy"_s);
    FakeCartLine discounted = deliLine(u"3"_s, u"63"_s, u"Iced Tea"_s, 1, 3.0);
    discounted.discountedPrice = 2.5;
    FakeCartLine withAddons = deliLine(u"2"_s, u"62"_s, u"Burger"_s, 2, 9.0);
    withAddons.addons = {{u"4"_s, u"41"_s, u"Cheese"_s, u"Extras"_s, u"2.5"_s, 2}};
    counterCart({deliLine(u"1"_s, u"61"_s, u"Tomato Soup"_s, 1, 6.5), withAddons, discounted}).nextRow = 4;
    CartPanel* panel = openLoadedDesktop();
    QVERIFY(panel);

    // The first line at the bottom, rows at odd positions tinted.
    QList<CartItemWidget*> shown = lines(panel);
    QCOMPARE(shown.at(0)->cartItem.item_name, u"Iced Tea"_s);
    QCOMPARE(shown.at(2)->cartItem.item_name, u"Tomato Soup"_s);
    for (CartItemWidget* row : shown)
        QCOMPARE(row->palette().color(QPalette::Window), ConstantColors {}.alternatingRowColor(row->index));
    QCOMPARE(shown.at(1)->palette().color(QPalette::Window), QColor::fromRgba(0xFFC3DAF8));
    // Add-ons count once, the discounted line shows its full price struck through.
    CartItemWidget* burger = shown.at(1);
    QCOMPARE(burger->lineTotal, 2 * 9.0 + 2 * 2.5);
    QCOMPARE(burger->findChild<TextLabel*>(u"linePrice"_s)->text(), u"$23.00"_s);
    QCOMPARE(burger->findChild<QLabel*>(u"addonAmount"_s)->text(), u"$5.00"_s);
    QCOMPARE(burger->findChild<TextLabel*>(u"lineQuantity"_s)->text(), u"2"_s);
    QCOMPARE(shown.at(0)->findChild<TextLabel*>(u"strikePrice"_s)->text(), u"$3.00"_s);
    QCOMPARE(shown.at(0)->findChild<TextLabel*>(u"linePrice"_s)->text(), u"$2.50"_s);
    QVERIFY(shown.at(0)->findChild<TextLabel*>(u"strikePrice"_s)->font().strikeOut());

    // The count steps on the server and another line arrives: the next load shows both.
    m_server->merchant().carts[FakeCartKey {cashierDevice, u""_s}].lines[1].qty = 3;
    m_server->merchant().carts[FakeCartKey {cashierDevice, u""_s}].lines.append(
        deliLine(u"4"_s, u"64"_s, u"Lemonade"_s, 1, 2.0));
    loadCart();
    QTRY_COMPARE(lines(panel).size(), 4);
    shown = lines(panel);
    QCOMPARE(shown.at(0)->cartItem.item_name, u"Lemonade"_s);
    QCOMPARE(shown.at(2)->findChild<TextLabel*>(u"lineQuantity"_s)->text(), u"3"_s);
    QCOMPARE(shown.at(2)->findChild<TextLabel*>(u"linePrice"_s)->text(), u"$32.00"_s);

    // An add on its way shows its spinner at the top; a removal turns its row into a spinner.
    m_order->changeAdditionLoadingStatus(true);
    QTRY_COMPARE(visible<QWidget>(panel, u"addingSpinner"_s).size(), 1);
    m_order->changeAdditionLoadingStatus(false);
    m_order->changeDeletionLoadingStatus(1, true);
    QTRY_COMPARE(lines(panel).size(), 3);
    QCOMPARE(visible<QWidget>(panel, u"lineSpinner"_s).size(), 1);
    const QList<CartItemWidget*> remaining = lines(panel);
    QVERIFY(std::none_of(remaining.cbegin(), remaining.cend(), [](CartItemWidget* w) { return w->index == 1; }));
    m_order->changeDeletionLoadingStatus(OrderProvider::noDeletionRow, false);
    QTRY_COMPARE(lines(panel).size(), 4);
    QCOMPARE(visible<QWidget>(panel, u"subtotalRow"_s).size(), 1);
    shoot(u"cart_desktop_cashier"_s);
}

void TestCartScreens::quantityChecksOfAWeighedLine_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("failureSound");
    QTest::newRow("empty") << u""_s << u"Please enter a valid number to update quantity"_s << true;
    QTest::newRow("blanks") << u"   "_s << u"Please enter a valid number to update quantity"_s << true;
    QTest::newRow("letters") << u"abc"_s << u"Please enter a valid number to update quantity."_s << false;
    QTest::newRow("decimal comma") << u"1,5"_s << u"Please enter a valid number to update quantity."_s << false;
    QTest::newRow("not a number") << u"NaN"_s << u"Please enter a valid number to update quantity."_s << false;
    QTest::newRow("infinity") << u"Infinity"_s << u"Please enter a valid number to update quantity."_s << false;
    QTest::newRow("zero") << u"0"_s << u"Quantity can not be zero."_s << false;
    QTest::newRow("zero between blanks") << u" 0.0 "_s << u"Quantity can not be zero."_s << false;
}

void TestCartScreens::quantityChecksOfAWeighedLine()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(bool, failureSound);
    signIn(u"cashier.amy"_s);
    FakeCartLine cheese = deliLine(u"1"_s, u"65"_s, u"Cheddar"_s, 1, 12.0);
    cheese.variablePrice = u"1.5"_s;
    counterCart({cheese});
    CartPanel* panel = openLoadedDesktop();
    QVERIFY(panel);
    CartItemWidget* row = lines(panel).first();
    QCOMPARE(row->localQuantityController.text(), u"1.5"_s);
    QCOMPARE(visible<QWidget>(row, u"lineQuantity"_s).size(), 0);
    row->localQuantityController.setText(typed);
    m_sounds.clear();
    m_server->clearRequests();
    visible<QPushButton>(row, u"updateButton"_s).first()->click();
    QCOMPARE(barTexts(*m_window).value(0), message);
    QCOMPARE(m_sounds.contains(u"sound failure"_s), failureSound);
    QCOMPARE(m_sounds.value(0), u"sound button-16"_s);
    // Whatever the tap started has reached the server by now: only the menu download of the home, nothing
    // for the cart.
    QVERIFY(requestsSettled(*m_api));
    for (const RecordedRequest& request : m_server->requests())
        QCOMPARE(request.method, QByteArray("GET"));
}

void TestCartScreens::sizedWeighedLineFollowsTheWindow()
{
    signIn(u"cashier.amy"_s);
    FakeCartLine cola = deliLine(u"1"_s, u"66"_s, u"Cola"_s, 1, 2.0);
    cola.sizeWords = u"330 ml"_s;
    cola.variablePrice = u"2"_s;
    counterCart({cola});
    CartPanel* panel = openLoadedDesktop();
    QVERIFY(panel);
    CartItemWidget* row = lines(panel).first();

    // The name, then the size in its smaller font, on one line: no markup shows.
    QLabel* name = row->findChild<QLabel*>(u"lineName"_s);
    QVERIFY(name);
    const QFontMetricsF large(fontOf(20));
    const QFontMetricsF small(fontOf(14));
    const qreal expected = large.horizontalAdvance(u"Cola"_s) + small.horizontalAdvance(u" (330 ml)"_s);
    const int drawn = inkWidth(name);
    QVERIFY2(qAbs(drawn - expected) <= 5, qPrintable(u"%1 drawn, %2 expected"_s.arg(drawn).arg(expected)));
    QVERIFY(expected < large.horizontalAdvance(u"Cola (330 ml)"_s) - 15);
    QVERIFY2(name->height() < 2 * large.lineSpacing(), qPrintable(QString::number(name->height())));

    // The quantity field is a fifteenth of the window wide, and follows the window.
    QWidget* field = row->findChild<QWidget*>(u"quantityField"_s);
    QVERIFY(field);
    QTRY_COMPARE(field->width(), 1280 / 15);
    m_window->resize(1500, 800);
    QTRY_COMPARE(field->width(), 1500 / 15);
    shoot(u"cart_desktop_sized_line"_s);
}

void TestCartScreens::rowsFollowTheRole_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("selector");
    QTest::addColumn<bool>("voucher");
    QTest::addColumn<bool>("picker");
    QTest::newRow("cashier") << u"cashier"_s << true << true << false;
    QTest::newRow("waiter in capitals") << u"Waiter"_s << false << false << true;
    QTest::newRow("neither role") << u"manager"_s << true << false << false;
}

void TestCartScreens::rowsFollowTheRole()
{
    QFETCH(QString, type);
    QFETCH(bool, selector);
    QFETCH(bool, voucher);
    QFETCH(bool, picker);
    UserDetailsModel user;
    user.type = type;
    user.pos_user_id = u"17"_s;
    awaitTask(LocalDatabase::saveUserDetails(user));
    m_order->onlineCartItems->append(OnlineCartItem {});
    m_order->onlineCartItems->last().item_id = u"61"_s;
    m_order->onlineCartItems->last().item_name = u"Tomato Soup"_s;
    m_order->onlineCartItems->last().qty = 1;
    m_tables->selectedInactiveTableName = u"Bar 8"_s;
    Cart panel(*m_screens);
    panel.resize(600, 900);
    QCOMPARE(visible<CustomerDropdown>(&panel).size() == 1, selector);
    QCOMPARE(visible<QWidget>(&panel, u"voucherField"_s).size() == 1, voucher);
    QCOMPARE(visible<QWidget>(&panel, u"TableDropdown"_s).size() == 1, picker);
    QCOMPARE(visible<QWidget>(&panel, u"tableName"_s).size() == 1, !picker);
    // Every role resets, clears and proceeds a cart with lines; "Subtotal" and "Total" always show.
    QCOMPARE(visible<QWidget>(&panel, u"resetButton"_s).size(), 1);
    QCOMPARE(visible<QWidget>(&panel, u"proceedButton"_s).size(), 1);
    QCOMPARE(visible<QLabel>(&panel, u"totalAmount"_s).value(0)->text(), u"0.00"_s);
}

void TestCartScreens::controlsComeWithTheFirstLine()
{
    UserDetailsModel user;
    user.type = u"cashier"_s;
    user.pos_user_id = u"17"_s;
    awaitTask(LocalDatabase::saveUserDetails(user));
    Cart panel(*m_screens);
    panel.resize(600, 900);
    panel.show();
    // An empty cart shows none of its controls, and has not made them.
    for (const QString& name : {u"proceedButton"_s, u"resetButton"_s, u"voucherField"_s, u"removeVoucherButton"_s})
        QVERIFY2(!panel.findChild<QWidget*>(name), qPrintable(name));

    // The first line brings them, in their order down the panel.
    m_order->onlineCartItems->append(OnlineCartItem {});
    m_order->onlineCartItems->last().item_id = u"61"_s;
    m_order->onlineCartItems->last().item_name = u"Tomato Soup"_s;
    m_order->onlineCartItems->last().qty = 1;
    m_order->notifyListeners();
    QTRY_COMPARE(visible<QPushButton>(&panel, u"proceedButton"_s).size(), 1);
    QCOMPARE(visible<QWidget>(&panel, u"voucherField"_s).size(), 1);
    QCOMPARE(visible<QWidget>(&panel, u"removeVoucherButton"_s).size(), 0);
    const auto top = [&panel](const QString& name) {
        const QWidget* w = panel.findChild<QWidget*>(name);
        return w ? w->mapTo(&panel, QPoint()).y() : -1;
    };
    QVERIFY(top(u"voucherField"_s) < top(u"resetButton"_s));
    QCOMPARE(top(u"resetButton"_s), top(u"clearCartButton"_s));
    QVERIFY(top(u"clearCartButton"_s) < top(u"proceedButton"_s));

    // A voucher applied then shows "Remove Voucher", which stands above the others and comes
    // before them along the focus chain too, though it is the last to show.
    m_order->orderTotalModel.voucher_type = u"SAVE10"_s;
    m_order->orderTotalModel.less_voucher = 2.0;
    m_order->notifyListeners();
    QTRY_COMPARE(visible<QPushButton>(&panel, u"removeVoucherButton"_s).size(), 1);
    QCOMPARE(visible<QWidget>(&panel, u"voucherField"_s).size(), 0);
    const QStringList order {u"removeVoucherButton"_s, u"resetButton"_s, u"clearCartButton"_s, u"proceedButton"_s};
    // The chain from the panel, the window here, on to the last of its widgets.
    QStringList chain;
    for (QWidget* w = panel.nextInFocusChain(); w != &panel; w = w->nextInFocusChain()) {
        if (order.contains(w->objectName()))
            chain << w->objectName();
    }
    QCOMPARE(chain, order);

    // A row of the totals comes when it first applies, in its place: the voucher's (made with the
    // voucher) above "Subtotal", then the tax's below it.
    QCOMPARE(visible<QWidget>(&panel, u"voucherRow"_s).size(), 1);
    QVERIFY(!panel.findChild<QWidget*>(u"taxRow"_s));
    m_order->orderTotalModel.taxable_total = 1.5;
    m_order->notifyListeners();
    QTRY_COMPARE(visible<QWidget>(&panel, u"taxRow"_s).size(), 1);
    QTRY_VERIFY(top(u"voucherRow"_s) < top(u"subtotalRow"_s) && top(u"subtotalRow"_s) < top(u"taxRow"_s));
    QVERIFY(top(u"taxRow"_s) < top(u"totalAmount"_s));
}

void TestCartScreens::customerChosenClearedAndAdded()
{
    signIn(u"cashier.amy"_s);
    counterCart({deliLine(u"1"_s, u"61"_s, u"Tomato Soup"_s, 1, 6.5)});
    CartPanel* panel = openLoadedDesktop();
    QVERIFY(panel);
    CustomerDropdown* dropdown = visible<CustomerDropdown>(panel).value(0);
    QVERIFY(dropdown);
    QCOMPARE(dropdown->field()->text(), u""_s);

    // Opening the menu asks nothing for the empty search text.
    m_server->clearRequests();
    dropdown->openMenu();
    QTRY_COMPARE(dropdown->menu()->state(), u"empty"_s);
    QCOMPARE(m_server->requests().size(), 0);
    dropdown->menu()->hide();

    // A choice is written into the provider, and the cart with lines reloads once for the customer.
    CustomerDetailsModel ann;
    ann.client_id = u"501"_s;
    ann.first_name = u"Ann"_s;
    ann.last_name = u"Lee"_s;
    ann.email_address = u"ann+x@example.com"_s;
    onCustomerSelected(*m_screens, ann);
    QCOMPARE(m_customers->selectedCustomer.client_id, u"501"_s);
    QCOMPARE(m_customers->customerEmail, u"ann+x@example.com"_s);
    QTRY_COMPARE(m_server->requestsTo(u"/loadCart"_s).size(), 1);
    QVERIFY(requestsSettled(*m_api));
    const DecodedPairs query = m_server->requestsTo(u"/loadCart"_s).first().query;
    QVERIFY(query.contains(std::pair(u"client_id"_s, u"501"_s)));
    dropdown = visible<CustomerDropdown>(panel).value(0);
    const auto chosenShown = [&] {
        const CustomerDropdown* selector = visible<CustomerDropdown>(panel).value(0);
        return selector ? selector->field()->text() : QString();
    };
    QTRY_COMPARE(chosenShown(), u"Ann Lee (ann+x@example.com)"_s);
    // The cashier with a customer sees the available points; with none available, no entry.
    QCOMPARE(visible<QWidget>(panel, u"availablePoints"_s).size(), 1);
    QCOMPARE(visible<QWidget>(panel, u"pointsField"_s).size(), 0);

    // Clearing is refused while points are applied to the cart.
    m_order->onlineCartDetails.points_apply = u"100"_s;
    m_server->clearRequests();
    visible<QPushButton>(panel, u"clearCustomerButton"_s).first()->click();
    QVERIFY(barTexts(*m_window).contains(u"You cannot clear the customer as the points are already redeemed."_s));
    QCOMPARE(m_customers->selectedCustomer.client_id, u"501"_s);
    QCOMPARE(m_server->requests().size(), 0);
    // Without points it clears and reloads.
    m_order->onlineCartDetails.points_apply = u"0"_s;
    visible<QPushButton>(panel, u"clearCustomerButton"_s).first()->click();
    QCOMPARE(m_customers->selectedCustomer.client_id, u""_s);
    QTRY_COMPARE(m_server->requestsTo(u"/loadCart"_s).size(), 1);
    QVERIFY(requestsSettled(*m_api));
    const DecodedPairs cleared = m_server->requestsTo(u"/loadCart"_s).first().query;
    QVERIFY(
        std::none_of(cleared.cbegin(), cleared.cend(), [](const auto& pair) { return pair.first == u"client_id"_s; }));

    // The add-person button opens the form; a blank e-mail address is refused before any request.
    const int popupsBefore = m_window->popupCount();
    visible<QToolButton>(panel, u"addCustomerButton"_s).first()->click();
    QCOMPARE(m_window->popupCount(), popupsBefore + 1);
    auto* form = m_window->findChild<AddCustomer*>();
    QVERIFY(form);
    QCOMPARE(form->objectName(), u"AddCustomer"_s);
    shoot(u"add_customer_desktop"_s);
    form->firstNameController.setText(u"Ben"_s);
    form->emailController.setText(u"   "_s);
    m_server->clearRequests();
    form->findChild<QPushButton*>(u"saveCustomerButton"_s)->click();
    QVERIFY(barTexts(*m_window).contains(u"Please enter user's name and email to save the customer info."_s));
    QCOMPARE(m_window->popupCount(), popupsBefore + 1);
    for (const RecordedRequest& request : m_server->requests())
        QCOMPARE(request.method, QByteArray("GET"));
    // Its back arrow closes it.
    auto* back = form->findChild<QAbstractButton*>(u"backButton"_s);
    QVERIFY(back);
    back->click();
    QTRY_COMPARE(m_window->popupCount(), popupsBefore);
}

void TestCartScreens::phonePanel()
{
    signIn(u"cashier.amy"_s);
    FakeCartLine cheese = deliLine(u"1"_s, u"65"_s, u"Cheddar"_s, 1, 12.0);
    cheese.variablePrice = u"1.5"_s;
    FakeCartLine tea = deliLine(u"2"_s, u"63"_s, u"Iced Tea"_s, 2, 3.0);
    tea.discountedPrice = 2.5;
    tea.notes = u"No ice"_s;
    counterCart({cheese, tea});
    auto* panel = qobject_cast<CartMobile*>(openPhoneCart());
    QVERIFY(panel);
    QVERIFY(panel->isPhoneForm());
    loadCart();
    QTRY_COMPARE(lines(panel).size(), 2);
    QCOMPARE(visible<CustomerDropdownMobile>(panel).size(), 1);
    // On a phone the struck-through price stands above the price.
    CartItemWidget* teaRow = lines(panel).first();
    QVERIFY(teaRow->findChild<QLabel*>(u"strikePrice"_s)->mapTo(teaRow, QPoint()).y()
        < teaRow->findChild<QLabel*>(u"linePrice"_s)->mapTo(teaRow, QPoint()).y());
    // The weighed line's quantity field takes a fifth of the phone's width.
    QWidget* field = lines(panel).last()->findChild<QWidget*>(u"quantityField"_s);
    QVERIFY(field);
    QTRY_COMPARE(field->width(), 400 / 5);
    shoot(u"cart_phone"_s);

    // The add-person button opens the phone form: a plain bar whose back arrow makes no sound.
    const int popupsBefore = m_window->popupCount();
    visible<QToolButton>(panel, u"addCustomerButton"_s).first()->click();
    QCOMPARE(m_window->popupCount(), popupsBefore + 1);
    auto* form = m_window->findChild<AddCustomer*>();
    QVERIFY(form);
    QCOMPARE(form->objectName(), u"AddCustomerMobile"_s);
    QVERIFY(!form->findChild<OnlineOfflineStatus*>());
    QVERIFY(form->findChild<QPushButton*>(u"saveCustomerButton"_s)->isVisibleTo(form));
    shoot(u"add_customer_phone"_s);
    m_sounds.clear();
    form->findChild<QAbstractButton*>(u"backButton"_s)->click();
    QTRY_COMPARE(m_window->popupCount(), popupsBefore);
    QCOMPARE(m_sounds, QStringList());

    // Proceed for a cashier sets the amount to pay and opens the payment dialog's phone form for it.
    installCartHelper();
    m_order->orderTotalModel.total = 25.5;
    visible<QPushButton>(panel, u"proceedButton"_s).first()->click();
    QWidget* popup = nullptr;
    QTRY_VERIFY((popup = shownDialog(*m_window, u"createPaymentPopupMobile"_s)));
    auto* dialog = popup->findChild<PaymentDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isMobile());
    QCOMPARE(m_order->payLeftAmount, 25.5);
    QCOMPARE(dialog->findChild<QLabel*>(u"totalDueValue"_s)->text(), u"$25.50"_s);
    QCOMPARE(dialog->findChild<QLabel*>(u"payLeftValue"_s)->text(), u"$25.50"_s);
    QVERIFY(requestsSettled(*m_api));
}

void TestCartScreens::voucherRoundTrip()
{
    signIn(u"cashier.amy"_s);
    m_server->merchant().vouchers = {{u"SAVE5"_s, 5}};
    counterCart({deliLine(u"1"_s, u"61"_s, u"Tomato Soup"_s, 2, 6.5)});
    CartPanel* panel = openLoadedDesktop();
    QVERIFY(panel);

    // Blanks are refused before any request.
    m_order->voucherController.setText(u"   "_s);
    m_server->clearRequests();
    visible<QPushButton>(panel, u"useVoucherButton"_s).first()->click();
    QVERIFY(barTexts(*m_window).contains(u"Please enter voucher name to apply the voucher."_s));
    QCOMPARE(m_server->requests().size(), 0);

    m_order->voucherController.setText(u"SAVE5"_s);
    visible<QPushButton>(panel, u"useVoucherButton"_s).first()->click();
    QTRY_COMPARE(visible<QWidget>(panel, u"voucherRow"_s).size(), 1);
    QCOMPARE(m_server->requestsTo(u"/applyVoucher"_s).size(), 1);
    QVERIFY(m_server->requestsTo(u"/applyVoucher"_s).first().query.contains(std::pair(u"voucher_name"_s, u"SAVE5"_s)));
    QTRY_COMPARE(visible<QWidget>(panel, u"removeVoucherButton"_s).size(), 1);
    QCOMPARE(visible<QWidget>(panel, u"voucherField"_s).size(), 0);

    QVERIFY(requestsSettled(*m_api));
    QTRY_COMPARE(m_window->popupCount(), 0);
    visible<QPushButton>(panel, u"removeVoucherButton"_s).first()->click();
    QTRY_COMPARE(visible<QWidget>(panel, u"voucherRow"_s).size(), 0);
    QTRY_COMPARE(visible<QWidget>(panel, u"voucherField"_s).size(), 1);
    QCOMPARE(m_server->requestsTo(u"/removeVoucher"_s).size(), 1);
}

void TestCartScreens::customerFoundAndRegistered()
{
    signIn(u"cashier.amy"_s);
    FakeCustomer ann;
    ann.clientId = u"501"_s;
    ann.firstName = u"Ann"_s;
    ann.lastName = u"Lee"_s;
    ann.emailAddress = u"ann@example.com"_s;
    m_server->merchant().customers = {ann};
    CartPanel* panel = openDesktop();
    QVERIFY(panel);
    CustomerDropdown* dropdown = visible<CustomerDropdown>(panel).value(0);
    QVERIFY(dropdown);
    dropdown->openMenu();
    QTRY_COMPARE(dropdown->menu()->state(), u"empty"_s);
    m_server->clearRequests();
    // One search goes out once typing pauses, for the whole text.
    QTest::keyClicks(dropdown->menu()->searchBox(), u"an"_s);
    QTest::qWait(400);
    QTest::keyClicks(dropdown->menu()->searchBox(), u"n"_s);
    QTRY_COMPARE_WITH_TIMEOUT(dropdown->menu()->state(), u"results"_s, 4000);
    const QList<RecordedRequest> searches = m_server->requestsTo(u"/ListCustomersbyname"_s);
    QCOMPARE(searches.size(), 1);
    QVERIFY(searches.first().query.contains(std::pair(u"name"_s, u"ann"_s)));
    QListWidget* results = dropdown->menu()->results();
    QCOMPARE(results->count(), 1);
    QCOMPARE(results->item(0)->text(), u"Ann Lee (ann@example.com)"_s);
    // The rows read in the size of the field and the search box above them.
    QCOMPARE(QFontInfo(results->font()).pixelSize(), 16);
    QCOMPARE(QFontInfo(results->font()).pixelSize(), QFontInfo(dropdown->menu()->searchBox()->font()).pixelSize());
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualItemRect(results->item(0)).center());
    QCOMPARE(m_customers->selectedCustomer.client_id, u"501"_s);
    QCOMPARE(dropdown->field()->text(), u"Ann Lee (ann@example.com)"_s);
    // An empty cart is not reloaded for the choice.
    QCOMPARE(m_server->requestsTo(u"/loadCart"_s).size(), 0);

    // Registering: the form closes once the server has the customer, who is not chosen.
    visible<QToolButton>(panel, u"addCustomerButton"_s).first()->click();
    auto* form = m_window->findChild<AddCustomer*>();
    QVERIFY(form);
    form->firstNameController.setText(u" Ben "_s);
    form->lastNameController.setText(u"Ng"_s);
    form->emailController.setText(u"ben+1@example.com"_s);
    form->findChild<QPushButton*>(u"saveCustomerButton"_s)->click();
    QTRY_COMPARE(m_window->popupCount(), 0);
    const QList<RecordedRequest> saves = m_server->requestsTo(u"/customerRegisters"_s);
    QCOMPARE(saves.size(), 1);
    QVERIFY(saves.first().query.contains(std::pair(u"first_name"_s, u"Ben"_s)));
    QVERIFY(saves.first().query.contains(std::pair(u"email_address"_s, u"ben+1@example.com"_s)));
    QCOMPARE(m_server->merchant().customers.size(), 2);
    QCOMPARE(m_customers->selectedCustomer.client_id, u"501"_s);
}

void TestCartScreens::tablePicker()
{
    signIn(u"waiter.bob"_s);
    FakeCart cart;
    cart.dateModified = u"2024-05-01 18:30:00"_s;
    cart.lines = {deliLine(u"0"_s, u"61"_s, u"Tomato Soup"_s, 1, 6.5)};
    cart.createdBy = u"23"_s;
    CartPanel* panel = openDesktop();
    QVERIFY(panel);
    // The panel makes a new picker at each rebuild: the one shown is looked up each time.
    auto shown = [panel](const QString& name) { return visible<QWidget>(panel, name).size(); };
    auto selector = [panel] { return visible<QComboBox>(panel, u"tableSelector"_s).value(0); };
    QCOMPARE(visible<TableDropdown>(panel).size(), 1);
    // Before the tables are fetched there are none to pick.
    QCOMPARE(shown(u"noTables"_s), 1);
    QVERIFY(!selector());

    // While the free tables are fetched the spinner stands in for the dropdown (the server takes its time,
    // or the fetch may end between two looks).
    m_server->addFault(u"/AvailableTables"_s, FakeFault::delayed(400ms));
    auto fetch = m_tables->getTables(*m_window);
    QTRY_COMPARE(shown(u"tableSpinner"_s), 1);
    awaitTask(std::move(fetch));
    QTRY_VERIFY(selector());
    QStringList names;
    for (int i = 0; i < selector()->count(); ++i)
        names.append(selector()->itemText(i));
    QCOMPARE(names, QStringList({u"Select a table"_s, u"Patio 7"_s, u"Bar 8"_s}));
    QCOMPARE(selector()->currentText(), u"Select a table"_s);

    // A choice makes the table the cart's and loads its cart.
    m_server->merchant().carts[FakeCartKey {device, u"8"_s}] = cart;
    m_server->clearRequests();
    chooseTable(panel, u"Bar 8"_s);
    QCOMPARE(m_tables->selectedInactiveTableName, u"Bar 8"_s);
    QTRY_COMPARE(lines(panel).size(), 1);
    QTRY_COMPARE(m_server->requestsTo(u"/loadCart"_s).size(), 1);
    QVERIFY(m_server->requestsTo(u"/loadCart"_s).first().query.contains(std::pair(u"table_number"_s, u"8"_s)));
    QTRY_COMPARE(selector()->currentText(), u"Bar 8"_s);
    // The table already chosen, chosen again, reloads its cart again.
    QVERIFY(requestsSettled(*m_api));
    m_server->clearRequests();
    chooseTable(panel, u"Bar 8"_s);
    QTRY_COMPARE(m_server->requestsTo(u"/loadCart"_s).size(), 1);
    QCOMPARE(m_tables->selectedInactiveTableName, u"Bar 8"_s);
    shoot(u"table_picker"_s);
}

void TestCartScreens::pointsRoundTrip_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::newRow("blanks around") << u" 15 "_s << u"15"_s;
    QTest::newRow("leading plus") << u"+15"_s << u"+15"_s;
    QTest::newRow("letters") << u"12a"_s << u""_s;
    QTest::newRow("empty") << u""_s << u""_s;
}

void TestCartScreens::pointsRoundTrip()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    signIn(u"cashier.amy"_s);
    FakeCustomer ann;
    ann.clientId = u"501"_s;
    ann.firstName = u"Ann"_s;
    ann.lastName = u"Lee"_s;
    ann.emailAddress = u"ann@example.com"_s;
    ann.points = 40;
    m_server->merchant().customers = {ann};
    counterCart({deliLine(u"1"_s, u"61"_s, u"Tomato Soup"_s, 2, 6.5)});
    CartPanel* panel = openLoadedDesktop();
    QVERIFY(panel);
    // No customer: no points to offer.
    QCOMPARE(visible<QWidget>(panel, u"pointsField"_s).size(), 0);
    QCOMPARE(visible<QWidget>(panel, u"availablePoints"_s).size(), 0);

    // The cashier finds the customer and picks her; the cart reloads with the points she has.
    CustomerDropdown* dropdown = visible<CustomerDropdown>(panel).value(0);
    QVERIFY(dropdown);
    dropdown->openMenu();
    QTest::keyClicks(dropdown->menu()->searchBox(), u"ann"_s);
    QTRY_COMPARE_WITH_TIMEOUT(dropdown->menu()->state(), u"results"_s, 4000);
    QListWidget* results = dropdown->menu()->results();
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualItemRect(results->item(0)).center());
    QCOMPARE(m_customers->selectedCustomer.client_id, u"501"_s);
    QTRY_COMPARE(visible<QWidget>(panel, u"pointsField"_s).size(), 1);
    QLabel* available = visible<QLabel>(panel, u"availablePoints"_s).value(0);
    QVERIFY(available);
    QCOMPARE(available->text(), u"40 points "_s);
    QCOMPARE(visible<QWidget>(panel, u"pointsRow"_s).size(), 0);

    QLineEdit* field = visible<CustomInput>(panel, u"pointsField"_s).first()->lineEdit();
    QTest::keyClicks(field, typed);
    QCOMPARE(m_order->pointsController.text(), typed);
    QVERIFY(requestsSettled(*m_api));
    m_server->clearRequests();
    m_sounds.clear();
    visible<QPushButton>(panel, u"redeemButton"_s).first()->click();
    if (sent.isEmpty()) {
        // Refused before any request.
        QVERIFY(barTexts(*m_window).contains(u"Please enter a valid number to redeem points."_s));
        QVERIFY(m_sounds.contains(u"sound failure"_s));
        QVERIFY(requestsSettled(*m_api));
        QCOMPARE(m_server->requestsTo(u"/applyRedeemPoints"_s).size(), 0);
        return;
    }
    // The points go to the server as typed, trimmed; the reload shows them applied and offers their removal.
    QTRY_COMPARE(visible<QWidget>(panel, u"pointsRow"_s).size(), 1);
    const QList<RecordedRequest> redeems = m_server->requestsTo(u"/applyRedeemPoints"_s);
    QCOMPARE(redeems.size(), 1);
    QVERIFY(redeems.first().query.contains(std::pair(u"points"_s, sent)));
    QVERIFY(redeems.first().query.contains(std::pair(u"client_id"_s, u"501"_s)));
    QCOMPARE(m_server->merchant().customers.first().points, 25);
    QTRY_COMPARE(visible<QWidget>(panel, u"removePointsButton"_s).size(), 1);
    QCOMPARE(visible<QWidget>(panel, u"availablePoints"_s).size(), 0);
    QCOMPARE(visible<QWidget>(panel, u"pointsField"_s).size(), 0);
    QVERIFY(m_order->pointsController.text().isEmpty());
    QVERIFY(field->text().isEmpty());
    // A line cannot be deleted while points are redeemed, nor the customer cleared.
    QVERIFY(requestsSettled(*m_api));
    QTRY_COMPARE(m_window->popupCount(), 0);
    m_server->clearRequests();
    visible<QToolButton>(lines(panel).first(), u"deleteLineButton"_s).first()->click();
    QVERIFY(barTexts(*m_window).contains(u"You cannot delete an item because points are already redeemed."_s));
    visible<QPushButton>(panel, u"clearCustomerButton"_s).first()->click();
    QVERIFY(barTexts(*m_window).contains(u"You cannot clear the customer as the points are already redeemed."_s));
    QCOMPARE(m_customers->selectedCustomer.client_id, u"501"_s);

    visible<QPushButton>(panel, u"removePointsButton"_s).first()->click();
    QTRY_COMPARE(visible<QWidget>(panel, u"pointsRow"_s).size(), 0);
    QCOMPARE(m_server->requestsTo(u"/removePoints"_s).size(), 1);
    QCOMPARE(m_server->requestsTo(u"/removeCartItem"_s).size(), 0);
    QCOMPARE(m_server->requestsTo(u"/removeCartItem_cahier_for_waiterorder"_s).size(), 0);
    QCOMPARE(m_server->merchant().customers.first().points, 40);
    QCOMPARE(visible<QWidget>(panel, u"removePointsButton"_s).size(), 0);
    // Her points are offered again.
    QTRY_COMPARE(visible<QWidget>(panel, u"pointsField"_s).size(), 1);
    QCOMPARE(visible<QLabel>(panel, u"availablePoints"_s).value(0)->text(), u"40 points "_s);
}

// Points redeemed on the sale, then "Clear Cart": the panel shows the empty cart without the sale's points
// row or "Remove points", as an empty cart loaded from the server does.
void TestCartScreens::clearedCartShowsNoPointsOfTheSale()
{
    signIn(u"cashier.amy"_s);
    FakeCustomer ann;
    ann.clientId = u"501"_s;
    ann.firstName = u"Ann"_s;
    ann.emailAddress = u"ann@example.com"_s;
    ann.points = 40;
    m_server->merchant().customers = {ann};
    counterCart({deliLine(u"1"_s, u"61"_s, u"Tomato Soup"_s, 2, 6.5)});
    installCartHelper();
    CartPanel* panel = openDesktop();
    QVERIFY(panel);
    CustomerDetailsModel chosen;
    chosen.client_id = ann.clientId;
    chosen.first_name = ann.firstName;
    m_customers->selectedCustomer = chosen;
    loadCart();
    QTRY_COMPARE(lines(panel).size(), 1);
    m_order->pointsController.setText(u"15"_s);
    onRedeemPointsPressed(*m_order, *m_window);
    QTRY_COMPARE(visible<QWidget>(panel, u"pointsRow"_s).size(), 1);
    QTRY_COMPARE(visible<QWidget>(panel, u"removePointsButton"_s).size(), 1);
    QVERIFY(requestsSettled(*m_api));
    QTRY_COMPARE(m_window->popupCount(), 0);

    visible<QPushButton>(panel, u"clearCartButton"_s).first()->click();
    QWidget* clear = shownDialog(*m_window, u"clearCartConfirmationPopup"_s);
    QVERIFY(clear);
    clear->findChild<QPushButton*>(u"dialogYes"_s)->click();
    QTRY_COMPARE(lines(panel).size(), 0);
    QVERIFY(requestsSettled(*m_api));
    QCOMPARE(visible<QLabel>(panel, u"totalAmount"_s).value(0)->text(), u"$0.00"_s);
    QCOMPARE(visible<QWidget>(panel, u"pointsRow"_s).size(), 0);
    QCOMPARE(visible<QWidget>(panel, u"removePointsButton"_s).size(), 0);
    QCOMPARE(visible<QWidget>(panel, u"pointsField"_s).size(), 0);
}

// A line sold by weight given a new quantity through its field and "Update": the spinner holds its place while the
// change is out, then the reloaded line shows the new price and quantity, its add-ons counted once.
void TestCartScreens::weighedLineUpdated()
{
    signIn(u"cashier.amy"_s);
    FakeCartLine olives = deliLine(u"0"_s, u"601"_s, u"Marinated Olives"_s, 1, 12.0);
    olives.variablePrice = u"1.5"_s;
    olives.addons = {{u"4"_s, u"41"_s, u"Crackers"_s, u"Extras"_s, u"1.25"_s, 2}};
    counterCart({olives, deliLine(u"1"_s, u"61"_s, u"Tomato Soup"_s, 1, 6.5)}).nextRow = 2;
    CartPanel* panel = openLoadedDesktop();
    QVERIFY(panel);
    CartItemWidget* row = lines(panel).last();
    QCOMPARE(row->cartItem.item_name, u"Marinated Olives"_s);
    QCOMPARE(row->findChild<TextLabel*>(u"linePrice"_s)->text(), u"$14.50"_s);
    QCOMPARE(row->findChild<QLabel*>(u"addonText"_s)->text(), u"2 x $1.25 Crackers"_s);
    QCOMPARE(row->findChild<QLabel*>(u"addonAmount"_s)->text(), u"$2.50"_s);
    QLineEdit* field = row->findChild<QLineEdit*>();
    QVERIFY(field);
    field->selectAll();
    QTest::keyClicks(field, u"0.75"_s);
    QCOMPARE(row->localQuantityController.text(), u"0.75"_s);
    m_server->clearRequests();
    visible<QPushButton>(row, u"updateButton"_s).first()->click();
    QTRY_COMPARE(visible<QWidget>(panel, u"quantitySpinner"_s).size(), 1);
    QCOMPARE(visible<QPushButton>(panel, u"updateButton"_s).size(), 0);
    QTRY_COMPARE(visible<QWidget>(panel, u"quantitySpinner"_s).size(), 0);
    QVERIFY(requestsSettled(*m_api));
    QVERIFY(barTexts(*m_window).contains(u"Successfully updated the cart."_s));

    // The price of 0.75 of the 1.5 the line held, the add-ons sent back as they were.
    const QList<RecordedRequest> updates = m_server->requestsTo(u"/addToCart"_s);
    QCOMPARE(updates.size(), 1);
    const DecodedPairs& form = updates.first().form;
    QVERIFY(form.contains(std::pair(u"qty"_s, u"0.75"_s)));
    QVERIFY(form.contains(std::pair(u"variable_price"_s, u"0.75"_s)));
    QVERIFY(form.contains(std::pair(u"price"_s, u"6.0||0"_s)));
    QVERIFY(form.contains(std::pair(u"row"_s, u"0"_s)));
    QVERIFY(form.contains(std::pair(u"sub_item[4][2]"_s, u"41|1.25|Crackers"_s)));
    row = lines(panel).last();
    QCOMPARE(row->findChild<TextLabel*>(u"linePrice"_s)->text(), u"$8.50"_s);
    QCOMPARE(row->localQuantityController.text(), u"0.75"_s);
    QCOMPARE(visible<QLabel>(panel, u"totalAmount"_s).value(0)->text(), u"$15.00"_s);
}

void TestCartScreens::totalsRowsOfTheMerchantsCharges_data()
{
    QTest::addColumn<bool>("phone");
    QTest::newRow("desktop") << false;
    QTest::newRow("phone") << true;
}

// The merchant charges packaging, delivery and a tax: their rows show under "Subtotal" with the server's label, in
// their order, and go when the charges do; the voucher's row stands above "Subtotal".
void TestCartScreens::totalsRowsOfTheMerchantsCharges()
{
    QFETCH(bool, phone);
    signIn(u"cashier.amy"_s);
    FakeMerchant& merchant = m_server->merchant();
    merchant.packagingCharge = 1.0;
    merchant.deliveryCharge = 2.5;
    merchant.taxRate = 0.15;
    merchant.taxLabel = u"GST"_s;
    merchant.vouchers = {{u"SAVE5"_s, 5}};
    counterCart({deliLine(u"1"_s, u"61"_s, u"Tomato Soup"_s, 2, 6.5)}).voucher = FakeVoucher {u"SAVE5"_s, 5};
    QWidget* panel = phone ? openPhoneCart() : openDesktop();
    QVERIFY(panel);
    loadCart();
    QTRY_COMPARE(lines(panel).size(), 1);

    const auto row = [panel](const QString& name) -> QStringList {
        QWidget* shown = visible<QWidget>(panel, name).value(0);
        if (!shown)
            return {};
        QStringList texts;
        for (QLabel* label : shown->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    const auto top = [panel](const QString& name) {
        const QWidget* w = visible<QWidget>(panel, name).value(0);
        return w ? w->mapTo(panel, QPoint()).y() : -1;
    };
    // 13.00 less the 5.00 voucher is 8.00; 15 per cent of it is 1.20; with the charges, 12.70.
    QCOMPARE(row(u"voucherRow"_s), (QStringList {u"Less Voucher (fixed amount)"_s, u"$5.00"_s}));
    QCOMPARE(row(u"subtotalRow"_s), (QStringList {u"Subtotal"_s, u"$13.00"_s}));
    QCOMPARE(row(u"packagingRow"_s), (QStringList {u"Packaging charge"_s, u"$1.00"_s}));
    QCOMPARE(row(u"deliveryRow"_s), (QStringList {u"Delivery charge"_s, u"$2.50"_s}));
    QCOMPARE(row(u"taxRow"_s), (QStringList {u"GST:"_s, u"$1.20"_s}));
    QCOMPARE(visible<QLabel>(panel, u"totalAmount"_s).value(0)->text(), u"$12.70"_s);
    QCOMPARE(row(u"pointsRow"_s), QStringList());
    QVERIFY(top(u"voucherRow"_s) < top(u"subtotalRow"_s));
    QVERIFY(top(u"subtotalRow"_s) < top(u"packagingRow"_s));
    QVERIFY(top(u"packagingRow"_s) < top(u"deliveryRow"_s));
    QVERIFY(top(u"deliveryRow"_s) < top(u"taxRow"_s));
    QVERIFY(top(u"taxRow"_s) < top(u"totalAmount"_s));

    // No charges: their rows go; "Subtotal" and "Total" stay.
    merchant.packagingCharge = 0;
    merchant.deliveryCharge = 0;
    merchant.taxRate = 0;
    loadCart();
    QTRY_COMPARE(visible<QLabel>(panel, u"totalAmount"_s).value(0)->text(), u"$8.00"_s);
    for (const QString& gone : {u"packagingRow"_s, u"deliveryRow"_s, u"taxRow"_s})
        QVERIFY2(row(gone).isEmpty(), qPrintable(gone));
    QCOMPARE(row(u"subtotalRow"_s), (QStringList {u"Subtotal"_s, u"$13.00"_s}));
    QVERIFY(requestsSettled(*m_api));
}

void TestCartScreens::waiterWithoutPrinter_data()
{
    QTest::addColumn<bool>("phone");
    QTest::newRow("desktop: a red bar") << false;
    QTest::newRow("phone: a notice") << true;
}

// A waiter without a saved printer submits a table's order: told so, and the terminal's cart is still emptied.
void TestCartScreens::waiterWithoutPrinter()
{
    QFETCH(bool, phone);
    signIn(u"waiter.bob"_s);
    installCartHelper();
    FakeCart cart;
    cart.dateModified = u"2024-05-01 18:30:00"_s;
    cart.lines = {deliLine(u"0"_s, u"61"_s, u"Tomato Soup"_s, 2, 6.5)};
    cart.nextRow = 1;
    cart.createdBy = u"23"_s;
    QWidget* panel = phone ? openPhoneCart() : openDesktop();
    QVERIFY(panel);
    awaitTask(m_tables->getTables(*m_window));
    m_server->merchant().carts[FakeCartKey {device, u"7"_s}] = cart;
    QTRY_VERIFY(visible<QComboBox>(panel, u"tableSelector"_s).size() == 1);
    chooseTable(panel, u"Patio 7"_s);
    QTRY_COMPARE(lines(panel).size(), 1);
    m_sounds.clear();
    visible<QPushButton>(panel, u"proceedButton"_s).value(0)->click();
    QTRY_VERIFY(m_order->onlineCartItems->isEmpty());
    QTRY_COMPARE(lines(panel).size(), 0);
    const QString none = u"No saved printers found. Please add a printer."_s;
    QVERIFY(barTexts(*m_window).contains(u"Order submitted for processing"_s));
    QWidget* notice = shownDialog(*m_window, u"customTextPopup"_s);
    QCOMPARE(notice != nullptr, phone);
    if (phone)
        QCOMPARE(notice->findChild<QLabel*>(u"dialogText"_s)->text(), none);
    QCOMPARE(barTexts(*m_window).contains(none), !phone);
    QCOMPARE(m_kitchen->jobs().size(), 0);
    QVERIFY(requestsSettled(*m_api));
}

void TestCartScreens::resetClearAndNoticesOpenTheWindowsDialogs()
{
    signIn(u"cashier.amy"_s);
    counterCart({deliLine(u"1"_s, u"61"_s, u"Tomato Soup"_s, 2, 6.5)});
    installCartHelper();
    CartPanel* panel = openLoadedDesktop();
    QVERIFY(panel);

    // Reset asks first; "No" keeps the sale.
    visible<QPushButton>(panel, u"resetButton"_s).first()->click();
    QWidget* reset = shownDialog(*m_window, u"resetConfirmationPopup"_s);
    QVERIFY(reset);
    QVERIFY(
        reset->findChild<QLabel*>(u"dialogText"_s)->text().startsWith(u"Are you sure you want to reset the cart?"_s));
    QPushButton* no = reset->findChild<QPushButton*>(u"dialogNo"_s);
    QVERIFY(no);
    no->click();
    QTRY_VERIFY(!shownDialog(*m_window, u"resetConfirmationPopup"_s));
    QCOMPARE(lines(panel).size(), 1);

    // Clear Cart asks first; "Yes" empties this terminal's cart only.
    m_server->clearRequests();
    visible<QPushButton>(panel, u"clearCartButton"_s).first()->click();
    QWidget* clear = shownDialog(*m_window, u"clearCartConfirmationPopup"_s);
    QVERIFY(clear);
    QCOMPARE(clear->findChild<QLabel*>(u"dialogText"_s)->text(), u"Are you sure you want to clear the cart?"_s);
    clear->findChild<QPushButton*>(u"dialogYes"_s)->click();
    QTRY_VERIFY(!shownDialog(*m_window, u"clearCartConfirmationPopup"_s));
    QTRY_COMPARE(lines(panel).size(), 0);
    QVERIFY(requestsSettled(*m_api));
    QVERIFY(m_server->requestsTo(u"/clearCart"_s).isEmpty());

    // A notice the cart screens raise is the window's dialog, not a bar.
    cartjoin::customTextPopup(
        *m_window, u"Your total is negative. Please either buy something more or remove the voucher."_s);
    QWidget* notice = shownDialog(*m_window, u"customTextPopup"_s);
    QVERIFY(notice);
    QCOMPARE(notice->findChild<QLabel*>(u"dialogText"_s)->text(),
        u"Your total is negative. Please either buy something more or remove the voucher."_s);
}

// The customer typed on while an earlier search is still out: the earlier answer, coming last, does not
// take the place of the newer one's.
void TestCartScreens::searchShowsTheNewestText()
{
    signIn(u"cashier.amy"_s);
    FakeCustomer ann;
    ann.clientId = u"501"_s;
    ann.firstName = u"Ann"_s;
    ann.lastName = u"Lee"_s;
    ann.emailAddress = u"ann@example.com"_s;
    FakeCustomer andy = ann;
    andy.clientId = u"502"_s;
    andy.firstName = u"Andy"_s;
    andy.emailAddress = u"andy@example.com"_s;
    m_server->merchant().customers = {ann, andy};
    CartPanel* panel = openDesktop();
    QVERIFY(panel);
    CustomerDropdown* dropdown = visible<CustomerDropdown>(panel).value(0);
    QVERIFY(dropdown);
    dropdown->openMenu();
    QTRY_COMPARE(dropdown->menu()->state(), u"empty"_s);
    m_server->clearRequests();
    // "an" answers slowly; "ann", typed once it has gone out, answers at once.
    m_server->addFault(u"/ListCustomersbyname"_s, FakeFault::delayed(1500ms));
    QTest::keyClicks(dropdown->menu()->searchBox(), u"an"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo(u"/ListCustomersbyname"_s).size(), 1, 3000);
    QTest::keyClicks(dropdown->menu()->searchBox(), u"n"_s);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo(u"/ListCustomersbyname"_s).size(), 2, 3000);
    QCOMPARE(m_server->requestsTo(u"/ListCustomersbyname"_s).last().queryValue(u"name"_s), u"ann"_s);
    QTRY_COMPARE_WITH_TIMEOUT(dropdown->menu()->state(), u"results"_s, 4000);
    QListWidget* results = dropdown->menu()->results();
    QCOMPARE(results->count(), 1);
    QVERIFY(requestsSettled(*m_api, 5000));
    QTest::qWait(100);
    QCOMPARE(dropdown->menu()->state(), u"results"_s);
    QCOMPARE(results->count(), 1);
    QCOMPARE(results->item(0)->text(), u"Ann Lee (ann@example.com)"_s);
    QCOMPARE(m_customers->filteredCustomers.size(), 1);
    QCOMPARE(m_customers->filteredCustomers.first().client_id, u"501"_s);
}

// A cashier takes a table's order on from the active orders: its voucher goes to that table's cart, which
// the panel shows, not to the counter's cart of the cashier's terminal.
void TestCartScreens::voucherGoesToTheTableOrderTakenOn()
{
    signIn(u"cashier.amy"_s);
    m_server->merchant().vouchers = {{u"SAVE5"_s, 5}};
    FakeCart cart;
    cart.dateModified = u"2024-05-01 18:30:00"_s;
    cart.lines = {deliLine(u"0"_s, u"61"_s, u"Tomato Soup"_s, 2, 6.5)};
    cart.createdBy = u"23"_s;
    m_server->merchant().carts[FakeCartKey {device, u"7"_s}] = cart;
    counterCart({deliLine(u"1"_s, u"62"_s, u"Bread"_s, 1, 3.0)});
    CartPanel* panel = openDesktop();
    QVERIFY(panel);
    awaitTask(m_tables->getTables(*m_window));
    TableDetailsModel patio;
    patio.id = u"7"_s;
    patio.name = u"Patio 7"_s;
    m_tables->setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(patio, *m_window);
    QTRY_COMPARE(lines(panel).size(), 1);
    QVERIFY(requestsSettled(*m_api));
    QCOMPARE(visible<QLabel>(panel, u"totalAmount"_s).value(0)->text(), u"$13.00"_s);

    m_server->clearRequests();
    m_order->voucherController.setText(u"SAVE5"_s);
    visible<QPushButton>(panel, u"useVoucherButton"_s).first()->click();
    QTRY_COMPARE(visible<QWidget>(panel, u"voucherRow"_s).size(), 1);
    QVERIFY(requestsSettled(*m_api));
    const QList<RecordedRequest> applied = m_server->requestsTo(u"/applyVoucher"_s);
    QCOMPARE(applied.size(), 1);
    QCOMPARE(applied.first().queryValue(u"table_number"_s), u"7"_s);
    const bool onTheTable = m_server->merchant().carts[FakeCartKey {device, u"7"_s}].voucher.has_value();
    const bool onTheCounter = m_server->merchant().carts[FakeCartKey {cashierDevice, u""_s}].voucher.has_value();
    QVERIFY(onTheTable);
    QVERIFY(!onTheCounter);
    // The panel still shows the table's lines, now with the voucher off.
    QCOMPARE(lines(panel).size(), 1);
    QCOMPARE(visible<QLabel>(panel, u"totalAmount"_s).value(0)->text(), u"$8.00"_s);
}

// Taps on Save while the server is still answering register the customer once.
void TestCartScreens::customerSavedOncePerSave()
{
    signIn(u"cashier.amy"_s);
    m_server->addFault(u"/customerRegisters"_s, FakeFault::delayed(500ms));
    CartPanel* panel = openDesktop();
    QVERIFY(panel);
    visible<QToolButton>(panel, u"addCustomerButton"_s).first()->click();
    auto* form = m_window->findChild<AddCustomer*>();
    QVERIFY(form);
    const auto field = [form](const QString& name) { return form->findChild<CustomInput*>(name)->lineEdit(); };
    QTest::keyClicks(field(u"firstNameField"_s), u"Ben"_s);
    QTest::keyClicks(field(u"emailField"_s), u" ben+1@example.com "_s);
    QTest::keyClicks(field(u"contactNumberField"_s), u"+64 21 555&x=1"_s);
    QPushButton* save = form->findChild<QPushButton*>(u"saveCustomerButton"_s);
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::keyClick(save, Qt::Key_Space);
    QTRY_COMPARE(m_window->popupCount(), 0);
    QVERIFY(requestsSettled(*m_api));
    const QList<RecordedRequest> saves = m_server->requestsTo(u"/customerRegisters"_s);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves.first().queryValue(u"first_name"_s), u"Ben"_s);
    QCOMPARE(saves.first().queryValue(u"last_name"_s), u""_s);
    QCOMPARE(saves.first().queryValue(u"email_address"_s), u"ben+1@example.com"_s);
    QCOMPARE(saves.first().queryValue(u"contact_phone"_s), u"+64 21 555&x=1"_s);
    QVERIFY(!saves.first().queryValue(u"x"_s));
    QCOMPARE(m_server->merchant().customers.size(), 1);
    QVERIFY(barTexts(*m_window).contains(u"Customer added successfully"_s));
}

QTEST_MAIN(TestCartScreens)
#include "tst_cart_screens.moc"
