/*
 * Shows the sign-in form for one merchant key and starts the sign-in through the login provider.
 * Both variants run through one protected constructor, and a flag chooses the widgets, sizes and
 * the route back to the merchant-key page. The Login button and Enter in the password field both
 * lead to submit(), which checks the typed values, raises the loading popup and passes its handle
 * on with the credentials. Password visibility is a single flag, and updatePasswordField() derives
 * the echo mode, icon and tooltip from it, so the three stay in step.
 */
#include "view/auth/login_page.h"

#include "providers/audio_feedback.h"
#include "providers/login_provider.h"
#include "providers/started_task.h"
#include "providers/ui.h"
#include "view/common_helper.h"
#include "view/custom_input.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

LoginPage::LoginPage(Ui& context, LoginProvider& loginProvider, QString merchantKey, QWidget* parent)
    : LoginPage(context, loginProvider, std::move(merchantKey), false, parent)
{
}

// The key is moved into a const member, so it stays the same for the page's lifetime; signing in
// with another key takes a new page, which is what editMerchantKey() leads to.
LoginPage::LoginPage(Ui& context, LoginProvider& loginProvider, QString key, bool mobile, QWidget* parent)
    : QWidget(parent)
    , merchantKey(std::move(key))
    , m_context(context)
    , m_loginProvider(loginProvider)
    , m_mobile(mobile)
{
    setObjectName(mobile ? u"LoginPageMobile"_s : u"LoginPage"_s);
    const CommonHelper helper;
    setBackgroundColor(this, QColor::fromRgba(mobile ? 0xFFFFFFFF : helper.cc.borderColor));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto onEdit = [this] { editMerchantKey(); };
    // Both variants use the mobile button builder here, unlike the Login button below; only the
    // font size and padding differ.
    m_editButton = mobile ? helper.buttonPrimaryMobile(u"Edit Merchant Key"_s, onEdit, {.fontsize = 14, .paddingVertical = 10})
                          : helper.buttonPrimaryMobile(u"Edit Merchant Key"_s, onEdit, {.fontsize = 16, .paddingVertical = 14});
    m_editButton->setObjectName(u"editMerchantKeyButton"_s);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(16, 12, 16, 12);
    top->addStretch(1);
    top->addWidget(m_editButton);
    if (mobile) {
        // The phone form's app bar: the button at its right.
        auto* bar = new QWidget;
        bar->setObjectName(u"loginAppBar"_s);
        setBackgroundColor(bar, Qt::white);
        // The row needs a widget of its own on the phone because a layout cannot paint a
        // background. On the desktop it goes straight into the page's layout.
        bar->setLayout(top);
        layout->addWidget(bar);
    } else {
        layout->addLayout(top);
    }

    m_card = new QWidget;
    m_card->setObjectName(u"loginCard"_s);
    setBackgroundColor(m_card, Qt::white);
    auto* form = new QVBoxLayout(m_card);
    form->setContentsMargins(mobile ? 20 : 60, 30, mobile ? 20 : 60, 30);
    form->setSpacing(0);

    auto* logo = new QLabel;
    logo->setObjectName(u"logo"_s);
    logo->setPixmap(QIcon(u":/assets/images/logo.svg"_s).pixmap(mobile ? QSize(160, 64) : QSize(220, 88)));
    logo->setAlignment(Qt::AlignHCenter);
    form->addWidget(logo);
    form->addWidget(sizedBoxCustom(mobile ? 20 : 30));

    form->addWidget(helper.labelCommon(u"Username"_s));
    CustomInput* userField = mobile
        ? new CustomInputMobile(usernameController, u"Username"_s, {}, u":/assets/icons/user.svg"_s)
        : new CustomInput(
            usernameController, u"Username"_s, TextInputAction::next, {}, {.icon = u":/assets/icons/user.svg"_s});
    userField->setObjectName(u"usernameField"_s);
    form->addWidget(userField);

    form->addWidget(helper.labelCommon(u"Password"_s));
    CustomInput* passwordField = mobile
        ? new CustomInputMobile(passwordController, u"Password"_s, {}, u":/assets/icons/lock.svg"_s)
        : new CustomInput(
            passwordController, u"Password"_s, TextInputAction::next, {}, {.icon = u":/assets/icons/lock.svg"_s});
    passwordField->setObjectName(u"passwordField"_s);
    // Kept because updatePasswordField() switches the echo mode on this line edit, and Enter is
    // connected to it further down.
    m_passwordEdit = passwordField->lineEdit();
    m_eyeButton = new QToolButton;
    m_eyeButton->setObjectName(u"eyeButton"_s);
    m_eyeButton->setAutoRaise(true);
    m_eyeButton->setCursor(Qt::PointingHandCursor);
    m_eyeButton->setIconSize({24, 24});
    connect(m_eyeButton, &QToolButton::clicked, this, [this] { togglePasswordVisible(); });
    passwordField->setTrailingWidget(m_eyeButton);
    form->addWidget(passwordField);
    form->addWidget(sizedBoxCustom(10));

    auto onLogin = [this] { submit(); };
    m_loginButton = mobile ? helper.buttonPrimaryMobile(u"Login"_s, onLogin) : helper.buttonPrimary(u"Login"_s, onLogin);
    m_loginButton->setObjectName(u"loginButton"_s);
    form->addWidget(m_loginButton, 0, mobile ? Qt::AlignHCenter : Qt::Alignment());
    // Enter in the password field signs in, as the button does.
    connect(m_passwordEdit, &QLineEdit::returnPressed, this, [this] { submit(); });

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_card);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);

    // Has to come after the password field and the eye button exist, since it uses both pointers.
    // It gives the button its first icon and tooltip and, as the visibility flag starts false,
    // hides the password.
    updatePasswordField();
}

void LoginPage::submit()
{
    AudioFeedback::playButtonSound();
    const QString username = usernameController.text().trimmed();
    const QString password = passwordController.text().trimmed();
    // Both values are trimmed first, so a field holding only spaces counts as blank. The return
    // comes before the popup is raised, which leaves no popup behind after a refused press.
    if (username.isEmpty() || password.isEmpty()) {
        AudioFeedback::playFailureSound();
        m_context.showMsg(u"Please enter your username and password to login."_s);
        return;
    }
    // Put up at once, in this handler, so a second press cannot send the sign-in twice.
    const PopupHandle popup = m_context.loadingPopup();
    // The password goes before the user name in this call, and both are plain QStrings here, so
    // take care when touching the argument order. The task is not awaited: submit() returns while
    // the sign-in goes on, and a failure that escapes the task is logged under the given label.
    startAndLogFailure(m_loginProvider.login(m_context, popup, merchantKey, password, username), u"sign-in"_s);
}

void LoginPage::togglePasswordVisible()
{
    AudioFeedback::playButtonSound();
    m_passwordVisible = !m_passwordVisible;
    updatePasswordField();
}

void LoginPage::editMerchantKey()
{
    AudioFeedback::playButtonSound();
    // No arguments are passed, because the merchant-key page fills its fields from the local
    // database by itself.
    m_context.replace({m_mobile ? u"AddMerchantKeyPageMobile"_s : u"AddMerchantKeyPage"_s, {}});
}

// Writes the whole state from m_passwordVisible instead of flipping what is on screen, so calling
// it again without a change does no harm.
void LoginPage::updatePasswordField()
{
    m_passwordEdit->setEchoMode(m_passwordVisible ? QLineEdit::Normal : QLineEdit::Password);
    // An open eye while the password is hidden, a crossed eye while it shows.
    m_eyeButton->setIcon(
        QIcon(m_passwordVisible ? u":/assets/icons/eye_off.svg"_s : u":/assets/icons/eye.svg"_s));
    m_eyeButton->setToolTip(m_passwordVisible ? u"Hide password"_s : u"Show password"_s);
}

void LoginPage::mousePressEvent(QMouseEvent* event)
{
    clearPrimaryFocus();
    QWidget::mousePressEvent(event);
}

void LoginPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    // The desktop card leaves 150 pixels free but is never set below 300: a page 1000 wide gives
    // 850, while one 400 wide would give 250 and gets 300. The floor takes over below a page width
    // of 450.
    m_card->setFixedWidth(m_mobile ? width : qMax(width - 150, 300));
}

// Adds no behaviour of its own; it passes true for the mobile flag, and the base class does the
// rest.
LoginPageMobile::LoginPageMobile(Ui& context, LoginProvider& loginProvider, QString merchantKey, QWidget* parent)
    : LoginPage(context, loginProvider, std::move(merchantKey), true, parent)
{
}
