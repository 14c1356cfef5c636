// The table screens as real widgets offscreen, with the real providers against the fake merchant server over
// TLS on loopback and a real box store: the select-table dialog a waiter's add opens, the table grid, moving an
// open order to another table (also when the tables do not reload after it), the add-table page, the active-orders
// pages and their ways back, a waiter who takes the table on again and again and sends each new line to a fake
// kitchen printer once, another waiter's terminal that sees no cart of that table, and a cashier who takes a
// waiter's open table on to a paid order and a receipt at a fake printer. The pages and dialogs
// write their pictures into the build folder at 1280 and 400 pixels wide.

#include "data/local_database.h"
#include "net/api_client.h"
#include "platform/device_info.h"
#include "providers/bottom_bar_provider.h"
#include "providers/order_provider.h"
#include "providers/started_task.h"
#include "providers/table_provider.h"
#include "support/await_task.h"
#include "support/fake_cart_keys.h"
#include "support/fake_merchant_server.h"
#include "support/fake_printer.h"
#include "support/requests_settled.h"
#include "support/screen_finders.h"
#include "support/server_carts.h"
#include "support/terminal_screens.h"
#include "view/cart/cart_item_widget.h"
#include "view/cart/cart_panel.h"
#include "view/cart/table_dropdown.h"
#include "view/catalogue/homepage.h"
#include "view/catalogue/shimmer.h"
#include "view/checkout/payment_dialog.h"
#include "view/custom_input.h"
#include "view/main_window.h"
#include "view/tables/active_orders_page.h"
#include "view/tables/add_table_page.h"
#include "view/tables/table_grid_view.h"
#include "view/tables/table_screens.h"
#include "view/text_label.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The waiter's terminal, which started the open order of Patio 7.
const QString waiterTill = u"till-9_23"_s;
const QString cashierTill = u"till-1_17"_s;

TableDetailsModel table(const QString& id, const QString& name)
{
    TableDetailsModel t;
    t.id = id;
    t.name = name;
    return t;
}

// The names of the add-table page's rows, top to bottom.
QStringList rowNames(QWidget* page)
{
    QStringList names;
    for (QWidget* row : visible<QWidget>(page, u"tableRow"_s))
        names << row->accessibleName();
    return names;
}

QString headingOf(QWidget* page)
{
    auto* heading = page->findChild<TextLabel*>(u"activeTableName"_s);
    return heading && heading->isVisibleTo(page) ? heading->text() : QString();
}

} // namespace

class TestTableScreens : public QObject, public TerminalScreensFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void waiterAddWithoutATableAsksForOne_data();
    void waiterAddWithoutATableAsksForOne();
    void gridTilesFollowTheTables_data();
    void gridTilesFollowTheTables();
    void movingAnOrder_data();
    void movingAnOrder();
    void cashierAddsAndDeletesTables();
    void waiterCannotAddOrDelete();
    void addTableFollowsTheWindowWidth();
    void activeOrdersBackPaths_data();
    void activeOrdersBackPaths();
    void addTableBackPaths_data();
    void addTableBackPaths();
    void cashierSettlesAWaitersTable();
    void phoneProceedOpensTheCartTab();
    void waiterSubmitsEachLineToTheKitchenOnce();
    void anotherWaitersTerminalSeesNoCart();
    void waiterMovesTheOrder();
    void movedOrderWhenTheTablesDoNotReload();
    void pictures_data();
    void pictures();

private:
    // Opens the active-orders page as the side menu does, on the grid once the active tables are in.
    ActiveOrdersPage* openActiveOrders(bool phone = false);
    // Taps the tile of that table on the page's grid, and waits for its cart.
    void openTable(ActiveOrdersPage* page, const QString& name);
    AddTablePage* openAddTable(int width = 1280);
    QList<ActiveOrdersCartItemWidget*> lines(QWidget* page) const;
    void chooseTable(QWidget* root, const QString& name);
    // A left click on widget, as a tap; false when there is no such widget.
    static bool tap(QWidget* widget);
    void shoot(const QString& name);
    // From the home: "Active orders", the table's tile, then "Proceed": the home's cart panel with the table's
    // cart, once it holds lines lines.
    CartPanel* takeTableOn(const QString& name, qsizetype lines);
    // The waiter's one-tap add of a drink to the cart's table.
    void addDrink(const QString& itemId, const QString& name, const QString& price);
    // "Proceed" on the panel, until the cart is empty and every request has its answer.
    void submit(CartPanel* panel);
};

void TestTableScreens::initTestCase()
{
    setUpScreenTests();
}

void TestTableScreens::init()
{
    FakeMerchant merchant = testMerchant();
    addDemoCatalogue(merchant);
    merchant.tables = {{u"7"_s, u"Patio 7"_s, u"2024-05-01 12:00:00"_s}, {u"8"_s, u"Bar 8"_s, u"2024-05-01 12:00:00"_s},
        {u"9"_s, u"Window 9"_s, u"2024-05-01 12:00:00"_s}};
    merchant.paymentOptions = {{u"cod"_s, u"Cash"_s, QString()}};
    // The waiter's open order of Patio 7, started on the waiter's terminal.
    seedServerCart(merchant, FakeCartKey {waiterTill, u"7"_s}, u"23"_s,
        {coffeeLine(u"0"_s, u"31"_s, u"Flat White"_s, 2, 4.5), coffeeLine(u"1"_s, u"32"_s, u"Mocha"_s, 1, 5.0)});
    TerminalScreensFixture::Options options;
    options.kitchenPrinter = true;
    setUp(std::move(merchant), options);
    installCartHelper();
}

void TestTableScreens::cleanup()
{
    tearDown();
}

void TestTableScreens::shoot(const QString& name)
{
    // The last rebuild, the dialogs' growing and the shimmer settle.
    QTest::qWait(300);
    writeScreenshot(*m_window, QStringLiteral(SCREENSHOT_DIR), name);
}

ActiveOrdersPage* TestTableScreens::openActiveOrders(bool phone)
{
    m_window->resize(phone ? 400 : 1280, 800);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    m_window->push({u"Homepage"_s, {{u"fetchOnOpen"_s, false}}});
    // Both lists, as the home fetches them when it first opens, then what the side menu's entry starts before it
    // pushes the page.
    awaitTask(m_tables->getTables(*m_window));
    m_tables->changeHasSelectedTableLoadingStatus(false);
    awaitTask(m_tables->getTables(*m_window, {.onlyGetActive = true}));
    m_window->push({phone ? u"ActiveOrdersPageMobile"_s : u"ActiveOrdersPage"_s, {}});
    auto* page = qobject_cast<ActiveOrdersPage*>(m_window->currentPage());
    if (!page || !QTest::qWaitFor([page] { return page->grid() && !page->grid()->tiles().isEmpty(); }))
        return nullptr;
    return page;
}

void TestTableScreens::openTable(ActiveOrdersPage* page, const QString& name)
{
    QAbstractButton* tile = nullptr;
    QTRY_VERIFY((tile = tileNamed(page, u"tableTile"_s, name)));
    QTest::mouseClick(tile, Qt::LeftButton);
    QTRY_COMPARE(headingOf(page), name);
    QTRY_VERIFY(!m_order->isActiveCartLoading);
    QTRY_COMPARE(lines(page).size(), m_order->activeCartItems->size());
}

AddTablePage* TestTableScreens::openAddTable(int width)
{
    m_window->resize(width, 800);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    m_window->push({u"Homepage"_s, {{u"fetchOnOpen"_s, false}}});
    startAndLogFailure(m_tables->getTables(*m_window), u"the table lists"_s);
    m_window->push({u"AddTablePage"_s, {}});
    auto* page = qobject_cast<AddTablePage*>(m_window->currentPage());
    if (!page || !requestsSettled(*m_api)
        || !QTest::qWaitFor([page] { return !visible<QWidget>(page, u"tableRow"_s).isEmpty(); }))
        return nullptr;
    return page;
}

QList<ActiveOrdersCartItemWidget*> TestTableScreens::lines(QWidget* page) const
{
    return visible<ActiveOrdersCartItemWidget>(page);
}

bool TestTableScreens::tap(QWidget* widget)
{
    if (!widget)
        return false;
    QTest::mouseClick(widget, Qt::LeftButton);
    return true;
}

void TestTableScreens::chooseTable(QWidget* root, const QString& name)
{
    // As a person does: the dropdown opens and the table's entry is tapped.
    TableDropdown* picker = nullptr;
    QTRY_VERIFY((picker = visible<TableDropdown>(root).value(0)) && picker->selector());
    QComboBox* box = picker->selector();
    const int target = box->findText(name);
    QVERIFY2(target >= 0, qPrintable(name));
    box->showPopup();
    QAbstractItemView* entries = box->view();
    QTRY_VERIFY(entries->isVisible());
    QTest::mouseClick(
        entries->viewport(), Qt::LeftButton, {}, entries->visualRect(entries->model()->index(target, 0)).center());
    QTRY_VERIFY(!entries->isVisible());
}

void TestTableScreens::waiterAddWithoutATableAsksForOne_data()
{
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("okBar");
    QTest::newRow("a free table picked") << u"Bar 8"_s << u"Bar 8 selected successfully"_s;
    QTest::newRow("nothing picked") << QString() << u"No table selected"_s;
}

void TestTableScreens::waiterAddWithoutATableAsksForOne()
{
    QFETCH(QString, pick);
    QFETCH(QString, okBar);

    signIn(u"waiter.bob"_s);
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    awaitTask(m_tables->getTables(*m_window));
    // The one-tap add of Lemonade, which has one size.
    ItemModel lemonade;
    lemonade.item_id = u"401"_s;
    lemonade.item_name = u"Lemonade"_s;
    Price price;
    price.price = u"3.50"_s;
    price.size = QString();
    price.size_id = 0;
    lemonade.prices = QList<Price> {price};
    const auto add = [this, lemonade] {
        awaitTask(m_order->addToCart(u"4"_s, *m_window, QString(), *m_window, u"401"_s, QString(), u"1"_s, QString(),
            m_tables->selectedInactiveTable.id, {.itemModelSelectedItem = lemonade, .shouldGoBackTwice = false}));
    };
    add();
    QVERIFY(m_server->requestsTo(u"/addToCart"_s).isEmpty());
    QVERIFY(barTexts(*m_window).contains(u"You need to select a table no."_s));
    QWidget* dialog = nullptr;
    QTRY_VERIFY((dialog = shownDialog(*m_window, u"selectTablePopup"_s)));
    if (!pick.isEmpty()) {
        chooseTable(dialog, pick);
        // The choice is the cart's table at once, before "Ok".
        QCOMPARE(m_tables->selectedInactiveTable.id, u"8"_s);
    }
    m_sounds.clear();
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"selectTableOk"_s), Qt::LeftButton);
    QTRY_VERIFY(!shownDialog(*m_window, u"selectTablePopup"_s));
    QTRY_VERIFY(barTexts(*m_window).contains(okBar));
    QCOMPARE(m_sounds.contains(u"sound success"_s), !pick.isEmpty());
    if (pick.isEmpty())
        return;

    add();
    QTRY_COMPARE(m_server->requestsTo(u"/addToCart"_s).size(), 1);
    QVERIFY(requestsSettled(*m_api));
    const auto served = m_server->merchant().carts.find(cartKeyOf(m_server->merchant(), u"till-1_23"_s, u"8"_s));
    QVERIFY(served != m_server->merchant().carts.end());
    QCOMPARE(served->second.lines.size(), 1);
    QCOMPARE(served->second.lines.first().itemId, u"401"_s);
}

void TestTableScreens::gridTilesFollowTheTables_data()
{
    // The joint list as "id:name" entries.
    QTest::addColumn<QStringList>("joint");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<bool>("loading");
    // Each tile as "name:red" or "name:green", or the number of shimmer tiles.
    QTest::addColumn<QStringList>("tiles");
    QTest::addColumn<int>("shimmers");

    const QStringList two {u"7:Patio 7"_s, u"8:Bar 8"_s};
    QTest::newRow("active then free") << two << QStringList {u"7:active"_s, u"8:free"_s} << false
                                      << QStringList {u"Patio 7:red"_s, u"Bar 8:green"_s} << 0;
    QTest::newRow("listed as active and as free")
        << QStringList {u"7:Patio 7"_s, u"7:Patio 7 (free)"_s} << QStringList {u"7:active"_s} << false
        << QStringList {u"Patio 7:red"_s, u"Patio 7:red"_s} << 0;
    QTest::newRow("missing from the status map")
        << two << QStringList {u"7:active"_s} << false << QStringList {u"Patio 7:red"_s, u":green"_s} << 0;
    QTest::newRow("loading") << two << QStringList {u"7:active"_s, u"8:free"_s} << true << QStringList {} << 2;
    QTest::newRow("no tables, loading") << QStringList {} << QStringList {} << true << QStringList {} << 0;
}

void TestTableScreens::gridTilesFollowTheTables()
{
    QFETCH(QStringList, joint);
    QFETCH(QStringList, statuses);
    QFETCH(bool, loading);
    QFETCH(QStringList, tiles);
    QFETCH(int, shimmers);

    QStringList tapped;
    TableGridView grid(
        *m_tables, [&](const TableDetailsModel& t) { tapped << u"active "_s + t.id; },
        [&](const TableDetailsModel& t) { tapped << u"free "_s + t.id; });
    grid.resize(600, 400);
    grid.show();
    m_tables->jointTables.clear();
    for (const QString& entry : joint)
        m_tables->jointTables << table(entry.section(u':', 0, 0), entry.section(u':', 1));
    m_tables->tableStatusMap.clear();
    for (const QString& status : statuses) {
        const QString id = status.section(u':', 0, 0);
        const bool active = status.section(u':', 1) == u"active"_s;
        m_tables->tableStatusMap.insert(
            id, TableStatus {{active, table(id, id == u"7"_s ? u"Patio 7"_s : u"Bar 8"_s)}});
    }
    m_tables->isLoadingActiveTables = loading;
    m_tables->notifyListeners();
    QTRY_COMPARE(grid.tiles().size() + grid.shimmerCount(), qsizetype(joint.size()));
    QCOMPARE(grid.shimmerCount(), shimmers);
    QStringList shown;
    for (TableTile* tile : grid.tiles())
        shown << tile->table.name + (tile->active ? u":red"_s : u":green"_s);
    QCOMPARE(shown, tiles);
    if (joint.isEmpty())
        QCOMPARE(grid.sizeHint().height(), 0);
    // A tap hands the tile's own record to the callback of its kind; a tap may rebuild the grid at once.
    QStringList expected;
    for (TableTile* tile : grid.tiles()) {
        expected << (tile->active ? u"active "_s : u"free "_s) + tile->table.id;
        QTest::mouseClick(tile, Qt::LeftButton);
    }
    QCOMPARE(tapped, expected);
}

void TestTableScreens::movingAnOrder_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("refused");
    QTest::newRow("to a free table") << u"Bar 8"_s << false;
    QTest::newRow("refused by the server") << u"Bar 8"_s << true;
}

void TestTableScreens::movingAnOrder()
{
    QFETCH(QString, to);
    QFETCH(bool, refused);

    signIn(u"cashier.amy"_s);
    ActiveOrdersPage* page = openActiveOrders();
    QVERIFY(page);
    openTable(page, u"Patio 7"_s);
    QCOMPARE(lines(page).size(), 2);

    QPushButton* change = visible<QPushButton>(page, u"changeTableButton"_s).value(0);
    QVERIFY(change);
    QTest::mouseClick(change, Qt::LeftButton);
    QWidget* dialog = nullptr;
    QTRY_VERIFY((dialog = shownDialog(*m_window, u"tableChangePopup"_s)));
    auto* grid = dialog->findChild<TableGridView*>();
    QTRY_VERIFY(grid && grid->tiles().size() == 3);
    // An active table is refused and the dialog stays.
    QAbstractButton* active = tileNamed(dialog, u"tableTile"_s, u"Patio 7"_s);
    QVERIFY(active);
    QTest::mouseClick(active, Qt::LeftButton);
    QTRY_VERIFY(barTexts(*m_window).contains(u"This table is already an Active Table"_s));
    QVERIFY(shownDialog(*m_window, u"tableChangePopup"_s));
    // A tap outside does nothing either.
    QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(shownDialog(*m_window, u"tableChangePopup"_s));

    if (refused)
        m_server->addFault(u"/UpdateTable"_s,
            FakeFault::withBody(R"({"code":2,"msg":"The selected table already has an open order","details":{}})"));
    m_server->clearRequests();
    QAbstractButton* free = tileNamed(dialog, u"tableTile"_s, to);
    QVERIFY(free);
    QTest::mouseClick(free, Qt::LeftButton);
    QTRY_VERIFY(!shownDialog(*m_window, u"tableChangePopup"_s));
    QCOMPARE(m_window->popupCount(), 0);
    QVERIFY(requestsSettled(*m_api));
    QCOMPARE(m_server->requestsTo(u"/UpdateTable"_s).size(), 1);

    const QString shownTable = refused ? u"Patio 7"_s : to;
    const QString servedTable = refused ? u"7"_s : u"8"_s;
    QTRY_COMPARE(headingOf(page), shownTable);
    QCOMPARE(m_tables->selectedActiveTable.id, servedTable);
    QTRY_COMPARE(lines(page).size(), 2);
    const FakeCartKey key = cartKeyOf(m_server->merchant(), waiterTill, servedTable);
    QCOMPARE(m_server->merchant().carts.at(key).lines.size(), 2);
    // The page's cart is the one of the table shown, read from the server after the move.
    const QList<RecordedRequest> loads = m_server->requestsTo(u"/loadCart_cashier"_s);
    QVERIFY(!loads.isEmpty());
    QCOMPARE(loads.last().queryValue(u"table_number"_s), std::optional<QString>(servedTable));
    if (refused)
        QVERIFY(barTexts(*m_window).contains(u"The selected table already has an open order"_s));
    else
        QVERIFY(barTexts(*m_window).contains(u"Table updated successfully"_s));
}

void TestTableScreens::cashierAddsAndDeletesTables()
{
    signIn(u"cashier.amy"_s);
    AddTablePage* page = openAddTable();
    QVERIFY(page);
    QStringList rows;
    for (QWidget* row : visible<QWidget>(page, u"tableRow"_s))
        rows << row->accessibleName() + (row->findChild<QToolButton*>(u"deleteTableButton"_s) ? u" x"_s : u""_s);
    // The open order's table first and without a delete icon, then the free ones.
    QCOMPARE(rows, (QStringList {u"Patio 7"_s, u"Bar 8 x"_s, u"Window 9 x"_s}));

    // A blank name is refused here; the field keeps it.
    QLineEdit* field = page->findChild<QLineEdit*>();
    QVERIFY(field);
    QTest::keyClicks(field, u"   "_s);
    m_server->clearRequests();
    QTest::mouseClick(visible<QPushButton>(page, u"addTableButton"_s).value(0), Qt::LeftButton);
    QVERIFY(barTexts(*m_window).contains(u"Please enter a table name to add the table."_s));
    QCOMPARE(field->text(), u"   "_s);

    // A name with the characters a query can break on reaches the server as one trimmed name.
    field->clear();
    const QString name = u"Bar & Grill #2 = A+B 100%"_s;
    QTest::keyClicks(field, u"  "_s + name + u" "_s);
    QTest::mouseClick(visible<QPushButton>(page, u"addTableButton"_s).value(0), Qt::LeftButton);
    QTRY_COMPARE(field->text(), QString());
    QVERIFY(requestsSettled(*m_api));
    const QList<RecordedRequest> saves = m_server->requestsTo(u"/saveTable"_s);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves.first().queryValue(u"name"_s), std::optional<QString>(name));
    QVERIFY(m_server->requests().size() >= 3); // and both lists again
    QTRY_COMPARE(rowNames(page), (QStringList {u"Patio 7"_s, u"Bar 8"_s, u"Window 9"_s, name}));
    QTRY_VERIFY(barTexts(*m_window).contains(u"Table added successfully"_s));
    shoot(u"add_table_cashier_1280"_s);

    // The cart is on Bar 8, which is then deleted: the rows lose it, and the cart has no table any more.
    m_tables->setTable(table(u"8"_s, u"Bar 8"_s));
    QCOMPARE(m_tables->selectedInactiveTable.id, u"8"_s);
    QToolButton* remove = nullptr;
    for (QWidget* row : visible<QWidget>(page, u"tableRow"_s))
        if (row->accessibleName() == u"Bar 8"_s)
            remove = row->findChild<QToolButton*>(u"deleteTableButton"_s);
    QVERIFY(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    QVERIFY(requestsSettled(*m_api));
    QTRY_VERIFY(barTexts(*m_window).contains(u"Table deleted successfully"_s));
    QCOMPARE(m_server->requestsTo(u"/deleteTable"_s).value(0).queryValue(u"id"_s), std::optional<QString>(u"8"_s));
    QTRY_COMPARE(rowNames(page), (QStringList {u"Patio 7"_s, u"Window 9"_s, name}));
    QCOMPARE(m_tables->selectedInactiveTable.id, QString());
    QCOMPARE(m_tables->selectedInactiveTableName, TableProvider::noTableName);
}

void TestTableScreens::waiterCannotAddOrDelete()
{
    signIn(u"waiter.bob"_s);
    AddTablePage* page = openAddTable();
    QVERIFY(page);
    QCOMPARE(visible<QWidget>(page, u"tableRow"_s).size(), 3);
    QVERIFY(visible<QToolButton>(page, u"deleteTableButton"_s).isEmpty());
    QVERIFY(visible<QLineEdit>(page).isEmpty());
    QVERIFY(visible<QPushButton>(page, u"addTableButton"_s).isEmpty());
    auto* notice = page->findChild<TextLabel*>(u"waiterNotice"_s);
    QVERIFY(notice && notice->isVisibleTo(page));
    QCOMPARE(notice->text(), u"A waiter cannot add or delete tables."_s);
}

void TestTableScreens::addTableFollowsTheWindowWidth()
{
    // One page for every width: a window made narrower than a phone's gets the phone's field and sizes, and back.
    signIn(u"cashier.amy"_s);
    AddTablePage* page = openAddTable(1280);
    QVERIFY(page);
    const auto field = [page] { return visible<CustomInput>(page, u"tableNameField"_s).value(0); };
    const auto sideMargin
        = [page] { return page->findChild<QWidget*>(u"addTableColumn"_s)->layout()->contentsMargins().left(); };
    QVERIFY(field() && !qobject_cast<CustomInputMobile*>(field()));
    QCOMPARE(sideMargin(), 35);
    QTest::keyClicks(field()->findChild<QLineEdit*>(), u"Deck 4"_s);

    m_window->resize(400, 800);
    QTRY_VERIFY(qobject_cast<CustomInputMobile*>(field()));
    QCOMPARE(sideMargin(), 25);
    QCOMPARE(visible<QPushButton>(page, u"addTableButton"_s).size(), 1);
    // The name typed is kept, and "Add table" sends it.
    QCOMPARE(field()->findChild<QLineEdit*>()->text(), u"Deck 4"_s);

    m_window->resize(1280, 800);
    QTRY_VERIFY(field() && !qobject_cast<CustomInputMobile*>(field()));
    QCOMPARE(sideMargin(), 35);
    m_server->clearRequests();
    QTest::mouseClick(visible<QPushButton>(page, u"addTableButton"_s).value(0), Qt::LeftButton);
    QVERIFY(requestsSettled(*m_api));
    QCOMPARE(m_server->requestsTo(u"/saveTable"_s).value(0).queryValue(u"name"_s), std::optional<QString>(u"Deck 4"_s));
}

void TestTableScreens::activeOrdersBackPaths_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("back arrow") << u"arrow"_s;
    QTest::newRow("mouse back button") << u"mouse"_s;
    QTest::newRow("Alt+Left") << u"keys"_s;
}

void TestTableScreens::activeOrdersBackPaths()
{
    QFETCH(QString, way);

    signIn(u"cashier.amy"_s);
    ActiveOrdersPage* page = openActiveOrders();
    QVERIFY(page);
    QPointer<ActiveOrdersPage> alive(page);
    const auto back = [&] {
        if (way == u"arrow"_s)
            QTest::mouseClick(page->findChild<QToolButton*>(u"appbarBack"_s), Qt::LeftButton);
        else if (way == u"mouse"_s)
            QTest::mouseClick(page->content(), Qt::BackButton);
        else
            QTest::keyClick(m_window.get(), Qt::Key_Left, Qt::AltModifier);
    };

    // From a table's cart: the grid again, the page stays, nothing is fetched.
    openTable(page, u"Patio 7"_s);
    m_server->clearRequests();
    m_sounds.clear();
    back();
    QTRY_VERIFY(page->content() && page->content()->objectName() == u"activeOrdersGrid"_s);
    QVERIFY(!m_tables->hasSelectedTable);
    QCOMPARE(m_window->currentPage(), page);
    QCOMPARE(m_sounds, QStringList {u"sound button-16"_s});
    // A refresh queued for after the frame would be out by now.
    QCoreApplication::processEvents();
    QVERIFY(requestsSettled(*m_api));
    for (const QString& endpoint : {u"/ActiveTables"_s, u"/AvailableTables"_s, u"/loadCart_cashier"_s})
        QCOMPARE(m_server->requestsTo(endpoint).size(), 0);

    // From the grid: the page closes, and both table lists are fetched once the next frame is drawn.
    back();
    QTRY_VERIFY(!alive);
    QCOMPARE(m_window->routes().last().name, u"Homepage"_s);
    QTRY_COMPARE(m_server->requestsTo(u"/ActiveTables"_s).size(), 1);
    QCOMPARE(m_server->requestsTo(u"/AvailableTables"_s).size(), 1);
    QVERIFY(requestsSettled(*m_api));
}

void TestTableScreens::addTableBackPaths_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("refreshes");
    QTest::newRow("back arrow") << u"arrow"_s << false;
    QTest::newRow("mouse back button") << u"mouse"_s << true;
    QTest::newRow("Alt+Left") << u"keys"_s << true;
}

void TestTableScreens::addTableBackPaths()
{
    QFETCH(QString, way);
    QFETCH(bool, refreshes);

    signIn(u"cashier.amy"_s);
    AddTablePage* page = openAddTable();
    QVERIFY(page);
    QPointer<AddTablePage> alive(page);
    m_server->clearRequests();
    m_sounds.clear();
    if (way == u"arrow"_s)
        QTest::mouseClick(page->findChild<QToolButton*>(u"appbarBack"_s), Qt::LeftButton);
    else if (way == u"mouse"_s)
        QTest::mouseClick(visible<QWidget>(page, u"tableRow"_s).value(0), Qt::BackButton);
    else
        QTest::keyClick(m_window.get(), Qt::Key_Left, Qt::AltModifier);
    QTRY_VERIFY(!alive);
    QCOMPARE(m_window->routes().last().name, u"Homepage"_s);
    QVERIFY(requestsSettled(*m_api));
    QCOMPARE(m_sounds.contains(u"sound button-16"_s), refreshes);
    QCOMPARE(m_server->requestsTo(u"/AvailableTables"_s).size(), refreshes ? 1 : 0);
    QCOMPARE(m_server->requestsTo(u"/ActiveTables"_s).size(), refreshes ? 1 : 0);
}

void TestTableScreens::cashierSettlesAWaitersTable()
{
    // The waiter's open order of Patio 7, taken from "Active orders" on the cashier's terminal to a paid order
    // and a printed receipt.
    signIn(u"cashier.amy"_s);
    PrinterDataModel counter;
    counter.deviceName = u"Front counter"_s;
    counter.address = u"127.0.0.1"_s;
    counter.typePrinter = MyPrinterType::network;
    awaitTask(LocalDatabase::savePrinterForASpecificUser(u"17"_s, counter));
    awaitTask(m_order->getPaymentOptionsList(*m_window, true));
    ActiveOrdersPage* page = openActiveOrders();
    QVERIFY(page);
    openTable(page, u"Patio 7"_s);
    QTRY_VERIFY(visible<QLabel>(page, u"totalAmount"_s).value(0));
    QCOMPARE(visible<QLabel>(page, u"totalAmount"_s).value(0)->text(), u"$14.00"_s);

    QTest::mouseClick(visible<QPushButton>(page, u"activeProceedButton"_s).value(0), Qt::LeftButton);
    auto* home = qobject_cast<Homepage*>(m_window->currentPage());
    QTRY_VERIFY((home = qobject_cast<Homepage*>(m_window->currentPage())));
    QTRY_VERIFY(home->cartPanel());
    auto* panel = qobject_cast<CartPanel*>(home->cartPanel());
    QTRY_COMPARE(visible<CartItemWidget>(panel).size(), 2);
    QCOMPARE(m_tables->selectedInactiveTable.id, u"7"_s);

    m_server->clearRequests();
    QTest::mouseClick(visible<QPushButton>(panel, u"proceedButton"_s).value(0), Qt::LeftButton);
    QWidget* popup = nullptr;
    QTRY_VERIFY((popup = shownDialog(*m_window, u"createPaymentPopup"_s)));
    auto* dialog = popup->findChild<PaymentDialog*>();
    QVERIFY(dialog);
    QTRY_COMPARE(dialog->findChildren<QWidget*>(u"paymentTile"_s).size(), 1);
    QTest::mouseClick(dialog->findChildren<QWidget*>(u"paymentTile"_s).value(0), Qt::LeftButton);
    QTest::keyClicks(dialog->findChild<QLineEdit*>(u"receivedField"_s), u"20"_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"paymentConfirm"_s), Qt::LeftButton);

    QWidget* placed = nullptr;
    QTRY_VERIFY((placed = shownDialog(*m_window, u"orderSuccessPopup"_s)));
    QVERIFY(requestsSettled(*m_api));
    const QList<RecordedRequest> pays = m_server->requestsTo(u"/payNow"_s);
    QCOMPARE(pays.size(), 1);
    QCOMPARE(pays.first().queryValue(u"table_number"_s), std::optional<QString>(u"7"_s));
    QCOMPARE(pays.first().queryValue(u"device_id"_s), std::optional<QString>(cashierTill));
    QCOMPARE(m_server->merchant().placedOrders.size(), 1);
    QCOMPARE(m_server->merchant().placedOrders.first().lines.size(), 2);
    // The order is settled: the table is free again on the server, and on the cashier's terminal.
    QVERIFY(!m_server->merchant().carts.contains(FakeCartKey {waiterTill, u"7"_s}));
    QTRY_VERIFY(std::any_of(m_tables->inactiveCartTables.cbegin(), m_tables->inactiveCartTables.cend(),
        [](const TableDetailsModel& t) { return t.id == u"7"_s; }));
    QVERIFY(std::none_of(m_tables->activeCartTables.cbegin(), m_tables->activeCartTables.cend(),
        [](const TableDetailsModel& t) { return t.id == u"7"_s; }));
    QCOMPARE(m_tables->selectedInactiveTableName, TableProvider::noTableName);

    QTest::mouseClick(placed->findChild<QPushButton*>(u"dialogPrint"_s), Qt::LeftButton);
    QTRY_COMPARE(m_kitchen->jobs().size(), 1);
    const QByteArray receipt = m_kitchen->jobs().first();
    QVERIFY2(receipt.contains("Flat White") && receipt.contains("Mocha"), receipt.constData());
    QVERIFY(receipt.contains("14.00"));
    QTest::mouseClick(placed->findChild<QPushButton*>(u"dialogClose"_s), Qt::LeftButton);
}

void TestTableScreens::phoneProceedOpensTheCartTab()
{
    signIn(u"cashier.amy"_s);
    BottomBarProvider bottomBar;
    QSignalSpy tabChanged(&bottomBar, &BottomBarProvider::changed);
    registerTableScreens({*m_window, *m_order, *m_tables, *m_connectivity, &bottomBar});
    ActiveOrdersPage* page = openActiveOrders(true);
    QVERIFY(page);
    QVERIFY(page->isPhoneForm());
    openTable(page, u"Patio 7"_s);
    // A phone-wide window draws no divider between the lines.
    QVERIFY(visible<QWidget>(page, u"lineDivider"_s).isEmpty());

    QTest::mouseClick(visible<QPushButton>(page, u"activeProceedButton"_s).value(0), Qt::LeftButton);
    QCOMPARE(bottomBar.currentIndex, 1);
    QCOMPARE(tabChanged.size(), 0);
    QCOMPARE(m_window->routes().last(),
        (Route {u"BottomNavBarMobile"_s, {{u"fetchOnOpen"_s, false}, {u"isFromProced"_s, true}, {u"pageIndex"_s, 1}}}));
    QTRY_COMPARE(m_order->onlineCartItems->size(), 2);
    QCOMPARE(m_tables->selectedInactiveTable.id, u"7"_s);
}

CartPanel* TestTableScreens::takeTableOn(const QString& name, qsizetype count)
{
    if (!qobject_cast<Homepage*>(m_window->currentPage()))
        m_window->push({u"Homepage"_s, {{u"fetchOnOpen"_s, false}}});
    // What the side menu's entry does before it pushes the page.
    awaitTask(m_tables->getTables(*m_window, {.onlyGetActive = true}));
    m_tables->changeHasSelectedTableLoadingStatus(false);
    m_window->push({u"ActiveOrdersPage"_s, {}});
    auto* page = qobject_cast<ActiveOrdersPage*>(m_window->currentPage());
    if (!page || !QTest::qWaitFor([page] { return page->grid() && !page->grid()->tiles().isEmpty(); }))
        return nullptr;
    QAbstractButton* tile = tileNamed(page, u"tableTile"_s, name);
    if (!tile)
        return nullptr;
    QTest::mouseClick(tile, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return visible<QPushButton>(page, u"activeProceedButton"_s).size() == 1; }))
        return nullptr;
    QTest::mouseClick(visible<QPushButton>(page, u"activeProceedButton"_s).value(0), Qt::LeftButton);
    Homepage* home = nullptr;
    if (!QTest::qWaitFor(
            [&] { return (home = qobject_cast<Homepage*>(m_window->currentPage())) && home->cartPanel(); }))
        return nullptr;
    auto* panel = qobject_cast<CartPanel*>(home->cartPanel());
    if (!panel || !QTest::qWaitFor([&] { return visible<CartItemWidget>(panel).size() == count; })
        || !requestsSettled(*m_api))
        return nullptr;
    return panel;
}

void TestTableScreens::addDrink(const QString& itemId, const QString& name, const QString& price)
{
    ItemModel drink;
    drink.item_id = itemId;
    drink.item_name = name;
    Price entry;
    entry.price = price;
    entry.size = QString();
    entry.size_id = 0;
    drink.prices = QList<Price> {entry};
    awaitTask(m_order->addToCart(u"4"_s, *m_window, QString(), *m_window, itemId, QString(), u"1"_s, QString(),
        m_tables->selectedInactiveTable.id, {.itemModelSelectedItem = drink, .shouldGoBackTwice = false}));
    QVERIFY(requestsSettled(*m_api));
}

void TestTableScreens::submit(CartPanel* panel)
{
    QPushButton* proceed = visible<QPushButton>(panel, u"proceedButton"_s).value(0);
    QVERIFY(proceed);
    proceed->click();
    QTRY_VERIFY(m_order->onlineCartItems->isEmpty());
    QTRY_COMPARE(visible<CartItemWidget>(panel).size(), 0);
    // The printed-item reports go out once the ticket is on paper.
    QTest::qWait(300);
    QVERIFY(requestsSettled(*m_api));
}

void TestTableScreens::waiterSubmitsEachLineToTheKitchenOnce()
{
    // Bob on the terminal that started the order of Patio 7, whose two lines the kitchen has not seen yet.
    setComputerNameSourceForTesting([] { return u"till-9"_s; });
    signIn(u"waiter.bob"_s);
    PrinterDataModel kitchen;
    kitchen.deviceName = u"Kitchen"_s;
    kitchen.address = u"127.0.0.1"_s;
    kitchen.typePrinter = MyPrinterType::network;
    awaitTask(LocalDatabase::savePrinterForASpecificUser(u"23"_s, kitchen));
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->push({u"Homepage"_s, {{u"fetchOnOpen"_s, false}}});
    awaitTask(m_tables->getTables(*m_window));
    const auto names = [](const QList<TableDetailsModel>& tables) {
        QStringList shown;
        for (const TableDetailsModel& t : tables)
            shown << t.name;
        return shown;
    };
    const auto reportedRows = [this] {
        QStringList rows;
        for (const RecordedRequest& report : m_server->requestsTo(u"/UpdatePrintedItem"_s)) {
            rows << report.queryValue(u"row"_s).value_or(QString());
            if (report.queryValue(u"table_number"_s) != std::optional<QString>(u"7"_s))
                rows << u"wrong table"_s;
        }
        // The reports run side by side: their order is the order their answers came.
        rows.sort();
        return rows;
    };
    const auto served = [this] { return m_server->merchant().carts.at(FakeCartKey {waiterTill, u"7"_s}).lines; };

    // The first submit: both lines, each reported printed once.
    CartPanel* panel = takeTableOn(u"Patio 7"_s, 2);
    QVERIFY(panel);
    QCOMPARE(m_tables->selectedInactiveTable.id, u"7"_s);
    m_server->clearRequests();
    submit(panel);
    QCOMPARE(m_kitchen->jobs().size(), 1);
    QByteArray ticket = m_kitchen->jobs().last();
    QVERIFY2(
        ticket.contains("Flat White") && ticket.contains("Mocha") && !ticket.contains("EDITED"), ticket.constData());
    QCOMPARE(reportedRows(), (QStringList {u"0"_s, u"1"_s}));
    QCOMPARE(served().at(0).isPrinted, 1);
    QCOMPARE(served().at(1).isPrinted, 1);
    // The waiter's terminal: no table on the cart, Patio 7 among the active tables and no longer free.
    QCOMPARE(m_tables->selectedInactiveTableName, TableProvider::noTableName);
    QCOMPARE(
        names(m_tables->inactiveCartTables), (QStringList {TableProvider::noTableName, u"Bar 8"_s, u"Window 9"_s}));
    QCOMPARE(names(m_tables->activeCartTables), (QStringList {TableProvider::noTableName, u"Patio 7"_s}));

    // One more drink on the table: the next ticket has only that one, marked as an edit of the order.
    panel = takeTableOn(u"Patio 7"_s, 2);
    QVERIFY(panel);
    addDrink(u"401"_s, u"Lemonade"_s, u"3.50"_s);
    QTRY_COMPARE(visible<CartItemWidget>(panel).size(), 3);
    QCOMPARE(served().size(), 3);
    m_server->clearRequests();
    submit(panel);
    QCOMPARE(m_kitchen->jobs().size(), 2);
    ticket = m_kitchen->jobs().last();
    QVERIFY2(
        ticket.contains("Lemonade") && !ticket.contains("Flat White") && !ticket.contains("Mocha"), ticket.constData());
    QVERIFY(ticket.contains("EDITED"));
    QCOMPARE(reportedRows(), QStringList {u"2"_s});

    // Nothing new: the ticket has no lines and nothing is reported.
    panel = takeTableOn(u"Patio 7"_s, 3);
    QVERIFY(panel);
    m_server->clearRequests();
    submit(panel);
    QCOMPARE(m_kitchen->jobs().size(), 3);
    ticket = m_kitchen->jobs().last();
    QVERIFY(!ticket.contains("Lemonade") && !ticket.contains("Flat White"));
    QCOMPARE(reportedRows(), QStringList {});

    // The kitchen printer is off: the new drink is not reported printed, and goes on the next ticket.
    const quint16 port = m_kitchen->port();
    m_kitchen.reset();
    panel = takeTableOn(u"Patio 7"_s, 3);
    QVERIFY(panel);
    addDrink(u"402"_s, u"Espresso"_s, u"2.20"_s);
    QTRY_COMPARE(visible<CartItemWidget>(panel).size(), 4);
    m_server->clearRequests();
    submit(panel);
    QCOMPARE(reportedRows(), QStringList {});
    QCOMPARE(served().at(3).isPrinted, 0);
    m_kitchen = std::make_unique<FakeEscPosPrinter>();
    QVERIFY(m_kitchen->listen(QHostAddress(u"127.0.0.1"_s), port));
    panel = takeTableOn(u"Patio 7"_s, 4);
    QVERIFY(panel);
    m_server->clearRequests();
    submit(panel);
    QTRY_COMPARE(m_kitchen->jobs().size(), 1);
    ticket = m_kitchen->jobs().last();
    QVERIFY2(ticket.contains("Espresso") && !ticket.contains("Lemonade"), ticket.constData());
    QCOMPARE(reportedRows(), QStringList {u"3"_s});
}

void TestTableScreens::anotherWaitersTerminalSeesNoCart()
{
    // Bob signed in on another terminal than the one that started Patio 7's order.
    signIn(u"waiter.bob"_s);
    ActiveOrdersPage* page = openActiveOrders();
    QVERIFY(page);
    QAbstractButton* tile = tileNamed(page, u"tableTile"_s, u"Patio 7"_s);
    QVERIFY(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    QTRY_VERIFY(barTexts(*m_window).contains(
        u"It seems like this cart was created by different user or from a different device."_s));
    QVERIFY(requestsSettled(*m_api));
    QCOMPARE(headingOf(page), u"Patio 7"_s);
    QCOMPARE(lines(page).size(), 0);
    QVERIFY(visible<QPushButton>(page, u"activeProceedButton"_s).isEmpty());
    QVERIFY(visible<QPushButton>(page, u"changeTableButton"_s).isEmpty());
    QVERIFY(visible<QWidget>(page, u"totalRow"_s).isEmpty());
}

void TestTableScreens::waiterMovesTheOrder()
{
    setComputerNameSourceForTesting([] { return u"till-9"_s; });
    signIn(u"waiter.bob"_s);
    ActiveOrdersPage* page = openActiveOrders();
    QVERIFY(page);
    openTable(page, u"Patio 7"_s);
    QCOMPARE(lines(page).size(), 2);
    QTest::mouseClick(visible<QPushButton>(page, u"changeTableButton"_s).value(0), Qt::LeftButton);
    QWidget* dialog = nullptr;
    QTRY_VERIFY((dialog = shownDialog(*m_window, u"tableChangePopup"_s)));
    QAbstractButton* free = nullptr;
    QTRY_VERIFY((free = tileNamed(dialog, u"tableTile"_s, u"Window 9"_s)));
    QTest::mouseClick(free, Qt::LeftButton);
    QTRY_VERIFY(!shownDialog(*m_window, u"tableChangePopup"_s));
    QVERIFY(requestsSettled(*m_api));
    QTRY_COMPARE(headingOf(page), u"Window 9"_s);
    QTRY_COMPARE(lines(page).size(), 2);
    QCOMPARE(m_tables->selectedActiveTable.id, u"9"_s);
    const auto names = [](const QList<TableDetailsModel>& tables) {
        QStringList shown;
        for (const TableDetailsModel& t : tables)
            shown << t.name;
        return shown;
    };
    QCOMPARE(names(m_tables->activeCartTables), (QStringList {TableProvider::noTableName, u"Window 9"_s}));
    QCOMPARE(names(m_tables->inactiveCartTables), (QStringList {TableProvider::noTableName, u"Patio 7"_s, u"Bar 8"_s}));
    QVERIFY(!m_server->merchant().carts.contains(FakeCartKey {waiterTill, u"7"_s})
        || m_server->merchant().carts.at(FakeCartKey {waiterTill, u"7"_s}).lines.isEmpty());
    QCOMPARE(m_server->merchant().carts.at(FakeCartKey {waiterTill, u"9"_s}).lines.size(), 2);

    // Back to the grid: the order is on Window 9 in red, Patio 7 free in green.
    QTest::mouseClick(page->findChild<QToolButton*>(u"appbarBack"_s), Qt::LeftButton);
    QTRY_VERIFY(page->grid() && page->grid()->tiles().size() == 3);
    QStringList tiles;
    for (TableTile* t : page->grid()->tiles())
        tiles << t->table.name + (t->active ? u":red"_s : u":green"_s);
    QCOMPARE(tiles, (QStringList {u"Window 9:red"_s, u"Patio 7:green"_s, u"Bar 8:green"_s}));
}

void TestTableScreens::movedOrderWhenTheTablesDoNotReload()
{
    // The server moves the order, but the reload of the active tables that follows gets no answer: the page
    // still shows the table the order is now on, with its cart, and not a cart without a table.
    signIn(u"cashier.amy"_s);
    ActiveOrdersPage* page = openActiveOrders();
    QVERIFY(page);
    openTable(page, u"Patio 7"_s);
    QTest::mouseClick(visible<QPushButton>(page, u"changeTableButton"_s).value(0), Qt::LeftButton);
    QWidget* dialog = nullptr;
    QTRY_VERIFY((dialog = shownDialog(*m_window, u"tableChangePopup"_s)));
    QAbstractButton* free = nullptr;
    QTRY_VERIFY((free = tileNamed(dialog, u"tableTile"_s, u"Bar 8"_s)));
    m_server->addFault(u"/ActiveTables"_s, FakeFault::dropped());
    m_server->clearRequests();
    QTest::mouseClick(free, Qt::LeftButton);
    QTRY_VERIFY(!shownDialog(*m_window, u"tableChangePopup"_s));
    QVERIFY(requestsSettled(*m_api));
    QVERIFY(barTexts(*m_window).contains(u"Table updated successfully"_s));
    QCOMPARE(m_server->merchant().carts.at(cartKeyOf(m_server->merchant(), waiterTill, u"8"_s)).lines.size(), 2);
    QTRY_COMPARE(headingOf(page), u"Bar 8"_s);
    QCOMPARE(m_tables->selectedActiveTable.id, u"8"_s);
    const QList<RecordedRequest> loads = m_server->requestsTo(u"/loadCart_cashier"_s);
    QCOMPARE(loads.size(), 1);
    QCOMPARE(loads.last().queryValue(u"table_number"_s), std::optional<QString>(u"8"_s));
    QTRY_COMPARE(lines(page).size(), 2);

    // Proceed takes that table's cart on to the cart panel.
    QTest::mouseClick(visible<QPushButton>(page, u"activeProceedButton"_s).value(0), Qt::LeftButton);
    QVERIFY(requestsSettled(*m_api));
    QCOMPARE(m_tables->selectedInactiveTable.id, u"8"_s);
    QCOMPARE(m_tables->selectedInactiveTableName, u"Bar 8"_s);
    QTRY_COMPARE(m_order->onlineCartItems->size(), 2);
}

void TestTableScreens::pictures_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("desktop") << 1280;
    QTest::newRow("phone") << 400;
}

void TestTableScreens::pictures()
{
    QFETCH(int, width);
    const bool phone = width < 650;
    const QString suffix = u"_"_s + QString::number(width);

    signIn(u"cashier.amy"_s);
    ActiveOrdersPage* page = openActiveOrders(phone);
    QVERIFY(page);
    QCOMPARE(page->grid()->tiles().size(), 3);
    // The button keeps its width unless its words need more: they are never cut.
    QPushButton* refresh = visible<QPushButton>(page, u"refreshTablesButton"_s).value(0);
    QVERIFY(refresh);
    QVERIFY(refresh->width() >= (phone ? 160 : 150));
    QVERIFY(refresh->width() >= refresh->sizeHint().width());
    shoot(u"active_orders_grid"_s + suffix);

    // A free table's tile only says so.
    QVERIFY(tap(tileNamed(page, u"tableTile"_s, u"Bar 8"_s)));
    QTRY_VERIFY(barTexts(*m_window).contains(u"This table is not an Active Table"_s));
    QVERIFY(!m_tables->hasSelectedTable);

    openTable(page, u"Patio 7"_s);
    QVERIFY(visible<QPushButton>(page, u"changeTableButton"_s).value(0));
    // On the desktop the last line has no divider under it.
    if (!phone)
        QCOMPARE(visible<QWidget>(page, u"lineDivider"_s).size(), 1);
    shoot(u"active_orders_cart"_s + suffix);

    QVERIFY(tap(visible<QPushButton>(page, u"changeTableButton"_s).value(0)));
    QWidget* change = nullptr;
    QTRY_VERIFY((change = shownDialog(*m_window, u"tableChangePopup"_s)));
    QCOMPARE(change->findChild<TextLabel*>(u"tableChangeTitle"_s)->text(), u"Patio 7"_s);
    shoot(u"table_change_dialog"_s + suffix);
    QVERIFY(tap(change->findChild<QPushButton*>(u"tableChangeClose"_s)));
    QTRY_VERIFY(!shownDialog(*m_window, u"tableChangePopup"_s));

    // The shimmer tiles while the tables are fetched again.
    QVERIFY(tap(page->findChild<QToolButton*>(u"appbarBack"_s)));
    QTRY_VERIFY(page->content()->objectName() == u"activeOrdersGrid"_s);
    m_server->addFault(u"/ActiveTables"_s, FakeFault::delayed(1500ms));
    QVERIFY(tap(visible<QPushButton>(page, u"refreshTablesButton"_s).value(0)));
    QTRY_COMPARE(page->grid()->shimmerCount(), 3);
    shoot(u"active_orders_loading"_s + suffix);
    QVERIFY(requestsSettled(*m_api));
    QTRY_COMPARE(page->grid()->tiles().size(), 3);

    m_window->pop();
    QTRY_VERIFY(qobject_cast<Homepage*>(m_window->currentPage()));
    m_tables->clearTableSelection();
    const PopupHandle select = m_window->selectTablePopup();
    QVERIFY(m_window->isPopupOpen(select));
    QTRY_VERIFY(shownDialog(*m_window, u"selectTablePopup"_s));
    shoot(u"select_table_dialog"_s + suffix);
    // A tap outside closes it without a word.
    QTest::mouseClick(shownDialog(*m_window, u"selectTablePopup"_s)->parentWidget(), Qt::LeftButton, {}, QPoint(2, 2));
    QTRY_VERIFY(!m_window->isPopupOpen(select));
    QVERIFY(!barTexts(*m_window).contains(u"No table selected"_s));

    m_window->resize(width, 800);
    AddTablePage* add = openAddTable(width);
    QVERIFY(add);
    shoot(u"add_table"_s + suffix);
}

QTEST_MAIN(TestTableScreens)
#include "tst_table_screens.moc"
