#include "net/reply_envelope.h"

#include "model/json_reader.h"

#include <boost/json/monotonic_resource.hpp>

namespace {

constexpr char replyName[] = "The reply";

} // namespace

ReplyEnvelope ReplyEnvelope::fromBody(const QByteArray& body)
{
    // A reply is read into records and then dropped whole: its values come from one arena
    // that goes in one release, not a free per value (most of a large reply's cost).
    boost::json::value value = parseJson(body, boost::json::make_shared_resource<boost::json::monotonic_resource>());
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
