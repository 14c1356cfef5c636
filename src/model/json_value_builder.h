#pragma once

// The handler behind parseJson, shared with the readers that parse a reply straight into
// records, so that both take numbers and limits alike. Include it only where a
// boost::json::basic_parser is instantiated (with basic_parser_impl.hpp).

#include "json.h"

#include <QByteArrayView>
#include <QString>

#include <boost/json/basic_parser.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value_stack.hpp>

#include <charconv>
#include <cstdint>
#include <string>

// The parse options of every reply: at most 64 levels of nesting.
inline boost::json::parse_options jsonParseOptions()
{
    boost::json::parse_options options;
    options.max_depth = 64;
    return options;
}

// A number with a fraction or exponent, read again from its text (pending holds the parts
// that came before s, and is cleared): Boost 1.81's fast reading is off by one unit in the
// last place for many 17-digit numbers, and the records turn such numbers back into their
// shortest text. Out of range (1e400, 1e-400): Boost's infinity or zero is the right answer.
inline double exactJsonDouble(std::string& pending, double boostValue, boost::json::string_view s)
{
    pending.append(s.data(), s.size());
    double exact = 0.0;
    const auto result = std::from_chars(pending.data(), pending.data() + pending.size(), exact);
    pending.clear();
    return result.ec == std::errc() ? exact : boostValue;
}

// An integer above the signed 64-bit range is kept as a double, like any integer too large
// for int64.
inline double unsignedJsonInteger(std::uint64_t u)
{
    return static_cast<double>(u);
}

// Builds values as Boost's own parser does, except for the number rules above.
class JsonValueBuilder
{
public:
    static constexpr std::size_t max_object_size = boost::json::object::max_size();
    static constexpr std::size_t max_array_size = boost::json::array::max_size();
    static constexpr std::size_t max_key_size = boost::json::string::max_size();
    static constexpr std::size_t max_string_size = boost::json::string::max_size();

    explicit JsonValueBuilder(boost::json::storage_ptr storage) { m_stack.reset(std::move(storage)); }

    boost::json::value release() { return m_stack.release(); }

    bool on_document_begin(boost::system::error_code&) { return true; }
    bool on_document_end(boost::system::error_code&) { return true; }
    bool on_object_begin(boost::system::error_code&) { return true; }
    bool on_object_end(std::size_t n, boost::system::error_code&)
    {
        m_stack.push_object(n);
        return true;
    }
    bool on_array_begin(boost::system::error_code&) { return true; }
    bool on_array_end(std::size_t n, boost::system::error_code&)
    {
        m_stack.push_array(n);
        return true;
    }
    bool on_key_part(boost::json::string_view s, std::size_t, boost::system::error_code&)
    {
        m_stack.push_chars(s);
        return true;
    }
    bool on_key(boost::json::string_view s, std::size_t, boost::system::error_code&)
    {
        m_stack.push_key(s);
        return true;
    }
    bool on_string_part(boost::json::string_view s, std::size_t, boost::system::error_code&)
    {
        m_stack.push_chars(s);
        return true;
    }
    bool on_string(boost::json::string_view s, std::size_t, boost::system::error_code&)
    {
        m_stack.push_string(s);
        return true;
    }
    bool on_number_part(boost::json::string_view s, boost::system::error_code&)
    {
        m_number.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, boost::json::string_view, boost::system::error_code&)
    {
        m_number.clear();
        m_stack.push_int64(i);
        return true;
    }
    bool on_uint64(std::uint64_t u, boost::json::string_view, boost::system::error_code&)
    {
        m_number.clear();
        m_stack.push_double(unsignedJsonInteger(u));
        return true;
    }
    bool on_double(double d, boost::json::string_view s, boost::system::error_code&)
    {
        m_stack.push_double(exactJsonDouble(m_number, d, s));
        return true;
    }
    bool on_bool(bool b, boost::system::error_code&)
    {
        m_stack.push_bool(b);
        return true;
    }
    bool on_null(boost::system::error_code&)
    {
        m_stack.push_null();
        return true;
    }
    bool on_comment_part(boost::json::string_view, boost::system::error_code&) { return true; }
    bool on_comment(boost::json::string_view, boost::system::error_code&) { return true; }

private:
    boost::json::value_stack m_stack;
    std::string m_number;
};

// Runs parser over the whole of text; throws JsonReadError when it is not one well-formed
// JSON value, with Boost's reason and the byte where reading stopped.
template<typename Handler> void runJsonParser(boost::json::basic_parser<Handler>& parser, QByteArrayView text)
{
    boost::system::error_code error;
    const auto taken = parser.write_some(false, text.data(), static_cast<std::size_t>(text.size()), error);
    if (!error && taken < static_cast<std::size_t>(text.size()))
        error = boost::json::error::extra_data;
    if (error)
        throw JsonReadError(
            QStringLiteral("Not valid JSON: %1 at byte %2").arg(QString::fromStdString(error.message())).arg(taken));
}
