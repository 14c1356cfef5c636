/*
 * Works out where the terminal's files go and creates the application-support folder. On Windows
 * the path is built from the roaming folder and the executable's version strings, each cleaned
 * into a single folder name; elsewhere Qt's standard location is used. The cleaning and path
 * building touch no file system and compile on every platform. A step that cannot give a folder
 * answers with nothing, which is passed on to the caller.
 */
#include "platform/app_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QVarLengthArray>

#include <string>

#include <shlobj.h>
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

std::optional<QString> cleanFolderName(const QString& name)
{
    static const QString forbidden = u"<>:\"/\\|?*"_s;
    QString cleaned;
    cleaned.reserve(name.size());
    // Replacing comes before trimming, so "A/B. " becomes "A_B" and "..." ends up absent, while
    // "?" survives as "_".
    for (const QChar c : name)
        cleaned.append(forbidden.contains(c) ? QLatin1Char('_') : c);
    while (!cleaned.isEmpty() && (cleaned.back().isSpace() || cleaned.back() == QLatin1Char('.')))
        cleaned.chop(1);
    cleaned.truncate(255);
    if (cleaned.isEmpty())
        return std::nullopt;
    return cleaned;
}

std::optional<QString> buildAppSupportPath(const QString& base, const std::optional<QString>& company,
                                           const std::optional<QString>& product, const QString& executableStem)
{
    // With the base "C:\Data\", the company "A/B.", no product and the stem "till", the result is
    // "C:\Data\A_B\till".
    QString path = base;
    while (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (company) {
        if (const auto cleaned = cleanFolderName(*company))
            path += QLatin1Char('\\') + *cleaned;
    }
    std::optional<QString> last = product ? cleanFolderName(*product) : std::nullopt;
    // A product name that cleans to nothing falls back to the executable's name just like a
    // missing one.
    if (!last)
        last = cleanFolderName(executableStem);
    if (last)
        path += QLatin1Char('\\') + *last;
    // The longest path accepted is 260 characters.
    if (path.size() >= 261)
        return std::nullopt;
    return path;
}

#ifdef Q_OS_WIN

namespace {

// The user's roaming application-data folder; empty when Windows cannot name it.
QString roamingAppDataFolder()
{
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path)))
        folder = QString::fromWCharArray(path);
    // The buffer has to be freed by the caller even when the call failed; freeing null does
    // nothing.
    CoTaskMemFree(path);
    return folder;
}

// One version string of the running executable (language 0409, code page 04e4, else 04b0).
std::optional<QString> versionString(const QString& executable, const wchar_t* name)
{
    // Points into executable's own buffer, so it holds only while that string is alive and
    // unchanged.
    const auto* file = reinterpret_cast<const wchar_t*>(executable.utf16());
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0)
        return std::nullopt;
    QVarLengthArray<char, 4096> info(qsizetype(size));
    if (!GetFileVersionInfoW(file, 0, size, info.data()))
        return std::nullopt;
    for (const wchar_t* codePage : {L"040904e4", L"040904b0"}) {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\") + codePage + L"\\" + name;
        void* value = nullptr;
        UINT length = 0;
        // value points into info, so the text is copied out before info goes. The first code page
        // with a value wins. A value of blanks alone comes back as an empty text, which the
        // cleaning later treats as absent.
        if (VerQueryValueW(info.data(), key.c_str(), &value, &length) && value && length > 0)
            return QString::fromWCharArray(static_cast<const wchar_t*>(value)).trimmed();
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> applicationSupportFolder()
{
    const QString base = roamingAppDataFolder();
    if (base.isEmpty())
        return std::nullopt;
    const QString executable = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    const auto folder = buildAppSupportPath(base, versionString(executable, L"CompanyName"),
        versionString(executable, L"ProductName"), QFileInfo(executable).completeBaseName());
    // mkpath creates missing parents as well and succeeds when the folder is already there.
    if (!folder || !QDir().mkpath(*folder))
        return std::nullopt;
    return folder;
}

#else

std::optional<QString> applicationSupportFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return std::nullopt;
    if (!QDir().mkpath(folder))
        return std::nullopt;
    return QDir::cleanPath(folder);
}

#endif

QString documentsFolder()
{
    // The folder is not created here, and the text is empty when Qt cannot determine the location.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
