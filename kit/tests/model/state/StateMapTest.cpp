/*
 * Checks three state operations on small hand-built meshes. vis_StateMap carries values between
 * nodes, elements, element nodes and integration points by a chosen averaging or reduction.
 * vis_StateTransform rotates vectors and tensors between global and local systems, resolved
 * through association values, tables of systems, id translations, direction-cosine or angle states
 * and the element library's geometry. vis_StateSum adds values over entities and sections. GeoMesh
 * adds coordinates and association tables to KitTestMesh and installs them as grid functions; the
 * fixture creates and frees every state, group and system, and Read checks a sentinel after the
 * expected values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kit/system/vsy_Error.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/functions/vis_DirCos.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/state/vis_State.h"
#include "kit/model/state/vis_StateInternal.h"
#include "kit/model/state/vis_StateMap.h"
#include "kit/tests/KitTestMesh.h"
#include "kit/tests/KitTestSupport.h"

namespace state_map_test {

namespace {

// The test mesh with node coordinates (slots 5 and 17) and node and element association
// values (slots 6 and 7).
struct GeoMesh : KitTestMesh
{
    // Coordinates are indexed by node number from 1, so slot 0 is unused and the vector holds
    // nodes + 1 points.
    explicit GeoMesh(int nodes) : KitTestMesh(nodes), xyz(3 * (nodes + 1), 0.0) {}

    void at(int node, double x, double y, double z)
    {
        xyz[3 * node] = x;
        xyz[3 * node + 1] = y;
        xyz[3 * node + 2] = z;
    }
    // Stores a value under an association type for a node or element index, growing the list as
    // needed; indices left unset read 0.
    void assoc(bool node, int type, int index, int value)
    {
        std::vector<int>& v = (node ? nodeAssoc : elemAssoc)[type];
        if (static_cast<int>(v.size()) <= index)
            v.resize(index + 1);
        v[index] = value;
    }
    // Adds coordinate and association callbacks to the base grid functions. The callbacks read xyz
    // and the maps when called, so later calls to at and assoc still take effect.
    vis_GridFun* table()
    {
        vis_GridFun* g = gridFun();
        vis_GridFunSet(g, VIS_GRIDFUN_COORDS, reinterpret_cast<vis_GridFunc>(&Coords));
        vis_GridFunSet(g, VIS_GRIDFUN_COORDSDV, reinterpret_cast<vis_GridFunc>(&Coordsdv));
        vis_GridFunSet(g, VIS_GRIDFUN_NODEASSOC, reinterpret_cast<vis_GridFunc>(&NodeAssoc));
        vis_GridFunSet(g, VIS_GRIDFUN_ELEMASSOC, reinterpret_cast<vis_GridFunc>(&ElemAssoc));
        return g;
    }

    std::vector<double> xyz;
    std::map<int, std::vector<int>> nodeAssoc, elemAssoc;

private:
    // The grid callbacks receive the KitTestMesh base as void*, so the cast goes through that base
    // before reaching GeoMesh.
    static GeoMesh* of(void* obj) { return static_cast<GeoMesh*>(static_cast<KitTestMesh*>(obj)); }
    static void Coordsdv(void* obj, int n, const int* nodes, double* c)
    {
        for (int k = 0; k < n; ++k)
            for (int m = 0; m < 3; ++m)
                c[3 * k + m] = of(obj)->xyz[3 * nodes[k] + m];
    }
    // Single-precision form of Coordsdv that rounds each coordinate to float.
    static void Coords(void* obj, int n, const int* nodes, float* c)
    {
        for (int k = 0; k < n; ++k)
            for (int m = 0; m < 3; ++m)
                c[3 * k + m] = static_cast<float>(of(obj)->xyz[3 * nodes[k] + m]);
    }
    static void Lookup(std::map<int, std::vector<int>>& table, int type, int n, const int* ix, int* values)
    {
        // operator[] adds an empty list for an unseen type, so every index of that type reads 0.
        const std::vector<int>& v = table[type];
        for (int k = 0; k < n; ++k)
            values[k] = ix[k] < static_cast<int>(v.size()) ? v[ix[k]] : 0;
    }
    static void NodeAssoc(void* obj, int type, int n, const int* ix, int* values)
    {
        Lookup(of(obj)->nodeAssoc, type, n, ix, values);
    }
    static void ElemAssoc(void* obj, int type, int n, const int* ix, int* values)
    {
        Lookup(of(obj)->elemAssoc, type, n, ix, values);
    }
};

// A turn of 90 degrees about z: local x is global y, local y is global -x.
const double kTurn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};

class KitStateMapTest : public KitTest
{
protected:
    void TearDown() override
    {
        // Frees the states before the groups, the systems, the table of systems and the id
        // translation, then runs the base TearDown.
        for (vis_State* s : states)
            vis_StateEnd(s);
        for (vis_Group* g : groups)
            vis_GroupEnd(g);
        for (vis_CoordSys* cs : systems)
            vis_CoordSysEnd(cs);
        vsy_HashTableEnd(table);
        vis_IdTranEnd(idtran);
        KitTest::TearDown();
    }

    vis_State* make(int nument, int parent, int child, int datatype, vis_GridFun* g, int precision = 4)
    {
        vis_State* s = vis_StateBegin();
        states.push_back(s);
        // Precision is set before Def. Grid functions are attached only when g is given, which the
        // refusals below rely on.
        vis_StatePre(s, precision);
        vis_StateDef(s, nument, parent, child, datatype);
        if (g)
            vis_StateSetObject(s, 2070, g);
        return s;
    }
    vis_Group* group(int nument, std::vector<int> flagged)
    {
        vis_Group* g = vis_GroupBegin();
        groups.push_back(g);
        // The group holds nument entities; a group of another size is refused by map, transform
        // and sum, as shown below.
        vis_GroupDef(g, nument, 4, 0);
        for (int i : flagged)
            vis_GroupSetIndex(g, i, 1);
        return g;
    }
    // A rectangular system (or of another type) with the given axes, entered under id.
    vis_CoordSys* system(int id, const double* axes, int type = 1, const double* origin = nullptr)
    {
        // The table of systems is created on first use and is shared by every system of a test.
        if (!table)
            table = vsy_HashTableBegin();
        const double zero[3] = {0, 0, 0};
        vis_CoordSys* cs = vis_CoordSysBegin();
        systems.push_back(cs);
        // The axes are the rows of a 3 by 3 matrix: the local x, y and z directions.
        vis_CoordSysSetOriginVectorsdv(cs, origin ? origin : zero, axes);
        vis_CoordSysDef(cs, type);
        vsy_HashTableInsert(table, id, cs);
        return cs;
    }

    // One entity holding values in local systems of the kind `system`, with the table of
    // systems attached.
    vis_State* local(int parent, int child, int datatype, vis_GridFun* g, const double* values, int system = 1)
    {
        vis_State* s = make(1, parent, child, datatype, g);
        // Attaches the table of systems, then marks the values as held in local systems of the
        // given kind.
        vis_StateSetHashTable(s, 2100, table);
        vis_StateSetDatadv(s, 1, values);
        vis_StateSetSystem(s, system);
        return s;
    }
    // The turned system under id, given to every node of the mesh.
    void turnedNodes(GeoMesh& mesh, int id)
    {
        system(id, kTurn);
        // Association type 4 of each node holds the system id.
        for (int n = 1; n <= mesh.nodeCount; ++n)
            mesh.assoc(true, 4, n, id);
    }

    std::vector<vis_State*> states;
    std::vector<vis_Group*> groups;
    std::vector<vis_CoordSys*> systems;
    vsy_HashTable* table = nullptr;
    vis_IdTran* idtran = nullptr;
};

std::vector<double> Read(vis_State* s, int id, int count)
{
    // One extra slot holding -7 detects values written past count.
    std::vector<double> v(count + 1, -7.0);
    vis_StateDatadv(s, 1, &id, v.data());
    EXPECT_EQ(v[count], -7.0) << "written past the expected count";
    v.pop_back();
    return v;
}

int Stat(vis_State* s, int id)
{
    int flag = -1;
    // The tests below expect 1 where the entity holds values and 0 where it does not.
    vis_StateDataStat(s, 1, &id, &flag);
    return flag;
}

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tol, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], want[k], tol) << what << " [" << k << "]";
}

// Two quadrilaterals of areas 1 and 3 sharing the edge of nodes 2 and 5:
//   4 (0,1) - 5 (1,1) ------------ 6 (4,1)
//   1 (0,0) - 2 (1,0) ------------ 3 (4,0)
// and a third, degenerate one (area 0) on nodes 3, 7, 8, 6 with 7 on 3 and 8 on 6.
void TwoQuads(GeoMesh& mesh, bool degenerate = false)
{
    // Index 0 is unused. Nodes 7 and 8 sit on nodes 3 and 6, so the third quadrilateral has zero
    // area.
    const double x[9][2] = {{}, {0, 0}, {1, 0}, {4, 0}, {0, 1}, {1, 1}, {4, 1}, {4, 0}, {4, 1}};
    for (int n = 1; n <= mesh.nodeCount; ++n)
        mesh.at(n, x[n][0], x[n][1], 0);
    mesh.add(VIS_SHAPE_QUAD, 2, {1, 2, 5, 4});
    mesh.add(VIS_SHAPE_QUAD, 2, {2, 3, 6, 5});
    if (degenerate)
        mesh.add(VIS_SHAPE_QUAD, 2, {3, 7, 8, 6});
}

// ---- maps onto nodes ----

TEST_F(KitStateMapTest, ElementValuesOntoNodesByEveryMethod)
{
    GeoMesh mesh(6);
    TwoQuads(mesh);
    vis_GridFun* g = mesh.table();
    struct Case
    {
        int method;
        double e1, e2;
        double outer1, shared, outer2; // nodes 1 and 4, 2 and 5, 3 and 6
    };
    // With e1 = 2 and e2 = 6, method 8 averages the shared nodes to 4. Method 1 weighs each
    // element by its node count over its area, 4 and 4 / 3, giving (2 * 4 + 6 * 4 / 3) / (4 + 4 /
    // 3) = 16 / (16 / 3) = 3. Methods 9 and 10 take the least and greatest value, 11 the smallest
    // magnitude and 12 the largest.
    const Case cases[] = {
        {8, 2, 6, 2, 4, 6},
        {1, 2, 6, 2, 3, 6}, // weights 4 / 1 and 4 / 3
        {9, 2, 6, 2, 2, 6},
        {10, 2, 6, 2, 6, 6},
        {14, 2, 6, 0, 4, 0},
        {11, -3, 2, -3, 2, 2},
        {12, -3, 2, -3, -3, 2},
        {12, 3, -3, 3, 3, -3}, // the first of equal magnitudes stays
    };
    for (const Case& c : cases) {
        // A fresh pair of states for each case; the fixture frees them all at TearDown.
        vis_State* elem = make(2, 4, 0, VIS_SCALAR, g);
        vis_StateSetDatadv(elem, 1, &c.e1);
        vis_StateSetDatadv(elem, 2, &c.e2);
        vis_State* node = make(6, 1, 0, VIS_SCALAR, nullptr);
        vis_StateSetParami(node, VIS_STATE_MAPMETHOD, c.method);
        // Without a group every element contributes, so every node ends with status 1.
        vis_StateMap(node, elem, nullptr);
        expectNoReport();
        const std::vector<double> want = {c.outer1, c.shared, c.outer2, c.outer1, c.shared, c.outer2};
        std::vector<double> got(6);
        const int all[6] = {1, 2, 3, 4, 5, 6};
        vis_StateDatadv(node, 6, all, got.data());
        ExpectNear(got, want, 1e-14, "method");
        for (int n = 1; n <= 6; ++n)
            EXPECT_EQ(Stat(node, n), 1);
    }
}

TEST_F(KitStateMapTest, ElementsWithoutMeasureWeighOne)
{
    // The degenerate quadrilateral (value 10) meets the second (value 6, weight 4 / 3) at
    // nodes 3 and 6.
    GeoMesh mesh(8);
    TwoQuads(mesh, true);
    vis_GridFun* g = mesh.table();
    vis_State* elem = make(3, 4, 0, VIS_SCALAR, g);
    const double v[3] = {2, 6, 10};
    for (int e = 1; e <= 3; ++e)
        vis_StateSetDatadv(elem, e, &v[e - 1]);
    vis_State* node = make(8, 1, 0, VIS_SCALAR, nullptr);
    vis_StateSetParami(node, VIS_STATE_MAPMETHOD, 1);
    vis_StateMap(node, elem, nullptr);
    expectNoReport();
    // Node 3 gets (6 * 4 / 3 + 10 * 1) / (4 / 3 + 1) = 18 / (7 / 3) = 54 / 7. Node 7 touches only
    // the degenerate element.
    EXPECT_NEAR(Read(node, 3, 1)[0], 54.0 / 7, 1e-14);
    EXPECT_NEAR(Read(node, 7, 1)[0], 10.0, 1e-14);

    // Two unit cubes sharing a face, the second listed inside out (volume -1): weights 8
    // and 1.
    GeoMesh cubes(12);
    // Three layers of four corners at z = 0, 1 and 2; nodes 5 to 8 form the shared face.
    for (int k = 0; k < 3; ++k) {
        const int b = 4 * k;
        cubes.at(b + 1, 0, 0, k);
        cubes.at(b + 2, 1, 0, k);
        cubes.at(b + 3, 1, 1, k);
        cubes.at(b + 4, 0, 1, k);
    }
    cubes.add(VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    cubes.add(VIS_SHAPE_HEX, 2, {9, 10, 11, 12, 5, 6, 7, 8});
    // Single precision, hence the 1e-6 tolerance below.
    vis_State* hex = make(2, 4, 0, VIS_SCALAR, cubes.table(), 2);
    const float hv[2] = {1, 4};
    vis_StateSetData(hex, 1, &hv[0]);
    vis_StateSetData(hex, 2, &hv[1]);
    vis_State* corners = make(12, 1, 0, VIS_SCALAR, nullptr, 2);
    vis_StateSetParami(corners, VIS_STATE_MAPMETHOD, 1);
    vis_StateMap(corners, hex, nullptr);
    // Node 5 gets (1 * 8 + 4 * 1) / 9 = 12 / 9.
    EXPECT_NEAR(Read(corners, 5, 1)[0], 12.0 / 9, 1e-6);
    EXPECT_EQ(Read(corners, 1, 1)[0], 1.0);
    EXPECT_EQ(Read(corners, 9, 1)[0], 4.0);
}

TEST_F(KitStateMapTest, ElementNodeValuesAndRepeatedNodes)
{
    GeoMesh mesh(6);
    TwoQuads(mesh);
    // A closed polygon lists its first node twice; it still counts once.
    mesh.add(VIS_SHAPE_POLYGON, 4, {3, 6, 5, 3});
    vis_GridFun* g = mesh.table();
    vis_State* en = make(3, 4, 1, VIS_VECTOR, g);
    // Element 1's node vectors have x values 1, 2, 5, 4, while element 2 carries y 1 and element 3
    // carries y 2. This makes each source's share visible in the mean.
    const std::vector<double> e1 = {1, 0, 0, 2, 0, 0, 5, 0, 0, 4, 0, 0};
    const std::vector<double> e2 = {20, 1, 0, 30, 1, 0, 60, 1, 0, 50, 1, 0};
    const std::vector<double> e3 = {300, 2, 0, 600, 2, 0, 500, 2, 0, 900, 2, 0};
    vis_StateSetDatadv(en, 1, e1.data());
    vis_StateSetDatadv(en, 2, e2.data());
    vis_StateSetDatadv(en, 3, e3.data());
    vis_State* node = make(6, 1, 0, VIS_VECTOR, nullptr);
    // With no method set, each node takes the plain mean of the entries that touch it.
    vis_StateMap(node, en, nullptr);
    expectNoReport();
    ExpectNear(Read(node, 1, 3), {1, 0, 0}, 0, "node 1");
    // Node 2 is entry 2 of element 1 and entry 1 of element 2: ((2 + 20) / 2, (0 + 1) / 2) = (11,
    // 0.5).
    ExpectNear(Read(node, 2, 3), {11, 0.5, 0}, 1e-14, "node 2");
    // Node 3 is entry 2 of element 2 (30) and entries 1 and 4 of the polygon (300 and 900). Only
    // the first polygon entry counts: (30 + 300) / 2 = 165.
    ExpectNear(Read(node, 3, 3), {165, 1.5, 0}, 1e-14, "node 3");
    // Node 5 collects entry 3 of element 1, entry 4 of element 2 and entry 3 of the polygon.
    ExpectNear(Read(node, 5, 3), {(5 + 50 + 500) / 3.0, 1, 0}, 1e-13, "node 5");

    // A derived source: the x components onto a scalar target.
    vis_StateSetDerive(en, 326);
    vis_State* x = make(6, 1, 0, VIS_SCALAR, nullptr);
    vis_StateMap(x, en, nullptr);
    EXPECT_NEAR(Read(x, 3, 1)[0], 165, 1e-14);
}

TEST_F(KitStateMapTest, SkippedElementsAndGroups)
{
    GeoMesh mesh(6);
    TwoQuads(mesh);
    vis_GridFun* g = mesh.table();
    vis_State* elem = make(2, 4, 0, VIS_SCALAR, g);
    const double zero = 0, six = 6;
    vis_StateSetDatadv(elem, 2, &six);
    struct Case
    {
        int param; // 0: a group of element 2 only
        double e1; // element 1: set to this, or unset for parameter 17
    };
    // Each case leaves element 1 out in a different way: outside the group, unset with the
    // skip-unset parameter, or zero with the skip-zero parameter.
    for (const Case& c : {Case{0, 2}, Case{VIS_STATE_MAPSKIPUNSET, -1}, Case{VIS_STATE_MAPSKIPZERO, 0}}) {
        if (c.e1 >= 0)
            vis_StateSetDatadv(elem, 1, c.e1 == 0 ? &zero : &c.e1);
        vis_State* node = make(6, 1, 0, VIS_SCALAR, nullptr);
        if (c.param)
            vis_StateSetParami(node, c.param, 1);
        vis_StateMap(node, elem, c.param ? nullptr : group(2, {2}));
        expectNoReport();
        // Nodes 1 and 4 belong only to element 1, so they stay unset and read 0.
        EXPECT_EQ(Stat(node, 1), 0) << c.param;
        EXPECT_EQ(Stat(node, 4), 0) << c.param;
        EXPECT_EQ(Read(node, 1, 1)[0], 0.0) << c.param;
        // Shared node 2 takes element 2's 6 alone, not an average with element 1.
        EXPECT_EQ(Read(node, 2, 1)[0], 6.0) << c.param;
        EXPECT_EQ(Stat(node, 5), 1) << c.param;
        // Redefining clears every value, so element 2 is set again for the next case.
        vis_StateDef(elem, 2, 4, 0, VIS_SCALAR);
        vis_StateSetDatadv(elem, 2, &six);
    }
}

TEST_F(KitStateMapTest, ComplexAndSectionedSources)
{
    GeoMesh mesh(6);
    TwoQuads(mesh);
    vis_GridFun* g = mesh.table();
    // Complex element vectors, real and imaginary parts side by side.
    vis_State* elem = make(2, 4, 0, VIS_VECTOR, g);
    // Complex mode 5 stores each component as a real, imaginary pair.
    vis_StateSetComplexMode(elem, 5);
    const double c1[6] = {1, -1, 2, -2, 3, -3}, c2[6] = {3, 1, 4, 2, 5, 3};
    vis_StateSetDatadv(elem, 1, c1);
    vis_StateSetDatadv(elem, 2, c2);
    vis_State* node = make(6, 1, 0, VIS_VECTOR, nullptr);
    vis_StateSetComplexMode(node, 5);
    vis_StateMap(node, elem, nullptr);
    expectNoReport();
    // Node 2 averages (1 - i, 2 - 2i, 3 - 3i) and (3 + i, 4 + 2i, 5 + 3i) to (2, 3, 4), with zero
    // imaginary parts.
    ExpectNear(Read(node, 2, 6), {2, 0, 3, 0, 4, 0}, 1e-15, "complex");
    // A real target cannot take complex pairs.
    vis_State* real = make(6, 1, 0, VIS_VECTOR, nullptr);
    vis_StateMap(real, elem, nullptr);
    expectReport("vis_StateMap", SYS_ERROR_OPERATION, "Non matching derived type");

    // Element-node values in two sections: every section selected gives the first to
    // the nodes, a selection its own.
    vis_State* en = make(2, 4, 1, VIS_SCALAR, g);
    vis_StateSetDataSect(en, 1, 2);
    vis_StateSetDataSect(en, 2, 2);
    // Both elements hold two sections of four node values: section 1 is all 1 or all 3, and
    // section 2 all 10 or all 30.
    const double s1[8] = {1, 1, 1, 1, 10, 10, 10, 10}, s2[8] = {3, 3, 3, 3, 30, 30, 30, 30};
    vis_StateSetDatadv(en, 1, s1);
    vis_StateSetDatadv(en, 2, s2);
    for (int section : {0, 2}) {
        vis_StateSetSection(en, section);
        vis_State* n = make(6, 1, 0, VIS_SCALAR, nullptr);
        vis_StateMap(n, en, nullptr);
        // Node 2 is shared. Section 0 gives (1 + 3) / 2 = 2 from the first sections, and section 2
        // gives (10 + 30) / 2 = 20.
        EXPECT_EQ(Read(n, 2, 1)[0], section == 0 ? 2.0 : 20.0);
    }
}

TEST_F(KitStateMapTest, RefusedMaps)
{
    GeoMesh mesh(6);
    TwoQuads(mesh);
    vis_GridFun* g = mesh.table();
    vis_State* elem = make(2, 4, 0, VIS_SCALAR, g);
    const double one = 1;
    vis_StateSetDatadv(elem, 1, &one);
    // Each refusal must report, set the target's error and leave the target without storage.
    auto expectRefused = [&](vis_State* target, vis_State* source, vis_Group* grp, int code, const char* detail) {
        vis_StateMap(target, source, grp);
        expectReport("vis_StateMap", code, detail);
        EXPECT_EQ(vsy_ObjectError(target), code) << detail;
        EXPECT_EQ(vis_State_HasStorage(target), 0) << detail;
    };
    // A parent type of 3 is neither node nor element.
    expectRefused(make(2, 3, 0, VIS_SCALAR, g), elem, nullptr, SYS_ERROR_OPERATION, "Not node or element state");
    // The group covers 3 entities while the target has 6.
    expectRefused(make(6, 1, 0, VIS_SCALAR, nullptr), elem, group(3, {1}), SYS_ERROR_VALUE, "Group object");
    vis_State* bare = make(2, 4, 0, VIS_SCALAR, nullptr);
    vis_StateSetDatadv(bare, 1, &one);
    // A source without grid functions cannot find its element nodes.
    expectRefused(make(6, 1, 0, VIS_SCALAR, nullptr), bare, nullptr, SYS_ERROR_NULLOBJECT, "GridFun object");
    vis_State* cplx = make(6, 1, 0, VIS_SCALAR, nullptr);
    vis_StateSetComplexMode(cplx, 3);
    // The target's complex mode 3 is refused; the complex map above used mode 5.
    expectRefused(cplx, elem, nullptr, SYS_ERROR_OPERATION, "Map requires real/imaginary data");
    vis_State* derived = make(6, 1, 0, VIS_VECTOR, nullptr);
    vis_StateSetComplexMode(derived, 5);
    // Setting the derive code reports nothing by itself; it is the map that refuses it.
    vis_StateSetDerive(derived, 329);
    expectNoReport();
    expectRefused(derived, elem, nullptr, SYS_ERROR_OPERATION, "Map requires no derived quantity");
    vis_State* nodes = make(6, 1, 0, VIS_SCALAR, g);
    vis_StateSetDatadv(nodes, 1, &one);
    // Nodes onto nodes is refused.
    expectRefused(make(6, 1, 0, VIS_SCALAR, nullptr), nodes, nullptr, SYS_ERROR_OPERATION, "Non matching entity types");
    vis_State* sectioned = make(2, 4, 0, VIS_SCALAR, g);
    vis_StateSetDataSect(sectioned, 1, 2);
    // Sections on the target are refused.
    expectRefused(sectioned, nodes, nullptr, SYS_ERROR_OPERATION, "Sections defined");
    // A scalar source cannot fill a vector target.
    expectRefused(make(6, 1, 0, VIS_VECTOR, nullptr), elem, nullptr, SYS_ERROR_OPERATION, "Non matching derived type");

    // A source without values maps nothing and reports nothing.
    vis_State* empty = make(2, 4, 0, VIS_SCALAR, g);
    vis_State* target = make(6, 1, 0, VIS_SCALAR, nullptr);
    vis_StateMap(target, empty, nullptr);
    expectNoReport();
    EXPECT_EQ(vis_State_HasStorage(target), 0);
}

// Stresses at the eight Gauss points of two hexahedra side by side along x. Element 1 has
// XX = sqrt(3) xi at its points (xi = -1/sqrt(3) at even point indices, +1/sqrt(3) at odd
// ones: -1 and +1), element 2 a constant XX = 4 and XY = 2; both YY = 5. Extrapolated to
// the corners the linear field of element 1 is exact: XX = -sqrt(3) at xi = -1 and
// +sqrt(3) at xi = +1. Averaged at the nodes: x = 0 gives -sqrt(3); the shared nodes at
// x = 1 give (sqrt(3) + 4) / 2 and XY = 1; x = 2 gives 4 and XY = 2.
TEST_F(KitStateMapTest, IntegrationPointStressesAveragedToHexahedronNodes)
{
    GeoMesh mesh(12);
    // Node (i, j, k) is 1 + i + 3 (j + 2 k) at (i, j, k).
    auto id = [](int i, int j, int k) { return 1 + i + 3 * (j + 2 * k); };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                mesh.at(id(i, j, k), i, j, k);
    for (int e = 0; e < 2; ++e)
        mesh.add(VIS_SHAPE_HEX, 0,
                 {id(e, 0, 0), id(e + 1, 0, 0), id(e + 1, 1, 0), id(e, 1, 0), id(e, 0, 1), id(e + 1, 0, 1),
                  id(e + 1, 1, 1), id(e, 1, 1)},
                 8);
    vis_GridFun* g = mesh.table();
    // Child type 12 holds integration point values, eight packed tensors per element.
    vis_State* ip = make(2, 4, 12, VIS_TENSOR, g);
    std::vector<double> one(8 * 6, 0.0), two(8 * 6, 0.0);
    for (int p = 0; p < 8; ++p) {
        one[6 * p] = p % 2 == 0 ? -1.0 : 1.0;
        one[6 * p + 1] = 5.0;
        two[6 * p] = 4.0;
        two[6 * p + 1] = 5.0;
        // Packed order is xx, yy, zz, xy, yz, zx, so index 3 is XY.
        two[6 * p + 3] = 2.0;
    }
    vis_StateSetDatadv(ip, 1, one.data());
    vis_StateSetDatadv(ip, 2, two.data());

    const double r3 = std::sqrt(3.0);
    vis_State* nodes = make(12, 1, 0, VIS_TENSOR, nullptr);
    vis_StateMap(nodes, ip, nullptr);
    expectNoReport();
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k) {
            ExpectNear(Read(nodes, id(0, j, k), 6), {-r3, 5, 0, 0, 0, 0}, 1e-12, "x = 0");
            ExpectNear(Read(nodes, id(1, j, k), 6), {(r3 + 4) / 2, 5, 0, 1, 0, 0}, 1e-12, "x = 1");
            ExpectNear(Read(nodes, id(2, j, k), 6), {4, 5, 0, 2, 0, 0}, 1e-12, "x = 2");
        }

    // Onto element nodes: each element's own corners; onto elements: the mean of those.
    vis_State* corners = make(2, 4, 1, VIS_TENSOR, g);
    vis_StateMap(corners, ip, nullptr);
    expectNoReport();
    std::vector<double> want;
    // The x index of the eight hexahedron nodes runs e, e + 1, e + 1, e on each face, as in the
    // node lists above, so xi is -1, 1, 1, -1.
    for (double xi : {-1.0, 1.0, 1.0, -1.0, -1.0, 1.0, 1.0, -1.0})
        for (double v : {r3 * xi, 5.0, 0.0, 0.0, 0.0, 0.0})
            want.push_back(v);
    ExpectNear(Read(corners, 1, 48), want, 1e-12, "element 1 corners");
    vis_State* centres = make(2, 4, 0, VIS_TENSOR, g);
    vis_StateMap(centres, ip, nullptr);
    expectNoReport();
    // Element 1's corner XX values of -sqrt(3) and +sqrt(3) average to 0.
    ExpectNear(Read(centres, 1, 6), {0, 5, 0, 0, 0, 0}, 1e-12, "element 1");
    ExpectNear(Read(centres, 2, 6), {4, 5, 0, 2, 0, 0}, 1e-12, "element 2");
}

// A form the element library has no matrix for (one point) gives its point values' mean
// at every node.
TEST_F(KitStateMapTest, IntegrationPointsWithoutAMatrixGiveTheirMean)
{
    GeoMesh mesh(6);
    TwoQuads(mesh);
    // Sets one integration point for each element.
    mesh.elements[0].eip = 1;
    mesh.elements[1].eip = 1;
    vis_GridFun* g = mesh.table();
    vis_State* ip = make(2, 4, 12, VIS_SCALAR, g);
    const double a = 3.0, b = 7.0;
    vis_StateSetDatadv(ip, 1, &a);
    vis_StateSetDatadv(ip, 2, &b);
    vis_State* nodes = make(6, 1, 0, VIS_SCALAR, nullptr);
    vis_StateMap(nodes, ip, nullptr);
    expectNoReport();
    EXPECT_EQ(Read(nodes, 1, 1)[0], 3.0);
    EXPECT_EQ(Read(nodes, 2, 1)[0], 5.0); // shared by both
    EXPECT_EQ(Read(nodes, 3, 1)[0], 7.0);
}

// ---- maps onto elements ----

TEST_F(KitStateMapTest, NodeValuesOntoElementsAndElementNodes)
{
    GeoMesh mesh(6);
    TwoQuads(mesh);
    vis_GridFun* g = mesh.table();
    vis_State* node = make(6, 1, 0, VIS_SCALAR, g);
    for (int n = 1; n <= 6; ++n) {
        // Each node's value is its own number, so the reductions read directly off node numbers.
        const double v = n;
        vis_StateSetDatadv(node, n, &v);
    }
    struct Case
    {
        int method;
        double e1, e2; // elements 1 (nodes 1 2 5 4) and 2 (nodes 2 3 6 5)
    };
    // Element 1 has nodes 1, 2, 5, 4 and element 2 has nodes 2, 3, 6, 5, giving means 3 and 4,
    // minima 1 and 2, and maxima 5 and 6. Method 13 gives the same as the mean on these four-node
    // quadrilaterals.
    for (const Case& c : {Case{8, 3, 4}, Case{9, 1, 2}, Case{10, 5, 6}, Case{13, 3, 4}}) {
        vis_State* elem = make(2, 4, 0, VIS_SCALAR, g);
        vis_StateSetParami(elem, VIS_STATE_REDUCE, c.method);
        vis_StateMap(elem, node, nullptr);
        expectNoReport();
        EXPECT_EQ(Read(elem, 1, 1)[0], c.e1) << c.method;
        EXPECT_EQ(Read(elem, 2, 1)[0], c.e2) << c.method;
    }
    vis_State* en = make(2, 4, 1, VIS_SCALAR, g);
    // Only element 2 is in the group, so element 1 stays unset and element 2 gets its nodes'
    // values in its own node order.
    vis_StateMap(en, node, group(2, {2}));
    expectNoReport();
    EXPECT_EQ(Stat(en, 1), 0);
    ExpectNear(Read(en, 2, 4), {2, 3, 6, 5}, 0, "element nodes");

    // Element-node values in sections onto elements: the counts come along.
    vis_State* src = make(2, 4, 1, VIS_SCALAR, g);
    vis_StateSetDataSect(src, 1, 2);
    // Layer position 2 on element 1, which is checked on the target below.
    vis_StateSetDataLayPos(src, 1, 2);
    // Element 1 holds two sections of four node values; element 2 holds one section.
    const double s1[8] = {1, 2, 3, 4, 10, 20, 30, 40}, s2[4] = {5, 5, 5, 9};
    vis_StateSetDatadv(src, 1, s1);
    vis_StateSetDatadv(src, 2, s2);
    vis_StateSetSection(src, 0);
    vis_State* elem = make(2, 4, 0, VIS_SCALAR, g);
    vis_StateMap(elem, src, nullptr);
    expectNoReport();
    vis_StateSetSection(elem, 0);
    // Element 1 has section means (1 + 2 + 3 + 4) / 4 = 2.5 and 25, and element 2 has (5 + 5 + 5 +
    // 9) / 4 = 6.
    ExpectNear(Read(elem, 1, 2), {2.5, 25}, 1e-15, "two sections");
    ExpectNear(Read(elem, 2, 1), {6}, 1e-15, "one section");
    int laypos = 0, one = 1;
    vis_StateDataLayPos(elem, 1, &one, &laypos);
    EXPECT_EQ(laypos, 2);
}

// ---- transformation ----

// R^T v or R v by the definition of the matrix's rows as the local axes.
std::vector<double> ToGlobal(const double* r, const std::vector<double>& v)
{
    std::vector<double> out(3, 0.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[j] += v[i] * r[3 * i + j];
    return out;
}

// T_global = sum over i, j of T_ij (axis i) (axis j)^T, from and to the packed form.
std::vector<double> TensorToGlobal(const double* r, const std::vector<double>& t, double shear = 1.0)
{
    // Dividing the packed shears by shear first turns engineering shears (shear 2) into tensor
    // components; the last line multiplies them back.
    const double m[3][3] = {{t[0], t[3] / shear, t[5] / shear},
                            {t[3] / shear, t[1], t[4] / shear},
                            {t[5] / shear, t[4] / shear, t[2]}};
    double g[3][3] = {};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    g[a][b] += m[i][j] * r[3 * i + a] * r[3 * j + b];
    return {g[0][0], g[1][1], g[2][2], shear * g[0][1], shear * g[1][2], shear * g[2][0]};
}

void RandomAxes(std::mt19937& rng, double* r)
{
    std::uniform_real_distribution<double> u(-1, 1);
    const double v[3] = {3 * u(rng), 3 * u(rng), 3 * u(rng)};
    // A random rotation vector with components in (-3, 3), turned into axes by vsy_RotVecToMat.
    vsy_RotVecToMat(v, r);
}

TEST_F(KitStateMapTest, NodeValuesInLocalSystemsAgainstDirectFormulas)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-10, 10);
    GeoMesh mesh(3);
    vis_GridFun* g = mesh.table();
    double r[9];
    RandomAxes(rng, r);
    system(7, r);
    mesh.assoc(true, 4, 1, 7);
    // Node 2 has no association and reads 0, so it stays in the global system.
    mesh.assoc(true, 4, 3, 7); // node 2 is global
    for (int engflag : {0, 1}) {
        vis_State* vec = make(3, 1, 0, VIS_VECTOR, g);
        vis_State* ten = make(3, 1, 0, VIS_TENSOR, g);
        vis_State* gen = make(3, 1, 0, VIS_GENERALTENSOR, g);
        vis_State* six = make(3, 1, 0, VIS_SIXDOF, g);
        // The tensor part runs once with stored shears and once with engineering shears.
        vis_StateSetStrainType(ten, engflag);
        // Index 0 is unused, so the lists match node numbers.
        std::vector<std::vector<double>> v(4), t(4), m(4), d(4);
        for (int n = 1; n <= 3; ++n) {
            for (int k = 0; k < 9; ++k) {
                if (k < 3)
                    v[n].push_back(u(rng));
                if (k < 6) {
                    t[n].push_back(u(rng));
                    d[n].push_back(u(rng));
                }
                m[n].push_back(u(rng));
            }
            vis_StateSetDatadv(vec, n, v[n].data());
            vis_StateSetDatadv(ten, n, t[n].data());
            vis_StateSetDatadv(gen, n, m[n].data());
            vis_StateSetDatadv(six, n, d[n].data());
        }
        for (vis_State* s : {vec, ten, gen, six}) {
            vis_StateSetHashTable(s, 2100, table);
            vis_StateSetSystem(s, 1);
            // A derive code is set first to check that transforming keeps it. Vectors use 329; the
            // other types use their own datatype value.
            vis_StateSetDerive(s, s->datatype == VIS_VECTOR ? 329 : s->datatype);
            vis_StateTransform(s, 0, nullptr);
            int system = -1, derive = 0;
            vis_StateGetSystem(s, &system);
            vis_StateGetDerive(s, &derive);
            EXPECT_EQ(system, 0);
            EXPECT_EQ(derive, s->datatype == VIS_VECTOR ? 329 : s->datatype);
            // Restores the derive so that Read returns every stored component.
            vis_StateSetDerive(s, s->datatype);
        }
        expectNoReport();
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int n = 1; n <= 3; ++n) {
            // Node 2 is compared against the identity.
            const double* rn = n == 2 ? identity : r;
            ExpectNear(Read(vec, n, 3), ToGlobal(rn, v[n]), 1e-13, "vector");
            // Engineering shears are halved before the rotation and doubled after it.
            ExpectNear(Read(ten, n, 6), TensorToGlobal(rn, t[n], engflag ? 2.0 : 1.0), 1e-12, "tensor");
            std::vector<double> gm(9, 0.0);
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    for (int i = 0; i < 3; ++i)
                        for (int j = 0; j < 3; ++j)
                            gm[3 * a + b] += m[n][3 * i + j] * rn[3 * i + a] * rn[3 * j + b];
            ExpectNear(Read(gen, n, 9), gm, 1e-12, "general tensor");
            // For six dof, the translations and the rotations each rotate as a vector.
            std::vector<double> sd = ToGlobal(rn, {d[n][0], d[n][1], d[n][2]});
            const std::vector<double> rot = ToGlobal(rn, {d[n][3], d[n][4], d[n][5]});
            sd.insert(sd.end(), rot.begin(), rot.end());
            ExpectNear(Read(six, n, 6), sd, 1e-13, "six dof");
        }
        // Back to the local systems.
        for (vis_State* s : {vec, ten}) {
            // Target 1 takes the global values back into each node's local system, where they must
            // match the originals.
            vis_StateTransform(s, 1, nullptr);
            int system = -1;
            vis_StateGetSystem(s, &system);
            EXPECT_EQ(system, 1);
        }
        expectNoReport();
        ExpectNear(Read(vec, 1, 3), v[1], 1e-13, "vector back");
        ExpectNear(Read(ten, 3, 6), t[3], 1e-12, "tensor back");
    }
}

TEST_F(KitStateMapTest, DoubleStatesKeepDoublePrecision)
{
    GeoMesh mesh(1);
    vis_GridFun* g = mesh.table();
    // The turn is exact in any precision, so only the values' own digits show.
    turnedNodes(mesh, 1);
    // Digits below float precision show whether any step rounds to float.
    const double v[3] = {1 + 1e-12, 2 - 3e-13, 0.1};
    for (int precision : {4, 2}) {
        vis_State* s = make(1, 1, 0, VIS_VECTOR, g, precision);
        vis_StateSetHashTable(s, 2100, table);
        vis_StateSetDatadv(s, 1, v);
        vis_StateSetSystem(s, 1);
        vis_StateTransform(s, 0, nullptr);
        const std::vector<double> got = Read(s, 1, 3);
        if (precision == 4) {
            // kTurn maps local (a, b, c) to global (-b, a, c).
            EXPECT_EQ(got, (std::vector<double>{-v[1], v[0], v[2]}));
        } else {
            // A single-precision state stores floats, so the result equals the float-rounded
            // value.
            EXPECT_EQ(got[0], static_cast<double>(static_cast<float>(-v[1])));
            EXPECT_EQ(got[1], static_cast<double>(static_cast<float>(v[0])));
        }
    }
    expectNoReport();
}

TEST_F(KitStateMapTest, ElementAndElementNodeSystems)
{
    // One quadrilateral at (2..3, 0..1); a cylindrical system about z gives each node its
    // own radial and tangential directions.
    GeoMesh mesh(4);
    mesh.at(1, 2, 0, 0);
    mesh.at(2, 3, 0, 0);
    mesh.at(3, 3, 1, 0);
    mesh.at(4, 2, 1, 0);
    mesh.add(VIS_SHAPE_QUAD, 2, {1, 2, 3, 4});
    vis_GridFun* g = mesh.table();
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // System 5 of type 2, about the origin with identity axes.
    system(5, identity, 2);
    // Local x, the radial direction, at each of the four nodes.
    const std::vector<double> radial = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};

    // Element-node values in the element's system (association 4 of the element).
    mesh.assoc(false, 4, 1, 5);
    vis_State* en = local(4, 1, VIS_VECTOR, g, radial.data());
    vis_StateTransform(en, 0, nullptr);
    expectNoReport();
    std::vector<double> want;
    for (int n = 1; n <= 4; ++n) {
        const double x = mesh.xyz[3 * n], y = mesh.xyz[3 * n + 1], len = std::hypot(x, y);
        // The radial direction at a node (x, y) is (x, y) / |(x, y)|.
        want.insert(want.end(), {x / len, y / len, 0});
    }
    ExpectNear(Read(en, 1, 12), want, 1e-14, "element-node");

    // Element values: the system at the element's centre (2.5, 0.5).
    vis_State* el = local(4, 0, VIS_VECTOR, g, radial.data());
    vis_StateTransform(el, 0, nullptr);
    const double len = std::hypot(2.5, 0.5);
    // The element value uses the radial direction at (2.5, 0.5).
    ExpectNear(Read(el, 1, 3), {2.5 / len, 0.5 / len, 0}, 1e-14, "element");

    // Node systems of an element-node state: node 2 global, the others cylindrical,
    // through an id translation of the nodes.
    idtran = vis_IdTranBegin();
    vis_IdTranDef(idtran, 4);
    // Node 2 gets no id, so it stays global.
    for (int n : {1, 3, 4})
        vis_IdTranSetId(idtran, n, 5);
    vis_State* byNode = local(4, 1, VIS_VECTOR, g, radial.data());
    vis_StateSetObject(byNode, 2110, idtran);
    // System type 1 takes each entry's system from its node rather than from the element.
    vis_StateSetSystemType(byNode, 1);
    vis_StateTransform(byNode, 0, nullptr);
    expectNoReport();
    // Node 2's entry stays (1, 0, 0).
    want[3] = 1;
    want[4] = 0;
    ExpectNear(Read(byNode, 1, 12), want, 1e-14, "node systems");

    // Element systems (3): association 14 picks 13 over 4.
    system(9, kTurn);
    // Association 14 of element 1 is 1, so association 13 (system 9) is chosen rather than
    // association 4 (system 5).
    mesh.assoc(false, 14, 1, 1);
    mesh.assoc(false, 13, 1, 9);
    vis_State* mat = local(4, 0, VIS_VECTOR, g, radial.data(), 3);
    vis_StateTransform(mat, 0, nullptr);
    expectNoReport();
    // kTurn's local x is global y.
    ExpectNear(Read(mat, 1, 3), {0, 1, 0}, 0, "material system");
}

TEST_F(KitStateMapTest, DirectionCosinesAndRotationAngles)
{
    GeoMesh mesh(4);
    mesh.add(VIS_SHAPE_QUAD, 2, {1, 2, 3, 4});
    mesh.add(VIS_SHAPE_QUAD, 2, {1, 2, 3, 4});
    vis_GridFun* g = mesh.table();
    // Element 1 in system -6 (direction cosines per element), element 2 global.
    mesh.assoc(false, 4, 1, -6);
    vis_State* cos = make(2, 4, 0, VIS_GENERALTENSOR, g);
    vis_StateSetDatadv(cos, 1, kTurn);
    vis_State* el = make(2, 4, 0, VIS_VECTOR, g);
    const double x[3] = {1, 0, 0};
    vis_StateSetDatadv(el, 1, x);
    vis_StateSetDatadv(el, 2, x);
    // Attaches the state of direction cosines, one matrix per element, that system -6 reads.
    vis_StateSetObject(el, 2090, cos);
    vis_StateSetSystem(el, 1);
    vis_StateTransform(el, 0, nullptr);
    expectNoReport();
    // Element 1 is turned by kTurn, so local x becomes global y.
    ExpectNear(Read(el, 1, 3), {0, 1, 0}, 0, "cosines");
    ExpectNear(Read(el, 2, 3), {1, 0, 0}, 0, "global");

    // Rotation angles per node, in degrees: 90 about z.
    vis_State* angles = make(4, 1, 0, VIS_VECTOR, g);
    vis_State* node = make(4, 1, 0, VIS_VECTOR, g);
    for (int n = 1; n <= 4; ++n) {
        // Node n turns by 90 (n - 1) degrees about z.
        const double a[3] = {0, 0, 90.0 * (n - 1)};
        vis_StateSetDatadv(angles, n, a);
        vis_StateSetDatadv(node, n, x);
    }
    // Attaches the angle state that system 2 reads.
    vis_StateSetObject(node, 2091, angles);
    vis_StateSetSystem(node, 2);
    vis_StateTransform(node, 0, nullptr);
    expectNoReport();
    // The angles' matrix holds the local axes as rows.
    for (int n = 1; n <= 4; ++n) {
        double m[9];
        // The same turn in radians, for vsy_RotVecToMat.
        const double v[3] = {0, 0, (n - 1) * 3.141592653589793 / 2};
        vsy_RotVecToMat(v, m);
        ExpectNear(Read(node, n, 3), ToGlobal(m, {1, 0, 0}), 1e-15, "angles");
    }

    // Sectioned element values with one angle set per section; a count that differs fails.
    vis_State* secAngles = make(2, 4, 0, VIS_VECTOR, g);
    vis_StateSetDataSect(secAngles, 1, 2);
    vis_StateSetDataSect(secAngles, 2, 2);
    // Each element holds two angle sets, 90 and 180 degrees about z.
    const double a2[6] = {0, 0, 90, 0, 0, 180};
    vis_StateSetDatadv(secAngles, 1, a2);
    vis_StateSetDatadv(secAngles, 2, a2);
    vis_State* sec = make(2, 4, 0, VIS_VECTOR, g);
    vis_StateSetDataSect(sec, 1, 2);
    // Element 2 of the value state has three sections, one more than its angle sets.
    vis_StateSetDataSect(sec, 2, 3);
    const double xs[9] = {1, 0, 0, 1, 0, 0, 1, 0, 0};
    vis_StateSetDatadv(sec, 1, xs);
    vis_StateSetDatadv(sec, 2, xs);
    vis_StateSetObject(sec, 2091, secAngles);
    vis_StateSetSystem(sec, 2);
    vis_StateSetSection(sec, 1);
    vis_StateTransform(sec, 0, nullptr);
    // Element 1 is transformed before element 2 fails.
    expectReport("vis_StateTransform", SYS_ERROR_OPERATION, "Invalid number of sections in element 2");
    int section = -1, system = -1;
    vis_StateGetSection(sec, &section);
    vis_StateGetSystem(sec, &system);
    EXPECT_EQ(section, 1);
    // The failed transform still leaves system 0.
    EXPECT_EQ(system, 0);
    vis_StateSetSection(sec, 0);
    // Turns of 90 and 180 degrees about z: the local x axes are -y and -x.
    ExpectNear(Read(sec, 1, 6), {0, -1, 0, -1, 0, 0}, 1e-15, "per section");
    // Element 2 keeps its stored values.
    ExpectNear(Read(sec, 2, 9), {1, 0, 0, 1, 0, 0, 1, 0, 0}, 0, "untouched after the failure");
}

TEST_F(KitStateMapTest, ComplexStatesTransformBothParts)
{
    GeoMesh mesh(1);
    vis_GridFun* g = mesh.table();
    turnedNodes(mesh, 2);
    vis_State* s = make(1, 1, 0, VIS_VECTOR, g);
    vis_StateSetHashTable(s, 2100, table);
    vis_StateSetComplexMode(s, 5);
    const double v[6] = {1, 2, 0, 0, 0, 0}; // (1 + 2i, 0, 0)
    vis_StateSetDatadv(s, 1, v);
    vis_StateSetSystem(s, 1);
    vis_StateTransform(s, 0, nullptr);
    expectNoReport();
    int mode = 0;
    vis_StateGetComplexMode(s, &mode);
    EXPECT_EQ(mode, 5);
    // kTurn moves local x to global y, carrying both the real 1 and the imaginary 2.
    ExpectNear(Read(s, 1, 6), {0, 0, 1, 2, 0, 0}, 0, "complex");

    // Magnitude and phase form is refused.
    vis_StateSetMagPhase(s, 1);
    vis_StateTransform(s, 1, nullptr);
    expectReport("vis_StateTransform", SYS_ERROR_OPERATION, "Transform requires real/imaginary data");
}

TEST_F(KitStateMapTest, TransformsThatChangeNothingOrFail)
{
    GeoMesh mesh(2);
    mesh.add(VIS_SHAPE_LINE, 2, {1, 2});
    vis_GridFun* g = mesh.table();
    const double v[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Scalars: nothing to do, even without a mesh; element resultants refused.
    vis_State* scalar = make(2, 1, 0, 12, nullptr);
    vis_StateSetDatadv(scalar, 1, v);
    vis_StateSetSystem(scalar, 1);
    vis_StateTransform(scalar, 0, nullptr);
    expectNoReport();
    vis_State* res = make(1, 4, 0, VIS_ELEMENTRESULT, g);
    vis_StateSetDatadv(res, 1, v);
    vis_StateTransform(res, 0, nullptr);
    expectReport("vis_StateTransform", SYS_ERROR_OPERATION, "Can not transform element resultants");

    // Node systems all 0: identity matrices.
    vis_State* node = make(2, 1, 0, VIS_VECTOR, g);
    vis_StateSetDatadv(node, 1, v);
    vis_StateSetSystem(node, 1);
    vis_StateTransform(node, 0, nullptr);
    expectNoReport();
    // The node associations read 0, so each matrix is the identity and the values stay unchanged.
    ExpectNear(Read(node, 1, 3), {1, 2, 3}, 0, "identity");
    // Transforming again from system 0 to 0 also reports nothing.
    vis_StateTransform(node, 0, nullptr);
    expectNoReport();

    struct Case
    {
        int current, target;
        int code;
        const char* detail;
    };
    // From local system 1 only the global 0 is a valid target, 4 is out of range, and system 2
    // needs an angle state that is absent here.
    const Case cases[] = {
        {1, 2, SYS_ERROR_OPERATION, "Transform requires a global system"},
        {0, 4, SYS_ERROR_ENUM, "system= 4"},
        {2, 0, SYS_ERROR_NULLOBJECT, "State RotAng object"},
    };
    for (const Case& c : cases) {
        vis_StateSetSystem(node, c.current);
        vis_StateTransform(node, c.target, nullptr);
        expectReport("vis_StateTransform", c.code, c.detail);
        // Each failure sets the node state's error code.
        EXPECT_EQ(vsy_ObjectError(node), c.code);
    }
    vis_State* noMesh = make(2, 1, 0, VIS_VECTOR, nullptr);
    vis_StateSetDatadv(noMesh, 1, v);
    vis_StateTransform(noMesh, 1, nullptr);
    expectReport("vis_StateTransform", SYS_ERROR_NULLOBJECT, "GridFun object");
    vis_StateSetSystem(node, 0);
    // The group covers 3 entities while the state has 2.
    vis_StateTransform(node, 1, group(3, {1}));
    expectReport("vis_StateTransform", SYS_ERROR_VALUE, "Group object");

    // System ids the state cannot resolve: the entity keeps its values, the state's system
    // becomes the target all the same.
    struct Bad
    {
        int parent, assoc;
        bool hash;
        const char* detail;
    };
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Only id 1 goes into the table, so id 3 cannot be found.
    system(1, identity);
    const Bad bad[] = {
        {1, 3, false, "HashTable of CoordSys object"},
        {1, 3, true, "CoordSys object, index= 1, csysid= 3"},
        {1, -6, true, "Element system applied to node"},
        {4, -4, true, "HashTable of ElemDat object"},
        {4, -6, true, "State of direction cosines"},
    };
    for (const Bad& b : bad) {
        mesh.assoc(b.parent == 1, 4, 1, b.assoc);
        // A node state has two entities and an element state one, matching the single line
        // element.
        vis_State* s = make(b.parent == 1 ? 2 : 1, b.parent, 0, VIS_VECTOR, g);
        if (b.hash)
            vis_StateSetHashTable(s, 2100, table);
        vis_StateSetDatadv(s, 1, v);
        vis_StateSetSystem(s, 1);
        vis_StateTransform(s, 0, nullptr);
        // The detail decides the code. "Element system applied to node" contains "system" and is
        // an operation error; "CoordSys object" does not contain it, since find is case sensitive.
        const int code = std::string(b.detail).find("system") != std::string::npos ? SYS_ERROR_OPERATION
                                                                                     : SYS_ERROR_NULLOBJECT;
        expectReport("vis_StateTransform", code, b.detail);
        int system = -1;
        vis_StateGetSystem(s, &system);
        EXPECT_EQ(system, 0) << b.detail;
        ExpectNear(Read(s, 1, 3), {1, 2, 3}, 0, b.detail);
        // Clears the association for the next case.
        mesh.assoc(b.parent == 1, 4, 1, 0);
    }
}

// Systems of the element geometry: stresses and vectors given in the element library's
// local systems come to the global system as R^T T R with R the library's direction
// cosines, at the centre for element values and at each node for element-node values.
TEST_F(KitStateMapTest, ElementGeometrySystems)
{
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(-1, 1);
    double turn[9];
    // The quadrilateral's coordinates are turned by random axes, so its local system does not line
    // up with the global one.
    RandomAxes(rng, turn);
    // Element 1: a warped quadrilateral (code -1, tangents); element 2: a sheared,
    // turned hexahedron (code -10); element 3: a line (code -4, a vector from the element
    // data under key 28).
    GeoMesh mesh(14);
    const double quad[4][3] = {{0, 0, 0}, {2, 0, 0.3}, {2, 1, 0}, {0, 1, -0.2}};
    for (int n = 0; n < 4; ++n) {
        const double* q = quad[n];
        mesh.at(n + 1, turn[0] * q[0] + turn[1] * q[1] + turn[2] * q[2], turn[3] * q[0] + turn[4] * q[1] + turn[5] * q[2],
                turn[6] * q[0] + turn[7] * q[1] + turn[8] * q[2]);
    }
    const int hexSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int n = 0; n < 8; ++n) {
        const double r = hexSigns[n][0], t = hexSigns[n][1], v = hexSigns[n][2];
        // The corner signs give a hexahedron that is sheared in x and tilted in z.
        mesh.at(5 + n, 3 + r + 0.3 * t, t, 0.5 * v + 0.2 * r);
    }
    mesh.at(13, 0, 0, 0);
    mesh.at(14, 1, 1, 0);
    mesh.add(VIS_SHAPE_QUAD, 2, {1, 2, 3, 4});
    mesh.add(VIS_SHAPE_HEX, 2, {5, 6, 7, 8, 9, 10, 11, 12});
    mesh.add(VIS_SHAPE_LINE, 2, {13, 14});
    // Negative associations choose systems from the element geometry: -1, -10 and -4 for elements
    // 1 to 3.
    mesh.assoc(false, 4, 1, -1);
    mesh.assoc(false, 4, 2, -10);
    mesh.assoc(false, 4, 3, -4);
    vis_GridFun* g = mesh.table();

    vis_ElemDat* ed = vis_ElemDatBegin();
    vis_ElemDatSetObject(ed, 2070, g);
    vis_ElemDatDef(ed, 3, 4, 0, VIS_VECTOR);
    const double up[3] = {0, 0, 1};
    vis_ElemDatSetDatadv(ed, 3, 1, up);
    vsy_HashTable* data = vsy_HashTableBegin();
    // Key 28 of this table holds the ElemDat whose vector the line's system reads.
    vsy_HashTableInsert(data, 28, ed);

    // The library's matrices.
    auto coords = [&](std::vector<int> nodes) {
        std::vector<double> x;
        for (int n : nodes)
            x.insert(x.end(), {mesh.xyz[3 * n], mesh.xyz[3 * n + 1], mesh.xyz[3 * n + 2]});
        return x;
    };
    const std::vector<double> xq = coords({1, 2, 3, 4}), xh = coords({5, 6, 7, 8, 9, 10, 11, 12}),
                              xl = coords({13, 14});
    const double centre[3] = {0, 0, 0};
    double rq[9], rh[9], rl[9];
    // Reference matrices from the element library at the centre, in natural coordinates.
    vis_DirCosElem(VIS_SHAPE_QUAD, 2, 0, -1, nullptr, 0, xq.data(), centre, rq);
    vis_DirCosElemCode(VIS_SHAPE_HEX, 2, 0, 0, -10, nullptr, 0, xh.data(), centre, rh);
    vis_DirCosLine(2, -4, up, 0, xl.data(), 0, rl);
    EXPECT_NEAR(rl[5], 1, 1e-15); // the line's y axis is the data vector

    std::vector<std::vector<double>> t(4);
    vis_State* ten = make(3, 4, 0, VIS_TENSOR, g);
    vis_StateSetHashTable(ten, 2540, data);
    for (int e = 1; e <= 3; ++e) {
        for (int k = 0; k < 6; ++k)
            t[e].push_back(u(rng));
        vis_StateSetDatadv(ten, e, t[e].data());
    }
    vis_StateSetSystem(ten, 1);
    vis_StateTransform(ten, 0, nullptr);
    expectNoReport();
    // Each element's result must be R^T T R with its own matrix.
    ExpectNear(Read(ten, 1, 6), TensorToGlobal(rq, t[1]), 1e-14, "quadrilateral");
    ExpectNear(Read(ten, 2, 6), TensorToGlobal(rh, t[2]), 1e-14, "hexahedron");
    ExpectNear(Read(ten, 3, 6), TensorToGlobal(rl, t[3]), 1e-14, "line");
    // And back.
    vis_StateTransform(ten, 1, nullptr);
    expectNoReport();
    // Transforming back returns the original tensor.
    ExpectNear(Read(ten, 2, 6), t[2], 1e-14, "hexahedron back");

    // Element-node vectors of the quadrilateral: each node in the system at its corner.
    vis_State* en = make(3, 4, 1, VIS_VECTOR, g);
    std::vector<double> v;
    for (int k = 0; k < 12; ++k)
        v.push_back(u(rng));
    vis_StateSetDatadv(en, 1, v.data());
    vis_StateSetSystem(en, 1);
    vis_StateTransform(en, 0, nullptr);
    expectNoReport();
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<double> want;
    for (int k = 0; k < 4; ++k) {
        double r[9];
        // The reference matrix at the corner's natural coordinates.
        vis_DirCosElem(VIS_SHAPE_QUAD, 2, 0, -1, nullptr, 0, xq.data(), corners[k], r);
        const std::vector<double> w = ToGlobal(r, {v[3 * k], v[3 * k + 1], v[3 * k + 2]});
        want.insert(want.end(), w.begin(), w.end());
    }
    ExpectNear(Read(en, 1, 12), want, 1e-14, "element nodes");

    // Face values of the hexahedron take its system.
    vis_State* face = make(3, 3, 0, VIS_VECTOR, g);
    const int face2 = 2;
    // Element 2 carries one face value, on its face 2.
    vis_StateSetDataEnt(face, 2, 1, &face2);
    const double fv[3] = {1, 2, 3};
    vis_StateSetDatadv(face, 2, fv);
    vis_StateSetSystem(face, 1);
    vis_StateTransform(face, 0, nullptr);
    expectNoReport();
    // The face value is rotated by the hexahedron's centre matrix.
    ExpectNear(Read(face, 2, 3), ToGlobal(rh, {1, 2, 3}), 1e-14, "face");

    // Element systems (3) read their data under key 29.
    mesh.assoc(false, 14, 3, 1);
    // Element 3's association 14 is 1, so association 13, -4, is chosen.
    mesh.assoc(false, 13, 3, -4);
    vis_State* mat = make(3, 4, 0, VIS_VECTOR, g);
    vis_StateSetHashTable(mat, 2540, data);
    vis_StateSetDatadv(mat, 3, fv);
    vis_StateSetSystem(mat, 3);
    vis_StateTransform(mat, 0, nullptr);
    // Without key 29 the element data is not found.
    expectReport("vis_StateTransform", SYS_ERROR_NULLOBJECT, "ElemDat object");
    vsy_HashTableInsert(data, 29, ed);
    // The failure left system 0, so system 3 is set again before the retry; the object's error is
    // read first.
    vis_StateSetSystem(mat, 3);
    vsy_ObjectError(mat);
    vis_StateTransform(mat, 0, nullptr);
    expectNoReport();
    // With key 29 present, the line's system matches rl.
    ExpectNear(Read(mat, 3, 3), ToGlobal(rl, {1, 2, 3}), 1e-14, "element system");

    vsy_HashTableEnd(data);
    vis_ElemDatEnd(ed);
}

TEST_F(KitStateMapTest, ElementGeometrySystemsOfPolygonsAndBadNodeLists)
{
    // A pentagon in the plane x = 1 with the normal's system (-3): every element node takes
    // the system at its own entry; the closing entry repeats the first.
    GeoMesh mesh(9);
    for (int k = 0; k < 5; ++k)
        mesh.at(k + 1, 1, std::cos(k * 1.2566370614359172), std::sin(k * 1.2566370614359172));
    // Six entries, the last repeating node 1.
    mesh.add(VIS_SHAPE_POLYGON, 6, {1, 2, 3, 4, 5, 1});
    // An 8-node quadrilateral given only four nodes.
    for (int k = 6; k <= 9; ++k)
        mesh.at(k, k, 0, 0);
    mesh.add(VIS_SHAPE_QUAD, 3, {6, 7, 8, 9});
    mesh.assoc(false, 4, 1, -3);
    mesh.assoc(false, 4, 2, -3);
    vis_GridFun* g = mesh.table();
    vis_State* en = make(2, 4, 1, VIS_VECTOR, g);
    std::vector<double> v;
    for (int k = 0; k < 6; ++k)
        v.insert(v.end(), {1, 0, 0});
    vis_StateSetDatadv(en, 1, v.data());
    vis_StateSetSystem(en, 1);
    vis_StateTransform(en, 0, nullptr);
    expectNoReport();
    // The plane's normal is global x: the local system's x axis maps to global z.
    std::vector<double> want;
    for (int k = 0; k < 6; ++k)
        want.insert(want.end(), {0, 0, 1});
    ExpectNear(Read(en, 1, 18), want, 1e-15, "polygon nodes");

    vis_State* bad = make(2, 4, 0, VIS_VECTOR, g);
    vis_StateSetDatadv(bad, 2, v.data());
    vis_StateSetSystem(bad, 1);
    vis_StateTransform(bad, 0, nullptr);
    // Element 2's short node list makes the transform fail.
    expectReport("vis_StateTransform", SYS_ERROR_VALUE, "Element nodes, elem= 2");
    // The failing element keeps its values.
    ExpectNear(Read(bad, 2, 3), {1, 0, 0}, 0, "kept");
}

TEST_F(KitStateMapTest, TransformOfFlaggedEntitiesOnly)
{
    GeoMesh mesh(3);
    vis_GridFun* g = mesh.table();
    turnedNodes(mesh, 1);
    vis_State* s = make(3, 1, 0, VIS_VECTOR, g);
    vis_StateSetHashTable(s, 2100, table);
    const double x[3] = {1, 0, 0};
    vis_StateSetDatadv(s, 1, x);
    vis_StateSetDatadv(s, 2, x);
    vis_StateSetSystem(s, 1);
    vis_Group* only2 = vis_GroupBegin();
    groups.push_back(only2);
    // A group of the three nodes, with nodes 2 and 3 flagged.
    vis_GroupDef(only2, 3, 1, 0);
    vis_GroupSetIndex(only2, 2, 1);
    vis_GroupSetIndex(only2, 3, 1); // no values: stays unset
    vis_StateTransform(s, 0, only2);
    expectNoReport();
    // Node 1 has values but lies outside the group.
    ExpectNear(Read(s, 1, 3), {1, 0, 0}, 0, "not flagged");
    ExpectNear(Read(s, 2, 3), {0, 1, 0}, 0, "flagged");
    // Node 3 is flagged but was never set.
    EXPECT_EQ(Stat(s, 3), 0);
}

// A connectivity's own grid functions: element vectors in a rotated system transformed to
// the global system, then averaged onto the nodes.
TEST_F(KitStateMapTest, ThroughAConnectivity)
{
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, 12, 2);
    for (int layer = 0; layer < 3; ++layer) {
        const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            const double x[3] = {corners[k][0], corners[k][1], static_cast<double>(layer)};
            vis_ConnectSetCoordsdv(c, 4 * layer + k + 1, x);
        }
    }
    const int lower[8] = {1, 2, 3, 4, 5, 6, 7, 8}, upper[8] = {5, 6, 7, 8, 9, 10, 11, 12};
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_HEX, 0, 0, 0);
    vis_ConnectSetElemNode(c, 1, lower);
    vis_ConnectSetTopology(c, 2, VIS_SHAPE_HEX, 0, 0, 0);
    vis_ConnectSetElemNode(c, 2, upper);
    vis_ConnectSetElemAssoc(c, 4, 2, 3);
    vis_GridFun* g = vis_GridFunBegin();
    // The grid functions come from the connectivity itself.
    vis_ConnectGridFun(c, g);
    system(3, kTurn);

    vis_State* elem = make(2, 4, 0, VIS_VECTOR, g);
    vis_StateSetHashTable(elem, 2100, table);
    const double x[3] = {1, 0, 0};
    vis_StateSetDatadv(elem, 1, x);
    vis_StateSetDatadv(elem, 2, x);
    vis_StateSetSystem(elem, 1);
    // Element 2 is turned by kTurn, and element 1 stays global.
    vis_StateTransform(elem, 0, nullptr);
    vis_State* node = make(12, 1, 0, VIS_VECTOR, nullptr);
    vis_StateSetParami(node, VIS_STATE_MAPMETHOD, 1);
    vis_StateMap(node, elem, nullptr);
    expectNoReport();
    ExpectNear(Read(node, 1, 3), {1, 0, 0}, 0, "lower");
    // Node 6 lies on the shared face, so (1, 0, 0) and (0, 1, 0), with equal volumes, average to
    // (0.5, 0.5, 0).
    ExpectNear(Read(node, 6, 3), {0.5, 0.5, 0}, 1e-15, "shared");
    ExpectNear(Read(node, 12, 3), {0, 1, 0}, 0, "upper");
    // The grid functions and the connectivity are freed here, since the fixture does not hold
    // them.
    vis_GridFunEnd(g);
    vis_ConnectEnd(c);
}

// ---- sums ----

TEST_F(KitStateMapTest, SumsOverEntitiesAndSections)
{
    GeoMesh mesh(3);
    vis_GridFun* g = mesh.table();
    vis_State* s = make(3, 1, 0, VIS_VECTOR, g);
    double sums[6] = {-1, -1, -1, -1, -1, -1};
    vis_StateSumdv(s, nullptr, sums);
    EXPECT_EQ(sums[0], -1); // no storage: nothing written
    const double a[3] = {1, 2, 3}, b[3] = {10, 20, 30};
    vis_StateSetDatadv(s, 1, a);
    vis_StateSetDatadv(s, 3, b);
    vis_StateSumdv(s, nullptr, sums);
    // Entity 2 is unset and adds nothing; only three sums are written.
    EXPECT_EQ(std::vector<double>(sums, sums + 4), (std::vector<double>{11, 22, 33, -1}));
    vis_Group* first = vis_GroupBegin();
    groups.push_back(first);
    vis_GroupDef(first, 3, 1, 0);
    vis_GroupSetIndex(first, 1, 1);
    vis_StateSumdv(s, first, sums);
    // Only entity 1 is flagged.
    EXPECT_EQ(std::vector<double>(sums, sums + 3), (std::vector<double>{1, 2, 3}));
    vis_StateSetDerive(s, 329);
    float f[2] = {-1, -1};
    vis_StateSum(s, nullptr, f);
    // The magnitudes sqrt(1 + 4 + 9) and sqrt(100 + 400 + 900) give a single sum.
    EXPECT_NEAR(f[0], std::sqrt(14.0) + std::sqrt(1400.0), 1e-4);
    EXPECT_EQ(f[1], -1);
    // A group of 2 entities for a 3-entity state is refused.
    vis_StateSumdv(s, group(2, {1}), sums);
    expectReport("vis_StateSumdv", SYS_ERROR_VALUE, "Group object");

    // Element-node values in sections: all sections, or the selected one.
    mesh.add(VIS_SHAPE_LINE, 2, {1, 2});
    mesh.add(VIS_SHAPE_LINE, 2, {2, 3});
    vis_State* en = make(2, 4, 1, VIS_SCALAR, g);
    vis_StateSetDataSect(en, 1, 2);
    // Element 2 has no sections, so it has no values.
    vis_StateSetDataSect(en, 2, 0);
    const double v[4] = {1, 2, 30, 40};
    vis_StateSetDatadv(en, 1, v);
    vis_StateSetSection(en, 0);
    vis_StateSumdv(en, nullptr, sums);
    // Section 0 sums every section, 1 + 2 + 30 + 40 = 73; section 2 alone gives 30 + 40 = 70.
    EXPECT_EQ(sums[0], 73);
    vis_StateSetSection(en, 2);
    vis_StateSumdv(en, nullptr, sums);
    EXPECT_EQ(sums[0], 70);
    expectNoReport();
}

TEST_F(KitStateMapTest, MemoryFailuresLeaveNothingBehind)
{
    GeoMesh mesh(6);
    TwoQuads(mesh);
    vis_GridFun* g = mesh.table();
    turnedNodes(mesh, 1);
    // Copies the table pointer so the lambda can capture it by value.
    vsy_HashTable* systems = table;
    EXPECT_TRUE(forEachAllocationFailure([g, systems] {
        vis_State* elem = vis_StateBegin();
        vis_State* node = vis_StateBegin();
        // Either Begin may fail. The body runs only when both states exist, while both End calls
        // run either way.
        if (elem && node) {
            vis_StateDef(elem, 2, 4, 0, VIS_VECTOR);
            vis_StateSetObject(elem, 2070, g);
            const double v[3] = {1, 2, 3};
            vis_StateSetDatadv(elem, 1, v);
            vis_StateSetDatadv(elem, 2, v);
            vis_StateDef(node, 6, 1, 0, VIS_VECTOR);
            vis_StateSetObject(node, 2070, g);
            vis_StateSetHashTable(node, 2100, systems);
            vis_StateSetParami(node, VIS_STATE_MAPMETHOD, 14);
            // Maps, transforms and sums in one run, so each allocation failure hits one of these
            // paths.
            vis_StateMap(node, elem, nullptr);
            vis_StateSetSystem(node, 1);
            vis_StateTransform(node, 0, nullptr);
            double sums[3];
            vis_StateSumdv(node, nullptr, sums);
        }
        vis_StateEnd(elem);
        vis_StateEnd(node);
    }));
}

} // namespace

} // namespace state_map_test
