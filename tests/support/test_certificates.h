#pragma once

// A certificate authority and a server certificate for 127.0.0.1 and localhost, made by
// the openssl command into a folder of their own, for TLS peers that tests can trust.

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class TestCertificates
{
public:
    // Makes a fresh authority and server certificate in `folder`, or in a temporary
    // folder removed with this object when `folder` is empty. Fails with qFatal, since no
    // TLS test can run without them.
    explicit TestCertificates(const QString& folder = {});

    // One authority for the whole test process, made on first use.
    static const TestCertificates& shared();

    const QSslCertificate& caCertificate() const { return m_caCertificate; }
    const QSslCertificate& serverCertificate() const { return m_serverCertificate; }
    const QSslKey& serverKey() const { return m_serverKey; }
    // The authority's certificate as a PEM file, for SSL_CERT_FILE.
    QString caPath() const { return m_folder + QStringLiteral("/ca.pem"); }
    QString folder() const { return m_folder; }

private:
    std::unique_ptr<QTemporaryDir> m_temporaryFolder;
    QString m_folder;
    QSslCertificate m_caCertificate;
    QSslCertificate m_serverCertificate;
    QSslKey m_serverKey;
};
