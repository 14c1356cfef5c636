/*
 * Reads the JSON of a server's shopping cart into typed records, and writes four of those record
 * types back to JSON. Each fromJson works through a JsonObjectReader that carries the record's
 * name, and the reader method picked for a key decides whether a missing value is an error, a
 * default or no value. Cart lines enter through linesFromJson, which settles each line's row id
 * before OnlineCartItem::fromJson reads it. LoadCartDetailsModel is the outermost record for a
 * loaded cart, with totals, services and checkout state nested in it. The helpers in the unnamed
 * namespace serve both directions and keep no state between calls.
 */
#include "cart_records.h"

#include "json_reader.h"
#include "number_text.h"

#include <QRegularExpression>

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// The jsonOf overloads let the toJson tables below treat fields of different types alike. A plain
// int or bool argument does not compile, since it converts equally well to qint64 and to double,
// so a new field of such a type needs a cast or its own overload.
boost::json::value jsonOf(const QString& text)
{
    return toJsonValue(text);
}
boost::json::value jsonOf(qint64 number)
{
    // On some platforms std::int64_t is long while qint64 is long long. The explicit conversion
    // settles the type handed to Boost.JSON, and the braces would reject a narrowing one.
    return boost::json::value(std::int64_t {number});
}
boost::json::value jsonOf(double number)
{
    // The value keeps the double kind even when it is whole, so Boost.JSON serializes 5.0 as 5E0
    // and not as 5.
    return boost::json::value(number);
}
boost::json::value jsonOf(const std::optional<BoxValue::Map>& map)
{
    // An unset map becomes null, which stays distinct from a map that is set but empty. Items
    // built by CartItem::fromJson have both of their maps set, so null appears only for items
    // filled in some other way.
    return map ? toJsonValue(BoxValue(*map)) : boost::json::value(nullptr);
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar, with year 0
// (astronomical numbering) and month 1 to 12.
qint64 daysFromCivil(qint64 year, int month, int day)
{
    // The count treats March as the first month, so January and February belong to the year
    // before. This puts the leap day at the very end of the shifted year, where it cannot disturb
    // the month offsets.
    year -= month <= 2;
    // Division in C++ truncates toward zero, so negative years are moved down first to get a
    // floor. Year -1 gives (-1 - 399) / 400 = -1, which leaves yearOfEra at 399; a plain division
    // would give era 0 and a negative yearOfEra.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // Counts days from 1 March, with March as month 0. The formula (153 * m + 2) / 5 yields the
    // month starts 0, 31, 61 and so on up to 337 for February, which matches the 31 and 30 day
    // pattern without a table.
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    // No term for the 400-year leap day is needed: yearOfEra runs from 0 to 399, and that day is
    // the last one of the era.
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 is the distance from 0000-03-01 to
    // 1970-01-01. For 1970-01-01 the shifted year is 1969, so era is 4, yearOfEra 369, dayOfYear
    // 306 and dayOfEra 135080; 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// An ISO 8601 date with an optional time, a blank or "T" between them, and an optional
// "Z" or offset. Fields beyond their range carry over ("2024-02-30" is 1 March; the
// "0000-00-00" that some servers write for no date reads as 30 November 2 BC) rather
// than failing: nothing reads this date, and a stricter reading would refuse whole carts.
std::optional<QDateTime> parseIsoDateTime(const QString& text)
{
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction, 8 the whole zone, 9 its sign,
    // and 10 and 11 the offset's hours and minutes. The code below relies on these numbers, so a
    // new capturing group shifts them. The zone sits inside the optional time part, so a date
    // followed directly by an offset does not match. Compact dates work by backtracking: in
    // "20240230" the year first takes six digits, then gives two back.
    static const QRegularExpression pattern(uR"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                                            uR"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                                            uR"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // A group that took no part in the match gives an empty view, which converts to 0. A date
    // without a time therefore reads as midnight, and "Z" as a zero offset.
    auto number = [&](int group) { return match.capturedView(group).toLongLong(); };

    qint64 year = number(1);
    const qint64 monthIndex = number(2) - 1; // -1 to 98
    // Month 00 has index -1 and is handled apart, because -1 / 12 is 0 and -1 % 12 is -1 in C++.
    // It becomes December of the previous year, month 13 becomes January of the next, and month 99
    // becomes March eight years on.
    year += monthIndex >= 0 ? monthIndex / 12 : -1;
    const int month = int(monthIndex >= 0 ? monthIndex % 12 : 11) + 1;
    // The day is added to the first of the month and not passed to daysFromCivil, so any two-digit
    // day simply moves along the calendar. Day 00 lands on the last day of the month before.
    qint64 days = daysFromCivil(year, month, 1) + number(3) - 1;

    // The fraction is cut to three digits and padded on the right, since its digits count from the
    // decimal point: "5" means 500 ms, "123456" gives 123 and no fraction gives 0.
    const qint64 millis = match.capturedView(7).left(3).toString().leftJustified(3, u'0').toLongLong();
    qint64 msecs = ((number(4) * 60 + number(5)) * 60 + number(6)) * 1000 + millis;

    constexpr qint64 msecsPerDay = 24 * 60 * 60 * 1000;
    if (!match.capturedView(8).isEmpty()) {
        const qint64 offsetMinutes = number(10) * 60 + number(11);
        // The offset is subtracted to reach UTC: 10:00+02:00 becomes 08:00, and 12:00-05:30
        // becomes 17:30. The result may be negative or exceed a day, which is harmless because it
        // is added to the full epoch count on the next line.
        msecs -= (match.capturedView(9) == u"-" ? -offsetMinutes : offsetMinutes) * 60 * 1000;
        return QDateTime::fromMSecsSinceEpoch(days * msecsPerDay + msecs, Qt::UTC);
    }
    // QTime covers a single day, so whole days in the time move to the date first. For "24:30"
    // msecs is 88200000, which adds one day and leaves 1800000, or 00:30. No offset was applied on
    // this path, so msecs cannot be negative.
    days += msecs / msecsPerDay;
    // 2440588 is the Julian day number of 1970-01-01, the day from which days is counted.
    const QDate date = QDate::fromJulianDay(days + 2440588);
    // Without a zone in the text the result is in local time, unlike the UTC result above. The
    // remainder is below 86400000 and so fits an int.
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs % msecsPerDay)));
}

// The boolean has to be caught before requiredText sees the value. Both true and false give the
// text "0.0", while a missing key goes on to requiredText.
QString addonPrice(const JsonObjectReader& json)
{
    // The server writes false, or true, for an add-on without a price of its own.
    if (const auto* value = json.find("addon_price"); value && value->is_bool())
        return u"0.0"_s;
    return json.requiredText("addon_price");
}

// Reads both total records, which share their keys: OnlineCartTotal needs every text,
// OrderTotalModel takes a missing or null text as no value.
template<typename Totals> Totals readTotals(const boost::json::object& object, const char* recordName)
{
    // This one flag separates the two record types: it selects the reader for the texts and for
    // calculation_method. Number fields are read the same way for both, so a change to them
    // affects OnlineCartTotal and OrderTotalModel together.
    constexpr bool everyText = std::is_same_v<Totals, OnlineCartTotal>;
    const JsonObjectReader json(object, recordName);
    // With if constexpr only one return statement remains for each Totals type, so the lambda's
    // return type can be a plain text for one record and an optional one for the other. An
    // ordinary if would make the two returns compete.
    auto text = [&](std::string_view key) {
        if constexpr (everyText)
            return json.requiredText(key);
        else
            return json.optionalText(key);
    };

    Totals totals;
    totals.subtotal = json.number("subtotal");
    totals.taxable_total = json.number("taxable_total");
    totals.delivery_charges = json.number("delivery_charges");
    totals.total = json.number("total");
    totals.tax = json.textForm("tax");
    // The "Tax" default applies only when the key is absent. A null that was sent still goes
    // through text(), so it is judged by the rule of the record being read.
    totals.tax_label = json.find("tax_label") ? text("tax_label") : u"Tax"_s;
    totals.tax_amt = text("tax_amt");
    totals.curr = text("curr");
    totals.mid = text("mid");
    totals.discounted_amount = json.number("discounted_amount");
    totals.merchant_discount_amount = json.number("merchant_discount_amount");
    totals.merchant_packaging_charge = json.number("merchant_packaging_charge");
    totals.less_voucher = json.number("less_voucher");
    totals.voucher_type = text("voucher_type");
    totals.tips = text("tips");
    totals.tips_percent = text("tips_percent");
    totals.cart_tip_percentage = text("cart_tip_percentage");
    totals.pts_redeem_amt = json.number("pts_redeem_amt");
    totals.voucher_value = text("voucher_value");
    totals.voucher_types = text("voucher_types");
    if constexpr (everyText)
        totals.calculation_method = json.wholeNumber("calculation_method");
    else
        totals.calculation_method = json.optionalWholeNumber("calculation_method");
    totals.pts_redeem_amt_orig = json.number("pts_redeem_amt_orig");
    totals.less_voucher_orig = json.number("less_voucher_orig");
    totals.service_fee = json.number("service_fee");
    return totals;
}

} // namespace

// The category, item id, price and notes are read as required texts, while most of the others fall
// back to an empty text when missing. A bare string is accepted for sub_item only if it is empty,
// and that test comes before the value is asked for as an object.
CartItem CartItem::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "CartItem");
    CartItem item;
    item.category_id = json.requiredText("category_id");
    item.item_id = json.requiredText("item_id");
    item.item_name = json.textEmptyWhenMissing("item_name");
    item.photo = json.textEmptyWhenMissing("photo");
    item.price = json.requiredText("price");
    item.qty = json.textForm("qty");
    item.row = json.textEmptyWhenMissing("row");
    item.table_number = json.textEmptyWhenMissing("table_number");
    item.notes = json.requiredText("notes");
    item.total_price = json.textEmptyWhenMissing("total_price");
    item.discount = json.textEmptyWhenMissing("discount");

    // The server sends "" for a line without add-ons.
    const auto* subItem = json.find("sub_item");
    if (subItem && subItem->is_string() && subItem->get_string().empty())
        item.sub_item = BoxValue::Map {};
    else if (const auto* choices = json.optionalObject("sub_item"))
        item.sub_item = toBoxMap(*choices);
    else
        item.sub_item = BoxValue::Map {};

    // As with sub_item, the absence of an object ends in an empty map and not in an unset one, so
    // toJson writes a map for a parsed item.
    const auto* counts = json.optionalObject("addon_qty");
    item.addon_qty = counts ? toBoxMap(*counts) : BoxValue::Map {};
    item.variable_price = json.textOr("variable_price", QString());
    return item;
}

// Writes the same keys that fromJson reads, so a key renamed or added in one has to change in the
// other for a stored item to be read back.
boost::json::object CartItem::toJson() const
{
    return {
        {"category_id", jsonOf(category_id)},
        {"item_id", jsonOf(item_id)},
        {"item_name", jsonOf(item_name)},
        {"photo", jsonOf(photo)},
        {"price", jsonOf(price)},
        {"qty", jsonOf(qty)},
        {"row", jsonOf(row)},
        {"table_number", jsonOf(table_number)},
        {"notes", jsonOf(notes)},
        {"total_price", jsonOf(total_price)},
        {"discount", jsonOf(discount)},
        {"sub_item", jsonOf(sub_item)},
        {"addon_qty", jsonOf(addon_qty)},
        {"variable_price", toJsonValue(variable_price)},
    };
}

// The price is the one field with a special case and goes through addonPrice, so a boolean from
// the server is already the text "0.0" here and toJson writes it back as that text.
OnlineCartSubItem OnlineCartSubItem::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "OnlineCartSubItem");
    OnlineCartSubItem addon;
    addon.addon_name = json.requiredText("addon_name");
    addon.addon_category = json.requiredText("addon_category");
    addon.addon_qty = json.requiredText("addon_qty");
    addon.addon_price = addonPrice(json);
    addon.sub_item_id = json.requiredText("sub_item_id");
    addon.subcat_id = json.wholeNumber("subcat_id");
    return addon;
}

boost::json::object OnlineCartSubItem::toJson() const
{
    return {
        {"addon_name", jsonOf(addon_name)},
        {"addon_category", jsonOf(addon_category)},
        {"addon_qty", jsonOf(addon_qty)},
        {"addon_price", jsonOf(addon_price)},
        {"sub_item_id", jsonOf(sub_item_id)},
        {"subcat_id", jsonOf(subcat_id)},
    };
}

// Reads a single line and takes row_id as it finds it, empty when missing. Lines that come
// straight from a cart should go through linesFromJson, which fills in the row id first.
OnlineCartItem OnlineCartItem::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "OnlineCartItem");
    OnlineCartItem line;
    line.item_id = json.requiredText("item_id");
    line.row_id = json.textEmptyWhenMissing("row_id");
    line.item_name = json.requiredText("item_name");
    line.size_words = json.requiredText("size_words");
    line.size_id = json.wholeNumber("size_id");
    line.qty = json.count("qty");
    line.is_printed = json.countOr("is_printed", 0);
    line.is_printed_already = json.textOr("is_printed_already", QString());
    // The absence check comes first so that a price that was not sent becomes a null QString,
    // while one that was sent is turned into text by textForm.
    line.variable_price = json.isAbsent("variable_price") ? QString() : json.textForm("variable_price");
    line.normal_price = json.number("normal_price");
    line.discounted_price = json.number("discounted_price");
    line.discount = json.requiredText("discount");
    line.promo_id = json.asSent("promo_id");
    line.order_notes = json.requiredText("order_notes");
    line.cooking_ref = json.requiredText("cooking_ref");
    line.ingredients = json.requiredText("ingredients");
    line.non_taxable = json.requiredText("non_taxable");
    line.category_id = json.requiredText("category_id");
    line.category_name = json.requiredText("category_name");
    line.size_name_trans = json.requiredText("size_name_trans");
    line.cooking_name_trans = json.requiredText("cooking_name_trans");
    // A line without add-ons may leave the key out, but a null is no list.
    if (json.find("sub_item"))
        line.sub_item = json.recordList<OnlineCartSubItem>("sub_item");
    return line;
}

boost::json::object OnlineCartItem::toJson() const
{
    // The add-ons are converted beforehand because the initializer list below takes finished
    // values. The array is moved into it, so addons must not be used after the return expression.
    boost::json::array addons;
    for (const OnlineCartSubItem& addon : sub_item)
        addons.push_back(addon.toJson());
    return {
        {"item_id", jsonOf(item_id)},
        {"row_id", jsonOf(row_id)},
        {"item_name", jsonOf(item_name)},
        {"size_words", jsonOf(size_words)},
        {"size_id", jsonOf(size_id)},
        {"qty", jsonOf(qty)},
        {"is_printed", jsonOf(is_printed)},
        {"is_printed_already", jsonOf(is_printed_already)},
        {"variable_price", jsonOf(variable_price)},
        {"normal_price", jsonOf(normal_price)},
        {"discounted_price", jsonOf(discounted_price)},
        {"discount", jsonOf(discount)},
        {"promo_id", toJsonValue(promo_id)},
        {"order_notes", jsonOf(order_notes)},
        {"cooking_ref", jsonOf(cooking_ref)},
        {"ingredients", jsonOf(ingredients)},
        {"non_taxable", jsonOf(non_taxable)},
        {"category_id", jsonOf(category_id)},
        {"category_name", jsonOf(category_name)},
        {"size_name_trans", jsonOf(size_name_trans)},
        {"cooking_name_trans", jsonOf(cooking_name_trans)},
        {"sub_item", std::move(addons)},
    };
}

// Accepts the cart lines as a list or as an object keyed by row id, and returns them in the order
// the container holds them. An empty container gives an empty list. One unreadable line throws and
// no partial list is returned; any other JSON kind, null included, throws as well.
QList<OnlineCartItem> OnlineCartItem::linesFromJson(const boost::json::value& items)
{
    auto readLine = [](const QString& where, const boost::json::value& value, auto setRowId) {
        if (!value.is_object())
            throw JsonReadError(u"cart line "_s + where + u" must be an object, not "_s + jsonKindName(value));
        // The line is copied because the input is const and setRowId has to write into it. The row
        // id must be in place before fromJson runs, since that is where it is read.
        boost::json::object line = value.get_object();
        setRowId(line);
        try {
            return OnlineCartItem::fromJson(line);
        } catch (const JsonReadError& error) {
            throw JsonReadError(u"cart line "_s + where + u": "_s + error.message());
        }
    };

    QList<OnlineCartItem> lines;
    if (items.is_array()) {
        const boost::json::array& array = items.get_array();
        lines.reserve(qsizetype(array.size()));
        for (std::size_t i = 0; i < array.size(); ++i) {
            const QString position = QString::number(i);
            // In a list the zero-based position replaces any row_id the line carried, so three
            // lines get "0", "1" and "2". These ids depend on the order and change when a line
            // before them is removed.
            lines.append(readLine(
                position, array[i], [&](boost::json::object& line) { line["row_id"] = toJsonString(position); }));
        }
    } else if (items.is_object()) {
        const boost::json::object& object = items.get_object();
        lines.reserve(qsizetype(object.size()));
        for (const auto& entry : object) {
            const QString key = QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size()));
            lines.append(readLine(u'"' + key + u'"', entry.value(), [&](boost::json::object& line) {
                // In an object the line's own row_id wins and the key is used only when the line
                // has none. The test is for the key's presence, so a row_id sent as null is left
                // as it is.
                if (!line.contains("row_id"))
                    line["row_id"] = toJsonString(key);
            }));
        }
    } else {
        throw JsonReadError(u"the cart lines must be a list or an object, not "_s + jsonKindName(items));
    }
    return lines;
}

// Shares readTotals with OrderTotalModel but in its strict form, where the text fields and
// calculation_method must be present.
OnlineCartTotal OnlineCartTotal::fromJson(const boost::json::object& object)
{
    return readTotals<OnlineCartTotal>(object, "OnlineCartTotal");
}

boost::json::object OnlineCartTotal::toJson() const
{
    return {
        {"subtotal", jsonOf(subtotal)},
        {"taxable_total", jsonOf(taxable_total)},
        {"delivery_charges", jsonOf(delivery_charges)},
        {"total", jsonOf(total)},
        {"tax", jsonOf(tax)},
        {"tax_label", jsonOf(tax_label)},
        {"tax_amt", jsonOf(tax_amt)},
        {"curr", jsonOf(curr)},
        {"mid", jsonOf(mid)},
        {"discounted_amount", jsonOf(discounted_amount)},
        {"merchant_discount_amount", jsonOf(merchant_discount_amount)},
        {"merchant_packaging_charge", jsonOf(merchant_packaging_charge)},
        {"less_voucher", jsonOf(less_voucher)},
        {"voucher_type", jsonOf(voucher_type)},
        {"tips", jsonOf(tips)},
        {"tips_percent", jsonOf(tips_percent)},
        {"cart_tip_percentage", jsonOf(cart_tip_percentage)},
        {"pts_redeem_amt", jsonOf(pts_redeem_amt)},
        {"voucher_value", jsonOf(voucher_value)},
        {"voucher_types", jsonOf(voucher_types)},
        {"calculation_method", jsonOf(calculation_method)},
        {"pts_redeem_amt_orig", jsonOf(pts_redeem_amt_orig)},
        {"less_voucher_orig", jsonOf(less_voucher_orig)},
        {"service_fee", jsonOf(service_fee)},
    };
}

// The lenient form of readTotals: a missing text or calculation_method is left without a value,
// though the number fields follow the same rule as in OnlineCartTotal.
OrderTotalModel OrderTotalModel::fromJson(const boost::json::object& object)
{
    return readTotals<OrderTotalModel>(object, "OrderTotalModel");
}

CheckoutStats CheckoutStats::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "CheckoutStats");
    CheckoutStats stats;
    stats.code = json.optionalWholeNumber("code");
    stats.msg = json.optionalText("msg");
    stats.button = json.optionalText("button");
    stats.holiday = json.optionalWholeNumber("holiday");
    stats.is_pre_order = json.optionalWholeNumber("is_pre_order");
    return stats;
}

Services Services::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "Services");
    Services services;
    services.delivery = json.optionalText("delivery");
    services.pickup = json.optionalText("pickup");
    services.dinein = json.optionalText("dinein");
    return services;
}

// Keeps only the totals of this object and ignores its other keys. The cart lines are not read
// here; linesFromJson takes them as a separate value.
LoadCartData LoadCartData::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "LoadCartData");
    LoadCartData data;
    data.total = json.optionalRecord<OnlineCartTotal>("total");
    return data;
}

OnlineCartDetails OnlineCartDetails::fromJson(const boost::json::object& object)
{
    // Pairs each JSON key with the member that receives it, so a further required text needs just
    // one row here. Fields with another rule, such as table_name or tips, stay out of the table
    // and are read one by one below.
    static constexpr struct
    {
        const char* key;
        QString OnlineCartDetails::*field;
    } requiredTexts[] = {
        {"created_id", &OnlineCartDetails::created_id},
        {"table_number", &OnlineCartDetails::table_number},
        {"device_platform", &OnlineCartDetails::device_platform},
        {"cart_count", &OnlineCartDetails::cart_count},
        {"street", &OnlineCartDetails::street},
        {"city", &OnlineCartDetails::city},
        {"state", &OnlineCartDetails::state},
        {"zipcode", &OnlineCartDetails::zipcode},
        {"delivery_instruction", &OnlineCartDetails::delivery_instruction},
        {"location_name", &OnlineCartDetails::location_name},
        {"contact_phone", &OnlineCartDetails::contact_phone},
        {"date_modified", &OnlineCartDetails::date_modified},
        {"points_earn", &OnlineCartDetails::points_earn},
        {"points_apply", &OnlineCartDetails::points_apply},
        {"points_amount", &OnlineCartDetails::points_amount},
        {"country_code", &OnlineCartDetails::country_code},
        {"delivery_fee", &OnlineCartDetails::delivery_fee},
        {"min_delivery_order", &OnlineCartDetails::min_delivery_order},
        {"delivery_lat", &OnlineCartDetails::delivery_lat},
        {"delivery_long", &OnlineCartDetails::delivery_long},
        {"save_address", &OnlineCartDetails::save_address},
        {"distance", &OnlineCartDetails::distance},
        {"distance_unit", &OnlineCartDetails::distance_unit},
        {"state_id", &OnlineCartDetails::state_id},
        {"city_id", &OnlineCartDetails::city_id},
        {"area_id", &OnlineCartDetails::area_id},
        {"cart_subtotal", &OnlineCartDetails::cart_subtotal},
        {"remove_tip", &OnlineCartDetails::remove_tip},
        {"merchant_id", &OnlineCartDetails::merchant_id},
    };

    const JsonObjectReader json(object, "OnlineCartDetails");
    OnlineCartDetails details;
    // Rows are read in table order, so when several texts are missing the first one in the table
    // is the one reported. The expression details.*text.field picks the member first and then
    // applies it to details.
    for (const auto& text : requiredTexts)
        details.*text.field = json.requiredText(text.key);
    details.created_by = json.asSent("created_by");
    details.table_name = json.textEmptyWhenMissing("table_name");
    details.voucher_details = json.asSent("voucher_details");
    details.tips = json.wholeNumber("tips");
    return details;
}

// Most fields are optional and stay unset when the server leaves them out. Strictness returns
// inside the nested records: if cart_details is sent, its required texts must all be there, or
// reading the whole model fails.
LoadCartDetailsModel LoadCartDetailsModel::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "LoadCartDetailsModel");
    LoadCartDetailsModel details;
    details.is_apply_tax = json.optionalWholeNumber("is_apply_tax");
    details.checkout_stats = json.optionalRecord<CheckoutStats>("checkout_stats");
    details.has_addressbook = json.optionalWholeNumber("has_addressbook");
    details.services = json.optionalRecord<Services>("services");
    details.transaction_type = json.optionalText("transaction_type");
    // An absent date leaves the field unset, but one that is present must match the pattern of
    // parseIsoDateTime. "2024-02-30" passes, as it only carries over, while a text such as
    // "tomorrow" is reported as an error.
    if (!json.isAbsent("default_delivery_date")) {
        details.default_delivery_date = parseIsoDateTime(json.requiredText("default_delivery_date"));
        if (!details.default_delivery_date)
            json.fail("default_delivery_date", u" must be an ISO 8601 date"_s);
    }
    details.default_delivery_date_pretty = json.optionalText("default_delivery_date_pretty");
    details.required_delivery_time = json.optionalText("required_delivery_time");
    details.data = json.optionalRecord<LoadCartData>("data");
    details.cart_details = json.optionalRecord<OnlineCartDetails>("cart_details");
    if (const auto* errors = json.optionalArray("cart_error"))
        details.cart_error = toBoxList(*errors);
    details.points_enabled = json.optionalText("points_enabled");
    // The server writes the points as a text, "" when the order earns none.
    if (const auto* points = json.find("points_earn"); points && points->is_string())
        details.points_earn = parseWholeNumber(toQString(points->get_string())).value_or(0);
    else
        details.points_earn = json.optionalWholeNumber("points_earn");
    details.pts_label_earn = json.optionalText("pts_label_earn");
    details.available_points = json.optionalWholeNumber("available_points");
    details.available_points_label = json.optionalText("available_points_label");
    details.pts_disabled_redeem = json.optionalText("pts_disabled_redeem");
    details.opt_contact_delivery = json.optionalText("opt_contact_delivery");
    details.table_name = json.asSent("table_name");
    return details;
}

// All three fields are optional, so an empty object gives a valid record with nothing set, and
// callers have to check each field before using it.
RedeemPointsModel RedeemPointsModel::fromJson(const boost::json::object& object)
{
    const JsonObjectReader json(object, "RedeemPointsModel");
    RedeemPointsModel points;
    points.points_apply = json.optionalText("points_apply");
    points.points_amount = json.optionalNumber("points_amount");
    points.pretty_points_amount = json.optionalText("pretty_points_amount");
    return points;
}
