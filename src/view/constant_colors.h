#pragma once

#include <QColor>
#include <QRgb>

// The thirteen fixed colours every screen draws with (ARGB).
struct ConstantColors
{
    QRgb primaryColor = 0xFFFF5722; // buttons, focused field border, spinners, selected tab
    QRgb primaryLightColor = 0xFFFF8D29; // behind the selected category, at 20 per cent
    QRgb successColor = 0xFF67C23A; // confirming buttons
    QRgb borderColor = 0xFFEAECF0; // dividers, card and tile borders
    QRgb errorBorderColor = 0xFFF05454; // a field whose check failed
    QRgb headingColor = 0xFF101828; // headings, app-bar titles and icons
    QRgb inputFillColor = 0xFFF0F1F4; // text field fill
    QRgb paragraphColor = 0xFF667085; // paragraphs, row labels, the badge text
    QRgb labelColor = 0xFF344054; // labels above fields
    QRgb valueColor = 0xFF475467; // row values
    QRgb mutedTextColor = 0xFFD0D5DD; // the retail home's totals label
    QRgb dangerColor = 0xFFCF0A0A; // destructive buttons, prices in red
    QRgb selectionColor = 0xFFC3DAF8; // every second line of the cart lists

    // Background of a list line: white at even positions (counted from 0), selectionColor at odd ones.
    QColor alternatingRowColor(int position) const
    {
        return position % 2 != 0 ? QColor::fromRgba(selectionColor) : QColor(Qt::white);
    }
};

// The shared instance.
inline constexpr ConstantColors cc {};

// "#AARRGGBB" for style sheets.
inline QString cssColor(QRgb argb)
{
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}
