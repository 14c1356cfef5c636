/*
 * Turns catalogue records and typed text into the wording and choices the menu screens show. The
 * functions work from their arguments alone, so they can be called in any order. Card prices pass
 * through cardLineText, while the size and variable labels pass through signedPrice, which keeps a
 * price to one currency sign. Optional fields get a fallback before use, and absent, empty and "0"
 * are often different cases.
 */
#include "providers/product_texts.h"

#include "model/html_entities.h"
#include "model/number_text.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace ProductTexts {

bool isVariablePrice(const Price& price)
{
    // An absent variableprice becomes "0" and so means a fixed size. The test is on text, not on a
    // number, so "0.00" counts as variable.
    const QString value = price.variableprice.value_or(u"0"_s);
    return !value.isEmpty() && value != u"0";
}

QString cardLineText(const Price& price, const std::optional<QString>& field)
{
    // The fallback covers only an absent field; an empty one stays empty. With amount "5.00", size
    // "kg" and variableprice "1" the line reads "5.00 per 1 kg"; with variableprice "0" it reads
    // "kg 5.00".
    const QString amount = field.value_or(u"0.0"_s);
    const QString size = price.size.value_or(QString());
    const QString text = isVariablePrice(price)
        ? QString(amount + u" per "_s + price.variableprice.value_or(QString()) + u' ' + size)
        : QString(size + u' ' + amount);
    return decodeHtmlEntities(text);
}

QList<QList<PriceLine>> cardPriceBlocks(const QList<Price>& prices)
{
    QList<QList<PriceLine>> blocks;
    for (const Price& price : prices.first(std::min<qsizetype>(prices.size(), 4))) {
        // The optional is tested before it is read, so an absent discount_price takes the two-line
        // branch, unlike in maxPriceLine, where absent counts as 0.
        if (price.discount_price && *price.discount_price == 0)
            blocks.append({{cardLineText(price, price.formatted_price), Tone::Value}});
        else
            blocks.append({{cardLineText(price, price.formatted_price), Tone::Struck},
                {cardLineText(price, price.formatted_discount_price), Tone::Danger}});
    }
    return blocks;
}

int gridCellCount(bool itemsEmpty, bool isItemListEmpty, bool isSearching, int searchedCount, int itemCount)
{
    // Six is returned only while there are no items and isItemListEmpty does not confirm that
    // there are none; cellIsPlaceholder begins with the same condition, so the two must change
    // together.
    if (!itemsEmpty || isItemListEmpty)
        return isSearching ? searchedCount : itemCount;
    return 6;
}

bool cellIsPlaceholder(
    bool itemsEmpty, bool isItemListEmpty, const QString& searchText, bool isSearching, bool searchedEmpty)
{
    return (itemsEmpty && !isItemListEmpty) || (!searchText.isEmpty() && isSearching && searchedEmpty);
}

QString tapCatId(bool isSearching, const ItemModel& item, const QString& selectedCategoryId)
{
    return isSearching ? item.cat_id.value_or(QString()) : selectedCategoryId;
}

Price cheapestPrice(const QList<Price>& prices)
{
    if (prices.isEmpty())
        return Price {};
    Price cheapest = prices.first();
    for (const Price& next : prices.mid(1)) {
        // The price held so far decides what is compared: with no discount on it, the price texts,
        // otherwise the discounts. Undiscounted "5.00", "4.00", "6.00" goes to "4.00", which then
        // stays because 4 < 6.
        const double basis = cheapest.discount_price.value_or(0);
        // The one so far stays only when it is strictly lower, so a tie goes to the later price.
        const bool stays = basis == 0
            ? decimalOrZero(cheapest.price.value_or(u"0.0"_s)) < decimalOrZero(next.price.value_or(u"0.0"_s))
            : basis < next.discount_price.value_or(0);
        if (!stays)
            cheapest = next;
    }
    return cheapest;
}

PriceLine maxPriceLine(const Price& price)
{
    const bool discounted = price.discount_price.value_or(0) != 0;
    QString text = u"From "_s
        + (discounted ? price.formatted_discount_price : price.formatted_price).value_or(u"0.0"_s);
    if (isVariablePrice(price))
        text += u" per "_s + price.variableprice.value_or(QString()) + u' ' + price.size.value_or(QString());
    return {decodeHtmlEntities(text), discounted ? Tone::Danger : Tone::Value};
}

bool showNoItems(bool itemsEmpty, bool searchedEmpty)
{
    return itemsEmpty && searchedEmpty;
}

bool isVariable(const ItemDetailsModel& details)
{
    if (!details.prices || details.prices->isEmpty())
        return true;
    return isVariablePrice(details.prices->first());
}

bool carriesCurrencySign(const QString& priceText)
{
    const QString shown = decodeHtmlEntities(priceText).trimmed();
    if (shown.isEmpty())
        return false;
    const QChar first = shown.front();
    return !first.isDigit() && first != u'.' && first != u'-' && first != u'+';
}

QString signedPrice(const QString& sign, const QString& priceText)
{
    return carriesCurrencySign(priceText) ? priceText : QString(sign + priceText);
}

QString variableLabel(const QString& sign, const std::optional<Price>& firstPrice)
{
    // isVariable also holds for an item without prices, so a label can be needed with no price at
    // hand; it then shows the sign and " per " alone.
    if (!firstPrice)
        return decodeHtmlEntities(QString(sign + u" per "_s));
    const Price& price = *firstPrice;
    const bool plain = price.discount_price && *price.discount_price == 0;
    const QString amount = (plain ? price.formatted_price : price.formatted_discount_price).value_or(QString());
    return decodeHtmlEntities(QString(signedPrice(sign, amount) + u" per "_s + price.variableprice.value_or(QString())
        + price.size.value_or(QString())));
}

QString addLabel(const QString& sign, double cartItemPrice)
{
    // Choices added and taken off again can leave a sum a hair below 0, which would read "-0.00".
    const double amount = std::abs(cartItemPrice) < 0.005 ? 0.0 : cartItemPrice;
    return u"Add to order - "_s + sign + QString::number(amount, 'f', 2);
}

std::optional<QString> sizePriceText(const Price& price)
{
    if (price.discount_price && *price.discount_price == 0)
        return price.formatted_price;
    return price.formatted_discount_price;
}

QString sizeLabel(const QString& sign, const Price& price)
{
    return dealLabel(sign, price.size.value_or(QString()), sizePriceText(price).value_or(QString()));
}

QString dealLabel(const QString& sign, const QString& size, const QString& priceText)
{
    return size + u' ' + signedPrice(sign, priceText);
}

GroupKind groupKind(const AddonItem& group)
{
    const QString kind = group.multi_option.value_or(QString());
    // A custom group limited to "1" is a single choice, so this test must come before the plain
    // custom one, which would catch it too.
    if (kind == u"one" || (kind == u"custom" && group.multi_option_val.value_or(QString()) == u"1"))
        return GroupKind::Single;
    if (kind == u"custom")
        return GroupKind::Custom;
    if (kind == u"multiple")
        return GroupKind::Multiple;
    return GroupKind::Other;
}

int groupMax(const AddonItem& group)
{
    switch (groupKind(group)) {
    case GroupKind::Single:
        return 1;
    case GroupKind::Custom: {
        bool ok = false;
        const int most = group.multi_option_val.value_or(u"1"_s).toInt(&ok);
        // A count that is absent, empty or not an integer falls back to 1, and "3" gives 3; a
        // parsed 0 or negative number is returned unchanged.
        return ok ? most : 1;
    }
    case GroupKind::Multiple:
    case GroupKind::Other:
        break;
    }
    return int(group.sub_item.value_or(QList<SubItem>()).size());
}

bool isCompulsory(const AddonItem& group)
{
    return group.require_addons.value_or(QString()) == u"2";
}

QString getTheSubTitle(const AddonItem& group)
{
    const QString required = group.require_addons.value_or(QString());
    // Read raw, not through groupKind, so a custom group with count "1" keeps the custom wording
    // although groupKind calls it Single.
    const QString kind = group.multi_option.value_or(QString());
    // An absent count shows as nothing rather than "null".
    const QString n = group.multi_option_val.value_or(QString());
    if (required.isEmpty()) {
        if (kind == u"multiple")
            return u"Choose any options"_s;
        if (kind == u"custom")
            return u"Choose any "_s + n + u" options"_s;
    } else if (required == u"2") {
        if (kind == u"one")
            return u"Choose any 1"_s;
        if (kind == u"multiple")
            return u"Choose at least 1 and more"_s;
        if (kind == u"custom")
            return u"Choose at least 1 and up to "_s + n + u" options"_s;
    }
    return u"Choose any option"_s;
}

std::optional<double> plainQuantity(const QString& text)
{
    // Only plain decimals: exponents, "NaN" and "Infinity" would reach the server as prices.
    static const QRegularExpression plain(u"^\\d+(\\.\\d+)?$"_s);
    const QString trimmed = text.trimmed();
    // Digits are needed on both sides of a point, so "1.5" passes while ".5", "5." and "-1" give
    // nothing; a caller never gets a negative quantity.
    if (!plain.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toDouble();
}

QuantityCheck checkQuantity(const QString& text)
{
    if (text.trimmed().isEmpty())
        return QuantityCheck::Empty;
    const std::optional<double> quantity = plainQuantity(text);
    if (!quantity)
        return QuantityCheck::Malformed;
    // A well-formed 0 is reported as Empty, like a blank field, while "abc" has already been
    // answered as Malformed.
    return *quantity > 0 ? QuantityCheck::Valid : QuantityCheck::Empty;
}

} // namespace ProductTexts
