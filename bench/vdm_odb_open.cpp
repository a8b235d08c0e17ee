// bench-deps: vdm
// The output-database bridge's open on generated output-database fixtures of a hexahedral block
// (n = argv[1] cells, default a million, and n / 10): two instances of the half block, so that
// every node and element goes through the per-part label lookups, each with an element set of
// all its cells under a section assignment, a node set of its bottom layer and a surface of its
// top faces, which grow with the block; and one temperature-dependent material, one composite
// shell section and one beam section per thousand cells; a step of three frames with a stress at
// the first instance's centroids and a displacement of the second instance's nodes (partial
// outputs: groups and index datasets), and history outputs at a thousand nodes. The API stand-in
// reads the fixture first (its own cost, reported apart); the library's open then builds the
// mesh, the sets, the model datasets and the result directory from the open database, and every
// dataset is read once. Then the stress of the first frame (a value at each centroid of the
// first instance, half the cells) is read whole, and by columns: every second element of the
// first instance, once making the column sets and once reusing them. The time per element
// should stay flat from n / 10 to n, and the kit's memory grow in proportion.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/system/vsy_Error.h"
#include "platform/odbapi/odbApi.h"
#include "vdm/vdmodb.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Two instances of a block of k x k x m cells each (2 k k m close to n).
long long WriteFixture(const std::string& path, long long n)
{
    const long long k = static_cast<long long>(std::cbrt(static_cast<double>(n / 2)));
    const long long m = n / 2 / (k * k);
    const long long nx = k + 1, ny = k + 1, nz = m + 1;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::exit(1);
    std::fprintf(f, "QUENDOR-ODB-FIXTURE 1\ndatabase title=\"block\" version=\"Abaqus/Standard release 1\"\n"
                    "section-category \"solid\" \"C3D8R\"\n");
    // Materials and sections, one of each per thousand cells: temperature tables (curves),
    // composites and beam profiles besides the assigned solid section.
    std::fprintf(f, "material \"STEEL\"\nelastic type=ISOTROPIC rows=1\n210000 0.3\n"
                    "section \"Steel\" kind=HomogeneousSolid material=\"STEEL\"\n"
                    "profile \"I\" kind=I l=0.5 h=1 b1=0.5 b2=0.5 t1=0.1 t2=0.1 t3=0.1\n");
    for (long long i = 1; i <= n / 1000; ++i) {
        std::fprintf(f, "material \"M%lld\"\nelastic type=ISOTROPIC rows=3 temperature=yes\n"
                        "210000 0.3 20  200000 0.3 200  190000 0.3 400\n"
                        "conductivity type=ORTHOTROPIC rows=1\n40 45 50\ndensity rows=1\n7.85e-9\n",
                     i);
        std::fprintf(f, "section \"C%lld\" kind=CompositeShell layers=2 symmetric=yes\n"
                        "0.1 3 \"M%lld\" 0  0.2 3 \"STEEL\" 45\n"
                        "section \"B%lld\" kind=Beam profile=\"I\" material=\"M%lld\" points=1 0.5 0.5\n",
                     i, i, i, i);
    }
    long long cells = 0;
    for (int instance = 1; instance <= 2; ++instance) {
        std::fprintf(f, "instance \"BLOCK-1-%d\"\nnodes %lld\n", instance, nx * ny * nz);
        long long id = 0;
        for (long long z = 0; z < nz; ++z)
            for (long long y = 0; y < ny; ++y)
                for (long long x = 0; x < nx; ++x)
                    std::fprintf(f, "%lld %.4f %.4f %.4f\n", ++id, 0.1 * x + 10.0 * instance, 0.1 * y, 0.25 * z);
        std::fprintf(f, "elements %lld type=C3D8R geometry=16 nodes=8 category=\"solid\"\n", k * k * m);
        long long e = 0;
        for (long long z = 0; z < m; ++z)
            for (long long y = 0; y < k; ++y)
                for (long long x = 0; x < k; ++x) {
                    const long long a = 1 + x + nx * (y + ny * z);
                    const long long b = a + nx * ny;
                    std::fprintf(f, "%lld %lld %lld %lld %lld %lld %lld %lld %lld\n", ++e, a, a + 1, a + 1 + nx,
                                 a + nx, b, b + 1, b + 1 + nx, b + nx);
                }
        cells += e;
        // Every cell in one set with a section; the bottom nodes; the faces of the top cells.
        std::fprintf(f, "element-set \"ALL\" %lld\n", e);
        for (long long c = 1; c <= e; ++c)
            std::fprintf(f, "%lld\n", c);
        std::fprintf(f, "section-assignment \"ALL\" section=\"Section-Steel\"\nnode-set \"BOTTOM\" %lld\n", nx * ny);
        for (long long c = 1; c <= nx * ny; ++c)
            std::fprintf(f, "%lld\n", c);
        std::fprintf(f, "surface \"TOP\" %lld\n", k * k);
        for (long long c = e - k * k + 1; c <= e; ++c)
            std::fprintf(f, "%lld 12\n", c);
    }
    // Results: three frames of a stress at the centroids of the first instance's cells (a
    // partial field: an element group, an index dataset) and a displacement of the second
    // instance's nodes, and history outputs at a thousand nodes.
    const long long half = k * k * m;
    std::fprintf(f, "step \"Step-1\" procedure=\"*STATIC\"\n");
    for (int frame = 1; frame <= 3; ++frame) {
        std::fprintf(f, "frame description=\"Increment %d\" value=%d increment=%d\n", frame, frame, frame);
        std::fprintf(f, "field \"S\" type=SCALAR\nlocation position=CENTROID\n"
                        "block position=CENTROID instance=\"BLOCK-1-1\" values=%lld width=1 elements=%lld\n"
                        "element-labels\n",
                     half, half);
        for (long long c = 1; c <= half; ++c)
            std::fprintf(f, "%lld\n", c);
        std::fprintf(f, "data\n");
        for (long long c = 1; c <= half; ++c)
            std::fprintf(f, "%lld\n", c % 97);
        std::fprintf(f, "field \"U\" type=VECTOR\nlocation position=NODAL\n"
                        "block position=NODAL instance=\"BLOCK-1-2\" values=%lld width=3\nnode-labels\n",
                     nx * ny * nz);
        for (long long c = 1; c <= nx * ny * nz; ++c)
            std::fprintf(f, "%lld\n", c);
        std::fprintf(f, "data\n");
        for (long long c = 1; c <= nx * ny * nz; ++c)
            std::fprintf(f, "0 0 %lld\n", c % 13);
    }
    for (long long node = 1; node <= 1000 && node <= nx * ny * nz; ++node) {
        std::fprintf(f, "history-region \"N%lld\" position=NODAL instance=\"BLOCK-1-1\" node=%lld\n"
                        "history-output \"U1\" points=10",
                     node, node);
        for (int t = 0; t < 10; ++t)
            std::fprintf(f, " %d %lld", t, node + t);
        std::fprintf(f, "\n");
    }
    std::fclose(f);
    return cells;
}

void Run(const std::string& folder, long long n)
{
    const std::string path = folder + "/block.odb";
    const long long cells = WriteFixture(path, n);
    const double bytes = static_cast<double>(std::filesystem::file_size(path));

    // The stand-in reads the fixture; the library's open then finds it open.
    auto t0 = Clock::now();
    openOdb(odb_String(path.c_str()));
    const double api = Seconds(t0);

    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    vdm_ABALib* lib = vdm_ABALibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_ABALibDataFun(lib, df);
    t0 = Clock::now();
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_ABALIB_ODB);
    const double open = Seconds(t0);
    if (vdm_DataFunError(df) != 0)
        std::exit(1);
    int nodes = 0, elements = 0;
    vdm_DataFunGetNumEntities(df, 1, &nodes);
    vdm_DataFunGetNumEntities(df, 4, &elements);
    const std::size_t peak = g_peak;
    // Every dataset once, into one buffer of the largest.
    int count = 0;
    vdm_DataFunGetNumDatasets(df, &count);
    std::vector<double> buffer;
    int stress = -1;
    t0 = Clock::now();
    for (int i = 0; i < count; ++i) {
        char name[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(df, i, name, &length, &rows, &columns, &type);
        if (stress < 0 && std::strncmp(name, "S", 1) == 0 && std::strchr(name, '.') == name + 1 &&
            std::strcmp(std::strrchr(name, ':'), ":1") == 0)
            stress = i;
        // Two reals per value hold the widest data type.
        if (buffer.size() < 2 * static_cast<std::size_t>(length) + 1)
            buffer.resize(2 * static_cast<std::size_t>(length) + 1);
        vdm_DataFunReadDataset(df, i, buffer.data());
        if (vdm_DataFunError(df) != 0)
            std::exit(1);
    }
    const double read = Seconds(t0);
    if (stress < 0)
        std::exit(1);
    // The stress whole, and by columns.
    t0 = Clock::now();
    vdm_DataFunReadDataset(df, stress, buffer.data());
    const double whole = Seconds(t0);
    std::vector<int> cols;
    for (int e = 1; e <= elements / 2; e += 2)
        cols.push_back(e);
    std::vector<std::int64_t> offsets(cols.size() + 1);
    t0 = Clock::now();
    vdm_DataFunReadDatasetCols(df, stress, static_cast<int>(cols.size()), cols.data(), buffer.data(), offsets.data());
    const double columnsNew = Seconds(t0);
    t0 = Clock::now();
    vdm_DataFunReadDatasetCols(df, stress, static_cast<int>(cols.size()), cols.data(), buffer.data(), offsets.data());
    const double columnsAgain = Seconds(t0);
    if (vdm_DataFunError(df) != 0 || offsets[0] != 0 || offsets[cols.size()] <= 0)
        std::exit(1);
    t0 = Clock::now();
    vdm_DataFunClose(df);
    const double close = Seconds(t0);
    vdm_DataFunEnd(df);
    vdm_ABALibEnd(lib);
    vsy_MemorySetHooks(nullptr, nullptr, nullptr);
    std::printf("%9d nodes %9d elements (%lld cells)  %6.1f MB  API read %6.2f s  bridge open %6.2f s "
                "(%5.0f ns/element)  %d datasets read %5.2f s  stress whole %5.3f s, %zu columns %5.3f s (sets made) "
                "%5.3f s (sets reused)  close %5.3f s  kit peak %zu MB\n",
                nodes, elements, cells, bytes / 1e6, api, open, 1e9 * open / static_cast<double>(elements), count,
                read, whole, cols.size(), columnsNew, columnsAgain, close, peak >> 20);
    std::filesystem::remove(path);
}

} // namespace

int main(int argc, char** argv)
{
    const long long n = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const std::string folder = (std::filesystem::temp_directory_path() / "quendor_bench_vdm_odb").string();
    std::filesystem::create_directories(folder);
    vdm_odbInstall();
    odb_initializeAPI();
    Run(folder, n / 10);
    Run(folder, n);
    std::filesystem::remove_all(folder);
    std::printf("peak resident %ld MB\n", BenchPeakKiB() / 1024);
    return 0;
}
