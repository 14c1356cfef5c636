/*
 * Runs the retail product search and puts what it finds into the cart. The field reports typing,
 * Enter and clearing to the pane, which drives the shared search provider; the provider's change
 * signal then rebuilds the list of results. An item reaches the cart by two ways: a tap on a
 * listed row, or a submitted barcode, which is looked up afresh and must match whole. Both ways
 * end in the same add, which needs an item with a price. Without one the user hears the failure
 * sound, sees a message and the search stops.
 */
#include "view/catalogue/retail_search.h"

#include "data/local_database.h"
#include "providers/audio_feedback.h"
#include "providers/order_provider.h"
#include "providers/product_texts.h"
#include "providers/search_provider.h"
#include "providers/started_task.h"
#include "view/catalogue/catalogue_screens.h"
#include "view/catalogue/my_search_bar.h"
#include "view/catalogue/product_card.h"
#include "view/catalogue/product_photo.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/main_window.h"
#include "view/responsive.h"
#include "view/text_label.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using ProductTexts::PriceLine;
using ProductTexts::Tone;

namespace {

// A missing list of prices and an empty one both count as no price.
bool hasFirstPrice(const ItemModel& item)
{
    return item.prices && !item.prices->isEmpty();
}

// The first price alone decides. It is read only after the check that there is one, so items
// without prices are simply not variable.
bool isVariableItem(const ItemModel& item)
{
    return hasFirstPrice(item) && ProductTexts::isVariablePrice(item.prices->first());
}

} // namespace

// The checkbox and the provider's flag follow each other: a toggle goes to the provider, and the
// provider's change signal sets the box. Typing and clearing are handed on to the search field,
// while Enter is caught here from its line edit.
RetailSearchBar::RetailSearchBar(const CatalogueScreens& screens, std::function<void(const QString&)> onChanged,
    std::function<void(const QString&)> onSubmitted, std::function<void()> onClear, QWidget* parent)
    : QWidget(parent)
    , m_withoutBarcode(new QCheckBox(u"Search without barcode"_s, this))
    , m_field(new MySearchBar(screens.retailSearch.searchTextController, std::move(onChanged), std::move(onClear)))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_withoutBarcode->setObjectName(u"searchWithoutBarcode"_s);
    m_withoutBarcode->setFont(fontOf(16));
    m_withoutBarcode->setFocusPolicy(Qt::NoFocus);
    m_withoutBarcode->setStyleSheet(
        u"QCheckBox::indicator:checked { background: %1; border: 1px solid %1; }"_s.arg(cssColor(cc.primaryColor)));
    RetailSearchProvider& retail = screens.retailSearch;
    m_withoutBarcode->setChecked(retail.searchWithoutBarcode);
    connect(m_withoutBarcode, &QCheckBox::toggled, this,
        [&retail](bool value) { retail.changeSearchWithoutBarcode(value); });
    connect(&retail, &RetailSearchProvider::changed, m_withoutBarcode, [this, &retail] {
        // Setting the box would otherwise emit toggled and send the provider's own change back to
        // it.
        const QSignalBlocker quiet(m_withoutBarcode);
        m_withoutBarcode->setChecked(retail.searchWithoutBarcode);
    });
    layout->addWidget(m_withoutBarcode);
    layout->addWidget(m_field);
    QLineEdit* edit = m_field->lineEdit();
    connect(edit, &QLineEdit::returnPressed, this, [edit, onSubmitted] {
        if (onSubmitted)
            onSubmitted(edit->text());
    });
    // Every stop of the search gives the field the focus back, so the next scan goes into it.
    connect(&retail, &RetailSearchProvider::focusRequested, edit, [edit] { edit->setFocus(); });
}

SearchListItemCard::SearchListItemCard(int index, const ItemModel& item, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"searchListItemCard"_s);
    setCursor(Qt::PointingHandCursor);
    // Even rows are tinted and odd ones white, starting with a tinted row at index 0. The rule
    // selects by name, so the labels and the photo keep their own look.
    setStyleSheet(u"#searchListItemCard { background: %1; }"_s.arg(index % 2 == 0 ? u"#269E9E9E"_s : u"white"_s));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);
    auto* photo = new ProductPhoto(item.photo_url.value_or(QString()), 60, 4, this);
    photo->setFixedWidth(80);
    row->addWidget(photo);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    TextLabel* name = textOf(item.item_name.value_or(QString()), 20, 500, QColor::fromRgba(cc.headingColor));
    name->setObjectName(u"productName"_s);
    name->setMaxLines(2);
    name->setElided(true);
    texts->addWidget(name);
    texts->addSpacing(6);
    const QList<Price> prices = item.prices.value_or(QList<Price>());
    if (!prices.isEmpty()) {
        // Only the first price is shown, so only the first block is asked for; value(0) gives no
        // lines, rather than failing, if there is no block.
        QList<PriceLine> lines = ProductTexts::cardPriceBlocks({prices.first()}).value(0);
        // A price without a discount shows in the primary colour here.
        if (lines.size() == 1)
            lines[0].tone = Tone::Primary;
        for (const PriceLine& line : lines) {
            TextLabel* label = priceLabel(line, 17, Qt::AlignLeft);
            label->setObjectName(u"productPrice"_s);
            texts->addWidget(label);
        }
    }
    row->addLayout(texts, 1);
}

void SearchListItemCard::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // Letting go outside the row cancels the tap. The signal comes last, since what it sets off
    // may rebuild the list this row is in.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

// The callbacks given to the bar capture the pane while it is still being built; they run only on
// later input. The results frame is a child of the pane but in none of its layouts, so it can lie
// over the cart and has to be placed by hand.
RetailSearchPane::RetailSearchPane(const CatalogueScreens& screens, QWidget* parent)
    : QWidget(parent)
    , m_screens(screens)
    , m_bar(new RetailSearchBar(
          screens, [this](const QString& text) { onRetailSearchChanged(text); },
          [this](const QString& text) { onRetailSearchSubmitted(text); }, [this] { onRetailSearchCleared(); }))
    , m_cartRegion(new QWidget)
    , m_results(new QFrame(this))
    , m_rowsLayout(nullptr)
{
    setObjectName(u"retailSearchPane"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    layout->addWidget(m_bar);
    m_cartRegion->setObjectName(u"retailCart"_s);
    layout->addWidget(m_cartRegion, 1);

    // The list drops down over the top of the cart.
    m_results->setObjectName(u"retailResults"_s);
    m_results->setStyleSheet(u"#retailResults { background: #269E9E9E; border-radius: 4px; }"_s);
    auto* frame = new QVBoxLayout(m_results);
    frame->setContentsMargins(6, 6, 6, 6);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    setBackgroundColor(list, Qt::white);
    m_rowsLayout = new QVBoxLayout(list);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // This stretch stays the last entry of the layout and keeps a short list at the top.
    m_rowsLayout->addStretch(1);
    scroll->setWidget(list);
    frame->addWidget(scroll);
    m_results->hide();

    connect(&screens.retailSearch, &RetailSearchProvider::changed, this, &RetailSearchPane::rebuild);
    // The provider outlives a pane's construction and may already hold a search, so its present
    // state is shown without waiting for a change.
    rebuild();
}

void RetailSearchPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeResults();
}

// The width is half the screen less 60, but at least 200: a screen of 1200 gives 540, and one
// narrower than 520 gives 200. The height is fixed and longer lists scroll. It runs at each resize
// and again when results show, because the bar's place may have changed in between.
void RetailSearchPane::placeResults()
{
    // Just under the field, over the top of the cart.
    const int width = std::max(200, int(screenWidth(this) / 2 - 60));
    m_results->setGeometry(m_bar->x(), m_bar->geometry().bottom() + 4, width, 200);
    m_results->raise();
}

void RetailSearchPane::rebuild()
{
    // A rebuild can be set off by a tap on one of these rows, which is then still in its mouse
    // handler; deleting it at once would destroy it under that handler.
    for (SearchListItemCard* row : m_rows)
        row->deleteLater();
    m_rows.clear();
    const RetailSearchProvider& retail = m_screens.retailSearch;
    // Barcode mode never shows the list: a scan adds at once.
    const bool shown = retail.isSearching && !retail.searchedItems.isEmpty() && retail.searchWithoutBarcode;
    if (shown) {
        for (qsizetype i = 0; i < retail.searchedItems.size(); ++i) {
            // Each row's handler keeps its own copy, so a tap gives the item the row shows even
            // after the provider's results have been replaced.
            const ItemModel item = retail.searchedItems[i];
            auto* row = new SearchListItemCard(int(i), item);
            connect(row, &SearchListItemCard::tapped, this, [this, item] { onSearchResultTapped(item); });
            // New rows go in before the closing stretch: the first at place 0, when the stretch is
            // alone, the second at place 1.
            m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
            m_rows.append(row);
        }
        placeResults();
    }
    m_results->setVisible(shown);
}

// An emptied field ends the search rather than looking for an empty text.
void RetailSearchPane::onRetailSearchChanged(const QString& text)
{
    RetailSearchProvider& retail = m_screens.retailSearch;
    if (text.isEmpty())
        retail.stopSearching();
    else
        startAndLogFailure(retail.searchItems(text), u"a retail search"_s);
}

void RetailSearchPane::onRetailSearchCleared()
{
    AudioFeedback::playButtonSound();
    m_screens.retailSearch.stopSearching();
    m_screens.retailSearch.searchTextController.clear();
}

void RetailSearchPane::onRetailSearchSubmitted(const QString& text)
{
    RetailSearchProvider& retail = m_screens.retailSearch;
    // Enter adds nothing in text mode.
    if (text.isEmpty() || retail.searchWithoutBarcode) {
        retail.stopSearching();
        return;
    }
    startAndLogFailure(submitBarcode(this, text), u"a barcode submit"_s);
}

// The caller returns while the lookup is still waiting, so the text is taken by value and lives in
// the coroutine. The pane is held by a guarded pointer, which becomes null if the pane is
// destroyed meanwhile.
QCoro::Task<void> RetailSearchPane::submitBarcode(QPointer<RetailSearchPane> self, QString text)
{
    // The code as submitted is looked up again, so neither the results of an earlier keystroke nor blanks
    // around the code decide what goes into the cart.
    const QString typed = text.trimmed();
    const ItemMatches found = co_await LocalDatabase::getFilteredItemsFromBox(typed, true);
    // Nothing is added or reported once the pane is gone; members may be used only after this
    // check.
    if (!self)
        co_return;
    // Case is ignored but the whole code must match: " abc1 " finds the barcode ABC1, not ABC12.
    // An item without a barcode compares as an empty text, so a submission of blanks would match
    // it; the check for an empty code below prevents that.
    const QString lowered = typed.toLower();
    const auto match = std::find_if(found.cbegin(), found.cend(),
        [&](const ItemModel& item) { return item.barcode.value_or(QString()).toLower() == lowered; });
    // The item whose barcode matched goes in, not merely the first result (another item whose barcode only
    // contains the code can come first). An item without a price has nothing the add could send: it counts
    // as not found.
    if (!lowered.isEmpty() && match != found.cend() && !match->item_id.value_or(QString()).isEmpty()
        && hasFirstPrice(*match)) {
        self->add(*match);
        co_return;
    }
    AudioFeedback::playFailureSound();
    self->m_screens.window.showMsg(productNotFound);
    self->m_screens.retailSearch.stopSearching();
}

// A listed item can lack a price, as the list does not filter by it. Such a tap ends like a
// barcode that was not found.
void RetailSearchPane::onSearchResultTapped(const ItemModel& item)
{
    AudioFeedback::playButtonSound();
    if (hasFirstPrice(item)) {
        add(item);
        return;
    }
    AudioFeedback::playFailureSound();
    m_screens.window.showMsg(productNotFound);
    m_screens.retailSearch.stopSearching();
}

// Callers check for a price first. The first price then picks the order's call: one for variable
// prices, one for the rest. The add is started, not awaited, so this returns before its outcome is
// known.
void RetailSearchPane::add(const ItemModel& item)
{
    OrderProvider& order = m_screens.order;
    MainWindow& window = m_screens.window;
    const QString catId = item.cat_id.value_or(QString());
    const QString itemId = item.item_id.value_or(QString());
    if (isVariableItem(item))
        startAndLogFailure(
            order.retailAddToCartVariablePriceItem(catId, window, window, item, itemId), u"a retail add"_s);
    else
        startAndLogFailure(order.retailAddToCart(catId, window, window, item, itemId), u"a retail add"_s);
}
