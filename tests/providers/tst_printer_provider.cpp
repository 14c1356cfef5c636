// The printer provider against real peers: fake printers on 127.0.0.1 and 127.0.0.2, the private CUPS scheduler of
// tests/printing/with_cupsd.sh for printers by name, the fake merchant server over TLS for the printed-item reports,
// and a real box store for the saved printers, the paper size and the receipt switches.

#include "data/local_database.h"
#include "model/adapters/box_adapters.h"
#include "net/api_client.h"
#include "net/current_base_url.h"
#include "platform/aes_gcm_sealer.h"
#include "platform/device_info.h"
#include "platform/platform_profile.h"
#include "printing/kitchen_ticket_composer.h"
#include "printing/receipt_composer.h"
#include "providers/audio_feedback.h"
#include "providers/printer_provider.h"
#include "store/box_store.h"
#include "support/await_task.h"
#include "support/fake_merchant_server.h"
#include "support/fake_printer.h"
#include "support/printer_fixture.h"
#include "support/recording_ui.h"
#include "support/requests_settled.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// ESC/POS tail of a network or USB job: ESC d 2 feeds two lines, then come five line feeds, and GS
// V 0 cuts the paper. The provider appends it, so the tests hand over the bare job and add this to
// what they expect.
const QByteArray feedAndCut = QByteArray::fromHex("1b64020a0a0a0a0a1d5630");
// Tail of a Bluetooth job: the same five line feeds and cut, but without the leading ESC d 2.
const QByteArray cutOnly = QByteArray::fromHex("0a0a0a0a0a1d5630");
// The device id the server files carts under: the computer name that init() sets, an underscore,
// and the pos_user_id of waiter(). If one of the three changes, the cart lookups and the expected
// report queries no longer match.
const QString waiterDevice = u"till-7.example.lan_23"_s;

// The signed-in user of each test. Its values come back elsewhere: "23" is the key the printers
// are saved under and the end of the device id, and the key contains "+", "/" and "=" so that
// reportQueryInOrder() can check their encoding.
UserDetailsModel waiter()
{
    UserDetailsModel u;
    u.merchant_id = u"4471"_s;
    u.name = u"Bob Waiter"_s;
    u.type = u"waiter"_s;
    u.pos_key = u"pk-waiter+9c2d/="_s;
    u.contact_email = u"bob@example.com"_s;
    u.pos_user_id = u"23"_s;
    return u;
}

// A line of the ticket as the client holds it. With isPrinted left at 0 the line is new and gets
// reported after printing; with 1 it counts as printed already, and no report goes out for it.
OnlineCartItem cartLine(const QString& row, const QString& name, qint64 isPrinted = 0)
{
    OnlineCartItem line;
    line.row_id = row;
    line.item_name = name;
    line.qty = 1;
    line.is_printed = isPrinted;
    return line;
}

// The table number must stay "12": putCart() files the server's cart under it, and the tests look
// the cart up again by the same number.
OnlineCartDetails tableDetails()
{
    OnlineCartDetails details;
    details.table_name = u"Patio 4"_s;
    details.table_number = u"12"_s;
    details.date_modified = u"2024-03-02 10:20:30"_s;
    return details;
}

// The lines of `rows` as the server's cart of table 12 on the waiter's device holds them, not yet printed.
void putCart(FakeMerchant& merchant, const QStringList& rows)
{
    // The cart is assigned whole, so a second call in one test would replace the earlier cart and
    // not add to it. Reports for rows that are not listed here find no line on the server.
    FakeCart cart;
    for (const QString& row : rows) {
        FakeCartLine line;
        line.rowId = row;
        line.name = u"Item "_s + row;
        cart.lines.append(line);
    }
    merchant.carts[FakeCartKey {waiterDevice, u"12"_s}] = cart;
}

// A connection layer whose Bluetooth side is a recorder: it reports the states a test tells it to.
class RecordingBluetooth : public PrinterConnection
{
public:
    using PrinterConnection::PrinterConnection;

    // The attempt is recorded before the outcome is known, so failed connects show up in the lists
    // too. The address is copied into a local first, because it is needed again after the wait.
    QCoro::Task<PrintSendResult> connectBluetooth(PrinterDataModel printer, bool withReconnect) override
    {
        const QString address = printer.address.value_or(QString());
        connects.append({address, withReconnect});
        log.append(u"connect "_s + address);
        // As the link does: it holds one printer, and a connect to another closes the one before.
        linked = address;
        // With connectTime at 0 the coroutine runs through without suspending. With a time set,
        // another connect can start during the wait, and that is what makes overlapping jobs
        // visible.
        if (connectTime > 0ms)
            co_await QCoro::sleepFor(connectTime);
        // If a second connect for another address came in during the wait, it has overwritten
        // linked, and this earlier one reports failure. Two jobs that are not queued one behind
        // the other therefore lose the first one.
        if (linked != address)
            co_return PrintSendResult::failure(u"the connection was closed"_s);
        co_return connectSucceeds ? PrintSendResult::success() : PrintSendResult::failure(u"out of reach"_s);
    }
    // The log names the printer linked at this moment, not the one the caller had in mind, so a
    // job sent over the wrong link can be seen in it.
    QCoro::Task<PrintSendResult> sendBluetooth(QByteArray job) override
    {
        sent.append(job);
        log.append(u"send to "_s + linked);
        co_return PrintSendResult::success();
    }
    // Only the type is kept, and linked stays as it was; a test that needs the link dropped has to
    // connect to another address.
    QCoro::Task<void> disconnect(MyPrinterType type) override
    {
        disconnects.append(type);
        co_return;
    }
    // The listeners run inside this call when they live in the same thread, so a test can compare
    // the provider's status on the very next line.
    void report(PrinterConnectionState state) { emit bluetoothStatus(state); }

    QList<std::pair<QString, bool>> connects;
    QList<QByteArray> sent;
    QList<MyPrinterType> disconnects;
    bool connectSucceeds = true;
    std::chrono::milliseconds connectTime {0};
    QString linked;
    // Connects and sends in one sequence. The separate lists above cannot show whether a send came
    // before or after a connect to the other printer.
    QStringList log;
};

} // namespace

// Each test function, and each row of a data-driven one, gets a fresh store, server, pair of
// printers and provider from init(), so nothing saved or selected carries over. The exception is
// the CUPS scheduler, which runs outside the process and keeps the jobs of earlier tests.
class TestPrinterProvider : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsEmpty();
    void networkJobArrivesWithFeedAndCut();
    void usbJobGoesToTheQueueByName();
    void unknownPrinterNameGivesTheRedBar();
    void noSelectedPrinterSendsNothing();
    void refusedConnectionGivesTheRedBar();
    void eachPrinterGetsOnlyItsOwnJob();
    void jobStaysBoundToItsPrinter();

    void receiptFollowsTheStoredSwitchesAndPaper();
    void receiptReachesThePrinterInItsCodePage();
    void receiptWithoutOrderIdPrintsNothing();
    void testPageIsAlwaysEightyMillimetres();

    void kitchenTicketReportsEachLineOncePerPrinter();
    void kitchenTicketNotSentReportsNothing();
    void kitchenTicketWithNothingNewReportsNothing();
    void reportQueryInOrder_data();
    void reportQueryInOrder();
    void reportReplies_data();
    void reportReplies();

    void scanListsThePrintersByName();
    void scanOnPhoneSweepsTheSubnet();
    void newScanEndsTheEarlierOne();
    void selectDeviceSavesAndLetsGoOfAnotherPrinter_data();
    void selectDeviceSavesAndLetsGoOfAnotherPrinter();
    void savedPrintersAreTheSignedInUsers();
    void deleteAPrinterRules();

    void bluetoothJobEndsWithTheCutOnly();
    void bluetoothJobsForTwoPrintersGoOneAfterTheOther();
    void androidHoldsTheJobUntilConnected();
    void bluetoothConnectFailureGivesTheRedBar();
    void heldKitchenTicketIsReportedWhenSent_data();
    void heldKitchenTicketIsReportedWhenSent();

private:
    // Writes the field directly. Unlike selectDevice() this saves nothing, disconnects nothing and
    // emits no signal, so a test that counts those starts clean.
    void selectPrinter(const PrinterDataModel& printer) { m_provider->selectedPrinter = printer; }
    QStringList reportRows() const;

    std::unique_ptr<PrinterTestStore> m_store;
    std::unique_ptr<FakeMerchantServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<FakeEscPosPrinter> m_kitchen;
    std::unique_ptr<FakeEscPosPrinter> m_bar;
    std::unique_ptr<PrinterConnection> m_connection;
    std::unique_ptr<PrinterProvider> m_provider;
    std::unique_ptr<RecordingUi> m_ui;
};

void TestPrinterProvider::init()
{
    QLoggingCategory::setFilterRules(u"quendry.*.debug=false"_s);
    resetPlatformProfileOverride();
    // A fixed name makes the device id the same on each machine. It must agree with waiterDevice.
    setComputerNameSourceForTesting([] { return u"till-7.example.lan"_s; });

    m_store = std::make_unique<PrinterTestStore>(waiter());
    QVERIFY(m_store->isValid());

    m_server = std::make_unique<FakeMerchantServer>();
    QVERIFY(m_server->isListening());
    // The server's address is known only once it listens, so this comes after the check above and
    // before a test can send a request.
    setCurrentBaseUrl(m_server->baseUrl());
    m_api = std::make_unique<ApiClient>();
    // The fake server speaks TLS with a certificate of its own, which no system store knows;
    // without adding its CA the reports would fail in the handshake.
    m_api->addCaCertificates({m_server->caCertificate()});

    m_kitchen = std::make_unique<FakeEscPosPrinter>();
    QVERIFY(m_kitchen->listen(QHostAddress(u"127.0.0.1"_s)));
    m_bar = std::make_unique<FakeEscPosPrinter>();
    // The connection layer takes one port for all network printers, so the second fake has to
    // listen on the port the first one was given, and differs only by its loopback address. The
    // kitchen printer must therefore be listening first.
    QVERIFY(m_bar->listen(QHostAddress(u"127.0.0.2"_s), m_kitchen->port()));
    // The last option is the subnet to sweep. It is left empty here; the two sweep tests build a
    // connection of their own with it filled in.
    m_connection = std::make_unique<PrinterConnection>(PrinterConnection::Options {m_kitchen->port(), 2s, {}});

    m_provider = std::make_unique<PrinterProvider>();
    // The provider gets a plain pointer. Tests that put in a local connection set this one back
    // before they end, so that the provider is not left pointing at an object that has gone out of
    // scope.
    m_provider->setPrinterConnection(m_connection.get());
    m_provider->attach(m_api.get());
    m_ui = std::make_unique<RecordingUi>();
    // Sounds go into the same list as the bars, so one comparison checks both and their order, for
    // example "sound failure" before the red bar.
    RecordingSoundPlayer::install(&m_ui->events);
}

void TestPrinterProvider::cleanup()
{
    // The printed-item reports a sent ticket started run on without anyone waiting; they end before the provider
    // they notify and the screen they show their bars on go.
    if (m_api && !requestsSettled(*m_api))
        qWarning("a printed-item report was still out when the test ended");
    m_provider.reset();
    m_connection.reset();
    m_kitchen.reset();
    m_bar.reset();
    m_api.reset();
    m_server.reset();
    m_store.reset();
    m_ui.reset();
    // The installed player writes into the events of m_ui, so it must not stay in place for the
    // next test. The computer name and the platform override are global in the same way and are
    // put back for the same reason.
    AudioFeedback::setAudioPlayer(nullptr);
    setComputerNameSourceForTesting({});
    resetPlatformProfileOverride();
}

// Reads the rows out of the requests the server recorded, in order of arrival and with repeats
// kept, so a line reported twice shows twice. A request without the parameter gives "(none)",
// which makes a comparison fail visibly where skipping it would hide it.
QStringList TestPrinterProvider::reportRows() const
{
    QStringList rows;
    for (const RecordedRequest& request : m_server->requestsTo(u"/UpdatePrintedItem"_s))
        rows.append(request.queryValue(u"row"_s).value_or(u"(none)"_s));
    return rows;
}

void TestPrinterProvider::startsEmpty()
{
    // A provider of its own, without connection or client, so the values compared are those of the
    // members before anything was attached. The 80 mm paper is also what jobs start from until a
    // receipt reads the stored size.
    const PrinterProvider provider;
    QCOMPARE(provider.defaultPrinterType, MyPrinterType::network);
    QVERIFY(!provider.isBle && !provider.reconnect);
    QVERIFY(provider.foundPrinters.isEmpty() && provider.savedPrinters.isEmpty());
    QVERIFY(!provider.selectedPrinter && !provider.pendingPrintBytes);
    QCOMPARE(provider.paperSize, escpos::Paper::Mm80);
    QCOMPARE(provider.bluetoothStatus, PrinterConnectionState::none);
}

void TestPrinterProvider::networkJobArrivesWithFeedAndCut()
{
    selectPrinter(networkPrinter(u"127.0.0.1"_s, u"Kitchen"_s));
    QVERIFY(awaitTask(m_provider->printEscPos("receipt", *m_ui)));

    // The sender can be done before the fake printer has read the socket to its end, so its job
    // list is polled and not compared at once.
    QTRY_COMPARE(m_kitchen->jobs().size(), 1);
    QCOMPARE(m_kitchen->jobs().first().toHex(' '), QByteArray(QByteArray("receipt") + feedAndCut).toHex(' '));
    QCOMPARE(m_kitchen->connectionCount(), 1);
    QCOMPARE(m_ui->events, QStringList {printSentBar});
}

void TestPrinterProvider::usbJobGoesToTheQueueByName()
{
    // The wrapper script passes the queue name and the directory where the printed jobs land.
    // Without them the test fails, and is not skipped, so a run outside the script cannot pass for
    // a full one.
    const QString queue = qEnvironmentVariable("QUENDRY_TEST_CUPS_PRINTER");
    const QDir capture(qEnvironmentVariable("QUENDRY_TEST_CUPS_CAPTURE"));
    if (queue.isEmpty())
        QFAIL("run under tests/printing/with_cupsd.sh, which starts the private scheduler");
    // The directory may already hold jobs of earlier runs or tests, so the test waits for one more
    // than before and not for a fixed number.
    const int before = capture.entryList({u"job-*.bin"_s}, QDir::Files).size();

    selectPrinter(usbPrinter(queue));
    // The job starts with an ESC byte and is no plain text, so its unchanged arrival shows that
    // the queue hands the bytes through without filtering them.
    QVERIFY(awaitTask(m_provider->printEscPos(QByteArray::fromHex("1b70303330"), *m_ui)));

    QTRY_COMPARE_WITH_TIMEOUT(capture.entryList({u"job-*.bin"_s}, QDir::Files).size(), before + 1, 15000);
    // QDir::Time sorts the newest first, so the first entry is the job just captured.
    const QStringList jobs = capture.entryList({u"job-*.bin"_s}, QDir::Files, QDir::Time);
    QFile file(capture.filePath(jobs.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toHex(' '), QByteArray(QByteArray::fromHex("1b70303330") + feedAndCut).toHex(' '));
    QCOMPARE(m_ui->events, QStringList {printSentBar});
}

void TestPrinterProvider::unknownPrinterNameGivesTheRedBar()
{
    // The scheduler has no queue of this name. The text of the bar names the printer as it was
    // selected, and the failure sound comes before it.
    selectPrinter(usbPrinter(u"Front Counter"_s));
    QVERIFY(!awaitTask(m_provider->printEscPos("receipt", *m_ui)));
    QCOMPARE(m_ui->events,
        (QStringList {
            u"sound failure"_s, u"bar red 1000ms: Could not print to Front Counter. Please check your printer."_s}));
}

void TestPrinterProvider::noSelectedPrinterSendsNothing()
{
    QVERIFY(!awaitTask(m_provider->printEscPos("receipt", *m_ui)));
    // The result is an empty optional, the same as for a receipt that was printed, so it says
    // nothing about whether a job went out. The connection count and the events below are what
    // decide.
    QVERIFY(!awaitTask(m_provider->printOrderDetails(placedOrder(), *m_ui)));
    // An absence cannot be polled for. The short wait gives a wrongly started connection time to
    // show before the count is read.
    QTest::qWait(100);
    QCOMPARE(m_kitchen->connectionCount(), 0);
    QVERIFY(m_ui->events.isEmpty());
}

void TestPrinterProvider::refusedConnectionGivesTheRedBar()
{
    // Destroying the fakes closes their listening sockets, so nothing answers on the port the
    // connection layer still uses.
    m_kitchen.reset();
    m_bar.reset();
    selectPrinter(networkPrinter(u"127.0.0.1"_s, u"Kitchen"_s));
    QVERIFY(!awaitTask(m_provider->printEscPos("receipt", *m_ui)));
    QCOMPARE(m_ui->events,
        (QStringList {
            u"sound failure"_s, u"bar red 1000ms: Could not print to Kitchen. Please check your printer."_s}));
}

void TestPrinterProvider::eachPrinterGetsOnlyItsOwnJob()
{
    // The caller's loop: set the printer, wait for the builder, go on; the builder does not wait for the sending.
    QByteArray big(256 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i % 251);
    selectPrinter(networkPrinter(u"127.0.0.1"_s, u"Kitchen"_s));
    // A QCoro task starts running when it is called and goes on to its first suspension, so the
    // job has begun by the time the next line selects the other printer.
    QCoro::Task<bool> first = m_provider->printEscPos(big, *m_ui);
    selectPrinter(networkPrinter(u"127.0.0.2"_s, u"Bar"_s));
    QVERIFY(awaitTask(m_provider->printEscPos("bar ticket", *m_ui)));

    // Awaited under the runner's hard limit, so the job cannot outlive the test even when a check fails.
    QVERIFY(awaitTask(std::move(first)));
    QTRY_COMPARE(m_kitchen->jobs().size(), 1);
    // A plain comparison under QVERIFY, since a dump of this much data would be of no use in the
    // test log.
    QVERIFY(m_kitchen->jobs().first() == QByteArray(big + feedAndCut));
    QCOMPARE(m_bar->jobs(), QList<QByteArray> {QByteArray("bar ticket") + feedAndCut});
    QCOMPARE(m_ui->events, (QStringList {printSentBar, printSentBar}));
}

void TestPrinterProvider::jobStaysBoundToItsPrinter()
{
    selectPrinter(networkPrinter(u"127.0.0.1"_s, u"Kitchen"_s));
    // The job is started but not yet awaited when the selection changes. It must keep the printer
    // it began with and not read selectedPrinter again later, or the kitchen's job would come out
    // at the bar.
    QCoro::Task<bool> job = m_provider->printEscPos("for the kitchen", *m_ui);
    selectPrinter(networkPrinter(u"127.0.0.2"_s, u"Bar"_s));
    QVERIFY(awaitTask(std::move(job)));
    QTRY_COMPARE(m_kitchen->jobs().size(), 1);
    QCOMPARE(m_bar->connectionCount(), 0);
}

void TestPrinterProvider::receiptFollowsTheStoredSwitchesAndPaper()
{
    LocalDatabase::savePaperSize(58);
    // The lambda has no captures on purpose. It is a temporary, and a coroutine that suspends
    // would outlive what it captured; values are passed as parameters, as further down, because
    // those are kept in the coroutine's own frame.
    awaitTask([]() -> QCoro::Task<bool> {
        co_await LocalDatabase::saveIsTaxToBePrintedForCashier(false);
        co_await LocalDatabase::saveIsThankYouToBePrintedForCashier(false);
        co_return true;
    }());
    ReceiptSections expected;
    expected.tax = false;
    expected.thankYou = false;
    const OrderDataModel order = placedOrder();
    // The expected bytes come from the composer itself, given the switches and the paper the
    // provider should find in the store. The test therefore checks that the provider reads and
    // passes on these settings, not the layout of the receipt.
    const ComposedJob composed = composeReceipt(order, expected, escpos::Paper::Mm58, QDateTime::currentDateTime());
    QCOMPARE(composed.outcome, ComposedJob::Outcome::Composed);

    selectPrinter(networkPrinter(u"127.0.0.1"_s, u"Kitchen"_s));
    QCOMPARE(awaitTask(m_provider->printOrderDetails(order, *m_ui)), std::optional<QString>());
    // It was 80 mm before the call, so the stored size is read while printing and kept in the
    // provider.
    QCOMPARE(m_provider->paperSize, escpos::Paper::Mm58);
    QTRY_COMPARE(m_kitchen->jobs().size(), 1);
    QCOMPARE(m_kitchen->jobs().first().toHex(' '), QByteArray(composed.bytes + feedAndCut).toHex(' '));
    // These two checks do not lean on the composer: if it ignored the switches, the expected and
    // the printed bytes would still be equal, and only the missing texts would tell.
    QVERIFY(!m_kitchen->jobs().first().contains("GST:"));
    QVERIFY(!m_kitchen->jobs().first().contains("Thanks for visiting us."));
    QTRY_COMPARE(m_ui->events, QStringList {printSentBar});
}

void TestPrinterProvider::receiptReachesThePrinterInItsCodePage()
{
    // A pound merchant's receipt with accented, Chinese and control characters in the server's texts, as the printer
    // receives it. Every job selects WPC1252 (ESC t 16), so that is what each text and amount is written in.
    OrderDataModel order = placedOrder();
    // The server sends currency signs and accents as HTML entities. "&pound;12.50" has to reach
    // the paper as the single byte A3 followed by 12.50, which is checked below in the "Total:"
    // row.
    order.order_data->total = u"&pound;12.50"_s;
    order.order_data->customer_name = u"Zh\u0101ng \u5F20\u4F1F\u001B@"_s;
    order.order_data->merchant_name = u"Caf\u00E9 No\u00EBl\u001Bp0\u0033\u0030"_s;
    order.total_details->raw_subtotal = u"&pound;3.00"_s;
    // The entity &#x1D; decodes to the GS control character, which with the following "V0" would
    // form a cut command. It shows that control characters are replaced after the entities are
    // decoded, not before; the paper gets "V0" behind a blank.
    order.order_details.first().item.first().name = u"Cr&egrave;me br&ucirc;l&eacute;e&#x1D;V0"_s;
    selectPrinter(networkPrinter(u"127.0.0.1"_s, u"Kitchen"_s));
    QCOMPARE(awaitTask(m_provider->printOrderDetails(order, *m_ui)), std::optional<QString>());
    QTRY_COMPARE(m_kitchen->jobs().size(), 1);
    const QByteArray job = m_kitchen->jobs().first();
    QTRY_COMPARE(m_ui->events, QStringList {printSentBar});

    const char codeTable = char(escpos::codeTableWpc1252);
    // FS . switches the Chinese character mode off, then ESC t selects the code table.
    const QByteArray table = QByteArray::fromHex("1c2e1b74") + codeTable;
    // The starts of the middle and last cells of a row on 80 mm paper, each with the code table selected again.
    const QByteArray at325 = QByteArray::fromHex("1b244501") + table;
    const QByteArray at371 = QByteArray::fromHex("1b247301") + table;
    const QByteArray pound("\xA3");
    const auto holds = [&job](const QByteArray& part) { return job.contains(part); };
    // The code table has to be selected before the first text, so it stands at the very start of
    // the job.
    QCOMPARE(job.left(3), QByteArray::fromHex("1b74") + codeTable);
    // The middle cell of this row is empty, so the two position commands follow each other
    // directly. toLatin1() gives the right bytes here because these accented letters have the same
    // codes in Latin-1 and WPC1252.
    QVERIFY(holds(u"2 x Cr\u00E8me br\u00FBl\u00E9e V0"_s.toLatin1() + at325 + at371 + pound + "3.0\n"));
    QVERIFY(holds("Sub Total:" + at371 + pound + " 11.36\n"));
    QVERIFY(holds("Total:" + at371 + pound + "12.50\n"));
    QVERIFY(holds(table + "Zh?ng ?? @\n"));
    QVERIFY(holds(table + "Caf\xE9 No\xEBl p030\n"));
    // No UTF-8 anywhere, and the only printer commands are the job's own: one drawer pulse, one cut, no reset.
    QVERIFY(!job.contains("\xC2"));
    QVERIFY(!job.contains("\xC3"));
    QCOMPARE(job.count("\x1Bp"), 1);
    QCOMPARE(job.count("\x1DV"), 1);
    QVERIFY(job.endsWith(feedAndCut));
    QVERIFY(!job.contains("\x1B@"));
}

void TestPrinterProvider::receiptWithoutOrderIdPrintsNothing()
{
    LocalDatabase::savePaperSize(58);
    OrderDataModel order = placedOrder();
    order.order_data->order_id.clear();
    selectPrinter(networkPrinter(u"127.0.0.1"_s, u"Kitchen"_s));
    QCOMPARE(awaitTask(m_provider->printOrderDetails(order, *m_ui)), std::optional<QString>());
    // Still 80 although 58 is stored, so the order is turned away before the stored paper size is
    // read. The caller gets the same empty result as after a printed receipt, with no bar and no
    // sound.
    QCOMPARE(m_provider->paperSize, escpos::Paper::Mm80);
    QTest::qWait(100);
    QCOMPARE(m_kitchen->connectionCount(), 0);
    QVERIFY(m_ui->events.isEmpty());
}

void TestPrinterProvider::testPageIsAlwaysEightyMillimetres()
{
    LocalDatabase::savePaperSize(58);
    selectPrinter(networkPrinter(u"127.0.0.1"_s, u"Kitchen"_s));
    // The call is not awaited, so both the job and the bar are polled for.
    m_provider->printReceiveTest(*m_ui);
    QTRY_COMPARE(m_kitchen->jobs().size(), 1);
    // The page is composed with the stored 58, while paperSize in the provider stays at 80 mm;
    // printOrderDetails() would have changed it.
    QCOMPARE(m_kitchen->jobs().first().toHex(' '), QByteArray(composeTestPage(58).bytes + feedAndCut).toHex(' '));
    QCOMPARE(m_provider->paperSize, escpos::Paper::Mm80);
    QTRY_COMPARE(m_ui->events, QStringList {printSentBar});
}

void TestPrinterProvider::kitchenTicketReportsEachLineOncePerPrinter()
{
    // Row 34 is on the server but not on the ticket, and row 30 is on the ticket as printed
    // already but not on the server. Both must stay out of the reports.
    putCart(m_server->merchant(), {u"31"_s, u"32"_s, u"33"_s, u"34"_s});
    const QList<OnlineCartItem> lines {cartLine(u"31"_s, u"Burger"_s), cartLine(u"32"_s, u"Fries"_s),
        cartLine(u"30"_s, u"Soup"_s, 1), cartLine(u"33"_s, u"Cola"_s)};
    const KitchenTicket expected = composeKitchenTicket(lines, tableDetails(), escpos::Paper::Mm80, {});

    // The same lines go to both printers, and their is_printed is not changed in between, so the
    // second printer prints and reports them again.
    for (const PrinterDataModel& printer :
        {networkPrinter(u"127.0.0.1"_s, u"Kitchen"_s), networkPrinter(u"127.0.0.2"_s, u"Bar"_s)}) {
        selectPrinter(printer);
        QCOMPARE(awaitTask(m_provider->printWaiterOrderDetails(lines, OnlineCartTotal {}, tableDetails(), *m_ui)),
            std::optional<QString>());
    }

    // Three new lines on two printers make 3 * 2 = 6 reports. They start after the sending and
    // nobody awaits them, so they are polled for, and then sorted because their order of arrival
    // is not part of the check.
    QTRY_COMPARE(reportRows().size(), 6);
    QStringList rows = reportRows();
    rows.sort();
    QCOMPARE(rows, (QStringList {u"31"_s, u"31"_s, u"32"_s, u"32"_s, u"33"_s, u"33"_s}));
    QCOMPARE(m_kitchen->jobs(), QList<QByteArray> {expected.job.bytes + feedAndCut});
    QCOMPARE(m_bar->jobs(), QList<QByteArray> {expected.job.bytes + feedAndCut});

    // The server now holds the reported lines as printed, and only those.
    const FakeCart& cart = m_server->merchant().carts.at(FakeCartKey {waiterDevice, u"12"_s});
    // In the order of putCart(): rows 31, 32 and 33 are now 1, and row 34 is still 0.
    QList<qint64> printed;
    for (const FakeCartLine& line : cart.lines)
        printed.append(line.isPrinted);
    QCOMPARE(printed, (QList<qint64> {1, 1, 1, 0}));

    QTRY_COMPARE(m_ui->events.count(u"bar green 1000ms: Item updated as printed"_s), 6);
    QCOMPARE(m_ui->events.count(printSentBar), 2);
    // Each printer's reports follow its own "Print sent".
    QVERIFY(m_ui->events.indexOf(printSentBar) < m_ui->events.indexOf(u"bar green 1000ms: Item updated as printed"_s));
    QVERIFY(!m_ui->events.contains(u"sound failure"_s));
}

void TestPrinterProvider::kitchenTicketNotSentReportsNothing()
{
    putCart(m_server->merchant(), {u"31"_s, u"32"_s});
    // Closes the printer this ticket is meant for; the kitchen printer stays up but is not
    // selected.
    m_bar.reset();
    const QList<OnlineCartItem> lines {cartLine(u"31"_s, u"Burger"_s), cartLine(u"32"_s, u"Fries"_s)};
    selectPrinter(networkPrinter(u"127.0.0.2"_s, u"Bar"_s));
    // The result is empty here as well: a ticket that could not be sent shows only in the sound
    // and the bar, not in the return value.
    QCOMPARE(awaitTask(m_provider->printWaiterOrderDetails(lines, OnlineCartTotal {}, tableDetails(), *m_ui)),
        std::optional<QString>());

    QTRY_COMPARE(m_ui->events,
        (QStringList {u"sound failure"_s, u"bar red 1000ms: Could not print to Bar. Please check your printer."_s}));
    // The reports would only start after the send, so the test waits a little past the red bar
    // before it takes their absence as final.
    QTest::qWait(200);
    QVERIFY(reportRows().isEmpty());
    const FakeCart& cart = m_server->merchant().carts.at(FakeCartKey {waiterDevice, u"12"_s});
    QCOMPARE(cart.lines.at(0).isPrinted, 0);
}

void TestPrinterProvider::kitchenTicketWithNothingNewReportsNothing()
{
    const QList<OnlineCartItem> lines {cartLine(u"30"_s, u"Soup"_s, 1)};
    selectPrinter(networkPrinter(u"127.0.0.1"_s, u"Kitchen"_s));
    QCOMPARE(awaitTask(m_provider->printWaiterOrderDetails(lines, OnlineCartTotal {}, tableDetails(), *m_ui)),
        std::optional<QString>());
    // A line that is printed already does not keep the ticket from going out; it only leaves
    // nothing to report afterwards.
    QTRY_COMPARE(m_kitchen->jobs().size(), 1);
    QTRY_COMPARE(m_ui->events, QStringList {printSentBar});
    QTest::qWait(200);
    QVERIFY(reportRows().isEmpty());
}

void TestPrinterProvider::reportQueryInOrder_data()
{
    QTest::addColumn<PlatformProfile>("platform");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("word");

    QTest::newRow("Windows says ios") << PlatformProfile::WindowsDesktop << u"till-7.example.lan_23"_s << u"ios"_s;
    // Away from the desktop the computer name is left out, which leaves the underscore and the
    // user id.
    QTest::newRow("another platform says ios, no device id") << PlatformProfile::Other << u"_23"_s << u"ios"_s;
    QTest::newRow("Android says android") << PlatformProfile::Android << u"_23"_s << u"android"_s;
}

void TestPrinterProvider::reportQueryInOrder()
{
    QFETCH(PlatformProfile, platform);
    QFETCH(QString, device);
    QFETCH(QString, word);
    // The override has to be set before the report is built, since both the device id and the
    // platform word depend on it.
    setPlatformProfileOverride(platform);

    // The provider and the screen are passed as references to objects of the fixture, which
    // outlive the awaited task.
    awaitTask([](PrinterProvider& provider, Ui& ui) -> QCoro::Task<bool> {
        co_await provider.setIsPrinterForAnItem(ui, u"31"_s, u"12"_s);
        co_return true;
    }(*m_provider, *m_ui));

    // The report was awaited to its end, so the request is already recorded and needs no polling.
    // No cart was put on the server, so the reply is not looked at here; only the request counts.
    const QList<RecordedRequest> requests = m_server->requestsTo(u"/UpdatePrintedItem"_s);
    QCOMPARE(requests.size(), 1);
    const RecordedRequest& request = requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.query,
        (DecodedPairs {{u"pos_keys"_s, u"pk-waiter+9c2d/="_s}, {u"merchant_id"_s, u"4471"_s},
            {u"pos_user_id"_s, u"23"_s}, {u"table_number"_s, u"12"_s}, {u"device_id"_s, device},
            {u"device_uiid"_s, device}, {u"device_platform"_s, word}, {u"code_version"_s, u"2.3"_s},
            {u"row"_s, u"31"_s}}));
    // "+", "/" and "=" of the key travel encoded, so the server cannot read a blank.
    QVERIFY(request.rawQuery.startsWith("pos_keys=pk-waiter%2B9c2d%2F%3D&"));
    QVERIFY(request.rawBody.isEmpty());
}

void TestPrinterProvider::reportReplies_data()
{
    // An empty fault lets the fake server answer from its cart. The faults are wrapped in
    // std::optional by hand because the type streamed into a row must be exactly the type of its
    // column.
    QTest::addColumn<std::optional<FakeFault>>("fault");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("events");

    const QString statusText = QString::fromUtf16(PrinterProvider::reportStatusFailure);
    const QString failureText = QString::fromUtf16(PrinterProvider::reportFailure);
    QTest::newRow("code 1: green bar with msg, no sound")
        << std::optional<FakeFault>() << u"31"_s << QStringList {u"bar green 1000ms: Item updated as printed"_s};
    // Row 99 is not in the cart that reportReplies() puts on the server, which holds row 31 only.
    QTest::newRow("code 2: failure sound, red bar with msg")
        << std::optional<FakeFault>() << u"99"_s
        << QStringList {u"sound failure"_s, u"bar red 1000ms: Item not found"_s};
    QTest::newRow("status 500: the fixed status text") << std::optional<FakeFault>(
        FakeFault::withStatus(500)) << u"31"_s << QStringList {u"sound failure"_s, u"bar red 1000ms: "_s + statusText};
    // Code 1 alone is not enough for the green bar: without a msg the reply counts as a failure
    // and gets the fixed text.
    QTest::newRow("status 200 without msg")
        << std::optional<FakeFault>(FakeFault::withBody(R"({"code":1,"details":{}})")) << u"31"_s
        << QStringList {u"sound failure"_s, u"bar red 1000ms: "_s + failureText};
    // The code has to be a JSON number. A "1" in quotes is a failure, and the msg that came with
    // it is not shown.
    QTest::newRow("code as a text") << std::optional<FakeFault>(FakeFault::withBody(R"({"code":"1","msg":"ok"})"))
                                    << u"31"_s << QStringList {u"sound failure"_s, u"bar red 1000ms: "_s + failureText};
    QTest::newRow("body not JSON") << std::optional<FakeFault>(FakeFault::withBody("<html>")) << u"31"_s
                                   << QStringList {u"sound failure"_s, u"bar red 1000ms: "_s + failureText};
    QTest::newRow("connection dropped") << std::optional<FakeFault>(FakeFault::dropped()) << u"31"_s
                                        << QStringList {u"sound failure"_s, u"bar red 1000ms: "_s + failureText};
}

void TestPrinterProvider::reportReplies()
{
    QFETCH(std::optional<FakeFault>, fault);
    QFETCH(QString, row);
    QFETCH(QStringList, events);
    putCart(m_server->merchant(), {u"31"_s});
    // The fault must be registered before the request goes out, as it applies to the server's
    // answer on this path.
    if (fault)
        m_server->addFault(u"/UpdatePrintedItem"_s, *fault);
    QSignalSpy notified(m_provider.get(), &PrinterProvider::changed);

    awaitTask([](PrinterProvider& provider, Ui& ui, QString row) -> QCoro::Task<bool> {
        co_await provider.setIsPrinterForAnItem(ui, row, u"12"_s);
        co_return true;
    }(*m_provider, *m_ui, row));

    QCOMPARE(m_ui->events, events);
    // One notification for each report, whatever the reply was, so listeners hear of failures as
    // well.
    QCOMPARE(notified.count(), 1);
}

void TestPrinterProvider::scanListsThePrintersByName()
{
    m_provider->defaultPrinterType = MyPrinterType::usb;
    QSignalSpy notified(m_provider.get(), &PrinterProvider::changed);
    m_provider->scan();
    // The subscription exists as soon as scan() returns, and the printers arrive later; that is
    // why the next line polls it.
    QVERIFY(m_provider->discoverySubscription);
    QTRY_VERIFY(m_provider->discoverySubscription->isFinished());

    PrinterDataModel expected;
    expected.deviceName = qEnvironmentVariable("QUENDRY_TEST_CUPS_PRINTER");
    expected.typePrinter = MyPrinterType::usb;
    expected.isBle = false;
    // The private scheduler must offer this one queue and no other, or the comparison of the whole
    // list fails.
    QCOMPARE(m_provider->foundPrinters, QList<PrinterDataModel> {expected});
    QCOMPARE(notified.count(), 1);

    // A desktop has no network discovery.
    m_provider->defaultPrinterType = MyPrinterType::network;
    m_provider->scan();
    // Checked before the scan has ended: starting a scan empties the list at once, so the USB
    // printer found before does not linger in it.
    QVERIFY(m_provider->foundPrinters.isEmpty());
    QTRY_VERIFY(m_provider->discoverySubscription->isFinished());
    QVERIFY(m_provider->foundPrinters.isEmpty());
}

void TestPrinterProvider::scanOnPhoneSweepsTheSubnet()
{
    setPlatformProfileOverride(PlatformProfile::Android);
    // The sweep covers 127.0.0.x on the port the two fakes share, so exactly these two answer. The
    // object is local, and the provider is given the fixture's connection again at the end.
    PrinterConnection sweeping(PrinterConnection::Options {m_kitchen->port(), 2s, u"127.0.0"_s});
    m_provider->setPrinterConnection(&sweeping);
    m_provider->scan();
    QTRY_VERIFY_WITH_TIMEOUT(m_provider->discoverySubscription->isFinished(), 10000);

    QStringList names;
    for (const PrinterDataModel& printer : m_provider->foundPrinters) {
        QCOMPARE(printer.typePrinter, MyPrinterType::network);
        // A swept printer has no name of its own to show, so it is listed as address and port. The
        // address must be set too, since a network job is sent to it.
        QCOMPARE(printer.deviceName, printer.address.value() + u':' + QString::number(m_kitchen->port()));
        names.append(*printer.address);
    }
    // The hosts answer in no fixed order.
    names.sort();
    QCOMPARE(names, (QStringList {u"127.0.0.1"_s, u"127.0.0.2"_s}));
    m_provider->setPrinterConnection(m_connection.get());
}

void TestPrinterProvider::newScanEndsTheEarlierOne()
{
    setPlatformProfileOverride(PlatformProfile::Android);
    PrinterConnection sweeping(PrinterConnection::Options {m_kitchen->port(), 2s, u"127.0.0"_s});
    m_provider->setPrinterConnection(&sweeping);
    m_provider->scan();
    // The user switches to USB before the sweep reports: no host of it may arrive stamped as a USB printer.
    m_provider->defaultPrinterType = MyPrinterType::usb;
    m_provider->scan();
    QTRY_VERIFY(m_provider->discoverySubscription->isFinished());
    // Gives answers of the first sweep time to come in late; the two fakes are up and would be
    // found if it still ran.
    QTest::qWait(300);
    QVERIFY(m_provider->foundPrinters.isEmpty());
    m_provider->setPrinterConnection(m_connection.get());
}

void TestPrinterProvider::selectDeviceSavesAndLetsGoOfAnotherPrinter_data()
{
    QTest::addColumn<PrinterDataModel>("previous");
    QTest::addColumn<PrinterDataModel>("next");
    QTest::addColumn<bool>("disconnects");

    QTest::newRow("same address") << bluetoothPrinter(u"AA:BB:CC:00:11:22"_s)
                                  << bluetoothPrinter(u"AA:BB:CC:00:11:22"_s) << false;
    QTest::newRow("another address") << bluetoothPrinter(u"AA:BB:CC:00:11:22"_s)
                                     << bluetoothPrinter(u"AA:BB:CC:00:11:33"_s) << true;
    // For USB printers the vendor id decides: 1305 against 1208 counts as another printer although
    // the names are equal.
    QTest::newRow("usb of another vendor")
        << usbPrinter(u"Star"_s, u"1305"_s) << usbPrinter(u"Star"_s, u"1208"_s) << true;
    // Without addresses and vendor ids there is nothing to tell the two apart by, as the name is
    // not compared, so nothing is disconnected.
    QTest::newRow("usb printers by name alone") << usbPrinter(u"Front"_s) << usbPrinter(u"Back"_s) << false;
}

void TestPrinterProvider::selectDeviceSavesAndLetsGoOfAnotherPrinter()
{
    QFETCH(PrinterDataModel, previous);
    QFETCH(PrinterDataModel, next);
    QFETCH(bool, disconnects);
    RecordingBluetooth recorder;
    m_provider->setPrinterConnection(&recorder);
    selectPrinter(previous);
    QSignalSpy notified(m_provider.get(), &PrinterProvider::changed);

    awaitTask([](PrinterProvider& provider, PrinterDataModel printer) -> QCoro::Task<bool> {
        co_await provider.selectDevice(printer);
        co_return true;
    }(*m_provider, next));

    // The disconnect is for the type of the previous printer, not of the newly chosen one.
    QCOMPARE(recorder.disconnects, disconnects ? QList<MyPrinterType> {previous.typePrinter} : QList<MyPrinterType> {});
    QCOMPARE(m_provider->selectedPrinter, std::optional<PrinterDataModel>(next));
    QCOMPARE(notified.count(), 1);
    // Read back under "23", the pos_user_id of waiter(), which shows whose list the printer was
    // saved to.
    QTRY_COMPARE(LocalDatabase::getPrintersListForASpecificUser(u"23"_s), QList<PrinterDataModel> {next});
    m_provider->setPrinterConnection(m_connection.get());
}

void TestPrinterProvider::savedPrintersAreTheSignedInUsers()
{
    awaitTask([]() -> QCoro::Task<bool> {
        co_await LocalDatabase::savePrinterForASpecificUser(u"23"_s, networkPrinter(u"10.0.0.5"_s, u"Kitchen"_s));
        co_await LocalDatabase::savePrinterForASpecificUser(u"23"_s, usbPrinter(u"Front"_s));
        co_await LocalDatabase::savePrinterForASpecificUser(u"17"_s, usbPrinter(u"Cashier's own"_s));
        co_return true;
    }());
    // A leftover entry, to show that the saved list is replaced and not appended to.
    m_provider->savedPrinters = {usbPrinter(u"left from another user"_s)};
    QSignalSpy notified(m_provider.get(), &PrinterProvider::changed);

    m_provider->getAllSavedPrinters();
    QCOMPARE(m_provider->savedPrinters,
        (QList<PrinterDataModel> {networkPrinter(u"10.0.0.5"_s, u"Kitchen"_s), usbPrinter(u"Front"_s)}));
    QCOMPARE(notified.count(), 1);
}

void TestPrinterProvider::deleteAPrinterRules()
{
    // Traced through the first delete: "Star" goes by name and type, "Star TSP" by its vendor id
    // 1305, the network "Star" stays because its type differs, and "Epson" stays because both its
    // name and its vendor differ.
    m_provider->savedPrinters = {usbPrinter(u"Star"_s, u"1305"_s), usbPrinter(u"Star TSP"_s, u"1305"_s),
        networkPrinter(u"10.0.0.5"_s, u"Star"_s), usbPrinter(u"Epson"_s, u"04b8"_s)};
    const PrinterDataModel selected = usbPrinter(u"Star"_s, u"1305"_s);
    selectPrinter(selected);
    QSignalSpy notified(m_provider.get(), &PrinterProvider::changed);

    // Same name and type, and every USB printer of the vendor; the network printer of that name stays.
    m_provider->deleteAPrinter(usbPrinter(u"Star"_s, u"1305"_s));
    QCOMPARE(m_provider->savedPrinters,
        (QList<PrinterDataModel> {networkPrinter(u"10.0.0.5"_s, u"Star"_s), usbPrinter(u"Epson"_s, u"04b8"_s)}));
    // Without a vendor id only the name and type count.
    m_provider->deleteAPrinter(usbPrinter(u"Epson"_s));
    QCOMPARE(m_provider->savedPrinters, QList<PrinterDataModel> {networkPrinter(u"10.0.0.5"_s, u"Star"_s)});
    QCOMPARE(notified.count(), 2);
    // Deleting a printer from the saved list does not clear the selection, even when it is the
    // selected one.
    QCOMPARE(m_provider->selectedPrinter, std::optional<PrinterDataModel>(selected));
}

void TestPrinterProvider::bluetoothJobEndsWithTheCutOnly()
{
    setPlatformProfileOverride(PlatformProfile::Ios);
    RecordingBluetooth recorder;
    m_provider->setPrinterConnection(&recorder);
    // The flag is handed on to the connect call, where the recorder keeps it as the second value
    // of the pair.
    m_provider->reconnect = true;
    selectPrinter(bluetoothPrinter(u"AA:BB:CC:00:11:22"_s));

    // On this platform the job goes out as soon as the connect succeeds; no connection state was
    // reported here and none is waited for.
    QVERIFY(awaitTask(m_provider->printEscPos("ticket", *m_ui)));
    QCOMPARE(recorder.connects, (QList<std::pair<QString, bool>> {{u"AA:BB:CC:00:11:22"_s, true}}));
    QCOMPARE(recorder.sent, QList<QByteArray> {QByteArray("ticket") + cutOnly});
    QCOMPARE(m_ui->events, QStringList {printSentBar});
    m_provider->setPrinterConnection(m_connection.get());
}

void TestPrinterProvider::bluetoothJobsForTwoPrintersGoOneAfterTheOther()
{
    setPlatformProfileOverride(PlatformProfile::Ios);
    RecordingBluetooth recorder;
    // Long enough for the second job to start in the middle of the first connect. Run side by
    // side, the second connect would take over the link and the first job would fail.
    recorder.connectTime = 50ms;
    m_provider->setPrinterConnection(&recorder);
    // Two saved printers: the second job starts while the first is still connecting.
    selectPrinter(bluetoothPrinter(u"AA:BB:CC:00:11:22"_s));
    QCoro::Task<bool> first = m_provider->printEscPos("receipt", *m_ui);
    selectPrinter(bluetoothPrinter(u"AA:BB:CC:00:11:33"_s));
    QCoro::Task<bool> second = m_provider->printEscPos("receipt", *m_ui);

    QVERIFY(awaitTask(std::move(first)));
    QVERIFY(awaitTask(std::move(second)));
    // Each connect is followed by its own send before the next connect begins, although both jobs
    // were started before either was awaited.
    QCOMPARE(recorder.log,
        (QStringList {u"connect AA:BB:CC:00:11:22"_s, u"send to AA:BB:CC:00:11:22"_s, u"connect AA:BB:CC:00:11:33"_s,
            u"send to AA:BB:CC:00:11:33"_s}));
    QCOMPARE(m_ui->events, (QStringList {printSentBar, printSentBar}));
    m_provider->setPrinterConnection(m_connection.get());
}

void TestPrinterProvider::androidHoldsTheJobUntilConnected()
{
    setPlatformProfileOverride(PlatformProfile::Android);
    RecordingBluetooth recorder;
    m_provider->setPrinterConnection(&recorder);
    // Two screens listening, and a third that has left again: the held job still goes out, and only once.
    const QMetaObject::Connection home = m_provider->bluetoothStreamInitializer();
    const QMetaObject::Connection frame = m_provider->bluetoothStreamInitializer();
    // Destroying a QMetaObject::Connection does not disconnect it, so the two kept above stay
    // active either way, and a listener that leaves has to be disconnected explicitly like this.
    QObject::disconnect(m_provider->bluetoothStreamInitializer());
    recorder.report(PrinterConnectionState::connecting);
    selectPrinter(bluetoothPrinter(u"AA:BB:CC:00:11:22"_s));

    // False here means "not sent yet", not "failed": the job waits in pendingPrintBytes with its
    // cut already appended, and neither a bar nor a sound is given.
    QVERIFY(!awaitTask(m_provider->printEscPos("held", *m_ui)));
    QCOMPARE(m_provider->pendingPrintBytes, std::optional<QByteArray>(QByteArray("held") + cutOnly));
    QVERIFY(recorder.sent.isEmpty());
    QVERIFY(m_ui->events.isEmpty());

    // Reported twice with two listeners, so the provider hears of the connection four times, yet
    // the held job may go out only once.
    recorder.report(PrinterConnectionState::connected);
    recorder.report(PrinterConnectionState::connected);
    QCOMPARE(m_provider->bluetoothStatus, PrinterConnectionState::connected);
    // The held job is sent some time after the connection is reported, not at once: after half a
    // second it must still be waiting.
    QTest::qWait(500);
    QVERIFY(recorder.sent.isEmpty());
    QTRY_COMPARE(recorder.sent, QList<QByteArray> {QByteArray("held") + cutOnly});
    QVERIFY(!m_provider->pendingPrintBytes);
    // Time for a second send from one of the other three notices, which would raise the count to
    // 2.
    QTest::qWait(1200);
    QCOMPARE(recorder.sent.size(), 1);
    QVERIFY(m_ui->events.isEmpty());

    // Now connected: the next job goes at once and says so.
    QVERIFY(awaitTask(m_provider->printEscPos("next", *m_ui)));
    QCOMPARE(recorder.sent.last(), QByteArray("next") + cutOnly);
    QCOMPARE(m_ui->events, QStringList {printSentBar});
    m_provider->setPrinterConnection(m_connection.get());
}

void TestPrinterProvider::bluetoothConnectFailureGivesTheRedBar()
{
    setPlatformProfileOverride(PlatformProfile::Android);
    RecordingBluetooth recorder;
    recorder.connectSucceeds = false;
    m_provider->setPrinterConnection(&recorder);
    selectPrinter(bluetoothPrinter(u"AA:BB:CC:00:11:22"_s));

    QVERIFY(!awaitTask(m_provider->printEscPos("ticket", *m_ui)));
    QVERIFY(recorder.sent.isEmpty());
    // A failed connect leaves nothing held, so the job cannot come out later when the printer is
    // reached after the user has already been told that it failed.
    QVERIFY(!m_provider->pendingPrintBytes);
    QCOMPARE(m_ui->events,
        (QStringList {u"sound failure"_s, u"bar red 1000ms: Could not print to BT-58. Please check your printer."_s}));
    m_provider->setPrinterConnection(m_connection.get());
}

void TestPrinterProvider::heldKitchenTicketIsReportedWhenSent_data()
{
    QTest::addColumn<bool>("replaced");

    QTest::newRow("sent once connected: its lines are reported") << false;
    QTest::newRow("replaced by a later job before it went: its lines stay unprinted") << true;
}

void TestPrinterProvider::heldKitchenTicketIsReportedWhenSent()
{
    QFETCH(bool, replaced);
    setPlatformProfileOverride(PlatformProfile::Android);
    putCart(m_server->merchant(), {u"31"_s, u"32"_s});
    RecordingBluetooth recorder;
    m_provider->setPrinterConnection(&recorder);
    const QMetaObject::Connection home = m_provider->bluetoothStreamInitializer();
    recorder.report(PrinterConnectionState::connecting);
    selectPrinter(bluetoothPrinter(u"AA:BB:CC:00:11:22"_s));

    const QList<OnlineCartItem> lines {cartLine(u"31"_s, u"Burger"_s), cartLine(u"32"_s, u"Fries"_s)};
    const KitchenTicket ticket = composeKitchenTicket(lines, tableDetails(), escpos::Paper::Mm80, {});
    QCOMPARE(awaitTask(m_provider->printWaiterOrderDetails(lines, OnlineCartTotal {}, tableDetails(), *m_ui)),
        std::optional<QString>());
    // printWaiterOrderDetails() returns without waiting for the sending, so the held bytes may
    // appear a moment later.
    QTRY_COMPARE(m_provider->pendingPrintBytes, std::optional<QByteArray>(ticket.job.bytes + cutOnly));
    QByteArray expectedJob = ticket.job.bytes + cutOnly;
    if (replaced) {
        // There is one place for a held job, so this one takes it over, and the ticket is dropped
        // together with the rows it would have reported.
        QVERIFY(!awaitTask(m_provider->printEscPos("receipt", *m_ui)));
        expectedJob = QByteArray("receipt") + cutOnly;
    }
    // While the ticket is only held, its lines must not be reported, or the server would list them
    // as printed before any paper came out.
    QTest::qWait(200);
    QVERIFY(reportRows().isEmpty());

    recorder.report(PrinterConnectionState::connected);
    QTRY_COMPARE(recorder.sent, QList<QByteArray> {expectedJob});
    const QStringList expectedRows = replaced ? QStringList {} : QStringList {u"31"_s, u"32"_s};
    QTRY_COMPARE(reportRows().size(), expectedRows.size());
    // In the replaced case the expected size is 0 and the poll above passes at once, so this wait
    // is what would let a wrong report show.
    QTest::qWait(200);
    QStringList rows = reportRows();
    rows.sort();
    QCOMPARE(rows, expectedRows);
    const FakeCart& cart = m_server->merchant().carts.at(FakeCartKey {waiterDevice, u"12"_s});
    // Replaced, the lines stay at 0 on the server and so still count as new for a later ticket.
    QCOMPARE(cart.lines.at(0).isPrinted, replaced ? 0 : 1);
    QCOMPARE(cart.lines.at(1).isPrinted, replaced ? 0 : 1);
    m_provider->setPrinterConnection(m_connection.get());
}

// Runs the tests on a QCoreApplication, with an event loop but no GUI. The .moc include below is
// needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPrinterProvider)
#include "tst_printer_provider.moc"
