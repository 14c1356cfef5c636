#pragma once

// The system's CA certificates, read once per process on a pool thread the first time they are
// asked for. Every TLS configuration that trusts an authority of its own starts from them (a CA
// list set on a configuration turns Qt's loading of the system roots on demand off), and reading
// them takes longer than the first screen should wait.

#include <QFuture>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace SystemCaCertificates {

// Starts the read at the first call, unless reads are held; every call answers the same future.
QFuture<QList<QSslCertificate>> read();

// While held, a read asked for waits to start: the terminal holds it until its first screen has
// been painted, since it would compete with that screen for the processor. release() starts a
// read that was asked for meanwhile. Both are for the thread the reads are asked on.
void hold();
void release();

// The default configuration, verifying the peer against the system's authorities (as read) and
// these others: a CA list set on a configuration turns the system roots loaded on demand off, so
// the list always starts from the system's.
QSslConfiguration trusting(const QList<QSslCertificate>& system, const QList<QSslCertificate>& others);

} // namespace SystemCaCertificates
