/*
 * Turns request addresses and bodies into log text with their secret values masked. Query pairs
 * and JSON members go through the same key test, so a part added to its list takes effect in both.
 * A body is parsed, masked in the tree and written out again as text, while a request line is put
 * together from parts and masks its query on the way.
 */
#include "net/log_redaction.h"

#include "model/json.h"

#include <array>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxLoggedBodyCharacters = 4000;

bool isSecretKey(std::string_view key)
{
    // The QString leads to the QStringView overload, so JSON keys and query keys share one list.
    return isSecretKey(QString::fromUtf8(key.data(), qsizetype(key.size())));
}

// A secret member is replaced whole, so an object or array under such a key goes with all its
// contents; other members and array elements are searched recursively.
void maskSecrets(boost::json::value& value)
{
    if (auto* object = value.if_object()) {
        for (auto& member : *object) {
            if (isSecretKey(std::string_view(member.key())))
                member.value() = "***";
            else
                maskSecrets(member.value());
        }
    } else if (auto* array = value.if_array()) {
        for (auto& element : *array)
            maskSecrets(element);
    }
}

} // namespace

// Matches a part anywhere in the key, whatever its case: "pos_keys" and "Access_Token" both count.
bool isSecretKey(QStringView key)
{
    static const std::array<QStringView, 7> secretParts = {
        u"pos_key",
        u"password",
        u"token",
        u"secret",
        u"verification_code",
        u"merchant_key",
        u"api_key",
    };
    const QString lowered = key.toString().toLower();
    for (const QStringView part : secretParts) {
        if (lowered.contains(part))
            return true;
    }
    return false;
}

// The pairs (page, 2) and (pos_key, abc) give "page=2&pos_key=***".
QString redactedPairs(const ParamPairs& pairs)
{
    QString line;
    for (const auto& [key, value] : pairs) {
        if (!line.isEmpty())
            line += u'&';
        line += QString::fromLatin1(percentEncoded(key)) + u'=';
        line += isSecretKey(key) ? QString::fromUtf16(redactedMark) : QString::fromLatin1(percentEncoded(value));
    }
    return line;
}

QString redactedRequestLine(const QString& baseUrl, const ApiRequest& request)
{
    // A base url that is not a plain host may hold user info, a password included.
    const QString authority = serverUrl(baseUrl, QString()).isValid() ? baseUrl : u"(not a plain host name)"_s;
    QString line
        = QString::fromLatin1(request.methodName()) + u" https://"_s + authority + u"/pos/api"_s + request.path;
    if (!request.query.isEmpty())
        line += u'?' + redactedPairs(request.query);
    return line;
}

QString redactedBodyForLog(const QByteArray& body)
{
    if (body.isEmpty())
        return u"(empty body)"_s;
    boost::json::value value;
    try {
        value = parseJson(body);
    } catch (const JsonReadError&) {
        return u"(body of %1 bytes, not JSON)"_s.arg(body.size());
    }
    // Masking needs the whole tree, so the cut comes after it: 4500 characters become the first
    // 4000 and "... (500 more characters)".
    maskSecrets(value);
    QString logged = jsonText(value);
    if (logged.size() > maxLoggedBodyCharacters) {
        const qsizetype rest = logged.size() - maxLoggedBodyCharacters;
        logged.truncate(maxLoggedBodyCharacters);
        logged += u"... (%1 more characters)"_s.arg(rest);
    }
    return logged;
}
