#pragma once

// What the menu screens are made with: the window they report to and the providers they read and
// drive. The provider tree owns every one of them for the life of the app.

#include <functional>

class CatItemProvider;
class ConnectivityProvider;
class MainWindow;
class OrderProvider;
class SearchProvider;
class TableProvider;
struct ItemModel;

struct CatalogueScreens
{
    MainWindow& window;
    CatItemProvider& catalogue;
    SearchProvider& search;
    OrderProvider& order;
    ConnectivityProvider& connectivity;
    TableProvider& tables;
    // The one-tap add of "Click to Add" mode (the order engine's maxHomeModeCombinedAddToCart); while
    // none is given, a tap opens the details in that mode too.
    std::function<void(const ItemModel& item, bool phone)> clickToAdd = {};
};

// Registers the pages "Homepage" and "ProductDetailsMobile" on the window.
void registerCatalogueScreens(const CatalogueScreens& screens);
