#pragma once

#include <QList>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// The kind of connection the system reports; only None means offline.
enum class ConnectivityResult { None, Wifi, Ethernet, Mobile, Vpn, Bluetooth, Other };

// "none", "wifi", "ethernet", "mobile", "vpn", "bluetooth" or "other", for log lines.
QString connectivityResultName(ConnectivityResult result);

// The result for what QNetworkInformation says; nothing while the reachability is unknown.
std::optional<ConnectivityResult> connectivityFromReachability(QNetworkInformation::Reachability reachability,
    QNetworkInformation::TransportMedium medium = QNetworkInformation::TransportMedium::Unknown);

// One network link of the system, as the monitor weighs it.
struct NetworkLink
{
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    // Up and running: configured and with a carrier.
    bool running = false;
    bool loopback = false;
    // An address beyond an IPv6 link-local one, which every interface that is up has by itself.
    bool hasAddress = false;
};

// The system's links now.
QList<NetworkLink> systemNetworkLinks();

// The kind of the first link that is running, not the loopback and has an address; None when there is none.
ConnectivityResult connectivityFromLinks(const QList<NetworkLink>& links);

// What the system says, given what its network information backend says (nothing when there is no backend) and
// its links (read only when needed). A backend that says connected, or does not know yet, is taken as it is. One that
// says disconnected is checked against the links: the GLib backend, Qt's first on Linux, says disconnected for a
// network without a route to the internet, where the merchant's server may well stand, and a link counts as a
// connection of its kind. With no backend the links alone decide.
std::optional<ConnectivityResult> systemConnectivity(
    std::optional<std::pair<QNetworkInformation::Reachability, QNetworkInformation::TransportMedium>> backend,
    const std::function<QList<NetworkLink>()>& links);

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
    using LinkSource = std::function<QList<NetworkLink>()>;
    static constexpr std::chrono::milliseconds linkPollInterval {5000};

    explicit NetworkInformationMonitor(QObject* parent = nullptr);
    // With the links read from links, looked at again every poll (the backend reports no change of a link it
    // counts as disconnected); without a backend when withBackend is false. For tests.
    NetworkInformationMonitor(
        LinkSource links, std::chrono::milliseconds poll, bool withBackend, QObject* parent = nullptr);

    // Loads the system's backend, once in the process: true when there is one. A monitor loads it
    // when made; the start loads it ahead, on the main thread while that waits for the boxes.
    static bool loadBackend();

    std::optional<ConnectivityResult> current() const override;

private:
    void report();
    void pollLinks();

    QNetworkInformation* m_information = nullptr;
    LinkSource m_links;
    QTimer m_linkPoll;
    std::optional<ConnectivityResult> m_reported;
};
