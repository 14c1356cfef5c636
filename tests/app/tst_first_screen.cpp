/*
 * Checks three decisions: which class a window's size falls into, which screen comes first, and
 * whether the arguments ask for a title bar. Each test runs once for every row of the function
 * that has its name with _data added, and QFETCH finds the columns by name. Many rows differ from
 * a neighbour in a single input, so together they fix which rule goes before which.
 */
#include "app/first_screen.h"
#include "app/start_arguments.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(PlatformProfile)
Q_DECLARE_METATYPE(WindowClass)
Q_DECLARE_METATYPE(FirstScreen)

class TestFirstScreen : public QObject
{
    Q_OBJECT

private slots:
    void windowClass_data()
    {
        // The values of a row follow the order of these columns, and their types must match.
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<PlatformProfile>("profile");
        QTest::addColumn<WindowClass>("expected");
        const auto desktop = PlatformProfile::WindowsDesktop;
        // The pairs 950/949, 600/599 and 300/299 stand on both sides of each limit: the limit
        // itself belongs to the larger class.
        QTest::newRow("950 desktop") << QSizeF(950, 700) << desktop << WindowClass::Desktop;
        QTest::newRow("949 tablet") << QSizeF(949, 700) << desktop << WindowClass::Tablet;
        QTest::newRow("600 tablet") << QSizeF(600, 200) << desktop << WindowClass::Tablet;
        QTest::newRow("599 phone") << QSizeF(599, 900) << desktop << WindowClass::Phone;
        QTest::newRow("300 phone") << QSizeF(300, 900) << desktop << WindowClass::Phone;
        QTest::newRow("299 watch") << QSizeF(299, 900) << desktop << WindowClass::Watch;
        // The width of 1200 decides; by its short side, 400, this would be a phone.
        QTest::newRow("desktop measures width, not the short side")
            << QSizeF(1200, 400) << desktop << WindowClass::Desktop;
        // Here the short side counts: 400 makes a phone, where the width of 700 would make a
        // tablet.
        QTest::newRow("phone held sideways measures its short side")
            << QSizeF(700, 400) << PlatformProfile::Android << WindowClass::Phone;
        QTest::newRow("tablet on ios") << QSizeF(1024, 768) << PlatformProfile::Ios << WindowClass::Tablet;
        // Every ordering comparison with NaN is false, so no limit can sort this width; the row
        // fixes the answer as Phone, not the smallest class.
        QTest::newRow("not a number is phone")
            << QSizeF(std::numeric_limits<double>::quiet_NaN(), 500) << desktop << WindowClass::Phone;
    }
    void windowClass()
    {
        QFETCH(QSizeF, size);
        QFETCH(PlatformProfile, profile);
        QFETCH(WindowClass, expected);
        QCOMPARE(classifyWindow(size, profile), expected);
    }

    void chooser_data()
    {
        QTest::addColumn<WindowClass>("windowClass");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("retail");
        QTest::addColumn<QString>("type");
        QTest::addColumn<FirstScreen>("expected");
        using W = WindowClass;
        using S = FirstScreen;
        const QString key = u"mk-1"_s;
        // The watch rule goes before loading: the next row has the same inputs on a desktop and
        // gets Loading, although it is signed in with a key.
        QTest::newRow("watch even while loading") << W::Watch << true << true << key << false << QString()
                                                  << S::Placeholder;
        QTest::newRow("loading first frame") << W::Desktop << true << true << key << false << QString()
                                             << S::Loading;
        // The retail page needs both retail mode and the cashier type, whose case does not matter.
        // The next three rows each break one condition, by type, by mode and by a leading blank,
        // and get Homepage.
        QTest::newRow("desktop retail, Cashier with a capital C")
            << W::Desktop << false << true << key << true << u"Cashier"_s << S::RetailHomepage;
        QTest::newRow("desktop retail waiter gets hospitality")
            << W::Desktop << false << true << key << true << u"waiter"_s << S::Homepage;
        QTest::newRow("desktop cashier without retail") << W::Desktop << false << true << key << false
                                                        << u"cashier"_s << S::Homepage;
        QTest::newRow("desktop type is not trimmed") << W::Desktop << false << true << key << true
                                                     << u" cashier"_s << S::Homepage;
        // Being signed in is not enough on a desktop: an empty key still leads to the key page.
        QTest::newRow("desktop signed in, empty key") << W::Desktop << false << true << QString() << false
                                                      << QString() << S::AddMerchantKeyPage;
        QTest::newRow("desktop signed out with key") << W::Desktop << false << false << key << false << QString()
                                                     << S::LoginPage;
        QTest::newRow("desktop signed out, no key") << W::Desktop << false << false << QString() << false
                                                    << QString() << S::AddMerchantKeyPage;
        // The empty key that holds up a desktop is let through here, and retail mode with a
        // cashier does not bring the retail page.
        QTest::newRow("tablet ignores key, mode and type")
            << W::Tablet << false << true << QString() << true << u"cashier"_s << S::Homepage;
        QTest::newRow("tablet signed out with key") << W::Tablet << false << false << key << false << QString()
                                                    << S::LoginPage;
        QTest::newRow("tablet signed out, no key") << W::Tablet << false << false << QString() << false
                                                   << QString() << S::AddMerchantKeyPage;
        // The key is empty in this row, and a signed-in phone passes all the same. Signed out, a
        // phone is sorted by its key as a tablet is, but gets the mobile screens.
        QTest::newRow("phone signed in, any key") << W::Phone << false << true << QString() << true
                                                  << u"cashier"_s << S::BottomNavBarMobile;
        QTest::newRow("phone signed out with key") << W::Phone << false << false << key << false << QString()
                                                   << S::LoginPageMobile;
        QTest::newRow("phone signed out, no key") << W::Phone << false << false << QString() << false
                                                  << QString() << S::AddMerchantKeyPageMobile;
    }
    void chooser()
    {
        FirstScreenInputs in;
        QFETCH(bool, loading);
        in.isLoading = loading;
        QFETCH(bool, signedIn);
        in.isSignedIn = signedIn;
        QFETCH(QString, key);
        in.merchantKey = key;
        QFETCH(bool, retail);
        in.isRetailMode = retail;
        QFETCH(QString, type);
        in.userType = type;
        QFETCH(WindowClass, windowClass);
        QFETCH(FirstScreen, expected);
        QCOMPARE(chooseFirstScreen(windowClass, in), expected);
    }

    void titleBarArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("isTitleBar");
        QTest::addColumn<qint64>("windowId");
        QTest::addColumn<qint64>("margin");
        // In the refused rows the id and margin are fillers the test does not read. They are
        // written 0LL because the columns hold qint64 and a plain 0 would be an int.
        QTest::newRow("no arguments") << QStringList() << false << 0LL << 0LL;
        QTest::newRow("other arguments") << QStringList {u"--verbose"_s, u"7"_s} << false << 0LL << 0LL;
        QTest::newRow("alone") << QStringList {u"web_view_title_bar"_s} << false << 0LL << 0LL;
        QTest::newRow("window id not a number") << QStringList {u"web_view_title_bar"_s, u"x"_s} << false << 0LL
                                                << 0LL;
        // The id must be a plain decimal integer: "7.0", "0x7" and " 7" are refused, not read as
        // 7.
        QTest::newRow("fraction is not an integer") << QStringList {u"web_view_title_bar"_s, u"7.0"_s} << false
                                                    << 0LL << 0LL;
        QTest::newRow("hex is not an integer") << QStringList {u"web_view_title_bar"_s, u"0x7"_s} << false << 0LL
                                               << 0LL;
        QTest::newRow("blanks are not an integer") << QStringList {u"web_view_title_bar"_s, u" 7"_s} << false
                                                   << 0LL << 0LL;
        QTest::newRow("case matters") << QStringList {u"Web_view_title_bar"_s, u"7"_s} << false << 0LL << 0LL;
        QTest::newRow("window 7, margin 0") << QStringList {u"web_view_title_bar"_s, u"7"_s} << true << 7LL << 0LL;
        QTest::newRow("margin 24") << QStringList {u"web_view_title_bar"_s, u"7"_s, u"24"_s} << true << 7LL
                                   << 24LL;
        // A bad margin does not refuse the start as a bad id does; it counts as 0, the same as a
        // margin left out.
        QTest::newRow("bad margin is 0") << QStringList {u"web_view_title_bar"_s, u"7"_s, u"top"_s} << true << 7LL
                                         << 0LL;
        // The sign is kept, so a negative id is a real id and cannot stand for "no window".
        QTest::newRow("signed id") << QStringList {u"web_view_title_bar"_s, u"-3"_s} << true << -3LL << 0LL;
    }
    void titleBarArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, isTitleBar);
        const auto start = parseTitleBarArgs(args);
        // QCOMPARE leaves the function on a mismatch, so the block below runs only for rows that
        // expect a title bar.
        QCOMPARE(start.has_value(), isTitleBar);
        if (start) {
            QFETCH(qint64, windowId);
            QCOMPARE(start->windowId, windowId);
            QFETCH(qint64, margin);
            QCOMPARE(start->topMargin, margin);
        }
    }
};

// Starts a QCoreApplication without a GUI, so the functions under test must work with no screen.
// The moc file is included below because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestFirstScreen)
#include "tst_first_screen.moc"
