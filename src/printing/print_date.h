#pragma once

// Dates as receipts and kitchen tickets print them. Server dates are ISO 8601 texts whose microseconds and UTC mark
// show on the ticket, so they are read by our own parser: Qt's keeps milliseconds only and keeps offsets as given.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

struct PrintDateTime
{
    QDate date;
    QTime time; // to the millisecond
    int microsecond = 0; // 0 to 999, past the millisecond
    bool utc = false; // given in UTC; a date with an offset is converted to UTC

    // A clock reading of this terminal, in local time.
    static PrintDateTime local(const QDateTime& moment);
};

// "2024-03-02", "2024-03-02 10:20:30", "2024-03-02T10:20:30.123456Z", "20240302T102030+0100" and the like: a date,
// optionally followed by "T" or a blank and hours with optional minutes, seconds and a fraction ("." or ","), and an
// optional zone ("Z" or an offset). Nothing when the text is none of these or names no real date or time.
std::optional<PrintDateTime> parseIsoDateTime(QStringView text);

// "2024-03-02 10:20:30.000", with three more digits for the microseconds when they are not zero and "Z" when the
// date is in UTC.
QString standardDateTimeText(const PrintDateTime& dateTime);
