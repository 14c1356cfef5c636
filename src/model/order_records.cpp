/*
 * Reads orders from JSON into records and writes order records back as JSON. Reading runs top
 * down: OrderDataModel::fromJson passes each nested object to that record's own fromJson, which
 * wraps it in a JsonObjectReader, and a JsonReadError from deep inside gains the key of each level
 * on its way up. Two tables of keys and member pointers drive OrderData and OrderRawData, so
 * reading and writing share one list of keys. The written form can differ from the one read:
 * add-on groups and placed lines go out as lists, though they arrive as an object or inside a
 * text.
 */
#include "order_records.h"

#include "html_entities.h"
#include "json_reader.h"

using namespace Qt::StringLiterals;

namespace {

// Ties a JSON key to the QString member that holds it. The pointer to member is applied to a
// record with .*, so one loop can serve all the fields of a table.
template<typename Record> struct TextField
{
    const char* key;
    QString Record::*field;
};

// Used by both OrderData::fromJson and toJson, so a new row is read as a required text and written
// again without further code. The row order is also the order of the lookups and of the written
// keys; JsonObjectReader finds a key fastest when it directly follows the last one found.
constexpr TextField<OrderData> orderDataFields[] = {
    {"order_id", &OrderData::order_id},
    {"order_number", &OrderData::order_number},
    {"merchant_name", &OrderData::merchant_name},
    {"merchant_contact_phone", &OrderData::merchant_contact_phone},
    {"merchant_address", &OrderData::merchant_address},
    {"request_cancel", &OrderData::request_cancel},
    {"customer_name", &OrderData::customer_name},
    {"date_created", &OrderData::date_created},
    {"payment_type_raw", &OrderData::payment_type_raw},
    {"payment_type", &OrderData::payment_type},
    {"trans_type", &OrderData::trans_type},
    {"trans_type_raw", &OrderData::trans_type_raw},
    {"status", &OrderData::status},
    {"status_raw", &OrderData::status_raw},
    {"estimated_time", &OrderData::estimated_time},
    {"estimated_date_time", &OrderData::estimated_date_time},
    {"car_park_enable", &OrderData::car_park_enable},
    {"number_plate", &OrderData::number_plate},
    {"sub_total", &OrderData::sub_total},
    {"total", &OrderData::total},
    {"delivery_address", &OrderData::delivery_address},
    {"location_lat", &OrderData::location_lat},
    {"location_lng", &OrderData::location_lng},
    {"contact_phone", &OrderData::contact_phone},
    {"delivery_date", &OrderData::delivery_date},
    {"delivery_time", &OrderData::delivery_time},
    {"pre_order", &OrderData::pre_order},
    {"pre_order_msg", &OrderData::pre_order_msg},
    {"delivery_asap", &OrderData::delivery_asap},
    {"delivery_instruction", &OrderData::delivery_instruction},
    {"location_name", &OrderData::location_name},
    {"order_change_raw", &OrderData::order_change_raw},
    {"order_change", &OrderData::order_change},
    {"payment_gateway_ref", &OrderData::payment_gateway_ref},
    {"dinein_number_of_guest", &OrderData::dinein_number_of_guest},
    {"dinein_special_instruction", &OrderData::dinein_special_instruction},
    {"dinein_table_number", &OrderData::dinein_table_number},
    {"opt_contact_delivery", &OrderData::opt_contact_delivery},
};

// The stored row's keys in field order. The lines (no text field) come as JSON held in a
// text; two amounts take any value through the text form.
enum class RawRule { RequiredText, TextForm, Lines };
// field is nullptr for the Lines row, so a loop over the table must look at rule before it applies
// field to a record. A row that names no rule gets RequiredText.
struct RawField
{
    const char* key;
    QString OrderRawData::*field;
    RawRule rule = RawRule::RequiredText;
};

// A RequiredText row fails the read when its key is missing, null or not a text. A TextForm row
// never fails for its kind: a missing or null sub_total is kept as the text "null", and the number
// 12 as "12".
constexpr RawField rawDataFields[] = {
    {"order_id", &OrderRawData::order_id},
    {"table_number", &OrderRawData::table_number},
    {"merchant_id", &OrderRawData::merchant_id},
    {"client_id", &OrderRawData::client_id},
    {"created_by", &OrderRawData::created_by},
    {"created_name", &OrderRawData::created_name},
    {"cash_received_by", &OrderRawData::cash_received_by},
    {"json_details", nullptr, RawRule::Lines},
    {"trans_type", &OrderRawData::trans_type},
    {"payment_type", &OrderRawData::payment_type},
    {"sub_total", &OrderRawData::sub_total, RawRule::TextForm},
    {"tax", &OrderRawData::tax},
    {"taxable_total", &OrderRawData::taxable_total},
    {"total_w_tax", &OrderRawData::total_w_tax},
    {"status", &OrderRawData::status},
    {"stats_id", &OrderRawData::stats_id},
    {"viewed", &OrderRawData::viewed},
    {"delivery_charge", &OrderRawData::delivery_charge},
    {"delivery_date", &OrderRawData::delivery_date},
    {"delivery_time", &OrderRawData::delivery_time},
    {"delivery_asap", &OrderRawData::delivery_asap},
    {"delivery_instruction", &OrderRawData::delivery_instruction},
    {"voucher_code", &OrderRawData::voucher_code},
    {"voucher_amount", &OrderRawData::voucher_amount},
    {"voucher_type", &OrderRawData::voucher_type},
    {"cc_id", &OrderRawData::cc_id},
    {"date_created", &OrderRawData::date_created},
    {"date_modified", &OrderRawData::date_modified},
    {"ip_address", &OrderRawData::ip_address},
    {"order_change", &OrderRawData::order_change},
    {"payment_provider_name", &OrderRawData::payment_provider_name},
    {"discounted_amount", &OrderRawData::discounted_amount},
    {"discount_percentage", &OrderRawData::discount_percentage},
    {"percent_commision", &OrderRawData::percent_commision},
    {"total_commission", &OrderRawData::total_commission},
    {"commision_ontop", &OrderRawData::commision_ontop},
    {"merchant_earnings", &OrderRawData::merchant_earnings},
    {"packaging", &OrderRawData::packaging, RawRule::TextForm},
    {"cart_tip_percentage", &OrderRawData::cart_tip_percentage},
    {"cart_tip_value", &OrderRawData::cart_tip_value},
    {"card_fee", &OrderRawData::card_fee},
    {"donot_apply_tax_delivery", &OrderRawData::donot_apply_tax_delivery},
    {"order_locked", &OrderRawData::order_locked},
    {"request_from", &OrderRawData::request_from},
    {"mobile_cart_details", &OrderRawData::mobile_cart_details},
    {"points_discount", &OrderRawData::points_discount},
    {"apply_food_tax", &OrderRawData::apply_food_tax},
    {"order_id_token", &OrderRawData::order_id_token},
    {"admin_viewed", &OrderRawData::admin_viewed},
    {"merchantapp_viewed", &OrderRawData::merchantapp_viewed},
    {"dinein_number_of_guest", &OrderRawData::dinein_number_of_guest},
    {"dinein_special_instruction", &OrderRawData::dinein_special_instruction},
    {"critical", &OrderRawData::critical},
    {"commision_type", &OrderRawData::commision_type},
    {"calculation_method", &OrderRawData::calculation_method},
    {"request_cancel", &OrderRawData::request_cancel},
    {"request_cancel_viewed", &OrderRawData::request_cancel_viewed},
    {"request_cancel_status", &OrderRawData::request_cancel_status},
    {"sofort_trans_id", &OrderRawData::sofort_trans_id},
    {"dinein_table_number", &OrderRawData::dinein_table_number},
    {"payment_gateway_ref", &OrderRawData::payment_gateway_ref},
    {"is_sop", &OrderRawData::is_sop},
    {"cancel_reason", &OrderRawData::cancel_reason},
    {"distance", &OrderRawData::distance},
    {"auto_print", &OrderRawData::auto_print},
    {"car_park_enable", &OrderRawData::car_park_enable},
    {"number_plate", &OrderRawData::number_plate},
    {"pos_user_id", &OrderRawData::pos_user_id},
    {"full_name", &OrderRawData::full_name},
    {"location_name", &OrderRawData::location_name},
    {"full_address", &OrderRawData::full_address},
    {"contact_phone", &OrderRawData::contact_phone},
    {"customer_phone", &OrderRawData::customer_phone},
    {"opt_contact_delivery", &OrderRawData::opt_contact_delivery},
    {"email_address", &OrderRawData::email_address},
    {"customer_email", &OrderRawData::customer_email},
    {"merchant_name", &OrderRawData::merchant_name},
    {"merchant_contact_phone", &OrderRawData::merchant_contact_phone},
    {"merchant_tax_number", &OrderRawData::merchant_tax_number},
};
// A row lost from a table would leave its member empty without any error while reading, so the
// counts are pinned at compile time. Adding or removing a row means changing the number here as
// well.
static_assert(std::size(rawDataFields) == 79);
static_assert(std::size(orderDataFields) == 38);

// The lines of a placed order: a text holding JSON, either a list of line objects or an
// object whose values are the lines (its keys are not kept).
QList<CartItem> orderLines(const JsonObjectReader& json)
{
    // The value is JSON inside a JSON text, so it is parsed a second time. A missing key, a null
    // or a list sent directly fails here already.
    const QString text = json.requiredText("json_details");
    boost::json::value lines;
    try {
        lines = parseJson(text.toUtf8());
    } catch (const JsonReadError&) {
        // The parser's own reason and byte position are dropped; the error names the record and
        // key instead.
        json.fail("json_details", u" must hold JSON"_s);
    }
    if (lines.is_array())
        return json.recordsOf<CartItem>("json_details", lines.get_array());
    // fail does not return, so below this check lines is known to be an object and get_object,
    // which does not check the kind itself, may be called.
    if (!lines.is_object())
        json.fail("json_details", u" must hold a list or an object, not "_s + jsonKindName(lines));

    QList<CartItem> items;
    for (const auto& entry : lines.get_object()) {
        // The key is built for error texts only: a bad entry under "3" is reported as
        // "json_details.3". It is a local string because the reader takes a view, which must stay
        // valid during the calls below.
        const std::string key = "json_details." + std::string(entry.key());
        if (!entry.value().is_object())
            json.failKind(key, "an object", &entry.value());
        items.append(json.recordOf<CartItem>(key, entry.value().get_object()));
    }
    return items;
}

// Missing and null both give whenAbsent, which is returned as it is, without decoding. Any other
// value must be a text, since requiredText throws for a number or a list.
QString decodedTextOr(const JsonObjectReader& json, std::string_view key, const QString& whenAbsent)
{
    return json.isAbsent(key) ? whenAbsent : decodeHtmlEntities(json.requiredText(key));
}

// delivery_charges and packaging_charge: "" when the key is missing, "0.0" when it is null.
QString decodedCharge(const JsonObjectReader& json, std::string_view key)
{
    // find tells a missing key from a null, which isAbsent does not. A missing key ends here with
    // an empty text; a null goes on to decodedTextOr and becomes "0.0".
    return json.find(key) ? decodedTextOr(json, key, u"0.0"_s) : QString();
}

// A missing or null tax gives a default TaxModel. A tax object that is present must be complete,
// because TaxModel::fromJson requires both of its texts.
TaxModel readTax(const JsonObjectReader& json)
{
    const auto* object = json.optionalObject("tax");
    return object ? json.recordOf<TaxModel>("tax", *object) : TaxModel();
}

// N is deduced from the table, so the loop covers each row without a separate count. Assigning
// through out[key] adds the keys in table order.
template<typename Record, std::size_t N>
void writeTexts(boost::json::object& out, const Record& record, const TextField<Record> (&fields)[N])
{
    for (const auto& text : fields)
        out[text.key] = toJsonValue(record.*text.field);
}

boost::json::object toJson(const TaxModel& tax)
{
    return {{"taxable_total", toJsonValue(tax.taxable_total)}, {"tax_label", toJsonValue(tax.tax_label)}};
}

// The free toJson functions here serve the records that are written as part of a larger one.
// Quantities and prices stay the texts they were read as; nothing is calculated or reformatted.
boost::json::object toJson(const OrderSubItem& group)
{
    boost::json::array addons;
    for (const AddonSubItem& addon : group.item)
        addons.push_back(boost::json::object {
            {"name", toJsonValue(addon.name)},
            {"qty", toJsonValue(addon.qty)},
            {"price", toJsonValue(addon.price)},
            {"sub_item_total", toJsonValue(addon.sub_item_total)},
        });
    return {{"addon_category", toJsonValue(group.addon_category)}, {"item", std::move(addons)}};
}

} // namespace

OrderData OrderData::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "OrderData");
    OrderData data;
    // The first key that is missing, null or not a text throws out of the loop, and data is
    // discarded with it.
    for (const auto& text : orderDataFields)
        data.*text.field = json.requiredText(text.key);
    return data;
}

boost::json::object OrderData::toJson() const
{
    boost::json::object out;
    writeTexts(out, *this, orderDataFields);
    return out;
}

// Amounts and quantities must arrive as texts: "qty": "2" is read, while "qty": 2 fails the add-on
// and with it the whole order.
AddonSubItem AddonSubItem::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "AddonSubItem");
    AddonSubItem addon;
    addon.name = json.requiredText("name");
    addon.qty = json.requiredText("qty");
    addon.price = json.requiredText("price");
    addon.sub_item_total = json.requiredText("sub_item_total");
    return addon;
}

OrderSubItem OrderSubItem::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "OrderSubItem");
    OrderSubItem group;
    group.addon_category = json.requiredText("addon_category");
    // The list must be present but may be empty. A failing add-on is reported with its index in
    // the list, and the error then moves up through the group and the item.
    group.item = json.recordList<AddonSubItem>("item");
    return group;
}

OrderDetailItem OrderDetailItem::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "OrderDetailItem");
    OrderDetailItem item;
    item.name = json.requiredText("name");
    item.qty = json.requiredText("qty");
    item.price = json.requiredText("price");
    item.discount = json.requiredText("discount");
    item.price_after_discount = json.requiredText("price_after_discount");
    item.item_total_price = json.requiredText("item_total_price");
    // The absent case is handled first because textForm would turn it into the text "null". A
    // value that is present may be of any kind: the number 2.5 becomes "2.5" and true becomes
    // "true".
    item.variable_price = json.isAbsent("variable_price") ? u"0"_s : json.textForm("variable_price");
    item.cooking_ref = json.requiredText("cooking_ref");
    item.order_notes = json.requiredText("order_notes");
    // Only the list itself is required here; its elements are not checked against a record type,
    // unlike those of the recordList calls.
    item.ingredients = toBoxList(json.requiredArray("ingredients"));
    item.promo_id = json.requiredText("promo_id");

    // The server sends a list, whatever it holds, for an item without add-on groups, and
    // an object of the groups otherwise.
    const auto* groups = json.find("sub_item");
    // The null test has to come first, since groups is nullptr for a missing key. failKind accepts
    // that nullptr and then reports the key as missing.
    if (!groups || !(groups->is_array() || groups->is_object()))
        json.failKind("sub_item", "a list or an object", groups);
    // With {"1": {...}, "2": {...}} two groups are appended in the object's order and the keys "1"
    // and "2" are dropped. A list skips this block, so sub_item stays empty even when the list has
    // elements.
    if (groups->is_object()) {
        for (const auto& entry : groups->get_object()) {
            const std::string key = "sub_item." + std::string(entry.key());
            if (!entry.value().is_object())
                json.failKind(key, "an object", &entry.value());
            item.sub_item.append(json.recordOf<OrderSubItem>(key, entry.value().get_object()));
        }
    }
    return item;
}

boost::json::object OrderDetailItem::toJson() const
{
    boost::json::array groups;
    // The :: is needed because the member toJson hides the free function of the same name inside
    // this class.
    for (const OrderSubItem& group : sub_item)
        groups.push_back(::toJson(group));
    // sub_item is written as a list in every case, even when empty. fromJson takes groups from an
    // object only, so a reader of this output must expect the list form.
    return {
        {"name", toJsonValue(name)},
        {"qty", toJsonValue(qty)},
        {"price", toJsonValue(price)},
        {"discount", toJsonValue(discount)},
        {"price_after_discount", toJsonValue(price_after_discount)},
        {"item_total_price", toJsonValue(item_total_price)},
        {"variable_price", toJsonValue(variable_price)},
        {"cooking_ref", toJsonValue(cooking_ref)},
        {"order_notes", toJsonValue(order_notes)},
        {"ingredients", toJsonValue(BoxValue(ingredients))},
        {"promo_id", toJsonValue(promo_id)},
        {"sub_item", std::move(groups)},
    };
}

OrderDetail OrderDetail::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "OrderDetail");
    OrderDetail detail;
    detail.category_name = json.requiredText("category_name");
    // Reads the category's items in the order sent. One bad item fails the category, and so the
    // order, rather than being left out.
    detail.item = json.recordList<OrderDetailItem>("item");
    return detail;
}

boost::json::object OrderDetail::toJson() const
{
    boost::json::array items;
    for (const OrderDetailItem& detailItem : item)
        items.push_back(detailItem.toJson());
    return {{"category_name", toJsonValue(category_name)}, {"item", std::move(items)}};
}

// Both texts are required here; the leniency for an order without tax lies in readTax, which calls
// this only when there is an object to read.
TaxModel TaxModel::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "TaxModel");
    TaxModel tax;
    tax.taxable_total = json.requiredText("taxable_total");
    tax.tax_label = json.requiredText("tax_label");
    return tax;
}

TotalDetails TotalDetails::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "TotalDetails");
    TotalDetails totals;
    // The texts of this record are lenient where most order records are strict: a missing or null
    // total falls back to a default, but a value of another kind still fails.
    totals.apply_food_tax = decodedTextOr(json, "apply_food_tax", u"0.0"_s);
    totals.tax = readTax(json);
    totals.subtotal = decodedTextOr(json, "subtotal", u"0.0"_s);
    // The two charges keep one more case apart than the other amounts: {} gives "",
    // {"delivery_charges": null} gives "0.0", and a text is decoded.
    totals.delivery_charges = decodedCharge(json, "delivery_charges");
    // Not kept, but a value that is there must be a text.
    if (!json.isAbsent("pts_redeem_amt"))
        json.requiredText("pts_redeem_amt");
    totals.packaging_charge = decodedCharge(json, "packaging_charge");
    // subtotal and total are each read twice, once decoded and once as sent. For an absent key the
    // raw member falls back to a text that still holds its entity, while the decoded one gets a
    // plain "0.0".
    totals.raw_subtotal = json.textOr("subtotal", u"&#36;0.0"_s);
    totals.total = decodedTextOr(json, "total", u"0.0"_s);
    totals.raw_total = json.textOr("total", u"&#36;0.0"_s);
    totals.less_voucher = decodedTextOr(json, "less_voucher", u"0.0"_s);
    return totals;
}

boost::json::object TotalDetails::toJson() const
{
    // Writes the decoded and the raw amounts side by side. pts_redeem_amt does not come back,
    // since fromJson checks it without storing it.
    return {
        {"apply_food_tax", toJsonValue(apply_food_tax)},
        {"tax", ::toJson(tax)},
        {"subtotal", toJsonValue(subtotal)},
        {"delivery_charges", toJsonValue(delivery_charges)},
        {"packaging_charge", toJsonValue(packaging_charge)},
        {"total", toJsonValue(total)},
        {"less_voucher", toJsonValue(less_voucher)},
        {"raw_total", toJsonValue(raw_total)},
        {"raw_subtotal", toJsonValue(raw_subtotal)},
    };
}

OrderRawData OrderRawData::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "OrderRawData");
    OrderRawData data;
    for (const RawField& raw : rawDataFields) {
        // The rule decides before field is touched, which matters for the Lines row with its
        // nullptr. That row goes to orderLines, which looks up json_details itself.
        switch (raw.rule) {
        case RawRule::RequiredText:
            data.*raw.field = json.requiredText(raw.key);
            break;
        case RawRule::TextForm:
            data.*raw.field = json.textForm(raw.key);
            break;
        case RawRule::Lines:
            data.json_details = orderLines(json);
            break;
        }
    }
    return data;
}

boost::json::object OrderRawData::toJson() const
{
    boost::json::object out;
    for (const RawField& raw : rawDataFields) {
        // order_id_token is read and kept in the record but left out of the output. As fromJson
        // requires that key, and wants json_details as a text, the result of this method cannot be
        // passed back to it.
        if (raw.field == &OrderRawData::order_id_token)
            continue;
        // The lines go out as a real JSON list, not as a text holding JSON, and whether they came
        // from a list or an object can no longer be seen.
        if (raw.rule == RawRule::Lines) {
            boost::json::array lines;
            for (const CartItem& line : json_details)
                lines.push_back(line.toJson());
            out[raw.key] = std::move(lines);
        } else {
            out[raw.key] = toJsonValue(this->*raw.field);
        }
    }
    return out;
}

OrderDataModel OrderDataModel::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "OrderDataModel");
    OrderDataModel order;
    // After a successful read the three nested records are set, because record fails when its
    // object is missing. Each call builds its own JsonObjectReader, so error texts carry the
    // nested record's name behind the outer key.
    order.order_data = json.record<OrderData>("order_data");
    order.order_details = json.recordList<OrderDetail>("order_details");
    order.total_details = json.record<TotalDetails>("total_details");
    order.data = json.record<OrderRawData>("data");
    order.timezone = json.requiredText("timezone");
    return order;
}

boost::json::object OrderDataModel::toJson() const
{
    boost::json::array details;
    for (const OrderDetail& detail : order_details)
        details.push_back(detail.toJson());
    // A nested record that is not set is written as null, so its key is always present. Both
    // branches of each choice are wrapped in boost::json::value because the conditional operator
    // needs one common type.
    return {
        {"order_data", order_data ? boost::json::value(order_data->toJson()) : boost::json::value(nullptr)},
        {"order_details", std::move(details)},
        {"total_details", total_details ? boost::json::value(total_details->toJson()) : boost::json::value(nullptr)},
        {"data", data ? boost::json::value(data->toJson()) : boost::json::value(nullptr)},
        {"timezone", toJsonValue(timezone)},
    };
}

OrdersModel OrdersModel::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "OrdersModel");
    OrdersModel row;
    row.order_id = json.requiredText("order_id");
    row.order_number = json.requiredText("order_number");
    row.customer = json.requiredText("customer");
    row.date_created = json.requiredText("date_created");
    row.merchant_name = json.requiredText("merchant_name");
    row.status = json.requiredText("status");
    row.total_w_tax = json.requiredText("total_w_tax");
    // The one field that must be a JSON number. wholeNumber takes 3 but fails for "3" and for 3.0,
    // which the parser delivers as a double; total_w_tax above is the reverse and must be a text.
    row.total_qty = json.wholeNumber("total_qty");
    return row;
}
