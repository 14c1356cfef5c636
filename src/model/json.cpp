/*
 * Converts between JSON text, Boost.JSON values, Qt strings and BoxValue. Incoming text goes
 * through parseJson into a Boost value, which toBoxValue, toBoxMap and toBoxList turn into box
 * values by calling one another for nested data. The way back runs from toJsonValue, which builds
 * a Boost value, to jsonText, whose helpers writeValue and writeObject recurse through it and
 * append to a single output string. Boost strings hold UTF-8 and QString holds UTF-16, so texts
 * are converted at that border. The functions share no changing state, just a constant table of
 * ASCII characters.
 */
#include "json.h"

#include "number_text.h"

#include <QDateTime>
#include <QTimeZone>

#include "json_value_builder.h"

#include <boost/json/basic_parser_impl.hpp>

#include <cstring>
#include <limits>
#include <string>

using namespace Qt::StringLiterals;

// The base class keeps the message as bytes. toStdString writes UTF-8 and message() reads UTF-8,
// so the two must stay a pair for non-ASCII names to survive.
JsonReadError::JsonReadError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

QString JsonReadError::message() const
{
    return QString::fromUtf8(what());
}

namespace {

// Appends the text as a quoted JSON string. It is decoded to UTF-16 first, so the loop escapes
// single code units and the halves of a surrogate pair pass through in order.
void writeString(QString& out, boost::json::string_view text)
{
    out += u'"';
    for (const QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {
        switch (c.unicode()) {
        case u'"':
            out += u"\\\""_s;
            break;
        case u'\\':
            out += u"\\\\"_s;
            break;
        case u'\b':
            out += u"\\b"_s;
            break;
        case u'\f':
            out += u"\\f"_s;
            break;
        case u'\n':
            out += u"\\n"_s;
            break;
        case u'\r':
            out += u"\\r"_s;
            break;
        case u'\t':
            out += u"\\t"_s;
            break;
        default:
            if (c.unicode() < 0x20)
                out += u"\\u%1"_s.arg(static_cast<uint>(c.unicode()), 4, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    out += u'"';
}

// Declared ahead because writeValue and writeObject call each other for nested data.
void writeObject(QString& out, const boost::json::object& object);

void writeValue(QString& out, const boost::json::value& value)
{
    switch (value.kind()) {
    case boost::json::kind::null:
        out += u"null"_s;
        break;
    case boost::json::kind::bool_:
        out += value.get_bool() ? u"true"_s : u"false"_s;
        break;
    case boost::json::kind::int64:
        out += QString::number(value.get_int64());
        break;
    case boost::json::kind::uint64:
        out += QString::number(value.get_uint64());
        break;
    case boost::json::kind::double_: {
        const double d = value.get_double();
        // JSON has no spelling for NaN or the infinities, so they have to be caught before
        // decimalText.
        out += std::isfinite(d) ? decimalText(d) : u"null"_s;
        break;
    }
    case boost::json::kind::string:
        writeString(out, value.get_string());
        break;
    case boost::json::kind::array: {
        out += u'[';
        bool first = true;
        for (const auto& element : value.get_array()) {
            // The comma goes before an element rather than after it, so an empty list gives "[]"
            // and no comma trails the last element.
            if (!first)
                out += u',';
            first = false;
            writeValue(out, element);
        }
        out += u']';
        break;
    }
    case boost::json::kind::object:
        writeObject(out, value.get_object());
        break;
    }
}

void writeObject(QString& out, const boost::json::object& object)
{
    out += u'{';
    bool first = true;
    for (const auto& entry : object) {
        if (!first)
            out += u',';
        first = false;
        writeString(out, entry.key());
        out += u':';
        writeValue(out, entry.value());
    }
    out += u'}';
}

// JSON object keys must be texts. A text key is used as it is, without quotes; another kind is
// converted and written as JSON, so the integer 5 becomes the key "5".
QString mapKeyText(const BoxValue& key)
{
    if (const auto* text = key.getIf<QString>())
        return *text;
    return jsonText(toJsonValue(key));
}

// Spells an instant as ISO 8601 with milliseconds. The flag changes the zone it is spelled in, not
// the instant: 0 with utc set starts with 1970-01-01T00:00:00.000, while local time depends on the
// machine's zone.
QString isoText(qint64 msecs, bool utc)
{
    const QDateTime moment
        = utc ? QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc()) : QDateTime::fromMSecsSinceEpoch(msecs);
    return moment.toString(Qt::ISODateWithMs);
}

} // namespace

// The handler builds the value while the parser runs, so release() may come only after
// runJsonParser has returned. When that throws, no partial value reaches the caller.
boost::json::value parseJson(QByteArrayView text, boost::json::storage_ptr storage)
{
    boost::json::basic_parser<JsonValueBuilder> parser(jsonParseOptions(), std::move(storage));
    runJsonParser(parser, text);
    return parser.handler().release();
}

QString jsonKindName(const boost::json::value& value)
{
    return jsonKindName(value.kind());
}

QString jsonKindName(boost::json::kind kind)
{
    switch (kind) {
    case boost::json::kind::null:
        return u"null"_s;
    case boost::json::kind::bool_:
        return u"a bool"_s;
    // Boost keeps signed and unsigned integers as separate kinds; an error text has no use for the
    // difference.
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
        return u"a whole number"_s;
    case boost::json::kind::double_:
        return u"a number with a fraction or exponent"_s;
    case boost::json::kind::string:
        return u"a text"_s;
    case boost::json::kind::array:
        return u"a list"_s;
    case boost::json::kind::object:
        return u"an object"_s;
    }
    return QString();
}

QString toQString(const boost::json::string& text)
{
    return toQString(boost::json::string_view(text));
}

namespace {

// Every one-character ASCII text, each followed by a terminating zero.
struct AsciiCharacters
{
    // Zero-initialised, so the second unit of a row stays 0 as the terminator when the constructor
    // fills the first. Row 65 is "A" followed by 0.
    char16_t text[128][2] = {};
    constexpr AsciiCharacters()
    {
        for (int c = 0; c < 128; ++c)
            text[c][0] = static_cast<char16_t>(c);
    }
};
// fromRawData does not copy, so strings made from this table keep pointing into it. It must
// therefore have static storage and outlive them.
constexpr AsciiCharacters asciiCharacters;

} // namespace

// Decodes UTF-8 by one of three routes: a shared static character for a single ASCII byte,
// widening for pure ASCII, and full decoding for the rest. An empty text skips both loops and
// takes the ASCII route.
QString toQString(boost::json::string_view text)
{
    const char* data = text.data();
    const auto size = static_cast<qsizetype>(text.size());
    // Flags and codes ("0", "1", "2") are a good share of a reply's texts: they point to
    // static characters instead of each taking an allocation.
    if (size == 1 && static_cast<unsigned char>(data[0]) < 128)
        return QString::fromRawData(
            reinterpret_cast<const QChar*>(asciiCharacters.text[static_cast<unsigned char>(data[0])]), 1);
    // Most of a reply's texts are ASCII, which widen more cheaply than they decode.
    quint64 high = 0;
    // ORs all bytes together, eight at a time and then singly; 20 bytes make two words and four
    // single bytes. memcpy is used because data need not be aligned for a quint64.
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word = 0;
        std::memcpy(&word, data + i, 8);
        high |= word;
    }
    for (; i < size; ++i)
        high |= static_cast<unsigned char>(data[i]);
    // A byte outside ASCII has its top bit set, and the OR keeps that bit, whichever of the eight
    // positions it landed in. The byte 0xC3, for example, leaves 0x80 behind, so the text is
    // decoded as UTF-8.
    if ((high & 0x8080808080808080ull) == 0)
        return QString::fromLatin1(data, size);
    return QString::fromUtf8(data, size);
}

boost::json::string toJsonString(const QString& text)
{
    // The view below points into this array, so it needs a name that lives until the Boost string
    // has copied the bytes.
    const QByteArray utf8 = text.toUtf8();
    return boost::json::string(boost::json::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

BoxValue toBoxValue(const boost::json::value& value)
{
    switch (value.kind()) {
    case boost::json::kind::null:
        return BoxValue();
    case boost::json::kind::bool_:
        return BoxValue(value.get_bool());
    case boost::json::kind::int64:
        return BoxValue(qint64 {value.get_int64()});
    case boost::json::kind::uint64:
        // BoxValue is given a double here, which is exact to 53 bits: 18446744073709551615 becomes
        // 18446744073709551616.
        return BoxValue(static_cast<double>(value.get_uint64()));
    case boost::json::kind::double_:
        return BoxValue(value.get_double());
    case boost::json::kind::string:
        return BoxValue(toQString(value.get_string()));
    case boost::json::kind::array:
        return BoxValue(toBoxList(value.get_array()));
    case boost::json::kind::object:
        return BoxValue(toBoxMap(value.get_object()));
    }
    return BoxValue();
}

BoxValue::Map toBoxMap(const boost::json::object& object)
{
    BoxValue::Map map;
    map.reserve(static_cast<qsizetype>(object.size()));
    for (const auto& entry : object) {
        const QString key = QString::fromUtf8(entry.key().data(), static_cast<qsizetype>(entry.key().size()));
        // Appends without looking for an equal key, since the keys of a Boost object are unique.
        // This also keeps the object's order.
        map.append({BoxValue(key), toBoxValue(entry.value())});
    }
    return map;
}

BoxValue::List toBoxList(const boost::json::array& array)
{
    BoxValue::List list;
    list.reserve(static_cast<qsizetype>(array.size()));
    for (const auto& element : array)
        list.append(toBoxValue(element));
    return list;
}

// Builds the JSON value by kind, calling itself for list elements and map values. NaN and
// infinities stay doubles here and turn into null when jsonText writes them.
boost::json::value toJsonValue(const BoxValue& value)
{
    using Kind = BoxValue::Kind;
    switch (value.kind()) {
    case Kind::Null:
        return nullptr;
    case Kind::Integer:
        return value.get<qint64>();
    case Kind::Double:
        return value.get<double>();
    case Kind::Bool:
        return value.get<bool>();
    case Kind::String:
        return toJsonString(value.get<QString>());
    case Kind::Bytes:
        // Base64 is plain ASCII, so reading it as Latin-1 loses nothing. The bytes of "Man" become
        // "TWFu".
        return toJsonString(QString::fromLatin1(value.get<QByteArray>().toBase64()));
    case Kind::IntegerList: {
        boost::json::array array;
        for (const qint64 i : value.get<QList<qint64>>())
            array.emplace_back(i);
        return array;
    }
    case Kind::DoubleList: {
        boost::json::array array;
        for (const double d : value.get<QList<double>>())
            array.emplace_back(d);
        return array;
    }
    case Kind::BoolList: {
        boost::json::array array;
        for (const bool b : value.get<QList<bool>>())
            array.emplace_back(b);
        return array;
    }
    case Kind::StringList: {
        boost::json::array array;
        for (const QString& s : value.get<QStringList>())
            array.emplace_back(toJsonString(s));
        return array;
    }
    case Kind::List: {
        boost::json::array array;
        for (const BoxValue& element : value.get<BoxValue::List>())
            array.push_back(toJsonValue(element));
        return array;
    }
    case Kind::Map: {
        boost::json::object object;
        for (const auto& [key, element] : value.get<BoxValue::Map>()) {
            const QByteArray keyText = mapKeyText(key).toUtf8();
            // Indexing adds the key or finds an existing one. Keys of different kinds can have the
            // same text, such as the integer 5 and the text "5"; the later entry's value then
            // stands, at the place of the first.
            object[boost::json::string_view(keyText.constData(), static_cast<std::size_t>(keyText.size()))]
                = toJsonValue(element);
        }
        return object;
    }
    case Kind::ReferenceList: {
        const auto& refs = value.get<BoxValue::ReferenceList>();
        boost::json::array keys;
        for (const BoxKey& key : refs.keys) {
            if (key.isInteger())
                keys.emplace_back(std::int64_t {key.integer()});
            else
                keys.emplace_back(toJsonString(key.text()));
        }
        // A reference list to the box "users" with keys 3 and "a" becomes
        // {"box":"users","keys":[3,"a"]}.
        return boost::json::object {{"box", toJsonString(refs.boxName)}, {"keys", std::move(keys)}};
    }
    case Kind::LocalDateTime:
        return toJsonString(isoText(value.get<BoxValue::LocalDateTime>().msecsSinceEpoch, false));
    case Kind::BigInteger:
        // Written as a text, because the digits may go beyond what a JSON integer holds here.
        return toJsonString(value.get<BoxValue::BigInteger>().digits);
    case Kind::DateTime: {
        const auto& dt = value.get<BoxValue::DateTime>();
        return toJsonString(isoText(dt.msecsSinceEpoch, dt.isUtc));
    }
    case Kind::Record:
        return nullptr;
    }
    return nullptr;
}

boost::json::value toJsonValue(const QString& text)
{
    return toJsonString(text);
}

boost::json::value toJsonValue(const std::optional<QString>& text)
{
    return text ? boost::json::value(toJsonString(*text)) : boost::json::value(nullptr);
}

boost::json::value toJsonValue(const std::optional<qint64>& number)
{
    return number ? boost::json::value(std::int64_t {*number}) : boost::json::value(nullptr);
}

boost::json::value toJsonValue(const std::optional<double>& number)
{
    return number ? boost::json::value(*number) : boost::json::value(nullptr);
}

boost::json::value toJsonValue(const std::optional<bool>& flag)
{
    // Tests whether a flag is present, not whether it is true, so a present false stays false and
    // does not become null.
    return flag ? boost::json::value(*flag) : boost::json::value(nullptr);
}

QString jsonText(const boost::json::value& value)
{
    QString out;
    writeValue(out, value);
    return out;
}

// Starts at writeObject directly, so the object need not be copied into a value first.
QString jsonText(const boost::json::object& object)
{
    QString out;
    writeObject(out, object);
    return out;
}
