/*
 * Checks the values that depend on the platform the program runs on: the platform words, the
 * device identifier, and the folder names and paths for application data. The word and folder
 * functions get their input as arguments and are driven by tables. The device functions instead
 * read a process-wide platform override and a replaceable source for the computer name. Tests set
 * these first and then ask, and cleanup() puts both back so that no test sees another's settings.
 */
#include "platform/app_folders.h"
#include "platform/device_info.h"
#include "platform/platform_profile.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Lets the tables below hold a PlatformProfile in a column and QFETCH read it back.
Q_DECLARE_METATYPE(PlatformProfile)

class TestPlatformIdentity : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function and each table row. Without it a later test would still see
    // the faked platform, and the source set in identifierIsReadAfreshEachTime() would refer to a
    // local variable that is gone.
    void cleanup()
    {
        resetPlatformProfileOverride();
        setComputerNameSourceForTesting({});
    }

    void platformWords_data()
    {
        QTest::addColumn<PlatformProfile>("profile");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("androidElseIos");
        QTest::addColumn<QString>("iosElseAndroid");
        QTest::addColumn<QString>("androidElseEmpty");
        // A platform that is neither phone gets the second word of each pair: the desktop is not
        // Android, so androidElseIos gives "ios", and not iOS, so iosElseAndroid gives "android".
        QTest::newRow("desktop") << PlatformProfile::WindowsDesktop << u"windows"_s << u"ios"_s << u"android"_s
                                 << QString();
        QTest::newRow("android") << PlatformProfile::Android << u"android"_s << u"android"_s << u"android"_s
                                 << u"android"_s;
        QTest::newRow("ios") << PlatformProfile::Ios << u"ios"_s << u"ios"_s << u"ios"_s << QString();
        QTest::newRow("other") << PlatformProfile::Other << QString() << u"ios"_s << u"android"_s << QString();
    }
    void platformWords()
    {
        QFETCH(PlatformProfile, profile);
        QFETCH(QString, full);
        QCOMPARE(platformword::full(profile), full);
        QFETCH(QString, androidElseIos);
        QCOMPARE(platformword::androidElseIos(profile), androidElseIos);
        QFETCH(QString, iosElseAndroid);
        QCOMPARE(platformword::iosElseAndroid(profile), iosElseAndroid);
        QFETCH(QString, androidElseEmpty);
        QCOMPARE(platformword::androidElseEmpty(profile), androidElseEmpty);
    }

    void deviceIdentifierPerPlatform_data()
    {
        QTest::addColumn<PlatformProfile>("profile");
        QTest::addColumn<bool>("hasInfo");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("desktop: computer name") << PlatformProfile::WindowsDesktop << true << u"till-1.shop.lan"_s;
        // The test sets a computer name for this row as well, so the empty identifier comes from
        // the platform and not from a lack of a name.
        QTest::newRow("other: none") << PlatformProfile::Other << false << QString();
    }
    void deviceIdentifierPerPlatform()
    {
        QFETCH(PlatformProfile, profile);
        setPlatformProfileOverride(profile);
        setComputerNameSourceForTesting([] { return u"till-1.shop.lan"_s; });
        QFETCH(bool, hasInfo);
        QCOMPARE(getDeviceInfo().has_value(), hasInfo);
        QFETCH(QString, identifier);
        QCOMPARE(deviceIdentifier(), identifier);
    }

    // The records are built by hand with other fields filled in too, which shows which one is
    // used. An iOS record without a vendor identifier gives an empty string and does not fall back
    // to "pc" or "a1b2".
    void phoneRecordsGiveTheirOwnFields()
    {
        DeviceInfo android {PlatformProfile::Android, u"pc"_s, u"a1b2"_s, u"v"_s};
        QCOMPARE(android.identifier(), u"a1b2"_s);
        DeviceInfo ios {PlatformProfile::Ios, u"pc"_s, u"a1b2"_s, std::nullopt};
        QCOMPARE(ios.identifier(), QString());
        ios.iosVendorIdentifier = u"VENDOR-9"_s;
        QCOMPARE(ios.identifier(), u"VENDOR-9"_s);
    }

    void identifierIsReadAfreshEachTime()
    {
        setPlatformProfileOverride(PlatformProfile::WindowsDesktop);
        QString name = u"first"_s;
        // Captured by reference, so the new name below reaches the source without setting it
        // again. A cached identifier would still be "first".
        setComputerNameSourceForTesting([&name] { return name; });
        QCOMPARE(deviceIdentifier(), u"first"_s);
        name = u"renamed"_s;
        QCOMPARE(deviceIdentifier(), u"renamed"_s);
    }

    void realComputerNameIsNotEmpty() { QVERIFY(!fullyQualifiedComputerName().isEmpty()); }

    void cleanFolderName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cleaned"); // "<absent>" for none
        QTest::newRow("plain kept") << u"Quendry POS"_s << u"Quendry POS"_s;
        // Nine forbidden characters, each replaced by an underscore of its own.
        QTest::newRow("forbidden become _") << u"a<b>c:d\"e/f\\g|h?i*j"_s << u"a_b_c_d_e_f_g_h_i_j"_s;
        QTest::newRow("trailing blanks and dots go") << u"Shop. . "_s << u"Shop"_s;
        QTest::newRow("leading blanks stay") << u"  Shop"_s << u"  Shop"_s;
        // Taking dots and blanks off the end leaves nothing here, and that is reported as no
        // value, not as an empty name.
        QTest::newRow("only dots is absent") << u" ..."_s << u"<absent>"_s;
        QTest::newRow("cut to 255") << QString(300, QLatin1Char('x')) << QString(255, QLatin1Char('x'));
        // These 259 characters lose their three dots and one more letter, which leaves 255.
        QTest::newRow("cut after stripping") << (QString(256, QLatin1Char('y')) + u"..."_s)
                                             << QString(255, QLatin1Char('y'));
    }
    void cleanFolderName()
    {
        QFETCH(QString, name);
        QFETCH(QString, cleaned);
        // The leading :: is needed because this slot has the same name and hides the free function
        // inside the class.
        const auto result = ::cleanFolderName(name);
        // The marker cannot be mistaken for a cleaned name, since < and > would have become
        // underscores.
        QCOMPARE(result.value_or(u"<absent>"_s), cleaned);
    }

    void appSupportPath_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("path"); // "<absent>" for none
        const QString base = u"C:\\Users\\ann\\AppData\\Roaming"_s;
        QTest::newRow("company and product") << base << u"Quendry"_s << u"Quendry POS"_s
                                             << base + u"\\Quendry\\Quendry POS"_s;
        QTest::newRow("no company") << base << QString() << u"Quendry POS"_s << base + u"\\Quendry POS"_s;
        // "..." cleans to nothing, so the executable's name, the last argument of
        // buildAppSupportPath(), takes the product's place.
        QTest::newRow("empty product takes the executable") << base << u"Quendry"_s << u"..."_s
                                                            << base + u"\\Quendry\\quendry_pos"_s;
        QTest::newRow("trailing separator dropped") << base + u"\\"_s << QString() << u"P"_s << base + u"\\P"_s;
        // The base has 28 characters; with one separator and 232 letters the path comes to 261.
        QTest::newRow("261 characters refused") << base << QString() << QString(232, QLatin1Char('p'))
                                                << u"<absent>"_s;
    }
    void appSupportPath()
    {
        QFETCH(QString, company);
        QFETCH(QString, product);
        QFETCH(QString, base);
        QFETCH(QString, path);
        // A null company in the table stands for none at all and must leave no empty folder level
        // in the path. The product is passed in every row, even when it cleans to nothing.
        const auto built = buildAppSupportPath(base, company.isNull() ? std::nullopt : std::optional(company),
                                               std::optional(product), u"quendry_pos"_s);
        QCOMPARE(built.value_or(u"<absent>"_s), path);
    }
};

QTEST_GUILESS_MAIN(TestPlatformIdentity)
#include "tst_platform_identity.moc"
