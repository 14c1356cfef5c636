#pragma once

// The cashier's receipt of a placed order and the short test page, as ESC/POS bytes without the paper handling of
// the transport (printEscPos adds it).

#include "model/order_records.h"
#include "printing/composed_job.h"
#include "printing/escpos_generator.h"

#include <QDateTime>

// The switchable sections of the receipt, in their order on paper; each prints unless switched off.
struct ReceiptSections
{
    bool orderDetailsHeading = true;
    bool paidNotPaid = true;
    bool transactionDate = true;
    bool orderId = true;
    bool customerDetails = true;
    bool orderType = true;
    bool paymentType = true;
    bool lessVoucher = true;
    bool points = true;
    bool subTotal = true;
    bool deliveryFee = true;
    bool packagingFee = true;
    bool tax = true;
    bool total = true;
    bool merchantDetails = true;
    bool thankYou = true;
};

// The paper the stored size selects: 80 for 80 mm, anything else 58 mm.
escpos::Paper paperForStoredSize(int storedPaperSize);

// The receipt of `order`; nothing to print when it has no `order_data` or an empty `order_id`. `now` stands in for
// a date that is missing or does not parse.
ComposedJob composeReceipt(
    const OrderDataModel& order, const ReceiptSections& sections, escpos::Paper paper, const QDateTime& now);

// The test page: always 80 mm wide; its first rule is 42 wide when the stored size is 80, else 48.
ComposedJob composeTestPage(int storedPaperSize);
