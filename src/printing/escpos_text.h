#pragma once

// How texts become printer bytes: the one-byte form every text line and plain cell is written in, and the
// character-set encoder of the amount cells. Both neutralise control characters, so a text from the server
// can never carry a printer command (ESC p opens the drawer, GS V cuts, ESC @ resets).

#include <QByteArray>
#include <QStringView>

#include <optional>

namespace escpos {

// The one character set the encoder knows; every encoded cell of this system uses it.
inline constexpr QStringView utf8CharacterSet = u"UTF-8";

// One byte per character (ISO 8859-1) after the printer's typographic replacements: U+2019 and U+00B4 become an
// apostrophe, U+00BB a double quotation mark, U+00A0 a blank, U+2022 a full stop. A character the code table
// cannot hold (above U+00FF) becomes one "?", and a control character (U+0000-U+001F, U+007F) a blank.
QByteArray textBytes(QStringView text);

// The bytes of a text in the named character set, control characters made blanks as above; nothing for a
// character set this encoder does not know.
std::optional<QByteArray> encode(QStringView text, QStringView characterSet);

} // namespace escpos
