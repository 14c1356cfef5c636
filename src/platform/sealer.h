#pragma once

// Seals short secrets (the merchant key, the user's pos_key) before they are stored, with a
// secret the operating system keeps for the signed-in account. LocalDatabase holds one and
// calls it synchronously; SealingKeyLoader supplies the implementation at start-up.

#include <QString>

#include <optional>

class Sealer
{
public:
    virtual ~Sealer() = default;

    // The sealed form of the clear text, as text; nothing when sealing is not possible.
    virtual std::optional<QString> seal(const QString& clearText) const = 0;
    // The clear text of a sealed value; nothing when it cannot be unsealed (another key,
    // damaged, or not a sealed value at all).
    virtual std::optional<QString> unseal(const QString& sealedText) const = 0;
};
