/*
 * Makes a short-lived certificate authority and a server certificate signed by it, by running the
 * openssl command, then loads the PEM files into Qt's types. The constructor's steps feed each
 * other through files in one folder, so their order matters. Each failure ends the process through
 * qFatal, so a finished object holds two certificates and a key that are not null.
 */
#include "support/test_certificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

void runOpenssl(const QString& folder, const QStringList& arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    // Error output is merged into standard output, so the readAll in the failure message includes
    // openssl's own explanation.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(u"openssl"_s, arguments);
    // waitForFinished returns false for a timeout of 30 seconds and also when the program could
    // not be started.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        qFatal("openssl %s failed: %s", qPrintable(arguments.join(u' ')), openssl.readAll().constData());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // A short write counts as a failure. The file is closed on return, so openssl finds the full
    // contents when it runs next.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

TestCertificates::TestCertificates(const QString& folder)
{
    if (folder.isEmpty()) {
        m_temporaryFolder = std::make_unique<QTemporaryDir>();
        if (!m_temporaryFolder->isValid())
            qFatal("cannot make a temporary folder for the test certificates");
        m_folder = m_temporaryFolder->path();
    } else {
        if (!QDir().mkpath(folder))
            qFatal("cannot make %s", qPrintable(folder));
        m_folder = folder;
    }

    // Shared by both requests; -nodes leaves the keys unencrypted, so no passphrase is asked for
    // here or when Qt reads them.
    const QStringList curve = {u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
    // With -x509 the result is a self-signed certificate rather than a request; CA:TRUE and
    // keyCertSign let it sign the server's.
    runOpenssl(m_folder,
        QStringList {u"req"_s, u"-x509"_s} + curve
            + QStringList {u"-keyout"_s, u"ca.key"_s, u"-out"_s, u"ca.pem"_s, u"-days"_s, u"2"_s, u"-subj"_s,
                u"/CN=Quendry test authority"_s, u"-addext"_s, u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s,
                u"keyUsage=critical,keyCertSign,cRLSign"_s});
    runOpenssl(m_folder,
        QStringList {u"req"_s} + curve
            + QStringList {u"-keyout"_s, u"server.key"_s, u"-out"_s, u"server.csr"_s, u"-subj"_s, u"/CN=127.0.0.1"_s});
    // Clients match the host against subjectAltName, so both the address and localhost are listed.
    writeFile(m_folder + u"/server.ext"_s,
        "basicConstraints=CA:FALSE\n"
        "keyUsage=critical,digitalSignature\n"
        "extendedKeyUsage=serverAuth\n"
        "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    // Needs ca.pem, ca.key, server.csr and server.ext from the steps above; -CAcreateserial also
    // writes ca.srl, removed below.
    runOpenssl(m_folder,
        {u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"ca.pem"_s, u"-CAkey"_s, u"ca.key"_s,
            u"-CAcreateserial"_s, u"-out"_s, u"server.pem"_s, u"-days"_s, u"2"_s, u"-extfile"_s, u"server.ext"_s});

    // Nobody may mint more certificates under this authority once it has served its turn.
    for (const QString& name : {u"ca.key"_s, u"ca.srl"_s, u"server.csr"_s, u"server.ext"_s})
        QFile::remove(m_folder + u'/' + name);

    m_caCertificate = QSslCertificate(readFile(m_folder + u"/ca.pem"_s), QSsl::Pem);
    m_serverCertificate = QSslCertificate(readFile(m_folder + u"/server.pem"_s), QSsl::Pem);
    // The algorithm must match the key made above: an EC key read as another kind gives a null
    // key.
    m_serverKey = QSslKey(readFile(m_folder + u"/server.key"_s), QSsl::Ec, QSsl::Pem);
    if (m_caCertificate.isNull() || m_serverCertificate.isNull() || m_serverKey.isNull())
        qFatal("the test certificates in %s cannot be read", qPrintable(m_folder));
}

const TestCertificates& TestCertificates::shared()
{
    // A local static is built once, at the first call, even with several threads, and its
    // temporary folder lasts until the process exits.
    static const TestCertificates certificates;
    return certificates;
}
