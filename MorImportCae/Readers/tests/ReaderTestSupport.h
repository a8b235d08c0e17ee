/*
 * Gives each test a gtest fixture with its own mkdtemp directory, which TearDown deletes with a
 * shell rm -rf. It also provides helpers that write byte strings there, wrap a path as a one-entry
 * WqStringArray, capture standard output and append 32-bit words in either byte order.
 */
#pragma once
// Scratch files for the reader tests: one fresh directory per test, removed afterwards.
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/base/WqString.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class ScratchDir : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array, not a
        // string literal.
        char pattern[] = "/tmp/qreaderXXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_NE(dir, nullptr);
        m_dir = dir;
    }
    void TearDown() override
    {
        const std::string command = "rm -rf '" + m_dir + "'";
        (void)std::system(command.c_str());
    }

public:
    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    // Returns the path even when fopen fails, after recording a non-fatal failure, so the caller
    // keeps running.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string p = path(name);
        std::FILE* f = std::fopen(p.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f)
        {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return p;
    }

    // Static so that helpers outside the fixture, such as load and readStl, can call it.
    static WqStringArray list(const std::string& p)
    {
        WqStringArray files;
        files.Add(WqString(p.c_str()));
        return files;
    }

    std::string m_dir;
};

// A file list of one name; what a call prints on standard output.
inline WqStringArray FileList(const std::string& name)
{
    WqStringArray files;
    // Widens each byte on its own, so only ASCII names come through unchanged.
    files.Add(WqString(std::wstring(name.begin(), name.end()).c_str()));
    return files;
}

template <typename Call> std::string CapturedOutput(Call run)
{
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

// Little- or big-endian words appended to a byte string.
inline void putU32(std::string& out, uint32_t v, bool bigEndian = false)
{
    for (int i = 0; i < 4; ++i)
    {
        // For example, 0x11223344 appends 44 33 22 11 in little-endian order and 11 22 33 44 in
        // big-endian order.
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
}
inline void putI32(std::string& out, int32_t v, bool bigEndian = false)
{
    putU32(out, static_cast<uint32_t>(v), bigEndian);
}
inline void putF32(std::string& out, float f, bool bigEndian = false)
{
    uint32_t bits;
    // memcpy copies the float's bit pattern without breaking aliasing rules.
    std::memcpy(&bits, &f, 4);
    putU32(out, bits, bigEndian);
}
