#pragma once
// LS-DYNA state databases for the tests: a family of word files written word by word, in
// 4-byte or 8-byte words (integers in either half), in either byte order, with end markers,
// part-name records and several members; the control words of a small model (those of a
// time-history database too); and the lines of the force text files "swforc" and "ncforc".
#include <cstdint>
#include <string>
#include <vector>

namespace d3test {

struct Format
{
    int bytes = 4;   // 4 or 8
    bool swap = false; // the other byte order than the machine's
    int inthalf = 0; // 8-byte words: the 4-byte half that holds an integer
};

// One word as the database stores it.
std::string IntWord(std::int64_t v, const Format& f);
std::string RealWord(double v, const Format& f);

// The control words by their LS-DYNA names (numbered from 1 as in the manual).
enum Word {
    FILETYPE = 12, VERSION = 15, NDIM = 16, NUMNP = 17, ICODE = 18, NGLBV = 19, IT = 20, IU = 21, IV = 22,
    IA = 23, NEL8 = 24, NUMMAT8 = 25, NV3D = 28, NEL2 = 29, NUMMAT2 = 30, NV1D = 31, NEL4 = 32, NUMMAT4 = 33,
    NV2D = 34, NEIPH = 35, NEIPS = 36, MAXINT = 37, NMSPH = 38, NARBS = 40, NELT = 41, NUMMATT = 42, NV3DT = 43,
    IOSHL1 = 44, IOSHL2 = 45, IOSHL3 = 46, IOSHL4 = 47, IALEMAT = 48, NCFDV1 = 49, NCFDV2 = 50, NUMFLUID = 53,
    NPEFG = 55, EXTRA = 58,
    // Time-history databases: node ranges, element ranges classified, and the range counts
    // (59 and 64 enter the ranges stored; 61 solid, 62 beam, 63 shell ranges).
    NODERANGES = 26, ELEMRANGES = 27, RANGES59 = 59, RANGES60 = 60, SOLIDRANGES = 61, BEAMRANGES = 62,
    SHELLRANGES = 63, RANGES64 = 64
};

// A family being written: words go to the current member; nextMember starts the next file.
struct Family
{
    Format f;
    std::vector<std::string> members{std::string()};

    explicit Family(Format format = Format()) : f(format) {}
    void i(std::int64_t v) { members.back() += IntWord(v, f); }
    void ints(const std::vector<std::int64_t>& values);
    void r(double v) { members.back() += RealWord(v, f); }
    void reals(const std::vector<double>& values);
    // Text in n words, blank-padded, its bytes as they stand.
    void text(const std::string& t, int words);
    void endMarker() { r(-999999.0); }
    void nextMember() { members.emplace_back(); }
    // The part-name record after an end marker of the first member.
    void partNames(const std::vector<std::pair<int, std::string>>& parts);
    // Writes member m as "<name>", "<name>01" ... ("<name>099" from 99); the paths written.
    std::vector<std::string> write(const std::string& dir, const std::string& name = "d3plot") const;
    std::int64_t words() const { return static_cast<std::int64_t>(members.back().size()) / f.bytes; }
};

// The header of a database: the title and 64 control words (word 15 the version as a real,
// word 18 ICODE 6); named words not set are 0, the shell output flags 999.
struct Control
{
    std::string title = "test model";
    double version = 960.0;
    std::int64_t w[65] = {0}; // w[1] .. w[64]
    Control();
    std::int64_t& operator[](Word word) { return w[word]; }
    void write(Family& family) const;
};

// A weld line of "swforc" (its line feed included): axial force at column 12, shear force at
// 25, time at 38, the weld's element id at 87, length at 93.
std::string SwforcLine(int weld, double axial, double shear, double time, int element, double length);
// The three header lines of "swforc", and a block's header line.
std::string SwforcHeader();
std::string SwforcBlockHeader(double time);

// An "ncforc" block: its " forces (t= ...)" line and the three lines after it; a node entry
// of two lines (id, three forces and the pressure; then the coordinates).
std::string NcforcBlock(double time, int interface);
std::string NcforcNode(int id, double fx, double fy, double fz, double pressure);
// The file's header lines before the first block.
std::string NcforcHeader();

} // namespace d3test
