#pragma once

// The ESC/POS command generator every job of the terminal is composed with: styled text lines, rows of cells on a
// grid of twelfths with overflow into continuation rows, rules, blank lines, drawer pulse, feed and cut, for 58 and
// 80 mm paper. Each call returns the bytes of its element and updates the style state that later elements compare
// against, so a composition appends the results in order; one generator serves one job.

#include "printing/capability_profile.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace escpos {

enum class Paper { Mm58, Mm80 };
enum class Align { Left, Center, Right };
enum class Font { A, B };

struct Style
{
    Align align = Align::Left;
    bool bold = false;
    // Only a style that names a font sends one; there is no command back to "no font".
    std::optional<Font> font {};
    int height = 1; // 1 to 8
    int width = 1; // 1 to 8
};

// One cell of a row: its bytes, its width in twelfths of the line and its style.
struct Column
{
    // A text cell, written in the one-byte form of textBytes().
    static Column text(QStringView text, int width, const Style& style = {});
    static Column text(const QString& text, int width, const Style& style = {})
    {
        return Column::text(QStringView(text), width, style);
    }
    // A cell holding bytes as they are, already in the job's code page; its capacity counts bytes.
    static Column encoded(QByteArray bytes, int width, const Style& style = {});

    QByteArray bytes {};
    int width = 12;
    Style style;
};

// The printable line in dots.
int lineDots(Paper paper);
// Characters per line of a font at width 1.
int charactersPerLine(Paper paper, Font font);
// The dot the ESC $ command of twelfth `twelfth` carries (rounded half up).
int cellPosition(Paper paper, int twelfth);
// How many bytes a cell from twelfth `start` of `width` twelfths holds at a width multiplier in a font. Never below
// one, so that an overflowing cell always moves on.
int cellCapacity(Paper paper, int start, int width, int widthMultiplier, Font font);

class Generator
{
public:
    Generator(Paper paper, CapabilityProfile profile);

    Paper paper() const { return m_paper; }

    // ESC t n with the profile's number for the table, which every later element selects again; nothing when the
    // profile lacks the name.
    std::optional<QByteArray> setGlobalCodeTable(QStringView tableName);

    // A text line: never wrapped here, the printer wraps it.
    QByteArray text(QStringView text, const Style& style = {});
    // A row of cells whose widths add up to 12, followed by continuation rows while any cell overflows.
    QByteArray row(const std::vector<Column>& columns);
    // The rule of the receipts: 42 "-" on 80 mm paper, 32 on 58 mm, plain.
    QByteArray rule();
    // A rule as wide as the line in the current font: 48 on 80 mm (64 in font B), 32 on 58 mm (42 in font B).
    QByteArray fullWidthRule();
    QByteArray emptyLines(int count) const;
    // Cash-drawer pulse on pin 2.
    QByteArray drawer() const;
    QByteArray feed(int lines) const;
    // Five line feeds, then a full cut.
    QByteArray cut() const;

private:
    QByteArray styleCommands(const Style& style);
    Font currentFont() const { return m_current.font.value_or(Font::A); }

    Paper m_paper;
    CapabilityProfile m_profile;
    std::optional<int> m_codeTable;
    Style m_current;
};

} // namespace escpos
