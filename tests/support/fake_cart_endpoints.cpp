// The merchant server's carts: adding a configured item to the cart of a device (the counter's,
// or a table's) and loading it. The counter's cart is the device's own; a cashier's requests and
// the "_cashier" endpoints reach a table's cart whichever device started it, a waiter's plain
// requests only the carts of the waiter's device. A table whose cart has lines is active:
// "/addToCart" refuses it to any other device. Totals follow from the lines.

#include "support/fake_cart_keys.h"
#include "support/fake_merchant_server.h"
#include "support/json_writer.h"

#include "model/number_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Builds the JSON of a request that is turned down: a code, a message for the terminal and an
// empty details object. Code 2 is the ordinary refusal; the handlers pass 3 when requestingUser()
// finds nobody, so a caller can tell a failed sign-in from a rejected action. Successful replies
// carry code 1.
FakeReply refusal(const QString& msg, int code = 2)
{
    JsonWriter json;
    json.beginObject().member(u"code", code).member(u"msg", msg).key(u"details").beginObject().endObject().endObject();
    return FakeReply::json(json.text());
}

// Gives the bytes handed to raw(), for amounts that go out as bare JSON numbers. It uses the same
// decimalText() as the amounts written as strings, so one amount has the same digits in both
// forms.
QByteArray number(double value)
{
    return decimalText(value).toUtf8();
}

// The signed-in staff member the request speaks for, or nullptr.
const FakeUser* requestingUser(const FakeMerchant& merchant, const RecordedRequest& request)
{
    const FakeUser* user = merchant.userByPosKey(request.queryValue(u"pos_keys"_s).value_or(QString()));
    // All three parameters must agree: the key finds the user, then merchant_id and pos_user_id
    // must match. A parameter that is absent compares unequal to whatever value is expected, so
    // leaving one out is refused like a wrong one.
    if (!user || request.queryValue(u"merchant_id"_s) != merchant.merchantId
        || request.queryValue(u"pos_user_id"_s) != user->posUserId)
        return nullptr;
    return user;
}

// Returns a pointer into merchant.tables, or nullptr for an unknown id. addToCart() turns nullptr
// into a refusal, while cartReply() takes it as a cart without a table name, as for the counter.
const FakeTable* tableById(const FakeMerchant& merchant, const QString& id)
{
    for (const FakeTable& table : merchant.tables)
        if (table.id == id)
            return &table;
    return nullptr;
}

// Looks the item up by its exact id and returns a pointer into merchant.items, or nullptr, which
// addToCart() must test before it reads stock, name or discount.
const FakeItem* itemById(const FakeMerchant& merchant, const QString& id)
{
    for (const FakeItem& item : merchant.items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Some device has an open order on the table.
bool isTableActive(const FakeMerchant& merchant, const QString& table)
{
    // The cart's device is left out of the comparison on purpose, as the question is whether
    // anybody has an order there. A cart whose lines have been removed stays in merchant.carts, so
    // the test for lines is needed to make such a table count as free again.
    for (const auto& [key, cart] : merchant.carts) {
        if (key.tableNumber == table && !cart.lines.isEmpty())
            return true;
    }
    return false;
}

// Which cart a request means: its device's cart of the counter, or of the table; a cashier, and every
// "_cashier" endpoint, reaches the table's open order whichever device started it.
FakeCartKey cartKeyFor(const FakeMerchant& merchant, const RecordedRequest& request, bool cashierVariant = false)
{
    // Two things widen the search to other devices: the endpoint's variant or the role of the user
    // behind pos_keys. The handlers call requestingUser() first, so by this point the key has
    // already been matched to a user.
    const bool anyDevice
        = cashierVariant || isCashier(merchant.userByPosKey(request.queryValue(u"pos_keys"_s).value_or(QString())));
    return cartKeyOf(merchant, request.queryValue(u"device_id"_s).value_or(QString()),
        request.queryValue(u"table_number"_s).value_or(QString()), anyDevice);
}

// The customer a request names by client_id, or nullptr.
FakeCustomer* customerById(FakeMerchant& merchant, const QString& clientId)
{
    // The result points into the merchant's own list and is not const, because redeeming and
    // giving back points change the balance through it. An empty id finds nobody, even if a
    // customer were stored with an empty client_id.
    for (FakeCustomer& customer : merchant.customers)
        if (!clientId.isEmpty() && customer.clientId == clientId)
            return &customer;
    return nullptr;
}

// Add-ons are counted by their own quantity and not multiplied by the quantity of the line. Two
// items at 10.00 with three add-ons at 1.50 come to 2 * 10.00 + 3 * 1.50 = 24.50. The item's
// discount is already inside discountedPrice and must not be taken off again here.
double linePrice(const FakeCartLine& line)
{
    double addons = 0;
    for (const FakeCartAddon& addon : line.addons)
        addons += double(addon.qty) * decimalOrZero(addon.price);
    return line.discountedPrice * double(line.qty) + addons;
}

// Writes one line as a cart load shows it. Quantities and the printed flag go out as strings, but
// the two prices as bare numbers. withRowId is true for the array form, where the line has to
// carry its row itself; in the object form the key in front of the line already names the row.
void writeLine(JsonWriter& json, const FakeCartLine& line, bool withRowId)
{
    json.beginObject().member(u"item_id", line.itemId);
    if (withRowId)
        json.member(u"row_id", line.rowId);
    json.member(u"item_name", line.name)
        .member(u"size_words", line.sizeWords)
        .member(u"size_id", line.sizeId)
        .member(u"qty", QString::number(line.qty))
        .member(u"is_printed", QString::number(line.isPrinted))
        .member(u"is_printed_already", line.isPrinted ? u"Printed"_s : QString())
        .member(u"variable_price", line.variablePrice)
        .key(u"normal_price")
        .raw(number(line.normalPrice))
        .key(u"discounted_price")
        .raw(number(line.discountedPrice))
        .member(u"discount", line.discount)
        .key(u"promo_id")
        .null()
        .member(u"order_notes", line.notes)
        .member(u"cooking_ref", line.cookingRef)
        .member(u"ingredients", u"")
        .member(u"non_taxable", u"0")
        .member(u"category_id", line.categoryId)
        .member(u"category_name", line.categoryName)
        .member(u"size_name_trans", u"")
        .member(u"cooking_name_trans", u"")
        .key(u"sub_item")
        .beginArray();
    // Here the add-ons form a flat list in which each entry names its group in subcat_id, unlike
    // the grouped shape of writeAddedLine(). toLongLong() gives 0 for a group that is not a
    // number.
    for (const FakeCartAddon& addon : line.addons) {
        json.beginObject()
            .member(u"addon_name", addon.name)
            .member(u"addon_category", addon.category)
            .member(u"addon_qty", QString::number(addon.qty))
            .member(u"addon_price", addon.price)
            .member(u"sub_item_id", addon.subItemId)
            .member(u"subcat_id", addon.subcatId.toLongLong())
            .endObject();
    }
    json.endArray().endObject();
}

// The voucher is a fixed amount, and a cart without one counts as 0. The amount is not limited to
// the subtotal here; discountedSubtotal() does that for the sum.
double voucherOff(const FakeCart& cart)
{
    return cart.voucher ? cart.voucher->amount : 0.0;
}

// Converts points to money: 100 points at a pointValue of 0.05 take 5.00 off. Like voucherOff()
// this is the full amount, even when it is more than the lines come to.
double pointsOff(const FakeMerchant& merchant, const FakeCart& cart)
{
    return double(cart.pointsRedeemed) * merchant.pointValue;
}

// What the lines come to once the cart's voucher and redeemed points are taken off; never below 0.
double discountedSubtotal(const FakeMerchant& merchant, const FakeCart& cart, double subtotal)
{
    // The limit applies after both deductions: 15.00 of lines with a voucher of 20.00 gives 0, not
    // -5.00. Tax is worked out from this figure, so it cannot turn negative through a large
    // voucher either.
    return std::max(0.0, subtotal - voucherOff(cart) - pointsOff(merchant, cart));
}

// The merchant's packaging and delivery charges, which a cart with lines carries.
double packagingOf(const FakeMerchant& merchant, const FakeCart& cart)
{
    // A cart without lines carries no charge, so its total stays 0 instead of showing the
    // merchant's fixed amount.
    return cart.lines.isEmpty() ? 0.0 : merchant.packagingCharge;
}

// Follows the same rule as the packaging charge: the fixed amount is added once per cart, whatever
// the number of lines, and not at all when there are none.
double deliveryOf(const FakeMerchant& merchant, const FakeCart& cart)
{
    return cart.lines.isEmpty() ? 0.0 : merchant.deliveryCharge;
}

// Tax is charged on the lines after voucher and points, and not on packaging or delivery. With a
// subtotal of 50.00, a voucher of 5.00, points worth 5.00 and a rate of 0.15, it is 40.00 * 0.15 =
// 6.00.
double taxOf(const FakeMerchant& merchant, const FakeCart& cart, double subtotal)
{
    return discountedSubtotal(merchant, cart, subtotal) * merchant.taxRate;
}

// What the cart comes to: the lines less the voucher and points, the charges and the tax.
double cartTotal(const FakeMerchant& merchant, const FakeCart& cart, double subtotal)
{
    // Continuing with 50.00 of lines less 10.00 of voucher and points, a tax of 6.00, packaging of
    // 1.00 and delivery of 3.00 give 40.00 + 1.00 + 3.00 + 6.00 = 50.00. The charges are added
    // after the deductions, so a large voucher cannot eat into them.
    return discountedSubtotal(merchant, cart, subtotal) + packagingOf(merchant, cart) + deliveryOf(merchant, cart)
        + taxOf(merchant, cart, subtotal);
}

// Writes the cart_details object. The caller passes the table name and subtotal so that they agree
// with the other places of the same reply that show them. cart_count is the number of lines, not
// of pieces: one line with a quantity of 3 counts as 1.
void writeHeader(JsonWriter& json, const FakeMerchant& merchant, const FakeCartKey& key, const FakeCart& cart,
    const QString& tableName, double subtotal)
{
    json.beginObject()
        .member(u"created_by", cart.createdBy)
        .member(u"created_id", cart.createdBy)
        .member(u"table_number", key.tableNumber)
        .member(u"table_name", tableName)
        .member(u"device_platform", u"")
        .member(u"cart_count", QString::number(cart.lines.size()))
        .key(u"voucher_details");
    // The key was written just above, so one value has to follow in either case: an object with
    // the voucher's name, or null when none is applied.
    if (cart.voucher)
        json.beginObject().member(u"voucher_name", cart.voucher->name).endObject();
    else
        json.null();
    for (const char16_t* name :
        {u"street", u"city", u"state", u"zipcode", u"delivery_instruction", u"location_name", u"contact_phone"})
        json.member(QStringView(name), u"");
    json.member(u"date_modified", cart.dateModified)
        .member(u"tips", 0)
        .member(u"points_earn", u"0")
        .member(u"points_apply", QString::number(cart.pointsRedeemed))
        .member(u"points_amount", decimalText(pointsOff(merchant, cart)))
        .member(u"country_code", u"NZ")
        .member(u"delivery_fee", u"0")
        .member(u"min_delivery_order", u"0");
    for (const char16_t* name : {u"delivery_lat", u"delivery_long"})
        json.member(QStringView(name), u"");
    json.member(u"save_address", u"0");
    for (const char16_t* name : {u"distance", u"distance_unit", u"state_id", u"city_id", u"area_id"})
        json.member(QStringView(name), u"");
    json.member(u"cart_subtotal", decimalText(subtotal))
        .member(u"remove_tip", u"0")
        .member(u"merchant_id", merchant.merchantId)
        .endObject();
}

// Writes the total object. Its figures come from the same helpers as fakeCartTax() and
// fakeCartTotal(), so what a test computes through those functions matches what the terminal
// receives. Several amounts appear twice, as a bare number and as text.
void writeTotals(JsonWriter& json, const FakeMerchant& merchant, const FakeCart& cart, double subtotal)
{
    json.beginObject()
        .key(u"subtotal")
        .raw(number(subtotal))
        .key(u"taxable_total") // the tax on the cart
        .raw(number(taxOf(merchant, cart, subtotal)))
        .key(u"delivery_charges")
        .raw(number(deliveryOf(merchant, cart)))
        .key(u"total")
        .raw(number(cartTotal(merchant, cart, subtotal)))
        .member(u"tax", merchant.taxRate == 0 ? u"0"_s : decimalText(merchant.taxRate * 100))
        .member(u"tax_label", merchant.taxLabel)
        .member(u"tax_amt", merchant.taxRate == 0 ? u"0"_s : decimalText(taxOf(merchant, cart, subtotal)))
        .member(u"curr", merchant.currency)
        .member(u"mid", merchant.merchantId);
    for (const char16_t* name : {u"discounted_amount", u"merchant_discount_amount"})
        json.key(QStringView(name)).raw("0");
    json.key(u"merchant_packaging_charge").raw(number(packagingOf(merchant, cart)));
    // Both deductions are reported in full, even where discountedSubtotal() has stopped at 0: a
    // voucher of 20.00 on 15.00 of lines still shows 20.00. Each is formatted once because it is
    // written again under its _orig key.
    const QByteArray voucher = number(voucherOff(cart));
    const QByteArray points = number(pointsOff(merchant, cart));
    json.key(u"less_voucher")
        .raw(voucher)
        .member(u"voucher_type", cart.voucher ? u"fixed amount"_s : QString())
        .member(u"tips", u"0")
        .member(u"tips_percent", u"0")
        .member(u"cart_tip_percentage", u"0")
        .key(u"pts_redeem_amt")
        .raw(points)
        .member(u"voucher_value", cart.voucher ? decimalText(cart.voucher->amount) : QString())
        .member(u"voucher_types", u"")
        .member(u"calculation_method", 1)
        .key(u"pts_redeem_amt_orig")
        .raw(points)
        .key(u"less_voucher_orig")
        .raw(voucher)
        .key(u"service_fee")
        .raw("0");
    json.endObject();
}

// The server keeps a cart's lines keyed by row and lists them as an array only while the rows are
// 0, 1, 2, ... in order, so that a line's position is its row; once a removal leaves a gap (or
// a line was added after one), they go out as an object keyed by row.
bool rowsArePositions(const FakeCart& cart)
{
    // Rows 0, 1, 2 pass. Removing row 1 leaves 0, 2, and position 1 then holds row 2, so the
    // answer is false. Removing the last row keeps 0, 1 and still passes, but the next line added
    // gets row 3 and breaks the sequence.
    for (qsizetype i = 0; i < cart.lines.size(); ++i)
        if (cart.lines.at(i).rowId != QString::number(i))
            return false;
    return true;
}

// The loyalty points of the customer a cart load names by client_id, as the load reports them: what the
// customer has left to redeem, with its label; none without a known customer.
void writeAvailablePoints(JsonWriter& json, const FakeCustomer* customer)
{
    // Redeemed points leave the customer's balance at once, so this is already the remainder and
    // nothing is subtracted for the cart. Both members are written without a customer too, as 0
    // and an empty label.
    json.member(u"available_points", customer ? customer->points : 0)
        .member(u"available_points_label", customer ? QString::number(customer->points) + u" points"_s : QString());
}

// Assembles the answer of a cart load. The lines and their totals sit under data, next to
// cart_details inside details. The subtotal and table name are worked out once and shared by the
// parts. The function changes nothing in the merchant, so loading twice gives the same reply.
FakeReply cartReply(
    const FakeMerchant& merchant, const FakeCartKey& key, const FakeCart& cart, const FakeCustomer* customer)
{
    const double subtotal = fakeCartSubtotal(cart);
    const FakeTable* table = tableById(merchant, key.tableNumber);
    const QString tableName = table ? table->name : QString();

    JsonWriter json;
    json.beginObject().member(u"code", 1).member(u"msg", u"OK").key(u"details").beginObject();
    // The default delivery date is the first ten characters of dateModified, the length of a
    // yyyy-MM-dd date, which cuts off a time that follows it.
    json.member(u"is_apply_tax", 0)
        .key(u"checkout_stats")
        .raw(R"({"code":1,"msg":"","button":"Checkout","holiday":0,"is_pre_order":0})")
        .member(u"has_addressbook", 0)
        .key(u"services")
        .raw(R"({"delivery":"1","pickup":"1","dinein":"1"})")
        .member(u"transaction_type", u"dinein")
        .member(u"default_delivery_date", cart.dateModified.left(10))
        .member(u"default_delivery_date_pretty", u"Today")
        .member(u"required_delivery_time", u"");
    json.key(u"data").beginObject().key(u"item");
    // The object form is needed as soon as position and row differ, since a reader taking the
    // index as the row would change the wrong line. cartLinesAsObject lets a test ask for the
    // object form even when the rows are in sequence.
    if (merchant.cartLinesAsObject || !rowsArePositions(cart)) {
        json.beginObject();
        for (const FakeCartLine& line : cart.lines) {
            json.key(line.rowId);
            writeLine(json, line, false);
        }
        json.endObject();
    } else {
        json.beginArray();
        for (const FakeCartLine& line : cart.lines)
            writeLine(json, line, true);
        json.endArray();
    }
    json.key(u"total");
    writeTotals(json, merchant, cart, subtotal);
    // This closes data only; details stays open for cart_details and the points, and the last two
    // endObject() calls close details and the reply.
    json.endObject();
    json.key(u"cart_details");
    writeHeader(json, merchant, key, cart, tableName, subtotal);
    json.key(u"cart_error")
        .beginArray()
        .endArray()
        .member(u"points_enabled", u"0")
        .member(u"points_earn", u"0")
        .member(u"pts_label_earn", u"");
    writeAvailablePoints(json, customer);
    json.member(u"pts_disabled_redeem", u"").member(u"opt_contact_delivery", u"").member(u"table_name", tableName);
    json.endObject().endObject();
    return FakeReply::json(json.text());
}

// Finds the cart and leaves the reply to cartReply(). The customer is optional: without a known
// client_id the cart still loads, with no available points.
FakeReply loadCart(FakeMerchant& merchant, const RecordedRequest& request, bool cashierVariant)
{
    const FakeUser* user = requestingUser(merchant, request);
    if (!user)
        return refusal(u"Invalid pos key"_s, 3);
    const FakeCartKey key = cartKeyFor(merchant, request, cashierVariant);
    const auto found = merchant.carts.find(key);
    // A cart whose last line was removed is still in the map, so it must be caught by its missing
    // lines and answered like one that never existed. The text comes from the merchant, so a test
    // can set it.
    if (found == merchant.carts.end() || found->second.lines.isEmpty())
        return refusal(merchant.emptyCartText);
    return cartReply(
        merchant, key, found->second, customerById(merchant, request.queryValue(u"client_id"_s).value_or(QString())));
}

// The add-ons of an add form: "sub_item[group][k]" = "id|price|name" with its "addon_qty[group][k]".
QList<FakeCartAddon> addonsOfForm(const RecordedRequest& request)
{
    // Captures the group, which may be any text without a closing bracket, and the index, which
    // must be digits. The pattern is static so that it is compiled once and not for each add.
    static const QRegularExpression slot(uR"(^sub_item\[([^\]]*)\]\[(\d+)\]$)"_s);
    QList<FakeCartAddon> addons;
    for (const auto& [key, value] : request.form) {
        const QRegularExpressionMatch match = slot.match(key);
        if (!match.hasMatch())
            continue;
        // For example, sub_item[7][0] = "12|1.50|Cheese" with addon_qty[7][0] = "2" gives group 7,
        // id 12, price 1.50, name Cheese and quantity 2. The name is joined again from the third
        // part onwards, so a bar inside it survives. Parts that are absent become empty text.
        const QStringList parts = value.split(u'|');
        FakeCartAddon addon;
        addon.subcatId = match.captured(1);
        addon.subItemId = parts.value(0);
        addon.price = parts.value(1);
        addon.name = parts.mid(2).join(u'|');
        addon.category = u"Add-ons "_s + addon.subcatId;
        // The quantity is found through the same group and index as the add-on. An add-on with no
        // quantity field counts once, but a quantity that cannot be read as a whole number becomes
        // 0 and adds nothing to the price.
        const QString qty = request.formValue(u"addon_qty["_s + match.captured(1) + u"]["_s + match.captured(2) + u']')
                                .value_or(u"1"_s);
        addon.qty = parseWholeNumber(qty).value_or(0);
        addons.append(addon);
    }
    return addons;
}

// Writes the line as the add reply echoes it, in a different shape from writeLine(): add-on ids
// are grouped, and their quantities stand in a separate object. price is the text of the form as
// it was sent, with its size parts, while total_price is worked out from the stored line.
void writeAddedLine(JsonWriter& json, const FakeCartLine& line, const QString& table, const QString& price)
{
    json.beginObject()
        .member(u"category_id", line.categoryId)
        .member(u"item_id", line.itemId)
        .member(u"item_name", line.name)
        .member(u"photo", u"")
        .member(u"price", price)
        .member(u"qty", QString::number(line.qty))
        .member(u"row", line.rowId)
        .member(u"table_number", table)
        .member(u"notes", line.notes)
        .member(u"total_price", decimalText(linePrice(line)))
        .member(u"discount", line.discount);
    // Without add-ons sub_item is an empty string and not an empty object, so its JSON type
    // depends on the line, whereas addon_qty is an object in both cases.
    if (line.addons.isEmpty()) {
        json.member(u"sub_item", u"");
        json.key(u"addon_qty").beginObject().endObject();
    } else {
        json.key(u"sub_item").beginObject();
        // Collects each group once, in the order it first appears, so that its ids can be written
        // under a single key. Add-ons of groups 7, 9, 7 give key 7 with two ids, then key 9 with
        // one.
        QStringList groups;
        for (const FakeCartAddon& addon : line.addons)
            if (!groups.contains(addon.subcatId))
                groups.append(addon.subcatId);
        for (const QString& group : groups) {
            json.key(group).beginArray();
            for (const FakeCartAddon& addon : line.addons)
                if (addon.subcatId == group)
                    json.value(addon.subItemId);
            json.endArray();
        }
        json.endObject().key(u"addon_qty").beginObject();
        for (const FakeCartAddon& addon : line.addons)
            json.member(addon.subItemId, QString::number(addon.qty));
        json.endObject();
    }
    json.member(u"variable_price", line.variablePrice).endObject();
}

// Checks the request step by step, builds a complete line from it and then appends that line or
// puts it in place of the one the form names by row. The checks on user, table, item, price,
// quantity and required add-ons come before merchant.carts is touched, so a request refused by
// them leaves the carts as they were.
FakeReply addToCart(FakeMerchant& merchant, const RecordedRequest& request, bool cashierVariant)
{
    const FakeUser* user = requestingUser(merchant, request);
    if (!user)
        return refusal(u"Invalid pos key"_s, 3);
    const FakeCartKey key = cartKeyFor(merchant, request, cashierVariant);
    // An empty table number means the counter's cart, which has no table to look up and cannot be
    // held by another device's order.
    if (!key.tableNumber.isEmpty()) {
        if (!tableById(merchant, key.tableNumber))
            return refusal(u"Table not found"_s);
        // A plain add goes only to a table that is free or whose order this device started; the cashier
        // variant adds to the table's order wherever it was started.
        const QString device = request.queryValue(u"device_id"_s).value_or(QString());
        if (!cashierVariant && isTableActive(merchant, key.tableNumber)
            && cartKeyOf(merchant, device, key.tableNumber).deviceId != device)
            return refusal(u"This Table is already active. You cannot add items"_s);
    }

    const FakeItem* item = itemById(merchant, request.formValue(u"item_id"_s).value_or(QString()));
    if (!item)
        return refusal(u"Item not found"_s);
    if (item->outOfStock)
        return refusal(u"Out of stock"_s);

    const QString price = request.formValue(u"price"_s).value_or(QString());
    // The price field has exactly three parts: price, size words and size id. "12.50|Large|3"
    // gives 12.50, Large and 3. Empty parts still count, so "12.50||" is accepted, while a plain
    // "12.50" is refused. A price of 0 is allowed, a negative one is not.
    const QStringList priceParts = price.split(u'|');
    const std::optional<double> unitPrice = parseDecimal(priceParts.value(0));
    if (priceParts.size() != 3 || !unitPrice || *unitPrice < 0)
        return refusal(u"Invalid price"_s);
    const std::optional<QString> variablePrice = request.formValue(u"variable_price"_s);
    const QString qtyText = request.formValue(u"qty"_s).value_or(QString());
    const std::optional<double> qty = parseDecimal(qtyText);
    // What matters is whether variable_price is present, not what it says. A quantity of 1.5 is
    // therefore refused for an ordinary item and accepted for a variable-priced one; 0, negative
    // and unreadable quantities are refused for both.
    if (!qty || *qty <= 0 || (!variablePrice && *qty != std::floor(*qty)))
        return refusal(u"Please enter a valid quantity"_s);

    FakeCartLine line;
    line.itemId = item->id;
    line.categoryId = request.formValue(u"category_id"_s).value_or(QString());
    // The id serves as the name until a matching category is found, so a line with an unknown
    // category still has something to show.
    line.categoryName = line.categoryId;
    for (const FakeCategory& category : merchant.categories)
        if (category.id == line.categoryId)
            line.categoryName = category.name;
    line.name = item->name;
    // The terminal writes a size it has none of as the word null.
    line.sizeWords = priceParts.value(1) == u"null" ? QString() : priceParts.value(1);
    line.sizeId = parseWholeNumber(priceParts.value(2)).value_or(0);
    line.discount = item->discount;
    // A variable-priced line is one line of its quantity: its prices are those of the whole amount.
    line.qty = variablePrice ? 1 : qint64(*qty);
    line.variablePrice = variablePrice.value_or(QString());
    line.normalPrice = *unitPrice;
    // The discount is an amount and not a percentage: 12.50 with a discount of 2 gives 10.50. It
    // is taken off each piece, since linePrice() multiplies the result by the quantity. A
    // variable-priced line has a quantity of 1, so there it comes off once for the whole amount.
    line.discountedPrice = *unitPrice - decimalOrZero(item->discount);
    line.notes = request.formValue(u"notes"_s).value_or(QString());
    line.cookingRef = request.formValue(u"cooking_ref"_s).value_or(QString());
    line.addons = addonsOfForm(request);

    for (const auto& [formKey, value] : request.form) {
        // The value 2 marks a group as required. With require_addon_7 = "2" the form must hold at
        // least one sub_item[7][...] entry, or the add is refused. Other values ask for nothing.
        if (!formKey.startsWith(u"require_addon_") || value != u"2")
            continue;
        const QString group = formKey.mid(QStringView(u"require_addon_").size());
        const bool chosen = std::any_of(
            line.addons.cbegin(), line.addons.cend(), [&](const FakeCartAddon& a) { return a.subcatId == group; });
        if (!chosen)
            return refusal(u"Please select the required add-ons"_s);
    }

    // The subscript creates the cart on the first add, which is why the checks above have to
    // return before this point.
    FakeCart& cart = merchant.carts[key];
    // The creator is whoever adds the first line, and later adds by other staff leave it alone. A
    // cart emptied line by line counts as new here and takes the next user as its creator.
    if (cart.lines.isEmpty())
        cart.createdBy = user->posUserId;
    // The date comes from the merchant's data and not from the clock, so replies are the same on
    // each run.
    cart.dateModified = merchant.cartDate;
    const QString row = request.formValue(u"row"_s).value_or(QString());
    if (row.isEmpty()) {
        // Row numbers count up and are not given out again after a removal, so a row the terminal
        // remembers cannot come to mean another line of the same cart.
        line.rowId = QString::number(cart.nextRow++);
        cart.lines.append(line);
    } else {
        auto existing
            = std::find_if(cart.lines.begin(), cart.lines.end(), [&](const FakeCartLine& l) { return l.rowId == row; });
        if (existing == cart.lines.end())
            return refusal(u"Cannot find cart row"_s);
        // An edit replaces the whole line but keeps its row, its place in the list and its printed
        // flag. These must be copied before the assignment below overwrites the old line. nextRow
        // stays as it is, because no row was added.
        line.rowId = row;
        line.isPrinted = existing->isPrinted;
        *existing = line;
    }

    JsonWriter json;
    json.beginObject()
        .member(u"code", 1)
        .member(u"msg", u"Added to cart")
        .key(u"details")
        .beginObject()
        .endObject()
        .key(u"post");
    writeAddedLine(json, line, key.tableNumber, price);
    json.endObject();
    return FakeReply::json(json.text());
}

// The counterpart of refusal() for changes that have nothing to return: code 1, a message and an
// empty details object.
FakeReply done(const QString& msg)
{
    JsonWriter json;
    json.beginObject().member(u"code", 1).member(u"msg", msg).key(u"details").beginObject().endObject().endObject();
    return FakeReply::json(json.text());
}

// The retail add always goes to the counter's cart of the device, whatever the query says.
FakeReply addToCartRetail(FakeMerchant& merchant, const RecordedRequest& request)
{
    // The request is const, so a copy loses its table_number. addToCart() then sees an empty
    // table, skips the table checks and uses the counter's cart.
    RecordedRequest counter = request;
    counter.query.removeIf([](const auto& pair) { return pair.first == u"table_number"; });
    return addToCart(merchant, counter, false);
}

// Removes a line by its row and not by its position, so the other lines keep their rows and the
// next load may switch to the object form. The cart itself stays with its row counter, voucher and
// points, even when its last line goes.
FakeReply removeCartItem(FakeMerchant& merchant, const RecordedRequest& request, bool cashierVariant)
{
    if (!requestingUser(merchant, request))
        return refusal(u"Invalid pos key"_s, 3);
    const FakeCartKey key = cartKeyFor(merchant, request, cashierVariant);
    const QString row = request.queryValue(u"row"_s).value_or(QString());
    const auto found = merchant.carts.find(key);
    if (found == merchant.carts.end())
        return refusal(u"Cannot find cart row"_s);
    QList<FakeCartLine>& lines = found->second.lines;
    // removeIf() returns how many lines it dropped; 0 means the row is not in this cart, which is
    // answered like a cart that does not exist.
    if (lines.removeIf([&](const FakeCartLine& line) { return line.rowId == row; }) == 0)
        return refusal(u"Cannot find cart row"_s);
    return done(u"Item removed from cart"_s);
}

// Erases the whole entry, unlike removing the lines one by one: the voucher, creator and row
// counter go with it, and the next add starts a fresh cart. A cart without lines is reported as
// already empty.
FakeReply clearCart(FakeMerchant& merchant, const RecordedRequest& request)
{
    if (!requestingUser(merchant, request))
        return refusal(u"Invalid pos key"_s, 3);
    const FakeCartKey key = cartKeyFor(merchant, request);
    const auto found = merchant.carts.find(key);
    if (found == merchant.carts.end() || found->second.lines.isEmpty())
        return refusal(u"Your cart is already empty"_s);
    merchant.carts.erase(found);
    return done(u"Cart cleared"_s);
}

// The cart of the device and the table a voucher or points request names, when it has lines.
FakeCart* cartWithLines(FakeMerchant& merchant, const RecordedRequest& request)
{
    const auto found = merchant.carts.find(cartKeyFor(merchant, request));
    // The pointer leads into merchant.carts, so what the voucher and points handlers change
    // through it is what the next load shows. A cart without lines gives nullptr, the same as
    // none.
    return found == merchant.carts.end() || found->second.lines.isEmpty() ? nullptr : &found->second;
}

// Matches the code without regard to case and stores a copy of the voucher in the cart. A cart
// holds one voucher, so a second valid code replaces the first; an invalid code leaves the one
// already applied in place.
FakeReply applyVoucher(FakeMerchant& merchant, const RecordedRequest& request)
{
    if (!requestingUser(merchant, request))
        return refusal(u"Invalid pos key"_s, 3);
    FakeCart* cart = cartWithLines(merchant, request);
    if (!cart)
        return refusal(u"Your cart is empty"_s);
    const QString name = request.queryValue(u"voucher_name"_s).value_or(QString());
    for (const FakeVoucher& voucher : merchant.vouchers) {
        if (voucher.name.compare(name, Qt::CaseInsensitive) == 0) {
            cart->voucher = voucher;
            return done(u"Voucher applied"_s);
        }
    }
    return refusal(u"Voucher code "_s + name + u" is not valid"_s);
}

// Clears the voucher and nothing else. Totals are not stored, so the next load shows the full
// price without further work here.
FakeReply removeVoucher(FakeMerchant& merchant, const RecordedRequest& request)
{
    if (!requestingUser(merchant, request))
        return refusal(u"Invalid pos key"_s, 3);
    FakeCart* cart = cartWithLines(merchant, request);
    if (!cart || !cart->voucher)
        return refusal(u"No voucher applied"_s);
    cart->voucher.reset();
    return done(u"Voucher removed"_s);
}

// Moves points from the customer to the cart. Redeeming 100 of 300 points leaves the customer 200,
// and at a pointValue of 0.05 takes 5.00 off the cart. The balance falls at once, so a following
// request is checked against what is left.
FakeReply applyRedeemPoints(FakeMerchant& merchant, const RecordedRequest& request)
{
    if (!requestingUser(merchant, request))
        return refusal(u"Invalid pos key"_s, 3);
    FakeCart* cart = cartWithLines(merchant, request);
    if (!cart)
        return refusal(u"Your cart is empty"_s);
    FakeCustomer* customer = customerById(merchant, request.queryValue(u"client_id"_s).value_or(QString()));
    if (!customer)
        return refusal(u"Please select a customer first"_s);
    const std::optional<qint64> points = parseWholeNumber(request.queryValue(u"points"_s).value_or(QString()));
    if (!points || *points <= 0)
        return refusal(u"Please enter valid points"_s);
    // This must come before the subtraction below, as it keeps the balance from going negative.
    // Redeeming exactly the whole balance is allowed.
    if (*points > customer->points)
        return refusal(u"You have only "_s + QString::number(customer->points) + u" points"_s);
    customer->points -= *points;
    cart->pointsRedeemed += *points;
    cart->pointsClientId = customer->clientId;
    const double amount = double(*points) * merchant.pointValue;
    JsonWriter json;
    json.beginObject()
        .member(u"code", 1)
        .member(u"msg", u"Points redeemed"_s)
        .key(u"details")
        .beginObject()
        .member(u"points_apply", QString::number(cart->pointsRedeemed))
        .key(u"points_amount")
        .raw(number(amount))
        .member(u"pretty_points_amount", u"$"_s + decimalText(amount))
        .endObject()
        .endObject();
    return FakeReply::json(json.text());
}

// Gives the redeemed points back to the customer remembered in the cart, so the request needs no
// client_id of its own. The whole redeemed amount goes back, not a part.
FakeReply removePoints(FakeMerchant& merchant, const RecordedRequest& request)
{
    if (!requestingUser(merchant, request))
        return refusal(u"Invalid pos key"_s, 3);
    FakeCart* cart = cartWithLines(merchant, request);
    if (!cart || cart->pointsRedeemed == 0)
        return refusal(u"No points redeemed"_s);
    if (FakeCustomer* customer = customerById(merchant, cart->pointsClientId))
        customer->points += cart->pointsRedeemed;
    // Resetting the count also makes a second call end in the refusal above, so the same points
    // cannot be credited twice.
    cart->pointsRedeemed = 0;
    cart->pointsClientId.clear();
    return done(u"Points removed"_s);
}

} // namespace

// Registers the endpoints that change an existing cart, together with the retail add; the plain
// and cashier adds and the loads are in registerCartEndpoints(). The handlers refer to the server,
// so it must outlive them.
void registerCartChangeEndpoints(FakeMerchantServer& server)
{
    // Adapts a plain handler function to an endpoint. The merchant is fetched on each request and
    // not when registering, so a handler works on the server's data as it is at that moment.
    const auto add = [&server](const QString& endpoint, FakeReply (*handler)(FakeMerchant&, const RecordedRequest&)) {
        server.addEndpoint("POST", endpoint,
            [&server, handler](const RecordedRequest& request) { return handler(server.merchant(), request); });
    };
    add(u"/addToCartRetail"_s, addToCartRetail);
    add(u"/clearCart"_s, clearCart);
    add(u"/applyVoucher"_s, applyVoucher);
    add(u"/removeVoucher"_s, removeVoucher);
    add(u"/applyRedeemPoints"_s, applyRedeemPoints);
    add(u"/removePoints"_s, removePoints);
    // Removal needs a third argument for the cashier variant, so it does not fit the helper above
    // and is registered twice, once for each value.
    server.addEndpoint("POST", u"/removeCartItem"_s,
        [&server](const RecordedRequest& request) { return removeCartItem(server.merchant(), request, false); });
    server.addEndpoint("POST", u"/removeCartItem_cahier_for_waiterorder"_s,
        [&server](const RecordedRequest& request) { return removeCartItem(server.merchant(), request, true); });
}

// Sums the lines before voucher, points, charges and tax. cartReply() uses this same function, so
// the subtotal a test computes is the one the reply shows. An empty cart gives 0.
double fakeCartSubtotal(const FakeCart& cart)
{
    double subtotal = 0;
    for (const FakeCartLine& line : cart.lines)
        subtotal += linePrice(line);
    return subtotal;
}

// Opens the replies' own conversion of points into money to tests, so that they need not repeat
// the formula.
double fakeCartPointsOff(const FakeMerchant& merchant, const FakeCart& cart)
{
    return pointsOff(merchant, cart);
}

// Works from a fresh subtotal, so the result follows the cart's present lines, voucher and points
// without any stored total to update.
double fakeCartTax(const FakeMerchant& merchant, const FakeCart& cart)
{
    return taxOf(merchant, cart, fakeCartSubtotal(cart));
}

// The amount a load reports as total, deductions, charges and tax included. A cart without lines
// gives 0, since the charges fall away with them.
double fakeCartTotal(const FakeMerchant& merchant, const FakeCart& cart)
{
    return cartTotal(merchant, cart, fakeCartSubtotal(cart));
}

void registerCartEndpoints(FakeMerchantServer& server)
{
    // Each pass registers an add and a load, first under the plain names and then with the
    // _cashier suffix. The flag is captured by value because the loop variable is gone by the time
    // a request arrives.
    for (bool cashier : {false, true}) {
        const QString suffix = cashier ? u"_cashier"_s : QString();
        server.addEndpoint("POST", u"/addToCart"_s + suffix, [&server, cashier](const RecordedRequest& request) {
            return addToCart(server.merchant(), request, cashier);
        });
        server.addEndpoint("POST", u"/loadCart"_s + suffix, [&server, cashier](const RecordedRequest& request) {
            return loadCart(server.merchant(), request, cashier);
        });
    }
}
