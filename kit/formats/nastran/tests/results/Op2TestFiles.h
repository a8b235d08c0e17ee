#pragma once
// A small OUTPUT2 writer for the tests: Fortran records of 4-byte or 8-byte words in either
// byte order, keys, the label and data blocks with their headers and logical records; and
// the fixture the OUTPUT2 library tests share.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/tests/KitLibFixture.h"

namespace op2test {

// A data word: an integer, a real or 4 characters.
struct Word
{
    enum Kind { Int, Real, Text } kind = Int;
    std::int64_t i = 0;
    double r = 0.0;
    char c[4] = {' ', ' ', ' ', ' '};
};
Word I(std::int64_t v);
Word R(double v);
Word T(const std::string& four);
// An 8-character name as two text words.
std::vector<Word> Name(const std::string& name);

struct Writer
{
    int wordsize = 4;
    bool swapped = false;
    std::string bytes;

    Writer(int ws = 4, bool sw = false) : wordsize(ws), swapped(sw) {}
    void length(std::int32_t n);
    void word(const Word& w);
    // One record: length word, the words, length word.
    void record(const std::vector<Word>& words);
    // A record whose length words claim `claimed` bytes around the given words.
    void rawRecord(std::int32_t claimed, const std::vector<Word>& words);
    void key(std::int64_t k);

    // Key 3 and the date, key 7 and the tape id, key 2 and the label, an optional version
    // record (three 4-character words), key -1, key 0.
    void label(const std::string& tapeid = "NASTRAN FORT TAPE ID CODE - ", const std::string& label = "XXXXXXXX",
               const std::vector<std::string>& version = {}, int day = 14, int month = 12, int year = 2026);

    struct Record
    {
        std::vector<std::vector<Word>> pieces;
        int startword = 0;
    };
    // A whole data block: name, trailer, header record (the name and further words), the
    // logical records, and the block's end.
    void block(const std::string& name, const std::vector<Record>& records, const std::vector<int>& trailer = {},
               const std::vector<Word>& headerExtra = {});
    // The header of a block alone (up to key -3).
    void header(const std::string& name, const std::vector<int>& trailer = {}, const std::vector<Word>& headerExtra = {});
    // The compact header of an unlabelled file: four trailer words, the name, two spare words.
    void compactHeader(const std::string& name, const std::vector<int>& trailer);
    void logical(const Record& record, int number);
    void endBlock();
    void endFile() { key(0); }
};

// An IDENT record: word 1 approach x 10 + 1, word 2 table code, word 3 element type, word 4
// subcase, word 5, word 9 1, word 10 words per entry, the further (word, value) pairs, and
// the title (words 51 to 58) with blank subtitle and label.
std::vector<Word> IdentRecord(int approach, int tablecode, int type, int subcase, Word w5, int numwde,
                              const std::vector<std::pair<int, Word>>& more = {}, const std::string& title = "");

// A record of n integer words 1..n.
std::vector<Word> Ints(int n, int first = 1);

// GEOM1 and GEOM2 of a model with acoustic elements: grids 11 to 15, the fluid tetrahedron
// 301 (grids 12 to 15) and, when structural, the quadrilateral 101 (grids 11 to 14).
void AcousticModel(Writer& w, bool structural);

// A test of the OUTPUT2 library: a library of its own and its data function each test,
// its files named `fileName` in a folder named by the prefix and the test.
class Op2LibTest : public KitLibTest
{
protected:
    explicit Op2LibTest(const char* prefix, const char* fileName = "t.op2") : m_prefix(prefix), m_file(fileName) {}
    void SetUp() override;
    void TearDown() override;
    // The locator of a dataset (null for the model's).
    vdm_NASLoc* locator(int index);
    vdm_NASLoc* locator(const std::string& name) { return locator(datasetIndex(name)); }
    // The result datasets (those with a locator), by name.
    std::vector<std::string> results();
    // The name of the dataset at an index.
    std::string datasetName(int index);
    // The result datasets whose locators are of the kind, by result kind.
    std::map<int, std::string> resultsOfKind(int kind);

    vdm_NASLib* m_lib = nullptr;

private:
    std::string m_prefix, m_file;
};

} // namespace op2test
