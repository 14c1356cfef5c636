#pragma once

// The folders the terminal keeps its files in: the application-support folder (box files and
// preferences) and the documents folder (the payment window's data).

#include <QString>

#include <optional>

// A company or product name made safe as one folder name: characters that Windows forbids in
// file names become "_", trailing blanks and dots go, and the result is cut to 255 characters.
// A name that ends up empty is absent.
std::optional<QString> cleanFolderName(const QString& name);

// The Windows rule: base, then the company name when there is one, then the product name or,
// without one, the executable's name without extension. Names are cleaned first. Answers nothing
// when the path would be 261 characters or longer (the folder cannot then be created).
std::optional<QString> buildAppSupportPath(const QString& base, const std::optional<QString>& company,
                                           const std::optional<QString>& product, const QString& executableStem);

// The application-support folder of this build, created when missing; nothing when it cannot be
// determined or created. On Windows it is the roaming application-data folder with the names of the
// executable's version information, by buildAppSupportPath; desktop Linux follows XDG (the
// application data location).
std::optional<QString> applicationSupportFolder();

// The documents folder, where the payment window keeps its data.
QString documentsFolder();
