/*
 * Exercises the definers that turn model objects into datasets of a memory library, and the probes
 * that find those datasets again. Each test gets a fresh library named "test"; results are
 * compared as row strings "name length rows columns type identifier" from KitLibraryRows and as
 * attribute maps from KitDatasetAttributes. Definers taking a dictionary and a counter share
 * datasets by content: new content takes the next counter value into its name and defines a
 * dataset, while equal content returns the stored name and leaves the counter. Every input built
 * here, including what the dictionaries store, is ended by the test itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/containers/vsy_List.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestModel.h"
#include "kit/tests/KitTestSupport.h"

namespace library_def_test {

namespace {

// Fixture holding one memory library per test, with small readers over it.
class KitLibraryDefTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        library = vdm_LibraryBegin();
        vdm_LibraryDef(library, "test", VDM_LIBRARY_MEMORY);
    }
    void TearDown() override
    {
        vdm_LibraryEnd(library);
        KitTest::TearDown();
    }

    // All datasets as row strings, in library order.
    std::vector<std::string> Rows()
    {
        return KitLibraryRows(library);
    }

    // Attribute names and values of the dataset at the given library index.
    std::map<std::string, std::string> Attributes(int index)
    {
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(library, index, &d);
        return KitDatasetAttributes(d);
    }

    int Count()
    {
        int n = 0;
        vdm_LibraryGetNumDataset(library, &n);
        return n;
    }

    vdm_Library* library = nullptr;
};

// Builds an id translation with the ids at positions 1, 2, ... in order; entity types are set only
// when parent is non-zero. The caller ends it, directly or through a table or dictionary loop.
vis_IdTran* Ids(std::vector<int> ids, int parent = 0, int child = 0)
{
    vis_IdTran* t = vis_IdTranBegin();
    for (std::size_t i = 0; i < ids.size(); ++i)
        vis_IdTranSetId(t, static_cast<int>(i) + 1, ids[i]);
    if (parent)
        vis_IdTranSetEntType(t, parent, child);
    return t;
}

// Matches the void* callback of the ForEach functions, so stored translations can be ended in one
// pass.
void EndIdTran(void* t)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(t));
}

TEST_F(KitLibraryDefTest, OneDatasetAndAssociationTables)
{
    vdm_Dataset* d = nullptr;
    vdm_LibraryDefOne(library, 1020, "X.N", 30, 3, 10, SYS_DOUBLE, &d);
    ASSERT_NE(d, nullptr);
    // A zero length is refused inside vdm_LibraryAddDataset: the output becomes null and no row is
    // added, so only X.N is listed.
    vdm_LibraryDefOne(library, 1004, "ELEM.NODE.EL", 0, 1, 0, SYS_INTEGER, &d);
    EXPECT_EQ(d, nullptr);
    expectReport("vdm_LibraryAddDataset", SYS_ERROR_OPERATION, "Zero length dataset");
    EXPECT_EQ(Rows(), std::vector<std::string>{"X.N 30 3 10 4 1020"});

    // Each association type gets a node table with identifier 2000 + type and an element table
    // with 3000 + type; type -1 defines nothing, since row 1 already carries 2000.
    for (int type = -1; type <= VDM_ASSOC_MAX; ++type) {
        vdm_LibraryDefNodeTable(library, type, 10, 2000 + type);
        vdm_LibraryDefElemTable(library, type, 7, 3000 + type);
    }
    // A zero count defines nothing, as the total below confirms.
    vdm_LibraryDefNodeTable(library, 1, 0, 1);
    // 39 types have datasets; node types 24 .. 30 carry no description.
    ASSERT_EQ(Count(), 1 + 2 * 39);
    // Rows alternate node then element for each type that defines any, so the k-th such type,
    // counted from 0, has its node row at 1 + 2k. QUALFLAG (2024) at 49 = 1 + 2 × 24 means types 0
    // to 23 all define, and GEOVERT (2033) at 63 = 1 + 2 × 31 means two of types 25 to 32 define
    // none.
    std::vector<std::string> rows = Rows();
    EXPECT_EQ(rows[1], "NODE.TYPE.N 10 1 10 1 2000");
    EXPECT_EQ(rows[2], "ELEM.TYPE.E 7 1 7 1 3000");
    // Index 9 is the node row of type 4 (1 + 2 × 4); a described type carries Model and
    // Description, while type 24 at 49 carries Model only.
    EXPECT_EQ(Attributes(9), (std::map<std::string, std::string>{{"Model", "Mesh"},
                                                                  {"Description", "Node Dof Coordinate System Idenfifier"}}));
    EXPECT_EQ(Attributes(10)["Description"], "Element Coordinate System Idenfifier");
    EXPECT_EQ(rows[49], "QUALFLAG.N 10 1 10 1 2024");
    EXPECT_EQ(Attributes(49), (std::map<std::string, std::string>{{"Model", "Mesh"}}));
    EXPECT_EQ(rows[50], "QUALFLAG.E 7 1 7 1 3024");
    EXPECT_EQ(rows[63], "GEOVERT.N 10 1 10 1 2033");
    EXPECT_EQ(rows[75], "SEID.N 10 1 10 1 2043");
    EXPECT_EQ(Attributes(75)["Description"], "Node Superelemet Identifier");
    EXPECT_EQ(Attributes(76)["Description"], "Element Superelement Identifier");
    // The name tables can also be read directly; element type 31 gives null.
    EXPECT_STREQ(vdm_AssocElemName(10), "EID.E");
    EXPECT_STREQ(vdm_AssocNodeName(9), "CREFID.N");
    EXPECT_EQ(vdm_AssocElemName(31), nullptr);
}

// Empty or null inputs define nothing. With three systems the coordinate-system data takes 36 = 3
// × 12 values in 12 rows of 3 columns, plus one type and one identifier per system. Each
// global-property call defines flag, integer and real rows, and a GLOB.HOL.T row follows only once
// a character value is set; the repeated names stay separate datasets.
TEST_F(KitLibraryDefTest, ObjectFamilies)
{
    vsy_HashTable* systems = vsy_HashTableBegin();
    vdm_LibraryDefCoordSys(systems, library, 1);
    vdm_LibraryDefCoordSys(nullptr, library, 1);
    vdm_LibraryDefUnits(nullptr, library);
    EXPECT_EQ(Count(), 0);
    int dummy[3];
    for (int key = 1; key <= 3; ++key)
        vsy_HashTableInsert(systems, key * 10, &dummy[key - 1]);
    vdm_LibraryDefCoordSys(systems, library, 0);
    vdm_LibraryDefUnits(reinterpret_cast<vis_Units*>(dummy), library);
    vis_GProp* g = vis_GPropBegin();
    vdm_LibraryDefGProp(g, library);
    vis_GPropSetValuec(g, 5, "Abaqus");
    vdm_LibraryDefGProp(g, library);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"CSYS.T 36 12 3 2 1100", "CSYS.TYPE.T 3 1 3 1 1102",
                                                 "CSYS.ID.T 3 1 3 1 1101", "UNITS.TYPE.T 12 12 1 1 1103",
                                                 "UNITS.T 7 7 1 4 1104", "GLOB.FLAG.T 26 1 26 1 1285",
                                                 "GLOB.INT.T 1 1 1 1 1283", "GLOB.T 1 1 1 4 1280",
                                                 "GLOB.FLAG.T 26 1 26 1 1285", "GLOB.INT.T 1 1 1 1 1283",
                                                 "GLOB.T 1 1 1 4 1280", "GLOB.HOL.T 22 1 22 3 1284"}));
    EXPECT_EQ(Attributes(0), (std::map<std::string, std::string>{{"Model", "Coordinate Systems"},
                                                                  {"Description", "Coordinate System Data"}}));
    EXPECT_EQ(Attributes(4)["Model"], "Units");
    EXPECT_EQ(Attributes(11), (std::map<std::string, std::string>{{"Model", "Global Properties"},
                                                                   {"Description", "Global Property Char Data"}}));
    vis_GPropEnd(g);
    vsy_HashTableEnd(systems);
}

// The definers of the property, curve, case and contact-pair families on the test model's
// objects: names, identifiers, sizes, data types, descriptions and links.
TEST_F(KitLibraryDefTest, PropertyCurveCaseAndPairFamilies)
{
    // Missing or empty tables, and keys a table does not hold, define nothing.
    vsy_HashTable* empty = vsy_HashTableBegin();
    vsy_List* none = vsy_ListBegin();
    vdm_LibraryDefMProp(nullptr, library);
    vdm_LibraryDefEProp(empty, library);
    vdm_LibraryDefSProp(none, library);
    vdm_LibraryDefTCurve(empty, library);
    vdm_LibraryDefRCase(library, empty, 1, 12);
    vdm_LibraryDefMCase(library, nullptr, 1);
    vdm_LibraryDefICase(library, empty, 1, 12);
    vdm_LibraryDefLCase(library, empty, 1, 6, 12, 7);
    vdm_LibraryDefCPair(library, empty, 1, 12, 7);
    EXPECT_EQ(Count(), 0);
    vsy_HashTableEnd(empty);
    vsy_ListEnd(none);

    // The test model supplies filled objects; cases and pairs are defined for keys 1 and 2.
    KitTestModel* m = KitTestModelBegin();
    vdm_LibraryDefMProp(m->mprop, library);
    vdm_LibraryDefEProp(m->eprop, library);
    vdm_LibraryDefSProp(m->sprop, library);
    vdm_LibraryDefTCurve(m->tcurve, library);
    for (int key : {1, 2}) {
        vdm_LibraryDefRCase(library, m->rcase, key, 12);
        vdm_LibraryDefMCase(library, m->mcase, key);
        vdm_LibraryDefICase(library, m->icase, key, 12);
        vdm_LibraryDefLCase(library, m->lcase, key, 6, 12, 7);
        vdm_LibraryDefCPair(library, m->cpair, key, 12, 7);
    }
    expectNoReport();
    // Each row "name length rows columns type identifier" by name, and its attributes.
    std::map<std::string, std::string> rows;
    std::map<std::string, std::map<std::string, std::string>> atts;
    const std::vector<std::string> all = Rows();
    // Rows and attributes are indexed by name; a later dataset with the same name would replace an
    // earlier entry.
    for (int i = 0; i < Count(); ++i) {
        const std::string name = all[static_cast<std::size_t>(i)].substr(0, all[i].find(' '));
        rows[name] = all[static_cast<std::size_t>(i)];
        atts[name] = Attributes(i);
    }
    const char* const expected[] = {
        "MATL.FLAG.T 80 1 80 1 1135", "MATL.T 18 1 18 4 1130", "MATL.NAME.T 40 20 2 3 1136",
        "PROP.HOL.T 6 1 6 3 1154", "PROP.ID.T 2 1 2 1 1151", "SOLN.ID.T 2 1 2 1 1161",
        "FUNC.T 42 14 3 4 1180", "FUNC.INT.T 6 2 3 1 1183",
        // Types per node kept with twelve columns, one row per constrained node.
        "REST.COMP.N:1 12 4 12 1 1110", "REST.DISP.N:2 4 2 12 7 1111", "REST.TID.N:2 8 2 12 1 1120",
        "REST.ELEM.COMP.E:1 4 2 12 1 1116", "REST.NAME.T:1 20 20 1 3 1115",
        // Unequal constraint sizes.
        "MPC.NODE.T:1 7 3 3 1 1170", "MPC.SIZE.T:1 3 1 3 1 1173", "MPC.COEF.T:1 7 3 3 4 1172",
        // Values at every node need no index; rates at two nodes do.
        "INIT.DOF.N:1 24 2 12 4 1190", "INIT.DOFDOT.INDX.T:1 2 1 2 1 1194", "INIT.DOFDOT.N:1 2 1 2 4 1193",
        "LOAD.TEMP.N:1 12 1 12 4 1140", "LOAD.CONC.N:1 12 6 2 4 1144", "LOAD.CONC.TID.T:1 12 6 2 1 1129",
        "LOAD.ACCL.ELEM.EL:1 24 3 1 4 1234", "LOAD.PRES.FACE.EFN:1 8 1 2 4 1205",
        "LOAD.PRES.EDGE.INDX.T:1 2 2 1 1 1201", "LOAD.HCNV.FACE.EFN:1 8 2 1 4 1245", "LOAD.ACCL.T:1 12 1 12 4 1123",
        // A complex case: pairs, two table ids per face.
        "LOAD.PRES.FACE.EFN:2 8 1 2 7 1205", "LOAD.PRES.FACE.TID.T:2 4 2 2 1 1207", "LOAD.CONC.N:2 6 6 1 7 1144",
        "CONT.T:1 128 128 1 4 1300", "CONT.MAST.ELEM.FACE.T:1 6 2 3 1 1324", "CONT.SLAV.AREA.N:1 3 1 12 4 1333",
        "CONT.MAST.ASURF.T:2 1 1 1 1 1323", "CONT.SLAV.ELEM.EDGE.T:2 4 2 2 1 1336"};
    for (const char* row : expected) {
        const std::string text(row);
        // operator[] yields an empty string for a name never defined, so a missing row fails here
        // as a mismatch.
        EXPECT_EQ(rows[text.substr(0, text.find(' '))], text);
    }
    // These names must not exist; count is used so no empty entry is created for them.
    for (const char* name : {"LOAD.TEMP.INDX.T:1", "INIT.DOF.INDX.T:1", "MPC.SIZE.T:2", "LOAD.NAME.T:2",
                             "REST.NAME.T:2", "REST.MAST.N:2"})
        EXPECT_EQ(rows.count(name), 0u) << name;
    EXPECT_EQ(atts["MATL.T"], (std::map<std::string, std::string>{{"Model", "Material Properties"},
                                                                  {"Description", "Material Property Real Data"}}));
    EXPECT_EQ(atts["REST.COMP.N:1"]["Link.Index"], "REST.INDEX.T:1");
    EXPECT_EQ(atts["MPC.COMP.T:1"]["Link.Size"], "MPC.SIZE.T:1");
    EXPECT_EQ(atts["INIT.DOF.N:1"].count("Link.Index"), 0u);
    // The DataType follows the row counts: "SixDof" for the 6 rows of LOAD.CONC.N:1, and
    // "Scalars2" for the 2 rows of LOAD.HCNV.FACE.EFN:1 below.
    EXPECT_EQ(atts["LOAD.CONC.N:1"], (std::map<std::string, std::string>{
                                         {"Model", "Load Cases"},
                                         {"Description", "Load Case Node Force and Moment"},
                                         {"DataType", "SixDof"},
                                         {"Link.Index", "LOAD.CONC.INDX.T:1"}}));
    EXPECT_EQ(atts["LOAD.CONC.TID.T:1"]["Description"], "Load Case Node Force and Moment Table Id");
    EXPECT_EQ(atts["LOAD.HEAT.ELEM.INDX.T:1"]["Description"], "Load Case Element Heat Generation Indices");
    EXPECT_EQ(atts["LOAD.HCNV.FACE.EFN:1"]["Structure"], "ElementFaceNode");
    EXPECT_EQ(atts["LOAD.HCNV.FACE.EFN:1"]["DataType"], "Scalars2");
    EXPECT_EQ(atts["LOAD.ACCL.ELEM.EL:1"]["Structure"], "ElementNode");
    // Pair 1 gets the Name "Tied"; pair 2 gets no Name attribute at all rather than an empty one.
    EXPECT_EQ(atts["CONT.T:1"]["Name"], "Tied");
    EXPECT_EQ(atts["CONT.T:2"].count("Name"), 0u);
    EXPECT_EQ(atts["CONT.SLAV.AREA.N:1"]["Link.Index"], "CONT.SLAV.NODE.T:1");
    EXPECT_EQ(atts["CONT.SLAV.AREA.N:1"]["Model"], "Contact Pairs");
    KitTestModelEnd(m);
}

// The identifier passed to vdm_LibraryDefSet picks the family: the same translations become
// SET.NODE rows with 1021 and SET.ELEM rows with 1019. Rows follow ascending keys, each key
// becomes the name's index, and the empty set under key 9 defines nothing. Entity sets hold two
// values per entry, so two faces make length 4, and the child type picks FACE or EDGE.
TEST_F(KitLibraryDefTest, SetsWithNamesUserValuesAndCheckSums)
{
    vsy_HashTable* sets = vsy_HashTableBegin();
    vis_IdTran* top = Ids({4, 5, 6}, 1, 0);
    vis_IdTranSetName(top, "Top");
    vis_UProp* u = vis_UPropBegin();
    // User properties become attributes under their names: the integer pair is joined as "7,8" and
    // the double prints with six decimals. "Empty" never gets a value and yields no attribute.
    vis_UPropSetType(u, 1, "Pair", 2, 1);
    const int pair[2] = {7, 8};
    vis_UPropSetValueiv(u, 1, pair);
    vis_UPropSetType(u, 2, "Weight", 1, 2);
    vis_UPropSetValued(u, 2, 0.5);
    vis_UPropSetType(u, 3, "Kind", 8, 3);
    vis_UPropSetValuec(u, 3, "SURF");
    vis_UPropSetType(u, 4, "Empty", 3, 1);
    vis_IdTranSetUProp(top, u);
    vsy_HashTableInsert(sets, 5, top);
    vsy_HashTableInsert(sets, 9, Ids({}, 1, 0));
    vsy_HashTableInsert(sets, 2, Ids({1}, 1, 0));
    vdm_LibraryDefSet(sets, library, 1021);

    vsy_HashTable* ents = vsy_HashTableBegin();
    vis_IdTran* faces = Ids({3, 3}, 4, 3);
    // Type and Spec become attributes only when set; the edge set under key 3 has no Type.
    vis_IdTranSetEnt(faces, 1, 1);
    vis_IdTranSetEnt(faces, 2, 4);
    vis_IdTranSetType(faces, 2);
    vis_IdTranSetSpec(faces, 5);
    vsy_HashTableInsert(ents, 1, faces);
    vsy_HashTableInsert(ents, 3, Ids({8}, 4, 2));
    vdm_LibraryDefSetEnt(ents, library);
    vdm_LibraryDefSet(sets, library, 1019);

    EXPECT_EQ(Rows(), (std::vector<std::string>{"SET.NODE.T:2 1 1 1 1 1021", "SET.NODE.T:5 3 1 3 1 1021",
                                                 "SET.ELEM.FACE.T:1 4 2 2 1 1024", "SET.ELEM.EDGE.T:3 2 2 1 1 1024",
                                                 "SET.ELEM.T:2 1 1 1 1 1019", "SET.ELEM.T:5 3 1 3 1 1019"}));
    int sum = 0;
    vis_IdTranCheckSum(top, &sum);
    EXPECT_EQ(Attributes(1), (std::map<std::string, std::string>{{"Model", "Node Sets"},
                                                                  {"Description", "Node Set"},
                                                                  {"Name", "Top"},
                                                                  {"Pair", "7,8"},
                                                                  {"Weight", "0.500000"},
                                                                  {"Kind", "SURF"},
                                                                  {"CheckSum", std::to_string(sum)}}));
    std::map<std::string, std::string> a = Attributes(2);
    EXPECT_EQ(a["Description"], "Element Face Set");
    EXPECT_EQ(a["Type"], "2");
    EXPECT_EQ(a["Spec"], "5");
    EXPECT_EQ(Attributes(3).count("Type"), 0u);
    EXPECT_EQ(Attributes(3)["Description"], "Element Edge Set");
    EXPECT_EQ(Attributes(5)["Model"], "Element Sets");
    expectNoReport();

    vis_IdTranEndUProp(top);
    vsy_HashTableForEach(sets, EndIdTran);
    vsy_HashTableForEach(ents, EndIdTran);
    vsy_HashTableEnd(sets);
    vsy_HashTableEnd(ents);
}

// Index lists are shared by content within a dictionary: an equal element list returns
// "INDX.ELEM.T:1" and keeps the counter at 1. The kind code picks the name family: 4 element, 1
// node, 3 face, 2 edge, 15 and 14 panel, while 5 with the panel list keeps the name buffer and
// advances nothing. The counter ends at 7 with six rows, because the call without a library names
// and stores a list but defines no dataset.
TEST_F(KitLibraryDefTest, IndexListsAreSharedByContent)
{
    vsy_Dictionary* dict = vsy_DictionaryBegin();
    int counter = 0;
    char name[256] = "";
    vis_IdTran* elems = Ids({10, 20, 30}, 4, 0);
    vdm_LibraryDefIndx(library, dict, 4, &counter, elems, name);
    EXPECT_STREQ(name, "INDX.ELEM.T:1");
    vis_IdTran* again = Ids({10, 20, 30}, 4, 0);
    vdm_LibraryDefIndx(library, dict, 4, &counter, again, name);
    EXPECT_STREQ(name, "INDX.ELEM.T:1");
    EXPECT_EQ(counter, 1);
    // The same ids of nodes: another kind, another dataset.
    vis_IdTran* nodes = Ids({10, 20, 30}, 1, 0);
    vdm_LibraryDefIndx(library, dict, 1, &counter, nodes, name);
    EXPECT_STREQ(name, "INDX.NODE.T:2");
    // Faces and edges compare by the child type.
    vis_IdTran* faces = Ids({10, 10}, 4, 3);
    vis_IdTranSetEnt(faces, 1, 2);
    vis_IdTranSetEnt(faces, 2, 5);
    vdm_LibraryDefIndx(library, dict, 3, &counter, faces, name);
    EXPECT_STREQ(name, "INDX.ELEM.FACE.T:3");
    vdm_LibraryDefIndx(library, dict, 2, &counter, faces, name);
    EXPECT_STREQ(name, "INDX.ELEM.EDGE.T:4");
    // A stored list without entity type serves every kind of the same ids.
    vis_IdTran* panels = Ids({1, 2, 3, 4, 5});
    vdm_LibraryDefIndx(library, dict, 15, &counter, panels, name);
    EXPECT_STREQ(name, "INDX.PANEL.T:5");
    vdm_LibraryDefIndx(library, dict, 14, &counter, panels, name);
    EXPECT_STREQ(name, "INDX.PANEL.T:5");
    std::strcpy(name, "kept");
    vdm_LibraryDefIndx(library, dict, 5, &counter, panels, name);
    EXPECT_STREQ(name, "kept");
    // Without a dictionary every call defines; without a library only names are given.
    vdm_LibraryDefIndx(library, nullptr, 4, &counter, elems, name);
    EXPECT_STREQ(name, "INDX.ELEM.T:6");
    vis_IdTran* single = Ids({1});
    vdm_LibraryDefIndx(nullptr, dict, 4, &counter, single, name);
    EXPECT_STREQ(name, "INDX.ELEM.T:7");
    EXPECT_EQ(counter, 7);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"INDX.ELEM.T:1 3 1 3 1 2101", "INDX.NODE.T:2 3 1 3 1 3101",
                                                 "INDX.ELEM.FACE.T:3 4 2 2 1 5115", "INDX.ELEM.EDGE.T:4 4 2 2 1 5114",
                                                 "INDX.PANEL.T:5 4 2 2 3 5112", "INDX.ELEM.T:6 3 1 3 1 2101"}));
    int sum = 0;
    vis_IdTranCheckSum(elems, &sum);
    // An index list carries its checksum as its only attribute.
    EXPECT_EQ(Attributes(0), (std::map<std::string, std::string>{{"CheckSum", std::to_string(sum)}}));
    int stored = 0;
    vsy_DictionaryCount(dict, &stored);
    // Six entries: every list stored except the one from the call without a dictionary; they are
    // ended here, and the test's own translations separately below.
    EXPECT_EQ(stored, 6);
    vsy_DictionaryForEach(dict, EndIdTran);
    vsy_DictionaryEnd(dict);
    for (vis_IdTran* t : {elems, again, nodes, faces, panels, single})
        vis_IdTranEnd(t);
}

// Histories, layers, matrices, sections, degree-of-freedom tables and component lists follow the
// same counter and dictionary scheme. History values are compared by content alone, so an equal
// vector under another kind reuses HIST.EIGENVALUE.T:1. Layer rows define nothing when all are
// empty, reported by flag 0, and a matrix profile defines a size and an equation dataset that
// share one counter value.
TEST_F(KitLibraryDefTest, HistoriesLayersSectionsMatricesAndComponents)
{
    vsy_Dictionary* vectors = vsy_DictionaryBegin();
    int counter = 0;
    char name[256];
    vsy_DblVec* values = vsy_DblVecBegin();
    for (int i = 1; i <= 10; ++i)
        vsy_DblVecSet(values, i, i * 0.5);
    vdm_LibraryDefHistTime(library, vectors, 7, &counter, values, name);
    EXPECT_STREQ(name, "HIST.EIGENVALUE.T:1");
    vdm_LibraryDefHistTime(library, vectors, 1, &counter, values, name); // equal content: reused
    EXPECT_STREQ(name, "HIST.EIGENVALUE.T:1");
    // Without a dictionary the call defines anew, under the kind 8 name.
    vdm_LibraryDefHistTime(library, nullptr, 8, &counter, values, name);
    EXPECT_STREQ(name, "HIST.ARCLENGTH.T:2");
    vdm_LibraryDefHistTime(library, vectors, 5, &counter, values, name);
    // The kind 5 call met equal content again, so the counter is still 2.
    EXPECT_EQ(counter, 2);
    vsy_IntVec* steps = vsy_IntVecBegin();
    vsy_IntVecSet(steps, 1, 4);
    vsy_IntVecSet(steps, 2, 8);
    vsy_Dictionary* stepDict = vsy_DictionaryBegin();
    vdm_LibraryDefHistStep(library, stepDict, &counter, steps, name);
    // The second call with equal steps returns the same name without defining.
    vdm_LibraryDefHistStep(library, stepDict, &counter, steps, name);
    EXPECT_STREQ(name, "HIST.STEP.T:3");

    vsy_CVect* layers = vsy_CVectBegin();
    int flag = -1;
    vsy_Dictionary* layerDict = vsy_DictionaryBegin();
    vdm_LibraryDefElemLays(library, layerDict, &counter, layers, name, &flag);
    EXPECT_EQ(flag, 0);
    const int row[3] = {1, 2, 3};
    // Rows 1 and 3 are set and row 2 stays empty; the layer dataset's length 5 is 3 + 2 words.
    vsy_CVectSet(layers, 1, 3, row);
    vsy_CVectSet(layers, 3, 2, row);
    vdm_LibraryDefElemLays(library, layerDict, &counter, layers, name, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_STREQ(name, "ELEM.LAYS.T:4");
    vdm_LibraryDefElemLays(library, layerDict, &counter, layers, name, &flag);
    EXPECT_STREQ(name, "ELEM.LAYS.T:4");

    vsy_Dictionary* profiles = vsy_DictionaryBegin();
    char size[256], equn[256];
    vdm_LibraryDefMatrix(library, profiles, &counter, layers, size, equn);
    EXPECT_STREQ(size, "MAT.SIZE.D:5");
    EXPECT_STREQ(equn, "MAT.EQUN.D:5");
    // size is cleared so the reuse is seen to fill it again.
    size[0] = '\0';
    vdm_LibraryDefMatrix(library, profiles, &counter, layers, size, equn);
    EXPECT_STREQ(size, "MAT.SIZE.D:5");

    vsy_Dictionary* sects = vsy_DictionaryBegin();
    vsy_Dictionary* groups = vsy_DictionaryBegin();
    vis_IdTran* words = Ids({2, 2, 0});
    vis_Group* group = vis_GroupBegin();
    vis_GroupDef(group, 3, 4, 0);
    // The trailing ":2" comes from the argument 2; the group is stored in groups under the full
    // name, as the lookup below shows.
    vdm_LibraryDefElemSect(library, sects, 3, 2, &counter, words, name, groups, group);
    EXPECT_STREQ(name, "ELEM.SECT.E:6:2");
    vdm_LibraryDefEntDof(library, sects, 3, 0, &counter, words, name); // an equal translation: reused
    EXPECT_STREQ(name, "ELEM.SECT.E:6:2");
    // Without a dictionary the same words become a new ENT.DOF.T dataset of 2 rows by 3 columns.
    vdm_LibraryDefEntDof(library, nullptr, 3, 0, &counter, words, name);
    EXPECT_STREQ(name, "ENT.DOF.T:7");

    vsy_Dictionary* comps = vsy_DictionaryBegin();
    // The component list links the given index dataset; the next call reuses COMP.EN:8 on equal
    // steps alone, despite other kinds and sizes.
    vdm_LibraryDefComp(library, comps, 4, 1, 24, 1, 3, "INDX.ELEM.T:1", &counter, steps, name);
    EXPECT_STREQ(name, "COMP.EN:8");
    vdm_LibraryDefComp(library, comps, 1, 0, 2, 1, 2, nullptr, &counter, steps, name);
    EXPECT_STREQ(name, "COMP.EN:8");
    vdm_LibraryDefComp(library, nullptr, 1, 0, 2, 1, 2, nullptr, &counter, steps, name);
    EXPECT_STREQ(name, "COMP.N:9");

    EXPECT_EQ(Rows(), (std::vector<std::string>{"HIST.EIGENVALUE.T:1 5 1 5 6 5101", "HIST.ARCLENGTH.T:2 10 1 10 2 5101",
                                                 "HIST.STEP.T:3 2 1 2 1 5102", "ELEM.LAYS.T:4 5 1 5 1 5106",
                                                 "MAT.SIZE.D:5 3 1 3 1 5117", "MAT.EQUN.D:5 5 3 3 1 5118",
                                                 "ELEM.SECT.E:6:2 3 1 3 1 5105", "ENT.DOF.T:7 6 2 3 1 5107",
                                                 "COMP.EN:8 24 1 3 1 5104", "COMP.N:9 2 1 2 1 5103"}));
    EXPECT_EQ(Attributes(5), (std::map<std::string, std::string>{{"Structure", "SparseLowerTriangle"},
                                                                  {"Link.Size", "MAT.SIZE.D:5"}}));
    EXPECT_EQ(Attributes(8), (std::map<std::string, std::string>{{"Structure", "ElementNode"},
                                                                  {"Link.Index", "INDX.ELEM.T:1"}}));
    // COMP.N:9 was given no index dataset and carries no attributes.
    EXPECT_TRUE(Attributes(9).empty());
    void* stored = nullptr;
    vsy_DictionaryLookup(groups, "ELEM.SECT.E:6:2", &stored);
    EXPECT_NE(stored, nullptr);

    // Each dictionary holds a different object type, so each gets its own ending lambda before the
    // dictionaries themselves end.
    vsy_DictionaryForEach(vectors, [](void* v) { vsy_DblVecEnd(static_cast<vsy_DblVec*>(v)); });
    vsy_DictionaryForEach(stepDict, [](void* v) { vsy_IntVecEnd(static_cast<vsy_IntVec*>(v)); });
    vsy_DictionaryForEach(comps, [](void* v) { vsy_IntVecEnd(static_cast<vsy_IntVec*>(v)); });
    vsy_DictionaryForEach(layerDict, [](void* v) { vsy_CVectEnd(static_cast<vsy_CVect*>(v)); });
    vsy_DictionaryForEach(profiles, [](void* v) { vsy_CVectEnd(static_cast<vsy_CVect*>(v)); });
    vsy_DictionaryForEach(sects, EndIdTran);
    vsy_DictionaryForEach(groups, [](void* v) { vis_GroupEnd(static_cast<vis_Group*>(v)); });
    for (vsy_Dictionary* d : {vectors, stepDict, comps, layerDict, profiles, sects, groups})
        vsy_DictionaryEnd(d);
    vsy_DblVecEnd(values);
    vsy_IntVecEnd(steps);
    vsy_CVectEnd(layers);
    vis_IdTranEnd(words);
    vis_GroupEnd(group);
}

// Each named translation becomes an "ID.[name]" dataset whose suffix follows its parent type, N
// for 1 and E for 4; the rows are sorted so the comparison does not depend on dictionary order.
TEST_F(KitLibraryDefTest, IdNamesAndMatchSet)
{
    vsy_Dictionary* dict = vsy_DictionaryBegin();
    vsy_DictionaryInsert(dict, "SKIN", Ids({1, 2}, 1, 0));
    vsy_DictionaryInsert(dict, "SOLID", Ids({3}, 4, 0));
    vdm_LibraryDefIdNames(dict, library);
    std::vector<std::string> rows = Rows();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"ID.[SKIN]:N 2 1 2 1 1090", "ID.[SOLID]:E 1 1 1 1 1091"}));
    vsy_DictionaryForEach(dict, EndIdTran);
    vsy_DictionaryEnd(dict);

    // vdm_IdTranMatchSet returns 1 when the translation holds exactly the n ids; otherwise it
    // returns 0 and overwrites the translation with the array, so the same call then returns 1.
    // After {5, 9} the translation holds 5, 9: id 2 is 9 and the count is 2.
    vis_IdTran* t = Ids({5, 6, 7});
    const int same[3] = {5, 6, 7}, other[2] = {5, 9};
    EXPECT_EQ(vdm_IdTranMatchSet(t, 3, same), 1);
    EXPECT_EQ(vdm_IdTranMatchSet(t, 2, same), 0);
    EXPECT_EQ(vdm_IdTranMatchSet(t, 2, same), 1);
    EXPECT_EQ(vdm_IdTranMatchSet(t, 2, other), 0);
    int id = 0, n = 0;
    vis_IdTranGetId(t, 2, &id);
    vis_IdTranCount(t, 0, &n);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(n, 2);
    vis_IdTranEnd(t);
}

// Each row of packed layer words is reduced to one packed word of a pattern code and the word
// count, with flag 1 when the row follows no regular pattern. Regular rows give their code, such
// as 2 for two layers of 7 then 8 with count 4; irregular rows still get a packed word with code 0
// and their word count, and an empty row gives 0.
TEST_F(KitLibraryDefTest, SectionWordsFromLayerRows)
{
    auto packed = [](std::vector<std::pair<int, int>> words) {
        std::vector<int> out;
        for (auto w : words) {
            int p = 0;
            vis_LayPosPack(w.first, w.second, &p);
            out.push_back(p);
        }
        return out;
    };
    struct Case
    {
        std::vector<std::pair<int, int>> words;
        int code, number, flag;
    };
    const Case cases[] = {
        {{{7, 1}, {8, 1}, {7, 2}, {8, 2}}, 2, 4, 0},
        {{{7, 1}, {8, 1}, {7, 3}}, 0, 3, 1},
        {{{7, 1}, {1, 1}, {8, 1}, {7, 2}, {1, 2}, {8, 2}}, 3, 6, 0},
        {{{7, 1}, {1, 1}}, 5, 2, 0},
        {{{1, 1}, {8, 1}, {1, 2}}, 6, 3, 0},                     // the last layer cut short
        {{{7, 1}, {9, 1}, {1, 1}, {10, 1}, {8, 1}}, 11, 5, 0},
        {{{4, 1}, {4, 2}, {4, 3}}, 4, 3, 0},
        {{{7, 1}, {8, 1}, {7, 2}, {8, 2}, {7, 2}}, 0, 5, 1},     // layer 2 longer than the pattern
        {{{7, 1}, {8, 1}, {8, 2}}, 0, 3, 1},                     // codes out of pattern
        {{{7, 1}, {8, 1}, {7, 2}, {7, 3}}, 0, 4, 1},             // layer 3 before layer 2 is whole
        {{{7, 2}, {8, 2}}, 0, 2, 1},                             // not starting with layer 1
        {{}, 0, 0, 0},
    };
    vsy_CVect* rows = vsy_CVectBegin();
    int n = 0;
    for (const Case& c : cases) {
        std::vector<int> w = packed(c.words);
        vsy_CVectSet(rows, ++n, static_cast<int>(w.size()), w.data());
    }
    vis_IdTran* ids = vis_IdTranBegin();
    int flag = -1;
    // Over all rows the flag is 1 because some rows are irregular; each row is then redone alone,
    // with a null translation, to read its own flag.
    vdm_IdTranFromCVect(rows, n, ids, &flag);
    EXPECT_EQ(flag, 1);
    for (int e = 1; e <= n; ++e) {
        const Case& c = cases[e - 1];
        int id = 0, expected = 0;
        vis_IdTranGetId(ids, e, &id);
        // An empty row expects plain 0 rather than a packed (0, 0).
        if (c.number)
            vis_LayPosPack(c.code, c.number, &expected);
        EXPECT_EQ(id, expected) << "row " << e;
        vsy_CVect* one = vsy_CVectBegin();
        std::vector<int> w = packed(c.words);
        vsy_CVectSet(one, 1, static_cast<int>(w.size()), w.data());
        int f = -1;
        vdm_IdTranFromCVect(one, 1, nullptr, &f);
        EXPECT_EQ(f, c.flag) << "row " << e;
        vsy_CVectEnd(one);
    }
    vis_IdTranEnd(ids);
    vsy_CVectEnd(rows);
}

// One dataset per name is defined at library indices 0 to 17, and each probe returns the indices
// of its family. The order is the probe's own, not the library's: the restraint probe gives 6
// before 5. The load-case probe also filters by class and kind, so (3, 7) finds both
// LOAD.DMOM.FACE names at 8 and 17, and (2, 2) finds none.
TEST_F(KitLibraryDefTest, ModelFamilyProbes)
{
    vdm_Dataset* d = nullptr;
    const char* names[] = {"GLOB.T", "MATL.T", "PROP.T", "FUNC.T", "SOLN.T", "REST.ELEM.COMP.E:4", "REST.COMP.N:2",
                           "LOAD.PRES.FACE.EFN:1", "LOAD.DMOM.FACE.E:3", "LOAD.HEAT.N:2", "LOAD.ACCL.T:1",
                           "LOAD.HEAT.ELEM.EL:1", "CONT.T:1", "CONT.T:2", "INIT.DOF.N:1", "MPC.NODE.T:1",
                           "ASURF.TYPE.T:7", "LOAD.DMOM.FACE.EFN:4"};
    for (const char* name : names)
        vdm_LibraryDefOne(library, 0, name, 1, 1, 1, std::string(name) == "MATL.T" ? SYS_FLOAT : SYS_DOUBLE, &d);
    int idx[8], count = -1;
    // Runs a probe with room for 8 indices and returns the ones found.
    auto found = [&](void (*probe)(vdm_Library*, int, int*, int*)) {
        probe(library, 8, idx, &count);
        return std::vector<int>(idx, idx + count);
    };
    EXPECT_EQ(found(vdm_LManFindGProp), std::vector<int>{0});
    EXPECT_EQ(found(vdm_LManFindMProp), std::vector<int>{}); // a float "MATL.T" is a result
    EXPECT_EQ(found(vdm_LManFindEProp), std::vector<int>{2});
    EXPECT_EQ(found(vdm_LManFindTCurve), std::vector<int>{3});
    EXPECT_EQ(found(vdm_LManFindSProp), std::vector<int>{4});
    EXPECT_EQ(found(vdm_LManFindRCase), (std::vector<int>{6, 5}));
    EXPECT_EQ(found(vdm_LManFindCPair), (std::vector<int>{12, 13}));
    EXPECT_EQ(found(vdm_LManFindICase), std::vector<int>{14});
    EXPECT_EQ(found(vdm_LManFindMCase), std::vector<int>{15});
    EXPECT_EQ(found(vdm_LManFindASurf), std::vector<int>{16});
    struct LoadCase
    {
        int loadclass, kind;
        std::vector<int> found;
    };
    const LoadCase loads[] = {{3, 2, {7}}, {2, 2, {}}, {3, 7, {8, 17}}, {1, 3, {9}}, {4, 0, {10}},
                              {4, 2, {11}}, {4, 1, {}}, {1, 9, {}}, {5, 1, {}}};
    for (const LoadCase& l : loads) {
        vdm_LManFindLCase(library, l.loadclass, l.kind, 8, idx, &count);
        EXPECT_EQ(std::vector<int>(idx, idx + count), l.found) << l.loadclass << " " << l.kind;
    }
}

// With 0 as the ninth argument a definition reports "File not open" under the given operation
// name, sets ierr and defines nothing. SYS_NODATATYPE with zero sizes creates a sub-library as the
// user pointer of dataset 1, with the parent's name and memory type. Attribute definitions check
// the dataset index and number attributes per dataset from 0.
TEST_F(KitLibraryDefTest, MemoryLibraryDefinitions)
{
    int ierr = 0, index = -1, att = -1;
    char name[256] = "";
    vdm_LibraryDefDataset(library, "D.N:1", 3, 3, 1, SYS_FLOAT, &index, name, 0, "vdm_MemLibDefDataset", &ierr);
    expectReport("vdm_MemLibDefDataset", SYS_ERROR_OPERATION, "File not open");
    EXPECT_EQ(ierr, SYS_ERROR_OPERATION);
    EXPECT_EQ(Count(), 0);
    // Reset so the check further down shows that the successful calls leave ierr at 0.
    ierr = 0;
    vdm_LibraryDefDataset(library, "D.N:1", 3, 3, 1, SYS_FLOAT, &index, name, 1, "op", &ierr);
    EXPECT_EQ(index, 0);
    EXPECT_STREQ(name, "D.N:1");
    vdm_LibraryDefDataset(library, "SUB", 0, 0, 0, SYS_NODATATYPE, &index, name, 1, "op", &ierr);
    EXPECT_EQ(index, 1);
    void* sub = nullptr;
    vdm_LibraryGetUserPtr(library, 1, &sub);
    ASSERT_NE(sub, nullptr);
    char subname[VDM_LIBRARY_NAME];
    int type = 0;
    vdm_LibraryInq(static_cast<vdm_Library*>(sub), subname, &type);
    EXPECT_STREQ(subname, "test");
    EXPECT_EQ(type, VDM_LIBRARY_MEMORY);
    EXPECT_EQ(ierr, 0);

    vdm_LibraryDefAttribute(library, 0, "Contents", 9, VDM_ATT_TEXT, &att, 0, "op", &ierr);
    expectReport("op", SYS_ERROR_OPERATION, "File not open");
    vdm_LibraryDefAttribute(library, 2, "Contents", 9, VDM_ATT_TEXT, &att, 1, "op", &ierr);
    expectReport("op", SYS_ERROR_OPERATION, "Dataset= 2 does not exist");
    vdm_LibraryDefAttribute(library, -1, "Contents", 9, VDM_ATT_TEXT, &att, 1, "op", &ierr);
    expectReport("op", SYS_ERROR_OPERATION, "Dataset= -1 does not exist");
    vdm_LibraryDefAttribute(library, 0, "Contents", 9, VDM_ATT_TEXT, &att, 1, "op", &ierr);
    EXPECT_EQ(att, 0);
    vdm_LibraryDefAttribute(library, 0, "Time", 1, VDM_ATT_FLOAT, &att, 1, "op", &ierr);
    EXPECT_EQ(att, 1);
    expectNoReport();
    // The sub-library held as dataset 1's user pointer is ended through the release callback
    // before TearDown ends the library.
    vdm_LibraryFreeUserPtr(library, [](void* p) { vdm_LibraryEnd(static_cast<vdm_Library*>(p)); });
}

} // namespace

} // namespace library_def_test
