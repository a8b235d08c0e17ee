// What the open reads after the mesh: element sets and section assignments, beam and material
// orientations, node sets, datum systems on node sets, face and edge sets of surfaces, analytic
// surfaces and the model datasets; and the dataset read of what it defined.
#include "vdm/tests/OdbBridgeFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/tests/KitTestLibrary.h"
#include "vdm/vdmodb.h"

namespace odb_bridge_sets_test {

namespace {

// Two instances and the root assembly with sets of every kind and the edge cases of the sets:
// two section names equal after their 8-character prefix, a section region that is an internal
// set, generated set names, a datum system named like an instance's node set, a surface of the
// assembly on two instances, a revolved analytic surface.
const char* const kSets = R"FIXTURE(QUENDOR-ODB-FIXTURE 1
database title="Sets" version="Abaqus/Standard release 2024" creation-time="Mon Dec 14 09:26:14 2026"
instance "PART-1"
nodes 6
1 0 0 0
2 1 0 0
3 1 1 0
4 0 1 0
5 2 0 0
6 2 1 0
elements 2 type=S4R geometry=11 nodes=4
1 1 2 3 4
2 2 5 6 3
element-set "LEFT" 1
1
element-set "_I1" 1 internal=yes
2
node-set "CS1" 2
1 4
section-assignment "LEFT" section="PREFIX01Steel"
section-assignment "_I1" section="PREFIX02Steel"
surface "TOP" 2
1 11 2 12
instance "PART-2"
nodes 4
1 0 0 5
2 1 0 5
3 1 1 5
4 0 1 5
elements 1 type=B31 geometry=3 nodes=2
7 1 2
elements 1 type=S4R geometry=11 nodes=4
8 1 2 3 4
element-set "BEAM" 1
7
beam-orientation "BEAM" 0 0 1
material-orientation "BEAM" axis=2 angle=90 1 2 3  1 0 0  0 1 0  0 0 1
analytic-surface "RIGID" type=REVOLUTION segments=2 0 0 0  0 0 1  1 0 0
START 1 1 0
LINE 1 2 0
assembly
element-set "zphElemSet4" 1 "PART-1" 1 2
node-set "zphNodeSet12" 1 "PART-2" 1 1
node-set "zphNodeSetX" 1 "PART-2" 1 2
surface "BOTH" 2 "PART-1" 1 1 13 "PART-2" 2 8 14 7 101
datum-csys "CS1" 0 0 0  0 1 0  -1 0 0  0 0 1
)FIXTURE";

} // namespace

class OdbBridgeSets : public OdbBridgeTest
{
protected:
    int index(const std::string& name) const { return datasetIndex(name); }
    vdm_Dataset* dataset(int i) const
    {
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(m_lib->library, i, &d);
        return d;
    }
    // The whole dataset of the name, read through the library's interface as ints (or the
    // int words of its values).
    std::vector<int> ints(const std::string& name)
    {
        const int i = index(name);
        EXPECT_GE(i, 0) << name;
        if (i < 0)
            return {};
        std::int64_t length = 0;
        vdm_DatasetGetLength(dataset(i), &length);
        std::vector<int> values(static_cast<std::size_t>(length) * 4 + 1, -7);
        vdm_DataFunReadDataset(m_df, i, values.data());
        EXPECT_EQ(vdm_DataFunError(m_df), 0) << name << "\n" << reportTexts();
        values.resize(static_cast<std::size_t>(length));
        return values;
    }
    std::vector<float> floats(const std::string& name)
    {
        const std::vector<int> words = ints(name);
        std::vector<float> values(words.size());
        std::memcpy(values.data(), words.data(), words.size() * sizeof(float));
        return values;
    }
    // The element sets (or node sets, face sets) by their "Name": their members.
    std::map<std::string, std::vector<int>> sets(const std::string& prefix)
    {
        std::map<std::string, std::vector<int>> out;
        const std::vector<std::string> names = datasetNames();
        for (const std::string& name : names) {
            if (name.rfind(prefix, 0) != 0)
                continue;
            const std::map<std::string, std::string> atts = KitDatasetAttributes(dataset(index(name)));
            out[atts.count("Name") ? atts.at("Name") : name] = ints(name);
        }
        return out;
    }
    std::map<std::string, std::string> attributes(const std::string& setName, const std::string& prefix)
    {
        for (const std::string& name : datasetNames()) {
            if (name.rfind(prefix, 0) != 0)
                continue;
            const std::map<std::string, std::string> atts = KitDatasetAttributes(dataset(index(name)));
            if (atts.count("Name") && atts.at("Name") == setName)
                return atts;
        }
        return {};
    }
    // A dataset of the library's directory made by hand, with a variable record of the kind
    // (the library's close ends both).
    int addDataset(const char* name, std::int64_t length, int rows, int columns, int type, int id, int kind,
                   int step = 1)
    {
        vdm_Dataset* d = vdm_DatasetBegin();
        vdm_DatasetDef(d, name, length, rows, columns, type);
        vdm_DatasetSetId(d, id);
        if (kind != 0) {
            vdm_ABAVar* var = vdm_ABAVarBegin();
            vdm_ABAVarDef(var, step, 0, 0, kind, 0, 0, 0, 0, 0);
            vdm_DatasetSetUserPtr(d, var);
        }
        vdm_LibraryAddDataset(m_lib->library, d);
        vdm_LibraryGetNumDataset(m_lib->library, &m_lib->numdatasets);
        return m_lib->numdatasets - 1;
    }
};

TEST_F(OdbBridgeSets, SetsSectionsAndOrientationsOfEveryPart)
{
    ASSERT_EQ(open(kSets), 0) << reportTexts();
    expectNoReport();
    vdm_odbState* st = state();
    // Global numbering: PART-1 elements 1, 2 and nodes 1..6; PART-2 elements 7 (3) and 8 (4),
    // nodes 7..10.
    const std::map<std::string, std::vector<int>> elementSets = sets("SET.ELEM.T:");
    EXPECT_EQ(elementSets, (std::map<std::string, std::vector<int>>{
                               {"PART-1_LEFT", {1}}, {"PART-1__I1", {2}}, {"PART-2_BEAM", {3}}, {"zphElemSet4", {2}}}));
    // The section region that the database lists only as an internal set is made by its
    // assignment, with both user values; a listed set gets only its section.
    EXPECT_EQ(attributes("PART-1__I1", "SET.ELEM.T:").at("Internal"), "1");
    EXPECT_EQ(attributes("PART-1__I1", "SET.ELEM.T:").at("Section"), "PREFIX02Steel");
    EXPECT_EQ(attributes("PART-1_LEFT", "SET.ELEM.T:").at("Section"), "PREFIX01Steel");
    EXPECT_EQ(attributes("PART-1_LEFT", "SET.ELEM.T:").count("Internal"), 0u);

    // The two section names differ only in their prefix: one property, id 1, also the part of
    // both elements, named after the first set.
    int count = 0;
    vsy_HashTableCount(st->eprops, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PROPERTY, 1), 1);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PROPERTY, 2), 1);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PART, 2), 1);
    EXPECT_EQ(ints("PID.E"), (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(ints("PARTID.E"), (std::vector<int>{1, 1, 0, 0}));
    char part[256] = "";
    vis_ConnectPartName(connect(), 1, part);
    EXPECT_STREQ(part, "PART-1_LEFT");

    // The beam vector of the beam's set, and its material orientation: system 1, turned by
    // 90 degrees about z.
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CSYS, 3), -4);
    const std::vector<float> vectors = floats("ERS.VEC.E");
    ASSERT_EQ(vectors.size(), 12u);
    EXPECT_EQ(std::vector<float>(vectors.begin() + 6, vectors.begin() + 9), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(std::vector<float>(vectors.begin(), vectors.begin() + 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(ints("EMT.CID.E"), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(ints("EMT.FLAG.E"), (std::vector<int>{0, 0, 1, 0}));
    void* object = nullptr;
    vsy_HashTableLookup(st->systems, 1, &object);
    ASSERT_NE(object, nullptr);
    double origin[3], axes[9];
    vis_CoordSysGetOriginVectorsdv(static_cast<vis_CoordSys*>(object), origin, axes);
    EXPECT_NEAR(origin[2], 3.0, 1e-6);
    // A quarter turn about z: x and y trade places, z stays.
    EXPECT_NEAR(std::fabs(axes[1]), 1.0, 1e-6);
    EXPECT_NEAR(axes[0], 0.0, 1e-6);
    EXPECT_NEAR(std::fabs(axes[3]), 1.0, 1e-6);
    EXPECT_NEAR(axes[8], 1.0, 1e-6);

    // Node sets; the generated numbers raise the highest one (not "zphNodeSetX").
    EXPECT_EQ(sets("SET.NODE.T:"), (std::map<std::string, std::vector<int>>{
                                        {"PART-1_CS1", {1, 4}}, {"zphNodeSet12", {7}}, {"zphNodeSetX", {8}}}));
    EXPECT_EQ(st->setnumber, 12);
    // Datum system "CS1" on the node set PART-1_CS1: system 2 at its nodes.
    EXPECT_EQ(nodeAssoc(4, 1), 2);
    EXPECT_EQ(nodeAssoc(4, 4), 2);
    EXPECT_EQ(nodeAssoc(4, 2), 0);
    EXPECT_EQ(ints("CSYS.ID.T"), (std::vector<int>{1, 2}));
    close();
}

TEST_F(OdbBridgeSets, SurfacesBecomeFaceAndEdgeSets)
{
    ASSERT_EQ(open(kSets), 0) << reportTexts();
    // (element, face) pairs: faces through the face map of the element's shape; the assembly's
    // surface holds the faces of both instances numbered on, its beam's edge in the edge set.
    EXPECT_EQ(sets("SET.ELEM.FACE.T:"), (std::map<std::string, std::vector<int>>{
                                             {"PART-1_TOP", {1, 1, 2, 2}}, {"ASSEMBLY_BOTH", {1, 3, 4, 4}}}));
    EXPECT_EQ(sets("SET.ELEM.EDGE.T:"), (std::map<std::string, std::vector<int>>{{"ASSEMBLY_BOTH EDGE", {3, 1}}}));
    close();
}

TEST_F(OdbBridgeSets, ARevolvedAnalyticSurfaceTurnsItsAxis)
{
    ASSERT_EQ(open(kSets), 0) << reportTexts();
    void* object = nullptr;
    vsy_HashTableLookup(state()->asurfs, 1, &object);
    ASSERT_NE(object, nullptr);
    vis_ASurf* surface = static_cast<vis_ASurf*>(object);
    char name[81] = "";
    vis_ASurfGetName(surface, name);
    EXPECT_STREQ(name, "PART-2_RIGID");
    int type = 0, points = 0, segments = 0;
    vis_ASurfGetType(surface, &type);
    vis_ASurfNumPoint(surface, &points);
    vis_ASurfNumSegment(surface, &segments);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(points, 2);
    EXPECT_EQ(segments, 1);
    // d = (0, 0, 1): its smallest component is y, so the second point is d x y = (-1, 0, 0).
    double a[3], b[3], c[3];
    vis_ASurfGetSegmentRevdv(surface, a, b, c);
    EXPECT_EQ(std::vector<double>(b, b + 3), (std::vector<double>{-1, 0, 0}));
    EXPECT_EQ(std::vector<double>(c, c + 3), (std::vector<double>{0, 0, 1}));
    int ids[3] = {0, 0, 0};
    vis_ASurfGetSegment(surface, 1, &type, ids);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);
    EXPECT_GE(index("ASURF.TYPE.T:1"), 0);
    close();
}

TEST_F(OdbBridgeSets, WithoutSetsSurfacesAndAnalyticSurfacesStillCome)
{
    ASSERT_EQ(open(kSets, VDM_ODB_OPT_NOSETS), 0) << reportTexts();
    EXPECT_TRUE(sets("SET.ELEM.T:").empty());
    EXPECT_TRUE(sets("SET.NODE.T:").empty());
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PROPERTY, 1), 0) << "no section assignment applied";
    EXPECT_EQ(sets("SET.ELEM.FACE.T:").size(), 2u);
    int count = 0;
    vsy_HashTableCount(state()->asurfs, &count);
    EXPECT_EQ(count, 1);
    // The datum system finds no node set; no orientation was read.
    vsy_HashTableCount(state()->systems, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(index("EMT.CID.E"), -1);
    close();
}

TEST_F(OdbBridgeSets, InternalSetsAndInstancePartsOptions)
{
    ASSERT_EQ(open(kSets, VDM_ODB_OPT_INTERNALSETS | VDM_ODB_OPT_INSTANCEPARTS), 0) << reportTexts();
    // The internal set is listed by the database: its assignment finds it.
    EXPECT_EQ(attributes("PART-1__I1", "SET.ELEM.T:").at("Internal"), "1");
    EXPECT_EQ(attributes("PART-1__I1", "SET.ELEM.T:").at("Section"), "PREFIX02Steel");
    // Parts are the instances: the property ids leave the parts alone.
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PROPERTY, 2), 1);
    EXPECT_EQ(ints("PARTID.E"), (std::vector<int>{1, 1, 2, 2}));
    EXPECT_EQ(ints("PARTID.N"), (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2}));
    close();
}

TEST_F(OdbBridgeSets, ModelDatasetsComeInTheirOrder)
{
    ASSERT_EQ(open(kSets), 0) << reportTexts();
    const std::vector<std::string> names = datasetNames();
    const auto position = [&](const std::string& prefix) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i].rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        }
        return -1;
    };
    const std::vector<std::string> order = {"GLOB.FLAG.T", "X.N",         "SET.ELEM.T:",  "SET.NODE.T:",
                                            "SET.ELEM.FACE.T:", "CSYS.T", "PROP.FLAG.T", "ASURF."};
    for (std::size_t k = 0; k + 1 < order.size(); ++k) {
        EXPECT_GE(position(order[k]), 0) << order[k];
        EXPECT_LT(position(order[k]), position(order[k + 1])) << order[k] << " before " << order[k + 1];
    }
    // Model coordinates as the database gives them.
    const std::vector<float> x = floats("X.N");
    ASSERT_EQ(x.size(), 30u);
    EXPECT_EQ(std::vector<float>(x.begin() + 18, x.begin() + 21), (std::vector<float>{0, 0, 5}));
    close();
}

TEST_F(OdbBridgeSets, ParametersReadBack)
{
    ASSERT_EQ(open(kSets), 0) << reportTexts();
    const std::vector<int> ints = this->ints("PARAMETER.INT.T");
    ASSERT_EQ(ints.size(), 200u);
    EXPECT_EQ(ints[0], 10);
    EXPECT_EQ(ints[1], 4);
    EXPECT_EQ(ints[2], 3);
    EXPECT_EQ(ints[3], 6);
    EXPECT_EQ(ints[13], VDM_ABALIB_ODB);
    EXPECT_EQ(ints[14], 0);

    const std::vector<int> words = this->ints("PARAMETER.HOL.T");
    ASSERT_EQ(words.size(), 200u);
    const char* text = reinterpret_cast<const char*>(words.data());
    EXPECT_EQ(std::string(text), "Sets");
    EXPECT_EQ(std::string(text + 80, 16).c_str(), std::string("Abaqus/Standard"));
    EXPECT_EQ(std::string(text + 96), "2024");
    EXPECT_EQ(std::string(text + 112), "09:26:14");
    EXPECT_EQ(std::string(text + 128), "Dec 14 2026");
    EXPECT_EQ(text[144], '\0');
    close();

    char time[81], date[81];
    vdm_odb_CreationTime("Tue Jan  5 07:00:00 2027", time, date);
    EXPECT_STREQ(time, "07:00:00");
    EXPECT_STREQ(date, "Jan  5 2027");
    vdm_odb_CreationTime("Mon Dec 14 09:26:14 2026", time, date);
    EXPECT_STREQ(time, "09:26:14");
    EXPECT_STREQ(date, "Dec 14 2026");
    vdm_odb_CreationTime("", time, date);
    EXPECT_STREQ(date, "");
    const std::string longWord(200, 'w');
    vdm_odb_CreationTime(("a " + longWord + " b " + longWord + " y").c_str(), time, date);
    EXPECT_EQ(std::strlen(date), 80u);
    EXPECT_EQ(std::strlen(time), 80u);
}

TEST_F(OdbBridgeSets, TheReadsOwnKinds)
{
    ASSERT_EQ(open(kSets), 0) << reportTexts();
    vdm_odbState* st = state();
    std::vector<int> buffer(64, -7);

    // Field values of a step the database does not have: the zero fill, no error.
    const int field = addDataset("U.N:1.1", 30, 3, 10, 2, 1, 3000);
    vdm_DataFunReadDataset(m_df, field, buffer.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportTexts();
    EXPECT_EQ(std::vector<int>(buffer.begin(), buffer.begin() + 30), std::vector<int>(30, 0));
    expectNoReport();

    // History times without a history record: the undefined marker in the undefined-values
    // mode, zeros otherwise.
    buffer.assign(64, -7);
    const int times = addDataset("HIST.TIME.T:1", 4, 1, 4, 2, 5101, 5101);
    vdm_DataFunSetMode(m_df, 1, 1);
    vdm_DataFunReadDataset(m_df, times, buffer.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(std::vector<int>(buffer.begin(), buffer.begin() + 5), (std::vector<int>{-1, -1, -1, -1, -7}));
    // ... but the id kinds never.
    vis_IdTran* ids = vis_IdTranBegin();
    vis_IdTranSetEntType(ids, 4, 3);
    vis_IdTranSetId(ids, 1, 4);
    vis_IdTranSetEnt(ids, 1, 2);
    vis_IdTranSetId(ids, 2, 1);
    vis_IdTranSetEnt(ids, 2, 3);
    vsy_DictionaryInsert(st->indexlinks, "INDX.ELEM.FACE.T:1", ids);
    const int pairs = addDataset("INDX.ELEM.FACE.T:1", 4, 1, 2, 1, 5115, 0);
    std::fill(buffer.begin(), buffer.end(), -7);
    vdm_DataFunReadDataset(m_df, pairs, buffer.data());
    EXPECT_EQ(std::vector<int>(buffer.begin(), buffer.begin() + 5), (std::vector<int>{4, 2, 1, 3, -7}));
    vdm_DataFunSetMode(m_df, 1, 0);

    // Section words of chosen elements, with where each starts.
    vis_IdTran* sections = vis_IdTranBegin();
    for (int e = 1; e <= 4; ++e)
        vis_IdTranSetId(sections, e, 10 * e);
    vsy_DictionaryInsert(st->sectlinks, "ELEM.SECT.E:1", sections);
    const int words = addDataset("ELEM.SECT.E:1", 4, 1, 4, 1, 5105, 5105);
    const int cols[2] = {3, 1};
    std::int64_t offsets[3] = {9, 9, 9};
    vdm_DataFunReadDatasetCols(m_df, words, 2, cols, buffer.data(), offsets);
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportTexts();
    EXPECT_EQ(std::vector<int>(buffer.begin(), buffer.begin() + 2), (std::vector<int>{30, 10}));
    EXPECT_EQ(std::vector<std::int64_t>(offsets, offsets + 3), (std::vector<std::int64_t>{0, 1, 2}));
    // A column list of a negative count is refused.
    vdm_DataFunReadDatasetCols(m_df, words, -1, cols, buffer.data(), offsets);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    expectReport("vdm_ABALibReadDataset", SYS_ERROR_VALUE, "ncols= -1");
    close();
}

TEST_F(OdbBridgeSets, MemoryFailuresWhileReadingSetsEndTheOpenCleanly)
{
    const std::string path = write("sets.odb", kSets);
    const auto openAndClose = [&] { openAndCloseAlone(path, VDM_ODB_OPT_INTERNALSETS); };
    EXPECT_TRUE(forEachAllocationFailure(openAndClose));
}

} // namespace odb_bridge_sets_test
