/*
 * Decides which platform's rules apply and gives the words for it. An override, while set, hides
 * the profile chosen at compile time, and it is one value for the whole process. The word
 * functions depend only on the profile passed to them.
 */
#include "platform/platform_profile.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {
std::optional<PlatformProfile> g_override;

// Never gives Other; that profile comes only from an override.
PlatformProfile buildProfile()
{
#if defined(Q_OS_ANDROID)
    return PlatformProfile::Android;
#elif defined(Q_OS_IOS)
    return PlatformProfile::Ios;
#else
    // Windows and Linux desktops are both desktop terminals.
    return PlatformProfile::WindowsDesktop;
#endif
}
} // namespace

PlatformProfile currentPlatformProfile()
{
    return g_override.value_or(buildProfile());
}

void setPlatformProfileOverride(PlatformProfile profile)
{
    g_override = profile;
}

void resetPlatformProfileOverride()
{
    g_override.reset();
}

namespace platformword {
QString full(PlatformProfile profile)
{
    switch (profile) {
    case PlatformProfile::WindowsDesktop:
        return u"windows"_s;
    case PlatformProfile::Android:
        return u"android"_s;
    case PlatformProfile::Ios:
        return u"ios"_s;
    case PlatformProfile::Other:
        break;
    }
    return QString();
}

QString androidElseIos(PlatformProfile profile)
{
    // Desktop and Other also give "ios" here but "android" in iosElseAndroid(), so the two are not
    // interchangeable: they agree only on Android and iOS.
    return profile == PlatformProfile::Android ? u"android"_s : u"ios"_s;
}

QString iosElseAndroid(PlatformProfile profile)
{
    return profile == PlatformProfile::Ios ? u"ios"_s : u"android"_s;
}

QString androidElseEmpty(PlatformProfile profile)
{
    return profile == PlatformProfile::Android ? u"android"_s : QString();
}
} // namespace platformword
