#pragma once

// The page of the payment window. It lets every navigation through and tells, before it loads,
// each address the main frame is asked to load: the first page, each redirect and each move of
// the page. Frames inside the page (a card form, say) are the page's own business.

#include <QList>
#include <QSslCertificate>
#include <QWebEnginePage>

class QWebEngineCertificateError;

class PaymentPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit PaymentPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // Certificate authorities trusted besides the system's, as the terminal trusts those that
    // SSL_CERT_FILE names. A server certificate the engine refuses for an unknown issuer is
    // taken only when its chain verifies, host name included, against the system's and these.
    void setExtraCaCertificates(const QList<QSslCertificate>& certificates);
    // The certificates SSL_CERT_FILE names; none when it is unset or unreadable.
    static QList<QSslCertificate> caCertificatesOfSslCertFile();

signals:
    void urlRequested(const QUrl& url);

private:
    void onCertificateError(const QWebEngineCertificateError& error);

    QList<QSslCertificate> m_extraCaCertificates;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // The page's console may quote its own address, which carries "pos_keys": it is never logged.
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber, const QString& sourceId) override;
};
