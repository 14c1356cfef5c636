#pragma once

// What the request layer writes to the debug log: request addresses and bodies with
// every secret masked, so no log line carries a password, a token or a merchant key.

#include "net/api_request.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// The mask that stands in for a secret value.
inline constexpr char16_t redactedMark[] = u"***";

// Whether a query, form or JSON key names a secret: the merchant and user keys
// (`pos_keys`, `pos_key`), passwords, tokens, verification codes and the like.
bool isSecretKey(QStringView key);

// The pairs as they go on the wire, with the value of every secret key masked.
QString redactedPairs(const ParamPairs& pairs);

// "POST https://host/pos/api/path?query" with the secret values masked.
QString redactedRequestLine(const QString& baseUrl, const ApiRequest& request);

// A reply or request body for the log: JSON with the value of every secret member
// masked (at any depth), cut after a few thousand characters; a body that is not JSON
// is given by its size only, since nothing in it can be masked reliably.
QString redactedBodyForLog(const QByteArray& body);
