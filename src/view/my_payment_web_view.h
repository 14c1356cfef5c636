#pragma once

// The phone page of the hosted card payment, "Processing Payment": an app bar without a back arrow
// and the embedded web view that the order engine has set up and loaded, filling a white page.
// The order engine closes the page when the payment page reaches a result.

#include <QPointer>
#include <QWidget>

class ConnectivityProvider;
class Ui;

class MyPaymentWebView : public QWidget
{
    Q_OBJECT

public:
    // controller: the embedded web view; the page shows it and adds nothing to it.
    MyPaymentWebView(const Ui& context, ConnectivityProvider& connectivity, QWidget* controller,
        QWidget* parent = nullptr);

    QWidget* controller() const { return m_controller; }

private:
    QPointer<QWidget> m_controller;
};
