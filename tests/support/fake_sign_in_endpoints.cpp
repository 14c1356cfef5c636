// The merchant server's sign-in: POST /pos/api/login with the merchant key, the device and
// the staff member's credentials in the query string.

#include "support/fake_merchant_server.h"
#include "support/json_writer.h"

using namespace Qt::StringLiterals;

namespace {

// A refusal is a normal JSON reply with code 2 and an empty details object, so the caller must
// look at code to tell it from a success.
FakeReply refusal(const QString& msg)
{
    JsonWriter json;
    json.beginObject().member(u"code", 2).member(u"msg", msg).key(u"details").beginObject().endObject().endObject();
    return FakeReply::json(json.text());
}

FakeReply login(const FakeMerchant& merchant, const RecordedRequest& request)
{
    const std::optional<QString> merchantKey = request.queryValue(u"pos_keys"_s);
    const std::optional<QString> username = request.queryValue(u"username"_s);
    const std::optional<QString> password = request.queryValue(u"password"_s);
    // Username and password must be present and not empty. The merchant key only has to be present
    // here; an empty one goes on to the lookup below.
    if (!merchantKey || !username || !password || username->isEmpty() || password->isEmpty())
        return refusal(u"Username, password and merchant key are required"_s);
    if (!merchant.merchantKeys.contains(*merchantKey))
        return refusal(u"Invalid merchant key"_s);
    const FakeUser* user = merchant.userByName(*username);
    // An unknown name and a wrong password get the same message. The null test has to come first,
    // since the right-hand side reads through user.
    if (!user || user->password != *password)
        return refusal(u"Invalid username or password"_s);

    JsonWriter json;
    json.beginObject()
        .member(u"code", 1)
        .member(u"msg", u"Login successful")
        .key(u"details")
        .beginObject()
        .member(u"merchant_id", merchant.merchantId)
        .member(u"name", user->name)
        .member(u"type", user->type)
        .member(u"pos_key", user->posKey)
        .member(u"contact_email", user->contactEmail)
        .member(u"pos_user_id", user->posUserId)
        .endObject()
        .endObject();
    return FakeReply::json(json.text());
}

} // namespace

void registerSignInEndpoints(FakeMerchantServer& server)
{
    // The merchant is fetched on each request, not at registration, so a login is checked against
    // its data at that moment.
    server.addEndpoint(
        "POST", u"/login"_s, [&server](const RecordedRequest& request) { return login(server.merchant(), request); });
}
