#pragma once

// The preferences file: one compact JSON object in the application-support folder. The system's
// entries are the members whose key starts with keyPrefix; every other member is kept as it is and
// written back unchanged. The file is read once, at first use, and replaced whole on each write.

#include <QString>

#include <boost/json/object.hpp>

#include <optional>

class PreferencesStore
{
public:
    static inline const QString fileName = QStringLiteral("preferences.json");
    // Eight characters, the last a full stop.
    static inline const QString keyPrefix = QStringLiteral("quendry.");

    // folder: where the file lies; nothing when the folder cannot be determined.
    explicit PreferencesStore(std::optional<QString> folder);

    std::optional<bool> getBool(const QString& key);
    // Sets the entry in memory and rewrites the file. A failed write is logged; memory keeps the value.
    void setBool(const QString& key, bool value);

    // Not empty when the file holds text that is not JSON at all: the terminal cannot tell whether
    // the user is signed in, so start-up shows this text instead of guessing.
    QString loadError();

    QString filePath() const;

private:
    void ensureLoaded();
    void write();

    std::optional<QString> m_folder;
    bool m_loaded = false;
    boost::json::object m_object;
    QString m_loadError;
};
