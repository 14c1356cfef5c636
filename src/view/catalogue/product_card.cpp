/*
 * Builds and refreshes the menu's tiles from an ItemModel: both constructors lay out empty texts
 * and finish in setItem(), the same path that later gives a tile another item. ProductCard places
 * TextItem objects in a layout and draws them itself in paintEvent(), while MaxProductRow uses
 * TextLabel widgets filled through priceLabel() and setPriceLine(). ProductTexts supplies the
 * wording and tone of each price line; the code here turns a tone into a colour and a strike-out.
 */
#include "view/catalogue/product_card.h"

#include "providers/product_texts.h"
#include "view/catalogue/product_photo.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/text_label.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using ProductTexts::PriceLine;
using ProductTexts::Tone;

namespace {

// Value and Struck both leave the switch by break and share the value colour, so a struck price
// differs only by its line through.
QColor toneColor(Tone tone)
{
    switch (tone) {
    case Tone::Danger:
        return QColor::fromRgba(cc.dangerColor);
    case Tone::Primary:
        return QColor::fromRgba(cc.primaryColor);
    case Tone::Value:
    case Tone::Struck:
        break;
    }
    return QColor::fromRgba(cc.valueColor);
}

// The font of a price line's tone: struck through for a struck price.
QFont priceFont(QFont font, Tone tone)
{
    font.setStrikeOut(tone == Tone::Struck);
    return font;
}

} // namespace

TextLabel* priceLabel(const PriceLine& line, int pixelSize, Qt::Alignment align)
{
    TextLabel* label = textOf(QString(), pixelSize, 400, toneColor(line.tone));
    label->setMaxLines(1);
    label->setElided(true);
    setPriceLine(label, line, align);
    return label;
}

void setPriceLine(TextLabel* label, const PriceLine& line, Qt::Alignment align)
{
    label->setText(line.text);
    // Font and colour are set only when they change: each change restyles the label.
    if (const QFont font = priceFont(label->font(), line.tone); font != label->font())
        label->setFont(font);
    if (label->palette().color(QPalette::WindowText) != toneColor(line.tone))
        setTextColor(label, toneColor(line.tone));
    label->setAlignment(align);
}

ProductCard::ProductCard(const ItemModel& item, bool phone, QWidget* parent)
    : QFrame(parent)
    , m_phone(phone)
    , m_photo(new ProductPhoto(item.photo_url.value_or(QString()), phone ? 170 : 150, phone ? 0 : 8, this))
{
    setObjectName(u"productCard"_s);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(phone ? phoneHeight : desktopHeight);
    setStyleSheet(u"#productCard { background: white; border: 1px solid %1; border-radius: %2px; }"_s.arg(
        cssColor(cc.borderColor), phone ? u"0"_s : u"8"_s));

    auto* layout = new QVBoxLayout(this);
    // The 1 pixel at the left, top and right keeps the photo off the border that the style sheet
    // draws.
    layout->setContentsMargins(1, 1, 1, 8);
    layout->setSpacing(0);
    layout->addWidget(m_photo);
    layout->addSpacing(8);

    m_texts = new QVBoxLayout;
    m_texts->setContentsMargins(10, 0, 10, 0);
    m_texts->setSpacing(0);
    // Item names are shown as stored, not decoded.
    m_name = new TextItem(this);
    m_name->setFont(fontOf(phone ? 18 : 20, phone ? 500 : 600));
    m_name->setColor(QColor::fromRgba(cc.headingColor));
    m_name->setMaxLines(2);
    m_name->setElided(true);
    m_name->setTextAlignment(phone ? Qt::AlignLeft : Qt::AlignHCenter);
    m_texts->addItem(m_name);
    m_texts->addSpacing(phone ? 9 : 3);
    // This stretch must stay last: it takes the spare height below the prices, and setItem()
    // inserts new price lines just before it.
    m_texts->addStretch(1);
    layout->addLayout(m_texts, 1);
    // Comes last, because setItem() needs the photo, the name and the closing stretch of m_texts
    // to exist.
    setItem(item);
}

// m_prices is a pool that grows and does not shrink. After an item with three lines, an item with
// one line reuses entry 0 and hides entries 1 and 2; a following item with four lines shows those
// three again and makes one more. A missing photo, name or price list counts as empty.
void ProductCard::setItem(const ItemModel& item)
{
    m_photo->setUrl(item.photo_url.value_or(QString()));
    m_name->setText(item.item_name.value_or(QString()));
    qsizetype shown = 0;
    for (const QList<PriceLine>& block : ProductTexts::cardPriceBlocks(item.prices.value_or(QList<Price>()))) {
        // Taken by value, since the phone form trims the text.
        for (PriceLine line : block) {
            if (m_phone)
                line.text = line.text.trimmed();
            if (shown == m_prices.size()) {
                auto* price = new TextItem(this);
                price->setFont(fontOf(17, 400));
                price->setMaxLines(1);
                price->setElided(true);
                price->setTextAlignment(m_phone ? Qt::AlignLeft : Qt::AlignHCenter);
                // Before the closing stretch.
                m_texts->insertItem(m_texts->count() - 1, price);
                m_prices.append(price);
            }
            TextItem* price = m_prices[shown];
            price->setText(line.text);
            // Starting from the item's own font keeps its size and weight. The strike-out has to
            // be set in both directions, because a reused line may have been struck for the former
            // item.
            price->setFont(priceFont(price->font(), line.tone));
            price->setColor(toneColor(line.tone));
            price->setVisible(true);
            ++shown;
        }
    }
    for (qsizetype i = shown; i < m_prices.size(); ++i)
        m_prices[i]->setVisible(false);
    // The texts' measures may have changed with them.
    m_texts->invalidate();
}

QList<const TextItem*> ProductCard::shownPrices() const
{
    QList<const TextItem*> shown;
    for (const TextItem* price : m_prices)
        if (price->isVisible())
            shown.append(price);
    return shown;
}

void ProductCard::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    m_name->draw(painter);
    for (const TextItem* price : std::as_const(m_prices))
        price->draw(painter);
}

// Qt keeps sending the mouse to the widget that was pressed, so the release can lie outside it;
// such a release is not a tap. The signal goes out before the base class gets the event, so a
// directly connected slot must not delete the tile on the spot.
void ProductCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QFrame::mouseReleaseEvent(event);
}

MaxProductRow::MaxProductRow(const ItemModel& item, bool highlighted, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"maxProductRow"_s);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_name = textOf(QString(), 15, 600, QColor::fromRgba(cc.headingColor));
    m_name->setObjectName(u"productName"_s);
    m_name->setMaxLines(2);
    m_name->setElided(true);
    m_name->setContentsMargins(10, 5, 0, 5);
    layout->addWidget(m_name, 1);

    m_price = priceLabel(PriceLine(), 12, Qt::AlignLeft | Qt::AlignVCenter);
    m_price->setObjectName(u"productPrice"_s);
    m_price->setContentsMargins(10, 5, 0, 5);
    layout->addWidget(m_price, 1);
    setItem(item, highlighted);
}

// An item without prices keeps the default PriceLine, so cheapestPrice() is not asked about an
// empty list.
void MaxProductRow::setItem(const ItemModel& item, bool highlighted)
{
    setHighlighted(highlighted);
    m_name->setText(item.item_name.value_or(QString()));
    const QList<Price> prices = item.prices.value_or(QList<Price>());
    PriceLine line;
    if (!prices.isEmpty())
        line = ProductTexts::maxPriceLine(ProductTexts::cheapestPrice(prices));
    setPriceLine(m_price, line, Qt::AlignLeft | Qt::AlignVCenter);
}

// m_highlighted starts without a value, so the first call differs from both true and false and
// sets the style sheet. Later calls with the same value return early and spare the restyling.
void MaxProductRow::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    setStyleSheet(u"#maxProductRow { background: %1; border: 1px solid %2; }"_s.arg(
        highlighted ? cssColor(cc.primaryColor) : u"white"_s, cssColor(cc.borderColor)));
}

void MaxProductRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QFrame::mouseReleaseEvent(event);
}
