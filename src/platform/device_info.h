#pragma once

// The device identity that requests carry. It is read afresh for every request, never cached.

#include "platform/platform_profile.h"

#include <QString>

#include <functional>
#include <optional>

// What the platform tells about the device: on desktops the computer's fully qualified name,
// on Android the device id, on iOS the vendor identifier (absent when the platform gives none).
struct DeviceInfo
{
    PlatformProfile platform = PlatformProfile::Other;
    QString computerName;
    QString androidId;
    std::optional<QString> iosVendorIdentifier;

    // The identifier that requests send: the computer name, the Android id, the iOS vendor
    // identifier ("" when none), or "" on any other platform.
    QString identifier() const;
};

// The device information of the running platform; nothing on a platform without one.
std::optional<DeviceInfo> getDeviceInfo();

// The identifier of getDeviceInfo(), or "" when there is none.
QString deviceIdentifier();

// The fully qualified name of this computer: host name plus the local domain when there is one.
// No DNS lookup is made, so this never blocks.
QString fullyQualifiedComputerName();

// Tests replace the computer-name source; pass an empty function to restore the real one.
void setComputerNameSourceForTesting(std::function<QString()> source);
