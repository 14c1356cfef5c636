#pragma once

// One line of the cart being built: photo, name and size, the line price (with the undiscounted price
// struck through beside or above it), the quantity or, for a line sold by a typed quantity, a field and
// "Update", the cooking reference, the note and the add-on lines, and the delete button. The view keeps
// nothing between builds: the list makes new line views whenever the order engine notifies.

#include "model/cart_records.h"
#include "providers/text_controller.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class OrderProvider;
class QBoxLayout;
class QToolButton;
class QVBoxLayout;
class TableProvider;
class Ui;

// The price of a line and of the same line undiscounted, add-ons included once.
double lineTotalOf(const OnlineCartItem& line);
double strikeTotalOf(const OnlineCartItem& line);
// currency followed by the amount with two decimals; -0 shows as 0.
QString amountText(const QString& currency, double amount);
// Sold by a typed quantity: variable_price is neither "" nor "0".
bool isVariablePriceLine(const OnlineCartItem& line);
// The row the server knows the line by: its row_id, or its position when that is "".
QString rowIdFor(const OnlineCartItem& line, int index);

// The parts that the cart line and the retail line share.
// A small grey dot, then "qty x price name", and the add-on's amount on the right.
QWidget* addonLineRow(const OnlineCartSubItem& addon, const QString& currency);
// Lays the line out as its item's picture beside a column, and answers the column, spaced by spacing.
QVBoxLayout* linePictureAndColumn(QWidget* line, const QString& itemId, int spacing);
// Keeps area's width at widthFor(the window's width): a line is made before it is placed, so the
// window it measures is known once the area shows; it follows the window's later resizes.
void followWindowWidth(QWidget* area, std::function<int(double windowWidth)> widthFor);
// The red bin that removes the line; it takes no keyboard focus.
QToolButton* lineDeleteButton();
// The line's price, and beside it (or above it, stacked) the undiscounted price struck through; a line sold
// by a typed quantity shows no struck price.
QBoxLayout* linePrices(
    const OnlineCartItem& line, const QString& currency, double lineTotal, double strikeTotal, bool stacked);
// "Update" of a line sold by a typed quantity: refuses an empty, unreadable or zero quantity, else sends it.
// `activeTable` names a line of the active table's cart rather than of the cart being built.
void updateLineQuantity(Ui& context, OrderProvider& order, TableProvider& tables, const OnlineCartItem& line, int index,
    const QString& typed, bool activeTable = false);
// The delete button: nothing on an empty cart, refused while points are redeemed, else the line is removed.
// A line of the active table's cart is removed without either check.
void deleteCartLine(Ui& context, OrderProvider& order, TableProvider& tables, const OnlineCartItem& line, int index,
    bool activeTable = false);

class CartItemWidget : public QWidget
{
    Q_OBJECT

public:
    CartItemWidget(const OnlineCartItem& cartItem, Ui& context, int index, OrderProvider& orderProvider,
        TableProvider& tableProvider, double lineTotal, double strikeTotal, bool phone, QWidget* parent = nullptr);

    const int index;
    const OnlineCartItem cartItem;
    const double lineTotal;
    const double strikeTotal;
    TextController localQuantityController;

    void onUpdateQuantityPressed();
    void onDeleteLinePressed();

protected:
    // A line of the active table's cart on the active-orders page: its edits go to that cart and report on
    // pageContext.
    CartItemWidget(const OnlineCartItem& cartItem, Ui& context, Ui* pageContext, int index,
        OrderProvider& orderProvider, TableProvider& tableProvider, double lineTotal, double strikeTotal, bool phone,
        QWidget* parent);

protected:
private:
    bool isActiveLine() const { return m_pageContext != nullptr; }

    Ui& m_context;
    Ui* m_pageContext = nullptr;
    OrderProvider& m_order;
    TableProvider& m_tables;
    // The quantity field or its spinner, sized from the window; null on a fixed-price line.
};

// One line of the cart of the active table on the active-orders page: the same view, whose quantity change
// and delete work on that table's cart (the delete without the points check). Prices stand side by side.
class ActiveOrdersCartItemWidget : public CartItemWidget
{
    Q_OBJECT

public:
    ActiveOrdersCartItemWidget(const OnlineCartItem& cartItem, Ui& context, Ui& pageContext, int index,
        OrderProvider& orderProvider, TableProvider& tableProvider, double lineTotal, double strikeTotal, bool phone,
        QWidget* parent = nullptr);
};
