#include "printing/transport/network_transport.h"

#include <QCoroSignal>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One connection carrying one job, driven by the socket's signals; `finished` fires once with the outcome set.
class NetworkJob : public QObject
{
    Q_OBJECT

public:
    NetworkJob(QString address, quint16 port, QByteArray job, std::chrono::milliseconds connectTimeout,
        std::chrono::milliseconds stallTimeout)
        : m_address(std::move(address))
        , m_port(port)
        , m_job(std::move(job))
        , m_stallTimeout(stallTimeout)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(connectTimeout);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            fail(
                m_socket.state() == QAbstractSocket::ConnectedState || m_socket.state() == QAbstractSocket::ClosingState
                    ? u"the printer stopped taking bytes"_s
                    : u"the connection timed out"_s);
        });
        connect(&m_socket, &QTcpSocket::connected, this, &NetworkJob::write);
        connect(&m_socket, &QTcpSocket::bytesWritten, this, [this](qint64 written) {
            m_written += written;
            m_timer.start();
            if (m_written == m_job.size())
                close();
        });
        // What a printer sends back (its automatic status) is not used, but it is read: a connection
        // closed with bytes unread is reset, and the system drops what it had not yet sent of the job.
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { m_socket.skip(m_socket.bytesAvailable()); });
        connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            // A printer that closes first may still have had everything: `disconnected` counts the bytes.
            if (error != QAbstractSocket::RemoteHostClosedError)
                fail(m_socket.errorString());
        });
        connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
            if (m_written == m_job.size())
                finish(PrintSendResult::success());
            else
                fail(u"the connection closed after %1 of %2 bytes"_s.arg(m_written).arg(m_job.size()));
        });
    }

    void start()
    {
        m_timer.start();
        m_socket.connectToHost(m_address, m_port, QIODevice::ReadWrite);
    }

    bool done() const { return m_done; }
    PrintSendResult result() const { return m_result; }

signals:
    void finished();

private:
    void write()
    {
        m_timer.setInterval(m_stallTimeout);
        m_timer.start();
        if (m_job.isEmpty())
            close();
        else
            m_socket.write(m_job);
    }

    // Once the whole job is with the system, which sends it before it closes the connection;
    // `disconnected` then reports the job sent.
    void close()
    {
        m_socket.skip(m_socket.bytesAvailable());
        m_socket.disconnectFromHost();
    }

    void fail(const QString& reason)
    {
        finish(PrintSendResult::failure(u"Printing to %1:%2 failed: %3"_s.arg(m_address).arg(m_port).arg(reason)));
    }

    void finish(PrintSendResult result)
    {
        if (m_done)
            return;
        m_done = true;
        m_result = std::move(result);
        m_timer.stop();
        m_socket.disconnect(this);
        m_socket.abort();
        emit finished();
    }

    QString m_address;
    quint16 m_port;
    QByteArray m_job;
    std::chrono::milliseconds m_stallTimeout;
    QTcpSocket m_socket;
    QTimer m_timer;
    qint64 m_written = 0;
    bool m_done = false;
    PrintSendResult m_result;
};

} // namespace

NetworkTransport::NetworkTransport(
    quint16 port, std::chrono::milliseconds connectTimeout, std::chrono::milliseconds stallTimeout)
    : m_port(port)
    , m_connectTimeout(connectTimeout)
    , m_stallTimeout(stallTimeout)
{
}

QCoro::Task<PrintSendResult> NetworkTransport::send(QString address, QByteArray job) const
{
    // The job ends inside one of its socket's signals, so it is deleted later, never from within them.
    const std::unique_ptr<NetworkJob, void (*)(NetworkJob*)> networkJob(
        new NetworkJob(std::move(address), m_port, std::move(job), m_connectTimeout, m_stallTimeout),
        [](NetworkJob* j) { j->deleteLater(); });
    networkJob->start();
    if (!networkJob->done())
        co_await qCoro(networkJob.get(), &NetworkJob::finished);
    co_return networkJob->result();
}

#include "network_transport.moc"
