#include "kit/formats/abaqus/tests/results/AbaqusTestFiles.h"
#include "kit/tests/KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace abqtest {

namespace {

uint32_t Reverse(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

} // namespace

// Words as the binary form stores them: an integer in the first 4 bytes, a double, or 8
// characters. In the other byte order integers have their 4 bytes reversed, doubles their 8.
Word IntW(int v, bool swap)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    if (swap)
        u = Reverse(u);
    Word w(8, 0);
    std::memcpy(w.data(), &u, 4);
    return w;
}

Word RealW(double v, bool swap)
{
    Word w(8, 0);
    std::memcpy(w.data(), &v, 8);
    if (swap)
        std::reverse(w.begin(), w.end());
    return w;
}

Word TextW(const char* text)
{
    Word w(8, ' ');
    std::memcpy(w.data(), text, std::min<std::size_t>(8, std::strlen(text)));
    return w;
}

namespace {

void PutInt(std::string& out, int v, bool swap)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    if (swap)
        u = Reverse(u);
    out.append(reinterpret_cast<const char*>(&u), 4);
}

} // namespace

// The binary form: the records' words as one stream cut into blocks of `blockBytes`, each
// framed as a Fortran record; the last block is filled up with zero words.
std::string BinaryFile(const std::vector<Record>& records, int blockBytes, bool swap)
{
    std::vector<Word> words;
    for (const Record& r : records) {
        words.push_back(IntW(static_cast<int>(r.data.size()) + 2, swap));
        words.push_back(IntW(r.key, swap));
        words.insert(words.end(), r.data.begin(), r.data.end());
    }
    const std::size_t perBlock = static_cast<std::size_t>(blockBytes) / 8;
    while (words.size() % perBlock != 0)
        words.push_back(Word(8, 0));
    std::string out;
    for (std::size_t b = 0; b < words.size(); b += perBlock) {
        PutInt(out, blockBytes, swap);
        for (std::size_t i = b; i < b + perBlock; ++i)
            out.append(reinterpret_cast<const char*>(words[i].data()), 8);
        PutInt(out, blockBytes, swap);
    }
    return out;
}

// The ASCII form: a character stream cut into 80-character lines, each followed by
// `lineEnd`; the last line is filled with blanks.
std::string AsciiFile(const std::string& stream, const std::string& lineEnd)
{
    std::string out;
    for (std::size_t i = 0; i < stream.size(); i += 80) {
        std::string line = stream.substr(i, 80);
        line.resize(80, ' ');
        out += line + lineEnd;
    }
    return out;
}

std::string AI(int v)
{
    const std::string digits = std::to_string(v);
    char count[3];
    std::snprintf(count, sizeof count, "%2d", static_cast<int>(digits.size()));
    return "I" + std::string(count) + digits;
}

std::string AD(const char* field22)
{
    EXPECT_EQ(std::strlen(field22), 22u);
    return std::string("D") + field22;
}

std::string AA(const char* text)
{
    std::string t(text);
    t.resize(8, ' ');
    return "A" + t;
}

// A record of the ASCII form from its key and data words.
std::string ARec(int key, const std::vector<std::string>& words)
{
    std::string out = "*" + AI(static_cast<int>(words.size()) + 2) + AI(key);
    for (const std::string& w : words)
        out += w;
    return out;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    return KitTestWriteFile(path, bytes);
}

std::string ReadFile(const std::string& path)
{
    return KitTestReadFile(path);
}

} // namespace abqtest
