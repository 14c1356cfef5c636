/*
 * Turns an opened order into the texts and widgets of its lines and totals. The constructor walks
 * the cart lines of order.data and pairs each by index with an entry of order_details, which
 * supplies the name and the cooking reference; then it appends the rows from totalRows(). The
 * functions in orderdetails only read the records and return texts, which the widget helpers above
 * them put into labels. Everything is built once, so a changed order needs a new
 * OrderDetailsItems.
 */
#include "view/orders/order_details_items.h"

#include "model/html_entities.h"
#include "model/json.h"
#include "model/number_text.h"
#include "providers/all_orders_provider.h"
#include "view/common_helper.h"
#include "view/common_image.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Only the straight apostrophe counts as part of a word, so "don't" stays whole and capitalCase()
// makes it "Don't".
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'\'';
}

// A stored value as the text it stands for: a text as it is, anything else as its JSON text.
QString storedText(const BoxValue& value)
{
    // Taken before the JSON step, since the JSON text of a string would carry quotes.
    if (const auto* text = value.getIf<QString>())
        return *text;
    return jsonText(toJsonValue(value));
}

// The texts of an add-on group's entry: each text of a list, or only the first value of an object.
QStringList textsOf(const BoxValue& value)
{
    // Each element gives one text, a null one too, so positions stay as stored and addonRows() can
    // pair by index.
    if (const auto* list = value.getIf<BoxValue::List>()) {
        QStringList texts;
        for (const BoxValue& element : *list)
            texts << storedText(element);
        return texts;
    }
    if (const auto* texts = value.getIf<QStringList>())
        return *texts;
    // first() needs a non-empty map, so an empty object gives no texts.
    if (const auto* map = value.getIf<BoxValue::Map>())
        return map->isEmpty() ? QStringList {} : QStringList {storedText(map->first().second)};
    // Without this check a null would go on to storedText() and count as one text.
    if (value.isNull())
        return {};
    return {storedText(value)};
}

// Returns the first entry with an equal key, or null when the map or the key is absent. The
// pointer refers into the map, so it holds only while the map lives unchanged.
const BoxValue* entryOf(const std::optional<BoxValue::Map>& map, const BoxValue& key)
{
    if (!map)
        return nullptr;
    for (const auto& [entryKey, value] : *map)
        if (entryKey == key)
            return &value;
    return nullptr;
}

// Two decimals and a dot in every locale: 1 gives "1.00".
QString money(double value)
{
    return QString::number(value, 'f', 2);
}

// The cart lines and order_details are separate lists that may differ in length, so an index past
// the end or an empty item list gives null. Only the upper end is checked: the index must not be
// negative.
const OrderDetailItem* firstItemOf(const OrderDataModel& order, qsizetype line)
{
    if (line >= order.order_details.size() || order.order_details.at(line).item.isEmpty())
        return nullptr;
    return &order.order_details.at(line).item.first();
}

TextLabel* lineText(const QString& text, int size, int weight, const QColor& color, int maxLines = 1)
{
    TextLabel* label = textOf(text, size, weight, color);
    label->setMaxLines(maxLines);
    label->setElided(true);
    return label;
}

// Every row carries the same object names, so a search by name has to start from one row to find
// its own labels.
QWidget* addonRowWidget(const orderdetails::AddonRow& row)
{
    auto* widget = new QWidget;
    widget->setObjectName(u"addonRow"_s);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    auto* dot = new QWidget;
    dot->setFixedSize(6, 6);
    dot->setStyleSheet(u"background: #9E9E9E; border-radius: 3px;"_s);
    layout->addWidget(dot, 0, Qt::AlignVCenter);
    TextLabel* left = lineText(row.left, 15, 400, QColor(0xFF475467), 2);
    left->setObjectName(u"addonText"_s);
    layout->addWidget(left, 1);
    TextLabel* amount = lineText(row.amount, 15, 400, QColor(0xFF475467));
    amount->setObjectName(u"addonAmount"_s);
    amount->setAlignment(Qt::AlignRight);
    layout->addWidget(amount, 0, Qt::AlignRight | Qt::AlignTop);
    return widget;
}

// Joins two records of one line: the CartItem gives photo, quantity, price, notes and add-ons, the
// order_details entry at the same index gives name and cooking reference. Without that entry the
// block still appears, with a blank name.
QWidget* lineBlock(const OrderDataModel& order, const CartItem& line, qsizetype index, const QString& sign)
{
    const CommonHelper helper;
    const OrderDetailItem* first = firstItemOf(order, index);
    auto* block = new QWidget;
    block->setObjectName(u"orderLine"_s);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    row->addWidget(commonImage(line.photo), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    TextLabel* name = lineText(first ? decodeHtmlEntities(first->name) : QString(), 18, 600, QColor(0xFF101828), 2);
    name->setObjectName(u"lineName"_s);
    column->addWidget(name);
    TextLabel* qty = lineText(u"Qty : "_s + orderdetails::quantityText(line), 16, 400, QColor(0xFF475467));
    qty->setObjectName(u"lineQty"_s);
    column->addWidget(qty);
    TextLabel* price = lineText(sign + line.total_price, 17, 600, QColor::fromRgba(helper.cc.primaryColor));
    price->setObjectName(u"linePrice"_s);
    column->addWidget(price);
    if (first && !first->cooking_ref.isEmpty()) {
        TextLabel* cooking = lineText(u"Cooking Ref: "_s + first->cooking_ref, 15, 400, QColor(0xFF667085));
        cooking->setObjectName(u"lineCookingRef"_s);
        column->addWidget(cooking);
    }
    if (!line.notes.isEmpty()) {
        TextLabel* notes = lineText(u"Notes: "_s + line.notes, 15, 400, QColor(0xFF667085), 3);
        notes->setObjectName(u"lineNotes"_s);
        column->addWidget(notes);
    }
    for (const orderdetails::AddonRow& addon : orderdetails::addonRows(line, sign))
        column->addWidget(addonRowWidget(addon));
    row->addLayout(column, 1);
    return block;
}

} // namespace

namespace orderdetails {

// One pass that collects letters in word and closes it at each cut. "HTMLPage2Go" is cut before
// "P", a capital followed by a small letter, and before "G", a capital after a digit, which gives
// "Html Page2 Go".
QString capitalCase(const QString& text)
{
    QStringList words;
    QString word;
    // Skipping an empty word keeps leading or repeated separators from adding extra blanks.
    const auto endWord = [&] {
        if (!word.isEmpty())
            words << word.left(1).toUpper() + word.mid(1).toLower();
        word.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!isWordCharacter(c)) {
            endWord();
            continue;
        }
        // word.back() needs a non-empty word, and the first letter of a word has nothing to be cut
        // from.
        if (!word.isEmpty()) {
            const QChar before = word.back();
            const bool lowerThenUpper = (before.isLower() || before.isDigit()) && c.isUpper();
            const bool capitalsThenWord
                = before.isUpper() && c.isUpper() && i + 1 < text.size() && text.at(i + 1).isLower();
            if (lowerThenUpper || capitalsThenWord)
                endWord();
        }
        word += c;
    }
    // The last word has no separator after it, so it is closed here.
    endWord();
    return words.join(u' ');
}

// A choice is cut at "|": field 1 is the unit price, field 2 the name. The choice
// "a|0.50|Vanilla]" with the quantity "2" and the sign "$" gives "2 x $0.50 Vanilla" and "$1.00".
QList<AddonRow> addonRows(const CartItem& line, const QString& sign)
{
    QList<AddonRow> rows;
    if (!line.sub_item)
        return rows;
    for (const auto& [group, choicesValue] : *line.sub_item) {
        const QStringList choices = textsOf(choicesValue);
        // Quantities are looked up under the group's own key; a group without them shows no rows.
        const BoxValue* counts = entryOf(line.addon_qty, group);
        const QStringList quantities = counts ? textsOf(*counts) : QStringList {};
        // Stops at the shorter list, so a choice without a quantity shows no row either.
        for (qsizetype k = 0; k < quantities.size() && k < choices.size(); ++k) {
            const QStringList fields = choices.at(k).split(u'|');
            // value() returns an empty text for a field that is not there, where at() would
            // assert.
            const QString unit = fields.value(1);
            QString name = fields.value(2);
            name.remove(u']');
            // A quantity that does not parse counts as 0 in the amount, while the left text still
            // shows it as stored.
            const double amount = double(parseWholeNumber(quantities.at(k)).value_or(0)) * decimalOrZero(unit);
            rows.append({quantities.at(k) + u" x "_s + sign + unit + u' ' + name, sign + money(amount)});
        }
    }
    return rows;
}

QString quantityText(const CartItem& line)
{
    // A line sold by the piece may carry "0" here as well as "".
    const QString variable = line.variable_price.value_or(QString());
    if (!variable.isEmpty() && variable != u"0")
        return variable + u' ' + line.price.split(u'|').value(1);
    return line.qty;
}

// Each row but the subtotal has its own condition. Without total_details the voucher and subtotal
// rows stay, with blank values.
QList<TotalRow> totalRows(const OrderDataModel& order, const QString& sign)
{
    QList<TotalRow> rows;
    const std::optional<OrderRawData>& data = order.data;
    const std::optional<TotalDetails>& totals = order.total_details;
    if (data && !data->voucher_type.isEmpty()) {
        QString label = u"Less Voucher ("_s + data->voucher_code + u')';
        // Only a percentage is repeated in the label: type "10%" with code "SAVE" gives "Less
        // Voucher (SAVE) - 10%".
        if (data->voucher_type.contains(u'%'))
            label += u" - "_s + data->voucher_type;
        rows.append({u"voucherRow"_s, label, totals ? totals->less_voucher : QString()});
    }
    // The discount is compared as text, so exactly these four spellings count as no points.
    static const QStringList noPoints {u""_s, u"0.0000"_s, u"0.0"_s, u"0"_s};
    if (data && !noPoints.contains(data->points_discount))
        rows.append({u"pointsRow"_s, u"Points "_s, u"("_s + sign + data->points_discount + u')'});
    rows.append({u"subtotalRow"_s, u"Subtotal"_s, totals ? totals->subtotal : QString()});
    // Parsed because the row depends on the amount being above zero; missing data counts as 0.
    const double packaging = data ? decimalOrZero(data->packaging) : 0;
    if (packaging > 0)
        rows.append({u"packagingRow"_s, u"Packaging charge"_s, money(packaging)});
    if (totals && !totals->tax.tax_label.isEmpty())
        rows.append({u"taxRow"_s, totals->tax.tax_label, decodeHtmlEntities(totals->tax.taxable_total)});
    return rows;
}

} // namespace orderdetails

OrderDetailsItems::OrderDetailsItems(const OrderDataModel& order, const AllOrdersProvider& provider, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"OrderDetailsItems"_s);
    const QString sign = decodeHtmlEntities(provider.detailsCurrencySign);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // An order without data shows no lines, but its totals still follow.
    if (order.data) {
        const QList<CartItem>& lines = order.data->json_details;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                column->addWidget(dividerCommon());
            column->addWidget(lineBlock(order, lines.at(i), i, sign));
        }
    }
    column->addWidget(dividerCommon());
    column->addWidget(EmptyPadding::ph(10));
    for (const orderdetails::TotalRow& total : orderdetails::totalRows(order, sign)) {
        QWidget* row = detailsRow(total.label, total.value);
        row->setObjectName(total.name);
        column->addWidget(row);
        column->addWidget(EmptyPadding::ph(8));
    }
    column->addWidget(dividerCommon());
    auto* totalRow = new QWidget;
    totalRow->setObjectName(u"totalRow"_s);
    auto* total = new QHBoxLayout(totalRow);
    total->setContentsMargins(0, 10, 0, 10);
    total->addWidget(textOf(u"Total"_s, 22, 700, QColor(0xFF101828)));
    total->addStretch(1);
    TextLabel* value = textOf(order.total_details ? order.total_details->total : u"0.0"_s, 22, 700, QColor(0xFF101828));
    value->setObjectName(u"totalValue"_s);
    total->addWidget(value);
    column->addWidget(totalRow);
}
