#pragma once

// The retail home: the product search with the retail cart under it on the left, the customer area on
// the right. Whenever it opens it loads the tables, the merchant info, the payment options and the
// categories, follows the connectivity until it closes, and starts the Bluetooth printer listener.

#include <QMetaObject>
#include <QWidget>

class RetailSearchPane;
struct CatalogueScreens;

class RetailHomepage : public QWidget
{
    Q_OBJECT

public:
    RetailHomepage(const CatalogueScreens& screens, bool fetchOnOpen, QWidget* parent = nullptr);
    ~RetailHomepage() override;

    // Set by its makers; the retail home loads whatever it says.
    const bool fetchOnOpen;
    RetailSearchPane* searchPane() const { return m_search; }
    // Where the customer panel goes.
    QWidget* customerArea() const { return m_customers; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    RetailSearchPane* m_search;
    QWidget* m_customers;
    QMetaObject::Connection m_connectivitySubscription;
    QMetaObject::Connection m_bluetoothStatusSubscription;
};
