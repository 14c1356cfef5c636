/*
 * Turns key-value pairs into encoded query or form bytes and builds https urls from a base url and
 * a path. Both encoders share one joining loop, while requestUrl relies on serverUrl, which
 * screens the base url's characters before QUrl parses it. A refused input comes back as an empty
 * QUrl, so callers must test isValid().
 */
#include "net/api_request.h"

using namespace Qt::StringLiterals;

QByteArray percentEncoded(const QString& text)
{
    return QUrl::toPercentEncoding(text);
}

namespace {

QByteArray joinPairs(const ParamPairs& pairs, bool blankAsPlus)
{
    QByteArray out;
    for (const auto& [key, value] : pairs) {
        // Each pair adds at least "=", so a blank first pair still counts: ("", "") then ("a",
        // "1") gives "=&a=1".
        if (!out.isEmpty())
            out += '&';
        if (blankAsPlus) {
            // A blank left out of the encoding is the only raw blank; every other byte
            // outside the unreserved set, "+" included, is already %XX.
            out += QUrl::toPercentEncoding(key, " ").replace(' ', '+');
            out += '=';
            out += QUrl::toPercentEncoding(value, " ").replace(' ', '+');
        } else {
            out += percentEncoded(key);
            out += '=';
            out += percentEncoded(value);
        }
    }
    return out;
}

bool isPlainAuthority(const QString& baseUrl)
{
    if (baseUrl.isEmpty())
        return false;
    for (const QChar c : baseUrl) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
        // A colon passes, leaving the port to setAuthority's strict parse.
        if (c == u'/' || c == u'\\' || c == u'?' || c == u'#' || c == u'@')
            return false;
    }
    return true;
}

} // namespace

QByteArray encodedQuery(const ParamPairs& pairs)
{
    return joinPairs(pairs, false);
}

QByteArray encodedForm(const ParamPairs& pairs)
{
    return joinPairs(pairs, true);
}

QUrl serverUrl(const QString& baseUrl, const QString& path)
{
    if (!isPlainAuthority(baseUrl))
        return {};
    QUrl url;
    url.setScheme(u"https"_s);
    url.setAuthority(baseUrl, QUrl::StrictMode);
    // ":443" passes the character screen yet names no host.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return {};
    url.setPath(path, QUrl::StrictMode);
    // The strict path parse can invalidate a url that was valid above.
    if (!url.isValid())
        return {};
    return url;
}

QUrl requestUrl(const QString& baseUrl, const ApiRequest& request)
{
    QUrl url = serverUrl(baseUrl, u"/pos/api"_s + request.path);
    if (!url.isValid())
        return {};
    if (!request.query.isEmpty())
        url.setQuery(QString::fromLatin1(encodedQuery(request.query)), QUrl::StrictMode);
    return url;
}
