#pragma once

// Today's orders of the signed-in staff member with the day's sales total, and the one order
// last opened in detail. The all-orders pages show the list and open an order; the
// order-details pages show and print the opened order. Sign-out resets it.

#include "model/order_records.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class ApiClient;
class Ui;

namespace orderstexts {

// The list's currency sign from a price text: up to and including the first ";" when it has one,
// else the text before the first blank (the whole text when it has none), "$" for an empty text.
QString listCurrencySign(const QString& totalWithTax);
// The same without the "$" fallback: "" for an empty text.
QString currencySign(const QString& text);
// The amount of a price text: between the first ";" and the next (or the end), else between the
// first blank and the next; a text with neither is the bare amount. No number counts 0.
double amountOf(const QString& priceText);

} // namespace orderstexts

class AllOrdersProvider : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The server the loads go to; the provider tree sets it.
    void attach(ApiClient* api);

    // Today's orders, in the order of the reply.
    QList<OrdersModel> categoryList;
    double totalSale = 0;
    // As the server writes it; may be an HTML entity ending in ";".
    QString listCurrencySign;
    // The order opened last; a new record holds no parts.
    OrderDataModel orderData;
    QString detailsCurrencySign;

    // How long a loaded order keeps the loading popup up before it closes.
    std::chrono::milliseconds detailsHoldTime {1000};

    void notifyListeners() { emit changed(); }

    // Loads today's orders of the signed-in user into the list, the total and its sign, and
    // notifies once at the end. The list and the total change together, only when every row was
    // read. Answers the rows read by this call.
    QCoro::Task<QList<OrdersModel>> getAllOrdersOfTodayForCashier(Ui& context);
    // The same load, answering nothing when the server's list was not read (a refusal, a failure,
    // a sign-out meanwhile), so that an empty list means the server has no orders of today.
    QCoro::Task<std::optional<QList<OrdersModel>>> readTodaysOrders(Ui& context);
    // Loads one order into orderData under the loading popup, which closes on every path, and
    // notifies at the end. True when the order was loaded; otherwise the order opened before stays.
    QCoro::Task<bool> getOrdersDetailsForCashier(Ui& context, QString id);
    // The same load, answering the order loaded, or nothing when it was not.
    QCoro::Task<std::optional<OrderDataModel>> readOrderDetails(Ui& context, QString id);
    static QString getCurrencySign(const QString& text) { return orderstexts::currencySign(text); }
    // Every field back to its first value; does not notify. A load still out then changes nothing.
    void logout();

signals:
    void changed();

private:
    QPointer<ApiClient> m_api;
    // Counts sign-outs: a reply to a load started before the last one is dropped.
    quint64 m_signOuts = 0;
};
