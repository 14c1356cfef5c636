#pragma once

// Raw TCP printing (port 9100): each job gets its own connection, which is opened, written in full and closed.
// Raw port printers send no acknowledgement, so "sent" means every byte was accepted by the connection and it
// closed without an error.

#include "printing/transport/print_send_result.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>

class NetworkTransport
{
public:
    static constexpr quint16 defaultPort = 9100;
    static constexpr std::chrono::milliseconds defaultConnectTimeout {5000};
    // A printer that stops taking bytes (out of paper, jammed) must not hold a job for ever.
    static constexpr std::chrono::milliseconds defaultStallTimeout {60000};

    explicit NetworkTransport(quint16 port = defaultPort,
        std::chrono::milliseconds connectTimeout = defaultConnectTimeout,
        std::chrono::milliseconds stallTimeout = defaultStallTimeout);

    quint16 port() const { return m_port; }

    // Connects to the printer at `address` (a host name or an IP address), writes the job and closes.
    QCoro::Task<PrintSendResult> send(QString address, QByteArray job) const;

private:
    quint16 m_port;
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_stallTimeout;
};
