/*
 * Writes CGNS files through the CGNS library for tests, and gives a gtest fixture that opens files
 * through the library under test and reads back nodes, elements, datasets and attributes. A Writer
 * holds one file handle, fn. Each write method takes the indices that earlier calls returned (B
 * for the base, Z for the zone, S for the solution), so a base must be written before its zones,
 * and a zone before its coordinates, sections, connections and solutions. Every CGNS return code
 * goes through check, which records a failure with the library's error text and lets the test go
 * on. The fixture makes the library and an interface object in SetUp, joins them, and frees both
 * in TearDown.
 */
#include "kit/formats/cgns/tests/CgnsTestFiles.h"

#include <cmath>
#include <cstring>

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/model/connect/vis_Connect.h"

namespace cgnstest {

// Saves the current value of vdm_CGNSVLib_IsolateOpen and clears it for the object's lifetime; the
// destructor puts the saved value back, so nested objects restore in reverse order.
OpenInProcess::OpenInProcess() : before(vdm_CGNSVLib_IsolateOpen)
{
    vdm_CGNSVLib_IsolateOpen = 0;
}

OpenInProcess::~OpenInProcess()
{
    vdm_CGNSVLib_IsolateOpen = before;
}

Writer::Writer(const std::string& path, int fileType)
{
    // The file type is a library-wide setting that cg_open applies when it creates the file, so it
    // has to be set first.
    check(cg_set_file_type(fileType), "cg_set_file_type");
    check(cg_open(path.c_str(), CG_MODE_WRITE, &fn), "cg_open");
}

Writer::~Writer()
{
    close();
}

void Writer::close()
{
    // fn starts at 0 and is reset to 0 below, so a second close(), or the destructor after an
    // explicit close(), calls cg_close only once.
    if (fn > 0)
        check(cg_close(fn), "cg_close");
    fn = 0;
}

void Writer::check(int rc, const char* what)
{
    // EXPECT rather than ASSERT: the failure is recorded and the caller goes on, possibly with an
    // index left at 0.
    EXPECT_EQ(rc, CG_OK) << what << ": " << cg_get_error();
}

int Writer::base(const char* name, int cellDim, int physDim)
{
    int B = 0;
    check(cg_base_write(fn, name, cellDim, physDim, &B), "cg_base_write");
    return B;
}

int Writer::structured(int B, const char* name, const std::vector<int>& vertices, std::vector<int> cells)
{
    const std::size_t dim = vertices.size();
    // Default cell sizes are one fewer than the vertex sizes in each direction, e.g. vertices
    // {3,4,5} give cells {2,3,4}.
    if (cells.empty())
        for (int v : vertices)
            cells.push_back(v - 1);
    // A structured zone's size array holds the vertex sizes, then the cell sizes, then boundary
    // vertex sizes left at zero; for {3,4,5} it is {3,4,5,2,3,4,0,0,0}.
    cgsize_t size[9] = {};
    for (std::size_t d = 0; d < dim; ++d) {
        size[d] = vertices[d];
        size[dim + d] = cells[d];
    }
    int Z = 0;
    check(cg_zone_write(fn, B, name, size, Structured, &Z), "cg_zone_write");
    return Z;
}

int Writer::unstructured(int B, const char* name, int vertices, int cells)
{
    // Unstructured size: the vertex count, the cell count and 0 boundary vertices.
    cgsize_t size[3] = {vertices, cells, 0};
    int Z = 0;
    check(cg_zone_write(fn, B, name, size, Unstructured, &Z), "cg_zone_write");
    return Z;
}

void Writer::coordinate(int B, int Z, const char* name, const std::vector<double>& values, DataType_t type)
{
    int C = 0;
    // For single precision, each double is narrowed into a temporary float array; any other type
    // writes the doubles as RealDouble.
    if (type == RealSingle) {
        std::vector<float> f(values.begin(), values.end());
        check(cg_coord_write(fn, B, Z, RealSingle, name, f.data(), &C), "cg_coord_write");
    } else {
        check(cg_coord_write(fn, B, Z, RealDouble, name, values.data(), &C), "cg_coord_write");
    }
}

void Writer::points(int B, int Z, const std::vector<Point>& xyz, int dims)
{
    static const char* const names[3] = {"CoordinateX", "CoordinateY", "CoordinateZ"};
    // With dims 2, only CoordinateX and CoordinateY are written.
    for (int k = 0; k < dims; ++k) {
        std::vector<double> v;
        for (const Point& p : xyz)
            v.push_back(p[k]);
        coordinate(B, Z, names[k], v);
    }
}

int Writer::block(int B, const char* name, int ni, int nj, int nk, Point origin, Point spacing)
{
    std::vector<int> sizes = {ni, nj, nk};
    const int Z = structured(B, name, sizes);
    std::vector<Point> xyz;
    // i runs innermost, so point i,j,k lands at index i + ni*(j + nj*k), the structured vertex
    // order; with ni=4 and nj=2, vertex (1,1,0) is at index 5.
    for (int k = 0; k < nk; ++k)
        for (int j = 0; j < nj; ++j)
            for (int i = 0; i < ni; ++i)
                xyz.push_back({origin[0] + i * spacing[0], origin[1] + j * spacing[1], origin[2] + k * spacing[2]});
    points(B, Z, xyz);
    return Z;
}

int Writer::section(int B, int Z, const char* name, ElementType_t type, int start, int end,
                    const std::vector<cgsize_t>& data, int nbndry)
{
    int S = 0;
    // start and end are inclusive element numbers; data must hold the nodes of each of the
    // end-start+1 elements.
    check(cg_section_write(fn, B, Z, name, type, start, end, nbndry, data.data(), &S), "cg_section_write");
    return S;
}

int Writer::polySection(int B, int Z, const char* name, ElementType_t type, int start,
                        const std::vector<std::vector<cgsize_t>>& elements, int nbndry)
{
    // Offsets begin at 0 and get the running total after each element, e.g. elements
    // {{a,b,c},{d,e}} give 5 data values and offsets {0,3,5}.
    std::vector<cgsize_t> data, offsets = {0};
    for (const auto& e : elements) {
        data.insert(data.end(), e.begin(), e.end());
        offsets.push_back(static_cast<cgsize_t>(data.size()));
    }
    int S = 0;
    // The last element number is start plus count minus one: two elements from start 7 end at 8.
    check(cg_poly_section_write(fn, B, Z, name, type, start, start + static_cast<int>(elements.size()) - 1, nbndry,
                                data.data(), offsets.data(), &S),
          "cg_poly_section_write");
    return S;
}

int Writer::oneToOne(int B, int Z, const char* name, const char* donor, const std::vector<cgsize_t>& range,
                     const std::vector<cgsize_t>& donorRange, const std::vector<int>& transform)
{
    int I = 0;
    check(cg_1to1_write(fn, B, Z, name, donor, range.data(), donorRange.data(), transform.data(), &I),
          "cg_1to1_write");
    return I;
}

void Writer::periodic1to1(int B, int Z, int I, Point centre, Point angle, Point translation)
{
    // cg_1to1_periodic_write takes float arrays, so centre, angle and translation are narrowed.
    const float c[3] = {float(centre[0]), float(centre[1]), float(centre[2])};
    const float a[3] = {float(angle[0]), float(angle[1]), float(angle[2])};
    const float t[3] = {float(translation[0]), float(translation[1]), float(translation[2])};
    check(cg_1to1_periodic_write(fn, B, Z, I, c, a, t), "cg_1to1_periodic_write");
}

int Writer::abutting(int B, int Z, const char* name, const char* donor, PointSetType_t type,
                     const std::vector<cgsize_t>& points, PointSetType_t donorType,
                     const std::vector<cgsize_t>& donorPoints)
{
    // Both zones of the same index dimension; a range is two points.
    int dim = 1;
    // The return code is not checked; if the call fails, dim stays 1 and every value counts as a
    // point. With index dimension 3, six values make two points.
    cg_index_dim(fn, B, Z, &dim);
    int I = 0;
    // The location (Vertex), the connection type, a structured donor and integer donor data are
    // fixed here; only the point sets vary.
    check(cg_conn_write(fn, B, Z, name, Vertex, Abutting1to1, type, static_cast<cgsize_t>(points.size() / dim),
                        points.data(), donor, Structured, donorType, Integer,
                        static_cast<cgsize_t>(donorPoints.size() / dim), donorPoints.data(), &I),
          "cg_conn_write");
    return I;
}

int Writer::hole(int B, int Z, const char* name, GridLocation_t location, PointSetType_t type, int nptsets,
                 const std::vector<cgsize_t>& points)
{
    int dim = 1;
    // The point count is the number of values divided by the zone's index dimension, as in
    // abutting.
    cg_index_dim(fn, B, Z, &dim);
    int I = 0;
    check(cg_hole_write(fn, B, Z, name, location, type, nptsets, static_cast<cgsize_t>(points.size() / dim),
                        points.data(), &I),
          "cg_hole_write");
    return I;
}

int Writer::solution(int B, int Z, const char* name, GridLocation_t location, const std::vector<int>& rind)
{
    int S = 0;
    check(cg_sol_write(fn, B, Z, name, location, &S), "cg_sol_write");
    if (!rind.empty()) {
        // cg_goto moves the library's current node to the new FlowSolution node, and cg_rind_write
        // writes under that node.
        check(cg_goto(fn, B, "Zone_t", Z, "FlowSolution_t", S, "end"), "cg_goto");
        std::vector<int> planes(rind);
        check(cg_rind_write(planes.data()), "cg_rind_write");
    }
    return S;
}

void Writer::field(int B, int Z, int S, const char* name, const std::vector<double>& values)
{
    int F = 0;
    // Values are always written as doubles; their count must match the solution's location,
    // including any rind planes.
    check(cg_field_write(fn, B, Z, S, RealDouble, name, values.data(), &F), "cg_field_write");
}

void Writer::baseSteps(int B, const std::vector<float>& times)
{
    check(cg_biter_write(fn, B, "BaseIterativeData", static_cast<int>(times.size())), "cg_biter_write");
    // The goto to the new BaseIterativeData node makes cg_array_write put TimeValues there, one
    // float per step.
    check(cg_goto(fn, B, "BaseIterativeData_t", 1, "end"), "cg_goto");
    cgsize_t n = static_cast<cgsize_t>(times.size());
    check(cg_array_write("TimeValues", RealSingle, 1, &n, times.data()), "cg_array_write");
}

void Writer::zoneSteps(int B, int Z, const std::vector<std::string>& solutions, const std::vector<std::string>& grids)
{
    check(cg_ziter_write(fn, B, Z, "ZoneIterativeData"), "cg_ziter_write");
    auto write = [&](const char* name, const std::vector<std::string>& columns) {
        if (columns.empty())
            return;
        std::string text;
        for (const std::string& c : columns) {
            std::string column = c;
            // Each name is padded with spaces, or cut, to 32 characters; two names give 64
            // characters written as a 32 by 2 array.
            column.resize(32, ' ');
            text += column;
        }
        // The goto is repeated for each array because cg_array_write writes at the current node.
        check(cg_goto(fn, B, "Zone_t", Z, "ZoneIterativeData_t", 1, "end"), "cg_goto");
        cgsize_t dims[2] = {32, static_cast<cgsize_t>(columns.size())};
        check(cg_array_write(name, Character, 2, dims, text.data()), "cg_array_write");
    };
    write("FlowSolutionPointers", solutions);
    write("GridCoordinatesPointers", grids);
}

void Writer::grid(int B, int Z, const char* name, const std::vector<cgsize_t>& sizes, const std::vector<Point>& xyz)
{
    int G = 0;
    check(cg_grid_write(fn, B, Z, name, &G), "cg_grid_write");
    static const char* const names[3] = {"CoordinateX", "CoordinateY", "CoordinateZ"};
    // All three coordinates are always written; the product of sizes must equal the number of
    // points.
    for (int k = 0; k < 3; ++k) {
        std::vector<double> v;
        for (const Point& p : xyz)
            v.push_back(p[static_cast<std::size_t>(k)]);
        check(cg_goto(fn, B, "Zone_t", Z, "GridCoordinates_t", G, "end"), "cg_goto");
        check(cg_array_write(names[k], RealDouble, static_cast<int>(sizes.size()), sizes.data(), v.data()),
              "cg_array_write");
    }
}

// ---------------------------------------------------------------- the fixture

void CgnsLibFixture::SetUp()
{
    KitTest::SetUp();
    // Each test gets a folder named after the test.
    m_dir = KitTestDirectory(
        (std::string("cgns_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()).c_str());
    m_lib = vdm_CGNSVLibBegin();
    // A null library ends SetUp here, before the interface object is made.
    ASSERT_NE(m_lib, nullptr);
    m_df = vdm_DataFunBegin();
    vdm_CGNSVLibDataFun(m_lib, m_df);
}

void CgnsLibFixture::TearDown()
{
    // Frees in reverse order of SetUp: the interface object before the library it holds.
    vdm_DataFunEnd(m_df);
    vdm_CGNSVLibEnd(m_lib);
    KitTest::TearDown();
}

int CgnsLibFixture::open(const std::string& file, int options)
{
    // Any open file is closed first, and the options are set before the open that uses them.
    close();
    vdm_DataFunSetOptions(m_df, options);
    vdm_DataFunOpen(m_df, 0, file.c_str(), VDM_CGNSVLIB_TYPE);
    return vdm_DataFunError(m_df);
}

void CgnsLibFixture::close()
{
    // A nonzero opentype is taken to mean a file is open; otherwise close() does nothing, so it
    // can be called repeatedly. The error after closing is read and dropped.
    if (m_lib->opentype != 0) {
        vdm_DataFunClose(m_df);
        vdm_DataFunError(m_df);
    }
}

int CgnsLibFixture::entities(int type)
{
    // -7 stays only if the call does not set the count.
    int n = -7;
    vdm_DataFunGetNumEntities(m_df, type, &n);
    return n;
}

vis_Connect* CgnsLibFixture::connect()
{
    vis_Connect* c = nullptr;
    vdm_DataFunGetObject(m_df, &c);
    return c;
}

int CgnsLibFixture::numDatasets()
{
    int n = 0;
    vdm_DataFunGetNumDatasets(m_df, &n);
    return n;
}

std::vector<std::string> CgnsLibFixture::datasetNames()
{
    std::vector<std::string> names;
    // numDatasets() is called again on each pass; the zeroed buffer keeps the name terminated.
    for (int i = 0; i < numDatasets(); ++i) {
        char name[256] = {};
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(m_df, i, name, &length, &rows, &columns, &type);
        names.push_back(name);
    }
    return names;
}

int CgnsLibFixture::datasetIndex(const std::string& wanted)
{
    const std::vector<std::string> names = datasetNames();
    // Returns the first matching index, or -1 when no dataset has that name; each call lists all
    // the names again.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted)
            return static_cast<int>(i);
    return -1;
}

std::vector<int> CgnsLibFixture::elemNodes(int e)
{
    int n = 0;
    vis_ConnectNumElemNode(connect(), e, &n);
    // A negative count is clamped to 0 before the buffer is sized.
    std::vector<int> nodes(static_cast<std::size_t>(n > 0 ? n : 0));
    vis_ConnectElemNode(connect(), e, &n, nodes.data());
    return nodes;
}

std::vector<int> CgnsLibFixture::topology(int e)
{
    int shape = 0, maxi = 0, maxj = 0, maxk = 0;
    vis_ConnectTopology(connect(), e, &shape, &maxi, &maxj, &maxk);
    return {shape, maxi, maxj, maxk};
}

int CgnsLibFixture::elemAssoc(int type, int e)
{
    int value = 0;
    vis_ConnectElemAssoc(connect(), type, 1, &e, &value);
    return value;
}

int CgnsLibFixture::nodeAssoc(int type, int n)
{
    int value = 0;
    vis_ConnectNodeAssoc(connect(), type, 1, &n, &value);
    return value;
}

Point CgnsLibFixture::coords(int n)
{
    double x[3] = {};
    vis_ConnectCoordsdv(connect(), 1, &n, x);
    return {x[0], x[1], x[2]};
}

std::string CgnsLibFixture::partName(int part)
{
    char name[81] = {};
    vis_ConnectPartName(connect(), part, name);
    return name;
}

void CgnsLibFixture::expectLoadedModel()
{
    KitTestEndModel(KitTestLoadModel(m_df, connect()));
    expectNoReport();
}

std::vector<int> CgnsLibFixture::ints(const std::string& name)
{
    const int index = datasetIndex(name);
    // An absent dataset gives an empty vector without a test failure.
    if (index < 0)
        return {};
    char text[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    vdm_DataFunInqDataset(m_df, index, text, &length, &rows, &columns, &type);
    // The buffer is sized by the dataset's length in ints.
    std::vector<int> values(static_cast<std::size_t>(length));
    vdm_DataFunReadDataset(m_df, index, values.data());
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << name;
    return values;
}

std::vector<double> CgnsLibFixture::reals(const std::string& name, int* error)
{
    const int index = datasetIndex(name);
    if (index < 0)
        return {};
    char text[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, type = 0;
    vdm_DataFunInqDataset(m_df, index, text, &length, &rows, &columns, &type);
    std::vector<double> values(static_cast<std::size_t>(length));
    // Doubles are read directly; any other type is read as floats and widened.
    if (type == SYS_DOUBLE) {
        vdm_DataFunReadDataset(m_df, index, values.data());
    } else {
        std::vector<float> f(static_cast<std::size_t>(length));
        vdm_DataFunReadDataset(m_df, index, f.data());
        for (std::size_t i = 0; i < f.size(); ++i) {
            std::uint32_t bits;
            // memcpy reads the float's bits; a float with all 32 bits set becomes NAN, and any
            // other float is widened.
            std::memcpy(&bits, &f[i], 4);
            values[i] = bits == 0xFFFFFFFFu ? NAN : f[i];
        }
    }
    const int code = vdm_DataFunError(m_df);
    // Given an error pointer, the caller gets the code unchecked; otherwise the test expects 0.
    if (error)
        *error = code;
    else
        EXPECT_EQ(code, 0) << name;
    return values;
}

namespace {

vdm_Attribute* Attribute(vdm_DataFun* df, int index, const char* attribute)
{
    // A negative index, from an absent dataset, returns null without touching the library.
    if (index < 0)
        return nullptr;
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(df, &library);
    vdm_Dataset* ds = nullptr;
    vdm_LibraryGetDataset(library, index, &ds);
    return KitTestAttribute(ds, attribute);
}

} // namespace

std::string CgnsLibFixture::textAttribute(const std::string& dataset, const char* attribute)
{
    vdm_Attribute* a = Attribute(m_df, datasetIndex(dataset), attribute);
    if (!a)
        return "(none)";
    char name[VDM_ATTRIBUTE_NAME];
    int length = 0, type = 0;
    vdm_AttributeInq(a, name, &length, &type);
    // The buffer is one longer than the value and zero-filled, so it ends with a terminator;
    // c_str() below drops everything from the first zero.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    vdm_AttributeGetValue(a, &text[0]);
    return text.c_str();
}

float CgnsLibFixture::floatAttribute(const std::string& dataset, const char* attribute)
{
    vdm_Attribute* a = Attribute(m_df, datasetIndex(dataset), attribute);
    if (!a)
        return NAN;
    // Room for eight floats; only the first is returned.
    float value[8] = {};
    vdm_AttributeGetValue(a, value);
    return value[0];
}

int CgnsLibFixture::datasetInt(const std::string& dataset, int n)
{
    const int index = datasetIndex(dataset);
    // -7 marks an absent dataset, apart from the 0 that value starts with.
    if (index < 0)
        return -7;
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(m_df, &library);
    vdm_Dataset* ds = nullptr;
    vdm_LibraryGetDataset(library, index, &ds);
    int value = 0;
    vdm_DatasetGetInt(ds, n, &value);
    return value;
}

} // namespace cgnstest
