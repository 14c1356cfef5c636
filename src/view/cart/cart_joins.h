#pragma once

// What the cart screens ask of the rest of the terminal: the checkout dialogs of the window they are on,
// and the order engine's line changes, vouchers, points and customer requests, started without waiting
// where the screens do not wait for them.

#include "model/account_records.h"
#include "model/cart_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class CustomerInfoProvider;
class OrderProvider;
class PopupHandle;
class Ui;

namespace cartjoin {

// The payment dialog in its desktop or phone form (the window's createPaymentPopup seam).
void openPaymentDialog(Ui& context, bool mobile);
// The plain message dialog; on a screen that is not a window the text shows as a red message bar.
void customTextPopup(Ui& context, const QString& message);
// The "Reset" and "Clear Cart" confirmations.
void resetConfirmationPopup(Ui& context);
void clearCartConfirmationPopup(Ui& context, Ui& pageContext);

// The order engine's voucher and points operations.
void applyVoucher(OrderProvider& order, Ui& context);
void removeVoucher(OrderProvider& order, Ui& context);
void redeemPoints(OrderProvider& order, Ui& context, const QString& points);
void removeRedeemPoints(OrderProvider& order, Ui& context);

// The order engine's line changes, of the cart being built or of the active table's cart.
void updatingOrderCartQuantityForVariablePriceItem(OrderProvider& order, const QString& catId, Ui& context, int index,
    const QString& itemId, double quantity, const OnlineCartItem& previousItem, const QString& rowId,
    const QString& tableNo, bool isFromActiveOrdersPage = false);
void removeCartItemOnline(OrderProvider& order, Ui& context, int index, const QString& rowId, const QString& tableNo,
    bool isFromActiveOrdersPage = false);

// The customer requests and the merchant record.
QCoro::Task<QList<CustomerDetailsModel>> getFilteredCustomers(
    CustomerInfoProvider& customers, Ui& context, QString name);
void saveCustomer(CustomerInfoProvider& customers, Ui& context, PopupHandle loading, PopupHandle form,
    QString firstName, QString lastName, QString email, QString phone);
// Takes the stored merchant record into the provider and starts its fetch when its name is "".
void refreshMerchantInfo(CustomerInfoProvider& customers, Ui& context);

} // namespace cartjoin
