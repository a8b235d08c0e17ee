// The results of ANSYS result files: the directory of datasets that the result sets give
// (names, order, states, complex pairs, qualifiers, the scan of evenly spaced sets), the
// reading of nodal solutions, reactions and applied forces, the element record decoders by
// slot, class and routine, the failures of the walk and of the reads, and the directories of
// the real result files against the test's own reading of their records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/ansys/results/vdm_ANSLib.h"
#include "kit/formats/ansys/results/vdm_ANSLibInternal.h"
#include "kit/formats/ansys/tests/results/AnsysModelFiles.h"
#include "kit/formats/ansys/tests/results/AnsysTestFiles.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/tests/KitLibFixture.h"

namespace ansys_result_test {

namespace {

using namespace anstest;

class AnsysResultTest : public KitLibTest
{
protected:
    void SetUp() override
    {
        KitLibTest::SetUp();
        m_dir = KitTestDirectory(
            ("ansys_result_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
        m_fileName = "case.rst";
        m_type = VDM_ANSLIB_RST;
        m_lib = vdm_ANSLibBegin();
        m_df = vdm_DataFunBegin();
        vdm_ANSLibDataFun(m_lib, m_df);
    }
    void TearDown() override
    {
        vdm_DataFunEnd(m_df);
        vdm_ANSLibEnd(m_lib);
        KitLibTest::TearDown();
    }
    // Opens the bytes in the test's library (closed first when open) with the options and
    // the undefined-value mode.
    int openBytes(const std::string& bytes, unsigned int options = 0, int mode1 = 0, const char* name = "case.rst")
    {
        if (m_lib->opentype != 0)
            close();
        vdm_DataFunSetMode(m_df, 1, mode1);
        vdm_DataFunSetOptions(m_df, static_cast<int>(options));
        return KitLibTest::open(bytes, 0, name);
    }
    int open(const ModelFile& m, unsigned int options = 0, int mode1 = 0, const char* name = "case.rst")
    {
        return openBytes(m.build(), options, mode1, name);
    }
    int count() const
    {
        int n = 0;
        vdm_LibraryGetNumDataset(m_lib->library, &n);
        return n;
    }
    vdm_Dataset* at(int i) const
    {
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(m_lib->library, i, &d);
        return d;
    }
    std::string nameOf(int i) const
    {
        char text[VDM_DATASET_NAME] = "";
        vdm_DatasetGetName(at(i), text);
        return text;
    }
    int index(const std::string& name) const
    {
        for (int i = 0; i < count(); ++i)
            if (nameOf(i) == name)
                return i;
        return -1;
    }
    // The names of the datasets with read descriptors, in order.
    std::vector<std::string> results() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < count(); ++i) {
            void* ref = nullptr;
            vdm_DatasetGetUserPtr(at(i), &ref);
            if (ref)
                names.push_back(nameOf(i));
        }
        return names;
    }
    const vdm_ANSLibDataRef* ref(const std::string& name) const
    {
        const int i = index(name);
        EXPECT_GE(i, 0) << name;
        void* p = nullptr;
        if (i >= 0)
            vdm_DatasetGetUserPtr(at(i), &p);
        return static_cast<const vdm_ANSLibDataRef*>(p);
    }
    // An attribute's text or (for float attributes) its first value as text; "" when absent.
    std::string attribute(const std::string& name, const char* key) const
    {
        const int i = index(name);
        if (i < 0)
            return "";
        int n = 0;
        vdm_DatasetGetNumAttributes(at(i), &n);
        for (int a = 0; a < n; ++a) {
            vdm_Attribute* att = nullptr;
            vdm_DatasetGetAttribute(at(i), a, &att);
            char aname[VDM_ATTRIBUTE_NAME] = "";
            int length = 0, type = 0;
            vdm_AttributeInq(att, aname, &length, &type);
            if (std::string(aname) != key)
                continue;
            if (type == 2) {
                float v = 0;
                vdm_AttributeFloat(att, &v);
                char text[64];
                std::snprintf(text, sizeof text, "%g", v);
                return text;
            }
            char text[VDM_ATTRIBUTE_VALUE] = "";
            vdm_AttributeString(att, text);
            return text;
        }
        return "";
    }
    int datatype(const std::string& name) const
    {
        int t = 0;
        vdm_DatasetGetType(at(index(name)), &t);
        return t;
    }
    // The values of a dataset as floats (complex pairs as two), read whole.
    std::vector<float> read(const std::string& name, bool quiet = true)
    {
        const int i = index(name);
        EXPECT_GE(i, 0) << name;
        if (i < 0)
            return {};
        char text[VDM_DATASET_NAME];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, i, text, &length, &rows, &columns, &type);
        std::vector<float> values(static_cast<std::size_t>(length * (type == SYS_COMPLEX ? 2 : 1)) + 1, -7.f);
        vdm_DataFunReadDataset(m_df, i, values.data());
        EXPECT_EQ(vdm_DataFunError(m_df), 0) << name;
        if (quiet)
            expectNoReport();
        values.pop_back();
        return values;
    }

    vdm_ANSLib* m_lib = nullptr;
};

// A unit cube of eight nodes 1 .. 8 and one SOLID185 brick (type 1: 8 result locations, DOF
// bits UX UY UZ, nodal-force record of 8 nodes).
ModelFile Brick(const char* release = "19.2")
{
    ModelFile m(release);
    m.type(1, 185);
    m.lastType().word33 = 7;
    m.lastType().word62 = 8;
    m.lastType().word93 = 8;
    for (int k = 0; k < 8; ++k)
        m.node(k + 1, k & 1, (k >> 1) & 1, k >> 2);
    m.element(1, {1, 2, 4, 3, 5, 6, 8, 7});
    return m;
}

std::vector<double> Ramp(int n, double first = 1.0, double step = 1.0)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        v[static_cast<std::size_t>(k)] = first + step * k;
    return v;
}

// The word at a data word of the record at a position in a file's bytes.
void PatchWord(std::string& bytes, std::int64_t record, int word, std::int32_t value)
{
    std::memcpy(&bytes[static_cast<std::size_t>(4 * (record + 2 + word))], &value, 4);
}

TEST(AnsysDofTable, RowsAndNames)
{
    ASSERT_EQ(sizeof vdm_ANSLibDofTable / sizeof vdm_ANSLibDofTable[0], 48u);
    struct Row
    {
        int ref;
        const char* name;
        int rtype, comp, ncomp, reaction, applied;
    };
    const Row rows[] = {{1, "UX", 1, -1, 6, 3, 2},     {6, "ROTZ", 1, -1, 0, 3, 2},  {9, "AZ", 23, -1, 1, 0, 0},
                        {16, "WARP", 0, -1, 1, 0, 0},  {20, "TEMP", 15, -1, 1, 81, 119}, {21, "VOLT", 7, -1, 1, 24, 166},
                        {22, "MAG", 23, 102, 1, 0, 0}, {28, "EVIS", 9, 28, 1, 0, 0}, {34, "PTOT", 19, 29, 1, 0, 0},
                        {38, "TAUW", 124, -1, 1, 0, 0}, {43, "CURR", 17, -1, 1, 0, 0}, {47, " ", 0, -1, 0, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ref);
        const vdm_ANSLibDofRow* row = vdm_ANSLib_DofByRef(r.ref);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->name, r.name);
        EXPECT_EQ(row->rtype, r.rtype);
        EXPECT_EQ(row->comp, r.comp);
        EXPECT_EQ(row->ncomp, r.ncomp);
        EXPECT_EQ(row->reaction, r.reaction);
        EXPECT_EQ(row->applied, r.applied);
        if (r.name[0] != ' ') {
            EXPECT_EQ(vdm_ANSLib_DofByName(r.name), r.ref);
        }
    }
    EXPECT_EQ(vdm_ANSLib_DofByRef(0), nullptr);
    EXPECT_EQ(vdm_ANSLib_DofByRef(49), nullptr);
    EXPECT_EQ(vdm_ANSLib_DofByName(" "), 0);
    EXPECT_EQ(vdm_ANSLib_DofByName("ux"), 0);
}

// A static set of a solid model with a solution, reactions and stress, strain, nodal-force
// and energy records gives its datasets in the directory's order, each with its time.
TEST_F(AnsysResultTest, StaticSetDatasetsInOrder)
{
    ModelFile m = Brick();
    ModelSet s;
    s.extrapolate = 0;
    s.value = 2.5;
    s.title = "Load case one";
    s.subtitle = "Sub";
    s.solution = Ramp(24);
    s.reactionIndex = {1, 2};
    s.reactions = {10.0, 20.0};
    s.elements[0].records = {{2, Ramp(88)}, {5, Ramp(56)}, {1, Ramp(24)}, {3, Ramp(11)}};
    m.sets.push_back(s);
    ASSERT_EQ(open(m), 0);
    expectNoReport();
    const std::vector<std::string> expected = {"D.N:1:1",        "R.N:1:1",      "S.[EIP].EL:1:1", "E.[EIP].EL:1:1",
                                               "EN_FORC.EL:1:1", "VOLUME.E:1:1", "SE.E:1:1",       "KE.E:1:1"};
    EXPECT_EQ(results(), expected);
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(attribute(name, "Time"), "2.5");
        EXPECT_EQ(attribute(name, "Title"), "Load case one");
        EXPECT_EQ(attribute(name, "Subtitle"), "Sub");
        EXPECT_EQ(attribute(name, "Label"), "Sub");
    }
    EXPECT_EQ(attribute("D.N:1:1", "DataSource"), "NSL");
    EXPECT_EQ(attribute("R.N:1:1", "DataSource"), "RF");
    EXPECT_EQ(attribute("EN_FORC.EL:1:1", "DataSource"), "ENF");
    EXPECT_EQ(attribute("E.[EIP].EL:1:1", "StrainType"), "Engineering");
    // The displacements of a file without rotations: 6 components of which the first 3 read.
    const vdm_ANSLibDataRef* d = ref("D.N:1:1");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->rdKind, VDM_ANSLIB_NODAL);
    EXPECT_EQ(d->rdFirst, 0);
    EXPECT_EQ(d->rdNum, 3);
    EXPECT_EQ(d->rdSet, 0);
    const std::vector<float> u = read("D.N:1:1");
    ASSERT_EQ(u.size(), 48u);
    EXPECT_EQ(u[6], 4.f); // node 2: DOFs 4 .. 6 of the record, rotations 0
    EXPECT_EQ(u[8], 6.f);
    EXPECT_EQ(u[9], 0.f);
    const vdm_ANSLibDataRef* e = ref("EN_FORC.EL:1:1");
    EXPECT_EQ(e->rdSlot, 1);
    EXPECT_EQ(e->rdNum, 3);
    EXPECT_EQ(ref("KE.E:1:1")->rdFirst, 4);
    EXPECT_EQ(ref("S.[EIP].EL:1:1")->rdKind, VDM_ANSLIB_ELEMENT);
    // Energies: values 1, 2 and 4 of the record.
    EXPECT_EQ(read("VOLUME.E:1:1"), std::vector<float>{1.f});
    EXPECT_EQ(read("SE.E:1:1"), std::vector<float>{2.f});
    EXPECT_EQ(read("KE.E:1:1"), std::vector<float>{4.f});
    char progress[VDM_ANSLIB_PROGRESS];
    vdm_DataFunGetString(m_df, 2, progress);
    EXPECT_STREQ(progress, "recid ENG set 1");
}

// Sets of one load step are its substeps; the analysis type says what the state value is.
TEST_F(AnsysResultTest, SetNamesAndStateKinds)
{
    const struct
    {
        int analysis;
        const char* key;
    } cases[] = {{0, "Time"}, {2, "Frequency"}, {1, "LoadFactor"}, {4, "Time"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.analysis);
        ModelFile m = Brick();
        m.analysis = c.analysis;
        for (int k = 0; k < 3; ++k) {
            ModelSet s;
            s.value = 10.0 * (k + 1);
            s.solution = Ramp(24, k);
            m.sets.push_back(s);
        }
        ASSERT_EQ(open(m), 0);
        EXPECT_EQ(results(), (std::vector<std::string>{"D.N:1:1", "D.N:1:2", "D.N:1:3"}));
        EXPECT_EQ(attribute("D.N:1:3", c.key), "30");
        EXPECT_EQ(read("D.N:1:3")[0], 2.f);
    }
    // A new load step starts at substep 1; a set skipped by its word 147 still counts.
    ModelFile m = Brick();
    const int steps[4] = {1, 1, 2, 2};
    for (int k = 0; k < 4; ++k) {
        ModelSet s;
        s.step = steps[k];
        s.skip = k == 2 ? 1 : 0;
        s.solution = Ramp(24);
        m.sets.push_back(s);
    }
    ASSERT_EQ(open(m), 0);
    EXPECT_EQ(results(), (std::vector<std::string>{"D.N:1:1", "D.N:1:2", "D.N:2:2"}));
}

// Harmonic files whose sets alternate real and imaginary parts: a pair of datasets per set,
// or with the complex filter one dataset of both parts per pair.
TEST_F(AnsysResultTest, ComplexPairs)
{
    ModelFile m = Brick();
    m.analysis = 3;
    m.complexFlag = 1;
    for (int k = 0; k < 4; ++k) {
        ModelSet s;
        s.complexKey = k % 2;
        s.value = 50.0 * (1 + k / 2);
        s.solution = Ramp(24, 100.0 * k);
        s.reactionIndex = {4};
        s.reactions = {1.0 + k};
        m.sets.push_back(s);
    }
    ASSERT_EQ(open(m), 0);
    EXPECT_EQ(results(), (std::vector<std::string>{"D.N:1:1", "R.N:1:1", "D.I.N:1:1", "R.I.N:1:1", "D.N:1:2", "R.N:1:2",
                                                   "D.I.N:1:2", "R.I.N:1:2"}));
    EXPECT_EQ(attribute("D.N:1:1", "Complex"), "Real");
    EXPECT_EQ(attribute("D.N:1:1", "Link.Complex"), "D.I.N:1:1");
    EXPECT_EQ(attribute("D.I.N:1:2", "Complex"), "Imaginary");
    EXPECT_EQ(attribute("D.I.N:1:2", "Frequency"), "100");
    EXPECT_EQ(read("D.I.N:1:2")[0], 300.f);

    ASSERT_EQ(open(m, VDM_ANSLIB_OPT_COMPLEX), 0);
    EXPECT_EQ(results(), (std::vector<std::string>{"D.N:1:1", "R.N:1:1", "D.N:1:2", "R.N:1:2"}));
    EXPECT_EQ(attribute("D.N:1:2", "Complex"), "RealImaginary");
    EXPECT_EQ(datatype("D.N:1:2"), SYS_COMPLEX);
    // Real parts from set 3, imaginary parts from set 4, value by value.
    const std::vector<float> u = read("D.N:1:2");
    ASSERT_EQ(u.size(), 96u);
    EXPECT_EQ(u[0], 200.f);
    EXPECT_EQ(u[1], 300.f);
    EXPECT_EQ(u[2], 201.f);
    EXPECT_EQ(u[12], 203.f); // node 2, x
    EXPECT_EQ(u[13], 303.f);
    // Reaction index 4 is DOF 0 of solution node 2.
    const std::vector<float> r = read("R.N:1:2");
    EXPECT_EQ(r[12], 3.f);
    EXPECT_EQ(r[13], 4.f);
}

// Velocities and accelerations follow the displacements and come from the "VSL" records.
TEST_F(AnsysResultTest, VelocitiesAndAccelerations)
{
    ModelFile m = Brick();
    m.analysis = 4;
    ModelSet s;
    s.solution = Ramp(24);
    s.velocity = Ramp(24, 100);
    s.acceleration = Ramp(24, 200);
    m.sets.push_back(s);
    ASSERT_EQ(open(m), 0);
    EXPECT_EQ(results(), (std::vector<std::string>{"D.N:1:1", "V.N:1:1", "A.N:1:1"}));
    EXPECT_EQ(attribute("A.N:1:1", "DataSource"), "VSL");
    EXPECT_EQ(ref("A.N:1:1")->rdKind, VDM_ANSLIB_VELOCITY);
    char progress[VDM_ANSLIB_PROGRESS];
    vdm_DataFunGetString(m_df, 2, progress);
    EXPECT_STREQ(progress, "recid VSL set 1");
    EXPECT_EQ(read("A.N:1:1")[7], 204.f);
    EXPECT_EQ(read("V.N:1:1")[2], 102.f);
}

// State variables give one dataset each, qualified by their number; the set's own qualifier
// (the harmonic index of a cyclic model) names the datasets after them.
TEST_F(AnsysResultTest, StateVariablesAndQualifiers)
{
    ModelFile m = Brick();
    m.sectors = 4;
    ModelSet s;
    s.harmonic = 2;
    s.elements[0].records = {{23, Ramp(32)}, {1, Ramp(24)}};
    m.sets.push_back(s);
    ASSERT_EQ(open(m), 0);
    EXPECT_EQ(results(),
              (std::vector<std::string>{"SDV.[1].EL:1:1", "SDV.[2].EL:1:1", "SDV.[3].EL:1:1", "SDV.[4].EL:1:1",
                                        "EN_FORC.[Harmonic=2].EL:1:1"}));
    // Variable 3 of location k is value 8k + 3 of the record.
    const std::vector<float> v = read("SDV.[3].EL:1:1");
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[0], 3.f);
    EXPECT_EQ(v[1], 7.f);
}

// Five sets at evenly spaced positions: the third and fourth are not scanned and take the
// element datasets of the second.
TEST_F(AnsysResultTest, EvenlySpacedSetsTakeTheScanBefore)
{
    ModelFile m = Brick();
    const int slots[5] = {2, 14, 6, 14, 6}; // stress, then nonlinear, plastic, nonlinear, plastic
    for (int k = 0; k < 5; ++k) {
        ModelSet s;
        s.elements[0].records = {{slots[k], Ramp(88)}};
        m.sets.push_back(s);
    }
    ASSERT_EQ(open(m), 0);
    const std::vector<std::string> nonlinear = {"PRES.[MEAN].EL", "SE_DENSITY.[ELAST].EL"};
    const std::vector<std::string> plastic = {"E.[PLAST].EL", "E.[EQUIV,PLAST].EL"};
    std::vector<std::string> expected = {"S.EL:1:1"};
    for (int k = 2; k <= 4; ++k)
        for (const std::string& n : nonlinear)
            expected.push_back(n + ":1:" + std::to_string(k));
    for (const std::string& n : plastic)
        expected.push_back(n + ":1:5");
    EXPECT_EQ(results(), expected);
    // The third set holds no nonlinear record: its dataset keeps the fill.
    EXPECT_EQ(read("PRES.[MEAN].EL:1:3"), std::vector<float>(8, 0.f));
    EXPECT_EQ(read("PRES.[MEAN].EL:1:2")[1], 14.f); // value 3 of location 2
}

// Nodal solutions: a part of the nodes with its node list, a node of a rotated system and a
// selection packed in file order.
TEST_F(AnsysResultTest, NodalSolutions)
{
    ModelFile m = Brick();
    m.dofs = {1, 2, 3, 20};
    m.nodeTable = {1, 2, 3, 4, 5, 6, 7, 8};
    ModelSet s;
    s.solution = {1, 2, 3, 40, 5, 6, 7, 80};
    s.solutionNodes = {5, 2};
    m.sets.push_back(s);
    ModelSet full;
    full.solution = Ramp(32);
    m.sets.push_back(full);
    ASSERT_EQ(open(m), 0);
    const std::vector<float> part = read("D.N:1:1");
    EXPECT_EQ(part[4 * 6], 1.f); // node 5
    EXPECT_EQ(part[1 * 6 + 2], 7.f);
    EXPECT_EQ(part[0], 0.f);
    EXPECT_EQ(read("TEMP.N:1:1")[4], 40.f);

    // Selection of nodes 5 and 2: node 2 first, as the file gives it.
    const int i = index("D.N:1:2");
    std::vector<float> values(48, -1.f);
    std::int64_t offsets[3] = {9, 9, 9};
    const int cols[2] = {5, 2};
    vdm_DataFunReadDatasetCols(m_df, i, 2, cols, values.data(), offsets);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(offsets[1], 0);
    EXPECT_EQ(offsets[0], 6);
    EXPECT_EQ(offsets[2], 12);
    EXPECT_EQ(values[0], 5.f);  // node 2: values 5 .. 7
    EXPECT_EQ(values[6], 17.f); // node 5
    // A selected node the read does not reach keeps -1.
    const int one[2] = {3, 99};
    vdm_DataFunReadDatasetCols(m_df, index("D.N:1:1"), 2, one, values.data(), offsets);
    EXPECT_EQ(offsets[0], -1);
    EXPECT_EQ(offsets[1], -1);
    EXPECT_EQ(offsets[2], 0);

    // Node 2 turned by 90 degrees about z: its x displacement is the global y one.
    ModelFile fresh("19.2");
    fresh.type(1, 185);
    fresh.lastType().word93 = 8;
    for (int k = 0; k < 8; ++k)
        fresh.node(k + 1, k & 1, (k >> 1) & 1, k >> 2, k == 1 ? 90.0 : 0.0);
    fresh.element(1, {1, 2, 4, 3, 5, 6, 8, 7});
    fresh.dofs = {1, 2, 3, 20};
    ModelSet r;
    r.solution = std::vector<double>(32, 0.0);
    r.solution[4] = 1.0; // node 2, UX
    r.solution[7] = 9.0; // node 2, TEMP
    fresh.sets.push_back(r);
    ASSERT_EQ(open(fresh), 0);
    const std::vector<float> u = read("D.N:1:1");
    EXPECT_NEAR(u[6], 0.f, 1e-6);
    EXPECT_NEAR(u[7], 1.f, 1e-6);
    EXPECT_EQ(read("TEMP.N:1:1")[1], 9.f);
}

// Reactions: DOF index v is DOF (v - 1) mod n of solution node (v - 1) / n + 1, stored as
// words before release 13.0 and as pairs of words from it on.
TEST_F(AnsysResultTest, ReactionIndices)
{
    for (const char* release : {"12.1", "13.0"}) {
        SCOPED_TRACE(release);
        ModelFile m = Brick(release);
        m.dofs = {1, 2, 3, 4, 5, 6};
        ModelSet s;
        s.reactionIndex = {13, 14, 20, 0};
        s.reactions = {1.5, 2.5, 3.5, 4.5};
        m.sets.push_back(s);
        ASSERT_EQ(open(m), 0);
        const std::vector<float> r = read("R.N:1:1");
        ASSERT_EQ(r.size(), 48u);
        EXPECT_EQ(r[12], 1.5f); // node 3, UX
        EXPECT_EQ(r[13], 2.5f);
        EXPECT_EQ(r[19], 3.5f); // node 4, UY
        EXPECT_EQ(r[0], 0.f);
    }
}

// Applied forces packed as node x 32 + DOF code: the structural codes go to the vector, a
// one-component dataset takes the entries of its own DOF only.
TEST_F(AnsysResultTest, AppliedForces)
{
    for (bool separate : {false, true}) {
        SCOPED_TRACE(separate);
        ModelFile m = Brick();
        m.dofs = {1, 2, 3, 20, 21};
        ModelSet s;
        s.separateCodes = separate;
        s.forces = {{3, 1, 5.0}, {3, 20, 7.0}, {3, 21, 9.0}, {8, 3, -2.0}};
        s.constraints = {{1, 1, 0.0}, {1, 20, 25.0}};
        m.sets.push_back(s);
        ASSERT_EQ(open(m), 0);
        EXPECT_EQ(results(), (std::vector<std::string>{"XF.N:1:1", "XF_HEAT_FLOW.N:1:1", "XF_J.N:1:1"}));
        const std::vector<float> f = read("XF.N:1:1");
        EXPECT_EQ(f[12], 5.f);
        EXPECT_EQ(f[13], 0.f);
        EXPECT_EQ(f[44], -2.f);
        EXPECT_EQ(read("XF_HEAT_FLOW.N:1:1")[2], 7.f);
        EXPECT_EQ(read("XF_J.N:1:1")[2], 9.f);
        // The restraint case of load step 1 holds the constrained entries.
        EXPECT_EQ(read("REST.INDEX.T:1").size(), 1u);
        EXPECT_GE(index("REST.DISP.N:1"), 0);
    }
}

// The stress record of a solid has 11 values per location in recent files and 6 in old
// ones; the first six of each location go to the element's nodes.
TEST_F(AnsysResultTest, SolidStressRecords)
{
    const struct
    {
        const char* release;
        int values;
    } cases[] = {{"19.2", 11}, {"5.3", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        ModelFile m = Brick(c.release);
        ModelSet s;
        s.principal = 1;
        s.elements[0].records = {{2, Ramp(8 * c.values, 0)}};
        m.sets.push_back(s);
        ASSERT_EQ(open(m), 0);
        const std::vector<float> v = read("S.EL:1:1");
        ASSERT_EQ(v.size(), 48u);
        for (int k = 0; k < 8; ++k)
            for (int q = 0; q < 6; ++q)
                EXPECT_EQ(v[6 * k + q], static_cast<float>(k * c.values + q)) << k << " " << q;
    }
}

// Shell sections in the record's order: pairs swapped for SHELL181 of section id 0, the
// three-way order of SHELL281 with option 2.
TEST_F(AnsysResultTest, ShellSections)
{
    const struct
    {
        int routine;
        int option;
        int positions;
        std::vector<int> blocks; // the record block of each output section
    } cases[] = {{181, 0, 2, {1, 0}}, {281, 2, 3, {1, 2, 0}}, {181, 2, 3, {1, 2, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.routine);
        ModelFile m;
        std::vector<int> keyopts(12, 0);
        keyopts[7] = c.option;
        m.type(1, c.routine, keyopts);
        m.lastType().word93 = 4;
        for (int k = 0; k < 8; ++k)
            m.node(k + 1, k & 1, (k >> 1) & 1, 0);
        if (c.routine == 181)
            m.element(1, {1, 2, 4, 3});
        else
            m.element(1, {1, 2, 4, 3, 5, 6, 7, 8});
        m.last().section = 0;
        m.reducedStress = 1; // stress records of 6 values per location
        ModelSet s;
        s.principal = -1;
        s.elements[0].records = {{2, Ramp(c.positions * 4 * 6, 0)}};
        m.sets.push_back(s);
        ASSERT_EQ(open(m), 0);
        const std::vector<float> v = read("S.EL:1:1");
        int nodes = 0;
        vis_ConnectNumElemNode(m_lib->connect, 1, &nodes);
        ASSERT_EQ(v.size(), static_cast<std::size_t>(c.positions * nodes * 6));
        for (int t = 0; t < c.positions; ++t)
            EXPECT_EQ(v[static_cast<std::size_t>(t * nodes * 6)], static_cast<float>(c.blocks[static_cast<std::size_t>(t)] * 24))
                << "section " << t;
    }
}

// A two-node element of two locations puts the record's two values at its ends; total
// strain sums the elastic and plastic decodings.
TEST_F(AnsysResultTest, TwoNodeElementsAndTotalStrain)
{
    ModelFile link;
    link.type(1, 180);
    link.lastType().word93 = 2;
    link.node(1, 0, 0, 0).node(2, 1, 0, 0);
    link.element(1, {1, 2});
    link.dofs = {20};
    ModelSet s;
    s.elements[0].records = {{4, {3.0, 4.0}}};
    link.sets.push_back(s);
    ASSERT_EQ(open(link), 0);
    const std::vector<float> g = read("TEMP_GRAD.EL:1:1");
    ASSERT_EQ(g.size(), 6u);
    EXPECT_EQ(g[0], 3.f);
    EXPECT_EQ(g[3], 4.f);

    ModelFile m = Brick();
    ModelSet t;
    t.elements[0].records = {{5, Ramp(56, 1)}, {6, Ramp(56, 1000)}};
    m.sets.push_back(t);
    ASSERT_EQ(open(m), 0);
    const std::vector<float> total = read("E.EL:1:1");
    const std::vector<float> elastic = read("E.[ELAST].EL:1:1");
    const std::vector<float> plastic = read("E.[PLAST].EL:1:1");
    ASSERT_EQ(total.size(), 48u);
    EXPECT_EQ(elastic[7], 9.f); // location 2, value 1 of 7
    EXPECT_EQ(plastic[7], 1008.f);
    for (std::size_t k = 0; k < total.size(); ++k)
        EXPECT_EQ(total[k], elastic[k] + plastic[k]) << k;
    EXPECT_EQ(read("E.[EQUIV,PLAST].EL:1:1")[1], 1013.f);
}

// Rotation vectors: an element without a record of its own gives zero vectors, one without a
// pointer keeps the undefined marker.
TEST_F(AnsysResultTest, RotationVectors)
{
    ModelFile m = Brick();
    for (int k = 0; k < 8; ++k)
        m.node(9 + k, 2 + (k & 1), (k >> 1) & 1, k >> 2);
    m.element(1, {9, 10, 12, 11, 13, 14, 16, 15});
    m.element(1, {9, 10, 12, 11, 13, 14, 16, 15});
    ModelSet s;
    s.elements[0].records = {{9, {90.0, 0.0, 0.0}}};
    s.elements[1].pointers = {{9, -3}, {3, -1}};
    s.elements[2].pointers = {{3, -1}};
    m.sets.push_back(s);
    ASSERT_EQ(open(m, 0, 1), 0);
    const std::vector<float> r = read("ROT_ANG.EL:1:1");
    ASSERT_EQ(r.size(), 72u);
    EXPECT_NEAR(std::fabs(r[2]), 90.f, 1e-4);
    EXPECT_NEAR(r[0], 0.f, 1e-6);
    EXPECT_EQ(r[23], r[2]); // every node of the element
    for (int k = 24; k < 48; ++k)
        EXPECT_EQ(r[static_cast<std::size_t>(k)], 0.f);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &r[50], 4);
    EXPECT_EQ(bits, 0xFFFFFFFFu);
}

// Records by element type: contact status, beam resultants with the middle node as the mean
// of the ends, nodal forces in the kit's node order and the temperatures of shells.
TEST_F(AnsysResultTest, RecordsByElementType)
{
    // Contact status of routine 174 at value 40, of routine 175 in a plane model at value 18.
    for (bool plane : {false, true}) {
        SCOPED_TRACE(plane);
        ModelFile m;
        m.type(1, plane ? 182 : 185);
        m.lastType().word93 = 4;
        m.type(2, plane ? 175 : 174);
        m.lastType().word93 = 4;
        for (int k = 0; k < 20; ++k)
            m.node(k + 1, k, k % 3, 0);
        if (plane)
            m.element(1, {1, 2, 3, 4});
        else
            m.element(1, {1, 2, 3, 4, 5, 6, 7, 8});
        if (plane)
            m.element(2, {9});
        else
            m.element(2, {9, 10, 11, 12, 13, 14, 15, 16});
        ModelSet s;
        s.elements[1].records = {{12, Ramp(48, 0)}};
        m.sets.push_back(s);
        ASSERT_EQ(open(m), 0);
        const std::vector<float> st = read("STAT.[CONTACT].E:1:1");
        ASSERT_EQ(st.size(), 2u);
        EXPECT_EQ(st[1], plane ? 18.f : 40.f);
    }

    // BEAM189: the force record's ends, the middle node their mean.
    ModelFile b;
    b.type(1, 189);
    b.lastType().word93 = 2;
    b.node(1, 0, 0, 0).node(2, 2, 0, 0).node(3, 1, 0, 0);
    b.element(1, {1, 2, 3});
    b.dofs = {1, 2, 3, 4, 5, 6};
    ModelSet bs;
    bs.elements[0].records = {{0, Ramp(30, 0)}};
    b.sets.push_back(bs);
    ASSERT_EQ(open(b), 0);
    const std::vector<float> f = read("SFM.EL:1:1");
    ASSERT_EQ(f.size(), 24u);
    EXPECT_EQ(f[0], 0.f);
    EXPECT_EQ(f[2], -2.f);
    EXPECT_EQ(f[16], 13.f); // the far end in the kit's last position
    EXPECT_EQ(f[18], -15.f);
    EXPECT_EQ(f[8], 6.5f);
    EXPECT_EQ(f[10], -8.5f);

    // Nodal forces of 8 nodes and 3 DOFs fill the brick's nodes; a record of another length
    // is passed over.
    for (int extra : {0, 1}) {
        ModelFile m = Brick();
        ModelSet s;
        s.elements[0].records = {{1, Ramp(24 + extra)}};
        m.sets.push_back(s);
        ASSERT_EQ(open(m), 0);
        const std::vector<float> v = read("EN_FORC.EL:1:1");
        EXPECT_EQ(v[0], extra ? 0.f : 1.f);
        EXPECT_EQ(v[23], extra ? 0.f : 24.f);
    }

    // SHELL63 temperatures: its second surface from the record's start.
    ModelFile sh;
    sh.type(1, 63);
    sh.lastType().word93 = 4;
    for (int k = 0; k < 4; ++k)
        sh.node(k + 1, k & 1, k >> 1, 0);
    sh.element(1, {1, 2, 4, 3});
    ModelSet ss;
    ss.elements[0].records = {{16, Ramp(8)}};
    sh.sets.push_back(ss);
    ASSERT_EQ(open(sh), 0);
    EXPECT_EQ(read("TEMP.EL:1:1"), (std::vector<float>{5, 6, 7, 8, 1, 2, 3, 4}));
}

// Failures of the walk end the open with the datasets so far; failures of a read keep the
// fill and are said once.
TEST_F(AnsysResultTest, FailuresOfTheWalkAndOfReads)
{
    ModelFile m = Brick();
    ModelSet s;
    s.solution = Ramp(24);
    s.boundary = true;
    s.dofLabels = {"UX", "UY", "UZ"};
    s.elements[0].records = {{2, Ramp(88)}};
    m.sets.push_back(s);
    m.sets.push_back(s);
    m.sets.push_back(s);
    const std::string good = m.build();
    const auto& w = m.written;
    auto failing = [&](std::int64_t record, int word, int value, int code, const char* text) {
        std::string bytes = good;
        PatchWord(bytes, record, word, value);
        EXPECT_EQ(openBytes(bytes), code);
        expectReport("vdm_ANSLib_OpenRST", code, text);
        return results();
    };
    // The second set's header out of the file; the boundary header; the DOF labels; an
    // element's pointer table.
    const std::int64_t size = static_cast<std::int64_t>(good.size() / 4);
    std::int64_t setTable = 0;
    {
        const std::vector<std::int32_t> results = RecordInts(good, 103);
        setTable = results[10];
    }
    EXPECT_EQ(failing(setTable, 1, static_cast<int>(size + 50), SYS_ERROR_FORMAT, "Solution header").size(), 2u);
    // A set far beyond the file (a negative high word): the sets' spacing is still compared.
    const int maxsets = RecordInts(good, 103)[3];
    EXPECT_EQ(failing(setTable, maxsets + 2, -134217728, SYS_ERROR_FORMAT, "Solution header").size(), 4u);
    EXPECT_EQ(failing(w[0].at("set"), 110, static_cast<int>(size), SYS_ERROR_FILE, "Premature EOF").size(), 1u);
    EXPECT_EQ(failing(w[0].at("set"), 102, static_cast<int>(size), SYS_ERROR_FILE, "Position improper").size(), 0u);
    EXPECT_EQ(failing(w[0].at("index"), 0, static_cast<int>(size), SYS_ERROR_FILE, "Premature EOF").size(), 1u);

    // A solution record that runs past the file: the read leaves the fill and warns once.
    std::string bytes = good;
    PatchWord(bytes, w[1].at("solution"), -2, static_cast<int>(size));
    ASSERT_EQ(openBytes(bytes), 0);
    const int i = index("D.N:1:2");
    std::vector<float> values(48, -1.f);
    vdm_DataFunReadDataset(m_df, i, values.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(values[0], 0.f);
    expectReport("vdm_ANSLib_ReadResult", 0,
                 ("Records of the dataset could not be read, their values are left out, idst= " + std::to_string(i))
                     .c_str());
    EXPECT_EQ(read("D.N:1:1")[1], 2.f);
    // A stress record cut short: the values it lacks keep the fill.
    bytes = good;
    PatchWord(bytes, w[0].at("element 0 slot 2"), -2, 20);
    ASSERT_EQ(openBytes(bytes), 0);
    const std::vector<float> v = read("S.EL:1:1", false);
    clearReports();
    ASSERT_EQ(v.size(), 48u);
    EXPECT_EQ(v[0], 1.f);
}

// Links carry the axial value of their stress record at both ends; selected elements are
// packed in file order, sectioned ones by their section words; complex element datasets
// interleave the real and the imaginary set's values; integration-point strains are totals.
TEST_F(AnsysResultTest, ElementReadsBeyondTheSolids)
{
    ModelFile link;
    link.type(1, 180);
    link.lastType().word93 = 2;
    link.node(1, 0, 0, 0).node(2, 1, 0, 0).node(3, 2, 0, 0);
    link.element(1, {1, 2});
    link.element(1, {2, 3});
    ModelSet s;
    s.elements[0].records = {{2, {-600.0, -600.0}}};
    s.elements[1].records = {{2, {-100.0, -90.0}}};
    link.sets.push_back(s);
    ASSERT_EQ(open(link), 0);
    const std::vector<float> v = read("S.EL:1:1");
    ASSERT_EQ(v.size(), 24u);
    EXPECT_EQ(v[0], -600.f);
    EXPECT_EQ(v[6], -600.f);
    EXPECT_EQ(v[12], -100.f);
    EXPECT_EQ(v[18], -100.f);
    EXPECT_EQ(v[1], 0.f);
    // The second element alone: its values first, the first element's offset -1.
    std::vector<float> values(24, -1.f);
    std::int64_t offsets[3] = {9, 9, 9};
    const int cols[2] = {1, 2};
    vdm_DataFunReadDatasetCols(m_df, index("S.EL:1:1"), 1, cols + 1, values.data(), offsets);
    EXPECT_EQ(offsets[0], 0);
    EXPECT_EQ(offsets[1], 12);
    EXPECT_EQ(values[6], -100.f);
    vdm_DataFunReadDatasetCols(m_df, index("S.EL:1:1"), 2, cols, values.data(), offsets);
    EXPECT_EQ(offsets[0], 0);
    EXPECT_EQ(offsets[1], 12);
    EXPECT_EQ(offsets[2], 24);

    // Shells of two sections: the section words of a selection, and the sectioned values of
    // one element.
    ModelFile m;
    m.type(1, 181);
    m.lastType().word93 = 4;
    m.reducedStress = 1;
    for (int k = 0; k < 6; ++k)
        m.node(k + 1, k % 3, k / 3, 0);
    m.element(1, {1, 2, 5, 4});
    m.element(1, {2, 3, 6, 5});
    m.last().section = 3;
    ModelSet sh;
    sh.elements[0].records = {{2, Ramp(48, 0)}};
    sh.elements[1].records = {{2, Ramp(48, 100)}};
    m.sets.push_back(sh);
    ASSERT_EQ(open(m), 0);
    EXPECT_EQ(attribute("S.EL:1:1", "Link.Section"), "ELEM.SECT.E:1");
    const int sect = index("ELEM.SECT.E:1");
    ASSERT_GE(sect, 0);
    int words[2] = {0, 0};
    std::int64_t wordoffsets[2] = {9, 9};
    const int second[1] = {2};
    vdm_DataFunReadDatasetCols(m_df, sect, 1, second, words, wordoffsets);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(words[0], (2 << 24) | 2);
    EXPECT_EQ(wordoffsets[1], 1);
    std::vector<float> shell(96, -1.f);
    std::int64_t shelloffsets[2] = {9, 9};
    vdm_DataFunReadDatasetCols(m_df, index("S.EL:1:1"), 1, second, shell.data(), shelloffsets);
    EXPECT_EQ(shelloffsets[0], 0);
    EXPECT_EQ(shelloffsets[1], 48);
    EXPECT_EQ(shell[0], 100.f); // section id 3: the record's order
    EXPECT_EQ(shell[24], 124.f);
    EXPECT_EQ(read("S.EL:1:1")[0], 24.f); // section id 0: pairs swapped

    // A complex pair of stress sets read as one dataset; integration-point strains.
    ModelFile c = Brick();
    c.analysis = 3;
    c.complexFlag = 1;
    for (int k = 0; k < 2; ++k) {
        ModelSet p;
        p.complexKey = k;
        p.extrapolate = 0;
        p.principal = 1;
        p.elements[0].records = {{2, Ramp(88, 1000 * k)}, {5, Ramp(56, 1)}, {6, Ramp(56, 100)}};
        c.sets.push_back(p);
    }
    ASSERT_EQ(open(c, VDM_ANSLIB_OPT_COMPLEX), 0);
    const std::vector<float> z = read("S.[EIP].EL:1:1");
    ASSERT_EQ(z.size(), 96u);
    EXPECT_EQ(z[0], 0.f);
    EXPECT_EQ(z[1], 1000.f);
    EXPECT_EQ(z[2], 1.f);
    EXPECT_EQ(z[13], 1011.f); // node 2, x, imaginary
    const std::vector<float> total = read("E.[EIP].EL:1:1");
    const std::vector<float> elastic = read("E.[ELAST,EIP].EL:1:1");
    const std::vector<float> plastic = read("E.[PLAST,EIP].EL:1:1");
    EXPECT_EQ(total[0], elastic[0] + plastic[0]);
    EXPECT_EQ(total[0], 101.f);
}

// The explicit shell's record (its first and last group of six values at the corners) read as
// a complex pair: the real and the imaginary set each in their own place.
TEST_F(AnsysResultTest, ExplicitShellsInComplexPairs)
{
    ModelFile c;
    c.analysis = 3;
    c.complexFlag = 1;
    c.type(1, 163);
    c.lastType().word93 = 4;
    for (int k = 0; k < 4; ++k)
        c.node(k + 1, k & 1, k >> 1, 0);
    c.element(1, {1, 2, 4, 3});
    for (int k = 0; k < 2; ++k) {
        ModelSet p;
        p.complexKey = k;
        p.elements[0].records = {{2, Ramp(18, 1000 * k)}};
        c.sets.push_back(p);
    }
    ASSERT_EQ(open(c, VDM_ANSLIB_OPT_COMPLEX), 0);
    const std::vector<std::string> names = results();
    ASSERT_FALSE(names.empty());
    const std::vector<float> z = read(names[0]);
    ASSERT_GE(z.size(), 96u);
    // Corner 0, component 0: the real and the imaginary value side by side; corner 1 the
    // same first group; the corners of the second half the last group of six.
    EXPECT_EQ(z[0], 0.f);
    EXPECT_EQ(z[1], 1000.f);
    EXPECT_EQ(z[2], 1.f);
    EXPECT_EQ(z[3], 1001.f);
    EXPECT_EQ(z[12], 0.f);
    EXPECT_EQ(z[13], 1000.f);
    EXPECT_EQ(z[48], 12.f);
    EXPECT_EQ(z[49], 1012.f);
}

// Memory running out anywhere in the walk or in a read ends the operation without a leak.
TEST_F(AnsysResultTest, OutOfMemory)
{
    ModelFile m = Brick();
    m.type(2, 181);
    m.lastType().word93 = 4;
    m.reducedStress = 1;
    m.element(2, {1, 2, 4, 3});
    m.dofs = {1, 2, 3, 20};
    ModelSet s;
    s.solution = Ramp(32);
    s.reactionIndex = {1, 5};
    s.reactions = {1.0, 2.0};
    s.constraints = {{1, 1, 0.0}};
    s.forces = {{2, 1, 3.0}, {2, 20, 4.0}};
    s.elements[0].records = {{2, Ramp(88)}, {1, Ramp(24)}, {5, Ramp(56)}, {6, Ramp(56)}, {9, {1.0, 2.0, 3.0}}};
    s.elements[1].records = {{2, Ramp(48)}, {16, Ramp(8)}};
    m.sets.push_back(s);
    const std::string path = write("memory.rst", m.build());
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vdm_ANSLib* lib = vdm_ANSLibBegin();
        vdm_DataFun* df = vdm_DataFunBegin();
        if (lib && df) {
            vdm_ANSLibDataFun(lib, df);
            vdm_DataFunOpen(df, 0, path.c_str(), VDM_ANSLIB_RST);
            int n = 0;
            vdm_LibraryGetNumDataset(lib->library, &n);
            std::vector<double> buffer(4096);
            for (int i = 0; i < n; ++i) {
                vdm_DataFunReadDataset(df, i, buffer.data());
                const int cols[1] = {2};
                std::int64_t offsets[2];
                vdm_DataFunReadDatasetCols(df, i, 1, cols, buffer.data(), offsets);
            }
            vdm_DataFunClose(df);
        }
        vdm_DataFunEnd(df);
        vdm_ANSLibEnd(lib);
    }));
    clearReports();
}

// The DOF-label record renames the DOFs of its set and of the sets after it: a file whose
// first DOF is relabelled "TEMP" gives temperatures from that set on.
TEST_F(AnsysResultTest, DofLabelsRenameTheDofsFromTheirSetOn)
{
    ModelFile m = Brick();
    m.dofs = {20};
    for (int k = 0; k < 3; ++k) {
        ModelSet s;
        s.solution = Ramp(8, 10.0 * k);
        if (k == 1)
            s.dofLabels = {"VOLT"};
        m.sets.push_back(s);
    }
    ASSERT_EQ(open(m), 0);
    expectNoReport();
    EXPECT_EQ(results(), (std::vector<std::string>{"TEMP.N:1:1", "VOLT.N:1:2", "VOLT.N:1:3"}));
    EXPECT_EQ(read("VOLT.N:1:3"), (std::vector<float>{20, 21, 22, 23, 24, 25, 26, 27}));
}

// The step renumbering of the interface object: mode 0 adds the two offsets (none by
// default), mode 1 moves the first set to the given step and substep and the others with
// it, mode 2 gives every set the given ones.
TEST_F(AnsysResultTest, StepRenumbering)
{
    ModelFile m = Brick();
    const int steps[3] = {1, 1, 2};
    for (int step : steps) {
        ModelSet s;
        s.step = step;
        s.solution = Ramp(24);
        m.sets.push_back(s);
    }
    const struct
    {
        int mode, step, substep;
        std::vector<std::string> names;
    } cases[] = {{0, 0, 0, {"D.N:1:1", "D.N:1:2", "D.N:2:1"}},
                 {0, 3, 5, {"D.N:4:6", "D.N:4:7", "D.N:5:6"}},
                 {1, 3, 5, {"D.N:3:5", "D.N:3:6", "D.N:4:5"}},
                 {2, 3, 5, {"D.N:3:5", "D.N:3:5", "D.N:3:5"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        vdm_DataFunSetParams(m_df, c.mode, c.step, c.substep, 0);
        ASSERT_EQ(open(m), 0);
        EXPECT_EQ(results(), c.names);
    }
    vdm_DataFunSetParams(m_df, 0, 0, 0, 0);
}

// Element rotations of a set link the vector and tensor datasets to the rotation dataset;
// the rotation dataset itself, the scalar strains and the energies carry no link.
TEST_F(AnsysResultTest, ElementRotationsAreLinked)
{
    ModelFile m = Brick();
    ModelSet s;
    s.elements[0].records = {{2, Ramp(88)}, {5, Ramp(56)}, {9, {30.0, 0.0, 0.0}}, {3, Ramp(11)}};
    m.sets.push_back(s);
    ASSERT_EQ(open(m), 0);
    EXPECT_EQ(results()[0], "ROT_ANG.EL:1:1");
    EXPECT_EQ(attribute("S.EL:1:1", "Link.RotAng"), "ROT_ANG.EL:1:1");
    EXPECT_EQ(attribute("E.EL:1:1", "Link.RotAng"), "ROT_ANG.EL:1:1");
    EXPECT_EQ(attribute("ROT_ANG.EL:1:1", "Link.RotAng"), "");
    EXPECT_EQ(attribute("VOLUME.E:1:1", "Link.RotAng"), "");
    // One triple for every corner of the brick: a turn of 30 degrees about one axis.
    const std::vector<float> r = read("ROT_ANG.EL:1:1");
    ASSERT_EQ(r.size(), 24u);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(std::fabs(r[static_cast<std::size_t>(3 * k)]) + std::fabs(r[static_cast<std::size_t>(3 * k + 1)]) +
                        std::fabs(r[static_cast<std::size_t>(3 * k + 2)]),
                    30.0, 1e-3);
    }
    // A set whose rotation record holds zeros has no rotations.
    ModelFile z = Brick();
    ModelSet zs;
    zs.elements[0].records = {{2, Ramp(88)}, {9, {0.0, 0.0, 0.0}}};
    z.sets.push_back(zs);
    ASSERT_EQ(open(z), 0);
    EXPECT_EQ(results(), (std::vector<std::string>{"ROT_ANG.EL:1:1", "S.EL:1:1"}));
    EXPECT_EQ(attribute("S.EL:1:1", "Link.RotAng"), "");
}

// Contact elements: from release 14.5 on the contact record ("ECT") gives pressure, status,
// penetration and gap at the element's corners (every tenth value); before it, the
// miscellaneous records give them per element.
TEST_F(AnsysResultTest, ContactResultsByRelease)
{
    for (const char* release : {"19.2", "14.0"}) {
        SCOPED_TRACE(release);
        ModelFile m(release);
        m.type(1, 185);
        m.lastType().word93 = 8;
        m.type(2, 174);
        m.lastType().word93 = 4;
        for (int k = 0; k < 16; ++k)
            m.node(k + 1, k, k % 3, k % 5);
        m.element(1, {1, 2, 3, 4, 5, 6, 7, 8});
        m.element(2, {9, 10, 11, 12, 13, 14, 15, 16});
        ModelSet s;
        s.elements[1].records = {{20, Ramp(40, 0)}, {0, Ramp(16, 100)}, {12, Ramp(48, 200)}};
        m.sets.push_back(s);
        ASSERT_EQ(open(m), 0);
        expectNoReport();
        const bool ect = std::string(release) == "19.2";
        const std::vector<std::string> expected =
            ect ? std::vector<std::string>{"PRES.[CONTACT].EL:1:1", "TRAC.[CONTACT].EL:1:1", "STAT.[CONTACT].EL:1:1",
                                           "PENE_CONTACT.EL:1:1", "GAP.[CONTACT].EL:1:1", "FORCE.[CONTACT].E:1:1",
                                           "DISP_CONTACT.EL:1:1"}
                : std::vector<std::string>{"PRES.[CONTACT].E:1:1", "TRAC.[CONTACT].EL:1:1", "STAT.[CONTACT].E:1:1",
                                           "PENE_CONTACT.EL:1:1", "FORCE.[CONTACT].E:1:1", "DISP_CONTACT.EL:1:1"};
        EXPECT_EQ(results(), expected);
        if (ect) {
            // The second element's corners: pressure at values 2, 12, 22, 32 of its record;
            // the brick has no contact record and keeps zeros.
            const std::vector<float> p = read("PRES.[CONTACT].EL:1:1");
            ASSERT_EQ(p.size(), 16u);
            EXPECT_EQ(p[0], 0.f);
            EXPECT_EQ((std::vector<float>(p.begin() + 8, p.begin() + 12)), (std::vector<float>{2, 12, 22, 32}));
            const std::vector<float> gap = read("GAP.[CONTACT].EL:1:1");
            EXPECT_EQ(gap[9], 16.f);
        } else {
            // Routine 174: pressure value 12 of the summable record, status value 40 of the
            // other one.
            EXPECT_EQ(read("PRES.[CONTACT].E:1:1"), (std::vector<float>{0, 112}));
            EXPECT_EQ(read("STAT.[CONTACT].E:1:1"), (std::vector<float>{0, 240}));
        }
    }
}

// Current densities and heat generation take the first values of their records; a negative
// pointer gives zeros even with the undefined-value mode, no pointer the undefined marker.
TEST_F(AnsysResultTest, FirstValuesOfTheirRecords)
{
    ModelFile m = Brick();
    m.element(1, {1, 2, 4, 3, 5, 6, 8, 7});
    m.element(1, {1, 2, 4, 3, 5, 6, 8, 7});
    ModelSet s;
    s.elements[0].records = {{13, {1.0, 2.0, 3.0, 4.0}}, {15, {5.0, 6.0}}};
    s.elements[1].pointers = {{13, -1}, {15, -1}};
    m.sets.push_back(s);
    ASSERT_EQ(open(m, 0, 1), 0);
    EXPECT_EQ(results(), (std::vector<std::string>{"J_DENSITY.E:1:1", "HEAT.E:1:1"}));
    const std::vector<float> j = read("J_DENSITY.E:1:1");
    ASSERT_EQ(j.size(), 9u);
    EXPECT_EQ((std::vector<float>(j.begin(), j.begin() + 6)), (std::vector<float>{1, 2, 3, 0, 0, 0}));
    EXPECT_TRUE(std::isnan(j[6])); // the third element: no pointer, the undefined marker
    const std::vector<float> h = read("HEAT.E:1:1");
    EXPECT_EQ(h[0], 5.f);
    EXPECT_EQ(h[1], 0.f);
    EXPECT_TRUE(std::isnan(h[2]));
}

// The result sets of the real files: their datasets by the records each set holds, the
// state values of the record after each solution header, and a first value of the nodal
// solution.
TEST_F(AnsysResultTest, RealResultFiles)
{
    const std::string dir = std::string(QUENDOR_TESTDATA_DIR) + "/ansys/";
    struct Case
    {
        const char* name;
        std::size_t sets;
        const char* key;
        std::vector<std::string> first; // the datasets of the first set
    };
    const std::vector<Case> cases = {
        {"file.rst", 6, "Frequency",
         {"D.N", "ROT_ANG.EL", "S.EL", "E.EL", "E.[THERMAL].EL", "E.[EQUIV,THERMAL].EL", "TEMP.EL", "EN_FORC.EL",
          "VOLUME.E", "SE.E", "KE.E"}},
        {"vm1.rst", 1, "Time",
         {"D.N", "R.N", "XF.N", "S.EL", "E.EL", "TEMP.EL", "EN_FORC.EL", "VOLUME.E", "SE.E", "KE.E"}},
        {"shell181_2021R1.rst", 1, "Time",
         {"D.N", "R.N", "ROT_ANG.EL", "S.EL", "E.EL", "TEMP.EL", "VOLUME.E", "SE.E", "KE.E"}},
        {"beam44.rst", 1, "Time",
         {"D.N", "R.N", "XF.N", "S.EL", "E.EL", "E.[THERMAL].EL", "E.[EQUIV,THERMAL].EL", "TEMP.EL", "SFM.EL",
          "EN_FORC.EL", "VOLUME.E", "SE.E", "KE.E"}},
        {"file.rth", 1, "Time",
         {"TEMP.N", "R_HEAT_FLOW.N", "EN_FLUX.EL", "TEMP_GRAD.EL", "HEAT_FLUX.EL", "VOLUME.E", "TE.E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = ReadFile(dir + c.name);
        if (bytes.empty())
            GTEST_SKIP() << "no test data";
        ASSERT_EQ(openBytes(bytes, 0, 0, c.name), 0);
        expectNoReport();
        // The results header follows the file header; its word 10 is the set table, of word 3
        // low words and then as many high words.
        const std::vector<std::int32_t> header = RecordInts(bytes, 103);
        const int maxsets = header[3];
        ASSERT_EQ(header[8], static_cast<int>(c.sets));
        const std::vector<std::int32_t> table = RecordInts(bytes, header[10]);
        std::vector<std::string> names;
        for (const std::string& n : results())
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ":1:1") == 0)
                names.push_back(n.substr(0, n.size() - 4));
        EXPECT_EQ(names, c.first);
        for (std::size_t s = 0; s < c.sets; ++s) {
            const std::int64_t set = static_cast<std::uint32_t>(table[s]) |
                                     static_cast<std::int64_t>(table[static_cast<std::size_t>(maxsets) + s]) << 32;
            const std::vector<std::int32_t> solution = RecordInts(bytes, set);
            const std::int64_t after = set + anstest::WordAt(bytes, 4 * set) + 3;
            const float value = static_cast<float>(RecordDoubles(bytes, after).at(0));
            const std::string nodal =
                c.first[0] + ":" + std::to_string(solution[4]) + ":" + std::to_string(s + 1);
            ASSERT_GE(index(nodal), 0) << nodal;
            char text[64];
            std::snprintf(text, sizeof text, "%g", value);
            EXPECT_EQ(attribute(nodal, c.key), text);
            // The first solution node's first DOF.
            const std::int64_t nsl = static_cast<std::uint32_t>(solution[104]) | static_cast<std::int64_t>(solution[105]) << 32;
            const std::vector<double> values = RecordDoubles(bytes, set + nsl);
            const std::vector<std::int32_t> nodes = RecordInts(bytes, header[14]);
            int node = 0;
            vis_IdTranIndex(m_lib->nodeids, nodes.at(0), &node);
            ASSERT_GT(node, 0);
            const std::vector<float> u = read(nodal);
            const int rows = static_cast<int>(u.size()) / m_lib->numnodes;
            EXPECT_FLOAT_EQ(u[static_cast<std::size_t>((node - 1) * rows)], static_cast<float>(values.at(0)));
        }
    }
}

} // namespace

} // namespace ansys_result_test
