/*
 * Builds and reads the text lines exchanged with the payment window, and the two title bar options
 * of its command line. Writers and parseLine() share the same word constants, so both directions
 * stay in step when a word changes. The parsers keep no state and report bad input through their
 * result: an Unknown line or an empty optional.
 */
#include "platform/payment_window_protocol.h"

#include <algorithm>
#include <optional>

namespace paymentwindow {

namespace {

constexpr QByteArrayView openedWord = "opened";
// The trailing blank belongs to the word: it separates it from the address, and urlAfter() cuts
// off exactly this length.
constexpr QByteArrayView urlWord = "url ";
constexpr QByteArrayView closedWord = "closed";
constexpr QByteArrayView loadWord = "load ";
constexpr QByteArrayView closeWord = "close";

constexpr QStringView heightOption = u"--title-bar-height=";
constexpr QStringView topPaddingOption = u"--title-bar-top-padding=";

std::optional<int> parseSize(QStringView text)
{
    // Digits only: no sign, no blanks, no fraction.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    // Digits alone can still overflow: "2147483648" passes the check above but does not fit an
    // int, so it is refused here.
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QByteArray withUrl(QByteArrayView word, const QUrl& url)
{
    return word.toByteArray() + url.toEncoded(QUrl::FullyEncoded) + '\n';
}

std::optional<QUrl> urlAfter(QByteArrayView line, QByteArrayView word)
{
    if (!line.startsWith(word))
        return std::nullopt;
    const QUrl url = QUrl::fromEncoded(line.sliced(word.size()).toByteArray(), QUrl::StrictMode);
    // A bare "url " leaves an empty address, which is refused like a malformed one, so the line
    // becomes Unknown.
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

QByteArray openedLine()
{
    return openedWord.toByteArray() + '\n';
}

QByteArray urlLine(const QUrl& url)
{
    return withUrl(urlWord, url);
}

QByteArray closedLine()
{
    return closedWord.toByteArray() + '\n';
}

QByteArray loadLine(const QUrl& url)
{
    return withUrl(loadWord, url);
}

QByteArray closeLine()
{
    return closeWord.toByteArray() + '\n';
}

Line parseLine(QByteArrayView line)
{
    // The order matters: "opened\r\n" loses its "\n" first, which brings the "\r" to the end for
    // the next check.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    // Words without an address must match the whole line, so "close" and "closed" cannot be
    // confused and "opened now" is Unknown.
    if (line == openedWord)
        return {LineKind::Opened, {}};
    if (line == closedWord)
        return {LineKind::Closed, {}};
    if (line == closeWord)
        return {LineKind::Close, {}};
    if (const auto url = urlAfter(line, urlWord))
        return {LineKind::Url, *url};
    if (const auto url = urlAfter(line, loadWord))
        return {LineKind::Load, *url};
    return {};
}

QStringList titleBarArguments(const TitleBar& titleBar)
{
    return {heightOption.toString() + QString::number(titleBar.height),
        topPaddingOption.toString() + QString::number(titleBar.topPadding)};
}

std::optional<TitleBar> parseTitleBarArguments(const QStringList& arguments)
{
    TitleBar titleBar;
    for (const QString& argument : arguments) {
        int* field = nullptr;
        QStringView value;
        if (argument.startsWith(heightOption)) {
            field = &titleBar.height;
            value = QStringView(argument).sliced(heightOption.size());
        } else if (argument.startsWith(topPaddingOption)) {
            field = &titleBar.topPadding;
            value = QStringView(argument).sliced(topPaddingOption.size());
        } else {
            continue;
        }
        // One bad value, such as "--title-bar-height=" or "-1", discards the whole result. When an
        // option is repeated, the last value wins.
        const std::optional<int> size = parseSize(value);
        if (!size)
            return std::nullopt;
        *field = *size;
    }
    return titleBar;
}

} // namespace paymentwindow
