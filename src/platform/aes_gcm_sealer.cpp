/*
 * Encrypts texts into a prefixed base64 form and back with AES-256-GCM through OpenSSL's EVP
 * calls. Sealing lays nonce, ciphertext and tag out in one buffer; unsealing cuts that buffer at
 * the same offsets and gives out text only after the tag has been verified. Both feed the prefix
 * in as associated data, and both clear their UTF-8 working copy of the text before they return.
 */
#include "platform/aes_gcm_sealer.h"

#include <QLatin1StringView>
#include <QStringDecoder>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

using namespace Qt::StringLiterals;

namespace {

// This is GCM's default nonce length in OpenSSL, so no call sets it; another size would need one
// in both directions.
constexpr int nonceSize = 12;
constexpr int tagSize = 16;
constexpr auto prefix = "qs1:"_L1;

// The version prefix is bound into the tag, so a value cannot be passed off as another format.
const unsigned char* associatedData()
{
    return reinterpret_cast<const unsigned char*>(prefix.data());
}

unsigned char* bytes(QByteArray& a)
{
    return reinterpret_cast<unsigned char*>(a.data());
}

// constData() keeps a shared array from being copied just to be read.
const unsigned char* bytes(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}

struct CipherContext
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// OPENSSL_cleanse is not optimised away as a plain memset before a release can be. data() detaches
// a shared array, so this clears the real bytes only when the array is the sole owner of its
// buffer.
void wipe(QByteArray& a)
{
    if (!a.isEmpty())
        OPENSSL_cleanse(a.data(), size_t(a.size()));
}

} // namespace

std::unique_ptr<AesGcmSealer> AesGcmSealer::fromKey(const QByteArray& key)
{
    if (key.size() != keySize)
        return nullptr;
    return std::unique_ptr<AesGcmSealer>(new AesGcmSealer(key));
}

void AesGcmSealer::prepareCipher()
{
    {
        // The block frees the context before the thread's library state is released below.
        const CipherContext c;
        if (c.ctx)
            (void)EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    }
    // The library keeps state per thread (its error queue) until the thread ends, and a pool
    // thread can still be waiting for work when the library cleans up at exit; what was released
    // here is made again should this thread use the library later.
    OPENSSL_thread_stop();
}

QByteArray AesGcmSealer::generateKey()
{
    QByteArray key(keySize, '\0');
    // On failure the empty array is refused by fromKey, whose size check it cannot pass.
    if (RAND_bytes(bytes(key), int(keySize)) != 1)
        return {};
    return key;
}

AesGcmSealer::AesGcmSealer(const QByteArray& key)
    : m_key(key)
{
    // Without a buffer of its own, the wipe in the destructor could detach and clear a fresh copy
    // instead of the key.
    m_key.detach();
}

AesGcmSealer::~AesGcmSealer()
{
    wipe(m_key);
}

std::optional<QString> AesGcmSealer::seal(const QString& clearText) const
{
    QByteArray plain = clearText.toUtf8();
    // GCM adds no padding: 5 bytes of UTF-8 make 12 + 5 + 16 = 33 bytes, which is 44 base64
    // characters, 48 with the prefix.
    QByteArray out(nonceSize + plain.size() + tagSize, '\0');
    unsigned char* nonce = bytes(out);
    unsigned char* cipher = nonce + nonceSize;
    unsigned char* tag = cipher + plain.size();

    bool ok = RAND_bytes(nonce, nonceSize) == 1;
    CipherContext c;
    int len = 0;
    // The order matters: cipher, then key and nonce, then associated data (null output), then the
    // text; the tag can be fetched only after the final call.
    ok = ok && c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, bytes(m_key), nonce) == 1
        && EVP_EncryptUpdate(c.ctx, nullptr, &len, associatedData(), int(prefix.size())) == 1
        && EVP_EncryptUpdate(c.ctx, cipher, &len, bytes(plain), int(plain.size())) == 1
        && EVP_EncryptFinal_ex(c.ctx, cipher + len, &len) == 1
        && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, tagSize, tag) == 1;
    wipe(plain);
    if (!ok)
        return std::nullopt;
    return prefix + QString::fromLatin1(out.toBase64());
}

std::optional<QString> AesGcmSealer::unseal(const QString& sealedText) const
{
    if (!sealedText.startsWith(prefix))
        return std::nullopt;
    // Characters outside Latin-1 become "?", which is not base64, so they abort the decoding too.
    const auto decoded = QByteArray::fromBase64Encoding(
        sealedText.sliced(prefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The smallest input that passes is 28 bytes, the nonce and tag of an empty text.
    if (!decoded || decoded.decoded.size() < nonceSize + tagSize)
        return std::nullopt;
    const QByteArray& in = decoded.decoded;
    const qsizetype cipherSize = in.size() - nonceSize - tagSize;
    const unsigned char* nonce = bytes(in);
    const unsigned char* cipher = nonce + nonceSize;
    // OpenSSL takes the expected tag through a non-const pointer but does not change it.
    QByteArray tag = in.sliced(nonceSize + cipherSize);

    QByteArray plain(cipherSize, '\0');
    CipherContext c;
    int len = 0;
    const bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, bytes(m_key), nonce) == 1
        && EVP_DecryptUpdate(c.ctx, nullptr, &len, associatedData(), int(prefix.size())) == 1
        && EVP_DecryptUpdate(c.ctx, bytes(plain), &len, cipher, int(cipherSize)) == 1
        && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(c.ctx, bytes(plain) + len, &len) == 1;
    // The text is decrypted before the final call checks the tag, so after a failure plain may
    // hold unverified bytes, which must not get out.
    if (!ok) {
        wipe(plain);
        return std::nullopt;
    }
    QStringDecoder toUtf16(QStringDecoder::Utf8);
    QString text = toUtf16(plain);
    wipe(plain);
    if (toUtf16.hasError())
        return std::nullopt;
    return text;
}
