/*
 * Tests the MD5 digest class against the standard test vectors and against OpenSSL's MD5, which
 * this file computes on its own. GetPlainDigest gives the MD5 of the bytes fed through Update or
 * UpdateString. GetSignature adds the digest salt and, when SetKey received a non-blank key, the
 * key bytes before finishing. The helpers turn each result into a std::string, so it compares
 * directly with hex text.
 */
#include "LibUnstructQelm/WqODigitalSignature.h"
#include "LibUnstructQelm/WqOQelmDigestKeys.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

namespace wq_o_digital_signature_test {

namespace {

std::string ascii(WqString s)
{
    // GetAscii may give null, and mapping that to an empty string keeps the std::string
    // construction and EXPECT_EQ well defined.
    const char* a = s.GetAscii();
    return a ? a : "";
}

// An independent MD5 (OpenSSL) of bytes, as 32 upper-case hexadecimal digits.
std::string opensslMd5(const std::string& bytes)
{
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    // n receives the digest length, 16 for MD5, so the loop emits 32 hex digits.
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_md5(), nullptr);
    std::string out;
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned i = 0; i < n; ++i) {
        out += hex[d[i] >> 4];
        out += hex[d[i] & 15];
    }
    return out;
}

} // namespace

TEST(WqODigitalSignature, Rfc1321TestSuite)
{
    const struct {
        const char* input;
        const char* digest;
    } vectors[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& v : vectors) {
        WqODigitalSignature whole;
        whole.Update(v.input, static_cast<unsigned>(std::strlen(v.input)));
        EXPECT_EQ(ascii(whole.GetPlainDigest()), v.digest) << v.input;
        // Fed byte by byte the digest is the same.
        WqODigitalSignature pieces;
        // Single-byte updates make every 64-byte MD5 block build up across calls, and the
        // 80-character input crosses a block boundary this way.
        for (const char* p = v.input; *p; ++p)
            pieces.Update(p, 1);
        EXPECT_EQ(ascii(pieces.GetPlainDigest()), v.digest) << v.input;
    }
}

TEST(WqODigitalSignature, SignatureIsMd5OfDataSaltAndKey)
{
    const std::string salt = QELM_DIGEST_SALT;
    // A salt of any other length fails here, before any digest comparison runs.
    ASSERT_EQ(salt.size(), 47u);
    std::string data;
    for (int i = 0; i < 100000; ++i)
        data += static_cast<char>(i * 31 + i / 7);
    const struct {
        const wchar_t* key;
        std::string fed;  // key bytes expected after the salt
    } cases[] = {
        {L"", ""},
        {L" \t\r\n", ""},  // blank: no key
        {L"Quendor.Qelm.Writer1", "Quendor.Qelm.Writer1"},
        {L" padded key ", " padded key "},
    };
    for (const auto& c : cases) {
        WqODigitalSignature sig;
        sig.SetKey(WqString(c.key));
        sig.Update(data.data(), 1000);
        // The first update of 1000 bytes ends 40 bytes into the 16th block (1000 = 15*64 + 40), so
        // the second update must continue a partial block.
        sig.Update(data.data() + 1000, static_cast<unsigned>(data.size() - 1000));
        const std::string got = ascii(sig.GetSignature());
        // The blank key adds no bytes, while the padded key is fed with its spaces kept.
        EXPECT_EQ(got, opensslMd5(data + salt + c.fed));
        EXPECT_EQ(got.size(), 32u);
        EXPECT_EQ(got.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    }
    // Nothing fed: the salt alone (an archive without case or database entries).
    WqODigitalSignature empty;
    EXPECT_EQ(ascii(empty.GetSignature()), opensslMd5(salt));
}

TEST(WqODigitalSignature, UpdateStringFeedsOneBytePerCharacter)
{
    WqODigitalSignature a, b;
    // Each wide character becomes one byte, so this ASCII path digests the same as its char bytes
    // without the terminator.
    a.UpdateString(WqString(L"Database001\\Nodes.xml"));
    const char bytes[] = "Database001\\Nodes.xml";
    b.Update(bytes, sizeof bytes - 1);
    EXPECT_EQ(ascii(a.GetPlainDigest()), ascii(b.GetPlainDigest()));
}

} // namespace wq_o_digital_signature_test
