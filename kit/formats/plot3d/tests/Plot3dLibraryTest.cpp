// The PLOT3D library on generated grids and solutions: the frame's slots and reports, the
// cells and boundary sets of structured blocks, unstructured blocks, blanking, precision,
// every encoding with its solution appended through the multiplexer, and hostile files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Plex.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/plot3d/tests/Plot3dFixture.h"

namespace plot3d_library_test {

namespace {

using p3dtest::Block;
using p3dtest::Doubles;
using p3dtest::Floats;
using p3dtest::Words;
using p3dtest::Writer;

using Plot3dLib = Plot3dLibTest;

TEST_F(Plot3dLib, SlotsOfAClosedLibrary)
{
    // Status 2 is refused with a value error and a report that names it, while status 1 on the
    // next call is accepted.
    vdm_DataFunSetStatus(m_df, 2);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    expectReport("vdm_PLOT3DLibSetStatus", SYS_ERROR_VALUE, "status= 2");
    vdm_DataFunSetStatus(m_df, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    vdm_DataFunSetMode(m_df, 3, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_PLOT3DLibSetMode", SYS_ERROR_ENUM, "mode= 3");
    int value = -1;
    // Integer type 1 is the state, which reads 0 while the library is not open.
    vdm_DataFunGetInteger(m_df, 1, &value);
    EXPECT_EQ(value, 0);
    // Integer type 2 is not accepted, and the report names the type.
    vdm_DataFunGetInteger(m_df, 2, &value);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_PLOT3DLibGetInteger", SYS_ERROR_ENUM, "type= 2");
    // Closing a library that was never opened is an operation error.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_PLOT3DLibClose", SYS_ERROR_OPERATION, "Library not open");
    // The file "x" does not exist, yet the error is an operation error and not a file error, so a
    // nonzero first argument is refused before the file is looked at.
    vdm_DataFunOpen(m_df, 1, "x", VDM_PLOT3DLIB_GRID);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_PLOT3DLibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported");
    const std::string missing = m_dir + "/none.xyz";
    // A path that does not exist gives a file error, and the report carries the full path.
    vdm_DataFunOpen(m_df, 0, missing.c_str(), VDM_PLOT3DLIB_GRID);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    expectReport("vdm_PLOT3DLibOpen", SYS_ERROR_FILE, ("filename= " + missing).c_str());
}

TEST_F(Plot3dLib, AnotherTypeOpensWithoutDatasets)
{
    // Type 5 is neither grid nor solution. The open succeeds with state 1 but creates no datasets.
    m_type = 5;
    ASSERT_EQ(open("2 2 1\n"), 0);
    expectNoReport();
    EXPECT_EQ(numDatasets(), 0);
    int state = 0;
    vdm_DataFunGetInteger(m_df, 1, &state);
    EXPECT_EQ(state, 1);
    // A second open while the library is open is refused.
    vdm_DataFunOpen(m_df, 0, (m_dir + "/grid.xyz").c_str(), 5);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_PLOT3DLibOpen", SYS_ERROR_OPERATION, "Library already open");
    // Once the library is open, setting a connectivity is refused.
    vdm_DataFunSetConnect(m_df, nullptr);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_PLOT3DLibSetConnect", SYS_ERROR_OPERATION, "Connect previously set");
    // Status 1, which is accepted while closed, is refused while open.
    vdm_DataFunSetStatus(m_df, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_PLOT3DLibSetStatus", SYS_ERROR_OPERATION, "status= 1");
    close();
    expectNoReport();
}

TEST_F(Plot3dLib, SingleBlockTwoDimensionalGrid)
{
    Writer text;
    text.encoding = VDM_PLOT3D_TEXT;
    // A single 3x2 block of text in two dimensions (nk 1, no block count) gives 6 nodes and 2
    // quadrilaterals.
    read(p3dtest::grid(text, {{3, 2, 1}}, 2, false));
    int n = 0;
    vdm_DataFunGetNumEntities(m_df, 1, &n);
    EXPECT_EQ(n, 6);
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 2);
    // Node numbers run with i fastest, as i + 3j + 1. Cell (0,0) takes i = 0, 1 in row j = 0
    // (nodes 1, 2) and then row j = 1 back (nodes 5, 4).
    EXPECT_EQ(nodes(1), (std::vector<int>{1, 2, 5, 4}));
    EXPECT_EQ(nodes(2), (std::vector<int>{2, 3, 6, 5}));
    EXPECT_EQ(shape(1), VIS_SHAPE_QUAD);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PART, 2), 1);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_USERID, 2), 2);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, 2), 1);
    EXPECT_EQ(nodeAssoc(VIS_ASSOC_USERID, 6), 6);
    // Node 6 is point p = 5: x = 5 % 3 = 2, y = 0.5 (5 / 3 % 2) = 0.5, z = 0.25 (5 / 6) = 0.
    EXPECT_EQ(xyz(6), (std::vector<double>{2, 0.5, 0}));
    int ijk[3] = {};
    vis_ConnectPartIJK(connect(), 1, ijk);
    EXPECT_EQ(std::vector<int>(ijk, ijk + 3), (std::vector<int>{3, 2, 1}));
    // Four edge sets: the bottom row, the last column, the top row and the first column.
    const std::vector<std::vector<int>> members = {{1, 1, 2, 1}, {2, 2}, {1, 3, 2, 3}, {1, 4}};
    // Each set lists pairs of element and side number. For example, the bottom row holds elements
    // 1 and 2, each with side 1, and the last column holds element 2 with side 2.
    for (int s = 1; s <= 4; ++s) {
        const std::string name = "SET.ELEM.EDGE.T:" + std::to_string(s);
        EXPECT_EQ(values<int>(name), members[static_cast<std::size_t>(s - 1)]) << name;
        EXPECT_EQ(attribute(name, "Name"), "set " + std::to_string(s));
    }
    // A two-dimensional block has only these four edge sets.
    EXPECT_LT(datasetIndex("SET.ELEM.EDGE.T:5"), 0);
    const std::vector<int> parameters = values<int>("PARAMETER.INT.T");
    ASSERT_GE(parameters.size(), 14u);
    EXPECT_EQ(parameters[0], 6);
    EXPECT_EQ(parameters[1], 2);
    EXPECT_EQ(parameters[2], 2);
    EXPECT_EQ(parameters[3], 3);
    EXPECT_EQ(parameters[8], 5);
    EXPECT_EQ(parameters[12], 1);
    EXPECT_EQ(parameters[13], 2);
    const std::vector<int> words = values<int>("PARAMETER.HOL.T");
    ASSERT_GE(words.size(), 24u);
    // Bytes 80 to 86 of the word dataset hold "PLOT3D" followed by a NUL.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(words.data()) + 80, 7), std::string("PLOT3D\0", 7));
    int state = 0;
    vdm_DataFunGetInteger(m_df, 1, &state);
    EXPECT_EQ(state, VDM_PLOT3DLIB_STATE_OPEN);
    char progress[VDM_PLOT3DLIB_PROGRESS];
    vdm_DataFunGetString(m_df, 2, progress);
    // String type 2 is the progress text, which names the last block read.
    EXPECT_STREQ(progress, "grid 1");
    // The valid indices run from 0 to numDatasets() - 1, so an index equal to the count is one
    // past the last.
    vdm_DataFunReadDataset(m_df, numDatasets(), nullptr);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    expectReport("vdm_PLOT3DLibReadDataset", SYS_ERROR_VALUE, ("idst= " + std::to_string(numDatasets())).c_str());
}

TEST_F(Plot3dLib, StructuredBlocksOfEachShape)
{
    Writer w;
    // A 3D block with nj = 1 gives lines only, whatever nk; then a hexahedral block.
    read(p3dtest::grid(w, {{4, 1, 3}, {3, 3, 2}}, 3));
    int n = 0;
    vdm_DataFunGetNumEntities(m_df, 1, &n);
    EXPECT_EQ(n, 12 + 18);
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 3 + 4);
    EXPECT_EQ(shape(1), VIS_SHAPE_LINE);
    EXPECT_EQ(nodes(3), (std::vector<int>{3, 4}));
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, 3), 4);
    EXPECT_EQ(shape(4), VIS_SHAPE_HEX);
    // The second block's nodes follow the first block's 12.
    EXPECT_EQ(nodes(4), (std::vector<int>{13, 14, 17, 16, 22, 23, 26, 25}));
    EXPECT_EQ(nodes(7), (std::vector<int>{17, 18, 21, 20, 26, 27, 30, 29}));
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PART, 7), 2);
    // Node 30 is point p = 17 of block 1: x = 17 % 3 + 10 = 12, y = 0.5 (17 / 3 % 3) = 1, z = 0.25
    // (17 / 9) = 0.25.
    EXPECT_EQ(xyz(30), (std::vector<double>{12, 1, 0.25}));
    // Lines have no sets: the hexahedral block's six are sets 1 to 6.
    const std::vector<std::vector<int>> faces = {{4, 1, 5, 1, 6, 1, 7, 1}, {4, 2, 5, 2, 6, 2, 7, 2},
                                                 {4, 3, 5, 3},             {6, 4, 7, 4},
                                                 {4, 5, 6, 5},             {5, 6, 7, 6}};
    // The pairs are element and face. Set 1 holds all four hexahedra on face 1, while sets 3 to 6
    // each hold the two cells along one side.
    for (int s = 1; s <= 6; ++s)
        EXPECT_EQ(values<int>("SET.ELEM.FACE.T:" + std::to_string(s)), faces[static_cast<std::size_t>(s - 1)]) << s;
    close();
    // Two 2x2x2 blocks each have one hexahedron with six sets, numbered on across blocks, so set 7
    // holds element 2 with face 1.
    read(p3dtest::grid(w, {{2, 2, 2}, {2, 2, 2}}, 3));
    EXPECT_GE(datasetIndex("SET.ELEM.FACE.T:12"), 0) << "the second block's sets are 7 to 12";
    EXPECT_EQ(attribute("SET.ELEM.FACE.T:7", "Name"), "set 7");
    EXPECT_EQ(values<int>("SET.ELEM.FACE.T:7"), (std::vector<int>{2, 1}));
}

TEST_F(Plot3dLib, UnstructuredBlocks)
{
    // Two blocks (a 0 among their sizes makes them unstructured): five points, two
    // triangles (tags 7 and 8) and a tetrahedron; three points and one triangle (tag 9),
    // its node numbers counted within its block.
    read("2\n5 2 1\n3 1 0\n0 1 0 0 2\n0 0 1 0 2\n0 0 0 1 2\n1 2 3 1 3 4\n7 8\n1 2 3 5\n"
         "5 6 5\n0 0 1\n0 0 0\n1 2 3\n9\n");
    EXPECT_EQ(m_lib->layout, VDM_PLOT3D_UNSTRUCTURED);
    int n = 0;
    vdm_DataFunGetNumEntities(m_df, 1, &n);
    // 5 + 3 = 8 nodes, and 2 + 1 triangles plus 1 tetrahedron = 4 elements.
    EXPECT_EQ(n, 8);
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(shape(1), VIS_SHAPE_TRI);
    EXPECT_EQ(nodes(2), (std::vector<int>{1, 3, 4}));
    // A triangle's part is its tag, here 8, while the tetrahedron below has part 1.
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PART, 2), 8);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, 2), 14) << "a triangle beside tetrahedra is an interface";
    EXPECT_EQ(elemAssoc(12, 2), 3);
    EXPECT_EQ(shape(3), VIS_SHAPE_TET);
    EXPECT_EQ(nodes(3), (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PART, 3), 1);
    // The second block's node numbers 1, 2, 3 are offset by the first block's 5 nodes.
    EXPECT_EQ(nodes(4), (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(elemAssoc(VIS_ASSOC_PART, 4), 9);
    EXPECT_EQ(elemAssoc(VIS_ASSOC_CLASS, 4), 1);
    EXPECT_EQ(elemAssoc(12, 4), 0);
    EXPECT_EQ(xyz(5), (std::vector<double>{2, 2, 2}));
    // Node 7 is the second block's second point: x 6, y 0, z 0.
    EXPECT_EQ(xyz(7), (std::vector<double>{6, 0, 0}));
    close();
    // A triangle that names node 4 in a block of 3 points is refused, and no datasets are left.
    EXPECT_NE(open("1\n3 1 0\n0 1 0\n0 0 1\n0 0 0\n1 2 4\n7\n"), 0);
    expectReport("vdm_PLOT3DLib_OpenGrid", SYS_ERROR_FORMAT, "Improper node number, grid 1");
    EXPECT_EQ(numDatasets(), 0);
}

TEST_F(Plot3dLib, BlankingValues)
{
    Writer w;
    w.encoding = VDM_PLOT3D_RECORDS4;
    // Two blocks of 8 and 12 points give 20 nodes, each written with blanking value 1.
    read(p3dtest::grid(w, {{2, 2, 2}, {3, 2, 2}}, 3, true, true));
    EXPECT_EQ(m_lib->iblank, 1);
    const std::vector<int> blank = values<int>("IBLANK.N");
    EXPECT_EQ(blank, std::vector<int>(20, 1));
    // Node association type 6 carries each node's blanking value.
    EXPECT_EQ(nodeAssoc(6, 20), 1);
    // Node 20 is point p = 11 of block 1: x = 11 % 3 + 10 = 12, y = 0.5 (11 / 3 % 2) = 0.5, z =
    // 0.25 (11 / 6) = 0.25.
    EXPECT_EQ(xyz(20), (std::vector<double>{12, 0.5, 0.25}));
}

TEST_F(Plot3dLib, PrecisionOfReals)
{
    // Within 1e10 as 4-byte reals: single precision; 1e20 among the first values: double.
    ASSERT_EQ(open(Words({2, 1, 1}) + Floats({0.5f, 1.5f, 0, 0, 0, 0})), 0) << reportText();
    EXPECT_EQ(m_lib->single, 1);
    EXPECT_EQ(xyz(2), (std::vector<double>{1.5, 0, 0}));
    close();
    // The double option is asked for here, and 1e20 comes back exactly.
    ASSERT_EQ(open(Words({2, 1, 1}) + Doubles({1e20, 2.5, 0, 0, 0, 0}), VDM_PLOT3DLIB_OPT_DOUBLE), 0) << reportText();
    EXPECT_EQ(m_lib->single, 0);
    EXPECT_EQ(xyz(1), (std::vector<double>{1e20, 0, 0}));
    EXPECT_EQ(xyz(2), (std::vector<double>{2.5, 0, 0}));
    close();
    // Doubles that were once floats pass the probe as 4-byte reals: the file's size decides.
    ASSERT_EQ(open(Words({2, 1, 1}) + Doubles({0.5, 1.5, 0, 0, 0, 0})), 0) << reportText();
    EXPECT_EQ(m_lib->single, 0);
    EXPECT_EQ(xyz(2), (std::vector<double>{1.5, 0, 0}));
}

// Every encoding, byte order and precision: the same grid, and its solution appended
// through the multiplexer, read with the same values.
TEST_F(Plot3dLib, EveryEncodingWithItsSolution)
{
    const std::vector<Block> blocks = {{3, 2, 2}, {2, 3, 2}};
    struct Case
    {
        int encoding;
        bool swap;
        bool dbl;
        int ndim;
        bool multi;
    } cases[] = {
        {VDM_PLOT3D_BINARY, false, false, 3, true},   {VDM_PLOT3D_BINARY, true, true, 3, true},
        {VDM_PLOT3D_BINARY, false, true, 2, true},    {VDM_PLOT3D_RECORDS4, false, false, 3, true},
        {VDM_PLOT3D_RECORDS4, true, true, 2, true},   {VDM_PLOT3D_RECORDS8, false, true, 3, true},
        {VDM_PLOT3D_RECORDS8, true, false, 3, false}, {VDM_PLOT3D_TEXT, false, false, 3, true},
        {VDM_PLOT3D_TEXT, false, false, 2, false},    {VDM_PLOT3D_LIST, false, false, 3, true},
        {VDM_PLOT3D_LIST, false, false, 2, true},     {VDM_PLOT3D_BINARY, false, false, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "encoding " << c.encoding << " swap " << c.swap << " double " << c.dbl
                                          << " ndim " << c.ndim << " multi " << c.multi);
        Writer w;
        w.encoding = c.encoding;
        w.swap = c.swap;
        w.dbl = c.dbl;
        // Single-block cases keep only the first block. In two dimensions nk is set to 1, because
        // the writer then puts only ni and nj into the file.
        std::vector<Block> used = c.multi ? blocks : std::vector<Block>{blocks[0]};
        if (c.ndim == 2)
            for (Block& b : used)
                b.nk = 1;
        ASSERT_EQ(open(p3dtest::grid(w, used, c.ndim, c.multi)), 0) << reportText();
        EXPECT_EQ(reportText(), "");
        EXPECT_EQ(m_lib->file.encoding, c.encoding);
        EXPECT_EQ(m_lib->ndim, c.ndim);
        int node = 0;
        for (std::size_t b = 0; b < used.size(); ++b)
            for (int p = 0; p < used[b].points(); ++p) {
                ++node;
                const std::vector<double> x = xyz(node);
                // Coordinates beyond ndim read back as 0.
                for (int d = 0; d < 3; ++d)
                    EXPECT_FLOAT_EQ(static_cast<float>(x[static_cast<std::size_t>(d)]),
                                    d < c.ndim ? static_cast<float>(p3dtest::coord(used[b], static_cast<int>(b), d, p))
                                               : 0.0f);
            }
        // The solution is written with the same encoding, byte order and precision as the grid, so
        // it has to be detected the same way.
        ASSERT_EQ(append(p3dtest::solution(w, used, c.ndim, c.multi)), 0) << reportText();
        EXPECT_EQ(reportText(), "");
        // named() returns the first dataset whose name starts with the prefix, and result() reads
        // its values.
        const std::vector<float> dens = result("DENS."), v = result("V."), e = result("ENERGY_DENSITY.");
        ASSERT_EQ(dens.size(), static_cast<std::size_t>(node));
        const int nvar = c.ndim == 2 ? 4 : 5;
        int k = 0;
        for (std::size_t b = 0; b < used.size(); ++b)
            for (int p = 0; p < used[b].points(); ++p, ++k) {
                const int bi = static_cast<int>(b);
                EXPECT_FLOAT_EQ(dens[k], static_cast<float>(p3dtest::variable(bi, 0, p)));
                // V holds three components per node, taken from variables 1 to 3. In two
                // dimensions only variables 1 and 2 exist, so the third component is 0, and the
                // energy is always the last variable (3 in 2D, 4 in 3D).
                EXPECT_FLOAT_EQ(v[3 * k], static_cast<float>(p3dtest::variable(bi, 1, p)));
                EXPECT_FLOAT_EQ(v[3 * k + 1], static_cast<float>(p3dtest::variable(bi, 2, p)));
                EXPECT_FLOAT_EQ(v[3 * k + 2], c.ndim == 3 ? static_cast<float>(p3dtest::variable(bi, 3, p)) : 0.0f);
                EXPECT_FLOAT_EQ(e[k], static_cast<float>(p3dtest::variable(bi, nvar - 1, p)));
            }
        // Each case closes, so that the next open starts from a closed library.
        close();
    }
}

TEST_F(Plot3dLib, SolutionOpenAndItsFailures)
{
    // Without a connectivity: not appended.
    m_type = VDM_PLOT3DLIB_SOLUTION;
    Writer w;
    const std::vector<Block> one = {{2, 2, 1}};
    // A solution opened as the first file has no connectivity to attach to, and is refused with a
    // format error.
    EXPECT_EQ(open(p3dtest::solution(w, one, 3), 0, "alone.q"), SYS_ERROR_FORMAT);
    expectReport("vdm_PLOT3DLib_OpenSolution", SYS_ERROR_FORMAT, "Solution not appended");
    close();
    m_type = VDM_PLOT3DLIB_GRID;
    read(p3dtest::grid(w, one, 3));
    const int before = numDatasets();
    // Another grid's solution: the points do not add up to the model's nodes.
    EXPECT_EQ(append(p3dtest::solution(w, {{3, 2, 1}}, 3)), SYS_ERROR_OPERATION);
    EXPECT_NE(reportText().find("vdm_PLOT3DLib_OpenSolution|8|Incompatible model"), std::string::npos);
    clearReports();
    EXPECT_EQ(numDatasets(), before);
    // The solution's one block: V of node j is the j-th value of the second, third and
    // fourth arrays; the state numbers follow slot 17 (kind 2: the two values).
    vdm_DataFunSetParams(m_df, 2, 7, 3, 0);
    ASSERT_EQ(append(p3dtest::solution(w, one, 3), "case.q"), 0) << reportText();
    // The append adds three datasets, and their names are found by the DENS., V. and
    // ENERGY_DENSITY. prefixes.
    EXPECT_EQ(numDatasets(), before + 3);
    EXPECT_GE(datasetIndex(named("V.")), 0);
    EXPECT_NE(named("V.").find(":7"), std::string::npos) << named("V.");
    const std::vector<float> v = result("V.");
    for (int j = 0; j < 4; ++j)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(v[static_cast<std::size_t>(3 * j + c)], static_cast<float>(p3dtest::variable(0, c + 1, j)));
    // The data source is the name given to append, not the full path.
    EXPECT_EQ(attribute(named("ENERGY_DENSITY."), "DataSource"), "case.q");
}

TEST_F(Plot3dLib, SolutionStateAndProgress)
{
    // A second library and data function share the first library's connectivity through
    // SetConnect, and open the solution directly instead of by append.
    vdm_PLOT3DLib* member = vdm_PLOT3DLibBegin();
    vdm_DataFun* df = vdm_DataFunBegin();
    vdm_PLOT3DLibDataFun(member, df);
    Writer w;
    read(p3dtest::grid(w, {{2, 2, 1}}, 3));
    vdm_DataFunSetConnect(df, connect());
    const std::string q = write("dir/flow.q", p3dtest::solution(w, {{2, 2, 1}}, 3));
    vdm_DataFunOpen(df, 0, q.c_str(), VDM_PLOT3DLIB_SOLUTION);
    EXPECT_EQ(vdm_DataFunError(df), 0) << reportText();
    int state = 0;
    vdm_DataFunGetInteger(df, 1, &state);
    EXPECT_EQ(state, 1);
    char progress[VDM_PLOT3DLIB_PROGRESS];
    vdm_DataFunGetString(df, 2, progress);
    // The progress text is the file name without its "dir/" part.
    EXPECT_STREQ(progress, "flow.q");
    vdm_DataFunClose(df);
    EXPECT_EQ(vdm_DataFunError(df), 0);
    vdm_DataFunEnd(df);
    vdm_PLOT3DLibEnd(member);
    // Ending the second library leaves the first library's connectivity in place.
    EXPECT_NE(connect(), nullptr) << "the given connectivity stays with its owner";
}

// A solution file cut short keeps the values of the blocks it could not read undefined.
TEST_F(Plot3dLib, TruncatedSolutionKeepsUndefinedValues)
{
    Writer w;
    const std::vector<Block> blocks = {{2, 2, 1}, {2, 2, 1}};
    read(p3dtest::grid(w, blocks, 3));
    std::string q = p3dtest::solution(w, blocks, 3);
    // Dropping the last 8 bytes cuts the second block's values short.
    q.resize(q.size() - 8);
    ASSERT_EQ(append(q), 0) << reportText();
    clearReports();
    const std::vector<float> dens = result("DENS.");
    ASSERT_EQ(dens.size(), 8u);
    EXPECT_EQ(dens[3], static_cast<float>(p3dtest::variable(0, 0, 3)));
    std::uint32_t bits = 0;
    std::memcpy(&bits, &dens[4], 4);
    // dens[4] is the second block's first density, which lies in the file before the cut, yet it
    // reads with every bit set. A block that is cut anywhere is therefore left wholly undefined,
    // while block 0 (dens[3]) is read.
    EXPECT_EQ(bits, 0xffffffffu);
    clearReports();
}

// A grid laid out by planes, in every encoding, with and without blanking values: read
// with the planes layout asked for, every node has the coordinates and the blanking value of
// its point, and the cells and boundary sets are those of the same grid given whole.
TEST_F(Plot3dLib, PlanesLayoutWhenTheHostAsksForIt)
{
    const std::vector<Block> blocks = {{3, 2, 2}, {2, 2, 3}};
    const int encodings[] = {VDM_PLOT3D_BINARY, VDM_PLOT3D_RECORDS4, VDM_PLOT3D_RECORDS8, VDM_PLOT3D_TEXT,
                             VDM_PLOT3D_LIST};
    for (const int encoding : encodings)
        for (const bool iblank : {false, true}) {
            SCOPED_TRACE(std::to_string(encoding) + (iblank ? " with blanking" : ""));
            Writer w;
            w.encoding = encoding;
            // The layout is set while the library is closed, before each read.
            vdm_PLOT3DLibSetLayout(m_lib, VDM_PLOT3D_PLANES);
            read(p3dtest::planes(w, blocks, true, iblank));
            int nn = 0, ne = 0;
            vdm_DataFunGetNumEntities(m_df, 1, &nn);
            vdm_DataFunGetNumEntities(m_df, 4, &ne);
            // The blocks have 12 points each, and 3x2x2 and 2x2x3 give 2 cells each.
            ASSERT_EQ(nn, 12 + 12);
            EXPECT_EQ(ne, 2 + 2);
            int node = 0;
            for (std::size_t b = 0; b < blocks.size(); ++b)
                for (int p = 0; p < blocks[b].points(); ++p) {
                    ++node;
                    const int bb = static_cast<int>(b);
                    EXPECT_EQ(xyz(node), (std::vector<double>{p3dtest::coord(blocks[b], bb, 0, p),
                                                              p3dtest::coord(blocks[b], bb, 1, p),
                                                              p3dtest::coord(blocks[b], bb, 2, p)}))
                        << node;
                    if (iblank)
                        EXPECT_EQ(nodeAssoc(6, node), 1 + p % 3) << node;
                }
            // The IBLANK.N dataset exists only when the file has blanking values.
            EXPECT_EQ(named("IBLANK.N") != "", iblank);
            const std::vector<int> first = nodes(1), last = nodes(4);
            // The same grid given whole, read by detection, has the same cells.
            close();
            vdm_PLOT3DLibSetLayout(m_lib, VDM_PLOT3D_WHOLE);
            read(p3dtest::grid(w, blocks, 3));
            EXPECT_EQ(nodes(1), first);
            EXPECT_EQ(nodes(4), last);
            close();
        }
    // The layout is set while the library is closed, to one of the two.
    vdm_PLOT3DLibSetLayout(m_lib, 3);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
    expectReport("vdm_PLOT3DLibSetLayout", SYS_ERROR_VALUE, "layout= 3");
    read(p3dtest::grid(Writer{}, blocks, 3));
    // While the library is open, even a valid layout is refused.
    vdm_PLOT3DLibSetLayout(m_lib, VDM_PLOT3D_PLANES);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_PLOT3DLibSetLayout", SYS_ERROR_OPERATION, "layout= 2");
    close();
    expectNoReport();
}

// A solution read after a planes grid is read as ever: the layout concerns grids only.
TEST_F(Plot3dLib, PlanesLayoutLeavesSolutionsAlone)
{
    const std::vector<Block> blocks = {{2, 2, 2}};
    Writer w;
    vdm_PLOT3DLibSetLayout(m_lib, VDM_PLOT3D_PLANES);
    read(p3dtest::planes(w, blocks));
    // The solution is written whole, after a grid that was read by planes.
    ASSERT_EQ(append(p3dtest::solution(w, blocks, 3)), 0) << reportText();
    const std::vector<float> dens = result("DENS.");
    ASSERT_EQ(dens.size(), 8u);
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(dens[static_cast<std::size_t>(p)], static_cast<float>(p3dtest::variable(0, 0, p))) << p;
    close();
    expectNoReport();
}

// One-dimensional grids end with their own message in every encoding, also when their first
// coordinate (0.0) reads as a block size of 0 and the detection takes them for two or three
// dimensions.
TEST_F(Plot3dLib, OneDimensionalGridsEndWithTheirMessage)
{
    // 5 encodings × 2 block modes × 2 first coordinates = 20 files, plus the two text files added
    // below.
    std::vector<std::string> files;
    const int encodings[] = {VDM_PLOT3D_BINARY, VDM_PLOT3D_RECORDS4, VDM_PLOT3D_RECORDS8, VDM_PLOT3D_TEXT,
                             VDM_PLOT3D_LIST};
    for (const int encoding : encodings)
        for (const bool multi : {false, true})
            for (const double first : {0.0, 0.5}) {
                Writer w;
                w.encoding = encoding;
                if (multi)
                    w.intGroup({1});
                // The only size given is 5, which makes the grid one-dimensional.
                w.intGroup({5});
                w.realGroup({first, 0.25, 0.5, 0.75, 1.0});
                files.push_back(w.out);
            }
    // Text whose first coordinate is written as the integer 0.
    files.push_back("5\n0 0.25 0.5 0.75 1\n");
    files.push_back("1\n5\n0 0.25 0.5 0.75 1\n");
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NE(open(files[k]), 0);
        // Exactly one report is made for each file, whatever the detection took the file for.
        EXPECT_EQ(takeReports(), "vdm_PLOT3DLib_OpenGrid|8|One dimensional format not supported\n");
        EXPECT_EQ(numDatasets(), 0);
        close();
        // Closing after a failed open makes no report.
        expectNoReport();
    }
}

TEST_F(Plot3dLib, HostileFiles)
{
    Writer text;
    text.encoding = VDM_PLOT3D_TEXT;
    // Worked sizes: 1000 × 1000 × 1000 points fits in an int but needs 12e9 bytes where 12 are
    // present. 1e6 × 1e6 × 1000 = 1e15 points exceeds INT_MAX. The text case asks for two blocks
    // of 900 cubed = 729e6 points. The empty file ends with the one-dimension message.
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* report;
    } cases[] = {
        {"implausible first word", Words({2000000, 1, 1}), "vdm_PLOT3DLib_OpenGrid|12|Initial file check\n"},
        {"one dimension", "5\n0.5 0.5 0.5 0.5 0.5\n",
         "vdm_PLOT3DLib_OpenGrid|8|One dimensional format not supported\n"},
        {"block larger than the file", Words({1, 1000, 1000, 1000}) + Floats({1, 2, 3}),
         "vdm_PLOT3DLib_OpenGrid|12|Improper grid size, grid 1\n"},
        {"block of more than INT_MAX points", Words({1, 1000000, 1000000, 1000}) + Floats({1, 2, 3}),
         "vdm_PLOT3DLib_OpenGrid|12|Read dimensions\n"},
        {"text larger than the file", "2\n900 900 900\n900 900 900\n0.5 0.5\n",
         "vdm_PLOT3DLib_OpenGrid|12|Improper grid size, grid 1\n"},
        {"negative size", Words({2, 3, -2, 2, 2, 2, 2}) + Floats(std::vector<float>(40, 0.5f)),
         "vdm_PLOT3DLib_OpenGrid|12|Initial file check\n"},
        {"coordinates cut short", p3dtest::grid(text, {{3, 3, 3}}, 3).substr(0, 60),
         "vdm_PLOT3DLib_OpenGrid|12|Read coordinates\n"},
        {"empty", "", "vdm_PLOT3DLib_OpenGrid|8|One dimensional format not supported\n"},
    };
    for (const Case& c : cases) {
        // Each hostile file fails to open, makes exactly its one report and leaves no datasets,
        // and the close after it makes no report.
        EXPECT_NE(open(c.bytes), 0) << c.what;
        EXPECT_EQ(takeReports(), c.report) << c.what;
        EXPECT_EQ(numDatasets(), 0) << c.what;
        close();
        expectNoReport();
    }
}

} // namespace

} // namespace plot3d_library_test
