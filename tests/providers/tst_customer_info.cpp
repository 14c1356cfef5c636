// The chosen customer, customer searches and registrations, and the merchant info, against the
// fake merchant server, whose customer records carry their secrets as the real one's do.

#include "order_engine_fixture.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The data rows compare this text character for character through bar(), so a change of wording in
// the provider has to be made here as well. It stands for searches that got no usable reply: a
// failed status, a dropped connection or a body that cannot be read.
const QString searchFailed
    = u"Something went wrong while fetching the customers. Please check internet connectivity & try again."_s;
const QString saveFailed
    = u"Something went wrong while saving customer info. Please check internet connectivity & try again."_s;
const QString merchantFailed
    = u"Something went wrong while fetching the merchant info. Please check internet connectivity & try again."_s;

// Keeps the order and any duplicates, so one comparison against a list of ids checks how many
// customers came back, which ones and in what order. An empty list gives an empty list.
QStringList clientIds(const QList<CustomerDetailsModel>& customers)
{
    QStringList ids;
    for (const CustomerDetailsModel& customer : customers)
        ids << customer.client_id;
    return ids;
}

// Goes through the record's own field table by member pointer instead of naming fields, so a field
// newly marked secret in fields() is checked without a change here. A secret field that is present
// but empty does not count as held.
bool holdsASecret(const CustomerDetailsModel& customer)
{
    for (const CustomerDetailsModel::Field& field : CustomerDetailsModel::fields())
        if (field.secret && !(customer.*field.member).isEmpty())
            return true;
    return false;
}

} // namespace

// addColumn and QFETCH carry these types through Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace above.
Q_DECLARE_METATYPE(FakeFault)
Q_DECLARE_METATYPE(PlatformProfile)

class TestCustomerInfo : public QObject, public OrderEngineFixture
{
    Q_OBJECT

private slots:
    // Qt Test finds init and cleanup by name and runs them around each row of a data-driven test,
    // so a fault, a chosen customer or a recorded request does not carry over from one row to the
    // next.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // A slot whose name ends in _data fills the table for the slot with the same name without the
    // ending. The two must be renamed together, or the test runs without its rows and QFETCH finds
    // nothing.
    void searchQueryByPlatform_data();
    void searchQueryByPlatform();
    void searchKeepsNoSecrets();
    void emptySearchAsksNothing();
    void searchFailuresAreSilent_data();
    void searchFailuresAreSilent();
    void overlappingSearchesKeepTheNewest();

    void registerQueryByPlatform_data();
    void registerQueryByPlatform();
    void registerOutcomes_data();
    void registerOutcomes();

    void merchantInfoStoredAndReadBack();
    void merchantInfoFailures_data();
    void merchantInfoFailures();

    void choosingAndClearing();
    void searchAnsweredAfterASignOutStoresNothing();
};

void TestCustomerInfo::searchQueryByPlatform_data()
{
    QTest::addColumn<PlatformProfile>("platform");
    QTest::addColumn<QString>("word");
    QTest::newRow("windows") << PlatformProfile::WindowsDesktop << u"windows"_s;
    QTest::newRow("android") << PlatformProfile::Android << u"android"_s;
    QTest::newRow("ios") << PlatformProfile::Ios << u"ios"_s;
    // The empty word still travels: the expected query holds device_platform with an empty value,
    // not a query without the key.
    QTest::newRow("other") << PlatformProfile::Other << u""_s;
}

void TestCustomerInfo::searchQueryByPlatform()
{
    QFETCH(PlatformProfile, platform);
    QFETCH(QString, word);
    setPlatformProfileOverride(platform);
    // The computer name goes in front on Windows alone. For user 17 the other platforms give just
    // "_17", and the same value is expected under both device_id and device_uiid.
    const QString device = (platform == PlatformProfile::WindowsDesktop ? computerName : QString()) + u"_17"_s;
    // The name holds a space and an ampersand on purpose. Sent unescaped, the ampersand would end
    // the name pair early and the server would see "jo " and a stray key.
    const QList<CustomerDetailsModel> found = awaitTask(m_customers->getFilteredCustomers(m_ui, u"jo & co"_s));
    const RecordedRequest search = m_server->requests().value(0);
    QCOMPARE(search.endpoint, u"/ListCustomersbyname"_s);
    QCOMPARE(search.query,
        DecodedPairs({{u"pos_keys"_s, m_user.pos_key}, {u"merchant_id"_s, m_user.merchant_id},
            {u"pos_user_id"_s, u"17"_s}, {u"device_id"_s, device}, {u"device_uiid"_s, device},
            {u"device_platform"_s, word}, {u"name"_s, u"jo & co"_s}, {u"code_version"_s, u"2.3"_s}}));
    // The decoded pairs above do not show which escapes were used, so the raw bytes are checked
    // too: a space has to go out as %20 in the query, not as a plus sign.
    QVERIFY(search.rawQuery.contains("name=jo%20%26%20co"));
    QVERIFY(search.rawBody.isEmpty());
    // Nobody of that name: the server's text, without a sound.
    QVERIFY(found.isEmpty());
    QCOMPARE(m_ui.events, QStringList({bar(u"No customer found"_s)}));
}

void TestCustomerInfo::searchKeepsNoSecrets()
{
    // Connected before the search starts, so the count further down covers the whole of it. A
    // search that finds customers is expected to notify three times, an empty one twice.
    QSignalSpy changes(m_customers.get(), &CustomerInfoProvider::changed);
    const QList<CustomerDetailsModel> found = awaitTask(m_customers->getFilteredCustomers(m_ui, u"jo"_s));
    // QCOMPARE leaves the function on a mismatch, so once three ids have matched, the reads of
    // found[0] below are within range.
    QCOMPARE(clientIds(found), QStringList({u"c-1"_s, u"c-2"_s, u"c-3"_s}));
    QCOMPARE(m_customers->filteredCustomers, found);
    QCOMPARE(found[0].first_name, u"Jo"_s);
    QCOMPARE(found[0].email_address, u"jo@example.test"_s);
    QVERIFY(m_ui.events.isEmpty());
    QCOMPARE(changes.count(), 3);
    // The server sent every secret with a value; none is in memory or in the box.
    QVERIFY(m_server->requests().value(0).path.endsWith(u"/ListCustomersbyname"_s));
    for (const CustomerDetailsModel& customer : found) {
        QVERIFY(!holdsASecret(customer));
        // The box is keyed by email address, not by client_id. The record has to be verified
        // before it is dereferenced below, because a missing or unreadable entry would leave
        // nothing to point at.
        const auto stored
            = m_terminal->store().box(u"Customers"_s)->get(customer.email_address).record<CustomerDetailsModel>();
        QVERIFY(stored);
        QCOMPARE(stored->client_id, customer.client_id);
        QVERIFY(!holdsASecret(*stored));
    }
}

void TestCustomerInfo::emptySearchAsksNothing()
{
    // Fills the list with one customer first, so that the empty list checked later shows it was
    // cleared and not merely never filled.
    awaitTask(m_customers->getFilteredCustomers(m_ui, u"mere"_s));
    QCOMPARE(m_customers->filteredCustomers.size(), 1);
    // The spy and the cleared request log both come after the first search, so the counts below
    // belong to the empty search alone: no request and two notifications.
    QSignalSpy changes(m_customers.get(), &CustomerInfoProvider::changed);
    m_server->clearRequests();
    const QList<CustomerDetailsModel> found = awaitTask(m_customers->getFilteredCustomers(m_ui, QString()));
    QVERIFY(found.isEmpty());
    QVERIFY(m_customers->filteredCustomers.isEmpty());
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(changes.count(), 2);
    QVERIFY(m_ui.events.isEmpty());
}

// The rows fall into two groups. A refusal whose code can be read shows the server's msg, or an
// empty text when there is none. A failed transfer, or a code 1 reply whose contents do not fit,
// shows the general text.
void TestCustomerInfo::searchFailuresAreSilent_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QString>("text");
    QTest::newRow("refused with a text") << FakeFault::withBody(R"({"code":2,"msg":"Search is off"})")
                                         << u"Search is off"_s;
    QTest::newRow("refused without a msg") << FakeFault::withBody(R"({"code":3})") << QString();
    QTest::newRow("status 500") << FakeFault::withStatus(500) << searchFailed;
    QTest::newRow("no connection") << FakeFault::dropped() << searchFailed;
    // Code 1 does not save this reply: a msg of the wrong type makes the whole reply unreadable,
    // so its contents are not looked at further.
    QTest::newRow("msg not a text") << FakeFault::withBody(R"({"code":1,"msg":false})") << searchFailed;
    QTest::newRow("no customers list") << FakeFault::withBody(R"({"code":1,"details":{}})") << searchFailed;
    QTest::newRow("one customer its record refuses: none kept")
        << FakeFault::withBody(R"({"code":1,"details":{"customers":[{"client_id":"9"}]}})") << searchFailed;
}

void TestCustomerInfo::searchFailuresAreSilent()
{
    QFETCH(FakeFault, fault);
    QFETCH(QString, text);
    awaitTask(m_customers->getFilteredCustomers(m_ui, u"john"_s));
    QCOMPARE(m_customers->filteredCustomers.size(), 2);
    // Added after the first search, which therefore succeeds and leaves two customers in the list.
    // The failing search has to clear them, and the single event checked below shows that the
    // first search reported nothing.
    m_server->addFault(u"/ListCustomersbyname"_s, fault);
    const QList<CustomerDetailsModel> found = awaitTask(m_customers->getFilteredCustomers(m_ui, u"john"_s));
    QVERIFY(found.isEmpty());
    QVERIFY(m_customers->filteredCustomers.isEmpty());
    QCOMPARE(m_ui.events, QStringList({bar(text)}));
}

void TestCustomerInfo::overlappingSearchesKeepTheNewest()
{
    // "j" is slow to answer; "mere", typed after it, answers first.
    m_server->addFault(u"/ListCustomersbyname"_s, FakeFault::delayed(400ms));
    bool slowDone = false;
    QList<CustomerDetailsModel> slowResult;
    // The lambda takes pointers as parameters instead of capturing. Parameters are copied into the
    // coroutine's frame and stay valid across co_await, while captures would live in the lambda
    // object.
    auto slow = [](CustomerInfoProvider* customers, Ui* ui, bool* done,
                    QList<CustomerDetailsModel>* result) -> QCoro::Task<void> {
        *result = co_await customers->getFilteredCustomers(*ui, u"j"_s);
        *done = true;
    };
    QCoro::Task<void> running = slow(m_customers.get(), &m_ui, &slowDone, &slowResult);
    // The slow request has to be at the server before the second search starts. Otherwise the
    // second one could take the delay and the replies would come back in the order they were
    // asked.
    QTRY_COMPARE(m_server->requests().size(), 1);
    const QList<CustomerDetailsModel> newest = awaitTask(m_customers->getFilteredCustomers(m_ui, u"mere"_s));
    QCOMPARE(clientIds(newest), QStringList({u"c-3"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(slowDone, 5000);
    QCOMPARE(clientIds(m_customers->filteredCustomers), QStringList({u"c-3"_s}));
    // The overtaken caller gets the newest list as its result, not the customers matching "j", so
    // both callers end up with what the provider holds.
    QCOMPARE(clientIds(slowResult), QStringList({u"c-3"_s}));

    // A search emptied meanwhile is not refilled by a late reply either.
    m_server->addFault(u"/ListCustomersbyname"_s, FakeFault::delayed(400ms));
    slowDone = false;
    QCoro::Task<void> again = slow(m_customers.get(), &m_ui, &slowDone, &slowResult);
    // Three requests by now: "j", "mere" and "j" again. The log is not cleared between the two
    // halves of the test.
    QTRY_COMPARE(m_server->requests().size(), 3);
    awaitTask(m_customers->getFilteredCustomers(m_ui, QString()));
    QTRY_VERIFY_WITH_TIMEOUT(slowDone, 5000);
    QVERIFY(m_customers->filteredCustomers.isEmpty());
    QVERIFY(m_ui.events.isEmpty());
}

// Registration uses other words than the search: Android alone is named, while Windows, which the
// search sends as "windows", and iOS go out as an empty value.
void TestCustomerInfo::registerQueryByPlatform_data()
{
    QTest::addColumn<PlatformProfile>("platform");
    QTest::addColumn<QString>("word");
    QTest::newRow("windows: empty") << PlatformProfile::WindowsDesktop << u""_s;
    QTest::newRow("android") << PlatformProfile::Android << u"android"_s;
    QTest::newRow("ios: empty") << PlatformProfile::Ios << u""_s;
}

void TestCustomerInfo::registerQueryByPlatform()
{
    QFETCH(PlatformProfile, platform);
    QFETCH(QString, word);
    setPlatformProfileOverride(platform);
    const PopupHandle form = m_ui.loadingPopup();
    const PopupHandle loading = m_ui.loadingPopup();
    // The plus signs matter: a form decoder reads a bare plus as a space, so "ana+pos" would
    // arrive as "ana pos" unless it is escaped. The check of the server's last customer confirms
    // that the address arrived whole.
    awaitTask(m_customers->saveCustomer(
        m_ui, loading, form, u"Ana"_s, u"O'Neil+Ruiz"_s, u"ana+pos@example.test"_s, u"+64 21 555 0199"_s));
    const RecordedRequest registration = m_server->requests().value(0);
    QCOMPARE(registration.endpoint, u"/customerRegisters"_s);
    const QString device = (platform == PlatformProfile::WindowsDesktop ? computerName : QString()) + u"_17"_s;
    QCOMPARE(registration.query,
        DecodedPairs({{u"pos_keys"_s, m_user.pos_key}, {u"merchant_id"_s, m_user.merchant_id},
            {u"pos_user_id"_s, u"17"_s}, {u"first_name"_s, u"Ana"_s}, {u"last_name"_s, u"O'Neil+Ruiz"_s},
            {u"email_address"_s, u"ana+pos@example.test"_s}, {u"contact_phone"_s, u"+64 21 555 0199"_s},
            {u"device_id"_s, device}, {u"device_uiid"_s, device}, {u"device_platform"_s, word},
            {u"code_version"_s, u"2.3"_s}}));
    QVERIFY(registration.rawQuery.contains("email_address=ana%2Bpos%40example.test"));
    QCOMPARE(m_server->merchant().customers.last().emailAddress, u"ana+pos@example.test"_s);
}

void TestCustomerInfo::registerOutcomes_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<std::optional<FakeFault>>("fault");
    QTest::addColumn<QStringList>("events");
    // The test opens both popups itself before the call, so their events lead the list in each
    // row. Popup 1 is the form and popup 2 the loading one, by the order in which they are opened.
    const QStringList open {u"popup 1 open"_s, u"popup 2 open"_s};
    QTest::newRow("registered: the popup and the form close") << u"new@example.test"_s << std::optional<FakeFault>()
                                                              << open
            + QStringList {u"popup 2 closed"_s, u"popup 1 closed"_s, u"sound success"_s,
                greenBar(u"Customer added successfully"_s)};
    QTest::newRow("refused: the form stays open with its texts")
        << u"jo@example.test"_s << std::optional<FakeFault>()
        << open + QStringList {u"popup 2 closed"_s, u"sound failure"_s, bar(u"Email address already exist"_s)};
    QTest::newRow("status 500") << u"new@example.test"_s << std::optional(FakeFault::withStatus(500))
                                << open + QStringList {u"popup 2 closed"_s, u"sound failure"_s, bar(saveFailed)};
    QTest::newRow("no connection") << u"new@example.test"_s << std::optional(FakeFault::dropped())
                                   << open + QStringList {u"popup 2 closed"_s, u"sound failure"_s, bar(saveFailed)};
}

void TestCustomerInfo::registerOutcomes()
{
    QFETCH(QString, email);
    QFETCH(std::optional<FakeFault>, fault);
    QFETCH(QStringList, events);
    if (fault)
        m_server->addFault(u"/customerRegisters"_s, *fault);
    // The form has to be opened before the loading popup, as the expected events number them 1 and
    // 2 in that order. saveCustomer takes them the other way round.
    const PopupHandle form = m_ui.loadingPopup();
    const PopupHandle loading = m_ui.loadingPopup();
    QSignalSpy changes(m_customers.get(), &CustomerInfoProvider::changed);
    awaitTask(m_customers->saveCustomer(m_ui, loading, form, u"Ana"_s, u"Ruiz"_s, email, QString()));
    QCOMPARE(m_ui.events, events);
    QCOMPARE(changes.count(), 1);
    // The new customer is neither chosen nor listed.
    QCOMPARE(m_customers->selectedCustomer, CustomerDetailsModel {});
    QVERIFY(m_customers->filteredCustomers.isEmpty());
}

void TestCustomerInfo::merchantInfoStoredAndReadBack()
{
    setPlatformProfileOverride(PlatformProfile::Android);
    QSignalSpy changes(m_customers.get(), &CustomerInfoProvider::changed);
    awaitTask(m_customers->getMerchantInfo(m_ui));
    const RecordedRequest fetch = m_server->requests().value(0);
    QCOMPARE(fetch.endpoint, u"/getMerchantInfo"_s);
    QCOMPARE(fetch.query,
        DecodedPairs(
            {{u"pos_keys"_s, m_user.pos_key}, {u"merchant_id"_s, m_user.merchant_id}, {u"device_id"_s, u"_17"_s},
                {u"device_uiid"_s, u"_17"_s}, {u"device_platform"_s, u"android"_s}, {u"code_version"_s, u"2.3"_s}}));
    // A copy, because logout() empties the provider's own record below and the stored one still
    // has to be compared with what was fetched.
    const MerchantInfo info = m_customers->merchantInfo;
    QCOMPARE(info.merchant_name, u"Quendry Test Kitchen"_s);
    QCOMPARE(info.lontitude, u"174.76"_s);
    QCOMPARE(info.opening_hours.size(), 1);
    QCOMPARE(info.ratings.value_or(Ratings {}).votes, u"12"_s);
    QCOMPARE(info.payment_list.value_or(PaymentList {}).cod, u"Cash"_s);
    QCOMPARE(changes.count(), 0);
    QVERIFY(m_ui.events.isEmpty());
    // Stored without being waited for, and read back as it was.
    QTRY_COMPARE(LocalDatabase::getMerchantInfoWithoutAsync(), info);

    // Sign-out empties it (the box keeps it), and tells nobody.
    m_customers->logout();
    QCOMPARE(m_customers->merchantInfo, MerchantInfo {});
    QCOMPARE(changes.count(), 0);
    QCOMPARE(LocalDatabase::getMerchantInfoWithoutAsync(), info);
}

void TestCustomerInfo::merchantInfoFailures_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QString>("text");
    QTest::newRow("refused") << FakeFault::withBody(R"({"code":2,"msg":"Merchant disabled"})")
                             << u"Merchant disabled"_s;
    QTest::newRow("status 500") << FakeFault::withStatus(500) << merchantFailed;
    QTest::newRow("no connection") << FakeFault::dropped() << merchantFailed;
    QTest::newRow("a record with a key missing")
        << FakeFault::withBody(R"({"code":1,"details":{"data":{"merchant_name":"X"}}})") << merchantFailed;
    // A code written as 1.0 is not taken for the integer 1, so the reply counts as unreadable
    // instead of successful.
    QTest::newRow("code as 1.0") << FakeFault::withBody(R"({"code":1.0})") << merchantFailed;
}

void TestCustomerInfo::merchantInfoFailures()
{
    QFETCH(FakeFault, fault);
    QFETCH(QString, text);
    // A good fetch first, so there is something to lose. The check that the name is filled keeps
    // the later comparison with "before" from passing on two empty records.
    awaitTask(m_customers->getMerchantInfo(m_ui));
    const MerchantInfo before = m_customers->merchantInfo;
    QVERIFY(!before.merchant_name.isEmpty());
    m_server->addFault(u"/getMerchantInfo"_s, fault);
    QSignalSpy changes(m_customers.get(), &CustomerInfoProvider::changed);
    awaitTask(m_customers->getMerchantInfo(m_ui));
    // Unlike a failed search, a failed merchant fetch also plays the failure sound.
    QCOMPARE(m_ui.events, QStringList({u"sound failure"_s, bar(text)}));
    QCOMPARE(m_customers->merchantInfo, before);
    QCOMPARE(changes.count(), 0);
}

void TestCustomerInfo::choosingAndClearing()
{
    CustomerInfoProvider& customers = *m_customers;
    const QList<CustomerDetailsModel> found = awaitTask(customers.getFilteredCustomers(m_ui, u"mere"_s));
    QSignalSpy changes(&customers, &CustomerInfoProvider::changed);
    // Written straight to the members, these three bring no notification, so the count of 1 below
    // comes from setSelectedCustomer alone.
    customers.customerFirstName = u"Mere"_s;
    customers.customerLastName = u"Johnson"_s;
    customers.customerEmail = u"mere@example.test"_s;
    customers.setSelectedCustomer(found.value(0));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(customers.selectedCustomer.client_id, u"c-3"_s);

    // The cart load sends the chosen customer.
    awaitTask(m_order->loadCart(m_ui));
    QCOMPARE(m_server->requestsTo(u"/loadCart"_s).value(0).queryValue(u"client_id"_s), u"c-3"_s);

    customers.clearSelectedCustomer();
    QCOMPARE(changes.count(), 2);
    QCOMPARE(customers.selectedCustomer, CustomerDetailsModel {});
    QVERIFY(customers.customerFirstName.isEmpty() && customers.customerLastName.isEmpty()
        && customers.customerEmail.isEmpty());

    // Chooses the customer again so that logout() has something to clear. This call takes the
    // count from 2 to 3, and the 3 checked after logout() shows that signing out notifies nobody.
    customers.setSelectedCustomer(found.value(0));
    customers.customerEmail = u"mere@example.test"_s;
    customers.logout();
    QCOMPARE(changes.count(), 3);
    QCOMPARE(customers.selectedCustomer, CustomerDetailsModel {});
    QVERIFY(customers.customerEmail.isEmpty());
    // The last search stays for the next sign-in.
    QCOMPARE(customers.filteredCustomers.size(), 1);
}

// The customers found for the user who signed out are not written back into the emptied box.
void TestCustomerInfo::searchAnsweredAfterASignOutStoresNothing()
{
    m_server->addFault(u"/ListCustomersbyname"_s, FakeFault::delayed(300ms));
    // The task is held, not awaited, so that the sign-out can happen while the reply is
    // outstanding. The wait for the request makes sure the search really left before the box is
    // emptied.
    QCoro::Task<QList<CustomerDetailsModel>> search = m_customers->getFilteredCustomers(m_ui, u"john"_s);
    QTRY_COMPARE(m_server->requestsTo(u"/ListCustomersbyname"_s).size(), 1);
    awaitTask(LocalDatabase::signOut());
    m_customers->logout();

    QVERIFY(awaitTask(std::move(search)).isEmpty());
    QVERIFY(m_terminal->store().box(u"Customers"_s)->values().isEmpty());
    QVERIFY(m_customers->filteredCustomers.isEmpty());
}

// Runs the tests on a QCoreApplication, without a display. The moc include after it is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCustomerInfo)
#include "tst_customer_info.moc"
