#pragma once

// How an item and its prices are read from JSON, written once for every reader of records:
// the tree reader (JsonObjectReader) and the item download's reader that parses a reply
// straight into records. A reader answers the rules of JsonObjectReader of the same names.
// Every key is asked for whatever the other keys hold: the streaming reader learns which
// keys to keep by running these rules once with every key missing.

#include "catalogue_records.h"

template<typename Reader> Price Price::read(const Reader& r)
{
    Price p;
    p.price = r.optionalText("price");
    p.formatted_price = r.optionalText("formatted_price");
    p.discount = r.optionalText("discount");
    p.discount_price = r.optionalNumber("discount_price");
    p.formatted_discount_price = r.optionalText("formatted_discount_price");
    p.size = r.optionalText("size");
    p.size_id = r.optionalWholeNumber("size_id");
    p.size_trans = r.optionalText("size_trans");
    // A number gives its decimal text, so a real zero reads "0.0", not "0".
    p.variableprice = r.isAbsent("variableprice") ? QStringLiteral("0") : r.textForm("variableprice");
    return p;
}

template<typename Reader> ItemModel ItemModel::read(const Reader& r)
{
    ItemModel i;
    i.item_id = r.textOr("item_id", QString());
    i.cat_id = r.textOr("cat_id", QString());
    i.item_name = r.textOr("item_name", QString());
    i.item_description = r.textOr("item_description", QString());
    i.discount = r.textOr("discount", QString());
    i.dish = r.textOr("dish", QString());
    i.photo = r.textOr("photo", QString());
    i.item_name_trans = r.textOr("item_name_trans", QString());
    i.item_description_trans = r.textOr("item_description_trans", QString());
    i.photo_url = r.textOr("photo_url", QString());
    i.prices = r.template recordListOr<Price>("prices");
    i.icon_dish = r.textOr("icon_dish", QString());
    i.barcode = r.textOr("barcode", QString());
    i.single_item = r.wholeNumberOr("single_item", 1);
    return i;
}
