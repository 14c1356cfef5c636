#pragma once

// The cart being built, as a panel: for whom it is (the customer selector, or the waiter's table), its lines,
// its totals, the cashier's voucher and points controls, and "Reset", "Clear Cart" and "Proceed". `Cart` is
// the desktop and tablet panel beside the products; `CartMobile` the page of the phone frame's "Cart" tab.
// The panel keeps no state of its own: it follows the order engine, and its table row the tables. It is
// brought up to date in place, so a notification leaves a focused field, its typed text and an open list
// as they are.

#include "view/cart/cart_screens.h"

#include <QWidget>

#include <optional>

class CartControlsRows;
class CartLineList;
class CartTotalsRows;
class QLabel;
class QScrollArea;
class QVBoxLayout;

class CartPanel : public QWidget
{
    Q_OBJECT

public:
    bool isPhoneForm() const { return m_phone; }
    // The panel's rows.
    QWidget* content() const { return m_content; }
    // How many times the panel has been brought up to date, for tests that wait for the next refresh.
    int buildCount() const { return m_builds; }

protected:
    CartPanel(const CartScreens& screens, bool phone, QWidget* parent);

private:
    void queueRefresh();
    void refresh();
    // The customer selector or the waiter's table picker, for the role now signed in.
    void placeRoleRows(bool waiter);
    QWidget* tableRow(bool waiter);

    CartScreens m_screens;
    bool m_phone;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_rows = nullptr;
    std::optional<bool> m_builtForWaiter;
    QWidget* m_customerSelector = nullptr;
    QWidget* m_tableRow = nullptr;
    CartLineList* m_lines = nullptr;
    CartTotalsRows* m_totals = nullptr;
    QLabel* m_earnedPoints = nullptr;
    CartControlsRows* m_controls = nullptr;
    bool m_refreshQueued = false;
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
