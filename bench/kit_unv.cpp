// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_ideas
// bench-entry: the converter's entry is compiled in as quendorMain
//
// I-DEAS universal files: a hexahedral block of n elements (argv[1], default 1,000,000, and
// an eighth of it) written as a universal file in the text form (nodes 2411 with 'D'
// exponents, elements 2412, a group 2467 of every tenth element, a physical property 2437,
// a load set 790 of a pressure on every element and a restraint set 791 of the bottom
// layer's nodes) and in the binary form,
// each with results over several states: per state, a normal mode with its displacements at
// the nodes and its stresses on the elements (2414 datasets). For each: the library's open
// (the scan: nodes, elements, inverted-solid check, groups, the model's datasets, the
// results' headers and the walk over their node and element records) and the reads of every
// dataset (the results read again from the file), with the kit's peak memory; then the text
// file converted to a .qelm by the converter's own entry in a child process, with its time
// and peak resident memory. Times per element and memory per element stay flat when the
// model grows. The machine's load averages are printed with each size; measure when the
// machine is otherwise idle. BENCH_KEEP=1 keeps the files.
// Usage: bench_kit_unv [elements] [elements] ...
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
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
    int n = 0; // elements along each edge
    int nodes() const { return (n + 1) * (n + 1) * (n + 1); }
    int elements() const { return n * n * n; }
    // The nodes of element (i, j, k), labels from 1, in the universal file's hexahedron order.
    void hex(int i, int j, int k, int out[8]) const
    {
        const int sx = n + 1, sxy = sx * sx;
        const int a = 1 + i + sx * j + sxy * k;
        out[0] = a, out[1] = a + 1, out[2] = a + 1 + sx, out[3] = a + sx;
        for (int q = 0; q < 4; ++q)
            out[4 + q] = out[q] + sxy;
    }
};

// States of results in the files.
const int kStates = 3;

// The numbers of a result header of 2414 (normal mode `mode` at the frequency): model type,
// analysis type, data characteristic, result type, data type and values; integer values 1
// to 10; real values 1 to 12.
struct ResultHead
{
    int location, characteristic, type, values, mode;
    int six[6];
    int ints[10];
    double reals[12];
    ResultHead(int loc, int chr, int rtype, int nvals, int m)
        : location(loc), characteristic(chr), type(rtype), values(nvals), mode(m), six{1, 2, chr, rtype, 2, nvals},
          ints{0, 0, 1, 0, 0, m, 0, 0, 0, 0}, reals{}
    {
        reals[1] = 10.0 * m;
    }
};

// Displacements of node `node` (from 1) and stresses of element `e` in state `m`.
void Displacement(int node, int m, float out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = 1e-3f * static_cast<float>(m) * static_cast<float>((node + k) % 97);
}

void Stress(int e, int m, float out[6])
{
    for (int k = 0; k < 6; ++k)
        out[k] = static_cast<float>(m) * static_cast<float>((e + k) % 89);
}

void TextHeader(std::FILE* f, const ResultHead& h, const char* name)
{
    std::fprintf(f, "    -1\n  2414\n%10d\n%s\n%10d\nNONE\nNONE\nNONE\nNONE\nNONE\n", h.mode, name, h.location);
    for (int v : h.six)
        std::fprintf(f, "%10d", v);
    std::fputs("\n", f);
    for (int k = 0; k < 10; ++k)
        std::fprintf(f, "%10d%s", h.ints[k], k == 7 || k == 9 ? "\n" : "");
    for (int k = 0; k < 12; ++k)
        std::fprintf(f, "%13.5E%s", h.reals[k], k % 6 == 5 ? "\n" : "");
}

void Fortran(char* text)
{
    for (char* p = text; *p; ++p)
        if (*p == 'E')
            *p = 'D';
}

bool WriteText(const Block& b, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fputs("    -1\n   151\nBlock\nA generated block\nbench\n\n\nbench_kit_unv\n 01-Jan-25  12:00:00  1\n    -1\n",
               f);
    std::fputs("    -1\n  2411\n", f);
    const int p = b.n + 1;
    char line[128];
    for (int node = 1; node <= b.nodes(); ++node) {
        const int i = (node - 1) % p, j = ((node - 1) / p) % p, k = (node - 1) / (p * p);
        std::fprintf(f, "%10d%10d%10d%10d\n", node, 1, 1, 11);
        std::snprintf(line, sizeof line, "%25.16E%25.16E%25.16E\n", 0.1 * i, 0.1 * j, 0.1 * k);
        Fortran(line);
        std::fputs(line, f);
    }
    std::fputs("    -1\n    -1\n  2412\n", f);
    int e = 0;
    for (int k = 0; k < b.n; ++k)
        for (int j = 0; j < b.n; ++j)
            for (int i = 0; i < b.n; ++i) {
                int h[8];
                b.hex(i, j, k, h);
                std::fprintf(f, "%10d%10d%10d%10d%10d%10d\n%10d%10d%10d%10d%10d%10d%10d%10d\n", ++e, 115, 1, 1, 7, 8,
                             h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]);
            }
    std::fputs("    -1\n    -1\n  2467\n", f);
    const int members = (b.elements() + 9) / 10;
    std::fprintf(f, "%10d%10d%10d%10d%10d%10d%10d%10d\nEvery tenth\n", 1, 0, 0, 0, 0, 0, 0, members);
    for (int m = 0; m < members; ++m)
        std::fprintf(f, "%10d%10d%10d%10d%s", 8, 10 * m + 1, 0, 0, m % 2 == 1 || m + 1 == members ? "\n" : "");
    std::fputs("    -1\n", f);
    // The solid's physical property, a load set of a pressure on face 1 of every element and
    // a restraint set of every node of the bottom layer.
    std::fputs("    -1\n  2437\n         1        40         1\nSolid\n         1         2         1\n"
               "  1.00000E+00\n    -1\n",
               f);
    std::fputs("    -1\n   790\n         1         2\nPressure\n", f);
    for (int el = 1; el <= b.elements(); ++el)
        std::fprintf(f, "%10d%10d%10d%10d\n%25.16E\n%10d\n", 0, el, 1, 0, 1.0 + el % 7, 0);
    std::fputs("    -1\n    -1\n   791\n         1         1\nBottom\n", f);
    for (int node = 1; node <= p * p; ++node)
        std::fprintf(f, "%10d%10d 1 1 1 0 0 0 0 0 0\n", node, 0);
    std::fputs("    -1\n", f);
    for (int mode = 1; mode <= kStates; ++mode) {
        TextHeader(f, ResultHead(1, 2, 8, 3, mode), "Displacement");
        float v[6];
        for (int node = 1; node <= b.nodes(); ++node) {
            Displacement(node, mode, v);
            std::fprintf(f, "%10d\n%13.5E%13.5E%13.5E\n", node, v[0], v[1], v[2]);
        }
        std::fputs("    -1\n", f);
        TextHeader(f, ResultHead(2, 4, 2, 6, mode), "Stress");
        for (int el = 1; el <= b.elements(); ++el) {
            Stress(el, mode, v);
            std::fprintf(f, "%10d%10d\n%13.5E%13.5E%13.5E%13.5E%13.5E%13.5E\n", el, 6, v[0], v[1], v[2], v[3], v[4],
                         v[5]);
        }
        std::fputs("    -1\n", f);
    }
    return std::fclose(f) == 0;
}

// The binary form of the same block: "BUN", then datasets of -1, byte count and number.
bool WriteBinary(const Block& b, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const int head[3] = {1, 0, 0};
    std::fwrite("BUN ", 1, 4, f);
    std::fwrite(head, 4, 3, f);
    auto dataset = [f](int number, std::int64_t bytes) {
        const int mark = -1;
        std::fwrite(&mark, 4, 1, f);
        std::fwrite(&bytes, 8, 1, f);
        std::fwrite(&number, 4, 1, f);
    };
    const int p = b.n + 1;
    dataset(2411, static_cast<std::int64_t>(b.nodes()) * 40 + 4);
    for (int node = 1; node <= b.nodes(); ++node) {
        const int i = (node - 1) % p, j = ((node - 1) / p) % p, k = (node - 1) / (p * p);
        const int ints[4] = {node, 1, 1, 11};
        const double x[3] = {0.1 * i, 0.1 * j, 0.1 * k};
        std::fwrite(ints, 4, 4, f);
        std::fwrite(x, 8, 3, f);
    }
    const int end = -1;
    std::fwrite(&end, 4, 1, f);
    dataset(2412, static_cast<std::int64_t>(b.elements()) * 56 + 4);
    int e = 0;
    for (int k = 0; k < b.n; ++k)
        for (int j = 0; j < b.n; ++j)
            for (int i = 0; i < b.n; ++i) {
                int record[14] = {++e, 115, 1, 1, 7, 8};
                b.hex(i, j, k, record + 6);
                std::fwrite(record, 4, 14, f);
            }
    std::fwrite(&end, 4, 1, f);
    // Results: the header (texts of 80 characters in 40 words, 4-byte reals), then the records.
    auto header = [f](const ResultHead& h) {
        char text[160];
        std::memset(text, ' ', sizeof text);
        const int label = h.mode;
        std::fwrite(&label, 4, 1, f);
        std::fwrite(text, 1, 160, f);
        std::fwrite(&h.location, 4, 1, f);
        for (int k = 0; k < 5; ++k)
            std::fwrite(text, 1, 160, f);
        std::fwrite(h.six, 4, 6, f);
        std::fwrite(h.ints, 4, 10, f);
        for (double r : h.reals) {
            const float x = static_cast<float>(r);
            std::fwrite(&x, 4, 1, f);
        }
    };
    const std::int64_t headerBytes = 4 + 160 + 4 + 5 * 160 + 4 * (6 + 10 + 12);
    for (int mode = 1; mode <= kStates; ++mode) {
        dataset(2414, headerBytes + static_cast<std::int64_t>(b.nodes()) * 16 + 4);
        header(ResultHead(1, 2, 8, 3, mode));
        float v[6];
        for (int node = 1; node <= b.nodes(); ++node) {
            Displacement(node, mode, v);
            std::fwrite(&node, 4, 1, f);
            std::fwrite(v, 4, 3, f);
        }
        std::fwrite(&end, 4, 1, f);
        dataset(2414, headerBytes + static_cast<std::int64_t>(b.elements()) * 32 + 4);
        header(ResultHead(2, 4, 2, 6, mode));
        for (int el = 1; el <= b.elements(); ++el) {
            const int head[2] = {el, 6};
            Stress(el, mode, v);
            std::fwrite(head, 4, 2, f);
            std::fwrite(v, 4, 6, f);
        }
        std::fwrite(&end, 4, 1, f);
    }
    return std::fclose(f) == 0;
}

struct Read
{
    bool ok = false;
    double open = 0, read = 0;
    std::size_t kitPeak = 0;
    double checksum = 0;
    int datasets = 0;
    std::int64_t values = 0; // of the results
};

Read OpenAndRead(const std::string& path)
{
    Read r;
    g_live = g_peak = 0;
    vdm_SDRCLib* lib = vdm_SDRCLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_SDRCLibDataFun(lib, df);
    const auto t0 = Clock::now();
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_SDRCLIB_TYPE);
    const auto t1 = Clock::now();
    if (vdm_DataFunError(df) == 0) {
        int count = 0;
        vdm_DataFunGetNumDatasets(df, &count);
        r.datasets = count;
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
            if (name[0] == 'D' || name[0] == 'S')
                r.values += length;
        }
        r.ok = vdm_DataFunError(df) == 0;
        r.read = Seconds(t1, Clock::now());
        vdm_DataFunClose(df);
    }
    r.open = Seconds(t0, t1);
    r.kitPeak = g_peak;
    vdm_DataFunEnd(df);
    vdm_SDRCLibEnd(lib);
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

bool Run(int elements)
{
    Block b;
    b.n = std::max(1, static_cast<int>(std::lround(std::cbrt(static_cast<double>(elements)))));
    const std::string dir = std::filesystem::temp_directory_path().string() + "/bench_kit_unv_" +
                            std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string text = dir + "/block.unv", binary = dir + "/block.bunv", qelm = dir + "/block.qelm";
    const double e = b.elements();
    std::printf("%d^3 = %d hexahedra, %d nodes (load averages %s)\n", b.n, b.elements(), b.nodes(), BenchLoadText().c_str());
    bool ok = WriteText(b, text) && WriteBinary(b, binary);
    if (BenchGenerateOnly()) {
        BenchGenerated(b.elements(), text);
        BenchGenerated(b.elements(), binary);
        return ok;
    }
    for (const std::string& path : {text, binary}) {
        if (!ok)
            break;
        const Read r = OpenAndRead(path);
        ok = r.ok;
        std::printf("  %-6s %7.1f MB  open %6.3f s (%5.0f ns/element)  %d datasets (%lld result values) read %6.3f s"
                    " (%4.0f ns/element)  kit peak %6.1f MB (%3.0f B/element)  [%g]\n",
                    path == text ? "text" : "binary", std::filesystem::file_size(path) / 1e6, r.open, 1e9 * r.open / e,
                    r.datasets, static_cast<long long>(r.values), r.read, 1e9 * r.read / e, r.kitPeak / 1e6,
                    r.kitPeak / e, r.checksum);
    }
    double seconds = 0;
    long rss = 0;
    if (ok) {
        ok = Convert(text, qelm, &seconds, &rss);
        std::printf("  conversion of the text file %6.2f s (%5.0f ns/element), process peak %.1f MB (%.0f B/element), "
                    ".qelm %.1f MB\n",
                    seconds, 1e9 * seconds / e, rss / 1024.0, rss * 1024.0 / e,
                    ok ? std::filesystem::file_size(qelm) / 1e6 : 0.0);
    }
    if (!ok)
        std::printf("  FAILED\n");
    std::fflush(stdout);
    BenchKeepOrRemove(dir);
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
