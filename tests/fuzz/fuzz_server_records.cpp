// The server-record readers on arbitrary reply text: the text is parsed as a reply is, and
// every record reader is tried on the object, on its "details" and on each object of its
// "details"."data"."item"; a reader either reads the record or fails the read with
// JsonReadError, and a record it read can be written for a log line (where it has a writer).

#include "fuzz_entry.h"

#include "model/account_records.h"
#include "model/cart_records.h"
#include "model/catalogue_records.h"
#include "model/json.h"
#include "model/order_records.h"

#include <QByteArrayView>

namespace {

template<typename Record> void tryRead(const boost::json::object& object)
{
    try {
        const Record record = Record::fromJson(object);
        if constexpr (requires { record.toJson(); })
            (void)jsonText(record.toJson());
    } catch (const JsonReadError&) {
        // A refused record: the operation that asked handles it like a failed request.
    }
}

void tryEveryReader(const boost::json::object& object)
{
    tryRead<CategoryModel>(object);
    tryRead<Price>(object);
    tryRead<ItemModel>(object);
    tryRead<SubItem>(object);
    tryRead<AddonItem>(object);
    tryRead<ItemDetailsModel>(object);
    tryRead<UserDetailsModel>(object);
    tryRead<TableDetailsModel>(object);
    tryRead<PaymentOptionModel>(object);
    tryRead<CustomerDetailsModel>(object);
    tryRead<Ratings>(object);
    tryRead<PaymentList>(object);
    tryRead<OpeningHour>(object);
    tryRead<MerchantInfo>(object);
    tryRead<CartItem>(object);
    tryRead<OnlineCartSubItem>(object);
    tryRead<OnlineCartItem>(object);
    tryRead<OnlineCartTotal>(object);
    tryRead<OrderTotalModel>(object);
    tryRead<CheckoutStats>(object);
    tryRead<Services>(object);
    tryRead<LoadCartData>(object);
    tryRead<OnlineCartDetails>(object);
    tryRead<LoadCartDetailsModel>(object);
    tryRead<RedeemPointsModel>(object);
    tryRead<OrderData>(object);
    tryRead<AddonSubItem>(object);
    tryRead<OrderSubItem>(object);
    tryRead<OrderDetailItem>(object);
    tryRead<OrderDetail>(object);
    tryRead<TaxModel>(object);
    tryRead<TotalDetails>(object);
    tryRead<OrderRawData>(object);
    tryRead<OrderDataModel>(object);
    tryRead<OrdersModel>(object);
}

const boost::json::object* objectAt(const boost::json::object& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->value().is_object() ? &found->value().get_object() : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    boost::json::value reply;
    try {
        reply = parseJson(QByteArrayView(data, qsizetype(size)));
    } catch (const JsonReadError&) {
        return 0;
    }
    if (!reply.is_object())
        return 0;
    const boost::json::object& top = reply.get_object();
    tryEveryReader(top);
    const boost::json::object* details = objectAt(top, "details");
    if (!details)
        return 0;
    tryEveryReader(*details);
    if (const boost::json::object* cartData = objectAt(*details, "data")) {
        const auto item = cartData->find("item");
        if (item != cartData->end() && item->value().is_array()) {
            for (const boost::json::value& line : item->value().get_array())
                if (line.is_object())
                    tryEveryReader(line.get_object());
        } else if (item != cartData->end() && item->value().is_object()) {
            for (const auto& line : item->value().get_object())
                if (line.value().is_object())
                    tryEveryReader(line.value().get_object());
        }
    }
    return 0;
}
