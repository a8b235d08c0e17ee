// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_testsupport
// bench-entry: the converter's entry is compiled in as quendorMain
//
// A kit-backed conversion through the generic route, as the converter program runs it: the
// kit's test format library publishes a structured block of hexahedra (the model through the
// kit's connectivity definers) and, for every state, a node displacement vector ("D.N"), a
// node scalar ("TEMP.N") and an element-node stress tensor ("S.EL", six values at each of the
// eight nodes of every element) through the kit's dataset definers. The result values are
// generated when the kit reads a dataset, as a library reading its file would, so the
// library holds no state's values; the model datasets are read from the library's
// connectivity, as format libraries that keep their model in one answer them, so the library
// holds its model once (in the kit), not also as dataset values. A kit-backed reader over that library is registered for
// "*.test" files and the converter's own entry converts the block to a .qelm in a temporary
// folder, in a child process of its own.
//
// Prints for each run: the time of the conversion (and of it the library's building of the
// model, its stand-in for parsing a file), the size of the .qelm, the peak of the kit's
// allocations (through its hooks; the library's model included), the process's peak resident
// memory, that peak per element, what the model datasets weigh when read and what the library
// holds besides the kit, and the memory goal: 1.5 x (the model datasets + one state's values
// as floats). Runs the size once with one state and once with the states asked for:
// the peaks should not grow with the number of states. The machine's load averages are
// printed with each run; measure when the machine is otherwise idle. Under load the CPU
// times hold better than the wall clock: the process's (every thread, compression included)
// and the converting thread's own (reading, converting and what compression it takes on
// itself); the cost of each state after the first is the difference to the one-state run of
// the same size, spread over the further states.
// BENCH_KEEP=1 in the environment keeps each run's folder (the .qelm and the converter's lines).
// Usage: bench_kit_convert [elements] [states[,states...]] [elements] ...
//   (defaults 1000000 and 3; each size runs with one state and with each count of states,
//   e.g. "bench_kit_convert 300000 3,30 1000000")
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "LibUnstructGrid/database/WqODatabase.h"
#include "LibUnstructGrid/database/WqODataManager.h"
#include "LibUnstructGrid/reader/WqODataInterfaceCae.h"
#include "MorImportCae/DataSourceCae_p.h"
#include "MorImportCae/Readers/tests/KitReaderTestSupport.h"
#include "bench/BenchMemory.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"

// The entry of Quendor/main.cpp.
int quendorMain(int argc, char** argv);

namespace {

using Clock = std::chrono::steady_clock;

// The block and what the library's reads generate.
struct Block
{
    int nx = 0, ny = 0, nz = 0;
    int states = 0;
    enum Kind { DISPLACEMENT, TEMPERATURE, STRESS };
    struct Result
    {
        Kind kind;
        int state; // 1-based
    };
    std::map<int, Result> results; // by dataset index
    // The model datasets by index: their ids, types and lengths, for reads from the block's
    // connectivity.
    struct ModelDataset
    {
        int id, type;
        std::int64_t length;
    };
    std::map<int, ModelDataset> model;
    std::size_t modelBytes = 0; // what the model datasets weigh when read
    vis_Connect* connect = nullptr;
    vdm_DataFunReadDatasetFun libraryRead = nullptr;
    double buildSeconds = 0;

    int nodes() const { return (nx + 1) * (ny + 1) * (nz + 1); }
    int elements() const { return nx * ny * nz; }
};

Block g_block;

// The nodes of element (i, j, k), 1-based, in the kit's hexahedron order.
void HexNodes(const Block& b, int i, int j, int k, int out[8])
{
    const int sx = b.nx + 1, sxy = sx * (b.ny + 1);
    const int a = 1 + i + sx * j + sxy * k;
    out[0] = a, out[1] = a + 1, out[2] = a + 1 + sx, out[3] = a + sx;
    for (int q = 0; q < 4; ++q)
        out[4 + q] = out[q] + sxy;
}

// Defines a dataset of rows x columns floats in the library without values (the reads
// generate them) and adds the attributes a result carries.
void DefineResult(KitTestLib* l, const std::string& name, int rows, int columns, const char* type,
                  const char* contents, float time, Block::Kind kind, int state)
{
    vdm_Dataset* ds = vdm_DatasetBegin();
    vdm_DatasetDef(ds, name.c_str(), static_cast<std::int64_t>(rows) * columns, rows, columns, SYS_FLOAT);
    vdm_LibraryAddDataset(l->library, ds);
    const int index = l->library->numslots - 1;
    l->values.resize(static_cast<std::size_t>(l->library->numslots)); // nothing held for it
    KitTestLibAddText(ds, "DataType", type);
    KitTestLibAddText(ds, "Contents", contents);
    KitTestLibAddNumbers(ds, "Time", 2, 1, &time);
    g_block.results[index] = {kind, state};
}

void BuildBlock(KitTestLib* l)
{
    const auto t0 = Clock::now();
    const Block& b = g_block;
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, b.nodes(), b.elements());
    for (int k = 0, n = 1; k <= b.nz; ++k)
        for (int j = 0; j <= b.ny; ++j)
            for (int i = 0; i <= b.nx; ++i, ++n) {
                const double x[3] = {0.1 * i, 0.1 * j, 0.1 * k};
                vis_ConnectSetCoordsdv(c, n, x);
                vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, n, 3 * n + 1);
            }
    for (int k = 0, e = 1; k < b.nz; ++k)
        for (int j = 0; j < b.ny; ++j)
            for (int i = 0; i < b.nx; ++i, ++e) {
                int hex[8];
                HexNodes(b, i, j, k, hex);
                vis_ConnectSetTopology(c, e, VIS_SHAPE_HEX, 2, 0, 0);
                vis_ConnectSetElemNode(c, e, hex);
                vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, 7 * e + 3);
                vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, e, 1 + 4 * k / b.nz);
            }
    // The model datasets are read from the connectivity when the kit asks for them, as a
    // format library that holds its model in a connectivity answers them: the library holds
    // the model once, not also as the values of its datasets.
    int first = 0, last = 0;
    vdm_LibraryGetNumDataset(l->library, &first);
    vdm_LibraryDefModel(c, l->library, 0, 0);
    vdm_LibraryGetNumDataset(l->library, &last);
    l->values.resize(static_cast<std::size_t>(last)); // nothing held for them
    for (int i = first; i < last; ++i) {
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(l->library, i, &d);
        char name[VDM_DATASET_NAME];
        Block::ModelDataset m {};
        int rows = 0, columns = 0, width = 0;
        vdm_DatasetInq(d, name, &m.length, &rows, &columns, &m.type);
        vdm_DatasetGetId(d, &m.id);
        vsy_DataTypeSize(m.type, &width);
        g_block.model[i] = m;
        g_block.modelBytes += static_cast<std::size_t>(m.length) * static_cast<std::size_t>(width);
    }
    l->connect = c;
    g_block.connect = c;
    for (int s = 1; s <= b.states; ++s) {
        const float time = 0.25f * s;
        const std::string suffix = ":1:" + std::to_string(s);
        DefineResult(l, "D.N" + suffix, 3, b.nodes(), "Vector", "Displacement", time, Block::DISPLACEMENT, s);
        DefineResult(l, "TEMP.N" + suffix, 1, b.nodes(), "Scalar", "Temperature", time, Block::TEMPERATURE, s);
        DefineResult(l, "S.EL" + suffix, 6, 8 * b.elements(), "Tensor", "Stress", time, Block::STRESS, s);
    }
    g_block.buildSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
}

// The library's read, with the values of the result datasets generated.
void ReadDataset(void* owner, int index, void* data)
{
    const Block& b = g_block;
    const auto model = b.model.find(index);
    if (model != b.model.end()) {
        const Block::ModelDataset& m = model->second;
        int served = 0;
        vdm_DatasetReadModel(b.connect, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, m.id, 0,
                             m.type == SYS_DOUBLE, data, m.length, &served);
        return;
    }
    const auto found = b.results.find(index);
    if (found == b.results.end()) {
        b.libraryRead(owner, index, data);
        return;
    }
    auto* v = static_cast<float*>(data);
    const float f = static_cast<float>(found->second.state);
    switch (found->second.kind) {
    case Block::DISPLACEMENT:
        for (int k = 0, n = 0; k <= b.nz; ++k)
            for (int j = 0; j <= b.ny; ++j)
                for (int i = 0; i <= b.nx; ++i, n += 3)
                    v[n] = 1e-3f * f * i, v[n + 1] = 2e-3f * f * j, v[n + 2] = -1e-3f * f * k * k / (b.nz + 1);
        break;
    case Block::TEMPERATURE:
        for (int n = 0; n < b.nodes(); ++n)
            v[n] = 20.0f + f * (n % 1009) * 0.125f;
        break;
    case Block::STRESS:
        for (std::int64_t e = 0, m = 0; e < b.elements(); ++e)
            for (int node = 0; node < 8; ++node, m += 6)
                for (int q = 0; q < 6; ++q)
                    v[m + q] = f * (100.0f + static_cast<float>(e % 977) + 0.5f * node) * (q < 3 ? 1.0f : 0.1f * q);
        break;
    }
}

// The tests' kit-backed reader over the test library, with the reads above installed before
// it opens (the opening reads the model).
class BlockReader : public TestKitReader
{
public:
    explicit BlockReader(KitTestLib* lib) : TestKitReader(lib), m_lib(lib) {}
    WqFEMReader* CreateInstance() override { return new BlockReader(m_lib); }
    bool Init(const WqStringArray& files, WqProgress* progress, WqError* error) override
    {
        if (files.GetCount() < 1)
            return false;
        vdm_DataFun* df = access().dataFun();
        KitTestLibDataFun(m_lib, df);
        g_block.libraryRead = reinterpret_cast<vdm_DataFunReadDatasetFun>(df->slots[VDM_DATAFUN_READDATASET]);
        vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, ReadDataset);
        if (!access().open(99, "model.test"))
            return false;
        return VdmReader::Init(files, progress, error);
    }

private:
    KitTestLib* m_lib;
};

// What the child reports to its parent.
struct Figures
{
    int exitCode = -1;
    double seconds = 0;
    double buildSeconds = 0;
    std::size_t kitPeak = 0;
    std::size_t kitLeft = 0;
    std::size_t libraryHeld = 0;
    std::size_t modelBytes = 0;
    long peakKiB = -1;
    double threadCpu = 0; // the converting thread's CPU seconds
};

double ThreadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

double ProcessCpuSeconds(const rusage& u)
{
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The one-state run of each size: wall, process CPU and thread CPU seconds.
struct OneState
{
    double seconds = 0, cpu = 0, threadCpu = 0;
};
std::map<int, OneState> g_oneState;

// The conversion in this (child) process; its console lines go to the log.
Figures Convert(const std::string& dir, KitTestLib* lib)
{
    Figures f;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    WqDataInterfaceDirectory* directory = mor::imp::cae::DataSourceCaePrivate::dataManager()->GetInterfaceDirectory();
    directory->RegisterInterface(new WqDataInterfaceCae(new BlockReader(lib), 9302));
    const std::string input = dir + "/block.test", output = dir + "/block.qelm";
    if (std::FILE* in = std::fopen(input.c_str(), "wb")) {
        std::fputs("kit test model\n", in);
        std::fclose(in);
    }
    const int log = open((dir + "/convert.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::fflush(stdout);
    dup2(log, 1);
    close(log);
    std::string args[] = {"Quendor", input, "-out", output};
    char* argv[] = {&args[0][0], &args[1][0], &args[2][0], &args[3][0], nullptr};
    // Dataset values the library holds beside the kit (none of the model's now) are released
    // when the library closes, so they are measured while it builds.
    lib->build = [&f](KitTestLib* l) {
        BuildBlock(l);
        for (const auto& v : l->values)
            f.libraryHeld += v.capacity();
        f.modelBytes = g_block.modelBytes;
    };
    const auto t0 = Clock::now();
    const double cpu0 = ThreadCpuSeconds();
    f.exitCode = quendorMain(4, argv);
    f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    f.threadCpu = ThreadCpuSeconds() - cpu0;
    std::fflush(stdout);
    f.buildSeconds = g_block.buildSeconds;
    f.kitPeak = g_peak;
    f.kitLeft = g_live;
    f.peakKiB = BenchPeakKiB();
    return f;
}

bool Run(int elements, int states)
{
    Block& b = g_block;
    b = Block();
    b.nx = b.ny = std::max(1, static_cast<int>(std::lround(std::cbrt(static_cast<double>(elements)))));
    b.nz = std::max(1, static_cast<int>(std::lround(static_cast<double>(elements) / (b.nx * b.ny))));
    b.states = states;
    char tmpl[] = "/tmp/bench_kit_convert_XXXXXX";
    if (!mkdtemp(tmpl))
        return false;
    const std::string dir = tmpl;
    const std::string loadBefore = BenchLoadText();

    Figures f;
    rusage usage {};
    // The components and the library are left to the child's end.
    const bool got = BenchInChild([&dir] { return Convert(dir, KitTestLibBegin()); }, f, usage);

    const long long qelm = BenchFileBytes(dir + "/block.qelm");
    const double mb = 1e6;
    const int e = b.elements();
    std::printf("%dx%dx%d = %d hexahedra, %d nodes, %d state%s (load averages %s before, %s after)\n", b.nx, b.ny,
                b.nz, e, b.nodes(), states, states == 1 ? "" : "s", loadBefore.c_str(), BenchLoadText().c_str());
    if (!got || f.exitCode != 0) {
        std::printf("  FAILED (exit code %d); the converter's lines:\n", got ? f.exitCode : -1);
        std::fflush(stdout);
        std::system(("tail -20 '" + dir + "/convert.log'").c_str());
    } else {
        const double peak = f.peakKiB * 1024.0;
        std::printf("  conversion %.2f s (of it the library building the model %.2f s), .qelm %.1f MB\n", f.seconds,
                    f.buildSeconds, qelm / mb);
        std::printf("  kit peak %.1f MB (%.0f B/element), process peak %.1f MB (%.0f B/element; child's maxrss %.1f MB)\n",
                    f.kitPeak / mb, static_cast<double>(f.kitPeak) / e, peak / mb, peak / e, usage.ru_maxrss * 1024.0 / mb);
        const double state = 16.0 * b.nodes() + 192.0 * e;
        std::printf("  the model datasets %.1f MB when read (the library holds its model in its connectivity, "
                    "in the kit, and %.1f MB besides); one state's values as floats %.1f MB; 1.5 x their sum %.1f MB\n",
                    f.modelBytes / mb, f.libraryHeld / mb, state / mb, 1.5 * (f.modelBytes + state) / mb);
        const double cpu = ProcessCpuSeconds(usage);
        std::printf("  CPU %.2f s (user %.2f, system %.2f), of it the converting thread %.2f s\n", cpu,
                    usage.ru_utime.tv_sec + 1e-6 * usage.ru_utime.tv_usec,
                    usage.ru_stime.tv_sec + 1e-6 * usage.ru_stime.tv_usec, f.threadCpu);
        if (states == 1) {
            g_oneState[e] = {f.seconds, cpu, f.threadCpu};
        } else if (g_oneState.count(e)) {
            const OneState& one = g_oneState[e];
            const double further = states - 1;
            std::printf("  each state after the first: %.2f s (CPU %.2f s, the converting thread %.2f s); the first "
                        "with the model %.2f s (CPU %.2f s)\n",
                        (f.seconds - one.seconds) / further, (cpu - one.cpu) / further,
                        (f.threadCpu - one.threadCpu) / further, one.seconds, one.cpu);
        }
        if (f.kitLeft)
            std::printf("  %zu bytes of the kit still held at the end\n", f.kitLeft);
    }
    std::fflush(stdout);
    // BENCH_KEEP set keeps the folder (the .qelm and the converter's lines) for a look.
    BenchKeepOrRemove(dir);
    return got && f.exitCode == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The states: one count or several separated by commas; each size runs with one state
    // and then with each count.
    std::vector<int> counts;
    for (const char* p = argc > 2 ? argv[2] : "3"; *p;) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 1 || n > 100000)
            return 2;
        counts.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',')
            return 2;
    }
    std::vector<int> sizes = {argc > 1 ? std::atoi(argv[1]) : 1000000};
    for (int i = 3; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    bool ok = true;
    for (int size : sizes) {
        if (size < 1)
            return 2;
        ok = Run(size, 1) && ok;
        for (int states : counts)
            if (states > 1)
                ok = Run(size, states) && ok;
    }
    return ok ? 0 : 1;
}
