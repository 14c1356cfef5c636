// The number-text and character-reference readers on arbitrary text: they never crash, a number
// reads as the C library reads it, a number read back from its own text is the same number, and
// what counts as an amount is always finite.

#include "fuzz_entry.h"

#include "model/html_entities.h"
#include "model/number_text.h"

#include <QString>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto value = parseDecimal(text)) {
        // The C library's reading of the same spelling, overflow to infinity and underflow to
        // zero included (the process keeps the "C" locale).
        const QByteArray spelled = text.trimmed().toLatin1();
        if (!spelled.contains("Inf") && !spelled.contains("NaN")) {
            const double expected = std::strtod(spelled.constData(), nullptr);
            if (expected != *value || std::signbit(expected) != std::signbit(*value))
                fuzzFault("a decimal reads otherwise than strtod reads it");
        }
        const auto back = parseDecimal(decimalText(*value));
        if (!back)
            fuzzFault("a decimal's own text does not read back");
        if (!(std::isnan(*value) ? std::isnan(*back) : *back == *value))
            fuzzFault("a decimal's own text reads back as another number");
    }
    if (!std::isfinite(decimalOrZero(text)))
        fuzzFault("decimalOrZero gave a value that is not finite");
    if (!std::isfinite(priceAmountOrZero(text)))
        fuzzFault("priceAmountOrZero gave a value that is not finite");
    if (const auto whole = parseWholeNumber(text)) {
        const auto again = parseWholeNumber(QString::number(*whole));
        if (again != whole)
            fuzzFault("a whole number's own text reads back as another number");
    }

    const QString decoded = decodeHtmlEntities(text);
    if (!text.contains(u'&') && decoded != text)
        fuzzFault("a text without references changed when decoded");
    return 0;
}
