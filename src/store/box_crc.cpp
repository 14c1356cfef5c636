#include "store/box_adapter.h"

#include <zlib.h>

#include <array>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define QUENDRY_BOX_CRC_CLMUL 1
#endif

namespace {

quint32 zlibCrc32(quint32 crc, const char* data, qsizetype size)
{
    return static_cast<quint32>(crc32_z(crc, reinterpret_cast<const Bytef*>(data), static_cast<size_t>(size)));
}

#ifdef QUENDRY_BOX_CRC_CLMUL

// Checking every frame's CRC is a good part of an open, and zlib's table-driven CRC is
// several times slower than folding 64 bytes at a time with carry-less multiplication
// (Intel's "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ"). The constants
// are the folding and Barrett constants of the reflected IEEE polynomial.
#define QUENDRY_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

QUENDRY_CLMUL_TARGET inline __m128i load(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x times the two constants in k, one per half.
QUENDRY_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

// register is the CRC register (not inverted); size is at least 64 and a multiple of 16.
QUENDRY_CLMUL_TARGET quint32 foldCrc32(quint32 register_, const char* data, qsizetype size)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i x1 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(register_)));
    __m128i x2 = load(data + 16);
    __m128i x3 = load(data + 32);
    __m128i x4 = load(data + 48);
    data += 64;
    size -= 64;
    for (; size >= 64; data += 64, size -= 64) {
        x1 = _mm_xor_si128(fold(x1, k1k2), load(data));
        x2 = _mm_xor_si128(fold(x2, k1k2), load(data + 16));
        x3 = _mm_xor_si128(fold(x3, k1k2), load(data + 32));
        x4 = _mm_xor_si128(fold(x4, k1k2), load(data + 48));
    }
    x1 = _mm_xor_si128(fold(x1, k3k4), x2);
    x1 = _mm_xor_si128(fold(x1, k3k4), x3);
    x1 = _mm_xor_si128(fold(x1, k3k4), x4);
    for (; size >= 16; data += 16, size -= 16)
        x1 = _mm_xor_si128(fold(x1, k3k4), load(data));

    // 128 bits to 64, then to 32, then the Barrett reduction to the CRC.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    return static_cast<quint32>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

// The last few bytes after the folded ones, a byte at a time: cheaper than a call into zlib
// for at most 15 bytes.
constexpr std::array<quint32, 256> byteTable = [] {
    std::array<quint32, 256> table {};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}();

quint32 crcBytes(quint32 register_, const char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        register_ = byteTable[(register_ ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (register_ >> 8);
    return register_;
}

bool canFold()
{
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}

#endif

} // namespace

quint32 boxCrc32(const char* data, qsizetype size)
{
#ifdef QUENDRY_BOX_CRC_CLMUL
    if (size >= 64 && canFold()) {
        const qsizetype folded = size & ~qsizetype {15};
        return ~crcBytes(foldCrc32(~quint32 {0}, data, folded), data + folded, size - folded);
    }
#endif
    return zlibCrc32(0, data, size);
}
