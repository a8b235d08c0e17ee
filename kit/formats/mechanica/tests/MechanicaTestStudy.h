#pragma once
// Writes small Mechanica design studies for the tests: a study folder with its report and
// p-element file, an analysis folder with the h-node file, the optional model data and
// result files. Elements are written by their kit node grid: the sub-cell lines of the
// h-node file (the h-elements: ids from 1, the cell's element code, its corner nodes) are
// made from the grid's cells, so that the library must gather the same grid back.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/tests/KitLibFixture.h"

namespace mectest {

// Little-endian 4-byte words (swapped when asked), floats as their bits.
struct Words
{
    bool swap = false;
    std::string bytes;
    void I(int v);
    void F(float v);
    void L(std::int64_t v); // an 8-byte integer
    void Text(const std::string& text, int words); // blank padded
    void At(int word, int v); // overwrites the word
};

// An h-node: its class number (flag) and the p-nodes it belongs to (id1, id2, then more).
struct Node
{
    int id;
    float x, y, z;
    int flag = 0, id1 = 0, id2 = 0;
    std::array<int, 6> more{};
};

struct Element
{
    int id;
    int type;          // 0 .. 12
    int material = 1;
    int property = 2;
    std::vector<int> nodes; // node ids in the kit's order for the study's order
    std::vector<int> corners; // the p-node ids of the p-element record (empty: 1 .. 8)
};

// The element code of an h-element line for a sub-cell of the shape (9 for wedges, which
// have none).
int CellCode(int shape);

// The kit grid place (i, j, k) of every node of the shape at order q, in the kit's node
// order, from the shape's natural coordinates.
std::vector<std::array<int, 3>> GridPlaces(int shape, int q);
// The kit shape of an element type (the library's table).
int ShapeOfType(int type);

struct Study
{
    std::string root;              // folder holding the study folder
    std::string study = "bracket";
    std::string analysis = "static1";

    // Report.
    std::string language = "en";  // "en", "fr", "ja"
    std::string version = "Version M-030";
    std::string modelType = "Three Dimensional"; // English and French: the text at its column
    std::string japaneseModelType;               // Shift-JIS line text for "ja"
    std::vector<std::string> analysisLines = {"Static Analysis \"static1\":", ""};
    bool completed = true;

    // Model files.
    int pnuFormat = 1;  // 1 "p-nodes", 2 "p-neutral", 0 binary
    int pnuValues = 13; // values of an element record: 10 below version 8
    bool binaryNeu = false;
    bool swap = false;  // binary files in the other byte order
    int order = 3;
    std::vector<Node> nodes;
    std::vector<Element> elements;
    std::string ter;    // model data text ("" none)

    std::string studyDir() const { return root + "/" + study; }
    std::string analysisDir() const { return studyDir() + "/" + analysis; }
    std::string neuPath() const { return analysisDir() + "/" + study + ".neu"; }

    // Adds one element of the type with a grid of nodes at its natural coordinates (ids
    // from firstNode on, in the kit's order); flags the element's first (order - 2)
    // nodes as one p-node run when the order is above 3.
    void addElement(int id, int type, int firstNode, float offset = 0);

    // Makes the corner nodes of every element its p-nodes: the p-element record names
    // them, every other node gets them as its p-nodes (those of the edge, face or interior
    // it lies in) and their count as its class number; corners keep class 0.
    void assignPNodes();

    void write() const;
    std::string report() const;
    std::string pnu() const;
    std::string neu() const;

    // A result file of the analysis (relative name, e.g. "bracket.d01" or
    // "step0001/bracket.d01").
    void result(const std::string& relative, const std::string& bytes) const;

    // Text and binary node files: a state value in the header, (id, values) per node.
    std::string nodeText(const std::string& keyword, float statevalue,
                         const std::vector<std::pair<int, std::vector<float>>>& records) const;
    std::string nodeBinary(const std::string& keyword, int titleWord, int dataWord, int valueWord, float statevalue,
                           const std::string& title,
                           const std::vector<std::pair<int, std::vector<float>>>& records) const;
};

} // namespace mectest

struct vdm_RASLib;

// The library in an interface object, a study in a folder of the test's own.
class MechanicaLibFixture : public KitLibTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A study in the test's folder with one hexahedron of order 3 (27 nodes, ids 1 ..)
    // unless the test changes it.
    mectest::Study study();
    // Writes the study and opens its ".neu": the library's error code.
    int openStudy(const mectest::Study& s, int options = 0);
    std::vector<std::string> names();
    // Runs every row: exactly its report, and its code from the interface's error slot.
    void expectSlotFailures(const std::vector<KitFailure>& failures);
    // The node ids of element k (from 1) in the connectivity's order.
    std::vector<int> elemNodeIds(int k);

    vdm_RASLib* m_lib = nullptr;
};
