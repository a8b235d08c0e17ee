// The PTC reader on hand-written p-meshes and h-meshes: the .pnu path, Init's refusals, the
// element codes, the h-mesh and its p-elements, hostile counts, both binary byte orders, the
// missing tetrahedra and the mapping of element values onto the h-elements.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Ptc/PtcReader.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "MorImportCae/Readers/tests/ReaderTestSupport.h"

namespace ptc_reader_test {

namespace {

// Reaches the mesh reading without the kit: the files are set directly.
class MeshReader : public PtcReader
{
public:
    void setFiles(const std::string& neu, const std::string& pnu, bool binary)
    {
        m_neuFile = WqString(neu.c_str());
        m_pnuFile = WqString(pnu.c_str());
        m_neuBinary = binary;
    }
    bool read(QelRGeometry& geometry) { return getElements(geometry); }
    // The kit's element-node datasets, given by the test: the node ids of every p-element.
    std::vector<std::vector<int>> pElementNodes;
    bool readElementNodeDatasets(std::vector<int>& nodes, std::vector<int>& sizes, std::vector<int>& nodeIds,
                                 std::vector<std::int64_t>& firsts) override
    {
        nodes.clear();
        sizes.clear();
        nodeIds.clear();
        firsts.assign(1, 0);
        for (const auto& list : pElementNodes) {
            for (int id : list) {
                nodeIds.push_back(id);
                nodes.push_back(static_cast<int>(nodeIds.size()));
            }
            sizes.push_back(static_cast<int>(list.size()));
            firsts.push_back(firsts.back() + static_cast<std::int64_t>(list.size()));
        }
        return !pElementNodes.empty();
    }
    using PtcReader::m_numElements;
    using PtcReader::m_connectivityLength;
};

struct PElement
{
    int id, code;
    std::vector<int> nodes;
};

struct HNode
{
    int id, classNumber;
    std::vector<int> pNodes;
};

struct HElement
{
    int id, code;
    std::vector<int> nodes;
};

std::string PnuText(const std::vector<PElement>& elements)
{
    std::string s = "p-neutral 99 " + std::to_string(elements.size()) + "\n";
    for (const PElement& e : elements) {
        s += std::to_string(e.id) + " " + std::to_string(e.code);
        for (std::size_t k = 0; k < 8; ++k)
            s += " " + std::to_string(k < e.nodes.size() ? e.nodes[k] : 0);
        s += " 0 0 0\n";
    }
    return s;
}

std::string NeuText(const std::vector<HNode>& nodes, const std::vector<HElement>& elements)
{
    std::string s = "h-nodes " + std::to_string(nodes.size()) + "\n";
    for (const HNode& n : nodes) {
        s += std::to_string(n.id) + " 0.5 1.5 2.5\n" + std::to_string(n.classNumber);
        for (std::size_t k = 0; k < 8; ++k)
            s += " " + std::to_string(k < n.pNodes.size() ? n.pNodes[k] : 0);
        s += "\n";
    }
    s += "h-elements " + std::to_string(elements.size()) + "\n";
    for (const HElement& e : elements) {
        s += std::to_string(e.id) + " " + std::to_string(e.code);
        for (std::size_t k = 0; k < 8; ++k)
            s += " " + std::to_string(k < e.nodes.size() ? e.nodes[k] : 0);
        s += "\n";
    }
    return s;
}

void Word(std::string& out, int v, bool swap)
{
    putU32(out, static_cast<uint32_t>(v), swap);
}

std::string PnuBinary(const std::vector<PElement>& elements, bool swap)
{
    std::string s;
    for (int v : {2, 0, 0, 0, 0, 99, static_cast<int>(elements.size())})
        Word(s, v, swap);
    for (const PElement& e : elements) {
        Word(s, e.id, swap);
        Word(s, e.code, swap);
        for (std::size_t k = 0; k < 8; ++k)
            Word(s, k < e.nodes.size() ? e.nodes[k] : 0, swap);
        for (int k = 0; k < 3; ++k)
            Word(s, 0, swap);
    }
    return s;
}

std::string NeuBinary(const std::vector<HNode>& nodes, const std::vector<HElement>& elements, bool swap)
{
    std::string s;
    for (int v : {2, 0, 0, 0, 0, static_cast<int>(nodes.size()), 0})
        Word(s, v, swap);
    for (const HNode& n : nodes) {
        Word(s, n.id, swap);
        Word(s, n.classNumber, swap);
        for (std::size_t k = 0; k < 8; ++k)
            Word(s, k < n.pNodes.size() ? n.pNodes[k] : 0, swap);
        for (int k = 0; k < 3; ++k)
            Word(s, 0x3f800000, swap); // 1.0f
    }
    for (int v : {0, 0, 0, 0, 0, 0, static_cast<int>(elements.size())})
        Word(s, v, swap);
    for (const HElement& e : elements) {
        Word(s, e.id, swap);
        Word(s, e.code, swap);
        for (std::size_t k = 0; k < 8; ++k)
            Word(s, k < e.nodes.size() ? e.nodes[k] : 0, swap);
    }
    return s;
}

// Two hexahedral p-elements sharing the face 5-6-7-8, a 7-node one and one of an unknown
// code; h-nodes on the corners (class 0), an edge node of class 2 and a node of class 0 that
// is no p-node.
std::vector<PElement> TwoHexes()
{
    return {{100, 12, {1, 2, 3, 4, 5, 6, 7, 8}},
            {200, 12, {5, 6, 7, 8, 9, 10, 11, 12}},
            {300, 12, {1, 2, 3, 4, 5, 6, 7}},
            {400, -12, {1, 2, 3, 4, 5, 6}}};
}

std::vector<HNode> Corners()
{
    std::vector<HNode> nodes;
    for (int id = 1; id <= 12; ++id)
        nodes.push_back({id, 0, {}});
    nodes.push_back({50, 2, {1, 2}});
    nodes.push_back({51, 0, {}});
    return nodes;
}

class PtcMeshTest : public ScratchDir
{
protected:
    // Writes both files and reads the geometry; the output captured.
    bool readText(const std::vector<PElement>& p, const std::vector<HNode>& hn, const std::vector<HElement>& he,
                  std::string* out = nullptr)
    {
        return readFiles(PnuText(p), NeuText(hn, he), false, out);
    }
    bool readFiles(const std::string& pnu, const std::string& neu, bool binary, std::string* out = nullptr)
    {
        write("study.pnu", pnu);
        write("study.neu", neu);
        reader.setFiles(path("study.neu"), path("study.pnu"), binary);
        geometry.reset(new QelRGeometry);
        bool ok = false;
        const std::string o = CapturedOutput([&] { ok = reader.read(*geometry); });
        if (out)
            *out = o;
        return ok;
    }
    std::vector<int> nodesOf(int i) const
    {
        const auto& off = reader.elementOffsets();
        return std::vector<int>(reader.connectivity().begin() + off[static_cast<std::size_t>(i)],
                                reader.connectivity().begin() + off[static_cast<std::size_t>(i) + 1]);
    }

    MeshReader reader;
    std::unique_ptr<QelRGeometry> geometry{new QelRGeometry};
};

} // namespace

TEST(PtcReaderPaths, PnuPathAndInterfaceFiles)
{
    const struct
    {
        const char* neu;
        const char* pnu;
    } cases[] = {
        {"/work/bracket/bracket_static/bracket.neu", "/work/bracket/bracket.pnu"},
        {"D:\\work\\bracket\\bracket_static\\bracket.neu", "D:\\work\\bracket\\bracket.pnu"},
        {"study/analysis/x.neu", "study/x.pnu"},
        {"study/analysis/.neu", ""},  // a name of four characters
        {"C:\\a.neu", ""},             // no study folder
        {"a.neu", ""},
        {"/a.neu", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.neu);
        const WqString pnu = PtcReader::pnuPathOf(WqString(c.neu));
        EXPECT_EQ(std::wstring(pnu.GetPtr() ? pnu.GetPtr() : L""), std::wstring(c.pnu, c.pnu + std::strlen(c.pnu)));
    }
    PtcReader reader;
    EXPECT_TRUE(reader.isInterfaceFile(L"a/b/model.neu"));
    EXPECT_FALSE(reader.isInterfaceFile(L"a/b/model.NEU"));
    EXPECT_FALSE(reader.isInterfaceFile(L"a/b/model.neux"));
    EXPECT_TRUE(reader.createMissingTets());
}

TEST(PtcReaderPaths, IdTablesAnswerTheSameAsHashOrTable)
{
    // Ids that fill their range become a table; ids spread thin stay a hash. Both answer
    // alike, keep an id's first value, and take more ids after compaction.
    const std::vector<std::vector<int>> cases = {{7, 8, 9, 10, 12, -3, 0}, {1, 100000, -100000, 5}};
    for (const auto& ids : cases) {
        PtcIdTable<int> table;
        table.reserve(ids.size());
        for (std::size_t k = 0; k < ids.size(); ++k)
            table.emplace(ids[k], static_cast<int>(k));
        table.emplace(ids[0], 99);  // held already: kept
        for (int round = 0; round < 2; ++round) {
            for (std::size_t k = 0; k < ids.size(); ++k) {
                const int* found = table.find(ids[k]);
                ASSERT_NE(found, nullptr) << ids[k];
                EXPECT_EQ(*found, static_cast<int>(k)) << ids[k];
            }
            for (int absent : {11, -4, 13, 2, 99999, INT_MIN, INT_MAX})
                EXPECT_FALSE(table.count(absent)) << absent;
            table.compact();
        }
        table.emplace(11, 42);
        table.emplace(ids[1], 43);  // held already: kept
        ASSERT_TRUE(table.count(11));
        EXPECT_EQ(*table.find(11), 42);
        EXPECT_EQ(*table.find(ids[1]), 1);
        table.clear();
        EXPECT_FALSE(table.count(ids[0]));
    }
}

TEST(PtcReaderPaths, ElementCodes)
{
    const int cases[][3] = {{0, 1, 17}, {0, 2, 0}, {1, 2, 0},   {3, 3, 2},   {4, 4, 4},  {6, 4, 7},
                            {12, 8, 9}, {12, 7, 21}, {1, 3, 21}, {-12, 6, 21}, {-6, 4, 21}, {2, 2, 21},
                            {9, 6, 21}, {0, 3, 21}};
    for (const auto& c : cases)
        EXPECT_EQ(PtcReader::ConvertElementCode(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST_F(PtcMeshTest, InitRefusesWrongExtensionAndMissingFiles)
{
    gzn::LogManager::instance()->logger("mor.comp.ImportCae")->setLevel(gzn::Logger::LEVEL_WARNING);
    const std::string upper = write("model.NEU", "h-nodes 1\n");
    const std::string lonely = write("lonely.neu", "h-nodes 1\n");
    const struct
    {
        std::string file;
        std::string message;
    } cases[] = {
        {upper, "Error initializing reader. File " + upper + " has wrong extension."},
        {path("missing.neu"), "Error initializing reader. File " + path("missing.neu") + " cannot be read."},
        // The study folder holds no .pnu of that name.
        {lonely, "Error initializing reader. File " + m_dir.substr(0, m_dir.rfind('/')) + "/lonely.pnu cannot be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        PtcReader r;
        WqError error;
        bool ok = true;
        const std::string out = CapturedOutput([&] { ok = r.Init(FileList(c.file), nullptr, &error); });
        EXPECT_FALSE(ok);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(error.GetCode(), WQ_ERR_OPEN);
        EXPECT_TRUE(r.Close());
    }
}

TEST_F(PtcMeshTest, PElementsHNodesAndTheirLists)
{
    std::vector<HElement> he = {{1, 12, {1, 2, 3, 4, 5, 6, 7, 8}}, {2, 4, {5, 6, 7, 8}}, {3, 1, {50, 2}}};
    ASSERT_TRUE(readText(TwoHexes(), Corners(), he));
    // Every p-element keeps its id; the 7-node record and the negative code hold no nodes.
    EXPECT_EQ(reader.pElementIds(), std::vector<int>({100, 200, 300, 400}));
    EXPECT_EQ(reader.nodePElements(1), std::vector<int>({0}));
    EXPECT_EQ(reader.nodePElements(5), std::vector<int>({0, 1}));
    EXPECT_EQ(reader.nodePElements(12), std::vector<int>({1}));
    // The edge node of class 2 gets the p-elements common to its p-nodes 1 and 2.
    EXPECT_EQ(reader.nodePElements(50), std::vector<int>({0}));
    EXPECT_EQ(reader.hNodeClass(50), 2);
    EXPECT_TRUE(reader.nodePElements(51).empty());
    // The shell on the shared face lies in the p-element of the higher index.
    EXPECT_EQ(reader.hElementPElementIndices(), std::vector<int>({0, 1, 0}));
    EXPECT_EQ(reader.hElementPElementIds(), std::vector<int>({100, 200, 100}));
    EXPECT_EQ(reader.elementTypes(), std::vector<int>({9, 4, 0}));
    EXPECT_EQ(reader.elementOffsets(), std::vector<int>({0, 8, 12, 14}));
    EXPECT_EQ(reader.m_numElements, 3);
    EXPECT_EQ(reader.m_connectivityLength, 14);

    // One mixed group with per-element types, node ids in its connectivity; part ids 0
    // without the kit's part datasets.
    ASSERT_EQ(geometry->GetNumElementGroups(), 1);
    const QelRElementGroup* g = geometry->GetElementGroup(0);
    ASSERT_TRUE(g->HasElementTypes());
    EXPECT_TRUE(g->connectivityHoldsNodeIds);
    EXPECT_EQ(g->GetNumElements(), 3);
    EXPECT_EQ(g->GetElementTypes()[1], 4);
    EXPECT_EQ(g->GetElementIds()[2], 3);
    EXPECT_EQ(g->GetConnectivity()[12], 50);
    EXPECT_EQ(g->GetElementStarts()[2], 12);
    EXPECT_EQ(g->partIds, std::vector<int>({0, 0, 0}));

    // Hexahedra only: one group of type 9 without per-element types.
    ASSERT_TRUE(readText(TwoHexes(), Corners(), {{1, 12, {1, 2, 3, 4, 5, 6, 7, 8}}, {2, 12, {5, 6, 7, 8, 9, 10, 11, 12}}}));
    g = geometry->GetElementGroup(0);
    EXPECT_FALSE(g->HasElementTypes());
    EXPECT_EQ(g->elementType, 9);
    EXPECT_EQ(reader.hElementPElementIndices(), std::vector<int>({0, 1}));
}

TEST_F(PtcMeshTest, OctahedronBecomesFourTetrahedra)
{
    ASSERT_TRUE(readText(TwoHexes(), Corners(), {{4, 6, {1, 2, 3, 5}}, {9, -12, {1, 2, 3, 4, 5, 6}}}));
    EXPECT_EQ(reader.elementIds(), std::vector<int>({4, 9, 9, 9, 9}));
    EXPECT_EQ(reader.elementTypes(), std::vector<int>(5, 7));
    EXPECT_EQ(nodesOf(1), std::vector<int>({5, 2, 4, 6}));
    EXPECT_EQ(nodesOf(2), std::vector<int>({5, 4, 2, 1}));
    EXPECT_EQ(nodesOf(3), std::vector<int>({2, 3, 4, 6}));
    EXPECT_EQ(nodesOf(4), std::vector<int>({3, 2, 4, 1}));
    EXPECT_EQ(reader.elementIndexOfId(9), 1);
    EXPECT_EQ(reader.elementIndexOfId(77), -1);
    // Code -12 needs six nodes.
    std::string out;
    EXPECT_FALSE(readText(TwoHexes(), Corners(), {{9, -12, {1, 2, 3, 4, 5}}}, &out));
    EXPECT_NE(out.find("Error reading elements in file : " + path("study.neu")), std::string::npos) << out;
}

TEST_F(PtcMeshTest, FailuresOfTheSections)
{
    gzn::LogManager::instance()->logger("mor.comp.ImportCae")->setLevel(gzn::Logger::LEVEL_WARNING);
    const std::string pnu = PnuText(TwoHexes());
    const std::string neu = NeuText(Corners(), {{1, 12, {1, 2, 3, 4, 5, 6, 7, 8}}});
    auto replaced = [](std::string s, const std::string& from, const std::string& to) {
        return s.replace(s.find(from), from.size(), to);
    };
    const std::string neuPath = path("study.neu"), pnuPath = path("study.pnu");
    const struct
    {
        const char* name;
        std::string pnu, neu;
        std::string message;
    } cases[] = {
        {"p-mesh header of 2 tokens", replaced(pnu, "p-neutral 99 4", "p-neutral 4"), neu,
         "Failed to read the p-mesh from file " + pnuPath},
        {"p-element count beyond the file", replaced(pnu, "p-neutral 99 4", "p-neutral 99 99999999"), neu,
         "Failed to read the p-mesh from file " + pnuPath},
        {"negative p-element count", replaced(pnu, "p-neutral 99 4", "p-neutral 99 -4"), neu,
         "Failed to read the p-mesh from file " + pnuPath},
        {"p-element record of 12 tokens", replaced(pnu, "100 12 1 2 3 4 5 6 7 8 0 0 0", "100 12 1 2 3 4 5 6 7 8 0 0"),
         neu, "Failed to read the p-mesh from file " + pnuPath},
        {"h-nodes line of 3 tokens", pnu, replaced(neu, "h-nodes 14", "h-nodes 14 x"),
         "Error reading number of elements in file : " + neuPath},
        {"no h-node", pnu, replaced(neu, "h-nodes 14", "h-nodes 0"),
         "Error reading number of elements in file : " + neuPath},
        {"h-node count beyond the file", pnu, replaced(neu, "h-nodes 14", "h-nodes 2000000000"),
         "Error reading number of elements in file : " + neuPath},
        {"h-node id that is no number", pnu, replaced(neu, "\n3 0.5", "\nthree 0.5"),
         "Error reading number of elements in file : " + neuPath},
        {"h-element count that is no number", pnu, replaced(neu, "h-elements 1", "h-elements one"),
         "Error reading elements in file : " + neuPath},
        {"h-element count beyond the file", pnu, replaced(neu, "h-elements 1", "h-elements 1000"),
         "Error reading elements in file : " + neuPath},
        {"h-element of an unsupported code", pnu, replaced(neu, "1 12 1 2", "1 13 1 2"),
         "Error reading elements in file : " + neuPath},
        {"h-element of 2147483647", pnu, replaced(neu, "1 12 1 2", "2147483647 12 1 2"),
         "Error reading elements in file : " + neuPath},
        {"no h-element", pnu, NeuText(Corners(), {}), "The h-element section of file " + neuPath + " holds no element"},
        {"h-element on a node of no p-element", pnu, NeuText(Corners(), {{1, 1, {51, 1}}}),
         "Error mapping h-elements to p-elements in file : " + neuPath},
        {"h-element across two p-elements", pnu, NeuText(Corners(), {{1, 1, {1, 12}}}),
         "Error mapping h-elements to p-elements in file : " + neuPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_FALSE(readFiles(c.pnu, c.neu, false, &out));
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(geometry->GetNumElementGroups(), 0);
    }
    // Blank padding and a carriage return before the line feed are no tokens; a line may be
    // of any length.
    EXPECT_TRUE(readFiles(pnu, replaced(neu, "h-nodes 14\n", "   h-nodes   14   \r\n"), false));
    EXPECT_TRUE(readFiles(replaced(pnu, "100 12 1", "100" + std::string(10000, ' ') + "12 1"), neu, false));
    EXPECT_EQ(reader.pElementIds()[0], 100);
}

TEST_F(PtcMeshTest, BinaryFilesInBothByteOrders)
{
    const std::vector<HElement> he = {{1, 12, {1, 2, 3, 4, 5, 6, 7, 8}}, {2, 4, {5, 6, 7, 8}}, {3, 1, {50, 2}}};
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        ASSERT_TRUE(readFiles(PnuBinary(TwoHexes(), swap), NeuBinary(Corners(), he, swap), true));
        EXPECT_EQ(reader.pElementIds(), std::vector<int>({100, 200, 300, 400}));
        EXPECT_EQ(reader.elementIds(), std::vector<int>({1, 2, 3}));
        EXPECT_EQ(reader.elementTypes(), std::vector<int>({9, 4, 0}));
        EXPECT_EQ(reader.hElementPElementIndices(), std::vector<int>({0, 1, 0}));
        EXPECT_EQ(reader.hNodeClass(50), 2);
        EXPECT_EQ(nodesOf(2), std::vector<int>({50, 2}));
    }
    // Counts beyond the file are refused before anything is sized from them.
    std::string neu = NeuBinary(Corners(), he, false);
    std::string huge = neu;
    huge.replace(20, 4, std::string("\xff\xff\xff\x7f", 4));
    std::string out;
    EXPECT_FALSE(readFiles(PnuBinary(TwoHexes(), false), huge, true, &out));
    EXPECT_NE(out.find("Error reading number of elements in file"), std::string::npos) << out;
    std::string negative = neu;
    negative.replace(28 + 14 * 52 + 24, 4, std::string("\xfe\xff\xff\xff", 4));
    EXPECT_FALSE(readFiles(PnuBinary(TwoHexes(), false), negative, true, &out));
    EXPECT_NE(out.find("Error reading elements in file"), std::string::npos) << out;
    std::string pnu = PnuBinary(TwoHexes(), false);
    pnu.replace(24, 4, std::string("\x00\x00\x00\x40", 4));
    EXPECT_FALSE(readFiles(pnu, neu, true, &out));
    EXPECT_NE(out.find("Failed to read the p-mesh from file"), std::string::npos) << out;
}

namespace {

// Four tetrahedra around the missing tetrahedron (a, b, c, x) = (1, 2, 3, 4): x of class 4,
// the opposite face of classes below 4; all in one tetrahedral p-element (p-nodes 1000 ..).
void AddHole(std::vector<HNode>& nodes, std::vector<HElement>& elements, int shift)
{
    const std::vector<int> all = {1000, 1001, 1002, 1003};
    for (int id : {1, 2, 3})
        nodes.push_back({id + shift, 2, {1000, 1001}});
    nodes.push_back({4 + shift, 4, all});
    for (int id : {5, 6, 7, 8})
        nodes.push_back({id + shift, 3, {1000, 1001, 1002}});
    const int s = shift;
    elements.push_back({10 + s, 6, {1 + s, 2 + s, 3 + s, 5 + s}});
    elements.push_back({11 + s, 6, {1 + s, 2 + s, 4 + s, 6 + s}});
    elements.push_back({12 + s, 6, {2 + s, 3 + s, 4 + s, 7 + s}});
    elements.push_back({13 + s, 6, {1 + s, 3 + s, 4 + s, 8 + s}});
}

} // namespace

TEST_F(PtcMeshTest, MissingTetrahedra)
{
    gzn::Logger* logger = gzn::LogManager::instance()->logger("mor.comp.ImportCae");
    const std::vector<PElement> p = {{1, 6, {1000, 1001, 1002, 1003}}};
    std::vector<HNode> nodes;
    std::vector<HElement> elements;
    AddHole(nodes, elements, 0);

    // Off: nothing changes; the informational line tells the setting.
    logger->setLevel(gzn::Logger::LEVEL_INFO);
    reader.setCreateMissingTets(false);
    std::string out;
    ASSERT_TRUE(readText(p, nodes, elements, &out));
    EXPECT_NE(out.find("Ptc reader option. Creation of missing tets is off"), std::string::npos) << out;
    EXPECT_EQ(reader.hElementCount(), 4);

    // On: the hole is closed once, with the largest id + 1.
    reader.setCreateMissingTets(true);
    ASSERT_TRUE(readText(p, nodes, elements, &out));
    logger->setLevel(gzn::Logger::LEVEL_WARNING);
    EXPECT_NE(out.find("Creation of missing tets is on"), std::string::npos) << out;
    ASSERT_EQ(reader.hElementCount(), 5);
    EXPECT_EQ(nodesOf(4), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(reader.elementIds()[4], 14);
    EXPECT_EQ(reader.elementTypes()[4], 7);
    EXPECT_EQ(reader.m_connectivityLength, 20);
    EXPECT_EQ(reader.hElementPElementIndices()[4], 0);
    EXPECT_EQ(geometry->GetElementGroup(0)->GetNumElements(), 5);

    // Elements of fewer than four nodes do not hide a hole: the triangle (1, 2, 3), followed
    // by a beam from node 4, holds three of the hole's nodes but not the fourth.
    std::vector<HElement> withShort = elements;
    withShort.push_back({20, 3, {1, 2, 3}});
    withShort.push_back({21, 1, {4, 6}});
    ASSERT_TRUE(readText(p, nodes, withShort));
    ASSERT_EQ(reader.hElementCount(), 7);
    EXPECT_EQ(nodesOf(6), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(reader.elementIds()[6], 22);

    // Two holes: ids m + 1 and m + 2 in the order of the free faces that found them.
    AddHole(nodes, elements, 100);
    ASSERT_TRUE(readText(p, nodes, elements));
    ASSERT_EQ(reader.hElementCount(), 10);
    EXPECT_EQ(nodesOf(8), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(nodesOf(9), std::vector<int>({101, 102, 103, 104}));
    EXPECT_EQ(reader.elementIds()[8], 114);
    EXPECT_EQ(reader.elementIds()[9], 115);

    // Without a node of class 4 nothing is added; a single tetrahedron finds only itself.
    for (HNode& n : nodes)
        n.classNumber = n.classNumber >= 4 ? 3 : n.classNumber;
    ASSERT_TRUE(readText(p, nodes, elements));
    EXPECT_EQ(reader.hElementCount(), 8);
    ASSERT_TRUE(readText(p, {{1, 4, {1000, 1001, 1002, 1003}}, {2, 4, {1000, 1001, 1002, 1003}},
                             {3, 4, {1000, 1001, 1002, 1003}}, {4, 4, {1000, 1001, 1002, 1003}}},
                         {{7, 6, {1, 2, 3, 4}}}));
    EXPECT_EQ(reader.hElementCount(), 1);
    // Two tetrahedra whose faces have equal node-id sums but other nodes are no neighbours.
    ASSERT_TRUE(readText(p, {{1, 4, {1000}}, {2, 4, {1000}}, {3, 4, {1000}}, {4, 4, {1000}}, {5, 4, {1000}}},
                         {{7, 6, {1, 2, 5, 4}}, {8, 6, {1, 3, 4, 5}}}));
    EXPECT_EQ(reader.hElementCount(), 2);
}

TEST_F(PtcMeshTest, ElementValuesRepeatedPerHElement)
{
    // h-elements in p-elements 0, 0, 1.
    ASSERT_TRUE(readText(TwoHexes(), Corners(),
                         {{1, 12, {1, 2, 3, 4, 5, 6, 7, 8}}, {2, 1, {1, 2}}, {3, 12, {5, 6, 7, 8, 9, 10, 11, 12}}}));
    VdmResultInfo info(0);
    info.setNumRows(2);
    info.setLocation(2);
    WqRealArray values;
    ASSERT_TRUE(values.SetValues(std::vector<double>({1, 2, 3, 4}).data(), 4));
    ASSERT_TRUE(reader.MapResultToHMesh(&info, values));
    EXPECT_EQ(std::vector<double>(values.GetData(), values.GetData() + values.GetCount()),
              std::vector<double>({1, 2, 1, 2, 3, 4}));
    // Node results stay as they are; element-face results are refused; values that do not
    // cover the p-elements fail.
    info.setLocation(1);
    ASSERT_TRUE(reader.MapResultToHMesh(&info, values));
    EXPECT_EQ(values.GetCount(), 6);
    info.setLocation(4);
    EXPECT_FALSE(reader.MapResultToHMesh(&info, values));
    info.setLocation(2);
    WqRealArray shortValues;
    ASSERT_TRUE(shortValues.SetValues(std::vector<double>({1, 2}).data(), 2));
    EXPECT_FALSE(reader.MapResultToHMesh(&info, shortValues));

    // A query of h-elements 3 and 1 over the p-elements read (0 and 1).
    WqRealArray read;
    ASSERT_TRUE(read.SetValues(std::vector<double>({1, 2, 3, 4}).data(), 4));
    std::vector<std::int64_t> begins, lengths;
    ASSERT_TRUE(reader.MapQueryResultToHElements(&info, read, {1, 3}, {0, 1}, {0, 2, 4}, begins, lengths));
    EXPECT_EQ(std::vector<double>(read.GetData(), read.GetData() + read.GetCount()), std::vector<double>({1, 2, 3, 4}));
    EXPECT_EQ(begins, std::vector<std::int64_t>({0, 2}));
    EXPECT_EQ(lengths, std::vector<std::int64_t>({2, 2}));
    // An h-element whose p-element was not read.
    EXPECT_FALSE(reader.MapQueryResultToHElements(&info, read, {3}, {0}, {0, 2}, begins, lengths));
}

TEST_F(PtcMeshTest, ElementNodeValuesByNodeId)
{
    // The hexahedron in p-element 0, the shell on the shared face in p-element 1 (its nodes a
    // subset of the p-element's), the beam in p-element 0 with the edge node 50, which the kit
    // does not list among p-element 0's nodes.
    ASSERT_TRUE(readText(TwoHexes(), Corners(),
                         {{1, 12, {1, 2, 3, 4, 5, 6, 7, 8}}, {2, 4, {8, 7, 6, 5}}, {3, 1, {50, 2}}}));
    reader.pElementNodes = {{1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 9, 10, 11, 12}, {}, {}};
    VdmResultInfo info(0);
    info.setNumRows(2);
    info.setLocation(3);
    // Value (10 p + node id, -(10 p + node id)) at each p-element node.
    std::vector<double> v;
    for (std::size_t p = 0; p < 2; ++p)
        for (int id : reader.pElementNodes[p])
            v.insert(v.end(), {1000.0 * static_cast<double>(p) + id, -1000.0 * static_cast<double>(p) - id});
    WqRealArray values;
    ASSERT_TRUE(values.SetValues(v.data(), static_cast<int>(v.size())));
    ASSERT_TRUE(reader.MapResultToHMesh(&info, values));
    ASSERT_EQ(values.GetCount(), 2 * 14);
    const double* x = values.GetData();
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(x[2 * j], j + 1);
    const double shell[4] = {1008, 1007, 1006, 1005};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(x[16 + 2 * j], shell[j]);
        EXPECT_EQ(x[17 + 2 * j], -shell[j]);
    }
    // The node the p-element lacks gets no value; the other keeps its own.
    EXPECT_EQ(x[24], DBL_MAX);
    EXPECT_EQ(x[25], DBL_MAX);
    EXPECT_EQ(x[26], 2);
    // Values that stop inside a p-element fail.
    WqRealArray cut;
    ASSERT_TRUE(cut.SetValues(v.data(), 20));
    EXPECT_FALSE(reader.MapResultToHMesh(&info, cut));

    // A query of the shell with its first and third node reads p-element 1 only.
    WqRealArray read;
    ASSERT_TRUE(read.SetValues(v.data() + 16, 16));
    std::vector<std::int64_t> begins, lengths;
    ASSERT_TRUE(reader.MapQueryResultToHElements(&info, read, {2}, {1}, {0, 16}, begins, lengths));
    EXPECT_EQ(begins, std::vector<std::int64_t>({0}));
    EXPECT_EQ(lengths, std::vector<std::int64_t>({8}));
    EXPECT_EQ(read[0], 1008);
    EXPECT_EQ(read[4], 1006);
}

} // namespace ptc_reader_test
