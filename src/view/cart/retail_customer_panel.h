#pragma once

// The customer panel of the retail home: "Select Customer", the searchable customer field, the chosen
// customer's first and last name, e-mail address and phone, "Clear Customer", and the points the cart
// earns. It follows the customer provider, and the earned points the order engine, in place: an open
// search menu stays open through either's notifications.

#include "view/cart/cart_screens.h"

#include <QWidget>

class CustomerChoiceField;
class QLabel;
class QPushButton;

class RetailCustomerPanel : public QWidget
{
    Q_OBJECT

public:
    explicit RetailCustomerPanel(const CartScreens& screens, QWidget* parent = nullptr);

    CustomerChoiceField* field() const { return m_field; }
    QPushButton* clearButton() const { return m_clear; }

private:
    void refreshCustomer();
    void refreshEarned();

    CartScreens m_screens;
    CustomerChoiceField* m_field = nullptr;
    QLabel* m_firstName = nullptr;
    QLabel* m_lastName = nullptr;
    QLabel* m_email = nullptr;
    QLabel* m_phone = nullptr;
    QPushButton* m_clear = nullptr;
    QLabel* m_earned = nullptr;
};
