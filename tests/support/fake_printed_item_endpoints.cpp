// The merchant server's printed-item report: POST /pos/api/UpdatePrintedItem marks one line of a table's cart as
// printed (is_printed 1), so the next kitchen ticket leaves it out. A report of a line already printed is answered
// like the first.

#include "support/fake_cart_keys.h"
#include "support/fake_merchant_server.h"
#include "support/json_writer.h"

using namespace Qt::StringLiterals;

namespace {

FakeReply answer(int code, const QString& msg)
{
    JsonWriter json;
    json.beginObject().member(u"code", code).member(u"msg", msg).key(u"details").beginObject().endObject().endObject();
    return FakeReply::json(json.text());
}

// The line of `row` in the cart the device means for the table: the table's open order, whichever device started it.
FakeCartLine* lineOf(FakeMerchant& merchant, const QString& deviceId, const QString& table, const QString& row)
{
    const auto cart = merchant.carts.find(cartKeyOf(merchant, deviceId, table));
    if (cart == merchant.carts.end())
        return nullptr;
    for (FakeCartLine& line : cart->second.lines)
        if (line.rowId == row)
            return &line;
    return nullptr;
}

FakeReply updatePrintedItem(FakeMerchant& merchant, const RecordedRequest& request)
{
    const FakeUser* user = merchant.userByPosKey(request.queryValue(u"pos_keys"_s).value_or(QString()));
    if (!user || request.queryValue(u"merchant_id"_s) != merchant.merchantId
        || request.queryValue(u"pos_user_id"_s) != user->posUserId)
        return answer(2, u"Invalid user"_s);
    const QString row = request.queryValue(u"row"_s).value_or(QString());
    const QString table = request.queryValue(u"table_number"_s).value_or(QString());
    if (row.isEmpty())
        return answer(2, u"Row is required"_s);
    FakeCartLine* line = lineOf(merchant, request.queryValue(u"device_id"_s).value_or(QString()), table, row);
    if (!line)
        return answer(2, u"Item not found"_s);
    line->isPrinted = 1;
    return answer(1, u"Item updated as printed"_s);
}

} // namespace

void registerPrintedItemEndpoints(FakeMerchantServer& server)
{
    server.addEndpoint("POST", u"/UpdatePrintedItem"_s,
        [&server](const RecordedRequest& request) { return updatePrintedItem(server.merchant(), request); });
}
