#pragma once

// What the order-details pages show of an opened order: the texts made from its records and the view of its
// lines and totals that both pages hold.

#include "model/order_records.h"

#include <QList>
#include <QString>
#include <QWidget>

class AllOrdersProvider;
class QVBoxLayout;

namespace orderdetails {

// Words cut at every run of characters other than letters, digits and apostrophes, between a lower-case letter
// or digit and an upper-case one, and before the last capital of a run followed by a lower-case letter; each
// word capitalised, joined by blanks: "dine_in" gives "Dine In", "takeAway" "Take Away".
QString capitalCase(const QString& text);

// One add-on row of a cart line: "2 x $0.50 Vanilla" on the left, "$1.00" on the right.
struct AddonRow
{
    QString left;
    QString amount;
    friend bool operator==(const AddonRow&, const AddonRow&) = default;
};
// The rows of every add-on group in the order the groups stand in the line, the k-th quantity with the k-th
// choice. A quantity without its choice shows no row; a choice without a price or name field shows them blank.
QList<AddonRow> addonRows(const CartItem& line, const QString& sign);

// "1.5 kg" for a line sold by measure (the size name is the price text's second "|" field), else the quantity.
QString quantityText(const CartItem& line);

// The label and value of one of the total rows, by the row's object name.
struct TotalRow
{
    QString name;
    QString label;
    QString value;
    friend bool operator==(const TotalRow&, const TotalRow&) = default;
};
// The voucher, points, subtotal, packaging and tax rows the order shows, in order; sign is HTML-decoded.
QList<TotalRow> totalRows(const OrderDataModel& order, const QString& sign);

} // namespace orderdetails

// The line blocks of the opened order, each with its add-on rows, then its totals and "Total".
class OrderDetailsItems : public QWidget
{
    Q_OBJECT
public:
    OrderDetailsItems(const OrderDataModel& order, const AllOrdersProvider& provider, QWidget* parent = nullptr);
};
