/*
 * Passes the sign-in flag to and from the shared PreferencesStore; signing out stores false
 * instead of removing the entry.
 */
#include "data/shared_pref_helper.h"

using namespace Qt::StringLiterals;

namespace {
const QString isSignedInKey = u"isSignedIn"_s;
}

QCoro::Task<std::optional<bool>> SharedPrefHelper::getIsSignedIn()
{
    co_return m_store.getBool(isSignedInKey);
}

void SharedPrefHelper::setIsSignedIn(bool value)
{
    m_store.setBool(isSignedInKey, value);
}

QCoro::Task<> SharedPrefHelper::signOut()
{
    setIsSignedIn(false);
    co_return;
}
