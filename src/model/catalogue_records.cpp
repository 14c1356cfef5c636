/*
 * Turns the menu's JSON into records and writes records back as JSON. Reading goes through a
 * JsonObjectReader that decides per key whether a missing value fails, stays absent or gets a
 * default; Price and ItemModel hand this to their read templates, which is why the rules header is
 * included here. Nested records are written from the inside out: item details write their add-on
 * groups, and each group writes its choices. For the list and map fields of Price's siblings
 * AddonItem and ItemDetailsModel, an absent value and an empty one stay distinct in both
 * directions.
 */
#include "catalogue_records.h"

#include "catalogue_record_rules.h"
#include "json_reader.h"

using namespace Qt::StringLiterals;

// The fields here are plain texts with no absent state, so the nine required keys have no
// fallback. Only `item_count` may be missing, since the full category list supplies the counts
// later.
CategoryModel CategoryModel::fromJson(const boost::json::object& json)
{
    const JsonObjectReader r(json, TypeName);
    CategoryModel c;
    c.cat_id = r.requiredText("cat_id");
    c.category_name = r.requiredText("category_name");
    c.category_description = r.requiredText("category_description");
    c.photo = r.requiredText("photo");
    c.dish = r.requiredText("dish");
    c.category_name_trans = r.requiredText("category_name_trans");
    c.category_description_trans = r.requiredText("category_description_trans");
    c.photo_url = r.requiredText("photo_url");
    c.dish_list = r.requiredText("dish_list");
    c.item_count = r.textEmptyWhenMissing("item_count");
    return c;
}

// The keys and defaults live in Price::read, which the streaming reader of the item download runs
// too. A change made there reaches both readers; special handling added here would make the same
// reply give different records depending on the path.
Price Price::fromJson(const boost::json::object& json)
{
    return read(JsonObjectReader(json, TypeName));
}

// Each key is written even when its field is absent, so the object has the same nine keys for
// every price. `variableprice` already holds "0" here if the reply had none.
boost::json::object Price::toJson() const
{
    return {
        {"price", toJsonValue(price)},
        {"formatted_price", toJsonValue(formatted_price)},
        {"discount", toJsonValue(discount)},
        {"discount_price", toJsonValue(discount_price)},
        {"formatted_discount_price", toJsonValue(formatted_discount_price)},
        {"size", toJsonValue(size)},
        {"size_id", toJsonValue(size_id)},
        {"size_trans", toJsonValue(size_trans)},
        {"variableprice", toJsonValue(variableprice)},
    };
}

namespace {

// Calls each record's own toJson, keeping the list's order; an empty list gives [].
template<typename R> boost::json::array toJsonArray(const QList<R>& records)
{
    boost::json::array array;
    array.reserve(static_cast<std::size_t>(records.size()));
    for (const R& record : records)
        array.emplace_back(record.toJson());
    return array;
}

// Absent becomes null and empty becomes [], so a reader can still tell the two apart. Both
// branches are wrapped in a json value because the conditional needs one common type.
template<typename R> boost::json::value toJsonValue(const std::optional<QList<R>>& records)
{
    return records ? boost::json::value(toJsonArray(*records)) : boost::json::value(nullptr);
}

boost::json::value toJsonValue(const std::optional<BoxValue::Map>& map)
{
    // The leading :: selects the global overload that takes a BoxValue, past the overloads of the
    // same name in this unnamed namespace.
    return map ? ::toJsonValue(BoxValue(*map)) : boost::json::value(nullptr);
}

boost::json::value toJsonValue(const std::optional<BoxValue::List>& list)
{
    return list ? ::toJsonValue(BoxValue(*list)) : boost::json::value(nullptr);
}

} // namespace

// As with Price, the defaults sit in ItemModel::read, so every field has a value after reading.
ItemModel ItemModel::fromJson(const boost::json::object& json)
{
    return read(JsonObjectReader(json, TypeName));
}

// Unlike the other writers, this one doesn't keep absence: a box record lacking fields is written
// with the defaults that reading would give. Absent texts go out as empty ones and an absent
// `single_item` as 1. Absent `prices` become the text "", while a present but empty list becomes
// [].
boost::json::object ItemModel::toJson() const
{
    const auto text = [](const std::optional<QString>& t) { return toJsonValue(t.value_or(QString())); };
    return {
        {"item_id", text(item_id)},
        {"cat_id", text(cat_id)},
        {"item_name", text(item_name)},
        {"item_description", text(item_description)},
        {"discount", text(discount)},
        {"dish", text(dish)},
        {"photo", text(photo)},
        {"item_name_trans", text(item_name_trans)},
        {"item_description_trans", text(item_description_trans)},
        {"photo_url", text(photo_url)},
        {"prices", prices ? boost::json::value(toJsonArray(*prices)) : boost::json::value("")},
        {"icon_dish", text(icon_dish)},
        {"barcode", text(barcode)},
        {"single_item", single_item.value_or(1)},
    };
}

SubItem SubItem::fromJson(const boost::json::object& json)
{
    const JsonObjectReader r(json, TypeName);
    SubItem s;
    s.sub_item_id = r.optionalText("sub_item_id");
    s.sub_item_name = r.optionalText("sub_item_name");
    s.item_description = r.optionalText("item_description");
    s.price = r.optionalText("price");
    s.photo = r.optionalText("photo");
    s.sub_item_name_trans = r.optionalText("sub_item_name_trans");
    s.item_description_trans = r.optionalText("item_description_trans");
    s.pretty_price = r.optionalText("pretty_price");
    return s;
}

boost::json::object SubItem::toJson() const
{
    return {
        {"sub_item_id", toJsonValue(sub_item_id)},
        {"sub_item_name", toJsonValue(sub_item_name)},
        {"item_description", toJsonValue(item_description)},
        {"price", toJsonValue(price)},
        {"photo", toJsonValue(photo)},
        {"sub_item_name_trans", toJsonValue(sub_item_name_trans)},
        {"item_description_trans", toJsonValue(item_description_trans)},
        {"pretty_price", toJsonValue(pretty_price)},
    };
}

// Every field may be absent, `sub_item` included, so code using a group must check for the list
// before walking its choices.
AddonItem AddonItem::fromJson(const boost::json::object& json)
{
    const JsonObjectReader r(json, TypeName);
    AddonItem a;
    a.subcat_id = r.optionalText("subcat_id");
    a.subcat_name = r.optionalText("subcat_name");
    a.subcat_name_trans = r.optionalText("subcat_name_trans");
    a.multi_option = r.optionalText("multi_option");
    a.multi_option_val = r.optionalText("multi_option_val");
    a.two_flavor_position = r.optionalText("two_flavor_position");
    a.require_addons = r.optionalText("require_addons");
    a.sub_item = r.optionalRecordList<SubItem>("sub_item");
    return a;
}

boost::json::object AddonItem::toJson() const
{
    return {
        {"subcat_id", toJsonValue(subcat_id)},
        {"subcat_name", toJsonValue(subcat_name)},
        {"subcat_name_trans", toJsonValue(subcat_name_trans)},
        {"multi_option", toJsonValue(multi_option)},
        {"multi_option_val", toJsonValue(multi_option_val)},
        {"two_flavor_position", toJsonValue(two_flavor_position)},
        {"require_addons", toJsonValue(require_addons)},
        {"sub_item", toJsonValue(sub_item)},
    };
}

namespace {

// cooking_ref and ingredients: an object as sent; a bool (and for cooking_ref a list too)
// means none; missing or null leaves the field absent.
std::optional<BoxValue::Map> mapAsSent(const JsonObjectReader& r, std::string_view key, bool listMeansEmpty)
{
    const auto* value = r.find(key);
    // The pointer is tested first because find gives null for a missing key.
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_object())
        return toBoxMap(value->get_object());
    // The content is not looked at: true and false both give an empty map, and for `cooking_ref`
    // so does a list, even one with entries. With `listMeansEmpty` false, as for `ingredients`, a
    // list falls through to the failure below.
    if (value->is_bool() || (listMeansEmpty && value->is_array()))
        return BoxValue::Map();
    // No return follows, so this function relies on failKind never coming back.
    r.failKind(key, listMeansEmpty ? "an object, a list or a bool" : "an object or a bool", value);
}

} // namespace

ItemDetailsModel ItemDetailsModel::fromJson(const boost::json::object& json)
{
    const JsonObjectReader r(json, TypeName);
    ItemDetailsModel d;
    d.merchant_id = r.optionalText("merchant_id");
    // Given a value here so that it is empty rather than absent until the provider sets it.
    d.catId = QString();
    d.item_id = r.optionalText("item_id");
    d.item_name = r.optionalText("item_name");
    d.item_description = r.optionalText("item_description");
    d.item_name_trans = r.optionalText("item_name_trans");
    d.item_description_trans = r.optionalText("item_description_trans");
    // Falls back to an empty text, where the neighbouring texts may stay absent.
    d.discount = r.textOr("discount", QString());
    d.photo = r.optionalText("photo");
    d.prices = r.optionalRecordList<Price>("prices");
    d.cooking_ref = mapAsSent(r, "cooking_ref", true);
    d.cooking_ref_trans = r.optionalText("cooking_ref_trans");

    // A bool means the item has no add-on groups; the key itself must be there.
    if (const auto* addons = r.find("addon_item"); addons && addons->is_bool())
        d.addon_item = QList<AddonItem>();
    else
        d.addon_item = r.recordList<AddonItem>("addon_item");

    d.ingredients = mapAsSent(r, "ingredients", false);
    d.spicydish = r.optionalText("spicydish");
    d.dish = r.optionalText("dish");
    d.two_flavors = r.optionalText("two_flavors");
    d.gallery_photo = r.optionalText("gallery_photo");
    d.not_available = r.optionalText("not_available");

    // dish_list: a text means none; a list is kept as sent.
    if (const auto* dishList = r.find("dish_list"); dishList && dishList->is_string())
        d.dish_list = BoxValue::List();
    else if (const auto* list = r.optionalArray("dish_list"))
        d.dish_list = toBoxList(*list);

    // Without an array the field stays absent; an empty array gives a list that is present but
    // empty.
    if (const auto* gallery = r.optionalArray("gallery"))
        d.gallery = toBoxList(*gallery);
    d.multiple_price = r.optionalBool("multiple_price");
    d.barcode = r.optionalText("barcode");

    // "1" when the key is missing, none when it is null.
    if (!r.find("is_variable_price"))
        d.is_variable_price = u"1"_s;
    else
        d.is_variable_price = r.optionalText("is_variable_price");
    return d;
}

// `catId` is left out because it has no JSON key, so a record written and read again loses its
// category id until that is set anew. Values are written in their normalised form: an `addon_item`
// that arrived as false was read as an empty list and goes out as [].
boost::json::object ItemDetailsModel::toJson() const
{
    return {
        {"merchant_id", toJsonValue(merchant_id)},
        {"item_id", toJsonValue(item_id)},
        {"item_name", toJsonValue(item_name)},
        {"item_description", toJsonValue(item_description)},
        {"item_name_trans", toJsonValue(item_name_trans)},
        {"item_description_trans", toJsonValue(item_description_trans)},
        {"discount", toJsonValue(discount)},
        {"photo", toJsonValue(photo)},
        {"prices", toJsonValue(prices)},
        {"cooking_ref", toJsonValue(cooking_ref)},
        {"cooking_ref_trans", toJsonValue(cooking_ref_trans)},
        {"addon_item", toJsonValue(addon_item)},
        {"ingredients", toJsonValue(ingredients)},
        {"spicydish", toJsonValue(spicydish)},
        {"dish", toJsonValue(dish)},
        {"two_flavors", toJsonValue(two_flavors)},
        {"gallery_photo", toJsonValue(gallery_photo)},
        {"not_available", toJsonValue(not_available)},
        {"dish_list", toJsonValue(dish_list)},
        {"gallery", toJsonValue(gallery)},
        {"multiple_price", toJsonValue(multiple_price)},
        {"barcode", toJsonValue(barcode)},
        {"is_variable_price", toJsonValue(is_variable_price)},
    };
}

ItemDetailsModel emptyItemDetails()
{
    ItemDetailsModel details;
    // The braced list deduces a single pointer-to-member type, so only std::optional<QString>
    // fields fit in it. It names all of them; a new text field must be added here or it will be
    // absent in the empty record. `is_variable_price` becomes "" here, not the "1" that reading
    // gives for a missing key.
    for (auto member : {&ItemDetailsModel::merchant_id, &ItemDetailsModel::catId, &ItemDetailsModel::item_id,
             &ItemDetailsModel::item_name, &ItemDetailsModel::item_description, &ItemDetailsModel::item_name_trans,
             &ItemDetailsModel::item_description_trans, &ItemDetailsModel::discount, &ItemDetailsModel::photo,
             &ItemDetailsModel::cooking_ref_trans, &ItemDetailsModel::spicydish, &ItemDetailsModel::dish,
             &ItemDetailsModel::two_flavors, &ItemDetailsModel::gallery_photo, &ItemDetailsModel::not_available,
             &ItemDetailsModel::barcode, &ItemDetailsModel::is_variable_price})
        details.*member = QString();
    // These must be set explicitly: a field left absent compares unequal to one holding an empty
    // list. `cooking_ref` and `addon_item` are skipped on purpose and remain absent.
    details.prices = QList<Price>();
    details.dish_list = BoxValue::List();
    details.gallery = BoxValue::List();
    details.ingredients = BoxValue::Map();
    details.multiple_price = false;
    return details;
}
