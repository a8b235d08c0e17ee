// Field values read back from fixtures of every kind the read handles: column reads through the
// column sets, display bodies, face and edge values, complex values, local systems, section
// points, element status and the undefined-values mode.
#include "vdm/tests/OdbBridgeFixture.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "platform/odbapi/odbApi.h"

namespace odb_bridge_fields_test {

namespace {

bool IsUndefined(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits == 0xFFFFFFFFu;
}

class OdbBridgeFields : public OdbBridgeTest
{
protected:
    // The whole dataset, its length taken from the directory.
    std::vector<float> read(const std::string& name)
    {
        const int i = datasetIndex(name);
        EXPECT_GE(i, 0) << name << ": " << names();
        if (i < 0)
            return {};
        char text[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, i, text, &length, &rows, &columns, &type);
        const int per = type == 6 || type == 7 ? 2 : 1;
        std::vector<float> values(static_cast<std::size_t>(length * per), -7.0f);
        vdm_DataFunReadDataset(m_df, i, values.data());
        return values;
    }
    // A column read: the buffer and the column offsets.
    std::vector<float> readCols(const std::string& name, const std::vector<int>& cols, std::vector<std::int64_t>& count)
    {
        const int i = datasetIndex(name);
        EXPECT_GE(i, 0) << name << ": " << names();
        count.assign(cols.size() + 1, 99);
        std::vector<float> values(64, -7.0f);
        if (i >= 0)
            vdm_DataFunReadDatasetCols(m_df, i, static_cast<int>(cols.size()), cols.data(), values.data(),
                                       count.data());
        return values;
    }
    std::string names() const
    {
        std::string all;
        for (const std::string& n : datasetNames())
            all += n + " ";
        return all;
    }
    // Whether the open database's root assembly holds an element or node set of the name.
    bool hasSet(const char* name, bool nodes) const
    {
        odb_Odb& odb = openOdb(odb_String((m_dir + "/model.odb").c_str()));
        return (nodes ? odb.rootAssembly().nodeSets() : odb.rootAssembly().elementSets()).isMember(name);
    }
};

// Two instances of two trusses each and a truss of the root assembly, with a scalar at the
// element centroids and a nodal vector.
const char* const kTrusses = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "A"
nodes 3
1 0 0 0
2 1 0 0
3 2 0 0
elements 2 type=T3D2 geometry=3 nodes=2
1 1 2
2 2 3
instance "B"
nodes 3
1 0 1 0
2 1 1 0
3 2 1 0
elements 2 type=T3D2 geometry=3 nodes=2
1 1 2
2 2 3
assembly
nodes 1
9 5 5 5
elements 1 type=T3D2 geometry=3 nodes=2
7 9 "A" 1
step "Step-1"
frame value=1 increment=1
field "EVOL" type=SCALAR
location position=WHOLE_ELEMENT
block position=WHOLE_ELEMENT instance="A" values=2 width=1 elements=2
element-labels 1 2
data 11 12
block position=WHOLE_ELEMENT instance="B" values=2 width=1 elements=2
element-labels 1 2
data 21 22
block position=WHOLE_ELEMENT instance="" values=1 width=1 elements=1
element-labels 7
data 77
field "U" type=VECTOR
location position=NODAL
block position=NODAL instance="A" values=3 width=3
node-labels 1 2 3
data 1 0 0  2 0 0  3 0 0
block position=NODAL instance="B" values=3 width=3
node-labels 1 2 3
data 4 0 0  5 0 0  6 0 0
)FIXTURE";

// A column read asks the database for the values of the requested elements only, through one
// set per instance ("zph-%d" in the root assembly), reused for an equal list; a root-assembly
// element reads the whole output, still writing only the requested elements.
TEST_F(OdbBridgeFields, ColumnReadsUseOneSetPerInstance)
{
    ASSERT_EQ(open(kTrusses), 0) << reportTexts();
    // Kit elements: A 1, 2; B 3, 4; the root assembly's 5.
    std::vector<std::int64_t> count;
    std::vector<float> v = readCols("VOLUME.E:1", {4, 1}, count);
    EXPECT_EQ(count, (std::vector<std::int64_t>{1, 0, 2}));
    EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 2), (std::vector<float>{11, 22}));
    EXPECT_TRUE(hasSet("zph-1", false));
    EXPECT_TRUE(hasSet("zph-2", false));
    EXPECT_FALSE(hasSet("zph-3", false));
    // The same list again: no new sets.
    v = readCols("VOLUME.E:1", {4, 1}, count);
    EXPECT_EQ(count, (std::vector<std::int64_t>{1, 0, 2}));
    EXPECT_FALSE(hasSet("zph-3", false));
    // One entry changed: new sets under the next numbers.
    v = readCols("VOLUME.E:1", {4, 2}, count);
    EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 2), (std::vector<float>{12, 22}));
    EXPECT_TRUE(hasSet("zph-3", false));
    EXPECT_TRUE(hasSet("zph-4", false));
    // An element of the root assembly: the whole output, only the two requested written.
    v = readCols("VOLUME.E:1", {5, 3}, count);
    EXPECT_EQ(count, (std::vector<std::int64_t>{1, 0, 2}));
    EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 2), (std::vector<float>{21, 77}));
    EXPECT_FALSE(hasSet("zph-5", false));
    // Nothing valid: nothing written, every offset -1.
    v = readCols("VOLUME.E:1", {0, 99}, count);
    EXPECT_EQ(count[0], -1);
    EXPECT_EQ(count[1], -1);
    EXPECT_EQ(v[0], -7.0f);
    // A whole read afterwards has every element.
    EXPECT_EQ(read("VOLUME.E:1"), (std::vector<float>{11, 12, 21, 22, 77}));
    // Node columns: kit nodes A 1 .. 3, B 4 .. 6, six values each.
    v = readCols("D.N:1", {5, 2}, count);
    EXPECT_EQ(count, (std::vector<std::int64_t>{6, 0, 12}));
    EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 12),
              (std::vector<float>{2, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(hasSet("zph-5", true));
    EXPECT_TRUE(hasSet("zph-6", true));
    close();
}

// A set the database refuses for another reason than a label (here: its name is taken) leaves
// that instance unread; the other instance is read through its own set.
TEST_F(OdbBridgeFields, AnInstanceWhoseSetFailsIsNotRead)
{
    const std::string taken = std::string(kTrusses).replace(std::string(kTrusses).find("step \"Step-1\""), 0,
                                                            "element-set \"zph-1\" 1\n\"A\" 1 1\n");
    ASSERT_EQ(open(taken), 0) << reportTexts();
    std::vector<std::int64_t> count;
    const std::vector<float> v = readCols("VOLUME.E:1", {1, 3}, count);
    EXPECT_EQ(count, (std::vector<std::int64_t>{-1, 0, 1}));
    EXPECT_EQ(v[0], 21.0f);
    EXPECT_TRUE(hasSet("zph-2", false));
    close();
}

// A display body moved by one reference node: its nodes take the reference node's motion.
const char* const kBody = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "BODY"
nodes 3
1 0 0 0
2 1 0 0
3 0 1 0
elements 1 type=R3D3 geometry=10 nodes=3
1 1 2 3
instance "REF"
nodes 1
9 0 0 0
elements 1 type=MASS geometry=1 nodes=1
1 9
display-body "DB1" instance="BODY" node1=9 node1-instance="REF"
step "Step-1"
frame value=1 increment=1
field "U" type=VECTOR
location position=NODAL
block position=NODAL instance="BODY" values=3 width=3
node-labels 1 2 3
data 100 100 100  100 100 100  100 100 100
block position=NODAL instance="REF" values=1 width=3
node-labels 9
data 1 2 3
field "UR" type=VECTOR
location position=NODAL
block position=NODAL instance="REF" values=1 width=3
node-labels 9
data 0 0 %ROT%
)FIXTURE";

std::string WithRotation(const char* rotation)
{
    std::string text = kBody;
    text.replace(text.find("%ROT%"), 5, rotation);
    return text;
}

TEST_F(OdbBridgeFields, DisplayBodiesFollowTheirReferenceNode)
{
    // Zero rotation: every node moves as the reference node.
    ASSERT_EQ(open(WithRotation("0")), 0) << reportTexts();
    std::vector<float> d = read("D.N:1");
    ASSERT_EQ(d.size(), 24u) << names();
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(std::vector<float>(d.begin() + 6 * n, d.begin() + 6 * n + 6), (std::vector<float>{1, 2, 3, 0, 0, 0}))
            << n;
    EXPECT_EQ(std::vector<float>(d.begin() + 18, d.end()), (std::vector<float>{1, 2, 3, 0, 0, 0}));
    // A column read of a displacement with a display body reads the whole dataset.
    std::vector<std::int64_t> count;
    readCols("D.N:1", {2}, count);
    EXPECT_EQ(count[0], -2);
    close();

    // 90 degrees about z: node 2 at (1, 0, 0) goes to (0, 1, 0), plus the translation.
    ASSERT_EQ(open(WithRotation("1.5707963267948966")), 0) << reportTexts();
    d = read("D.N:1");
    ASSERT_EQ(d.size(), 24u);
    EXPECT_NEAR(d[6], 0.0f, 1e-6);
    EXPECT_NEAR(d[7], 3.0f, 1e-6);
    EXPECT_NEAR(d[8], 3.0f, 1e-6);
    EXPECT_NEAR(d[12], 0.0f, 1e-6); // node 3 at (0, 1, 0) goes to (-1, 0, 0)
    EXPECT_NEAR(d[13], 1.0f, 1e-6);
    close();
}

// A display body of three reference nodes moves rigidly; the recomputed displacement of a
// reference node equals its own; colinear reference nodes leave the values as read (error 7).
TEST_F(OdbBridgeFields, DisplayBodiesOfThreeReferenceNodes)
{
    const std::string mesh = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "BODY"
nodes 4
1 0 0 0
2 1 0 0
3 %N3%
4 1 1 0
elements 1 type=R3D4 geometry=11 nodes=4
1 1 2 4 3
display-body "DB1" instance="BODY" node1=1 node1-instance="BODY" node2=2 node2-instance="BODY" node3=3 node3-instance="BODY"
step "Step-1"
frame value=1 increment=1
field "U" type=VECTOR
location position=NODAL
block position=NODAL instance="BODY" values=4 width=3
node-labels 1 2 3 4
data 0 0 0  %U2%  %U3%  9 9 9
)FIXTURE";
    auto fixture = [&](const char* n3, const char* u3, const char* u2 = "-1 1 0") {
        std::string text = mesh;
        text.replace(text.find("%N3%"), 4, n3);
        text.replace(text.find("%U2%"), 4, u2);
        text.replace(text.find("%U3%"), 4, u3);
        return text;
    };
    // A turn of 90 degrees about z about node 1.
    ASSERT_EQ(open(fixture("0 1 0", "-1 -1 0")), 0) << reportTexts();
    std::vector<float> d = read("D.N:1");
    ASSERT_EQ(d.size(), 24u) << names();
    EXPECT_NEAR(d[6], -1.0f, 1e-6);
    EXPECT_NEAR(d[7], 1.0f, 1e-6);
    EXPECT_NEAR(d[18], -2.0f, 1e-6);
    EXPECT_NEAR(d[19], 0.0f, 1e-6);
    EXPECT_NEAR(d[20], 0.0f, 1e-6);
    close();

    // Node 3 on the line of nodes 1 and 2, moved along it.
    ASSERT_EQ(open(fixture("2 0 0", "0 0 0", "0 0 0")), 0) << reportTexts();
    const int i = datasetIndex("D.N:1");
    std::vector<float> values(24, -7.0f);
    vdm_DataFunReadDataset(m_df, i, values.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 7);
    EXPECT_NE(reportTexts().find("Colinear reference nodes detected"), std::string::npos) << reportTexts();
    EXPECT_EQ(std::vector<float>(values.begin() + 18, values.begin() + 21), (std::vector<float>{9, 9, 9}));
    close();
}

// Two plane-stress squares: values on an edge (face codes name edges in a planar model), a
// status, a contact pressure, a stress at the centroids in local systems (the first the
// element's own, the second turned 90 degrees about z), complex when asked.
std::string Planar(bool complex)
{
    std::string text = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
section-category "solid" "CPS4"
instance "P" space=TWO_D_PLANAR
nodes 6
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 2 0 0
6 2 1 0
elements 2 type=CPS4 geometry=11 nodes=4 category="solid"
1 1 2 3 4
2 2 5 6 3
step "Step-1" procedure="*STATIC"
frame value=1 increment=1
field "P" type=SCALAR
location position=ELEMENT_FACE
block position=ELEMENT_FACE instance="P" values=2 width=1 elements=1
element-labels 1 1
faces 12 11
data 5 6
field "STATUS" type=SCALAR
location position=WHOLE_ELEMENT
block position=WHOLE_ELEMENT instance="P" values=2 width=1 elements=2
element-labels 1 2
data 0 1
field "CPRESS" type=SCALAR
location position=NODAL
block position=NODAL instance="P" values=2 width=1
node-labels 1 2
data -3.4028235e38 4
)FIXTURE";
    text += std::string("field \"S\" type=TENSOR_2D_PLANAR") + (complex ? " complex=yes" : "") + "\n" +
            "location position=CENTROID\n"
            "block position=CENTROID instance=\"P\" values=2 width=4 elements=2 orientation-width=4\n"
            "element-labels 1 2\n"
            "data 1 2 3 4  5 6 7 8\n" +
            (complex ? "conjugate-data -1 -2 -3 -4  -5 -6 -7 -8\n" : "") +
            "orientations 0 0 0 1  0 0 0.7071067811865476 0.7071067811865476\n";
    return text;
}

TEST_F(OdbBridgeFields, EdgeValuesStatusAndUndefinedValues)
{
    ASSERT_EQ(open(Planar(false)), 0) << reportTexts();
    // Face codes of a planar model name edges: the edge dataset takes one entity per value in
    // block order (no face dataset is listed).
    EXPECT_EQ(read("UNKNOWN.[P].EE:1"), (std::vector<float>{5, 6}));
    EXPECT_EQ(datasetIndex("UNKNOWN.[P].EF:1"), -1) << names();
    // "DELETED.E": 1 where the status is 0; the same on a second read.
    EXPECT_EQ(read("DELETED.E:1"), (std::vector<float>{1, 0}));
    EXPECT_EQ(read("DELETED.E:1"), (std::vector<float>{1, 0}));
    // Outside the undefined-values mode the database's value is copied as it stands.
    EXPECT_EQ(read("PRES.[CONTACT].N:1"), (std::vector<float>{-3.4028235e38f, 4}));
    vdm_DataFunSetMode(m_df, 1, 1);
    const std::vector<float> pressure = read("PRES.[CONTACT].N:1");
    ASSERT_EQ(pressure.size(), 2u);
    EXPECT_TRUE(IsUndefined(pressure[0])) << pressure[0];
    EXPECT_EQ(pressure[1], 4.0f);
    close();
}

// Values in local systems: the stress as stored, and the rotation-angle companion with the
// angles of each element's system (0, 0, 0 and 0, 0, 90 degrees).
TEST_F(OdbBridgeFields, LocalSystemsGiveRotationAngles)
{
    ASSERT_EQ(open(Planar(false)), 0) << reportTexts();
    const int s = datasetIndex("S.E:1");
    ASSERT_GE(s, 0) << names();
    EXPECT_EQ(read("S.E:1"), (std::vector<float>{1, 2, 3, 4, 0, 0, 5, 6, 7, 8, 0, 0}));
    const std::vector<std::string> all = datasetNames();
    std::string rot;
    for (const std::string& n : all)
        if (n.find("ROT") != std::string::npos || n.find("ANG") != std::string::npos)
            rot = n;
    ASSERT_FALSE(rot.empty()) << names();
    const std::vector<float> angles = read(rot);
    ASSERT_EQ(angles.size(), 6u) << rot;
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(angles[static_cast<std::size_t>(k)], 0.0f, 1e-4) << k;
    // The system turned 90 degrees about z has the direction cosines of a turn of -90 degrees
    // (rows the local axes): the kit's transformation takes the angles for those.
    EXPECT_NEAR(angles[5], -90.0f, 1e-4);
    close();
}

// Complex values as real and imaginary pairs: an element's values at twice its offset.
TEST_F(OdbBridgeFields, ComplexElementValuesInPairs)
{
    ASSERT_EQ(open(Planar(true), VDM_ODB_OPT_COMPLEX), 0) << reportTexts();
    EXPECT_EQ(read("S.E:1"), (std::vector<float>{1, -1, 2, -2, 3, -3, 4, -4, 0, 0, 0, 0,
                                                  5, -5, 6, -6, 7, -7, 8, -8, 0, 0, 0, 0}))
        << names();
    close();
    // As two datasets: the real parts and the imaginary parts.
    ASSERT_EQ(open(Planar(true)), 0) << reportTexts();
    EXPECT_EQ(read("S.E:1"), (std::vector<float>{1, 2, 3, 4, 0, 0, 5, 6, 7, 8, 0, 0})) << names();
    EXPECT_EQ(read("S.I.E:1"), (std::vector<float>{-1, -2, -3, -4, 0, 0, -5, -6, -7, -8, 0, 0}));
    close();
}

} // namespace

namespace {

// Values at section points: each element's run holds its sections in order; a block of the
// root assembly's element-nodal values finds its nodes through the assembly's element.
TEST_F(OdbBridgeFields, SectionPointsAndAssemblyElementNodes)
{
    const std::string fixture = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
section-category "shell" "S4R"
section-point 1 "SNEG, (fraction = -1.0)"
section-point 2 "SPOS, (fraction = 1.0)"
instance "A"
nodes 4
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
elements 1 type=S4R geometry=11 nodes=4 category="shell"
1 1 2 3 4
assembly
nodes 1
9 5 5 5
elements 1 type=T3D2 geometry=3 nodes=2
7 9 "A" 3
step "Step-1"
frame value=1 increment=1
field "S" type=TENSOR_3D_PLANAR
location position=CENTROID
section-point 1 "SNEG, (fraction = -1.0)"
section-point 2 "SPOS, (fraction = 1.0)"
block position=CENTROID instance="A" values=1 width=4 elements=1 section-point=1
element-labels 1
data 1 2 3 4
block position=CENTROID instance="A" values=1 width=4 elements=1 section-point=2
element-labels 1
data 5 6 7 8
field "NFORC1" type=SCALAR
location position=ELEMENT_NODAL
block position=ELEMENT_NODAL instance="" values=2 width=1 elements=1
element-labels 7 7
node-labels 9 3
data 90 30
)FIXTURE";
    ASSERT_EQ(open(fixture), 0) << reportTexts();
    const std::vector<std::string> all = datasetNames();
    std::string stress, forces;
    for (const std::string& n : all) {
        if (n.compare(0, 2, "S.") == 0)
            stress = n;
        if (n.find("FORC") != std::string::npos && n.find(".EL") != std::string::npos)
            forces = n;
    }
    ASSERT_FALSE(stress.empty()) << names();
    // The shell's two section points, each a planar tensor in slots 0 .. 3.
    EXPECT_EQ(read(stress), (std::vector<float>{1, 2, 3, 4, 0, 0, 5, 6, 7, 8, 0, 0})) << stress;
    ASSERT_FALSE(forces.empty()) << names();
    // The spring of the root assembly (kit element 2) between the assembly's node 9 and node 3
    // of A: each value at the position of its node in the assembly element's connectivity (the
    // output's six components per node).
    const std::vector<float> f = read(forces);
    const std::vector<int> nodes = elemNodes(2);
    ASSERT_EQ(nodes.size(), 2u);
    ASSERT_EQ(f.size(), 12u) << forces;
    for (std::size_t k = 0; k < 2; ++k)
        EXPECT_EQ(f[6 * k], nodeAssoc(10, nodes[k]) == 3 ? 30.0f : 90.0f) << k;
    close();
}

} // namespace

} // namespace odb_bridge_fields_test
