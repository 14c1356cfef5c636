#pragma once

// The printers this computer has set up, reached by name: the CUPS queues on Linux, the print spooler's printers on
// Windows. This is how a desktop terminal prints to a USB receipt printer. Jobs go raw, so the bytes reach the
// printer as they are, with no driver in between. The system calls block, so they run on a worker thread.

#include "printing/transport/print_send_result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>

namespace systemprinters {

// Looks the printer up by its name first: a name no printer has fails with a reason that says so, and nothing is
// queued. Otherwise the job is handed to the printer's queue as one raw document; "sent" means the system took all
// of it.
QCoro::Task<PrintSendResult> print(QString printerName, QByteArray job);

// The names of the printers set up here, in the system's order; empty when the printing system cannot be reached.
QCoro::Task<QStringList> printerNames();

// The reason given for a name that no printer has.
QString unknownPrinterReason(const QString& printerName);
// The reason given for a printer saved without a name: the system would take it for its default printer.
QString noNameReason();
// "Printing to "name" failed: reason".
PrintSendResult failure(const QString& printerName, const QString& reason);

} // namespace systemprinters
