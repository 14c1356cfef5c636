#pragma once

// The payment dialog "Create payment", desktop and phone forms: the merchant's payment options, the amount
// due, the amount received, what is still to pay and the change, and "Confirm", which places the order once
// the amount and the choice pass the checks. The choice and the amounts live in the order engine, so a
// reopened dialog sees them; only the text typed into "Received" belongs to one opening.

#include "providers/text_controller.h"
#include "providers/ui.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

#include <optional>

class CustomInput;
class FlowLayout;
class MainWindow;
class OrderProvider;
class QHBoxLayout;
class QLabel;
class QPushButton;
class TableProvider;

// The amount a "Received" text holds: a decimal number, read after trimming; nothing for an empty text, a text
// that is not a number ("12,50") and an infinity, which is no amount of money. "NaN" reads as the not-a-number
// value, which is neither more nor less than the amount due.
std::optional<double> receivedAmount(const QString& text);

// What "Confirm" says to the received text, the amount due, whether the server offers options and the chosen
// option's code: nothing when the order is to be placed, else the refusal's text. The amounts are compared in
// cents, as the dialog shows them.
std::optional<QString> paymentRefusal(
    const QString& receivedText, double due, bool hasOptions, const QString& paymentProvider);

class PaymentDialog : public QFrame
{
    Q_OBJECT
public:
    // Preselects the stored default option when the server offers it and opens the dialog on context.
    static PopupHandle open(MainWindow& context, OrderProvider& orders, TableProvider& tables, bool mobile);

    bool isMobile() const { return m_mobile; }
    // "Confirm" is waiting for the order to be placed.
    bool isPlacing() const { return m_placing; }
    TextController& amountController() { return m_amountController; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PaymentDialog(MainWindow& context, OrderProvider& orders, TableProvider& tables, bool mobile);
    // Waits for the order to be placed; the dialog may be gone by then.
    static QCoro::Task<void> place(
        QPointer<PaymentDialog> dialog, QPointer<OrderProvider> orders, QPointer<MainWindow> context, QString table);

    void refresh();
    void rebuildTiles();
    void onPaymentOptionTapped(int index);
    void onTotalDueTapped();
    void onReceivedAmountChanged(const QString& text);
    void onConfirmPaymentPressed();
    void confirm();
    void placingEnded();

    MainWindow& m_context;
    QPointer<OrderProvider> m_orders;
    QPointer<TableProvider> m_tables;
    const bool m_mobile;
    PopupHandle m_handle;
    TextController m_amountController;
    bool m_fetchStarted = false;
    bool m_placing = false;
    // The total that "Pay left" and "Change" were worked out for.
    double m_figuresTotal = 0;

    QWidget* m_tilesArea = nullptr;
    QWidget* m_tiles = nullptr;
    QWidget* m_spinner = nullptr;
    QLabel* m_totalDue = nullptr;
    QLabel* m_payLeft = nullptr;
    QLabel* m_change = nullptr;
    QWidget* m_payLeftBox = nullptr;
    QWidget* m_changeBox = nullptr;
    QWidget* m_receivedBox = nullptr;
    CustomInput* m_received = nullptr;
    QPushButton* m_confirm = nullptr;
    // What the tiles were last built from, so a notification that changes none of it keeps them.
    QStringList m_tilesBuiltFrom;
};
