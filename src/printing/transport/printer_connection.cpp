/*
 * Routes print jobs and printer searches by transport type and platform. A usb job goes to the
 * system's printers, a network job to a transport made for that job alone, and a Bluetooth job to
 * a link that the first connect creates and later sends and disconnects share. A transport the
 * platform does not offer yields a failed result for a job and an empty discovery for a search, so
 * callers need no null check. Bluetooth has to be connected before sendBluetooth; print does both.
 */
#include "printing/transport/printer_connection.h"

#include "platform/platform_profile.h"
#include "printing/transport/network_transport.h"
#include "printing/transport/system_printers.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(connectionLog, "quendry.printing.connection")

bool isPhone(PlatformProfile platform)
{
    return platform == PlatformProfile::Android || platform == PlatformProfile::Ios;
}

// Used in failure messages only. The name is preferred, then the address; with neither the label
// is empty.
QString printerLabel(const PrinterDataModel& printer)
{
    return printer.deviceName.value_or(printer.address.value_or(QString()));
}

// Tries all the hosts at the same time, each with its own socket and timer, and ends when no
// attempt is left open. The sockets are children of the discovery and each timer a child of its
// socket, so deleting the discovery drops every attempt.
class SweepDiscovery : public PrinterDiscovery
{
    Q_OBJECT

public:
    SweepDiscovery(const QString& subnet, quint16 port, std::chrono::milliseconds timeout)
    {
        for (int host = 1; host <= 255; ++host) {
            const QString address = u"%1.%2"_s.arg(subnet).arg(host);
            auto* socket = new QTcpSocket(this);
            auto* timer = new QTimer(socket);
            timer->setSingleShot(true);
            // Settles one attempt, whether it connected, failed or timed out. The socket's signals
            // are cut off first, so nothing that abort emits can lead back here and count the host
            // again. Deletion is deferred because this runs inside a signal of the socket or of
            // its child timer.
            const auto done = [this, socket] {
                socket->disconnect(this);
                socket->abort();
                socket->deleteLater();
                if (--m_open == 0)
                    finish();
            };
            connect(socket, &QTcpSocket::connected, this, [this, address, port, done] {
                report(DiscoveredPrinter {u"%1:%2"_s.arg(address).arg(port), address, {}, {}});
                done();
            });
            connect(socket, &QTcpSocket::errorOccurred, this, done);
            connect(timer, &QTimer::timeout, this, done);
            ++m_open;
            timer->start(timeout);
            socket->connectToHost(address, port);
        }
    }

private:
    int m_open = 0;
};

class SystemPrinterDiscovery : public PrinterDiscovery
{
    Q_OBJECT

public:
    SystemPrinterDiscovery()
    {
        // The names may arrive after this discovery has been deleted. The guarded pointer is null
        // by then and the answer is dropped, where a captured this would dangle.
        QPointer<SystemPrinterDiscovery> self(this);
        systemprinters::printerNames().then([self](const QStringList& names) {
            if (!self)
                return;
            for (const QString& name : names)
                self->report(DiscoveredPrinter {name, {}, {}, {}});
            self->finish();
        });
    }
};

} // namespace

PrinterConnection::PrinterConnection(QObject* parent)
    : PrinterConnection(Options {}, parent)
{
}

PrinterConnection::PrinterConnection(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
}

PrinterConnection::~PrinterConnection() = default;

QCoro::Task<PrintSendResult> PrinterConnection::print(PrinterDataModel printer, QByteArray job)
{
    switch (printer.typePrinter) {
    case MyPrinterType::usb:
        if (isPhone(currentPlatformProfile()))
            co_return PrintSendResult::failure(
                u"Printing to USB printer \"%1\" failed: USB printers are not offered on this device"_s.arg(
                    printerLabel(printer)));
        co_return co_await systemprinters::print(printer.deviceName.value_or(QString()), std::move(job));
    case MyPrinterType::network: {
        // Lives in this coroutine's frame until send has ended, so the members that send reads
        // stay valid. The stall limit is not among the options and keeps the transport's default
        // of 60 seconds.
        const NetworkTransport transport(m_options.networkPort, m_options.networkConnectTimeout);
        co_return co_await transport.send(printer.address.value_or(QString()), std::move(job));
    }
    case MyPrinterType::bluetooth:
        break;
    }
    // Here `sent` means only that the connection stands; no byte of the job has gone yet. A failed
    // connect becomes the result of the job. The connection is left open after the job, until
    // disconnect or another connect.
    const PrintSendResult connected = co_await connectBluetooth(printer, false);
    if (!connected.sent)
        co_return connected;
    co_return co_await sendBluetooth(std::move(job));
}

QCoro::Task<PrintSendResult> PrinterConnection::connectBluetooth(PrinterDataModel printer, bool reconnect)
{
    if (!isPhone(currentPlatformProfile()))
        co_return PrintSendResult::failure(
            u"Printing to Bluetooth printer \"%1\" failed: Bluetooth printers are not offered on this computer"_s.arg(
                printerLabel(printer)));
    // The signal is connected inside this block, once per link, so repeated connects do not
    // multiply bluetoothStatus. It is also in place before connectPrinter runs, so the first state
    // changes are heard.
    if (!m_bluetooth) {
        m_bluetooth = std::make_unique<BluetoothLink>();
        QObject::connect(m_bluetooth.get(), &BluetoothLink::stateChanged, this, &PrinterConnection::bluetoothStatus);
    }
    co_return co_await m_bluetooth->connectPrinter(printer.address.value_or(QString()),
        printer.deviceName.value_or(QString()), printer.isBle.value_or(false), reconnect);
}

QCoro::Task<PrintSendResult> PrinterConnection::sendBluetooth(QByteArray job)
{
    // Catches only the case where no connect was ever tried; a link that exists but has lost its
    // printer answers for itself.
    if (!m_bluetooth)
        co_return PrintSendResult::failure(u"Printing over Bluetooth failed: no printer is connected"_s);
    co_return co_await m_bluetooth->send(std::move(job));
}

QCoro::Task<void> PrinterConnection::disconnect(MyPrinterType type)
{
    // The link object is kept, so the next connect reuses it. Other types hold nothing between
    // jobs and fall through to the end.
    if (type == MyPrinterType::bluetooth && m_bluetooth)
        m_bluetooth->disconnectPrinter();
    co_return;
}

std::unique_ptr<PrinterDiscovery> PrinterConnection::discovery(MyPrinterType type, bool isBle)
{
    const PlatformProfile platform = currentPlatformProfile();
    switch (type) {
    case MyPrinterType::usb:
        // Android lists USB devices through its own service, which these builds do not reach.
        if (!isPhone(platform))
            return systemPrinterDiscovery();
        break;
    case MyPrinterType::network:
        if (isPhone(platform)) {
            // A configured subnet wins, even on a device without Wi-Fi; the interfaces are read
            // only when none is set.
            const std::optional<QString> subnet = m_options.sweptSubnet ? m_options.sweptSubnet : wifiSubnet();
            if (subnet)
                return sweepSubnet(*subnet, m_options.networkPort, m_options.networkConnectTimeout);
            qCDebug(connectionLog) << "no Wi-Fi address: the network discovery has nothing to sweep";
        }
        break;
    case MyPrinterType::bluetooth:
        if (isPhone(platform))
            return BluetoothLink::discover(isBle);
        break;
    }
    return std::make_unique<EmptyDiscovery>();
}

std::optional<QString> wifiSubnet()
{
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (interface.type() != QNetworkInterface::Wifi || !interface.flags().testFlag(QNetworkInterface::IsUp)
            || !interface.flags().testFlag(QNetworkInterface::IsRunning))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback())
                continue;
            const quint32 value = ip.toIPv4Address();
            return u"%1.%2.%3"_s.arg(value >> 24).arg((value >> 16) & 0xff).arg((value >> 8) & 0xff);
        }
    }
    return std::nullopt;
}

std::unique_ptr<PrinterDiscovery> sweepSubnet(const QString& subnet, quint16 port, std::chrono::milliseconds timeout)
{
    return std::make_unique<SweepDiscovery>(subnet, port, timeout);
}

std::unique_ptr<PrinterDiscovery> systemPrinterDiscovery()
{
    return std::make_unique<SystemPrinterDiscovery>();
}

#include "printer_connection.moc"
