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

class QWidget;
struct Route;

// The page of a route "Homepage" (fetchOnOpen), "HomeProductsMobile" or "ProductDetailsMobile";
// nullptr for another name.
// The pages keep a reference to screens, which must outlive them.
QWidget* catalogueScreen(const CatalogueScreens& screens, const Route& route);

// Registers those two pages on the window, with a copy of screens that lives as long as the window.
void registerCatalogueScreens(const CatalogueScreens& screens);
