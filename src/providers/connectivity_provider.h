#pragma once

#include "platform/connectivity_monitor.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

// Whether the terminal counts as online. False from start-up until the connectivity monitor first reports;
// afterwards any kind of connection is online and only "none" is offline.
class ConnectivityProvider : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(ConnectivityResult)>;

    // monitor may be null: the provider then stays offline.
    explicit ConnectivityProvider(ConnectivityMonitor* monitor = nullptr, QObject* parent = nullptr);

    bool isOnline = false;

    // Stores value and notifies, also when it has not changed.
    void changeConnectivityStatus(bool value);
    // The handler the screens subscribe with.
    void connectivityChangedListener(ConnectivityResult result);

    // Subscribes handler to the monitor's changes and puts the subscription into connectivitySubscription,
    // without ending the one that was there. The handler also gets the state known now, once the caller
    // has returned to the event loop.
    QMetaObject::Connection subscribe(Handler handler);
    // Subscribes connectivityChangedListener.
    QMetaObject::Connection subscribeListener();
    // Ends the subscription that is in connectivitySubscription now.
    void cancelSubscription();

    // The subscription made last.
    QMetaObject::Connection connectivitySubscription;

signals:
    void changed();

private:
    void notifyListeners() { emit changed(); }

    QPointer<ConnectivityMonitor> m_monitor;
};
