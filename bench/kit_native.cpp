// bench-deps: kit
// Native dataset files as a disk cache: a hexahedral block of n elements (argv[1], default
// 1,000,000, and an eighth of it) written into a native file (coordinates, connectivity and
// a six-component element result per state over four states) and read back whole; then a
// directory of many small datasets (argv[2], default 20,000, and a tenth of it) defined,
// updated, reopened and read. Times per element and per dataset stay flat when the model
// grows, and the kit's peak memory stays at the largest dataset (values pass straight
// between the caller's buffer and the file).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/libraries/vdm_NatLib.h"
#include "kit/system/vsy_Error.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Pairs a native library with a data-function object; members start in declaration order, so the
// library exists before the constructor binds the data function to it, and the destructor ends the
// library before its data function.
struct Lib
{
    vdm_NatLib* lib = vdm_NatLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    Lib() { vdm_NatLibDataFun(lib, df); }
    ~Lib()
    {
        vdm_NatLibEnd(lib);
        vdm_DataFunEnd(df);
    }
};

// Returns true only when the data function reports error code zero; otherwise it names the failed
// step on stderr so the caller can stop that run.
bool Check(vdm_DataFun* df, const char* what)
{
    if (vdm_DataFunError(df) == 0)
        return true;
    std::fprintf(stderr, "failed: %s\n", what);
    return false;
}

const int kStates = 4;

// Builds a block of side³ elements over (side+1)³ nodes, writes it and reads it back. Both phases
// sit in their own scopes so each Lib is destroyed inside its timed span.
void Model(const std::string& path, int side)
{
    const long long n = static_cast<long long>(side) * side * side;
    const int p = side + 1;
    const long long nodes = static_cast<long long>(p) * p * p;
    // Resets the memory counters so the printed kit peak covers only this model.
    g_live = g_peak = 0;
    Clock::time_point t0;
    {
        std::vector<float> x(static_cast<std::size_t>(3 * nodes));
        // Splits the node index into grid coordinates, x fastest. With p = 3, index 5 gives (2, 1,
        // 0).
        for (long long i = 0; i < nodes; ++i) {
            x[3 * i] = static_cast<float>(i % p);
            x[3 * i + 1] = static_cast<float>((i / p) % p);
            x[3 * i + 2] = static_cast<float>(i / (static_cast<long long>(p) * p));
        }
        std::vector<int> conn(static_cast<std::size_t>(8 * n));
        // Node ids are 1-based and wrap modulo the node count, so every id stays in range; element
        // 0 gets nodes 1 to 8.
        for (long long e = 0; e < n; ++e)
            for (int k = 0; k < 8; ++k)
                conn[8 * e + k] = static_cast<int>((e + k) % nodes) + 1;
        std::vector<float> s(static_cast<std::size_t>(6 * n));
        // The clock starts after the arrays are filled, so only the kit's define, write and close
        // are timed.
        t0 = Clock::now();
        Lib w;
        vdm_DataFunSetStatus(w.df, VDM_NATLIB_CREATE);
        vdm_DataFunOpen(w.df, 0, path.c_str(), 1);
        if (!Check(w.df, "open"))
            return;
        int index = 0;
        // The arguments are the total value count, the values per entry and the entry count, so
        // 3·nodes values form nodes rows of three.
        vdm_DataFunDefDataset(w.df, "X.N", 3 * nodes, 3, static_cast<int>(nodes), SYS_FLOAT, &index);
        vdm_DataFunWriteDataset(w.df, index, x.data());
        vdm_DataFunDefDataset(w.df, "ELEM.NODE.EL", 8 * n, 8, static_cast<int>(n), SYS_INTEGER, &index);
        vdm_DataFunWriteDataset(w.df, index, conn.data());
        for (int state = 1; state <= kStates; ++state) {
            // Sets one more value per state, so the four result datasets differ; earlier states'
            // values stay set.
            s[static_cast<std::size_t>(state)] = static_cast<float>(state);
            vdm_DataFunDefDataset(w.df, ("S.E:" + std::to_string(state)).c_str(), 6 * n, 6, static_cast<int>(n),
                                  SYS_FLOAT, &index);
            vdm_DataFunWriteDataset(w.df, index, s.data());
        }
        vdm_DataFunClose(w.df);
        if (!Check(w.df, "write"))
            return;
    }
    auto t1 = Clock::now();
    double sum = 0;
    {
        Lib r;
        vdm_DataFunOpen(r.df, 0, path.c_str(), 1);
        if (!Check(r.df, "reopen"))
            return;
        int count = 0;
        vdm_DataFunGetNumDatasets(r.df, &count);
        // Sized to the larger of connectivity and coordinates, so one buffer holds any dataset of
        // this file.
        std::vector<float> buffer(static_cast<std::size_t>(8 * n > 3 * nodes ? 8 * n : 3 * nodes));
        for (int d = 0; d < count; ++d) {
            vdm_DataFunReadDataset(r.df, d, buffer.data());
            // The sum only keeps the reads observable and is printed in brackets.
            sum += buffer[buffer.size() / 2];
        }
        vdm_DataFunClose(r.df);
        if (!Check(r.df, "read"))
            return;
    }
    auto t2 = Clock::now();
    const double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::printf("%9lld elements  %7.1f MB  write %6.3f s (%5.1f ns/element)  read %6.3f s (%5.1f ns/element)  "
                "kit peak %.1f kB  [%g]\n",
                n, mb, Seconds(t0, t1), 1e9 * Seconds(t0, t1) / static_cast<double>(n), Seconds(t1, t2),
                1e9 * Seconds(t1, t2) / static_cast<double>(n), static_cast<double>(g_peak) / 1e3, sum);
    std::filesystem::remove(path);
}

// Writes n three-value datasets with a "DataType" attribute each, then reopens to add one, then
// reads all.
void Directory(const std::string& path, int n)
{
    auto t0 = Clock::now();
    {
        Lib w;
        vdm_DataFunSetStatus(w.df, VDM_NATLIB_CREATE);
        vdm_DataFunOpen(w.df, 0, path.c_str(), 1);
        const float values[3] = {1, 2, 3};
        for (int d = 0; d < n; ++d) {
            int index = 0, att = 0;
            vdm_DataFunDefDataset(w.df, ("D.N:" + std::to_string(d + 1)).c_str(), 3, 3, 1, SYS_FLOAT, &index);
            vdm_DataFunWriteDataset(w.df, index, values);
            vdm_DataFunDefAttribute(w.df, index, "DataType", 7, 3, &att);
            vdm_DataFunSetAttVal(w.df, index, att, "Vector");
        }
        vdm_DataFunClose(w.df);
        if (!Check(w.df, "directory write"))
            return;
    }
    auto t1 = Clock::now();
    {
        // An update that adds one dataset writes one information record, not n.
        Lib u;
        // Update status reopens the existing file instead of creating it, so it keeps the n
        // datasets and adds a dataset.
        vdm_DataFunSetStatus(u.df, VDM_NATLIB_UPDATE);
        vdm_DataFunOpen(u.df, 0, path.c_str(), 1);
        int index = 0;
        const float values[3] = {4, 5, 6};
        vdm_DataFunDefDataset(u.df, "V.N:1", 3, 3, 1, SYS_FLOAT, &index);
        vdm_DataFunWriteDataset(u.df, index, values);
        vdm_DataFunClose(u.df);
        if (!Check(u.df, "directory update"))
            return;
    }
    auto t2 = Clock::now();
    {
        Lib r;
        vdm_DataFunOpen(r.df, 0, path.c_str(), 1);
        float values[3];
        // Runs to n inclusive because the update left n + 1 datasets, indices 0 to n.
        for (int d = 0; d <= n; ++d)
            vdm_DataFunReadDataset(r.df, d, values);
        vdm_DataFunClose(r.df);
        // Single reads are not checked; the error state is tested once after close.
        if (!Check(r.df, "directory read"))
            return;
    }
    auto t3 = Clock::now();
    std::printf("%9d datasets  write %6.3f s (%5.2f us/dataset)  reopen, add one, close %6.3f s  "
                "open and read all %6.3f s (%5.2f us/dataset)\n",
                n, Seconds(t0, t1), 1e6 * Seconds(t0, t1) / n, Seconds(t1, t2), Seconds(t2, t3),
                1e6 * Seconds(t2, t3) / n);
    std::filesystem::remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    // Non-positive or absent arguments are not rejected here; the side loop below then leaves side
    // at 1.
    const long long elements = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const int datasets = argc > 2 ? std::atoi(argv[2]) : 20000;
    // Finds the largest side whose cube does not exceed the element count: 1,000,000 gives 100,
    // and side / 2 gives the eighth-sized block of 125,000.
    int side = 1;
    while (static_cast<long long>(side + 1) * (side + 1) * (side + 1) <= elements)
        ++side;
    const std::string path = (std::filesystem::temp_directory_path() / "bench_kit_native.vdm").string();
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    Model(path, side / 2);
    Model(path, side);
    // The smaller directory runs first, as the smaller model does, and each run removes the shared
    // file after a successful pass.
    Directory(path, datasets / 10);
    Directory(path, datasets);
    // Clears the counting hooks once all runs are done.
    vsy_MemorySetHooks(nullptr, nullptr, nullptr);
    return 0;
}
