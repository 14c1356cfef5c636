#include "support/fake_printer.h"

#include <QTcpSocket>

#include <algorithm>

struct FakeEscPosPrinter::Connection
{
    QTcpSocket* socket = nullptr;
    QByteArray bytes;
};

FakeEscPosPrinter::FakeEscPosPrinter(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeEscPosPrinter::accept);
}

FakeEscPosPrinter::~FakeEscPosPrinter()
{
    // The sockets are children of the server; drop our views before the server deletes them.
    m_open.clear();
}

bool FakeEscPosPrinter::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

bool FakeEscPosPrinter::listenWithoutAnswering(const QHostAddress& address, quint16 port)
{
    // With a backlog of 0 Linux queues one finished handshake; while it waits unaccepted, further requests get no
    // answer at all (not even a refusal).
    m_server.setListenBacklogSize(0);
    if (!m_server.listen(address, port))
        return false;
    m_server.pauseAccepting();
    m_queueFiller = std::make_unique<QTcpSocket>();
    m_queueFiller->connectToHost(m_server.serverAddress(), m_server.serverPort());
    return m_queueFiller->waitForConnected(5000);
}

void FakeEscPosPrinter::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connectionCount;
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        Connection* raw = connection.get();
        m_open.push_back(std::move(connection));
        if (!m_status.isEmpty())
            socket->write(m_status);
        if (!m_reading) {
            // Qt then leaves everything past one byte in the system's buffers.
            socket->setReadBufferSize(1);
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { receive(*raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { finish(socket); });
        // Bytes that came with the connection itself.
        receive(*raw);
        if (socket->state() != QAbstractSocket::ConnectedState)
            finish(socket);
    }
}

void FakeEscPosPrinter::receive(Connection& connection)
{
    connection.bytes += connection.socket->readAll();
    if (m_dropAfter >= 0 && connection.bytes.size() >= m_dropAfter) {
        QTcpSocket* socket = connection.socket;
        ++m_droppedCount;
        socket->disconnect(this);
        m_open.erase(
            std::find_if(m_open.begin(), m_open.end(), [socket](const auto& c) { return c->socket == socket; }));
        socket->abort();
        socket->deleteLater();
    }
}

void FakeEscPosPrinter::finish(QTcpSocket* socket)
{
    const auto it = std::find_if(m_open.begin(), m_open.end(), [socket](const auto& c) { return c->socket == socket; });
    if (it == m_open.end())
        return;
    QByteArray job = (*it)->bytes + socket->readAll();
    m_open.erase(it);
    socket->deleteLater();
    m_jobs.append(job);
    emit jobReceived(job);
}
