// bench-deps: kit_ansys Quendor_converter MorImportCae MorQelm MorCore platform_os
// bench-entry: the converter's entry is compiled in as quendorMain
//
// The record file of ANSYS result files on a generated file shaped like a model of n
// elements (default 100,000 and 1,000,000): one element-description record of 30 integers
// per element, one node-location record of 7 doubles per node (n nodes), a nodal solution of
// 3n doubles as one plain, one zlib-compressed and one sparse (bitmap, every other value)
// record. Prints the time of each pass (the element records read one after the other, the
// node records each reached by a seek, the three solution records), its cost per record or
// per value, and the peak of the kit's allocations (through its hooks): all should stay flat
// per item as n grows, the peak bounded by the buffers (the scratch words of the largest
// compressed or sparse record).
// Then the result library and the converter on a generated result file (release 19.2) whose
// model is a block of about n eight-node bricks (SOLID185) with a node record per node and a
// description per element, and whose result sets (1, then the sets asked for, default 3) hold
// the displacements of every node and per element its record pointers, stresses at its 8
// corners and energies: the time of the open (the model read and the datasets of every set
// defined), of reading the coordinates, the connectivity, the displacements and the
// stresses whole and for every 100th element, the peak of the kit's allocations, then the
// whole conversion to a .qelm (in a child process of its own) with its time and its peaks.
// The peaks should not grow with the sets; the times should grow with the model and the
// sets. Files are written in a temporary folder and removed (BENCH_KEEP=1 keeps them).
// Usage: bench_ansys_records [elements] ... [sets=N]
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <zlib.h>

#include "bench/BenchDeck.h"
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

// A dataset's index by name, -1 when there is none.
int IndexOf(vdm_DataFun* df, vdm_Library* library, const char* wanted, std::int64_t* length)
{
    int n = 0;
    vdm_LibraryGetNumDataset(library, &n);
    for (int i = 0; i < n; ++i) {
        char name[VDM_DATASET_NAME];
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(df, i, name, length, &rows, &columns, &type);
        if (std::strcmp(name, wanted) == 0)
            return i;
    }
    return -1;
}

// Reads a dataset by name through the interface, whole or (every `step`-th entity from 1) for
// a selection; its seconds (or -1 when it fails).
double ReadNamed(vdm_DataFun* df, vdm_Library* library, const char* wanted, int step = 0, int entities = 0)
{
    std::int64_t length = 0;
    const int i = IndexOf(df, library, wanted, &length);
    if (i < 0)
        return -1;
    std::vector<float> buffer(static_cast<std::size_t>(length) + 1);
    std::vector<int> cols;
    for (int e = 1; step > 0 && e <= entities; e += step)
        cols.push_back(e);
    std::vector<std::int64_t> offsets(cols.size() + 1);
    const auto a = Clock::now();
    if (step > 0)
        vdm_DataFunReadDatasetCols(df, i, static_cast<int>(cols.size()), cols.data(), buffer.data(), offsets.data());
    else
        vdm_DataFunReadDataset(df, i, buffer.data());
    const double t = Seconds(a, Clock::now());
    g_sink += buffer[0];
    return vdm_DataFunError(df) == 0 ? t : -1;
}

// A block of k x k x m bricks (SOLID185 with 8 result locations), about `target` of them,
// written as a release 19.2 result file with `sets` result sets: each a solution header, its
// time, the displacements of every node (3 DOFs, doubles) and, per element, a record-pointer
// table, a stress record of 8 locations x 6 values and an energy record (single precision, as
// the program writes them). The file's bytes; the counts in the outputs.
long long WriteBlock(const std::string& path, int target, int sets, int* elements, int* nodes)
{
    int k = 1;
    while (static_cast<std::int64_t>(k + 1) * (k + 1) * (k + 1) <= target)
        ++k;
    const int m = target / (k * k) > 0 ? target / (k * k) : 1;
    const int nx = k + 1, ny = k + 1, nz = m + 1;
    const int nelem = k * k * m, nnode = nx * ny * nz;
    *elements = nelem;
    *nodes = nnode;
    Writer w{std::fopen(path.c_str(), "wb+")};
    if (!w.file)
        return 0;
    // The file header: the release, blank texts (machine, job, user; title and subtitle).
    std::vector<int> words(100, 0);
    words[0] = 12;
    std::memcpy(&words[9], "2.91", 4);
    for (int t = 10; t < 80; ++t)
        if (t < 22 || t >= 40)
            std::memcpy(&words[static_cast<std::size_t>(t)], "    ", 4);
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
    const int maxsets = sets > 10 ? sets : 10;
    std::vector<int> table(2 * static_cast<std::size_t>(maxsets), 0);
    const std::int64_t setTable = w.record(0x80000000u, table.data(), 2 * maxsets);
    words.assign(80, 0);
    const std::int64_t geometry = w.record(0x80000000u, words.data(), 80);
    const int index[1] = {4};
    const std::int64_t ety = w.record(0x80000000u, index, 1);
    words.assign(100, 0);
    words[0] = 1;
    words[1] = 185;
    words[33] = 7;
    words[60] = 8;
    words[62] = 8;
    words[93] = 8;
    w.record(0x80000000u, words.data(), 100);
    const std::int64_t loc = w.position;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const double v[7] = {static_cast<double>(1 + x + nx * (y + ny * z)), 0.1 * x, 0.1 * y, 0.1 * z, 0, 0, 0};
                w.record(0, v, 14);
            }
    const std::int64_t eid = w.position;
    std::vector<int> descriptions(2 * static_cast<std::size_t>(nelem), 0);
    const std::int64_t eidIndex = w.record(0x80000000u, descriptions.data(), 2 * static_cast<std::int64_t>(nelem));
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
                descriptions[2 * static_cast<std::size_t>(e)] = static_cast<int>(w.position - eid);
                w.record(0x80000000u, element, 18);
            }

    // The result sets. Per element 93 words: its pointer table (25 words, the stress record
    // 28 words after it, the energies 79), the stress record (48 values), the energies (11).
    const int perElement = 28 + 51 + 14;
    std::vector<std::int64_t> setPositions;
    std::vector<int> pointers(2 * static_cast<std::size_t>(nelem), 0);
    std::vector<double> solution(3 * static_cast<std::size_t>(nnode));
    std::vector<int> slots(25, 0);
    slots[2] = 28;
    slots[3] = 79;
    std::vector<float> stress(48), energies(11, 0.0f);
    for (int s = 0; s < sets; ++s) {
        const std::int64_t set = w.position;
        setPositions.push_back(set);
        const std::int64_t nsl = 200 + 3 + 20 + 3;
        const std::int64_t idx = nsl + 6 * static_cast<std::int64_t>(nnode) + 3;
        std::vector<int> h(200, 0);
        h[4] = 1;
        h[15] = 1;
        h[19] = 3;
        h[104] = static_cast<int>(nsl & 0xFFFFFFFF);
        h[105] = static_cast<int>(nsl >> 32);
        h[118] = static_cast<int>(idx & 0xFFFFFFFF);
        h[119] = static_cast<int>(idx >> 32);
        h[125] = -1;
        w.record(0x80000000u, h.data(), 200);
        std::vector<double> time(10, 0.0);
        time[0] = 0.5 * (s + 1);
        w.record(0, time.data(), 20);
        for (std::size_t n = 0; n < solution.size(); ++n)
            solution[n] = 1e-3 * (s + 1) * static_cast<double>((n * 7) % 1013);
        w.record(0, solution.data(), 2 * static_cast<std::int64_t>(solution.size()));
        const std::int64_t first = 2 * static_cast<std::int64_t>(nelem) + 3;
        for (int i = 0; i < nelem; ++i) {
            const std::int64_t at = first + static_cast<std::int64_t>(i) * perElement;
            pointers[2 * static_cast<std::size_t>(i)] = static_cast<int>(at & 0xFFFFFFFF);
            pointers[2 * static_cast<std::size_t>(i) + 1] = static_cast<int>(at >> 32);
        }
        w.record(0x80000000u, pointers.data(), 2 * static_cast<std::int64_t>(nelem));
        for (int i = 0; i < nelem; ++i) {
            w.record(0x80000000u, slots.data(), 25);
            for (int q = 0; q < 48; ++q)
                stress[static_cast<std::size_t>(q)] = static_cast<float>((s + 1) * (100 + (i + q) % 977));
            w.record(0x40000000u, stress.data(), 48);
            energies[0] = 1e-3f;
            energies[1] = 1e-2f * static_cast<float>(i % 101);
            w.record(0x40000000u, energies.data(), 11);
        }
    }
    const std::int64_t end = w.position;
    std::fseek(w.file, 4 * (eidIndex + 2), SEEK_SET);
    std::fwrite(descriptions.data(), 4, descriptions.size(), w.file);
    for (int s = 0; s < sets; ++s) {
        table[static_cast<std::size_t>(s)] = static_cast<int>(setPositions[static_cast<std::size_t>(s)] & 0xFFFFFFFF);
        table[static_cast<std::size_t>(maxsets + s)] = static_cast<int>(setPositions[static_cast<std::size_t>(s)] >> 32);
    }
    std::fseek(w.file, 4 * (setTable + 2), SEEK_SET);
    std::fwrite(table.data(), 4, table.size(), w.file);
    const struct {
        std::int64_t record;
        int word;
        std::int64_t value;
    } patches[] = {{results, 2, nnode},         {results, 3, maxsets},    {results, 4, 3},
                   {results, 6, nelem},         {results, 8, sets},       {results, 10, setTable},
                   {results, 13, elemTable},    {results, 14, nodeTable}, {results, 15, geometry},
                   {results, 19, -1},           {results, 20, 1},         {results, 39, 0x4000000},
                   {geometry, 1, 1},            {geometry, 3, nnode},     {geometry, 20, ety},
                   {geometry, 26, loc},         {geometry, 28, eid}};
    for (const auto& p : patches)
        Patch(w.file, p.record, p.word, static_cast<int>(p.value));
    std::fclose(w.file);
    return 4 * end;
}

struct Figures
{
    int exitCode = -1;
    double open = 0, coords = 0, connect = 0, displacements = 0, stresses = 0, columns = 0;
    std::size_t afterOpen = 0, kitPeak = 0;
    double seconds = 0;
    std::size_t convertPeak = 0;
    long peakKiB = -1;
};

// The library's open and reads, then the conversion, in this (child) process.
Figures Measure(const std::string& dir, int elements)
{
    Figures f;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    const std::string input = dir + "/block.rst";
    g_live = g_peak = 0;
    vdm_ANSLib* lib = vdm_ANSLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_ANSLibDataFun(lib, df);
    const auto t0 = Clock::now();
    vdm_DataFunOpen(df, 0, input.c_str(), VDM_ANSLIB_RST);
    f.open = Seconds(t0, Clock::now());
    if (vdm_DataFunError(df) == 0) {
        f.afterOpen = g_peak;
        f.coords = ReadNamed(df, lib->library, "X.N");
        f.connect = ReadNamed(df, lib->library, "ELEM.NODE.EL");
        f.displacements = ReadNamed(df, lib->library, "D.N:1:1");
        f.stresses = ReadNamed(df, lib->library, "S.EL:1:1");
        f.columns = ReadNamed(df, lib->library, "S.EL:1:1", 100, elements);
        f.kitPeak = g_peak;
        vdm_DataFunClose(df);
    }
    vdm_DataFunEnd(df);
    vdm_ANSLibEnd(lib);

    g_live = g_peak = 0;
    const BenchDeckFigures converted = BenchConvertDeck(dir, input);
    f.exitCode = converted.exitCode;
    f.seconds = converted.convertSeconds;
    f.convertPeak = g_peak;
    f.peakKiB = BenchPeakKiB();
    return f;
}

bool RunResults(int target, int sets)
{
    char folder[] = "/tmp/bench_ansys_XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return false;
    }
    const std::string dir = folder;
    int nelem = 0, nnode = 0;
    const auto w0 = Clock::now();
    const long long bytes = WriteBlock(dir + "/block.rst", target, sets, &nelem, &nnode);
    const double writeSeconds = Seconds(w0, Clock::now());
    const std::string loadBefore = BenchLoadText();
    if (bytes <= 0)
        return false;
    if (BenchGenerateOnly()) {
        BenchGenerated(nelem, dir + "/block.rst");
        return true;
    }
    Figures f;
    rusage usage{};
    const bool got = BenchInChild([&] { return Measure(dir, nelem); }, f, usage);
    const double mb = 1e6;
    std::printf("block of %d bricks, %d nodes, %d set%s: file %.1f MB written in %.1f s (load averages %s before, "
                "%s after)\n",
                nelem, nnode, sets, sets == 1 ? "" : "s", bytes / mb, writeSeconds, loadBefore.c_str(),
                BenchLoadText().c_str());
    if (!got || f.exitCode != 0) {
        std::printf("  FAILED (exit code %d); the converter's lines:\n", got ? f.exitCode : -1);
        std::fflush(stdout);
        std::system(("tail -20 '" + dir + "/convert.log'").c_str());
    } else {
        std::printf("  open %.2f s (%.0f ns/element); X.N %.3f s, ELEM.NODE.EL %.3f s, D.N:1:1 %.3f s, "
                    "S.EL:1:1 whole %.3f s (%.0f ns/element), every 100th element %.3f s\n",
                    f.open, 1e9 * f.open / nelem, f.coords, f.connect, f.displacements, f.stresses,
                    1e9 * f.stresses / nelem, f.columns);
        std::printf("  kit peak after the open %.1f MB (%.0f B/element), with the reads %.1f MB\n",
                    f.afterOpen / mb, static_cast<double>(f.afterOpen) / nelem, f.kitPeak / mb);
        std::printf("  conversion %.2f s (%.2f us/element, %.2f us/element/set); .qelm %.1f MB; kit peak %.1f MB "
                    "(%.0f B/element), process peak %.1f MB (%.0f B/element)\n",
                    f.seconds, 1e6 * f.seconds / nelem, 1e6 * f.seconds / nelem / sets,
                    BenchFileBytes(dir + "/block.qelm") / mb, f.convertPeak / mb,
                    static_cast<double>(f.convertPeak) / nelem, f.peakKiB * 1024.0 / mb,
                    f.peakKiB * 1024.0 / nelem);
    }
    std::fflush(stdout);
    BenchKeepOrRemove(dir);
    return got && f.exitCode == 0;
}

} // namespace

int main(int argc, char** argv)
{
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    std::vector<int> sizes;
    int sets = 3;
    for (int a = 1; a < argc; ++a) {
        if (std::strncmp(argv[a], "sets=", 5) == 0)
            sets = std::atoi(argv[a] + 5);
        else
            sizes.push_back(std::atoi(argv[a]));
    }
    if (sizes.empty())
        sizes = {100000, 1000000};
    if (sets < 1)
        return 2;
    for (int n : sizes)
        if (n > 0 && !BenchGenerateOnly())
            Run(n);
    bool ok = true;
    for (int n : sizes)
        if (n > 0) {
            if (sets == 1 || !BenchGenerateOnly())
                ok = RunResults(n, 1) && ok;
            if (sets > 1)
                ok = RunResults(n, sets) && ok;
        }
    std::printf("(sink %g)\n", g_sink);
    return ok ? 0 : 1;
}
