#include "view/catalogue/product_grid.h"

#include "data/local_database.h"
#include "providers/cat_item_provider.h"
#include "providers/order_provider.h"
#include "providers/product_texts.h"
#include "providers/search_provider.h"
#include "providers/started_task.h"
#include "view/catalogue/catalogue_screens.h"
#include "view/catalogue/product_card.h"
#include "view/catalogue/product_helper.h"
#include "view/catalogue/shimmer.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/main_window.h"
#include "view/responsive.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QGridLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ProductGrid::ProductGrid(const CatalogueScreens& screens, Form form, QWidget* parent)
    : QWidget(parent)
    , m_screens(screens)
    , m_form(form)
    , m_outer(new QVBoxLayout(this))
{
    setObjectName(u"productGrid"_s);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    m_outer->addStretch(1);
    connect(&screens.catalogue, &CatItemProvider::changed, this, &ProductGrid::scheduleRebuild);
    connect(&screens.search, &SearchProvider::changed, this, &ProductGrid::scheduleRebuild);
    rebuildNow();
}

void ProductGrid::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildPending)
            rebuildNow();
    });
}

void ProductGrid::rebuildNow()
{
    m_rebuildPending = false;
    // Each build fills a new page, so nothing of the last one (rows, stretches) is left over.
    if (m_page) {
        m_outer->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    m_page = new QWidget;
    if (m_form == Form::MaxList) {
        m_grid = nullptr;
        m_list = new QVBoxLayout(m_page);
        m_list->setContentsMargins(0, 0, 0, 0);
        m_list->setSpacing(0);
    } else {
        m_list = nullptr;
        m_grid = new QGridLayout(m_page);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(m_form == Form::Grid ? 28 : 15);
        m_grid->setVerticalSpacing(m_form == Form::Grid ? 28 : 25);
    }
    m_outer->insertWidget(0, m_page);
    m_products.clear();
    m_placeholders = 0;

    const CatItemProvider& catalogue = m_screens.catalogue;
    const SearchProvider& search = m_screens.search;
    const QList<ItemModel>& shown = search.isSearching ? search.searchedItems : catalogue.itemsList;

    if (m_form == Form::MaxList && ProductTexts::showNoItems(catalogue.itemsList, search.searchedItems)) {
        TextLabel* none = textOf(u"No items"_s, 15, 600, QColor::fromRgba(cc.headingColor));
        none->setObjectName(u"noItems"_s);
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(300);
        m_list->addWidget(none, 1);
        m_page->show();
        emit rebuilt();
        return;
    }

    const bool itemsEmpty = catalogue.itemsList.isEmpty();
    const int cells = ProductTexts::gridCellCount(itemsEmpty, catalogue.isItemListEmpty, search.isSearching,
        int(search.searchedItems.size()), int(catalogue.itemsList.size()));
    const bool placeholders = ProductTexts::cellIsPlaceholder(
        itemsEmpty, catalogue.isItemListEmpty, search.searchText, search.isSearching, search.searchedItems.isEmpty());
    m_columns = m_form == Form::Grid ? 3 : 2;
    m_cells = cells;
    m_allPlaceholders = placeholders;
    m_shown = shown;
    m_next = 0;
    ++m_generation;
    if (m_grid)
        for (int c = 0; c < m_columns; ++c)
            m_grid->setColumnStretch(c, 1);
    if (m_list)
        m_list->addStretch(1);
    // The first screenful at once, the rest a batch per turn of the event loop, so that a search
    // over the whole menu shows its first results without waiting for thousands of cards.
    addCells(firstBatch);
    m_page->show();
    emit rebuilt();
    scheduleMore();
}

void ProductGrid::scheduleMore()
{
    if (m_next >= m_cells)
        return;
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_generation)
            return;
        addCells(laterBatch);
        scheduleMore();
    });
}

void ProductGrid::addCells(int count)
{
    const CatItemProvider& catalogue = m_screens.catalogue;
    const bool highlightable = !catalogue.selectedItemIdForColor.isEmpty();
    const int end = std::min(m_cells, m_next + count);
    for (int i = m_next; i < end; ++i) {
        QWidget* cell = nullptr;
        if (m_allPlaceholders || i >= m_shown.size()) {
            if (m_form == Form::MaxList) {
                auto* bar = new QWidget;
                auto* row = new QHBoxLayout(bar);
                row->setContentsMargins(10, 12, 10, 12);
                row->addWidget(new ShimmerBlock(150, 8, 4));
                row->addStretch(1);
                cell = bar;
            } else {
                cell
                    = new ShimmerBlock(0, m_form == Form::Grid ? ProductCard::desktopHeight : ProductCard::phoneHeight);
            }
            ++m_placeholders;
        } else {
            const ItemModel item = m_shown[i];
            if (m_form == Form::MaxList) {
                // An item without an id is never taken for the idle highlight "".
                const bool highlighted
                    = highlightable && item.item_id.value_or(QString()) == catalogue.selectedItemIdForColor;
                auto* row = new MaxProductRow(item, highlighted);
                connect(row, &MaxProductRow::tapped, this, [this, item, i] { tapped(item, i); });
                cell = row;
            } else {
                auto* card = new ProductCard(item, m_form == Form::PhoneGrid);
                connect(card, &ProductCard::tapped, this, [this, item, i] { tapped(item, i); });
                cell = card;
            }
            m_products.append(cell);
        }
        if (m_grid)
            m_grid->addWidget(cell, i / m_columns, i % m_columns);
        else
            m_list->insertWidget(m_list->count() - 1, cell);
        if (m_page->isVisible())
            cell->show();
    }
    m_next = end;
}

void ProductGrid::tapped(const ItemModel& item, int index)
{
    if (LocalDatabase::getIsMaxHomeMode()) {
        // "Click to Add": the item goes into the cart at once, or its details open when it has options.
        clearPrimaryFocus();
        const CatalogueScreens& screens = m_screens;
        startAndLogFailure(
            screens.order.maxHomeModeCombinedAddToCart(screens.catalogue, screens.window, item, screens.window,
                screens.search, index, screens.tables, [&screens] { ProductHelper::productDetailsPopup(screens); }),
            u"a one-tap add"_s);
        return;
    }
    const bool phoneGrid = m_form == Form::PhoneGrid;
    ProductHelper::openProduct(
        m_screens, item, {.asPage = phoneGrid || Responsive::isMobile(this), .keepsFocusAndQuantity = phoneGrid});
}
