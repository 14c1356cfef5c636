#include "view/common_image.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// A decoded image of more pixels than this is refused (a small file can expand to a huge bitmap).
constexpr qint64 maxPixels = 4096LL * 4096LL;

QNetworkAccessManager& imageNetwork()
{
    static QPointer<QNetworkAccessManager> network;
    if (!network) {
        // Owned by the application object, so it goes before Qt does.
        network = new QNetworkAccessManager(QCoreApplication::instance());
        auto* cache = new QNetworkDiskCache(network);
        cache->setCacheDirectory(
            QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(u"images"_s));
        network->setCache(cache);
    }
    return *network;
}

QPixmap rounded(const QPixmap& source)
{
    const int side = CommonImage::side;
    QPixmap target(side, side);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 6, 6);
    painter.setClipPath(clip);
    const QPixmap scaled = source.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    painter.drawPixmap((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
    return target;
}

} // namespace

CommonImage::CommonImage(const QString& url, QWidget* parent)
    : QLabel(parent)
{
    setObjectName(u"commonImage"_s);
    setFixedSize(side, side);
    setPixmap(rounded(QIcon(u":/assets/images/placeholder.svg"_s).pixmap(side, side)));

    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || address.host().isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { emit finished(false); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    m_reply = imageNetwork().get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (received > maxDownloadBytes || total > maxDownloadBytes) {
            qDebug() << "image too large; kept the placeholder";
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &CommonImage::onFinished);
}

CommonImage::~CommonImage()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void CommonImage::onFinished()
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "image not loaded:" << reply->error();
        emit finished(false);
        return;
    }
    QByteArray data = reply->readAll();
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > maxPixels) {
        qDebug() << "image refused: size" << size;
        emit finished(false);
        return;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        qDebug() << "image not decoded:" << reader.errorString();
        emit finished(false);
        return;
    }
    showImage(image);
}

void CommonImage::showImage(const QImage& image)
{
    setPixmap(rounded(QPixmap::fromImage(image)));
    m_loaded = true;
    emit finished(true);
}

QWidget* commonImage(const QString& url)
{
    return new CommonImage(url);
}
