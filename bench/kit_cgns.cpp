// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_cgns
// bench-entry: the converter's entry is compiled in as quendorMain
//
// CGNS files: a block of about n hexahedral cells (argv[1], default 1,000,000, and an eighth
// of it) written through the CGNS library in two forms: as 2 x 2 x 2 structured zones joined by
// 1-to-1 interfaces given from both sides (ADF), with two vertex solutions of a pressure and a
// velocity's three components per zone, and as one unstructured zone of a HEXA_8 section with a
// QUAD_4 boundary section (HDF5), with the zones' outer faces and the boundary section named by
// wall conditions (node sets and an element set), with two cell-centred solutions of a density and a momentum's
// three components. For each: the library's open (coordinates read in pieces, nodes merged
// across the interfaces, cells made, the solutions listed) and the reads of every dataset (the
// results gathered from their zones' fields), with the kit's peak memory; then the file converted to a .qelm by the converter's
// own entry in a child process, with its time and peak resident memory. The unstructured file
// once more as a file of CGNS 4.4 (its version node stamped so), which the library reads
// through links. Times per cell and
// memory per cell stay flat when the model grows. The machine's load averages are printed with
// each size; measure when the machine is otherwise idle.
// Usage: bench_kit_cgns [cells] [cells] ...
#include <cgns_io.h>
#include <cgnslib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/cgns/vdm_CGNSVLib.h"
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

// Coordinates of the vertices of a box of cells [i0, i0 + ni) x ... of spacing 0.1, i fastest.
void BoxCoordinates(int fn, int B, int Z, int i0, int j0, int k0, int ni, int nj, int nk)
{
    const std::size_t n = static_cast<std::size_t>(ni + 1) * (nj + 1) * (nk + 1);
    std::vector<double> x(n), y(n), z(n);
    std::size_t v = 0;
    for (int k = 0; k <= nk; ++k)
        for (int j = 0; j <= nj; ++j)
            for (int i = 0; i <= ni; ++i, ++v) {
                x[v] = 0.1 * (i0 + i);
                y[v] = 0.1 * (j0 + j);
                z[v] = 0.1 * (k0 + k);
            }
    int C = 0;
    cg_coord_write(fn, B, Z, RealDouble, "CoordinateX", x.data(), &C);
    cg_coord_write(fn, B, Z, RealDouble, "CoordinateY", y.data(), &C);
    cg_coord_write(fn, B, Z, RealDouble, "CoordinateZ", z.data(), &C);
}

// Two solutions ("Solution 1 0 0", "Solution 2 0 0") of zone Z at the location: a scalar and
// the three components of a vector, of n values each.
void Solutions(int fn, int B, int Z, GridLocation_t location, std::size_t n, const char* scalar, const char* vector)
{
    std::vector<double> v(n);
    for (int s = 1; s <= 2; ++s) {
        char name[32];
        std::snprintf(name, sizeof name, "Solution %d 0 0", s);
        int S = 0, F = 0;
        cg_sol_write(fn, B, Z, name, location, &S);
        for (int c = 0; c < 4; ++c) {
            for (std::size_t k = 0; k < n; ++k)
                v[k] = s + 0.25 * c + 1e-6 * static_cast<double>(k);
            const std::string field = c == 0 ? std::string(scalar) : std::string(vector) + "XYZ"[c - 1];
            cg_field_write(fn, B, Z, S, RealDouble, field.c_str(), v.data(), &F);
        }
    }
}

// 2 x 2 x 2 structured zones of h^3 cells each; every shared face given from both sides.
bool WriteBlocks(int h, const std::string& path)
{
    int fn = 0, B = 0;
    if (cg_set_file_type(CG_FILE_ADF) != CG_OK || cg_open(path.c_str(), CG_MODE_WRITE, &fn) != CG_OK)
        return false;
    cg_base_write(fn, "Blocks", 3, 3, &B);
    int zone[2][2][2];
    for (int c = 0; c < 8; ++c) {
        const int a = c & 1, b = (c >> 1) & 1, d = (c >> 2) & 1;
        char name[16];
        std::snprintf(name, sizeof name, "Z%d%d%d", a, b, d);
        cgsize_t size[9] = {h + 1, h + 1, h + 1, h, h, h, 0, 0, 0};
        cg_zone_write(fn, B, name, size, Structured, &zone[a][b][d]);
        BoxCoordinates(fn, B, zone[a][b][d], a * h, b * h, d * h, h, h, h);
        Solutions(fn, B, zone[a][b][d], Vertex, static_cast<std::size_t>(h + 1) * (h + 1) * (h + 1), "Pressure",
                  "Velocity");
        // The zone's three outer faces as vertex conditions (node sets of the model's walls).
        const int p[3] = {a, b, d};
        for (int dir = 0; dir < 3; ++dir) {
            cgsize_t range[6] = {1, 1, 1, h + 1, h + 1, h + 1};
            range[dir] = range[dir + 3] = p[dir] == 0 ? 1 : h + 1;
            char bname[16];
            std::snprintf(bname, sizeof bname, "wall%d", dir);
            int BC = 0;
            cg_boco_write(fn, B, zone[a][b][d], bname, BCWall, PointRange, 2, range, &BC);
        }
    }
    for (int c = 0; c < 8; ++c)
        for (int dir = 0; dir < 3; ++dir) {
            const int p[3] = {c & 1, (c >> 1) & 1, (c >> 2) & 1};
            int q[3] = {p[0], p[1], p[2]};
            q[dir] = 1 - q[dir];
            cgsize_t range[6] = {1, 1, 1, h + 1, h + 1, h + 1}, donor[6] = {1, 1, 1, h + 1, h + 1, h + 1};
            // This zone's face towards the neighbour, and the neighbour's face back.
            range[dir] = range[dir + 3] = p[dir] == 0 ? h + 1 : 1;
            donor[dir] = donor[dir + 3] = p[dir] == 0 ? 1 : h + 1;
            char name[16], dname[16];
            std::snprintf(name, sizeof name, "I%d_%d", c, dir);
            std::snprintf(dname, sizeof dname, "Z%d%d%d", q[0], q[1], q[2]);
            const int transform[3] = {1, 2, 3};
            int I = 0;
            cg_1to1_write(fn, B, zone[p[0]][p[1]][p[2]], name, dname, range, donor, transform, &I);
        }
    return cg_close(fn) == CG_OK;
}

// One unstructured zone of n^3 hexahedra and the quadrilaterals of its face z = 0.
bool WriteUnstructured(int n, const std::string& path)
{
    int fn = 0, B = 0, Z = 0, S = 0;
    if (cg_set_file_type(CG_FILE_HDF5) != CG_OK || cg_open(path.c_str(), CG_MODE_WRITE, &fn) != CG_OK)
        return false;
    cg_base_write(fn, "Cells", 3, 3, &B);
    const int p = n + 1;
    cgsize_t size[3] = {static_cast<cgsize_t>(p) * p * p, static_cast<cgsize_t>(n) * n * n, 0};
    cg_zone_write(fn, B, "Block", size, Unstructured, &Z);
    BoxCoordinates(fn, B, Z, 0, 0, 0, n, n, n);
    std::vector<cgsize_t> hexa;
    hexa.reserve(static_cast<std::size_t>(size[1]) * 8);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const cgsize_t a = 1 + i + p * j + p * p * k, b = a + p * p;
                for (cgsize_t v : {a, a + 1, a + 1 + p, a + p, b, b + 1, b + 1 + p, b + p})
                    hexa.push_back(v);
            }
    cg_section_write(fn, B, Z, "fluid", HEXA_8, 1, size[1], 0, hexa.data(), &S);
    std::vector<cgsize_t> quads;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const cgsize_t a = 1 + i + p * j;
            for (cgsize_t v : {a, a + p, a + 1 + p, a + 1})
                quads.push_back(v);
        }
    cg_section_write(fn, B, Z, "wall", QUAD_4, size[1] + 1, size[1] + static_cast<cgsize_t>(n) * n,
                     static_cast<int>(n) * n, quads.data(), &S);
    // The wall quadrilaterals named by a wall condition (an element set).
    const cgsize_t walls[2] = {size[1] + 1, size[1] + static_cast<cgsize_t>(n) * n};
    int BC = 0;
    cg_boco_write(fn, B, Z, "wall", BCWall, ElementRange, 2, walls, &BC);
    Solutions(fn, B, Z, CellCenter, static_cast<std::size_t>(size[1]), "Density", "Momentum");
    return cg_close(fn) == CG_OK;
}

struct Read
{
    bool ok = false;
    double open = 0, read = 0;
    std::size_t kitPeak = 0;
    int nodes = 0, elements = 0, datasets = 0;
    double checksum = 0;
};

Read OpenAndRead(const std::string& path)
{
    Read r;
    g_live = g_peak = 0;
    vdm_CGNSVLib* lib = vdm_CGNSVLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_CGNSVLibDataFun(lib, df);
    const auto t0 = Clock::now();
    vdm_DataFunOpen(df, 0, path.c_str(), VDM_CGNSVLIB_TYPE);
    const auto t1 = Clock::now();
    if (vdm_DataFunError(df) == 0) {
        vdm_DataFunGetNumEntities(df, 1, &r.nodes);
        vdm_DataFunGetNumEntities(df, 4, &r.elements);
        vdm_DataFunGetNumDatasets(df, &r.datasets);
        std::vector<unsigned char> buffer;
        for (int d = 0; d < r.datasets; ++d) {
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
    vdm_CGNSVLibEnd(lib);
    return r;
}

// A copy of the file whose version node says CGNS 4.4.
bool StampedCopy(const std::string& from, const std::string& to)
{
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    int fh = 0;
    double root = 0, id = 0;
    const float version = 4.4f;
    if (error || cgio_open_file(to.c_str(), CGIO_MODE_MODIFY, CGIO_FILE_NONE, &fh) != CGIO_ERR_NONE)
        return false;
    const bool ok = cgio_get_root_id(fh, &root) == CGIO_ERR_NONE &&
                    cgio_get_node_id(fh, root, "CGNSLibraryVersion", &id) == CGIO_ERR_NONE &&
                    cgio_write_all_data(fh, id, &version) == CGIO_ERR_NONE;
    return cgio_close_file(fh) == CGIO_ERR_NONE && ok;
}

// The whole conversion in a child process: its time and peak resident memory.
struct ConvertFigures
{
    int exitCode;
    double seconds;
};

bool Convert(const std::string& input, const std::string& output, double* seconds, long* maxrssKiB)
{
    ConvertFigures f{};
    rusage usage{};
    const bool got = BenchInChild(
        [&] {
            ConvertFigures r{3, 0};
            if (std::freopen("/dev/null", "w", stdout) == nullptr)
                return r;
            std::string args[] = {"Quendor", input, "-out", output};
            char* argv[] = {&args[0][0], &args[1][0], &args[2][0], &args[3][0], nullptr};
            const auto t0 = Clock::now();
            r.exitCode = quendorMain(4, argv);
            r.seconds = Seconds(t0, Clock::now());
            return r;
        },
        f, usage);
    *seconds = f.seconds;
    *maxrssKiB = usage.ru_maxrss;
    return got && f.exitCode == 0;
}

bool Run(int cells)
{
    // Blocks of h^3 cells, eight of them; the unstructured block of (2h)^3.
    const int h = std::max(1, static_cast<int>(std::lround(std::cbrt(cells / 8.0))));
    const int n = 2 * h;
    const std::string dir = std::filesystem::temp_directory_path().string() + "/bench_kit_cgns_" +
                            std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string blocks = dir + "/blocks.cgns", cellsFile = dir + "/cells.cgns", cells4 = dir + "/cells4.cgns",
                      qelm = dir + "/out.qelm";
    const double e = static_cast<double>(n) * n * n;
    std::printf("%d^3 = %.0f hexahedra (load averages %s)\n", n, e, BenchLoadText().c_str());
    bool ok = WriteBlocks(h, blocks) && WriteUnstructured(n, cellsFile) && StampedCopy(cellsFile, cells4);
    if (BenchGenerateOnly()) {
        BenchGenerated(static_cast<long long>(e), blocks);
        BenchGenerated(static_cast<long long>(e), cellsFile);
        return ok;
    }
    for (const std::string& path : {blocks, cellsFile, cells4}) {
        if (!ok)
            break;
        const Read r = OpenAndRead(path);
        ok = r.ok;
        std::printf("  %-13s %7.1f MB  %d nodes %d elements  open %6.3f s (%5.0f ns/cell)  %d datasets read"
                    " %6.3f s  kit peak %6.1f MB (%3.0f B/cell)  [%g]\n",
                    path == blocks ? "8 blocks" : path == cellsFile ? "unstructured" : "as CGNS 4.4",
                    std::filesystem::file_size(path) / 1e6, r.nodes,
                    r.elements, r.open, 1e9 * r.open / e, r.datasets, r.read, r.kitPeak / 1e6, r.kitPeak / e,
                    r.checksum);
        double seconds = 0;
        long rss = 0;
        if (ok) {
            ok = Convert(path, qelm, &seconds, &rss);
            std::printf("  %-13s conversion %6.2f s (%5.0f ns/cell), process peak %.1f MB (%.0f B/cell), .qelm %.1f MB\n",
                        "", seconds, 1e9 * seconds / e, rss / 1024.0, rss * 1024.0 / e,
                        ok ? std::filesystem::file_size(qelm) / 1e6 : 0.0);
        }
    }
    if (!ok)
        std::printf("  FAILED\n");
    std::fflush(stdout);
    std::filesystem::remove_all(dir);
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
