#pragma once

// The phone builds' Bluetooth printer: one device connection at a time, kept open between jobs as such printers
// expect. A classic printer is reached over RFCOMM (serial port profile); a Bluetooth Low Energy printer through the
// first characteristic of its services that takes writes, the job written in chunks that fit the link. Jobs for the
// connection are written one after the other, never interleaved.

#include "printing/transport/print_send_result.h"
#include "printing/transport/printer_discovery.h"

#include <QBluetoothAddress>
#include <QByteArray>
#include <QList>
#include <QLowEnergyCharacteristic>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <memory>

class QBluetoothSocket;
class QLowEnergyController;
class QLowEnergyService;

// The connection state the layer reports, as the provider's status handlers read it.
enum class PrinterConnectionState { none, connecting, connected, disconnecting, disconnected };

class BluetoothLink : public QObject
{
    Q_OBJECT

public:
    explicit BluetoothLink(QObject* parent = nullptr);
    ~BluetoothLink() override;

    PrinterConnectionState state() const { return m_state; }

    // Connects to the device at `address` (classic, or BLE when `isBle`), leaving any other device first. With
    // `reconnect` the link connects again once whenever the device drops it. Already connected to that device: done.
    QCoro::Task<PrintSendResult> connectPrinter(QString address, QString name, bool isBle, bool reconnect);
    // Writes the whole job over the current connection.
    QCoro::Task<PrintSendResult> send(QByteArray job);
    void disconnectPrinter();

    // Classic devices, or BLE devices when `isBle`, with their names and addresses.
    static std::unique_ptr<PrinterDiscovery> discover(bool isBle);

signals:
    void stateChanged(PrinterConnectionState state);
    void writeFinished();

private:
    void setState(PrinterConnectionState state);
    void dropped();
    void closeConnection();
    QCoro::Task<PrintSendResult> connectClassic();
    QCoro::Task<PrintSendResult> connectBle();
    QCoro::Task<PrintSendResult> write(QByteArray job);

    PrinterConnectionState m_state = PrinterConnectionState::none;
    QBluetoothAddress m_address;
    QString m_name;
    bool m_isBle = false;
    bool m_reconnect = false;
    bool m_leaving = false;
    QPointer<QBluetoothSocket> m_socket;
    QPointer<QLowEnergyController> m_controller;
    QPointer<QLowEnergyService> m_service;
    QLowEnergyCharacteristic m_characteristic;
    bool m_writeWithResponse = true;
    // A job being written; the others wait for writeFinished and go one at a time.
    bool m_writing = false;
};

// The chunks a BLE write goes in: an ATT payload is the link's MTU less three bytes of header, at least 20.
QList<QByteArray> bleChunks(const QByteArray& job, int mtu);
