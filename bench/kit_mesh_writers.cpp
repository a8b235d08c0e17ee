// bench-deps: kit_writers
//
// The Fluent mesh writer and the Patran writers on a generated kit model: a block of
// k x k x m hexahedral cells (about n cells, bench/BenchDeck.h) in one part, with a
// displacement state of three values on every node. At each size (n/2 and n, default half
// a million and a million, or the sizes given), in a child process of its own: the Fluent
// writer's Init (cells, zones, face extraction) and its mesh file, the Patran neutral file
// and the Patran nodal result file. The time per million cells and the peak bytes per cell
// should stay flat from one size to the next (linear cost). The Fluent writer keeps its
// tables in standard containers: the process peak shows them, the kit peak does not.
// Usage: bench_kit_mesh_writers [cells ...]
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchDeck.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/writers/fluent/vis_FLUENTLwt.h"
#include "kit/writers/patran/vis_PatLwt.h"

namespace {

struct Figures
{
    int ok = 0;
    double initSeconds = 0, fluentSeconds = 0, neutralSeconds = 0, resultSeconds = 0;
    std::size_t kitPeak = 0;
    int cells = 0, faces = 0;
};

Figures Run(const BenchBlock& b, const std::string& dir)
{
    using Clock = std::chrono::steady_clock;
    Figures f;
    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectPre(c, 4);
    vis_ConnectDef(c, static_cast<int>(b.nodes()), static_cast<int>(b.elements()));
    for (long long z = 0; z <= b.m; ++z)
        for (long long y = 0; y <= b.k; ++y)
            for (long long x = 0; x <= b.k; ++x) {
                const double p[3] = {0.1 * x, 0.1 * y, 0.25 * z};
                vis_ConnectSetCoordsdv(c, static_cast<int>(b.node(x, y, z)), p);
            }
    int e = 0;
    for (long long z = 0; z < b.m; ++z)
        for (long long y = 0; y < b.k; ++y)
            for (long long x = 0; x < b.k; ++x) {
                const int n[8] = {int(b.node(x, y, z)),         int(b.node(x + 1, y, z)),
                                  int(b.node(x + 1, y + 1, z)), int(b.node(x, y + 1, z)),
                                  int(b.node(x, y, z + 1)),     int(b.node(x + 1, y, z + 1)),
                                  int(b.node(x + 1, y + 1, z + 1)), int(b.node(x, y + 1, z + 1))};
                vis_ConnectSetTopology(c, ++e, VIS_SHAPE_HEX, 2, 0, 0);
                vis_ConnectSetElemNode(c, e, n);
                vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, 1);
                vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, e, 1);
            }
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);

    auto t = Clock::now();
    vis_FLUENTLwt* fl = vis_FLUENTLwtBegin();
    vis_FLUENTLwtInit(fl, model);
    f.initSeconds = BenchSince(t);
    t = Clock::now();
    vis_FLUENTLwtWriteModel(fl, model, (dir + "/block.msh").c_str());
    f.fluentSeconds = BenchSince(t);
    int nodes = 0;
    vis_FLUENTLwtCounts(fl, &f.cells, &f.faces, &nodes);
    f.ok = fl->ierr == 0;
    vis_FLUENTLwt_Destruct(fl);
    vsy_ObjectEnd(fl);

    t = Clock::now();
    vis_PatLwt* pl = vis_PatLwtBegin();
    vis_PatLwtWriteModel(pl, model, (dir + "/block.out").c_str());
    f.neutralSeconds = BenchSince(t);
    f.ok = f.ok && pl->ierr == 0;
    vis_PatLwtEnd(pl);

    void* gridfun = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    vis_State* state = vis_StateBegin();
    vis_StatePre(state, 4);
    vis_StateSetObject(state, VIS_OBJ_GRIDFUN, gridfun);
    vis_StateDef(state, static_cast<int>(b.nodes()), 1, 0, 1);
    for (int n = 1; n <= static_cast<int>(b.nodes()); ++n) {
        const double v[3] = {1e-3 * (n % 1000), 0.0, -1.0};
        vis_StateSetDatadv(state, n, v);
    }
    vis_RProp* rprop = vis_RPropBegin();
    vis_RPropDef(rprop, 1, 0);
    vis_RPropSetType(rprop, 1);
    t = Clock::now();
    pl = vis_PatLwtBegin();
    vis_PatLwtWriteState(pl, state, rprop, (dir + "/block.nod").c_str());
    f.resultSeconds = BenchSince(t);
    f.ok = f.ok && pl->ierr == 0;
    vis_PatLwtEnd(pl);
    f.kitPeak = g_peak;
    vis_RPropEnd(rprop);
    vis_StateEnd(state);
    vis_ModelEnd(model);
    vis_ConnectEnd(c);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<long long> sizes = BenchDeckSizes(argc, argv);
    if (sizes.empty())
        return 2;
    bool ok = true;
    for (long long n : sizes) {
        const BenchBlock b = BenchBlock::around(n);
        const std::string dir = BenchDeckFolder("bench_kit_mesh_writers");
        if (dir.empty())
            return 1;
        const std::string loadBefore = BenchLoadText();
        Figures f;
        rusage usage {};
        const bool done = BenchInChild([&] { return Run(b, dir); }, f, usage) && f.ok;
        const double e = static_cast<double>(b.elements()), mb = 1e6, perMillion = 1e6 / e;
        std::printf("%lldx%lldx%lld = %lld cells, %lld nodes (load averages %s before, %s after)\n", b.k, b.k, b.m,
                    b.elements(), b.nodes(), loadBefore.c_str(), BenchLoadText().c_str());
        if (done)
            std::printf("  Fluent: Init %.2f s, mesh file %.2f s (%.2f s per million cells; %d cells, %d faces, "
                        "%.1f MB); Patran: neutral file %.2f s (%.2f s per million cells, %.1f MB), nodal file "
                        "%.2f s; kit peak %.1f MB (%.0f B/cell), process peak %.1f MB (%.0f B/cell)\n",
                        f.initSeconds, f.fluentSeconds, (f.initSeconds + f.fluentSeconds) * perMillion, f.cells,
                        f.faces, BenchFileBytes(dir + "/block.msh") / mb, f.neutralSeconds,
                        f.neutralSeconds * perMillion, BenchFileBytes(dir + "/block.out") / mb, f.resultSeconds,
                        f.kitPeak / mb, f.kitPeak / e, usage.ru_maxrss * 1024.0 / mb, usage.ru_maxrss * 1024.0 / e);
        else
            std::printf("  the writers FAILED\n");
        std::fflush(stdout);
        BenchKeepOrRemove(dir);
        ok = ok && done;
    }
    return ok ? 0 : 1;
}
