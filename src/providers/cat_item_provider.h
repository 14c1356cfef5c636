#pragma once

// The catalogue as the item being configured sees it: the details of the open item, the
// quantity of a variable-priced item and its input field, the selected category and the
// highlighted row of the one-tap list.

#include "model/catalogue_records.h"
#include "providers/text_controller.h"

#include <QObject>
#include <QString>

class CatItemProvider : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The item whose details are open; a new record (no item id) while nothing is loaded.
    ItemDetailsModel itemDetails;
    // The quantity of a variable-priced item that the configured price includes.
    double variablePriceQuantity = 0;
    TextController variablePriceQuantityController;
    QString selectedCategoryId;
    int selectedCategoryIndex = 0;
    // The item whose row the one-tap list highlights; "" for none.
    QString selectedItemIdForColor;

    void changeSelectedItemIdForColor(const QString& itemId)
    {
        selectedItemIdForColor = itemId;
        notifyListeners();
    }

    void notifyListeners() { emit changed(); }

signals:
    void changed();
};
