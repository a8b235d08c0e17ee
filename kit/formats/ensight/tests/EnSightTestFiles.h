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
#include "kit/model/connect/vis_Connect.h"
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

// A geometry file: the encoding line (binary files), two description lines and the id lines,
// then what the calls add. It is EnSight Gold for the ASCII Gold encoding and, in binary
// encodings, when `gold` is set; EnSight 6 otherwise.
struct Geometry : DataFile
{
    bool gold;

    Geometry(Encoding encoding, bool goldFile = true, const char* nodeIds = "assign", const char* elemIds = "assign");
    // Gold: "part", the number, the name; EnSight 6: "part <number>" and the name.
    void part(int number, const std::string& name);
    // "coordinates", the count, the nodes' ids when given and x, y, z of each node (Gold: all
    // x, then all y, then all z; EnSight 6: per node, ASCII lines of id and coordinates when
    // ids are given).
    void coordinates(const std::vector<float>& xyz, const std::vector<int>& ids = {});
    // A section line, the element count, the element ids when given, the node numbers.
    void section(const std::string& line, int count, const std::vector<int>& nodes, const std::vector<int>& ids = {});
};

// A case file's text: the format, the model line and further text.
std::string CaseText(bool gold, const std::string& model, const std::string& rest = "");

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
    // Writes the case text and reads it as the open would, without reading what it names
    // (the tests of the case file); the error code.
    int readCase(const std::string& text, const std::string& name = "test.case");
    int openPath(const std::string& path);
    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    bool write(const std::string& name, const std::string& bytes) { return KitTestWriteFile(path(name), bytes); }

    // Writes the geometry and a case naming it ("model: <geometry>", then `rest`) and opens
    // the case; the error code of the open.
    int openModel(const enstest::Geometry& g, const std::string& rest = "", const std::string& geometry = "m.geo");

    // The datasets of the current library: the index of a name (-1 when none), its values
    // (floats, or ints for integer data; the length of complex pairs doubled), an attribute.
    int datasetIndex(const std::string& name);
    std::vector<float> readFloats(const std::string& name);
    std::vector<int> readInts(const std::string& name);
    std::vector<std::string> datasetNames();
    bool floatAttribute(const std::string& dataset, const char* attribute, float* value);
    // A text attribute ("(none)" when the dataset has none).
    std::string textAttribute(const std::string& dataset, const char* attribute);
    // The model of the current library.
    std::vector<int> elemNodes(int element);
    std::vector<int> topology(int element); // shape, maxi, maxj, maxk
    int elemAssoc(int type, int element);
    int nodeAssoc(int type, int node);
    std::vector<float> coords(int node);
    std::string partName(int part);
    // The 8-character type name of associations 31 and 32.
    std::string typeName(int element);

    // The case contents of the open library.
    vdm_EnSightVar* variable(int number);
    vdm_EnSightTimeSet* timeSet(int number);
    vdm_EnSightFileSet* fileSet(int number);
    int count(vsy_HashTable* table);

    std::string m_dir;
    vdm_EnSightLib* m_lib = nullptr;
    vdm_DataFun* m_df = nullptr;
};
