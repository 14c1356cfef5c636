#include "printing/escpos_text.h"

#include <QList>

namespace escpos {

namespace {

bool isControl(char32_t c)
{
    return c < 0x20 || c == 0x7F;
}

} // namespace

QByteArray textBytes(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // Walking by code point keeps a character outside the BMP (an emoji) to one "?", not two.
    const QList<uint> codePoints = text.toUcs4();
    for (const uint codePoint : codePoints) {
        const auto c = static_cast<char32_t>(codePoint);
        switch (c) {
        case U'\u2019':
        case U'\u00B4':
            bytes.append('\'');
            break;
        case U'\u00BB':
            bytes.append('"');
            break;
        case U'\u00A0':
            bytes.append(' ');
            break;
        case U'\u2022':
            bytes.append('.');
            break;
        default:
            if (isControl(c))
                bytes.append(' ');
            else if (c > 0xFF)
                bytes.append('?');
            else
                bytes.append(static_cast<char>(static_cast<unsigned char>(c)));
        }
    }
    return bytes;
}

std::optional<QByteArray> encode(QStringView text, QStringView characterSet)
{
    if (characterSet.compare(utf8CharacterSet, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QString cleaned = text.toString();
    for (QChar& c : cleaned) {
        if (isControl(c.unicode()))
            c = u' ';
    }
    return cleaned.toUtf8();
}

} // namespace escpos
