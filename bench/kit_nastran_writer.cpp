// bench-deps: kit_writers kit platform_os
//
// The Nastran bulk-data writer: a block of about n hexahedral cells (argv[1], default
// 1,000,000, and an eighth of it) as a kit model with a solid property and its material, a
// force on every node of the top face and the bottom face fixed, written as an input deck.
// Prints the model's building time, the deck's writing time per cell, the deck's size and the
// kit's peak memory during the write (the writer's own id tables over the model). Times and
// memory per cell stay flat when the model grows. Measure when the machine is otherwise idle.
// Usage: bench_kit_nastran_writer [cells] [cells] ...
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchMemory.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"
#include "kit/writers/nastran/vis_NASFwt.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

vsy_HashTable* Table(vis_Model* model, int type)
{
    vsy_HashTable* t = vsy_HashTableBegin();
    vis_ModelSetHashTable(model, type, t);
    return t;
}

vis_Model* Block(int h)
{
    const int nn = (h + 1) * (h + 1) * (h + 1), ne = h * h * h;
    vis_Model* model = vis_ModelBegin();
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectPre(c, 2);
    vis_ConnectDef(c, nn, ne);
    auto node = [h](int i, int j, int k) { return 1 + i + (h + 1) * (j + (h + 1) * k); };
    for (int k = 0; k <= h; ++k)
        for (int j = 0; j <= h; ++j)
            for (int i = 0; i <= h; ++i) {
                const double x[3] = {0.1 * i, 0.1 * j, 0.1 * k};
                const int n = node(i, j, k);
                vis_ConnectSetCoordsdv(c, n, x);
                vis_ConnectSetNodeAssoc(c, 0, n, 1);
                vis_ConnectSetNodeAssoc(c, 10, n, n);
            }
    int e = 0;
    for (int k = 0; k < h; ++k)
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < h; ++i) {
                ++e;
                const int nodes[8] = {node(i, j, k),         node(i + 1, j, k),         node(i + 1, j + 1, k),
                                      node(i, j + 1, k),     node(i, j, k + 1),         node(i + 1, j, k + 1),
                                      node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)};
                vis_ConnectSetTopology(c, e, VIS_SHAPE_HEX, 2, 0, 0);
                vis_ConnectSetElemNode(c, e, nodes);
                vis_ConnectSetElemAssoc(c, 0, e, 1);
                vis_ConnectSetElemAssoc(c, 2, e, 1);
                vis_ConnectSetElemAssoc(c, 10, e, e);
            }
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
    vis_EProp* ep = vis_EPropBegin();
    vis_EPropDef(ep, 1);
    vis_EPropSetValuei(ep, 0, 1);
    vsy_HashTableInsert(Table(model, VIS_OBJ_EPROP), 1, ep);
    vis_MProp* mp = vis_MPropBegin();
    vis_MPropDef(mp, 0);
    vis_MPropSetValued(mp, 1, 2.1e11);
    vis_MPropSetValued(mp, 2, 0.3);
    vsy_HashTableInsert(Table(model, VIS_OBJ_MPROP), 1, mp);
    vis_LCase* lc = vis_LCaseBegin();
    vis_RCase* rc = vis_RCaseBegin();
    for (int j = 0; j <= h; ++j)
        for (int i = 0; i <= h; ++i) {
            const double f[3] = {0.0, 0.0, -1.0 - 0.001 * i};
            vis_LCaseSetConcdv(lc, node(i, j, h), 1, f);
            for (int tag = 1; tag <= 3; ++tag)
                vis_RCaseSetSPCdv(rc, node(i, j, 0), tag, VIS_RCASE_FIXED, nullptr, 0);
        }
    vsy_HashTableInsert(Table(model, VIS_OBJ_LCASE), 1, lc);
    vsy_HashTableInsert(Table(model, VIS_OBJ_RCASE), 1, rc);
    return model;
}

void Run(long cells)
{
    const int h = static_cast<int>(std::lround(std::cbrt(static_cast<double>(cells))));
    const long ne = static_cast<long>(h) * h * h;
    const auto t0 = Clock::now();
    vis_Model* model = Block(h);
    const auto t1 = Clock::now();
    const std::string path = (std::filesystem::temp_directory_path() / "bench_nastran_writer.bdf").string();
    const std::size_t before = g_live;
    g_peak = g_live;
    vis_NASFwt* fwt = vis_NASFwtBegin();
    vis_NASFwtWriteModel(fwt, model, path.c_str());
    const int code = fwt->ierr;
    vis_NASFwtEnd(fwt);
    const auto t2 = Clock::now();
    const double write = Seconds(t1, t2);
    std::printf("cells %ld: build %.2f s, write %.2f s (%.0f ns/cell), deck %.1f MB, writer peak %.1f MB "
                "(%.1f B/cell), code %d\n",
                ne, Seconds(t0, t1), write, 1e9 * write / static_cast<double>(ne),
                static_cast<double>(std::filesystem::file_size(path)) / 1e6,
                static_cast<double>(g_peak - before) / 1e6, static_cast<double>(g_peak - before) / ne, code);
    std::filesystem::remove(path);
    vis_ModelDelete(model);
    vis_ModelEnd(model);
}

} // namespace

int main(int argc, char** argv)
{
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    if (argc < 2) {
        Run(125000);
        Run(1000000);
    }
    for (int k = 1; k < argc; ++k)
        Run(std::atol(argv[k]));
    return 0;
}
