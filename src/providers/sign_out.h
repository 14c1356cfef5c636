#pragma once

// The sign-out of both side menus: the stored flag off, the local caches dropped as LocalDatabase.signOut says, the
// providers reset in order, then the login page for the merchant key that is kept. No server call is made.

#include "providers/ui.h"

#include <QCoroTask>

#include <QList>
#include <QString>

#include <functional>

class SharedPrefHelper;

struct SignOutSteps
{
    // The providers' resets, each returning at once, in the order they run.
    QList<std::function<void()>> resets;
    // The login page for the kept key, chosen when the page is built.
    std::function<Route(const QString& merchantKey)> loginRoute;
};

// A store step that fails still ends signed out: the resets run, the popup closes, the login page opens and a red
// bar says what could not be cleared.
QCoro::Task<void> signOutSequence(Ui& context, SharedPrefHelper& prefs, SignOutSteps steps);

// The login route of the desktop menu (always LoginPage) or the phone menu (LoginPageMobile while phone-wide).
Route loginRouteFor(const QString& merchantKey, bool phoneMenu, bool isMobileNow);
