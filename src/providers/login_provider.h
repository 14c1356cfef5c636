#pragma once

// Signs a staff member in against the merchant server's "/login" and opens the working screen,
// or tells why not. It holds no state of its own.

#include "providers/ui.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

class ApiClient;
class SharedPrefHelper;

class LoginProvider : public QObject
{
    Q_OBJECT
public:
    static inline const QString failureText =
        QStringLiteral("Something went wrong while logging in. Please check internet connectivity & try again.");

    LoginProvider(ApiClient& api, SharedPrefHelper& prefs, QObject* parent = nullptr);

    // Sends the sign-in, stores the flag and the user, closes popup (the loading popup the login
    // page opened) and opens the next screen on context; or closes popup, plays the failure sound
    // and shows why. password and username come trimmed. context must outlive the call.
    QCoro::Task<void> login(Ui& context, PopupHandle popup, QString merchantKey, QString password, QString username);

    // The screen after a sign-in: the phone frame on a phone-wide window, else the retail home
    // for a cashier in retail mode, else the hospitality home.
    static Route nextScreen(bool isMobile, bool isRetailMode, const QString& userType);

signals:
    void changed();

private:
    ApiClient& m_api;
    SharedPrefHelper& m_prefs;
};
