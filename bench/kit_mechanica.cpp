// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_mechanica kit_ideas kit
// bench-entry: the converter's entry is compiled in as quendorMain
//
// A generated Mechanica design study through the Mechanica library and through the
// converter's PTC reader (bench/BenchDeck.h, each in a child process of its own): a plate of
// k x m quadrilateral shells of order 3 (nine nodes each) in a 3-D model, written as the
// program writes a binary study: the p-element file with every shell's corner nodes, the
// h-node file with every node (its class and the corners it lies between) and the four
// h-elements of every shell, a displacement file and a stress file in blocks (the shell
// items of both sections and the strain energy density). The size is counted in h-elements
// (about n, n = argv[1..], default half a million and a million; a quarter as many
// shells). The library's open and the read of every dataset, and the whole conversion (the
// h-mesh read and tied to its shells, the element-node results mapped onto it) are timed;
// time per million elements and peak bytes per element should stay flat from one size to
// the next.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchDeck.h"
#include "kit/formats/mechanica/vdm_RASLib.h"

namespace {

struct Writer
{
    std::FILE* f = nullptr;
    std::vector<char> buffer;
    explicit Writer(const std::string& path) : f(std::fopen(path.c_str(), "wb")) { buffer.reserve(1 << 20); }
    ~Writer()
    {
        Flush();
        if (f)
            std::fclose(f);
    }
    void Flush()
    {
        if (f && !buffer.empty())
            std::fwrite(buffer.data(), 1, buffer.size(), f);
        buffer.clear();
    }
    void Bytes(const void* p, std::size_t n)
    {
        const char* c = static_cast<const char*>(p);
        buffer.insert(buffer.end(), c, c + n);
        if (buffer.size() > (1 << 20))
            Flush();
    }
    void I(int v) { Bytes(&v, 4); }
    void F(float v) { Bytes(&v, 4); }
    void L(long long v) { Bytes(&v, 8); }
    void Text(const std::string& t, int words)
    {
        std::string s = t;
        s.resize(static_cast<std::size_t>(4 * words), ' ');
        Bytes(s.data(), s.size());
    }
};

void* Begin()
{
    return vdm_RASLibBegin();
}

void Install(void* library, vdm_DataFun* df)
{
    vdm_RASLibDataFun(static_cast<vdm_RASLib*>(library), df);
}

void End(void* library)
{
    vdm_RASLibEnd(static_cast<vdm_RASLib*>(library));
}

// The study of about n h-elements in dir; the path of its .neu, the shell and node counts.
std::string WriteStudy(const std::string& dir, long long n, long long* elements, long long* nodes)
{
    const long long shells = n / 4 > 0 ? n / 4 : 1;
    long long k = 1;
    while ((k + 1) * (k + 1) <= shells)
        ++k;
    const long long m = shells / k > 0 ? shells / k : 1;
    const long long nx = 2 * k + 1, ny = 2 * m + 1;
    *elements = k * m;
    *nodes = nx * ny;
    auto id = [&](long long x, long long y) { return static_cast<int>(1 + x + nx * y); };
    const std::string study = dir + "/plate", analysis = study + "/static1";
    std::system(("mkdir -p '" + analysis + "'").c_str());
    {
        Writer r(study + "/plate.rpt");
        const std::string report = "Mechanica Structure Report\nVersion M-030\nDesign Study \"plate\"\n"
                                   "Mon Dec 14, 2026   10:11:12\n   Model Type: Three Dimensional\n"
                                   "Static Analysis \"static1\":\n\nAnalysis \"static1\" Completed\n";
        r.Bytes(report.data(), report.size());
    }
    {
        Writer p(study + "/plate.pnu");
        for (int v : {2, 0, 0, 0, 0, static_cast<int>(*nodes), static_cast<int>(*elements)})
            p.I(v);
        for (long long ey = 0; ey < m; ++ey)
            for (long long ex = 0; ex < k; ++ex) {
                const long long x = 2 * ex, y = 2 * ey;
                for (int v : {static_cast<int>(1 + ex + k * ey), 4, id(x, y), id(x + 2, y), id(x + 2, y + 2),
                              id(x, y + 2), 0, 0, 0, 0, 1, 0, 1})
                    p.I(v);
            }
    }
    {
        Writer h(analysis + "/plate.neu");
        for (int v : {2, 0, 0, 0, 0, static_cast<int>(*nodes), 0})
            h.I(v);
        for (long long y = 0; y < ny; ++y)
            for (long long x = 0; x < nx; ++x) {
                // Corners (even places) are p-nodes; the others lie between two or four.
                int words[10] = {id(x, y), 0, 0, 0, 0, 0, 0, 0, 0, 0};
                if (x % 2 == 1 && y % 2 == 1) {
                    const int around[6] = {4, id(x - 1, y - 1), id(x + 1, y - 1), id(x + 1, y + 1), id(x - 1, y + 1), 0};
                    std::copy(around, around + 5, words + 1);
                } else if (x % 2 == 1) {
                    words[1] = 2, words[2] = id(x - 1, y), words[3] = id(x + 1, y);
                } else if (y % 2 == 1) {
                    words[1] = 2, words[2] = id(x, y - 1), words[3] = id(x, y + 1);
                }
                for (int v : words)
                    h.I(v);
                h.F(static_cast<float>(x));
                h.F(static_cast<float>(y));
                h.F(0);
            }
        for (int v = 0; v < 6; ++v)
            h.I(0);
        h.I(static_cast<int>(4 * *elements));
        int hid = 0;
        for (long long ey = 0; ey < m; ++ey)
            for (long long ex = 0; ex < k; ++ex)
                for (int j = 0; j < 2; ++j)
                    for (int i = 0; i < 2; ++i) {
                        const long long x = 2 * ex + i, y = 2 * ey + j;
                        for (int v : {++hid, 4, id(x, y), id(x + 1, y), id(x + 1, y + 1), id(x, y + 1), 0, 0, 0, 0})
                            h.I(v);
                    }
    }
    {
        Writer d(analysis + "/plate.d01");
        d.I(13);
        d.Text("displacements", 9);
        d.Text("displacements of the plate", 20);
        for (long long y = 0; y < ny; ++y)
            for (long long x = 0; x < nx; ++x) {
                d.F(0.001f * static_cast<float>(x));
                d.F(0.002f * static_cast<float>(y));
                d.F(0.5f);
                d.I(id(x, y));
            }
    }
    {
        // Stresses by blocks: the shells' (element id, node id) entries, then their items.
        const int items[] = {52, 53, 54, 55, 56, 57, 46, 47, 48, 49, 50, 51, 40, 41, 42, 43, 44, 45,
                             34, 35, 36, 37, 38, 39, 68};
        const int numitems = static_cast<int>(sizeof items / sizeof items[0]);
        const long long entries = 9 * *elements;
        const long long header = 27 * 4 + 3 * 16 + 4 + numitems * 16;
        Writer s(analysis + "/plate.s01");
        s.I(8);
        s.Text("stresses", 6);
        s.Text("stresses of the plate", 20);
        for (int b = 0; b < 3; ++b) {
            s.I(b == 1 ? static_cast<int>(entries) : 0);
            s.I(0);
            s.L(header);
        }
        s.I(numitems);
        for (int i = 0; i < numitems; ++i) {
            s.I(items[i]);
            s.I(0);
            s.L(header + 8 * entries + 4 * entries * i);
        }
        for (long long ey = 0; ey < m; ++ey)
            for (long long ex = 0; ex < k; ++ex)
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i) {
                        s.I(static_cast<int>(1 + ex + k * ey));
                        s.I(id(2 * ex + i, 2 * ey + j));
                    }
        for (int i = 0; i < numitems; ++i)
            for (long long e = 0; e < entries; ++e)
                s.F(static_cast<float>(items[i]) + 1e-6f * static_cast<float>(e));
    }
    return analysis + "/plate.neu";
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<long long> sizes = BenchDeckSizes(argc, argv);
    if (sizes.empty())
        return 2;
    const BenchDeckLibrary library = {"Mechanica library", Begin, Install, End, VDM_RASLIB_TYPE};
    bool ok = true;
    for (long long n : sizes) {
        const std::string dir = BenchDeckFolder("bench_mechanica");
        long long shells = 0, nodes = 0;
        const std::string neu = WriteStudy(dir, n, &shells, &nodes);
        char label[160];
        std::snprintf(label, sizeof label, "study of %lld shells of order 3 as h-elements (.s01 %.1f MB)", shells,
                      BenchFileBytes(dir + "/plate/static1/plate.s01") / 1e6);
        ok = BenchDeckMeasure(library, dir, neu, label, 4 * shells, nodes) && ok;
    }
    return ok ? 0 : 1;
}
