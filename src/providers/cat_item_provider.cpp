#include "providers/cat_item_provider.h"

#include "data/local_database.h"
#include "model/html_entities.h"
#include "model/json.h"
#include "net/api_client.h"
#include "net/item_download_reply.h"
#include "net/reply_envelope.h"
#include "providers/audio_feedback.h"
#include "providers/connectivity_provider.h"
#include "providers/request_fields.h"
#include "providers/started_task.h"
#include "providers/ui_ref.h"

#include <QLoggingCategory>

#include <stdexcept>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(catalogueLog, "quendry.catalogue")

namespace {

using requestfields::codeVersion;

struct CatalogueError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A catalogue reply with status 200: its `details` object, and `data` when it has that key.
struct CatalogueReply
{
    int status = 0;
    boost::json::object details;

    // details.data, or nullptr when details has no such key.
    const boost::json::value* data() const { return details.if_contains("data"); }
};

// Sends one catalogue GET with the user's credentials after `leading`. A failure on the way
// throws; the reply comes back with its status and body.
QCoro::Task<ApiReply> fetchBody(QPointer<ApiClient> api, QString path, ParamPairs leading)
{
    const UserDetailsModel user = co_await LocalDatabase::getUserDetails();
    ParamPairs query = std::move(leading);
    query.append({u"pos_keys"_s, user.pos_key});
    query.append({u"merchant_id"_s, user.merchant_id});
    query.append({u"code_version"_s, codeVersion});
    if (!api)
        throw CatalogueError("no server connection is set up");
    // A named request: GCC 12 destroys a temporary built inside co_await twice.
    ApiRequest request {ApiRequest::Method::Get, path, std::move(query), {}};
    ApiReply reply = co_await api->send(std::move(request));
    if (reply.transportFailed)
        throw CatalogueError(reply.failure.toStdString());
    co_return reply;
}

// As fetchBody; a 200 whose body is no reply object throws, another status comes back with
// no details.
QCoro::Task<CatalogueReply> fetch(QPointer<ApiClient> api, QString path, ParamPairs leading)
{
    const ApiReply reply = co_await fetchBody(std::move(api), std::move(path), std::move(leading));
    CatalogueReply answer;
    answer.status = reply.status;
    if (reply.status != 200)
        co_return answer;
    const ReplyEnvelope envelope = ReplyEnvelope::fromBody(reply.body);
    const boost::json::value* details = envelope.details();
    if (!details || !details->is_object())
        throw CatalogueError("the reply's details must be an object");
    answer.details = details->get_object();
    co_return answer;
}

QString textAt(const boost::json::object& object, std::string_view key)
{
    const boost::json::value* value = object.if_contains(key);
    if (!value || !value->is_string())
        throw CatalogueError(std::string(key) + " must be a text");
    return toQString(value->get_string());
}

// details.cat_id: a text when present, nothing when absent.
std::optional<QString> optionalCatId(const boost::json::object& details)
{
    if (!details.contains("cat_id"))
        return std::nullopt;
    return textAt(details, "cat_id");
}

const boost::json::array& arrayOf(const boost::json::value* value, const char* what)
{
    if (!value || !value->is_array())
        throw CatalogueError(std::string(what) + " must be a list");
    return value->get_array();
}

const boost::json::object& objectOf(const boost::json::value& value, const char* what)
{
    if (!value.is_object())
        throw CatalogueError(std::string(what) + " must be an object");
    return value.get_object();
}

void showTitled(const UiRef& ui, const boost::json::object& details)
{
    const QString title = textAt(details, "title");
    const QString subTitle = textAt(details, "sub_title");
    if (Ui* screen = ui.get())
        screen->showTitledMsg(title, subTitle);
}

// The sign the item list's prices are written with, from the first item's first price.
QString currencySignOf(const QList<ItemModel>& items)
{
    const QList<Price> prices = items.first().prices.value_or(QList<Price>());
    if (prices.isEmpty())
        return u"$"_s;
    const std::optional<QString>& text = prices.first().formatted_discount_price;
    if (!text)
        return decodeHtmlEntities(u"&#36;");
    const qsizetype semicolon = text->indexOf(u';');
    if (semicolon >= 0)
        return decodeHtmlEntities(QStringView(*text).left(semicolon + 1));
    const qsizetype space = text->indexOf(u' ');
    return decodeHtmlEntities(space >= 0 ? QStringView(*text).left(space) : QStringView(*text));
}

} // namespace

CatItemProvider::CatItemProvider(QObject* parent)
    : QObject(parent)
{
}

void CatItemProvider::attach(ApiClient* api, ConnectivityProvider* connectivity)
{
    m_api = api;
    m_connectivity = connectivity;
}

QCoro::Task<QList<CategoryModel>> CatItemProvider::getCategories(Ui& context)
{
    const UiRef ui(context);
    QList<CategoryModel> stored;
    try {
        stored = LocalDatabase::getCategoriesFromBoxWithoutAsync();
    } catch (const std::exception& error) {
        qCWarning(catalogueLog) << "the stored categories cannot be read:" << error.what();
    }
    if (!stored.isEmpty()) {
        // The list is replaced, not added to: a second copy would make the item download fetch
        // every category twice.
        categoryList = stored;
        co_return stored;
    }

    const QPointer<CatItemProvider> self(this);
    // A reply to the user who signed out meanwhile stores nothing: the next user downloads anew.
    const quint64 session = m_session;
    QList<CategoryModel> categories;
    try {
        qCDebug(catalogueLog) << "no stored categories: downloading them";
        const CatalogueReply reply = co_await fetch(m_api, u"/loadCategory"_s, ParamPairs());
        if (!self || session != m_session)
            co_return categories;
        if (reply.status != 200) {
            qCDebug(catalogueLog) << "/loadCategory answered status" << reply.status;
            AudioFeedback::playFailureSound();
            ui.showMsg(categoriesFailed);
            co_return categories;
        }
        if (!reply.data()) {
            itemsList.clear();
            isItemListEmpty = true;
            showTitled(ui, reply.details);
            co_return categories;
        }
        const boost::json::array& data = arrayOf(reply.data(), "details.data");
        categoryList.clear();
        for (const boost::json::value& element : data) {
            const CategoryModel category = CategoryModel::fromJson(objectOf(element, "a category"));
            categories.append(category);
            categoryList.append(category);
        }
        co_await LocalDatabase::saveCategories(categories);
        if (!self || session != m_session)
            co_return categories;
        startAndLogFailure(getAllItemsAndSaveThem(), u"the item download"_s);
        co_await updateCategoriesItemCount(context);
    } catch (const std::exception& error) {
        qCDebug(catalogueLog) << "the category download failed:" << error.what();
        AudioFeedback::playFailureSound();
        ui.showMsg(categoriesFailed);
    }
    co_return categories;
}

QCoro::Task<void> CatItemProvider::updateCategoriesItemCount(Ui& context)
{
    const UiRef ui(context);
    const QPointer<CatItemProvider> self(this);
    const quint64 session = m_session;
    try {
        const CatalogueReply reply = co_await fetch(m_api, u"/getAllCategory"_s, ParamPairs());
        if (!self || session != m_session)
            co_return;
        if (reply.status != 200) {
            qCDebug(catalogueLog) << "/getAllCategory answered status" << reply.status;
            AudioFeedback::playFailureSound();
            ui.showMsg(itemCountFailed);
            co_return;
        }
        if (!reply.data()) {
            itemsList.clear();
            isItemListEmpty = true;
            showTitled(ui, reply.details);
            co_return;
        }
        QList<CategoryWithItemCount> counts;
        for (const boost::json::value& element : arrayOf(reply.data(), "details.data")) {
            const boost::json::object& object = objectOf(element, "a category count");
            counts.append({textAt(object, "cat_id"), textAt(object, "category_name"), textAt(object, "item_count")});
        }
        co_await LocalDatabase::updateCategoriesItemCount(counts);
    } catch (const std::exception& error) {
        qCDebug(catalogueLog) << "the item count update failed:" << error.what();
        AudioFeedback::playFailureSound();
        ui.showMsg(itemCountFailed);
    }
}

QCoro::Task<void> CatItemProvider::getAllItemsAndSaveThem()
{
    // Runs with no one waiting for it: it stops when the provider goes or the user signs out.
    const QPointer<CatItemProvider> self(this);
    const quint64 session = m_session;
    // Awaited from the start: the first category is selected while this download has only begun.
    QStringList pending;
    for (const CategoryModel& category : std::as_const(categoryList))
        pending.append(category.cat_id);
    m_itemsAwaited.append(pending);
    const int stored = co_await LocalDatabase::getAllItemsLengthFromBox();
    if (self && session == m_session && categoryList.size() > stored) {
        // The size is read again at each step: the list may change while a category downloads.
        for (qsizetype i = 0; self && session == m_session && i < categoryList.size(); ++i) {
            const QString catId = categoryList[i].cat_id;
            co_await downloadItemsOf(self, session, catId);
            if (self && session == m_session && pending.removeOne(catId))
                itemsDownloaded(catId);
        }
    }
    if (!self || session != m_session)
        co_return;
    // Nothing more comes for these: a selection still waiting is shown what the store holds.
    for (const QString& catId : std::as_const(pending))
        itemsDownloaded(catId);
}

void CatItemProvider::itemsDownloaded(const QString& catId)
{
    m_itemsAwaited.removeOne(catId);
    if (m_itemsAwaited.contains(catId) || !m_waitingScreen || catId != m_waitingCategory)
        return;
    const UiRef screen = *std::exchange(m_waitingScreen, std::nullopt);
    m_waitingCategory.clear();
    // Only while that category is still the one shown and nothing has filled it meanwhile.
    if (catId != selectedCategoryId || !itemsList.isEmpty() || isItemListEmpty)
        return;
    Ui* ui = screen.get();
    if (!ui)
        return;
    startAndLogFailure(getItems(catId, *ui), u"the items of a category just downloaded"_s);
}

QCoro::Task<void> CatItemProvider::downloadItemsOf(QPointer<CatItemProvider> self, quint64 session, QString catId)
{
    try {
        ParamPairs leading;
        leading.append({u"cat_id"_s, catId});
        const ApiReply reply = co_await fetchBody(m_api, u"/loadItemByCategory"_s, std::move(leading));
        // The envelope and details are checked at once, the data only while still signed in.
        ItemDownloadReply download;
        if (reply.status == 200)
            download = ItemDownloadReply::fromBody(reply.body);
        if (!self || session != m_session) {
            qCDebug(catalogueLog) << "signed out during the item download: it stops";
            co_return;
        }
        if (reply.status != 200) {
            qCDebug(catalogueLog) << "/loadItemByCategory answered status" << reply.status << "for" << catId;
            co_return;
        }
        download.throwIfBroken();
        if (!download.hasData) {
            co_await LocalDatabase::saveItems(catId, {});
            co_return;
        }
        // Items of a reply that names no category belong to the one asked for; under "" no
        // category would find them.
        const QString key = download.catId.value_or(catId);
        for (ItemModel& item : download.items)
            item.cat_id = key;
        co_await LocalDatabase::saveItems(key, download.items);
    } catch (const std::exception& error) {
        qCDebug(catalogueLog) << "the items of category" << catId << "could not be downloaded:" << error.what();
    }
}

QCoro::Task<QList<ItemModel>> CatItemProvider::getItems(QString catId, Ui& context)
{
    itemsList = LocalDatabase::getItemsFromBoxWithoutAsync(catId);
    if (!itemsList.isEmpty()) {
        itemCurrencySign = currencySignOf(itemsList);
    } else if (m_itemsAwaited.contains(catId)) {
        // On the first start the first category is selected before its items are stored: the
        // download shows them when it has been through the category, and only then can it be
        // known to have none.
        qCDebug(catalogueLog) << "the items of category" << catId << "are still being downloaded";
        m_waitingCategory = catId;
        m_waitingScreen.emplace(context);
    } else {
        isItemListEmpty = true;
        AudioFeedback::playFailureSound();
        context.showMsg(noItemsFound);
    }
    notifyListeners();
    // A copy by name: GCC 12 moves a member out on co_return.
    QList<ItemModel> stored = itemsList;
    co_return stored;
}

void CatItemProvider::selectCategory(int index, const QString& catId)
{
    selectedCategoryIndex = index;
    selectedCategoryId = catId;
    itemsList.clear();
    isItemListEmpty = false;
    notifyListeners();
}

QCoro::Task<void> CatItemProvider::selectCategoryAndFetchItems(Ui& context, int index, QString catId)
{
    selectCategory(index, catId);
    co_await getItems(catId, context);
    notifyListeners();
}

QCoro::Task<void> CatItemProvider::selectItem(Ui& context, QString catId, QString itemId, bool shouldGetItemDetails)
{
    itemDetails = emptyItemDetails();
    if (shouldGetItemDetails) {
        const bool isOnline = m_connectivity && m_connectivity->isOnline;
        co_await getItemDetails(std::move(catId), context, isOnline, std::move(itemId));
    }
    notifyListeners();
}

QCoro::Task<void> CatItemProvider::getItemDetails(QString catId, Ui& context, bool isOnline, QString itemId)
{
    const UiRef ui(context);
    const QPointer<CatItemProvider> self(this);
    const quint64 request = ++m_detailsRequests;
    const quint64 session = m_session;
    ItemDetailsModel record = emptyItemDetails();
    if (!isOnline) {
        record = co_await LocalDatabase::getItemDetailsFromBox(itemId);
        record.catId = catId;
        itemDetails = record;
    }
    if (!record.item_id.value_or(QString()).isEmpty())
        co_return;

    try {
        ParamPairs leading;
        leading.append({u"item_id"_s, itemId});
        leading.append({u"cat_id"_s, catId});
        const CatalogueReply reply = co_await fetch(m_api, u"/loadItemDetails"_s, std::move(leading));
        // The details of the user who signed out meanwhile are neither shown nor stored.
        if (!self || session != m_session)
            co_return;
        // A reply for an item tapped before the latest one is not shown: the details on screen
        // and the add belong to the latest tap.
        const bool current = request == m_detailsRequests;
        if (reply.status != 200) {
            qCDebug(catalogueLog) << "/loadItemDetails answered status" << reply.status;
            if (current) {
                AudioFeedback::playFailureSound();
                ui.showMsg(itemDetailsFailed);
            }
            co_return;
        }
        if (!reply.data()) {
            if (current) {
                itemDetails = emptyItemDetails();
                AudioFeedback::playFailureSound();
                showTitled(ui, reply.details);
            }
            co_return;
        }
        ItemDetailsModel details = ItemDetailsModel::fromJson(objectOf(*reply.data(), "details.data"));
        details.catId = optionalCatId(reply.details).value_or(QString());
        if (current)
            itemDetails = details;
        co_await LocalDatabase::saveItemDetails(details);
    } catch (const std::exception& error) {
        // Without a word the details would show their placeholder until closed.
        qCDebug(catalogueLog) << "the details of item" << itemId << "could not be fetched:" << error.what();
        if (self && request == m_detailsRequests && session == m_session) {
            AudioFeedback::playFailureSound();
            ui.showMsg(itemDetailsFailed);
        }
        throw;
    }
}

void CatItemProvider::changeSelectedItemIdForColor(const QString& itemId)
{
    selectedItemIdForColor = itemId;
    notifyListeners();
}

void CatItemProvider::logout()
{
    ++m_session;
    m_itemsAwaited.clear();
    m_waitingCategory.clear();
    m_waitingScreen.reset();
    categoryList.clear();
    itemsList.clear();
    itemCurrencySign.clear();
    itemDetails = emptyItemDetails();
    isItemListEmpty = false;
    selectedCategoryIndex = 0;
    selectedCategoryId.clear();
}
