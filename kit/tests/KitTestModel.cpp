/*
 * Builds one fixed test model, publishes it as datasets of a test library, and tears it down.
 * KitTestModelBegin fills a 12-node, 7-element connectivity, the shell element data, coordinate
 * systems, units, global properties and sets. It then makes the grid function from the
 * connectivity before AddProperties and AddCases, because load cases and contact pairs are given
 * that grid function. KitTestModelPublish defines the model's datasets through the library
 * definers and fills each new dataset with Serve. KitTestModelEnd ends every object, table and
 * list. KitTestModelValues finds a published dataset's bytes by name.
 */
#include "kit/tests/KitTestModel.h"

#include <cstring>
#include <string>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/system/vsy_System.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/model/objects/vis_Units.h"

namespace {

// Visitor for the coordinate-system table: ends one system.
void EndCoordSys(void* object)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(object));
}

// Visitor for the set tables: calls vis_IdTranEndUProp on the set while it is still alive, then
// ends the set.
void EndSet(void* object)
{
    auto* set = static_cast<vis_IdTran*>(object);
    vis_IdTranEndUProp(set);
    vis_IdTranEnd(set);
}

// A fresh hash table for one kind of object; callers key each object by its id where one is set.
vsy_HashTable* Table()
{
    vsy_HashTable* t = vsy_HashTableBegin();
    vsy_HashTableDef(t, 4);
    return t;
}

// Builds a set of ids.size() entries numbered from 1 in list order; {1, 2, 3} puts id 1 at entry 1
// and id 3 at entry 3.
vis_IdTran* Set(int parent, int child, std::initializer_list<int> ids)
{
    vis_IdTran* set = vis_IdTranBegin();
    vis_IdTranDef(set, static_cast<int>(ids.size()));
    vis_IdTranSetEntType(set, parent, child);
    int i = 0;
    for (int id : ids)
        vis_IdTranSetId(set, ++i, id);
    return set;
}

template <typename T>
void Put(std::vector<unsigned char>& out, const std::vector<T>& values)
{
    // The buffer is sized to exactly the vector's bytes. An empty vector leaves an empty buffer
    // and skips memcpy.
    out.resize(values.size() * sizeof(T));
    if (!values.empty())
        std::memcpy(out.data(), values.data(), out.size());
}

// The values of one dataset: the model datasets from the model's objects through the
// kit's own server, the model integer and the element data of the fixture's arrays here.
void Serve(KitTestModel* m, vdm_Dataset* d, std::vector<unsigned char>& out)
{
    char name[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0, id = 0;
    vdm_DatasetInq(d, name, &length, &rows, &columns, &type);
    vdm_DatasetGetId(d, &id);
    // Four ids are answered from the fixture instead of the model server. 1012 and 1013 get 200
    // zero integers, and 1012 carries m->param in entry 13. 1018 and 1050 get the ers floats and
    // the thickness doubles.
    switch (id) {
    case 1012: {
        std::vector<int> ints(200, 0);
        ints[13] = m->param;
        return Put(out, ints);
    }
    case 1013: return Put(out, std::vector<int>(200, 0));
    case 1018: return Put(out, m->ers);
    case 1050: return Put(out, m->thickness);
    default: break;
    }
    int width = 0;
    vsy_DataTypeSize(type, &width);
    // Every other dataset's buffer is length times the type's byte width, zeroed so values the
    // server does not write stay 0; for example, 36 doubles give 288 bytes.
    out.assign(static_cast<std::size_t>(length) * static_cast<std::size_t>(width), 0);
    char base[VDM_DATASET_NAME];
    int number = 0, j = 0, k = 0, served = 0;
    vdm_DatasetDecodeName(d, base, &number, &j, &k);
    // The number from the name goes with the id, and the double flag follows the dataset's type,
    // so the width written matches the width used to size the buffer.
    vdm_DatasetReadModel(m->connect, m->csys, m->nodesets, m->elemsets, m->entsets, m->mprop, m->eprop, m->tcurve,
                         m->rcase, m->icase, m->lcase, m->mcase, m->asurf, m->cpair, m->sprop, m->gprop, m->units,
                         id, number, type == SYS_DOUBLE, out.data(), length, &served);
}

template <typename T>
void Keep(vsy_HashTable* table, int key, T* object)
{
    vsy_HashTableInsert(table, key, object);
}

// Builds the property objects. Materials are keyed 1 and 2, element properties 10 and 20, and time
// curves 3, 4 and 6. Two solution properties sit in a list at positions 1 and 2, and three
// analytic surfaces are keyed 1, 2 and 5. Where an object is given an id, its key equals that id.
void AddProperties(KitTestModel* m)
{
    m->mprop = Table();
    vis_MProp* steel = vis_MPropBegin();
    vis_MPropDef(steel, 0);
    vis_MPropSetValued(steel, 0, 7.85e-9);
    vis_MPropSetValued(steel, 1, 210000.0);
    vis_MPropSetValued(steel, 2, 0.3);
    vis_MPropSetName(steel, "Steel");
    vis_MPropSetId(steel, 1);
    Keep(m->mprop, 1, steel);
    vis_MProp* ply = vis_MPropBegin();
    vis_MPropDef(ply, 2);
    const double e[3] = {140000.0, 9000.0, 9000.0};
    vis_MPropSetValuedv(ply, 7, e);
    vis_MPropSetValueId(ply, 4, 3);
    vis_MPropSetName(ply, "Ply");
    vis_MPropSetId(ply, 2);
    Keep(m->mprop, 2, ply);

    m->eprop = Table();
    vis_EProp* solid = vis_EPropBegin();
    vis_EPropDef(solid, 1);
    vis_EPropSetValuei(solid, 0, 1);
    vis_EPropSetName(solid, "Solid");
    vis_EPropSetId(solid, 10);
    Keep(m->eprop, 10, solid);
    vis_EProp* skin = vis_EPropBegin();
    vis_EPropDef(skin, 2);
    vis_EPropSetValuei(skin, 0, 2);
    const double corners[4] = {0.5, 0.6, 0.7, 0.8};
    vis_EPropSetValuedv(skin, 7, corners);
    vis_EPropSetValuec(skin, 66, "S4R");
    const int dims[1] = {2}, layup[2] = {45, -45};
    vis_EPropAddUserValue(skin, 1, "Layup", dims, 1, layup);
    vis_EPropSetName(skin, "Skin");
    vis_EPropSetId(skin, 20);
    Keep(m->eprop, 20, skin);

    m->sprop = vsy_ListBegin();
    vis_SProp* step = vis_SPropBegin();
    vis_SPropDef(step, 1);
    vis_SPropSetValuec(step, 19, "Static step");
    vis_SPropSetValuei(step, 22, 1);
    vis_SPropSetValued(step, 7, 1.5);
    vsy_ListInsert(m->sprop, 1, step);
    vis_SProp* modes = vis_SPropBegin();
    vis_SPropDef(modes, 2);
    vis_SPropSetValuei(modes, 1, 10);
    vsy_ListInsert(m->sprop, 2, modes);

    m->tcurve = Table();
    vis_TCurve* ramp = vis_TCurveBegin();
    vis_TCurveDef(ramp, 0, 1);
    // x repeats 1, so the ramp's y steps from 1 to 2 at x = 1 before it holds and falls to 0 at x
    // = 3.
    const double x[5] = {0, 1, 1, 2, 3}, y[5] = {0, 1, 2, 2, 0};
    vis_TCurveSetPWLineardv(ramp, 5, x, y);
    vis_TCurveSetFactord(ramp, 1, 2.0);
    vis_TCurveSetFactord(ramp, 2, 0.5);
    vis_TCurveSetId(ramp, 3);
    Keep(m->tcurve, 3, ramp);
    vis_TCurve* pair = vis_TCurveBegin();
    vis_TCurveDef(pair, 0, 2);
    // y2 holds two values for each of the three x, matching the 2 given to vis_TCurveDef; the ramp
    // has one per x.
    const double x2[3] = {0, 10, 20}, y2[6] = {1, 2, 3, 4, 5, 6};
    vis_TCurveSetPWLineardv(pair, 3, x2, y2);
    vis_TCurveSetFactord(pair, 3, 4.0);
    vis_TCurveSetFactord(pair, 4, -1.0);
    vis_TCurveSetId(pair, 4);
    Keep(m->tcurve, 4, pair);
    // Curve 6 is defined and keyed, but it gets no points.
    vis_TCurve* other = vis_TCurveBegin();
    vis_TCurveDef(other, 1, 1);
    vis_TCurveSetId(other, 6);
    Keep(m->tcurve, 6, other);

    m->asurf = Table();
    const double p[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    vis_ASurf* plane = vis_ASurfBegin();
    vis_ASurfDef(plane, VIS_ASURF_PLANE);
    vis_ASurfSetPlanedv(plane, p[0], p[1], p[2], 3.0, 2.0);
    Keep(m->asurf, 1, plane);
    vis_ASurf* ruled = vis_ASurfBegin();
    vis_ASurfDef(ruled, VIS_ASURF_SEGMENT_RULE);
    vis_ASurfSetName(ruled, "Die");
    for (int i = 0; i < 3; ++i)
        vis_ASurfSetPointdv(ruled, i + 1, p[i]);
    const int line[2] = {1, 2}, arc[3] = {1, 2, 3};
    // Segment 1 joins points 1 and 2, and segment 2 runs through points 1, 2 and 3 as numbered by
    // vis_ASurfSetPointdv.
    vis_ASurfSegSegment(ruled, 1, 1, line);
    vis_ASurfSegSegment(ruled, 2, 2, arc);
    vis_ASurfSetSegmentRuledv(ruled, p[0], p[1], p[2]);
    vis_ASurfSetSegmentParam(ruled, 0.25);
    Keep(m->asurf, 2, ruled);
    vis_ASurf* nurbs = vis_ASurfBegin();
    vis_ASurfDef(nurbs, VIS_ASURF_NURBS);
    for (int i = 0; i < 3; ++i)
        vis_ASurfSetPointdv(nurbs, i + 1, p[i]);
    const int ids[4] = {1, 2, 3, 1}, trim[2] = {4, 5};
    const double w[4] = {1, 0.5, 1, 2}, knots[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    vis_ASurfSetNURBSdv(nurbs, 1, 2, 2, 2, 2, 2, ids, w, knots, 2, trim);
    // Entry 2 reuses the same id, weight and knot arrays but gets no trim list (count 0, null);
    // entry 1 gets ids 4 and 5.
    vis_ASurfSetNURBSdv(nurbs, 2, 1, 3, 2, 0, 0, ids, w, knots, 0, nullptr);
    const int loop[3] = {7, 8, 9};
    vis_ASurfSetNURBSTrim(nurbs, 1, 3, loop);
    Keep(m->asurf, 5, nurbs);
}

// Builds restraint cases 1 and 2, multipoint case 1, initial case 1, load cases 1 and 2, and
// contact pairs 1 and 2, each keyed by its number. m->gridfun must already exist, because the load
// cases and contact pairs are given it.
void AddCases(KitTestModel* m)
{
    m->rcase = Table();
    vis_RCase* supports = vis_RCaseBegin();
    vis_RCaseSetId(supports, 1);
    vis_RCaseSetName(supports, "Supports");
    // Entity 1 is fixed for tags 1 to 3; entity 2 tag 1 then gets a value of 0.5 with time curve
    // 3.
    for (int tag = 1; tag <= 3; ++tag)
        vis_RCaseSetSPCdv(supports, 1, tag, VIS_RCASE_FIXED, nullptr, 0);
    const double half = 0.5;
    vis_RCaseSetSPCdv(supports, 2, 1, VIS_RCASE_VALUE, &half, 0);
    const int tid = 3;
    vis_RCaseSetSPCTId(supports, 2, 1, &tid);
    vis_RCaseSetSPCDot(supports, 2, 1, 1);
    vis_RCaseSetSPCdv(supports, 3, 6, VIS_RCASE_MASTER, nullptr, 4);
    vis_RCaseSetElemCdv(supports, 1, 1, VIS_RCASE_FIXED, nullptr);
    const double shift = 1.5;
    vis_RCaseSetElemCdv(supports, 2, 2, VIS_RCASE_VALUE, &shift);
    Keep(m->rcase, 1, supports);
    vis_RCase* harmonic = vis_RCaseBegin();
    vis_RCaseSetId(harmonic, 2);
    // Complex mode 5 is set while the two-value entries are added, and mode 1 is restored
    // afterwards; the wave load case follows the same order.
    vis_RCaseSetComplexMode(harmonic, 5);
    const double reim[2] = {1.0, -2.0};
    const int tids[2] = {3, 4};
    vis_RCaseSetSPCdv(harmonic, 5, 1, VIS_RCASE_VALUE, reim, 0);
    vis_RCaseSetSPCTId(harmonic, 5, 1, tids);
    vis_RCaseSetSPCdv(harmonic, 6, 2, VIS_RCASE_FIXED, nullptr, 0);
    vis_RCaseSetComplexMode(harmonic, 1);
    Keep(m->rcase, 2, harmonic);

    m->mcase = Table();
    vis_MCase* mpc = vis_MCaseBegin();
    const int n3[3] = {1, 2, 3}, t3[3] = {1, 1, 1}, n2[2] = {7, 8}, t2[2] = {2, 3}, tie[2] = {4, 5};
    const double c3[3] = {1.0, -0.5, -0.5}, c2[2] = {1.0, -1.0};
    vis_MCaseSetMPCdv(mpc, 1, 3, n3, t3, c3, 0.25);
    vis_MCaseSetCon(mpc, 3, VIS_MCASE_TIE, tie);
    vis_MCaseSetMPCdv(mpc, 4, 2, n2, t2, c2, 0.0);
    Keep(m->mcase, 1, mpc);

    m->icase = Table();
    vis_ICase* initial = vis_ICaseBegin();
    const int tags12[2] = {1, 2}, tag3[1] = {3};
    // All 12 entities get two values on tags 1 and 2, namely 0.1n and -0.1n; entity 3 gets 0.3 and
    // -0.3. Entities 2 and 7 then get a rate of 9.5 on tag 3.
    for (int n = 1; n <= 12; ++n) {
        const double v[2] = {0.1 * n, -0.1 * n};
        vis_ICaseSetSPVdv(initial, n, VIS_ICASE_VALUE, 2, tags12, v);
    }
    const double rate = 9.5;
    vis_ICaseSetSPVdv(initial, 2, VIS_ICASE_RATE, 1, tag3, &rate);
    vis_ICaseSetSPVdv(initial, 7, VIS_ICASE_RATE, 1, tag3, &rate);
    Keep(m->icase, 1, initial);

    m->lcase = Table();
    vis_LCase* loads = vis_LCaseBegin();
    // Load cases and contact pairs are given the model's grid function before any of their entries
    // are set.
    vis_LCaseSetObject(loads, VIS_OBJ_GRIDFUN, m->gridfun);
    vis_LCaseSetId(loads, 1);
    vis_LCaseSetName(loads, "Loads");
    // Type 4 value 20 + n for each of the 12 entities; entity 1 gets 21, and entity 12 gets 32.
    for (int n = 1; n <= 12; ++n) {
        const double t = 20.0 + n;
        vis_LCaseSetConcdv(loads, n, 4, &t);
    }
    const double heat = 3.0, scalar = -4.0, vec[3] = {1, 2, 3};
    vis_LCaseSetConcdv(loads, 7, 3, &heat);
    vis_LCaseSetConcdv(loads, 8, 5, &scalar);
    vis_LCaseSetConcdv(loads, 9, 6, vec);
    const double down[3] = {0, 0, -10}, moment[3] = {0.5, 0, 0};
    // One curve id per component: 3 and 4 for the first and third, and 0 for the middle.
    const int ftids[3] = {3, 0, 4};
    vis_LCaseSetConcdv(loads, 3, 1, down);
    vis_LCaseSetConcTId(loads, 3, 1, ftids);
    vis_LCaseSetConcdv(loads, 4, 1, down);
    vis_LCaseSetConcdv(loads, 4, 2, moment);
    double body[24], gen[4];
    for (int i = 0; i < 24; ++i)
        body[i] = i % 3 == 2 ? -9.81 : 0.0;
    for (int i = 0; i < 4; ++i)
        gen[i] = 100.0 + i;
    vis_LCaseSetElemdv(loads, 1, 1, body);
    vis_LCaseSetElemdv(loads, 4, 2, gen);
    const double pres[4] = {1, 2, 3, 4}, edge[2] = {5, 6};
    vis_LCaseSetDistdv(loads, 3, 1, 2, 2, pres);
    vis_LCaseSetDistdv(loads, 3, 2, 1, 2, pres);
    vis_LCaseSetDistdv(loads, 2, 4, 1, 2, edge);
    const int ptid = 4;
    vis_LCaseSetDistTId(loads, 3, 2, 1, 2, &ptid);
    double trac[12], conv[8];
    for (int i = 0; i < 12; ++i)
        trac[i] = 0.25 * i;
    for (int i = 0; i < 8; ++i)
        conv[i] = i % 2 ? 293.0 : 10.0;
    vis_LCaseSetDistdv(loads, 3, 2, 3, 1, trac);
    vis_LCaseSetDistdv(loads, 3, 2, 2, 6, conv);
    const double g[3] = {0, 0, -9.81}, centre[3] = {1, 1, 1}, omega[3] = {0, 0, 2}, alpha[3] = {0, 0, 0.5};
    vis_LCaseSetAcceldv(loads, g, centre, omega, alpha);
    Keep(m->lcase, 1, loads);
    vis_LCase* wave = vis_LCaseBegin();
    vis_LCaseSetObject(wave, VIS_OBJ_GRIDFUN, m->gridfun);
    vis_LCaseSetId(wave, 2);
    vis_LCaseSetComplexMode(wave, 5);
    const double cpres[8] = {1, -1, 2, -2, 3, -3, 4, -4}, cforce[6] = {0, 0, 1, 0.5, 0, 0};
    const int ctids[2] = {3, 4};
    vis_LCaseSetDistdv(wave, 3, 1, 6, 2, cpres);
    vis_LCaseSetDistTId(wave, 3, 1, 6, 2, ctids);
    const double cpres2[8] = {5, -5, 6, -6, 7, -7, 8, -8};
    vis_LCaseSetDistdv(wave, 3, 2, 5, 2, cpres2);
    vis_LCaseSetConcdv(wave, 12, 1, cforce);
    vis_LCaseSetComplexMode(wave, 1);
    Keep(m->lcase, 2, wave);

    m->cpair = Table();
    vis_CPair* tied = vis_CPairBegin();
    vis_CPairDef(tied, VIS_CPAIR_FACE, VIS_CPAIR_NODE);
    vis_CPairSetObject(tied, VIS_OBJ_GRIDFUN, m->gridfun);
    vis_CPairSetName(tied, "Tied");
    vis_CPairSetMaster(tied, 1, 2);
    vis_CPairSetMaster(tied, 2, 1);
    vis_CPairSetMaster(tied, 2, 3);
    // Entities 4, 5 and 6 get 0.25 n: 1.0, 1.25 and 1.5.
    for (int n = 4; n <= 6; ++n)
        vis_CPairSetSlaveNodedv(tied, n, 0.25 * n);
    vis_CPairSetValuei(tied, 0, 20);
    vis_CPairSetValued(tied, 1, 0.01);
    vis_CPairSetValuei(tied, 7, 1);
    vis_CPairSetValued(tied, 9, 1e-4);
    Keep(m->cpair, 1, tied);
    vis_CPair* rigid = vis_CPairBegin();
    vis_CPairDef(rigid, VIS_CPAIR_ASURF, VIS_CPAIR_EDGE);
    vis_CPairSetObject(rigid, VIS_OBJ_GRIDFUN, m->gridfun);
    vis_CPairSetType(rigid, VIS_CPAIR_COSIM);
    vis_CPairSetInt(rigid, 1);
    vis_CPairSetSlaveElem(rigid, 4, 1);
    vis_CPairSetSlaveElem(rigid, 4, 2);
    Keep(m->cpair, 2, rigid);
}

// Every object of a table through its kind's end, then the table.
template <typename T>
void EndTable(vsy_HashTable* table, void (*end)(T*))
{
    if (!table)
        return;
    vsy_HashTableVisit(table, false, [end](int, void* value) { end(static_cast<T*>(value)); });
    vsy_HashTableEnd(table);
}

// The keys of a table, ascending.
std::vector<int> Keys(vsy_HashTable* table)
{
    std::vector<int> keys;
    vsy_HashTableVisit(table, true, [&](int key, void*) { keys.push_back(key); });
    return keys;
}

} // namespace

KitTestModel* KitTestModelBegin()
{
    auto* m = new KitTestModel;
    vis_Connect* c = m->connect = vis_ConnectBegin();
    // 12 nodes and 7 elements.
    vis_ConnectPre(c, 4);
    vis_ConnectDef(c, 12, 7);
    for (int n = 1; n <= 12; ++n) {
        const int i = n - 1;
        // The coordinates form a 3 by 2 by 2 grid: x = i % 3, y = (i / 3) % 2, z = i / 6. Node 5
        // (i = 4) sits at (1, 1, 0), and node 12 at (2, 1, 1).
        const double x[3] = {static_cast<double>(i % 3), static_cast<double>((i / 3) % 2), static_cast<double>(i / 6)};
        vis_ConnectSetCoordsdv(c, n, x);
        // Association 10 on every node is 100 + n; association 4 is set only on node 3.
        vis_ConnectSetNodeAssoc(c, 10, n, 100 + n);
    }
    vis_ConnectSetNodeAssoc(c, 4, 3, 5);
    const int hex1[8] = {1, 2, 5, 4, 7, 8, 11, 10}, hex2[8] = {2, 3, 6, 5, 8, 9, 12, 11};
    const int quad1[4] = {1, 2, 5, 4}, quad2[4] = {2, 3, 6, 5};
    const int poly[16] = {1, 2, 4, 1, 1, 7, 2, 1, 2, 7, 4, 2, 1, 4, 7, 1};
    vis_ConnectSetTopology(c, 1, 7, 0, 0, 0);
    vis_ConnectSetElemNode(c, 1, hex1);
    vis_ConnectSetTopology(c, 2, 7, 0, 0, 0);
    vis_ConnectSetElemNode(c, 2, hex2);
    // Elements 3 and 7 get shape -1 and no node list.
    vis_ConnectSetTopology(c, 3, -1, 0, 0, 0);
    vis_ConnectSetTopology(c, 4, 3, 0, 0, 0);
    vis_ConnectSetElemNode(c, 4, quad1);
    vis_ConnectSetTopology(c, 5, 3, 0, 0, 0);
    vis_ConnectSetElemNode(c, 5, quad2);
    vis_ConnectSetTopology(c, 6, 9, 16, 0, 0);
    vis_ConnectSetElemNode(c, 6, poly);
    vis_ConnectSetTopology(c, 7, -1, 0, 0, 0);
    // Association 0 is set only where the class is nonzero, so elements 3 and 7 carry none;
    // association 10 is 200 + e on all seven.
    const int classes[7] = {1, 1, 0, 2, 2, 1, 0};
    for (int e = 1; e <= 7; ++e) {
        vis_ConnectSetElemAssoc(c, 10, e, 200 + e);
        if (classes[e - 1])
            vis_ConnectSetElemAssoc(c, 0, e, classes[e - 1]);
    }
    vis_ConnectSetElemAssoc(c, 1, 1, 1);
    vis_ConnectSetElemAssoc(c, 1, 2, 2);
    vis_ConnectSetElemAssoc(c, 4, 5, -2);
    vis_ConnectSetPartName(c, 1, "Left");
    vis_ConnectSetPartName(c, 2, "Right");
    // Four normals for element 5; the third, (0, 0.6, 0.8), has length 1 like the others.
    const double normal[12] = {0, 0, 1, 0, 0, 1, 0, 0.6, 0.8, 0, 0, 1};
    vis_ConnectSetElemNormdv(c, 5, 1, normal);

    // Element data: thicknesses at the shells' nodes, the element system of element 5.
    std::int64_t total = 0;
    // thickness is sized to the total element-node length, so it can be indexed by each element's
    // offset from vis_ConnectIndElemNodeLng. Only elements 4 and 5 are filled: 0.50 to 0.53, and
    // 0.25 to 0.28.
    vis_ConnectLngElemNode(c, &total);
    m->thickness.assign(static_cast<std::size_t>(total), 0.0);
    // ers holds three floats per element, and 3 * 4 + 1 = 13 is the second value of element 5.
    m->ers.assign(3 * 7, 0.0f);
    for (int e = 4; e <= 5; ++e) {
        std::int64_t at = 0;
        vis_ConnectIndElemNodeLng(c, e, &at);
        for (int k = 0; k < 4; ++k)
            m->thickness[static_cast<std::size_t>(at + k)] = (e == 4 ? 0.5 : 0.25) + 0.01 * k;
    }
    m->ers[3 * 4 + 1] = 1.0f;

    m->csys = Table();
    vis_CoordSys* cs = vis_CoordSysBegin();
    const double o5[3] = {1, 2, 3}, axes5[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    vis_CoordSysDef(cs, 1);
    vis_CoordSysSetOriginVectorsdv(cs, o5, axes5);
    // Coordinate systems are keyed 5 and 9.
    vsy_HashTableInsert(m->csys, 5, cs);
    cs = vis_CoordSysBegin();
    const double o9[3] = {0, 0, 1}, axes9[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    vis_CoordSysDef(cs, 2);
    vis_CoordSysSetOriginVectorsdv(cs, o9, axes9);
    vsy_HashTableInsert(m->csys, 9, cs);

    m->units = vis_UnitsBegin();
    vis_UnitsSetBase(m->units, 1, 1);
    vis_UnitsSetConv(m->units, 1, 2);
    vis_UnitsSetBase(m->units, 2, 101);
    vis_UnitsSetBase(m->units, 3, 201);
    vis_UnitsSetBase(m->units, 4, 301);
    vis_UnitsSetConv(m->units, 4, 302);
    vis_UnitsSetBase(m->units, 6, 401);
    vis_UnitsSetBase(m->units, 7, 501);
    vis_UnitsSetFactor(m->units, 1, 1000.0);
    vis_UnitsSetFactor(m->units, 5, 273.15);

    m->gprop = vis_GPropBegin();
    vis_GPropSetValuei(m->gprop, 0, 7);
    vis_GPropSetValuec(m->gprop, 3, "Test model");
    const int solver = 3;
    vis_GPropAddUserValue(m->gprop, 0, "Solver", nullptr, 1, &solver);

    m->nodesets = Table();
    // Node set 3 holds ids 1 to 3 with a user property. Element set 5 holds 1 and 2, and entity
    // set 7 pairs elements 1 and 2 with 1 and 3.
    vis_IdTran* set = Set(1, 0, {1, 2, 3});
    vis_IdTranSetName(set, "Base");
    vis_UProp* uprop = vis_UPropBegin();
    vis_UPropSetType(uprop, 1, "Color", 1, 1);
    vis_UPropSetValuei(uprop, 1, 4);
    vis_IdTranSetUProp(set, uprop);
    vsy_HashTableInsert(m->nodesets, 3, set);
    m->elemsets = Table();
    vsy_HashTableInsert(m->elemsets, 5, Set(4, 0, {1, 2}));
    m->entsets = Table();
    set = Set(4, 3, {1, 2});
    vis_IdTranSetEnt(set, 1, 1);
    vis_IdTranSetEnt(set, 2, 3);
    vis_IdTranSetName(set, "Skin");
    vis_IdTranSetType(set, 2);
    vsy_HashTableInsert(m->entsets, 7, set);

    // Made before AddProperties and AddCases, which hand it to the load cases and contact pairs.
    m->gridfun = vis_GridFunBegin();
    vis_ConnectGridFun(c, m->gridfun);
    AddProperties(m);
    AddCases(m);
    return m;
}

void KitTestModelEnd(KitTestModel* m)
{
    // A null model is accepted and does nothing.
    if (!m)
        return;
    vis_ConnectEnd(m->connect);
    vsy_HashTableForEach(m->csys, EndCoordSys);
    vsy_HashTableEnd(m->csys);
    vis_UnitsEnd(m->units);
    vis_GPropEnd(m->gprop);
    for (vsy_HashTable* t : {m->nodesets, m->elemsets, m->entsets}) {
        vsy_HashTableForEach(t, EndSet);
        vsy_HashTableEnd(t);
    }
    EndTable(m->mprop, vis_MPropEnd);
    EndTable(m->eprop, vis_EPropEnd);
    EndTable(m->tcurve, vis_TCurveEnd);
    EndTable(m->asurf, vis_ASurfEnd);
    EndTable(m->rcase, vis_RCaseEnd);
    EndTable(m->mcase, vis_MCaseEnd);
    EndTable(m->icase, vis_ICaseEnd);
    EndTable(m->lcase, vis_LCaseEnd);
    EndTable(m->cpair, vis_CPairEnd);
    // Solution properties live in a list, not a hash table, so they are ended by walking the list.
    vsy_ListForEach(m->sprop, [](void* p) { vis_SPropEnd(static_cast<vis_SProp*>(p)); });
    vsy_ListEnd(m->sprop);
    vis_GridFunEnd(m->gridfun);
    delete m;
}

void KitTestModelPublish(KitTestLib* lib, KitTestModel* m, int nodeflags, int elemflags)
{
    // lib->library must be open, so the publish call belongs inside the library's builder.
    vdm_Library* library = lib->library;
    int first = 0;
    // first is the count before defining, so only the datasets this call adds are served below.
    // Earlier entries of lib->values keep their bytes.
    vdm_LibraryGetNumDataset(library, &first);
    vdm_LibraryDefModel(m->connect, library, nodeflags, elemflags);
    vdm_LibraryDefCoordSys(m->csys, library, 1);
    vdm_LibraryDefUnits(m->units, library);
    vdm_LibraryDefGProp(m->gprop, library);
    vdm_LibraryDefSet(m->nodesets, library, 1021);
    vdm_LibraryDefSet(m->elemsets, library, 1019);
    vdm_LibraryDefSetEnt(m->entsets, library);
    vdm_LibraryDefMProp(m->mprop, library);
    vdm_LibraryDefEProp(m->eprop, library);
    vdm_LibraryDefSProp(m->sprop, library);
    vdm_LibraryDefTCurve(m->tcurve, library);
    vdm_LibraryDefASurf(m->asurf, library);
    int nnode = 0, nelem = 0;
    vis_ConnectInq(m->connect, &nnode, &nelem);
    // Keys come out ascending, so the cases are defined in key order.
    for (int key : Keys(m->rcase))
        vdm_LibraryDefRCase(library, m->rcase, key, nnode);
    for (int key : Keys(m->mcase))
        vdm_LibraryDefMCase(library, m->mcase, key);
    for (int key : Keys(m->icase))
        vdm_LibraryDefICase(library, m->icase, key, nnode);
    for (int key : Keys(m->lcase))
        vdm_LibraryDefLCase(library, m->lcase, key, 6, nnode, nelem);
    for (int key : Keys(m->cpair))
        vdm_LibraryDefCPair(library, m->cpair, key, nnode, nelem);
    int last = 0;
    vdm_LibraryGetNumDataset(library, &last);
    // Grows values to the new dataset count; entries below first are left as they were.
    lib->values.resize(static_cast<std::size_t>(last));
    for (int i = first; i < last; ++i) {
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(library, i, &d);
        Serve(m, d, lib->values[static_cast<std::size_t>(i)]);
    }
    // Publishes the counts the library reports for its entities: 12 nodes and 7 elements.
    vis_ConnectInq(m->connect, &lib->numNodes, &lib->numElems);
}

std::vector<unsigned char>* KitTestModelValues(KitTestLib* lib, const char* name)
{
    // Returns a pointer into lib->values for the dataset the search finds, or null when none
    // matches. A later resize of lib->values invalidates that pointer.
    int index = -1, count = 0;
    vdm_LibrarySearch(lib->library, name, 1, &index, &count);
    return count > 0 ? &lib->values[static_cast<std::size_t>(index)] : nullptr;
}
