#pragma once

// The button handlers of the cart panels, one piece of logic for the desktop panel, the phone page and the
// retail panes: each plays the button sound first, checks what it must, and starts the provider operation
// or opens the dialog without waiting for it.

#include "model/account_records.h"

#include <QCoroTask>
#include <QString>

class CustomerInfoProvider;
class OrderProvider;
class Ui;
struct CartScreens;

// Which cart shows the button: what Proceed opens and how it reports a missing printer differ.
enum class CartPlace { desktop, phone, retail };

void onResetCartPressed(Ui& context);
void onClearCartPressed(Ui& context, Ui& pageContext);
void onUseVoucherPressed(OrderProvider& order, Ui& context);
void onRemoveVoucherPressed(OrderProvider& order, Ui& context);
void onRedeemPointsPressed(OrderProvider& order, Ui& context);
void onRemovePointsPressed(OrderProvider& order, Ui& context);

// "Proceed": a cashier goes on to payment, anyone else submits the table's order to the kitchen printers.
// Completes when the submit has ended; the screens start it without waiting. While a submit runs, another
// tap does nothing, so the tickets are not printed and reported twice.
QCoro::Task<void> proceed(CartScreens screens, CartPlace place);
void onProceedPressed(const CartScreens& screens);
void onProceedPressedMobile(const CartScreens& screens);
void onProceedPressedRetail(const CartScreens& screens);

// The lines of the cart, for the checks above.
bool cartHasLines(const OrderProvider& order);
// Points are applied while points_apply is neither "" nor "0".
bool pointsApplied(const OrderProvider& order);

// The customer selectors.
// "" for no customer, else "first last (email)".
QString customerLabel(const CustomerDetailsModel& customer);
// Writes the choice into the provider without a notification; a cart with lines is reloaded for it.
void onCustomerSelected(const CartScreens& screens, const CustomerDetailsModel& customer);
// The retail panel's choice: written as above, then stored once more through the provider, which notifies
// so the panel shows the customer's details.
void onRetailCustomerSelected(const CartScreens& screens, const CustomerDetailsModel& customer);
// Refused while points are applied to a cart with lines; a cart with lines is reloaded.
void onClearCustomerPressed(const CartScreens& screens);
