#pragma once

// The cart on the retail home, under the product search: a header (the waiter's table picker, or the free
// table's name), the lines newest first and room below them to scroll the last line clear of the bottom
// bar. A line of a fixed price steps its quantity by one with minus and plus; a line sold by a typed
// quantity has a field and "Update". Both the list and its lines are brought up to date in place.

#include "model/cart_records.h"
#include "providers/text_controller.h"
#include "view/cart/cart_screens.h"

#include <QWidget>

class CartLineList;
class QVBoxLayout;

// The text a variable-priced line's field starts with: variable_price times qty in the shortest form, with
// at least one digit after the point (0.75 on two gives "1.5", 2 on one "2.0").
QString retailQuantityText(const OnlineCartItem& line);

class RetailCartItem : public QWidget
{
    Q_OBJECT

public:
    RetailCartItem(const OnlineCartItem& cartItem, const CartScreens& screens, int index, double lineTotal,
        double strikeTotal, QWidget* parent = nullptr);

    const int index;
    const OnlineCartItem cartItem;
    const double lineTotal;
    const double strikeTotal;
    TextController localQuantityController;

    void onDecreasePressed();
    void onIncreasePressed();
    void onUpdateQuantityPressed();
    void onDeleteLinePressed();

private:
    QWidget* quantityControls(bool variable);
    void step(bool increment);

    CartScreens m_screens;
};

class RetailCart : public QWidget
{
    Q_OBJECT

public:
    explicit RetailCart(const CartScreens& screens, QWidget* parent = nullptr);

    CartLineList* lineList() const { return m_lines; }

private:
    void refresh();

    CartScreens m_screens;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_header = nullptr;
    std::optional<bool> m_headerForWaiter;
    CartLineList* m_lines = nullptr;
    QWidget* m_room = nullptr;
};
