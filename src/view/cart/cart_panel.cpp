/*
 * Lays out the whole cart in one scrolling column for desktop or phone and keeps it in step with
 * the order. The constructor creates the lasting sections, while the customer and table rows at
 * the top depend on the signed-in role and are replaced when it changes. Each change signal from
 * the order provider leads to queueRefresh, which merges bursts into one later refresh of all
 * sections.
 */
#include "view/cart/cart_panel.h"

#include "model/html_entities.h"
#include "providers/order_provider.h"
#include "providers/table_provider.h"
#include "view/cart/cart_item_widget.h"
#include "view/cart/cart_rows.h"
#include "view/cart/customer_dropdown.h"
#include "view/cart/table_dropdown.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/main_window.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CartPanel::CartPanel(const CartScreens& screens, bool phone, QWidget* parent)
    : QWidget(parent)
    , m_screens(screens)
    , m_phone(phone)
{
    setBackgroundColor(this, Qt::white);
    // A plain QWidget subclass doesn't paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"cartScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content take the width of the viewport; with the horizontal bar off, anything wider
    // would be cut off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll);

    m_content = new QWidget;
    m_content->setObjectName(u"cartContent"_s);
    setBackgroundColor(m_content, Qt::white);
    m_rows = new QVBoxLayout(m_content);
    m_rows->setContentsMargins(phone ? 10 : 20, 15, phone ? 10 : 20, 20);
    m_rows->setSpacing(10);

    OrderProvider& order = screens.order;
    // The list calls this for each row it makes, so both totals are worked out from the line as it
    // is at that moment.
    m_lines = new CartLineList(order, [this](const OnlineCartItem& line, int index) -> QWidget* {
        return new CartItemWidget(line, m_screens.window, index, m_screens.order, m_screens.tables, lineTotalOf(line),
            strikeTotalOf(line), m_phone);
    });
    m_rows->addWidget(m_lines);
    m_totals = new CartTotalsRows(order, phone ? CartPlace::phone : CartPlace::desktop);
    m_rows->addWidget(m_totals);
    m_earnedPoints = textOf(QString(), 16, 600, QColor::fromRgba(cc.labelColor));
    m_earnedPoints->setObjectName(u"earnedPoints"_s);
    m_earnedPoints->setAlignment(Qt::AlignCenter);
    m_earnedPoints->setWordWrap(true);
    m_earnedPoints->setStyleSheet(u"background: #EEEEEE; border-radius: 8px; padding: 8px;"_s);
    m_rows->addWidget(m_earnedPoints);
    // The rule above the available points always shows.
    m_rows->addWidget(dividerCommon());
    m_controls = new CartControlsRows(screens, phone ? CartPlace::phone : CartPlace::desktop);
    m_rows->addWidget(m_controls);
    // Takes up the height left over in a tall window, so the rows stay at the top and aren't
    // spread apart.
    m_rows->addStretch(1);
    m_scroll->setWidget(m_content);

    // A notification can come from inside a handler of a control of the panel: the panel is brought up to
    // date on the next turn of the event loop, once, however many notifications came.
    connect(&order, &OrderProvider::changed, this, &CartPanel::queueRefresh);
    // The first refresh runs directly, so the panel has its role rows and contents before the
    // constructor returns.
    refresh();
}

void CartPanel::queueRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // The panel is the receiver of the queued call, so Qt drops the call if the panel is destroyed
    // first.
    QMetaObject::invokeMethod(this, &CartPanel::refresh, Qt::QueuedConnection);
}

void CartPanel::refresh()
{
    // Cleared before the work starts: a change signalled during the refresh can then queue another
    // one and isn't lost.
    m_refreshQueued = false;
    ++m_builds;
    placeRoleRows(signedInAsWaiter());
    m_lines->refresh();
    m_totals->refresh();
    const QString earned = m_screens.order.loadCartDetails.pts_label_earn.value_or(QString());
    m_earnedPoints->setText(earned);
    m_earnedPoints->setVisible(!earned.isEmpty());
    m_controls->refresh();
}

void CartPanel::placeRoleRows(bool waiter)
{
    // With the role unchanged the existing rows stay, so an ordinary refresh doesn't throw away
    // what the user is doing in them.
    if (m_builtForWaiter == waiter)
        return;
    m_builtForWaiter = waiter;
    for (QWidget* old : {m_customerSelector, m_tableRow}) {
        if (old) {
            // Deletion waits for the event loop, so the old row is hidden at once; otherwise it
            // would show beside its replacement until then.
            old->hide();
            old->deleteLater();
        }
    }
    // A waiter gets no customer selector, and the cleared pointer keeps the next role change from
    // touching the deleted one.
    m_customerSelector = nullptr;
    if (!waiter) {
        m_customerSelector
            = m_phone ? static_cast<QWidget*>(new CustomerDropdownMobile(m_screens)) : new CustomerDropdown(m_screens);
        m_rows->insertWidget(0, m_customerSelector);
    }
    m_tableRow = tableRow(waiter);
    // For a waiter the table row comes first; otherwise it follows the customer selector just
    // inserted at 0. Both land ahead of the lines and of any old row still awaiting deletion.
    m_rows->insertWidget(waiter ? 0 : 1, m_tableRow);
}

QWidget* CartPanel::tableRow(bool waiter)
{
    TableProvider& tables = m_screens.tables;
    // A waiter can choose the table here, while other users get the widget made by cartTableName.
    if (waiter)
        return new TableDropdown(false, m_screens.window, tables, m_screens.order);
    return cartTableName(tables);
}

Cart::Cart(const CartScreens& screens, QWidget* parent)
    : CartPanel(screens, false, parent)
{
    setObjectName(u"Cart"_s);
}

CartMobile::CartMobile(const CartScreens& screens, QWidget* parent)
    : CartPanel(screens, true, parent)
{
    setObjectName(u"CartMobile"_s);
}

// Gives a new screen without a parent, so the caller has to take ownership, and null for a route
// name other than "CartMobile", which the caller must allow for.
QWidget* cartScreen(const CartScreens& screens, const QString& routeName)
{
    if (routeName == u"CartMobile"_s)
        return new CartMobile(screens);
    return nullptr;
}
