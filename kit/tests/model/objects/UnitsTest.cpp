/*
 * Tests the unit system vis_Units. It keeps a base unit code, a conversion unit code and a factor
 * for each quantity type 1 to 7, and gives the SI factor of any code. A fixture creates one system
 * per test and wraps the getters. kTable lists every code with its SI factor and whether it may
 * become the base. The tests check the defaults, the whole table, the temperature offset held as
 * type 5, the resets on a new base, and refused codes and types.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "kit/model/objects/vis_Units.h"
#include "kit/tests/KitTestSupport.h"

namespace units_test {

namespace {

class KitUnitsTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        units = vis_UnitsBegin();
        ASSERT_NE(units, nullptr);
    }
    void TearDown() override
    {
        vis_UnitsEnd(units);
        KitTest::TearDown();
    }
    // Each getter wrapper starts from -1 or -1.0, so a refused call, which writes nothing, is
    // visible.
    int base(int type)
    {
        int code = -1;
        vis_UnitsGetBase(units, type, &code);
        return code;
    }
    int conv(int type)
    {
        int code = -1;
        vis_UnitsGetConv(units, type, &code);
        return code;
    }
    double factor(int type)
    {
        double f = -1.0;
        vis_UnitsGetFactor(units, type, &f);
        return f;
    }
    double baseSI(int type)
    {
        double f = -1.0;
        vis_UnitsGetBaseSIFactor(units, type, &f);
        return f;
    }
    vis_Units* units = nullptr;
};

// One row of kTable. accepted tells whether vis_UnitsSetBase takes the code.
struct UnitCase
{
    int type;
    int code;
    double si;
    bool accepted;
};

// Every code of every quantity with its SI factor (type 5: the offset) and whether it
// may become a base unit.
const UnitCase kTable[] = {
    {1, 1, 1.0, true},          {1, 2, 0.01, true},          {1, 3, 0.001, true},
    {1, 4, 1e-06, true},        {1, 5, 1e-09, false},        {1, 6, 1e-10, false},
    {1, 7, 1000.0, false},      {1, 8, 0.0254, true},        {1, 9, 0.3048, true},
    {1, 10, 1609.334, false},   {1, 11, 1.0, true},          {1, 12, 0.0, false},
    {2, 101, 1.0, true},        {2, 102, 0.001, true},       {2, 103, 0.45359237, true},
    {2, 104, 14.5939, true},    {2, 105, 1000.0, true},      {2, 106, 175.1268, true},
    {2, 107, 9.80665, true},    {2, 108, 9806.65, true},     {2, 109, 1.0, true},
    {3, 201, 1.0, true},        {3, 202, 60.0, false},       {3, 203, 3600.0, true},
    {3, 204, 1.0, true},        {4, 301, 1.0, true},         {4, 302, 1.0, true},
    {4, 303, 0.5555555555555556, true}, {4, 304, 0.5555555555555556, true},
    {4, 305, 1.0, true},        {5, 301, 0.0, false},        {5, 302, 273.15, false},
    {5, 303, 0.0, false},       {5, 304, 459.67, false},     {5, 305, 0.0, false},
    {6, 401, 1.0, true},        {6, 402, 0.017453292519943295, true},
    {6, 403, 6.283185307179586, false}, {6, 404, 1.0, true},
    {7, 501, 1.0, true},        {7, 502, 1.0, true},
};

TEST_F(KitUnitsTest, NewSystemHoldsTheSIUnits)
{
    // Type 5 has no base or conversion code, so it is left out here.
    const int types[] = {1, 2, 3, 4, 6, 7};
    const int codes[] = {1, 101, 201, 301, 401, 501};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(base(types[i]), codes[i]);
        EXPECT_EQ(conv(types[i]), codes[i]);
    }
    for (int type = 1; type <= 7; ++type) {
        // Type 5 holds an offset, which is 0 for the SI base.
        EXPECT_EQ(factor(type), type == 5 ? 0.0 : 1.0) << type;
        EXPECT_EQ(baseSI(type), type == 5 ? 0.0 : 1.0) << type;
    }
    expectNoReport();
}

TEST_F(KitUnitsTest, FactorTableAndAcceptedCodes)
{
    int rows = 0;
    for (const UnitCase& c : kTable) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " code " << c.code);
        double si = -1.0;
        vis_UnitsGetSIFactor(units, c.type, c.code, &si);
        EXPECT_EQ(si, c.si);
        // Type 5 rows only give SI offsets, because SetBase refuses type 5.
        if (c.type == 5)
            continue;
        ++rows;
        // Rows run in order, so an accepted code stays the base until the next accepted row of its
        // type, and a refused code leaves the base alone.
        vis_UnitsSetBase(units, c.type, c.code);
        if (c.accepted) {
            expectNoReport();
            EXPECT_EQ(base(c.type), c.code);
            EXPECT_EQ(baseSI(c.type), c.si);
        } else {
            char detail[32];
            std::snprintf(detail, sizeof detail, "value= %d", c.code);
            expectReport("vis_UnitsSetBase", SYS_ERROR_ENUM, detail);
        }
    }
    // The 41 rows minus the 5 of type 5.
    EXPECT_EQ(rows, 36);
    expectNoReport();

    // Codes of another quantity or beyond the table are not units of the quantity.
    const int foreign[][2] = {{1, 0}, {1, 13}, {1, 101}, {2, 110}, {3, 205}, {4, 306}, {5, 1}, {6, 405}, {7, 503}};
    for (const auto& f : foreign) {
        double si = -1.0;
        vis_UnitsGetSIFactor(units, f[0], f[1], &si);
        EXPECT_EQ(si, -1.0);
        char detail[32];
        std::snprintf(detail, sizeof detail, "value= %d", f[1]);
        expectReport("vis_UnitsGetSIFactor", SYS_ERROR_ENUM, detail);
        vis_UnitsSetConv(units, f[0], f[1]);
        // expectReport consumed the getter's report, so SetConv must add exactly one of its own.
        EXPECT_EQ(reports().size(), 1u);
        clearReports();
    }
}

TEST_F(KitUnitsTest, TemperatureBaseGivesFactorAndOffset)
{
    vis_UnitsSetBase(units, 4, 304);
    // Base 304 takes 5/9 as its factor and 459.67 as its offset: (32 + 459.67) x 5/9 = 491.67 x
    // 5/9 = 273.15.
    EXPECT_EQ(baseSI(4), 0.5555555555555556);
    EXPECT_EQ(baseSI(5), 459.67);
    // 32 degrees Fahrenheit is 273.15 K.
    EXPECT_NEAR((32.0 + baseSI(5)) * baseSI(4), 273.15, 1e-12);

    vis_UnitsSetFactor(units, 5, 12.5);
    EXPECT_EQ(factor(5), 12.5);
    // A new temperature base resets type 5's set factor to 0 and gives base 302's offset, 273.15.
    vis_UnitsSetBase(units, 4, 302);
    EXPECT_EQ(factor(5), 0.0);
    EXPECT_EQ(baseSI(5), 273.15);
    expectNoReport();
}

TEST_F(KitUnitsTest, ConversionUnitAndFactor)
{
    vis_UnitsSetBase(units, 1, 3);
    // The factor is stored as given; nothing here derives it from the two codes.
    vis_UnitsSetFactor(units, 1, 0.001);
    vis_UnitsSetConv(units, 1, 1);
    EXPECT_EQ(base(1), 3);
    EXPECT_EQ(conv(1), 1);
    EXPECT_EQ(factor(1), 0.001);
    // A new base unit resets the conversion unit and the factor.
    vis_UnitsSetBase(units, 1, 3);
    EXPECT_EQ(conv(1), 3);
    EXPECT_EQ(factor(1), 1.0);
    vis_UnitsSetFactor(units, 7, 2.0);
    EXPECT_EQ(factor(7), 2.0);
    expectNoReport();
}

TEST_F(KitUnitsTest, RefusedCodesAndTypesChangeNothing)
{
    // Code 8 is accepted and becomes the base that the refused 10 must leave in place.
    vis_UnitsSetBase(units, 1, 8);
    vis_UnitsSetBase(units, 1, 10);
    expectReport("vis_UnitsSetBase", SYS_ERROR_ENUM, "value= 10");
    EXPECT_EQ(base(1), 8);
    vis_UnitsSetBase(units, 3, 202);
    expectReport("vis_UnitsSetBase", SYS_ERROR_ENUM, "value= 202");
    EXPECT_EQ(base(3), 201);
    vis_UnitsSetConv(units, 6, 403);
    expectReport("vis_UnitsSetConv", SYS_ERROR_ENUM, "value= 403");
    EXPECT_EQ(conv(6), 401);
    // The system keeps the last error code in ierr.
    EXPECT_EQ(units->ierr, SYS_ERROR_ENUM);

    // Type 5 has no units of its own; 0 and 8 are no quantities.
    vis_UnitsSetBase(units, 5, 301);
    expectReport("vis_UnitsSetBase", SYS_ERROR_ENUM, "type= 5");
    vis_UnitsSetConv(units, 0, 1);
    expectReport("vis_UnitsSetConv", SYS_ERROR_ENUM, "type= 0");
    EXPECT_EQ(base(5), -1);
    expectReport("vis_UnitsGetBase", SYS_ERROR_ENUM, "type= 5");
    EXPECT_EQ(conv(8), -1);
    expectReport("vis_UnitsGetConv", SYS_ERROR_ENUM, "type= 8");
    EXPECT_EQ(factor(8), -1.0);
    expectReport("vis_UnitsGetFactor", SYS_ERROR_ENUM, "type= 8");
    EXPECT_EQ(baseSI(0), -1.0);
    expectReport("vis_UnitsGetBaseSIFactor", SYS_ERROR_ENUM, "type= 0");
    vis_UnitsSetFactor(units, 8, 3.0);
    expectReport("vis_UnitsSetFactor", SYS_ERROR_ENUM, "type= 8");
    double si = -1.0;
    vis_UnitsGetSIFactor(units, -1, 1, &si);
    expectReport("vis_UnitsGetSIFactor", SYS_ERROR_ENUM, "type= -1");
    EXPECT_EQ(si, -1.0);
}

TEST_F(KitUnitsTest, CreationFailure)
{
    // Failing the first allocation makes creation return null with a report.
    failAllocation(1);
    EXPECT_EQ(vis_UnitsBegin(), nullptr);
    expectReport("Units", SYS_ERROR_MEMORY, "Creation Failure");
}

} // namespace

} // namespace units_test
