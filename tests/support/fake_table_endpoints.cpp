// The merchant server's tables: the free and the active lists (a table is active while a cart
// on it holds lines), saving, deleting, and moving an open order to another table. All five
// are POSTs with their parameters in the query string.

#include "support/fake_merchant_server.h"
#include "support/json_writer.h"

#include <QDateTime>
#include <QHash>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Who saved each table; the tables a test or the demo starts with were saved by no one ("0").
using TableOwners = QHash<QString, QString>;

// Used for each refusal and for successes that carry no data; details is then an empty object, not
// absent.
FakeReply answer(int code, const QString& msg)
{
    JsonWriter json;
    json.beginObject().member(u"code", code).member(u"msg", msg).key(u"details").beginObject().endObject().endObject();
    return FakeReply::json(json.text());
}

// The signed-in staff member whose keys the request carries, or nullptr.
const FakeUser* requester(const FakeMerchant& merchant, const RecordedRequest& request)
{
    const std::optional<QString> posKey = request.queryValue(u"pos_keys"_s);
    const std::optional<QString> merchantId = request.queryValue(u"merchant_id"_s);
    // A missing parameter and a wrong merchant id both end as nullptr, which the handlers turn
    // into notSignedIn().
    if (!posKey || !merchantId || *merchantId != merchant.merchantId)
        return nullptr;
    return merchant.userByPosKey(*posKey);
}

FakeReply notSignedIn()
{
    return answer(2, u"Invalid merchant key or session, please sign in again"_s);
}

// Looks through the carts of all devices, since the key holds both device and table. A cart whose
// lines have all gone does not make its table active.
bool isActive(const FakeMerchant& merchant, const QString& tableId)
{
    for (const auto& [key, cart] : merchant.carts) {
        if (key.tableNumber == tableId && !cart.lines.isEmpty())
            return true;
    }
    return false;
}

// The result points into merchant.tables, so it must not be kept across an append or a removal.
FakeTable* tableById(FakeMerchant& merchant, const QString& id)
{
    for (FakeTable& table : merchant.tables) {
        if (table.id == id)
            return &table;
    }
    return nullptr;
}

void writeTable(JsonWriter& json, const FakeMerchant& merchant, const TableOwners& owners, const FakeTable& table)
{
    json.beginObject()
        .member(u"id", table.id)
        .member(u"m_id", merchant.merchantId)
        .member(u"m_user_id", owners.value(table.id, u"0"_s))
        .member(u"name", table.name)
        .member(u"date_created", table.dateCreated)
        .endObject();
}

// The tables whose state is `active`, in the order the merchant keeps them.
FakeReply tableList(
    const FakeMerchant& merchant, const TableOwners& owners, const RecordedRequest& request, bool active)
{
    if (!requester(merchant, request))
        return notSignedIn();
    QList<const FakeTable*> listed;
    for (const FakeTable& table : merchant.tables) {
        // One test serves both lists: a table is in the active list or in the available one, never
        // in both. The collected pointers stay good because nothing changes merchant.tables before
        // the reply is written.
        if (isActive(merchant, table.id) == active)
            listed.append(&table);
    }
    // An empty result is answered with code 2 and no tables array, not with code 1 and an empty
    // array.
    if (listed.isEmpty())
        return answer(2, active ? u"No active tables found"_s : u"No available tables found"_s);

    JsonWriter json;
    json.beginObject()
        .member(u"code", 1)
        .member(u"msg", active ? u"Active tables"_s : u"Available tables"_s)
        .key(u"details")
        .beginObject()
        .key(u"tables")
        .beginArray();
    for (const FakeTable* table : std::as_const(listed))
        writeTable(json, merchant, owners, *table);
    json.endArray().endObject().endObject();
    return FakeReply::json(json.text());
}

FakeReply saveTable(FakeMerchant& merchant, TableOwners& owners, const RecordedRequest& request)
{
    const FakeUser* user = requester(merchant, request);
    if (!user)
        return notSignedIn();
    // Trimming comes before both checks, so a name of blanks counts as empty and " Bar " clashes
    // with an existing "bar".
    const QString name = request.queryValue(u"name"_s).value_or(QString()).trimmed();
    if (name.isEmpty())
        return answer(2, u"Table name is required"_s);
    qint64 lastId = 0;
    for (const FakeTable& table : std::as_const(merchant.tables)) {
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return answer(2, u"Table name already exists"_s);
        // The new id is one above the highest in use: ids 1, 2 and 7 give 8, and an empty list
        // gives 1. An id that is not a number converts to 0 and so has no effect on the maximum.
        lastId = qMax(lastId, table.id.toLongLong());
    }
    FakeTable table {
        QString::number(lastId + 1), name, QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s)};
    owners.insert(table.id, user->posUserId);
    merchant.tables.append(table);

    JsonWriter json;
    json.beginObject().member(u"code", 1).member(u"msg", u"Table added successfully").key(u"details");
    writeTable(json, merchant, owners, table);
    json.endObject();
    return FakeReply::json(json.text());
}

FakeReply deleteTable(FakeMerchant& merchant, TableOwners& owners, const RecordedRequest& request)
{
    if (!requester(merchant, request))
        return notSignedIn();
    const QString id = request.queryValue(u"id"_s).value_or(QString());
    if (!tableById(merchant, id))
        return answer(2, u"Table not found"_s);
    // Refusing here keeps a cart with lines from being left on a table that no longer exists.
    if (isActive(merchant, id))
        return answer(2, u"This table has an open order and cannot be deleted"_s);
    merchant.tables.removeIf([&](const FakeTable& table) { return table.id == id; });
    // saveTable() can give out the same id again once the highest table is deleted, so the owner
    // entry goes with the table.
    owners.remove(id);
    return answer(1, u"Table deleted successfully"_s);
}

// Moves every cart of the old table, whichever device started it, on to the new table.
FakeReply updateTable(FakeMerchant& merchant, const RecordedRequest& request)
{
    if (!requester(merchant, request))
        return notSignedIn();
    const QString newId = request.queryValue(u"table_number"_s).value_or(QString());
    const QString oldId = request.queryValue(u"old_table_number"_s).value_or(QString());
    if (!tableById(merchant, newId) || !tableById(merchant, oldId))
        return answer(2, u"Please select a valid table"_s);
    // Moving a table onto itself gets the same answer as an occupied target. Past this point any
    // cart still on the new table has no lines.
    if (newId == oldId || isActive(merchant, newId))
        return answer(2, u"The selected table already has an open order"_s);
    if (!isActive(merchant, oldId))
        return answer(2, u"There is no open order on this table"_s);

    // The table number is part of the map's key, and keys in a std::map cannot be changed in
    // place, so the map is rebuilt.
    std::map<FakeCartKey, FakeCart> carts;
    // A moved cart wins over an empty one already on the new table, whichever comes first. Say
    // device A has lines on table 3 and an empty cart on 5, and 3 moves to 5: if the empty cart
    // was copied earlier, the assignment replaces it; if it comes later, the contains() test skips
    // it. Carts of different devices keep separate keys and are not merged.
    for (auto& [key, cart] : merchant.carts) {
        if (key.tableNumber == oldId)
            carts[FakeCartKey {key.deviceId, newId}] = std::move(cart);
        else if (!carts.contains(key))
            carts[key] = std::move(cart);
    }
    merchant.carts = std::move(carts);
    return answer(1, u"Table updated successfully"_s);
}

} // namespace

void registerTableEndpoints(FakeMerchantServer& server)
{
    // The handlers outlive this function, so they share the owner map through a shared_ptr copied
    // into each; what saveTable() records is then seen by both lists. It starts empty at each
    // registration. Moving an order changes carts only, so that handler does not need the map.
    auto owners = std::make_shared<TableOwners>();
    server.addEndpoint("POST", u"/ActiveTables"_s, [&server, owners](const RecordedRequest& request) {
        return tableList(server.merchant(), *owners, request, true);
    });
    server.addEndpoint("POST", u"/AvailableTables"_s, [&server, owners](const RecordedRequest& request) {
        return tableList(server.merchant(), *owners, request, false);
    });
    server.addEndpoint("POST", u"/saveTable"_s,
        [&server, owners](const RecordedRequest& request) { return saveTable(server.merchant(), *owners, request); });
    server.addEndpoint("POST", u"/deleteTable"_s,
        [&server, owners](const RecordedRequest& request) { return deleteTable(server.merchant(), *owners, request); });
    server.addEndpoint("POST", u"/UpdateTable"_s,
        [&server](const RecordedRequest& request) { return updateTable(server.merchant(), request); });
}
