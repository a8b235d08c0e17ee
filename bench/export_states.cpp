// bench-deps: LibUnstructQelm
//
// Exports a generated model (a block of about a million hexahedra with a node scalar and a
// node vector) over 2 and then over 20 states, and reports the time and the peak resident
// memory (VmHWM) after each run. The export loads, writes and releases one state at a time
// and writes the geometry once, so the peak after 20 states must stay close to the peak
// after 2 states, and the time per state must stay flat.
//
// Usage: bench_export_states [output folder] [cells per edge, default 100]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "LibUnstructQelm/WqOQelmDatabaseExport.h"
#include "LibUnstructQelm/tests/QelmExportTestModel.h"

using namespace qelmexp;

namespace {

long PeakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

bool RunExport(TestDatabase& db, int states, const std::string& path)
{
    WqIntArray ids;
    for (int s = 1; s <= states; ++s)
        ids.Add(s);
    WqResultIDArray scalars, vectors;
    scalars.Add(WqResultID(SCALAR_NODE, -1));
    vectors.Add(WqResultID(VECTOR_NODE, -1));
    WqStateSpec spec;
    spec.m_pScalarResults = &scalars;
    spec.m_pVectorResults = &vectors;
    QelmDatabaseExport exporter;
    return exporter.Export(ids, spec, &db, WqString(std::wstring(path.begin(), path.end()).c_str()));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";
    const int n = argc > 2 ? std::atoi(argv[2]) : 100;
    const std::string path = folder + "/bench_export_states.qelm";

    TestDatabase db;
    db.geometries[1] = {HexBlock(1, n, n, n)};
    FillMetaData(db.GetMetaData(), db.geometries[1]);
    for (int s = 1; s <= 20; ++s)
    {
        db.stateGeometry[s] = 1;
        AddStateInfo(db.GetMetaData(), s, L"State", s);
    }
    std::printf("model: %d hexahedra, %zu nodes; peak after building the model: %ld KiB\n", n * n * n,
                db.geometries[1][0].nodes.size(), PeakKiB());

    for (int states : {2, 20})
    {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = RunExport(db, states, path);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::FILE* f = std::fopen(path.c_str(), "rb");
        long size = -1;
        if (f)
        {
            std::fseek(f, 0, SEEK_END);
            size = std::ftell(f);
            std::fclose(f);
        }
        std::fprintf(stderr, "\n");
        std::printf("%2d states: %s, %.2f s (%.2f s per state), file %ld bytes, peak %ld KiB, most states held %d\n",
                    states, ok ? "ok" : "FAILED", seconds, seconds / states, size, PeakKiB(), db.mostStatesHeld);
        if (!ok)
            return 1;
    }
    std::remove(path.c_str());
    return 0;
}
