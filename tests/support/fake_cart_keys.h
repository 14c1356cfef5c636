#pragma once

// Which server cart a request means, by the device and the table it names.

#include "support/fake_merchant_server.h"

// The counter's cart ("" table) is the device's own; a table's cart is the one open on the table whichever
// device started it, so staff on any terminal reach it, and the device's own (new) cart while the table is free.
FakeCartKey cartKeyOf(const FakeMerchant& merchant, const QString& deviceId, const QString& tableNumber);
