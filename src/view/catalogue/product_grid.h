#pragma once

// The products of the selected category, or the search's results: the grid of cards (three columns,
// two on the phone page) or the max home's list of rows. It follows the catalogue and the search,
// rebuilding once per turn of the event loop however many notifications came.

#include "model/catalogue_records.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QGridLayout;
class QVBoxLayout;
struct CatalogueScreens;

class ProductGrid : public QWidget
{
    Q_OBJECT

public:
    enum class Form { Grid, PhoneGrid, MaxList };

    ProductGrid(const CatalogueScreens& screens, Form form, QWidget* parent = nullptr);

    // Cards or rows made so far, placeholders not counted; a long list is completed over a few turns.
    QList<QWidget*> products() const { return m_products; }
    int placeholderCount() const { return m_placeholders; }
    // Rebuilds at once instead of at the next turn.
    void rebuildNow();

signals:
    void rebuilt();

private:
    static constexpr int firstBatch = 24;
    static constexpr int laterBatch = 48;

    void scheduleRebuild();
    void scheduleMore();
    void addCells(int count);
    void tapped(const ItemModel& item, int index);

    const CatalogueScreens& m_screens;
    Form m_form;
    QVBoxLayout* m_outer;
    QPointer<QWidget> m_page;
    QGridLayout* m_grid = nullptr;
    QVBoxLayout* m_list = nullptr;
    QList<QWidget*> m_products;
    int m_placeholders = 0;
    bool m_rebuildPending = false;
    // The build under way: its cells, the items it shows and the next cell to make.
    int m_columns = 3;
    int m_cells = 0;
    bool m_allPlaceholders = false;
    QList<ItemModel> m_shown;
    int m_next = 0;
    quint64 m_generation = 0;
};
