#include "kit/formats/ensight/tests/EnSightTestFiles.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/ensight/vdm_EnSightStream.h"

namespace enstest {

int FormatOf(Encoding e)
{
    switch (e) {
    case Encoding::CBinary:
    case Encoding::CBinarySwapped:
        return VDM_ENSIGHTSTREAM_CBINARY;
    case Encoding::Fortran:
    case Encoding::FortranSwapped:
        return VDM_ENSIGHTSTREAM_FORTRAN;
    default:
        return VDM_ENSIGHTSTREAM_ASCII;
    }
}

int SwapOf(Encoding e)
{
    switch (e) {
    case Encoding::CBinary:
    case Encoding::CBinarySwapped:
        return -1;
    case Encoding::FortranSwapped:
        return 1;
    default:
        return 0;
    }
}

bool IsAscii(Encoding e)
{
    return e == Encoding::AsciiGold || e == Encoding::Ascii6;
}

const char* NameOf(Encoding e)
{
    static const char* const names[] = {"C binary", "C binary swapped", "Fortran", "Fortran swapped", "ASCII Gold",
                                        "ASCII 6"};
    return names[static_cast<int>(e)];
}

std::string Word(std::int32_t v, bool swap)
{
    std::string w(4, '\0');
    std::memcpy(&w[0], &v, 4);
    if (swap)
        std::swap(w[0], w[3]), std::swap(w[1], w[2]);
    return w;
}

std::string FloatWord(float v, bool swap)
{
    std::int32_t bits;
    std::memcpy(&bits, &v, 4);
    return Word(bits, swap);
}

namespace {

bool Swapped(Encoding e)
{
    return e == Encoding::CBinarySwapped || e == Encoding::FortranSwapped;
}

bool Fortran(Encoding e)
{
    return e == Encoding::Fortran || e == Encoding::FortranSwapped;
}

} // namespace

void DataFile::text(const std::string& t)
{
    if (IsAscii(e)) {
        bytes += t + "\n";
        return;
    }
    std::string field = t.substr(0, 80);
    field.resize(80, ' ');
    if (Fortran(e))
        bytes += Word(80, Swapped(e)) + field + Word(80, Swapped(e));
    else
        bytes += field;
}

namespace {

// One value per ASCII line, or the words of one record (C binary: of the block).
template <typename T>
void WriteValues(DataFile& f, const std::vector<T>& values, const char* format, std::string (*word)(T, bool))
{
    if (IsAscii(f.e)) {
        for (T v : values) {
            char line[32];
            std::snprintf(line, sizeof line, format, v);
            f.bytes += line;
        }
        return;
    }
    std::string payload;
    for (T v : values)
        payload += word(v, Swapped(f.e));
    if (Fortran(f.e)) {
        const int n = static_cast<int>(payload.size());
        f.record(payload, n, n);
    } else {
        f.bytes += payload;
    }
}

std::string IntWord(int v, bool swap)
{
    return Word(v, swap);
}

} // namespace

void DataFile::ints(const std::vector<int>& values)
{
    WriteValues(*this, values, e == Encoding::AsciiGold ? "%10d\n" : "%8d\n", IntWord);
}

void DataFile::floats(const std::vector<float>& values)
{
    WriteValues(*this, values, "%12.5e\n", FloatWord);
}

void DataFile::mixed(int id, float x, float y, float z)
{
    if (IsAscii(e)) {
        char line[64];
        std::snprintf(line, sizeof line, e == Encoding::AsciiGold ? "%10d%12.5e%12.5e%12.5e\n" : "%8d%12.5e%12.5e%12.5e\n",
                      id, x, y, z);
        bytes += line;
        return;
    }
    const std::string payload =
        Word(id, Swapped(e)) + FloatWord(x, Swapped(e)) + FloatWord(y, Swapped(e)) + FloatWord(z, Swapped(e));
    if (Fortran(e))
        record(payload, 16, 16);
    else
        bytes += payload;
}

void DataFile::record(const std::string& payload, int leading, int trailing)
{
    bytes += Word(leading, Swapped(e)) + payload + Word(trailing, Swapped(e));
}

std::vector<std::vector<std::string>> TextWords(const std::string& text)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> words;
        std::string word;
        for (char c : line) {
            if (c == ' ' || c == '\t' || c == '\r') {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        if (!word.empty())
            words.push_back(word);
        lines.push_back(words);
    }
    return lines;
}

} // namespace enstest

void EnSightLibFixture::SetUp()
{
    KitTest::SetUp();
    m_dir = KitTestDirectory(
        ("ensight_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name())
            .c_str());
    m_lib = vdm_EnSightLibBegin();
    ASSERT_NE(m_lib, nullptr);
    m_df = vdm_DataFunBegin();
    vdm_EnSightLibDataFun(m_lib, m_df);
}

void EnSightLibFixture::TearDown()
{
    vdm_DataFunEnd(m_df);
    vdm_EnSightLibEnd(m_lib);
    KitTest::TearDown();
}

int EnSightLibFixture::openCase(const std::string& text, const std::string& name)
{
    EXPECT_TRUE(write(name, text));
    return openPath(path(name));
}

int EnSightLibFixture::openPath(const std::string& p)
{
    vdm_DataFunOpen(m_df, 0, p.c_str(), VDM_ENSIGHTLIB_TYPE);
    return vdm_DataFunError(m_df);
}

vdm_EnSightVar* EnSightLibFixture::variable(int number)
{
    void* value = nullptr;
    if (m_lib->variables)
        vsy_HashTableLookup(m_lib->variables, number, &value);
    return static_cast<vdm_EnSightVar*>(value);
}

vdm_EnSightTimeSet* EnSightLibFixture::timeSet(int number)
{
    void* value = nullptr;
    if (m_lib->timeSets)
        vsy_HashTableLookup(m_lib->timeSets, number, &value);
    return static_cast<vdm_EnSightTimeSet*>(value);
}

vdm_EnSightFileSet* EnSightLibFixture::fileSet(int number)
{
    void* value = nullptr;
    if (m_lib->fileSets)
        vsy_HashTableLookup(m_lib->fileSets, number, &value);
    return static_cast<vdm_EnSightFileSet*>(value);
}

int EnSightLibFixture::count(vsy_HashTable* table)
{
    int n = 0;
    if (table)
        vsy_HashTableCount(table, &n);
    return n;
}
