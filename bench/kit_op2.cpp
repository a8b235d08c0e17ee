// bench-deps: kit_nastran platform_os
//
// Nastran OUTPUT2 files: a plate of about n quadrilaterals (argv, default half a million and a
// million) written as an OUTPUT2 file of 4-byte words: GEOM1 with a grid entry per node,
// GEOM2 with a CQUAD4 entry per element, a static displacement table (OUGV1, 8 words a node)
// and a static QUAD4 stress table (OES1X1, 17 words an element, two fibres), each data record
// split into pieces of 65,535 words as Nastran writes them. Measured: the record reader reading
// every word of every block (requests of 65,536 words); the results library's open (model
// blocks read, tables scanned into their datasets); reading the element stresses whole (one
// tensor per fibre and element) and by columns (every tenth element in one selection), each with
// the kit's peak bytes. Times per million elements and bytes per element stay flat when the
// model grows. The machine's load averages are printed with each run; measure when the machine
// is otherwise idle. BENCH_KEEP=1 keeps the files.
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
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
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

bool Write(const std::string& path, long long k)
{
    Writer w;
    w.f = std::fopen(path.c_str(), "wb");
    if (!w.f)
        return false;
    const long long nodes = (k + 1) * (k + 1), elements = k * k;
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
        const long long x = (n - 1) % (k + 1), y = (n - 1) / (k + 1);
        const std::int32_t entry[8] = {static_cast<std::int32_t>(n), 0, FloatWord(0.1f * x), FloatWord(0.1f * y),
                                       0, 0, 0, 0};
        words.insert(words.end(), entry, entry + 8);
    }
    w.Logical(words, -4);
    w.End();
    // GEOM2: CQUAD4 entries (id, pid, 4 grids, theta, offset, 2 blanks, 4 thicknesses, flag).
    w.Header("GEOM2");
    words = {2958, 51, 177};
    for (long long e = 1; e <= elements; ++e) {
        const long long x = (e - 1) % k, y = (e - 1) / k;
        const long long a = 1 + x + (k + 1) * y;
        const std::int32_t entry[15] = {static_cast<std::int32_t>(e),
                                        1,
                                        static_cast<std::int32_t>(a),
                                        static_cast<std::int32_t>(a + 1),
                                        static_cast<std::int32_t>(a + k + 2),
                                        static_cast<std::int32_t>(a + k + 1),
                                        0,
                                        0,
                                        0,
                                        0,
                                        FloatWord(1.0f),
                                        FloatWord(1.0f),
                                        FloatWord(1.0f),
                                        FloatWord(1.0f),
                                        -1};
        words.insert(words.end(), entry, entry + 15);
    }
    w.Logical(words, -4);
    w.End();
    // The tables of one static subcase: an identification record and the data record.
    const struct
    {
        const char* name;
        long long count;
        int per, tablecode, type;
    } tables[] = {{"OUGV1", nodes, 8, 1, 0}, {"OES1X1", elements, 17, 5, 33}};
    for (const auto& t : tables) {
        w.Header(t.name);
        std::vector<std::int32_t> ident(146, 0);
        ident[0] = 11;
        ident[1] = t.tablecode;
        ident[2] = t.type;
        ident[3] = 1;
        ident[8] = 1;
        ident[9] = t.per;
        ident[10] = 1;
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
    const long long k = std::max(1LL, static_cast<long long>(std::sqrt(static_cast<double>(n))));
    const long long elements = k * k, nodes = (k + 1) * (k + 1);
    char dir[] = "/tmp/bench_op2_XXXXXX";
    if (!mkdtemp(dir))
        return false;
    const std::string path = std::string(dir) + "/block.op2";
    const std::string load = BenchLoadText();
    if (!Write(path, k))
        return false;
    if (BenchGenerateOnly()) {
        BenchGenerated(elements, path);
        return true;
    }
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

    // The library's open: model blocks read, tables scanned.
    g_live = g_peak = 0;
    t0 = std::chrono::steady_clock::now();
    vdm_NASLib* lib = vdm_NASLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_NASLibDataFun(lib, df);
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_NASLIB_OUTPUT2);
    const int openError = vdm_DataFunError(df);
    const double openSeconds = Seconds(t0);
    const std::size_t openPeak = g_peak;

    // The element stresses (one tensor per fibre) whole, then by columns.
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(df, &library);
    int indices[2] = {-1, -1}, count = 0;
    vdm_LibrarySearch(library, "S.E:1:1", 2, indices, &count);
    const int stress = count == 1 ? indices[0] : -1;
    std::vector<float> values(static_cast<std::size_t>(elements) * 12);
    g_live = g_peak = 0;
    t0 = std::chrono::steady_clock::now();
    if (stress >= 0)
        vdm_DataFunReadDataset(df, stress, values.data());
    const int wholeError = vdm_DataFunError(df);
    const double wholeSeconds = Seconds(t0);
    const std::size_t wholePeak = g_peak;
    double check = 0;
    for (std::size_t i = 0; i < values.size(); i += 4099)
        check += values[i];
    // Every tenth element in one selective read.
    const int step = 10;
    const int chunk = static_cast<int>((elements + step - 1) / step);
    std::vector<int> cols(static_cast<std::size_t>(chunk));
    std::vector<std::int64_t> offsets(static_cast<std::size_t>(chunk) + 1);
    std::vector<float> part(static_cast<std::size_t>(chunk) * 12);
    for (int i = 0; i < chunk; ++i)
        cols[static_cast<std::size_t>(i)] = 1 + step * i;
    g_live = g_peak = 0;
    t0 = std::chrono::steady_clock::now();
    int colsError = 0;
    if (stress >= 0) {
        vdm_DataFunReadDatasetCols(df, stress, chunk, cols.data(), part.data(), offsets.data());
        colsError = vdm_DataFunError(df);
        check += part[0];
    }
    const double colsSeconds = Seconds(t0);
    const std::size_t colsPeak = g_peak;
    vdm_DataFunClose(df);
    vdm_DataFunEnd(df);
    vdm_NASLibEnd(lib);

    std::printf("block = %lld elements, %lld nodes, file %.1f MB (load averages %s before, %s after)\n", elements,
                nodes, BenchFileBytes(path) / mb, load.c_str(), BenchLoadText().c_str());
    std::printf("  record reader: %d blocks, %lld words in %.2f s (%.2f s per million elements), kit peak %.1f MB"
                " (check %.0f)\n",
                blocks, total, readSeconds, readSeconds * 1e6 / e, readPeak / mb, sum);
    std::printf("  library open (model and table scan, error %d): %.2f s (%.2f s per million elements), "
                "kit peak %.1f MB (%.1f B/element)\n",
                openError, openSeconds, openSeconds * 1e6 / e, openPeak / mb, openPeak / e);
    std::printf("  stresses read whole (error %d): %.2f s (%.2f s per million elements), kit peak %.1f MB\n",
                wholeError, wholeSeconds, wholeSeconds * 1e6 / e, wholePeak / mb);
    std::printf("  stresses read by columns (%d elements, error %d): %.2f s (%.2f s per million elements), kit peak %.1f MB"
                " (check %.0f)\n",
                chunk, colsError, colsSeconds, colsSeconds * 1e6 / e, colsPeak / mb, check);
    std::fflush(stdout);
    BenchKeepOrRemove(dir);
    return err == 0 && openError == 0 && wholeError == 0 && colsError == 0;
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
