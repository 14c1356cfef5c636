// The order engine's state without a server: initial values, the resets and what they keep,
// the flag setters' notifications, and the price arithmetic of configuring an item.

#include "providers/cat_item_provider.h"
#include "providers/order_provider.h"
#include "support/recording_ui.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each row gets item id 41 and differs only in row id and quantity; the other fields stay at their
// defaults, so a test sets just the ones it depends on.
OnlineCartItem line(const QString& rowId, qint64 qty = 1)
{
    OnlineCartItem item;
    item.item_id = u"41"_s;
    item.row_id = rowId;
    item.qty = qty;
    return item;
}

// Quantity and price are passed as text because the line item stores them so, which lets linePrice
// feed in values such as "two" or a null string that do not parse.
OnlineCartSubItem addon(const QString& qty, const QString& price)
{
    OnlineCartSubItem sub;
    sub.addon_qty = qty;
    sub.addon_price = price;
    return sub;
}

// "0:{2=1,0=3};1:{}": the chosen add-ons in their order.
QString selectionText(const OrderProvider& order)
{
    QStringList groups;
    // Walks the containers in their own order and sorts nothing, so comparing the text also checks
    // the order of groups and choices. A group emptied of its choices prints as "0:{}", while one
    // never picked does not appear.
    for (const auto& [group, choices] : order.selectedAddonItemsIndexes) {
        QStringList entries;
        for (const auto& [choice, qty] : choices)
            entries << u"%1=%2"_s.arg(choice).arg(qty);
        groups << u"%1:{%2}"_s.arg(group).arg(entries.join(u','));
    }
    return groups.join(u';');
}

// Add-on groups of the open item: "1.5,2" is one group whose two choices cost 1.5 and 2.
ItemDetailsModel itemWithAddons(const QStringList& groups)
{
    ItemDetailsModel item;
    item.item_id = u"41"_s;
    QList<AddonItem> addons;
    for (const QString& group : groups) {
        AddonItem addonGroup;
        QList<SubItem> choices;
        // A price's position in the text becomes the choice index that the "pick" steps use: "2,3"
        // gives choice 0 at 2 and choice 1 at 3. Groups are indexed the same way by their place in
        // the list.
        for (const QString& price : group.split(u',')) {
            SubItem choice;
            choice.price = price;
            choices << choice;
        }
        addonGroup.sub_item = choices;
        addons << addonGroup;
    }
    item.addon_item = addons;
    return item;
}

// The parameters are optional so that a row can tell an absent discount price or variableprice
// from one that is 0; variablePrice_data expects different results for the two discount cases.
Price priceEntry(std::optional<QString> price, std::optional<double> discountPrice, std::optional<QString> variable)
{
    Price entry;
    entry.price = std::move(price);
    entry.discount_price = discountPrice;
    entry.variableprice = std::move(variable);
    return entry;
}

} // namespace

// The data tables carry these types as columns, and addColumn and QFETCH move them through Qt's
// metatype system.
Q_DECLARE_METATYPE(Price)
Q_DECLARE_METATYPE(OnlineCartSubItem)

class TestOrderState : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and before each row of a data-driven one, so no
    // state passes from one row to the next.
    void init();
    void newProviderStartsEmpty();
    void lineListsAreDistinctAndKeepTheirIdentity();
    void clearsNotifyOnceAndKeepWhatTheySay();
    void logoutResetsWithoutNotifying();
    void flagSettersStoreAndNotify();
    void configurationArithmetic_data();
    void configurationArithmetic();
    void addonChoicesKeepTheirOrder();
    void fullAddonGroupRefusesWithMessageAndSound();
    void variablePrice_data();
    void variablePrice();
    void itemCountStepsTheAddedLines();
    void linePrice_data();
    void linePrice();

private:
    RecordingUi m_ui;
    RecordingSoundPlayer* m_sounds = nullptr;
    // Declared before m_order and therefore destroyed after it, because the order provider is
    // handed a raw pointer to this catalogue in attach.
    std::unique_ptr<CatItemProvider> m_catalogue;
    std::unique_ptr<OrderProvider> m_order;
};

void TestOrderState::init()
{
    // The recorder is assigned to, not recreated, so m_ui.events keeps its address. The sound
    // player gets that address, and so sounds and message bars end up in one list in the order
    // they happened.
    m_ui = RecordingUi();
    m_sounds = RecordingSoundPlayer::install(&m_ui.events);
    m_catalogue = std::make_unique<CatItemProvider>();
    m_order = std::make_unique<OrderProvider>();
    // Only the catalogue is connected. A test added here has to stay on paths that do without the
    // other three collaborators.
    m_order->attach(nullptr, nullptr, m_catalogue.get(), nullptr);
}

void TestOrderState::newProviderStartsEmpty()
{
    const OrderProvider& order = *m_order;
    // The count and payment indexes start at 999999 but the two deletion indexes at 99999, one
    // digit shorter. The resets tested below go back to the same values, so the two must not be
    // unified in one place only.
    QCOMPARE(order.cartUpdateCountIndex, 999999);
    QCOMPARE(order.activeCartUpdateCountIndex, 999999);
    QCOMPARE(order.defaultPaymentIndex, 999999);
    QCOMPARE(order.selectedPaymentIndex, 999999);
    QCOMPARE(order.deletionIndex, 99999);
    QCOMPARE(order.activeCartDeletionIndex, 99999);
    QVERIFY(!order.isAdding && !order.isActiveCartLoading && !order.isDeletionLoading);
    QCOMPARE(order.cartItemPrice, 0.0);
    QCOMPARE(order.orderTotalModel, OrderTotalModel {});
    // The total is an optional without a value in a fresh model, which is not the same as a total
    // of 0.
    QVERIFY(!order.orderTotalModel.total.has_value());
    QCOMPARE(order.onlineCartDetails.tips, 0);
    QCOMPARE(order.onlineCartDetails.table_name, QString());
    QCOMPARE(order.onlineCartTotal.calculation_method, 0);
    QVERIFY(order.placedOrderData.order_details.isEmpty());
    QCOMPARE(order.placedOrderData.timezone, QString());
    QVERIFY(!order.placedOrderData.order_data.has_value());
    QVERIFY(!order.loadCartDetails.data.has_value());
    QCOMPARE(order.voucherController.text(), QString());
    QVERIFY(order.onlineCartItems->isEmpty() && order.activeCartItems->isEmpty()
        && order.onlineCartItemsLocalVar->isEmpty());
}

void TestOrderState::lineListsAreDistinctAndKeepTheirIdentity()
{
    OrderProvider& order = *m_order;
    // The three lists are empty at this point, so a comparison by content would find them equal.
    // These checks pass only because the handles refer to different lists.
    QVERIFY(order.onlineCartItems != order.activeCartItems);
    QVERIFY(order.onlineCartItems != order.onlineCartItemsLocalVar);
    QVERIFY(order.activeCartItems != order.onlineCartItemsLocalVar);

    // One row goes into each list, so a clear that reaches the wrong list shows up in the sizes
    // checked below.
    order.onlineCartItems->append(line(u"0"_s));
    order.activeCartItems->append(line(u"0"_s));
    order.onlineCartItemsLocalVar->append(line(u"0"_s));

    // A screen holding the cart's list sees it emptied in place.
    const CartLines held = order.onlineCartItems;
    order.clearCartLocally();
    // Both checks are needed: replacing the list with a new empty one would fail the first, and
    // leaving its row in place would fail the second.
    QCOMPARE(order.onlineCartItems, held);
    QVERIFY(held->isEmpty());
    QCOMPARE(order.activeCartItems->size(), 1);
    QCOMPARE(order.onlineCartItemsLocalVar->size(), 1);

    const CartLines heldActive = order.activeCartItems;
    order.clearActiveCartLocally();
    QCOMPARE(order.activeCartItems, heldActive);
    QVERIFY(heldActive->isEmpty());
    // The local list survives both cart clears; in these tests logout is what empties it.
    QCOMPARE(order.onlineCartItemsLocalVar->size(), 1);
}

void TestOrderState::clearsNotifyOnceAndKeepWhatTheySay()
{
    OrderProvider& order = *m_order;
    QSignalSpy changes(&order, &OrderProvider::changed);

    order.onlineCartTotalPrice = 12;
    order.onlineCartTotalDiscount = 2;
    order.paymentProvider = u"cash"_s;
    order.selectedPaymentIndex = 1;
    order.orderTotalModel.total = 12;
    order.loadCartDetails.transaction_type = u"dinein"_s;
    order.currencySymbol = u"$"_s;
    order.clearCartLocally();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(order.onlineCartTotalPrice, 0.0);
    QCOMPARE(order.onlineCartTotalDiscount, 0.0);
    QCOMPARE(order.paymentProvider, QString());
    QCOMPARE(order.selectedPaymentIndex, 999999);
    QCOMPARE(order.orderTotalModel, OrderTotalModel {});
    // Clearing the cart drops totals and the payment choice but leaves the loaded cart details and
    // the currency symbol. The waiter variant below is the one that also resets the details.
    QCOMPARE(order.loadCartDetails.transaction_type, u"dinein"_s);
    QCOMPARE(order.currencySymbol, u"$"_s);

    order.clearCartLocallyForWaiter();
    // The count goes from 1 to 2, so the waiter's clear emits one signal for the whole reset.
    // Calling the plain clear and then notifying again would give 3.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(order.loadCartDetails, LoadCartDetailsModel {});

    // Set again because the first clear emptied it. Both carts share this one field, so clearing
    // the active cart drops the payment provider as well.
    order.paymentProvider = u"cash"_s;
    order.activeOrderTotalModel.total = 8;
    order.clearActiveCartLocally();
    QCOMPARE(changes.count(), 3);
    QCOMPARE(order.paymentProvider, QString());
    QCOMPARE(order.activeOrderTotalModel, OrderTotalModel {});

    order.selectItemDeal(u"Large $12"_s, u"Large"_s, u"12"_s, u"41"_s);
    order.selectItemCookingRef(u"Rare"_s);
    order.updatingOrderCartItemCount(true, u"41"_s);
    order.selectAddonItemIndexSaving(0, 1, 1, u"2"_s, m_ui);
    order.variablePriceItemPrice = 25;
    order.pointsController.setText(u"100"_s);
    order.voucherController.setText(u"SAVE5"_s);
    // The setup calls above notify too; dropping their signals leaves only those of the clear to
    // be counted.
    changes.clear();
    order.clearVariablesForNewItem();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(order.cartItemPrice, 0.0);
    QCOMPARE(order.selectedItemDeal, QString());
    QCOMPARE(order.selectedItemDealSize, QString());
    QCOMPARE(order.selectedItemDealPrice, QString());
    QCOMPARE(order.selectedCookingRef, QString());
    QVERIFY(order.orderCartItemCount.isEmpty());
    QVERIFY(order.selectedAddonItemsIndexes.isEmpty());
    QCOMPARE(order.pointsController.text(), QString());
    // Kept: the item id, the variable amount and the voucher input.
    QCOMPARE(order.selectedItemId, u"41"_s);
    // Although the item id stays, the next size picked for that item is not treated as a size
    // change: the row "after a clear the same item starts afresh" ends at the plain 12.
    QCOMPARE(order.variablePriceItemPrice, 25.0);
    QCOMPARE(order.voucherController.text(), u"SAVE5"_s);
}

void TestOrderState::logoutResetsWithoutNotifying()
{
    OrderProvider& order = *m_order;
    order.selectItemDeal(u"Large"_s, u"Large"_s, u"12"_s, u"41"_s);
    order.orderId = u"9001"_s;
    order.cartTotalPrice = 30;
    order.changeAmount = 5;
    order.payLeftAmount = 7;
    order.isActiveCartLoading = true;
    order.isDeletionLoading = true;
    order.deletionIndex = 2;
    order.cartUpdateCountIndex = 3;
    order.currencySymbol = u"$"_s;
    order.voucherController.setText(u"SAVE5"_s);
    order.pointsController.setText(u"100"_s);
    order.cartItemList.append(CartItem {});
    order.paymentOptionsList.append(PaymentOptionModel {});
    order.onlineCartDetails.table_name = u"T7"_s;
    order.activeCartDetails.table_name = u"T9"_s;
    // Keeps a second handle to the cart's list, to show after logout that the list was emptied in
    // place and not exchanged.
    const CartLines held = order.onlineCartItems;
    held->append(line(u"0"_s));
    order.onlineCartItemsLocalVar->append(line(u"0"_s));
    // Kept by logout:
    order.variablePriceItemPrice = 25;
    // Of the loading flags set here, logout resets the active cart's and the deletion's but leaves
    // this one as it was.
    order.isAdding = true;
    order.defaultPaymentCode = u"cash"_s;
    order.defaultPaymentIndex = 1;
    order.onlineCartDetailsForPrint.table_name = u"T7"_s;
    order.onlineCartTotal.total = 30;
    order.placedOrderData.timezone = u"Pacific/Auckland"_s;
    order.loadCartDetails.transaction_type = u"dinein"_s;

    QSignalSpy changes(&order, &OrderProvider::changed);
    order.logout();
    // Logout is silent, unlike the clears above: code that redraws on the changed signal learns
    // nothing from it.
    QCOMPARE(changes.count(), 0);

    QCOMPARE(order.selectedItemDeal, QString());
    QCOMPARE(order.selectedItemId, QString());
    QCOMPARE(order.selectedItemDealPrice, QString());
    QCOMPARE(order.orderId, QString());
    QCOMPARE(order.cartItemPrice, 0.0);
    QCOMPARE(order.cartTotalPrice, 0.0);
    QCOMPARE(order.changeAmount, 0.0);
    QCOMPARE(order.payLeftAmount, 0.0);
    QVERIFY(!order.isActiveCartLoading && !order.isDeletionLoading);
    QCOMPARE(order.deletionIndex, 99999);
    QCOMPARE(order.cartUpdateCountIndex, 999999);
    QCOMPARE(order.currencySymbol, QString());
    QCOMPARE(order.voucherController.text(), QString());
    QVERIFY(order.cartItemList.isEmpty());
    QVERIFY(order.paymentOptionsList.isEmpty());
    QCOMPARE(order.onlineCartDetails, OnlineCartDetails {});
    QCOMPARE(order.activeCartDetails, OnlineCartDetails {});
    QCOMPARE(order.onlineCartItems, held);
    QVERIFY(held->isEmpty());
    QVERIFY(order.onlineCartItemsLocalVar->isEmpty());

    QCOMPARE(order.variablePriceItemPrice, 25.0);
    QVERIFY(order.isAdding);
    // Logout and clearVariablesForNewItem treat the two inputs in opposite ways: logout clears the
    // voucher and keeps the points, the other clears the points and keeps the voucher.
    QCOMPARE(order.pointsController.text(), u"100"_s);
    QCOMPARE(order.defaultPaymentCode, u"cash"_s);
    QCOMPARE(order.defaultPaymentIndex, 1);
    // The print copy is separate from onlineCartDetails, which held the same table name and has
    // just been reset.
    QCOMPARE(order.onlineCartDetailsForPrint.table_name, u"T7"_s);
    QCOMPARE(order.onlineCartTotal.total, 30.0);
    QCOMPARE(order.placedOrderData.timezone, u"Pacific/Auckland"_s);
    QCOMPARE(order.loadCartDetails.transaction_type, u"dinein"_s);
}

void TestOrderState::flagSettersStoreAndNotify()
{
    OrderProvider& order = *m_order;
    QSignalSpy changes(&order, &OrderProvider::changed);

    order.changeAdditionLoadingStatus(true);
    QVERIFY(order.isAdding);
    QCOMPARE(changes.count(), 1);
    // The cart's loading flag goes through the add flag and notifies once more.
    order.changeCartLoadingStatus(false);
    QVERIFY(!order.isAdding);
    // One signal from the first call and two from the second make 3.
    QCOMPARE(changes.count(), 3);

    changes.clear();
    // Index and flag are stored by one call with one signal, so the six setters from here on add
    // up to 6. The indexes 4 to 7 differ, so a value written to another setter's field would be
    // noticed.
    order.changeCartUpdateCountLoadingStatus(4, true);
    QVERIFY(order.isCartUpdateCountLoading);
    QCOMPARE(order.cartUpdateCountIndex, 4);
    order.changeActiveCartUpdateCountLoadingStatus(5, true);
    QCOMPARE(order.activeCartUpdateCountIndex, 5);
    QVERIFY(order.isActiveCartUpdateCountLoading);
    order.changeDeletionLoadingStatus(6, true);
    QCOMPARE(order.deletionIndex, 6);
    QVERIFY(order.isDeletionLoading);
    order.changeActiveCartDeletionLoadingStatus(7, true);
    QCOMPARE(order.activeCartDeletionIndex, 7);
    QVERIFY(order.isActiveCartDeletionLoading);
    order.changeActiveCartLoadingStatus(true);
    QVERIFY(order.isActiveCartLoading);
    order.changePaymentOptionsLoadingStatus(true);
    QVERIFY(order.isPaymentOptionsLoading);
    QCOMPARE(changes.count(), 6);
}

// Each step is one pick in the product details:
//   deal LABEL SIZE PRICE ITEM    selectItemDeal ("_" in PRICE stands for a blank)
//   count+ ITEM / count- ITEM     updatingOrderCartItemCount
//   pick GROUP CHOICE QTY PRICE [one] [max=N] [remove] [qty]   selectAddonItemIndexSaving
//   clear                         clearVariablesForNewItem
void TestOrderState::configurationArithmetic_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("selection");

    QTest::newRow("first size sets the unit price") << QStringList {u"deal L L 10 41"_s} << 10.0 << u""_s;
    // The count step brings 10 to 20; picking the same size again must not set the price back to
    // one unit.
    QTest::newRow("same size again leaves the price")
        << QStringList {u"deal L L 10 41"_s, u"count+ 41"_s, u"deal L L 10 41"_s} << 20.0 << u""_s;
    // Two count steps bring 10 to 30, then the difference of 2 times the count of 3 adds 6. Only
    // the difference is applied, so add-on amounts already in the price would stay.
    QTest::newRow("size change with count 3 moves by the difference times 3")
        << QStringList {u"deal S S 10 41"_s, u"count+ 41"_s, u"count+ 41"_s, u"deal L L 12 41"_s} << 36.0 << u""_s;
    // The texts "10" and "10.0" differ, so this runs as a size change, but the difference is 0
    // times 2 and the price stays at 20.
    QTest::newRow("size compared as text: 10 and 10.0 differ but cost the same")
        << QStringList {u"deal S S 10 41"_s, u"count+ 41"_s, u"deal L L 10.0 41"_s} << 20.0 << u""_s;
    // The price runs 10, 20, 22 and then starts over at 7, without the earlier count or add-on
    // amount. The selection itself is not emptied by the change of item and still lists the pick.
    QTest::newRow("another item starts afresh, count and add-ons dropped") << QStringList {u"deal L L 10 41"_s,
        u"count+ 41"_s, u"pick 0 0 1 2"_s, u"deal M M 7 42"_s} << 7.0 << u"0:{0=1}"_s;
    QTest::newRow("after a clear the same item starts afresh")
        << QStringList {u"deal L L 10 41"_s, u"count+ 41"_s, u"clear"_s, u"deal L L 12 41"_s} << 12.0 << u""_s;
    // The sign is written as an HTML character reference, whose digits 36 must not be read as part
    // of the amount. With count 2 the price is 19, and the difference of 4 times 2 makes 27.
    QTest::newRow("a discounted size's price text with its sign counts its amount")
        << QStringList {u"deal S S 9.50 41"_s, u"count+ 41"_s, u"deal L L &#36;13.50 41"_s} << 27.0 << u""_s;
    QTest::newRow("a count step adds the amount of a price text with its sign")
        << QStringList {u"deal L L &#36;5.00 41"_s, u"count+ 41"_s, u"count+ 41"_s, u"count+ 41"_s} << 20.0 << u""_s;
    // The underscore becomes a blank, so the price text reads "NZ$ 5.00". The price goes 5, 10, 15
    // and back to 10.
    QTest::newRow("a count step down takes that amount off")
        << QStringList {u"deal L L NZ$_5.00 41"_s, u"count+ 41"_s, u"count+ 41"_s, u"count- 41"_s} << 10.0 << u""_s;
    QTest::newRow("unparsable unit price counts 0")
        << QStringList {u"deal L L ten 41"_s, u"count+ 41"_s} << 0.0 << u""_s;

    // A count of 1 is the lower limit: the step down is ignored and no unit is taken off the
    // price.
    QTest::newRow("count down at 1 changes nothing")
        << QStringList {u"deal L L 10 41"_s, u"count- 41"_s} << 10.0 << u""_s;
    QTest::newRow("count up without an entry gives 2 and one unit")
        << QStringList {u"deal L L 10 41"_s, u"count+ 41"_s} << 20.0 << u""_s;
    QTest::newRow("count up twice and down once")
        << QStringList {u"deal L L 10 41"_s, u"count+ 41"_s, u"count+ 41"_s, u"count- 41"_s} << 20.0 << u""_s;

    // The price goes 10, 12, 13 and back to 10. Tapping the chosen option again removes it but
    // leaves the group's entry behind, hence "0:{}" and not an empty text.
    QTest::newRow("radio: A then B replaces, tapping B empties the group") << QStringList {u"deal L L 10 41"_s,
        u"pick 0 0 1 2 one max=1"_s, u"pick 0 1 1 3 one max=1"_s, u"pick 0 1 1 3 one max=1"_s}
                                                                           << 10.0 << u"0:{}"_s;
    // The call carries only the new choice's price, so the old choice's 2 has to be looked up in
    // the catalogue by group and choice index: 12 minus 2 plus 3 is 13.
    QTest::newRow("radio: replacing takes the previous choice's catalogue price") << QStringList {u"deal L L 10 41"_s,
        u"pick 0 0 1 2 one max=1"_s, u"pick 0 1 1 3 one max=1"_s} << 13.0 << u"0:{1=1}"_s;
    // The first two choices bring the price to 12.5; the refused third changes neither price nor
    // selection.
    QTest::newRow("check group max 2: the third choice is refused") << QStringList {u"deal L L 10 41"_s,
        u"pick 1 0 1 1 max=2"_s, u"pick 1 1 1 1.5 max=2"_s, u"pick 1 2 1 0.5 max=2"_s}
                                                                    << 12.5 << u"1:{0=1,1=1}"_s;
    // The maximum is checked only when the group already holds a choice, so even a maximum of 0
    // lets the first one in: 10 plus 1.
    QTest::newRow("a first choice ignores the group's maximum")
        << QStringList {u"deal L L 10 41"_s, u"pick 1 0 1 1 max=0"_s} << 11.0 << u"1:{0=1}"_s;
    // The quantity of 3 is stored with the choice, but the price grows by a single 1.5.
    QTest::newRow("a new choice adds its price once whatever its quantity")
        << QStringList {u"deal L L 10 41"_s, u"pick 2 0 3 1.5"_s} << 11.5 << u"2:{0=3}"_s;
    // The quantity flag applies the price difference of each step: 11.5, then 13, then 11.5, and
    // the removal brings it back to 10.
    QTest::newRow("stepper 1 to 2 to 1, then removed below 1") << QStringList {u"deal L L 10 41"_s, u"pick 2 0 1 1.5"_s,
        u"pick 2 0 2 1.5 qty"_s, u"pick 2 0 1 1.5 qty"_s, u"pick 2 0 1 1.5 remove"_s}
                                                               << 10.0 << u"2:{}"_s;
    // The quantity step brings the price to 13, and the removal takes off 1.5 times the stored 2,
    // which is 3.
    QTest::newRow("removal takes the price times the stored quantity")
        << QStringList {u"deal L L 10 41"_s, u"pick 2 0 1 1.5"_s, u"pick 2 0 2 1.5 qty"_s, u"pick 2 0 2 1.5 remove"_s}
        << 10.0 << u"2:{}"_s;
    // The quantity flag only alters a choice that is already there; it creates neither the choice
    // nor an entry for its group.
    QTest::newRow("stepper on a choice not chosen changes nothing")
        << QStringList {u"deal L L 10 41"_s, u"pick 2 0 2 1.5 qty"_s} << 10.0 << u""_s;
    QTest::newRow("stepper to the same quantity changes nothing")
        << QStringList {u"deal L L 10 41"_s, u"pick 2 0 2 1.5"_s, u"pick 2 0 2 1.5 qty"_s} << 11.5 << u"2:{0=2}"_s;
    // Covers a missing choice in a known group and a missing group. The second must not leave an
    // empty "3:{}" behind.
    QTest::newRow("removing a choice that is not chosen changes nothing")
        << QStringList {u"deal L L 10 41"_s, u"pick 2 0 1 1.5"_s, u"pick 2 1 1 4 remove"_s, u"pick 3 0 1 4 remove"_s}
        << 11.5 << u"2:{0=1}"_s;
    // In a single-choice group the quantity is stored without touching the price: 10 plus 2 stays
    // 12 although the quantity becomes 3.
    QTest::newRow("single-choice stepper keeps the choice alone, price unchanged") << QStringList {u"deal L L 10 41"_s,
        u"pick 0 0 1 2 one max=1"_s, u"pick 0 0 3 2 one qty"_s} << 12.0 << u"0:{0=3}"_s;
    // Group 2 was picked first and stays in front of group 0; its later second choice joins the
    // existing entry. The price is 10 plus 1 plus 3 plus 1.
    QTest::newRow("groups keep the order first chosen")
        << QStringList {u"deal L L 10 41"_s, u"pick 2 0 1 1"_s, u"pick 0 1 1 3 one max=1"_s, u"pick 2 1 1 1"_s} << 15.0
        << u"2:{0=1,1=1};0:{1=1}"_s;
}

void TestOrderState::configurationArithmetic()
{
    QFETCH(QStringList, steps);
    QFETCH(double, price);
    QFETCH(QString, selection);

    // Gives the provider the item whose choice prices it looks up when a radio choice is replaced.
    // Groups 0, 1 and 2 here are the group numbers in the steps.
    m_catalogue->itemDetails = itemWithAddons({u"2,3"_s, u"1,1.5,0.5"_s, u"1.5,4"_s});
    OrderProvider& order = *m_order;
    order.clearVariablesForNewItem();
    // Item 41 starts with a count of 1, so the first "count+" takes it to 2. Clearing empties the
    // counts, which is why this entry is put in after it, here and again in the "clear" step.
    order.orderCartItemCount.insert(u"41"_s, 1);
    for (const QString& step : steps) {
        // Words are split at blanks, so a price containing a blank has to be written with an
        // underscore, which is turned back when the deal is selected.
        const QStringList words = step.split(u' ');
        const QString& verb = words[0];
        if (verb == u"deal") {
            order.selectItemDeal(words[1], words[2], QString(words[3]).replace(u'_', u' '), words[4]);
        } else if (verb == u"count+" || verb == u"count-") {
            order.updatingOrderCartItemCount(verb == u"count+", words[1]);
        } else if (verb == u"pick") {
            AddonChoiceOptions options;
            // The flags follow the verb and its four arguments and may come in any order. Without
            // flags, mid gives an empty list and the options keep their defaults.
            for (const QString& flag : words.mid(5)) {
                if (flag == u"one")
                    options.isOnlyOneSelectable = true;
                else if (flag == u"remove")
                    options.shouldBeRemoved = true;
                else if (flag == u"qty")
                    options.shouldUpdateQty = true;
                else if (flag.startsWith(u"max="))
                    options.subItemMaxAllowed = flag.mid(4).toInt();
            }
            order.selectAddonItemIndexSaving(
                words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4], m_ui, options);
        } else if (verb == u"clear") {
            order.clearVariablesForNewItem();
            order.orderCartItemCount.insert(u"41"_s, 1);
        } else {
            // QFAIL ends the test function, so a mistyped step fails its row instead of being
            // skipped.
            QFAIL(qPrintable(u"unknown step "_s + step));
        }
    }
    QCOMPARE(order.cartItemPrice, price);
    QCOMPARE(selectionText(order), selection);
}

void TestOrderState::addonChoicesKeepTheirOrder()
{
    OrderProvider& order = *m_order;
    // No options are passed, and the default limit lets group 3 take all three of its choices.
    order.selectAddonItemIndexSaving(3, 2, 1, u"1"_s, m_ui);
    order.selectAddonItemIndexSaving(3, 0, 1, u"1"_s, m_ui);
    order.selectAddonItemIndexSaving(1, 5, 2, u"1"_s, m_ui);
    order.selectAddonItemIndexSaving(3, 1, 1, u"1"_s, m_ui);
    // An ordered map by key would give 1 before 3 and 0, 1, 2.
    QCOMPARE(selectionText(order), u"3:{2=1,0=1,1=1};1:{5=2}"_s);
}

void TestOrderState::fullAddonGroupRefusesWithMessageAndSound()
{
    OrderProvider& order = *m_order;
    order.selectAddonItemIndexSaving(0, 0, 1, u"1"_s, m_ui, {.subItemMaxAllowed = 1});
    // Drops whatever the first, accepted choice recorded, so that the comparison below covers the
    // refusal alone.
    m_ui.events.clear();
    QSignalSpy changes(&order, &OrderProvider::changed);
    order.selectAddonItemIndexSaving(0, 1, 1, u"1"_s, m_ui, {.subItemMaxAllowed = 1});
    // The exact list fixes the order as well: the failure sound comes before the message bar.
    QCOMPARE(m_ui.events,
        QStringList({u"sound failure"_s, u"bar red 1000ms: You cannot add more sub-items from this addon."_s}));
    QCOMPARE(order.cartItemPrice, 1.0);
    QCOMPARE(selectionText(order), u"0:{0=1}"_s);
    // A refused choice still notifies once, even though price and selection stay the same.
    QCOMPARE(changes.count(), 1);
}

void TestOrderState::variablePrice_data()
{
    QTest::addColumn<Price>("entry");
    QTest::addColumn<QList<double>>("quantities");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("price");

    // The configured price holds 5 from the item's size before the quantity is typed.
    const Price tenPer100 = priceEntry(u"10"_s, 0.0, u"100"_s);
    // The amount is 10 / 100 * 250 = 25, which is added to the 5 already in the price.
    QTest::newRow("price 10 per 100 units, 250 units") << tenPer100 << QList<double> {250} << 25.0 << 30.0;
    // The earlier amount comes off before the new one goes on: 30 minus 25 plus 10 is 15.
    QTest::newRow("a new quantity replaces the earlier amount")
        << tenPer100 << QList<double> {250, 100} << 10.0 << 15.0;
    QTest::newRow("quantity 0 takes the earlier amount off") << tenPer100 << QList<double> {250, 0} << 0.0 << 5.0;
    // The base is 8 instead of 10: 8 / 100 * 250 = 20. A discount price of 0, as in the rows
    // above, falls back to the normal price.
    QTest::newRow("discount price is the base when not 0")
        << priceEntry(u"10"_s, 8.0, u"100"_s) << QList<double> {250} << 20.0 << 25.0;
    // An absent discount price is not treated like 0: there is no fallback to the price of 10, so
    // the amount is 0.
    QTest::newRow("no discount price: base 0")
        << priceEntry(u"10"_s, std::nullopt, u"100"_s) << QList<double> {250} << 0.0 << 5.0;
    // Dividing by a variableprice of 0 would give infinity and spoil the item's price for good, so
    // the price per unit counts as 0 here.
    QTest::newRow("variableprice 0: no price per unit, no infinity")
        << priceEntry(u"10"_s, 0.0, u"0"_s) << QList<double> {250} << 0.0 << 5.0;
    QTest::newRow("variableprice not a number: no price per unit")
        << priceEntry(u"10"_s, 0.0, u"kg"_s) << QList<double> {250} << 0.0 << 5.0;
    QTest::newRow("variableprice absent: no price per unit")
        << priceEntry(u"10"_s, 0.0, std::nullopt) << QList<double> {250} << 0.0 << 5.0;
}

void TestOrderState::variablePrice()
{
    QFETCH(Price, entry);
    QFETCH(QList<double>, quantities);
    QFETCH(double, amount);
    QFETCH(double, price);

    ItemDetailsModel item;
    item.prices = QList<Price> {entry};
    OrderProvider& order = *m_order;
    order.cartItemPrice = 5;
    QSignalSpy changes(&order, &OrderProvider::changed);
    // The quantities go to the same provider one after another, so each call works from the amount
    // the previous one stored.
    for (double quantity : quantities)
        order.updateVariablePriceItemQuantity(quantity, {.item = item});
    QCOMPARE(order.variablePriceItemPrice, amount);
    QCOMPARE(order.cartItemPrice, price);
    // The typed quantity is kept in the catalogue provider, not in the order, and the last one
    // entered wins.
    QCOMPARE(m_catalogue->variablePriceQuantity, quantities.last());
    // Each call notifies once, including those whose amount comes out as 0.
    QCOMPARE(changes.count(), quantities.size());
}

void TestOrderState::itemCountStepsTheAddedLines()
{
    OrderProvider& order = *m_order;
    CartItem added;
    added.item_id = u"41"_s;
    added.qty = u"2"_s;
    added.price = u"10"_s;
    added.discount = u"1"_s;
    // The line total fits the other fields: 2 times (10 minus 1) is 18.
    added.total_price = u"18.0"_s;
    CartItem other = added;
    other.item_id = u"42"_s;
    order.cartItemList = {added, other};
    // The totals are seeded with the first line's figures only. The step adjusts them by one unit,
    // 18 plus 9 and 2 plus 1; summing both lines afresh would give 45 instead of 27.
    order.cartTotalPrice = 18;
    order.cartTotalDiscount = 2;

    order.updatingOrderCartItemCount(true, u"41"_s, {.shouldUpdateCartItem = true});
    QCOMPARE(order.cartItemList[0].qty, u"3"_s);
    QCOMPARE(order.cartItemList[0].total_price, u"27.0"_s);
    QCOMPARE(order.cartTotalPrice, 27.0);
    QCOMPARE(order.cartTotalDiscount, 3.0);
    // Lines are matched by item id, so the otherwise identical line of item 42 must stay
    // untouched.
    QCOMPARE(order.cartItemList[1], other);

    // Only the quantity is put back to 1, to reach the lower limit. The step down is then ignored,
    // and the cart total stays at 27.
    order.cartItemList[0].qty = u"1"_s;
    order.updatingOrderCartItemCount(false, u"41"_s, {.shouldUpdateCartItem = true});
    QCOMPARE(order.cartItemList[0].qty, u"1"_s);
    QCOMPARE(order.cartTotalPrice, 27.0);
}

void TestOrderState::linePrice_data()
{
    QTest::addColumn<double>("discounted");
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<QList<OnlineCartSubItem>>("addons");
    QTest::addColumn<double>("price");

    // 4.5 times 2 is 9, plus 2 times 1.25 for the first add-on makes 11.5. Multiplying the add-ons
    // by the line's quantity too would give 14.
    QTest::newRow("add-ons once, not times the quantity; a bad add-on counts 0")
        << 4.5 << qint64(2) << QList<OnlineCartSubItem> {addon(u"2"_s, u"1.25"_s), addon(u"two"_s, u"3"_s)} << 11.5;
    QTest::newRow("no add-ons") << 4.5 << qint64(3) << QList<OnlineCartSubItem> {} << 13.5;
    QTest::newRow("unparsable add-on price")
        << 1.0 << qint64(1) << QList<OnlineCartSubItem> {addon(u"1"_s, QString())} << 1.0;
}

void TestOrderState::linePrice()
{
    QFETCH(double, discounted);
    QFETCH(qint64, qty);
    QFETCH(QList<OnlineCartSubItem>, addons);
    QFETCH(double, price);

    OnlineCartItem cartLine = line(u"0"_s, qty);
    cartLine.discounted_price = discounted;
    cartLine.sub_item = addons;
    // The discount is set in each row, yet the expected prices do not subtract it: the line price
    // starts from discounted_price. cartLineDiscount reports it separately, times the quantity and
    // without regard to add-ons.
    cartLine.discount = u"0.5"_s;
    QCOMPARE(cartLinePrice(cartLine), price);
    QCOMPARE(cartLineDiscount(cartLine), 0.5 * double(qty));
}

// The guiless main creates a QCoreApplication, so the tests need no display. The moc include after
// it is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOrderState)
#include "tst_order_state.moc"
