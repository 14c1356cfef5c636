// The merchant server's customers and its own details: "/ListCustomersbyname" searches the
// customers by first or last name, "/customerRegisters" registers one (an e-mail address once),
// "/getMerchantInfo" describes the shop. Every customer record carries its secret fields with
// values, as the real server sends them, so a client that keeps them is caught.

#include "support/fake_merchant_server.h"
#include "support/json_writer.h"

#include "model/account_records.h"

using namespace Qt::StringLiterals;

namespace {

// Builds the short reply used for refusals and for a finished registration, such as
// {"code":3,"msg":"Invalid pos key","details":{}}. The HTTP status stays 200 even for a refusal,
// so a client has to read the code member: 1 is success here, 2 and 3 are failures.
FakeReply answer(int code, const QString& msg)
{
    JsonWriter json;
    json.beginObject().member(u"code", code).member(u"msg", msg).key(u"details").beginObject().endObject().endObject();
    return FakeReply::json(json.text());
}

// Checks the sign-in values in the query string, not in the POST body. A missing pos_keys is
// looked up as an empty key, and a missing merchant_id or pos_user_id never equals the expected
// text, so absence counts as a mismatch. With withPosUserId the id must belong to the same user as
// the key: one user's key with another's id is refused.
bool signedIn(const FakeMerchant& merchant, const RecordedRequest& request, bool withPosUserId)
{
    const FakeUser* user = merchant.userByPosKey(request.queryValue(u"pos_keys"_s).value_or(QString()));
    if (!user || request.queryValue(u"merchant_id"_s) != merchant.merchantId)
        return false;
    return !withPosUserId || request.queryValue(u"pos_user_id"_s) == user->posUserId;
}

FakeReply notSignedIn()
{
    return answer(3, u"Invalid pos key"_s);
}

// Maps a non-secret field's key to its value. A key without a branch here gives an empty string,
// and writeCustomer still writes a member for it, so a field added to CustomerDetailsModel shows
// up empty until it gets a branch.
QString fieldValue(const FakeMerchant& merchant, const FakeCustomer& customer, std::string_view key)
{
    if (key == "client_id")
        return customer.clientId;
    if (key == "merchant_id")
        return merchant.merchantId;
    if (key == "first_name")
        return customer.firstName;
    if (key == "last_name")
        return customer.lastName;
    if (key == "email_address")
        return customer.emailAddress;
    if (key == "contact_phone")
        return customer.contactPhone;
    if (key == "status")
        return u"active"_s;
    if (key == "country_code")
        return u"NZ"_s;
    return {};
}

// Takes its keys from CustomerDetailsModel::fields(), so the record follows the client's own field
// list. A secret value is built from its key and the customer's id, for instance "secret-" + key +
// "-101" for customer 101, which tells a test which field of which customer was kept.
void writeCustomer(JsonWriter& json, const FakeMerchant& merchant, const FakeCustomer& customer)
{
    json.beginObject();
    for (const CustomerDetailsModel::Field& field : CustomerDetailsModel::fields()) {
        const QString key = QString::fromLatin1(field.key);
        // The secrets as the server sends them: never empty.
        const QString value
            = field.secret ? u"secret-"_s + key + u'-' + customer.clientId : fieldValue(merchant, customer, field.key);
        json.member(key, value);
    }
    json.endObject();
}

FakeReply listCustomers(const FakeMerchant& merchant, const RecordedRequest& request)
{
    if (!signedIn(merchant, request, true))
        return notSignedIn();
    // A missing or blank name becomes empty and then matches nobody, since contains() with an
    // empty text would match every customer.
    const QString name = request.queryValue(u"name"_s).value_or(QString()).trimmed();
    QList<const FakeCustomer*> found;
    // First and last name are searched separately, ignoring case. With the demo customers "a"
    // finds both Ann Lee and Tom Ngata, while "ann lee" finds none, as no single name holds both
    // words.
    for (const FakeCustomer& customer : merchant.customers) {
        if (!name.isEmpty()
            && (customer.firstName.contains(name, Qt::CaseInsensitive)
                || customer.lastName.contains(name, Qt::CaseInsensitive)))
            found.append(&customer);
    }
    if (found.isEmpty())
        return answer(2, u"No customer found"_s);
    JsonWriter json;
    json.beginObject().member(u"code", 1).member(u"msg", u"OK").key(u"details").beginObject();
    json.key(u"customers").beginArray();
    for (const FakeCustomer* customer : found)
        writeCustomer(json, merchant, *customer);
    json.endArray().endObject().endObject();
    return FakeReply::json(json.text());
}

// Checks everything before it changes the merchant, so a refused registration adds no customer and
// uses up no id.
FakeReply registerCustomer(FakeMerchant& merchant, const RecordedRequest& request)
{
    if (!signedIn(merchant, request, true))
        return notSignedIn();
    FakeCustomer customer;
    customer.firstName = request.queryValue(u"first_name"_s).value_or(QString());
    customer.lastName = request.queryValue(u"last_name"_s).value_or(QString());
    customer.emailAddress = request.queryValue(u"email_address"_s).value_or(QString());
    customer.contactPhone = request.queryValue(u"contact_phone"_s).value_or(QString());
    // Missing parameters have become empty strings by now, so this also refuses a request without
    // a first name or e-mail address. Last name and phone may stay empty.
    if (customer.firstName.isEmpty() || !customer.emailAddress.contains(u'@'))
        return answer(2, u"First name and a valid email address are required"_s);
    for (const FakeCustomer& other : merchant.customers)
        if (other.emailAddress.compare(customer.emailAddress, Qt::CaseInsensitive) == 0)
            return answer(2, u"Email address already exist"_s);
    // With the default counter the first new customer gets "900" and the next "901", clear of the
    // demo customers 101 and 102.
    customer.clientId = QString::number(merchant.nextClientId++);
    merchant.customers.append(customer);
    return answer(1, u"Customer added successfully"_s);
}

// Needs only the key and the merchant id, not a pos_user_id. Name, phone and address come from the
// merchant, so a test can change them; the other details are fixed texts, and even the numbers go
// out as strings.
FakeReply merchantInfo(const FakeMerchant& merchant, const RecordedRequest& request)
{
    if (!signedIn(merchant, request, false))
        return notSignedIn();
    JsonWriter json;
    json.beginObject().member(u"code", 1).member(u"msg", u"OK").key(u"details").beginObject().key(u"data");
    json.beginObject()
        .member(u"merchant_name", merchant.merchantName)
        .member(u"contact_phone", merchant.merchantPhone)
        .member(u"address", merchant.merchantAddress)
        .member(u"cuisine", u"Cafe")
        .member(u"free_delivery", u"0")
        .key(u"ratings")
        .beginObject()
        .member(u"ratings", u"4.5")
        .member(u"votes", u"12")
        .endObject()
        .member(u"rating_text", u"4.5 of 5")
        .member(u"background_image", u"")
        .member(u"latitude", u"-36.84")
        .member(u"lontitude", u"174.76")
        .member(u"merchant_tax_number", u"123-456-789")
        .key(u"opening_hours")
        .beginArray()
        .beginObject()
        .member(u"day", u"monday")
        .member(u"hours", u"07:00 - 15:00")
        .member(u"open_text", u"Open")
        .endObject()
        .endArray()
        .key(u"payment_list")
        .beginObject()
        .member(u"cod", u"Cash")
        .member(u"poli", u"")
        .member(u"pyr", u"")
        .endObject()
        .member(u"information", u"Order at the counter")
        .endObject();
    json.endObject().endObject();
    return FakeReply::json(json.text());
}

} // namespace

void registerCustomerEndpoints(FakeMerchantServer& server)
{
    // The handlers hold a reference to the server and ask for its merchant on each request, so
    // they see what a test or another endpoint changed after registration.
    server.addEndpoint("POST", u"/ListCustomersbyname"_s,
        [&server](const RecordedRequest& request) { return listCustomers(server.merchant(), request); });
    server.addEndpoint("POST", u"/customerRegisters"_s,
        [&server](const RecordedRequest& request) { return registerCustomer(server.merchant(), request); });
    server.addEndpoint("POST", u"/getMerchantInfo"_s,
        [&server](const RecordedRequest& request) { return merchantInfo(server.merchant(), request); });
}
