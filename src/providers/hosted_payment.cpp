#include "providers/hosted_payment.h"

#include "providers/audio_feedback.h"
#include "providers/customer_info_provider.h"
#include "providers/started_task.h"
#include "providers/order_provider.h"
#include "providers/table_provider.h"

#include <QLoggingCategory>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(paymentLog, "quendry.payment")

namespace {

const QString sendingRequest = u"Sending payment request to HIT module. Please wait."_s;
const QString paymentSuccessful = u"Payment Successful."_s;
const QString timedOutText = u"Payment not processed due to timeout. Please try again."_s;
const QString declinedDesktopText = u"Card declined. Try again."_s;
const QString declinedPhoneText = u"Card declined. Please try again."_s;
const QString cancelledText = u"Payment cancelled. Please try again."_s;

using barcolors::green;

// The payment dialog again, for a new choice of option; its "Confirm" places the order anew.
void reopenPayment(OrderProvider& orders, Ui& context)
{
    orders.changeAmount = 0;
    orders.payLeftAmount = orders.orderTotalModel.total.value_or(0);
    if (context.isMobile())
        context.createPaymentPopupMobile();
    else
        context.createPaymentPopup();
}

} // namespace

const QString HostedPayment::launchFailedText = u"The payment window could not be opened. Please try again."_s;

void HostedPayment::launchFailed(OrderProvider& orders, Ui& context, const Launch& launch)
{
    context.showMsg(launchFailedText);
    offerRetry(orders, context, launch, launchFailedText, true);
}

HostedPayment::Address HostedPayment::classify(const QUrl& url, const QUrl& serverUrl)
{
    if (!url.isValid() || url.scheme() != u"https" || url.host() != serverUrl.host()
        || url.port(443) != serverUrl.port(443) || !url.userInfo().isEmpty())
        return Address::Other;
    const QString path = url.path(QUrl::FullyEncoded);
    if (path == u"/paywind.php/")
        return Address::PaymentPage;
    if (path == u"/login_success")
        return Address::LoginSuccess;
    if (path == u"/pos/api/windverify")
        return Address::Paid;
    if (path == u"/pos/api/winderror")
        return Address::TimedOut;
    if (path == u"/pos/api/windcaveRespCardDeclined")
        return Address::Declined;
    if (path == u"/pos/api/windcaveRespCancelled")
        return Address::Cancelled;
    return Address::Other;
}

HostedPayment::HostedPayment(OrderProvider& orders, Ui& context, Launch launch, std::unique_ptr<PaymentWindow> window)
    : QObject(&orders)
    , m_orders(&orders)
    , m_context(context)
    , m_launch(std::move(launch))
    , m_window(std::move(window))
{
    connect(m_window.get(), &PaymentWindow::urlRequested, this, &HostedPayment::onUrlRequested);
    connect(m_window.get(), &PaymentWindow::openFailed, this, &HostedPayment::onOpenFailed);
    connect(m_window.get(), &PaymentWindow::closed, this, &HostedPayment::onClosed);
}

HostedPayment::~HostedPayment()
{
    if (m_window)
        m_window->disconnect(this);
}

bool HostedPayment::isPhone() const
{
    return m_launch.platform == PlatformProfile::Android || m_launch.platform == PlatformProfile::Ios;
}

void HostedPayment::open()
{
    const QUrl url = m_launch.pageUrl;
    // The address carries "pos_keys": it is handed over and not kept.
    m_launch.pageUrl = QUrl(url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment));
    m_window->launch(url);
    if (isPhone()) {
        if (Ui* context = m_context.get())
            context->push(Route {u"MyPaymentWebView"_s, {}});
    }
}

void HostedPayment::onUrlRequested(const QUrl& url)
{
    if (m_settled || m_ended)
        return;
    const Address address = classify(url, m_launch.pageUrl);
    // The phone page watches only the results.
    if (isPhone() && (address == Address::PaymentPage || address == Address::LoginSuccess))
        return;
    switch (address) {
    case Address::Other:
        return;
    case Address::PaymentPage:
        // A page loaded again puts up its bar again, in place of the one before.
        if (Ui* context = m_context.get()) {
            closeSendingBar();
            m_sendingBar = context->showMsg(sendingRequest, green, 20s);
        }
        return;
    case Address::LoginSuccess:
        qCDebug(paymentLog) << "Payment page signed in; the window closes";
        settle();
        closePage();
        return;
    case Address::Paid:
        settle();
        closePage();
        if (!signedOutSince())
            paid();
        return;
    case Address::TimedOut:
    case Address::Declined:
    case Address::Cancelled:
        settle();
        closePage();
        if (!signedOutSince())
            failed(address);
        return;
    }
}

void HostedPayment::onOpenFailed()
{
    if (m_settled || m_ended)
        return;
    qCDebug(paymentLog) << "Payment window could not be opened; the payment can be tried again";
    settle();
    closePage();
    OrderProvider* orders = m_orders.data();
    Ui* context = m_context.get();
    if (orders && context && !signedOutSince())
        launchFailed(*orders, *context, m_launch);
}

void HostedPayment::onClosed()
{
    // A window closed by hand leaves the order placed and the sale as it is; only the bar asking to wait goes.
    if (!m_settled)
        qCDebug(paymentLog) << "Payment window closed before a result; nothing changes";
    closeSendingBar();
    end();
}

bool HostedPayment::signedOutSince() const
{
    // The order stays placed (and, once paid, paid) on the server; the terminal of the next user is
    // not the place for its receipt, its table or a retry under that user's keys.
    const OrderProvider* orders = m_orders.data();
    const bool signedOut = orders && orders->m_signOuts != m_launch.signOuts;
    if (signedOut)
        qCDebug(paymentLog) << "Payment result after a sign-out; the terminal leaves it to the server";
    return signedOut;
}

void HostedPayment::settle()
{
    m_settled = true;
    // The wait is over: the result's own bar or dialog follows, and the bar must not cover the screen.
    closeSendingBar();
}

void HostedPayment::closeSendingBar()
{
    if (m_sendingBar.isNull())
        return;
    if (Ui* context = m_context.get())
        context->closeMsg(m_sendingBar);
    m_sendingBar = {};
}

void HostedPayment::closePage()
{
    if (isPhone()) {
        if (Ui* context = m_context.get())
            context->pop();
    }
    m_window->close();
}

void HostedPayment::paid()
{
    OrderProvider* orders = m_orders.data();
    if (!orders)
        return;
    // The "/payNow" reply was written before the card was paid; its receipt must now say paid.
    orders->markPlacedOrderPaid();
    if (orders->m_customers)
        orders->m_customers->clearSelectedCustomer();
    Ui* context = m_context.get();
    if (context) {
        if (context->isMobile())
            context->orderSuccessPopupMobile();
        else
            context->orderSuccessPopup();
    }
    orders->clearVariablesForNewItem();
    orders->clearVariablesAfterOrderPlacement();
    AudioFeedback::playSuccessSound();
    if (context)
        context->showMsg(paymentSuccessful, green);
}

void HostedPayment::failed(Address result)
{
    OrderProvider* orders = m_orders.data();
    Ui* context = m_context.get();
    if (!orders || !context)
        return;
    QString message = cancelledText;
    if (result == Address::TimedOut)
        message = timedOutText;
    else if (result == Address::Declined)
        message = isPhone() ? declinedPhoneText : declinedDesktopText;
    offerRetry(*orders, *context, m_launch, message, result == Address::TimedOut);
}

// Puts the table and the cart back as they were before the payment: the table refresh of the order placing
// has reset the active table by now.
void HostedPayment::restoreTableAndCart(OrderProvider& orders, Ui& context, const Launch& launch)
{
    TableProvider* tables = orders.m_tables.data();
    const QString& name = launch.rememberedActiveTableName;
    if (tables && !name.isEmpty() && name != TableProvider::noTableName) {
        // The payment was for an active table's order: that table becomes the cart's table again.
        tables->selectedActiveTableName = name;
        tables->selectedActiveTable = launch.rememberedActiveTable;
        TableDetailsModel table = launch.rememberedActiveTable;
        table.name = name;
        tables->setTableForProceedingAlreadyAddedCartFromActiveOrdersPage(table, context);
        return;
    }
    LoadCartOptions options;
    options.tableNo = launch.tableNumber;
    options.overrideTableNo = true;
    startAndLogFailure(orders.loadCart(context, options), u"loadCart"_s);
}

// A payment that did not go through: the table and the cart back, then the payment error dialog with message.
// Its retry launches the window again for the same order (relaunch) or offers the payment dialog for a new
// choice; its close offers the payment dialog.
void HostedPayment::offerRetry(
    OrderProvider& orders, Ui& context, const Launch& launch, const QString& message, bool relaunch)
{
    restoreTableAndCart(orders, context, launch);

    // The dialog's actions outlive the launch: they hold what they need by value.
    const QPointer<OrderProvider> ordersRef(&orders);
    const UiRef contextRef(context);
    std::function<void()> onRetry;
    if (relaunch) {
        onRetry = [ordersRef, contextRef, amount = launch.amount, orderId = launch.orderId,
                      table = launch.tableNumber] {
            Ui* ui = contextRef.get();
            if (!ordersRef || !ui)
                return;
            startAndLogFailure(ordersRef->launchPaymentWebView(amount, *ui, orderId, table), u"launchPaymentWebView"_s);
        };
    } else {
        onRetry = [ordersRef, contextRef] {
            if (Ui* ui = contextRef.get(); ordersRef && ui)
                reopenPayment(*ordersRef, *ui);
        };
    }
    auto handle = std::make_shared<PopupHandle>();
    *handle = context.paymentErrorPopup(message, std::move(onRetry), [ordersRef, contextRef, handle] {
        Ui* ui = contextRef.get();
        if (!ui)
            return;
        ui->closePopup(*handle);
        if (ordersRef)
            reopenPayment(*ordersRef, *ui);
    });
    AudioFeedback::playFailureSound();
}

void HostedPayment::end()
{
    if (m_ended)
        return;
    m_ended = true;
    if (OrderProvider* orders = m_orders.data())
        orders->paymentEnded(this);
}
