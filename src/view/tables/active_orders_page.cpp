/*
 * Shows one of two bodies in a centred white box: the grid of tables, or the cart of the selected
 * table with its totals and buttons. TableProvider::hasSelectedTable decides which. A tap or a
 * button changes the providers or starts a request there, and their changed signals lead back
 * through queueRebuild to rebuild, which makes a new body and drops the old one. The bodies are
 * snapshots, so a provider change without a notification stays unseen until the next rebuild. The
 * desktop and phone forms share this code and differ by m_phone, set once at construction.
 */
#include "view/tables/active_orders_page.h"

#include "model/html_entities.h"
#include "providers/audio_feedback.h"
#include "providers/bottom_bar_provider.h"
#include "providers/order_provider.h"
#include "providers/started_task.h"
#include "providers/table_provider.h"
#include "view/cart/cart_item_widget.h"
#include "view/checkout/table_dialogs.h"
#include "view/common_helper.h"
#include "view/main_window.h"
#include "view/others_helper.h"
#include "view/responsive.h"
#include "view/styles.h"
#include "view/tables/table_grid_view.h"
#include "view/text_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// These are 0xAARRGGBB values with an opaque FF alpha. They go through QColor::fromRgba, which
// keeps the alpha byte.
constexpr QRgb refreshOrange = 0xFFFF5722;
constexpr QRgb changeRed = 0xFFCF0A0A;
constexpr QRgb proceedGreen = 0xFF67C23A;
constexpr QRgb totalLabelColor = 0xFF475467;
constexpr QRgb totalValueColor = 0xFF101828;

// The margins sit inside the returned widget, so a divider 2 high takes 20 + 2 + 20 = 42 pixels of
// the column.
QWidget* spacedDivider()
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 20, 0, 20);
    layout->addWidget(dividerCommon());
    return holder;
}

// Hands back the widget it was given, so a row can be built, named and added to a layout in one
// expression.
QWidget* named(QWidget* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

} // namespace

ActiveOrdersPage::ActiveOrdersPage(const TableScreens& screens, QWidget* parent)
    : ActiveOrdersPage(screens, false, parent)
{
}

// The form is passed down as an argument because the base constructor already builds the first
// body and needs m_phone by then.
ActiveOrdersPageMobile::ActiveOrdersPageMobile(const TableScreens& screens, QWidget* parent)
    : ActiveOrdersPage(screens, true, parent)
{
    // Replaces the name that the base constructor has just set.
    setObjectName(u"ActiveOrdersPageMobile"_s);
}

// Builds the fixed frame: app bar, scroll area and white box. Only the content of m_box changes
// later. The box and its layout must exist before fitBox and rebuild run, as both use them
// unchecked.
ActiveOrdersPage::ActiveOrdersPage(const TableScreens& screens, bool phone, QWidget* parent)
    : SystemBackPage(screens.window, parent)
    , m_screens(screens)
    , m_phone(phone)
{
    setObjectName(u"ActiveOrdersPage"_s);
    setBackgroundColor(this, QColor::fromRgba(cc.borderColor));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CommonHelper().appbarCommon(
        u"Active orders"_s, m_context, screens.connectivity, [this] { onActiveOrdersBackPressed(); }));

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"activeOrdersScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the viewport, which lets the box be centred in it; only the
    // height scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MyCustomScrollBehavior::apply(m_scroll);
    auto* body = new QWidget;
    setBackgroundColor(body, QColor::fromRgba(cc.borderColor));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 30, 0, 40);
    bodyLayout->setSpacing(0);
    m_box = new QWidget;
    m_box->setObjectName(u"activeOrdersBox"_s);
    setBackgroundColor(m_box, Qt::white);
    m_boxLayout = new QVBoxLayout(m_box);
    m_boxLayout->setSpacing(0);
    bodyLayout->addWidget(m_box, 0, Qt::AlignHCenter | Qt::AlignTop);
    // Takes up the spare height, so a short box stays at the top.
    bodyLayout->addStretch(1);
    m_scroll->setWidget(body);
    layout->addWidget(m_scroll, 1);

    // A notification may come from inside a handler of a control of the body: the body is built again on the
    // next turn of the event loop, once, however many notifications came.
    connect(&screens.order, &OrderProvider::changed, this, &ActiveOrdersPage::queueRebuild);
    // The body draws on both providers: the tables and the selection from this one, the cart and
    // its totals from the order provider.
    connect(&screens.tables, &TableProvider::changed, this, &ActiveOrdersPage::queueRebuild);
    fitBox();
    // The first body is built directly, not queued, so content() is set when the constructor
    // returns.
    rebuild();
}

// Null while the cart view is shown, since that body holds no TableGridView.
TableGridView* ActiveOrdersPage::grid() const
{
    return m_content ? m_content->findChild<TableGridView*>() : nullptr;
}

void ActiveOrdersPage::queueRebuild()
{
    // The flag folds a burst into one rebuild: of three notifications in the same turn, the first
    // queues the call and the other two return here.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, &ActiveOrdersPage::rebuild, Qt::QueuedConnection);
}

void ActiveOrdersPage::rebuild()
{
    // Cleared before the building starts, so a notification raised during it queues another
    // rebuild instead of being lost.
    m_rebuildQueued = false;
    // Read before the body is swapped, because the swap changes the scroll range and may move the
    // bar.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    QWidget* old = m_content;
    m_content = m_screens.tables.hasSelectedTable ? cartView() : gridView();
    m_boxLayout->addWidget(m_content);
    m_content->show();
    if (old) {
        // A hidden widget takes no room in the layout, so the two bodies don't stack up while the
        // old one waits for the event loop to delete it.
        old->hide();
        old->deleteLater();
    }
    // The same place in the list once the new body is laid out.
    QPointer<QScrollArea> scroll(m_scroll);
    // The range of the bar is known only after the layout pass, hence the delay. The bar limits
    // the value to its range: 600 becomes 200 if the new body scrolls no further than that.
    QTimer::singleShot(0, m_scroll, [scroll, scrolled] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(scrolled);
    });
}

// Returns a widget without a parent; rebuild hands it to m_boxLayout, which gives it one. The same
// holds for cartView.
QWidget* ActiveOrdersPage::gridView()
{
    auto* view = new QWidget;
    view->setObjectName(u"activeOrdersGrid"_s);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(m_phone ? 30 : 20);

    auto* box = new QWidget;
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setObjectName(u"gridBox"_s);
    // The selector names this one box, so the white background and round corners aren't passed on
    // to the button and the tiles inside.
    box->setStyleSheet(u"#gridBox { background: white; border-radius: 9px; }"_s);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);
    QPushButton* refresh = CommonHelper().buttonPrimaryMobile(
        u"Refresh Tables"_s, [this] { onRefreshTablesPressed(); }, {.bgColor = refreshOrange, .fontsize = 16});
    refresh->setObjectName(u"refreshTablesButton"_s);
    // Wider only where the font's words would be cut at that width.
    refresh->setFixedWidth(std::max(m_phone ? 160 : 150, refresh->sizeHint().width()));
    boxLayout->addWidget(refresh, 0, Qt::AlignRight);
    boxLayout->addSpacing(20);
    // The callbacks capture the page. The grid is a descendant of the page, so it doesn't outlive
    // what they point to.
    boxLayout->addWidget(new TableGridView(
        m_screens.tables, [this](const TableDetailsModel& table) { onActiveTableTap(table); },
        [this](const TableDetailsModel& table) { onFreeTableTap(table); }));
    layout->addWidget(box);
    layout->addSpacing(30);
    return view;
}

// Lays out, from top to bottom, the table's name, the lines, the charges and the buttons. Rows
// without a value are left out rather than shown as zero, apart from the subtotal and the total,
// which appear whenever there are lines.
QWidget* ActiveOrdersPage::cartView()
{
    OrderProvider& order = m_screens.order;
    const TableProvider& tables = m_screens.tables;
    const QString& currency = order.currencySymbol;
    // Not the same as m_phone: this asks the window about its present width, while m_phone is the
    // form the page was made in. The lines and their dividers depend on both.
    const bool phoneWide = m_context.isMobile();
    auto row = [this](const QString& label, const QString& value) {
        return m_phone ? detailsRowMobile(label, value) : detailsRow(label, value);
    };

    auto* view = new QWidget;
    view->setObjectName(u"activeOrdersCart"_s);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* heading = textOf(tables.selectedActiveTableName, 20, 700, QColor::fromRgba(cc.headingColor));
    heading->setObjectName(u"activeTableName"_s);
    // Together with the elision, this keeps a long table name from pushing the cart down: it ends
    // in an ellipsis after two lines.
    heading->setMaxLines(2);
    heading->setElided(true);
    layout->addWidget(heading);
    layout->addWidget(dividerCommon());

    // While the cart loads, the lines are one spinner; the rows below would still be the cart shown before.
    const bool loading = order.isActiveCartLoading;
    // A cart that has no list yet is treated as an empty one, so the code below needs no further
    // check.
    const QList<OnlineCartItem> lines = order.activeCartItems ? *order.activeCartItems : QList<OnlineCartItem> {};
    auto* list = new QWidget;
    list->setObjectName(u"activeLineList"_s);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    if (loading) {
        auto* spinner = OthersHelper().showLoading(QColor::fromRgba(refreshOrange));
        spinner->setObjectName(u"activeCartSpinner"_s);
        listLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    } else {
        for (int i = 0; i < lines.size(); ++i) {
            const OnlineCartItem& line = lines.at(i);
            if (order.isActiveCartDeletionLoading && order.activeCartDeletionIndex == i) {
                auto* spinner = OthersHelper().showLoading(QColor::fromRgba(refreshOrange));
                spinner->setObjectName(u"lineSpinner"_s);
                listLayout->addWidget(spinner, 0, Qt::AlignHCenter);
                continue;
            }
            listLayout->addWidget(new ActiveOrdersCartItemWidget(line, m_context, m_context, i, order, m_screens.tables,
                lineTotalOf(line), strikeTotalOf(line), phoneWide));
            // The desktop form puts dividers between lines but not after the last: three lines get
            // two. The phone form has a spaced divider after a line in a wider window and none at
            // phone width.
            if (!m_phone) {
                if (i + 1 < lines.size())
                    listLayout->addWidget(named(dividerCommon(), u"lineDivider"_s));
            } else if (!phoneWide) {
                listLayout->addWidget(named(spacedDivider(), u"lineDivider"_s));
            }
        }
    }
    layout->addWidget(list);
    layout->addWidget(spacedDivider());

    if (!loading) {
        const OrderTotalModel& totals = order.activeOrderTotalModel;
        const bool hasLines = !lines.isEmpty();
        // An absent voucher type and an empty one both hide the row, so the dereference below is
        // reached only with a value. The amount is written without the currency symbol, unlike the
        // other charges.
        if (!totals.voucher_type.value_or(QString()).isEmpty())
            layout->addWidget(named(row(u"Less Voucher "_s + u'(' + *totals.voucher_type + u')',
                                        amountText(QString(), totals.less_voucher.value_or(0))),
                u"voucherRow"_s));
        // Points are text here, so "none" is either an empty string or exactly "0". With 50 points
        // worth 2.50 and the currency $, the row reads "Points (50)" and "($2.50)".
        const QString& points = order.activeCartDetails.points_apply;
        if (m_phone && !points.isEmpty() && points != u"0"_s)
            layout->addWidget(named(row(u"Points "_s + u'(' + decodeHtmlEntities(points) + u')',
                                        u'(' + currency + order.activeCartDetails.points_amount + u')'),
                u"pointsRow"_s));
        if (hasLines)
            layout->addWidget(
                named(row(u"Subtotal"_s, amountText(currency, totals.subtotal.value_or(0))), u"subtotalRow"_s));
        // An absent charge counts as 0 and hides its row, as for packaging and tax below. These
        // rows don't depend on hasLines.
        if (totals.delivery_charges.value_or(0) > 0)
            layout->addWidget(
                named(row(u"Delivery charge"_s, amountText(currency, *totals.delivery_charges)), u"deliveryRow"_s));
        if (totals.merchant_packaging_charge.value_or(0) > 0)
            layout->addWidget(named(row(u"Packaging charge"_s, amountText(currency, *totals.merchant_packaging_charge)),
                u"packagingRow"_s));
        // Without a label from the totals the row is called "Tax:".
        if (totals.taxable_total.value_or(0) > 0)
            layout->addWidget(
                named(row(totals.tax_label.value_or(u"Tax"_s) + u':', amountText(currency, *totals.taxable_total)),
                    u"taxRow"_s));

        // With no lines there is no total and no button, so an empty cart can be neither moved to
        // another table nor proceeded with from here.
        if (hasLines) {
            layout->addWidget(spacedDivider());
            auto* total = new QWidget;
            total->setObjectName(u"totalRow"_s);
            auto* totalLayout = new QHBoxLayout(total);
            totalLayout->setContentsMargins(0, 0, 0, 0);
            const int size = m_phone ? 18 : 20;
            // The stretch gives the label the spare width and pushes the amount to the right edge.
            totalLayout->addWidget(textOf(u"Total"_s, size, 600, QColor::fromRgba(totalLabelColor)), 1);
            auto* amount
                = textOf(amountText(currency, totals.total.value_or(0)), size, 600, QColor::fromRgba(totalValueColor));
            amount->setObjectName(u"totalAmount"_s);
            totalLayout->addWidget(amount);
            layout->addWidget(total);
            layout->addSpacing(20);

            auto* buttons = new QHBoxLayout;
            buttons->setSpacing(10);
            const CommonHelper helper;
            QPushButton* change = helper.buttonPrimary(
                u"Change Table"_s, [this] { onChangeTablePressed(); }, {.bgColor = changeRed, .paddingVertical = 18});
            change->setObjectName(u"changeTableButton"_s);
            QPushButton* proceed = helper.buttonPrimary(u"Proceed"_s, [this] { onActiveOrdersProceedPressed(); },
                {.bgColor = proceedGreen, .paddingVertical = 18});
            proceed->setObjectName(u"activeProceedButton"_s);
            // Equal stretch makes the two buttons equally wide, whatever their words.
            buttons->addWidget(change, 1);
            buttons->addWidget(proceed, 1);
            layout->addLayout(buttons);
        }
    }
    layout->addSpacing(30);
    return view;
}

// The load is given the window but no table, so the selection is made first. The handler doesn't
// wait for the cart; the body changes when the providers notify.
void ActiveOrdersPage::onActiveTableTap(const TableDetailsModel& table)
{
    m_screens.tables.setTableForActiveOrdersPage(table);
    startAndLogFailure(m_screens.order.loadActiveTableCart(m_context), u"the active table's cart"_s);
}

// Leaves the selection alone, so the grid stays on screen.
void ActiveOrdersPage::onFreeTableTap(const TableDetailsModel&)
{
    m_context.showMsg(u"This table is not an Active Table"_s);
}

void ActiveOrdersPage::onRefreshTablesPressed()
{
    AudioFeedback::playButtonSound();
    // Set before the request starts: while the active tables are loading, the grid draws
    // placeholders in place of its tiles.
    m_screens.tables.changeActiveTableLoadingStatus(true);
    startAndLogFailure(m_screens.tables.getTables(m_context), u"the table lists"_s);
}

void ActiveOrdersPage::onChangeTablePressed()
{
    AudioFeedback::playButtonSound();
    tableChangePopup(m_context, m_screens.tables, m_screens.order, m_screens.tables.selectedActiveTableName);
}

void ActiveOrdersPage::onActiveOrdersProceedPressed()
{
    AudioFeedback::playButtonSound();
    TableProvider& tables = m_screens.tables;
    // The table is handed over before the page is left, so the provider has been told by the time
    // the next page shows.
    tables.setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(tables.selectedActiveTable, m_context);
    if (!m_phone) {
        m_context.pop();
        return;
    }
    // Set without a notification: the new phone frame reads it when it opens.
    if (m_screens.bottomBar)
        m_screens.bottomBar->currentIndex = 1;
    // The result is 1 with or without a bottom bar provider, since currentIndex has just been set
    // to 1.
    const int index = m_screens.bottomBar ? m_screens.bottomBar->currentIndex : 1;
    m_context.replace(
        {u"BottomNavBarMobile"_s, {{u"fetchOnOpen"_s, false}, {u"isFromProced"_s, true}, {u"pageIndex"_s, index}}});
}

void ActiveOrdersPage::onActiveOrdersBackPressed()
{
    AudioFeedback::playButtonSound();
    // With a table selected, back only clears the selection, and the provider's notification
    // brings the grid back. The page closes on the next press.
    if (m_screens.tables.hasSelectedTable) {
        m_screens.tables.changeHasSelectedTableLoadingStatus(false);
        return;
    }
    m_context.pop();
    refreshTablesAfterTheFrame(true);
}

// Follows the same two steps as the back arrow, but doesn't pop: the returned bool tells the
// caller whether the page may close. The refresh is asked not to clear the selection, which is
// already unset on that path.
bool ActiveOrdersPage::onWillPop()
{
    AudioFeedback::playButtonSound();
    if (m_screens.tables.hasSelectedTable) {
        m_screens.tables.changeHasSelectedTableLoadingStatus(false);
        return false;
    }
    refreshTablesAfterTheFrame(false);
    return true;
}

void ActiveOrdersPage::refreshTablesAfterTheFrame(bool clearSelectedTable)
{
    // Runs after the page has gone: it holds on to the provider and the window only.
    QPointer<TableProvider> tables(&m_screens.tables);
    QPointer<MainWindow> window(&m_context);
    // The provider is the timer's context, so the call is dropped if the provider goes first. The
    // window has no such tie and is checked through its QPointer.
    QTimer::singleShot(0, tables, [tables, window, clearSelectedTable] {
        if (!tables || !window)
            return;
        if (clearSelectedTable)
            tables->changeHasSelectedTableLoadingStatus(false);
        startAndLogFailure(tables->getTables(*window), u"the table lists"_s);
    });
}

// Gets presses that no child widget accepted, such as those on empty background, so a tap on a
// button doesn't pass through here.
void ActiveOrdersPage::mousePressEvent(QMouseEvent* event)
{
    if (m_phone)
        clearPrimaryFocus();
    SystemBackPage::mousePressEvent(event);
}

void ActiveOrdersPage::resizeEvent(QResizeEvent* event)
{
    SystemBackPage::resizeEvent(event);
    fitBox();
}

// Sizes the box by form, not by width: a phone page fills the window, a desktop page takes the
// width divided by 1.7, cut to whole pixels. A window 1280 wide gives 752, less 35 on each side,
// so 682 for the content. The page's own width stands in when screenWidth gives nothing above 0.
void ActiveOrdersPage::fitBox()
{
    const double width = screenWidth(this) > 0 ? screenWidth(this) : double(this->width());
    const int side = m_phone ? 25 : 35;
    m_boxLayout->setContentsMargins(side, 0, side, 0);
    m_box->setFixedWidth(int(m_phone ? width : width / 1.7));
}
