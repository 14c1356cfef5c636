#pragma once

// The grid of all tables: three columns of tiles 60 high, those with an open order first in red, then the free
// ones in green, and shimmer tiles while the tables are fetched. A tap hands the tapped table to one of the two
// callbacks of its owner; the grid itself does nothing else and keeps nothing of its own. It does not scroll:
// its owner places it in a scrolling area.

#include "model/account_records.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

class QGridLayout;
class TableProvider;
class TextLabel;

// One table: its name centred in a white box with a thin border, red when the table has an open order.
class TableTile : public QAbstractButton
{
    Q_OBJECT

public:
    // The toolkit's standard red and green.
    static constexpr QRgb activeRed = 0xFFF44336;
    static constexpr QRgb freeGreen = 0xFF4CAF50;

    TableTile(const TableDetailsModel& table, bool active, QWidget* parent = nullptr);

    const TableDetailsModel table;
    const bool active;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextLabel* m_name;
};

class TableGridView : public QWidget
{
    Q_OBJECT

public:
    // Gets the record of the tapped table, so a table is known by its id, never by a name another table may share.
    using OnTap = std::function<void(const TableDetailsModel& table)>;

    static constexpr int tileHeight = 60;
    static constexpr int spacing = 15;

    TableGridView(TableProvider& tables, OnTap activeOnTap, OnTap inactiveOnTap, QWidget* parent = nullptr);

    const OnTap activeOnTap;
    const OnTap inactiveOnTap;

    // The tiles now shown, in grid order; none while the shimmer tiles show.
    QList<TableTile*> tiles() const;
    // How many shimmer tiles show.
    int shimmerCount() const;

private:
    void refresh();

    TableProvider& m_tables;
    QGridLayout* m_grid;
};
