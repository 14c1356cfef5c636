#pragma once

// Steps started without waiting (a reload after an add, the menu download after sign-in) run on
// their providers until their replies come. A test lets them end before it destroys the providers
// they resume on, and before the client goes with their connections.

#include "net/api_client.h"

#include <QTest>

inline bool requestsSettled(const ApiClient& api, int timeoutMs = 10000)
{
    return QTest::qWaitFor([&api] { return api.requestsInFlight() == 0; }, timeoutMs);
}
