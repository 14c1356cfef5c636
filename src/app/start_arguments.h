#pragma once

// A start of the executable can also be the title bar of the desktop web view window:
// "web_view_title_bar" <window id> [<top margin>]. Anything else starts the terminal.

#include <QStringList>

#include <optional>

struct TitleBarStart
{
    qint64 windowId = 0;
    qint64 topMargin = 0;
    friend bool operator==(const TitleBarStart&, const TitleBarStart&) = default;
};

// args: the start arguments without the program name. An integer is decimal digits with an
// optional sign and nothing else (no blanks, no fraction, no hexadecimal).
std::optional<TitleBarStart> parseTitleBarArgs(const QStringList& args);
