/*
 * Builds OUTPUT2 byte streams in memory for the tests and provides the fixture that reads them
 * back. A Writer appends everything to its `bytes` string. Every record is framed by 4-byte length
 * words, and a key is a one-word record. The label, block headers, logical records and block ends
 * are built from keys and records in the fixed order the reader walks. Op2LibTest opens a fresh
 * library and data function for each test and finds result datasets through the locator stored as
 * each dataset's user pointer.
 */
#include "kit/formats/nastran/tests/results/Op2TestFiles.h"

#include <algorithm>
#include <cstring>

#include "kit/datasets/vdm_Dataset.h"

namespace op2test {

Word I(std::int64_t v)
{
    Word w;
    w.kind = Word::Int;
    w.i = v;
    return w;
}

Word R(double v)
{
    Word w;
    w.kind = Word::Real;
    w.r = v;
    return w;
}

Word T(const std::string& four)
{
    Word w;
    w.kind = Word::Text;
    // Shorter strings are padded with blanks and anything past 4 characters is dropped, so "AB"
    // becomes 'A','B',' ',' '.
    for (std::size_t j = 0; j < 4; ++j)
        w.c[j] = j < four.size() ? four[j] : ' ';
    return w;
}

std::vector<Word> Name(const std::string& name)
{
    std::string padded = name;
    // Padding or truncating to 8 characters gives exactly two text words; "GEOM1" becomes "GEOM"
    // and "1   ".
    padded.resize(8, ' ');
    return {T(padded.substr(0, 4)), T(padded.substr(4, 4))};
}

std::vector<Word> IdentRecord(int approach, int tablecode, int type, int subcase, Word w5, int numwde,
                              const std::vector<std::pair<int, Word>>& more, const std::string& title)
{
    // All 146 words start as integer zeros, so any word not set below reads as 0.
    std::vector<Word> id(146, I(0));
    // For example, approach 2 gives 21.
    id[0] = I(approach * 10 + 1);
    id[1] = I(tablecode);
    id[2] = I(type);
    id[3] = I(subcase);
    id[4] = w5;
    id[8] = I(1);
    id[9] = I(numwde);
    for (const auto& m : more)
        id[static_cast<std::size_t>(m.first - 1)] = m.second;
    // The title is cut or padded to 32 characters, filling words 51 to 58; the remaining 88 words
    // stay blank text.
    const std::string padded = (title + std::string(32, ' ')).substr(0, 32);
    for (std::size_t k = 0; k < 96; ++k)
        id[50 + k] = T(k < 8 ? padded.substr(4 * k, 4) : "    ");
    return id;
}

std::vector<Word> Ints(int n, int first)
{
    std::vector<Word> words;
    for (int k = 0; k < n; ++k)
        words.push_back(I(first + k));
    return words;
}

namespace {

// Reversing the copied bytes gives the byte order opposite to the host's when a swapped file is
// wanted.
void Put(std::string& out, const void* data, std::size_t n, bool reverse)
{
    const unsigned char* b = static_cast<const unsigned char*>(data);
    std::string chunk(reinterpret_cast<const char*>(b), n);
    if (reverse)
        std::reverse(chunk.begin(), chunk.end());
    out += chunk;
}

} // namespace

void Writer::length(std::int32_t n)
{
    // Length words stay 4 bytes even when wordsize is 8.
    Put(bytes, &n, 4, swapped);
}

void Writer::word(const Word& w)
{
    // Text ignores `swapped`, because characters keep their file order in either byte order.
    if (w.kind == Word::Text) {
        // Characters in file order; a 64-bit word holds them in its first 4 bytes.
        bytes.append(w.c, 4);
        if (wordsize == 8)
            bytes.append(4, ' ');
        return;
    }
    if (wordsize == 4) {
        if (w.kind == Word::Int) {
            // In 4-byte mode, integers are narrowed to int32 and reals to float before writing.
            const std::int32_t v = static_cast<std::int32_t>(w.i);
            Put(bytes, &v, 4, swapped);
        } else {
            const float v = static_cast<float>(w.r);
            Put(bytes, &v, 4, swapped);
        }
    } else if (w.kind == Word::Int) {
        Put(bytes, &w.i, 8, swapped);
    } else {
        Put(bytes, &w.r, 8, swapped);
    }
}

void Writer::record(const std::vector<Word>& words)
{
    // The claimed byte count is the number of words times the word size; for example, 3 words at
    // wordsize 8 give 24.
    rawRecord(static_cast<std::int32_t>(words.size() * static_cast<std::size_t>(wordsize)), words);
}

// Taking the count separately lets a test write length words that disagree with the content.
void Writer::rawRecord(std::int32_t claimed, const std::vector<Word>& words)
{
    length(claimed);
    for (const Word& w : words)
        word(w);
    length(claimed);
}

void Writer::key(std::int64_t k)
{
    record({I(k)});
}

void Writer::label(const std::string& tapeid, const std::string& labelText, const std::vector<std::string>& version,
                   int day, int month, int year)
{
    // Each key here carries the word count of the record after it: 3 date words, 7 tape-id words,
    // 2 label words.
    key(3);
    record({I(day), I(month), I(year)});
    key(7);
    std::string tape = tapeid;
    // 28 characters make exactly the 7 text words announced by key 7.
    tape.resize(28, ' ');
    std::vector<Word> t;
    for (int k = 0; k < 7; ++k)
        t.push_back(T(tape.substr(4 * k, 4)));
    record(t);
    key(2);
    record(Name(labelText));
    if (!version.empty()) {
        key(3);
        std::vector<Word> v;
        for (const std::string& s : version)
            v.push_back(T(s));
        record(v);
    }
    // Key -1 followed by key 0 ends the label.
    key(-1);
    key(0);
}

void Writer::header(const std::string& name, const std::vector<int>& trailer, const std::vector<Word>& headerExtra)
{
    key(2);
    record(Name(name));
    key(-1);
    key(7);
    std::vector<Word> tr;
    for (int k = 0; k < 7; ++k)
        tr.push_back(I(k < static_cast<int>(trailer.size()) ? trailer[k] : 0));
    record(tr);
    key(-2);
    key(1);
    record({I(0)});
    std::vector<Word> h = Name(name);
    h.insert(h.end(), headerExtra.begin(), headerExtra.end());
    // This key equals the header record's length: the 2 name words plus any extras.
    key(static_cast<std::int64_t>(h.size()));
    record(h);
    key(-3);
}

void Writer::compactHeader(const std::string& name, const std::vector<int>& trailer)
{
    std::vector<Word> h;
    // Only the first four trailer entries are used, zero-filled when fewer are given.
    for (int k = 0; k < 4; ++k)
        h.push_back(I(k < static_cast<int>(trailer.size()) ? trailer[k] : 0));
    for (const Word& w : Name(name))
        h.push_back(w);
    h.push_back(I(0));
    h.push_back(I(0));
    record(h);
}

void Writer::logical(const Record& r, int number)
{
    key(1);
    record({I(r.startword)});
    for (const std::vector<Word>& piece : r.pieces) {
        // The key is the piece's word count, less one when startword is nonzero; a 10-word piece
        // with startword 5 gets key 9.
        key(static_cast<std::int64_t>(piece.size()) - (r.startword != 0 ? 1 : 0));
        record(piece);
    }
    // The closing key is the record's number; block passes -4, -5 and so on.
    key(number);
}

void Writer::endBlock()
{
    key(1);
    record({I(0)});
    key(0);
}

void Writer::block(const std::string& name, const std::vector<Record>& records, const std::vector<int>& trailer,
                   const std::vector<Word>& headerExtra)
{
    header(name, trailer, headerExtra);
    // Numbering starts at -4 because header already wrote keys -1, -2 and -3.
    int number = -4;
    for (const Record& r : records)
        logical(r, number--);
    endBlock();
}

// A model of the five grids with a fluid tetrahedron, with or without the structural
// quadrilaterals.
void AcousticModel(Writer& w, bool structural)
{
    // Three leading words followed by 8 words per grid; grid 11+n lies at (n, n % 2, 0), so grid
    // 13 is at (2, 0, 0).
    std::vector<Word> grids = {I(4501), I(45), I(1)};
    for (int n = 0; n < 5; ++n) {
        const std::vector<Word> e = {I(11 + n), I(0), R(n), R(n % 2), R(0), I(-1), I(0), I(0)};
        grids.insert(grids.end(), e.begin(), e.end());
    }
    w.block("GEOM1", {Writer::Record{{grids}, 0}});
    std::vector<Word> quads = {I(2958), I(51), I(177), I(101), I(7), I(11), I(12), I(13), I(14),
                               R(0),    R(0),  I(0),   I(0),   R(1), R(1),  R(1),  R(1)};
    const std::vector<Word> tet = {I(9301), I(93), I(9993), I(301), I(8), I(12), I(13), I(14), I(15),
                                   I(0),    I(0),  I(0),    I(0),   I(0), I(0)};
    // The tetrahedron record is always written; the quadrilateral record, numbered -5, exists only
    // when `structural` is set.
    std::vector<Writer::Record> records = {Writer::Record{{tet}, 0}};
    if (structural)
        records.push_back(Writer::Record{{quads}, 0});
    w.block("GEOM2", records);
}

void Op2LibTest::SetUp()
{
    KitTest::SetUp();
    // Each test gets its own directory, named by the prefix plus the current gtest test name.
    m_dir = KitTestDirectory((m_prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
    m_fileName = m_file;
    m_type = VDM_NASLIB_OUTPUT2;
    m_lib = vdm_NASLibBegin();
    ASSERT_NE(m_lib, nullptr);
    m_df = vdm_DataFunBegin();
    // The data function is bound to the library here; TearDown ends them in the reverse order.
    vdm_NASLibDataFun(m_lib, m_df);
}

void Op2LibTest::TearDown()
{
    vdm_DataFunEnd(m_df);
    vdm_NASLibEnd(m_lib);
    KitTest::TearDown();
}

vdm_NASLoc* Op2LibTest::locator(int index)
{
    vdm_Library* library = nullptr;
    // The result is null when there is no dataset at the index or the dataset has no user pointer.
    vdm_DataFunGetLibrary(m_df, &library);
    vdm_Dataset* ds = nullptr;
    vdm_LibraryGetDataset(library, index, &ds);
    void* p = nullptr;
    if (ds)
        vdm_DatasetGetUserPtr(ds, &p);
    return static_cast<vdm_NASLoc*>(p);
}

std::vector<std::string> Op2LibTest::results()
{
    std::vector<std::string> out;
    for (int i = 0; i < numDatasets(); ++i)
        if (locator(i))
            out.push_back(datasetName(i));
    return out;
}

std::string Op2LibTest::datasetName(int index)
{
    // Only the name is kept; the length, row, column and type outputs are discarded.
    char name[256] = "";
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    vdm_DataFunInqDataset(m_df, index, name, &length, &rows, &columns, &type);
    return name;
}

std::map<int, std::string> Op2LibTest::resultsOfKind(int kind)
{
    std::map<int, std::string> out;
    for (int i = 0; i < numDatasets(); ++i)
        if (const vdm_NASLoc* loc = locator(i))
            if (loc->kind == kind)
                out[loc->resultkind] = datasetName(i);
    return out;
}

} // namespace op2test
