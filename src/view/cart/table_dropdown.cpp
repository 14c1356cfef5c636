/*
 * Draws the grey dropdown look and keeps the waiter's table picker in step with the table
 * provider. A provider notification queues refresh, which empties m_slot and puts in a single
 * widget: a spinner, a "No Tables" label or a newly filled combo box. A pick reaches
 * onTableChosen, which first sets the table on the provider and then loads the cart for the id the
 * provider holds.
 */
#include "view/cart/table_dropdown.h"

#include "providers/order_provider.h"
#include "providers/started_task.h"
#include "providers/table_provider.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/others_helper.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb boxGrey = 0xFFF0F1F4;

} // namespace

// Opens its own painter on the widget, so it must be called from that widget's paintEvent, with no
// other painter active on it. The arrow is 12 wide and 6 high: on a widget of 200 by 48 its centre
// is (182, 24), and the line runs from (176, 21) through (182, 27) to (188, 21).
void paintDropdownArrow(QWidget* widget)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(cc.headingColor), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF centre(widget->width() - dropdownArrowBox / 2.0, widget->height() / 2.0);
    QPainterPath chevron;
    chevron.moveTo(centre + QPointF(-6, -3));
    chevron.lineTo(centre + QPointF(0, 3));
    chevron.lineTo(centre + QPointF(6, -3));
    painter.drawPath(chevron);
}

// The right padding and the drop-down area are both dropdownArrowBox wide, so a long table name
// ends before the arrow, and the arrow sits in the middle of that area.
TableChoiceBox::TableChoiceBox(QWidget* parent)
    : QComboBox(parent)
{
    setMinimumHeight(48);
    setCursor(Qt::PointingHandCursor);
    // The style's own arrow is left out; paintEvent draws the rounded one.
    setStyleSheet(u"QComboBox { background: %1; border: none; border-radius: 6px; padding: 4px %2px 4px 14px;"
                  " font-size: 17px; color: %3; }"
                  " QComboBox::drop-down { border: none; width: %2px; }"
                  " QComboBox::down-arrow { image: none; width: 0; height: 0; }"
                  " QComboBox QAbstractItemView { background: white; font-size: 17px; }"_s.arg(
                      cssColor(boxGrey), QString::number(dropdownArrowBox), cssColor(cc.headingColor)));
}

void TableChoiceBox::paintEvent(QPaintEvent* event)
{
    // The base class paints first because its background would cover an arrow drawn before it.
    QComboBox::paintEvent(event);
    paintDropdownArrow(this);
}

TableDropdown::TableDropdown(
    bool isActiveOrdersDropdown, Ui& context, TableProvider& tables, OrderProvider& order, QWidget* parent)
    : QWidget(parent)
    , isActiveOrdersDropdown(isActiveOrdersDropdown)
    , m_context(context)
    , m_tables(tables)
    , m_order(order)
{
    setObjectName(u"TableDropdown"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CommonHelper().labelCommon(u"Table"_s));
    // A layout of its own lets refresh replace the control without touching the caption above or
    // the gap below.
    m_slot = new QVBoxLayout;
    m_slot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_slot);
    layout->addSpacing(21);
    // The dropdown may be the control whose choice notified: it is replaced on the next turn.
    connect(&tables, &TableProvider::changed, this, [this] {
        QMetaObject::invokeMethod(this, &TableDropdown::refresh, Qt::QueuedConnection);
    });
    refresh();
}

QComboBox* TableDropdown::selector() const
{
    return findChild<QComboBox*>(u"tableSelector"_s);
}

// Loading is tested before the empty list, so a list that is still being fetched shows the spinner
// and not "No Tables".
void TableDropdown::refresh()
{
    // takeAt gives null once the slot is empty, which ends the loop; on the first call that is at
    // once. It also hands over the layout item, so the item is deleted here. The widget is hidden
    // now and deleted later, since it would otherwise stay on screen until the event loop runs.
    while (QLayoutItem* item = m_slot->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (m_tables.isLoadingInactiveTables) {
        auto* spinner = OthersHelper().showLoading(QColor::fromRgba(cc.primaryColor));
        spinner->setObjectName(u"tableSpinner"_s);
        m_slot->addWidget(spinner, 0, Qt::AlignLeft);
        return;
    }
    if (m_tables.inactiveCartTables.isEmpty()) {
        auto* none = textOf(u"No Tables"_s, 17, 400, QColor::fromRgba(cc.headingColor));
        none->setObjectName(u"noTables"_s);
        m_slot->addWidget(none);
        return;
    }
    auto* box = new TableChoiceBox;
    box->setObjectName(u"tableSelector"_s);
    // Each entry carries its table's id: two tables may share a name.
    for (const TableDetailsModel& table : m_tables.inactiveCartTables)
        box->addItem(table.name, table.id);
    // The chosen table's entry, or none when the list no longer holds it.
    int current = -1;
    // Id and name must both match, and the first match ends the loop. With entries ("4", "Bar")
    // and ("7", "Bar") and the second one selected, the name alone would stop at 0; the id leads
    // to 1.
    for (int i = 0; i < box->count() && current < 0; ++i) {
        if (box->itemData(i).toString() == m_tables.selectedInactiveTable.id
            && box->itemText(i) == m_tables.selectedInactiveTableName)
            current = i;
    }
    // The combo box selects entry 0 by itself when the first item is added, so -1 has to be set
    // explicitly to show that no table is chosen.
    box->setCurrentIndex(current);
    // activated, not a change of the index: the table already chosen can be chosen again.
    connect(box, &QComboBox::activated, this, [this, box](int index) {
        // Only the id and name are filled in, as the entry holds nothing else of the table. They
        // are copied to a local record, which does not depend on the box staying alive.
        TableDetailsModel table;
        table.id = box->itemData(index).toString();
        table.name = box->itemText(index);
        onTableChosen(table);
    });
    m_slot->addWidget(box);
}

// setTable comes first because the options take their id from the provider; the other way round,
// the cart of the previous table would be loaded.
void TableDropdown::onTableChosen(const TableDetailsModel& table)
{
    m_tables.setTable(table);
    LoadCartOptions options;
    options.tableNo = m_tables.selectedInactiveTable.id;
    startAndLogFailure(m_order.loadCart(m_context, options), u"the cart reload"_s);
}
