#pragma once

// Product searches over the stored menu, never the server: SearchProvider for the hospitality
// home's search field, RetailSearchProvider for the retail home's scanner field, which searches
// by barcode unless told to search the texts.

#include "data/item_matches.h"
#include "model/catalogue_records.h"
#include "providers/text_controller.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

class SearchProvider : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // "" when not searching.
    QString searchText;
    bool isSearching = false;
    // The last search's result, the stored records themselves; kept when searching stops.
    ItemMatches searchedItems;

    void notifyListeners() { emit changed(); }

    // A text search; the store is read at once, so the result always follows the latest keystroke.
    QCoro::Task<void> searchItems(QString text);
    void startSearching(const QString& text);
    void stopSearching();

signals:
    void changed();
};

class RetailSearchProvider : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool isSearching = false;
    bool searchWithoutBarcode = false;
    // The text of the retail search field.
    TextController searchTextController;
    // The last search's result, the stored records themselves; emptied when searching stops.
    ItemMatches searchedItems;

    void notifyListeners() { emit changed(); }

    // A barcode search, or a text search while searchWithoutBarcode is set.
    QCoro::Task<void> searchItems(QString text);
    void startSearching();
    // Ends the search, empties the field and puts the focus back into it for the next scan.
    void stopSearching();
    // Always stops the search, even when the value does not change.
    void changeSearchWithoutBarcode(bool value);

signals:
    void changed();
    // The retail search field takes the focus (its searchFocusNode).
    void focusRequested();
};
