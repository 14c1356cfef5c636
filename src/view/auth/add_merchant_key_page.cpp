/*
 * Builds the merchant-key form, fills it from the local database and, on Save, hands the user over
 * to the login page. The desktop and phone variants share one constructor and one save(), told
 * apart by a flag fixed at construction. Two text controllers hold the typed values; save() reads
 * them, makes the chosen host current for the program, starts the database writes and then
 * replaces the page. The writes are started but not awaited, so the next page gets the key through
 * its route arguments instead of reading it back.
 */
#include "view/auth/add_merchant_key_page.h"

#include "data/local_database.h"
#include "net/current_base_url.h"
#include "platform/device_info.h"
#include "providers/audio_feedback.h"
#include "providers/connectivity_provider.h"
#include "providers/default_host.h"
#include "providers/secret_text.h"
#include "providers/started_task.h"
#include "providers/ui.h"
#include "view/common_helper.h"
#include "view/custom_input.h"
#include "view/styles.h"
#include "view/text_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AddMerchantKeyPage::AddMerchantKeyPage(Ui& context, ConnectivityProvider& connectivity, QWidget* parent)
    : AddMerchantKeyPage(context, connectivity, false, parent)
{
}

// Shared by both variants: the public desktop constructor passes false for mobile and
// AddMerchantKeyPageMobile passes true. The flag picks the object name, colours, margins and
// widget classes here, and later the login route and the card width.
AddMerchantKeyPage::AddMerchantKeyPage(Ui& context, ConnectivityProvider& connectivity, bool mobile, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_mobile(mobile)
{
    setObjectName(mobile ? u"AddMerchantKeyPageMobile"_s : u"AddMerchantKeyPage"_s);
    const CommonHelper helper;
    setBackgroundColor(this, QColor::fromRgba(mobile ? 0xFFFFFFFF : helper.cc.borderColor));

    merchantKeyController.setText(LocalDatabase::getMerchantKeyWithoutAsync());
    const QString savedBaseUrl = LocalDatabase::getBaseUrlWithoutAsync();
    // With nothing stored, the field stays blank and the current base url is left as it was;
    // without this check an empty host would become the current one.
    if (!savedBaseUrl.isEmpty()) {
        baseUrlController.setText(savedBaseUrl);
        setCurrentBaseUrl(savedBaseUrl);
    }
    connectivity.subscribeListener();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(helper.appbarCommon(u"Add merchant key"_s, context, connectivity, {}, {.hasBackBtn = false}));

    m_card = new QWidget;
    m_card->setObjectName(u"merchantKeyCard"_s);
    setBackgroundColor(m_card, Qt::white);
    auto* form = new QVBoxLayout(m_card);
    form->setContentsMargins(mobile ? 20 : 40, 30, mobile ? 20 : 40, 30);
    form->setSpacing(0);

    form->addWidget(helper.labelCommon(u"Add merchant key"_s));
    CustomInput* keyField = mobile
        ? new CustomInputMobile(merchantKeyController, u"merchant key"_s, {})
        : new CustomInput(merchantKeyController, u"merchant key"_s, TextInputAction::next, {});
    keyField->setObjectName(u"merchantKeyField"_s);
    // The key is shown while it is edited and masked otherwise, so it is not left on screen.
    keyField->lineEdit()->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    form->addWidget(keyField);

    form->addWidget(helper.labelCommon(u"Add website url"_s));
    const QString urlHint = mobile ? u"base url"_s : u"Base url"_s;
    CustomInput* urlField = mobile ? new CustomInputMobile(baseUrlController, urlHint, {})
                                   : new CustomInput(baseUrlController, urlHint, TextInputAction::done, {});
    urlField->setObjectName(u"baseUrlField"_s);
    form->addWidget(urlField);
    form->addWidget(sizedBoxCustom(10));

    auto onSave = [this] { save(); };
    m_saveButton = mobile ? helper.buttonPrimaryMobile(u"Add merchant key"_s, onSave)
                          : helper.buttonPrimary(u"Add merchant key"_s, onSave);
    m_saveButton->setObjectName(u"saveButton"_s);
    form->addWidget(m_saveButton, 0, mobile ? Qt::AlignHCenter : Qt::Alignment());

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_card);
    row->addStretch(1);
    layout->addSpacing(mobile ? 0 : 60);
    // The card was created without a parent. Adding its row to the page's layout makes the page
    // its parent, which then deletes it with the rest of the form.
    layout->addLayout(row);
    layout->addStretch(1);
}

void AddMerchantKeyPage::save()
{
    if (m_mobile)
        AudioFeedback::playButtonSound();
    const QString deviceId = deviceIdentifier();

    const QString merchantKey = merchantKeyController.text().trimmed();
    // The text is already trimmed, so a key of only spaces is refused too. The check stands before
    // the first write, which keeps a refused press from changing the stored host or the current
    // one.
    if (merchantKey.isEmpty()) {
        AudioFeedback::playFailureSound();
        m_context.showMsg(u"Please add your merchant key to move forward. You cannot login without it."_s);
        return;
    }
    // Trimming is the only change: what the user typed is what is stored. A base url that is not a
    // plain host[:port] is refused by the request layer, before anything is sent to it.
    const QString typedBaseUrl = baseUrlController.text().trimmed();
    const QString baseUrl = typedBaseUrl.isEmpty() ? builtInDefaultHost() : typedBaseUrl;
    // Set directly, not left to the stored copy, because saveBaseUrl may still be running when the
    // login page opens.
    setCurrentBaseUrl(baseUrl);
    startAndLogFailure(LocalDatabase::saveBaseUrl(baseUrl), u"saving the base url"_s);
    startAndLogFailure(LocalDatabase::saveMerchantKey(merchantKey), u"saving the merchant key"_s);
    startAndLogFailure(LocalDatabase::saveDeviceId(deviceId), u"saving the device identifier"_s);

    // The key travels wrapped in SecretText rather than as a bare string, so whatever reads this
    // route argument must unwrap that type.
    m_context.replace({m_mobile ? u"LoginPageMobile"_s : u"LoginPage"_s,
        {{u"merchantKey"_s, QVariant::fromValue(SecretText {merchantKey})}}});
}

void AddMerchantKeyPage::mousePressEvent(QMouseEvent* event)
{
    // A press beside the fields takes the focus from them.
    clearPrimaryFocus();
    QWidget::mousePressEvent(event);
}

void AddMerchantKeyPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    // The multiplication comes first because this is integer arithmetic: a width of 900 gives 1800
    // / 3 = 600, while 2 / 3 on its own would be 0. The stretches on both sides of the card share
    // what remains.
    m_card->setFixedWidth(m_mobile ? width : width * 2 / 3);
}

AddMerchantKeyPageMobile::AddMerchantKeyPageMobile(Ui& context, ConnectivityProvider& connectivity, QWidget* parent)
    : AddMerchantKeyPage(context, connectivity, true, parent)
{
}
