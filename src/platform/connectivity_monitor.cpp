#include "platform/connectivity_monitor.h"

#include <QDebug>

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
    return u"other"_s;
}

std::optional<ConnectivityResult> connectivityFromReachability(
    QNetworkInformation::Reachability reachability, QNetworkInformation::TransportMedium medium)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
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
    case M::Unknown:
        break;
    }
    return ConnectivityResult::Other;
}

bool NetworkInformationMonitor::loadBackend()
{
    // A backend already loaded is kept.
    return QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
}

NetworkInformationMonitor::NetworkInformationMonitor(QObject* parent)
    : ConnectivityMonitor(parent)
{
    if (!loadBackend()) {
        qDebug() << "connectivity: no network information backend; the terminal stays offline";
        return;
    }
    m_information = QNetworkInformation::instance();
    qDebug() << "connectivity: backend" << m_information->backendName();
    connect(m_information, &QNetworkInformation::reachabilityChanged, this, &NetworkInformationMonitor::report);
    connect(m_information, &QNetworkInformation::transportMediumChanged, this, &NetworkInformationMonitor::report);
}

std::optional<ConnectivityResult> NetworkInformationMonitor::current() const
{
    if (!m_information)
        return std::nullopt;
    return connectivityFromReachability(m_information->reachability(), m_information->transportMedium());
}

void NetworkInformationMonitor::report()
{
    if (const auto result = current())
        emit connectivityChanged(*result);
}
