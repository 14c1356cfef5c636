/*
 * Builds the side menu as a dimmed cover over the whole window with a white panel at its left, and
 * carries out what its entries stand for. open() makes the drawer and calls showOver, which
 * installs the event filters, sizes the menu and shows it; a tapped row then goes through tap(),
 * which mostly closes the menu, starts a load and changes the route. Closing only hides the drawer
 * and schedules its deletion, so work that runs later holds the window or copies of the hooks
 * instead of the drawer. The constructor's phone flag selects sizes, texts and routes for both
 * menu classes.
 */
#include "view/menu/sidebar_drawer.h"

#include "data/local_database.h"
#include "providers/audio_feedback.h"
#include "providers/connectivity_provider.h"
#include "providers/started_task.h"
#include "view/common_helper.h"
#include "view/main_window.h"
#include "view/segmented_toggle.h"
#include "view/settings/profile_page.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The result is as long as the key: "ABCDEFGH" becomes four bullets and "EFGH", "ABCD" becomes
// four bullets, and an empty key stays empty.
QString maskMerchantKey(const QString& key)
{
    const qsizetype shown = key.size() > 4 ? 4 : 0;
    return QString(key.size() - shown, QChar(0x2022)) + key.right(shown);
}

// The role is compared in lower case, so "Waiter" counts too. A waiter keeps "Active orders" even
// in retail mode but gets no mode switch. A cashier on the desktop in retail mode gets Profile,
// the layout entry, All orders, Add table, "Switch to Hospitality Mode" and Settings.
QList<MenuEntryRow> menuEntries(bool phoneMenu, bool isRetailMode, const QString& userType, bool isOnMaxHomePage)
{
    const bool waiter = userType.toLower() == u"waiter"_s;
    QList<MenuEntryRow> rows;
    rows << MenuEntryRow {MenuEntry::Profile, u"Profile"_s};
    // The text names the layout a tap leads to, not the one in use.
    rows << MenuEntryRow {MenuEntry::Layout, isOnMaxHomePage ? u"Home"_s : (phoneMenu ? u"Max Home"_s : u"Max home"_s)};
    if (!isRetailMode || waiter)
        rows << MenuEntryRow {MenuEntry::ActiveOrders, u"Active orders"_s};
    rows << MenuEntryRow {MenuEntry::AllOrders, u"All orders"_s};
    rows << MenuEntryRow {MenuEntry::AddTable, u"Add table"_s};
    if (!phoneMenu && !waiter)
        rows << MenuEntryRow {
            MenuEntry::ModeSwitch, isRetailMode ? u"Switch to Hospitality Mode"_s : u"Switch to Retail Mode"_s};
    rows << MenuEntryRow {MenuEntry::Settings, u"Settings"_s};
    return rows;
}

SidebarMenuItem::SidebarMenuItem(
    const QColor& bgColor, const QString& text, const QString& icon, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_bgColor(bgColor)
    , m_text(text)
    , m_onTap(std::move(onTap))
{
    setObjectName(u"SidebarMenuItem"_s);
    setCursor(Qt::PointingHandCursor);
    const CommonHelper helper;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(24);
    auto* image = new QLabel;
    image->setPixmap(tintedIcon(icon, QColor::fromRgba(helper.cc.primaryColor), 24));
    layout->addWidget(image);
    auto* label = textOf(text, 18, 400, QColor::fromRgba(helper.cc.headingColor));
    label->setMaxLines(1);
    layout->addWidget(label, 1, Qt::AlignVCenter);
    setMinimumHeight(56);
}

// The tap counts on release and only inside the row, so a press can be taken back by dragging off
// it. The callback comes last because it may close the drawer that owns this row; the deletion is
// deferred, so the row outlives the call.
void SidebarMenuItem::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_onTap();
}

// The separator is the row's lowest pixel line, painted over the background: y = 55 in a row 56
// high.
void SidebarMenuItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_bgColor);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(CommonHelper().cc.borderColor));
}

SidebarDrawer::SidebarDrawer(
    MainWindow& context, ConnectivityProvider& connectivity, SharedPrefHelper& prefs, MenuHooks hooks, QWidget* parent)
    : SidebarDrawer(context, connectivity, prefs, std::move(hooks), false, parent)
{
}

// Without a parent the drawer belongs to the window, which is how open() creates it. The object
// name has to be set before the style sheet, which is built from it.
SidebarDrawer::SidebarDrawer(MainWindow& context, ConnectivityProvider& connectivity, SharedPrefHelper& prefs,
    MenuHooks hooks, bool phone, QWidget* parent)
    : QWidget(parent ? parent : &context)
    , m_context(context)
    , m_connectivity(connectivity)
    , m_prefs(prefs)
    , m_hooks(std::move(hooks))
    , m_phone(phone)
{
    setObjectName(phone ? u"SidebarDrawerMobile"_s : u"SidebarDrawer"_s);
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // selector by object name keeps the dim colour off the child widgets; alpha 138 of 255 is the
    // same 54 per cent as the popups' default cover.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#%1 { background: rgba(0, 0, 0, 138); }"_s.arg(objectName()));
    build();
}

// removeEventFilter ignores a filter that was never installed, so a drawer destroyed without
// showOver is fine here too.
SidebarDrawer::~SidebarDrawer()
{
    m_context.removeEventFilter(this);
    qApp->removeEventFilter(this);
}

SidebarDrawerMobile::SidebarDrawerMobile(
    MainWindow& context, ConnectivityProvider& connectivity, SharedPrefHelper& prefs, MenuHooks hooks, QWidget* parent)
    : SidebarDrawer(context, connectivity, prefs, std::move(hooks), true, parent)
{
}

// User, key, mode and layout are read once, so a change in them shows only in the next menu
// opened. The logout button alone follows its provider while the menu is open.
void SidebarDrawer::build()
{
    const CommonHelper helper;
    const UserDetailsModel user = LocalDatabase::getUserDetailsWithoutAsync();
    m_panel = new QWidget(this);
    m_panel->setObjectName(u"drawerPanel"_s);
    setBackgroundColor(m_panel, Qt::white);
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    setBackgroundColor(content, Qt::white);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName(u"drawerHeader"_s);
    setBackgroundColor(header, QColor::fromRgba(helper.cc.primaryColor));
    header->setFixedHeight(m_phone ? 250 : 220);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 24, 16, 16);
    headerLayout->setSpacing(8);
    auto* circle = new QLabel(avatarInitial(user.name));
    circle->setObjectName(u"drawerAvatar"_s);
    circle->setFixedSize(72, 72);
    circle->setAlignment(Qt::AlignCenter);
    circle->setFont(fontOf(42));
    circle->setStyleSheet(u"QLabel { background: white; color: #9E9E9E; border-radius: 36px; }"_s);
    headerLayout->addWidget(circle);
    m_name = user.name;
    auto* name = textOf(user.name, m_phone ? 18 : 23, 600, Qt::white);
    name->setObjectName(u"drawerName"_s);
    name->setMaxLines(1);
    name->setElided(true);
    headerLayout->addWidget(name);
    // The whole line is kept for headerKey(), since the label may show it cut short. Only the
    // masked form of the key is stored.
    m_keyLine = (m_phone ? u"Merchant key : "_s : u"Merchant key: "_s)
        + maskMerchantKey(LocalDatabase::getMerchantKeyWithoutAsync());
    auto* key = textOf(m_keyLine, m_phone ? 18 : 17, 400, Qt::white);
    key->setObjectName(u"drawerMerchantKey"_s);
    key->setMaxLines(m_phone ? 2 : 1);
    key->setElided(true);
    headerLayout->addWidget(key);
    headerLayout->addStretch(1);
    layout->addWidget(header);

    const QHash<MenuEntry, QString> icons = {{MenuEntry::Profile, u":/assets/icons/person.svg"_s},
        {MenuEntry::Layout, u":/assets/icons/house.svg"_s},
        {MenuEntry::ActiveOrders, u":/assets/icons/restaurant.svg"_s},
        {MenuEntry::AllOrders, u":/assets/icons/scroll.svg"_s}, {MenuEntry::AddTable, u":/assets/icons/table.svg"_s},
        {MenuEntry::ModeSwitch, u":/assets/icons/tag.svg"_s}, {MenuEntry::Settings, u":/assets/icons/gear.svg"_s}};
    const auto rows
        = menuEntries(m_phone, LocalDatabase::getIsRetailMode(), user.type, LocalDatabase::getIsOnMaxHomePage());
    for (const MenuEntryRow& row : rows) {
        const QColor color = row.entry == MenuEntry::ActiveOrders ? QColor::fromRgba(0xFF8BC34A) : QColor(Qt::white);
        // The entry is copied into the callback because row is a reference that ends with the loop
        // pass.
        layout->addWidget(
            new SidebarMenuItem(color, row.text, icons.value(row.entry), [this, entry = row.entry] { tap(entry); }));
    }

    auto* logoutArea = new QWidget;
    auto* logoutLayout = new QVBoxLayout(logoutArea);
    logoutLayout->setContentsMargins(16, 25, 16, 16);
    m_logout = m_phone ? helper.buttonPrimaryMobile(u"Logout"_s, [this] { signOut(); }, {.paddingVertical = 18})
                       : helper.buttonPrimary(u"Logout"_s, [this] { signOut(); }, {.paddingVertical = 18});
    m_logout->setObjectName(u"logoutButton"_s);
    logoutLayout->addWidget(m_logout, 0, m_phone ? Qt::AlignHCenter : Qt::Alignment());
    layout->addWidget(logoutArea);
    layout->addStretch(1);
    // Set only after the button has been put into its layout: a widget without a parent would open
    // as a window of its own when made visible. The connection below uses the button as its
    // context and so ends with it.
    m_logout->setVisible(m_connectivity.isOnline);
    connect(&m_connectivity, &ConnectivityProvider::changed, m_logout,
        [this] { m_logout->setVisible(m_connectivity.isOnline); });

    scroll->setWidget(content);
    panelLayout->addWidget(scroll);
}

QList<SidebarMenuItem*> SidebarDrawer::items() const
{
    return findChildren<SidebarMenuItem*>();
}

// The filter on the window follows its resizes, the one on the application sees Escape wherever
// the focus is. The geometry is set before show(), so the menu does not appear first at a wrong
// size.
void SidebarDrawer::showOver()
{
    m_context.installEventFilter(this);
    // The keyboard's Escape, this terminal's platform back, reaches the focused field under the menu, not the menu.
    qApp->installEventFilter(this);
    place();
    show();
    raise();
}

void SidebarDrawer::place()
{
    setGeometry(m_context.rect());
    // The phone panel is at most 304 wide and leaves at least 56 of cover to tap: a window 390
    // wide gives 304, one 320 wide gives 264. The desktop panel takes two fifths, 512 of 1280;
    // multiplying first matters, as 2 / 5 alone is 0 in integers.
    const int width = m_phone ? std::min(304, m_context.width() - 56) : m_context.width() * 2 / 5;
    m_panel->setGeometry(0, 0, width, height());
}

// As an application filter this sees events of objects that are not widgets, so isWidgetType() has
// to come before the cast. The window comparison leaves Escape in other top-level windows alone,
// and isVisible() does the same for a menu already closed but not yet deleted. Returning true
// keeps the key from the focused field.
bool SidebarDrawer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_context && event->type() == QEvent::Resize)
        place();
    // A back while the menu is open closes the menu, the phone menu after taking the keyboard focus away; not while
    // a popup stands over it (the sign-out's), which only its handle closes.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && isVisible()
        && m_context.popupCount() == 0 && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == m_context.window()) {
        if (m_phone)
            clearPrimaryFocus();
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Presses that the rows and the header do not accept arrive here as well, with positions in the
// drawer's coordinates, so the panel's area has to be told apart from the cover.
void SidebarDrawer::mousePressEvent(QMouseEvent* event)
{
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        close();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Deletion waits for the event loop, so callers may still use members such as m_hooks and m_phone
// after this call in the same handler. It hides QWidget::close, which is not virtual: a call
// through a QWidget pointer runs the base version instead.
void SidebarDrawer::close()
{
    hide();
    deleteLater();
}

// The layout and mode entries play the button sound in their own methods, the others here. Where
// an entry has a load, it is started before the page is pushed.
void SidebarDrawer::tap(MenuEntry entry)
{
    MainWindow& context = m_context;
    const bool phone = m_phone;
    switch (entry) {
    case MenuEntry::Profile:
        AudioFeedback::playButtonSound();
        close();
        context.push({u"ProfilePage"_s, {}});
        return;
    case MenuEntry::Layout:
        switchLayout();
        return;
    case MenuEntry::ActiveOrders: {
        AudioFeedback::playButtonSound();
        close();
        // The hook is copied because the drawer may be gone when the timer fires; the callback
        // uses only this copy, the flag and the window. With the window as context, the timer's
        // call is dropped if the window is destroyed first.
        auto load = m_hooks.loadActiveOrders;
        // One frame after the menu starts closing.
        QTimer::singleShot(0, &context, [&context, load, phone] {
            if (load)
                load();
            context.push({phone ? u"ActiveOrdersPageMobile"_s : u"ActiveOrdersPage"_s, {}});
        });
        return;
    }
    case MenuEntry::AllOrders:
        AudioFeedback::playButtonSound();
        close();
        if (m_hooks.loadAllOrders)
            m_hooks.loadAllOrders();
        context.push({phone ? u"AllOrdersPageMobile"_s : u"AllOrdersPage"_s, {}});
        return;
    case MenuEntry::AddTable:
        AudioFeedback::playButtonSound();
        close();
        if (m_hooks.loadTables)
            m_hooks.loadTables();
        context.push({u"AddTablePage"_s, {}});
        return;
    case MenuEntry::ModeSwitch:
        // The mode is read at the tap, not taken from when the menu was built.
        switchMode(!LocalDatabase::getIsRetailMode());
        return;
    case MenuEntry::Settings:
        AudioFeedback::playButtonSound();
        close();
        context.push({u"Settings"_s, {}});
        return;
    }
}

// Flips the stored flag and rebuilds the home route without waiting for the save here. fetchOnOpen
// is false, so a phone frame opened this way does not run its start loads again.
void SidebarDrawer::switchLayout()
{
    AudioFeedback::playButtonSound();
    startAndLogFailure(
        LocalDatabase::saveIsOnMaxHomePage(!LocalDatabase::getIsOnMaxHomePage()), u"saving the home layout"_s);
    close();
    if (m_phone)
        m_context.replace(
            {u"BottomNavBarMobile"_s, {{u"fetchOnOpen"_s, false}, {u"isFromProced"_s, false}, {u"pageIndex"_s, 0}}});
    else
        m_context.replace({u"Homepage"_s, {{u"fetchOnOpen"_s, false}}});
}

void SidebarDrawer::switchMode(bool toRetail)
{
    AudioFeedback::playButtonSound();
    close();
    // The coroutine takes its values as parameters, which are kept in its frame; lambda captures
    // would be lost with the temporary lambda at the first suspension. The window is passed by
    // reference and must outlive the save.
    startAndLogFailure(
        [](MainWindow& context, bool retail) -> QCoro::Task<void> {
            // The home page changes only once the save has finished; if it throws, the current
            // page stays. The new page fetches its data afresh, unlike after a layout switch.
            co_await LocalDatabase::saveIsRetailMode(retail);
            context.replace({retail ? u"RetailHomepage"_s : u"Homepage"_s, {{u"fetchOnOpen"_s, true}}});
        }(m_context, toRetail),
        u"switching the mode"_s);
}

void SidebarDrawer::signOut()
{
    // The menu stays under the loading popup until the login page replaces its screen.
    SignOutSteps steps;
    steps.resets = m_hooks.signOutResets;
    MainWindow& context = m_context;
    const bool phone = m_phone;
    // Captures the window and the flag rather than the drawer, and asks isMobile() only when the
    // route is needed, so a resize during the sign-out is taken into account.
    steps.loginRoute = [&context, phone](const QString& key) { return loginRouteFor(key, phone, context.isMobile()); };
    QPointer<SidebarDrawer> self(this);
    startAndLogFailure(
        [](QCoro::Task<void> run, QPointer<SidebarDrawer> drawer) -> QCoro::Task<void> {
            // The task is a parameter, so this coroutine owns it until it is done. An exception
            // skips the close below and leaves the menu open.
            co_await std::move(run);
            // The drawer may have been destroyed during the wait, for instance by a tap beside it;
            // the QPointer is then null.
            if (drawer)
                drawer->close();
        }(signOutSequence(m_context, m_prefs, std::move(steps)), self),
        u"signing out"_s);
}
