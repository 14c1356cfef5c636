#include "net/api_client.h"

#include "net/current_base_url.h"
#include "net/log_redaction.h"
#include "net/net_log.h"
#include "net/system_ca_certificates.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QFile>
#include <QRegularExpression>
#include <QUrlQuery>

#include <cstring>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(netLog, "quendry.net")

namespace {

struct DeleteLater
{
    void operator()(QObject* object) const { object->deleteLater(); }
};

// A request body that can be read once only. Qt's HTTP layer sends a request again on its
// own when the connection closes before the reply (up to three more times, whatever the
// method); a POST must reach the server at most once (an order placed twice is worse than
// an error), so the body refuses the rewind a resend needs and the resend fails instead.
class SendOnceBody : public QIODevice
{
public:
    SendOnceBody(QByteArray data, QObject* parent)
        : QIODevice(parent)
        , m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() - m_position + QIODevice::bytesAvailable(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, m_data.size() - m_position);
        std::memcpy(data, m_data.constData() + m_position, size_t(count));
        m_position += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_position = 0;
};

// Counts a request out when its coroutine ends, whichever way it ends.
struct InFlight
{
    int& count;
    ~InFlight() { --count; }
};

// Failures below HTTP: no status, or a status whose body never fully arrived.
bool isTransportError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return (code >= 1 && code <= 199) || (code >= 301 && code <= 399);
}

} // namespace

ApiClient::ApiClient(QObject* parent)
    : QObject(parent)
    , m_sslCertFile(QFile::decodeName(qgetenv("SSL_CERT_FILE")))
{
}

void ApiClient::addCaCertificates(const QList<QSslCertificate>& certificates)
{
    // SSL_CERT_FILE's authorities go in front of these when it is read, at the first request.
    m_extraCaCertificates += certificates;
    m_sslConfiguration.reset();
    // Open connections keep the configuration they were made with.
    m_manager.clearConnectionCache();
}

void ApiClient::readSslCertFile()
{
    if (m_sslCertFile.isEmpty())
        return;
    const QString path = std::exchange(m_sslCertFile, QString());
    const QList<QSslCertificate> certificates = caCertificatesFromFile(path);
    if (certificates.isEmpty())
        qCDebug(netLog) << "SSL_CERT_FILE names no readable certificate:" << path;
    m_extraCaCertificates = certificates + m_extraCaCertificates;
}

QCoro::Task<void> ApiClient::prepareTrust()
{
    if ((m_sslCertFile.isEmpty() && m_extraCaCertificates.isEmpty()) || m_sslConfiguration)
        co_return;
    // Read from disk once per process: they do not change while the terminal runs. Their read
    // also readies the TLS library, which the first certificate read on this thread would wait for.
    const QList<QSslCertificate> systemCaCertificates = co_await SystemCaCertificates::read();
    readSslCertFile();
    // Another request may have built it meanwhile; a certificate added meanwhile reset it.
    if (m_extraCaCertificates.isEmpty() || m_sslConfiguration)
        co_return;
    m_sslConfiguration = SystemCaCertificates::trusting(systemCaCertificates, m_extraCaCertificates);
}

QNetworkRequest ApiClient::networkRequest(const QUrl& url, const ApiRequest& request) const
{
    QNetworkRequest networkRequest(url);
    networkRequest.setTransferTimeout(int(m_transferTimeout.count()));
    // HTTP/1.1 and no cookies: the plain client the merchant servers already serve.
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A redirect is the endpoint's reply, not followed: Qt would send a post on as a get without its
    // form, and the other address's answer would pass for this endpoint's.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (request.form)
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(formContentType));
    if (m_sslConfiguration)
        networkRequest.setSslConfiguration(*m_sslConfiguration);
    return networkRequest;
}

QCoro::Task<ApiReply> ApiClient::send(ApiRequest request)
{
    co_return co_await send(std::move(request), currentBaseUrl());
}

QCoro::Task<ApiReply> ApiClient::send(ApiRequest request, QString baseUrl)
{
    qCDebug(netLog).noquote() << "request:" << redactedRequestLine(baseUrl, request);
    if (request.form)
        qCDebug(netLog).noquote() << "form:" << redactedPairs(*request.form);

    const QUrl url = requestUrl(baseUrl, request);
    if (!url.isValid()) {
        const QString failure = u"The server address is not a host name with an optional port"_s;
        qCDebug(netLog).noquote() << "not sent:" << failure;
        co_return ApiReply::failed(failure);
    }

    ++m_requestsInFlight;
    const InFlight inFlight {m_requestsInFlight};
    co_await prepareTrust();
    const QNetworkRequest networkRequest = this->networkRequest(url, request);
    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    if (request.method == ApiRequest::Method::Get) {
        reply.reset(m_manager.get(networkRequest));
    } else {
        // As a custom verb, so Qt adds no content type of its own to a POST without a form.
        QNetworkRequest post = networkRequest;
        const QByteArray body = request.form ? encodedForm(*request.form) : QByteArray();
        post.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        post.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* device = new SendOnceBody(body, nullptr);
        reply.reset(m_manager.sendCustomRequest(post, "POST", device));
        device->setParent(reply.get());
    }

    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportError(reply->error()) || !status.isValid()) {
        const QString failure = transportFailureText(reply->error(), reply->errorString(), url);
        qCDebug(netLog).noquote() << "failed:" << request.path << failure;
        co_return ApiReply::failed(failure);
    }
    ApiReply received = ApiReply::received(status.toInt(), reply->readAll());
    qCDebug(netLog).noquote() << "reply:" << request.path << "status" << received.status
                              << redactedBodyForLog(received.body);
    co_return received;
}

QList<QSslCertificate> caCertificatesFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QSslCertificate::fromDevice(&file, QSsl::Pem);
}

QString transportFailureText(QNetworkReply::NetworkError error, const QString& errorString, const QUrl& url)
{
    // Only the transfer time-out aborts a request of ours.
    if (error == QNetworkReply::OperationCanceledError)
        return u"The server did not answer in time"_s;
    // A POST is never sent twice (see SendOnceBody): this is the connection that closed.
    if (error == QNetworkReply::ContentReSendError)
        return u"The connection closed before the server answered"_s;

    QString text = errorString;
    for (const QString& form : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()}) {
        if (!form.isEmpty())
            text.replace(form, u"the server"_s);
    }
    // Whatever address is left in another spelling goes too, up to the next blank.
    static const QRegularExpression address(u"[A-Za-z][A-Za-z0-9+.-]*://\\S*"_s);
    text.replace(address, u"the server"_s);
    // And a secret that survived its address, in case a value held a blank.
    const QList<std::pair<QString, QString>> pairs = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& [key, value] : pairs) {
        if (isSecretKey(key) && !value.isEmpty())
            text.replace(value, QString::fromUtf16(redactedMark));
    }
    text = text.trimmed();
    while (text.endsWith(u'.'))
        text.chop(1);
    if (text.isEmpty())
        text = u"The request failed"_s;
    return text;
}
