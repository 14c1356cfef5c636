/*
 * Builds the retail cart's list and line widgets and passes their presses on to the order code. A
 * line widget is a snapshot: it copies its cart line, index and totals when made, and its handlers
 * send that copy and index to the order provider or the shared cart handlers instead of changing
 * the display themselves. Changes come back through OrderProvider::changed, which queues
 * RetailCart::refresh. That call replaces the header if the kind of user has changed, refreshes
 * the line list, and sizes the empty room below it again.
 */
#include "view/cart/retail_cart.h"

#include "model/html_entities.h"
#include "model/number_text.h"
#include "providers/audio_feedback.h"
#include "providers/order_provider.h"
#include "providers/table_provider.h"
#include "view/cart/cart_handlers.h"
#include "view/cart/cart_item_widget.h"
#include "view/cart/cart_rows.h"
#include "view/cart/table_dropdown.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/custom_input.h"
#include "view/main_window.h"
#include "view/others_helper.h"
#include "view/responsive.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

// A price that parseDecimal cannot read counts as 0, and so does a product that is infinite or not
// a number; both give "0.0".
QString retailQuantityText(const OnlineCartItem& line)
{
    double amount = parseDecimal(line.variable_price).value_or(0) * double(line.qty);
    if (!std::isfinite(amount))
        amount = 0;
    QString text = QString::number(amount, 'g', QLocale::FloatingPointShortest);
    // A number in exponent form is left alone: 1e+20 has no point, but ".0" after its exponent
    // would no longer read as a number.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}

namespace {

// The radius of 16 is half the fixed side of 32, so the button is drawn as a circle. It takes no
// focus, so a press leaves the keyboard focus where it was. It is made without a parent and gets
// one from the layout the caller puts it in.
QToolButton* stepButton(const QString& sign, const QString& name)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(sign);
    button->setFixedSize(32, 32);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QToolButton { background: #EEEEEE; color: #757575; border: none; border-radius: 16px;"
                          " font-size: 20px; font-weight: 700; }"_s);
    return button;
}

} // namespace

// The line, index and totals are const members, so this widget cannot show a later state of its
// line; a changed quantity needs a new widget. Size, cooking reference, notes and addons take up
// room only when the line has them.
RetailCartItem::RetailCartItem(const OnlineCartItem& cartItem, const CartScreens& screens, int index, double lineTotal,
    double strikeTotal, QWidget* parent)
    : QWidget(parent)
    , index(index)
    , cartItem(cartItem)
    , lineTotal(lineTotal)
    , strikeTotal(strikeTotal)
    , m_screens(screens)
{
    setObjectName(u"RetailCartItem"_s);
    setBackgroundColor(this, cc.alternatingRowColor(index));
    // Filled before quantityControls builds a field over this controller, so the field is made
    // with the line's amount already there.
    localQuantityController.setText(retailQuantityText(cartItem));
    const QString& currency = screens.order.currencySymbol;

    QVBoxLayout* column = linePictureAndColumn(this, cartItem.item_id, 0);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(0);
    // The server writes some names with entities ("Fish &amp; Chips"): shown decoded, as plain text.
    TextLabel* name = textOf(decodeHtmlEntities(cartItem.item_name), 20, 400, QColor::fromRgba(cc.headingColor));
    name->setObjectName(u"lineName"_s);
    name->setMaxLines(2);
    name->setElided(true);
    nameRow->addWidget(name);
    if (!cartItem.size_words.isEmpty()) {
        TextLabel* size = textOf(
            u" ("_s + decodeHtmlEntities(cartItem.size_words) + u')', 14, 400, QColor::fromRgba(cc.headingColor));
        size->setObjectName(u"lineSize"_s);
        size->setMaxLines(1);
        nameRow->addWidget(size, 0, Qt::AlignBottom);
    }
    // The size right after the name.
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    texts->addLayout(linePrices(cartItem, currency, lineTotal, strikeTotal, false));
    // The stretches of 8 here and 4 on the controls split the width left over by the gap and the
    // delete button: of 300 pixels, the texts get about 200 and the controls 100, as far as their
    // own minimum sizes allow.
    top->addLayout(texts, 8);
    top->addSpacing(13);
    top->addWidget(quantityControls(isVariablePriceLine(cartItem)), 4, Qt::AlignVCenter);
    QToolButton* remove = lineDeleteButton();
    connect(remove, &QToolButton::clicked, this, &RetailCartItem::onDeleteLinePressed);
    top->addWidget(remove, 0, Qt::AlignTop);
    column->addLayout(top);

    if (!cartItem.cooking_ref.isEmpty()) {
        column->addSpacing(6);
        auto* cooking = paragraphCommon(u"Cooking Ref: "_s + cartItem.cooking_ref, Qt::AlignLeft, 15);
        cooking->setObjectName(u"cookingRef"_s);
        column->addWidget(cooking);
        column->addSpacing(4);
    }
    if (!cartItem.order_notes.isEmpty()) {
        auto* notes = paragraphCommon(u"Notes: "_s + cartItem.order_notes, Qt::AlignLeft, 15);
        notes->setObjectName(u"lineNotes"_s);
        notes->setMaxLines(1);
        notes->setElided(true);
        column->addWidget(notes);
        column->addSpacing(4);
    }
    for (const OnlineCartSubItem& addon : cartItem.sub_item)
        column->addWidget(addonLineRow(addon, currency));
}

// Chooses the controls once, from the provider's state at construction. While this line's quantity
// is being changed, a variable line shows a spinner instead of both field and button, whereas a
// fixed-price line keeps minus and plus and swaps only the count. A variable line in a cart
// without lines gets no controls.
QWidget* RetailCartItem::quantityControls(bool variable)
{
    const OrderProvider& order = m_screens.order;
    const bool changing = order.isCartUpdateCountLoading && order.cartUpdateCountIndex == index;
    auto* box = new QWidget;
    box->setObjectName(u"quantityControls"_s);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto spinner = [this] {
        auto* shown = OthersHelper().showLoading(QColor::fromRgba(cc.primaryColor), 10);
        shown->setObjectName(u"quantitySpinner"_s);
        return shown;
    };
    if (variable) {
        if (changing) {
            auto* slot = new QWidget;
            // The slot follows a tenth of the window's width, 120 pixels in a window of 1200, with
            // the spinner centred in it.
            followWindowWidth(slot, [](double window) { return int(window / 10); });
            auto* slotRow = new QHBoxLayout(slot);
            slotRow->setContentsMargins(0, 0, 0, 0);
            slotRow->addWidget(spinner(), 0, Qt::AlignCenter);
            row->addWidget(slot);
        } else if (cartHasLines(order)) {
            CustomInput::Options options;
            options.fontsize = 14;
            options.marginBottom = 0;
            options.paddingVertical = 8;
            auto* field = new CustomInput(
                localQuantityController, u"Enter quantity"_s, TextInputAction::done,
                [](const QString&) { return std::optional<QString> {}; }, options);
            field->setObjectName(u"quantityField"_s);
            field->setFixedHeight(40);
            // A sixteenth of the window's width but at least 60: a window of 1280 gives 80, while
            // one of 800 would give 50 and is raised to 60.
            followWindowWidth(field, [](double window) { return std::max(60, int(window / 16)); });
            row->addWidget(field);
            auto* update = new QPushButton(u"Update"_s);
            update->setObjectName(u"updateButton"_s);
            update->setFixedHeight(30);
            update->setFocusPolicy(Qt::NoFocus);
            update->setCursor(Qt::PointingHandCursor);
            update->setStyleSheet(u"QPushButton { background: %1; color: white; font-size: 14px; border: none;"
                                  " border-radius: 6px; padding: 0 10px; }"_s.arg(cssColor(cc.primaryColor)));
            connect(update, &QPushButton::clicked, this, &RetailCartItem::onUpdateQuantityPressed);
            row->addWidget(update);
        }
        row->addStretch(1);
        return box;
    }
    QToolButton* minus = stepButton(u"\u2212"_s, u"minusButton"_s);
    connect(minus, &QToolButton::clicked, this, &RetailCartItem::onDecreasePressed);
    row->addWidget(minus);
    row->addSpacing(6);
    if (changing) {
        row->addWidget(spinner());
    } else {
        TextLabel* count = textOf(QString::number(cartItem.qty), 18, 700, QColor::fromRgba(cc.headingColor));
        count->setObjectName(u"lineQuantity"_s);
        count->setAlignment(Qt::AlignCenter);
        row->addWidget(count);
    }
    row->addSpacing(6);
    QToolButton* plus = stepButton(u"+"_s, u"plusButton"_s);
    connect(plus, &QToolButton::clicked, this, &RetailCartItem::onIncreasePressed);
    row->addWidget(plus);
    row->addStretch(1);
    return box;
}

// Both buttons come through here and differ only in increment. The provider gets the line as it
// was when this widget was made: its copy, its index, and a row id derived from those two. The
// table id, in contrast, is read at the press. The count label is not touched here.
void RetailCartItem::step(bool increment)
{
    AudioFeedback::playButtonSound();
    ItemCountOptions options;
    options.catId = cartItem.category_id;
    options.context = &m_screens.window;
    options.index = index;
    options.previousItem = cartItem;
    options.rowId = rowIdFor(cartItem, index);
    options.shouldUpdateCartItem = true;
    options.tableNo = m_screens.tables.selectedInactiveTable.id;
    options.updateOnline = true;
    m_screens.order.updatingOrderCartItemCount(increment, cartItem.item_id, options);
}

void RetailCartItem::onDecreasePressed()
{
    step(false);
}

void RetailCartItem::onIncreasePressed()
{
    step(true);
}

// Reads the controller at the press, so what counts is the text the field holds then. It is passed
// on as typed, without being parsed here.
void RetailCartItem::onUpdateQuantityPressed()
{
    updateLineQuantity(
        m_screens.window, m_screens.order, m_screens.tables, cartItem, index, localQuantityController.text());
}

void RetailCartItem::onDeleteLinePressed()
{
    deleteCartLine(m_screens.window, m_screens.order, m_screens.tables, cartItem, index);
}

// Stacks the column as a gap of 10, the lines, the room and a stretch. The header is missing at
// this point; refresh inserts it above them all.
RetailCart::RetailCart(const CartScreens& screens, QWidget* parent)
    : QWidget(parent)
    , m_screens(screens)
{
    setObjectName(u"RetailCart"_s);
    setBackgroundColor(this, Qt::white);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"retailCartList"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    setBackgroundColor(content, Qt::white);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addSpacing(10);
    // The factory uses the member m_screens, not the constructor's argument, because it can run
    // long after that reference has ended. Both totals are worked out from the line it is given,
    // so they belong to the same state as the widget's copy.
    m_lines = new CartLineList(screens.order, [this](const OnlineCartItem& line, int index) -> QWidget* {
        return new RetailCartItem(line, m_screens, index, lineTotalOf(line), strikeTotalOf(line));
    });
    m_column->addWidget(m_lines);
    m_room = new QWidget;
    m_column->addWidget(m_room);
    m_column->addStretch(1);
    scroll->setWidget(content);

    // With this as the receiver, Qt drops the connection, and a refresh still queued, when the
    // cart is destroyed.
    connect(&screens.order, &OrderProvider::changed, this, [this] {
        // As on the cart panel: once, on the next turn, after the handler that notified has returned.
        QMetaObject::invokeMethod(this, &RetailCart::refresh, Qt::QueuedConnection);
    });
    // Called directly so that the cart has its header, lines and room when the constructor
    // returns. It uses m_column, m_lines and m_room, so it must come after they are made.
    refresh();
}

void RetailCart::refresh()
{
    const bool waiter = signedInAsWaiter();
    // m_headerForWaiter starts empty and an empty optional differs from both true and false, so
    // the first refresh makes a header. Later ones keep it while the role stays the same, which
    // leaves an open table picker undisturbed.
    if (m_headerForWaiter != waiter) {
        m_headerForWaiter = waiter;
        if (m_header) {
            // deleteLater leaves the old header alive until control is back in the event loop;
            // without hiding it, it would show together with the new one.
            m_header->hide();
            m_header->deleteLater();
        }
        m_header = waiter
            ? static_cast<QWidget*>(new TableDropdown(false, m_screens.window, m_screens.tables, m_screens.order))
            : cartTableName(m_screens.tables);
        m_header->setObjectName(waiter ? u"TableDropdown"_s : u"tableName"_s);
        m_column->insertWidget(0, m_header);
    }
    m_lines->refresh();
    // A third of the height screenHeight reports, 300 for 900, or 260 when that is not positive.
    // It is worked out at each refresh, so a new height takes effect with the next one.
    m_room->setFixedHeight(int(screenHeight(this) > 0 ? screenHeight(this) / 3 : 260));
}
