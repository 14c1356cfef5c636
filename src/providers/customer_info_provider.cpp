/*
 * Fetches the merchant's record, searches customers and registers new ones on the server, and
 * holds the results for the screens. Each request first reads the stored user, builds its fields
 * from that user and the device, and posts them. Reply code 1 is success; another code shows the
 * server's own message, and anything thrown shows a fixed text for that operation. Searches are
 * numbered and sign-outs counted, because a reply can arrive after a newer search has begun or
 * after logout.
 */
#include "providers/customer_info_provider.h"

#include "data/local_database.h"
#include "model/json_reader.h"
#include "net/api_client.h"
#include "net/api_request.h"
#include "net/reply_envelope.h"
#include "platform/platform_profile.h"
#include "providers/audio_feedback.h"
#include "providers/request_fields.h"
#include "providers/started_task.h"
#include "providers/ui.h"
#include "providers/ui_ref.h"

#include <QLoggingCategory>

#include <exception>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(customersLog, "quendry.providers.customers")

namespace {

using requestfields::codeVersion;
using requestfields::failureReason;

const QString merchantInfoFailed
    = u"Something went wrong while fetching the merchant info. Please check internet connectivity & try again."_s;
const QString customersFailed
    = u"Something went wrong while fetching the customers. Please check internet connectivity & try again."_s;
const QString saveFailed
    = u"Something went wrong while saving customer info. Please check internet connectivity & try again."_s;

// The object under "details", then under key.
const boost::json::value& detailsMember(const ReplyEnvelope& reply, const char* key)
{
    // Throws at whichever level is missing, so the caller's catch handles a malformed reply like a
    // failed request. The result refers into the reply, which has to outlive it.
    const boost::json::value* details = reply.details();
    if (!details)
        throw JsonReadError(u"The reply has no details"_s);
    const boost::json::object& object = JsonObjectReader::asObject(*details, "The reply's details");
    const boost::json::value* member = object.if_contains(key);
    if (!member)
        throw JsonReadError(u"The reply's details have no "_s + QString::fromLatin1(key));
    return *member;
}

// Missing details throw instead of giving an empty list: a broken reply would otherwise look like
// a search that matched nobody.
QList<CustomerDetailsModel> customersOf(const ReplyEnvelope& reply)
{
    const boost::json::value* details = reply.details();
    if (!details)
        throw JsonReadError(u"The reply has no details"_s);
    const JsonObjectReader reader(JsonObjectReader::asObject(*details, "The reply's details"), "details");
    return reader.recordList<CustomerDetailsModel>("customers");
}

} // namespace

void CustomerInfoProvider::attach(ApiClient* api)
{
    m_api = api;
}

QCoro::Task<void> CustomerInfoProvider::getMerchantInfo(Ui& context)
{
    // The coroutine suspends below and the screen may be gone when it resumes, so messages go
    // through this handle and not through the reference.
    const UiRef ui(context);
    try {
        QCoro::Task<UserDetailsModel> reading = LocalDatabase::getUserDetails();
        const UserDetailsModel user = co_await std::move(reading);
        ParamPairs query = requestfields::user(user, requestfields::PosUserId::Left);
        requestfields::appendDevice(query, user);
        query.append({u"device_platform"_s, platformword::full(currentPlatformProfile())});
        query.append({u"code_version"_s, codeVersion});
        QCoro::Task<ReplyEnvelope> sending = requestfields::postForEnvelope(m_api, u"/getMerchantInfo"_s, std::move(query));
        const ReplyEnvelope reply = co_await std::move(sending);
        const qint64 code = reply.code();
        const QString msg = reply.msgOrEmpty();
        if (code == 1) {
            const boost::json::value& data = detailsMember(reply, "data");
            // A merchant record that cannot be read throws before the assignment, so the info held
            // until now stays in place.
            merchantInfo = MerchantInfo::fromJson(JsonObjectReader::asObject(data, "The merchant info"));
            // Not waited for: the info is already usable in memory, and a failed write is logged
            // without a message to the user.
            startAndLogFailure(LocalDatabase::saveMerchantInfo(merchantInfo), u"storing the merchant info"_s);
        } else {
            AudioFeedback::playFailureSound();
            ui.showMsg(msg);
        }
    } catch (const std::exception& error) {
        qCDebug(customersLog).noquote() << "fetching the merchant info failed:" << failureReason(error);
        AudioFeedback::playFailureSound();
        ui.showMsg(merchantInfoFailed);
    }
    // The screens read the merchant info when they are built; nobody is told.
}

QCoro::Task<QList<CustomerDetailsModel>> CustomerInfoProvider::getFilteredCustomers(Ui& context, QString name)
{
    const UiRef ui(context);
    // Both counters are read before the first co_await, while they still describe this call. Say
    // typing "an" starts search 4 and "ann" starts search 5: when the reply to 4 arrives, 4 no
    // longer equals the counter, so that reply may not touch the shown list.
    const quint64 search = ++m_searchesStarted;
    const quint64 signOuts = m_signOuts;
    // A reply that arrives after a newer search has started is for a text no longer typed.
    const auto latest = [&] { return search == m_searchesStarted; };
    changeIsLoadingFilteredCustomers(true);
    try {
        QCoro::Task<UserDetailsModel> reading = LocalDatabase::getUserDetails();
        const UserDetailsModel user = co_await std::move(reading);
        // An empty name sends no request: the list is emptied and control falls through to the
        // notification and return at the end.
        if (name.isEmpty()) {
            if (latest())
                filteredCustomers.clear();
        } else {
            ParamPairs query = requestfields::user(user);
            requestfields::appendDevice(query, user);
            query.append({u"device_platform"_s, platformword::full(currentPlatformProfile())});
            query.append({u"name"_s, name});
            query.append({u"code_version"_s, codeVersion});
            QCoro::Task<ReplyEnvelope> sending = requestfields::postForEnvelope(m_api, u"/ListCustomersbyname"_s, std::move(query));
            const ReplyEnvelope reply = co_await std::move(sending);
            // The customers of the user who signed out meanwhile: the box was emptied for them.
            if (signOuts != m_signOuts)
                co_return QList<CustomerDetailsModel> {};
            const qint64 code = reply.code();
            const QString msg = reply.msgOrEmpty();
            if (code == 1) {
                // The reader leaves the secret fields empty, so neither the box nor the list holds them.
                const QList<CustomerDetailsModel> customers = customersOf(reply);
                // Every customer is stored before the list changes, also when the search is
                // outdated, since the records stay useful for the box. A save that throws leads to
                // the catch below, and customers saved before it remain stored.
                for (const CustomerDetailsModel& customer : customers) {
                    QCoro::Task<void> saving = LocalDatabase::saveCustomer(customer);
                    co_await std::move(saving);
                }
                if (latest())
                    filteredCustomers = customers;
                else
                    qCDebug(customersLog) << "a newer customer search has started; this reply is dropped";
                changeIsLoadingFilteredCustomers(false);
            } else {
                // A refused search empties the list only if no newer one has started; otherwise it
                // would wipe what the newer one has found or will show.
                if (latest())
                    filteredCustomers.clear();
                changeIsLoadingFilteredCustomers(false);
                ui.showMsg(msg);
            }
        }
    } catch (const std::exception& error) {
        // An error after a sign-out ends quietly: the list and the message bar no longer belong to
        // the user who searched.
        if (signOuts != m_signOuts)
            co_return QList<CustomerDetailsModel> {};
        qCDebug(customersLog).noquote() << "searching the customers failed:" << failureReason(error);
        if (latest())
            filteredCustomers.clear();
        changeIsLoadingFilteredCustomers(false);
        ui.showMsg(customersFailed);
    }
    notifyListeners();
    // The caller gets a copy and the member keeps its list. A search that was overtaken returns
    // whatever the list holds now, not its own matches.
    QList<CustomerDetailsModel> result = filteredCustomers;
    co_return result;
}

// Registers the typed customer and steers two popups: the loading one closes on either outcome,
// the form only on success. The new customer is neither stored locally nor selected here. The
// texts are taken by value because they are still needed after the first suspension.
QCoro::Task<void> CustomerInfoProvider::saveCustomer(Ui& context, PopupHandle loading, PopupHandle form,
    QString firstName, QString lastName, QString email, QString phone)
{
    const UiRef ui(context);
    // Looks the screen up at each call, so closing a popup does nothing once the screen has gone.
    const auto close = [&](PopupHandle handle) {
        if (Ui* screen = ui.get())
            screen->closePopup(handle);
    };
    try {
        QCoro::Task<UserDetailsModel> reading = LocalDatabase::getUserDetails();
        const UserDetailsModel user = co_await std::move(reading);
        ParamPairs query = requestfields::user(user);
        query.append({u"first_name"_s, firstName});
        query.append({u"last_name"_s, lastName});
        query.append({u"email_address"_s, email});
        query.append({u"contact_phone"_s, phone});
        requestfields::appendDevice(query, user);
        query.append({u"device_platform"_s, platformword::androidElseEmpty(currentPlatformProfile())});
        query.append({u"code_version"_s, codeVersion});
        QCoro::Task<ReplyEnvelope> sending = requestfields::postForEnvelope(m_api, u"/customerRegisters"_s, std::move(query));
        const ReplyEnvelope reply = co_await std::move(sending);
        const qint64 code = reply.code();
        const QString msg = reply.msgOrEmpty();
        // Closed before the code is examined, so success and refusal share this line; an error
        // thrown earlier in the block closes it in the catch instead.
        close(loading);
        if (code == 1) {
            close(form);
            AudioFeedback::playSuccessSound();
            ui.showMsg(msg, QColor::fromRgba(Ui::messageBarGreen));
        } else {
            // The form stays open with its texts for another try.
            AudioFeedback::playFailureSound();
            ui.showMsg(msg);
        }
    } catch (const std::exception& error) {
        qCDebug(customersLog).noquote() << "registering a customer failed:" << failureReason(error);
        // Without this the loading popup would stay up after a failed request. The form is left
        // open here too, so the texts can be sent again.
        close(loading);
        AudioFeedback::playFailureSound();
        ui.showMsg(saveFailed);
    }
    // Reached on success, refusal and error alike, as the catch does not rethrow.
    notifyListeners();
}

void CustomerInfoProvider::setSelectedCustomer(const CustomerDetailsModel& customer)
{
    selectedCustomer = customer;
    notifyListeners();
}

void CustomerInfoProvider::clearSelectedCustomer()
{
    customerFirstName.clear();
    customerLastName.clear();
    customerEmail.clear();
    // A default-built record stands for "no customer selected".
    selectedCustomer = CustomerDetailsModel {};
    notifyListeners();
}

void CustomerInfoProvider::changeIsLoadingFilteredCustomers(bool)
{
    notifyListeners();
}

void CustomerInfoProvider::logout()
{
    // Makes a search still waiting for its reply drop it: one that began at count 2 finds 3 and
    // returns an empty list without storing anything. Nothing is notified here, unlike when only
    // the selection is cleared.
    ++m_signOuts;
    customerFirstName.clear();
    customerLastName.clear();
    customerEmail.clear();
    selectedCustomer = CustomerDetailsModel {};
    merchantInfo = MerchantInfo {};
}
