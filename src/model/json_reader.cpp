/*
 * Reads typed fields from a JSON object and reports a field that does not fit by throwing
 * JsonReadError with the record name and key. The getters look up their key through find, directly
 * or by way of the jsonrules functions, and then check its kind before they touch the value. find
 * remembers where the last key was found, so reading keys in the order of the object spares a
 * search. The fail functions build the message in steps, from failKind down to failJsonField, and
 * do not return.
 */
#include "json_reader.h"

#include "number_text.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Gives the start of a message, such as Order: "id" for the record Order and the key id.
QString where(const char* recordName, std::string_view key)
{
    return QString::fromLatin1(recordName) + u": \""_s
        + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + u'"';
}

} // namespace

// The reason is joined on directly, so it has to bring its own leading space, as " is missing"
// does.
void failJsonField(const char* recordName, std::string_view key, const QString& reason)
{
    throw JsonReadError(where(recordName, key) + reason);
}

// A null kind pointer stands for a key that is not there. failJsonField throws, so the pointer is
// not followed in that case.
void failJsonFieldKind(
    const char* recordName, std::string_view key, const char* expected, const boost::json::kind* kind)
{
    if (!kind)
        failJsonField(recordName, key, u" is missing"_s);
    failJsonField(recordName, key, u" must be "_s + QString::fromLatin1(expected) + u", not "_s + jsonKindName(*kind));
}

void failJsonElement(const char* recordName, std::string_view key, std::size_t index, const QString& reason)
{
    throw JsonReadError(where(recordName, key) + u'[' + QString::number(index) + u']' + reason);
}

JsonObjectReader::JsonObjectReader(const boost::json::object& object, const char* recordName)
    : m_object(object)
    , m_recordName(recordName)
{
}

// The result refers into value, which must outlive it.
const boost::json::object& JsonObjectReader::asObject(const boost::json::value& value, const char* what)
{
    if (!value.is_object())
        failNotObject(value.kind(), what);
    return value.get_object();
}

void JsonObjectReader::failNotObject(boost::json::kind kind, const char* what)
{
    throw JsonReadError(QString::fromLatin1(what) + u" must be an object, not "_s + jsonKindName(kind));
}

// Tries the key at m_next first and searches otherwise. With keys a, b, c, finding a sets m_next
// to 1 and b then matches at once; asking for a again takes a search and sets it back to 1. The
// result points into the object and is null when the key is missing.
const boost::json::value* JsonObjectReader::find(std::string_view key) const
{
    // An object's keys are unique (the parser keeps the last of repeated ones), so the key
    // found at the expected place is the one a search would find.
    const boost::json::string_view wanted(key.data(), key.size());
    if (m_next < m_object.size()) {
        const boost::json::key_value_pair& next = m_object.begin()[m_next];
        if (next.key() == wanted) {
            ++m_next;
            return &next.value();
        }
    }
    const auto found = m_object.find(wanted);
    // A missing key leaves m_next as it was, so skipping an optional field does not lose the
    // place.
    if (found == m_object.end())
        return nullptr;
    m_next = static_cast<std::size_t>(found - m_object.begin()) + 1;
    return &found->value();
}

bool JsonObjectReader::isAbsent(std::string_view key) const
{
    return jsonrules::isAbsent(*this, key);
}

void JsonObjectReader::fail(std::string_view key, const QString& reason) const
{
    failJsonField(m_recordName, key, reason);
}

void JsonObjectReader::failKind(std::string_view key, const char* expected, const boost::json::value* value) const
{
    // The null kind is a mere filler for a missing value, for which a null pointer is passed on. A
    // key present with null is thus reported as "not null", a missing one as "is missing".
    const boost::json::kind kind = value ? value->kind() : boost::json::kind::null;
    failJsonFieldKind(m_recordName, key, expected, value ? &kind : nullptr);
}

QString JsonObjectReader::requiredText(std::string_view key) const
{
    const auto* value = find(key);
    // failKind throws, so value is a present text below this check. The other required getters
    // rely on this too.
    if (!value || !value->is_string())
        failKind(key, "a text", value);
    return toQString(value->get_string());
}

QString JsonObjectReader::textOr(std::string_view key, const QString& fallback) const
{
    return jsonrules::textOr(*this, key, fallback);
}

// Forgives a missing key only: a key that is present with null is an error.
QString JsonObjectReader::textEmptyWhenMissing(std::string_view key) const
{
    const auto* value = find(key);
    if (!value)
        return QString();
    if (!value->is_string())
        failKind(key, "a text", value);
    return toQString(value->get_string());
}

std::optional<QString> JsonObjectReader::optionalText(std::string_view key) const
{
    return jsonrules::optionalText(*this, key);
}

QString JsonObjectReader::textForm(std::string_view key) const
{
    return jsonrules::textForm(*this, key);
}

double JsonObjectReader::number(std::string_view key) const
{
    return jsonrules::number(*this, key);
}

std::optional<double> JsonObjectReader::optionalNumber(std::string_view key) const
{
    return jsonrules::optionalNumber(*this, key);
}

qint64 JsonObjectReader::wholeNumber(std::string_view key) const
{
    return jsonrules::wholeNumber(*this, key);
}

qint64 JsonObjectReader::wholeNumberOr(std::string_view key, qint64 fallback) const
{
    return jsonrules::wholeNumberOr(*this, key, fallback);
}

std::optional<qint64> JsonObjectReader::optionalWholeNumber(std::string_view key) const
{
    return jsonrules::optionalWholeNumber(*this, key);
}

// Takes a count sent as an integer or spelled in a text. A JSON double is refused, even 2.0, while
// the text "3.9" is cut towards zero to 3 and "-3.9" to -3.
qint64 JsonObjectReader::count(std::string_view key) const
{
    const auto* value = find(key);
    if (value && value->is_int64())
        return value->get_int64();
    if (!value || !value->is_string())
        failKind(key, "a whole number or a text", value);

    const QString text = toQString(value->get_string());
    // Whole numbers are tried first because a double is exact to 53 bits: 9007199254740993 would
    // come out as 9007199254740992.
    if (const auto whole = parseWholeNumber(text))
        return *whole;
    const auto decimal = parseDecimal(text);
    // A text that neither parser accepts counts as 0 and is no error.
    if (!decimal)
        return 0;
    // Must come before the range check: comparisons with NaN are false, so it would pass that
    // check and reach the cast, which is undefined for it.
    if (!std::isfinite(*decimal))
        fail(key, u" must not spell an infinite value or not-a-number"_s);
    const double cut = std::trunc(*decimal);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (cut >= 9223372036854775808.0 || cut < -9223372036854775808.0)
        fail(key, u" spells a number too large for a count"_s);
    return static_cast<qint64>(cut);
}

qint64 JsonObjectReader::countOr(std::string_view key, qint64 fallback) const
{
    // The fallback serves an absent field alone. A present text that is no number still gives 0
    // from count.
    if (isAbsent(key))
        return fallback;
    return count(key);
}

std::optional<bool> JsonObjectReader::optionalBool(std::string_view key) const
{
    const auto* value = find(key);
    // Missing and null mean the same here. Numbers and texts such as 1 or "true" are not taken for
    // bools.
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_bool())
        failKind(key, "a bool", value);
    return value->get_bool();
}

BoxValue JsonObjectReader::asSent(std::string_view key) const
{
    const auto* value = find(key);
    // A missing key and a null both give a null BoxValue, so the caller cannot tell them apart.
    return value ? toBoxValue(*value) : BoxValue();
}

const boost::json::object& JsonObjectReader::requiredObject(std::string_view key) const
{
    const auto* value = find(key);
    if (!value || !value->is_object())
        failKind(key, "an object", value);
    return value->get_object();
}

const boost::json::object* JsonObjectReader::optionalObject(std::string_view key) const
{
    // Absence gives a null pointer, but a present value of another kind still throws in
    // requiredObject.
    if (isAbsent(key))
        return nullptr;
    return &requiredObject(key);
}

const boost::json::array& JsonObjectReader::requiredArray(std::string_view key) const
{
    const auto* value = find(key);
    if (!value || !value->is_array())
        failKind(key, "a list", value);
    return value->get_array();
}

const boost::json::array* JsonObjectReader::optionalArray(std::string_view key) const
{
    if (isAbsent(key))
        return nullptr;
    return &requiredArray(key);
}

// Differs from jsonText at the top level: a text comes out bare, without quotes or escapes, and a
// double goes to decimalText even when it is not finite. Texts inside a list or object are quoted,
// so the list holding a gives ["a"].
QString jsonTextForm(const boost::json::value& value)
{
    switch (value.kind()) {
    case boost::json::kind::null:
        return u"null"_s;
    case boost::json::kind::bool_:
        return value.get_bool() ? u"true"_s : u"false"_s;
    case boost::json::kind::int64:
        return QString::number(value.get_int64());
    case boost::json::kind::uint64:
        return QString::number(value.get_uint64());
    case boost::json::kind::double_:
        return decimalText(value.get_double());
    case boost::json::kind::string:
        return toQString(value.get_string());
    case boost::json::kind::array:
    case boost::json::kind::object:
        return jsonText(value);
    }
    return QString();
}
