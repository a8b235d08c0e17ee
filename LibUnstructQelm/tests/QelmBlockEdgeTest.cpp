// Edge cases of the block formats and refusal of malformed block descriptions.
#include "QelmBlockTestSupport.h"

#include <cfloat>
#include <cmath>

class QelmBlockEdge : public QelmDbTest {
protected:
    void SetUp() override
    {
        QelmDbTest::SetUp();
        NewDb(false);
    }
    // A block of that type and id reading the given description (and data files put
    // beforehand); answers the read's result and the error lines.
    bool ReadXml(QelmBlock* block, const std::string& xml, std::string* log = nullptr)
    {
        const std::string name = Narrow(block->GetEntryName()) + ".xml";
        Put("Database001\\" + name, xml);
        block->SetFileName(WqString(name.c_str()));
        LogCapture capture;
        const bool ok = block->ReadBlock();
        if (log)
            *log = capture.Text();
        return ok;
    }
};

TEST(QelmBlockVocabulary, WordsBothWays)
{
    EXPECT_EQ(Narrow(QelmResultTypeToText(0)), "None");
    EXPECT_EQ(QelmResultTypeFromText(WqString("None")), 1);
    EXPECT_EQ(QelmResultTypeFromText(WqString("vector")), 2);
    EXPECT_EQ(QelmResultTypeFromText(WqString(" Vector")), 1);
    EXPECT_EQ(Narrow(QelmResultTypeToText(9)), "Unknown");
    EXPECT_EQ(QelmMappingFromText(WqString("SurfaceNode")), 99);
    EXPECT_EQ(Narrow(QelmMappingToText(99)), "Unknown");
    EXPECT_EQ(QelmMappingFromText(WqString("Polygon")), 2);
    EXPECT_EQ(Narrow(QelmMappingToText(2)), "Element");
    EXPECT_EQ(QelmMappingFromText(WqString("polygonnode")), 3);
    EXPECT_EQ(QelmStrainTypeFromText(WqString("")), 0);
    EXPECT_EQ(QelmStrainTypeFromText(WqString("standard")), 2);
    EXPECT_EQ(Narrow(QelmComponentToText(17)), "3rd Principal Vector");
    EXPECT_EQ(QelmComponentFromText(WqString("von mises")), 11);
    EXPECT_EQ(QelmComponentFromText(WqString("Unknown")), 99);
    EXPECT_EQ(Narrow(QelmComponentToText(42)), "Unknown");
    EXPECT_EQ(QelmStateInfoBlock::QelmReferenceTypeFromText(WqString("Other")), 3);
    EXPECT_EQ(QelmStateInfoBlock::QelmReferenceTypeFromText(WqString("Frequency ")), 3);
    EXPECT_EQ(QelmStateInfoBlock::QelmReferenceTypeFromText(WqString("loadcase")), 2);
    EXPECT_EQ(Narrow(QelmStateInfoBlock::QelmReferenceTypeToText(7)), "Unknown");
    EXPECT_EQ(QelmCrossSectionTypeFromText(WqString("cone")), 8);
    EXPECT_EQ(QelmCrossSectionTypeFromText(WqString("unknown")), -999);
    EXPECT_EQ(Narrow(QelmCrossSectionTypeToText(9)), "UNKNOWN");
    EXPECT_EQ(Narrow(QelmPolyhedronFaceLocalNodesElementName), "PolyhedronFaceLocalNodes");
}

TEST_F(QelmBlockEdge, FactoryEntryNamesAndRootChecks)
{
    for (int t : {6, 7, 9, 13, -1, 23})
        EXPECT_EQ(QelmBlock::CreateBlock(t, db.get(), 1), nullptr) << t;
    BlockRef<QelmBlock> si(QelmBlock::CreateBlock(10, db.get(), 1));
    EXPECT_EQ(si->GetType(), 10);
    BlockRef<QelmGeometryBlock> g(new QelmGeometryBlock(db.get(), 7));
    EXPECT_EQ(Narrow(g->GetEntryName()), "Geometry\\Geometry0007");
    BlockRef<QelmResultBlock> big(new QelmResultBlock(db.get(), 12345));
    EXPECT_EQ(Narrow(big->GetEntryName()), "Results\\Results12345");

    std::string log;
    BlockRef<QelmNodeBlock> n(new QelmNodeBlock(db.get(), 1));
    EXPECT_FALSE(ReadXml(n.get(), "<Node ID=\"1\"/>", &log));
    EXPECT_NE(log.find("Illegal root element in Nodes block Xml 'Nodes\\Nodes0001.xml'"), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid XML"), std::string::npos);

    BlockRef<QelmResultBlock> r(new QelmResultBlock(db.get(), 4));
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
    EXPECT_FALSE(r->ReadMetaData());
    EXPECT_TRUE(r->ReadBlock());
}

TEST_F(QelmBlockEdge, ResultMetadataDefaults)
{
    BlockRef<QelmResultBlock> r(new QelmResultBlock(db.get(), 2));
    Put("Database001\\Results\\Results0002.xml",
        "<Results ID=\"2\"><Attribute Name=\"k\" Value=\"first\"/><Attribute Name=\"k\" Value=\"second\"/>"
        "<State ID=\"-1\"><ResultValues><Value0>5</Value0><Other>6</Other></ResultValues></State></Results>");
    r->SetFileName(WqString("Results\\Results0002.xml"));
    ASSERT_TRUE(r->ReadMetaData());
    EXPECT_EQ(r->GetDefaultScaleFactor(), 1.0f);
    EXPECT_EQ(r->GetBaseResultType(), 1);
    EXPECT_EQ(r->GetStrainType(), 0);
    EXPECT_EQ(r->GetResultMapping(), 99);
    EXPECT_EQ(r->GetDeriveOperation(), 0);
    EXPECT_EQ(Narrow(r->GetAttributeValue(WqString("k"))), "first");
    ASSERT_TRUE(r->ReadBlock());
    QelmResultStateEntry* any = r->FindStateResult(77);  // a single entry of state -1 serves all
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(Vec(any->ids), (std::vector<int>{5, 6}));
}

TEST_F(QelmBlockEdge, SetItemTypeAndTotals)
{
    BlockRef<QelmSetBlock> s(new QelmSetBlock(db.get(), 1));
    std::string log;
    EXPECT_FALSE(ReadXml(s.get(), "<Set ID=\"1\" ItemType=\"Node\"/>", &log));
    EXPECT_NE(log.find("Only element sets are supported"), std::string::npos);
    BlockRef<QelmSetBlock> s2(new QelmSetBlock(db.get(), 2));
    EXPECT_TRUE(ReadXml(s2.get(), "<Set ID=\"2\" ItemType=\" ELEMENT \"><Items BlockID=\"3\" BlockType=\"Elements\"/></Set>"));
    EXPECT_EQ(s2->GetTotalNumItems(), 0);  // absent "TotalNumItems" reads 0
    BlockRef<QelmSetBlock> s3(new QelmSetBlock(db.get(), 3));
    EXPECT_FALSE(ReadXml(s3.get(), "<Set ID=\"3\"><Items BlockID=\"3\" BlockType=\"Nodes\"/></Set>", &log));
    EXPECT_NE(log.find("Only element sets are supported"), std::string::npos);
    BlockRef<QelmSetBlock> s4(new QelmSetBlock(db.get(), 4));
    EXPECT_EQ(s4->GetTotalNumItems(), 2147483647);
}

TEST_F(QelmBlockEdge, StateInfoDefaults)
{
    BlockRef<QelmStateInfoBlock> b(new QelmStateInfoBlock(db.get(), 1));
    ASSERT_TRUE(ReadXml(b.get(),
                        "<StateInfo ID=\"1\"><State ID=\"3\" RefType=\"loadCASE\"/>"
                        "<State ID=\"4\" RefValue=\"Undefined\" RefType=\"Sometime\"><QelmExportInfo/></State></StateInfo>"));
    ASSERT_EQ(b->GetNumStateInfos(), 2);
    EXPECT_EQ(b->GetStateInfo(0)->refType, 2);
    EXPECT_TRUE(b->GetStateInfo(0)->polygonModel);
    EXPECT_EQ(b->GetStateInfo(0)->refValue, FLT_MAX);
    EXPECT_EQ(b->GetStateInfo(1)->refType, 3);
    EXPECT_TRUE(b->GetStateInfo(1)->polygonModel);
    EXPECT_EQ(b->FindStateInfo(5), nullptr);
}

TEST_F(QelmBlockEdge, ElementConnectivityZeroAndCounts)
{
    // A Quad group of 10 elements announcing 7 element nodes still reads 40 entries.
    std::vector<int> forty;
    for (int i = 0; i < 40; ++i)
        forty.push_back(i + 1);
    PutInts("Database001\\q.dat", forty);
    BlockRef<QelmElementBlock> e(new QelmElementBlock(db.get(), 1));
    ASSERT_TRUE(ReadXml(e.get(), "<Elements ID=\"1\"><ElementGroup Type=\"Quad\" NumElementNodes=\"7\">"
                                 "<File Filename=\"q.dat\" NumItems=\"10\"/></ElementGroup></Elements>"));
    EXPECT_EQ(e->GetElementGroup(0)->connectivity.GetCount(), 40);
    EXPECT_EQ(e->GetElementGroup(0)->connectivity[39], 39);

    PutInts("Database001\\z.dat", {1, 0, 3});
    BlockRef<QelmElementBlock> z(new QelmElementBlock(db.get(), 2));
    std::string log;
    EXPECT_FALSE(ReadXml(z.get(), "<Elements ID=\"2\"><ElementGroup Type=\"Triangle\" NumElementNodes=\"3\">"
                                  "<File Filename=\"z.dat\" NumItems=\"1\"/></ElementGroup></Elements>", &log));
    EXPECT_NE(log.find("Internal Qel Error!"), std::string::npos) << log;
    EXPECT_FALSE(z->IsDataLoaded());
}

TEST_F(QelmBlockEdge, MalformedElementBlocksAreRefused)
{
    PutInts("Database001\\c3.dat", {1, 2, 3, 2, 3, 4});  // two triangles
    PutInts("Database001\\ids2.dat", {5, 6});
    PutInts("Database001\\ids1.dat", {5});
    PutInts("Database001\\idx_dup.dat", {1, 1});
    PutInts("Database001\\idx_out.dat", {0, 2});
    PutInts("Database001\\poly.dat", {1, 2, 3, 4});
    PutInts("Database001\\pn4.dat", {4});
    PutInts("Database001\\pn5.dat", {5});
    PutInts("Database001\\pf4.dat", {4});
    PutInts("Database001\\pfn.dat", {3, 3, 3, 3});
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
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        std::string xml = c.xml;
        xml.replace(xml.find("ID=\"1\""), 6, "ID=\"" + std::to_string(id) + "\"");
        BlockRef<QelmElementBlock> e(new QelmElementBlock(db.get(), id++));
        std::string log;
        EXPECT_FALSE(ReadXml(e.get(), xml, &log));
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(e->CreateFEMElements(), nullptr);
    }
    // The well-formed polyhedron reads.
    BlockRef<QelmElementBlock> ok(new QelmElementBlock(db.get(), 99));
    EXPECT_TRUE(ReadXml(ok.get(), "<Elements ID=\"99\"><ElementGroup Type=\"Polyhedron\" NumElementNodes=\"4\"><File Filename=\"poly.dat\" NumItems=\"1\"/>"
                                  "<PolyhedronElementNodeCounts Filename=\"pn4.dat\" NumItems=\"1\"/><PolyhedronFaceCounts Filename=\"pf4.dat\" NumItems=\"1\"/>"
                                  "<PolyhedronFaceLocalNodes Filename=\"pl_ok.dat\" NumItems=\"12\"/><PolyhedronFaceNodeCounts Filename=\"pfn.dat\" NumItems=\"4\"/>"
                                  "</ElementGroup></Elements>"));
}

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
        EXPECT_FALSE(e->AddElementGroup(noIds));
        EXPECT_NE(capture.Text().find("Either all element groups must have IDs or none. (Element block ID 1)"), std::string::npos);
    }
    EXPECT_EQ(e->GetElementIndex(5), 4);
    EXPECT_EQ(e->GetElementIndex(6), -1);
    WqDataFEMElements* raw = e->CreateFEMElements();
    ASSERT_NE(raw, nullptr);
    raw->AddRef();
    EXPECT_EQ(raw->GetNumElements(), 5);
    EXPECT_EQ(raw->GetElementType(1), WQFEM_ELEM_QUAD);
    EXPECT_EQ(raw->GetElementType(2), WQFEM_ELEM_TRIANGLE);
    // Starts follow the element order: tri, quad, tri, quad, tri.
    EXPECT_EQ(Vec(raw->GetElementStarts()), (std::vector<int>{0, 3, 7, 10, 14}));
    EXPECT_EQ(raw->GetElementNodes(3)[0], 9);
    EXPECT_EQ(raw->GetElementNodes(4)[2], 4);
    ASSERT_NE(raw->GetElementIds(), nullptr);
    EXPECT_EQ(Vec(*raw->GetElementIds()), (std::vector<int>{7, 4, 8, 5, 9}));
    raw->Release();
}

TEST_F(QelmBlockEdge, IndexedFaceSets)
{
    PutInts("Database001\\nomark.dat", {1, 2, 3});
    BlockRef<QelmIndexedFaceSetBlock> a(new QelmIndexedFaceSetBlock(db.get(), 1));
    ASSERT_TRUE(ReadXml(a.get(), "<IndexedFaceSet ID=\"1\" NumPolygons=\"1\"><File Filename=\"nomark.dat\" NumItems=\"3\"/></IndexedFaceSet>"));
    EXPECT_EQ(a->GetPolygonStarts().GetCount(), 0);
    EXPECT_EQ(Vec(a->GetConnects()), (std::vector<int>{0, 1, 2}));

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
        BlockRef<QelmIndexedFaceSetBlock> b(new QelmIndexedFaceSetBlock(db.get(), 2));
        std::string log;
        EXPECT_FALSE(ReadXml(b.get(), c.xml, &log));
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(b->CreateIFS(), nullptr);
    }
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
    ASSERT_TRUE(ifs->GetFace(2, &start, &count));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(count, 2);
    ifs->Release();
}

TEST_F(QelmBlockEdge, GeometryReading)
{
    BlockRef<QelmGeometryBlock> legacy(new QelmGeometryBlock(db.get(), 1));
    ASSERT_TRUE(ReadXml(legacy.get(), "<Geometry ID=\"1\"><State ID=\"2\"><Elements BlockID=\"4\" PartID=\"1\"/>"
                                      "<PandorAPIGeometryIDs/><IndexedFaceSet BlockID=\"5\"/></State></Geometry>"));
    EXPECT_FALSE(legacy->HasGeometryCountPerState());
    ASSERT_EQ(legacy->GetStateGeometry(0)->GetNumBlockRefs(0), 2);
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
    EXPECT_TRUE(ReadXml(zero.get(), "<GeometryInfo ID=\"1\" GeometryCountPerState=\"0\"/>"));
    EXPECT_EQ(zero->GetGeometryCount(), 0);
    for (const char* xml : {"<GeometryInfo ID=\"2\"/>", "<GeometryInfo ID=\"2\" GeometryCountPerState=\"-1\"/>",
                            "<GeometryInfo ID=\"2\" GeometryCountPerState=\"1\"><Geometry Index=\"1\"/></GeometryInfo>"}) {
        BlockRef<QelmGeometryInfoBlock> b(new QelmGeometryInfoBlock(db.get(), 2));
        EXPECT_FALSE(ReadXml(b.get(), xml)) << xml;
    }
}

TEST_F(QelmBlockEdge, AssignGeometryIds)
{
    BlockRef<QelmGeometryBlock> g(new QelmGeometryBlock(db.get(), 1));
    g->SetGeometryCountPerState(1);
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
    g->AssignGeometryIDs(perIndex, states);
    EXPECT_EQ(Vec(index0), (std::vector<int>{0, 1}));
    EXPECT_EQ(Vec(states.Get(0)->GetGeometryIds()), (std::vector<int>{0}));
    EXPECT_EQ(Vec(states.Get(1)->GetGeometryIds()), (std::vector<int>{1}));
    EXPECT_EQ(Vec(states.Get(2)->GetGeometryIds()), (std::vector<int>{0}));
    EXPECT_EQ(Vec(states.Get(2)->GetModelIds()), (std::vector<int>{0}));

    // The distinct lists persist; an API id wins over the list.
    g->GetStateGeometry(1)->SetAPIGeometryID(0, 7);
    g->AssignGeometryIDs(perIndex, states);
    EXPECT_EQ(Vec(index0), (std::vector<int>{0, 7}));
}

TEST_F(QelmBlockEdge, LegacyGeometryInfo)
{
    BlockRef<QelmGeometryBlock> g(new QelmGeometryBlock(db.get(), 1));
    Put("Database001\\Geometry\\Geometry0001.xml",
        "<Geometry ID=\"1\"><State ID=\"0\"><Elements BlockID=\"1\" PartID=\"4\" PartName=\"Hull\"/>"
        "<PandorAPIGeometryIDs/><IndexedFaceSet BlockID=\"2\"/><Elements BlockID=\"3\" PartID=\"-5\"/></State></Geometry>");
    g->SetFileName(WqString("Geometry\\Geometry0001.xml"));
    WqDataFEMGeometryInfoINPArray infos;
    WqError error;
    ASSERT_TRUE(g->GetLegacyGeometryInfo(&infos, &error));
    ASSERT_EQ(infos.GetCount(), 1);
    const WqDataFEMGeometryInfo* info = infos.Get(0);
    EXPECT_EQ(Vec(info->GetGeometryIds()), (std::vector<int>{0}));
    ASSERT_EQ(info->GetParts().GetCount(), 3);
    EXPECT_EQ(info->GetParts().Get(0)->GetId(), 4);
    EXPECT_EQ(Narrow(info->GetParts().Get(0)->GetName()), "Hull");
    EXPECT_EQ(info->GetParts().Get(1)->GetId(), 1);
    EXPECT_EQ(info->GetParts().Get(2)->GetId(), 3);

    BlockRef<QelmGeometryBlock> bad(new QelmGeometryBlock(db.get(), 2));
    Put("Database001\\Geometry\\Geometry0002.xml", "<Geometry ID=\"2\"><State><Nodes BlockID=\"1\"/></State></Geometry>");
    bad->SetFileName(WqString("Geometry\\Geometry0002.xml"));
    LogCapture log;
    EXPECT_FALSE(bad->GetLegacyGeometryInfo(&infos, &error));
    EXPECT_EQ(error.GetCode(), 8);
    EXPECT_EQ(infos.GetCount(), 1);
    EXPECT_NE(log.Text().find("Only Elements and Indexed face sets are allowed in geometry spec"), std::string::npos);

    BlockRef<QelmGeometryBlock> empty(new QelmGeometryBlock(db.get(), 3));
    Put("Database001\\Geometry\\Geometry0003.xml", "<Geometry ID=\"3\"/>");
    empty->SetFileName(WqString("Geometry\\Geometry0003.xml"));
    EXPECT_TRUE(empty->GetLegacyGeometryInfo(&infos, &error));
    EXPECT_EQ(infos.GetCount(), 1);
}

TEST_F(QelmBlockEdge, ResultValuesRules)
{
    BlockRef<QelmResultValuesBlock> v(new QelmResultValuesBlock(db.get(), 1));
    EXPECT_FALSE(v->Reserve(0, false, false));
    v->SetNumDimensions(3);
    float six[6] = {1, 2, 3, 4, 5, 6};
    int ids[2] = {10, 20};
    ASSERT_TRUE(v->SetValues(six, 6, ids));
    EXPECT_FALSE(v->SetScalarOrTensorValue(0, 1.0f, -1));
    EXPECT_TRUE(v->SetVectorValue(1, WqVectorFloat(7, 8, 9), 30));
    EXPECT_FALSE(v->SetVectorValue(2, WqVectorFloat(7, 8, 9), -1));
    ASSERT_TRUE(v->WriteBlock());
    // Filled again with fewer values and no ids: the second write holds exactly those.
    float three[3] = {0.5f, 0.25f, 0.125f};
    ASSERT_TRUE(v->SetValues(three, 3, nullptr));
    EXPECT_FALSE(v->HasIDs());
    ASSERT_TRUE(v->WriteBlock());
    BlockRef<QelmResultValuesBlock> back(new QelmResultValuesBlock(db.get(), 1));
    back->SetFileName(WqString("ResultValues\\ResultValues0001.xml"));
    ASSERT_TRUE(back->ReadBlock());
    EXPECT_EQ(back->GetNumValues(), 1);
    EXPECT_FALSE(back->HasIDs());
    WqVectorFloatArray empty;
    ASSERT_TRUE(v->SetVectors(empty, nullptr));
    EXPECT_EQ(v->GetNumValues(), 0);

    std::string log;
    BlockRef<QelmResultValuesBlock> two(new QelmResultValuesBlock(db.get(), 2));
    PutInts("Database001\\v.dat", {1, 2});
    EXPECT_FALSE(ReadXml(two.get(), "<ResultValues ID=\"2\" NumDimensions=\"2\"><File Filename=\"v.dat\" NumItems=\"1\"/></ResultValues>", &log));
    EXPECT_NE(log.find("Illegal number of dimensions for result values"), std::string::npos);
    BlockRef<QelmResultValuesBlock> none(new QelmResultValuesBlock(db.get(), 3));
    EXPECT_FALSE(ReadXml(none.get(), "<ResultValues ID=\"3\"/>", &log));
    EXPECT_NE(log.find("Cannot get info from Xml (Result values block ID 3)"), std::string::npos);
    BlockRef<QelmResultValuesBlock> tensor(new QelmResultValuesBlock(db.get(), 4));
    EXPECT_FALSE(ReadXml(tensor.get(), "<ResultValues ID=\"4\" NumDimensions=\"6\"><File Filename=\"v.dat\" NumItems=\"1\"/></ResultValues>", &log));
    EXPECT_NE(log.find("Number of specified tensors (1) does not match number of tensors (0)"), std::string::npos) << log;
}

TEST_F(QelmBlockEdge, MatrixAndIntListForms)
{
    BlockRef<QelmTransformationResultValuesBlock> t(new QelmTransformationResultValuesBlock(db.get(), 1));
    ASSERT_TRUE(ReadXml(t.get(), "<TransformationResultValues ID=\"1\" MapToBlockType=\"elements\">"
                                 "<Row1>2 0 0 5</Row1><Row2>0 x 0 0</Row2></TransformationResultValues>"));
    EXPECT_EQ(t->GetMapToBlockType(), 999999);
    EXPECT_EQ(t->GetMatrix().GetRowPtr(3)[0], 5.0);
    EXPECT_TRUE(std::isinf(t->GetMatrix().GetRowPtr(1)[1]));
    EXPECT_EQ(t->GetMatrix().GetRowPtr(2)[2], 1.0);  // Row3 missing: identity column
    EXPECT_EQ(t->GetMatrix().GetRowPtr(3)[3], 1.0);
}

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
    EXPECT_TRUE(r->ReadBlock());
    r->ReleaseData();
    EXPECT_FALSE(r->IsDataLoaded());
    LogCapture capture;
    EXPECT_FALSE(r->ReadBlock());
}

TEST_F(QelmBlockEdge, BlocksWithoutDatabaseWriteThroughWriteToDatabase)
{
    BlockRef<QelmNodeBlock> n(new QelmNodeBlock(nullptr, 9));
    ASSERT_TRUE(n->Reserve(2, false));
    n->AddNode(1, 1, 1, -1);
    n->AddNode(2, 2, 2, -1);
    EXPECT_EQ(n->GetNumNodes(), 2);  // filled in memory: answered from the data
    EXPECT_EQ(n->GetNodeIndex(1), 1);
    EXPECT_EQ(n->GetNodeIndex(2), -1);
    EXPECT_FALSE(n->WriteBlock());
    ASSERT_TRUE(n->WriteToDatabase(db.get()));
    EXPECT_EQ(n->GetDatabase(), nullptr);
    EXPECT_TRUE(Exists("Database001\\Nodes\\Nodes0009.xml"));
    const std::string toc = [&] {
        gzn::Array<unsigned char> bytes;
        db->GetTOC()->getAsRawData(bytes);
        return std::string(reinterpret_cast<const char*>(bytes.ptr()), bytes.size());
    }();
    EXPECT_NE(toc.find("<Nodes ID=\"9\" File=\"Nodes\\Nodes0009.xml\""), std::string::npos) << toc;

    BlockRef<QelmElementBlock> e(new QelmElementBlock(nullptr, 1));
    e->SetNodeBlockID(9);
    EXPECT_EQ(e->GetNodeBlockID(), 9);
    EXPECT_EQ(e->GetNumElements(), 0);
}
