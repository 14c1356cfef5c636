/*
 * Fetches, adds, deletes and moves restaurant tables through server requests, and keeps the lists,
 * selections and loading flags that listeners read. Each request takes the user from the local
 * database, posts a query and branches on the reply's code; what is thrown on the way is caught
 * there and logged. getTables runs the list fetches one after the other, then derives the joint
 * list and the status map from their results. The fetches compare the sign-out counter before and
 * after waiting, so a reply that arrives after logout is dropped.
 */
#include "providers/table_provider.h"

#include "data/local_database.h"
#include "model/json_reader.h"
#include "net/api_client.h"
#include "net/api_request.h"
#include "net/reply_envelope.h"
#include "platform/platform_profile.h"
#include "providers/audio_feedback.h"
#include "providers/order_provider.h"
#include "providers/request_fields.h"
#include "providers/started_task.h"
#include "providers/ui.h"
#include "providers/ui_ref.h"

#include <QLoggingCategory>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(tablesLog, "quendry.providers.tables")

namespace {

using requestfields::codeVersion;

// These texts are for requests that throw, for example on an unreadable reply. When the server
// refuses an add, a delete or a move, its own msg is shown instead.
const QString activeTablesFailure
    = u"Something went wrong while fetching active tables. Please check internet connectivity & try again."_s;
const QString inactiveTablesFailure
    = u"Something went wrong while fetching inactive tables. Please check internet connectivity & try again."_s;
const QString addTableFailure
    = u"Something went wrong while adding the table. Please check internet connectivity & try again."_s;
const QString deleteTableFailure
    = u"Something went wrong while deleting the table. Please check internet connectivity & try again."_s;
const QString updateTableFailure
    = u"Something went wrong while updating the table. Please check internet connectivity & try again."_s;

QString platformWord()
{
    return platformword::full(currentPlatformProfile());
}

// "/ActiveTables" and "/AvailableTables" ask the same.
ParamPairs listQuery(const UserDetailsModel& user)
{
    ParamPairs query = requestfields::user(user, requestfields::PosUserId::Left);
    requestfields::appendDevice(query, user);
    query.append({u"lang"_s, u"en"_s});
    query.append({u"device_platform"_s, platformWord()});
    query.append({u"code_version"_s, codeVersion});
    return query;
}

// "/saveTable" and "/deleteTable": the user, then what the request is about, then the device.
ParamPairs changeQuery(const UserDetailsModel& user, const QString& key, const QString& value)
{
    ParamPairs query = requestfields::user(user);
    // The caller picks the pair: addTable passes "name" with the typed text, deleteTable passes
    // "id" with the table's id.
    query.append({key, value});
    requestfields::appendDevice(query, user);
    query.append({u"device_platform"_s, platformWord()});
    query.append({u"code_version"_s, codeVersion});
    return query;
}

// The tables of a list reply: "details" then "tables", each read whole.
QList<TableDetailsModel> tablesOf(const ReplyEnvelope& reply)
{
    // Missing details throw rather than count as an empty list, so the caller's catch block
    // reports a failure and the tables already held stay as they are.
    const boost::json::value* details = reply.details();
    if (!details)
        throw JsonReadError(u"The reply has no details"_s);
    const JsonObjectReader reader(JsonObjectReader::asObject(*details, "The reply's details"), "details");
    return reader.recordList<TableDetailsModel>("tables");
}

// Turns a caught exception into text by throwing it again and matching its type. The error must
// not be null, which holds because logFailure gets std::current_exception() from inside catch
// blocks. JsonReadError is matched before std::exception so that its own message() is used.
QString failureReason(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const JsonReadError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return u"an unknown failure"_s;
    }
}

void logFailure(const char* what, std::exception_ptr error)
{
    qCDebug(tablesLog).noquote() << what << "failed:" << failureReason(error);
}

void showFailure(const UiRef& ui, const QString& text)
{
    AudioFeedback::playFailureSound();
    ui.showMsg(text);
}

void showSuccess(const UiRef& ui, const QString& text)
{
    AudioFeedback::playSuccessSound();
    ui.showMsg(text, QColor::fromRgba(Ui::messageBarGreen));
}

// Returns a copy of the first entry with this id, or a default record. An empty id matches the
// placeholder at the head of a fetched list, since its id is empty too; callers that want a plain
// empty record for "no table" must test the id before calling.
TableDetailsModel entryOrEmpty(const QList<TableDetailsModel>& tables, const QString& id)
{
    const auto it
        = std::find_if(tables.cbegin(), tables.cend(), [&](const TableDetailsModel& t) { return t.id == id; });
    return it == tables.cend() ? TableDetailsModel() : *it;
}

} // namespace

TableDetailsModel TableProvider::placeholderTable()
{
    TableDetailsModel table;
    table.name = noTableName;
    return table;
}

TableProvider::TableProvider(QObject* parent)
    : QObject(parent)
{
}

// Both are held as QPointer: this object does not own them, and the pointers turn null if their
// targets are destroyed.
void TableProvider::attach(ApiClient* api, OrderProvider* orders)
{
    m_api = api;
    m_orders = orders;
}

void TableProvider::clearActiveCart()
{
    if (m_orders)
        m_orders->clearActiveCartLocally();
}

bool TableProvider::cartHasLines() const
{
    // No order provider, no cart object and an empty cart all count as a cart without lines.
    return m_orders && m_orders->onlineCartItems && !m_orders->onlineCartItems->isEmpty();
}

// With default options both lists are fetched. onlyGetActive alone skips the free tables, and
// stillLoadInactive brings them back. A fetch that fails has already reported it and returns
// normally, so the rebuild then works from the lists as they stand.
QCoro::Task<void> TableProvider::getTables(Ui& context, GetTablesOptions options)
{
    // Taken before the first wait, because context is a plain reference and the screen may close
    // while a request is running.
    const UiRef ui(context);
    const quint64 signOuts = m_signOuts;
    if (!options.onlyGetActive || options.stillLoadInactive)
        co_await getInactiveTables(context, options.isPrinting);
    // A fetch cut short by sign-out returns like a finished one, so the counter has to be compared
    // here again before going on. If it was 0 at the start and logout made it 1, nothing more is
    // fetched or rebuilt for the user who left.
    if (signOuts != m_signOuts)
        co_return;
    // The active list is fetched for the same screen; once it has gone there is no one to tell.
    if (Ui* screen = ui.get())
        co_await getActiveTables(*screen);
    if (signOuts != m_signOuts)
        co_return;
    rebuildJointTables();
    notifyListeners();
}

// Must run after either list changes, as the joint list and the map are copies and do not follow
// it. Inserting into the map replaces an earlier entry: if id "7" is in both lists, jointTables
// holds it twice while tableStatusMap["7"] keeps only the active entry.
void TableProvider::rebuildJointTables()
{
    jointTables.clear();
    tableStatusMap.clear();
    jointTables << activeCartTables << inactiveCartTables;
    // Free first, then active: a table the server lists in both ends as active.
    for (const TableDetailsModel& table : std::as_const(inactiveCartTables))
        tableStatusMap.insert(table.id, TableStatus {{false, table}});
    for (const TableDetailsModel& table : std::as_const(activeCartTables))
        tableStatusMap.insert(table.id, TableStatus {{true, table}});
    // The placeholders at the head of the lists have an empty id and are choices for a picker, not
    // tables, so they leave both results.
    jointTables.removeIf([](const TableDetailsModel& table) { return table.id.isEmpty(); });
    tableStatusMap.remove(QString());
}

QCoro::Task<void> TableProvider::getActiveTables(Ui& context)
{
    const UiRef ui(context);
    const quint64 signOuts = m_signOuts;
    try {
        const UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        clearActiveCart();
        changeActiveTableLoadingStatus(true);
        const ReplyEnvelope reply = co_await requestfields::postForEnvelope(m_api, u"/ActiveTables"_s, listQuery(user));
        // The loading flag needs no lowering on this path, since logout has already done it.
        if (signOuts != m_signOuts)
            co_return;
        const qint64 code = reply.code();
        // A msg, when present, must be text even where nothing shows it.
        reply.msgOrEmpty();
        if (code == 1) {
            // The whole reply is read before the stored rows are deleted, so a malformed one
            // throws while the local database and the list in memory are still untouched.
            const QList<TableDetailsModel> tables = tablesOf(reply);
            co_await LocalDatabase::deleteAllActiveTables();
            // The placeholder goes into the list in memory only; the database is given the tables
            // without it.
            activeCartTables = QList<TableDetailsModel> {placeholderTable()} + tables;
            selectedActiveTable = TableDetailsModel();
            selectedActiveTableName = noTableName;
            co_await LocalDatabase::saveAllActiveTables(tables);
        } else if (code == 2) {
            // Code 2 leaves the list fully empty, without a placeholder. Both selections are
            // cleared, so the cart's free table goes as well as the active one.
            activeCartTables.clear();
            clearTableSelection();
        }
        // Any other code is a refusal that shows nothing.
        changeActiveTableLoadingStatus(false);
    } catch (...) {
        if (signOuts != m_signOuts)
            co_return;
        logFailure("fetching the active tables", std::current_exception());
        changeActiveTableLoadingStatus(false);
        showFailure(ui, activeTablesFailure);
    }
    notifyListeners();
}

QCoro::Task<void> TableProvider::getInactiveTables(Ui& context, bool isPrinting)
{
    const UiRef ui(context);
    const quint64 signOuts = m_signOuts;
    try {
        const UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        clearActiveCart();
        changeInactiveTableLoadingStatus(true);
        const ReplyEnvelope reply
            = co_await requestfields::postForEnvelope(m_api, u"/AvailableTables"_s, listQuery(user));
        if (signOuts != m_signOuts)
            co_return;
        // Looked up after the reply, so cart lines added while the request was running count too.
        const bool cartEmpty = !cartHasLines();
        // Decides whether a code 1 reply may replace the free list and drop the cart's table. A
        // waiter whose cart has two lines, with isPrinting false, keeps both in memory while the
        // database still gets the new tables; a cashier with the same cart has them reset.
        const bool resetRule = cartEmpty || user.type.toLower() == u"cashier"_s || isPrinting;
        const qint64 code = reply.code();
        // A msg, when present, must be text even where nothing shows it.
        reply.msgOrEmpty();
        if (code == 1) {
            const QList<TableDetailsModel> tables = tablesOf(reply);
            co_await LocalDatabase::deleteAllInactiveTables();
            if (resetRule) {
                inactiveCartTables = QList<TableDetailsModel> {placeholderTable()} + tables;
                selectedInactiveTable = TableDetailsModel();
                selectedInactiveTableName = noTableName;
            }
            co_await LocalDatabase::saveAllInactiveTables(tables);
        } else if (code == 2 && (cartEmpty || isPrinting)) {
            // No free table; the user's role does not count here: a cashier's cart with lines keeps its table.
            inactiveCartTables.clear();
            selectedInactiveTable = TableDetailsModel();
            selectedInactiveTableName = noTableName;
        }
        // Any other code is a refusal that shows nothing.
        changeInactiveTableLoadingStatus(false);
    } catch (...) {
        if (signOuts != m_signOuts)
            co_return;
        logFailure("fetching the free tables", std::current_exception());
        changeInactiveTableLoadingStatus(false);
        showFailure(ui, inactiveTablesFailure);
    }
    notifyListeners();
}

// On success the flag raised here is lowered by the refresh inside getTables; the paths that do
// not refresh lower it themselves.
QCoro::Task<void> TableProvider::addTable(Ui& context)
{
    const UiRef ui(context);
    changeInactiveTableLoadingStatus(true);
    try {
        const UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        // The name is copied into the query here because the clear that follows wipes the field.
        ParamPairs query = changeQuery(user, u"name"_s, tableController.text().trimmed());
        // The field empties whatever the outcome, before the request goes out.
        tableController.clear();
        const ReplyEnvelope reply = co_await requestfields::postForEnvelope(m_api, u"/saveTable"_s, std::move(query));
        const qint64 code = reply.code();
        const QString msg = reply.msgOrEmpty();
        if (code == 1) {
            if (Ui* screen = ui.get())
                co_await getTables(*screen);
            else
                changeInactiveTableLoadingStatus(false);
            showSuccess(ui, msg);
        } else {
            changeInactiveTableLoadingStatus(false);
            showFailure(ui, msg);
        }
    } catch (...) {
        logFailure("adding a table", std::current_exception());
        changeInactiveTableLoadingStatus(false);
        showFailure(ui, addTableFailure);
    }
    notifyListeners();
}

// The id is taken by value because it is still needed after the waits, when a caller's string
// could be gone. Both loading flags are raised, so each outcome has to lower both.
QCoro::Task<void> TableProvider::deleteTable(Ui& context, QString id)
{
    const UiRef ui(context);
    changeInactiveTableLoadingStatus(true);
    changeActiveTableLoadingStatus(true);
    try {
        const UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        const ReplyEnvelope reply
            = co_await requestfields::postForEnvelope(m_api, u"/deleteTable"_s, changeQuery(user, u"id"_s, id));
        const qint64 code = reply.code();
        const QString msg = reply.msgOrEmpty();
        if (code == 1) {
            const auto hasId = [&](const TableDetailsModel& table) { return table.id == id; };
            // The id is removed from the joint list and the map directly, which keeps them in line
            // with the free list without a rebuild.
            inactiveCartTables.removeIf(hasId);
            jointTables.removeIf(hasId);
            tableStatusMap.remove(id);
            // A cart cannot stay on a table that is gone.
            if (!id.isEmpty() && selectedInactiveTable.id == id) {
                selectedInactiveTable = TableDetailsModel();
                selectedInactiveTableName = noTableName;
            }
            co_await LocalDatabase::deleteSpecificInactiveTable(id);
            changeInactiveTableLoadingStatus(false);
            changeActiveTableLoadingStatus(false);
            showSuccess(ui, msg);
        } else {
            changeInactiveTableLoadingStatus(false);
            changeActiveTableLoadingStatus(false);
            showFailure(ui, msg);
        }
    } catch (...) {
        logFailure("deleting a table", std::current_exception());
        changeInactiveTableLoadingStatus(false);
        changeActiveTableLoadingStatus(false);
        showFailure(ui, deleteTableFailure);
    }
    notifyListeners();
}

// Sends both ids: moving an order from table 4 to table 9 posts table_number 9 and
// old_table_number 4. The free and active lists are not changed here; noteOrderMoved does that.
QCoro::Task<bool> TableProvider::updateTable(Ui& context)
{
    const UiRef ui(context);
    bool moved = false;
    try {
        const UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        ParamPairs query = requestfields::user(user);
        query.append({u"table_number"_s, selectedTableForChanging.id});
        query.append({u"old_table_number"_s, selectedActiveTable.id});
        requestfields::appendDevice(query, user);
        query.append({u"code_version"_s, codeVersion});
        const ReplyEnvelope reply = co_await requestfields::postForEnvelope(m_api, u"/UpdateTable"_s, std::move(query));
        const qint64 code = reply.code();
        const QString msg = reply.msg();
        if (code == 1) {
            // Set as soon as the server has accepted, so the result stays true even if a later
            // step throws.
            moved = true;
            ui.showMsg(msg, QColor::fromRgba(Ui::messageBarGreen));
            setTableForActiveOrdersPage(selectedTableForChanging);
        } else {
            showFailure(ui, msg);
        }
    } catch (...) {
        logFailure("moving an order to another table", std::current_exception());
        showFailure(ui, updateTableFailure);
    }
    notifyListeners();
    co_return moved;
}

void TableProvider::setTable(const TableDetailsModel& table)
{
    selectedInactiveTableName = table.name;
    // The empty id is not singled out here: picking the placeholder stores the placeholder entry
    // itself when the list has one.
    selectedInactiveTable = entryOrEmpty(inactiveCartTables, table.id);
    notifyListeners();
}

void TableProvider::setTableForActiveOrdersPage(const TableDetailsModel& table)
{
    selectedActiveTableName = table.name;
    // This notifies before the record below is set, so the notify at the end is the one that gives
    // listeners the final selection.
    changeHasSelectedTableLoadingStatus(true);
    // The placeholder is no active table to show.
    selectedActiveTable = table.id.isEmpty() ? TableDetailsModel() : entryOrEmpty(activeCartTables, table.id);
    notifyListeners();
}

void TableProvider::setTableForChangingTheTable(const TableDetailsModel& table)
{
    selectedTableForChanging = table.id.isEmpty() ? TableDetailsModel() : entryOrEmpty(inactiveCartTables, table.id);
}

void TableProvider::setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(
    const TableDetailsModel& picked, Ui& context)
{
    const TableDetailsModel table
        = picked.id.isEmpty() ? TableDetailsModel() : entryOrEmpty(activeCartTables, picked.id);
    // The active table joins the free list so that a later lookup by id in that list, as setTable
    // does, can find it.
    inactiveCartTables.append(table);
    selectedInactiveTableName = picked.name;
    selectedInactiveTable = table;
    if (m_orders) {
        LoadCartOptions options;
        options.tableNo = table.id;
        // The load is started but not awaited, so this method returns before the cart has arrived.
        // The selection is stored first because the task may begin running during this call.
        startAndLogFailure(m_orders->loadCart(context, std::move(options)), u"loading the cart of an active table"_s);
    }
    notifyListeners();
}

void TableProvider::clearTableSelection()
{
    selectedInactiveTableName = noTableName;
    selectedActiveTableName = noTableName;
    // A placeholder carries the name noTableName, while the fetches leave a default record. Both
    // have an empty id, so test the id, not the name, to learn whether a table is selected.
    selectedInactiveTable = placeholderTable();
    selectedActiveTable = placeholderTable();
    notifyListeners();
}

// Example: with 4 active and 9 free, a move from 4 to 9 first makes the active list placeholder,
// 4, 9 and then placeholder, 9, while the free list ends as placeholder, 4.
void TableProvider::noteOrderMoved(TableDetailsModel from, TableDetailsModel to)
{
    // Takes the table out of one list and into the other, behind the placeholder a list starts with.
    const auto move = [](const TableDetailsModel& table, QList<TableDetailsModel>& out, QList<TableDetailsModel>& in) {
        // An empty id would match the placeholder and take it out of its list.
        if (table.id.isEmpty())
            return;
        const auto same = [&table](const TableDetailsModel& listed) { return listed.id == table.id; };
        out.removeIf(same);
        // A table already in the target list is not added again, so repeating the call makes no
        // duplicates.
        if (std::any_of(in.cbegin(), in.cend(), same))
            return;
        if (in.isEmpty())
            in.append(placeholderTable());
        in.append(table);
    };
    move(to, inactiveCartTables, activeCartTables);
    // With equal ids the second move would undo the first and show the order's table as free.
    if (from.id != to.id)
        move(from, activeCartTables, inactiveCartTables);
    rebuildJointTables();
    notifyListeners();
}

void TableProvider::changeActiveTableLoadingStatus(bool value)
{
    isLoadingActiveTables = value;
    notifyListeners();
}

void TableProvider::changeInactiveTableLoadingStatus(bool value)
{
    isLoadingInactiveTables = value;
    notifyListeners();
}

void TableProvider::changeHasSelectedTableLoadingStatus(bool value)
{
    hasSelectedTable = value;
    notifyListeners();
}

void TableProvider::logout()
{
    // Raising the counter is what makes list fetches still waiting for a reply give up when they
    // resume.
    ++m_signOuts;
    tableController.clear();
    inactiveCartTables.clear();
    activeCartTables.clear();
    jointTables.clear();
    // A dropped fetch returns without touching its flag, so the flags are lowered here or they
    // would stay raised for the next user.
    isLoadingActiveTables = false;
    isLoadingInactiveTables = false;
    selectedInactiveTableName = noTableName;
    selectedActiveTableName = noTableName;
    selectedInactiveTable = TableDetailsModel();
    selectedActiveTable = TableDetailsModel();
}
