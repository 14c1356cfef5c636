// The offline-first menu against the fake merchant server over real TLS on loopback, with a
// real box store: the one download after sign-in, its failures, the items of a category, the
// details of a tapped item by connectivity, and the product searches over the stored menu.

#include "data/local_database.h"
#include "providers/cat_item_provider.h"
#include "providers/connectivity_provider.h"
#include "providers/product_texts.h"
#include "providers/search_provider.h"
#include "support/await_task.h"
#include "support/fake_merchant_server.h"
#include "support/merchant_terminal_fixture.h"
#include "support/recording_ui.h"
#include "support/requests_settled.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The tests rely on the contents of this catalogue: six categories with the ids 1 to 6, four items
// in the first and two in the third. A change to the demo data shows up as failing counts here.
FakeMerchant menuMerchant()
{
    FakeMerchant merchant = testMerchant();
    addDemoCatalogue(merchant);
    return merchant;
}

// Only the formatted discount text varies, because that is the text the currency sign is derived
// from; the plain price stays at 12.00.
Price priceWith(std::optional<QString> formattedDiscount)
{
    Price price;
    price.price = u"12.00"_s;
    price.formatted_discount_price = std::move(formattedDiscount);
    return price;
}

// The prices are optional in two ways, an absent list and an empty one, and the currency tests
// need both, so the argument is passed on as it comes.
ItemModel itemWith(const QString& id, std::optional<QList<Price>> prices)
{
    ItemModel item;
    item.item_id = id;
    item.item_name = u"Item "_s + id;
    item.prices = std::move(prices);
    return item;
}

// The price list is present but empty, so that the record differs from the others only in what a
// search looks at.
ItemModel searchable(const QString& id, const QString& name, const QString& barcode)
{
    ItemModel item;
    item.item_id = id;
    item.item_name = name;
    item.barcode = barcode;
    item.prices = QList<Price>();
    return item;
}

// A list of records or a search's matches.
template<typename Items> QStringList idsOf(const Items& items)
{
    // The order is kept, so comparing the result checks the sorting as well as the matches. An
    // item without an id appears as a question mark instead of vanishing from the list.
    QStringList ids;
    for (const ItemModel& item : items)
        ids.append(item.item_id.value_or(u"?"_s));
    return ids;
}

} // namespace

// Each test gets a fresh server, store, signed-in user and provider from init(), drives the
// provider through awaitTask(), and then compares three records: the requests the server saw, the
// events the ui collected and the contents of the store. Server faults are queued per endpoint
// before the call that is to meet them.
class TestCatalogue : public QObject, public MerchantTerminalFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void downloadsTheMenuOnceWhenTheStoreIsEmpty();
    void storedCategoriesAskNothingEvenOnline();
    void categoryFailures_data();
    void categoryFailures();
    void itemCountWithoutDataShowsItsTitledBar();
    void aCategoryWhoseItemsFailAloneStaysEmpty();
    void aCategorySelectedBeforeItsItemsAreStored_data();
    void aCategorySelectedBeforeItsItemsAreStored();
    void itemsOfAReplyWithoutCatIdGoToTheCategoryAsked();
    void signingOutStopsTheItemDownload();
    void repliesAfterSignOutStoreNothing();
    void currencySign_data();
    void currencySign();
    void selectingAnEmptyCategorySaysNoItemsFound();
    void detailsComeFromTheStoreWhenOffline();
    void detailsAreFetchedOnlineEvenWhenStored();
    void aLateDetailsReplyDoesNotReplaceTheLatestTap();
    void detailsFailures_data();
    void detailsFailures();
    void logoutKeepsTheHighlightAndQuantity();

    void groupRules_data();
    void groupRules();
    void cheapestPrice_data();
    void cheapestPrice();
    void priceLabelsShowOneSign_data();
    void priceLabelsShowOneSign();
    void addLabel_data();
    void addLabel();

    void search_data();
    void search();
    void searchStopKeepsTheLastResult();
    void retailSearchStopsOnEveryCheckboxChange();

private:
    // Loads the categories and waits for the item download that getCategories() leaves running
    // behind it.
    void downloadAll();

    // Declared before the catalogue, which keeps a plain pointer to it: members are destroyed in
    // reverse order, so the catalogue goes first even if cleanup() did not get to its resets.
    std::unique_ptr<ConnectivityProvider> m_connectivity;
    std::unique_ptr<CatItemProvider> m_catalogue;
};

void TestCatalogue::init()
{
    QLoggingCategory::setFilterRules(u"quendry.*.debug=false"_s);
    // Comes first because it creates m_api, which attach() takes below.
    setUpTerminal(menuMerchant());

    m_connectivity = std::make_unique<ConnectivityProvider>();
    // Online is the starting state of every test; the one about stored details switches it off
    // itself.
    m_connectivity->isOnline = true;
    m_catalogue = std::make_unique<CatItemProvider>();
    m_catalogue->attach(m_api.get(), m_connectivity.get());

    // The requests compared later carry this user's key. The tests also expect the server's record
    // to begin with their own calls, so signing in must leave no request in it.
    signIn(u"cashier.amy"_s);
}

void TestCatalogue::cleanup()
{
    // The item download runs on without anyone waiting for it; it ends before the store goes.
    QVERIFY(requestsSettled(*m_api));
    // The catalogue was attached to the api and the connectivity by plain pointers, so it is
    // destroyed before both of them.
    m_catalogue.reset();
    m_connectivity.reset();
    tearDownTerminal();
}

void TestCatalogue::downloadAll()
{
    const QList<CategoryModel> categories = awaitTask(m_catalogue->getCategories(m_ui));
    QCOMPARE(categories.size(), m_server->merchant().categories.size());
    // Categories are asked for one after another, so items under the last one mean that the
    // download has been through the list. A failing check only returns from this helper, which is
    // why callers test currentTestFailed() and return themselves.
    QTRY_VERIFY(!LocalDatabase::getItemsFromBoxWithoutAsync(categories.last().cat_id).isEmpty());
}

void TestCatalogue::downloadsTheMenuOnceWhenTheStoreIsEmpty()
{
    downloadAll();
    if (QTest::currentTestFailed())
        return;
    // A download that succeeds is silent: no sound, no bar and no popup.
    QVERIFY(m_ui.events.isEmpty());

    const QList<RecordedRequest> requests = m_server->requests();
    QCOMPARE(requests.first().endpoint, u"/loadCategory"_s);
    // Compared in its raw form to pin the percent-encoding: a bare plus sign in a query is
    // commonly read as a blank, which would change the key on the server's side.
    const QByteArray credentials = "pos_keys=pk-cashier%2B1e5b%2F%3D&merchant_id=4471&code_version=2.3";
    for (const RecordedRequest& request : requests) {
        QCOMPARE(request.method, "GET"_ba);
        QVERIFY(request.rawBody.isEmpty());
        // Item requests put their category in front of the credentials; the whole query is
        // compared further down, where the id is at hand.
        if (request.endpoint == u"/loadItemByCategory")
            QVERIFY(request.rawQuery.startsWith("cat_id="));
        else
            QCOMPARE(request.rawQuery, credentials);
    }
    // One request brings the item counts for the whole list, whereas the items take one request
    // per category.
    QCOMPARE(m_server->requestsTo(u"/getAllCategory"_s).size(), 1);
    QCOMPARE(m_server->requestsTo(u"/loadItemByCategory"_s).size(), 6);
    // One category after another, in the list's order.
    QStringList asked;
    for (const RecordedRequest& request : m_server->requestsTo(u"/loadItemByCategory"_s)) {
        asked.append(*request.queryValue(u"cat_id"_s));
        QCOMPARE(request.rawQuery, "cat_id=" + request.queryValue(u"cat_id"_s)->toUtf8() + '&' + credentials);
    }
    QCOMPARE(asked, (QStringList {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}));

    const QList<CategoryModel> stored = LocalDatabase::getCategoriesFromBoxWithoutAsync();
    QCOMPARE(stored.size(), 6);
    QCOMPARE(stored.first().category_name, u"Pizza"_s);
    // The count is kept as text and agrees with the four pizzas found in the store below.
    QCOMPARE(stored.first().item_count, u"4"_s);
    const QList<ItemModel> pizzas = LocalDatabase::getItemsFromBoxWithoutAsync(u"1"_s);
    QCOMPARE(idsOf(pizzas), (QStringList {u"101"_s, u"102"_s, u"103"_s, u"104"_s}));
    QCOMPARE(pizzas.first().prices->size(), 3);
    QCOMPARE(pizzas.first().single_item, 1);
    QCOMPARE(pizzas.last().single_item, 0);
    // The photo is listed twice: its file name, and the address it is loaded from.
    QCOMPARE(pizzas.first().photo, u"101.png"_s);
    // Only the beginning is compared, as the rest of the address, starting with the port, depends
    // on the running server.
    QVERIFY(pizzas.first().photo_url->startsWith(u"https://127.0.0.1:"_s));

    // From now on the store answers.
    m_server->clearRequests();
    const QList<CategoryModel> again = awaitTask(m_catalogue->getCategories(m_ui));
    QCOMPARE(again, stored);
    // The record would be empty right after the call even if a request were about to leave, so the
    // event loop gets 50 ms to send one.
    QTest::qWait(50);
    QVERIFY(m_server->requests().isEmpty());
    QCOMPARE(m_catalogue->categoryList.size(), 6);
}

void TestCatalogue::storedCategoriesAskNothingEvenOnline()
{
    CategoryModel category;
    category.cat_id = u"9"_s;
    category.category_name = u"Kept"_s;
    // A single stored category is enough to count as a stored menu: the list is then taken as it
    // is and not topped up from the server.
    awaitTask(LocalDatabase::saveCategories({category}));
    QSignalSpy changes(m_catalogue.get(), &CatItemProvider::changed);
    const QList<CategoryModel> categories = awaitTask(m_catalogue->getCategories(m_ui));
    QCOMPARE(categories.size(), 1);
    QTest::qWait(50);
    QVERIFY(m_server->requests().isEmpty());
    // The answer from the store is handed back to the caller without a changed() signal.
    QCOMPARE(changes.count(), 0);
}

// Two outcomes are told apart. A well-formed reply without data shows the server's own title in a
// bar, makes no sound and sets isItemListEmpty. Every other failure plays the failure sound, shows
// the provider's fixed text and leaves that flag false.
void TestCatalogue::categoryFailures_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("listEmpty");
    const QString failed = bar(CatItemProvider::categoriesFailed);
    QTest::newRow("reply without data: its titled bar, no sound")
        << FakeFault::withBody(R"({"code":2,"msg":"x","details":{"title":"Closed","sub_title":"Back at 5"}})")
        << QStringList {u"bar red 1000ms: Closed | Back at 5"_s} << true;
    QTest::newRow("other status") << FakeFault::withStatus(500) << QStringList {u"sound failure"_s, failed} << false;
    // Dropped at every try: the network layer sends a GET once more on a closed connection.
    QTest::newRow("dropped connection")
        << FakeFault::dropped().repeated(0) << QStringList {u"sound failure"_s, failed} << false;
    QTest::newRow("details as a list")
        << FakeFault::withBody(R"({"code":1,"msg":"OK","details":[]})") << QStringList {u"sound failure"_s, failed}
        << false;
    QTest::newRow("data null") << FakeFault::withBody(R"({"code":1,"msg":"OK","details":{"data":null}})")
                               << QStringList {u"sound failure"_s, failed} << false;
    // The one entry has an id but lacks its other keys. It is not skipped or stored half filled;
    // the whole reply counts as failed.
    QTest::newRow("a category without a key")
        << FakeFault::withBody(R"({"code":1,"msg":"OK","details":{"data":[{"cat_id":"1"}]}})")
        << QStringList {u"sound failure"_s, failed} << false;
}

void TestCatalogue::categoryFailures()
{
    QFETCH(FakeFault, fault);
    QFETCH(QStringList, events);
    QFETCH(bool, listEmpty);
    m_server->addFault(u"/loadCategory"_s, fault);
    const QList<CategoryModel> categories = awaitTask(m_catalogue->getCategories(m_ui));
    // The failure does not reach the caller as an exception: the task ends normally with an empty
    // list, and the user learns of it through the ui events.
    QVERIFY(categories.isEmpty());
    QCOMPARE(m_ui.events, events);
    QCOMPARE(m_catalogue->isItemListEmpty, listEmpty);
    QTest::qWait(50);
    // With no categories there is nothing to count or to fill, so neither the item counts nor the
    // items may be asked for afterwards.
    for (const RecordedRequest& request : m_server->requests())
        QCOMPARE(request.endpoint, u"/loadCategory"_s);
    QVERIFY(LocalDatabase::getCategoriesFromBoxWithoutAsync().isEmpty());
}

void TestCatalogue::itemCountWithoutDataShowsItsTitledBar()
{
    // The counts are an extra on top of the list. When they are refused, the six categories are
    // still returned and stored, and only the titled bar tells of it.
    m_server->addFault(u"/getAllCategory"_s,
        FakeFault::withBody(R"({"code":2,"msg":"x","details":{"title":"Counts","sub_title":"unavailable"}})"));
    const QList<CategoryModel> categories = awaitTask(m_catalogue->getCategories(m_ui));
    QCOMPARE(categories.size(), 6);
    QCOMPARE(m_ui.events, QStringList {u"bar red 1000ms: Counts | unavailable"_s});
    QVERIFY(m_catalogue->isItemListEmpty);
    QCOMPARE(LocalDatabase::getCategoriesFromBoxWithoutAsync().size(), 6);

    // The second half needs a clean event list, since it expects the sound and the fixed bar of a
    // real failure and not the titled bar from above.
    m_ui.events.clear();
    m_server->addFault(u"/getAllCategory"_s, FakeFault::withStatus(500));
    awaitTask(m_catalogue->updateCategoriesItemCount(m_ui));
    QCOMPARE(m_ui.events, (QStringList {u"sound failure"_s, bar(CatItemProvider::itemCountFailed)}));
}

void TestCatalogue::aCategoryWhoseItemsFailAloneStaysEmpty()
{
    // Queued faults are used up one per request, in order: category 1 gets the status 500,
    // category 2 the unreadable body, and category 3 is answered normally with its two items.
    m_server->addFault(u"/loadItemByCategory"_s, FakeFault::withStatus(500));
    // The list holds a number where an item object belongs, so the reply parses as JSON but not as
    // items.
    m_server->addFault(u"/loadItemByCategory"_s, FakeFault::withBody("{\"code\":1,\"details\":{\"data\":[1]}}"));
    downloadAll();
    if (QTest::currentTestFailed())
        return;
    // Failures of the background download are not announced while it runs. The user hears of them
    // when the empty category is selected, as the last lines of this test check.
    QVERIFY(m_ui.events.isEmpty());
    QVERIFY(LocalDatabase::getItemsFromBoxWithoutAsync(u"1"_s).isEmpty());
    QVERIFY(LocalDatabase::getItemsFromBoxWithoutAsync(u"2"_s).isEmpty());
    QCOMPARE(LocalDatabase::getItemsFromBoxWithoutAsync(u"3"_s).size(), 2);

    awaitTask(m_catalogue->selectCategoryAndFetchItems(m_ui, 0, u"1"_s));
    QCOMPARE(m_ui.events, (QStringList {u"sound failure"_s, bar(CatItemProvider::noItemsFound)}));
}

void TestCatalogue::aCategorySelectedBeforeItsItemsAreStored_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<int>("items");
    QTest::addColumn<QStringList>("events");
    // The first category's items are held back, so that it is selected before they are stored, as
    // the home does on a first start when the item count comes first.
    auto late = [](FakeFault fault) {
        // The delay is put on top of whatever the fault does, so the same helper holds back a good
        // reply, a refusal and an error status.
        fault.delay = 1500ms;
        return fault;
    };
    const QStringList none {u"sound failure"_s, bar(CatItemProvider::noItemsFound)};
    // A delay of 0 ms is an undisturbed reply, which late() then stretches to 1500 ms; the four
    // items are those of the demo category.
    QTest::newRow("its items come: shown without a word") << late(FakeFault::delayed(0ms)) << 4 << QStringList();
    QTest::newRow("it has none: said once the download has been through it")
        << late(FakeFault::withBody(R"({"code":2,"msg":"x","details":{"title":"None","sub_title":"here"}})")) << 0
        << none;
    QTest::newRow("its download fails: said then") << late(FakeFault::withStatus(500)) << 0 << none;
}

void TestCatalogue::aCategorySelectedBeforeItsItemsAreStored()
{
    QFETCH(FakeFault, fault);
    QFETCH(int, items);
    QFETCH(QStringList, events);
    m_server->addFault(u"/loadItemByCategory"_s, fault);
    const QList<CategoryModel> categories = awaitTask(m_catalogue->getCategories(m_ui));
    QCOMPARE(categories.size(), 6);
    // Returns while the first reply is still held back, so the store has nothing for this category
    // yet. The expected events show that this alone must not bring up the bar.
    awaitTask(m_catalogue->selectCategoryAndFetchItems(m_ui, 0, categories.first().cat_id));

    // Once the download has been through every category, the first one shows what it stored.
    QTRY_VERIFY_WITH_TIMEOUT(!LocalDatabase::getItemsFromBoxWithoutAsync(u"6"_s).isEmpty(), 10000);
    QVERIFY(requestsSettled(*m_api));
    // The list fills without a second selection: the provider itself shows the stored items of the
    // category that is still selected.
    QTRY_COMPARE(m_catalogue->itemsList.size(), items);
    QCOMPARE(m_catalogue->isItemListEmpty, items == 0);
    // The sound and the bar appear exactly once, so a message at the selection and another at the
    // end of the download would fail here.
    QCOMPARE(m_ui.events, events);
    QCOMPARE(m_catalogue->selectedCategoryId, categories.first().cat_id);
}

void TestCatalogue::itemsOfAReplyWithoutCatIdGoToTheCategoryAsked()
{
    const QByteArray item = R"({"item_id":"7","item_name":"Soup","prices":[],"single_item":0})";
    // The raw literals are cut open around the item, giving a body like {"data":[item]}. This
    // first reply leaves cat_id out, while the second one, for category 2, claims category 40.
    m_server->addFault(u"/loadItemByCategory"_s,
        FakeFault::withBody(R"({"code":1,"msg":"OK","details":{"data":[)" + item + "]}}"));
    m_server->addFault(u"/loadItemByCategory"_s,
        FakeFault::withBody(R"({"code":1,"msg":"OK","details":{"data":[)" + item + R"(],"cat_id":"40"}})"));
    downloadAll();
    if (QTest::currentTestFailed())
        return;
    const QList<ItemModel> first = LocalDatabase::getItemsFromBoxWithoutAsync(u"1"_s);
    QCOMPARE(idsOf(first), QStringList {u"7"_s});
    // The item itself carries no cat_id either, so the 1 can only come from the category that was
    // asked for.
    QCOMPARE(first.first().cat_id, u"1"_s);
    // A reply that names its category is stored under that name.
    QVERIFY(LocalDatabase::getItemsFromBoxWithoutAsync(u"2"_s).isEmpty());
    QCOMPARE(LocalDatabase::getItemsFromBoxWithoutAsync(u"40"_s).first().cat_id, u"40"_s);
    // Guards against a reply without cat_id being filed under an empty key, where no category
    // would find it.
    QVERIFY(LocalDatabase::getItemsFromBoxWithoutAsync(QString()).isEmpty());
}

void TestCatalogue::signingOutStopsTheItemDownload()
{
    // The first category's reply is held long enough for the sign-out to come before it even on a
    // loaded machine; once it is in, nothing more may be on its way.
    m_server->addFault(u"/loadItemByCategory"_s, FakeFault::delayed(1500ms));
    awaitTask(m_catalogue->getCategories(m_ui));
    // The sign-out has to fall between this request and its reply; without the wait it could come
    // before the download had even begun.
    QTRY_COMPARE(m_server->requestsTo(u"/loadItemByCategory"_s).size(), 1);
    m_catalogue->logout();
    awaitTask(LocalDatabase::signOut());
    QVERIFY(requestsSettled(*m_api));
    QTest::qWait(50);
    // Still the one request from before: the loop over the categories ended instead of going on to
    // the second. The reply that was under way is dropped as well, so the store holds no items.
    QCOMPARE(m_server->requestsTo(u"/loadItemByCategory"_s).size(), 1);
    QCOMPARE(awaitTask(LocalDatabase::getAllItemsLengthFromBox()), 0);
}

// The categories and the details asked for by the user who then signed out: their replies neither
// fill the lists nor the store, so the next user (of another merchant, say) downloads anew.
void TestCatalogue::repliesAfterSignOutStoreNothing()
{
    m_server->addFault(u"/loadCategory"_s, FakeFault::delayed(300ms));
    m_server->addFault(u"/loadItemDetails"_s, FakeFault::delayed(300ms));
    // A QCoro task starts running when it is called, so both requests are on their way although
    // neither task is awaited yet.
    QCoro::Task<QList<CategoryModel>> categories = m_catalogue->getCategories(m_ui);
    QCoro::Task<void> details = m_catalogue->selectItem(m_ui, u"1"_s, u"101"_s);
    // Both requests must have reached the server before the sign-out, otherwise the test would not
    // be about late replies.
    QTRY_COMPARE(m_server->requestsTo(u"/loadCategory"_s).size(), 1);
    QTRY_COMPARE(m_server->requestsTo(u"/loadItemDetails"_s).size(), 1);

    m_catalogue->logout();
    awaitTask(LocalDatabase::signOut());
    // The tasks refer to m_ui and the provider, so they are brought to their end here. A task can
    // be moved but not copied, hence std::move.
    awaitTask(std::move(categories));
    awaitTask(std::move(details));
    QVERIFY(requestsSettled(*m_api));

    QVERIFY(LocalDatabase::getCategoriesFromBoxWithoutAsync().isEmpty());
    QVERIFY(m_catalogue->categoryList.isEmpty());
    QCOMPARE(awaitTask(LocalDatabase::getAllItemsLengthFromBox()), 0);
    // The late category list must not set off the follow-up requests for items and counts either.
    QVERIFY(m_server->requestsTo(u"/loadItemByCategory"_s).isEmpty());
    QVERIFY(m_server->requestsTo(u"/getAllCategory"_s).isEmpty());
    QVERIFY(m_catalogue->itemDetails.item_id.value_or(QString()).isEmpty());
    QVERIFY(awaitTask(LocalDatabase::getItemDetailsFromBox(u"101"_s)).item_id.value_or(QString()).isEmpty());
}

void TestCatalogue::currencySign_data()
{
    QTest::addColumn<std::optional<QList<Price>>>("prices");
    QTest::addColumn<QString>("sign");
    // The sign comes from the formatted discount price. A leading entity is decoded and taken
    // alone, so &euro;9 gives the euro sign. Otherwise the text up to the blank counts, NZ$ 12.00
    // giving NZ$, and a text without a blank is taken whole. With no text to go by, the dollar
    // sign is used.
    QTest::newRow("no prices") << std::optional<QList<Price>>(QList<Price>()) << u"$"_s;
    QTest::newRow("prices absent") << std::optional<QList<Price>>() << u"$"_s;
    QTest::newRow("formatted discount price absent")
        << std::optional<QList<Price>>({priceWith(std::nullopt)}) << u"$"_s;
    QTest::newRow("entity and amount") << std::optional<QList<Price>>({priceWith(u"&#36;12.00"_s)}) << u"$"_s;
    QTest::newRow("named entity") << std::optional<QList<Price>>({priceWith(u"&euro;9"_s)}) << u"\u20ac"_s;
    QTest::newRow("sign, blank, amount") << std::optional<QList<Price>>({priceWith(u"NZ$ 12.00"_s)}) << u"NZ$"_s;
    QTest::newRow("no blank: taken whole") << std::optional<QList<Price>>({priceWith(u"12.00"_s)}) << u"12.00"_s;
}

void TestCatalogue::currencySign()
{
    QFETCH(std::optional<QList<Price>>, prices);
    QFETCH(QString, sign);
    // The second item has no prices. It must not turn the sign found in the first item back into
    // the default.
    awaitTask(LocalDatabase::saveItems(u"1"_s, {itemWith(u"1"_s, prices), itemWith(u"2"_s, QList<Price>())}));
    QSignalSpy changes(m_catalogue.get(), &CatItemProvider::changed);
    // Index 2 is not the position of category 1 in a list; the provider takes index and id as
    // given, and a value other than 0 shows that the index was set.
    awaitTask(m_catalogue->selectCategoryAndFetchItems(m_ui, 2, u"1"_s));
    QCOMPARE(m_catalogue->itemCurrencySign, sign);
    QCOMPARE(m_catalogue->itemsList.size(), 2);
    QCOMPARE(m_catalogue->selectedCategoryIndex, 2);
    QCOMPARE(m_catalogue->selectedCategoryId, u"1"_s);
    QVERIFY(!m_catalogue->isItemListEmpty);
    // One selection sends three notifications; a listener therefore sees the steps in between and
    // not just the final state.
    QCOMPARE(changes.count(), 3);
    QVERIFY(m_ui.events.isEmpty());
}

void TestCatalogue::selectingAnEmptyCategorySaysNoItemsFound()
{
    // A sign other than the default is set up first, so that keeping it can be told apart from
    // falling back to the dollar sign.
    awaitTask(LocalDatabase::saveItems(u"1"_s, {itemWith(u"1"_s, QList<Price> {priceWith(u"NZ$ 1"_s)})}));
    awaitTask(m_catalogue->selectCategoryAndFetchItems(m_ui, 0, u"1"_s));
    QCOMPARE(m_catalogue->itemCurrencySign, u"NZ$"_s);
    awaitTask(m_catalogue->selectCategoryAndFetchItems(m_ui, 1, u"2"_s));
    QVERIFY(m_catalogue->itemsList.isEmpty());
    QVERIFY(m_catalogue->isItemListEmpty);
    // The old sign stays.
    QCOMPARE(m_catalogue->itemCurrencySign, u"NZ$"_s);
    QCOMPARE(m_ui.events, (QStringList {u"sound failure"_s, bar(CatItemProvider::noItemsFound)}));
    // Selecting a category reads the store and nothing else; an empty one does not trigger a
    // download, even online.
    QVERIFY(m_server->requests().isEmpty());
}

void TestCatalogue::detailsComeFromTheStoreWhenOffline()
{
    ItemDetailsModel stored = emptyItemDetails();
    stored.item_id = u"101"_s;
    stored.item_name = u"Margherita (stored)"_s;
    awaitTask(LocalDatabase::saveItemDetails(stored));
    m_connectivity->isOnline = false;

    awaitTask(m_catalogue->selectItem(m_ui, u"1"_s, u"101"_s));
    QCOMPARE(m_catalogue->itemDetails.item_name, u"Margherita (stored)"_s);
    // The stored record was not given a category above; the 1 is the one passed along with the
    // tap.
    QCOMPARE(m_catalogue->itemDetails.catId, u"1"_s);
    QVERIFY(m_server->requests().isEmpty());

    // Never stored: asked of the server all the same.
    awaitTask(m_catalogue->selectItem(m_ui, u"2"_s, u"201"_s));
    QCOMPARE(m_catalogue->itemDetails.item_name, u"Classic Burger"_s);
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().rawQuery,
        "item_id=201&cat_id=2&pos_keys=pk-cashier%2B1e5b%2F%3D&merchant_id=4471&code_version=2.3"_ba);
}

void TestCatalogue::detailsAreFetchedOnlineEvenWhenStored()
{
    ItemDetailsModel stored = emptyItemDetails();
    stored.item_id = u"101"_s;
    stored.item_name = u"Old name"_s;
    awaitTask(LocalDatabase::saveItemDetails(stored));

    QSignalSpy changes(m_catalogue.get(), &CatItemProvider::changed);
    // Held without awaiting it, so the state between request and reply can be looked at: the
    // outdated stored name is not shown in the meantime, and nothing has been notified yet.
    QCoro::Task<void> tap = m_catalogue->selectItem(m_ui, u"1"_s, u"101"_s);
    QCOMPARE(m_catalogue->itemDetails, emptyItemDetails());
    QCOMPARE(changes.count(), 0);
    awaitTask(std::move(tap));
    QCOMPARE(changes.count(), 1);

    // A reference into the provider, so these checks have to come before the next tap, which
    // replaces what it refers to.
    const ItemDetailsModel& details = m_catalogue->itemDetails;
    QCOMPARE(details.item_name, u"Margherita"_s);
    QCOMPARE(details.catId, u"1"_s);
    QCOMPARE(details.prices->size(), 3);
    QCOMPARE(details.addon_item->size(), 3);
    QCOMPARE(details.addon_item->at(0).multi_option, u"one"_s);
    QCOMPARE(details.addon_item->at(2).multi_option_val, u"2"_s);
    // The fresh reply has also overwritten the old record, so a later tap offline finds the new
    // name.
    QCOMPARE(awaitTask(LocalDatabase::getItemDetailsFromBox(u"101"_s)).item_name, u"Margherita"_s);

    awaitTask(m_catalogue->selectItem(m_ui, u"2"_s, u"201"_s));
    QCOMPARE(m_catalogue->itemDetails.cooking_ref->size(), 3);
}

void TestCatalogue::aLateDetailsReplyDoesNotReplaceTheLatestTap()
{
    // Holds back one reply only: the first tap uses the fault up, and the second is answered at
    // once, which makes the replies arrive in reverse order.
    m_server->addFault(u"/loadItemDetails"_s, FakeFault::delayed(300ms));
    QCoro::Task<void> first = m_catalogue->selectItem(m_ui, u"1"_s, u"101"_s);
    // Makes sure that the first tap is the one that meets the delay.
    QTRY_COMPARE(m_server->requestsTo(u"/loadItemDetails"_s).size(), 1);
    awaitTask(m_catalogue->selectItem(m_ui, u"2"_s, u"201"_s));
    QCOMPARE(m_catalogue->itemDetails.item_id, u"201"_s);
    awaitTask(std::move(first));
    QCOMPARE(m_catalogue->itemDetails.item_id, u"201"_s);
    // The late reply is still kept for the next tap offline.
    QCOMPARE(awaitTask(LocalDatabase::getItemDetailsFromBox(u"101"_s)).item_id, u"101"_s);
}

void TestCatalogue::detailsFailures_data()
{
    QTest::addColumn<FakeFault>("fault");
    QTest::addColumn<QStringList>("events");
    const QString failed = bar(CatItemProvider::itemDetailsFailed);
    // Unlike the category list, where a refusal is silent, a refused tap also plays the failure
    // sound.
    QTest::newRow("reply without data: sound and titled bar")
        << FakeFault::withBody(R"({"code":2,"msg":"x","details":{"title":"Gone","sub_title":"Sold out"}})")
        << QStringList {u"sound failure"_s, u"bar red 1000ms: Gone | Sold out"_s};
    QTest::newRow("other status") << FakeFault::withStatus(404) << QStringList {u"sound failure"_s, failed};
    QTest::newRow("no connection: said, not left to the placeholder")
        << FakeFault::dropped().repeated(0) << QStringList {u"sound failure"_s, failed};
    // An id alone is not enough: details without their other fields are treated as a failed
    // request and not shown half filled.
    QTest::newRow("add-on groups missing")
        << FakeFault::withBody(R"({"code":1,"msg":"OK","details":{"data":{"item_id":"101"}}})")
        << QStringList {u"sound failure"_s, failed};
}

void TestCatalogue::detailsFailures()
{
    QFETCH(FakeFault, fault);
    QFETCH(QStringList, events);
    m_server->addFault(u"/loadItemDetails"_s, fault);
    QSignalSpy changes(m_catalogue.get(), &CatItemProvider::changed);
    bool threw = false;
    // The closure is kept in a named variable because the coroutine goes on using its captures
    // after it suspends; they must live until awaitTask() returns.
    auto tap = [&]() -> QCoro::Task<void> {
        try {
            co_await m_catalogue->selectItem(m_ui, u"1"_s, u"101"_s);
        } catch (const std::exception&) {
            // Some of these failures leave selectItem() as an exception and others end it
            // normally. Both are accepted, and the flag decides how many notifications to expect.
            threw = true;
        }
    };
    awaitTask(tap());
    QCOMPARE(m_ui.events, events);
    // After a failure the details are the empty record, not a partial one and not those of an
    // earlier item.
    QCOMPARE(m_catalogue->itemDetails, emptyItemDetails());
    // A request that failed on the way ends the tap without a notification.
    QCOMPARE(changes.count(), threw ? 0 : 1);
}

void TestCatalogue::logoutKeepsTheHighlightAndQuantity()
{
    awaitTask(LocalDatabase::saveItems(u"1"_s, {itemWith(u"1"_s, QList<Price>())}));
    // Index 3 and a filled list give logout() something to reset; from the initial 0 the check
    // further down would prove nothing.
    awaitTask(m_catalogue->selectCategoryAndFetchItems(m_ui, 3, u"1"_s));
    m_catalogue->changeSelectedItemIdForColor(u"1"_s);
    m_catalogue->variablePriceQuantity = 2.5;
    m_catalogue->variablePriceQuantityController.setText(u"2.5"_s);
    QSignalSpy changes(m_catalogue.get(), &CatItemProvider::changed);
    m_catalogue->logout();
    // The reset is not announced, so whoever calls logout() has to see to the display.
    QCOMPARE(changes.count(), 0);
    QVERIFY(m_catalogue->itemsList.isEmpty());
    QVERIFY(m_catalogue->itemCurrencySign.isEmpty());
    QCOMPARE(m_catalogue->selectedCategoryIndex, 0);
    QVERIFY(m_catalogue->selectedCategoryId.isEmpty());
    QCOMPARE(m_catalogue->selectedItemIdForColor, u"1"_s);
    QCOMPARE(m_catalogue->variablePriceQuantity, 2.5);
    QCOMPARE(m_catalogue->variablePriceQuantityController.text(), u"2.5"_s);
}

// The kind comes from multi_option, with multi_option_val as the count for custom. The subtitle
// depends on both the kind and require_addons, where 2 means compulsory and an empty text
// optional.
void TestCatalogue::groupRules_data()
{
    QTest::addColumn<QString>("required");
    QTest::addColumn<std::optional<QString>>("kind");
    QTest::addColumn<std::optional<QString>>("most");
    QTest::addColumn<int>("kindValue");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("subtitle");
    using K = ProductTexts::GroupKind;
    const std::optional<QString> none;
    QTest::newRow("optional one") << QString() << std::optional(u"one"_s) << none << int(K::Single) << 1
                                  << u"Choose any option"_s;
    QTest::newRow("optional multiple: as many as choices")
        << QString() << std::optional(u"multiple"_s) << none << int(K::Multiple) << 4 << u"Choose any options"_s;
    QTest::newRow("optional custom 3") << QString() << std::optional(u"custom"_s) << std::optional(u"3"_s)
                                       << int(K::Custom) << 3 << u"Choose any 3 options"_s;
    // Custom with a count of 1 behaves as a single choice, yet its subtitle keeps the wording for
    // custom groups.
    QTest::newRow("custom 1 is a single group") << u"2"_s << std::optional(u"custom"_s) << std::optional(u"1"_s)
                                                << int(K::Single) << 1 << u"Choose at least 1 and up to 1 options"_s;
    // The two blanks in the expected text are meant: the absent count leaves its place in the
    // sentence empty.
    QTest::newRow("custom without a count: at most 1, no \"null\"")
        << u"2"_s << std::optional(u"custom"_s) << none << int(K::Custom) << 1
        << u"Choose at least 1 and up to  options"_s;
    // The count cannot be read as a number, so the maximum falls to 1, while the subtitle repeats
    // the text as it came.
    QTest::newRow("custom with a count that is no number") << QString() << std::optional(u"custom"_s)
                                                           << std::optional(u"two"_s) << int(K::Custom) << 1
                                                           << u"Choose any two options"_s;
    QTest::newRow("compulsory one") << u"2"_s << std::optional(u"one"_s) << none << int(K::Single) << 1
                                    << u"Choose any 1"_s;
    QTest::newRow("compulsory multiple") << u"2"_s << std::optional(u"multiple"_s) << none << int(K::Multiple) << 4
                                         << u"Choose at least 1 and more"_s;
    QTest::newRow("another kind: boxes, as many as choices")
        << QString() << std::optional(u""_s) << none << int(K::Other) << 4 << u"Choose any option"_s;
    // The value 1 belongs to neither rule for the wording, so the subtitle is the general one,
    // although the group is still a multiple one with four choices.
    QTest::newRow("required neither \"\" nor \"2\"") << u"1"_s << std::optional(u"multiple"_s) << none
                                                      << int(K::Multiple) << 4 << u"Choose any option"_s;
}

void TestCatalogue::groupRules()
{
    QFETCH(QString, required);
    QFETCH(std::optional<QString>, kind);
    QFETCH(std::optional<QString>, most);
    QFETCH(int, kindValue);
    QFETCH(int, max);
    QFETCH(QString, subtitle);
    AddonItem group;
    group.require_addons = required;
    group.multi_option = kind;
    group.multi_option_val = most;
    // Four choices, a number that no row uses as its count, so a maximum of 4 can only have come
    // from the size of this list.
    group.sub_item = QList<SubItem>(4);
    QCOMPARE(int(ProductTexts::groupKind(group)), kindValue);
    QCOMPARE(ProductTexts::groupMax(group), max);
    QCOMPARE(ProductTexts::getTheSubTitle(group), subtitle);
    QCOMPARE(ProductTexts::isCompulsory(group), required == u"2");
}

void TestCatalogue::cheapestPrice_data()
{
    QTest::addColumn<QStringList>("prices");
    QTest::addColumn<QList<double>>("discounts");
    QTest::addColumn<int>("cheapest");
    // Of the two prices at 3.50 the one at index 2 wins, so an equal price replaces the one found
    // before it.
    QTest::newRow("ties go to the later price") << QStringList {u"5.00"_s, u"3.50"_s, u"3.50"_s}
                                                << QList<double> {0, 0, 0} << 2;
    QTest::newRow("discounted first: compared by discount prices")
        << QStringList {u"9.00"_s, u"4.00"_s, u"8.00"_s} << QList<double> {7, 0, 6} << 1;
    QTest::newRow("one price") << QStringList {u"1.00"_s} << QList<double> {0} << 0;
}

void TestCatalogue::cheapestPrice()
{
    QFETCH(QStringList, prices);
    QFETCH(QList<double>, discounts);
    QFETCH(int, cheapest);
    QList<Price> list;
    for (qsizetype i = 0; i < prices.size(); ++i) {
        Price price;
        price.price = prices[i];
        price.discount_price = discounts[i];
        // cheapestPrice() returns a price and not a position, so the size field carries the index
        // to recognise it by.
        price.size = QString::number(i);
        list.append(price);
    }
    QCOMPARE(ProductTexts::cheapestPrice(list).size.value_or(QString()), QString::number(cheapest));
}

// The sign is added only when the price text starts with the amount. The size label leaves
// entities as they are, &#36;13.50 staying untouched, while the variable label decodes them to
// $13.50.
void TestCatalogue::priceLabelsShowOneSign_data()
{
    QTest::addColumn<QString>("sign");
    QTest::addColumn<QString>("priceText");
    QTest::addColumn<QString>("sizeLabel");
    QTest::addColumn<QString>("variableLabel");
    QTest::newRow("bare amount: the sign in front") << u"$"_s << u"9.50"_s << u"Large $9.50"_s << u"$9.50 per 1kg"_s;
    QTest::newRow("amount with the sign as an entity: kept as it is")
        << u"$"_s << u"&#36;13.50"_s << u"Large &#36;13.50"_s << u"$13.50 per 1kg"_s;
    QTest::newRow("letters and a blank before the amount")
        << u"NZ$"_s << u"NZ$ 13.50"_s << u"Large NZ$ 13.50"_s << u"NZ$ 13.50 per 1kg"_s;
    QTest::newRow("another sign than the list's is its own")
        << u"$"_s << u"&euro;4"_s << u"Large &euro;4"_s << u"\u20ac4 per 1kg"_s;
    // A minus or a decimal point in front still counts as the start of the amount, so -.50 gets
    // the sign and becomes $-.50.
    QTest::newRow("a negative or pointed amount has no sign")
        << u"$"_s << u"-.50"_s << u"Large $-.50"_s << u"$-.50 per 1kg"_s;
    QTest::newRow("no price text: the sign alone") << u"$"_s << QString() << u"Large $"_s << u"$ per 1kg"_s;
}

void TestCatalogue::priceLabelsShowOneSign()
{
    QFETCH(QString, sign);
    QFETCH(QString, priceText);
    QFETCH(QString, sizeLabel);
    QFETCH(QString, variableLabel);
    Price price;
    price.size = u"Large"_s;
    price.variableprice = u"1"_s;
    // Discounted: the tiles and the variable label take the discounted text.
    price.discount_price = 1.0;
    price.formatted_discount_price = priceText;
    QCOMPARE(ProductTexts::sizeLabel(sign, price), sizeLabel);
    QCOMPARE(ProductTexts::dealLabel(sign, u"Large"_s, priceText), sizeLabel);
    // For a variable price the size is the unit: together with the 1 in variableprice it gives the
    // ending per 1kg.
    price.size = u"kg"_s;
    QCOMPARE(ProductTexts::variableLabel(sign, price), variableLabel);
}

void TestCatalogue::addLabel_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("label");
    QTest::newRow("two decimals") << 12.5 << u"Add to order - $12.50"_s;
    // 0.125 is exact in binary and so a true tie; it is rounded up to 0.13, where rounding half to
    // even would give 0.12.
    QTest::newRow("rounded") << 0.125 << u"Add to order - $0.13"_s;
    QTest::newRow("nothing") << 0.0 << u"Add to order - $0.00"_s;
    // Add-ons of 0.70 and 0.10 chosen and given up again leave a sum a little below 0.
    QTest::newRow("drift below zero shows no minus") << (0.0 + 0.7 + 0.1 - 0.7 - 0.1) << u"Add to order - $0.00"_s;
    // Rounds to zero and must not keep its minus as $-0.00. From a whole cent on, as in the next
    // row, the negative amount is shown.
    QTest::newRow("a few thousandths below zero") << -0.004 << u"Add to order - $0.00"_s;
    QTest::newRow("a cent below zero") << -0.01 << u"Add to order - $-0.01"_s;
}

void TestCatalogue::addLabel()
{
    QFETCH(double, price);
    QFETCH(QString, label);
    QCOMPARE(ProductTexts::addLabel(u"$"_s, price), label);
}

void TestCatalogue::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("barcode");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("text: name, any case") << u"LATTE"_s << false << QStringList {u"1"_s, u"3"_s};
    // The digits 1234 occur in 501234, but not in 15012 or 5012, so item 1 is the only match.
    QTest::newRow("text: the barcode too") << u"1234"_s << false << QStringList {u"1"_s};
    QTest::newRow("text: empty query lists every item once") << QString() << false
                                                             << QStringList {u"1"_s, u"2"_s, u"3"_s, u"4"_s};
    QTest::newRow("text: the query is not trimmed") << u"latte "_s << false << QStringList {};
    // 5012 is contained in 501234, 15012 and 5012. The exact one, item 3, moves to the front, and
    // the other two keep their stored order.
    QTest::newRow("barcode: contains, exact one first")
        << u"5012"_s << true << QStringList {u"3"_s, u"1"_s, u"2"_s};
    // The barcode AB is found for ab because containing ignores case; only the exact match that
    // decides the order minds it.
    QTest::newRow("barcode: exact only when the case matches")
        << u"ab"_s << true << QStringList {u"4"_s};
    QTest::newRow("barcode: empty query lists items with a barcode") << QString() << true
                                                                     << QStringList {u"1"_s, u"2"_s, u"3"_s, u"4"_s};
    QTest::newRow("barcode: no match") << u"999"_s << true << QStringList {};
}

void TestCatalogue::search()
{
    QFETCH(QString, query);
    QFETCH(bool, barcode);
    QFETCH(QStringList, ids);
    // Item 1 is listed under two categories; the second copy is not shown again.
    awaitTask(LocalDatabase::saveItems(u"1"_s,
        {searchable(u"1"_s, u"Latte"_s, u"501234"_s), searchable(u"2"_s, u"Tea"_s, u"15012"_s)}));
    awaitTask(LocalDatabase::saveItems(u"2"_s,
        {searchable(u"1"_s, u"Latte"_s, u"501234"_s), searchable(u"3"_s, u"Iced latte"_s, u"5012"_s),
            searchable(u"4"_s, u"Water"_s, u"AB"_s)}));
    if (barcode) {
        // Used as constructed, without touching its checkbox: it starts out searching by barcode.
        RetailSearchProvider retail;
        awaitTask(retail.searchItems(query));
        QCOMPARE(idsOf(retail.searchedItems), ids);
        QVERIFY(retail.isSearching);
    } else {
        SearchProvider provider;
        QSignalSpy changes(&provider, &SearchProvider::changed);
        awaitTask(provider.searchItems(query));
        QCOMPARE(idsOf(provider.searchedItems), ids);
        QCOMPARE(provider.searchText, query);
        // A search notifies twice, so a display can react before the matches are in as well as
        // afterwards.
        QCOMPARE(changes.count(), 2);
    }
}

void TestCatalogue::searchStopKeepsTheLastResult()
{
    // Both names contain an l but only Latte contains la, so the second search narrows the result
    // and the list kept after stopping is known to be the latest one. The empty braces leave the
    // barcode empty.
    awaitTask(LocalDatabase::saveItems(u"1"_s, {searchable(u"1"_s, u"Latte"_s, {}), searchable(u"2"_s, u"Lemon"_s, {})}));
    SearchProvider provider;
    awaitTask(provider.searchItems(u"l"_s));
    awaitTask(provider.searchItems(u"la"_s));
    QCOMPARE(idsOf(provider.searchedItems), QStringList {u"1"_s});
    // Stopping clears the text and the flag but not the matches; the retail search below empties
    // its list too.
    provider.stopSearching();
    QVERIFY(!provider.isSearching);
    QVERIFY(provider.searchText.isEmpty());
    QCOMPARE(idsOf(provider.searchedItems), QStringList {u"1"_s});
}

void TestCatalogue::retailSearchStopsOnEveryCheckboxChange()
{
    awaitTask(LocalDatabase::saveItems(u"1"_s, {searchable(u"1"_s, u"Latte"_s, u"77"_s)}));
    RetailSearchProvider retail;
    // Watches for the request to put the cursor back into the search field, which the switch makes
    // once per change.
    QSignalSpy focus(&retail, &RetailSearchProvider::focusRequested);
    retail.searchTextController.setText(u"7"_s);
    awaitTask(retail.searchItems(u"7"_s));
    QCOMPARE(retail.searchedItems.size(), 1);
    // False selects barcode mode, which this provider is already in. The search is ended all the
    // same, with the matches and the typed text cleared.
    retail.changeSearchWithoutBarcode(false);
    QVERIFY(!retail.isSearching);
    QVERIFY(retail.searchedItems.isEmpty());
    QVERIFY(retail.searchTextController.text().isEmpty());
    QCOMPARE(focus.count(), 1);

    // Text mode finds the name, barcode mode does not.
    retail.changeSearchWithoutBarcode(true);
    awaitTask(retail.searchItems(u"latte"_s));
    QCOMPARE(retail.searchedItems.size(), 1);
    // The same query is repeated after the switch back, so the mode is the one difference between
    // a match and none.
    retail.changeSearchWithoutBarcode(false);
    awaitTask(retail.searchItems(u"latte"_s));
    QVERIFY(retail.searchedItems.isEmpty());
}

// No window is needed: the recording ui takes the place of the display, and a core application
// gives the event loop that the network and the coroutines run on.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
