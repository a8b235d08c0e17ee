// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_marc
// bench-entry: the converter's entry is compiled in as quendorMain
//
// Marc post files: a hexahedral block of n elements (argv[1], default 1,000,000, and an
// eighth of it) of Marc type 7 written as a binary post file of records (".t16", one record
// per element and per node, as Marc writes them), as a binary stream of the other byte order
// and as a formatted post file (".t19", 13-column fields with 'D' exponents), each with a
// node set and an element set of every tenth entity and a few increment headers. For each:
// the library's open (the scan of every block: the model header, the element and node
// blocks, the sets, the model's datasets) and the reads of every dataset, with the kit's
// peak memory; then the binary file converted to a .qelm by the converter's own entry in a
// child process, with its time and peak resident memory. Times per element and memory per
// element stay flat when the model grows. The machine's load averages are printed with each
// size; measure when the machine is otherwise idle. BENCH_KEEP keeps the files.
// Usage: bench_kit_marc [elements] [elements] ...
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
#include "kit/formats/marc/vdm_MarcLib.h"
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
    void hex(int i, int j, int k, int out[8]) const
    {
        const int sx = n + 1, sxy = sx * sx;
        const int a = 1 + i + sx * j + sxy * k;
        out[0] = a, out[1] = a + 1, out[2] = a + 1 + sx, out[3] = a + sx;
        for (int q = 0; q < 4; ++q)
            out[4 + q] = out[q] + sxy;
    }
    void xyz(int node, float out[3]) const
    {
        const int p = n + 1;
        out[0] = 0.1f * static_cast<float>((node - 1) % p);
        out[1] = 0.1f * static_cast<float>(((node - 1) / p) % p);
        out[2] = 0.1f * static_cast<float>((node - 1) / (p * p));
    }
};

const int kIncrements = 3;

// A writer of one post file in one form.
struct Writer
{
    std::FILE* f = nullptr;
    int form = 0; // 1 formatted, 2 stream, 3 records
    bool swap = false;
    std::vector<std::uint32_t> words;
    std::string line;
    int fields = 0;

    std::uint32_t Swapped(std::uint32_t w) const
    {
        return swap ? (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24) : w;
    }
    void CharWord(char c) { words.push_back(static_cast<unsigned char>(c) | 0x20202000u); }
    void Flush()
    {
        if (form == 1) {
            if (!line.empty() || fields > 0) {
                line += '\n';
                std::fputs(line.c_str(), f);
            }
            line.clear();
            fields = 0;
            return;
        }
        if (words.empty())
            return;
        const std::uint32_t bytes = Swapped(static_cast<std::uint32_t>(4 * words.size()));
        if (form == 3)
            std::fwrite(&bytes, 4, 1, f);
        std::fwrite(words.data(), 4, words.size(), f);
        if (form == 3)
            std::fwrite(&bytes, 4, 1, f);
        words.clear();
    }
    void Field(const char* text)
    {
        if (fields == 6) {
            line += '\n';
            std::fputs(line.c_str(), f);
            line.clear();
            fields = 0;
        }
        line += text;
        ++fields;
    }
    void Int(int v)
    {
        if (form == 1) {
            char text[32];
            std::snprintf(text, sizeof text, "%13d", v);
            Field(text);
        } else {
            words.push_back(Swapped(static_cast<std::uint32_t>(v)));
        }
    }
    void Float(float v)
    {
        if (form == 1) {
            char text[32];
            std::snprintf(text, sizeof text, "%13.6E", static_cast<double>(v));
            for (char* p = text; *p; ++p)
                if (*p == 'E')
                    *p = 'D';
            Field(text);
        } else {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            words.push_back(Swapped(bits));
        }
    }
    void Chars(const std::string& text, int n)
    {
        std::string padded = text;
        padded.resize(static_cast<std::size_t>(n), ' ');
        if (form == 1)
            line += padded;
        else
            for (char c : padded)
                CharWord(c);
    }
    void Header(int block, const char* title)
    {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%05d", block);
        if (form == 1) {
            std::fprintf(f, "=beg=%s (%s)\n", digits, title);
            return;
        }
        for (char c : std::string("=beg="))
            CharWord(c);
        for (int k = 0; k < 5; ++k)
            CharWord(digits[k]);
        CharWord(' ');
        CharWord(' ');
        std::string text = std::string(title) + ")";
        text.resize(58, ' ');
        for (char c : text)
            CharWord(c);
        Flush();
    }
};

bool Write(const Block& b, const std::string& path, int form, bool swap)
{
    Writer w;
    w.f = std::fopen(path.c_str(), "wb");
    if (!w.f)
        return false;
    w.form = form;
    w.swap = swap;
    w.Header(50100, "title");
    w.Chars("A generated block", 70);
    w.Flush();
    w.Header(50200, "model header");
    for (int k = 0; k < 30; ++k)
        w.Int(k == 1 ? b.nodes() : k == 2 ? b.elements() : k == 4 ? 8 : k == 8 ? 3 : k == 9 ? 8 : k == 13 ? 13 : 0);
    w.Flush();
    w.Header(50700, "elements");
    int e = 0;
    for (int k = 0; k < b.n; ++k)
        for (int j = 0; j < b.n; ++j)
            for (int i = 0; i < b.n; ++i) {
                int h[8];
                b.hex(i, j, k, h);
                w.Int(++e);
                w.Int(7);
                w.Int(8);
                for (int q = 0; q < 8; ++q)
                    w.Int(h[q]);
                w.Flush();
            }
    w.Header(50800, "nodes");
    for (int node = 1; node <= b.nodes(); ++node) {
        float x[3];
        b.xyz(node, x);
        w.Int(node);
        w.Float(x[0]);
        w.Float(x[1]);
        w.Float(x[2]);
        w.Flush();
    }
    w.Header(51301, "sets");
    w.Int(2);
    w.Flush();
    for (int set = 0; set < 2; ++set) {
        const int count = set == 0 ? (b.nodes() + 9) / 10 : (b.elements() + 9) / 10;
        w.Chars(set == 0 ? "EVERY_TENTH_NODE" : "EVERY_TENTH_ELEMENT", 32);
        w.Flush();
        w.Int(count);
        w.Int(set == 0 ? 1 : 0);
        w.Flush();
        for (int m = 0; m < count; ++m)
            w.Int(10 * m + 1);
        w.Flush();
    }
    for (int inc = 0; inc < kIncrements; ++inc) {
        w.Header(51701, "increment");
        for (int k = 0; k < 12; ++k)
            w.Int(k == 1 ? inc : 0);
        w.Flush();
    }
    return std::fclose(w.f) == 0;
}

struct Read
{
    bool ok = false;
    double open = 0, read = 0;
    std::size_t kitPeak = 0;
    double checksum = 0;
    int datasets = 0;
};

Read OpenAndRead(const std::string& path)
{
    Read r;
    g_live = g_peak = 0;
    vdm_MarcLib* lib = vdm_MarcLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_MarcLibDataFun(lib, df);
    const auto t0 = Clock::now();
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_MARCLIB_TYPE);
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
        }
        r.ok = vdm_DataFunError(df) == 0;
        r.read = Seconds(t1, Clock::now());
        vdm_DataFunClose(df);
    }
    r.open = Seconds(t0, t1);
    r.kitPeak = g_peak;
    vdm_DataFunEnd(df);
    vdm_MarcLibEnd(lib);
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
    const std::string dir = std::filesystem::temp_directory_path().string() + "/bench_kit_marc_" +
                            std::to_string(getpid()) + "_" + std::to_string(b.n);
    std::filesystem::create_directories(dir);
    const std::string records = dir + "/block.t16", stream = dir + "/stream.t16", text = dir + "/block.t19",
                      qelm = dir + "/block.qelm";
    const double e = b.elements();
    std::printf("%d^3 = %d hexahedra, %d nodes (load averages %s)\n", b.n, b.elements(), b.nodes(),
                BenchLoadText().c_str());
    bool ok = Write(b, records, 3, false) && Write(b, stream, 2, true) && Write(b, text, 1, false);
    const struct
    {
        const std::string& path;
        const char* name;
    } files[] = {{records, "records"}, {stream, "stream"}, {text, "text"}};
    for (const auto& file : files) {
        if (!ok)
            break;
        const Read r = OpenAndRead(file.path);
        ok = r.ok;
        std::printf("  %-7s %7.1f MB  open %6.3f s (%5.0f ns/element)  %d datasets read %6.3f s (%4.0f ns/element)"
                    "  kit peak %6.1f MB (%3.0f B/element)  [%g]\n",
                    file.name, std::filesystem::file_size(file.path) / 1e6, r.open, 1e9 * r.open / e, r.datasets,
                    r.read, 1e9 * r.read / e, r.kitPeak / 1e6, r.kitPeak / e, r.checksum);
    }
    double seconds = 0;
    long rss = 0;
    if (ok) {
        ok = Convert(records, qelm, &seconds, &rss);
        std::printf("  conversion of the binary file %6.2f s (%5.0f ns/element), process peak %.1f MB (%.0f B/element), "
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
