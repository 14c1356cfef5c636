#pragma once

// The add-customer form: first name, last name, e-mail address and contact number, and "Save", which
// registers the customer on the server. The form is a page over the window, closed by its handle: by its
// back arrow, or once the server has registered the customer.

#include "providers/text_controller.h"
#include "providers/ui.h"
#include "view/cart/cart_screens.h"

#include <QWidget>

class AddCustomer : public QWidget
{
    Q_OBJECT

public:
    // Opens the form over the window and returns it.
    static AddCustomer* open(const CartScreens& screens, bool phone);

    TextController firstNameController;
    TextController lastNameController;
    TextController emailController;
    TextController contactNumberController;

    PopupHandle handle() const { return m_handle; }
    void onSaveCustomerPressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    AddCustomer(const CartScreens& screens, bool phone);

    CartScreens m_screens;
    bool m_phone;
    PopupHandle m_handle;
};
