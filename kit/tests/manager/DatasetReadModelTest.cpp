/*
 * Tests vdm_DatasetReadModel and its siblings for connectivity, element data, id translations, row
 * lists and named ids. Given a dataset identifier and a number, each fills a caller's buffer
 * straight from in-memory model objects. Objects builds a small model and defines its datasets in
 * a memory library. serveAll then reads every defined dataset back through the read functions and
 * checks the lengths and that nothing is written past them. Further tests check which identifiers
 * are left to the library (served 0), the reported errors for wrong lengths or missing objects,
 * and a full load through the library manager compared object by object.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_LCase.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/containers/vsy_List.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestModel.h"
#include "kit/tests/KitTestSupport.h"

namespace dataset_read_model_test {

namespace {

// A model held in kit objects: two hexahedra on twelve nodes, a quadrilateral shell on the
// top face, a blank element; user ids, materials, a named part, an edge association and a
// stored face normal; two coordinate systems, node, element and face sets, units, a global
// property and three analytic surfaces.
struct Objects
{
    // connect is begun in the constructor. The tables and the units and property objects are begun
    // here, and the destructor ends each of them.
    vis_Connect* connect = nullptr;
    vsy_HashTable* csys = vsy_HashTableBegin();
    vsy_HashTable* nodesets = vsy_HashTableBegin();
    vsy_HashTable* elemsets = vsy_HashTableBegin();
    vsy_HashTable* entsets = vsy_HashTableBegin();
    vsy_HashTable* asurf = vsy_HashTableBegin();
    vis_Units* units = vis_UnitsBegin();
    vis_GProp* gprop = vis_GPropBegin();

    Objects()
    {
        connect = vis_ConnectBegin();
        vis_ConnectPre(connect, 4);
        vis_ConnectDef(connect, 12, 4);
        // Coordinates come from k = n - 1 as (k % 2, (k / 2) % 2, k / 4): four nodes per layer at
        // z = 0, 1, 2. For node 12, k = 11 gives (1, 1, 2), the last three values of X.N.
        for (int n = 1; n <= 12; ++n) {
            const int k = n - 1;
            const double x[3] = {static_cast<double>(k % 2), static_cast<double>((k / 2) % 2),
                                 static_cast<double>(k / 4)};
            vis_ConnectSetCoordsdv(connect, n, x);
            // User ids run 101 .. 112, so node 12 has 112.
            vis_ConnectSetNodeAssoc(connect, VIS_ASSOC_USERID, n, 100 + n);
        }
        // hex1 joins layers z = 0 and 1, and hex2 joins layers 1 and 2. The quadrilateral uses the
        // four nodes of the top layer.
        const int hex1[8] = {1, 2, 4, 3, 5, 6, 8, 7}, hex2[8] = {5, 6, 8, 7, 9, 10, 12, 11};
        const int quad[4] = {9, 10, 12, 11};
        vis_ConnectSetTopology(connect, 1, VIS_SHAPE_HEX, 0, 0, 0);
        vis_ConnectSetElemNode(connect, 1, hex1);
        vis_ConnectSetTopology(connect, 2, VIS_SHAPE_HEX, 0, 0, 0);
        vis_ConnectSetElemNode(connect, 2, hex2);
        // Element 3 gets shape -1 and no nodes, so it counts 0 in ELEM.SIZE.E.
        vis_ConnectSetTopology(connect, 3, -1, 0, 0, 0);
        vis_ConnectSetTopology(connect, 4, VIS_SHAPE_QUAD, 0, 0, 0);
        vis_ConnectSetElemNode(connect, 4, quad);
        for (int e = 1; e <= 4; ++e) {
            vis_ConnectSetElemAssoc(connect, VIS_ASSOC_USERID, e, 1000 + e);
            // Only the quadrilateral has material 2.
            vis_ConnectSetElemAssoc(connect, VIS_ASSOC_MATERIAL, e, e == 4 ? 2 : 1);
        }
        // Only element 1 gets integration points, which gives ELEM.EIPS.E = 8, 0, 0, 0.
        vis_ConnectSetNumEIP(connect, 1, 8);
        // The stored value 5 is checked again after the load, read with the same leading
        // arguments.
        vis_ConnectSetElemEntAssoc(connect, 34, 2, 1, 2, 5);
        // Four nodes times three components: the face normal (0, 0, 1) at each node of face 1 of
        // element 4.
        const double normals[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        vis_ConnectSetElemNormdv(connect, 4, 1, normals);
        vis_ConnectSetPartName(connect, 7, "Block");

        for (int id : {3, 8}) {
            vis_CoordSys* cs = vis_CoordSysBegin();
            // Each system's origin z equals its id. System 3 gets type 1 and system 8 gets type 2.
            const double origin[3] = {1, 2, static_cast<double>(id)}, cosines[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
            vis_CoordSysSetOriginVectorsdv(cs, origin, cosines);
            vis_CoordSysDef(cs, id == 3 ? 1 : 2);
            vsy_HashTableInsert(csys, id, cs);
        }
        vsy_HashTableInsert(nodesets, 4, Set({101, 105, 112}, 1, 0));
        vsy_HashTableInsert(elemsets, 2, Set({1002, 1004}, 4, 0));
        // Face sets pair each element user id with a face number, served interleaved as 1001, 6,
        // 1002, 5.
        vis_IdTran* faces = Set({1001, 1002}, 4, 3);
        vis_IdTranSetEnt(faces, 1, 6);
        vis_IdTranSetEnt(faces, 2, 5);
        vsy_HashTableInsert(entsets, 9, faces);

        vis_UnitsSetBase(units, VIS_UNITS_LENGTH, 3);
        vis_UnitsSetConv(units, VIS_UNITS_LENGTH, 1);
        vis_UnitsSetFactor(units, VIS_UNITS_LENGTH, 0.001);
        // Three value kinds sit at different indices: an integer at 2, a string at 5 and a vector
        // at 11. The round trip below reads back the first two.
        vis_GPropSetValuei(gprop, 2, 37);
        vis_GPropSetValuec(gprop, 5, "Nastran");
        const double ref[3] = {1.5, 2.5, 3.5};
        vis_GPropSetValuedv(gprop, 11, ref);

        // A ruled segment surface with three points, a two-point segment and a three-point
        // segment, giving ASURF.SEGS = 1, 2, 1, 2, 3 and its double values: the three points, then
        // 0.25.
        vis_ASurf* seg = vis_ASurfBegin();
        vis_ASurfDef(seg, VIS_ASURF_SEGMENT_RULE);
        vis_ASurfSetName(seg, "RULED");
        const double p[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
        for (int i = 0; i < 3; ++i)
            vis_ASurfSetPointdv(seg, i + 1, p[i]);
        const int line[2] = {1, 2}, arc[3] = {1, 2, 3};
        vis_ASurfSegSegment(seg, 1, 1, line);
        vis_ASurfSegSegment(seg, 2, 2, arc);
        vis_ASurfSetSegmentRuledv(seg, p[0], p[1], p[2]);
        vis_ASurfSetSegmentParam(seg, 0.25);
        vsy_HashTableInsert(asurf, 1, seg);

        // The sphere is defined only by a center and radius (1, 1, 0 and 4), so no point dataset
        // is defined for it.
        vis_ASurf* sphere = vis_ASurfBegin();
        vis_ASurfDef(sphere, VIS_ASURF_SPHERE);
        vis_ASurfSetSpheredv(sphere, p[2], 4.0);
        vsy_HashTableInsert(asurf, 2, sphere);

        // Two NURBS entries share the id, weight and knot arrays. The second uses fewer of them
        // and has no trim ids, and one trim loop of three ids is added.
        vis_ASurf* nurbs = vis_ASurfBegin();
        vis_ASurfDef(nurbs, VIS_ASURF_NURBS);
        for (int i = 0; i < 3; ++i)
            vis_ASurfSetPointdv(nurbs, i + 1, p[i]);
        const int ids[4] = {1, 2, 3, 1}, trim[2] = {4, 5};
        const double w[4] = {1, 0.5, 1, 2}, knots[8] = {0, 0, 1, 1, 0, 0, 1, 1};
        vis_ASurfSetNURBSdv(nurbs, 1, 2, 2, 2, 2, 2, ids, w, knots, 2, trim);
        vis_ASurfSetNURBSdv(nurbs, 2, 1, 3, 2, 0, 0, ids, w, knots, 0, nullptr);
        const int loop[3] = {7, 8, 9};
        vis_ASurfSetNURBSTrim(nurbs, 1, 3, loop);
        vsy_HashTableInsert(asurf, 5, nurbs);
    }

    // The ids are stored at positions 1 .. n, and parent and child set the entity types. The
    // caller owns the result.
    static vis_IdTran* Set(std::vector<int> ids, int parent, int child)
    {
        vis_IdTran* t = vis_IdTranBegin();
        for (std::size_t i = 0; i < ids.size(); ++i)
            vis_IdTranSetId(t, static_cast<int>(i) + 1, ids[i]);
        vis_IdTranSetEntType(t, parent, child);
        return t;
    }

    // The stored objects are ended through each table before the tables themselves are ended.
    ~Objects()
    {
        vis_ConnectEnd(connect);
        vsy_HashTableForEach(csys, [](void* o) { vis_CoordSysEnd(static_cast<vis_CoordSys*>(o)); });
        for (vsy_HashTable* t : {nodesets, elemsets, entsets})
            vsy_HashTableForEach(t, [](void* o) { vis_IdTranEnd(static_cast<vis_IdTran*>(o)); });
        vsy_HashTableForEach(asurf, [](void* o) { vis_ASurfEnd(static_cast<vis_ASurf*>(o)); });
        for (vsy_HashTable* t : {csys, nodesets, elemsets, entsets, asurf})
            vsy_HashTableEnd(t);
        vis_UnitsEnd(units);
        vis_GPropEnd(gprop);
    }

    // Every family defined as a library that builds these objects would define it.
    void define(vdm_Library* library)
    {
        vdm_LibraryDefModel(connect, library, 0x10, 0x1 | 0x4000 | 0x80000 | 0x200000);
        vdm_LibraryDefCoordSys(csys, library, 1);
        vdm_LibraryDefUnits(units, library);
        vdm_LibraryDefGProp(gprop, library);
        vdm_LibraryDefSet(nodesets, library, 1021);
        vdm_LibraryDefSet(elemsets, library, 1019);
        vdm_LibraryDefSetEnt(entsets, library);
        vdm_LibraryDefASurf(asurf, library);
    }

    // The families Objects does not build (materials, element properties, cases and others) are
    // passed as null. dbl selects a double rather than a float buffer. served reports whether the
    // call filled the buffer.
    int read(int id, int m, void* buffer, std::int64_t length, int* served, int dbl = 1)
    {
        return vdm_DatasetReadModel(connect, csys, nodesets, elemsets, entsets, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, asurf, nullptr, nullptr, gprop, units, id, m, dbl,
                                    buffer, length, served);
    }
};

class DatasetReadModelTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        library = vdm_LibraryBegin();
        // A memory library gives datasets that the tests define and look up without any file.
        vdm_LibraryDef(library, "test", VDM_LIBRARY_MEMORY);
    }
    void TearDown() override
    {
        vdm_LibraryEnd(library);
        KitTest::TearDown();
    }

    // Every dataset of the library served: name -> its values as text.
    std::map<std::string, std::vector<double>> serveAll(Objects& o)
    {
        // Each dataset is read into a buffer one longer than its length, prefilled with -7, so a
        // write past the end shows up in the final element. The number decoded from the name (for
        // example 4 in SET.NODE.T:4) selects the object.
        std::map<std::string, std::vector<double>> out;
        int count = 0;
        vdm_LibraryGetNumDataset(library, &count);
        for (int i = 0; i < count; ++i) {
            vdm_Dataset* d = nullptr;
            vdm_LibraryGetDataset(library, i, &d);
            char name[VDM_DATASET_NAME], base[VDM_DATASET_NAME];
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0, id = 0, m = 0, j = 0, k = 0;
            vdm_DatasetInq(d, name, &length, &rows, &columns, &type);
            vdm_DatasetGetId(d, &id);
            vdm_DatasetDecodeName(d, base, &m, &j, &k);
            std::vector<double> dv(static_cast<std::size_t>(length) + 1, -7.0);
            std::vector<float> fv(static_cast<std::size_t>(length) + 1, -7.0f);
            std::vector<int> iv(static_cast<std::size_t>(length) + 1, -7);
            // The buffer is picked by the dataset's type, and every value is then widened to
            // double for comparison.
            void* buffer = type == SYS_DOUBLE ? static_cast<void*>(dv.data())
                                              : type == SYS_FLOAT ? static_cast<void*>(fv.data()) : iv.data();
            int served = -1;
            int status = o.read(id, m, buffer, length, &served, type == SYS_DOUBLE);
            // Identifiers 1012 and 1013 are not served by the model reader, so they are read
            // through the connectivity reader instead.
            if (id == 1012 || id == 1013) {
                EXPECT_EQ(served, 0) << name;
                status = vdm_DatasetReadConnect(o.connect, id, 1, iv.data(), nullptr, nullptr, length);
                served = 1;
            }
            EXPECT_EQ(status, 0) << name;
            EXPECT_EQ(served, 1) << name;
            std::vector<double>& values = out[name];
            for (std::int64_t v = 0; v < length; ++v)
                values.push_back(type == SYS_DOUBLE ? dv[v] : type == SYS_FLOAT ? static_cast<double>(fv[v]) : iv[v]);
            // Nothing is written past the length.
            EXPECT_TRUE(dv[length] == -7.0 && fv[length] == -7.0f && iv[length] == -7) << name;
        }
        return out;
    }

    vdm_Library* library = nullptr;
};

using V = std::vector<double>;

TEST_F(DatasetReadModelTest, EveryDefinedDatasetIsServedInItsDefinedLength)
{
    Objects o;
    o.define(library);
    expectNoReport();
    std::map<std::string, V> v = serveAll(o);
    expectNoReport();

    // The parameter dataset holds 200 integers. Its leading two follow the node and element
    // counts: 12 and 4 here, 8 and 4 in the connectivity test.
    EXPECT_EQ(v["PARAMETER.INT.T"].size(), 200u);
    EXPECT_EQ(V(v["PARAMETER.INT.T"].begin(), v["PARAMETER.INT.T"].begin() + 5), V({12, 4, 3, 6, 0}));
    // 12 nodes times 3 coordinates gives 36, and node 12 ends with 1, 1, 2.
    EXPECT_EQ(v["X.N"].size(), 36u);
    EXPECT_EQ(V(v["X.N"].begin() + 33, v["X.N"].end()), V({1, 1, 2}));
    EXPECT_EQ(v["NID.N"][11], 112);
    EXPECT_EQ(v["EID.E"], V({1001, 1002, 1003, 1004}));
    EXPECT_EQ(v["MID.E"], V({1, 1, 1, 2}));
    EXPECT_EQ(v["ELEM.SIZE.E"], V({8, 8, 0, 4}));
    EXPECT_EQ(v["ELEM.SHAP.E"], V({VIS_SHAPE_HEX, VIS_SHAPE_HEX, -1, VIS_SHAPE_QUAD}));
    // The node lists are packed without gaps: 8 + 8 + 0 + 4 = 20, ending with the quadrilateral's
    // nodes.
    EXPECT_EQ(v["ELEM.NODE.EL"].size(), 20u);
    EXPECT_EQ(V(v["ELEM.NODE.EL"].begin() + 16, v["ELEM.NODE.EL"].end()), V({9, 10, 12, 11}));
    EXPECT_EQ(v["ELEM.EIPS.E"], V({8, 0, 0, 0}));
    EXPECT_EQ(v["GEOEDGE.ELEM.EDGE.T"], V({1, 2, 5}));
    // The index names element 4, face 1, and the normal dataset holds 4 nodes times 3 components.
    EXPECT_EQ(v["INDX.ELEM.NORM.FACE.T"], V({4, 1}));
    EXPECT_EQ(v["ELEM.NORM.FACE.EFN"], V({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(v["PARTNAME.ID.T"], V({7}));
    // A name takes 20 integers (80 characters) packed four per word. "Block" fills word 0 and one
    // byte of word 1, and word 2 is zero.
    EXPECT_EQ(v["PARTNAME.T"].size(), 20u);
    int word = 0;
    // Copying the same four characters gives the same in-memory packing, so the check holds on
    // either byte order.
    std::memcpy(&word, "Bloc", 4);
    EXPECT_EQ(v["PARTNAME.T"][0], word);
    EXPECT_EQ(v["PARTNAME.T"][2], 0);

    EXPECT_EQ(v["CSYS.ID.T"], V({3, 8}));
    EXPECT_EQ(v["CSYS.TYPE.T"], V({1, 2}));
    // Each frame is 12 values: the origin, then 9 direction cosines. Values 12 .. 17 are system
    // 8's origin and the first row of its cosines.
    EXPECT_EQ(V(v["CSYS.T"].begin() + 12, v["CSYS.T"].begin() + 18), V({1, 2, 8, 0, 1, 0}));
    EXPECT_EQ(v["UNITS.TYPE.T"], V({3, 1, 101, 101, 201, 201, 301, 301, 401, 401, 501, 501}));
    EXPECT_EQ(v["UNITS.T"][0], 0.001);
    EXPECT_EQ(v["SET.NODE.T:4"], V({101, 105, 112}));
    EXPECT_EQ(v["SET.ELEM.T:2"], V({1002, 1004}));
    EXPECT_EQ(v["SET.ELEM.FACE.T:9"], V({1001, 6, 1002, 5}));

    EXPECT_EQ(v["ASURF.TYPE.T:1"], V({2}));
    EXPECT_EQ(v["ASURF.SEGS.T:1"], V({1, 2, 1, 2, 3}));
    EXPECT_EQ(v["ASURF.SEGTYPE.T:1"], V({1, 2}));
    EXPECT_EQ(v["ASURF.DBL.T:1"], V({0, 0, 0, 1, 0, 0, 1, 1, 0, 0.25}));
    EXPECT_EQ(v["ASURF.PNTS.T:1"].size(), 9u);
    EXPECT_EQ(v["ASURF.DBL.T:2"], V({1, 1, 0, 4}));
    // count() is used because operator[] would add the key being checked.
    EXPECT_EQ(v.count("ASURF.PNTS.T:2"), 0u);
    // Six counts per entry: the five counts given to vis_ASurfSetNURBSdv and then the number of
    // trim ids (2, then 0).
    EXPECT_EQ(v["ASURF.NURBSNUM.T:5"], V({2, 2, 2, 2, 2, 2, 1, 3, 2, 0, 0, 0}));
    // The first entry lists four ids and the second three.
    EXPECT_EQ(v["ASURF.NURBS.T:5"], V({1, 2, 3, 1, 1, 2, 3}));
    EXPECT_EQ(v["ASURF.NURBSTRIM.T:5"], V({4, 5}));
    EXPECT_EQ(v["ASURF.TRIM.T:5"], V({7, 8, 9}));
    EXPECT_EQ(v["ASURF.TRIMNUM.T:5"], V({3}));
    // The first entry has 4 weights and 8 knots; the second has 3 weights and 5 knots.
    EXPECT_EQ(v["ASURF.DBL.T:5"], V({1, 0.5, 1, 2, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0.5, 1, 0, 0, 1, 1, 0}));

    // The global property's streams load back into an equal one.
    vis_GProp* back = vis_GPropBegin();
    for (const char* name : {"GLOB.FLAG.T", "GLOB.INT.T", "GLOB.T", "GLOB.HOL.T"}) {
        const V& s = v[name];
        ASSERT_FALSE(s.empty()) << name;
        const int kind = std::string(name) == "GLOB.FLAG.T" ? 0 : std::string(name) == "GLOB.INT.T" ? 1
                         : std::string(name) == "GLOB.T"    ? 2 : 3;
        std::vector<int> ints(s.begin() + 1, s.end());
        std::vector<double> reals(s.begin() + 1, s.end());
        vis_GPropStreamLoad(back, kind, static_cast<std::int64_t>(s[0] + 0.5),
                            kind == 2 ? static_cast<void*>(reals.data()) : ints.data());
    }
    int code = 0;
    vis_GPropValueInteger(back, 2, &code);
    char text[VIS_GPROP_TEXT] = {};
    vis_GPropValueString(back, 5, text);
    EXPECT_EQ(code, 37);
    EXPECT_STREQ(text, "Nastran");
    vis_GPropEnd(back);
}

TEST_F(DatasetReadModelTest, ConnectivityDatasetsDirectly)
{
    // Elements of 8, 4 and 6 nodes start at 1, 9 and 13; a blank element packs shape -1.
    vis_Connect* c = vis_ConnectBegin();
    // Every shaped element gets the same node array; the tests read as many nodes as each shape
    // takes.
    vis_ConnectDef(c, 8, 4);
    const int nodes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_HEX, 0, 0, 0);
    vis_ConnectSetTopology(c, 2, VIS_SHAPE_TET, 0, 0, 0);
    vis_ConnectSetTopology(c, 3, VIS_SHAPE_WED, 0, 0, 0);
    vis_ConnectSetTopology(c, 4, -1, 0, 0, 0);
    for (int e = 1; e <= 3; ++e)
        vis_ConnectSetElemNode(c, e, nodes);
    int ibuf[200];
    // Offsets start at 1 and advance by each element's node count: 1, 1 + 8 = 9, 9 + 4 = 13, 13 +
    // 6 = 19. The blank element starts where its successor would.
    EXPECT_EQ(vdm_DatasetReadConnect(c, 1002, 0, ibuf, nullptr, nullptr, 4), 0);
    EXPECT_EQ(std::vector<int>(ibuf, ibuf + 4), std::vector<int>({1, 9, 13, 19}));
    EXPECT_EQ(vdm_DatasetReadConnect(c, 1030, 0, ibuf, nullptr, nullptr, 4), 0);
    // The shape sits in the bits from 28 upward. A blank element's -1 shifted back down stays -1.
    EXPECT_EQ(ibuf[0], VIS_SHAPE_HEX << 28);
    EXPECT_EQ(ibuf[3] >> 28, -1);
    // The buffer length must equal the parameter dataset's 200 values.
    EXPECT_EQ(vdm_DatasetReadConnect(c, 1012, 0, ibuf, nullptr, nullptr, 200), 0);
    EXPECT_EQ(std::vector<int>(ibuf, ibuf + 5), std::vector<int>({8, 4, 3, 6, 0}));
    // Coordinates of the declared nodes in single precision (none set: zeros).
    float x[24];
    // 8 nodes times 3 gives 24 single-precision values; nodes with no coordinates read as zero.
    EXPECT_EQ(vdm_DatasetReadConnect(c, 1020, 0, nullptr, x, nullptr, 24), 0);
    EXPECT_EQ(x[23], 0.0f);
    EXPECT_EQ(vdm_DatasetReadConnect(c, 1026, 0, nullptr, nullptr, nullptr, 0), 0);
    expectNoReport();

    // Buffers of another length and identifiers of no connectivity dataset are refused.
    ibuf[0] = -5;
    // A length of 3 against 4 values is refused before anything is written, so ibuf[0] keeps -5.
    EXPECT_EQ(vdm_DatasetReadConnect(c, 1002, 0, ibuf, nullptr, nullptr, 3), SYS_ERROR_VALUE);
    expectReport("vdm_DatasetReadConnect", SYS_ERROR_VALUE,
                 "Buffer length= 3 does not match the dataset, identifier= 1002, values= 4");
    EXPECT_EQ(ibuf[0], -5);
    // The node-list dataset holds 8 + 4 + 6 = 18 values.
    EXPECT_EQ(vdm_DatasetReadConnect(c, 1004, 0, ibuf, nullptr, nullptr, 200), SYS_ERROR_VALUE);
    expectReport("vdm_DatasetReadConnect", SYS_ERROR_VALUE,
                 "Buffer length= 200 does not match the dataset, identifier= 1004, values= 18");
    EXPECT_EQ(vdm_DatasetReadConnect(c, 1999, 0, ibuf, nullptr, nullptr, 1), SYS_ERROR_VALUE);
    expectReport("vdm_DatasetReadConnect", SYS_ERROR_VALUE, "identifier= 1999");
    vis_ConnectEnd(c);
}

TEST_F(DatasetReadModelTest, IdentifiersOutsideTheServedFamilies)
{
    Objects o;
    int buffer[200] = {};
    int served = -1;
    // Left to the library: parameters, element system data, results, unknown numbers.
    for (int id : {1012, 1013, 1018, 2101, 5105, 99999}) {
        EXPECT_EQ(o.read(id, 0, buffer, 200, &served), 0);
        EXPECT_EQ(served, 0) << id;
    }
    expectNoReport();
    // A family whose object is not given is left to the library as well.
    EXPECT_EQ(vdm_DatasetReadModel(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1020, 0, 1,
                                   buffer, 36, &served),
              0);
    EXPECT_EQ(served, 0);
    // Every family is served once its table is given: an empty one has no values.
    vsy_HashTable* materials = vsy_HashTableBegin();
    // With an empty materials table the dataset has no values, so a zero-length buffer is served.
    EXPECT_EQ(vdm_DatasetReadModel(nullptr, nullptr, nullptr, nullptr, nullptr, materials, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1131, 0, 1,
                                   buffer, 0, &served),
              0);
    EXPECT_EQ(served, 1);
    expectNoReport();
    vsy_HashTableEnd(materials);
    // A set or surface number the table does not hold; a buffer of another length.
    EXPECT_EQ(o.read(1021, 5, buffer, 3, &served), SYS_ERROR_VALUE);
    expectReport("vdm_DatasetReadModel", SYS_ERROR_VALUE, "No object, identifier= 1021, number= 5");
    EXPECT_EQ(o.read(6000, 3, buffer, 1, &served), SYS_ERROR_VALUE);
    expectReport("vdm_DatasetReadModel", SYS_ERROR_VALUE, "No object, identifier= 6000, number= 3");
    // Set 4 holds 3 ids. A wrong length fails with served 0.
    EXPECT_EQ(o.read(1021, 4, buffer, 4, &served), SYS_ERROR_VALUE);
    expectReport("vdm_DatasetReadModel", SYS_ERROR_VALUE,
                 "Buffer length= 4 does not match the dataset, identifier= 1021, values= 3");
    EXPECT_EQ(served, 0);
    double frames[24];
    // Two frames of 12 values make 24, so a buffer of 12 is refused.
    EXPECT_EQ(o.read(1100, 0, frames, 12, &served), SYS_ERROR_VALUE);
    expectReport("vdm_DatasetReadModel", SYS_ERROR_VALUE,
                 "Buffer length= 12 does not match the dataset, identifier= 1100, values= 24");
}

// The property, case and pair families: solution properties by position, names cut at
// 80 characters, complex face loads in pairs with the caller's mode kept.
TEST_F(DatasetReadModelTest, PropertiesCasesAndPairs)
{
    // The KitTestModel tables fill the property, case, surface and pair slots; the connectivity,
    // set, units and global-property slots stay null.
    auto read = [](KitTestModel* m, int id, int number, void* buffer, std::int64_t length, int* served) {
        return vdm_DatasetReadModel(nullptr, nullptr, nullptr, nullptr, nullptr, m->mprop, m->eprop, m->tcurve,
                                    m->rcase, m->icase, m->lcase, m->mcase, m->asurf, m->cpair, m->sprop, nullptr,
                                    nullptr, id, number, 1, buffer, length, served);
    };
    KitTestModel* m = KitTestModelBegin();
    int served = 0;
    int ibuf[64] = {};
    double dbuf[64] = {};

    // Three solution properties at positions 1, 2 and 9: positions 1, 2, 3.
    vis_SProp* third = vis_SPropBegin();
    vis_SPropDef(third, 4);
    vsy_ListInsert(m->sprop, 9, third);
    // Identifier 1161 numbers the properties by position, so the one inserted at 9 appears as 3.
    EXPECT_EQ(read(m, 1161, 0, ibuf, 3, &served), 0);
    EXPECT_EQ(std::vector<int>(ibuf, ibuf + 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(read(m, 1162, 0, ibuf, 3, &served), 0);
    // The third value is the 4 given to vis_SPropDef.
    EXPECT_EQ(ibuf[2], 4);

    // A material name of 90 characters keeps 80: the 20th word holds characters 77 .. 80.
    const std::string long90 = std::string(76, 'a') + "bcde" + std::string(10, 'f');
    void* steel = nullptr;
    vsy_HashTableLookup(m->mprop, 1, &steel);
    vis_MPropSetName(static_cast<vis_MProp*>(steel), long90.c_str());
    EXPECT_EQ(read(m, 1136, 0, ibuf, 40, &served), 0);
    // The two names take 40 words. When word 0 is not four a characters, the long name is second
    // and its 20th word is at index 39; otherwise it is at 19.
    const bool first = ibuf[0] != 0x61616161; // the other material's name comes first
    char word[4];
    std::memcpy(word, ibuf + (first ? 39 : 19), 4);
    EXPECT_EQ(std::string(word, 4), "bcde");

    // Complex pressure on two quadrilateral faces: 2 x 4 values per face, two table ids
    // per face; the case keeps the mode its caller set.
    void* wave = nullptr;
    vsy_HashTableLookup(m->lcase, 2, &wave);
    vis_LCaseSetComplexMode(static_cast<vis_LCase*>(wave), 3);
    // The length counts complex values: 2 faces times 4 gives 8 pairs, which is 16 doubles.
    EXPECT_EQ(read(m, 1205, 2, dbuf, 8, &served), 0);
    EXPECT_EQ(served, 1);
    EXPECT_EQ(std::vector<double>(dbuf, dbuf + 16),
              (std::vector<double>{1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7, 8, -8}));
    EXPECT_EQ(read(m, 1207, 2, ibuf, 4, &served), 0);
    EXPECT_EQ(std::vector<int>(ibuf, ibuf + 4), (std::vector<int>{3, 4, 0, 0}));
    EXPECT_EQ(read(m, 1206, 2, ibuf, 4, &served), 0);
    EXPECT_EQ(std::vector<int>(ibuf, ibuf + 4), (std::vector<int>{1, 6, 2, 5}));
    // Reading does not reset the complex mode set on the case.
    EXPECT_EQ(static_cast<vis_LCase*>(wave)->complexmode, 3);
    expectNoReport();
    // A buffer counted in doubles instead of pairs, a case the table does not hold.
    EXPECT_EQ(read(m, 1205, 2, dbuf, 16, &served), SYS_ERROR_VALUE);
    expectReport("vdm_DatasetReadModel", SYS_ERROR_VALUE,
                 "Buffer length= 16 does not match the dataset, identifier= 1205, values= 8");
    EXPECT_EQ(read(m, 1110, 9, ibuf, 1, &served), SYS_ERROR_VALUE);
    expectReport("vdm_DatasetReadModel", SYS_ERROR_VALUE, "No object, identifier= 1110, number= 9");
    EXPECT_EQ(served, 0);

    // The contact pair's settings in their slots, its masters as elements with masks.
    EXPECT_EQ(read(m, 1302, 1, ibuf, 128, &served), 0);
    // Only the first seven of the settings read into the 128-integer buffer are checked.
    EXPECT_EQ(std::vector<int>(ibuf, ibuf + 7), (std::vector<int>{20, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(read(m, 1320, 1, ibuf, 2, &served), 0);
    // The two reads fill consecutive halves of ibuf, so the check covers both datasets together.
    EXPECT_EQ(read(m, 1322, 1, ibuf + 2, 2, &served), 0);
    EXPECT_EQ(std::vector<int>(ibuf, ibuf + 4), (std::vector<int>{1, 2, 2, 5}));
    expectNoReport();
    KitTestModelEnd(m);
}

TEST_F(DatasetReadModelTest, ElementDataIdTranslationsAndRowLists)
{
    // Thicknesses at the nodes of two quadrilaterals; only the second has values.
    vis_Connect* c = vis_ConnectBegin();
    vis_ConnectDef(c, 6, 2);
    const int q1[4] = {1, 2, 5, 4}, q2[4] = {2, 3, 6, 5};
    vis_ConnectSetTopology(c, 1, VIS_SHAPE_QUAD, 0, 0, 0);
    vis_ConnectSetElemNode(c, 1, q1);
    vis_ConnectSetTopology(c, 2, VIS_SHAPE_QUAD, 0, 0, 0);
    vis_ConnectSetElemNode(c, 2, q2);
    vis_GridFun* gf = vis_GridFunBegin();
    vis_ConnectGridFun(c, gf);
    vis_ElemDat* thick = vis_ElemDatBegin();
    vis_ElemDatPre(thick, 4);
    vis_ElemDatSetObject(thick, 2070, gf);
    // Values are set only for element 2. Element 1 reads back as zeros.
    vis_ElemDatDef(thick, 2, 4, 1, 0);
    const double t[4] = {0.1, 0.2, 0.3, 0.4};
    vis_ElemDatSetDatadv(thick, 2, 1, t);
    vsy_HashTable* hash = vsy_HashTableBegin();
    vsy_HashTableInsert(hash, 2, thick);
    // d[8] is a guard; it must still hold -1 after an 8-value read.
    double d[9];
    d[8] = -1;
    // 2 elements times 4 nodes gives 8 values: element 1's zeros, then the four thicknesses.
    EXPECT_EQ(vdm_DatasetReadElemDat(hash, 2, 1, nullptr, d, 8), 0);
    EXPECT_EQ(std::vector<double>(d, d + 9), std::vector<double>({0, 0, 0, 0, 0.1, 0.2, 0.3, 0.4, -1}));
    float f[8];
    EXPECT_EQ(vdm_DatasetReadElemDat(hash, 2, 0, f, nullptr, 8), 0);
    EXPECT_EQ(f[7], 0.4f);
    // A key the table does not hold is accepted and nothing is read.
    EXPECT_EQ(vdm_DatasetReadElemDat(hash, 5, 1, nullptr, d, 8), 0); // no such data: nothing
    EXPECT_EQ(vdm_DatasetReadElemDat(hash, 2, 1, nullptr, d, 4), SYS_ERROR_VALUE);
    expectReport("vdm_DatasetReadElemDat", SYS_ERROR_VALUE,
                 "Buffer length= 4 does not match the dataset, identifier= 2, values= 8");
    vis_ElemDatEnd(thick);
    vsy_HashTableEnd(hash);
    vis_GridFunEnd(gf);
    vis_ConnectEnd(c);

    // Named id translations and row lists, whole or by selection.
    vsy_Dictionary* dict = vsy_DictionaryBegin();
    // sect goes into two dictionaries and is ended once, after all of them.
    vis_IdTran* sect = Objects::Set({11, 12, 13}, 1, 0);
    vsy_DictionaryInsert(dict, "ELEM.SECT.E:1", sect);
    vsy_Dictionary* rowdict = vsy_DictionaryBegin();
    vsy_CVect* rows = vsy_CVectBegin();
    const int r1[2] = {5, 6}, r3[3] = {7, 8, 9};
    vsy_CVectSet(rows, 1, 2, r1);
    vsy_CVectSet(rows, 3, 3, r3);
    vsy_DictionaryInsert(rowdict, "ELEM.LAYS.T:1", rows);

    int ids[8] = {}, offsets[4] = {};
    EXPECT_EQ(vdm_DatasetReadIdTran(dict, "ELEM.SECT.E:1", 3, 0, nullptr, ids, nullptr, 3), 0);
    EXPECT_EQ(std::vector<int>(ids, ids + 3), std::vector<int>({11, 12, 13}));
    const int pick[2] = {3, 1};
    // A selection serves the picked entries in the order given: 3, then 1. The offsets advance by
    // one per entry.
    EXPECT_EQ(vdm_DatasetReadIdTran(dict, "ELEM.SECT.E:1", 3, 2, pick, ids, offsets, 2), 0);
    EXPECT_EQ(std::vector<int>(ids, ids + 2), std::vector<int>({13, 11}));
    EXPECT_EQ(std::vector<int>(offsets, offsets + 3), std::vector<int>({0, 1, 2}));
    // Row 2 is empty, so the whole list is 2 + 0 + 3 = 5 ids.
    EXPECT_EQ(vdm_DatasetReadCVect(rowdict, "ELEM.LAYS.T:1", 3, 0, nullptr, ids, nullptr, 5), 0);
    EXPECT_EQ(std::vector<int>(ids, ids + 5), std::vector<int>({5, 6, 7, 8, 9}));
    // Picking 3 then 1 gives row 3's three ids and then row 1's two, at offsets 0, 3 and 5.
    EXPECT_EQ(vdm_DatasetReadCVect(rowdict, "ELEM.LAYS.T:1", 3, 2, pick, ids, offsets, 5), 0);
    EXPECT_EQ(std::vector<int>(offsets, offsets + 3), std::vector<int>({0, 3, 5}));
    EXPECT_EQ(std::vector<int>(ids, ids + 5), std::vector<int>({7, 8, 9, 5, 6}));
    expectNoReport();
    const int outside[1] = {4};
    EXPECT_EQ(vdm_DatasetReadCVect(rowdict, "ELEM.LAYS.T:1", 3, 1, outside, ids, offsets, 5), SYS_ERROR_VALUE);
    expectReport("vdm_DatasetReadCVect", SYS_ERROR_VALUE, "Selected entry= 4 outside 1 .. 3");
    // Four values cannot hold the five of the whole list; the report is cleared unchecked.
    EXPECT_EQ(vdm_DatasetReadCVect(rowdict, "ELEM.LAYS.T:1", 3, 0, nullptr, ids, nullptr, 4), SYS_ERROR_VALUE);
    clearReports();
    EXPECT_EQ(vdm_DatasetReadIdTran(dict, "ELEM.SECT.E:2", 3, 0, nullptr, ids, nullptr, 3), SYS_ERROR_VALUE);
    expectReport("vdm_DatasetReadIdTran", SYS_ERROR_VALUE, "No object, name= ELEM.SECT.E:2");

    // "ID.[name]:N" serves the translation kept under its bracketed name.
    vsy_Dictionary* names = vsy_DictionaryBegin();
    vsy_DictionaryInsert(names, "Part-1", sect);
    vdm_LibraryDefIdNames(names, library);
    vdm_Dataset* ds = nullptr;
    // Only one name is defined, so dataset 0 is the one made for Part-1.
    vdm_LibraryGetDataset(library, 0, &ds);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(vdm_DatasetReadElemDatv(names, ds, ids, 3), 0);
    EXPECT_EQ(std::vector<int>(ids, ids + 3), std::vector<int>({11, 12, 13}));
    expectNoReport();

    vsy_DictionaryEnd(names);
    vsy_DictionaryEnd(dict);
    vsy_DictionaryEnd(rowdict);
    vis_IdTranEnd(sect);
    vsy_CVectEnd(rows);
}


TEST_F(DatasetReadModelTest, ServedModelLoadsBackThroughTheLibraryManager)
{
    // A library that defines its objects' datasets and answers every read from the objects.
    Objects o;
    KitTestLib* lib = KitTestLibBegin();
    // The callback defines the datasets and reads each one's bytes from Objects: 8 bytes per value
    // for double datasets, 4 otherwise. A dataset the model reader leaves unserved is read through
    // the connectivity reader.
    lib->build = [&o](KitTestLib* l) {
        o.define(l->library);
        int count = 0;
        vdm_LibraryGetNumDataset(l->library, &count);
        l->values.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            vdm_Dataset* d = nullptr;
            vdm_LibraryGetDataset(l->library, i, &d);
            char name[VDM_DATASET_NAME], base[VDM_DATASET_NAME];
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0, id = 0, m = 0, j = 0, k = 0;
            vdm_DatasetInq(d, name, &length, &rows, &columns, &type);
            vdm_DatasetGetId(d, &id);
            vdm_DatasetDecodeName(d, base, &m, &j, &k);
            std::vector<unsigned char>& bytes = l->values[static_cast<std::size_t>(i)];
            bytes.resize(static_cast<std::size_t>(length) * (type == SYS_DOUBLE ? 8 : 4));
            int served = 0;
            o.read(id, m, bytes.data(), length, &served, type == SYS_DOUBLE);
            if (!served)
                vdm_DatasetReadConnect(o.connect, id, 1, reinterpret_cast<int*>(bytes.data()), nullptr, nullptr,
                                       length);
        }
        l->numNodes = 12;
        l->numElems = 4;
        // The library keeps the pattern object of its first search: make it here, so that
        // the load leaves exactly what it found.
        int index = 0;
        vdm_LibrarySearch(l->library, "*", 1, &index, &count);
    };
    vdm_DataFun* df = vdm_DataFunBegin();
    KitTestLibDataFun(lib, df);
    vdm_DataFunOpen(df, 0, "model.test", 99);
    vdm_LMan* lman = vdm_LManBegin();
    vdm_LManSetObject(lman, VDM_LMAN_DATAFUN, df);
    vis_Model* model = vis_ModelBegin();
    // The block count is taken just before loading, so deleting the model must bring it back
    // exactly.
    const std::size_t before = liveBlocks();
    vdm_LManLoadModel(lman, model);
    expectNoReport();
    EXPECT_EQ(vsy_ObjectError(lman), 0);

    void* object = nullptr;
    vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    ASSERT_NE(c, nullptr);
    int nnode = 0, nelem = 0;
    vis_ConnectInq(c, &nnode, &nelem);
    EXPECT_EQ(nnode, 12);
    EXPECT_EQ(nelem, 4);
    // Each node's coordinates and user id must match the source.
    for (int n = 1; n <= 12; ++n) {
        double a[3], b[3];
        vis_ConnectCoordsdv(o.connect, 1, &n, a);
        vis_ConnectCoordsdv(c, 1, &n, b);
        EXPECT_EQ(std::vector<double>(a, a + 3), std::vector<double>(b, b + 3)) << n;
        int ida = 0, idb = 0;
        vis_ConnectNodeAssoc(o.connect, VIS_ASSOC_USERID, 1, &n, &ida);
        vis_ConnectNodeAssoc(c, VIS_ASSOC_USERID, 1, &n, &idb);
        EXPECT_EQ(ida, idb);
    }
    // Each element's topology, node list, user id and material must match the source.
    for (int e = 1; e <= 4; ++e) {
        int ta[4], tb[4], na = 0, nb = 0, la[8] = {}, lb[8] = {};
        vis_ConnectTopology(o.connect, e, &ta[0], &ta[1], &ta[2], &ta[3]);
        vis_ConnectTopology(c, e, &tb[0], &tb[1], &tb[2], &tb[3]);
        EXPECT_EQ(std::vector<int>(ta, ta + 4), std::vector<int>(tb, tb + 4)) << e;
        vis_ConnectElemNode(o.connect, e, &na, la);
        vis_ConnectElemNode(c, e, &nb, lb);
        EXPECT_EQ(std::vector<int>(la, la + na), std::vector<int>(lb, lb + nb)) << e;
        for (int type : {VIS_ASSOC_USERID, VIS_ASSOC_MATERIAL}) {
            int va = 0, vb = 0;
            vis_ConnectElemAssoc(o.connect, type, 1, &e, &va);
            vis_ConnectElemAssoc(c, type, 1, &e, &vb);
            EXPECT_EQ(va, vb) << e;
        }
    }
    int eip = 0, edge = 0, has = 0;
    vis_ConnectNumEIP(c, 1, &eip);
    vis_ConnectElemEntAssoc(c, 34, 2, 1, 2, &edge);
    vis_ConnectHasElemNorm(c, 4, 1, &has);
    // The integration-point count, edge value and stored face normal survive the load.
    EXPECT_EQ(std::vector<int>({eip, edge, has}), std::vector<int>({8, 5, 1}));
    char part[VIS_NAME_SIZE];
    vis_ConnectPartName(c, 7, part);
    EXPECT_STREQ(part, "Block");

    vsy_HashTable* table = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_COORDSYS, &table);
    ASSERT_NE(table, nullptr);
    // The origin and cosines fill 12 values, compared together with the system type.
    for (int id : {3, 8}) {
        void *a = nullptr, *b = nullptr;
        vsy_HashTableLookup(o.csys, id, &a);
        vsy_HashTableLookup(table, id, &b);
        ASSERT_NE(b, nullptr) << id;
        double fa[12], fb[12];
        vis_CoordSysGetOriginVectorsdv(static_cast<vis_CoordSys*>(a), fa, fa + 3);
        vis_CoordSysGetOriginVectorsdv(static_cast<vis_CoordSys*>(b), fb, fb + 3);
        EXPECT_EQ(std::vector<double>(fa, fa + 12), std::vector<double>(fb, fb + 12)) << id;
        EXPECT_EQ(static_cast<vis_CoordSys*>(a)->type, static_cast<vis_CoordSys*>(b)->type);
    }
    struct SetCase
    {
        int objecttype, key;
        vsy_HashTable* source;
    };
    // A set table that is missing leaves b null, and the ASSERT then stops the test.
    for (const SetCase& sc : {SetCase{VIS_OBJ_NODESETS, 4, o.nodesets}, SetCase{VIS_OBJ_ELEMSETS, 2, o.elemsets},
                              SetCase{VIS_OBJ_ENTSETS, 9, o.entsets}}) {
        vis_ModelGetHashTable(model, sc.objecttype, &table);
        void *a = nullptr, *b = nullptr;
        vsy_HashTableLookup(sc.source, sc.key, &a);
        if (table)
            vsy_HashTableLookup(table, sc.key, &b);
        ASSERT_NE(b, nullptr) << sc.objecttype;
        int equal = 0;
        vis_IdTranEqual(static_cast<vis_IdTran*>(a), static_cast<vis_IdTran*>(b), &equal);
        EXPECT_EQ(equal, 1) << sc.objecttype;
    }
    vis_ModelGetObject(model, VIS_OBJ_UNITS, &object);
    ASSERT_NE(object, nullptr);
    int base = 0;
    double factor = 0;
    vis_UnitsGetBase(static_cast<vis_Units*>(object), VIS_UNITS_LENGTH, &base);
    vis_UnitsGetFactor(static_cast<vis_Units*>(object), VIS_UNITS_LENGTH, &factor);
    EXPECT_EQ(base, 3);
    EXPECT_EQ(factor, 0.001);
    vis_ModelGetObject(model, VIS_OBJ_GPROP, &object);
    ASSERT_NE(object, nullptr);
    char text[VIS_GPROP_TEXT] = {};
    vis_GPropValueString(static_cast<vis_GProp*>(object), 5, text);
    EXPECT_STREQ(text, "Nastran");

    // Deleting the model must free every block the load allocated.
    vis_ModelDelete(model);
    EXPECT_EQ(liveBlocks(), before);
    vis_ModelEnd(model);
    vdm_LManEnd(lman);
    // The interface is closed before it is ended.
    vdm_DataFunClose(df);
    vdm_DataFunEnd(df);
    KitTestLibEnd(lib);
}

} // namespace

} // namespace dataset_read_model_test
