// Today's orders of a staff member ("/getallOrderslisttodaybycashier") and one placed order in full
// ("/getOrderDetails"), answered from the orders this server has placed.

#include "support/fake_merchant_server.h"
#include "support/json_writer.h"

#include "model/number_text.h"

using namespace Qt::StringLiterals;

namespace {

// Gives null unless the key finds a user and both ids in the request agree with the merchant and
// that user. A missing id field has no value, so it counts as a mismatch. Both handlers answer
// null with the same refusal, so a caller can't tell which field was wrong.
const FakeUser* requestingUser(const FakeMerchant& merchant, const RecordedRequest& request)
{
    const FakeUser* user = merchant.userByPosKey(request.queryValue(u"pos_keys"_s).value_or(QString()));
    if (!user || request.queryValue(u"merchant_id"_s) != merchant.merchantId
        || request.queryValue(u"pos_user_id"_s) != user->posUserId)
        return nullptr;
    // The underscore belongs to the suffix: for pos_user_id "7", "till_7" passes and "till_17"
    // does not. A missing device_id becomes an empty string and fails the suffix test.
    const QString device = request.queryValue(u"device_id"_s).value_or(QString());
    if (!device.endsWith(u'_' + user->posUserId) || request.queryValue(u"device_uiid"_s) != device)
        return nullptr;
    return user;
}

// Refusals keep the envelope of a good answer, with code 2 instead of 1 and an empty details
// object.
FakeReply refusal(const QString& msg)
{
    JsonWriter json;
    json.beginObject().member(u"code", 2).member(u"msg", msg).key(u"details").beginObject().endObject().endObject();
    return FakeReply::json(json.text());
}

FakeReply todaysOrders(const FakeMerchant& merchant, const RecordedRequest& request)
{
    const FakeUser* user = requestingUser(merchant, request);
    if (!user)
        return refusal(u"Invalid user"_s);
    // These pointers lead into merchant.placedOrders, so they hold only while that list is
    // unchanged, which is the case within this call.
    QList<const FakePlacedOrder*> own;
    for (const FakePlacedOrder& order : merchant.placedOrders)
        if (order.posUserId == user->posUserId)
            own.append(&order);

    JsonWriter json;
    // Two objects stay open here, and both the empty and the filled branch must close them.
    json.beginObject().member(u"code", 1).member(u"msg", u"OK").key(u"details").beginObject();
    if (own.isEmpty()) {
        // The server's "none yet": a total and no list.
        json.key(u"total_sale").raw("0").endObject().endObject();
        return FakeReply::json(json.text());
    }
    double total = 0;
    for (const FakePlacedOrder* order : own)
        total += decimalOrZero(order->totalWithTax);
    // Written raw so that total_sale is a JSON number: 12.5 and 7.25 give 19.75, without quotes or
    // currency.
    json.key(u"total_sale").raw(QString::number(total, 'f', 2).toLatin1()).key(u"data").beginArray();
    for (const FakePlacedOrder* order : own) {
        // Counts pieces, not lines: lines with quantities 2 and 3 give 5.
        qint64 items = 0;
        for (const FakeCartLine& line : order->lines)
            items += line.qty;
        json.beginObject()
            .member(u"order_id", order->orderId)
            .member(u"order_number", order->orderId)
            .member(u"customer", order->customerName.isEmpty() ? u"Walk-in"_s : order->customerName)
            .member(u"date_created", order->dateCreated)
            .member(u"merchant_name", u"Harbour Cafe")
            .member(u"status", order->paymentStatus)
            .member(u"total_w_tax", merchant.currency + order->totalWithTax)
            .member(u"total_qty", items)
            .endObject();
    }
    json.endArray().endObject().endObject();
    return FakeReply::json(json.text());
}

FakeReply orderDetails(const FakeMerchant& merchant, const RecordedRequest& request)
{
    const FakeUser* user = requestingUser(merchant, request);
    if (!user)
        return refusal(u"Invalid user"_s);
    const QString id = request.queryValue(u"id"_s).value_or(QString());
    for (const FakePlacedOrder& order : merchant.placedOrders) {
        // Another staff member's order is passed over like a wrong id, so both end in "Order not
        // found".
        if (order.orderId != id || order.posUserId != user->posUserId)
            continue;
        JsonWriter json;
        json.beginObject()
            .member(u"code", 1)
            .member(u"msg", u"OK")
            .key(u"details")
            .beginObject()
            .key(u"data")
            .raw(placedOrderDetail(merchant, order, *user))
            .endObject()
            .endObject();
        return FakeReply::json(json.text());
    }
    return refusal(u"Order not found"_s);
}

} // namespace

void registerOrderListEndpoints(FakeMerchantServer& server)
{
    // The handlers capture this reference and read the merchant at each request, so orders placed
    // after registration are seen. The merchant must outlive them.
    FakeMerchant& merchant = server.merchant();
    server.addEndpoint("POST", u"/getallOrderslisttodaybycashier"_s,
        [&merchant](const RecordedRequest& request) { return todaysOrders(merchant, request); });
    server.addEndpoint("POST", u"/getOrderDetails"_s,
        [&merchant](const RecordedRequest& request) { return orderDetails(merchant, request); });
}
