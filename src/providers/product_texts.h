#pragma once

// The rules by which the menu screens word and place what the catalogue holds: price lines of the
// product cards and the one-tap list, the grid's cells, the size, variable-price and add-button
// labels of the product details, and the kinds of add-on groups with their limits and subtitles.
// Texts from the server are decoded here where they are shown decoded.

#include "model/catalogue_records.h"

#include <QList>
#include <QString>

namespace ProductTexts {

// How a price line is drawn.
enum class Tone { Value, Struck, Danger, Primary };

struct PriceLine
{
    QString text;
    Tone tone = Tone::Value;

    friend bool operator==(const PriceLine&, const PriceLine&) = default;
};

// A size sold by a typed quantity: its variableprice is neither "" nor "0".
bool isVariablePrice(const Price& price);

// One line of a card: size + " " + P, or P + " per " + variableprice + " " + size for a variable
// size, decoded; P is "0.0" when the field is absent.
QString cardLineText(const Price& price, const std::optional<QString>& field);
// At most four blocks, one per price: a price whose discount_price is 0 gives one line of its
// formatted_price; any other (none included) its formatted_price struck, then its discounted one in red.
QList<QList<PriceLine>> cardPriceBlocks(const QList<Price>& prices);

// The grid's cells: the search results or the items once known, else six placeholders.
int gridCellCount(bool itemsEmpty, bool isItemListEmpty, bool isSearching, int searchedCount, int itemCount);
bool cellIsPlaceholder(
    bool itemsEmpty, bool isItemListEmpty, const QString& searchText, bool isSearching, bool searchedEmpty);
// The category a tapped product is opened with: its own while searching, else the selected one.
QString tapCatId(bool isSearching, const ItemModel& item, const QString& selectedCategoryId);

// The one-tap list's "From" price: the cheapest by the rule of the list (ties go to the later one).
Price cheapestPrice(const QList<Price>& prices);
// "From " + the price text (+ " per " + variableprice + " " + size for a variable size); red when
// the price has a discount price that is not 0.
PriceLine maxPriceLine(const Price& price);
// "No items" replaces the list only when neither the category nor the search has items.
bool showNoItems(bool itemsEmpty, bool searchedEmpty);

// The product details. An item without prices, or whose first price is variable, is sold by quantity.
bool isVariable(const ItemDetailsModel& details);
// A price text that begins, decoded, with something other than a digit, a point or a sign of the
// number brings its own currency sign (merchant servers write "&#36;13.50" for a discounted size).
bool carriesCurrencySign(const QString& priceText);
// The price text with the currency sign in front, unless the text brings its own: one sign either way.
QString signedPrice(const QString& sign, const QString& priceText);
// sign + P + " per " + variableprice + size (no blank between), decoded; one sign when P brings its own.
QString variableLabel(const QString& sign, const std::optional<Price>& firstPrice);
// "Add to order - " + sign + the amount with two decimals.
QString addLabel(const QString& sign, double cartItemPrice);
// The size tile's price text: formatted_price when discount_price is 0, else the discounted one.
std::optional<QString> sizePriceText(const Price& price);
// The size tile's label, dealLabel of its size and price text.
QString sizeLabel(const QString& sign, const Price& price);
// size + " " + sign + price text (one sign when the text brings its own), as stored and compared
// (not decoded). The one-tap add labels the size it selects the same way.
QString dealLabel(const QString& sign, const QString& size, const QString& priceText);

enum class GroupKind { Single, Custom, Multiple, Other };
GroupKind groupKind(const AddonItem& group);
// How many choices the group takes at once.
int groupMax(const AddonItem& group);
bool isCompulsory(const AddonItem& group);
QString getTheSubTitle(const AddonItem& group);

// A quantity typed for a variable-priced item: a plain decimal (blanks around it allowed), else nothing.
std::optional<double> plainQuantity(const QString& text);
// A quantity the add takes: a plain decimal above 0.
enum class QuantityCheck { Valid, Empty, Malformed };
QuantityCheck checkQuantity(const QString& text);

inline const QString enterValidQuantity = QStringLiteral("Please enter a valid quantity");
inline const QString enterValidNumber = QStringLiteral("Please enter a valid number format quantity");
inline const QString selectCookingReference = QStringLiteral("Please select a cooking reference");
inline const QString selectMandatoryAddons
    = QStringLiteral("Please select all the addons that are marked \"Mandatory\"");

} // namespace ProductTexts
