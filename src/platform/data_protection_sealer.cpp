/*
 * Turns text into a "dp1:" string through DPAPI and back, in Windows builds only. seal() goes from
 * UTF-8 through the protected blob to base64, and unseal() undoes those steps in reverse. Both
 * give nothing when a step they check fails.
 */
#include "platform/data_protection_sealer.h"

#ifdef Q_OS_WIN

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringDecoder>

#include <dpapi.h>
#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

constexpr auto prefix = "dp1:"_L1;

// DPAPI allocates its output and leaves the caller to release it with LocalFree. The destructor
// wipes it first, on early returns too.
struct LocalBuffer
{
    DATA_BLOB blob {0, nullptr};
    ~LocalBuffer()
    {
        if (blob.pbData) {
            SecureZeroMemory(blob.pbData, blob.cbData);
            LocalFree(blob.pbData);
        }
    }
};

// The blob borrows the array's storage, so the array must outlive it and keep its size.
DATA_BLOB blobOf(QByteArray& bytes)
{
    return DATA_BLOB {DWORD(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
}

} // namespace

std::optional<QString> DataProtectionSealer::seal(const QString& clearText) const
{
    QByteArray plain = clearText.toUtf8();
    DATA_BLOB in = blobOf(plain);
    LocalBuffer out;
    const bool ok = CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob);
    // Comes before the result check so that a failed call wipes the UTF-8 copy too.
    SecureZeroMemory(plain.data(), size_t(plain.size()));
    if (!ok)
        return std::nullopt;
    const QByteArray sealed(reinterpret_cast<const char*>(out.blob.pbData), qsizetype(out.blob.cbData));
    return prefix + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> DataProtectionSealer::unseal(const QString& sealedText) const
{
    if (!sealedText.startsWith(prefix))
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(
        sealedText.sliced(prefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    DATA_BLOB in = blobOf(decoded.decoded);
    LocalBuffer out;
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
        return std::nullopt;
    QStringDecoder toUtf16(QStringDecoder::Utf8);
    // Decoding happens on conversion to QString, so hasError() means something only after this
    // line.
    QString text = toUtf16(QByteArrayView(reinterpret_cast<const char*>(out.blob.pbData), qsizetype(out.blob.cbData)));
    if (toUtf16.hasError())
        return std::nullopt;
    return text;
}

#endif
