#pragma once

// "Default Payment Method": the server's payment options as radio rows; the one chosen becomes the terminal's
// default, which the payment dialog preselects. The page lists the options the homes fetched and fetches nothing.

#include "model/account_records.h"

#include <QList>
#include <QWidget>

class ConnectivityProvider;
class MainWindow;
class OrderProvider;
class QRadioButton;
class QVBoxLayout;
class TextLabel;

class PaymentMethodSelectionSettings : public QWidget
{
    Q_OBJECT
public:
    PaymentMethodSelectionSettings(MainWindow& context, ConnectivityProvider& connectivity, OrderProvider& orders,
        QWidget* parent = nullptr);

    struct Row
    {
        QRadioButton* radio;
        QWidget* title;
        TextLabel* name;
    };
    const QList<Row>& rows() const { return m_rows; }

private:
    void refresh();
    void choose(int index, bool withSound);

    OrderProvider& m_orders;
    QVBoxLayout* m_list;
    QList<Row> m_rows;
    // The options the rows were built from; a notice that keeps them only moves the marks.
    QList<PaymentOptionModel> m_builtFrom;
    bool m_built = false;
};
