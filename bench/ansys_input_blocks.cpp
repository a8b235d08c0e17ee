// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_ansys
// bench-entry: the converter's entry is compiled in as quendorMain
//
// Generated ANSYS input files of a hexahedral block as an archive writes them: the element
// type, an NBLOCK of the block's nodes in (3i9,6e21.13e3), an EBLOCK of about n SOLID185
// bricks in the solid form (19i9), a node and an element component (CMBLOCK with ranges), a
// real constant block and commands around them. At each size (n = argv[1 ..], default
// 100,000 and a million):
//   - the line reader alone (in this process): the file read as the library's first pass
//     reads it, commands in free format, block data in fixed format after their format lines,
//     every field of every data line read as an integer or a real;
//   - the input library (in a child process): the open (both passes, the nodes and elements
//     built, the element lists turned into node indices, the second pass passing over the
//     element block by its remembered end) and the read of every dataset of the model, with
//     the kit's allocations counted through its hooks;
//   - the converter's own entry (in a child process) converting the file to a .qelm.
// The time of the reader per line, and of the library and the converter as bench/BenchDeck.h
// prints them, should stay flat from one size to the next (linear cost).
// Usage: bench_ansys_input_blocks [elements ...] (one size n: n/2 and n)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchDeck.h"
#include "kit/formats/ansys/input/vdm_ANSFil.h"
#include "kit/formats/ansys/input/vdm_ANSFilio.h"

namespace {

using Clock = std::chrono::steady_clock;

double g_sink = 0;

void Silent(const char*, int, const char*) {}

bool WriteFile(const std::string& path, const BenchBlock& b)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "/COM,ANSYS RELEASE 2019 R2           BUILD 19.4\n/PREP7\n/TITLE,generated block\n"
                    "*SET,_BUTTON ,  1.000000000000\nET,        1,185\nKEYOPT,1,2,0$KEYOPT,1,3,0\n");
    std::fprintf(f, "NBLOCK,6,SOLID,%10lld,%10lld\n(3i9,6e21.13e3)\n", b.nodes(), b.nodes());
    for (long long z = 0; z <= b.m; ++z)
        for (long long y = 0; y <= b.k; ++y)
            for (long long x = 0; x <= b.k; ++x)
                std::fprintf(f, "%9lld%9d%9d%21.13E%21.13E%21.13E\n", b.node(x, y, z), 0, 0, 0.1 * x, 0.1 * y,
                             0.25 * z);
    std::fprintf(f, "N,R5.3,LOC,       -1,\nEBLOCK,19,SOLID,%10lld,%10lld\n(19i9)\n", b.elements(), b.elements());
    long long e = 0;
    for (long long z = 0; z < b.m; ++z)
        for (long long y = 0; y < b.k; ++y)
            for (long long x = 0; x < b.k; ++x)
                std::fprintf(f, "%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9lld%9lld%9lld%9lld%9lld%9lld%9lld%9lld%9lld\n", 1,
                             1, 1, 1, 0, 0, 0, 0, 8, 0, ++e, b.node(x, y, z), b.node(x + 1, y, z),
                             b.node(x + 1, y + 1, z), b.node(x, y + 1, z), b.node(x, y, z + 1),
                             b.node(x + 1, y, z + 1), b.node(x + 1, y + 1, z + 1), b.node(x, y + 1, z + 1));
    std::fprintf(f, "       -1\nCMBLOCK,BOTTOM,NODE,%8d\n(8i10)\n%10d%10lld\n", 2, 1, -b.node(b.k, b.k, 0));
    std::fprintf(f, "CMBLOCK,HALF,ELEM,%8d\n(8i10)\n%10d%10lld\n", 2, 1, -(b.elements() / 2));
    std::fprintf(f, "RLBLOCK,       1,       1,       6,       7\n(2i8,6g16.9)\n(7g16.9)\n"
                    "       1       2      0.1             0.2\n");
    std::fprintf(f, "MPTEMP,R5.0, 1, 1,  0.00000000    ,\nMPDATA,R5.0, 1,EX  ,       1, 1, 7.000000000E+10,\n"
                    "FINISH\n");
    return std::fclose(f) == 0;
}

// The first pass's reading of the file; the lines read.
long long ReadLines(vdm_ANSFilio* io)
{
    int status = 0;
    for (vdm_ANSFilioSetMode(io, VDM_ANSFILIO_FREE);;) {
        vdm_ANSFilioRead(io, &status);
        if (status == VDM_ANSFILIO_EOF || status == VDM_ANSFILIO_REJECTED)
            break;
        if (status == VDM_ANSFILIO_RECORD) {
            char keyword[VDM_ANSFILIO_FIELD];
            vdm_ANSFilioFieldText(io, 0, keyword);
            const bool block = std::strstr(keyword, "BLOCK") != nullptr;
            vdm_ANSFilioSetMode(io, block ? VDM_ANSFILIO_FORMAT : VDM_ANSFILIO_FREE);
            continue;
        }
        if (status == VDM_ANSFILIO_FORMATLINE) {
            int n = 0, kinds[VDM_ANSFILIO_MAXFORMAT], widths[VDM_ANSFILIO_MAXFORMAT];
            vdm_ANSFilioGetFormat(io, &n, kinds, widths);
            vdm_ANSFilioSetFormat(io, n, kinds, widths);
            vdm_ANSFilioSetMode(io, VDM_ANSFILIO_FIXED);
            continue;
        }
        int n = 0;
        vdm_ANSFilioNumFields(io, &n);
        for (int i = 0; i < n; ++i) {
            int kind = 0;
            vdm_ANSFilioFieldType(io, i, &kind);
            if (kind == VDM_ANSFILIO_INT) {
                int v = 0;
                vdm_ANSFilioFieldInt(io, i, &v);
                g_sink += v;
            } else {
                double v = 0;
                vdm_ANSFilioFieldDouble(io, i, &v);
                g_sink += v;
            }
        }
    }
    int lines = 0;
    vdm_ANSFilioGetLine(io, 1, &lines);
    return lines;
}

const BenchDeckLibrary kLibrary = {
    "input library",
    []() -> void* { return vdm_ANSFilBegin(); },
    [](void* library, vdm_DataFun* df) { vdm_ANSFilDataFun(static_cast<vdm_ANSFil*>(library), df); },
    [](void* library) { vdm_ANSFilEnd(static_cast<vdm_ANSFil*>(library)); },
    VDM_ANSFIL_TYPE,
};

bool Run(long long n)
{
    const std::string dir = BenchDeckFolder("bench_ansys_input"), file = dir + "/block.cdb";
    const BenchBlock b = BenchBlock::around(n);
    if (dir.empty() || !WriteFile(file, b))
        return false;
    const double bytes = static_cast<double>(BenchFileBytes(file));

    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    vdm_ANSFilio* io = vdm_ANSFilioBegin();
    int status = 0;
    vdm_ANSFilioOpen(io, file.c_str(), &status);
    if (status != 0)
        return false;
    const auto t0 = Clock::now();
    const long long lines = ReadLines(io);
    const double reader = std::chrono::duration<double>(Clock::now() - t0).count();
    vdm_ANSFilioEnd(io);
    vsy_MemorySetHooks(nullptr, nullptr, nullptr);
    std::printf("%lld lines, %.1f MB: the line reader alone, one pass %.2f s (%.1f ns per line), kit peak %zu KB "
                "(sink %g)\n",
                lines, bytes / 1e6, reader, 1e9 * reader / static_cast<double>(lines), g_peak / 1024, g_sink);

    char label[128];
    std::snprintf(label, sizeof label, "%lld SOLID185 bricks in an EBLOCK", b.elements());
    const vsy_ErrorHandler previous = vsy_ErrorGetHandler();
    vsy_ErrorSetHandler(Silent);
    const bool ok = BenchDeckMeasure(kLibrary, dir, file, label, b.elements(), b.nodes());
    vsy_ErrorSetHandler(previous);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<long long> sizes = BenchDeckSizes(argc, argv);
    if (argc == 1)
        sizes = {100000, 1000000};
    if (sizes.empty())
        return 2;
    bool ok = true;
    for (long long n : sizes)
        ok = Run(n) && ok;
    return ok ? 0 : 1;
}
