// The dataset directory of an EnSight case and the reading of its datasets: states and names
// of variables over a static model, a changing mesh (child libraries) and changing
// coordinates, measured particles, complex variables as two datasets or one, single-file
// series positioned by FILE_INDEX in each encoding or by "BEGIN TIME STEP", and the layout of
// values read (parts, blocked and interleaved components, "partial" and "undef" sections,
// symmetric tensors).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/formats/ensight/tests/EnSightTestFiles.h"
#include "kit/formats/ensight/vdm_EnSightLibInternal.h"

namespace en_sight_dataset_test {

namespace {

using enstest::DataFile;
using enstest::Encoding;
using enstest::Geometry;

// The mesh of these tests: part 1 a square of 4 nodes with two triangles and a quadrilateral
// over them (elements 1 to 3), part 2 a line of 3 nodes with one bar (element 4). Node n lies
// at (n, n % 2, 0); z moves by `lift`.
Geometry Mesh(Encoding e, float lift = 0, bool block = false)
{
    Geometry g(e);
    g.part(1, "square");
    g.coordinates({1, 1, lift, 2, 0, lift, 3, 1, lift, 4, 0, lift});
    g.section("tria3", 2, {1, 2, 3, 1, 3, 4});
    g.section("quad4", 1, {1, 2, 3, 4});
    g.part(2, "line");
    g.coordinates({5, 1, lift, 6, 0, lift, 7, 1, lift});
    g.section("bar2", 1, {1, 2});
    if (block) {
        // Part 3: a 2 x 1 x 1 block (nodes 8 and 9).
        g.part(3, "block");
        g.text("block");
        g.ints({2, 1, 1});
        g.floats({8, 9, 0, 0, lift, lift});
    }
    return g;
}

// A node value of the tests: node n (from 1), component c.
float NodeValue(float base, int n, int c)
{
    return base + 10.f * n + c;
}

// A Gold file of values per node over the mesh's two parts: g components blocked per part.
std::string NodeFile(Encoding e, int g, float base, const std::string& description = "values per node")
{
    DataFile f(e);
    f.text(description);
    const int first[2] = {1, 5}, count[2] = {4, 3};
    for (int p = 0; p < 2; ++p) {
        f.text("part");
        f.ints({p + 1});
        f.text("coordinates");
        for (int c = 0; c < g; ++c) {
            std::vector<float> values;
            for (int n = first[p]; n < first[p] + count[p]; ++n)
                values.push_back(NodeValue(base, n, c));
            f.floats(values);
        }
    }
    return f.bytes;
}

const char* const kTime3 = "TIME\ntime set: 1\nnumber of steps: 3\nfilename start number: 1\n"
                           "filename increment: 1\ntime values: 0 0.5 1\n";

class EnSightDatasetTest : public EnSightLibFixture
{
protected:
    std::vector<float> values(std::initializer_list<float> v) { return v; }
    int count(int type)
    {
        int n = -1;
        vdm_DataFunGetNumEntities(m_df, type, &n);
        return n;
    }
    // Makes the library of the "REMESH.L:<key>" dataset current (the root again for 0).
    void enter(int key)
    {
        vdm_DataFunLibDataset(m_df, 3, 0);
        if (key > 0)
            vdm_DataFunLibDataset(m_df, 1, datasetIndex("REMESH.L:" + std::to_string(key)));
        ASSERT_EQ(vdm_DataFunError(m_df), 0);
    }
};

TEST_F(EnSightDatasetTest, VariablesOfAStaticModelByStateAndName)
{
    const Encoding e = Encoding::CBinarySwapped;
    for (int step = 1; step <= 3; ++step) {
        ASSERT_TRUE(write("p.00" + std::to_string(step), NodeFile(e, 1, 100.f * step)));
        ASSERT_TRUE(write("v.00" + std::to_string(step), NodeFile(e, 3, 1000.f * step)));
    }
    ASSERT_TRUE(write("t.dat", NodeFile(e, 1, 7)));
    const std::string variables = "VARIABLE\nscalar per node: 1 pressure p.***\nvector per node: velocity v.***\n"
                                  "scalar per node: static_pressure p.***\nscalar per node: 1 \"my var\" p.***\n"
                                  "scalar per node: Pres.N:7 p.***\nscalar per node: T t.dat\n";
    ASSERT_EQ(openModel(Mesh(e), variables + kTime3), 0);
    expectNoReport();
    // Three states; the variable of no time set has one dataset, without "Time".
    for (int state = 1; state <= 3; ++state) {
        const std::string s = std::to_string(state);
        for (const std::string& name : {"PRES.N:" + s, "V.N:" + s, "PRES.[STATIC].N:" + s, "UNKNOWN.[my var].N:" + s,
                                        "PRES.N:7:" + s}) {
            SCOPED_TRACE(name);
            ASSERT_GE(datasetIndex(name), 0);
            float time = -1;
            ASSERT_TRUE(floatAttribute(name, "Time", &time));
            EXPECT_EQ(time, 0.5f * (state - 1));
        }
    }
    ASSERT_GE(datasetIndex("TEMP.N"), 0);
    float time = 0;
    EXPECT_FALSE(floatAttribute("TEMP.N", "Time", &time));
    EXPECT_EQ(textAttribute("PRES.N:2", "DataSource"), path("p.002"));
    EXPECT_EQ(textAttribute("PRES.N:2", "Title"), "first description");
    EXPECT_EQ(textAttribute("PRES.N:2", "Subtitle"), "second description");
    EXPECT_EQ(textAttribute("PRES.N:2", "Label"), "pressure");
    EXPECT_EQ(textAttribute("V.N:1", "DataType"), "Vector");

    // Values land at each part's nodes; vector components blocked in the file, interleaved in
    // the buffer.
    const std::vector<float> p = readFloats("PRES.N:2");
    ASSERT_EQ(p.size(), 7u);
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ(p[n - 1], NodeValue(200, n, 0)) << n;
    const std::vector<float> v = readFloats("V.N:3");
    ASSERT_EQ(v.size(), 21u);
    for (int n = 1; n <= 7; ++n)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(v[3 * (n - 1) + c], NodeValue(3000, n, c)) << n << " " << c;
    char last[VDM_ENSIGHTLIB_STRING] = "";
    vdm_DataFunGetString(m_df, 2, last);
    EXPECT_EQ(last, path("v.003"));
    EXPECT_EQ(readFloats("TEMP.N")[6], NodeValue(7, 7, 0));
    expectNoReport();
}

// Element values: sections by keyword, "partial" lists, "undef" markers, tensors.
TEST_F(EnSightDatasetTest, ElementSectionsPartialAndUndefinedValues)
{
    for (Encoding e : {Encoding::CBinary, Encoding::FortranSwapped, Encoding::AsciiGold}) {
        SCOPED_TRACE(enstest::NameOf(e));
        DataFile s(e);
        s.text("scalars per element");
        s.text("part");
        s.ints({1});
        // Triangle 2 only (entries 0 and 9 are no triangles of the part and are dropped).
        s.text("tria3 partial");
        s.ints({3});
        s.ints({0, 2, 9});
        s.floats({-5, 22, -9});
        s.text("quad4 undef");
        s.floats({-1e30f});
        s.floats({-1e30f});
        s.text("part");
        s.ints({2});
        s.text("bar2");
        s.floats({44});
        ASSERT_TRUE(write("s.e", s.bytes));
        // A symmetric tensor on the quadrilateral: file components 11 22 33 12 13 23.
        DataFile t(e);
        t.text("tensors per element");
        t.text("part");
        t.ints({1});
        t.text("quad4");
        for (float c : {11, 22, 33, 12, 13, 23})
            t.floats({c});
        ASSERT_TRUE(write("t.e", t.bytes));
        // An asymmetric tensor on the bar, then a section the part does not have.
        DataFile a(e);
        a.text("asymmetric tensors per element");
        a.text("part");
        a.ints({2});
        a.text("bar2");
        for (int c = 1; c <= 9; ++c)
            a.floats({float(c)});
        a.text("hexa8");
        a.floats({1, 2, 3, 4, 5, 6, 7, 8, 9});
        ASSERT_TRUE(write("a.e", a.bytes));
        ASSERT_EQ(openModel(Mesh(e), "VARIABLE\nscalar per element: s s.e\ntensor symm per element: tens t.e\n"
                                     "tensor asym per element: a a.e\ntensor asym per element: velocity a.e\n"),
                  0);
        EXPECT_EQ(readFloats("UNKNOWN.[s].E"), std::vector<float>({0, 22, 0, 44}));
        const std::vector<float> tensor = readFloats("UNKNOWN.[tens].E");
        ASSERT_EQ(tensor.size(), 24u);
        EXPECT_EQ(std::vector<float>(tensor.begin() + 12, tensor.begin() + 18),
                  std::vector<float>({11, 22, 33, 12, 23, 13}));
        EXPECT_EQ(textAttribute("UNKNOWN.[tens].E", "DataType"), "Tensor");
        const std::vector<float> asym = readFloats("UNKNOWN.[a].E");
        ASSERT_EQ(asym.size(), 36u);
        EXPECT_EQ(std::vector<float>(asym.begin() + 27, asym.end()),
                  std::vector<float>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(textAttribute("UNKNOWN.[a].E", "DataType"), "Scalars");
        // Nine scalars also where the description names a vector quantity.
        EXPECT_EQ(textAttribute("V.E", "DataType"), "Scalars");
        EXPECT_EQ(readFloats("V.E"), asym);
        // Marked undefined: what the file does not give keeps every bit set.
        vdm_DataFunSetMode(m_df, 1, 1);
        const std::vector<float> marked = readFloats("UNKNOWN.[s].E");
        std::uint32_t bits[3];
        std::memcpy(bits, marked.data(), sizeof bits);
        EXPECT_EQ(bits[0], 0xffffffffu);
        EXPECT_EQ(marked[1], 22.f);
        EXPECT_EQ(bits[2], 0xffffffffu);
        vdm_DataFunSetMode(m_df, 1, 0);
        expectNoReport();
        vdm_DataFunClose(m_df);
    }
}

TEST_F(EnSightDatasetTest, EnSight6ValuesOfTheWholeModelAndInterleavedSections)
{
    Geometry g(Encoding::Ascii6);
    std::vector<float> xyz;
    for (int n = 1; n <= 8; ++n)
        xyz.insert(xyz.end(), {float(n), float(n % 2), 0});
    g.coordinates(xyz);
    g.part(1, "quads");
    g.section("quad4", 2, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(write("m.geo", g.bytes));
    // Six values a line, no part lines: every node from the first on.
    std::string scalars = "scalars per node\n";
    for (int n = 1; n <= 8; ++n) {
        char field[16];
        std::snprintf(field, sizeof field, "%12.5e", 1.5 * n);
        scalars += field;
        if (n % 6 == 0 || n == 8)
            scalars += "\n";
    }
    ASSERT_TRUE(write("s.n", scalars));
    // Element vectors interleaved per element; asymmetric tensors blocked.
    DataFile v(Encoding::Ascii6);
    v.text("vectors per element");
    v.text("part 1");
    v.text("quad4");
    v.floats({1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(write("v.e", v.bytes));
    DataFile a(Encoding::Ascii6);
    a.text("asym per element");
    a.text("part 1");
    a.text("quad4");
    std::vector<float> blocked;
    for (int c = 0; c < 9; ++c)
        blocked.insert(blocked.end(), {float(10 + c), float(20 + c)});
    a.floats(blocked);
    ASSERT_TRUE(write("a.e", a.bytes));
    ASSERT_EQ(openCase(enstest::CaseText(false, "m.geo", "VARIABLE\nscalar per node: s s.n\n"
                                                         "vector per element: v v.e\ntensor nsym per element: a a.e\n")),
              0);
    const std::vector<float> s = readFloats("UNKNOWN.[s].N");
    ASSERT_EQ(s.size(), 8u);
    for (int n = 1; n <= 8; ++n)
        EXPECT_FLOAT_EQ(s[n - 1], 1.5f * n);
    EXPECT_EQ(readFloats("UNKNOWN.[v].E"), std::vector<float>({1, 2, 3, 4, 5, 6}));
    const std::vector<float> t = readFloats("UNKNOWN.[a].E");
    ASSERT_EQ(t.size(), 18u);
    EXPECT_EQ(t[0], 10.f);
    EXPECT_EQ(t[1], 11.f);
    EXPECT_EQ(t[9], 20.f);
    expectNoReport();
}

TEST_F(EnSightDatasetTest, AChangingMeshGivesAChildLibraryPerLaterStep)
{
    const Encoding e = Encoding::Fortran;
    ASSERT_TRUE(write("m.geo0", Mesh(e).bytes));
    Geometry later(e);
    later.part(1, "triangle");
    later.coordinates({0, 0, 0, 1, 0, 0, 0, 1, 0});
    later.section("tria3", 1, {1, 2, 3});
    ASSERT_TRUE(write("m.geo1", later.bytes));
    for (int step = 0; step < 2; ++step) {
        DataFile f(e);
        f.text("element values");
        f.text("part");
        f.ints({1});
        f.text("tria3");
        f.floats(step == 0 ? std::vector<float>({1, 2}) : std::vector<float>({9}));
        ASSERT_TRUE(write("e." + std::to_string(step), f.bytes));
    }
    ASSERT_EQ(openCase(enstest::CaseText(true, "1 m.geo*", "VARIABLE\nscalar per element: 1 e e.*\n"
                                                           "TIME\ntime set: 1\nnumber of steps: 2\n"
                                                           "filename numbers: 0 1\ntime values: 1.5 2.5\n")),
              0);
    expectNoReport();
    EXPECT_EQ(count(4), 4);
    ASSERT_GE(datasetIndex("UNKNOWN.[e].E:1"), 0);
    EXPECT_EQ(datasetIndex("UNKNOWN.[e].E:2"), -1);
    EXPECT_EQ(readFloats("UNKNOWN.[e].E:1"), std::vector<float>({1, 2, 0, 0}));
    // The later step's datasets belong to its library, sized by its mesh.
    enter(1);
    EXPECT_EQ(count(4), 1);
    EXPECT_EQ(count(1), 3);
    EXPECT_EQ(readFloats("UNKNOWN.[e].E:2"), std::vector<float>({9}));
    float time = 0;
    EXPECT_TRUE(floatAttribute("UNKNOWN.[e].E:2", "Time", &time));
    EXPECT_EQ(time, 2.5f);
    ASSERT_GE(datasetIndex("X.N"), 0);
    EXPECT_EQ(readFloats("X.N")[3], 1.f);
    enter(0);
    expectNoReport();
}

TEST_F(EnSightDatasetTest, ChangingCoordinatesOnlyGiveCoordinateDatasets)
{
    for (Encoding e : {Encoding::CBinary, Encoding::AsciiGold}) {
        SCOPED_TRACE(enstest::NameOf(e));
        for (int step = 1; step <= 3; ++step)
            ASSERT_TRUE(write("m.geo" + std::to_string(step), Mesh(e, 0.25f * step, true).bytes));
        ASSERT_EQ(openCase(enstest::CaseText(true, "1 m.geo* change_coords_only", kTime3)), 0);
        expectNoReport();
        EXPECT_EQ(m_lib->numChildren, 0);
        EXPECT_EQ(datasetIndex("X.N:1"), -1);
        ASSERT_GE(datasetIndex("X.N:2"), 0);
        ASSERT_GE(datasetIndex("X.N:3"), 0);
        // Every part's nodes and the block's, where the model has them.
        const std::vector<float> x = readFloats("X.N:3");
        ASSERT_EQ(x.size(), 27u);
        for (int n = 1; n <= 9; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(x[3 * (n - 1)], float(n));
            EXPECT_EQ(x[3 * (n - 1) + 2], 0.75f);
        }
        EXPECT_EQ(readFloats("X.N")[2], 0.25f);
        // A later step whose file is gone.
        std::remove(path("m.geo2").c_str());
        std::vector<float> none = readFloats("X.N:2");
        EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
        ASSERT_EQ(reports().size(), 2u);
        EXPECT_EQ(reports()[0].detail, "Cannot open file= " + path("m.geo2"));
        EXPECT_EQ(reports()[1].name, "vdm_EnSightLibReadDataset");
        EXPECT_EQ(reports()[1].detail, "No nodes defined");
        clearReports();
        vdm_DataFunClose(m_df);
    }
}

// Measured particles in a text file and in a C binary file.
TEST_F(EnSightDatasetTest, MeasuredParticlesByState)
{
    for (Encoding e : {Encoding::AsciiGold, Encoding::CBinary}) {
        SCOPED_TRACE(enstest::NameOf(e));
        for (int step = 1; step <= 3; ++step) {
            // Step 2 holds no particles.
            const int n = step == 2 ? 0 : step + 1;
            std::string bytes;
            if (e == Encoding::AsciiGold) {
                bytes = "particles\nparticle coordinates\n";
                char line[64];
                std::snprintf(line, sizeof line, "%8d\n", n);
                bytes += line;
                for (int k = 1; k <= n; ++k) {
                    std::snprintf(line, sizeof line, "%8d%12.5e%12.5e%12.5e\n", 100 * step + k, 1.0 * k, 2.0 * k,
                                  3.0 * step);
                    bytes += line;
                }
            } else {
                DataFile f(e);
                f.text("C Binary");
                f.text("particles");
                f.text("particle coordinates");
                f.ints({n});
                std::vector<int> ids;
                std::vector<float> xyz;
                for (int k = 1; k <= n; ++k) {
                    ids.push_back(100 * step + k);
                    xyz.insert(xyz.end(), {1.f * k, 2.f * k, 3.f * step});
                }
                f.ints(ids);
                f.floats(xyz);
                bytes = f.bytes;
            }
            ASSERT_TRUE(write("p.mea" + std::to_string(step), bytes));
            DataFile m(e);
            m.text("mass");
            std::vector<float> mass;
            for (int k = 1; k <= n; ++k)
                mass.push_back(0.5f * k + step);
            m.floats(mass);
            ASSERT_TRUE(write("mass" + std::to_string(step), m.bytes));
        }
        ASSERT_EQ(openModel(Mesh(e), "measured: 1 p.mea*\nVARIABLE\nscalar per measured node: 1 mass mass*\n" +
                                         std::string(kTime3)),
                  0);
        expectNoReport();
        for (const char* name : {"X.PCL:1", "ID.PCL:1", "X.PCL:3", "ID.PCL:3", "UNKNOWN.[mass].PCL:3"})
            EXPECT_GE(datasetIndex(name), 0) << name;
        for (const char* name : {"X.PCL:2", "ID.PCL:2", "UNKNOWN.[mass].PCL:2"})
            EXPECT_EQ(datasetIndex(name), -1) << name;
        EXPECT_EQ(readFloats("X.PCL:3"), std::vector<float>({1, 2, 9, 2, 4, 9, 3, 6, 9, 4, 8, 9}));
        EXPECT_EQ(readInts("ID.PCL:1"), std::vector<int>({101, 102}));
        EXPECT_EQ(readFloats("UNKNOWN.[mass].PCL:3"), std::vector<float>({3.5f, 4, 4.5f, 5}));
        expectNoReport();
        vdm_DataFunClose(m_df);
    }
    // A measured file without its particle line fails the open.
    ASSERT_TRUE(write("p.mea1", "particles\nno coordinates\n"));
    EXPECT_EQ(openModel(Mesh(Encoding::AsciiGold), "measured: 1 p.mea*\n" + std::string(kTime3)), SYS_ERROR_FILE);
    expectReport("vdm_EnSightLibOpen", SYS_ERROR_FILE, ("Error in measured file= " + path("p.mea1")).c_str());
}

TEST_F(EnSightDatasetTest, ComplexVariablesAsTwoDatasetsOrOne)
{
    const Encoding e = Encoding::AsciiGold;
    ASSERT_TRUE(write("re.1", NodeFile(e, 1, 1)));
    ASSERT_TRUE(write("im.1", NodeFile(e, 1, 2)));
    const std::string variables = "VARIABLE\ncomplex scalar per node: 1 field re.* im.* 2.5\n"
                                  "TIME\ntime set: 1\nnumber of steps: 1\nfilename numbers: 1\ntime values: 4\n";
    ASSERT_EQ(openModel(Mesh(e), variables), 0);
    EXPECT_EQ(textAttribute("UNKNOWN.[field].N:1", "Complex"), "Real");
    EXPECT_EQ(textAttribute("UNKNOWN.[field].I.N:1", "Complex"), "Imaginary");
    float frequency = 0;
    EXPECT_TRUE(floatAttribute("UNKNOWN.[field].I.N:1", "Frequency", &frequency));
    EXPECT_EQ(frequency, 2.5f);
    EXPECT_EQ(readFloats("UNKNOWN.[field].I.N:1")[6], NodeValue(2, 7, 0));
    vdm_DataFunClose(m_df);
    // One dataset of real and imaginary pairs.
    vdm_DataFunSetOptions(m_df, VDM_ENSIGHTLIB_OPT_COMPLEX);
    ASSERT_EQ(openModel(Mesh(e), variables), 0);
    EXPECT_EQ(datasetIndex("UNKNOWN.[field].I.N:1"), -1);
    EXPECT_EQ(textAttribute("UNKNOWN.[field].N:1", "Complex"), "RealImaginary");
    const std::vector<float> pairs = readFloats("UNKNOWN.[field].N:1");
    ASSERT_EQ(pairs.size(), 14u);
    for (int n = 1; n <= 7; ++n) {
        EXPECT_EQ(pairs[2 * (n - 1)], NodeValue(1, n, 0));
        EXPECT_EQ(pairs[2 * (n - 1) + 1], NodeValue(2, n, 0));
    }
    expectNoReport();
}

// The bytes of a single-file series: each step's text "BEGIN TIME STEP", its file and "END
// TIME STEP", then, unless `index` is 0, the FILE_INDEX of the encoding (offsets + shift).
std::string Series(Encoding e, const std::vector<std::string>& steps, bool index, std::int64_t shift = 0,
                   const std::string& head = "")
{
    const bool swap = e == Encoding::CBinarySwapped || e == Encoding::FortranSwapped;
    const bool fortran = e == Encoding::Fortran || e == Encoding::FortranSwapped;
    std::string bytes = head;
    std::vector<std::int64_t> offsets;
    for (const std::string& step : steps) {
        DataFile begin(e), end(e);
        begin.text("BEGIN TIME STEP");
        end.text("END TIME STEP");
        offsets.push_back(static_cast<std::int64_t>(bytes.size()) + shift);
        bytes += begin.bytes + step + end.bytes;
    }
    if (!index)
        return bytes;
    const std::int64_t at = static_cast<std::int64_t>(bytes.size());
    auto word64 = [&](std::int64_t v) {
        std::string w(8, '\0');
        std::memcpy(&w[0], &v, 8);
        if (swap)
            std::reverse(w.begin(), w.end());
        return w;
    };
    if (enstest::IsAscii(e)) {
        bytes += std::to_string(offsets.size()) + "\n";
        for (std::int64_t o : offsets)
            bytes += std::to_string(o) + "\n";
        char line[32];
        std::snprintf(line, sizeof line, "%20lld\n", static_cast<long long>(at));
        return bytes + line + "FILE_INDEX\n";
    }
    const std::string text = "FILE_INDEX" + std::string(70, ' ');
    if (fortran) {
        bytes += enstest::Word(4, swap) + enstest::Word(static_cast<int>(offsets.size()), swap) + enstest::Word(4, swap);
        for (std::int64_t o : offsets)
            bytes += enstest::Word(8, swap) + word64(o) + enstest::Word(8, swap);
        return bytes + enstest::Word(8, swap) + word64(at) + enstest::Word(8, swap) + enstest::Word(80, swap) + text +
               enstest::Word(80, swap);
    }
    bytes += enstest::Word(static_cast<int>(offsets.size()), swap);
    for (std::int64_t o : offsets)
        bytes += word64(o);
    return bytes + word64(at) + text;
}

// The values of one step of a node variable (the description and its two parts).
std::string Step(Encoding e, float base)
{
    return NodeFile(e, 1, base);
}

TEST_F(EnSightDatasetTest, SingleFileSeriesFindTheirSteps)
{
    const std::string variables = "VARIABLE\nscalar per node: 1 1 pval p.all\n"
                                  "TIME\ntime set: 1\nnumber of steps: 2\ntime values: 0 1\n"
                                  "FILE\nfile set: 1\nnumber of steps: 2\n";
    struct Case
    {
        Encoding e;
        bool index;
    };
    const Case cases[] = {{Encoding::AsciiGold, true},  {Encoding::AsciiGold, false},     {Encoding::CBinary, true},
                          {Encoding::CBinary, false},   {Encoding::CBinarySwapped, true}, {Encoding::Fortran, true},
                          {Encoding::FortranSwapped, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(enstest::NameOf(c.e)) + (c.index ? " FILE_INDEX" : " BEGIN TIME STEP"));
        ASSERT_TRUE(write("p.all", Series(c.e, {Step(c.e, 100), Step(c.e, 200)}, c.index)));
        ASSERT_EQ(openModel(Mesh(c.e), variables), 0);
        EXPECT_EQ(readFloats("UNKNOWN.[pval].N:2")[3], NodeValue(200, 4, 0));
        EXPECT_EQ(readFloats("UNKNOWN.[pval].N:1")[6], NodeValue(100, 7, 0));
        expectNoReport();
        if (c.e == Encoding::CBinarySwapped) {
            EXPECT_EQ(m_lib->byteSwap, 1);
        }
        vdm_DataFunClose(m_df);
    }
    // An index whose offsets lie outside the file finds no step.
    ASSERT_TRUE(write("p.all", Series(Encoding::CBinary, {Step(Encoding::CBinary, 1), Step(Encoding::CBinary, 2)},
                                      true, 1 << 20)));
    ASSERT_EQ(openModel(Mesh(Encoding::CBinary), variables), 0);
    const std::vector<float> none = readFloats("UNKNOWN.[pval].N:2");
    EXPECT_EQ(none, std::vector<float>(7, 0.f));
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    expectReport("vdm_EnSightLibReadDataset", SYS_ERROR_FILE, ("Cannot find step= 1 in file= " + path("p.all")).c_str());
}

TEST_F(EnSightDatasetTest, ASingleFileGeometrySeries)
{
    for (Encoding e : {Encoding::CBinary, Encoding::FortranSwapped, Encoding::AsciiGold}) {
        SCOPED_TRACE(enstest::NameOf(e));
        // The steps without their encoding line, which the file holds once, first.
        std::string steps[2];
        for (int k = 0; k < 2; ++k) {
            const std::string mesh = Mesh(e, float(k)).bytes;
            DataFile line(e);
            if (!enstest::IsAscii(e))
                line.text("x");
            steps[k] = mesh.substr(line.bytes.size());
        }
        DataFile head(e);
        if (!enstest::IsAscii(e))
            head.text(e == Encoding::CBinary ? "C Binary" : "Fortran Binary");
        ASSERT_TRUE(write("m.geo", Series(e, {steps[0], steps[1]}, !enstest::IsAscii(e), 0, head.bytes)));
        ASSERT_EQ(openCase(enstest::CaseText(true, "1 1 m.geo",
                                             "TIME\ntime set: 1\nnumber of steps: 2\ntime values: 0 1\n"
                                             "FILE\nfile set: 1\nnumber of steps: 2\n")),
                  0);
        expectNoReport();
        EXPECT_EQ(readFloats("X.N")[2], 0.f);
        enter(1);
        EXPECT_EQ(count(1), 7);
        EXPECT_EQ(readFloats("X.N")[2], 1.f);
        enter(0);
        vdm_DataFunClose(m_df);
    }
}

TEST_F(EnSightDatasetTest, FailuresOfTheDirectoryAndOfReading)
{
    // A wildcard geometry of no time set in a case of two time sets.
    ASSERT_TRUE(write("m.geo1", Mesh(Encoding::AsciiGold).bytes));
    EXPECT_EQ(openCase(enstest::CaseText(true, "m.geo*", "TIME\ntime set: 1\nnumber of steps: 1\ntime values: 0\n"
                                                         "time set: 2\nnumber of steps: 1\ntime values: 1\n")),
              SYS_ERROR_FILE);
    expectReport("vdm_EnSightLibOpen", SYS_ERROR_FILE, "Improperly defined time set for geometry");
    // A variable file that is not there: zeros and the report.
    ASSERT_EQ(openModel(Mesh(Encoding::AsciiGold), "VARIABLE\nscalar per element: gone gone.e\n"), 0);
    EXPECT_EQ(readFloats("UNKNOWN.[gone].E"), std::vector<float>(4, 0.f));
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    expectReport("vdm_EnSightLibReadDataset", SYS_ERROR_FILE, ("Cannot open file= " + path("gone.e")).c_str());
    vdm_DataFunClose(m_df);
    // A file cut short keeps what was read before.
    std::string cut = NodeFile(Encoding::AsciiGold, 1, 0);
    cut.resize(cut.size() - 20);
    ASSERT_TRUE(write("cut.n", cut));
    ASSERT_EQ(openModel(Mesh(Encoding::AsciiGold), "VARIABLE\nscalar per node: cut cut.n\n"), 0);
    const std::vector<float> v = readFloats("UNKNOWN.[cut].N");
    EXPECT_EQ(v[3], NodeValue(0, 4, 0));
    EXPECT_EQ(v[6], 0.f);
    expectNoReport();
    vdm_DataFunClose(m_df);
    // Hostile counts in value files: a "partial" list of two billion entities, and a measured
    // file of two billion particles, in files of a few hundred bytes. Nothing is sized by them:
    // the values read stop there, and the particle count fails the open.
    DataFile hostile(Encoding::CBinary);
    hostile.text("values");
    hostile.text("part");
    hostile.ints({1});
    hostile.text("quad4");
    hostile.floats({5});
    hostile.text("tria3 partial");
    hostile.ints({2000000000});
    hostile.ints({1, 2});
    hostile.floats({7, 8});
    ASSERT_TRUE(write("h.e", hostile.bytes));
    ASSERT_EQ(openModel(Mesh(Encoding::CBinary), "VARIABLE\nscalar per element: h h.e\n"), 0);
    EXPECT_EQ(readFloats("UNKNOWN.[h].E"), std::vector<float>({0, 0, 5, 0}));
    expectNoReport();
    vdm_DataFunClose(m_df);
    DataFile particles(Encoding::CBinary);
    particles.text("C Binary");
    particles.text("particles");
    particles.text("particle coordinates");
    particles.ints({2000000000});
    particles.ints({1});
    particles.floats({0, 0, 0});
    ASSERT_TRUE(write("p.mea1", particles.bytes));
    EXPECT_EQ(openModel(Mesh(Encoding::CBinary), "measured: 1 p.mea*\nTIME\ntime set: 1\nnumber of steps: 1\n"
                                                 "filename numbers: 1\ntime values: 0\n"),
              SYS_ERROR_FILE);
    expectReport("vdm_EnSightLibOpen", SYS_ERROR_FILE, ("Error in measured file= " + path("p.mea1")).c_str());
}

} // namespace

} // namespace en_sight_dataset_test
