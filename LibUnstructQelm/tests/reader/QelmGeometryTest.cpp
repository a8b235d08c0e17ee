// Geometry and element sets of a reopened Qelm file: files are written block by block
// through the container, reopened through the data interface and asked for the parts of a
// geometry and for sets, as the grid database asks.
#include "LibUnstructQelm/tests/reader/QelmReaderFixture.h"

namespace qelm_geometry_test {

using namespace qelm_reader_test;

namespace {
using QelmGeometryTest = QelmReaderFixture;
} // namespace

// A part keeps only the nodes it uses: in node-block order alone, by first use when two
// parts share their node block.
TEST_F(QelmGeometryTest, UsedNodesRenumberedPartLocal)
{
    // Each row writes and reopens its own file; shared adds a second part over the same node block
    // 10, and sources and connectivity are what the triangle part is expected to keep.
    struct Row
    {
        bool shared;
        std::vector<int> sources;
        std::vector<int> connectivity;
    };
    // Worked case for the triangle {7, 3, 5}. Alone, its used nodes in block order are {3, 5, 7},
    // so 7, 3 and 5 become local 2, 0 and 1. Shared, the nodes keep their first-use order {7, 3,
    // 5} and the connectivity reads {0, 1, 2}.
    const Row rows[] = {{false, {3, 5, 7}, {2, 0, 1}}, {true, {7, 3, 5}, {0, 1, 2}}};
    for (const Row& row : rows) {
        Open([&](QelmDatabase& db) {
            // Ten nodes addressed by index, not by id; the coordinate checks below expect x to
            // equal a node's source index and z to be three times it.
            PutNodes(db, 10, 10, false);
            // The triangle uses nodes 7, 3 and 5 out of order, so the renumbering shows in both
            // the source list and the connectivity.
            PutElements(db, 20, 10, false, {{WQFEM_ELEM_TRIANGLE, 1, Ints({7, 3, 5}), WqIntArray(), WqIntArray()}});
            PutElements(db, 21, 10, false, {{WQFEM_ELEM_BEAM, 1, Ints({0, 9}), WqIntArray(), WqIntArray()}});
            // Part id -1 leaves the part without a stored id; beam block 21 joins the geometry
            // only in the shared row, under part id 5.
            std::vector<QelmBlockRef> refs{Ref(-1, 20)};
            if (row.shared)
                refs.push_back(Ref(5, 21));
            PutGeometry(db, {refs});
        });
        GeometryHolder h;
        // State 1 is read into the holder, and every later check on it is skipped when this read
        // fails.
        ASSERT_TRUE(Geometry(1, h.g));
        EXPECT_EQ(h.g->GetId(), 7);
        ASSERT_EQ(h.g->GetNumParts(), row.shared ? 2 : 1);
        WqDataFEMPart* p = h.g->GetPart(0);
        EXPECT_EQ(p->GetId(), 1);  // no id stored: position + 1
        // Slot 0 of the source references names the element block and slot 2 the node block it
        // draws from.
        EXPECT_EQ(p->GetSourceReference(0), 20);
        EXPECT_EQ(p->GetSourceReference(2), 10);
        ASSERT_EQ(p->GetNumNodes(), 3);
        // The source indices point back into node block 10, so they give the order in which kept
        // nodes are stored.
        EXPECT_EQ(Vec(*p->GetNodes()->GetSourceIndices()), row.sources);
        EXPECT_EQ(Vec(p->GetElements()->GetNodeIndices()), row.connectivity);
        // First kept node: for the lone triangle that is node 3 (x 3, z 9), for the shared case
        // node 7 (x 7, z 21).
        const WqVector c = (*p->GetNodes()->GetCoordinates())[0];
        EXPECT_EQ(c.x, row.sources[0]);
        EXPECT_EQ(c.z, 3.0 * row.sources[0]);
        if (row.shared) {
            WqDataFEMPart* q = h.g->GetPart(1);
            EXPECT_EQ(q->GetId(), 5);
            // The beam part renumbers on its own and keeps only nodes 0 and 9 of the shared block,
            // none of the triangle's nodes.
            EXPECT_EQ(Vec(*q->GetNodes()->GetSourceIndices()), (std::vector<int>{0, 9}));
        }
    }
}

// Node ids instead of indices: the element block names nodes by id and the part must map them back
// to source indices, while a face-set part must carry a surface instead of elements.
TEST_F(QelmGeometryTest, NodeIdsAndIndexedFaceSets)
{
    Open([&](QelmDatabase& db) {
        // Six nodes with ids; the expected pairs below (index 1 with id 102, index 5 with id 106)
        // put node i at id 101 + i.
        PutNodes(db, 10, 6, true);
        PutElements(db, 20, 10, true, {{WQFEM_ELEM_QUAD, 1, Ints({106, 102, 103, 105}), Ints({55}), WqIntArray()}});
        QelmIndexedFaceSetBlock* f = new QelmIndexedFaceSetBlock(&db, 30);
        f->SetNodeBlockID(10);
        // The second array gives each polygon's start in the first, so polygon 0 is {4, 1, 2} and
        // polygon 1 is {2, 3, 4, 5}.
        f->SetPolygons(Ints({4, 1, 2, 2, 3, 4, 5}), Ints({0, 3}), nullptr);
        Put(f);
        // The face-set entry names its block type explicitly; the element entry relies on the
        // default type of Ref.
        PutGeometry(db, {{Ref(3, 20), Ref(4, 30, QELM_BLOCK_INDEXED_FACE_SET)}});
    });
    GeometryHolder h;
    ASSERT_TRUE(Geometry(1, h.g));
    ASSERT_EQ(h.g->GetNumParts(), 2);
    WqDataFEMPart* e = h.g->GetPart(0);
    // Ids 106, 102, 103 and 105 resolve to indices 5, 1, 2 and 4, which are kept in index order
    // {1, 2, 4, 5}.
    EXPECT_EQ(Vec(*e->GetNodes()->GetSourceIndices()), (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(Vec(*e->GetNodes()->GetIds()), (std::vector<int>{102, 103, 105, 106}));
    // Id 106 is the last kept node (local 3); the other three follow as 0, 1 and 2.
    EXPECT_EQ(Vec(e->GetElements()->GetNodeIndices()), (std::vector<int>{3, 0, 1, 2}));
    WqDataFEMPart* s = h.g->GetPart(1);
    // For a face-set part the block id sits in slot 1, and slot 0, the element block slot, stays
    // -1.
    EXPECT_EQ(s->GetSourceReference(1), 30);
    EXPECT_EQ(s->GetSourceReference(0), -1);
    ASSERT_NE(s->GetSurface(), nullptr);
    EXPECT_EQ(s->GetElements(), nullptr);
    EXPECT_EQ(Vec(*s->GetNodes()->GetSourceIndices()), (std::vector<int>{1, 2, 3, 4, 5}));
    // Used nodes {1, 2, 3, 4, 5} become local 0 to 4, so {4, 1, 2, 2, 3, 4, 5} turns into {3, 0,
    // 1, 1, 2, 3, 4}.
    EXPECT_EQ(Vec(s->GetSurface()->GetConnectivity()), (std::vector<int>{3, 0, 1, 1, 2, 3, 4}));
}

// Two state lists give each state its own geometry; a state past the last one fails instead of
// reusing a geometry.
TEST_F(QelmGeometryTest, GeometryPerStateOrOneForAll)
{
    Open([&](QelmDatabase& db) {
        PutNodes(db, 10, 4, false);
        PutElements(db, 20, 10, false, {{WQFEM_ELEM_BEAM, 1, Ints({0, 1}), WqIntArray(), WqIntArray()}});
        PutElements(db, 21, 10, false, {{WQFEM_ELEM_TRIANGLE, 1, Ints({1, 2, 3}), WqIntArray(), WqIntArray()}});
        // State 1 holds the beam (two nodes) and state 2 the triangle (three nodes).
        PutGeometry(db, {{Ref(1, 20)}, {Ref(1, 21)}});
    });
    GeometryHolder h;
    ASSERT_TRUE(Geometry(1, h.g));
    EXPECT_EQ(h.g->GetPart(0)->GetNumNodes(), 2);
    ASSERT_TRUE(Geometry(2, h.g));
    EXPECT_EQ(h.g->GetPart(0)->GetNumNodes(), 3);
    int code = 0;
    std::string log;
    // State 3 has no entry, so the read fails with code 8 and the log names the state error.
    EXPECT_FALSE(Geometry(3, h.g, &code, &log));
    EXPECT_EQ(code, 8);
    EXPECT_NE(log.find("Error getting state"), std::string::npos);
}

// An element block with an empty group over an empty node block, and a tetrahedron stored as a
// polyhedron after five points in the same block.
TEST_F(QelmGeometryTest, EmptyBlocksAndPolyhedra)
{
    Open([&](QelmDatabase& db) {
        PutNodes(db, 10, 12, false);
        // Node block 11 has no nodes at all; the part built from it must still own a node object.
        PutNodes(db, 11, 0, false);
        PutElements(db, 20, 11, false, {{WQFEM_ELEM_BEAM, 0, WqIntArray(), WqIntArray(), WqIntArray()}});
        // Five points, then one tetrahedron written as a polyhedron (element 5).
        PutElements(db, 21, 10, false,
                    {{WQFEM_ELEM_POINT, 5, Ints({0, 1, 2, 3, 4}), WqIntArray(), WqIntArray()},
                     {WQFEM_ELEM_POLYHEDRON, 1, Ints({5, 6, 7, 8}), WqIntArray(), WqIntArray()}},
                    [](QelmElementBlock*, QelmElementBlockGroup* g, int i) {
                        // The callback is called per group with its index; only group 1, the
                        // polyhedron, gets face data.
                        if (i != 1)
                            return;
                        g->polyhedronElementNodeCounts = Ints({4});
                        g->polyhedronFaceCounts = Ints({4});
                        g->polyhedronFaceNodeCounts = Ints({3, 3, 3, 3});
                        // Four faces of three nodes each; the local numbers index into the
                        // element's four nodes {5, 6, 7, 8}.
                        g->polyhedronFaceLocalNodes = Ints({0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2});
                    });
        PutGeometry(db, {{Ref(1, 20), Ref(2, 21)}});
    });
    GeometryHolder h;
    ASSERT_TRUE(Geometry(1, h.g));
    WqDataFEMPart* empty = h.g->GetPart(0);
    ASSERT_NE(empty->GetNodes(), nullptr);
    EXPECT_EQ(empty->GetNumNodes(), 0);
    EXPECT_EQ(empty->GetElements(), nullptr);
    WqDataFEMElements* e = h.g->GetPart(1)->GetElements();
    ASSERT_NE(e, nullptr);
    // Polyhedron indices run per element: elements 0 to 4 are points and read -1, and element 5 is
    // polyhedron 0.
    EXPECT_EQ(e->GetPolyhedronIndices()[5], 0);
    EXPECT_EQ(e->GetPolyhedronIndices()[4], -1);
    EXPECT_EQ(e->GetPolyhedronFaceCounts(), (std::vector<uint8_t>{4}));
    EXPECT_EQ(e->GetNumFaces(5), 4);
}

// Hostile or inconsistent geometry ends the call with its code and message.
TEST_F(QelmGeometryTest, FaultsEndTheCall)
{
    // Each row writes its own blocks and names the code and a piece of log text that the failed
    // read of state 1 must give.
    struct Row
    {
        const char* name;
        std::function<void(QelmDatabase&)> blocks;
        int code;
        const char* message;
    };
    const Row rows[] = {
        {"index past the nodes",
         [](QelmDatabase& db) {
             PutNodes(db, 10, 3, false);
             // Node block 10 has indices 0 to 2, so index 3 is one past its end.
             PutElements(db, 20, 10, false, {{WQFEM_ELEM_BEAM, 1, Ints({0, 3}), WqIntArray(), WqIntArray()}});
             PutGeometry(db, {{Ref(1, 20)}});
         },
         8, "Node block (block ID 10) referenced by element block (block ID 20) does not contain node Idx 3. (DB ID 1)"},
        {"unknown node id",
         [](QelmDatabase& db) {
             PutNodes(db, 10, 3, true);
             // The block holds three nodes by id, and 99 is not among them.
             PutElements(db, 20, 10, true, {{WQFEM_ELEM_BEAM, 1, Ints({101, 99}), WqIntArray(), WqIntArray()}});
             PutGeometry(db, {{Ref(1, 20)}});
         },
         8, "Node block (block ID 10) referenced by element block (block ID 20) does not contain node ID 99. (DB ID 1)"},
        {"illegal block type",
         [](QelmDatabase& db) {
             PutNodes(db, 10, 3, false);
             // The third argument sets the entry's block type to 3, which is neither elements nor
             // an indexed face set.
             PutGeometry(db, {{Ref(4, 10, 3)}});
         },
         // the geometry block itself refuses the entry when it is read
         6, "Only Elements and Indexed face sets are allowed in geometry spec"},
        {"missing element block",
         [](QelmDatabase& db) { PutGeometry(db, {{Ref(-1, 44)}}); }, 8,
         "The geometry part (Idx 0, ID -1) refers to an element block with ID 44 which does not exist. (DB ID 1)"},
        {"missing node block",
         [](QelmDatabase& db) {
             // Node block 12 is only referred to and never written.
             PutElements(db, 20, 12, false, {{WQFEM_ELEM_BEAM, 1, Ints({0, 1}), WqIntArray(), WqIntArray()}});
             PutGeometry(db, {{Ref(1, 20)}});
         },
         8, "Element block (block ID 20) references node block (block ID 12) which does not exist. (DB ID 1)"},
        {"polyhedron face with too many nodes",
         [](QelmDatabase& db) {
             // One polyhedron whose single face lists all 300 nodes; reading it is expected to
             // fail.
             PutNodes(db, 10, 300, false);
             WqIntArray connectivity, local;
             for (int i = 0; i < 300; ++i) {
                 connectivity.Add(i);
                 local.Add(i);
             }
             PutElements(db, 20, 10, false,
                         {{WQFEM_ELEM_POLYHEDRON, 1, connectivity, WqIntArray(), WqIntArray()}},
                         [&](QelmElementBlock*, QelmElementBlockGroup* g, int) {
                             g->polyhedronElementNodeCounts = Ints({300});
                             g->polyhedronFaceCounts = Ints({1});
                             g->polyhedronFaceNodeCounts = Ints({300});
                             g->polyhedronFaceLocalNodes = local;
                         });
             PutGeometry(db, {{Ref(1, 20)}});
         },
         8, "Error creating polyhedron information from Qelm file. Element Block: 20, Node Block: 10"},
    };
    for (const Row& row : rows) {
        // Each row writes and reopens a fresh file holding only its own blocks.
        Open(row.blocks);
        GeometryHolder h;
        int code = 0;
        std::string log;
        EXPECT_FALSE(Geometry(1, h.g, &code, &log)) << row.name;
        EXPECT_EQ(code, row.code) << row.name;
        EXPECT_NE(log.find(row.message), std::string::npos) << row.name << ": " << log;
    }
}

// ---------------------------------------------------------------------------------------
// Sets

namespace {

// Writes a set block with one item group per pair: the pair's first value is the element block id
// and the second its items, read as element ids or as indices within the block according to byIds.
void PutSet(QelmDatabase& db, int blockId, int setId, bool byIds, const std::vector<std::pair<int, WqIntArray>>& groups)
{
    QelmSetBlock* s = new QelmSetBlock(&db, blockId);
    s->SetSetID(setId);
    s->SetName(WqString("Set"));
    s->SetItemsSpecifiedAsIDs(byIds);
    for (const auto& gi : groups) {
        auto* g = new QelmSetItemGroup();
        g->blockId = gi.first;
        g->blockType = QELM_BLOCK_ELEMENTS;
        g->items = gi.second;
        s->AddItemGroup(g);
    }
    Put(s);
}

} // namespace

TEST_F(QelmGeometryTest, SetsByIndexAndById)
{
    Open([&](QelmDatabase& db) {
        PutNodes(db, 10, 6, false);
        PutElements(db, 20, 10, false,
                    {{WQFEM_ELEM_BEAM, 2, Ints({0, 1, 1, 2}), Ints({10, 11}), WqIntArray()},
                     {WQFEM_ELEM_BEAM, 2, Ints({2, 3, 3, 4}), Ints({20, 21}), WqIntArray()}});
        PutElements(db, 21, 10, false, {{WQFEM_ELEM_POINT, 1, Ints({5}), WqIntArray(), WqIntArray()}});
        PutGeometry(db, {{Ref(8, 20), Ref(9, 21)}});
        // By id: block 20 holds ids {10, 11} then {20, 21}, so id 11 is element index 1 and id 20
        // is index 2; the 11 given twice yields one item.
        PutSet(db, 500, 1, true, {{20, Ints({20, 11})}, {20, Ints({11})}});
        // By index: index 0 of block 21 given twice counts once, and index 3 is block 20's last
        // beam.
        PutSet(db, 501, 2, false, {{21, Ints({0, 0})}, {20, Ints({3})}});
        // A set with no groups reads as an empty set, not as a failure.
        PutSet(db, 502, 3, false, {});
        // Block 20 has four beams, indices 0 to 3, so index 4 does not exist.
        PutSet(db, 503, 4, false, {{20, Ints({4})}});
        // No element of block 20 has id 12.
        PutSet(db, 504, 5, true, {{20, Ints({12})}});
        // Block 99 does not exist, so no geometry can be found for this group.
        PutSet(db, 505, 6, false, {{99, Ints({0})}});
    });
    // Both holders read the same state; only the id set on the second tells them apart.
    GeometryHolder first, second;
    ASSERT_TRUE(Geometry(1, first.g));
    ASSERT_TRUE(Geometry(1, second.g));
    // The set items below carry geometry id 8, the id given here to the second geometry.
    second.g->SetId(8);
    WqDataFEMGeometry* both[] = {first.g, second.g};
    WqFEMSetSpec spec;
    spec.SetGeometries(both, 2);

    struct Row
    {
        int setId;
        bool ok;
        std::vector<std::vector<int>> items;  // geometry, part, index
        const char* message;
    };
    // Expected items are sorted by geometry, part and index and hold no repeats, whatever order
    // the groups gave; set id 9 was never written.
    const Row rows[] = {
        {1, true, {{8, 8, 1}, {8, 8, 2}}, nullptr},
        {2, true, {{8, 8, 3}, {8, 9, 0}}, nullptr},
        {3, true, {}, nullptr},
        {4, false, {}, "Set block (block ID 503) references an element (ID/Idx 4) in a part (ID 8) that does not exist."},
        {5, false, {}, "Set block (block ID 504) references an element (ID/Idx 12) in a part (ID 8) that does not exist."},
        {6, false, {}, "Cannot find FEM geometry from element block (block ID 99) (DB ID 1)"},
        {9, false, {}, "Cannot find set block. DB ID 1"},
    };
    for (const Row& row : rows) {
        spec.m_setId = row.setId;
        // Each set is created with one reference for this loop pass and released at its end.
        WqDataSet* set = new WqDataSet();
        set->AddRef();
        WqError error;
        // Messages go to standard output, so it is captured around the call and searched
        // afterwards.
        testing::internal::CaptureStdout();
        const bool ok = qi->GetSet(spec, set, nullptr, &error);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, row.ok) << row.setId << ": " << log;
        if (row.ok) {
            EXPECT_EQ(set->GetId(), row.setId);
            EXPECT_EQ(set->GetItemType(), 4);
            std::vector<std::vector<int>> items;
            for (const WqDataSetItem& item : set->GetItems())
                items.push_back({item.geometryId, item.partId, item.index});
            EXPECT_EQ(items, row.items) << row.setId;
        } else {
            EXPECT_EQ(error.GetCode(), 2);
            EXPECT_NE(log.find(row.message), std::string::npos) << row.setId << ": " << log;
        }
        set->Release();
    }
}

// ---------------------------------------------------------------------------------------
// Beam expansions

namespace {

// Writes two cross sections, type 1 with four values and type 6 with five, naming the values in
// order from the five names, so the shorter record leaves the last name unused.
void PutCrossSections(QelmDatabase& db, int id)
{
    QelmCrossSectionsBlock* b = new QelmCrossSectionsBlock(&db, id);
    const std::vector<std::pair<int, std::vector<float>>> records = {{1, {0, 0, 10, 1}}, {6, {0.5f, 0, 2, 1, 3}}};
    for (const auto& r : records) {
        auto* c = new QelmCrossSection();
        c->type = r.first;
        const char* names[] = {"OffsetY", "OffsetZ", "A", "B", "C"};
        for (size_t i = 0; i < r.second.size(); ++i) {
            c->values.Add(r.second[i]);
            c->names.Add(WqString(names[i]));
        }
        b->AddCrossSection(c);
    }
    Put(b);
}

// Two beams with cross sections: mapping, directions and eccentricities as given.
void PutBeams(QelmDatabase& db, int crossSectionsId, int numEcc, const WqIntArray& mapping, int directions,
              int eccentricities)
{
    // Writes element block 20 with two beams over nodes 0-1 and 1-2; the callback sets the
    // cross-section link and fills directions (0, 0, 1 + i) and eccentricities (i, 0, 0) up to the
    // given counts.
    PutElements(db, 20, 10, false, {{WQFEM_ELEM_BEAM, 2, Ints({0, 1, 1, 2}), WqIntArray(), WqIntArray()}},
                [&](QelmElementBlock* b, QelmElementBlockGroup* g, int) {
                    b->SetCrossSectionsID(crossSectionsId);
                    b->SetNumEccPerElement(numEcc);
                    g->crossSectionMapping = mapping;
                    for (int i = 0; i < directions; ++i)
                        g->directions.Add(WqVectorFloat(0, 0, 1.0f + i));
                    for (int i = 0; i < eccentricities; ++i)
                        g->eccentricities.Add(WqVectorFloat(static_cast<float>(i), 0, 0));
                });
}

} // namespace

TEST_F(QelmGeometryTest, BeamExpansionsFromTheCrossSectionsBlock)
{
    Open([&](QelmDatabase& db) {
        PutNodes(db, 10, 3, false);
        PutCrossSections(db, 40);
        // Mapping {1, 5} for two beams, one eccentricity per beam, two directions and two
        // eccentricities.
        PutBeams(db, 40, 1, Ints({1, 5}), 2, 2);
        PutGeometry(db, {{Ref(1, 20)}});
    });
    GeometryHolder h;
    ASSERT_TRUE(Geometry(1, h.g));
    const WqFEMElementExpansions* x = h.g->GetPart(0)->GetElements()->GetElementExpansion();
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->GetNumCrossSections(), 2);
    EXPECT_NE(dynamic_cast<WqBeamCrossSectionPipe*>(x->GetCrossSection(0)), nullptr);
    // Type 6 is expected to read as a bar: its values {0.5, 0, 2, 1, 3} give offset Y 0.5, and
    // parameter 2 is the fifth value, 3, so parameters count from the third value.
    const WqBeamCrossSection* bar = x->GetCrossSection(1);
    ASSERT_NE(dynamic_cast<const WqBeamCrossSectionBar*>(bar), nullptr);
    EXPECT_EQ(bar->GetOffsetY(), 0.5f);
    EXPECT_EQ(bar->GetParameter(2), 3.0f);
    // An index outside the shape list is no cross section.
    EXPECT_EQ(Vec(x->GetCrossSectionIndices()), (std::vector<int>{1, -1}));
    // Direction i was written as (0, 0, 1 + i), so beam 1 has (0, 0, 2).
    EXPECT_EQ(x->GetDirections()[1], WqVector(0, 0, 2));
    ASSERT_NE(x->GetEccentricities(), nullptr);
    // With one eccentricity per beam, the second eccentricity, (1, 0, 0), belongs to beam 1.
    EXPECT_EQ((*x->GetEccentricities())[1], WqVector(1, 0, 0));
}

TEST_F(QelmGeometryTest, BeamExpansionFaults)
{
    // Each row changes inputs of PutBeams; message is the cause expected in the log.
    struct Row
    {
        const char* name;
        int crossSectionsId;
        int numEcc;
        WqIntArray mapping;
        int directions;
        int eccentricities;
        const char* message;  // null: the part has no expansion
    };
    // The eccentricity row asks for two per beam over two beams, four in all, but writes three;
    // the short rows give one mapping entry or one direction for two beams.
    const Row rows[] = {
        {"cross sections id 0", 0, -1, Ints({0, 0}), 2, 0, nullptr},
        {"missing cross sections", 41, -1, Ints({0, 0}), 2, 0, "Could not find cross section 41. (DB ID 1)"},
        {"eccentricity count", 40, 2, Ints({0, 0}), 2, 3,
         "Illegal number of eccentricities in Element Block (ID:20, Group Idx: 1). Found: 3, expected: 4"},
        {"short mapping", 40, -1, Ints({0}), 2, 0, "Illegal number of cross section indices or directions"},
        {"short directions", 40, -1, Ints({0, 1}), 1, 0, "Illegal number of cross section indices or directions"},
    };
    for (const Row& row : rows) {
        Open([&](QelmDatabase& db) {
            PutNodes(db, 10, 3, false);
            PutCrossSections(db, 40);
            PutBeams(db, row.crossSectionsId, row.numEcc, row.mapping, row.directions, row.eccentricities);
            PutGeometry(db, {{Ref(1, 20)}});
        });
        GeometryHolder h;
        int code = 0;
        std::string log;
        const bool ok = Geometry(1, h.g, &code, &log);
        // A cross-sections id of 0 leaves the beams without expansions, and the read still
        // succeeds.
        if (!row.message) {
            ASSERT_TRUE(ok) << row.name << log;
            EXPECT_EQ(h.g->GetPart(0)->GetElements()->GetElementExpansion(), nullptr);
            continue;
        }
        EXPECT_FALSE(ok) << row.name;
        EXPECT_EQ(code, 8) << row.name;
        EXPECT_NE(log.find(row.message), std::string::npos) << row.name << ": " << log;
        // Every fault is also expected to add the message naming element block 20 and node block
        // 10.
        EXPECT_NE(log.find("Error creating element expansions from Qelm file. Element Block: 20, Node Block: 10"),
                  std::string::npos)
            << row.name;
    }
}

} // namespace qelm_geometry_test
