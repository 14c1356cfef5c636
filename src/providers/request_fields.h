#pragma once

// The query fields that every user-bound server request is built from: the signed-in user's key
// and merchant, the user's id where the endpoint takes it, and the two device fields, which name
// this device and user together; and the sending of a request without a body.

#include "model/account_records.h"
#include "net/api_request.h"
#include "net/reply_envelope.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <stdexcept>

class ApiClient;

namespace requestfields {

// The version of the point-of-sale API the requests speak.
inline const QString codeVersion = QStringLiteral("2.3");

enum class PosUserId { Sent, Left };

// "pos_keys" and "merchant_id", then "pos_user_id" unless the endpoint leaves it out.
ParamPairs user(const UserDetailsModel& user, PosUserId posUserId = PosUserId::Sent);

// The device identifier, "_" and the user's id: the value of "device_id" and "device_uiid".
QString device(const QString& deviceId, const UserDetailsModel& user);

// Appends "device_id" and "device_uiid" for deviceId, or for the identifier read now.
void appendDevice(ParamPairs& query, const QString& deviceId, const UserDetailsModel& user);
void appendDevice(ParamPairs& query, const UserDetailsModel& user);

// The text a failure is logged with.
QString failureReason(const std::exception& error);

// A request that got no reply, or one with another status than 200.
class RequestFailed : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Posts the query without a body and reads the reply's envelope. Every way it can fail short of
// a readable reply throws, so an operation meets them all in its one failure branch: no reply or
// another status as RequestFailed, a body that is no JSON object as JsonReadError.
QCoro::Task<ReplyEnvelope> postForEnvelope(QPointer<ApiClient> api, QString endpoint, ParamPairs query);

} // namespace requestfields
