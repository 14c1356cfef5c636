/*
 * Builds the phone home frame as an app bar, a body and a tab bar, and shows one page at a time in
 * the body. The selected tab is kept in BottomBarProvider: a tap only passes the new index there,
 * and the provider's changed signal runs showTab, which swaps the page, recolours the tabs and
 * refreshes the cart badge. Pages, start loads and the cart count come from PhoneFrameHooks, whose
 * functions may be empty and are tested before each call. The connectivity and bluetooth
 * subscriptions are held as connections and cut in the destructor.
 */
#include "view/menu/bottom_nav_bar_mobile.h"

#include "providers/bottom_bar_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/printer_provider.h"
#include "view/common_helper.h"
#include "view/main_window.h"
#include "view/online_offline_status.h"
#include "view/segmented_toggle.h"
#include "view/styles.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Zero and below give an empty string, which refreshCartBadge takes as the sign to hide the badge:
// 3 gives "3", while 0 and -1 give nothing.
QString cartBadgeText(int lines)
{
    return lines > 0 ? QString::number(lines) : QString();
}

// The tab buttons and the badge must exist before showTab runs near the end, since it reaches them
// through refreshCartBadge and placeCartBadge. The page shown first follows the provider's
// currentIndex, not pageIndex.
BottomNavBarMobile::BottomNavBarMobile(MainWindow& context, BottomBarProvider& bottomBar,
    ConnectivityProvider& connectivity, PrinterProvider& printer, SharedPrefHelper& prefs, PhoneFrameHooks hooks,
    bool fetch, bool fromProced, int index, QWidget* parent)
    : QWidget(parent)
    , fetchOnOpen(fetch)
    , isFromProced(fromProced)
    , pageIndex(index)
    , m_context(context)
    , m_bottomBar(bottomBar)
    , m_connectivity(connectivity)
    , m_prefs(prefs)
    , m_hooks(std::move(hooks))
{
    setObjectName(u"BottomNavBarMobile"_s);
    qDebug().noquote() << u"phone frame: isFromProced %1, pageIndex %2"_s.arg(isFromProced).arg(pageIndex);
    const CommonHelper helper;
    setBackgroundColor(this, Qt::white);

    // This order is shared with tabDefs below and the icon list in showTab: 0 is home, 1 is the
    // cart. The badge code relies on the cart being 1, so a new tab has to be added in all three
    // places.
    m_pages = {{u"HomeProductsMobile"_s, {}}, {u"CartMobile"_s, {}}};
    if (fetchOnOpen && m_hooks.startLoads)
        m_hooks.startLoads();
    m_bluetoothStatusSubscription = printer.bluetoothStreamInitializer();
    // The frame's own listener. It is ended with the frame, so frames opened one after another do not pile up
    // listeners that reach a frame that is gone.
    m_connectivitySubscription = connectivity.subscribe([this](ConnectivityResult result) {
        // Any result other than None counts as connected.
        m_connectivity.changeConnectivityStatus(result != ConnectivityResult::None);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(u"phoneAppBar"_s);
    bar->setFixedHeight(70);
    setBackgroundColor(bar, Qt::white);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 8, 0);
    m_menuButton = new QToolButton;
    m_menuButton->setObjectName(u"menuButton"_s);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setIcon(
        QIcon(tintedIcon(u":/assets/icons/menu.svg"_s, QColor::fromRgba(helper.cc.headingColor), 24)));
    m_menuButton->setIconSize({24, 24});
    // The drawer gets its own copy of the menu hooks and becomes a child of the window, so it is
    // not tied to the lifetime of this frame.
    connect(m_menuButton, &QToolButton::clicked, this,
        [this] { SidebarDrawer::open<SidebarDrawerMobile>(m_context, m_connectivity, m_prefs, m_hooks.menu); });
    barLayout->addWidget(m_menuButton);
    barLayout->addStretch(1);
    barLayout->addWidget(new OnlineOfflineStatusMobile(connectivity, context));
    layout->addWidget(bar);

    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the page all the height the two fixed bars leave: a frame 640 high
    // has 640 - 70 - 58 = 512 for it.
    layout->addLayout(m_body, 1);

    auto* tabs = new QWidget;
    tabs->setObjectName(u"phoneTabBar"_s);
    tabs->setFixedHeight(58);
    setBackgroundColor(tabs, Qt::white);
    auto* tabsLayout = new QHBoxLayout(tabs);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    const QList<std::tuple<QString, QString, int>> tabDefs
        = {{u"Home"_s, u":/assets/icons/house.svg"_s, 20}, {u"Cart"_s, u":/assets/icons/cart.svg"_s, 22}};
    for (int i = 0; i < tabDefs.size(); ++i) {
        auto* button = new QToolButton;
        button->setObjectName(u"tab"_s + std::get<0>(tabDefs.at(i)));
        button->setText(std::get<0>(tabDefs.at(i)));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setIconSize({std::get<2>(tabDefs.at(i)), std::get<2>(tabDefs.at(i))});
        button->setFont(fontOf(12));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(button, &QToolButton::clicked, this, [this, i] { tapTab(i); });
        tabsLayout->addWidget(button);
        m_tabs << button;
    }
    // A child of the cart tab but in no layout, so its position is in the tab's coordinates and
    // has to be set by hand in placeCartBadge.
    m_badge = new QLabel(m_tabs.at(1));
    m_badge->setObjectName(u"cartBadge"_s);
    m_badge->setFixedSize(13, 13);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFont(fontOf(9));
    m_badge->setStyleSheet(u"QLabel { background: %1; color: white; border-radius: 6px; }"_s.arg(
        QColor::fromRgba(helper.cc.primaryColor).name()));
    // The tab gets its width only when the frame is laid out, and a new one at every resize.
    m_tabs.at(1)->installEventFilter(this);
    layout->addWidget(tabs);

    connect(&m_bottomBar, &BottomBarProvider::changed, this, &BottomNavBarMobile::showTab);
    showTab();
    refreshCartBadge();
}

BottomNavBarMobile::~BottomNavBarMobile()
{
    QObject::disconnect(m_connectivitySubscription);
    QObject::disconnect(m_bluetoothStatusSubscription);
}

QToolButton* BottomNavBarMobile::tab(int index) const
{
    return m_tabs.value(index);
}

// Without a cartLineCount hook the count is taken as 0 and the badge is hidden.
void BottomNavBarMobile::refreshCartBadge()
{
    const QString text = cartBadgeText(m_hooks.cartLineCount ? m_hooks.cartLineCount() : 0);
    m_badge->setText(text);
    m_badge->setVisible(!text.isEmpty());
    placeCartBadge();
}

void BottomNavBarMobile::placeCartBadge()
{
    // At the top right of the cart icon, which stands in the middle of its tab.
    QToolButton* cart = m_tabs.at(1);
    // In a tab 180 wide the badge starts at x = 96. The icon is 22 wide and reaches 11 right of
    // the middle, so the badge overlaps its edge by 5.
    m_badge->move(cart->width() / 2 + 6, 4);
    m_badge->raise();
}

bool BottomNavBarMobile::eventFilter(QObject* watched, QEvent* event)
{
    // value() gives nullptr rather than failing if the tab list is too short. The event is only
    // observed here and still goes on to the button.
    if (watched == m_tabs.value(1) && event->type() == QEvent::Resize)
        placeCartBadge();
    return QWidget::eventFilter(watched, event);
}

void BottomNavBarMobile::showTab()
{
    // An index outside the tabs is pulled to the nearest one: -1 shows home, 5 shows the cart.
    const int index = std::clamp(m_bottomBar.currentIndex, 0, int(m_pages.size()) - 1);
    // Only the selected page exists: coming back to a tab builds it afresh.
    if (m_page) {
        // deleteLater keeps the old page alive until control is back in the event loop, as the tab
        // change may have started inside one of its own handlers. Hiding it first frees its place
        // in the layout at once.
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = m_hooks.makePage ? m_hooks.makePage(m_pages.at(index)) : new QWidget;
    m_body->addWidget(m_page);
    const CommonHelper helper;
    for (int i = 0; i < m_tabs.size(); ++i) {
        const QColor color = i == index ? QColor::fromRgba(helper.cc.primaryColor) : QColor(158, 158, 158, 128);
        const QStringList icons = {u":/assets/icons/house.svg"_s, u":/assets/icons/cart.svg"_s};
        m_tabs.at(i)->setIcon(QIcon(tintedIcon(icons.at(i), color, 24)));
        // HexArgb keeps the alpha of the unselected grey, giving #809e9e9e; the plain name() would
        // drop it and make the text opaque.
        m_tabs.at(i)->setStyleSheet(u"QToolButton { color: %1; border: none; }"_s.arg(color.name(QColor::HexArgb)));
    }
    refreshCartBadge();
}

// The search is stopped before the index changes, while the old page still stands. showTab is not
// called here; it follows from the provider's changed signal.
void BottomNavBarMobile::tapTab(int index)
{
    if (m_hooks.stopSearching)
        m_hooks.stopSearching();
    m_bottomBar.updateCurrentIndex(index);
}

// Receives presses that no child widget has accepted, so a tap on an empty area takes the keyboard
// focus out of a text field.
void BottomNavBarMobile::mousePressEvent(QMouseEvent* event)
{
    clearPrimaryFocus();
    QWidget::mousePressEvent(event);
}
