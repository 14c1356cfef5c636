#pragma once

// The products of the selected category, or the search's results: the grid of cards (three columns,
// two on the phone page) or the max home's list of rows. It follows the catalogue and the search,
// rebuilding once per turn of the event loop however many notifications came.

#include <QList>
#include <QPointer>
#include <QWidget>

class QGridLayout;
class QVBoxLayout;
struct CatalogueScreens;
struct ItemModel;

class ProductGrid : public QWidget
{
    Q_OBJECT

public:
    enum class Form { Grid, PhoneGrid, MaxList };

    ProductGrid(const CatalogueScreens& screens, Form form, QWidget* parent = nullptr);

    // Cards or rows shown now, placeholders not counted.
    QList<QWidget*> products() const { return m_products; }
    int placeholderCount() const { return m_placeholders; }
    // Rebuilds at once instead of at the next turn.
    void rebuildNow();

signals:
    void rebuilt();

private:
    void scheduleRebuild();
    void tapped(const ItemModel& item);

    const CatalogueScreens& m_screens;
    Form m_form;
    QVBoxLayout* m_outer;
    QPointer<QWidget> m_page;
    QGridLayout* m_grid = nullptr;
    QVBoxLayout* m_list = nullptr;
    QList<QWidget*> m_products;
    int m_placeholders = 0;
    bool m_rebuildPending = false;
};
