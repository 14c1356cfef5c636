#pragma once

// Everything about printers: the transport and options chosen on the add-printer page, the devices a discovery
// finds, the signed-in user's saved printers, the printer the next job goes to, the paper width, and the sending of
// composed jobs with the paper handling of their transport. The receipt, the test page and the kitchen ticket are
// composed here and handed to printEscPos, which the builders do not wait for. A job that did not reach its printer
// shows a red bar, never "Print sent ..."; a kitchen line is reported printed only once its ticket reached the
// printer, so the kitchen cannot lose an order to a printer that is off.

#include "model/account_records.h"
#include "model/cart_records.h"
#include "model/order_records.h"
#include "printing/escpos_generator.h"
#include "printing/receipt_composer.h"
#include "printing/transport/print_send_result.h"
#include "printing/transport/printer_connection.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class ApiClient;
class Ui;

class PrinterProvider : public QObject
{
    Q_OBJECT

public:
    static constexpr char16_t printSent[] = u"Print sent to your saved printer. Please check your printer.";
    static constexpr char16_t reportStatusFailure[]
        = u"Something went wrong while updating printed item. Please check internet connectivity & try again.";
    static constexpr char16_t reportFailure[]
        = u"Something went wrong while setting an item as printed. Please check internet connectivity & try again.";
    // A held phone job goes out this long after its printer reports connected.
    static constexpr std::chrono::milliseconds heldJobDelay {1000};

    explicit PrinterProvider(QObject* parent = nullptr);
    ~PrinterProvider() override;

    // The request client the printed-item reports go through; reports fail while none is attached.
    void attach(ApiClient* api);
    // Puts another connection layer in place of the terminal's own (tests reach fake printers through it); the
    // provider does not own it.
    void setPrinterConnection(PrinterConnection* connection);

    MyPrinterType defaultPrinterType = MyPrinterType::network;
    bool isBle = false;
    bool reconnect = false;
    PrinterConnection* printerConnection() const { return m_connection; }
    QList<PrinterDataModel> foundPrinters;
    QList<PrinterDataModel> savedPrinters;
    // The running discovery; a new scan ends it, so its late devices are not stamped with the new type.
    std::unique_ptr<PrinterDiscovery> discoverySubscription;
    QMetaObject::Connection bluetoothStatusSubscription;
    QMetaObject::Connection usbStatusSubscription;
    PrinterConnectionState bluetoothStatus = PrinterConnectionState::none;
    // A phone job held until its printer reports connected.
    std::optional<QByteArray> pendingPrintBytes;
    std::optional<PrinterDataModel> selectedPrinter;
    escpos::Paper paperSize = escpos::Paper::Mm80;

    // Sends the job to selectedPrinter, read once here, with the feed and cut its transport takes, and says on a bar
    // whether it reached the printer. True when it did. Nothing happens without a selected printer.
    QCoro::Task<bool> printEscPos(QByteArray job, Ui& context);
    // Starts a discovery of defaultPrinterType and lists each device found in foundPrinters.
    void scan();
    QCoro::Task<void> selectDevice(PrinterDataModel printer);
    void getAllSavedPrinters();
    // Leaves the stored list as it is; the saved-printers page changes that itself.
    void deleteAPrinter(const PrinterDataModel& printer);
    // Each starts one more listener to the connection layer's status and answers it; the latest is also kept in
    // bluetoothStatusSubscription or usbStatusSubscription. The caller owns what it gets and ends it when it goes
    // (QObject::disconnect), so one screen leaving never silences another's listener. A held job goes out once,
    // however many listen.
    [[nodiscard]] QMetaObject::Connection bluetoothStreamInitializer();
    [[nodiscard]] QMetaObject::Connection usbStreamInitializer();

    // The test page, started without waiting.
    void printReceiveTest(Ui& context);
    // The receipt of a placed order: composed and handed to printEscPos, which is not waited for. Answers the
    // error that stopped the composition; nothing when the job was handed over or there was nothing to print.
    QCoro::Task<std::optional<QString>> printOrderDetails(OrderDataModel order, Ui& context);
    // The kitchen ticket of the lines not printed yet. Once it reached the printer, each of its lines is reported
    // printed (not waited for). Answers as printOrderDetails.
    QCoro::Task<std::optional<QString>> printWaiterOrderDetails(
        QList<OnlineCartItem> lines, OnlineCartTotal totals, OnlineCartDetails details, Ui& context);
    // Reports one line printed to the server; ends once the reply has been shown.
    QCoro::Task<void> setIsPrinterForAnItem(Ui& context, QString row, QString tableNumber);

    void notifyListeners() { emit changed(); }

signals:
    void changed();
    // A Bluetooth job has connected and been sent, or failed: the next one may connect.
    void bluetoothJobEnded();

private:
    // The screen a job reports to, watched so that a job ending after it has gone touches nothing.
    class Screen;
    // The printed-item reports of a kitchen ticket held in pendingPrintBytes, sent once the ticket is.
    struct HeldReports;
    enum class SendOutcome { Sent, NotSent, Held };

    QCoro::Task<SendOutcome> send(QByteArray job, Screen screen);
    QCoro::Task<void> report(Screen screen, QString row, QString tableNumber);
    // Sends a job held for `type` once its printer reports connected, if it is still held.
    void sendHeldJob(MyPrinterType type);
    QCoro::Task<void> sendHeldJobNow(QPointer<PrinterConnection> connection, PrinterDataModel printer, QByteArray job,
        std::unique_ptr<HeldReports> reports);
    void holdJob(QByteArray job, const PrinterDataModel& printer);
    void dropHeldJob();
    QCoro::Task<void> printTicketThenReport(QByteArray job, QList<QString> rows, QString tableNumber, Screen screen);

    std::unique_ptr<PrinterConnection> m_ownConnection;
    PrinterConnection* m_connection = nullptr;
    // The printer the held job waits for.
    PrinterDataModel m_pendingPrinter;
    std::unique_ptr<HeldReports> m_heldReports;
    QPointer<ApiClient> m_api;
    // The Bluetooth link holds one printer and a connect to another closes it, so Bluetooth jobs
    // (for two saved printers, say) connect and send one after the other.
    bool m_bluetoothBusy = false;
};

// The switches of the receipt's sections as they are stored.
ReceiptSections storedReceiptSections();
