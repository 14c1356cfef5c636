#include "printing/transport/system_printers.h"
#include "printing/transport/worker_future.h"

#include <QLoggingCategory>

#include <cups/cups.h>
#include <dlfcn.h>

#include <memory>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(cupsLog, "quendry.printing.cups")

// The scheduler can be slow to answer while it starts; a job must still not wait for ever.
constexpr int connectTimeoutMs = 30000;
constexpr double requestTimeoutSeconds = 30.0;
constexpr char jobTitle[] = "Quendry POS receipt";

// The terminal does not link CUPS: the library and the many it pulls in (TLS, Kerberos, Avahi) would be loaded at
// every start, though printers are only listed and printed to later. The functions used here are resolved at the
// first use instead, each typed from its declaration in <cups/cups.h>, so a changed signature fails to compile.
struct CupsApi
{
    decltype(&::cupsServer) cupsServer = nullptr;
    decltype(&::ippPort) ippPort = nullptr;
    decltype(&::cupsEncryption) cupsEncryption = nullptr;
    decltype(&::httpConnect2) httpConnect2 = nullptr;
    decltype(&::httpSetTimeout) httpSetTimeout = nullptr;
    decltype(&::httpClose) httpClose = nullptr;
    decltype(&::cupsLastErrorString) cupsLastErrorString = nullptr;
    decltype(&::cupsGetNamedDest) cupsGetNamedDest = nullptr;
    decltype(&::cupsGetDests2) cupsGetDests2 = nullptr;
    decltype(&::cupsFreeDests) cupsFreeDests = nullptr;
    decltype(&::cupsCreateJob) cupsCreateJob = nullptr;
    decltype(&::cupsStartDocument) cupsStartDocument = nullptr;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData = nullptr;
    decltype(&::cupsFinishDocument) cupsFinishDocument = nullptr;

    // Why the library or one of its functions could not be had; empty once all are resolved.
    QString loadError;
};

// The CUPS 2 library, loaded once (the first caller may be any worker thread) and kept for the process.
const CupsApi& cups()
{
    static const CupsApi api = [] {
        CupsApi loaded;
        constexpr char library[] = "libcups.so.2";
        void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            loaded.loadError
                = u"%1 could not be loaded: %2"_s.arg(QLatin1StringView(library), QString::fromLocal8Bit(dlerror()));
            return loaded;
        }
        const auto resolve = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            if (!function && loaded.loadError.isEmpty())
                loaded.loadError = u"%1 has no function %2"_s.arg(QLatin1StringView(library), QLatin1StringView(name));
        };
        resolve(loaded.cupsServer, "cupsServer");
        resolve(loaded.ippPort, "ippPort");
        resolve(loaded.cupsEncryption, "cupsEncryption");
        resolve(loaded.httpConnect2, "httpConnect2");
        resolve(loaded.httpSetTimeout, "httpSetTimeout");
        resolve(loaded.httpClose, "httpClose");
        resolve(loaded.cupsLastErrorString, "cupsLastErrorString");
        resolve(loaded.cupsGetNamedDest, "cupsGetNamedDest");
        resolve(loaded.cupsGetDests2, "cupsGetDests2");
        resolve(loaded.cupsFreeDests, "cupsFreeDests");
        resolve(loaded.cupsCreateJob, "cupsCreateJob");
        resolve(loaded.cupsStartDocument, "cupsStartDocument");
        resolve(loaded.cupsWriteRequestData, "cupsWriteRequestData");
        resolve(loaded.cupsFinishDocument, "cupsFinishDocument");
        return loaded;
    }();
    return api;
}

struct HttpClose
{
    void operator()(http_t* http) const { cups().httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

// A connection of this job's own to the scheduler named by the usual CUPS settings (CUPS_SERVER, client.conf).
Connection connectToScheduler(const CupsApi& api)
{
    Connection http(api.httpConnect2(
        api.cupsServer(), api.ippPort(), nullptr, AF_UNSPEC, api.cupsEncryption(), 1, connectTimeoutMs, nullptr));
    if (http)
        api.httpSetTimeout(http.get(), requestTimeoutSeconds, nullptr, nullptr);
    return http;
}

QString lastError(const CupsApi& api)
{
    return QString::fromUtf8(api.cupsLastErrorString());
}

bool printerExists(const CupsApi& api, http_t* http, const QByteArray& name)
{
    cups_dest_t* dest = api.cupsGetNamedDest(http, name.constData(), nullptr);
    if (!dest)
        return false;
    api.cupsFreeDests(1, dest);
    return true;
}

PrintSendResult printBlocking(const QString& printerName, const QByteArray& job)
{
    const auto failure = [&](const QString& reason) { return systemprinters::failure(printerName, reason); };
    // An empty name would ask CUPS for its default printer, which is not the printer the user saved.
    if (printerName.trimmed().isEmpty())
        return failure(systemprinters::noNameReason());
    const QByteArray name = printerName.toUtf8();

    const CupsApi& api = cups();
    if (!api.loadError.isEmpty())
        return failure(u"the printing system cannot be reached (%1)"_s.arg(api.loadError));
    const Connection http = connectToScheduler(api);
    if (!http)
        return failure(u"the printing system cannot be reached (%1)"_s.arg(lastError(api)));
    if (!printerExists(api, http.get(), name))
        return failure(systemprinters::unknownPrinterReason(printerName));

    const int jobId = api.cupsCreateJob(http.get(), name.constData(), jobTitle, 0, nullptr);
    if (jobId == 0)
        return failure(u"the printer did not take the job (%1)"_s.arg(lastError(api)));
    if (api.cupsStartDocument(http.get(), name.constData(), jobId, jobTitle, CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE)
        return failure(u"the job could not be started (%1)"_s.arg(lastError(api)));
    if (!job.isEmpty()
        && api.cupsWriteRequestData(http.get(), job.constData(), static_cast<size_t>(job.size()))
            != HTTP_STATUS_CONTINUE) {
        api.cupsFinishDocument(http.get(), name.constData());
        return failure(u"the job could not be written (%1)"_s.arg(lastError(api)));
    }
    if (api.cupsFinishDocument(http.get(), name.constData()) != IPP_STATUS_OK)
        return failure(u"the job was not accepted (%1)"_s.arg(lastError(api)));
    qCDebug(cupsLog) << "job" << jobId << "of" << job.size() << "bytes queued on" << printerName;
    return PrintSendResult::success();
}

QStringList printerNamesBlocking()
{
    const CupsApi& api = cups();
    if (!api.loadError.isEmpty()) {
        qCWarning(cupsLog) << "the printing system cannot be reached:" << api.loadError;
        return {};
    }
    const Connection http = connectToScheduler(api);
    if (!http) {
        qCWarning(cupsLog) << "the printing system cannot be reached:" << lastError(api);
        return {};
    }
    cups_dest_t* dests = nullptr;
    const int count = api.cupsGetDests2(http.get(), &dests);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        // An instance is the same printer under saved options; the printer is listed once.
        if (!dests[i].instance)
            names.append(QString::fromUtf8(dests[i].name));
    }
    api.cupsFreeDests(count, dests);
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
