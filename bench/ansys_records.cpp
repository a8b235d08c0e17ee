// bench-deps: kit_ansys
// The record file of ANSYS result files on a generated file shaped like a model of n
// elements (default 100,000 and 1,000,000): one element-description record of 30 integers
// per element, one node-location record of 7 doubles per node (n nodes), a nodal solution of
// 3n doubles as one plain, one zlib-compressed and one sparse (bitmap, every other value)
// record. Prints the time of each pass (the element records read one after the other, the
// node records each reached by a seek, the three solution records), its cost per record or
// per value, and the peak of the kit's allocations (through its hooks): all should stay flat
// per item as n grows, the peak bounded by the buffers (the scratch words of the largest
// compressed or sparse record).
// Then the result library on a generated result file (release 19.2) whose model is a block
// of about n eight-node bricks (SOLID185) with a node record per node and a description per
// element: the time of the open (the whole model read and its datasets defined), of reading
// the coordinates and the connectivity as the conversion does, each per element, and the
// peak of the kit's allocations per element. Files are written in a temporary folder and
// removed.
// Usage: bench_ansys_records [elements] ...
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <zlib.h>

#include "bench/BenchMemory.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/ansys/results/vdm_ANSLib.h"
#include "kit/formats/ansys/results/vdm_ANSLibio.h"
#include "kit/system/vsy_Error.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Records in the word-count framing of a release 19.2 file, in the machine's byte order.
struct Writer
{
    std::FILE* file;
    std::int64_t position = 0; // words written

    void words(const void* data, std::int64_t n)
    {
        std::fwrite(data, 4, static_cast<std::size_t>(n), file);
        position += n;
    }
    std::int64_t record(std::uint32_t flags, const void* data, std::int64_t n)
    {
        const std::int64_t at = position;
        const int length = static_cast<int>(n);
        words(&length, 1);
        words(&flags, 1);
        words(data, n);
        words(&length, 1);
        return at;
    }
};

double g_sink = 0;

void Run(int n)
{
    char folder[] = "/tmp/bench_ansys_XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return;
    }
    const std::string path = std::string(folder) + "/bench.rst";
    Writer w{std::fopen(path.c_str(), "wb")};
    if (!w.file)
        return;
    std::vector<int> header(100, 0);
    header[0] = 12;
    std::memcpy(&header[9], "2.91", 4);
    w.record(0x80000000u, header.data(), 100);
    std::vector<int> second(40, 0);
    second[0] = 12;
    w.record(0x80000000u, second.data(), 40);

    std::vector<int> element(30);
    const std::int64_t firstElement = w.position;
    for (int e = 0; e < n; ++e) {
        for (int k = 0; k < 30; ++k)
            element[static_cast<std::size_t>(k)] = e + k;
        w.record(0x80000000u, element.data(), 30);
    }
    std::vector<std::int64_t> nodes(static_cast<std::size_t>(n));
    double location[7] = {0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        location[0] = i + 1;
        location[1] = 0.001 * i;
        nodes[static_cast<std::size_t>(i)] = w.record(0, location, 14);
    }
    std::vector<double> solution(3 * static_cast<std::size_t>(n));
    for (std::size_t k = 0; k < solution.size(); ++k)
        solution[k] = 1.0 + static_cast<double>(k % 977) * 0.125;
    const std::int64_t plain = w.record(0, solution.data(), 2 * static_cast<std::int64_t>(solution.size()));
    uLongf size = compressBound(static_cast<uLong>(8 * solution.size()));
    std::vector<unsigned char> packed(size + 4);
    compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(solution.data()),
              static_cast<uLong>(8 * solution.size()), 1);
    const std::int64_t compressed = w.record(0x20000000u, packed.data(), (static_cast<std::int64_t>(size) + 3) / 4);
    std::vector<int> sparse;
    sparse.push_back(static_cast<int>(solution.size()));
    sparse.push_back(0x55555555);
    for (std::size_t k = 0; k < solution.size(); k += 2) {
        int pair[2];
        std::memcpy(pair, &solution[k], 8);
        sparse.push_back(pair[0]);
        sparse.push_back(pair[1]);
    }
    const std::int64_t bitmap = w.record(0x08000000u, sparse.data(), static_cast<std::int64_t>(sparse.size()));
    std::fclose(w.file);

    g_peak = g_live;
    vdm_ANSLibio* io = vdm_ANSLibioBegin();
    int error = 0;
    vdm_ANSLibioOpen(io, path.c_str(), &error);
    if (error != 0) {
        std::printf("open failed: %d\n", error);
        return;
    }
    const int zero[2] = {0, 0};
    int count = 0;
    auto seek = [&](std::int64_t at) {
        const int words[2] = {static_cast<int>(at & 0xFFFFFFFF), static_cast<int>(at >> 32)};
        vdm_ANSLibioSeekPtr(io, words, zero, &error);
    };

    auto t0 = Clock::now();
    seek(firstElement);
    int values[30];
    for (int e = 0; e < n && error == 0; ++e) {
        vdm_ANSLibioReadInts(io, &count, values, 30, &error);
        g_sink += values[0];
    }
    auto t1 = Clock::now();
    double loc[7];
    for (int i = 0; i < n && error == 0; ++i) {
        seek(nodes[static_cast<std::size_t>(i)]);
        vdm_ANSLibioReadDoubles(io, &count, loc, 7, &error);
        g_sink += loc[1];
    }
    auto t2 = Clock::now();
    std::vector<double> out(solution.size());
    double times[3] = {};
    const std::int64_t records[3] = {plain, compressed, bitmap};
    for (int r = 0; r < 3 && error == 0; ++r) {
        const auto a = Clock::now();
        seek(records[r]);
        vdm_ANSLibioReadDoubles(io, &count, out.data(), static_cast<std::int64_t>(out.size()), &error);
        times[r] = Seconds(a, Clock::now());
        g_sink += out[out.size() - 1];
    }
    vdm_ANSLibioClose(io);
    vdm_ANSLibioEnd(io);
    if (error != 0)
        std::printf("read failed\n");
    const double v = static_cast<double>(solution.size());
    std::printf("elements %d: element records %.3f s (%.0f ns each), node records by seek %.3f s (%.0f ns each)\n", n,
                Seconds(t0, t1), 1e9 * Seconds(t0, t1) / n, Seconds(t1, t2), 1e9 * Seconds(t1, t2) / n);
    std::printf("  solution of %.0f doubles: plain %.3f s (%.1f ns/value), compressed %.3f s (%.1f ns/value), "
                "sparse %.3f s (%.1f ns/value)\n",
                v, times[0], 1e9 * times[0] / v, times[1], 1e9 * times[1] / v, times[2], 1e9 * times[2] / v);
    std::printf("  kit peak %.1f MB (file %.1f MB)\n", static_cast<double>(g_peak) / 1e6,
                4.0 * static_cast<double>(w.position) / 1e6);
    std::remove(path.c_str());
    rmdir(folder);
}

// The data words of a record are patched in place once the positions they name are known.
void Patch(std::FILE* file, std::int64_t record, int word, int value)
{
    std::fseek(file, 4 * (record + 2 + word), SEEK_SET);
    std::fwrite(&value, 4, 1, file);
}

// Reads a dataset by name through the interface; its seconds (or -1 when it fails).
double ReadNamed(vdm_DataFun* df, vdm_Library* library, const char* wanted)
{
    int n = 0;
    vdm_LibraryGetNumDataset(library, &n);
    for (int i = 0; i < n; ++i) {
        char name[VDM_DATASET_NAME];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(df, i, name, &length, &rows, &columns, &type);
        if (std::strcmp(name, wanted) != 0)
            continue;
        std::vector<double> buffer(static_cast<std::size_t>(length) + 1);
        const auto a = Clock::now();
        vdm_DataFunReadDataset(df, i, buffer.data());
        const double t = Seconds(a, Clock::now());
        g_sink += buffer[0];
        return vdm_DataFunError(df) == 0 ? t : -1;
    }
    return -1;
}

void RunModel(int target)
{
    // A block of k x k x m bricks, about target of them.
    int k = 1;
    while (static_cast<std::int64_t>(k + 1) * (k + 1) * (k + 1) <= target)
        ++k;
    const int m = target / (k * k) > 0 ? target / (k * k) : 1;
    const int nx = k + 1, ny = k + 1, nz = m + 1;
    const int nelem = k * k * m, nnode = nx * ny * nz;
    char folder[] = "/tmp/bench_ansys_XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return;
    }
    const std::string path = std::string(folder) + "/model.rst";
    Writer w{std::fopen(path.c_str(), "wb+")};
    if (!w.file)
        return;
    std::vector<int> words(100, 0);
    words[0] = 12;
    std::memcpy(&words[9], "2.91", 4);
    w.record(0x80000000u, words.data(), 100);
    words.assign(80, 0);
    words[0] = 12;
    const std::int64_t results = w.record(0x80000000u, words.data(), 80);
    const int dofs[3] = {1, 2, 3};
    w.record(0x80000000u, dofs, 3);
    std::vector<int> numbers(static_cast<std::size_t>(nnode > nelem ? nnode : nelem));
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = static_cast<int>(i) + 1;
    const std::int64_t nodeTable = w.record(0x80000000u, numbers.data(), nnode);
    const std::int64_t elemTable = w.record(0x80000000u, numbers.data(), nelem);
    words.assign(20, 0);
    const std::int64_t setTable = w.record(0x80000000u, words.data(), 20);
    words.assign(80, 0);
    const std::int64_t geometry = w.record(0x80000000u, words.data(), 80);
    const int index[1] = {4};
    const std::int64_t ety = w.record(0x80000000u, index, 1);
    words.assign(100, 0);
    words[0] = 1;
    words[1] = 185;
    words[60] = 8;
    w.record(0x80000000u, words.data(), 100);
    const std::int64_t loc = w.position;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const double v[7] = {static_cast<double>(1 + x + nx * (y + ny * z)), 0.1 * x, 0.1 * y, 0.1 * z, 0, 0, 0};
                w.record(0, v, 14);
            }
    const std::int64_t eid = w.position;
    std::vector<int> pointers(2 * static_cast<std::size_t>(nelem), 0);
    const std::int64_t eidIndex = w.record(0x80000000u, pointers.data(), 2 * static_cast<std::int64_t>(nelem));
    int element[18] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    int e = 0;
    for (int z = 0; z < m; ++z)
        for (int y = 0; y < k; ++y)
            for (int x = 0; x < k; ++x, ++e) {
                const int n0 = 1 + x + nx * (y + ny * z);
                const int base[8] = {n0, n0 + 1, n0 + 1 + nx, n0 + nx};
                element[8] = e + 1;
                for (int c = 0; c < 4; ++c) {
                    element[10 + c] = base[c];
                    element[14 + c] = base[c] + nx * ny;
                }
                pointers[2 * static_cast<std::size_t>(e)] = static_cast<int>(w.position - eid);
                w.record(0x80000000u, element, 18);
            }
    const std::int64_t end = w.position;
    std::fseek(w.file, 4 * (eidIndex + 2), SEEK_SET);
    std::fwrite(pointers.data(), 4, pointers.size(), w.file);
    const struct {
        std::int64_t record;
        int word;
        std::int64_t value;
    } patches[] = {{results, 2, nnode},  {results, 3, 10},   {results, 4, 3},         {results, 6, nelem},
                   {results, 10, setTable}, {results, 13, elemTable}, {results, 14, nodeTable},
                   {results, 15, geometry}, {results, 19, -1},       {results, 20, 1},
                   {geometry, 1, 1},     {geometry, 3, nnode}, {geometry, 20, ety},     {geometry, 26, loc},
                   {geometry, 28, eid}};
    for (const auto& p : patches)
        Patch(w.file, p.record, p.word, static_cast<int>(p.value));
    std::fclose(w.file);
    pointers = std::vector<int>();
    numbers = std::vector<int>();

    g_live = 0;
    g_peak = 0;
    vdm_ANSLib* lib = vdm_ANSLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_ANSLibDataFun(lib, df);
    const auto t0 = Clock::now();
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_ANSLIB_RST);
    const double open = Seconds(t0, Clock::now());
    if (const int code = vdm_DataFunError(df)) {
        std::printf("model of %d elements: open failed (%d)\n", nelem, code);
    } else {
        const std::size_t afterOpen = g_peak;
        const double coords = ReadNamed(df, lib->library, "X.N");
        const double nodes = ReadNamed(df, lib->library, "ELEM.NODE.EL");
        std::printf("model of %d elements, %d nodes (file %.1f MB): open %.3f s (%.0f ns per element), "
                    "X.N %.3f s, ELEM.NODE.EL %.3f s\n",
                    nelem, nnode, 4.0 * static_cast<double>(end) / 1e6, open, 1e9 * open / nelem, coords, nodes);
        std::printf("  kit peak after the open %.1f MB (%.0f bytes per element), with the reads %.1f MB\n",
                    static_cast<double>(afterOpen) / 1e6, static_cast<double>(afterOpen) / nelem,
                    static_cast<double>(g_peak) / 1e6);
        vdm_DataFunClose(df);
    }
    vdm_DataFunEnd(df);
    vdm_ANSLibEnd(lib);
    std::remove(path.c_str());
    rmdir(folder);
}

} // namespace

int main(int argc, char** argv)
{
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    std::vector<int> sizes;
    for (int a = 1; a < argc; ++a)
        sizes.push_back(std::atoi(argv[a]));
    if (sizes.empty())
        sizes = {100000, 1000000};
    for (int n : sizes)
        if (n > 0)
            Run(n);
    for (int n : sizes)
        if (n > 0)
            RunModel(n);
    std::printf("(sink %g)\n", g_sink);
    return 0;
}
