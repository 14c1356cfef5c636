#pragma once

// The server authority every request goes to (a host with an optional ":" and port),
// application-wide: start-up sets it from the saved base url, the merchant-key pages
// when the user saves, and every request reads it when it is sent.

#include <QString>

QString currentBaseUrl();
void setCurrentBaseUrl(const QString& baseUrl);
