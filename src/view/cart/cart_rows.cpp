/*
 * Builds the parts of a cart view: its lines, its totals, its buttons and the label with the table
 * name. The constructors of the three classes end in refresh(), which reads the order engine and
 * adjusts the widgets already made, so one path serves the first build and later updates. These
 * classes connect to no provider signal: their owner calls refresh() after a change, while the
 * table name label follows its provider by itself. Totals and controls are made late, then kept
 * and hidden when they do not apply; rows of the line list are dropped and made again when their
 * data differs.
 */
#include "view/cart/cart_rows.h"

#include "data/local_database.h"
#include "model/html_entities.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/table_provider.h"
#include "view/cart/cart_item_widget.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/custom_input.h"
#include "view/main_window.h"
#include "view/others_helper.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

// The comparison ignores case, so "Waiter" and "WAITER" both count; an empty type does not.
bool signedInAsWaiter()
{
    return LocalDatabase::getUserDetailsWithoutAsync().type.toLower() == u"waiter"_s;
}

QWidget* cartTableName(TableProvider& tables)
{
    QColor color = QColor::fromRgba(cc.headingColor);
    color.setAlphaF(0.8f);
    auto* name = textOf(QString(), 18, 600, color);
    name->setObjectName(u"tableName"_s);
    // The label is the context object of the connection, so the connection ends with the label and
    // fill never runs on a deleted one. The tables are captured by reference and must outlive the
    // label.
    auto fill = [name, &tables] {
        name->setText(tables.selectedInactiveTableName);
        name->setVisible(tables.selectedInactiveTableName != TableProvider::noTableName);
    };
    QObject::connect(&tables, &TableProvider::changed, name, fill);
    // The signal reports only later changes, so the present name has to be filled in by hand once.
    fill();
    return name;
}

bool CartLineList::Row::sameAs(const Row& other) const
{
    return kind == other.kind && index == other.index && line == other.line && changing == other.changing
        && currency == other.currency;
}

// makeLine already runs in here, through refresh(), so whatever it captures must be ready before
// the list is constructed.
CartLineList::CartLineList(OrderProvider& order, LineView makeLine, QWidget* parent)
    : QWidget(parent)
    , m_order(order)
    , m_makeLine(std::move(makeLine))
{
    setObjectName(u"lineList"_s);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    refresh();
}

// Returns a widget without a parent; refresh() puts it into the layout, which gives it to the
// list. Only the kind, the line and the index are used here.
QWidget* CartLineList::makeRow(const Row& row)
{
    if (row.kind != Row::Kind::line) {
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 4, 0, 4);
        auto* spinner = OthersHelper().showLoading(QColor::fromRgba(cc.primaryColor));
        spinner->setObjectName(row.kind == Row::Kind::adding ? u"addingSpinner"_s : u"lineSpinner"_s);
        layout->addWidget(spinner, 0, Qt::AlignHCenter);
        return box;
    }
    auto* box = new QWidget;
    box->setObjectName(u"cartRow"_s);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The maker gets neither the progress mark nor the currency. They are in the row only so that
    // a change of either makes a new view, which must take their present values from elsewhere.
    layout->addWidget(m_makeLine(row.line, row.index));
    layout->addWidget(dividerCommon());
    return box;
}

void CartLineList::refresh()
{
    // A cart that has no list yet counts as an empty one.
    const QList<OnlineCartItem> lines = m_order.onlineCartItems ? *m_order.onlineCartItems : QList<OnlineCartItem> {};
    const int count = int(lines.size());
    QList<Row> wanted;
    // Starts at count, one past the last line, because that index stands for the extra row at the
    // top. Line i is read only after i < count has been checked.
    for (int i = count; i >= 0; --i) {
        Row row;
        row.index = i;
        // Tested before the line itself: the line being removed is still in the cart with its item
        // id, so the next branch would otherwise show it as a normal row.
        if (m_order.isDeletionLoading && m_order.deletionIndex == i) {
            row.kind = Row::Kind::removing;
        } else if (i < count && !lines.at(i).item_id.isEmpty()) {
            row.kind = Row::Kind::line;
            row.line = lines.at(i);
            row.changing = m_order.isCartUpdateCountLoading && m_order.cartUpdateCountIndex == i;
            row.currency = m_order.currencySymbol;
        } else if (i == count && m_order.isAdding) {
            row.kind = Row::Kind::adding;
        } else {
            // Skips a line without an item id, and the extra row while no add runs. Later rows
            // keep their cart index, so an index in the list can differ from the position in the
            // layout.
            continue;
        }
        wanted.append(row);
    }

    // Keep every view whose row is unchanged; make the others.
    QList<Row> old = std::move(m_rows);
    m_rows.clear();
    for (Row& row : wanted) {
        const auto kept = std::find_if(old.begin(), old.end(), [&](const Row& o) { return o.widget && o.sameAs(row); });
        if (kept != old.end()) {
            row.widget = kept->widget;
            // Marks the view as taken: the search passes over it from now on, and the loop below
            // deletes only what still has a widget.
            kept->widget = nullptr;
        } else {
            row.widget = makeRow(row);
        }
        m_rows.append(row);
    }
    for (const Row& gone : std::as_const(old)) {
        if (gone.widget) {
            // Taken out of the layout at once, though deleted later, so that the positions
            // compared in the next loop count only the rows that stay.
            m_layout->removeWidget(gone.widget);
            gone.widget->hide();
            // The view may be the one whose handler notified.
            gone.widget->deleteLater();
        }
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        QWidget* widget = m_rows.at(i).widget;
        // Positions before i are already right when i is handled, so a move never disturbs them. A
        // new view has index -1 and is inserted here too. Removing a kept view from the layout
        // leaves its parent as it is, so moving it does not reparent it.
        if (m_layout->indexOf(widget) != i) {
            m_layout->removeWidget(widget);
            m_layout->insertWidget(i, widget);
        }
        widget->show();
    }
}

namespace {

QColor retailText()
{
    return Qt::white;
}

} // namespace

// Only the rule and "Total" are made here. The other rows are inserted above them by show(),
// counted from the top of the layout, so nothing else may be put above the rule.
CartTotalsRows::CartTotalsRows(OrderProvider& order, CartPlace place, QWidget* parent)
    : QWidget(parent)
    , m_order(order)
    , m_place(place)
{
    setObjectName(place == CartPlace::retail ? u"retailTotalsPane"_s : u"cartTotals"_s);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(place == CartPlace::retail ? 4 : 10);
    m_layout->addWidget(dividerCommon());
    const bool retail = place == CartPlace::retail;
    const bool phone = place == CartPlace::phone;
    auto* total = new QWidget;
    total->setObjectName(u"totalRow"_s);
    auto* totalLayout = new QHBoxLayout(total);
    totalLayout->setContentsMargins(0, 0, 0, 0);
    const QColor color = retail ? QColor::fromRgba(cc.mutedTextColor) : QColor::fromRgba(cc.headingColor);
    const int size = retail ? 22 : phone ? 22 : 24;
    totalLayout->addWidget(textOf(u"Total"_s, size, 700, color), 1);
    m_totalAmount = textOf(QString(), size, 700, color);
    m_totalAmount->setObjectName(u"totalAmount"_s);
    totalLayout->addWidget(m_totalAmount);
    m_layout->addWidget(total);
    refresh();
}

// Makes the row the first time it is wanted and afterwards only changes its texts and visibility.
// A hidden row keeps its last texts; they are replaced before it shows again.
void CartTotalsRows::show(RowName name, bool shown, const QString& label, const QString& value)
{
    Row& row = m_rows[name];
    if (!row.row) {
        if (!shown)
            return;
        // Indexed by RowName, so the names must stay in the order of that enum.
        static const std::array<QString, rowCount> objectNames {
            u"voucherRow"_s, u"pointsRow"_s, u"subtotalRow"_s, u"packagingRow"_s, u"deliveryRow"_s, u"taxRow"_s};
        const bool phone = m_place == CartPlace::phone;
        row.row = phone ? detailsRowMobile(QString(), QString()) : detailsRow(QString(), QString());
        row.row->setObjectName(objectNames[name]);
        // The two labels are found in the finished row, the caption by its type and the amount by
        // its object name. A change to the row builders must keep both as direct children of the
        // row.
        row.label = row.row->findChild<TextLabel*>(QString(), Qt::FindDirectChildrenOnly);
        row.value = row.row->findChild<QLabel*>(u"detailsValue"_s, Qt::FindDirectChildrenOnly);
        Q_ASSERT(row.label && row.value);
        if (m_place == CartPlace::retail) {
            setTextColor(row.label, retailText());
            setTextColor(row.value, retailText());
        }
        // The position is the number of earlier rows made so far, hidden ones included, as they
        // keep their place in the layout. If only Subtotal and Tax exist when Delivery first
        // shows, one row comes before it, so it goes in at 1, between the two.
        const auto before = std::count_if(m_rows.begin(), m_rows.begin() + name, [](const Row& r) { return r.row; });
        m_layout->insertWidget(static_cast<int>(before), row.row);
    }
    if (shown) {
        row.label->setText(label);
        row.value->setText(value);
    }
    row.row->setVisible(shown);
}

void CartTotalsRows::refresh()
{
    const OrderTotalModel& totals = m_order.orderTotalModel;
    const QString& currency = m_order.currencySymbol;
    // A missing voucher type and an empty one both mean that no voucher is applied. The test uses
    // the raw text; only the caption is decoded.
    const QString voucherType = totals.voucher_type.value_or(QString());
    // The retail bar shows the voucher amount without the currency symbol.
    const QString voucherCurrency = m_place == CartPlace::retail ? QString() : currency;
    show(Voucher, !voucherType.isEmpty(), u"Less Voucher "_s + u'(' + decodeHtmlEntities(voucherType) + u')',
        amountText(voucherCurrency, totals.less_voucher.value_or(0)));
    const OnlineCartDetails& details = m_order.onlineCartDetails;
    // The points amount is text and is joined on unformatted: "$" and "5" give "($5)". The other
    // amounts are numbers and go through amountText().
    show(Points, pointsApplied(m_order), u"Points "_s + u'(' + decodeHtmlEntities(details.points_apply) + u')',
        u'(' + currency + details.points_amount + u')');
    show(Subtotal, true, u"Subtotal"_s, amountText(currency, totals.subtotal.value_or(0)));
    // A missing charge counts as 0 and so hides its row, as for delivery and tax below.
    const double packaging = totals.merchant_packaging_charge.value_or(0);
    show(Packaging, packaging > 0, u"Packaging charge"_s, amountText(currency, packaging));
    const double delivery = totals.delivery_charges.value_or(0);
    show(Delivery, delivery > 0, u"Delivery charge"_s, amountText(currency, delivery));
    const double tax = totals.taxable_total.value_or(0);
    // The colon is added to the label from the totals as well as to the fallback, which reads
    // "Tax:".
    show(Tax, tax > 0, totals.tax_label.value_or(u"Tax"_s) + u':', amountText(currency, tax));
    m_totalAmount->setText(amountText(currency, totals.total.value_or(0)));
}

CartControlsRows::CartControlsRows(const CartScreens& screens, CartPlace place, QWidget* parent)
    : QWidget(parent)
    , m_screens(screens)
    , m_place(place)
{
    setObjectName(place == CartPlace::retail ? u"retailControlsPane"_s : u"cartControls"_s);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(place == CartPlace::retail ? 8 : 10);
    refresh();
}

// Makes one control, without a parent and without deciding whether it shows; refresh() does both.
// Each case returns, so a new Control needs its own case here.
QWidget* CartControlsRows::make(Control control)
{
    // The handlers below capture these references by reference, which binds them to the provider
    // and the window themselves, so they stay valid after make() returns.
    OrderProvider& order = m_screens.order;
    MainWindow& window = m_screens.window;
    switch (control) {
    case AvailablePoints: {
        TextLabel* label = nullptr;
        if (m_place == CartPlace::retail) {
            label = textOf(QString(), 17, 400, retailText());
            label->setWordWrap(true);
        } else {
            label = paragraphCommon(QString(), Qt::AlignLeft);
        }
        label->setObjectName(u"availablePoints"_s);
        return label;
    }
    case RemovePoints:
        return button(u"Remove points"_s, cc.primaryColor, u"removePointsButton"_s,
            [&order, &window] { onRemovePointsPressed(order, window); });
    case PointsEntry:
        // The typed text belongs to a controller of the order engine, not to this widget, which is
        // how the redeem handler gets at it with only the order and the window.
        return inputRow(order.pointsController, u"Enter Points Here"_s, u"pointsField"_s,
            button(u"Redeem"_s, cc.primaryColor, u"redeemButton"_s,
                [&order, &window] { onRedeemPointsPressed(order, window); }));
    case RemoveVoucher:
        return button(u"Remove Voucher"_s, cc.primaryColor, u"removeVoucherButton"_s,
            [&order, &window] { onRemoveVoucherPressed(order, window); });
    case VoucherEntry:
        return inputRow(order.voucherController, u"Enter Voucher Here"_s, u"voucherField"_s,
            button(u"Use Voucher"_s, cc.primaryColor, u"useVoucherButton"_s,
                [&order, &window] { onUseVoucherPressed(order, window); }));
    case ResetAndClear: {
        auto* pair = new QWidget;
        auto* layout = new QHBoxLayout(pair);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(
            button(u"Reset"_s, cc.dangerColor, u"resetButton"_s, [&window] { onResetCartPressed(window); }));
        layout->addWidget(button(
            u"Clear Cart"_s, cc.primaryColor, u"clearCartButton"_s, [&window] { onClearCartPressed(window, window); }));
        return pair;
    }
    case Proceed:
        // The handler keeps its own CartScreens, a set of references, and the place, so it does
        // not touch this widget when it runs.
        return button(u"Proceed"_s, cc.successColor, u"proceedButton"_s, [kept = m_screens, place = m_place] {
            switch (place) {
            case CartPlace::desktop:
                onProceedPressed(kept);
                break;
            case CartPlace::phone:
                onProceedPressedMobile(kept);
                break;
            case CartPlace::retail:
                onProceedPressedRetail(kept);
                break;
            }
        });
    }
    Q_UNREACHABLE();
    return nullptr;
}

QPushButton* CartControlsRows::button(const QString& text, QRgb color, const QString& name, std::function<void()> onTap)
{
    CommonHelper::ButtonPrimary options;
    options.bgColor = color;
    options.paddingVertical = m_place == CartPlace::phone ? 14 : m_place == CartPlace::retail ? 10 : 18;
    QPushButton* made = CommonHelper().buttonPrimary(text, std::move(onTap), options);
    made->setObjectName(name);
    if (m_place == CartPlace::retail)
        made->setFocusPolicy(Qt::NoFocus);
    return made;
}

QWidget* CartControlsRows::inputRow(
    TextController& controller, const QString& hint, const QString& fieldName, QPushButton* button)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    CustomInput::Options options;
    options.marginBottom = 0;
    options.paddingVertical = m_place == CartPlace::desktop ? 16 : 12;
    // The validator returns no message for whatever is typed, so the field itself rejects nothing.
    auto* input = new CustomInput(
        controller, hint, TextInputAction::done, [](const QString&) { return std::optional<QString> {}; }, options);
    input->setObjectName(fieldName);
    // Field and button share the width 3 to 2: of 500 pixels left after the spacing, the field
    // gets about 300.
    layout->addWidget(input, 3);
    layout->addWidget(button, 2);
    return box;
}

// Works out the visibility of every control first and then applies it. The role is read again each
// time, so a change of user takes effect at the next refresh. For a user who is not a cashier only
// ResetAndClear and Proceed can show.
void CartControlsRows::refresh()
{
    const OrderProvider& order = m_screens.order;
    const bool cashier = LocalDatabase::getUserDetailsWithoutAsync().type.toLower() == u"cashier"_s;
    const bool hasLines = cartHasLines(order);
    const bool points = pointsApplied(order);
    const bool voucher = !order.orderTotalModel.voucher_type.value_or(QString()).isEmpty();
    const bool customerChosen = !m_screens.customers.selectedCustomer.client_id.isEmpty();

    std::array<bool, controlCount> shown {};
    shown[AvailablePoints] = cashier && customerChosen && !points && hasLines;
    // Unlike the entry rows, the two removal buttons do not ask for lines, so points or a voucher
    // can still be taken off an empty cart.
    shown[RemovePoints] = cashier && customerChosen && points;
    // An unknown number of points is read as 1, so the entry is offered; only a reported 0 hides
    // it, while the label with the available points stays.
    shown[PointsEntry]
        = cashier && customerChosen && !points && hasLines && order.loadCartDetails.available_points.value_or(1) != 0;
    shown[RemoveVoucher] = cashier && voucher;
    shown[VoucherEntry] = cashier && !voucher && hasLines;
    shown[ResetAndClear] = hasLines;
    shown[Proceed] = hasLines;

    // All of them at once, in their order, so that the focus goes through them in that order too.
    if (!m_controls[0]) {
        if (std::find(shown.begin(), shown.end(), true) == shown.end())
            return;
        for (int control = 0; control < controlCount; ++control) {
            m_controls[control] = make(static_cast<Control>(control));
            // Hidden explicitly before it joins the layout, so that it does not appear on its own;
            // the last loop shows the ones wanted.
            m_controls[control]->setVisible(false);
            m_layout->addWidget(m_controls[control]);
        }
    }
    if (shown[AvailablePoints]) {
        // The cast relies on make() returning a text label for AvailablePoints.
        static_cast<QLabel*>(m_controls[AvailablePoints])
            ->setText(order.loadCartDetails.available_points_label.value_or(QString()) + u' ');
    }
    for (int control = 0; control < controlCount; ++control)
        m_controls[control]->setVisible(shown[control]);
}
