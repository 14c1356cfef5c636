#pragma once

// The restaurant's tables, kept in step with the server: the free tables and the active ones
// (an open order is on them), the joint list and status map of the table grid, and three
// selections: the free table the cart belongs to, the active table the active-orders page
// shows, and the free table chosen as the new table of an active order. "Select a table" as a
// name means no table.

#include "model/account_records.h"
#include "providers/text_controller.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class ApiClient;
class OrderProvider;
class Ui;

// The named flags of TableProvider::getTables.
struct GetTablesOptions
{
    // The waiter's submit: the free list and the cart's table are reset although the cart has lines.
    bool isPrinting = false;
    // Fetches only the active tables, unless stillLoadInactive is set too.
    bool onlyGetActive = false;
    bool stillLoadInactive = false;
};

// One entry of the status map: true to the table when it is active, false when it is free.
using TableStatus = QMap<bool, TableDetailsModel>;

class TableProvider : public QObject
{
    Q_OBJECT

public:
    // The name that stands for no table, both for the cart's free table and the active-orders page's table.
    static inline const QString noTableName = QStringLiteral("Select a table");

    // The "none" entry that heads both lists after a fetch: named noTableName, every other field "".
    static TableDetailsModel placeholderTable();

    explicit TableProvider(QObject* parent = nullptr);

    // The server every request goes to and the order engine whose active cart each fetch
    // empties; the provider tree sets them once both are made.
    void attach(ApiClient* api, OrderProvider* orders);

    // Fields, in their declared order.
    // The name typed on the add-table page; addTable reads and clears it.
    TextController tableController;
    // The free tables; after a fetch that replaces it, the placeholder comes first.
    QList<TableDetailsModel> inactiveCartTables;
    // The active tables; after a fetch answered with code 1, the placeholder comes first.
    QList<TableDetailsModel> activeCartTables;
    // The active tables, then the free ones, without any entry whose id is "".
    QList<TableDetailsModel> jointTables;
    // Table id to its status; an id in both lists is active.
    QMap<QString, TableStatus> tableStatusMap;
    bool isLoadingActiveTables = false;
    // The active-orders page shows one active table's cart instead of the table grid.
    bool hasSelectedTable = false;
    bool isLoadingInactiveTables = false;
    QString selectedInactiveTableName = noTableName;
    QString selectedActiveTableName = noTableName;
    // The free table the cart belongs to; its id is the table of cart requests and of order placing.
    TableDetailsModel selectedInactiveTable;
    // The active table of the active-orders page; its id is the table of the active cart's
    // requests and the old table of a table change.
    TableDetailsModel selectedActiveTable;
    // The free table chosen as the new table of the active order.
    TableDetailsModel selectedTableForChanging;

    void notifyListeners() { emit changed(); }

    // Refreshes the free tables, then the active ones, and rebuilds the joint list and the
    // status map; completes when done. Failures are reported on context and never thrown.
    QCoro::Task<void> getTables(Ui& context, GetTablesOptions options = {});
    QCoro::Task<void> getActiveTables(Ui& context);
    QCoro::Task<void> getInactiveTables(Ui& context, bool isPrinting);

    // Saves a table named by the trimmed text of tableController and refreshes both lists.
    QCoro::Task<void> addTable(Ui& context);
    // Deletes a free table; the lists lose it at once, without a refresh, and the cart no longer
    // has it as its table.
    QCoro::Task<void> deleteTable(Ui& context, QString id);
    // Moves the active order of selectedActiveTable to selectedTableForChanging; true once the
    // server has moved it.
    QCoro::Task<bool> updateTable(Ui& context);

    // Selections take the table picked from a list, by its id, since two tables may share a name:
    // the first entry of the list with that id, else the empty table record; the picked name is shown.
    void setTable(const TableDetailsModel& table);
    void setTableForActiveOrdersPage(const TableDetailsModel& table);
    // Does not notify.
    void setTableForChangingTheTable(const TableDetailsModel& table);
    // Makes an active table the table of the cart and starts the reload of its cart.
    void setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(const TableDetailsModel& table, Ui& context);
    // Both selections to the placeholder table.
    void clearTableSelection();
    // After the server has moved the open order of `from` to `to`: the lists show `to` as active and `from` as
    // free until a fetch brings the server's own, so a reload that fails leaves no list without the order's
    // table. Takes copies: either may be an entry of the lists it changes. Notifies.
    void noteOrderMoved(TableDetailsModel from, TableDetailsModel to);

    // Each stores what it is given and notifies.
    void changeActiveTableLoadingStatus(bool value);
    void changeInactiveTableLoadingStatus(bool value);
    void changeHasSelectedTableLoadingStatus(bool value);

    // Resets for sign-out; hasSelectedTable, tableStatusMap and selectedTableForChanging keep
    // their values. Does not notify.
    void logout();

signals:
    void changed();

private:
    void clearActiveCart();
    bool cartHasLines() const;
    void rebuildJointTables();

    QPointer<ApiClient> m_api;
    QPointer<OrderProvider> m_orders;
    // Counts sign-outs: a list asked for before the last one belongs to the user who left and
    // changes nothing when it answers.
    quint64 m_signOuts = 0;
};
