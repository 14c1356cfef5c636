#pragma once

// The home screen of phone-wide windows: an app bar with the menu button and the phone badge, the page of the
// selected tab ("Home" or "Cart"), and the tab bar with the cart's line count. The selected tab lives in
// BottomBarProvider and outlives the frame.

#include "view/menu/sidebar_drawer.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class BottomBarProvider;
class ConnectivityProvider;
class MainWindow;
class PrinterProvider;
class QLabel;
class QToolButton;
class QVBoxLayout;
class SharedPrefHelper;

struct PhoneFrameHooks
{
    // The tab pages by route ("HomeProductsMobile", "CartMobile").
    std::function<QWidget*(const Route&)> makePage;
    // The three start loads: the tables with all flags false, the merchant info, the payment options quietly.
    std::function<void()> startLoads;
    // SearchProvider.stopSearching, before a tab changes.
    std::function<void()> stopSearching;
    // The number of lines of OrderProvider.onlineCartItems.
    std::function<int()> cartLineCount;
    MenuHooks menu;
};

// The badge's text: the count, or nothing (hidden) at 0.
QString cartBadgeText(int lines);

class BottomNavBarMobile : public QWidget
{
    Q_OBJECT
public:
    BottomNavBarMobile(MainWindow& context, BottomBarProvider& bottomBar, ConnectivityProvider& connectivity,
        PrinterProvider& printer, SharedPrefHelper& prefs, PhoneFrameHooks hooks, bool fetchOnOpen, bool isFromProced,
        int pageIndex, QWidget* parent = nullptr);
    ~BottomNavBarMobile() override;

    const bool fetchOnOpen;
    const bool isFromProced;
    const int pageIndex;

    QWidget* shownPage() const { return m_page; }
    QToolButton* tab(int index) const;
    QLabel* cartBadge() const { return m_badge; }
    QToolButton* menuButton() const { return m_menuButton; }
    // Shows the cart's line count again; called whenever the cart changes.
    void refreshCartBadge();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTab();
    // Puts the badge at the top right of the cart icon, from the tab's width now.
    void placeCartBadge();
    void tapTab(int index);

    MainWindow& m_context;
    BottomBarProvider& m_bottomBar;
    ConnectivityProvider& m_connectivity;
    SharedPrefHelper& m_prefs;
    PhoneFrameHooks m_hooks;
    QList<Route> m_pages;
    QVBoxLayout* m_body;
    QPointer<QWidget> m_page;
    QList<QToolButton*> m_tabs;
    QLabel* m_badge;
    QToolButton* m_menuButton;
    QMetaObject::Connection m_connectivitySubscription;
    QMetaObject::Connection m_bluetoothStatusSubscription;
};
