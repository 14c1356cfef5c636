#pragma once

#include <QNetworkInformation>
#include <QObject>
#include <QString>

#include <optional>

// The kind of connection the system reports; only None means offline.
enum class ConnectivityResult { None, Wifi, Ethernet, Mobile, Vpn, Bluetooth, Other };

// "none", "wifi", "ethernet", "mobile", "vpn", "bluetooth" or "other", for log lines.
QString connectivityResultName(ConnectivityResult result);

// The result for what QNetworkInformation says; nothing while the reachability is unknown.
std::optional<ConnectivityResult> connectivityFromReachability(QNetworkInformation::Reachability reachability,
    QNetworkInformation::TransportMedium medium = QNetworkInformation::TransportMedium::Unknown);

// A stream of changes between online and offline. Tests put in a monitor whose changes they make.
class ConnectivityMonitor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // What the system says now; nothing while it has not said yet.
    virtual std::optional<ConnectivityResult> current() const = 0;

signals:
    void connectivityChanged(ConnectivityResult result);
};

// Follows the system's reachability through QNetworkInformation.
class NetworkInformationMonitor final : public ConnectivityMonitor
{
    Q_OBJECT
public:
    explicit NetworkInformationMonitor(QObject* parent = nullptr);

    // Loads the system's backend, once in the process: true when there is one. A monitor loads it
    // when made; the start loads it ahead, on the main thread while that waits for the boxes.
    static bool loadBackend();

    std::optional<ConnectivityResult> current() const override;

private:
    void report();

    QNetworkInformation* m_information = nullptr;
};
