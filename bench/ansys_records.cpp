// bench-deps: kit_ansys
// The record file of ANSYS result files on a generated file shaped like a model of n
// elements (default 100,000 and 1,000,000): one element-description record of 30 integers
// per element, one node-location record of 7 doubles per node (n nodes), a nodal solution of
// 3n doubles as one plain, one zlib-compressed and one sparse (bitmap, every other value)
// record. Prints the time of each pass (the element records read one after the other, the
// node records each reached by a seek, the three solution records), its cost per record or
// per value, and the peak of the kit's allocations (through its hooks): all should stay flat
// per item as n grows, the peak bounded by the buffers (the scratch words of the largest
// compressed or sparse record). The file is written in a temporary folder and removed.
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
    std::printf("(sink %g)\n", g_sink);
    return 0;
}
