/*
 * Replaces HTML character references in a text with the characters they stand for.
 * decodeHtmlEntities walks the text from left to right and, at an ampersand, lets decodeReference
 * try to read a reference there; that function appends the character itself and answers how many
 * UTF-16 units to skip. An answer of 0 means nothing was appended, and the ampersand is then
 * copied like any other character. Numeric references pass through appendCodePoint, which corrects
 * invalid values, while names are looked up in a sorted constant table.
 */
#include "html_entities.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

struct NamedEntity
{
    // The bare name, without ampersand or semicolon. Case matters: Dagger and dagger are different
    // characters.
    std::u16string_view name;
    char32_t codePoint;
};

// Sorted by name (code-unit order) for a binary search.
constexpr std::array namedEntities = std::to_array<NamedEntity>({
    {u"AElig", 0xC6},
    {u"Aacute", 0xC1},
    {u"Acirc", 0xC2},
    {u"Agrave", 0xC0},
    {u"Aring", 0xC5},
    {u"Atilde", 0xC3},
    {u"Auml", 0xC4},
    {u"Ccedil", 0xC7},
    {u"Dagger", 0x2021},
    {u"ETH", 0xD0},
    {u"Eacute", 0xC9},
    {u"Ecirc", 0xCA},
    {u"Egrave", 0xC8},
    {u"Euml", 0xCB},
    {u"Iacute", 0xCD},
    {u"Icirc", 0xCE},
    {u"Igrave", 0xCC},
    {u"Iuml", 0xCF},
    {u"Ntilde", 0xD1},
    {u"OElig", 0x152},
    {u"Oacute", 0xD3},
    {u"Ocirc", 0xD4},
    {u"Ograve", 0xD2},
    {u"Oslash", 0xD8},
    {u"Otilde", 0xD5},
    {u"Ouml", 0xD6},
    {u"Prime", 0x2033},
    {u"Scaron", 0x160},
    {u"THORN", 0xDE},
    {u"Uacute", 0xDA},
    {u"Ucirc", 0xDB},
    {u"Ugrave", 0xD9},
    {u"Uuml", 0xDC},
    {u"Yacute", 0xDD},
    {u"Yuml", 0x178},
    {u"aacute", 0xE1},
    {u"acirc", 0xE2},
    {u"acute", 0xB4},
    {u"aelig", 0xE6},
    {u"agrave", 0xE0},
    {u"amp", 0x26},
    {u"apos", 0x27},
    {u"aring", 0xE5},
    {u"atilde", 0xE3},
    {u"auml", 0xE4},
    {u"bdquo", 0x201E},
    {u"brvbar", 0xA6},
    {u"bull", 0x2022},
    {u"ccedil", 0xE7},
    {u"cedil", 0xB8},
    {u"cent", 0xA2},
    {u"circ", 0x2C6},
    {u"copy", 0xA9},
    {u"curren", 0xA4},
    {u"dagger", 0x2020},
    {u"deg", 0xB0},
    {u"divide", 0xF7},
    {u"eacute", 0xE9},
    {u"ecirc", 0xEA},
    {u"egrave", 0xE8},
    {u"emsp", 0x2003},
    {u"ensp", 0x2002},
    {u"eth", 0xF0},
    {u"euml", 0xEB},
    {u"euro", 0x20AC},
    {u"fnof", 0x192},
    {u"frac12", 0xBD},
    {u"frac14", 0xBC},
    {u"frac34", 0xBE},
    {u"frasl", 0x2044},
    {u"gt", 0x3E},
    {u"hellip", 0x2026},
    {u"iacute", 0xED},
    {u"icirc", 0xEE},
    {u"iexcl", 0xA1},
    {u"igrave", 0xEC},
    {u"iquest", 0xBF},
    {u"iuml", 0xEF},
    {u"laquo", 0xAB},
    {u"ldquo", 0x201C},
    {u"lrm", 0x200E},
    {u"lsaquo", 0x2039},
    {u"lsquo", 0x2018},
    {u"lt", 0x3C},
    {u"macr", 0xAF},
    {u"mdash", 0x2014},
    {u"micro", 0xB5},
    {u"middot", 0xB7},
    {u"nbsp", 0xA0},
    {u"ndash", 0x2013},
    {u"not", 0xAC},
    {u"ntilde", 0xF1},
    {u"oacute", 0xF3},
    {u"ocirc", 0xF4},
    {u"oelig", 0x153},
    {u"ograve", 0xF2},
    {u"oline", 0x203E},
    {u"ordf", 0xAA},
    {u"ordm", 0xBA},
    {u"oslash", 0xF8},
    {u"otilde", 0xF5},
    {u"ouml", 0xF6},
    {u"para", 0xB6},
    {u"permil", 0x2030},
    {u"plusmn", 0xB1},
    {u"pound", 0xA3},
    {u"prime", 0x2032},
    {u"quot", 0x22},
    {u"raquo", 0xBB},
    {u"rdquo", 0x201D},
    {u"reg", 0xAE},
    {u"rlm", 0x200F},
    {u"rsaquo", 0x203A},
    {u"rsquo", 0x2019},
    {u"sbquo", 0x201A},
    {u"scaron", 0x161},
    {u"sect", 0xA7},
    {u"shy", 0xAD},
    {u"sup1", 0xB9},
    {u"sup2", 0xB2},
    {u"sup3", 0xB3},
    {u"szlig", 0xDF},
    {u"thinsp", 0x2009},
    {u"thorn", 0xFE},
    {u"tilde", 0x2DC},
    {u"times", 0xD7},
    {u"trade", 0x2122},
    {u"uacute", 0xFA},
    {u"ucirc", 0xFB},
    {u"ugrave", 0xF9},
    {u"uml", 0xA8},
    {u"uuml", 0xFC},
    {u"yacute", 0xFD},
    {u"yen", 0xA5},
    {u"yuml", 0xFF},
    {u"zwj", 0x200D},
    {u"zwnj", 0x200C},
});

// Stops the build when an entry is out of order, since the binary search could then miss names
// that are in the table. Capitals sort before small letters, so Yuml comes before aacute.
static_assert(std::is_sorted(namedEntities.begin(), namedEntities.end(),
    [](const NamedEntity& a, const NamedEntity& b) { return a.name < b.name; }));

// What browsers make of references 128 to 159, which name C1 controls but mean Windows-1252.
constexpr std::array<char16_t, 32> windows1252 = {
    0x20AC,
    0x81,
    0x201A,
    0x192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x2C6,
    0x2030,
    0x160,
    0x2039,
    0x152,
    0x8D,
    0x17D,
    0x8F,
    0x90,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x2DC,
    0x2122,
    0x161,
    0x203A,
    0x153,
    0x9D,
    0x17E,
    0x178,
};

constexpr char32_t replacementCharacter = 0xFFFD;

// Appends the character for a numeric reference. Values from 0x80 to 0x9F index windows1252 by
// their distance from 0x80: 150 is 0x96, entry 22, which gives 0x2013, the en dash. Entries that
// hold their own number, such as 0x81, come out unchanged.
void appendCodePoint(QString& out, char32_t codePoint)
{
    if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = replacementCharacter;
    else if (codePoint >= 0x80 && codePoint <= 0x9F)
        codePoint = windows1252[codePoint - 0x80];
    const char32_t one[] = {codePoint};
    // A code point above U+FFFF becomes a surrogate pair, so this can add two UTF-16 units.
    out += QString::fromUcs4(one, 1);
}

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    // 99 is above both bases in use, so a character outside the three ranges fails the last
    // comparison. A letter in base 10 fails it too: "a" is 10, which is not below 10.
    int value = 99;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    return value < base ? value : -1;
}

// Decodes the reference that starts at text[at] == '&'; answers the length it took, or 0
// when there is no reference there.
qsizetype decodeReference(QStringView text, qsizetype at, QString& out)
{
    qsizetype i = at + 1;
    if (i < text.size() && text[i] == u'#') {
        ++i;
        int base = 10;
        if (i < text.size() && (text[i] == u'x' || text[i] == u'X')) {
            base = 16;
            ++i;
        }
        const qsizetype digitsStart = i;
        char32_t codePoint = 0;
        // The largest value still multiplied is 0x10FFFF; times 16 plus 15 that makes 0x10FFFFF,
        // well within 32 bits. Further digits are still consumed, or they would be left behind as
        // text.
        while (i < text.size() && digitValue(text[i], base) >= 0) {
            // Saturate: anything past U+10FFFF is invalid however long it goes on.
            if (codePoint <= 0x10FFFF)
                codePoint = codePoint * base + static_cast<char32_t>(digitValue(text[i], base));
            ++i;
        }
        // "&#;" and "&#x;" have no digits: nothing is appended and they stay as written.
        if (i == digitsStart)
            return 0;
        if (i < text.size() && text[i] == u';')
            ++i;
        appendCodePoint(out, codePoint);
        return i - at;
    }

    const qsizetype nameStart = i;
    // The longest name in the table has 6 characters, so the limit of 8 loses none and keeps the
    // scan short after a stray ampersand. The ASCII test is needed because isLetterOrNumber also
    // accepts other scripts.
    while (i < text.size() && i - nameStart < 8 && text[i].isLetterOrNumber() && text[i].unicode() < 0x80)
        ++i;
    if (i == nameStart || i >= text.size() || text[i] != u';')
        return 0;
    const std::u16string_view name(text.utf16() + nameStart, static_cast<std::size_t>(i - nameStart));
    const auto found = std::lower_bound(namedEntities.begin(), namedEntities.end(), name,
        [](const NamedEntity& e, std::u16string_view n) { return e.name < n; });
    // lower_bound finds the first name not below the wanted one, which may be a different name or
    // the end of the table.
    if (found == namedEntities.end() || found->name != name)
        return 0;
    // The table's code points are valid and lie outside 0x80 to 0x9F, so they need no correction
    // by appendCodePoint.
    const char32_t one[] = {found->codePoint};
    out += QString::fromUcs4(one, 1);
    // i still stands on the semicolon, hence the extra 1: for "&lt;" at position 0, i is 3 and the
    // answer is 4.
    return i + 1 - at;
}

} // namespace

QString decodeHtmlEntities(QStringView text)
{
    if (!text.contains(u'&'))
        return text.toString();
    QString out;
    // Enough for the whole result, as a reference is longer than the one or two units it decodes
    // to.
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'&') {
            if (const qsizetype taken = decodeReference(text, i, out)) {
                // Skipping the whole reference means decoded characters are not read again:
                // "&amp;lt;" gives the text "&lt;", not a less-than sign.
                i += taken;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}
