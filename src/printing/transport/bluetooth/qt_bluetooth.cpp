// The Bluetooth module: the phone builds' Bluetooth printers on Qt Bluetooth, loaded by BluetoothLink at its first use.

#include "printing/transport/bluetooth_module.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QLoggingCategory>
#include <QLowEnergyCharacteristic>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

Q_LOGGING_CATEGORY(bluetoothLog, "quendry.printing.bluetooth")

// A device that does not answer in this time is taken as out of reach.
constexpr auto connectTimeout = 15s;
// Writes that get no answer in this time (a printer out of paper) end the job.
constexpr auto writeTimeout = 30s;

// One running device search. It starts itself from the constructor's timer, hands each matching
// device to `m_found` and reports its end once through `m_finished`; deleting the object stops it.
class BluetoothDiscovery : public QObject, public BluetoothSearch
{
    Q_OBJECT

public:
    BluetoothDiscovery(bool isBle, std::function<void(const DiscoveredPrinter&)> found, std::function<void()> finished)
        : m_found(std::move(found))
        , m_finished(std::move(finished))
    {
        connect(&m_agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
            [this, isBle](const QBluetoothDeviceInfo& info) {
                // A device can carry both flags and then shows up in either kind of search; one
                // that reports neither is dropped.
                const bool le = info.coreConfigurations().testFlag(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
                const bool classic
                    = info.coreConfigurations().testFlag(QBluetoothDeviceInfo::BaseRateCoreConfiguration);
                if ((isBle && !le) || (!isBle && !classic))
                    return;
                m_found(DiscoveredPrinter {info.name(), info.address().toString(), {}, {}});
            });
        connect(&m_agent, &QBluetoothDeviceDiscoveryAgent::finished, this, &BluetoothDiscovery::finish);
        connect(&m_agent, &QBluetoothDeviceDiscoveryAgent::canceled, this, &BluetoothDiscovery::finish);
        connect(&m_agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this, [this] {
            qCWarning(bluetoothLog) << "discovery failed:" << m_agent.errorString();
            finish();
        });
        // Started from the event loop, so the search cannot report anything before the constructor
        // has returned. With `this` as context the timer lapses if the search is deleted first.
        QTimer::singleShot(0, this, [this, isBle] {
            m_agent.start(isBle ? QBluetoothDeviceDiscoveryAgent::LowEnergyMethod
                                : QBluetoothDeviceDiscoveryAgent::ClassicMethod);
        });
    }
    ~BluetoothDiscovery() override { m_agent.stop(); }

private:
    // Ends the search once: finished, canceled and an error may each come.
    void finish()
    {
        if (m_done)
            return;
        // Set before the callback, so a signal that arrives while it runs does not report a second
        // end.
        m_done = true;
        m_finished();
    }

    std::function<void(const DiscoveredPrinter&)> m_found;
    std::function<void()> m_finished;
    bool m_done = false;
    QBluetoothDeviceDiscoveryAgent m_agent;
};

// One link to one printer, classic or BLE, driven by coroutines on the event loop.
// connectPrinter() replaces the link, send() queues jobs on it, and dropped() handles an end that
// came from outside. The link can be closed while a coroutine waits, so they hold guarded pointers
// and check them afterwards; the connects also compare them with the members, which name the
// current link.
class QtBluetoothConnection : public QObject, public BluetoothConnection
{
    Q_OBJECT

public:
    explicit QtBluetoothConnection(std::function<void(PrinterConnectionState)> stateChanged)
        : m_stateChanged(std::move(stateChanged))
    {
    }
    ~QtBluetoothConnection() override;

    PrinterConnectionState state() const override { return m_state; }
    QCoro::Task<PrintSendResult> connectPrinter(QString address, QString name, bool isBle, bool reconnect) override;
    QCoro::Task<PrintSendResult> send(QByteArray job) override;
    void disconnectPrinter() override;

signals:
    void writeFinished();

private:
    void setState(PrinterConnectionState state);
    void dropped();
    void closeConnection();
    QCoro::Task<PrintSendResult> connectClassic();
    QCoro::Task<PrintSendResult> connectBle();
    QCoro::Task<PrintSendResult> write(QByteArray job);

    std::function<void(PrinterConnectionState)> m_stateChanged;
    PrinterConnectionState m_state = PrinterConnectionState::none;
    QBluetoothAddress m_address;
    QString m_name;
    bool m_isBle = false;
    bool m_reconnect = false;
    // True while this class closes the link itself, which keeps dropped() from taking it for a
    // loss and reconnecting.
    bool m_leaving = false;
    // Classic uses the socket; BLE uses the controller, the service and its characteristic. They
    // are set during a connect and cleared together in closeConnection().
    QPointer<QBluetoothSocket> m_socket;
    QPointer<QLowEnergyController> m_controller;
    QPointer<QLowEnergyService> m_service;
    QLowEnergyCharacteristic m_characteristic;
    bool m_writeWithResponse = true;
    // A job being written; the others wait for writeFinished and go one at a time.
    bool m_writing = false;
    // Counts connects: one that a later connect overtook leaves the link to it.
    quint64 m_connectAttempts = 0;
};

QtBluetoothConnection::~QtBluetoothConnection()
{
    m_leaving = true;
    closeConnection();
}

void QtBluetoothConnection::setState(PrinterConnectionState state)
{
    if (m_state == state)
        return;
    m_state = state;
    m_stateChanged(state);
}

// Connects in three steps: checks that leave a present link untouched, teardown of the old link,
// then the wait for the new one. The texts are taken by value because the coroutine can outlive
// the caller's own strings.
QCoro::Task<PrintSendResult> QtBluetoothConnection::connectPrinter(
    QString address, QString name, bool isBle, bool reconnect)
{
    const QBluetoothAddress target(address);
    if (target.isNull())
        co_return bluetoothFailure(name, u"the address \"%1\" is not a Bluetooth address"_s.arg(address));
    if (m_state == PrinterConnectionState::connected && target == m_address && isBle == m_isBle) {
        m_reconnect = reconnect;
        co_return PrintSendResult::success();
    }
    if (QBluetoothLocalDevice::allDevices().isEmpty())
        co_return bluetoothFailure(name, u"this device has no Bluetooth adapter"_s);

    // Taken before the first wait. If A is connecting as attempt 1 and B starts as attempt 2, A
    // wakes up, sees 1 != 2 and leaves state and link to B.
    const quint64 attempt = ++m_connectAttempts;
    m_leaving = true;
    closeConnection();
    m_leaving = false;
    m_address = target;
    m_name = name;
    m_isBle = isBle;
    m_reconnect = reconnect;
    setState(PrinterConnectionState::connecting);
    const PrintSendResult result = co_await (isBle ? connectBle() : connectClassic());
    // A connect to another printer started meanwhile holds the link now: it is not this one's to close.
    if (attempt != m_connectAttempts)
        co_return result;
    if (result.sent) {
        setState(PrinterConnectionState::connected);
    } else {
        m_leaving = true;
        closeConnection();
        m_leaving = false;
        setState(PrinterConnectionState::disconnected);
    }
    co_return result;
}

// Opens an RFCOMM socket to the printer's serial port service and waits until it is connected,
// fails, is replaced or runs out of time.
QCoro::Task<PrintSendResult> QtBluetoothConnection::connectClassic()
{
    // Watched: a connect to another printer, or the link's end, deletes the socket while this waits.
    const QPointer<QBluetoothSocket> socket = new QBluetoothSocket(QBluetoothServiceInfo::RfcommProtocol, this);
    m_socket = socket;
    connect(socket, &QBluetoothSocket::disconnected, this, &QtBluetoothConnection::dropped);
    socket->connectToService(m_address, QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));

    const auto deadline = std::chrono::steady_clock::now() + connectTimeout;
    const auto waiting = [&] {
        // The null check comes first, as later terms dereference the socket. `m_socket == socket`
        // turns false as soon as closeConnection() clears the member, before the deferred
        // deletion.
        return socket && m_socket == socket && socket->state() != QBluetoothSocket::SocketState::ConnectedState
            && socket->error() == QBluetoothSocket::SocketError::NoSocketError
            && std::chrono::steady_clock::now() < deadline;
    };
    // Waits in slices of at most 1 s, because an error or a replaced socket need not come with a
    // state change; the whole wait ends after about 15 s.
    while (waiting())
        co_await qCoro(socket.get(), &QBluetoothSocket::stateChanged, 1s);
    if (!socket || m_socket != socket)
        co_return bluetoothFailure(m_name, u"the connection was closed"_s);
    if (socket->error() != QBluetoothSocket::SocketError::NoSocketError)
        co_return bluetoothFailure(m_name, socket->errorString());
    if (socket->state() != QBluetoothSocket::SocketState::ConnectedState)
        co_return bluetoothFailure(m_name, u"the printer did not answer"_s);
    co_return PrintSendResult::success();
}

// Goes through connect, service discovery and the details of one service after another until a
// writable characteristic is found. Each step needs the one before: services are known only once
// discovered, characteristics only after discoverDetails().
QCoro::Task<PrintSendResult> QtBluetoothConnection::connectBle()
{
    QBluetoothDeviceInfo info(m_address, m_name, 0);
    info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
    const QPointer<QLowEnergyController> controller = QLowEnergyController::createCentral(info, this);
    m_controller = controller;
    connect(controller, &QLowEnergyController::disconnected, this, &QtBluetoothConnection::dropped);
    const auto usable = [&] {
        return controller && m_controller == controller && controller->error() == QLowEnergyController::NoError;
    };
    const auto reason = [&](const QString& otherwise) {
        if (!controller || m_controller != controller)
            return bluetoothFailure(m_name, u"the connection was closed"_s);
        return bluetoothFailure(
            m_name, controller->error() != QLowEnergyController::NoError ? controller->errorString() : otherwise);
    };
    // `done` reads the controller and so runs only after usable() held. Both are asked again at
    // the end, since the loop also stops on an error or at the deadline.
    const auto waitUntil = [&](auto done) -> QCoro::Task<bool> {
        const auto deadline = std::chrono::steady_clock::now() + connectTimeout;
        while (usable() && !done() && std::chrono::steady_clock::now() < deadline)
            co_await qCoro(controller.get(), &QLowEnergyController::stateChanged, 1s);
        co_return usable() && done();
    };

    controller->connectToDevice();
    if (!co_await waitUntil([&] { return controller->state() == QLowEnergyController::ConnectedState; }))
        co_return reason(u"the printer did not answer"_s);
    controller->discoverServices();
    if (!co_await waitUntil([&] { return controller->state() == QLowEnergyController::DiscoveredState; }))
        co_return reason(u"its services could not be read"_s);

    // The first characteristic, in the device's own order, that takes writes carries the job.
    for (const QBluetoothUuid& uuid : controller->services()) {
        const QPointer<QLowEnergyService> service = controller->createServiceObject(uuid, controller);
        if (!service)
            continue;
        service->discoverDetails();
        // Every service gets its own 15 s, so a printer with several slow ones can take longer
        // than one timeout in all.
        const auto deadline = std::chrono::steady_clock::now() + connectTimeout;
        while (usable() && service && service->state() != QLowEnergyService::RemoteServiceDiscovered
            && service->error() == QLowEnergyService::NoError && std::chrono::steady_clock::now() < deadline)
            co_await qCoro(service.get(), &QLowEnergyService::stateChanged, 1s);
        // A lost link ends the search, while a service that fails or stays silent is merely passed
        // over.
        if (!usable())
            co_return reason(u"its services could not be read"_s);
        if (!service || service->state() != QLowEnergyService::RemoteServiceDiscovered)
            continue;
        for (const QLowEnergyCharacteristic& characteristic : service->characteristics()) {
            const auto properties = characteristic.properties();
            if (properties & (QLowEnergyCharacteristic::Write | QLowEnergyCharacteristic::WriteNoResponse)) {
                m_service = service;
                m_characteristic = characteristic;
                // Where both kinds are offered, the one with a response is used, because write()
                // can then pace itself by the answers.
                m_writeWithResponse = properties.testFlag(QLowEnergyCharacteristic::Write);
                co_return PrintSendResult::success();
            }
        }
    }
    co_return bluetoothFailure(m_name, u"the printer has no characteristic that takes writes"_s);
}

QCoro::Task<PrintSendResult> QtBluetoothConnection::send(QByteArray job)
{
    // A loop, not an if: writeFinished wakes all waiting jobs, the first to run sets `m_writing`
    // again and the others go back to waiting.
    while (m_writing)
        co_await qCoro(this, &QtBluetoothConnection::writeFinished);
    m_writing = true;
    const PrintSendResult result = co_await write(std::move(job));
    // Cleared before the signal, or the woken jobs would find it still set and wait on.
    m_writing = false;
    emit writeFinished();
    co_return result;
}

QCoro::Task<PrintSendResult> QtBluetoothConnection::write(QByteArray job)
{
    // Asked only here, after the queue, because the link may have dropped while the job waited.
    if (m_state != PrinterConnectionState::connected)
        co_return bluetoothFailure(m_name, u"the printer is not connected"_s);
    if (!m_isBle) {
        QPointer<QBluetoothSocket> socket = m_socket;
        if (!socket || socket->write(job) != job.size())
            co_return bluetoothFailure(m_name, socket ? socket->errorString() : u"the connection was closed"_s);
        while (
            socket && socket->bytesToWrite() > 0 && socket->state() == QBluetoothSocket::SocketState::ConnectedState) {
            // The 30 s run anew for each bytesWritten, so a long job may take longer as long as it
            // makes progress.
            if (!co_await qCoro(socket.get(), &QBluetoothSocket::bytesWritten, writeTimeout))
                co_return bluetoothFailure(m_name, u"the printer stopped taking bytes"_s);
        }
        if (!socket || socket->state() != QBluetoothSocket::SocketState::ConnectedState)
            co_return bluetoothFailure(m_name, u"the connection closed before the whole job was written"_s);
        co_return PrintSendResult::success();
    }

    QPointer<QLowEnergyService> service = m_service;
    const int mtu = m_controller ? m_controller->mtu() : 23;
    for (const QByteArray& chunk : bleChunks(job, mtu)) {
        if (!service)
            co_return bluetoothFailure(m_name, u"the connection closed before the whole job was written"_s);
        // With a response each chunk waits for its confirmation, up to 30 s, before the next goes
        // out; without one the chunks are handed over back to back.
        if (m_writeWithResponse) {
            service->writeCharacteristic(m_characteristic, chunk, QLowEnergyService::WriteWithResponse);
            if (!co_await qCoro(service.get(), &QLowEnergyService::characteristicWritten, writeTimeout))
                co_return bluetoothFailure(m_name, u"the printer stopped taking bytes"_s);
        } else {
            service->writeCharacteristic(m_characteristic, chunk, QLowEnergyService::WriteWithoutResponse);
        }
        // The service may have gone during the wait, hence the null check; a following chunk then
        // reports the closed connection.
        if (service && service->error() != QLowEnergyService::NoError)
            co_return bluetoothFailure(m_name, u"a write was refused"_s);
    }
    co_return PrintSendResult::success();
}

// A connect still waiting notices that its socket or controller is no longer the member and
// returns with a failure. A printer never connected keeps `none`.
void QtBluetoothConnection::disconnectPrinter()
{
    m_leaving = true;
    closeConnection();
    m_leaving = false;
    if (m_state != PrinterConnectionState::none)
        setState(PrinterConnectionState::disconnected);
}

// Drops whatever link there is without touching the state, which is up to the caller. With no link
// it closes nothing.
void QtBluetoothConnection::closeConnection()
{
    if (m_socket) {
        // Signals are cut before abort(), so this close does not come back through dropped().
        // deleteLater() is needed because dropped() runs inside a signal of this very object.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    if (m_controller) {
        m_controller->disconnect(this);
        m_controller->disconnectFromDevice();
        m_controller->deleteLater();
    }
    // Cleared now although deletion comes later: waiting coroutines tell by this that their link
    // is no longer current.
    m_socket = nullptr;
    m_controller = nullptr;
    m_service = nullptr;
    m_characteristic = {};
}

void QtBluetoothConnection::dropped()
{
    if (m_leaving)
        return;
    qCDebug(bluetoothLog) << "the printer" << m_name << "dropped the connection";
    // Closed before the state is reported, so an owner that reconnects from its callback does not
    // meet the dead link.
    closeConnection();
    setState(PrinterConnectionState::disconnected);
    if (m_reconnect) {
        const QString address = m_address.toString();
        QTimer::singleShot(1s, this, [this, address] {
            // In that second the owner may have connected again or chosen another printer; then
            // the timer does nothing.
            if (m_state == PrinterConnectionState::disconnected && m_address.toString() == address)
                connectPrinter(address, m_name, m_isBle, m_reconnect).then([this](const PrintSendResult& result) {
                    if (!result.sent)
                        qCWarning(bluetoothLog) << result.error;
                });
        });
    }
}

class QtBluetoothModule final : public BluetoothModule
{
public:
    std::unique_ptr<BluetoothConnection> connection(std::function<void(PrinterConnectionState)> stateChanged) override
    {
        return std::make_unique<QtBluetoothConnection>(std::move(stateChanged));
    }

    std::unique_ptr<BluetoothSearch> search(
        bool isBle, std::function<void(const DiscoveredPrinter&)> found, std::function<void()> finished) override
    {
        // Without an adapter the caller gets null and neither callback is called.
        if (QBluetoothLocalDevice::allDevices().isEmpty()) {
            qCWarning(bluetoothLog) << "no Bluetooth adapter on this device";
            return nullptr;
        }
        return std::make_unique<BluetoothDiscovery>(isBle, std::move(found), std::move(finished));
    }
};

} // namespace

// The module's entry point: C linkage keeps the symbol's name as written, so it can be looked up
// by name after loading. The static object stays with this library, so the caller must not delete
// it.
extern "C" Q_DECL_EXPORT BluetoothModule* quendry_bluetooth_module()
{
    static QtBluetoothModule instance;
    return &instance;
}

#include "qt_bluetooth.moc"
