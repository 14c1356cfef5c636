/*
 * Keeps boolean preferences in one JSON object in memory, backed by a file. The first read, change
 * or loadError call loads the file through ensureLoaded, and later calls work from m_object. A
 * change goes into m_object first, then write serializes the whole object, so loading has to come
 * before it or the members already in the file would be lost.
 */
#include "data/preferences_store.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace Qt::StringLiterals;

namespace {
std::string keyFor(const QString& key)
{
    return QString(PreferencesStore::keyPrefix + key).toStdString();
}
} // namespace

PreferencesStore::PreferencesStore(std::optional<QString> folder) : m_folder(std::move(folder)) {}

QString PreferencesStore::filePath() const
{
    return m_folder ? *m_folder + QLatin1Char('/') + fileName : QString();
}

void PreferencesStore::ensureLoaded()
{
    if (m_loaded)
        return;
    // Set ahead of the early returns, so a missing or unreadable file is tried once and then
    // counts as empty.
    m_loaded = true;
    if (!m_folder)
        return;
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    if (text.isEmpty())
        return;
    boost::system::error_code ec;
    boost::json::value value = boost::json::parse(boost::json::string_view(text.constData(), text.size()), ec);
    if (ec) {
        m_loadError = u"The preferences file %1 is damaged (it does not hold JSON). Move it away to start afresh."_s
                          .arg(filePath());
        qDebug().noquote() << "Preferences file is not JSON:" << filePath();
        return;
    }
    if (value.is_object())
        m_object = std::move(value.as_object());
}

std::optional<bool> PreferencesStore::getBool(const QString& key)
{
    ensureLoaded();
    const auto* member = m_object.if_contains(keyFor(key));
    // A member of another JSON type, such as the text "true", reads as absent.
    if (!member || !member->is_bool())
        return std::nullopt;
    return member->as_bool();
}

void PreferencesStore::setBool(const QString& key, bool value)
{
    ensureLoaded();
    m_object[keyFor(key)] = value;
    write();
}

QString PreferencesStore::loadError()
{
    ensureLoaded();
    return m_loadError;
}

void PreferencesStore::write()
{
    if (!m_folder) {
        qDebug().noquote() << "Unable to determine where to write preferences.";
        return;
    }
    const std::string text = boost::json::serialize(m_object);
    // Replaced whole through a temporary file, so a crash mid-write never leaves a damaged file.
    QSaveFile file(filePath());
    // Evaluated left to right: commit, which puts the new file in place, is reached only after
    // open and write succeed; otherwise the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) < 0
        || !file.commit()) {
        qDebug().noquote() << QString(u"Error saving preferences to disk: "_s + file.errorString());
        return;
    }
    // The file now holds valid JSON, so an earlier load error no longer applies.
    m_loadError.clear();
}
