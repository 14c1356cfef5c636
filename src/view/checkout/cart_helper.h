#pragma once

// The cart's dialogs: payment, order placed, payment error, the clear and reset confirmations, the select-table
// dialog and the plain notice. Each opening builds its dialog afresh, so nothing typed survives from one opening to the
// next. The main window opens the ones the order engine asks for through the Ui seam; the cart panels open the others
// here. Every dialog closes by its own handle.

#include "model/order_records.h"
#include "providers/ui.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

class MainWindow;
class OrderProvider;
class PrinterProvider;
class TableProvider;

class CartHelper
{
public:
    CartHelper(MainWindow& context, OrderProvider& orders, TableProvider& tables, PrinterProvider& printers);

    // "Create payment" in its desktop or phone form. The caller has loaded the cart and set
    // OrderProvider::payLeftAmount to the total; "Confirm" places the order, which closes the dialog.
    PopupHandle createPaymentPopup();
    PopupHandle createPaymentPopupMobile();
    // "Order placed successfully!" with "Close" and "Print", which prints the placed order's receipt on every
    // saved printer of the signed-in user.
    PopupHandle orderSuccessPopup();
    PopupHandle orderSuccessPopupMobile();
    // A failed card payment: "Retry Payment" closes the dialog, then runs onRetry; the close icon runs onClose
    // only, and a tap outside does nothing.
    PopupHandle paymentErrorPopup(const QString& message, std::function<void()> onRetry, std::function<void()> onClose);
    // "Are you sure you want to clear the cart?": "Yes" empties the cart on this terminal only and reloads the
    // tables for pageContext.
    PopupHandle clearCartConfirmationPopup(Ui& pageContext);
    // "Are you sure you want to reset the cart? ...": "Yes" empties the order at once and starts clearing the
    // server's cart for the selected free table, whose outcome shows later as a message bar.
    PopupHandle resetConfirmationPopup();

    // "Select a table" with the free-table picker, whose choice becomes the cart's table at once; "Ok" closes
    // the dialog and says whether the cart has a table now. A tap outside closes it without a word.
    PopupHandle selectTablePopup();

    // A notice with a red error icon, the message and "Close".
    static PopupHandle customTextPopup(MainWindow& context, const QString& message);
    // The receipt of order() on each saved printer of the signed-in user, one after the other; a printer that
    // fails is logged and the next one still prints. Without a saved printer, a notice says so.
    static QCoro::Task<void> printOnSavedPrinters(
        QPointer<MainWindow> context, QPointer<PrinterProvider> printers, std::function<OrderDataModel()> order);

private:
    PopupHandle orderSuccess(bool mobile);

    MainWindow& m_context;
    QPointer<OrderProvider> m_orders;
    QPointer<TableProvider> m_tables;
    QPointer<PrinterProvider> m_printers;
};
