/*
 * Turns JSON objects into account records and, for tables and printers, records back into JSON.
 * Each fromJson wraps its object in a JsonObjectReader that carries the record's TypeName, then
 * fills the fields key by key; the reader method chosen for a key decides how a missing value is
 * treated. MerchantInfo also reads nested records and a list, while CustomerDetailsModel is driven
 * by the table in fields() instead of one line per field.
 */
#include "account_records.h"

#include "json_reader.h"

using namespace Qt::StringLiterals;

UserDetailsModel UserDetailsModel::fromJson(const boost::json::object& json)
{
    const JsonObjectReader r(json, TypeName);
    UserDetailsModel u;
    u.merchant_id = r.requiredText("merchant_id");
    u.name = r.requiredText("name");
    u.type = r.requiredText("type");
    u.pos_key = r.requiredText("pos_key");
    u.contact_email = r.requiredText("contact_email");
    u.pos_user_id = r.requiredText("pos_user_id");
    return u;
}

TableDetailsModel TableDetailsModel::fromJson(const boost::json::object& json)
{
    const JsonObjectReader r(json, TypeName);
    TableDetailsModel t;
    t.id = r.requiredText("id");
    t.m_id = r.requiredText("m_id");
    t.m_user_id = r.requiredText("m_user_id");
    t.name = r.requiredText("name");
    t.date_created = r.requiredText("date_created");
    return t;
}

// Writes the same five keys that fromJson reads, so a renamed key has to change in both places for
// a table to survive the round trip.
boost::json::object TableDetailsModel::toJson() const
{
    return {
        {"id", toJsonValue(id)},
        {"m_id", toJsonValue(m_id)},
        {"m_user_id", toJsonValue(m_user_id)},
        {"name", toJsonValue(name)},
        {"date_created", toJsonValue(date_created)},
    };
}

// All three fields are std::optional and read with optionalText, so an option may lack a logo, for
// example, and still be a valid record.
PaymentOptionModel PaymentOptionModel::fromJson(const boost::json::object& json)
{
    const JsonObjectReader r(json, TypeName);
    PaymentOptionModel p;
    p.payment_code = r.optionalText("payment_code");
    p.payment_name = r.optionalText("payment_name");
    p.payment_logo = r.optionalText("payment_logo");
    return p;
}

// The order is part of the stored format, because an entry's position is its box field index:
// "client_id" is 0, "password" is 6 and "payment_customer_type" is 37. Inserting or moving an
// entry would shift the index of the others. The array size must match the number of entries too:
// one too many does not compile, but one too few compiles and leaves a last entry with a null key,
// which the loop in fromJson cannot turn into a string_view.
const std::array<CustomerDetailsModel::Field, 38>& CustomerDetailsModel::fields()
{
    using C = CustomerDetailsModel;
    // Built once, on the first call, so the returned reference stays valid for the rest of the
    // run.
    static const std::array<Field, 38> table = {{
        {"client_id", &C::client_id, false},
        {"merchant_id", &C::merchant_id, false},
        {"social_strategy", &C::social_strategy, false},
        {"first_name", &C::first_name, false},
        {"last_name", &C::last_name, false},
        {"email_address", &C::email_address, false},
        {"password", &C::password, true},
        {"street", &C::street, false},
        {"city", &C::city, false},
        {"state", &C::state, false},
        {"zipcode", &C::zipcode, false},
        {"country_code", &C::country_code, false},
        {"location_name", &C::location_name, false},
        {"contact_phone", &C::contact_phone, false},
        {"lost_password_token", &C::lost_password_token, true},
        {"date_created", &C::date_created, false},
        {"date_modified", &C::date_modified, false},
        {"last_login", &C::last_login, false},
        {"ip_address", &C::ip_address, false},
        {"status", &C::status, false},
        {"token", &C::token, true},
        {"mobile_verification_code", &C::mobile_verification_code, true},
        {"mobile_verification_date", &C::mobile_verification_date, false},
        {"custom_field1", &C::custom_field1, false},
        {"custom_field2", &C::custom_field2, false},
        {"avatar", &C::avatar, false},
        {"email_verification_code", &C::email_verification_code, true},
        {"is_guest", &C::is_guest, false},
        {"device_platform", &C::device_platform, false},
        {"device_id", &C::device_id, false},
        {"enabled_push", &C::enabled_push, false},
        {"registration_type", &C::registration_type, false},
        {"verify_code_requested", &C::verify_code_requested, false},
        {"single_app_merchant_id", &C::single_app_merchant_id, false},
        {"social_id", &C::social_id, false},
        {"payment_customer_id", &C::payment_customer_id, false},
        {"single_app_device_uiid", &C::single_app_device_uiid, false},
        {"payment_customer_type", &C::payment_customer_type, false},
    }};
    return table;
}

// Walks fields() and writes through the member pointers, so a new plain field needs only its
// member and a table entry. The secret members are never assigned and keep their default empty
// text.
CustomerDetailsModel CustomerDetailsModel::fromJson(const boost::json::object& json)
{
    const JsonObjectReader r(json, TypeName);
    CustomerDetailsModel c;
    for (const Field& field : fields()) {
        // As a string_view the key is compared by its characters; comparing the const char* with a
        // literal would compare addresses.
        const std::string_view key = field.key;
        // The one key read with a fallback, an empty text.
        if (key == "location_name") {
            c.*field.member = r.textOr(key, QString());
        } else if (field.secret) {
            // Checked like any other key, then dropped: the value never enters the record.
            r.requiredText(key);
        } else {
            // For the entry "city" this amounts to c.city = r.requiredText("city").
            c.*field.member = r.requiredText(key);
        }
    }
    return c;
}

Ratings Ratings::fromJson(const boost::json::object& json)
{
    const JsonObjectReader r(json, TypeName);
    Ratings x;
    x.ratings = r.requiredText("ratings");
    x.votes = r.requiredText("votes");
    return x;
}

// The fields are plain QStrings, so a key left out of the reply and one sent as an empty text give
// the same record.
PaymentList PaymentList::fromJson(const boost::json::object& json)
{
    const JsonObjectReader r(json, TypeName);
    PaymentList p;
    p.cod = r.textEmptyWhenMissing("cod");
    p.poli = r.textEmptyWhenMissing("poli");
    p.pyr = r.textEmptyWhenMissing("pyr");
    return p;
}

OpeningHour OpeningHour::fromJson(const boost::json::object& json)
{
    const JsonObjectReader r(json, TypeName);
    OpeningHour o;
    o.day = r.requiredText("day");
    o.hours = r.requiredText("hours");
    o.open_text = r.requiredText("open_text");
    return o;
}

// The key "opening_hours" comes in two shapes. A text, whatever it says, gives an empty list;
// anything else, including a missing key, goes to recordList, which reads one OpeningHour per
// element. The text case has to be tested first so that recordList is not handed a string.
MerchantInfo MerchantInfo::fromJson(const boost::json::object& json)
{
    const JsonObjectReader r(json, TypeName);
    MerchantInfo m;
    m.merchant_name = r.requiredText("merchant_name");
    m.contact_phone = r.requiredText("contact_phone");
    m.address = r.requiredText("address");
    m.cuisine = r.requiredText("cuisine");
    m.free_delivery = r.requiredText("free_delivery");
    m.ratings = r.record<Ratings>("ratings");
    m.rating_text = r.requiredText("rating_text");
    m.background_image = r.requiredText("background_image");
    m.latitude = r.requiredText("latitude");
    m.lontitude = r.requiredText("lontitude");
    m.merchant_tax_number = r.requiredText("merchant_tax_number");
    // A text stands for a shop without opening hours.
    if (const auto* hours = r.find("opening_hours"); hours && hours->is_string())
        m.opening_hours = {};
    else
        m.opening_hours = r.recordList<OpeningHour>("opening_hours");
    m.payment_list = r.record<PaymentList>("payment_list");
    m.information = r.requiredText("information");
    return m;
}

QString myPrinterTypeText(MyPrinterType type)
{
    switch (type) {
    case MyPrinterType::bluetooth:
        return u"MyPrinterType.bluetooth"_s;
    case MyPrinterType::usb:
        return u"MyPrinterType.usb"_s;
    case MyPrinterType::network:
        return u"MyPrinterType.network"_s;
    }
    // Reached only by a value outside the three enumerators, such as a cast from 3. An enumerator
    // added without its own case would also end here and give an empty text.
    return QString();
}

// Leaves out id, so the result has eight keys. The printer type is written as its text, so a USB
// printer shows "MyPrinterType.usb" and not the number 1.
boost::json::object PrinterDataModel::toJson() const
{
    return {
        {"deviceName", toJsonValue(deviceName)},
        {"address", toJsonValue(address)},
        {"port", toJsonValue(port)},
        {"state", toJsonValue(state)},
        {"vendorId", toJsonValue(vendorId)},
        {"productId", toJsonValue(productId)},
        {"typePrinter", toJsonValue(myPrinterTypeText(typePrinter))},
        {"isBle", toJsonValue(isBle)},
    };
}
