#include "view/network_image.h"

#include "net/api_client.h"
#include "net/system_ca_certificates.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QStandardPaths>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A decoded image of more pixels than this is refused (a small file can expand to a huge bitmap).
constexpr qint64 maxPixels = 4096LL * 4096LL;

// The authorities images are fetched with beyond the system's: those SSL_CERT_FILE names and those
// a caller adds, read at the first fetch. The configuration is built once per change: reading the
// system's roots for every photo of a grid costs far more than the photo.
struct ImageTrust
{
    QString certFile; // SSL_CERT_FILE's path until its certificates are read
    QList<QSslCertificate> extra;
    std::optional<QSslConfiguration> configuration;
};

ImageTrust& imageTrust()
{
    static ImageTrust trust {QFile::decodeName(qgetenv("SSL_CERT_FILE")), {}, std::nullopt};
    return trust;
}

// Whether a fetch can go out now: no authority is added (Qt's default then loads the system roots on
// demand), or the system's have been read (on a pool thread, which a fetch waits for).
bool imageTrustReady()
{
    const ImageTrust& trust = imageTrust();
    return (trust.certFile.isEmpty() && trust.extra.isEmpty()) || trust.configuration
        || SystemCaCertificates::read().isFinished();
}

// Null while no authority is added. Only once imageTrustReady().
const QSslConfiguration* imageSslConfiguration()
{
    ImageTrust& trust = imageTrust();
    if (!trust.certFile.isEmpty())
        trust.extra = caCertificatesFromFile(std::exchange(trust.certFile, QString())) + trust.extra;
    if (trust.extra.isEmpty())
        return nullptr;
    if (!trust.configuration)
        trust.configuration = SystemCaCertificates::trusting(SystemCaCertificates::read().result(), trust.extra);
    return &*trust.configuration;
}

QPointer<QNetworkAccessManager>& imageNetworkInstance()
{
    static QPointer<QNetworkAccessManager> network;
    return network;
}

// Called while the application object is still there: its kept connections close their TLS sockets on
// its network thread, which needs the application, so it cannot wait for the application's children to go.
void deleteImageNetwork()
{
    delete imageNetworkInstance().data();
}

QNetworkAccessManager& imageNetwork()
{
    QPointer<QNetworkAccessManager>& network = imageNetworkInstance();
    if (!network) {
        // Parented to the application object too, which deletes it if the clean-up has not.
        network = new QNetworkAccessManager(QCoreApplication::instance());
        qAddPostRoutine(deleteImageNetwork);
        auto* cache = new QNetworkDiskCache(network);
        cache->setCacheDirectory(
            QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(u"images"_s));
        network->setCache(cache);
    }
    return *network;
}

// Decoded images by address, so that a rebuilt grid shows its photos at once; bounded in pixels.
QCache<QString, QImage>& decoded()
{
    static QCache<QString, QImage> cache(64 * 1024 * 1024 / 4);
    return cache;
}

} // namespace

bool ImageLoader::isPictureFormat(const QByteArray& format)
{
    static const QList<QByteArray> pictures = {"png", "jpeg", "jpg", "gif", "webp", "bmp", "ico"};
    return pictures.contains(format.toLower());
}

ImageLoader::ImageLoader(QObject* owner)
    : QObject(owner)
{
}

ImageLoader::~ImageLoader()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void ImageLoader::addCaCertificates(const QList<QSslCertificate>& certificates)
{
    ImageTrust& trust = imageTrust();
    trust.extra += certificates;
    trust.configuration.reset();
}

ImageLoader* ImageLoader::load(const QString& url, QObject* owner)
{
    auto* loader = new ImageLoader(owner);
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || address.host().isEmpty()) {
        QMetaObject::invokeMethod(
            loader, [loader] { emit loader->finished(QImage()); }, Qt::QueuedConnection);
        return loader;
    }
    if (const QImage* known = decoded().object(url)) {
        const QImage image = *known;
        QMetaObject::invokeMethod(
            loader, [loader, image] { emit loader->finished(image); }, Qt::QueuedConnection);
        return loader;
    }
    loader->m_url = url;
    if (imageTrustReady()) {
        loader->fetch();
    } else {
        auto* watcher = new QFutureWatcher<QList<QSslCertificate>>(loader);
        connect(watcher, &QFutureWatcherBase::finished, loader, [loader, watcher] {
            watcher->deleteLater();
            loader->fetch();
        });
        watcher->setFuture(SystemCaCertificates::read());
    }
    return loader;
}

void ImageLoader::fetch()
{
    QNetworkRequest request {QUrl(m_url)};
    // HTTP/1.1 as for the API: a merchant server may offer HTTP/2 and then not speak it.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (const QSslConfiguration* ssl = imageSslConfiguration())
        request.setSslConfiguration(*ssl);
    m_reply = imageNetwork().get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (received > maxDownloadBytes || total > maxDownloadBytes) {
            qDebug() << "image too large; kept the placeholder";
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &ImageLoader::onFinished);
}

void ImageLoader::onFinished()
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "image not loaded:" << reply->error();
        emit finished(QImage());
        return;
    }
    QByteArray data = reply->readAll();
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    // Pictures only, told by their content: a vector document (SVG) names other files to draw, and its
    // reader opens them from the terminal's own disk, a pipe or a device among them, on this thread.
    if (!isPictureFormat(reader.format())) {
        qDebug() << "image refused: format" << reader.format();
        emit finished(QImage());
        return;
    }
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > maxPixels) {
        qDebug() << "image refused: size" << size;
        emit finished(QImage());
        return;
    }
    const QImage image = reader.read();
    if (image.isNull())
        qDebug() << "image not decoded:" << reader.errorString();
    else
        decoded().insert(
            m_url, new QImage(image), int(std::min<qint64>(qint64(image.width()) * image.height(), INT_MAX)));
    emit finished(image);
}
