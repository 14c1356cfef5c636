#pragma once

// The server's JSON, as the terminal reads and writes it. Replies are parsed with
// Boost.JSON, which keeps each object's keys in the server's order and tells 2 (an integer)
// from 2.0 (a double). Values that a record keeps as the server sent them are held as a
// BoxValue, so the box store takes them unchanged. Writing JSON serves log lines only.

#include "store/box_value.h"

#include <QByteArrayView>
#include <QString>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/storage_ptr.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <stdexcept>

// A reply that is not JSON, or a record that cannot be read from it. The message names the
// record and key and the kinds involved, never the value itself (it may be a secret).
class JsonReadError : public std::runtime_error
{
public:
    explicit JsonReadError(const QString& message);
    QString message() const;
};

// Parses one JSON text. Numbers with a fraction or exponent are read correctly rounded; an
// integer beyond the 64-bit range becomes a double. Throws JsonReadError when the text is
// not well-formed JSON (invalid UTF-8 included) or nests deeper than 64 levels. The value
// and everything in it are allocated from storage (the default heap when none is given).
boost::json::value parseJson(QByteArrayView text, boost::json::storage_ptr storage = {});

// Names a value's kind for error texts: "null", "a bool", "a whole number", "a number with a
// fraction or exponent", "a text", "a list", "an object".
QString jsonKindName(const boost::json::value& value);
QString jsonKindName(boost::json::kind kind);

QString toQString(const boost::json::string& text);
QString toQString(boost::json::string_view text);
boost::json::string toJsonString(const QString& text);

// As-sent values: null, bools, integers, doubles and texts map to the BoxValue kinds of the
// same name, arrays to List and objects to Map with text keys, entries in the server's
// order. An integer beyond the signed 64-bit range becomes a Double.
BoxValue toBoxValue(const boost::json::value& value);
BoxValue::Map toBoxMap(const boost::json::object& object);
BoxValue::List toBoxList(const boost::json::array& array);

// Back to JSON for log lines. Kinds that JSON lacks are written as their nearest form: byte
// strings as base64 texts, dates as ISO 8601 texts, big integers as digit texts, map keys
// that are not texts as their JSON text; a record value, which has its own writer, as null.
boost::json::value toJsonValue(const BoxValue& value);
boost::json::value toJsonValue(const QString& text);
boost::json::value toJsonValue(const std::optional<QString>& text);
boost::json::value toJsonValue(const std::optional<qint64>& number);
boost::json::value toJsonValue(const std::optional<double>& number);
boost::json::value toJsonValue(const std::optional<bool>& flag);

// Compact JSON text for a log line. Doubles are written as decimalText() does ("2.0", not
// Boost's "2E0"); a double that JSON cannot hold (NaN, infinities) is written as null.
QString jsonText(const boost::json::value& value);
QString jsonText(const boost::json::object& object);
