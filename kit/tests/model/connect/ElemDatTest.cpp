/*
 * Checks vis_ElemDat, a store of values per entity. Each test takes the object through Begin,
 * optional Pre, SetObject with type 2070 to attach a grid-function table, Def, then stores and
 * reads, and finally End. With child type 1, the length of an entry follows the node count of the
 * element, face or edge, which the object gets from the mesh through that table. The tests cover
 * rejected definitions, nument growing when a store goes past it, and zero reads of unset
 * entities. They also cover complex modes that write real and imaginary parts separately, a
 * precision that is fixed once data exists, and allocation failures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/system/vsy_Error.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/tests/KitTestMesh.h"
#include "kit/tests/KitTestSupport.h"

namespace elem_dat_test {

namespace {

class KitElemDatTest : public KitTest
{
};

// Two hexahedra: one of 8 nodes, one of 20 (quadratic serendipity).
void TwoHexes(KitTestMesh& mesh)
{
    // Nodes 9 to 28 keep the quadratic hexahedron apart from the linear one on nodes 1 to 8, hence
    // meshes of 28 nodes. Added in this order, the 8-node hexahedron is element 1 and the 20-node
    // one element 2, as the lengths 24 and 60 checked later show.
    std::vector<int> quadratic(20);
    for (int k = 0; k < 20; ++k)
        quadratic[k] = 9 + k;
    mesh.add(VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    mesh.add(VIS_SHAPE_HEX, 3, quadratic);
}

TEST_F(KitElemDatTest, DefinitionIsChecked)
{
    vis_ElemDat* e = vis_ElemDatBegin();
    struct Case
    {
        int nument, parent, child, datatype;
        int code;
        const char* detail;
    };
    // All rows go to one object in turn. A row with a detail must be rejected, with its code both
    // reported and left on the object. A row without one must be accepted and store its parent
    // type. The rows reject a zero entity count, parent types 1 and 5, child type 12 and datatypes
    // 4, 10 and 267, and accept 266 and 9.
    const Case cases[] = {
        {0, 4, 0, 0, SYS_ERROR_VALUE, "nument= 0"},
        {5, 1, 0, 0, SYS_ERROR_ENUM, "parenttype= 1, childtype= 0"},
        {5, 5, 0, 0, SYS_ERROR_ENUM, "parenttype= 5, childtype= 0"},
        {5, 4, 12, 0, SYS_ERROR_ENUM, "parenttype= 4, childtype= 12"},
        {5, 4, 0, 4, SYS_ERROR_ENUM, "datatype= 4"},
        {5, 4, 0, 10, SYS_ERROR_ENUM, "datatype= 10"},
        {5, 4, 0, 267, SYS_ERROR_ENUM, "datatype= 267"},
        {5, 3, 1, 266, 0, nullptr},
        {5, 2, 0, 9, 0, nullptr},
    };
    for (const Case& c : cases) {
        vis_ElemDatDef(e, c.nument, c.parent, c.child, c.datatype);
        if (c.detail) {
            expectReport("vis_ElemDatDef", c.code, c.detail);
            EXPECT_EQ(vsy_ObjectError(e), c.code);
        } else {
            expectNoReport();
            EXPECT_EQ(e->parenttype, c.parent);
        }
    }
    EXPECT_EQ(e->nvals, 6);
    // Precision 3 is refused; the other tests use 2 and 4.
    vis_ElemDatPre(e, 3);
    expectReport("vis_ElemDatPre", SYS_ERROR_VALUE, "ipre= 3");
    vis_ElemDatSetObject(e, 2080, nullptr);
    expectReport("vis_ElemDatSetObject", SYS_ERROR_OBJECTTYPE, "objecttype= 2080");
    // The pointer starts out pointing at itself, so the check proves GetObject wrote null, no
    // table having been set.
    void* object = &object;
    vis_ElemDatGetObject(e, 2070, &object);
    EXPECT_EQ(object, nullptr);
    vis_ElemDatEnd(e);

    // Failing the next allocation makes Begin return null and report the creation failure.
    failAllocation(1);
    EXPECT_EQ(vis_ElemDatBegin(), nullptr);
    expectReport("vis_ElemDatBegin", SYS_ERROR_MEMORY, "Creation Failure");
}

TEST_F(KitElemDatTest, ElementValuesRaiseTheCountAndReadZerosWhereUnset)
{
    KitTestMesh mesh(28);
    TwoHexes(mesh);
    vis_ElemDat* e = vis_ElemDatBegin();
    vis_ElemDatSetObject(e, 2070, mesh.gridFun());
    // Parent 4 with child 0 and datatype 1 gives three values per element, so v is one full entry.
    vis_ElemDatDef(e, 10, 4, 0, 1);
    const float v[3] = {1.5f, -2.0f, 3.0f};
    vis_ElemDatSetData(e, 12, 99, v); // the entity number of an element is ignored
    expectNoReport();
    // Storing to id 12 raised nument from the defined 10. nentries counts entities holding data
    // and nvalues the values stored.
    EXPECT_EQ(e->nument, 12);
    EXPECT_EQ(e->nentries, 1);
    EXPECT_EQ(e->nvalues, 3);
    // Starts at -1 so each HasData call must overwrite it.
    int flag = -1;
    vis_ElemDatHasData(e, 12, 1, &flag);
    EXPECT_EQ(flag, 1);
    vis_ElemDatHasData(e, 11, 1, &flag);
    EXPECT_EQ(flag, 0);

    // Filled with 9 to show how much Datadv writes: three doubles, so d[3] keeps its 9.
    double d[6] = {9, 9, 9, 9, 9, 9};
    vis_ElemDatDatadv(e, 12, 1, d);
    EXPECT_EQ(std::vector<double>(d, d + 4), (std::vector<double>{1.5, -2.0, 3.0, 9}));
    // Entity 7 was never set and reads three zeros.
    vis_ElemDatDatadv(e, 7, 1, d);
    EXPECT_EQ(std::vector<double>(d, d + 4), (std::vector<double>{0, 0, 0, 9}));
    // Mode 5: pairs; the imaginary part was never stored.
    vis_ElemDatSetComplexMode(e, 5);
    vis_ElemDatDatadv(e, 12, 1, d);
    EXPECT_EQ(std::vector<double>(d, d + 6), (std::vector<double>{1.5, 0, -2.0, 0, 3.0, 0}));
    // Entity 3, also unset, gives six zeros in pair mode.
    vis_ElemDatDatadv(e, 3, 1, d);
    EXPECT_EQ(std::vector<double>(d, d + 6), (std::vector<double>(6, 0.0)));
    EXPECT_EQ(e->imagflag, 1);

    // Id 0 is refused before anything is stored.
    vis_ElemDatSetData(e, 0, 1, v);
    expectReport("vis_ElemDatSetData", SYS_ERROR_VALUE, "id= 0");
    vis_ElemDatSetComplexMode(e, 2);
    // In mode 2 stores are refused, and reading entity 12 gives three zeros although real values
    // are stored for it.
    vis_ElemDatSetData(e, 1, 1, v);
    expectReport("vis_ElemDatSetData", SYS_ERROR_OPERATION, "complexmode= 2");
    vis_ElemDatDatadv(e, 12, 1, d);
    EXPECT_EQ(std::vector<double>(d, d + 3), (std::vector<double>(3, 0.0)));
    // Clear drops every entry, so entity 12 has no data afterwards.
    vis_ElemDatClear(e);
    EXPECT_EQ(e->nentries, 0);
    vis_ElemDatHasData(e, 12, 1, &flag);
    EXPECT_EQ(flag, 0);
    vis_ElemDatEnd(e);
}

TEST_F(KitElemDatTest, EntryLengthFollowsTheEntitysNodes)
{
    KitTestMesh mesh(28);
    TwoHexes(mesh);
    vis_ElemDat* e = vis_ElemDatBegin();
    vis_ElemDatSetObject(e, 2070, mesh.gridFun());
    // Element entries hold three values per node: 8 × 3 = 24 for element 1 and 20 × 3 = 60 for
    // element 2.
    vis_ElemDatDef(e, 2, 4, 1, 1);
    EXPECT_EQ(vis_ElemDat_Length(e, 1, 1), 24);
    EXPECT_EQ(vis_ElemDat_Length(e, 2, 1), 60);
    // Faces of a quadratic hexahedron have 8 nodes, of a linear one 4.
    vis_ElemDatDef(e, 2, 3, 1, 0);
    EXPECT_EQ(vis_ElemDat_Length(e, 1, 6), 4);
    EXPECT_EQ(vis_ElemDat_Length(e, 2, 1), 8);
    // Face 7 gives length 0, and a store to it is refused with nothing kept; face 0 is refused
    // too.
    EXPECT_EQ(vis_ElemDat_Length(e, 2, 7), 0);
    std::vector<double> v(8);
    for (int k = 0; k < 8; ++k)
        v[k] = k + 1;
    vis_ElemDatSetDatadv(e, 2, 7, v.data());
    expectReport("vis_ElemDatSetDatadv", SYS_ERROR_VALUE, "no= 7");
    EXPECT_EQ(e->nentries, 0);
    vis_ElemDatSetDatadv(e, 2, 0, v.data());
    expectReport("vis_ElemDatSetDatadv", SYS_ERROR_VALUE, "no= 0");
    // Face 6 of element 2 takes the eight values 1 to 8.
    vis_ElemDatSetDatadv(e, 2, 6, v.data());
    expectNoReport();
    // Filled with -1 to show that only 8 floats are written, leaving f[8] at -1.
    std::vector<float> f(9, -1.0f);
    vis_ElemDatData(e, 2, 6, f.data());
    EXPECT_EQ(f, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, -1}));
    // Face 5 of the same element was never set and reads eight zeros.
    vis_ElemDatData(e, 2, 5, f.data());
    EXPECT_EQ(f, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, -1}));
    // Edges of a linear hexahedron: 12, of two nodes each.
    vis_ElemDatDef(e, 2, 2, 1, 0);
    EXPECT_EQ(vis_ElemDat_Length(e, 1, 12), 2);
    EXPECT_EQ(vis_ElemDat_Length(e, 1, 13), 0);

    // Without a grid-function table nothing can be addressed.
    vis_ElemDatSetObject(e, 2070, nullptr);
    vis_ElemDatSetDatadv(e, 1, 1, v.data());
    expectReport("vis_ElemDatSetDatadv", SYS_ERROR_NULLOBJECT, "GridFun object");
    vis_ElemDatEnd(e);

    // This object has neither a table nor a definition, and it reports the missing definition
    // rather than the missing table.
    vis_ElemDat* undefined = vis_ElemDatBegin();
    vis_ElemDatSetDatadv(undefined, 1, 1, v.data());
    expectReport("vis_ElemDatSetDatadv", SYS_ERROR_OPERATION, "No entities defined");
    vis_ElemDatEnd(undefined);
}

TEST_F(KitElemDatTest, ComplexPartsAndPrecisions)
{
    KitTestMesh mesh(8);
    mesh.add(VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    // One pass in precision 2 and one in 4; Pre comes before the object holds data.
    for (int ipre : {2, 4}) {
        vis_ElemDat* e = vis_ElemDatBegin();
        vis_ElemDatPre(e, ipre);
        vis_ElemDatSetObject(e, 2070, mesh.gridFun());
        vis_ElemDatDef(e, 1, 4, 0, 1);
        // Mode 3 writes the imaginary parts and mode 1 the real parts of one entry. Mode 5 then
        // reads them back as real, imaginary pairs.
        vis_ElemDatSetComplexMode(e, 3);
        const double imag[3] = {-1, -2, 1e-40};
        vis_ElemDatSetDatadv(e, 1, 1, imag);
        vis_ElemDatSetComplexMode(e, 1);
        const double real[3] = {1, 2, 3};
        vis_ElemDatSetDatadv(e, 1, 1, real);
        vis_ElemDatSetComplexMode(e, 5);
        double pairs[6];
        vis_ElemDatDatadv(e, 1, 1, pairs);
        // Single precision turns magnitudes not above 1e-37 into 0.
        const double tiny = ipre == 2 ? 0.0 : 1e-40;
        EXPECT_EQ(std::vector<double>(pairs, pairs + 6), (std::vector<double>{1, -1, 2, -2, 3, tiny})) << ipre;
        float f[6];
        // A float read in pair mode gives 0 for the 1e-40 imaginary part in both precisions.
        vis_ElemDatData(e, 1, 1, f);
        EXPECT_EQ(f[5], 0.0f);
        // Pairs in, pairs out.
        const float in[6] = {10, 11, 20, 21, 30, 31};
        vis_ElemDatSetData(e, 1, 1, in);
        vis_ElemDatData(e, 1, 1, f);
        EXPECT_EQ(std::vector<float>(f, f + 6), std::vector<float>(in, in + 6));
        // Back in mode 3, a read returns only the imaginary halves of the pairs just stored.
        vis_ElemDatSetComplexMode(e, 3);
        vis_ElemDatData(e, 1, 1, f);
        EXPECT_EQ(std::vector<float>(f, f + 3), (std::vector<float>{11, 21, 31}));
        // The arrays are of the precision they were made in.
        vis_ElemDatPre(e, 6 - ipre);
        expectReport("vis_ElemDatPre", SYS_ERROR_OPERATION,
                     ("Precision redefined, ipre= " + std::to_string(6 - ipre)).c_str());
        EXPECT_EQ(e->precision, ipre);
        // Once Clear has emptied the object, the precision can change without a report.
        vis_ElemDatClear(e);
        vis_ElemDatPre(e, 6 - ipre);
        expectNoReport();
        vis_ElemDatEnd(e);
    }
}

TEST_F(KitElemDatTest, MemoryFailuresLeaveNothingBehind)
{
    KitTestMesh mesh(8);
    mesh.add(VIS_SHAPE_HEX, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    vis_GridFun* g = mesh.gridFun();
    // The body runs under allocation failures. When Begin itself fails the body stops, otherwise
    // each later step has to cope with a failed allocation before End.
    EXPECT_TRUE(forEachAllocationFailure([g] {
        vis_ElemDat* e = vis_ElemDatBegin();
        if (!e)
            return;
        vis_ElemDatSetObject(e, 2070, g);
        vis_ElemDatDef(e, 1, 3, 1, 0);
        vis_ElemDatSetComplexMode(e, 5);
        // A face of the linear hexahedron has 4 nodes with one value each, and mode 5 stores
        // pairs, so 4 × 2 = 8 doubles per face.
        std::vector<double> v(8, 1.0);
        // All six faces are stored, so failures can strike while the object already holds entries.
        for (int no = 1; no <= 6; ++no)
            vis_ElemDatSetDatadv(e, 1, no, v.data());
        vis_ElemDatEnd(e);
    }));
}

} // namespace

} // namespace elem_dat_test
