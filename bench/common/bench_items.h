#pragma once

// The menu items the benchmarks store: item n of a category, with three sizes at a price that
// cycles through twenty values, as a real menu's records look to the box store and the screens.

#include "model/catalogue_records.h"

#include <QString>
#include <QStringList>

// Without a photo folder the item has an empty photo name and no photo url; with one, its photo is
// item-n.jpg in that folder.
inline ItemModel benchItem(int n, int category, const QString& photoFolder = QString())
{
    using namespace Qt::StringLiterals;
    ItemModel i;
    i.item_id = QString::number(n);
    i.cat_id = QString::number(category);
    i.item_name = u"Item %1 Margherita"_s.arg(n);
    i.item_description = u"Tomato, mozzarella and basil"_s;
    i.barcode = QString::number(4000000000000LL + n);
    if (photoFolder.isEmpty()) {
        i.photo = QString();
    } else {
        i.photo = u"item-%1.jpg"_s.arg(n);
        i.photo_url = photoFolder + *i.photo;
    }
    QList<Price> prices;
    for (int s = 0; s < 3; ++s) {
        Price p;
        p.price = QString::number(5 + n % 20) + u".50"_s;
        p.formatted_price = p.price;
        p.discount_price = s == 2 ? 4.5 : 0.0;
        p.formatted_discount_price = u"&#36;"_s + *p.price;
        p.size = QStringList {u"Small"_s, u"Medium"_s, u"Large"_s}[s];
        p.size_id = s + 1;
        p.variableprice = u"0"_s;
        prices.append(p);
    }
    i.prices = prices;
    i.single_item = 1;
    return i;
}
