#pragma once

// What the provider tests stand on: a real box store in a temporary folder behind LocalDatabase, the
// fake merchant server over real TLS on loopback with a client that trusts its authority, the sign-in of a
// staff member, and a Ui that records what it is asked. A test adds the providers it drives, waits for
// their steps with requestsSettled(*m_api), and resets them before tearDownTerminal.

#include "net/api_client.h"
#include "net/current_base_url.h"
#include "support/fake_merchant_server.h"
#include "support/recording_ui.h"
#include "support/signed_in_terminal.h"

#include <QTest>

#include <memory>

class MerchantTerminalFixture
{
public:
    // What the recording Ui writes for a red or a green bar.
    static QString bar(const QString& text) { return QStringLiteral("bar red 1000ms: ") + text; }
    static QString greenBar(const QString& text) { return QStringLiteral("bar green 1000ms: ") + text; }

    // The store, the server with merchant, its client and the recording Ui; nobody signed in yet.
    void setUpTerminal(FakeMerchant merchant)
    {
        m_terminal = std::make_unique<SignedInTerminal>();
        QVERIFY(m_terminal->isValid());

        m_server = std::make_unique<FakeMerchantServer>(std::move(merchant));
        QVERIFY(m_server->isListening());
        m_api = std::make_unique<ApiClient>();
        m_api->addCaCertificates({m_server->caCertificate()});
        setCurrentBaseUrl(m_server->baseUrl());

        m_ui = RecordingUi();
        RecordingSoundPlayer::install(&m_ui.events);
    }

    // After the test's providers are gone: the client, the server, then the store.
    void tearDownTerminal()
    {
        m_api.reset();
        m_server.reset();
        m_terminal.reset();
    }

    // A staff member of the merchant as sign-in stores them; type replaces the role.
    void signIn(const QString& username, const QString& type = {})
    {
        m_user = SignedInTerminal::signIn(m_server->merchant(), username, type);
    }

    std::unique_ptr<SignedInTerminal> m_terminal;
    std::unique_ptr<FakeMerchantServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    RecordingUi m_ui;
    UserDetailsModel m_user;
};
