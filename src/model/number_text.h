#pragma once

// Numbers as the terminal writes and reads them in texts: prices, counts and quantities
// travel as decimal texts in replies, form bodies and line totals.

#include <QString>
#include <QStringView>

#include <optional>

// The shortest decimal text that reads back as the same double, always with a fraction
// part: 25 gives "25.0", 12.5 gives "12.5", -0.0 gives "-0.0". Magnitudes from 1e21 up and
// below 1e-6 use an exponent ("1e+21", "1.5e-7"); not-a-number gives "NaN" and the
// infinities "Infinity" and "-Infinity".
QString decimalText(double value);

// A decimal number spelled by the text: surrounding blanks ignored, an optional sign, digits
// with an optional fraction (".5" and "5." count), an optional exponent; also "NaN",
// "Infinity" and "-Infinity". A number too large for a double gives an infinity, one too
// small gives zero. No value when the text spells no number (empty, "12,50", "0x10", "1e").
std::optional<double> parseDecimal(QStringView text);

// The decimal number a price or count text holds for arithmetic: a text that is missing, not
// a number, or not finite counts as 0, so a stray text can never poison a sum.
double decimalOrZero(QStringView text);
inline double decimalOrZero(const QString& text)
{
    return decimalOrZero(QStringView(text));
}
double decimalOrZero(const std::optional<QString>& text);

// The amount a display price holds, as decimalOrZero reads it, after the currency sign that
// merchant servers put in front of discounted prices: an HTML entity ("&#36;13.50") or letters and
// symbols with an optional space ("NZ$ 13.50", "$13.50"). A bare amount reads as it is.
double priceAmountOrZero(QStringView text);

// An amount of money as the screens show it: the value of the two-decimal text that QString::number(value, 'f',
// 2) writes (18.7425 gives 18.74), so that sums and comparisons agree with the amounts on screen. Not-a-number and
// the infinities stay as they are.
double moneyRounded(double value);

// A whole number spelled by the text: surrounding blanks ignored, an optional sign and
// decimal digits only, within the range of a 64-bit signed integer.
std::optional<qint64> parseWholeNumber(QStringView text);
