#pragma once
// Universal files for the tests, in the text form (lines as I-DEAS writes them) and in the
// binary form (either byte order), and the fixture of the library tests: a library
// installed in an interface object and a folder of the test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/tests/KitTestSupport.h"

struct vis_Connect;

namespace unvtest {

// "%10d" fields.
std::string I10(const std::vector<int>& values);
// "%25.16E" fields (written with a 'D' exponent when asked) and "%13.5E" fields.
std::string E25(const std::vector<double>& values, bool fortran = false);
std::string E13(const std::vector<double>& values);

// A text universal file, dataset by dataset.
struct Text
{
    std::string text;
    void begin(int number);       // "    -1" and the number in six columns
    void line(const std::string& line);
    void end();                   // "    -1"
    // A dataset of its lines.
    void dataset(int number, const std::vector<std::string>& lines);
};

// A binary universal file: the "BUN" word and its three integers, then datasets of
// -1, their 8-byte byte count and their number, each followed by its records.
struct Binary
{
    bool swap = false;
    std::string bytes;
    std::string record; // the dataset being written

    Binary(bool swapped = false);
    void I(const std::vector<int>& values);
    void D(const std::vector<double>& values);
    void T(const std::string& text, int n); // packed, n characters in n / 2 words
    // Writes the record collected since the last dataset under the number.
    void dataset(int number);
};

// The header records of a result dataset (2414 analysis data, or 55, 56 and 57).
struct ResultHeader
{
    int label = 1;
    std::string name = "Result";
    int location = 1;
    std::vector<std::string> id = {"NONE", "NONE", "NONE", "NONE", "NONE"};
    int modeltype = 1, analysis = 1, characteristic = 1, type = 5, datatype = 2, values = 1;
    int nint = 10, nreal = 12; // 55, 56, 57
    std::vector<int> ints = std::vector<int>(10, 0);       // integer values 1 .. 10
    std::vector<double> reals = std::vector<double>(12, 0); // real values 1 .. 12

    // The text form: 2414 (label, name, location, five lines, the numbers) and 55, 56, 57
    // (five lines, the numbers, the counts with their values).
    std::vector<std::string> lines2414() const;
    std::vector<std::string> lines55() const;
    // The binary form of 2414 (reals as 4-byte values).
    void binary2414(Binary& b) const;
};

// The model both forms of the main fixture hold, written in either form: 2411 nodes, 2412
// elements (a parabolic tetrahedron given inverted, a beam whose second node is 0, a
// hexahedron, a shell triangle), 2420 systems, 151, 164 and a 2467 group.
std::string MainText();
std::string MainBinary(bool swap);

// Node labels of the universal file's order from the kit's order (format 14's maps).
std::vector<int> UnvOrder(int shape, int variant, const std::vector<int>& kitNodes);

} // namespace unvtest

class IdeasLibFixture : public KitTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the bytes as `name` in the test's folder and opens it (closing what is open);
    // the library's error.
    int open(const std::string& bytes, const std::string& name = "model.unv");
    int openPath(const std::string& path);

    int entities(int type);
    vis_Connect* connect();
    int numDatasets();
    // Dataset index by name, -1 when absent.
    int datasetIndex(const std::string& name);
    std::int64_t datasetLength(const std::string& name);
    std::vector<int> elemNodes(int e);
    std::vector<int> topology(int e);
    int elemAssoc(int type, int e);
    int nodeAssoc(int type, int n);
    // Members of the group of a number (elements or nodes), empty when there is none.
    std::vector<int> group(bool elements, int number);
    // The library manager loads the open library's model: the same nodes (coordinates), the
    // same elements (nodes) and this many element sets.
    void expectLoadedModel(int elemsets);

    // Results: the names of the datasets whose values the file holds, in directory order;
    // a result's values as floats (two per complex value), each read checked to stay within
    // the dataset's length; its text and real attributes ("(none)" and NaN when absent).
    std::vector<std::string> results();
    std::vector<float> floats(const std::string& name);
    std::string text(const std::string& name, const char* attribute);
    float real(const std::string& name, const char* attribute);
    int dataType(const std::string& name);
    // The index of a node by its label, 0 when none.
    int node(int label);

    std::string m_dir;
    vdm_SDRCLib* m_lib = nullptr;
    vdm_DataFun* m_df = nullptr;
};
