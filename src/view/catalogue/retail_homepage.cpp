/*
 * Lays out the retail home as a top bar, a working area and a bottom bar, and starts the loads
 * that fill them. The page builds its widgets and connects to the order before it starts any load,
 * so a change made by a load reaches the panes. Changes of the order are gathered into one queued
 * refresh of the totals and controls. Heights and widths follow the screen's size and are set
 * again at each resize. The page keeps the handles of its two subscriptions and ends both when it
 * is destroyed.
 */
#include "view/catalogue/retail_homepage.h"

#include "providers/audio_feedback.h"
#include "providers/cat_item_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/printer_provider.h"
#include "providers/started_task.h"
#include "providers/table_provider.h"
#include "view/cart/add_customer.h"
#include "view/cart/cart_rows.h"
#include "view/cart/customer_dropdown.h"
#include "view/cart/retail_cart.h"
#include "view/cart/retail_customer_panel.h"
#include "view/catalogue/catalogue_screens.h"
#include "view/catalogue/homepage.h"
#include "view/catalogue/retail_search.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/main_window.h"
#include "view/online_offline_status.h"
#include "view/responsive.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb tileGrey = 0xFF757575;

// Picks out what the cart's widgets need, in the order CartScreens takes them.
CartScreens cartScreensOf(const CatalogueScreens& screens)
{
    return {screens.window, screens.order, screens.tables, screens.customers, screens.printer, screens.connectivity};
}

// The style rule selects by object name, so the grey background stays off the widgets inside the
// tile; a plain QWidget paints such a background only with WA_StyledBackground set. The name must
// therefore be a valid style sheet id and differ from the names of the tile's children.
QWidget* greyTile(const QString& name)
{
    auto* tile = new QWidget;
    tile->setObjectName(name);
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(u"#%1 { background: %2; border-radius: 6px; }"_s.arg(name, cssColor(tileGrey)));
    return tile;
}

// A pane of the bottom bar: it scrolls when its rows are taller than the bar.
QScrollArea* barPane(QWidget* rows)
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    auto* holder = new QWidget;
    holder->setStyleSheet(u"background: transparent;"_s);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(20, 12, 20, 12);
    layout->addWidget(rows);
    // Rows shorter than the bar stay at its top instead of spreading over its height.
    layout->addStretch(1);
    scroll->setWidget(holder);
    // With the holder, the scroll area and the viewport all unfilled, the bar's own black shows
    // behind the rows.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace

// The search pane and the cart are made without a parent; the layouts they are added to give them
// one. The cart goes into the region the search pane keeps free for it, which lets the pane lay
// its results over the cart.
RetailHomeProducts::RetailHomeProducts(const CatalogueScreens& screens, const CartScreens& cartScreens, QWidget* parent)
    : QWidget(parent)
    , m_cartScreens(cartScreens)
    , m_search(new RetailSearchPane(screens))
    , m_cart(new RetailCart(cartScreens))
{
    setObjectName(u"RetailHomeProducts"_s);
    setBackgroundColor(this, Qt::white);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* cartLayout = new QVBoxLayout(m_search->cartRegion());
    cartLayout->setContentsMargins(0, 0, 0, 0);
    cartLayout->addWidget(m_cart);
    row->addWidget(m_search, 1);

    m_right = new QWidget;
    m_right->setObjectName(u"retailCustomerArea"_s);
    setBackgroundColor(m_right, Qt::white);
    auto* right = new QVBoxLayout(m_right);
    right->setContentsMargins(0, 20, 20, 20);
    right->setSpacing(10);

    m_addTile = greyTile(u"retailAddCustomerTile"_s);
    auto* tile = new QVBoxLayout(m_addTile);
    tile->setSpacing(6);
    tile->addStretch(1);
    auto* add = new QToolButton;
    add->setObjectName(u"retailAddCustomerButton"_s);
    add->setIcon(addPersonIcon());
    add->setIconSize(QSize(36, 36));
    add->setFixedSize(60, 60);
    // Pressing the button leaves the keyboard focus where it was.
    add->setFocusPolicy(Qt::NoFocus);
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(
        u"QToolButton { background: %1; border: none; border-radius: 7px; }"_s.arg(cssColor(cc.primaryColor)));
    connect(add, &QToolButton::clicked, this, &RetailHomeProducts::onRetailAddCustomerPressed);
    tile->addWidget(add, 0, Qt::AlignHCenter);
    TextLabel* label = textOf(u"Add Customer"_s, 28, 600, Qt::white);
    label->setAlignment(Qt::AlignHCenter);
    tile->addWidget(label);
    tile->addStretch(1);
    right->addWidget(m_addTile);

    m_customerTile = greyTile(u"retailCustomerTile"_s);
    auto* panelLayout = new QVBoxLayout(m_customerTile);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_customers = new RetailCustomerPanel(cartScreens);
    panelLayout->addWidget(m_customers);
    right->addWidget(m_customerTile);
    // Both tiles have fixed heights, so the stretch takes what is left and keeps them at the top.
    right->addStretch(1);
    row->addWidget(m_right);
}

void RetailHomeProducts::onRetailAddCustomerPressed()
{
    AudioFeedback::playButtonSound();
    AddCustomer::open(m_cartScreens, false);
}

void RetailHomeProducts::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The sizes come from the screen, not from this widget. On a screen of 1200 by 800 the search
    // pane is 800 wide and the customer area 375, and the tiles are 160 and 307 high. With no
    // usable screen size the last sizes stay.
    const double width = screenWidth(this);
    const double height = screenHeight(this);
    if (width <= 0 || height <= 0)
        return;
    m_search->setFixedWidth(int(width * 2 / 3));
    m_right->setFixedWidth(int(width / 3.2));
    m_addTile->setFixedHeight(int(height / 5));
    m_customerTile->setFixedHeight(int(height / 2.6));
}

// The page keeps its own CartScreens, made before the child widgets because they are built from
// it. The loads are started one after another without waiting for their results, so the page can
// show before any of them is done.
RetailHomepage::RetailHomepage(const CatalogueScreens& screens, bool fetchOnOpen, QWidget* parent)
    : QWidget(parent)
    , fetchOnOpen(fetchOnOpen)
    , m_cartScreens(cartScreensOf(screens))
{
    setObjectName(u"RetailHomepage"_s);
    setBackgroundColor(this, Qt::white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_topBar = new QWidget;
    m_topBar->setObjectName(u"retailTopBar"_s);
    setBackgroundColor(m_topBar, Qt::white);
    auto* bar = new QHBoxLayout(m_topBar);
    bar->setContentsMargins(15, 0, 15, 0);
    QToolButton* menu = homeMenuButton(this, [this] { emit menuRequested(); });
    auto* badge = new OnlineOfflineStatus(screens.connectivity, &screens.window, true);
    // The two ends take the same width, so the label sits in the middle.
    auto* left = new QWidget;
    auto* leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(0, 0, 0, 0);
    leftRow->addWidget(menu);
    leftRow->addStretch(1);
    bar->addWidget(left, 1);
    TextLabel* title = textOf(u"Retail Mode"_s, 24, 700, QColor::fromRgba(cc.dangerColor));
    title->setObjectName(u"retailModeLabel"_s);
    title->setAlignment(Qt::AlignCenter);
    bar->addWidget(title, 0, Qt::AlignVCenter);
    auto* right = new QWidget;
    auto* rightRow = new QHBoxLayout(right);
    rightRow->setContentsMargins(0, 0, 0, 0);
    rightRow->addStretch(1);
    rightRow->addWidget(badge);
    bar->addWidget(right, 1);
    layout->addWidget(m_topBar);
    layout->addWidget(dividerCommon());

    m_products = new RetailHomeProducts(screens, m_cartScreens);
    layout->addWidget(m_products, 1);

    m_bottomBar = new QWidget;
    m_bottomBar->setObjectName(u"retailBottomBar"_s);
    setBackgroundColor(m_bottomBar, Qt::black);
    auto* panes = new QHBoxLayout(m_bottomBar);
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    m_totals = new CartTotalsRows(screens.order, CartPlace::retail);
    m_controls = new CartControlsRows(m_cartScreens, CartPlace::retail);
    panes->addWidget(barPane(m_totals), 1);
    panes->addWidget(barPane(m_controls), 1);
    layout->addWidget(m_bottomBar);

    // An order can change several times in one turn of the event loop. The first change queues a
    // refresh and the flag turns the others away, so five changes in a turn cost one refresh,
    // which reads the order as it stands after them.
    connect(&screens.order, &OrderProvider::changed, this, [this] {
        if (m_refreshQueued)
            return;
        m_refreshQueued = true;
        // Queued on this object, the call is dropped if the page is destroyed before its turn
        // comes.
        QMetaObject::invokeMethod(this, &RetailHomepage::refreshPanes, Qt::QueuedConnection);
    });

    // Whenever it opens, whatever fetchOnOpen says.
    startAndLogFailure(screens.tables.getTables(screens.window), u"the table lists"_s);
    startAndLogFailure(screens.customers.getMerchantInfo(screens.window), u"the merchant info"_s);
    startAndLogFailure(screens.order.getPaymentOptionsList(screens.window, true), u"the payment options"_s);
    startAndLogFailure(screens.order.loadCart(screens.window), u"the cart"_s);
    startAndLogFailure(screens.catalogue.getCategories(screens.window), u"the categories"_s);
    // Both handles are kept for the destructor, which needs them to end these subscriptions and no
    // others.
    m_connectivitySubscription = screens.connectivity.subscribeListener();
    m_bluetoothStatusSubscription = screens.printer.bluetoothStreamInitializer();
}

RetailHomepage::~RetailHomepage()
{
    // Only this home's own subscription ends: the home that replaced it subscribed before this one went.
    QObject::disconnect(m_connectivitySubscription);
    QObject::disconnect(m_bluetoothStatusSubscription);
}

RetailSearchPane* RetailHomepage::searchPane() const
{
    return m_products->searchPane();
}

QWidget* RetailHomepage::customerArea() const
{
    return m_products->customerPanel();
}

void RetailHomepage::refreshPanes()
{
    // Lowered before the panes refresh, so a change that arrives while they do queues another
    // refresh instead of being lost.
    m_refreshQueued = false;
    m_totals->refresh();
    m_controls->refresh();
}

void RetailHomepage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const double height = screenHeight(this);
    if (height <= 0)
        return;
    // A screen 800 high gives a top bar of 57 and a bottom bar of 200. At 600 a fourteenth would
    // be 42, so the lower limit of 48 applies.
    m_topBar->setFixedHeight(std::max(48, int(height / 14)));
    m_bottomBar->setFixedHeight(int(height / 4));
}

void RetailHomepage::mousePressEvent(QMouseEvent* event)
{
    // A press that no control takes clears the focus; the scanner field gets it back by a tap.
    clearPrimaryFocus();
    // The base handler leaves the press ignored, so it can still go on to a parent widget.
    QWidget::mousePressEvent(event);
}
