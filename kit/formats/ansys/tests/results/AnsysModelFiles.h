#pragma once
// ANSYS result files with a model, written for the tests: the file header, the results
// header, the DOF reference record, the node and element number tables, the set table, the
// geometry header and its tables (element types, real constants, coordinate systems, node
// locations, element descriptions, components, sections, materials), laid out as the
// release that the file names writes them (32-bit absolute positions up to release 8.5,
// 64-bit table positions with entries relative to them later; releases from 21.1 may keep
// the numbers in use of a table beside their positions).
//
//   anstest::ModelFile m;                      // release 19.2
//   m.type(1, 185);                            // reference 1: SOLID185, 8 node words
//   m.node(1, 0, 0, 0); ...
//   m.element(1, {1, 2, 3, 4, 5, 6, 7, 8});    // element 1 of type 1
//   anstest::WriteFile(path, m.build());
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kit/formats/ansys/tests/results/AnsysTestFiles.h"

namespace anstest {

struct ModelNode
{
    int number;
    double x, y, z;
    double angles[3];
};

struct ModelType
{
    int ref;
    int routine;
    std::vector<int> keyopts; // KEYOPT(1) .. KEYOPT(12)
    int nodewords;            // word 60
    int word62;
    int word93;
    int word33 = 0;           // the DOF bits
};

struct ModelElement
{
    int number;
    int type;     // reference number
    int material;
    int real;
    int section;
    int system;
    int shape;    // coded shape (word 7)
    std::vector<int> nodes;
};

struct ModelSystem
{
    int number;
    int type; // 0 .. 3
    double origin[3];
    double cosines[9];
};

struct ModelComponent
{
    bool nodes;
    std::string name;
    std::vector<int> members;
};

struct ModelLayer
{
    double thickness;
    int material;
    double angle;
    int points;
};

struct ModelSection
{
    int id;
    int type; // 2 shells
    double thickness;
    std::vector<ModelLayer> layers;
    int claimedLayers = -1; // the layer count word, when it is to differ from the layers written
};

// The records of one element in a result set: the doubles of each slot's record (a positive
// pointer), the pointer word of slots that have none (negative values), and a pointer table
// longer or shorter than the slots give.
struct ModelElemRecords
{
    std::map<int, std::vector<double>> records;
    std::map<int, int> pointers;
};

// One result set: its solution header words, the state value and the records it holds
// (absent when empty).
struct ModelSet
{
    int step = 1;
    int complexKey = 0;   // word 18: 0 real, 1 imaginary part
    int extrapolate = 1;  // word 15: 0 gives integration-point results (EIP)
    int harmonic = 0;     // word 16
    int principal = 0;    // word 125
    int skip = 0;         // word 147
    int extraDofs = 0;    // word 97
    int dofCount = 0;     // word 19 (0: the model's DOFs)
    double value = 0.0;   // the state value
    std::string title, subtitle;
    std::vector<double> solution;   // DOF count x nodes, or a part with its node list
    std::vector<int> solutionNodes; // the listed nodes of a part (solution node numbers)
    std::vector<double> velocity, acceleration;
    std::vector<std::int64_t> reactionIndex; // DOF indices; the values
    std::vector<double> reactions;
    int reactionCount = -1; // word 7 (-1: the index's size)
    struct Entry
    {
        int node; // node number
        int code; // DOF code
        double value;
    };
    std::vector<Entry> constraints, forces;
    bool separateCodes = true;        // the entry lists hold separate DOF codes
    bool boundary = false;            // a boundary-condition header even without entries
    std::vector<std::string> dofLabels; // the DOF-label record (at most 32)
    std::map<int, ModelElemRecords> elements; // by element position in the model, from 0
    bool elementIndex = false;        // an element solution index even without records
};

class ModelFile
{
public:
    // The release as its text ("19.2"); releases after 8.5 lay out 64-bit table positions.
    explicit ModelFile(const std::string& release = "19.2");

    // nodewords -1: the type table's node count of the routine.
    ModelFile& type(int ref, int routine, std::vector<int> keyopts = {}, int nodewords = -1);
    ModelFile& node(int number, double x, double y, double z, double a1 = 0, double a2 = 0, double a3 = 0);
    // An element of type reference `type` (its number the next one when 0).
    ModelFile& element(int type, std::vector<int> nodes, int number = 0);
    ModelElement& last() { return m_elements.back(); }
    ModelType& lastType() { return m_types.back(); }
    ModelFile& system(int number, int type, const double origin[3], const double cosines[9]);
    ModelFile& real(int number, std::vector<double> values);
    ModelFile& component(bool nodes, const std::string& name, std::vector<int> members);
    ModelFile& section(const ModelSection& section);
    // Material m's entries k = 1 .. 13 (an entry absent from the map is absent).
    ModelFile& material(int number, std::map<int, double> entries);

    std::string title = "A test model";
    int analysis = 0;
    int units = -1;       // results header word 19 (-1 none)
    int sectors = 1;      // cyclic sectors (word 20) and the cyclic system (word 21)
    int cyclicSystem = 0;
    int cyclicWords[2] = {0, 0}; // results header words 54 and 56
    std::vector<int> dofs = {1, 2, 3};
    bool noGeometry = false;    // results header word 15 = 0
    int geometryWords = 80;     // words of the geometry header (20: the release-8.1 layout)
    bool numbersInUse = false;  // tables as a record of the numbers in use and one of positions
    int materialIndexExtra = 0; // words added to the material index (a length the reader refuses)
    int sectionIndexExtra = 0;  // entries beyond the section count in the section index
    int componentSize = 0;      // geometry word 49 (0: the largest component record - 1)
    std::vector<int> nodeTable; // the solution's node numbers (default: the nodes' numbers)
    std::vector<ModelSet> sets; // the result sets, written after the model in this order
    int complexFlag = 0;        // results header word 32
    int reducedStress = 0;      // results header word 39 bit 0x4000000
    // The positions of what build() wrote: per set its position and the positions of its
    // records by name ("set", "solution", "reactions", "boundary", "index", "element e",
    // "element e slot k").
    mutable std::vector<std::map<std::string, std::int64_t>> written;

    std::string build() const;
    // The positions of a model's elements: number of the element at a position from 0.
    int elementCount() const { return static_cast<int>(m_elements.size()); }

private:
    void writeSets(RecordFile& f, int release10, std::int64_t setTable, int maxsets) const;

    std::string m_release;
    std::vector<ModelType> m_types;
    std::vector<ModelNode> m_nodes;
    std::vector<ModelElement> m_elements;
    std::vector<ModelSystem> m_systems;
    std::map<int, std::vector<double>> m_reals;
    std::vector<ModelComponent> m_components;
    std::vector<ModelSection> m_sections;
    std::map<int, std::map<int, double>> m_materials;
};

// The independent readers of the tests: the data words of the record at a word position of
// a file's bytes (little-endian, word-count framing), plain, or expanded from the bitmap
// sparse form of doubles (the form of the node records of recent releases).
std::vector<std::int32_t> RecordInts(const std::string& bytes, std::int64_t position);
std::vector<double> RecordDoubles(const std::string& bytes, std::int64_t position);

} // namespace anstest
