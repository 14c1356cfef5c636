#include "printing/transport/system_printers.h"
#include "printing/transport/worker_future.h"

#include <QLoggingCategory>

#include <cups/cups.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(cupsLog, "quendry.printing.cups")

// The scheduler can be slow to answer while it starts; a job must still not wait for ever.
constexpr int connectTimeoutMs = 30000;
constexpr double requestTimeoutSeconds = 30.0;
constexpr char jobTitle[] = "Quendry POS receipt";

struct HttpClose
{
    void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

// A connection of this job's own to the scheduler named by the usual CUPS settings (CUPS_SERVER, client.conf).
Connection connectToScheduler()
{
    Connection http(
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connectTimeoutMs, nullptr));
    if (http)
        httpSetTimeout(http.get(), requestTimeoutSeconds, nullptr, nullptr);
    return http;
}

QString lastError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

bool printerExists(http_t* http, const QByteArray& name)
{
    cups_dest_t* dest = cupsGetNamedDest(http, name.constData(), nullptr);
    if (!dest)
        return false;
    cupsFreeDests(1, dest);
    return true;
}

PrintSendResult printBlocking(const QString& printerName, const QByteArray& job)
{
    const auto failure = [&](const QString& reason) { return systemprinters::failure(printerName, reason); };
    // An empty name would ask CUPS for its default printer, which is not the printer the user saved.
    if (printerName.trimmed().isEmpty())
        return failure(systemprinters::noNameReason());
    const QByteArray name = printerName.toUtf8();

    const Connection http = connectToScheduler();
    if (!http)
        return failure(u"the printing system cannot be reached (%1)"_s.arg(lastError()));
    if (!printerExists(http.get(), name))
        return failure(systemprinters::unknownPrinterReason(printerName));

    const int jobId = cupsCreateJob(http.get(), name.constData(), jobTitle, 0, nullptr);
    if (jobId == 0)
        return failure(u"the printer did not take the job (%1)"_s.arg(lastError()));
    if (cupsStartDocument(http.get(), name.constData(), jobId, jobTitle, CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE)
        return failure(u"the job could not be started (%1)"_s.arg(lastError()));
    if (!job.isEmpty()
        && cupsWriteRequestData(http.get(), job.constData(), static_cast<size_t>(job.size())) != HTTP_STATUS_CONTINUE) {
        cupsFinishDocument(http.get(), name.constData());
        return failure(u"the job could not be written (%1)"_s.arg(lastError()));
    }
    if (cupsFinishDocument(http.get(), name.constData()) != IPP_STATUS_OK)
        return failure(u"the job was not accepted (%1)"_s.arg(lastError()));
    qCDebug(cupsLog) << "job" << jobId << "of" << job.size() << "bytes queued on" << printerName;
    return PrintSendResult::success();
}

QStringList printerNamesBlocking()
{
    const Connection http = connectToScheduler();
    if (!http) {
        qCWarning(cupsLog) << "the printing system cannot be reached:" << lastError();
        return {};
    }
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http.get(), &dests);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // An instance is the same printer under saved options; the printer is listed once.
        if (!dests[i].instance)
            names.append(QString::fromUtf8(dests[i].name));
    }
    cupsFreeDests(count, dests);
    return names;
}

} // namespace

namespace systemprinters {

QCoro::Task<PrintSendResult> print(QString printerName, QByteArray job)
{
    return awaitFuture(QtConcurrent::run(printBlocking, std::move(printerName), std::move(job)));
}

QCoro::Task<QStringList> printerNames()
{
    return awaitFuture(QtConcurrent::run(printerNamesBlocking));
}

} // namespace systemprinters
