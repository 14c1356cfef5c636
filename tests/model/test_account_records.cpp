// Account records read from literal reply texts, key by key, and their log writers.

#include "record_test_support.h"

#include "model/account_records.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

// These optionals are the "expected" columns of the data tables below, which Qt Test carries by
// meta type. The macro specialises a Qt template, so it has to stand at global scope, outside the
// anonymous namespace.
Q_DECLARE_METATYPE(std::optional<UserDetailsModel>)
Q_DECLARE_METATYPE(std::optional<TableDetailsModel>)
Q_DECLARE_METATYPE(std::optional<PaymentOptionModel>)
Q_DECLARE_METATYPE(std::optional<MerchantInfo>)

namespace {

// Every value is a quoted text, also the ones that look like numbers. The role_id key has no
// counterpart in ana(), which is how the first userDetails row shows that an unknown key is
// ignored.
const QByteArray signIn = R"({"merchant_id":"12","name":"Ana","type":"Cashier","pos_key":"pk-secret-991",
    "contact_email":"ana@shop.test","pos_user_id":"44","role_id":"3"})";

// What signIn must read as. A change to a value in that text needs the same change here.
UserDetailsModel ana()
{
    UserDetailsModel u;
    u.merchant_id = u"12"_s;
    u.name = u"Ana"_s;
    u.type = u"Cashier"_s; // kept as sent; role tests lower-case it
    u.pos_key = u"pk-secret-991"_s;
    u.contact_email = u"ana@shop.test"_s;
    u.pos_user_id = u"44"_s;
    return u;
}

// A JSON text with one key's value replaced, or the key dropped when value is empty. Values
// of the texts here hold no commas.
QByteArray with(const QByteArray& text, const char* key, const QByteArray& value)
{
    QByteArray result = text;
    // The quotes and the colon are part of the search, so "name" does not stop at "merchant_name",
    // and "token" does not stop at "lost_password_token". The text must have no space before the
    // colon. The first match counts: in merchant, "ratings" finds the outer object and not the key
    // of the same name inside it.
    const QByteArray quoted = '"' + QByteArray(key) + "\":";
    const qsizetype start = result.indexOf(quoted);
    // The key has to be in the text, as every position below is reckoned from start.
    Q_ASSERT(start >= 0);
    qsizetype end = start + quoted.size();
    int depth = 0;
    // The value ends at the first comma or closing brace outside nested brackets. For
    // opening_hours in merchant, '[' and '{' raise depth to 2, so the commas between day, hours
    // and open_text are passed over; after the final ']' depth is 0 again and the next comma ends
    // the value.
    while (end < result.size() && !(depth == 0 && (result[end] == ',' || result[end] == '}'))) {
        if (result[end] == '{' || result[end] == '[')
            ++depth;
        else if (result[end] == '}' || result[end] == ']')
            --depth;
        ++end;
    }
    // An empty value asks for the key to be dropped, so a caller who wants an empty JSON text must
    // pass its two quotes, as the row "opening_hours a text reads none" does.
    if (value.isEmpty())
        return result.remove(start, end - start + (result[end] == ',' ? 1 : 0));
    // Only the part after the colon is replaced, and value goes in as raw JSON: passing 44 puts a
    // number there, and a text needs its own quotes.
    return result.replace(start + quoted.size(), end - start - quoted.size(), value);
}

// A customer with every value "v<position>", the secrets included.
QByteArray customerJson()
{
    // Keys and order come from the reader's own field table, so the number in each value is the
    // field's index: the text starts with client_id as "v0" and ends with payment_customer_type as
    // "v37".
    QByteArray text = "{";
    int position = 0;
    for (const auto& field : CustomerDetailsModel::fields()) {
        if (position > 0)
            text += ',';
        text += '"' + QByteArray(field.key) + "\":\"v" + QByteArray::number(position++) + '"';
    }
    return text + '}';
}

// The key "lontitude" is spelled the way the reader asks for it; correcting it here would make the
// full row fail.
const QByteArray merchant = R"({"merchant_name":"Quendry Cafe","contact_phone":"555","address":"1 Main St",
    "cuisine":"Cafe","free_delivery":"0","ratings":{"ratings":"4.5","votes":"12"},"rating_text":"Good",
    "background_image":"bg.jpg","latitude":"-36.8","lontitude":"174.7","merchant_tax_number":"T-1",
    "opening_hours":[{"day":"monday","hours":"9-5","open_text":"Open"},{"day":"tuesday","hours":"9-6","open_text":"Open"}],
    "payment_list":{"cod":"Cash","poli":"","pyr":"Card"},"information":"Welcome"})";

// What merchant must read as. The poli field is left at its default, because the text gives it as
// an empty text.
MerchantInfo quendryCafe()
{
    MerchantInfo m;
    m.merchant_name = u"Quendry Cafe"_s;
    m.contact_phone = u"555"_s;
    m.address = u"1 Main St"_s;
    m.cuisine = u"Cafe"_s;
    m.free_delivery = u"0"_s;
    Ratings r;
    r.ratings = u"4.5"_s;
    r.votes = u"12"_s;
    m.ratings = r;
    m.rating_text = u"Good"_s;
    m.background_image = u"bg.jpg"_s;
    m.latitude = u"-36.8"_s;
    m.lontitude = u"174.7"_s;
    m.merchant_tax_number = u"T-1"_s;
    OpeningHour monday;
    monday.day = u"monday"_s;
    monday.hours = u"9-5"_s;
    monday.open_text = u"Open"_s;
    // Copied for the shared open_text; day and hours are then replaced. The list keeps monday
    // first, as in the text, since the comparison depends on order.
    OpeningHour tuesday = monday;
    tuesday.day = u"tuesday"_s;
    tuesday.hours = u"9-6"_s;
    m.opening_hours = {monday, tuesday};
    PaymentList p;
    p.cod = u"Cash"_s;
    p.pyr = u"Card"_s;
    m.payment_list = p;
    m.information = u"Welcome"_s;
    return m;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data fills the
// table for the slot of the same name, which then runs once for each row.
class TestAccountRecords : public QObject
{
    Q_OBJECT

private slots:
    void typeIds();
    void userDetails_data();
    void userDetails();
    void readErrorNeverCarriesTheValue();
    void table_data();
    void table();
    void tableWriter();
    void paymentOption_data();
    void paymentOption();
    void customerFieldTable();
    void customerKeepsNoSecrets();
    void customerKeys_data();
    void customerKeys();
    void merchantInfo_data();
    void merchantInfo();
    void emptyPrinter();
    void printerWriter();
};

// Ids and names are pinned as literals, so renumbering a record type fails here. The ids checked
// are 8 and 10 to 18. MyPrinterTypeRecord gives "MyPrinterType" as its name, without the suffix of
// its class.
void TestAccountRecords::typeIds()
{
    QCOMPARE(UserDetailsModel().typeId(), 8);
    QCOMPARE(CustomerDetailsModel().typeId(), 10);
    QCOMPARE(TableDetailsModel().typeId(), 11);
    QCOMPARE(PaymentOptionModel().typeId(), 12);
    QCOMPARE(PrinterDataModel().typeId(), 13);
    QCOMPARE(MerchantInfo().typeId(), 14);
    QCOMPARE(Ratings().typeId(), 15);
    QCOMPARE(PaymentList().typeId(), 16);
    QCOMPARE(OpeningHour().typeId(), 17);
    QCOMPARE(MyPrinterTypeRecord().typeId(), 18);
    QCOMPARE(MyPrinterTypeRecord().typeName(), u"MyPrinterType"_s);
    QCOMPARE(CustomerDetailsModel().typeName(), u"CustomerDetailsModel"_s);
}

// An empty optional as the expected value means that the read must fail. The failing rows show
// that nothing is converted or defaulted: a number is not turned into text, and a null or missing
// key is not read as empty.
void TestAccountRecords::userDetails_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<UserDetailsModel>>("expected");
    const std::optional<UserDetailsModel> fails;
    QTest::newRow("sign-in details, extra key ignored") << signIn << std::optional(ana());
    QTest::newRow("contact_email missing fails") << with(signIn, "contact_email", {}) << fails;
    QTest::newRow("pos_user_id a number fails") << with(signIn, "pos_user_id", "44") << fails;
    QTest::newRow("name null fails") << with(signIn, "name", "null") << fails;
    QTest::newRow("merchant_id 12.0 fails") << with(signIn, "merchant_id", "12.0") << fails;
}

void TestAccountRecords::userDetails()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<UserDetailsModel>, expected);
    QCOMPARE(readRecord<UserDetailsModel>(json), expected);
}

// The key's value is wrapped in a list to force a type error while the secret is in the input.
// Comparing the whole message proves that it names the record, the key and the kinds, and holds
// nothing of the value.
void TestAccountRecords::readErrorNeverCarriesTheValue()
{
    QString error;
    QVERIFY(!readRecord<UserDetailsModel>(with(signIn, "pos_key", "[\"pk-secret-991\"]"), &error));
    QCOMPARE(error, u"UserDetailsModel: \"pos_key\" must be a text, not a list"_s);
    QVERIFY(!readRecord<UserDetailsModel>(with(signIn, "contact_email", {}), &error));
    QCOMPARE(error, u"UserDetailsModel: \"contact_email\" is missing"_s);
}

void TestAccountRecords::table_data()
{
    const QByteArray table = R"({"id":"4","m_id":"12","m_user_id":"44","name":"Table 4","date_created":"2024-05-01"})";
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<TableDetailsModel>>("expected");
    TableDetailsModel four;
    four.id = u"4"_s;
    four.m_id = u"12"_s;
    four.m_user_id = u"44"_s;
    four.name = u"Table 4"_s;
    four.date_created = u"2024-05-01"_s;
    QTest::newRow("all five") << table << std::optional(four);
    QTest::newRow("date_created missing fails")
        << with(table, "date_created", {}) << std::optional<TableDetailsModel>();
    QTest::newRow("id a number fails") << with(table, "id", "4") << std::optional<TableDetailsModel>();
}

void TestAccountRecords::table()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<TableDetailsModel>, expected);
    QCOMPARE(readRecord<TableDetailsModel>(json), expected);
}

// Unset text fields are written as empty texts, not as null. The comparison is on the written
// text, so the order of the keys counts too.
void TestAccountRecords::tableWriter()
{
    TableDetailsModel placeholder;
    placeholder.name = u"Select a table"_s;
    QCOMPARE(jsonText(placeholder.toJson()),
        u"{\"id\":\"\",\"m_id\":\"\",\"m_user_id\":\"\",\"name\":\"Select a table\",\"date_created\":\"\"}"_s);
}

// In this record every key may be absent: a missing key and a null read the same, so the first two
// rows expect one and the same record, and "{}" reads as a default one. A value of the wrong type
// still fails.
void TestAccountRecords::paymentOption_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<PaymentOptionModel>>("expected");
    PaymentOptionModel codeOnly;
    codeOnly.payment_code = u"windcave"_s;
    QTest::newRow("only payment_code") << QByteArray(R"({"payment_code":"windcave"})") << std::optional(codeOnly);
    QTest::newRow("nulls are absent") << QByteArray(R"({"payment_code":"windcave","payment_name":null})")
                                      << std::optional(codeOnly);
    QTest::newRow("empty object") << QByteArray("{}") << std::optional(PaymentOptionModel());
    QTest::newRow("payment_name a number fails")
        << QByteArray(R"({"payment_name":5})") << std::optional<PaymentOptionModel>();
}

void TestAccountRecords::paymentOption()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<PaymentOptionModel>, expected);
    QCOMPARE(readRecord<PaymentOptionModel>(json), expected);
}

void TestAccountRecords::customerFieldTable()
{
    const auto& fields = CustomerDetailsModel::fields();
    QSet<QString> keys;
    QList<int> secrets;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        keys.insert(QString::fromLatin1(fields[i].key));
        if (fields[i].secret)
            secrets << int(i);
    }
    // A set drops duplicates, so 38 here means 38 different keys.
    QCOMPARE(keys.size(), 38);
    // Positions are the box field indexes.
    QCOMPARE(secrets, (QList<int> {6, 14, 20, 21, 26}));
    // Names at fixed positions, because the count above would stay 38 if the entries were
    // reordered.
    QCOMPARE(QString::fromLatin1(fields[12].key), u"location_name"_s);
    QCOMPARE(QString::fromLatin1(fields[37].key), u"payment_customer_type"_s);
    // Every member appears once, so no field is read into another's place.
    CustomerDetailsModel c;
    // Writes each index through the table's member pointer, so that the named members checked next
    // show which entry leads to them.
    for (std::size_t i = 0; i < fields.size(); ++i)
        c.*fields[i].member = QString::number(i);
    QCOMPARE(c.client_id, u"0"_s);
    QCOMPARE(c.password, u"6"_s);
    QCOMPARE(c.email_verification_code, u"26"_s);
    QCOMPARE(c.payment_customer_type, u"37"_s);
    // If two entries pointed to one member, the later write would win and both would read the
    // same: with 3 and 4 sharing a member, both give "4" and only 37 values remain.
    QSet<QString> values;
    for (const auto& field : fields)
        values.insert(c.*field.member);
    QCOMPARE(values.size(), 38);
}

void TestAccountRecords::customerKeepsNoSecrets()
{
    const QByteArray json = customerJson();
    const auto c = readRecord<CustomerDetailsModel>(json);
    QVERIFY(c);
    const auto& fields = CustomerDetailsModel::fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // The input holds a value for the secrets too: index 6 arrives as "v6" and must come out
        // empty, while index 3 must come out as "v3".
        const QString expected = fields[i].secret ? QString() : u"v"_s + QString::number(i);
        QCOMPARE((*c).*fields[i].member, expected);
    }
    QCOMPARE(c->first_name, u"v3"_s);
    QCOMPARE(c->email_address, u"v5"_s);
    // The loop above takes its expectation from the table's secret flags, so it would follow a
    // flag that was lost. Naming the five members keeps this check independent of the table.
    QVERIFY(c->password.isEmpty() && c->token.isEmpty() && c->lost_password_token.isEmpty()
        && c->mobile_verification_code.isEmpty() && c->email_verification_code.isEmpty());
}

// A secret's value is not kept, yet its key is still checked: a missing password, a null token or
// a numeric code fails the whole read. Of the keys tried here, location_name alone may be missing
// or null, and even it may not be a number.
void TestAccountRecords::customerKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<QString>("locationName");
    const QByteArray json = customerJson();
    QTest::newRow("location_name missing reads empty") << with(json, "location_name", {}) << true << QString();
    QTest::newRow("location_name null reads empty") << with(json, "location_name", "null") << true << QString();
    QTest::newRow("location_name a number fails") << with(json, "location_name", "1") << false << QString();
    QTest::newRow("password missing fails") << with(json, "password", {}) << false << QString();
    QTest::newRow("token null fails") << with(json, "token", "null") << false << QString();
    QTest::newRow("email_verification_code a number fails")
        << with(json, "email_verification_code", "1234") << false << QString();
    QTest::newRow("client_id missing fails") << with(json, "client_id", {}) << false << QString();
    QTest::newRow("payment_customer_type null fails")
        << with(json, "payment_customer_type", "null") << false << QString();
}

void TestAccountRecords::customerKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, reads);
    QFETCH(QString, locationName);
    const auto c = readRecord<CustomerDetailsModel>(json);
    QCOMPARE(c.has_value(), reads);
    // The location is compared only when there is a record; in the failing rows that column is a
    // filler.
    if (c)
        QCOMPARE(c->location_name, locationName);
}

void TestAccountRecords::merchantInfo_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<MerchantInfo>>("expected");
    const std::optional<MerchantInfo> fails;
    QTest::newRow("full, opening hours in order") << merchant << std::optional(quendryCafe());

    // A text in place of the opening hours reads as an empty list, with the other fields
    // unaffected. The rows after it show that this holds for a text only: a missing key, a null
    // and an object each fail.
    MerchantInfo closed = quendryCafe();
    closed.opening_hours.clear();
    QTest::newRow("opening_hours a text reads none")
        << with(merchant, "opening_hours", "\"\"") << std::optional(closed);
    QTest::newRow("opening_hours missing fails") << with(merchant, "opening_hours", {}) << fails;
    QTest::newRow("opening_hours null fails") << with(merchant, "opening_hours", "null") << fails;
    QTest::newRow("opening_hours an object fails") << with(merchant, "opening_hours", "{}") << fails;
    // One incomplete entry fails the whole merchant; it is not skipped.
    QTest::newRow("opening hour without open_text fails")
        << with(merchant, "opening_hours", R"([{"day":"monday","hours":"9-5"}])") << fails;
    QTest::newRow("ratings null fails") << with(merchant, "ratings", "null") << fails;
    QTest::newRow("ratings missing fails") << with(merchant, "ratings", {}) << fails;
    QTest::newRow("ratings votes a number fails")
        << with(merchant, "ratings", R"({"ratings":"4.5","votes":12})") << fails;

    // Inside payment_list a missing pyr reads as empty but a null one fails, unlike
    // PaymentOptionModel, where both mean absent.
    MerchantInfo noPyr = quendryCafe();
    noPyr.payment_list->pyr.clear();
    QTest::newRow("payment_list without pyr reads empty")
        << with(merchant, "payment_list", R"({"cod":"Cash","poli":""})") << std::optional(noPyr);
    QTest::newRow("payment_list pyr null fails")
        << with(merchant, "payment_list", R"({"cod":"Cash","poli":"","pyr":null})") << fails;
    QTest::newRow("payment_list null fails") << with(merchant, "payment_list", "null") << fails;
    QTest::newRow("lontitude missing fails") << with(merchant, "lontitude", {}) << fails;
    // The corrected spelling counts as an unknown key, so lontitude is missing and the read fails.
    // The text is copied first because replace changes the array it is called on.
    QTest::newRow("longitude spelled right is not lontitude")
        << QByteArray(merchant).replace("\"lontitude\"", "\"longitude\"") << fails;
    QTest::newRow("information a number fails") << with(merchant, "information", "1") << fails;
}

void TestAccountRecords::merchantInfo()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<MerchantInfo>, expected);
    QCOMPARE(readRecord<MerchantInfo>(json), expected);
}

// A default printer is not wholly unset: its type is bluetooth, and isBle holds false, which
// differs from holding nothing.
void TestAccountRecords::emptyPrinter()
{
    const PrinterDataModel empty;
    QCOMPARE(empty.typePrinter, MyPrinterType::bluetooth);
    QCOMPARE(empty.isBle, std::optional(false));
    QVERIFY(!empty.id && !empty.deviceName && !empty.address && !empty.port && !empty.vendorId && !empty.productId
        && !empty.state);
}

// The unset address, port and state are written as null, while the unset id has no key at all in
// the output. The false for isBle comes from the default. Keys follow the writer's order, with
// state ahead of vendorId, not the order of the assignments above.
void TestAccountRecords::printerWriter()
{
    PrinterDataModel found;
    found.deviceName = u"EPSON TM-T20"_s;
    found.vendorId = u"1208"_s;
    found.productId = u"514"_s;
    found.typePrinter = MyPrinterType::usb;
    QCOMPARE(jsonText(found.toJson()),
        u"{\"deviceName\":\"EPSON TM-T20\",\"address\":null,\"port\":null,\"state\":null,\"vendorId\":\"1208\","
        "\"productId\":\"514\",\"typePrinter\":\"MyPrinterType.usb\",\"isBle\":false}"_s);
    // The written form carries the enum's name as a prefix, as "MyPrinterType.usb" does in the
    // record above.
    QCOMPARE(myPrinterTypeText(MyPrinterType::bluetooth), u"MyPrinterType.bluetooth"_s);
    QCOMPARE(myPrinterTypeText(MyPrinterType::network), u"MyPrinterType.network"_s);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAccountRecords)
#include "test_account_records.moc"
