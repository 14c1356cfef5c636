#pragma once

// Carts on the fake merchant server as a staff member left them, for the tests that start a sale from one.

#include "support/fake_merchant_server.h"

// A line of the "Deli" category (id 6) without a size, at its normal price and without discount.
FakeCartLine deliLine(const QString& row, const QString& itemId, const QString& name, qint64 qty, double price);
// A line of the "Coffee" category (id 3) in its large size, at its normal price and without discount.
FakeCartLine coffeeLine(const QString& row, const QString& itemId, const QString& name, qint64 qty, double price);

// Puts lines on the server's cart of that device and table ("" for the counter), started by the staff member
// createdBy at the server's cart date, with the next row after the lines. A voucher or points already on the
// cart stay; the cart is returned for more.
FakeCart& seedServerCart(
    FakeMerchant& merchant, const FakeCartKey& key, const QString& createdBy, QList<FakeCartLine> lines);
