#include "net/system_ca_certificates.h"

#include <QPromise>
#include <QSslConfiguration>
#include <QThreadPool>

#include <memory>

QFuture<QList<QSslCertificate>> SystemCaCertificates::read()
{
    static const QFuture<QList<QSslCertificate>> certificates = [] {
        auto promise = std::make_shared<QPromise<QList<QSslCertificate>>>();
        promise->start();
        QThreadPool::globalInstance()->start([promise] {
            promise->addResult(QSslConfiguration::systemCaCertificates());
            promise->finish();
        });
        return promise->future();
    }();
    return certificates;
}
