// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_ensight kit
// bench-entry: the converter's entry is compiled in as quendorMain
//
// An EnSight case converted as the converter converts it. The benchmark writes a C binary
// EnSight Gold case of a hexahedral block of about the elements asked for (one part: its
// coordinates as three blocks, node ids given, a "hexa8" section with element ids) and two
// variables in every time step, a pressure per node and a velocity per element, each step in
// a file of its own. Then, in a child process of its own: the EnSight library's open alone
// (the case file, the geometry read into the model, the directory of every step's datasets)
// and one read of the velocity, then the converter's own entry converting the case to a
// .qelm.
//
// Prints for each run: the size of the case, the times of the open, of one variable read and
// of the whole conversion, the size of the .qelm, the peak of the kit's allocations (through
// its hooks) and the process's peak resident memory, each per element. Runs each size once
// with one step and once with the steps asked for: the peaks should not grow with the number
// of steps, and the times should grow linearly with the model. The machine's load averages
// are printed with each run; measure when it is idle. BENCH_KEEP=1 keeps each run's folder.
// Usage: bench_kit_ensight [elements] [steps] [elements] ...
//   (defaults 1000000 and 3; each further size is run with the same steps)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/ensight/vdm_EnSightLib.h"
#include "kit/system/vsy_Error.h"

// The entry of Quendor/main.cpp.
int quendorMain(int argc, char** argv);

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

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

struct Block
{
    int nx = 1, ny = 1, nz = 1;
    long long nodes() const { return static_cast<long long>(nx + 1) * (ny + 1) * (nz + 1); }
    long long elements() const { return static_cast<long long>(nx) * ny * nz; }
    int node(int i, int j, int k) const { return 1 + i + (nx + 1) * (j + (ny + 1) * k); }
};

// Writes the case; its size in bytes, -1 on failure.
long long WriteCase(const Block& b, int steps, const std::string& dir)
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
            for (int k = 0; k <= b.nz; ++k)
                for (int j = 0; j <= b.ny; ++j)
                    for (int i = 0; i <= b.nx; ++i)
                        x[n++] = static_cast<float>(c == 0 ? i : c == 1 ? j : k) / static_cast<float>(b.nx);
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
        for (int k = 0; k < b.nz; ++k)
            for (int j = 0; j < b.ny; ++j)
                for (int i = 0; i < b.nx; ++i)
                    for (const auto& d : kCorner)
                        conn.push_back(b.node(i + d[0], j + d[1], k + d[2]));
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

struct Figures
{
    int exitCode = -1;
    double openSeconds = 0;
    double readSeconds = 0;
    int datasets = 0;
    int elements = 0;
    double seconds = 0;
    std::size_t openPeak = 0;
    std::size_t kitPeak = 0;
    long peakKiB = -1;
};

// The library's open and one variable read, then the conversion; in this (child) process,
// whose console lines go to the log.
Figures Convert(const std::string& dir)
{
    Figures f;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    {
        const auto t0 = Clock::now();
        vdm_EnSightLib* lib = vdm_EnSightLibBegin();
        vdm_DataFun* df = vdm_DataFunBegin();
        vdm_EnSightLibDataFun(lib, df);
        vdm_DataFunOpen(df, 0, (dir + "/block.case").c_str(), VDM_ENSIGHTLIB_TYPE);
        f.openSeconds = Since(t0);
        if (vdm_DataFunError(df) == 0) {
            vdm_DataFunGetNumDatasets(df, &f.datasets);
            vdm_DataFunGetNumEntities(df, 4, &f.elements);
            for (int i = 0; i < f.datasets; ++i) {
                char name[256];
                std::int64_t length = 0;
                int rows = 0, entities = 0, type = 0;
                vdm_DataFunInqDataset(df, i, name, &length, &rows, &entities, &type);
                if (std::strcmp(name, "V.E:1") != 0)
                    continue;
                std::vector<float> values(static_cast<std::size_t>(length));
                const auto t1 = Clock::now();
                vdm_DataFunReadDataset(df, i, values.data());
                f.readSeconds = Since(t1);
            }
        }
        f.openPeak = g_peak;
        vdm_DataFunClose(df);
        vdm_DataFunEnd(df);
        vdm_EnSightLibEnd(lib);
    }
    g_peak = g_live;
    const int log = open((dir + "/convert.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::fflush(stdout);
    dup2(log, 1);
    close(log);
    std::string args[] = {"Quendor", dir + "/block.case", "-out", dir + "/block.qelm"};
    char* argv[] = {&args[0][0], &args[1][0], &args[2][0], &args[3][0], nullptr};
    const auto t0 = Clock::now();
    f.exitCode = quendorMain(4, argv);
    f.seconds = Since(t0);
    std::fflush(stdout);
    f.kitPeak = g_peak;
    f.peakKiB = BenchPeakKiB();
    return f;
}

bool Run(int elements, int steps)
{
    Block b;
    b.nx = b.ny = std::max(1, static_cast<int>(std::lround(std::cbrt(static_cast<double>(elements)))));
    b.nz = std::max(1, static_cast<int>(std::lround(static_cast<double>(elements) / (b.nx * b.ny))));
    char tmpl[] = "/tmp/bench_ensight_XXXXXX";
    if (!mkdtemp(tmpl))
        return false;
    const std::string dir = tmpl;
    const auto w0 = Clock::now();
    const long long bytes = WriteCase(b, steps, dir);
    const double writeSeconds = Since(w0);
    const std::string loadBefore = BenchLoadText();
    if (bytes <= 0)
        return false;

    Figures f;
    rusage usage {};
    const bool got = BenchInChild([&dir] { return Convert(dir); }, f, usage);
    const double mb = 1e6;
    const double n = static_cast<double>(b.elements());
    std::printf("%dx%dx%d = %lld hexahedra, %lld nodes, %d step%s: case %.1f MB written in %.1f s "
                "(load averages %s before, %s after)\n",
                b.nx, b.ny, b.nz, b.elements(), b.nodes(), steps, steps == 1 ? "" : "s", bytes / mb, writeSeconds,
                loadBefore.c_str(), BenchLoadText().c_str());
    if (!got || f.exitCode != 0) {
        std::printf("  FAILED (exit code %d); the converter's lines:\n", got ? f.exitCode : -1);
        std::fflush(stdout);
        std::system(("tail -20 '" + dir + "/convert.log'").c_str());
    } else {
        const double peak = f.peakKiB * 1024.0;
        std::printf("  library open %.2f s (%.2f us/element; %d elements, %d datasets; kit peak %.1f MB, %.0f "
                    "B/element), one variable read %.3f s\n",
                    f.openSeconds, 1e6 * f.openSeconds / n, f.elements, f.datasets, f.openPeak / mb,
                    static_cast<double>(f.openPeak) / n, f.readSeconds);
        std::printf("  conversion %.2f s (%.2f us/element); .qelm %.1f MB\n", f.seconds, 1e6 * f.seconds / n,
                    BenchFileBytes(dir + "/block.qelm") / mb);
        std::printf("  kit peak %.1f MB (%.0f B/element), process peak %.1f MB (%.0f B/element; child's maxrss "
                    "%.1f MB)\n",
                    f.kitPeak / mb, static_cast<double>(f.kitPeak) / n, peak / mb, peak / n,
                    usage.ru_maxrss * 1024.0 / mb);
    }
    std::fflush(stdout);
    BenchKeepOrRemove(dir);
    return got && f.exitCode == 0;
}

} // namespace

int main(int argc, char** argv)
{
    return BenchRunSizes(argc, argv, Run);
}
