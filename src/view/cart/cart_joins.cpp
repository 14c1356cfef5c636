#include "view/cart/cart_joins.h"

#include "providers/ui.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace cartjoin {

namespace {

void missing(const char* what)
{
    qWarning().noquote() << what << "is not in this build yet";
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
    missing("the message dialog");
    context.showMsg(message);
}

void resetConfirmationPopup(Ui&)
{
    missing("the reset confirmation");
}

void clearCartConfirmationPopup(Ui&, Ui&)
{
    missing("the clear-cart confirmation");
}

void applyVoucher(OrderProvider&, Ui&)
{
    missing("applying a voucher");
}

void removeVoucher(OrderProvider&, Ui&)
{
    missing("removing a voucher");
}

void redeemPoints(OrderProvider&, Ui&, const QString&)
{
    missing("redeeming points");
}

void removeRedeemPoints(OrderProvider&, Ui&)
{
    missing("undoing redeemed points");
}

void updatingOrderCartQuantityForVariablePriceItem(OrderProvider&, const QString&, Ui&, int, const QString&, double,
    const OnlineCartItem&, const QString&, const QString&)
{
    missing("changing a line's quantity");
}

void removeCartItemOnline(OrderProvider&, Ui&, int, const QString&, const QString&)
{
    missing("removing a line");
}

QCoro::Task<QList<CustomerDetailsModel>> getFilteredCustomers(CustomerInfoProvider&, Ui&, QString)
{
    missing("the customer search");
    co_return QList<CustomerDetailsModel> {};
}

void saveCustomer(
    CustomerInfoProvider&, Ui& context, PopupHandle loading, PopupHandle, QString, QString, QString, QString)
{
    missing("registering a customer");
    context.closePopup(loading);
}

void refreshMerchantInfo(CustomerInfoProvider&, Ui&)
{
    missing("the merchant info");
}

} // namespace cartjoin
