#include "net/reply_envelope.h"

#include <boost/json/parse.hpp>

#include <string_view>

using namespace Qt::StringLiterals;

ApiError::ApiError(QString text)
    : m_text(std::move(text))
    , m_utf8(m_text.toUtf8())
{
}

ReplyEnvelope ReplyEnvelope::fromBody(const QByteArray& body)
{
    boost::system::error_code error;
    boost::json::value value = boost::json::parse(std::string_view(body.constData(), std::size_t(body.size())), error);
    if (error)
        throw ApiError(u"The server's reply is not valid JSON"_s);
    if (!value.is_object())
        throw ApiError(u"The server's reply is not a JSON object"_s);
    return ReplyEnvelope(std::move(value.as_object()));
}

qint64 ReplyEnvelope::code() const
{
    const boost::json::value* code = m_object.if_contains("code");
    if (!code)
        throw ApiError(u"The server's reply has no code"_s);
    if (code->is_int64())
        return code->as_int64();
    throw ApiError(u"The server's reply code is not an integer"_s);
}

QString ReplyEnvelope::msg() const
{
    const boost::json::value* msg = m_object.if_contains("msg");
    if (!msg)
        throw ApiError(u"The server's reply has no msg"_s);
    if (!msg->is_string())
        throw ApiError(u"The server's reply msg is not a text"_s);
    return jsonText(msg->get_string());
}

QString ReplyEnvelope::msgOrEmpty() const
{
    const boost::json::value* msg = m_object.if_contains("msg");
    if (!msg)
        return {};
    if (!msg->is_string())
        throw ApiError(u"The server's reply msg is not a text"_s);
    return jsonText(msg->get_string());
}

const boost::json::value* ReplyEnvelope::details() const
{
    return m_object.if_contains("details");
}

QString jsonText(const boost::json::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
