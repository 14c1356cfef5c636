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
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Rows made beyond the view on either side, so that a card is ready before it scrolls in (made
// once the rows in view have been painted).
constexpr int gridRowsBeyond = 1;
constexpr int listRowsBeyond = 4;
// Names whose lines the list counts beyond those in view (each takes some microseconds): when it is
// rebuilt, so that a short list is exact at once, and at each later turn until all are counted.
constexpr int namesCountedOnRebuild = 64;
constexpr int namesCountedPerTurn = 256;

// The same items in the same order, as a reload of the same menu gives them: the view stays where it is.
template<typename Items> bool sameItems(const Items& a, const Items& b)
{
    if (a.size() != b.size())
        return false;
    auto other = b.begin();
    for (const ItemModel& item : a) {
        if (item.item_id != other->item_id)
            return false;
        ++other;
    }
    return true;
}

} // namespace

ProductGrid::ProductGrid(const CatalogueScreens& screens, Form form, QWidget* parent)
    : QWidget(parent)
    , m_screens(screens)
    , m_form(form)
    , m_outer(new QVBoxLayout(this))
    , m_content(new QWidget)
    , m_band(new QWidget(m_content))
    , m_countTimer(new QTimer(this))
{
    setObjectName(u"productGrid"_s);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
    m_outer->addWidget(m_content);
    m_outer->addStretch(1);
    m_columns = m_form == Form::Grid ? 3 : 2;
    m_countTimer->setSingleShot(true);
    m_countTimer->setInterval(0);
    connect(m_countTimer, &QTimer::timeout, this, &ProductGrid::countRowsInBackground);
    connect(&screens.catalogue, &CatItemProvider::changed, this, &ProductGrid::scheduleRebuild);
    connect(&screens.search, &SearchProvider::changed, this, &ProductGrid::scheduleRebuild);
    rebuildNow();
}

int ProductGrid::indexOf(const QWidget* product) const
{
    // The cards in and near view are few: the one asked for is found among them.
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it) {
        if (it.value() == product)
            return it.key();
    }
    return -1;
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
    if (m_staticPage) {
        m_outer->removeWidget(m_staticPage);
        m_staticPage->hide();
        m_staticPage->deleteLater();
    }
    m_placeholders = 0;

    const CatItemProvider& catalogue = m_screens.catalogue;
    const SearchProvider& search = m_screens.search;
    const bool itemsEmpty = catalogue.itemsList.isEmpty();
    const bool noItems
        = m_form == Form::MaxList && ProductTexts::showNoItems(itemsEmpty, search.searchedItems.isEmpty());
    const int cells = ProductTexts::gridCellCount(itemsEmpty, catalogue.isItemListEmpty, search.isSearching,
        int(search.searchedItems.size()), int(catalogue.itemsList.size()));
    const bool placeholders = ProductTexts::cellIsPlaceholder(
        itemsEmpty, catalogue.isItemListEmpty, search.searchText, search.isSearching, search.searchedItems.isEmpty());

    if (noItems || placeholders) {
        m_pooled = false;
        m_count = 0;
        m_categoryItems.clear();
        m_found.clear();
        showItemsInView(true);
        m_content->hide();
        buildStaticPage(noItems, placeholders ? cells : 0);
        emit rebuilt();
        return;
    }

    const bool fromSearch = search.isSearching;
    const bool same = m_pooled && fromSearch == m_fromSearch
        && (fromSearch ? sameItems(search.searchedItems, m_found) : sameItems(catalogue.itemsList, m_categoryItems));
    m_pooled = true;
    m_fromSearch = fromSearch;
    if (fromSearch) {
        m_found = search.searchedItems;
        m_categoryItems.clear();
    } else {
        m_categoryItems = catalogue.itemsList;
        m_found.clear();
    }
    m_count = std::min(cells, int(fromSearch ? m_found.size() : m_categoryItems.size()));
    if (m_form == Form::MaxList)
        measureRows();
    m_content->setFixedHeight(contentHeight());
    m_content->show();
    if (!same) {
        // Other items start at the top, whatever the last ones were scrolled to, and the rows
        // beyond the view wait for the paint of those in it.
        m_placingView = true;
        if (QScrollArea* area = scrollArea())
            area->verticalScrollBar()->setValue(0);
        m_placingView = false;
        m_rowsBeyond = false;
    }
    showItemsInView(true);
    emit rebuilt();
}

void ProductGrid::buildStaticPage(bool noItems, int placeholders)
{
    m_staticPage = new QWidget;
    if (noItems) {
        auto* list = new QVBoxLayout(m_staticPage);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        TextLabel* none = textOf(u"No items"_s, 15, 600, QColor::fromRgba(cc.headingColor));
        none->setObjectName(u"noItems"_s);
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(300);
        list->addWidget(none, 1);
    } else if (m_form == Form::MaxList) {
        auto* list = new QVBoxLayout(m_staticPage);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        for (int i = 0; i < placeholders; ++i) {
            auto* bar = new QWidget;
            auto* row = new QHBoxLayout(bar);
            row->setContentsMargins(10, 12, 10, 12);
            row->addWidget(new ShimmerBlock(150, 8, 4));
            row->addStretch(1);
            list->addWidget(bar);
        }
        list->addStretch(1);
    } else {
        auto* grid = new QGridLayout(m_staticPage);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(m_form == Form::Grid ? 28 : 15);
        grid->setVerticalSpacing(m_form == Form::Grid ? 28 : 25);
        for (int c = 0; c < m_columns; ++c)
            grid->setColumnStretch(c, 1);
        for (int i = 0; i < placeholders; ++i)
            grid->addWidget(
                new ShimmerBlock(0, m_form == Form::Grid ? ProductCard::desktopHeight : ProductCard::phoneHeight),
                i / m_columns, i % m_columns);
    }
    m_placeholders = placeholders;
    m_outer->insertWidget(0, m_staticPage);
    m_staticPage->show();
}

const ItemModel& ProductGrid::itemAt(int index) const
{
    return m_fromSearch ? m_found[index] : m_categoryItems[index];
}

bool ProductGrid::isHighlighted(const ItemModel& item) const
{
    // An item without an id is never taken for the idle highlight "".
    const QString& selected = m_screens.catalogue.selectedItemIdForColor;
    return !selected.isEmpty() && item.item_id.value_or(QString()) == selected;
}

void ProductGrid::measureRows()
{
    const int rowWidth = width();
    if (!m_measure) {
        m_measure = new MaxProductRow(ItemModel(), false, this);
        m_measure->hide();
        m_measure->ensurePolished();
        m_nameMetrics.emplace(m_measure->name()->font());
        for (int c = 0; c < latinChars; ++c)
            m_latinAdvances[c] = m_nameMetrics->horizontalAdvance(QChar(char16_t(c)));
    }
    if (rowWidth != m_measuredWidth) {
        // A row is as high as its name's lines make it (one or two; the price takes one): the two
        // heights and the name's width come from the row laid out at this width.
        m_measuredWidth = rowWidth;
        auto heightWithName = [this, rowWidth](const QString& name) {
            ItemModel sample;
            sample.item_name = name;
            m_measure->setItem(sample, false);
            // A row never shown is not told that its labels changed.
            m_measure->layout()->invalidate();
            return m_measure->heightForWidth(rowWidth);
        };
        m_twoLineHeight = heightWithName(u"A\nA"_s);
        m_oneLineHeight = heightWithName(u"A"_s);
        m_measure->setGeometry(0, 0, rowWidth, m_oneLineHeight);
        m_measure->layout()->activate();
        m_nameWidth = m_measure->name()->contentsRect().width();
    }
    // The counts are kept for the two widths the list takes, with its scroll bar and without.
    if (!m_lineCounts.contains(m_nameWidth) && m_lineCounts.size() >= 2)
        m_lineCounts.clear();
    const QHash<QString, int>& counts = m_lineCounts[m_nameWidth];
    m_rowLines.resize(m_count);
    m_countedUpTo = m_count;
    for (int i = 0; i < m_count; ++i) {
        const QString& text = itemAt(i).item_name.value_or(QString());
        const auto known = counts.constFind(text);
        if (known != counts.cend()) {
            m_rowLines[i] = *known;
        } else {
            m_rowLines[i] = estimatedLines(text);
            m_countedUpTo = std::min(m_countedUpTo, i);
        }
    }
    placeRows(0);
    // The rows counted now move those after them; the view keeps its rows, so that a rebuild of the
    // same items stays where it was.
    const int changed = countRows(namesCountedOnRebuild);
    if (changed >= 0)
        rowHeightsChanged(changed);
    if (m_countedUpTo < m_count)
        m_countTimer->start();
    else
        m_countTimer->stop();
}

int ProductGrid::countedLines(const QString& name)
{
    QHash<QString, int>& counts = m_lineCounts[m_nameWidth];
    auto known = counts.constFind(name);
    if (known == counts.cend()) {
        TextLabel* label = m_measure->name();
        label->setText(name);
        known = counts.insert(name, label->lineCountForWidth(m_nameWidth));
    }
    return *known;
}

int ProductGrid::estimatedLines(const QString& name) const
{
    // The sum of the characters' advances, which the laid-out line differs from by little (kerning,
    // the blanks a line ends with): a name near the width may be taken for one line too many or
    // too few until it is counted.
    qreal line = 0;
    for (const QChar c : name) {
        if (c == u'\n')
            return 2;
        line += c.unicode() < latinChars ? m_latinAdvances[c.unicode()] : m_nameMetrics->horizontalAdvance(c);
        if (line > m_nameWidth)
            return 2;
    }
    return 1;
}

int ProductGrid::countRows(int budget)
{
    const QHash<QString, int>& counts = m_lineCounts[m_nameWidth];
    int changed = -1;
    for (; m_countedUpTo < m_count; ++m_countedUpTo) {
        const QString& text = itemAt(m_countedUpTo).item_name.value_or(QString());
        if (!counts.contains(text) && budget-- == 0)
            break;
        const int lines = countedLines(text);
        if (lines != m_rowLines[m_countedUpTo]) {
            m_rowLines[m_countedUpTo] = lines;
            if (changed < 0)
                changed = m_countedUpTo;
        }
    }
    return changed;
}

void ProductGrid::countRowsInBackground()
{
    if (m_form != Form::MaxList || !m_pooled || m_countedUpTo >= m_count)
        return;
    const int changed = countRows(namesCountedPerTurn);
    if (changed >= 0) {
        rowHeightsChanged(changed);
        showItemsInView(false);
    }
    if (m_countedUpTo < m_count)
        m_countTimer->start();
}

void ProductGrid::placeRows(int from)
{
    m_rowTops.resize(m_count + 1);
    m_rowTops[0] = 0;
    for (int i = std::max(from, 0); i < m_count; ++i)
        m_rowTops[i + 1] = m_rowTops[i] + (m_rowLines[i] > 1 ? m_twoLineHeight : m_oneLineHeight);
}

int ProductGrid::listRowAt(int y) const
{
    return std::clamp(int(std::upper_bound(m_rowTops.cbegin(), m_rowTops.cend(), y) - m_rowTops.cbegin()) - 1, 0,
        std::max(0, m_count - 1));
}

QScrollArea* ProductGrid::scrollArea() const
{
    return qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
}

void ProductGrid::rowHeightsChanged(int from)
{
    QScrollArea* area = scrollArea();
    QScrollBar* bar = area ? area->verticalScrollBar() : nullptr;
    const int value = bar ? bar->value() : 0;
    const bool atEnd = bar && value > 0 && value == bar->maximum();
    const int anchor = listRowAt(value);
    const int intoAnchor = value - m_rowTops[anchor];
    placeRows(from);
    m_content->setFixedHeight(contentHeight());
    // The rows held are laid out anew at their new places.
    m_bandWidth = -1;
    if (!bar)
        return;
    m_placingView = true;
    // The scroll area takes the new height as the list is resized, not at its next layout.
    resize(width(), std::max(contentHeight(), area->viewport()->height()));
    bar->setValue(atEnd ? bar->maximum() : m_rowTops[anchor] + intoAnchor);
    m_placingView = false;
}

int ProductGrid::contentHeight() const
{
    if (m_count == 0)
        return 0;
    if (m_form == Form::MaxList)
        return m_rowTops.value(m_count);
    const int rows = (m_count + m_columns - 1) / m_columns;
    const int cardHeight = m_form == Form::Grid ? ProductCard::desktopHeight : ProductCard::phoneHeight;
    const int spacing = m_form == Form::Grid ? 28 : 25;
    return rows * cardHeight + (rows - 1) * spacing;
}

void ProductGrid::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The scroll area moves the grid to scroll it.
    showItemsInView(false);
}

void ProductGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_form == Form::MaxList && m_count > 0 && width() != m_measuredWidth) {
        // Names wrap anew at another width.
        measureRows();
        m_content->setFixedHeight(contentHeight());
    }
    showItemsInView(false);
}

void ProductGrid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showItemsInView(false);
}

void ProductGrid::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_rowsBeyond || std::exchange(m_rowsBeyondPending, true))
        return;
    // On the next turn: the window is still painting the rows in view.
    QTimer::singleShot(0, this, [this] {
        m_rowsBeyondPending = false;
        m_rowsBeyond = true;
        showItemsInView(false);
    });
}

void ProductGrid::showItemsInView(bool force)
{
    if (m_placingView)
        return;
    // The part in view: the scroll area's viewport shows the grid from -pos() on.
    int top = std::max(0, parentWidget() ? -pos().y() : 0);
    int bottom = top + (parentWidget() ? parentWidget()->height() : height());
    const int cardHeight = m_form == Form::Grid ? ProductCard::desktopHeight : ProductCard::phoneHeight;
    const int spacing = m_form == Form::Grid ? 28 : 25;
    const int gridBeyond = m_rowsBeyond ? gridRowsBeyond : 0;
    const int listBeyond = m_rowsBeyond ? listRowsBeyond : 0;
    int first = 0;
    int end = 0;
    int firstRow = 0;
    if (m_count > 0 && m_form == Form::MaxList) {
        // The rows coming into view have their lines counted before they are placed; a row that
        // turns out higher or lower moves those after it, and the view is placed again.
        for (;;) {
            first = std::clamp(listRowAt(top) - listBeyond, 0, m_count - 1);
            end = std::clamp(listRowAt(bottom) + 1 + listBeyond, first + 1, m_count);
            int changed = -1;
            for (int i = first; i < end; ++i) {
                const int lines = countedLines(itemAt(i).item_name.value_or(QString()));
                if (lines != m_rowLines[i]) {
                    m_rowLines[i] = lines;
                    if (changed < 0)
                        changed = i;
                }
            }
            if (changed < 0)
                break;
            rowHeightsChanged(changed);
            top = std::max(0, parentWidget() ? -pos().y() : 0);
            bottom = top + (parentWidget() ? parentWidget()->height() : height());
        }
    } else if (m_count > 0) {
        const int step = cardHeight + spacing;
        const int rows = (m_count + m_columns - 1) / m_columns;
        firstRow = std::clamp(top / step - gridBeyond, 0, rows - 1);
        const int lastRow = std::clamp(bottom / step + gridBeyond, firstRow, rows - 1);
        first = firstRow * m_columns;
        end = std::min(m_count, (lastRow + 1) * m_columns);
    }
    // Read after the rows are placed: a scroll bar that came or went with them changes the width.
    const int bandWidth = width();
    if (!force && first == m_first && end == m_end && bandWidth == m_bandWidth)
        return;

    // Cards that left the window go back to the pool; those that stay keep their item.
    for (auto it = m_bound.begin(); it != m_bound.end();) {
        if (it.key() < first || it.key() >= end) {
            it.value()->hide();
            m_free.append(it.value());
            it = m_bound.erase(it);
        } else {
            if (force)
                bind(it.value(), it.key());
            ++it;
        }
    }
    for (int i = first; i < end; ++i) {
        if (!m_bound.contains(i)) {
            QWidget* cell = takeCell();
            bind(cell, i);
            m_bound.insert(i, cell);
        }
    }
    m_first = first;
    m_end = end;
    m_bandWidth = bandWidth;

    // The band is laid out as the whole grid or list would be, for the rows it holds.
    delete m_band->layout();
    int bandTop = 0;
    int bandHeight = 0;
    if (m_form == Form::MaxList) {
        auto* list = new QVBoxLayout(m_band);
        list->setSizeConstraint(QLayout::SetNoConstraint);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        for (QWidget* cell : std::as_const(m_bound))
            list->addWidget(cell);
        list->addStretch(1);
        if (end > first) {
            bandTop = m_rowTops[first];
            bandHeight = m_rowTops[end] - m_rowTops[first];
        }
    } else {
        auto* grid = new QGridLayout(m_band);
        grid->setSizeConstraint(QLayout::SetNoConstraint);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(m_form == Form::Grid ? 28 : 15);
        grid->setVerticalSpacing(spacing);
        for (int c = 0; c < m_columns; ++c)
            grid->setColumnStretch(c, 1);
        for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it)
            grid->addWidget(it.value(), it.key() / m_columns - firstRow, it.key() % m_columns);
        if (end > first) {
            const int rows = (end - 1) / m_columns - firstRow + 1;
            bandTop = firstRow * (cardHeight + spacing);
            bandHeight = rows * cardHeight + (rows - 1) * spacing;
        }
    }
    m_band->setGeometry(0, bandTop, bandWidth, bandHeight);
    for (QWidget* cell : std::as_const(m_bound))
        cell->show();
    m_band->layout()->activate();
}

QWidget* ProductGrid::takeCell()
{
    if (!m_free.isEmpty())
        return m_free.takeLast();
    if (m_form == Form::MaxList) {
        auto* row = new MaxProductRow(ItemModel(), false, m_band);
        connect(row, &MaxProductRow::tapped, this, [this, row] { tapped(indexOf(row)); });
        return row;
    }
    auto* card = new ProductCard(ItemModel(), m_form == Form::PhoneGrid, m_band);
    connect(card, &ProductCard::tapped, this, [this, card] { tapped(indexOf(card)); });
    return card;
}

void ProductGrid::bind(QWidget* cell, int index)
{
    const ItemModel& item = itemAt(index);
    if (m_form == Form::MaxList)
        static_cast<MaxProductRow*>(cell)->setItem(item, isHighlighted(item));
    else
        static_cast<ProductCard*>(cell)->setItem(item);
}

void ProductGrid::tapped(int index)
{
    if (index < 0 || index >= m_count)
        return;
    const ItemModel item = itemAt(index);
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
