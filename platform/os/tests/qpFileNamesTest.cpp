/*
 * Checks two things about UTF-8 file names. First, that decoding a name's bytes into wide units
 * and encoding the units back gives the same bytes, including bytes that are not well-formed
 * UTF-8. Second, that the exists, readable and same-file queries take UTF-8 paths, using a fresh
 * folder that holds a non-ASCII file, a hard link to it and a second file.
 */
#include "platform/os/qpFileNames.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qp_file_names_test {

namespace {

// One case per name: decoding `bytes` must give exactly `units`, and encoding `units` must give
// `bytes` back.
struct RoundTripCase
{
    std::string bytes;
    std::wstring units;
};

TEST(QpFileNames, DecodesAndEncodesWithoutLoss)
{
    // For example, in "a\xE9z" the lone 0xE9 starts no complete sequence, so it decodes to 0xDC00
    // + 0xE9 = 0xDCE9, and encoding turns that unit back into the single byte.
    const RoundTripCase cases[] = {
        {"model.rst", L"model.rst"},
        {"mod\xC3\xA8le.rst", std::wstring{L'm', L'o', L'd', 0xE8, L'l', L'e', L'.', L'r', L's', L't'}},
        {"\xE2\x98\xBA", std::wstring{0x263A}},
        // Above 0xFFFF: a surrogate pair.
        {"\xF0\x9F\x98\x80", std::wstring{0xD83D, 0xDE00}},
        // Bytes outside well-formed UTF-8 are kept as escapes.
        {"a\xE9z", std::wstring{L'a', 0xDCE9, L'z'}},
        {"\xC3", std::wstring{0xDCC3}},
        {"\xC0\xAF", std::wstring{0xDCC0, 0xDCAF}},           // overlong '/'
        {"\xED\xA0\x80", std::wstring{0xDCED, 0xDCA0, 0xDC80}}, // an encoded surrogate
        {"\xFF\xFE", std::wstring{0xDCFF, 0xDCFE}},
    };
    for (const RoundTripCase& c : cases)
    {
        const std::wstring units = qplatform::decodeFileNameUtf8(c.bytes.c_str());
        EXPECT_EQ(units, c.units) << c.bytes;
        EXPECT_EQ(qplatform::encodeFileNameUtf8(units), c.bytes) << c.bytes;
    }
    EXPECT_TRUE(qplatform::decodeFileNameUtf8(nullptr).empty());
    // Every single byte and every pair of bytes comes back unchanged.
    for (int a = 1; a < 256; ++a)
    {
        for (int b = 0; b < 256; ++b)
        {
            // `a` starts at 1 because a zero first byte would end the C string at once. With `b` =
            // 0 the string is just `a`, so each single byte is covered as well as every pair.
            const char bytes[3] = {static_cast<char>(a), static_cast<char>(b), 0};
            ASSERT_EQ(qplatform::encodeFileNameUtf8(qplatform::decodeFileNameUtf8(bytes)), std::string(bytes));
        }
    }
}

TEST(QpFileNames, AccessAndSameFile)
{
    char dir[] = "/tmp/qpfilenamesXXXXXX";
    // mkdtemp overwrites the trailing XXXXXX in `dir` itself, so `dir` names the created folder
    // from here on.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string a = std::string(dir) + "/\xE2\x98\xBA a.rst";
    const std::string link = std::string(dir) + "/link.rst";
    const std::string other = std::string(dir) + "/other.rst";
    std::FILE* f = std::fopen(a.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    f = std::fopen(other.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // A hard link gives one file two names, so isSameFileUtf8 must compare the files themselves
    // rather than the path text.
    ASSERT_EQ(::link(a.c_str(), link.c_str()), 0);

    EXPECT_TRUE(qplatform::fileExistsUtf8(a.c_str()));
    EXPECT_TRUE(qplatform::fileReadableUtf8(a.c_str()));
    EXPECT_FALSE(qplatform::fileExistsUtf8((std::string(dir) + "/missing").c_str()));
    EXPECT_FALSE(qplatform::fileReadableUtf8(""));
    EXPECT_TRUE(qplatform::isSameFileUtf8(a.c_str(), link.c_str()));
    // The "/./" spelling differs as text but reaches the same file.
    EXPECT_TRUE(qplatform::isSameFileUtf8(a.c_str(), (std::string(dir) + "/./\xE2\x98\xBA a.rst").c_str()));
    EXPECT_FALSE(qplatform::isSameFileUtf8(a.c_str(), other.c_str()));
    // A missing second path gives false rather than an error.
    EXPECT_FALSE(qplatform::isSameFileUtf8(a.c_str(), (std::string(dir) + "/missing").c_str()));

    std::remove(a.c_str());
    std::remove(link.c_str());
    std::remove(other.c_str());
    rmdir(dir);
}

} // namespace

} // namespace qp_file_names_test
