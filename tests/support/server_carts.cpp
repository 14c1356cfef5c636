/*
 * Builds cart lines from a few varying values and places them in the fake merchant's carts. The
 * line builders return plain values that a test can still change, while seedServerCart returns a
 * reference into the merchant, so later changes through it reach the server's cart.
 */
#include "support/server_carts.h"

using namespace Qt::StringLiterals;

FakeCartLine deliLine(const QString& row, const QString& itemId, const QString& name, qint64 qty, double price)
{
    FakeCartLine line;
    line.rowId = row;
    line.itemId = itemId;
    line.categoryId = u"6"_s;
    line.categoryName = u"Deli"_s;
    line.name = name;
    line.qty = qty;
    line.normalPrice = price;
    line.discountedPrice = price;
    line.discount = u"0"_s;
    return line;
}

FakeCartLine coffeeLine(const QString& row, const QString& itemId, const QString& name, qint64 qty, double price)
{
    // Starts as a deli line, so price and discount rules are shared; category and size are then
    // overwritten.
    FakeCartLine line = deliLine(row, itemId, name, qty, price);
    line.categoryId = u"3"_s;
    line.categoryName = u"Coffee"_s;
    line.sizeWords = u"Large"_s;
    line.sizeId = 2;
    return line;
}

FakeCart& seedServerCart(
    FakeMerchant& merchant, const FakeCartKey& key, const QString& createdBy, QList<FakeCartLine> lines)
{
    // Creates the cart when the key is new; otherwise its lines are replaced and fields not set
    // below stay.
    FakeCart& cart = merchant.carts[key];
    cart.lines = std::move(lines);
    // Counted from cart.lines, since lines has been moved from: three lines give 3, whatever their
    // rowId.
    cart.nextRow = cart.lines.size();
    cart.createdBy = createdBy;
    cart.dateModified = merchant.cartDate;
    return cart;
}
