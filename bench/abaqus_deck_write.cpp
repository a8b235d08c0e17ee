// bench-deps: kit_writers kit platform_os
//
// The Abaqus deck writer on a generated kit model: a block of k x k x m hexahedra (about n
// elements, n = argv[1], default a million) of one solid property and an isotropic
// material, the bottom face's nodes fixed, a force on every top node and a pressure on the
// top face of every top element, in one static step. The model is written to a deck in a
// temporary folder (removed afterwards); the time per element should stay flat from n / 2
// to n.
// Usage: bench_abaqus_deck_write [elements]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bench/BenchDeck.h"
#include "bench/BenchMemory.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/writers/abaqus/vis_ABAFwt.h"

namespace {

// Builds the benchmark's kit model in memory. Nodes carry their own ids as user ids. Elements are
// numbered from 1, x fastest, then y, then z, with class 1, property 1 and user id equal to their
// number.
vis_Model* Block(const BenchBlock& b)
{
    vis_Connect* c = vis_ConnectBegin();
    // Counts are narrowed to int, so the block must stay under the int range in nodes and
    // elements.
    vis_ConnectDef(c, static_cast<int>(b.nodes()), static_cast<int>(b.elements()));
    for (long long z = 0; z <= b.m; ++z)
        for (long long y = 0; y <= b.k; ++y)
            for (long long x = 0; x <= b.k; ++x) {
                const int n = static_cast<int>(b.node(x, y, z));
                const double p[3] = {double(x), double(y), double(z)};
                vis_ConnectSetCoordsdv(c, n, p);
                vis_ConnectSetNodeAssoc(c, VIS_ASSOC_USERID, n, n);
            }
    int e = 0;
    for (long long z = 0; z < b.m; ++z)
        for (long long y = 0; y < b.k; ++y)
            for (long long x = 0; x < b.k; ++x) {
                ++e;
                const int nodes[8] = {int(b.node(x, y, z)),         int(b.node(x + 1, y, z)),
                                      int(b.node(x + 1, y + 1, z)), int(b.node(x, y + 1, z)),
                                      int(b.node(x, y, z + 1)),     int(b.node(x + 1, y, z + 1)),
                                      int(b.node(x + 1, y + 1, z + 1)), int(b.node(x, y + 1, z + 1))};
                vis_ConnectSetTopology(c, e, VIS_SHAPE_HEX, 2, 0, 0);
                vis_ConnectSetElemNode(c, e, nodes);
                vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, 1);
                vis_ConnectSetElemAssoc(c, VIS_ASSOC_PROPERTY, e, 1);
                vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, e, e);
            }
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
    // The grid function is fetched only after the connect object is set on the model; it is then
    // handed to the load case below.
    void* gridfun = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);

    vsy_HashTable* eprops = vsy_HashTableBegin();
    vis_EProp* solid = vis_EPropBegin();
    vis_EPropDef(solid, 1);
    vis_EPropSetValuei(solid, 0, 1);
    vsy_HashTableInsert(eprops, 1, solid);
    vis_ModelSetHashTable(model, VIS_OBJ_EPROP, eprops);
    vsy_HashTable* mprops = vsy_HashTableBegin();
    vis_MProp* steel = vis_MPropBegin();
    vis_MPropDef(steel, 0);
    vis_MPropSetValued(steel, 1, 210000.0);
    vis_MPropSetValued(steel, 2, 0.3);
    vis_MPropSetValued(steel, 0, 7.85e-9);
    vsy_HashTableInsert(mprops, 1, steel);
    vis_ModelSetHashTable(model, VIS_OBJ_MPROP, mprops);

    vis_RCase* rc = vis_RCaseBegin();
    vis_LCase* lc = vis_LCaseBegin();
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, gridfun);
    const double force[3] = {0.0, 0.0, -1.0}, pressure[4] = {1.0, 1.0, 1.0, 1.0};
    // Only the nodes of the bottom layer (z = 0) and the top layer (z = m) are visited. Each
    // bottom node gets tags 1 to 3 fixed, and each top node gets the force.
    for (long long y = 0; y <= b.k; ++y)
        for (long long x = 0; x <= b.k; ++x) {
            for (int tag = 1; tag <= 3; ++tag)
                vis_RCaseSetSPCdv(rc, static_cast<int>(b.node(x, y, 0)), tag, VIS_RCASE_FIXED, nullptr, 0);
            vis_LCaseSetConcdv(lc, static_cast<int>(b.node(x, y, b.m)), 1, force);
        }
    // The loop runs over the top layer of elements only. Their numbers follow the numbering above:
    // with k = 2 and m = 3, x = y = 0 gives 1 + 2*(0 + 2*2) = 9, the first element of layer 3
    // (elements 9 to 12).
    for (long long y = 0; y < b.k; ++y)
        for (long long x = 0; x < b.k; ++x)
            vis_LCaseSetDistdv(lc, 3, static_cast<int>(1 + x + b.k * (y + b.k * (b.m - 1))), 6, 2, pressure);
    // Every table and list holds a single entry with key 1, which is the id that element property
    // 1 and the step's load list refer to.
    vsy_HashTable* rcases = vsy_HashTableBegin();
    vsy_HashTableInsert(rcases, 1, rc);
    vis_ModelSetHashTable(model, VIS_OBJ_RCASE, rcases);
    vsy_HashTable* lcases = vsy_HashTableBegin();
    vsy_HashTableInsert(lcases, 1, lc);
    vis_ModelSetHashTable(model, VIS_OBJ_LCASE, lcases);
    vsy_List* steps = vsy_ListBegin();
    vis_SProp* sp = vis_SPropBegin();
    vis_SPropDef(sp, 1);
    vis_SPropSetValuei(sp, 8, 1);
    vis_SPropSetValuei(sp, 2, 1);
    const int loads[1] = {1};
    vis_SPropSetValueiv(sp, 3, loads);
    vsy_ListInsert(steps, 1, sp);
    vis_ModelSetList(model, VIS_OBJ_SPROP, steps);
    return model;
}

} // namespace

int main(int argc, char** argv)
{
    const long long n = argc > 1 ? std::atoll(argv[1]) : 1000000;
    // mkdtemp fills in the XXXXXX in place, so dir must be a writable array rather than a string
    // literal.
    char dir[] = "/tmp/bench_abaqus_write_XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    const std::string path = std::string(dir) + "/block.inp";
    int status = 0;
    // With n = 1, n / 2 is 0, and BenchBlock::around clamps it to a 1 x 1 x 1 block. With 500000,
    // k = 79 and m = 500000 / 6241 = 80, giving 499280 elements.
    for (long long size : {n / 2, n}) {
        const BenchBlock b = BenchBlock::around(size);
        // Building the model is kept outside the timed span, so only the writer is measured.
        vis_Model* model = Block(b);
        const auto t = std::chrono::steady_clock::now();
        vis_ABAFwt* fwt = vis_ABAFwtBegin();
        vis_ABAFwtWriteModel(fwt, model, path.c_str());
        // The error code is read before vis_ABAFwtEnd releases the writer.
        const int code = fwt->ierr;
        vis_ABAFwtEnd(fwt);
        const double seconds = BenchSince(t);
        // BenchPeakKiB is the whole process's high-water mark, so the second size's figure also
        // covers the first size's run.
        std::printf("%lld elements, %lld nodes: write %.3f s (%.3f us/element), deck %lld bytes, code %d, peak %ld KiB\n",
                    b.elements(), b.nodes(), seconds, 1e6 * seconds / double(b.elements()), BenchFileBytes(path), code,
                    BenchPeakKiB());
        // OR-ing the codes makes any nonzero writer code from either size end in exit status 1.
        status |= code;
        vis_ModelDelete(model);
        vis_ModelEnd(model);
    }
    // Both sizes write to the same path, so one removal, followed by rmdir, clears the folder.
    std::remove(path.c_str());
    rmdir(dir);
    return status == 0 ? 0 : 1;
}
