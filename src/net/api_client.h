#pragma once

// Sends requests to the merchant server: the application's one network access manager,
// TLS that always verifies (the system's CA certificates plus those named by
// SSL_CERT_FILE or added by the caller), a transfer time-out, and redacted debug lines.

#include "net/api_request.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>

// What came back: a status with its body, or a failure on the way (no connection, a TLS
// refusal, a dropped connection, the time-out) with a text fit to show and log.
struct ApiReply
{
    bool transportFailed = false;
    // Why the request failed on the way; never holds the url. Empty when a reply came.
    QString failure;
    int status = 0;
    QByteArray body;

    static ApiReply received(int status, QByteArray body) { return {false, {}, status, std::move(body)}; }
    static ApiReply failed(QString failure) { return {true, std::move(failure), 0, {}}; }
};

class ApiClient : public QObject
{
    Q_OBJECT

public:
    // No bytes moving for this long ends a request as a transport failure; the server is
    // never silent that long when it works, and a modal loading popup must not stay for good.
    static constexpr std::chrono::milliseconds defaultTransferTimeout {60000};

    // Takes SSL_CERT_FILE as it is now: the certificates it names are trusted besides the
    // system's. They, and the system's, are read at the first request, not before.
    explicit ApiClient(QObject* parent = nullptr);

    // Trusts these CA certificates as well as the system's and SSL_CERT_FILE's.
    void addCaCertificates(const QList<QSslCertificate>& certificates);
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }

    // Sends the request to currentBaseUrl as it is at this moment. The client must
    // outlive the requests it sends.
    QCoro::Task<ApiReply> send(ApiRequest request);
    // The same to a given authority.
    QCoro::Task<ApiReply> send(ApiRequest request, QString baseUrl);

    // The request as it goes out, with the authorities known when the last request was sent;
    // the url must be valid.
    QNetworkRequest networkRequest(const QUrl& url, const ApiRequest& request) const;

    // Requests on their way and not yet answered. A step started without waiting holds its
    // task until the reply comes, so whoever tears the client down waits for none first.
    int requestsInFlight() const { return m_requestsInFlight; }

private:
    // Builds the configuration requests go out with, once the system's authorities are read
    // (on a pool thread, so that nothing waits for them but requests).
    QCoro::Task<void> prepareTrust();
    void readSslCertFile();

    QNetworkAccessManager m_manager;
    QString m_sslCertFile; // SSL_CERT_FILE's path until its certificates are read
    // Null while no authority is added: Qt's default then loads the system roots on demand.
    std::optional<QSslConfiguration> m_sslConfiguration;
    QList<QSslCertificate> m_extraCaCertificates;
    std::chrono::milliseconds m_transferTimeout = defaultTransferTimeout;
    int m_requestsInFlight = 0;
};

// The certificates of a PEM file, empty when it cannot be read.
QList<QSslCertificate> caCertificatesFromFile(const QString& path);

// The text of a failure on the way, with the url removed from Qt's error string (which
// holds the address, query and credentials included).
QString transportFailureText(QNetworkReply::NetworkError error, const QString& errorString, const QUrl& url);
