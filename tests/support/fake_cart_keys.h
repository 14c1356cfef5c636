#pragma once

// Which server cart a request means, by the device and the table it names.

#include "support/fake_merchant_server.h"

// The counter's cart ("" table) is the device's own. For anyDevice (a cashier's request, or a "_cashier"
// endpoint) a table's cart is the one open on the table whichever device started it, so a cashier settles a
// waiter's order; a waiter's plain requests reach the carts of the waiter's own device only.
FakeCartKey cartKeyOf(
    const FakeMerchant& merchant, const QString& deviceId, const QString& tableNumber, bool anyDevice = true);

// Whether the signed-in staff member is a cashier, whose requests reach a table's order from any device.
bool isCashier(const FakeUser* user);
