#pragma once

// The side menus: the header with the user's initial, name and masked merchant key, the entries by form, mode and
// role, and "Logout" while online. SidebarDrawer serves the desktop and tablet homes, SidebarDrawerMobile the phone
// frame (no mode switch). A menu slides over its screen and is closed by itself, never by popping a route.

#include "providers/sign_out.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class ConnectivityProvider;
class MainWindow;
class QPushButton;
class QVBoxLayout;
class SharedPrefHelper;

// Every character but the last four as a bullet; a key of four characters or fewer is all bullets.
QString maskMerchantKey(const QString& key);

enum class MenuEntry { Profile, Layout, ActiveOrders, AllOrders, AddTable, ModeSwitch, Settings };

struct MenuEntryRow
{
    MenuEntry entry;
    QString text;
    friend bool operator==(const MenuEntryRow&, const MenuEntryRow&) = default;
};

// The entries of a menu above "Logout", in order.
QList<MenuEntryRow> menuEntries(bool phoneMenu, bool isRetailMode, const QString& userType, bool isOnMaxHomePage);

// What the menus start in providers they do not hold themselves.
struct MenuHooks
{
    // TableProvider.getTables(onlyGetActive: true) and changeHasSelectedTableLoadingStatus(false).
    std::function<void()> loadActiveOrders;
    // AllOrdersProvider.getAllOrdersOfTodayForCashier.
    std::function<void()> loadAllOrders;
    // TableProvider.getTables() with all flags false.
    std::function<void()> loadTables;
    // The providers' resets of a sign-out, in order.
    QList<std::function<void()>> signOutResets;
};

// One entry row: bottom line, icon in the primary colour, text at size 18.
class SidebarMenuItem : public QWidget
{
    Q_OBJECT
public:
    SidebarMenuItem(const QColor& bgColor, const QString& text, const QString& icon, std::function<void()> onTap,
        QWidget* parent = nullptr);
    QString text() const { return m_text; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_bgColor;
    QString m_text;
    std::function<void()> m_onTap;
};

class SidebarDrawer : public QWidget
{
    Q_OBJECT
public:
    SidebarDrawer(MainWindow& context, ConnectivityProvider& connectivity, SharedPrefHelper& prefs, MenuHooks hooks,
        QWidget* parent = nullptr);
    ~SidebarDrawer() override;

    // Puts the menu over the window's current screen; it closes itself when an entry is tapped or on a tap beside it.
    template<typename Drawer>
    static Drawer* open(
        MainWindow& context, ConnectivityProvider& connectivity, SharedPrefHelper& prefs, MenuHooks hooks)
    {
        auto* drawer = new Drawer(context, connectivity, prefs, std::move(hooks));
        drawer->showOver();
        return drawer;
    }

    bool isPhoneMenu() const { return m_phone; }
    QList<SidebarMenuItem*> items() const;
    QPushButton* logoutButton() const { return m_logout; }
    QString headerName() const { return m_name; }
    QString headerKey() const { return m_keyLine; }
    // Takes the menu off the screen.
    void close();

protected:
    SidebarDrawer(MainWindow& context, ConnectivityProvider& connectivity, SharedPrefHelper& prefs, MenuHooks hooks,
        bool phone, QWidget* parent);
    // A tap on the dimmed cover beside the menu closes it.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void build();
    void showOver();
    void place();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void tap(MenuEntry entry);
    void switchLayout();
    void switchMode(bool toRetail);
    void signOut();

    MainWindow& m_context;
    ConnectivityProvider& m_connectivity;
    SharedPrefHelper& m_prefs;
    MenuHooks m_hooks;
    bool m_phone;
    QWidget* m_panel = nullptr;
    QVBoxLayout* m_entries = nullptr;
    QPushButton* m_logout = nullptr;
    QString m_name;
    QString m_keyLine;
};

class SidebarDrawerMobile : public SidebarDrawer
{
    Q_OBJECT
public:
    SidebarDrawerMobile(MainWindow& context, ConnectivityProvider& connectivity, SharedPrefHelper& prefs,
        MenuHooks hooks, QWidget* parent = nullptr);
};
