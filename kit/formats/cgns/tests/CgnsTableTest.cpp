// The CGNS library's tables (element types, boundary conditions, point sets, zone types from
// names, result types of field names), the element-type lookup by file version and the source
// list of result datasets.
#include <gtest/gtest.h>

#include <cstring>

#include <cgnslib.h>

#include <string>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/cgns/vdm_CGNSVLib.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/formats/cgns/vdm_CGNSVLibSource.h"
#include "kit/tests/KitTestSupport.h"

namespace cgns_table_test {

namespace {

TEST(CgnsTables, ElementTypesAsTheFormatDescribesThem)
{
    // CGNS type, shape, maxi, maxj, maxk, variant, nodes.
    const int rows[][7] = {
        {2, 0, 1, 0, 0, 0, 1},   {4, 1, 3, 0, 0, 1, 3},   {9, 3, 3, 3, 0, 2, 9},   {21, 5, 3, 0, 0, 0, 13},
        {13, 5, 3, 3, 3, 1, 14}, {16, 6, 3, 3, 3, 2, 18}, {17, 7, 0, 0, 0, 0, 8},  {19, 7, 3, 3, 3, 2, 27},
        {20, -2, 0, 0, 0, 0, 0}, {22, 8, 0, 0, 0, 0, 0},  {23, 9, 0, 0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r[0]);
        const vdm_CGNSVLibElemRow* row = vdm_CGNSVLibElemRowOf(r[0]);
        ASSERT_NE(row, nullptr);
        const int got[7] = {row->type, row->shape, row->maxi, row->maxj, row->maxk, row->variant, row->nodes};
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(got[k], r[k]) << "column " << k;
    }
    // 0, 1 and 24 have no row.
    EXPECT_EQ(vdm_CGNSVLibElemRowOf(0), nullptr);
    EXPECT_EQ(vdm_CGNSVLibElemRowOf(1), nullptr);
    EXPECT_EQ(vdm_CGNSVLibElemRowOf(24), nullptr);
    // 22 rows; every row of a standard shape gives its node count and agrees with the
    // library's own count of the type.
    int n = 0;
    // Rows are counted until RowAt returns null.
    for (int i = 0; vdm_CGNSVLibElemRowAt(i); ++i, ++n) {
        const vdm_CGNSVLibElemRow* row = vdm_CGNSVLibElemRowAt(i);
        // Only standard shapes 0..7 have node counts to compare, e.g. type 21's shape 5 with maxi
        // 3 gives 13.
        if (row->shape < 0 || row->shape > 7)
            continue;
        int count = 0, npe = 0;
        // The shape's node count is checked against both the row and cg_npe.
        vis_ShapeNumNode(row->shape, row->maxi, row->maxj, row->maxk, &count);
        EXPECT_EQ(count, row->nodes) << row->type;
        EXPECT_EQ(cg_npe(static_cast<ElementType_t>(row->type), &npe), CG_OK);
        EXPECT_EQ(npe, row->nodes) << row->type;
    }
    EXPECT_EQ(n, VDM_CGNSVLIB_NUMELEMROWS);
    EXPECT_EQ(n, 22);
}

TEST(CgnsTables, BoundaryConditionsPointSetsAndZoneTypesFromNames)
{
    // 25 rows, BCType 0 .. 24, named as the CGNS library names them (its first two without
    // the prefix).
    for (int t = 0; t < 25; ++t) {
        const vdm_CGNSVLibBCRow* row = vdm_CGNSVLibBCRowOf(t);
        EXPECT_EQ(row->bctype, t);
        // Types 0 and 1 get the BCType prefix added to the library's name.
        const std::string name = t < 2 ? std::string("BCType") + cg_BCTypeName(static_cast<BCType_t>(t))
                                       : cg_BCTypeName(static_cast<BCType_t>(t));
        EXPECT_EQ(row->name, name) << t;
        EXPECT_GE(row->numzonetypes, 1);
    }
    EXPECT_EQ(vdm_CGNSVLibBCRowOf(1)->numzonetypes, 14);
    EXPECT_EQ(vdm_CGNSVLibBCRowOf(1)->zonetypes[13], 45);
    EXPECT_EQ(vdm_CGNSVLibBCRowOf(9)->zonetypes[0], 10);
    EXPECT_EQ(vdm_CGNSVLibBCRowOf(13)->zonetypes[2], 47);
    EXPECT_EQ(vdm_CGNSVLibBCRowOf(20)->zonetypes[3], 14);
    // Out-of-range types give a BCTypeUnknown row, not null, whose first zone type is 0.
    for (int t : {25, -1, 99}) {
        EXPECT_STREQ(vdm_CGNSVLibBCRowOf(t)->name, "BCTypeUnknown") << t;
        EXPECT_EQ(vdm_CGNSVLibBCRowOf(t)->zonetypes[0], 0);
    }

    // Point set types 2..7 match the library's names; 1 and 8 give null.
    for (int t : {2, 3, 4, 5, 6, 7})
        EXPECT_STREQ(vdm_CGNSVLibPointSetName(t), cg_PointSetTypeName(static_cast<PointSetType_t>(t))) << t;
    EXPECT_EQ(vdm_CGNSVLibPointSetName(1), nullptr);
    EXPECT_EQ(vdm_CGNSVLibPointSetName(8), nullptr);

    const struct
    {
        const char* name;
        int type;
    } names[] = {{"inlet-1", 10},       {"blade_wall", 3},  {"far-field", 9},       {"symmetry-plane", 7},
                 {"pressure-outlet", 5}, {"main-outlet", 16}, {"pressure-inlet", 4}, {"velocity-inlet", 10},
                 {"wall-outlet", 3},     {"interior", 0},     {"", 0}};
    // Names sharing a word can differ: pressure-outlet gives 5 but main-outlet 16, and wall-outlet
    // gives 3. interior and the empty name give 0.
    for (const auto& n : names)
        EXPECT_EQ(vdm_CGNSVLib_ZoneTypeFromName(n.name), n.type) << n.name;
}

TEST(CgnsTables, ElementTypesByFileVersion)
{
    vdm_CGNSVLibElemRow polygon;
    // Before 3.0, types above 22 are polygons of t - 22 nodes.
    const vdm_CGNSVLibElemRow* row = vdm_CGNSVLib_ElemType(26, 2.5f, &polygon);
    ASSERT_EQ(row, &polygon);
    EXPECT_EQ(row->shape, VIS_SHAPE_POLYGON);
    EXPECT_EQ(row->nodes, 4);
    EXPECT_EQ(row->maxi, 4);
    // 23 - 22 = 1 node.
    EXPECT_EQ(vdm_CGNSVLib_ElemType(23, 2.5f, &polygon), &polygon);
    EXPECT_EQ(polygon.nodes, 1);
    // From 3.0, 23 is NFACE_n; the higher-order types after it are no polygons.
    row = vdm_CGNSVLib_ElemType(23, 3.1f, &polygon);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->shape, VIS_SHAPE_POLYHEDRON);
    EXPECT_EQ(vdm_CGNSVLib_ElemType(24, 3.1f, &polygon), nullptr);
    EXPECT_EQ(vdm_CGNSVLib_ElemType(56, 3.4f, &polygon), nullptr);
    // At 3.4, 60 is again a polygon, 60 - 22 = 38 nodes; 24 and 56 give null.
    EXPECT_EQ(vdm_CGNSVLib_ElemType(60, 3.4f, &polygon), &polygon);
    EXPECT_EQ(polygon.nodes, 38);
    EXPECT_EQ(vdm_CGNSVLib_ElemType(1, 3.4f, &polygon), nullptr);
    // A standard type returns its table row, not the buffer.
    EXPECT_EQ(vdm_CGNSVLib_ElemType(17, 2.5f, &polygon), vdm_CGNSVLibElemRowOf(17));
}

class CgnsSourceTest : public KitTest
{
};

TEST_F(CgnsSourceTest, WalksInAppendOrderAgainAfterEachReset)
{
    vdm_CGNSVLibSource* s = vdm_CGNSVLibSourceBegin();
    ASSERT_NE(s, nullptr);
    // vis_StateInq returns the four defined values in the order given.
    vdm_CGNSVLibSourceDef(s, 120, 1, 0, 2);
    int nument = 0, parent = 0, child = 7, datatype = 0;
    vis_StateInq(s, &nument, &parent, &child, &datatype);
    EXPECT_EQ(nument, 120);
    EXPECT_EQ(parent, 1);
    EXPECT_EQ(child, 0);
    EXPECT_EQ(datatype, 2);

    // Two distinct addresses alternate by k % 2; they are only compared, never followed.
    auto* libs = reinterpret_cast<vdm_CGNSVLib*>(&nument); // stands for the owning libraries
    // More entries than the vectors start with.
    for (int k = 1; k <= 13; ++k)
        vdm_CGNSVLibSourceAppend(s, libs + (k % 2), k, 10 + k, 20 + k, k % 3);
    EXPECT_EQ(s->count, 13);
    // Two walks show that InitIter restarts at the first entry.
    for (int walk = 0; walk < 2; ++walk) {
        vdm_CGNSVLibSourceInitIter(s);
        for (int k = 1; k <= 13; ++k) {
            vdm_CGNSVLib* lib = nullptr;
            int zone = 0, solution = 0, field = 0, component = -1;
            vdm_CGNSVLibSourceNextIter(s, &lib, &zone, &solution, &field, &component);
            EXPECT_EQ(lib, libs + (k % 2));
            EXPECT_EQ(zone, k);
            EXPECT_EQ(solution, 10 + k);
            EXPECT_EQ(field, 20 + k);
            EXPECT_EQ(component, k % 3);
        }
        vdm_CGNSVLib* lib = libs;
        int zone = -1, solution = -1, field = -1, component = 77;
        // Past the end, lib is null and zone, solution and field become 0, while component keeps
        // its 77.
        vdm_CGNSVLibSourceNextIter(s, &lib, &zone, &solution, &field, &component);
        EXPECT_EQ(lib, nullptr);
        EXPECT_EQ(zone, 0);
        EXPECT_EQ(solution, 0);
        EXPECT_EQ(field, 0);
        EXPECT_EQ(component, 77);
    }
    vdm_CGNSVLibSourceEnd(s);

    // Without entries a walk ends at once; a list that cannot be made is none.
    s = vdm_CGNSVLibSourceBegin();
    vdm_CGNSVLibSourceInitIter(s);
    vdm_CGNSVLib* lib = libs;
    int zone = -1, solution = -1, field = -1, component = 0;
    vdm_CGNSVLibSourceNextIter(s, &lib, &zone, &solution, &field, &component);
    EXPECT_EQ(lib, nullptr);
    EXPECT_EQ(zone, 0);
    vdm_CGNSVLibSourceEnd(s);
    // The Begin and End pair runs under each allocation failure.
    EXPECT_TRUE(forEachAllocationFailure([] { vdm_CGNSVLibSourceEnd(vdm_CGNSVLibSourceBegin()); }));
}

TEST(CgnsTables, FieldNamesAsTheirTableGivesThem)
{
    // 36 rows, each found by its name; six written with underscores.
    int n = 0, underscores = 0;
    for (int i = 0; vdm_CGNSVLibFieldRowAt(i); ++i, ++n) {
        const vdm_CGNSVLibFieldRow* row = vdm_CGNSVLibFieldRowAt(i);
        EXPECT_EQ(vdm_CGNSVLibFieldRowOf(row->name), row) << row->name;
        // numqual is 1 exactly when qualifier is not negative.
        EXPECT_EQ(row->numqual, row->qualifier >= 0 ? 1 : 0) << row->name;
        EXPECT_EQ(row->qualifier2, -1);
        EXPECT_EQ(row->zero[0], 0);
        EXPECT_EQ(row->zero[1], 0);
        EXPECT_STREQ(row->text, "");
        // underscores is 1 exactly when the name has a '_'.
        EXPECT_EQ(row->underscores, std::string(row->name).find('_') != std::string::npos ? 1 : 0) << row->name;
        underscores += row->underscores;
    }
    EXPECT_EQ(n, VDM_CGNSVLIB_NUMFIELDROWS);
    EXPECT_EQ(n, 36);
    EXPECT_EQ(underscores, 6);
    const struct
    {
        const char* name;
        int rtype, qualifier;
    } rows[] = {{"Temperature", 15, -1},        {"EnergyInternal", 100, 81}, {"ReynoldsStress", 35, 39},
                {"EnergyStagnationDensity", 46, 40}, {"PressureDynamic", 19, 84}, {"Momentum", 33, -1},
                {"Total_Temperature", 15, 29},  {"Eddy_Viscosity", 159, -1}, {"YPLS", 123, -1}};
    for (const auto& r : rows) {
        const vdm_CGNSVLibFieldRow* row = vdm_CGNSVLibFieldRowOf(r.name);
        ASSERT_NE(row, nullptr) << r.name;
        EXPECT_EQ(row->rtype, r.rtype) << r.name;
        EXPECT_EQ(row->qualifier, r.qualifier) << r.name;
    }
    EXPECT_STREQ(vdm_CGNSVLibFieldRowAt(0)->name, "Temperature");
    EXPECT_STREQ(vdm_CGNSVLibFieldRowAt(35)->name, "YPLS");
    // Pressure_TOT has no row of its own, though Total_Temperature does; null and index 36 give
    // null.
    EXPECT_EQ(vdm_CGNSVLibFieldRowOf("Pressure_TOT"), nullptr);
    EXPECT_EQ(vdm_CGNSVLibFieldRowOf(nullptr), nullptr);
    EXPECT_EQ(vdm_CGNSVLibFieldRowAt(36), nullptr);
}

// The node labels the CGNS library of version 3.4 knows: 80, in byte order; the labels of data
// nodes known by their type text are among them, labels of later versions are not.
TEST(CgnsTables, NodeLabelsOfVersion34)
{
    int n = 0;
    while (vdm_CGNSVLib_LabelAt(n))
        ++n;
    EXPECT_EQ(n, VDM_CGNSVLIB_NUMLABELS);
    EXPECT_EQ(n, 80);
    // Each label compares below the next, so the labels are sorted with no duplicates.
    for (int k = 1; k < n; ++k)
        EXPECT_LT(std::strcmp(vdm_CGNSVLib_LabelAt(k - 1), vdm_CGNSVLib_LabelAt(k)), 0) << k;
    EXPECT_STREQ(vdm_CGNSVLib_LabelAt(0), "\"int\"");
    EXPECT_STREQ(vdm_CGNSVLib_LabelAt(79), "Zone_t");
    for (const char* label : {"CGNSBase_t", "Zone_t", "Elements_t", "FlowSolution_t", "ZoneSubRegion_t",
                              "UserDefinedData_t", "\"int[IndexDimension]\""})
        EXPECT_TRUE(vdm_CGNSVLib_LabelKnown(label)) << label;
    // The match is exact: case and a trailing space count, and null is not known.
    for (const char* label : {"ParticleZone_t", "zone_t", "", "Zone_t "})
        EXPECT_FALSE(vdm_CGNSVLib_LabelKnown(label)) << label;
    EXPECT_FALSE(vdm_CGNSVLib_LabelKnown(nullptr));
    EXPECT_EQ(vdm_CGNSVLib_LabelAt(80), nullptr);
}

} // namespace

} // namespace cgns_table_test
