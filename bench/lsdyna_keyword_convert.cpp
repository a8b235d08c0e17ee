// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_lsdyna
// bench-entry: the converter's entry is compiled in as quendorMain
//
// A generated LS-DYNA keyword deck through the keyword library and through the converter
// (bench/BenchDeck.h): a block of k x k x m hexahedra (about n elements, n = argv[1], default
// a million) in the decks' fixed columns, its nodes in a file of their own that the deck
// includes, a part with its solid section and elastic material, sets of every form,
// restraints, loads on curves and linear constraints that grow with the block, and a few
// keywords that no pass reads; the library reads the whole deck three times. Each size (n/2 and n, or the
// sizes given) is run in child processes of its own.
// Usage: bench_lsdyna_keyword_convert [elements ...]
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchDeck.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFil.h"

namespace {

bool WriteDeck(const std::string& path, const BenchBlock& b)
{
    const std::string nodes = path.substr(0, path.rfind('/') + 1) + "nodes.k";
    std::FILE* f = std::fopen(nodes.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "*KEYWORD\n*NODE\n$#   nid               x               y               z      tc      rc\n");
    for (long long z = 0; z <= b.m; ++z)
        for (long long y = 0; y <= b.k; ++y)
            for (long long x = 0; x <= b.k; ++x)
                std::fprintf(f, "%8lld%16.6f%16.6f%16.6f%8d%8d\n", b.node(x, y, z), 0.1 * x, 0.1 * y, 0.25 * z,
                             z == 0 ? 7 : 0, 0);
    std::fprintf(f, "*END\n");
    if (std::fclose(f) != 0)
        return false;
    if (!(f = std::fopen(path.c_str(), "wb")))
        return false;
    std::fprintf(f, "$# generated block\n*KEYWORD\n*TITLE\ngenerated block\n*CONTROL_TERMINATION\n"
                    "       1.0\n*INCLUDE\nnodes.k\n*PART\nblock\n         1         1         1\n"
                    "*SECTION_SOLID\n         1         1\n*MAT_ELASTIC\n         1   7.8e-09  210000.0       0.3\n"
                    "*ELEMENT_SOLID\n$#   eid     pid      n1      n2      n3      n4      n5      n6      n7      n8\n");
    long long e = 0;
    for (long long z = 0; z < b.m; ++z)
        for (long long y = 0; y < b.k; ++y)
            for (long long x = 0; x < b.k; ++x)
                std::fprintf(f, "%8lld%8d%8lld%8lld%8lld%8lld%8lld%8lld%8lld%8lld\n", ++e, 1, b.node(x, y, z),
                             b.node(x + 1, y, z), b.node(x + 1, y + 1, z), b.node(x, y + 1, z), b.node(x, y, z + 1),
                             b.node(x + 1, y, z + 1), b.node(x + 1, y + 1, z + 1), b.node(x, y + 1, z + 1));
    // Sets, constraints and loads that grow with the model: the base layer's nodes listed,
    // the top layer's as a range, the solids as ranges and as a general set, the part's nodes
    // and elements; a restraint of the base, a load on every top node and on the top set,
    // linear constraints along one edge.
    std::fprintf(f, "*SET_NODE_LIST_TITLE\nbase\n         1\n");
    int column = 0;
    for (long long y = 0; y <= b.k; ++y)
        for (long long x = 0; x <= b.k; ++x)
            std::fprintf(f, ++column % 8 == 0 ? "%10lld\n" : "%10lld", b.node(x, y, 0));
    std::fprintf(f, "%s*SET_NODE_LIST_GENERATE\n         2\n%10lld%10lld\n", column % 8 ? "\n" : "", b.node(0, 0, b.m),
                 b.node(b.k, b.k, b.m));
    std::fprintf(f, "*SET_NODE_GENERAL\n         3\nPART               1\n*SET_SOLID_GENERATE\n         4\n"
                    "         1%10lld\n*SET_SOLID_GENERAL\n         5\nALL\n*SET_PART_LIST\n         6\n         1\n"
                    "*BOUNDARY_SPC_SET\n         1         0         1         1         1\n"
                    "*DEFINE_COORDINATE_VECTOR\n         7       1.0       0.0       0.0       0.0       1.0       0.0\n"
                    "*LOAD_NODE_SET\n         2         3         1      -1.0         7\n*LOAD_NODE_POINT\n",
                 e);
    for (long long y = 0; y <= b.k; ++y)
        for (long long x = 0; x <= b.k; ++x)
            std::fprintf(f, "%10lld         1         2       0.5\n", b.node(x, y, b.m));
    std::fprintf(f, "*DEFINE_CURVE\n         1\n                 0.0                 0.0\n"
                    "                 1.0                 1.0\n*DEFINE_CURVE\n         2\n"
                    "                 0.0                 1.0\n");
    for (long long z = 1; z <= b.m; ++z)
        std::fprintf(f, "*CONSTRAINED_LINEAR\n         2\n%10lld         1         0         0         0         0"
                        "         0       1.0\n%10lld         1         0         0         0         0         0      -1.0\n",
                     b.node(0, 0, z), b.node(0, 0, z - 1));
    std::fprintf(f, "*DATABASE_BINARY_D3PLOT\n      0.01\n*END\n");
    return std::fclose(f) == 0;
}

const BenchDeckLibrary kLibrary = {
    "keyword library",
    []() -> void* { return vdm_D3DFilBegin(); },
    [](void* library, vdm_DataFun* df) { vdm_D3DFilDataFun(static_cast<vdm_D3DFil*>(library), df); },
    [](void* library) { vdm_D3DFilEnd(static_cast<vdm_D3DFil*>(library)); },
    VDM_D3DFIL_TYPE,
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
        const std::string dir = BenchDeckFolder("bench_lsdyna_keyword"), deck = dir + "/block.k";
        if (dir.empty() || !WriteDeck(deck, b))
            return 1;
        char label[128];
        std::snprintf(label, sizeof label, "%lldx%lldx%lld", b.k, b.k, b.m);
        ok = BenchDeckMeasure(kLibrary, dir, deck, label, b.elements(), b.nodes()) && ok;
    }
    return ok ? 0 : 1;
}
