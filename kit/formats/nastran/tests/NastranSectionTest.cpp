// The standard cross-sections: every name the conversion knows, the kit types and counts of
// its rows, the dimensions and stress points computed from the DIMs, the non-structural mass
// after the dimensions, exact names only, and values read no further than they are given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/formats/nastran/vdm_NASFilSection.h"

namespace nastran_section_test {

namespace {

// DIM1 .. DIM12 as 1.0 .. 12.0 (position 0 unused) and a marker after them.
std::vector<double> Counting()
{
    std::vector<double> v(20);
    for (int i = 0; i < 20; ++i)
        v[static_cast<std::size_t>(i)] = i;
    return v;
}

vdm_NASFilSection Section(const std::vector<double>& v, const char* name, int base = 0)
{
    vdm_NASFilSection s;
    vdm_NASFil_SectionDims(v.data(), static_cast<int>(v.size()), name, base, &s);
    return s;
}

std::vector<double> Dims(const vdm_NASFilSection& s, int n)
{
    return std::vector<double>(s.dims, s.dims + n);
}

std::vector<double> Points(const vdm_NASFilSection& s)
{
    return std::vector<double>(s.points, s.points + 8);
}

TEST(NastranSection, EveryRowHasItsTypeCountAndAngle)
{
    const struct
    {
        const char* name;
        int type, count;
        double angle;
    } rows[] = {{"ROD", 5, 2, 0},    {"TUBE", 6, 3, 0},    {"L", 3, 5, 0},     {"CROSS", 17, 5, 0},
                {"HAT1", 19, 6, 270}, {"HAT", 16, 5, 270}, {"I1", 4, 5, 90},   {"I", 4, 7, 90},
                {"T1", 11, 5, 0},    {"T", 11, 5, 270},    {"T2", 11, 5, 90},  {"CHAN1", 13, 5, 90},
                {"CHAN2", 13, 5, 0}, {"CHAN", 13, 5, 90},  {"BOX1", 2, 7, 0},  {"BOX", 2, 5, 0},
                {"DBOX", 18, 13, 90}, {"BAR", 8, 3, 0},    {"HEXA", 22, 4, 90}, {"H", 4, 5, 0},
                {"Z", 12, 5, 90}};
    ASSERT_EQ(sizeof rows / sizeof rows[0], static_cast<std::size_t>(VDM_NASFIL_SECTIONTYPES));
    const std::vector<double> v = Counting();
    for (int n = 0; n < VDM_NASFIL_SECTIONTYPES; ++n) {
        SCOPED_TRACE(rows[n].name);
        EXPECT_EQ(std::string(vdm_NASFil_SectionName(n)), rows[n].name);
        const vdm_NASFilSection s = Section(v, rows[n].name);
        EXPECT_EQ(s.type, rows[n].type);
        EXPECT_EQ(s.count, rows[n].count);
        EXPECT_EQ(s.angle, rows[n].angle);
        // The value after the dimensions, at base + count.
        EXPECT_EQ(s.nsm, rows[n].count);
        EXPECT_EQ(s.param1 + s.param2, 0);
    }
    EXPECT_EQ(vdm_NASFil_SectionName(-1), nullptr);
    EXPECT_EQ(vdm_NASFil_SectionName(VDM_NASFIL_SECTIONTYPES), nullptr);
}

TEST(NastranSection, DimensionsAndStressPointsFollowTheDims)
{
    // ROD with DIM1 2.0: the points on the axes at the radius, the mass after DIM1.
    vdm_NASFilSection s = Section({0.0, 2.0, 0.7, 9.0}, "ROD");
    EXPECT_EQ(s.type, 5);
    EXPECT_EQ(s.dims[0], 2.0);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(Points(s), (std::vector<double>{2, 0, 0, 2, -2, 0, 0, -2}));
    EXPECT_EQ(s.nsm, 0.7);
    EXPECT_EQ(Section({0.0, 2.0, 0.7, 9.0}, "ROD", 1).nsm, 9.0) << "base + count";
    // BAR with DIM1 1.0 and DIM2 3.0.
    s = Section({0.0, 1.0, 3.0}, "BAR");
    EXPECT_EQ(Dims(s, 3), (std::vector<double>{3.0, 1.0, 0.0}));
    EXPECT_EQ(Points(s), (std::vector<double>{1.5, 0.5, -1.5, 0.5, -1.5, -0.5, 1.5, -0.5}));
    // Rows with sums, differences and halves of the DIMs (DIMi = i).
    const std::vector<double> v = Counting();
    EXPECT_EQ(Dims(Section(v, "TUBE"), 2), (std::vector<double>{1, -1}));
    EXPECT_EQ(Dims(Section(v, "I1"), 7), (std::vector<double>{3, 3, 4, 0.5, 0.5, 2, 0}));
    EXPECT_EQ(Points(Section(v, "I1")), (std::vector<double>{1.5, -2, 1.5, 2, -1.5, 2, -1.5, -2}));
    EXPECT_EQ(Points(Section(v, "CHAN1")), (std::vector<double>{1.5, -2, 1.5, 2, -1.5, 2, -1.5, 2}));
    EXPECT_EQ(Dims(Section(v, "HAT"), 7), (std::vector<double>{11, 3, 1, 2, 2, 2, 0}));
    EXPECT_EQ(Points(Section(v, "HAT")), (std::vector<double>{-1.5, 0.5, -5.5, 0.5, 5.5, 0.5, 1.5, 0.5}));
    EXPECT_EQ(Dims(Section(v, "HAT1"), 8), (std::vector<double>{1, 3, -3, 5, 4, 4, 4, 0}));
    EXPECT_EQ(Points(Section(v, "HAT1")), (std::vector<double>{0.5, -3.5, -0.5, -3.5, 1.5, -1.5, -1.5, -1.5}));
    EXPECT_EQ(Dims(Section(v, "H"), 6), (std::vector<double>{3, 3, 3, 1, 1, 4}));
    EXPECT_EQ(Points(Section(v, "L")), (std::vector<double>{1, 3.5, -1, 0.5, -1, -0.5, 1, -0.5}));
    EXPECT_EQ(Points(Section(v, "T2")), (std::vector<double>{2, -1, 0.5, 1, -0.5, 1, -2, -1}));
    EXPECT_EQ(Points(Section(v, "HEXA")), (std::vector<double>{0, -1.5, 0, 1.5, 1, 0, -1, 0}));
    EXPECT_EQ(Points(Section(v, "Z")), (std::vector<double>{1, -2, 2, 2, -1, 2, -2, 2}));
    // DBOX reads DIM12 and takes its mass from base + 13.
    s = Section(v, "DBOX");
    EXPECT_EQ(Dims(s, 10), (std::vector<double>{3, -2, 12, 8, 7, 10, 9, 4, 5, 6}));
    EXPECT_EQ(s.nsm, 13.0);
    EXPECT_EQ(Points(s), (std::vector<double>{0.5, -6, 0.5, 6, -0.5, 6, -0.5, -6}));
}

TEST(NastranSection, OnlyExactNamesAndGivenValues)
{
    const std::vector<double> v = Counting();
    for (const char* name : {"ROD ", "rod", "", "RODX", "BAR1"}) {
        const vdm_NASFilSection s = Section(v, name);
        EXPECT_EQ(s.type, -1) << name;
        EXPECT_EQ(s.count, 0) << name;
        EXPECT_EQ(Dims(s, 10), std::vector<double>(10, 0.0)) << name;
        EXPECT_EQ(Points(s), std::vector<double>(8, 0.0)) << name;
    }
    vdm_NASFilSection s;
    vdm_NASFil_SectionDims(v.data(), 20, nullptr, 0, &s);
    EXPECT_EQ(s.type, -1);
    // A card that ends early: what it does not give reads 0.
    s = Section({0.0, 4.0}, "BOX");
    EXPECT_EQ(Dims(s, 6), (std::vector<double>{0, 4, 0, 0, 0, 0}));
    EXPECT_EQ(s.nsm, 0.0);
    vdm_NASFil_SectionDims(v.data(), 3, "DBOX", 0, &s);
    EXPECT_EQ(Dims(s, 3), (std::vector<double>{0, 1, 0}));
}

} // namespace

} // namespace nastran_section_test
