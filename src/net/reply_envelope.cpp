#include "net/reply_envelope.h"

#include "model/json_reader.h"

namespace {

constexpr char replyName[] = "The reply";

} // namespace

ReplyEnvelope ReplyEnvelope::fromBody(const QByteArray& body)
{
    boost::json::value value = parseJson(body);
    JsonObjectReader::asObject(value, replyName);
    return ReplyEnvelope(std::move(value.get_object()));
}

qint64 ReplyEnvelope::code() const
{
    return JsonObjectReader(m_object, replyName).wholeNumber("code");
}

QString ReplyEnvelope::msg() const
{
    return JsonObjectReader(m_object, replyName).requiredText("msg");
}

QString ReplyEnvelope::msgOrEmpty() const
{
    return JsonObjectReader(m_object, replyName).textEmptyWhenMissing("msg");
}
