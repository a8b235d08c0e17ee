// The history of decks: steps as solution properties, boundary conditions as restraint
// cases chained from step to step, loads as load cases carried over, initial conditions,
// output requests and the model-level texts, read back through the library manager from
// the datasets the library defines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/containers/vsy_List.h"
#include "kit/formats/abaqus/tests/deck/AbaqusDeckLibFixture.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_TCurve.h"

namespace abaqus_deck_step_test {

namespace {

// Eight nodes of a unit cube, a hexahedron on them, a shell on its bottom face and sets of
// its nodes.
const std::string kMesh = "*NODE, NSET=ALL\n1, 0.,0.,0.\n2, 1.,0.,0.\n3, 1.,1.,0.\n4, 0.,1.,0.\n"
                          "5, 0.,0.,1.\n6, 1.,0.,1.\n7, 1.,1.,1.\n8, 0.,1.,1.\n"
                          "*ELEMENT, TYPE=C3D8, ELSET=SOLID\n7, 1, 2, 3, 4, 5, 6, 7, 8\n"
                          "*ELEMENT, TYPE=S4, ELSET=SHELL\n9, 1, 2, 3, 4\n"
                          "*NSET, NSET=BOTTOM\n1, 2, 3, 4\n*NSET, NSET=TOP\n5, 6, 7, 8\n"
                          "*MATERIAL, NAME=STEEL\n*ELASTIC\n210000., 0.3\n"
                          "*SOLID SECTION, ELSET=SOLID, MATERIAL=STEEL\n*SHELL SECTION, ELSET=SHELL, MATERIAL=STEEL\n1.\n";

class AbaqusDeckSteps : public AbaqusDeckLibTest
{
protected:
    void TearDown() override
    {
        unload();
        AbaqusDeckLibTest::TearDown();
    }
    // Reads the deck, which must read without a report, and loads its model with its
    // restraint and load cases through the library manager.
    void load(const std::string& deck)
    {
        read(deck);
        unload();
        m_lman = vdm_LManBegin();
        m_model = vis_ModelBegin();
        vdm_LManSetObject(m_lman, VDM_LMAN_DATAFUN, m_df);
        vdm_LManSetParami(m_lman, LMAN_LOADCASES, 1);
        vdm_LManSetParami(m_lman, LMAN_RESTCASES, 1);
        vdm_LManLoadModel(m_lman, m_model);
        EXPECT_EQ(vsy_ObjectError(m_lman), 0);
        EXPECT_TRUE(reports().empty()) << reportText();
    }
    void unload()
    {
        if (m_model) {
            vis_ModelDelete(m_model);
            vis_ModelEnd(m_model);
            m_model = nullptr;
        }
        if (m_lman) {
            vdm_LManEnd(m_lman);
            m_lman = nullptr;
        }
    }
    // The loaded solution properties in step order.
    std::vector<vis_SProp*> steps()
    {
        std::vector<vis_SProp*> out;
        vsy_List* list = nullptr;
        vis_ModelGetList(m_model, VIS_OBJ_SPROP, &list);
        int max = -1;
        if (list)
            vsy_ListMaxIndex(list, &max);
        for (int k = 0; k <= max; ++k) {
            void* p = nullptr;
            vsy_ListGet(list, k, &p);
            if (p)
                out.push_back(static_cast<vis_SProp*>(p));
        }
        return out;
    }
    template <typename T> T* loaded(int type, int number)
    {
        vsy_HashTable* table = nullptr;
        vis_ModelGetHashTable(m_model, type, &table);
        void* found = nullptr;
        if (table)
            vsy_HashTableLookup(table, number, &found);
        return static_cast<T*>(found);
    }
    vis_RCase* rcase(int number) { return loaded<vis_RCase>(VIS_OBJ_RCASE, number); }
    vis_LCase* lcase(int number) { return loaded<vis_LCase>(VIS_OBJ_LCASE, number); }
    int count(int type)
    {
        vsy_HashTable* table = nullptr;
        vis_ModelGetHashTable(m_model, type, &table);
        int n = 0;
        if (table)
            vsy_HashTableCount(table, &n);
        return n;
    }

    static int flag(vis_SProp* s, int type)
    {
        int f = 0;
        vis_SPropValueFlag(s, type, &f);
        return f;
    }
    static int ival(vis_SProp* s, int type)
    {
        int v = -99;
        vis_SPropValueInteger(s, type, &v);
        return v;
    }
    static double dval(vis_SProp* s, int type)
    {
        double v = -99.0;
        vis_SPropValueDouble(s, type, &v);
        return v;
    }
    static std::string text(vis_SProp* s, int type)
    {
        char t[VIS_NAME_SIZE + 8] = "";
        vis_SPropValueString(s, type, t);
        return t;
    }
    static std::vector<int> ivec(vis_SProp* s, int type, int n)
    {
        std::vector<int> v(static_cast<std::size_t>(n), -99);
        if (n > 0)
            vis_SPropValueInteger(s, type, v.data());
        return v;
    }

    // The constraints of a case at a node by user id: (tag, type, value) triples.
    std::vector<std::vector<double>> constraints(vis_RCase* r, int userid)
    {
        std::vector<std::vector<double>> out;
        if (!r)
            return out;
        int n = 0, tags[VIS_RCASE_MAXTAG];
        vis_RCaseSPCTag(r, nodeIndex(userid), &n, tags);
        for (int k = 0; k < n; ++k) {
            int type = 0, master = 0;
            double value[2] = {0, 0};
            vis_RCaseSPCdv(r, nodeIndex(userid), tags[k], &type, value, &master);
            out.push_back({static_cast<double>(tags[k]), static_cast<double>(type), value[0]});
        }
        return out;
    }
    std::vector<double> conc(vis_LCase* l, int userid, int type)
    {
        std::vector<double> v(3, -99.0);
        if (l)
            vis_LCaseConcdv(l, nodeIndex(userid), type, v.data());
        return v;
    }
    // The faces (edges) of an element by user id that carry a distributed load of the type.
    int faces(vis_LCase* l, int enttype, int userid, int type)
    {
        int mask = 0;
        if (l)
            vis_LCaseDistFlag(l, enttype, elemIndex(userid), type, &mask);
        return mask;
    }
    std::vector<double> accel(vis_LCase* l)
    {
        std::vector<double> a(12, -99.0);
        if (l)
            vis_LCaseAcceldv(l, a.data(), a.data() + 3, a.data() + 6, a.data() + 9);
        return a;
    }

    vdm_LMan* m_lman = nullptr;
    vis_Model* m_model = nullptr;
};

using Triples = std::vector<std::vector<double>>;

// Model data and three steps: case 1 from the model, step 1 derives case 2, step 2 starts
// anew with OP=NEW, step 3 removes every boundary condition, step 4 keeps what is in force.
TEST_F(AbaqusDeckSteps, RestraintCasesChainFromStepToStep)
{
    load(kMesh + "*BOUNDARY\n1, ENCASTRE\n"
                 "*STEP\n*STATIC\n*BOUNDARY\n2, 1, 1, 0.5\n*END STEP\n"
                 "*STEP\n*STATIC\n*BOUNDARY, OP=NEW\n3, 2\n*BOUNDARY\n4, 3\n*END STEP\n"
                 "*STEP\n*STATIC\n*BOUNDARY, OP=NEW\n*END STEP\n"
                 "*STEP\n*STATIC\n*END STEP\n");
    const std::vector<vis_SProp*> s = steps();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(ival(s[0], 8), 2);
    EXPECT_EQ(dval(s[0], 9), 1.0);
    EXPECT_EQ(ival(s[1], 8), 3);
    EXPECT_EQ(ival(s[2], 8), 0);
    EXPECT_EQ(flag(s[2], 9), 0);
    EXPECT_EQ(ival(s[3], 8), 0) << "the removal holds until a step constrains again";
    EXPECT_EQ(count(VIS_OBJ_RCASE), 3);
    const Triples fixed = {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}, {6, 1, 0}};
    EXPECT_EQ(constraints(rcase(1), 1), fixed);
    EXPECT_TRUE(constraints(rcase(1), 2).empty());
    EXPECT_EQ(constraints(rcase(2), 1), fixed);
    EXPECT_EQ(constraints(rcase(2), 2), Triples({{1, 2, 0.5}}));
    EXPECT_TRUE(constraints(rcase(3), 1).empty());
    EXPECT_EQ(constraints(rcase(3), 3), Triples({{2, 1, 0}}));
    EXPECT_EQ(constraints(rcase(3), 4), Triples({{3, 1, 0}}));
}

// The lines of *BOUNDARY: ranges, values, types by three letters, node sets, and a range
// that no deck could mean, clamped to the freedoms there are.
TEST_F(AbaqusDeckSteps, BoundaryLines)
{
    struct Case
    {
        const char* line;
        int node;
        Triples expected;
    } const cases[] = {
        {"1, 1, 3", 1, {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}}},
        {"1, 11, , 20.", 1, {{7, 2, 20}}},
        {"1, 7, 9", 1, {{8, 1, 0}, {9, 1, 0}, {10, 1, 0}}},
        {"1, XSYMM", 1, {{1, 1, 0}, {5, 1, 0}, {6, 1, 0}}},
        {"1, XSY", 1, {{1, 1, 0}, {5, 1, 0}, {6, 1, 0}}},
        {"1, PINNED", 1, {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}}},
        {"TOP, 2, 2, 0.25", 7, {{2, 2, 0.25}}},
        {"1, 1, 2000000000", 1, {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}, {6, 1, 0}, {7, 1, 0},
                                 {8, 1, 0}, {9, 1, 0}, {10, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        load(kMesh + "*BOUNDARY\n" + c.line + "\n");
        EXPECT_EQ(constraints(rcase(1), c.node), c.expected);
        close();
    }
    expectRefused(kMesh + "*BOUNDARY\n1, FOO\n", SYS_ERROR_VALUE, "Improper value, keyword= BOUNDARY");
    // An unknown node is logged; a name of neither set nor instance ends the keyword.
    EXPECT_EQ(open(kMesh + "*BOUNDARY\n99, 1\n1, 2\n*BOUNDARY\nNOSET, 1\n"), 0);
    EXPECT_EQ(takeReports(), "-|0|filename:" + m_dir + "/deck.inp, line:28\n-|0|card image:NOSET, 1\n");
    EXPECT_EQ(log(), "-8 25 BOUNDARY\n");
    void* found = nullptr;
    vsy_HashTableLookup(m_fil->rcases, 1, &found);
    EXPECT_EQ(constraints(static_cast<vis_RCase*>(found), 1), Triples({{2, 1, 0}}));
    vsy_HashTableLookup(m_fil->rcases, 2, &found);
    EXPECT_EQ(found, nullptr);
}

// Concentrated loads add up in a step and carry over to the next, unless it replaces them.
TEST_F(AbaqusDeckSteps, ConcentratedLoadsCarryOver)
{
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        load(kMesh + "*STEP\n*STATIC\n*CLOAD\n5, 2, 100.\nTOP, 3, 1.\n5, 3, 1.\n5, 11, 3.\n5, 8, 3.\n*END STEP\n"
                     "*STEP\n*STATIC\n*CLOAD" +
             (replace ? ", OP=NEW" : "") + "\n5, 2, 50.\n*END STEP\n");
        const std::vector<vis_SProp*> s = steps();
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(ival(s[0], 2), 1);
        EXPECT_EQ(ivec(s[0], 3, 1), std::vector<int>({1}));
        EXPECT_EQ(ivec(s[1], 3, 1), std::vector<int>({2}));
        EXPECT_EQ(conc(lcase(1), 5, 1), std::vector<double>({0., 100., 2.}));
        EXPECT_EQ(conc(lcase(1), 6, 1), std::vector<double>({0., 0., 1.}));
        EXPECT_EQ(conc(lcase(1), 5, 3)[0], 3.);
        EXPECT_EQ(conc(lcase(2), 5, 1), replace ? std::vector<double>({0., 50., 0.})
                                                : std::vector<double>({0., 150., 2.}));
        EXPECT_EQ(conc(lcase(2), 5, 3)[0], replace ? 0. : 3.);
        close();
    }
}

// The history of the benchmark's flat block in small: forces on every node and pressures
// and gravity on every solid, carried over from step to step, changed in one step and
// replaced in another (after a load keyword that took every load over). Each case keeps its
// own values when a later step changes or removes what it took over (the cases share what
// a step takes over unchanged).
TEST_F(AbaqusDeckSteps, InheritedLoadsStayPerStep)
{
    load(kMesh + "*BOUNDARY\nBOTTOM, 1, 3\n"
                 "*STEP\n*STATIC\n*CLOAD\nALL, 3, 1.\n*DLOAD\nSOLID, P2, 1.\nSOLID, GRAV, 9.81, 0., 0., -1.\n"
                 "*END STEP\n"
                 "*STEP\n*STATIC\n*CLOAD\nALL, 1, 2.\n*BOUNDARY, OP=NEW\nBOTTOM, 3\n*END STEP\n"
                 "*STEP\n*STATIC\n*DLOAD\n7, P2, 0.5\n7, P4, 3.\n*END STEP\n"
                 "*STEP\n*STATIC\n*DLOAD\n7, P4, 3.\n*CLOAD, OP=NEW\n5, 2, 7.\n*END STEP\n");
    const std::vector<vis_SProp*> s = steps();
    ASSERT_EQ(s.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(ivec(s[k], 3, 1), std::vector<int>({k + 1})) << k;
    EXPECT_EQ(ival(s[0], 8), 1);
    EXPECT_EQ(ival(s[1], 8), 2);
    EXPECT_EQ(ival(s[3], 8), 2);
    EXPECT_EQ(constraints(rcase(1), 2), Triples({{1, 1, 0}, {2, 1, 0}, {3, 1, 0}}));
    EXPECT_EQ(constraints(rcase(2), 2), Triples({{3, 1, 0}}));
    ASSERT_EQ(count(VIS_OBJ_LCASE), 4);
    const std::vector<double> gravity = {0, 0, -9.81, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Pressures of the solid's kit faces 2 and 6 (deck faces 2 and 4), four nodes each.
    auto pressure = [&](int number, int face) {
        std::vector<double> v(8, -99.0);
        if (vis_LCase* l = lcase(number))
            vis_LCaseDistdv(l, 3, elemIndex(7), face, 2, 0, v.data());
        return std::vector<double>(v.begin(), v.begin() + 4);
    };
    const std::vector<double> none(4, 0.0);
    for (int node = 1; node <= 8; ++node) {
        SCOPED_TRACE(node);
        EXPECT_EQ(conc(lcase(1), node, 1), std::vector<double>({0., 0., 1.}));
        EXPECT_EQ(conc(lcase(2), node, 1), std::vector<double>({2., 0., 1.}));
        EXPECT_EQ(conc(lcase(3), node, 1), std::vector<double>({2., 0., 1.}));
        EXPECT_EQ(conc(lcase(4), node, 1), node == 5 ? std::vector<double>({0., 7., 0.}) : std::vector<double>(3, 0.));
    }
    for (int number = 1; number <= 4; ++number) {
        SCOPED_TRACE(number);
        EXPECT_EQ(accel(lcase(number)), gravity);
        EXPECT_EQ(pressure(number, 2), std::vector<double>(4, number <= 2 ? 1.0 : 0.5));
        EXPECT_EQ(pressure(number, 6), number <= 2 ? none : std::vector<double>(4, 3.0));
        EXPECT_EQ(faces(lcase(number), 3, 7, 2), number <= 2 ? 1 << 1 : (1 << 1) | (1 << 5));
        int n = -1;
        vis_LCaseConcNum(lcase(number), 7, &n);
        EXPECT_EQ(n, number == 4 ? 1 : 8);
    }
}

// A force at a node of a cylindrical *TRANSFORM is given along the radial, tangential and
// axial directions at the node and kept in global components.
TEST_F(AbaqusDeckSteps, ConcentratedLoadsInANodalSystem)
{
    load(kMesh + "*TRANSFORM, NSET=TOP, TYPE=C\n0., 0., 0., 0., 0., 1.\n"
                 "*STEP\n*STATIC\n*CLOAD\n6, 1, 10.\n7, 2, 10.\n8, 3, 10.\n2, 1, 5.\n*END STEP\n");
    const double r = 10.0 / std::sqrt(2.0);
    const std::vector<double> six = conc(lcase(1), 6, 1);   // node (1, 0, 1): radial = x
    const std::vector<double> seven = conc(lcase(1), 7, 1); // node (1, 1, 1): tangential
    const std::vector<double> eight = conc(lcase(1), 8, 1); // node (0, 1, 1): axial = z
    const std::vector<std::vector<double>> expected = {{10, 0, 0}, {-r, r, 0}, {0, 0, 10}};
    const std::vector<std::vector<double>> got = {six, seven, eight};
    for (int n = 0; n < 3; ++n)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[n][k], expected[n][k], 1e-9) << n << " " << k;
    EXPECT_EQ(conc(lcase(1), 2, 1), std::vector<double>({5., 0., 0.}));
}

// Distributed loads: the faces of solids mapped to the kit's, the faces of shells as given
// with pressures negated, gravity and rotation as the case's accelerations.
TEST_F(AbaqusDeckSteps, DistributedLoadLabels)
{
    load(kMesh + "*STEP\n*STATIC\n*DLOAD\n7, P2, 1.5\n7, P4, 1.\n7, TRVEC5, 2., 0., 0., 1.\n9, P, 2.\n"
                 "SOLID, GRAV, 9.81, 0, 0, -2\nSHELL, GRAV, 9.81, 0, 0, -2\n"
                 "7, CENTRIF, 100., 1., 2., 3., 0., 0., 5.\n*END STEP\n");
    vis_LCase* l = lcase(1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(faces(l, 3, 7, 2), (1 << 1) | (1 << 5));
    EXPECT_EQ(faces(l, 3, 7, 1), 1 << 3);
    EXPECT_EQ(faces(l, 3, 9, 2), 1);
    std::vector<double> v(8 * 3, 0.0);
    vis_LCaseDistdv(l, 3, elemIndex(7), 2, 2, 0, v.data());
    EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + 4), std::vector<double>(4, 1.5));
    vis_LCaseDistdv(l, 3, elemIndex(9), 1, 2, 0, v.data());
    EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + 4), std::vector<double>(4, -2.0));
    vis_LCaseDistdv(l, 3, elemIndex(7), 4, 1, 0, v.data());
    EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + 3), std::vector<double>({0., 0., 2.}));
    EXPECT_EQ(accel(l), std::vector<double>({0, 0, -9.81, 1, 2, 3, 0, 0, 10, 0, 0, 0}));
    close();
    expectRefused(kMesh + "*STEP\n*STATIC\n*DLOAD\n7, CENTRIF, -1., 0, 0, 0, 0, 0, 1\n", SYS_ERROR_VALUE,
                  "Improper value, keyword= DLOAD");
    expectRefused(kMesh + "*STEP\n*STATIC\n*DLOAD\n7, ROTA, 1., 0, 0, 0, 0, 0, 0\n", SYS_ERROR_VALUE,
                  "Improper value, keyword= DLOAD");
    expectRefused(kMesh + "*CLOAD\n1, 1, 1.\n", SYS_ERROR_OPERATION, "Improper level, keyword= CLOAD");
}

// A step whose load keywords replace everything and add nothing has no load case.
TEST_F(AbaqusDeckSteps, EmptyLoadCasesAreDropped)
{
    load(kMesh + "*STEP\n*STATIC\n*CLOAD\n1, 1, 1.\n*END STEP\n*STEP\n*STATIC\n*CLOAD, OP=NEW\n*END STEP\n"
                 "*STEP\n*STATIC\n*CLOAD\n2, 1, 1.\n*END STEP\n");
    const std::vector<vis_SProp*> s = steps();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(ival(s[0], 2), 1);
    EXPECT_EQ(ival(s[1], 2), 0);
    EXPECT_EQ(ival(s[2], 2), 1);
    EXPECT_EQ(ivec(s[2], 3, 1), std::vector<int>({2}));
    EXPECT_EQ(count(VIS_OBJ_LCASE), 2);
    EXPECT_EQ(conc(lcase(2), 1, 1), std::vector<double>({0., 0., 0.}));
    EXPECT_EQ(conc(lcase(2), 2, 1), std::vector<double>({1., 0., 0.}));
}

// Step times: static steps advance the accumulated time by their period, a dynamic step
// finds its increments, a buckling step becomes a base state and the buckling step.
TEST_F(AbaqusDeckSteps, ProceduresAndTheirTimes)
{
    load(kMesh + "*STEP, NAME=Load, NLGEOM\nFirst step\n*STATIC\n0.1, 2.\n*END STEP\n"
                 "*STEP, PERTURBATION\n*STATIC\n0.5, 1.\n*END STEP\n"
                 "*STEP\n*DYNAMIC\n0.01, 1.\n*END STEP\n"
                 "*STEP, NAME=Buckling\n*BUCKLE\n4\n*END STEP\n"
                 "*STEP\n*HEAT TRANSFER, STEADY STATE\n0.5, 2.\n*END STEP\n");
    const std::vector<vis_SProp*> s = steps();
    ASSERT_EQ(s.size(), 6u);
    const int classes[6] = {1, 1, 4, 1, 3, 1};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(s[k]->sclass, classes[k]) << k;
    }
    EXPECT_EQ(dval(s[0], 5), 0.0);
    EXPECT_EQ(dval(s[0], 6), 0.1);
    EXPECT_EQ(dval(s[0], 7), 2.0);
    EXPECT_EQ(ival(s[0], 16), 1);
    EXPECT_EQ(ival(s[0], 15), 1);
    EXPECT_EQ(text(s[0], 21), "LOAD");
    EXPECT_EQ(text(s[0], 49), "First step");
    EXPECT_EQ(ival(s[0], 22), 1);
    EXPECT_EQ(dval(s[1], 5), 2.0);
    EXPECT_EQ(dval(s[1], 7), 3.0);
    EXPECT_EQ(ival(s[1], 16), 0);
    EXPECT_EQ(ival(s[1], 15), 1);
    EXPECT_EQ(dval(s[2], 5), 3.0);
    EXPECT_EQ(dval(s[2], 7), 4.0);
    EXPECT_EQ(dval(s[2], 42), 1e-5);
    EXPECT_EQ(dval(s[2], 43), 1.0);
    // The base state takes the buckling step's number, the buckling step the next.
    EXPECT_EQ(dval(s[3], 5), 4.0);
    EXPECT_EQ(dval(s[3], 7), 5.0);
    EXPECT_EQ(ival(s[3], 22), 4);
    EXPECT_EQ(text(s[3], 21), "BUCKLING");
    EXPECT_EQ(ival(s[4], 1), 4);
    EXPECT_EQ(ival(s[4], 34), 3);
    EXPECT_EQ(dval(s[4], 5), 5.0);
    EXPECT_EQ(dval(s[4], 7), 5.0 + 1e-36);
    EXPECT_EQ(ival(s[5], 0), 2);
    EXPECT_EQ(ival(s[5], 22), 6);
    EXPECT_EQ(dval(s[5], 6), 0.5);
    EXPECT_EQ(dval(s[5], 7), 2.0);
    close();
    expectRefused(kMesh + "*END STEP\n", SYS_ERROR_OPERATION, "Improper level, keyword= ENDSTEP");
}

// *FREQUENCY lines: the number of eigenvalues, the range and the shift decide the request.
TEST_F(AbaqusDeckSteps, FrequencyLines)
{
    struct Case
    {
        const char* line;
        int eigenvalues, request;
        double lower, upper, shift;
    } const cases[] = {
        {"10", 10, 2, -99, -99, -99},
        {"10, , 100.", 10, 2, -99, 100, -99},
        {"10, 1., 100., 5.", 10, 3, 1, 100, 5},
        {", 1., 100.", -99, 1, 1, 100, -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        load(kMesh + "*STEP\n*FREQUENCY, EIGENSOLVER=LANCZOS\n" + c.line + "\n*END STEP\n");
        const std::vector<vis_SProp*> s = steps();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0]->sclass, 2);
        EXPECT_EQ(ival(s[0], 1), c.eigenvalues);
        EXPECT_EQ(ival(s[0], 34), c.request);
        EXPECT_EQ(dval(s[0], 11), c.lower);
        EXPECT_EQ(dval(s[0], 12), c.upper);
        EXPECT_EQ(dval(s[0], 13), c.shift);
        EXPECT_EQ(ival(s[0], 38), 6);
        EXPECT_EQ(ival(s[0], 39), 8);
        close();
    }
}

// *SELECT EIGENMODES makes the frequency step before it a step of class 5 and is no step of
// its own; a modal steady-state step after a frequency step does the same and stays.
TEST_F(AbaqusDeckSteps, ModalProcedures)
{
    load(kMesh + "*STEP\n*FREQUENCY\n10\n*END STEP\n*STEP\n*SELECT EIGENMODES\n1, 10\n*END STEP\n"
                 "*STEP\n*FREQUENCY\n5\n*END STEP\n*STEP\n*STEADY STATE DYNAMICS\n1., 100., 0\n*MODAL DAMPING, "
                 "VISCOUS=RAYLEIGH\n1., 0.1, 0.2\n*END STEP\n");
    const std::vector<vis_SProp*> s = steps();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0]->sclass, 5);
    EXPECT_EQ(s[1]->sclass, 5);
    EXPECT_EQ(s[2]->sclass, 6);
    EXPECT_EQ(ival(s[2], 75), 1);
    EXPECT_EQ(ival(s[2], 70), 1);
    EXPECT_EQ(ival(s[2], 73), 20);
    EXPECT_EQ(dval(s[2], 72), 100.0);
    EXPECT_EQ(ival(s[2], 68), 6);
    const int table = ival(s[2], 67);
    EXPECT_EQ(points(curve(table)), std::make_pair(std::vector<double>({1.}), std::vector<double>({0.1, 0.2})));
    // Each frequency step's results also hold the base-motion codes.
    EXPECT_EQ(ival(s[0], 30), 2);
    EXPECT_EQ(ivec(s[0], 31, 2), std::vector<int>({52, 53}));
    close();
    expectRefused(kMesh + "*STEP\n*SELECT EIGENMODES\n", SYS_ERROR_OPERATION, "Prior FREQUENCY step does not exist");
}

// Output requests: each variable once in its list, the smallest frequency asked for.
TEST_F(AbaqusDeckSteps, OutputRequests)
{
    load(kMesh + "*STEP\n*STATIC\n*NODE PRINT, FREQUENCY=5\nU, RF, XYZ\n*EL PRINT, FREQUENCY=2\nS, U\n"
                 "*NODE FILE\nU, NT\n*EL FILE\nS, E, SE\n*END STEP\n*STEP\n*STATIC\n*END STEP\n");
    const std::vector<vis_SProp*> s = steps();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(ival(s[0], 32), 3);
    EXPECT_EQ(ivec(s[0], 33, 3), std::vector<int>({1, 3, 35}));
    EXPECT_EQ(ival(s[0], 30), 5);
    EXPECT_EQ(ivec(s[0], 31, 5), std::vector<int>({1, 15, 35, 30, 95}));
    EXPECT_EQ(ival(s[0], 26), 2);
    EXPECT_EQ(ival(s[1], 30), 0);
    EXPECT_EQ(ival(s[1], 26), 1);
}

// Initial temperatures: the initial-condition case and a load case of their own, which
// the first step names and carries into its own load case.
TEST_F(AbaqusDeckSteps, InitialConditionsAndTemperatures)
{
    load(kMesh + "*INITIAL CONDITIONS, TYPE=TEMPERATURE\nBOTTOM, 20.\n*INITIAL CONDITIONS, TYPE=VELOCITY\n5, 2, 3.\n"
                 "*STEP\n*DYNAMIC\n0.1, 1.\n*TEMPERATURE\nTOP, 100.\n*END STEP\n");
    const std::vector<vis_SProp*> s = steps();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(ival(s[0], 25), 1);
    EXPECT_EQ(ival(s[0], 14), 1);
    EXPECT_EQ(ival(s[0], 10), 1);
    EXPECT_EQ(ivec(s[0], 3, 1), std::vector<int>({2}));
    EXPECT_EQ(conc(lcase(1), 1, 4)[0], 20.);
    EXPECT_EQ(conc(lcase(2), 1, 4)[0], 20.);
    EXPECT_EQ(conc(lcase(2), 5, 4)[0], 100.);
    vis_ICase* icase = loaded<vis_ICase>(VIS_OBJ_ICASE, 1);
    ASSERT_NE(icase, nullptr);
    int n = 0, tags[31];
    double v[31];
    vis_ICaseSPVdv(icase, nodeIndex(3), 1, &n, tags, v);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(tags[0], 7);
    EXPECT_EQ(v[0], 20.);
    vis_ICaseSPVdv(icase, nodeIndex(5), 2, &n, tags, v);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(tags[0], 2);
    EXPECT_EQ(v[0], 3.);
    close();
    // Data files are found in the deck's folder, their names' case ignored when need be.
    write("Temps.TXT", "TOP, 30.\n");
    write("vel.txt", "6, 3, 4.\n");
    load(kMesh + "*INITIAL CONDITIONS, TYPE=VELOCITY, INPUT=vel.txt\n*STEP\n*STATIC\n*TEMPERATURE, INPUT=temps.txt\n"
                 "*END STEP\n");
    EXPECT_EQ(conc(lcase(1), 8, 4)[0], 30.);
    icase = loaded<vis_ICase>(VIS_OBJ_ICASE, 1);
    ASSERT_NE(icase, nullptr);
    vis_ICaseSPVdv(icase, nodeIndex(6), 2, &n, tags, v);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(tags[0], 3);
    EXPECT_EQ(v[0], 4.);
    close();
    read(kMesh + "*INITIAL CONDITIONS, TYPE=STRESS\n1, 2.\n");
    EXPECT_EQ(log(), "-7 24 INITIALCONDITIONS TYPE=STRESS\n");
}

// Heat fluxes and films on the faces of a solid (deck faces mapped), on the whole element
// (body flux), and film properties named instead of coefficients.
TEST_F(AbaqusDeckSteps, ThermalLoads)
{
    load(kMesh + "*STEP\n*HEAT TRANSFER\n*DFLUX\n7, S3, 5.\n7, S4, 6.\n7, BF, 7.\n*CFLUX\n4, 11, 1.\n4, 11, 2.\n"
                 "*FILM\n7, F1, 20., 10.\n7, F2, 20., FP1\n*RADIATE\n7, R6, 300., 0.5\n*END STEP\n");
    vis_LCase* l = lcase(1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(faces(l, 3, 7, 5), (1 << 2) | (1 << 5));
    EXPECT_EQ(faces(l, 3, 7, 6), 1);
    EXPECT_EQ(faces(l, 3, 7, 10), 1 << 4);
    std::vector<double> v(16, 0.0);
    vis_LCaseDistdv(l, 3, elemIndex(7), 1, 6, 0, v.data());
    EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + 8), std::vector<double>({20, 10, 20, 10, 20, 10, 20, 10}));
    vis_LCaseElemdv(l, elemIndex(7), 2, v.data());
    EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + 8), std::vector<double>(8, 7.0));
    EXPECT_EQ(conc(l, 4, 3)[0], 2.);
    void* found = nullptr;
    vsy_DictionaryLookup(m_fil->tcurvenames, "FP1-FILMPROPERTY", &found);
    EXPECT_NE(found, nullptr);
    EXPECT_EQ(ival(steps()[0], 16), 1) << "radiation makes the heat-transfer step nonlinear";
}

// Base motions prescribe accelerations at the nodes fixed in their freedom by the frequency
// step, or at the nodes of a base named by *BOUNDARY.
TEST_F(AbaqusDeckSteps, BaseMotion)
{
    load(kMesh + "*BOUNDARY\nBOTTOM, 2\n*STEP\n*FREQUENCY\n10\n*END STEP\n"
                 "*STEP\n*STEADY STATE DYNAMICS, DIRECT\n1., 10.\n*BASE MOTION, DOF=2, SCALE=9.81\n*END STEP\n");
    vis_RCase* r = rcase(2);
    ASSERT_NE(r, nullptr);
    for (int node = 1; node <= 4; ++node) {
        EXPECT_EQ(constraints(r, node), Triples({{2, 2, 9.81f}})) << node;
        int dot = -1;
        vis_RCaseSPCDot(r, nodeIndex(node), 2, &dot);
        EXPECT_EQ(dot, 2);
    }
    EXPECT_TRUE(constraints(r, 5).empty());
    close();
    load(kMesh + "*STEP\n*FREQUENCY\n10\n*BOUNDARY, BASE NAME=B1\nTOP, 1\n*END STEP\n");
    EXPECT_EQ(steps()[0]->sclass, 5);
    EXPECT_EQ(nset("BASENAME=B1"), std::vector<int>({5, 6, 7, 8}));
    close();
    expectRefused(kMesh + "*STEP\n*STATIC\n*BASE MOTION, DOF=2\n", SYS_ERROR_FORMAT, "No BOUNDARY defined");
    expectRefused(kMesh + "*BOUNDARY\n1, 1\n*STEP\n*STATIC\n*BASE MOTION, DOF=X\n", SYS_ERROR_FORMAT,
                  "Invalid BASEMOTION DOF");
}

// Loads on surfaces take the surface's faces as they are; films of *SFILM too. A face that
// the element's shape does not have is logged.
TEST_F(AbaqusDeckSteps, SurfaceLoadsAndFilmProperties)
{
    load(kMesh + "*NODE\n20, 0.5, 0.5, 2.\n*ELEMENT, TYPE=C3D4, ELSET=TET\n20, 5, 6, 7, 20\n"
                 "*SOLID SECTION, ELSET=TET, MATERIAL=STEEL\n"
                 "*SURFACE, NAME=SURF1\nSOLID, S2\nSOLID, S4\n*FILM PROPERTY, NAME=FP2\n10., 20.\n12., 100.\n"
                 "*AMPLITUDE, NAME=RAMP\n0., 0., 1., 1.\n"
                 "*STEP\n*HEAT TRANSFER, STEADY STATE\n*DSLOAD, AMPLITUDE=RAMP\nSURF1, P, 3.\n*DSFLUX\nSURF1, S, 4.\n"
                 "*SFILM\nSURF1, F, 30., 5.\n*DLOAD\n20, P5, 1.\n*END STEP\n");
    vis_LCase* l = lcase(1);
    ASSERT_NE(l, nullptr);
    const int sides = (1 << 1) | (1 << 5); // deck faces 2 and 4 of a hexahedron
    EXPECT_EQ(faces(l, 3, 7, 2), sides);
    EXPECT_EQ(faces(l, 3, 7, 5), sides);
    EXPECT_EQ(faces(l, 3, 7, 6), sides);
    EXPECT_EQ(faces(l, 3, 20, 2), 0);
    int tids[2] = {0, 0};
    vis_LCaseDistTId(l, 3, elemIndex(7), 6, 2, tids);
    EXPECT_GT(tids[0], 0);
    EXPECT_EQ(log(), "-8 46 DLOAD\n");
    void* found = nullptr;
    vsy_DictionaryLookup(m_fil->tcurvenames, "FP2-FILMPROPERTY", &found);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(points(static_cast<vis_TCurve*>(found)),
              std::make_pair(std::vector<double>({20., 100.}), std::vector<double>({10., 12.})));
}

// Retained freedoms extend the open restraint case; a substructure step with gravity makes
// three load cases of unit accelerations; global damping.
TEST_F(AbaqusDeckSteps, SubstructuresAndDamping)
{
    load(kMesh + "*BOUNDARY\n1, 1\n*STEP\n*SUBSTRUCTURE GENERATE, MASS MATRIX=YES, GRAVITY LOAD=YES\n"
                 "*RETAINED NODAL DOFS, SORTED=NO\nTOP, 1, 2\n8, 0\n*GLOBAL DAMPING, ALPHA=0.5, BETA=0.25, FIELD=ALL\n"
                 "*END STEP\n");
    const std::vector<vis_SProp*> s = steps();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]->sclass, 5);
    EXPECT_EQ(ival(s[0], 17), 1);
    EXPECT_EQ(ival(s[0], 2), 3);
    EXPECT_EQ(ivec(s[0], 3, 3), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(ival(s[0], 76), 1);
    EXPECT_EQ(dval(s[0], 57), 0.5);
    EXPECT_EQ(dval(s[0], 58), 0.25);
    EXPECT_EQ(ivec(s[0], 31, 3), std::vector<int>({52, 53, 54}));
    EXPECT_EQ(accel(lcase(2)), std::vector<double>({0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The model's case 1 is still open when the step begins: the retained freedoms join it.
    EXPECT_EQ(ival(s[0], 8), 1);
    EXPECT_EQ(constraints(rcase(1), 1), Triples({{1, 1, 0}}));
    EXPECT_EQ(constraints(rcase(1), 5), Triples({{1, 2, 0}, {2, 2, 0}}));
    EXPECT_EQ(constraints(rcase(1), 8),
              Triples({{1, 2, 0}, {2, 2, 0}, {3, 2, 0}, {4, 2, 0}, {5, 2, 0}, {6, 2, 0}}));
}

// A history of every keyword reads without a report, loads whole, and frees all it made
// whichever allocation fails.
TEST_F(AbaqusDeckSteps, AWholeHistoryUnderAllocationFailures)
{
    const std::string deck =
        kMesh + "*ELEMENT, TYPE=T3D2, ELSET=TR\n3, 1, 5\n*SURFACE, NAME=S\nSOLID, S2\n"
                "*TRANSFORM, NSET=TOP, TYPE=C\n0., 0., 0., 0., 0., 1.\n*AMPLITUDE, NAME=A\n0., 0., 1., 1.\n"
                "*INITIAL CONDITIONS, TYPE=TEMPERATURE\nALL, 20.\n*BOUNDARY\n1, ENCASTRE\n"
                "*STEP, NAME=ONE\n*STATIC\n*CLOAD, AMPLITUDE=A\nTOP, 1, 10.\n*DLOAD\nSOLID, P2, 1.\n"
                "SOLID, GRAV, 9.81, 0, 0, -1\n*DSLOAD\nS, P, 3.\n*TEMPERATURE\nALL, 50.\n*NODE PRINT\nU\n*END STEP\n"
                "*STEP\n*HEAT TRANSFER\n*DFLUX\nSOLID, BF, 2.\nTR, BF, 3.\n*FILM\nSOLID, F1, 20., 5.\n"
                "*BOUNDARY, OP=NEW\n3, 11, , 20.\n*END STEP\n"
                "*STEP\n*FREQUENCY\n10\n*BOUNDARY, BASE NAME=B\n1, 2\n*END STEP\n"
                "*STEP\n*STEADY STATE DYNAMICS\n1., 10.\n*BASE MOTION, DOF=2, BASE NAME=B\n*MODAL DAMPING\n1., 0.1\n"
                "*END STEP\n*STEP\n*BUCKLE\n4\n*END STEP\n";
    load(deck);
    EXPECT_EQ(steps().size(), 6u);
    EXPECT_EQ(count(VIS_OBJ_RCASE), 4);
    EXPECT_EQ(count(VIS_OBJ_LCASE), 3);
    close();
    EXPECT_TRUE(readsUnderEachAllocationFailure(write("history.inp", deck)));
}

// Every step that derives its restraint or load case from a large one copies it: a deck of
// many such steps is refused once the copies exceed the work its size allows, not read for
// ever.
TEST_F(AbaqusDeckSteps, CopiesOfLargeCasesAreChargedToTheWork)
{
    std::string deck = "*NODE, NSET=ALL\n";
    for (int n = 1; n <= 2000; ++n)
        deck += std::to_string(n) + ", " + std::to_string(n) + ".\n";
    deck += "*ELEMENT, TYPE=T3D2\n1, 1, 2\n*BOUNDARY\nALL, 1\n";
    std::string loads = deck + "*STEP\n*CLOAD\nALL, 1, 1.\n*END STEP\n";
    for (int step = 0; step < 400; ++step) {
        deck += "*STEP\n*BOUNDARY\n1, 2\n*END STEP\n";
        loads += "*STEP\n*CLOAD\n1, 2, 1.\n*END STEP\n";
    }
    EXPECT_EQ(open(deck), SYS_ERROR_VALUE);
    EXPECT_EQ(reports().at(0).detail, "Improper value, keyword= BOUNDARY");
    clearReports();
    close();
    EXPECT_EQ(open(loads), SYS_ERROR_VALUE);
    EXPECT_EQ(reports().at(0).detail, "Improper value, keyword= CLOAD");
    clearReports();
}

// Model-level texts and values of the global property, and the title of every step.
TEST_F(AbaqusDeckSteps, HeadingAndCyclicSymmetry)
{
    load("*HEADING\n   The title\nsecond line\n" + kMesh +
         "*CYCLIC SYMMETRY MODEL, N=12\n0, 0, 0, 0, 0, 2\n*PHYSICAL CONSTANTS, ABSOLUTE ZERO=-273.15\n"
         "*STEP\n*STATIC\n*END STEP\n");
    EXPECT_EQ(text(steps()[0], 19), "The title");
    vis_GProp* g = m_fil->gprop;
    char title[90] = "";
    vis_GPropValueString(g, 3, title);
    EXPECT_STREQ(title, "The title");
    int sectors = 0;
    vis_GPropValueInteger(g, 10, &sectors);
    EXPECT_EQ(sectors, 12);
    // The real values as the property keeps them.
    auto reals = [g](int type) {
        const int slot = g->map[type];
        if (slot == 0 || g->slots[slot - 1].state != 1)
            return std::vector<double>();
        const auto* v = static_cast<const double*>(g->slots[slot - 1].values);
        return std::vector<double>(v, v + g->slots[slot - 1].nval);
    };
    EXPECT_EQ(reals(11), std::vector<double>({0, 0, 0}));
    EXPECT_EQ(reals(12), std::vector<double>({0, 0, 1}));
    EXPECT_EQ(reals(14), std::vector<double>({-273.15}));
}

// A step name and description longer than the texts kept (the longest the line reader
// takes): kept whole while reading, cut to 80 characters where the step stores them.
TEST_F(AbaqusDeckSteps, LongStepTexts)
{
    const std::string name(200, 'N'), description(250, 'd');
    load(kMesh + "*STEP, NAME=" + name + "\n" + description + "\n*STATIC\n*END STEP\n");
    EXPECT_EQ(text(steps()[0], 21), name.substr(0, 80));
    EXPECT_EQ(text(steps()[0], 49), description.substr(0, 80));
}

} // namespace

} // namespace abaqus_deck_step_test
