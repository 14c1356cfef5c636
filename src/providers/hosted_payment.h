#pragma once

// One launch of the hosted card payment: the payment page in its window (desktop) or the phone
// page's web view, the addresses it moves to, and the one result that settles the launch. It
// remembers what it was launched for and the active table as it stood at the start, which the
// table refresh of the order placing resets and the failure paths put back.

#include "model/account_records.h"
#include "platform/payment_window.h"
#include "platform/platform_profile.h"
#include "providers/ui_ref.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class OrderProvider;

class HostedPayment : public QObject
{
    Q_OBJECT

public:
    // What an address of the payment page means, by its path.
    enum class Address {
        Other,
        PaymentPage, // "/paywind.php/": the page is loading
        LoginSuccess, // "/login_success": not a payment result
        Paid, // "/pos/api/windverify"
        TimedOut, // "/pos/api/winderror"
        Declined, // "/pos/api/windcaveRespCardDeclined"
        Cancelled, // "/pos/api/windcaveRespCancelled"
    };
    // Reads url by its whole path. Only an https address on the merchant server's own authority
    // (serverUrl, as the payment page was opened on it) can mean anything: a page elsewhere that
    // ends on a result path is another address.
    static Address classify(const QUrl& url, const QUrl& serverUrl);

    struct Launch
    {
        QString amount;
        QString orderId;
        QString tableNumber;
        // The active table as it stood when the launch began.
        QString rememberedActiveTableName;
        TableDetailsModel rememberedActiveTable;
        PlatformProfile platform = PlatformProfile::Other;
        // The payment page address, "pos_keys" in its query.
        QUrl pageUrl;
        // The order provider's sign-outs when the launch began: a result after a later one belongs to
        // the user who left.
        quint64 signOuts = 0;
    };

    HostedPayment(OrderProvider& orders, Ui& context, Launch launch, std::unique_ptr<PaymentWindow> window);
    ~HostedPayment() override;

    // Loads the page in the window; on phones also pushes the "Processing Payment" page.
    void open();

    // A launch whose window or page could not be opened, told to the cashier as a failed payment: the red
    // bar, the table and the cart put back, and the payment error dialog, whose retry launches again for the
    // same order and whose close offers the payment dialog.
    static void launchFailed(OrderProvider& orders, Ui& context, const Launch& launch);
    static const QString launchFailedText;

    bool isSettled() const { return m_settled; }
    const Launch& launch() const { return m_launch; }

private:
    bool isPhone() const;
    void onUrlRequested(const QUrl& url);
    void onOpenFailed();
    void onClosed();
    // Whether the user who started the payment has signed out since.
    bool signedOutSince() const;
    // The result ends the launch: later addresses and the window's closing change nothing.
    void settle();
    void closePage();
    void paid();
    void failed(Address result);
    static void restoreTableAndCart(OrderProvider& orders, Ui& context, const Launch& launch);
    static void offerRetry(
        OrderProvider& orders, Ui& context, const Launch& launch, const QString& message, bool relaunch);
    void end();
    // Takes down the bar that asks the cashier to wait for the page.
    void closeSendingBar();

    QPointer<OrderProvider> m_orders;
    UiRef m_context;
    Launch m_launch;
    std::unique_ptr<PaymentWindow> m_window;
    BarHandle m_sendingBar;
    bool m_settled = false;
    bool m_ended = false;
};
