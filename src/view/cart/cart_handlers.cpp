/*
 * Holds the logic behind the cart buttons, shared by the desktop, phone and retail carts. The
 * handlers check the cart or the typed text, then pass the work to the cart joins or the order
 * provider. Proceed is the longest path: it loads the user, then either opens payment for a
 * cashier or prints kitchen tickets, reloads the tables and clears the local cart. A file-wide
 * flag keeps two such runs from overlapping, so each way out of proceed() after setting it must
 * reset it.
 */
#include "view/cart/cart_handlers.h"

#include "data/local_database.h"
#include "model/number_text.h"
#include "providers/audio_feedback.h"
#include "providers/customer_info_provider.h"
#include "providers/order_provider.h"
#include "providers/printer_provider.h"
#include "providers/started_task.h"
#include "providers/table_provider.h"
#include "view/cart/cart_joins.h"
#include "view/cart/cart_screens.h"
#include "view/main_window.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

const QColor green = QColor::fromRgba(Ui::messageBarGreen);

// One waiter's submit at a time for the whole terminal.
bool submitRunning = false;

} // namespace

// A list that is not there and a list without entries both count as an empty cart, so callers need
// no null check of their own.
bool cartHasLines(const OrderProvider& order)
{
    return order.onlineCartItems && !order.onlineCartItems->isEmpty();
}

bool pointsApplied(const OrderProvider& order)
{
    const QString& points = order.onlineCartDetails.points_apply;
    return !points.isEmpty() && points != u"0"_s;
}

void onResetCartPressed(Ui& context)
{
    AudioFeedback::playButtonSound();
    cartjoin::resetConfirmationPopup(context);
}

void onClearCartPressed(Ui& context, Ui& pageContext)
{
    AudioFeedback::playButtonSound();
    cartjoin::clearCartConfirmationPopup(context, pageContext);
}

void onUseVoucherPressed(OrderProvider& order, Ui& context)
{
    AudioFeedback::playButtonSound();
    // Only checks that there is something to apply. The join receives the provider, not the
    // trimmed text, whereas redeeming points below passes the trimmed value itself.
    if (order.voucherController.text().trimmed().isEmpty()) {
        AudioFeedback::playFailureSound();
        context.showMsg(u"Please enter voucher name to apply the voucher."_s);
        return;
    }
    cartjoin::applyVoucher(order, context);
}

void onRemoveVoucherPressed(OrderProvider& order, Ui& context)
{
    AudioFeedback::playButtonSound();
    cartjoin::removeVoucher(order, context);
}

void onRedeemPointsPressed(OrderProvider& order, Ui& context)
{
    AudioFeedback::playButtonSound();
    const QString points = order.pointsController.text().trimmed();
    // Text such as "abc" is stopped here because it does not parse as a whole number. What is
    // passed on is still the trimmed text, not the parsed number.
    if (points.isEmpty() || !parseWholeNumber(points)) {
        AudioFeedback::playFailureSound();
        context.showMsg(u"Please enter a valid number to redeem points."_s);
        return;
    }
    cartjoin::redeemPoints(order, context, points);
}

void onRemovePointsPressed(OrderProvider& order, Ui& context)
{
    AudioFeedback::playButtonSound();
    cartjoin::removeRedeemPoints(order, context);
}

namespace {

// Takes a pointer to the caller's screens, which stays valid only because proceed() owns the copy
// and awaits this task to its end. Starting it without awaiting would leave the pointer dangling.
QCoro::Task<void> submitToKitchen(const CartScreens* screens, CartPlace place, UserDetailsModel user)
{
    Ui& ui = screens->window;
    AudioFeedback::playSuccessSound();
    ui.showMsg(u"Order submitted for processing"_s, green);
    cartjoin::refreshMerchantInfo(screens->customers, ui);

    const QList<PrinterDataModel> printers = LocalDatabase::getPrintersListForASpecificUser(user.pos_user_id);
    // selectedPrinter is shared provider state, so the tickets go out one after another: each
    // print is awaited before the next printer is selected.
    for (const PrinterDataModel& printer : printers) {
        screens->printers.selectedPrinter = printer;
        // Each printer gets its own copy of the lines, as they were at the last cart load.
        QList<OnlineCartItem> lines = *screens->order.onlineCartItemsLocalVar;
        // The try block sits inside the loop so that one failing printer is only logged. Outside
        // it, an exception would skip the remaining printers, the table reload and the clearing of
        // the cart.
        try {
            auto ticket = screens->printers.printWaiterOrderDetails(
                std::move(lines), screens->order.onlineCartTotal, screens->order.onlineCartDetailsForPrint, ui);
            const std::optional<QString> error = co_await std::move(ticket);
            if (error)
                qWarning().noquote() << "kitchen ticket for" << printer.deviceName.value_or(QString())
                                     << "failed:" << *error;
        } catch (const std::exception& error) {
            qWarning().noquote() << "kitchen ticket for" << printer.deviceName.value_or(QString())
                                 << "failed:" << QString::fromStdString(error.what());
        }
    }
    // Having no printers does not end the submit: after the notice the tables are reloaded and the
    // cart is cleared as usual. The desktop and retail carts both use the message bar.
    if (printers.isEmpty()) {
        const QString none = u"No saved printers found. Please add a printer."_s;
        if (place == CartPlace::phone)
            cartjoin::customTextPopup(ui, none);
        else
            ui.showMsg(none);
    }
    GetTablesOptions options;
    options.isPrinting = true;
    auto reload = screens->tables.getTables(ui, options);
    // The cart is cleared only after the reload has finished. If the reload throws, the lines stay
    // in the local cart and the exception goes up to proceed().
    co_await std::move(reload);
    screens->order.clearCartLocallyForWaiter();
    screens->order.clearCartLocally();
}

} // namespace

// The screens are taken by value because the coroutine goes on after the button handler has
// returned; the copy lives in the coroutine's frame, and s points to it.
QCoro::Task<void> proceed(CartScreens screens, CartPlace place)
{
    const CartScreens* s = &screens;
    AudioFeedback::playButtonSound();
    if (submitRunning)
        co_return;
    if (!cartHasLines(s->order)) {
        AudioFeedback::playFailureSound();
        s->window.showMsg(u"Please add some items to cart."_s);
        co_return;
    }
    // Nothing is awaited between testing the flag and setting it, so a second tap on the same
    // thread cannot slip in between. The empty-cart return above comes earlier and has nothing to
    // reset.
    submitRunning = true;
    try {
        UserDetailsModel user = co_await LocalDatabase::getUserDetails();
        // Lower-casing makes "Cashier" and "CASHIER" match as well; any other type takes the
        // kitchen path.
        if (user.type.toLower() == u"cashier"_s) {
            // Released before the payment dialog opens, since a cashier's press submits nothing to
            // the kitchen and this branch returns without reaching the reset at the end.
            submitRunning = false;
            const double total = s->order.orderTotalModel.total.value_or(0);
            if (total > 0) {
                // The amount left to pay is set before the dialog opens and starts at the full
                // total: an order of 12.50 starts with 12.50 left. A missing total counts as 0 and
                // does not reach this branch.
                s->order.payLeftAmount = total;
                cartjoin::openPaymentDialog(s->window, place == CartPlace::phone);
            } else {
                cartjoin::customTextPopup(
                    s->window, u"Your total is negative. Please either buy something more or remove the voucher."_s);
            }
            co_return;
        }
        auto submit = submitToKitchen(s, place, std::move(user));
        co_await std::move(submit);
    } catch (...) {
        submitRunning = false;
        throw;
    }
    submitRunning = false;
}

void onProceedPressed(const CartScreens& screens)
{
    startAndLogFailure(proceed(screens, CartPlace::desktop), u"Proceed"_s);
}

void onProceedPressedMobile(const CartScreens& screens)
{
    startAndLogFailure(proceed(screens, CartPlace::phone), u"Proceed"_s);
}

void onProceedPressedRetail(const CartScreens& screens)
{
    startAndLogFailure(proceed(screens, CartPlace::retail), u"Proceed"_s);
}

QString customerLabel(const CustomerDetailsModel& customer)
{
    // The client id alone decides whether there is a customer; a record with a name but no id
    // gives an empty label.
    if (customer.client_id.isEmpty())
        return {};
    return customer.first_name + u' ' + customer.last_name + u" ("_s + customer.email_address + u')';
}

namespace {

// Common to both selectors. The choice is written to the provider before the cart reload starts,
// so the reload runs with the new customer in place; with an empty cart there is nothing to
// reload.
void chooseCustomer(const CartScreens& screens, const CustomerDetailsModel& customer, bool notify)
{
    AudioFeedback::playButtonSound();
    screens.customers.customerFirstName = customer.first_name;
    screens.customers.customerLastName = customer.last_name;
    screens.customers.customerEmail = customer.email_address;
    screens.customers.selectedCustomer = customer;
    if (notify)
        screens.customers.setSelectedCustomer(customer);
    if (cartHasLines(screens.order))
        startAndLogFailure(screens.order.loadCart(screens.window), u"the cart reload"_s);
}

} // namespace

void onCustomerSelected(const CartScreens& screens, const CustomerDetailsModel& customer)
{
    chooseCustomer(screens, customer, false);
}

void onRetailCustomerSelected(const CartScreens& screens, const CustomerDetailsModel& customer)
{
    chooseCustomer(screens, customer, true);
}

void onClearCustomerPressed(const CartScreens& screens)
{
    AudioFeedback::playButtonSound();
    if (!cartHasLines(screens.order)) {
        screens.customers.clearSelectedCustomer();
        return;
    }
    // Reached only for a cart with lines; an empty one was handled above, whatever its points
    // value says. Returning here leaves both the customer and the cart untouched.
    if (pointsApplied(screens.order)) {
        screens.window.showMsg(u"You cannot clear the customer as the points are already redeemed."_s);
        return;
    }
    screens.customers.clearSelectedCustomer();
    startAndLogFailure(screens.order.loadCart(screens.window), u"the cart reload"_s);
}
