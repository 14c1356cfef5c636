#pragma once

// The retail home: a top bar with the menu button, "Retail Mode" and the online badge; the product search
// with the retail cart under it on the left and the customer area on the right; and a black bottom bar with
// the cart's totals and controls. Whenever it opens it loads the tables, the merchant info, the payment
// options and the categories, follows the connectivity until it closes (ending only its own subscription),
// and starts the Bluetooth printer listener.

#include "view/cart/cart_screens.h"

#include <QMetaObject>
#include <QWidget>

class CartControlsRows;
class CartTotalsRows;
class QScrollArea;
class RetailCart;
class RetailCustomerPanel;
class RetailSearchPane;
struct CatalogueScreens;

// The working area: the search pane with the retail cart (two thirds of the width), and beside it the
// "Add Customer" tile over the customer panel.
class RetailHomeProducts : public QWidget
{
    Q_OBJECT

public:
    RetailHomeProducts(const CatalogueScreens& screens, const CartScreens& cartScreens, QWidget* parent = nullptr);

    RetailSearchPane* searchPane() const { return m_search; }
    RetailCart* cart() const { return m_cart; }
    RetailCustomerPanel* customerPanel() const { return m_customers; }
    void onRetailAddCustomerPressed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CartScreens m_cartScreens;
    RetailSearchPane* m_search = nullptr;
    RetailCart* m_cart = nullptr;
    QWidget* m_right = nullptr;
    QWidget* m_addTile = nullptr;
    QWidget* m_customerTile = nullptr;
    RetailCustomerPanel* m_customers = nullptr;
};

class RetailHomepage : public QWidget
{
    Q_OBJECT

public:
    RetailHomepage(const CatalogueScreens& screens, bool fetchOnOpen, QWidget* parent = nullptr);
    ~RetailHomepage() override;

    // Set by its makers; the retail home loads whatever it says.
    const bool fetchOnOpen;
    RetailHomeProducts* products() const { return m_products; }
    RetailSearchPane* searchPane() const;
    // Where the customer panel goes.
    QWidget* customerArea() const;
    CartTotalsRows* totalsPane() const { return m_totals; }
    CartControlsRows* controlsPane() const { return m_controls; }

signals:
    // The menu button was tapped; the root opens the side menu over the home.
    void menuRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshPanes();

    CartScreens m_cartScreens;
    QWidget* m_topBar = nullptr;
    RetailHomeProducts* m_products = nullptr;
    QWidget* m_bottomBar = nullptr;
    CartTotalsRows* m_totals = nullptr;
    CartControlsRows* m_controls = nullptr;
    bool m_refreshQueued = false;
    QMetaObject::Connection m_connectivitySubscription;
    QMetaObject::Connection m_bluetoothStatusSubscription;
};
