/*
 * Turns a cart into one ESC/POS job: date line, table heading, a block for each unprinted line,
 * closing rule. The helpers build the text of an item line, and JobBuilder takes the pieces in
 * print order. It keeps the first failure itself, so no call is checked here; the outcome is read
 * once, after finish(), and decides whether printedRows may stand.
 */
#include "printing/kitchen_ticket_composer.h"

#include "model/html_entities.h"
#include "printing/job_builder.h"
#include "printing/print_date.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using escpos::Column;
using escpos::Style;

namespace {

const Style heading {.bold = true, .font = escpos::Font::A, .height = 2, .width = 2};
const Style itemStyle {.bold = true, .font = escpos::Font::A};

bool hasVariablePrice(const OnlineCartItem& line)
{
    // Compared as text: an empty value and exactly "0" mean no variable price.
    return !line.variable_price.isEmpty() && line.variable_price != u"0";
}

QString itemText(const OnlineCartItem& line)
{
    // A variable price takes the place of the quantity: qty 2 gives "2 x Soup (Large)",
    // variable_price "0.5" gives "0.5 x Soup (Large)".
    QString text = (hasVariablePrice(line) ? line.variable_price : QString::number(line.qty)) + u" x "
        + decodeHtmlEntities(line.item_name);
    if (!line.size_words.isEmpty())
        text += u" (" + line.size_words + u")";
    return text;
}

} // namespace

KitchenTicket composeKitchenTicket(
    const QList<OnlineCartItem>& lines, const OnlineCartDetails& details, escpos::Paper paper, const QDateTime& now)
{
    const PrintDateTime date = parseIsoDateTime(details.date_modified).value_or(PrintDateTime::local(now));
    // Looks at every line, also those the loop below skips, so one line with such a text marks the
    // whole ticket.
    const bool edited = std::any_of(
        lines.begin(), lines.end(), [](const OnlineCartItem& line) { return !line.is_printed_already.isEmpty(); });

    KitchenTicket ticket;
    JobBuilder job(paper, u"default", u"UTF-8");
    job.blank();
    job.row({Column::text(u"TRN Date: "_s + standardDateTimeText(date), 12)});
    job.blank();
    job.row({Column::text(u"# "_s + details.table_name + (edited ? u" - EDITED" : u""), 12, heading)});
    job.rule();
    for (const OnlineCartItem& line : lines) {
        if (line.is_printed != 0)
            continue;
        if (hasVariablePrice(line))
            job.row({Column::text(itemText(line), 12, itemStyle)});
        else
            job.text(itemText(line), itemStyle);
        job.blank();
        if (!line.order_notes.isEmpty())
            job.text(u"Note: "_s + line.order_notes);
        if (!line.cooking_ref.isEmpty())
            job.text(u"Cooking Ref: "_s + line.cooking_ref);
        if (!line.is_printed_already.isEmpty())
            job.text(u"*** "_s + line.is_printed_already + u" ***");
        for (const OnlineCartSubItem& addon : line.sub_item)
            job.row({Column::text(u"  "_s + addon.addon_qty + u" x " + decodeHtmlEntities(addon.addon_name), 12)});
        job.blank();
        ticket.printedRows.append(line.row_id);
    }
    job.rule();
    ticket.job = job.finish();
    // Rows of a job that failed to compose must not be reported printed, or the kitchen would miss
    // them.
    if (ticket.job.outcome != ComposedJob::Outcome::Composed)
        ticket.printedRows.clear();
    return ticket;
}
