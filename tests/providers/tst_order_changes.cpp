// Retail and one-tap adds, line changes, removals, clearing, vouchers and points against the fake
// merchant server, whose carts change as a real server's would.

#include "order_engine_fixture.h"

#include "providers/search_provider.h"
#include "providers/started_task.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// These texts are compared with the recorded events character for character, wrapped by bar(), so
// a change of wording, ampersand or final full stop in the provider has to be made here as well.
const QString addFailed
    = u"Something went wrong while adding item to cart. Please check internet connectivity & try again."_s;
const QString countFailed
    = u"Something went wrong while updating cart item count. Please check internet connectivity & try again."_s;
const QString activeCountFailed = u"Something went wrong while updating active cart item count. Please check "
                                  u"internet connectivity & try again."_s;
// The one text for each new quantity that cannot be used: zero, below zero, NaN and infinity. A
// line whose current quantity is unusable gets countFailed instead.
const QString quantityZero = u"Cannot make the quantity 0. you may delete the item if you want."_s;
const QString removeFailed
    = u"Something went wrong while removing item from cart. Please check internet connectivity & try again."_s;
// Keep the final full stop: clearFailures_data() derives a second expected text by chopping
// exactly one character off this one.
const QString clearFailed
    = u"Something went wrong while clearing the cart. Please check internet connectivity & try again."_s;
// Not a text of the application. The callback installed in init() records it, so its place in
// m_ui.events shows when the retail search was stopped in relation to the sounds and the bars.
const QString stopped = u"stop retail search"_s;
const QString button = u"sound button-16"_s;
const QString needTable = u"You need to select a table no."_s;

// Builds an item without downloading a menu. It carries two prices on purpose: the expected forms
// say "4.50|Large|2", so an add that picked the second price would send 99 and Small and fail. The
// photo is derived from the name, "Flat white" giving "flat white.png", which
// retailLineIsTheScannedItem() relies on.
ItemModel retailItem(const QString& id, const QString& name, const QString& price, const QString& variablePrice)
{
    ItemModel item;
    item.item_id = id;
    item.cat_id = u"3"_s;
    item.item_name = name;
    item.photo = name.toLower() + u".png"_s;
    item.discount = u"0.5"_s;
    Price first;
    first.price = price;
    first.size = u"Large"_s;
    first.size_id = 2;
    first.variableprice = variablePrice;
    // Copied once the first price is complete, so the second keeps the size id and the variable
    // price and differs just in price and size text.
    Price second = first;
    second.price = u"99"_s;
    second.size = u"Small"_s;
    item.prices = QList<Price> {first, second};
    return item;
}

// The group becomes the first index in the posted form and the id, price and name are joined into
// its value: group 12 with id 5, price 0.80 and name Oat is sent as "5|0.80|Oat" under
// sub_item[12][1]. Quantity and price stay texts, so "0.80" keeps its final zero.
OnlineCartSubItem addon(const QString& name, const QString& qty, const QString& price, const QString& id, qint64 group)
{
    OnlineCartSubItem sub;
    sub.addon_name = name;
    sub.addon_category = u"Milk"_s;
    sub.addon_qty = qty;
    sub.addon_price = price;
    sub.sub_item_id = id;
    sub.subcat_id = group;
    return sub;
}

// Keeps the order and any duplicates, so comparing the result with a string list checks the
// sequence of the form's fields as well as their presence.
QStringList keysOf(const DecodedPairs& pairs)
{
    QStringList keys;
    for (const auto& pair : pairs)
        keys << pair.first;
    return keys;
}

// The exact query of an add at the counter. As whole key lists are compared, this also proves that
// neither table_number nor device_platform was sent; adding a key to the add request means adding
// it here, in the same position.
const QStringList cartQueryKeys {
    u"pos_keys"_s, u"merchant_id"_s, u"pos_user_id"_s, u"device_id"_s, u"device_uiid"_s, u"code_version"_s};

} // namespace

// Test data columns keep their values through Qt's meta-type system, which these macros make the
// two types known to. The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(FakeFault)
Q_DECLARE_METATYPE(PlatformProfile)

class TestOrderChanges : public QObject, public OrderEngineFixture
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the carts, events or requests of the one before.
    void init();
    // Runs after each row, also after a failed one, which is why the tests leave no tidying of
    // their own at their ends.
    void cleanup();

    void retailAddForms_data();
    void retailAddForms();
    void retailAddOutcomes_data();
    void retailAddOutcomes();
    void retailLineIsTheScannedItem();

    void oneTapAddByRoleAndTable_data();
    void oneTapAddByRoleAndTable();
    void oneTapAddForms_data();
    void oneTapAddForms();
    void oneTapQuantityRefusals_data();
    void oneTapQuantityRefusals();
    void oneTapItemWithOptionsOpensItsDetails_data();
    void oneTapItemWithOptionsOpensItsDetails();
    void oneTapHighlightLastsUntilTheReply();

    void countChangeByRoleAndTable_data();
    void countChangeByRoleAndTable();
    void countChangeFormAndItsReload();
    void countStepsFromTheDispatcher();
    void quickStepsKeepEveryCount();
    void variableQuantityForms_data();
    void variableQuantityForms();
    void quantitiesThatAreRefused_data();
    void quantitiesThatAreRefused();
    void lineChangeFailures_data();
    void lineChangeFailures();

    void removalByRole_data();
    void removalByRole();
    void removalWaitsForTheReload();
    void countChangeAfterARemovalReachesItsLine_data();
    void countChangeAfterARemovalReachesItsLine();
    void removingTheLastActiveLineShowsTheTableGrid();
    void changeWhoseReloadReadsAnotherTable_data();
    void changeWhoseReloadReadsAnotherTable();
    void removalFailures_data();
    void removalFailures();

    void clearByRole_data();
    void clearByRole();
    void clearWaitsForTheReload();
    void clearFailures_data();
    void clearFailures();
    void resetEmptiesAtOnce();

    void voucherAndPointsQueries_data();
    void voucherAndPointsQueries();
    void voucherAndPointsChangeTheTotalsBeforeTheMessage();
    void voucherAndPointsFailures_data();
    void voucherAndPointsFailures();
    void redeemedPointsWithUnreadableDetailsStillReload();

private:
    // Loads the cart so its lines are what the line views pass.
    OnlineCartItem loadedLine(int index);
    // To be called before a test looks at counts brought by a reload: a change ends before its
    // reload does.
    void waitForIdle();
    // The café's menu with a few more items, downloaded as the home does, the first category selected.
    void downloadMenu();
    ItemModel menuItem(const QString& catId, const QString& itemId) const;
    // A one-tap on the item, as the "Click to Add" list taps it; the opened details dialog is recorded.
    void tapToAdd(const ItemModel& item, int index = 0);
    // The columns of a table over role and table state: username, type (replacing the role when
    // not empty), the free and the active table's ids, the endpoint ("" for a refusal) and the
    // table_number sent; and the sign-in and table choice of the current row.
    static void roleAndTableColumns();
    // Needs the first four columns of roleAndTableColumns() in the current row; QFETCH looks them
    // up by name.
    void takeRoleAndTables();
    // The voucher or points operation numbered action: apply, remove, redeem, undo.
    void runCartAction(int action, const QString& points);

    // Belongs to the test object, which lives through all the rows, unlike the state rebuilt by
    // setUp(). init() therefore has to empty it by hand.
    SearchProvider m_search;
};

// The shared setup comes first because the lines after it already use m_order and m_ui.
void TestOrderChanges::init()
{
    setUp();
    // Replaces the real stopping of the retail search by an entry in the event list, which makes
    // the order of stop, sound and bar a thing the tests can compare.
    m_order->setRetailSearchStopper([this] { m_ui.events << stopped; });
    // Without these two lines the row that searches for "moch" would leave its search open and its
    // results in place, and the next one-tap row would take the found item's category instead of
    // the selected one.
    m_search.stopSearching();
    m_search.searchedItems.clear();
}

void TestOrderChanges::cleanup()
{
    tearDown();
}

OnlineCartItem TestOrderChanges::loadedLine(int index)
{
    awaitTask(m_order->loadCart(m_ui, {.shouldShowLoading = false}));
    m_ui.events.clear();
    m_server->clearRequests();
    return m_order->onlineCartItems->value(index);
}

// Adds three items that each lead a one-tap down another path: 71 has a single discounted size, 72
// is sold by quantity, 73 has two sizes and so needs its details opened. The items go into the
// server before the download, since the tests read them back from the local database.
void TestOrderChanges::downloadMenu()
{
    QList<FakeItem>& items = m_server->merchant().items;
    items.append(FakeItem {.id = u"71"_s,
        .categoryId = u"3"_s,
        .name = u"Banana loaf"_s,
        .price = u"6.00"_s,
        .sizes = {FakeSize {u"Slice"_s, 5, u"6.00"_s, u"5.00"_s}}});
    // The last field of the size is the listed quantity: 10.00 buys 100 units. The one-tap of this
    // item is expected to send quantity 100 and price "10.0|g|6".
    items.append(FakeItem {.id = u"72"_s,
        .categoryId = u"5"_s,
        .name = u"Olives by weight"_s,
        .price = u"10.00"_s,
        .sizes = {FakeSize {u"g"_s, 6, u"10.00"_s, {}, u"100"_s}}});
    // The two sizes are what makes this item one that cannot be added by a single tap.
    items.append(FakeItem {.id = u"73"_s,
        .categoryId = u"3"_s,
        .name = u"Mocha"_s,
        .price = u"5.00"_s,
        .sizes = {FakeSize {u"Small"_s, 1, u"5.00"_s}, FakeSize {u"Large"_s, 2, u"6.00"_s}}});
    // The catalogue has to be given the API object before it is asked for categories.
    m_catalogue->attach(m_api.get(), nullptr);
    awaitTask(m_catalogue->getCategories(m_ui));
    // Lets all requests end before a category is selected. Items of category 5 are later read from
    // the local database although category 3 is the one selected here, and a late answer would
    // otherwise be counted among a test's own requests.
    QVERIFY(requestsSettled(*m_api));
    awaitTask(m_catalogue->selectCategoryAndFetchItems(m_ui, 0, u"3"_s));
    QCOMPARE(m_catalogue->selectedCategoryId, u"3"_s);
    // Tests of refusals expect zero requests in all, so the download must leave none on record.
    m_server->clearRequests();
    m_ui.events.clear();
}

// Reads what the download stored, so it finds nothing before downloadMenu() has run. A missing
// item gives a warning and an empty item; the warning names the cause, as the test would otherwise
// fail later at a less telling comparison.
ItemModel TestOrderChanges::menuItem(const QString& catId, const QString& itemId) const
{
    for (const ItemModel& item : LocalDatabase::getItemsFromBoxWithoutAsync(catId))
        if (item.item_id == itemId)
            return item;
    qWarning() << "no item" << itemId << "in category" << catId;
    return {};
}

// The awaited task covers the tap itself, not the add it may start, so callers that expect an add
// wait for isAdding to fall afterwards. The callback stands in for the dialog and merely notes
// that it would have opened. The index is the item's place in the list tapped, which matters
// during a search.
void TestOrderChanges::tapToAdd(const ItemModel& item, int index)
{
    awaitTask(m_order->maxHomeModeCombinedAddToCart(*m_catalogue, m_ui, item, m_ui, m_search, index, *m_tables,
        [this] { m_ui.events << u"product details popup"_s; }));
}

void TestOrderChanges::roleAndTableColumns()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("freeTable");
    QTest::addColumn<QString>("activeTable");
    QTest::addColumn<QString>("endpoint");
    // Optional, because a missing table_number and an empty one are different requests: nullopt
    // means the key must be absent, an empty string that it is sent without a value.
    QTest::addColumn<std::optional<QString>>("tableNumber");
}

// Signs in and then makes the row's table choices. A free table and an active one are independent,
// so a row may have either, both or neither; an empty id leaves that choice unmade.
void TestOrderChanges::takeRoleAndTables()
{
    QFETCH(QString, username);
    QFETCH(QString, type);
    QFETCH(QString, freeTable);
    QFETCH(QString, activeTable);
    signIn(username, type);
    if (!freeTable.isEmpty())
        selectFreeTable(freeTable, u"Table "_s + freeTable);
    if (!activeTable.isEmpty())
        selectActiveTable(activeTable, u"Patio "_s + activeTable);
}

// The numbers are also indexes into the endpoint array of voucherAndPointsFailures(), so a change
// of order here has to be repeated there. The points argument matters to action 2 alone.
void TestOrderChanges::runCartAction(int action, const QString& points)
{
    switch (action) {
    case 0:
        awaitTask(m_order->applyVoucher(m_ui));
        break;
    case 1:
        awaitTask(m_order->removeVoucher(m_ui));
        break;
    case 2:
        awaitTask(m_order->redeemPoints(m_ui, points));
        break;
    default:
        awaitTask(m_order->removeRedeemPoints(m_ui));
    }
}

// Waits first for the network and then for the flags, since a reply can have arrived before its
// result is applied. A failed check here leaves just this helper: the calling test runs on, though
// it is already marked as failed.
void TestOrderChanges::waitForIdle()
{
    QVERIFY(requestsSettled(*m_api));
    // Both flags are awaited because the cart and the active table's cart each have their own, and
    // callers use this for either.
    QTRY_VERIFY_WITH_TIMEOUT(!m_order->isCartUpdateCountLoading && !m_order->isActiveCartUpdateCountLoading, 10000);
}

// Retail adds ------------------------------------------------------------------------------

void TestOrderChanges::retailAddForms_data()
{
    // The column reloadedLines counts what the application shows at the end. The server's cart for
    // the counter is expected to hold one line in each row, so the two numbers differ where the
    // reload reads another cart or none.
    QTest::addColumn<QString>("username");
    QTest::addColumn<bool>("freeTable");
    QTest::addColumn<bool>("variable");
    QTest::addColumn<QString>("variablePrice");
    QTest::addColumn<DecodedPairs>("form");
    QTest::addColumn<int>("reloadedLines");
    QTest::addColumn<QStringList>("events");
    // The success sound comes with a reload that brings lines. Where the reload finds nothing to
    // show, the stop of the search is the only event, although the add itself was accepted.
    const QStringList silent {stopped};
    const QStringList reloaded {stopped, u"sound success"_s};
    // The price field joins price, size text and size id with bars. The row field is empty because
    // a new line has no row on the server yet; changes of a line fill it.
    const DecodedPairs fixed {{u"item_id"_s, u"41"_s}, {u"category_id"_s, u"3"_s}, {u"cooking_ref"_s, u""_s},
        {u"qty"_s, u"1"_s}, {u"price"_s, u"4.50|Large|2"_s}, {u"two_flavors"_s, u"0"_s}, {u"notes"_s, u""_s},
        {u"row"_s, u""_s}};
    QTest::newRow("cashier at the counter") << u"cashier.amy"_s << false << false << u"0"_s << fixed << 1 << reloaded;
    // The reload then asks for the free table's cart, which the counter's add did not fill.
    QTest::newRow("a free table is never sent") << u"cashier.amy"_s << true << false << u"0"_s << fixed << 0 << silent;
    // Nor is a waiter refused; the reload without a table asks nothing.
    QTest::newRow("a waiter without a table adds")
        << u"waiter.bob"_s << false << false << u"0"_s << fixed << 0 << silent;
    // A variable price of 250 means that one tap adds 250 units. Both qty and variable_price carry
    // that number, while the price stays the plain 4.50 of the listed quantity and is not
    // multiplied.
    QTest::newRow("variable: one listed quantity at the plain price")
        << u"cashier.amy"_s << false << true << u"250"_s
        << DecodedPairs {{u"item_id"_s, u"41"_s}, {u"category_id"_s, u"3"_s}, {u"cooking_ref"_s, u""_s},
               {u"qty"_s, u"250"_s}, {u"price"_s, u"4.50|Large|2"_s}, {u"two_flavors"_s, u"0"_s},
               {u"variable_price"_s, u"250"_s}, {u"notes"_s, u""_s}, {u"row"_s, u""_s}}
        << 1 << reloaded;
}

// Checks the request first and the outcome second. The add's task ends when the add is answered,
// and the reload it started is still running then, so the final line counts and events can be read
// only after the waits further down.
void TestOrderChanges::retailAddForms()
{
    QFETCH(QString, username);
    QFETCH(bool, freeTable);
    QFETCH(bool, variable);
    QFETCH(QString, variablePrice);
    QFETCH(DecodedPairs, form);
    QFETCH(int, reloadedLines);
    QFETCH(QStringList, events);
    signIn(username);
    if (freeTable)
        selectFreeTable(u"7"_s, u"Table 7"_s);
    const ItemModel item = retailItem(u"41"_s, u"Flat white"_s, u"4.50"_s, variablePrice);
    if (variable)
        awaitTask(m_order->retailAddToCartVariablePriceItem(u"3"_s, m_ui, m_ui, item, u"41"_s));
    else
        awaitTask(m_order->retailAddToCart(u"3"_s, m_ui, m_ui, item, u"41"_s));

    // Taken as a copy of the first request, so the reload that is recorded behind it cannot
    // disturb the checks.
    const RecordedRequest add = m_server->requests().value(0);
    QCOMPARE(add.endpoint, u"/addToCartRetail"_s);
    // Holds for the row with a free table too: a retail add belongs to the counter, whatever table
    // is chosen.
    QCOMPARE(add.queryKeys(), cartQueryKeys);
    QCOMPARE(add.queryValue(u"device_id"_s), ownDevice());
    QCOMPARE(add.form, form);
    // The reload of the counter's cart runs on and brings the added line.
    QTRY_VERIFY_WITH_TIMEOUT(!m_order->isAdding, 10000);
    QVERIFY(requestsSettled(*m_api));
    // Asked without a table, this is the counter's cart, and it has the line even in the rows
    // where the application shows none.
    QCOMPARE(serverCart(ownDevice()).lines.size(), 1);
    QCOMPARE(m_order->onlineCartItems->size(), reloadedLines);
    QCOMPARE(m_ui.events, events);
}

// Two kinds of rows: items 60 and 77 are refused by the fake server's own rules, while item 41
// would be accepted and fails only through the fault given. The event lists differ mainly in
// whether the search is stopped a second time, and on which side of the bar.
void TestOrderChanges::retailAddOutcomes_data()
{
    QTest::addColumn<QString>("itemId");
    QTest::addColumn<bool>("variable");
    QTest::addColumn<std::optional<FakeFault>>("fault");
    QTest::addColumn<QStringList>("events");
    const std::optional<FakeFault> none;
    const QString fail = u"sound failure"_s;
    QTest::newRow("out of stock: the search stops once more after the bar")
        << u"60"_s << false << none << QStringList {stopped, fail, bar(u"Out of stock"_s), stopped};
    QTest::newRow("code 2 with a text: once more after the bar")
        << u"77"_s << false << none << QStringList {stopped, fail, bar(u"Item not found"_s), stopped};
    // The server's own words, "Till closed", must not reach the screen: with code 3 the fixed text
    // is shown, and the second stop comes before it.
    QTest::newRow("another message: once more before the bar")
        << u"41"_s << false << std::optional(FakeFault::withBody(R"({"code":3,"msg":"Till closed"})"))
        << QStringList {stopped, fail, stopped, bar(addFailed)};
    // With no usable reply there is no second stop, unlike the rows above, where the server did
    // answer with a code.
    QTest::newRow("status 500") << u"41"_s << false << std::optional(FakeFault::withStatus(500))
                                << QStringList {stopped, fail, bar(addFailed)};
    QTest::newRow("no connection: the fixed text with a sound")
        << u"41"_s << false << std::optional(FakeFault::dropped()) << QStringList {stopped, fail, bar(addFailed)};
    // The same reply as for an item without stock, yet the variable-price add ends without the
    // second stop that the plain add makes.
    QTest::newRow("variable out of stock: the search stops once only")
        << u"41"_s << true << std::optional(FakeFault::withBody(R"({"code":2,"msg":"Out of stock"})"))
        << QStringList {stopped, fail, bar(u"Out of stock"_s)};
    QTest::newRow("variable, no connection: the fixed text, never the failure's own")
        << u"41"_s << true << std::optional(FakeFault::dropped()) << QStringList {stopped, fail, bar(addFailed)};
    // The code must be a number. With "1" as a text the reply counts as a failure, even though its
    // message speaks of success.
    QTest::newRow("variable, code as a text")
        << u"41"_s << true << std::optional(FakeFault::withBody(R"({"code":"1","msg":"Added to cart"})"))
        << QStringList {stopped, fail, bar(addFailed)};
}

// Runs one failing add and compares the complete event list, so a sound or bar too many fails as
// surely as one missing. The variable price of "100" is given just for the variable call; the
// plain one gets "0".
void TestOrderChanges::retailAddOutcomes()
{
    QFETCH(QString, itemId);
    QFETCH(bool, variable);
    QFETCH(std::optional<FakeFault>, fault);
    QFETCH(QStringList, events);
    if (fault)
        m_server->addFault(u"/addToCartRetail"_s, *fault);
    const ItemModel item = retailItem(itemId, u"Iced latte"_s, u"5.00"_s, variable ? u"100"_s : u"0"_s);
    if (variable)
        awaitTask(m_order->retailAddToCartVariablePriceItem(u"3"_s, m_ui, m_ui, item, itemId));
    else
        awaitTask(m_order->retailAddToCart(u"3"_s, m_ui, m_ui, item, itemId));
    QCOMPARE(m_ui.events, events);
    QVERIFY(!m_order->isAdding);
    // The local line is written only for an accepted add, so a refusal must leave the list as
    // empty as it was.
    QVERIFY(m_order->cartItemList.isEmpty());
    // Nothing was closed, and no reload was asked for.
    QCOMPARE(m_server->requestsTo(u"/loadCart"_s).size(), 0);
}

// Plants another item in the catalogue's details before the add. A line built from those details
// would be called "Cheese by weight" and carry a discount of 2; the expected name, photo and
// discount of 0.5 can come only from the item handed to the call.
void TestOrderChanges::retailLineIsTheScannedItem()
{
    OrderProvider& order = *m_order;
    // The product details opened last show another item.
    m_catalogue->itemDetails.item_id = u"50"_s;
    m_catalogue->itemDetails.item_name = u"Cheese by weight"_s;
    m_catalogue->itemDetails.discount = u"2"_s;
    // Stands for a count left from configuring the item. The accepted add has to clear it, or the
    // next item would start with it.
    order.orderCartItemCount.insert(u"41"_s, 1);
    order.cartItemPrice = 4.5;
    awaitTask(
        order.retailAddToCart(u"3"_s, m_ui, m_ui, retailItem(u"41"_s, u"Flat white"_s, u"4.50"_s, u"0"_s), u"41"_s));
    QCOMPARE(order.cartItemList.size(), 1);
    const CartItem& line = order.cartItemList.first();
    QCOMPARE(line.item_name, u"Flat white"_s);
    QCOMPARE(line.photo, u"flat white.png"_s);
    QCOMPARE(line.discount, u"0.5"_s);
    // The total discount is the scanned item's 0.5, not the 2 of the planted details.
    QCOMPARE(order.cartTotalDiscount, 0.5);
    QCOMPARE(order.cartTotalPrice, 4.5);
    QVERIFY(order.orderCartItemCount.isEmpty());
    // The reload is still under way here; waiting for it keeps it from running into cleanup().
    QTRY_VERIFY_WITH_TIMEOUT(!order.isAdding, 10000);
}

// One-tap adds -------------------------------------------------------------------------------

void TestOrderChanges::oneTapAddByRoleAndTable_data()
{
    // The one-tap uses a table only if it is a free one. That differs from the count changes
    // further down, which also send an active table's id.
    roleAndTableColumns();
    QTest::addColumn<QStringList>("events");
    const std::optional<QString> none;
    const QString add = u"/addToCart"_s;
    const QString cashierAdd = u"/addToCart_cashier"_s;
    // The tap's own sound comes first in each list, also in the refused ones, because it is played
    // before role and table are looked at.
    const QStringList added {button, u"sound success"_s};
    // Refused with the table dialog; nothing is closed, since no details were opened.
    const QStringList refused {button, u"sound failure"_s, bar(needTable), u"popup 1 open: select table"_s};
    QTest::newRow("cashier at the counter")
        << u"cashier.amy"_s << QString() << QString() << QString() << add << none << added;
    QTest::newRow("cashier with a free table")
        << u"cashier.amy"_s << QString() << u"7"_s << QString() << add << std::optional(u"7"_s) << added;
    // Having an active table is enough to change the endpoint, but its id is not sent: the
    // expected table_number is absent, where a count change in the same state would send 8.
    QTest::newRow("cashier with only an active table: the cashier endpoint, no table")
        << u"cashier.amy"_s << QString() << QString() << u"8"_s << cashierAdd << none << added;
    QTest::newRow("waiter with a free table")
        << u"waiter.bob"_s << QString() << u"7"_s << QString() << add << std::optional(u"7"_s) << added;
    QTest::newRow("waiter without a free table is refused")
        << u"waiter.bob"_s << QString() << QString() << QString() << QString() << none << refused;
    // The sign-in is a cashier's with the type replaced, so the role alone decides here; the free
    // table 7 does not help.
    QTest::newRow("another role is refused even with a table")
        << u"cashier.amy"_s << u"manager"_s << u"7"_s << QString() << QString() << none << refused;
}

// The menu is downloaded before the row's role and tables are set, and both happen before the tap,
// so the requests on record are those of the tap.
void TestOrderChanges::oneTapAddByRoleAndTable()
{
    QFETCH(QString, activeTable);
    QFETCH(QString, endpoint);
    QFETCH(std::optional<QString>, tableNumber);
    QFETCH(QStringList, events);
    downloadMenu();
    takeRoleAndTables();
    // Gives the active table an order before the tap, as a table counts as active through its
    // cart. The seeded line is item 42, another one than the item added.
    if (!activeTable.isEmpty())
        seedCart(u"tablet-2_23"_s, activeTable, {serverLine(u"0"_s, u"42"_s, 1, 3)});

    tapToAdd(menuItem(u"3"_s, u"41"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!m_order->isAdding, 10000);
    QVERIFY(requestsSettled(*m_api));
    QCOMPARE(m_ui.events, events);
    const QList<RecordedRequest> adds = m_server->requestsTo(endpoint);
    if (endpoint.isEmpty()) {
        // Counts requests of any kind: a refusal must neither add nor reload anything.
        QCOMPARE(m_server->requests().size(), 0);
        return;
    }
    QCOMPARE(adds.size(), 1);
    // Compares optionals, so an empty table_number would not pass for an absent one.
    QCOMPARE(adds[0].queryValue(u"table_number"_s), tableNumber);
    QCOMPARE(adds[0].queryValue(u"device_id"_s), ownDevice());
    QVERIFY(!m_order->onlineCartItems->isEmpty());
}

void TestOrderChanges::oneTapAddForms_data()
{
    QTest::addColumn<QString>("catId");
    QTest::addColumn<QString>("itemId");
    QTest::addColumn<DecodedPairs>("form");
    QTest::addColumn<QString>("deal");
    // The column amount is the price kept for an item sold by quantity. It is 0 for the others,
    // whose quantity field must stay empty too.
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("quantityText");
    // The downloaded item 41 has no size text, so its price field is "4.50||0": the bars stay and
    // the size id is 0. The retail tests send "4.50|Large|2" for the same id because they build
    // their own item.
    QTest::newRow("one unit of the only size")
        << u"3"_s << u"41"_s
        << DecodedPairs {{u"item_id"_s, u"41"_s}, {u"category_id"_s, u"3"_s}, {u"cooking_ref"_s, u""_s},
               {u"qty"_s, u"1"_s}, {u"price"_s, u"4.50||0"_s}, {u"two_flavors"_s, u"0"_s}, {u"notes"_s, u""_s},
               {u"row"_s, u""_s}}
        << u" $4.50"_s << 0.0 << QString();
    // The label shows the discounted price; the form sends the size's listed price.
    QTest::newRow("a discounted size: its price text in the label")
        << u"3"_s << u"71"_s
        << DecodedPairs {{u"item_id"_s, u"71"_s}, {u"category_id"_s, u"3"_s}, {u"cooking_ref"_s, u""_s},
               {u"qty"_s, u"1"_s}, {u"price"_s, u"6.00|Slice|5"_s}, {u"two_flavors"_s, u"0"_s}, {u"notes"_s, u""_s},
               {u"row"_s, u""_s}}
        << u"Slice &#36;5.00"_s << 0.0 << QString();
    // Price 10 for 100 units: the unit is 0.1, so one listed quantity costs 10.
    QTest::newRow("variable: one listed quantity at its amount")
        << u"5"_s << u"72"_s
        << DecodedPairs {{u"item_id"_s, u"72"_s}, {u"category_id"_s, u"5"_s}, {u"cooking_ref"_s, u""_s},
               {u"qty"_s, u"100"_s}, {u"price"_s, u"10.0|g|6"_s}, {u"two_flavors"_s, u"0"_s},
               {u"variable_price"_s, u"100"_s}, {u"notes"_s, u""_s}, {u"row"_s, u""_s}}
        << u"g $10.00"_s << 10.0 << u"100"_s;
}

// Checks three stages of one tap: the configuration visible as soon as the tap's task ends, the
// request that was sent, and the state after the reload. The first stage has to be read before the
// waiting, since the finished add clears what the tap configured.
void TestOrderChanges::oneTapAddForms()
{
    QFETCH(QString, catId);
    QFETCH(QString, itemId);
    QFETCH(DecodedPairs, form);
    QFETCH(QString, deal);
    QFETCH(double, amount);
    QFETCH(QString, quantityText);
    downloadMenu();
    OrderProvider& order = *m_order;
    // What the item configured before leaves behind is cleared first.
    order.selectedCookingRef = u"Hot"_s;
    // Together with the cooking choice above and the quantity below this is what an earlier item
    // could leave behind. "Hot" would show up in the form's cooking_ref, and the count of item 42
    // would keep orderCartItemCount from being empty at the end.
    order.orderCartItemCount.insert(u"42"_s, 3);
    m_catalogue->variablePriceQuantity = 7;

    tapToAdd(menuItem(catId, itemId));
    // Configured at once; the add runs on.
    QCOMPARE(order.selectedItemDeal, deal);
    QCOMPARE(order.variablePriceItemPrice, amount);
    // The field holds the listed quantity, "100" for item 72, and not the 7 left from before.
    QCOMPARE(m_catalogue->variablePriceQuantityController.text(), quantityText);
    QTRY_VERIFY_WITH_TIMEOUT(!order.isAdding, 10000);
    QVERIFY(requestsSettled(*m_api));

    const QList<RecordedRequest> adds = m_server->requestsTo(u"/addToCart"_s);
    QCOMPARE(adds.size(), 1);
    // No table is chosen in this test, so the query has to match the counter's key list exactly.
    QCOMPARE(adds[0].queryKeys(), cartQueryKeys);
    QCOMPARE(adds[0].form, form);
    // No details were fetched for an item without options.
    QCOMPARE(m_server->requestsTo(u"/loadItemDetails"_s).size(), 0);
    QCOMPARE(m_ui.events, QStringList({button, u"sound success"_s}));
    QCOMPARE(order.onlineCartItems->size(), 1);
    // A variable-priced line is one line of its whole quantity.
    QCOMPARE(order.onlineCartItems->first().qty, 1);
    QCOMPARE(order.cartItemList.size(), 1);
    QCOMPARE(order.cartItemList.first().item_name, menuItem(catId, itemId).item_name.value_or(QString()));
    QVERIFY(order.orderCartItemCount.isEmpty());
    // The row's mark is gone once the add was answered; how it comes and goes is followed in
    // oneTapHighlightLastsUntilTheReply().
    QCOMPARE(m_catalogue->selectedItemIdForColor, QString());
}

// A blank and an unreadable quantity have different texts. The blank row holds a space, so it also
// shows that a field of spaces counts as empty.
void TestOrderChanges::oneTapQuantityRefusals_data()
{
    QTest::addColumn<QString>("variablePrice");
    QTest::addColumn<QString>("text");
    QTest::newRow("blank listed quantity") << u" "_s << u"Please enter a valid quantity"_s;
    QTest::newRow("listed quantity not a number") << u"1kg"_s << u"Please enter a valid number format quantity"_s;
    // An exponent or a sign would reach the server as a quantity.
    QTest::newRow("an exponent") << u"1e3"_s << u"Please enter a valid number format quantity"_s;
}

void TestOrderChanges::oneTapQuantityRefusals()
{
    QFETCH(QString, variablePrice);
    QFETCH(QString, text);
    downloadMenu();
    // Works on a copy of the item, so the stored menu keeps its proper quantity. The line below
    // writes into the first price, which item 72 is known to have from downloadMenu().
    ItemModel item = menuItem(u"5"_s, u"72"_s);
    (*item.prices)[0].variableprice = variablePrice;
    tapToAdd(item);
    QVERIFY(requestsSettled(*m_api));
    // No sound but the tap's, and nothing sent.
    QCOMPARE(m_ui.events, QStringList({button, bar(text)}));
    QCOMPARE(m_server->requests().size(), 0);
    // The refusal must not leave the flag up, or the screen would go on showing an add that was
    // never sent.
    QVERIFY(!m_order->isAdding);
}

// The column detailsCategory is the category sent with the request for the details. Mocha belongs
// to 3 while 5 is selected, so a row expecting 5 proves that the selected category was used and
// the row expecting 3 that the found item's own was.
void TestOrderChanges::oneTapItemWithOptionsOpensItsDetails_data()
{
    QTest::addColumn<bool>("searching");
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<std::optional<FakeFault>>("fault");
    QTest::addColumn<QString>("detailsCategory");
    QTest::addColumn<QStringList>("events");
    const std::optional<FakeFault> none;
    QTest::newRow("desktop: the dialog over the tile's screen")
        << false << false << none << u"5"_s
        << QStringList {u"popup 1 open"_s, button, u"popup 1 closed"_s, u"product details popup"_s};
    // Differs from the desktop only in the last event: a page is pushed instead of the dialog
    // being opened.
    QTest::newRow("phone: the details page")
        << false << true << none << u"5"_s
        << QStringList {u"popup 1 open"_s, button, u"popup 1 closed"_s, u"push ProductDetailsMobile{}"_s};
    QTest::newRow("during a search: the found item's own category")
        << true << false << none << u"3"_s
        << QStringList {u"popup 1 open"_s, button, u"popup 1 closed"_s, u"product details popup"_s};
    // The failure's sound and bar come while the popup is still open, then the popup closes, and
    // the details open all the same.
    QTest::newRow("a failed fetch still closes the popup first")
        << false << false << std::optional(FakeFault::withStatus(500)) << u"5"_s
        << QStringList {u"popup 1 open"_s, button, u"sound failure"_s,
               bar(u"Something went wrong while fetching item details. Please check internet connectivity & try "
                   u"again."_s),
               u"popup 1 closed"_s, u"product details popup"_s};
}

// Selects another category on purpose before the tap, then sets the device and the search as the
// row asks. The events of that preparation are cleared, so the list compared starts with the popup
// of the tap.
void TestOrderChanges::oneTapItemWithOptionsOpensItsDetails()
{
    QFETCH(bool, searching);
    QFETCH(bool, mobile);
    QFETCH(std::optional<FakeFault>, fault);
    QFETCH(QString, detailsCategory);
    QFETCH(QStringList, events);
    downloadMenu();
    // The selected category is another one than the item's.
    awaitTask(m_catalogue->selectCategoryAndFetchItems(m_ui, 1, u"5"_s));
    m_ui.events.clear();
    m_ui.mobile = mobile;
    if (searching)
        awaitTask(m_search.searchItems(u"moch"_s));
    if (fault)
        m_server->addFault(u"/loadItemDetails"_s, *fault);
    const ItemModel mocha = menuItem(u"3"_s, u"73"_s);
    // Guards the setup: the downloaded Mocha must have this value for the tap to take the path
    // under test. If the menu changed, this line would fail rather than the longer comparison
    // below.
    QCOMPARE(mocha.single_item, 1);

    // Index 0 is Mocha's place among the search results for "moch" in the searching row.
    tapToAdd(mocha, 0);
    QCOMPARE(m_ui.events, events);
    // The event list shows that a popup was closed; this shows that none stayed open beside it.
    QVERIFY(m_ui.openPopups.isEmpty());
    const QList<RecordedRequest> details = m_server->requestsTo(u"/loadItemDetails"_s);
    QCOMPARE(details.size(), 1);
    QCOMPARE(details[0].queryValue(u"cat_id"_s), detailsCategory);
    QCOMPARE(details[0].queryValue(u"item_id"_s), u"73"_s);
    // Nothing is added: the details take over, and the row stays marked until their add is answered.
    QCOMPARE(m_server->requestsTo(u"/addToCart"_s).size(), 0);
    QCOMPARE(m_catalogue->selectedItemIdForColor, u"73"_s);
    QCOMPARE(m_order->orderCartItemCount.value(u"73"_s), 1);
    // A failed fetch must leave the details empty. The dialog opens then too, and must not show an
    // item that was not loaded.
    QCOMPARE(m_catalogue->itemDetails.item_id.value_or(QString()), fault ? QString() : u"73"_s);
}

// Follows the mark through the catalogue's change signal, since its value at the end alone would
// not show that it was ever set. The two halves differ in whether the server answers.
void TestOrderChanges::oneTapHighlightLastsUntilTheReply()
{
    downloadMenu();
    QStringList marks;
    // The signal is sent for other changes as well, so a value is noted only if it differs from
    // the last one. The list then reads as the sequence of marks.
    QObject::connect(m_catalogue.get(), &CatItemProvider::changed, m_catalogue.get(), [&] {
        if (marks.isEmpty() || marks.last() != m_catalogue->selectedItemIdForColor)
            marks << m_catalogue->selectedItemIdForColor;
    });
    // The add's reply is refused: the mark goes all the same, as soon as the server answers.
    m_server->merchant().items[0].outOfStock = true;
    tapToAdd(menuItem(u"3"_s, u"41"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!m_order->isAdding, 10000);
    QVERIFY(requestsSettled(*m_api));
    // Two entries: the mark was set to 41 and then emptied. The refusal for missing stock counts
    // as an answer just as an acceptance would.
    QCOMPARE(marks, QStringList({u"41"_s, QString()}));
    QCOMPARE(m_ui.events, QStringList({button, u"sound failure"_s, bar(u"Out of stock"_s)}));

    // A post that never reaches the server leaves the mark.
    marks.clear();
    m_ui.events.clear();
    // The connection is dropped, so no reply comes to take the mark away.
    m_server->addFault(u"/addToCart"_s, FakeFault::dropped());
    tapToAdd(menuItem(u"3"_s, u"42"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!m_order->isAdding, 10000);
    QVERIFY(requestsSettled(*m_api));
    // The list was emptied before this tap, and 42 is its only entry: no signal was sent with an
    // empty mark, neither before it was set nor after the failure.
    QCOMPARE(marks, QStringList({u"42"_s}));
    // No failure sound is expected here, unlike for the refusal above: only the tap's sound and a
    // general text.
    QCOMPARE(m_ui.events,
        QStringList({button, bar(u"Something went wrong. Please check internet connectivity & try again."_s)}));
}

// Count and quantity changes ---------------------------------------------------------------

void TestOrderChanges::countChangeByRoleAndTable_data()
{
    // Two choices are checked apart from each other: which endpoint a change goes to, and which
    // table's id it carries. For a cashier an active table decides the first, while the second
    // prefers the free table.
    roleAndTableColumns();
    const std::optional<QString> none;
    const QString add = u"/addToCart"_s;
    const QString cashierAdd = u"/addToCart_cashier"_s;
    QTest::newRow("cashier at the counter") << u"cashier.amy"_s << QString() << QString() << QString() << add << none;
    QTest::newRow("cashier with a free table")
        << u"cashier.amy"_s << QString() << u"7"_s << QString() << add << std::optional(u"7"_s);
    QTest::newRow("cashier with only an active table")
        << u"cashier.amy"_s << QString() << QString() << u"8"_s << cashierAdd << std::optional(u"8"_s);
    // The two choices visibly separate: the active table 8 selects the endpoint, yet the id sent
    // is that of the free table 7.
    QTest::newRow("cashier with both: the free one, the cashier endpoint")
        << u"cashier.amy"_s << QString() << u"7"_s << u"8"_s << cashierAdd << std::optional(u"7"_s);
    QTest::newRow("waiter with a free table")
        << u"waiter.bob"_s << QString() << u"7"_s << QString() << add << std::optional(u"7"_s);
    // Table 8 is sent as before, but a waiter's changes go to the plain endpoint whatever the
    // table.
    QTest::newRow("waiter with only an active table: never the cashier endpoint")
        << u"waiter.bob"_s << QString() << QString() << u"8"_s << add << std::optional(u"8"_s);
    QTest::newRow("waiter without a table is refused")
        << u"waiter.bob"_s << QString() << QString() << QString() << QString() << none;
    QTest::newRow("another role is refused even with a table")
        << u"cashier.amy"_s << u"manager"_s << u"7"_s << QString() << QString() << none;
}

// The line is built by hand and not loaded, so nothing is on record before the change and request
// 0 is the change itself. Its count of 3 matches the seeded cart, which lets one step up be
// checked as 4 both in the form and on the server.
void TestOrderChanges::countChangeByRoleAndTable()
{
    QFETCH(QString, freeTable);
    QFETCH(QString, endpoint);
    QFETCH(std::optional<QString>, tableNumber);
    takeRoleAndTables();
    seedCart(ownDevice(), tableNumber.value_or(QString()), {serverLine(u"0"_s, u"41"_s, 3, 12)});
    OnlineCartItem line;
    line.item_id = u"41"_s;
    line.row_id = u"0"_s;
    line.qty = 3;
    line.normal_price = 12;
    line.size_words = u"Large"_s;
    line.size_id = 2;

    // Lowered explicitly so that the refused rows can tell a flag that was raised and left up from
    // one that was untouched.
    m_order->isCartUpdateCountLoading = false;
    awaitTask(m_order->updateCartItemCountOnline(u"3"_s, m_ui, 2, true, u"41"_s, line, u"0"_s, freeTable));
    if (endpoint.isEmpty()) {
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(m_ui.events.isEmpty());
        QVERIFY(!m_order->isCartUpdateCountLoading);
        // The index is set even if the role or the missing table then stops the change, so it
        // alone does not tell that a change is running; the flag does.
        QCOMPARE(m_order->cartUpdateCountIndex, 2);
        return;
    }
    const RecordedRequest change = m_server->requests().value(0);
    QCOMPARE(change.endpoint, endpoint);
    QCOMPARE(change.queryValue(u"table_number"_s), tableNumber);
    // Line changes leave device_platform out, whereas removals and the voucher calls send it.
    QCOMPARE(change.queryValue(u"device_platform"_s), std::nullopt);
    QCOMPARE(change.formValue(u"qty"_s), u"4"_s);
    QCOMPARE(m_ui.events, QStringList({u"sound success"_s, greenBar(u"Successfully updated the cart."_s)}));
    // The events above are complete when the change's task ends; the server's cart is looked at
    // only after the reload is in as well.
    waitForIdle();
    QCOMPARE(serverCart(ownDevice(), tableNumber.value_or(QString())).lines.value(0).qty, 4);
}

// Takes one line through a whole change: the form it sends, the state between reply and reload,
// the reload itself, and then two steps down. The line has every field that must survive a change,
// because the form describes the whole line and not just its new count.
void TestOrderChanges::countChangeFormAndItsReload()
{
    FakeCartLine served = serverLine(u"0"_s, u"41"_s, 3, 12);
    // Not the usual size id, so that the last part of "12.0|Large|4" can only come from the line.
    served.sizeId = 4;
    served.cookingRef = u"Extra hot"_s;
    served.notes = u"No lid & no sugar"_s;
    seedCart(ownDevice(), QString(), {served, serverLine(u"1"_s, u"42"_s, 1, 3)});
    OnlineCartItem line = loadedLine(0);
    // Oat and Soy share group 12 and Shot stands alone in group 14. The expected form has one
    // sub_item per group, with Oat, the first listed, for group 12.
    line.sub_item = {addon(u"Oat"_s, u"1"_s, u"0.80"_s, u"5"_s, 12), addon(u"Soy"_s, u"1"_s, u"0.90"_s, u"6"_s, 12),
        addon(u"Shot"_s, u"2"_s, u"1.00"_s, u"9"_s, 14)};
    // Holds the same list object the screen uses, not a copy of the lines. It can therefore show
    // both that the count waits for the reload and that the reload fills this very list.
    const CartLines shown = m_order->onlineCartItems;

    awaitTask(m_order->updateCartItemCountOnline(u"3"_s, m_ui, 0, true, u"41"_s, line, u"0"_s, QString()));
    const RecordedRequest change = m_server->requests().value(0);
    QCOMPARE(change.form,
        DecodedPairs({{u"item_id"_s, u"41"_s}, {u"category_id"_s, u"3"_s}, {u"cooking_ref"_s, u"Extra hot"_s},
            {u"qty"_s, u"4"_s}, {u"price"_s, u"12.0|Large|4"_s}, {u"two_flavors"_s, u"0"_s},
            {u"notes"_s, u"No lid & no sugar"_s}, {u"row"_s, u"0"_s}, {u"sub_item[12][1]"_s, u"5|0.80|Oat"_s},
            {u"addon_qty[12][1]"_s, u"1"_s}, {u"require_addon_12"_s, u""_s}, {u"sub_item[14][2]"_s, u"9|1.00|Shot"_s},
            {u"addon_qty[14][2]"_s, u"2"_s}, {u"require_addon_14"_s, u""_s}}));
    // Looks at the raw bytes because the decoded form would hide a wrong encoding: the spaces must
    // be plus signs and the ampersand %26, or the server would read a new field after "No lid ".
    QVERIFY(change.rawBody.contains("notes=No+lid+%26+no+sugar"));

    // The change has ended; its reload runs on, and the row shows progress until it is in.
    QVERIFY(m_order->isCartUpdateCountLoading);
    QCOMPARE(m_order->cartUpdateCountIndex, 0);
    // The new count is not shown ahead of the server: the list still says 3 although 4 has been
    // sent and accepted.
    QCOMPARE(shown->at(0).qty, 3);
    waitForIdle();
    const RecordedRequest reload = m_server->requests().value(1);
    QCOMPARE(reload.endpoint, u"/loadCart"_s);
    // The same line objects take the server's count.
    QCOMPARE(m_order->onlineCartItems, shown);
    QCOMPARE(shown->at(0).qty, 4);
    // The server's discounted price 11.5 x 4 with the add-ons once, and the other line.
    QCOMPARE(m_order->onlineCartTotalPrice, 46.0 + 0.8 + 2.0 + 3.0);

    // Down from 4, and a line of count 0 stays 0.
    m_server->clearRequests();
    // The line now holds the server's 4, so the step down sends 3.
    awaitTask(m_order->updateCartItemCountOnline(u"3"_s, m_ui, 0, false, u"41"_s, shown->at(0), u"0"_s, QString()));
    QCOMPARE(m_server->requests().value(0).formValue(u"qty"_s), u"3"_s);
    waitForIdle();
    OnlineCartItem empty = shown->at(1);
    // Set on a copy, so the displayed list keeps its count. The step down from 0 must send 0 and
    // not -1.
    empty.qty = 0;
    m_server->clearRequests();
    awaitTask(m_order->updateCartItemCountOnline(u"3"_s, m_ui, 1, false, u"42"_s, empty, u"1"_s, QString()));
    QCOMPARE(m_server->requests().value(0).formValue(u"qty"_s), u"0"_s);
    waitForIdle();
}

// Uses the call the screen's plus and minus buttons go through, which returns at once and passes
// the change on by itself. With updateOnline set it changes the line on the server and leaves the
// configured item's counts alone.
void TestOrderChanges::countStepsFromTheDispatcher()
{
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 1, 4.5)});
    const OnlineCartItem line = loadedLine(0);
    ItemCountOptions options {
        .catId = u"3"_s, .context = &m_ui, .index = 0, .previousItem = line, .rowId = u"0"_s, .updateOnline = true};
    QSignalSpy changes(m_order.get(), &OrderProvider::changed);
    // The line's count is 1, the lowest a step down may start from being 2. The refusal is made
    // locally, before any request.
    m_order->updatingOrderCartItemCount(false, u"41"_s, options);
    QCOMPARE(m_ui.events,
        QStringList({u"sound failure"_s,
            bar(u"Cannot decrease the quantity as it is already 1. you may delete the item if you want."_s)}));
    // The change signal is sent for the refusal too, so views listening to it are refreshed.
    QVERIFY(changes.count() >= 1);
    QVERIFY(m_server->requests().isEmpty());

    m_ui.events.clear();
    m_order->updatingOrderCartItemCount(true, u"41"_s, options);
    // The configured item is untouched; the line's change runs without being waited for.
    QVERIFY(m_order->orderCartItemCount.isEmpty());
    waitForIdle();
    QCOMPARE(m_order->onlineCartItems->at(0).qty, 2);
}

// Checks that steps are counted from what was last sent, not from the count shown, for as long as
// the reload is not in. It tries both gaps: two taps before any reply, and a tap between reply and
// reload.
void TestOrderChanges::quickStepsKeepEveryCount()
{
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 3, 4.5)});
    const OnlineCartItem line = loadedLine(0);
    // Two taps before either reply: each adds its own step.
    QCoro::Task<void> first = m_order->updateCartItemCountOnline(u"3"_s, m_ui, 0, true, u"41"_s, line, u"0"_s, {});
    // Handed the same line with count 3 as the first call. Taken alone each would send 4; the
    // second has to send 5.
    QCoro::Task<void> second = m_order->updateCartItemCountOnline(u"3"_s, m_ui, 0, true, u"41"_s, line, u"0"_s, {});
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    QStringList sent;
    for (const RecordedRequest& request : m_server->requestsTo(u"/addToCart"_s))
        sent << request.formValue(u"qty"_s).value_or(QString());
    // The two requests overlap and may be recorded in either order, so only the set of counts is
    // compared.
    sent.sort();
    QCOMPARE(sent, QStringList({u"4"_s, u"5"_s}));
    waitForIdle();

    // A tap after the reply but before the reload is in steps from what was sent.
    m_server->clearRequests();
    // Holds the reload back for 300 ms, which gives the second tap time to be made before the list
    // is renewed.
    m_server->addFault(u"/loadCart"_s, FakeFault::delayed(300ms));
    const OnlineCartItem shown = m_order->onlineCartItems->at(0);
    awaitTask(m_order->updateCartItemCountOnline(u"3"_s, m_ui, 0, true, u"41"_s, shown, u"0"_s, {}));
    // Makes sure the situation is the one meant: the reply is in, but the list still has the old
    // count.
    QCOMPARE(m_order->onlineCartItems->at(0).qty, shown.qty);
    awaitTask(m_order->updateCartItemCountOnline(u"3"_s, m_ui, 0, true, u"41"_s, shown, u"0"_s, {}));
    const QList<RecordedRequest> steps = m_server->requestsTo(u"/addToCart"_s);
    QCOMPARE(steps.size(), 2);
    // Both taps were given the same line. If it shows 5, the first sends 6 and the second 7,
    // although the line handed over still says 5.
    QCOMPARE(steps[1].formValue(u"qty"_s), QString::number(shown.qty + 2));
    waitForIdle();
    QCOMPARE(serverCart(ownDevice()).lines[0].qty, shown.qty + 2);
    QCOMPARE(m_order->onlineCartItems->at(0).qty, shown.qty + 2);

    // Once everything is in, the line's own count counts again.
    m_server->clearRequests();
    // The line is read afresh from the list here. With 7 shown, the step down sends 6, which is
    // shown.qty + 1; a remembered count that was not dropped after the reload could spoil later
    // steps.
    awaitTask(m_order->updateCartItemCountOnline(
        u"3"_s, m_ui, 0, false, u"41"_s, m_order->onlineCartItems->at(0), u"0"_s, {}));
    QCOMPARE(m_server->requests().value(0).formValue(u"qty"_s), QString::number(shown.qty + 1));
    waitForIdle();
}

void TestOrderChanges::variableQuantityForms_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<double>("discounted");
    QTest::addColumn<double>("normal");
    QTest::addColumn<QString>("price");
    // The served line has quantity 2 and discount 1, and the new quantity is 3. Here the price is
    // 10 / 2 * 3 + 1 = 16, in the next row 8 / 2 * 3 + 1 = 13 from the normal price, and for the
    // active table 8 / 2 * 3 = 12.
    QTest::newRow("cart: discounted price per quantity plus the discount") << false << 10.0 << 10.0 << u"16.0|kg|3"_s;
    QTest::newRow("cart: no discounted price, the normal one") << false << 0.0 << 8.0 << u"13.0|kg|3"_s;
    QTest::newRow("active table: the normal price, no discount") << true << 10.0 << 8.0 << u"12.0|kg|3"_s;
}

// The same line is changed once as a line of the cart and once as one of the active table. The
// table is selected in all rows, so endpoint and table number are the same and only the price
// calculation differs.
void TestOrderChanges::variableQuantityForms()
{
    QFETCH(bool, active);
    QFETCH(double, discounted);
    QFETCH(double, normal);
    QFETCH(QString, price);
    selectActiveTable(u"8"_s, u"Patio 8"_s);
    FakeCartLine served = serverLine(u"0"_s, u"50"_s, 1, normal);
    // A value of 0 stands for no discounted price and sends the calculation to the normal one.
    served.discountedPrice = discounted;
    served.variablePrice = u"2"_s;
    served.sizeWords = u"kg"_s;
    served.sizeId = 3;
    served.discount = u"1"_s;
    seedCart(ownDevice(), u"8"_s, {served});
    OnlineCartItem line;
    if (active) {
        awaitTask(m_order->loadActiveTableCart(m_ui));
        line = m_order->activeCartItems->value(0);
        // Only the requests are cleared on this path, not the events. The load itself must
        // therefore have recorded none, or the comparison of events at the end would fail.
        m_server->clearRequests();
    } else {
        line = loadedLine(0);
    }
    QCOMPARE(line.variable_price, u"2"_s);

    // Returns without anything to wait on, hence the wait for the first request on the next line.
    m_order->updatingOrderCartQuantityForVariablePriceItem(u"5"_s, m_ui, 0, u"50"_s, 3, line, u"0"_s, u"8"_s, active);
    QTRY_VERIFY_WITH_TIMEOUT(!m_server->requests().isEmpty(), 10000);
    const RecordedRequest change = m_server->requests().value(0);
    QCOMPARE(change.endpoint, u"/addToCart_cashier"_s);
    QCOMPARE(change.queryValue(u"table_number"_s), u"8"_s);
    // Checks the position of variable_price, between two_flavors and notes, which comparing single
    // values would not.
    QCOMPARE(keysOf(change.form),
        QStringList({u"item_id"_s, u"category_id"_s, u"cooking_ref"_s, u"qty"_s, u"price"_s, u"two_flavors"_s,
            u"variable_price"_s, u"notes"_s, u"row"_s}));
    // The quantity is a floating-point number and is sent with its decimal place, "3.0"; the
    // reload brings the same text back.
    QCOMPARE(change.formValue(u"qty"_s), u"3.0"_s);
    QCOMPARE(change.formValue(u"variable_price"_s), u"3.0"_s);
    QCOMPARE(change.formValue(u"price"_s), price);
    waitForIdle();
    QCOMPARE(m_ui.events, QStringList({u"sound success"_s, greenBar(u"Successfully updated the cart."_s)}));
    const CartLines lines = active ? m_order->activeCartItems : m_order->onlineCartItems;
    // Read from the list that belongs to the row, which shows that the change was followed by a
    // reload of the right cart.
    QCOMPARE(lines->value(0).variable_price, u"3.0"_s);
}

// The first four rows vary the new quantity, the last three the line's current one. The current
// quantity is the divisor that turns the line's price into a price per unit, so an empty, zero or
// unreadable one leaves nothing to calculate with.
void TestOrderChanges::quantitiesThatAreRefused_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("text");
    QTest::newRow("quantity 0") << 0.0 << u"2"_s << quantityZero;
    QTest::newRow("a negative quantity") << -1.5 << u"2"_s << quantityZero;
    // NaN needs a row of its own, since each ordered comparison with it is false: a check for
    // "zero or less" would let it through.
    QTest::newRow("no number") << std::numeric_limits<double>::quiet_NaN() << u"2"_s << quantityZero;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << u"2"_s << quantityZero;
    QTest::newRow("a line without a current quantity") << 3.0 << u""_s << countFailed;
    QTest::newRow("a current quantity of 0") << 3.0 << u"0"_s << countFailed;
    QTest::newRow("a current quantity that is no number") << 3.0 << u"kg"_s << countFailed;
}

// The line is made by hand with a normal price of 8, so the quantities are the only reason to
// refuse. No server cart is needed, as nothing may be sent.
void TestOrderChanges::quantitiesThatAreRefused()
{
    QFETCH(double, quantity);
    QFETCH(QString, current);
    QFETCH(QString, text);
    OnlineCartItem line;
    line.item_id = u"50"_s;
    line.row_id = u"0"_s;
    line.variable_price = current;
    line.normal_price = 8;
    m_order->updatingOrderCartQuantityForVariablePriceItem(u"5"_s, m_ui, 4, u"50"_s, quantity, line, u"0"_s, {});
    // The call runs on by itself, so the events are awaited; comparing them as a whole also rules
    // out a success sound.
    QTRY_COMPARE_WITH_TIMEOUT(m_ui.events, QStringList({u"sound failure"_s, bar(text)}), 5000);
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(!m_order->isCartUpdateCountLoading);
}

// The column addingAfter is the expected isAdding at the end, which the test raises beforehand. Of
// these failures only the cart's status 500 leaves it up.
void TestOrderChanges::lineChangeFailures_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<bool>("addingAfter");
    QTest::addColumn<QString>("text");
    QTest::newRow("cart: refused code") << false << FakeFault::withBody(R"({"code":2,"msg":"Nope"})") << false
                                        << countFailed;
    QTest::newRow("cart: status 500 leaves the cart flag")
        << false << FakeFault::withStatus(500) << true << countFailed;
    QTest::newRow("cart: no connection") << false << FakeFault::dropped() << false << countFailed;
    QTest::newRow("cart: code as a text") << false << FakeFault::withBody(R"({"code":"1"})") << false << countFailed;
    QTest::newRow("active: refused code")
        << true << FakeFault::withBody(R"({"code":2,"msg":"Nope"})") << false << activeCountFailed;
    QTest::newRow("active: status 500") << true << FakeFault::withStatus(500) << false << activeCountFailed;
    QTest::newRow("active: no connection") << true << FakeFault::dropped() << false << activeCountFailed;
}

// Calls the two tasks directly instead of through the dispatcher, so each can be awaited to its
// end. The active table makes the cashier endpoint the target in all rows, which is why the fault
// is set there.
void TestOrderChanges::lineChangeFailures()
{
    QFETCH(bool, active);
    QFETCH(FakeFault, fault);
    QFETCH(bool, addingAfter);
    QFETCH(QString, text);
    selectActiveTable(u"8"_s, u"Patio 8"_s);
    m_server->addFault(u"/addToCart_cashier"_s, fault);
    OnlineCartItem line;
    line.item_id = u"50"_s;
    line.variable_price = u"2"_s;
    line.normal_price = 8;
    // Raised by hand so that it shows which failures lower it.
    m_order->isAdding = true;
    if (active)
        awaitTask(
            m_order->updateActiveCartItemQuantityOnlineForAVariablePrice(u"5"_s, m_ui, 3, u"50"_s, line, u"0"_s, 3));
    else
        awaitTask(
            m_order->updateCartItemQuantityOnlineForAVariablePrice(u"5"_s, m_ui, 3, u"50"_s, line, u"0"_s, {}, 3));
    QCOMPARE(m_ui.events, QStringList({u"sound failure"_s, bar(text)}));
    QCOMPARE(m_order->isAdding, addingAfter);
    QVERIFY(!m_order->isCartUpdateCountLoading && !m_order->isActiveCartUpdateCountLoading);
    // The index of the row stays as it was set, while the flags are what ends the display of
    // progress.
    QCOMPARE(active ? m_order->activeCartUpdateCountIndex : m_order->cartUpdateCountIndex, 3);
    // After a failure the cart is not asked for again.
    QCOMPARE(m_server->requestsTo(u"/loadCart_cashier"_s).size(), 0);
}

// Removal --------------------------------------------------------------------------------------

void TestOrderChanges::removalByRole_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("activeTable");
    QTest::addColumn<QString>("tableNo");
    QTest::addColumn<PlatformProfile>("platform");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<std::optional<QString>>("tableNumber");
    // The exact order of the query. It has device_platform, which the add requests lack, and the
    // variant without a table differs in that one key only.
    const QStringList withTable {u"pos_keys"_s, u"merchant_id"_s, u"pos_user_id"_s, u"table_number"_s, u"row"_s,
        u"device_id"_s, u"device_uiid"_s, u"device_platform"_s, u"code_version"_s};
    QStringList without = withTable;
    without.removeAll(u"table_number"_s);
    QTest::newRow("cashier at the counter")
        << u"cashier.amy"_s << QString() << QString() << PlatformProfile::WindowsDesktop << u"/removeCartItem"_s
        << without << std::optional<QString>();
    // The table given to the call is 7 and the active one 8. The cashier's request must name 8,
    // while a waiter in the same state sends the 7 that was passed in.
    QTest::newRow("cashier on a waiter's table: its id, the cashier endpoint")
        << u"cashier.amy"_s << u"8"_s << u"7"_s << PlatformProfile::WindowsDesktop
        << u"/removeCartItem_cahier_for_waiterorder"_s << withTable << std::optional(u"8"_s);
    QTest::newRow("waiter: the table given") << u"waiter.bob"_s << u"8"_s << u"7"_s << PlatformProfile::Android
                                             << u"/removeCartItem"_s << withTable << std::optional(u"7"_s);
    // For a waiter the key is sent even if there is no table to name, so the expected value is an
    // empty string and not an absent key.
    QTest::newRow("waiter: even an empty table") << u"waiter.bob"_s << QString() << QString() << PlatformProfile::Ios
                                                 << u"/removeCartItem"_s << withTable << std::optional(QString());
}

// Only the request matters here. The carts are empty, so the server has no such row and answers
// with its text about the missing row, which is the failure the events show.
void TestOrderChanges::removalByRole()
{
    QFETCH(QString, username);
    QFETCH(QString, activeTable);
    QFETCH(QString, tableNo);
    QFETCH(PlatformProfile, platform);
    QFETCH(QString, endpoint);
    QFETCH(QStringList, keys);
    QFETCH(std::optional<QString>, tableNumber);
    signIn(username);
    setPlatformProfileOverride(platform);
    if (!activeTable.isEmpty())
        selectActiveTable(activeTable, u"Patio "_s + activeTable);
    // The row id contains a space and an ampersand. Unencoded, the ampersand would end the value
    // at "r 1" and start another key.
    awaitTask(m_order->removeCartItemOnline(m_ui, 1, u"r 1&2"_s, tableNo));
    const RecordedRequest removal = m_server->requests().value(0);
    QCOMPARE(removal.endpoint, endpoint);
    QCOMPARE(removal.queryKeys(), keys);
    QCOMPARE(removal.queryValue(u"table_number"_s), tableNumber);
    QCOMPARE(removal.queryValue(u"row"_s), u"r 1&2"_s);
    // Android is the only platform of these that is named as itself; the Windows desktop sends
    // "ios" like the iOS profile.
    QCOMPARE(removal.queryValue(u"device_platform"_s), platform == PlatformProfile::Android ? u"android"_s : u"ios"_s);
    QVERIFY(removal.rawBody.isEmpty());
    QCOMPARE(m_ui.events, QStringList({u"sound failure"_s, bar(u"Cannot find cart row"_s)}));
    QVERIFY(!m_order->isDeletionLoading);
}

// Removes two lines one after the other, because the table lists are fetched only when the cart
// has become empty.
void TestOrderChanges::removalWaitsForTheReload()
{
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 1, 4.5), serverLine(u"1"_s, u"42"_s, 2, 3)});
    loadedLine(0);
    // The same list object as the screen's, kept to show that the reload changes it in place.
    const CartLines shown = m_order->onlineCartItems;
    awaitTask(m_order->removeCartItemOnline(m_ui, 0, u"0"_s, QString()));
    // The reload has been applied before the removal ends: the row is gone from the same list.
    QCOMPARE(m_order->onlineCartItems, shown);
    QCOMPARE(shown->size(), 1);
    // The remaining line keeps its row id "1" though it is now at position 0. Ids must be taken
    // from the line, not from its place, and the second removal passes index 0 with row "1"
    // accordingly.
    QCOMPARE(shown->at(0).row_id, u"1"_s);
    QVERIFY(!m_order->isDeletionLoading);
    QCOMPARE(m_order->deletionIndex, 0);
    QCOMPARE(m_ui.events, QStringList({u"sound success"_s, greenBar(u"Successfully deleted item."_s)}));
    // One line is left, so the order still exists and no table has changed its state.
    QCOMPARE(m_server->requestsTo(u"/AvailableTables"_s).size(), 0);

    // The last line gone, the tables are refreshed without waiting.
    awaitTask(m_order->removeCartItemOnline(m_ui, 0, u"1"_s, QString()));
    QVERIFY(m_order->onlineCartItems->isEmpty());
    // Awaited, since the removal's task does not wait for the refresh.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo(u"/ActiveTables"_s).size(), 1, 10000);
    QCOMPARE(m_server->requestsTo(u"/AvailableTables"_s).size(), 1);
}

void TestOrderChanges::countChangeAfterARemovalReachesItsLine_data()
{
    // The column removed is the position of the line taken out first, and freshLoad says whether
    // the cart is loaded once more before the counts are changed or the lines left by the
    // removal's own reload are used.
    QTest::addColumn<bool>("keyedThroughout");
    QTest::addColumn<int>("removed");
    QTest::addColumn<bool>("freshLoad");
    // Listed as an array while the rows are positions, as the keyed object once a removal leaves a gap.
    QTest::newRow("array, first line removed, lines kept") << false << 0 << false;
    QTest::newRow("array, first line removed, lines loaded afresh") << false << 0 << true;
    QTest::newRow("array, middle line removed, lines loaded afresh") << false << 1 << true;
    QTest::newRow("keyed object, first line removed, lines loaded afresh") << true << 0 << true;
    QTest::newRow("keyed object, middle line removed, lines kept") << true << 1 << false;
}

// After a removal, row ids and positions no longer agree. With the first of three lines gone, rows
// "1" and "2" stand at positions 0 and 1, so a change that sent its position 1 would step item 42
// instead of item 43. All counts start at 1, which makes such a mix-up visible.
void TestOrderChanges::countChangeAfterARemovalReachesItsLine()
{
    QFETCH(bool, keyedThroughout);
    QFETCH(int, removed);
    QFETCH(bool, freshLoad);
    m_server->merchant().cartLinesAsObject = keyedThroughout;
    // A third item is needed so that a middle line exists and two lines remain after the removal.
    m_server->merchant().items.append({u"43"_s, u"3"_s, u"Cortado"_s, u"2.00"_s, u"0"_s, false});
    seedCart(ownDevice(), QString(),
        {serverLine(u"0"_s, u"41"_s, 1, 4.5), serverLine(u"1"_s, u"42"_s, 1, 3), serverLine(u"2"_s, u"43"_s, 1, 2)});
    const OnlineCartItem gone = loadedLine(removed);
    awaitTask(m_order->removeCartItemOnline(m_ui, removed, gone.row_id, QString()));
    QCOMPARE(m_order->onlineCartItems->size(), 2);
    if (freshLoad)
        loadedLine(0);

    // "+" on the line now shown last, then on the one shown first: each reaches its own line.
    for (const int index : {1, 0}) {
        // The events are cleared for each step, so each change must show its own success.
        m_ui.events.clear();
        // A copy, because the reload started by the change renews the list while the call still
        // uses the line.
        const OnlineCartItem line = m_order->onlineCartItems->at(index);
        awaitTask(
            m_order->updateCartItemCountOnline(u"3"_s, m_ui, index, true, line.item_id, line, line.row_id, QString()));
        waitForIdle();
        QCOMPARE(m_ui.events, QStringList({u"sound success"_s, greenBar(u"Successfully updated the cart."_s)}));
    }
    // Compared by item and not by row: with the first line removed, the server must hold 42 and 43
    // with 2 each. A step that hit the wrong line would give 3 and 1.
    QMap<QString, qint64> counts;
    for (const FakeCartLine& line : serverCart(ownDevice()).lines)
        counts.insert(line.itemId, line.qty);
    QMap<QString, qint64> expected {{u"41"_s, 2}, {u"42"_s, 2}, {u"43"_s, 2}};
    expected.remove(gone.item_id);
    QCOMPARE(counts, expected);
    // The displayed lines must agree with the server's, which also checks the reload after the
    // second step.
    for (const OnlineCartItem& line : *m_order->onlineCartItems)
        QCOMPARE(line.qty, 2);
}

// Emptying an active table's cart ends the selection of that table as well, so the screen goes
// back to the grid. The grid is then refreshed in the background.
void TestOrderChanges::removingTheLastActiveLineShowsTheTableGrid()
{
    selectActiveTable(u"8"_s, u"Patio 8"_s);
    // Set by hand as if the table had been opened, so that the removal has something to reset.
    m_tables->hasSelectedTable = true;
    seedCart(computerName + u"_23"_s, u"8"_s, {serverLine(u"0"_s, u"41"_s, 1, 4.5)});
    awaitTask(m_order->loadActiveTableCart(m_ui));
    QCOMPARE(m_order->activeCartItems->size(), 1);
    m_server->clearRequests();

    // The last argument marks the line as one of the active table's cart, so the removal uses that
    // cart's flag and list.
    awaitTask(m_order->removeCartItemOnline(m_ui, 0, u"0"_s, u"8"_s, true));
    QCOMPARE(m_server->requests().value(0).endpoint, u"/removeCartItem_cahier_for_waiterorder"_s);
    QVERIFY(m_order->activeCartItems->isEmpty());
    // This flag is what brings the grid back.
    QVERIFY(!m_tables->hasSelectedTable);
    QVERIFY(!m_order->isActiveCartDeletionLoading);
    // No "made elsewhere" warning for the cart this removal emptied.
    QCOMPARE(m_ui.events, QStringList({u"sound success"_s, greenBar(u"Successfully deleted item."_s)}));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo(u"/ActiveTables"_s).size(), 1, 10000);
    QCOMPARE(m_server->requestsTo(u"/AvailableTables"_s).size(), 1);
}

// The first two rows belong together: the server's text about a missing row is shown only with
// code 2. Either half alone, the text with code 3 or code 2 with another text, gives the fixed
// text.
void TestOrderChanges::removalFailures_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QString>("text");
    QTest::newRow("another code with the row text")
        << false << FakeFault::withBody(R"({"code":3,"msg":"Cannot find cart row"})") << removeFailed;
    QTest::newRow("code 2 with another text")
        << false << FakeFault::withBody(R"({"code":2,"msg":"Locked"})") << removeFailed;
    QTest::newRow("status 500") << false << FakeFault::withStatus(500) << removeFailed;
    QTest::newRow("active: no connection") << true << FakeFault::dropped() << removeFailed;
    // The code says success, but a reply whose message is a number is treated as unreadable and
    // therefore as failed.
    QTest::newRow("active: msg not a text") << true << FakeFault::withBody(R"({"code":1,"msg":7})") << removeFailed;
}

// No table is selected, so the active rows too go to the plain endpoint, where the fault is set.
// The cart and the active table's cart have separate flags and indexes, and the test reads the
// index of the one it used.
void TestOrderChanges::removalFailures()
{
    QFETCH(bool, active);
    QFETCH(FakeFault, fault);
    QFETCH(QString, text);
    m_server->addFault(u"/removeCartItem"_s, fault);
    // Raised first, to show that each of these failures lowers it; a failed count change with
    // status 500 does not.
    m_order->isAdding = true;
    awaitTask(m_order->removeCartItemOnline(m_ui, 2, u"0"_s, QString(), active));
    QCOMPARE(m_ui.events, QStringList({u"sound failure"_s, bar(text)}));
    QVERIFY(!m_order->isAdding);
    QVERIFY(!m_order->isDeletionLoading && !m_order->isActiveCartDeletionLoading);
    QCOMPARE(active ? m_order->activeCartDeletionIndex : m_order->deletionIndex, 2);
    // The removal is the only request: a failure is not followed by a reload.
    QCOMPARE(m_server->requests().size(), 1);
}

// Clearing and resetting -----------------------------------------------------------------------

void TestOrderChanges::clearByRole_data()
{
    // The table given is 9 throughout and the free table 7, so the number sent tells which of the
    // two was used. A cashier without a free table sends neither.
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("freeTable");
    QTest::addColumn<QString>("tableNo");
    QTest::addColumn<std::optional<QString>>("tableNumber");
    QTest::newRow("cashier at the counter") << u"cashier.amy"_s << QString() << u"9"_s << std::optional<QString>();
    QTest::newRow("cashier with a free table: its id") << u"cashier.amy"_s << u"7"_s << u"9"_s << std::optional(u"7"_s);
    QTest::newRow("waiter: the table given") << u"waiter.bob"_s << u"7"_s << u"9"_s << std::optional(u"9"_s);
}

// Only the request is looked at, as a cart that is already empty can be cleared too.
void TestOrderChanges::clearByRole()
{
    QFETCH(QString, username);
    QFETCH(QString, freeTable);
    QFETCH(QString, tableNo);
    QFETCH(std::optional<QString>, tableNumber);
    signIn(username);
    if (!freeTable.isEmpty())
        selectFreeTable(freeTable, u"Table "_s + freeTable);
    awaitTask(m_order->clearOnlineCart(m_ui, tableNo));
    const RecordedRequest clear = m_server->requests().value(0);
    QCOMPARE(clear.endpoint, u"/clearCart"_s);
    QStringList keys {
        u"pos_keys"_s, u"merchant_id"_s, u"pos_user_id"_s, u"device_id"_s, u"device_uiid"_s, u"code_version"_s};
    // The table comes right after pos_user_id, at index 3, and the comparison depends on that
    // position. There is no device_platform in this query, unlike in a removal's.
    if (tableNumber)
        keys.insert(3, u"table_number"_s);
    QCOMPARE(clear.queryKeys(), keys);
    QCOMPARE(clear.queryValue(u"table_number"_s), tableNumber);
    QVERIFY(clear.rawBody.isEmpty());
}

// The task ends only after the reload, so the empty list can be checked without further waiting.
// The refresh of the tables runs on behind it and has to be awaited.
void TestOrderChanges::clearWaitsForTheReload()
{
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 1, 4.5)});
    loadedLine(0);
    awaitTask(m_order->clearOnlineCart(m_ui, QString()));
    QVERIFY(serverCart(ownDevice()).lines.isEmpty());
    // The reload came before the success sound and the message.
    QVERIFY(m_order->onlineCartItems->isEmpty());
    QCOMPARE(m_server->requests().value(1).endpoint, u"/loadCart"_s);
    QCOMPARE(m_ui.events, QStringList({u"sound success"_s, greenBar(u"Cart cleared"_s)}));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsTo(u"/ActiveTables"_s).size(), 1, 10000);
}

void TestOrderChanges::clearFailures_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QString>("text");
    // A refusal that brings a text shows that text; the fixed one is for replies without any.
    QTest::newRow("refused with a text") << FakeFault::withBody(R"({"code":2,"msg":"Table is being paid"})")
                                         << u"Table is being paid"_s;
    QTest::newRow("refused without a text: no final full stop")
        << FakeFault::withBody(R"({"code":2,"msg":""})") << clearFailed.chopped(1);
    QTest::newRow("status 500") << FakeFault::withStatus(500) << clearFailed;
    QTest::newRow("no connection") << FakeFault::dropped() << clearFailed;
}

// The seeded line must still be on the server afterwards, and with a single request on record no
// reload was made either.
void TestOrderChanges::clearFailures()
{
    QFETCH(FakeFault, fault);
    QFETCH(QString, text);
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 1, 4.5)});
    m_server->addFault(u"/clearCart"_s, fault);
    awaitTask(m_order->clearOnlineCart(m_ui, QString()));
    QCOMPARE(m_ui.events, QStringList({u"sound failure"_s, bar(text)}));
    QCOMPARE(serverCart(ownDevice()).lines.size(), 1);
    QCOMPARE(m_server->requests().size(), 1);
}

// Unlike clearOnlineCart(), this call empties the local state first and clears the server's cart
// in the background. The order id and the placed order's data are filled in to show that they are
// not part of what is reset.
void TestOrderChanges::resetEmptiesAtOnce()
{
    OrderProvider& order = *m_order;
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 1, 4.5)});
    loadedLine(0);
    order.cartItemList.append(CartItem {});
    order.cartTotalPrice = 4.5;
    order.placedOrderData.timezone = u"Pacific/Auckland"_s;
    order.orderId = u"1051"_s;
    order.resetCart(m_ui, QString());
    QVERIFY(order.onlineCartItems->isEmpty());
    QVERIFY(order.cartItemList.isEmpty());
    QCOMPARE(order.cartTotalPrice, 0.0);
    QCOMPARE(order.orderTotalModel, OrderTotalModel {});
    // The placed order stays for its receipt.
    QCOMPARE(order.orderId, u"1051"_s);
    QCOMPARE(order.placedOrderData.timezone, u"Pacific/Auckland"_s);
    // Still there: the call has returned, and the server has had no chance to act yet. It proves
    // that the local lists were emptied without waiting for an answer.
    QCOMPARE(serverCart(ownDevice()).lines.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(serverCart(ownDevice()).lines.isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_ui.events, QStringList({u"sound success"_s, greenBar(u"Cart cleared"_s)}), 10000);
}

// Vouchers and points --------------------------------------------------------------------------

void TestOrderChanges::voucherAndPointsQueries_data()
{
    // The column tail holds the pairs that follow the seven common ones, and the last two columns
    // what the voucher and the points field contain afterwards.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("tableId");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<DecodedPairs>("tail");
    QTest::addColumn<QString>("voucherAfter");
    QTest::addColumn<QString>("pointsAfter");
    QTest::newRow("apply: the trimmed code, no table")
        << 0 << QString() << u"/applyVoucher"_s << DecodedPairs {{u"voucher_name"_s, u"SPRING5"_s}} << QString()
        << u"25"_s;
    QTest::newRow("apply with a free table: its id last")
        << 0 << u"7"_s << u"/applyVoucher"_s
        << DecodedPairs {{u"voucher_name"_s, u"SPRING5"_s}, {u"table_number"_s, u"7"_s}} << QString() << u"25"_s;
    QTest::newRow("remove") << 1 << QString() << u"/removeVoucher"_s << DecodedPairs {} << QString() << u"25"_s;
    // A voucher typed but not yet applied survives the redemption, spaces included, while the
    // points field is emptied because its value has been used.
    QTest::newRow("redeem: the points and the customer; the voucher field stays")
        << 2 << u"7"_s << u"/applyRedeemPoints"_s
        << DecodedPairs {{u"points"_s, u"25"_s}, {u"client_id"_s, u"c-1"_s}, {u"table_number"_s, u"7"_s}}
        << u" SPRING5 "_s << QString();
    QTest::newRow("undo points: empty points; the voucher field empties, the points field stays")
        << 3 << QString() << u"/removePoints"_s << DecodedPairs {{u"points"_s, u""_s}, {u"client_id"_s, u"c-1"_s}}
        << QString() << u"25"_s;
}

// Both fields are filled before each action, so the test sees which of them the action empties and
// which it leaves. The customer is set because the points requests name a client.
void TestOrderChanges::voucherAndPointsQueries()
{
    QFETCH(int, action);
    QFETCH(QString, tableId);
    QFETCH(QString, endpoint);
    QFETCH(DecodedPairs, tail);
    QFETCH(QString, voucherAfter);
    QFETCH(QString, pointsAfter);
    OrderProvider& order = *m_order;
    if (!tableId.isEmpty())
        selectFreeTable(tableId, u"Table "_s + tableId);
    m_customers->selectedCustomer.client_id = u"c-1"_s;
    // The spaces around the code show the trimming: the request has to carry "SPRING5".
    order.voucherController.setText(u" SPRING5 "_s);
    order.pointsController.setText(u"25"_s);
    QSignalSpy changes(&order, &OrderProvider::changed);
    runCartAction(action, u"25"_s);
    const RecordedRequest request = m_server->requests().value(0);
    QCOMPARE(request.endpoint, endpoint);
    DecodedPairs expected {{u"pos_keys"_s, m_user.pos_key}, {u"merchant_id"_s, m_user.merchant_id},
        {u"pos_user_id"_s, u"17"_s}, {u"device_id"_s, ownDevice()}, {u"device_uiid"_s, ownDevice()},
        {u"device_platform"_s, u"ios"_s}, {u"code_version"_s, u"2.3"_s}};
    expected += tail;
    // The complete query is compared, order and values included, so a stray or misplaced key fails
    // here.
    QCOMPARE(request.query, expected);
    QVERIFY(request.rawBody.isEmpty());
    QCOMPARE(order.voucherController.text(), voucherAfter);
    QCOMPARE(order.pointsController.text(), pointsAfter);
    QVERIFY(changes.count() > 0);
    // The popup is closed in every case.
    QVERIFY(m_ui.openPopups.isEmpty());
}

// Goes through all four actions on one cart so that each total builds on the last: 2 x 10 = 20,
// the voucher takes 5 to 15, 30 points take 3 to 12, undoing them gives 15 and removing the
// voucher 20 again.
void TestOrderChanges::voucherAndPointsChangeTheTotalsBeforeTheMessage()
{
    OrderProvider& order = *m_order;
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 2, 10)});
    loadedLine(0);
    QCOMPARE(order.orderTotalModel.total.value_or(-1), 20.0);
    m_customers->selectedCustomer.client_id = u"c-1"_s;

    order.voucherController.setText(u"spring5"_s);
    // What the screen showed when the new total arrived.
    QStringList eventsAtNewTotal;
    // Notes the events at the first signal that finds the new total, which tells the order of
    // things on the screen. The check for an empty list keeps later signals with the same total
    // from overwriting it.
    QObject::connect(&order, &OrderProvider::changed, &order, [&] {
        if (eventsAtNewTotal.isEmpty() && order.orderTotalModel.total.value_or(-1) == 15.0)
            eventsAtNewTotal = m_ui.events;
    });
    awaitTask(order.applyVoucher(m_ui));
    QCOMPARE(m_ui.events,
        QStringList({u"popup 1 open"_s, u"popup 1 closed"_s, u"sound success"_s, greenBar(u"Voucher applied"_s)}));
    QCOMPARE(order.orderTotalModel.total.value_or(-1), 15.0);
    // Only the opening of the popup had happened, so the reload is applied behind the popup,
    // before it closes and before the sound and the message.
    QCOMPARE(eventsAtNewTotal, QStringList({u"popup 1 open"_s}));
    QCOMPARE(m_server->requests().value(1).endpoint, u"/loadCart"_s);

    m_ui.events.clear();
    awaitTask(order.redeemPoints(m_ui, u"30"_s));
    QCOMPARE(m_ui.events,
        QStringList({u"popup 2 open"_s, u"popup 2 closed"_s, u"sound success"_s, greenBar(u"Points redeemed"_s)}));
    QCOMPARE(order.orderTotalModel.total.value_or(-1), 12.0);
    // The customer starts with 120 points and 30 are taken; undoing has to give them back.
    QCOMPARE(m_server->merchant().customers[0].points, 90);

    m_ui.events.clear();
    awaitTask(order.removeRedeemPoints(m_ui));
    QCOMPARE(m_ui.events,
        QStringList({u"popup 3 open"_s, u"popup 3 closed"_s, u"sound success"_s, greenBar(u"Points redeem undone"_s)}));
    QCOMPARE(order.orderTotalModel.total.value_or(-1), 15.0);
    QCOMPARE(m_server->merchant().customers[0].points, 120);

    m_ui.events.clear();
    awaitTask(order.removeVoucher(m_ui));
    QCOMPARE(m_ui.events.last(), greenBar(u"Voucher removed"_s));
    QCOMPARE(order.orderTotalModel.total.value_or(-1), 20.0);
}

void TestOrderChanges::voucherAndPointsFailures_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<std::optional<FakeFault>>("fault");
    QTest::addColumn<QString>("text");
    const std::optional<FakeFault> none;
    // No fault is needed: the server itself refuses the code WINTER that the test types in.
    QTest::newRow("a voucher the server does not know: its text") << 0 << none << u"Voucher code WINTER is not valid"_s;
    QTest::newRow("apply, status 500") << 0 << std::optional(FakeFault::withStatus(500))
                                       << u"Something went wrong while applying the voucher. Please check internet "
                                          u"connectivity & try again."_s;
    QTest::newRow("remove, no connection") << 1 << std::optional(FakeFault::dropped())
                                           << u"Something went wrong while removing the voucher. Please check "
                                              u"internet connectivity & try again."_s;
    // The test asks for 500 points while the customer has 120, and the server's text is passed on.
    QTest::newRow("redeem more points than the customer has") << 2 << none << u"You have only 120 points"_s;
    // Success by its code, but without a message the reply counts as failed and gives the fixed
    // text.
    QTest::newRow("redeem, msg missing") << 2 << std::optional(FakeFault::withBody(R"({"code":1})"))
                                         << u"Something went wrong while redeeming points. Please check internet "
                                            u"connectivity & try again."_s;
    QTest::newRow("undo, status 404") << 3 << std::optional(FakeFault::withStatus(404))
                                      << u"Something went wrong while undoing the redeemed points. Please check "
                                         u"internet connectivity & try again."_s;
}

// Covers all four actions with one comparison, since they share the sequence: the popup opens, it
// closes, and only then come the failure sound and the bar.
void TestOrderChanges::voucherAndPointsFailures()
{
    QFETCH(int, action);
    QFETCH(std::optional<FakeFault>, fault);
    QFETCH(QString, text);
    OrderProvider& order = *m_order;
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 2, 10)});
    m_customers->selectedCustomer.client_id = u"c-1"_s;
    order.voucherController.setText(u"WINTER"_s);
    order.pointsController.setText(u"500"_s);
    // In the order of the action numbers used by runCartAction().
    const QString endpoints[] = {u"/applyVoucher"_s, u"/removeVoucher"_s, u"/applyRedeemPoints"_s, u"/removePoints"_s};
    if (fault)
        m_server->addFault(endpoints[action], *fault);
    runCartAction(action, u"500"_s);
    QCOMPARE(m_ui.events, QStringList({u"popup 1 open"_s, u"popup 1 closed"_s, u"sound failure"_s, bar(text)}));
    // No reload after a failure; the field of the operation is emptied all the same.
    QCOMPARE(m_server->requests().size(), 1);
    // Redeeming empties the points field; the other three actions, undoing points included, empty
    // the voucher field.
    QCOMPARE((action == 2 ? order.pointsController : order.voucherController).text(), QString());
}

// The reply says success but its details cannot be read as expected. As the points are already
// spent on the server, treating this as a failure would invite a second redemption, so the message
// and the reload must come as usual.
void TestOrderChanges::redeemedPointsWithUnreadableDetailsStillReload()
{
    OrderProvider& order = *m_order;
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 2, 10)});
    m_customers->selectedCustomer.client_id = u"c-1"_s;
    // The server carries the request out first and only its reply is replaced. Without
    // afterHandling() the customer's points would not be expected to change.
    m_server->addFault(u"/applyRedeemPoints"_s,
        FakeFault::withBody(R"({"code":1,"msg":"Points redeemed","details":{"points_amount":"3.0"}})").afterHandling());
    awaitTask(order.redeemPoints(m_ui, u"30"_s));
    // The server took the points: the cart shows them and the redemption is not offered again as failed.
    QCOMPARE(m_server->merchant().customers[0].points, 90);
    // From the reloaded cart: 2 x 10 less the 3 that 30 points are worth.
    QCOMPARE(order.orderTotalModel.total.value_or(-1), 17.0);
    QCOMPARE(m_ui.events,
        QStringList({u"popup 1 open"_s, u"popup 1 closed"_s, u"sound success"_s, greenBar(u"Points redeemed"_s)}));
}

void TestOrderChanges::changeWhoseReloadReadsAnotherTable_data()
{
    QTest::addColumn<bool>("removal");
    QTest::newRow("count change") << false;
    QTest::newRow("removal") << true;
}

// A waiter changes a line of Table 7 and picks Patio 8 before the change answers: the change's
// reload reads Patio 8's cart, and answers before Patio 8's own load, which is then dropped as
// older. Patio 8's lines must take the place of Table 7's, not lend them their counts.
void TestOrderChanges::changeWhoseReloadReadsAnotherTable()
{
    // Each of the two changes starts its own reload, so both have to cope with the switch of
    // tables.
    QFETCH(bool, removal);
    signIn(u"waiter.bob"_s);
    m_server->merchant().items.append({u"43"_s, u"3"_s, u"Cortado"_s, u"2.00"_s, u"0"_s, false});
    // Both tables use the row ids "0" and "1" and have two lines each. Lines matched by row id
    // alone would look the same, so the items and the counts of 5 and 7 are what tells the carts
    // apart.
    seedCart(ownDevice(), u"7"_s, {serverLine(u"0"_s, u"41"_s, 1, 4.5), serverLine(u"1"_s, u"42"_s, 1, 3)});
    seedCart(ownDevice(), u"8"_s, {serverLine(u"0"_s, u"43"_s, 5, 2), serverLine(u"1"_s, u"50"_s, 7, 10)});
    selectFreeTable(u"7"_s, u"Table 7"_s);
    awaitTask(m_order->loadCart(m_ui, {.shouldShowLoading = false}));
    QCOMPARE(m_order->onlineCartItems->size(), 2);

    const OnlineCartItem line = m_order->onlineCartItems->at(removal ? 1 : 0);
    if (removal) {
        // The 300 ms leave time to switch tables while the removal is still unanswered.
        m_server->addFault(u"/removeCartItem"_s, FakeFault::delayed(300ms));
        startAndLogFailure(m_order->removeCartItemOnline(m_ui, 1, line.row_id, u"7"_s), u"removal"_s);
        // The server must have received the change before the table is switched, so that it is
        // sent for Table 7.
        QTRY_VERIFY(!m_server->requestsTo(u"/removeCartItem"_s).isEmpty());
    } else {
        m_server->addFault(u"/addToCart"_s, FakeFault::delayed(300ms));
        startAndLogFailure(
            m_order->updateCartItemCountOnline(u"3"_s, m_ui, 0, true, u"41"_s, line, line.row_id, u"7"_s), u"step"_s);
        QTRY_VERIFY(!m_server->requestsTo(u"/addToCart"_s).isEmpty());
    }
    // Set after the change was sent and before the load of Patio 8, so that load is the one held
    // for 1500 ms. The change is answered after about 300 ms, and its reload overtakes the waiting
    // load.
    m_server->addFault(u"/loadCart"_s, FakeFault::delayed(1500ms));
    selectFreeTable(u"8"_s, u"Patio 8"_s);
    // Started without waiting, as the two loads have to overlap.
    startAndLogFailure(m_order->loadCart(m_ui, {.tableNo = u"8"_s}), u"Patio 8"_s);
    // The limit of 5000 ms leaves room for the load that is held back, which must have been
    // answered too before the lines are read.
    QVERIFY(requestsSettled(*m_api, 5000));

    QStringList shown;
    for (const OnlineCartItem& item : *m_order->onlineCartItems)
        shown << item.item_id + u" x"_s + QString::number(item.qty);
    // Items and counts are checked together: "43 x1" would mean that the new line had taken over
    // the count of Table 7's first row.
    QCOMPARE(shown, (QStringList {u"43 x5"_s, u"50 x7"_s}));
    // The second list must have been replaced in step with the one shown.
    QCOMPARE(m_order->onlineCartItemsLocalVar->size(), 2);
}

// Runs the tests with a core application, so no display is needed. The class with its Q_OBJECT
// macro is defined in this source file, which is why the generated moc file is included at the
// end.
QTEST_GUILESS_MAIN(TestOrderChanges)
#include "tst_order_changes.moc"
