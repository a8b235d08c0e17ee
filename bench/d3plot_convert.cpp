// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_lsdyna
// bench-entry: the converter's entry is compiled in as quendorMain
//
// An LS-DYNA state database converted as the converter program converts it. The benchmark
// writes a family of 4-byte words: "d3plot" with the geometry of a structured block of
// hexahedra (coordinates, connectivity, user ids) and the part-name record, then one member
// per state holding the node coordinates and velocities, every solid's stresses and plastic
// strain and the element deletion flags; beside it the force text files, which add results
// to every state: "ncforc" with the contact forces of the block's top face at each state's
// time, "swforc" with spot welds along one edge of the block, one block of weld lines per
// state. The converter's own entry converts it to a .qelm in a temporary folder, in a child
// process of its own.
//
// Prints for each run: the size of the family, the time of the library's open alone (the
// control words, the geometry and the state scan) and of the whole conversion, the size of the
// .qelm, the peak of the kit's allocations (through its hooks) and the process's peak resident
// memory, each per element. Runs each size once with one state and once with the states asked
// for: the peaks should not grow with the number of states, and the times should grow with the
// model. The machine's load averages are printed with each run; measure when it is idle.
// BENCH_KEEP=1 in the environment keeps each run's folder.
// Usage: bench_d3plot_convert [elements] [states] [elements] ...
//   (defaults 1000000 and 3; each further size is run with the same states)
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DLib.h"
#include "kit/system/vsy_Error.h"

// The entry of Quendor/main.cpp.
int quendorMain(int argc, char** argv);

namespace {

using Clock = std::chrono::steady_clock;

struct Block
{
    int nx = 0, ny = 0, nz = 0;
    int states = 0;
    int nodes() const { return (nx + 1) * (ny + 1) * (nz + 1); }
    int elements() const { return nx * ny * nz; }
};

// Words to a member, buffered.
class Writer
{
public:
    explicit Writer(const std::string& path) : m_file(std::fopen(path.c_str(), "wb")) {}
    ~Writer()
    {
        flush();
        if (m_file)
            std::fclose(m_file);
    }
    bool ok() const { return m_file != nullptr; }
    void i(std::int32_t v) { put(&v); }
    void r(float v) { put(&v); }
    void text(const char* t, int words)
    {
        std::string s(t);
        s.resize(4 * static_cast<std::size_t>(words), ' ');
        for (int k = 0; k < words; ++k)
            put(s.data() + 4 * k);
    }

private:
    void put(const void* word)
    {
        std::memcpy(&m_buffer[m_used], word, 4);
        m_used += 4;
        if (m_used == sizeof m_buffer)
            flush();
    }
    void flush()
    {
        if (m_file && m_used)
            std::fwrite(m_buffer, 1, m_used, m_file);
        m_used = 0;
    }
    std::FILE* m_file;
    char m_buffer[1 << 16];
    std::size_t m_used = 0;
};

const int kGlobals = 6;
const int kSolidWords = 7;

// The force text files: the top face's nodes in contact at every state's time, the solids
// along the block's first edge as spot welds with one block of weld lines per state.
bool WriteForceFiles(const Block& b, const std::string& dir)
{
    std::FILE* nc = std::fopen((dir + "/ncforc").c_str(), "w");
    std::FILE* sw = nc ? std::fopen((dir + "/swforc").c_str(), "w") : nullptr;
    if (!sw) {
        if (nc)
            std::fclose(nc);
        return false;
    }
    const int sx = b.nx + 1, sxy = sx * (b.ny + 1);
    std::fprintf(nc, " n o d a l   c o n t a c t   f o r c e s\n ls-dyna benchmark\n\n");
    std::fprintf(sw, " ls-dyna benchmark\n\n spotweld forces\n");
    for (int s = 1; s <= b.states; ++s) {
        const double t = 0.25 * s;
        std::fprintf(nc, " forces (t=%12.5E) for interface    1 slave side\n\n", t);
        std::fprintf(nc, "   node       x-force/      y-force/      z-force/     pressure/\n");
        std::fprintf(nc, "               x-coor        y-coor        z-coor\n");
        for (int j = 0; j <= b.ny; ++j)
            for (int i = 0; i <= b.nx; ++i) {
                const int n = 1 + i + sx * j + sxy * b.nz;
                std::fprintf(nc, "%9d %13.6E %13.6E %13.6E %13.6E\n          %13.6E %13.6E %13.6E\n", 3 * n + 1,
                             1e-3 * i * t, 1e-3 * j * t, -t, 0.5 * t, 0.1 * i, 0.1 * j, 0.1 * b.nz);
            }
        std::fprintf(nc, "\n");
        std::fprintf(sw, " spotweld forces at time %12.5E\n", t);
        for (int i = 0; i < b.nx; ++i) {
            char line[128];
            std::memset(line, ' ', sizeof line);
            const auto put = [&line](int column, const char* format, double v) {
                char field[24];
                const int n = std::snprintf(field, sizeof field, format, v);
                std::memcpy(line + column, field, static_cast<std::size_t>(n));
            };
            put(1, "%6.0f", i + 1.0);
            put(12, "%12.5E", 10.0 * t + i);
            put(25, "%12.5E", 20.0 * t + i);
            put(38, "%12.5E", t);
            put(87, "%5.0f", 7.0 * (i + 1) + 3); // the element's user id
            put(93, "%12.5E", 0.01 * i);
            std::fprintf(sw, "%.105s\n", line);
        }
        std::fprintf(sw, "\n");
    }
    const bool ok = std::ferror(nc) == 0 && std::ferror(sw) == 0;
    return (std::fclose(nc) == 0) & (std::fclose(sw) == 0) && ok;
}

// The family; its size in bytes (0 when it cannot be written).
long long WriteFamily(const Block& b, const std::string& dir)
{
    const int nodes = b.nodes(), elements = b.elements();
    long long bytes = 0;
    {
        Writer w(dir + "/d3plot");
        if (!w.ok())
            return 0;
        std::int32_t c[65] = {0};
        c[12] = 1;           // FILETYPE
        c[16] = 4;           // NDIM
        c[17] = nodes;       // NUMNP
        c[18] = 6;           // ICODE
        c[19] = kGlobals;    // NGLBV
        c[21] = c[22] = 1;   // IU, IV
        c[24] = elements;    // NEL8
        c[25] = 4;           // NUMMAT8
        c[28] = kSolidWords; // NV3D
        c[37] = -10000 - 1;  // element deletion
        c[40] = 10 + nodes + elements + 3 * 4; // NARBS
        c[44] = c[45] = c[46] = c[47] = 999;
        w.text("benchmark block", 10);
        for (int k = 11; k <= 64; ++k)
            k == 15 ? w.r(960.0f) : w.i(c[k]);
        for (int k = 0; k <= b.nz; ++k)
            for (int j = 0; j <= b.ny; ++j)
                for (int i = 0; i <= b.nx; ++i) {
                    w.r(0.1f * i);
                    w.r(0.1f * j);
                    w.r(0.1f * k);
                }
        const int sx = b.nx + 1, sxy = sx * (b.ny + 1);
        for (int k = 0; k < b.nz; ++k)
            for (int j = 0; j < b.ny; ++j)
                for (int i = 0; i < b.nx; ++i) {
                    const int a = 1 + i + sx * j + sxy * k;
                    const int hex[8] = {a, a + 1, a + 1 + sx, a + sx, a + sxy, a + 1 + sxy, a + 1 + sx + sxy,
                                        a + sx + sxy};
                    for (int n : hex)
                        w.i(n);
                    w.i(1 + 4 * k / b.nz);
                }
        w.i(nodes + 1);
        for (int k = 1; k < 10; ++k)
            w.i(0);
        for (int n = 1; n <= nodes; ++n)
            w.i(3 * n + 1);
        for (int e = 1; e <= elements; ++e)
            w.i(7 * e + 3);
        for (int m = 0; m < 3 * 4; ++m)
            w.i(1 + m % 4);
        w.r(-999999.0f);
        w.i(90001);
        w.i(4);
        for (int p = 1; p <= 4; ++p) {
            w.i(p);
            w.text(("layer " + std::to_string(p)).c_str(), 18);
        }
    }
    for (int s = 1; s <= b.states; ++s) {
        char name[32];
        std::snprintf(name, sizeof name, "/d3plot%02d", s);
        Writer w(dir + name);
        if (!w.ok())
            return 0;
        const float t = 0.25f * s;
        w.r(t);
        for (int g = 0; g < kGlobals; ++g)
            w.r(g * t);
        for (int k = 0; k <= b.nz; ++k)
            for (int j = 0; j <= b.ny; ++j)
                for (int i = 0; i <= b.nx; ++i) {
                    w.r(0.1f * i + 1e-3f * t * i);
                    w.r(0.1f * j + 2e-3f * t * j);
                    w.r(0.1f * k - 1e-3f * t * k * k / (b.nz + 1));
                }
        for (int n = 0; n < nodes; ++n) {
            w.r(1e-2f * t);
            w.r(0.0f);
            w.r(-2e-2f * t * (n % 101));
        }
        for (int e = 0; e < elements; ++e) {
            for (int q = 0; q < 6; ++q)
                w.r(t * (100.0f + static_cast<float>(e % 977)) * (q < 3 ? 1.0f : 0.1f * q));
            w.r(1e-3f * t * (e % 13));
        }
        for (int e = 0; e < elements; ++e)
            w.r(e % 1000 == 0 && s > 1 ? 0.0f : 1.0f);
        w.r(-999999.0f);
    }
    if (!WriteForceFiles(b, dir))
        return 0;
    for (int s = 0; s <= b.states; ++s) {
        char name[32] = "/d3plot";
        if (s > 0)
            std::snprintf(name, sizeof name, "/d3plot%02d", s);
        struct stat st {};
        if (stat((dir + name).c_str(), &st) == 0)
            bytes += st.st_size;
    }
    return bytes;
}

struct Figures
{
    int exitCode = -1;
    double openSeconds = 0;
    int datasets = 0;
    double seconds = 0;
    std::size_t kitPeak = 0;
    long peakKiB = -1;
};

// The library's open alone (the geometry and the state scan), then the conversion; in this
// (child) process, whose console lines go to the log.
Figures Convert(const std::string& dir)
{
    Figures f;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    const std::string input = dir + "/d3plot", output = dir + "/block.qelm";
    {
        const auto t0 = Clock::now();
        vdm_D3DLib* lib = vdm_D3DLibBegin();
        vdm_DataFun* df = vdm_DataFunBegin();
        vdm_D3DLibDataFun(lib, df);
        vdm_DataFunOpen(df, 0, input.c_str(), VDM_D3DLIB_D3PLOT);
        if (vdm_DataFunError(df) == 0)
            vdm_DataFunGetNumDatasets(df, &f.datasets);
        vdm_DataFunClose(df);
        vdm_DataFunEnd(df);
        vdm_D3DLibEnd(lib);
        f.openSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    }
    g_peak = g_live;
    const int log = open((dir + "/convert.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::fflush(stdout);
    dup2(log, 1);
    close(log);
    std::string args[] = {"Quendor", input, "-out", output};
    char* argv[] = {&args[0][0], &args[1][0], &args[2][0], &args[3][0], nullptr};
    const auto t0 = Clock::now();
    f.exitCode = quendorMain(4, argv);
    f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::fflush(stdout);
    f.kitPeak = g_peak;
    f.peakKiB = BenchPeakKiB();
    return f;
}

bool Run(int elements, int states)
{
    Block b;
    b.nx = b.ny = std::max(1, static_cast<int>(std::lround(std::cbrt(static_cast<double>(elements)))));
    b.nz = std::max(1, static_cast<int>(std::lround(static_cast<double>(elements) / (b.nx * b.ny))));
    b.states = states;
    char tmpl[] = "/tmp/bench_d3plot_XXXXXX";
    if (!mkdtemp(tmpl))
        return false;
    const std::string dir = tmpl;
    const auto w0 = Clock::now();
    const long long familyBytes = WriteFamily(b, dir);
    const double writeSeconds = std::chrono::duration<double>(Clock::now() - w0).count();
    const std::string loadBefore = BenchLoadText();

    if (familyBytes <= 0)
        return false;
    if (BenchGenerateOnly()) {
        BenchGenerated(b.elements(), dir + "/d3plot");
        return true;
    }
    Figures f;
    rusage usage {};
    const bool got = BenchInChild([&dir] { return Convert(dir); }, f, usage);

    const double mb = 1e6;
    const int e = b.elements();
    std::printf("%dx%dx%d = %d hexahedra, %d nodes, %d state%s: family %.1f MB and force files %.1f MB written "
                "in %.1f s (load averages %s before, %s after)\n",
                b.nx, b.ny, b.nz, e, b.nodes(), states, states == 1 ? "" : "s", familyBytes / mb,
                (BenchFileBytes(dir + "/ncforc") + BenchFileBytes(dir + "/swforc")) / mb, writeSeconds,
                loadBefore.c_str(), BenchLoadText().c_str());
    if (!got || f.exitCode != 0) {
        std::printf("  FAILED (exit code %d); the converter's lines:\n", got ? f.exitCode : -1);
        std::fflush(stdout);
        std::system(("tail -20 '" + dir + "/convert.log'").c_str());
    } else {
        const double peak = f.peakKiB * 1024.0;
        std::printf("  library open %.2f s (%d datasets); conversion %.2f s (%.2f us/element); .qelm %.1f MB\n",
                    f.openSeconds, f.datasets, f.seconds, 1e6 * f.seconds / e, BenchFileBytes(dir + "/block.qelm") / mb);
        std::printf("  kit peak %.1f MB (%.0f B/element), process peak %.1f MB (%.0f B/element; child's maxrss %.1f MB)\n",
                    f.kitPeak / mb, static_cast<double>(f.kitPeak) / e, peak / mb, peak / e,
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
