/*
 * Runs menu searches against the local database and signals each change of state: a search first
 * announces that it has begun, then empties the old result, awaits the new one and announces
 * again.
 */
#include "providers/search_provider.h"

#include "data/local_database.h"

QCoro::Task<void> SearchProvider::searchItems(QString text)
{
    startSearching(text);
    searchedItems.clear();
    searchedItems = co_await LocalDatabase::getFilteredItemsFromBox(text, false);
    notifyListeners();
}

void SearchProvider::startSearching(const QString& text)
{
    searchText = text;
    isSearching = true;
    notifyListeners();
}

void SearchProvider::stopSearching()
{
    searchText.clear();
    isSearching = false;
    notifyListeners();
}

QCoro::Task<void> RetailSearchProvider::searchItems(QString text)
{
    startSearching();
    searchedItems.clear();
    searchedItems = co_await LocalDatabase::getFilteredItemsFromBox(text, !searchWithoutBarcode);
    notifyListeners();
}

void RetailSearchProvider::startSearching()
{
    isSearching = true;
    notifyListeners();
}

void RetailSearchProvider::stopSearching()
{
    isSearching = false;
    searchedItems.clear();
    searchTextController.clear();
    emit focusRequested();
    notifyListeners();
}

void RetailSearchProvider::changeSearchWithoutBarcode(bool value)
{
    // The mode is set before the search stops, so results found in the other mode are cleared and
    // the next searchItems reads the new one.
    searchWithoutBarcode = value;
    notifyListeners();
    stopSearching();
}
