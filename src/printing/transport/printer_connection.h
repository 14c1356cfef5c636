#pragma once

// The printer connection layer: every connect, send, disconnect and discovery of the terminal goes through its one
// instance. By transport and platform:
//   usb        - desktops: the computer's printers by name (CUPS, the Windows spooler); phones: not offered here;
//   network    - raw TCP to the printer's address, one connection per job; found by a sweep of the Wi-Fi subnet in
//                the phone builds only;
//   bluetooth  - the phone builds: one device connection kept between jobs; desktops offer none.
// The provider binds each job to the printer it read at its start, so jobs for two printers never share a
// connection.

#include "model/account_records.h"
#include "printing/transport/bluetooth_link.h"
#include "printing/transport/print_send_result.h"
#include "printing/transport/printer_discovery.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class PrinterConnection : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // Raw printing port of network printers; tests put their fake printers elsewhere.
        quint16 networkPort = 9100;
        std::chrono::milliseconds networkConnectTimeout {5000};
        // The first three parts of the subnet the network discovery sweeps ("192.168.1"); by default that of the
        // device's Wi-Fi.
        std::optional<QString> sweptSubnet;
    };

    explicit PrinterConnection(QObject* parent = nullptr);
    explicit PrinterConnection(Options options, QObject* parent = nullptr);
    ~PrinterConnection() override;

    const Options& options() const { return m_options; }

    // A usb or network printer: reached, handed the whole job and let go.
    virtual QCoro::Task<PrintSendResult> print(PrinterDataModel printer, QByteArray job);
    // The Bluetooth printer: connected once and kept; its jobs go over that connection.
    virtual QCoro::Task<PrintSendResult> connectBluetooth(PrinterDataModel printer, bool reconnect);
    virtual QCoro::Task<PrintSendResult> sendBluetooth(QByteArray job);
    // Lets go of what the transport keeps connected (only Bluetooth keeps a connection between jobs).
    virtual QCoro::Task<void> disconnect(MyPrinterType type);
    // Starts a discovery of the transport's printers; one that this platform does not offer reports nothing.
    virtual std::unique_ptr<PrinterDiscovery> discovery(MyPrinterType type, bool isBle);

signals:
    void bluetoothStatus(PrinterConnectionState state);
    // Reports only where USB printers are connected devices (Android); never in these builds.
    void usbStatus(PrinterConnectionState state);

private:
    Options m_options;
    std::unique_ptr<BluetoothLink> m_bluetooth;
};

// The address of this device on its Wi-Fi, first three parts ("192.168.1"); nothing when it has none.
std::optional<QString> wifiSubnet();

// Every host 1 to 255 of `subnet` that accepts a connection on `port` within `timeout`, reported with its address
// and, as its name, the address, a colon and the port.
std::unique_ptr<PrinterDiscovery> sweepSubnet(const QString& subnet, quint16 port, std::chrono::milliseconds timeout);

// The printers the computer has set up, by name only.
std::unique_ptr<PrinterDiscovery> systemPrinterDiscovery();
