#pragma once

// What the table pages are made with: the window they report to and the providers they read and drive. The
// provider tree owns every one of them for the life of the app.

#include <QWidget>

#include <functional>

class BottomBarProvider;
class ConnectivityProvider;
class MainWindow;
class OrderProvider;
class TableProvider;
struct Route;

struct TableScreens
{
    MainWindow& window;
    OrderProvider& order;
    TableProvider& tables;
    ConnectivityProvider& connectivity;
    // The phone frame's selected tab, which the phone Proceed sets; none where no phone frame is made.
    BottomBarProvider* bottomBar = nullptr;
};

// The page of a route "ActiveOrdersPage", "ActiveOrdersPageMobile" or "AddTablePage"; nullptr for another name.
// The pages keep a reference to screens, which must outlive them.
QWidget* tableScreen(const TableScreens& screens, const Route& route);

// Registers those pages on the window, with a copy of screens that lives as long as the window.
void registerTableScreens(const TableScreens& screens);

// A page that the system's back reaches. Desktops have no system back, so the mouse's back button and
// Alt+Left stand for it: they ask onWillPop, and the page closes when it agrees.
class SystemBackPage : public QWidget
{
    Q_OBJECT

public:
    explicit SystemBackPage(MainWindow& context, QWidget* parent = nullptr);

    // The system back: the page's will-pop handler, then the page closes unless it refused.
    void systemBack();

protected:
    // Whether the page may close; it may do its own work first.
    virtual bool onWillPop() = 0;
    void mouseReleaseEvent(QMouseEvent* event) override;

    MainWindow& m_context;
};
