// Adding to the server cart and loading it, against the fake merchant server over real TLS on
// loopback, with the signed-in user in a real box store and a Ui that records what it is asked.

#include "order_engine_fixture.h"
#include "model/number_text.h"
#include "net/api_request.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Three texts keep apart how an add can fail. This one is for a failed status or a readable reply
// that is neither a success nor a refusal with its own text. "caught" is for a fixed-price add
// whose reply cannot be read or whose connection drops, and "variableCaught" for the same on a
// variable-price add.
const QString generic
    = u"Something went wrong while adding item to cart. Please check internet connectivity & try again."_s;
const QString caught = u"Something went wrong. Please check internet connectivity & try again."_s;
const QString variableCaught = u"Something went wrong wile adding variable priced item to cart. Please check "
                               u"internet connectivity & try again."_s;
const QString loadFailed
    = u"Something went wrong while loading the cart. Please check internet connectivity & try again."_s;
const QString activeLoadFailed
    = u"Something went wrong while loading active table's cart. Please check internet connectivity & try again."_s;

// The flat white as the product details hold it: two sizes and one add-on group.
ItemDetailsModel flatWhite()
{
    ItemDetailsModel item;
    item.item_id = u"41"_s;
    item.item_name = u"Flat white"_s;
    item.photo = u"flat-white.png"_s;
    // Taken off the unit price by the server: 4.50 less 0.5 gives the 4.0 seen after a reload. For
    // a count of 2 the discount total is 1.0.
    item.discount = u"0.5"_s;
    // Large stands first in the list but has size_id 2. The form sends price, size and size_id
    // joined by bars, "4.50|Large|2", so a mix-up of position and id would show.
    Price large;
    large.price = u"4.50"_s;
    large.size = u"Large"_s;
    large.size_id = 2;
    Price small;
    small.price = u"3.50"_s;
    small.size = u"Small"_s;
    small.size_id = 1;
    item.prices = QList<Price> {large, small};
    AddonItem milk;
    milk.subcat_id = u"12"_s;
    milk.require_addons = u"2"_s;
    SubItem oat;
    oat.sub_item_id = u"5"_s;
    oat.price = u"0.80"_s;
    oat.sub_item_name = u"Oat milk"_s;
    milk.sub_item = QList<SubItem> {oat};
    item.addon_item = QList<AddonItem> {milk};
    return item;
}

// Sold by amount: 100 units cost 10, so 250 units cost 10 x 250 / 100 = 25.0. With the discount of
// 2 added back, the price in the add form is 27.0.
ItemDetailsModel cheese()
{
    ItemDetailsModel item;
    item.item_id = u"50"_s;
    item.item_name = u"Cheese by weight"_s;
    item.discount = u"2"_s;
    Price kg;
    kg.price = u"10"_s;
    kg.discount_price = 0.0;
    kg.size = u"1 kg"_s;
    kg.size_id = 3;
    kg.variableprice = u"100"_s;
    item.prices = QList<Price> {kg};
    return item;
}

// A "/loadCart" reply with these lines under details.data.item, written as given.
QByteArray cartBody(const QByteArray& items, const QByteArray& curr = "&#36;")
{
    // The items are spliced in unchecked, so a caller can pass a list, an object or something that
    // is neither. The totals stay at 9.0 whatever the items are. Some failure rows replace
    // fragments of this text, such as the total or the "cart_details" key, and a fragment spelled
    // differently here would leave their body intact.
    return R"({"code":1,"msg":"OK","details":{"data":{"item":)" + items
        + R"(,"total":{"subtotal":9.0,)"
          R"("taxable_total":9.0,"delivery_charges":0,"total":9.0,"tax":"0","tax_label":"Tax","tax_amt":"0","curr":")"
        + curr
        + R"(","mid":"4471","discounted_amount":0,"merchant_discount_amount":0,"merchant_packaging_charge":0,)"
          R"("less_voucher":0,"voucher_type":"","tips":"0","tips_percent":"0","cart_tip_percentage":"0",)"
          R"("pts_redeem_amt":0,"voucher_value":"","voucher_types":"","calculation_method":1,"pts_redeem_amt_orig":0,)"
          R"("less_voucher_orig":0,"service_fee":0}},"cart_details":{"created_by":"17","created_id":"17",)"
          R"("table_number":"","table_name":"","device_platform":"","cart_count":"2","voucher_details":null,)"
          R"("street":"","city":"","state":"","zipcode":"","delivery_instruction":"","location_name":"",)"
          R"("contact_phone":"","date_modified":"2024-05-01 18:30:00","tips":0,"points_earn":"0","points_apply":"0",)"
          R"("points_amount":"0","country_code":"NZ","delivery_fee":"0","min_delivery_order":"0","delivery_lat":"",)"
          R"("delivery_long":"","save_address":"0","distance":"","distance_unit":"","state_id":"","city_id":"",)"
          R"("area_id":"","cart_subtotal":"9.0","remove_tip":"0","merchant_id":"4471"}}})";
}

// "extra" goes in front of item_name and has to end with its own comma, as in "row_id":"17", or
// the object is not valid JSON. Left empty, the line carries no row_id at all.
QByteArray lineJson(const QByteArray& itemId, const QByteArray& extra = {})
{
    return R"({"item_id":")" + itemId + R"(",)" + extra
        + R"("item_name":"Flat white","size_words":"Large","size_id":2,"qty":"2","variable_price":"",)"
          R"("normal_price":4.5,"discounted_price":4.5,"discount":"0","promo_id":null,"order_notes":"",)"
          R"("cooking_ref":"","ingredients":"","non_taxable":"0","category_id":"3","category_name":"Coffee",)"
          R"("size_name_trans":"","cooking_name_trans":""})";
}

// Reads through the shared list handle and keeps the order, so a comparison covers the number of
// lines, their ids and their places together.
QStringList rowIds(const CartLines& lines)
{
    QStringList ids;
    for (const OnlineCartItem& line : *lines)
        ids << line.row_id;
    return ids;
}

// Repeated keys are kept, so a key sent twice shows up as a difference from the expected list.
QStringList keysOf(const DecodedPairs& pairs)
{
    QStringList keys;
    for (const auto& pair : pairs)
        keys << pair.first;
    return keys;
}

} // namespace

// Lets the data tables hold these two types. As specialisations of a Qt template they cannot be
// declared inside the unnamed namespace.
Q_DECLARE_METATYPE(PlatformProfile)
Q_DECLARE_METATYPE(FakeFault)

class TestOrderCart : public QObject, public OrderEngineFixture
{
    Q_OBJECT

private slots:
    // Runs before each row as well as before each plain test, so the rows of a table start from a
    // newly set up server, user and provider.
    void init();
    void cleanup();

    void addAndReloadQueriesByRoleAndTable_data();
    void addAndReloadQueriesByRoleAndTable();
    void addFormBytes();
    void addonFieldsFollowTheChoiceOrder();
    void variableAddForm();
    void noPlatformWordOnAnyPlatform_data();
    void noPlatformWordOnAnyPlatform();
    void successRecordsTheLineAndReloadsWithoutWaiting();
    void successWhoseReloadFailsKeepsTheLine();
    void variableSuccessClearsTheQuantity();
    void refusedWithoutATable_data();
    void refusedWithoutATable();
    void addReplies_data();
    void addReplies();
    void addedLineUnreadableStillReloads();
    void tableActiveOnAnotherTillRefreshesTheTables();

    void loadTableRule_data();
    void loadTableRule();
    void loadRefusedWithoutTableMakesNoRequest_data();
    void loadRefusedWithoutTableMakesNoRequest();
    void loadFillsTheCart();
    void rowIdsFromArrayOrObject_data();
    void rowIdsFromArrayOrObject();
    void emptyCartIsSilent_data();
    void emptyCartIsSilent();
    void refusalShowsTheServerText();
    void mergeAfterCountChange();
    void mergeWithOtherLinesTakesTheFreshCart();
    void mergeAfterRemoval();
    void plainLoadSharesTheListWithThePrintCopy();
    void loadFailures_data();
    void loadFailures();
    void olderReplyDoesNotOverwriteNewer();
    void loadsOutAtSignOutChangeNothing();

    void activeCartByRole_data();
    void activeCartByRole();
    void activeCartOfAnotherDevice();
    void activeCartFailures_data();
    void activeCartFailures();

private:
    // Configures the flat white: Large, count 2, oat milk.
    void configureFlatWhite();
    void addFlatWhite(const QString& notes = {});
    void waitForReload();
};

void TestOrderCart::init()
{
    setUp();
}

void TestOrderCart::cleanup()
{
    tearDown();
}

// Takes the provider through the steps of configuring an item. The catalogue's details are set
// first, as the add-on call below names its group and choice by index only. The outcome is 4.50 x
// 2 + 0.80 = 9.8, the price that several tests expect to find configured.
void TestOrderCart::configureFlatWhite()
{
    OrderProvider& order = *m_order;
    m_catalogue->itemDetails = flatWhite();
    order.clearVariablesForNewItem();
    // Starts at 1, and the call with true further down raises it to the 2 that the form sends as
    // qty.
    order.orderCartItemCount.insert(u"41"_s, 1);
    order.selectItemDeal(u"Large $4.50"_s, u"Large"_s, u"4.50"_s, u"41"_s);
    order.updatingOrderCartItemCount(true, u"41"_s);
    // The arguments are the group's index, the choice's index, the count and the price: first
    // group, first choice, one portion at 0.80.
    order.selectAddonItemIndexSaving(0, 0, 1, u"0.80"_s, m_ui);
}

// Passes on what configureFlatWhite() left in the provider, so that has to run first. It returns
// when the add has ended, while the reload it started may still be under way. Call waitForReload()
// before looking at the server's cart. The id of the free table is empty when none is chosen.
void TestOrderCart::addFlatWhite(const QString& notes)
{
    OrderProvider& order = *m_order;
    awaitTask(order.addToCart(u"3"_s, m_ui, order.selectedCookingRef, m_ui, u"41"_s, notes,
        QString::number(order.orderCartItemCount.value(u"41"_s)), order.selectedItemDealSize,
        m_tables->selectedInactiveTable.id, {.selectedItem = flatWhite()}));
}

// isAdding stays on from a successful add until its reload has ended, so waiting for it to go off
// covers both. A timeout marks the test as failed but returns from this helper alone, and the
// caller carries on with its next line.
void TestOrderCart::waitForReload()
{
    QTRY_VERIFY_WITH_TIMEOUT(!m_order->isAdding, 10000);
}

// Adding ---------------------------------------------------------------------------------

void TestOrderCart::addAndReloadQueriesByRoleAndTable_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("freeTable");
    QTest::addColumn<QString>("activeTable");
    QTest::addColumn<QString>("addEndpoint");
    QTest::addColumn<QByteArray>("addQuery");
    QTest::addColumn<QString>("loadEndpoint");
    QTest::addColumn<QByteArray>("loadQuery");

    // The device id is the computer name, an underscore and the user's id, here with a space as
    // %20 and a plus as %2B. The cashier has id 17 and the waiter 23, so two users of one till
    // have different device ids.
    const QByteArray device = "&device_id=till%201%2Bfront.shop_17&device_uiid=till%201%2Bfront.shop_17";
    const QByteArray cashier = "pos_keys=pk-cashier%2B1e5b%2F%3D&merchant_id=4471&pos_user_id=17";
    const QByteArray waiterDevice = "&device_id=till%201%2Bfront.shop_23&device_uiid=till%201%2Bfront.shop_23";
    const QByteArray waiter = "pos_keys=pk-waiter%2B9c2d%2F%3D&merchant_id=4471&pos_user_id=23";
    const QByteArray version = "&code_version=2.3";

    QTest::newRow("cashier at the counter")
        << u"cashier.amy"_s << u""_s << u""_s << u"/addToCart"_s << cashier + device + version << u"/loadCart"_s
        << cashier + device + version;
    // The place of table_number differs between the two requests: in the add it follows
    // pos_user_id, in the load it comes last, after code_version.
    QTest::newRow("cashier with a free table")
        << u"cashier.amy"_s << u"7"_s << u""_s << u"/addToCart"_s << cashier + "&table_number=7" + device + version
        << u"/loadCart"_s << cashier + device + version + "&table_number=7";
    QTest::newRow("cashier continuing an active table")
        << u"cashier.amy"_s << u"8"_s << u"8"_s << u"/addToCart_cashier"_s
        << cashier + "&table_number=8" + device + version << u"/loadCart_cashier"_s
        << cashier + device + version + "&table_number=8";
    // The add names no table here because that field follows the free table alone, while the
    // reload falls back to the active table and asks for 8.
    QTest::newRow("cashier with only an active table")
        << u"cashier.amy"_s << u""_s << u"8"_s << u"/addToCart_cashier"_s << cashier + device + version
        << u"/loadCart_cashier"_s << cashier + device + version + "&table_number=8";
    QTest::newRow("waiter with a free table")
        << u"waiter.bob"_s << u"7"_s << u""_s << u"/addToCart"_s << waiter + "&table_number=7" + waiterDevice + version
        << u"/loadCart"_s << waiter + waiterDevice + version + "&table_number=7";
    // An active table sends the waiter's add to the cashier endpoint too, but the reload of a
    // waiter stays on the plain one. The free table 7 is the one named in both.
    QTest::newRow("waiter with a free and an active table")
        << u"waiter.bob"_s << u"7"_s << u"8"_s << u"/addToCart_cashier"_s
        << waiter + "&table_number=7" + waiterDevice + version << u"/loadCart"_s
        << waiter + waiterDevice + version + "&table_number=7";
}

void TestOrderCart::addAndReloadQueriesByRoleAndTable()
{
    QFETCH(QString, username);
    QFETCH(QString, freeTable);
    QFETCH(QString, activeTable);
    QFETCH(QString, addEndpoint);
    QFETCH(QByteArray, addQuery);
    QFETCH(QString, loadEndpoint);
    QFETCH(QByteArray, loadQuery);

    signIn(username);
    const auto tableName = [](const QString& id) { return id == u"7" ? u"Table 7"_s : u"Patio 8"_s; };
    if (!freeTable.isEmpty())
        selectFreeTable(freeTable, tableName(freeTable));
    if (!activeTable.isEmpty()) {
        selectActiveTable(activeTable, tableName(activeTable));
        // The active table's order was started on the waiter's tablet.
        seedCart(u"tablet-2_23"_s, activeTable, {serverLine(u"0"_s, u"41"_s, 1, 4.5)});
    }
    configureFlatWhite();
    addFlatWhite();
    waitForReload();

    const QList<RecordedRequest> requests = m_server->requests();
    // Exactly two requests, the add and then its reload. A third, or the reverse order, fails here
    // before the contents are compared.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].endpoint, addEndpoint);
    // Compared as raw bytes, so the order of the fields and the way they are escaped are both part
    // of what is fixed.
    QCOMPARE(requests[0].rawQuery, addQuery);
    QCOMPARE(requests[1].endpoint, loadEndpoint);
    QCOMPARE(requests[1].rawQuery, loadQuery);
    QVERIFY(requests[1].rawBody.isEmpty());
    QVERIFY(!m_order->onlineCartItems->isEmpty());
}

void TestOrderCart::addFormBytes()
{
    // The notes below hold the characters that mean something in a form body. In the body a space
    // becomes a plus and a plus becomes %2B, while the query strings of the same requests write a
    // space as %20.
    configureFlatWhite();
    m_order->selectItemCookingRef(u"Extra hot"_s);
    addFlatWhite(u"no ice & extra + hot #1 = 100%"_s);

    const RecordedRequest add = m_server->requestsTo(u"/addToCart"_s).value(0);
    QCOMPARE(add.contentType, "application/x-www-form-urlencoded; charset=utf-8"_ba);
    // The last line of the body is the add-on: group 12, choice 0, sent as id, price and name
    // joined by bars, then its count and the group's require_addons value. "row" is empty for this
    // newly added line.
    QCOMPARE(add.rawBody,
        "item_id=41&category_id=3&cooking_ref=Extra+hot&qty=2&price=4.50%7CLarge%7C2&two_flavors=0"
        "&notes=no+ice+%26+extra+%2B+hot+%231+%3D+100%25&row="
        "&sub_item%5B12%5D%5B0%5D=5%7C0.80%7COat+milk&addon_qty%5B12%5D%5B0%5D=1&require_addon_12=2"_ba);
    QCOMPARE(add.formValue(u"notes"_s), u"no ice & extra + hot #1 = 100%"_s);
    // The reload is still out at this point. Waiting for it keeps it from running on into the
    // cleanup.
    waitForReload();
}

// Fixes how chosen add-ons are numbered in the form: by the order in which they were chosen, not
// by their place in the item. It also covers a choice without a price, two groups sharing an id
// and a group without an id.
void TestOrderCart::addonFieldsFollowTheChoiceOrder()
{
    ItemDetailsModel item = flatWhite();
    AddonItem first;
    first.subcat_id = u"12"_s;
    first.require_addons = u""_s;
    QList<SubItem> choices;
    // Oat has no price at all, which is different from a price of zero. It is expected to go out
    // as the word null between the bars: "5|null|Oat".
    for (const auto& [id, price, name] : {std::tuple {u"5"_s, std::optional<QString>(), u"Oat"_s},
             std::tuple {u"6"_s, std::optional<QString>(u"0.5"_s), u"Soy"_s},
             std::tuple {u"7"_s, std::optional<QString>(u"1.0"_s), u"Almond"_s}}) {
        SubItem choice;
        choice.sub_item_id = id;
        choice.price = price;
        choice.sub_item_name = name;
        choices << choice;
    }
    first.sub_item = choices;
    AddonItem second;
    second.subcat_id = u"13"_s;
    SubItem shot;
    shot.sub_item_id = u"9"_s;
    shot.price = u"1.5"_s;
    shot.sub_item_name = u"Extra shot"_s;
    second.sub_item = QList<SubItem> {shot};
    // A third group under the first one's id, and a fourth whose choice was taken back.
    AddonItem sameId = first;
    // Gets no subcat_id, which is why its key reads require_addon_null in the expected form.
    AddonItem emptied;
    emptied.sub_item = QList<SubItem> {shot};
    item.addon_item = QList<AddonItem> {first, second, sameId, emptied};
    m_catalogue->itemDetails = item;

    OrderProvider& order = *m_order;
    order.orderCartItemCount.insert(u"41"_s, 1);
    order.selectItemDeal(u"Large"_s, u"Large"_s, u"4.50"_s, u"41"_s);
    // Almond is third in the group but chosen first, so it takes number 0. Oat, first in the group
    // and chosen second, takes number 1.
    order.selectAddonItemIndexSaving(0, 2, 1, u"1.0"_s, m_ui);
    order.selectAddonItemIndexSaving(0, 0, 2, QString(), m_ui);
    order.selectAddonItemIndexSaving(1, 0, 1, u"1.5"_s, m_ui);
    // Soy, in the group that repeats id 12, would be sub_item[12][0] again. That key is already
    // taken by Almond, so neither Soy nor its count of 3 appears in the form.
    order.selectAddonItemIndexSaving(2, 1, 3, u"0.5"_s, m_ui);
    order.selectAddonItemIndexSaving(3, 0, 1, u"1.5"_s, m_ui);
    // The same call a second time takes the choice back. The group is left without choices and
    // sends nothing but its require_addon field.
    order.selectAddonItemIndexSaving(3, 0, 1, u"1.5"_s, m_ui);
    awaitTask(order.addToCart(
        u"3"_s, m_ui, QString(), m_ui, u"41"_s, QString(), u"1"_s, u"Large"_s, QString(), {.selectedItem = item}));

    const RecordedRequest add = m_server->requestsTo(u"/addToCart"_s).value(0);
    // The first eight fields are fixed in number and order, and the add-on fields start at
    // position 8. This is what lets the rest be compared through mid(8).
    QCOMPARE(keysOf(add.form.first(8)),
        QStringList({u"item_id"_s, u"category_id"_s, u"cooking_ref"_s, u"qty"_s, u"price"_s, u"two_flavors"_s,
            u"notes"_s, u"row"_s}));
    QCOMPARE(add.formValue(u"price"_s), u"4.50|Large|2"_s);
    const DecodedPairs expected {
        {u"sub_item[12][0]"_s, u"7|1.0|Almond"_s},
        {u"addon_qty[12][0]"_s, u"1"_s},
        {u"sub_item[12][1]"_s, u"5|null|Oat"_s},
        {u"addon_qty[12][1]"_s, u"2"_s},
        {u"require_addon_12"_s, u""_s},
        {u"sub_item[13][0]"_s, u"9|1.5|Extra shot"_s},
        {u"addon_qty[13][0]"_s, u"1"_s},
        {u"require_addon_13"_s, u""_s},
        // The third group's keys are the first one's: the first values stand.
        {u"require_addon_null"_s, u""_s},
    };
    QCOMPARE(add.form.mid(8), expected);
    waitForReload();
}

void TestOrderCart::variableAddForm()
{
    OrderProvider& order = *m_order;
    m_catalogue->itemDetails = cheese();
    order.clearVariablesForNewItem();
    // 250 units at 10 per 100 come to 25.0, which is checked at once because the add below passes
    // that value on.
    order.updateVariablePriceItemQuantity(250, {.item = cheese()});
    QCOMPARE(order.variablePriceItemPrice, 25.0);
    awaitTask(order.addToCartVariablePriceItem(u"5"_s, m_ui, QString(), m_ui, u"50"_s, QString(), u"250"_s, QString(),
        order.variablePriceItemPrice, {.selectedItem = cheese()}));

    const RecordedRequest add = m_server->requestsTo(u"/addToCart"_s).value(0);
    // qty and variable_price both carry the amount of 250. The price is 27.0, the configured 25.0
    // plus the discount of 2, and the reloaded line shows 25.0 again once the server has taken the
    // discount off.
    QCOMPARE(add.rawBody,
        "item_id=50&category_id=5&cooking_ref=&qty=250&price=27.0%7C1+kg%7C3&two_flavors=0&variable_price=250"
        "&notes=&row="_ba);
    waitForReload();
    // The server keeps the amount as one line of 250 units.
    QCOMPARE(m_order->onlineCartItems->size(), 1);
    QCOMPARE(m_order->onlineCartItems->first().variable_price, u"250"_s);
    QCOMPARE(m_order->onlineCartItems->first().discounted_price, 25.0);
}

// The cart requests differ here from the customer requests, which do send device_platform. The
// platform still matters for the device id, which has the computer name in front on Windows alone.
void TestOrderCart::noPlatformWordOnAnyPlatform_data()
{
    QTest::addColumn<PlatformProfile>("platform");
    QTest::addColumn<QString>("deviceId");
    QTest::newRow("windows") << PlatformProfile::WindowsDesktop << computerName + u"_17"_s;
    QTest::newRow("android") << PlatformProfile::Android << u"_17"_s;
    QTest::newRow("ios") << PlatformProfile::Ios << u"_17"_s;
    QTest::newRow("other") << PlatformProfile::Other << u"_17"_s;
}

void TestOrderCart::noPlatformWordOnAnyPlatform()
{
    QFETCH(PlatformProfile, platform);
    QFETCH(QString, deviceId);
    setPlatformProfileOverride(platform);
    configureFlatWhite();
    addFlatWhite();
    waitForReload();
    // No active table is chosen yet, so this load makes no request. That is why three are expected
    // below: the add, its reload and the second active-table load.
    awaitTask(m_order->loadActiveTableCart(m_ui));
    selectActiveTable(u"8"_s, u"Patio 8"_s);
    awaitTask(m_order->loadActiveTableCart(m_ui));

    const QList<RecordedRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), 3);
    for (const RecordedRequest& request : requests) {
        QVERIFY2(!request.queryKeys().contains(u"device_platform"_s), qPrintable(request.endpoint));
        QVERIFY(!request.formKeys().contains(u"device_platform"_s));
        QVERIFY(!request.queryKeys().contains(u"lang"_s));
        QCOMPARE(request.queryValue(u"device_id"_s), deviceId);
        QCOMPARE(request.queryValue(u"device_uiid"_s), deviceId);
    }
}

void TestOrderCart::successRecordsTheLineAndReloadsWithoutWaiting()
{
    OrderProvider& order = *m_order;
    configureFlatWhite();
    m_catalogue->selectedItemIdForColor = u"41"_s;
    // Copied before the add, because a successful add sets cartItemPrice back to 0.
    const double configured = order.cartItemPrice; // 4.50 x 2 + 0.80
    QCOMPARE(configured, 9.8);
    // A starting value other than 0 shows that the add increases the running total and does not
    // replace it: 1 + 9.8 = 10.8.
    order.cartTotalPrice = 1;
    addFlatWhite();

    // The add has ended; its reload runs on.
    QVERIFY(order.isAdding);
    QCOMPARE(order.cartItemList.size(), 1);
    const CartItem& line = order.cartItemList.first();
    // The line keeps the configured price of 9.8, before the server's discount. The reloaded cart
    // comes to 8.8 for the same item, so the two totals are not meant to agree.
    QCOMPARE(line.total_price, u"9.8"_s);
    QCOMPARE(line.item_id, u"41"_s);
    QCOMPARE(line.item_name, u"Flat white"_s);
    QCOMPARE(line.photo, u"flat-white.png"_s);
    QCOMPARE(line.discount, u"0.5"_s);
    QCOMPARE(order.cartTotalPrice, 10.8);
    // The item's discount of 0.5 times the count of 2.
    QCOMPARE(order.cartTotalDiscount, 1.0);
    QCOMPARE(m_catalogue->selectedItemIdForColor, QString());
    QCOMPARE(order.cartItemPrice, 0.0);
    QCOMPARE(order.selectedItemDealSize, QString());
    QVERIFY(order.selectedAddonItemsIndexes.isEmpty());
    QVERIFY(order.orderCartItemCount.isEmpty());
    // No sound yet: the success sound belongs to the reload and joins the list once that has
    // ended.
    QCOMPARE(m_ui.events, QStringList({u"close product details"_s}));

    waitForReload();
    QCOMPARE(m_ui.events, QStringList({u"close product details"_s, u"sound success"_s}));
    QCOMPARE(order.onlineCartItems->size(), 1);
    const OnlineCartItem& served = order.onlineCartItems->first();
    QCOMPARE(served.qty, 2);
    QCOMPARE(served.discounted_price, 4.0);
    QCOMPARE(served.sub_item.size(), 1);
    // 4.0 x 2 + 1 x 0.80, as the server's totals say too.
    QCOMPARE(order.onlineCartTotalPrice, 8.8);
    QCOMPARE(order.onlineCartTotalDiscount, 1.0);
    // value_or(-1) makes a missing total show up as -1 in the failure text, where dereferencing an
    // empty optional would be undefined.
    QCOMPARE(order.orderTotalModel.total.value_or(-1), 8.8);
    QCOMPARE(order.currencySymbol, u"$"_s);
}

void TestOrderCart::successWhoseReloadFailsKeepsTheLine()
{
    // The fault is tied to the load endpoint, so the add itself goes through. The local line and
    // its 9.8 then stay although the server's cart could not be shown.
    m_server->addFault(u"/loadCart"_s, FakeFault::withStatus(503));
    configureFlatWhite();
    addFlatWhite();
    waitForReload();
    QCOMPARE(m_order->cartItemList.size(), 1);
    QCOMPARE(m_order->cartTotalPrice, 9.8);
    QVERIFY(m_order->onlineCartItems->isEmpty());
    QCOMPARE(m_ui.events, QStringList({u"close product details"_s, u"sound failure"_s, bar(loadFailed)}));
}

void TestOrderCart::variableSuccessClearsTheQuantity()
{
    OrderProvider& order = *m_order;
    // Puts a typed amount into the field, so that the empty text and the quantity of 0 checked
    // after the add show that they were cleared.
    m_catalogue->variablePriceQuantityController.setText(u"250"_s);
    order.updateVariablePriceItemQuantity(250, {.item = cheese()});
    awaitTask(order.addToCartVariablePriceItem(
        u"5"_s, m_ui, QString(), m_ui, u"50"_s, QString(), u"250"_s, QString(), 25.0, {.selectedItem = cheese()}));
    QCOMPARE(m_catalogue->variablePriceQuantityController.text(), QString());
    QCOMPARE(m_catalogue->variablePriceQuantity, 0.0);
    QCOMPARE(order.cartItemList.size(), 1);
    QCOMPARE(order.cartItemPrice, 0.0);
    // The variable amount is kept for the next configuration to replace.
    QCOMPARE(order.variablePriceItemPrice, 25.0);
    waitForReload();
}

// The rows differ in who is signed in, whether a free table is chosen and which kind of add is
// tried. The events also fix the order: a variable-price add closes the details before it is
// refused, a fixed-price one leaves them open.
void TestOrderCart::refusedWithoutATable_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("withTable");
    QTest::addColumn<bool>("variable");
    QTest::addColumn<QStringList>("events");

    const QStringList refusal {
        u"sound failure"_s, bar(u"You need to select a table no."_s), u"popup 1 open: select table"_s};
    QTest::newRow("waiter without a free table keeps the details open")
        << u"waiter.bob"_s << u""_s << false << false << refusal;
    QTest::newRow("waiter's variable add closes the details first")
        << u"waiter.bob"_s << u""_s << false << true << QStringList {u"close product details"_s} + refusal;
    QTest::newRow("another role is refused even with a table")
        << u"waiter.bob"_s << u"Manager"_s << true << false << refusal;
    // This row expects no sound, because the events are compared as soon as the add has ended and
    // before its reload has been waited for.
    QTest::newRow("type compared lower-cased: Waiter with a table adds")
        << u"waiter.bob"_s << u"Waiter"_s << true << false << QStringList {u"close product details"_s};
}

void TestOrderCart::refusedWithoutATable()
{
    QFETCH(QString, username);
    QFETCH(QString, type);
    QFETCH(bool, withTable);
    QFETCH(bool, variable);
    QFETCH(QStringList, events);

    signIn(username, type);
    if (withTable)
        selectFreeTable(u"7"_s, u"Table 7"_s);
    configureFlatWhite();
    const double price = m_order->cartItemPrice;
    // Created after the item is configured, so notifications from the configuring do not count
    // towards the check at the end.
    QSignalSpy changes(m_order.get(), &OrderProvider::changed);
    if (variable) {
        awaitTask(m_order->addToCartVariablePriceItem(
            u"5"_s, m_ui, QString(), m_ui, u"50"_s, QString(), u"250"_s, QString(), 25.0, {.selectedItem = cheese()}));
    } else {
        addFlatWhite();
    }
    QCOMPARE(m_ui.events, events);
    // Whether the server was asked at all tells an accepted add from a refused one. The accepted
    // row stops after its reload, as the checks below describe a refusal.
    const bool added = !m_server->requests().isEmpty();
    if (added) {
        waitForReload();
        return;
    }
    QVERIFY(!m_order->isAdding);
    // A refused add keeps the configured price, so the item does not have to be configured again
    // once a table has been chosen.
    QCOMPARE(m_order->cartItemPrice, price);
    QVERIFY(m_order->cartItemList.isEmpty());
    QVERIFY(changes.count() > 0);
}

// highlightCleared records whether a reply arrived: it is true in the rows with a reply, even an
// unreadable one, and false in the two where the connection is dropped.
void TestOrderCart::addReplies_data()
{
    QTest::addColumn<QString>("itemId");
    QTest::addColumn<bool>("variable");
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("highlightCleared");

    // A delay of zero changes nothing in the answer, so these rows get the server's own reaction
    // to items 60 and 99 while the column still holds a fault.
    const FakeFault none = FakeFault::delayed(0ms);
    auto body = [](const char* json) { return FakeFault::withBody(json); };
    const QString close = u"close product details"_s;
    const QStringList genericFailure {close, u"sound failure"_s, bar(generic)};
    const QStringList caughtFailure {close, bar(caught)};

    QTest::newRow("item out of stock") << u"60"_s << false << none
                                       << QStringList {close, u"sound failure"_s, bar(u"Out of stock"_s)} << true;
    // The text decides before the code does: "Out of stock" is shown as it is even with a code of
    // 7, which otherwise would bring the generic text.
    QTest::newRow("out of stock whatever the code")
        << u"41"_s << false << body(R"({"code":7,"msg":"Out of stock"})")
        << QStringList {close, u"sound failure"_s, bar(u"Out of stock"_s)} << true;
    QTest::newRow("code 2 shows the server's text")
        << u"99"_s << false << none << QStringList {close, u"sound failure"_s, bar(u"Item not found"_s)} << true;
    QTest::newRow("code 2 with an empty text")
        << u"41"_s << false << body(R"({"code":2,"msg":""})") << genericFailure << true;
    QTest::newRow("another code and text")
        << u"41"_s << false << body(R"({"code":3,"msg":"Try later"})") << genericFailure << true;
    // Code 1 alone does not make a success. With "OK" where "Added to cart" is expected, the add
    // counts as failed and no line is recorded.
    QTest::newRow("code 1 with another text")
        << u"41"_s << false << body(R"({"code":1,"msg":"OK"})") << genericFailure << true;
    QTest::newRow("status 500") << u"41"_s << false << FakeFault::withStatus(500) << genericFailure << true;
    // The status is settled before the body is considered: this body would be a success under a
    // good status.
    QTest::newRow("status 404 with a good body")
        << u"41"_s << false << FakeFault::withStatus(404, R"({"code":1,"msg":"Added to cart"})") << genericFailure
        << true;
    QTest::newRow("code as a text") << u"41"_s << false << body(R"({"code":"1","msg":"Added to cart","post":{}})")
                                    << caughtFailure << true;
    // The type of the code comes before the text. "Out of stock" would be shown for an integer
    // code, but with 1.0 the reply counts as unreadable.
    QTest::newRow("code as 1.0") << u"41"_s << false << body(R"({"code":1.0,"msg":"Out of stock"})") << caughtFailure
                                 << true;
    QTest::newRow("msg not a text") << u"41"_s << false << body(R"({"code":2,"msg":null})") << caughtFailure << true;
    QTest::newRow("msg missing") << u"41"_s << false << body(R"({"code":2})") << caughtFailure << true;
    QTest::newRow("malformed body") << u"41"_s << false << body(R"({"code":1,"msg":"Added)") << caughtFailure << true;
    QTest::newRow("a list, not an object") << u"41"_s << false << body("[1]") << caughtFailure << true;
    QTest::newRow("dropped connection keeps the highlight")
        << u"41"_s << false << FakeFault::dropped() << caughtFailure << false;
    QTest::newRow("variable: status 500") << u"50"_s << true << FakeFault::withStatus(500) << genericFailure << true;
    // The two kinds of add differ when the body cannot be read: the fixed-price one shows its text
    // without a sound, the variable-price one plays the failure sound and has its own wording.
    QTest::newRow("variable: malformed body with its own text and a sound")
        << u"50"_s << true << body("nope") << QStringList {close, u"sound failure"_s, bar(variableCaught)} << true;
    QTest::newRow("variable: dropped connection")
        << u"50"_s << true << FakeFault::dropped() << QStringList {close, u"sound failure"_s, bar(variableCaught)}
        << false;
}

void TestOrderCart::addReplies()
{
    QFETCH(QString, itemId);
    QFETCH(bool, variable);
    QFETCH(FakeFault, fault);
    QFETCH(QStringList, events);
    QFETCH(bool, highlightCleared);

    const QString endpoint = u"/addToCart"_s;
    m_server->addFault(endpoint, fault);
    OrderProvider& order = *m_order;
    m_catalogue->selectedItemIdForColor = itemId;
    if (variable) {
        m_catalogue->itemDetails = cheese();
        order.updateVariablePriceItemQuantity(250, {.item = cheese()});
        awaitTask(order.addToCartVariablePriceItem(u"5"_s, m_ui, QString(), m_ui, itemId, QString(), u"250"_s,
            QString(), order.variablePriceItemPrice, {.selectedItem = cheese()}));
    } else {
        configureFlatWhite();
        // The id sent is the row's, while the selected item stays the flat white. The server goes
        // by the id, which is how 60 comes back as out of stock and 99 as not found.
        awaitTask(order.addToCart(u"3"_s, m_ui, QString(), m_ui, itemId, QString(), u"2"_s, u"Large"_s, QString(),
            {.selectedItem = flatWhite()}));
    }
    // What was configured before the add, 25.0 for 250 units of cheese or 9.8 for two flat whites.
    // A failed add has to leave it in place.
    const double configured = variable ? 25.0 : 9.8;

    QCOMPARE(m_ui.events, events);
    QVERIFY(!order.isAdding);
    QVERIFY(order.cartItemList.isEmpty());
    QCOMPARE(order.cartTotalPrice, 0.0);
    QCOMPARE(order.cartItemPrice, configured);
    QCOMPARE(m_catalogue->selectedItemIdForColor, highlightCleared ? QString() : itemId);
    // A failed add must not set off a reload, which would replace the shown cart although nothing
    // was added.
    QCOMPARE(m_server->requestsTo(u"/loadCart"_s).size(), 0);
}

void TestOrderCart::tableActiveOnAnotherTillRefreshesTheTables()
{
    // The waiter picked table 7 while another till was opening an order on it.
    signIn(u"waiter.bob"_s);
    // The table is chosen while it is still free, and the other till's cart appears on it
    // afterwards. In this order the provider does not know of the other order until the server
    // refuses the add.
    selectFreeTable(u"7"_s, u"Table 7"_s);
    seedCart(u"till-9_23"_s, u"7"_s, {serverLine(u"0"_s, u"41"_s, 1, 4.5)});
    configureFlatWhite();
    addFlatWhite();

    const QString refused = u"This Table is already active. You cannot add items"_s;
    QCOMPARE(m_ui.events, (QStringList {u"close product details"_s, u"sound failure"_s, bar(refused)}));
    QVERIFY(!m_order->isAdding);
    QVERIFY(m_order->cartItemList.isEmpty());
    // The refresh runs without the add waiting for it, and shows the table as active.
    QTRY_VERIFY(!m_server->requestsTo(u"/ActiveTables"_s).isEmpty());
    // Checked after the request has been seen. On its own the flag could be off simply because the
    // refresh had not started yet.
    QTRY_VERIFY(!m_tables->isLoadingActiveTables);
    QCOMPARE(m_server->requestsTo(u"/AvailableTables"_s).size(), 1);
    // The map leads from the table's id to an inner map keyed by whether the table is active. A
    // missing entry at either level yields a default record whose id is not 7, so the check fails
    // without touching missing data.
    QVERIFY(m_tables->tableStatusMap.value(u"7"_s).value(true).id == u"7"_s);
    QCOMPARE(m_server->requestsTo(u"/loadCart"_s).size(), 0);
}

// The fault replaces the reply after the server has done its work, so the line is in the server's
// cart while the reply's copy of it cannot be read. The local line is then left out, but the
// reload still has to run.
void TestOrderCart::addedLineUnreadableStillReloads()
{
    // The server took the line; the panel must show it even though the reply's copy is broken.
    m_server->addFault(u"/addToCart"_s,
        FakeFault::withBody(R"({"code":1,"msg":"Added to cart","post":{"item_id":41}})").afterHandling());
    configureFlatWhite();
    addFlatWhite();
    QCOMPARE(m_ui.events, QStringList({u"close product details"_s, bar(caught)}));
    QVERIFY(m_order->cartItemList.isEmpty());
    waitForReload();
    QCOMPARE(m_server->requestsTo(u"/loadCart"_s).size(), 1);
    QCOMPARE(m_order->onlineCartItems->size(), 1);
    // The reload after an unreadable line succeeds in silence, without the success sound that
    // follows a normal add.
    QCOMPARE(m_ui.events.size(), 2);
}

// Loading --------------------------------------------------------------------------------

void TestOrderCart::loadTableRule_data()
{
    // Together the rows give the order in which a table is picked: the free table, then the active
    // one, then tableNo, and that last only with overrideTableNo set. The endpoint is decided
    // apart from this: the cashier variant needs a cashier and an active table, whichever table is
    // named.
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("freeTable");
    QTest::addColumn<QString>("activeTable");
    QTest::addColumn<QString>("tableNo");
    QTest::addColumn<bool>("overrideTableNo");
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QStringList>("tail");

    const QString none;
    QTest::newRow("tableNo without override is not sent")
        << u"cashier.amy"_s << none << none << u"12"_s << false << none << u"/loadCart"_s << QStringList {};
    QTest::newRow("tableNo with override is sent") << u"cashier.amy"_s << none << none << u"12"_s << true << none
                                                   << u"/loadCart"_s << QStringList {u"table_number=12"_s};
    QTest::newRow("a free table wins over tableNo") << u"cashier.amy"_s << u"7"_s << none << u"12"_s << true << none
                                                    << u"/loadCart"_s << QStringList {u"table_number=7"_s};
    QTest::newRow("the active table when no free table is chosen")
        << u"cashier.amy"_s << none << u"8"_s << u"12"_s << true << none << u"/loadCart_cashier"_s
        << QStringList {u"table_number=8"_s};
    QTest::newRow("the free table when both are chosen, still the cashier variant")
        << u"cashier.amy"_s << u"7"_s << u"8"_s << none << false << none << u"/loadCart_cashier"_s
        << QStringList {u"table_number=7"_s};
    QTest::newRow("a waiter with only an active table loads it plainly")
        << u"waiter.bob"_s << none << u"8"_s << none << false << none << u"/loadCart"_s
        << QStringList {u"table_number=8"_s};
    // The id holds a plus and an ampersand to show that it is escaped like the other values.
    // Unescaped, the part after the ampersand would turn into a field of its own.
    QTest::newRow("the chosen customer goes last")
        << u"cashier.amy"_s << u"7"_s << none << none << false << u"c+9&x"_s << u"/loadCart"_s
        << QStringList {u"table_number=7"_s, u"client_id=c%2B9%26x"_s};
    QTest::newRow("no customer id, no client_id")
        << u"cashier.amy"_s << none << none << none << false << u""_s << u"/loadCart"_s << QStringList {};
}

void TestOrderCart::loadTableRule()
{
    QFETCH(QString, username);
    QFETCH(QString, freeTable);
    QFETCH(QString, activeTable);
    QFETCH(QString, tableNo);
    QFETCH(bool, overrideTableNo);
    QFETCH(QString, clientId);
    QFETCH(QString, endpoint);
    QFETCH(QStringList, tail);

    signIn(username);
    if (!freeTable.isEmpty())
        selectFreeTable(freeTable, u"Table 7"_s);
    if (!activeTable.isEmpty())
        selectActiveTable(activeTable, u"Patio 8"_s);
    // Set directly on the provider's record, with no search or notification, as the id is all that
    // the cart load is expected to send.
    m_customers->selectedCustomer.client_id = clientId;
    awaitTask(m_order->loadCart(m_ui, {.overrideTableNo = overrideTableNo, .tableNo = tableNo}));

    const QList<RecordedRequest> requests = m_server->requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].endpoint, endpoint);
    // Splitting the raw query at the ampersands is sound because one inside a value is sent as
    // %26. The first six fields are common to the rows, and what follows them is compared with the
    // tail, so an empty tail also rules out extra fields.
    const QStringList fields = QString::fromUtf8(requests[0].rawQuery).split(u'&');
    QCOMPARE(requests[0].queryKeys().mid(0, 6),
        QStringList(
            {u"pos_keys"_s, u"merchant_id"_s, u"pos_user_id"_s, u"device_id"_s, u"device_uiid"_s, u"code_version"_s}));
    QCOMPARE(fields.mid(6), tail);
    QVERIFY(requests[0].rawBody.isEmpty());
}

void TestOrderCart::loadRefusedWithoutTableMakesNoRequest_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("withTable");
    QTest::newRow("waiter without any table") << u"waiter"_s << false;
    QTest::newRow("another role, even with a table") << u"manager"_s << true;
}

void TestOrderCart::loadRefusedWithoutTableMakesNoRequest()
{
    QFETCH(QString, type);
    QFETCH(bool, withTable);
    signIn(u"waiter.bob"_s, type);
    if (withTable)
        selectFreeTable(u"7"_s, u"Table 7"_s);
    // A line and two running flags are put in place first, to show that a load which is refused
    // before any request still switches the flags off and records the index, yet leaves the shown
    // lines alone.
    m_order->onlineCartItems->append(OnlineCartItem {});
    m_order->isDeletionLoading = true;
    m_order->isCartUpdateCountLoading = true;
    QSignalSpy changes(m_order.get(), &OrderProvider::changed);

    awaitTask(m_order->loadCart(m_ui, {.index = 3}));
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(m_ui.events.isEmpty());
    QVERIFY(!m_order->isAdding && !m_order->isDeletionLoading && !m_order->isCartUpdateCountLoading);
    QCOMPARE(m_order->deletionIndex, 3);
    QCOMPARE(m_order->cartUpdateCountIndex, 3);
    QCOMPARE(m_order->onlineCartItems->size(), 1);
    // Loading on (2), the three resets (4), then the load's own notification.
    QCOMPARE(changes.count(), 7);
}

void TestOrderCart::loadFillsTheCart()
{
    selectFreeTable(u"7"_s, u"Table 7"_s);
    FakeCartLine latte = serverLine(u"0"_s, u"41"_s, 2, 4.5);
    latte.discount = u"0.25"_s;
    // Two portions at 1.25 on a line with a count of 2. The add-on is counted by its own quantity
    // and not multiplied by the line's, so it adds 2.50 to the cart and not 5.00.
    latte.addons = {{u"12"_s, u"5"_s, u"Oat milk"_s, u"Milk"_s, u"1.25"_s, 2}};
    seedCart(ownDevice(), u"7"_s, {latte, serverLine(u"1"_s, u"42"_s, 1, 3)});
    m_server->merchant().currency = u"NZ&#36;"_s;

    // The success sound is asked for here; a load without the flag that goes well leaves no event.
    awaitTask(m_order->loadCart(m_ui, {.giveSucessSound = true}));
    const OrderProvider& order = *m_order;
    QCOMPARE(m_ui.events, QStringList({u"sound success"_s}));
    QCOMPARE(rowIds(order.onlineCartItems), QStringList({u"0"_s, u"1"_s}));
    // 9.0 for the two lattes, 2.5 for the milk and 3 for the other line make 14.5, the same figure
    // the server sends in its totals. The discount is 0.25 x 2 = 0.5.
    QCOMPARE(order.onlineCartTotalPrice, 4.5 * 2 + 2 * 1.25 + 3);
    QCOMPARE(order.onlineCartTotalDiscount, 0.5);
    QCOMPARE(order.orderTotalModel.total.value_or(-1), 14.5);
    QCOMPARE(order.onlineCartTotal.total, 14.5);
    // The server sends the currency with an HTML entity, "NZ&#36;", and the provider is expected
    // to hold it decoded.
    QCOMPARE(order.currencySymbol, u"NZ$"_s);
    QCOMPARE(order.onlineCartDetails.table_name, u"Table 7"_s);
    QCOMPARE(order.onlineCartDetails.table_number, u"7"_s);
    QCOMPARE(order.onlineCartDetailsForPrint, order.onlineCartDetails);
    QVERIFY(order.loadCartDetails.data.has_value());
    QCOMPARE(order.loadCartDetails.transaction_type, u"dinein"_s);
}

void TestOrderCart::rowIdsFromArrayOrObject_data()
{
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("itemIds");

    // In a list the position becomes the row id, even where the line has one: 17 and 18 turn into
    // 0 and 1.
    QTest::newRow("array: positions replace the server's ids")
        << "[" + lineJson("A", R"("row_id":"17",)") + "," + lineJson("B", R"("row_id":"18",)") + "]"
        << QStringList {u"0"_s, u"1"_s} << QStringList {u"A"_s, u"B"_s};
    QTest::newRow("object: keys, unless the line has its own")
        << R"({"17":)" + lineJson("A") + R"(,"18":)" + lineJson("B", R"("row_id":"x",)") + "}"
        << QStringList {u"17"_s, u"x"_s} << QStringList {u"A"_s, u"B"_s};
    // The keys are chosen so that sorting would show. QJsonObject keeps its keys sorted, which
    // would give 1, 10, 9, so the lines have to be read in a way that preserves the order of the
    // text.
    QTest::newRow("object: the server's key order, not sorted")
        << R"({"9":)" + lineJson("A") + R"(,"10":)" + lineJson("B") + R"(,"1":)" + lineJson("C") + "}"
        << QStringList {u"9"_s, u"10"_s, u"1"_s} << QStringList {u"A"_s, u"B"_s, u"C"_s};
    // A successful reply with no lines is a valid cart, and the load is expected to pass without
    // an event.
    QTest::newRow("empty list") << "[]"_ba << QStringList {} << QStringList {};
}

void TestOrderCart::rowIdsFromArrayOrObject()
{
    QFETCH(QByteArray, items);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, itemIds);
    m_server->addFault(u"/loadCart"_s, FakeFault::withBody(cartBody(items)));
    awaitTask(m_order->loadCart(m_ui));
    QVERIFY2(m_ui.events.isEmpty(), qPrintable(m_ui.events.join(u'\n')));
    QCOMPARE(rowIds(m_order->onlineCartItems), rows);
    QStringList ids;
    // Checks the item ids along with the row ids, so that a right set of row ids on the wrong
    // lines would be noticed.
    for (const OnlineCartItem& line : *m_order->onlineCartItems)
        ids << line.item_id;
    QCOMPARE(ids, itemIds);
}

void TestOrderCart::emptyCartIsSilent_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Cart is empty") << u"Cart is empty"_s;
    QTest::newRow("No Item added yet!") << u"No Item added yet!"_s;
}

void TestOrderCart::emptyCartIsSilent()
{
    QFETCH(QString, text);
    OrderProvider& order = *m_order;
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 1, 4.5)});
    awaitTask(order.loadCart(m_ui));
    // The details and totals are copied before the cart is emptied. "shown", by contrast, is a
    // second handle to the same list, through which the emptying can be seen.
    const LoadCartDetailsModel details = order.loadCartDetails;
    const OnlineCartTotal totals = order.onlineCartTotal;
    const CartLines shown = order.onlineCartItems;
    QCOMPARE(shown->size(), 1);

    m_server->merchant().carts.clear();
    m_server->merchant().emptyCartText = text;
    order.isDeletionLoading = true;
    // The success sound is asked for and still does not come: an empty cart is neither a success
    // to announce nor a failure.
    awaitTask(order.loadCart(m_ui, {.giveSucessSound = true, .index = 2}));
    QVERIFY2(m_ui.events.isEmpty(), qPrintable(m_ui.events.join(u'\n')));
    QCOMPARE(order.onlineCartItems, shown);
    QVERIFY(shown->isEmpty());
    // The print copy was the same list, so it is empty too.
    QVERIFY(order.onlineCartItemsLocalVar->isEmpty());
    QCOMPARE(order.onlineCartTotalPrice, 0.0);
    // An empty cart resets the lines, the order totals and the cart details, while
    // loadCartDetails, onlineCartTotal and the currency keep the values of the last filled cart.
    QCOMPARE(order.orderTotalModel, OrderTotalModel {});
    QCOMPARE(order.onlineCartDetails, OnlineCartDetails {});
    QCOMPARE(order.loadCartDetails, details);
    QCOMPARE(order.onlineCartTotal, totals);
    QCOMPARE(order.currencySymbol, u"$"_s);
    QVERIFY(!order.isDeletionLoading && !order.isAdding);
    QCOMPARE(order.deletionIndex, 2);
}

void TestOrderCart::refusalShowsTheServerText()
{
    OrderProvider& order = *m_order;
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 1, 4.5)});
    awaitTask(order.loadCart(m_ui));
    m_server->addFault(u"/loadCart"_s, FakeFault::withBody(R"({"code":2,"msg":"Your cart has expired"})"));
    awaitTask(order.loadCart(m_ui, {.giveSucessSound = true}));
    QCOMPARE(m_ui.events, QStringList({u"sound failure"_s, bar(u"Your cart has expired"_s)}));
    // A refusal with some other text leaves the shown line in place. Just the two empty-cart texts
    // lead to the list being emptied.
    QCOMPARE(order.onlineCartItems->size(), 1);
    QVERIFY(!order.isAdding);
}

void TestOrderCart::mergeAfterCountChange()
{
    OrderProvider& order = *m_order;
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 2, 4.5), serverLine(u"1"_s, u"42"_s, 1, 3)});
    awaitTask(order.loadCart(m_ui));
    // The row id and the notes of the first line are changed locally below. As the server knows
    // nothing of these values, they tell which fields a merge copies and which it leaves.
    const CartLines shown = order.onlineCartItems;
    (*shown)[0].row_id = u"r-a"_s;
    (*shown)[0].order_notes = u"kept"_s;

    // A reference into the fake server's own cart, found by device and table, where an empty table
    // means the counter. Changing it changes what the next load returns.
    FakeCartLine& served = m_server->merchant().carts[FakeCartKey {ownDevice(), QString()}].lines[0];
    served.qty = 3;
    served.normalPrice = 5;
    served.discountedPrice = 4.75;
    served.variablePrice = u"3"_s;
    order.isCartUpdateCountLoading = true;
    awaitTask(order.loadCart(m_ui, {.index = 0, .shouldShowLoading = false, .updatedCount = true}));

    // The handle has to be the same as before: after a count change the shown list is updated in
    // place, not exchanged for a new one.
    QCOMPARE(order.onlineCartItems, shown);
    QCOMPARE(shown->size(), 2);
    const OnlineCartItem& line = shown->at(0);
    // The count, both prices and the variable price come from the server, while the row id and the
    // notes keep their local values.
    QCOMPARE(line.qty, 3);
    QCOMPARE(line.normal_price, 5.0);
    QCOMPARE(line.discounted_price, 4.75);
    QCOMPARE(line.variable_price, u"3"_s);
    QCOMPARE(line.row_id, u"r-a"_s);
    QCOMPARE(line.order_notes, u"kept"_s);
    // After a merge the print copy is a list of its own, holding the reply as it came, with row id
    // 0 where the shown line has r-a.
    QVERIFY(order.onlineCartItemsLocalVar != order.onlineCartItems);
    QCOMPARE(order.onlineCartItemsLocalVar->at(0).row_id, u"0"_s);
    // Worked out from the updated values: 4.75 x 3 + 3 = 17.25.
    QCOMPARE(order.onlineCartTotalPrice, 4.75 * 3 + 3);
    QVERIFY(!order.isCartUpdateCountLoading);
    QCOMPARE(order.cartUpdateCountIndex, 0);
}

void TestOrderCart::mergeWithOtherLinesTakesTheFreshCart()
{
    OrderProvider& order = *m_order;
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 2, 4.5)});
    awaitTask(order.loadCart(m_ui));
    const CartLines shown = order.onlineCartItems;
    // Another till added a line meanwhile: copying by position would run past the list.
    m_server->merchant().carts[FakeCartKey {ownDevice(), QString()}].lines.append(serverLine(u"1"_s, u"42"_s, 1, 3));
    // Asks for a merge by count although the reply has two lines and the shown list one. The reply
    // is then taken whole: the old list is emptied and the new one shared with the print copy, as
    // in a plain load.
    awaitTask(order.loadCart(m_ui, {.index = 0, .shouldShowLoading = false, .updatedCount = true}));
    QCOMPARE(rowIds(order.onlineCartItems), QStringList({u"0"_s, u"1"_s}));
    QVERIFY(shown->isEmpty());
    QCOMPARE(order.onlineCartItemsLocalVar, order.onlineCartItems);
    QVERIFY(m_ui.events.isEmpty());
}

void TestOrderCart::mergeAfterRemoval()
{
    OrderProvider& order = *m_order;
    seedCart(ownDevice(), QString(),
        {serverLine(u"0"_s, u"41"_s, 2, 4.5), serverLine(u"1"_s, u"42"_s, 1, 3), serverLine(u"2"_s, u"43"_s, 1, 2)});
    awaitTask(order.loadCart(m_ui));
    const CartLines shown = order.onlineCartItems;
    QList<FakeCartLine>& served = m_server->merchant().carts[FakeCartKey {ownDevice(), QString()}].lines;
    // Takes the middle line out on the server, so that the merge below has to remove the line with
    // row id 1 and keep the one with id 2 under its old id.
    served.removeAt(1);

    awaitTask(order.loadCart(m_ui, {.index = 1, .removedItem = true, .rowId = u"1"_s, .shouldShowLoading = false}));
    QCOMPARE(order.onlineCartItems, shown);
    QCOMPARE(rowIds(shown), QStringList({u"0"_s, u"2"_s}));
    QVERIFY(order.onlineCartItemsLocalVar != shown);

    // A row id that is not in the list removes nothing, and the load does not fall back to
    // removing by position.
    awaitTask(order.loadCart(m_ui, {.removedItem = true, .rowId = u"77"_s, .shouldShowLoading = false}));
    QCOMPARE(rowIds(shown), QStringList({u"0"_s, u"2"_s}));
}

void TestOrderCart::plainLoadSharesTheListWithThePrintCopy()
{
    OrderProvider& order = *m_order;
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 2, 4.5)});
    // Keeps a handle to the list from before the load and puts a line into it, so that its
    // emptying can be told from a list that was empty all along.
    const CartLines before = order.onlineCartItems;
    before->append(OnlineCartItem {});
    awaitTask(order.loadCart(m_ui));
    // The old list was emptied for whoever still holds it.
    QVERIFY(before->isEmpty());
    QVERIFY(order.onlineCartItems != before);
    QCOMPARE(order.onlineCartItemsLocalVar, order.onlineCartItems);
    // One call is enough to empty both, as the print copy and the shown lines are the same list
    // after a plain load.
    order.clearCartLocally();
    QVERIFY(order.onlineCartItemsLocalVar->isEmpty());
}

void TestOrderCart::loadFailures_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::newRow("status 500") << FakeFault::withStatus(500);
    // The body is a readable cart, so it is the status alone that makes this load fail.
    QTest::newRow("status 404 with a cart") << FakeFault::withStatus(404, cartBody("[]"));
    QTest::newRow("malformed body") << FakeFault::withBody("{\"code\":1,");
    QTest::newRow("dropped connection") << FakeFault::dropped();
    QTest::newRow("code as a text") << FakeFault::withBody(R"({"code":"1","msg":"OK","details":{}})");
    QTest::newRow("msg missing") << FakeFault::withBody(R"({"code":2})");
    QTest::newRow("lines neither list nor object") << FakeFault::withBody(cartBody("\"none\""));
    // Cuts item_name out of an otherwise good line. One unreadable line fails the whole load
    // instead of being skipped.
    QTest::newRow("a line its record refuses")
        << FakeFault::withBody(cartBody("[" + lineJson("A").replace(R"("item_name":"Flat white",)", "") + "]"));
    // The amount is the same but written as a text. The totals take numbers only, so the reply is
    // refused and not converted.
    QTest::newRow("a string amount in the totals")
        << FakeFault::withBody(cartBody("[]").replace(R"("total":9.0)", R"("total":"9.0")"));
    QTest::newRow("no details") << FakeFault::withBody(R"({"code":1,"msg":"OK"})");
}

void TestOrderCart::loadFailures()
{
    QFETCH(FakeFault, fault);
    OrderProvider& order = *m_order;
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 2, 4.5)});
    awaitTask(order.loadCart(m_ui));
    const OrderTotalModel totals = order.orderTotalModel;
    const LoadCartDetailsModel details = order.loadCartDetails;

    // With the server's cart gone, the line still shown at the end can only come from the load
    // before the failed one.
    m_server->merchant().carts.clear();
    m_server->addFault(u"/loadCart"_s, fault);
    order.isDeletionLoading = true;
    awaitTask(order.loadCart(m_ui, {.giveSucessSound = true, .index = 4}));
    QCOMPARE(m_ui.events, QStringList({u"sound failure"_s, bar(loadFailed)}));
    QVERIFY(!order.isAdding && !order.isDeletionLoading);
    QCOMPARE(order.deletionIndex, 4);
    // Nothing of a reply that could not be read is taken.
    QCOMPARE(order.onlineCartItems->size(), 1);
    QCOMPARE(order.orderTotalModel, totals);
    QCOMPARE(order.loadCartDetails, details);
}

void TestOrderCart::olderReplyDoesNotOverwriteNewer()
{
    OrderProvider& order = *m_order;
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 1, 4.5)});
    m_server->addFault(u"/loadCart"_s, FakeFault::delayed(400ms));
    bool firstDone = false;
    // The captures live in the lambda object and not in the coroutine's frame. The lambda is
    // therefore a named local that is still there when the load resumes, and not a temporary
    // called on the spot.
    auto first = [&]() -> QCoro::Task<void> {
        co_await order.loadCart(m_ui);
        firstDone = true;
    };
    QCoro::Task<void> running = first();
    // Makes sure that the first load is the one held back by the delay. The second load would
    // otherwise take it and the replies would not cross.
    QTRY_COMPARE(m_server->requests().size(), 1);

    m_server->merchant().carts[FakeCartKey {ownDevice(), QString()}].lines.append(serverLine(u"1"_s, u"42"_s, 1, 3));
    awaitTask(order.loadCart(m_ui));
    QCOMPARE(order.onlineCartItems->size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(firstDone, 5000);
    QCOMPARE(order.onlineCartItems->size(), 2);
    // 4.5 + 3 = 7.5, the total of the newer load, still there after the older reply has arrived.
    QCOMPARE(order.onlineCartTotalPrice, 7.5);
    QVERIFY(m_ui.events.isEmpty());
}

// A load still out when the cashier signs out brings nothing of that cart back.
void TestOrderCart::loadsOutAtSignOutChangeNothing()
{
    OrderProvider& order = *m_order;
    seedCart(ownDevice(), QString(), {serverLine(u"0"_s, u"41"_s, 2, 4.5)});
    // Stored under the waiter's device, as the cashier endpoint finds a table's order even if
    // another user started it. Both loads would thus bring lines back if their replies were
    // accepted.
    seedCart(computerName + u"_23"_s, u"8"_s, {serverLine(u"0"_s, u"42"_s, 1, 3)});
    m_server->addFault(u"/loadCart"_s, FakeFault::delayed(300ms));
    m_server->addFault(u"/loadCart_cashier"_s, FakeFault::delayed(300ms));
    QCoro::Task<void> counter = order.loadCart(m_ui);
    // The counter load has to leave before table 8 is chosen, because with an active table a
    // cashier's load goes to the other endpoint and would take the other delay.
    QTRY_COMPARE(m_server->requestsTo(u"/loadCart"_s).size(), 1);
    selectActiveTable(u"8"_s, u"Patio 8"_s);
    QCoro::Task<void> table = order.loadActiveTableCart(m_ui);
    QTRY_COMPARE(m_server->requestsTo(u"/loadCart_cashier"_s).size(), 1);

    // The sign-out runs while both replies are outstanding. They are awaited only afterwards, so
    // anything found in the provider below would have been written by a late reply.
    order.clearCartLocally();
    order.clearActiveCartLocally();
    order.logout();
    awaitTask(std::move(counter));
    awaitTask(std::move(table));

    QVERIFY(order.onlineCartItems->isEmpty());
    QVERIFY(order.activeCartItems->isEmpty());
    QCOMPARE(order.orderTotalModel, OrderTotalModel {});
    QCOMPARE(order.activeOrderTotalModel, OrderTotalModel {});
    QCOMPARE(order.onlineCartTotalPrice, 0.0);
    QVERIFY(order.currencySymbol.isEmpty());
    // The next user's loads are taken as before.
    m_tables->logout();
    awaitTask(order.loadCart(m_ui));
    // With the table choice dropped, the load goes to the counter cart again. One line shows that
    // refusing late replies does not block loads begun after the sign-out.
    QCOMPARE(order.onlineCartItems->size(), 1);
}

// The active table's cart ----------------------------------------------------------------

void TestOrderCart::activeCartByRole_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("endpoint");
    QTest::newRow("cashier") << u"cashier.amy"_s << u"/loadCart_cashier"_s;
    QTest::newRow("waiter") << u"waiter.bob"_s << u"/loadCart"_s;
}

void TestOrderCart::activeCartByRole()
{
    QFETCH(QString, username);
    QFETCH(QString, endpoint);
    signIn(username);
    selectActiveTable(u"8"_s, u"Patio 8"_s);
    // The waiter started the table's order on this till.
    seedCart(computerName + u"_23"_s, u"8"_s, {serverLine(u"0"_s, u"41"_s, 2, 4.5), serverLine(u"1"_s, u"42"_s, 1, 3)});
    // A customer is chosen so that the missing client_id means something: the active table's load
    // leaves it out, whereas loadCart would send it.
    m_customers->selectedCustomer.client_id = u"c-9"_s;
    OrderProvider& order = *m_order;
    const LoadCartDetailsModel details = order.loadCartDetails;

    QSignalSpy changes(&order, &OrderProvider::changed);
    awaitTask(order.loadActiveTableCart(m_ui));
    const RecordedRequest load = m_server->requests().value(0);
    QCOMPARE(load.endpoint, endpoint);
    QCOMPARE(load.queryValue(u"table_number"_s), u"8"_s);
    QVERIFY(!load.queryKeys().contains(u"client_id"_s));
    QCOMPARE(load.queryKeys().last(), u"table_number"_s);
    QVERIFY(m_ui.events.isEmpty());
    QCOMPARE(rowIds(order.activeCartItems), QStringList({u"0"_s, u"1"_s}));
    // 4.5 x 2 + 3 = 12.0. The active table has lines, totals and details of its own, and the
    // user's own cart stays empty; the currency symbol is shared by both.
    QCOMPARE(order.activeOrderTotalModel.total.value_or(-1), 12.0);
    QCOMPARE(order.activeCartDetails.table_number, u"8"_s);
    QCOMPARE(order.currencySymbol, u"$"_s);
    QVERIFY(order.onlineCartItems->isEmpty());
    QCOMPARE(order.loadCartDetails, details);
    QVERIFY(!order.isActiveCartLoading);
    QVERIFY(changes.count() > 0);
}

// The waiter's load uses the plain endpoint, which goes by device, so an order begun on another
// tablet comes back as an empty cart. For a table that is marked active this is reported as a
// failure and the shown lines are cleared.
void TestOrderCart::activeCartOfAnotherDevice()
{
    signIn(u"waiter.bob"_s);
    selectActiveTable(u"8"_s, u"Patio 8"_s);
    seedCart(u"tablet-2_23"_s, u"8"_s, {serverLine(u"0"_s, u"41"_s, 1, 4.5)});
    OrderProvider& order = *m_order;
    const CartLines shown = order.activeCartItems;
    // A line and a total are put in place so that the clearing can be seen. The handle stays the
    // same, which means the list is emptied in place.
    shown->append(OnlineCartItem {});
    order.activeOrderTotalModel.total = 4;

    awaitTask(order.loadActiveTableCart(m_ui));
    QCOMPARE(m_ui.events,
        QStringList({u"sound failure"_s,
            bar(u"It seems like this cart was created by different user or from a different device."_s)}));
    QCOMPARE(order.activeCartItems, shown);
    QVERIFY(shown->isEmpty());
    QCOMPARE(order.activeOrderTotalModel, OrderTotalModel {});

    // After a removal the empty cart is what was expected.
    m_ui.events.clear();
    // removedItem changes what the same empty reply means: the last line was just taken off, so
    // there is nothing to report.
    awaitTask(order.loadActiveTableCart(m_ui, {.index = 0, .removedItem = true, .rowId = u"0"_s}));
    QVERIFY(m_ui.events.isEmpty());

    // Without an active table nothing is asked.
    selectActiveTable(QString(), TableProvider::noTableName);
    // Clears the log of the two loads above, so that the empty log below speaks for the load
    // without a table alone.
    m_server->clearRequests();
    order.isActiveCartDeletionLoading = true;
    awaitTask(order.loadActiveTableCart(m_ui, {.index = 5}));
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(!order.isActiveCartDeletionLoading);
    QCOMPARE(order.activeCartDeletionIndex, 5);
}

void TestOrderCart::activeCartFailures_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QStringList>("events");
    const QStringList failed {u"sound failure"_s, bar(activeLoadFailed)};
    QTest::newRow("status 500") << FakeFault::withStatus(500) << failed;
    QTest::newRow("dropped connection") << FakeFault::dropped() << failed;
    // Renames the key and keeps the rest of the body, so the reply has good lines and totals but
    // no cart_details. That is enough to refuse all of it.
    QTest::newRow("header missing") << FakeFault::withBody(cartBody("[]").replace(R"("cart_details")",
        R"("no_details")")) << failed;
    QTest::newRow("refusal with the server's text") << FakeFault::withBody(R"({"code":3,"msg":"Table closed"})")
                                                    << QStringList {u"sound failure"_s, bar(u"Table closed"_s)};
}

void TestOrderCart::activeCartFailures()
{
    QFETCH(FakeFault, fault);
    QFETCH(QStringList, events);
    selectActiveTable(u"8"_s, u"Patio 8"_s);
    m_server->addFault(u"/loadCart_cashier"_s, fault);
    // This line has to survive. A failed or refused load keeps what is shown, unlike the empty
    // reply for another device's cart, which clears the list.
    m_order->activeCartItems->append(OnlineCartItem {});
    awaitTask(m_order->loadActiveTableCart(m_ui));
    QCOMPARE(m_ui.events, events);
    QCOMPARE(m_order->activeCartItems->size(), 1);
    QVERIFY(!m_order->isActiveCartLoading);
}

// No display is needed, since the Ui used here just records what it is asked. The moc include has
// to follow the class, as its Q_OBJECT is in this source file.
QTEST_GUILESS_MAIN(TestOrderCart)
#include "tst_order_cart.moc"
