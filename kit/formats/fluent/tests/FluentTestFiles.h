#pragma once
// Fluent files for the tests, written section by section in text or binary (either byte
// order), a few small models in them, and the fixture of the library tests: a library
// installed in an interface object and a folder of the test's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/fluent/vdm_FLUENTLib.h"
#include "kit/tests/KitLibFixture.h"

struct vis_Connect;
struct vis_IdTran;

namespace fluenttest {

// How a section's body is written: text, or binary with 4-byte (index 2000 + kind) or
// 8-byte reals (3000 + kind).
enum Encoding { Text = 0, Single = 2, Double = 3 };

struct Face
{
    std::vector<int> nodes; // the right-hand normal (in 2-D: the left side) towards c0
    int c0 = 0;
    int c1 = 0;
};

// A Fluent file.
struct Case
{
    std::string bytes;
    bool bigEndian = false; // binary values written big-endian

    void raw(const std::string& text);
    void comment(const std::string& text);
    // (4 (60 b ...)): b 1 for a big-endian file, as this library reads it on a little-endian
    // host.
    void machine();
    void dimension(int d);
    // Zone 0 of the node (10), cell (12) or face (13) sections.
    void declare(int kind, int count);
    void nodes(int zone, int first, int dim, const std::vector<double>& xyz, Encoding e);
    // A homogeneous zone (celltype > 0), or a mixed one (celltype 0) with a type per cell.
    void cells(int zone, int first, int last, int type, int celltype, Encoding e, const std::vector<int>& mixed = {});
    // Face type 0 (mixed) or 5 (polygonal) writes each face's node count; any other type is
    // the node count of every face.
    void faces(int zone, int first, int bctype, int facetype, const std::vector<Face>& list, Encoding e);
    // (39 (id type name flag)(conditions)); (45 (id type name)()).
    void zone(int id, const std::string& type, const std::string& name, const std::string& conditions = "",
              int flag = 1);
    void zone45(int id, const std::string& type, const std::string& name);
    // A data-field section (300 in text, 2300 or 3300 in binary): the decimal header (field,
    // zone, size, time levels, phase, first, last) and the values in the order given.
    void data(int field, int zone, int size, int first, int last, const std::vector<double>& values, Encoding e,
              int phase = 1);
    // The variables section with the time step and flow time.
    void variables(int timestep, double flowtime);

    void word(std::int32_t v);
    void real(double v, Encoding e);
};

// A block of nx x ny x nz hexahedral cells of unit size: nodes 1.. along x, then y, then z;
// cells likewise; the interior faces (c0 the cell above along the face's axis) and the
// boundary faces (normals into their cells).
struct Block
{
    int nx = 1, ny = 1, nz = 1;
    int node(int i, int j, int k) const { return 1 + i + (nx + 1) * (j + (ny + 1) * k); }
    int cell(int i, int j, int k) const { return 1 + i + nx * (j + ny * k); }
    int nodes() const { return (nx + 1) * (ny + 1) * (nz + 1); }
    int cells() const { return nx * ny * nz; }
    std::vector<double> xyz() const;
    void faces(std::vector<Face>& interior, std::vector<Face>& boundary) const;
};

// A whole case of a block: machine, dimension, declarations, one fluid cell zone 1 of the
// cell type (4; 0 mixed with the types), interior faces zone 2, wall faces zone 3, nodes.
Case BlockCase(const Block& b, Encoding e, int celltype = 4, const std::vector<int>& mixed = {});

// The two quadrilaterals of a 2-D case in text: nodes 1 (0,0) 2 (1,0) 3 (2,0) 4 (0,1) 5 (1,1)
// 6 (2,1); cells 1 (left) and 2 (right) in fluid zone 3; the interior edge 2-5 in zone 4;
// walls (bottom and top) zone 5, velocity-inlet (left) zone 6, pressure-outlet (right) zone 7.
// The cell type is 3, or mixed (0) with the types; the outlet zone's id and type may change;
// binary values may be written big-endian.
Case QuadCase(Encoding e, int celltype = 3, const std::vector<int>& mixed = {}, int outletZone = 7,
              int outletType = 5, bool bigEndian = false);

// A library of its own opens the file with the options, takes the data file appended (when
// one is named), reads every dataset and ends; what fails is left to its reports.
void ReadEverything(const std::string& file, int options, const std::string& data = "");

} // namespace fluenttest

class FluentLibFixture : public KitLibTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens a file (closing what is open first): the shared fixture's open, whose file is
    // "model.cas" unless named.
    int open(const std::string& bytes, int options = 0, const std::string& name = "");
    int openPath(const std::string& path, int options = 0);
    std::string path(const std::string& name) const;

    int entities(int type);
    vis_Connect* connect();
    std::vector<int> elemNodes(int e);
    std::vector<int> topology(int e);
    int elemAssoc(int type, int e);
    // Members of a set of the library (element sets, or face sets as element, face pairs).
    std::vector<int> set(bool faces, int zone, std::string* name = nullptr);
    // The signed measure of an element from its nodes (area of a 2-D element, volume of a
    // solid).
    double measure(int e);

    vdm_FLUENTLib* m_lib = nullptr;
};
