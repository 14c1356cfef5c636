// The merchant server's checkout: the payment options it offers, placing the order of a cart
// ("/payNow"), and the hosted card payment page. A cash-like order closes its cart at once; a
// "windcave" order keeps the cart until the card payment is paid, and the payment page, opened
// for a placed order of the signed-in staff member, moves on to the result the test scripted.

#include "support/fake_cart_keys.h"
#include "support/fake_merchant_server.h"
#include "support/json_writer.h"

#include "model/number_text.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The members of "order_data", in the order they are written. A key with no entry in the header
// table of placedOrderDetail is still written, with an empty QString, so a new key here needs an
// entry there to carry a value.
const char16_t* const orderDataKeys[] = {
    u"order_id", u"order_number", u"merchant_name", u"merchant_contact_phone", u"merchant_address",
    u"request_cancel", u"customer_name", u"date_created", u"payment_type_raw", u"payment_type", u"trans_type",
    u"trans_type_raw", u"status", u"status_raw", u"estimated_time", u"estimated_date_time", u"car_park_enable",
    u"number_plate", u"sub_total", u"total", u"delivery_address", u"location_lat", u"location_lng",
    u"contact_phone", u"delivery_date", u"delivery_time", u"pre_order", u"pre_order_msg", u"delivery_asap",
    u"delivery_instruction", u"location_name", u"order_change_raw", u"order_change", u"payment_gateway_ref",
    u"dinein_number_of_guest", u"dinein_special_instruction", u"dinein_table_number", u"opt_contact_delivery",
};

// The members of the "data" row, in written order, filled from the row table in the same way. The
// place of trans_type matters: placedOrderDetail inserts json_details just before it, and without
// that key the stored lines would not be written at all.
const char16_t* const rawDataKeys[] = {
    u"order_id", u"table_number", u"merchant_id", u"client_id", u"created_by", u"created_name", u"cash_received_by",
    u"trans_type", u"payment_type", u"sub_total", u"tax", u"taxable_total", u"total_w_tax", u"status", u"stats_id",
    u"viewed", u"delivery_charge", u"delivery_date", u"delivery_time", u"delivery_asap", u"delivery_instruction",
    u"voucher_code", u"voucher_amount", u"voucher_type", u"cc_id", u"date_created", u"date_modified", u"ip_address",
    u"order_change", u"payment_provider_name", u"discounted_amount", u"discount_percentage", u"percent_commision",
    u"total_commission", u"commision_ontop", u"merchant_earnings", u"packaging", u"cart_tip_percentage",
    u"cart_tip_value", u"card_fee", u"donot_apply_tax_delivery", u"order_locked", u"request_from",
    u"mobile_cart_details", u"points_discount", u"apply_food_tax", u"order_id_token", u"admin_viewed",
    u"merchantapp_viewed", u"dinein_number_of_guest", u"dinein_special_instruction", u"critical", u"commision_type",
    u"calculation_method", u"request_cancel", u"request_cancel_viewed", u"request_cancel_status",
    u"sofort_trans_id", u"dinein_table_number", u"payment_gateway_ref", u"is_sop", u"cancel_reason", u"distance",
    u"auto_print", u"car_park_enable", u"number_plate", u"pos_user_id", u"full_name", u"location_name",
    u"full_address", u"contact_phone", u"customer_phone", u"opt_contact_delivery", u"email_address",
    u"customer_email", u"merchant_name", u"merchant_contact_phone", u"merchant_tax_number",
};

// Code 2 marks a refusal, while the successful JSON answers carry code 1. The details object is
// present but empty.
FakeReply refusal(const QString& msg)
{
    JsonWriter json;
    json.beginObject().member(u"code", 2).member(u"msg", msg).key(u"details").beginObject().endObject().endObject();
    return FakeReply::json(json.text());
}

FakeReply page(int status, const QByteArray& html)
{
    return {status, html, QByteArrayLiteral("text/html; charset=utf-8")};
}

// Checks the key and the two ids only. The device fields are left to devicesMatch, which needs the
// user found here, so callers test for null first and then call it.
const FakeUser* requestingUser(const FakeMerchant& merchant, const RecordedRequest& request)
{
    const FakeUser* user = merchant.userByPosKey(request.queryValue(u"pos_keys"_s).value_or(QString()));
    if (!user || request.queryValue(u"merchant_id"_s) != merchant.merchantId
        || request.queryValue(u"pos_user_id"_s) != user->posUserId)
        return nullptr;
    return user;
}

// The device fields must both name the staff member's device: "<device>_<pos_user_id>".
bool devicesMatch(const RecordedRequest& request, const FakeUser& user)
{
    // A missing device_id turns into an empty string, which can't end in "_<pos_user_id>", so it
    // fails even when device_uiid is missing too.
    const QString device = request.queryValue(u"device_id"_s).value_or(QString());
    return device.endsWith(u'_' + user.posUserId) && request.queryValue(u"device_uiid"_s) == device;
}

// Two decimals in every case, so 4.5 becomes "4.50". The order total is stored in this form and
// paymentPage compares it as text, so a change of format here also changes which amounts that page
// accepts.
QString money(double value)
{
    return QString::number(value, 'f', 2);
}

FakeReply loadPaymentListOption(const FakeMerchant& merchant, const RecordedRequest& request)
{
    const FakeUser* user = requestingUser(merchant, request);
    if (!user || !devicesMatch(request, *user))
        return refusal(u"Invalid user"_s);
    // Options are listed in the merchant's own order, and with none configured the data array is
    // simply empty.
    JsonWriter json;
    json.beginObject().member(u"code", 1).member(u"msg", u"OK").key(u"details").beginObject().key(u"data").beginArray();
    for (const FakePaymentOption& option : merchant.paymentOptions)
        json.beginObject()
            .member(u"payment_code", option.code)
            .member(u"payment_name", option.name)
            .member(u"payment_logo", option.logo)
            .endObject();
    json.endArray().endObject().endObject();
    return FakeReply::json(json.text());
}

// The add-on groups of a line in the order they were chosen, each with its choices.
QList<std::pair<QString, QList<FakeCartAddon>>> addonGroups(const FakeCartLine& line)
{
    // A list searched from the front, not a map, because a map would lose the order of choice.
    // Add-ons of subcategories 5, 3, 5 give group 5 with the first and third add-on, then group 3
    // with the second.
    QList<std::pair<QString, QList<FakeCartAddon>>> groups;
    for (const FakeCartAddon& addon : line.addons) {
        auto group = std::find_if(
            groups.begin(), groups.end(), [&addon](const auto& entry) { return entry.first == addon.subcatId; });
        // A new group starts with its first add-on inside, so no group is ever empty.
        // writeDetailAddons depends on that when it reads the first one.
        if (group == groups.end())
            groups.append({addon.subcatId, {addon}});
        else
            group->second.append(addon);
    }
    return groups;
}

// A stored line's add-ons as the order row keeps them: per group its "id|price|name" choices and,
// under the same key, their quantities.
void writeStoredAddons(JsonWriter& json, const FakeCartLine& line)
{
    // Both loops below walk this one grouping, which keeps the two objects in step: the quantity
    // at index 1 of a group belongs to the choice at index 1 of the same group.
    const auto groups = addonGroups(line);
    json.key(u"sub_item").beginObject();
    for (const auto& [group, addons] : groups) {
        json.key(group).beginArray();
        // An add-on with id 12, price 1.50 and name Cheese becomes "12|1.50|Cheese".
        for (const FakeCartAddon& addon : addons)
            json.value(QString(addon.subItemId + u'|' + addon.price + u'|' + addon.name));
        json.endArray();
    }
    json.endObject().key(u"addon_qty").beginObject();
    for (const auto& [group, addons] : groups) {
        json.key(group).beginArray();
        for (const FakeCartAddon& addon : addons)
            json.value(QString::number(addon.qty));
        json.endArray();
    }
    json.endObject();
}

// The same add-ons as the order details list them, priced.
void writeDetailAddons(JsonWriter& json, const FakeCartLine& line, const QString& sign)
{
    json.key(u"sub_item").beginObject();
    for (const auto& [group, addons] : addonGroups(line)) {
        // The category name comes from the group's first add-on and stands for the whole group.
        json.key(group).beginObject().member(u"addon_category", addons.first().category).key(u"item").beginArray();
        // Here the quantity sits beside its choice instead of in a parallel object. Two of an
        // add-on at 1.50 show a price of 1.50 and a sub_item_total of 3.00, each after the
        // currency sign.
        for (const FakeCartAddon& addon : addons)
            json.beginObject()
                .member(u"name", addon.name)
                .member(u"qty", QString::number(addon.qty))
                .member(u"price", sign + money(decimalOrZero(addon.price)))
                .member(u"sub_item_total", sign + money(double(addon.qty) * decimalOrZero(addon.price)))
                .endObject();
        json.endArray().endObject();
    }
    json.endObject();
}

} // namespace

// Builds the order JSON that payNow returns at once and that the order details endpoint returns
// later, so both answers describe an order identically. It lies outside the unnamed namespace
// because that other endpoint is in a different source file. The result is a complete JSON object,
// which callers insert raw.
QByteArray placedOrderDetail(const FakeMerchant& merchant, const FakePlacedOrder& order, const FakeUser& user)
{
    const QString total = money(decimalOrZero(order.totalWithTax));
    // An order without a subtotal of its own shows its total in that place.
    const QString subTotal = order.subTotal.isEmpty() ? total : money(decimalOrZero(order.subTotal));
    // Without a voucher, less_voucher still shows a zero amount, whereas the voucher fields of the
    // row below stay empty.
    const QString voucherOff = order.voucher ? money(order.voucher->amount) : u"0.00"_s;
    const QString sign = merchant.currency;
    // Values meant for display: amounts carry the currency sign. Only "paid" is shown as paid, so
    // a declined, cancelled or timed-out order reads as pending here.
    const QHash<QString, QString> header {
        {u"order_id"_s, order.orderId},
        {u"order_number"_s, order.orderId},
        {u"merchant_name"_s, u"Harbour Cafe"_s},
        {u"customer_name"_s, order.customerName.isEmpty() ? u"Walk-in"_s : order.customerName},
        {u"date_created"_s, order.dateCreated},
        {u"payment_type_raw"_s, order.paymentProvider},
        {u"payment_type"_s, order.paymentProvider},
        {u"trans_type"_s, u"Dine in"_s},
        {u"trans_type_raw"_s, u"dinein"_s},
        {u"status"_s, order.paymentStatus == u"paid" ? u"Paid"_s : u"Pending"_s},
        {u"status_raw"_s, order.paymentStatus == u"paid" ? u"paid"_s : u"pending"_s},
        {u"sub_total"_s, sign + subTotal},
        {u"total"_s, sign + total},
        {u"dinein_table_number"_s, order.tableNumber},
    };
    // The same order as plain stored values: amounts have no currency sign, and a tax of zero is
    // "0", not "0.00". Keys are looked up by the names in rawDataKeys, so an entry whose key is
    // not in that list never reaches the output.
    const QHash<QString, QString> row {
        {u"order_id"_s, order.orderId},
        {u"table_number"_s, order.tableNumber},
        {u"merchant_id"_s, merchant.merchantId},
        {u"client_id"_s, order.clientId},
        {u"created_by"_s, user.posUserId},
        {u"created_name"_s, user.name},
        {u"cash_received_by"_s, user.posUserId},
        {u"trans_type"_s, u"dinein"_s},
        {u"payment_type"_s, order.paymentProvider},
        {u"sub_total"_s, subTotal},
        {u"tax"_s, order.tax == 0 ? u"0"_s : money(order.tax)},
        {u"taxable_total"_s, order.tax == 0 ? u"0"_s : money(order.tax)},
        {u"total_w_tax"_s, order.totalWithTax},
        {u"status"_s, order.paymentStatus == u"paid" ? u"paid"_s : u"pending"_s},
        {u"date_created"_s, order.dateCreated},
        {u"date_modified"_s, order.dateCreated},
        {u"request_from"_s, u"pos"_s},
        {u"order_id_token"_s, u"tok-"_s + order.orderId},
        {u"dinein_table_number"_s, order.tableNumber},
        {u"pos_user_id"_s, user.posUserId},
        {u"customer_email"_s, order.customerEmail},
        {u"merchant_name"_s, u"Harbour Cafe"_s},
        {u"voucher_code"_s, order.voucher ? order.voucher->name : QString()},
        {u"voucher_amount"_s, order.voucher ? voucherOff : QString()},
        {u"voucher_type"_s, order.voucher ? u"fixed amount"_s : QString()},
        {u"points_discount"_s, order.pointsDiscount},
    };

    // A separate document, because the finished text is stored as one string inside the row and
    // not nested as JSON.
    JsonWriter lines;
    lines.beginArray();
    for (const FakeCartLine& line : order.lines) {
        // The price field packs three values: a discounted price of 4.5, size words "Large" and
        // size id 3 give "4.50|Large|3".
        lines.beginObject()
            .member(u"category_id", line.categoryId)
            .member(u"item_id", line.itemId)
            .member(u"item_name", line.name)
            .member(u"price", money(line.discountedPrice) + u'|' + line.sizeWords + u'|' + QString::number(line.sizeId))
            .member(u"qty", line.qty)
            .member(u"notes", line.notes)
            .member(u"variable_price", line.variablePrice);
        // A line without add-ons has an empty string here and no addon_qty, while one with add-ons
        // has two objects. The details further down use an empty array for the same case, so the
        // two shapes must not be merged.
        if (line.addons.isEmpty())
            lines.member(u"sub_item", u"");
        else
            writeStoredAddons(lines, line);
        lines.endObject();
    }
    lines.endArray();

    JsonWriter json;
    json.beginObject().key(u"order_data").beginObject();
    for (const char16_t* key : orderDataKeys)
        json.member(QStringView(key), header.value(QString::fromUtf16(key)));
    json.endObject().key(u"order_details").beginArray();
    // Each cart line gets a category entry of its own holding one item, so two lines of the same
    // category appear as two entries.
    for (const FakeCartLine& line : order.lines) {
        // The discounted price is used for both price and price_after_discount. Two pieces at 4.50
        // give an item_total_price of 9.00; add-ons are not in it, as they carry their own totals
        // under sub_item.
        const QString price = sign + money(line.discountedPrice);
        json.beginObject().member(u"category_name", line.categoryName).key(u"item").beginArray();
        json.beginObject()
            .member(u"name", line.name)
            .member(u"qty", QString::number(line.qty))
            .member(u"price", price)
            .member(u"discount", line.discount)
            .member(u"price_after_discount", price)
            .member(u"item_total_price", sign + money(line.discountedPrice * double(line.qty)))
            .member(u"variable_price", line.variablePrice)
            .member(u"cooking_ref", line.cookingRef)
            .member(u"order_notes", line.notes)
            .key(u"ingredients")
            .beginArray()
            .endArray()
            .member(u"promo_id", u"");
        if (line.addons.isEmpty())
            json.key(u"sub_item").beginArray().endArray();
        else
            writeDetailAddons(json, line, sign);
        json.endObject();
        json.endArray().endObject();
    }
    // Subtotal and total reuse the strings already shown in order_data, so the two blocks can't
    // disagree. The points amount is passed on as stored, without a currency sign.
    json.endArray()
        .key(u"total_details")
        .beginObject()
        .member(u"apply_food_tax", u"0")
        .key(u"tax")
        .beginObject()
        .member(u"taxable_total", sign + money(order.tax))
        .member(u"tax_label", order.taxLabel)
        .endObject()
        .member(u"subtotal", sign + subTotal)
        .member(u"delivery_charges", sign + money(order.deliveryCharge))
        .member(u"pts_redeem_amt", order.pointsDiscount)
        .member(u"packaging_charge", sign + money(order.packagingCharge))
        .member(u"total", sign + total)
        .member(u"less_voucher", sign + voucherOff)
        .endObject()
        .key(u"data")
        .beginObject();
    // Makes sure json_details is written once, even if trans_type were listed a second time.
    bool linesWritten = false;
    for (const char16_t* key : rawDataKeys) {
        const QString name = QString::fromUtf16(key);
        // The row keeps its lines as a text of JSON, after the staff member who took the cash.
        if (!linesWritten && name == u"trans_type") {
            // Written as a string member and not raw, so the quotes inside are escaped and a
            // reader must parse the value a second time.
            json.member(u"json_details", QString::fromUtf8(lines.text()));
            linesWritten = true;
        }
        json.member(QStringView(key), row.value(name));
    }
    json.endObject().member(u"timezone", u"Pacific/Auckland").endObject();
    return json.text();
}

namespace {

// Checks the user, then the payment option, then the cart. Nothing is changed until all three
// pass, so a refused request uses up no order id and leaves the cart as it was.
FakeReply payNow(FakeMerchant& merchant, const RecordedRequest& request)
{
    const FakeUser* user = requestingUser(merchant, request);
    if (!user || !devicesMatch(request, *user))
        return refusal(u"Invalid user"_s);
    // A missing provider becomes an empty string and has to match an offered code like any other.
    const QString provider = request.queryValue(u"payment_provider"_s).value_or(QString());
    const bool offered = std::any_of(merchant.paymentOptions.cbegin(), merchant.paymentOptions.cend(),
        [&provider](const FakePaymentOption& option) { return option.code == provider; });
    if (!offered)
        return refusal(u"Please select a valid payment method"_s);
    // A cashier settles a table's order from whichever terminal takes the payment.
    const FakeCartKey key = cartKeyOf(merchant, request.queryValue(u"device_id"_s).value_or(QString()),
        request.queryValue(u"table_number"_s).value_or(QString()), isCashier(user));
    // A cart that exists but has no lines is refused in the same way as one that was never opened.
    const auto cart = merchant.carts.find(key);
    if (cart == merchant.carts.end() || cart->second.lines.isEmpty())
        return refusal(u"Cart is empty"_s);

    FakePlacedOrder order;
    // The id is taken before the counter moves: with nextOrderId at 1001 this order is 1001 and
    // the next one 1002.
    order.orderId = QString::number(merchant.nextOrderId++);
    // Table and device come from the cart key, not from the request, since paymentResult rebuilds
    // the key from these two fields to find the cart again.
    order.tableNumber = key.tableNumber;
    order.deviceId = key.deviceId;
    order.posUserId = user->posUserId;
    order.paymentProvider = provider;
    order.clientId = request.queryValue(u"client_id"_s).value_or(QString());
    // The joining space is always added and then trimmed away when a part is missing. With neither
    // name the result is empty, which the order answers show as "Walk-in".
    const QString customerName = request.queryValue(u"customer_first_name"_s).value_or(QString()) + u' '
        + request.queryValue(u"customer_last_name"_s).value_or(QString());
    order.customerName = customerName.trimmed();
    order.customerEmail = request.queryValue(u"customer_email"_s).value_or(QString());
    // A copy, so the order keeps its lines after the cart is erased or changed.
    order.lines = cart->second.lines;
    // Without this setting dateCreated keeps the value a new FakePlacedOrder starts with.
    if (merchant.stampsOrdersNow)
        order.dateCreated = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    // The order is for what the cart comes to: its voucher and redeemed points are taken off the lines' sum.
    order.subTotal = money(fakeCartSubtotal(cart->second));
    // Everything needed from the cart has to be read before the erase below, which invalidates the
    // iterator.
    order.totalWithTax = money(fakeCartTotal(merchant, cart->second));
    order.voucher = cart->second.voucher;
    // With no points redeemed the field keeps its initial value instead of becoming "0.00".
    if (cart->second.pointsRedeemed > 0)
        order.pointsDiscount = money(fakeCartPointsOff(merchant, cart->second));
    order.packagingCharge = merchant.packagingCharge;
    order.deliveryCharge = merchant.deliveryCharge;
    order.tax = fakeCartTax(merchant, cart->second);
    order.taxLabel = merchant.taxLabel;
    // The card payment settles a "windcave" order later; until then its cart stays open.
    if (provider != u"windcave")
        merchant.carts.erase(cart);
    // The list takes a copy, and the local order still serves the reply. As a "windcave" cart
    // stays open, a second request for it places another order with a new id; after any other
    // provider the second request finds no cart.
    merchant.placedOrders.append(order);

    JsonWriter json;
    json.beginObject()
        .member(u"code", 1)
        .member(u"msg", u"Order placed successfully")
        .key(u"details")
        .beginObject()
        .member(u"order_id", order.orderId)
        .member(u"order_number", order.orderId)
        .key(u"order_detail")
        .raw(placedOrderDetail(merchant, order, *user))
        .endObject()
        .endObject();
    return FakeReply::json(json.text());
}

// Returns a pointer into the merchant's list, so that paymentResult can change the order itself.
// It must not be kept across a new order, since appending may move the elements. An unknown id
// gives null.
FakePlacedOrder* placedOrder(FakeMerchant& merchant, const QString& orderId)
{
    for (FakePlacedOrder& order : merchant.placedOrders)
        if (order.orderId == orderId)
            return &order;
    return nullptr;
}

FakeReply paymentPage(FakeMerchant& merchant, const RecordedRequest& request)
{
    const FakeUser* user = requestingUser(merchant, request);
    FakePlacedOrder* order = placedOrder(merchant, request.queryValue(u"order_id"_s).value_or(QString()));
    // The null checks on user and order must stay ahead of the parts that read through them. The
    // amount is compared as text, so "12.5" is refused for an order of "12.50".
    if (!user || !devicesMatch(request, *user) || !order || order->posUserId != user->posUserId
        || order->paymentProvider != u"windcave" || request.queryValue(u"amount"_s) != order->totalWithTax
        || request.queryValue(u"type"_s) != u"purchase")
        return page(400, "<html><body><p>Unknown payment request</p></body></html>");
    QByteArray html = "<html><head><title>Windcave</title></head><body><p>Present the card</p>";
    if (!merchant.paymentPageMovesTo.isEmpty()) {
        // The result address keeps the order id, as the provider's return addresses do.
        QString target = merchant.paymentPageMovesTo;
        // The id joins an existing query with "&" or starts one with "?": a target of "/done"
        // becomes "/done?order_id=1001", and "/done?a=1" becomes "/done?a=1&order_id=1001".
        target += (target.contains(u'?') ? u'&' : u'?') + u"order_id="_s + order->orderId;
        // Quoting turns the address into a string literal for the script. The delay is in
        // milliseconds, and replace() keeps this page out of the browser history, so going back
        // does not start the payment page again.
        html += "<script>setTimeout(function () { location.replace(" + JsonWriter::quoted(target) + "); }, "
            + QByteArray::number(merchant.paymentPageDelayMs) + ");</script>";
    } else {
        // Nothing scripted: a person plays the card terminal (the demo server's page).
        const QByteArray id = QUrl::toPercentEncoding(order->orderId);
        html += "<p><a href=\"/pos/api/windverify?order_id=" + id + "\">Approve</a> &middot; "
            "<a href=\"/pos/api/windcaveRespCardDeclined?order_id=" + id + "\">Decline</a> &middot; "
            "<a href=\"/pos/api/windcaveRespCancelled?order_id=" + id + "\">Cancel</a></p>";
    }
    html += "</body></html>";
    return page(200, html);
}

// A result page of the card payment: it settles the order it names.
FakeReply paymentResult(FakeMerchant& merchant, const RecordedRequest& request, const QString& status)
{
    // Only a pending order is settled, so the first result stands and a reload or a later result
    // page changes nothing. The page is returned either way, and it shows the status of the
    // address opened, not the one stored in the order.
    if (FakePlacedOrder* order = placedOrder(merchant, request.queryValue(u"order_id"_s).value_or(QString()));
        order && order->paymentStatus == u"pending") {
        order->paymentStatus = status;
        // Only a paid result closes the cart, found by the device and table saved in payNow. After
        // any other result the cart remains, and since the order is no longer pending, a new
        // attempt needs a new order. Erasing a key that is already gone has no effect.
        if (status == u"paid")
            merchant.carts.erase(FakeCartKey {order->deviceId, order->tableNumber});
    }
    return page(200, "<html><body><p>" + status.toUtf8() + "</p></body></html>");
}

// A 96 x 96 logo for a payment option: a note for cash, a card with its stripe for anything else.
FakeReply paymentLogo(const FakeMerchant& merchant, const RecordedRequest& request)
{
    // Takes the last part of the path, so "/logos/cod.png" leaves "cod.png", and dropping the four
    // characters of the extension gives the option code "cod".
    QString code = request.path.mid(request.path.lastIndexOf(u'/') + 1);
    if (!code.endsWith(u".png"))
        return {404, "Not Found", "text/plain"};
    code.chop(4);
    // Only codes among the merchant's current options have a logo; any other code gets a 404, even
    // with a valid file name.
    const bool offered = std::any_of(merchant.paymentOptions.cbegin(), merchant.paymentOptions.cend(),
        [&code](const FakePaymentOption& option) { return option.code == code; });
    if (!offered)
        return {404, "Not Found", "text/plain"};
    const bool cash = code == u"cod";
    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so without this fill the area around the shape would
    // hold random data.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(cash ? 0xFF2E7D32 : 0xFF1565C0));
    // Centred in the image: 84 x 52 leaves 6 pixels at the left and right and 22 above and below.
    painter.drawRoundedRect(QRectF(6, 22, 84, 52), 8, 8);
    painter.setBrush(QColor(cash ? 0xFFA5D6A7 : 0xFF0D2B5E));
    // The circle shares the centre of the note at 48, 48. The stripe has the card's full width and
    // runs from 34 to 44, below the rounded corners, so it does not stick out past them.
    if (cash)
        painter.drawEllipse(QPointF(48, 48), 14, 14);
    else
        painter.drawRect(QRectF(6, 34, 84, 10));
    // Painting must be finished before the image is saved.
    painter.end();
    QBuffer buffer;
    // The buffer has to be open for writing before save() can encode into it; the PNG never
    // touches the disk.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {200, buffer.data(), "image/png"};
}

} // namespace

void registerPaymentEndpoints(FakeMerchantServer& server)
{
    // The handlers below keep this reference, not a copy, so payNow and the payment pages work on
    // the same carts and orders, and options or scripted results changed by a test later take
    // effect at the next request. The merchant must outlive the handlers.
    FakeMerchant& merchant = server.merchant();
    server.addEndpoint("POST", u"/loadPaymentListOption"_s,
        [&merchant](const RecordedRequest& request) { return loadPaymentListOption(merchant, request); });
    server.addEndpoint(
        "POST", u"/payNow"_s, [&merchant](const RecordedRequest& request) { return payNow(merchant, request); });
    server.addRoute(
        "GET", u"/paywind.php/"_s, [&merchant](const RecordedRequest& request) { return paymentPage(merchant, request); });
    // Four result addresses share one handler and differ only in the status they store. Only
    // "paid" has a further effect in paymentResult.
    const std::pair<const char16_t*, const char16_t*> results[] {{u"/windverify", u"paid"},
        {u"/winderror", u"timeout"}, {u"/windcaveRespCardDeclined", u"declined"},
        {u"/windcaveRespCancelled", u"cancelled"}};
    for (const auto& [endpoint, status] : results) {
        // The status is copied into each handler as a QString, because the loop's own variables
        // are gone by the time a request arrives.
        server.addEndpoint("GET", QString::fromUtf16(endpoint), [&merchant, status = QString::fromUtf16(status)](
                                                                     const RecordedRequest& request) {
            return paymentResult(merchant, request, status);
        });
    }
    server.addRoute(
        "GET", u"/logos/*"_s, [&merchant](const RecordedRequest& request) { return paymentLogo(merchant, request); });
    // A fixed page that needs neither the merchant nor anything from the request.
    server.addRoute("GET", u"/login_success"_s,
        [](const RecordedRequest&) { return page(200, "<html><body><p>Signed in</p></body></html>"); });
}
