#pragma once

// The server writes currency signs and some names as HTML character references
// ("&#36;", "&euro;"); they are decoded before they are shown or printed.

#include <QString>
#include <QStringView>

// Decodes numeric references (decimal "&#36;", hexadecimal "&#x24;") and the named
// references of HTML 4 (Latin-1, symbols and punctuation, "&amp;", "&apos;" ...). A numeric
// reference may lack its ";"; a named one needs it. References to nothing valid (zero,
// surrogates, beyond U+10FFFF) give U+FFFD; 128 to 159 are read as Windows-1252, as
// browsers do. Anything else, unknown names included, stays as written. Tags are text.
QString decodeHtmlEntities(QStringView text);
