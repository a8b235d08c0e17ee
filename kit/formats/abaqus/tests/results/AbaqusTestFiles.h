#pragma once
// Abaqus result files for the tests, in the three forms the reader takes: records of
// 8-byte words cut into framed binary blocks (either byte order), or the ASCII form's
// character stream cut into 80-character lines.
#include <string>
#include <utility>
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

// Builds the records of a file in either binary byte order.
struct Records
{
    bool swap = false;
    std::vector<Record> list;

    Word I(int v) const { return IntW(v, swap); }
    Word D(double v) const { return RealW(v, swap); }
    void add(int key, std::vector<Word> data) { list.push_back({key, std::move(data)}); }
    void heading(int elements, int nodes)
    {
        add(1921, {TextW("6.23-1"), TextW("07-Nov-2"), TextW("024"), TextW("16:49:36"), I(elements), I(nodes)});
    }
    void element(int id, const char* type, const std::vector<int>& nodes)
    {
        std::vector<Word> d = {I(id), TextW(type)};
        for (int n : nodes)
            d.push_back(I(n));
        add(1900, d);
    }
    void ints(int key, const std::vector<int>& values)
    {
        std::vector<Word> d;
        for (int v : values)
            d.push_back(I(v));
        add(key, d);
    }
    void node(int id, std::vector<double> x)
    {
        std::vector<Word> d = {I(id)};
        for (double v : x)
            d.push_back(D(v));
        add(1901, d);
    }
    void named(int key, const char* name, const std::vector<int>& values)
    {
        std::vector<Word> d = {TextW(name)};
        for (int v : values)
            d.push_back(I(v));
        add(key, d);
    }
    void title(const char* text)
    {
        std::vector<Word> d;
        std::string t(text);
        t.resize(80, ' ');
        for (int k = 0; k < 10; ++k)
            d.push_back(TextW(t.substr(8 * k, 8).c_str()));
        add(1922, d);
    }
    // Record 2000: times, procedure, step and increment, load factor, frequency and the
    // subheading (80 characters).
    void increment(int proc, int step, int incr, double time, double loadfactor = 0.0, double frequency = 0.0,
                   const char* subheading = "")
    {
        std::string t(subheading);
        t.resize(80, ' ');
        std::vector<Word> d = {D(time), D(time), D(0.0), D(0.0), I(proc), I(step), I(incr), I(0),
                               D(loadfactor), D(frequency), D(0.1)};
        for (int k = 0; k < 10; ++k)
            d.push_back(TextW(t.substr(8 * k, 8).c_str()));
        add(2000, d);
    }
    // Output header (key 1): element or node, point, section point, location, direct and
    // shear components, section force components.
    void header(int id, int point, int section, int location, int direct, int shear, int forces = 0)
    {
        add(1, {I(id), I(point), I(section), I(location), TextW(""), I(direct), I(shear), I(0), I(forces)});
    }
    void reals(int key, const std::vector<double>& values)
    {
        std::vector<Word> d;
        for (double v : values)
            d.push_back(D(v));
        add(key, d);
    }
    // A node output record: the node number, then the values.
    void nodeValues(int key, int node, const std::vector<double>& values)
    {
        std::vector<Word> d = {I(node)};
        for (double v : values)
            d.push_back(D(v));
        add(key, d);
    }
    std::string file(int block = 4096) const { return BinaryFile(list, block, swap); }
};

// Writes the bytes to the path; false when the file cannot be written.
bool WriteFile(const std::string& path, const std::string& bytes);
// The file's bytes ("" when it cannot be read).
std::string ReadFile(const std::string& path);

} // namespace abqtest
