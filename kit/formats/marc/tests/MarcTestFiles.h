#pragma once
// Marc post files for the tests, written in the three forms (formatted, binary stream,
// binary records) and both byte orders, and the fixture of the library tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/formats/marc/vdm_MarcLib.h"
#include "kit/tests/KitLibFixture.h"

struct vis_Connect;

namespace marctest {

enum class Form { Formatted, Stream, Records };

// A post file, block by block. Each call of ints, floats, chars or intsChars is one record
// (one line, or lines of six numbers, in the formatted form; one framed record in the record
// form). Characters of binary files stand one to a word, in its first byte.
struct Post
{
    struct Item
    {
        int kind; // 0 int, 1 float, 2 text
        int i;
        float f;
        std::string text;
    };
    std::vector<std::vector<Item>> records; // a block header is a record with kind 3

    void block(int number, const std::string& title = "");
    void ints(const std::vector<int>& values);
    void floats(const std::vector<float>& values);
    void chars(const std::string& text, int n);
    void intsChars(const std::vector<int>& values, const std::string& text, int n);

    // The bytes of the file in a form; swapped: the other byte order than the machine's.
    std::string bytes(Form form, bool swapped = false) const;
};

// A model header (block 50200) of these counts.
void ModelHeader(Post& p, int nodes, int elems, int nodesPerElem, int coordsPerNode, int version = 13,
                 int bodies = 0, int trans = 0, int springs = 0, int codes = 0);

// The main fixture's job: title "Block job", a model header, 4 elements (a type-7
// hexahedron, a type-0 gap, a type-250 point, a type-11 quadrilateral), 12 nodes, a node
// set and an element set, an increment header.
Post MainJob();

// The job file of a job split over `files` post files (1job.t16, 2job.t16, ... beside it): a
// title, a model header without nodes or elements (`nodesPerElem` per element) and the job
// block.
Post SplitJob(int files, int nodesPerElem);

// ---------------------------------------------------------------- jobs with results

// The model of a result job: title "Result job", a model header (12 nodes, eight point rows
// per element, the codes' count), the element post codes (block 50600, 24-character
// names "code <n>"), a type-7 hexahedron 101 on nodes 1 .. 8, with `gap` a type-0
// position 102, a type-11 quadrilateral 103 on nodes 9 .. 12, and the nodes of MainJob.
// Version 12 by default: element rows by the header's counts (a version-13 file gives them
// per element type, block 53800). `base` moves the element ids (base + 1 .. base + 3).
void ResultModel(Post& p, const std::vector<int>& codes, bool gap = false, int version = 12, int bodies = 0,
                 int base = 100);
// An increment: title block, header (new mesh 0, the increment, sub-increment, content code,
// nodal quantity count, kind) and the six time reals.
void Increment(Post& p, int inc, int subinc, int content, int nodal, int kind, const std::vector<float>& times,
               const std::string& title = "increment");
// The value a result job writes for element position e (from 1), point row r (from 0) and
// code column c (from 0) in an increment (its file number from 0).
float ElemValue(int inc, int e, int r, int c);
// Element results (block 52300): `elements` positions of eight rows of `ncodes` values,
// written as ElemValue of positions first, first + 1, ...
void ElemResults(Post& p, int inc, int elements, int ncodes, int first = 1);
// The value of a nodal quantity (by its code) at node position n (from 1), component k,
// part 0 (real) or 1 (imaginary).
float NodeValue(int inc, int code, int n, int k, int part = 0);
// A nodal block (52400): one quantity per code with `components` values per node of the
// 12 nodes, complex kind `kind` (4 and 5 write two parts).
void NodalResults(Post& p, int inc, const std::vector<int>& codes, int components, int kind = 0);
// The trilinear (dims 3) or bilinear (dims 2) field through values at the Gauss points
// (+-1/sqrt(3), first coordinate fastest) at node n of a linear hexahedron (quadrilateral)
// in the kit's node order: the weight of point p is the product over the directions of
// (1 + sqrt(3) s(n) s(p)) / 2, s the signs of the node and the point.
double GaussExtrapolated(int dims, int n, const std::vector<double>& points);
// The standard result job: codes 11 .. 17, two increments (0/0 at time 0.5 and 1/0 at time
// 1.5, content 101) each with element results and the nodal codes 1 and 2 (3 components).
Post ResultJob();

} // namespace marctest

class MarcLibFixture : public KitLibTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the bytes as `name` in the test's folder and opens it (closing what is open):
    // the library's error.
    int open(const std::string& bytes, const std::string& name = "job.t16");

    int entities(int type);
    vis_Connect* connect();
    std::string datasetName(int index);
    std::vector<int> elemNodes(int e);
    std::vector<int> topology(int e);
    int elemAssoc(int type, int e);
    int nodeAssoc(int type, int n);
    std::vector<double> coords(int n);
    // The library manager loads the open library's model: the same nodes and elements.
    void expectLoadedModel();

    vdm_MarcLib* m_lib = nullptr;
};
