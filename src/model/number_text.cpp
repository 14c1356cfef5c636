/*
 * Turns doubles into decimal texts, and texts back into doubles or whole numbers. parseDecimal is
 * the strict reader. decimalOrZero builds on it and turns a failed or non-finite result into 0,
 * and priceAmountOrZero strips a currency sign before handing the rest to decimalOrZero. Both
 * parsers check the characters themselves before std::from_chars converts them, so a text with
 * stray characters gives no value rather than the value of its first part.
 */
#include "number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

using namespace Qt::StringLiterals;

QString decimalText(double value)
{
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value > 0 ? u"Infinity"_s : u"-Infinity"_s;

    std::array<char, 64> buffer {};
    const double magnitude = std::fabs(value);
    // Zero is tested apart because it lies below 1e-6 and would otherwise get an exponent. Under
    // 1e21 the fixed form has at most 21 integer digits, so the buffer has ample room.
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21);
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
        plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer.data(), result.ptr);

    if (!plain) {
        // to_chars pads the exponent to two digits ("1e-07"); write it without padding.
        const auto e = text.find('e');
        // Skips the 'e' and the sign. In "1.5e-07" the 'e' is at 3 and digits is 5; the '0' there
        // is erased, and the loop then stops because one exponent digit must stay.
        std::size_t digits = e + 2;
        while (digits + 1 < text.size() && text[digits] == '0')
            text.erase(digits, 1);
        return QString::fromLatin1(text);
    }
    if (text.find('.') == std::string::npos)
        text += ".0";
    return QString::fromLatin1(text);
}

namespace {

// Takes ASCII digits only, unlike QChar::isDigit, so a number that passes the checks below loses
// nothing when it becomes Latin-1.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The exponent's value, held within a bound far beyond any double's range so that adding the
// digit position to it can never overflow; its digits are already checked.
long long saturatedExponent(std::string_view text)
{
    constexpr long long bound = 1'000'000'000;
    const bool negative = text.front() == '-';
    if (text.front() == '+' || text.front() == '-')
        text.remove_prefix(1);
    long long value = 0;
    for (const char digit : text) {
        value = value * 10 + (digit - '0');
        // Checked after each digit, so value never gets past ten times the bound plus 9, however
        // long the exponent is.
        if (value > bound) {
            value = bound;
            break;
        }
    }
    return negative ? -value : value;
}

} // namespace

std::optional<double> parseDecimal(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;

    // body is the text without its sign, which the return puts back, so "-0" gives -0.0. A second
    // sign is not a digit and fails below.
    QStringView body = text;
    bool negative = false;
    if (body.front() == u'+' || body.front() == u'-') {
        negative = body.front() == u'-';
        body = body.sliced(1);
    }
    if (body == u"Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // text still counts the sign, so "-NaN" is not taken here and then fails for want of digits.
    if (body == u"NaN" && text.size() == 3)
        return std::numeric_limits<double>::quiet_NaN();

    // Check the whole grammar first, so from_chars only ever sees a complete number.
    qsizetype i = 0;
    qsizetype integerDigits = 0;
    qsizetype fractionDigits = 0;
    while (i < body.size() && isDigit(body[i])) {
        ++i;
        ++integerDigits;
    }
    if (i < body.size() && body[i] == u'.') {
        ++i;
        while (i < body.size() && isDigit(body[i])) {
            ++i;
            ++fractionDigits;
        }
    }
    // A lone sign or point ends here, and so does "inf", which from_chars itself would accept.
    if (integerDigits + fractionDigits == 0)
        return std::nullopt;
    if (i < body.size() && (body[i] == u'e' || body[i] == u'E')) {
        ++i;
        if (i < body.size() && (body[i] == u'+' || body[i] == u'-'))
            ++i;
        qsizetype exponentDigits = 0;
        while (i < body.size() && isDigit(body[i])) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != body.size())
        return std::nullopt;

    const std::string ascii = body.toLatin1().toStdString();
    double value = 0.0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: decide which by where the first significant
        // digit sits once the exponent is applied.
        const auto firstSignificant = ascii.find_first_of("123456789");
        const auto point = ascii.find('.');
        const auto mantissaEnd = ascii.find_first_of("eE");
        long long exponent = 0;
        if (mantissaEnd != std::string::npos)
            exponent = saturatedExponent(std::string_view(ascii).substr(mantissaEnd + 1));
        const auto integerEnd = point != std::string::npos ? point : std::min(mantissaEnd, ascii.size());
        // Counts how far the first significant digit stands left of the point. "1e400" gives 1,
        // and 1 + 400 is above zero: infinity. "0.001e-400" gives 1 - 4 = -3, corrected to -2, and
        // -402 means zero.
        long long position = static_cast<long long>(integerEnd) - static_cast<long long>(firstSignificant);
        if (firstSignificant > integerEnd)
            ++position; // the point sits between, not on, a digit
        value = position + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

double decimalOrZero(QStringView text)
{
    const auto value = parseDecimal(text);
    return value && std::isfinite(*value) ? *value : 0.0;
}

double decimalOrZero(const std::optional<QString>& text)
{
    return text ? decimalOrZero(QStringView(*text)) : 0.0;
}

double priceAmountOrZero(QStringView text)
{
    text = text.trimmed();
    if (parseDecimal(text))
        return decimalOrZero(text);
    // The sign ends with the last entity's ';', else where the amount's first digit, point or minus begins.
    if (const qsizetype entityEnd = text.lastIndexOf(u';'); entityEnd >= 0)
        text = text.mid(entityEnd + 1);
    // Without any digit, point or minus, start reaches the end and the empty rest counts as 0.
    // Words after the amount are not cut off, so "$13.50 each" also gives 0.
    qsizetype start = 0;
    while (start < text.size() && !text[start].isDigit() && text[start] != u'.' && text[start] != u'-')
        ++start;
    return decimalOrZero(text.mid(start));
}

double moneyRounded(double value)
{
    if (!std::isfinite(value))
        return value;
    // Both conversions use the C locale, so the point written is the point read back.
    return QString::number(value, 'f', 2).toDouble();
}

std::optional<qint64> parseWholeNumber(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    qsizetype start = (text.front() == u'+' || text.front() == u'-') ? 1 : 0;
    if (start == text.size())
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
    }
    // from_chars takes no '+'; a '-' it reads itself.
    const std::string ascii = text.sliced(text.front() == u'+' ? 1 : 0).toLatin1().toStdString();
    qint64 value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // "9223372036854775808" is one above the range and gives no value, while
    // "-9223372036854775808" still fits.
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}
