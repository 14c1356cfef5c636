#pragma once

// Images from the server's addresses: fetched through one network access manager with a disk cache and
// kept decoded in memory; only over http and https (the addresses come from server data, and file:,
// qrc: and data: must not be read); verified TLS with the system's CA certificates and those of
// SSL_CERT_FILE; decoded only when of modest size and a raster picture.

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>

class QNetworkReply;

class ImageLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 maxDownloadBytes = 5 * 1024 * 1024;

    // Starts loading url; the loader belongs to owner and stops when owner goes. An address that is not
    // http or https fails at once (after the caller has returned to the event loop).
    static ImageLoader* load(const QString& url, QObject* owner);
    ~ImageLoader() override;

    // Whether a format that QImageReader found in a reply's bytes is one of the raster pictures decoded
    // here (PNG, JPEG, GIF, WebP, BMP, ICO); any other, SVG among them, is refused.
    static bool isPictureFormat(const QByteArray& format);

    // Trusts these CA certificates for images as well (the tests' own authority).
    static void addCaCertificates(const QList<QSslCertificate>& certificates);

signals:
    // The decoded image, or a null image when it could not be had.
    void finished(const QImage& image);

private:
    explicit ImageLoader(QObject* owner);
    void fetch();
    void onFinished();

    QPointer<QNetworkReply> m_reply;
    QString m_url;
};
