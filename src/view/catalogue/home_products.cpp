/*
 * Builds the product area in one of two arrangements and turns typing in the search bar into
 * searches. The arrangement is fixed at construction from the stored max home setting, and the
 * phone flag picks the margins and the grid form. Search text goes from the bar to the search
 * provider, not to the grid directly. In the max arrangement each resize sets the column and list
 * widths again.
 */
#include "view/catalogue/home_products.h"

#include "data/local_database.h"
#include "providers/audio_feedback.h"
#include "providers/started_task.h"
#include "providers/search_provider.h"
#include "view/catalogue/catalogue_screens.h"
#include "view/catalogue/categories_widget.h"
#include "view/catalogue/my_search_bar.h"
#include "view/catalogue/product_grid.h"
#include "view/constant_colors.h"
#include "view/main_window.h"
#include "view/responsive.h"
#include "view/styles.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

HomeProducts::HomeProducts(const CatalogueScreens& screens, QWidget* parent)
    : HomeProducts(screens, false, parent)
{
}

// The screens are kept by reference, so they must outlive this widget. The max setting is read
// once here; a later change shows only in a newly made widget.
HomeProducts::HomeProducts(const CatalogueScreens& screens, bool phone, QWidget* parent)
    : QWidget(parent)
    , m_screens(screens)
    , m_phone(phone)
    , m_max(LocalDatabase::getIsOnMaxHomePage())
{
    setObjectName(phone ? u"HomeProductsMobile"_s : u"HomeProducts"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(phone ? 10 : 20, phone ? 10 : 20, phone ? 10 : 20, 0);
    layout->setSpacing(0);

    m_searchBar = new MySearchBar(
        m_searchController, [this](const QString& text) { onSearchChanged(text); }, [this] { onSearchCleared(); });
    layout->addWidget(m_searchBar);
    layout->addSpacing(phone && !m_max ? 10 : 20);

    m_gridScroll = new QScrollArea;
    m_gridScroll->setObjectName(u"productScroll"_s);
    m_gridScroll->setFrameShape(QFrame::NoFrame);
    m_gridScroll->setWidgetResizable(true);
    m_gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MyCustomScrollBehavior::apply(m_gridScroll);

    if (m_max) {
        m_categories = new CategoriesWidget(
            CategoriesWidget::Form::Column, screens.catalogue, screens.search, screens.window);
        m_grid = new ProductGrid(screens, ProductGrid::Form::MaxList);
        m_gridScroll->setWidget(m_grid);
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(m_categories);
        auto* divider = new QWidget;
        divider->setFixedWidth(1);
        divider->setStyleSheet(u"background: %1;"_s.arg(cssColor(cc.borderColor)));
        row->addWidget(divider);
        row->addWidget(m_gridScroll);
        // The two fixed widths leave part of the row free; the stretch takes it up, keeping the
        // column and the list together at the left.
        row->addStretch(1);
        layout->addLayout(row, 1);
        // Made without a parent, the widget is its own window and this call returns at once; the
        // widths are then set by resizeEvent().
        fitMaxColumns();
    } else {
        m_categories = new CategoriesWidget(
            CategoriesWidget::Form::Strip, screens.catalogue, screens.search, screens.window);
        layout->addWidget(m_categories);
        layout->addSpacing(10);
        m_grid = new ProductGrid(screens, phone ? ProductGrid::Form::PhoneGrid : ProductGrid::Form::Grid);
        m_gridScroll->setWidget(m_grid);
        layout->addWidget(m_gridScroll, 1);
    }
}

void HomeProducts::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_max)
        fitMaxColumns();
}

// The column and the list take fixed shares of the window, not of the product area.
void HomeProducts::fitMaxColumns()
{
    // Not yet in a window: its own default width would hold the window it goes into to that width at least.
    if (window() == this)
        return;
    const double width = screenWidth(this);
    const bool mobile = Responsive::isMobile(this);
    // A window 1000 wide gives 100 and 340; a phone-wide one of 400 gives 120 and 248.
    m_categories->setFixedWidth(int(width * (mobile ? 0.3 : 0.1)));
    m_gridScroll->setFixedWidth(int(width * (mobile ? 0.62 : 0.34)));
}

void HomeProducts::onSearchChanged(const QString& text)
{
    // Deleting the last character ends the search instead of searching for an empty text.
    if (text.isEmpty())
        m_screens.search.stopSearching();
    else
        startAndLogFailure(m_screens.search.searchItems(text), u"a product search"_s);
}

void HomeProducts::onSearchCleared()
{
    AudioFeedback::playButtonSound();
    // The search is stopped explicitly because emptying the field from the program raises no
    // textEdited, so onSearchChanged() would not run for it.
    m_screens.search.stopSearching();
    m_searchController.clear();
}

HomeProductsMobile::HomeProductsMobile(const CatalogueScreens& screens, QWidget* parent)
    : HomeProducts(screens, true, parent)
{
}
