#pragma once
// CGNS files for the tests, written through the CGNS library itself, and the fixture of the
// library tests: a CGNS library installed in an interface object and a folder of the test's
// own.
#include <gtest/gtest.h>

#include <cgnslib.h>

#include <array>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/cgns/vdm_CGNSVLib.h"
#include "kit/tests/KitTestSupport.h"

struct vis_Connect;

namespace cgnstest {

using Point = std::array<double, 3>;

// A CGNS file being written; every call that the CGNS library refuses fails the test. The
// file is closed by close() or the destructor.
class Writer
{
public:
    explicit Writer(const std::string& path, int fileType = CG_FILE_ADF);
    ~Writer();
    void close();

    int base(const char* name, int cellDim = 3, int physDim = 3);
    // A structured zone of the vertex sizes given (one per index dimension), cells one fewer in
    // every direction, or with the cell sizes given.
    int structured(int B, const char* name, const std::vector<int>& vertices, std::vector<int> cells = {});
    int unstructured(int B, const char* name, int vertices, int cells);
    // One coordinate array of a zone (values in the zone's vertex order).
    void coordinate(int B, int Z, const char* name, const std::vector<double>& values,
                    DataType_t type = RealDouble);
    // CoordinateX, Y and Z of the points (the first two only when dims is 2).
    void points(int B, int Z, const std::vector<Point>& xyz, int dims = 3);
    // A structured block of vertices origin + (i dx, j dy, k dz), i fastest.
    int block(int B, const char* name, int ni, int nj, int nk, Point origin, Point spacing = {1, 1, 1});
    int section(int B, int Z, const char* name, ElementType_t type, int start, int end,
                const std::vector<cgsize_t>& data, int nbndry = 0);
    // MIXED, NGON_n and NFACE_n: each element's values one after the other, its start given by
    // the counts (values per element).
    int polySection(int B, int Z, const char* name, ElementType_t type, int start,
                    const std::vector<std::vector<cgsize_t>>& elements, int nbndry = 0);
    int oneToOne(int B, int Z, const char* name, const char* donor, const std::vector<cgsize_t>& range,
                 const std::vector<cgsize_t>& donorRange, const std::vector<int>& transform);
    void periodic1to1(int B, int Z, int I, Point centre, Point angle, Point translation);
    int abutting(int B, int Z, const char* name, const char* donor, PointSetType_t type,
                 const std::vector<cgsize_t>& points, PointSetType_t donorType,
                 const std::vector<cgsize_t>& donorPoints);
    int hole(int B, int Z, const char* name, GridLocation_t location, PointSetType_t type, int nptsets,
             const std::vector<cgsize_t>& points);

    // A flow solution at the location with rind planes (two per index direction, low first);
    // fields of the solution then hold the zone's values and the rind planes' (zone order).
    int solution(int B, int Z, const char* name, GridLocation_t location = Vertex, const std::vector<int>& rind = {});
    void field(int B, int Z, int S, const char* name, const std::vector<double>& values);
    // Iteration data of a base: TimeValues of the steps.
    void baseSteps(int B, const std::vector<float>& times);
    // Iteration data of a zone: the step's FlowSolutionPointers and GridCoordinatesPointers
    // (an empty list for none).
    void zoneSteps(int B, int Z, const std::vector<std::string>& solutions, const std::vector<std::string>& grids);
    // A further coordinates node of a zone (moving grids): CoordinateX, Y and Z of the points,
    // arrays of the zone's vertex sizes.
    void grid(int B, int Z, const char* name, const std::vector<cgsize_t>& sizes, const std::vector<Point>& xyz);

    int fn = 0;

private:
    void check(int rc, const char* what);
};

// While it lives, the library opens node trees in this process instead of a child process of
// their own: for the tests that open a file once per allocation they fail, which test the
// library's failure paths, not the child.
struct OpenInProcess
{
    OpenInProcess();
    ~OpenInProcess();
    int before;
};

// The fixture: the library in an interface object, a folder of the test's own.
class CgnsLibFixture : public KitTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& name) const { return m_dir + "/" + name; }
    // Opens the file (closing what is open) with the options; the library's error.
    int open(const std::string& file, int options = 0);
    void close();

    int entities(int type);
    vis_Connect* connect();
    int numDatasets();
    int datasetIndex(const std::string& name);
    std::vector<std::string> datasetNames();
    std::vector<int> elemNodes(int e);
    std::vector<int> topology(int e);
    int elemAssoc(int type, int e);
    int nodeAssoc(int type, int n);
    Point coords(int n);
    std::string partName(int part);
    // The library manager loads the open library's model: the same nodes and elements.
    void expectLoadedModel();
    // The values of a dataset of ints of the current library.
    std::vector<int> ints(const std::string& name);
    // The values of a dataset of floats or doubles, widened; the library's error in *error.
    std::vector<double> reals(const std::string& name, int* error = nullptr);
    // A dataset's text attribute ("(none)" without it), its first float value (NaN without it)
    // and its integer n.
    std::string textAttribute(const std::string& dataset, const char* attribute);
    float floatAttribute(const std::string& dataset, const char* attribute);
    int datasetInt(const std::string& dataset, int n);

    std::string m_dir;
    vdm_CGNSVLib* m_lib = nullptr;
    vdm_DataFun* m_df = nullptr;
};

} // namespace cgnstest
