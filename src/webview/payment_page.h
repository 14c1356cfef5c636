#pragma once

// The page of the payment window. It lets every navigation through and tells, before it loads,
// each address the main frame is asked to load: the first page, each redirect and each move of
// the page. Frames inside the page (a card form, say) are the page's own business.

#include <QWebEnginePage>

class PaymentPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit PaymentPage(QWebEngineProfile* profile, QObject* parent = nullptr);

signals:
    void urlRequested(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // The page's console may quote its own address, which carries "pos_keys": it is never logged.
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber, const QString& sourceId) override;
};
