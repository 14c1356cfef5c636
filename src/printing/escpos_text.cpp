#include "printing/escpos_text.h"

#include <QList>

#include <array>
#include <optional>
#include <utility>

namespace escpos {

namespace {

// C0, DEL and C1. Written as bytes, C0 and DEL are printer commands and C1 prints as WPC1252's characters.
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The typographic replacements every text goes through first.
std::optional<char> replacement(char32_t c)
{
    switch (c) {
    case U'\u2019':
    case U'\u00B4':
        return '\'';
    case U'\u00BB':
        return '"';
    case U'\u00A0':
        return ' ';
    case U'\u2022':
        return '.';
    default:
        return std::nullopt;
    }
}

// WPC1252 from 0x80 to 0x9F, where ISO 8859-1 has its controls; 0x81, 0x8D, 0x8F, 0x90 and 0x9D are unused.
constexpr std::array<std::pair<char32_t, unsigned char>, 27> wpc1252Extras {{
    {U'\u20AC', 0x80},
    {U'\u201A', 0x82},
    {U'\u0192', 0x83},
    {U'\u201E', 0x84},
    {U'\u2026', 0x85},
    {U'\u2020', 0x86},
    {U'\u2021', 0x87},
    {U'\u02C6', 0x88},
    {U'\u2030', 0x89},
    {U'\u0160', 0x8A},
    {U'\u2039', 0x8B},
    {U'\u0152', 0x8C},
    {U'\u017D', 0x8E},
    {U'\u2018', 0x91},
    {U'\u2019', 0x92},
    {U'\u201C', 0x93},
    {U'\u201D', 0x94},
    {U'\u2022', 0x95},
    {U'\u2013', 0x96},
    {U'\u2014', 0x97},
    {U'\u02DC', 0x98},
    {U'\u2122', 0x99},
    {U'\u0161', 0x9A},
    {U'\u203A', 0x9B},
    {U'\u0153', 0x9C},
    {U'\u017E', 0x9E},
    {U'\u0178', 0x9F},
}};

std::optional<char> wpc1252Only(char32_t c)
{
    for (const auto& [character, byte] : wpc1252Extras) {
        if (character == c)
            return static_cast<char>(byte);
    }
    return std::nullopt;
}

// The byte of a printable character the code page holds.
std::optional<char> codePageByte(char32_t c)
{
    if (isControl(c))
        return std::nullopt;
    if (c <= 0xFF)
        return static_cast<char>(static_cast<unsigned char>(c));
    return wpc1252Only(c);
}

} // namespace

QByteArray textBytes(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // Walking by code point keeps a character outside the BMP (an emoji) to one "?", not two.
    for (const uint codePoint : text.toUcs4()) {
        const auto c = static_cast<char32_t>(codePoint);
        if (const std::optional<char> replaced = replacement(c))
            bytes.append(*replaced);
        else if (isControl(c))
            bytes.append(' ');
        else if (const std::optional<char> byte = codePageByte(c))
            bytes.append(*byte);
        else
            bytes.append('?');
    }
    return bytes;
}

} // namespace escpos
