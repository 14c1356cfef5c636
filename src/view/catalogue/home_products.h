#pragma once

// The product area of the hospitality home: the search bar, the category strip and the product grid;
// or, with the max home layout on, NewHomeMaxWidget's category column and one-tap list. The phone page
// HomeProductsMobile has the same parts with the phone grid.

#include "providers/text_controller.h"

#include <QWidget>

class CategoriesWidget;
class MySearchBar;
class ProductGrid;
class QScrollArea;
struct CatalogueScreens;

class HomeProducts : public QWidget
{
    Q_OBJECT

public:
    explicit HomeProducts(const CatalogueScreens& screens, QWidget* parent = nullptr);

    MySearchBar* searchBar() const { return m_searchBar; }
    CategoriesWidget* categories() const { return m_categories; }
    ProductGrid* grid() const { return m_grid; }
    bool isMaxLayout() const { return m_max; }

protected:
    HomeProducts(const CatalogueScreens& screens, bool phone, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;

private:
    void onSearchChanged(const QString& text);
    void onSearchCleared();
    void fitMaxColumns();

    const CatalogueScreens& m_screens;
    const bool m_phone;
    bool m_max = false;
    TextController m_searchController;
    MySearchBar* m_searchBar = nullptr;
    CategoriesWidget* m_categories = nullptr;
    ProductGrid* m_grid = nullptr;
    QScrollArea* m_gridScroll = nullptr;
};

class HomeProductsMobile : public HomeProducts
{
    Q_OBJECT

public:
    explicit HomeProductsMobile(const CatalogueScreens& screens, QWidget* parent = nullptr);
};
