#include "webview/payment_web_window.h"

#include "webview/payment_page.h"
#include "webview/web_view_title_bar.h"

#include <QAction>
#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

// The engine's page as its title bar sees it. It goes with the page.
class EngineTitleBarPage : public TitleBarPage
{
public:
    explicit EngineTitleBarPage(QWebEnginePage* page)
        : TitleBarPage(page)
        , m_page(page)
    {
        connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
            m_loading = true;
            emit stateChanged();
        });
        connect(m_page, &QWebEnginePage::loadFinished, this, [this] {
            m_loading = false;
            emit stateChanged();
        });
        // The engine keeps these two actions enabled exactly while the history allows the move.
        for (const QWebEnginePage::WebAction action : {QWebEnginePage::Back, QWebEnginePage::Forward})
            connect(m_page->action(action), &QAction::changed, this, &TitleBarPage::stateChanged);
    }

    bool canGoBack() const override { return m_page->history()->canGoBack(); }
    bool canGoForward() const override { return m_page->history()->canGoForward(); }
    bool isLoading() const override { return m_loading; }

    void back() override { m_page->triggerAction(QWebEnginePage::Back); }
    void forward() override { m_page->triggerAction(QWebEnginePage::Forward); }
    void reload() override { m_page->triggerAction(QWebEnginePage::Reload); }
    void stop() override { m_page->triggerAction(QWebEnginePage::Stop); }

private:
    QWebEnginePage* m_page;
    bool m_loading = false;
};

} // namespace

QString PaymentWebWindow::windowTitleText()
{
    return u"WindCave payments"_s;
}

QString PaymentWebWindow::userAgentName()
{
    return u"Quendry POS/1.0.0"_s;
}

PaymentWebWindow::PaymentWebWindow(const paymentwindow::TitleBar& titleBar, QWidget* parent)
    : QWidget(parent, Qt::Window)
    // Off the record: the page address carries "pos_keys", and a profile on disk would keep it in
    // its cache, history and icon database. Here cache, cookies and storage live in memory only.
    , m_profile(new QWebEngineProfile(this))
    , m_page(new PaymentPage(m_profile, this))
    , m_view(new QWebEngineView(this))
{
    setWindowTitle(windowTitleText());
    resize(windowWidth, windowHeight);

    m_profile->setHttpUserAgent(m_profile->httpUserAgent() + u' ' + userAgentName());
    m_page->setBackgroundColor(Qt::white);
    m_page->setExtraCaCertificates(PaymentPage::caCertificatesOfSslCertFile());
    m_view->setPage(m_page);
    connect(m_page, &PaymentPage::urlRequested, this, &PaymentWebWindow::urlRequested);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (titleBar.height > 0) {
        m_titleBarPage = new EngineTitleBarPage(m_page);
        m_titleBar = new WebViewTitleBar(*m_titleBarPage, titleBar.height, titleBar.topPadding, this);
        layout->addWidget(m_titleBar);
    }
    layout->addWidget(m_view);
}

PaymentWebWindow::~PaymentWebWindow()
{
    // The page goes before its profile, and the view and the title bar before the page.
    delete m_titleBar;
    delete m_view;
    delete m_page;
}

void PaymentWebWindow::load(const QUrl& url)
{
    if (m_closed)
        return;
    m_page->load(url);
}

void PaymentWebWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (m_closed)
        return;
    m_closed = true;
    // A closed window shows nothing more: the page stops and asks for no further address.
    m_page->disconnect(this);
    m_page->triggerAction(QWebEnginePage::Stop);
    emit closed();
}
