// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_fluent
// bench-entry: the converter's entry is compiled in as quendorMain
//
// Fluent cases: a hexahedral block of n cells (argv[1], default 1,000,000, and an eighth of
// it) written as a binary Fluent case as the solver writes one: double-precision nodes
// (3010), a homogeneous hexahedral cell zone (2012), interior and wall faces of four nodes
// (2013) with their cells, and the zone sections. For each size: the library's open (two
// passes over the file, the cells assembled from their faces, the sets) and the reads of
// every dataset, with the kit's peak memory; then the case converted to a .qelm by the
// converter's own entry in a child process, with its time and peak resident memory. Times
// per cell and memory per cell stay flat when the model grows. The machine's load averages
// are printed with each size; measure when the machine is otherwise idle.
// Usage: bench_kit_fluent [cells] [cells] ...
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/fluent/vdm_FLUENTLib.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"

// The entry of Quendor/main.cpp.
int quendorMain(int argc, char** argv);

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

struct Block
{
    int n = 0; // cells along each edge
    int p() const { return n + 1; }
    int nodes() const { return p() * p() * p(); }
    int cells() const { return n * n * n; }
    int node(int i, int j, int k) const { return 1 + i + p() * (j + p() * k); }
    int cell(int i, int j, int k) const { return 1 + i + n * (j + n * k); }
};

// A face: four nodes whose right-hand normal points into c0, then c0 and c1.
struct Faces
{
    std::vector<std::int32_t> words;
    int count = 0;
    void add(int a, int b, int c, int d, int c0, int c1)
    {
        words.insert(words.end(), {a, b, c, d, c0, c1});
        ++count;
    }
};

// The faces normal to axis `axis` (0 x, 1 y, 2 z) at plane index s, between cells s - 1 and
// s along the axis, or on the boundary (s = 0: the cell above; s = n: the cell below).
void Plane(const Block& b, int axis, int s, Faces& f)
{
    for (int v = 0; v < b.n; ++v)
        for (int u = 0; u < b.n; ++u) {
            int ijk[3];
            auto at = [&](int du, int dv) {
                ijk[axis] = s;
                ijk[(axis + 1) % 3] = u + du;
                ijk[(axis + 2) % 3] = v + dv;
                return b.node(ijk[0], ijk[1], ijk[2]);
            };
            auto cellAt = [&](int t) {
                ijk[axis] = t;
                ijk[(axis + 1) % 3] = u;
                ijk[(axis + 2) % 3] = v;
                return b.cell(ijk[0], ijk[1], ijk[2]);
            };
            // (u, v) counter-clockwise has its normal along +axis: into the cell above.
            const int n00 = at(0, 0), n10 = at(1, 0), n11 = at(1, 1), n01 = at(0, 1);
            if (s < b.n) {
                const int above = cellAt(s);
                f.add(n00, n10, n11, n01, above, s > 0 ? cellAt(s - 1) : 0);
            } else {
                f.add(n00, n01, n11, n10, cellAt(s - 1), 0);
            }
        }
}

bool WriteCase(const Block& b, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    Faces interior, wall;
    for (int axis = 0; axis < 3; ++axis)
        for (int s = 0; s <= b.n; ++s)
            Plane(b, axis, s, s == 0 || s == b.n ? wall : interior);
    const int faces = interior.count + wall.count;
    std::fprintf(f, "(0 \"fluent23.2.0  bench_kit_fluent\")\n(0 \"Machine Config:\")\n"
                    "(4 (60 0 0 1 2 4 4 4 8 4 8 4))\n(0 \"Dimensions:\")\n(2 3)\n");
    std::fprintf(f, "(12 (0 1 %x 0))\n(13 (0 1 %x 0))\n(10 (0 1 %x 0 3))\n", b.cells(), faces, b.nodes());
    std::fprintf(f, "(2012 (1 1 %x 1 4)\nEnd of Binary Section   2012)\n\n", b.cells());
    std::fprintf(f, "(2013 (2 1 %x 2 4)\n(", interior.count);
    std::fwrite(interior.words.data(), 4, interior.words.size(), f);
    std::fprintf(f, ")\nEnd of Binary Section   2013)\n\n(2013 (3 %x %x 3 4)\n(", interior.count + 1, faces);
    std::fwrite(wall.words.data(), 4, wall.words.size(), f);
    std::fprintf(f, ")\nEnd of Binary Section   2013)\n\n(3010 (1 1 %x 1 3)\n(", b.nodes());
    std::vector<double> x;
    x.reserve(3 * static_cast<std::size_t>(b.p()) * b.p());
    for (int k = 0; k < b.p(); ++k) {
        x.clear();
        for (int j = 0; j < b.p(); ++j)
            for (int i = 0; i < b.p(); ++i)
                x.insert(x.end(), {0.01 * i, 0.01 * j, 0.01 * k});
        std::fwrite(x.data(), 8, x.size(), f);
    }
    std::fprintf(f, ")\nEnd of Binary Section   3010)\n\n");
    std::fprintf(f, "(39 (1 fluid block 1)(\n (material . air)\n))\n(39 (2 interior interior-block 1)())\n"
                    "(39 (3 wall walls 1)())\n");
    return std::fclose(f) == 0;
}

struct Read
{
    bool ok = false;
    double open = 0, read = 0;
    std::size_t kitPeak = 0;
    double checksum = 0;
};

Read OpenAndRead(const std::string& path)
{
    Read r;
    g_live = g_peak = 0;
    vdm_FLUENTLib* lib = vdm_FLUENTLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_FLUENTLibDataFun(lib, df);
    const auto t0 = Clock::now();
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_FLUENTLIB_TYPE);
    const auto t1 = Clock::now();
    if (vdm_DataFunError(df) == 0) {
        int count = 0;
        vdm_DataFunGetNumDatasets(df, &count);
        std::vector<unsigned char> buffer;
        for (int d = 0; d < count; ++d) {
            char name[256];
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0, width = 0;
            vdm_DataFunInqDataset(df, d, name, &length, &rows, &columns, &type);
            vsy_DataTypeSize(type, &width);
            buffer.resize(static_cast<std::size_t>(length * width) + 8);
            vdm_DataFunReadDataset(df, d, buffer.data());
            r.checksum += buffer[buffer.size() / 2];
        }
        r.ok = vdm_DataFunError(df) == 0;
        r.read = Seconds(t1, Clock::now());
        vdm_DataFunClose(df);
    }
    r.open = Seconds(t0, t1);
    r.kitPeak = g_peak;
    vdm_DataFunEnd(df);
    vdm_FLUENTLibEnd(lib);
    return r;
}

// The whole conversion in a child process: its time and peak resident memory.
bool Convert(const std::string& input, const std::string& output, double* seconds, long* maxrssKiB)
{
    std::fflush(nullptr);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            _exit(3);
        std::string args[] = {"Quendor", input, "-out", output};
        char* argv[] = {&args[0][0], &args[1][0], &args[2][0], &args[3][0], nullptr};
        _exit(quendorMain(4, argv));
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return false;
    *seconds = Seconds(t0, Clock::now());
    *maxrssKiB = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Run(int cells)
{
    Block b;
    b.n = std::max(1, static_cast<int>(std::lround(std::cbrt(static_cast<double>(cells)))));
    const std::string dir = std::filesystem::temp_directory_path().string() + "/bench_kit_fluent_" +
                            std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string input = dir + "/block.cas", qelm = dir + "/block.qelm";
    const double e = b.cells();
    std::printf("%d^3 = %d hexahedra, %d nodes (load averages %s)\n", b.n, b.cells(), b.nodes(),
                BenchLoadText().c_str());
    bool ok = WriteCase(b, input);
    if (ok) {
        const Read r = OpenAndRead(input);
        ok = r.ok;
        std::printf("  binary case %7.1f MB  open %6.3f s (%5.0f ns/cell)  datasets read %6.3f s (%4.0f ns/cell)"
                    "  kit peak %6.1f MB (%3.0f B/cell)  [%g]\n",
                    std::filesystem::file_size(input) / 1e6, r.open, 1e9 * r.open / e, r.read, 1e9 * r.read / e,
                    r.kitPeak / 1e6, r.kitPeak / e, r.checksum);
    }
    double seconds = 0;
    long rss = 0;
    if (ok) {
        ok = Convert(input, qelm, &seconds, &rss);
        std::printf("  conversion %6.2f s (%5.0f ns/cell), process peak %.1f MB (%.0f B/cell), .qelm %.1f MB\n",
                    seconds, 1e9 * seconds / e, rss / 1024.0, rss * 1024.0 / e,
                    ok ? std::filesystem::file_size(qelm) / 1e6 : 0.0);
    }
    if (!ok)
        std::printf("  FAILED\n");
    std::fflush(stdout);
    std::filesystem::remove_all(dir);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000000 / 8, 1000000};
    bool ok = true;
    for (int size : sizes) {
        if (size < 1)
            return 2;
        ok = Run(size) && ok;
    }
    return ok ? 0 : 1;
}
