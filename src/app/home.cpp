#include "app/home.h"

#include "app/my_app.h"
#include "app/provider_tree.h"
#include "data/local_database.h"
#include "platform/platform_profile.h"
#include "providers/connectivity_provider.h"
#include "providers/secret_text.h"
#include "view/common_helper.h"
#include "view/loading.h"
#include "view/styles.h"

#include <QDebug>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString screenName(FirstScreen screen)
{
    switch (screen) {
    case FirstScreen::Placeholder: return u"Placeholder"_s;
    case FirstScreen::Loading: return u"Loading"_s;
    case FirstScreen::RetailHomepage: return u"RetailHomepage"_s;
    case FirstScreen::Homepage: return u"Homepage"_s;
    case FirstScreen::AddMerchantKeyPage: return u"AddMerchantKeyPage"_s;
    case FirstScreen::LoginPage: return u"LoginPage"_s;
    case FirstScreen::BottomNavBarMobile: return u"BottomNavBarMobile"_s;
    case FirstScreen::AddMerchantKeyPageMobile: return u"AddMerchantKeyPageMobile"_s;
    case FirstScreen::LoginPageMobile: return u"LoginPageMobile"_s;
    }
    return {};
}

} // namespace

Home::Home(MyApp& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(u"Home"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    app.providers().connectivityProvider().subscribeListener();
    m_isRetailMode = LocalDatabase::getIsRetailMode();
    m_userType = LocalDatabase::getUserDetailsWithoutAsync().type;

    connect(&app, &MyApp::changed, this, &Home::choose);
    choose();
}

void Home::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    choose();
}

void Home::choose()
{
    // A page that asks for more room than the window has (its minimum size) resizes the window while it is
    // added and shown, which calls this again from within: the page must not be deleted under its own show.
    // The choice is made again once this one has ended, for the size the window then has.
    if (m_choosing) {
        if (!std::exchange(m_chooseAgain, true))
            QTimer::singleShot(0, this, [this] {
                m_chooseAgain = false;
                choose();
            });
        return;
    }
    m_choosing = true;
    const auto done = qScopeGuard([this] { m_choosing = false; });
    const FirstScreenInputs inputs {m_app.isLoading, m_app.isSignedIn, m_app.merchantKey, m_isRetailMode, m_userType};
    const FirstScreen screen = chooseFirstScreen(classifyWindow(window()->size(), currentPlatformProfile()), inputs);
    // The same screen keeps its page, and with it what was typed into it.
    if (m_shown == screen && m_page)
        return;
    qDebug().noquote() << "first screen:" << screenName(screen);
    delete m_page;
    m_shown = screen;
    m_page = build(screen);
    layout()->addWidget(m_page);
    // Shown now, at the home's size, rather than on the event loop's next turn: a page that
    // builds its body at its first resize (the homes) then has it by the next paint, which would
    // otherwise show the page without its body first and lay the window out twice.
    if (isVisible()) {
        m_page->resize(size());
        m_page->show();
    }
}

QWidget* Home::build(FirstScreen screen)
{
    switch (screen) {
    case FirstScreen::Placeholder: {
        auto* area = new QWidget;
        area->setObjectName(u"Placeholder"_s);
        setBackgroundColor(area, QColor::fromRgba(0xFF9C27B0));
        return area;
    }
    case FirstScreen::Loading: {
        auto* view = loading();
        view->setObjectName(u"Loading"_s);
        return view;
    }
    case FirstScreen::RetailHomepage:
    case FirstScreen::Homepage:
        return m_app.makeScreen({screenName(screen), {{u"fetchOnOpen"_s, true}}});
    case FirstScreen::BottomNavBarMobile:
        return m_app.makeScreen({screenName(screen),
            {{u"fetchOnOpen"_s, true}, {u"isFromProced"_s, false}, {u"pageIndex"_s, 0}}});
    case FirstScreen::AddMerchantKeyPage:
    case FirstScreen::AddMerchantKeyPageMobile:
        return m_app.makeScreen({screenName(screen), {}});
    case FirstScreen::LoginPage:
    case FirstScreen::LoginPageMobile:
        return m_app.makeScreen(
            {screenName(screen), {{u"merchantKey"_s, QVariant::fromValue(SecretText {m_app.merchantKey})}}});
    }
    return new QWidget;
}
