#pragma once

// The sign-in flag "isSignedIn", the one entry the terminal keeps in its preferences.

#include "data/preferences_store.h"

#include <QCoro/QCoroTask>

#include <optional>

class SharedPrefHelper
{
public:
    explicit SharedPrefHelper(PreferencesStore& store) : m_store(store) {}

    // The stored flag, or nothing when it was never set.
    QCoro::Task<std::optional<bool>> getIsSignedIn();
    // Sets the flag. The value in memory changes at once; the file is written before the call
    // returns as well, so a sign-out never leaves "signed in" on disk behind a deleted user.
    void setIsSignedIn(bool value);
    QCoro::Task<> signOut();

private:
    PreferencesStore& m_store;
};
