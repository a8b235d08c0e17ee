// bench-deps: kit kit_writers
//
// The ANSYS input writer on a generated block of k x k x k eight-node hexahedra (about n
// elements, n = argv[1], default a million, and half of it): every element of one property
// and material, a restraint at every node of the bottom, a force at every node of the top,
// a pressure on the top face of every top element and one static solution step. The time
// per element should be the same at both sizes.
// Usage: bench_ansys_writer [elements]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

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
#include "kit/writers/ansys/vis_ANSFwt.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds a cube of hexahedra close to `target` in number, times the model build and the write of
// the .cdb file, prints both with the file size and the writer's error code, and then ends every
// object it made.
void Run(long long target)
{
    // The edge k is the rounded cube root, at least 1. For example, target 500000 gives a cube
    // root of 79.37, so k = 79, with 493039 elements and 80^3 = 512000 nodes.
    const int k = std::max(1, static_cast<int>(std::llround(std::cbrt(static_cast<double>(target)))));
    const int s = k + 1, nodes = s * s * s, elems = k * k * k;
    // Nodes are numbered from 1 with i fastest, so node(0,0,0) = 1 and node(k,k,k) = s*s*s =
    // nodes.
    const auto node = [&](int i, int j, int l) { return 1 + i + s * (j + s * l); };
    const Clock::time_point t0 = Clock::now();
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, nodes, elems);
    for (int l = 0; l < s; ++l)
        for (int j = 0; j < s; ++j)
            for (int i = 0; i < s; ++i) {
                const double x[3] = {double(i), double(j), double(l)};
                vis_ConnectSetCoordsdv(c, node(i, j, l), x);
            }
    int e = 0;
    for (int l = 0; l < k; ++l)
        for (int j = 0; j < k; ++j)
            for (int i = 0; i < k; ++i) {
                // The corners run round the bottom face at level l in i, j order, then round the
                // top face at l + 1 in the same order.
                const int list[8] = {node(i, j, l),         node(i + 1, j, l),         node(i + 1, j + 1, l),
                                     node(i, j + 1, l),     node(i, j, l + 1),         node(i + 1, j, l + 1),
                                     node(i + 1, j + 1, l + 1), node(i, j + 1, l + 1)};
                // Element numbers also start at 1 with i fastest and l slowest, so the top layer
                // holds the last k*k numbers.
                ++e;
                vis_ConnectSetTopology(c, e, VIS_SHAPE_HEX, 2, 0, 0);
                vis_ConnectSetElemNode(c, e, list);
                // Every element gets class and property 1, the same key under which the one EProp
                // is inserted below.
                vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, e, 1);
                vis_ConnectSetElemAssoc(c, VIS_ASSOC_PROPERTY, e, 1);
            }
    vis_Model* model = vis_ModelBegin();
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
    void* gridfun = nullptr;
    // The grid function fetched from the model after the connectivity is set is the one handed to
    // the load case.
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    vsy_HashTable* eprops = vsy_HashTableBegin();
    vis_EProp* ep = vis_EPropBegin();
    vis_EPropDef(ep, 1);
    vis_EPropSetValuei(ep, 0, 1);
    vsy_HashTableInsert(eprops, 1, ep);
    vis_ModelSetHashTable(model, VIS_OBJ_EPROP, eprops);
    vsy_HashTable* mprops = vsy_HashTableBegin();
    vis_MProp* mp = vis_MPropBegin();
    vis_MPropDef(mp, 0);
    vis_MPropSetValued(mp, 1, 2.1e5);
    vis_MPropSetValued(mp, 2, 0.3);
    vsy_HashTableInsert(mprops, 1, mp);
    vis_ModelSetHashTable(model, VIS_OBJ_MPROP, mprops);
    vis_RCase* rc = vis_RCaseBegin();
    vis_LCase* lc = vis_LCaseBegin();
    vis_LCaseSetObject(lc, VIS_OBJ_GRIDFUN, gridfun);
    const double f[3] = {0.0, 0.0, -1.0}, p[4] = {2.0, 2.0, 2.0, 2.0};
    // Each of the s*s bottom nodes (l = 0) is fixed in tags 1 to 3, and each top node (l = k) gets
    // the force f.
    for (int j = 0; j < s; ++j)
        for (int i = 0; i < s; ++i) {
            for (int tag = 1; tag <= 3; ++tag)
                vis_RCaseSetSPCdv(rc, node(i, j, 0), tag, VIS_RCASE_FIXED, nullptr, 0);
            vis_LCaseSetConcdv(lc, node(i, j, k), 1, f);
        }
    // This loop covers the top layer only. For example, with k = 2 there are 8 elements and the
    // pressure p goes on face 6 of elements 5 to 8.
    for (int el = elems - k * k + 1; el <= elems; ++el)
        vis_LCaseSetDistdv(lc, 3, el, 6, 2, p);
    vsy_HashTable* rcases = vsy_HashTableBegin();
    vsy_HashTableInsert(rcases, 1, rc);
    vis_ModelSetHashTable(model, VIS_OBJ_RCASE, rcases);
    vsy_HashTable* lcases = vsy_HashTableBegin();
    vsy_HashTableInsert(lcases, 1, lc);
    vis_ModelSetHashTable(model, VIS_OBJ_LCASE, lcases);
    vsy_List* sprops = vsy_ListBegin();
    vis_SProp* sp = vis_SPropBegin();
    vis_SPropDef(sp, 1);
    vis_SPropSetValuei(sp, 8, 1);
    vis_SPropSetValuei(sp, 2, 1);
    // The solution step names load case 1, the key under which lc is inserted into lcases.
    const int loads[1] = {1};
    vis_SPropSetValueiv(sp, 3, loads);
    vsy_ListInsert(sprops, 1, sp);
    vis_ModelSetList(model, VIS_OBJ_SPROP, sprops);
    // The build time ends here, so the write time below covers only the writer.
    const Clock::time_point t1 = Clock::now();

    // The process id in the name keeps runs going at the same time from writing to one file.
    const std::string path = "/tmp/bench_ansys_writer_" + std::to_string(getpid()) + ".cdb";
    vis_ANSFwt* fwt = vis_ANSFwtBegin();
    vis_ANSFwtWriteModel(fwt, model, path.c_str());
    // The error code is read before vis_ANSFwtEnd, since the writer is gone after it.
    const int code = vis_ANSFwtError(fwt);
    vis_ANSFwtEnd(fwt);
    const Clock::time_point t2 = Clock::now();
    // The size is found by seeking to the end. If the file cannot be opened, the size is printed
    // as 0.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    long size = 0;
    if (file) {
        std::fseek(file, 0, SEEK_END);
        size = std::ftell(file);
        std::fclose(file);
    }
    std::remove(path.c_str());
    const double build = std::chrono::duration<double>(t1 - t0).count();
    const double write = std::chrono::duration<double>(t2 - t1).count();
    std::printf("%9d elements %9d nodes: model %.2f s, write %.2f s (%.0f ns/element), %.1f MB, code %d\n", elems,
                nodes, build, write, 1e9 * write / elems, size / 1e6, code);
    // The model's objects end with their tables.
    vsy_HashTableVisit(eprops, false, [](int, void* v) { vis_EPropEnd(static_cast<vis_EProp*>(v)); });
    vsy_HashTableVisit(mprops, false, [](int, void* v) { vis_MPropEnd(static_cast<vis_MProp*>(v)); });
    vis_RCaseEnd(rc);
    vis_LCaseEnd(lc);
    vis_SPropEnd(sp);
    vsy_HashTableEnd(eprops);
    vsy_HashTableEnd(mprops);
    vsy_HashTableEnd(rcases);
    vsy_HashTableEnd(lcases);
    vsy_ListEnd(sprops);
    vis_ModelEnd(model);
    vis_ConnectEnd(c);
}

} // namespace

int main(int argc, char** argv)
{
    // The default is a million elements. Half the size is run first, so the ns/element figures of
    // the two runs can be compared. Any n below 2 still gives one element, since k is at least 1.
    const long long n = argc > 1 ? std::atoll(argv[1]) : 1000000;
    Run(n / 2);
    Run(n);
    return 0;
}
