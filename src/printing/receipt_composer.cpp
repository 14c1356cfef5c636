/*
 * Builds the receipt from top to bottom as calls on one JobBuilder, most blocks behind a switch in
 * ReceiptSections, while the items, the rule after them and the drawer pulse come in every
 * receipt. The texts come from several records, of which only `order_data` is required; the others
 * fall back to empty texts or defaults. Rows divide a width of 12 among their cells, and cells
 * with a currency sign go through encoded(). The builder remembers a failure, so only finish()
 * tells the outcome.
 */
#include "printing/receipt_composer.h"

#include "model/html_entities.h"
#include "model/number_text.h"
#include "printing/job_builder.h"
#include "printing/price_text.h"
#include "printing/print_date.h"

using namespace Qt::StringLiterals;
using escpos::Align;
using escpos::Column;
using escpos::Style;

namespace {

const Style plain;
const Style centred {.align = Align::Center};
const Style boldCentred {.align = Align::Center, .bold = true};
const Style bold {.bold = true};
const Style headingStyle {.font = escpos::Font::A};

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

QDate dateOr(const QString& text, const QDateTime& now)
{
    // Only the date is kept; an empty text does not parse and so gives the local day of `now`.
    const std::optional<PrintDateTime> parsed = parseIsoDateTime(text);
    return parsed ? parsed->date : PrintDateTime::local(now).date;
}

// "Future Order" when delivery falls on a later day than the order was made.
bool isFutureOrder(const OrderRawData* data, const QDateTime& now)
{
    // Without `data` both dates are the day of `now`, so the order counts as new.
    const QDate delivery = dateOr(data ? data->delivery_date : QString(), now);
    const QDate created = dateOr(data ? data->date_created : QString(), now);
    return delivery > created;
}

QString voucherKind(const QString& voucherType)
{
    // A type that holds a "%" prints as it was sent, decoded; the word "percentage" becomes "%",
    // and anything else, unknown types included, "fixed".
    if (voucherType.contains(u'%'))
        return decodeHtmlEntities(voucherType);
    if (voucherType == u"percentage")
        return u"%"_s;
    return u"fixed"_s;
}

bool isOneOf(const QString& text, std::initializer_list<QStringView> values)
{
    // An exact text comparison: a zero written in a way that is not listed does not match.
    for (const QStringView value : values) {
        if (text == value)
            return true;
    }
    return false;
}

void addItem(JobBuilder& job, const OrderDetailItem& item, const QString& itemSign)
{
    // A quantity that is no whole number counts as 1 in the amount. Quantity 3 at "&#36;2.50"
    // gives 2.5 * 3 = 7.5 behind the sign.
    const double quantity = static_cast<double>(parseWholeNumber(item.qty).value_or(1));
    const QString amount = itemSign + decimalText(unitPrice(item.price_after_discount) * quantity);
    const QString name = decodeHtmlEntities(item.name);
    // Both layouts fill 12: 8 + 4 with a variable price, 7 + 1 + 4 otherwise, where the empty cell
    // keeps a gap between name and amount.
    if (!item.variable_price.isEmpty() && item.variable_price != u"0") {
        job.row({Column::text(item.variable_price + u" x " + name, 8, bold), job.encoded(amount, 4, bold)});
    } else {
        job.row({Column::text(item.qty + u" x " + name, 7, bold), Column::text(u"", 1, bold),
            job.encoded(amount, 4, bold)});
    }
    if (!item.order_notes.isEmpty())
        job.text(u"Note: "_s + item.order_notes);
    if (!item.cooking_ref.isEmpty())
        job.text(u"Cooking Ref: "_s + item.cooking_ref);
    for (const OrderSubItem& group : item.sub_item) {
        for (const AddonSubItem& addon : group.item) {
            // Unlike the item's own quantity, an unreadable one counts as 0 here. The amount is
            // for the add-on alone and is not multiplied by the item's quantity.
            const double addonQuantity = static_cast<double>(parseWholeNumber(addon.qty).value_or(0));
            job.row({Column::text(u"  " + addon.qty + u" x " + decodeHtmlEntities(addon.name), 8),
                Column::text(decimalText(addonQuantity * unitPrice(addon.price)), 4)});
        }
    }
}

} // namespace

escpos::Paper paperForStoredSize(int storedPaperSize)
{
    return storedPaperSize == 80 ? escpos::Paper::Mm80 : escpos::Paper::Mm58;
}

ComposedJob composeReceipt(
    const OrderDataModel& order, const ReceiptSections& sections, escpos::Paper paper, const QDateTime& now)
{
    if (!order.order_data || order.order_data->order_id.isEmpty())
        return ComposedJob::nothing();
    const OrderData& header = *order.order_data;
    const OrderRawData* data = order.data ? &*order.data : nullptr;
    const TotalDetails totals = order.total_details.value_or(TotalDetails {});
    // The sign is cut out before decoding, since priceSign() looks for the ";" of the character
    // reference: "&#36;12.50" gives "&#36;", then "$".
    const QString headerSign = decodeHtmlEntities(priceSign(header.total));
    // Item amounts take their sign from the raw subtotal and not from the header; an order without
    // totals falls back to the dollar sign.
    const QString itemSign = decodeHtmlEntities(order.total_details ? priceSign(totals.raw_subtotal) : u"&#36;"_s);
    // Takes the field as a member pointer, so the null check on `data` sits in one place; without
    // `data` each such text is empty.
    const auto dataText = [data](QString OrderRawData::*field) { return data ? data->*field : QString(); };

    JobBuilder job(paper, u"default", u"UTF-8");

    if (sections.orderDetailsHeading) {
        job.blank();
        job.text(u"Order Details:"_s, headingStyle);
    }
    if (sections.paidNotPaid) {
        job.blank();
        // Case is ignored, and any status but "paid" prints as unpaid, for example "Unpaid (New
        // Order):".
        job.text((header.status.toLower() == u"paid" ? u"Paid ("_s : u"Unpaid ("_s)
                + (isFutureOrder(data, now) ? u"Future Order" : u"New Order") + u"):",
            boldCentred);
        job.rule();
    }
    if (sections.transactionDate)
        job.row({Column::text(u"TRN Date: "_s + header.date_created, 12)});
    if (sections.orderId) {
        job.row({Column::text(u"Order: "_s + header.order_number, 12)});
        job.rule();
    }
    if (sections.customerDetails) {
        job.text(u"Customer Details:"_s, boldCentred);
        job.text(isBlank(header.customer_name) ? u"Guest"_s : header.customer_name, centred);
        if (!isBlank(dataText(&OrderRawData::customer_email)))
            job.text(dataText(&OrderRawData::customer_email), centred);
        if (!isBlank(dataText(&OrderRawData::customer_phone)))
            job.text(dataText(&OrderRawData::customer_phone), centred);
        job.rule();
    }
    if (sections.orderType) {
        job.text(u"Order Type:"_s, boldCentred);
        job.text(header.trans_type + u" - " + header.delivery_date + u" " + header.delivery_time, centred);
        if (!header.delivery_address.isEmpty() && header.trans_type != u"pickup")
            job.text(header.delivery_address, centred);
        job.blank();
    }
    if (sections.paymentType) {
        job.text(u"Payment Type:"_s, boldCentred);
        job.text(header.payment_type, centred);
        job.rule();
    }

    // Every item of an entry prints as its own block; the server normally sends one item per entry.
    for (const OrderDetail& entry : order.order_details) {
        for (const OrderDetailItem& item : entry.item)
            addItem(job, item, itemSign);
        job.blank();
    }
    job.rule();

    const QString voucherType = dataText(&OrderRawData::voucher_type);
    if (sections.lessVoucher && !voucherType.isEmpty()) {
        job.row({Column::text(u"Less Voucher("_s + voucherKind(voucherType) + u"):", 8),
            job.encoded(u"(" + totals.less_voucher + u")", 4)});
    }
    const QString points = dataText(&OrderRawData::points_discount);
    // No discount, no row. Otherwise the points print in parentheses behind the sign of the
    // header's total, as in "($ 5)".
    if (sections.points && !isOneOf(points, {u"", u"0.0", u"0", u"0.0000"})) {
        job.row({Column::text(u"Points:", 8),
            job.encoded(u"(" + headerSign + u" " + decodeHtmlEntities(points) + u")", 4)});
    }
    if (sections.subTotal) {
        job.row(
            {Column::text(u"Sub Total:", 8), job.encoded(headerSign + u" " + decodeHtmlEntities(header.sub_total), 4)});
    }
    if (sections.deliveryFee && !isOneOf(totals.delivery_charges, {u"", u"0.0"}))
        job.row({Column::text(u"Delivery Fee:", 8), job.encoded(totals.delivery_charges, 4)});
    if (sections.packagingFee && !isOneOf(totals.packaging_charge, {u"", u"0.0"}))
        job.row({Column::text(u"Packaging Fee:", 8), job.encoded(totals.packaging_charge, 4)});
    if (sections.tax && !isOneOf(totals.tax.taxable_total, {u"", u"0.0", u"0"})) {
        job.row({Column::text(totals.tax.tax_label + u":", 8),
            job.encoded(headerSign + u" " + decodeHtmlEntities(dataText(&OrderRawData::taxable_total)), 4)});
    }
    if (sections.total)
        job.row({Column::text(u"Total:", 8), job.encoded(decodeHtmlEntities(header.total), 4)});
    if (sections.merchantDetails) {
        job.rule();
        job.text(u"Merchant Detail:"_s, boldCentred);
        if (!isBlank(header.merchant_name))
            job.text(header.merchant_name, centred);
        if (!isBlank(header.merchant_address))
            job.text(header.merchant_address, centred);
        if (!isBlank(dataText(&OrderRawData::merchant_tax_number)))
            job.text(u"GST: "_s + dataText(&OrderRawData::merchant_tax_number), centred);
        if (!isBlank(header.merchant_contact_phone))
            job.text(u"Phone: "_s + header.merchant_contact_phone, centred);
        job.rule();
    }
    if (sections.thankYou)
        job.text(u"Thanks for visiting us."_s, boldCentred);
    // The drawer pulse is part of every receipt, whatever the payment type.
    job.drawer();
    return job.finish();
}

ComposedJob composeTestPage(int storedPaperSize)
{
    JobBuilder job(escpos::Paper::Mm80, u"XP-N160I", u"CP1252");
    job.text(u"Test Print"_s, centred);
    job.text(u"Product 1"_s);
    job.text(u"Product 2"_s);
    // Only here does the stored size count, as the job itself is laid out for 80 mm: with 80 the
    // two rules differ in width, otherwise they are the same.
    if (storedPaperSize == 80)
        job.rule();
    else
        job.fullWidthRule();
    job.fullWidthRule();
    job.drawer();
    return job.finish();
}
