// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_femap
// bench-entry: the converter's entry is compiled in as quendorMain
//
// A generated FEMAP neutral file through the FEMAP library and through the converter
// (bench/BenchDeck.h): a block of k x k x m hexahedra (about n elements, n = argv[1], default
// a million) written as a neutral file of version 8.2: the header, the nodes (403), the
// elements of seven lines each (404), a group of every tenth element and the nodes of the
// bottom layer (408), a constraint set on the bottom nodes (506), and two output sets (450)
// each with the three translations of every node joined by a "Total Translation" vector and
// a stress per element (451). The library reads the file once, records where each vector's
// data lines start and reads them again for every dataset read. Each size (n/2 and n, or the
// sizes given) is run in child processes of its own.
// Usage: bench_kit_femap [elements ...]
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchDeck.h"
#include "kit/formats/femap/vdm_FEMAPLib.h"

namespace {

const int kSets = 2;

void Delimited(std::FILE* f, int id)
{
    std::fprintf(f, "   -1\n%6d\n", id);
}

void Vector(std::FILE* f, int set, int id, const char* title, const int comps[3], int enttype)
{
    std::fprintf(f, "%d,%d,1,\n%s\n0.,0.,0.,\n%d,%d,%d,0,0,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,\n0,0,3,%d,\n0,1,1,\n", set,
                 id, title, comps[0], comps[1], comps[2], enttype);
}

bool WriteNeutral(const std::string& path, const BenchBlock& b)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    Delimited(f, 100);
    std::fprintf(f, "generated block\n8.2,\n   -1\n");
    Delimited(f, 403);
    for (long long z = 0; z <= b.m; ++z)
        for (long long y = 0; y <= b.k; ++y)
            for (long long x = 0; x <= b.k; ++x)
                std::fprintf(f, "%lld,0,0,1,46,0,0,0,0,0,0,%.6f,%.6f,%.6f,0,\n", b.node(x, y, z), 0.1 * x, 0.1 * y,
                             0.25 * z);
    std::fprintf(f, "   -1\n");
    Delimited(f, 404);
    long long e = 0;
    for (long long z = 0; z < b.m; ++z)
        for (long long y = 0; y < b.k; ++y)
            for (long long x = 0; x < b.k; ++x)
                std::fprintf(f,
                             "%lld,124,1,25,8,1,0,0,0,0,0,0,\n%lld,%lld,%lld,%lld,%lld,%lld,%lld,%lld,0,0,\n"
                             "0,0,0,0,0,0,0,0,0,0,\n0.,0.,0.,\n0.,0.,0.,\n0.,0.,0.,\n0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n",
                             ++e, b.node(x, y, z), b.node(x + 1, y, z), b.node(x + 1, y + 1, z), b.node(x, y + 1, z),
                             b.node(x, y, z + 1), b.node(x + 1, y, z + 1), b.node(x + 1, y + 1, z + 1),
                             b.node(x, y + 1, z + 1));
    std::fprintf(f, "   -1\n");
    Delimited(f, 408);
    std::fprintf(f, "1,0,0,\ngroup\n");
    for (int k = 0; k < 22; ++k)
        std::fprintf(f, "0,\n");
    std::fprintf(f, "-1,\n23,\n7,\n");
    for (long long y = 0; y <= b.k; ++y)
        for (long long x = 0; x <= b.k; ++x)
            std::fprintf(f, "%lld,\n", b.node(x, y, 0));
    std::fprintf(f, "-1,\n8,\n");
    for (long long k = 1; k <= b.elements(); k += 10)
        std::fprintf(f, "%lld,\n", k);
    std::fprintf(f, "-1,\n-1,\n   -1\n");
    Delimited(f, 506);
    std::fprintf(f, "1,\nfixed bottom\n");
    for (long long y = 0; y <= b.k; ++y)
        for (long long x = 0; x <= b.k; ++x)
            std::fprintf(f, "%lld,120,1,1,1,1,0,0,0,0,\n", b.node(x, y, 0));
    for (int k = 0; k < 5; ++k)
        std::fprintf(f, "-1,-1,-1,\n");
    std::fprintf(f, "   -1\n");
    Delimited(f, 450);
    for (int s = 1; s <= kSets; ++s)
        std::fprintf(f, "%d,\nload %d\n0,1,\n%d.,\n0,\n", s, s, s);
    std::fprintf(f, "   -1\n");
    Delimited(f, 451);
    for (int s = 1; s <= kSets; ++s) {
        const int total[3] = {2, 3, 4};
        Vector(f, s, 1, "Total Translation", total, 7);
        std::fprintf(f, "-1,0.,\n");
        const char* titles[3] = {"T1 Translation", "T2 Translation", "T3 Translation"};
        for (int c = 0; c < 3; ++c) {
            const int own[3] = {2 + c, 0, 0};
            Vector(f, s, 2 + c, titles[c], own, 7);
            for (long long n = 1; n <= b.nodes(); ++n)
                std::fprintf(f, "%lld,%.7E,\n", n, 1e-3 * s * static_cast<double>((n + c) % 97));
            std::fprintf(f, "-1,0.,\n");
        }
        const int own[3] = {5, 0, 0};
        Vector(f, s, 5, "Solid Von Mises Stress", own, 8);
        for (long long k = 1; k <= b.elements(); ++k)
            std::fprintf(f, "%lld,%.7E,\n", k, static_cast<double>(s * (k % 89)));
        std::fprintf(f, "-1,0.,\n");
    }
    std::fprintf(f, "   -1\n");
    return std::fclose(f) == 0;
}

const BenchDeckLibrary kLibrary = {
    "FEMAP library",
    []() -> void* { return vdm_FEMAPLibBegin(); },
    [](void* library, vdm_DataFun* df) { vdm_FEMAPLibDataFun(static_cast<vdm_FEMAPLib*>(library), df); },
    [](void* library) { vdm_FEMAPLibEnd(static_cast<vdm_FEMAPLib*>(library)); },
    VDM_FEMAPLIB_TYPE,
};

} // namespace

int main(int argc, char** argv)
{
    const std::vector<long long> sizes = BenchDeckSizes(argc, argv);
    if (sizes.empty())
        return 2;
    bool ok = true;
    for (long long n : sizes) {
        const BenchBlock b = BenchBlock::around(n);
        const std::string dir = BenchDeckFolder("bench_kit_femap"), file = dir + "/block.neu";
        if (dir.empty() || !WriteNeutral(file, b))
            return 1;
        char label[128];
        std::snprintf(label, sizeof label, "%lldx%lldx%lld", b.k, b.k, b.m);
        ok = BenchDeckMeasure(kLibrary, dir, file, label, b.elements(), b.nodes()) && ok;
    }
    return ok ? 0 : 1;
}
