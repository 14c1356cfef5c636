/*
 * Builds the view of one cart line and carries out its two edits. The price helpers come first;
 * linePrices, addonLineRow and the other part builders make the pieces, and the CartItemWidget
 * constructor puts them together once from a copy of the line. A press of Update or of the delete
 * button goes through updateLineQuantity or deleteCartLine, which check the request and hand it to
 * the cartjoin functions. A non-null page context marks a line of the active table's cart; it
 * decides which message target, which loading flags and which checks apply.
 */
#include "view/cart/cart_item_widget.h"

#include "data/local_database.h"
#include "model/html_entities.h"
#include "model/number_text.h"
#include "providers/audio_feedback.h"
#include "providers/order_provider.h"
#include "providers/table_provider.h"
#include "providers/ui.h"
#include "view/cart/cart_handlers.h"
#include "view/cart/cart_joins.h"
#include "view/common_helper.h"
#include "view/common_image.h"
#include "view/constant_colors.h"
#include "view/custom_input.h"
#include "view/others_helper.h"
#include "view/responsive.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;

double lineTotalOf(const OnlineCartItem& line)
{
    return cartLinePrice(line);
}

double strikeTotalOf(const OnlineCartItem& line)
{
    // The add-ons are added after the multiplication, so they don't scale with the quantity: a
    // normal price of 5, a quantity of 3 and add-ons summing to 2 give 17, not 21.
    double addons = 0;
    for (const OnlineCartSubItem& addon : line.sub_item)
        addons = sumAddonLine(addons, addon);
    return line.normal_price * double(line.qty) + addons;
}

QString amountText(const QString& currency, double amount)
{
    // Infinity and NaN are shown as zero, so "inf" or "nan" never reaches a price label.
    if (!std::isfinite(amount))
        amount = 0;
    QString digits = QString::number(amount, 'f', 2);
    // The sign is tested on the rounded text because a small negative amount also ends up there:
    // -0.004 formats as "-0.00", though the number itself isn't zero.
    if (digits == u"-0.00"_s)
        digits = u"0.00"_s;
    return currency + digits;
}

bool isVariablePriceLine(const OnlineCartItem& line)
{
    // The test is on the text and not on its value: only an empty string or exactly "0" makes a
    // fixed-price line, so "0.00" counts as a typed quantity.
    return !line.variable_price.isEmpty() && line.variable_price != u"0"_s;
}

QString rowIdFor(const OnlineCartItem& line, int index)
{
    return line.row_id.isEmpty() ? QString::number(index) : line.row_id;
}

namespace {

// Draws the bin in code, so no image file is needed. The 48 by 48 canvas is larger than the 26 by
// 26 at which lineDeleteButton shows it, so the icon is scaled down, not up.
QIcon deleteIcon()
{
    QPixmap pixmap(48, 48);
    // A new QPixmap starts with undefined contents, so it has to be cleared before anything is
    // painted on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red = QColor::fromRgba(cc.dangerColor);
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    painter.drawRect(12, 9, 24, 4); // the lid
    painter.drawRect(20, 5, 8, 4);
    painter.drawRoundedRect(14, 15, 20, 27, 3, 3); // the can
    // The white cross goes on last, since it has to lie over the can's body.
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(19, 23, 29, 33);
    painter.drawLine(29, 23, 19, 33);
    return QIcon(pixmap);
}

} // namespace

QWidget* addonLineRow(const OnlineCartSubItem& addon, const QString& currency)
{
    auto* row = new QWidget;
    row->setObjectName(u"addonLine"_s);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* dot = new QLabel;
    dot->setFixedSize(6, 6);
    dot->setStyleSheet(u"background: #9E9E9E; border-radius: 3px;"_s);
    layout->addWidget(dot, 0, Qt::AlignVCenter);
    auto* text = paragraphCommon(
        addon.addon_qty + u" x "_s + currency + addon.addon_price + u' ' + addon.addon_name, Qt::AlignLeft, 15);
    text->setObjectName(u"addonText"_s);
    layout->addWidget(text, 1);
    // A quantity that can't be read as a whole number counts as 0, so the row still appears with a
    // zero amount. With a quantity of "2" and a price of "1.50" the amount is 3.00.
    const double amount = double(parseWholeNumber(addon.addon_qty).value_or(0)) * decimalOrZero(addon.addon_price);
    auto* value = paragraphCommon(amountText(currency, amount), Qt::AlignRight, 15);
    value->setObjectName(u"addonAmount"_s);
    layout->addWidget(value);
    return row;
}

namespace {

// Watches two objects through one event filter: the area, to learn when it shows and in which
// window, and that window, to learn of its resizes. It is a child of the area and so is deleted
// with it, and Qt then drops its filters.
class WindowWidthFollower : public QObject
{
public:
    WindowWidthFollower(QWidget* area, std::function<int(double)> widthFor)
        : QObject(area)
        , m_area(area)
        , m_widthFor(std::move(widthFor))
    {
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_area && event->type() == QEvent::Show) {
            // The window is looked up again at each show, because the area may have been moved to
            // another one. The filter then moves along, so that resizes of the former window no
            // longer set the width.
            if (QWidget* shownIn = m_area->window(); shownIn != m_window) {
                if (m_window)
                    m_window->removeEventFilter(this);
                m_window = shownIn;
                shownIn->installEventFilter(this);
            }
            // Applied even when the window is the same as before, since the first width has to be
            // set here, without waiting for a resize.
            apply();
        } else if (watched == m_window && event->type() == QEvent::Resize) {
            apply();
        }
        // Returning false lets the event go on to its receiver; returning true would keep the
        // window from handling its own resize.
        return false;
    }

private:
    void apply() { m_area->setFixedWidth(m_widthFor(screenWidth(m_area))); }

    QWidget* m_area;
    std::function<int(double)> m_widthFor;
    // A QPointer turns null when the window is destroyed, so the removeEventFilter call above
    // can't reach a dead window.
    QPointer<QWidget> m_window;
};

} // namespace

void followWindowWidth(QWidget* area, std::function<int(double windowWidth)> widthFor)
{
    // Nobody keeps this pointer: the constructor makes the area its parent, which ends its life
    // with the area.
    new WindowWidthFollower(area, std::move(widthFor));
}

QVBoxLayout* linePictureAndColumn(QWidget* line, const QString& itemId, int spacing)
{
    auto* outer = new QHBoxLayout(line);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->setSpacing(10);
    // The picture comes from the locally stored item and not from the cart line, so only the item
    // id is needed. An item without a photo address passes an empty string to commonImage.
    const ItemModel stored = LocalDatabase::getSpecificItemsByIdFromBox(itemId);
    outer->addWidget(commonImage(stored.photo_url.value_or(QString())), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(spacing);
    // The outer layout takes ownership of the column here; the caller gets a pointer to fill but
    // must not delete it.
    outer->addLayout(column, 1);
    return column;
}

QToolButton* lineDeleteButton()
{
    auto* remove = new QToolButton;
    remove->setObjectName(u"deleteLineButton"_s);
    remove->setIcon(deleteIcon());
    remove->setIconSize(QSize(26, 26));
    remove->setFocusPolicy(Qt::NoFocus);
    // An alpha of 30 out of 255 leaves about 12 percent of the primary colour. The HexArgb form
    // below is needed to keep it, because the default colour name leaves the alpha out.
    QColor tint = QColor::fromRgba(cc.primaryColor);
    tint.setAlpha(30);
    remove->setStyleSheet(u"QToolButton { background: %1; border: none; border-radius: 6px; padding: 4px; }"_s.arg(
        tint.name(QColor::HexArgb)));
    return remove;
}

QBoxLayout* linePrices(
    const OnlineCartItem& line, const QString& currency, double lineTotal, double strikeTotal, bool stacked)
{
    // The cast gives both branches a common type, which the conditional operator needs. The layout
    // has no parent yet, so the caller must add it to another layout, which then owns it.
    QBoxLayout* prices = (stacked ? static_cast<QBoxLayout*>(new QVBoxLayout) : new QHBoxLayout);
    prices->setSpacing(5);
    // The choice rests on the two unit prices, not on the totals passed in. Equal prices show one
    // label in the primary colour; otherwise the line price turns to the danger colour, with the
    // struck price placed before it.
    if (line.normal_price == line.discounted_price) {
        auto* price
            = textOf(decodeHtmlEntities(amountText(currency, lineTotal)), 18, 400, QColor::fromRgba(cc.primaryColor));
        price->setObjectName(u"linePrice"_s);
        prices->addWidget(price);
    } else {
        if (!isVariablePriceLine(line)) {
            auto* strike = textOf(
                decodeHtmlEntities(amountText(currency, strikeTotal)), 17, 400, QColor::fromRgba(cc.valueColor));
            strike->setObjectName(u"strikePrice"_s);
            QFont font = strike->font();
            font.setStrikeOut(true);
            strike->setFont(font);
            prices->addWidget(strike);
        }
        auto* price
            = textOf(decodeHtmlEntities(amountText(currency, lineTotal)), 17, 400, QColor::fromRgba(cc.dangerColor));
        price->setObjectName(u"linePrice"_s);
        prices->addWidget(price);
    }
    // The stretch takes up the spare room, keeping the labels together at the left, or at the top
    // when stacked.
    prices->addStretch(1);
    return prices;
}

void updateLineQuantity(Ui& context, OrderProvider& order, TableProvider& tables, const OnlineCartItem& line, int index,
    const QString& typed, bool activeTable)
{
    AudioFeedback::playButtonSound();
    const QString text = typed.trimmed();
    // Kept apart from the unreadable case below because only an empty entry also plays the failure
    // sound. The text is trimmed first, so blanks alone count as empty.
    if (text.isEmpty()) {
        AudioFeedback::playFailureSound();
        context.showMsg(u"Please enter a valid number to update quantity"_s);
        return;
    }
    const std::optional<double> quantity = parseDecimal(text);
    // "NaN" and "Infinity" spell numbers to the reader but are no quantity to sell.
    if (!quantity || !std::isfinite(*quantity)) {
        context.showMsg(u"Please enter a valid number to update quantity."_s);
        return;
    }
    // Compared as a number, so "0", "0.00" and "-0" are all refused.
    if (*quantity == 0) {
        context.showMsg(u"Quantity can not be zero."_s);
        return;
    }
    // The line is handed over along with the new quantity, so the order engine has its previous
    // state at hand.
    cartjoin::updatingOrderCartQuantityForVariablePriceItem(order, line.category_id, context, index, line.item_id,
        *quantity, line, rowIdFor(line, index), tables.selectedInactiveTable.id, activeTable);
}

void deleteCartLine(
    Ui& context, OrderProvider& order, TableProvider& tables, const OnlineCartItem& line, int index, bool activeTable)
{
    AudioFeedback::playButtonSound();
    // This branch returns before the empty-cart and points checks, which concern the cart being
    // built. It also takes the table id from the active selection instead of the inactive one.
    if (activeTable) {
        cartjoin::removeCartItemOnline(
            order, context, index, rowIdFor(line, index), tables.selectedActiveTable.id, true);
        return;
    }
    // The empty cart is tested before the points, so a press on it ends without a message.
    if (!cartHasLines(order))
        return;
    if (pointsApplied(order)) {
        context.showMsg(u"You cannot delete an item because points are already redeemed."_s);
        return;
    }
    cartjoin::removeCartItemOnline(order, context, index, rowIdFor(line, index), tables.selectedInactiveTable.id);
}

// Passes a null page context, which is what makes isActiveLine answer false for a line of the cart
// being built.
CartItemWidget::CartItemWidget(const OnlineCartItem& cartItem, Ui& context, int index, OrderProvider& orderProvider,
    TableProvider& tableProvider, double lineTotal, double strikeTotal, bool phone, QWidget* parent)
    : CartItemWidget(
        cartItem, context, nullptr, index, orderProvider, tableProvider, lineTotal, strikeTotal, phone, parent)
{
}

// Only the address of pageContext is kept, so that object has to outlive the widget.
ActiveOrdersCartItemWidget::ActiveOrdersCartItemWidget(const OnlineCartItem& cartItem, Ui& context, Ui& pageContext,
    int index, OrderProvider& orderProvider, TableProvider& tableProvider, double lineTotal, double strikeTotal,
    bool phone, QWidget* parent)
    : CartItemWidget(
        cartItem, context, &pageContext, index, orderProvider, tableProvider, lineTotal, strikeTotal, phone, parent)
{
    // Replaces the name that the base constructor has already set.
    setObjectName(u"ActiveOrdersCartItemWidget"_s);
}

// Both kinds of line are built here. The line is copied, but the context and the providers are
// held by reference and must outlive the widget. In the body the plain names mean the parameters;
// the click handlers capture only this and read the members.
CartItemWidget::CartItemWidget(const OnlineCartItem& cartItem, Ui& context, Ui* pageContext, int index,
    OrderProvider& orderProvider, TableProvider& tableProvider, double lineTotal, double strikeTotal, bool phone,
    QWidget* parent)
    : QWidget(parent)
    , index(index)
    , cartItem(cartItem)
    , lineTotal(lineTotal)
    , strikeTotal(strikeTotal)
    , m_context(context)
    , m_pageContext(pageContext)
    , m_order(orderProvider)
    , m_tables(tableProvider)
{
    setObjectName(u"CartItemWidget"_s);
    const bool active = isActiveLine();
    setBackgroundColor(this, cc.alternatingRowColor(index));
    // Filled before the field is built on this controller further down, so editing starts from the
    // line's current quantity text.
    localQuantityController.setText(cartItem.variable_price);
    const QString& currency = orderProvider.currencySymbol;
    const bool variable = isVariablePriceLine(cartItem);

    QVBoxLayout* column = linePictureAndColumn(this, cartItem.item_id, 4);

    // The name and size, the price under them, the delete button to their right.
    auto* top = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    // Decoding has to come before escaping. "Fish &amp; Chips" becomes "Fish & Chips" and is then
    // escaped again for the rich text label, so it reads correctly, and any markup in a name shows
    // as plain characters.
    QString name = decodeHtmlEntities(cartItem.item_name).toHtmlEscaped();
    if (!cartItem.size_words.isEmpty())
        name += u"<span style=\"font-size:14px\"> ("_s + cartItem.size_words.toHtmlEscaped() + u")</span>"_s;
    // Rich text, so that the size reads in its smaller font right after the name.
    auto* nameLabel = new QLabel(name);
    nameLabel->setObjectName(u"lineName"_s);
    nameLabel->setFont(fontOf(20, 400));
    setTextColor(nameLabel, QColor::fromRgba(cc.headingColor));
    nameLabel->setTextFormat(Qt::RichText);
    nameLabel->setWordWrap(true);
    texts->addWidget(nameLabel);

    // Prices are stacked only for the cart being built at phone width; a line of the active table
    // keeps them side by side.
    QBoxLayout* prices = linePrices(cartItem, currency, lineTotal, strikeTotal, phone && !active);
    texts->addLayout(prices);
    top->addLayout(texts, 1);

    QToolButton* remove = lineDeleteButton();
    connect(remove, &QToolButton::clicked, this, [this] { onDeleteLinePressed(); });
    top->addWidget(remove, 0, Qt::AlignTop);
    column->addLayout(top);

    // The quantity, or its spinner while a change of this row runs.
    const bool changing = active
        ? orderProvider.isActiveCartUpdateCountLoading && orderProvider.activeCartUpdateCountIndex == index
        : orderProvider.isCartUpdateCountLoading && orderProvider.cartUpdateCountIndex == index;
    auto* quantity = new QHBoxLayout;
    quantity->setSpacing(8);
    if (variable) {
        if (changing) {
            auto* spinner = OthersHelper().showLoading(QColor::fromRgba(cc.primaryColor), 10);
            spinner->setObjectName(u"quantitySpinner"_s);
            quantity->addWidget(spinner);
            // A twelfth of the window.
            followWindowWidth(spinner, [](double window) { return int(window / 12); });
        } else if (active || cartHasLines(orderProvider)) {
            CustomInput::Options options;
            options.fontsize = 14;
            options.marginBottom = 0;
            options.paddingVertical = 8;
            // The callback returns no text for any input, so nothing is checked while typing;
            // updateLineQuantity does the checking when Update is pressed.
            auto* field = new CustomInput(
                localQuantityController, u"Enter new quantity"_s, TextInputAction::done,
                [](const QString&) { return std::optional<QString> {}; }, options);
            field->setObjectName(u"quantityField"_s);
            field->setFixedHeight(40);
            quantity->addWidget(field);
            // A fifteenth of the window, a fifth at phone width.
            followWindowWidth(
                field, [](double window) { return int(window / (Responsive::isMobile(window) ? 5 : 15)); });
            auto* update = new QPushButton(u"Update"_s);
            update->setObjectName(u"updateButton"_s);
            update->setFixedHeight(active ? 20 : 30);
            update->setCursor(Qt::PointingHandCursor);
            update->setStyleSheet(u"QPushButton { background: %1; color: white; font-size: 14px; border: none;"
                                  " border-radius: 6px; padding: 0 12px; }"_s.arg(cssColor(cc.primaryColor)));
            connect(update, &QPushButton::clicked, this, [this] { onUpdateQuantityPressed(); });
            quantity->addWidget(update);
        }
    } else {
        // A fixed-price line shows its quantity as plain text, with no field to edit it here.
        auto* label = textOf(u"Quantity: "_s, 18, 700, QColor::fromRgba(cc.headingColor));
        quantity->addWidget(label);
        if (changing) {
            auto* spinner = OthersHelper().showLoading(QColor::fromRgba(cc.primaryColor), 10);
            spinner->setObjectName(u"quantitySpinner"_s);
            quantity->addWidget(spinner);
        } else {
            auto* count = textOf(QString::number(cartItem.qty), 18, 700, QColor::fromRgba(cc.headingColor));
            count->setObjectName(u"lineQuantity"_s);
            quantity->addWidget(count);
        }
    }
    quantity->addStretch(1);
    column->addLayout(quantity);

    if (!cartItem.cooking_ref.isEmpty()) {
        auto* cooking = paragraphCommon(u"Cooking Ref: "_s + cartItem.cooking_ref, Qt::AlignLeft, 15);
        cooking->setObjectName(u"cookingRef"_s);
        column->addWidget(cooking);
    }
    if (!cartItem.order_notes.isEmpty()) {
        auto* notes = paragraphCommon(u"Notes: "_s + cartItem.order_notes, Qt::AlignLeft, 15);
        notes->setObjectName(u"lineNotes"_s);
        notes->setWordWrap(true);
        column->addWidget(notes);
    }
    for (const OnlineCartSubItem& addon : cartItem.sub_item)
        column->addWidget(addonLineRow(addon, currency));
}

// The page context is dereferenced only when the line is active, the one case where it is
// non-null. The text is read at the press, so the latest entry counts.
void CartItemWidget::onUpdateQuantityPressed()
{
    const bool active = isActiveLine();
    updateLineQuantity(active ? *m_pageContext : m_context, m_order, m_tables, cartItem, index,
        localQuantityController.text(), active);
}

// Picks the message target in the same way as the quantity change. The index is the row's position
// when this view was built, so it holds only as long as the list rebuilds its rows after a change.
void CartItemWidget::onDeleteLinePressed()
{
    const bool active = isActiveLine();
    deleteCartLine(active ? *m_pageContext : m_context, m_order, m_tables, cartItem, index, active);
}
