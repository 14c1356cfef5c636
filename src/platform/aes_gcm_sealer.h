#pragma once

// Seals texts with AES-256-GCM under a 256-bit key that the operating system keeps for the
// user (see SealingKeyLoader). A sealed text is "qs1:" + base64(nonce | ciphertext | tag),
// with a fresh random nonce per seal, so equal secrets never seal alike.

#include "platform/sealer.h"

#include <QByteArray>

#include <memory>

class AesGcmSealer final : public Sealer
{
public:
    static constexpr qsizetype keySize = 32;

    // A sealer for the key, or null when the key is not 32 bytes.
    static std::unique_ptr<AesGcmSealer> fromKey(const QByteArray& key);
    // 32 bytes from the system's random source; empty when it fails.
    static QByteArray generateKey();
    // The cipher library reads its configuration and loads its providers at the first use of the
    // cipher, which takes milliseconds: a start can have that done beforehand, on a worker thread.
    // The state the library keeps for the calling thread is released at the end.
    static void prepareCipher();

    ~AesGcmSealer() override;
    AesGcmSealer(const AesGcmSealer&) = delete;
    AesGcmSealer& operator=(const AesGcmSealer&) = delete;

    std::optional<QString> seal(const QString& clearText) const override;
    std::optional<QString> unseal(const QString& sealedText) const override;

private:
    explicit AesGcmSealer(const QByteArray& key);

    QByteArray m_key;
};
