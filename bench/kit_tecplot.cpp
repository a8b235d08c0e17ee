// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_tecplot
// bench-entry: the converter's entry is compiled in as quendorMain
//
// A generated binary Tecplot file (version 112) through the Tecplot library and through the
// converter (bench/BenchDeck.h): a block of k x k x m hexahedral cells (about n cells,
// n = argv[1], default a million) as one finite-element brick zone, block-packed, with the
// coordinates X, Y, Z and the node results P, U, V, W in single precision and a cell-centred
// temperature T in double precision, then the zone's connectivity. The library reads the
// header, the zone's coordinates and connectivity, and defines the results (one Velocity of
// U, V, W, a pressure and a temperature); every dataset is read, values from the file in bulk.
// Each size (n/2 and n, or the sizes given) is run in child processes of its own.
// Usage: bench_kit_tecplot [cells ...]
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchDeck.h"
#include "kit/formats/tecplot/vdm_TecplotLib.h"

namespace {

void Word(std::FILE* f, std::int32_t w)
{
    std::fwrite(&w, 4, 1, f);
}

void Real(std::FILE* f, float x)
{
    std::fwrite(&x, 4, 1, f);
}

void Text(std::FILE* f, const char* s)
{
    for (; *s; ++s)
        Word(f, static_cast<unsigned char>(*s));
    Word(f, 0);
}

// n values of one variable, written as they are computed.
template <typename T, typename Fn> void Values(std::FILE* f, long long n, Fn value)
{
    std::vector<T> v;
    for (long long i = 0; i < n; ++i) {
        v.push_back(static_cast<T>(value(i)));
        if (v.size() == 65536 || i == n - 1) {
            std::fwrite(v.data(), sizeof(T), v.size(), f);
            v.clear();
        }
    }
}

bool Write(const std::string& path, const BenchBlock& b)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const char* vars[] = {"X", "Y", "Z", "P", "U", "V", "W", "T"};
    const int nv = 8;
    std::fwrite("#!TDV112", 1, 8, f);
    Word(f, 1);
    Word(f, 0);
    Text(f, "bench_kit_tecplot");
    Word(f, nv);
    for (const char* v : vars)
        Text(f, v);
    Real(f, 299.0f);
    Text(f, "block");
    Word(f, -1);      // parent
    Word(f, -1);      // strand
    double time = 0.5;
    std::fwrite(&time, 8, 1, f);
    Word(f, -1);      // colour
    Word(f, 5);       // brick
    Word(f, 1);       // locations
    for (int v = 0; v < nv; ++v)
        Word(f, v == 7 ? 1 : 0);
    Word(f, 0);       // raw face neighbours
    Word(f, 0);       // miscellaneous connections
    Word(f, static_cast<std::int32_t>(b.nodes()));
    Word(f, static_cast<std::int32_t>(b.elements()));
    Word(f, 0), Word(f, 0), Word(f, 0);
    Word(f, 0);       // no auxiliary data
    Real(f, 357.0f);
    Real(f, 299.0f);
    for (int v = 0; v < nv; ++v)
        Word(f, v == 7 ? 2 : 1);
    Word(f, 0);       // passive
    Word(f, 0);       // shared
    Word(f, -1);      // own connectivity
    for (int v = 0; v < nv; ++v) {
        const double range[2] = {0, 1};
        std::fwrite(range, 8, 2, f);
    }
    const long long k1 = b.k + 1, nodes = b.nodes(), cells = b.elements();
    Values<float>(f, nodes, [&](long long i) { return 0.01 * static_cast<double>(i % k1); });
    Values<float>(f, nodes, [&](long long i) { return 0.01 * static_cast<double>((i / k1) % k1); });
    Values<float>(f, nodes, [&](long long i) { return 0.01 * static_cast<double>(i / (k1 * k1)); });
    for (int v = 3; v < 7; ++v)
        Values<float>(f, nodes, [&](long long i) { return v + 1e-3 * static_cast<double>(i % 1000); });
    Values<double>(f, cells, [&](long long i) { return 300 + 1e-3 * static_cast<double>(i % 1000); });
    std::vector<std::int32_t> conn;
    for (long long z = 0; z < b.m; ++z)
        for (long long y = 0; y < b.k; ++y)
            for (long long x = 0; x < b.k; ++x) {
                for (long long dz = 0; dz < 2; ++dz) {
                    const long long s[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                    for (const auto& d : s)
                        conn.push_back(static_cast<std::int32_t>(b.node(x + d[0], y + d[1], z + dz) - 1));
                }
                if (conn.size() >= 65536) {
                    std::fwrite(conn.data(), 4, conn.size(), f);
                    conn.clear();
                }
            }
    std::fwrite(conn.data(), 4, conn.size(), f);
    return std::fclose(f) == 0;
}

const BenchDeckLibrary kLibrary = {
    "Tecplot library",
    []() -> void* { return vdm_TecplotLibBegin(); },
    [](void* library, vdm_DataFun* df) { vdm_TecplotLibDataFun(static_cast<vdm_TecplotLib*>(library), df); },
    [](void* library) { vdm_TecplotLibEnd(static_cast<vdm_TecplotLib*>(library)); },
    VDM_TECPLOTLIB_TYPE,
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
        const std::string dir = BenchDeckFolder("bench_kit_tecplot"), input = dir + "/block.plt";
        if (dir.empty() || !Write(input, b))
            return 1;
        char label[128];
        std::snprintf(label, sizeof label, "binary Tecplot file %lldx%lldx%lld", b.k, b.k, b.m);
        ok = BenchDeckMeasure(kLibrary, dir, input, label, b.elements(), b.nodes()) && ok;
    }
    return ok ? 0 : 1;
}
