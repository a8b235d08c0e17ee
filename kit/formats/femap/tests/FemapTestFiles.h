#pragma once
// Neutral files for the tests, block by block, and the fixture of the FEMAP library tests:
// a library installed in an interface object and a folder of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/formats/femap/vdm_FEMAPLib.h"
#include "kit/tests/KitLibFixture.h"

namespace neutest {

// A neutral file: blocks of lines, each between its own "   -1" lines.
struct Neu
{
    std::string text;
    void block(int id, const std::vector<std::string>& lines);
    // Block 100 with a title and version ("<NULL>", "11.4" ...).
    void header(const std::string& title, const std::string& version);
    // Block 403: one line per node (id, definition and output systems, x, y, z).
    struct Node
    {
        int id;
        double x, y, z;
        int defsys = 0, outsys = 0;
    };
    void nodes(const std::vector<Node>& nodes);
    // One element record of block 404 (seven lines, then the flagged lists).
    static std::vector<std::string> element(int id, int prop, int type, int topology, const std::vector<int>& slots,
                                            const std::vector<std::vector<int>>& lists = {},
                                            double version = 8.2);
    // Block 451 record: set, vector, title, 20 component ids, entity type, direction, then
    // (id, value) data lines.
    static std::vector<std::string> vector(int set, int id, const std::string& title, const std::vector<int>& comps,
                                           int enttype, const std::vector<std::pair<int, double>>& data,
                                           int direction = 1, double version = 8.2);
    // Block 450 record: set id, title, analysis type, value.
    static std::vector<std::string> outset(int id, const std::string& title, int analysis, double value,
                                           double version = 8.2);
};

// A cube of 8 nodes (ids 11 .. 18) and one hexahedron (id 7): the smallest model.
Neu Cube();

} // namespace neutest

class FemapLibFixture : public KitLibTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    int numEntities(int type);
    vis_Connect* connect();
    std::vector<int> elemNodes(int e);
    int elemAssoc(int type, int e);
    int nodeAssoc(int type, int n);
    std::vector<double> coords(int n);
    // Result dataset names in directory order (those with a result record).
    std::vector<std::string> results();
    std::vector<float> floats(const std::string& name);
    // A float attribute of a dataset, NaN when absent.
    float real(const std::string& dataset, const std::string& name);

    vdm_FEMAPLib* m_lib = nullptr;
};
