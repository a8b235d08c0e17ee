#pragma once
// The file tests of the kit formats: each tells by a file's name and first bytes whether the
// file is of its format. The reader registry runs them on every input in turn, so each reads a
// bounded amount (at most a few MiB, whatever the file holds), never throws and closes the file
// on every path. A file that cannot be read far enough is refused.
#include <string>

namespace VdmFileTests {

// NASTRAN OUTPUT2: the tape-code text, or the header records in either byte order (labelled
// files of 8-byte words too).
bool nastranOp2(const std::wstring& path);
// NASTRAN XDB database: the first words give a page layout and the file holds whole pages
// with its directory among them (the OUTPUT2 test accepts these too; their format code is 33).
bool nastranXdb(const std::wstring& path);
// Abaqus binary result file: version, date and time of its first record.
bool abaqusFil(const std::wstring& path);
// CGNS: the extension ".cgns", or an ADF database marker in the first lines.
bool cgns(const std::wstring& path);
// ANSYS binary result file: printable header texts in binary records, neither an input deck nor
// XML nor a file that begins with text.
bool ansysRst(const std::wstring& path);
// FEMAP neutral file: a "   -1" line, then one block number.
bool femap(const std::wstring& path);
// I-DEAS universal file: a "    -1" line, then one dataset number.
bool ideas(const std::wstring& path);
// NASTRAN bulk data: one of the deck markers in the first 1000 lines, or an included file that
// begins with three known bulk data entries.
bool nastranDat(const std::wstring& path);
// FLUENT case or mesh: a line beginning with (0 "fluent, or a comment section followed by a
// dimension section (files of other writers); a gzip-compressed ".gz" file through its inflated
// start.
bool fluent(const std::wstring& path);
// Abaqus input deck: a heading or node keyword before any keyword-deck line; a node keyword whose
// data follow as in an LS-DYNA deck is refused.
bool abaqusInp(const std::wstring& path);
// ANSYS input deck: the release comment, the deck banner or a blocked node command.
bool ansysCdb(const std::wstring& path);
// Abaqus output database: the "HKSRD0" signature, or the signature of a fixture of the
// output-database API stand-in (platform/odbapi), which the API reads as a database.
bool abaqusOdb(const std::wstring& path);
// LS-DYNA keyword deck: "*KEYWORD" as the first line that the keyword reader does not pass over
// (comments, empty lines, lines of blanks and tabs, encrypted blocks); in a ".k" or ".key" file
// (an included file) also "*NODE" followed by node lines in the deck's layout.
bool lsDynaK(const std::wstring& path);
// OpenFOAM case marker: an existing empty file (any name).
bool openFoam(const std::wstring& path);
// PTC Mechanica analysis: the extension ".neu" exactly.
bool ptc(const std::wstring& path);
// By the lower-cased extension only.
bool marc(const std::wstring& path);
bool ensight(const std::wstring& path);
bool hyperWorks(const std::wstring& path);
bool tecplotPlt(const std::wstring& path);

// LS-DYNA state database: the classification of its control word (byte 60 as a 4-byte word,
// byte 120 as an 8-byte word, each in the file's byte order and reversed):
// 0 integer 4-byte words, 1 float 4-byte words, 2 integer 8-byte words, 3 double 8-byte words,
// 4 not a state database (also when the first ten title words hold control bytes).
// wordSize and swapped are set only when the result is below 4.
int lsDynaD3plotClassify(const std::wstring& path, int* wordSize, bool* swapped);
bool lsDynaD3plot(const std::wstring& path);

// How many bytes one file test reads at most.
constexpr long long PROBE_BUDGET = 4ll << 20;
// How many bytes the start of a gzip-compressed file inflates to at most in a file test.
constexpr long long GZIP_INFLATE_LIMIT = 64ll << 10;

} // namespace VdmFileTests
