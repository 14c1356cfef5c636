/*
 * Lays a customer form over the main window and passes the entered values on to be registered.
 * open() is the way in: it builds the page, sizes it to the window, shows it as a popup and stores
 * the resulting handle in the page. The back button and the save step both need that handle, the
 * first to close the form and the second to pass it along. Required values are checked when Save
 * is pressed, not while the user types.
 */
#include "view/cart/add_customer.h"

#include "providers/audio_feedback.h"
#include "view/cart/cart_joins.h"
#include "view/common_helper.h"
#include "view/constant_colors.h"
#include "view/custom_input.h"
#include "view/main_window.h"
#include "view/responsive.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QAbstractButton>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The popup cover keeps a margin round its content.
constexpr int coverMargin = 24;

// An empty optional means there is no error text to show, so the fields built with this validator
// raise no complaint of their own.
CustomInput::Validator acceptAll()
{
    return [](const QString&) { return std::optional<QString> {}; };
}

} // namespace

// The handle exists only once openPopup() has returned, after the constructor has already
// connected the back button. That works because the button's callback captures the page and reads
// m_handle when it is pressed, not when it is created.
AddCustomer* AddCustomer::open(const CartScreens& screens, bool phone)
{
    auto* page = new AddCustomer(screens, phone);
    MainWindow& window = screens.window;
    // The margin is taken off once per dimension, not once per side: a 1000 by 700 window gives a
    // 976 by 676 form. Each dimension has a floor of 300, so a window 310 wide gives 300, not 286.
    // The size is fixed here and does not follow later window changes.
    page->setFixedSize(std::max(300, window.width() - coverMargin), std::max(300, window.height() - coverMargin));
    page->m_handle = window.openPopup(page);
    return page;
}

AddCustomer::AddCustomer(const CartScreens& screens, bool phone)
    : m_screens(screens)
    , m_phone(phone)
{
    setObjectName(phone ? u"AddCustomerMobile"_s : u"AddCustomer"_s);
    setBackgroundColor(this, Qt::white);
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The callbacks below outlive the constructor, so they capture this pointer by value rather
    // than the screens parameter, which is a reference valid only during the call.
    MainWindow* window = &screens.window;
    if (phone) {
        // A plain bar with the toolkit's back arrow, which makes no sound.
        QWidget* bar = plainBackBar([this, window] { window->closePopup(m_handle); });
        layout->addWidget(bar);
    } else {
        QWidget* bar = CommonHelper().appbarCommon(u"Add Customer"_s, *window, screens.connectivity, [this, window] {
            AudioFeedback::playButtonSound();
            window->closePopup(m_handle);
        });
        // Takes the first button found inside the bar and names it; the null check covers a bar
        // without one.
        if (auto* back = bar->findChild<QAbstractButton*>())
            back->setObjectName(u"backButton"_s);
        layout->addWidget(bar);
    }

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget;
    setBackgroundColor(body, Qt::white);
    auto* outer = new QHBoxLayout(body);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    if (phone) {
        outer->setContentsMargins(15, 10, 15, 10);
        outer->addLayout(column, 1);
    } else {
        // 150 narrower than the window, centred.
        outer->setContentsMargins(75, 10, 75, 10);
        outer->addLayout(column, 1);
    }
    auto* logo = new QLabel;
    logo->setObjectName(u"logo"_s);
    logo->setPixmap(QIcon(u":/assets/images/logo.svg"_s).pixmap(QSize(100, 100)));
    logo->setAlignment(Qt::AlignCenter);
    column->addWidget(logo);
    column->addWidget(EmptyPadding::ph(20));

    const CommonHelper helper;
    const QString icon = u":/assets/icons/user.svg"_s;
    // One row per input, in the order shown on screen. The controllers are pointers to this page's
    // members, so the values typed are the ones onSaveCustomerPressed() reads; a new field needs a
    // row here and an argument there.
    const struct
    {
        QString label;
        QString hint;
        TextController* controller;
        QString name;
    } fields[] = {
        {u"First Name"_s, u"First Name"_s, &firstNameController, u"firstNameField"_s},
        {u"Last Name"_s, u"Last Name"_s, &lastNameController, u"lastNameField"_s},
        {u"Email"_s, u"Email"_s, &emailController, u"emailField"_s},
        {u"Contact Number"_s, u"Contact No."_s, &contactNumberController, u"contactNumberField"_s},
    };
    for (const auto& field : fields) {
        column->addWidget(helper.labelCommon(field.label));
        CustomInput* input = nullptr;
        if (phone) {
            input = new CustomInputMobile(*field.controller, field.hint, acceptAll(), icon);
        } else {
            CustomInput::Options options;
            options.icon = icon;
            input = new CustomInput(*field.controller, field.hint, TextInputAction::next, acceptAll(), options);
        }
        input->setObjectName(field.name);
        column->addWidget(input);
    }
    QPushButton* save = phone ? helper.buttonPrimaryMobile(u"Save"_s, [this] { onSaveCustomerPressed(); })
                              : helper.buttonPrimary(u"Save"_s, [this] { onSaveCustomerPressed(); });
    save->setObjectName(u"saveCustomerButton"_s);
    column->addWidget(save, 0, phone ? Qt::AlignHCenter : Qt::Alignment {});
    column->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
}

void AddCustomer::onSaveCustomerPressed()
{
    AudioFeedback::playButtonSound();
    Ui& context = m_screens.window;
    const QString first = firstNameController.text().trimmed();
    const QString email = emailController.text().trimmed();
    // Only the first name and e-mail address are required, and only for not being blank after
    // trimming. The last name and contact number may be passed on empty.
    if (first.isEmpty() || email.isEmpty()) {
        AudioFeedback::playFailureSound();
        context.showMsg(u"Please enter user's name and email to save the customer info."_s);
        return;
    }
    const PopupHandle loading = context.loadingPopup();
    // Two handles go along: the loading popup just raised and this form's own. The form is not
    // closed here, so it keeps its text while the request runs.
    cartjoin::saveCustomer(m_screens.customers, context, loading, m_handle, first, lastNameController.text().trimmed(),
        email, contactNumberController.text().trimmed());
}

void AddCustomer::mousePressEvent(QMouseEvent* event)
{
    // A tap beside the fields takes the focus from them.
    clearPrimaryFocus();
    QWidget::mousePressEvent(event);
}
