/*
 * Runs LoginProvider's sign-in against a fake server and a recording UI, then checks what it left
 * behind: the requests the server received, the ordered list of UI events, and the signed-in flag
 * and user in storage. The sign-in tests build their own SignInFixture, adjust the server or the
 * stored settings, and only then start the login, since its outcome depends on both. Failures and
 * next screens are table-driven, with one login per row. Events are checked by position: the
 * popup's opening and closing take indexes 0 and 1, and the outcome starts at index 2.
 */
#include "sign_in_fixture.h"
#include "support/log_capture.h"

#include <QCoroTask>

using namespace Qt::StringLiterals;

namespace {

// Taken from the provider, so the expectations below follow a change of its wording. The server's
// own messages are spelled out instead.
const QString failureText = LoginProvider::failureText;

// Returns a copy of the server's first user as it is at the time of the call, so a test that edits
// that user must do so before calling this.
FakeUser cashier(const SignInFixture& f)
{
    return f.server.merchant().users.at(0);
}

} // namespace

// Qt Test runs each private slot as a test and feeds a slot from its namesake ending in _data.
// Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class TestSignIn : public QObject
{
    Q_OBJECT

private slots:
    void queryInOrderWithValuesUnchanged();
    void successStoresFlagAndUser();
    void failures_data();
    void failures();
    void codeIsNotConsulted();
    void userThatCannotBeStoredLeavesSignedOut();
    void untrustedServerIsRefused();
    void nextScreen_data();
    void nextScreen();
    void noSecretInTheLog();
    void demoStaffToldApartByTheirKeys();
};

void TestSignIn::queryInOrderWithValuesUnchanged()
{
    SignInFixture f;
    const FakeUser user = cashier(f);
    // These characters have a meaning of their own in a query. Without them in the password, the
    // comparison below would pass even if escaping were broken.
    for (const QChar c : u"+ &=#%"_s)
        QVERIFY(user.password.contains(c));
    const QString merchantKey = f.server.merchant().merchantKeys.first();
    // The password comes before the username. Both are strings, so swapping them would still
    // compile.
    runLogin(f, merchantKey, user.password, user.username);

    const QList<RecordedRequest> requests = f.server.requestsTo(u"/login"_s);
    // QCOMPARE leaves the test function on failure, so first() is not reached with an empty list.
    QCOMPARE(requests.size(), 1);
    const RecordedRequest& request = requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.rawBody, QByteArray());
    // A parameter too many fails the comparison as well, so a new one has to be added here.
    const DecodedPairs expected = {
        {u"pos_keys"_s, merchantKey},
        {u"device_id"_s, u"till-7.shop.example"_s},
        {u"device_uiid"_s, u"till-7.shop.example"_s},
        {u"username"_s, user.username},
        {u"password"_s, user.password},
        {u"device_platform"_s, u"ios"_s},
        {u"code_version"_s, u"2.3"_s},
    };
    QCOMPARE(request.query, expected);
}

void TestSignIn::successStoresFlagAndUser()
{
    SignInFixture f;
    const FakeUser user = cashier(f);
    runLogin(f, f.server.merchant().merchantKeys.first(), user.password, user.username);

    // The popup is closed first, then the next screen, the sound and the green bar.
    const QStringList expected = {u"popup 1 open"_s, u"popup 1 closed"_s, u"replace Homepage{fetchOnOpen=true}"_s,
        u"sound success"_s, u"bar green 1000ms: Successfully Logged In."_s};
    QCOMPARE(f.ui.events, expected);
    // The optional keeps a flag that was never written apart from one stored as false.
    QCOMPARE(awaitBool(f.prefs), std::optional<bool>(true));
    const UserDetailsModel stored = LocalDatabase::getUserDetailsWithoutAsync();
    QCOMPARE(stored.name, user.name);
    QCOMPARE(stored.pos_key, user.posKey);
    QCOMPARE(stored.pos_user_id, user.posUserId);
    QCOMPARE(stored.merchant_id, f.server.merchant().merchantId);
}

void TestSignIn::failures_data()
{
    // An empty optional means no injected fault: the fake server judges the credentials itself, as
    // in the first row with its wrong password.
    QTest::addColumn<std::optional<FakeFault>>("fault");
    QTest::addColumn<QString>("password");
    // The whole bar text, or with a leading "*" only how it ends.
    QTest::addColumn<QString>("message");

    const QString good = testMerchant().users.at(0).password;
    QTest::newRow("refusal: the server's msg and a full stop") << std::optional<FakeFault>() << u"wrong"_s
                                                               << u"Invalid username or password."_s;
    // The full stop is added without looking at how msg ends, so "Account locked." is shown with
    // two.
    QTest::newRow("refusal whose msg ends in a full stop")
        << std::optional(FakeFault::withBody(R"({"code":2,"msg":"Account locked.","details":{}})"))
        << good << u"Account locked.."_s;
    // The status decides before the body is believed: a 500 fails even with the msg of a
    // successful login, and the bar shows the general text alone.
    QTest::newRow("status 500 saying success")
        << std::optional(FakeFault::withStatus(500, R"({"code":1,"msg":"Login successful"})")) << good
        << failureText;
    QTest::newRow("status 404") << std::optional(FakeFault::withStatus(404)) << good << failureText;
    QTest::newRow("body not JSON") << std::optional(FakeFault::withBody("<html>oops</html>")) << good
                                   << u"*. "_s + failureText;
    QTest::newRow("body an array") << std::optional(FakeFault::withBody("[]")) << good << u"*. "_s + failureText;
    QTest::newRow("msg missing") << std::optional(FakeFault::withBody(R"({"code":1,"details":{}})")) << good
                                 << u"*. "_s + failureText;
    QTest::newRow("msg a number") << std::optional(FakeFault::withBody(R"({"code":1,"msg":5})")) << good
                                  << u"*. "_s + failureText;
    // The body equals the accepted one in codeIsNotConsulted in its set of details, less
    // pos_user_id, so that one field makes the difference.
    QTest::newRow("details lack pos_user_id")
        << std::optional(FakeFault::withBody(R"({"code":1,"msg":"Login successful","details":{"merchant_id":"1",)"
                                             R"("name":"A","type":"cashier","pos_key":"pk","contact_email":"a@b"}})"))
        << good << u"*. "_s + failureText;
    // A number is not converted: 17 fails where the string "9" is accepted in codeIsNotConsulted.
    QTest::newRow("pos_user_id a number")
        << std::optional(FakeFault::withBody(R"({"code":1,"msg":"Login successful","details":{"merchant_id":"1",)"
                                             R"("name":"A","type":"cashier","pos_key":"pk","contact_email":"a@b",)"
                                             R"("pos_user_id":17}})"))
        << good << u"*. "_s + failureText;
    QTest::newRow("connection dropped") << std::optional(FakeFault::dropped()) << good << u"*. "_s + failureText;
}

void TestSignIn::failures()
{
    QFETCH(std::optional<FakeFault>, fault);
    QFETCH(QString, password);
    QFETCH(QString, message);
    SignInFixture f;
    if (fault)
        f.server.addFault(u"/login"_s, *fault);
    runLogin(f, f.server.merchant().merchantKeys.first(), password, cashier(f).username);

    QCOMPARE(f.ui.events.size(), 4);
    QCOMPARE(f.ui.events.at(1), u"popup 1 closed"_s);
    QCOMPARE(f.ui.events.at(2), u"sound failure"_s);
    QCOMPARE(f.ui.bars.size(), 1);
    // Cuts the event at its first ": ", so "bar red 1000ms: Invalid..." leaves "bar red 1000ms".
    // The message is compared separately below.
    QCOMPARE(f.ui.events.at(3).section(u": "_s, 0, 0), u"bar red 1000ms"_s);
    const QString shown = f.ui.bars.first().message;
    if (message.startsWith(u'*')) {
        QVERIFY2(shown.endsWith(message.mid(1)), qPrintable(shown));
        // With a message of n characters, the tail without the "*" has n - 1 and the bar must have
        // at least n + 2, so at least three characters precede the tail.
        QVERIFY2(shown.size() > message.size() + 1, qPrintable(shown)); // the error's own text comes first
        QVERIFY2(!shown.contains(u".."_s), qPrintable(shown));
        // The request carries the key and password in its query, so an error text quoting the
        // address would put them on the screen.
        QVERIFY(!shown.contains(u"https://"_s));
    } else {
        QCOMPARE(shown, message);
    }
    // The page stays: no route changed, nobody is signed in, no user stored.
    QVERIFY(f.ui.pages.isEmpty());
    // Accepts both a missing flag and a stored false.
    QVERIFY(awaitBool(f.prefs) != std::optional<bool>(true));
    QCOMPARE(LocalDatabase::getUserDetailsWithoutAsync().pos_user_id, QString());
}

// The code here is not even a number, yet the login succeeds, while rows above with code 1 fail.
// The credentials are made up, so the stored "9" can only come from the injected body.
void TestSignIn::codeIsNotConsulted()
{
    SignInFixture f;
    f.server.addFault(u"/login"_s,
        FakeFault::withBody(R"({"code":"abc","msg":"Login successful","details":{"merchant_id":"1","name":"A",)"
                            R"("type":"waiter","pos_key":"pk","contact_email":"a@b","pos_user_id":"9"}})"));
    runLogin(f, u"key"_s, u"pw"_s, u"someone"_s);
    QCOMPARE(f.ui.events.last(), u"bar green 1000ms: Successfully Logged In."_s);
    QCOMPARE(LocalDatabase::getUserDetailsWithoutAsync().pos_user_id, u"9"_s);
}

void TestSignIn::userThatCannotBeStoredLeavesSignedOut()
{
    // Without a sealer the user's pos_key cannot be stored.
    SignInFixture f(false);
    const FakeUser user = cashier(f);
    runLogin(f, f.server.merchant().merchantKeys.first(), user.password, user.username);
    QCOMPARE(f.ui.events.at(1), u"popup 1 closed"_s);
    QCOMPARE(f.ui.events.at(2), u"sound failure"_s);
    // The store's own reason, then one full stop before the sign-in's text.
    QCOMPARE(f.ui.bars.first().message, u"The pos_key cannot be stored: it cannot be sealed. "_s + failureText);
    // Signed out again, so the next start does not open a home screen without a user.
    QCOMPARE(awaitBool(f.prefs), std::optional<bool>(false));
    QVERIFY(f.ui.pages.isEmpty());
}

void TestSignIn::untrustedServerIsRefused()
{
    SignInFixture f;
    ApiClient untrusting;
    LoginProvider provider(untrusting, f.prefs);
    bool done = false;
    // The captures live in the lambda object, not in the coroutine, so run must outlive the task.
    // QTRY_VERIFY_WITH_TIMEOUT below keeps the event loop turning until login returns and done is
    // set.
    auto run = [&]() -> QCoro::Task<void> {
        co_await provider.login(f.ui, f.ui.loadingPopup(), u"key"_s, u"pw"_s, u"user"_s);
        done = true;
    };
    auto task = run();
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    // No login request was recorded, so the refusal came before the key and password were
    // delivered in one.
    QVERIFY(f.server.requestsTo(u"/login"_s).isEmpty());
    QCOMPARE(f.ui.events.at(2), u"sound failure"_s);
    QVERIFY(f.ui.bars.first().message.endsWith(u". "_s + failureText));
}

void TestSignIn::nextScreen_data()
{
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<bool>("retailMode");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("route");

    const QString phone = u"replace BottomNavBarMobile{fetchOnOpen=true,isFromProced=false,pageIndex=0}"_s;
    const QString home = u"replace Homepage{fetchOnOpen=true}"_s;
    const QString retail = u"replace RetailHomepage{fetchOnOpen=true}"_s;
    // Width is decided first: a phone gets its own screen even where retail mode and a cashier
    // would otherwise lead to the retail one. On a wide screen the retail page needs both, and the
    // type is matched regardless of case.
    QTest::newRow("phone-wide cashier in retail mode") << true << true << u"cashier"_s << phone;
    QTest::newRow("wide, retail, Cashier with a capital C") << false << true << u"Cashier"_s << retail;
    QTest::newRow("wide, retail, waiter") << false << true << u"waiter"_s << home;
    QTest::newRow("wide, retail off, cashier") << false << false << u"cashier"_s << home;
}

void TestSignIn::nextScreen()
{
    QFETCH(bool, mobile);
    QFETCH(bool, retailMode);
    QFETCH(QString, type);
    QFETCH(QString, route);
    SignInFixture f;
    f.server.merchant().users[0].type = type;
    f.ui.mobile = mobile;
    // Must be stored before runLogin, because the next screen is chosen during the login.
    QVERIFY(awaitVoid(LocalDatabase::saveIsRetailMode(retailMode)));
    const FakeUser user = cashier(f);
    runLogin(f, f.server.merchant().merchantKeys.first(), user.password, user.username);
    QCOMPARE(f.ui.events.at(2), route);
}

void TestSignIn::noSecretInTheLog()
{
    LogCapture log;
    SignInFixture f;
    const FakeUser user = cashier(f);
    const QString merchantKey = f.server.merchant().merchantKeys.first();
    runLogin(f, merchantKey, user.password, user.username);
    // A refused login follows the successful one, so the log lines of both paths are searched.
    runLogin(f, merchantKey, u"wrong+pass&"_s, user.username);
    // An empty log would let the loops below pass without checking anything.
    QVERIFY(!log.lines().isEmpty());
    const QStringList secrets = {user.password, merchantKey, user.posKey, u"wrong+pass&"_s};
    for (const QString& secret : secrets) {
        // A logged address would hold the escaped form, for example wrong%2Bpass%26 for
        // "wrong+pass&", which a search for the plain text misses.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
        for (const QString& line : log.lines()) {
            QVERIFY2(!line.contains(secret), qPrintable(line));
            QVERIFY2(!line.contains(encoded), qPrintable(line));
        }
    }
}

// The demo server knows a request's staff member by its key alone: each must have a key of its own,
// or the requests of one would be taken for another's and refused.
void TestSignIn::demoStaffToldApartByTheirKeys()
{
    const FakeMerchant demo = demoMerchant();
    QCOMPARE(demo.users.size(), 2);
    // Compares addresses, not contents: if two users shared a key, the lookup would return the
    // same pointer for both and fail for one of them. The const merchant keeps the list from
    // detaching, which would move the users.
    for (const FakeUser& user : demo.users)
        QCOMPARE(demo.userByPosKey(user.posKey), &user);
}

// Runs without a GUI application but still with a core application, whose event loop the network
// requests and coroutines need.
QTEST_GUILESS_MAIN(TestSignIn)
#include "tst_sign_in.moc"
