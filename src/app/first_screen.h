#pragma once

// The first-screen chooser: the start screen's class of window and the screen it shows.
// Its breakpoints are its own (desktop 950, tablet 600, phone 300), not those of the screens.

#include "platform/platform_profile.h"

#include <QSizeF>
#include <QString>

enum class WindowClass { Desktop, Tablet, Phone, Watch };

enum class FirstScreen {
    Placeholder,            // a plain purple area
    Loading,                // the full-screen loading animation
    RetailHomepage,
    Homepage,
    AddMerchantKeyPage,
    LoginPage,
    BottomNavBarMobile,
    AddMerchantKeyPageMobile,
    LoginPageMobile,
};

// Measured on the whole window: its width on desktops, its shorter side on phones.
WindowClass classifyWindow(QSizeF windowSize, PlatformProfile profile);

struct FirstScreenInputs
{
    bool isLoading = true;
    bool isSignedIn = false;
    QString merchantKey;
    // Read once when the start screen opens.
    bool isRetailMode = false;
    QString userType;
};

FirstScreen chooseFirstScreen(WindowClass windowClass, const FirstScreenInputs& inputs);
