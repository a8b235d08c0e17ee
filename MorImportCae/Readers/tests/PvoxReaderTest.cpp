/*
 * Builds Pvox model files of versions 1, 3 and 4 byte by byte in a scratch directory, together
 * with their .pvxr result and .json part-tree companions, and runs PvoxReader over them. Each test
 * writes files with the put* packers and calls load, which runs Init, GetMetaData, GetGeometry and
 * GetResults in that order on one reader and keeps the outcome in a Loaded snapshot. The tests
 * then check element and node groups, group names and colours, and results. Malformed model files
 * must make Init fail, while a bad result file only drops the result. The last test calls the JSON
 * parser used for part trees directly.
 */
#include "MorImportCae/Readers/Pvox/PvoxJson.h"
#include "MorImportCae/Readers/Pvox/PvoxReader.h"
#include "MorImportCae/Readers/tests/ReaderTestSupport.h"

namespace pvox_reader_test {

namespace {

// Shape of one generated part. The defaults give a single primitive over three vertices in colour
// 0xFF0000FF, which the reader is expected to map to colour[0] from the top byte through colour[3]
// from the low byte.
struct Part
{
    uint32_t color = 0xFF0000FFu;
    int vertices = 3;
    int primitives = 1;
    // Only version 3 and 4 files write this count. Version 1 files carry none, so their indices
    // always assume 3 per primitive.
    int perPrimitive = 3;
};

// Vertex v of a part is (v, index, 0); primitive k uses vertices k, k+1, ... modulo the count.
void putPartBody(std::string& out, const Part& p, int index)
{
    for (int v = 0; v < p.vertices; ++v)
    {
        putF32(out, static_cast<float>(v));
        // The part index stored as y lets a test tell which part a node came from. For example,
        // vertex 2 of part 1 has y = 1 at coordinate index 3*2+1.
        putF32(out, static_cast<float>(index));
        putF32(out, 0.0f);
    }
}
// Writes primitives x perPrimitive indices. For 4 vertices and 2 primitives of 3 this gives 0 1 2
// 1 2 3. The vertices check avoids a modulo by zero and writes index 0 when a part has no
// vertices.
void putIndices(std::string& out, const Part& p)
{
    for (int k = 0; k < p.primitives; ++k)
        for (int j = 0; j < p.perPrimitive; ++j)
            putI32(out, p.vertices ? (k + j) % p.vertices : 0);
}

// Version 1 layout: marker word and part count, then for each part its colour, vertex count,
// primitive count, vertex triples and indices.
std::string pvoxV1(const std::vector<Part>& parts)
{
    std::string out;
    putI32(out, 120203);
    putI32(out, static_cast<int32_t>(parts.size()));
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        putU32(out, parts[i].color);
        putI32(out, parts[i].vertices);
        putI32(out, parts[i].primitives);
        putPartBody(out, parts[i], static_cast<int>(i));
        putIndices(out, parts[i]);
    }
    return out;
}

// Version 3 or 4 with one table of 2 x 3 values; every part carries the per-vertex triples and
// pairs that the reader skips.
std::string pvoxV34(const std::vector<Part>& parts, bool v4)
{
    std::string out;
    // These two marker words tell version 4 from version 3. The test with a leading 42 shows that
    // other words are refused.
    putI32(out, v4 ? 12072001 : 23121972);
    putI32(out, 1);
    putI32(out, static_cast<int32_t>(parts.size()));
    putI32(out, 0);
    // The 2 and 3 at byte offsets 16 and 20 size the table of 2 x 3 = 6 words written next. The
    // hostile-file test overwrites these two words.
    putI32(out, 2);
    putI32(out, 3);
    for (int i = 0; i < 6; ++i)
        putI32(out, 777);
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        const Part& p = parts[i];
        if (v4)
            putI32(out, 500 + static_cast<int>(i));
        putU32(out, p.color);
        putI32(out, p.vertices);
        putI32(out, 1);  // triples follow
        putI32(out, 0);  // pairs follow
        putI32(out, p.primitives);
        putI32(out, p.perPrimitive);
        putPartBody(out, p, static_cast<int>(i));
        // 20 filler bytes per vertex stand in the place of the triple and pair data. The reader
        // must step over them to reach the indices.
        out += std::string(static_cast<std::size_t>(p.vertices) * 20, '\x7F');
        putIndices(out, p);
    }
    return out;
}

// Result file layout: marker word and part count, then for each part a value count and that many
// floats. A non-negative partCount replaces the real count to produce a mismatch.
std::string pvxr(const std::vector<std::vector<float>>& values, int partCount = -1)
{
    std::string out;
    putI32(out, 20161115);
    putI32(out, partCount < 0 ? static_cast<int32_t>(values.size()) : partCount);
    for (const auto& v : values)
    {
        putI32(out, static_cast<int32_t>(v.size()));
        for (float f : v)
            putF32(out, f);
    }
    return out;
}

// Everything one reader pass yields. When init is false the other fields keep their defaults,
// because load returns early.
struct Loaded
{
    bool init = false;
    QelRDatabaseInfo meta;
    QelRGeometry geometry;
    QelRResult result;
    bool hasResult = false;
};

// Metadata and geometry must succeed once Init has. Results may fail without error, for instance
// when no .pvxr lies beside the file, so that outcome is recorded rather than asserted.
std::unique_ptr<Loaded> load(const std::string& file)
{
    std::unique_ptr<Loaded> l(new Loaded);
    PvoxReader reader;
    l->init = reader.Init(ScratchDir::list(file), nullptr, nullptr);
    if (!l->init)
        return l;
    EXPECT_TRUE(reader.GetMetaData(l->meta, nullptr, nullptr));
    EXPECT_TRUE(reader.GetGeometry(QelRGeometrySpec(), l->geometry, nullptr, nullptr));
    l->hasResult = reader.GetResults(QelRResultSpec(), l->result, nullptr, nullptr);
    return l;
}

const QelRElementGroupInfo* groupInfo(const Loaded& l, int i)
{
    // Metadata of element group i of geometry 0. Callers must pass an index below the group count,
    // since nothing checks it here.
    return l.meta.geometries.GetAt(0)->elementGroups.GetAt(i);
}

std::string nameOf(const Loaded& l, int i)
{
    WqString n = groupInfo(l, i)->name;
    // A null ASCII form yields an empty string, so an unnamed group compares equal to "".
    return n.GetAscii() ? n.GetAscii() : "";
}

} // namespace

using PvoxReaderTest = ScratchDir;

// Part 1 has 4 vertices and 2 primitives with indices 0 1 2 and 1 2 3. Its second element
// therefore starts at connectivity entry 3, and entry 5 is the last index of that primitive, 3.
// Element 1 of group 1 comes from part 1 and is expected to carry id 1.
TEST_F(PvoxReaderTest, Version1TwoColouredParts)
{
    Part red, green;
    red.color = 0xFF0000FFu;
    green.color = 0x00FF00FFu;
    green.vertices = 4;
    green.primitives = 2;
    const std::string file = write("m.pvox", pvoxV1({red, green}));
    PvoxReader probe;
    EXPECT_TRUE(probe.CanOpen(list(file)));
    auto l = load(file);
    ASSERT_TRUE(l->init);
    ASSERT_EQ(l->geometry.GetNumElementGroups(), 2);
    ASSERT_EQ(l->geometry.GetNumNodeGroups(), 2);
    const QelRElementGroup* g1 = l->geometry.GetElementGroup(1);
    EXPECT_EQ(g1->GetNumElements(), 2);
    EXPECT_EQ(g1->GetElementType(0), 2);
    EXPECT_EQ(g1->GetElementId(1), 1);
    EXPECT_EQ(g1->GetElementStart(1), 3);
    EXPECT_EQ(g1->GetConnectivityEntry(5), 3);
    EXPECT_EQ(l->geometry.GetNodeGroup(1)->GetNumNodes(), 4);
    EXPECT_DOUBLE_EQ(l->geometry.GetNodeGroup(1)->GetCoordinates()[3 * 2 + 1], 1.0);
    EXPECT_EQ(nameOf(*l, 0), "Part: 1");
    EXPECT_EQ(nameOf(*l, 1), "Part: 2");
    EXPECT_FLOAT_EQ(groupInfo(*l, 0)->colour[0], 1.0f);
    EXPECT_FLOAT_EQ(groupInfo(*l, 0)->colour[1], 0.0f);
    EXPECT_FLOAT_EQ(groupInfo(*l, 1)->colour[1], 1.0f);
    EXPECT_FLOAT_EQ(groupInfo(*l, 1)->colour[3], 1.0f);
    // With no .pvxr beside the file there is no result, and a single state with id 1 is reported.
    EXPECT_EQ(l->meta.results.GetCount(), 0);
    EXPECT_FALSE(l->hasResult);
    ASSERT_EQ(l->meta.states.GetCount(), 1);
    EXPECT_EQ(l->meta.states.GetAt(0)->id, 1);
}

// Covers one-vertex primitives (type code 17, one element per primitive) and a part with no
// primitives whose three written vertices yield no nodes. It also covers a four-vertex primitive
// (type code 4) and a.PVOX, which shows the extension is matched regardless of case.
TEST_F(PvoxReaderTest, Versions3And4WithPrimitiveKindsAndEmptyPart)
{
    for (bool v4 : {false, true})
    {
        Part points, quads, empty;
        points.perPrimitive = 1;
        points.primitives = 3;
        quads.vertices = 4;
        quads.perPrimitive = 4;
        empty.primitives = 0;
        const std::string file = write(v4 ? "a.PVOX" : "b.pvox", pvoxV34({points, empty, quads}, v4));
        PvoxReader probe;
        EXPECT_TRUE(probe.CanOpen(list(file)));
        auto l = load(file);
        ASSERT_TRUE(l->init);
        ASSERT_EQ(l->geometry.GetNumElementGroups(), 3);
        EXPECT_EQ(l->geometry.GetElementGroup(0)->GetElementType(0), 17);
        EXPECT_EQ(l->geometry.GetElementGroup(0)->GetNumElements(), 3);
        EXPECT_EQ(l->geometry.GetElementGroup(1)->GetNumElements(), 0);
        EXPECT_EQ(l->geometry.GetNodeGroup(1)->GetNumNodes(), 0);
        EXPECT_EQ(l->geometry.GetElementGroup(2)->GetElementType(0), 4);
        EXPECT_EQ(l->geometry.GetElementGroup(2)->GetConnectivityCount(), 4);
        EXPECT_EQ(nameOf(*l, 2), "Part: 3");
    }
}

// Part a has 3 vertices and gets one value, and part b has 4 vertices and gets four values. The
// single value is expected on each of a's 3 nodes, so item 2 reads 7.5, while b's values map one
// per node.
TEST_F(PvoxReaderTest, ResultsBesideTheFile)
{
    Part a, b;
    b.vertices = 4;
    b.primitives = 2;
    const std::string file = write("r.pvox", pvoxV1({a, b}));
    write("r.pvxr", pvxr({{7.5f}, {1, 2, 3, 4}}));
    auto l = load(file);
    ASSERT_TRUE(l->init);
    ASSERT_TRUE(l->hasResult);
    ASSERT_EQ(l->meta.results.GetCount(), 1);
    EXPECT_TRUE(l->meta.results.GetAt(0)->name == WqString(L"Pvox Scalar result"));
    EXPECT_EQ(l->meta.results.GetAt(0)->mappingType, 1);
    ASSERT_EQ(l->result.GetNumGroups(), 2);
    EXPECT_EQ(l->result.GetGroup(0)->GetNumItems(), 3);
    EXPECT_DOUBLE_EQ(l->result.GetGroup(0)->GetValues()[2], 7.5);
    EXPECT_DOUBLE_EQ(l->result.GetGroup(1)->GetValues()[3], 4.0);

    // Another part count, or a value count that fits no part, drops the result.
    for (const std::string& bad : {pvxr({{7.5f}, {1, 2, 3, 4}}, 3), pvxr({{7.5f}, {1, 2}}),
                                   pvxr({{7.5f}, {1, 2, 3, 4}}).substr(0, 20)})
    {
        // The cut at 20 bytes keeps the marker, the part count, a's count and value, and b's count
        // of 4, but none of b's values.
        write("r.pvxr", bad);
        auto d = load(file);
        ASSERT_TRUE(d->init);
        EXPECT_FALSE(d->hasResult);
        EXPECT_EQ(d->meta.results.GetCount(), 0);
    }
}

// Companion files are looked up by the model's stem regardless of case. The JSON names part 0
// "only".
TEST_F(PvoxReaderTest, CompanionFilesAreFoundWithoutCase)
{
    const std::string file = write("Model.pvox", pvoxV1({Part()}));
    write("MODEL.PVXR", pvxr({{2.0f}}));
    write("model.Json", R"({"roots":[{"name":"only","geoPartIndices":[0]}]})");
    auto l = load(file);
    ASSERT_TRUE(l->init);
    EXPECT_TRUE(l->hasResult);
    EXPECT_EQ(nameOf(*l, 0), "only");
}

// Each case rewrites t.json and reloads. A node's name is joined to its ancestors' names with " /
// ", and indices outside 0..3 or not integers, such as 1.5, are ignored. Once any node names a
// part, parts that no node names get an empty name. A tree naming no part, or JSON with trailing
// text, falls back to "Part: n". An empty root name is left out of the child name c, yet still
// leaves a leading separator in the grandchild name " / c / g".
TEST_F(PvoxReaderTest, PartTreeNames)
{
    const std::string file = write("t.pvox", pvoxV1({Part(), Part(), Part(), Part()}));
    struct Case
    {
        const char* json;
        std::vector<std::string> names;
    } cases[] = {
        {R"({"roots":[{"name":"model","geoPartIndices":[0],"children":[{"name":"body","geoPartIndices":[1,2,99,-1]}]}]})",
         {"model", "model / body", "model / body", ""}},
        {R"({"roots":[{"name":"a"},{"name":"b"}]})", {"Part: 1", "Part: 2", "Part: 3", "Part: 4"}},
        {R"({"roots":[{"name":"","children":[{"name":"c","geoPartIndices":[0],"children":[{"name":"g","geoPartIndices":[3]}]}]}]})",
         {"c", "", "", " / c / g"}},
        {R"({"roots":[{"name":"x","geoPartIndices":[0]}]} trailing)", {"Part: 1", "Part: 2", "Part: 3", "Part: 4"}},
        {R"({"roots":[{"name":"\u0041\"q","geoPartIndices":[1.5, 1]}]})", {"", "A\"q", "", ""}},
    };
    for (const Case& c : cases)
    {
        write("t.json", c.json);
        auto l = load(file);
        ASSERT_TRUE(l->init);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(nameOf(*l, i), c.names[static_cast<std::size_t>(i)]) << c.json << " part " << i;
    }
}

// Parts join into one group per colour, ordered by the colour read as a signed 32-bit value. Parts
// 1, 4, 7 and so on give 3333 elements, and parts 0, 3, ... 9999 give 3334. Part 1's primitive has
// 2 vertices, so the joined group carries per-element types: code 0 for that one and 2 for the
// rest.
TEST_F(PvoxReaderTest, ManyPartsJoinByColour)
{
    std::vector<Part> parts(10000);
    const uint32_t colors[3] = {0x10000000u, 0x80000000u, 0xF0000000u};
    for (std::size_t i = 0; i < parts.size(); ++i)
        parts[i].color = colors[i % 3];
    parts[1].perPrimitive = 2;  // the 0x80 group mixes lines and triangles
    // Version 3, since version 1 parts are all triangles.
    const std::string file = write("c.pvox", pvoxV34(parts, false));
    auto l = load(file);
    ASSERT_TRUE(l->init);
    ASSERT_EQ(l->geometry.GetNumElementGroups(), 3);
    // Signed order: 0x80000000, 0xF0000000, then 0x10000000.
    EXPECT_FLOAT_EQ(groupInfo(*l, 0)->colour[0], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(groupInfo(*l, 1)->colour[0], 240.0f / 255.0f);
    EXPECT_FLOAT_EQ(groupInfo(*l, 2)->colour[0], 16.0f / 255.0f);
    const QelRElementGroup* mixed = l->geometry.GetElementGroup(0);
    EXPECT_EQ(mixed->GetNumElements(), 3333);
    ASSERT_TRUE(mixed->HasElementTypes());
    EXPECT_EQ(mixed->GetElementType(0), 0);
    EXPECT_EQ(mixed->GetElementType(1), 2);
    // Element 1 of the joined group comes from part 4 and is expected to carry id 4.
    EXPECT_EQ(mixed->GetElementId(1), 4);
    // The second part's indices follow the first part's three vertices.
    EXPECT_EQ(mixed->GetConnectivityEntry(mixed->GetElementStart(1)), 3);
    // Each of the 3333 parts adds its own 3 nodes, and nodes are not shared between parts.
    EXPECT_EQ(l->geometry.GetNodeGroup(0)->GetNumNodes(), 3333 * 3);
    EXPECT_EQ(l->geometry.GetElementGroup(2)->GetNumElements(), 3334);
}

TEST_F(PvoxReaderTest, HostileAndForeignFilesAreRefused)
{
    PvoxReader probe;
    std::string other;
    putI32(other, 42);
    EXPECT_FALSE(probe.CanOpen(list(write("o.pvox", other))));
    // A valid version 1 body is refused under the .pvx extension.
    EXPECT_FALSE(probe.CanOpen(list(write("v.pvx", pvoxV1({Part()})))));
    EXPECT_FALSE(load(write("o2.pvox", other))->init);

    // The header claims 0x7FFFFFFF vertices but no vertex data follows, which must make Init fail.
    std::string huge;
    putI32(huge, 120203);
    putI32(huge, 1);
    putU32(huge, 0xFFu);
    putI32(huge, 0x7FFFFFFF);  // vertices the file does not hold
    putI32(huge, 1);
    EXPECT_FALSE(load(write("h.pvox", huge))->init);

    Part bad;
    std::string badIndex = pvoxV1({bad});
    // The last four bytes are the final index of the only triangle.
    badIndex.replace(badIndex.size() - 4, 4, std::string("\x09\0\0\0", 4));  // vertex 9 of 3
    EXPECT_FALSE(load(write("i.pvox", badIndex))->init);

    const std::string whole = pvoxV34({Part(), Part()}, true);
    // Dropping 6 bytes cuts into the last part's index words.
    EXPECT_FALSE(load(write("t.pvox", whole.substr(0, whole.size() - 6)))->init);

    // A table whose size overflows when multiplied out.
    std::string table = whole;
    // Bytes 16 to 23 are the two table dimensions. 0x7FFFFFFF times 0x7FFFFFFF does not fit in 32
    // bits.
    table.replace(16, 8, std::string("\xFF\xFF\xFF\x7F\xFF\xFF\xFF\x7F", 8));
    EXPECT_FALSE(load(write("c.pvox", table))->init);
}

// 300 nested arrays are refused and 100 are accepted, so the nesting limit lies between them. The
// bad inputs are empty, unclosed, a trailing comma, a missing colon, a leading zero, an unknown
// escape, a second top-level value, a partial literal and a raw newline inside a string.
TEST(PvoxJson, LimitsAndSyntax)
{
    pvoxjson::Value v;
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    EXPECT_FALSE(pvoxjson::parse(deep.data(), deep.size(), v));
    const std::string ok = std::string(100, '[') + std::string(100, ']');
    EXPECT_TRUE(pvoxjson::parse(ok.data(), ok.size(), v));
    for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "01", "\"\\x\"", "[1] 2", "tru", "\"a\nb\""})
        EXPECT_FALSE(pvoxjson::parse(bad, std::strlen(bad), v)) << bad;
    const char* good = R"( {"a": [1, -2.5e3, true, false, null, "s"], "a": 2} )";
    ASSERT_TRUE(pvoxjson::parse(good, std::strlen(good), v));
    ASSERT_TRUE(v.member(L"a")->isArray());  // the first of two equal names
    // A plain 1 is flagged as an integer, while -2.5e3 with its fraction and exponent is not.
    EXPECT_TRUE(v.member(L"a")->items[0].isInteger);
    EXPECT_FALSE(v.member(L"a")->items[1].isInteger);
    pvoxjson::Limits few;
    few.maxValues = 3;
    // The document holds more than three values, so a limit of three refuses it.
    EXPECT_FALSE(pvoxjson::parse(good, std::strlen(good), v, few));
}

} // namespace pvox_reader_test
