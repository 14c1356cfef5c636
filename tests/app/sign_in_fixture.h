#pragma once

// What the sign-in tests stand on: the fourteen boxes in a temporary folder with a real sealer,
// the preferences file beside them, the fake merchant server over TLS, a client trusting its CA,
// and a recording Ui whose event list also gets the sounds.

#include "app/start_up.h"
#include "data/local_database.h"
#include "data/preferences_store.h"
#include "data/shared_pref_helper.h"
#include "net/api_client.h"
#include "net/current_base_url.h"
#include "platform/aes_gcm_sealer.h"
#include "platform/device_info.h"
#include "providers/audio_feedback.h"
#include "providers/login_provider.h"
#include "store/box_store.h"
#include "support/fake_merchant_server.h"
#include "support/recording_ui.h"
#include "support/requests_settled.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

class SignInFixture
{
public:
    explicit SignInFixture(bool withSealer = true)
    {
        setComputerNameSourceForTesting([] { return QStringLiteral("till-7.shop.example"); });
        auto opened = openLocalStore(folder.path());
        store = std::move(std::get<std::unique_ptr<BoxStore>>(opened));
        LocalDatabase::attach(store.get(),
            withSealer ? AesGcmSealer::fromKey(QByteArray(AesGcmSealer::keySize, 'k')) : nullptr);
        api.addCaCertificates({server.caCertificate()});
        setCurrentBaseUrl(server.baseUrl());
        player = RecordingSoundPlayer::install(&ui.events);
    }
    ~SignInFixture()
    {
        // Downloads started without waiting (the menu after sign-in) end before the store goes.
        if (!requestsSettled(api))
            qWarning("a request was still out when the sign-in fixture went");
        AudioFeedback::setAudioPlayer(nullptr);
        LocalDatabase::attach(nullptr, nullptr);
        setComputerNameSourceForTesting({});
    }

    QTemporaryDir folder;
    std::unique_ptr<BoxStore> store;
    PreferencesStore preferences {folder.path()};
    SharedPrefHelper prefs {preferences};
    FakeMerchantServer server;
    ApiClient api;
    RecordingUi ui;
    RecordingSoundPlayer* player = nullptr;
    LoginProvider loginProvider {api, prefs};
};

// Runs the sign-in to its end.
inline void runLogin(SignInFixture& f, const QString& merchantKey, const QString& password, const QString& username)
{
    bool done = false;
    const PopupHandle popup = f.ui.loadingPopup();
    auto run = [&]() -> QCoro::Task<void> {
        co_await f.loginProvider.login(f.ui, popup, merchantKey, password, username);
        done = true;
    };
    auto task = run();
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
}

// The stored sign-in flag.
inline std::optional<bool> awaitBool(SharedPrefHelper& prefs)
{
    std::optional<std::optional<bool>> result;
    auto run = [&]() -> QCoro::Task<void> { result = co_await prefs.getIsSignedIn(); };
    auto task = run();
    return result.value_or(std::nullopt);
}

// Runs a store write to its end; false when it failed.
inline bool awaitVoid(QCoro::Task<void> write)
{
    bool ok = false;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(write);
            ok = true;
        } catch (...) {
        }
        done = true;
    };
    auto task = run();
    return done && ok;
}
