#pragma once

// What the menu screens are made with: the window they report to and the providers they read and
// drive. The provider tree owns every one of them for the life of the app.

#include <functional>

class CatItemProvider;
class ConnectivityProvider;
class CustomerInfoProvider;
class MainWindow;
class OrderProvider;
class PrinterProvider;
class QWidget;
class RetailSearchProvider;
class SearchProvider;
class TableProvider;

struct CatalogueScreens
{
    MainWindow& window;
    CatItemProvider& catalogue;
    SearchProvider& search;
    OrderProvider& order;
    ConnectivityProvider& connectivity;
    TableProvider& tables;
    CustomerInfoProvider& customers;
    PrinterProvider& printer;
    RetailSearchProvider& retailSearch;
    // The desktop cart panel beside the products; while none is given the home leaves a plain region.
    std::function<QWidget*()> makeCartPanel = {};
};

struct Route;

// The page of a route "Homepage" (fetchOnOpen), "RetailHomepage" (fetchOnOpen), "HomeProductsMobile"
// or "ProductDetailsMobile"; nullptr for another name.
// The pages keep a reference to screens, which must outlive them.
QWidget* catalogueScreen(const CatalogueScreens& screens, const Route& route);

// Registers those pages but the phone product page on the window, with a copy of screens that lives
// as long as the window.
void registerCatalogueScreens(const CatalogueScreens& screens);
