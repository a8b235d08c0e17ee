// bench-deps: kit_ensight platform_os
//
// The EnSight file stream on the blocks of a geometry file of a hexahedral model of n
// elements (argv[1], default 1,000,000, and an eighth of it): the node coordinates (three
// blocks of floats, one per node) and the connectivity (eight integers per element), written
// in each encoding (C binary, Fortran binary in the other byte order, ASCII Gold with one
// value per line, ASCII EnSight 6 with six floats and ten integers per line) and read back in
// the blocks a geometry reader asks for. Time per value stays flat when the model grows; the
// stream's own memory (its read buffer and line) does not grow with it. The machine's load
// averages are printed with each size; measure when the machine is otherwise idle.
// Usage: bench_ensight_stream [elements] [elements] ...
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/formats/ensight/vdm_EnSightStream.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"

namespace {

using Clock = std::chrono::steady_clock;

enum Encoding { kCBinary, kFortranSwapped, kAsciiGold, kAscii6 };
const char* const kNames[] = {"C binary", "Fortran binary, swapped", "ASCII Gold", "ASCII EnSight 6"};

void Put32(std::FILE* f, std::uint32_t v, bool swap)
{
    if (swap)
        v = (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
    std::fwrite(&v, 4, 1, f);
}

// One block of values in the encoding.
template <typename Value> void WriteBlock(std::FILE* f, Encoding e, const std::vector<Value>& values)
{
    const bool isFloat = sizeof(Value) == 4 && static_cast<Value>(0.5) != 0;
    if (e == kCBinary || e == kFortranSwapped) {
        const bool swap = e == kFortranSwapped;
        if (swap)
            Put32(f, static_cast<std::uint32_t>(4 * values.size()), true);
        for (Value v : values) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, 4);
            Put32(f, bits, swap);
        }
        if (swap)
            Put32(f, static_cast<std::uint32_t>(4 * values.size()), true);
        return;
    }
    const int perLine = e == kAsciiGold ? 1 : (isFloat ? 6 : 10);
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (isFloat)
            std::fprintf(f, "%12.5e", static_cast<double>(values[k]));
        else
            std::fprintf(f, e == kAsciiGold ? "%10d" : "%8d", static_cast<int>(values[k]));
        if ((k + 1) % perLine == 0 || k + 1 == values.size())
            std::fputc('\n', f);
    }
}

bool Run(int elements)
{
    int n = 1;
    while (static_cast<long long>(n + 1) * (n + 1) * (n + 1) <= elements)
        ++n;
    const int nodes = (n + 1) * (n + 1) * (n + 1);
    const long long ne = static_cast<long long>(n) * n * n;
    std::vector<float> x(nodes);
    for (int k = 0; k < nodes; ++k)
        x[k] = 0.001f * static_cast<float>(k % 100003);
    std::vector<int> conn(static_cast<std::size_t>(8 * ne));
    for (std::size_t k = 0; k < conn.size(); ++k)
        conn[k] = 1 + static_cast<int>(k % static_cast<std::size_t>(nodes));
    const std::string dir = "/tmp/bench_ensight_stream_" + std::to_string(getpid());
    if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0)
        return false;
    std::printf("%lld elements, %d nodes (load %s)\n", ne, nodes, BenchLoadText().c_str());
    bool ok = true;
    for (int e = kCBinary; e <= kAscii6; ++e) {
        const std::string path = dir + "/geo" + std::to_string(e);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            return false;
        for (int c = 0; c < 3; ++c)
            WriteBlock(out, static_cast<Encoding>(e), x);
        WriteBlock(out, static_cast<Encoding>(e), conn);
        std::fclose(out);

        std::vector<float> xin(nodes);
        std::vector<int> cin(conn.size());
        g_live = g_peak = 0;
        vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
        const Clock::time_point t0 = Clock::now();
        std::FILE* in = vsy_FileOpen(path.c_str(), "rb");
        vdm_EnSightStream* s = vdm_EnSightStreamBegin();
        vdm_EnSightStreamSetFile(s, in);
        vdm_EnSightStreamSetFormat(s, e == kCBinary ? VDM_ENSIGHTSTREAM_CBINARY
                                      : e == kFortranSwapped ? VDM_ENSIGHTSTREAM_FORTRAN
                                                             : VDM_ENSIGHTSTREAM_ASCII);
        vdm_EnSightStreamSetSwap(s, e == kFortranSwapped ? 1 : (e == kCBinary ? -1 : 0));
        vdm_EnSightStreamSetWideInt(s, e == kAscii6 ? 0 : 1);
        int failed = 0;
        for (int c = 0; c < 3; ++c)
            failed |= vdm_EnSightStreamReadFloat(s, nodes, xin.data());
        failed |= vdm_EnSightStreamReadInt(s, static_cast<std::int64_t>(cin.size()), cin.data());
        vdm_EnSightStreamEnd(s);
        std::fclose(in);
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        vsy_MemorySetHooks(nullptr, nullptr, nullptr);
        const bool same = !failed && cin == conn && (e >= kAsciiGold || xin == x);
        ok = ok && same;
        const double values = 3.0 * nodes + static_cast<double>(cin.size());
        std::printf("  %-24s %9.1f MB  %7.3f s  %6.2f ns/value  stream peak %zu KiB%s\n", kNames[e],
                    BenchFileBytes(path) / 1e6, seconds, 1e9 * seconds / values, g_peak / 1024,
                    same ? "" : "  WRONG VALUES");
    }
    BenchKeepOrRemove(dir);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000000, 125000};
    bool ok = true;
    for (int size : sizes) {
        if (size < 1)
            return 2;
        ok = Run(size) && ok;
    }
    return ok ? 0 : 1;
}
