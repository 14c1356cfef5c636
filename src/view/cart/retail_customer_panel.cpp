/*
 * Lays out the customer panel once and from then on only rewrites its labels. A customer
 * notification runs refreshCustomer and an order notification runs refreshEarned, each reading the
 * provider's present state. Choosing and clearing a customer go out through the shared cart
 * handlers and set no label here, so the labels follow the providers alone.
 */
#include "view/cart/retail_customer_panel.h"

#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "view/cart/cart_handlers.h"
#include "view/cart/customer_dropdown.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/text_label.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Starts without text, which the refresh methods supply later. Word wrap lets a long name or
// address run onto further lines, as the panel's horizontal scroll bar is off.
TextLabel* whiteText(const QString& name, int size)
{
    TextLabel* label = textOf(QString(), size, 400, Qt::white);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

RetailCustomerPanel::RetailCustomerPanel(const CartScreens& screens, QWidget* parent)
    : QWidget(parent)
    , m_screens(screens)
{
    setObjectName(u"retailCustomerPanel"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area, its viewport and the content are all made transparent, so that the white text
    // stands on whatever is behind the panel.
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    TextLabel* title = textOf(u"Select Customer"_s, 28, 600, Qt::white);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    // The callback reads m_screens because the constructor's argument may be gone by the time a
    // customer is picked; the clear button's callback does the same.
    m_field = new CustomerChoiceField(
        screens, [this](const CustomerDetailsModel& customer) { onRetailCustomerSelected(m_screens, customer); });
    column->addWidget(m_field);
    m_firstName = whiteText(u"customerFirstName"_s, 17);
    m_lastName = whiteText(u"customerLastName"_s, 17);
    m_email = whiteText(u"customerEmail"_s, 17);
    m_phone = whiteText(u"customerPhone"_s, 17);
    for (QLabel* label : {m_firstName, m_lastName, m_email, m_phone})
        column->addWidget(label);

    CommonHelper::ButtonPrimary options;
    options.paddingVertical = 10;
    options.fontsize = 16;
    m_clear = CommonHelper().buttonPrimary(
        u"Clear Customer"_s, [this] { onClearCustomerPressed(m_screens); }, options);
    m_clear->setObjectName(u"clearCustomerButton"_s);
    m_clear->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_clear);
    m_earned = whiteText(u"earnedPoints"_s, 16);
    m_earned->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_earned);
    column->addStretch(1);
    scroll->setWidget(content);

    connect(&screens.customers, &CustomerInfoProvider::changed, this, &RetailCustomerPanel::refreshCustomer);
    connect(&screens.order, &OrderProvider::changed, this, &RetailCustomerPanel::refreshEarned);
    // The signals report only later changes, so the present customer and points are filled in
    // here. All the labels must exist by now.
    refreshCustomer();
    refreshEarned();
}

// An empty last name or phone hides its label and the rows below close up. First name and e-mail
// stay visible even when empty, showing just their captions.
void RetailCustomerPanel::refreshCustomer()
{
    const CustomerDetailsModel& customer = m_screens.customers.selectedCustomer;
    m_firstName->setText(u"Customer First Name: "_s + customer.first_name);
    m_lastName->setText(u"Customer Last Name: "_s + customer.last_name);
    m_lastName->setVisible(!customer.last_name.isEmpty());
    m_email->setText(u"Customer Email: "_s + customer.email_address);
    m_phone->setText(u"Customer Phone: "_s + customer.contact_phone);
    m_phone->setVisible(!customer.contact_phone.isEmpty());
}

// A cart without the earned-points text clears the label, so that the text of an earlier cart does
// not remain.
void RetailCustomerPanel::refreshEarned()
{
    m_earned->setText(m_screens.order.loadCartDetails.pts_label_earn.value_or(QString()));
}
