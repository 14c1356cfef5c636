#pragma once

// A secret carried in a route's fields (the merchant key a login page signs in with). Its value
// has no text form, so a route written to the log shows the field empty, never the secret.

#include <QMetaType>
#include <QString>

struct SecretText
{
    QString text;
    friend bool operator==(const SecretText&, const SecretText&) = default;
};
Q_DECLARE_METATYPE(SecretText)
