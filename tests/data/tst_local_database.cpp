/*
 * Tests the static LocalDatabase interface against box files in a temporary directory. init()
 * makes a new directory, sealer and fault-injecting file system; open() then builds a BoxStore
 * over them and attaches it to LocalDatabase, and cleanup() detaches it before the store is
 * destroyed. Tests save through LocalDatabase, or put values straight into a box where the save
 * calls would not produce them, and read back through the getters. reopen() opens the same
 * directory again with a new store, so values read after it come from disk. Coroutine results go
 * through awaitWithin or finishedWithin, which bound the wait.
 */
#include "data/local_database.h"
#include "model/adapters/box_adapters.h"
#include "platform/aes_gcm_sealer.h"
#include "platform/await_within.h"
#include "store/box.h"
#include "store/box_store.h"
#include "store/failing_file_system.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using testing::awaitWithin;
using testing::finishedWithin;

namespace {

// Fills a whole key with one character, so equal characters give equal keys: a second
// sealerOf('k') can open what the first one sealed, while sealerOf('x') cannot.
std::shared_ptr<const Sealer> sealerOf(char fill)
{
    return AesGcmSealer::fromKey(QByteArray(AesGcmSealer::keySize, fill));
}

// Without a barcode argument the field keeps the model's own default, which is not the same as a
// missing barcode; storeCatalogue() sets std::nullopt itself where it needs one.
ItemModel item(const char* id, const char* name, const char* barcode = nullptr)
{
    ItemModel i;
    i.item_id = QString::fromUtf8(id);
    i.item_name = QString::fromUtf8(name);
    if (barcode)
        i.barcode = QString::fromUtf8(barcode);
    i.prices = QList<Price>();
    return i;
}

// The count starts at "0", so a test can tell a category whose count was updated from one that was
// left alone.
CategoryModel category(const char* id)
{
    CategoryModel c;
    c.cat_id = QString::fromUtf8(id);
    c.category_name = u"Category "_s + c.cat_id;
    c.item_count = u"0"_s;
    return c;
}

// Name, vendor id and address stay optional because the printer rules are tested with both a
// missing value and an empty string. Arguments that are left out become std::nullopt.
PrinterDataModel printer(std::optional<QString> name, MyPrinterType type, std::optional<QString> vendorId = {},
    std::optional<QString> address = {})
{
    PrinterDataModel p;
    p.deviceName = std::move(name);
    p.typePrinter = type;
    p.vendorId = std::move(vendorId);
    p.address = std::move(address);
    return p;
}

// The values are fixed, so a test can save one cashier() and compare with another. pos_key is the
// field that must be sealed on disk; contact_email is stored in clear and serves as the
// counter-check in protectedValuesNeverInClear().
UserDetailsModel cashier()
{
    UserDetailsModel u;
    u.merchant_id = u"m-77"_s;
    u.name = u"Ana"_s;
    u.type = u"cashier"_s;
    u.pos_key = u"PosKey-Secret-4711"_s;
    u.contact_email = u"ana@example.test"_s;
    u.pos_user_id = u"7"_s;
    return u;
}

// A list of records or a search's matches.
template<typename Items> QStringList ids(const Items& items)
{
    // A missing id is shown as "(none)" rather than dropped, so the list keeps one entry for each
    // item and positions can be compared.
    QStringList result;
    for (const ItemModel& i : items)
        result.append(i.item_id.value_or(u"(none)"_s));
    return result;
}

using Getter = bool (*)();
using Saver = QCoro::Task<void> (*)(bool);

} // namespace

// QTest data columns need a metatype for their type, and these are plain function pointers. The
// macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Getter)
Q_DECLARE_METATYPE(Saver)

class TestLocalDatabase : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs init() before and cleanup() after each test function, and for each row of a
    // data-driven one, so rows never see what another row stored.
    void init();
    void cleanup();

    void emptyStoreDefaults();
    void settings_data();
    void settings();
    void paperSizeIsVisibleAtOnceAndOnDisk();
    void baseUrlStoredAsNullReadsEmpty();

    void protectedValuesRoundTrip();
    void protectedValuesNeverInClear();
    void protectedValuesUnderAnotherKeyReadAbsent();
    void protectedValuesNeedASealer();
    void answeredRecordsAreCopies();

    void search_data();
    void search();
    void searchSeesEveryChange();
    void lookup_data();
    void lookup();
    void itemCountsPairByPosition();
    void itemDetails();

    void savePrinter();
    void deletePrinter();
    void checkSavedDevice_data();
    void checkSavedDevice();

    void tablesCustomersAndPaymentOptions();
    void signOutKeepsAndDrops();
    void failedWrites();
    void signOutStopsAtTheFirstFailure();

private:
    // Builds a store over m_dir with the current m_sealer and m_files, and attaches it. Both must
    // be set beforehand, although the sealer may be null.
    void open();
    // Replaces the store but keeps the directory and m_files, so the data on disk and any fault
    // still set in m_files carry over to the new store.
    void reopen(std::shared_ptr<const Sealer> sealer);
    // Gives direct access to a box, past the rules of LocalDatabase. The result of the lookup is
    // dereferenced unchecked, so the name has to be one that open() has opened.
    Box& box(const QString& name) { return *m_store->box(name); }
    // Waits for a save to finish. On a timeout QVERIFY records the failure but returns only from
    // this helper, so the calling test goes on to its next line. Tests that expect an exception
    // call finishedWithin themselves inside the throwing macro.
    void run(QCoro::Task<void> task) { QVERIFY(finishedWithin(std::move(task))); }
    void storeCatalogue();
    QByteArray allBoxBytes() const;

    // Declared before m_store and thus destroyed after it, so the directory outlives the store
    // that works in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BoxStore> m_store;
    // Kept as a member so that reopen(m_sealer) can carry on under the same key.
    std::shared_ptr<const Sealer> m_sealer;
    // Shared with the store. Tests set its faults while the store is open, and the next write is
    // affected.
    std::shared_ptr<FailingFileSystem> m_files;
};

void TestLocalDatabase::open()
{
    // LocalDatabase is handed a raw pointer below, so this member stays the owner and must live
    // until LocalDatabase is detached.
    m_store = std::make_unique<BoxStore>(m_dir->path(), m_files);
    // Registered before the boxes are opened, so the record types are known by the time a reopened
    // box has stored records to give back.
    registerBoxAdapters(*m_store);
    for (const QString& name : LocalDatabase::boxNames())
        m_store->openBox(name);
    LocalDatabase::attach(m_store.get(), m_sealer);
}

void TestLocalDatabase::reopen(std::shared_ptr<const Sealer> sealer)
{
    // Detach first: LocalDatabase holds a plain pointer to the store, which would dangle once the
    // store is reset on the next line.
    LocalDatabase::attach(nullptr, nullptr);
    // The old store is destroyed before open() builds the new one, so two stores never work on the
    // same directory at once.
    m_store.reset();
    m_sealer = std::move(sealer);
    open();
}

void TestLocalDatabase::init()
{
    // The printer saves log every entry; the lines are for the field, not for test output.
    QLoggingCategory::setFilterRules(u"quendry.localdb.debug=false"_s);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The default key for the tests. Those about sealing reopen with another sealer or with none.
    m_sealer = sealerOf('k');
    // A new object for each run, so a fault set by one test cannot reach the next.
    m_files = std::make_shared<FailingFileSystem>();
    open();
}

void TestLocalDatabase::cleanup()
{
    // The reverse of the setup: detach LocalDatabase, then destroy the store, then remove the
    // directory. The order keeps LocalDatabase from pointing at a dead store and the store from
    // outliving its files.
    LocalDatabase::attach(nullptr, nullptr);
    m_store.reset();
    m_dir.reset();
}

// Joins the raw contents of the box files for searches that must not depend on how values are
// decoded. Empty files add nothing, and a file that cannot be opened is passed over, so a test
// that looks for the absence of something also has to show that bytes were read.
QByteArray TestLocalDatabase::allBoxBytes() const
{
    QByteArray bytes;
    const QDir dir(m_dir->path());
    for (const QString& name : dir.entryList({u"*.box"_s}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}

void TestLocalDatabase::emptyStoreDefaults()
{
    // awaitWithin answers an optional that is empty if the task did not finish in time. Comparing
    // with an engaged optional therefore checks both that it finished and what it answered.
    QCOMPARE(awaitWithin(LocalDatabase::getUserDetails()), std::optional<UserDetailsModel>(UserDetailsModel()));
    QCOMPARE(LocalDatabase::getUserDetailsWithoutAsync(), UserDetailsModel());
    QCOMPARE(awaitWithin(LocalDatabase::getMerchantKey()), std::optional<QString>(QString()));
    QCOMPARE(LocalDatabase::getMerchantKeyWithoutAsync(), QString());
    QCOMPARE(LocalDatabase::getBaseUrlWithoutAsync(), QString());
    // 80 is the answer while no size is stored; the tests that need to see a stored size save 58
    // to tell the two apart.
    QCOMPARE(LocalDatabase::getPaperSize(), 80);
    QVERIFY(LocalDatabase::getPrintersListForASpecificUser(u"7"_s).isEmpty());
    QVERIFY(!LocalDatabase::checkIfADeviceIsSaved(u"7"_s, PrinterDataModel()));

    const PaymentOptionModel option = LocalDatabase::getDefaultPaymentMethod();
    // The default payment option has its fields missing, not empty, unlike the merchant name and
    // the user details above.
    QVERIFY(!option.payment_code && !option.payment_name && !option.payment_logo);

    const MerchantInfo info = LocalDatabase::getMerchantInfoWithoutAsync();
    QCOMPARE(info.merchant_name, QString());
    QVERIFY(info.opening_hours.isEmpty());
    QVERIFY(!info.ratings && !info.payment_list);

    QVERIFY(LocalDatabase::getCategoriesFromBox().isEmpty());
    QVERIFY(LocalDatabase::getCategoriesFromBoxWithoutAsync().isEmpty());
    QVERIFY(LocalDatabase::getItemsFromBoxWithoutAsync(u"1"_s).isEmpty());
    QCOMPARE(awaitWithin(LocalDatabase::getAllItemsLengthFromBox()), std::optional<int>(0));
    QCOMPARE(awaitWithin(LocalDatabase::getFilteredItemsFromBox(QString(), false))->size(), 0);

    // Nothing asked for is written: every default is answered, never stored.
    QCOMPARE(allBoxBytes(), QByteArray());
}

// One row per boolean setting: its getter, its saver, the key it is stored under and the answer
// while nothing is stored. A new setting needs only a new row, as settings() holds the checks.
void TestLocalDatabase::settings_data()
{
    QTest::addColumn<Getter>("getter");
    QTest::addColumn<Saver>("saver");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("whenAbsent");

    using DB = LocalDatabase;
    // The lambda spells out the pointer types Getter and Saver, so passing a member that is
    // overloaded or has another signature fails to compile here, in the row concerned.
    auto row = [](const char* name, Getter g, Saver s, const char* key, bool whenAbsent) {
        QTest::newRow(name) << g << s << QString::fromLatin1(key) << whenAbsent;
    };
    row("retail mode", DB::getIsRetailMode, DB::saveIsRetailMode, "isRetailMode", false);
    row("max home page", DB::getIsOnMaxHomePage, DB::saveIsOnMaxHomePage, "isOnMaxHomePage", false);
    // The key is compared as it is really stored, double s included. Changing its spelling on one
    // side only would make settings() fail, and values saved earlier would no longer be found.
    row("click to add", DB::getIsMaxHomeMode, DB::saveIsMaxHomeMode, "issMaxHomeMode", false);
    // From here on the rows are about what is printed for the cashier, and these are on until
    // someone turns them off. The three rows above are off by default.
    row("heading", DB::getIsOrderDetailsHeadingToBePrintedForCashier,
        DB::saveIsOrderDetailsHeadingToBePrintedForCashier, "isOrderDetailsHeadingToBePrintedForCashier", true);
    row("paid", DB::getIsPaidNotPaidToBePrintedForCashier, DB::saveIsPaidNotPaidToBePrintedForCashier,
        "isPaidNotPaidToBePrintedForCashier", true);
    row("transaction date", DB::getIsTransactionDateToBePrintedForCashier,
        DB::saveIsTransactionDateToBePrintedForCashier, "isTransactionDateToBePrintedForCashier", true);
    row("order id", DB::getIsOrderIdToBePrintedForCashier, DB::saveIsOrderIdToBePrintedForCashier,
        "isOrderIdToBePrintedForCashier", true);
    row("customer", DB::getIsCustomerDetailsToBePrintedForCashier, DB::saveIsCustomerDetailsToBePrintedForCashier,
        "isCustomerDetailsToBePrintedForCashier", true);
    row("order type", DB::getIsOrderTypeToBePrintedForCashier, DB::saveIsOrderTypeToBePrintedForCashier,
        "isOrderTypeToBePrintedForCashier", true);
    row("payment type", DB::getIsPaymentTypeToBePrintedForCashier, DB::saveIsPaymentTypeToBePrintedForCashier,
        "isPaymentTypeToBePrintedForCashier", true);
    row("voucher (saver says Total)", DB::getIsLessVoucherToBePrintedForCashier,
        DB::saveIsLessVoucherTotalToBePrintedForCashier, "isLessVoucherToBePrintedForCashier", true);
    row("points", DB::getIsPointsToBePrintedForCashier, DB::saveIsPointsToBePrintedForCashier,
        "isPointsToBePrintedForCashier", true);
    row("sub total", DB::getIsSubTotalToBePrintedForCashier, DB::saveIsSubTotalToBePrintedForCashier,
        "isSubTotalToBePrintedForCashier", true);
    row("delivery fee", DB::getIsDeliveryFeeToBePrintedForCashier, DB::saveIsDeliveryFeeToBePrintedForCashier,
        "isDeliveryFeeToBePrintedForCashier", true);
    row("packaging fee", DB::getIsPackagingFeeToBePrintedForCashier, DB::saveIsPackagingFeeToBePrintedForCashier,
        "isPackagingFeeToBePrintedForCashier", true);
    row("tax", DB::getIsTaxToBePrintedForCashier, DB::saveIsTaxToBePrintedForCashier, "isTaxToBePrintedForCashier",
        true);
    row("total", DB::getIsTotalToBePrintedForCashier, DB::saveIsTotalToBePrintedForCashier,
        "isTotalToBePrintedForCashier", true);
    row("merchant details", DB::getIsMerchantDetailsToBePrintedForCashier,
        DB::saveIsMerchantDetailsToBePrintedForCashier, "isMerchantDetailsToBePrintedForCashier", true);
    row("thank you", DB::getIsThankYouToBePrintedForCashier, DB::saveIsThankYouToBePrintedForCashier,
        "isThankYouToBePrintedForCashier", true);
}

void TestLocalDatabase::settings()
{
    QFETCH(Getter, getter);
    QFETCH(Saver, saver);
    QFETCH(QString, key);
    QFETCH(bool, whenAbsent);

    QCOMPARE(getter(), whenAbsent);
    // Saves the opposite of the default, since a getter that ignored the box and answered its
    // default would pass if the same value were saved.
    run(saver(!whenAbsent));
    QCOMPARE(getter(), !whenAbsent);
    // Reads the box directly. Getter and saver could agree on a wrong key and still pass the line
    // above, but not this one.
    QCOMPARE(box(u"UnDeletable"_s).get(key), BoxValue(!whenAbsent));
    // One entry in all: the saver wrote under its own key and touched nothing else in the box.
    QCOMPARE(box(u"UnDeletable"_s).count(), 1);
    reopen(m_sealer);
    QCOMPARE(getter(), !whenAbsent);
}

void TestLocalDatabase::paperSizeIsVisibleAtOnceAndOnDisk()
{
    // This saver returns nothing to wait for, so the value has to be in the file by the time the
    // call returns. 80 equals the default and is written all the same.
    LocalDatabase::savePaperSize(80);
    QFile file(m_dir->filePath(u"printer.box"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compares the whole file byte for byte. A change to the storage format fails here even if the
    // new code can read back what it writes, which matters for files that already exist on a till.
    QCOMPARE(file.readAll().toHex(),
        QByteArray("1c0000000109706170657253697a6501000000000000544"
                   "01d83f8d1"));
    file.close();

    // A second save under the same key: the later value wins, both in memory and when the file is
    // read again after the reopen.
    LocalDatabase::savePaperSize(58);
    QCOMPARE(LocalDatabase::getPaperSize(), 58);
    reopen(m_sealer);
    QCOMPARE(LocalDatabase::getPaperSize(), 58);
}

void TestLocalDatabase::baseUrlStoredAsNullReadsEmpty()
{
    // The key exists but holds null, which is a different case from the missing key in
    // emptyStoreDefaults(). Both have to read as an empty string.
    box(u"UserDetails"_s).put(u"baseUrl"_s, BoxValue());
    QCOMPARE(LocalDatabase::getBaseUrlWithoutAsync(), QString());
    run(LocalDatabase::saveBaseUrl(u"shop.example.test:8443"_s));
    reopen(m_sealer);
    QCOMPARE(LocalDatabase::getBaseUrlWithoutAsync(), u"shop.example.test:8443"_s);
}

void TestLocalDatabase::protectedValuesRoundTrip()
{
    run(LocalDatabase::saveMerchantKey(u"Merchant-Key-0815"_s));
    run(LocalDatabase::saveUserDetails(cashier()));
    QCOMPARE(LocalDatabase::getMerchantKeyWithoutAsync(), u"Merchant-Key-0815"_s);
    QCOMPARE(LocalDatabase::getUserDetailsWithoutAsync(), cashier());
    // Uses a newly made sealer with the same key instead of m_sealer, so the values must open from
    // the key alone and not from anything the first sealer object remembers.
    reopen(sealerOf('k'));
    QCOMPARE(awaitWithin(LocalDatabase::getMerchantKey()), std::optional<QString>(u"Merchant-Key-0815"_s));
    QCOMPARE(awaitWithin(LocalDatabase::getUserDetails()), std::optional<UserDetailsModel>(cashier()));
}

void TestLocalDatabase::protectedValuesNeverInClear()
{
    const QString merchantKey = u"Merchant-Key-0815"_s;
    run(LocalDatabase::saveMerchantKey(merchantKey));
    run(LocalDatabase::saveUserDetails(cashier()));
    // The stored record itself keeps only the sealed form.
    const auto stored = box(u"UserDetails"_s).get(u"userDetails"_s).record<UserDetailsModel>();
    QVERIFY(stored);
    // The prefix marks the sealed form. Reading the record from the box skips the opening step
    // that getUserDetails does, so the sealed text itself is visible here.
    QVERIFY(stored->pos_key.startsWith(u"qs1:"_s));

    const QByteArray bytes = allBoxBytes();
    QVERIFY(!bytes.isEmpty());
    // Looks for both secrets as UTF-8 and as UTF-16 in the machine's byte order, because a string
    // could be written in either form. size() counts UTF-16 units of two bytes, hence the factor
    // of 2.
    for (const QString& secret : {merchantKey, cashier().pos_key}) {
        QVERIFY(!bytes.contains(secret.toUtf8()));
        QVERIFY(!bytes.contains(QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)));
    }
    // The counter-check: an unprotected field of the same record is found in clear, so the search
    // above did look at the bytes of the saved user.
    QVERIFY(bytes.contains(cashier().contact_email.toUtf8()));
}

void TestLocalDatabase::protectedValuesUnderAnotherKeyReadAbsent()
{
    run(LocalDatabase::saveMerchantKey(u"Merchant-Key-0815"_s));
    run(LocalDatabase::saveUserDetails(cashier()));
    // Same files, other key. The sealed values can no longer be opened, and the getters answer
    // them as absent instead of throwing.
    reopen(sealerOf('x'));
    QCOMPARE(LocalDatabase::getMerchantKeyWithoutAsync(), QString());
    UserDetailsModel expected = cashier();
    // Only the sealed field is lost. The name, the email address and the other fields of the user
    // are still answered.
    expected.pos_key = QString();
    QCOMPARE(LocalDatabase::getUserDetailsWithoutAsync(), expected);

    // A clear value put there by someone else is not taken as a key either.
    box(u"UserDetails"_s).put(u"merchantKey"_s, u"Merchant-Key-0815"_s);
    QCOMPARE(LocalDatabase::getMerchantKeyWithoutAsync(), QString());
}

void TestLocalDatabase::protectedValuesNeedASealer()
{
    // Without a sealer the secrets cannot be protected, so the saves must throw and not fall back
    // to storing them in clear. The count of 0 below shows that no part of either was stored.
    reopen(nullptr);
    QVERIFY_THROWS_EXCEPTION(BoxError, finishedWithin(LocalDatabase::saveMerchantKey(u"Merchant-Key-0815"_s)));
    QVERIFY_THROWS_EXCEPTION(BoxError, finishedWithin(LocalDatabase::saveUserDetails(cashier())));
    QCOMPARE(box(u"UserDetails"_s).count(), 0);
    QCOMPARE(LocalDatabase::getMerchantKeyWithoutAsync(), QString());
}

void TestLocalDatabase::answeredRecordsAreCopies()
{
    run(LocalDatabase::saveUserDetails(cashier()));
    UserDetailsModel answered = LocalDatabase::getUserDetailsWithoutAsync();
    // Changes the answered object without saving it. If getters handed out shared state, this edit
    // would show up in the next read.
    answered.name = u"changed"_s;
    QCOMPARE(LocalDatabase::getUserDetailsWithoutAsync().name, u"Ana"_s);

    run(LocalDatabase::saveCategories({category("1")}));
    QList<CategoryModel> categories = LocalDatabase::getCategoriesFromBox();
    categories[0].item_count = u"99"_s;
    QCOMPARE(LocalDatabase::getCategoriesFromBox().first().item_count, u"0"_s);
}

// Stores three lists whose save order, 9, 10, 2, differs from their key order, 10, 2, 9, so
// results that follow the save order are caught. Id 1 occurs in all three lists and the blank id
// in two, with different names or barcodes to exercise the duplicate rules.
void TestLocalDatabase::storeCatalogue()
{
    // Keys sort by UTF-16 code units: "10" before "2" before "9".
    ItemModel burger = item("1", "Cheese Burger", "4006381333931");
    burger.item_description_trans = u"BEEF PATTY"_s;
    ItemModel noBarcode = item("4", "Fries");
    // A missing barcode. Fries must therefore stay out of barcode searches, even with an empty
    // query.
    noBarcode.barcode = std::nullopt;
    ItemModel noId = item("", "Water", "500");
    ItemModel noIdAgain = item("", "Water", "7500");
    ItemModel upper = item("5", "Lemonade", "ABC500");
    // Lower-cased beyond ASCII too, one letter into two units, with the field after it still found.
    burger.item_description = u"Served with CR\u00c8ME FRA\u00ceCHE"_s;
    upper.item_name_trans = u"L\u0130MONATA"_s;
    upper.item_description = u"FRESH"_s;

    // The category ids match the keys of the item lists below, and there are as many categories as
    // lists.
    run(LocalDatabase::saveCategories({category("9"), category("10"), category("2")}));
    run(LocalDatabase::saveItems(u"9"_s, {item("3", "Cola", "500"), burger, noId}));
    run(LocalDatabase::saveItems(u"10"_s, {item("1", "Burger (copy)", "111"), noBarcode, upper}));
    run(LocalDatabase::saveItems(u"2"_s, {item("6", "Ice tea", "5001"), item("1", "Third burger"), noIdAgain}));
}

// Expected results are ids in answer order. They follow the lists in key order 10, 2, 9 and,
// within a list, the stored order, except where an exact barcode is moved to the front.
void TestLocalDatabase::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("isBarcode");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("text: start of a name, lower case") << u"cheese"_s << false << QStringList {u"1"_s};
    QTest::newRow("text: upper case found in the description translation")
        << u"BEEF"_s << false << QStringList {u"1"_s};
    QTest::newRow("text: an id stored twice is answered from the first key")
        << u"burger"_s << false << QStringList {u"1"_s};
    // Burger (copy) in list 10 also has id 1 but does not match "third", so it must not use up the
    // id. Third burger in list 2 is still answered.
    QTest::newRow("text: only a matching item keeps a later one of its id out")
        << u"third"_s << false << QStringList {u"1"_s};
    // List 10 gives 1, 4, 5; list 2 gives 6 and a blank id, its 1 being a repeat; list 9 gives 3
    // and a blank id, its 1 again being a repeat. Blank ids are not treated as duplicates of each
    // other.
    QTest::newRow("text: empty query answers every item, each id once")
        << QString() << false << QStringList {u"1"_s, u"4"_s, u"5"_s, u"6"_s, u""_s, u"3"_s, u""_s};
    QTest::newRow("text: upper case beyond ASCII") << u"cr\u00e8me fra\u00eeche"_s << false << QStringList {u"1"_s};
    QTest::newRow("text: a letter whose lower case is two units")
        << u"li\u0307monata"_s << false << QStringList {u"5"_s};
    QTest::newRow("text: the field after it") << u"fresh"_s << false << QStringList {u"5"_s};
    QTest::newRow("text: query is not trimmed") << u" cola"_s << false << QStringList {};
    QTest::newRow("text: no match") << u"pizza"_s << false << QStringList {};
    // In key order the matches are 5 (ABC500), 6 (5001), blank (7500), 3 (500) and blank (500).
    // Only the first exact match, 3, moves to the front; the second exact one, the blank id at the
    // end, keeps its place.
    QTest::newRow("barcode: every barcode holding it, the exact one first from the key that sorts last")
        << u"500"_s << true << QStringList {u"3"_s, u"5"_s, u"6"_s, u""_s, u""_s};
    QTest::newRow("barcode: other letter case found but not moved first")
        << u"abc500"_s << true << QStringList {u"5"_s};
    QTest::newRow("barcode: exact case is moved first") << u"ABC500"_s << true << QStringList {u"5"_s};
    // Fries, id 4, is the one missing compared with the empty text query, because it has no
    // barcode. Nothing is moved to the front.
    QTest::newRow("barcode: empty query answers items with a barcode")
        << QString() << true << QStringList {u"1"_s, u"5"_s, u"6"_s, u""_s, u"3"_s, u""_s};
}

void TestLocalDatabase::search()
{
    QFETCH(QString, query);
    QFETCH(bool, isBarcode);
    QFETCH(QStringList, expected);
    storeCatalogue();
    const auto result = awaitWithin(LocalDatabase::getFilteredItemsFromBox(query, isBarcode));
    // Checked before use: the optional is empty if the search did not finish in time, and the next
    // line dereferences it.
    QVERIFY(result);
    QStringList got = ids(*result);
    // Turns the "(none)" of ids() into an empty string, so the expected lists need not say whether
    // an item without an id is answered with an empty or a missing one.
    got.replaceInStrings(u"(none)"_s, QString());
    QCOMPARE(got, expected);
}

// Guards against a search that answers from text prepared earlier: after a save, a direct put and
// a delete, the next search has to reflect the change.
void TestLocalDatabase::searchSeesEveryChange()
{
    auto search = [](const QString& query) {
        const auto found = awaitWithin(LocalDatabase::getFilteredItemsFromBox(query, false));
        // QVERIFY cannot be used in a lambda that returns a value, so a search that runs out of
        // time answers a marker no expected list contains.
        return found ? ids(*found) : QStringList {u"(unfinished)"_s};
    };
    storeCatalogue();
    QCOMPARE(search(u"cola"_s), QStringList {u"3"_s});

    // Saving replaces the list of category 9 as a whole, so the old Cola with id 3 is gone and
    // only id 30 matches.
    run(LocalDatabase::saveItems(u"9"_s, {item("30", "Cola Zero")}));
    QCOMPARE(search(u"cola"_s), QStringList {u"30"_s});

    // A list put by other means than saveItems is seen as well.
    box(u"Items"_s).put(u"2"_s, boxfield::recordListValue(QList<ItemModel> {item("31", "Cola Light")}));
    // Key 2 sorts before key 9, so id 31 comes first although it was stored last.
    QCOMPARE(search(u"cola"_s), (QStringList {u"31"_s, u"30"_s}));

    // Not awaited: the deletion has to be visible to a search started right after the call.
    LocalDatabase::deleteItems();
    QCOMPARE(search(QString()), QStringList {});
}

// The number of stored categories limits how many item lists are looked at, in key order. Two
// lists are stored, under 10 and 9, and 10 comes first.
void TestLocalDatabase::lookup_data()
{
    QTest::addColumn<int>("categories");
    QTest::addColumn<QString>("itemId");
    QTest::addColumn<QString>("expectedName");

    QTest::newRow("found in the first list by key order") << 3 << u"1"_s << u"Burger (copy)"_s;
    QTest::newRow("found in a later list") << 3 << u"3"_s << u"Cola"_s;
    QTest::newRow("unknown id") << 3 << u"42"_s << QString();
    QTest::newRow("no categories stored: nothing is looked at") << 0 << u"1"_s << QString();
    // With one category only list 10 is looked at. Id 3 is in list 9, so it is not found.
    QTest::newRow("fewer categories than lists bounds the lists") << 1 << u"3"_s << QString();
    QTest::newRow("more categories than lists, unknown id") << 5 << u"42"_s << QString();
    // Id 7 is in both lists, without a name in 10 and as "Named later" in 9. The first match ends
    // the search even though its name is empty.
    QTest::newRow("a match without a name is still the match") << 3 << u"7"_s << QString();
}

void TestLocalDatabase::lookup()
{
    QFETCH(int, categories);
    QFETCH(QString, itemId);
    QFETCH(QString, expectedName);

    QList<CategoryModel> stored;
    for (int i = 0; i < categories; ++i)
        stored.append(category(QByteArray::number(i).constData()));
    run(LocalDatabase::saveCategories(stored));
    ItemModel nameless = item("7", "");
    nameless.photo_url = u"https://example.test/7.png"_s;
    run(LocalDatabase::saveItems(u"10"_s, {item("1", "Burger (copy)"), nameless}));
    run(LocalDatabase::saveItems(u"9"_s, {item("3", "Cola"), item("7", "Named later")}));

    const ItemModel found = LocalDatabase::getSpecificItemsByIdFromBox(itemId);
    QCOMPARE(found.item_name, std::optional<QString>(expectedName));
    // Id 7 also expects an empty name but is a real match, so it is kept out of the checks for the
    // item answered when nothing is found. That item has empty fields and a single_item of 1, not
    // missing values.
    if (expectedName.isEmpty() && itemId != u"7"_s) {
        QCOMPARE(found.item_id, std::optional<QString>(QString()));
        QCOMPARE(found.photo_url, std::optional<QString>(QString()));
        QCOMPARE(found.prices, std::optional<QList<Price>>(QList<Price>()));
        QCOMPARE(found.single_item, std::optional<qint64>(1));
    }
    if (itemId == u"7"_s)
        QCOMPARE(found.photo_url, std::optional<QString>(u"https://example.test/7.png"_s));
}

void TestLocalDatabase::itemCountsPairByPosition()
{
    run(LocalDatabase::saveCategories({category("a"), category("b"), category("c")}));
    CategoryWithItemCount first {u"x"_s, u"X"_s, u"5"_s};
    CategoryWithItemCount second {u"y"_s, u"Y"_s, u"8"_s};
    // Two counts for three categories: the first goes to a, the second to b, and c keeps its "0".
    // The ids x and y match no category, so the pairing can only come from the position.
    run(LocalDatabase::updateCategoriesItemCount({first, second}));
    reopen(m_sealer);
    const QList<CategoryModel> stored = LocalDatabase::getCategoriesFromBox();
    QCOMPARE(stored.size(), 3);
    QCOMPARE(stored[0].item_count, u"5"_s);
    // Only the count is taken over; the category keeps its own id and does not become x.
    QCOMPARE(stored[0].cat_id, u"a"_s);
    QCOMPARE(stored[1].item_count, u"8"_s);
    QCOMPARE(stored[2].item_count, u"0"_s);

    // More counts than categories: the extra ones are ignored.
    run(LocalDatabase::updateCategoriesItemCount({second, first, first, first}));
    QCOMPARE(LocalDatabase::getCategoriesFromBox().size(), 3);
    // The third entry of the list above is first, so the third category now has "5" instead of
    // "0". The fourth entry has no partner and adds no category.
    QCOMPARE(LocalDatabase::getCategoriesFromBox()[2].item_count, u"5"_s);
}

void TestLocalDatabase::itemDetails()
{
    // For an unknown id the answer is a filled-in blank record: text, lists and maps are empty
    // rather than missing, while cooking_ref and addon_item stay missing. Callers can depend on
    // that difference.
    const auto empty = awaitWithin(LocalDatabase::getItemDetailsFromBox(u"101"_s));
    QVERIFY(empty);
    QCOMPARE(empty->item_id, std::optional<QString>(QString()));
    QCOMPARE(empty->is_variable_price, std::optional<QString>(QString()));
    QCOMPARE(empty->prices, std::optional<QList<Price>>(QList<Price>()));
    QCOMPARE(empty->ingredients, std::optional<BoxValue::Map>(BoxValue::Map()));
    QCOMPARE(empty->gallery, std::optional<BoxValue::List>(BoxValue::List()));
    QCOMPARE(empty->multiple_price, std::optional<bool>(false));
    QVERIFY(!empty->cooking_ref && !empty->addon_item);

    ItemDetailsModel details;
    details.item_id = u"101"_s;
    details.item_name = u"Margherita"_s;
    // A nested map, to show that values without a record type of their own also survive being
    // written and read. The comparison after the reopen covers the whole record.
    details.cooking_ref = BoxValue::Map {{u"9"_s, u"Rare"_s}, {u"10"_s, u"Well"_s}};
    run(LocalDatabase::saveItemDetails(details));
    reopen(m_sealer);
    QCOMPARE(awaitWithin(LocalDatabase::getItemDetailsFromBox(u"101"_s)), std::optional<ItemDetailsModel>(details));

    // Details without an id have no key to go under.
    ItemDetailsModel noId;
    noId.item_name = u"Ghost"_s;
    QVERIFY_THROWS_EXCEPTION(BoxError, finishedWithin(LocalDatabase::saveItemDetails(noId)));
    // Still only 101: the refused save left nothing behind under an empty or made-up key.
    QCOMPARE(box(u"ItemsDetails"_s).count(), 1);
    run(LocalDatabase::deleteAllItemDetails());
    QCOMPARE(box(u"ItemsDetails"_s).count(), 0);
}

void TestLocalDatabase::savePrinter()
{
    const QString user = u"7"_s;
    const PrinterDataModel kitchen = printer(u"Kitchen"_s, MyPrinterType::network, {}, u"10.0.0.9"_s);
    run(LocalDatabase::savePrinterForASpecificUser(user, kitchen));
    // Saving the same printer again adds no second entry.
    run(LocalDatabase::savePrinterForASpecificUser(user, kitchen));
    QCOMPARE(LocalDatabase::getPrintersListForASpecificUser(user), QList<PrinterDataModel> {kitchen});

    // A second USB printer with a saved USB printer's vendor id counts as that printer.
    const PrinterDataModel usb = printer(u"POS-80"_s, MyPrinterType::usb, u"1155"_s);
    run(LocalDatabase::savePrinterForASpecificUser(user, usb));
    run(LocalDatabase::savePrinterForASpecificUser(user, printer(u"Other USB"_s, MyPrinterType::usb, u"1155"_s)));
    // The first printer saved for the vendor id stays as it was; the second is neither added nor
    // used to replace the name POS-80.
    QCOMPARE(LocalDatabase::getPrintersListForASpecificUser(user), (QList<PrinterDataModel> {kitchen, usb}));

    // USB printers without a vendor id are told apart by name ("" is no vendor id either).
    const PrinterDataModel plainUsb = printer(u"Plain USB"_s, MyPrinterType::usb);
    const PrinterDataModel emptyVendor = printer(u"Empty vendor"_s, MyPrinterType::usb, u""_s);
    const PrinterDataModel emptyVendor2 = printer(u"Empty vendor 2"_s, MyPrinterType::usb, u""_s);
    run(LocalDatabase::savePrinterForASpecificUser(user, plainUsb));
    run(LocalDatabase::savePrinterForASpecificUser(user, emptyVendor));
    run(LocalDatabase::savePrinterForASpecificUser(user, emptyVendor2));
    // Five entries: kitchen, usb and the three without a vendor id. If "" counted as a vendor id,
    // Empty vendor 2 would be taken for Empty vendor and the list would have four.
    QCOMPARE(LocalDatabase::getPrintersListForASpecificUser(user).size(), 5);

    // Printers are per user and survive a reopen.
    QVERIFY(LocalDatabase::getPrintersListForASpecificUser(u"8"_s).isEmpty());
    reopen(m_sealer);
    QCOMPARE(LocalDatabase::getPrintersListForASpecificUser(user),
        (QList<PrinterDataModel> {kitchen, usb, plainUsb, emptyVendor, emptyVendor2}));
}

void TestLocalDatabase::deletePrinter()
{
    // Six printers chosen so that each deletion has a near miss that must stay: the same name with
    // another type, or another entry without a vendor id.
    const QString user = u"7"_s;
    const PrinterDataModel bt = printer(u"BT-58"_s, MyPrinterType::bluetooth, {}, u"00:11"_s);
    const PrinterDataModel usbA = printer(u"USB A"_s, MyPrinterType::usb, u"1155"_s);
    const PrinterDataModel usbB = printer(u"USB B"_s, MyPrinterType::usb, u"1155"_s);
    const PrinterDataModel usbNoVendor = printer(u"USB C"_s, MyPrinterType::usb, u""_s);
    const PrinterDataModel nameless = printer(std::nullopt, MyPrinterType::network, {}, u"10.0.0.5"_s);
    const PrinterDataModel btSameNameNetwork = printer(u"BT-58"_s, MyPrinterType::network, {}, u"10.0.0.6"_s);
    // Stored directly: the save rules would refuse the second printer of vendor 1155.
    box(u"Printer"_s)
        .put(user,
            boxfield::recordListValue(
                QList<PrinterDataModel> {bt, usbA, usbB, usbNoVendor, nameless, btSameNameNetwork}));

    // By name and type: the network printer of the same name stays. The vendor clause
    // needs a vendor id, so deleting a Bluetooth printer ("" vendor) leaves USB C.
    run(LocalDatabase::deleteASpecificPrinterForASpecificUser(user, u"BT-58"_s, u""_s, MyPrinterType::bluetooth));
    QCOMPARE(LocalDatabase::getPrintersListForASpecificUser(user),
        (QList<PrinterDataModel> {usbA, usbB, usbNoVendor, nameless, btSameNameNetwork}));

    // Every USB entry of the vendor goes.
    run(LocalDatabase::deleteASpecificPrinterForASpecificUser(user, u"USB A"_s, u"1155"_s, MyPrinterType::usb));
    QCOMPARE(LocalDatabase::getPrintersListForASpecificUser(user),
        (QList<PrinterDataModel> {usbNoVendor, nameless, btSameNameNetwork}));

    // A printer without a name is deleted by the "" the printers page passes for it.
    run(LocalDatabase::deleteASpecificPrinterForASpecificUser(user, u""_s, u""_s, MyPrinterType::network));
    reopen(m_sealer);
    QCOMPARE(LocalDatabase::getPrintersListForASpecificUser(user),
        (QList<PrinterDataModel> {usbNoVendor, btSameNameNetwork}));
}

// Matching a saved entry is not enough: the entry found must also have an address that is not
// empty. The rows with a match but no address therefore expect false.
void TestLocalDatabase::checkSavedDevice_data()
{
    QTest::addColumn<PrinterDataModel>("checked");
    QTest::addColumn<bool>("saved");

    QTest::newRow("same address and type") << printer(u"Any"_s, MyPrinterType::network, {}, u"10.0.0.9"_s) << true;
    QTest::newRow("same address, other type")
        << printer(u"Any"_s, MyPrinterType::bluetooth, {}, u"10.0.0.9"_s) << false;
    QTest::newRow("saved further down, behind a USB entry without vendor id")
        << printer(u"BT"_s, MyPrinterType::bluetooth, {}, u"00:11"_s) << true;
    QTest::newRow("only match has an empty address") << printer(u"Net"_s, MyPrinterType::network, {}, u""_s) << false;
    QTest::newRow("USB by vendor id, but saved USB entries have no address")
        << printer(u"USB"_s, MyPrinterType::usb, u"1155"_s) << false;
    QTest::newRow("not saved") << printer(u"New"_s, MyPrinterType::network, {}, u"10.0.0.1"_s) << false;
}

void TestLocalDatabase::checkSavedDevice()
{
    QFETCH(PrinterDataModel, checked);
    QFETCH(bool, saved);
    const QString user = u"7"_s;
    // Put directly so that order and gaps are exact. A USB entry without a vendor id comes first
    // and must not end the search early, and the entries with usable addresses come last.
    box(u"Printer"_s)
        .put(user,
            boxfield::recordListValue(QList<PrinterDataModel> {printer(u"USB"_s, MyPrinterType::usb),
                printer(u"USB2"_s, MyPrinterType::usb, u"1155"_s),
                printer(u"Net empty"_s, MyPrinterType::network, {}, u""_s),
                printer(u"BT"_s, MyPrinterType::bluetooth, {}, u"00:11"_s),
                printer(u"Kitchen"_s, MyPrinterType::network, {}, u"10.0.0.9"_s)}));
    QCOMPARE(LocalDatabase::checkIfADeviceIsSaved(user, checked), saved);
}

void TestLocalDatabase::tablesCustomersAndPaymentOptions()
{
    TableDetailsModel t1;
    t1.id = u"1"_s;
    t1.name = u"Table 1"_s;
    TableDetailsModel t2 = t1;
    t2.id = u"2"_s;
    t2.name = u"Table 2"_s;
    run(LocalDatabase::saveAllActiveTables({t1, t2}));
    run(LocalDatabase::saveAllInactiveTables({t2, t1}));
    // The tables are stored under their ids, so this removes t2 from the inactive tables only. The
    // count of 2 for the active ones shows that the two boxes are independent.
    run(LocalDatabase::deleteSpecificInactiveTable(u"2"_s));
    QCOMPARE(box(u"ActiveTables"_s).count(), 2);
    QCOMPARE(box(u"InactiveTables"_s).count(), 1);
    QCOMPARE(*box(u"ActiveTables"_s).get(u"2"_s).record<TableDetailsModel>(), t2);

    CustomerDetailsModel customer;
    customer.email_address = u"bo@example.test"_s;
    // The password and the token must not reach the disk. Both are distinctive strings, so the
    // byte search further down cannot hit them by chance.
    customer.password = u"hunter2-secret"_s;
    customer.token = u"tok-secret"_s;
    run(LocalDatabase::saveCustomer(customer));

    PaymentOptionModel cash;
    cash.payment_code = u"cod"_s;
    run(LocalDatabase::savePaymentOptions({cash}));
    run(LocalDatabase::saveDefaultPaymentMethod(cash));
    reopen(m_sealer);
    QCOMPARE(LocalDatabase::getDefaultPaymentMethod(), cash);
    QCOMPARE(box(u"PaymentOptions"_s).get(u"paymentOptions"_s).get<BoxValue::List>().size(), 1);
    // Customers are stored under their email address. The record itself is kept, with the password
    // emptied.
    const auto stored = box(u"Customers"_s).get(u"bo@example.test"_s).record<CustomerDetailsModel>();
    QVERIFY(stored);
    QCOMPARE(stored->password, QString());
    QVERIFY(!allBoxBytes().contains("hunter2-secret"));
    QVERIFY(!allBoxBytes().contains("tok-secret"));

    run(LocalDatabase::deleteAllActiveTables());
    run(LocalDatabase::deleteAllInactiveTables());
    QCOMPARE(box(u"ActiveTables"_s).count() + box(u"InactiveTables"_s).count(), 0);
}

void TestLocalDatabase::signOutKeepsAndDrops()
{
    run(LocalDatabase::saveMerchantKey(u"Merchant-Key-0815"_s));
    run(LocalDatabase::saveBaseUrl(u"shop.example.test"_s));
    run(LocalDatabase::saveDeviceId(u"till-1"_s));
    run(LocalDatabase::saveUserDetails(cashier()));
    MerchantInfo info;
    info.merchant_name = u"Quendry Pizza"_s;
    run(LocalDatabase::saveMerchantInfo(info));
    // Planted directly to give signOut() one more key to drop from a box in which other keys have
    // to survive.
    box(u"UserDetails"_s).put(u"merchantId"_s, u"m-77"_s);
    run(LocalDatabase::saveIsRetailMode(true));
    run(LocalDatabase::saveIsTaxToBePrintedForCashier(false));
    LocalDatabase::savePaperSize(58);
    run(LocalDatabase::savePrinterForASpecificUser(u"7"_s, printer(u"Kitchen"_s, MyPrinterType::network)));
    run(LocalDatabase::savePrinterForASpecificUser(u"8"_s, printer(u"Bar"_s, MyPrinterType::network)));
    storeCatalogue();
    // A further key next to the category list. The count of 0 at the end shows that the box is
    // emptied, not just relieved of its list.
    box(u"Categories"_s).put(u"items"_s, u"old"_s);
    box(u"ReviewList"_s).put(u"reviewList"_s, u"old"_s);
    ItemDetailsModel details;
    details.item_id = u"1"_s;
    run(LocalDatabase::saveItemDetails(details));
    CustomerDetailsModel customer;
    customer.email_address = u"bo@example.test"_s;
    run(LocalDatabase::saveCustomer(customer));
    TableDetailsModel table;
    table.id = u"1"_s;
    run(LocalDatabase::saveActiveTable(table));
    run(LocalDatabase::saveInactiveTable(table));
    PaymentOptionModel cash;
    cash.payment_code = u"cod"_s;
    run(LocalDatabase::savePaymentOptions({cash}));
    // These boxes get an arbitrary entry, so that finding them empty later proves they were
    // cleared and not merely unused.
    for (const char* name : {"Tables", "CartItems", "Orders"})
        box(QString::fromLatin1(name)).put(u"stray"_s, true);

    run(LocalDatabase::signOut());
    // All checks run on a reopened store, so they show what signing out left on disk and not only
    // in memory.
    reopen(m_sealer);

    // Kept.
    QCOMPARE(LocalDatabase::getMerchantKeyWithoutAsync(), u"Merchant-Key-0815"_s);
    QCOMPARE(LocalDatabase::getBaseUrlWithoutAsync(), u"shop.example.test"_s);
    QCOMPARE(LocalDatabase::getMerchantInfoWithoutAsync().merchant_name, u"Quendry Pizza"_s);
    QVERIFY(LocalDatabase::getIsRetailMode());
    QVERIFY(!LocalDatabase::getIsTaxToBePrintedForCashier());
    QCOMPARE(LocalDatabase::getPaperSize(), 58);
    // Signing out keeps the printers of both users, not just those of one.
    QCOMPARE(LocalDatabase::getPrintersListForASpecificUser(u"7"_s).size(), 1);
    QCOMPARE(LocalDatabase::getPrintersListForASpecificUser(u"8"_s).size(), 1);
    QCOMPARE(box(u"ActiveTables"_s).count(), 1);
    QCOMPARE(box(u"InactiveTables"_s).count(), 1);
    QCOMPARE(box(u"PaymentOptions"_s).count(), 1);
    // Of the six values put in this box, the merchant key, the base URL and the merchant info
    // remain; the user details, the device id and the merchant id are gone.
    QCOMPARE(box(u"UserDetails"_s).count(), 3);

    // Dropped.
    QCOMPARE(LocalDatabase::getUserDetailsWithoutAsync(), UserDetailsModel());
    QCOMPARE(box(u"UserDetails"_s).get(u"deviceId"_s), BoxValue());
    QCOMPARE(box(u"UserDetails"_s).get(u"merchantId"_s), BoxValue());
    QVERIFY(LocalDatabase::getCategoriesFromBox().isEmpty());
    for (const char* name :
        {"Items", "ItemsDetails", "Customers", "Tables", "CartItems", "Orders", "Categories", "ReviewList"})
        QCOMPARE(box(QString::fromLatin1(name)).count(), 0);
    QCOMPARE(awaitWithin(LocalDatabase::getAllItemsLengthFromBox()), std::optional<int>(0));
}

void TestLocalDatabase::failedWrites()
{
    run(LocalDatabase::saveMerchantKey(u"Old-Key"_s));
    LocalDatabase::savePaperSize(58);
    m_files->faults.suffix = u"userdetails.box"_s;
    // With a budget of 0 the next write to a file with this suffix fails. The values above were
    // saved before the fault was set, so there is an old state to fall back to.
    m_files->faults.writeBudget = 0;

    // A written operation carries the failure to its caller; the box is as before.
    QVERIFY_THROWS_EXCEPTION(BoxError, finishedWithin(LocalDatabase::saveMerchantKey(u"New-Key"_s)));
    QCOMPARE(LocalDatabase::getMerchantKeyWithoutAsync(), u"Old-Key"_s);

    // A started one has already returned: its failure is only logged.
    m_files->faults.suffix = u"printer.box"_s;
    // Has to come before the call that logs. QTest also fails the test if the announced warning
    // never arrives, so this checks that the failure is reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"savePaperSize failed"_s));
    LocalDatabase::savePaperSize(80);
    // The failed save must not leave 80 in memory while the file still says 58.
    QCOMPARE(LocalDatabase::getPaperSize(), 58);

    m_files->faults.writeBudget = -1;
    // Reads both files again: neither failed write has damaged or replaced what was stored before.
    reopen(m_sealer);
    QCOMPARE(LocalDatabase::getMerchantKeyWithoutAsync(), u"Old-Key"_s);
    QCOMPARE(LocalDatabase::getPaperSize(), 58);
}

void TestLocalDatabase::signOutStopsAtTheFirstFailure()
{
    // Gives signOut() something to remove from the user box, so that its first step has to write
    // to the file that is made to fail.
    run(LocalDatabase::saveDeviceId(u"till-1"_s));
    run(LocalDatabase::saveUserDetails(cashier()));
    storeCatalogue();
    m_files->faults.suffix = u"userdetails.box"_s;
    m_files->faults.writeBudget = 0;

    // The failure must reach the caller and end the sign-out there. Had the later steps run
    // anyway, the catalogue would be gone while the user was still signed in.
    QVERIFY_THROWS_EXCEPTION(BoxError, finishedWithin(LocalDatabase::signOut()));
    // The first step failed, so neither the user nor the catalogue went.
    QCOMPARE(LocalDatabase::getUserDetailsWithoutAsync(), cashier());
    // Three item lists, one for each category saved by storeCatalogue().
    QCOMPARE(box(u"Items"_s).count(), 3);
    QCOMPARE(LocalDatabase::getCategoriesFromBox().size(), 3);
}

// Runs the tests with a QCoreApplication and no GUI, so no display is needed. The moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLocalDatabase)
#include "tst_local_database.moc"
