#pragma once

// One of today's orders in full: reference, number, time, order type and payment, its lines and totals,
// and "Print", which prints its receipt again on every saved printer of the signed-in user. OrderDetailsPage
// is the desktop form, OrderDetailsPageMobile the phone form; both show AllOrdersProvider's opened order.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AllOrdersProvider;
class ConnectivityProvider;
class MainWindow;
class PrinterProvider;
class QPushButton;
class QVBoxLayout;

class OrderDetailsPage : public QWidget
{
    Q_OBJECT
public:
    OrderDetailsPage(MainWindow& context, AllOrdersProvider& orders, PrinterProvider& printers,
        ConnectivityProvider& connectivity, QWidget* parent = nullptr);

    bool isPhoneForm() const { return m_phone; }
    QPushButton* printButton() const { return m_print; }
    // Whether a print of this page is still going through the printers.
    bool isPrinting() const { return m_printing; }

    void onPrintOrderPressed();

signals:
    // A print has gone through every saved printer.
    void printed();

protected:
    OrderDetailsPage(MainWindow& context, AllOrdersProvider& orders, PrinterProvider& printers,
        ConnectivityProvider& connectivity, bool phone, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void fitPanel();

    MainWindow& m_context;
    QPointer<AllOrdersProvider> m_orders;
    QPointer<PrinterProvider> m_printers;
    bool m_phone;
    bool m_printing = false;
    QWidget* m_panel = nullptr;
    QPushButton* m_print = nullptr;
};

class OrderDetailsPageMobile : public OrderDetailsPage
{
    Q_OBJECT
public:
    OrderDetailsPageMobile(MainWindow& context, AllOrdersProvider& orders, PrinterProvider& printers,
        ConnectivityProvider& connectivity, QWidget* parent = nullptr);

    // The phone form runs the printers after the next frame.
    void onPrintOrderPressedMobile() { onPrintOrderPressed(); }
};
