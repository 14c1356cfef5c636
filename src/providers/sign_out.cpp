/*
 * Ends the session in a fixed order: local data first, then the providers' resets, then the login
 * page, with a loading popup up until the resets are done. A caught store failure only lowers a
 * flag, so the later steps still run and the user is told last.
 */
#include "providers/sign_out.h"

#include "data/local_database.h"
#include "data/shared_pref_helper.h"
#include "providers/audio_feedback.h"
#include "providers/secret_text.h"

#include <QDebug>

using namespace Qt::StringLiterals;

QCoro::Task<void> signOutSequence(Ui& context, SharedPrefHelper& prefs, SignOutSteps steps)
{
    AudioFeedback::playButtonSound();
    const PopupHandle popup = context.loadingPopup();
    QString merchantKey;
    bool cleared = true;
    try {
        co_await prefs.signOut();
        co_await LocalDatabase::signOut();
        merchantKey = co_await LocalDatabase::getMerchantKey();
    } catch (const std::exception& error) {
        cleared = false;
        qWarning().noquote() << "sign-out could not clear the local data:" << QString::fromStdString(error.what());
        try {
            // co_await is not allowed inside a catch handler, so the key is read again here
            // through the blocking call; otherwise merchantKey could reach the login route still
            // empty.
            merchantKey = LocalDatabase::getMerchantKeyWithoutAsync();
        } catch (const std::exception&) {
            // The login page then opens without a key; "Edit Merchant Key" is the way on.
        }
    }
    for (const auto& reset : steps.resets)
        reset();
    context.closePopup(popup);
    context.replace(steps.loginRoute(merchantKey));
    if (!cleared)
        context.showMsg(u"Sign-out could not clear all local data."_s);
}

Route loginRouteFor(const QString& merchantKey, bool phoneMenu, bool isMobileNow)
{
    const QString page = phoneMenu && isMobileNow ? u"LoginPageMobile"_s : u"LoginPage"_s;
    return {page, {{u"merchantKey"_s, QVariant::fromValue(SecretText {merchantKey})}}};
}
