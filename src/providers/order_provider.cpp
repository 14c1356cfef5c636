/*
 * Prices the item being configured, posts it to the server and brings the server's cart back into
 * the lists, totals and currency that the screens show. An add runs through add() and
 * takeAddReply(), which keeps a local copy of the line and then starts loadCart() to fetch the
 * cart as the server has it. Each cart load takes a number as it starts and applies its reply only
 * when that number is above the last one applied, so a late reply cannot replace a newer cart.
 * loadCart() and loadActiveTableCart() keep separate lists, counters and flags but share the
 * currency symbol. Screens are held through UiRef across suspensions, and changes are announced
 * with notifyListeners().
 */
#include "providers/order_provider.h"

#include "data/local_database.h"
#include "model/html_entities.h"
#include "model/json.h"
#include "model/number_text.h"
#include "net/api_client.h"
#include "net/api_request.h"
#include "net/reply_envelope.h"
#include "platform/device_info.h"
#include "providers/audio_feedback.h"
#include "providers/cat_item_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_steps.h"
#include "providers/request_fields.h"
#include "providers/started_task.h"
#include "providers/table_provider.h"
#include "providers/ui.h"
#include "providers/ui_ref.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(orderLog, "quendry.orders")

namespace {

using namespace orderstep;
using requestfields::codeVersion;
// This text and the next two are compared letter for letter with the reply's "msg" in
// takeAddReply(). They are part of the exchange with the server: change one letter here and a
// successful add falls through to the failure branches.
const QString addedToCart = u"Added to cart"_s;
const QString tableAlreadyActive = u"This Table is already active. You cannot add items"_s;
const QString outOfStock = u"Out of stock"_s;
// From here on the texts are only shown to the user and not compared with anything, so rewording
// them does not change the flow.
const QString addCaughtFailure = u"Something went wrong. Please check internet connectivity & try again."_s;
const QString variableAddCaughtFailure = u"Something went wrong wile adding variable priced item to cart. Please "
                                         u"check internet connectivity & try again."_s;
const QString needTable = u"You need to select a table no."_s;
const QString tooManyAddons = u"You cannot add more sub-items from this addon."_s;
const QString cannotDecrease
    = u"Cannot decrease the quantity as it is already 1. you may delete the item if you want."_s;
const QString cartLoadFailed
    = u"Something went wrong while loading the cart. Please check internet connectivity & try again."_s;
const QString activeCartLoadFailed = u"Something went wrong while loading active table's cart. Please check "
                                     u"internet connectivity & try again."_s;
const QString activeCartOfOtherDevice
    = u"It seems like this cart was created by different user or from a different device."_s;

using barcolors::green;

// The match is exact, case included. A load treats code 2 with one of these two texts as a valid
// empty cart and clears the lines; code 2 with another text is a refusal and leaves the cart on
// screen alone.
bool isEmptyCartText(const QString& msg)
{
    return msg == u"Cart is empty" || msg == u"No Item added yet!";
}

// A missing key, a JSON null and a value of another type all throw, and the caller's catch turns
// that into its one failure message. The result refers into parent, so parent has to outlive it.
const boost::json::object& objectAt(const boost::json::object& parent, std::string_view key, const char* what)
{
    const boost::json::value* value = parent.if_contains(key);
    if (!value || !value->is_object())
        throw OrderError(std::string(what) + " must be an object");
    return value->get_object();
}

// A cart load's reply, read as an envelope, and the number the load got as it started.
struct CartLoadReply
{
    ReplyEnvelope envelope;
    // Comes from the counter of the load's own kind and may be compared only with the applied
    // number of that kind; the two loads count separately.
    quint64 load;
};

// The request step both cart loads share. The load is numbered as it starts; a failure on the
// way, another status than 200 or a body that is no JSON object throws, so each load meets
// them all in its one failure branch.
QCoro::Task<CartLoadReply> postCartLoad(
    QPointer<ApiClient> api, const char* name, QString endpoint, ParamPairs query, quint64& loadsStarted)
{
    // Numbered before the request goes out, so numbers follow the order of sending and not the
    // order of the answers. If loads 4 and 5 are out and 5 answers first, the applied number
    // becomes 5; when 4 arrives, 4 > 5 is false and its cart is dropped. The counter's reference
    // is not touched after this line, so it plays no part once the coroutine suspends.
    const quint64 load = ++loadsStarted;
    // Logged before the next line moves endpoint away.
    qCDebug(orderLog).noquote() << name << "posting" << endpoint;
    ApiRequest request {ApiRequest::Method::Post, std::move(endpoint), std::move(query), {}};
    QCoro::Task<ApiReply> sending = post(std::move(api), std::move(request));
    const ApiReply reply = co_await std::move(sending);
    // The text thrown here reaches only the log, because each load's catch shows its own fixed
    // message.
    if (reply.transportFailed)
        throw OrderError(reply.failure.toStdString());
    if (reply.status != 200)
        throw OrderError(std::string(name) + " answered with status " + std::to_string(reply.status));
    CartLoadReply result {ReplyEnvelope::fromBody(reply.body), load};
    co_return result;
}

// A cart as a "/loadCart" reply with "code" 1 gives it, read whole before any field changes.
struct CartRead
{
    // Filled only by the ordinary load; for an active table's cart it keeps its default value.
    LoadCartDetailsModel details;
    std::optional<QString> currency;
    std::optional<OrderTotalModel> total;
    QList<OnlineCartItem> lines;
    OnlineCartDetails header;
    OnlineCartTotal onlineTotal;
};

// Works on the reply alone and touches no provider field, so a throw at any point leaves the shown
// cart as it was. activeCart selects how strict the header is: an active cart must bring a
// "cart_details" object, while the ordinary cart may lack it or send null.
CartRead readCart(const ReplyEnvelope& envelope, bool activeCart)
{
    const boost::json::value* detailsValue = envelope.details();
    if (!detailsValue || !detailsValue->is_object())
        throw OrderError("the cart's details must be an object");
    const boost::json::object& details = detailsValue->get_object();
    const boost::json::object& data = objectAt(details, "data", "the cart's data");

    CartRead cart;
    if (!activeCart)
        cart.details = LoadCartDetailsModel::fromJson(details);
    if (const boost::json::value* total = data.if_contains("total")) {
        if (!total->is_object())
            throw OrderError("the cart's totals must be an object");
        // Totals without a text currency make the whole cart unreadable instead of showing amounts
        // with the previous cart's symbol.
        const boost::json::value* curr = total->get_object().if_contains("curr");
        if (!curr || !curr->is_string())
            throw OrderError("the cart's currency must be a text");
        // The symbol may be written as an HTML entity, so it is decoded once here and can be shown
        // as plain text.
        cart.currency = decodeHtmlEntities(toQString(curr->get_string()));
        cart.total = OrderTotalModel::fromJson(total->get_object());
    }
    const boost::json::value* items = data.if_contains("item");
    // A missing "item" is handed on as JSON null, so linesFromJson() meets an absent list and a
    // null one in the same form.
    cart.lines = OnlineCartItem::linesFromJson(items ? *items : boost::json::value(nullptr));

    if (activeCart) {
        cart.header = OnlineCartDetails::fromJson(objectAt(details, "cart_details", "the cart's header"));
    } else {
        // Built as a copy because details is const and the table name has to be added to it. An
        // absent or null "cart_details" leaves it empty, and the header is then read from the
        // table name alone.
        boost::json::object header;
        if (const boost::json::value* value = details.if_contains("cart_details"); value && !value->is_null()) {
            if (!value->is_object())
                throw OrderError("the cart's header must be an object");
            header = value->get_object();
        }
        // In this reply the table name stands beside "cart_details" and not inside it. Copying it
        // in lets the same fromJson() read both kinds of header; it replaces a "table_name"
        // already there, and a reply without one gives empty text.
        if (const boost::json::value* tableName = details.if_contains("table_name"))
            header["table_name"] = *tableName;
        else
            header["table_name"] = "";
        cart.header = OnlineCartDetails::fromJson(header);
    }
    // A reply without "total" gets past the optional block above but throws here, so a cart that
    // is returned has both its currency and its total set.
    cart.onlineTotal = OnlineCartTotal::fromJson(objectAt(data, "total", "the cart's totals"));
    return cart;
}

// Whether two lists hold the same items in the same places, whatever their counts and row ids
// (a cart sent as a list numbers its rows anew after a removal).
bool sameItems(const QList<OnlineCartItem>& shown, const QList<OnlineCartItem>& fresh)
{
    // With both end iterators given, std::equal also compares the lengths, so a list that merely
    // starts like the other is not the same. Order counts as well: items 7, 8 against 8, 7 give
    // false, while two empty lists give true.
    return std::equal(shown.cbegin(), shown.cend(), fresh.cbegin(), fresh.cend(),
        [](const OnlineCartItem& a, const OnlineCartItem& b) { return a.item_id == b.item_id; });
}

// Puts fresh lines into the lines on screen. A quantity change keeps the line objects and takes
// the fresh quantities and prices when both lists have the same lines; a removal drops the
// removed row when the rest are the fresh lines; otherwise (the server's cart changed meanwhile,
// or the reload read another table's cart, chosen while the change was out) the fresh list takes
// the place of the old one, which is emptied. Returns whether the fresh list became the list on
// screen.
bool mergeLines(CartLines& lines, QList<OnlineCartItem> fresh, bool updatedCount, bool removedItem,
    const QString& rowId, CartLines& freshHolder)
{
    // A count change wins when both flags are set, since the removal branch below asks for
    // updatedCount to be false. Equal lengths are proved by this test, which is what makes
    // indexing both lists with i valid.
    if (updatedCount && sameItems(*lines, fresh)) {
        for (qsizetype i = 0; i < fresh.size(); ++i) {
            // Only the quantity and the three prices are taken over; everything else on the shown
            // line stays. A further field that changes with the quantity has to be copied here
            // too, or the screen keeps the old value.
            OnlineCartItem& line = (*lines)[i];
            line.qty = fresh[i].qty;
            line.variable_price = fresh[i].variable_price;
            line.normal_price = fresh[i].normal_price;
            line.discounted_price = fresh[i].discounted_price;
        }
        // The holder gets a list of its own here, so from now on it and the list on screen are two
        // objects.
        freshHolder = std::make_shared<QList<OnlineCartItem>>(std::move(fresh));
        return false;
    }
    if (removedItem && !updatedCount) {
        // The removal is tried on a copy, so the shown list is untouched if the result does not
        // match. With items 7, 8, 9 shown and the row of 8 removed, a fresh 7, 9 matches and keeps
        // the remaining line objects; a fresh 7, 9, 10 does not, and the whole list is replaced
        // below.
        QList<OnlineCartItem> rest = *lines;
        rest.removeIf([&](const OnlineCartItem& line) { return line.row_id == rowId; });
        if (sameItems(rest, fresh)) {
            *lines = std::move(rest);
            freshHolder = std::make_shared<QList<OnlineCartItem>>(std::move(fresh));
            return false;
        }
    }
    // Emptied before the pointer moves on, so whoever still holds the old list sees no lines
    // instead of outdated ones.
    lines->clear();
    lines = std::make_shared<QList<OnlineCartItem>>(std::move(fresh));
    // Both pointers now name one list, so clearing the lines on screen clears the holder's too,
    // until a later in-place merge separates them again.
    freshHolder = lines;
    return true;
}

} // namespace

// One step of a running sum, kept apart from the loop that uses it. Quantity and price are texts,
// and one that cannot be read counts as 0, so it adds nothing. With 2.00 so far, quantity 2 and
// price 1.50 the result is 5.00.
double sumAddonLine(double runningTotal, const OnlineCartSubItem& addon)
{
    return runningTotal + decimalOrZero(addon.addon_qty) * decimalOrZero(addon.addon_price);
}

// Only the item's own price is multiplied by the line's quantity; add-ons count by their own
// quantity. A line of 3 at 10.00 with one add-on of quantity 2 at 1.50 comes to 30.00 + 3.00 =
// 33.00.
double cartLinePrice(const OnlineCartItem& line)
{
    double addons = 0.0;
    for (const OnlineCartSubItem& addon : line.sub_item)
        addons = sumAddonLine(addons, addon);
    return line.discounted_price * double(line.qty) + addons;
}

// The discount is a text per unit: 0.50 on a line of 3 gives 1.50, and an unreadable text gives 0.
double cartLineDiscount(const OnlineCartItem& line)
{
    return decimalOrZero(line.discount) * double(line.qty);
}

OrderProvider::OrderProvider(QObject* parent)
    : QObject(parent)
{
}

// Until the table provider is set, the table names read as noTableName, so a waiter can neither
// add nor load while a cashier still can. Without the catalogue, the resets and price look-ups
// that depend on it are skipped.
void OrderProvider::attach(
    ApiClient* api, TableProvider* tables, CatItemProvider* catalogue, CustomerInfoProvider* customers)
{
    m_api = api;
    m_tables = tables;
    m_catalogue = catalogue;
    m_customers = customers;
}

// Resets ---------------------------------------------------------------------------------

void OrderProvider::clearCartLocally()
{
    // Emptied in place and not replaced, so every holder of this shared list sees it empty.
    // Nothing is sent to the server; the next loadCart() shows whatever the server holds.
    onlineCartItems->clear();
    onlineCartTotalDiscount = 0;
    onlineCartTotalPrice = 0;
    paymentProvider.clear();
    selectedPaymentIndex = noRow;
    orderTotalModel = OrderTotalModel {};
    notifyListeners();
}

void OrderProvider::clearCartLocallyForWaiter()
{
    onlineCartItems->clear();
    onlineCartTotalDiscount = 0;
    onlineCartTotalPrice = 0;
    paymentProvider.clear();
    selectedPaymentIndex = noRow;
    orderTotalModel = OrderTotalModel {};
    // The one difference from clearCartLocally(): the details of the last loaded cart go too.
    loadCartDetails = LoadCartDetailsModel {};
    notifyListeners();
}

void OrderProvider::clearActiveCartLocally()
{
    activeCartItems->clear();
    // The payment choice is one set of fields for both carts, so clearing the active cart also
    // drops a choice made for the ordinary one.
    paymentProvider.clear();
    selectedPaymentIndex = noRow;
    activeOrderTotalModel = OrderTotalModel {};
    notifyListeners();
}

void OrderProvider::clearVariablesForNewItem()
{
    // Has to come after recordAddedLine(), which still reads the price and the count that are
    // cleared here.
    cartItemPrice = 0;
    selectedItemDeal.clear();
    selectedItemDealSize.clear();
    // An empty price is what makes selectItemDeal() start afresh, so choosing a size of the same
    // item again does not build on the price of the item just added. selectedItemId can therefore
    // stay as it is.
    selectedItemDealPrice.clear();
    selectedCookingRef.clear();
    orderCartItemCount.clear();
    selectedAddons.clear();
    selectedAddonItemsIndexes.clear();
    pointsController.clear();
    notifyListeners();
}

void OrderProvider::logout()
{
    ++m_signOuts;
    // A cart load still out belongs to the user who left: its reply counts as older than any cart shown.
    m_cartLoadApplied = m_cartLoadsStarted;
    // The same rule for the active table's loads. If load 7 is out and 6 was the last applied, the
    // applied number becomes 7; the late reply fails 7 > 7, while the next user's first load is
    // number 8 and passes.
    m_activeLoadApplied = m_activeLoadsStarted;
    selectedItemDeal.clear();
    selectedItemId.clear();
    selectedItemDealSize.clear();
    selectedItemDealPrice.clear();
    selectedCookingRef.clear();
    orderId.clear();

    cartItemPrice = 0;
    cartTotalPrice = 0;
    cartTotalDiscount = 0;
    changeAmount = 0;
    payLeftAmount = 0;
    onlineCartTotalPrice = 0;
    onlineCartTotalDiscount = 0;

    orderTotalModel = OrderTotalModel {};
    activeOrderTotalModel = OrderTotalModel {};

    isActiveCartLoading = false;
    isCartUpdateCountLoading = false;
    isActiveCartUpdateCountLoading = false;
    isDeletionLoading = false;
    isActiveCartDeletionLoading = false;
    cartUpdateCountIndex = noRow;
    activeCartUpdateCountIndex = noRow;
    deletionIndex = noDeletionRow;
    activeCartDeletionIndex = noDeletionRow;

    selectedAddonItemsIndexes.clear();
    selectedAddons.clear();
    orderCartItemCount.clear();
    currencySymbol.clear();
    voucherController.clear();

    cartItemList.clear();
    paymentOptionsList.clear();
    isPaymentOptionsLoading = false;
    paymentProvider.clear();
    selectedPaymentIndex = noRow;

    onlineCartItems->clear();
    activeCartItems->clear();
    // Cleared on its own because after an in-place merge it is a separate list from
    // onlineCartItems.
    onlineCartItemsLocalVar->clear();

    onlineCartDetails = OnlineCartDetails {};
    activeCartDetails = OnlineCartDetails {};
    // No notification: sign-out replaces the screen with the login page.
}

// Flag setters ---------------------------------------------------------------------------

void OrderProvider::changeAdditionLoadingStatus(bool value)
{
    isAdding = value;
    notifyListeners();
}

void OrderProvider::changeCartLoadingStatus(bool value)
{
    // Adding to the cart and loading it share the flag isAdding. An add can therefore switch it on
    // and leave it to the reload it starts to switch it off.
    changeAdditionLoadingStatus(value);
    notifyListeners();
}

void OrderProvider::changeActiveCartLoadingStatus(bool value)
{
    isActiveCartLoading = value;
    notifyListeners();
}

void OrderProvider::changeCartUpdateCountLoadingStatus(int index, bool value)
{
    // Row and flag are both set before the notification, so a listener never sees the flag paired
    // with the previous row. There is one index, so one row at a time can show as busy.
    cartUpdateCountIndex = index;
    isCartUpdateCountLoading = value;
    notifyListeners();
}

void OrderProvider::changeActiveCartUpdateCountLoadingStatus(int index, bool value)
{
    activeCartUpdateCountIndex = index;
    isActiveCartUpdateCountLoading = value;
    notifyListeners();
}

void OrderProvider::changeDeletionLoadingStatus(int index, bool value)
{
    // As with the count change, the row is stored before listeners are told, and one row at a time
    // can show its deletion running.
    deletionIndex = index;
    isDeletionLoading = value;
    notifyListeners();
}

void OrderProvider::changeActiveCartDeletionLoadingStatus(int index, bool value)
{
    activeCartDeletionIndex = index;
    isActiveCartDeletionLoading = value;
    notifyListeners();
}

void OrderProvider::changePaymentOptionsLoadingStatus(bool value)
{
    isPaymentOptionsLoading = value;
    notifyListeners();
}

// Item configuration ---------------------------------------------------------------------

void OrderProvider::selectItemDeal(
    const QString& itemDeal, const QString& itemDealSize, const QString& itemPrice, const QString& itemId)
{
    selectedItemDeal = itemDeal;
    // The old amount and both comparisons must be taken before the assignments below overwrite the
    // price and the item id; afterwards the previous and the new size would look the same.
    const double previous = selectedItemDealAmount();
    const bool afresh = selectedItemDealPrice.isEmpty() || selectedItemId != itemId;
    const bool changed = itemPrice != selectedItemDealPrice;
    selectedItemDealSize = itemDealSize;
    selectedItemDealPrice = itemPrice;
    selectedItemId = itemId;
    if (afresh) {
        // Another item, or the first size of this one: the price starts afresh from the unit price.
        cartItemPrice = selectedItemDealAmount();
    } else if (changed) {
        // Only the size's share of the price is exchanged, so chosen add-ons stay in it. With a
        // size of 5.00, a count of 2 and add-ons of 1.50 the price is 11.50; changing to a size of
        // 7.00 gives 11.50 - 10.00 + 14.00 = 15.50. An item that was never stepped counts as 1.
        const int count = orderCartItemCount.value(itemId, 1);
        cartItemPrice = cartItemPrice - previous * count + selectedItemDealAmount() * count;
    }
    notifyListeners();
}

double OrderProvider::selectedItemDealAmount() const
{
    // A discounted size's price text carries the currency sign; its amount is what counts.
    return priceAmountOrZero(selectedItemDealPrice);
}

void OrderProvider::selectItemCookingRef(const QString& cookingRef)
{
    selectedCookingRef = cookingRef;
    notifyListeners();
}

// Choices are kept as group index to choice index to quantity, and cartItemPrice moves along with
// them. A plain call toggles: it picks a choice that is not chosen and drops one that is. add()
// later uses the same indexes to find the ids and prices in the item's add-on list, so the indexes
// passed here must be positions in that list.
void OrderProvider::selectAddonItemIndexSaving(int index, int checkboxGridIndex, int addonSubItemQty,
    const QString& price, Ui& context, AddonChoiceOptions options)
{
    using Choices = InsertionOrderedMap<int, int>;
    Choices* group = selectedAddonItemsIndexes.find(index);
    // Points into the group's map, so it must not be read once the group has been replaced or the
    // choice removed.
    int* stored = group ? group->find(checkboxGridIndex) : nullptr;
    const double unitPrice = decimalOrZero(price);
    const int quantity = addonSubItemQty;

    if (stored) {
        if (options.shouldUpdateQty && options.isOnlyOneSelectable) {
            *group = Choices {};
            group->insert(checkboxGridIndex, quantity);
        } else if (options.shouldUpdateQty) {
            // One price per unit of quantity changed; a step to the same quantity changes nothing.
            cartItemPrice += unitPrice * (quantity - *stored);
            *stored = quantity;
        } else {
            // The stored quantity is read before remove() drops it. A choice at 0.50 stored with
            // quantity 3 takes 1.50 off the price.
            cartItemPrice -= unitPrice * *stored;
            group->remove(checkboxGridIndex);
        }
    } else if (options.shouldBeRemoved || options.shouldUpdateQty) {
        // Removing or stepping a choice that is not chosen changes nothing.
    } else if (!group) {
        Choices choices;
        choices.insert(checkboxGridIndex, quantity);
        selectedAddonItemsIndexes.insert(index, choices);
        cartItemPrice += unitPrice;
    } else if (options.isOnlyOneSelectable) {
        // Dropping the last choice leaves the empty group in the map, so a group that is found may
        // still hold nothing. In that case there is no earlier price to take off.
        if (!group->isEmpty()) {
            QString previousPrice = u"0.0"_s;
            // The map stores quantities and no prices, so the price of the choice being replaced
            // is looked up in the catalogue's current item. Each index is checked first, and a
            // choice that cannot be found counts as 0.0. Replacing a choice of 1.00 by one of 1.50
            // turns a price of 9.00 into 9.50.
            const int previous = group->firstKey();
            if (m_catalogue && m_catalogue->itemDetails.addon_item) {
                const QList<AddonItem>& groups = *m_catalogue->itemDetails.addon_item;
                if (index >= 0 && index < groups.size() && groups[index].sub_item && previous >= 0
                    && previous < groups[index].sub_item->size())
                    previousPrice = groups[index].sub_item->at(previous).price.value_or(u"0.0"_s);
            }
            cartItemPrice = cartItemPrice - decimalOrZero(previousPrice) + unitPrice;
        } else {
            cartItemPrice += unitPrice;
        }
        *group = Choices {};
        group->insert(checkboxGridIndex, quantity);
    } else if (group->size() < options.subItemMaxAllowed) {
        // The limit counts different choices and not their quantities; raising the quantity of a
        // chosen add-on takes the first branch and never reaches this test.
        cartItemPrice += unitPrice;
        group->insert(checkboxGridIndex, quantity);
    } else {
        AudioFeedback::playFailureSound();
        context.showMsg(tooManyAddons);
    }
    notifyListeners();
}

// Has two separate jobs. With updateOnline it asks the server to change a line already in the cart
// and leaves the local price and counts alone; otherwise it steps the count of the item being
// configured and, on request, the matching local cart lines.
void OrderProvider::updatingOrderCartItemCount(bool isIncremented, const QString& itemId, ItemCountOptions options)
{
    if (options.updateOnline) {
        const OnlineCartItem line = options.previousItem.value_or(OnlineCartItem {});
        const qint64 count = options.previousItem ? lineCount(options.rowId, line) : 0;
        if (!options.context) {
            qCWarning(orderLog) << "a line count step without a screen to report to changes nothing";
        } else if (isIncremented || count != 1) {
            // Started and not awaited, so this method notifies and returns while the request is
            // still out.
            startAndLogFailure(updateCartItemCountOnline(options.catId, *options.context, options.index, isIncremented,
                                   itemId, line, options.rowId, options.tableNo),
                u"a line count change"_s);
        } else {
            AudioFeedback::playFailureSound();
            options.context->showMsg(cannotDecrease);
        }
        notifyListeners();
        return;
    }
    const double unitPrice = selectedItemDealAmount();
    // The price already includes one unit, so an item not seen before starts at 1 and the first
    // increase makes it 2.
    if (!orderCartItemCount.contains(itemId))
        orderCartItemCount.insert(itemId, 1);
    int& count = orderCartItemCount[itemId];
    if (isIncremented) {
        cartItemPrice += unitPrice;
        ++count;
    } else if (count > 1) {
        // The count does not go below 1. At 4.00 a unit, an increase from 1 gives count 2 and adds
        // 4.00, a decrease takes both back, and another decrease changes nothing.
        cartItemPrice -= unitPrice;
        --count;
    }

    if (options.shouldUpdateCartItem) {
        // There is no early exit, so every local line of this item is stepped, for instance when
        // it was added twice, and the cart totals move once for each.
        for (CartItem& line : cartItemList) {
            if (line.item_id != itemId)
                continue;
            // Local lines keep their numbers as text. A quantity that cannot be read becomes 0,
            // which neither branch accepts, so such a line stays unchanged.
            const qint64 lineQty = parseWholeNumber(line.qty).value_or(0);
            const double total = decimalOrZero(line.total_price);
            const double discount = decimalOrZero(line.discount);
            // One unit's net price: a price of 10.00 with a discount of 1.50 moves the line and
            // the cart total by 8.50, and the discount total by 1.50.
            const double step = decimalOrZero(line.price) - discount;
            if (isIncremented && lineQty > 0) {
                line.qty = QString::number(lineQty + 1);
                line.total_price = decimalText(total + step);
                cartTotalPrice += step;
                cartTotalDiscount += discount;
            } else if (!isIncremented && lineQty > 1) {
                line.qty = QString::number(lineQty - 1);
                line.total_price = decimalText(total - step);
                cartTotalPrice -= step;
                cartTotalDiscount -= discount;
            }
        }
    }
    notifyListeners();
}

// Exchanges the amount of the previous quantity for that of the new one, leaving the rest of
// cartItemPrice in place. With a price of 12, a variableprice of 4 and a discount_price of 0, one
// unit costs 3; going from quantity 2 to 5 takes 6 off and puts 15 on, so the price rises by 9.
void OrderProvider::updateVariablePriceItemQuantity(double quantity, const VariablePriceItem& item)
{
    const std::optional<QList<Price>>* prices = nullptr;
    // When both are given, item is used and itemModelItem is ignored.
    if (item.item)
        prices = &item.item->prices;
    else if (item.itemModelItem)
        prices = &item.itemModelItem->prices;

    // Without a first price entry, or with a variableprice that is 0 or no number, there is no
    // price per unit: 0, so no infinity or NaN reaches the price or the add form.
    double unit = 0;
    if (prices && *prices && !(*prices)->isEmpty()) {
        const Price& first = (*prices)->first();
        const double divisor = decimalOrZero(first.variableprice.value_or(u"0"_s));
        double base = 0;
        // A discount_price of 0 stands for no discount, so the normal price is used. When the
        // field is absent, base stays 0 and so does the unit price.
        if (first.discount_price)
            base = *first.discount_price == 0 ? decimalOrZero(first.price.value_or(u"0"_s)) : *first.discount_price;
        if (divisor != 0 && std::isfinite(base / divisor))
            unit = base / divisor;
    }

    // Read before the new quantity is stored below. The old amount is computed with the current
    // item's unit price, so the stored quantity must belong to this item or be 0, which is why
    // takeAddReply() zeroes it after a variable-priced add.
    const double previousQuantity = m_catalogue ? m_catalogue->variablePriceQuantity : 0;
    const double previousAmount = previousQuantity * unit;
    variablePriceItemPrice = quantity * unit;
    cartItemPrice = cartItemPrice - previousAmount + quantity * unit;
    if (m_catalogue)
        m_catalogue->variablePriceQuantity = quantity;
    notifyListeners();
}

// Adding to the cart ---------------------------------------------------------------------

// The two adds hand their arguments to one coroutine as a named value: GCC 12 destroys a braced
// temporary passed to a coroutine inside a co_await twice.
QCoro::Task<void> OrderProvider::addToCart(QString catId, Ui& context, QString cookingRef, Ui& context2, QString itemId,
    QString notes, QString qty, QString size, QString tableNo, AddToCartOptions options)
{
    // Filled by position, so the order must follow the fields of AddArguments. The 0 and the false
    // stand for the amount and the variable flag, which only the variable-priced add sets.
    AddArguments arguments {std::move(catId), std::move(cookingRef), std::move(itemId), std::move(notes),
        std::move(qty), std::move(size), std::move(tableNo), 0, false, std::move(options)};
    return add(context, context2, std::move(arguments));
}

QCoro::Task<void> OrderProvider::addToCartVariablePriceItem(QString catId, Ui& context, QString cookingRef,
    Ui& context2, QString itemId, QString notes, QString qty, QString tableNo, double amount, AddToCartOptions options)
{
    // The size stays empty because a variable-priced item takes its first price entry and is not
    // looked up by size.
    AddArguments arguments {std::move(catId), std::move(cookingRef), std::move(itemId), std::move(notes),
        std::move(qty), QString(), std::move(tableNo), amount, true, std::move(options)};
    return add(context, context2, std::move(arguments));
}

// Serves both kinds of add. The arguments are taken by value and so live in the coroutine's frame;
// the reference to options made from them stays valid across every co_await.
QCoro::Task<void> OrderProvider::add(Ui& context, Ui& context2, AddArguments arguments)
{
    // Wrapped before the first co_await, because a screen may close while the coroutine waits.
    // Afterwards each use asks get() again and does without the screen when it returns null.
    const UiRef ui(context);
    const UiRef tablesUi(context2);
    const AddToCartOptions& options = arguments.options;
    const char* name = arguments.variable ? "addToCartVariablePriceItem" : "addToCart";
    // Tells the catch below whether the server had already accepted the line when something threw.
    bool lineAdded = false;
    try {
        const UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        changeCartLoadingStatus(true);
        if (arguments.variable && options.shouldGoBackTwice)
            if (Ui* screen = ui.get())
                screen->closeProductDetails();
        const QString deviceId = deviceIdentifier();

        const QString type = user.type.toLower();
        const QString freeTableName = m_tables ? m_tables->selectedInactiveTableName : TableProvider::noTableName;
        // A cashier may sell without a table, while a waiter needs a free one. Any other user type
        // is refused as well. The type was lowered beforehand, so its case does not matter.
        const bool mayAdd = type == u"cashier" || (type == u"waiter" && freeTableName != TableProvider::noTableName);
        if (!mayAdd) {
            qCDebug(orderLog) << name << "refused: a" << type << "without a free table";
            AudioFeedback::playFailureSound();
            changeCartLoadingStatus(false);
            if (Ui* screen = ui.get()) {
                screen->showMsg(needTable);
                screen->selectTablePopup();
            }
            notifyListeners();
            co_return;
        }
        // A fixed-price add closes the details page only once it is allowed, so a refused user
        // stays on it; the variable-priced add closed its page before the check.
        if (!arguments.variable && options.shouldGoBackTwice)
            if (Ui* screen = ui.get())
                screen->closeProductDetails();

        ParamPairs query = requestfields::user(user);
        // A waiter who gets this far has a free table, as checked above. A cashier sends the
        // number only when one is chosen.
        if (type == u"waiter" || freeTableName != TableProvider::noTableName)
            query.append({u"table_number"_s, m_tables ? m_tables->selectedInactiveTable.id : QString()});
        requestfields::appendDevice(query, deviceId, user);
        query.append({u"code_version"_s, codeVersion});

        // The size's price entry: of the item being configured, else of the one-tap item.
        const std::optional<QList<Price>>* prices = nullptr;
        if (options.selectedItem)
            prices = &options.selectedItem->prices;
        else if (options.itemModelSelectedItem)
            prices = &options.itemModelSelectedItem->prices;
        // These filled-in values are what gets posted when there is no item or it has no price
        // list at all. A list that is present but empty, or that lacks the chosen size, throws
        // instead.
        Price entry;
        entry.price = QString();
        entry.size = QString();
        entry.size_id = 0;
        if (prices && *prices) {
            const QList<Price>& list = **prices;
            if (arguments.variable) {
                if (list.isEmpty())
                    throw OrderError("the item has no price entry");
                entry = list.first();
            } else {
                // A size the server sent as null is the size "" that its tile and the one-tap add pass.
                auto it = std::find_if(list.cbegin(), list.cend(),
                    [&](const Price& price) { return price.size.value_or(QString()) == arguments.size; });
                if (it == list.cend())
                    throw OrderError("the item has no price entry of the chosen size");
                entry = *it;
            }
        }
        std::optional<QString> itemDiscount;
        if (options.selectedItem)
            itemDiscount = options.selectedItem->discount;
        else if (options.itemModelSelectedItem)
            itemDiscount = options.itemModelSelectedItem->discount;
        const double discount = decimalOrZero(itemDiscount.value_or(u"0.0"_s));

        // A variable-priced add puts the item's discount back on top of the amount it was given:
        // 7.50 with a discount of 0.50 posts 8.00 as the first part. A fixed price is posted just
        // as its entry holds it.
        const QString pricePart = arguments.variable ? decimalText(arguments.amount + discount) : partText(entry.price);
        ParamPairs form {
            {u"item_id"_s, arguments.itemId},
            {u"category_id"_s, arguments.catId},
            {u"cooking_ref"_s, arguments.cookingRef},
            {u"qty"_s, arguments.qty},
            {u"price"_s, pricePart + u'|' + partText(entry.size) + u'|' + partText(entry.size_id)},
            {u"two_flavors"_s, u"0"_s},
        };
        if (arguments.variable)
            form.append({u"variable_price"_s, arguments.qty});
        form.append({u"notes"_s, arguments.notes});
        form.append({u"row"_s, QString()});

        // Only an item that was being configured can carry add-ons; a one-tap add posts none,
        // whatever is still stored in the choices.
        if (options.selectedItem) {
            const QList<AddonItem> groups = options.selectedItem->addon_item.value_or(QList<AddonItem>());
            for (const auto& [groupIndex, choices] : selectedAddonItemsIndexes) {
                // Indexes that do not fit the item throw before anything is posted, so lineAdded
                // is still false and no reload follows.
                if (groupIndex < 0 || groupIndex >= groups.size())
                    throw OrderError("a chosen add-on group is not in the item");
                const AddonItem& group = groups[groupIndex];
                const QString subcat = partText(group.subcat_id);
                const QList<SubItem> subItems = group.sub_item.value_or(QList<SubItem>());
                // Numbers the choices in the order they were picked and not by their place in the
                // group. If choice 4 and then choice 1 were picked in a group with subcat_id 12,
                // the keys are sub_item[12][0] for choice 4 and sub_item[12][1] for choice 1.
                int counter = 0;
                for (const auto& [choiceIndex, quantity] : choices) {
                    if (choiceIndex < 0 || choiceIndex >= subItems.size())
                        throw OrderError("a chosen add-on is not in its group");
                    const SubItem& choice = subItems[choiceIndex];
                    const QString slot = u'[' + subcat + u"]["_s + QString::number(counter) + u']';
                    appendFirst(form, u"sub_item"_s + slot,
                        partText(choice.sub_item_id) + u'|' + partText(choice.price) + u'|'
                            + partText(choice.sub_item_name));
                    appendFirst(form, u"addon_qty"_s + slot, QString::number(quantity));
                    ++counter;
                }
                appendFirst(form, u"require_addon_"_s + subcat, group.require_addons.value_or(QString()));
            }
        }

        // The active table's name decides here, not the user type; loadCart() asks for both before
        // it uses its own cashier endpoint.
        const QString activeTableName = m_tables ? m_tables->selectedActiveTableName : TableProvider::noTableName;
        const QString endpoint = isTableName(activeTableName) ? u"/addToCart_cashier"_s : u"/addToCart"_s;
        qCDebug(orderLog).noquote() << name << "posting" << endpoint;
        ApiRequest request {ApiRequest::Method::Post, endpoint, std::move(query), std::move(form)};
        const ApiReply reply = co_await post(m_api, std::move(request));
        if (reply.transportFailed)
            throw OrderError(reply.failure.toStdString());

        // Any answer clears the mark, a refusal included. A transport failure has already thrown
        // and leaves it in place.
        if (m_catalogue)
            m_catalogue->changeSelectedItemIdForColor(QString());

        // Photo, name and discount come from the product on this device; recordAddedLine() puts
        // them on the local line over whatever the reply's copy holds.
        std::optional<AddedItem> added;
        if (options.selectedItem)
            added = AddedItem {options.selectedItem->photo, options.selectedItem->item_name, itemDiscount};
        else if (options.itemModelSelectedItem)
            added = AddedItem {
                options.itemModelSelectedItem->photo, options.itemModelSelectedItem->item_name, itemDiscount};
        // The closing false means that a refusal of this kind of add does not call
        // m_stopRetailSearch.
        const AddReply how {name, arguments.itemId, std::move(added), arguments.tableNo, arguments.variable, false};
        takeAddReply(reply, ui, tablesUi, how, lineAdded);
    } catch (const std::exception& error) {
        qCDebug(orderLog) << name << "failed:" << error.what();
        if (arguments.variable)
            AudioFeedback::playFailureSound();
        changeCartLoadingStatus(false);
        ui.showMsg(arguments.variable ? variableAddCaughtFailure : addCaughtFailure);
        if (lineAdded) {
            // The server holds the line although its copy in the reply could not be read.
            LoadCartOptions reload {.giveSucessSound = false, .tableNo = arguments.tableNo};
            // Asks for no success sound, since the user has just been shown a failure message.
            if (Ui* screen = ui.get())
                startAndLogFailure(loadCart(*screen, std::move(reload)), u"the cart reload after an add"_s);
        }
        notifyListeners();
    }
}

// Sorts the reply by its text first and by its code only afterwards: the three known texts, then
// code 2 with a message of the server's own, then everything else as a general failure. A body
// that cannot be read throws, which is left to the caller to catch.
void OrderProvider::takeAddReply(
    const ApiReply& reply, const UiRef& ui, const UiRef& tablesUi, const AddReply& how, bool& lineAdded)
{
    const auto stopRetailSearchAgain = [&] {
        // The callback is optional, so it is tested before each call.
        if (how.stopsRetailSearchAgain && m_stopRetailSearch)
            m_stopRetailSearch();
    };
    if (reply.status != 200) {
        qCDebug(orderLog) << how.name << "answered with status" << reply.status;
        AudioFeedback::playFailureSound();
        changeCartLoadingStatus(false);
        ui.showMsg(addFailed);
        notifyListeners();
        return;
    }

    const ReplyEnvelope envelope = ReplyEnvelope::fromBody(reply.body);
    const qint64 code = envelope.code();
    const QString msg = envelope.msg();
    if (msg == addedToCart) {
        // Set before the line is recorded, because recordAddedLine() can throw although the server
        // already holds the line; the caller then reloads the cart to show it.
        lineAdded = true;
        recordAddedLine(envelope, how.itemId, how.added);
        qCDebug(orderLog) << how.name << "added item" << how.itemId;
        LoadCartOptions reload {.giveSucessSound = true, .tableNo = how.reloadTableNo};
        // The loading flag is not cleared in this branch: the reload runs on after this method
        // returns and clears it through resetCartLoadFlags().
        if (Ui* screen = ui.get())
            startAndLogFailure(loadCart(*screen, std::move(reload)), u"the cart reload after an add"_s);
        // A quantity left over would be charged against the next item. With 2 still stored and a
        // next item at 3 a unit, entering 1 would give 0 - 6 + 3 = -3.
        if (how.clearsVariableQuantity && m_catalogue) {
            m_catalogue->variablePriceQuantityController.clear();
            m_catalogue->variablePriceQuantity = 0;
        }
        clearVariablesForNewItem();
    } else if (msg == tableAlreadyActive) {
        AudioFeedback::playFailureSound();
        ui.showMsg(msg);
        // Another till holds the table: the pickers must learn it is active.
        if (Ui* screen = tablesUi.get(); screen && m_tables)
            startAndLogFailure(m_tables->getTables(*screen), u"the table refresh after a refused add"_s);
        changeCartLoadingStatus(false);
    } else if (msg == outOfStock) {
        AudioFeedback::playFailureSound();
        changeCartLoadingStatus(false);
        ui.showMsg(outOfStock);
        stopRetailSearchAgain();
    } else if (code == 2 && !msg.isEmpty()) {
        // With code 2 the server's own wording explains the refusal, so it is shown unchanged. An
        // empty message has nothing to show and goes to the general branch below.
        AudioFeedback::playFailureSound();
        changeCartLoadingStatus(false);
        ui.showMsg(msg);
        stopRetailSearchAgain();
    } else {
        qCDebug(orderLog) << how.name << "answered code" << code;
        AudioFeedback::playFailureSound();
        changeCartLoadingStatus(false);
        stopRetailSearchAgain();
        ui.showMsg(addFailed);
    }
    notifyListeners();
}

// Builds the local line from the reply's "post" object. It must run before
// clearVariablesForNewItem(), since the line's total comes from the price on this device.
void OrderProvider::recordAddedLine(
    const ReplyEnvelope& envelope, const QString& itemId, const std::optional<AddedItem>& item)
{
    const boost::json::value* postValue = envelope.object().if_contains("post");
    if (!postValue || !postValue->is_object())
        throw OrderError("the added line must be an object");
    CartItem line = CartItem::fromJson(postValue->get_object());
    line.total_price = decimalText(cartItemPrice);
    // Added only after fromJson() has succeeded, so an unreadable copy leaves the local totals
    // untouched.
    cartTotalPrice += cartItemPrice;
    if (item) {
        cartTotalDiscount += decimalOrZero(item->discount.value_or(u"0.0"_s)) * orderCartItemCount.value(itemId, 0);
        line.photo = item->photo.value_or(QString());
        line.item_name = item->item_name.value_or(QString());
        line.discount = item->discount.value_or(QString());
    }
    cartItemList.append(line);
}

// Cart loading ---------------------------------------------------------------------------

void OrderProvider::resetCartLoadFlags(int index)
{
    // A load may follow a plain refresh, a deletion or a count change, and it does not know which
    // of the three indicators its caller switched on. Each way out of loadCart() therefore clears
    // all three.
    changeCartLoadingStatus(false);
    changeDeletionLoadingStatus(index, false);
    changeCartUpdateCountLoadingStatus(index, false);
}

void OrderProvider::resetActiveCartLoadFlags(int index)
{
    // Clears the active cart's own three flags and leaves those of the ordinary cart alone, so one
    // load finishing does not end the other's indicator.
    changeActiveCartLoadingStatus(false);
    changeActiveCartDeletionLoadingStatus(index, false);
    changeActiveCartUpdateCountLoadingStatus(index, false);
}

QCoro::Task<void> OrderProvider::loadCart(Ui& context, LoadCartOptions options)
{
    const UiRef ui(context);
    try {
        if (options.shouldShowLoading)
            changeCartLoadingStatus(true);
        const UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        const QString deviceId = deviceIdentifier();

        const QString type = user.type.toLower();
        const QString freeName = m_tables ? m_tables->selectedInactiveTableName : TableProvider::noTableName;
        const QString activeName = m_tables ? m_tables->selectedActiveTableName : TableProvider::noTableName;
        // A waiter needs a table, but unlike for an add an active one will do as well as a free
        // one.
        const bool mayLoad = type == u"cashier"
            || (type == u"waiter"
                && !(activeName == TableProvider::noTableName && freeName == TableProvider::noTableName));
        if (!mayLoad) {
            qCDebug(orderLog) << "loadCart: no cart to load for a" << type << "without a table";
            // Needed even when this load showed no indicator itself, because the caller may have
            // switched one on before starting it.
            resetCartLoadFlags(options.index);
            notifyListeners();
            co_return;
        }

        ParamPairs query = requestfields::user(user);
        requestfields::appendDevice(query, deviceId, user);
        query.append({u"code_version"_s, codeVersion});
        // A free table wins over an active one: the active table's id is sent only when no free
        // table is chosen. The caller's tableNo counts only when neither applies and
        // overrideTableNo is set; otherwise no table number is sent.
        if (isTableName(activeName) && freeName == TableProvider::noTableName)
            query.append({u"table_number"_s, m_tables->selectedActiveTable.id});
        else if (freeName != TableProvider::noTableName)
            query.append({u"table_number"_s, m_tables->selectedInactiveTable.id});
        else if (options.overrideTableNo)
            query.append({u"table_number"_s, options.tableNo});
        // Without a chosen customer the parameter is left out and not sent empty.
        if (m_customers && !m_customers->selectedCustomer.client_id.isEmpty())
            query.append({u"client_id"_s, m_customers->selectedCustomer.client_id});

        const QString endpoint
            = type == u"cashier" && isTableName(activeName) ? u"/loadCart_cashier"_s : u"/loadCart"_s;
        QCoro::Task<CartLoadReply> sending
            = postCartLoad(m_api, "loadCart", endpoint, std::move(query), m_cartLoadsStarted);
        const CartLoadReply reply = co_await std::move(sending);
        const ReplyEnvelope& envelope = reply.envelope;
        const quint64 load = reply.load;
        const qint64 code = envelope.code();
        const QString msg = envelope.msg();
        // A reply that arrives after a newer load's reply was applied carries an older cart.
        const bool current = load > m_cartLoadApplied;
        if (code == 1) {
            // Read before current is looked at, so even an outdated reply that cannot be read ends
            // in the failure branch.
            CartRead cart = readCart(envelope, false);
            if (current) {
                m_cartLoadApplied = load;
                orderTotalModel = cart.total.value_or(OrderTotalModel {});
                loadCartDetails = std::move(cart.details);
                if (cart.currency)
                    currencySymbol = *cart.currency;
                double price = 0;
                double discount = 0;
                // The sums are taken here because mergeLines() below moves the fresh lines away.
                // They cover the server's lines and not the ones on screen.
                for (const OnlineCartItem& line : cart.lines) {
                    price += cartLinePrice(line);
                    discount += cartLineDiscount(line);
                }
                onlineCartTotalPrice = price;
                onlineCartTotalDiscount = discount;
                mergeLines(onlineCartItems, std::move(cart.lines), options.updatedCount, options.removedItem,
                    options.rowId, onlineCartItemsLocalVar);
                onlineCartDetails = cart.header;
                // The empty-cart branch below resets onlineCartDetails but not this copy, which
                // keeps the last header read.
                onlineCartDetailsForPrint = cart.header;
                onlineCartTotal = cart.onlineTotal;
            } else {
                qCDebug(orderLog) << "loadCart: a newer cart is already shown; this reply is dropped";
            }
            // Done for a dropped reply too; otherwise the indicator of an overtaken load could
            // stay on.
            resetCartLoadFlags(options.index);
            if (options.giveSucessSound)
                AudioFeedback::playSuccessSound();
        } else if (code == 2 && isEmptyCartText(msg)) {
            if (current) {
                // An empty cart counts as applied like a full one, so an older reply still on its
                // way cannot bring the removed lines back.
                m_cartLoadApplied = load;
                onlineCartItems->clear();
                onlineCartTotalDiscount = 0;
                onlineCartTotalPrice = 0;
                orderTotalModel = OrderTotalModel {};
                onlineCartDetails = OnlineCartDetails {};
            }
            resetCartLoadFlags(options.index);
        } else {
            // A refusal leaves both the shown cart and the applied number alone, so an earlier
            // load that is still out may yet be shown.
            qCDebug(orderLog) << "loadCart refused with code" << code;
            resetCartLoadFlags(options.index);
            AudioFeedback::playFailureSound();
            ui.showMsg(msg);
        }
        notifyListeners();
    } catch (const std::exception& error) {
        qCDebug(orderLog) << "loadCart failed:" << error.what();
        resetCartLoadFlags(options.index);
        AudioFeedback::playFailureSound();
        ui.showMsg(cartLoadFailed);
        notifyListeners();
    }
}

// The counterpart of loadCart() for the active table alone: it sends neither a customer nor a
// table number given by the caller, and it compares its replies with its own pair of counters.
QCoro::Task<void> OrderProvider::loadActiveTableCart(Ui& context, LoadActiveCartOptions options)
{
    const UiRef ui(context);
    try {
        if (options.shouldShowLoading)
            changeActiveCartLoadingStatus(true);
        const UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        const QString deviceId = deviceIdentifier();

        const QString type = user.type.toLower();
        const QString activeName = m_tables ? m_tables->selectedActiveTableName : TableProvider::noTableName;
        // Past this test the name differs from noTableName, which also proves that m_tables is
        // set; the table id can be read below without another check.
        if (!(type == u"cashier" || type == u"waiter") || activeName == TableProvider::noTableName) {
            qCDebug(orderLog) << "loadActiveTableCart: no active table to load for a" << type;
            resetActiveCartLoadFlags(options.index);
            notifyListeners();
            co_return;
        }

        ParamPairs query = requestfields::user(user);
        requestfields::appendDevice(query, deviceId, user);
        query.append({u"code_version"_s, codeVersion});
        query.append({u"table_number"_s, m_tables->selectedActiveTable.id});
        const QString endpoint = type == u"cashier" && !activeName.isEmpty() ? u"/loadCart_cashier"_s : u"/loadCart"_s;
        QCoro::Task<CartLoadReply> sending
            = postCartLoad(m_api, "loadActiveTableCart", endpoint, std::move(query), m_activeLoadsStarted);
        const CartLoadReply reply = co_await std::move(sending);
        const ReplyEnvelope& envelope = reply.envelope;
        const quint64 load = reply.load;
        const qint64 code = envelope.code();
        const QString msg = envelope.msg();
        const bool current = load > m_activeLoadApplied;
        if (code == 1) {
            CartRead cart = readCart(envelope, true);
            if (current) {
                m_activeLoadApplied = load;
                if (cart.currency)
                    currencySymbol = *cart.currency;
                if (cart.total)
                    activeOrderTotalModel = *cart.total;
                // mergeLines() needs a place for the fresh list, but this cart keeps no second
                // one, so it is dropped at the end of the block.
                CartLines unused;
                mergeLines(activeCartItems, std::move(cart.lines), options.updatedCount, options.removedItem,
                    options.rowId, unused);
                activeCartDetails = cart.header;
            }
            resetActiveCartLoadFlags(options.index);
        } else if (code == 2 && isEmptyCartText(msg)) {
            if (current) {
                m_activeLoadApplied = load;
                activeCartItems->clear();
                activeOrderTotalModel = OrderTotalModel {};
            }
            resetActiveCartLoadFlags(options.index);
            // The table is still chosen (the page may have moved on meanwhile): its cart was made elsewhere.
            const bool stillChosen = m_tables && !m_tables->selectedActiveTable.id.isEmpty()
                && isTableName(m_tables->selectedActiveTableName);
            // After a removal an empty cart is the expected result, as when the last line was
            // deleted, so the message is kept for loads that found the table empty for another
            // reason.
            if (stillChosen && !options.removedItem) {
                AudioFeedback::playFailureSound();
                ui.showMsg(activeCartOfOtherDevice);
            }
        } else {
            qCDebug(orderLog) << "loadActiveTableCart refused with code" << code;
            resetActiveCartLoadFlags(options.index);
            AudioFeedback::playFailureSound();
            ui.showMsg(msg);
        }
        notifyListeners();
    } catch (const std::exception& error) {
        qCDebug(orderLog) << "loadActiveTableCart failed:" << error.what();
        // The shown lines stay as they were; only the indicators are cleared, so the page can be
        // used again after the failure.
        resetActiveCartLoadFlags(options.index);
        AudioFeedback::playFailureSound();
        ui.showMsg(activeCartLoadFailed);
        notifyListeners();
    }
}
