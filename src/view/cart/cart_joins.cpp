/*
 * Thin functions through which the cart screens reach the checkout dialogs and the order and
 * customer providers. Dialog calls find the main window behind the Ui they are given and fall back
 * to a log entry or a message bar when there is none. Most provider calls return a task, which is
 * started here and not awaited, with a short label for the log; the customer search hands its task
 * back instead.
 */
#include "view/cart/cart_joins.h"

#include "data/local_database.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/started_task.h"
#include "providers/ui.h"
#include "view/checkout/cart_helper.h"
#include "view/main_window.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace cartjoin {

namespace {

// Leaves only a warning in the log; the user sees nothing and the caller carries on.
void missing(const char* what)
{
    qWarning().noquote() << what << "has no window to open in";
}

// The cart dialogs of the window the screen is on; none for a screen that is not a window.
CartHelper* helperOf(Ui& context)
{
    // The pointer form of the cast gives null for a Ui that isn't a MainWindow, where the
    // reference form would throw. Callers must test the result, since the window's own helper is
    // passed on untested as well.
    auto* window = dynamic_cast<MainWindow*>(&context);
    return window ? window->cartHelper() : nullptr;
}

} // namespace

void openPaymentDialog(Ui& context, bool mobile)
{
    if (mobile)
        context.createPaymentPopupMobile();
    else
        context.createPaymentPopup();
}

void customTextPopup(Ui& context, const QString& message)
{
    if (auto* window = dynamic_cast<MainWindow*>(&context)) {
        CartHelper::customTextPopup(*window, message);
        return;
    }
    // A screen that is not a window has no dialogs: the text shows as a message bar, so it is not lost.
    context.showMsg(message);
}

void resetConfirmationPopup(Ui& context)
{
    if (CartHelper* helper = helperOf(context))
        helper->resetConfirmationPopup();
    else
        missing("the reset confirmation");
}

void clearCartConfirmationPopup(Ui& context, Ui& pageContext)
{
    // The two contexts play different parts: the first finds the window whose dialogs are used,
    // the second is passed to the dialog.
    if (CartHelper* helper = helperOf(context))
        helper->clearCartConfirmationPopup(pageContext);
    else
        missing("the clear-cart confirmation");
}

void applyVoucher(OrderProvider& order, Ui& context)
{
    // The call returns without the result, so a caller can't take the voucher as applied when the
    // next statement runs. The same holds for the three functions that follow.
    startAndLogFailure(order.applyVoucher(context), u"applying the voucher"_s);
}

void removeVoucher(OrderProvider& order, Ui& context)
{
    startAndLogFailure(order.removeVoucher(context), u"removing the voucher"_s);
}

void redeemPoints(OrderProvider& order, Ui& context, const QString& points)
{
    startAndLogFailure(order.redeemPoints(context, points), u"redeeming points"_s);
}

void removeRedeemPoints(OrderProvider& order, Ui& context)
{
    startAndLogFailure(order.removeRedeemPoints(context), u"undoing the redeemed points"_s);
}

void updatingOrderCartQuantityForVariablePriceItem(OrderProvider& order, const QString& catId, Ui& context, int index,
    const QString& itemId, double quantity, const OnlineCartItem& previousItem, const QString& rowId,
    const QString& tableNo, bool isFromActiveOrdersPage)
{
    // Called directly, with no task to start and no label for a failure.
    order.updatingOrderCartQuantityForVariablePriceItem(
        catId, context, index, itemId, quantity, previousItem, rowId, tableNo, isFromActiveOrdersPage);
}

void removeCartItemOnline(OrderProvider& order, Ui& context, int index, const QString& rowId, const QString& tableNo,
    bool isFromActiveOrdersPage)
{
    startAndLogFailure(
        order.removeCartItemOnline(context, index, rowId, tableNo, isFromActiveOrdersPage), u"removing the line"_s);
}

QCoro::Task<QList<CustomerDetailsModel>> getFilteredCustomers(
    CustomerInfoProvider& customers, Ui& context, QString name)
{
    // The task goes back to the caller, who needs the list and so has to await it. The name is
    // taken by value and moved on, so it doesn't depend on the caller's string.
    return customers.getFilteredCustomers(context, std::move(name));
}

void saveCustomer(CustomerInfoProvider& customers, Ui& context, PopupHandle loading, PopupHandle form,
    QString firstName, QString lastName, QString email, QString phone)
{
    // The strings are moved into the provider's call, since this function has no further use for
    // its copies.
    startAndLogFailure(customers.saveCustomer(context, loading, form, std::move(firstName), std::move(lastName),
                           std::move(email), std::move(phone)),
        u"saving the customer"_s);
}

void refreshMerchantInfo(CustomerInfoProvider& customers, Ui& context)
{
    // The stored record is put in place first, so the provider has it at once. A request starts
    // only when that record has no merchant name, and it may end after this function has returned.
    customers.merchantInfo = LocalDatabase::getMerchantInfoWithoutAsync();
    if (customers.merchantInfo.merchant_name.isEmpty())
        startAndLogFailure(customers.getMerchantInfo(context), u"the merchant info"_s);
}

} // namespace cartjoin
