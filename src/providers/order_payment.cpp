// The checkout half of the order engine: payment options, the amounts of a sale, order placing
// and the launches of the hosted card payment.

#include "providers/order_provider.h"

#include "data/local_database.h"
#include "model/json.h"
#include "model/number_text.h"
#include "net/api_client.h"
#include "net/api_request.h"
#include "net/current_base_url.h"
#include "net/reply_envelope.h"
#include "platform/device_info.h"
#include "platform/platform_profile.h"
#include "providers/audio_feedback.h"
#include "providers/customer_info_provider.h"
#include "providers/hosted_payment.h"
#include "providers/order_steps.h"
#include "providers/started_task.h"
#include "providers/table_provider.h"
#include "providers/ui.h"
#include "providers/ui_ref.h"

#include <QDateTime>
#include <QDir>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

// The checkout runs from placeOrder, which posts the sale and sorts the reply into placed,
// refused, failed or unknown. An unknown outcome goes to settleUnknownOutcome, which looks for the
// order in the cart and in today's orders and, if it finds one, finishes the sale from there. A
// card sale goes on in launchPaymentWebView, whose HostedPayment stays in m_payments until
// paymentEnded drops it. These steps share orderId, placedOrderData and m_knownOrderIds. Screen
// and provider can both go away during a wait, so placing and launching hold them as UiRef and
// QPointer and not as plain pointers.
Q_LOGGING_CATEGORY(checkoutLog, "quendry.checkout")

namespace {

using orderstep::post;

// Stands in when the server refuses the options without giving a message of its own.
const QString optionsRefusedText
    = u"Something went wrong while getting payment options. Please check internet connectivity & try again"_s;
const QString optionsFailedText
    = u"Something went wrong while getting payment options. Please check internet connectivity & try again."_s;
const QString placeFailedText = u"Something went wrong. Please check internet connectivity & try again."_s;
// Shown before the lookup starts; one of the next two texts follows when the lookup finds no
// order.
const QString outcomeUnknownText
    = u"The server did not confirm the order. Checking today's orders before another order can be placed."_s;
const QString notPlacedText = u"The order was not placed. Please confirm again."_s;
const QString stillUnknownText
    = u"The order could not be checked. Look for it in All orders before you confirm again."_s;
// The paymentProvider value that makes a sale a card sale; any other value, empty included, takes
// the cash-like path.
const QString windcave = u"windcave"_s;

using barcolors::green;

// Ends a checkout step early. The function that runs the step catches it, and its text goes to the
// debug log while the cashier sees a general message.
class CheckoutError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The order placing got no reply it could read: the server may have placed the order all the same.
class UnknownOutcome : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Keeps the fields in a fixed order: the user, then the caller's own fields in between, then the
// device. Device "ab12" with user "7" gives "ab12_7" for both device fields.
ParamPairs userAndDeviceFields(const UserDetailsModel& user, const QString& deviceId, const ParamPairs& between = {})
{
    ParamPairs query {
        {u"pos_keys"_s, user.pos_key}, {u"merchant_id"_s, user.merchant_id}, {u"pos_user_id"_s, user.pos_user_id}};
    query.append(between);
    const QString device = deviceId + u'_' + user.pos_user_id;
    query.append({u"device_id"_s, device});
    query.append({u"device_uiid"_s, device});
    return query;
}

// An optional member of details that must be text when present.
std::optional<QString> optionalText(const boost::json::object& details, std::string_view key)
{
    // A missing key gives a null pointer and so nullopt. A JSON null is present but is not a
    // string, so it throws like any other wrong type.
    const boost::json::value* value = details.if_contains(key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw CheckoutError(std::string(key) + " must be text");
    const boost::json::string& text = value->get_string();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// Silent only leaves the loading flag alone: a failure still plays its sound and shows its
// message, and listeners are notified on every outcome.
QCoro::Task<void> OrderProvider::getPaymentOptionsList(Ui& context, bool silent)
{
    const UiRef ui(context);
    try {
        if (!silent)
            changePaymentOptionsLoadingStatus(true);
        const UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        ParamPairs query = userAndDeviceFields(user, deviceIdentifier());
        query.append({u"code_version"_s, u"2.3"_s});
        // Named, not a temporary in the co_await: GCC 12 destroys such temporaries twice.
        ApiRequest request {ApiRequest::Method::Post, u"/loadPaymentListOption"_s, std::move(query), {}};
        const ApiReply reply = co_await post(m_api, std::move(request));
        if (reply.transportFailed)
            throw CheckoutError(reply.failure.toStdString());
        // Another status is not searched for a server message; it ends in the catch with the
        // general text.
        if (reply.status != 200)
            throw CheckoutError("status " + std::to_string(reply.status));
        const ReplyEnvelope envelope = ReplyEnvelope::fromBody(reply.body);
        const qint64 code = envelope.code();
        const QString msg = envelope.msg();
        if (code == 1) {
            const boost::json::value* details = envelope.details();
            // Details that are missing or not an object, and a missing data member, all become
            // null here, so the one check below covers them.
            const boost::json::value* data
                = details && details->is_object() ? details->get_object().if_contains("data") : nullptr;
            if (!data || !data->is_array())
                throw CheckoutError("the payment options must be a list");
            // Filled apart from the member, so a bad element halfway through the list leaves the
            // previous options in place.
            QList<PaymentOptionModel> options;
            for (const boost::json::value& element : data->get_array()) {
                if (!element.is_object())
                    throw CheckoutError("a payment option must be an object");
                options.append(PaymentOptionModel::fromJson(element.get_object()));
            }
            paymentOptionsList = std::move(options);
            co_await LocalDatabase::savePaymentOptions(paymentOptionsList);
            if (!silent)
                changePaymentOptionsLoadingStatus(false);
        } else {
            qCDebug(checkoutLog) << "loadPaymentListOption refused with code" << code;
            if (!silent)
                changePaymentOptionsLoadingStatus(false);
            AudioFeedback::playFailureSound();
            ui.showMsg(msg.isEmpty() ? optionsRefusedText : msg);
        }
    } catch (const std::exception& error) {
        qCDebug(checkoutLog) << "loadPaymentListOption failed:" << error.what();
        if (!silent)
            changePaymentOptionsLoadingStatus(false);
        AudioFeedback::playFailureSound();
        ui.showMsg(optionsFailedText);
    }
    notifyListeners();
}

void OrderProvider::selectPaymentOption(int index, const PaymentOptionModel& option)
{
    // The index is for the display; the code kept in paymentProvider is what placeOrder sends and
    // what decides between a card sale and a cash-like one. An option without a code gives empty
    // text, which is cash-like.
    selectedPaymentIndex = index;
    paymentProvider = option.payment_code.value_or(QString());
    notifyListeners();
}

QCoro::Task<void> OrderProvider::selectDefaultPaymentOption(int index, PaymentOptionModel option)
{
    // Changes the default only, not the paymentProvider of the current sale. Listeners hear of it
    // before the save is waited for, and the option is taken by value so that it lasts across that
    // wait.
    defaultPaymentIndex = index;
    defaultPaymentCode = option.payment_code.value_or(QString());
    notifyListeners();
    co_await LocalDatabase::saveDefaultPaymentMethod(std::move(option));
}

void OrderProvider::updatePaidAndChange(const QString& amountReceived)
{
    // In cents, as the dialog shows the total and the amounts: a total of several decimals (a weighed line's
    // 18.7425) is due as the 18.74 on screen, so paying that leaves nothing to pay and no stray cent of change.
    const double amount = moneyRounded(decimalOrZero(amountReceived));
    const double total = moneyRounded(orderTotalModel.total.value_or(0));
    // One of the two amounts is set to 0 in either branch. For a total of 18.74, receiving 20
    // gives 1.26 change, receiving 10 leaves 8.74 to pay, and the exact amount lands here with no
    // change.
    if (amount - total >= 0) {
        changeAmount = amount - total;
        payLeftAmount = 0;
    } else {
        payLeftAmount = total - amount;
        changeAmount = 0;
    }
    notifyListeners();
}

QCoro::Task<void> OrderProvider::placeOrder(Ui& context, QString tableNumber)
{
    // One order per "Confirm": a second tap while the first is being placed places nothing.
    if (m_placingOrder) {
        qCDebug(checkoutLog) << "placeOrder: an order is already being placed";
        co_return;
    }
    // Released by the guard below on every way out, early returns and exceptions included. The
    // guard goes through the QPointer because the provider may be gone by the time the coroutine
    // ends.
    m_placingOrder = true;
    const QPointer<OrderProvider> alive(this);
    const auto placed = qScopeGuard([alive] {
        if (alive)
            alive->m_placingOrder = false;
    });

    const UiRef ui(context);
    // The table refresh after placing empties paymentProvider once its first wait is over.
    const bool isWindcave = paymentProvider == windcave;
    // Declared outside the try, like outcomeUnknown, because the lookup after the catch blocks
    // needs it.
    double saleTotal = 0;
    bool outcomeUnknown = false;
    PopupHandle loading;
    // Empties the handle after closing, so a catch block can call this again after the normal path
    // has done so and nothing is closed twice.
    const auto closeLoading = [&] {
        if (Ui* screen = ui.get(); screen && !loading.isNull())
            screen->closePopup(loading);
        loading = {};
    };
    try {
        const UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (Ui* screen = ui.get())
            loading = screen->loadingPopup();
        CustomerInfoProvider* customers = m_customers.data();
        ParamPairs query = userAndDeviceFields(user, deviceIdentifier(), {{u"table_number"_s, tableNumber}});
        query.append({u"transaction_type"_s, u"dinein"_s});
        query.append({u"payment_provider"_s, paymentProvider});
        query.append({u"code_version"_s, u"1.2"_s});
        query.append({u"customer_first_name"_s, customers ? customers->customerFirstName : QString()});
        query.append({u"customer_last_name"_s, customers ? customers->customerLastName : QString()});
        query.append({u"customer_email"_s, customers ? customers->customerEmail : QString()});
        query.append({u"client_id"_s, customers ? customers->selectedCustomer.client_id : QString()});

        qCDebug(checkoutLog) << "placeOrder: posting /payNow";
        ApiRequest request {ApiRequest::Method::Post, u"/payNow"_s, std::move(query), {}};
        // Taken before the post is waited for, so the lookup compares with the total as it was
        // when the order was sent, even if the cart's total changes meanwhile.
        saleTotal = orderTotalModel.total.value_or(0);
        const ApiReply reply = co_await post(m_api, std::move(request));
        if (!alive)
            co_return;
        if (reply.transportFailed)
            throw UnknownOutcome(reply.failure.toStdString());
        // Unlike a lost reply, another status counts as a plain failure: the general text is shown
        // and no order is looked for.
        if (reply.status != 200)
            throw CheckoutError("status " + std::to_string(reply.status));
        // An optional, because the envelope is built inside the inner try but used after it.
        std::optional<ReplyEnvelope> read;
        qint64 code = 0;
        QString msg;
        try {
            read.emplace(ReplyEnvelope::fromBody(reply.body));
            code = read->code();
            msg = read->msg();
        } catch (const std::exception& error) {
            throw UnknownOutcome(error.what());
        }
        const ReplyEnvelope& envelope = *read;
        // A refusal leaves the payment dialog, the cart and the customer as they are, so the
        // cashier can change something and confirm again.
        if (code != 1) {
            qCDebug(checkoutLog) << "payNow refused with code" << code;
            closeLoading();
            AudioFeedback::playFailureSound();
            ui.showMsg(msg);
            notifyListeners();
            co_return;
        }

        // Code 1: the order is placed, so a reply that cannot be read leaves its outcome to be found.
        OrderDataModel placed;
        std::optional<QString> serverOrderId;
        try {
            const boost::json::value* detailsValue = envelope.details();
            if (!detailsValue || !detailsValue->is_object())
                throw CheckoutError("the order's details must be an object");
            const boost::json::object& details = detailsValue->get_object();
            serverOrderId = optionalText(details, "order_id");
            // The result is dropped on purpose: the call only checks that the number is text when
            // present, and throws otherwise.
            optionalText(details, "order_number");
            const boost::json::value* orderDetail = details.if_contains("order_detail");
            if (!orderDetail || !orderDetail->is_object())
                throw CheckoutError("the order detail must be an object");
            placed = OrderDataModel::fromJson(orderDetail->get_object());
        } catch (const std::exception& error) {
            throw UnknownOutcome(error.what());
        }
        // Without a server id the current time in milliseconds stands in. Only a real server id
        // goes into m_knownOrderIds, since that list is compared with the ids of today's orders.
        orderId = serverOrderId.value_or(QString::number(QDateTime::currentMSecsSinceEpoch()));
        // Remembered so that a later lookup does not take this order for a new sale of the same
        // total.
        if (serverOrderId)
            m_knownOrderIds.append(*serverOrderId);
        // A new list and not a second pointer to the same one, so lines later added to or removed
        // from the cart's list do not change this one.
        onlineCartItemsLocalVar = std::make_shared<QList<OnlineCartItem>>(*onlineCartItems);
        placedOrderData = std::move(placed);

        // Started but not waited for, so the sale does not hang on the table refresh.
        if (TableProvider* tables = m_tables.data(); tables && ui.get())
            startAndLogFailure(tables->getTables(*ui.get()), u"getTables"_s);
        closeLoading();
        if (Ui* screen = ui.get())
            screen->closePaymentDialog();

        // The customer and the sale's variables are cleared only in the other branch; a card sale
        // still has its payment ahead.
        if (isWindcave) {
            // The amount comes from the server's order and not from the local total; an order
            // without data is launched with 0.0.
            const QString amount = placedOrderData.data ? placedOrderData.data->total_w_tax : u"0.0"_s;
            if (Ui* screen = ui.get())
                co_await launchPaymentWebView(amount, *screen, orderId, tableNumber);
        } else {
            if (customers)
                customers->clearSelectedCustomer();
            if (Ui* screen = ui.get()) {
                if (screen->isMobile())
                    screen->orderSuccessPopupMobile();
                else
                    screen->orderSuccessPopup();
            }
            clearVariablesForNewItem();
            clearVariablesAfterOrderPlacement();
            AudioFeedback::playSuccessSound();
            ui.showMsg(msg, green);
        }
    } catch (const UnknownOutcome& error) {
        qCDebug(checkoutLog) << "placeOrder: the outcome is unknown:" << error.what();
        // Only a flag is set because C++ does not allow co_await inside a catch block.
        // UnknownOutcome must be caught ahead of std::exception, from which it derives, or it
        // would be reported as a plain failure.
        outcomeUnknown = true;
    } catch (const std::exception& error) {
        qCDebug(checkoutLog) << "placeOrder failed:" << error.what();
        if (!alive)
            co_return;
        closeLoading();
        AudioFeedback::playFailureSound();
        ui.showMsg(placeFailedText);
    }
    if (outcomeUnknown) {
        if (!alive)
            co_return;
        closeLoading();
        // The placing still holds off another "Confirm" while the order is looked for.
        co_await settleUnknownOutcome(ui, tableNumber, saleTotal, isWindcave);
    }
    if (alive)
        notifyListeners();
}

// Ends in one of three ways. With an order found, the sale is finished as placeOrder would have
// done. With proof that none was placed, the cashier is asked to confirm again. With neither, the
// cashier is sent to All orders first, since confirming blindly could place the order twice.
QCoro::Task<void> OrderProvider::settleUnknownOutcome(UiRef ui, QString tableNumber, double saleTotal, bool isWindcave)
{
    const QPointer<OrderProvider> alive(this);
    AudioFeedback::playFailureSound();
    ui.showMsg(outcomeUnknownText);
    // What the last reply placed is the previous sale: it must not be printed or marked paid for this one.
    placedOrderData = OrderDataModel {};
    std::optional<OrdersModel> found;
    // The server's answers show that the sale's order was not placed.
    bool notPlaced = false;
    try {
        // loadCart gives no result to test, so this counter tells whether a fresh cart was
        // applied. If it has not moved, the lines at hand are the old ones and prove nothing about
        // the order.
        const quint64 cartReadBefore = m_cartLoadApplied;
        if (Ui* screen = ui.get()) {
            LoadCartOptions options;
            // The cart is asked for by the table of this sale, whichever table is selected by now.
            options.tableNo = tableNumber;
            options.overrideTableNo = true;
            QCoro::Task<void> reloading = loadCart(*screen, options);
            co_await std::move(reloading);
        }
        if (!alive)
            co_return;
        // A cash-like order takes its cart on the server: one that still holds lines was not placed. A card
        // order keeps its cart until it is paid, so only today's orders can tell.
        if (!isWindcave) {
            if (m_cartLoadApplied == cartReadBefore)
                throw CheckoutError("the cart could not be read again");
            // Lines still in the cart settle the matter, and today's orders are then not read at
            // all.
            notPlaced = !onlineCartItems->isEmpty();
        }
        if (!notPlaced) {
            Ui* screen = ui.get();
            if (!m_todaysOrders || !screen)
                throw CheckoutError("today's orders cannot be read here");
            QCoro::Task<std::optional<QList<OrdersModel>>> loading = m_todaysOrders(*screen);
            const std::optional<QList<OrdersModel>> today = co_await std::move(loading);
            if (!alive)
                co_return;
            // No value means the read failed, which is not the same as an empty list: for a card
            // sale an empty list is an answer and means the order was not placed.
            if (!today)
                throw CheckoutError("today's orders could not be read");
            // The sale's order is one this terminal has not seen placed, of the sale's total.
            for (const OrdersModel& row : *today) {
                // Half a cent of tolerance, because saleTotal is not rounded: 18.7425 matches a
                // row of 18.74 (0.0025 apart) but not one of 18.75 (0.0075 apart). The loop does
                // not stop at a match, so the last matching row is the one kept.
                if (!m_knownOrderIds.contains(row.order_id)
                    && qAbs(priceAmountOrZero(row.total_w_tax) - saleTotal) < 0.005)
                    found = row;
            }
            // A cart taken by the server with no order to show for it is left for the cashier to check.
            notPlaced = !found && isWindcave;
        }
    } catch (const std::exception& error) {
        // Each throw above comes while notPlaced is false and nothing is found, so the cashier
        // gets the text that asks to check All orders, not the one that invites another confirm.
        qCDebug(checkoutLog) << "placeOrder: the order could not be looked for:" << error.what();
    }
    if (!alive)
        co_return;
    // Nothing is cleared and the payment dialog is left open, as the sale is not finished.
    if (!found) {
        AudioFeedback::playFailureSound();
        ui.showMsg(notPlaced ? notPlacedText : stillUnknownText);
        co_return;
    }
    // From here the order counts as seen, so a later unknown outcome with the same total cannot
    // match it again.
    m_knownOrderIds.append(found->order_id);
    orderId = found->order_id;
    qCDebug(checkoutLog) << "placeOrder: the order was found among today's orders";
    if (Ui* screen = ui.get())
        screen->closePaymentDialog();
    if (isWindcave) {
        // The order waits for its card payment like any other placed card order; its receipt, once it is
        // paid, prints what the server holds of it.
        if (Ui* screen = ui.get(); screen && m_orderDetails) {
            // The details are only for the receipt: if they cannot be read, placedOrderData stays
            // empty and the payment is launched all the same.
            QCoro::Task<std::optional<OrderDataModel>> reading = m_orderDetails(*screen, orderId);
            std::optional<OrderDataModel> details = co_await std::move(reading);
            if (!alive)
                co_return;
            if (details)
                placedOrderData = std::move(*details);
        }
        if (Ui* screen = ui.get()) {
            // There may be no server detail to take the amount from, so the sale's total is sent
            // with two decimals: 18.7425 becomes "18.74".
            QCoro::Task<void> launching
                = launchPaymentWebView(QString::number(saleTotal, 'f', 2), *screen, orderId, tableNumber);
            co_await std::move(launching);
        }
        co_return;
    }
    // The same clearing as after a cash-like order in placeOrder; a change to one belongs in the
    // other too.
    if (m_customers)
        m_customers->clearSelectedCustomer();
    clearVariablesForNewItem();
    clearVariablesAfterOrderPlacement();
    AudioFeedback::playSuccessSound();
    ui.showMsg(u"The order was placed (Order #%1)."_s.arg(found->order_number), green);
}

// Changes only the copy held here and sends nothing to the server. Both parts are optional, and
// each is marked if it is there.
void OrderProvider::markPlacedOrderPaid()
{
    if (placedOrderData.order_data) {
        placedOrderData.order_data->status = u"Paid"_s;
        placedOrderData.order_data->status_raw = u"paid"_s;
    }
    if (placedOrderData.data)
        placedOrderData.data->status = u"paid"_s;
}

// Only builds the path, under the user's documents folder; nothing is created here.
QString OrderProvider::_getWebViewPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(u"desktop_webview_window"_s);
}

// Returns once the window has been told to open, not when the payment is over; the end comes
// through paymentEnded. The texts are taken by value, and the orderId parameter hides the member
// of that name, so a later order cannot change this launch during its wait.
QCoro::Task<void> OrderProvider::launchPaymentWebView(
    QString amount, Ui& context, QString orderId, QString tableNumber)
{
    const UiRef ui(context);
    const QPointer<OrderProvider> alive(this);
    HostedPayment::Launch launch;
    launch.signOuts = m_signOuts;
    try {
        // Taken before any wait: the table refresh that the placing started resets it.
        if (TableProvider* tables = m_tables.data()) {
            launch.rememberedActiveTableName = tables->selectedActiveTableName;
            launch.rememberedActiveTable = tables->selectedActiveTable;
        }
        const UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        if (!alive)
            co_return;
        launch.platform = currentPlatformProfile();
        // Filled in ahead of the address and window steps, because the catch hands this launch to
        // launchFailed when one of them throws.
        launch.amount = amount;
        launch.orderId = orderId;
        launch.tableNumber = tableNumber;

        ParamPairs query = userAndDeviceFields(user, deviceIdentifier());
        query.append({u"device_platform"_s, platformword::iosElseAndroid(launch.platform)});
        query.append({u"code_version"_s, u"1.2"_s});
        query.append({u"lang"_s, u"en"_s});
        query.append({u"amount"_s, amount});
        query.append({u"order_id"_s, orderId});
        query.append({u"type"_s, u"purchase"_s});
        if (launch.platform == PlatformProfile::WindowsDesktop)
            query.append({u"window"_s, u"1"_s});
        QUrl url = serverUrl(currentBaseUrl(), u"/paywind.php/"_s);
        if (!url.isValid())
            throw CheckoutError("the base url is not a plain server address");
        // The query is already encoded. StrictMode keeps Qt from mending it the way its tolerant
        // mode would.
        url.setQuery(QString::fromLatin1(encodedQuery(query)), QUrl::StrictMode);
        launch.pageUrl = url;

        // Ends without launchFailed, so no new payment is offered; the order stays placed.
        if (launch.platform == PlatformProfile::Other) {
            qCDebug(checkoutLog) << "launchPaymentWebView: this platform has no payment window";
            co_return;
        }
        if (!m_paymentWindows)
            throw CheckoutError("no payment window is set up");
        std::unique_ptr<PaymentWindow> window = m_paymentWindows();
        if (!window)
            throw CheckoutError("the payment window could not be made");
        // Fetched again because the screen may have closed during the wait; no wait follows before
        // it is used.
        Ui* screen = ui.get();
        if (!screen)
            co_return;
        auto* payment = new HostedPayment(*this, *screen, std::move(launch), std::move(window));
        // Listed before open(), so that a payment which ends while opening is already there for
        // paymentEnded to remove.
        m_payments.append(payment);
        payment->open();
    } catch (const std::exception& error) {
        // As a window that cannot open: the order stays placed and the cashier is offered the payment again.
        qCDebug(checkoutLog) << "launchPaymentWebView failed:" << error.what();
        // Both are needed: the provider is passed by reference, and it may be gone while the
        // screen is still there.
        if (Ui* screen = ui.get(); screen && alive)
            HostedPayment::launchFailed(*this, *screen, launch);
    }
}

void OrderProvider::paymentEnded(HostedPayment* payment)
{
    // Removed from the list at once, although the object lives until the event loop deletes it, so
    // the list no longer counts a payment that has ended.
    m_payments.removeAll(QPointer<HostedPayment>(payment));
    // The launch is in one of its own handlers: it goes once they have returned.
    payment->deleteLater();
}
