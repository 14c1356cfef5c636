/*
 * Sorts a window into a class by one length, then picks the start screen from that class and the
 * sign-in state. Both functions are pure, so Home can call them again at each resize or change.
 */
#include "app/first_screen.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

WindowClass classifyWindow(QSizeF windowSize, PlatformProfile profile)
{
    // A 1280 x 800 window measures 1280 on WindowsDesktop and is Desktop; elsewhere it measures
    // 800 and is Tablet.
    const double measure = profile == PlatformProfile::WindowsDesktop
                               ? windowSize.width()
                               : std::min(windowSize.width(), windowSize.height());
    // NaN fails each comparison below and would otherwise end as Watch.
    if (std::isnan(measure))
        return WindowClass::Phone;
    if (measure >= 950)
        return WindowClass::Desktop;
    if (measure >= 600)
        return WindowClass::Tablet;
    if (measure >= 300)
        return WindowClass::Phone;
    return WindowClass::Watch;
}

FirstScreen chooseFirstScreen(WindowClass windowClass, const FirstScreenInputs& in)
{
    if (windowClass == WindowClass::Watch)
        return FirstScreen::Placeholder;
    if (in.isLoading)
        return FirstScreen::Loading;
    const bool hasKey = !in.merchantKey.isEmpty();
    switch (windowClass) {
    case WindowClass::Desktop:
        // Signed in without a key still leads to the key page here, while Tablet and Phone go by
        // the sign-in flag first.
        if (in.isSignedIn && hasKey)
            return in.isRetailMode && in.userType.toLower() == u"cashier"_s ? FirstScreen::RetailHomepage
                                                                            : FirstScreen::Homepage;
        return hasKey ? FirstScreen::LoginPage : FirstScreen::AddMerchantKeyPage;
    case WindowClass::Tablet:
        if (in.isSignedIn)
            return FirstScreen::Homepage;
        return hasKey ? FirstScreen::LoginPage : FirstScreen::AddMerchantKeyPage;
    case WindowClass::Phone:
        if (in.isSignedIn)
            return FirstScreen::BottomNavBarMobile;
        return hasKey ? FirstScreen::LoginPageMobile : FirstScreen::AddMerchantKeyPageMobile;
    case WindowClass::Watch:
        break;
    }
    return FirstScreen::Placeholder;
}
