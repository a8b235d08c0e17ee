#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/tests/KitTestSupport.h"
#include "kit/tests/model/objects/PropStreams.h"

namespace e_prop_test {

namespace {

class KitEPropTest : public KitTest
{
};

int Flag(vis_EProp* p, int type)
{
    int flag = -1;
    vis_EPropValueFlag(p, type, &flag);
    return flag;
}

// Values per row x rows of a type, as the property sizes it now.
std::vector<int> Shape(vis_EProp* p, int type)
{
    int nval = -9, rows = -9, datatype = -9;
    vis_EPropValueParams(p, type, &nval, &rows, &datatype);
    return {nval, rows};
}

std::vector<double> Doubles(vis_EProp* p, int type, std::size_t n)
{
    std::vector<double> v(n, -99.0);
    vis_EPropValueDouble(p, type, v.data());
    return v;
}

PropStreams Save(vis_EProp* p)
{
    return SaveStreams(p, vis_EPropStreamSize, vis_EPropStreamSave);
}

void Load(vis_EProp* p, const PropStreams& in)
{
    LoadStreams(p, in, vis_EPropStreamLoad);
}

// A shell-and-coupling property with every kind of value: ints that size dependents (96
// plies, 83 entries with masks, 122 a matrix form), doubles of fixed and dependent sizes,
// a text, a value given by id and two user values.
vis_EProp* MakeProperty()
{
    vis_EProp* p = vis_EPropBegin();
    if (!p)
        return nullptr;
    vis_EPropDef(p, 2);
    vis_EPropSetId(p, 12);
    vis_EPropSetName(p, "SHELL-12");
    vis_EPropSetValuei(p, 0, 5);
    const double t[4] = {1.0, 1.5, 2.0, 2.5};
    vis_EPropSetValuedv(p, 7, t);
    vis_EPropSetValuei(p, 96, 3);
    const double angles[3] = {0, 45, 90};
    vis_EPropSetValuedv(p, 97, angles);
    const int mids[3] = {1, 2, 1};
    vis_EPropSetValueiv(p, 99, mids);
    vis_EPropSetValuei(p, 83, 2);
    const int masks[2] = {7, 1};
    vis_EPropSetValueiv(p, 85, masks);
    vis_EPropSetValuei(p, 122, 7);
    std::vector<double> matrix(10);
    for (int i = 0; i < 10; ++i)
        matrix[i] = i + 0.5;
    vis_EPropSetValuedv(p, 124, matrix.data());
    vis_EPropSetValuec(p, 66, "CQUAD4");
    vis_EPropSetValueId(p, 11, 42);
    const double stiff = 2.5e4;
    vis_EPropAddUserValue(p, 0, "Stiffness", nullptr, 4, &stiff);
    const int dims[2] = {2, 2};
    const int grid[4] = {1, 2, 3, 4};
    vis_EPropAddUserValue(p, 2, "Grid", dims, 1, grid);
    return p;
}

TEST_F(KitEPropTest, ValueTypeTable)
{
    EXPECT_EQ(sizeof(vis_EPropTypes) / sizeof(vis_EPropTypes[0]), 140u);
    EXPECT_EQ(sizeof(vis_EPropControl) / sizeof(vis_EPropControl[0]), 140u);
    struct Row
    {
        int type, datatype, nval, rows, control;
    };
    const Row rows[] = {
        {0, VIS_VALUE_INT, 1, 1, -1},     {7, VIS_VALUE_DOUBLE, 1, 4, -1},   {14, VIS_VALUE_DOUBLE, 1, 2, -1},
        {30, VIS_VALUE_DOUBLE, 2, 2, -1}, {54, VIS_VALUE_DOUBLE, 21, 1, -1}, {58, VIS_VALUE_DOUBLE, 1, 0, 57},
        {60, VIS_VALUE_INT, 1, 0, 57},    {66, VIS_VALUE_CHAR, 9, 1, -1},    {73, VIS_VALUE_CHAR, 9, 1, -1},
        {82, VIS_VALUE_DOUBLE, 20, 2, -1}, {85, VIS_VALUE_INT, 1, 0, 83},    {97, VIS_VALUE_DOUBLE, 0, 1, 96},
        {100, VIS_VALUE_INT, 0, 1, 96},   {112, VIS_VALUE_DOUBLE, 0, 2, 111}, {117, VIS_VALUE_INT, 0, 1, 111},
        {120, VIS_VALUE_DOUBLE, 0, 2, 118}, {124, VIS_VALUE_DOUBLE, 1, 1, 83}, {130, VIS_VALUE_INT, 0, 1, 96},
        {134, VIS_VALUE_INT, 1, 1, -1},   {139, VIS_VALUE_DOUBLE, 3, 1, -1},
    };
    for (const Row& r : rows) {
        const vis_ValueType& t = vis_EPropTypes[r.type];
        EXPECT_EQ(std::vector<int>({t.datatype, t.nval, t.rows, vis_EPropControl[r.type]}),
                  std::vector<int>({r.datatype, r.nval, r.rows, r.control}))
            << "type " << r.type;
    }
}

// Every type whose size the table leaves open gets one from its controlling type's rule.
TEST_F(KitEPropTest, EveryOpenSizeHasARule)
{
    vis_EProp* p = vis_EPropBegin();
    vis_EPropDef(p, 10);
    const int masks[2] = {3, 3};
    for (int type = 0; type < VIS_EPROP_NUMTYPES; ++type) {
        const int control = vis_EPropControl[type];
        if (control < 0)
            continue;
        const bool open = vis_EPropTypes[type].nval == 0 || vis_EPropTypes[type].rows == 0;
        if (open) {
            vis_EPropSetValuei(p, control, 3);
        } else {
            // The matrices: sized through their storage forms from the entries' masks.
            EXPECT_TRUE(type == 124 || type == 125) << type;
            vis_EPropSetValuei(p, 83, 2);
            vis_EPropSetValueiv(p, 85, masks);
            vis_EPropSetValuei(p, type - 2, 6);
        }
        const std::vector<int> size = Shape(p, type);
        EXPECT_GT(size[0] * size[1], open ? 0 : 1) << type;
    }
    expectNoReport();
    vis_EPropEnd(p);
}

TEST_F(KitEPropTest, DependentSizeRules)
{
    vis_EProp* p = vis_EPropBegin();
    vis_EPropDef(p, 2);
    // Plies: 3 wide, then 5 wide with the old values released.
    vis_EPropSetValuei(p, 96, 3);
    for (int type : {97, 98, 99, 100, 130})
        EXPECT_EQ(Shape(p, type), (std::vector<int>{3, 1})) << type;
    vis_EPropSetValued(p, 97, 30.0);
    vis_EPropSetValuei(p, 99, 4);
    EXPECT_EQ(Doubles(p, 97, 4), (std::vector<double>{30, 30, 30, -99}));
    vis_EPropSetValuei(p, 96, 5);
    EXPECT_EQ(Flag(p, 97), 0);
    EXPECT_EQ(Flag(p, 99), 0);
    EXPECT_EQ(Shape(p, 130), (std::vector<int>{5, 1}));

    // The other counts, as a table: controlling type, value, dependent, its size.
    struct Case
    {
        int control, value, type, nval, rows;
    };
    const Case cases[] = {
        {57, 4, 58, 1, 4},   {57, 4, 60, 1, 4},   {83, 6, 84, 1, 6},    {83, 6, 86, 1, 6},
        {106, 7, 107, 7, 1}, {111, 3, 112, 6, 2}, {111, 3, 117, 3, 1},  {113, 2, 116, 2, 1},
        {118, 4, 119, 4, 2}, {118, 4, 120, 10, 2},
    };
    for (const Case& c : cases) {
        vis_EPropSetValuei(p, c.control, c.value);
        EXPECT_EQ(Shape(p, c.type), (std::vector<int>{c.nval, c.rows})) << c.control << " -> " << c.type;
    }
    expectNoReport();

    // A negative count is refused and kept; its dependents stay as they were.
    vis_EPropSetValued(p, 84, 1.5);
    vis_EPropSetValuei(p, 83, -1);
    expectReport("vis_EPropSetValuei", SYS_ERROR_VALUE, "type= 83, iparam= -1 ");
    int stored = 0;
    vis_EPropValueInteger(p, 83, &stored);
    EXPECT_EQ(stored, -1);
    EXPECT_EQ(Flag(p, 84), 1);
    EXPECT_EQ(Shape(p, 85), (std::vector<int>{1, 6}));
    // So is a count whose sizes leave the int range.
    vis_EPropSetValuei(p, 118, INT_MAX / 2);
    expectReport("vis_EPropSetValuei", SYS_ERROR_VALUE, "type= 118, iparam= 1073741823 ");
    EXPECT_EQ(Shape(p, 120), (std::vector<int>{10, 2}));
    // The vector setter runs no rule; a count of rows 0 leaves its dependents unstorable.
    const int eight = 8;
    vis_EPropSetValueiv(p, 96, &eight);
    EXPECT_EQ(Shape(p, 97), (std::vector<int>{5, 1}));
    vis_EPropSetValuei(p, 57, 0);
    vis_EPropSetValued(p, 58, 1.0);
    expectReport("vis_EPropSetValued", SYS_ERROR_OPERATION, "Undefined length, type= 58");
    EXPECT_EQ(vsy_ObjectError(p), SYS_ERROR_OPERATION);
    vis_EPropEnd(p);
}

TEST_F(KitEPropTest, MatrixSizesFromTheIndependentFreedoms)
{
    vis_EProp* p = vis_EPropBegin();
    vis_EPropDef(p, 15);
    vis_EPropSetValuei(p, 122, 7);
    expectReport("vis_EPropSetValuei", SYS_ERROR_OPERATION, "Independent Dof undefined, type= 122, iparam= 7 ");
    EXPECT_EQ(Shape(p, 124), (std::vector<int>{1, 1}));

    // Two entries with the masks 7 (bits 0-2) and 1 (bit 0): four independent freedoms.
    vis_EPropSetValuei(p, 83, 2);
    const int masks[2] = {7, 1};
    vis_EPropSetValueiv(p, 85, masks);
    int d = 0;
    vis_EPropNumUserDof(p, &d);
    EXPECT_EQ(d, 4);
    struct Case
    {
        int type, form, width;
    };
    const Case cases[] = {{122, 7, 10}, {122, 6, 4}, {122, 8, 16}, {123, 7, 10}, {123, 8, 16}};
    for (const Case& c : cases) {
        vis_EPropSetValuei(p, c.type, c.form);
        EXPECT_EQ(Shape(p, c.type + 2), (std::vector<int>{c.width, 1})) << c.type << " " << c.form;
    }
    expectNoReport();
    vis_EPropSetValuei(p, 122, 9);
    expectReport("vis_EPropSetValuei", SYS_ERROR_ENUM, "type= 122, iparam= 9 ");
    EXPECT_EQ(Shape(p, 124), (std::vector<int>{16, 1}));

    // A negative mask counts its 32 bits; more entries than masks count the masks held.
    const int all[2] = {-1, 0};
    vis_EPropSetValueiv(p, 85, all);
    const int many = 50;
    vis_EPropSetValueiv(p, 83, &many);
    vis_EPropNumUserDof(p, &d);
    EXPECT_EQ(d, 32);
    vis_EPropEnd(p);
}

TEST_F(KitEPropTest, RefusedOperations)
{
    vis_EProp* p = vis_EPropBegin();
    vis_EPropDef(p, 17);
    expectReport("vis_EPropDef", SYS_ERROR_ENUM, "class= 17");
    int eclass = -1;
    vis_EPropGetClass(p, &eclass);
    EXPECT_EQ(eclass, 0);
    vis_EPropSetParami(p, 2, 1);
    expectReport("vis_EPropSetParami", SYS_ERROR_ENUM, "type= 2");
    vis_EPropSetValued(p, 140, 1.0);
    expectReport("vis_EPropSetValued", SYS_ERROR_ENUM, "Improper type= 140");
    vis_EPropSetValuei(p, -5000001, 1);
    expectReport("vis_EPropSetValuei", SYS_ERROR_ENUM, "Improper type= -5000001");
    int flag = 0;
    vis_EPropValueFlag(p, 140, &flag);
    expectReport("vis_EPropValueFlag", SYS_ERROR_ENUM, "type= 140");
    vis_EPropSetValued(p, 0, 1.0);
    expectReport("vis_EPropSetValued", SYS_ERROR_OPERATION, "Improper data type, type= 0");
    EXPECT_EQ(Flag(p, 0), 0);
    vis_EPropSetValueId(p, 0, 3);
    expectReport("vis_EPropSetValueId", SYS_ERROR_OPERATION, "Improper data type, type= 0");
    // No user value 1 yet; and a user value is never given by id.
    vis_EPropSetValued(p, VIS_UPROP_DATA, 1.0);
    expectReport("vis_EPropSetValued", SYS_ERROR_ENUM, "type= -5000000");
    const double one = 1.0;
    vis_EPropAddUserValue(p, 0, "Damping", nullptr, 4, &one);
    vis_EPropSetValueId(p, VIS_UPROP_DATA, 3);
    expectReport("vis_EPropSetValueId", SYS_ERROR_OPERATION, "Improper data type, type= -5000000");
    EXPECT_EQ(vsy_ObjectError(p), SYS_ERROR_OPERATION);

    // Texts keep values-per-row - 1 characters; one value fills every row; an unset type
    // leaves the buffer alone.
    vis_EPropSetValuec(p, 66, "ABCDEFGHIJKL");
    char text[16];
    vis_EPropValueString(p, 66, text);
    EXPECT_STREQ(text, "ABCDEFGH");
    vis_EPropSetValued(p, 7, 0.25);
    EXPECT_EQ(Doubles(p, 7, 5), (std::vector<double>{0.25, 0.25, 0.25, 0.25, -99}));
    EXPECT_EQ(Doubles(p, 8, 2), (std::vector<double>{-99, -99}));
    expectNoReport();
    vis_EPropEnd(p);
}

TEST_F(KitEPropTest, EvaluationAtElementNodes)
{
    vis_EProp* p = vis_EPropBegin();
    vis_EPropDef(p, 2);
    const double corners[4] = {1.0, 2.0, 3.0, 4.0};
    vis_EPropSetValuedv(p, 7, corners);
    // An 8-node quadrilateral: the corners, then the averages of edges 0-1, 1-2, 2-3, 3-0.
    std::vector<double> out(9, -1.0);
    vis_EPropEvaldv(p, 7, VIS_SHAPE_QUAD, 3, 0, out.data());
    EXPECT_EQ(out, (std::vector<double>{1, 2, 3, 4, 1.5, 2.5, 3.5, 2.5, -1}));
    // A 6-node triangle uses the first three corners.
    out.assign(7, -1.0);
    vis_EPropEvaldv(p, 7, VIS_SHAPE_TRI, 3, 0, out.data());
    EXPECT_EQ(out, (std::vector<double>{1, 2, 3, 1.5, 2.5, 2, -1}));
    // A masked quadrilateral (edge 1 without its midside node) has seven nodes.
    out.assign(8, -1.0);
    vis_EPropEvaldv(p, 7, VIS_SHAPE_QUAD, 3, 1 << 17, out.data());
    EXPECT_EQ(out, (std::vector<double>{1, 2, 3, 4, 1.5, 3.5, 2.5, -1}));

    // One row: the value at every node; two values per row at both ends of a 3-node line.
    vis_EPropSetValued(p, 9, 0.8);
    out.assign(5, -1.0);
    vis_EPropEvaldv(p, 9, VIS_SHAPE_QUAD, 0, 0, out.data());
    EXPECT_EQ(out, (std::vector<double>{0.8, 0.8, 0.8, 0.8, -1}));
    const double points[4] = {1, 10, 3, 30};
    vis_EPropSetValuedv(p, 30, points);
    out.assign(7, -1.0);
    vis_EPropEvaldv(p, 30, VIS_SHAPE_LINE, 3, 0, out.data());
    EXPECT_EQ(out, (std::vector<double>{1, 10, 2, 20, 3, 30, -1}));
    out.assign(3, -1.0);
    vis_EPropEvaldv(p, 7, VIS_SHAPE_POINT, 2, 0, out.data());
    EXPECT_EQ(out, (std::vector<double>{1, 1, -1}));
    expectNoReport();

    // Three rows on a quadrilateral cannot give its four corners.
    vis_EPropSetValuei(p, 57, 3);
    vis_EPropSetValued(p, 58, 1.0);
    out.assign(4, -1.0);
    vis_EPropEvaldv(p, 58, VIS_SHAPE_QUAD, 0, 0, out.data());
    expectReport("vis_EPropEvaldv", SYS_ERROR_VALUE, "numcor= 4");
    vis_EPropEvaldv(p, 7, VIS_SHAPE_HEX, 0, 0, out.data());
    expectReport("vis_EPropEvaldv", SYS_ERROR_ENUM, "shape= 7");
    vis_EPropEvaldv(p, 0, VIS_SHAPE_QUAD, 0, 0, out.data());
    expectReport("vis_EPropEvaldv", SYS_ERROR_OPERATION, "Improper data type, type= 0");
    // Nothing without a slot (whatever the shape), without stored values, or for a form
    // without shape functions.
    vis_EPropEvaldv(p, 8, VIS_SHAPE_HEX, 0, 0, out.data());
    vis_EPropSetValueId(p, 11, 5);
    vis_EPropEvaldv(p, 11, VIS_SHAPE_QUAD, 0, 0, out.data());
    vis_EPropEvaldv(p, 7, VIS_SHAPE_QUAD, 5, 0, out.data());
    expectNoReport();
    EXPECT_EQ(out, std::vector<double>(4, -1.0));
    vis_EPropEnd(p);
}

TEST_F(KitEPropTest, UserValues)
{
    vis_EProp* p = vis_EPropBegin();
    vis_EPropDef(p, 9);
    const double stiffness = 2.5e4;
    vis_EPropAddUserValue(p, 1, "Stiffness", std::vector<int>{1}.data(), 4, &stiffness);
    int count = 0;
    vis_EPropValueInteger(p, VIS_EPROP_USERCOUNT, &count);
    EXPECT_EQ(count, 1);
    int datatype = 0;
    vis_EPropValueInteger(p, VIS_UPROP_DATATYPE, &datatype);
    EXPECT_EQ(datatype, 2);
    double value = 0;
    vis_EPropValueDouble(p, VIS_UPROP_DATA, &value);
    EXPECT_EQ(value, 2.5e4);
    char name[32];
    vis_EPropValueString(p, VIS_UPROP_NAME, name);
    EXPECT_STREQ(name, "Stiffness");
    int nval = 0, rows = -7;
    vis_EPropValueParams(p, VIS_UPROP_DATA, &nval, &rows, &datatype);
    EXPECT_EQ(std::vector<int>({nval, rows, datatype}), std::vector<int>({1, -7, 2}));

    // The value list: stored types, then the set fields of the user values.
    vis_EPropSetValueId(p, 47, 3);
    std::vector<int> types(140 + 5, 0);
    vis_EPropValueList(p, &count, types.data());
    types.resize(count);
    EXPECT_EQ(types, (std::vector<int>{47, VIS_EPROP_USERCOUNT, VIS_UPROP_NDIM, VIS_UPROP_DIMS, VIS_UPROP_NAME,
                                       VIS_UPROP_DATATYPE, VIS_UPROP_DATA}));
    expectNoReport();

    // The count cannot fall; Def starts again with none.
    vis_EPropSetValuei(p, VIS_EPROP_USERCOUNT, 0);
    expectReport("vis_EPropSetValuei", SYS_ERROR_VALUE, "Decreasing user number, num= 0");
    vis_EPropDef(p, 9);
    EXPECT_EQ(Flag(p, 47), 0);
    vis_EPropValueFlag(p, VIS_UPROP_DATA, &count);
    expectReport("vis_EPropValueFlag", SYS_ERROR_ENUM, "type= -5000000");
    vis_EPropEnd(p);
}

TEST_F(KitEPropTest, StreamsRoundTrip)
{
    vis_EProp* p = MakeProperty();
    PropStreams s = Save(p);
    ASSERT_EQ(s.flags.size(), 142u);
    EXPECT_EQ(s.flags[140], -1);
    EXPECT_EQ(s.flags[141], 2);
    // The text: flag byte and 9 positions; the user names "Stiffness" and "Grid" with
    // their terminators: 10 + 10 + 5 = 25 bytes, 7 words.
    EXPECT_EQ(s.words.size(), 7u);

    vis_EProp* q = vis_EPropBegin();
    vis_EPropDef(q, 2);
    Load(q, s);
    expectNoReport();
    PropStreams again = Save(q);
    EXPECT_EQ(again.ints, s.ints);
    EXPECT_EQ(again.doubles, s.doubles);
    EXPECT_EQ(again.words, s.words);
    for (int type = 0; type < VIS_EPROP_NUMTYPES; ++type)
        EXPECT_EQ(Flag(q, type), Flag(p, type)) << type;
    EXPECT_EQ(Shape(q, 124), (std::vector<int>{10, 1}));
    EXPECT_EQ(Doubles(q, 124, 10)[9], 9.5);
    EXPECT_EQ(Doubles(q, 97, 3)[1], 45.0);
    int grid[4] = {};
    vis_EPropValueInteger(q, VIS_UPROP_DATA + 1, grid);
    EXPECT_EQ(grid[3], 4);
    vis_EPropEnd(q);

    // The old layout: every flag entry but 254 and 255 makes a slot; nothing else is read.
    q = vis_EPropBegin();
    vis_EPropSetParami(q, 1, 1);
    std::vector<int> old(140, 0);
    old[7] = 254;
    old[30] = 255;
    vis_EPropStreamLoad(q, 0, 140, old.data());
    for (int type = 0; type < VIS_EPROP_NUMTYPES; ++type)
        EXPECT_EQ(vis_ValueStoreFind(&q->store, type) != nullptr, type != 7 && type != 30) << type;
    vis_EPropEnd(q);
    vis_EPropEnd(p);
    expectNoReport();
}

TEST_F(KitEPropTest, CopyAndMerge)
{
    vis_EProp* p = MakeProperty();
    vis_EProp* q = vis_EPropBegin();
    // An old-layout parameter of the copy does not change how it reads the other.
    vis_EPropSetParami(q, 1, 1);
    vis_EPropCopy(q, p);
    vis_EPropCopy(q, q);
    expectNoReport();
    PropStreams a = Save(p), b = Save(q);
    EXPECT_EQ(b.ints, a.ints);
    EXPECT_EQ(b.doubles, a.doubles);
    EXPECT_EQ(b.words, a.words);
    int id = 0, eclass = 0;
    vis_EPropGetId(q, &id);
    vis_EPropGetClass(q, &eclass);
    EXPECT_EQ(id * 100 + eclass, 1202);
    char name[VIS_NAME_SIZE];
    vis_EPropGetName(q, name);
    EXPECT_STREQ(name, "SHELL-12");
    vis_EPropEnd(q);

    // Merge overlays ints (their first value, rules run) and doubles; a text is refused on
    // both sides; values given by id and user values stay behind.
    q = vis_EPropBegin();
    vis_EPropDef(q, 2);
    vis_EPropSetValued(q, 9, 0.5);
    vis_EPropMerge(q, p);
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0].name, "vis_EPropValueDouble");
    EXPECT_EQ(reports()[0].detail, "Improper data type, type= 66");
    EXPECT_EQ(reports()[1].name, "vis_EPropSetValuedv");
    EXPECT_EQ(reports()[1].detail, "Improper data type, type= 66");
    clearReports();
    EXPECT_EQ(vsy_ObjectError(p), SYS_ERROR_OPERATION);
    EXPECT_EQ(Flag(q, 66), 0);
    EXPECT_EQ(Flag(q, 11), 0);
    EXPECT_EQ(Doubles(q, 9, 1)[0], 0.5);
    EXPECT_EQ(Doubles(q, 7, 4), (std::vector<double>{1.0, 1.5, 2.0, 2.5}));
    EXPECT_EQ(Doubles(q, 97, 3), (std::vector<double>{0, 45, 90}));
    int mids[3] = {};
    vis_EPropValueInteger(q, 99, mids);
    EXPECT_EQ(std::vector<int>(mids, mids + 3), (std::vector<int>{1, 1, 1}));
    // The masks become {7, 7}: six freedoms size 124 as 21 values, of which the other's
    // ten are merged and the rest are 0.
    EXPECT_EQ(Shape(q, 124), (std::vector<int>{21, 1}));
    std::vector<double> matrix = Doubles(q, 124, 21);
    EXPECT_EQ(matrix[9], 9.5);
    EXPECT_EQ(matrix[20], 0.0);
    int users = -1;
    vis_EPropValueFlag(q, VIS_EPROP_USERCOUNT, &users);
    EXPECT_EQ(users, 0);
    vis_EPropEnd(q);
    vis_EPropEnd(p);
}

TEST_F(KitEPropTest, AllocationFailures)
{
    failAllocation(1);
    EXPECT_EQ(vis_EPropBegin(), nullptr);
    expectReport("EProp", SYS_ERROR_MEMORY, "Creation Failure");
    failAllocation(2);
    EXPECT_EQ(vis_EPropBegin(), nullptr);
    expectReport("EProp", SYS_ERROR_MEMORY, "Creation Failure");

    // A ply count from a file whose values cannot be allocated: the memory error, no value.
    vis_EProp* p = vis_EPropBegin();
    vis_EPropDef(p, 2);
    vis_EPropSetValuei(p, 96, 1000000);
    failAllocation(1);
    vis_EPropSetValued(p, 97, 1.0);
    expectReport("vis_EPropSetValued", SYS_ERROR_MEMORY, "type= 97");
    EXPECT_EQ(Flag(p, 97), 0);
    vis_EPropEnd(p);

    EXPECT_TRUE(forEachAllocationFailure([] {
        vis_EProp* made = MakeProperty();
        if (!made)
            return;
        vis_EProp* copy = vis_EPropBegin();
        if (copy) {
            vis_EPropCopy(copy, made);
            vis_EPropMerge(copy, made);
            double t[8];
            vis_EPropEvaldv(copy, 7, VIS_SHAPE_QUAD, 3, 0, t);
        }
        vis_EPropEnd(copy);
        vis_EPropEnd(made);
    }, [this] { clearReports(); }));
    clearReports();
    EXPECT_EQ(liveBlocks(), 0u);
}

} // namespace

} // namespace e_prop_test
