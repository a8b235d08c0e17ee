// The OpenFOAM mesh as a kit model: cells classified from their faces, zones and parts,
// patches as face sets and boundary face elements, cell and point sets, decomposed cases
// merged at their processor boundaries, the choice of mesh directories, and the files that
// cannot be read.
#include "kit/formats/openfoam/tests/OpenFOAMLibFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"

namespace open_foam_mesh_test {

namespace {

using foamtest::BlockMesh;
using foamtest::BlockPatch;
using foamtest::Header;
using foamtest::PolyPatch;
using Faces = std::vector<std::vector<int>>;

// SetUp writes only the controlDict; each test writes its own mesh. The helpers all read the
// connect object of m_lib->current, so they query a sub-library's model when one has been entered.
class OpenFOAMMeshTest : public OpenFOAMLibFixture
{
protected:
    OpenFOAMMeshTest() : OpenFOAMLibFixture("foammesh_") {}

    void SetUp() override
    {
        OpenFOAMLibFixture::SetUp();
        ASSERT_TRUE(foamtest::WriteControlDict(m_dir));
    }

    // Writes a block mesh below m_dir, by default as the case's constant/polyMesh and in ascii.
    bool writeBlock(const BlockMesh& mesh, const std::string& relative = "constant/polyMesh", bool binary = false)
    {
        return foamtest::WriteBlockMesh(mesh, m_dir + "/" + relative, binary);
    }

    // The model of the current library, which is the top library unless a sub-library has been
    // entered.
    vis_Connect* connect() const { return m_lib->current->connect; }

    // The number of entities of a type; in these tests type 1 counts the nodes and type 4 the
    // elements.
    int count(int type) const
    {
        int n = 0;
        vis_ConnectNumber(connect(), type, &n);
        return n;
    }

    // Only the shape code is returned; the topology's three sizes are dropped.
    int shape(int element) const
    {
        int s = 0, i = 0, j = 0, k = 0;
        vis_ConnectTopology(connect(), element, &s, &i, &j, &k);
        return s;
    }

    // The node count sizes the list before ElemNode fills it.
    std::vector<int> nodes(int element) const
    {
        int n = 0;
        vis_ConnectNumElemNode(connect(), element, &n);
        std::vector<int> list(static_cast<std::size_t>(n));
        vis_ConnectElemNode(connect(), element, &n, list.data());
        return list;
    }

    // One element's value for one association type, read as a list of a single element.
    int assoc(int type, int element) const
    {
        int value = 0;
        vis_ConnectElemAssoc(connect(), type, 1, &element, &value);
        return value;
    }

    // The measure of an element from its nodes' coordinates: a solid's volume, positive when
    // its faces point outwards.
    double measure(int element) const
    {
        // The topology goes with the coordinates so that vis_ShapeMeasuredv knows the element's
        // kind and layout.
        int s = 0, i = 0, j = 0, k = 0;
        vis_ConnectTopology(connect(), element, &s, &i, &j, &k);
        const std::vector<int> list = nodes(element);
        // Coordinates are gathered in the element's node order, three per node.
        std::vector<double> xyz(3 * list.size());
        vis_ConnectCoordsdv(connect(), static_cast<int>(list.size()), list.data(), xyz.data());
        double m = 0;
        vis_ShapeMeasuredv(s, i, j, k, static_cast<int>(list.size()), list.data(), xyz.data(), &m);
        return m;
    }

    // One node's x, y and z; nodes are numbered from 1.
    std::vector<double> coords(int node) const
    {
        std::vector<double> x(3);
        vis_ConnectCoordsdv(connect(), 1, &node, x.data());
        return x;
    }

    // A set of a table by its name; null when absent.
    static vis_IdTran* setNamed(vsy_HashTable* table, const char* name)
    {
        // The whole table is walked, so if two sets share a name, the last one visited is
        // returned.
        int key = 0;
        void* value = nullptr;
        vis_IdTran* found = nullptr;
        vsy_HashTableInitIter(table);
        // Iteration stops at the first null value.
        for (vsy_HashTableNextIter(table, &key, &value); value; vsy_HashTableNextIter(table, &key, &value)) {
            char text[81];
            vis_IdTranGetName(static_cast<vis_IdTran*>(value), text);
            if (std::strcmp(text, name) == 0)
                found = static_cast<vis_IdTran*>(value);
        }
        return found;
    }

    // The set's ids in its own order, with entries numbered from 1.
    static std::vector<int> ids(vis_IdTran* set)
    {
        int n = 0;
        vis_IdTranCount(set, 0, &n);
        std::vector<int> out;
        for (int i = 1; i <= n; ++i) {
            int id = 0;
            vis_IdTranGetId(set, i, &id);
            out.push_back(id);
        }
        return out;
    }

    bool hasDataset(const char* name) const { return datasetIndex(name) >= 0; }
};

// ------------------------------------------------------------------------------------------
// Cells

TEST_F(OpenFOAMMeshTest, CellsAreClassifiedFromTheirFacesAndPointOutwards)
{
    // Cube points 0 to 3 are the bottom square and 4 to 7 the top one, in the same order.
    const std::vector<double> cube = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    const std::vector<double> tet = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    // A unit square base with its apex at height 1 gives a volume of 1/3.
    const std::vector<double> pyramid = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5, 0.5, 1};
    // Triangles 0-1-2 at z = 0 and 3-4-5 at z = 1, each of area 0.5, so the wedge's volume is 0.5.
    const std::vector<double> prism = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1};
    // A volume of -1 skips the volume check. Shape 9 goes to the cells that fit none of the fixed
    // shapes, even a hexahedron whose face is split.
    struct Case
    {
        const char* what;
        std::vector<double> points;
        Faces faces; // every face of the one cell, pointing out of it
        int shape;
        double volume;
    };
    const std::vector<Case> cases = {
        {"hexahedron", cube, {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}}, 7, 1.0},
        {"hexahedron with a face split in two", cube,
         {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6}, {1, 6, 5}}, 9, 1.0},
        {"tetrahedron", tet, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}, 4, 1.0 / 6},
        {"pyramid", pyramid, {{0, 3, 2, 1}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}}, 5, 1.0 / 3},
        {"wedge", prism, {{0, 2, 1}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {0, 3, 5, 2}}, 6, 0.5},
        // Two triangles that share a node and three quadrilaterals: no wedge.
        {"prism whose triangles share a node", prism, {{0, 2, 1}, {0, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {0, 3, 5, 2}},
         9, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing constant drops the previous case's polyMesh so that each case reads only its
        // own.
        std::filesystem::remove_all(m_dir + "/constant");
        const int nfaces = static_cast<int>(c.faces.size());
        // The one cell owns every face and there are no internal faces, so a single wall patch
        // from face 0 covers them all.
        ASSERT_TRUE(foamtest::WritePolyMesh(m_dir + "/constant/polyMesh", c.points, c.faces,
                                            std::vector<int>(c.faces.size(), 0), {}, {{"walls", "wall", 0, nfaces}},
                                            1));
        // With options 0 there are no boundary face elements, so the cell is the only element.
        vdm_OpenFOAMLibSetOptions(m_lib, 0);
        ASSERT_EQ(openCase(), 0);
        expectNoReport();
        ASSERT_EQ(count(4), 1);
        EXPECT_EQ(count(1), static_cast<int>(c.points.size() / 3));
        EXPECT_EQ(shape(1), c.shape);
        // The check is skipped for a volume of -1, where no positive volume is expected.
        if (c.volume > 0) {
            // The cell's node list in the kit's order (or its face loops) encloses it from
            // outside: a positive volume.
            EXPECT_NEAR(measure(1), c.volume, 1e-12);
        }
        if (c.shape == 9) {
            // Every face as a closed loop: its nodes and the first one again.
            int s = 0, maxi = 0, maxj = 0, maxk = 0;
            // For the face split in two, five quadrilaterals at 5 entries each and two triangles
            // at 4 give maxi 33, and maxk is 7 faces.
            vis_ConnectTopology(connect(), 1, &s, &maxi, &maxj, &maxk);
            std::size_t length = 0;
            for (const auto& face : c.faces)
                length += face.size() + 1;
            EXPECT_EQ(static_cast<std::size_t>(maxi), length);
            EXPECT_EQ(maxk, nfaces);
        }
        vdm_DataFunClose(m_df);
    }
}

TEST_F(OpenFOAMMeshTest, ABlockOfHexahedraAsciiAndBinary)
{
    BlockMesh mesh;
    // A 3 by 2 by 2 block with dx 0.5, so each cell's measure is expected to be 0.5.
    mesh.nx = 3, mesh.ny = 2, mesh.nz = 2;
    mesh.dx = 0.5;
    mesh.patches = {{"inlet", "patch", {"xmin"}}, {"outlet", "patch", {"xmax"}},
                    {"walls", "wall", {"ymin", "ymax"}}, {"sides", "symmetryPlane", {"zmin", "zmax"}}};
    mesh.build();
    // The same block is read from ascii and from binary files and must give the same model.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        std::filesystem::remove_all(m_dir + "/constant");
        ASSERT_TRUE(writeBlock(mesh, "constant/polyMesh", binary));
        // BOUNDARY adds the boundary face elements and the patch parts; the end of the test reads
        // the block again without it.
        vdm_OpenFOAMLibSetOptions(m_lib, VDM_OPENFOAMLIB_OPT_BOUNDARY);
        ASSERT_EQ(openCase(), 0);
        expectNoReport();
        ASSERT_EQ(count(1), mesh.numPoints());
        // The cells, then one boundary face element per patch face.
        const int cells = mesh.numCells();
        // Internal faces come first in an OpenFOAM mesh and only they have a neighbour, so the
        // faces past the neighbour list are the boundary faces.
        const int boundary = mesh.numFaces() - static_cast<int>(mesh.neighbour.size());
        ASSERT_EQ(count(4), cells + boundary);
        EXPECT_EQ(m_lib->numcells, cells);
        for (int c = 1; c <= cells; ++c) {
            ASSERT_EQ(shape(c), 7) << c;
            EXPECT_NEAR(measure(c), 0.5, 1e-12) << c;
            // Every cell is in part 1, the region's part.
            EXPECT_EQ(assoc(VIS_ASSOC_PART, c), 1) << c; // the region's part
        }
        // Nodes are the points in order, with their coordinates and ids.
        for (int p : {0, 7, mesh.numPoints() - 1}) {
            const std::vector<double> x = coords(p + 1);
            for (int k = 0; k < 3; ++k)
                EXPECT_DOUBLE_EQ(x[static_cast<std::size_t>(k)], mesh.points[3 * static_cast<std::size_t>(p) + k]);
        }
        // Parts: the region, then one per patch, named after them.
        char name[81];
        const char* parts[] = {"default_region", "inlet", "outlet", "walls", "sides"};
        int nparts = 0;
        vis_ConnectNumPart(connect(), &nparts);
        ASSERT_EQ(nparts, 5);
        for (int k = 1; k <= 5; ++k) {
            int id = 0;
            vis_ConnectPartIdName(connect(), k, &id, name);
            EXPECT_EQ(id, k);
            EXPECT_STREQ(name, parts[k - 1]);
        }
        // A face set per patch: (owner cell, its local face of the patch face's nodes); the
        // boundary face element has that face's nodes.
        for (std::size_t p = 0; p < mesh.patches.size(); ++p) {
            SCOPED_TRACE(mesh.patches[p].name);
            vis_IdTran* set = setNamed(m_lib->facesets, mesh.patches[p].name.c_str());
            ASSERT_NE(set, nullptr);
            vis_IdTran* elems = setNamed(m_lib->elemsets, mesh.patches[p].name.c_str());
            ASSERT_NE(elems, nullptr);
            const std::vector<int> members = ids(set);
            const std::vector<int> faceElements = ids(elems);
            ASSERT_EQ(members.size(), static_cast<std::size_t>(mesh.patchSize[p]));
            ASSERT_EQ(faceElements.size(), members.size());
            for (std::size_t k = 0; k < members.size(); ++k) {
                // A patch's faces are consecutive from its start face, so member k is face
                // patchStart + k, and its element is that face's owner plus 1.
                const int f = mesh.patchStart[p] + static_cast<int>(k);
                EXPECT_EQ(members[k], mesh.owner[static_cast<std::size_t>(f)] + 1);
                int local = 0;
                // The entity of a member is the cell's local face number, and ElemCon with type 3
                // gives that face's nodes.
                vis_IdTranGetEnt(set, static_cast<int>(k) + 1, &local);
                ASSERT_GT(local, 0);
                int n = 0;
                int faceNodes[8];
                vis_ConnectElemCon(connect(), 3, members[k], local, &n, faceNodes);
                // Faces are compared as node sets, since their start and direction may differ from
                // the file's.
                std::set<int> fileFace, cellFace(faceNodes, faceNodes + n), elementFace;
                for (int i = 0; i < 4; ++i)
                    fileFace.insert(mesh.faces[4 * static_cast<std::size_t>(f) + i] + 1);
                EXPECT_EQ(cellFace, fileFace);
                const std::vector<int> list = nodes(faceElements[k]);
                elementFace.insert(list.begin(), list.end());
                EXPECT_EQ(elementFace, fileFace);
                EXPECT_EQ(shape(faceElements[k]), 3);
                EXPECT_EQ(assoc(0, faceElements[k]), 14);
                // Part 1 is the region, so the face elements of patch p are in part p + 2.
                EXPECT_EQ(assoc(VIS_ASSOC_PART, faceElements[k]), static_cast<int>(p) + 2);
            }
        }
        // "Spec" of the face sets: walls 3, plain patches 0, others 14.
        int spec = -1;
        vis_IdTranGetSpec(setNamed(m_lib->facesets, "walls"), &spec);
        EXPECT_EQ(spec, 3);
        vis_IdTranGetSpec(setNamed(m_lib->facesets, "inlet"), &spec);
        EXPECT_EQ(spec, 0);
        vis_IdTranGetSpec(setNamed(m_lib->facesets, "sides"), &spec);
        EXPECT_EQ(spec, 14);
        EXPECT_TRUE(hasDataset("SET.ELEM.FACE.T:1"));
        EXPECT_TRUE(hasDataset("SET.ELEM.T:4"));
        EXPECT_TRUE(hasDataset("PARTID.E"));
        vdm_DataFunClose(m_df);
    }
    // Without the option there are no boundary face elements and no patch parts.
    vdm_OpenFOAMLibSetOptions(m_lib, 0);
    ASSERT_EQ(openCase(), 0);
    EXPECT_EQ(count(4), mesh.numCells());
    int nparts = 0;
    vis_ConnectNumPart(connect(), &nparts);
    EXPECT_EQ(nparts, 1);
    // The face sets are made even without the option.
    EXPECT_NE(setNamed(m_lib->facesets, "walls"), nullptr);
    vdm_DataFunClose(m_df);
}

// Lists long enough to be sized from their counts (more than a few thousand labels): every
// cell is the hexahedron of the points its faces name, and a neighbour count beyond the
// labels the file holds does not size anything.
TEST_F(OpenFOAMMeshTest, ALargeBlockIsReadWholeAsciiAndBinary)
{
    // An 18 by 16 by 15 block, whose label lists run to thousands of entries.
    BlockMesh mesh;
    mesh.nx = 18, mesh.ny = 16, mesh.nz = 15;
    mesh.build();
    // Each cell's expected nodes: every face adds its points to its owner and, when it is internal
    // (its index within the neighbour list), to its neighbour too.
    std::vector<std::set<int>> cellPoints(static_cast<std::size_t>(mesh.numCells()));
    for (int f = 0; f < mesh.numFaces(); ++f)
        for (int i = 0; i < 4; ++i) {
            const int node = mesh.faces[4 * static_cast<std::size_t>(f) + i] + 1;
            cellPoints[static_cast<std::size_t>(mesh.owner[static_cast<std::size_t>(f)])].insert(node);
            if (static_cast<std::size_t>(f) < mesh.neighbour.size())
                cellPoints[static_cast<std::size_t>(mesh.neighbour[static_cast<std::size_t>(f)])].insert(node);
        }
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        std::filesystem::remove_all(m_dir + "/constant");
        ASSERT_TRUE(writeBlock(mesh, "constant/polyMesh", binary));
        ASSERT_EQ(openCase(), 0);
        expectNoReport();
        ASSERT_EQ(count(1), mesh.numPoints());
        ASSERT_EQ(count(4), mesh.numCells());
        for (int c = 1; c <= mesh.numCells(); ++c) {
            ASSERT_EQ(shape(c), 7) << c;
            const std::vector<int> list = nodes(c);
            // Nodes are compared as sets, since the element's node order need not follow the
            // faces.
            EXPECT_EQ(std::set<int>(list.begin(), list.end()), cellPoints[static_cast<std::size_t>(c) - 1]) << c;
            EXPECT_NEAR(measure(c), 1.0, 1e-12) << c;
        }
        vdm_DataFunClose(m_df);
    }
    // An ascii list is read to its ")" whatever its count says.
    std::string neighbour = foamtest::BlockHeader("ascii", "labelList", "neighbour") + "2000000000\n(";
    // The count 2000000000 far exceeds the labels that follow, which end at the closing
    // parenthesis.
    for (int n : mesh.neighbour)
        neighbour += std::to_string(n) + "\n";
    ASSERT_TRUE(write("constant/polyMesh/neighbour", neighbour + ")\n"));
    ASSERT_EQ(openCase(), 0);
    expectNoReport();
    EXPECT_EQ(count(4), mesh.numCells());
    // The last cell is still a complete hexahedron, so no neighbour label was lost.
    EXPECT_EQ(shape(mesh.numCells()), 7);
    vdm_DataFunClose(m_df);
}

TEST_F(OpenFOAMMeshTest, AnOwnerWithoutItsNoteStillNumbersEveryCell)
{
    BlockMesh mesh;
    mesh.nx = 4;
    mesh.build();
    ASSERT_TRUE(writeBlock(mesh));
    // The note of both label files dropped.
    for (const char* file : {"owner", "neighbour"}) {
        // The first letter chooses the owner or the neighbour labels.
        const std::vector<int>& labels = file[0] == 'o' ? mesh.owner : mesh.neighbour;
        // Both files are written again with a header that carries no note.
        ASSERT_TRUE(write(std::string("constant/polyMesh/") + file,
                          foamtest::BlockHeader("ascii", "labelList", file) + foamtest::LabelList(false, labels)));
    }
    ASSERT_EQ(openCase(), 0);
    // The four cells are still numbered, from the labels alone.
    EXPECT_EQ(count(4), 4);
    vdm_DataFunClose(m_df);
}

// ------------------------------------------------------------------------------------------
// Zones and sets

TEST_F(OpenFOAMMeshTest, CellZonesArePartsAndSetFilesAreSets)
{
    BlockMesh mesh;
    mesh.nx = 4;
    mesh.build();
    ASSERT_TRUE(writeBlock(mesh));
    // solid holds cells 0 and 1 and fluid holds cell 3, as 0-based labels.
    ASSERT_TRUE(write("constant/polyMesh/cellZones",
                      Header("regIOobject", "cellZones") +
                          "2\n(\nsolid\n{\n    type cellZone;\ncellLabels List<label> 2(0 1);\n}\n"
                          "fluid\n{\n    type cellZone;\n    cellLabels List<label> 1(3);\n}\n)\n"));
    // Cell labels 3 and 1 and point label 9; skin is a face set.
    ASSERT_TRUE(write("constant/polyMesh/sets/hot", Header("cellSet", "hot") + "2\n(\n3\n1\n)\n"));
    ASSERT_TRUE(write("constant/polyMesh/sets/corner", Header("pointSet", "corner") + "1\n(\n9\n)\n"));
    ASSERT_TRUE(write("constant/polyMesh/sets/skin", Header("faceSet", "skin") + "1\n(\n9\n)\n"));
    ASSERT_EQ(openCase(), 0);
    expectNoReport();
    // Zones in name order: fluid 1, solid 2; cell 2 is in none.
    char name[81];
    int id = 0;
    vis_ConnectPartIdName(connect(), 1, &id, name);
    EXPECT_STREQ(name, "fluid");
    vis_ConnectPartIdName(connect(), 2, &id, name);
    EXPECT_STREQ(name, "solid");
    // Cells 1 and 2 (labels 0 and 1) are in solid, part 2; cell 4 is in fluid, part 1; cell 3 is
    // in part 0.
    EXPECT_EQ(assoc(VIS_ASSOC_PART, 1), 2);
    EXPECT_EQ(assoc(VIS_ASSOC_PART, 2), 2);
    EXPECT_EQ(assoc(VIS_ASSOC_PART, 3), 0);
    EXPECT_EQ(assoc(VIS_ASSOC_PART, 4), 1);
    // The sets, through the cell and point numbering.
    vis_IdTran* hot = setNamed(m_lib->elemsets, "hot");
    ASSERT_NE(hot, nullptr);
    // Labels 3 and 1 become elements 4 and 2, kept in the file's order rather than sorted.
    EXPECT_EQ(ids(hot), (std::vector<int>{4, 2}));
    vis_IdTran* corner = setNamed(m_lib->nodesets, "corner");
    ASSERT_NE(corner, nullptr);
    // Point label 9 is node 10.
    EXPECT_EQ(ids(corner), (std::vector<int>{10}));
    // A faceSet does not become an element set.
    EXPECT_EQ(setNamed(m_lib->elemsets, "skin"), nullptr);
    EXPECT_TRUE(hasDataset("SET.ELEM.T:1"));
    EXPECT_TRUE(hasDataset("SET.NODE.T:1"));
    vdm_DataFunClose(m_df);

    // A set naming a cell the mesh does not have fails the open.
    ASSERT_TRUE(write("constant/polyMesh/sets/hot", Header("cellSet", "hot") + "1\n(\n4\n)\n"));
    // Label 4 is past the four cells, whose labels run from 0 to 3.
    EXPECT_EQ(openCase(), SYS_ERROR_FORMAT);
    expectReport("vdm_OpenFOAMLibOpen", SYS_ERROR_FORMAT,
                 ("Invalid " + m_dir + "/constant/polyMesh/sets/hot file").c_str());
}

// ------------------------------------------------------------------------------------------
// Decomposed cases

// Two unit cubes side by side in processor0 and processor1, touching at x = 1; their shared
// face is the processor patch of each.
void WriteDecomposed(OpenFOAMMeshTest& test, const std::string& dir)
{
    // Processor p's cube starts at x = p. Its walls take every side but the one facing the other
    // cube, which is its processor patch.
    for (int p = 0; p < 2; ++p) {
        BlockMesh mesh;
        mesh.x0 = p;
        mesh.patches = {{"walls", "wall", {"ymin", "ymax", "zmin", "zmax", p == 0 ? "xmin" : "xmax"}},
                        {p == 0 ? "procBoundary0to1" : "procBoundary1to0", "processor", {p == 0 ? "xmax" : "xmin"}}};
        mesh.build();
        // An ASSERT that fails here returns only from this function; the test goes on and its
        // later checks fail.
        ASSERT_TRUE(foamtest::WriteBlockMesh(mesh, dir + "/processor" + std::to_string(p) + "/constant/polyMesh",
                                             false));
    }
    (void)test;
}

TEST_F(OpenFOAMMeshTest, ADecomposedCaseReadWholeMergesItsProcessorBoundaries)
{
    WriteDecomposed(*this, m_dir);
    ASSERT_EQ(openCase(), 0);
    expectNoReport();
    // Both processor directories are found.
    EXPECT_EQ(m_lib->numprocessors, 2);
    EXPECT_EQ(count(4), 2);
    EXPECT_EQ(count(1), 12); // 16 points, the 4 of the shared face once
    // Merging the shared points leaves a merge table.
    EXPECT_NE(m_lib->nodemerge, nullptr);
    EXPECT_EQ(assoc(42, 1), 1); // domain: processor + 1
    EXPECT_EQ(assoc(42, 2), 2);
    // The two cells share the four nodes of the face at x = 1.
    const std::vector<int> a = nodes(1), b = nodes(2);
    std::set<int> shared;
    for (int n : a)
        if (std::find(b.begin(), b.end(), n) != b.end())
            shared.insert(n);
    ASSERT_EQ(shared.size(), 4u);
    for (int n : shared)
        EXPECT_DOUBLE_EQ(coords(n)[0], 1.0);
    EXPECT_NEAR(measure(1), 1.0, 1e-12);
    EXPECT_NEAR(measure(2), 1.0, 1e-12);
    EXPECT_NE(setNamed(m_lib->facesets, "procBoundary0to1"), nullptr);
    vdm_DataFunClose(m_df);

    // One domain: processor 1's cell alone, nothing merged.
    ASSERT_EQ(openCase("", 2), 0);
    EXPECT_EQ(count(4), 1);
    EXPECT_EQ(count(1), 8);
    EXPECT_EQ(m_lib->nodemerge, nullptr);
    // Its first node lies at x = 1, on processor 1's side.
    EXPECT_DOUBLE_EQ(coords(1)[0], 1.0);
    vdm_DataFunClose(m_df);

    // Points further apart than the tolerance (the base, here 1, times 1e-7) stay apart.
    BlockMesh shifted;
    // The gap of 0.001 is far above the 1e-7 tolerance, so all 8 + 8 points stay apart.
    shifted.x0 = 1.001;
    shifted.patches = {{"walls", "wall", {"ymin", "ymax", "zmin", "zmax", "xmax"}},
                       {"procBoundary1to0", "processor", {"xmin"}}};
    shifted.build();
    ASSERT_TRUE(foamtest::WriteBlockMesh(shifted, m_dir + "/processor1/constant/polyMesh", false));
    ASSERT_EQ(openCase(), 0);
    EXPECT_EQ(count(1), 16);
    vdm_DataFunClose(m_df);
}

TEST_F(OpenFOAMMeshTest, ProcessorBoundariesKeptApartMakeNoFaceElements)
{
    WriteDecomposed(*this, m_dir);
    // PROCAPART keeps the processor patches apart from the other patches.
    vdm_OpenFOAMLibSetOptions(m_lib, VDM_OPENFOAMLIB_OPT_BOUNDARY | VDM_OPENFOAMLIB_OPT_PROCAPART);
    ASSERT_EQ(openCase(), 0);
    // 2 cells and the 2 x 5 wall faces; the processor patches have no elements, no part and
    // no numbered face set.
    EXPECT_EQ(count(4), 12);
    EXPECT_EQ(setNamed(m_lib->facesets, "procBoundary0to1"), nullptr);
    EXPECT_EQ(setNamed(m_lib->elemsets, "procBoundary0to1"), nullptr);
    int nparts = 0;
    vis_ConnectNumPart(connect(), &nparts);
    EXPECT_EQ(nparts, 2); // the region and the walls
    // The nodes are still merged: 12, not 16.
    EXPECT_EQ(count(1), 12);
    vdm_DataFunClose(m_df);

    // Without the option the processor patches are patches like the others.
    vdm_OpenFOAMLibSetOptions(m_lib, VDM_OPENFOAMLIB_OPT_BOUNDARY);
    ASSERT_EQ(openCase(), 0);
    // 14 counts the 2 cells and the 6 boundary faces of each cube, processor face included.
    EXPECT_EQ(count(4), 14);
    EXPECT_NE(setNamed(m_lib->elemsets, "procBoundary0to1"), nullptr);
    vdm_DataFunClose(m_df);
}

// ------------------------------------------------------------------------------------------
// Mesh directories

TEST_F(OpenFOAMMeshTest, AMultiRegionCaseWithoutRegionMeshesFallsBackToItsOwnMesh)
{
    // The region list names air and wall, but no region has a mesh yet.
    ASSERT_TRUE(write("constant/regionProperties",
                      Header("dictionary", "regionProperties") + "regions (fluid (air) solid (wall));\n"));
    // A mesh of 3 elements for the case itself.
    ASSERT_TRUE(writeMesh("constant/polyMesh", false, 3));
    ASSERT_TRUE(writeField("0/air/T"));
    ASSERT_EQ(openCase(), 0);
    // multiregion stays 0 when no region has a mesh, and the case's own 3 elements are read.
    EXPECT_EQ(count(4), 3);
    EXPECT_EQ(m_lib->multiregion, 0);
    vdm_DataFunClose(m_df);

    // With a mesh of its own, a region's mesh is read and the case's is not.
    ASSERT_TRUE(writeMesh("constant/air/polyMesh", false, 2));
    ASSERT_EQ(openCase(), 0);
    // Only air's 2 elements are read, in a part named after the region.
    EXPECT_EQ(count(4), 2);
    char name[81];
    int id = 0;
    vis_ConnectPartIdName(connect(), 1, &id, name);
    EXPECT_STREQ(name, "air");
    vdm_DataFunClose(m_df);
}

TEST_F(OpenFOAMMeshTest, ACaseWithoutAMeshHasNoModel)
{
    ASSERT_TRUE(writeField("0/p"));
    // A field without any mesh fails the open with SYS_ERROR_OPERATION and leaves the library
    // closed.
    EXPECT_EQ(openCase(), SYS_ERROR_OPERATION);
    expectReport("vdm_OpenFOAMLibOpen", SYS_ERROR_OPERATION, "No nodes or elements detected");
    EXPECT_EQ(m_lib->opentype, 0);
}

TEST_F(OpenFOAMMeshTest, MeshesOfLaterTimesAreRemeshLibrariesAndTheFirstTimesMeshIsTheModel)
{
    // The first time directory holds a complete mesh: it is the model's, not the constant one.
    ASSERT_TRUE(writeMesh("constant/polyMesh", false, 1));
    ASSERT_TRUE(writeMesh("0/polyMesh", false, 2));
    ASSERT_TRUE(writeMesh("1/polyMesh", false, 3));
    ASSERT_TRUE(writeField("1/p"));
    ASSERT_EQ(openCase(), 0);
    // meshintime is 1 when the model comes from the first time's mesh.
    EXPECT_EQ(m_lib->meshintime, 1);
    // 2 elements from 0/polyMesh, not the single one in constant.
    EXPECT_EQ(count(4), 2);
    // Only time 1's mesh makes a remesh library.
    ASSERT_EQ(m_lib->numremesh, 1);
    EXPECT_TRUE(hasDataset("REMESH.L:1"));
    vdm_DataFunClose(m_df);
}

// ------------------------------------------------------------------------------------------
// Files that cannot be read

TEST_F(OpenFOAMMeshTest, InvalidMeshFilesFailTheOpenWithTheirReason)
{
    BlockMesh mesh;
    // A 2 by 1 by 1 block: 11 faces, one internal and ten on the boundary, which is why the owner
    // cases list 11 labels.
    mesh.nx = 2;
    mesh.build();
    const std::string poly = m_dir + "/constant/polyMesh/";
    // Owner errors name the file by its full path.
    const std::string owner = "Invalid " + poly + "owner file";
    struct Case
    {
        const char* what;
        const char* file;
        std::string text;
        int code;
        std::string detail;
    };
    const std::string points = foamtest::BlockHeader("ascii", "vectorField", "points");
    const std::string faces = foamtest::BlockHeader("ascii", "faceList", "faces");
    const std::string compact = foamtest::BlockHeader("binary", "faceCompactList", "faces");
    const std::string labels = foamtest::BlockHeader("ascii", "labelList", "owner");
    const std::string neighbours = foamtest::BlockHeader("ascii", "labelList", "neighbour");
    // The cases run in order on one library, so the binary owner case must stay ahead of the
    // compact faces cases, whose binary faces set the label width. Worked limits: startFace 5 plus
    // nFaces 10 reaches 15, past the 11 faces; neighbour label 5 is cell 6, which no face owns;
    // offsets 0, 4, 8 point past the 4 labels that follow.
    const std::vector<Case> cases = {
        {"points without a list", "points", points + "12\n", SYS_ERROR_FORMAT, "Invalid points file"},
        {"a point of two coordinates", "points", points + "1\n((0 0))\n", SYS_ERROR_FORMAT, "Invalid points file"},
        {"a binary points list without a count", "points",
         foamtest::BlockHeader("binary", "vectorField", "points") + "(" + std::string(24, '\0') + ")\n",
         SYS_ERROR_FORMAT, "Invalid binary points file"},
        {"a face label beyond the points", "faces", faces + "1\n(4(0 1 2 99))\n", SYS_ERROR_FORMAT,
         "Invalid faces file"},
        {"a negative face label", "faces", faces + "1\n(4(0 1 2 -1))\n", SYS_ERROR_FORMAT, "Invalid faces file"},
        {"an owner of fewer labels than faces", "owner", labels + "2\n(0 0)\n", SYS_ERROR_FORMAT, owner},
        {"an owner label of -1", "owner", labels + "11\n(0 0 0 0 0 0 -1 1 1 1 1)\n", SYS_ERROR_FORMAT, owner},
        {"an owner that names more cells than faces could bound", "owner",
         foamtest::BlockHeader("ascii", "labelList", "owner", "nCells: 2000000000") +
             "11\n(0 0 0 0 0 0 1 1 1 1 1)\n",
         SYS_ERROR_FORMAT, owner},
        {"a neighbour without owner", "neighbour",
         foamtest::BlockHeader("ascii", "labelList", "neighbour", "nCells: 2") + "1\n(5)\n", SYS_ERROR_OPERATION,
         "Neighbor list references cell= 6 with no owner"},
        {"a neighbour list that is no list", "neighbour", neighbours + "1\n{5}\n", SYS_ERROR_FORMAT,
         "Invalid " + poly + "neighbour file"},
        {"a patch beyond the faces", "boundary",
         foamtest::BlockHeader("ascii", "polyBoundaryMesh", "boundary") +
             "1\n(\nwalls\n{\ntype wall;\nnFaces 10;\nstartFace 5;\n}\n)\n",
         SYS_ERROR_FORMAT, "Invalid boundary file"},
        {"a patch entry of two words", "boundary",
         foamtest::BlockHeader("ascii", "polyBoundaryMesh", "boundary") +
             "1\n(\nwalls\n{\ntype wall patch;\n}\n)\n",
         SYS_ERROR_FORMAT, "Invalid boundary file"},
        {"binary labels before their width is known", "owner",
         foamtest::BlockHeader("binary", "labelList", "owner") + "2\n(" + std::string(8, '\0') + ")\n",
         SYS_ERROR_VALUE, owner},
        // (Binary faces tell the library the width of labels: after the case above.)
        {"compact faces whose offsets fall", "faces",
         compact + "3\n(" + foamtest::Labels32({0, 4, 2}) + ")\n4\n(" + foamtest::Labels32({0, 1, 2, 3}) + ")\n",
         SYS_ERROR_FORMAT, "Invalid faces file"},
        {"compact faces beyond their labels", "faces",
         compact + "3\n(" + foamtest::Labels32({0, 4, 8}) + ")\n4\n(" + foamtest::Labels32({0, 1, 2, 3}) + ")\n",
         SYS_ERROR_FORMAT, "Invalid faces file"},
        {"a compact face label beyond the points", "faces",
         compact + "2\n(" + foamtest::Labels32({0, 4}) + ")\n4\n(" + foamtest::Labels32({0, 1, 2, 99}) + ")\n",
         SYS_ERROR_FORMAT, "Invalid faces file"},
        {"compact faces whose offsets the file cannot hold", "faces",
         compact + "2000000000\n(" + foamtest::Labels32({0, 4}) + ")\n4\n(" + foamtest::Labels32({0, 1, 2, 3}) +
             ")\n",
         SYS_ERROR_FORMAT, "Invalid faces file"},
        {"a negative compact face label", "faces",
         compact + "2\n(" + foamtest::Labels32({0, 4}) + ")\n4\n(" + foamtest::Labels32({0, -1, 2, 3}) + ")\n",
         SYS_ERROR_FORMAT, "Invalid faces file"},
    };
    // Each case starts from a fresh block and overwrites one file, so only that file is wrong.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_dir + "/constant");
        ASSERT_TRUE(writeBlock(mesh));
        ASSERT_TRUE(write(std::string("constant/polyMesh/") + c.file, c.text));
        EXPECT_EQ(openCase(), c.code);
        // The open reports the case's code and reason.
        expectReport("vdm_OpenFOAMLibOpen", c.code, c.detail.c_str());
        // No failed open leaves the library open.
        EXPECT_EQ(m_lib->opentype, 0);
    }
}

} // namespace

} // namespace open_foam_mesh_test
