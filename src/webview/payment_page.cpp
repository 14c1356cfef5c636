/*
 * A web page that reports its main-frame navigations and can accept certificates from extra
 * authorities. The list given to setExtraCaCertificates() is both added to Qt's default TLS
 * configuration and kept, and onCertificateError() consults it; while it is empty, no certificate
 * error is overridden.
 */
#include "webview/payment_page.h"

#include <QFile>
#include <QSslConfiguration>
#include <QWebEngineCertificateError>

PaymentPage::PaymentPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::certificateError, this, &PaymentPage::onCertificateError);
}

QList<QSslCertificate> PaymentPage::caCertificatesOfSslCertFile()
{
    const QByteArray path = qgetenv("SSL_CERT_FILE");
    if (path.isEmpty())
        return {};
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QSslCertificate::fromDevice(&file, QSsl::Pem);
}

void PaymentPage::setExtraCaCertificates(const QList<QSslCertificate>& certificates)
{
    m_extraCaCertificates = certificates;
    if (certificates.isEmpty())
        return;
    // QSslCertificate::verify checks against the default configuration's authorities.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // setCaCertificates replaces the whole list, so the system's authorities are put back in with
    // the extra ones.
    configuration.setCaCertificates(QSslConfiguration::systemCaCertificates() + certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

void PaymentPage::onCertificateError(const QWebEngineCertificateError& error)
{
    // Every other refusal stands: the engine rejects what is neither accepted nor deferred.
    if (m_extraCaCertificates.isEmpty() || !error.isOverridable()
        || error.type() != QWebEngineCertificateError::CertificateAuthorityInvalid)
        return;
    const QList<QSslCertificate> chain = error.certificateChain();
    // verify returns the errors it finds, so an empty result is a pass. The host is given too, so
    // the certificate must also match the name.
    if (chain.isEmpty() || !QSslCertificate::verify(chain, error.url().host()).isEmpty())
        return;
    QWebEngineCertificateError accepted = error;
    accepted.acceptCertificate();
}

bool PaymentPage::acceptNavigationRequest(const QUrl& url, NavigationType /*type*/, bool isMainFrame)
{
    // Frames inside the page load without a signal. Each request is let through, as the signal
    // only reports it.
    if (isMainFrame)
        emit urlRequested(url);
    return true;
}

// The empty body drops the page's console messages, which the base class would log.
void PaymentPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel /*level*/, const QString& /*message*/,
    int /*lineNumber*/, const QString& /*sourceId*/)
{
}
