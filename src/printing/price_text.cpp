/*
 * Splits a price text into sign and amount by the same precedence in both functions: a ";" counts
 * first, then a blank, and only a text with neither is searched for its first digit.
 */
#include "printing/price_text.h"

#include "model/number_text.h"

#include <QList>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Where the number of a text without ";" or blank starts: at its first digit, or at a sign or point just before it.
qsizetype numberStart(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            qsizetype start = i;
            // The point is stepped over before the sign, so "$-.5" starts at its "-": digit at 3,
            // point at 2, sign at 1.
            if (start > 0 && text[start - 1] == u'.')
                --start;
            if (start > 0 && (text[start - 1] == u'-' || text[start - 1] == u'+'))
                --start;
            return start;
        }
    }
    // Without a digit the whole text counts as the sign and no amount is left.
    return text.size();
}

bool hasSeparator(QStringView text)
{
    return text.contains(u';') || text.contains(u' ');
}

} // namespace

QString priceSign(QStringView priceText)
{
    if (const qsizetype semicolon = priceText.indexOf(u';'); semicolon >= 0)
        return priceText.left(semicolon + 1).toString();
    if (const qsizetype blank = priceText.indexOf(u' '); blank >= 0)
        return priceText.left(blank).toString();
    return priceText.left(numberStart(priceText)).toString();
}

double unitPrice(QStringView priceText)
{
    if (!hasSeparator(priceText))
        return parseDecimal(priceText.mid(numberStart(priceText))).value_or(0.0);
    // With a separator present the split gives at least two fields, so at(1) exists: "&#36;12.50"
    // gives "&#36" and "12.50".
    const QList<QStringView> fields = priceText.split(priceText.contains(u';') ? u';' : u' ');
    return parseDecimal(fields.at(1)).value_or(0.0);
}
