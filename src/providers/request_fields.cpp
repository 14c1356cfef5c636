/*
 * Builds the identifying fields of a request and posts it, turning transport failures and statuses
 * other than 200 into exceptions, so that a caller receives either an envelope or a throw.
 */
#include "providers/request_fields.h"

#include "net/api_client.h"
#include "platform/device_info.h"

using namespace Qt::StringLiterals;

namespace requestfields {

ParamPairs user(const UserDetailsModel& user, PosUserId posUserId)
{
    ParamPairs query {{u"pos_keys"_s, user.pos_key}, {u"merchant_id"_s, user.merchant_id}};
    if (posUserId == PosUserId::Sent)
        query.append({u"pos_user_id"_s, user.pos_user_id});
    return query;
}

QString device(const QString& deviceId, const UserDetailsModel& user)
{
    return deviceId + u'_' + user.pos_user_id;
}

void appendDevice(ParamPairs& query, const QString& deviceId, const UserDetailsModel& user)
{
    const QString value = device(deviceId, user);
    // Both fields carry one value: identifier "ab12" and user id "7" give "ab12_7" twice.
    query.append({u"device_id"_s, value});
    query.append({u"device_uiid"_s, value});
}

void appendDevice(ParamPairs& query, const UserDetailsModel& user)
{
    appendDevice(query, deviceIdentifier(), user);
}

QString failureReason(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

QCoro::Task<ReplyEnvelope> postForEnvelope(QPointer<ApiClient> api, QString endpoint, ParamPairs query)
{
    // A QPointer turns null once its object is destroyed, so this also catches a client that went
    // away. As with each throw here, the coroutine keeps the exception and it surfaces where the
    // caller awaits the task.
    if (!api)
        throw RequestFailed("no server connection is set up");
    ApiRequest request {ApiRequest::Method::Post, std::move(endpoint), std::move(query), {}};
    QCoro::Task<ApiReply> sending = api->send(std::move(request));
    const ApiReply reply = co_await std::move(sending);
    if (reply.transportFailed)
        throw RequestFailed(reply.failure.toStdString());
    if (reply.status != 200)
        throw RequestFailed("status " + std::to_string(reply.status));
    co_return ReplyEnvelope::fromBody(reply.body);
}

} // namespace requestfields
