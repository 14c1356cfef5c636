#pragma once

// Reads the keys of one JSON object into a record, one rule per key. Every rule either
// answers the field's value or throws JsonReadError, which fails the whole read: no partly
// built record ever leaves a reader. Keys that no rule asks for are ignored.

#include "json.h"

#include <QList>
#include <QString>

#include <optional>
#include <string_view>

// The error texts of every record reader: the record and key, then reason, which brings its
// own separator; an element of a list adds its index. kind is nullptr for a missing key.
[[noreturn]] void failJsonField(const char* recordName, std::string_view key, const QString& reason);
[[noreturn]] void failJsonFieldKind(
    const char* recordName, std::string_view key, const char* expected, const boost::json::kind* kind);
[[noreturn]] void failJsonElement(
    const char* recordName, std::string_view key, std::size_t index, const QString& reason);

// The text form of one value, as JsonObjectReader::textForm gives it for a present key.
QString jsonTextForm(const boost::json::value& value);

inline boost::json::kind jsonFieldKind(const boost::json::value& value)
{
    return value.kind();
}
inline QString jsonFieldText(const boost::json::value& value)
{
    return toQString(value.get_string());
}
inline double jsonFieldNumber(const boost::json::value& value)
{
    return value.to_number<double>();
}
inline qint64 jsonFieldWholeNumber(const boost::json::value& value)
{
    return value.get_int64();
}
inline QString jsonFieldTextForm(const boost::json::value& value)
{
    return jsonTextForm(value);
}

// The rules of the keys, written once for every reader of records: the tree reader below
// and the reader that parses a reply straight into records. A reader r gives r.find(key) (a
// pointer to its kind of value, nullptr when missing) and r.failKind(key, expected, value);
// a value v gives jsonFieldKind(v), and by kind jsonFieldText(v), jsonFieldNumber(v),
// jsonFieldWholeNumber(v) and jsonFieldTextForm(v).
namespace jsonrules {

inline bool isNumber(boost::json::kind kind)
{
    return kind == boost::json::kind::int64 || kind == boost::json::kind::uint64 || kind == boost::json::kind::double_;
}

template<typename Reader> bool isAbsent(const Reader& r, std::string_view key)
{
    const auto* value = r.find(key);
    return !value || jsonFieldKind(*value) == boost::json::kind::null;
}

template<typename Reader> QString textOr(const Reader& r, std::string_view key, const QString& fallback)
{
    const auto* value = r.find(key);
    if (!value || jsonFieldKind(*value) == boost::json::kind::null)
        return fallback;
    if (jsonFieldKind(*value) != boost::json::kind::string)
        r.failKind(key, "a text", value);
    return jsonFieldText(*value);
}

template<typename Reader> std::optional<QString> optionalText(const Reader& r, std::string_view key)
{
    const auto* value = r.find(key);
    if (!value || jsonFieldKind(*value) == boost::json::kind::null)
        return std::nullopt;
    if (jsonFieldKind(*value) != boost::json::kind::string)
        r.failKind(key, "a text", value);
    return jsonFieldText(*value);
}

template<typename Reader> QString textForm(const Reader& r, std::string_view key)
{
    const auto* value = r.find(key);
    return value ? jsonFieldTextForm(*value) : QStringLiteral("null");
}

template<typename Reader> double number(const Reader& r, std::string_view key)
{
    const auto* value = r.find(key);
    if (!value || !isNumber(jsonFieldKind(*value)))
        r.failKind(key, "a number", value);
    return jsonFieldNumber(*value);
}

template<typename Reader> std::optional<double> optionalNumber(const Reader& r, std::string_view key)
{
    if (isAbsent(r, key))
        return std::nullopt;
    return number(r, key);
}

template<typename Reader> qint64 wholeNumber(const Reader& r, std::string_view key)
{
    // Integers beyond int64 were already turned into doubles by the parser.
    const auto* value = r.find(key);
    if (!value || jsonFieldKind(*value) != boost::json::kind::int64)
        r.failKind(key, "a whole number", value);
    return jsonFieldWholeNumber(*value);
}

template<typename Reader> qint64 wholeNumberOr(const Reader& r, std::string_view key, qint64 fallback)
{
    if (isAbsent(r, key))
        return fallback;
    return wholeNumber(r, key);
}

template<typename Reader> std::optional<qint64> optionalWholeNumber(const Reader& r, std::string_view key)
{
    if (isAbsent(r, key))
        return std::nullopt;
    return wholeNumber(r, key);
}

// The elements of a list read as records R, in order; the first element that is not an
// object, or whose read fails, fails the whole list. read(element) reads one record.
template<typename R, typename Reader, typename Elements, typename Read>
QList<R> recordsOf(const Reader& r, std::string_view key, const Elements& elements, Read read)
{
    QList<R> records;
    records.reserve(static_cast<qsizetype>(std::size(elements)));
    std::size_t i = 0;
    for (const auto& element : elements) {
        if (jsonFieldKind(element) != boost::json::kind::object)
            failJsonElement(r.recordName(), key, i,
                QStringLiteral(" must be an object, not ") + jsonKindName(jsonFieldKind(element)));
        try {
            records.append(read(element));
        } catch (const JsonReadError& error) {
            failJsonElement(r.recordName(), key, i, QStringLiteral(": ") + error.message());
        }
        ++i;
    }
    return records;
}

} // namespace jsonrules

class JsonObjectReader
{
public:
    // recordName names the record in error texts ("ItemModel").
    JsonObjectReader(const boost::json::object& object, const char* recordName);

    // The object of a value that must be one, for the top of a reply.
    static const boost::json::object& asObject(const boost::json::value& value, const char* what);
    // Fails as asObject does for a value of another kind.
    [[noreturn]] static void failNotObject(boost::json::kind kind, const char* what);

    const boost::json::object& object() const { return m_object; }
    const char* recordName() const { return m_recordName; }

    // The value under key; nullptr when the key is missing (a JSON null is a value here).
    const boost::json::value* find(std::string_view key) const;
    // True when the key is missing or holds null.
    bool isAbsent(std::string_view key) const;

    // Fails the read: the text is the record and key followed by reason, which brings its
    // own separator (" must be a list of texts").
    [[noreturn]] void fail(std::string_view key, const QString& reason) const;
    // "must be <expected>, not <kind of value>", or "is missing" when value is nullptr.
    [[noreturn]] void failKind(std::string_view key, const char* expected, const boost::json::value* value) const;

    // Texts. A text is always a JSON string; a number where a text is expected fails.
    // required: present and a text.
    QString requiredText(std::string_view key) const;
    // or-default: a missing key or null gives fallback.
    QString textOr(std::string_view key, const QString& fallback) const;
    // "" when the key is missing; a null fails.
    QString textEmptyWhenMissing(std::string_view key) const;
    // optional: a missing key or null gives no value.
    std::optional<QString> optionalText(std::string_view key) const;
    // text form: missing or null "null", a text as it is, a number as its decimal text
    // (an integer without a point, a double with its fraction), true/false as "true"/"false",
    // a list or object as its JSON text.
    QString textForm(std::string_view key) const;

    // number: any JSON number, as a double; missing, null or another kind fails.
    double number(std::string_view key) const;
    // optional number: missing or null gives no value, an integer is taken as a double.
    std::optional<double> optionalNumber(std::string_view key) const;
    // whole number: a JSON number written without fraction or exponent, within int64.
    qint64 wholeNumber(std::string_view key) const;
    // whole number, with fallback for a missing key or null.
    qint64 wholeNumberOr(std::string_view key, qint64 fallback) const;
    std::optional<qint64> optionalWholeNumber(std::string_view key) const;
    // count: a whole JSON number as it is; a text as the whole number it spells, else the
    // decimal number it spells cut toward zero, else 0 (a text spelling an infinity or
    // not-a-number fails); a number with a fraction or any other kind fails; a missing key
    // or null fails.
    qint64 count(std::string_view key) const;
    // count, with fallback for a missing key or null.
    qint64 countOr(std::string_view key, qint64 fallback) const;

    std::optional<bool> optionalBool(std::string_view key) const;

    // as sent: the value itself (a missing key gives null).
    BoxValue asSent(std::string_view key) const;

    const boost::json::object& requiredObject(std::string_view key) const;
    // Missing or null gives nullptr; another kind fails.
    const boost::json::object* optionalObject(std::string_view key) const;
    const boost::json::array& requiredArray(std::string_view key) const;
    const boost::json::array* optionalArray(std::string_view key) const;

    // Nested records: R::fromJson(const boost::json::object&) reads each; a failure inside
    // fails this read, its text prefixed with where it happened.
    template<typename R> R record(std::string_view key) const { return recordOf<R>(key, requiredObject(key)); }
    template<typename R> std::optional<R> optionalRecord(std::string_view key) const
    {
        const auto* object = optionalObject(key);
        return object ? std::optional<R>(recordOf<R>(key, *object)) : std::nullopt;
    }
    // A present array of objects, each read as R.
    template<typename R> QList<R> recordList(std::string_view key) const
    {
        return recordsOf<R>(key, requiredArray(key));
    }
    // As recordList, with an empty list for a missing key or null.
    template<typename R> QList<R> recordListOr(std::string_view key) const
    {
        const auto* array = optionalArray(key);
        return array ? recordsOf<R>(key, *array) : QList<R>();
    }
    template<typename R> std::optional<QList<R>> optionalRecordList(std::string_view key) const
    {
        const auto* array = optionalArray(key);
        return array ? std::optional<QList<R>>(recordsOf<R>(key, *array)) : std::nullopt;
    }

    template<typename R> R recordOf(std::string_view key, const boost::json::object& object) const
    {
        try {
            return R::fromJson(object);
        } catch (const JsonReadError& error) {
            fail(key, QStringLiteral(": ") + error.message());
        }
    }
    // Every element must be an object, read as R; the list keeps the array's order.
    template<typename R> QList<R> recordsOf(std::string_view key, const boost::json::array& array) const
    {
        return jsonrules::recordsOf<R>(
            *this, key, array, [](const boost::json::value& element) { return R::fromJson(element.get_object()); });
    }

private:
    const boost::json::object& m_object;
    const char* m_recordName;
    // Where the key after the last one found sits: records ask for their keys in the order
    // the server writes them, so most lookups hit here without a search.
    mutable std::size_t m_next = 0;
};
