// The PERMAS model statements besides the mesh: the component, situations, the analysis
// type, coordinate systems, nodal DOF systems ($ROTB), named nodal system tables ($NTRSYS),
// geometric data, element properties and element systems ($ELSYS, BEAM geodats with PREF),
// and the statements' refusals.
#include <cmath>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/permas/tests/PermasFixture.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"

namespace permas_model_test {

namespace {

using PermasModel = PermasLibTest;

// Nodes 1 to 4 and 12, a tetrahedron 7 and a shell 8.
const std::string kMesh = "$COOR\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n12 1 1 1\n"
                          "$ELEMENT TYPE = TET4 ESET = SOLIDS\n7 1 2 3 4\n"
                          "$ELEMENT TYPE = SHELL4\n8 1 2 12 3\n";

const std::string kHead = "$ENTER COMPONENT NAME = C1\n$STRUCTURE\n";

TEST_F(PermasModel, TheAnalysisTableIsComplete)
{
    EXPECT_EQ(vdm_PERMASLib_NumAnalyses(), 47);
    struct Case
    {
        const char* line;
        int type, physics, nonlinear;
    };
    const Case cases[] = {
        {"ANALYSIS = STATIC", 1, 1, 0},
        {"ANALYSIS = 'DIRECT NLTEMP'", 4, 2, 1},
        {"ANALYSIS = 'MAGNETO STATIC'", 1, 4, 0},
        {"ANALYSIS = TOPO", 0, 0, 0},
        {"ANALYSIS = DIRECT FREQUENCY", 0, 0, 0}, // unquoted: the first word only, not in the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        close();
        clearReports();
        read(kHead + kMesh + "$PARAMETER\nOTHER = 1\n" + c.line + "\n");
        const std::vector<int> p = values<int>("PARAMETER.INT.T");
        EXPECT_EQ(p[9], c.type);
        EXPECT_EQ(p[8], c.physics);
        EXPECT_EQ(p[11], c.nonlinear);
    }
}

TEST_F(PermasModel, StatementsRefuseWhatTheyCannotRead)
{
    struct Case
    {
        std::string deck;
        int code;
        const char* report;
    };
    const Case cases[] = {
        {"$ENTER COMPONENT NAME = C1\n$ENTER COMPONENT NAME = C2\n", 6, "COMPONENTs C1 and C2 detected"},
        {"$ENTER COMPONENT NAME\n", 12, "Invalid syntax for ENTER COMPONENT NAME"},
        {"$ENTER COMPONENT NAME C1 X\n", 12, "ENTER COMPONENT NAME not followed by ="},
        {"$ENTER COMPONENT NAME = C1 TYPE = ODD\n", 6, "Invalid ENTER COMPONENT TYPE= ODD"},
        {"$ENTER COMPONENT NAME = C1 DOFTYPE =\n", 6, "Invalid ENTER COMPONENT DOFTYPE"},
        {"$ENTER COMPONENT NAME = C1 DOFTYPE DISP TEMP\n", 6, "ENTER COMPONENT DOFTYPE not followed by ="},
        {kHead + "$SITUATION\n", 6, "SITUATION NAME not found"},
        {kHead + "$SITUATION NAME = S1\nC2 LOADING = L1\n", 6, "SITUATION: Invalid COMPONENT name= C2"},
        {kHead + "$SITUATION NAME = S1\nC1 LOADING = L1 SYSTEM\n", 6, "Invalid $SITUATION"},
        {kHead + "$SITUATION NAME = S1\nLOADING L1 X\n", 6, "$SITUATION: missing = from dataline"},
        {kHead + "$SITUATION NAME = S1\nC1 WIND = W1\n", 6, "Invalid $SITUATION data line parameter= W1"},
        {kHead + "$RSYS POLAR\n", 6, "RSYS: Unknown system= POLAR"},
        {kHead + "$ROTB RSYS\n", 12, "Invalid syntax for ROTB RSYS"},
        {kHead + "$NTRSYS NAME N1 X\n", 12, "NTRSYS NAME not followed by ="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        close();
        clearReports();
        EXPECT_EQ(open(c.deck + kMesh), c.code);
        EXPECT_NE(takeReports().find(std::string("vdm_PERMASLibOpen|") + std::to_string(c.code) + "|" + c.report),
                  std::string::npos);
    }
    // What reads well: DOF types, situations naming the component or starting with a key.
    clearReports();
    read("$ENTER COMPONENT NAME = C1 TYPE = DISCRETE DOFTYPE = DISP TEMP PRES\n$STRUCTURE\n" + kMesh +
         "$SITUATION NAME = S1\nC1 LOADING = L1 CONSTRAINTS = C\nRESULTS = R1\n");
    const std::vector<int> words = values<int>("PARAMETER.HOL.T");
    EXPECT_STREQ(reinterpret_cast<const char*>(words.data()), "C1");
}

vis_CoordSys* System(vdm_PERMASLib* lib, int number)
{
    void* found = nullptr;
    vsy_HashTableLookup(lib->csys, number, &found);
    return static_cast<vis_CoordSys*>(found);
}

TEST_F(PermasModel, SystemsAndNodalDofSystems)
{
    read(kHead + kMesh +
         "$RSYS CYL\n10 1 : 2 : 3\n$RSYS\n1 0 0 0 : 1 0 0 : 0 1 0\n7 1 : 2 : 3\n"
         "$ROTB\n1 1 : 2 : 3\n2 0 0 0 : 0 1 0 : 1 0 0\n$ROTB RSYS = 3\n1\n12\n$NSET NAME = TOPS\n4 12\n"
         "$ROTB RSYS = 10\nTOPS\n");
    ASSERT_NE(System(m_lib, 10), nullptr);
    EXPECT_EQ(System(m_lib, 10)->type, 2);
    EXPECT_EQ(System(m_lib, 1)->type, 1);
    // The highest $RSYS number is 10: the $ROTB systems are 11 and 12.
    ASSERT_NE(System(m_lib, 11), nullptr);
    ASSERT_NE(System(m_lib, 12), nullptr);
    auto dof = [&](int number) {
        int index = 0, system = -1;
        vis_IdTranIndex(m_lib->nodeids, number, &index);
        vis_ConnectNodeAssoc(connect(), 4, 1, &index, &system);
        return system;
    };
    EXPECT_EQ(dof(1), 11) << "RSYS = 3 does not replace a system given before";
    EXPECT_EQ(dof(2), 12);
    EXPECT_EQ(dof(3), 0);
    EXPECT_EQ(dof(4), 10) << "a set takes the system whatever it had";
    EXPECT_EQ(dof(12), 10);
}

TEST_F(PermasModel, NamedSystemTablesFeedResultLinks)
{
    const std::string deck = kHead + kMesh +
                             "$NTRSYS NAME = N1 RULE = RANGE\n1 3 : 5\n"
                             "$NTRSYS NAME = SAME\n1 2 3 4 12 : 0\n"
                             "$DATA DISP NCOL = 6 TIME = 1 RSYS = N1\n1 1 1 1 0 0 0\n4 4 4 4 0 0 0\n"
                             "$DATA DISP NCOL = 6 TIME = 2 RSYS = 5\n2 2 2 2 0 0 0\n"
                             "$DATA DISP NCOL = 6 TIME = 3 RSYS = 0\n3 3 3 3 0 0 0\n";
    read(deck);
    EXPECT_EQ(m_lib->ntrcount, 1) << "a table equal to the nodes' own systems is not kept";
    // Node 1 in system 5, node 4 in none of the table: the first registered table.
    EXPECT_EQ(attribute("D.N:1:1", "Link.Cid"), "DOF.CID.N:1");
    EXPECT_EQ(values<int>("DOF.CID.N:1"), (std::vector<int>{5, 0, 0, 0, 0}));
    // Node 2 in system 5 where table 1 has none: a table of its own.
    EXPECT_EQ(attribute("D.N:1:2", "Link.Cid"), "DOF.CID.N:2");
    EXPECT_EQ(values<int>("DOF.CID.N:2"), (std::vector<int>{0, 5, 0, 0, 0}));
    // Node 3 in its own system.
    EXPECT_EQ(attribute("D.N:1:3", "Link.Cid"), "DOF.CID.N");
    EXPECT_EQ(datasetIndex("DOF.CID.N:3"), -1);
}

TEST_F(PermasModel, PropertiesPerGeodatAndMaterial)
{
    read(kHead + kMesh +
         "$GEODAT SHELL CONT = THICK NODES = ALL\nG1 2.5\n$GEODAT BEAM CONT = AREA PREF\nB1 1 : 0 0 1\n"
         "$ELPROP\nSOLIDS MATERIAL = STEEL\n8 GEODAT = G1 MATERIAL = ALU\n$ELPROP\n8 GEODAT = G1 MATERIAL = ALU\n"
         "7 GEODAT = G1\n");
    EXPECT_EQ(elemAssoc(7, 3), 3) << "the last line wins for element 7";
    EXPECT_EQ(elemAssoc(7, 2), 1) << "the set's line gave association 2";
    EXPECT_EQ(elemAssoc(8, 3), 2);
    auto prop = [&](int number) {
        void* found = nullptr;
        vsy_HashTableLookup(m_lib->eprops, number, &found);
        return static_cast<vis_EProp*>(found);
    };
    ASSERT_NE(prop(1), nullptr);
    ASSERT_NE(prop(2), nullptr);
    ASSERT_NE(prop(3), nullptr);
    char name[256] = "";
    vis_EPropGetName(prop(2), name);
    EXPECT_STREQ(name, "G1");
    int id = 0;
    vis_EPropGetId(prop(2), &id);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(m_lib->propcount, 3);
    EXPECT_EQ(m_lib->elsysflag, 1) << "a BEAM geodat with PREF";
    ASSERT_NE(m_lib->geodat, nullptr);
}

// Element 7's first node is node 1 at the origin, element 8's too.
TEST_F(PermasModel, ElementOrientationVectors)
{
    struct Case
    {
        const char* statements;
        float e7[3], e8[3];
        int kind7, kind8;
    };
    const Case cases[] = {
        // From the first node to the point.
        {"$ELSYS PREF\n7 0. 0. 10.\n", {0, 0, 10}, {0, 0, 0}, -4, 0},
        // To a node: node 12 at (1, 1, 1); a set names every member.
        {"$ELSYS PREF\nSOLIDS 12\n", {1, 1, 1}, {0, 0, 0}, -4, 0},
        // A point in system 5, whose origin is (1, 0, 0) with the global axes.
        {"$RSYS\n5 1 0 0 : 2 0 0 : 1 1 0\n$ELSYS PREF\n7 0 0 10 : 5\n", {1, 0, 10}, {0, 0, 0}, -4, 0},
        // A BEAM geodat's PREF content: from the point to the first node.
        {"$GEODAT BEAM CONT = AREA PREF\nB1 1 : 0 0 1\n$ELPROP\n8 GEODAT = B1\n", {0, 0, 0}, {0, 0, -1}, 0, -4},
        // An $ELSYS line counts over the geodat's orientation.
        {"$GEODAT BEAM CONT = PREF\nB1 0 0 1\n$ELPROP\n8 GEODAT = B1\n$ELSYS PREF\n8 0 2 0\n", {0, 0, 0}, {0, 2, 0},
         0, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statements);
        close();
        clearReports();
        read(kHead + kMesh + c.statements);
        const std::vector<float> v = values<float>("ERS.VEC.E");
        ASSERT_EQ(v.size(), 6u);
        const int e7 = element(7) - 1, e8 = element(8) - 1;
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(v[3 * e7 + k], c.e7[k]);
            EXPECT_FLOAT_EQ(v[3 * e8 + k], c.e8[k]);
        }
        EXPECT_EQ(elemAssoc(7, 4), c.kind7);
        EXPECT_EQ(elemAssoc(8, 4), c.kind8);
    }
}

TEST_F(PermasModel, ElementFramesAsRotationVectors)
{
    // The frame of an element read back from its rotation vector, rows x, y and z.
    auto frame = [&](const std::string& deck, int number, std::size_t elements) {
        close();
        clearReports();
        read(deck);
        std::vector<double> m(9, 0.0);
        const std::vector<float> v = values<float>("ERS.VEC.E");
        EXPECT_EQ(v.size(), 3 * elements);
        const std::size_t e = static_cast<std::size_t>(element(number) - 1);
        if (v.size() < 3 * (e + 1))
            return m;
        const double vec[3] = {v[3 * e], v[3 * e + 1], v[3 * e + 2]};
        vsy_RotVecToMat(vec, m.data());
        EXPECT_EQ(elemAssoc(number, 4), -18);
        return m;
    };
    auto expectRows = [](const std::vector<double>& m, const double* rows) {
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(m[k], rows[k], 1e-6) << k;
    };
    // Nodes 1, 3 and 4: x along global y, z = x cross (node 4 - node 1) along global x. The
    // same frame from the three points, and from points in system 5 (origin (1, 0, 0)).
    const double rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    const std::string rsys = "$RSYS\n5 1 0 0 : 2 0 0 : 1 1 0\n";
    for (const std::string statements : {"$ELSYS POINTS\n7 1 : 3 : 4\n", "$ELSYS REFSYS\n7 0 0 0 : 0 1 0 : 0 0 1\n",
                                          "$ELSYS REFSYSX\n7 -1 0 0 : -1 1 0 : -1 0 1 : 5\n"}) {
        SCOPED_TRACE(statements);
        expectRows(frame(kHead + kMesh + rsys + statements, 7, 2), rows);
        EXPECT_EQ(elemAssoc(8, 4), 0);
    }
    // A two-dimensional element: x from the first to the second point, z the global z.
    const double plane[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (const std::string statements :
         {"$ELSYS REFSYS\n9 1 : 3\n", "$ELSYS POINTS\n9 0 0 : 0 1\n", "$ELSYS REFSYSX\n9 -1 0 : -1 1 : 5\n"}) {
        SCOPED_TRACE(statements);
        expectRows(frame(kHead + kMesh + "$ELEMENT TYPE = QUAX4\n9 1 2 12 3\n" + rsys + statements, 9, 3), plane);
    }
}

TEST_F(PermasModel, ElementSystemsOnlyWhenGiven)
{
    struct Case
    {
        const char* statements;
        bool systems;
    };
    const Case cases[] = {
        {"", false},
        {"$ELSYS RSYS\n7 5\n", false},
        {"$ELSYS PREF\n7 0 0 1\n", true},
        {"$ELSYS PREF\n99 0 0 1\n", false}, // no such element
        {"$ELSYS POINTS\n7 1 : 1 : 4\n", false}, // no frame from coincident points
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statements);
        close();
        clearReports();
        read(kHead + kMesh + c.statements);
        EXPECT_EQ(datasetIndex("ERS.VEC.E") >= 0, c.systems);
    }
    close();
    clearReports();
    EXPECT_EQ(open(kHead + kMesh + "$ELSYS PREF\nNOSUCH 0 0 1\n"), 6);
    EXPECT_NE(takeReports().find("vdm_PERMASLibOpen|6|Invalid ELSYS data= NOSUCH"), std::string::npos);
}

} // namespace

} // namespace permas_model_test
