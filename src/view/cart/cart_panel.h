#pragma once

// The cart being built, as a panel: for whom it is (the customer selector, or the waiter's table), its lines,
// its totals, the cashier's voucher and points controls, and "Reset", "Clear Cart" and "Proceed". `Cart` is
// the desktop and tablet panel beside the products; `CartMobile` the page of the phone frame's "Cart" tab.
// The panel keeps no state: it rebuilds from the order engine whenever that notifies, and its table row
// whenever the tables do.

#include "view/cart/cart_screens.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

class CartPanel : public QWidget
{
    Q_OBJECT

public:
    bool isPhoneForm() const { return m_phone; }
    // The panel's current rows; replaced at each rebuild.
    QWidget* content() const { return m_content; }
    // How many times the panel has been built, for tests that wait for the next build.
    int buildCount() const { return m_builds; }

protected:
    CartPanel(const CartScreens& screens, bool phone, QWidget* parent);

private:
    void queueRebuild();
    void rebuild();
    QWidget* lineList();
    QWidget* tableRow();

    CartScreens m_screens;
    bool m_phone;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    bool m_rebuildQueued = false;
    int m_builds = 0;
};

class Cart : public CartPanel
{
    Q_OBJECT

public:
    explicit Cart(const CartScreens& screens, QWidget* parent = nullptr);
};

class CartMobile : public CartPanel
{
    Q_OBJECT

public:
    explicit CartMobile(const CartScreens& screens, QWidget* parent = nullptr);
};

// The route "CartMobile"; nullptr for another name. The page keeps a reference to screens, which must outlive it.
QWidget* cartScreen(const CartScreens& screens, const QString& routeName);
