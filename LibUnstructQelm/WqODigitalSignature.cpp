/*
 * Computes an MD5 digest incrementally and renders it as 32 upper-case hexadecimal digits. Update
 * splits input into 64-byte blocks: a partial block waits in m_buffer, each full block goes
 * through Transform into the four words of m_state, and m_bitCount holds the total length, from
 * which the waiting byte count is derived. Start runs lazily on the first Update or Finish. Finish
 * pads, appends the bit length and reads out m_state; GetSignature first feeds the fixed salt and
 * the optional key, GetPlainDigest does not, and both render through Text into m_text.
 */
#include "LibUnstructQelm/WqODigitalSignature.h"

#include <cstring>
#include <vector>

#include "LibUnstructQelm/WqOQelmDigestKeys.h"

namespace {

// Every kShift value lies between 4 and 23, so both shift counts stay within 1..31.
inline std::uint32_t rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

// Per-round shift amounts and sine-derived constants of RFC 1321.
const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
const std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// The vector holds n + 1 zeros so GetAsciiString's terminator fits, then the terminator is
// dropped; a null or empty text leaves it empty and feeds nothing.
void narrowBytes(const WqString& text, std::vector<char>* out)
{
    const int n = text.GetLengthConst();
    // GetAsciiString also writes a terminator after n bytes.
    out->assign(static_cast<size_t>(n > 0 ? n : 0) + 1, 0);
    if (n > 0)
        text.GetAsciiString(out->data(), n);
    out->pop_back();
}

} // namespace

// Arrays are zeroed; the MD5 registers are loaded only by Start, on first use.
WqODigitalSignature::WqODigitalSignature()
{
    std::memset(m_state, 0, sizeof m_state);
    std::memset(m_buffer, 0, sizeof m_buffer);
    std::memset(m_text, 0, sizeof m_text);
}

WqODigitalSignature::~WqODigitalSignature() = default;

void WqODigitalSignature::SetKey(const WqString& key) { m_key = key; }

// RFC 1321 initial register values; the bit count restarts at zero.
void WqODigitalSignature::Start()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    m_bitCount = 0;
    m_initialised = true;
}

void WqODigitalSignature::Transform(const unsigned char block[64])
{
    // Words are read little-endian byte by byte, so the digest is the same on every host.
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t(block[4 * i]) | (std::uint32_t(block[4 * i + 1]) << 8) |
               (std::uint32_t(block[4 * i + 2]) << 16) | (std::uint32_t(block[4 * i + 3]) << 24);
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    // Four rounds of 16 steps, each round with its own mixing function and order of message words;
    // step 17, for example, uses word (5 * 17 + 1) % 16 = 6. After each step a takes d, d takes c,
    // c takes b, and b gets the new value.
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const std::uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kSine[i] + w[g], kShift[i]);
        a = t;
    }
    // The block's result is added to the running state, not stored over it.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void WqODigitalSignature::Update(const void* data, unsigned length)
{
    if (!m_initialised)
        Start();
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // Waiting bytes are the total byte count modulo 64, read before the count grows; the count
    // wraps modulo 2^64 bits.
    size_t have = static_cast<size_t>((m_bitCount >> 3) & 63);
    m_bitCount += std::uint64_t(length) << 3;
    size_t n = length;
    // A partial block is completed first: with 10 bytes waiting and 100 fed, 54 fill it and are
    // transformed, and the remaining 46 wait at the start of m_buffer.
    if (have) {
        const size_t take = n < 64 - have ? n : 64 - have;
        std::memcpy(m_buffer + have, p, take);
        have += take;
        p += take;
        n -= take;
        if (have < 64)
            return;
        Transform(m_buffer);
    }
    for (; n >= 64; n -= 64, p += 64)
        Transform(p);
    if (n)
        std::memcpy(m_buffer, p, n);
}

void WqODigitalSignature::UpdateString(const WqString& text)
{
    std::vector<char> bytes;
    narrowBytes(text, &bytes);
    Update(bytes.data(), static_cast<unsigned>(bytes.size()));
}

void WqODigitalSignature::Finish(unsigned char digest[16])
{
    if (!m_initialised)
        Start();
    // The length is captured before padding, because the padding Updates raise m_bitCount.
    unsigned char length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<unsigned char>(m_bitCount >> (8 * i));
    static const unsigned char pad[64] = {0x80};
    const size_t have = static_cast<size_t>((m_bitCount >> 3) & 63);
    // Padding is 0x80 then zeros up to 56 bytes modulo 64: with 55 waiting 1 byte is added, with
    // 56 waiting 64, so the 8 length bytes always complete a block.
    Update(pad, static_cast<unsigned>(have < 56 ? 56 - have : 120 - have));
    Update(length, 8);
    // Each state word is written low byte first.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            digest[4 * i + k] = static_cast<unsigned char>(m_state[i] >> (8 * k));
}

WqString WqODigitalSignature::GetSignature()
{
    // The salt goes in without its final character (sizeof - 1), then the key only when it is not
    // blank.
    Update(QELM_DIGEST_SALT, sizeof(QELM_DIGEST_SALT) - 1);
    if (!m_key.IsBlank())
        UpdateString(m_key);
    unsigned char digest[16];
    Finish(digest);
    return Text(digest);
}

WqString WqODigitalSignature::GetPlainDigest()
{
    unsigned char digest[16];
    Finish(digest);
    return Text(digest);
}

WqString WqODigitalSignature::Text(const unsigned char digest[16])
{
    static const char hex[] = "0123456789ABCDEF";
    // High nibble first: byte 0x3A becomes '3' then 'A'.
    for (int i = 0; i < 16; ++i) {
        m_text[2 * i] = hex[digest[i] >> 4];
        m_text[2 * i + 1] = hex[digest[i] & 15];
    }
    m_text[32] = 0;
    return WqString(m_text);
}
