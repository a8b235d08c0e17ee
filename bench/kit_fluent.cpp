// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_fluent
// bench-entry: the converter's entry is compiled in as quendorMain
//
// A generated Fluent case through the Fluent library and through the converter
// (bench/BenchDeck.h): a block of k x k x m hexahedral cells (about n cells, n = argv[1],
// default a million) written as the solver writes a binary case: double-precision nodes
// (3010), a homogeneous hexahedral cell zone (2012), the interior and the wall faces of four
// nodes with their cells (2013), and the zones' sections. The library reads the file twice,
// assembles every cell from its faces and builds the sets. Each size (n/2 and n, or the sizes
// given) is run in child processes of its own.
// Usage: bench_kit_fluent [cells ...]
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchDeck.h"
#include "kit/formats/fluent/vdm_FLUENTLib.h"

namespace {

// Faces of four nodes whose right-hand normal points into c0, then c0 and c1, as written.
struct Faces
{
    std::vector<std::int32_t> words;
    long long count = 0;
};

// The faces normal to `axis` (0 x, 1 y, 2 z) at plane s: between the cells s - 1 and s along
// the axis, or on the boundary (c0 the cell inside).
void Plane(const BenchBlock& b, int axis, long long s, Faces& interior, Faces& wall)
{
    const long long size[3] = {b.k, b.k, b.m};
    const int a = (axis + 1) % 3, c = (axis + 2) % 3;
    for (long long v = 0; v < size[c]; ++v)
        for (long long u = 0; u < size[a]; ++u) {
            long long ijk[3];
            auto node = [&](long long du, long long dv) {
                ijk[axis] = s, ijk[a] = u + du, ijk[c] = v + dv;
                return static_cast<std::int32_t>(b.node(ijk[0], ijk[1], ijk[2]));
            };
            auto cell = [&](long long t) {
                ijk[axis] = t, ijk[a] = u, ijk[c] = v;
                return static_cast<std::int32_t>(1 + ijk[0] + b.k * (ijk[1] + b.k * ijk[2]));
            };
            // Counter-clockwise in (u, v): the normal along +axis, into the cell above.
            const std::int32_t n00 = node(0, 0), n10 = node(1, 0), n11 = node(1, 1), n01 = node(0, 1);
            Faces& f = s == 0 || s == size[axis] ? wall : interior;
            if (s == size[axis])
                f.words.insert(f.words.end(), {n00, n01, n11, n10, cell(s - 1), 0});
            else
                f.words.insert(f.words.end(), {n00, n10, n11, n01, cell(s), s > 0 ? cell(s - 1) : 0});
            ++f.count;
        }
}

bool WriteCase(const std::string& path, const BenchBlock& b)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    Faces interior, wall;
    const long long size[3] = {b.k, b.k, b.m};
    for (int axis = 0; axis < 3; ++axis)
        for (long long s = 0; s <= size[axis]; ++s)
            Plane(b, axis, s, interior, wall);
    const long long faces = interior.count + wall.count;
    std::fprintf(f, "(0 \"fluent23.2.0  bench_kit_fluent\")\n(0 \"Machine Config:\")\n"
                    "(4 (60 0 0 1 2 4 4 4 8 4 8 4))\n(0 \"Dimensions:\")\n(2 3)\n");
    std::fprintf(f, "(12 (0 1 %llx 0))\n(13 (0 1 %llx 0))\n(10 (0 1 %llx 0 3))\n", b.elements(), faces, b.nodes());
    std::fprintf(f, "(2012 (1 1 %llx 1 4)\nEnd of Binary Section   2012)\n\n", b.elements());
    std::fprintf(f, "(2013 (2 1 %llx 2 4)\n(", interior.count);
    std::fwrite(interior.words.data(), 4, interior.words.size(), f);
    std::fprintf(f, ")\nEnd of Binary Section   2013)\n\n(2013 (3 %llx %llx 3 4)\n(", interior.count + 1, faces);
    std::fwrite(wall.words.data(), 4, wall.words.size(), f);
    std::fprintf(f, ")\nEnd of Binary Section   2013)\n\n(3010 (1 1 %llx 1 3)\n(", b.nodes());
    std::vector<double> x;
    for (long long z = 0; z <= b.m; ++z) {
        x.clear();
        for (long long y = 0; y <= b.k; ++y)
            for (long long i = 0; i <= b.k; ++i)
                x.insert(x.end(), {0.01 * i, 0.01 * y, 0.01 * z});
        std::fwrite(x.data(), 8, x.size(), f);
    }
    std::fprintf(f, ")\nEnd of Binary Section   3010)\n\n");
    std::fprintf(f, "(39 (1 fluid block 1)(\n (material . air)\n))\n(39 (2 interior interior-block 1)())\n"
                    "(39 (3 wall walls 1)())\n");
    return std::fclose(f) == 0;
}

const BenchDeckLibrary kLibrary = {
    "Fluent library",
    []() -> void* { return vdm_FLUENTLibBegin(); },
    [](void* library, vdm_DataFun* df) { vdm_FLUENTLibDataFun(static_cast<vdm_FLUENTLib*>(library), df); },
    [](void* library) { vdm_FLUENTLibEnd(static_cast<vdm_FLUENTLib*>(library)); },
    VDM_FLUENTLIB_TYPE,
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
        const std::string dir = BenchDeckFolder("bench_kit_fluent"), input = dir + "/block.cas";
        if (dir.empty() || !WriteCase(input, b))
            return 1;
        char label[128];
        std::snprintf(label, sizeof label, "binary case %lldx%lldx%lld", b.k, b.k, b.m);
        ok = BenchDeckMeasure(kLibrary, dir, input, label, b.elements(), b.nodes()) && ok;
    }
    return ok ? 0 : 1;
}
