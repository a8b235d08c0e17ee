// The OpenFOAM fields as result datasets: states from the time directories, internal
// fields uniform and listed (ascii and binary, scalars, vectors and symmetric tensors),
// boundary values on the patches' face elements, decomposed cases, moved points, particle
// clouds, the files that cannot be read, and the two real sample cases checked against
// their files' own lists.
#include "kit/formats/openfoam/tests/OpenFOAMLibFixture.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"

namespace open_foam_field_test {

namespace {

using foamtest::BlockHeader;
using foamtest::BlockMesh;
using foamtest::CellField;

class OpenFOAMFieldTest : public OpenFOAMLibFixture
{
protected:
    OpenFOAMFieldTest() : OpenFOAMLibFixture("foamfield_") {}

    void SetUp() override
    {
        OpenFOAMLibFixture::SetUp();
        ASSERT_TRUE(foamtest::WriteControlDict(m_dir));
    }

    // The dataset's values as doubles (its own type read); empty when it is absent or the
    // read fails.
    std::vector<double> read(const std::string& name)
    {
        const int index = datasetIndex(name);
        if (index < 0)
            return {};
        char text[VDM_DATASET_NAME];
        std::int64_t length = 0;
        int rows = 0, entities = 0, type = 0;
        vdm_DataFunInqDataset(m_df, index, text, &length, &rows, &entities, &type);
        std::vector<double> out(static_cast<std::size_t>(length));
        if (type == SYS_DOUBLE) {
            vdm_DataFunReadDataset(m_df, index, out.data());
        } else if (type == SYS_INTEGER) {
            std::vector<int> ints(static_cast<std::size_t>(length));
            vdm_DataFunReadDataset(m_df, index, ints.data());
            for (std::size_t i = 0; i < ints.size(); ++i)
                out[i] = ints[i];
        } else {
            std::vector<float> floats(static_cast<std::size_t>(length));
            vdm_DataFunReadDataset(m_df, index, floats.data());
            for (std::size_t i = 0; i < floats.size(); ++i)
                out[i] = std::isnan(floats[i]) ? NAN : floats[i];
        }
        if (vdm_DataFunError(m_df) != 0)
            return {};
        return out;
    }

    // A text attribute of a dataset, "" when absent.
    std::string attribute(const std::string& dataset, const char* name)
    {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(m_lib->current->library, datasetIndex(dataset), &ds);
        if (!ds)
            return "";
        int n = 0, index = -1;
        vdm_DatasetSearchAttribute(ds, name, 1, &index, &n);
        if (n < 1)
            return "";
        vdm_Attribute* att = nullptr;
        vdm_DatasetGetAttribute(ds, index, &att);
        char text[VDM_ATTRIBUTE_VALUE] = "";
        vdm_AttributeString(att, text);
        return text;
    }
    float timeOf(const std::string& dataset)
    {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(m_lib->current->library, datasetIndex(dataset), &ds);
        int n = 0, index = -1;
        vdm_DatasetSearchAttribute(ds, "Time", 1, &index, &n);
        if (n < 1)
            return -1;
        vdm_Attribute* att = nullptr;
        vdm_DatasetGetAttribute(ds, index, &att);
        float t = -1;
        vdm_AttributeFloat(att, &t);
        return t;
    }

    static std::vector<double> Slice(const std::vector<double>& v, std::size_t first, std::size_t n)
    {
        if (first + n > v.size())
            return {};
        return std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(first),
                                   v.begin() + static_cast<std::ptrdiff_t>(first + n));
    }

    BlockMesh block(int nx)
    {
        BlockMesh mesh;
        mesh.nx = nx;
        mesh.patches = {{"inlet", "patch", {"xmin"}},
                        {"outlet", "patch", {"xmax"}},
                        {"walls", "wall", {"ymin", "ymax", "zmin", "zmax"}}};
        mesh.build();
        return mesh;
    }
};

// ------------------------------------------------------------------------------------------
// Internal fields

TEST_F(OpenFOAMFieldTest, InternalFieldsUniformAndListedAsciiAndBinary)
{
    // Three cells in a row along x, so every cell dataset below holds three tuples and V.E holds 3
    // × 3 = 9 values.
    const BlockMesh mesh = block(3);
    ASSERT_TRUE(foamtest::WriteBlockMesh(mesh, m_dir + "/constant/polyMesh", false));
    // Only the inlet gets a boundary entry in p, and the case must still open with no report.
    const std::string walls = "inlet { type zeroGradient; }\n";
    ASSERT_TRUE(write("0/p", BlockHeader("ascii", "volScalarField", "p") +
                                 "dimensions [0 2 -2 0 0 0 0];\ninternalField uniform 2.5;\nboundaryField\n{\n" +
                                 walls + "}\n"));
    ASSERT_TRUE(write("0/U", BlockHeader("ascii", "volVectorField", "U") +
                                 "dimensions [0 1 -1 0 0 0 0];\ninternalField uniform (1 0 -2);\nboundaryField {}\n"));
    // Three cells of six symmetric-tensor components each, written in ascii; the binary sigmab
    // below repeats the same 18 numbers.
    ASSERT_TRUE(write("0/sigma", CellField(false, "volSymmTensorField", "sigma", 6,
                                           {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26}, "")));
    ASSERT_TRUE(write("0/alpha.water", CellField(true, "volScalarField", "alpha.water", 1, {0.25, 0.5, 0.75}, "")));
    ASSERT_TRUE(write("0/Ub", CellField(true, "volVectorField", "Ub", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, "")));
    // Point values are 10 + the point's position, so point 5 must read back as 15.
    std::vector<double> pointValues;
    for (int p = 0; p < mesh.numPoints(); ++p)
        pointValues.push_back(10 + p);
    ASSERT_TRUE(write("0/pointMotion", CellField(false, "pointScalarField", "pointMotion", 1, pointValues, "")));
    // The same values in binary files.
    ASSERT_TRUE(write("0/sigmab", CellField(true, "volSymmTensorField", "sigmab", 6,
                                            {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26}, "")));
    ASSERT_TRUE(write("0/pointMotionb", CellField(true, "pointScalarField", "pointMotionb", 1, pointValues, "")));
    ASSERT_EQ(openCase(), 0);
    expectNoReport();

    // Names by the result-name table, or UNKNOWN with the field's name.
    EXPECT_EQ(read("PRES.E"), std::vector<double>(3, 2.5));
    // The third cell's vector starts at offset 2 × 3 = 6 and must equal the uniform value (1 0
    // -2).
    const std::vector<double> u = read("V.E");
    ASSERT_EQ(u.size(), 9u);
    EXPECT_EQ(Slice(u, 6, 3), (std::vector<double>{1, 0, -2}));
    // Symmetric tensors come as xx xy xz yy yz zz and are kept as xx yy zz xy yz xz.
    const std::vector<double> sigma = read("UNKNOWN.[sigma].E");
    ASSERT_EQ(sigma.size(), 18u);
    // First cell in the file is 1 2 3 4 5 6 (xx xy xz yy yz zz); reordered to xx yy zz xy yz xz it
    // reads 1 4 6 2 5 3.
    EXPECT_EQ(Slice(sigma, 0, 6), (std::vector<double>{1, 4, 6, 2, 5, 3}));
    // Third cell starts at 2 × 6 = 12: the file's 21 22 23 24 25 26 becomes 21 24 26 22 25 23.
    EXPECT_EQ(Slice(sigma, 12, 6), (std::vector<double>{21, 24, 26, 22, 25, 23}));
    EXPECT_EQ(read("UNKNOWN.[sigmab].E"), sigma);
    EXPECT_EQ(attribute("UNKNOWN.[sigma].E", "DataType"), "Tensor");
    EXPECT_EQ(read("UNKNOWN.[alpha.water].E"), (std::vector<double>{0.25, 0.5, 0.75}));
    EXPECT_EQ(read("UNKNOWN.[Ub].E"), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(attribute("UNKNOWN.[Ub].E", "DataType"), "Vector");
    const std::vector<double> points = read("UNKNOWN.[pointMotion].N");
    ASSERT_EQ(points.size(), static_cast<std::size_t>(mesh.numPoints()));
    EXPECT_EQ(points[5], 15);
    EXPECT_EQ(read("UNKNOWN.[pointMotionb].N"), points);
    // DataSource names the file the values came from, here the p file in the 0 directory.
    EXPECT_EQ(attribute("PRES.E", "DataSource"), m_dir + "/0/p");
    EXPECT_FLOAT_EQ(timeOf("PRES.E"), 0.0f);
    // The case is closed before the option changes, so the reopening below reads with double
    // results.
    vdm_DataFunClose(m_df);

    // With double results the values are doubles.
    vdm_OpenFOAMLibSetOptions(m_lib, VDM_OPENFOAMLIB_OPT_DOUBLERESULTS);
    ASSERT_EQ(openCase(), 0);
    int index = datasetIndex("UNKNOWN.[alpha.water].E");
    char text[VDM_DATASET_NAME];
    std::int64_t length = 0;
    int rows = 0, entities = 0, type = 0;
    // The type is checked directly because read() converts every type to doubles and would hide
    // it.
    vdm_DataFunInqDataset(m_df, index, text, &length, &rows, &entities, &type);
    EXPECT_EQ(type, SYS_DOUBLE);
    EXPECT_EQ(read("UNKNOWN.[alpha.water].E"), (std::vector<double>{0.25, 0.5, 0.75}));
    vdm_DataFunClose(m_df);
}

TEST_F(OpenFOAMFieldTest, StatesComeFromTheTimesAndTheirIndices)
{
    // Each case pairs time directories with the index in their uniform/time file and the dataset
    // names that result.
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, int>> times; // time directory, its index (-1: none)
        std::vector<const char*> names;                 // of the pressure datasets, in time order
    };
    // The expected names show these rules. A first time without an index gets no suffix while the
    // others keep theirs. When every time has an index, even the first carries one. A later time
    // without an index makes all states numbered by position: plain, :1, :2.
    const std::vector<Case> cases = {
        {"the first time without index", {{"0", -1}, {"0.5", 10}, {"1", 20}}, {"PRES.E", "PRES.E:10", "PRES.E:20"}},
        {"every time indexed", {{"0", 4}, {"0.5", 10}, {"1", 20}}, {"PRES.E:4", "PRES.E:10", "PRES.E:20"}},
        {"a later time without index", {{"0", 4}, {"0.5", -1}, {"1", 20}}, {"PRES.E", "PRES.E:1", "PRES.E:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The directory is emptied so no time directory from the previous case survives. The
        // control dictionary must then be written again, since SetUp's copy is gone too.
        std::filesystem::remove_all(m_dir);
        ASSERT_TRUE(foamtest::WriteControlDict(m_dir));
        ASSERT_TRUE(writeMesh());
        for (const auto& t : c.times) {
            // Each p holds one value equal to its own time, e.g. 0.5/p holds 0.5, so reading a
            // state shows which directory it came from.
            ASSERT_TRUE(write(std::string(t.first) + "/p",
                              CellField(false, "volScalarField", "p", 1, {std::atof(t.first)}, "")));
            // A uniform/time file is written only for a real index; -1 leaves that time without
            // one.
            if (t.second >= 0)
                ASSERT_TRUE(write(std::string(t.first) + "/uniform/time",
                                  BlockHeader("ascii", "dictionary", "time") + "value " + t.first +
                                      ";\nindex " + std::to_string(t.second) + ";\ndeltaT 0.005;\n"));
        }
        ASSERT_EQ(openCase(), 0);
        for (std::size_t k = 0; k < c.names.size(); ++k) {
            SCOPED_TRACE(c.names[k]);
            // Names and times are compared by position, so c.names must list the states in the
            // same order as c.times.
            EXPECT_EQ(read(c.names[k]), std::vector<double>{std::atof(c.times[k].first)});
            EXPECT_FLOAT_EQ(timeOf(c.names[k]), static_cast<float>(std::atof(c.times[k].first)));
        }
        vdm_DataFunClose(m_df);
    }
}

// ------------------------------------------------------------------------------------------
// Boundary values

TEST_F(OpenFOAMFieldTest, BoundaryValuesGoToThePatchesFaceElements)
{
    // Two cells give 12 elements: 2 cells, one inlet face, one outlet face, and 2 × 4 = 8 wall
    // faces.
    const BlockMesh mesh = block(2);
    ASSERT_TRUE(foamtest::WriteBlockMesh(mesh, m_dir + "/constant/polyMesh", false));
    // The k-th wall face gets the vector (k 0 0), 24 numbers for 8 faces.
    std::vector<double> wallValues;
    for (int k = 0; k < 8; ++k)
        wallValues.insert(wallValues.end(), {static_cast<double>(k), 0, 0});
    // The quoted regular expression in U gives one uniform value to both the inlet and the outlet.
    ASSERT_TRUE(write("0.5/U", CellField(false, "volVectorField", "U", 3, {1, 1, 1, 2, 2, 2},
                                         "\"(inlet|outlet)\" { type fixedValue; value uniform (1 2 3); }\n"
                                         "walls { type fixedValue; value " +
                                             foamtest::ValueList(false, 3, wallValues) + "; }\n")));
    // The p entries cover several cases: a constant for the inlet and a table file for the outlet.
    // The walls get zeroGradient, which has no value. "nowhere" names no patch and must be ignored
    // without a report.
    ASSERT_TRUE(write("0.5/p", CellField(false, "volScalarField", "p", 1, {5, 6},
                                         "inlet { type uniformFixedValue; uniformValue constant 7; }\n"
                                         "outlet { type uniformFixedValue; uniformValue tableFile;\n"
                                         "    tableFileCoeffs { fileName \"$FOAM_CASE/table\"; outOfBounds clamp; }\n"
                                         "}\n"
                                         "walls { type zeroGradient; }\n"
                                         "nowhere { type fixedValue; value uniform 99; }\n")));
    // A pattern whose listed values go to both patches it names; one that repeats a group
    // (whose matching could take long) names none.
    ASSERT_TRUE(write("0.5/T", CellField(false, "volScalarField", "T", 1, {5, 6},
                                         "\"(inlet|outlet)\" { type fixedValue; value nonuniform List<scalar> 1(42); }\n"
                                         "\"(wal+)+s\" { type fixedValue; value uniform 1; }\n")));
    // The table runs from 1 at time 0 to 3 at time 1; linear interpolation at 0.5 gives 1 + 0.5 ×
    // (3 − 1) = 2.
    ASSERT_TRUE(write("table", "(\n(0 1)\n(1 3)\n)\n"));
    // Without this option only cells are elements, so the patch faces would not appear in the
    // datasets.
    vdm_OpenFOAMLibSetOptions(m_lib, VDM_OPENFOAMLIB_OPT_BOUNDARY);
    vdm_DataFunSetMode(m_df, 1, 1);
    ASSERT_EQ(openCase(), 0);
    expectNoReport();
    // Elements: 2 cells, then the inlet's, the outlet's and the 8 wall faces.
    const std::vector<double> u = read("V.E");
    ASSERT_EQ(u.size(), 3u * 12);
    // Offset 3 is the second cell, whose listed value is (2 2 2).
    EXPECT_EQ(Slice(u, 3, 3), (std::vector<double>{2, 2, 2}));
    EXPECT_EQ(Slice(u, 6, 3), (std::vector<double>{1, 2, 3})) << "the pattern names the inlet";
    EXPECT_EQ(Slice(u, 9, 3), (std::vector<double>{1, 2, 3})) << "and the outlet";
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(Slice(u, 12 + 3 * static_cast<std::size_t>(k), 3), (std::vector<double>{static_cast<double>(k), 0, 0}));
    const std::vector<double> p = read("PRES.E");
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ(p[0], 5);
    // Element 2 is the inlet's single face, holding the constant 7.
    EXPECT_EQ(p[2], 7);
    EXPECT_DOUBLE_EQ(p[3], 2.0) << "the table at time 0.5";
    EXPECT_TRUE(std::isnan(p[4])) << "a wall without values stays undefined";
    // T's first pattern gives 42 to elements 2 and 3. The repeated-group pattern matches nothing,
    // so the walls stay NaN.
    const std::vector<double> t = read("TEMP.E");
    ASSERT_EQ(t.size(), 12u);
    EXPECT_EQ(t[2], 42);
    EXPECT_EQ(t[3], 42);
    EXPECT_TRUE(std::isnan(t[4]));
    vdm_DataFunClose(m_df);

    // A table that cannot be read is reported; the patch keeps its values.
    std::filesystem::remove(m_dir + "/table");
    ASSERT_EQ(openCase(), 0);
    const int index = datasetIndex("PRES.E");
    std::vector<float> values(12);
    vdm_DataFunReadDataset(m_df, index, values.data());
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FORMAT);
    expectReport("vdm_OpenFOAMLibReadDataset", SYS_ERROR_FORMAT, "Invalid time-dependent data");
    EXPECT_EQ(values[2], 7.0f);
    vdm_DataFunClose(m_df);
}

// ------------------------------------------------------------------------------------------
// Decomposed cases, moved points, clouds

TEST_F(OpenFOAMFieldTest, ADecomposedCasesValuesComeFromEveryProcessor)
{
    // Each processor holds two cells, with proc 1 starting at x = 2 × proc. Its walls cover four
    // sides plus its outer end, giving 2 × 4 + 1 = 9 wall faces. The faces toward the other
    // processor form a processor patch.
    for (int proc = 0; proc < 2; ++proc) {
        BlockMesh mesh;
        mesh.nx = 2;
        mesh.x0 = 2 * proc;
        mesh.patches = {{"walls", "wall", {"ymin", "ymax", "zmin", "zmax", proc == 0 ? "xmin" : "xmax"}},
                        {proc == 0 ? "procBoundary0to1" : "procBoundary1to0", "processor", {proc == 0 ? "xmax" : "xmin"}}};
        mesh.build();
        const std::string dir = "processor" + std::to_string(proc);
        // Processor 1's mesh and field are written in binary and processor 0's in ascii, so both
        // forms are read in one case.
        ASSERT_TRUE(foamtest::WriteBlockMesh(mesh, m_dir + "/" + dir + "/constant/polyMesh", proc == 1));
        // The cell values 10 11 and 12 13 must join in processor order into 10 11 12 13.
        ASSERT_TRUE(write(dir + "/0/T", CellField(proc == 1, "volScalarField", "T", 1, {10.0 + 2 * proc, 11.0 + 2 * proc},
                                                   "walls { type fixedValue; value uniform 300; }\n"
                                                   "procBoundary0to1 { type processor; value uniform 1; }\n"
                                                   "procBoundary1to0 { type processor; value uniform 2; }\n")));
    }
    // A field beside the processors is not read in a decomposed case.
    ASSERT_TRUE(writeField("0/T"));
    // The options are bit flags joined with |.
    vdm_OpenFOAMLibSetOptions(m_lib, VDM_OPENFOAMLIB_OPT_BOUNDARY | VDM_OPENFOAMLIB_OPT_PROCAPART);
    ASSERT_EQ(openCase(), 0);
    expectNoReport();
    const std::vector<double> t = read("TEMP.E");
    // 4 cells, then 9 wall faces of each processor.
    ASSERT_EQ(t.size(), 4u + 18u);
    EXPECT_EQ(Slice(t, 0, 4), (std::vector<double>{10, 11, 12, 13}));
    for (std::size_t k = 4; k < t.size(); ++k)
        EXPECT_EQ(t[k], 300);
    // DataSource names the first processor's file, not the T file beside the processors, which is
    // how the test shows that file was ignored.
    EXPECT_EQ(attribute("TEMP.E", "DataSource"), m_dir + "/processor0/0/T");
    vdm_DataFunClose(m_df);
}

TEST_F(OpenFOAMFieldTest, MovedPointsAreTheCoordinatesOfTheirTime)
{
    const BlockMesh mesh = block(2);
    ASSERT_TRUE(foamtest::WriteBlockMesh(mesh, m_dir + "/constant/polyMesh", false));
    ASSERT_TRUE(writeField("0/p"));
    // The copy keeps the topology and rebuilds only with dx = 2, so just the coordinates differ.
    BlockMesh moved = mesh;
    moved.dx = 2;
    moved.build();
    ASSERT_TRUE(foamtest::WriteBlockMesh(moved, m_dir + "/0.5/polyMesh", false));
    // Only the points stay in the 0.5 mesh directory, so the topology is unchanged. numremesh must
    // stay 0 and the moved points become a nodal result.
    for (const char* file : {"faces", "owner", "neighbour", "boundary"})
        std::filesystem::remove(m_dir + "/0.5/polyMesh/" + file);
    ASSERT_EQ(openCase(), 0);
    EXPECT_EQ(m_lib->numremesh, 0);
    // ":1" is the second state, time 0.5; neither time has an index, so the states are numbered by
    // position.
    const std::vector<double> x = read("X.N:1");
    ASSERT_EQ(x.size(), 3u * static_cast<std::size_t>(mesh.numPoints()));
    // Node index 2 (offset 3 × 2) is expected at (4 0 0) once dx is 2.
    EXPECT_EQ(Slice(x, 3 * 2, 3), (std::vector<double>{4, 0, 0}));
    EXPECT_FLOAT_EQ(timeOf("X.N:1"), 0.5f);
    vdm_DataFunClose(m_df);
}

TEST_F(OpenFOAMFieldTest, ParticleCloudsAreGlobalResults)
{
    ASSERT_TRUE(writeMesh());
    ASSERT_TRUE(writeField("0/p"));
    // d lists three scalars; origId uses the uniform form "3{7}", so every particle gets 7.
    ASSERT_TRUE(write("0.5/lagrangian/cloud/d", BlockHeader("ascii", "scalarField", "d") + "3\n(\n0.1\n0.2\n0.3\n)\n"));
    ASSERT_TRUE(write("0.5/lagrangian/cloud/origId", BlockHeader("ascii", "labelField", "origId") + "3{7}\n"));
    // Each position line ends with a cell label; only the three coordinates must reach X.PCL.
    ASSERT_TRUE(write("0.5/lagrangian/cloud/positions",
                      BlockHeader("ascii", "Cloud<passiveParticle>", "positions") +
                          "3\n(\n(0 0 0.5) 0\n(0.5 0.5 0.5) 0\n(1 1 1) 0\n)\n"));
    // Counts no file could hold: more values than bytes, or a uniform list beyond 2^24.
    ASSERT_TRUE(write("0.5/lagrangian/cloud/big", BlockHeader("ascii", "scalarField", "big") + "2000000000(1 2)\n"));
    // Both counts must yield no dataset at all, and, as expectNoReport checks, no report either.
    ASSERT_TRUE(write("0.5/lagrangian/cloud/wide", BlockHeader("ascii", "scalarField", "wide") + "2000000000{1}\n"));
    ASSERT_EQ(openCase(), 0);
    EXPECT_EQ(datasetIndex("UNKNOWN.[big].PCL:1"), -1);
    EXPECT_EQ(datasetIndex("UNKNOWN.[wide].PCL:1"), -1);
    expectNoReport();
    // d is read back from floats, so it is compared with the float values widened to double.
    EXPECT_EQ(read("UNKNOWN.[d].PCL:1"), (std::vector<double>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(read("ID.PCL:1"), (std::vector<double>{7, 7, 7}));
    EXPECT_EQ(read("X.PCL:1"), (std::vector<double>{0, 0, 0.5, 0.5, 0.5, 0.5, 1, 1, 1}));
    vdm_DataFunClose(m_df);
}

// ------------------------------------------------------------------------------------------
// Files that cannot be read

TEST_F(OpenFOAMFieldTest, FieldFilesThatCannotBeReadFailTheirDataset)
{
    // Three cells, with points written in ascii (false), so no binary width is known from the
    // mesh.
    ASSERT_TRUE(writeMesh("constant/polyMesh", false, 3));
    const std::string path = m_dir + "/0/p";
    const std::string invalid = "Invalid file " + path;
    // A case with an empty detail must read cleanly and yield values. A case with a detail must
    // fail with that report text.
    struct Case
    {
        const char* what;
        std::string field;
        std::string detail;                // empty: read
        std::vector<double> values = {};  // when read
    };
    const std::string scalar = BlockHeader("ascii", "volScalarField", "p");
    const std::string binary = BlockHeader("binary", "volScalarField", "p");
    // Reading clips to the cell count. Extra listed values are dropped (5 values give 1 2 3).
    // Missing ones and an empty list leave zeros, not the -1 the buffer was filled with.
    const std::vector<Case> cases = {
        {"a value list that starts with no word", scalar + "internalField (1 2 3);\n", invalid},
        {"an unknown value kind", scalar + "internalField someday 3;\n", invalid},
        {"a vector list for a scalar field", scalar + "internalField nonuniform List<vector> 1((1 2 3));\n", invalid},
        {"a list cut short", scalar + "internalField nonuniform List<scalar> 3(1 2", invalid},
        {"more values than cells", scalar + "internalField nonuniform List<scalar> 5(1 2 3 4 5);\n", "",
         {1, 2, 3}},
        {"fewer values than cells", scalar + "internalField nonuniform List<scalar> 2(1 2);\n", "", {1, 2, 0}},
        {"an empty list", scalar + "internalField nonuniform List<scalar> 0();\n", "", {0, 0, 0}},
        {"binary values cut short, of no known width",
         binary + "internalField nonuniform List<scalar> 3(" + foamtest::Doubles({1, 2}) + ");\n",
         "Invalid binary file " + path},
        {"binary values of no known width",
         binary + "internalField nonuniform List<scalar> 3(" + std::string(5, 'x') + ");\n",
         "Invalid binary file " + path},
        {"binary values", binary + "internalField nonuniform List<scalar> 3(" + foamtest::Doubles({4, 5, 6}) + ");\n",
         "", {4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write("0/p", c.field));
        ASSERT_EQ(openCase(), 0);
        const int index = datasetIndex("PRES.E");
        ASSERT_GE(index, 0);
        // The buffer is filled with -1 so any entry the read leaves untouched would show up in the
        // comparison.
        std::vector<float> values(3, -1.0f);
        vdm_DataFunReadDataset(m_df, index, values.data());
        if (c.detail.empty()) {
            EXPECT_EQ(vdm_DataFunError(m_df), 0);
            expectNoReport();
            EXPECT_EQ(std::vector<double>(values.begin(), values.end()), c.values);
        } else {
            EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FORMAT);
            expectReport("vdm_OpenFOAMLibReadDataset", SYS_ERROR_FORMAT, c.detail.c_str());
        }
        vdm_DataFunClose(m_df);
    }
    // With the width known from the binary points, values cut short are a short read.
    ASSERT_TRUE(writeMesh("constant/polyMesh", true, 3));
    ASSERT_TRUE(write("0/p", binary + "internalField nonuniform List<scalar> 3(" + foamtest::Doubles({1, 2}) + ");\n"));
    ASSERT_EQ(openCase(), 0);
    std::vector<float> values(3);
    vdm_DataFunReadDataset(m_df, datasetIndex("PRES.E"), values.data());
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FORMAT);
    expectReport("vdm_OpenFOAMLibReadDataset", SYS_ERROR_FORMAT, invalid.c_str());
    vdm_DataFunClose(m_df);
}

// ------------------------------------------------------------------------------------------
// The real cases, checked against their files read here.

std::string FileText(const std::string& path)
{
    // Returns the file's whole text, which the sample tests search and slice directly.
    return foamtest::ReadBytes(path);
}

TEST_F(OpenFOAMFieldTest, TheCavityCaseHasItsMeshPatchesAndFields)
{
    // An empty path means the sample data is not installed, and the test is skipped rather than
    // failed.
    const std::string dir = foamtest::SampleCase("cavity");
    if (dir.empty())
        GTEST_SKIP() << "test data absent";
    vdm_OpenFOAMLibSetOptions(m_lib, VDM_OPENFOAMLIB_OPT_BOUNDARY);
    ASSERT_EQ(openCase(dir), 0);
    expectNoReport();
    // nPoints: 882 nCells: 400; patches of 20, 60 and 800 faces (the owner's note and the
    // boundary file).
    const std::string owner = FileText(dir + "/constant/polyMesh/owner");
    // The owner file's own note is checked first, so the counts below come from the data, not from
    // the reader.
    ASSERT_NE(owner.find("nPoints: 882 nCells: 400 nFaces: 1640 nInternalFaces: 760"), std::string::npos);
    EXPECT_EQ(m_lib->numnodes, 882);
    EXPECT_EQ(m_lib->numcells, 400);
    EXPECT_EQ(m_lib->numelems, 400 + 20 + 60 + 800);
    // Cell ids run 1 to 400, and every cell must report the same shape code.
    for (int c = 1; c <= 400; ++c) {
        int s = 0, i = 0, j = 0, k = 0;
        vis_ConnectTopology(m_lib->connect, c, &s, &i, &j, &k);
        ASSERT_EQ(s, 7) << c;
    }
    const struct
    {
        const char* name;
        int faces;
    } patches[] = {{"movingWall", 20}, {"fixedWalls", 60}, {"frontAndBack", 800}};
    for (const auto& p : patches) {
        void* found = nullptr;
        // facesetnames maps each patch name to an id table whose count is the patch's face count.
        vsy_DictionaryLookup(m_lib->facesetnames, p.name, &found);
        ASSERT_NE(found, nullptr) << p.name;
        int n = 0;
        vis_IdTranCount(static_cast<vis_IdTran*>(found), 0, &n);
        EXPECT_EQ(n, p.faces) << p.name;
    }
    // U and p at the six times, the later ones with their indices (100, 200, ...).
    const char* times[] = {"0", "0.5", "1", "1.5", "2", "2.5"};
    for (int t = 0; t < 6; ++t) {
        SCOPED_TRACE(times[t]);
        // The first time has no suffix; later times carry indices 100, 200 and so on, as ":100".
        const std::string suffix = t == 0 ? "" : ":" + std::to_string(100 * t);
        const std::vector<double> u = read("V.E" + suffix);
        const std::vector<double> p = read("PRES.E" + suffix);
        // 400 cells plus 20 + 60 + 800 patch faces give 1280 elements.
        ASSERT_EQ(u.size(), 3u * 1280);
        ASSERT_EQ(p.size(), 1280u);
        EXPECT_FLOAT_EQ(timeOf("PRES.E" + suffix), static_cast<float>(std::atof(times[t])));
        // The movingWall's faces carry its fixed value at every time.
        EXPECT_EQ(Slice(u, 3 * 400, 3), (std::vector<double>{1, 0, 0}));
        // At time 0 the first cell must be zero, and the file comparison below is skipped for this
        // time.
        if (t == 0) {
            EXPECT_EQ(Slice(u, 0, 3), (std::vector<double>{0, 0, 0}));
            continue;
        }
        const std::vector<double> fileU = foamtest::InternalField(FileText(dir + "/" + times[t] + "/U"), 3);
        const std::vector<double> fileP = foamtest::InternalField(FileText(dir + "/" + times[t] + "/p"), 1);
        ASSERT_EQ(fileU.size(), 1200u);
        ASSERT_EQ(fileP.size(), 400u);
        // A few cells across the range are compared as floats, since results are single precision
        // by default.
        for (std::size_t c : {0u, 17u, 233u, 399u}) {
            EXPECT_FLOAT_EQ(static_cast<float>(p[c]), static_cast<float>(fileP[c])) << c;
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_FLOAT_EQ(static_cast<float>(u[3 * c + k]), static_cast<float>(fileU[3 * c + k])) << c;
        }
    }
    vdm_DataFunClose(m_df);
}

TEST_F(OpenFOAMFieldTest, TheBinaryCaseOfEightByteRealsHasItsMeshAndFields)
{
    const std::string dir = foamtest::SampleCase("64BitFloats");
    if (dir.empty())
        GTEST_SKIP() << "test data absent";
    vdm_OpenFOAMLibSetOptions(m_lib, VDM_OPENFOAMLIB_OPT_BOUNDARY);
    ASSERT_EQ(openCase(dir), 0);
    expectNoReport();
    // 12 nodes and 2 cells; the 10 boundary faces all belong to one patch, emptyFaces, checked at
    // the end.
    EXPECT_EQ(m_lib->numnodes, 12);
    EXPECT_EQ(m_lib->numcells, 2);
    EXPECT_EQ(m_lib->numelems, 2 + 10);
    EXPECT_EQ(m_lib->scalarwidth, 2);
    EXPECT_EQ(m_lib->labelwidth, 0);
    // The points as the file holds them: 12 x 3 doubles after "12\n(".
    const std::string points = FileText(dir + "/constant/polyMesh/points");
    // The four characters of "12\n(" are skipped; each point then takes 3 × 8 = 24 bytes, so node
    // n starts at at + 24 × (n − 1).
    const std::size_t at = points.find("12\n(") + 4;
    ASSERT_LT(at + 12 * 24, points.size());
    for (int node : {1, 6, 12}) {
        double file[3], model[3];
        std::memcpy(file, points.data() + at + 24 * static_cast<std::size_t>(node - 1), sizeof file);
        // Node ids passed to the model are 1-based, matching the node − 1 offset above.
        vis_ConnectCoordsdv(m_lib->connect, 1, &node, model);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(static_cast<float>(model[k]), static_cast<float>(file[k])) << node;
    }
    // U and p at time 0, from the lists after "2\n(".
    for (const auto& field : {std::make_pair("U", 3), std::make_pair("p", 1)}) {
        SCOPED_TRACE(field.first);
        const std::vector<double> file = foamtest::InternalField(FileText(dir + "/0/" + field.first), field.second);
        ASSERT_EQ(file.size(), 2u * static_cast<std::size_t>(field.second));
        // Only the two cells are compared; the remaining ten elements are the boundary faces.
        const std::vector<double> values = read(field.second == 3 ? "V.E" : "PRES.E");
        ASSERT_EQ(values.size(), 12u * static_cast<std::size_t>(field.second));
        for (std::size_t k = 0; k < file.size(); ++k)
            EXPECT_FLOAT_EQ(static_cast<float>(values[k]), static_cast<float>(file[k]));
    }
    void* found = nullptr;
    vsy_DictionaryLookup(m_lib->facesetnames, "emptyFaces", &found);
    ASSERT_NE(found, nullptr);
    int n = 0;
    vis_IdTranCount(static_cast<vis_IdTran*>(found), 0, &n);
    EXPECT_EQ(n, 10);
    vdm_DataFunClose(m_df);
}

} // namespace

} // namespace open_foam_field_test
