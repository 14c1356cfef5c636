/*
 * Signs a user in with one POST to "/login" and lets the reply's msg decide the outcome. Success
 * stores the signed-in flag and the user record, closes the popup, replaces the screen and then
 * tells the user. Each failure, whether from the transport, the status, the msg or an exception,
 * ends in fail(), which closes the same popup. The flag is written before the record, so a throw
 * after that point has to take it back.
 */
#include "providers/login_provider.h"

#include "data/local_database.h"
#include "data/shared_pref_helper.h"
#include "model/json.h"
#include "net/api_client.h"
#include "net/log_redaction.h"
#include "net/reply_envelope.h"
#include "platform/device_info.h"
#include "platform/platform_profile.h"
#include "providers/audio_feedback.h"

#include <QDebug>

#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString loginSuccessful = u"Login successful"_s;

ApiRequest loginRequest(const QString& merchantKey, const QString& deviceId, const QString& username,
    const QString& password)
{
    ApiRequest request;
    request.method = ApiRequest::Method::Post;
    request.path = u"/login"_s;
    request.query = {
        {u"pos_keys"_s, merchantKey},
        {u"device_id"_s, deviceId},
        {u"device_uiid"_s, deviceId},
        {u"username"_s, username},
        {u"password"_s, password},
        {u"device_platform"_s, platformword::androidElseIos(currentPlatformProfile())},
        {u"code_version"_s, u"2.3"_s},
    };
    return request;
}

// The failing step's own text, then the sign-in's: one full stop between them, also when the step's text
// already ends in one.
QString failedOnTheWay(QString error)
{
    // A loop rather than one chop, so "Timed out..." loses its three stops and becomes "Timed out.
    // Something went wrong ...".
    while (error.endsWith(u'.'))
        error.chop(1);
    return error + u". "_s + LoginProvider::failureText;
}

void fail(Ui& context, PopupHandle popup, const QString& message)
{
    context.closePopup(popup);
    AudioFeedback::playFailureSound();
    context.showMsg(message);
}

} // namespace

LoginProvider::LoginProvider(ApiClient& api, SharedPrefHelper& prefs, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_prefs(prefs)
{
}

// The window decides first: on a mobile one neither retail mode nor the user type matters. The
// type is compared in lower case, so "Cashier" in retail mode opens RetailHomepage, while a waiter
// in the same mode gets Homepage.
Route LoginProvider::nextScreen(bool isMobile, bool isRetailMode, const QString& userType)
{
    if (isMobile) {
        return {u"BottomNavBarMobile"_s,
            {{u"fetchOnOpen"_s, true}, {u"isFromProced"_s, false}, {u"pageIndex"_s, 0}}};
    }
    if (isRetailMode && userType.toLower() == u"cashier"_s)
        return {u"RetailHomepage"_s, {{u"fetchOnOpen"_s, true}}};
    return {u"Homepage"_s, {{u"fetchOnOpen"_s, true}}};
}

QCoro::Task<void> LoginProvider::login(
    Ui& context, PopupHandle popup, QString merchantKey, QString password, QString username)
{
    // Both live outside the try because the code after the catch needs them: whether the flag was
    // already written, and what went wrong.
    bool flagSet = false;
    QString failure;
    try {
        const QString deviceId = deviceIdentifier();
        const ApiReply reply = co_await m_api.send(loginRequest(merchantKey, deviceId, username, password));
        if (reply.transportFailed) {
            qDebug().noquote() << "login: failed on the way:" << reply.failure;
            fail(context, popup, failedOnTheWay(reply.failure));
            co_return;
        }
        qDebug() << "login: status" << reply.status;
        if (reply.status != 200) {
            fail(context, popup, failureText);
            co_return;
        }
        qDebug().noquote() << "login: reply" << redactedBodyForLog(reply.body);
        const ReplyEnvelope envelope = ReplyEnvelope::fromBody(reply.body);
        // Only msg decides; the reply's code is not consulted at sign-in.
        const QString msg = envelope.msg();
        // The text must match exactly, case included. For any other msg the user sees the server's
        // own words with a full stop added.
        if (msg != loginSuccessful) {
            fail(context, popup, msg + u'.');
            co_return;
        }
        // Checked before anything is stored, so a reply without a details object reaches the catch
        // with flagSet still false and nothing to undo.
        const boost::json::value* details = envelope.details();
        if (!details || !details->is_object())
            throw JsonReadError(u"details is not an object"_s);
        const UserDetailsModel user = UserDetailsModel::fromJson(details->get_object());

        // flagSet follows the write directly, so a throw from saveUserDetails is seen below as a
        // sign-in to take back.
        m_prefs.setIsSignedIn(true);
        flagSet = true;
        co_await LocalDatabase::saveUserDetails(user);

        context.closePopup(popup);
        const bool isRetailMode = LocalDatabase::getIsRetailMode();
        context.replace(nextScreen(context.isMobile(), isRetailMode, user.type));
        AudioFeedback::playSuccessSound();
        context.showMsg(u"Successfully Logged In."_s, QColor::fromRgba(Ui::messageBarGreen));
        co_return;
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    // A user record that could not be stored must not leave the terminal signed in: the next start
    // would open a home screen whose every request carries empty credentials.
    if (flagSet)
        m_prefs.setIsSignedIn(false);
    qDebug().noquote() << "login: failed:" << failure;
    fail(context, popup, failedOnTheWay(failure));
}
