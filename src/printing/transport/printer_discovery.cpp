/*
 * Queues the end of an empty search; deleting it first cancels that.
 */
#include "printing/transport/printer_discovery.h"

#include <QTimer>

EmptyDiscovery::EmptyDiscovery(QObject* parent)
    : PrinterDiscovery(parent)
{
    QTimer::singleShot(0, this, [this] { finish(); });
}
