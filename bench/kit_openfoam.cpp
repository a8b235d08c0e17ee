// bench-deps: Quendor_converter MorImportCae MorQelm MorCore platform_os kit_openfoam kit
// bench-entry: the converter's entry is compiled in as quendorMain
//
// An OpenFOAM case converted as the converter converts it. The benchmark writes a binary case
// of a hexahedral block of about the cells asked for (points, a faceCompactList, owner,
// neighbour and a boundary of six patches), with a pressure and a velocity field in every
// time directory (and its uniform/time index). Then, in a child process of its own: the
// OpenFOAM library's open alone (the case scan, the model built from the faces: cells
// classified, patches made boundary face elements) and one read of the pressure, then the
// converter's own entry converting the case to a .qelm (node results included).
//
// Prints for each run: the size of the case, the times of the open, of one field read and of
// the whole conversion, the size of the .qelm, the peak of the kit's allocations (through its
// hooks) and the process's peak resident memory, each per cell. Runs each size once with one
// time and once with the times asked for: the peaks should not grow with the number of
// times, and the times should grow linearly with the model. The machine's load averages are
// printed with each run; measure when it is idle. BENCH_KEEP=1 keeps each run's folder.
// Usage: bench_kit_openfoam [cells] [times] [cells] ...
//   (defaults 1000000 and 3; each further size is run with the same times)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/openfoam/tests/OpenFOAMBlockMesh.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLib.h"
#include "kit/system/vsy_Error.h"

// The entry of Quendor/main.cpp.
int quendorMain(int argc, char** argv);

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Writes the case; its size in bytes, -1 on failure.
long long WriteCase(const foamtest::BlockMesh& mesh, int times, const std::string& dir)
{
    using foamtest::BlockHeader;
    if (!foamtest::WriteBytes(dir + "/case.foam", "") ||
        !foamtest::WriteBytes(dir + "/system/controlDict",
                              BlockHeader("ascii", "dictionary", "controlDict") + "endTime 1;\n") ||
        !foamtest::WriteBlockMesh(mesh, dir + "/constant/polyMesh", true))
        return -1;
    const std::size_t cells = static_cast<std::size_t>(mesh.numCells());
    std::vector<double> p(cells), u(3 * cells);
    const std::string boundary = "inlet { type fixedValue; value uniform 1; }\n"
                                 "outlet { type zeroGradient; }\n"
                                 "walls { type fixedValue; value uniform 0; }\n";
    const std::string boundaryU = "inlet { type fixedValue; value uniform (1 0 0); }\n"
                                  "outlet { type zeroGradient; }\n"
                                  "walls { type fixedValue; value uniform (0 0 0); }\n";
    for (int t = 0; t < times; ++t) {
        for (std::size_t c = 0; c < cells; ++c) {
            p[c] = 0.001 * static_cast<double>(c % 997) + t;
            u[3 * c] = 1.0 + 0.01 * t;
            u[3 * c + 1] = 0.001 * static_cast<double>(c % 13);
            u[3 * c + 2] = -0.5;
        }
        char name[32];
        std::snprintf(name, sizeof name, "%g", 0.1 * t);
        const std::string time = dir + "/" + name;
        if (!foamtest::WriteBytes(time + "/p", foamtest::CellField(true, "volScalarField", "p", 1, p, boundary)) ||
            !foamtest::WriteBytes(time + "/U", foamtest::CellField(true, "volVectorField", "U", 3, u, boundaryU)) ||
            !foamtest::WriteBytes(time + "/uniform/time", BlockHeader("ascii", "dictionary", "time") +
                                                               "value " + name + ";\nindex " +
                                                               std::to_string(100 * t) + ";\n"))
            return -1;
    }
    long long bytes = 0;
    for (const char* file : {"faces", "points", "owner", "neighbour", "boundary"})
        bytes += BenchFileBytes(dir + "/constant/polyMesh/" + file);
    return bytes + times * (BenchFileBytes(dir + "/0/p") + BenchFileBytes(dir + "/0/U"));
}

struct Figures
{
    int exitCode = -1;
    double openSeconds = 0;
    double readSeconds = 0;
    int datasets = 0;
    int elements = 0;
    double seconds = 0;
    std::size_t openPeak = 0;
    std::size_t kitPeak = 0;
    long peakKiB = -1;
};

// The library's open and one field read, then the conversion; in this (child) process, whose
// console lines go to the log.
Figures Convert(const std::string& dir)
{
    Figures f;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    {
        const auto t0 = Clock::now();
        vdm_OpenFOAMLib* lib = vdm_OpenFOAMLibBegin();
        vdm_DataFun* df = vdm_DataFunBegin();
        vdm_OpenFOAMLibDataFun(lib, df);
        vdm_DataFunSetOptions(df, VDM_OPENFOAMLIB_OPT_BOUNDARY);
        vdm_DataFunOpen(df, 0, (dir + "/system/controlDict").c_str(), VDM_OPENFOAMLIB_TYPE);
        f.openSeconds = Since(t0);
        if (vdm_DataFunError(df) == 0) {
            vdm_DataFunGetNumDatasets(df, &f.datasets);
            vdm_DataFunGetNumEntities(df, 4, &f.elements);
            for (int i = 0; i < f.datasets; ++i) {
                char name[256];
                std::int64_t length = 0;
                int rows = 0, entities = 0, type = 0;
                vdm_DataFunInqDataset(df, i, name, &length, &rows, &entities, &type);
                if (std::strcmp(name, "PRES.E") != 0)
                    continue;
                std::vector<float> values(static_cast<std::size_t>(length));
                const auto t1 = Clock::now();
                vdm_DataFunReadDataset(df, i, values.data());
                f.readSeconds = Since(t1);
            }
        }
        f.openPeak = g_peak;
        vdm_DataFunClose(df);
        vdm_DataFunEnd(df);
        vdm_OpenFOAMLibEnd(lib);
    }
    g_peak = g_live;
    const int log = open((dir + "/convert.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::fflush(stdout);
    dup2(log, 1);
    close(log);
    std::string args[] = {"Quendor", dir + "/case.foam", "-out", dir + "/block.qelm"};
    char* argv[] = {&args[0][0], &args[1][0], &args[2][0], &args[3][0], nullptr};
    const auto t0 = Clock::now();
    f.exitCode = quendorMain(4, argv);
    f.seconds = Since(t0);
    std::fflush(stdout);
    f.kitPeak = g_peak;
    f.peakKiB = BenchPeakKiB();
    return f;
}

bool Run(int cells, int times)
{
    foamtest::BlockMesh mesh;
    mesh.nx = mesh.ny = std::max(1, static_cast<int>(std::lround(std::cbrt(static_cast<double>(cells)))));
    mesh.nz = std::max(1, static_cast<int>(std::lround(static_cast<double>(cells) / (mesh.nx * mesh.ny))));
    mesh.dx = mesh.dy = mesh.dz = 1.0 / mesh.nx;
    mesh.patches = {{"inlet", "patch", {"xmin"}}, {"outlet", "patch", {"xmax"}},
                    {"walls", "wall", {"ymin", "ymax", "zmin", "zmax"}}};
    char tmpl[] = "/tmp/bench_openfoam_XXXXXX";
    if (!mkdtemp(tmpl))
        return false;
    const std::string dir = tmpl;
    const auto w0 = Clock::now();
    mesh.build();
    const long long bytes = WriteCase(mesh, times, dir);
    const double writeSeconds = Since(w0);
    const std::string loadBefore = BenchLoadText();
    if (bytes <= 0)
        return false;
    if (BenchGenerateOnly()) {
        BenchGenerated(mesh.numCells(), dir + "/case.foam");
        return true;
    }
    mesh.faces.clear();
    mesh.faces.shrink_to_fit();
    mesh.owner.clear();
    mesh.owner.shrink_to_fit();
    mesh.neighbour.clear();
    mesh.neighbour.shrink_to_fit();
    mesh.points.clear();
    mesh.points.shrink_to_fit();

    Figures f;
    rusage usage {};
    const bool got = BenchInChild([&dir] { return Convert(dir); }, f, usage);
    const double mb = 1e6;
    const int n = mesh.numCells();
    std::printf("%dx%dx%d = %d hexahedra, %d points, %d time%s: case %.1f MB written in %.1f s "
                "(load averages %s before, %s after)\n",
                mesh.nx, mesh.ny, mesh.nz, n, mesh.numPoints(), times, times == 1 ? "" : "s", bytes / mb,
                writeSeconds, loadBefore.c_str(), BenchLoadText().c_str());
    if (!got || f.exitCode != 0) {
        std::printf("  FAILED (exit code %d); the converter's lines:\n", got ? f.exitCode : -1);
        std::fflush(stdout);
        std::system(("tail -20 '" + dir + "/convert.log'").c_str());
    } else {
        const double peak = f.peakKiB * 1024.0;
        std::printf("  library open %.2f s (%.2f us/cell; %d elements, %d datasets; kit peak %.1f MB, %.0f B/cell), "
                    "one field read %.3f s\n",
                    f.openSeconds, 1e6 * f.openSeconds / n, f.elements, f.datasets, f.openPeak / mb,
                    static_cast<double>(f.openPeak) / n, f.readSeconds);
        std::printf("  conversion %.2f s (%.2f us/cell); .qelm %.1f MB\n", f.seconds, 1e6 * f.seconds / n,
                    BenchFileBytes(dir + "/block.qelm") / mb);
        std::printf("  kit peak %.1f MB (%.0f B/cell), process peak %.1f MB (%.0f B/cell; child's maxrss %.1f MB)\n",
                    f.kitPeak / mb, static_cast<double>(f.kitPeak) / n, peak / mb, peak / n,
                    usage.ru_maxrss * 1024.0 / mb);
    }
    std::fflush(stdout);
    BenchKeepOrRemove(dir);
    return got && f.exitCode == 0;
}

} // namespace

int main(int argc, char** argv)
{
    return BenchRunSizes(argc, argv, Run);
}
