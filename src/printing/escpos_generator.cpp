/*
 * Turns text lines and rows of cells into ESC/POS bytes. Style commands are sent only where a
 * style differs from m_current, which mirrors what the printer was last told, so the results must
 * reach the printer in the order of the calls. Rows place their cells by absolute dot position and
 * cut them to a capacity computed from the same grid. setGlobalCodeTable() belongs before the
 * text, because styleCommands() repeats the table number it stored.
 */
#include "printing/escpos_generator.h"

#include "printing/escpos_text.h"

#include <algorithm>

namespace escpos {

namespace {

constexpr char esc = '\x1B';
constexpr char gs = '\x1D';
constexpr char fs = '\x1C';
constexpr char lf = '\x0A';

constexpr int gridUnits = 12;
// A cell keeps this many dots free before the next one starts.
constexpr int cellGapDots = 5;

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(values.size()));
    for (const int value : values)
        bytes.append(static_cast<char>(value));
    return bytes;
}

// P(k) = dots * k / 12 - 1 for k > 0, kept in twelfths of a dot so that no figure is rounded by accident.
int positionInTwelfths(Paper paper, int twelfth)
{
    // On 80 mm paper, twelfth 6 gives 558 * 6 - 12 = 3336, which is dot 278.
    return twelfth == 0 ? 0 : lineDots(paper) * twelfth - gridUnits;
}

int sizeMultiplier(int value)
{
    Q_ASSERT(value >= 1 && value <= 8);
    // The assertion is gone in release builds; the clamp then still keeps each factor within the
    // range GS ! can carry.
    return std::clamp(value, 1, 8);
}

QByteArray absolutePosition(int dot)
{
    // The low byte goes first: dot 278 is sent as 22, 1.
    return bytesOf({esc, '$', dot % 256, dot / 256});
}

} // namespace

Column Column::text(QStringView text, int width, const Style& style)
{
    return Column {textBytes(text), width, style};
}

Column Column::encoded(QByteArray bytes, int width, const Style& style)
{
    return Column {std::move(bytes), width, style};
}

int lineDots(Paper paper)
{
    return paper == Paper::Mm80 ? 558 : 372;
}

int charactersPerLine(Paper paper, Font font)
{
    if (paper == Paper::Mm80)
        return font == Font::B ? 64 : 48;
    return font == Font::B ? 42 : 32;
}

// Twelfth 1 on 80 mm paper is 546 twelfths of a dot, or 45.5 dots; (546 + 6) / 12 gives 46.
int cellPosition(Paper paper, int twelfth)
{
    // Rounded to the nearest dot, halves up.
    return (positionInTwelfths(paper, twelfth) + gridUnits / 2) / gridUnits;
}

int cellCapacity(Paper paper, int start, int width, int widthMultiplier, Font font)
{
    // floor((P(start + width) - 5 - P(start)) / (dots / charactersPerLine * widthMultiplier)), in whole numbers.
    const int available
        = positionInTwelfths(paper, start + width) - cellGapDots * gridUnits - positionInTwelfths(paper, start);
    // Multiplying first leaves one truncation at the end. Half a line of 80 mm paper in font A has
    // 3336 - 60 = 3276 available, and 3276 * 48 / 6696 gives 23 characters, or 11 at double width.
    const int capacity
        = available * charactersPerLine(paper, font) / (gridUnits * lineDots(paper) * sizeMultiplier(widthMultiplier));
    return std::max(capacity, 1);
}

Generator::Generator(Paper paper, CapabilityProfile profile)
    : m_paper(paper)
    , m_profile(std::move(profile))
{
}

std::optional<QByteArray> Generator::setGlobalCodeTable(QStringView tableName)
{
    const std::optional<int> number = m_profile.codeTable(tableName);
    if (!number)
        return std::nullopt;
    // Reached only for a known name, so a failed call leaves the earlier table selected.
    m_codeTable = number;
    return bytesOf({esc, 't', *number});
}

QByteArray Generator::styleCommands(const Style& style)
{
    QByteArray bytes;
    if (style.align != m_current.align) {
        m_current.align = style.align;
        const char n = style.align == Align::Center ? '1' : style.align == Align::Right ? '2' : '0';
        bytes += bytesOf({esc, 'a', n});
    }
    if (style.bold != m_current.bold) {
        m_current.bold = style.bold;
        bytes += bytesOf({esc, 'E', style.bold ? 1 : 0});
    }
    // A style without a font keeps the one set before, whereas alignment, bold and size return to
    // their defaults when a style leaves them out.
    if (style.font && style.font != m_current.font) {
        m_current.font = style.font;
        bytes += bytesOf({esc, 'M', *style.font == Font::B ? 1 : 0});
    }
    const int height = sizeMultiplier(style.height);
    const int width = sizeMultiplier(style.width);
    if (height != m_current.height || width != m_current.width) {
        m_current.height = height;
        m_current.width = width;
        // Height goes in the low four bits and width in the high four, each less one: height 2 and
        // width 3 give 1 + 32 = 33.
        bytes += bytesOf({gs, '!', (height - 1) + 16 * (width - 1)});
    }
    // Cancel Kanji mode, then select the code table again: some printers drop it with the Kanji state.
    bytes += bytesOf({fs, '.'});
    if (m_codeTable)
        bytes += bytesOf({esc, 't', *m_codeTable});
    return bytes;
}

QByteArray Generator::text(QStringView text, const Style& style)
{
    QByteArray bytes = absolutePosition(0);
    bytes += styleCommands(style);
    bytes += textBytes(text);
    // The only line feed of the element, since textBytes() turns one inside the text into a blank.
    bytes += lf;
    return bytes;
}

QByteArray Generator::row(const std::vector<Column>& columns)
{
    int total = 0;
    for (const Column& column : columns)
        total += column.width;
    Q_ASSERT(total == gridUnits);

    QByteArray bytes;
    std::vector<QByteArray> remaining;
    remaining.reserve(columns.size());
    for (const Column& column : columns)
        remaining.push_back(column.bytes);

    // Starts true so that one pass always runs; an empty row still yields one line feed.
    bool overflowed = true;
    while (overflowed) {
        overflowed = false;
        int start = 0;
        // Continuation passes visit finished cells too; these send their position and style but no
        // text.
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const Column& column = columns[i];
            bytes += absolutePosition(cellPosition(m_paper, start));
            bytes += styleCommands(column.style);
            // After the cell's own commands the current font is the one the cell prints in.
            const qsizetype capacity = cellCapacity(m_paper, start, column.width, m_current.width, currentFont());
            QByteArray& cell = remaining[i];
            bytes += cell.left(capacity);
            // The cut is by bytes, not words: 50 bytes in a cell of 23 print as 23, 23 and 4. An
            // exact fit adds no further pass.
            if (cell.size() > capacity) {
                cell.remove(0, capacity);
                overflowed = true;
            } else {
                cell.clear();
            }
            start += column.width;
        }
        bytes += lf;
    }
    return bytes;
}

QByteArray Generator::rule()
{
    return text(QString(m_paper == Paper::Mm80 ? 42 : 32, u'-'));
}

QByteArray Generator::fullWidthRule()
{
    // The default style names no font, so the font counted here is still the one the dashes print
    // in, while text() sets the width back to 1.
    return text(QString(charactersPerLine(m_paper, currentFont()), u'-'));
}

QByteArray Generator::emptyLines(int count) const
{
    return QByteArray(std::max(count, 0), lf);
}

QByteArray Generator::drawer() const
{
    // ESC p m t1 t2: pin 2, on 0x33 x 2 ms, off 0x30 x 2 ms.
    return bytesOf({esc, 'p', 0x30, 0x33, 0x30});
}

QByteArray Generator::feed(int lines) const
{
    // The count travels as a single byte, so 300 becomes 255 instead of wrapping to 44.
    return bytesOf({esc, 'd', std::clamp(lines, 0, 255)});
}

QByteArray Generator::cut() const
{
    return emptyLines(5) + bytesOf({gs, 'V', 0x30});
}

} // namespace escpos
