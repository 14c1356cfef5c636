#pragma once

// The phone builds' Bluetooth printer: one device connection at a time, kept open between jobs as such printers
// expect. A classic printer is reached over RFCOMM (serial port profile); a Bluetooth Low Energy printer through the
// first characteristic of its services that takes writes, the job written in chunks that fit the link. Jobs for the
// connection are written one after the other, never interleaved.
//
// Qt Bluetooth lives in the Bluetooth module, loaded when the first link is made or the first search started; without
// it (the warning is logged once) connects fail and searches find nothing, as on a device without an adapter.

#include "printing/transport/bluetooth_module.h"
#include "printing/transport/print_send_result.h"
#include "printing/transport/printer_discovery.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>

class BluetoothLink : public QObject
{
    Q_OBJECT

public:
    explicit BluetoothLink(QObject* parent = nullptr);
    ~BluetoothLink() override;

    PrinterConnectionState state() const;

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

private:
    std::unique_ptr<BluetoothConnection> m_connection;
};
