#include "view/catalogue/categories_widget.h"

#include "model/html_entities.h"
#include "providers/audio_feedback.h"
#include "providers/cat_item_provider.h"
#include "providers/started_task.h"
#include "providers/search_provider.h"
#include "providers/ui.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/styles.h"
#include "view/catalogue/shimmer.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace {

constexpr int stripHeight = 55;
constexpr int columnTileHeight = 45;

// A tile that draws its name as plain text, elided: server names never go through rich text.
class CategoryTile : public QPushButton
{
public:
    CategoryTile(const QString& name, bool column, QWidget* parent)
        : QPushButton(parent)
        , m_name(name)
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
            const int textWidth = QFontMetrics(fontOf(18)).horizontalAdvance(name);
            setFixedWidth(std::min(textWidth + 48, 320));
        }
        setAccessibleName(name);
    }

    void setSelected(bool selected)
    {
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
            const QFont font = fontOf(15, m_selected ? 700 : 400);
            painter.setFont(font);
            const QRect area = rect().adjusted(10, 2, -6, -2);
            // Up to two lines, the second elided.
            const QFontMetrics metrics(font);
            QString first = m_name;
            QString second;
            if (metrics.horizontalAdvance(m_name) > area.width()) {
                int cut = int(m_name.size());
                while (cut > 1 && metrics.horizontalAdvance(m_name.left(cut)) > area.width())
                    --cut;
                const int blank = int(m_name.left(cut).lastIndexOf(u' '));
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
            painter.drawText(area, Qt::AlignCenter,
                QFontMetrics(font).elidedText(m_name, Qt::ElideRight, area.width()));
        }
    }

private:
    QString m_name;
    bool m_column;
    bool m_selected = false;
};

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
    m_scroll->setWidgetResizable(true);
    m_scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    m_content->setStyleSheet(u"background: transparent;"_s);
    if (form == Form::Strip) {
        setFixedHeight(stripHeight);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_layout = new QHBoxLayout(m_content);
        m_layout->setSpacing(20);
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
    m_layout->addStretch(1);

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
    if (widget)
        show(widget, categories);
}

} // namespace

void CategoriesWidget::load()
{
    startAndLogFailure(loadInto(this, m_catalogue, &m_context,
                      [](CategoriesWidget* widget, const QList<CategoryModel>& categories) { widget->show(categories); }),
        u"the category list"_s);
}

void CategoriesWidget::show(const QList<CategoryModel>& categories)
{
    m_categories = categories;
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_tiles.clear();
    for (qsizetype i = 0; i < categories.size(); ++i) {
        auto* tile = new CategoryTile(decodeHtmlEntities(categories[i].category_name), m_form == Form::Column, m_content);
        connect(tile, &QPushButton::clicked, this, [this, i] { tapped(int(i)); });
        m_layout->addWidget(tile);
        m_tiles.append(tile);
    }
    m_layout->addStretch(1);
    m_loaded = true;
    restyle();
    emit loaded();
    // The first category is chosen once, when the categories arrive.
    if (!categories.isEmpty() && m_catalogue)
        startAndLogFailure(m_catalogue->selectCategoryAndFetchItems(m_context, 0, categories.first().cat_id),
            u"the first category's items"_s);
}

void CategoriesWidget::restyle()
{
    if (!m_catalogue)
        return;
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        static_cast<CategoryTile*>(m_tiles[i])->setSelected(i == m_catalogue->selectedCategoryIndex);
}

void CategoriesWidget::tapped(int index)
{
    if (!m_catalogue || index >= m_categories.size())
        return;
    if (m_search)
        m_search->stopSearching();
    clearPrimaryFocus();
    AudioFeedback::playButtonSound();
    startAndLogFailure(m_catalogue->selectCategoryAndFetchItems(m_context, index, m_categories[index].cat_id),
        u"a category's items"_s);
}
