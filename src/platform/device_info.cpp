/*
 * Finds the name that identifies this device. getDeviceInfo() asks for the current platform
 * profile and fills the matching field, and identifier() later picks the field by that same
 * profile. deviceIdentifier() joins the two and turns a missing result into an empty string.
 */
#include "platform/device_info.h"

#include <QHostInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
std::function<QString()> g_computerNameSource;
}

QString DeviceInfo::identifier() const
{
    switch (platform) {
    case PlatformProfile::WindowsDesktop:
        return computerName;
    case PlatformProfile::Android:
        return androidId;
    case PlatformProfile::Ios:
        return iosVendorIdentifier.value_or(QString());
    case PlatformProfile::Other:
        break;
    }
    return QString();
}

QString fullyQualifiedComputerName()
{
    if (g_computerNameSource)
        return g_computerNameSource();
#ifdef Q_OS_WIN
    DWORD size = 0;
    // With no buffer the call fails but stores the needed length, terminator included. The second
    // call succeeds and sets size to the length without the terminator, so the string gets no
    // trailing null.
    GetComputerNameExW(ComputerNameDnsFullyQualified, nullptr, &size);
    std::wstring buffer(size, L'\0');
    if (size > 0 && GetComputerNameExW(ComputerNameDnsFullyQualified, buffer.data(), &size))
        return QString::fromWCharArray(buffer.data(), static_cast<qsizetype>(size));
    return QString();
#else
    const QString host = QHostInfo::localHostName();
    const QString domain = QHostInfo::localDomainName();
    // The dot keeps whole labels apart. With domain "shop.lan", host "till" becomes
    // "till.shop.lan", "till.shop.lan" stays as it is, and "myshop.lan" is not taken as already
    // qualified.
    if (domain.isEmpty() || host.endsWith(QLatin1Char('.') + domain))
        return host;
    return host + QLatin1Char('.') + domain;
#endif
}

void setComputerNameSourceForTesting(std::function<QString()> source)
{
    g_computerNameSource = std::move(source);
}

std::optional<DeviceInfo> getDeviceInfo()
{
    const PlatformProfile profile = currentPlatformProfile();
    DeviceInfo info;
    info.platform = profile;
    switch (profile) {
    case PlatformProfile::WindowsDesktop:
        info.computerName = fullyQualifiedComputerName();
        return info;
    case PlatformProfile::Android:
    case PlatformProfile::Ios:
        // The phone builds read their platform's own device records; this build has neither.
        return info;
    case PlatformProfile::Other:
        break;
    }
    return std::nullopt;
}

QString deviceIdentifier()
{
    const auto info = getDeviceInfo();
    return info ? info->identifier() : QString();
}
