/*
 * Turns the connectivity monitor's reports into one online flag and notifies with each report. A
 * report passes from the monitor to the subscribed handler; the provider's own listener reduces it
 * to true or false, stores it, then notifies. Subscribing also queues the state known at that
 * moment, so the flag need not wait for a change.
 */
#include "providers/connectivity_provider.h"

#include <QDebug>

ConnectivityProvider::ConnectivityProvider(ConnectivityMonitor* monitor, QObject* parent)
    : QObject(parent)
    , m_monitor(monitor)
{
}

void ConnectivityProvider::changeConnectivityStatus(bool value)
{
    qDebug().noquote() << "connectivity status:" << value;
    isOnline = value;
    notifyListeners();
}

void ConnectivityProvider::connectivityChangedListener(ConnectivityResult result)
{
    qDebug().noquote() << "subscription status changing: result:" << connectivityResultName(result);
    changeConnectivityStatus(result != ConnectivityResult::None);
}

QMetaObject::Connection ConnectivityProvider::subscribe(Handler handler)
{
    if (!m_monitor)
        return {};
    auto connection = connect(m_monitor, &ConnectivityMonitor::connectivityChanged, this, handler);
    connectivitySubscription = connection;
    // The system may not change for hours: the state it reports now is the first event.
    if (const auto now = m_monitor->current()) {
        QMetaObject::invokeMethod(
            this,
            [connection, handler = std::move(handler), result = *now] {
                // Copies of a connection share its state: once the subscription is cancelled, a
                // first event still in the queue no longer reaches the handler.
                if (connection)
                    handler(result);
            },
            Qt::QueuedConnection);
    }
    return connection;
}

QMetaObject::Connection ConnectivityProvider::subscribeListener()
{
    return subscribe([this](ConnectivityResult result) { connectivityChangedListener(result); });
}

void ConnectivityProvider::cancelSubscription()
{
    disconnect(connectivitySubscription);
}
