#pragma once

// The customer chosen for the cart. No customer is chosen while every field of
// selectedCustomer is "".

#include "model/account_records.h"

#include <QObject>

class CustomerInfoProvider : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    CustomerDetailsModel selectedCustomer;

    void notifyListeners() { emit changed(); }

signals:
    void changed();
};
