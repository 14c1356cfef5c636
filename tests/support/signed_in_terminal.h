#pragma once

// What the order engine's tests stand on: a real box store in a temporary folder behind
// LocalDatabase, and a staff member of the fake merchant signed in to it.

#include "data/local_database.h"
#include "model/adapters/box_adapters.h"
#include "platform/aes_gcm_sealer.h"
#include "store/box_store.h"
#include "support/await_task.h"
#include "support/fake_merchant_server.h"

#include <QTemporaryDir>

#include <memory>

class SignedInTerminal
{
public:
    SignedInTerminal()
        : m_store(std::make_unique<BoxStore>(m_dir.path()))
    {
        registerBoxAdapters(*m_store);
        for (const QString& name : LocalDatabase::boxNames())
            m_store->openBox(name);
        LocalDatabase::attach(m_store.get(), AesGcmSealer::fromKey(QByteArray(AesGcmSealer::keySize, 'k')));
    }
    ~SignedInTerminal()
    {
        LocalDatabase::attach(nullptr, nullptr);
        m_store.reset();
    }
    SignedInTerminal(const SignedInTerminal&) = delete;
    SignedInTerminal& operator=(const SignedInTerminal&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    BoxStore& store() const { return *m_store; }

    // Stores the user as sign-in does and returns the record; type replaces the role.
    static UserDetailsModel signIn(const FakeMerchant& merchant, const QString& username, const QString& type = {})
    {
        const FakeUser* user = merchant.userByName(username);
        UserDetailsModel details;
        details.merchant_id = merchant.merchantId;
        details.name = user->name;
        details.type = type.isEmpty() ? user->type : type;
        details.pos_key = user->posKey;
        details.contact_email = user->contactEmail;
        details.pos_user_id = user->posUserId;
        awaitTask(LocalDatabase::saveUserDetails(details));
        return details;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<BoxStore> m_store;
};
