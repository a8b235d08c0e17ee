// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_h3d
// bench-entry: the converter's entry is compiled in as quendorMain
//
// A generated H3D fixture (platform/h3d/README.md) through the H3D library and through the
// converter (bench/BenchDeck.h): a block of k x k x m HEX8 elements (about n elements,
// n = argv[1], default a million) in one position pool with ids, one element pool per layer
// (fixed blocks), a component per layer, an entity set of the base's nodes, and two
// simulations with a displacement of every node and a von Mises stress of every element. The
// reader library's stand-in parses the fixture at the open; the library builds the model
// through its callbacks (node and element maps, pool sets) and defines the model's and the
// results' datasets; every dataset is read (the results through the data callback). Each size (n/2 and n, or the sizes given) is run in child processes of its own.
// Usage: bench_kit_h3d [elements ...]
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchDeck.h"
#include "kit/formats/h3d/vdm_H3DLib.h"

namespace {

bool Write(const std::string& path, const BenchBlock& b)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "QUENDOR-H3D-FIXTURE 1\nfile-info creator=\"OptiStruct 14.0 bench\"\nmodel \"Block\" id=1\n"
                    "position-pool \"Grid\" id=1\npositions pool=1 ids=yes count=%lld\n",
                 b.nodes());
    for (long long z = 0; z <= b.m; ++z)
        for (long long y = 0; y <= b.k; ++y)
            for (long long x = 0; x <= b.k; ++x)
                std::fprintf(f, "%lld %.6f %.6f %.6f\n", b.node(x, y, z), 0.1 * x, 0.1 * y, 0.25 * z);
    long long e = 0;
    for (long long z = 0; z < b.m; ++z) {
        std::fprintf(f, "component \"Layer %lld\" id=%lld\nelement-pool \"Layer %lld\" id=%lld\n"
                        "elements pool=%lld positions=1 config=208 component=%lld nodes=8 ids=yes count=%lld\n",
                     z + 1, z + 1, z + 1, z + 10, z + 10, z + 1, b.k * b.k);
        for (long long y = 0; y < b.k; ++y)
            for (long long x = 0; x < b.k; ++x)
                std::fprintf(f, "%lld %lld %lld %lld %lld %lld %lld %lld %lld\n", ++e, b.node(x, y, z),
                             b.node(x + 1, y, z), b.node(x + 1, y + 1, z), b.node(x, y + 1, z), b.node(x, y, z + 1),
                             b.node(x + 1, y, z + 1), b.node(x + 1, y + 1, z + 1), b.node(x, y + 1, z + 1));
    }
    std::fprintf(f, "entity-set \"Base\" id=1\nmembers pool=1 type=node count=%lld\n", (b.k + 1) * (b.k + 1));
    for (long long y = 0; y <= b.k; ++y)
        for (long long x = 0; x <= b.k; ++x)
            std::fprintf(f, "%lld\n", b.node(x, y, 0));
    // Results: a displacement of every node and a von Mises stress of every element, in two
    // simulations.
    std::fprintf(f, "datatype \"Displacement\" id=1 type=2\ndatatype \"Stress:vonmises\" id=2 type=1 "
                    "location=elemental\nsubcase \"Load\" id=1 datatypes=2\n1 2\n");
    for (int sim = 0; sim < 2; ++sim)
        std::fprintf(f, "simulation \"Time = %d\" index=%d subcase=1 value=%d\n", sim + 1, sim, sim + 1);
    for (int sim = 0; sim < 2; ++sim) {
        std::fprintf(f, "dataset-info simulation=%d subcase=1 datatype=1 pool=1\ndata count=%lld columns=3 ids=yes\n",
                     sim, b.nodes());
        for (long long n = 1; n <= b.nodes(); ++n)
            std::fprintf(f, "%lld %.3f 0 %.3f\n", n, 0.001 * (sim + 1), 0.0005 * (n % 100));
        for (long long z = 0; z < b.m; ++z) {
            std::fprintf(f, "dataset-info simulation=%d subcase=1 datatype=2 pool=%lld\ndata count=%lld ids=yes\n", sim,
                         z + 10, b.k * b.k);
            for (long long e = z * b.k * b.k + 1; e <= (z + 1) * b.k * b.k; ++e)
                std::fprintf(f, "%lld %.2f\n", e, 100.0 + (e % 7) + sim);
        }
    }
    return std::fclose(f) == 0;
}

const BenchDeckLibrary kLibrary = {
    "H3D library",
    []() -> void* { return vdm_H3DLibBegin(); },
    [](void* library, vdm_DataFun* df) { vdm_H3DLibDataFun(static_cast<vdm_H3DLib*>(library), df); },
    [](void* library) { vdm_H3DLibEnd(static_cast<vdm_H3DLib*>(library)); },
    VDM_H3DLIB_TYPE,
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
        const std::string dir = BenchDeckFolder("bench_kit_h3d"), input = dir + "/block.h3d";
        if (dir.empty() || !Write(input, b))
            return 1;
        char label[128];
        std::snprintf(label, sizeof label, "H3D fixture %lldx%lldx%lld", b.k, b.k, b.m);
        ok = BenchDeckMeasure(kLibrary, dir, input, label, b.elements(), b.nodes()) && ok;
    }
    return ok ? 0 : 1;
}
