#pragma once

// A running search for printers of one transport: it reports each device as it is found, then that it has ended.
// Deleting it stops the search.

#include <QObject>
#include <QString>

#include <optional>

// A device as a discovery reports it; the transport gives what it has.
struct DiscoveredPrinter
{
    QString name;
    std::optional<QString> address;
    std::optional<QString> vendorId;
    std::optional<QString> productId;

    friend bool operator==(const DiscoveredPrinter&, const DiscoveredPrinter&) = default;
};

class PrinterDiscovery : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool isFinished() const { return m_finished; }

signals:
    void deviceFound(const DiscoveredPrinter& device);
    void finished();

protected:
    void report(const DiscoveredPrinter& device) { emit deviceFound(device); }
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        emit finished();
    }

private:
    bool m_finished = false;
};

// A discovery that has nothing to report, for a transport this platform does not offer; it ends on the next turn
// of the event loop, so a listener connected after it was made still hears that it ended.
class EmptyDiscovery : public PrinterDiscovery
{
    Q_OBJECT

public:
    explicit EmptyDiscovery(QObject* parent = nullptr);
};
