// bench-deps: kit
//
// A model's cases and contact pair through the whole road of a deck library: the objects
// defined as standard datasets (vdm_LibraryDef...), served from the objects when the
// library manager reads them (vdm_DatasetReadModel) and loaded back (vdm_LManLoadModel).
// The model is a layer of n x n linear hexahedra with a restraint case (three fixed tags at
// every bottom node, a prescribed value at every top node), a constraint case (a two-term
// equation per top node), initial values of two tags at every node, a load case
// (temperatures at every node, body forces on every element, pressure on every top face)
// and a contact pair (every bottom face as master, every top node a slave with its area).
// Two sizes (default 500^2 and 1000^2 elements: a quarter and one million); the definition
// and the load should cost the same per element at both, and the kit's peak grow linearly.
// Usage: bench_kit_model_families [elements per edge] [elements per edge]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchMemory.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_System.h"

namespace {

using Clock = std::chrono::steady_clock;

// The deck library's objects and the library that publishes them.
struct Deck
{
    int ierr = 0;
    vis_Connect* connect = nullptr;
    vis_GridFun* gridfun = nullptr;
    vsy_HashTable* rcase = nullptr;
    vsy_HashTable* mcase = nullptr;
    vsy_HashTable* icase = nullptr;
    vsy_HashTable* lcase = nullptr;
    vsy_HashTable* cpair = nullptr;
    vdm_Library* library = nullptr;
};

vsy_HashTable* One(int key, void* object)
{
    vsy_HashTable* t = vsy_HashTableBegin();
    vsy_HashTableDef(t, 1);
    vsy_HashTableInsert(t, key, object);
    return t;
}

void Build(Deck* d, int n)
{
    const int s = n + 1, nodes = 2 * s * s, elems = n * n;
    vis_Connect* c = d->connect = vis_ConnectBegin();
    vis_ConnectPre(c, 4);
    vis_ConnectDef(c, nodes, elems);
    for (int k = 0, m = 1; k < 2; ++k)
        for (int j = 0; j < s; ++j)
            for (int i = 0; i < s; ++i, ++m) {
                const double x[3] = {0.1 * i, 0.1 * j, 0.1 * k};
                vis_ConnectSetCoordsdv(c, m, x);
            }
    for (int j = 0, e = 1; j < n; ++j)
        for (int i = 0; i < n; ++i, ++e) {
            const int a = 1 + i + s * j;
            const int hex[8] = {a, a + 1, a + 1 + s, a + s, a + s * s, a + 1 + s * s, a + 1 + s + s * s, a + s + s * s};
            vis_ConnectSetTopology(c, e, VIS_SHAPE_HEX, 0, 0, 0);
            vis_ConnectSetElemNode(c, e, hex);
        }
    d->gridfun = vis_GridFunBegin();
    vis_ConnectGridFun(c, d->gridfun);

    const int top = s * s; // the first top node is top + 1
    vis_RCase* rc = vis_RCaseBegin();
    const double lift = 0.01;
    for (int m = 1; m <= top; ++m) {
        for (int tag = 1; tag <= 3; ++tag)
            vis_RCaseSetSPCdv(rc, m, tag, VIS_RCASE_FIXED, nullptr, 0);
        vis_RCaseSetSPCdv(rc, top + m, 3, VIS_RCASE_VALUE, &lift, 0);
    }
    d->rcase = One(1, rc);
    vis_MCase* mc = vis_MCaseBegin();
    const int tags[2] = {1, 1};
    const double coef[2] = {1.0, -1.0};
    for (int m = 1; m <= top; ++m) {
        const int pair[2] = {top + m, m};
        vis_MCaseSetMPCdv(mc, m, 2, pair, tags, coef, 0.0);
    }
    d->mcase = One(1, mc);
    vis_ICase* ic = vis_ICaseBegin();
    const int itags[2] = {1, 2};
    for (int m = 1; m <= nodes; ++m) {
        const double v[2] = {0.5 * m, -0.5};
        vis_ICaseSetSPVdv(ic, m, VIS_ICASE_VALUE, 2, itags, v);
    }
    d->icase = One(1, ic);
    vis_LCase* lc = vis_LCaseBegin();
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, d->gridfun);
    for (int m = 1; m <= nodes; ++m) {
        const double t = 20.0 + m % 7;
        vis_LCaseSetConcdv(lc, m, 4, &t);
    }
    double body[24] = {}, pressure[4] = {1, 1, 1, 1};
    for (int i = 2; i < 24; i += 3)
        body[i] = -9.81;
    for (int e = 1; e <= elems; ++e) {
        vis_LCaseSetElemdv(lc, e, 1, body);
        vis_LCaseSetDistdv(lc, 3, e, 6, 2, pressure);
    }
    d->lcase = One(1, lc);
    vis_CPair* cp = vis_CPairBegin();
    vis_CPairDef(cp, VIS_CPAIR_FACE, VIS_CPAIR_NODE);
    vis_CPairSetObject(cp, VIS_OBJ_GRIDFUN, d->gridfun);
    for (int e = 1; e <= elems; ++e)
        vis_CPairSetMaster(cp, e, 5);
    for (int m = 1; m <= top; ++m)
        vis_CPairSetSlaveNodedv(cp, top + m, 0.01);
    d->cpair = One(1, cp);
}

void Define(Deck* d)
{
    int nodes = 0, elems = 0;
    vis_ConnectInq(d->connect, &nodes, &elems);
    d->library = vdm_LibraryBegin();
    vdm_LibraryDef(d->library, "deck", 99);
    vdm_LibraryDefModel(d->connect, d->library, 0x10, 0);
    vdm_LibraryDefRCase(d->library, d->rcase, 1, nodes);
    vdm_LibraryDefMCase(d->library, d->mcase, 1);
    vdm_LibraryDefICase(d->library, d->icase, 1, nodes);
    vdm_LibraryDefLCase(d->library, d->lcase, 1, 6, nodes, elems);
    vdm_LibraryDefCPair(d->library, d->cpair, 1, nodes, elems);
}

void GetNumEntities(void* owner, int type, int* count)
{
    int nodes = 0, elems = 0;
    vis_ConnectInq(static_cast<Deck*>(owner)->connect, &nodes, &elems);
    *count = type == 1 ? nodes : elems;
}

void GetLibrary(void* owner, vdm_Library** library)
{
    *library = static_cast<Deck*>(owner)->library;
}

int Error(void* owner)
{
    return vsy_ObjectError(owner);
}

// The library's read operation: every dataset served from the objects.
void ReadDataset(void* owner, int index, void* data)
{
    auto* d = static_cast<Deck*>(owner);
    vdm_Dataset* ds = nullptr;
    vdm_LibraryGetDataset(d->library, index, &ds);
    char name[VDM_DATASET_NAME], base[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0, id = 0, number = 0, j = 0, k = 0, served = 0;
    vdm_DatasetInq(ds, name, &length, &rows, &columns, &type);
    vdm_DatasetGetId(ds, &id);
    vdm_DatasetDecodeName(ds, base, &number, &j, &k);
    if (id == 1012 || id == 1013) {
        vdm_DatasetReadConnect(d->connect, id, 1, static_cast<int*>(data), nullptr, nullptr, length);
        return;
    }
    vdm_DatasetReadModel(d->connect, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, d->rcase,
                         d->icase, d->lcase, d->mcase, nullptr, d->cpair, nullptr, nullptr, nullptr, id, number,
                         type == SYS_DOUBLE, data, length, &served);
}

template <typename T>
void EndTable(vsy_HashTable* t, void (*end)(T*))
{
    void* object = nullptr;
    vsy_HashTableLookup(t, 1, &object);
    end(static_cast<T*>(object));
    vsy_HashTableEnd(t);
}

void Run(int n)
{
    g_live = g_peak = 0;
    vsy_MemorySetHooks(BenchCountMalloc, BenchCountRealloc, BenchCountFree);
    const int elems = n * n;
    Deck deck;
    Build(&deck, n);
    const auto t0 = Clock::now();
    Define(&deck);
    const auto t1 = Clock::now();
    int count = 0;
    vdm_LibraryGetNumDataset(deck.library, &count);

    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_DataFunSetObj(df, &deck);
    vdm_DataFunSet(df, VDM_DATAFUN_ERROR, Error);
    vdm_DataFunSet(df, VDM_DATAFUN_GETNUMENTITIES, GetNumEntities);
    vdm_DataFunSet(df, VDM_DATAFUN_GETLIBRARY, GetLibrary);
    vdm_DataFunSet(df, VDM_DATAFUN_READDATASET, ReadDataset);
    vdm_LMan* lman = vdm_LManBegin();
    vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, df);
    vis_Model* model = vis_ModelBegin();
    const std::size_t base = g_live;
    g_peak = g_live;
    const auto t2 = Clock::now();
    vdm_LManLoadModel(lman, model);
    const auto t3 = Clock::now();
    const int ierr = vsy_ObjectError(lman);
    const std::size_t held = g_live - base, peak = g_peak - base;
    int cases = 0;
    for (int type : {VIS_OBJ_RCASE, VIS_OBJ_MCASE, VIS_OBJ_ICASE, VIS_OBJ_LCASE, VIS_OBJ_CPAIR}) {
        vsy_HashTable* t = nullptr;
        vis_ModelGetHashTable(model, type, &t);
        int c = 0;
        if (t)
            vsy_HashTableCount(t, &c);
        cases += c;
    }
    const double define = std::chrono::duration<double>(t1 - t0).count();
    const double load = std::chrono::duration<double>(t3 - t2).count();
    std::printf("%8d hexahedra, %d datasets: define %.3f s (%.0f ns/element), load %.3f s (%.0f ns/element), "
                "%d cases and pairs, model %.1f MB, kit peak %.1f MB (%.0f B/element), process peak %.1f MB%s\n",
                elems, count, define, 1e9 * define / elems, load, 1e9 * load / elems, cases, held / 1e6,
                peak / 1e6, static_cast<double>(peak) / elems, BenchPeakKiB() / 1024.0, ierr ? "  FAILED" : "");
    vis_ModelDelete(model);
    vis_ModelEnd(model);
    vdm_LManEnd(lman);
    vdm_DataFunEnd(df);
    vdm_LibraryEnd(deck.library);
    EndTable(deck.rcase, vis_RCaseEnd);
    EndTable(deck.mcase, vis_MCaseEnd);
    EndTable(deck.icase, vis_ICaseEnd);
    EndTable(deck.lcase, vis_LCaseEnd);
    EndTable(deck.cpair, vis_CPairEnd);
    vis_GridFunEnd(deck.gridfun);
    vis_ConnectEnd(deck.connect);
    vsy_MemorySetHooks(nullptr, nullptr, nullptr);
    if (g_live != 0)
        std::printf("  %zu bytes still held after everything was ended\n", g_live);
}

} // namespace

int main(int argc, char** argv)
{
    const int a = argc > 1 ? std::atoi(argv[1]) : 500;
    const int b = argc > 2 ? std::atoi(argv[2]) : 1000;
    Run(a);
    if (b > 0)
        Run(b);
    return 0;
}
