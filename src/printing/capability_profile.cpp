/*
 * Holds the built-in printer profiles and looks up, by exact name, first a profile and then the
 * ESC t number of one of its code tables.
 */
#include "printing/capability_profile.h"

using namespace Qt::StringLiterals;

namespace escpos {

CapabilityProfile::CapabilityProfile(QString name, std::vector<std::pair<QString, int>> codeTables)
    : m_name(std::move(name))
    , m_codeTables(std::move(codeTables))
{
}

std::optional<CapabilityProfile> CapabilityProfile::load(QStringView name)
{
    if (name == u"default")
        return CapabilityProfile(u"default"_s, {{u"UTF-8"_s, codeTableUtf8OfDefaultProfile}});
    if (name == u"XP-N160I")
        return CapabilityProfile(u"XP-N160I"_s, {{u"CP1252"_s, codeTableCp1252OfXpN160iProfile}});
    return std::nullopt;
}

std::optional<int> CapabilityProfile::codeTable(QStringView tableName) const
{
    // The comparison is case-sensitive, so "cp1252" does not find "CP1252" and the caller gets
    // nullopt.
    for (const auto& [name, number] : m_codeTables) {
        if (name == tableName)
            return number;
    }
    return std::nullopt;
}

} // namespace escpos
