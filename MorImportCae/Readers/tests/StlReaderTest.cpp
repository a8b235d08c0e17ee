/*
 * Writes binary and text STL files into the scratch directory and runs each through readStl.
 * readStl probes with CanOpen, creates a reader from the prototype, calls Init and GetGeometry,
 * and copies out the first node and element group. The tests cover both byte orders, agreement
 * between the stored facet count and the file size, classifying text lines by their first word,
 * how far into a text file recognition looks, and the fixed metadata. Nodes are not merged across
 * facets, so shared corners appear once per facet.
 */
#include "MorImportCae/Readers/Stl/StlReader.h"
#include "MorImportCae/Readers/tests/ReaderTestSupport.h"

namespace stl_reader_test {

namespace {

// A binary file of n facets whose corners are (t, k, 0.5) for facet t and corner k.
std::string binaryStl(int n, bool bigEndian, const std::string& header = std::string(80, ' '),
                      int64_t storedCount = -1)
{
    // The header is cut or padded to exactly 80 bytes, followed by a 4-byte count taken from
    // storedCount when given, to fake a mismatch. Each facet then takes 50 bytes: 12 floats for a
    // zero normal and three corners, plus a 2-byte attribute. n facets thus make 84 + 50n bytes.
    std::string out = header.substr(0, 80);
    out.resize(80, ' ');
    putU32(out, static_cast<uint32_t>(storedCount < 0 ? n : storedCount), bigEndian);
    for (int t = 0; t < n; ++t)
    {
        for (int k = 0; k < 3; ++k)
            putF32(out, 0.0f, bigEndian);
        for (int k = 0; k < 3; ++k)
        {
            putF32(out, static_cast<float>(t), bigEndian);
            putF32(out, static_cast<float>(k), bigEndian);
            putF32(out, 0.5f, bigEndian);
        }
        out += std::string("\0\0", 2);
    }
    return out;
}

std::string facet(const char* a, const char* b, const char* c, const char* extra = nullptr)
{
    std::string s = "  facet normal 0 0 1\n    outer loop\n";
    s += std::string("      vertex ") + a + "\n";
    // A null b or c shortens the loop, and extra adds a fourth vertex.
    if (b)
        s += std::string("      vertex ") + b + "\n";
    if (c)
        s += std::string("      vertex ") + c + "\n";
    if (extra)
        s += std::string("      vertex ") + extra + "\n";
    s += "    endloop\n  endfacet\n";
    return s;
}

struct Read
{
    bool canOpen = false;
    bool geometryOk = false;
    int nodes = -1;
    int triangles = -1;
    std::vector<double> xyz;
    std::vector<int> connectivity;
};

// Init is expected to succeed for every file these tests pass, including ones CanOpen refuses, so
// failures show up in GetGeometry. Each triangle must start at entry 3*i, which means three
// connectivity entries per triangle, in order.
Read readStl(const std::string& p)
{
    Read r;
    StlReader prototype;
    const WqStringArray files = ScratchDir::list(p);
    r.canOpen = prototype.CanOpen(files);
    std::unique_ptr<WqFEMReader> reader(prototype.CreateInstance());
    EXPECT_TRUE(reader->Init(files, nullptr, nullptr));
    QelRGeometry geometry;
    r.geometryOk = reader->GetGeometry(QelRGeometrySpec(), geometry, nullptr, nullptr);
    // Groups are read only when geometry succeeded; otherwise nodes and triangles stay -1.
    if (r.geometryOk && geometry.GetNumNodeGroups() >= 1 && geometry.GetNumElementGroups() >= 1)
    {
        const QelRNodeGroup* nodes = geometry.GetNodeGroup(0);
        const QelRElementGroup* elements = geometry.GetElementGroup(0);
        r.nodes = nodes->GetNumNodes();
        r.triangles = elements->GetNumElements();
        r.xyz.assign(nodes->GetCoordinates(), nodes->GetCoordinates() + 3 * r.nodes);
        r.connectivity.assign(elements->GetConnectivity(),
                              elements->GetConnectivity() + elements->GetConnectivityCount());
        EXPECT_EQ(elements->GetElementType(0), 2);
        for (int i = 0; i < r.triangles; ++i)
            EXPECT_EQ(elements->GetElementStart(i), 3 * i);
    }
    reader->Close();
    return r;
}

} // namespace

using StlReaderTest = ScratchDir;

TEST_F(StlReaderTest, BinaryInBothByteOrders)
{
    for (bool bigEndian : {false, true})
    {
        // Facet t corner k is node 3t+k, so node 7 at xyz[21..23] holds (2, 1, 0.5).
        const Read r = readStl(write("b.stl", binaryStl(3, bigEndian)));
        EXPECT_TRUE(r.canOpen);
        ASSERT_TRUE(r.geometryOk);
        EXPECT_EQ(r.triangles, 3);
        EXPECT_EQ(r.nodes, 9);
        // Facet 2, corner 1.
        EXPECT_DOUBLE_EQ(r.xyz[(2 * 3 + 1) * 3 + 0], 2.0);
        EXPECT_DOUBLE_EQ(r.xyz[(2 * 3 + 1) * 3 + 1], 1.0);
        EXPECT_DOUBLE_EQ(r.xyz[(2 * 3 + 1) * 3 + 2], 0.5);
        EXPECT_EQ(r.connectivity, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    }
}

TEST_F(StlReaderTest, BinaryWhoseHeaderStartsWithSolid)
{
    // The header begins with "solid", yet the file must still be read as binary.
    const Read r = readStl(write("s.stl", binaryStl(2, false, "solid exported by a CAD program")));
    EXPECT_TRUE(r.canOpen);
    ASSERT_TRUE(r.geometryOk);
    EXPECT_EQ(r.triangles, 2);
}

TEST_F(StlReaderTest, BinaryCountMustMatchTheSize)
{
    // One extra byte after two facets still divides to 2; 49 more bytes do not.
    Read r = readStl(write("a.stl", binaryStl(2, false) + "x"));
    EXPECT_TRUE(r.canOpen);
    EXPECT_TRUE(r.geometryOk);
    const std::string truncated = binaryStl(2, false);
    // Two facets make 184 bytes. Cut by 10 to 174, (174 - 84) / 50 gives 1, not the stored 2.
    r = readStl(write("t.stl", truncated.substr(0, truncated.size() - 10)));
    EXPECT_FALSE(r.canOpen);
    EXPECT_FALSE(r.geometryOk);
    // A stored count of 0x7FFFFFFF is far beyond the 184 bytes present.
    r = readStl(write("c.stl", binaryStl(2, false, std::string(80, ' '), 0x7FFFFFFF)));
    EXPECT_FALSE(r.canOpen);
    EXPECT_FALSE(r.geometryOk);
    // A file with zero facets passes CanOpen but yields no geometry.
    r = readStl(write("z.stl", binaryStl(0, false)));
    EXPECT_TRUE(r.canOpen);
    EXPECT_FALSE(r.geometryOk);  // no triangles
    // Three bytes cannot even hold the header.
    r = readStl(write("short.stl", std::string("\0\1\2", 3)));
    EXPECT_FALSE(r.canOpen);
    EXPECT_FALSE(r.geometryOk);
}

TEST_F(StlReaderTest, TextSolid)
{
    const std::string text = "solid part\n" + facet("0 0 0", "1 0 0", "0 1 0") +
                             facet("1 0 0", "1 1 0", "0 1 0") + "endsolid part\n";
    const Read r = readStl(write("t.stl", text));
    EXPECT_TRUE(r.canOpen);
    ASSERT_TRUE(r.geometryOk);
    EXPECT_EQ(r.triangles, 2);
    EXPECT_EQ(r.nodes, 6);  // the shared edge is not merged
    // xyz[3] is node 1's x from "1 0 0", and xyz[16] is node 5's y from "0 1 0".
    EXPECT_DOUBLE_EQ(r.xyz[3], 1.0);
    EXPECT_DOUBLE_EQ(r.xyz[16], 1.0);
}

TEST_F(StlReaderTest, TextLoopsOfOtherSizesAndSecondSolid)
{
    // The third facet's corners become nodes 5 to 7, and exponents in either letter case parse, so
    // node 5 is (1, 25, -3). Solid b after the first endsolid adds nothing, leaving 2 triangles.
    const std::string text = "solid a\r\n" + facet("0 0 0", "1 0 0", "0 1 0", "9 9 9") + facet("5 5 5", "6 6 6", nullptr) +
                             facet("1e0 2.5E+1 -3", "1 0 0", "0 1 0") + "endsolid a\n" + "solid b\n" +
                             facet("0 0 0", "1 0 0", "0 1 0") + "endsolid b\n";
    const Read r = readStl(write("t.stl", text));
    ASSERT_TRUE(r.geometryOk);
    EXPECT_EQ(r.triangles, 2);
    EXPECT_EQ(r.nodes, 8);  // 3 + 2 + 3: the fourth vertex is dropped, the pair makes no triangle
    EXPECT_EQ(r.connectivity, (std::vector<int>{0, 1, 2, 5, 6, 7}));
    EXPECT_DOUBLE_EQ(r.xyz[15], 1.0);
    EXPECT_DOUBLE_EQ(r.xyz[16], 25.0);
    EXPECT_DOUBLE_EQ(r.xyz[17], -3.0);
}

TEST_F(StlReaderTest, SolidNamesHoldingKeywordsDoNotChangeTheLines)
{
    // Each line is read by its first word; what a name holds is never taken for a keyword.
    for (const char* name : {"part_outer", "vertex1", "endloop", "my endsolid", "outer vertex endloop", "end solid"})
    {
        SCOPED_TRACE(name);
        const std::string text = std::string("solid ") + name + "\n" + facet("0 0 0", "1 0 0", "0 1 0") +
                                 facet("1 0 0", "1 1 0", "0 1 0") + "endsolid " + name + "\n";
        const Read r = readStl(write("k.stl", text));
        EXPECT_TRUE(r.canOpen);
        ASSERT_TRUE(r.geometryOk);
        EXPECT_EQ(r.triangles, 2);
        EXPECT_EQ(r.nodes, 6);
    }
    // "end solid" in two words ends the solid; indentation does not matter.
    const Read r = readStl(write("e.stl", "\tsolid\n" + facet("0 0 0", "1 0 0", "0 1 0") + "  end solid x\n"));
    ASSERT_TRUE(r.geometryOk);
    EXPECT_EQ(r.triangles, 1);
    // A keyword that is not the first word does not count: this file never ends its solid.
    EXPECT_FALSE(readStl(write("n.stl", "solid x\n" + facet("0 0 0", "1 0 0", "0 1 0") + "x endsolid\n")).geometryOk);
}

TEST_F(StlReaderTest, TextRecognition)
{
    const std::string body = facet("0 0 0", "1 0 0", "0 1 0") + "endsolid\n";
    // Keywords in upper case are not recognised.
    EXPECT_FALSE(readStl(write("u.stl", "SOLID X\n  FACET NORMAL 0 0 1\n    OUTER LOOP\n      VERTEX 0 0 0\n")).canOpen);
    EXPECT_FALSE(readStl(write("e.stl", "")).canOpen);
    // Both lines must lie below line 100.
    EXPECT_TRUE(readStl(write("98.stl", std::string(97, '\n') + "solid x\n    outer loop\n" + body)).canOpen);
    EXPECT_FALSE(readStl(write("99.stl", std::string(98, '\n') + "solid x\n    outer loop\n" + body)).canOpen);
    EXPECT_FALSE(readStl(write("100.stl", std::string(99, '\n') + "solid x\n" + body)).canOpen);
}

TEST_F(StlReaderTest, TruncatedOrEmptyTextFails)
{
    const std::string whole = "solid part\n" + facet("0 0 0", "1 0 0", "0 1 0") + "endsolid part\n";
    // Cutting 14 bytes removes exactly the "endsolid part\n" line, so a solid without its end
    // fails.
    EXPECT_FALSE(readStl(write("t.stl", whole.substr(0, whole.size() - 14))).geometryOk);
    // A solid with no facets yields no geometry.
    EXPECT_FALSE(readStl(write("e.stl", "solid x\nendsolid x\n")).geometryOk);
}

TEST_F(StlReaderTest, MetaDataAndDescription)
{
    StlReader reader;
    WqFEMReaderInfo info;
    ASSERT_TRUE(reader.GetReaderInfo(info));
    EXPECT_TRUE(info.name == WqString(L"STL Interface"));
    EXPECT_TRUE(info.fileFilter == WqString(L"*.stl;*.sla"));
    EXPECT_EQ(info.value1, 1);
    WqStringArray two;
    two.Add(WqString(L"a.stl"));
    two.Add(WqString(L"b.stl"));
    // Init takes a single file, so a list of two is refused.
    EXPECT_FALSE(reader.Init(two, nullptr, nullptr));
    // Init succeeds for a path that does not exist, and the metadata comes from the name alone.
    // fileName keeps the base name with its original case.
    ASSERT_TRUE(reader.Init(list("/some/dir/part.STL"), nullptr, nullptr));
    QelRDatabaseInfo meta;
    ASSERT_TRUE(reader.GetMetaData(meta, nullptr, nullptr));
    EXPECT_TRUE(meta.modelName == WqString(L"STL Geometry Model"));
    EXPECT_TRUE(meta.fileName == WqString(L"part.STL"));
    ASSERT_EQ(meta.geometries.GetCount(), 1);
    EXPECT_EQ(meta.geometries.GetAt(0)->id, 0);
    ASSERT_EQ(meta.geometries.GetAt(0)->elementGroups.GetCount(), 1);
    EXPECT_EQ(meta.geometries.GetAt(0)->elementGroups.GetAt(0)->id, 1);
    ASSERT_EQ(meta.states.GetCount(), 1);
    EXPECT_EQ(meta.states.GetAt(0)->id, 999);
    EXPECT_TRUE(meta.states.GetAt(0)->name == WqString(L"Stl Geometry"));
    EXPECT_EQ(meta.results.GetCount(), 0);
}

} // namespace stl_reader_test
