#pragma once

// The kitchen ticket of a waiter's cart: the lines not yet printed, with their sizes, notes, cooking references and
// add-ons, under the table's name. No prices, no totals, no drawer pulse.

#include "model/cart_records.h"
#include "printing/composed_job.h"
#include "printing/escpos_generator.h"

#include <QDateTime>
#include <QList>
#include <QString>

struct KitchenTicket
{
    ComposedJob job;
    // The `row_id` of each line the ticket holds, in order: these are reported printed once the ticket reached the
    // printer.
    QList<QString> printedRows;
};

// `now` stands in for a `date_modified` that does not parse.
KitchenTicket composeKitchenTicket(
    const QList<OnlineCartItem>& lines, const OnlineCartDetails& details, escpos::Paper paper, const QDateTime& now);
