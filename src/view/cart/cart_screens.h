#pragma once

// What the cart screens are made with: the window they report to and the providers they read and drive.
// The provider tree owns every one of them for the life of the app.

class ConnectivityProvider;
class CustomerInfoProvider;
class MainWindow;
class OrderProvider;
class PrinterProvider;
class TableProvider;

struct CartScreens
{
    MainWindow& window;
    OrderProvider& order;
    TableProvider& tables;
    CustomerInfoProvider& customers;
    PrinterProvider& printers;
    ConnectivityProvider& connectivity;
};
