#include "view/cart/cart_panel.h"

#include "data/local_database.h"
#include "model/html_entities.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/table_provider.h"
#include "view/cart/cart_handlers.h"
#include "view/cart/cart_item_widget.h"
#include "view/cart/customer_dropdown.h"
#include "view/cart/table_dropdown.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/custom_input.h"
#include "view/main_window.h"
#include "view/others_helper.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

CustomInput::Validator acceptAll()
{
    return [](const QString&) { return std::optional<QString> {}; };
}

QPushButton* panelButton(bool phone, const QString& text, QRgb color, std::function<void()> onTap)
{
    CommonHelper::ButtonPrimary options;
    options.bgColor = color;
    options.paddingVertical = phone ? 14 : 18;
    QPushButton* button = CommonHelper().buttonPrimary(text, std::move(onTap), options);
    return button;
}

} // namespace

CartPanel::CartPanel(const CartScreens& screens, bool phone, QWidget* parent)
    : QWidget(parent)
    , m_screens(screens)
    , m_phone(phone)
{
    setBackgroundColor(this, Qt::white);
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"cartScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll);
    // A notification can come from inside a handler of a control of the panel: the rows are rebuilt on the
    // next turn of the event loop, once, however many notifications came.
    connect(&screens.order, &OrderProvider::changed, this, &CartPanel::queueRebuild);
    rebuild();
}

void CartPanel::queueRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, &CartPanel::rebuild, Qt::QueuedConnection);
}

void CartPanel::rebuild()
{
    m_rebuildQueued = false;
    ++m_builds;
    OrderProvider& order = m_screens.order;
    MainWindow& window = m_screens.window;
    const QString type = LocalDatabase::getUserDetailsWithoutAsync().type.toLower();
    const bool waiter = type == u"waiter"_s;
    const bool cashier = type == u"cashier"_s;
    const bool hasLines = cartHasLines(order);
    const bool points = pointsApplied(order);
    const OrderTotalModel& totals = order.orderTotalModel;
    const bool voucher = !totals.voucher_type.value_or(QString()).isEmpty();
    const bool customerChosen = !m_screens.customers.selectedCustomer.client_id.isEmpty();
    const QString& currency = order.currencySymbol;
    auto row = [this](const QString& label, const QString& value) {
        return m_phone ? detailsRowMobile(label, value) : detailsRow(label, value);
    };

    auto* content = new QWidget;
    content->setObjectName(u"cartContent"_s);
    setBackgroundColor(content, Qt::white);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(m_phone ? 10 : 20, 15, m_phone ? 10 : 20, 20);
    rows->setSpacing(10);

    if (!waiter) {
        QWidget* selector
            = m_phone ? static_cast<QWidget*>(new CustomerDropdownMobile(m_screens)) : new CustomerDropdown(m_screens);
        rows->addWidget(selector);
    }
    rows->addWidget(tableRow());
    rows->addWidget(lineList());

    auto named = [](QWidget* widget, const QString& name) {
        widget->setObjectName(name);
        return widget;
    };
    if (voucher)
        rows->addWidget(named(row(u"Less Voucher "_s + u'(' + decodeHtmlEntities(*totals.voucher_type) + u')',
                                  amountText(currency, totals.less_voucher.value_or(0))),
            u"voucherRow"_s));
    if (points)
        rows->addWidget(named(row(u"Points "_s + u'(' + decodeHtmlEntities(order.onlineCartDetails.points_apply) + u')',
                                  u'(' + currency + order.onlineCartDetails.points_amount + u')'),
            u"pointsRow"_s));
    rows->addWidget(named(row(u"Subtotal"_s, amountText(currency, totals.subtotal.value_or(0))), u"subtotalRow"_s));
    if (totals.merchant_packaging_charge.value_or(0) > 0)
        rows->addWidget(named(
            row(u"Packaging charge"_s, amountText(currency, *totals.merchant_packaging_charge)), u"packagingRow"_s));
    if (totals.delivery_charges.value_or(0) > 0)
        rows->addWidget(
            named(row(u"Delivery charge"_s, amountText(currency, *totals.delivery_charges)), u"deliveryRow"_s));
    if (totals.taxable_total.value_or(0) > 0)
        rows->addWidget(named(
            row(totals.tax_label.value_or(u"Tax"_s) + u':', amountText(currency, *totals.taxable_total)), u"taxRow"_s));

    rows->addWidget(dividerCommon());
    auto* total = new QWidget;
    total->setObjectName(u"totalRow"_s);
    auto* totalLayout = new QHBoxLayout(total);
    totalLayout->setContentsMargins(0, 0, 0, 0);
    const QColor heading = QColor::fromRgba(cc.headingColor);
    totalLayout->addWidget(textOf(u"Total"_s, m_phone ? 22 : 24, 700, heading), 1);
    auto* totalAmount = textOf(amountText(currency, totals.total.value_or(0)), m_phone ? 22 : 24, 700, heading);
    totalAmount->setObjectName(u"totalAmount"_s);
    totalLayout->addWidget(totalAmount);
    rows->addWidget(total);

    const QString earned = order.loadCartDetails.pts_label_earn.value_or(QString());
    if (!earned.isEmpty()) {
        auto* badge = textOf(earned, 16, 600, QColor::fromRgba(cc.labelColor));
        badge->setObjectName(u"earnedPoints"_s);
        badge->setAlignment(Qt::AlignCenter);
        badge->setWordWrap(true);
        badge->setStyleSheet(u"background: #EEEEEE; border-radius: 8px; padding: 8px;"_s);
        rows->addWidget(badge);
    }

    rows->addWidget(dividerCommon());
    if (cashier && customerChosen && !points && hasLines) {
        auto* label
            = paragraphCommon(order.loadCartDetails.available_points_label.value_or(QString()) + u' ', Qt::AlignLeft);
        label->setObjectName(u"availablePoints"_s);
        rows->addWidget(label);
    }
    auto inputRow
        = [this](TextController& controller, const QString& hint, const QString& fieldName, QPushButton* button) {
              auto* box = new QWidget;
              auto* layout = new QHBoxLayout(box);
              layout->setContentsMargins(0, 0, 0, 0);
              layout->setSpacing(10);
              CustomInput::Options options;
              options.marginBottom = 0;
              options.paddingVertical = m_phone ? 12 : 16;
              auto* input = new CustomInput(controller, hint, TextInputAction::done, acceptAll(), options);
              input->setObjectName(fieldName);
              layout->addWidget(input, 3);
              layout->addWidget(button, 2);
              return box;
          };
    if (cashier && customerChosen) {
        if (points) {
            rows->addWidget(named(panelButton(m_phone, u"Remove points"_s, cc.primaryColor,
                                      [&order, &window] { onRemovePointsPressed(order, window); }),
                u"removePointsButton"_s));
        } else if (hasLines && order.loadCartDetails.available_points.value_or(1) != 0) {
            QPushButton* redeem = panelButton(
                m_phone, u"Redeem"_s, cc.primaryColor, [&order, &window] { onRedeemPointsPressed(order, window); });
            redeem->setObjectName(u"redeemButton"_s);
            rows->addWidget(inputRow(order.pointsController, u"Enter Points Here"_s, u"pointsField"_s, redeem));
        }
    }
    if (cashier) {
        if (voucher) {
            rows->addWidget(named(panelButton(m_phone, u"Remove Voucher"_s, cc.primaryColor,
                                      [&order, &window] { onRemoveVoucherPressed(order, window); }),
                u"removeVoucherButton"_s));
        } else if (hasLines) {
            QPushButton* use = panelButton(
                m_phone, u"Use Voucher"_s, cc.primaryColor, [&order, &window] { onUseVoucherPressed(order, window); });
            use->setObjectName(u"useVoucherButton"_s);
            rows->addWidget(inputRow(order.voucherController, u"Enter Voucher Here"_s, u"voucherField"_s, use));
        }
    }
    if (hasLines) {
        auto* pair = new QWidget;
        auto* pairLayout = new QHBoxLayout(pair);
        pairLayout->setContentsMargins(0, 0, 0, 0);
        pairLayout->setSpacing(10);
        pairLayout->addWidget(
            named(panelButton(m_phone, u"Reset"_s, cc.dangerColor, [&window] { onResetCartPressed(window); }),
                u"resetButton"_s));
        pairLayout->addWidget(named(
            panelButton(m_phone, u"Clear Cart"_s, cc.primaryColor, [&window] { onClearCartPressed(window, window); }),
            u"clearCartButton"_s));
        rows->addWidget(pair);
        const CartScreens screens = m_screens;
        const bool phone = m_phone;
        rows->addWidget(named(panelButton(m_phone, u"Proceed"_s, cc.successColor,
                                  [screens, phone] {
                                      if (phone)
                                          onProceedPressedMobile(screens);
                                      else
                                          onProceedPressed(screens);
                                  }),
            u"proceedButton"_s));
    }
    rows->addStretch(1);

    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(content);
    m_content = content;
    if (old)
        old->deleteLater();
}

QWidget* CartPanel::tableRow()
{
    TableProvider& tables = m_screens.tables;
    if (LocalDatabase::getUserDetailsWithoutAsync().type.toLower() == u"waiter"_s)
        return new TableDropdown(false, m_screens.window, tables, m_screens.order);
    // Anyone else sees the cart's table by name, when it has one. Only this row follows the tables.
    auto* name = textOf(QString(), 18, 600, QColor::fromRgba(cc.headingColor));
    name->setObjectName(u"tableName"_s);
    auto fill = [name, &tables] {
        name->setText(tables.selectedInactiveTableName);
        name->setVisible(tables.selectedInactiveTableName != TableProvider::noTableName);
    };
    connect(&tables, &TableProvider::changed, name, fill);
    fill();
    return name;
}

QWidget* CartPanel::lineList()
{
    OrderProvider& order = m_screens.order;
    auto* list = new QWidget;
    list->setObjectName(u"lineList"_s);
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QList<OnlineCartItem> lines = order.onlineCartItems ? *order.onlineCartItems : QList<OnlineCartItem> {};
    const int count = int(lines.size());
    // Bottom-up: the extra row at the top, then the last line, down to the first line at the bottom.
    for (int i = count; i >= 0; --i) {
        if (order.isDeletionLoading && order.deletionIndex == i) {
            auto* spinner = OthersHelper().showLoading(QColor::fromRgba(cc.primaryColor));
            spinner->setObjectName(u"lineSpinner"_s);
            layout->addWidget(spinner, 0, Qt::AlignHCenter);
        } else if (i < count && !lines.at(i).item_id.isEmpty()) {
            const OnlineCartItem& line = lines.at(i);
            layout->addWidget(new CartItemWidget(
                line, m_screens.window, i, order, m_screens.tables, lineTotalOf(line), strikeTotalOf(line), m_phone));
            layout->addWidget(dividerCommon());
        } else if (i == count && order.isAdding) {
            auto* spinner = OthersHelper().showLoading(QColor::fromRgba(cc.primaryColor));
            spinner->setObjectName(u"addingSpinner"_s);
            layout->addWidget(spinner, 0, Qt::AlignHCenter);
        }
    }
    return list;
}

Cart::Cart(const CartScreens& screens, QWidget* parent)
    : CartPanel(screens, false, parent)
{
    setObjectName(u"Cart"_s);
}

CartMobile::CartMobile(const CartScreens& screens, QWidget* parent)
    : CartPanel(screens, true, parent)
{
    setObjectName(u"CartMobile"_s);
}

QWidget* cartScreen(const CartScreens& screens, const QString& routeName)
{
    if (routeName == u"CartMobile"_s)
        return new CartMobile(screens);
    return nullptr;
}
