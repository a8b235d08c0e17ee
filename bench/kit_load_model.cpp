// bench-deps: kit
//
// The library manager loading a generated model: a block of hexahedra (default 100^3 =
// one million cells) published by a minimal format library as the standard model
// datasets (coordinates, shapes and orders, node lists, node and element user ids,
// element classes, part ids, material ids), whose values are generated when the manager
// reads them, as a library reading its file would. Reports the time of vdm_LManLoadModel,
// the peak of the kit's allocations (through its hooks) and the process's peak resident
// memory, at two sizes: the cost per element should stay flat and the peak grow linearly.
// Usage: bench_kit_load_model [cells per edge] [cells per edge]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/BenchMemory.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/system/vsy_Error.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_Model.h"

namespace {

using Clock = std::chrono::steady_clock;

// The generated library: a block of n^3 hexahedra on (n+1)^3 nodes.
struct BlockLib
{
    int ierr = 0;
    // Cells per edge; the block then has (n+1)^3 nodes and n^3 hexahedra.
    int n = 0;
    // The datasets defined in Run; GetLibrary hands this to the manager, and ReadDataset looks up
    // a dataset here by index to get its id.
    vdm_Library* library = nullptr;
};

// Ids 1 to 9 given to each dataset through Define and switched on in ReadDataset to pick which
// values to generate.
enum { X_N = 1, SHAP, MIJK, CONN, NID, EID, TYPE, PART, MID };

void Define(vdm_Library* library, const char* name, std::int64_t length, int rows, int columns, int type, int id)
{
    vdm_Dataset* d = vdm_DatasetBegin();
    vdm_DatasetDef(d, name, length, rows, columns, type);
    vdm_DatasetSetId(d, id);
    vdm_LibraryAddDataset(library, d);
}

// Type 1 gets the node count and any other type the element count; with n = 100 that is 1,030,301
// nodes and 1,000,000 elements.
void GetNumEntities(void* owner, int type, int* count)
{
    const auto* b = static_cast<BlockLib*>(owner);
    const int s = b->n + 1;
    *count = type == 1 ? s * s * s : b->n * b->n * b->n;
}

void GetLibrary(void* owner, vdm_Library** library)
{
    *library = static_cast<BlockLib*>(owner)->library;
}

int Error(void* owner)
{
    return vsy_ObjectError(owner);
}

// Generates a dataset's values into the caller's buffer, chosen by the dataset's id rather than
// its index, so the order of the Define calls does not matter; the buffer must hold the dataset's
// whole length.
void ReadDataset(void* owner, int index, void* data)
{
    const auto* b = static_cast<BlockLib*>(owner);
    vdm_Dataset* d = nullptr;
    vdm_LibraryGetDataset(b->library, index, &d);
    int id = 0;
    vdm_DatasetGetId(d, &id);
    const int n = b->n, s = n + 1;
    const int nodes = s * s * s, elems = n * n * n;
    auto* ints = static_cast<int*>(data);
    switch (id) {
    case X_N: {
        // Three floats per node, with i running fastest, so node (i, j, k) sits at 1 + i + s*(j +
        // s*k) in one-based numbering, spaced 0.1 apart.
        auto* x = static_cast<float*>(data);
        for (int k = 0, m = 0; k < s; ++k)
            for (int j = 0; j < s; ++j)
                for (int i = 0; i < s; ++i, m += 3)
                    x[m] = 0.1f * i, x[m + 1] = 0.1f * j, x[m + 2] = 0.1f * k;
        break;
    }
    case SHAP:
        for (int e = 0; e < elems; ++e)
            ints[e] = VIS_SHAPE_HEX;
        break;
    // Three zero ints per element.
    case MIJK: std::memset(data, 0, 3 * sizeof(int) * static_cast<std::size_t>(elems)); break;
    case CONN:
        for (int k = 0, m = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i, m += 8) {
                    // a is the cell's lowest corner node; for n = 2, s = 3, cell (1, 1, 0) gives a
                    // = 5, a bottom face 5, 6, 9, 8 and, adding s*s = 9, a top face 14, 15, 18,
                    // 17.
                    const int a = 1 + i + s * (j + s * k);
                    ints[m] = a, ints[m + 1] = a + 1, ints[m + 2] = a + 1 + s, ints[m + 3] = a + s;
                    for (int q = 0; q < 4; ++q)
                        ints[m + 4 + q] = ints[m + q] + s * s;
                }
        break;
    case NID:
        for (int i = 0; i < nodes; ++i)
            ints[i] = 3 * i + 1;
        break;
    case EID:
        for (int e = 0; e < elems; ++e)
            ints[e] = 7 * e + 3;
        break;
    case TYPE:
        for (int e = 0; e < elems; ++e)
            ints[e] = 1;
        break;
    case PART:
        for (int e = 0; e < elems; ++e)
            ints[e] = 1 + (e / (n * n)) * 4 / n;
        break;
    case MID:
        for (int e = 0; e < elems; ++e)
            ints[e] = 1 + e % 3;
        break;
    default: break;
    }
}

void Run(int n)
{
    // The counters are reset and the hooks installed before any kit object is made, so every kit
    // allocation of this run is counted until the hooks are removed at the end.
    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    const int s = n + 1;
    const int nodes = s * s * s, elems = n * n * n;
    BlockLib lib;
    lib.n = n;
    lib.library = vdm_LibraryBegin();
    vdm_LibraryDef(lib.library, "block", 99);
    // Lengths are multiplied in long long so that 3 or 8 times the count cannot overflow int.
    Define(lib.library, "X.N", 3LL * nodes, 3, nodes, SYS_FLOAT, X_N);
    Define(lib.library, "NID.N", nodes, 1, nodes, SYS_INTEGER, NID);
    Define(lib.library, "ELEM.NODE.EL", 8LL * elems, 1, elems, SYS_INTEGER, CONN);
    Define(lib.library, "ELEM.SHAP.E", elems, 1, elems, SYS_INTEGER, SHAP);
    Define(lib.library, "ELEM.MIJK.E", 3LL * elems, 3, elems, SYS_INTEGER, MIJK);
    Define(lib.library, "ELEM.TYPE.E", elems, 1, elems, SYS_INTEGER, TYPE);
    Define(lib.library, "EID.E", elems, 1, elems, SYS_INTEGER, EID);
    Define(lib.library, "PARTID.E", elems, 1, elems, SYS_INTEGER, PART);
    Define(lib.library, "MID.E", elems, 1, elems, SYS_INTEGER, MID);

    vdm_DataFun* df = vdm_DataFunBegin();
    // The BlockLib's address is the owner passed to every callback, so lib must live as long as df
    // is used.
    vdm_DataFunSetObj(df, &lib);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, Error);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMENTITIES, GetNumEntities);
    vdm_DataFunSet(df, VDM_DATAFUN_GETLIBRARY, GetLibrary);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, ReadDataset);
    vdm_LMan* lman = vdm_LManBegin();
    vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, df);
    vis_Model* model = vis_ModelBegin();
    // Only the load's own allocations are measured: base excludes the library, manager and empty
    // model, and the peak restarts from here.
    const std::size_t base = g_live;
    g_peak = g_live;

    const auto t0 = Clock::now();
    vdm_LManLoadModel(lman, model);
    const auto t1 = Clock::now();
    const int ierr = vsy_ObjectError(lman);
    const std::size_t held = g_live - base;
    const std::size_t peak = g_peak - base;

    void* object = nullptr;
    vis_ModelGetObject(model, 2080, &object);
    int nn = 0, ne = 0;
    // If the model holds no object under this id, nn and ne stay 0 and the report prints zeros.
    if (object)
        vis_ConnectInq(static_cast<vis_Connect*>(object), &nn, &ne);
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    // The per-element figures divide by the requested elems, not by the ne read back.
    std::printf("%9d hexahedra %9d nodes: load %.3f s (%.0f ns/element), model %.1f MB, kit peak %.1f MB "
                "(%.0f B/element), process peak %.1f MB%s\n",
                ne, nn, seconds, 1e9 * seconds / elems, held / 1e6, peak / 1e6,
                static_cast<double>(peak) / elems, BenchPeakKiB() / 1024.0, ierr ? "  FAILED" : "");
    vis_ModelDelete(model);
    vis_ModelEnd(model);
    vdm_LManEnd(lman);
    vdm_DataFunEnd(df);
    vdm_LibraryEnd(lib.library);
    vsy_MemorySetHooks(nullptr, nullptr, nullptr);
    // Any bytes still counted after every object has been ended were allocated through the hooks
    // and never freed.
    if (g_live != 0)
        std::printf("  %zu bytes still held after the model was deleted\n", g_live);
}

} // namespace

int main(int argc, char** argv)
{
    const int a = argc > 1 ? std::atoi(argv[1]) : 100;
    // 126^3 = 2,000,376 cells, about twice the default 100^3; a second size of 0 or less skips the
    // second run.
    const int b = argc > 2 ? std::atoi(argv[2]) : 126;
    Run(a);
    if (b > 0)
        Run(b);
    return 0;
}
