#include "webview/payment_web_window.h"

#include "webview/payment_page.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

QString PaymentWebWindow::windowTitleText()
{
    return u"WindCave payments"_s;
}

QString PaymentWebWindow::userAgentName()
{
    return u"Quendry POS/1.0.0"_s;
}

PaymentWebWindow::PaymentWebWindow(QWidget* parent)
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
    layout->addWidget(m_view);
}

PaymentWebWindow::~PaymentWebWindow()
{
    // The page goes before its profile, and the view before its page.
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
