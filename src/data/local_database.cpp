/*
 * Keeps the terminal's settings, user, printers, tables and catalogue in named boxes of one
 * attached store. An operation takes its box through handle(), reads it through helpers that
 * answer a default for an absent value and throw BoxError for one of another kind, and writes
 * values back whole. One State, set by attach(), holds the store, the sealer, the box handles and
 * the lower-cased catalogue that the item search reuses. Operations that return a task hand their
 * failure to the caller at co_await, while the plain void writes go through startWrite, which only
 * logs it.
 */
#include "data/local_database.h"

#include "model/adapters/field_list_adapter.h"
#include "model/json.h"
#include "store/box.h"
#include "store/box_store.h"

#include <QLoggingCategory>
#include <QSet>
#include <QStringMatcher>

#include <algorithm>
#include <array>
#include <unordered_map>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcLocalDatabase, "quendry.localdb")

namespace {

// The order must match boxNames(), because handle() uses the value as the index into both the
// names and the handles: PrinterBox is 12 and so opens "Printer". BoxCount gives the handle array
// its size and has to stay last.
enum BoxId {
    ItemsBox,
    OrdersBox,
    CartItemsBox,
    CustomersBox,
    CategoriesBox,
    ReviewListBox,
    ItemsDetailsBox,
    UserDetailsBox,
    TablesBox,
    ActiveTablesBox,
    InactiveTablesBox,
    PaymentOptionsBox,
    PrinterBox,
    UnDeletableBox,
    BoxCount
};

// What the item search compares, per stored item: the lower-cased fields it looks into,
// made once per stored list rather than on every search.
struct SearchableItem
{
    const ItemModel* item; // kept alive by the list that holds it
    // item_id, item_name, barcode, item_name_trans, item_description, item_description_trans,
    // each present one lower-cased and followed by a NUL, so a query without a NUL can only
    // match within one field.
    QString fields;
    // True when at least one of the six fields is present, even if it is empty. An empty query is
    // decided by this alone.
    bool hasField = false;
    // Held apart from fields because barcode mode must not match in a name or a description.
    QString barcode; // lower-cased
    // Tells an absent barcode from an empty one: an empty query in barcode mode matches the second
    // but not the first.
    bool hasBarcode = false;
    // The place, over all lists in key order, of the nearest earlier item with the same
    // non-empty item_id; -1 when there is none.
    qsizetype earlierSameId = -1;
};

struct SearchableList
{
    // The stored list itself: it keeps its records alive, and a put under the key replaces
    // it, which is how a list that changed is told apart.
    BoxValue list;
    // In stored order and with an entry for every item, also for one without fields, so that an
    // index here plus the sizes of the lists before it gives the item's place.
    std::vector<SearchableItem> items;
};

struct State
{
    // Not owned. It has to stay alive until attach() is given another store or null.
    BoxStore* store = nullptr;
    std::shared_ptr<const Sealer> sealer;
    // A slot is empty until handle() first needs the box. attach() empties them all, because a
    // handle belongs to the store it was taken from.
    std::array<std::shared_ptr<Box>, BoxCount> handles;
    std::vector<SearchableList> searchable; // one per "Items" entry, in key order
    // Set by searchableItems() along with the cache; the item search takes the size of its
    // per-place marks from it.
    qsizetype searchableCount = 0; // items over all lists
};

State& state()
{
    // Made at the first call and not at program start, so its use does not depend on the order in
    // which the globals of different files are initialised.
    static State s;
    return s;
}

// Taken from the store the first time an operation on the box runs, then kept.
Box& handle(BoxId id)
{
    State& s = state();
    std::shared_ptr<Box>& box = s.handles[size_t(id)];
    if (!box) {
        if (!s.store)
            throw BoxError(u"No box store is attached to the local database."_s);
        // If this throws, the slot stays empty and the next operation on the box tries again.
        box = s.store->box(LocalDatabase::boxNames()[id]);
    }
    return *box;
}

namespace keys {
// These texts are part of the stored data: after a change to one of them, the value saved under
// the old text is no longer found and reads as absent. The first six share the UserDetails box, so
// they must also differ from each other.
const BoxKey userDetails = u"userDetails"_s;
const BoxKey merchantInfo = u"merchantInfo"_s;
const BoxKey merchantKey = u"merchantKey"_s;
const BoxKey baseUrl = u"baseUrl"_s;
const BoxKey deviceId = u"deviceId"_s;
const BoxKey merchantId = u"merchantId"_s;
// Lies in the Printer box, next to the printer lists that are stored under their user's id.
const BoxKey paperSize = u"paperSize"_s;
const BoxKey categories = u"categories"_s;
const BoxKey items = u"items"_s;
const BoxKey reviewList = u"reviewList"_s;
const BoxKey paymentOptions = u"paymentOptions"_s;
const BoxKey defaultPaymentOption = u"defaultPaymentOption"_s;
} // namespace keys

constexpr int defaultPaperSize = 80;

QString keyText(const BoxKey& key)
{
    return key.isInteger() ? QString::number(key.integer()) : key.text();
}

// Only foreign files hold values of another kind than these operations write.
[[noreturn]] void wrongType(const BoxKey& key, const char* expected)
{
    throw BoxError(u"The value under \"%1\" is not %2."_s.arg(keyText(key), QLatin1String(expected)));
}

// Looks at the record inside the value without copying it. Null means either that the value holds
// no record or that the record is of another type. The pointer is good only while something still
// holds the record.
template<typename R> const R* recordIn(const BoxValue& value)
{
    const auto* record = value.getIf<std::shared_ptr<BoxRecord>>();
    return record ? dynamic_cast<const R*>(record->get()) : nullptr;
}

// Copies the record while the local value still holds it, so callers may change the result without
// touching what is stored. An absent or null value gives nullopt; anything but a record of type R
// throws.
template<typename R> std::optional<R> storedRecord(Box& box, const BoxKey& key)
{
    const BoxValue value = box.get(key);
    if (value.isNull())
        return std::nullopt;
    const R* record = recordIn<R>(value);
    if (!record)
        wrongType(key, R::TypeName);
    return *record;
}

// Copies the records in stored order. An absent list and an empty one both give an empty result,
// while a single element of another type makes the whole read throw instead of returning a part.
template<typename R> QList<R> storedRecordList(Box& box, const BoxKey& key)
{
    const BoxValue value = box.get(key);
    if (value.isNull())
        return {};
    const auto* list = value.getIf<BoxValue::List>();
    if (!list)
        wrongType(key, "a list");
    QList<R> records;
    records.reserve(list->size());
    for (const BoxValue& element : *list) {
        const R* record = recordIn<R>(element);
        if (!record)
            wrongType(key, R::TypeName);
        records.append(*record);
    }
    return records;
}

// Answers nullopt when nothing is stored, which a caller can tell from a stored empty text.
std::optional<QString> storedText(Box& box, const BoxKey& key)
{
    const BoxValue value = box.get(key);
    if (value.isNull())
        return std::nullopt;
    const auto* text = value.getIf<QString>();
    if (!text)
        wrongType(key, "a text");
    return *text;
}

// The default stands in only for an absent or null value: a stored false comes back as false even
// where the default is true.
bool storedBool(Box& box, const BoxKey& key, bool defaultValue)
{
    const BoxValue value = box.get(key);
    if (value.isNull())
        return defaultValue;
    const auto* flag = value.getIf<bool>();
    if (!flag)
        wrongType(key, "a bool");
    return *flag;
}

// A started operation has completed for its caller already: its failure goes to the log.
template<typename Write> void startWrite(const char* what, Write write)
{
    // The write runs here, before startWrite returns. The caller merely does not learn of a
    // failure.
    try {
        write();
    } catch (const std::exception& e) {
        qCWarning(lcLocalDatabase) << what << "failed:" << e.what();
    }
}

// No clear-text fallback: without a sealer the protected values cannot be stored.
QString sealed(const QString& clearText, const QString& what)
{
    // A missing sealer and a failed seal end in the same error. Callers seal before they put, so
    // the throw leaves the earlier stored value as it was. The message names the kind of value,
    // not its text.
    const auto& sealer = state().sealer;
    std::optional<QString> value = sealer ? sealer->seal(clearText) : std::nullopt;
    if (!value)
        throw BoxError(u"The %1 cannot be stored: it cannot be sealed."_s.arg(what));
    return *value;
}

// A value that cannot be unsealed counts as absent.
QString unsealedOrEmpty(const QString& sealedText)
{
    // No sealer, a failed unsealing and a sealed empty text all give the same empty result, so
    // callers cannot tell them apart.
    const auto& sealer = state().sealer;
    return sealer ? sealer->unseal(sealedText).value_or(QString()) : QString();
}

// The answer for an id that was not found. The twelve texts are set to present but empty ones,
// where a default-made optional would be absent, so a reader may look into them without a check.
ItemModel emptyItem()
{
    ItemModel item;
    for (auto member : {&ItemModel::item_id, &ItemModel::cat_id, &ItemModel::item_name, &ItemModel::item_description,
             &ItemModel::discount, &ItemModel::dish, &ItemModel::photo, &ItemModel::item_name_trans,
             &ItemModel::item_description_trans, &ItemModel::photo_url, &ItemModel::icon_dish, &ItemModel::barcode})
        item.*member = QString();
    item.prices = QList<Price>();
    item.single_item = 1;
    return item;
}

// The item lists of "Items" in the box's key order, each item as the box holds it.
const ItemModel& itemIn(const BoxValue& value)
{
    const ItemModel* item = recordIn<ItemModel>(value);
    // The error names the box and not a key, because callers walk the box's values, which come
    // without their keys.
    if (!item)
        wrongType(u"Items"_s, ItemModel::TypeName);
    return *item;
}

const BoxValue::List& itemListIn(const BoxValue& value)
{
    const auto* list = value.getIf<BoxValue::List>();
    if (!list)
        wrongType(u"Items"_s, "a list");
    return *list;
}

// Compares where the elements lie and not what they contain, so the cost does not grow with the
// list. This works because the cached side keeps its storage alive: a newly stored list cannot
// turn up at the same address. A value that is no list equals nothing, so it goes through the
// conversion again and throws there.
bool sameList(const BoxValue& a, const BoxValue& b)
{
    const auto* x = a.getIf<BoxValue::List>();
    const auto* y = b.getIf<BoxValue::List>();
    return x && y && x->constData() == y->constData() && x->size() == y->size();
}

// Appends text lower-cased, as toLower() gives it: an ASCII text (most are) a unit at a time into
// the room reserved for it, without a lower-cased copy of its own.
void appendLowered(QString& to, const QString& text)
{
    const auto* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    // With all units ORed together one comparison is enough: the result is below 0x80 exactly when
    // each unit is.
    char16_t high = 0;
    for (qsizetype i = 0; i < size; ++i)
        high |= units[i];
    // Beyond ASCII the lower-case form needs Qt's tables and may differ in length, so the
    // unit-by-unit copy below would not do.
    if (high >= 0x80) {
        to += text.toLower();
        return;
    }
    // Taken before the resize, since the new units go behind the text that is already there.
    const qsizetype at = to.size();
    to.resize(at + size);
    auto* out = reinterpret_cast<char16_t*>(to.data()) + at;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        // For example "C", 0x43, becomes 0x63, "c". Digits, signs and lower-case letters are
        // copied as they are.
        out[i] = unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
    }
}

// Links each item to the nearest earlier one of its id, so that a search needs no set of ids; the
// items are linked in their places over all lists, in key order. A standard map: Qt 6.4's QHash
// takes about ten times as long to fill, which was most of the first search of a large menu.
class IdLinks
{
public:
    // The room for the largest possible number of ids is made at once, so the map does not rehash
    // while it is filled.
    explicit IdLinks(size_t items) { m_lastOfId.reserve(items); }

    // Has to be called once for each item and in the order of the places, because every call moves
    // m_place on, also for an item without an id. An id at places 0, 2 and 4 gets the links -1, 0
    // and 2.
    void link(SearchableItem& entry)
    {
        // An entry reused from the cache still carries the link of the previous build, which may
        // name a place that has shifted.
        entry.earlierSameId = -1;
        if (entry.item->item_id && !entry.item->item_id->isEmpty()) {
            // try_emplace inserts only an id not seen before, and the flag tells whether it did.
            // For a repeated id the map holds the latest place: that becomes this entry's link,
            // and the map then moves on to this entry.
            const auto [last, first] = m_lastOfId.try_emplace(*entry.item->item_id, m_place);
            if (!first) {
                entry.earlierSameId = last->second;
                last->second = m_place;
            }
        }
        ++m_place;
    }

    qsizetype count() const { return m_place; }

private:
    // The keys are views of the item_id texts inside the stored records, not copies, so the lists
    // have to stay alive and unchanged while the links are made.
    std::unordered_map<QStringView, qsizetype> m_lastOfId;
    qsizetype m_place = 0;
};

// Each item is linked as it is made, while its record is still in the cache.
SearchableList searchableList(const BoxValue& list, IdLinks& links)
{
    // The value kept in the result is what keeps the item pointers of its entries valid.
    SearchableList searchable {list, {}};
    const BoxValue::List& items = itemListIn(list);
    searchable.items.reserve(size_t(items.size()));
    for (const BoxValue& value : items) {
        const ItemModel& item = itemIn(value);
        SearchableItem entry {&item, {}, false, {}, false, -1};
        const std::optional<QString>* fields[] {&item.item_id, &item.item_name, &item.barcode, &item.item_name_trans,
            &item.item_description, &item.item_description_trans};
        // The room for all of them at once (a text lower-cased may come out longer: it then grows).
        qsizetype size = 0;
        // One unit more per present field for its NUL: an item with only the id "7" and the name
        // "Cola" needs 2 + 5 = 7 units.
        for (const auto* field : fields)
            size += *field ? (*field)->size() + 1 : 0;
        entry.fields.reserve(size);
        for (const auto* field : fields) {
            if (*field) {
                appendLowered(entry.fields, **field);
                entry.fields += QChar(0);
                entry.hasField = true;
            }
        }
        if (item.barcode) {
            appendLowered(entry.barcode, *item.barcode);
            entry.hasBarcode = true;
        }
        // Linked before the move, as the link is part of what moves into the vector.
        links.link(entry);
        searchable.items.push_back(std::move(entry));
    }
    return searchable;
}

// The searchable form of every "Items" list in key order, remade only for lists that changed.
const std::vector<SearchableList>& searchableItems(Box& items)
{
    std::vector<SearchableList>& cache = state().searchable;
    const QList<BoxValue> lists = items.values();
    // When the same lists stand at the same positions, the cache is answered as it is. An added,
    // removed, replaced or reordered list leads to the rebuild below.
    bool unchanged = qsizetype(cache.size()) == lists.size();
    for (qsizetype i = 0; unchanged && i < lists.size(); ++i)
        unchanged = sameList(cache[size_t(i)].list, lists[i]);
    if (unchanged)
        return cache;

    // Serves only to size the map. A value that is no list counts as nothing here and makes
    // searchableList() throw further down.
    size_t itemCount = 0;
    for (const BoxValue& list : lists) {
        if (const auto* items = list.getIf<BoxValue::List>())
            itemCount += size_t(items->size());
    }
    IdLinks links(itemCount);
    std::vector<SearchableList> current;
    current.reserve(size_t(lists.size()));
    for (qsizetype i = 0; i < lists.size(); ++i) {
        // The whole cache is looked through and not just position i, since a category added or
        // removed shifts the lists behind it.
        const auto cached = std::find_if(
            cache.begin(), cache.end(), [&](const SearchableList& s) { return sameList(s.list, lists[i]); });
        if (cached != cache.end()) {
            // The move saves lower-casing the texts again. The item pointers survive it, because
            // they point into the stored records and not into the vector.
            current.push_back(std::move(*cached));
            // Places count over all lists, so a change in one list shifts the items of those
            // behind it: when the first list grows from 3 to 4 items, the item at place 4 moves to
            // 5. The links of reused entries are therefore made again as well.
            for (SearchableItem& entry : current.back().items)
                links.link(entry);
        } else {
            current.push_back(searchableList(lists[i], links));
        }
    }
    cache = std::move(current);
    // Has to change together with the cache, since places are used as indexes into an array of
    // this length.
    state().searchableCount = links.count();
    return cache;
}

// The item at a place over all lists; only the rare repeated ids are looked up so.
const SearchableItem& searchableAt(const std::vector<SearchableList>& lists, qsizetype place)
{
    // With lists of 3 and 2 items, place 4 leaves 4 - 3 = 1 after the first list and so means the
    // second item of the second list. The place must be below the total number of items; the loop
    // has no answer for a larger one.
    for (const SearchableList& list : lists) {
        if (place < qsizetype(list.items.size()))
            return list.items[size_t(place)];
        place -= qsizetype(list.items.size());
    }
    Q_UNREACHABLE();
}

bool containsLowered(const std::optional<QString>& field, const QString& loweredQuery)
{
    return field && field->toLower().contains(loweredQuery);
}

// Text mode: the lower-cased query occurs in one of the six lower-cased fields.
bool matchesText(
    const SearchableItem& entry, const QString& loweredQuery, const QStringMatcher& matcher, bool queryHasNul)
{
    // An empty query matches each item that has any of the fields, and the matcher is not asked.
    if (loweredQuery.isEmpty())
        return entry.hasField;
    if (!queryHasNul)
        return matcher.indexIn(entry.fields) >= 0;
    // A query holding a NUL could match across a separator: "7", NUL, "cola" would be found in the
    // joined text of an item with id "7" and name "Cola". Such a query is compared with each field
    // on its own, which lower-cases the fields anew.
    const ItemModel& item = *entry.item;
    return containsLowered(item.item_id, loweredQuery) || containsLowered(item.item_name, loweredQuery)
        || containsLowered(item.barcode, loweredQuery) || containsLowered(item.item_name_trans, loweredQuery)
        || containsLowered(item.item_description, loweredQuery)
        || containsLowered(item.item_description_trans, loweredQuery);
}

// Tests the type of the stored entry only; the printer it is compared with is known here by
// nothing but its vendor id. Callers use this as a second way to match, beside the name or the
// address.
bool sameVendor(const PrinterDataModel& entry, const std::optional<QString>& vendorId)
{
    // An absent or empty vendor id says nothing about which printer it is.
    return entry.typePrinter == MyPrinterType::usb && vendorId && !vendorId->isEmpty() && entry.vendorId == vendorId;
}

// Used only as an operand of qCDebug, which does not evaluate its operands while the category's
// debug output is off, so the JSON text is built only when it is logged.
QString printerLogLine(const PrinterDataModel& printer)
{
    return jsonText(printer.toJson());
}

} // namespace

// Indexed by BoxId, and the name under which the store is asked for each box, so a changed text
// would ask for a different box.
const QStringList& LocalDatabase::boxNames()
{
    static const QStringList names {u"Items"_s, u"Orders"_s, u"CartItems"_s, u"Customers"_s, u"Categories"_s,
        u"ReviewList"_s, u"ItemsDetails"_s, u"UserDetails"_s, u"Tables"_s, u"ActiveTables"_s, u"InactiveTables"_s,
        u"PaymentOptions"_s, u"Printer"_s, u"UnDeletable"_s};
    return names;
}

// Everything that came from the previous store is dropped with it: an old handle would go on
// writing to the old box, and the search cache would keep the old lists in memory. After attaching
// null, box operations throw BoxError until a store is attached again.
void LocalDatabase::attach(BoxStore* store, std::shared_ptr<const Sealer> sealer)
{
    State& s = state();
    s.store = store;
    s.sealer = std::move(sealer);
    s.handles = {};
    s.searchable.clear();
    s.searchableCount = 0;
}

Box& LocalDatabase::itemBox()
{
    return handle(ItemsBox);
}
Box& LocalDatabase::ordersBox()
{
    return handle(OrdersBox);
}
Box& LocalDatabase::cartItemsBox()
{
    return handle(CartItemsBox);
}
Box& LocalDatabase::customersBox()
{
    return handle(CustomersBox);
}
Box& LocalDatabase::categoryBox()
{
    return handle(CategoriesBox);
}
Box& LocalDatabase::reviewListBox()
{
    return handle(ReviewListBox);
}
Box& LocalDatabase::itemDetailsBox()
{
    return handle(ItemsDetailsBox);
}
Box& LocalDatabase::userDetailsBox()
{
    return handle(UserDetailsBox);
}
Box& LocalDatabase::tablesBox()
{
    return handle(TablesBox);
}
Box& LocalDatabase::activeTablesBox()
{
    return handle(ActiveTablesBox);
}
Box& LocalDatabase::inactiveTablesBox()
{
    return handle(InactiveTablesBox);
}
Box& LocalDatabase::paymentOptionsBox()
{
    return handle(PaymentOptionsBox);
}
Box& LocalDatabase::printerBox()
{
    return handle(PrinterBox);
}
Box& LocalDatabase::unDeletableBox()
{
    return handle(UnDeletableBox);
}

// --- Connection settings and the user ---------------------------------------------------

QCoro::Task<UserDetailsModel> LocalDatabase::getUserDetails()
{
    co_return getUserDetailsWithoutAsync();
}

// Without a stored user the answer is an empty model and not an error.
UserDetailsModel LocalDatabase::getUserDetailsWithoutAsync()
{
    std::optional<UserDetailsModel> user = storedRecord<UserDetailsModel>(userDetailsBox(), keys::userDetails);
    if (!user)
        return {};
    // The stored record keeps the sealed form; only this copy holds the clear pos_key.
    user->pos_key = unsealedOrEmpty(user->pos_key);
    return *user;
}

QCoro::Task<void> LocalDatabase::saveUserDetails(UserDetailsModel user)
{
    // The parameter is a copy, so the caller's object keeps its clear pos_key. Sealing comes
    // before the put: if it throws, the stored user stays unchanged.
    user.pos_key = sealed(user.pos_key, u"pos_key"_s);
    userDetailsBox().put(keys::userDetails, boxfield::recordValue(user));
    co_return;
}

QCoro::Task<void> LocalDatabase::deleteUserDetails()
{
    userDetailsBox().remove(keys::userDetails);
    co_return;
}

MerchantInfo LocalDatabase::getMerchantInfoWithoutAsync()
{
    return storedRecord<MerchantInfo>(userDetailsBox(), keys::merchantInfo).value_or(MerchantInfo());
}

QCoro::Task<void> LocalDatabase::saveMerchantInfo(MerchantInfo info)
{
    userDetailsBox().put(keys::merchantInfo, boxfield::recordValue(info));
    co_return;
}

QCoro::Task<QString> LocalDatabase::getMerchantKey()
{
    co_return getMerchantKeyWithoutAsync();
}

QString LocalDatabase::getMerchantKeyWithoutAsync()
{
    const std::optional<QString> stored = storedText(userDetailsBox(), keys::merchantKey);
    // A key that was never saved and one that cannot be unsealed both come back as an empty text.
    return stored ? unsealedOrEmpty(*stored) : QString();
}

QCoro::Task<void> LocalDatabase::saveMerchantKey(QString merchantKey)
{
    userDetailsBox().put(keys::merchantKey, sealed(merchantKey, u"merchant key"_s));
    co_return;
}

QString LocalDatabase::getBaseUrlWithoutAsync()
{
    return storedText(userDetailsBox(), keys::baseUrl).value_or(QString());
}

QCoro::Task<void> LocalDatabase::saveBaseUrl(QString baseUrl)
{
    userDetailsBox().put(keys::baseUrl, baseUrl);
    co_return;
}

QCoro::Task<void> LocalDatabase::saveDeviceId(QString deviceId)
{
    userDetailsBox().put(keys::deviceId, deviceId);
    co_return;
}

QCoro::Task<void> LocalDatabase::deleteDeviceId()
{
    userDetailsBox().remove(keys::deviceId);
    co_return;
}

QCoro::Task<void> LocalDatabase::deleteMerchantId()
{
    userDetailsBox().remove(keys::merchantId);
    co_return;
}

// --- Paper and printers -------------------------------------------------------------------

int LocalDatabase::getPaperSize()
{
    const BoxValue value = printerBox().get(keys::paperSize);
    if (value.isNull())
        return defaultPaperSize;
    // savePaperSize() writes a 64-bit integer, and only that kind is accepted here. The default of
    // 80 answers for an absent size, not for a value of another kind.
    const auto* size = value.getIf<qint64>();
    if (!size)
        wrongType(keys::paperSize, "an integer");
    return int(*size);
}

void LocalDatabase::savePaperSize(int millimetres)
{
    startWrite("savePaperSize", [&] { printerBox().put(keys::paperSize, BoxValue(qint64 {millimetres})); });
}

QList<PrinterDataModel> LocalDatabase::getPrintersListForASpecificUser(const QString& userId)
{
    return storedRecordList<PrinterDataModel>(printerBox(), userId);
}

QCoro::Task<void> LocalDatabase::savePrinterForASpecificUser(QString userId, PrinterDataModel printer)
{
    QList<PrinterDataModel> printers = getPrintersListForASpecificUser(userId);
    qCDebug(lcLocalDatabase) << "saving a printer for user" << userId << "device"
                             << printer.deviceName.value_or(u"(none)"_s) << "vendor"
                             << printer.vendorId.value_or(u"(none)"_s) << "entries before:" << printers.size();
    for (const PrinterDataModel& entry : std::as_const(printers))
        qCDebug(lcLocalDatabase) << "  before:" << printerLogLine(entry);

    // Finds the first entry with the same name and type, or a USB entry with the same vendor id.
    // Two printers without a name count as equal names here, since two absent optionals compare
    // equal.
    const auto same = std::find_if(printers.cbegin(), printers.cend(), [&](const PrinterDataModel& entry) {
        return (entry.deviceName == printer.deviceName && entry.typePrinter == printer.typePrinter)
            || sameVendor(entry, printer.vendorId);
    });
    // A match that has a name means the printer is saved already, and the stored entry stays as it
    // is, without taking over the new details. A match without a name does not prove that it is
    // the same printer, so the new one is added beside it.
    if (same == printers.cend() || !same->deviceName || same->deviceName->isEmpty())
        printers.append(printer);

    for (const PrinterDataModel& entry : std::as_const(printers))
        qCDebug(lcLocalDatabase) << "  after:" << printerLogLine(entry);
    printerBox().put(userId, boxfield::recordListValue(printers));
    co_return;
}

QCoro::Task<void> LocalDatabase::deleteASpecificPrinterForASpecificUser(
    QString userId, QString deviceName, QString vendorId, MyPrinterType type)
{
    QList<PrinterDataModel> printers = getPrintersListForASpecificUser(userId);
    // The printers page passes "" for a printer without a name, so a nameless entry is
    // matched by "" too; "" as the vendor id matches no entry by vendor.
    printers.removeIf([&](const PrinterDataModel& entry) {
        // Each matching entry goes, so several nameless printers of one type are removed together.
        return (entry.deviceName.value_or(QString()) == deviceName && entry.typePrinter == type)
            || sameVendor(entry, vendorId);
    });
    // Written back even when nothing matched. After the last printer is gone an empty list stays
    // under the user's id, which reads the same as no list.
    printerBox().put(userId, boxfield::recordListValue(printers));
    co_return;
}

// Compares addresses, where saving compares device names. A match counts only if the stored entry
// has a non-empty address: two printers of one type that both lack an address match each other but
// still give false.
bool LocalDatabase::checkIfADeviceIsSaved(const QString& userId, const PrinterDataModel& printer)
{
    const QList<PrinterDataModel> printers = getPrintersListForASpecificUser(userId);
    return std::any_of(printers.cbegin(), printers.cend(), [&](const PrinterDataModel& entry) {
        const bool matches = (entry.address == printer.address && entry.typePrinter == printer.typePrinter)
            || sameVendor(entry, printer.vendorId);
        return matches && entry.address && !entry.address->isEmpty();
    });
}

// --- Terminal settings --------------------------------------------------------------------

namespace {

// Modes are off and receipt sections printed until the user says otherwise.
constexpr bool modeDefault = false;
constexpr bool sectionDefault = true;

} // namespace

// Makes the getter and the saver of one on/off setting from a single key, so that both use the
// same entry of the UnDeletable box. The getter answers the default until a value has been saved
// and throws if the entry is no bool.
#define QUENDRY_SETTING(getter, saver, key, defaultValue)                                                              \
    bool LocalDatabase::getter()                                                                                       \
    {                                                                                                                  \
        return storedBool(unDeletableBox(), BoxKey(key), defaultValue);                                                \
    }                                                                                                                  \
    QCoro::Task<void> LocalDatabase::saver(bool value)                                                                 \
    {                                                                                                                  \
        unDeletableBox().put(BoxKey(key), value);                                                                      \
        co_return;                                                                                                     \
    }

// Reads as false until saveIsRetailMode() has stored a value. The key texts in this table are what
// the stored entries are found by, so renaming a method is harmless to them but changing a key
// sends the setting back to its default.
QUENDRY_SETTING(getIsRetailMode, saveIsRetailMode, "isRetailMode", modeDefault)
QUENDRY_SETTING(getIsOnMaxHomePage, saveIsOnMaxHomePage, "isOnMaxHomePage", modeDefault)
// The key is spelled with a double s; stored files rely on it.
QUENDRY_SETTING(getIsMaxHomeMode, saveIsMaxHomeMode, "issMaxHomeMode", modeDefault)

QUENDRY_SETTING(getIsOrderDetailsHeadingToBePrintedForCashier, saveIsOrderDetailsHeadingToBePrintedForCashier,
    "isOrderDetailsHeadingToBePrintedForCashier", sectionDefault)
QUENDRY_SETTING(getIsPaidNotPaidToBePrintedForCashier, saveIsPaidNotPaidToBePrintedForCashier,
    "isPaidNotPaidToBePrintedForCashier", sectionDefault)
QUENDRY_SETTING(getIsTransactionDateToBePrintedForCashier, saveIsTransactionDateToBePrintedForCashier,
    "isTransactionDateToBePrintedForCashier", sectionDefault)
QUENDRY_SETTING(getIsOrderIdToBePrintedForCashier, saveIsOrderIdToBePrintedForCashier, "isOrderIdToBePrintedForCashier",
    sectionDefault)
QUENDRY_SETTING(getIsCustomerDetailsToBePrintedForCashier, saveIsCustomerDetailsToBePrintedForCashier,
    "isCustomerDetailsToBePrintedForCashier", sectionDefault)
QUENDRY_SETTING(getIsOrderTypeToBePrintedForCashier, saveIsOrderTypeToBePrintedForCashier,
    "isOrderTypeToBePrintedForCashier", sectionDefault)
QUENDRY_SETTING(getIsPaymentTypeToBePrintedForCashier, saveIsPaymentTypeToBePrintedForCashier,
    "isPaymentTypeToBePrintedForCashier", sectionDefault)
// The saver's name says "Total"; the key does not.
QUENDRY_SETTING(getIsLessVoucherToBePrintedForCashier, saveIsLessVoucherTotalToBePrintedForCashier,
    "isLessVoucherToBePrintedForCashier", sectionDefault)
QUENDRY_SETTING(getIsPointsToBePrintedForCashier, saveIsPointsToBePrintedForCashier, "isPointsToBePrintedForCashier",
    sectionDefault)
QUENDRY_SETTING(getIsSubTotalToBePrintedForCashier, saveIsSubTotalToBePrintedForCashier,
    "isSubTotalToBePrintedForCashier", sectionDefault)
QUENDRY_SETTING(getIsDeliveryFeeToBePrintedForCashier, saveIsDeliveryFeeToBePrintedForCashier,
    "isDeliveryFeeToBePrintedForCashier", sectionDefault)
QUENDRY_SETTING(getIsPackagingFeeToBePrintedForCashier, saveIsPackagingFeeToBePrintedForCashier,
    "isPackagingFeeToBePrintedForCashier", sectionDefault)
QUENDRY_SETTING(
    getIsTaxToBePrintedForCashier, saveIsTaxToBePrintedForCashier, "isTaxToBePrintedForCashier", sectionDefault)
QUENDRY_SETTING(
    getIsTotalToBePrintedForCashier, saveIsTotalToBePrintedForCashier, "isTotalToBePrintedForCashier", sectionDefault)
QUENDRY_SETTING(getIsMerchantDetailsToBePrintedForCashier, saveIsMerchantDetailsToBePrintedForCashier,
    "isMerchantDetailsToBePrintedForCashier", sectionDefault)
QUENDRY_SETTING(getIsThankYouToBePrintedForCashier, saveIsThankYouToBePrintedForCashier,
    "isThankYouToBePrintedForCashier", sectionDefault)

#undef QUENDRY_SETTING

PaymentOptionModel LocalDatabase::getDefaultPaymentMethod()
{
    return storedRecord<PaymentOptionModel>(unDeletableBox(), keys::defaultPaymentOption)
        .value_or(PaymentOptionModel());
}

QCoro::Task<void> LocalDatabase::saveDefaultPaymentMethod(PaymentOptionModel option)
{
    unDeletableBox().put(keys::defaultPaymentOption, boxfield::recordValue(option));
    co_return;
}

// --- Tables -------------------------------------------------------------------------------

QCoro::Task<void> LocalDatabase::saveActiveTable(TableDetailsModel table)
{
    // The id is the key, so saving a table again replaces its earlier record.
    activeTablesBox().put(table.id, boxfield::recordValue(table));
    co_return;
}

// Adds to the box without clearing it: tables missing from the list stay stored, and of two with
// the same id the later one wins. A put that fails ends the loop and leaves the tables before it
// saved.
QCoro::Task<void> LocalDatabase::saveAllActiveTables(QList<TableDetailsModel> tables)
{
    for (const TableDetailsModel& table : std::as_const(tables))
        co_await saveActiveTable(table);
}

QCoro::Task<void> LocalDatabase::deleteAllActiveTables()
{
    activeTablesBox().clear();
    co_return;
}

QCoro::Task<void> LocalDatabase::saveInactiveTable(TableDetailsModel table)
{
    inactiveTablesBox().put(table.id, boxfield::recordValue(table));
    co_return;
}

QCoro::Task<void> LocalDatabase::saveAllInactiveTables(QList<TableDetailsModel> tables)
{
    for (const TableDetailsModel& table : std::as_const(tables))
        co_await saveInactiveTable(table);
}

QCoro::Task<void> LocalDatabase::deleteAllInactiveTables()
{
    inactiveTablesBox().clear();
    co_return;
}

QCoro::Task<void> LocalDatabase::deleteSpecificInactiveTable(QString tableId)
{
    inactiveTablesBox().remove(tableId);
    co_return;
}

QCoro::Task<void> LocalDatabase::deleteAllTables()
{
    // Clears the Tables box only; active and inactive tables lie in boxes of their own.
    tablesBox().clear();
    co_return;
}

// --- Catalogue ----------------------------------------------------------------------------

QList<CategoryModel> LocalDatabase::getCategoriesFromBox()
{
    return storedRecordList<CategoryModel>(categoryBox(), keys::categories);
}

QList<CategoryModel> LocalDatabase::getCategoriesFromBoxWithoutAsync()
{
    return getCategoriesFromBox();
}

QCoro::Task<void> LocalDatabase::saveCategories(QList<CategoryModel> categories)
{
    categoryBox().put(keys::categories, boxfield::recordListValue(categories));
    co_return;
}

QCoro::Task<void> LocalDatabase::updateCategoriesItemCount(QList<CategoryWithItemCount> counts)
{
    // Paired by position, as the server lists both; the ids are not compared.
    QList<CategoryModel> categories = getCategoriesFromBox();
    // The shorter list sets the limit: with 5 categories and 3 counts the first three are updated
    // and the other two keep their item_count.
    const qsizetype paired = std::min(categories.size(), counts.size());
    for (qsizetype i = 0; i < paired; ++i)
        categories[i].item_count = counts[i].item_count;
    co_await saveCategories(std::move(categories));
}

void LocalDatabase::deleteCategories()
{
    startWrite("deleteCategories", [] { categoryBox().remove(keys::categories); });
}

QList<ItemModel> LocalDatabase::getItemsFromBoxWithoutAsync(const QString& categoryId)
{
    return storedRecordList<ItemModel>(itemBox(), categoryId);
}

QCoro::Task<int> LocalDatabase::getAllItemsLengthFromBox()
{
    co_return itemBox().count();
}

// Replaces the category's whole list. The new list lies at another address than the one the search
// cache holds, so the next search converts this list again and reuses the others.
QCoro::Task<void> LocalDatabase::saveItems(QString categoryId, QList<ItemModel> items)
{
    itemBox().put(categoryId, boxfield::recordListValue(items));
    co_return;
}

void LocalDatabase::deleteItems()
{
    startWrite("deleteItems", [] { categoryBox().remove(keys::items); });
    startWrite("deleteItems", [] { itemBox().clear(); });
}

QCoro::Task<ItemMatches> LocalDatabase::getFilteredItemsFromBox(QString query, bool isBarcode)
{
    const QString lowered = query.toLower();
    const bool queryHasNul = lowered.contains(QChar(0));
    const QStringMatcher matcher(lowered);
    // Has to run before searchableCount is read, as it brings that up to date. The reference stays
    // good to the end, because nothing below waits or refreshes the cache.
    const std::vector<SearchableList>& lists = searchableItems(itemBox());
    QList<const ItemModel*> kept;
    // The lists the kept records live in, held by the result.
    QList<BoxValue> holders;
    // Whether the item at each place went into the result: a later item of the same id is
    // left out when an earlier one did.
    std::vector<char> taken(size_t(state().searchableCount), 0);
    // Runs on across the lists and counts unmatched items too, in step with the places that
    // IdLinks gave out.
    qsizetype place = 0;
    // Category lists in the box's key order, items in stored order; the first of an id wins.
    for (const SearchableList& list : lists) {
        bool held = false;
        for (const SearchableItem& entry : list.items) {
            const qsizetype here = place++;
            // Barcode mode also accepts a part of the barcode; the exact one is only moved to the
            // front later.
            const bool matches = isBarcode ? entry.hasBarcode && entry.barcode.contains(lowered)
                                           : matchesText(entry, lowered, matcher, queryHasNul);
            if (!matches)
                continue;
            // The whole chain of earlier items has to be followed, since the nearest one may not
            // have matched. With one id at places 0, 2 and 4 and matches at 0 and 4, place 4 first
            // looks at 2, which was not taken, then at 0, which was, and is left out.
            bool repeat = false;
            for (qsizetype earlier = entry.earlierSameId; earlier >= 0 && !repeat;
                 earlier = searchableAt(lists, earlier).earlierSameId)
                repeat = taken[size_t(earlier)];
            if (repeat)
                continue;
            taken[size_t(here)] = 1;
            kept.append(entry.item);
            // A list is held once, at its first kept item. Lists without a kept item are not kept
            // alive by the result.
            if (!held) {
                holders.append(list.list);
                held = true;
            }
        }
    }
    if (isBarcode) {
        // The item whose barcode is exactly the one scanned comes first.
        const auto exact
            = std::find_if(kept.begin(), kept.end(), [&](const ItemModel* item) { return item->barcode == query; });
        // Moves the exact match to the front and the ones before it back by one, so A, B, C with C
        // exact becomes C, A, B. The comparison uses the query as given, so here the case of
        // letters counts.
        if (exact != kept.end())
            std::rotate(kept.begin(), exact, exact + 1);
    }
    // The result holds the lists its pointers lead into, so it stays usable after a later save, a
    // cleared box or another attach().
    co_return ItemMatches(std::move(kept), std::move(holders));
}

ItemModel LocalDatabase::getSpecificItemsByIdFromBox(const QString& itemId)
{
    // No more lists are looked at than there are stored categories.
    const BoxValue categories = categoryBox().get(keys::categories);
    const auto* categoryList = categories.getIf<BoxValue::List>();
    if (!categories.isNull() && !categoryList)
        wrongType(keys::categories, "a list");
    const QList<BoxValue> lists = itemBox().values();
    // With 4 categories and 6 item lists the first 4 lists are searched. Without stored categories
    // none is, and the answer is the empty item.
    const qsizetype searched = std::min(categoryList ? categoryList->size() : 0, lists.size());
    for (qsizetype i = 0; i < searched; ++i) {
        for (const BoxValue& value : itemListIn(lists[i])) {
            const ItemModel& item = itemIn(value);
            // The id must be equal to the letter. The item is returned as a copy, so it does not
            // depend on the local lists.
            if (item.item_id == itemId)
                return item;
        }
    }
    return emptyItem();
}

QCoro::Task<ItemDetailsModel> LocalDatabase::getItemDetailsFromBox(QString itemId)
{
    co_return storedRecord<ItemDetailsModel>(itemDetailsBox(), itemId).value_or(emptyItemDetails());
}

QCoro::Task<void> LocalDatabase::saveItemDetails(ItemDetailsModel details)
{
    // The id becomes the key, so it is checked before it is read out of the optional; nothing has
    // been written when this throws.
    if (!details.item_id)
        throw BoxError(u"Item details without an item_id cannot be stored."_s);
    itemDetailsBox().put(*details.item_id, boxfield::recordValue(details));
    co_return;
}

QCoro::Task<void> LocalDatabase::deleteAllItemDetails()
{
    itemDetailsBox().clear();
    co_return;
}

// --- Other caches -------------------------------------------------------------------------

QCoro::Task<void> LocalDatabase::saveCustomer(CustomerDetailsModel customer)
{
    // Stored under the e-mail address, so a second customer with the same address replaces the
    // first.
    customersBox().put(customer.email_address, boxfield::recordValue(customer));
    co_return;
}

QCoro::Task<void> LocalDatabase::deleteAllCustomers()
{
    customersBox().clear();
    co_return;
}

QCoro::Task<void> LocalDatabase::savePaymentOptions(QList<PaymentOptionModel> options)
{
    // The options are one list under one key: a save replaces them all, and an empty list leaves
    // an empty entry.
    paymentOptionsBox().put(keys::paymentOptions, boxfield::recordListValue(options));
    co_return;
}

QCoro::Task<void> LocalDatabase::deleteWholeCart()
{
    cartItemsBox().clear();
    co_return;
}

QCoro::Task<void> LocalDatabase::deleteAllOrders()
{
    ordersBox().clear();
    co_return;
}

void LocalDatabase::deleteReviewList()
{
    startWrite("deleteReviewList", [] { reviewListBox().remove(keys::reviewList); });
}

// The steps run in this order. A failure in an awaited step is thrown at its co_await and leaves
// the later steps undone, whereas deleteItems(), deleteReviewList() and deleteCategories() log
// theirs and let the sign-out go on. The UnDeletable and Printer boxes are not touched, so the
// terminal settings, the default payment option, the paper size and the saved printers outlast the
// sign-out.
QCoro::Task<void> LocalDatabase::signOut()
{
    co_await deleteDeviceId();
    co_await deleteUserDetails();
    deleteItems();
    co_await deleteAllItemDetails();
    co_await deleteAllTables();
    co_await deleteAllCustomers();
    co_await deleteWholeCart();
    deleteReviewList();
    deleteCategories();
    co_await deleteAllOrders();
    co_await deleteMerchantId();
}
