/*
 * Shows the menu's categories as a horizontal strip or a vertical column, with tiles only for
 * those near the view. load fetches the list and show works out a place for each category;
 * showTilesInView then fills the visible range, again after each scroll or viewport resize,
 * reusing tiles that have left it. m_categories, m_names, m_starts and m_lengths share one index
 * and must be filled together. The selection lives in the catalogue provider: a tap asks it to
 * select, and its changed signal makes restyle mark the tile.
 */
#include "view/catalogue/categories_widget.h"

#include "model/html_entities.h"
#include "providers/audio_feedback.h"
#include "providers/cat_item_provider.h"
#include "providers/search_provider.h"
#include "providers/started_task.h"
#include "providers/ui.h"
#include "view/catalogue/shimmer.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/styles.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int stripHeight = 55;
constexpr int columnTileHeight = 45;
constexpr int stripSpacing = 20;

// A tile that draws its name as plain text, elided: server names never go through rich text.
class CategoryTile : public QPushButton
{
public:
    // The form is fixed for the tile's life. A column tile has a set height and takes the
    // content's width, while a strip tile has only its height set here and gets its width from
    // bind.
    CategoryTile(bool column, QWidget* parent)
        : QPushButton(parent)
        , m_column(column)
    {
        setObjectName(u"categoryTile"_s);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        if (column) {
            setFixedHeight(columnTileHeight);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        } else {
            setFixedHeight(stripHeight);
        }
    }

    // The category at index, whose tile is length long (the strip's tiles follow their names).
    void bind(int index, const QString& name, int length)
    {
        m_index = index;
        if (m_name != name) {
            m_name = name;
            setAccessibleName(name);
            update();
        }
        if (!m_column)
            setFixedWidth(length);
    }

    int index() const { return m_index; }

    void setSelected(bool selected)
    {
        // restyle calls this for each tile at every provider notification, so an unchanged state
        // returns before causing a repaint.
        if (m_selected == selected)
            return;
        m_selected = selected;
        update();
    }
    bool isSelected() const { return m_selected; }
    QString name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of half a pixel keeps the one-pixel border inside the widget; on the bare
        // edge, half of it would be cut off.
        QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor text;
        if (m_column) {
            if (m_selected) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor::fromRgba(cc.primaryColor));
                text = Qt::white;
            } else {
                QColor fill = QColor::fromRgba(cc.primaryLightColor);
                fill.setAlphaF(0.2);
                painter.setPen(QColor(0, 0, 0, 31));
                painter.setBrush(fill);
                text = Qt::black;
            }
            painter.drawRect(box);
        } else {
            if (m_selected) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor::fromRgba(cc.primaryColor));
                text = Qt::white;
            } else {
                painter.setPen(QColor::fromRgba(cc.borderColor));
                painter.setBrush(Qt::white);
                text = QColor::fromRgba(cc.paragraphColor);
            }
            painter.drawRoundedRect(box, 8, 8);
        }
        painter.setPen(text);
        if (m_column) {
            // The text is measured with the font it is drawn in, as the bold face of a selected
            // tile is wider and may need a different break.
            const QFont font = fontOf(15, m_selected ? 700 : 400);
            painter.setFont(font);
            const QRect area = rect().adjusted(10, 2, -6, -2);
            // Up to two lines, the second elided.
            const QFontMetrics metrics(font);
            QString first = m_name;
            QString second;
            if (metrics.horizontalAdvance(m_name) > area.width()) {
                // Shortens the first line a character at a time until it fits, keeping at least
                // one. It then goes back to the last blank: if "Hot and Co" is what fits of "Hot
                // and Cold Drinks", cut is 10, the blank is at 7, and the lines are "Hot and" and
                // "Cold Drinks".
                int cut = int(m_name.size());
                while (cut > 1 && metrics.horizontalAdvance(m_name.left(cut)) > area.width())
                    --cut;
                const int blank = int(m_name.left(cut).lastIndexOf(u' '));
                // Without a blank the word is broken where the width ends. A blank at 0 does not
                // count, as it would leave the first line empty.
                if (blank > 0)
                    cut = blank;
                first = m_name.left(cut);
                second = metrics.elidedText(m_name.mid(cut).trimmed(), Qt::ElideRight, area.width());
            }
            const QString shown = second.isEmpty() ? first : first + u'\n' + second;
            painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
        } else {
            const QFont font = fontOf(18);
            painter.setFont(font);
            const QRect area = rect().adjusted(12, 0, -12, 0);
            painter.drawText(
                area, Qt::AlignCenter, QFontMetrics(font).elidedText(m_name, Qt::ElideRight, area.width()));
        }
    }

private:
    QString m_name;
    bool m_column;
    // -1 until bind is called, an index that tapped turns away.
    int m_index = -1;
    bool m_selected = false;
};

// The tile draws its name 12 pixels in from each side, so 48 leaves some air: a name 100 wide gets
// a tile of 148. The limit is 320, which leaves 296 for the text, and a wider name is elided.
int stripTileWidth(const QFontMetrics& metrics, const QString& name)
{
    return std::min(metrics.horizontalAdvance(name) + 48, 320);
}

} // namespace

CategoriesWidget::CategoriesWidget(
    Form form, CatItemProvider& catalogue, SearchProvider& search, Ui& context, QWidget* parent)
    : QWidget(parent)
    , m_form(form)
    , m_catalogue(&catalogue)
    , m_search(&search)
    , m_context(context)
    , m_scroll(new QScrollArea(this))
    , m_content(new QWidget)
{
    setObjectName(form == Form::Strip ? u"categoryStrip"_s : u"categoryColumn"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content fills the view but never gets smaller than its minimum size. That is why show
    // sets a minimum height or width: it makes the scroll range match tiles that are not made yet.
    m_scroll->setWidgetResizable(true);
    m_scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    m_content->setStyleSheet(u"background: transparent;"_s);
    if (form == Form::Strip) {
        setFixedHeight(stripHeight);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_layout = new QHBoxLayout(m_content);
        m_layout->setSpacing(stripSpacing);
    } else {
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_layout = new QVBoxLayout(m_content);
        m_layout->setSpacing(0);
    }
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidget(m_content);
    MyCustomScrollBehavior::apply(m_scroll);
    outer->addWidget(m_scroll);

    // Placeholders until the categories come.
    for (int i = 0; i < 5; ++i)
        m_layout->addWidget(form == Form::Strip ? new ShimmerBlock(150, stripHeight) : new ShimmerBlock(150, 35));
    // Keeps the placeholders together at the start instead of spreading them over the view.
    m_layout->addStretch(1);

    m_content->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &CategoriesWidget::showTilesInView);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &CategoriesWidget::showTilesInView);
    connect(&catalogue, &CatItemProvider::changed, this, &CategoriesWidget::restyle);
    load();
}

namespace {

// Parameters, not lambda captures: a coroutine outlives the lambda object that started it.
QCoro::Task<void> loadInto(QPointer<CategoriesWidget> widget, QPointer<CatItemProvider> catalogue, Ui* context,
    std::function<void(CategoriesWidget*, const QList<CategoryModel>&)> show)
{
    if (!catalogue)
        co_return;
    const QList<CategoryModel> categories = co_await catalogue->getCategories(*context);
    // The widget can be destroyed while the list is being fetched. Its QPointer is null then, and
    // the result is dropped.
    if (widget)
        show(widget, categories);
}

} // namespace

void CategoriesWidget::load()
{
    startAndLogFailure(
        loadInto(this, m_catalogue, &m_context,
            [](CategoriesWidget* widget, const QList<CategoryModel>& categories) { widget->show(categories); }),
        u"the category list"_s);
}

// Replaces whatever was shown, placeholders or earlier tiles, then computes all places before
// asking for tiles. The order matters: showTilesInView reads the places and does nothing until
// m_loaded is set.
void CategoriesWidget::show(const QList<CategoryModel>& categories)
{
    m_categories = categories;
    // Clears the placeholders and the stretch, which has no widget; deleting null does nothing.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Tiles are placed by hand and are not in the layout, so the loop above does not reach them.
    // Both lists are cleared as well, or the next call of showTilesInView would use deleted tiles.
    qDeleteAll(m_tiles);
    qDeleteAll(m_spareTiles);
    m_tiles.clear();
    m_spareTiles.clear();

    // Tiles are made only for the categories in and near view; the others have their places, so
    // the content is as long as all tiles one after the other, each gap apart.
    m_names.clear();
    m_starts.clear();
    m_lengths.clear();
    const bool column = m_form == Form::Column;
    const int spacing = column ? 0 : stripSpacing;
    int start = 0;
    const QFontMetrics stripMetrics(fontOf(18));
    for (const CategoryModel& category : categories) {
        const QString name = decodeHtmlEntities(category.category_name);
        const int length = column ? columnTileHeight : stripTileWidth(stripMetrics, name);
        m_names.append(name);
        m_starts.append(start);
        m_lengths.append(length);
        start += length + spacing;
    }
    // Takes off the gap after the last tile: strip tiles of 148 and 200 start at 0 and 168, start
    // ends at 388, and the extent is 368. An empty list is handled apart, as it would otherwise
    // give -20.
    const int extent = categories.isEmpty() ? 0 : start - spacing;
    if (column)
        m_content->setMinimumHeight(extent);
    else
        m_content->setMinimumWidth(extent);
    m_loaded = true;
    showTilesInView();
    restyle();
    // Sent after the tiles are in place and before the first category's items are requested.
    emit loaded();
    // The first category is chosen once, when the categories arrive.
    if (!categories.isEmpty() && m_catalogue)
        startAndLogFailure(m_catalogue->selectCategoryAndFetchItems(m_context, 0, categories.first().cat_id),
            u"the first category's items"_s);
}

// Works out the range begin to end, end excluded, that touches the view plus its margin, then
// fills it from tiles still in range, spare tiles and new ones, in that order of preference.
// m_tiles comes out sorted by index, which the next call relies on.
void CategoriesWidget::showTilesInView()
{
    if (!m_loaded)
        return;
    const bool column = m_form == Form::Column;
    const QScrollBar* bar = column ? m_scroll->verticalScrollBar() : m_scroll->horizontalScrollBar();
    const int view = column ? m_scroll->viewport()->height() : m_scroll->viewport()->width();
    // A tile's length beyond each side, so that a drag shows no gap before the next tiles are made.
    const int margin = column ? 2 * columnTileHeight : 320;
    const int from = bar->value() - margin;
    const int to = bar->value() + std::max(view, 0) + margin;
    // Finds the first tile starting after from, then steps back one, since the tile before may
    // reach into the range. For a long column with a view of 450 scrolled to 900, from is 810 and
    // to is 1440: the search gives 19, begin becomes 18, and end stops at 33, so 15 tiles are
    // used.
    const auto first = std::upper_bound(m_starts.begin(), m_starts.end(), from) - m_starts.begin();
    qsizetype begin = std::max<qsizetype>(first - 1, 0);
    while (begin < m_starts.size() && m_starts[begin] + m_lengths[begin] < from)
        ++begin;
    qsizetype end = begin;
    while (end < m_starts.size() && m_starts[end] <= to)
        ++end;

    // Sorts the present tiles into those still in range and spares, which are hidden but kept for
    // reuse. kept stays in index order because m_tiles was.
    QList<QAbstractButton*> kept;
    for (QAbstractButton* tile : std::as_const(m_tiles)) {
        const int index = static_cast<CategoryTile*>(tile)->index();
        if (index >= begin && index < end) {
            kept.append(tile);
        } else {
            tile->hide();
            m_spareTiles.append(tile);
        }
    }
    QList<QAbstractButton*> tiles;
    tiles.reserve(end - begin);
    qsizetype next = 0;
    for (qsizetype i = begin; i < end; ++i) {
        // Since kept is in order, comparing its next entry is enough to find a tile already made
        // for i. Such a tile has its name, place and selection and is left as it is.
        if (next < kept.size() && static_cast<CategoryTile*>(kept[next])->index() == i) {
            tiles.append(kept[next++]);
            continue;
        }
        CategoryTile* tile = nullptr;
        if (!m_spareTiles.isEmpty()) {
            tile = static_cast<CategoryTile*>(m_spareTiles.takeLast());
        } else {
            tile = new CategoryTile(column, m_content);
            // The index is read at the click and not captured, because the tile may be bound to
            // another category by then.
            connect(tile, &QPushButton::clicked, this, [this, tile] { tapped(tile->index()); });
        }
        tile->bind(int(i), m_names[i], m_lengths[i]);
        // bind leaves the selection alone, so a reused tile would otherwise keep the highlight of
        // its former category.
        tile->setSelected(m_catalogue && i == m_catalogue->selectedCategoryIndex);
        tile->move(column ? QPoint(0, m_starts[i]) : QPoint(m_starts[i], 0));
        if (column)
            tile->resize(m_content->width(), columnTileHeight);
        // Needed for both kinds: a spare was hidden when it left the range, and a child added to a
        // visible parent stays hidden until shown.
        tile->show();
        tiles.append(tile);
    }
    m_tiles = tiles;
}

bool CategoriesWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The column's tiles are as wide as the content, which follows the width of its view.
    if (watched == m_content && event->type() == QEvent::Resize && m_form == Form::Column)
        for (QAbstractButton* tile : std::as_const(m_tiles))
            tile->resize(m_content->width(), columnTileHeight);
    // A larger view can uncover categories that have no tile yet, and no scroll bar need have
    // moved to report it.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        showTilesInView();
    return QWidget::eventFilter(watched, event);
}

// Only the tiles in range are marked; a spare gets its state when it is bound again. If the
// selected category is out of range, no tile is highlighted.
void CategoriesWidget::restyle()
{
    if (!m_catalogue)
        return;
    for (QAbstractButton* tile : std::as_const(m_tiles)) {
        auto* category = static_cast<CategoryTile*>(tile);
        category->setSelected(category->index() == m_catalogue->selectedCategoryIndex);
    }
}

// Ends a running search before asking for the category's items. The tile is not marked here; that
// follows from the provider's notification. The index is not compared with the selected one, so
// tapping the chosen category requests its items again.
void CategoriesWidget::tapped(int index)
{
    if (!m_catalogue || index < 0 || index >= m_categories.size())
        return;
    if (m_search)
        m_search->stopSearching();
    clearPrimaryFocus();
    AudioFeedback::playButtonSound();
    startAndLogFailure(m_catalogue->selectCategoryAndFetchItems(m_context, index, m_categories[index].cat_id),
        u"a category's items"_s);
}
