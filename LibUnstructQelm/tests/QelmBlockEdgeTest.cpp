// Edge cases of the block formats and refusal of malformed block descriptions.
#include "QelmBlockTestSupport.h"

#include <cfloat>
#include <cmath>

namespace qelm_block_edge_test {

// Fixture for the block edge cases. Each test gets a new database from NewDb(false). ReadXml is
// the usual way to feed a block a hand-written description: it puts the text under the block's own
// entry name and reads it back through ReadBlock.
class QelmBlockEdge : public QelmDbTest {
protected:
    void SetUp() override
    {
        // The base setup runs before NewDb, so the new database is built on top of whatever the
        // base fixture prepares.
        QelmDbTest::SetUp();
        // Tests share no database. Entries written in one test, such as "Nodes\\Nodes0005.xml",
        // are never seen by another.
        NewDb(false);
    }
    // A block of that type and id reading the given description (and data files put
    // beforehand); answers the read's result and the error lines.
    bool ReadXml(QelmBlock* block, const std::string& xml, std::string* log = nullptr)
    {
        // The file name comes from the block's entry name. For a node block with id 1 the entry is
        // "Nodes\\Nodes0001", so the description goes to "Nodes\\Nodes0001.xml", which is the name
        // that appears in the "Illegal root element" message checked below.
        const std::string name = Narrow(block->GetEntryName()) + ".xml";
        // Paths given to Put are relative to the test's storage root, and "Database001\\" is the
        // database folder. The block's own file name at the next line is then relative to that
        // folder.
        Put("Database001\\" + name, xml);
        // Without SetFileName the block would not know which entry to open. ReadBlock reads
        // exactly this name.
        block->SetFileName(WqString(name.c_str()));
        // Error lines are captured only while this object lives, so the capture has to be created
        // before ReadBlock and read before the function returns.
        LogCapture capture;
        const bool ok = block->ReadBlock();
        // The log is optional. Callers pass it only when they check a message, and the capture is
        // dropped either way.
        if (log)
            *log = capture.Text();
        return ok;
    }
};

// Conversions between the format's words and numbers, in both directions. Lookups ignore letter
// case ("vector", "polygonnode", "loadcase") but do not trim spaces. Unknown words map to a
// fallback number, and unknown numbers map to "Unknown".
TEST(QelmBlockVocabulary, WordsBothWays)
{
    // Type 0 writes as "None", but "None" reads back as 1, so text and number are not a round trip
    // for this value.
    EXPECT_EQ(Narrow(QelmResultTypeToText(0)), "None");
    EXPECT_EQ(QelmResultTypeFromText(WqString("None")), 1);
    EXPECT_EQ(QelmResultTypeFromText(WqString("vector")), 2);
    // A leading space defeats the lookup: " Vector" reads as 1, the same number as "None", while
    // "vector" reads as 2.
    EXPECT_EQ(QelmResultTypeFromText(WqString(" Vector")), 1);
    EXPECT_EQ(Narrow(QelmResultTypeToText(9)), "Unknown");
    // An unrecognised mapping word reads as 99, and 99 writes as "Unknown".
    EXPECT_EQ(QelmMappingFromText(WqString("SurfaceNode")), 99);
    EXPECT_EQ(Narrow(QelmMappingToText(99)), "Unknown");
    // "Polygon" reads as 2, which writes back as "Element". Two words therefore share one mapping
    // number, and reading then writing changes the text.
    EXPECT_EQ(QelmMappingFromText(WqString("Polygon")), 2);
    EXPECT_EQ(Narrow(QelmMappingToText(2)), "Element");
    EXPECT_EQ(QelmMappingFromText(WqString("polygonnode")), 3);
    // An empty strain type reads as 0, while "standard" reads as 2.
    EXPECT_EQ(QelmStrainTypeFromText(WqString("")), 0);
    EXPECT_EQ(QelmStrainTypeFromText(WqString("standard")), 2);
    EXPECT_EQ(Narrow(QelmComponentToText(17)), "3rd Principal Vector");
    EXPECT_EQ(QelmComponentFromText(WqString("von mises")), 11);
    // The word "Unknown" itself reads as 99, the same number an unrecognised component word gets.
    EXPECT_EQ(QelmComponentFromText(WqString("Unknown")), 99);
    EXPECT_EQ(Narrow(QelmComponentToText(42)), "Unknown");
    EXPECT_EQ(QelmStateInfoBlock::QelmReferenceTypeFromText(WqString("Other")), 3);
    // The trailing space keeps "Frequency " from matching, and it reads as 3 like "Other".
    EXPECT_EQ(QelmStateInfoBlock::QelmReferenceTypeFromText(WqString("Frequency ")), 3);
    EXPECT_EQ(QelmStateInfoBlock::QelmReferenceTypeFromText(WqString("loadcase")), 2);
    EXPECT_EQ(Narrow(QelmStateInfoBlock::QelmReferenceTypeToText(7)), "Unknown");
    EXPECT_EQ(QelmCrossSectionTypeFromText(WqString("cone")), 8);
    // Cross-section types use -999 for an unrecognised word, and an unknown number writes in upper
    // case, "UNKNOWN", unlike the other vocabularies.
    EXPECT_EQ(QelmCrossSectionTypeFromText(WqString("unknown")), -999);
    EXPECT_EQ(Narrow(QelmCrossSectionTypeToText(9)), "UNKNOWN");
    EXPECT_EQ(Narrow(QelmPolyhedronFaceLocalNodesElementName), "PolyhedronFaceLocalNodes");
}

// Block factory, entry-name formatting and root-element checks when reading.
TEST_F(QelmBlockEdge, FactoryEntryNamesAndRootChecks)
{
    // Numbers 6, 7, 9, 13, -1 and 23 yield no block; the factory answers null rather than a
    // default block.
    for (int t : {6, 7, 9, 13, -1, 23})
        EXPECT_EQ(QelmBlock::CreateBlock(t, db.get(), 1), nullptr) << t;
    // Type 10 is one the factory does build, and GetType reports back the number it was created
    // with.
    BlockRef<QelmBlock> si(QelmBlock::CreateBlock(10, db.get(), 1));
    EXPECT_EQ(si->GetType(), 10);
    BlockRef<QelmGeometryBlock> g(new QelmGeometryBlock(db.get(), 7));
    // Ids are padded to four digits: 7 becomes "Geometry0007".
    EXPECT_EQ(Narrow(g->GetEntryName()), "Geometry\\Geometry0007");
    BlockRef<QelmResultBlock> big(new QelmResultBlock(db.get(), 12345));
    // Ids longer than four digits are written in full: 12345 becomes "Results12345", not a
    // truncated form.
    EXPECT_EQ(Narrow(big->GetEntryName()), "Results\\Results12345");

    std::string log;
    BlockRef<QelmNodeBlock> n(new QelmNodeBlock(db.get(), 1));
    // The root must be "Nodes", so a single "Node" element is refused. The log then carries both
    // the specific message with the entry file and the general "Invalid XML" line.
    EXPECT_FALSE(ReadXml(n.get(), "<Node ID=\"1\"/>", &log));
    EXPECT_NE(log.find("Illegal root element in Nodes block Xml 'Nodes\\Nodes0001.xml'"), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid XML"), std::string::npos);

    BlockRef<QelmResultBlock> r(new QelmResultBlock(db.get(), 4));
    // The description claims ID 3 while the block was created with id 4. ReadMetaData compares the
    // two and names both in its message.
    Put("Database001\\Results\\Results0004.xml", "<Results ID=\"3\"/>");
    r->SetFileName(WqString("Results\\Results0004.xml"));
    {
        LogCapture capture;
        EXPECT_FALSE(r->ReadMetaData());
        EXPECT_NE(capture.Text().find("Results block ID 3 in 'Results\\Results0004.xml' does not match ID 4 in Database-TOC"),
                  std::string::npos);
    }
    // The failed metadata read is not repeated and keeps failing.
    Put("Database001\\Results\\Results0004.xml", "<Results ID=\"4\"/>");
    // Even after the file is corrected, ReadMetaData keeps answering false. ReadBlock at the next
    // line still succeeds, so the block read does not depend on the earlier metadata result.
    EXPECT_FALSE(r->ReadMetaData());
    EXPECT_TRUE(r->ReadBlock());
}

// Values a result block takes when its description omits them, and how duplicate attributes and
// state-less entries are handled.
TEST_F(QelmBlockEdge, ResultMetadataDefaults)
{
    BlockRef<QelmResultBlock> r(new QelmResultBlock(db.get(), 2));
    // The attribute "k" appears twice and the state id is -1. The ResultValues children have
    // different element names, Value0 and Other.
    Put("Database001\\Results\\Results0002.xml",
        "<Results ID=\"2\"><Attribute Name=\"k\" Value=\"first\"/><Attribute Name=\"k\" Value=\"second\"/>"
        "<State ID=\"-1\"><ResultValues><Value0>5</Value0><Other>6</Other></ResultValues></State></Results>");
    r->SetFileName(WqString("Results\\Results0002.xml"));
    ASSERT_TRUE(r->ReadMetaData());
    // Absent attributes give scale factor 1, base type 1, strain type 0, mapping 99 (as for an
    // unknown mapping word) and derive operation 0.
    EXPECT_EQ(r->GetDefaultScaleFactor(), 1.0f);
    EXPECT_EQ(r->GetBaseResultType(), 1);
    EXPECT_EQ(r->GetStrainType(), 0);
    EXPECT_EQ(r->GetResultMapping(), 99);
    EXPECT_EQ(r->GetDeriveOperation(), 0);
    // When an attribute name repeats, the first value is kept ("first"), not the last.
    EXPECT_EQ(Narrow(r->GetAttributeValue(WqString("k"))), "first");
    ASSERT_TRUE(r->ReadBlock());
    QelmResultStateEntry* any = r->FindStateResult(77);  // a single entry of state -1 serves all
    ASSERT_NE(any, nullptr);
    // Both ResultValues children were read in document order whatever their element names, giving
    // the ids 5 and 6.
    EXPECT_EQ(Vec(any->ids), (std::vector<int>{5, 6}));
}

// Set blocks accept only element sets. The item type is checked after trimming and without case,
// and a missing item type does not default to elements.
TEST_F(QelmBlockEdge, SetItemTypeAndTotals)
{
    BlockRef<QelmSetBlock> s(new QelmSetBlock(db.get(), 1));
    std::string log;
    // An explicit node item type is refused with the element-only message.
    EXPECT_FALSE(ReadXml(s.get(), "<Set ID=\"1\" ItemType=\"Node\"/>", &log));
    EXPECT_NE(log.find("Only element sets are supported"), std::string::npos);
    BlockRef<QelmSetBlock> s2(new QelmSetBlock(db.get(), 2));
    // " ELEMENT " with spaces and capitals is still accepted, unlike the result-type words above,
    // where a single space failed the lookup.
    EXPECT_TRUE(ReadXml(s2.get(), "<Set ID=\"2\" ItemType=\" ELEMENT \"><Items BlockID=\"3\" BlockType=\"Elements\"/></Set>"));
    EXPECT_EQ(s2->GetTotalNumItems(), 0);  // absent "TotalNumItems" reads 0
    BlockRef<QelmSetBlock> s3(new QelmSetBlock(db.get(), 3));
    // With no ItemType, an Items reference of BlockType "Nodes" is refused just as an explicit
    // node set is.
    EXPECT_FALSE(ReadXml(s3.get(), "<Set ID=\"3\"><Items BlockID=\"3\" BlockType=\"Nodes\"/></Set>", &log));
    EXPECT_NE(log.find("Only element sets are supported"), std::string::npos);
    BlockRef<QelmSetBlock> s4(new QelmSetBlock(db.get(), 4));
    // A block that was never read reports 2147483647 (INT_MAX) for its total, whereas a read block
    // without the attribute reports 0.
    EXPECT_EQ(s4->GetTotalNumItems(), 2147483647);
}

// Defaults of state-info records: the reference type word is read without case, and an unknown
// word gives 3.
TEST_F(QelmBlockEdge, StateInfoDefaults)
{
    BlockRef<QelmStateInfoBlock> b(new QelmStateInfoBlock(db.get(), 1));
    ASSERT_TRUE(ReadXml(b.get(),
                        "<StateInfo ID=\"1\"><State ID=\"3\" RefType=\"loadCASE\"/>"
                        "<State ID=\"4\" RefValue=\"Undefined\" RefType=\"Sometime\"><QelmExportInfo/></State></StateInfo>"));
    ASSERT_EQ(b->GetNumStateInfos(), 2);
    // "loadCASE" matches "loadcase" and gives reference type 2.
    EXPECT_EQ(b->GetStateInfo(0)->refType, 2);
    // The polygon-model flag defaults to true for both records, with or without the export-info
    // child.
    EXPECT_TRUE(b->GetStateInfo(0)->polygonModel);
    // With no RefValue the reference value is FLT_MAX. The second record's "Undefined" is not
    // checked here.
    EXPECT_EQ(b->GetStateInfo(0)->refValue, FLT_MAX);
    EXPECT_EQ(b->GetStateInfo(1)->refType, 3);
    EXPECT_TRUE(b->GetStateInfo(1)->polygonModel);
    // State 5 has no record, and there is no fallback record, so the search answers null.
    EXPECT_EQ(b->FindStateInfo(5), nullptr);
}

TEST_F(QelmBlockEdge, ElementConnectivityZeroAndCounts)
{
    // A Quad group of 10 elements announcing 7 element nodes still reads 40 entries.
    std::vector<int> forty;
    // File values are one-based: 1 to 40.
    for (int i = 0; i < 40; ++i)
        forty.push_back(i + 1);
    // PutInts stores the integers as a binary data file named by the description's Filename
    // attribute.
    PutInts("Database001\\q.dat", forty);
    BlockRef<QelmElementBlock> e(new QelmElementBlock(db.get(), 1));
    ASSERT_TRUE(ReadXml(e.get(), "<Elements ID=\"1\"><ElementGroup Type=\"Quad\" NumElementNodes=\"7\">"
                                 "<File Filename=\"q.dat\" NumItems=\"10\"/></ElementGroup></Elements>"));
    // The count follows the Quad type, 4 nodes times 10 elements gives 40, and ignores the
    // announced NumElementNodes of 7.
    EXPECT_EQ(e->GetElementGroup(0)->connectivity.GetCount(), 40);
    // Entries are stored zero-based: the last file value 40 becomes 39.
    EXPECT_EQ(e->GetElementGroup(0)->connectivity[39], 39);

    // A 0 in a one-based connectivity file cannot be turned into a node index, so the read fails.
    PutInts("Database001\\z.dat", {1, 0, 3});
    BlockRef<QelmElementBlock> z(new QelmElementBlock(db.get(), 2));
    std::string log;
    EXPECT_FALSE(ReadXml(z.get(), "<Elements ID=\"2\"><ElementGroup Type=\"Triangle\" NumElementNodes=\"3\">"
                                  "<File Filename=\"z.dat\" NumItems=\"1\"/></ElementGroup></Elements>", &log));
    EXPECT_NE(log.find("Internal Qel Error!"), std::string::npos) << log;
    // The failed read leaves the block unloaded, so no partly read connectivity is exposed.
    EXPECT_FALSE(z->IsDataLoaded());
}

// Each case breaks one rule of an element description. The read must fail with the listed message,
// and no FEM elements may be built from the refused block.
TEST_F(QelmBlockEdge, MalformedElementBlocksAreRefused)
{
    // Six one-based node numbers, three per triangle. The triangle groups below announce
    // NumElementNodes 6, which the Triangle type overrides as in the quad case above.
    PutInts("Database001\\c3.dat", {1, 2, 3, 2, 3, 4});  // two triangles
    PutInts("Database001\\ids2.dat", {5, 6});
    PutInts("Database001\\ids1.dat", {5});
    // Two elements may not share an index, so indices {1, 1} are refused.
    PutInts("Database001\\idx_dup.dat", {1, 1});
    // With two elements the valid indices are 0 and 1, so 2 is out of range.
    PutInts("Database001\\idx_out.dat", {0, 2});
    PutInts("Database001\\poly.dat", {1, 2, 3, 4});
    // Node-count files for the one polyhedron: 4 matches the four nodes of poly.dat, while 5 does
    // not.
    PutInts("Database001\\pn4.dat", {4});
    PutInts("Database001\\pn5.dat", {5});
    PutInts("Database001\\pf4.dat", {4});
    // Four faces of three nodes each, so 12 face-local node entries are expected.
    PutInts("Database001\\pfn.dat", {3, 3, 3, 3});
    // Face-local nodes must lie in 0 to 3 for a 4-node polyhedron. pl_ok stays inside that range,
    // while pl_bad ends with 4.
    PutInts("Database001\\pl_ok.dat", {0, 1, 2, 0, 1, 3, 1, 2, 3, 0, 2, 3});
    PutInts("Database001\\pl_bad.dat", {0, 1, 2, 0, 1, 3, 1, 2, 3, 0, 2, 4});
    const std::string tri = "<ElementGroup Type=\"Triangle\" NumElementNodes=\"6\">";
    struct Case {
        std::string xml;
        const char* message;
    } cases[] = {
        {"<Elements ID=\"1\" WithID=\"true\">" + tri + "<File Filename=\"c3.dat\" NumItems=\"2\"/></ElementGroup></Elements>",
         "Error reading element data"},  // ids announced but none given
        {"<Elements ID=\"1\" WithID=\"true\">" + tri + "<File Filename=\"c3.dat\" NumItems=\"2\" IDs=\"ids1.dat\"/></ElementGroup></Elements>",
         "Number of specified items (2) does not match number of items (1)"},
        {"<Elements ID=\"1\">" + tri + "<ElementIndices Filename=\"idx_dup.dat\" NumItems=\"2\"/><File Filename=\"c3.dat\" NumItems=\"2\"/></ElementGroup></Elements>",
         "Error reading element indices"},
        {"<Elements ID=\"1\">" + tri + "<ElementIndices Filename=\"idx_out.dat\" NumItems=\"2\"/><File Filename=\"c3.dat\" NumItems=\"2\"/></ElementGroup></Elements>",
         "Error reading element indices"},
        {"<Elements ID=\"1\">" + tri + "<File Filename=\"c3.dat\" NumItems=\"-2\"/></ElementGroup></Elements>",
         "Cannot get element info from Xml (Element block ID "},
        {"<Elements ID=\"1\"><ElementGroup Type=\"Hexahedron_20\"><File Filename=\"c3.dat\" NumItems=\"1000000000\"/></ElementGroup></Elements>",
         "Error reading element data"},  // 20 x 1e9 node references: beyond the int range
        {"<Elements ID=\"1\"><ElementGroup Type=\"Triangle\"/></Elements>", "Cannot get element info from Xml (Element block ID "},
        {"<Elements ID=\"1\"><ElementGroup Type=\"Polyhedron\" NumElementNodes=\"4\"><File Filename=\"poly.dat\" NumItems=\"1\"/>"
         "<PolyhedronElementNodeCounts Filename=\"pn5.dat\" NumItems=\"1\"/></ElementGroup></Elements>",
         "Error reading polyhedrons (PolyhedronElementNodeCounts)"},
        {"<Elements ID=\"1\"><ElementGroup Type=\"Polyhedron\" NumElementNodes=\"4\"><File Filename=\"poly.dat\" NumItems=\"1\"/>"
         "<PolyhedronElementNodeCounts Filename=\"pn4.dat\" NumItems=\"1\"/><PolyhedronFaceCounts Filename=\"pf4.dat\" NumItems=\"1\"/>"
         "<PolyhedronFaceLocalNodes Filename=\"pl_bad.dat\" NumItems=\"12\"/><PolyhedronFaceNodeCounts Filename=\"pfn.dat\" NumItems=\"4\"/>"
         "</ElementGroup></Elements>",
         "Error reading polyhedrons (PolyhedronFaceLocalNodes)"},
        {"<Elements ID=\"1\"><ElementGroup Type=\"Polyhedron\" NumElementNodes=\"4\"><File Filename=\"poly.dat\" NumItems=\"1\"/>"
         "<PolyhedronElementNodeCounts Filename=\"pn4.dat\" NumItems=\"1\"/><PolyhedronFaceCounts Filename=\"pf4.dat\" NumItems=\"1\"/>"
         "<PolyhedronFaceLocalNodes Filename=\"pl_ok.dat\" NumItems=\"12\"/></ElementGroup></Elements>",
         "Error reading polyhedrons (PolyhedronFaceCounts)"},
        {"<Elements ID=\"1\"><ElementGroup Type=\"Polyhedron\" NumElementNodes=\"4\"><File Filename=\"poly.dat\" NumItems=\"1\"/>"
         "<PolyhedronFaceCounts Filename=\"missing.dat\" NumItems=\"1\"/></ElementGroup></Elements>",
         "Error reading polyhedrons (PolyhedronFaceCounts)"},
    };
    // Ids start at 10 so that each case writes its own "Elements00NN.xml" entry and no case reads
    // another's description.
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        std::string xml = c.xml;
        // The first "ID=\"1\"" in each text is the Elements root's id, six characters long.
        // Replacing it keeps the description id equal to the block id, so only the intended rule
        // fails.
        xml.replace(xml.find("ID=\"1\""), 6, "ID=\"" + std::to_string(id) + "\"");
        BlockRef<QelmElementBlock> e(new QelmElementBlock(db.get(), id++));
        std::string log;
        EXPECT_FALSE(ReadXml(e.get(), xml, &log));
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // After a refused read there is nothing to convert, and CreateFEMElements answers null.
        EXPECT_EQ(e->CreateFEMElements(), nullptr);
    }
    // The well-formed polyhedron reads.
    BlockRef<QelmElementBlock> ok(new QelmElementBlock(db.get(), 99));
    // Counts 4, one polyhedron, 4 faces, 12 face-local nodes in range and 4 face-node counts of 3
    // all agree, so this description reads.
    EXPECT_TRUE(ReadXml(ok.get(), "<Elements ID=\"99\"><ElementGroup Type=\"Polyhedron\" NumElementNodes=\"4\"><File Filename=\"poly.dat\" NumItems=\"1\"/>"
                                  "<PolyhedronElementNodeCounts Filename=\"pn4.dat\" NumItems=\"1\"/><PolyhedronFaceCounts Filename=\"pf4.dat\" NumItems=\"1\"/>"
                                  "<PolyhedronFaceLocalNodes Filename=\"pl_ok.dat\" NumItems=\"12\"/><PolyhedronFaceNodeCounts Filename=\"pfn.dat\" NumItems=\"4\"/>"
                                  "</ElementGroup></Elements>"));
}

// Element groups built in memory, then interleaved into one FEM element list by their element
// indices.
TEST_F(QelmBlockEdge, ElementGroupsAndConversion)
{
    BlockRef<QelmElementBlock> e(new QelmElementBlock(db.get(), 1));
    auto* a = new QelmElementBlockGroup();
    a->type = WQFEM_ELEM_TRIANGLE;
    a->count = 3;
    a->connectivity = Ints({0, 1, 2, 1, 2, 3, 2, 3, 4});
    a->ids = Ints({7, 8, 9});
    a->elementIndices = Ints({0, 2, 4});
    ASSERT_TRUE(e->AddElementGroup(a));
    auto* q = new QelmElementBlockGroup();
    q->type = WQFEM_ELEM_QUAD;
    q->count = 2;
    q->connectivity = Ints({5, 6, 7, 8, 9, 10, 11, 12});
    q->ids = Ints({4, 5});
    q->elementIndices = Ints({1, 3});
    ASSERT_TRUE(e->AddElementGroup(q));
    auto* noIds = new QelmElementBlockGroup();
    noIds->type = WQFEM_ELEM_POINT;
    noIds->count = 1;
    noIds->connectivity = Ints({0});
    {
        LogCapture capture;
        // A group without ids cannot join groups that have ids. Ids are all-or-none across a
        // block, and the refused group is not counted below.
        EXPECT_FALSE(e->AddElementGroup(noIds));
        EXPECT_NE(capture.Text().find("Either all element groups must have IDs or none. (Element block ID 1)"), std::string::npos);
    }
    EXPECT_EQ(e->GetElementIndex(5), 4);
    // An id that no group carries answers -1.
    EXPECT_EQ(e->GetElementIndex(6), -1);
    // The returned object is reference counted: the test takes a reference with AddRef and gives
    // it back with Release at the end.
    WqDataFEMElements* raw = e->CreateFEMElements();
    ASSERT_NE(raw, nullptr);
    raw->AddRef();
    // 3 triangles plus 2 quads make 5 elements; the refused point group adds none.
    EXPECT_EQ(raw->GetNumElements(), 5);
    EXPECT_EQ(raw->GetElementType(1), WQFEM_ELEM_QUAD);
    EXPECT_EQ(raw->GetElementType(2), WQFEM_ELEM_TRIANGLE);
    // Starts follow the element order: tri, quad, tri, quad, tri.
    EXPECT_EQ(Vec(raw->GetElementStarts()), (std::vector<int>{0, 3, 7, 10, 14}));
    // Element 3 is the second quad, nodes 9 to 12, so its first node is 9.
    EXPECT_EQ(raw->GetElementNodes(3)[0], 9);
    // Element 4 is the third triangle, nodes 2, 3 and 4, so entry 2 is 4.
    EXPECT_EQ(raw->GetElementNodes(4)[2], 4);
    ASSERT_NE(raw->GetElementIds(), nullptr);
    // The ids follow the element order: triangle 7, quad 4, triangle 8, quad 5, triangle 9.
    EXPECT_EQ(Vec(*raw->GetElementIds()), (std::vector<int>{7, 4, 8, 5, 9}));
    raw->Release();
}

// Indexed face sets store one-based node numbers, where a negative number ends a polygon. Counts,
// end markers and ids must agree.
TEST_F(QelmBlockEdge, IndexedFaceSets)
{
    PutInts("Database001\\nomark.dat", {1, 2, 3});
    BlockRef<QelmIndexedFaceSetBlock> a(new QelmIndexedFaceSetBlock(db.get(), 1));
    // With no negative marker the three numbers form the single announced polygon.
    ASSERT_TRUE(ReadXml(a.get(), "<IndexedFaceSet ID=\"1\" NumPolygons=\"1\"><File Filename=\"nomark.dat\" NumItems=\"3\"/></IndexedFaceSet>"));
    // This case keeps no polygon starts, and its connects are stored zero-based (1, 2, 3 become 0,
    // 1, 2).
    EXPECT_EQ(a->GetPolygonStarts().GetCount(), 0);
    EXPECT_EQ(Vec(a->GetConnects()), (std::vector<int>{0, 1, 2}));

    // Three polygons of two nodes each: {1, -2}, {3, -4}, {5, -6}. The negative entries end a
    // polygon.
    PutInts("Database001\\three.dat", {1, -2, 3, -4, 5, -6});
    PutInts("Database001\\ids5.dat", {1, 2, 3, 4, 5});
    struct Case {
        const char* xml;
        const char* message;
    } cases[] = {
        {"<IndexedFaceSet ID=\"2\" NumPolygons=\"2\"><File Filename=\"three.dat\" NumItems=\"6\"/></IndexedFaceSet>",
         "Error reading IFS connects (IFS block ID 2)"},  // more end markers than polygons
        {"<IndexedFaceSet ID=\"2\" NumPolygons=\"2000000000\"><File Filename=\"three.dat\" NumItems=\"7\"/></IndexedFaceSet>",
         "Error reading IFS connects (IFS block ID 2)"},
        {"<IndexedFaceSet ID=\"2\" WithID=\"true\" NumPolygons=\"3\"><File Filename=\"three.dat\" NumItems=\"6\" IDs=\"ids5.dat\"/></IndexedFaceSet>",
         "Error reading IFS IDs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // Each case reuses id 2 with a new block. ReadXml overwrites the description first, so no
        // case sees the previous one.
        BlockRef<QelmIndexedFaceSetBlock> b(new QelmIndexedFaceSetBlock(db.get(), 2));
        std::string log;
        EXPECT_FALSE(ReadXml(b.get(), c.xml, &log));
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // A refused IFS read yields no face set.
        EXPECT_EQ(b->CreateIFS(), nullptr);
    }
    // A 0 is refused in a one-based face list, just as in element connectivity.
    PutInts("Database001\\zero.dat", {1, 0, -3});
    BlockRef<QelmIndexedFaceSetBlock> z(new QelmIndexedFaceSetBlock(db.get(), 3));
    EXPECT_FALSE(ReadXml(z.get(), "<IndexedFaceSet ID=\"3\" NumPolygons=\"1\"><File Filename=\"zero.dat\" NumItems=\"3\"/></IndexedFaceSet>"));

    BlockRef<QelmIndexedFaceSetBlock> ok(new QelmIndexedFaceSetBlock(db.get(), 4));
    ASSERT_TRUE(ReadXml(ok.get(), "<IndexedFaceSet ID=\"4\" NumPolygons=\"3\"><File Filename=\"three.dat\" NumItems=\"6\"/></IndexedFaceSet>"));
    WqIFS* ifs = ok->CreateIFS();
    ASSERT_NE(ifs, nullptr);
    ifs->AddRef();
    EXPECT_EQ(ifs->GetFaceCount(), 3);
    int start = -1, count = -1;
    // Faces start at 0, 2 and 4, two nodes each, so face 2 starts at 4 with count 2.
    ASSERT_TRUE(ifs->GetFace(2, &start, &count));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(count, 2);
    ifs->Release();
}

// Geometry descriptions in both layouts, without and with a per-state geometry count, and the
// references each layout accepts.
TEST_F(QelmBlockEdge, GeometryReading)
{
    BlockRef<QelmGeometryBlock> legacy(new QelmGeometryBlock(db.get(), 1));
    // The legacy layout has no GeometryCountPerState. The PandorAPIGeometryIDs child is passed
    // over, and the Elements and IFS references both go under geometry index 0.
    ASSERT_TRUE(ReadXml(legacy.get(), "<Geometry ID=\"1\"><State ID=\"2\"><Elements BlockID=\"4\" PartID=\"1\"/>"
                                      "<PandorAPIGeometryIDs/><IndexedFaceSet BlockID=\"5\"/></State></Geometry>"));
    EXPECT_FALSE(legacy->HasGeometryCountPerState());
    ASSERT_EQ(legacy->GetStateGeometry(0)->GetNumBlockRefs(0), 2);
    // References keep document order: the second one, index 1, is the indexed face set.
    EXPECT_EQ(legacy->GetStateGeometry(0)->GetBlockRef(0, 1).blockType, QELM_BLOCK_INDEXED_FACE_SET);

    struct Case {
        const char* xml;
        const char* message;
    } cases[] = {
        {"<Geometry ID=\"2\"><State ID=\"2\"><Nodes BlockID=\"4\"/></State></Geometry>",
         "Only Elements and Indexed face sets are allowed in geometry spec"},
        {"<Geometry ID=\"2\" GeometryCountPerState=\"1\"><State><Geometry Index=\"1\"/></State></Geometry>",
         "Illegal Geometry Index specified in Geometry::State::Geometry block"},
        {"<Geometry ID=\"2\" GeometryCountPerState=\"2000000000\"><State><Geometry Index=\"0\"/></State></Geometry>",
         "Illegal Geometry Index specified in Geometry::State::Geometry block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        BlockRef<QelmGeometryBlock> b(new QelmGeometryBlock(db.get(), 2));
        std::string log;
        EXPECT_FALSE(ReadXml(b.get(), c.xml, &log));
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }

    BlockRef<QelmGeometryInfoBlock> zero(new QelmGeometryInfoBlock(db.get(), 1));
    // A per-state geometry count of 0 is accepted and gives zero geometries.
    EXPECT_TRUE(ReadXml(zero.get(), "<GeometryInfo ID=\"1\" GeometryCountPerState=\"0\"/>"));
    EXPECT_EQ(zero->GetGeometryCount(), 0);
    // These must fail: a missing count, a negative count, and index 1 under a count of 1.
    for (const char* xml : {"<GeometryInfo ID=\"2\"/>", "<GeometryInfo ID=\"2\" GeometryCountPerState=\"-1\"/>",
                            "<GeometryInfo ID=\"2\" GeometryCountPerState=\"1\"><Geometry Index=\"1\"/></GeometryInfo>"}) {
        BlockRef<QelmGeometryInfoBlock> b(new QelmGeometryInfoBlock(db.get(), 2));
        EXPECT_FALSE(ReadXml(b.get(), xml)) << xml;
    }
}

// Geometry ids are given per distinct list of block references. States with equal lists share an
// id, and an API geometry id set on a state replaces the list-based id.
TEST_F(QelmBlockEdge, AssignGeometryIds)
{
    BlockRef<QelmGeometryBlock> g(new QelmGeometryBlock(db.get(), 1));
    g->SetGeometryCountPerState(1);
    // States 0 and 2 carry the same block list {1, 2}, while state 1 carries {3, 4}.
    const int lists[3][2] = {{1, 2}, {3, 4}, {1, 2}};
    for (int s = 0; s < 3; ++s) {
        auto* st = new QelmGeometryState(s, 1);
        for (int k = 0; k < 2; ++k) {
            QelmBlockRef r;
            r.blockId = lists[s][k];
            st->AddBlockRef(0, r);
        }
        g->AddStateGeometry(st);
    }
    WqIntArray index0;
    index0.Add(99);  // emptied first
    std::vector<WqIntArray*> perIndex{&index0};
    WqDataStateInfoINPArray states;
    for (int s = 0; s < 3; ++s) {
        auto* info = new WqDataStateInfo();
        info->SetId(s);
        states.Add(info);
    }
    // The distinct lists are numbered in first-seen order: {1, 2} gets 0 and {3, 4} gets 1. Each
    // state is then given the number of its own list.
    g->AssignGeometryIDs(perIndex, states);
    EXPECT_EQ(Vec(index0), (std::vector<int>{0, 1}));
    EXPECT_EQ(Vec(states.Get(0)->GetGeometryIds()), (std::vector<int>{0}));
    EXPECT_EQ(Vec(states.Get(1)->GetGeometryIds()), (std::vector<int>{1}));
    EXPECT_EQ(Vec(states.Get(2)->GetGeometryIds()), (std::vector<int>{0}));
    // State 2 reuses id 0 for its model id as well as its geometry id.
    EXPECT_EQ(Vec(states.Get(2)->GetModelIds()), (std::vector<int>{0}));

    // The distinct lists persist; an API id wins over the list.
    g->GetStateGeometry(1)->SetAPIGeometryID(0, 7);
    // On the second run the list numbering is kept, but state 1's API id 7 is reported instead of
    // its list number 1.
    g->AssignGeometryIDs(perIndex, states);
    EXPECT_EQ(Vec(index0), (std::vector<int>{0, 7}));
}

// Legacy geometry info lists one record per state, with a part for each Elements or IFS reference.
// Failures append nothing to the caller's array.
TEST_F(QelmBlockEdge, LegacyGeometryInfo)
{
    BlockRef<QelmGeometryBlock> g(new QelmGeometryBlock(db.get(), 1));
    Put("Database001\\Geometry\\Geometry0001.xml",
        "<Geometry ID=\"1\"><State ID=\"0\"><Elements BlockID=\"1\" PartID=\"4\" PartName=\"Hull\"/>"
        "<PandorAPIGeometryIDs/><IndexedFaceSet BlockID=\"2\"/><Elements BlockID=\"3\" PartID=\"-5\"/></State></Geometry>");
    g->SetFileName(WqString("Geometry\\Geometry0001.xml"));
    WqDataFEMGeometryInfoINPArray infos;
    WqError error;
    // Reading reaches the description through the file name alone; ReadBlock was never called on
    // this block.
    ASSERT_TRUE(g->GetLegacyGeometryInfo(&infos, &error));
    ASSERT_EQ(infos.GetCount(), 1);
    const WqDataFEMGeometryInfo* info = infos.Get(0);
    EXPECT_EQ(Vec(info->GetGeometryIds()), (std::vector<int>{0}));
    ASSERT_EQ(info->GetParts().GetCount(), 3);
    EXPECT_EQ(info->GetParts().Get(0)->GetId(), 4);
    EXPECT_EQ(Narrow(info->GetParts().Get(0)->GetName()), "Hull");
    // The face-set part reports 1, and the element part with PartID -5 reports 3, so a negative
    // PartID is not kept.
    EXPECT_EQ(info->GetParts().Get(1)->GetId(), 1);
    EXPECT_EQ(info->GetParts().Get(2)->GetId(), 3);

    BlockRef<QelmGeometryBlock> bad(new QelmGeometryBlock(db.get(), 2));
    Put("Database001\\Geometry\\Geometry0002.xml", "<Geometry ID=\"2\"><State><Nodes BlockID=\"1\"/></State></Geometry>");
    bad->SetFileName(WqString("Geometry\\Geometry0002.xml"));
    LogCapture log;
    // A Nodes reference fails the read, and the error code 8 goes into the caller's error.
    EXPECT_FALSE(bad->GetLegacyGeometryInfo(&infos, &error));
    EXPECT_EQ(error.GetCode(), 8);
    // The earlier record stays: the array is appended to, not cleared, and a failed read adds
    // nothing.
    EXPECT_EQ(infos.GetCount(), 1);
    EXPECT_NE(log.Text().find("Only Elements and Indexed face sets are allowed in geometry spec"), std::string::npos);

    BlockRef<QelmGeometryBlock> empty(new QelmGeometryBlock(db.get(), 3));
    Put("Database001\\Geometry\\Geometry0003.xml", "<Geometry ID=\"3\"/>");
    empty->SetFileName(WqString("Geometry\\Geometry0003.xml"));
    // A geometry with no states succeeds and adds no record.
    EXPECT_TRUE(empty->GetLegacyGeometryInfo(&infos, &error));
    EXPECT_EQ(infos.GetCount(), 1);
}

// Result value storage: reserve, fill, single-value setters and rewriting. Also the dimension and
// size checks made when reading.
TEST_F(QelmBlockEdge, ResultValuesRules)
{
    BlockRef<QelmResultValuesBlock> v(new QelmResultValuesBlock(db.get(), 1));
    // Reserving zero values fails.
    EXPECT_FALSE(v->Reserve(0, false, false));
    v->SetNumDimensions(3);
    float six[6] = {1, 2, 3, 4, 5, 6};
    int ids[2] = {10, 20};
    // With 3 dimensions, six floats make two vectors, one id each.
    ASSERT_TRUE(v->SetValues(six, 6, ids));
    // A scalar or tensor setter does not apply to a 3-dimensional block.
    EXPECT_FALSE(v->SetScalarOrTensorValue(0, 1.0f, -1));
    // Index 1 is the second vector and can be replaced with a new id. Index 2 at the next line is
    // beyond the two values and is refused.
    EXPECT_TRUE(v->SetVectorValue(1, WqVectorFloat(7, 8, 9), 30));
    EXPECT_FALSE(v->SetVectorValue(2, WqVectorFloat(7, 8, 9), -1));
    ASSERT_TRUE(v->WriteBlock());
    // Filled again with fewer values and no ids: the second write holds exactly those.
    float three[3] = {0.5f, 0.25f, 0.125f};
    // Refilling replaces everything: 3 floats at 3 dimensions give one value, and with null ids
    // the block no longer has ids.
    ASSERT_TRUE(v->SetValues(three, 3, nullptr));
    EXPECT_FALSE(v->HasIDs());
    ASSERT_TRUE(v->WriteBlock());
    BlockRef<QelmResultValuesBlock> back(new QelmResultValuesBlock(db.get(), 1));
    back->SetFileName(WqString("ResultValues\\ResultValues0001.xml"));
    ASSERT_TRUE(back->ReadBlock());
    // The rewritten entry holds only the last fill: one value and no ids.
    EXPECT_EQ(back->GetNumValues(), 1);
    EXPECT_FALSE(back->HasIDs());
    WqVectorFloatArray empty;
    ASSERT_TRUE(v->SetVectors(empty, nullptr));
    // Filling with an empty vector array succeeds and leaves 0 values.
    EXPECT_EQ(v->GetNumValues(), 0);

    std::string log;
    BlockRef<QelmResultValuesBlock> two(new QelmResultValuesBlock(db.get(), 2));
    PutInts("Database001\\v.dat", {1, 2});
    // Only some dimension counts are accepted, and 2 is not among them.
    EXPECT_FALSE(ReadXml(two.get(), "<ResultValues ID=\"2\" NumDimensions=\"2\"><File Filename=\"v.dat\" NumItems=\"1\"/></ResultValues>", &log));
    EXPECT_NE(log.find("Illegal number of dimensions for result values"), std::string::npos);
    BlockRef<QelmResultValuesBlock> none(new QelmResultValuesBlock(db.get(), 3));
    // A description without a data file cannot be read at all.
    EXPECT_FALSE(ReadXml(none.get(), "<ResultValues ID=\"3\"/>", &log));
    EXPECT_NE(log.find("Cannot get info from Xml (Result values block ID 3)"), std::string::npos);
    BlockRef<QelmResultValuesBlock> tensor(new QelmResultValuesBlock(db.get(), 4));
    // A tensor needs 6 floats, 24 bytes. The file holds two 4-byte ints, 8 bytes, so it contains 0
    // whole tensors against the 1 announced.
    EXPECT_FALSE(ReadXml(tensor.get(), "<ResultValues ID=\"4\" NumDimensions=\"6\"><File Filename=\"v.dat\" NumItems=\"1\"/></ResultValues>", &log));
    EXPECT_NE(log.find("Number of specified tensors (1) does not match number of tensors (0)"), std::string::npos) << log;
}

// Transformation matrices are read from RowN text lists. A word that is not a number gives
// infinity, and rows the description leaves out stay identity.
TEST_F(QelmBlockEdge, MatrixAndIntListForms)
{
    BlockRef<QelmTransformationResultValuesBlock> t(new QelmTransformationResultValuesBlock(db.get(), 1));
    ASSERT_TRUE(ReadXml(t.get(), "<TransformationResultValues ID=\"1\" MapToBlockType=\"elements\">"
                                 "<Row1>2 0 0 5</Row1><Row2>0 x 0 0</Row2></TransformationResultValues>"));
    // The lower-case word "elements" gives 999999 for the map-to block type.
    EXPECT_EQ(t->GetMapToBlockType(), 999999);
    // Row1's fourth number, 5, lands at GetRowPtr(3)[0], so Row n fills index n-1 of every
    // GetRowPtr. In the same way Row2's "x" lands at GetRowPtr(1)[1] as infinity.
    EXPECT_EQ(t->GetMatrix().GetRowPtr(3)[0], 5.0);
    EXPECT_TRUE(std::isinf(t->GetMatrix().GetRowPtr(1)[1]));
    EXPECT_EQ(t->GetMatrix().GetRowPtr(2)[2], 1.0);  // Row3 missing: identity column
    EXPECT_EQ(t->GetMatrix().GetRowPtr(3)[3], 1.0);
}

// Data is read once. ReadBlock on a loaded block answers true without opening the entry again, and
// only ReleaseData makes it read again.
TEST_F(QelmBlockEdge, ReadOnceAndRelease)
{
    BlockRef<QelmNodeBlock> n(new QelmNodeBlock(db.get(), 5));
    WqVectorFloatArray c;
    c.Add(WqVectorFloat(1, 2, 3));
    n->SetNodes(c, nullptr);
    ASSERT_TRUE(n->WriteBlock());
    BlockRef<QelmNodeBlock> r(new QelmNodeBlock(db.get(), 5));
    r->SetFileName(WqString("Nodes\\Nodes0005.xml"));
    ASSERT_TRUE(r->ReadBlock());
    // Loaded: a second read does not look at the entry again.
    Put("Database001\\Nodes\\Nodes0005.xml", "<Broken/>");
    // The broken description goes unnoticed because the block is still loaded.
    EXPECT_TRUE(r->ReadBlock());
    r->ReleaseData();
    EXPECT_FALSE(r->IsDataLoaded());
    LogCapture capture;
    // After release the broken description is read and refused. The capture only keeps its error
    // lines out of the test output.
    EXPECT_FALSE(r->ReadBlock());
}

// Blocks created with a null database live in memory only. WriteBlock fails, while WriteToDatabase
// writes the entry and its table-of-contents record without attaching the block.
TEST_F(QelmBlockEdge, BlocksWithoutDatabaseWriteThroughWriteToDatabase)
{
    BlockRef<QelmNodeBlock> n(new QelmNodeBlock(nullptr, 9));
    // Reserve and AddNode fill the block directly; the node ids passed are -1.
    ASSERT_TRUE(n->Reserve(2, false));
    n->AddNode(1, 1, 1, -1);
    n->AddNode(2, 2, 2, -1);
    EXPECT_EQ(n->GetNumNodes(), 2);  // filled in memory: answered from the data
    EXPECT_EQ(n->GetNodeIndex(1), 1);
    EXPECT_EQ(n->GetNodeIndex(2), -1);
    // With no database there is nowhere to write, so WriteBlock fails.
    EXPECT_FALSE(n->WriteBlock());
    ASSERT_TRUE(n->WriteToDatabase(db.get()));
    // The block stays unattached after WriteToDatabase.
    EXPECT_EQ(n->GetDatabase(), nullptr);
    EXPECT_TRUE(Exists("Database001\\Nodes\\Nodes0009.xml"));
    const std::string toc = [&] {
        gzn::Array<unsigned char> bytes;
        // The table of contents is copied out as raw bytes and searched as text.
        db->GetTOC()->getAsRawData(bytes);
        return std::string(reinterpret_cast<const char*>(bytes.ptr()), bytes.size());
    }();
    // The entry is registered with its id and file name, "Nodes\\Nodes0009.xml".
    EXPECT_NE(toc.find("<Nodes ID=\"9\" File=\"Nodes\\Nodes0009.xml\""), std::string::npos) << toc;

    // An element block without a database still keeps its settings and reports 0 elements.
    BlockRef<QelmElementBlock> e(new QelmElementBlock(nullptr, 1));
    e->SetNodeBlockID(9);
    EXPECT_EQ(e->GetNodeBlockID(), 9);
    EXPECT_EQ(e->GetNumElements(), 0);
}

// Precomputed item kinds: words read without case, an unknown word gives 5, and numbers outside
// the known kinds write "Unknown".
TEST(QelmBlockVocabulary, PrecomputedItemKinds)
{
    EXPECT_EQ(QelmPrecomputedItemBlock::QelmPrecomputedTypeFromText(WqString("cutplane")), 0);
    EXPECT_EQ(QelmPrecomputedItemBlock::QelmPrecomputedTypeFromText(WqString("ISOVOLUME")), 2);
    // "particle trace" with a space gives 5, the same number "Unknown" gives at the next line.
    EXPECT_EQ(QelmPrecomputedItemBlock::QelmPrecomputedTypeFromText(WqString("particle trace")), 5);
    EXPECT_EQ(QelmPrecomputedItemBlock::QelmPrecomputedTypeFromText(WqString("Unknown")), 5);
    EXPECT_EQ(Narrow(QelmPrecomputedItemBlock::QelmPrecomputedTypeToText(3)), "CutSurface");
    EXPECT_EQ(Narrow(QelmPrecomputedItemBlock::QelmPrecomputedTypeToText(5)), "Unknown");
    // A negative kind also writes "Unknown".
    EXPECT_EQ(Narrow(QelmPrecomputedItemBlock::QelmPrecomputedTypeToText(-1)), "Unknown");
}

// Defaults that stored files rely on, read from hand-written descriptions.
TEST_F(QelmBlockEdge, PrecomputedReadDefaults)
{
    // One plane description exercises the defaults for short number lists, unreadable numbers,
    // absent attributes and the inheritance of part colour from the block.
    BlockRef<QelmPrecomputedCuttingPlaneBlock> plane(new QelmPrecomputedCuttingPlaneBlock(db.get(), 1));
    ASSERT_TRUE(ReadXml(plane.get(),
                        "<PrecomputedCuttingPlane ID=\"1\" Point=\"1 2\" SurfaceColor=\"0.5 0.5 0.5\" Opacity=\"x\">"
                        "<State ID=\"4\"><Part IFSBlockID=\"3\"/><Part SurfaceColor=\"0 1 0\" FringesResultMapping=\"polygon\"/></State>"
                        "<State><Grid NodeBlockID=\"6\" NumI=\"2\"/></State></PrecomputedCuttingPlane>"));
    EXPECT_EQ(plane->GetNormal().z, 0.0);  // no "Normal": the zero vector, unlike a new block
    EXPECT_EQ(plane->GetPoint().x, 0.0);   // two numbers: the default
    // Each channel 0.5 times 255 is 127.5, which is stored as 127.
    EXPECT_EQ(plane->GetSurfaceColor(), gzn::Color3ub(127, 127, 127));
    // The unreadable Opacity "x" gives 1.
    EXPECT_EQ(plane->GetOpacity(), 1.0f);
    EXPECT_EQ(plane->GetSpecularIntensity(), 0.5f);
    EXPECT_TRUE(plane->GetSurfaceVisible());
    EXPECT_EQ(Narrow(plane->GetDrawStyle()), "surface");
    EXPECT_EQ(plane->GetCaseID(), -1);
    ASSERT_EQ(plane->GetNumStates(), 2);
    // The first part names only an IFS block, so its node block stays -1.
    const QelmPrecomputedPart* first = plane->GetState(0)->GetPart(0);
    EXPECT_EQ(first->ifsBlockId, 3);
    EXPECT_EQ(first->nodeBlockId, -1);
    EXPECT_EQ(first->fringesResultMapping, 1);  // no mapping: node
    EXPECT_EQ(first->surfaceColor, gzn::Color3ub(127, 127, 127));  // the block's colour
    EXPECT_EQ(plane->GetState(0)->GetPart(1)->surfaceColor, gzn::Color3ub(0, 255, 0));
    // "polygon" gives mapping 2, as in the result vocabulary.
    EXPECT_EQ(plane->GetState(0)->GetPart(1)->fringesResultMapping, 2);
    // A state without an ID reads as -1, and the grid's absent NumJ also reads as -1.
    EXPECT_EQ(plane->GetState(1)->stateId, -1);
    EXPECT_EQ(plane->GetState(1)->grid.nodeBlockId, 6);
    EXPECT_EQ(plane->GetState(1)->grid.numJ, -1);
    EXPECT_EQ(plane->FindState(12), nullptr);  // the cutting plane has no single-record rule

    // An iso-surface item ignores trace and grid; the kind is read without case.
    BlockRef<QelmPrecomputedItemBlock> iso(new QelmPrecomputedItemBlock(db.get(), 1));
    ASSERT_TRUE(ReadXml(iso.get(), "<PrecomputedItem ID=\"1\" ItemType=\"isosurface\"><State ID=\"2\">"
                                   "<ParticleTrace PositionNodeBlockID=\"5\"/><Grid NodeBlockID=\"6\"/></State></PrecomputedItem>"));
    // "isosurface" gives kind 1, and an absent ItemID reads as -1.
    EXPECT_EQ(iso->GetItemType(), 1);
    EXPECT_EQ(iso->GetItemID(), -1);
    // Both the trace and the grid of the iso-surface record are left unset, though the description
    // gives them.
    EXPECT_EQ(iso->GetState(0)->particleTrace.positionNodeBlockId, -1);
    EXPECT_EQ(iso->GetState(0)->grid.nodeBlockId, -1);
    // The single record is for state 2, so state 3 finds nothing.
    EXPECT_EQ(iso->FindState(3), nullptr);  // one record, but of state 2
    BlockRef<QelmPrecomputedItemBlock> cut(new QelmPrecomputedItemBlock(db.get(), 2));
    ASSERT_TRUE(ReadXml(cut.get(), "<PrecomputedItem ID=\"2\" ItemType=\"CUTPLANE\"><State ID=\"2\">"
                                   "<ParticleTrace PositionNodeBlockID=\"5\"/><Grid NodeBlockID=\"6\"/></State></PrecomputedItem>"));
    // A cut-plane item keeps its grid (node block 6) but not the particle trace.
    EXPECT_EQ(cut->GetItemType(), 0);
    EXPECT_EQ(cut->GetState(0)->particleTrace.positionNodeBlockId, -1);
    EXPECT_EQ(cut->GetState(0)->grid.nodeBlockId, 6);

    BlockRef<QelmPrecomputedParticleTraceGroupBlock> group(new QelmPrecomputedParticleTraceGroupBlock(db.get(), 1));
    // Only Trace children become traces: Other is skipped and two traces remain. An empty Trace
    // gives -1 for its block ids.
    ASSERT_TRUE(ReadXml(group.get(), "<PrecomputedParticleTraceGroup ID=\"1\"><Trace/><Other/><Trace MapScalarsBlockID=\"4\"/>"
                                     "</PrecomputedParticleTraceGroup>"));
    EXPECT_EQ(group->GetGroupID(), 0);  // absent: group 0, although a new block holds -1
    EXPECT_EQ(group->GetCaseID(), -1);
    ASSERT_EQ(group->GetNumTraces(), 2);
    EXPECT_EQ(group->GetTrace(0)->positionsBlockId, -1);
    EXPECT_EQ(group->GetTrace(1)->mapScalarsBlockId, 4);

    BlockRef<QelmPrecomputedIsovolumeBlock> vol(new QelmPrecomputedIsovolumeBlock(db.get(), 1));
    ASSERT_TRUE(ReadXml(vol.get(), "<PrecomputedIsovolume ID=\"1\" EnvironmentMapping=\"maybe\" SurfaceVisible=\"No\"/>"));
    // Only a recognised true word sets a flag, so "maybe" and "No" both give false.
    EXPECT_FALSE(vol->GetEnvironmentMapping());
    EXPECT_FALSE(vol->GetSurfaceVisible());
    // An absent maximum reads as 0 and an absent texture as an empty name.
    EXPECT_EQ(vol->GetMaxIsoValue(), 0.0);
    EXPECT_EQ(Narrow(vol->GetTextureName()), "");
}

// Text that precomputed blocks write for unset fields and for each item kind. It also fixes the
// attribute order of iso-volumes.
TEST_F(QelmBlockEdge, PrecomputedWrittenForms)
{
    // A trace item whose ids are all unset writes an empty trace element; "Unknown" stays.
    BlockRef<QelmPrecomputedItemBlock> trace(new QelmPrecomputedItemBlock(db.get(), 1));
    trace->SetItemType(QELM_PRECOMPUTED_PARTICLE_TRACE);
    trace->AddState(new QelmPrecomputedState());
    ASSERT_TRUE(trace->WriteBlock());
    const std::string traceXml = Raw("Database001\\PrecomputedItem\\PrecomputedItem0001.xml");
    // The element is still written when all its ids are unset, but with no attributes.
    EXPECT_NE(traceXml.find("<ParticleTrace />"), std::string::npos) << traceXml;

    BlockRef<QelmPrecomputedItemBlock> unknown(new QelmPrecomputedItemBlock(db.get(), 2));
    ASSERT_TRUE(ReadXml(unknown.get(), "<PrecomputedItem ID=\"2\" ItemType=\"Unknown\"/>"));
    EXPECT_EQ(unknown->GetItemType(), 5);
    ASSERT_TRUE(unknown->WriteBlock());
    // A kind read as "Unknown" writes back as "Unknown", with ItemID and CaseID -1 written out.
    EXPECT_NE(Raw("Database001\\PrecomputedItem\\PrecomputedItem0002.xml").find("ItemType=\"Unknown\" ItemID=\"-1\" CaseID=\"-1\""),
              std::string::npos);

    // Iso-surface items write neither trace nor grid, whatever their records hold.
    BlockRef<QelmPrecomputedItemBlock> iso(new QelmPrecomputedItemBlock(db.get(), 3));
    iso->SetItemType(QELM_PRECOMPUTED_ISOSURFACE);
    auto* s = new QelmPrecomputedState();
    s->grid.nodeBlockId = 1;
    s->particleTrace.positionNodeBlockId = 1;
    iso->AddState(s);
    ASSERT_TRUE(iso->WriteBlock());
    const std::string isoXml = Raw("Database001\\PrecomputedItem\\PrecomputedItem0003.xml");
    // The records' grid and trace ids are set, but nothing for them is written because of the item
    // kind.
    EXPECT_EQ(isoXml.find("<Grid"), std::string::npos);
    EXPECT_EQ(isoXml.find("<ParticleTrace"), std::string::npos);

    // The attribute order of the iso-volume description.
    BlockRef<QelmPrecomputedIsovolumeBlock> vol(new QelmPrecomputedIsovolumeBlock(db.get(), 1));
    ASSERT_TRUE(vol->WriteBlock());
    // A new iso-volume block writes its defaults in this fixed order. Note SurfaceColor "1 1 1",
    // white on a 0-to-1 scale.
    EXPECT_NE(Raw("Database001\\PrecomputedIsovolume\\PrecomputedIsovolume0001.xml")
                  .find("CaseID=\"-1\" IsovolumeID=\"-1\" MinIsoValue=\"0\" MaxIsoValue=\"0\" IsoScalarResultId=\"-1\" "
                        "MapScalarResultId=\"-1\" MapVectorResultId=\"-1\" SurfaceVisible=\"true\" SurfaceColor=\"1 1 1\" "
                        "Opacity=\"1\" SpecularIntensity=\"0.5\" DrawStyle=\"surface\" TextureName=\"\" EnvironmentMapping=\"false\""),
              std::string::npos);
}

// A description that cannot be read fails every block type cleanly: the precomputed ones
// without a message, the others with "Invalid XML"; a refused block keeps its flag clear.
TEST_F(QelmBlockEdge, DamagedDescriptionsOfTheNewTypes)
{
    // Each number here is a type the factory builds. The name QelmBlockTypeName gives for it is
    // used to form a matching root element.
    const int types[] = {8, 12, 16, 17, 19, 20, 21, 22};
    for (int t : types) {
        const std::string name = Narrow(QelmBlockTypeName(t));
        // There are four damaged forms: a wrong root, the right root with id 2 while the block is
        // 1, an unclosed tag, and an empty text.
        for (const std::string& xml : {std::string("<Other ID=\"1\"/>"), "<" + name + " ID=\"2\"/>", std::string("<" + name),
                                       std::string("")}) {
            SCOPED_TRACE(name + ": " + xml);
            // A new block each time, so no earlier failure or load carries over.
            BlockRef<QelmBlock> b(QelmBlock::CreateBlock(t, db.get(), 1));
            ASSERT_NE(b.get(), nullptr);
            std::string log;
            EXPECT_FALSE(ReadXml(b.get(), xml, &log));
            EXPECT_FALSE(b->IsDataLoaded());
            // Types 16 and 19 upward fail without "Invalid XML", while the others must log it.
            const bool precomputed = t == 16 || t >= 19;
            EXPECT_EQ(log.find("Invalid XML") != std::string::npos, !precomputed) << log;
        }
    }
}

// Cross-section parameters are read from the attributes after the first. Values that are not
// numbers become FLT_MAX. On writing, parameter names must be usable as attribute names.
TEST_F(QelmBlockEdge, CrossSectionParameters)
{
    BlockRef<QelmCrossSectionsBlock> b(new QelmCrossSectionsBlock(db.get(), 1));
    ASSERT_TRUE(ReadXml(b.get(), "<CrossSections ID=\"1\">"
                                 "<CrossSection Height=\"4\" Type=\"channel\" Width=\"Undefined\" Flange=\"thin\" Web=\"\"/>"
                                 "<CrossSection/><Other Type=\"BOX\"/></CrossSections>"));
    // The Other element is not a cross section, and the empty CrossSection still counts: 2 in all.
    ASSERT_EQ(b->GetNumCrossSections(), 2);
    const QelmCrossSection* c = b->GetCrossSection(0);
    // "channel" read without case gives type 5.
    EXPECT_EQ(c->type, 5);
    // The first attribute is skipped by position: "Height" is lost, "Type" becomes a parameter.
    ASSERT_EQ(c->names.GetCount(), 4);
    EXPECT_EQ(Narrow(c->names[0]), "Type");
    // All four values, "channel", "Undefined", "thin" and "", are not numbers and read as FLT_MAX.
    EXPECT_EQ(c->values[0], FLT_MAX);
    EXPECT_EQ(c->values[1], FLT_MAX);
    EXPECT_EQ(c->values[2], FLT_MAX);
    EXPECT_EQ(c->values[3], FLT_MAX);
    // A cross section without a Type reads as -999.
    EXPECT_EQ(b->GetCrossSection(1)->type, -999);

    // Names that cannot stand as attributes are refused before the description is written.
    for (const char* bad : {"Type", "Width Top", "", "1st", "A"}) {
        SCOPED_TRACE(bad);
        BlockRef<QelmCrossSectionsBlock> w(new QelmCrossSectionsBlock(db.get(), 2));
        auto* cs = new QelmCrossSection();
        cs->names.Add(WqString("A"));
        cs->values.Add(1.0f);
        cs->names.Add(WqString(bad));
        cs->values.Add(2.0f);
        w->AddCrossSection(cs);
        LogCapture log;
        EXPECT_FALSE(w->WriteBlock());
        EXPECT_NE(log.Text().find("Illegal cross-section parameter name"), std::string::npos);
        // The check runs before anything is written, so no file is left behind.
        EXPECT_FALSE(Exists("Database001\\CrossSections\\CrossSections0002.xml"));
    }
    BlockRef<QelmCrossSectionsBlock> ok(new QelmCrossSectionsBlock(db.get(), 3));
    auto* cs = new QelmCrossSection();
    // Letters, digits not in first place, underscore, dot, hyphen and colon are all accepted in a
    // name.
    cs->names.Add(WqString("_a.b-c:1"));
    cs->values.Add(1.0f);
    ok->AddCrossSection(cs);
    EXPECT_TRUE(ok->WriteBlock());
}

// Position result blocks check dimension, map-to id and all array lengths before writing. A
// refused block leaves neither its description nor its positions data file.
TEST_F(QelmBlockEdge, PositionResultWriteChecks)
{
    WqVectorFloatArray five;
    WqFloatArray fiveScalars;
    for (int i = 0; i < 5; ++i) {
        five.Add(WqVectorFloat(static_cast<float>(i), 0, 0));
        fiveScalars.Add(static_cast<float>(i));
    }
    struct Case {
        int dimension;
        int mapTo;
        std::vector<int> indices;
        int positions;
        int types;
        const char* message;
    } cases[] = {
        {2, 1, {0, 1, 2, 3, 4}, 5, 0, "Result has illegal dimension."},
        {1, -1, {0, 1, 2, 3, 4}, 5, 0, "No map to block ID (element) specified."},
        {3, 1, {}, 5, 5, "No element indices specified for position result values"},
        {1, 1, {0, 1, 2, 3}, 5, 0, "Num IDs differs from num. results"},
        {1, 1, {0, 1, 2, 3, 4}, 4, 0, "Num positions differs from num. results"},
        {3, 1, {0, 1, 2, 3, 4}, 5, 4, "Num vector types differs from num. results"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        BlockRef<QelmPositionResultValuesBlock> b(new QelmPositionResultValuesBlock(db.get(), 1));
        b->SetDimension(c.dimension);
        b->SetMapToBlockID(c.mapTo);
        WqIntArray indices;
        for (int i : c.indices)
            indices.Add(i);
        b->SetElementIndices(indices);
        WqVectorFloatArray positions;
        for (int i = 0; i < c.positions; ++i)
            positions.Add(five[i]);
        b->SetPositions(positions);
        // Both scalar and vector results are always given; the dimension decides which ones are
        // checked.
        b->SetScalarResults(fiveScalars);
        b->SetVectorResults(five);
        WqIntArray types;
        for (int i = 0; i < c.types; ++i)
            types.Add(i);
        b->SetVectorTypes(types);
        LogCapture log;
        EXPECT_FALSE(b->WriteBlock());
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        EXPECT_FALSE(Exists("Database001\\PositionResultValues\\PositionResultValues0001.xml"));
        EXPECT_FALSE(Exists("Database001\\PositionResultValues\\PositionResultValues0001-Positions.dat"));
    }
    // Vectors without types, and an empty block, are written and read back.
    BlockRef<QelmPositionResultValuesBlock> untyped(new QelmPositionResultValuesBlock(db.get(), 2));
    untyped->SetDimension(3);
    untyped->SetMapToBlockID(1);
    untyped->SetPositions(five);
    untyped->SetVectorResults(five);
    untyped->SetElementIndices(Ints({0, 0, 1, 1, 2}));
    ASSERT_TRUE(untyped->WriteBlock());
    BlockRef<QelmPositionResultValuesBlock> empty(new QelmPositionResultValuesBlock(db.get(), 3));
    empty->SetMapToBlockID(1);
    ASSERT_TRUE(empty->WriteBlock());
    for (int id : {2, 3}) {
        BlockRef<QelmPositionResultValuesBlock> back(new QelmPositionResultValuesBlock(db.get(), id));
        // The entry name plus ".xml" is the file name that WriteBlock used.
        back->SetFileName(back->GetEntryName() + WqString(".xml"));
        EXPECT_TRUE(back->ReadBlock()) << id;
    }
}

// Reading position results: element indices and positions are required, file sizes must match the
// counts, and the dimension decides whether scalars or vectors with types are needed.
TEST_F(QelmBlockEdge, PositionResultReadChecks)
{
    PutInts("Database001\\i2.dat", {0, 1});
    PutInts("Database001\\i3.dat", {0, 1, 2});
    // 24 bytes are two positions of three 4-byte floats. s2.dat holds two floats in 8 bytes, and
    // odd.dat's 7 bytes fit no whole count.
    Put("Database001\\p2.dat", std::string(24, '\0'));
    Put("Database001\\s2.dat", std::string(8, '\0'));
    Put("Database001\\odd.dat", std::string(7, '\0'));
    const std::string indices2 = "<ElementIndices Filename=\"i2.dat\" NumItems=\"2\"/>";
    const std::string positions2 = "<Positions Filename=\"p2.dat\" NumItems=\"2\"/>";
    struct Case {
        std::string body;
        const char* message;
    } cases[] = {
        {positions2, "No element indices specified for position result values"},
        {"<ElementIndices Filename=\" \" NumItems=\"2\"/>" + positions2, "No element indices specified for position result values"},
        {indices2, "No positions specified for position result values"},
        {"<ElementIndices Filename=\"i2.dat\" NumItems=\"3\"/>" + positions2, "Error reading position data"},
        {"<ElementIndices Filename=\"missing.dat\" NumItems=\"2\"/>" + positions2, "Error reading position data"},
        {indices2 + "<Positions Filename=\"odd.dat\" NumItems=\"2\"/>", "Error reading position data"},
        {indices2 + positions2, "No scalar values specified for position result values"},
        {indices2 + positions2 + "<ScalarResult Filename=\"s2.dat\" NumItems=\"1000000000\"/>", "Error reading position data"},
        {"<ElementIndices Filename=\"i3.dat\" NumItems=\"3\"/>" + positions2 + "<ScalarResult Filename=\"s2.dat\" NumItems=\"2\"/>",
         "Error reading position data: 2 positions, 3 element indices, 2 values"},
    };
    // Each case gets its own id, entry and new block.
    int id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string xml = "<PositionResultValues ID=\"" + std::to_string(id) + "\" Dimension=\"1\">" + c.body +
                                "</PositionResultValues>";
        BlockRef<QelmPositionResultValuesBlock> b(new QelmPositionResultValuesBlock(db.get(), id++));
        std::string log;
        EXPECT_FALSE(ReadXml(b.get(), xml, &log));
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_FALSE(b->IsDataLoaded());
    }
    // Without "Dimension" the values are read as vectors, and their types are required.
    BlockRef<QelmPositionResultValuesBlock> v(new QelmPositionResultValuesBlock(db.get(), 50));
    std::string log;
    // Without Dimension the values are taken as vectors, so scalars alone are not enough.
    EXPECT_FALSE(ReadXml(v.get(), "<PositionResultValues ID=\"50\">" + indices2 + positions2 +
                                      "<ScalarResult Filename=\"s2.dat\" NumItems=\"2\"/></PositionResultValues>", &log));
    EXPECT_NE(log.find("No vector values specified for position result values"), std::string::npos) << log;
    BlockRef<QelmPositionResultValuesBlock> t(new QelmPositionResultValuesBlock(db.get(), 51));
    // Vector results read as vectors still need their types file.
    EXPECT_FALSE(ReadXml(t.get(), "<PositionResultValues ID=\"51\">" + indices2 + positions2 +
                                      "<VectorResult Filename=\"p2.dat\" NumItems=\"2\"/></PositionResultValues>", &log));
    EXPECT_NE(log.find("No vector types specified for position result values"), std::string::npos) << log;
    BlockRef<QelmPositionResultValuesBlock> ok(new QelmPositionResultValuesBlock(db.get(), 52));
    ASSERT_TRUE(ReadXml(ok.get(), "<PositionResultValues ID=\"52\" VectorColor=\"1 0\">" + indices2 + positions2 +
                                      "<VectorResult Filename=\"p2.dat\" NumItems=\"2\"/>"
                                      "<VectorTypes Filename=\"i2.dat\" NumItems=\"2\"/></PositionResultValues>"));
    // The absent Dimension reads as -1.
    EXPECT_EQ(ok->GetDimension(), -1);
    EXPECT_EQ(ok->GetVectorResults().GetCount(), 2);
    // "1 0" gives only two numbers, so the colour falls back to white.
    EXPECT_EQ(ok->GetVectorColor(), gzn::Color3ub(255, 255, 255));
}

// 2D plot variables: each gets its own numbered data file when written. When reading, a missing or
// mismatched file fails the whole block, but the variables read before it stay.
TEST_F(QelmBlockEdge, PlotDataFiles)
{
    BlockRef<Qelm2DPlotDataBlock> plot(new Qelm2DPlotDataBlock(db.get(), 1));
    for (int i = 0; i < 2; ++i) {
        auto* v = new Qelm2DPlotVariable();
        v->values.Add(1.0f);
        plot->AddVariable(v);
    }
    ASSERT_TRUE(plot->WriteBlock());
    const std::string xml = Raw("Database001\\Plot2D\\Plot2D0001.xml");
    // A new variable writes an empty name and id -1.
    EXPECT_NE(xml.find("<Variable Name=\"\" ID=\"-1\">"), std::string::npos) << xml;
    // Variables are numbered from 0001 after the entry name, so the second variable's file ends in
    // "-0002.dat".
    EXPECT_NE(xml.find("Filename=\"Plot2D\\Plot2D0001-0002.dat\" NumItems=\"1\""), std::string::npos) << xml;
    // No IDs attribute is written for plot variables.
    EXPECT_EQ(xml.find("IDs="), std::string::npos);

    // f2.dat holds 8 bytes, two floats, which matches NumItems 2 for the good variable.
    Put("Database001\\f2.dat", std::string(8, '\0'));
    struct Case {
        std::string variable;
        const char* message;
    } cases[] = {
        {"<Variable Name=\"x\"/>", "No data file specified for plot"},
        {"<Variable><File Filename=\"\" NumItems=\"0\"/></Variable>", "No data file specified for plot"},
        {"<Variable><File Filename=\"f2.dat\" NumItems=\"3\"/></Variable>", "Error reading plot data"},
        {"<Variable><File Filename=\"f2.dat\"/></Variable>", "Error reading plot data"},
        {"<Variable><File Filename=\"none.dat\" NumItems=\"1\"/></Variable>", "Error reading plot data"},
    };
    int id = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        BlockRef<Qelm2DPlotDataBlock> b(new Qelm2DPlotDataBlock(db.get(), id));
        std::string log;
        // A good variable first: it stays in the block when the next one fails.
        EXPECT_FALSE(ReadXml(b.get(), "<Plot2D ID=\"" + std::to_string(id++) + "\"><Variable><File Filename=\"f2.dat\" NumItems=\"2\"/></Variable>" +
                                          c.variable + "</Plot2D>", &log));
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // The failing variable is not kept, but the good one is, giving a count of 1. The block is
        // still not marked loaded.
        EXPECT_EQ(b->GetNumVariables(), 1);
        EXPECT_FALSE(b->IsDataLoaded());
    }
}

} // namespace qelm_block_edge_test
