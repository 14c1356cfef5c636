/*
 * Shows the tables as tappable tiles, three to a row, or as placeholders while the active tables
 * load. The provider's changed signal queues refresh, which empties the layout and fills it from
 * jointTables and tableStatusMap. A tile only draws itself and its name; the grid listens to its
 * click and passes the record to one of two callbacks, for active or for free tables.
 */
#include "view/tables/table_grid_view.h"

#include "providers/table_provider.h"
#include "view/catalogue/shimmer.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/text_label.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TableTile::TableTile(const TableDetailsModel& table, bool active, QWidget* parent)
    : QAbstractButton(parent)
    , table(table)
    , active(active)
{
    setObjectName(u"tableTile"_s);
    setAccessibleName(table.name);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(TableGridView::tileHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    m_name = textOf(table.name, 16, 600, QColor::fromRgba(active ? activeRed : freeGreen));
    m_name->setObjectName(u"tableTileName"_s);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setMaxLines(2);
    m_name->setElided(true);
    // Presses on the name go straight to the tile, which is the button.
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The boxes around the grid carry style sheets, which would take the palette's colour away.
    m_name->setStyleSheet(u"color: %1;"_s.arg(cssColor(active ? activeRed : freeGreen)));
    layout->addWidget(m_name, 0, Qt::AlignVCenter);
}

void TableTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tap's feedback: the box darkens while pressed.
    painter.setBrush(isDown() ? QColor(0xEE, 0xEE, 0xEE) : QColor(Qt::white));
    painter.setPen(QPen(QColor::fromRgba(cc.borderColor), 1));
    // Moved in by half a pixel, so the 1-pixel border falls on whole pixels and isn't cut at the
    // edge: a tile 100 wide is outlined from 0.5 to 99.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
}

TableGridView::TableGridView(TableProvider& tables, OnTap activeOnTap, OnTap inactiveOnTap, QWidget* parent)
    : QWidget(parent)
    , activeOnTap(std::move(activeOnTap))
    , inactiveOnTap(std::move(inactiveOnTap))
    , m_tables(tables)
    , m_grid(new QGridLayout(this))
{
    setObjectName(u"TableGridView"_s);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(spacing);
    for (int column = 0; column < 3; ++column)
        m_grid->setColumnStretch(column, 1);
    // A tile's tap may notify at once: the tiles are replaced on a later turn, never inside their own handler.
    connect(&tables, &TableProvider::changed, this,
        [this] { QMetaObject::invokeMethod(this, &TableGridView::refresh, Qt::QueuedConnection); });
    refresh();
}

// Reads the layout rather than the child widgets, because replaced tiles remain children until the
// event loop deletes them. The order is that of the tables, and the list is empty while
// placeholders show.
QList<TableTile*> TableGridView::tiles() const
{
    QList<TableTile*> shown;
    for (int i = 0; i < m_grid->count(); ++i)
        if (auto* tile = qobject_cast<TableTile*>(m_grid->itemAt(i)->widget()))
            shown.append(tile);
    return shown;
}

int TableGridView::shimmerCount() const
{
    int count = 0;
    for (int i = 0; i < m_grid->count(); ++i)
        count += qobject_cast<ShimmerBlock*>(m_grid->itemAt(i)->widget()) ? 1 : 0;
    return count;
}

void TableGridView::refresh()
{
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The loop works on its own copy of the list, so its size and order hold until the end.
    const QList<TableDetailsModel> tables = m_tables.jointTables;
    for (int i = 0; i < tables.size(); ++i) {
        QWidget* cell = nullptr;
        if (m_tables.isLoadingActiveTables) {
            cell = new ShimmerBlock(0, tileHeight, 4);
        } else {
            // The status map names the tile and says whether it is active; a table missing from it is a free
            // table without a name.
            const auto status = m_tables.tableStatusMap.constFind(tables.at(i).id);
            // An entry with an empty inner map counts as missing, since firstKey and first need at
            // least one element.
            const bool known = status != m_tables.tableStatusMap.cend() && !status->isEmpty();
            const bool active = known && status->firstKey();
            const TableDetailsModel record = known ? status->first() : TableDetailsModel();
            auto* tile = new TableTile(record, active);
            // The handler keeps its own record and state, so a tap reports the table as the tile
            // showed it, even if the provider has changed since.
            connect(tile, &QAbstractButton::clicked, this, [this, record, active] {
                const OnTap& onTap = active ? activeOnTap : inactiveOnTap;
                if (onTap)
                    onTap(record);
            });
            cell = tile;
        }
        // Fills row by row: index 4 goes to row 1, column 1.
        m_grid->addWidget(cell, i / 3, i % 3);
    }
}
