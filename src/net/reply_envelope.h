#pragma once

// The JSON object every status-200 reply carries: an integer `code` (1 success, 2 nothing
// found or a message for the user), a text `msg` and the payload under `details`. A reply
// that breaks these rules throws JsonReadError, which the operations handle like an
// exception, as they do a record that cannot be read.

#include "model/json.h"

#include <QByteArray>
#include <QString>

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <memory>

class ReplyEnvelope
{
public:
    // How error texts name the reply.
    static constexpr char Name[] = "The reply";

    // Decodes a body as a JSON object; throws when it is not JSON or not an object.
    static ReplyEnvelope fromBody(const QByteArray& body);

    const boost::json::object& object() const { return m_object; }

    // `code` as an integer; 1 and "1" and 1.0 differ: anything but a JSON integer within the
    // signed 64-bit range throws.
    qint64 code() const;
    // `msg` where an operation requires it: it must be present and a text, else this throws.
    QString msg() const;
    // `msg` where an operation takes it only when present: absent gives "", present but not a
    // text (null included) throws.
    QString msgOrEmpty() const;
    // `details`, or nullptr when the reply has none.
    const boost::json::value* details() const { return m_object.if_contains("details"); }

private:
    ReplyEnvelope(std::shared_ptr<boost::json::monotonic_resource> arena, boost::json::object object)
        : m_arena(std::move(arena))
        , m_object(std::move(object))
    {
    }

    // The reply's values all come from this arena, which goes after them (declared first).
    std::shared_ptr<boost::json::monotonic_resource> m_arena;
    boost::json::object m_object;
};
