// bench-deps: kit_nastran platform_os
//
// Nastran OUTPUT2 files: a hexahedral block of about n elements (argv, default half a million
// and a million) written as an OUTPUT2 file of 4-byte words: GEOM1 with a grid entry per node,
// GEOM2 with a CHEXA entry per element, a displacement table (OUGV1, 8 words a node) and a
// stress table (OES1X1, 20 words an element), each data record split into pieces of 65,535
// words as Nastran writes them. Measured: the record reader reading every word of every block
// (requests of 65,536 words), and the results library's open walking the data blocks by name
// (the model blocks and tables passed over record by record), each with the kit's peak bytes.
// Times per million elements and bytes per element stay flat when the model grows. The
// machine's load averages are printed with each run; measure when the machine is otherwise
// idle. BENCH_KEEP=1 keeps the files.
// Usage: bench_kit_op2 [elements] [elements] ...
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/vdm_NASLibio.h"
#include "kit/system/vsy_Error.h"

namespace {

struct Writer
{
    std::FILE* f = nullptr;
    std::vector<std::int32_t> piece;

    void Record(const std::vector<std::int32_t>& words)
    {
        const std::int32_t bytes = static_cast<std::int32_t>(4 * words.size());
        std::fwrite(&bytes, 4, 1, f);
        std::fwrite(words.data(), 4, words.size(), f);
        std::fwrite(&bytes, 4, 1, f);
    }
    void Key(std::int32_t k) { Record({k}); }
    static std::int32_t Text(const char* four)
    {
        std::int32_t w = 0;
        std::memcpy(&w, four, 4);
        return w;
    }
    void Header(const char* name)
    {
        char padded[9] = "        ";
        std::memcpy(padded, name, std::strlen(name));
        Key(2);
        Record({Text(padded), Text(padded + 4)});
        Key(-1);
        Key(7);
        Record({101, 0, 0, 0, 0, 0, 0});
        Key(-2);
        Key(1);
        Record({0});
        Key(2);
        Record({Text(padded), Text(padded + 4)});
        Key(-3);
    }
    // A logical record of the given words, in pieces of at most 65,535 words.
    void Logical(const std::vector<std::int32_t>& words, int number)
    {
        Key(1);
        Record({0});
        for (std::size_t at = 0; at < words.size(); at += 65535) {
            const std::size_t n = std::min<std::size_t>(65535, words.size() - at);
            Key(static_cast<std::int32_t>(n));
            Record(std::vector<std::int32_t>(words.begin() + static_cast<std::ptrdiff_t>(at),
                                             words.begin() + static_cast<std::ptrdiff_t>(at + n)));
        }
        Key(number);
    }
    void End()
    {
        Key(1);
        Record({0});
        Key(0);
    }
};

float AsFloat(std::int32_t w)
{
    float f = 0;
    std::memcpy(&f, &w, 4);
    return f;
}

std::int32_t FloatWord(float v)
{
    std::int32_t w = 0;
    std::memcpy(&w, &v, 4);
    return w;
}

bool Write(const std::string& path, long long k, long long m)
{
    Writer w;
    w.f = std::fopen(path.c_str(), "wb");
    if (!w.f)
        return false;
    const long long nodes = (k + 1) * (k + 1) * (m + 1), elements = k * k * m;
    w.Key(3);
    w.Record({14, 12, 26});
    w.Key(7);
    w.Record({Writer::Text("NAST"), Writer::Text("RAN "), Writer::Text("FORT"), Writer::Text(" TAP"),
              Writer::Text("E ID"), Writer::Text(" COD"), Writer::Text("E - ")});
    w.Key(2);
    w.Record({Writer::Text("XXXX"), Writer::Text("XXXX")});
    w.Key(-1);
    w.Key(0);
    std::vector<std::int32_t> words;
    // GEOM1: GRID entries (id, cp, x, y, z, cd, ps, seid).
    w.Header("GEOM1");
    words = {4501, 45, 1};
    for (long long n = 1; n <= nodes; ++n) {
        const long long x = (n - 1) % (k + 1), y = ((n - 1) / (k + 1)) % (k + 1), z = (n - 1) / ((k + 1) * (k + 1));
        const std::int32_t entry[8] = {static_cast<std::int32_t>(n), 0, FloatWord(0.1f * x), FloatWord(0.1f * y),
                                       FloatWord(0.1f * z), 0, 0, 0};
        words.insert(words.end(), entry, entry + 8);
    }
    w.Logical(words, -4);
    w.End();
    // GEOM2: CHEXA entries (id, pid, 20 grids).
    w.Header("GEOM2");
    words = {7308, 73, 253};
    for (long long e = 1; e <= elements; ++e) {
        const long long x = (e - 1) % k, y = ((e - 1) / k) % k, z = (e - 1) / (k * k);
        const long long a = 1 + x + (k + 1) * (y + (k + 1) * z), sx = k + 1, sxy = sx * sx;
        std::int32_t entry[22] = {static_cast<std::int32_t>(e), 1};
        const long long c[8] = {a, a + 1, a + 1 + sx, a + sx, a + sxy, a + 1 + sxy, a + 1 + sx + sxy, a + sx + sxy};
        for (int q = 0; q < 8; ++q)
            entry[2 + q] = static_cast<std::int32_t>(c[q]);
        words.insert(words.end(), entry, entry + 22);
    }
    w.Logical(words, -4);
    w.End();
    // The tables: an identification record and the data record.
    const struct
    {
        const char* name;
        long long count;
        int per;
    } tables[] = {{"OUGV1", nodes, 8}, {"OES1X1", elements, 20}};
    for (const auto& t : tables) {
        w.Header(t.name);
        std::vector<std::int32_t> ident(146, 0);
        ident[0] = 1;
        ident[1] = 1;
        ident[9] = t.per;
        w.Logical(ident, -4);
        words.assign(static_cast<std::size_t>(t.count * t.per), FloatWord(1.5f));
        for (long long i = 0; i < t.count; ++i)
            words[static_cast<std::size_t>(i * t.per)] = static_cast<std::int32_t>(10 * (i + 1) + 1);
        w.Logical(words, -5);
        w.End();
    }
    w.Key(0);
    return std::fclose(w.f) == 0;
}

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

bool Run(long long n)
{
    const long long k = std::max(1LL, static_cast<long long>(std::cbrt(static_cast<double>(n))));
    const long long m = std::max(1LL, n / (k * k));
    const long long elements = k * k * m, nodes = (k + 1) * (k + 1) * (m + 1);
    char dir[] = "/tmp/bench_op2_XXXXXX";
    if (!mkdtemp(dir))
        return false;
    const std::string path = std::string(dir) + "/block.op2";
    const std::string load = BenchLoadText();
    if (!Write(path, k, m))
        return false;
    const double e = static_cast<double>(elements), mb = 1e6;

    // The record reader over every word.
    g_live = g_peak = 0;
    auto t0 = std::chrono::steady_clock::now();
    vdm_NASLibio* io = vdm_NASLibioBegin();
    int err = 0;
    vdm_NASLibioOpen(io, path.c_str(), &err);
    int date[3];
    char tapeid[29], label[9], text[16] = "";
    float version = 0;
    if (err == 0)
        vdm_NASLibioReadLabel(io, date, tapeid, label, &version, text, &err);
    std::vector<int> words(65536);
    long long total = 0;
    double sum = 0;
    int blocks = 0;
    for (; err == 0;) {
        char name[9];
        int trailer[7], header[4], recno = 0, end = 0;
        vdm_NASLibioReadHeader(io, name, trailer, header, &recno, &end);
        if (end)
            break;
        ++blocks;
        for (;;) {
            int nread = 0, status = 0, rerr = 0;
            vdm_NASLibioRead(io, words.data(), 65536, 0, &nread, &status, &rerr);
            total += nread;
            if (nread > 0)
                sum += AsFloat(words[static_cast<std::size_t>(nread - 1)]);
            if (rerr || status == 2) {
                err = rerr;
                break;
            }
        }
    }
    vdm_NASLibioClose(io);
    vsy_Free(io);
    const double readSeconds = Seconds(t0);
    const std::size_t readPeak = g_peak;

    // The library's open: the walk over the blocks.
    g_live = g_peak = 0;
    t0 = std::chrono::steady_clock::now();
    vdm_NASLib* lib = vdm_NASLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_NASLibDataFun(lib, df);
    vsy_ErrorSetHandler([](const char*, int, const char*) {});
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_NASLIB_OUTPUT2);
    const int openError = vdm_DataFunError(df);
    vsy_ErrorSetHandler(nullptr);
    const double openSeconds = Seconds(t0);
    const std::size_t openPeak = g_peak;
    vdm_DataFunClose(df);
    vdm_DataFunEnd(df);
    vdm_NASLibEnd(lib);

    std::printf("block = %lld elements, %lld nodes, file %.1f MB (load averages %s before, %s after)\n", elements,
                nodes, BenchFileBytes(path) / mb, load.c_str(), BenchLoadText().c_str());
    std::printf("  record reader: %d blocks, %lld words in %.2f s (%.2f s per million elements), kit peak %.1f MB"
                " (check %.0f)\n",
                blocks, total, readSeconds, readSeconds * 1e6 / e, readPeak / mb, sum);
    // The model blocks have no readers yet: the walk ends with "No nodes or elements defined".
    std::printf("  library open (walk over the blocks, error %d expected 8): %.2f s (%.2f s per million elements), "
                "kit peak %.1f MB (%.1f B/element)\n",
                openError, openSeconds, openSeconds * 1e6 / e, openPeak / mb, openPeak / e);
    std::fflush(stdout);
    BenchKeepOrRemove(dir);
    return err == 0;
}

} // namespace

int main(int argc, char** argv)
{
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty())
        sizes = {500000, 1000000};
    bool ok = true;
    for (long long n : sizes)
        ok = n > 0 && Run(n) && ok;
    return ok ? 0 : 1;
}
