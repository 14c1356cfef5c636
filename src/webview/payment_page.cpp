#include "webview/payment_page.h"

PaymentPage::PaymentPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
}

bool PaymentPage::acceptNavigationRequest(const QUrl& url, NavigationType /*type*/, bool isMainFrame)
{
    if (isMainFrame)
        emit urlRequested(url);
    return true;
}

void PaymentPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel /*level*/, const QString& /*message*/,
    int /*lineNumber*/, const QString& /*sourceId*/)
{
}
