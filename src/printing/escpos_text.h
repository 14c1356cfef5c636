#pragma once

// How texts become printer bytes. Every job of this system selects the code table WPC1252 (capability_profile.h), so
// every text line and every cell, the amount cells included, is written in that code page; a text from the server
// can never carry a printer command (ESC p opens the drawer, GS V cuts, ESC @ resets).

#include <QByteArray>
#include <QStringView>

namespace escpos {

// One byte per character in WPC1252, after the printer's typographic replacements: U+2019 and U+00B4 become an
// apostrophe, U+00BB a double quotation mark, U+00A0 a blank, U+2022 a full stop. Latin-1 letters keep their byte
// (ISO 8859-1 and WPC1252 agree from 0xA0 to 0xFF), and WPC1252's own characters (the euro sign, dashes, curly
// quotes, ...) get theirs from 0x80 to 0x9F. A character the code page lacks becomes one "?", and a control character
// (U+0000-U+001F, U+007F-U+009F) a blank.
QByteArray textBytes(QStringView text);

} // namespace escpos
