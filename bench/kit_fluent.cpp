// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_fluent
// bench-entry: the converter's entry is compiled in as quendorMain
//
// A generated Fluent case through the Fluent library and through the converter
// (bench/BenchDeck.h): a block of k x k x m hexahedral cells (about n cells, n = argv[1],
// default a million) written as the solver writes a binary case: double-precision nodes
// (3010), a homogeneous hexahedral cell zone (2012), the interior and the wall faces of four
// nodes with their cells (2013), and the zones' sections. The library reads the file twice,
// assembles every cell from its faces and builds the sets. Then a data file of the block's
// results is appended to the case, as the solver writes one: pressure, the three velocity
// components and density of every cell, pressure and wall shear of the wall faces and the
// pressure of the interior faces (binary double precision, 3300), read through the library
// (the append lists them, every result is read) and converted with "-append". Each size (n/2
// and n, or the sizes given) is run in child processes of its own.
// Usage: bench_kit_fluent [cells ...]
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchDeck.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/fluent/vdm_FLUENTLib.h"

namespace {

// Faces of four nodes whose right-hand normal points into c0, then c0 and c1, as written.
struct Faces
{
    std::vector<std::int32_t> words;
    long long count = 0;
};

// The faces normal to `axis` (0 x, 1 y, 2 z) at plane s: between the cells s - 1 and s along
// the axis, or on the boundary (c0 the cell inside).
void Plane(const BenchBlock& b, int axis, long long s, Faces& interior, Faces& wall)
{
    const long long size[3] = {b.k, b.k, b.m};
    const int a = (axis + 1) % 3, c = (axis + 2) % 3;
    for (long long v = 0; v < size[c]; ++v)
        for (long long u = 0; u < size[a]; ++u) {
            long long ijk[3];
            auto node = [&](long long du, long long dv) {
                ijk[axis] = s, ijk[a] = u + du, ijk[c] = v + dv;
                return static_cast<std::int32_t>(b.node(ijk[0], ijk[1], ijk[2]));
            };
            auto cell = [&](long long t) {
                ijk[axis] = t, ijk[a] = u, ijk[c] = v;
                return static_cast<std::int32_t>(1 + ijk[0] + b.k * (ijk[1] + b.k * ijk[2]));
            };
            // Counter-clockwise in (u, v): the normal along +axis, into the cell above.
            const std::int32_t n00 = node(0, 0), n10 = node(1, 0), n11 = node(1, 1), n01 = node(0, 1);
            Faces& f = s == 0 || s == size[axis] ? wall : interior;
            if (s == size[axis])
                f.words.insert(f.words.end(), {n00, n01, n11, n10, cell(s - 1), 0});
            else
                f.words.insert(f.words.end(), {n00, n10, n11, n01, cell(s), s > 0 ? cell(s - 1) : 0});
            ++f.count;
        }
}

bool WriteCase(const std::string& path, const BenchBlock& b)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    Faces interior, wall;
    const long long size[3] = {b.k, b.k, b.m};
    for (int axis = 0; axis < 3; ++axis)
        for (long long s = 0; s <= size[axis]; ++s)
            Plane(b, axis, s, interior, wall);
    const long long faces = interior.count + wall.count;
    std::fprintf(f, "(0 \"fluent23.2.0  bench_kit_fluent\")\n(0 \"Machine Config:\")\n"
                    "(4 (60 0 0 1 2 4 4 4 8 4 8 4))\n(0 \"Dimensions:\")\n(2 3)\n");
    std::fprintf(f, "(12 (0 1 %llx 0))\n(13 (0 1 %llx 0))\n(10 (0 1 %llx 0 3))\n", b.elements(), faces, b.nodes());
    std::fprintf(f, "(2012 (1 1 %llx 1 4)\nEnd of Binary Section   2012)\n\n", b.elements());
    std::fprintf(f, "(2013 (2 1 %llx 2 4)\n(", interior.count);
    std::fwrite(interior.words.data(), 4, interior.words.size(), f);
    std::fprintf(f, ")\nEnd of Binary Section   2013)\n\n(2013 (3 %llx %llx 3 4)\n(", interior.count + 1, faces);
    std::fwrite(wall.words.data(), 4, wall.words.size(), f);
    std::fprintf(f, ")\nEnd of Binary Section   2013)\n\n(3010 (1 1 %llx 1 3)\n(", b.nodes());
    std::vector<double> x;
    for (long long z = 0; z <= b.m; ++z) {
        x.clear();
        for (long long y = 0; y <= b.k; ++y)
            for (long long i = 0; i <= b.k; ++i)
                x.insert(x.end(), {0.01 * i, 0.01 * y, 0.01 * z});
        std::fwrite(x.data(), 8, x.size(), f);
    }
    std::fprintf(f, ")\nEnd of Binary Section   3010)\n\n");
    std::fprintf(f, "(39 (1 fluid block 1)(\n (material . air)\n))\n(39 (2 interior interior-block 1)())\n"
                    "(39 (3 wall walls 1)())\n");
    return std::fclose(f) == 0;
}

// One data-field section of n values per entity for the entities first .. last.
void DataSection(std::FILE* f, int field, int zone, int size, long long first, long long last, double base)
{
    std::fprintf(f, "(0 \"field %d, zone %d\")\n(3300 (%d %d %d 0 1 %lld %lld)\n(", field, zone, field, zone, size, first,
                 last);
    std::vector<double> v;
    const long long n = (last - first + 1) * size;
    for (long long i = 0; i < n; ++i) {
        v.push_back(base + 1e-3 * static_cast<double>(i % 1000));
        if (v.size() == 65536 || i == n - 1) {
            std::fwrite(v.data(), 8, v.size(), f);
            v.clear();
        }
    }
    std::fprintf(f, ")\nEnd of Binary Section   3300)\n");
}

bool WriteData(const std::string& path, const BenchBlock& b)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const long long k = b.k, m = b.m;
    const long long interior = (k - 1) * k * m * 2 + k * k * (m - 1), wall = 2 * (k * k + 2 * k * m);
    std::fprintf(f, "(0 \"fluent23.2.0  bench_kit_fluent data\")\n(4 (60 0 0 1 2 4 4 4 8 4 8 4))\n"
                    "(33 (%lld %lld %lld))\n(37 (\n(flow-time 0.5)\n(time-step 1)\n))\n",
                 b.elements(), interior + wall, b.nodes());
    DataSection(f, 1, 1, 1, 1, b.elements(), 1e5);
    DataSection(f, 1, 2, 1, 1, interior, 1e5);
    DataSection(f, 1, 3, 1, interior + 1, interior + wall, 1e5);
    for (int field : {111, 112, 113})
        DataSection(f, field, 1, 1, 1, b.elements(), field);
    DataSection(f, 19, 3, 3, interior + 1, interior + wall, 0);
    DataSection(f, 101, 1, 1, 1, b.elements(), 1.2);
    return std::fclose(f) == 0;
}

// What a child of the appended data reports.
struct DataFigures
{
    int ok = 0;
    double appendSeconds = 0;
    double readSeconds = 0;
    int results = 0;
    int exitCode = -1;
    double convertSeconds = 0;
};

// The case opened, the data file appended and every result of it read.
DataFigures ReadData(const std::string& input, const std::string& data)
{
    using Clock = std::chrono::steady_clock;
    DataFigures f;
    vdm_FLUENTLibPlexRegister();
    vdm_FLUENTLib* lib = vdm_FLUENTLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_FLUENTLibDataFun(lib, df);
    vdm_DataFunOpen(df, 0, input.c_str(), VDM_FLUENTLIB_TYPE);
    int own = 0, all = 0;
    vdm_DataFunGetNumDatasets(df, &own);
    const auto t0 = Clock::now();
    vdm_DataFunAppend(df, data.c_str(), VDM_FLUENTLIB_TYPE);
    f.appendSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    f.ok = vdm_DataFunError(df) == 0;
    vdm_DataFunGetNumDatasets(df, &all);
    const auto t1 = Clock::now();
    std::vector<double> buffer;
    for (int i = own; i < all && f.ok; ++i) {
        char name[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(df, i, name, &length, &rows, &columns, &type);
        buffer.resize(static_cast<std::size_t>(length) + 1);
        vdm_DataFunReadDataset(df, i, buffer.data());
        f.ok = vdm_DataFunError(df) == 0;
        ++f.results;
    }
    f.readSeconds = std::chrono::duration<double>(Clock::now() - t1).count();
    vdm_DataFunClose(df);
    vdm_DataFunEnd(df);
    vdm_FLUENTLibEnd(lib);
    return f;
}

DataFigures ConvertData(const std::string& dir, const std::string& input, const std::string& data)
{
    DataFigures f;
    const int log = open((dir + "/convert-data.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::fflush(stdout);
    dup2(log, 1);
    close(log);
    std::string args[] = {"Quendor", input, "-append", data, "-out", dir + "/data.qelm"};
    char* argv[] = {&args[0][0], &args[1][0], &args[2][0], &args[3][0], &args[4][0], &args[5][0], nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    f.exitCode = quendorMain(6, argv);
    f.convertSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::fflush(stdout);
    return f;
}

bool MeasureData(const std::string& dir, const std::string& input, const BenchBlock& b)
{
    const std::string data = dir + "/block.dat";
    if (!WriteData(data, b))
        return false;
    if (BenchGenerateOnly()) {
        BenchGenerated(b.elements(), input, "-append " + data);
        return true;
    }
    DataFigures read, converted;
    rusage readUsage {}, convUsage {};
    const bool readOk = BenchInChild([&] { return ReadData(input, data); }, read, readUsage) && read.ok;
    const bool convOk = BenchInChild([&] { return ConvertData(dir, input, data); }, converted, convUsage) &&
                        converted.exitCode == 0;
    const double perMillion = 1e6 / static_cast<double>(b.elements());
    std::printf("  appended data file %.1f MB (load averages %s)\n", BenchFileBytes(data) / 1e6,
                BenchLoadText().c_str());
    if (readOk)
        std::printf("  results: append %.2f s, %d results read in %.2f s (%.2f s per million cells), process peak "
                    "%.1f MB\n",
                    read.appendSeconds, read.results, read.readSeconds, read.readSeconds * perMillion,
                    readUsage.ru_maxrss * 1024.0 / 1e6);
    else
        std::printf("  reading the results FAILED\n");
    if (convOk)
        std::printf("  conversion with the data: %.2f s (%.2f s per million cells), .qelm %.1f MB, process peak "
                    "%.1f MB (%.0f B/cell)\n",
                    converted.convertSeconds, converted.convertSeconds * perMillion,
                    BenchFileBytes(dir + "/data.qelm") / 1e6, convUsage.ru_maxrss * 1024.0 / 1e6,
                    convUsage.ru_maxrss * 1024.0 / static_cast<double>(b.elements()));
    else
        std::printf("  conversion with the data FAILED (exit code %d)\n", converted.exitCode);
    std::fflush(stdout);
    return readOk && convOk;
}

const BenchDeckLibrary kLibrary = {
    "Fluent library",
    []() -> void* { return vdm_FLUENTLibBegin(); },
    [](void* library, vdm_DataFun* df) { vdm_FLUENTLibDataFun(static_cast<vdm_FLUENTLib*>(library), df); },
    [](void* library) { vdm_FLUENTLibEnd(static_cast<vdm_FLUENTLib*>(library)); },
    VDM_FLUENTLIB_TYPE,
};

} // namespace

int main(int argc, char** argv)
{
    const std::vector<long long> sizes = BenchDeckSizes(argc, argv);
    if (sizes.empty())
        return 2;
    bool ok = true;
    for (long long n : sizes) {
        const BenchBlock b = BenchBlock::around(n);
        const std::string dir = BenchDeckFolder("bench_kit_fluent"), input = dir + "/block.cas";
        if (dir.empty() || !WriteCase(input, b))
            return 1;
        char label[128];
        std::snprintf(label, sizeof label, "binary case %lldx%lldx%lld", b.k, b.k, b.m);
        ok = BenchDeckMeasure(kLibrary, dir, input, label, b.elements(), b.nodes()) && ok;
        // The case again, in a folder of its own, with its data file.
        const std::string data = BenchDeckFolder("bench_kit_fluent"), withData = data + "/block.cas";
        if (data.empty() || !WriteCase(withData, b))
            return 1;
        ok = MeasureData(data, withData, b) && ok;
        BenchKeepOrRemove(data);
    }
    return ok ? 0 : 1;
}
