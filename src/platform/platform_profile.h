#pragma once

// Which platform's rules the terminal follows. The desktop builds (Windows and Linux) follow the
// Windows rules; the value is injectable so every platform's rules can be checked on any machine.

#include <QString>

enum class PlatformProfile { WindowsDesktop, Android, Ios, Other };

// The profile of this build.
PlatformProfile currentPlatformProfile();
// Tests switch the profile for the whole process; the override stays until reset.
void setPlatformProfileOverride(PlatformProfile profile);
void resetPlatformProfileOverride();

// The platform words that requests send; each operation names the rule it uses.
namespace platformword {
// "windows", "android", "ios", or "" on any other platform.
QString full(PlatformProfile profile);
// "android" on Android, else "ios".
QString androidElseIos(PlatformProfile profile);
// "ios" on iOS, else "android".
QString iosElseAndroid(PlatformProfile profile);
// "android" on Android, else "".
QString androidElseEmpty(PlatformProfile profile);
} // namespace platformword
