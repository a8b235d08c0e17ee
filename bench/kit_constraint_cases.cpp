// bench-deps: kit
//
// The reader kit's restraint, multipoint-constraint and initial-condition cases and a
// contact pair on a generated layer of n x n linear hexahedra held in a connectivity, the
// way a deck reader fills them on a whole model: three fixed tags and one prescribed
// complex value with a table id at every node, a restraint case copied and added into
// another, a two-term equation per node, appended into a second constraint case, an
// initial value and rate per node, and a contact pair between the bottom faces (master)
// and the top faces (slave, with their nodes) of every element, listed as face and node id
// translations. Two sizes (default 500^2 and 1000^2 elements: a quarter and one million);
// every phase should cost the same per item at both sizes, and the memory of the cases
// (counted through the kit's allocation hooks) should grow linearly.
// Usage: bench_kit_constraint_cases [elements per edge] [elements per edge]

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/BenchMemory.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"

namespace {

using Clock = std::chrono::steady_clock;

double NsPer(Clock::time_point a, Clock::time_point b, long long n)
{
    return std::chrono::duration<double, std::nano>(b - a).count() / static_cast<double>(n);
}

double MiB(std::size_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

void Run(int n)
{
    const int s = n + 1;
    const int elems = n * n;
    const int nodes = 2 * s * s;
    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, nodes, elems);
    int list[8];
    for (int j = 0, e = 1; j < n; ++j)
        for (int i = 0; i < n; ++i, ++e) {
            const int a = 1 + i + s * j;
            list[0] = a, list[1] = a + 1, list[2] = a + 1 + s, list[3] = a + s;
            for (int k = 0; k < 4; ++k)
                list[4 + k] = list[k] + s * s;
            vis_ConnectSetTopology(c, e, VIS_SHAPE_HEX, 0, 0, 0);
            vis_ConnectSetElemNode(c, e, list);
        }
    vis_GridFun* g = vis_GridFunBegin();
    vis_ConnectGridFun(c, g);
    std::size_t before = g_live;

    // Restraints.
    const auto t0 = Clock::now();
    vis_RCase* rc = vis_RCaseBegin();
    vis_RCaseSetComplexMode(rc, 5);
    const int tid[2] = {1, 2};
    for (int v = 1; v <= nodes; ++v) {
        for (int tag = 1; tag <= 3; ++tag)
            vis_RCaseSetSPCdv(rc, v, tag, VIS_RCASE_FIXED, nullptr, 0);
        const double value[2] = {0.5 * v, -0.5 * v};
        vis_RCaseSetSPCdv(rc, v, 7, VIS_RCASE_VALUE, value, 0);
        vis_RCaseSetSPCTId(rc, v, 7, tid);
    }
    const auto t1 = Clock::now();
    const std::size_t rcbytes = g_live - before;
    vis_RCase* copy = vis_RCaseBegin();
    vis_RCaseCopy(copy, rc);
    const auto t2 = Clock::now();
    vis_RCaseAdd(copy, rc);
    const auto t3 = Clock::now();

    // Equations.
    before = g_live;
    vis_MCase* mc = vis_MCaseBegin();
    for (int v = 1; v <= nodes; ++v) {
        const int terms[2] = {v, v % nodes + 1}, tags[2] = {1, 1};
        const double coefficients[2] = {1.0, -1.0};
        vis_MCaseSetMPCdv(mc, v, 2, terms, tags, coefficients, 0.0);
    }
    const auto t4 = Clock::now();
    const std::size_t mcbytes = g_live - before;
    vis_MCase* appended = vis_MCaseBegin();
    vis_MCaseAdd(appended, mc);
    const auto t5 = Clock::now();

    // Initial conditions.
    before = g_live;
    vis_ICase* ic = vis_ICaseBegin();
    for (int v = 1; v <= nodes; ++v) {
        const int temperature = 7, velocity[3] = {3, 1, 2};
        const double t = 20.0, u[3] = {0.0, 1.0, 2.0};
        vis_ICaseSetSPVdv(ic, v, VIS_ICASE_VALUE, 1, &temperature, &t);
        vis_ICaseSetSPVdv(ic, v, VIS_ICASE_RATE, 3, velocity, u);
    }
    const auto t6 = Clock::now();
    const std::size_t icbytes = g_live - before;

    // Contact pair.
    before = g_live;
    vis_CPair* cp = vis_CPairBegin();
    vis_CPairSetObject(cp, VIS_OBJ_GRIDFUN, g);
    vis_CPairDef(cp, VIS_CPAIR_FACE, VIS_CPAIR_FACE);
    for (int e = 1; e <= elems; ++e) {
        vis_CPairSetMaster(cp, e, 1);
        vis_CPairSetSlaveElem(cp, e, 2);
    }
    const auto t7 = Clock::now();
    const std::size_t cpbytes = g_live - before;
    vis_IdTran* faces = vis_IdTranBegin();
    vis_IdTran* slaves = vis_IdTranBegin();
    vis_CPairFaceIdTran(cp, 2, faces);
    vis_CPairSlaveNodeIdTran(cp, slaves);
    const auto t8 = Clock::now();

    int count = 0, nvalue = 0, nmaster = 0, maxindex = 0, maxterms = 0, nrhs = 0;
    vis_RCaseSPCNum(copy, &count, &nvalue, &nmaster);
    vis_MCaseMax(appended, &maxindex, &maxterms, &nrhs);
    const int errors = vsy_ObjectError(rc) + vsy_ObjectError(copy) + vsy_ObjectError(mc) +
                       vsy_ObjectError(appended) + vsy_ObjectError(ic) + vsy_ObjectError(cp);
    const std::size_t peak = g_peak;
    std::printf("%9d elements %9d nodes  (errors %d; copy: %d nodes, %d values set; %d equations appended; "
                "%d slave faces, %d slave nodes)\n",
                elems, nodes, errors, count, nvalue, maxindex, faces->nument, slaves->nument);
    std::printf("  restraints set     %7.1f ns/node  (%6.2f s)  %6.1f bytes/node\n", NsPer(t0, t1, nodes),
                std::chrono::duration<double>(t1 - t0).count(), static_cast<double>(rcbytes) / nodes);
    std::printf("  restraint copy     %7.1f ns/node\n", NsPer(t1, t2, nodes));
    std::printf("  restraint add      %7.1f ns/node\n", NsPer(t2, t3, nodes));
    std::printf("  equations set      %7.1f ns/equation  %6.1f bytes/equation\n", NsPer(t3, t4, nodes),
                static_cast<double>(mcbytes) / nodes);
    std::printf("  equations appended %7.1f ns/equation\n", NsPer(t4, t5, nodes));
    std::printf("  initial conditions %7.1f ns/node  %6.1f bytes/node\n", NsPer(t5, t6, nodes),
                static_cast<double>(icbytes) / nodes);
    std::printf("  contact faces      %7.1f ns/element  %6.1f bytes/element\n", NsPer(t6, t7, elems),
                static_cast<double>(cpbytes) / elems);
    std::printf("  id translations    %7.1f ns/element\n", NsPer(t7, t8, elems));
    std::printf("  peak of the kit's blocks %7.1f MiB\n", MiB(peak));

    vis_IdTranEnd(slaves);
    vis_IdTranEnd(faces);
    vis_CPairEnd(cp);
    vis_ICaseEnd(ic);
    vis_MCaseEnd(appended);
    vis_MCaseEnd(mc);
    vis_RCaseEnd(copy);
    vis_RCaseEnd(rc);
    vis_GridFunEnd(g);
    vis_ConnectEnd(c);
    vsy_MemorySetHooks(nullptr, nullptr, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    const int a = argc > 1 ? std::atoi(argv[1]) : 500;
    const int b = argc > 2 ? std::atoi(argv[2]) : 1000;
    Run(a);
    Run(b);
    std::printf("peak resident memory (VmHWM): %ld KiB\n", BenchPeakKiB());
    return 0;
}
