#pragma once

// A receipt printer on a loopback address for tests: a TCP listener that keeps, per connection, every byte received
// until the client closes. Each closed connection is one job, as a raw port 9100 printer sees it.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <memory>
#include <vector>

class QTcpSocket;

class FakeEscPosPrinter : public QObject
{
    Q_OBJECT

public:
    explicit FakeEscPosPrinter(QObject* parent = nullptr);
    ~FakeEscPosPrinter() override;

    // Listens on a loopback address; port 0 takes a free one. False when the address or port cannot be had.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    // Listens but never answers a connect: the listen queue is filled by a connection of our own, so the system
    // drops later connection requests and a client's connect hangs until its own time-out.
    bool listenWithoutAnswering(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);

    // Faults a real printer shows. Each applies to connections accepted from then on.
    // Closes a connection at once when it has brought this many bytes, as a printer that resets mid-job.
    void dropConnectionsAfter(qsizetype bytes) { m_dropAfter = bytes; }
    // Takes no more bytes, as a printer out of paper: the sender's buffers fill up and it stalls.
    void stopReading() { m_reading = false; }
    // Writes these bytes as each connection opens, as a printer with automatic status back sends
    // its status; the client need not read them.
    void sendOnConnect(QByteArray status) { m_status = std::move(status); }

    QHostAddress address() const { return m_server.serverAddress(); }
    quint16 port() const { return m_server.serverPort(); }

    // The jobs whose connection the client has closed, in the order they closed.
    QList<QByteArray> jobs() const { return m_jobs; }
    // Connections accepted so far, closed or not.
    int connectionCount() const { return m_connectionCount; }
    // Connections accepted and not yet closed by the client.
    int openConnectionCount() const { return static_cast<int>(m_open.size()); }
    // Connections this printer closed itself (dropConnectionsAfter); they are not jobs.
    int droppedCount() const { return m_droppedCount; }

signals:
    void jobReceived(const QByteArray& job);

private:
    struct Connection;

    void accept();
    void receive(Connection& connection);
    void finish(QTcpSocket* socket);

    QTcpServer m_server;
    std::vector<std::unique_ptr<Connection>> m_open;
    std::unique_ptr<QTcpSocket> m_queueFiller;
    QList<QByteArray> m_jobs;
    int m_connectionCount = 0;
    int m_droppedCount = 0;
    qsizetype m_dropAfter = -1;
    bool m_reading = true;
    QByteArray m_status;
};
