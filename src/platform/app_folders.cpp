#include "platform/app_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

std::optional<QString> cleanFolderName(const QString& name)
{
    static const QString forbidden = u"<>:\"/\\|?*"_s;
    QString cleaned;
    cleaned.reserve(name.size());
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
    QString path = base;
    while (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (company) {
        if (const auto cleaned = cleanFolderName(*company))
            path += QLatin1Char('\\') + *cleaned;
    }
    std::optional<QString> last = product ? cleanFolderName(*product) : std::nullopt;
    if (!last)
        last = cleanFolderName(executableStem);
    if (last)
        path += QLatin1Char('\\') + *last;
    if (path.size() >= 261)
        return std::nullopt;
    return path;
}

std::optional<QString> applicationSupportFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return std::nullopt;
    if (!QDir().mkpath(folder))
        return std::nullopt;
    return QDir::cleanPath(folder);
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
