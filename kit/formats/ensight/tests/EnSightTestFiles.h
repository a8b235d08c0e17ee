#pragma once
// EnSight data files and cases for the tests: files of texts, integers and floats written in
// each encoding (C binary and Fortran binary in either byte order, ASCII with Gold or
// EnSight 6 field widths), and the fixture of the library tests: a library installed in an
// interface object and a folder of the test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/ensight/vdm_EnSightLib.h"
#include "kit/tests/KitTestSupport.h"

namespace enstest {

enum class Encoding { CBinary, CBinarySwapped, Fortran, FortranSwapped, AsciiGold, Ascii6 };

// The stream's format code and byte order for files of the encoding (as detection gives them:
// C binary leaves the order to the data).
int FormatOf(Encoding e);
int SwapOf(Encoding e);
bool IsAscii(Encoding e);
const char* NameOf(Encoding e);

// The 4 bytes of a word, reversed when asked.
std::string Word(std::int32_t v, bool swap);
std::string FloatWord(float v, bool swap);

// A data file as its encoding writes it. Binary: a text is 80 bytes (a Fortran record of its
// own), the values of one ints() or floats() call one Fortran record. ASCII: a text is a
// line, integers one per line ("%10d" Gold, "%8d" EnSight 6), floats one per line
// ("%12.5e").
struct DataFile
{
    Encoding e;
    std::string bytes;

    explicit DataFile(Encoding encoding) : e(encoding) {}
    void text(const std::string& t);
    void ints(const std::vector<int>& values);
    void floats(const std::vector<float>& values);
    // One particle line: an integer and three floats ("%8d%12.5e%12.5e%12.5e" in ASCII).
    void mixed(int id, float x, float y, float z);
    // A Fortran record of raw words, markers given (binary encodings only).
    void record(const std::string& payload, int leading, int trailing);
};

// The words of a text file's lines, split at blanks and tabs.
std::vector<std::vector<std::string>> TextWords(const std::string& text);

} // namespace enstest

// The fixture of the library tests.
class EnSightLibFixture : public KitTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the case text to "<dir>/<name>" and opens it; the error code of the open.
    int openCase(const std::string& text, const std::string& name = "test.case");
    int openPath(const std::string& path);
    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    bool write(const std::string& name, const std::string& bytes) { return KitTestWriteFile(path(name), bytes); }

    // The case contents of the open library.
    vdm_EnSightVar* variable(int number);
    vdm_EnSightTimeSet* timeSet(int number);
    vdm_EnSightFileSet* fileSet(int number);
    int count(vsy_HashTable* table);

    std::string m_dir;
    vdm_EnSightLib* m_lib = nullptr;
    vdm_DataFun* m_df = nullptr;
};
