/*
 * Parses ISO 8601 texts with a cursor and prints them in one fixed form. parseIsoDateTime() walks
 * `pos` from left to right through date, time and zone, and the helpers move it past what they
 * accept. Each stage must leave the cursor on something the next one knows; text left over at the
 * end makes the whole parse fail. standardDateTimeText() puts the parts together again.
 */
#include "printing/print_date.h"

using namespace Qt::StringLiterals;

namespace {

// Reads a fixed number of digits at `pos`, moving past them.
std::optional<int> digits(QStringView text, qsizetype& pos, int count)
{
    // Checked before reading, so a short text fails without an index past its end.
    if (pos + count > text.size())
        return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    pos += count;
    return value;
}

bool skip(QStringView text, qsizetype& pos, QChar c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// The ":" between time fields must be used throughout or not at all.
std::optional<int> timeField(QStringView text, qsizetype& pos, bool extended)
{
    if (extended && !skip(text, pos, u':'))
        return std::nullopt;
    return digits(text, pos, 2);
}

bool atTimeField(QStringView text, qsizetype pos, bool extended)
{
    // Only looks, without moving the cursor: false means the time ends here, which is allowed,
    // while a field that begins and then fails spoils the whole text.
    if (extended)
        return pos < text.size() && text[pos] == u':';
    return pos < text.size() && text[pos].isDigit();
}

} // namespace

PrintDateTime PrintDateTime::local(const QDateTime& moment)
{
    const QDateTime local = moment.toLocalTime();
    return PrintDateTime {local.date(), local.time(), 0, false};
}

std::optional<PrintDateTime> parseIsoDateTime(QStringView text)
{
    qsizetype pos = 0;
    const std::optional<int> year = digits(text, pos, 4);
    if (!year)
        return std::nullopt;
    const bool extendedDate = skip(text, pos, u'-');
    const std::optional<int> month = digits(text, pos, 2);
    if (!month || (extendedDate && !skip(text, pos, u'-')))
        return std::nullopt;
    const std::optional<int> day = digits(text, pos, 2);
    // value_or(0) keeps the construction defined when the day is missing; QDate takes a month or
    // day of 0 as invalid.
    const QDate date(*year, month.value_or(0), day.value_or(0));
    if (!day || !date.isValid())
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, microseconds = 0;
    if (pos < text.size() && (text[pos] == u'T' || text[pos] == u't' || text[pos] == u' ')) {
        ++pos;
        const std::optional<int> h = digits(text, pos, 2);
        if (!h)
            return std::nullopt;
        hour = *h;
        const bool extendedTime = pos < text.size() && text[pos] == u':';
        if (atTimeField(text, pos, extendedTime)) {
            const std::optional<int> m = timeField(text, pos, extendedTime);
            if (!m)
                return std::nullopt;
            minute = *m;
            if (atTimeField(text, pos, extendedTime)) {
                const std::optional<int> s = timeField(text, pos, extendedTime);
                if (!s)
                    return std::nullopt;
                second = *s;
                if (skip(text, pos, u'.') || skip(text, pos, u',')) {
                    // Digits past the microsecond are dropped.
                    int count = 0;
                    while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 0x80) {
                        if (count < 6)
                            microseconds = microseconds * 10 + (text[pos].unicode() - u'0');
                        ++count;
                        ++pos;
                    }
                    if (count == 0)
                        return std::nullopt;
                    // Scales a short fraction to microseconds: ".5" reads 5 and is multiplied by
                    // ten five times, giving 500000.
                    for (int i = count; i < 6; ++i)
                        microseconds *= 10;
                }
            }
        }
    }
    // QTime holds milliseconds, so 123456 becomes 123 here and the remaining 456 goes to
    // `microsecond` below.
    const QTime time(hour, minute, second, microseconds / 1000);
    if (!time.isValid())
        return std::nullopt;

    PrintDateTime result {date, time, microseconds % 1000, false};
    if (pos == text.size())
        return result;

    // A zone, optionally after one blank.
    if (text[pos] == u' ' && pos + 1 < text.size())
        ++pos;
    if (text[pos] == u'Z' || text[pos] == u'z') {
        ++pos;
        result.utc = true;
        return pos == text.size() ? std::optional(result) : std::nullopt;
    }
    if (text[pos] != u'+' && text[pos] != u'-')
        return std::nullopt;
    const int sign = text[pos] == u'-' ? -1 : 1;
    ++pos;
    const std::optional<int> offsetHours = digits(text, pos, 2);
    if (!offsetHours)
        return std::nullopt;
    int offsetMinutes = 0;
    // "+01", "+0100" and "+01:00" are all taken, whichever form the time itself used.
    if (pos < text.size()) {
        skip(text, pos, u':');
        const std::optional<int> m = digits(text, pos, 2);
        if (!m)
            return std::nullopt;
        offsetMinutes = *m;
    }
    if (pos != text.size() || *offsetHours > 23 || offsetMinutes > 59)
        return std::nullopt;
    // The given time minus its offset is UTC: 00:30 at +01:00 becomes 23:30 of the day before,
    // which is why the date is taken from the result too. Offsets are whole minutes and leave the
    // microseconds untouched.
    const QDateTime inUtc = QDateTime(date, time, Qt::UTC).addSecs(-sign * (*offsetHours * 3600 + offsetMinutes * 60));
    result.date = inUtc.date();
    result.time = inUtc.time();
    result.utc = true;
    return result;
}

QString standardDateTimeText(const PrintDateTime& dateTime)
{
    QString text = dateTime.date.toString(u"yyyy-MM-dd") + u' ' + dateTime.time.toString(u"HH:mm:ss.zzz");
    // Padded to three digits so that it continues the milliseconds: 123 and 7 print as ".123007".
    if (dateTime.microsecond != 0)
        text += u"%1"_s.arg(dateTime.microsecond, 3, 10, QChar(u'0'));
    if (dateTime.utc)
        text += u'Z';
    return text;
}
