/*
 * Passes connection, job and search calls on to the optional Bluetooth module and answers by
 * itself where there is none. A link asks the module for its connection once, on construction, so
 * a link made without one stays without one and fails its connects and sends. State changes come
 * back through a callback and leave as the stateChanged signal.
 */
#include "printing/transport/bluetooth_link.h"

#include "platform/optional_module.h"

using namespace Qt::StringLiterals;

namespace {

// The module's instance, loaded at the first ask; null without the module.
BluetoothModule* bluetoothModule()
{
    using Factory = BluetoothModule* (*)();
    // A static local is initialised once per process, so a null result is kept too and the lookup
    // is not repeated. The cast is unchecked: the resolved function must have exactly the Factory
    // signature.
    const auto instance
        = reinterpret_cast<Factory>(optionalmodule::resolve(u"quendry_bluetooth"_s, bluetoothModuleFactory));
    return instance ? instance() : nullptr;
}

// Reports what the module's search finds, as the other transports' discoveries do.
class ModuleDiscovery : public PrinterDiscovery
{
    Q_OBJECT

public:
    ModuleDiscovery(BluetoothModule& module, bool isBle)
    {
        m_search = module.search(
            isBle, [this](const DiscoveredPrinter& device) { report(device); }, [this] { finish(); });
    }
    // The search goes first: it must not report to a discovery being torn down.
    ~ModuleDiscovery() override { m_search.reset(); }

    bool hasAdapter() const { return m_search != nullptr; }

private:
    std::unique_ptr<BluetoothSearch> m_search;
};

} // namespace

BluetoothLink::BluetoothLink(QObject* parent)
    : QObject(parent)
{
    if (BluetoothModule* module = bluetoothModule())
        m_connection = module->connection([this](PrinterConnectionState state) { emit stateChanged(state); });
}

BluetoothLink::~BluetoothLink() = default;

PrinterConnectionState BluetoothLink::state() const
{
    return m_connection ? m_connection->state() : PrinterConnectionState::none;
}

QCoro::Task<PrintSendResult> BluetoothLink::connectPrinter(QString address, QString name, bool isBle, bool reconnect)
{
    if (!m_connection)
        co_return bluetoothFailure(name, u"Bluetooth is not available in this build"_s);
    co_return co_await m_connection->connectPrinter(std::move(address), std::move(name), isBle, reconnect);
}

QCoro::Task<PrintSendResult> BluetoothLink::send(QByteArray job)
{
    if (!m_connection)
        co_return bluetoothFailure(QString(), u"the printer is not connected"_s);
    co_return co_await m_connection->send(std::move(job));
}

void BluetoothLink::disconnectPrinter()
{
    if (m_connection)
        m_connection->disconnectPrinter();
}

std::unique_ptr<PrinterDiscovery> BluetoothLink::discover(bool isBle)
{
    if (BluetoothModule* module = bluetoothModule()) {
        auto discovery = std::make_unique<ModuleDiscovery>(*module, isBle);
        if (discovery->hasAdapter())
            return discovery;
    }
    // Reached without a module or without an adapter, in which case the ModuleDiscovery is already
    // destroyed. The caller gets a search that still ends, not null.
    return std::make_unique<EmptyDiscovery>();
}

#include "bluetooth_link.moc"
