/*
 * Builds the failure wording that the CUPS and Windows backends share, so the same problem reads
 * the same on either system.
 */
#include "printing/transport/system_printers.h"

using namespace Qt::StringLiterals;

namespace systemprinters {

QString unknownPrinterReason(const QString& printerName)
{
    return u"no printer named \"%1\" is set up on this computer"_s.arg(printerName);
}

QString noNameReason()
{
    return u"the printer has no name"_s;
}

PrintSendResult failure(const QString& printerName, const QString& reason)
{
    // The two-argument arg() fills both places in one pass, so a printer name that itself contains
    // "%2" stays as typed.
    return PrintSendResult::failure(u"Printing to \"%1\" failed: %2"_s.arg(printerName, reason));
}

} // namespace systemprinters
