#include "net/reply_envelope.h"

#include "model/json_reader.h"

ReplyEnvelope ReplyEnvelope::fromBody(const QByteArray& body)
{
    // A reply is read into records and then dropped whole: its values come from one arena
    // that goes in one release, not a free per value (most of a large reply's cost). The
    // values hold the arena by a plain pointer, which tells Boost that they need no
    // destruction one by one either (a shared arena would have each value walked).
    auto arena = std::make_shared<boost::json::monotonic_resource>();
    boost::json::value value = parseJson(body, boost::json::storage_ptr(arena.get()));
    JsonObjectReader::asObject(value, Name);
    return ReplyEnvelope(std::move(arena), std::move(value.get_object()));
}

qint64 ReplyEnvelope::code() const
{
    return JsonObjectReader(m_object, Name).wholeNumber("code");
}

QString ReplyEnvelope::msg() const
{
    return JsonObjectReader(m_object, Name).requiredText("msg");
}

QString ReplyEnvelope::msgOrEmpty() const
{
    return JsonObjectReader(m_object, Name).textEmptyWhenMissing("msg");
}
