#pragma once

// The tiles the menu lists its items with: the grid's card (desktop and phone forms) and the one-tap
// list's row of two halves, name and "From" price. A tap anywhere on one emits tapped().

#include "model/catalogue_records.h"
#include "providers/product_texts.h"

#include <QFrame>

class ProductPhoto;
class TextLabel;

// One line of a price, one line high and cut with an ellipsis: struck, red or in the value or
// primary colour by its tone.
TextLabel* priceLabel(const ProductTexts::PriceLine& line, int pixelSize, Qt::Alignment align);

class ProductCard : public QFrame
{
    Q_OBJECT

public:
    static constexpr int desktopHeight = 310;
    static constexpr int phoneHeight = 300;

    ProductCard(const ItemModel& item, bool phone, QWidget* parent = nullptr);

    ProductPhoto* photo() const { return m_photo; }

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ProductPhoto* m_photo;
};

class MaxProductRow : public QFrame
{
    Q_OBJECT

public:
    MaxProductRow(const ItemModel& item, bool highlighted, QWidget* parent = nullptr);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
