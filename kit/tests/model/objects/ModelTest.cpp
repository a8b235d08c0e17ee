/*
 * Tests the model container. It holds one connectivity together with a grid function table bound
 * to it, single objects such as units and global properties, hash tables of objects by id and
 * lists, and ends what it owns when deleted. It also tests element thickness lookup and the model
 * datasets that a connectivity writes into an in-memory library. Element thickness is taken from
 * element data of key 2 and otherwise from the element's shell property. Last come the element
 * data offsets computed from section counts. MakeConnect builds the shared mesh of ten nodes and
 * three elements. SetThicknesses installs element data bound to the model's grid function table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_CPair.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_ICase.h"
#include "kit/model/objects/vis_MCase.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"

namespace model_test {

namespace {

class KitModelTest : public KitTest
{
};

// Ten nodes on a line of unit cubes: a hexahedron (nodes 1-8), a quadrilateral (5-8) and a
// wedge (3, 4, 9, 7, 8, 10).
vis_Connect* MakeConnect(int precision = 4)
{
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectPre(c, precision);
    // Ten nodes and three elements, each numbered from 1.
    vis_ConnectDef(c, 10, 3);
    const double x[10][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1},
                             {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {1, 2, 0}, {1, 2, 1}};
    for (int n = 1; n <= 10; ++n)
        vis_ConnectSetCoordsdv(c, n, x[n - 1]);
    const int hex[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int quad[4] = {5, 6, 7, 8};
    const int wedge[6] = {3, 4, 9, 7, 8, 10};
    // Each element gets its shape and then its node list of 8, 4 and 6 nodes, 18 element nodes in
    // all.
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_HEX, 0, 0, 0);
    vis_ConnectSetElemNode(c, 1, hex);
    vis_ConnectSetTopology(c, 2, VIS_SHAPE_QUAD, 0, 0, 0);
    vis_ConnectSetElemNode(c, 2, quad);
    vis_ConnectSetTopology(c, 3, VIS_SHAPE_WED, 0, 0, 0);
    vis_ConnectSetElemNode(c, 3, wedge);
    return c;
}

// Thicknesses per element node (element data of key 2) of the model's element 2, the
// quadrilateral, in a table of its own.
vis_ElemDat* SetThicknesses(vis_Model* model, const double t[4])
{
    void* gridfun = nullptr;
    // Takes the table the model built for its connectivity, so this is called after a connectivity
    // is set.
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    vsy_HashTable* data = vsy_HashTableBegin();
    vis_ElemDat* thickness = vis_ElemDatBegin();
    vis_ElemDatSetObject(thickness, VIS_OBJ_GRIDFUN, gridfun);
    vis_ElemDatPre(thickness, 4);
    vis_ElemDatDef(thickness, 3, 4, 1, 0);
    // Element 2, the quadrilateral, gets its four values.
    vis_ElemDatSetDatadv(thickness, 2, 1, t);
    vsy_HashTableInsert(data, 2, thickness);
    // The model takes the table; the returned pointer is used later to change the data in place.
    vis_ModelSetHashTable(model, VIS_OBJ_ELEMDAT, data);
    return thickness;
}

int NumberOf(vis_Connect* c, int type)
{
    // -1 remains when the call writes nothing.
    int n = -1;
    vis_ConnectNumber(c, type, &n);
    return n;
}

TEST_F(KitModelTest, ConnectivityAndGridFunctionTables)
{
    vis_Model* model = vis_ModelBegin();
    vis_Connect* first = MakeConnect();
    // Setting a connectivity makes the model build a grid function table bound to it.
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, first);
    void* table = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &table);
    ASSERT_NE(table, nullptr);
    auto* gridfun = static_cast<vis_GridFun*>(table);
    EXPECT_EQ(gridfun->obj, first);
    // A second connectivity refills the model's own table (the first is the caller's again).
    vis_Connect* second = MakeConnect();
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, second);
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &table);
    // The same table object is rebound and not replaced.
    EXPECT_EQ(table, gridfun);
    EXPECT_EQ(gridfun->obj, second);
    vis_ConnectEnd(first);

    // A caller's table replaces (and ends) the model's own; a later connectivity leaves it.
    vis_GridFun* own = vis_GridFunBegin();
    vis_ModelSetObject(model, VIS_OBJ_GRIDFUN, own);
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &table);
    EXPECT_EQ(table, own);
    // Setting the connectivity again does not bind the caller's table.
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, second);
    EXPECT_EQ(own->obj, nullptr);
    expectNoReport();

    // Unknown types are refused and leave the output alone.
    vsy_HashTable* unchanged = reinterpret_cast<vsy_HashTable*>(&table);
    vis_ModelGetHashTable(model, 2999, &unchanged);
    expectReport("vis_ModelGetHashTable", SYS_ERROR_OBJECTTYPE, "type= 2999");
    EXPECT_EQ(unchanged, reinterpret_cast<vsy_HashTable*>(&table));
    // A connectivity is a single object and not a table, so SetHashTable refuses it.
    vis_ModelSetHashTable(model, VIS_OBJ_CONNECT, nullptr);
    expectReport("vis_ModelSetHashTable", SYS_ERROR_OBJECTTYPE, "type= 2080");
    vis_ModelSetObject(model, 2100, nullptr);
    expectReport("vis_ModelSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= 2100");
    vis_ModelGetObject(model, 2113, &table);
    expectReport("vis_ModelGetObject", SYS_ERROR_OBJECTTYPE, "objecttype= 2113");
    vsy_List* list = nullptr;
    vis_ModelSetList(model, 2281, list);
    expectReport("vis_ModelSetList", SYS_ERROR_OBJECTTYPE, "type= 2281");
    vis_ModelGetList(model, 2300, &list);
    expectReport("vis_ModelGetList", SYS_ERROR_OBJECTTYPE, "type= 2300");
    // Borrowed setting is refused for units.
    vis_ModelSetObjectBorrowed(model, VIS_OBJ_UNITS, nullptr);
    expectReport("vis_ModelSetObjectBorrowed", SYS_ERROR_OBJECTTYPE, "objecttype= 2640");
    // The object keeps the code of the last refusal.
    EXPECT_EQ(vsy_ObjectError(model), SYS_ERROR_OBJECTTYPE);

    vis_ModelSetParam(model, 7);
    int param = 0;
    vis_ModelGetParam(model, &param);
    EXPECT_EQ(param, 7);
    vis_ModelDelete(model); // ends the second connectivity and the caller's table
    vis_ModelEnd(model);
}

TEST_F(KitModelTest, DeleteEndsEverythingTheModelHolds)
{
    vis_Model* model = vis_ModelBegin();
    vis_Connect* c = MakeConnect();
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
    // The model takes the units object straight from Begin; delete must end it.
    vis_ModelSetObject(model, VIS_OBJ_UNITS, vis_UnitsBegin());
    vis_GProp* gprop = vis_GPropBegin();
    vis_GPropAddUserValue(gprop, 0, "Solver", nullptr, 3, "X");
    vis_ModelSetObject(model, VIS_OBJ_GPROP, gprop);

    vsy_HashTable* systems = vsy_HashTableBegin();
    for (int id = 1; id <= 2; ++id) {
        vis_CoordSys* cs = vis_CoordSysBegin();
        vis_CoordSysDef(cs, 1);
        vsy_HashTableInsert(systems, id, cs);
    }
    vis_ModelSetHashTable(model, VIS_OBJ_COORDSYS, systems);

    const double t[4] = {0.5, 0.5, 0.75, 0.75};
    SetThicknesses(model, t);

    // Every set table has a set with a user property at id 1 and an empty set at id 2.
    for (int type : {VIS_OBJ_NODESETS, VIS_OBJ_ELEMSETS, VIS_OBJ_ENTSETS}) {
        vsy_HashTable* sets = vsy_HashTableBegin();
        vis_IdTran* set = vis_IdTranBegin();
        vis_IdTranSetId(set, 1, 1);
        vis_UProp* u = vis_UPropBegin();
        vis_UPropSetType(u, 1, "Tag", 4, 3);
        vis_UPropSetValuec(u, 1, "TOP");
        vis_IdTranSetUProp(set, u);
        vsy_HashTableInsert(sets, 1, set);
        vsy_HashTableInsert(sets, 2, vis_IdTranBegin());
        vis_ModelSetHashTable(model, type, sets);
    }
    // A material, an element property and two steps; empty tables of every other kind.
    vsy_HashTable* materials = vsy_HashTableBegin();
    vsy_HashTableInsert(materials, 1, vis_MPropBegin());
    vis_ModelSetHashTable(model, VIS_OBJ_MPROP, materials);
    vsy_HashTable* properties = vsy_HashTableBegin();
    vis_EProp* shell = vis_EPropBegin();
    vis_EPropDef(shell, 2);
    vis_EPropAddUserValue(shell, 0, "Offset", nullptr, 4, &t[0]);
    vsy_HashTableInsert(properties, 1, shell);
    vis_ModelSetHashTable(model, VIS_OBJ_EPROP, properties);
    vsy_List* steps = vsy_ListBegin();
    for (int step = 0; step < 2; ++step) {
        vis_SProp* sprop = vis_SPropBegin();
        vis_SPropSetValuec(sprop, 21, "Step");
        vsy_ListAppend(steps, sprop);
    }
    vis_ModelSetList(model, VIS_OBJ_SPROP, steps);
    for (int type : {VIS_OBJ_RCASE, VIS_OBJ_LCASE, VIS_OBJ_ICASE, VIS_OBJ_MCASE, VIS_OBJ_FPROP, VIS_OBJ_CPAIR,
                     VIS_OBJ_ASURF})
        vis_ModelSetHashTable(model, type, vsy_HashTableBegin());
    // Cases and contact pairs that hold data.
    {
        const double v = 1.0;
        const int nodes[2] = {1, 2};
        vis_RCase* rc = vis_RCaseBegin();
        vis_RCaseSetSPCdv(rc, 1, 1, VIS_RCASE_VALUE, &v, 0);
        vis_MCase* mc = vis_MCaseBegin();
        vis_MCaseSetCon(mc, 1, VIS_MCASE_TIE, nodes);
        vis_ICase* ic = vis_ICaseBegin();
        vis_ICaseSetSPVdv(ic, 1, VIS_ICASE_VALUE, 1, nodes, &v);
        vis_CPair* cp = vis_CPairBegin();
        vis_CPairDef(cp, 3, 1);
        vis_CPairSetSlaveNodedv(cp, 2, v);
        const std::pair<int, void*> objects[] = {
            {VIS_OBJ_RCASE, rc}, {VIS_OBJ_MCASE, mc}, {VIS_OBJ_ICASE, ic}, {VIS_OBJ_CPAIR, cp}};
        // GetHashTable returns the model's own table, so inserting into it fills the model.
        for (auto [type, object] : objects) {
            vsy_HashTable* table = nullptr;
            vis_ModelGetHashTable(model, type, &table);
            vsy_HashTableInsert(table, 1, object);
        }
    }

    double values[8];
    // Element 2 gets its four values from the element data table.
    vis_ModelElemThickness(model, 2, values);
    EXPECT_EQ(std::vector<double>(values, values + 4), std::vector<double>(t, t + 4));
    std::fill(values, values + 8, -1.0);
    // The hexahedron has no element data; all eight slots are overwritten with 0.
    vis_ModelElemThickness(model, 1, values);
    EXPECT_EQ(std::vector<double>(values, values + 8), std::vector<double>(8, 0.0));

    vis_ModelDelete(model);
    expectNoReport();
    // table starts at a live pointer to show that the call writes null after delete.
    vsy_HashTable* table = systems;
    vis_ModelGetHashTable(model, VIS_OBJ_COORDSYS, &table);
    EXPECT_EQ(table, nullptr);
    void* object = c;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    EXPECT_EQ(object, nullptr);
    // An empty model can be deleted again, filled again and ended.
    vis_ModelDelete(model);
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, MakeConnect());
    vis_ModelDelete(model);
    vis_ModelEnd(model);
    // No allocated block is left after delete and end.
    EXPECT_EQ(liveBlocks(), 0u);
}

// A format library keeps its connectivity and lends it to the model; the readers go on using
// it after the model is gone, and the library ends it when it closes.
TEST_F(KitModelTest, BorrowedConnectivityOutlivesTheModel)
{
    vis_Connect* owned = MakeConnect();
    vis_Model* model = vis_ModelBegin();
    // Borrowed: the model uses the connectivity but does not end it.
    vis_ModelSetObjectBorrowed(model, VIS_OBJ_CONNECT, owned);
    void* gridfun = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    // The table was built for the borrowed connectivity; asked with 4 it gives its three elements.
    EXPECT_EQ(vis_GridFun_Number(static_cast<vis_GridFun*>(gridfun), 4), 3);
    vis_ModelDelete(model);
    vis_ModelEnd(model);
    EXPECT_EQ(NumberOf(owned, 1), 10);
    double x[3];
    int node = 10;
    // Node 10 lies at (1, 2, 1), so its y is 2 when the connectivity is still alive.
    vis_ConnectCoordsdv(owned, 1, &node, x);
    EXPECT_EQ(x[1], 2.0);
    vis_ConnectEnd(owned);

    // Setting an owned connectivity afterwards makes the model its owner again.
    model = vis_ModelBegin();
    vis_Connect* lent = MakeConnect();
    vis_ModelSetObjectBorrowed(model, VIS_OBJ_CONNECT, lent);
    // The owned connectivity replaces the borrowed one without ending it.
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, MakeConnect());
    vis_ModelDelete(model);
    vis_ModelEnd(model);
    EXPECT_EQ(NumberOf(lent, 4), 3);
    vis_ConnectEnd(lent);
}

TEST_F(KitModelTest, ThicknessesNeedAConnectivity)
{
    vis_Model* model = vis_ModelBegin();
    double t[4] = {9, 9, 9, 9};
    // With no connectivity the call reports and leaves the output as it was.
    vis_ModelElemThickness(model, 1, t);
    expectReport("vis_ModelElemThickness", SYS_ERROR_NULLOBJECT, "Connect object");
    EXPECT_EQ(t[0], 9.0);
    // Thickness data of another layout give their first n values, never more.
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, MakeConnect());
    void* gridfun = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_GRIDFUN, &gridfun);
    vsy_HashTable* data = vsy_HashTableBegin();
    vis_ElemDat* vectors = vis_ElemDatBegin();
    vis_ElemDatSetObject(vectors, VIS_OBJ_GRIDFUN, gridfun);
    vis_ElemDatPre(vectors, 4);
    // This element data holds three values per element node, 12 for the quadrilateral.
    vis_ElemDatDef(vectors, 3, 4, 1, 1);
    std::vector<double> v(12);
    for (int i = 0; i < 12; ++i)
        v[i] = i + 1;
    vis_ElemDatSetDatadv(vectors, 2, 1, v.data());
    vsy_HashTableInsert(data, 2, vectors);
    vis_ModelSetHashTable(model, VIS_OBJ_ELEMDAT, data);
    double guard[5] = {0, 0, 0, 0, -7};
    // Only the first four of the twelve values are copied; the fifth guard slot keeps -7.
    vis_ModelElemThickness(model, 2, guard);
    EXPECT_EQ(std::vector<double>(guard, guard + 5), (std::vector<double>{1, 2, 3, 4, -7}));
    vis_ModelDelete(model);
    vis_ModelEnd(model);
}

// Without thicknesses of its own (no element data, or a first value of 0) a shell element
// takes its property's corner thicknesses at its nodes.
TEST_F(KitModelTest, ThicknessesOfTheShellProperty)
{
    vis_Model* model = vis_ModelBegin();
    vis_Connect* c = MakeConnect();
    // Association type 2 points element 2 at property 7 and the others at 8.
    for (int element : {1, 2, 3})
        vis_ConnectSetElemAssoc(c, 2, element, element == 2 ? 7 : 8);
    vis_ModelSetObject(model, VIS_OBJ_CONNECT, c);
    double t[8];
    vis_ModelElemThickness(model, 2, t);
    // With no property table the four values are zeros.
    EXPECT_EQ(std::vector<double>(t, t + 4), std::vector<double>(4, 0.0)); // no property table

    vsy_HashTable* properties = vsy_HashTableBegin();
    vis_EProp* shell = vis_EPropBegin();
    vis_EPropDef(shell, 2);
    const double corners[4] = {0.5, 1.0, 1.5, 2.0};
    vis_EPropSetValuedv(shell, 7, corners);
    vsy_HashTableInsert(properties, 7, shell);
    vis_EProp* solid = vis_EPropBegin();
    // Property 8 is defined with another class than the shell property 7, though it has the same
    // corner values.
    vis_EPropDef(solid, 1);
    vis_EPropSetValuedv(solid, 7, corners);
    vsy_HashTableInsert(properties, 8, solid);
    vis_ModelSetHashTable(model, VIS_OBJ_EPROP, properties);
    vis_ModelElemThickness(model, 2, t);
    EXPECT_EQ(std::vector<double>(t, t + 4), std::vector<double>(corners, corners + 4));
    // Another class gives nothing, nor does an element without a property of its id.
    std::fill(t, t + 8, -1.0);
    vis_ModelElemThickness(model, 1, t);
    EXPECT_EQ(std::vector<double>(t, t + 8), std::vector<double>(8, 0.0));
    // Property 9 does not exist, so element 2 gets zeros.
    vis_ConnectSetElemAssoc(c, 2, 2, 9);
    vis_ModelElemThickness(model, 2, t);
    EXPECT_EQ(std::vector<double>(t, t + 4), std::vector<double>(4, 0.0));
    // Back to property 7 for the element data cases below.
    vis_ConnectSetElemAssoc(c, 2, 2, 7);

    // Element data: a non-zero first value is the element's own; a zero one is not.
    const double own[4] = {3, 3, 3, 3};
    vis_ElemDat* thickness = SetThicknesses(model, own);
    vis_ModelElemThickness(model, 2, t);
    EXPECT_EQ(std::vector<double>(t, t + 4), std::vector<double>(own, own + 4));
    const double zero[4] = {0, 9, 9, 9};
    // A first value of 0 makes the other values ignored, and the property corners apply.
    vis_ElemDatSetDatadv(thickness, 2, 1, zero);
    vis_ModelElemThickness(model, 2, t);
    EXPECT_EQ(std::vector<double>(t, t + 4), std::vector<double>(corners, corners + 4));
    expectNoReport();
    vis_ModelDelete(model);
    vis_ModelEnd(model);
}

TEST_F(KitModelTest, AllocationFailures)
{
    failAllocation(1);
    EXPECT_EQ(vis_ModelBegin(), nullptr);
    expectReport("Model", SYS_ERROR_MEMORY, "Creation Failure");
    EXPECT_TRUE(forEachAllocationFailure([] {
        vis_Model* m = vis_ModelBegin();
        vis_Connect* c = vis_ConnectBegin();
        // The model takes the connectivity only when both Begin calls succeed. Otherwise the
        // connectivity is ended directly, including a null one.
        if (m && c) {
            vis_ModelSetObject(m, VIS_OBJ_CONNECT, c);
            vis_ModelDelete(m);
        } else {
            vis_ConnectEnd(c);
        }
        vis_ModelEnd(m);
    }));
}

TEST_F(KitModelTest, ModelDatasetsOfAConnectivity)
{
    vis_Connect* c = MakeConnect();
    vdm_Library* library = vdm_LibraryBegin();
    vdm_LibraryDef(library, "model", VDM_LIBRARY_MEMORY);
    // Writes the datasets selected by the two flag words for this connectivity.
    vdm_LibraryDefModel(c, library, 0x11, 0x411);
    auto rows = [&] { return KitLibraryRows(library); };
    // Ten double-precision nodes: X.N of 30 values, 3 rows, 10 columns, type 4.
    EXPECT_EQ(rows(), (std::vector<std::string>{
                          "PARAMETER.INT.T 200 1 200 1 1012", "PARAMETER.HOL.T 200 1 200 3 1013",
                          "X.N 30 3 10 4 1020", "NID.N 10 1 10 1 1022", "ELEM.NODE.EL 18 1 3 1 1004",
                          "ELEM.SIZE.E 3 1 3 1 1036", "ELEM.SHAP.E 3 1 3 1 1037", "ELEM.MIJK.E 9 3 3 1 1038",
                          "ELEM.TYPE.E 3 1 3 1 1005", "ELEM.TYPE.EXT.E 3 1 3 1 1035", "ELEM.TYPE.HOL.E 6 2 3 3 1008",
                          "EID.E 3 1 3 1 1009", "MID.E 3 1 3 1 1010", "PID.E 3 1 3 1 1011", "ERS.CID.E 3 1 3 1 1014",
                          "ELEM.SPEC.E 3 1 3 1 1031", "PARTID.E 3 1 3 1 1016"}));
    vdm_Dataset* d = nullptr;
    // Dataset positions follow the order of the rows: 0 is the integer parameters, 2 the
    // coordinates, 4 the element nodes.
    vdm_LibraryGetDataset(library, 0, &d);
    EXPECT_EQ(KitDatasetAttributes(d), (std::map<std::string, std::string>{{"Model", "Parameters"},
                                                                            {"Description", "Model Integer Parameters"}}));
    vdm_LibraryGetDataset(library, 2, &d);
    EXPECT_EQ(KitDatasetAttributes(d), (std::map<std::string, std::string>{{"Model", "Mesh"},
                                                                            {"Description", "Node Coordinates"},
                                                                            {"Contents", "Position"},
                                                                            {"DataType", "Vector"}}));
    vdm_LibraryGetDataset(library, 4, &d);
    EXPECT_EQ(KitDatasetAttributes(d)["Structure"], "ElementNode");
    vdm_LibraryEnd(library);

    // Every other flag, associations, systems, parts, normals.
    vis_ConnectSetNodeAssoc(c, 9, 3, 5);
    vis_ConnectSetNodeAssoc(c, 4, 2, 1);
    vis_ConnectSetNodeAssoc(c, 34, 1, 4);
    vis_ConnectSetElemAssoc(c, 4, 3, -2);
    vis_ConnectSetElemAssoc(c, 42, 1, 3);
    vis_ConnectSetElemAssoc(c, 35, 1, 6);
    vis_ConnectSetElemEntAssoc(c, 34, 2, 1, 3, 11);
    vis_ConnectSetElemEntAssoc(c, 34, 2, 3, 1, 12);
    vis_ConnectSetElemEntAssoc(c, 35, 3, 1, 6, 13);
    vis_ConnectSetPartName(c, 4, "WING");
    const int ijk[3] = {2, 3, 4};
    vis_ConnectSetPartIJK(c, 9, ijk);
    const double normals[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    vis_ConnectSetElemNormdv(c, 2, 1, normals);
    library = vdm_LibraryBegin();
    vdm_LibraryDef(library, "model", VDM_LIBRARY_MEMORY);
    // With every flag bit given, datasets appear for the associations, part data and normals set
    // above.
    vdm_LibraryDefModel(c, library, 0xfff, 0xffffff);
    std::vector<std::string> all = rows();
    auto has = [&](const std::string& row) { return std::find(all.begin(), all.end(), row) != all.end(); };
    for (const char* row : {"X.N 30 3 10 4 1020", "CREFID.N 10 1 10 1 1042", "DOF.CID.N 10 1 10 1 1025",
                            "NODE.TYPE.N 10 1 10 1 1023", "COLORID.N 10 1 10 1 1027", "PARTID.N 10 1 10 1 1028",
                            "GEOEDGE.N 10 1 10 1 1070", "ERS.VEC.E 9 3 3 2 1018", "EMT.VEC.E 9 3 3 2 1061",
                            "THICKNESS.EL 18 1 3 4 1050", "FIBERBOT.EL 18 1 3 4 1053", "OFFSET.VEC.EL 54 3 3 4 1052",
                            "GEOFACE.E 3 1 3 1 1074", "GEOEDGE.ELEM.EDGE.T 6 3 2 1 1076",
                            "GEOFACE.ELEM.FACE.T 3 3 1 1 1077", "INDX.ELEM.NORM.FACE.T 2 2 1 1 1086",
                            "ELEM.NORM.FACE.EFN 12 3 1 4 1085", "ELEM.EIPS.E 3 1 3 1 1041", "SEID.E 3 1 3 1 1043",
                            "SYMMID.E 3 1 3 1 1044", "DOMAIN.E 3 1 3 1 1059", "PINFLAGS.E 3 1 3 1 1078",
                            "PARTNAME.ID.T 1 1 1 1 1080", "PARTNAME.T 20 20 1 3 1081", "PARTIJK.ID.T 1 1 1 1 1088",
                            "PARTIJK.T 3 3 1 1 1089"})
        EXPECT_TRUE(has(row)) << row;
    // Even with these flags, these datasets are not written for this connectivity.
    for (const char* missing : {"GEOVERT.N", "DOMAIN.N", "GEOEDGE.E", "ELEM.TECH.E", "INDX.ELEM.TANG.EDGE.T"})
        for (const std::string& row : all)
            EXPECT_NE(row.substr(0, row.find(' ')), missing);
    int n = 0;
    vdm_LibraryGetNumDataset(library, &n);
    // Attributes are checked by name, because positions depend on which rows were written.
    for (int i = 0; i < n; ++i) {
        vdm_LibraryGetDataset(library, i, &d);
        char name[VDM_DATASET_NAME];
        vdm_DatasetGetName(d, name);
        if (std::string(name) == "ELEM.NORM.FACE.EFN") {
            EXPECT_EQ(KitDatasetAttributes(d)["Link.Index"], "INDX.ELEM.NORM.FACE.T");
        }
        if (std::string(name) == "THICKNESS.EL") {
            EXPECT_EQ(KitDatasetAttributes(d)["Model"], "Element Data Arrays");
        }
    }
    vdm_LibraryEnd(library);

    // A system code that takes a vector per node makes the system data per element node.
    vis_ConnectSetElemAssoc(c, 4, 2, -19);
    library = vdm_LibraryBegin();
    vdm_LibraryDef(library, "model", VDM_LIBRARY_MEMORY);
    vdm_LibraryDefModel(c, library, 0x1, 0x2);
    all = rows();
    // Per element node this is 18 × 3 = 54 values, in place of 3 × 3 = 9 per element.
    EXPECT_TRUE(has("ERS.VEC.EL 54 3 3 2 1018"));
    EXPECT_FALSE(has("ERS.VEC.E 9 3 3 2 1018"));
    // The row count is used as the dataset count for this library.
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        vdm_LibraryGetDataset(library, i, &d);
        char name[VDM_DATASET_NAME];
        vdm_DatasetGetName(d, name);
        if (std::string(name) == "ERS.VEC.EL") {
            EXPECT_EQ(KitDatasetAttributes(d)["Structure"], "ElementNode");
        }
    }
    vdm_LibraryEnd(library);
    vis_ConnectEnd(c);
}

TEST_F(KitModelTest, ElementDataOffsets)
{
    // Elements of 8, 4 and 6 nodes; 2, 0 (no data) and 3 sections.
    vis_Connect* c = MakeConnect();
    vis_IdTran* sections = vis_IdTranBegin();
    int packed = 0;
    // The second packed number is the section count here: 2 for element 1 and 3 for element 3.
    // Element 2 has none.
    vis_LayPosPack(2, 2, &packed);
    vis_IdTranSetId(sections, 1, packed);
    vis_IdTranSetId(sections, 2, 0);
    vis_LayPosPack(1, 3, &packed);
    vis_IdTranSetId(sections, 3, packed);
    vis_IdTran* offsets = vis_IdTranBegin();
    auto ids = [&](int count) {
        std::vector<int> out;
        for (int i = 1; i <= count; ++i) {
            int id = -1;
            vis_IdTranGetId(offsets, i, &id);
            out.push_back(id);
        }
        return out;
    };
    vdm_ElemDataOffsets(sections, nullptr, 3, 2, c, 6, offsets);
    // Element 1 spans 8 nodes × 6 values × 2 sections = 96, and element 2 adds nothing, so element
    // 3 also starts at 96.
    EXPECT_EQ(ids(3), (std::vector<int>{0, 96, 96}));
    vdm_ElemDataOffsets(sections, nullptr, 3, 0, c, 6, offsets);
    // Here the fourth argument 0 drops the node factor: element 1 spans 6 × 2 = 12.
    EXPECT_EQ(ids(3), (std::vector<int>{0, 12, 12}));
    vdm_ElemDataOffsets(nullptr, nullptr, 3, 2, c, 1, offsets);
    // Without sections each element counts once: 8 for element 1, then 8 + 4 = 12.
    EXPECT_EQ(ids(3), (std::vector<int>{0, 8, 12}));
    vis_IdTran* list = vis_IdTranBegin();
    vis_IdTranSetId(list, 1, 3);
    vis_IdTranSetId(list, 2, 1);
    // The list orders element 3 first: 6 nodes × 1 value × 3 sections = 18 before element 1.
    vdm_ElemDataOffsets(sections, list, 2, 2, c, 1, offsets);
    EXPECT_EQ(ids(2), (std::vector<int>{0, 18}));
    // Offsets that leave the int range are refused.
    vis_LayPosPack(1, 0xffffff, &packed);
    vis_IdTranSetId(sections, 1, packed);
    vdm_ElemDataOffsets(sections, nullptr, 3, 2, c, 200, offsets);
    // 16777215 sections × 8 nodes × 200 values = 26843544000 for element 1, past INT_MAX.
    expectReport("vdm_ElemDataOffsets", SYS_ERROR_OVERFLOW, "offset= 26843544000");
    for (vis_IdTran* t : {sections, offsets, list})
        vis_IdTranEnd(t);
    vis_ConnectEnd(c);
}

} // namespace

} // namespace model_test
