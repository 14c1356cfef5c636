#pragma once

// One request to the merchant server's point-of-sale API: its method, endpoint and
// parameters in the order the operation lists them, and how they go on the wire.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

// Key-value pairs in the order they are sent. Never a map: the server and our tests
// read the order.
using ParamPairs = QList<std::pair<QString, QString>>;

struct ApiRequest
{
    enum class Method { Get, Post };

    Method method = Method::Post;
    // The endpoint under "/pos/api", with its leading slash: "/login".
    QString path;
    ParamPairs query;
    // Posted as an url-encoded form when present; a POST without it has no body.
    std::optional<ParamPairs> form;

    QByteArray methodName() const
    {
        return method == Method::Get ? QByteArrayLiteral("GET") : QByteArrayLiteral("POST");
    }
};

// The content type of every form body.
inline constexpr char formContentType[] = "application/x-www-form-urlencoded; charset=utf-8";

// UTF-8, with every byte but A-Z a-z 0-9 - . _ ~ as %XX: "+", "&", "=", "#" and "%"
// included, which QUrlQuery would leave raw and the server would misread.
QByteArray percentEncoded(const QString& text);

// "k=v&k=v" with keys and values percent-encoded; a blank is %20.
QByteArray encodedQuery(const ParamPairs& pairs);

// The form body: as the query, except that a blank is "+".
QByteArray encodedForm(const ParamPairs& pairs);

// The server authority taken from the base url: a host with an optional ":" and port,
// nothing else. A base url that holds a scheme, a path, user info, blanks or anything
// that would move the request to another host gives an invalid url, so no request goes
// out to a host the base url does not plainly name.
QUrl serverUrl(const QString& baseUrl, const QString& path);

// "https://" + base url + "/pos/api" + path, with the encoded query; invalid when the
// base url is not a plain authority (see serverUrl).
QUrl requestUrl(const QString& baseUrl, const ApiRequest& request);
