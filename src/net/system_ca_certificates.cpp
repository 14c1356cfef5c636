/*
 * Reads the system's CA certificates at most once, on a pool thread, and hands out one future for
 * the result. The future exists before the read starts, so callers can attach to it while reads
 * are held. The flags are unlocked and belong to the asking thread; the pool thread touches only
 * the promise.
 */
#include "net/system_ca_certificates.h"

#include <QPromise>
#include <QSslSocket>
#include <QThreadPool>

#include <memory>

#include <openssl/crypto.h>

namespace {

struct Reading
{
    std::shared_ptr<QPromise<QList<QSslCertificate>>> promise;
    QFuture<QList<QSslCertificate>> future;
    bool asked = false;
    bool started = false;
    bool held = false;
};

Reading& reading()
{
    static Reading state = [] {
        Reading r;
        r.promise = std::make_shared<QPromise<QList<QSslCertificate>>>();
        r.future = r.promise->future();
        return r;
    }();
    return state;
}

void start(Reading& r)
{
    if (r.started)
        return;
    r.started = true;
    r.promise->start();
    // The task holds its own reference to the promise, which therefore lives until finish() has
    // run.
    QThreadPool::globalInstance()->start([promise = r.promise] {
        promise->addResult(QSslConfiguration::systemCaCertificates());
        // The TLS library keeps state per thread (its random generators, its error queue) until
        // the thread ends, and a pool thread can still be waiting for work when the process ends.
        OPENSSL_thread_stop();
        promise->finish();
    });
}

} // namespace

QFuture<QList<QSslCertificate>> SystemCaCertificates::read()
{
    Reading& r = reading();
    r.asked = true;
    if (!r.held)
        start(r);
    // While reads are held, blocking on this future would also block the release() that this
    // thread has to call.
    return r.future;
}

void SystemCaCertificates::hold()
{
    // A read already started is not stopped.
    reading().held = true;
}

void SystemCaCertificates::release()
{
    Reading& r = reading();
    r.held = false;
    if (r.asked)
        start(r);
}

QSslConfiguration SystemCaCertificates::trusting(
    const QList<QSslCertificate>& system, const QList<QSslCertificate>& others)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(system + others);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}
