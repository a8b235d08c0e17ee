#pragma once
// ANSYS binary result files for the tests, written record by record: a length word, a
// flags word, the stored words and a trailing word (the length again), in the word-count
// framing (length = stored words) or the byte-count framing (length = 4 + 4 x stored
// words), in the machine's byte order or the other one.
//
//   anstest::RecordFile f;                         // word-count framing, machine order
//   f.headers("2.91");                             // release 19.2, stored reversed
//   const std::int64_t at = f.ints({1, 2, 3});     // the record's word position
//   f.add(VDM_ANSLIBIO_BITMAP, f.body().i(5).i(0x15).d(1.0).d(2.0).d(3.0));
//   anstest::WriteFile(path, f.bytes());
#include <cstdint>
#include <string>
#include <vector>

namespace anstest {

// Stored words of a record, each item in the file's byte order: integers and
// single-precision values per 4 bytes, doubles per 8, 16-bit integers per 2.
struct Body
{
    bool swap = false;
    std::string bytes;

    Body& i(std::int32_t v);
    Body& ints(const std::vector<int>& values);
    Body& d(double v);
    Body& doubles(const std::vector<double>& values);
    Body& f(float v);
    Body& floats(const std::vector<float>& values);
    // 16-bit integers, packed as they come (a word holds two).
    Body& h(std::int16_t v);
    // Four characters as they lie in the file.
    Body& text(const char* four);
    // Zero bytes up to a whole word.
    Body& pad();
    std::int64_t words() const { return static_cast<std::int64_t>(bytes.size() / 4); }
};

class RecordFile
{
public:
    explicit RecordFile(bool wordCount = true, bool swap = false) : m_wordCount(wordCount), m_swap(swap) {}

    bool swap() const { return m_swap; }
    Body body() const;
    // The word position of the next record.
    std::int64_t position() const { return static_cast<std::int64_t>(m_bytes.size() / 4); }

    // The file header (100 integer words: word 9 the release text as stored, word 25
    // parameter 1) and the second record (`secondWords` integers, the first 12).
    void headers(const char* storedRelease, int param1 = 0, int secondWords = 40);
    // A record of the stored words, its length word from the framing; its position.
    std::int64_t add(std::uint32_t flags, const Body& body);
    // The same with a length word of the test's choosing.
    std::int64_t addLength(std::int32_t length, std::uint32_t flags, const Body& body);
    // Plain records: integers (flag bit 31), doubles, single-precision values (bit 30).
    std::int64_t ints(const std::vector<int>& values);
    std::int64_t doubles(const std::vector<double>& values);
    std::int64_t floats(const std::vector<float>& values);
    // A zlib-compressed record (flag bit 29 added) of the plain values' bytes.
    std::int64_t compressed(std::uint32_t flags, const Body& plain);
    // Zero words up to the given word position.
    void padTo(std::int64_t position);
    // Replaces data word `word` of the record at a position.
    void patch(std::int64_t record, int word, std::int32_t value);
    const std::string& bytes() const { return m_bytes; }

private:
    void word(std::int32_t v);

    bool m_wordCount;
    bool m_swap;
    std::string m_bytes;
};

// One zlib stream (RFC 1950) of the bytes.
std::string Deflate(const std::string& bytes);
// The family of a file split into pieces of P words: piece 0 first.
std::vector<std::string> Split(const std::string& bytes, std::int64_t pieceWords);
// The names of a family's pieces: the name, then the name followed by 02, 03, ...
std::string PieceName(const std::string& name, int piece);

bool WriteFile(const std::string& path, const std::string& bytes);
// The 32-bit little-endian word and the double at a byte offset of the bytes.
std::int32_t WordAt(const std::string& bytes, std::int64_t offset);
double DoubleAt(const std::string& bytes, std::int64_t offset);
// The file's bytes ("" when it cannot be read).
std::string ReadFile(const std::string& path);

} // namespace anstest
