// bench-deps: kit_nastran platform_os
//
// Nastran XDB databases: a hexahedral block of about n elements (argv, default half a million
// and a million) written as an XDB page file of 4-byte words and 1024-word pages: a GRID
// entity (a record of 8 words per node), a CHEX entity (22 words per element, records crossing
// pages), the internal grid ids, a displacement entity of every grid, grid point force
// positions and an applied load at every grid, a PSOLID and a MAT1. Measured: the page file
// reading every record of every entity, the results library's open building the model through
// the bulk-data builders, and the displacements and applied loads read back, each with the
// kit's peak bytes. Times per million elements and bytes per element stay flat when the
// model grows. The machine's load averages are printed with each run; measure when the
// machine is otherwise idle. BENCH_KEEP=1 keeps the files.
// Usage: bench_kit_xdb [elements] [elements] ...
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
#include "kit/formats/nastran/results/xdb/vdm_NASxdbio.h"
#include "kit/system/vsy_Error.h"

namespace {

const int kPage = 1024;

std::int32_t Text(const char* four)
{
    std::int32_t w = 0;
    std::memcpy(&w, four, 4);
    return w;
}

std::int32_t FloatWord(float v)
{
    std::int32_t w = 0;
    std::memcpy(&w, &v, 4);
    return w;
}

// Writes pages one after another; page numbers from 1.
struct Writer
{
    std::FILE* f = nullptr;
    int pages = 0;
    std::vector<std::int32_t> page = std::vector<std::int32_t>(kPage, 0);
    int at = 4, starts = 0;
    struct Entry
    {
        const char* name;
        int first, reclen, subcase;
    };
    std::vector<Entry> entries;

    void Flush(int link)
    {
        page[1] = link;
        page[3] = starts;
        std::fwrite(page.data(), 4, kPage, f);
        std::fill(page.begin(), page.end(), 0);
        ++pages;
        at = 4;
        starts = 0;
    }
    void Begin(const char* name, int reclen, int subcase = 0)
    {
        entries.push_back({name, pages + 1, reclen, subcase});
        at = 4;
        starts = 0;
    }
    void Record(const std::int32_t* words, int n)
    {
        if (at == kPage)
            Flush(pages + 2);
        ++starts;
        for (int k = 0; k < n; ++k) {
            if (at == kPage)
                Flush(pages + 2);
            page[static_cast<std::size_t>(at++)] = words[k];
        }
    }
    void End() { Flush(0); }
};

bool Write(const std::string& path, long long k, long long m)
{
    Writer w;
    w.f = std::fopen(path.c_str(), "wb");
    if (!w.f)
        return false;
    const long long nodes = (k + 1) * (k + 1) * (m + 1), elements = k * k * m;
    // Page 1, the header, is written last.
    std::vector<std::int32_t> header(kPage, 0);
    std::fwrite(header.data(), 4, kPage, w.f);
    w.pages = 1;
    w.Begin("GRID    ", 8);
    for (long long n = 1; n <= nodes; ++n) {
        const long long x = (n - 1) % (k + 1), y = ((n - 1) / (k + 1)) % (k + 1), z = (n - 1) / ((k + 1) * (k + 1));
        const std::int32_t r[8] = {static_cast<std::int32_t>(n), static_cast<std::int32_t>(n), FloatWord(0.1f * x),
                                   FloatWord(0.1f * y), FloatWord(0.1f * z), 0, 0, 0};
        w.Record(r, 8);
    }
    w.End();
    w.Begin("CHEX    ", 22);
    for (long long e = 1; e <= elements; ++e) {
        const long long x = (e - 1) % k, y = ((e - 1) / k) % k, z = (e - 1) / (k * k);
        const long long a = 1 + x + (k + 1) * (y + (k + 1) * z), sx = k + 1, sxy = sx * sx;
        std::int32_t r[22] = {static_cast<std::int32_t>(e), 1};
        const long long c[8] = {a, a + 1, a + 1 + sx, a + sx, a + sxy, a + 1 + sxy, a + 1 + sx + sxy, a + sx + sxy};
        for (int q = 0; q < 8; ++q)
            r[2 + q] = static_cast<std::int32_t>(c[q]);
        w.Record(r, 22);
    }
    w.End();
    // Internal grid ids (factor 10, grid points) and a displacement of every grid in subcase 1.
    w.Begin("EQEXING ", 2);
    const std::int32_t factor[2] = {0, 10};
    w.Record(factor, 2);
    for (long long n = 1; n <= nodes; ++n) {
        const std::int32_t r[2] = {static_cast<std::int32_t>(n), static_cast<std::int32_t>(10 * n + 1)};
        w.Record(r, 2);
    }
    w.End();
    w.Begin("DISPR   ", 7, 1);
    for (long long n = 1; n <= nodes; ++n) {
        const std::int32_t r[7] = {static_cast<std::int32_t>(n), FloatWord(0.001f * n), 0, 0, 0, 0, 0};
        w.Record(r, 7);
    }
    w.End();
    // Grid point forces: a position key of every grid (the grid's id), then an applied load at
    // every grid (one-word keys: the position key, no next position, code -1).
    w.Begin("GPFP    ", 2, 1);
    w.Record(factor, 2);
    for (long long n = 1; n <= nodes; ++n) {
        const std::int32_t r[2] = {static_cast<std::int32_t>(10 * n + 1), static_cast<std::int32_t>(n)};
        w.Record(r, 2);
    }
    w.End();
    w.Begin("GPFV    ", 9, 1);
    for (long long n = 1; n <= nodes; ++n) {
        const std::int32_t r[9] = {static_cast<std::int32_t>(n), 0, -1, FloatWord(0.5f), 0, 0, 0, 0, 0};
        w.Record(r, 9);
    }
    w.End();
    w.Begin("PSOLID  ", 3);
    const std::int32_t psolid[3] = {1, 1, 0};
    w.Record(psolid, 3);
    w.End();
    w.Begin("MAT1    ", 12);
    const std::int32_t mat1[12] = {1, FloatWord(2.1e5f), 0, FloatWord(0.3f)};
    w.Record(mat1, 12);
    w.End();
    // The directory.
    const int dir = w.pages + 1;
    std::vector<std::int32_t> d(kPage, 0);
    d[3] = static_cast<std::int32_t>(w.entries.size());
    for (std::size_t i = 0; i < w.entries.size(); ++i) {
        std::int32_t* e = &d[4 + 24 * i];
        e[0] = Text(w.entries[i].name);
        e[1] = Text(w.entries[i].name + 4);
        e[5] = w.entries[i].subcase;
        e[13] = 1;
        e[14] = e[15] = w.entries[i].first;
        e[16] = w.entries[i].reclen;
        e[17] = 1;
    }
    std::fwrite(d.data(), 4, kPage, w.f);
    header[0] = kPage;
    header[1] = 16777215;
    header[8] = dir;
    header[13] = 20121;
    std::fseek(w.f, 0, SEEK_SET);
    std::fwrite(header.data(), 4, kPage, w.f);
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
    char dir[] = "/tmp/bench_xdb_XXXXXX";
    if (!mkdtemp(dir))
        return false;
    const std::string path = std::string(dir) + "/block.xdb";
    const std::string load = BenchLoadText();
    if (!Write(path, k, m))
        return false;
    if (BenchGenerateOnly()) {
        BenchGenerated(elements, path);
        return true;
    }
    const double e = static_cast<double>(elements), mb = 1e6;

    // The page file over every record.
    g_live = g_peak = 0;
    auto t0 = std::chrono::steady_clock::now();
    vdm_NASxdbio* io = vdm_NASxdbioBegin();
    char version[16];
    int status = 1;
    vdm_NASxdbioOpen(io, path.c_str(), version, &status);
    long long records = 0, check = 0;
    if (status == 0 && vdm_NASxdbioFirstEntry(io) == 0) {
        for (;;) {
            char name[9];
            int st = 0, keylen = 0;
            vdm_NASxdbioNextEntry(io, name, &st);
            if (st != 1 || vdm_NASxdbioOpenData(io, &keylen) != 0)
                break;
            for (;;) {
                int rs = 0, id = 0;
                vdm_NASxdbioNextRecord(io, &rs);
                if (rs != 1)
                    break;
                vdm_NASxdbioRecordInts(io, 1, 1, &id);
                check += id;
                ++records;
            }
        }
    }
    vdm_NASxdbioEnd(io);
    const double readSeconds = Seconds(t0);
    const std::size_t readPeak = g_peak;

    // The library's open: the model through the builders.
    g_live = g_peak = 0;
    t0 = std::chrono::steady_clock::now();
    vdm_NASLib* lib = vdm_NASLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_NASLibDataFun(lib, df);
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_NASLIB_XDB);
    const int openError = vdm_DataFunError(df);
    const double openSeconds = Seconds(t0);
    const std::size_t openPeak = g_peak;
    const int built = lib->numelems;
    // The displacements of every grid read back.
    g_live = g_peak = 0;
    t0 = std::chrono::steady_clock::now();
    double sum = 0.0;
    int readError = -1;
    for (int k = 0; openError == 0 && k < lib->numdatasets; ++k) {
        char dsname[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(df, k, dsname, &length, &rows, &columns, &type);
        if (std::strncmp(dsname, "D.N", 3) != 0 && std::strncmp(dsname, "XF.[GPF].N", 10) != 0)
            continue;
        std::vector<float> values(static_cast<std::size_t>(length));
        vdm_DataFunReadDataset(df, k, values.data());
        readError = vdm_DataFunError(df);
        for (std::size_t i = 0; i < values.size(); i += 6)
            sum += values[i];
    }
    const double dispSeconds = Seconds(t0);
    const std::size_t dispPeak = g_peak;
    vdm_DataFunClose(df);
    vdm_DataFunEnd(df);
    vdm_NASLibEnd(lib);

    std::printf("block = %lld elements, %lld nodes, file %.1f MB (load averages %s before, %s after)\n", elements,
                nodes, BenchFileBytes(path) / mb, load.c_str(), BenchLoadText().c_str());
    std::printf("  page file: %lld records in %.2f s (%.2f s per million elements), kit peak %.1f MB (check %lld)\n",
                records, readSeconds, readSeconds * 1e6 / e, readPeak / mb, check);
    std::printf("  library open (error %d, %d elements): %.2f s (%.2f s per million elements), kit peak %.1f MB"
                " (%.1f B/element)\n",
                openError, built, openSeconds, openSeconds * 1e6 / e, openPeak / mb, openPeak / e);
    std::printf("  displacements and applied loads read (error %d, sum %.1f): %.2f s (%.2f s per million nodes), kit peak %.1f MB\n",
                readError, sum, dispSeconds, dispSeconds * 1e6 / static_cast<double>(nodes), dispPeak / mb);
    std::fflush(stdout);
    BenchKeepOrRemove(dir);
    return status == 0 && openError == 0 && readError == 0;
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
