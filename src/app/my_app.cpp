#include "app/my_app.h"

#include "app/home.h"
#include "app/provider_tree.h"
#include "data/local_database.h"
#include "data/shared_pref_helper.h"
#include "net/current_base_url.h"
#include "providers/secret_text.h"
#include "providers/started_task.h"
#include "view/auth/add_merchant_key_page.h"
#include "view/auth/login_page.h"
#include "view/main_window.h"
#include "view/text_label.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QStringList screenNames = {u"Home"_s, u"AddMerchantKeyPage"_s, u"AddMerchantKeyPageMobile"_s, u"LoginPage"_s,
    u"LoginPageMobile"_s, u"Homepage"_s, u"RetailHomepage"_s, u"BottomNavBarMobile"_s};

// Stands for a screen that a later part of the terminal builds: it shows its name.
QWidget* namedPage(const Route& route)
{
    auto* page = new QWidget;
    page->setObjectName(route.name);
    auto* layout = new QVBoxLayout(page);
    auto* name = new TextLabel(route.name, page);
    name->setAlignment(Qt::AlignHCenter);
    layout->addWidget(name, 0, Qt::AlignCenter);
    return page;
}

QString merchantKeyOf(const Route& route)
{
    return route.args.value(u"merchantKey"_s).value<SecretText>().text;
}

} // namespace

MyApp::MyApp(ProviderTree& providers, SharedPrefHelper& prefs, QObject* parent)
    : QObject(parent)
    , m_providers(providers)
    , m_prefs(prefs)
    , m_window(new MainWindow)
{
    m_window->setWindowTitle(title);
    for (const QString& name : screenNames)
        m_window->registerScreen(name, [this](const Route& route) { return makeScreen(route); });
    // The first frames show the loading view: the flag arrives on a later turn of the event loop.
    QTimer::singleShot(0, this, [this] { readSignInFlag(); });
    m_window->push({u"Home"_s, {}});
}

MyApp::~MyApp()
{
    delete m_window;
}

QWidget* MyApp::makeScreen(const Route& route)
{
    MainWindow& ui = *m_window;
    if (route.name == u"Home"_s)
        return new Home(*this);
    if (route.name == u"AddMerchantKeyPage"_s)
        return new AddMerchantKeyPage(ui, m_providers.connectivityProvider());
    if (route.name == u"AddMerchantKeyPageMobile"_s)
        return new AddMerchantKeyPageMobile(ui, m_providers.connectivityProvider());
    if (route.name == u"LoginPage"_s)
        return new LoginPage(ui, m_providers.loginProvider(), merchantKeyOf(route));
    if (route.name == u"LoginPageMobile"_s)
        return new LoginPageMobile(ui, m_providers.loginProvider(), merchantKeyOf(route));
    return namedPage(route);
}

void MyApp::readSignInFlag()
{
    startAndLogFailure(
        [](QPointer<MyApp> self, SharedPrefHelper& prefs) -> QCoro::Task<void> {
            std::optional<bool> flag;
            try {
                flag = co_await prefs.getIsSignedIn();
            } catch (const std::exception& error) {
                // A flag that cannot be read counts as not signed in, so the first screen still comes.
                qWarning().noquote() << "reading the sign-in flag failed:" << QString::fromStdString(error.what());
            }
            if (!self)
                co_return;
            self->isSignedIn = flag.value_or(false);
            self->merchantKey = LocalDatabase::getMerchantKeyWithoutAsync();
            const QString savedBaseUrl = LocalDatabase::getBaseUrlWithoutAsync();
            if (!savedBaseUrl.isEmpty())
                setCurrentBaseUrl(savedBaseUrl);
            self->isLoading = false;
            emit self->changed();
        }(this, m_prefs),
        u"reading the sign-in flag"_s);
}
