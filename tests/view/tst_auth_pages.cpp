/*
 * Drives the merchant key page and the login page, each in its desktop and phone form, by filling
 * their fields and clicking their buttons. Most tests build a page on a SignInFixture, whose
 * recording ui lists sounds, bars, popups and page changes as text, and compare that list with the
 * expected one. The fixture's fake server and the local store show what was sent and saved. The
 * last test puts the login page in a real window and checks the drawn pixels.
 */
#include "../app/sign_in_fixture.h"
#include "providers/connectivity_provider.h"
#include "providers/default_host.h"
#include "providers/secret_text.h"
#include "view/auth/add_merchant_key_page.h"
#include "view/auth/login_page.h"
#include "view/common_helper.h"
#include "view/main_window.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Gathers the texts of labels, push buttons and line edits at any depth, whether shown or not.
// Placeholders get the prefix "hint:", so a field's "hint:Username" cannot be mistaken for the
// label "Username". Duplicates stay in the list, which lets a test count them.
QStringList textsOf(const QWidget* page)
{
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>())
        texts << label->text();
    for (const QPushButton* button : page->findChildren<QPushButton*>())
        texts << button->text();
    for (const QLineEdit* edit : page->findChildren<QLineEdit*>())
        texts << u"hint:"_s + edit->placeholderText();
    return texts;
}

// Returns either form through the base class, so one test body can drive both.
std::unique_ptr<AddMerchantKeyPage> merchantKeyPage(SignInFixture& f, ConnectivityProvider& c, bool mobile)
{
    if (mobile)
        return std::make_unique<AddMerchantKeyPageMobile>(f.ui, c);
    return std::make_unique<AddMerchantKeyPage>(f.ui, c);
}

// The key is handed to the page directly, so tests need not save one first.
std::unique_ptr<LoginPage> loginPage(SignInFixture& f, bool mobile, const QString& key)
{
    if (mobile)
        return std::make_unique<LoginPageMobile>(f.ui, f.loginProvider, key);
    return std::make_unique<LoginPage>(f.ui, f.loginProvider, key);
}

} // namespace

// Qt Test runs a slot once for each row its _data partner adds. Every test makes its own
// SignInFixture, so recorded events and requests start afresh.
class TestAuthPages : public QObject
{
    Q_OBJECT

private slots:
    void merchantKeyPageForms_data();
    void merchantKeyPageForms();
    void openingShowsWhatIsSaved();
    void save_data();
    void save();
    void loginPageForms_data();
    void loginPageForms();
    void blankFieldsRefusedWithNoRequest_data();
    void blankFieldsRefusedWithNoRequest();
    void fieldsTrimmedBeforeSending();
    void eyeShowsAndHidesThePassword();
    void editMerchantKey_data();
    void editMerchantKey();
    void screenshot();
};

void TestAuthPages::merchantKeyPageForms_data()
{
    QTest::addColumn<bool>("mobile");
    // The two forms differ in the case of this placeholder, and the comparison is case-sensitive.
    QTest::addColumn<QString>("urlHint");
    QTest::newRow("desktop") << false << u"Base url"_s;
    QTest::newRow("phone") << true << u"base url"_s;
}

void TestAuthPages::merchantKeyPageForms()
{
    QFETCH(bool, mobile);
    QFETCH(QString, urlHint);
    SignInFixture f;
    ConnectivityProvider connectivity;
    auto page = merchantKeyPage(f, connectivity, mobile);
    page->resize(mobile ? 400 : 1200, 800);
    page->show();
    const QStringList texts = textsOf(page.get());
    // On failure the message lists all the texts found, so a changed wording can be read straight
    // from the log.
    for (const QString& text : QStringList {u"Add merchant key"_s, u"Add website url"_s, u"hint:merchant key"_s,
             QString(u"hint:"_s + urlHint), u"Offline"_s})
        QVERIFY2(texts.contains(text), qPrintable(text + u" not in "_s + texts.join(u" | "_s)));
    QCOMPARE(texts.count(u"Add merchant key"_s), 3); // title, label, button
    QVERIFY(!page->findChild<QWidget*>(u"appbarBack"_s));
    if (!mobile)
        QCOMPARE(page->findChild<QWidget*>(u"merchantKeyCard"_s)->width(), 800);
}

void TestAuthPages::openingShowsWhatIsSaved()
{
    SignInFixture f;
    // Both values are saved before the page is made, because the checks follow its construction
    // directly, with no event loop run between.
    QVERIFY(awaitVoid(LocalDatabase::saveMerchantKey(u"SAVED-KEY"_s)));
    QVERIFY(awaitVoid(LocalDatabase::saveBaseUrl(u"shop.example:9443"_s)));
    // A different value beforehand, so the last comparison passes only if opening the page put the
    // saved address in its place.
    setCurrentBaseUrl(u"elsewhere"_s);
    ConnectivityProvider connectivity;
    AddMerchantKeyPage page(f.ui, connectivity);
    QCOMPARE(page.merchantKeyController.text(), u"SAVED-KEY"_s);
    QCOMPARE(page.baseUrlController.text(), u"shop.example:9443"_s);
    QCOMPARE(currentBaseUrl(), u"shop.example:9443"_s);
}

// An empty storedKey marks a row where saving is refused, and then storedUrl is empty too. In the
// first row "  K-1+/=  " is stored as "K-1+/=": the blanks at the ends go and the signs stay. A
// base url that is empty or only blanks is stored as the default host.
void TestAuthPages::save_data()
{
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("storedKey"); // "" when refused
    QTest::addColumn<QString>("storedUrl");

    // Asked of the code rather than written out, so the rows follow the built-in default if it
    // changes.
    const QString host = builtInDefaultHost();
    QTest::newRow("key between blanks, empty base url: default host") << false << u"  K-1+/=  "_s << QString()
                                                                       << u"K-1+/="_s << host;
    QTest::newRow("base url host:port kept, blanks gone") << false << u"K"_s << u"  10.0.0.5:9443 "_s << u"K"_s
                                                          << u"10.0.0.5:9443"_s;
    QTest::newRow("phone form saves alike") << true << u" K "_s << u"   "_s << u"K"_s << host;
    QTest::newRow("empty key refused") << false << u"   "_s << u"shop.example"_s << QString() << QString();
    QTest::newRow("phone: empty key refused") << true << QString() << QString() << QString() << QString();
}

void TestAuthPages::save()
{
    QFETCH(bool, mobile);
    QFETCH(QString, key);
    QFETCH(QString, url);
    QFETCH(QString, storedKey);
    QFETCH(QString, storedUrl);
    SignInFixture f;
    // A marker value: a refused save must leave it alone, and an accepted one must replace it with
    // the stored address.
    setCurrentBaseUrl(u"before"_s);
    ConnectivityProvider connectivity;
    auto page = merchantKeyPage(f, connectivity, mobile);
    page->merchantKeyController.setText(key);
    page->baseUrlController.setText(url);
    // Drops whatever building and filling the page recorded, leaving only the events of the click.
    f.ui.events.clear();
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    // Lets work queued by the click run before the store is read.
    QCoreApplication::processEvents();

    QCOMPARE(LocalDatabase::getMerchantKeyWithoutAsync(), storedKey);
    QCOMPARE(LocalDatabase::getBaseUrlWithoutAsync(), storedUrl);
    // Built in the order the events must come. The phone form's button makes a sound first; the
    // desktop form's does not.
    QStringList expected;
    if (mobile)
        expected << u"sound button-16"_s;
    // Refused: nothing is stored, the address in use is unchanged and no page is opened.
    if (storedKey.isEmpty()) {
        expected << u"sound failure"_s
                 << u"bar red 1000ms: Please add your merchant key to move forward. You cannot login without it."_s;
        QCOMPARE(currentBaseUrl(), u"before"_s);
        QVERIFY(f.ui.pages.isEmpty());
    } else {
        // The recorded text shows merchantKey with nothing after it although a key is passed, so
        // the key itself is checked below through the page's SecretText argument.
        expected << (mobile ? u"replace LoginPageMobile{merchantKey=}"_s : u"replace LoginPage{merchantKey=}"_s);
        QCOMPARE(currentBaseUrl(), storedUrl);
        QCOMPARE(f.ui.pages.last().args.value(u"merchantKey"_s).value<SecretText>().text, storedKey);
    }
    // Comparing the whole list also catches an extra or repeated event.
    QCOMPARE(f.ui.events, expected);
}

void TestAuthPages::loginPageForms_data()
{
    QTest::addColumn<bool>("mobile");
    QTest::newRow("desktop") << false;
    QTest::newRow("phone") << true;
}

void TestAuthPages::loginPageForms()
{
    QFETCH(bool, mobile);
    SignInFixture f;
    auto page = loginPage(f, mobile, u"K"_s);
    page->resize(mobile ? 400 : 1200, 800);
    page->show();
    const QStringList texts = textsOf(page.get());
    for (const QString& text : QStringList
        {u"Edit Merchant Key"_s, u"Username"_s, u"Password"_s, u"hint:Username"_s, u"hint:Password"_s, u"Login"_s})
        QVERIFY2(texts.contains(text), qPrintable(text + u" not in "_s + texts.join(u" | "_s)));
    // The password starts out masked in both forms.
    QCOMPARE(page->passwordEdit()->echoMode(), QLineEdit::Password);
    if (!mobile)
        QCOMPARE(page->findChild<QWidget*>(u"loginCard"_s)->width(), 1050);
}

// Each row leaves at least one field blank; the last shows that a tab counts as blank too.
void TestAuthPages::blankFieldsRefusedWithNoRequest_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::newRow("both empty") << QString() << QString();
    QTest::newRow("password only blanks") << u"cashier.amy"_s << u"   "_s;
    QTest::newRow("user name only blanks") << u" \t "_s << u"secret"_s;
}

void TestAuthPages::blankFieldsRefusedWithNoRequest()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    SignInFixture f;
    auto page = loginPage(f, false, u"K"_s);
    page->usernameController.setText(username);
    page->passwordController.setText(password);
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    // Gives a request sent by mistake time to reach the server; without the wait, the empty
    // request list below would prove little.
    QTest::qWait(200);
    QCOMPARE(f.ui.events, QStringList({u"sound button-16"_s, u"sound failure"_s,
                              u"bar red 1000ms: Please enter your username and password to login."_s}));
    QVERIFY(f.server.requests().isEmpty());
}

// Signs in fully, so it takes the key, user name and password from the fake merchant and only adds
// blanks around the last two.
void TestAuthPages::fieldsTrimmedBeforeSending()
{
    SignInFixture f;
    const FakeUser user = f.server.merchant().users.at(0);
    auto page = loginPage(f, true, f.server.merchant().merchantKeys.first());
    page->usernameController.setText(u"  "_s + user.username + u" "_s);
    page->passwordController.setText(u" "_s + user.password + u"  "_s);
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    // These two events are compared right after the click, so the popup has to open before any
    // answer from the server is waited for.
    QCOMPARE(f.ui.events.mid(0, 2), QStringList({u"sound button-16"_s, u"popup 1 open"_s}));
    // A complete sign-in records six events. Waiting for the sixth means the request has been
    // answered before it is examined.
    QTRY_COMPARE_WITH_TIMEOUT(f.ui.events.size(), 6, 30000);
    const RecordedRequest request = f.server.requestsTo(u"/login"_s).first();
    // queryValue gives an optional, so a parameter left out differs from one sent empty.
    QCOMPARE(request.queryValue(u"username"_s), std::optional(user.username));
    QCOMPARE(request.queryValue(u"password"_s), std::optional(user.password));
    QCOMPARE(f.ui.events.last(), u"bar green 1000ms: Successfully Logged In."_s);
}

// One click turns masking off and the next turns it on again. Each makes the button sound, hence
// two equal events at the end.
void TestAuthPages::eyeShowsAndHidesThePassword()
{
    SignInFixture f;
    auto page = loginPage(f, false, u"K"_s);
    QVERIFY(!page->passwordVisible());
    QTest::mouseClick(page->eyeButton(), Qt::LeftButton);
    QCOMPARE(page->passwordEdit()->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(page->eyeButton(), Qt::LeftButton);
    QCOMPARE(page->passwordEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(f.ui.events, QStringList({u"sound button-16"_s, u"sound button-16"_s}));
}

// Each form leads to the merchant key page of its own kind. The empty braces mean that no
// arguments go along: the key is not passed on, and openingShowsWhatIsSaved covers how the page
// fills its fields.
void TestAuthPages::editMerchantKey_data()
{
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QString>("route");
    QTest::newRow("desktop") << false << u"replace AddMerchantKeyPage{}"_s;
    QTest::newRow("phone") << true << u"replace AddMerchantKeyPageMobile{}"_s;
}

void TestAuthPages::editMerchantKey()
{
    QFETCH(bool, mobile);
    QFETCH(QString, route);
    SignInFixture f;
    auto page = loginPage(f, mobile, u"K"_s);
    QTest::mouseClick(page->editMerchantKeyButton(), Qt::LeftButton);
    QCOMPARE(f.ui.events, QStringList({u"sound button-16"_s, route}));
}

void TestAuthPages::screenshot()
{
    // Declared before the window so that it is destroyed after it: the page in the window uses the
    // fixture's ui and login provider.
    SignInFixture f;
    MainWindow window;
    window.registerScreen(u"LoginPage"_s, [&f](const Route&) { return new LoginPage(f.ui, f.loginProvider, u"K"_s); });
    window.resize(1100, 760);
    window.push({u"LoginPage"_s, {}});
    window.show();
    // The window must be on screen before its current page is used and its picture taken.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* page = qobject_cast<LoginPage*>(window.currentPage());
    page->usernameController.setText(u"demo.cashier"_s);
    page->passwordController.setText(u"cashier123"_s);
    // Lets the window lay out and paint the new texts before the grab.
    QTest::qWait(50);

    // Fonts resolved: the family asked for is one the system has, so text is drawn, not boxes.
    const QFontInfo resolved(fontOf(18, 600));
    QVERIFY2(QFontDatabase::families().contains(resolved.family()), qPrintable(resolved.family()));
    const QImage image = window.grab().toImage();
    QVERIFY(image.save(QStringLiteral(SCREENSHOT_DIR) + u"/login_page.png"_s));
    // The orange Login button is drawn, with white text on it.
    const QRect button(page->loginButton()->mapTo(&window, QPoint(0, 0)), page->loginButton()->size());
    // Counts pixels inside the button only, so orange or white elsewhere in the window cannot make
    // the checks pass.
    int orange = 0;
    int white = 0;
    // QRect's bottom and right are the last row and column inside it, so both loops include them.
    for (int y = button.top(); y <= button.bottom(); ++y) {
        for (int x = button.left(); x <= button.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds up how far the three channels are from FF5722. A pixel of 250, 90, 40 is 5 + 3
            // + 6 = 14 away and counts as orange; blended edge pixels may count as neither colour.
            if (qAbs(c.red() - 0xFF) + qAbs(c.green() - 0x57) + qAbs(c.blue() - 0x22) < 40)
                ++orange;
            else if (c.red() > 230 && c.green() > 230 && c.blue() > 230)
                ++white;
        }
    }
    // Over half the area must be orange, which leaves room for the text and the edges: a button of
    // 200 by 40 has 8000 pixels and needs more than 4000.
    QVERIFY2(orange > button.width() * button.height() / 2, qPrintable(QString::number(orange)));
    // A low bar, enough to tell drawn letters from a blank button without depending on the font.
    QVERIFY2(white > 30, qPrintable(QString::number(white)));
}

// Supplies main with a QApplication; the moc file is included below because the Q_OBJECT class is
// defined in a source file.
QTEST_MAIN(TestAuthPages)
#include "tst_auth_pages.moc"
