#pragma once

// The parts of a cart view that the hospitality cart panel and the retail home share: the line list, the
// totals and the cashier's controls. Each part is built once and brought up to date in place by refresh(),
// so a notification of the order engine never takes the focus from a field, loses what is typed in it or
// closes a list that is open: only what changed is replaced or shown or hidden.

#include "model/cart_records.h"
#include "view/cart/cart_handlers.h"
#include "view/cart/cart_screens.h"

#include <QList>
#include <QWidget>

#include <array>
#include <functional>

class OrderProvider;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TableProvider;
class TextController;

// Whether the signed-in user is a waiter, read afresh from the local store.
bool signedInAsWaiter();
// The name of the cart's free table, hidden while the placeholder "Select a table" is selected; it follows
// the tables.
QWidget* cartTableName(TableProvider& tables);

// The lines of the cart laid out bottom-up: the first line at the bottom, the last above it and one extra
// row at the top, which shows the spinner while an add runs. The row of a running removal is a spinner.
// A line's view is kept for as long as its line, its place and its progress mark stay the same.
class CartLineList : public QWidget
{
    Q_OBJECT

public:
    // Makes the view of line index of the cart.
    using LineView = std::function<QWidget*(const OnlineCartItem& line, int index)>;

    CartLineList(OrderProvider& order, LineView makeLine, QWidget* parent = nullptr);
    void refresh();

private:
    struct Row
    {
        enum class Kind { removing, line, adding };
        Kind kind = Kind::line;
        int index = 0;
        OnlineCartItem line;
        bool changing = false;
        QString currency;
        QWidget* widget = nullptr;

        bool sameAs(const Row& other) const;
    };
    QWidget* makeRow(const Row& row);

    OrderProvider& m_order;
    LineView m_makeLine;
    QVBoxLayout* m_layout = nullptr;
    QList<Row> m_rows;
};

// The totals: the voucher and points rows when they apply, "Subtotal", the packaging, delivery and tax rows
// above 0, a rule and "Total". On the retail home's black bar the texts are light and the voucher amount
// carries no currency symbol. A row is made when it first shows, in its place among those made before.
class CartTotalsRows : public QWidget
{
    Q_OBJECT

public:
    CartTotalsRows(OrderProvider& order, CartPlace place, QWidget* parent = nullptr);
    void refresh();

private:
    // In the order they stand in, above the rule.
    enum RowName { Voucher, Points, Subtotal, Packaging, Delivery, Tax };
    static constexpr int rowCount = Tax + 1;
    struct Row
    {
        QWidget* row = nullptr; // null until first shown
        QLabel* label = nullptr;
        QLabel* value = nullptr;
    };
    void show(RowName name, bool shown, const QString& label, const QString& value);

    OrderProvider& m_order;
    CartPlace m_place;
    QVBoxLayout* m_layout = nullptr;
    std::array<Row, rowCount> m_rows {};
    QLabel* m_totalAmount = nullptr;
};

// The cashier's points and voucher controls, then "Reset" and "Clear Cart" and "Proceed" while the cart has
// lines. On the retail home no button takes the keyboard focus, so a scanner keeps typing into the search.
// The controls are made when one of them is first shown: the cart of a terminal that starts is most
// often empty, which shows none of them.
class CartControlsRows : public QWidget
{
    Q_OBJECT

public:
    CartControlsRows(const CartScreens& screens, CartPlace place, QWidget* parent = nullptr);
    void refresh();

private:
    // In the order they stand in.
    enum Control { AvailablePoints, RemovePoints, PointsEntry, RemoveVoucher, VoucherEntry, ResetAndClear, Proceed };
    static constexpr int controlCount = Proceed + 1;

    QWidget* make(Control control);
    QPushButton* button(const QString& text, QRgb color, const QString& name, std::function<void()> onTap);
    QWidget* inputRow(TextController& controller, const QString& hint, const QString& fieldName, QPushButton* button);

    CartScreens m_screens;
    CartPlace m_place;
    QVBoxLayout* m_layout = nullptr;
    std::array<QWidget*, controlCount> m_controls {}; // null until one is first shown
};
