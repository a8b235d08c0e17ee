// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_marc
// bench-entry: the converter's entry is compiled in as quendorMain
//
// Marc post files: a hexahedral block of n elements (argv[1], default 1,000,000, and an
// eighth of it) of Marc type 7 written as a binary post file of records (".t16", one record
// per element and per node, as Marc writes them), as a binary stream of the other byte order
// and as a formatted post file (".t19", 13-column fields with 'D' exponents), each with a
// node set and an element set of every tenth entity and a few increments, the first two with
// results: the von Mises stress at the eight points of every element (extrapolated to the
// nodes when read) and the displacements and rotations of every node. For each
// (bench/BenchDeck.h): the library's open (the scan of every block: the model header, the
// element and node blocks, the sets, the model's datasets) and the reads of every dataset,
// with the kit's peak memory; and the file converted to a .qelm by the converter's own entry,
// with its time and peak resident memory, each in a child process. Times per element and
// memory per element stay flat when the model grows. The machine's load averages are
// printed with each run; measure when the machine is otherwise idle. BENCH_KEEP=1 keeps the
// files.
// Usage: bench_kit_marc [elements] [elements] ...
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchDeck.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/marc/vdm_MarcLib.h"

namespace {

struct Block
{
    int n = 0; // elements along each edge
    int nodes() const { return (n + 1) * (n + 1) * (n + 1); }
    int elements() const { return n * n * n; }
    void hex(int i, int j, int k, int out[8]) const
    {
        const int sx = n + 1, sxy = sx * sx;
        const int a = 1 + i + sx * j + sxy * k;
        out[0] = a, out[1] = a + 1, out[2] = a + 1 + sx, out[3] = a + sx;
        for (int q = 0; q < 4; ++q)
            out[4 + q] = out[q] + sxy;
    }
    void xyz(int node, float out[3]) const
    {
        const int p = n + 1;
        out[0] = 0.1f * static_cast<float>((node - 1) % p);
        out[1] = 0.1f * static_cast<float>(((node - 1) / p) % p);
        out[2] = 0.1f * static_cast<float>((node - 1) / (p * p));
    }
};

const int kIncrements = 3;

// A writer of one post file in one form.
struct Writer
{
    std::FILE* f = nullptr;
    int form = 0; // 1 formatted, 2 stream, 3 records
    bool swap = false;
    std::vector<std::uint32_t> words;
    std::string line;
    int fields = 0;

    std::uint32_t Swapped(std::uint32_t w) const
    {
        return swap ? (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24) : w;
    }
    void CharWord(char c) { words.push_back(static_cast<unsigned char>(c) | 0x20202000u); }
    void Flush()
    {
        if (form == 1) {
            if (!line.empty() || fields > 0) {
                line += '\n';
                std::fputs(line.c_str(), f);
            }
            line.clear();
            fields = 0;
            return;
        }
        if (words.empty())
            return;
        const std::uint32_t bytes = Swapped(static_cast<std::uint32_t>(4 * words.size()));
        if (form == 3)
            std::fwrite(&bytes, 4, 1, f);
        std::fwrite(words.data(), 4, words.size(), f);
        if (form == 3)
            std::fwrite(&bytes, 4, 1, f);
        words.clear();
    }
    void Field(const char* text)
    {
        if (fields == 6) {
            line += '\n';
            std::fputs(line.c_str(), f);
            line.clear();
            fields = 0;
        }
        line += text;
        ++fields;
    }
    void Int(int v)
    {
        if (form == 1) {
            char text[32];
            std::snprintf(text, sizeof text, "%13d", v);
            Field(text);
        } else {
            words.push_back(Swapped(static_cast<std::uint32_t>(v)));
        }
    }
    void Float(float v)
    {
        if (form == 1) {
            char text[32];
            std::snprintf(text, sizeof text, "%13.6E", static_cast<double>(v));
            for (char* p = text; *p; ++p)
                if (*p == 'E')
                    *p = 'D';
            Field(text);
        } else {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            words.push_back(Swapped(bits));
        }
    }
    void Chars(const std::string& text, int n)
    {
        std::string padded = text;
        padded.resize(static_cast<std::size_t>(n), ' ');
        if (form == 1)
            line += padded;
        else
            for (char c : padded)
                CharWord(c);
    }
    void Header(int block, const char* title)
    {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%05d", block);
        if (form == 1) {
            std::fprintf(f, "=beg=%s (%s)\n", digits, title);
            return;
        }
        for (char c : std::string("=beg="))
            CharWord(c);
        for (int k = 0; k < 5; ++k)
            CharWord(digits[k]);
        CharWord(' ');
        CharWord(' ');
        std::string text = std::string(title) + ")";
        text.resize(58, ' ');
        for (char c : text)
            CharWord(c);
        Flush();
    }
};

bool Write(const Block& b, const std::string& path, int form, bool swap)
{
    Writer w;
    w.f = std::fopen(path.c_str(), "wb");
    if (!w.f)
        return false;
    w.form = form;
    w.swap = swap;
    w.Header(50100, "title");
    w.Chars("A generated block", 70);
    w.Flush();
    w.Header(50200, "model header");
    for (int k = 0; k < 30; ++k)
        w.Int(k == 0 ? 1 : k == 1 ? b.nodes() : k == 2 ? b.elements() : k == 4 ? 8 : k == 8 ? 3 : k == 9 ? 8 : k == 13 ? 13 : 0);
    w.Flush();
    w.Header(50600, "post codes");
    w.Int(17);
    w.Chars("von Mises", 24);
    w.Flush();
    w.Header(50700, "elements");
    int e = 0;
    for (int k = 0; k < b.n; ++k)
        for (int j = 0; j < b.n; ++j)
            for (int i = 0; i < b.n; ++i) {
                int h[8];
                b.hex(i, j, k, h);
                w.Int(++e);
                w.Int(7);
                w.Int(8);
                for (int q = 0; q < 8; ++q)
                    w.Int(h[q]);
                w.Flush();
            }
    w.Header(50800, "nodes");
    for (int node = 1; node <= b.nodes(); ++node) {
        float x[3];
        b.xyz(node, x);
        w.Int(node);
        w.Float(x[0]);
        w.Float(x[1]);
        w.Float(x[2]);
        w.Flush();
    }
    w.Header(51301, "sets");
    w.Int(2);
    w.Flush();
    for (int set = 0; set < 2; ++set) {
        const int count = set == 0 ? (b.nodes() + 9) / 10 : (b.elements() + 9) / 10;
        w.Chars(set == 0 ? "EVERY_TENTH_NODE" : "EVERY_TENTH_ELEMENT", 32);
        w.Flush();
        w.Int(count);
        w.Int(set == 0 ? 1 : 0);
        w.Flush();
        for (int m = 0; m < count; ++m)
            w.Int(10 * m + 1);
        w.Flush();
    }
    for (int inc = 0; inc < kIncrements; ++inc) {
        const bool results = inc < kIncrements - 1;
        w.Header(51701, "increment");
        for (int k = 0; k < 12; ++k)
            w.Int(k == 1 ? inc : k == 3 && results ? 101 : k == 4 && results ? 2 : 0);
        w.Flush();
        w.Header(51800, "time");
        for (int k = 0; k < 6; ++k)
            w.Float(k == 0 ? static_cast<float>(inc + 1) : 0.0f);
        w.Flush();
        if (!results)
            continue;
        w.Header(52300, "element results");
        for (int el = 1; el <= b.elements(); ++el)
            for (int r = 0; r < 8; ++r) {
                w.Float(static_cast<float>(el % 97) + 0.125f * static_cast<float>(r));
                w.Flush();
            }
        w.Header(52400, "nodal results");
        w.Int(2);
        w.Int(0);
        w.Flush();
        for (int code = 1; code <= 2; ++code) {
            w.Chars(code == 1 ? "Displacement" : "Rotation", 48);
            w.Flush();
            for (int k = 0; k < 12; ++k)
                w.Int(k == 0 ? code : k == 3 ? 3 : k == 6 ? -1 : 0);
            w.Flush();
            for (int node = 1; node <= b.nodes(); ++node) {
                float x[3];
                b.xyz(node, x);
                w.Float(0.01f * x[0] * static_cast<float>(code));
                w.Float(0.0f);
                w.Float(-0.01f * x[2]);
                w.Flush();
            }
        }
    }
    return std::fclose(w.f) == 0;
}

const BenchDeckLibrary kMarcLibrary = {
    "Marc library",
    []() -> void* { return vdm_MarcLibBegin(); },
    [](void* library, vdm_DataFun* df) { vdm_MarcLibDataFun(static_cast<vdm_MarcLib*>(library), df); },
    [](void* library) { vdm_MarcLibEnd(static_cast<vdm_MarcLib*>(library)); },
    VDM_MARCLIB_TYPE,
};

bool Run(long long elements)
{
    Block b;
    b.n = std::max(1, static_cast<int>(std::lround(std::cbrt(static_cast<double>(elements)))));
    const struct
    {
        int form;
        bool swap;
        const char* file;
        const char* label;
    } forms[] = {{3, false, "block.t16", "binary records"},
                 {2, true, "block.t16", "binary stream, other byte order"},
                 {1, false, "block.t19", "formatted"}};
    bool ok = true;
    for (const auto& f : forms) {
        const std::string dir = BenchDeckFolder("bench_kit_marc");
        if (dir.empty())
            return false;
        const std::string path = dir + "/" + f.file;
        if (!Write(b, path, f.form, f.swap)) {
            std::printf("  writing %s FAILED\n", path.c_str());
            return false;
        }
        const std::string label = std::to_string(b.n) + "^3 hexahedra, " + f.label;
        ok = BenchDeckMeasure(kMarcLibrary, dir, path, label, b.elements(), b.nodes()) && ok;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty())
        sizes = {1000000 / 8, 1000000};
    bool ok = true;
    for (long long size : sizes) {
        if (size < 1)
            return 2;
        ok = Run(size) && ok;
    }
    return ok ? 0 : 1;
}
