/*
 * Decides whether the terminal is online, and over what kind of link, from Qt's network
 * information backend and the system's own interfaces. The free functions each turn one source
 * into a result, and systemConnectivity combines them, turning to the links when the backend is
 * missing or says disconnected. The monitor recomputes that answer on backend signals and on a
 * timer, and keeps the last result so that the timer announces changes only. An unknown state is
 * an empty optional and is never emitted.
 */
#include "platform/connectivity_monitor.h"

#include <QDebug>
#include <QHostAddress>

using namespace Qt::StringLiterals;

QString connectivityResultName(ConnectivityResult result)
{
    switch (result) {
    case ConnectivityResult::None:
        return u"none"_s;
    case ConnectivityResult::Wifi:
        return u"wifi"_s;
    case ConnectivityResult::Ethernet:
        return u"ethernet"_s;
    case ConnectivityResult::Mobile:
        return u"mobile"_s;
    case ConnectivityResult::Vpn:
        return u"vpn"_s;
    case ConnectivityResult::Bluetooth:
        return u"bluetooth"_s;
    case ConnectivityResult::Other:
        return u"other"_s;
    }
    // Reached only by a value outside the enumeration; with no default in the switch, compilers
    // can warn when a new enumerator is left out.
    return u"other"_s;
}

std::optional<ConnectivityResult> connectivityFromReachability(
    QNetworkInformation::Reachability reachability, QNetworkInformation::TransportMedium medium)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    // The medium counts only once the reachability says connected: Disconnected gives None even
    // when the medium is Ethernet.
    switch (reachability) {
    case R::Unknown:
        return std::nullopt;
    case R::Disconnected:
        return ConnectivityResult::None;
    case R::Local:
    case R::Site:
    case R::Online:
        break;
    }
    // A link without a route to the internet still counts as a connection: the terminal may talk
    // to a merchant server on the local network.
    switch (medium) {
    case M::Ethernet:
        return ConnectivityResult::Ethernet;
    case M::WiFi:
        return ConnectivityResult::Wifi;
    case M::Cellular:
        return ConnectivityResult::Mobile;
    case M::Bluetooth:
        return ConnectivityResult::Bluetooth;
    // Connected over an unknown medium is still online, hence Other and not None.
    case M::Unknown:
        break;
    }
    return ConnectivityResult::Other;
}

QList<NetworkLink> systemNetworkLinks()
{
    QList<NetworkLink> links;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        NetworkLink link;
        link.type = interface.type();
        link.running = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
        link.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress& ip = entry.ip();
            if (!ip.isNull() && !(ip.protocol() == QAbstractSocket::IPv6Protocol && ip.isLinkLocal()))
                link.hasAddress = true;
        }
        links.append(link);
    }
    return links;
}

// The order of the list decides, not the kind: with the loopback, a Wi-Fi link without an address
// and a running Ethernet link with one, the first two are skipped and the answer is Ethernet. A
// usable link of another type gives Other.
ConnectivityResult connectivityFromLinks(const QList<NetworkLink>& links)
{
    for (const NetworkLink& link : links) {
        if (!link.running || link.loopback || !link.hasAddress || link.type == QNetworkInterface::Loopback)
            continue;
        if (link.type == QNetworkInterface::Ethernet)
            return ConnectivityResult::Ethernet;
        if (link.type == QNetworkInterface::Wifi)
            return ConnectivityResult::Wifi;
        return ConnectivityResult::Other;
    }
    return ConnectivityResult::None;
}

std::optional<ConnectivityResult> systemConnectivity(
    std::optional<std::pair<QNetworkInformation::Reachability, QNetworkInformation::TransportMedium>> backend,
    const std::function<QList<NetworkLink>()>& links)
{
    if (backend) {
        const std::optional<ConnectivityResult> said = connectivityFromReachability(backend->first, backend->second);
        // An empty optional also differs from None, so an unknown reachability is returned as
        // unknown and the links are not read. Only a definite None goes on to them: disconnected
        // with a usable Ethernet link gives Ethernet.
        if (said != ConnectivityResult::None)
            return said;
    }
    // Read only when the backend has nothing better to say.
    return connectivityFromLinks(links ? links() : QList<NetworkLink>());
}

bool NetworkInformationMonitor::loadBackend()
{
    // A backend already loaded is kept.
    return QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
}

NetworkInformationMonitor::NetworkInformationMonitor(QObject* parent)
    : NetworkInformationMonitor(systemNetworkLinks, linkPollInterval, true, parent)
{
}

NetworkInformationMonitor::NetworkInformationMonitor(
    LinkSource links, std::chrono::milliseconds poll, bool withBackend, QObject* parent)
    : ConnectivityMonitor(parent)
    , m_links(std::move(links))
{
    if (withBackend && loadBackend()) {
        // The instance belongs to Qt and is not deleted here; the pointer stays null without a
        // backend, which current() tests.
        m_information = QNetworkInformation::instance();
        qDebug() << "connectivity: backend" << m_information->backendName();
        connect(m_information, &QNetworkInformation::reachabilityChanged, this, &NetworkInformationMonitor::report);
        connect(m_information, &QNetworkInformation::transportMediumChanged, this, &NetworkInformationMonitor::report);
    } else {
        qDebug() << "connectivity: no network information backend; the network links decide";
    }
    // Taken before the timer starts, so that the first poll has something to compare with. Nothing
    // is emitted for this first state; a listener that needs it asks current().
    m_reported = current();
    connect(&m_linkPoll, &QTimer::timeout, this, &NetworkInformationMonitor::pollLinks);
    m_linkPoll.start(poll);
}

std::optional<ConnectivityResult> NetworkInformationMonitor::current() const
{
    std::optional<std::pair<QNetworkInformation::Reachability, QNetworkInformation::TransportMedium>> backend;
    if (m_information)
        backend.emplace(m_information->reachability(), m_information->transportMedium());
    return systemConnectivity(backend, m_links);
}

// Emits even when the result equals the last one, so a change that alters both reachability and
// medium can announce the same result twice. An unknown state is remembered but not announced.
void NetworkInformationMonitor::report()
{
    m_reported = current();
    if (m_reported)
        emit connectivityChanged(*m_reported);
}

void NetworkInformationMonitor::pollLinks()
{
    // Only a change is reported: the backend reports its own.
    const std::optional<ConnectivityResult> now = current();
    if (now == m_reported)
        return;
    // Stored before the signal, so a poll after this one stays silent until something changes. If
    // the backend keeps saying disconnected while a cable is plugged in, the result goes from None
    // to Ethernet here, within one poll interval.
    m_reported = now;
    if (now)
        emit connectivityChanged(*now);
}
