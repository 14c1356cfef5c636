// The print spooler's printers by name, written RAW: OpenPrinter, one document of one page, WritePrinter until the
// whole job is taken, and the document closed. Built on Windows only.

#include "printing/transport/system_printers.h"
#include "printing/transport/worker_future.h"

#ifdef Q_OS_WIN

#include "printing/transport/spooler_write.h"

#include <QLoggingCategory>
#include <QScopeGuard>

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(spoolerLog, "quendry.printing.spooler")

// The spooler asks for writable strings in its structures, so the texts are kept in arrays of our own.
wchar_t documentName[] = L"Quendry POS receipt";
wchar_t rawDatatype[] = L"RAW";

QString windowsError(DWORD code)
{
    return qt_error_string(static_cast<int>(code));
}

// Runs on a worker thread and may block. The steps nest: the printer is opened, then the document,
// then its page, and each exit undoes what was opened before it. The spooler's error code is read
// before any further spooler call, since that call may overwrite it.
PrintSendResult printBlocking(const QString& printerName, const QByteArray& job)
{
    const auto failure = [&](const QString& reason) { return systemprinters::failure(printerName, reason); };
    // An empty name would open the default printer, which is not the printer the user saved.
    if (printerName.trimmed().isEmpty())
        return failure(systemprinters::noNameReason());

    // OpenPrinterW takes a writable string, hence a non-const copy.
    std::wstring name = printerName.toStdWString();
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
        const DWORD error = GetLastError();
        // Only this code means that no printer has the name; other errors, such as denied access,
        // keep the system's own text.
        if (error == ERROR_INVALID_PRINTER_NAME)
            return failure(systemprinters::unknownPrinterReason(printerName));
        return failure(u"the printer cannot be opened (%1)"_s.arg(windowsError(error)));
    }
    // Set up only once the handle is valid; from here on every return closes the printer.
    const auto closePrinter = qScopeGuard([printer] { ClosePrinter(printer); });

    DOC_INFO_1W document {};
    document.pDocName = documentName;
    document.pOutputFile = nullptr;
    document.pDatatype = rawDatatype;
    if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&document)) == 0)
        return failure(u"the job could not be started (%1)"_s.arg(windowsError(GetLastError())));
    if (!StartPagePrinter(printer)) {
        // Saved first, because EndDocPrinter may replace the last error.
        const DWORD error = GetLastError();
        EndDocPrinter(printer);
        return failure(u"the job could not be started (%1)"_s.arg(windowsError(error)));
    }

    DWORD writeError = 0;
    const bool written = writeWhole(job, [&](const char* data, qsizetype size) -> qsizetype {
        // WritePrinter counts in a 32-bit DWORD while the job size is 64-bit on 64-bit builds. A
        // job of 5,000,000,000 bytes is offered as 4,294,967,295 first, and writeWhole offers the
        // remaining 705,032,705 once those are taken.
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(size, std::numeric_limits<DWORD>::max()));
        DWORD taken = 0;
        if (!WritePrinter(printer, const_cast<char*>(data), chunk, &taken)) {
            writeError = GetLastError();
            // A negative answer makes writeWhole stop; writeError carries the cause out of the
            // lambda.
            return -1;
        }
        return static_cast<qsizetype>(taken);
    });
    EndPagePrinter(printer);
    // EndDocPrinter stands first in the condition so that the document is closed after a failed
    // write too. Its own failure is reported only when the write succeeded, otherwise the write
    // error is the one told.
    if (!EndDocPrinter(printer) && written)
        return failure(u"the job was not accepted (%1)"_s.arg(windowsError(GetLastError())));
    // writeError is still 0 when WritePrinter succeeded but took no bytes, so that case gets a
    // text of its own.
    if (!written)
        return failure(u"the job could not be written (%1)"_s.arg(
            writeError ? windowsError(writeError) : u"the spooler stopped taking bytes"_s));
    qCDebug(spoolerLog) << "job of" << job.size() << "bytes spooled on" << printerName;
    return PrintSendResult::success();
}

QStringList printerNamesBlocking()
{
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD returned = 0;
    // Called without a buffer, this only tells in needed how many bytes the list takes; its
    // failure is expected and not checked.
    EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &returned);
    if (needed == 0)
        return {};
    // Holds the records and also the strings they point to, so it must outlive the loop below,
    // which copies each name into a QString.
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &returned)) {
        qCWarning(spoolerLog) << "the printers cannot be listed:" << windowsError(GetLastError());
        return {};
    }
    const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    QStringList names;
    for (DWORD i = 0; i < returned; ++i)
        names.append(QString::fromWCharArray(printers[i].pPrinterName));
    return names;
}

} // namespace

namespace systemprinters {

QCoro::Task<PrintSendResult> print(QString printerName, QByteArray job)
{
    // The name and the job are moved into the call that QtConcurrent keeps, so the worker does not
    // depend on this function's parameters, which are gone once it returns.
    return awaitFuture(QtConcurrent::run(printBlocking, std::move(printerName), std::move(job)));
}

QCoro::Task<QStringList> printerNames()
{
    return awaitFuture(QtConcurrent::run(printerNamesBlocking));
}

} // namespace systemprinters

#endif // Q_OS_WIN
