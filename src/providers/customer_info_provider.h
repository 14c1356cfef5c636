#pragma once

// The customer chosen for the current sale, the last customer search and the merchant's own
// details. No customer is chosen while every field of selectedCustomer and the three name
// fields are "". Searches, registrations and the merchant info are asked of the server.

#include "model/account_records.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class ApiClient;
class PopupHandle;
class Ui;

class CustomerInfoProvider : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The server the requests go to; the provider tree sets it once both are made.
    void attach(ApiClient* api);

    // Fields, in their declared order. The selectors write the three names and selectedCustomer
    // together, directly.
    QString customerFirstName;
    QString customerLastName;
    QString customerEmail;
    // Its client_id goes into the cart, points and order requests, "" when none is chosen.
    CustomerDetailsModel selectedCustomer;
    // The empty merchant record (texts "", no opening hours, ratings and payment list absent)
    // until fetched.
    MerchantInfo merchantInfo;
    // The customers of the last search.
    QList<CustomerDetailsModel> filteredCustomers;

    void notifyListeners() { emit changed(); }

    // Fetches the merchant info into merchantInfo and starts storing it; does not notify.
    QCoro::Task<void> getMerchantInfo(Ui& context);
    // Searches the customers by name and answers the resulting list; an empty name asks nothing
    // and empties the list. Of overlapping searches only the one started last fills the list.
    // Failures show their text without a sound and leave the list empty.
    QCoro::Task<QList<CustomerDetailsModel>> getFilteredCustomers(Ui& context, QString name);
    // Registers a customer. The caller has opened the add-customer form (form) and the loading
    // popup (loading): the popup closes in every case, the form only once the server has
    // registered the customer, who is not chosen.
    QCoro::Task<void> saveCustomer(Ui& context, PopupHandle loading, PopupHandle form, QString firstName,
        QString lastName, QString email, QString phone);

    void setSelectedCustomer(const CustomerDetailsModel& customer);
    // No customer chosen: the record and the three texts empty; notifies.
    void clearSelectedCustomer();
    // Notifies; the value is not kept.
    void changeIsLoadingFilteredCustomers(bool value);
    // Resets for sign-out: no customer chosen, the empty merchant record; the last search stays.
    // Does not notify.
    void logout();

signals:
    void changed();

private:
    QPointer<ApiClient> m_api;
    // Searches are numbered as they start; only the latest one's reply fills the list.
    quint64 m_searchesStarted = 0;
    // Counts sign-outs: a search started before the last one stores and shows nothing.
    quint64 m_signOuts = 0;
};
