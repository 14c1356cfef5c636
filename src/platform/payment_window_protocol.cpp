#include "platform/payment_window_protocol.h"

#include <optional>

namespace paymentwindow {

namespace {

constexpr QByteArrayView openedWord = "opened";
constexpr QByteArrayView urlWord = "url ";
constexpr QByteArrayView closedWord = "closed";
constexpr QByteArrayView loadWord = "load ";
constexpr QByteArrayView closeWord = "close";

QByteArray withUrl(QByteArrayView word, const QUrl& url)
{
    return word.toByteArray() + url.toEncoded(QUrl::FullyEncoded) + '\n';
}

std::optional<QUrl> urlAfter(QByteArrayView line, QByteArrayView word)
{
    if (!line.startsWith(word))
        return std::nullopt;
    const QUrl url = QUrl::fromEncoded(line.sliced(word.size()).toByteArray(), QUrl::StrictMode);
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
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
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

} // namespace paymentwindow
