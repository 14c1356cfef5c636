#pragma once

// Windows: seals with the current user's data protection (DPAPI), which keeps its secret for
// the signed-in account. A sealed text is "dp1:" + base64 of the protected blob.

#include "platform/sealer.h"

#ifdef Q_OS_WIN

class DataProtectionSealer final : public Sealer
{
public:
    std::optional<QString> seal(const QString& clearText) const override;
    std::optional<QString> unseal(const QString& sealedText) const override;
};

#endif
