#pragma once

// The tiles the menu lists its items with: the grid's card (desktop and phone forms) and the one-tap
// list's row of two halves, name and "From" price. A tap anywhere on one emits tapped(). A tile can be
// given another item, so a list reuses its tiles as it scrolls.

#include "model/catalogue_records.h"
#include "providers/product_texts.h"

#include <QFrame>

#include <optional>

class ProductPhoto;
class QVBoxLayout;
class TextItem;
class TextLabel;

// One line of a price, one line high and cut with an ellipsis: struck, red or in the value or
// primary colour by its tone.
TextLabel* priceLabel(const ProductTexts::PriceLine& line, int pixelSize, Qt::Alignment align);
// Makes label show line as priceLabel() would.
void setPriceLine(TextLabel* label, const ProductTexts::PriceLine& line, Qt::Alignment align);

class ProductCard : public QFrame
{
    Q_OBJECT

public:
    static constexpr int desktopHeight = 310;
    static constexpr int phoneHeight = 300;

    ProductCard(const ItemModel& item, bool phone, QWidget* parent = nullptr);

    void setItem(const ItemModel& item);
    ProductPhoto* photo() const { return m_photo; }
    // The texts the card draws: the name, and each price line shown.
    const TextItem& name() const { return *m_name; }
    QList<const TextItem*> shownPrices() const;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const bool m_phone;
    ProductPhoto* m_photo;
    // The texts are drawn by the card itself: a card is made for every item scrolled into view,
    // and a label widget per text was most of its making and of its first layout.
    TextItem* m_name;
    QVBoxLayout* m_texts;
    // One per price line shown; those past the item's lines are hidden until another item needs them.
    QList<TextItem*> m_prices;
};

class MaxProductRow : public QFrame
{
    Q_OBJECT

public:
    MaxProductRow(const ItemModel& item, bool highlighted, QWidget* parent = nullptr);

    void setItem(const ItemModel& item, bool highlighted);
    TextLabel* name() const { return m_name; }

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHighlighted(bool highlighted);

    std::optional<bool> m_highlighted;
    TextLabel* m_name;
    TextLabel* m_price;
};
