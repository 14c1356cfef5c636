#include "view/catalogue/product_card.h"

#include "providers/product_texts.h"
#include "view/catalogue/product_photo.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/text_label.h"

#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using ProductTexts::PriceLine;
using ProductTexts::Tone;

namespace {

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

} // namespace

TextLabel* priceLabel(const PriceLine& line, int pixelSize, Qt::Alignment align)
{
    TextLabel* label = textOf(line.text, pixelSize, 400, toneColor(line.tone));
    QFont font = label->font();
    font.setStrikeOut(line.tone == Tone::Struck);
    label->setFont(font);
    label->setMaxLines(1);
    label->setElided(true);
    label->setAlignment(align);
    return label;
}

ProductCard::ProductCard(const ItemModel& item, bool phone, QWidget* parent)
    : QFrame(parent)
    , m_photo(new ProductPhoto(item.photo_url.value_or(QString()), phone ? 170 : 150, phone ? 0 : 8, this))
{
    setObjectName(u"productCard"_s);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(phone ? phoneHeight : desktopHeight);
    setStyleSheet(u"#productCard { background: white; border: 1px solid %1; border-radius: %2px; }"_s.arg(
        cssColor(cc.borderColor), phone ? u"0"_s : u"8"_s));
    const Qt::Alignment align = phone ? Qt::AlignLeft : Qt::AlignHCenter;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 8);
    layout->setSpacing(0);
    layout->addWidget(m_photo);
    layout->addSpacing(8);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(10, 0, 10, 0);
    texts->setSpacing(0);
    // Item names are shown as stored, not decoded.
    TextLabel* name = textOf(
        item.item_name.value_or(QString()), phone ? 18 : 20, phone ? 500 : 600, QColor::fromRgba(cc.headingColor));
    name->setObjectName(u"productName"_s);
    name->setMaxLines(2);
    name->setElided(true);
    name->setAlignment(align);
    texts->addWidget(name);
    texts->addSpacing(phone ? 9 : 3);
    for (const QList<PriceLine>& block : ProductTexts::cardPriceBlocks(item.prices.value_or(QList<Price>()))) {
        for (PriceLine line : block) {
            if (phone)
                line.text = line.text.trimmed();
            texts->addWidget(priceLabel(line, 17, align));
        }
    }
    texts->addStretch(1);
    layout->addLayout(texts, 1);
}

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
    setStyleSheet(u"#maxProductRow { background: %1; border: 1px solid %2; }"_s.arg(
        highlighted ? cssColor(cc.primaryColor) : u"white"_s, cssColor(cc.borderColor)));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TextLabel* name = textOf(item.item_name.value_or(QString()), 15, 600, QColor::fromRgba(cc.headingColor));
    name->setObjectName(u"productName"_s);
    name->setMaxLines(2);
    name->setElided(true);
    name->setContentsMargins(10, 5, 0, 5);
    layout->addWidget(name, 1);

    const QList<Price> prices = item.prices.value_or(QList<Price>());
    PriceLine line;
    if (!prices.isEmpty())
        line = ProductTexts::maxPriceLine(ProductTexts::cheapestPrice(prices));
    TextLabel* price = priceLabel(line, 12, Qt::AlignLeft | Qt::AlignVCenter);
    price->setObjectName(u"productPrice"_s);
    price->setContentsMargins(10, 5, 0, 5);
    layout->addWidget(price, 1);
}

void MaxProductRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QFrame::mouseReleaseEvent(event);
}
