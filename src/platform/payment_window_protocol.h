#pragma once

// The line protocol between the terminal and its payment window process. The window writes one
// line per event on its standard output; the terminal writes one line per command on the
// window's standard input. Addresses travel fully percent-encoded, so a line never holds a blank
// or a line break. The page address goes over the pipe and never on the command line, where
// every local user could read its "pos_keys" in the process list.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace paymentwindow {

enum class LineKind {
    Opened, // window -> terminal: the window is on screen
    Url, // window -> terminal: the window is asked to load `url`
    Closed, // window -> terminal: the window has closed
    Load, // terminal -> window: load `url`
    Close, // terminal -> window: close the window
    Unknown,
};

struct Line
{
    LineKind kind = LineKind::Unknown;
    QUrl url;
};

// One line with its line break.
QByteArray openedLine();
QByteArray urlLine(const QUrl& url);
QByteArray closedLine();
QByteArray loadLine(const QUrl& url);
QByteArray closeLine();

// Reads one line, with or without its line break. Anything unexpected, an invalid address
// included, is Unknown.
Line parseLine(QByteArrayView line);

// The title bar the window is made with, given on its command line. A height of 0 makes a window
// without a title bar, all page.
struct TitleBar
{
    int height = 0;
    int topPadding = 0;
    friend bool operator==(const TitleBar&, const TitleBar&) = default;
};

// "--title-bar-height=<n>" and "--title-bar-top-padding=<n>".
QStringList titleBarArguments(const TitleBar& titleBar);
// Reads the title bar from the window's arguments, leaving every other argument (the engine's
// own) to its owner; an option that is absent is 0. A value that is not a whole number from 0
// up: nothing.
std::optional<TitleBar> parseTitleBarArguments(const QStringList& arguments);

} // namespace paymentwindow
