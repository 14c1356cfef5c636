#pragma once

// The root of the terminal's screens: the main window with its first route Home, the screens it can
// open, and the three values Home chooses by, set once the stored sign-in flag has been read.

#include "providers/ui.h"
#include "view/menu/sidebar_drawer.h"

#include <QObject>
#include <QString>

#include <memory>

class CartHelper;
class MainWindow;
class ProviderTree;
class QWidget;
class SharedPrefHelper;
struct CartScreens;
struct CatalogueScreens;

class MyApp : public QObject
{
    Q_OBJECT
public:
    // The window title and the application's display name.
    static inline const QString title = QStringLiteral("Quendry POS");

    MyApp(ProviderTree& providers, SharedPrefHelper& prefs, QObject* parent = nullptr);
    ~MyApp() override;

    MainWindow& window() { return *m_window; }
    ProviderTree& providers() { return m_providers; }

    // The root's values, passed to Home.
    bool isLoading = true;
    bool isSignedIn = false;
    QString merchantKey;

    // The page a route names; a screen that is not built yet is a plain page with its name.
    QWidget* makeScreen(const Route& route);
    // What the side menus start in the providers; the home screens open their menu with it.
    MenuHooks menuHooks();
    // The providers' resets of a sign-out, in the order they run.
    static QList<std::function<void()>> signOutResets(ProviderTree& providers);
    // Opens the side menu of the desktop and tablet homes over the current screen.
    void openSidebarDrawer();

signals:
    void changed();

private:
    void readSignInFlag();
    QWidget* catalogueScreenFor(const Route& route);
    const CartScreens& cartScreens();

    ProviderTree& m_providers;
    SharedPrefHelper& m_prefs;
    MainWindow* m_window;
    // What the menu screens are made with, once the first of them opens.
    std::unique_ptr<CatalogueScreens> m_catalogueScreens;
    std::unique_ptr<CartScreens> m_cartScreens;
    // The cart's dialogs, once the first of them opens.
    std::unique_ptr<CartHelper> m_cartHelper;
};
