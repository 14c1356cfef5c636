/*
 * Loads today's orders and single orders from the server and keeps the results for the pages to
 * show. Both loads take the user from the local database, post the fields built by queryFor, read
 * the reply into local values and only then write the provider's fields and notify. While they
 * wait, the user may sign out or the provider may be destroyed, so each remembers m_signOuts and a
 * QPointer at its start and compares them before it stores anything. The price helpers in
 * orderstexts split texts such as "&#36;12.50" into sign and amount.
 */
#include "providers/all_orders_provider.h"

#include "data/local_database.h"
#include "model/json_reader.h"
#include "model/number_text.h"
#include "net/api_client.h"
#include "net/reply_envelope.h"
#include "platform/platform_profile.h"
#include "providers/audio_feedback.h"
#include "providers/request_fields.h"
#include "providers/ui.h"
#include "providers/ui_ref.h"

#include <QCoroTimer>
#include <QLoggingCategory>

#include <exception>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(allOrdersLog, "quendry.providers.orders")

namespace {

using requestfields::failureReason;

const QString noOrdersText = u"No orders placed today yet."_s;
const QString listFailedText
    = u"Something went wrong while getting all orders for today. Please check internet connectivity & try again."_s;
const QString detailsFailedText
    = u"Something went wrong while fetching order details. Please check internet connectivity & try again."_s;

// The fields both loads start with, "id" (when given) after the user's id.
ParamPairs queryFor(const UserDetailsModel& user, const std::optional<QString>& id = std::nullopt)
{
    ParamPairs query = requestfields::user(user);
    if (id)
        query.append({u"id"_s, *id});
    requestfields::appendDevice(query, user);
    query.append({u"device_platform"_s, platformword::full(currentPlatformProfile())});
    query.append({u"code_version"_s, requestfields::codeVersion});
    return query;
}

// A reply without details throws, so it ends in the catch block of the load that asked for it,
// like any other unreadable reply.
const boost::json::object& detailsOf(const ReplyEnvelope& reply)
{
    const boost::json::value* details = reply.details();
    if (!details)
        throw JsonReadError(u"The reply has no details"_s);
    return JsonObjectReader::asObject(*details, "The reply's details");
}

// The i-th cart line of the order with its photo from the local catalogue and its cost from the
// order's i-th details entry. A line without that entry, or an entry without items, cannot be priced.
CartItem workedLine(CartItem line, const OrderDataModel& order, qsizetype i)
{
    if (i >= order.order_details.size())
        throw JsonReadError(u"Cart line "_s + QString::number(i) + u" has no order details entry"_s);
    const OrderDetail& entry = order.order_details.at(i);
    if (entry.item.isEmpty())
        throw JsonReadError(u"The order details entry of cart line "_s + QString::number(i) + u" has no items"_s);
    const OrderDetailItem& first = entry.item.first();

    // An item without a photo address gets this placeholder text instead of an empty one.
    line.photo = LocalDatabase::getSpecificItemsByIdFromBox(line.item_id).photo_url.value_or(u"Url Holder"_s);
    double cost = orderstexts::amountOf(first.item_total_price);
    for (const OrderSubItem& group : first.sub_item)
        for (const AddonSubItem& addon : group.item)
            cost += orderstexts::amountOf(addon.sub_item_total);
    line.total_price = QString::number(cost, 'f', 2);
    return line;
}

} // namespace

namespace orderstexts {

// The semicolon is looked for first, so an HTML entity is kept whole: "&#36;12.50" gives "&#36;",
// while "$ 12.50" gives "$".
QString currencySign(const QString& text)
{
    const qsizetype semicolon = text.indexOf(u';');
    if (semicolon >= 0)
        return text.left(semicolon + 1);
    const qsizetype blank = text.indexOf(u' ');
    return blank >= 0 ? text.left(blank) : text;
}

QString listCurrencySign(const QString& totalWithTax)
{
    return totalWithTax.isEmpty() ? u"$"_s : currencySign(totalWithTax);
}

// For "&#36;10.00" the first semicolon is at 4 and no other follows, so the part runs to the end:
// "10.00". For "$ 4.50 USD" the blanks at 1 and 6 enclose "4.50".
double amountOf(const QString& priceText)
{
    // A view into priceText, not a copy; it is used up before the function returns.
    QStringView part;
    const auto between = [&priceText](qsizetype separatorAt, QChar separator) {
        const qsizetype end = priceText.indexOf(separator, separatorAt + 1);
        // A length of -1 takes the rest of the text when no second separator follows.
        return QStringView(priceText).mid(separatorAt + 1, end < 0 ? -1 : end - separatorAt - 1);
    };
    if (const qsizetype semicolon = priceText.indexOf(u';'); semicolon >= 0)
        part = between(semicolon, u';');
    else if (const qsizetype blank = priceText.indexOf(u' '); blank >= 0)
        part = between(blank, u' ');
    else
        part = priceText;
    return decimalOrZero(part);
}

} // namespace orderstexts

void AllOrdersProvider::attach(ApiClient* api)
{
    m_api = api;
}

// Turns "not read" into an empty list, so a caller that must tell a failure from a day without
// orders uses readTodaysOrders instead.
QCoro::Task<QList<OrdersModel>> AllOrdersProvider::getAllOrdersOfTodayForCashier(Ui& context)
{
    QCoro::Task<std::optional<QList<OrdersModel>>> reading = readTodaysOrders(context);
    co_return (co_await std::move(reading)).value_or(QList<OrdersModel> {});
}

QCoro::Task<std::optional<QList<OrdersModel>>> AllOrdersProvider::readTodaysOrders(Ui& context)
{
    const UiRef ui(context);
    const quint64 signOuts = m_signOuts;
    const QPointer<AllOrdersProvider> alive(this);
    // A reply to a load started before a sign-out belongs to the user who left: it changes and shows nothing.
    const auto current = [&] { return alive && signOuts == m_signOuts; };
    // Stays unset until the server's list has been read; an unset value is what tells the caller
    // of a refusal or failure.
    std::optional<QList<OrdersModel>> rows;
    try {
        QCoro::Task<UserDetailsModel> reading = LocalDatabase::getUserDetails();
        const UserDetailsModel user = co_await std::move(reading);
        QCoro::Task<ReplyEnvelope> sending
            = requestfields::postForEnvelope(m_api, u"/getallOrderslisttodaybycashier"_s, queryFor(user));
        const ReplyEnvelope reply = co_await std::move(sending);
        // Tested before the reply is looked at, so a late reply makes no sound, shows no message
        // and does not notify.
        if (!current())
            co_return std::nullopt;
        const qint64 code = reply.code();
        reply.msg();
        if (code == 1) {
            const JsonObjectReader details(detailsOf(reply), "details");
            if (details.find("data")) {
                // Read before the rows and kept in a local: if either is unreadable, the exception
                // leaves before the fields are touched.
                const double total = details.number("total_sale");
                // Every row is read before anything changes, so a bad row leaves the list and the total as they were.
                rows = details.recordList<OrdersModel>("data");
                categoryList = *rows;
                totalSale = total;
                // The sign comes from the first row's total; with no rows there is nothing to take
                // it from and the earlier sign stays.
                if (!rows->isEmpty())
                    listCurrencySign = orderstexts::listCurrencySign(rows->first().total_w_tax);
            } else {
                // A reply without "data" counts as a day without orders: the answer is an empty
                // list rather than an unset one, and the success sound plays.
                rows.emplace();
                categoryList.clear();
                totalSale = 0;
                AudioFeedback::playSuccessSound();
                ui.showMsg(noOrdersText);
            }
        } else {
            // A refusal leaves the list, the total and rows as they were, so the caller gets an
            // unset answer although the message matches that of an empty day.
            qCDebug(allOrdersLog) << "today's orders refused with code" << code;
            AudioFeedback::playFailureSound();
            ui.showMsg(noOrdersText);
        }
    } catch (const std::exception& error) {
        if (!current())
            co_return std::nullopt;
        qCDebug(allOrdersLog).noquote() << "loading today's orders failed:" << failureReason(error);
        // Covers an exception thrown after the rows were read: a load reported as failed must not
        // answer rows.
        rows.reset();
        AudioFeedback::playFailureSound();
        ui.showMsg(listFailedText);
    }
    if (current())
        notifyListeners();
    co_return rows;
}

QCoro::Task<std::optional<OrderDataModel>> AllOrdersProvider::readOrderDetails(Ui& context, QString id)
{
    const QPointer<AllOrdersProvider> alive(this);
    QCoro::Task<bool> loading = getOrdersDetailsForCashier(context, std::move(id));
    const bool loaded = co_await std::move(loading);
    // alive is tested first, because orderData belongs to a provider that may have gone during the
    // wait.
    if (!alive || !loaded)
        co_return std::nullopt;
    co_return orderData;
}

QCoro::Task<bool> AllOrdersProvider::getOrdersDetailsForCashier(Ui& context, QString id)
{
    const UiRef ui(context);
    const quint64 signOuts = m_signOuts;
    const QPointer<AllOrdersProvider> alive(this);
    const auto current = [&] { return alive && signOuts == m_signOuts; };
    PopupHandle loading = context.loadingPopup();
    // Closes the popup only if the screen and the popup still exist, then empties the handle, so a
    // second call from the catch block has nothing left to close.
    const auto closeLoading = [&] {
        if (Ui* screen = ui.get(); screen && !loading.isNull())
            screen->closePopup(loading);
        loading = {};
    };
    bool loaded = false;
    try {
        QCoro::Task<UserDetailsModel> reading = LocalDatabase::getUserDetails();
        const UserDetailsModel user = co_await std::move(reading);
        QCoro::Task<ReplyEnvelope> sending
            = requestfields::postForEnvelope(m_api, u"/getOrderDetails"_s, queryFor(user, id));
        const ReplyEnvelope reply = co_await std::move(sending);
        const qint64 code = reply.code();
        reply.msg();
        // Thrown so that a refusal takes the same way out as a network or parse error: popup
        // closed, failure sound, message.
        if (code != 1)
            throw requestfields::RequestFailed("the order details were refused with code " + std::to_string(code));
        const JsonObjectReader details(detailsOf(reply), "details");
        OrderDataModel order = OrderDataModel::fromJson(details.requiredObject("data"));
        // The lines are worked on the new record; the order opened before stays until all of them are.
        if (order.data) {
            QList<CartItem>& lines = order.data->json_details;
            for (qsizetype i = 0; i < lines.size(); ++i)
                lines[i] = workedLine(lines.at(i), order, i);
        }
        // Waits before the order is stored, so a sign-out during the hold still discards it.
        // Failures skip the hold and close the popup at once.
        QCoro::Task<> holding = QCoro::sleepFor(detailsHoldTime);
        co_await std::move(holding);
        if (current()) {
            // Copied out before order is moved from. Without total details the fallback text still
            // yields the sign "&#36;".
            const QString rawTotal = order.total_details ? order.total_details->raw_total : u"&#36;0.0"_s;
            orderData = std::move(order);
            detailsCurrencySign = getCurrencySign(rawTotal);
            loaded = true;
        }
        closeLoading();
    } catch (const std::exception& error) {
        qCDebug(allOrdersLog).noquote() << "loading the order details failed:" << failureReason(error);
        closeLoading();
        if (current()) {
            AudioFeedback::playFailureSound();
            ui.showMsg(detailsFailedText);
        }
    }
    // Failed loads notify as well; after a sign-out or the provider's end nothing is emitted.
    if (current())
        notifyListeners();
    co_return loaded;
}

void AllOrdersProvider::logout()
{
    // A count rather than a flag, so it needs no resetting: a load begun at 0 sees 1 and drops its
    // reply, while the next user's load starts from 1 and is current.
    ++m_signOuts;
    categoryList.clear();
    totalSale = 0;
    listCurrencySign.clear();
    orderData = OrderDataModel {};
    detailsCurrencySign.clear();
}
