#pragma once

// The system's CA certificates, read once per process on a pool thread the first time they are
// asked for. Every TLS configuration that trusts an authority of its own starts from them (a CA
// list set on a configuration turns Qt's loading of the system roots on demand off), and reading
// them takes longer than the first screen should wait.

#include <QFuture>
#include <QList>
#include <QSslCertificate>

namespace SystemCaCertificates {

// Starts the read at the first call; every call answers the same future.
QFuture<QList<QSslCertificate>> read();

} // namespace SystemCaCertificates
