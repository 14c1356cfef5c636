#pragma once

// What a printer model understands, as far as our jobs need it: which number ESC t carries for a code table name.
// The data is ours and built in; a profile or table name it lacks fails the job that asks for it.

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace escpos {

// ESC t 16 selects WPC1252 on Epson-compatible printers, the code page every text and amount of a job is written in
// (escpos_text.h), under both names below.
inline constexpr int codeTableWpc1252 = 16;
// "UTF-8" of the profile "default": no printer has a UTF-8 table under ESC t, so it selects WPC1252.
inline constexpr int codeTableUtf8OfDefaultProfile = codeTableWpc1252;
// "CP1252" of the profile "XP-N160I", the test page's.
inline constexpr int codeTableCp1252OfXpN160iProfile = codeTableWpc1252;

class CapabilityProfile
{
public:
    // The profile of that name; nothing when there is none.
    static std::optional<CapabilityProfile> load(QStringView name);

    QString name() const { return m_name; }
    // The ESC t number of a code table name; nothing when the profile lacks the name.
    std::optional<int> codeTable(QStringView tableName) const;

private:
    CapabilityProfile(QString name, std::vector<std::pair<QString, int>> codeTables);

    QString m_name;
    std::vector<std::pair<QString, int>> m_codeTables;
};

} // namespace escpos
