/*
 * Tests coordinate-system objects: their six types, frames set from an origin and rotation,
 * vectors, points or nodes, and resolution of systems defined within other systems. The fixture
 * provides a hash table of systems by id, a grid function backed by an in-memory Mesh, and an id
 * translation of node ids. make() attaches all three to each new system and enters it in the
 * table, where resolution finds the systems a definition refers to. Tests compare conversion of
 * local points with the formulas in Direct. They also cover frame construction, chains and loops
 * of references, copying, and creation failures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "kit/maths/vsy_Frame.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_PropSet.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/tests/KitTestSupport.h"

namespace coord_sys_test {

namespace {

const double kPi = 3.14159265358979323846;
// Three unit direction vectors, one after another.
const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A mesh of a few nodes for systems defined by nodes: coordinates and association 9 (the
// system a node's coordinates are given in), reached through a grid-function table.
struct Mesh
{
    std::vector<double> xyz;  // 3 per node
    std::vector<int> system;  // association 9 per node

    // Recovers the Mesh from the opaque object that the grid function passes back.
    static Mesh* Of(void* obj) { return static_cast<Mesh*>(obj); }
    // Gives the node count for type 1 and 0 for anything else.
    static void Number(void* obj, int type, int* n) { *n = type == 1 ? static_cast<int>(Of(obj)->system.size()) : 0; }
    // Only association 9 is filled, with each node's system. Node numbers are 1-based indexes into
    // the mesh.
    static void Assoc(void* obj, int type, int n, const int* nodes, int* values)
    {
        for (int i = 0; i < n; ++i)
            values[i] = type == 9 ? Of(obj)->system[nodes[i] - 1] : 0;
    }
    // Copies three coordinates per node from slot nodes[i]-1.
    static void Coords(void* obj, int n, const int* nodes, double* xyz)
    {
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                xyz[3 * i + k] = Of(obj)->xyz[3 * (nodes[i] - 1) + k];
    }
};

class KitCoordSysTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        table = vsy_HashTableBegin();
        gridfun = vis_GridFunBegin();
        // The grid function holds &mesh itself, so nodes added later by node() are visible through
        // it.
        vis_GridFunSetObj(gridfun, &mesh);
        // Each callback is cast to the generic vis_GridFunc type for registration.
        vis_GridFunSet(gridfun, VIS_GRIDFUN_NUMBER, reinterpret_cast<vis_GridFunc>(&Mesh::Number));
        vis_GridFunSet(gridfun, VIS_GRIDFUN_NODEASSOC, reinterpret_cast<vis_GridFunc>(&Mesh::Assoc));
        vis_GridFunSet(gridfun, VIS_GRIDFUN_COORDSDV, reinterpret_cast<vis_GridFunc>(&Mesh::Coords));
        idtran = vis_IdTranBegin();
    }
    void TearDown() override
    {
        // Systems are ended before the table that maps ids to them.
        for (vis_CoordSys* cs : systems)
            vis_CoordSysEnd(cs);
        vsy_HashTableEnd(table);
        vis_GridFunEnd(gridfun);
        vis_IdTranEnd(idtran);
        KitTest::TearDown();
    }
    // A new system with the id, entered in the table and attached to the mesh.
    vis_CoordSys* make(int id)
    {
        vis_CoordSys* cs = vis_CoordSysBegin();
        systems.push_back(cs);
        vis_CoordSysSetId(cs, id);
        vis_CoordSysSetObject(cs, VIS_OBJ_HASHTABLE, table);
        vis_CoordSysSetObject(cs, VIS_OBJ_GRIDFUN, gridfun);
        vis_CoordSysSetObject(cs, VIS_OBJ_IDTRAN, idtran);
        // The table is what resolution uses to find the system with a referenced id.
        vsy_HashTableInsert(table, id, cs);
        return cs;
    }
    // A node with a user id, coordinates and the system they are given in.
    void node(int id, double x, double y, double z, int system = 0)
    {
        // The id translation and the mesh grow together, so the k-th node added is entry k in
        // both.
        vis_IdTranAddId(idtran, id);
        mesh.xyz.insert(mesh.xyz.end(), {x, y, z});
        mesh.system.push_back(system);
    }
    static int resolve(vis_CoordSys* cs)
    {
        // Starts at -1 so a call that never writes r is caught.
        int r = -1;
        vis_CoordSysResolve(cs, &r);
        return r;
    }
    static std::vector<double> frame(vis_CoordSys* cs)
    {
        // Twelve values: the origin followed by the three direction vectors.
        std::vector<double> f(12);
        vis_CoordSysGetOriginVectorsdv(cs, f.data(), f.data() + 3);
        return f;
    }
    static std::vector<double> convert(vis_CoordSys* cs, double a, double b, double c)
    {
        const double p[3] = {a, b, c};
        std::vector<double> g(3);
        vis_CoordSysConvert(cs, p, g.data());
        return g;
    }
    static void expectNear(const std::vector<double>& got, const std::vector<double>& want, double tol = 1e-12)
    {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
    }
    Mesh mesh;
    vsy_HashTable* table = nullptr;
    vis_GridFun* gridfun = nullptr;
    vis_IdTran* idtran = nullptr;
    std::vector<vis_CoordSys*> systems;
};

// Local coordinates (angles in degrees) to frame components, written out per type.
std::vector<double> Direct(int type, double a, double b, double c, double r)
{
    const double d = kPi / 180.0;
    switch (type) {
    // Type 1 takes rectangular components as they are.
    case 1: return {a, b, c};
    // Type 2 takes a radius, an angle about z and a height.
    case 2: return {a * std::cos(b * d), a * std::sin(b * d), c};
    // Type 3 measures its second angle, c, up from the x-y plane.
    case 3: return {a * std::cos(c * d) * std::cos(b * d), a * std::cos(c * d) * std::sin(b * d), a * std::sin(c * d)};
    // Type 4 measures b down from the z axis and c around it.
    case 4: return {a * std::sin(b * d) * std::cos(c * d), a * std::sin(b * d) * std::sin(c * d), a * std::cos(b * d)};
    case 5:
        // Type 5 offsets the radius in the x-y plane by r, so (1, 0, 0) with r=10 gives (11, 0,
        // 0).
        return {(a * std::cos(c * d) + r) * std::cos(b * d), (a * std::cos(c * d) + r) * std::sin(b * d),
                a * std::sin(c * d)};
    // Type 6 gives (c sin b, c cos b, a); for example (3, 0, 2) gives (0, 2, 3).
    default: return {c * std::sin(b * d), c * std::cos(b * d), a};
    }
}

TEST_F(KitCoordSysTest, NewSystemIsTheGlobalRectangularOne)
{
    vis_CoordSys* cs = make(1);
    EXPECT_EQ(cs->type, 1);
    EXPECT_EQ(resolve(cs), 1);
    expectNear(frame(cs), {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, 0);
    expectNear(convert(cs, 1, -2, 3), {1, -2, 3}, 0);
    char name[90] = "x";
    vis_CoordSysGetName(cs, name);
    EXPECT_STREQ(name, "");
    vis_CoordSysSetName(cs, std::string(100, 'N').c_str());
    vis_CoordSysGetName(cs, name);
    EXPECT_EQ(std::string(name), std::string(80, 'N'));
    expectNoReport();
}

TEST_F(KitCoordSysTest, EveryTypeConvertsAsItsFormula)
{
    // Edge points first, in the identity frame.
    struct Case
    {
        int type;
        double p[3];
        std::vector<double> global;
    };
    // Each case is computed by hand. For example, type 2 at (2, 90, 5) gives (2 cos 90, 2 sin 90,
    // 5) = (0, 2, 5).
    const Case cases[] = {
        {2, {2, 90, 5}, {0, 2, 5}}, {4, {1, 90, 0}, {1, 0, 0}}, {3, {1, 0, 90}, {0, 0, 1}},
        {5, {1, 0, 0}, {11, 0, 0}}, {6, {3, 0, 2}, {0, 2, 3}},
    };
    vis_CoordSys* cs = make(1);
    // The radius only affects type 5.
    vis_CoordSysSetRadius(cs, 10.0);
    for (const Case& c : cases) {
        vis_CoordSysDef(cs, c.type);
        expectNear(convert(cs, c.p[0], c.p[1], c.p[2]), c.global);
    }

    // Then random points in a turned and shifted frame, against the formulas.
    const double origin[3] = {1.5, -2.0, 0.25};
    const double rotation[3] = {20.0, -35.0, 50.0};
    // The rotation components are in degrees.
    vis_CoordSysSetOriginRotation(cs, origin, rotation);
    std::vector<double> f = frame(cs);
    // Fixed seed 7, so every run draws the same points.
    std::mt19937 random(7);
    // Angles go past a full turn on either side.
    std::uniform_real_distribution<double> u(-3.0, 3.0), angle(-400.0, 400.0);
    for (int type = 1; type <= 6; ++type) {
        vis_CoordSysDef(cs, type);
        EXPECT_EQ(frame(cs), f); // Def keeps the frame
        for (int k = 0; k < 20; ++k) {
            // Type 1 takes lengths for all three coordinates, and type 2 takes a length for its
            // third.
            const double a = u(random), b = type == 1 ? u(random) : angle(random), c = type == 1 || type == 2 ? u(random) : angle(random);
            const std::vector<double> x = Direct(type, a, b, c, 10.0);
            std::vector<double> want(3);
            for (int i = 0; i < 3; ++i)
                want[i] = f[i] + x[0] * f[3 + i] + x[1] * f[6 + i] + x[2] * f[9 + i];
            expectNear(convert(cs, a, b, c), want, 1e-11);
            // Single precision goes the same way.
            const float pf[3] = {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)};
            float gf[3];
            vis_CoordSysConvertf(cs, pf, gf);
            // Only x is checked, at single-precision tolerance.
            EXPECT_NEAR(gf[0], want[0], 1e-3);
        }
    }
    // Type 7 is refused, and the type stays at 6, the last one set.
    vis_CoordSysDef(cs, 7);
    expectReport("vis_CoordSysDef", SYS_ERROR_ENUM, "type= 7");
    EXPECT_EQ(cs->type, 6);
}

TEST_F(KitCoordSysTest, RotationTransformAndLocalDirections)
{
    vis_CoordSys* cs = make(1);
    // A rotation vector of 90 degrees about z gives the matrix of the rotation routine.
    const double origin[3] = {0, 0, 0}, rotation[3] = {0, 0, 90};
    vis_CoordSysSetOriginRotation(cs, origin, rotation);
    // vsy_RotVecToMat takes radians, while the system's rotation is given in degrees; the rows of
    // m become the frame vectors.
    const double radians[3] = {0, 0, kPi / 2};
    double m[9];
    vsy_RotVecToMat(radians, m);
    expectNear(frame(cs), {0, 0, 0, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]}, 0);

    // Transform: origin - p, cosines x M^T; the definition stays.
    const double o[3] = {1, 2, 3};
    vis_CoordSysSetOriginVectorsdv(cs, o, kIdentity);
    const double p[3] = {0.5, 0.5, 0.5}, turn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    vis_CoordSysTransform(cs, p, turn);
    // The new origin is (1,2,3) - (0.5,0.5,0.5) = (0.5,1.5,2.5). With identity cosines, the result
    // is turn transposed: rows (0,-1,0), (1,0,0), (0,0,1).
    expectNear(frame(cs), {0.5, 1.5, 2.5, 0, -1, 0, 1, 0, 0, 0, 0, 1}, 0);
    EXPECT_EQ(cs->origin[0], 1.0);

    // Local directions of a cylindrical system at (0, 2, 0): radial, tangential, axial.
    vis_CoordSysSetOriginVectorsdv(cs, origin, kIdentity);
    vis_CoordSysDef(cs, 2);
    const double at[3] = {0, 2, 0};
    std::vector<double> dirs(9);
    // At (0, 2, 0) the angle is 90 degrees: radial along y, tangential along -x, axial along z.
    vis_CoordSysGlobalToLocal(cs, at, dirs.data());
    expectNear(dirs, {0, 1, 0, -1, 0, 0, 0, 0, 1});
    expectNoReport();
}

TEST_F(KitCoordSysTest, FramesFromPointsAndNodes)
{
    vis_CoordSys* cs = make(1);
    // Kind 2 points at (0,0,0), (0,0,1) and (1,0,0) give the identity frame. Setting them leaves
    // the system unresolved until Resolve is called.
    const double kind2[9] = {0, 0, 0, 0, 0, 1, 1, 0, 0};
    vis_CoordSysSetCoordsdv(cs, 2, kind2, 0);
    EXPECT_EQ(cs->resolved, 0);
    EXPECT_EQ(resolve(cs), 1);
    expectNear(frame(cs), {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    // Kind 0 points from (1,1,1) towards (2,1,1), with (1,2,1) in the x-y plane, give the identity
    // frame shifted to (1,1,1).
    const float kind0[9] = {1, 1, 1, 2, 1, 1, 1, 2, 1};
    vis_CoordSysSetCoords(cs, 0, kind0, 0);
    EXPECT_EQ(resolve(cs), 1);
    expectNear(frame(cs), {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1});

    // Nodes 10, 20, 30: the frame of the points (5,0,0), (5,1,0), (4,0,0) with x along the
    // second and the third in the x-y plane.
    node(10, 5, 0, 0);
    node(20, 5, 1, 0);
    node(30, 4, 0, 0);
    vis_CoordSys* byNodes = make(2);
    vis_CoordSysSetNodes(byNodes, 0, 10, 20, 30);
    vis_CoordSysDef(byNodes, 1); // Def makes it definition 3 again ...
    EXPECT_EQ(byNodes->definition, VIS_COORDSYS_VECTORS);
    // The nodes are set again, because Def dropped the node definition.
    vis_CoordSysSetNodes(byNodes, 0, 10, 20, 30);
    EXPECT_EQ(resolve(byNodes), 1);
    expectNear(frame(byNodes), {5, 0, 0, 0, 1, 0, -1, 0, 0, 0, 0, 1});
    expectNoReport();

    // Node 99 isn't in the id translation, so resolution fails and names it.
    vis_CoordSysSetNodes(byNodes, 0, 10, 20, 99);
    EXPECT_EQ(resolve(byNodes), 0);
    expectReport("vis_CoordSysResolve", SYS_ERROR_VALUE, "node= 99");
    // Without an id translation, resolution reports a null object.
    vis_CoordSysSetObject(byNodes, VIS_OBJ_IDTRAN, nullptr);
    EXPECT_EQ(resolve(byNodes), 0);
    expectReport("vis_CoordSysResolve", SYS_ERROR_NULLOBJECT, "objecttype= 2110");
}

TEST_F(KitCoordSysTest, ChainsOfSystemsResolveInOrder)
{
    // System 3: cylindrical, shifted by (0, 0, 1). Node 1 is given in it at (2, 90, 0),
    // i.e. (0, 2, 1) global; nodes 2 and 3 are global.
    vis_CoordSys* s3 = make(3);
    const double o3[3] = {0, 0, 1};
    vis_CoordSysSetOriginVectorsdv(s3, o3, kIdentity);
    vis_CoordSysDef(s3, 2);
    node(1, 2, 90, 0, 3);
    node(2, 0, 2, 2);
    node(3, 1, 2, 1);
    // System 7 by nodes: origin (0, 2, 1), z along (0, 0, 1), x towards (1, 0, 0).
    vis_CoordSys* s7 = make(7);
    // Node 1 resolves to (0,2,1) through system 3, node 2 to (0,2,2) and node 3 to (1,2,1).
    vis_CoordSysSetNodes(s7, 2, 1, 2, 3);
    // System 9 by points given in system 7.
    vis_CoordSys* s9 = make(9);
    const double pts[9] = {1, 0, 0, 2, 0, 0, 1, 1, 0};
    // The points are local to system 7, so origin (1,0,0) becomes (1,2,1) globally.
    vis_CoordSysSetCoordsdv(s9, 0, pts, 7);

    // Resolving system 9 first resolves system 7, which in turn needs system 3.
    EXPECT_EQ(resolve(s9), 1);
    EXPECT_EQ(s7->resolved, 1);
    expectNear(frame(s7), {0, 2, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    expectNear(frame(s9), {1, 2, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    expectNoReport();

    // A missing reference: reported once, unresolved, resolvable once it exists.
    vis_CoordSys* s11 = make(11);
    // System 12 doesn't exist yet.
    vis_CoordSysSetCoordsdv(s11, 0, pts, 12);
    EXPECT_EQ(resolve(s11), 0);
    expectReport("vis_CoordSysResolve", SYS_ERROR_OPERATION, "");
    EXPECT_EQ(s11->ierr, SYS_ERROR_OPERATION);
    // Once system 12 exists, the earlier failure no longer blocks resolution.
    make(12);
    EXPECT_EQ(resolve(s11), 1);
    expectNoReport();
}

TEST_F(KitCoordSysTest, ReferenceLoopsAreRefusedAndLongChainsWork)
{
    const double pts[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    vis_CoordSys* a = make(1);
    vis_CoordSys* b = make(2);
    vis_CoordSys* c = make(3);
    // The references run 1 to 2 to 3 to 1. The report names the system the resolution started
    // from, and none of the three is resolved.
    vis_CoordSysSetCoordsdv(a, 0, pts, 2);
    vis_CoordSysSetCoordsdv(b, 0, pts, 3);
    vis_CoordSysSetCoordsdv(c, 0, pts, 1);
    EXPECT_EQ(resolve(a), 0);
    expectReport("vis_CoordSysResolve", SYS_ERROR_OPERATION, "Reference loop, id= 1");
    EXPECT_EQ(a->resolved + b->resolved + c->resolved, 0);
    // A system given in itself.
    vis_CoordSys* self = make(4);
    vis_CoordSysSetCoordsdv(self, 0, pts, 4);
    EXPECT_EQ(resolve(self), 0);
    expectReport("vis_CoordSysResolve", SYS_ERROR_OPERATION, "Reference loop, id= 4");
    // Breaking the loop lets the chain resolve.
    vis_CoordSysDef(c, 1);
    EXPECT_EQ(resolve(a), 1);
    EXPECT_EQ(b->resolved, 1);

    // Each system shifted by (1, 0, 0) in the one before: 100000 deep, no recursion.
    const int n = 100000;
    // Each frame's origin is (1,0,0) in the previous system, with x along its x. After n steps the
    // last origin's x is n.
    const double step[9] = {1, 0, 0, 2, 0, 0, 1, 1, 0};
    for (int id = 101; id <= 100 + n; ++id)
        vis_CoordSysSetCoordsdv(make(id), 0, step, id == 101 ? 0 : id - 1);
    EXPECT_EQ(resolve(systems.back()), 1);
    EXPECT_NEAR(frame(systems.back())[0], n, 1e-6);
    expectNoReport();
}

TEST_F(KitCoordSysTest, CopyAttachAndCreation)
{
    vis_CoordSys* torus = make(5);
    vis_CoordSysDef(torus, 5);
    // The 1e-15 part shows that the copy keeps the radius to full double precision.
    vis_CoordSysSetRadius(torus, 0.1 + 1e-15);
    vis_CoordSysSetName(torus, "TORUS");
    vsy_PropSet* props = vsy_PropSetBegin();
    vsy_PropSetSetValuei(props, "ORIENT", 2);
    vis_CoordSysSetObject(torus, VIS_OBJ_PROPSET, props);

    vis_CoordSys* copy = make(6);
    // The copy takes torus's id, 5, although it was made with id 6.
    vis_CoordSysCopy(copy, torus);
    EXPECT_EQ(copy->radius, 0.1 + 1e-15);
    EXPECT_EQ(vis_CoordSysGetCSys(copy)->radius, 0.1 + 1e-15);
    expectNear(convert(copy, 1, 30, 40), convert(torus, 1, 30, 40), 0);
    int id = 0;
    vis_CoordSysGetId(copy, &id);
    EXPECT_EQ(id, 5);
    char name[81];
    vis_CoordSysGetName(copy, name);
    EXPECT_STREQ(name, "TORUS");
    // The copy has its own property set with the entries.
    void* got = nullptr;
    vis_CoordSysGetObject(copy, VIS_OBJ_PROPSET, &got);
    ASSERT_NE(got, nullptr);
    // The copy holds a different property set from props, which is why props can be ended while
    // the copy keeps its values.
    EXPECT_NE(got, props);
    int v = 0;
    vsy_PropSetGetValue(static_cast<vsy_PropSet*>(got), "ORIENT", &v);
    EXPECT_EQ(v, 2);
    vsy_PropSetEnd(props);
    expectNoReport();

    got = nullptr;
    vis_CoordSysGetObject(copy, VIS_OBJ_GRIDFUN, &got);
    // Getting a grid function is refused with SYS_ERROR_OBJECTTYPE, and got stays null.
    expectReport("vis_CoordSysGetObject", SYS_ERROR_OBJECTTYPE, "objecttype= 2070");
    EXPECT_EQ(got, nullptr);
    // An unknown object type is refused.
    vis_CoordSysSetObject(copy, 2100, table);
    expectReport("vis_CoordSysSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= 2100");

    // Each run creates and ends one system and clears its own reports.
    EXPECT_TRUE(forEachAllocationFailure([this] {
        vis_CoordSys* cs = vis_CoordSysBegin();
        vis_CoordSysEnd(cs);
        clearReports();
    }));
    // Makes the next allocation fail, so Begin returns null and reports a creation failure.
    failAllocation(1);
    EXPECT_EQ(vis_CoordSysBegin(), nullptr);
    expectReport("CoordSys", SYS_ERROR_MEMORY, "Creation Failure");
}

} // namespace

} // namespace coord_sys_test
