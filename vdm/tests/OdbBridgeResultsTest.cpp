// The result directory of an output database: steps, frames and field outputs as result
// datasets with their variable records, and the history outputs of each step as history
// datasets whose values read back through the library.
#include "vdm/tests/OdbBridgeFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_List.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "vdm/vdmodb.h"
#include "vdm/vdmodbResults.h"
#include "vdm/vdmodbTables.h"

namespace odb_bridge_results_test {

namespace {

// Two hexahedra of one instance (nodes 1..12, elements 1 and 2).
const char* const kMesh = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
database title="Results" version="Abaqus/Standard release 2024"
instance "PART-1"
nodes 12
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 0 0 1
6 1 0 1
7 1 1 1
8 0 1 1
9 2 0 0
10 2 1 0
11 2 0 1
12 2 1 1
elements 2 type=C3D8 geometry=16 nodes=8
1 1 2 3 4 5 6 7 8
2 2 9 10 3 6 11 12 7
)FIXTURE";

// A nodal block over every node of the instance.
std::string AllNodes(const char* field, const char* type, int width, double scale)
{
    std::ostringstream out;
    out << "field \"" << field << "\" type=" << type << " description=\"" << field << " output\"\n"
        << "location position=NODAL\n"
        << "block position=NODAL instance=\"PART-1\" values=12 width=" << width << "\nnode-labels";
    for (int n = 1; n <= 12; ++n)
        out << " " << n;
    out << "\ndata";
    for (int n = 1; n <= 12; ++n)
        for (int c = 0; c < width; ++c)
            out << " " << scale * n + c;
    out << "\n";
    return out.str();
}

// A scalar at the centroid of the listed elements.
std::string Centroid(const char* field, const std::vector<int>& elements)
{
    std::ostringstream out;
    out << "field \"" << field << "\" type=SCALAR\nlocation position=CENTROID\n"
        << "block position=CENTROID instance=\"PART-1\" values=" << elements.size()
        << " width=1 elements=" << elements.size() << "\nelement-labels";
    for (int e : elements)
        out << " " << e;
    out << "\ndata";
    for (std::size_t i = 0; i < elements.size(); ++i)
        out << " " << i + 1;
    out << "\n";
    return out.str();
}

// Element-nodal values of element 1.
std::string ElementNodal(const char* field, const char* type, int width)
{
    std::ostringstream out;
    out << "field \"" << field << "\" type=" << type << "\nlocation position=ELEMENT_NODAL\n"
        << "block position=ELEMENT_NODAL instance=\"PART-1\" values=8 width=" << width
        << " elements=1\nelement-labels 1 1 1 1 1 1 1 1\nnode-labels 1 2 3 4 5 6 7 8\ndata";
    for (int v = 0; v < 8 * width; ++v)
        out << " " << v;
    out << "\n";
    return out.str();
}

} // namespace

class OdbBridgeResults : public OdbBridgeTest
{
protected:
    vdm_Dataset* dataset(const std::string& name) const
    {
        const int i = datasetIndex(name);
        vdm_Dataset* d = nullptr;
        if (i >= 0)
            vdm_LibraryGetDataset(m_lib->library, i, &d);
        return d;
    }
    // Length, rows and entities of the dataset of the name ({-1} when there is none).
    std::vector<long long> sizes(const std::string& name) const
    {
        vdm_Dataset* d = dataset(name);
        if (!d)
            return {-1};
        char text[256];
        std::int64_t length = 0;
        int rows = 0, entities = 0, type = 0;
        vdm_DatasetInq(d, text, &length, &rows, &entities, &type);
        return {length, rows, entities, type};
    }
    std::map<std::string, std::string> atts(const std::string& name) const
    {
        vdm_Dataset* d = dataset(name);
        return d ? KitDatasetAttributes(d) : std::map<std::string, std::string>{};
    }
    vdm_ABAVar* var(const std::string& name) const
    {
        void* pointer = nullptr;
        if (vdm_Dataset* d = dataset(name))
            vdm_DatasetGetUserPtr(d, &pointer);
        return static_cast<vdm_ABAVar*>(pointer);
    }
    std::vector<std::string> varNames(const std::string& name) const
    {
        std::vector<std::string> out;
        vdm_ABAVar* v = var(name);
        if (!v)
            return out;
        for (int i = 1; i <= v->numnames; ++i) {
            char text[256];
            int a = 0, b = 0, c = 0;
            vdm_ABAVarGetName(v, i, text, &a, &b, &c);
            out.push_back(std::string(text) + "/" + std::to_string(a) + "/" + std::to_string(b) + "/" +
                          std::to_string(c));
        }
        return out;
    }
    // The names of the directory from the first result, index, step-index or solution dataset
    // on, in order.
    std::vector<std::string> results() const
    {
        std::vector<std::string> out;
        for (const std::string& name : datasetNames()) {
            if (out.empty() && name.rfind("INDX.", 0) != 0 && name.rfind("HIST.", 0) != 0 &&
                name.rfind("SOLN.", 0) != 0 && !var(name))
                continue;
            out.push_back(name);
        }
        return out;
    }
    std::string dump() const
    {
        std::ostringstream out;
        for (const std::string& name : datasetNames()) {
            const std::vector<long long> s = sizes(name);
            out << name << " [" << s[0] << "," << s[1] << "," << s[2] << "," << s[3] << "]";
            for (const auto& a : atts(name))
                out << " " << a.first << "=" << a.second;
            if (vdm_ABAVar* v = var(name)) {
                out << " var(" << v->i1 << "," << v->index << "," << v->i4 << "," << v->i5 << "," << v->i6 << ","
                    << v->i7 << ")";
                for (const std::string& n : varNames(name))
                    out << " " << n;
            }
            out << "\n";
        }
        return out.str();
    }
    std::vector<float> floats(const std::string& name)
    {
        const int i = datasetIndex(name);
        EXPECT_GE(i, 0) << name;
        if (i < 0)
            return {};
        const std::vector<long long> s = sizes(name);
        const std::size_t n = static_cast<std::size_t>(s[0]) * (s[3] == 6 ? 2 : 1);
        std::vector<float> values(n + 1, -7.0f);
        vdm_DataFunReadDataset(m_df, i, values.data());
        EXPECT_EQ(vdm_DataFunError(m_df), 0) << name << "\n" << reportTexts();
        values.resize(n);
        return values;
    }
    std::vector<int> ints(const std::string& name)
    {
        const int i = datasetIndex(name);
        EXPECT_GE(i, 0) << name;
        if (i < 0)
            return {};
        const std::vector<long long> s = sizes(name);
        std::vector<int> values(static_cast<std::size_t>(s[0]) + 1, -7);
        vdm_DataFunReadDataset(m_df, i, values.data());
        EXPECT_EQ(vdm_DataFunError(m_df), 0) << name << "\n" << reportTexts();
        values.resize(static_cast<std::size_t>(s[0]));
        return values;
    }
};

namespace {

// Step 1 (static): an initial frame and a frame with joined, filtered, partial, unknown and
// skipped field outputs; history at two nodes (one axis longer), a node the part lacks, the
// whole model and an integration point. Step 2 (frequency): a mode and a node history.
std::string ResultsFixture()
{
    return std::string(kMesh) +
           "step \"Step-1\" procedure=\"*STATIC\" description=\"Loading\"\n"
           "frame description=\"Increment 0\" increment=0\n" +
           AllNodes("U", "VECTOR", 3, 0.0) + "frame description=\"Increment 1: Step Time = 0.5\" value=0.5\n" +
           AllNodes("U", "VECTOR", 3, 1.0) + AllNodes("UR", "VECTOR", 3, 10.0) + Centroid("SF", {2}) +
           Centroid("my var.1", {1, 2}) + Centroid("SDV12", {1}) + Centroid("XX Extrap. y", {1}) +
           ElementNodal("NFORC1", "SCALAR", 1) + ElementNodal("NFORC2", "SCALAR", 1) +
           ElementNodal("S_OUTPUT", "TENSOR_3D_FULL", 6) +
           "history-region \"Node PART-1.1\" position=NODAL instance=\"PART-1\" node=1\n"
           "history-output \"U1\" description=\"U1 at 1\" points=3 0 0 0.5 1 1 2\n"
           "history-output \"U2\" points=3 0 0 0.5 3 1 4\n"
           "history-region \"Node PART-1.2\" position=NODAL instance=\"PART-1\" node=2\n"
           "history-output \"U2\" points=3 0 0 0.5 5 1 6\n"
           "history-output \"U3\" points=4 0 0 0.25 7 0.5 8 1 9\n"
           "history-region \"Node PART-1.99\" position=NODAL instance=\"PART-1\" node=99\n"
           "history-output \"U1\" points=3 0 0 0.5 1 1 2\n"
           "history-region \"Assembly\" position=WHOLE_MODEL\n"
           "history-output \"ALLKE\" points=3 0 0 0.5 10 1 20\n"
           "history-output \"EMPTY\" points=0\n"
           "history-region \"Element PART-1.1 Int Point 3 Section Point 5\" position=INTEGRATION_POINT "
           "instance=\"PART-1\" element=1 integration-point=3 section-point=5\n"
           "history-output \"S11\" points=3 0 0 0.5 11 1 12\n"
           "step \"Step-2\" procedure=\"*FREQUENCY\" domain=FREQUENCY\n"
           "frame description=\"Mode 1: Value = 4 Freq = 2\" value=2 increment=1\n" +
           AllNodes("U", "VECTOR", 3, 1.0) +
           "history-region \"Node PART-1.1\" position=NODAL instance=\"PART-1\" node=1\n"
           "history-output \"U1\" points=2 1 5 2 6\n";
}

// A steady-state dynamics step with a complex field output and a complex history output.
std::string ComplexFixture()
{
    return std::string(kMesh) + "step \"Step-1\" procedure=\"*STEADY STATE DYNAMICS\"\n"
                                "frame value=5 increment=1\n"
                                "field \"U\" type=VECTOR complex=yes\nlocation position=NODAL\n"
                                "block position=NODAL instance=\"PART-1\" values=1 width=3\nnode-labels 3\n"
                                "data 1 2 3\nconjugate-data 4 5 6\n"
                                "history-region \"Node PART-1.3\" position=NODAL instance=\"PART-1\" node=3\n"
                                "history-output \"U2\" points=2 conjugate=yes 1 10 2 20 1 -10 2 -20\n";
}

// A step of ten frames, each with the same outputs.
std::string TemplateFixture()
{
    std::string fixture = std::string(kMesh) + "step \"Step-1\" procedure=\"*STATIC\"\n";
    for (int f = 0; f < 10; ++f) {
        fixture += "frame description=\"Increment " + std::to_string(f + 1) + "\" increment=" + std::to_string(f + 1) +
                   " value=" + std::to_string(f + 1) + "\n" + AllNodes("U", "VECTOR", 3, 1.0) +
                   ElementNodal("NFORC1", "SCALAR", 1) + ElementNodal("NFORC2", "SCALAR", 1);
    }
    return fixture;
}

// A shell of composite layers whose output holds section points 1, 2 and 4.
std::string LayerFixture()
{
    return R"FIXTURE(QUENDOR-ODB-FIXTURE 1
section-category "layers" "S4R"
section-point 1 "SNEG, Layer = 1"
section-point 2 "SPOS, Layer = 1"
section-point 3 "SNEG, Layer = 2"
section-point 4 "SPOS, Layer = 2"
instance "PART-1"
nodes 4
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
elements 1 type=S4R geometry=11 nodes=4 category="layers"
1 1 2 3 4
step "Step-1" procedure="*STATIC"
frame value=1 increment=1
field "SDV1" type=SCALAR
location position=CENTROID
section-point 1 "SNEG, Layer = 1"
section-point 2 "SPOS, Layer = 1"
section-point 4 "SPOS, Layer = 2"
block position=CENTROID instance="PART-1" values=1 width=1 elements=1 section-point=4
element-labels 1
data 1
block position=CENTROID instance="PART-1" values=1 width=1 elements=1 section-point=2
element-labels 1
data 2
block position=CENTROID instance="PART-1" values=1 width=1 elements=1 section-point=1
element-labels 1
data 3
)FIXTURE";
}

} // namespace

// Field outputs of a frame: "U" and "UR" in one dataset, "NFORC1" and "NFORC2" in one, "S_OUTPUT"
// filtered, "SF" not taken for "S", unknown names by the default rule, "Extrap. " names left
// out; datasets over some elements with their index datasets, shared where the elements agree.
TEST_F(OdbBridgeResults, FieldOutputsBecomeResultDatasets)
{
    ASSERT_EQ(open(ResultsFixture()), 0) << reportTexts();
    expectNoReport();
    const std::vector<std::string> expected = {
        "INDX.ELEM.T:1", "INDX.ELEM.T:2", "HIST.STEP.T:1", "HIST.STEP.T:2", "HIST.STEP.T:3", "SOLN.FLAG.T",
        "SOLN.INT.T", "SOLN.T", "SOLN.TYPE.T", "SOLN.ID.T", "D.N:1:1", "SFM.E:1:1", "UNKNOWN.[my_var_1].E:1:1",
        "SDV.[SDV12].E:1:1", "EN_FORC.EL:1:1", "S.[Filtered].EL:1:1", "HIST.TIME.T:1", "HIST.TIME.T:1:1",
        "HIST.NODE.T:3", "HIST.D.N:1:1", "HIST.NODE.T:4", "HIST.D.N:1", "HIST.S.[IntPnt=3,Section=5].E:1",
        "HIST.KE.MOD:1", "D.N:2", "HIST.FREQUENCY.T:2", "HIST.NODE.T:5", "HIST.D.N:2"};
    EXPECT_EQ(results(), expected) << dump();

    // Joined outputs: each name with its first slot, contributed values and combine mode.
    EXPECT_EQ(varNames("D.N:1:1"), (std::vector<std::string>{"U/1/3/-1", "UR/4/3/-1"}));
    EXPECT_EQ(sizes("D.N:1:1"), (std::vector<long long>{72, 6, 12, 2}));
    EXPECT_EQ(varNames("EN_FORC.EL:1:1"), (std::vector<std::string>{"NFORC1/1/1/0", "NFORC2/2/1/0"}));
    const vdm_ABAVar* u = var("D.N:1:1");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ((std::vector<int>{u->i1, static_cast<int>(u->index), u->i4, u->i5, u->i6, u->i7}),
              (std::vector<int>{1, 1, VDM_ODB_KIND_NODE, 0, 59, 6}));
    std::map<std::string, std::string> a = atts("D.N:1:1");
    EXPECT_EQ(a["DataSource"], "U");
    EXPECT_EQ(a["Title"], "Results");
    EXPECT_EQ(a["Subtitle"], "U output");
    EXPECT_EQ(a["Label"], "Step-1");
    EXPECT_EQ(a["Label1"], "Loading");
    EXPECT_EQ(a["Sublabel"], "Increment 1: Step Time = 0.5");
    EXPECT_EQ(a["Time"], "0.500000");
    EXPECT_EQ(a["StepTime"], "0.500000");
    EXPECT_EQ(a.count("Link.Index"), 0u) << "every node has values";

    // The default rule: the cleaned name (or the "SDV" name) as qualifier, the table's size as
    // row, one value per component.
    EXPECT_EQ(var("UNKNOWN.[my_var_1].E:1:1")->i6, VDM_ODB_NUMVARS);
    EXPECT_EQ(sizes("UNKNOWN.[my_var_1].E:1:1"), (std::vector<long long>{2, 1, 2, 2}));
    EXPECT_EQ(atts("SDV.[SDV12].E:1:1")["DataSource"], "SDV12");
    EXPECT_EQ(atts("S.[Filtered].EL:1:1")["DataSource"], "S_OUTPUT");
    EXPECT_EQ(atts("SFM.E:1:1")["DataSource"], "SF");
    EXPECT_EQ(datasetIndex("S.E:1:1"), -1);

    // Datasets over one element: their lengths count that element only; "SDV12", "NFORC" and
    // "S_OUTPUT" (element 1) share one index dataset, "SF" (element 2) has its own.
    EXPECT_EQ(sizes("SFM.E:1:1")[0], 8);
    EXPECT_EQ(sizes("SDV.[SDV12].E:1:1")[0], 1);
    EXPECT_EQ(sizes("EN_FORC.EL:1:1")[0], 8 * 6);
    EXPECT_EQ(var("EN_FORC.EL:1:1")->link, 48);
    const std::string one = atts("SDV.[SDV12].E:1:1")["Link.Index"];
    EXPECT_EQ(atts("EN_FORC.EL:1:1")["Link.Index"], one);
    EXPECT_EQ(atts("S.[Filtered].EL:1:1")["Link.Index"], one);
    EXPECT_NE(atts("SFM.E:1:1")["Link.Index"], one);
    EXPECT_EQ(ints(one), (std::vector<int>{1}));
    EXPECT_EQ(ints(atts("SFM.E:1:1")["Link.Index"]), (std::vector<int>{2}));
    EXPECT_EQ(atts("UNKNOWN.[my_var_1].E:1:1").count("Link.Index"), 0u);
    EXPECT_EQ(var("S.[Filtered].EL:1:1")->range[0], 2);

    // A frequency step: the frame value is a frequency, the datasets vibration modes.
    a = atts("D.N:2");
    EXPECT_EQ(a["Frequency"], "2.000000");
    EXPECT_EQ(a["Time"], "0.000000");
    EXPECT_EQ(a["Category"], "Vibration");
    close();

    // The initial-frame option lists the frame of increment 0 too.
    ASSERT_EQ(open(ResultsFixture(), VDM_ODB_OPT_INITIALFRAMES), 0) << reportTexts();
    EXPECT_GE(datasetIndex("D.N:1"), 0);
    EXPECT_EQ(atts("D.N:1")["Sublabel"], "Increment 0");
    close();
}

// History outputs: one time dataset per axis of a step, node, element and model records with
// their index, step-index and time datasets, and their values read back.
TEST_F(OdbBridgeResults, HistoryOutputsBecomeHistoryDatasets)
{
    ASSERT_EQ(open(ResultsFixture()), 0) << reportTexts();
    // Nodes 2 and 1 (the node the part lacks is passed over), 3 points of 6 values each.
    EXPECT_EQ(sizes("HIST.D.N:1"), (std::vector<long long>{36, 6, 2, 2}));
    std::map<std::string, std::string> a = atts("HIST.D.N:1");
    EXPECT_EQ(a["Link.Time"], "HIST.TIME.T:1");
    EXPECT_EQ(a["Link.Index"], "HIST.NODE.T:4");
    EXPECT_EQ(a["Contents"], "Displacement");
    EXPECT_EQ(a["Label"], "Step-1");
    EXPECT_EQ(a["Title"], "Results");
    EXPECT_EQ(var("HIST.D.N:1")->i4, VDM_ODB_KIND_NODEHISTORY);
    EXPECT_EQ(ints(a["Link.Step"]), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(floats("HIST.TIME.T:1"), (std::vector<float>{0, 0.5f, 1}));
    // The index lists the nodes in the order of the values.
    EXPECT_EQ(ints("HIST.NODE.T:4"), (std::vector<int>{2, 1}));
    EXPECT_EQ(floats("HIST.D.N:1"), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0,
                                                         0, 0, 0, 0, 0, 0, 1, 3, 0, 0, 0, 0, 2, 4, 0, 0, 0, 0}));

    // "U3" has one point more: a second axis, and its dataset's name ends in ":1". Its index
    // dataset is numbered after the frame's two.
    a = atts("HIST.D.N:1:1");
    EXPECT_EQ(a["Link.Time"], "HIST.TIME.T:1:1");
    EXPECT_EQ(a["Link.Index"], "HIST.NODE.T:3");
    EXPECT_EQ(floats("HIST.TIME.T:1:1"), (std::vector<float>{0, 0.25f, 0.5f, 1}));
    EXPECT_EQ(ints("HIST.NODE.T:3"), (std::vector<int>{2}));
    EXPECT_EQ(floats("HIST.D.N:1:1"), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0,
                                                           0, 0, 8, 0, 0, 0, 0, 0, 9, 0, 0, 0}));

    // The whole model: one entity, no index; an output without points gives nothing.
    a = atts("HIST.KE.MOD:1");
    EXPECT_EQ(a.count("Link.Index"), 0u);
    EXPECT_EQ(a["Link.Time"], "HIST.TIME.T:1");
    EXPECT_EQ(a["Subtitle"], "");
    EXPECT_EQ(sizes("HIST.KE.MOD:1"), (std::vector<long long>{3, 1, 1, 2}));
    EXPECT_EQ(floats("HIST.KE.MOD:1"), (std::vector<float>{0, 10, 20}));

    // An integration point: its qualifiers; its element list is the frame's index dataset of
    // element 1.
    a = atts("HIST.S.[IntPnt=3,Section=5].E:1");
    EXPECT_EQ(a["Link.Index"], atts("SDV.[SDV12].E:1:1")["Link.Index"]);
    EXPECT_EQ(floats("HIST.S.[IntPnt=3,Section=5].E:1"),
              (std::vector<float>{0, 0, 0, 0, 0, 0, 11, 0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0}));

    // A frequency step's axis is a frequency.
    a = atts("HIST.D.N:2");
    EXPECT_EQ(a["Link.Frequency"], "HIST.FREQUENCY.T:2");
    EXPECT_EQ(a.count("Link.Time"), 0u);
    EXPECT_EQ(floats("HIST.FREQUENCY.T:2"), (std::vector<float>{1, 2}));
    EXPECT_EQ(floats("HIST.D.N:2"), (std::vector<float>{5, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0}));
    // In the undefined-values mode the history values are read all the same.
    vdm_DataFunSetMode(m_df, 1, 1);
    EXPECT_EQ(floats("HIST.KE.MOD:1"), (std::vector<float>{0, 10, 20}));
    close();
}

// Procedure texts give solution-property classes, the analysis type and subtype, the time kind
// and the eigen kind; a buckling frame's load factor comes from its description.
TEST_F(OdbBridgeResults, StepsBecomeSolutionProperties)
{
    struct StepCase
    {
        const char* procedure;
        const char* extra; // step attributes
        const char* frame; // frame attributes
        int sclass, type, subtype;
        std::map<std::string, std::string> times;
        const char* category;
    };
    const std::vector<StepCase> cases = {
        {"*STATIC", "", "value=0.25", 1, 1, 1, {{"Time", "1.250000"}, {"StepTime", "0.250000"}}, ""},
        {"*BUCKLE", "", "description=\"Mode 1: EigenValue = 1.25E+01\" value=1", 3, 1, 3,
         {{"Time", "1.000000"}, {"LoadFactor", "12.500000"}}, "Buckling"},
        {"*FREQUENCY", "domain=FREQUENCY", "value=3", 2, 1, 2, {{"Time", "1.000000"}, {"Frequency", "3.000000"}},
         "Vibration"},
        {"*DYNAMIC", "nlgeom=yes", "value=0.5", 4, 1, 4, {{"Time", "1.500000"}, {"StepTime", "0.500000"}}, ""},
        {"*STEADY STATE DYNAMICS", "domain=MODAL", "value=9 frequency=7", 1, 1, 6,
         {{"Time", "1.000000"}, {"Frequency", "7.000000"}}, ""},
        {"*HEAT TRANSFER, STEADY STATE", "", "value=1", 1, 2, 1, {{"Time", "2.000000"}, {"StepTime", "1.000000"}}, ""},
        // Nothing known: the type and subtype of the step before (steady heat transfer).
        {"*USER", "", "value=1", 1, 2, 1, {{"Time", "2.000000"}, {"StepTime", "1.000000"}}, ""},
        {"*COMPLEX FREQUENCY", "", "value=1", 2, 1, 2, {{"Time", "1.000000"}, {"Frequency", "0.000000"}},
         "Vibration"},
        {"*MODAL DYNAMIC", "", "value=1", 6, 1, 4, {{"Time", "2.000000"}, {"StepTime", "1.000000"}}, ""},
        {"*SUBSTRUCTURE GENERATE", "", "value=1", 5, 1, 5, {{"Time", "2.000000"}, {"StepTime", "1.000000"}}, ""},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.procedure);
        const std::string fixture = std::string(kMesh) + "step \"Step-0\" procedure=\"*HEAT TRANSFER, STEADY STATE\"\n" +
                                    "step \"Step-1\" total-time=1 procedure=\"" + c.procedure + "\" " + c.extra +
                                    "\nframe increment=1 " + c.frame + "\n" + AllNodes("U", "VECTOR", 3, 1.0);
        ASSERT_EQ(open(fixture), 0) << reportTexts();
        vdm_odbState* st = state();
        void* object = nullptr;
        vsy_ListGet(st->sprops, 2, &object);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(static_cast<vis_SProp*>(object)->sclass, c.sclass);
        EXPECT_EQ(m_lib->analysistype, c.type);
        EXPECT_EQ(m_lib->solutiontype, c.subtype);
        const std::map<std::string, std::string> a = atts("D.N:2");
        for (const auto& t : c.times)
            EXPECT_EQ(a.count(t.first) ? a.at(t.first) : "none", t.second) << t.first;
        EXPECT_EQ(a.count("Category") ? a.at("Category") : "", c.category);
        EXPECT_EQ(st->nonlinear, std::string(c.extra) == "nlgeom=yes" ? 1 : 0);
        close();
    }
}

// The template option: a step's first two frames are listed output by output, the later ones
// copy the second frame's datasets with their own indices and times.
TEST_F(OdbBridgeResults, TemplateFramesCopyTheSecondFramesDatasets)
{
    const std::string fixture = TemplateFixture();
    std::vector<std::string> seen;
    vdm_ABALibSetFunction(
        m_lib, 2, [](vdm_ABALib* lib, void* data) { static_cast<std::vector<std::string>*>(data)->push_back(lib->progress); },
        &seen);
    ASSERT_EQ(open(fixture, 0x80000), 0) << reportTexts();
    // Only the first two frames were scanned output by output.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "NFORC1"), 2) << ::testing::PrintToString(seen);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "Increment 10"), 1);
    for (int f = 0; f < 10; ++f) {
        SCOPED_TRACE(f);
        const std::string node = f == 0 ? "D.N:1" : "D.N:1:" + std::to_string(f);
        const std::string elem = f == 0 ? "EN_FORC.EL:1" : "EN_FORC.EL:1:" + std::to_string(f);
        ASSERT_GE(datasetIndex(node), 0) << dump();
        ASSERT_GE(datasetIndex(elem), 0) << dump();
        EXPECT_EQ(atts(node)["Time"], std::to_string(f + 1) + ".000000");
        EXPECT_EQ(atts(node)["Sublabel"], "Increment " + std::to_string(f + 1));
        EXPECT_EQ(atts(node)["DataSource"], "U");
        EXPECT_EQ(var(node)->index, f);
        EXPECT_EQ(var(node)->i4, VDM_ODB_KIND_NODE);
        EXPECT_EQ(varNames(elem), (std::vector<std::string>{"NFORC1/1/1/0", "NFORC2/2/1/0"}));
        EXPECT_EQ(atts(elem)["Link.Index"], "INDX.ELEM.T:1");
        EXPECT_EQ(sizes(elem), (std::vector<long long>{48, 6, 2, 2}));
    }
    close();
}

// Complex outputs: two datasets, the real one linked to the imaginary one, or with the combined
// complex option one dataset of complex values; history values read back the same way.
TEST_F(OdbBridgeResults, ComplexOutputsAsTwoDatasetsOrOne)
{
    const std::string fixture = ComplexFixture();
    ASSERT_EQ(open(fixture), 0) << reportTexts();
    std::map<std::string, std::string> a = atts("D.N:1:0");
    ASSERT_GE(datasetIndex("D.N:1"), 0) << dump();
    a = atts("D.N:1");
    EXPECT_EQ(a["Complex"], "Real");
    EXPECT_EQ(a["Link.Complex"], "D.I.N:1");
    EXPECT_EQ(a["Link.Index"], "INDX.NODE.T:1");
    EXPECT_EQ(atts("D.I.N:1")["Complex"], "Imaginary");
    EXPECT_EQ(var("D.I.N:1")->i8, 3);
    EXPECT_EQ(sizes("D.N:1")[3], 2);
    a = atts("HIST.D.N:1");
    EXPECT_EQ(a["Complex"], "Real");
    EXPECT_EQ(a["Link.Complex"], "HIST.D.I.N:1");
    EXPECT_EQ(atts("HIST.D.I.N:1")["Complex"], "Imaginary");
    EXPECT_EQ(floats("HIST.D.N:1"), (std::vector<float>{0, 10, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0}));
    EXPECT_EQ(floats("HIST.D.I.N:1"), (std::vector<float>{0, -10, 0, 0, 0, 0, 0, -20, 0, 0, 0, 0}));
    // Steady-state dynamics: the frame value is a step time? No: a frequency step's time kind.
    EXPECT_EQ(atts("D.N:1").count("Frequency"), 1u);
    close();

    ASSERT_EQ(open(fixture, VDM_ODB_OPT_COMPLEX), 0) << reportTexts();
    a = atts("D.N:1");
    EXPECT_EQ(a["Complex"], "RealImaginary");
    EXPECT_EQ(sizes("D.N:1")[3], 6);
    EXPECT_EQ(datasetIndex("D.I.N:1"), -1);
    EXPECT_EQ(atts("HIST.D.N:1")["Complex"], "RealImaginary");
    EXPECT_EQ(datasetIndex("HIST.D.I.N:1"), -1);
    // 1 node, 2 points, 6 complex values each.
    EXPECT_EQ(sizes("HIST.D.N:1"), (std::vector<long long>{12, 6, 1, 6}));
    EXPECT_EQ(floats("HIST.D.N:1"), (std::vector<float>{0, 0, 10, -10, 0, 0, 0, 0, 0, 0, 0, 0,
                                                         0, 0, 20, -20, 0, 0, 0, 0, 0, 0, 0, 0}));
    close();
}

// Locations from the scan: integration points alone give element-node values (element values
// with the integration points as centroid option, integration-point values with the counted
// integration points); whole elements, faces and edges; shell section points become section
// and layer datasets.
TEST_F(OdbBridgeResults, LocationsAndSectionsFromTheScan)
{
    const std::string shells = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
database title="Shells"
section-category "shell" "S4R"
section-point 1 "SNEG, (fraction = -1.0)"
section-point 2 "SPOS, (fraction = 1.0)"
instance "PART-1"
nodes 6
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 2 0 0
6 2 1 0
elements 2 type=S4R geometry=11 nodes=4 category="shell"
1 1 2 3 4
2 2 5 6 3
step "Step-1" procedure="*STATIC"
frame value=1 increment=1
field "S" type=TENSOR_3D_PLANAR
location position=INTEGRATION_POINT
section-point 1 "SNEG, (fraction = -1.0)"
section-point 2 "SPOS, (fraction = 1.0)"
block position=INTEGRATION_POINT instance="PART-1" values=2 width=4 elements=2 section-point=1
element-labels 1 2
integration-points 1 1
data 1 2 3 4  5 6 7 8
block position=INTEGRATION_POINT instance="PART-1" values=1 width=4 elements=1 section-point=2
element-labels 1
integration-points 1
data 1 2 3 4
field "ELSE" type=SCALAR
location position=WHOLE_ELEMENT
block position=WHOLE_ELEMENT instance="PART-1" values=2 width=1 elements=2
element-labels 1 2
data 1 2
field "PDLOAD" type=SCALAR
location position=ELEMENT_FACE
block position=ELEMENT_FACE instance="PART-1" values=3 width=1 elements=3
element-labels 1 2 2
faces 11 12 101
data 1 2 3
)FIXTURE";
    ASSERT_EQ(open(shells), 0) << reportTexts();
    // Element-node stresses with their section points: element 1 has both, element 2 one.
    ASSERT_GE(datasetIndex("S.EL:1"), 0) << dump();
    std::map<std::string, std::string> a = atts("S.EL:1");
    EXPECT_EQ(a["Link.Section"], "ELEM.SECT.E:1");
    EXPECT_EQ(var("S.EL:1")->i5, -4);
    EXPECT_EQ(var("S.EL:1")->i4, VDM_ODB_KIND_ELEMNODE);
    EXPECT_EQ(var("S.EL:1")->range[0], 1);
    EXPECT_EQ(var("S.EL:1")->range[1], 1);
    // (2 + 1) section points x 4 nodes x 6 values.
    EXPECT_EQ(sizes("S.EL:1")[0], 3 * 4 * 6);
    // The section points each element holds go with the section dataset.
    void* held = nullptr;
    vsy_DictionaryLookup(state()->sectgroups, "ELEM.SECT.E:1", &held);
    ASSERT_NE(held, nullptr);
    vis_Group* flagged = static_cast<vis_Group*>(held);
    EXPECT_EQ((std::vector<int>{vis_GroupEntFlag(flagged, 1, 1), vis_GroupEntFlag(flagged, 1, 2),
                                vis_GroupEntFlag(flagged, 2, 1), vis_GroupEntFlag(flagged, 2, 2)}),
              (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(ints("ELEM.SECT.E:1").size(), 2u);
    EXPECT_EQ(datasetIndex("S.EIP:1"), -1) << "integration points are not counted";
    // Whole elements and faces.
    EXPECT_EQ(var("SE.E:1")->i4, VDM_ODB_KIND_WHOLEELEM);
    EXPECT_EQ(sizes("SE.E:1"), (std::vector<long long>{2, 1, 2, 2}));
    const std::vector<std::string> names = results();
    std::string face, edge;
    for (const std::string& n : names) {
        if (n.find(".EF:") != std::string::npos)
            face = n;
        if (n.find(".EE:") != std::string::npos)
            edge = n;
    }
    ASSERT_FALSE(face.empty()) << dump();
    EXPECT_EQ(var(face)->i4, VDM_ODB_KIND_FACE);
    EXPECT_EQ(var(face)->i6, 0) << "the pressure-load row";
    EXPECT_EQ(sizes(face), (std::vector<long long>{2, 1, 2, 2}));
    EXPECT_EQ(atts(face)["Link.Index"].rfind("INDX.ELEM.FACE.T:", 0), 0u);
    ASSERT_FALSE(edge.empty()) << dump();
    EXPECT_EQ(var(edge)->i4, VDM_ODB_KIND_EDGE);
    EXPECT_EQ(sizes(edge), (std::vector<long long>{1, 1, 1, 2}));
    close();

    // With the elements' integration points counted (from "IVOL") the values at integration
    // points are listed too.
    const std::string counted = shells + "field \"IVOL\" type=SCALAR\nlocation position=INTEGRATION_POINT\n"
                                         "block position=INTEGRATION_POINT instance=\"PART-1\" values=4 width=1 "
                                         "elements=2\nelement-labels 1 1 2 2\nintegration-points 1 2 1 2\ndata 1 1 1 1\n";
    ASSERT_EQ(open(counted, VDM_ODB_OPT_INTPOINTCOUNT), 0) << reportTexts();
    ASSERT_GE(datasetIndex("S.EIP:1"), 0) << dump();
    EXPECT_EQ(var("S.EIP:1")->i4, VDM_ODB_KIND_INTPOINT);
    EXPECT_EQ(atts("S.EIP:1")["Link.Section"], "ELEM.SECT.E:1");
    // (2 + 1) section points x 2 integration points x 6 values.
    EXPECT_EQ(sizes("S.EIP:1")[0], 3 * 2 * 6);
    EXPECT_GE(datasetIndex("S.EL:1"), 0);
    close();

    // Integration points as centroid values.
    ASSERT_EQ(open(shells, VDM_ODB_OPT_INTPOINTCENTROID), 0) << reportTexts();
    EXPECT_GE(datasetIndex("S.E:1"), 0) << dump();
    EXPECT_EQ(datasetIndex("S.EL:1"), -1);
    EXPECT_EQ(var("S.E:1")->i5, -4);
    close();
}

// Local systems stored with a tensor: equal to the elements' own (within 0.002) they make no
// rotation-angle dataset; turned by 90 degrees they do, and the dataset links to it.
TEST_F(OdbBridgeResults, RotationAnglesOnlyForLocalSystemsOfTheirOwn)
{
    const auto fixture = [](const char* quaternion) {
        std::ostringstream out;
        out << kMesh << "step \"Step-1\" procedure=\"*STATIC\"\nframe value=1 increment=1\n"
            << "field \"S\" type=TENSOR_3D_FULL\nlocation position=ELEMENT_NODAL\n"
            << "block position=ELEMENT_NODAL instance=\"PART-1\" values=8 width=6 elements=1 orientation-width=4\n"
            << "element-labels 1 1 1 1 1 1 1 1\nnode-labels 1 2 3 4 5 6 7 8\ndata";
        for (int v = 0; v < 48; ++v)
            out << " " << v;
        out << "\norientations";
        for (int v = 0; v < 8; ++v)
            out << " " << quaternion;
        out << "\n";
        return out.str();
    };
    ASSERT_EQ(open(fixture("0 0 0.0005 1")), 0) << reportTexts();
    EXPECT_EQ(atts("S.EL:1").count("Link.RotAng"), 0u) << dump();
    EXPECT_EQ(state()->orientdiffers, 0);
    close();

    ASSERT_EQ(open(fixture("0 0 0.7071068 0.7071068")), 0) << reportTexts();
    EXPECT_EQ(atts("S.EL:1")["Link.RotAng"], "ROT_ANG.EL:1") << dump();
    ASSERT_GE(datasetIndex("ROT_ANG.EL:1"), 0);
    EXPECT_EQ(var("ROT_ANG.EL:1")->i4, VDM_ODB_KIND_ROTELEMNODE);
    EXPECT_EQ(var("ROT_ANG.EL:1")->i7, 3);
    EXPECT_EQ(sizes("ROT_ANG.EL:1")[1], 3);
    // The companion covers every element: 3 angles at each of the 16 element nodes.
    EXPECT_EQ(atts("ROT_ANG.EL:1").count("Link.Index"), 0u);
    EXPECT_EQ(sizes("ROT_ANG.EL:1")[0], 48);
    EXPECT_EQ(atts("S.EL:1")["Link.Index"], "INDX.ELEM.T:1");
    close();

    // The template option takes the companions without comparing.
    ASSERT_EQ(open(fixture("0 0 0 1"), 0x80000), 0) << reportTexts();
    EXPECT_EQ(atts("S.EL:1")["Link.RotAng"], "ROT_ANG.EL:1");
    close();
}

// A hostile database: labels its parts lack, blocks without elements or whose values do not
// share out over them, history at unknown labels; nothing is read beyond what is there.
TEST_F(OdbBridgeResults, LabelsThePartsLackArePassedOver)
{
    const std::string fixture = std::string(kMesh) + "step \"Step-1\" procedure=\"*STATIC\"\nframe value=1 increment=1\n"
                                "field \"T\" type=SCALAR\nlocation position=NODAL\nlocation position=CENTROID\n"
                                "block position=NODAL instance=\"\" values=2 width=1\nnode-labels 1 77\ndata 1 2\n"
                                "block position=CENTROID instance=\"\" values=2 width=1 elements=2\n"
                                "element-labels 1 66\ndata 1 2\n"
                                "history-region \"E\" position=WHOLE_ELEMENT instance=\"PART-1\" element=55\n"
                                "history-output \"ELSE\" points=1 0 1\n"
                                "history-region \"N\" position=NODAL instance=\"PART-1\" node=-3\n"
                                "history-output \"U1\" points=1 0 1\n";
    ASSERT_EQ(open(fixture), 0) << reportTexts();
    // Values of the root assembly at labels it does not have name no entity: their datasets
    // would hold nothing and are left out, as are the history points.
    EXPECT_EQ(results(), (std::vector<std::string>{"SOLN.FLAG.T", "SOLN.INT.T", "SOLN.T", "SOLN.TYPE.T", "SOLN.ID.T"}))
        << dump();
    expectNoReport();
    close();
}

// Every failed allocation of an open with results ends it cleanly.
TEST_F(OdbBridgeResults, MemoryFailuresWhileListingResultsEndTheOpenCleanly)
{
    const std::vector<std::pair<std::string, unsigned int>> cases = {
        {ResultsFixture(), 0}, {ComplexFixture(), 0}, {ComplexFixture(), VDM_ODB_OPT_COMPLEX}, {TemplateFixture(), 0x80000},
        {LayerFixture(), 0}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = write("results" + std::to_string(i) + ".odb", cases[i].first);
        EXPECT_TRUE(forEachAllocationFailure([&] { openAndCloseAlone(path, cases[i].second); }));
    }
}

// Names the variable table does not know; and the names of a frame's node and element datasets.
TEST_F(OdbBridgeResults, NamesOfOutputs)
{
    struct NameCase
    {
        const char* field;
        int rtype;
        const char* qualifier;
    };
    const std::vector<NameCase> defaults = {
        {"XYZ_OUTPUT", 28, "XYZ_OUTPUT"},
        {"SDV12", 47, "SDV12"},
        {"my var.1", 28, "my_var_1"},
        {"a:b c", 28, "a_b_c"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 28, "ABCDEFGHIJKLMNOPQRST"},
        {"PEEQ Extrap. 2", -1, ""},
    };
    for (const NameCase& c : defaults) {
        char qualifier[256];
        int rtype = 0;
        vdm_odb_FieldNameDefault(c.field, qualifier, &rtype);
        EXPECT_EQ(rtype, c.rtype) << c.field;
        EXPECT_STREQ(qualifier, c.qualifier) << c.field;
    }

    ASSERT_EQ(open(std::string(kMesh)), 0) << reportTexts();
    const std::vector<std::vector<std::string>> names = {
        {"S", "S.N:2:3", "S.E:2:3"},
        {"S ply-1", "S.N:2:3", "S.E:2:3"},
        {"S_OUTPUT", "S.[Filtered].N:2:3", "S.[Filtered].E:2:3"},
        {"SF", "SFM.N:2:3", "SFM.E:2:3"},
        {"PEEQ", "E.[EQUIV,PLAST].N:2:3", "E.[EQUIV,PLAST].E:2:3"},
        {"VVF_OUTPUT", "VOID_RATIO.[Volume,Filtered].N:2:3", "VOID_RATIO.[Volume,Filtered].E:2:3"},
        {"XYZ_OUTPUT", "UNKNOWN.[XYZ_OUTPUT].N:2:3", "UNKNOWN.[XYZ_OUTPUT].E:2:3"},
        {"PEEQ Extrap. x", "E.[EQUIV,PLAST].N:2:3", "E.[EQUIV,PLAST].E:2:3"},
        {"XX Extrap. x", "", ""},
    };
    for (const std::vector<std::string>& c : names) {
        vis_Group* nodes = nullptr;
        vis_Group* elems = nullptr;
        char node[256], elem[256];
        vdm_odb_FieldNames(m_lib, c[0].c_str(), 2, 3, &nodes, node, &elems, elem);
        EXPECT_EQ(node, c[1]) << c[0];
        EXPECT_EQ(elem, c[2]) << c[0];
        EXPECT_EQ(nodes, nullptr);
    }
    close();
}

// History names: a node output's name padded to eight characters and followed by a region text
// takes that text as qualifier; whole-element outputs by the whole-element table; names no table
// knows as "UNKNOWN" with the whole name.
TEST_F(OdbBridgeResults, HistoryNamesAndQualifiers)
{
    const std::string fixture = std::string(kMesh) + "step \"Step-1\" procedure=\"*STATIC\"\n"
                                "history-region \"Node PART-1.4\" position=NODAL instance=\"PART-1\" node=4\n"
                                "history-output \"U2       Set-1\" points=1 1 4\n"
                                "history-output \"RF3\" points=1 1 5\n"
                                "history-output \"FOO\" points=1 1 6\n"
                                "history-region \"Element PART-1.2\" position=WHOLE_ELEMENT instance=\"PART-1\" element=2\n"
                                "history-output \"ELSE\" points=1 1 7\n";
    ASSERT_EQ(open(fixture), 0) << reportTexts();
    EXPECT_EQ(floats("HIST.D.[Set-1].N:1"), (std::vector<float>{0, 4, 0, 0, 0, 0}));
    EXPECT_EQ(floats("HIST.R.N:1"), (std::vector<float>{0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(floats("HIST.UNKNOWN.[FOO].N:1"), (std::vector<float>{6}));
    EXPECT_EQ(floats("HIST.SE.E:1"), (std::vector<float>{7}));
    const std::string elems = atts("HIST.SE.E:1")["Link.Index"];
    EXPECT_EQ(elems.rfind("HIST.ELEM.T:", 0), 0u) << dump();
    EXPECT_EQ(ints(elems), (std::vector<int>{2}));
    // The three node records share the list of node 4.
    EXPECT_EQ(atts("HIST.R.N:1")["Link.Index"], atts("HIST.D.[Set-1].N:1")["Link.Index"]);
    EXPECT_EQ(atts("HIST.UNKNOWN.[FOO].N:1")["Link.Index"], atts("HIST.R.N:1")["Link.Index"]);
    close();
}

// Section points that follow no layer pattern: the dataset gets layer lists besides its sections.
TEST_F(OdbBridgeResults, SectionPointsOutsideAPatternGetLayerLists)
{
    const std::string fixture = LayerFixture();
    ASSERT_EQ(open(fixture), 0) << reportTexts();
    // Bottom and top of layer 1, then only the top of layer 2.
    const std::map<std::string, std::string> a = atts("SDV.[SDV1].E:1");
    EXPECT_EQ(a.count("Link.Section"), 1u) << dump();
    ASSERT_EQ(a.count("Link.Layers"), 1u) << dump();
    EXPECT_EQ(var("SDV.[SDV1].E:1")->i5, -4);
    EXPECT_EQ(sizes("SDV.[SDV1].E:1")[0], 3);
    EXPECT_EQ(ints(a.at("Link.Layers")), (std::vector<int>{LayPos(7, 1), LayPos(8, 1), LayPos(8, 2)}));
    EXPECT_EQ(ints(a.at("Link.Section")), (std::vector<int>{3}));
    close();
}

// The progress function sees the steps, frames and field outputs by name and may stop the open
// among them: the open ends without an error, the model stays, the results listed so far are
// let go with the bridge's state.
TEST_F(OdbBridgeResults, TheProgressFunctionMayStopTheListing)
{
    struct Stop
    {
        std::vector<std::string> seen;
    } stop;
    vdm_ABALibSetFunction(
        m_lib, 2,
        [](vdm_ABALib* lib, void* data) {
            Stop* s = static_cast<Stop*>(data);
            s->seen.push_back(lib->progress);
            if (s->seen.back() == "UR")
                lib->interrupt = 1;
        },
        &stop);
    ASSERT_EQ(open(ResultsFixture()), 0) << reportTexts();
    expectNoReport();
    const std::vector<std::string> tail(stop.seen.end() - 6, stop.seen.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"", "Step-1", "Increment 0", "Increment 1: Step Time = 0.5", "U", "UR"}));
    EXPECT_GE(datasetIndex("X.N"), 0);
    EXPECT_EQ(datasetIndex("D.N:1:1"), -1);
    close();
}

// A displacement output marks the nodes of the display bodies whose first reference node is
// given; other outputs do not.
TEST_F(OdbBridgeResults, DisplacementsMarkTheNodesOfDisplayBodies)
{
    const std::string model = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
instance "BODY"
nodes 2
1 0 0 0
2 1 0 0
elements 1 type=R3D2 geometry=3 nodes=2
1 1 2
instance "REF"
nodes 1
9 0 0 0
elements 1 type=MASS geometry=1 nodes=1
1 9
display-body "DB1" instance="BODY" node1=9 node1-instance="REF"
step "Step-1" procedure="*STATIC"
frame value=1 increment=1
)FIXTURE";
    const std::string field = "field \"%s\" type=VECTOR\nlocation position=NODAL\n"
                              "block position=NODAL instance=\"REF\" values=1 width=3\nnode-labels 9\ndata 1 2 3\n";
    for (const char* name : {"U", "V"}) {
        std::string text = field;
        text.replace(text.find("%s"), 2, name);
        ASSERT_EQ(open(model + text), 0) << reportTexts();
        std::vector<int> marks;
        for (int n = 1; n <= 3; ++n)
            marks.push_back(nodeAssoc(VDM_ODB_ASSOC_DISPLAYBODY, n));
        EXPECT_EQ(marks, std::string(name) == "U" ? (std::vector<int>{1, 1, 0}) : (std::vector<int>{0, 0, 0}))
            << name;
        close();
    }
}

// A cyclic model's frames of a cyclic mode qualify their datasets with the harmonic and the
// symmetric or antisymmetric specifier.
TEST_F(OdbBridgeResults, CyclicModesQualifyTheirDatasets)
{
    const std::string fixture = std::string(kMesh) + "sector-definition sectors=12 0 0 0 0 0 1\n"
                                "step \"Step-1\" procedure=\"*FREQUENCY\" domain=FREQUENCY\n"
                                "frame value=5 increment=1 cyclic-mode=2\n" +
                                AllNodes("U", "VECTOR", 3, 1.0) +
                                "frame value=5 increment=2 cyclic-mode=2 imaginary=yes\n" +
                                AllNodes("U", "VECTOR", 3, 1.0) + "frame value=6 increment=3\n" +
                                AllNodes("U", "VECTOR", 3, 1.0);
    ASSERT_EQ(open(fixture), 0) << reportTexts();
    const std::vector<std::string> names = results();
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"D.[SYM,Harmonic=2].N:1", "D.[ASYM,Harmonic=2].N:1:1", "D.N:1:2"}))
        << dump();
    close();
}

} // namespace odb_bridge_results_test
