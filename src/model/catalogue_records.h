#pragma once

// The menu as the catalogue requests deliver it: categories, items with their sizes and
// prices, one item's details with its cooking references and add-on groups, and the choices
// of a group. The box records among them are stored in "Categories", "Items" and
// "ItemsDetails"; a field that may be absent is a std::optional.

#include "box_record_type.h"
#include "store/box_value.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <boost/json/object.hpp>

#include <optional>

// One menu category. All fields are always present.
struct CategoryModel : BoxRecordType<CategoryModel, 0>
{
    static constexpr char TypeName[] = "CategoryModel";

    QString cat_id;
    QString category_name;
    QString category_description;
    QString photo;
    QString dish;
    QString category_name_trans;
    QString category_description_trans;
    QString photo_url;
    QString dish_list; // a text here, unlike ItemDetailsModel's list
    QString item_count; // replaced by the counts of the full category list

    static CategoryModel fromJson(const boost::json::object& json);
    friend bool operator==(const CategoryModel&, const CategoryModel&) = default;
};

// One size of an item with its price.
struct Price : BoxRecordType<Price, 2>
{
    static constexpr char TypeName[] = "Price";

    std::optional<QString> price;
    std::optional<QString> formatted_price;
    std::optional<QString> discount;
    std::optional<double> discount_price;
    std::optional<QString> formatted_discount_price;
    std::optional<QString> size;
    std::optional<qint64> size_id;
    std::optional<QString> size_trans;
    // "0" when the reply has none; neither "" nor "0" marks a size sold by a typed quantity.
    std::optional<QString> variableprice;

    static Price fromJson(const boost::json::object& json);
    // The rules of fromJson, for any record reader (catalogue_record_rules.h).
    template<typename Reader> static Price read(const Reader& r);
    boost::json::object toJson() const;
    friend bool operator==(const Price&, const Price&) = default;
};

// One menu item as its category lists it. Read from JSON every field has a value; a record
// of the box may lack them.
struct ItemModel : BoxRecordType<ItemModel, 1>
{
    static constexpr char TypeName[] = "ItemModel";

    std::optional<QString> item_id;
    std::optional<QString> cat_id;
    std::optional<QString> item_name;
    std::optional<QString> item_description;
    std::optional<QString> discount;
    std::optional<QString> dish;
    std::optional<QString> photo;
    std::optional<QString> item_name_trans;
    std::optional<QString> item_description_trans;
    std::optional<QString> photo_url;
    std::optional<QList<Price>> prices; // the first is the size chosen by default
    std::optional<QString> icon_dish;
    std::optional<QString> barcode;
    std::optional<qint64> single_item;

    static ItemModel fromJson(const boost::json::object& json);
    // The rules of fromJson, for any record reader (catalogue_record_rules.h).
    template<typename Reader> static ItemModel read(const Reader& r);
    boost::json::object toJson() const;
    friend bool operator==(const ItemModel&, const ItemModel&) = default;
};

// One choice inside an add-on group.
struct SubItem : BoxRecordType<SubItem, 7>
{
    static constexpr char TypeName[] = "SubItem";

    std::optional<QString> sub_item_id;
    std::optional<QString> sub_item_name;
    std::optional<QString> item_description;
    std::optional<QString> price;
    std::optional<QString> photo;
    std::optional<QString> sub_item_name_trans;
    std::optional<QString> item_description_trans;
    std::optional<QString> pretty_price;

    static SubItem fromJson(const boost::json::object& json);
    boost::json::object toJson() const;
    friend bool operator==(const SubItem&, const SubItem&) = default;
};

// One add-on group of an item.
struct AddonItem : BoxRecordType<AddonItem, 6>
{
    static constexpr char TypeName[] = "AddonItem";

    std::optional<QString> subcat_id;
    std::optional<QString> subcat_name;
    std::optional<QString> subcat_name_trans;
    std::optional<QString> multi_option; // "one", "multiple" or "custom"
    std::optional<QString> multi_option_val; // the most choices of a "custom" group
    std::optional<QString> two_flavor_position;
    std::optional<QString> require_addons; // "2" for a group that must be filled
    std::optional<QList<SubItem>> sub_item;

    static AddonItem fromJson(const boost::json::object& json);
    boost::json::object toJson() const;
    friend bool operator==(const AddonItem&, const AddonItem&) = default;
};

// One item with everything needed to configure it.
struct ItemDetailsModel : BoxRecordType<ItemDetailsModel, 3>
{
    static constexpr char TypeName[] = "ItemDetailsModel";

    std::optional<QString> merchant_id;
    // No JSON key: the catalogue provider sets the category id after reading.
    std::optional<QString> catId;
    std::optional<QString> item_id;
    std::optional<QString> item_name;
    std::optional<QString> item_description;
    std::optional<QString> item_name_trans;
    std::optional<QString> item_description_trans;
    std::optional<QString> discount;
    std::optional<QString> photo;
    std::optional<QList<Price>> prices;
    std::optional<BoxValue::Map> cooking_ref; // as sent, entries in the server's order
    std::optional<QString> cooking_ref_trans;
    std::optional<QList<AddonItem>> addon_item;
    std::optional<BoxValue::Map> ingredients; // as sent
    std::optional<QString> spicydish;
    std::optional<QString> dish;
    std::optional<QString> two_flavors;
    std::optional<QString> gallery_photo;
    std::optional<QString> not_available;
    std::optional<BoxValue::List> dish_list; // as sent
    std::optional<BoxValue::List> gallery; // as sent
    std::optional<bool> multiple_price;
    std::optional<QString> barcode;
    std::optional<QString> is_variable_price;

    static ItemDetailsModel fromJson(const boost::json::object& json);
    boost::json::object toJson() const;
    friend bool operator==(const ItemDetailsModel&, const ItemDetailsModel&) = default;
};

// The details record that stands for "nothing loaded": every text "" (item_id included), empty
// prices, lists and ingredients, multiple_price false, and no cooking references or add-on groups.
ItemDetailsModel emptyItemDetails();

// A review of the merchant. Nothing creates one; its box type is registered all the same.
struct ReviewListModel : BoxRecordType<ReviewListModel, 5>
{
    static constexpr char TypeName[] = "ReviewListModel";

    std::optional<QString> id;
    std::optional<QString> merchant_id;
    std::optional<QString> client_id;
    std::optional<QString> review;
    std::optional<QString> rating;
    std::optional<QString> as_anonymous;
    std::optional<QDateTime> date_created;
    std::optional<QString> customer_name;
    std::optional<QString> avatar;
    std::optional<QString> date_posted;
    std::optional<BoxValue::List> reply;

    friend bool operator==(const ReviewListModel&, const ReviewListModel&) = default;
};

// The number of items of one category, as the full category list gives it; the catalogue
// provider builds it from the three keys, each a required text.
struct CategoryWithItemCount
{
    QString cat_id;
    QString category_name;
    QString item_count;

    friend bool operator==(const CategoryWithItemCount&, const CategoryWithItemCount&) = default;
};

// The chosen add-ons of the item being configured; a record without fields.
struct SelectedAddonsModel
{
    friend bool operator==(const SelectedAddonsModel&, const SelectedAddonsModel&) = default;
};
