/*
 * Decides from the start arguments whether this run is a title bar: the marker and a whole-number
 * window id must both be there, otherwise the answer is nullopt.
 */
#include "app/start_arguments.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
std::optional<qint64> parseInteger(const QString& text)
{
    static const QRegularExpression integer(u"\\A[+-]?[0-9]+\\z"_s);
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    // The pattern sets no length limit: 9223372036854775808 matches, and only ok tells that it
    // overflows.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}
} // namespace

std::optional<TitleBarStart> parseTitleBarArgs(const QStringList& args)
{
    if (args.isEmpty() || args.first() != u"web_view_title_bar"_s || args.size() < 2)
        return std::nullopt;
    const auto windowId = parseInteger(args.at(1));
    if (!windowId)
        return std::nullopt;
    TitleBarStart start;
    start.windowId = *windowId;
    // An unreadable margin becomes 0 without refusing the start: "7", "x" gives window 7, margin
    // 0.
    if (args.size() >= 3)
        start.topMargin = parseInteger(args.at(2)).value_or(0);
    return start;
}
