#pragma once
// Abaqus result files for the tests, in the three forms the reader takes: records of
// 8-byte words cut into framed binary blocks (either byte order), or the ASCII form's
// character stream cut into 80-character lines.
#include <string>
#include <vector>

namespace abqtest {

using Word = std::vector<unsigned char>; // 8 bytes

struct Record
{
    int key;
    std::vector<Word> data;
};

// Words as the binary form stores them: an integer in the first 4 bytes, a double, or 8
// characters. In the other byte order integers have their 4 bytes reversed, doubles their 8.
Word IntW(int v, bool swap = false);
Word RealW(double v, bool swap = false);
Word TextW(const char* text);

// The binary form: the records' words as one stream cut into blocks of `blockBytes`, each
// framed as a Fortran record; the last block is filled up with zero words.
std::string BinaryFile(const std::vector<Record>& records, int blockBytes, bool swap);

// The ASCII form: a character stream cut into 80-character lines, each followed by
// `lineEnd`; the last line is filled with blanks.
std::string AsciiFile(const std::string& stream, const std::string& lineEnd);

// ASCII words: an integer, a 22-character real field, 8 characters.
std::string AI(int v);
std::string AD(const char* field22);
std::string AA(const char* text);
// A record of the ASCII form from its key and data words.
std::string ARec(int key, const std::vector<std::string>& words);

// Writes the bytes to the path; false when the file cannot be written.
bool WriteFile(const std::string& path, const std::string& bytes);
// The file's bytes ("" when it cannot be read).
std::string ReadFile(const std::string& path);

} // namespace abqtest
