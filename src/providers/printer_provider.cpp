/*
 * Prints receipts, kitchen tickets, test pages and ready-made jobs on the selected USB, network or
 * Bluetooth printer, and tells the server which ticket rows were printed. The print methods hand
 * their bytes to send(), which adds the cut, picks the transport and answers Sent, Held or
 * NotSent. A held job waits in members shared with the status listeners, so
 * bluetoothStreamInitializer() must have been called for it to go out on a connected report.
 * Receipts and tickets print detached: their callers learn of composing errors, while printing
 * results reach the user as messages or the log.
 */
#include "providers/printer_provider.h"

#include "data/local_database.h"
#include "net/api_client.h"
#include "net/reply_envelope.h"
#include "platform/device_info.h"
#include "platform/platform_profile.h"
#include "printing/kitchen_ticket_composer.h"
#include "providers/audio_feedback.h"
#include "providers/request_fields.h"
#include "providers/ui.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTimer>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(printerLog, "quendry.printer")

using requestfields::codeVersion;

// A step that runs on without anyone waiting for it; what escapes it is logged, not lost.
void runDetached(QCoro::Task<void> task, const char* what)
{
    // The pointer in what is kept until the task ends, so callers must pass a string literal or
    // something that lives as long.
    task.then(
        [] {}, [what](const std::exception& error) { qCWarning(printerLog) << what << "failed:" << error.what(); });
}

// Lets a task with a result be passed to runDetached(). The task is taken by value, so this
// coroutine keeps it alive until it is done, and an exception from it passes on to runDetached()'s
// log.
template<typename Result> QCoro::Task<void> withoutResult(QCoro::Task<Result> task)
{
    co_await std::move(task);
}

QString printerLabel(const PrinterDataModel& printer)
{
    // The name wins over the address, and the fixed words appear only when neither is set. A name
    // that is set but empty is used as it is.
    return printer.deviceName.value_or(printer.address.value_or(u"the printer"_s));
}

// The previously selected printer must be let go of before another is used: another address, or for a USB
// printer another vendor.
bool differs(const PrinterDataModel& previous, const PrinterDataModel& next)
{
    // Two USB printers without an address compare equal in the first test, so the vendor has to
    // tell them apart. For other types a changed vendor alone makes no difference.
    return previous.address != next.address
        || (next.typePrinter == MyPrinterType::usb && previous.vendorId != next.vendorId);
}

// Ending for USB and network jobs. It is cutOnly() with three more bytes in front; the five line
// feeds come before the cut in both.
QByteArray feedAndCut()
{
    return QByteArray::fromHex("1b6402") + QByteArray(5, '\n') + QByteArray::fromHex("1d5630");
}

// Ending for Bluetooth jobs, added before a job is sent or held, so a held job needs nothing more
// when it goes out.
QByteArray cutOnly()
{
    return QByteArray(5, '\n') + QByteArray::fromHex("1d5630");
}

} // namespace

// A Ui that is a QObject (the main window) is watched; any other is taken to outlive the jobs it starts.
class PrinterProvider::Screen
{
public:
    // The cast gives null for a Ui that is not a QObject. m_watched keeps that case apart from a
    // QObject that was destroyed later, since m_object is null in both.
    explicit Screen(Ui& ui)
        : m_ui(&ui)
        , m_object(dynamic_cast<QObject*>(&ui))
        , m_watched(!m_object.isNull())
    {
    }

    // Does nothing once a watched screen has gone, so jobs may call it after any wait without
    // checking first.
    void showMsg(const QString& message, QRgb color) const
    {
        if (!(m_watched && m_object.isNull()))
            m_ui->showMsg(message, QColor::fromRgba(color));
    }

private:
    Ui* m_ui;
    // Must stay declared before m_watched, whose initial value is read from it.
    QPointer<QObject> m_object;
    bool m_watched;
};

// What is still to be reported for a held kitchen ticket. It belongs to the bytes in
// pendingPrintBytes and has to be replaced or dropped together with them.
struct PrinterProvider::HeldReports
{
    QList<QString> rows;
    QString tableNumber;
    Screen screen;
};

// Reads the cashier's print settings anew on each call, so a changed setting counts from the next
// receipt on.
ReceiptSections storedReceiptSections()
{
    ReceiptSections s;
    s.orderDetailsHeading = LocalDatabase::getIsOrderDetailsHeadingToBePrintedForCashier();
    s.paidNotPaid = LocalDatabase::getIsPaidNotPaidToBePrintedForCashier();
    s.transactionDate = LocalDatabase::getIsTransactionDateToBePrintedForCashier();
    s.orderId = LocalDatabase::getIsOrderIdToBePrintedForCashier();
    s.customerDetails = LocalDatabase::getIsCustomerDetailsToBePrintedForCashier();
    s.orderType = LocalDatabase::getIsOrderTypeToBePrintedForCashier();
    s.paymentType = LocalDatabase::getIsPaymentTypeToBePrintedForCashier();
    s.lessVoucher = LocalDatabase::getIsLessVoucherToBePrintedForCashier();
    s.points = LocalDatabase::getIsPointsToBePrintedForCashier();
    s.subTotal = LocalDatabase::getIsSubTotalToBePrintedForCashier();
    s.deliveryFee = LocalDatabase::getIsDeliveryFeeToBePrintedForCashier();
    s.packagingFee = LocalDatabase::getIsPackagingFeeToBePrintedForCashier();
    s.tax = LocalDatabase::getIsTaxToBePrintedForCashier();
    s.total = LocalDatabase::getIsTotalToBePrintedForCashier();
    s.merchantDetails = LocalDatabase::getIsMerchantDetailsToBePrintedForCashier();
    s.thankYou = LocalDatabase::getIsThankYouToBePrintedForCashier();
    return s;
}

// m_connection is set from m_ownConnection, and members are initialised in the order of their
// declaration, so m_ownConnection has to be declared first.
PrinterProvider::PrinterProvider(QObject* parent)
    : QObject(parent)
    , m_ownConnection(std::make_unique<PrinterConnection>())
    , m_connection(m_ownConnection.get())
{
}

// Defined here because m_heldReports can only be destroyed where HeldReports is a complete type.
PrinterProvider::~PrinterProvider() = default;

// Only report() uses the client. Without one, printing still works, but each report ends in its
// failure message.
void PrinterProvider::attach(ApiClient* api)
{
    m_api = api;
}

// Null goes back to the provider's own connection. The status listeners are not carried over: the
// two stream initializers have to be called again, or a connected report from the new layer will
// not release a held job.
void PrinterProvider::setPrinterConnection(PrinterConnection* connection)
{
    // Every listener of the layer being replaced ends with it.
    QObject::disconnect(m_connection, &PrinterConnection::bluetoothStatus, this, nullptr);
    QObject::disconnect(m_connection, &PrinterConnection::usbStatus, this, nullptr);
    m_connection = connection ? connection : m_ownConnection.get();
}

// False also covers a held job, which may still be printed later.
QCoro::Task<bool> PrinterProvider::printEscPos(QByteArray job, Ui& context)
{
    co_return co_await send(std::move(job), Screen(context)) == SendOutcome::Sent;
}

// Sends to the selected printer and shows the user the result. Without a selected printer it
// answers NotSent with no message, and a held job gives no message either.
QCoro::Task<PrinterProvider::SendOutcome> PrinterProvider::send(QByteArray job, Screen screen)
{
    if (!selectedPrinter)
        co_return SendOutcome::NotSent;
    // The job stays bound to this printer whatever is selected while it is being sent.
    const PrinterDataModel printer = *selectedPrinter;
    // Guarded because the connection can be destroyed during any of the waits below.
    const QPointer<PrinterConnection> connection = m_connection;
    const bool android = currentPlatformProfile() == PlatformProfile::Android;

    PrintSendResult result;
    switch (printer.typePrinter) {
    case MyPrinterType::usb:
        job += feedAndCut();
        // A new USB or Bluetooth job replaces the held one; a network job leaves it waiting.
        // Dropping it before print() means that a connected state reported meanwhile finds no
        // older job to send.
        dropHeldJob();
        result = co_await connection->print(printer, job);
        break;
    case MyPrinterType::network:
        job += feedAndCut();
        result = co_await connection->print(printer, job);
        break;
    case MyPrinterType::bluetooth: {
        job += cutOnly();
        // Tested again after every wake-up, because one signal can wake several jobs. If B and C
        // wait for A, the first to resume sets the flag and the other has to wait for the next
        // signal.
        while (m_bluetoothBusy)
            co_await qCoro(this, &PrinterProvider::bluetoothJobEnded);
        // The connection may have been destroyed while this job waited its turn.
        if (!connection) {
            result = PrintSendResult::failure(u"the printer connection has gone"_s);
            break;
        }
        m_bluetoothBusy = true;
        // Runs on every way out of this case, including the held return and an exception;
        // otherwise later Bluetooth jobs would wait forever. The flag is cleared before the
        // signal, since a waiting job may resume inside the emit and test it at once.
        const auto endJob = qScopeGuard([this] {
            m_bluetoothBusy = false;
            emit bluetoothJobEnded();
        });
        result = co_await connection->connectBluetooth(printer, reconnect);
        // Comes before the result is looked at, so the older held job is dropped even when
        // connecting failed.
        dropHeldJob();
        if (!result.sent || !connection)
            break;
        // On Android a successful connect call is not taken as enough: the status listener must
        // also have recorded connected. On other platforms the job is sent straight away.
        if (android && bluetoothStatus != PrinterConnectionState::connected) {
            // Sent by the status handler once the printer reports connected.
            holdJob(job, printer);
            // Tells printTicketThenReport() to store the ticket's rows instead of reporting them
            // now.
            co_return SendOutcome::Held;
        }
        result = co_await connection->sendBluetooth(job);
        break;
    }
    }

    if (result.sent) {
        screen.showMsg(QString::fromUtf16(printSent), Ui::messageBarGreen);
        co_return SendOutcome::Sent;
    }
    qCWarning(printerLog).noquote() << result.error;
    AudioFeedback::playFailureSound();
    screen.showMsg(
        u"Could not print to %1. Please check your printer."_s.arg(printerLabel(printer)), Ui::messageBarRed);
    co_return SendOutcome::NotSent;
}

// Replaces any job held before. The old reports are cleared because they belong to the old bytes;
// a kitchen ticket's own rows are added afterwards by printTicketThenReport(), while a held
// receipt or test page has none.
void PrinterProvider::holdJob(QByteArray job, const PrinterDataModel& printer)
{
    pendingPrintBytes = std::move(job);
    m_pendingPrinter = printer;
    m_heldReports.reset();
}

void PrinterProvider::dropHeldJob()
{
    // The reports of a ticket that is dropped go with it: its lines stay unprinted on the server and come again on
    // the next ticket.
    pendingPrintBytes.reset();
    m_heldReports.reset();
}

void PrinterProvider::scan()
{
    foundPrinters.clear();
    // The previous search is let go before a new one starts, so that its finds do not land in the
    // cleared list.
    discoverySubscription.reset();
    // Copied so that devices found later carry the type and mode this search began with, even if
    // the settings change meanwhile.
    const MyPrinterType type = defaultPrinterType;
    const bool ble = isBle;
    discoverySubscription = m_connection->discovery(type, ble);
    connect(discoverySubscription.get(), &PrinterDiscovery::deviceFound, this,
        [this, type, ble](const DiscoveredPrinter& device) {
            PrinterDataModel printer;
            printer.deviceName = device.name;
            printer.address = device.address;
            printer.vendorId = device.vendorId;
            printer.productId = device.productId;
            printer.typePrinter = type;
            printer.isBle = ble;
            foundPrinters.append(printer);
            notifyListeners();
        });
}

// The old printer is disconnected first, through its own transport. Until that is done
// selectedPrinter still names the old one, so a job started in between goes there.
QCoro::Task<void> PrinterProvider::selectDevice(PrinterDataModel printer)
{
    if (selectedPrinter && differs(*selectedPrinter, printer))
        co_await m_connection->disconnect(selectedPrinter->typePrinter);
    selectedPrinter = printer;
    // Saving is not waited for: the selection holds for this session even if saving fails, which
    // is only logged.
    runDetached(LocalDatabase::savePrinterForASpecificUser(
                    LocalDatabase::getUserDetailsWithoutAsync().pos_user_id, std::move(printer)),
        "saving the selected printer");
    notifyListeners();
}

void PrinterProvider::getAllSavedPrinters()
{
    savedPrinters
        = LocalDatabase::getPrintersListForASpecificUser(LocalDatabase::getUserDetailsWithoutAsync().pos_user_id);
    notifyListeners();
}

// Works on the list in memory and can remove several entries at once.
void PrinterProvider::deleteAPrinter(const PrinterDataModel& printer)
{
    savedPrinters.removeIf([&](const PrinterDataModel& saved) {
        const bool sameDevice = saved.deviceName == printer.deviceName && saved.typePrinter == printer.typePrinter;
        // With a vendor id given, every saved USB printer of that vendor goes, whatever its name.
        // Without one, only name and type decide.
        const bool sameVendor
            = printer.vendorId && saved.typePrinter == MyPrinterType::usb && saved.vendorId == printer.vendorId;
        return sameDevice || sameVendor;
    });
    notifyListeners();
}

// Each call adds a listener. The state is recorded before the held job is tried, and send() reads
// it on Android to choose between sending and holding.
QMetaObject::Connection PrinterProvider::bluetoothStreamInitializer()
{
    bluetoothStatusSubscription
        = connect(m_connection, &PrinterConnection::bluetoothStatus, this, [this](PrinterConnectionState state) {
              bluetoothStatus = state;
              if (state == PrinterConnectionState::connected)
                  sendHeldJob(MyPrinterType::bluetooth);
          });
    return bluetoothStatusSubscription;
}

// Unlike the Bluetooth listener it records no state; it only releases a held USB job.
QMetaObject::Connection PrinterProvider::usbStreamInitializer()
{
    usbStatusSubscription
        = connect(m_connection, &PrinterConnection::usbStatus, this, [this](PrinterConnectionState state) {
              if (state == PrinterConnectionState::connected)
                  sendHeldJob(MyPrinterType::usb);
          });
    return usbStatusSubscription;
}

void PrinterProvider::sendHeldJob(MyPrinterType type)
{
    // Only a job held for this transport: a Bluetooth printer's job never goes to a USB printer.
    if (!pendingPrintBytes || m_pendingPrinter.typePrinter != type)
        return;
    // Tests again because the job may be dropped, replaced or already sent during the delay. With
    // two connected reports in quick succession, the first timer takes the job and the second
    // finds nothing.
    const auto send = [this, type] {
        if (!pendingPrintBytes || m_pendingPrinter.typePrinter != type)
            return;
        // Taken before sending, so that a second report of the state cannot send it twice.
        QByteArray job = *std::exchange(pendingPrintBytes, std::nullopt);
        runDetached(sendHeldJobNow(m_connection, m_pendingPrinter, std::move(job), std::move(m_heldReports)),
            "sending a held job");
    };
    // Only Bluetooth on iOS sends at once; everything else waits heldJobDelay. The timer is bound
    // to this provider and does not fire once it is destroyed.
    if (currentPlatformProfile() == PlatformProfile::Ios && type == MyPrinterType::bluetooth)
        send();
    else
        QTimer::singleShot(heldJobDelay, this, send);
}

// Owns its job, printer and reports, so a new job can be held while this one is being sent.
// Bluetooth is already connected here, so the bytes go out without another connect.
QCoro::Task<void> PrinterProvider::sendHeldJobNow(QPointer<PrinterConnection> connection, PrinterDataModel printer,
    QByteArray job, std::unique_ptr<HeldReports> reports)
{
    if (!connection)
        co_return;
    const PrintSendResult result = printer.typePrinter == MyPrinterType::bluetooth
        ? co_await connection->sendBluetooth(std::move(job))
        : co_await connection->print(std::move(printer), std::move(job));
    // The job is not held again and its rows are not reported, so the server still counts them as
    // unprinted.
    if (!result.sent) {
        qCWarning(printerLog).noquote() << "a held job was not printed:" << result.error;
        co_return;
    }
    // Null for a held job that was not a kitchen ticket.
    if (reports) {
        for (const QString& row : reports->rows)
            runDetached(report(reports->screen, row, reports->tableNumber), "reporting a printed item");
    }
}

void PrinterProvider::printReceiveTest(Ui& context)
{
    const ComposedJob job = composeTestPage(LocalDatabase::getPaperSize());
    // There is no return value to carry the error, so a page that cannot be composed is only
    // logged.
    if (job.outcome != ComposedJob::Outcome::Composed) {
        qCWarning(printerLog).noquote() << "the test page was not composed:" << job.error;
        return;
    }
    runDetached(withoutResult(send(job.bytes, Screen(context))), "printing the test page");
}

// A returned text is a composing error. Nullopt does not mean printed: it also stands for an order
// without data or id, for nothing to print, and for a job still on its way.
QCoro::Task<std::optional<QString>> PrinterProvider::printOrderDetails(OrderDataModel order, Ui& context)
{
    if (!order.order_data || order.order_data->order_id.isEmpty())
        co_return std::nullopt;
    paperSize = paperForStoredSize(LocalDatabase::getPaperSize());
    const ComposedJob job = composeReceipt(order, storedReceiptSections(), paperSize, QDateTime::currentDateTime());
    if (job.outcome == ComposedJob::Outcome::Failed)
        co_return job.error;
    if (job.outcome == ComposedJob::Outcome::Composed)
        runDetached(withoutResult(send(job.bytes, Screen(context))), "printing a receipt");
    co_return std::nullopt;
}

// Returns as soon as the ticket is composed; printing and reporting go on by themselves. Only a
// composing error is returned.
QCoro::Task<std::optional<QString>> PrinterProvider::printWaiterOrderDetails(
    QList<OnlineCartItem> lines, OnlineCartTotal totals, OnlineCartDetails details, Ui& context)
{
    Q_UNUSED(totals)
    paperSize = paperForStoredSize(LocalDatabase::getPaperSize());
    const KitchenTicket ticket = composeKitchenTicket(lines, details, paperSize, QDateTime::currentDateTime());
    if (ticket.job.outcome == ComposedJob::Outcome::Failed)
        co_return ticket.job.error;
    runDetached(printTicketThenReport(ticket.job.bytes, ticket.printedRows, details.table_number, Screen(context)),
        "printing a kitchen ticket");
    co_return std::nullopt;
}

QCoro::Task<void> PrinterProvider::printTicketThenReport(
    QByteArray job, QList<QString> rows, QString tableNumber, Screen screen)
{
    // A line reported printed is left off the next ticket, so it is reported only once this ticket is on paper. The
    // reports go out even when the screen has gone meanwhile: the kitchen has the lines.
    switch (co_await send(std::move(job), screen)) {
    case SendOutcome::Sent:
        // Each row is reported on its own, so one failed report does not stop the others.
        for (const QString& row : rows)
            runDetached(report(screen, row, tableNumber), "reporting a printed item");
        break;
    case SendOutcome::Held:
        // A phone's printer that is not connected yet: reported when the held ticket goes out.
        m_heldReports = std::make_unique<HeldReports>(HeldReports {std::move(rows), std::move(tableNumber), screen});
        break;
    case SendOutcome::NotSent:
        break;
    }
}

QCoro::Task<void> PrinterProvider::setIsPrinterForAnItem(Ui& context, QString row, QString tableNumber)
{
    return report(Screen(context), std::move(row), std::move(tableNumber));
}

// Posts one row as printed and shows the user how it went. Standard exceptions are caught inside,
// so a failure ends as a log entry, a sound and a message.
QCoro::Task<void> PrinterProvider::report(Screen screen, QString row, QString tableNumber)
{
    // A report runs on without anyone waiting for it and must not reach a provider that has gone meanwhile.
    const QPointer<PrinterProvider> self(this);
    // Copied before the first wait, because m_api cannot be read once the provider has gone.
    const QPointer<ApiClient> api = m_api;
    try {
        const UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        // Device and user together: device abc and user 7 give abc_7, sent under both device keys.
        const QString device = deviceIdentifier() + u'_' + user.pos_user_id;
        ApiRequest request;
        request.method = ApiRequest::Method::Post;
        request.path = u"/UpdatePrintedItem"_s;
        request.query = {
            {u"pos_keys"_s, user.pos_key},
            {u"merchant_id"_s, user.merchant_id},
            {u"pos_user_id"_s, user.pos_user_id},
            {u"table_number"_s, tableNumber},
            {u"device_id"_s, device},
            {u"device_uiid"_s, device},
            {u"device_platform"_s, platformword::androidElseIos(currentPlatformProfile())},
            {u"code_version"_s, codeVersion},
            {u"row"_s, row},
        };
        // Thrown to reach the catch below, which handles a missing client like a failed transfer.
        if (!api)
            throw std::runtime_error("no server connection is set up");
        const ApiReply reply = co_await api->send(std::move(request));
        if (reply.transportFailed)
            throw std::runtime_error(reply.failure.toStdString());
        if (reply.status != 200) {
            qCWarning(printerLog) << "the printed-item report of row" << row << "got status" << reply.status;
            AudioFeedback::playFailureSound();
            screen.showMsg(QString::fromUtf16(reportStatusFailure), Ui::messageBarRed);
        } else {
            const ReplyEnvelope envelope = ReplyEnvelope::fromBody(reply.body);
            const QString msg = envelope.msg();
            // A 200 status is not yet success: only code 1 counts as such. Either way the user
            // sees the server's own message.
            if (envelope.code() == 1) {
                screen.showMsg(msg, Ui::messageBarGreen);
            } else {
                AudioFeedback::playFailureSound();
                screen.showMsg(msg, Ui::messageBarRed);
            }
        }
    } catch (const std::exception& error) {
        qCWarning(printerLog) << "the printed-item report of row" << row << "failed:" << error.what();
        AudioFeedback::playFailureSound();
        screen.showMsg(QString::fromUtf16(reportFailure), Ui::messageBarRed);
    }
    // Reached after success and failure alike, so listeners are told in both cases.
    if (self)
        notifyListeners();
}
