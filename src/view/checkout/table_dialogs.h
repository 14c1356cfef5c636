#pragma once

// The table change dialog: the grid of all tables over the active-orders page, to move the open order of the
// active table shown there to a free table. A tap outside does nothing; the close icon or the end of a move
// closes it. (The select-table dialog is CartHelper::selectTablePopup.)

#include "providers/ui.h"

#include <QString>

class MainWindow;
class OrderProvider;
class TableProvider;

// title stands above the grid. The move runs under the loading popup: on success the page goes on with the new
// table and its cart; a refused or failed move leaves the order on its table, which the page keeps showing.
PopupHandle tableChangePopup(MainWindow& context, TableProvider& tables, OrderProvider& orders, const QString& title);
