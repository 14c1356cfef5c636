#pragma once

// Price texts as the server sends them on orders ("&#36;12.50", "&#36; 12.50", "$ 12.50"): a currency sign, often
// an HTML character reference, then the amount. Receipts take the sign and the amount apart.

#include <QString>
#include <QStringView>

// The sign as sent, not decoded: up to and including the first ";" ("&#36;"), else the text before the first blank.
// A text with neither ("$12.50") gives what stands before its number ("$").
QString priceSign(QStringView priceText);

// The amount of a price text: its second field when split at every ";" (else at every blank), read as a decimal
// number; 0 when that is not a number. A text with neither gives the number after its sign.
double unitPrice(QStringView priceText);
