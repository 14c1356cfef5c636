// The order engine's quicker adds (retail and one-tap) and its changes to a server cart after its
// lines are there: count and quantity changes, removals, clearing and resetting, vouchers and points.

#include "providers/order_provider.h"

#include "data/local_database.h"
#include "model/number_text.h"
#include "net/api_client.h"
#include "net/api_request.h"
#include "net/reply_envelope.h"
#include "platform/device_info.h"
#include "platform/platform_profile.h"
#include "providers/audio_feedback.h"
#include "providers/cat_item_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_steps.h"
#include "providers/product_texts.h"
#include "providers/request_fields.h"
#include "providers/search_provider.h"
#include "providers/started_task.h"
#include "providers/table_provider.h"
#include "providers/ui.h"
#include "providers/ui_ref.h"

#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;
using namespace orderstep;
using requestfields::codeVersion;
using requestfields::failureReason;

namespace {

const QString updated = u"Successfully updated the cart."_s;
const QString countFailed
    = u"Something went wrong while updating cart item count. Please check internet connectivity & try again."_s;
const QString activeCountFailed = u"Something went wrong while updating active cart item count. Please check "
                                  u"internet connectivity & try again."_s;
const QString quantityZero = u"Cannot make the quantity 0. you may delete the item if you want."_s;
const QString deleted = u"Successfully deleted item."_s;
const QString rowNotFound = u"Cannot find cart row"_s;
const QString removeFailed = u"Something went wrong while removing item from cart. Please check internet "
                             u"connectivity & try again."_s;
// Shown when the server refuses without giving a msg; clearFailed, built from it with a full stop,
// is for a request that threw. clearFailed must stay below this line, since constants of one
// source file are initialised in the order they are written.
const QString clearRefused
    = u"Something went wrong while clearing the cart. Please check internet connectivity & try again"_s;
const QString clearFailed = clearRefused + u'.';

using barcolors::green;

// Lower case, so that the comparisons with u"waiter" and u"cashier" below hold however the stored
// type is capitalised.
QString typeOf(const UserDetailsModel& user)
{
    return user.type.toLower();
}

} // namespace

// Retail adds --------------------------------------------------------------------------------

QCoro::Task<void> OrderProvider::retailAddToCart(
    QString catId, Ui& context, Ui& context2, ItemModel item, QString itemId)
{
    // The two public retail adds differ only in the last argument: false sends quantity 1, true
    // sends the first price's variableprice as the quantity.
    return retailAdd(context, context2, std::move(item), std::move(catId), std::move(itemId), false);
}

QCoro::Task<void> OrderProvider::retailAddToCartVariablePriceItem(
    QString catId, Ui& context, Ui& context2, ItemModel item, QString itemId)
{
    return retailAdd(context, context2, std::move(item), std::move(catId), std::move(itemId), true);
}

// Reads the signed-in user, builds the query and the form, posts them and leaves the reply to
// takeAddReply. Everything that goes wrong on the way is thrown, so that the one catch gives the
// failure sound, lowers the loading status and shows the fixed text. The screens are held as UiRef
// because either may be gone by the time an awaited step returns.
QCoro::Task<void> OrderProvider::retailAdd(
    Ui& context, Ui& context2, ItemModel item, QString catId, QString itemId, bool variable)
{
    const UiRef ui(context);
    const UiRef tablesUi(context2);
    const char* name = variable ? "retailAddToCartVariablePriceItem" : "retailAddToCart";
    // The callback may be unset, so it is tested before the call. A variable-price add stops the
    // search before the user is read, a plain add after the read, once the cart is marked as
    // loading.
    const auto stopSearching = [this] {
        if (m_stopRetailSearch)
            m_stopRetailSearch();
    };
    // Declared outside the try and handed to takeAddReply, so that the catch can tell a failure
    // before the line was added from one after it.
    bool lineAdded = false;
    try {
        if (variable)
            stopSearching();
        QCoro::Task<UserDetailsModel> reading = LocalDatabase::getUserDetails();
        const UserDetailsModel user = co_await std::move(reading);
        changeCartLoadingStatus(true);
        if (!variable)
            stopSearching();

        ParamPairs query = requestfields::user(user);
        requestfields::appendDevice(query, user);
        query.append({u"code_version"_s, codeVersion});

        // The first size; an item without a price list (or with an empty one) sends the empty entry.
        Price entry;
        // The parts are set to empty values rather than left absent, so partText has a value for
        // each of them when the item brings no price.
        entry.price = QString();
        entry.size = QString();
        entry.size_id = 0;
        if (item.prices && !item.prices->isEmpty())
            entry = item.prices->first();
        // A variable-price item takes its quantity from the first price entry, "" when that has
        // none. The same text is sent twice, as qty and as variable_price; a plain item sends qty
        // "1" and no variable_price.
        const QString quantity = variable ? entry.variableprice.value_or(QString()) : u"1"_s;
        ParamPairs form {
            {u"item_id"_s, itemId},
            {u"category_id"_s, catId},
            {u"cooking_ref"_s, QString()},
            {u"qty"_s, quantity},
            {u"price"_s, partText(entry.price) + u'|' + partText(entry.size) + u'|' + partText(entry.size_id)},
            {u"two_flavors"_s, u"0"_s},
        };
        if (variable)
            form.append({u"variable_price"_s, quantity});
        form.append({u"notes"_s, QString()});
        form.append({u"row"_s, QString()});

        qCDebug(orderLog) << name << "posting /addToCartRetail";
        ApiRequest request {ApiRequest::Method::Post, u"/addToCartRetail"_s, std::move(query), std::move(form)};
        QCoro::Task<ApiReply> sending = post(m_api, std::move(request));
        const ApiReply reply = co_await std::move(sending);
        // A transport failure has no reply to read. Throwing it here sends it through the same
        // catch as an unreadable reply, so both end with the same sound and text.
        if (reply.transportFailed)
            throw OrderError(reply.failure.toStdString());
        // The line is the scanned item's: its name, photo and discount, not those of the product
        // details opened last. The reload asks for the counter's cart.
        const AddReply how {
            name, itemId, AddedItem {item.photo, item.item_name, item.discount}, QString(), false, !variable};
        takeAddReply(reply, ui, tablesUi, how, lineAdded);
    } catch (const std::exception& error) {
        // The reason may name the request; only the fixed text is shown.
        qCDebug(orderLog).noquote() << name << "failed:" << failureReason(error);
        AudioFeedback::playFailureSound();
        changeCartLoadingStatus(false);
        ui.showMsg(addFailed);
        if (lineAdded) {
            // The server holds the line although its copy in the reply could not be read.
            if (Ui* screen = ui.get())
                startAndLogFailure(loadCart(*screen), u"the cart reload after an add"_s);
        }
        notifyListeners();
    }
}

// One-tap add ---------------------------------------------------------------------------------

QCoro::Task<void> OrderProvider::maxHomeModeCombinedAddToCart(CatItemProvider& catItemProvider, Ui& context,
    ItemModel item, Ui& pageContext, SearchProvider& searchProvider, int index, TableProvider& tableProvider,
    std::function<void()> productDetailsPopup)
{
    // Works in two ways. An item with options fetches its details behind a loading popup and then
    // opens them, adding nothing itself. Any other item is added at once with its first price, at
    // quantity 1 or at the price's own variable quantity. Both screens are held as UiRef, since
    // the fetch in between may outlast them.
    const UiRef tile(context);
    const UiRef page(pageContext);
    const QString itemId = item.item_id.value_or(QString());
    // Only a single_item of 1 leads to the details. An absent value counts as 0 and is added in
    // one tap.
    const bool hasOptions = item.single_item.value_or(0) == 1;

    PopupHandle loading;
    if (hasOptions)
        loading = context.loadingPopup();
    catItemProvider.changeSelectedItemIdForColor(itemId);
    AudioFeedback::playButtonSound();
    // The clearing has to come before the fetch and before the size and quantity are chosen
    // further down; done later, it would run over the choices just made for this item.
    clearVariablesForNewItem();
    catItemProvider.variablePriceQuantity = 0;
    catItemProvider.variablePriceQuantityController.clear();
    // Inserted only when missing, so a count already kept for this item survives another tap.
    if (!orderCartItemCount.contains(itemId))
        orderCartItemCount.insert(itemId, 1);

    // A found item is looked up in its own category, since the selected one may not hold it.
    QString detailsCatId = catItemProvider.selectedCategoryId;
    // value() answers a default item for an index that is not in the results, which makes the
    // category "" instead of reading out of range.
    if (searchProvider.isSearching)
        detailsCatId = searchProvider.searchedItems.value(index).cat_id.value_or(QString());

    try {
        QCoro::Task<void> selecting = catItemProvider.selectItem(context, detailsCatId, itemId, hasOptions);
        co_await std::move(selecting);
    } catch (const std::exception& error) {
        // A failed fetch does not stop the add: the size, price and quantity used below come from
        // the tapped item, not from the fetched details.
        qCWarning(orderLog).noquote() << "the one-tap add's item details failed:" << failureReason(error);
    }

    if (hasOptions) {
        // Closed whatever the fetch gave; the details show their own placeholder or failure.
        if (Ui* screen = tile.get()) {
            screen->closePopup(loading);
            if (screen->isMobile())
                screen->push(Route {u"ProductDetailsMobile"_s, {}});
            else if (productDetailsPopup)
                productDetailsPopup();
        }
        co_return;
    }

    // Both screens are passed on by reference, so both must still exist after the fetch. If either
    // is gone, nothing is added.
    Ui* tileScreen = tile.get();
    Ui* pageScreen = page.get();
    if (!tileScreen || !pageScreen)
        co_return;

    // Without a price list this stays a default entry, and the item goes on with an empty size and
    // the price text "0.0".
    Price first;
    if (item.prices && !item.prices->isEmpty())
        first = item.prices->first();
    // The discounted text is used only when discount_price is present and not 0. A price formatted
    // "10.00" with a discount_price of 8 formatted "8.00" is chosen as "8.00"; with a
    // discount_price of 0 it is "10.00".
    const std::optional<QString> priceText
        = first.discount_price.value_or(0) != 0 ? first.formatted_discount_price : first.formatted_price;
    const QString size = first.size.value_or(QString());
    // Labelled as the details' size tiles are, so that the details show this size as chosen.
    selectItemDeal(ProductTexts::dealLabel(catItemProvider.itemCurrencySign, size, priceText.value_or(QString())), size,
        priceText.value_or(u"0.0"_s), itemId);

    // The item's own category wins for the add, also when the item was found by a search. The
    // selected category only fills in for an item that names none. This is a separate choice from
    // detailsCatId, which served the fetch.
    const QString ownCatId = item.cat_id.value_or(QString());
    const QString catId = ownCatId.isEmpty() ? catItemProvider.selectedCategoryId : ownCatId;
    const QString tableNo = tableProvider.selectedInactiveTable.id;
    AddToCartOptions options {.itemModelSelectedItem = item, .shouldGoBackTwice = false};

    const QString variablePrice = first.variableprice.value_or(QString());
    // An absent or empty variableprice and the text "0" mark a fixed-price item. "0.5", for
    // example, goes on as a variable quantity.
    if (!variablePrice.isEmpty() && variablePrice != u"0") {
        VariablePriceItem priced;
        priced.itemModelItem = item;
        // Has to run before the add below, which passes variablePriceItemPrice along with the
        // quantity.
        updateVariablePriceItemQuantity(decimalOrZero(variablePrice), priced);
        catItemProvider.variablePriceQuantityController.setText(variablePrice);
        // The quantity is read back from the text field and checked by the same rules as a typed
        // one, so a price record with an unusable quantity stops here with a message instead of
        // being posted.
        const QString quantity = catItemProvider.variablePriceQuantityController.text().trimmed();
        switch (ProductTexts::checkQuantity(quantity)) {
        case ProductTexts::QuantityCheck::Empty:
            tileScreen->showMsg(ProductTexts::enterValidQuantity);
            co_return;
        case ProductTexts::QuantityCheck::Malformed:
            tileScreen->showMsg(ProductTexts::enterValidNumber);
            co_return;
        case ProductTexts::QuantityCheck::Valid:
            break;
        }
        // Started without waiting: this coroutine ends while the add is still running, so a
        // failure that escapes the add is logged and does not come back to the tap.
        startAndLogFailure(addToCartVariablePriceItem(catId, *tileScreen, selectedCookingRef, *pageScreen, itemId,
                               QString(), quantity, tableNo, variablePriceItemPrice, std::move(options)),
            u"a one-tap add"_s);
        co_return;
    }
    startAndLogFailure(addToCart(catId, *tileScreen, QString(), *pageScreen, itemId, QString(), u"1"_s,
                           selectedItemDealSize, tableNo, std::move(options)),
        u"a one-tap add"_s);
}

// Line changes -------------------------------------------------------------------------------

qint64 OrderProvider::lineCount(const QString& rowId, const OnlineCartItem& line) const
{
    // The count a new tap has to start from: the one last sent while a change of this row is
    // outstanding, otherwise the quantity the server last reported in the line.
    const auto pending = m_pendingCounts.constFind(rowId);
    return pending == m_pendingCounts.cend() ? line.qty : pending->count;
}

QCoro::Task<void> OrderProvider::updateCartItemCountOnline(QString catId, Ui& context, int index, bool isIncremented,
    QString itemId, OnlineCartItem previousItem, QString rowId, QString tableNo)
{
    // A tap while an earlier change of the row is on its way steps from the count that change
    // sends, not from the count still on screen, so no step is lost.
    qint64 count = lineCount(rowId, previousItem);
    // With 2 on screen, a first plus sends 3 and a second plus, made before the reload, sends 4. A
    // minus stops at 1: the count stays 1 and is still posted, since taking a line away is left to
    // removeCartItemOnline.
    if (isIncremented)
        ++count;
    else if (count >= 2)
        --count;
    // Recorded before the change starts, so that the next tap already sees it. The entry holds the
    // newest count and the number of changes on their way; each change must be matched by one
    // settleCount, or later taps would go on stepping from a stale count.
    PendingCount& pending = m_pendingCounts[rowId];
    pending.count = count;
    ++pending.outstanding;

    // rowId is moved only here, after it has served as the key above. The two closing flags are
    // variable and activeCart: a whole-number change of the current cart sets neither.
    LineChange change {std::move(catId), index, std::move(itemId), std::move(previousItem), std::move(rowId),
        std::move(tableNo), double(count), false, false};
    return changeLine(context, std::move(change));
}

// Starts one of the two quantity changes without waiting and notifies at once. The test is written
// as !(quantity > 0) because NaN compares false with everything and would slip through quantity <=
// 0; infinity passes that half and is caught by isfinite.
void OrderProvider::updatingOrderCartQuantityForVariablePriceItem(QString catId, Ui& context, int index, QString itemId,
    double quantity, OnlineCartItem previousItem, QString rowId, QString tableNo, bool isFromActiveOrdersPage)
{
    // Nothing but a quantity above 0 is sent: 0, a negative number or no number would reach the
    // server as a line of that quantity.
    if (!(quantity > 0) || !std::isfinite(quantity)) {
        AudioFeedback::playFailureSound();
        context.showMsg(quantityZero);
    } else if (isFromActiveOrdersPage) {
        // No table number is handed on for an active table's line: changeLine takes it from the
        // table provider's selected active table.
        startAndLogFailure(updateActiveCartItemQuantityOnlineForAVariablePrice(std::move(catId), context, index,
                               std::move(itemId), std::move(previousItem), std::move(rowId), quantity),
            u"an active table's line quantity change"_s);
    } else {
        startAndLogFailure(
            updateCartItemQuantityOnlineForAVariablePrice(std::move(catId), context, index, std::move(itemId),
                std::move(previousItem), std::move(rowId), std::move(tableNo), quantity),
            u"a line quantity change"_s);
    }
    notifyListeners();
}

QCoro::Task<void> OrderProvider::updateCartItemQuantityOnlineForAVariablePrice(QString catId, Ui& context, int index,
    QString itemId, OnlineCartItem previousItem, QString rowId, QString tableNo, double quantity)
{
    // tableNo is used only for the reload after the change. The table in the request itself comes
    // from the table provider's current selection.
    LineChange change {std::move(catId), index, std::move(itemId), std::move(previousItem), std::move(rowId),
        std::move(tableNo), quantity, true, false};
    return changeLine(context, std::move(change));
}

QCoro::Task<void> OrderProvider::updateActiveCartItemQuantityOnlineForAVariablePrice(
    QString catId, Ui& context, int index, QString itemId, OnlineCartItem previousItem, QString rowId, double quantity)
{
    LineChange change {std::move(catId), index, std::move(itemId), std::move(previousItem), std::move(rowId), {},
        quantity, true, true};
    return changeLine(context, std::move(change));
}

// Keeps the row's pending count until the reload has finished. Settled any earlier, a tap in
// between would step from the old quantity still in the line. The provider is held as a QPointer
// because it may be destroyed while the reload is awaited.
QCoro::Task<void> OrderProvider::reloadAfterCountChange(
    QPointer<OrderProvider> self, Ui& context, LoadCartOptions options)
{
    // Copied first, because options is moved into loadCart on the next line.
    const QString rowId = options.rowId;
    QCoro::Task<void> reload = loadCart(context, std::move(options));
    co_await std::move(reload);
    if (self)
        self->settleCount(rowId);
}

// Takes one change of the row off the list. With two taps on their way, the first reload lowers
// outstanding from 2 to 1 and the newer count stays in force; the second lowers it to 0 and the
// entry goes. A row without an entry is left alone.
void OrderProvider::settleCount(const QString& rowId)
{
    const auto pending = m_pendingCounts.find(rowId);
    if (pending != m_pendingCounts.end() && --pending->outstanding <= 0)
        m_pendingCounts.erase(pending);
}

// The shared path of the line changes: it posts the whole line again with its new quantity under
// its own row, then reloads the cart it belongs to. Every way out must lower the row's loading
// flag, and for a count change also settle the pending count, either here or through the reload.
// The lambdas below read change by reference, so its index, rowId and activeCart must not be moved
// away.
QCoro::Task<void> OrderProvider::changeLine(Ui& context, LineChange change)
{
    const UiRef ui(context);
    const bool countChange = !change.variable;
    const QString& failedText = change.activeCart ? activeCountFailed : countFailed;
    const auto rowFlagOff = [&] {
        if (change.activeCart)
            changeActiveCartUpdateCountLoadingStatus(change.index, false);
        else
            changeCartUpdateCountLoadingStatus(change.index, false);
    };
    // A count change that ends without a reload is no longer on its way.
    const auto settled = [&] {
        // Variable quantities are never entered in m_pendingCounts. Settling one would take away
        // the entry of a count change on the same row.
        if (countChange)
            settleCount(change.rowId);
    };
    if (change.activeCart)
        changeActiveCartUpdateCountLoadingStatus(change.index, true);
    else
        changeCartUpdateCountLoadingStatus(change.index, true);
    try {
        QCoro::Task<UserDetailsModel> reading = LocalDatabase::getUserDetails();
        const UserDetailsModel user = co_await std::move(reading);
        const QString type = typeOf(user);
        // Without a table provider both names become noTableName, so freeChosen and activeChosen
        // are false and the code below that reads m_tables behind them is not reached.
        const QString freeName = m_tables ? m_tables->selectedInactiveTableName : TableProvider::noTableName;
        const QString activeName = m_tables ? m_tables->selectedActiveTableName : TableProvider::noTableName;
        const bool freeChosen = freeName != TableProvider::noTableName;
        const bool activeChosen = activeName != TableProvider::noTableName;
        // A cashier may change a line with or without a table. A waiter needs one: the selected
        // active table for an active cart, either kind of table for the current cart. Any other
        // user type is turned away with only a log entry, without sound or message.
        const bool mayChange = type == u"cashier"
            || (type == u"waiter" && (change.activeCart ? activeChosen : freeChosen || activeChosen));
        if (!mayChange) {
            qCDebug(orderLog) << "a line change is not for a" << type << "without a table";
            rowFlagOff();
            settled();
            notifyListeners();
            co_return;
        }

        const OnlineCartItem& line = change.line;
        QString amount;
        if (countChange) {
            // For a count change the normal price is sent as it stands, whatever the count; only
            // qty changes.
            amount = decimalText(line.normal_price);
        } else {
            // The unit price is the line's price per its current quantity; without a current
            // quantity above 0 there is no finite price to send.
            const std::optional<double> current = parseDecimal(line.variable_price);
            if (!current || !(*current > 0) || !std::isfinite(*current)) {
                qCDebug(orderLog) << "a variable line without a current quantity is not changed";
                AudioFeedback::playFailureSound();
                rowFlagOff();
                ui.showMsg(failedText);
                notifyListeners();
                co_return;
            }
            if (change.activeCart) {
                // An active table's line scales its normal price alone. A line of 2 priced at 10
                // that is changed to 3 sends 3 * 10 / 2 = 15.
                amount = decimalText(change.quantity * line.normal_price / *current);
            } else {
                // The current cart starts from the discounted price when there is one and adds the
                // line's discount back as a fixed sum. With quantity 2, normal price 10,
                // discounted price 8 and discount 1, a change to 3 gives a unit of 4 and sends 3 *
                // 4 + 1 = 13.
                const double unit = (line.discounted_price != 0 ? line.discounted_price : line.normal_price) / *current;
                amount = decimalText(change.quantity * unit + decimalOrZero(line.discount));
            }
        }

        ParamPairs query = requestfields::user(user);
        // An active cart names only the active table. The current cart prefers the free table and
        // falls back on the active one. With neither chosen the field is left out altogether,
        // which only a cashier can reach.
        if (change.activeCart) {
            if (activeChosen)
                query.append({u"table_number"_s, m_tables->selectedActiveTable.id});
        } else if (freeChosen) {
            query.append({u"table_number"_s, m_tables->selectedInactiveTable.id});
        } else if (activeChosen) {
            query.append({u"table_number"_s, m_tables->selectedActiveTable.id});
        }
        requestfields::appendDevice(query, user);
        query.append({u"code_version"_s, codeVersion});

        // The count travels through LineChange as a double and is turned back into an integer
        // here, so it is sent as "3" without decimals.
        const QString quantity = countChange ? QString::number(qint64(change.quantity)) : decimalText(change.quantity);
        // The price field joins three parts: an amount text "15" for the size "Large" with id 3
        // becomes "15|Large|3".
        ParamPairs form {
            {u"item_id"_s, change.itemId},
            {u"category_id"_s, change.catId},
            {u"cooking_ref"_s, line.cooking_ref},
            {u"qty"_s, quantity},
            {u"price"_s, amount + u'|' + line.size_words + u'|' + QString::number(line.size_id)},
            {u"two_flavors"_s, u"0"_s},
        };
        if (!countChange)
            form.append({u"variable_price"_s, quantity});
        form.append({u"notes"_s, line.order_notes});
        // The row names the line to change; retailAdd posts the same field empty for a new line.
        form.append({u"row"_s, change.rowId});
        for (const OnlineCartSubItem& addon : line.sub_item) {
            // The add-ons are sent again with the line. One with subcat_id 7, addon_qty "2", id
            // "31", price "1.50" and name "Cheese" has the slot "[7][2]" and gives sub_item[7][2]
            // = "31|1.50|Cheese", addon_qty[7][2] = "2" and an empty require_addon_7.
            const QString slot = u'[' + QString::number(addon.subcat_id) + u"]["_s + addon.addon_qty + u']';
            appendFirst(
                form, u"sub_item"_s + slot, addon.sub_item_id + u'|' + addon.addon_price + u'|' + addon.addon_name);
            appendFirst(form, u"addon_qty"_s + slot, addon.addon_qty);
            appendFirst(form, u"require_addon_"_s + QString::number(addon.subcat_id), QString());
        }

        // The choice rests on the user and the selected active table, not on change.activeCart: a
        // cashier with an active table selected uses the cashier endpoint even for a line of the
        // current cart.
        const QString endpoint
            = type != u"waiter" && isTableName(activeName) ? u"/addToCart_cashier"_s : u"/addToCart"_s;
        qCDebug(orderLog).noquote() << "a line change posting" << endpoint;
        ApiRequest request {ApiRequest::Method::Post, endpoint, std::move(query), std::move(form)};
        QCoro::Task<ApiReply> sending = post(m_api, std::move(request));
        const ApiReply reply = co_await std::move(sending);
        if (reply.transportFailed)
            throw OrderError(reply.failure.toStdString());
        // Any status but 200 is refused here, before the body is parsed as an envelope.
        if (reply.status != 200) {
            qCDebug(orderLog) << "a line change answered with status" << reply.status;
            if (change.activeCart)
                changeCartLoadingStatus(false);
            rowFlagOff();
            settled();
            AudioFeedback::playFailureSound();
            ui.showMsg(failedText);
            notifyListeners();
            co_return;
        }

        const ReplyEnvelope envelope = ReplyEnvelope::fromBody(reply.body);
        const qint64 code = envelope.code();
        if (code == 1) {
            AudioFeedback::playSuccessSound();
            ui.showMsg(updated, green);
            // The reload turns the row flag off.
            if (Ui* screen = ui.get()) {
                if (change.activeCart) {
                    startAndLogFailure(loadActiveTableCart(*screen,
                                           {.index = change.index, .shouldShowLoading = false, .updatedCount = true}),
                        u"the active cart reload after a line change"_s);
                } else {
                    // change.rowId is copied, not moved, because settled() still reads it if
                    // something throws after this point.
                    LoadCartOptions reload {.index = change.index,
                        .rowId = change.rowId,
                        .shouldShowLoading = false,
                        .tableNo = change.tableNo,
                        .updatedCount = true};
                    // A count change goes through reloadAfterCountChange so that its pending count
                    // is settled once the new quantity has arrived. A variable change has no
                    // pending count and reloads directly.
                    if (countChange)
                        startAndLogFailure(reloadAfterCountChange(this, *screen, std::move(reload)),
                            u"the cart reload after a count change"_s);
                    else
                        startAndLogFailure(
                            loadCart(*screen, std::move(reload)), u"the cart reload after a line change"_s);
                }
            } else {
                // With the screen gone there is no reload to do this, so the row flag and the
                // pending count are put right here.
                rowFlagOff();
                settled();
            }
        } else {
            qCDebug(orderLog) << "a line change answered code" << code;
            changeCartLoadingStatus(false);
            rowFlagOff();
            settled();
            AudioFeedback::playFailureSound();
            ui.showMsg(failedText);
        }
        notifyListeners();
    } catch (const std::exception& error) {
        qCDebug(orderLog).noquote() << "a line change failed:" << failureReason(error);
        changeCartLoadingStatus(false);
        rowFlagOff();
        settled();
        AudioFeedback::playFailureSound();
        ui.showMsg(failedText);
        notifyListeners();
    }
}

// Posts the row to remove with all its fields in the query, then waits for the reload of the cart
// concerned, because what follows depends on whether any line is left. markOff covers the ways out
// that have no reload.
QCoro::Task<void> OrderProvider::removeCartItemOnline(
    Ui& context, int index, QString rowId, QString tableNo, bool isFromActiveOrdersPage)
{
    const UiRef ui(context);
    const auto markOff = [&] {
        if (isFromActiveOrdersPage)
            changeActiveCartDeletionLoadingStatus(index, false);
        else
            changeDeletionLoadingStatus(index, false);
    };
    if (isFromActiveOrdersPage)
        changeActiveCartDeletionLoadingStatus(index, true);
    else
        changeDeletionLoadingStatus(index, true);
    try {
        QCoro::Task<UserDetailsModel> reading = LocalDatabase::getUserDetails();
        const UserDetailsModel user = co_await std::move(reading);
        const QString type = typeOf(user);
        const QString activeName = m_tables ? m_tables->selectedActiveTableName : TableProvider::noTableName;

        ParamPairs query = requestfields::user(user);
        // A waiter's request carries the table the caller names. For other users the selected
        // active table counts and tableNo is not sent; it still goes into the cart reload below.
        if (type == u"waiter")
            query.append({u"table_number"_s, tableNo});
        else if (activeName != TableProvider::noTableName && m_tables)
            query.append({u"table_number"_s, m_tables->selectedActiveTable.id});
        query.append({u"row"_s, rowId});
        requestfields::appendDevice(query, user);
        query.append({u"device_platform"_s, platformword::androidElseIos(currentPlatformProfile())});
        query.append({u"code_version"_s, codeVersion});
        // Any user but a waiter who has an active table selected removes from that table's order,
        // which has an endpoint of its own.
        const QString endpoint = type != u"waiter" && isTableName(activeName)
            ? u"/removeCartItem_cahier_for_waiterorder"_s
            : u"/removeCartItem"_s;

        qCDebug(orderLog).noquote() << "removeCartItemOnline: posting" << endpoint;
        QCoro::Task<ReplyEnvelope> sending = requestfields::postForEnvelope(m_api, endpoint, std::move(query));
        const ReplyEnvelope envelope = co_await std::move(sending);
        const qint64 code = envelope.code();
        const QString msg = envelope.msgOrEmpty();
        if (code == 1) {
            AudioFeedback::playSuccessSound();
            ui.showMsg(deleted, green);
            Ui* screen = ui.get();
            if (!screen) {
                // No screen, no reload: the row's deletion mark has to be lowered here.
                markOff();
            } else if (isFromActiveOrdersPage) {
                // Awaited, unlike the reload in changeLine: the emptiness test below is only
                // meaningful on the reloaded lines. The screen is asked for again afterwards,
                // since it may have closed during the wait.
                QCoro::Task<void> reload = loadActiveTableCart(
                    *screen, {.index = index, .removedItem = true, .rowId = rowId, .shouldShowLoading = false});
                co_await std::move(reload);
                if (activeCartItems->isEmpty() && m_tables) {
                    // The table has no order left: the page goes back to its table grid.
                    if (Ui* again = ui.get())
                        startAndLogFailure(
                            m_tables->getTables(*again, {.onlyGetActive = true, .stillLoadInactive = true}),
                            u"the table refresh after the last line went"_s);
                    m_tables->changeHasSelectedTableLoadingStatus(false);
                }
            } else {
                QCoro::Task<void> reload = loadCart(*screen,
                    {.index = index,
                        .removedItem = true,
                        .rowId = rowId,
                        .shouldShowLoading = false,
                        .tableNo = tableNo});
                co_await std::move(reload);
                // For the current cart an empty result only refreshes the tables; there is no
                // selected-table page to leave.
                if (onlineCartItems->isEmpty() && m_tables)
                    if (Ui* again = ui.get())
                        startAndLogFailure(
                            m_tables->getTables(*again), u"the table refresh after the last line went"_s);
            }
        } else {
            qCDebug(orderLog) << "removeCartItemOnline answered code" << code;
            changeCartLoadingStatus(false);
            markOff();
            AudioFeedback::playFailureSound();
            // The server's own words are shown in one case, code 2 with exactly the "Cannot find
            // cart row" text. Every other refusal gets the general message.
            ui.showMsg(code == 2 && msg == rowNotFound ? msg : removeFailed);
        }
        notifyListeners();
    } catch (const std::exception& error) {
        qCDebug(orderLog).noquote() << "removeCartItemOnline failed:" << failureReason(error);
        changeCartLoadingStatus(false);
        markOff();
        AudioFeedback::playFailureSound();
        ui.showMsg(removeFailed);
        notifyListeners();
    }
}

// Clears the server's cart first and the local copy only after code 1, so a refusal leaves the
// local cart as it was. The reload is awaited before the success sound and message, and the table
// refresh then runs on its own.
QCoro::Task<void> OrderProvider::clearOnlineCart(Ui& context, QString tableNo)
{
    const UiRef ui(context);
    try {
        QCoro::Task<UserDetailsModel> reading = LocalDatabase::getUserDetails();
        const UserDetailsModel user = co_await std::move(reading);
        ParamPairs query = requestfields::user(user);
        // A waiter clears the table passed in. Other users clear the selected free table, or send
        // no table at all when its id is empty.
        if (typeOf(user) == u"waiter")
            query.append({u"table_number"_s, tableNo});
        else if (m_tables && !m_tables->selectedInactiveTable.id.isEmpty())
            query.append({u"table_number"_s, m_tables->selectedInactiveTable.id});
        requestfields::appendDevice(query, user);
        query.append({u"code_version"_s, codeVersion});

        QCoro::Task<ReplyEnvelope> sending = requestfields::postForEnvelope(m_api, u"/clearCart"_s, std::move(query));
        const ReplyEnvelope envelope = co_await std::move(sending);
        const qint64 code = envelope.code();
        const QString msg = envelope.msgOrEmpty();
        if (code == 1) {
            QCoro::Task<void> deleting = LocalDatabase::deleteWholeCart();
            co_await std::move(deleting);
            if (Ui* screen = ui.get()) {
                QCoro::Task<void> reload = loadCart(*screen, {.tableNo = tableNo});
                co_await std::move(reload);
            }
            AudioFeedback::playSuccessSound();
            if (Ui* screen = ui.get(); screen && m_tables)
                startAndLogFailure(m_tables->getTables(*screen), u"the table refresh after clearing the cart"_s);
            ui.showMsg(msg, green);
        } else {
            qCDebug(orderLog) << "clearOnlineCart answered code" << code;
            AudioFeedback::playFailureSound();
            // A refusal shows the server's reason when there is one, otherwise the fixed text.
            ui.showMsg(msg.isEmpty() ? clearRefused : msg);
        }
    } catch (const std::exception& error) {
        qCDebug(orderLog).noquote() << "clearOnlineCart failed:" << failureReason(error);
        AudioFeedback::playFailureSound();
        ui.showMsg(clearFailed);
    }
    notifyListeners();
}

// The local state is emptied and shown at once, while the server's cart is cleared in the
// background. The user therefore sees an empty cart before the server has agreed; clearOnlineCart
// reports the outcome itself.
void OrderProvider::resetCart(Ui& context, QString tableNo)
{
    clearVariablesForNewItem();
    clearVariablesAfterOrderPlacement();
    notifyListeners();
    startAndLogFailure(clearOnlineCart(context, std::move(tableNo)), u"clearing the server cart"_s);
}

// Puts totals, payment choice, cart details and item choices back to their empty state. It does
// not touch the server, which is why resetCart also calls clearOnlineCart. A retried payment takes
// its amount from orderTotalModel.total, so this belongs after a paid order or a reset, not before
// a retry.
void OrderProvider::clearVariablesAfterOrderPlacement()
{
    clearCartLocally();
    cartItemPrice = 0;
    cartTotalPrice = 0;
    cartTotalDiscount = 0;
    changeAmount = 0;
    payLeftAmount = 0;
    paymentProvider.clear();
    // noRow stands for no payment method chosen; it goes together with the emptied
    // paymentProvider, so that no old choice is left selected.
    selectedPaymentIndex = noRow;
    orderTotalModel = OrderTotalModel {};
    loadCartDetails = LoadCartDetailsModel {};
    onlineCartDetails = OnlineCartDetails {};
    selectedAddonItemsIndexes.clear();
    selectedAddons.clear();
    orderCartItemCount.clear();
    cartItemList.clear();
    notifyListeners();
}

// Vouchers and points ------------------------------------------------------------------------

QCoro::Task<void> OrderProvider::applyVoucher(Ui& context)
{
    return cartAction(context, CartAction::ApplyVoucher, QString());
}

QCoro::Task<void> OrderProvider::removeVoucher(Ui& context)
{
    return cartAction(context, CartAction::RemoveVoucher, QString());
}

QCoro::Task<void> OrderProvider::redeemPoints(Ui& context, QString points)
{
    return cartAction(context, CartAction::RedeemPoints, std::move(points));
}

QCoro::Task<void> OrderProvider::removeRedeemPoints(Ui& context)
{
    return cartAction(context, CartAction::RemovePoints, QString());
}

// The four voucher and point actions share this one path: a loading popup, one post, a cart reload
// on code 1, then a sound and a message. They differ in the endpoint, the failure text and the
// fields added to the query.
QCoro::Task<void> OrderProvider::cartAction(Ui& context, CartAction action, QString points)
{
    struct Action
    {
        QString endpoint;
        QString failure;
    };
    // Run on the spot so that what can be const. RemovePoints breaks out to the return after the
    // switch, which gives the lambda a value on every path.
    const Action what = [action]() -> Action {
        switch (action) {
        case CartAction::ApplyVoucher:
            return {u"/applyVoucher"_s,
                u"Something went wrong while applying the voucher. Please check internet connectivity & try again."_s};
        case CartAction::RemoveVoucher:
            return {u"/removeVoucher"_s,
                u"Something went wrong while removing the voucher. Please check internet connectivity & try again."_s};
        case CartAction::RedeemPoints:
            return {u"/applyRedeemPoints"_s,
                u"Something went wrong while redeeming points. Please check internet connectivity & try again."_s};
        case CartAction::RemovePoints:
            break;
        }
        return {u"/removePoints"_s,
            u"Something went wrong while undoing the redeemed points. Please check internet "
            u"connectivity & try again."_s};
    }();

    const UiRef ui(context);
    // Opened before the first co_await, while context is known to exist. From then on the popup is
    // reached only through ui.
    const PopupHandle popup = context.loadingPopup();
    const auto closePopup = [&] {
        if (Ui* screen = ui.get())
            screen->closePopup(popup);
    };
    try {
        QCoro::Task<UserDetailsModel> reading = LocalDatabase::getUserDetails();
        const UserDetailsModel user = co_await std::move(reading);
        ParamPairs query = requestfields::user(user);
        requestfields::appendDevice(query, user);
        query.append({u"device_platform"_s, platformword::androidElseIos(currentPlatformProfile())});
        query.append({u"code_version"_s, codeVersion});
        // Empty when no customer is chosen or there is no customer provider; the points requests
        // then carry an empty client_id.
        const QString clientId = m_customers ? m_customers->selectedCustomer.client_id : QString();
        // RemoveVoucher adds no field of its own. RemovePoints sends points empty, where
        // RedeemPoints sends the number given by the caller.
        if (action == CartAction::ApplyVoucher) {
            query.append({u"voucher_name"_s, voucherController.text().trimmed()});
        } else if (action == CartAction::RedeemPoints) {
            query.append({u"points"_s, points});
            query.append({u"client_id"_s, clientId});
        } else if (action == CartAction::RemovePoints) {
            query.append({u"points"_s, QString()});
            query.append({u"client_id"_s, clientId});
        }
        if (m_tables && !m_tables->selectedInactiveTable.id.isEmpty())
            query.append({u"table_number"_s, m_tables->selectedInactiveTable.id});

        QCoro::Task<ReplyEnvelope> sending = requestfields::postForEnvelope(m_api, what.endpoint, std::move(query));
        const ReplyEnvelope envelope = co_await std::move(sending);
        const QString msg = envelope.msg();
        const qint64 code = envelope.code();
        if (code == 1) {
            if (action == CartAction::RedeemPoints) {
                // The server has taken the points: details it describes them by that cannot be
                // read must not leave the cart unreloaded and the redemption shown as failed,
                // or they would be redeemed again.
                try {
                    const boost::json::value* details = envelope.details();
                    if (!details || !details->is_object())
                        throw OrderError("the redeemed points must be an object");
                    // The result is dropped: the call only tests whether the details can be read,
                    // and a failure ends as a warning in the log.
                    RedeemPointsModel::fromJson(details->get_object());
                } catch (const std::exception& error) {
                    qCWarning(orderLog).noquote() << "the redeemed points could not be read:" << failureReason(error);
                }
            }
            // The cart shows the new totals before the popup goes.
            if (Ui* screen = ui.get()) {
                QCoro::Task<void> reload = loadCart(*screen);
                co_await std::move(reload);
            }
            closePopup();
            AudioFeedback::playSuccessSound();
            // The undo has a text of its own; the other three actions show the server's msg.
            ui.showMsg(action == CartAction::RemovePoints ? u"Points redeem undone"_s : msg, green);
        } else {
            qCDebug(orderLog).noquote() << what.endpoint << "answered code" << code;
            closePopup();
            AudioFeedback::playFailureSound();
            ui.showMsg(msg);
        }
    } catch (const std::exception& error) {
        qCDebug(orderLog).noquote() << what.endpoint << "failed:" << failureReason(error);
        // Closed on this path too, otherwise the loading popup would stay over the screen after an
        // exception.
        closePopup();
        AudioFeedback::playFailureSound();
        ui.showMsg(what.failure);
    }
    // Reached after success, refusal and exception alike, so a voucher name or a number of points
    // has to be entered anew for another try.
    if (action == CartAction::RedeemPoints)
        pointsController.clear();
    else
        voucherController.clear();
    notifyListeners();
}
