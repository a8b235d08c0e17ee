// bench-deps: kit_ensight kit_tecplot kit_nastran kit platform_os
//
// The EnSight Gold, Tecplot and Nastran OUTPUT2 writers: a block of about n hexahedral cells (argv[1], default
// 1,000,000, and an eighth of it) in one part, with a node scalar and an element vector in
// each of two states, written through each format library in write status. Prints per writer
// the writing time per cell (model and states, and for Tecplot the Close that writes the file
// from its scratch file, for OUTPUT2 the Close that writes the stored states as result tables:
// the node scalars as TOUGV1, the element vectors stay in its store), the output's size and the kit's peak memory during the write. Times
// and memory per cell stay flat when the model grows. Measure when the machine is otherwise
// idle. Usage: bench_kit_format_writers [cells] [cells] ...
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ensight/vdm_EnSightLib.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/tecplot/vdm_TecplotLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

vis_Model* Block(int h)
{
    const int nn = (h + 1) * (h + 1) * (h + 1), ne = h * h * h;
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
                vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, n, n);
            }
    int e = 0;
    for (int k = 0; k < h; ++k)
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < h; ++i) {
                ++e;
                const int nodes[8] = {node(i, j, k),         node(i + 1, j, k),         node(i + 1, j + 1, k),
                                      node(i, j + 1, k),     node(i, j, k + 1),         node(i + 1, j, k + 1),
                                      node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)};
                vis_ConnectSetTopology(c, e, VIS_SHAPE_HEX, 0, 0, 0);
                vis_ConnectSetElemNode(c, e, nodes);
                vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, e, 1);
                vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, 1);
                vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, e);
            }
    vis_ConnectSetPartName(c, 1, "block");
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
    return model;
}

// A state of n entities, v values each, and its result property.
void WriteStates(vdm_DataFun* df, vis_Model* model, int nn, int ne)
{
    void* gridfun = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    for (int s = 1; s <= 2; ++s)
        for (int parent : {1, 4}) {
            const int n = parent == 1 ? nn : ne, per = parent == 1 ? 1 : 3;
            vis_State* state = vis_StateBegin();
            vis_StateSetObject(state, VIS_OBJ_GRIDFUN, gridfun);
            vis_StateDef(state, n, parent, 0, parent == 1 ? VIS_SCALAR : VIS_VECTOR);
            float v[3];
            for (int i = 1; i <= n; ++i) {
                for (int k = 0; k < per; ++k)
                    v[k] = 0.001f * static_cast<float>(i) + static_cast<float>(s + k);
                vis_StateSetData(state, i, v);
            }
            vis_RProp* rprop = vis_RPropBegin();
            vis_RPropDef(rprop, parent, 0);
            vis_RPropSetType(rprop, parent == 1 ? 15 : 5);
            rprop->ids[0] = s;
            const float time = 0.5f * static_cast<float>(s);
            vis_RPropSetValuefv(rprop, 3, &time);
            vdm_DataFunWriteState(df, rprop, state);
            vis_RPropEnd(rprop);
            vis_StateEnd(state);
        }
}

void Run(long cells)
{
    const int h = static_cast<int>(std::lround(std::cbrt(static_cast<double>(cells))));
    const long ne = static_cast<long>(h) * h * h;
    const int nn = (h + 1) * (h + 1) * (h + 1);
    vis_Model* model = Block(h);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_format_writers";
    std::filesystem::create_directories(dir);
    for (const char* format : {"ensight", "tecplot", "op2"}) {
        const bool ensight = format[0] == 'e', op2 = format[0] == 'o';
        const std::string out = (dir / (ensight ? "out.case" : op2 ? "out.op2" : "out.plt")).string();
        vdm_DataFun* df = vdm_DataFunBegin();
        vdm_EnSightLib* el = ensight ? vdm_EnSightLibBegin() : nullptr;
        vdm_TecplotLib* tl = ensight || op2 ? nullptr : vdm_TecplotLibBegin();
        vdm_NASLib* nl = op2 ? vdm_NASLibBegin() : nullptr;
        if (ensight)
            vdm_EnSightLibDataFun(el, df);
        else if (op2)
            vdm_NASLibDataFun(nl, df);
        else
            vdm_TecplotLibDataFun(tl, df);
        const std::size_t before = g_live;
        g_peak = g_live;
        const auto t0 = Clock::now();
        vdm_DataFunSetStatus(df, 2);
        vdm_DataFunOpen(df, 0, out.c_str(),
                        ensight ? int(VDM_ENSIGHTLIB_TYPE) : op2 ? int(VDM_NASLIB_OUTPUT2) : int(VDM_TECPLOTLIB_TYPE));
        vdm_DataFunWriteModel(df, model);
        WriteStates(df, model, nn, static_cast<int>(ne));
        vdm_DataFunClose(df);
        const int code = vdm_DataFunError(df);
        const auto t1 = Clock::now();
        std::uintmax_t bytes = 0;
        for (const auto& f : std::filesystem::directory_iterator(dir))
            bytes += f.file_size();
        const double write = Seconds(t0, t1);
        std::printf("%s, cells %ld: write %.2f s (%.0f ns/cell), output %.1f MB, peak %.1f MB (%.1f B/cell), code %d\n",
                    format, ne, write, 1e9 * write / static_cast<double>(ne), static_cast<double>(bytes) / 1e6,
                    static_cast<double>(g_peak - before) / 1e6, static_cast<double>(g_peak - before) / ne, code);
        vdm_DataFunEnd(df);
        if (el)
            vdm_EnSightLibEnd(el);
        if (tl)
            vdm_TecplotLibEnd(tl);
        if (nl)
            vdm_NASLibEnd(nl);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    std::filesystem::remove_all(dir);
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
