// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_ensight kit
// bench-entry: the converter's entry is compiled in as quendorMain
//
// A generated EnSight case through the EnSight library and through the converter
// (bench/BenchDeck.h): a C binary EnSight Gold case of a block of k x k x m hexahedra (about n
// elements, n = argv[1], default a million; one part: its coordinates as three blocks with
// node ids, a "hexa8" section with element ids) and two variables in every time step, a
// pressure per node and a velocity per element, each step in files of its own. The library
// reads the case file and the geometry and lists every step's datasets, then every dataset is
// read; the converter converts the case. Each size (n/2 and n, or the sizes given) is run with
// one step and with three: the peaks should not grow with the steps, and the times per
// element should stay flat from one size to the next.
// Usage: bench_kit_ensight [elements ...]
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchDeck.h"
#include "kit/formats/ensight/vdm_EnSightLib.h"

namespace {

// A C binary file written a block at a time.
class Writer
{
public:
    explicit Writer(const std::string& path) : m_file(std::fopen(path.c_str(), "wb")) {}
    ~Writer()
    {
        if (m_file)
            std::fclose(m_file);
    }
    bool ok() const { return m_file && !std::ferror(m_file); }
    void text(const char* t)
    {
        char line[80];
        std::memset(line, ' ', sizeof line);
        std::memcpy(line, t, std::min<std::size_t>(std::strlen(t), sizeof line));
        put(line, sizeof line);
    }
    void ints(const std::vector<std::int32_t>& v) { put(v.data(), 4 * v.size()); }
    void floats(const std::vector<float>& v) { put(v.data(), 4 * v.size()); }

private:
    void put(const void* data, std::size_t n)
    {
        if (m_file)
            std::fwrite(data, 1, n, m_file);
    }
    std::FILE* m_file;
};

// Writes the case ("<dir>/block.case"); its size with its files in bytes, -1 on failure.
long long WriteCase(const BenchBlock& b, int steps, const std::string& dir)
{
    const std::size_t nodes = static_cast<std::size_t>(b.nodes());
    const std::size_t elements = static_cast<std::size_t>(b.elements());
    {
        Writer g(dir + "/block.geo");
        g.text("C Binary");
        g.text("hexahedral block");
        g.text("written by the benchmark");
        g.text("node id given");
        g.text("element id given");
        g.text("part");
        g.ints({1});
        g.text("hexahedra");
        g.text("coordinates");
        g.ints({static_cast<std::int32_t>(nodes)});
        std::vector<std::int32_t> ids(nodes);
        for (std::size_t n = 0; n < nodes; ++n)
            ids[n] = static_cast<std::int32_t>(n + 1);
        g.ints(ids);
        std::vector<float> x(nodes);
        for (int c = 0; c < 3; ++c) {
            std::size_t n = 0;
            for (long long z = 0; z <= b.m; ++z)
                for (long long y = 0; y <= b.k; ++y)
                    for (long long w = 0; w <= b.k; ++w)
                        x[n++] = static_cast<float>(c == 0 ? w : c == 1 ? y : z) / static_cast<float>(b.k);
            g.floats(x);
        }
        g.text("hexa8");
        g.ints({static_cast<std::int32_t>(elements)});
        ids.resize(elements);
        for (std::size_t e = 0; e < elements; ++e)
            ids[e] = static_cast<std::int32_t>(e + 1);
        g.ints(ids);
        // The corners of a cell in the order of a "hexa8".
        static const int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        std::vector<std::int32_t> conn;
        conn.reserve(8 * elements);
        for (long long z = 0; z < b.m; ++z)
            for (long long y = 0; y < b.k; ++y)
                for (long long w = 0; w < b.k; ++w)
                    for (const auto& d : kCorner)
                        conn.push_back(static_cast<std::int32_t>(b.node(w + d[0], y + d[1], z + d[2])));
        g.ints(conn);
        if (!g.ok())
            return -1;
    }
    std::string times;
    for (int t = 0; t < steps; ++t) {
        char name[64];
        std::snprintf(name, sizeof name, "/pressure.%04d", t);
        Writer p(dir + name);
        p.text("pressure");
        p.text("part");
        p.ints({1});
        p.text("coordinates");
        std::vector<float> v(nodes);
        for (std::size_t n = 0; n < nodes; ++n)
            v[n] = 0.001f * static_cast<float>(n % 997) + static_cast<float>(t);
        p.floats(v);
        std::snprintf(name, sizeof name, "/velocity.%04d", t);
        Writer u(dir + name);
        u.text("velocity");
        u.text("part");
        u.ints({1});
        u.text("hexa8");
        v.assign(3 * elements, -0.5f);
        for (std::size_t e = 0; e < elements; ++e) {
            v[e] = 1.0f + 0.01f * static_cast<float>(t);
            v[elements + e] = 0.001f * static_cast<float>(e % 13);
        }
        u.floats(v);
        if (!p.ok() || !u.ok())
            return -1;
        times += " " + std::to_string(0.1 * t);
    }
    const std::string text = "FORMAT\ntype: ensight gold\nGEOMETRY\nmodel: block.geo\nVARIABLE\n"
                             "scalar per node: 1 pressure pressure.****\nvector per element: 1 velocity velocity.****\n"
                             "TIME\ntime set: 1\nnumber of steps: " +
                             std::to_string(steps) +
                             "\nfilename start number: 0\nfilename increment: 1\ntime values:" + times + "\n";
    std::FILE* c = std::fopen((dir + "/block.case").c_str(), "wb");
    if (!c)
        return -1;
    std::fwrite(text.data(), 1, text.size(), c);
    std::fclose(c);
    return BenchFileBytes(dir + "/block.geo") +
           steps * (BenchFileBytes(dir + "/pressure.0000") + BenchFileBytes(dir + "/velocity.0000"));
}

const BenchDeckLibrary kLibrary = {
    "EnSight library",
    []() -> void* { return vdm_EnSightLibBegin(); },
    [](void* library, vdm_DataFun* df) { vdm_EnSightLibDataFun(static_cast<vdm_EnSightLib*>(library), df); },
    [](void* library) { vdm_EnSightLibEnd(static_cast<vdm_EnSightLib*>(library)); },
    VDM_ENSIGHTLIB_TYPE,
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
        for (int steps : {1, 3}) {
            const std::string dir = BenchDeckFolder("bench_kit_ensight");
            const long long bytes = dir.empty() ? -1 : WriteCase(b, steps, dir);
            if (bytes < 0)
                return 1;
            char label[160];
            std::snprintf(label, sizeof label, "C binary case %lldx%lldx%lld, %d step%s, %.1f MB with its files", b.k,
                          b.k, b.m, steps, steps == 1 ? "" : "s", bytes / 1e6);
            ok = BenchDeckMeasure(kLibrary, dir, dir + "/block.case", label, b.elements(), b.nodes()) && ok;
        }
    }
    return ok ? 0 : 1;
}
