#pragma once

// What the core asks of the Bluetooth module (quendry_bluetooth, built on Qt Bluetooth), which BluetoothLink loads at
// its first use. Only plain types cross: the module links none of the core's libraries, so it reports through
// callbacks rather than through the core's QObject classes.

#include "printing/transport/print_send_result.h"
#include "printing/transport/printer_discovery.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <algorithm>
#include <functional>
#include <memory>

// The connection state the layer reports, as the provider's status handlers read it.
enum class PrinterConnectionState { none, connecting, connected, disconnecting, disconnected };

// One device connection at a time; see BluetoothLink.
class BluetoothConnection
{
public:
    virtual ~BluetoothConnection() = default;

    virtual PrinterConnectionState state() const = 0;
    virtual QCoro::Task<PrintSendResult> connectPrinter(QString address, QString name, bool isBle, bool reconnect) = 0;
    virtual QCoro::Task<PrintSendResult> send(QByteArray job) = 0;
    virtual void disconnectPrinter() = 0;
};

// A running search; deleting it stops the search.
class BluetoothSearch
{
public:
    virtual ~BluetoothSearch() = default;
};

class BluetoothModule
{
public:
    // Every change of the connection's state goes to `stateChanged`.
    virtual std::unique_ptr<BluetoothConnection> connection(std::function<void(PrinterConnectionState)> stateChanged)
        = 0;
    // Classic devices, or BLE devices when `isBle`, each to `found`, then `finished` once. Null when the device has
    // no Bluetooth adapter.
    virtual std::unique_ptr<BluetoothSearch> search(
        bool isBle, std::function<void(const DiscoveredPrinter&)> found, std::function<void()> finished)
        = 0;

protected:
    // The module keeps its one instance for the process.
    ~BluetoothModule() = default;
};

// The module's function that answers its instance.
inline constexpr char bluetoothModuleFactory[] = "quendry_bluetooth_module";

// "Printing to Bluetooth printer "name" failed: reason".
inline PrintSendResult bluetoothFailure(const QString& name, const QString& reason)
{
    return PrintSendResult::failure(
        QStringLiteral("Printing to Bluetooth printer \"%1\" failed: %2").arg(name, reason));
}

// The chunks a BLE write goes in: an ATT payload is the link's MTU less three bytes of header, at least 20.
inline QList<QByteArray> bleChunks(const QByteArray& job, int mtu)
{
    // The payload of the smallest ATT packet.
    constexpr int minimumBleChunk = 20;
    const int size = std::max(minimumBleChunk, mtu - 3);
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < job.size(); at += size)
        chunks.append(job.mid(at, size));
    return chunks;
}
