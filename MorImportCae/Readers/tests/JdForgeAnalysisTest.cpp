// Whole analyses through the reader interface: opening, meta data, geometry of the work piece
// and the dies, result values, displacements and die motion.
#include "MorImportCae/Readers/tests/JdForgeTestSupport.h"

#include "LibUnstructGrid/base/WqOError.h"

#include <cfloat>
#include <sys/stat.h>

namespace jd_forge_analysis_test {

namespace {

using forgefixture::Analysis;
using forgefixture::cubeMesh;

// Half turns and quarter turns for the die motion values are built from this constant, then cast
// to float because the position sections hold 4-byte values.
constexpr double kPi = 3.14159265358979323846;

// Linear search by the narrowed result name; it returns the first match, or nullptr when no result
// has that name.
const QelRResultInfo* findResult(const QelRDatabaseInfo& info, const std::string& name)
{
    for (int i = 0; i < info.results.GetCount(); ++i)
        if (narrow(info.results[i]->name) == name)
            return info.results[i];
    return nullptr;
}

// Copies a WqIntArray into a std::vector so that whole lists can be compared with EXPECT_EQ and
// printed when they differ.
std::vector<int> listOf(const WqIntArray& a)
{
    std::vector<int> out;
    for (int i = 0; i < a.GetCount(); ++i)
        out.push_back(a.GetAt(i));
    return out;
}

class ForgeAnalysis : public ForgeTest
{
protected:
    // A fresh reader on a fresh folder for each case of a table.
    std::string folder(const std::string& name)
    {
        // Each case gets its own subfolder name, so the reader's search for result files with the
        // same prefix sees only that case's files; the return value of mkdir is not checked.
        const std::string d = path(name);
        mkdir(d.c_str(), 0700);
        return d;
    }
    bool init(ForgeProbe& r, const std::string& file, WqError* error = nullptr)
    {
        // The reader takes a list of input files; every test here opens from one file and passes
        // no second argument.
        return r.Init(list(file), nullptr, error);
    }
    // Requests one result by state, geometry and result id; expectOk lets a caller check that a
    // request fails, and the result object is returned either way.
    std::unique_ptr<QelRResult> results(ForgeProbe& r, int state, int geometry, int id, bool expectOk = true)
    {
        QelRResultSpec spec;
        spec.stateId = state;
        spec.modelId = geometry;
        spec.resultId = id;
        auto result = std::make_unique<QelRResult>();
        // The result id is streamed into the failure message so that a failing row of a loop can
        // be identified.
        EXPECT_EQ(r.GetResults(spec, *result, nullptr, nullptr), expectOk) << id;
        return result;
    }
};

// A block file that opens as a one-processor analysis: its elements are tetrahedra unless it
// describes others.
std::string minimalResultFile()
{
    // Holds only an .INFO block. That is enough for Init to accept the file and derive the
    // increments from the file names; any geometry read would find no mesh.
    BlockWriter w;
    w.section(".INFO", "remeshing = 1", [&] { w.chars("-"); });
    return w.out;
}

// ---- Opening ------------------------------------------------------------------------------

TEST_F(ForgeTest, FileTestAcceptsDataFilesAndKeywordBlockFiles)
{
    // A whole keyword section: keyword, header and data, each as a length-framed record.
    BlockWriter keyword;
    keyword.section(".COMMENT", "x", [&] { keyword.chars("y"); });
    // Only one record, with its lengths in big-endian order; it is expected to pass as well, so
    // the file test must accept either byte order.
    BlockWriter bigKeyword;
    bigKeyword.big = true;
    bigKeyword.chars(".COMMENT");
    // The first record is 601 bytes long (a dot and 600 letters), and this case is expected to be
    // rejected.
    BlockWriter longRecord;
    longRecord.chars("." + std::string(600, 'a'));
    // The length framing is valid, but the record does not start with a dot, so it is rejected.
    BlockWriter noDot;
    noDot.chars("COMMENT");
    // The leading length 8 fits the 8 payload bytes, but the trailing length is 9, so the framing
    // does not close.
    BlockWriter badTrailing;
    badTrailing.word(8);
    badTrailing.out += ".COMMENT";
    badTrailing.word(9);
    // Data files pass on a known dot keyword, ignoring case, leading spaces and a UTF-8 byte-order
    // mark. A keyword found only after "!" or an empty file fails. Block files are judged by
    // content: model.xyz passes with keyword blocks but not as text. The 10-byte prefix stops
    // inside the first record, which needs 4 + 8 + 4 = 16 bytes.
    const struct
    {
        const char* name;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"job.don", ".OBJETS\nNBSD = 1\n", true},
        {"job2.don", "! run\n  .fichier  ! files\nNOMGEN = x\n", true},
        {"job3.DON", ".INCREMENT\n", true},
        {"job4.don", "\xEF\xBB\xBF.FILE\n", true},
        {"job5.don", "! .FICHIER in a comment only\nNOMGEN = x\n", false},
        {"job6.don", "", false},
        {"r00010.fg3", keyword.out, true},
        {"r00020.fg3", bigKeyword.out, true},
        {"model.xyz", keyword.out, true},
        {"model2.xyz", "solid a\nendsolid a\n", false},
        {"r1.fg3", longRecord.out, false},
        {"r2.fg3", noDot.out, false},
        {"r3.fg3", badTrailing.out, false},
        {"r4.fg3", keyword.out.substr(0, 10), false},
        {"r5.fg3", "", false},
    };
    for (const auto& c : cases)
    {
        // Every case reuses the fixture's folder, and each file is written before it is probed.
        write(c.name, c.bytes);
        EXPECT_EQ(reader.CanOpen(list(path(c.name))), c.accepted) << c.name;
    }
    // Files that do not exist are rejected for either extension. The open-file count of zero shows
    // that probing left no file open.
    EXPECT_FALSE(reader.CanOpen(list(path("missing.don"))));
    EXPECT_FALSE(reader.CanOpen(list(path("missing.fg3"))));
    EXPECT_EQ(reader.openFiles(), 0u);

    // Fixed descriptive fields of the reader: name, tag, the file filter and three flag values.
    WqFEMReaderInfo info;
    ASSERT_TRUE(reader.GetReaderInfo(info));
    EXPECT_EQ(narrow(info.name), "Transvalor File Reader");
    EXPECT_EQ(narrow(info.tag), "forge");
    EXPECT_EQ(narrow(info.description), "Transvalor File");
    EXPECT_EQ(narrow(info.fileFilter), "*.fg3;*.fg2;*.fr3;*.may;*.in3;*.th3;*.don");
    EXPECT_EQ(info.value1, 1);
    EXPECT_EQ(info.value2, 1);
    EXPECT_EQ(info.elementNodeResults, 0);
}

TEST_F(ForgeAnalysis, IncrementsComeFromTheResultFilesWithinTheConfiguredRange)
{
    // Six padded names of one prefix, "run", with increments 0 to 50 in steps of 10.
    const std::vector<std::string> six = {"run00000.fg3", "run00010.fg3", "run00020.fg3",
                                          "run00030.fg3", "run00040.fg3", "run00050.fg3"};
    // A null configuration means no viewer_reader_configuration.txt is written for that case.
    const char* const none = nullptr;
    // The digits after the prefix give the increment. In the third case, "run00010" and "run10"
    // both give 10 and the run counts as padded. The key matches regardless of case and tolerates
    // CRLF. A space before "=" or an open range like "10-" keeps every increment. In the last case
    // the kept 20 to 40 lie inside both ranges given.
    const struct
    {
        std::vector<std::string> files;
        const char* configuration;
        std::vector<int> increments;
        bool padded;
    } cases[] = {
        {six, none, {0, 10, 20, 30, 40, 50}, true},
        {{"run5.fg3", "run10.fg3"}, none, {5, 10}, false},
        {{"run00010.fg3", "run10.fg3"}, none, {10, 10}, true},
        {six, "increment_range=10-30\n", {10, 20, 30}, true},
        {six, "INCREMENT_RANGE=10-30\r\n", {10, 20, 30}, true},
        {six, "increment_range = 10-30\n", {0, 10, 20, 30, 40, 50}, true},
        {six, "increment_range=10-\n", {0, 10, 20, 30, 40, 50}, true},
        {six, "", {0, 10, 20, 30, 40, 50}, true},
        {six, "x=1\nincrement_range= 0 - 40\nincrement_range=20-99", {20, 30, 40}, true},
    };
    // n is incremented as the folder is named, so the failure messages print the case number
    // counted from 1, while the folders are c0, c1 and so on.
    int n = 0;
    for (const auto& c : cases)
    {
        const std::string d = folder("c" + std::to_string(n++));
        for (const std::string& f : c.files)
            forgefixture::writeFile(d + "/" + f, minimalResultFile());
        if (c.configuration)
            forgefixture::writeFile(d + "/viewer_reader_configuration.txt", c.configuration);
        ForgeProbe r;
        // The first listed file is opened; it need not be the first increment, as the second case
        // shows.
        ASSERT_TRUE(init(r, d + "/" + c.files[0])) << n;
        EXPECT_EQ(listOf(r.increments()), c.increments) << n;
        EXPECT_EQ(r.zeroPadded(), c.padded) << n;
        // The reader keeps one state for each kept increment.
        EXPECT_EQ(r.GetNumStates(), static_cast<int>(c.increments.size()));
    }

    // A range that keeps no increment leaves nothing to open.
    const std::string d = folder("none");
    for (const std::string& f : six)
        forgefixture::writeFile(d + "/" + f, minimalResultFile());
    forgefixture::writeFile(d + "/viewer_reader_configuration.txt", "increment_range=100-200\n");
    ForgeProbe r;
    WqError error;
    const std::string out = capture([&] { EXPECT_FALSE(init(r, d + "/run00010.fg3", &error)); });
    EXPECT_NE(out.find("No analysis files found. \nSearching for:\n" + d + "/run*.fg3"), std::string::npos) << out;
    EXPECT_EQ(error.GetCode(), WQ_ERR_INVALID);

    // Without result files the shortcuts to them give the increments.
    const std::string s = folder("shortcuts");
    forgefixture::writeFile(s + "/run00010.fg3.lnk", "");
    forgefixture::writeFile(s + "/run00030.fg3.lnk", "");
    ForgeProbe shortcuts;
    shortcuts.setFileType(FT_FG3);
    shortcuts.AddGeometry(FT_FG3, wide(s + "/run"), wide(""));
    ASSERT_TRUE(shortcuts.FindAnalysisFiles(nullptr));
    EXPECT_EQ(listOf(shortcuts.increments()), (std::vector<int>{10, 30}));
}

TEST_F(ForgeAnalysis, InputsThatAreNotAnAnalysis)
{
    // CanOpen accepts this content under any extension (see the file-test table), but Init still
    // refuses the ".xyz" extension with WQ_ERR_FILE_TYPE.
    write("model.xyz", minimalResultFile());
    WqError error;
    std::string out = capture([&] { EXPECT_FALSE(init(reader, path("model.xyz"), &error)); });
    EXPECT_NE(out.find("Unknown Transvalor file format"), std::string::npos) << out;
    EXPECT_EQ(error.GetCode(), WQ_ERR_FILE_TYPE);

    // Tetrahedra and quadrilaterals in one analysis.
    BlockWriter w;
    // The volume description gives 4 nodes per element (tetrahedra), while the surface description
    // gives 4 (quadrilaterals): two element families in one analysis.
    w.description(3, 4);
    w.description(2, 4);
    write("mixed00000.fg3", w.out);
    ForgeProbe mixed;
    WqError mixedError;
    out = capture([&] { EXPECT_FALSE(init(mixed, path("mixed00000.fg3"), &mixedError)); });
    // Both messages must appear, and the text is matched exactly as the reader prints it; the
    // error code is WQ_ERR_NOT_FOUND.
    EXPECT_NE(out.find("Both tetrahedrons/triangles and hexahedrons/quads not allowed"), std::string::npos) << out;
    EXPECT_NE(out.find("Wrong element types found in file. Only support for Tetrahedrons/trinagles or "
                       "Hexahedrons/Quads"),
              std::string::npos);
    EXPECT_EQ(mixedError.GetCode(), WQ_ERR_NOT_FOUND);
}

// ---- A work piece on several processors with its dies ---------------------------------------

TEST_F(ForgeAnalysis, ParallelRunOpensFromItsDataFileOrAResultFile)
{
    // Two and three processors, each opened both from processor 0's data file and from one of its
    // result files; with three processors the files are big-endian, so both byte orders take this
    // path.
    for (int processors : {2, 3})
    {
        for (const char* input : {"p0_billet.don", "p0_billet00010.fg3"})
        {
            SCOPED_TRACE(std::to_string(processors) + " processors, " + input);
            Analysis a;
            a.processors = processors;
            a.bigEndian = processors == 3;
            // Folder names join the count and the input, e.g. "2p0_billet.don", so all four runs
            // are kept apart.
            const std::string d = folder(std::to_string(processors) + input);
            ASSERT_TRUE(forgefixture::writeAnalysis(d, a));
            ForgeProbe r;
            ASSERT_TRUE(init(r, d + "/" + input));
            // Geometry 0 is the work piece and geometry 1 holds the dies.
            ASSERT_EQ(r.geometries().size(), 2u);
            const YxForgeGeometry& part = *r.geometries()[0];
            ASSERT_EQ(part.m_aGroups.size(), 1u);
            EXPECT_EQ(part.GetFileType(), FT_FG3);
            // One group holds the path prefix of every processor in rank order; the last is the
            // folder plus "p<processors-1>_billet".
            EXPECT_EQ(part.m_aGroups[0]->m_asPrefixes.GetCount(), processors);
            EXPECT_EQ(narrow(part.m_aGroups[0]->m_asPrefixes.GetAt(processors - 1)),
                      d + "/" + a.prefix(processors - 1));
            const YxForgeGeometry& dies = *r.geometries()[1];
            EXPECT_EQ(dies.GetFileType(), FT_DR3);
            // The die geometry has one group per die, two here.
            EXPECT_EQ(dies.m_aGroups.size(), 2u);
            EXPECT_EQ(listOf(r.increments()), (std::vector<int>{0, 10, 20}));
            EXPECT_TRUE(r.zeroPadded());

            // The model name comes from the .COMMENT header. State names are the time strings:
            // increment 10 gives time 0.25 * 10 = 2.5 and "t = 2.5 / s". Because remeshing = 1,
            // both geometries take instance i in state i.
            QelRDatabaseInfo info;
            ASSERT_TRUE(r.GetMetaData(info, nullptr, nullptr));
            EXPECT_EQ(info.analysisType, 1);
            EXPECT_EQ(narrow(info.text3), "Time");
            EXPECT_EQ(narrow(info.modelName), "Upsetting of a billet");
            ASSERT_EQ(info.geometries.GetCount(), 2);
            EXPECT_EQ(narrow(info.geometries[0]->text2), "Geo ID 0");
            // The second die's element group is named after processor 0's prefix with the die
            // number.
            EXPECT_EQ(narrow(info.geometries[1]->elementGroups[1]->name), "p0_billet - 2");
            ASSERT_EQ(info.states.GetCount(), 3);
            const char* const names[] = {"t = 0 / s", "t = 2.5 / s", "t = 5 / s"};
            for (int i = 0; i < 3; ++i)
            {
                const QelRStateInfo& state = *info.states[i];
                EXPECT_EQ(state.id, i);
                EXPECT_EQ(narrow(state.name), names[i]);
                EXPECT_EQ(state.referenceValue, Analysis::time(10 * i));
                EXPECT_EQ(state.referenceType, 1);
                EXPECT_EQ(listOf(*state.GetGeometryIdList()), (std::vector<int>{0, 1}));
                EXPECT_EQ(listOf(*state.GetGeometryInstanceIdList()), (std::vector<int>{i, i}));
            }
            // Results in the order of the sections, die results after them; integer and hidden
            // sections are not results.
            const struct
            {
                const char* name;
                int id;
                int type;
                int dimension;
                int mapping;
                int geometry;
            } expected[] = {
                {"Temperature [node]", 0, QELR_RESTYPE_SCALAR, 1, QELR_MAPTYPE_NODES, 0},
                {"Velocity [node]", 1, QELR_RESTYPE_VECTOR, 3, QELR_MAPTYPE_NODES, 0},
                {"Stress [node]", 2, QELR_RESTYPE_STRESS_TENSOR, 6, QELR_MAPTYPE_NODES, 0},
                {"Strain rate [3D element]", 3, QELR_RESTYPE_SCALAR, 1, QELR_MAPTYPE_ELEMENTS, 0},
                {"Contact pressure [surface]", 4, QELR_RESTYPE_SCALAR, 1, QELR_MAPTYPE_ELEMENT_FACES, 0},
                {"Die temperature [die node]", 5, QELR_RESTYPE_SCALAR, 1, QELR_MAPTYPE_NODES, 1},
                {"Rigid body transformation result for dies", 6, QELR_RESTYPE_TRANSFORMATION, 16, QELR_MAPTYPE_NONE, 1},
            };
            ASSERT_EQ(info.results.GetCount(), 7);
            for (int i = 0; i < 7; ++i)
            {
                const QelRResultInfo& result = *info.results[i];
                EXPECT_EQ(narrow(result.name), expected[i].name);
                EXPECT_EQ(result.id, expected[i].id);
                EXPECT_EQ(result.resultType, expected[i].type) << i;
                EXPECT_EQ(result.componentCount, expected[i].dimension) << i;
                EXPECT_EQ(result.mappingType, expected[i].mapping) << i;
                EXPECT_EQ(listOf(*result.modelIds.Get()), std::vector<int>{expected[i].geometry}) << i;
            }
            // The unit comes from UNIT= in the section header; the file name joins PROJECTNAME and
            // SIMULATIONNAME from the data file.
            EXPECT_EQ(narrow(info.results[4]->unitText), "MPa");
            EXPECT_EQ(narrow(info.fileName), "Project: Press - Simulation: Upset");

            // The work piece at the second increment: every processor's nodes one after the
            // other, element nodes offset by the nodes of the processors before.
            QelRGeometrySpec spec;
            spec.stateId = 1;
            spec.geometryId = 0;
            QelRGeometry geometry;
            ASSERT_TRUE(r.GetGeometry(spec, geometry, nullptr, nullptr));
            ASSERT_EQ(geometry.GetNumElementGroups(), 1);
            const QelRNodeGroup& nodes = *geometry.GetNodeGroup(0);
            const QelRElementGroup& elements = *geometry.GetElementGroup(0);
            EXPECT_EQ(nodes.GetNumNodes(), 8 * processors);
            EXPECT_EQ(elements.GetNumElements(), 6 * processors);
            EXPECT_EQ(elements.elementType, 7);
            EXPECT_TRUE(elements.mergeCoincidentNodes);
            // Element ids continue across processors: the last of 6 * processors elements has id 6
            // * processors.
            EXPECT_EQ(elements.GetElementId(6 * processors - 1), 6 * processors);
            // For two processors, last = 8. The last processor's first tetrahedron starts at
            // element 6, and its 1-based nodes {1, 2, 4, 8} become 0-based {0, 1, 3, 7} plus 8 =
            // {8, 9, 11, 15}.
            const int last = 8 * (processors - 1);
            const int* c = elements.GetConnectivity() + elements.GetElementStart(6 * (processors - 1));
            EXPECT_EQ(std::vector<int>(c, c + 4), (std::vector<int>{last, last + 1, last + 3, last + 7}));
            // Node last + 1 is corner 1 of the cube at x0 = processors - 1, so x = processors; its
            // id is 1-based, last + 2.
            const double* xyz = nodes.GetCoordinates() + 3 * (last + 1);
            EXPECT_EQ(std::vector<double>(xyz, xyz + 3), (std::vector<double>{processors * 1.0, 0, 0}));
            EXPECT_EQ(nodes.GetIds()[last + 1], last + 2);
        }
    }
}

TEST_F(ForgeAnalysis, ResultValuesOfEveryProcessorLandAtItsOwnItems)
{
    // Three processors with the default increments {0, 10, 20} and dies, opened from processor 0's
    // data file.
    Analysis a;
    a.processors = 3;
    ASSERT_TRUE(forgefixture::writeAnalysis(m_dir, a));
    ASSERT_TRUE(init(reader, path("p0_billet.don")));
    QelRDatabaseInfo info;
    ASSERT_TRUE(reader.GetMetaData(info, nullptr, nullptr));

    // Results are read without asking for the geometry first.
    const int state = 2;
    const int increment = 20;
    const auto temperature = results(reader, state, 0, 0);
    ASSERT_EQ(temperature->GetNumGroups(), 1);
    const QelRResultGroup& t = *temperature->GetGroup(0);
    // 24 = 3 processors * 8 nodes, stored processor after processor, each value 100p + n + 20.
    ASSERT_EQ(t.GetNumItems(), 24);
    for (int p = 0; p < 3; ++p)
        for (int n = 0; n < 8; ++n)
            EXPECT_EQ(t.GetValues()[8 * p + n], Analysis::temperature(p, n, increment)) << p << " " << n;

    const auto velocity = results(reader, state, 0, 1);
    const QelRResultGroup& v = *velocity->GetGroup(0);
    ASSERT_EQ(v.GetNumComponents(), 3);
    // Item 13 = 8 * 1 + 5 is node 5 of processor 1; the fixture writes (1, n, p) per node, so the
    // expected vector is (1, 5, 1).
    EXPECT_EQ(std::vector<double>(v.GetValues() + 3 * 13, v.GetValues() + 3 * 14), (std::vector<double>{1, 5, 1}));

    const auto stress = results(reader, state, 0, 2);
    const QelRResultGroup& s = *stress->GetGroup(0);
    ASSERT_EQ(s.GetNumItems(), 24);
    ASSERT_EQ(s.GetNumComponents(), 6);
    // The fixture writes a leading 1.0 before the six components of each node; the expected
    // components of the last of the 24 nodes are 1 to 6 only.
    EXPECT_EQ(std::vector<double>(s.GetValues() + 6 * 23, s.GetValues() + 6 * 24), (std::vector<double>{1, 2, 3, 4, 5, 6}));

    const auto rate = results(reader, state, 0, 3);
    const QelRResultGroup& e = *rate->GetGroup(0);
    // 18 = 3 * 6 tetrahedra. Item 6p + 5 is the last tetrahedron of processor p, with 10p + 5 +
    // 0.5 + 20.
    ASSERT_EQ(e.GetNumItems(), 18);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(e.GetValues()[6 * p + 5], Analysis::strainRate(p, 5, increment));

    // Surface values go to the volume faces their elements lie on: the second tetrahedron's
    // first face; a surface element with a count of 0 leaves its face undefined.
    const auto pressure = results(reader, state, 0, 4);
    const QelRResultGroup& f = *pressure->GetGroup(0);
    ASSERT_EQ(f.GetNumItems(), 18 * 4);
    int defined = 0;
    for (int i = 0; i < f.GetNumItems(); ++i)
        defined += f.GetValues()[i] < 1e300;
    EXPECT_EQ(defined, 3);
    for (int p = 0; p < 3; ++p)
    {
        EXPECT_EQ(f.GetValues()[(6 * p + 1) * 4], Analysis::pressure(p, 0));
        EXPECT_EQ(f.GetValues()[(6 * p + 4) * 4], DBL_MAX);
    }

    // Dies: the die result file's nodes and values.
    const auto die = results(reader, state, 1, 5);
    ASSERT_EQ(die->GetNumGroups(), 1);
    EXPECT_EQ(std::vector<double>(die->GetGroup(0)->GetValues(), die->GetGroup(0)->GetValues() + 6),
              (std::vector<double>{20, 21, 22, 30, 31, 32}));

    // Requests that cannot be answered.
    WqError error;
    QelRResultSpec spec;
    spec.stateId = 7;
    spec.modelId = 0;
    spec.resultId = 0;
    QelRResult none;
    std::string out = capture([&] { EXPECT_FALSE(reader.GetResults(spec, none, nullptr, &error)); });
    EXPECT_NE(out.find("Illegal state index"), std::string::npos) << out;
    spec.stateId = 0;
    spec.modelId = 5;
    out = capture([&] { EXPECT_FALSE(reader.GetResults(spec, none, nullptr, &error)); });
    EXPECT_NE(out.find("Illegal geometry index 5"), std::string::npos) << out;
}

TEST_F(ForgeAnalysis, HexahedralSurfaceElementsMapToTheFacesTheyLieOn)
{
    // Four processors of one hexahedron each, without dies, opened from the last processor's last
    // result file.
    Analysis a;
    a.processors = 4;
    a.hexahedra = true;
    a.dies = false;
    ASSERT_TRUE(forgefixture::writeAnalysis(m_dir, a));
    ASSERT_TRUE(init(reader, path("p3_billet00020.fg3")));
    ASSERT_EQ(reader.geometries().size(), 1u);
    YxForgeGeometryGroup& group = *reader.geometries()[0]->m_aGroups[0];
    // The group records type code 9 for volume elements and 4 for surface elements.
    EXPECT_EQ(group.m_iVolumeElementType, 9);
    EXPECT_EQ(group.m_iSurfaceElementType, 4);
    QelRDatabaseInfo info;
    ASSERT_TRUE(reader.GetMetaData(info, nullptr, nullptr));

    QelRGeometrySpec spec;
    spec.stateId = 0;
    spec.geometryId = 0;
    QelRGeometry geometry;
    ASSERT_TRUE(reader.GetGeometry(spec, geometry, nullptr, nullptr));
    EXPECT_EQ(geometry.GetElementGroup(0)->elementType, 9);
    EXPECT_EQ(geometry.GetElementGroup(0)->GetNumElements(), 4);

    // The mapping is built explicitly for state 0. Each entry is 6 * hexahedron + face: processor
    // 1's two surfaces give 6 + 3 = 9 and 6 + 2 = 8.
    ASSERT_TRUE(group.MapSurfaceToVolumeFaces(0, 0, nullptr));
    // Faces (1, 2, 6, 5) and (0, 1, 5, 4) of each hexahedron: face 3 and face 2.
    EXPECT_EQ(group.GetStateData(0)->aiSurfaceToVolumeFace, (std::vector<int>{3, 2, 9, 8, 15, 14, 21, 20}));
    const auto pressure = results(reader, 0, 0, findResult(info, "Contact pressure [surface]")->id);
    const QelRResultGroup& f = *pressure->GetGroup(0);
    // 4 hexahedra * 6 faces = 24 items. Item 21 is hexahedron 3, face 3, with pressure 1000 + 30 +
    // 0 = 1030; item 20, hexahedron 3's face 2, has a count of 0 and stays DBL_MAX.
    ASSERT_EQ(f.GetNumItems(), 24);
    EXPECT_EQ(f.GetValues()[21], Analysis::pressure(3, 0));
    EXPECT_EQ(f.GetValues()[20], DBL_MAX);
}

TEST_F(ForgeAnalysis, DiesTakeTheirTrianglesAndTheirMotion)
{
    Analysis a;
    ASSERT_TRUE(forgefixture::writeAnalysis(m_dir, a));
    // Opening from processor 1's data file still finds both processors and the dies.
    ASSERT_TRUE(init(reader, path("p1_billet.don")));
    QelRDatabaseInfo info;
    ASSERT_TRUE(reader.GetMetaData(info, nullptr, nullptr));

    QelRGeometrySpec spec;
    spec.stateId = 2;
    spec.geometryId = 1;
    QelRGeometry geometry;
    ASSERT_TRUE(reader.GetGeometry(spec, geometry, nullptr, nullptr));
    ASSERT_EQ(geometry.GetNumNodeGroups(), 1);
    ASSERT_EQ(geometry.GetNumElementGroups(), 2);
    EXPECT_EQ(geometry.GetNodeGroup(0)->GetNumNodes(), 6);
    // At increment 20, die 1 lies at z = -0.01 * 20 = -0.2.
    EXPECT_EQ(geometry.GetNodeGroup(0)->GetCoordinates()[2], -(0.01 * 20));
    for (int k = 0; k < 2; ++k)
    {
        const QelRElementGroup& triangles = *geometry.GetElementGroup(k);
        EXPECT_EQ(triangles.elementType, 2);
        EXPECT_EQ(triangles.nodeGroupIndex, 0);
        ASSERT_EQ(triangles.GetNumElements(), 1);
        EXPECT_EQ(std::vector<int>(triangles.GetConnectivity(), triangles.GetConnectivity() + 3),
                  (std::vector<int>{3 * k, 3 * k + 1, 3 * k + 2}));
    }
    // The .UTIL_OUTIL values {1, 4, 7} are 1-based node starts; the separators are the 0-based
    // starts {0, 3} followed by the total, 6.
    EXPECT_EQ(listOf(reader.geometries()[1]->m_aiDieSeparators), (std::vector<int>{0, 3, 6}));

    // Die 1 moves down and die 2 up along z.
    QelRResultSpec motion;
    motion.stateId = 2;
    motion.modelId = 1;
    motion.resultId = 6;
    QelRTransformation matrices;
    ASSERT_TRUE(reader.GetTransformations(motion, matrices, nullptr, nullptr));
    ASSERT_EQ(matrices.GetNumMatrices(), 2);
    for (int k = 0; k < 2; ++k)
    {
        WqMatrix4 expected;
        // The offset is computed in float, like the 4-byte values written, so the matrices can be
        // compared exactly.
        const float dz = 0.01f * 20.0f;
        expected.Translate(0, 0, k == 0 ? -dz : dz);
        EXPECT_EQ(matrices.GetMatrix(k), expected) << k;
    }
    // The work piece has no rigid motion: the request succeeds with no matrices.
    motion.modelId = 0;
    QelRTransformation partMotion;
    ASSERT_TRUE(reader.GetTransformations(motion, partMotion, nullptr, nullptr));
    EXPECT_EQ(partMotion.GetNumMatrices(), 0);

    // A die result section announcing more values than its block holds sizes nothing.
    BlockWriter w;
    w.positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    w.connections("2D", 3, {1, 2, 3});
    w.section(".VALNOE", "TYPE=RE8, NBVAL=1000000000, NOM=Die temperature", [&] { w.re8({1, 2, 3}); });
    write(a.dieFile(0), w.out);
    QelRResultSpec values;
    values.stateId = 0;
    values.modelId = 1;
    values.resultId = 5;
    QelRResult result;
    WqError error;
    const std::string out = capture([&] { EXPECT_FALSE(reader.GetResults(values, result, nullptr, &error)); });
    EXPECT_NE(out.find("Error reading file"), std::string::npos) << out;
    EXPECT_EQ(error.GetCode(), WQ_ERR_READ);
}

TEST_F(ForgeTest, DieMotionTurnsAboutItsCentres)
{
    // One die: translation (1, 0, 0), a quarter turn about z through (1, 0, 0), then with
    // fifteen values a half turn about x through the origin.
    for (int dim : {9, 15})
    {
        // With 9 values the die has translation (1, 0, 0), rotation (0, 0, pi/2) and centre (1, 0,
        // 0). The resize cuts off the trailing (pi, 0, 0, 0, 0, 0), which only the 15-value case
        // keeps.
        const float quarter = static_cast<float>(kPi / 2);
        std::vector<float> values = {1, 0, 0, 0, 0, quarter, 1, 0, 0, static_cast<float>(kPi), 0, 0, 0, 0, 0};
        values.resize(static_cast<std::size_t>(dim));
        BlockWriter w;
        w.section(".POS_OUTILS", "TYPE=RE4, NBVAL=1, DIM=" + std::to_string(dim), [&] { w.re4(values); });
        write("run00000.fg3", w.out);
        ForgeProbe r;
        // The reader is set up by hand, without Init: one increment, base path "run" read as
        // zero-padded "run00000.fg3", and a second geometry of type FT_DIE as the die geometry, id
        // 1.
        r.setIncrements({0});
        r.AddGeometry(FT_FG3, wide(dir() + "run"), wide(""));
        r.setZeroPadded(true);
        r.AddGeometry(FT_DIE, wide(dir() + "a.die"), wide(""));
        QelRResultSpec spec;
        spec.stateId = 0;
        spec.modelId = 1;
        QelRTransformation matrices;
        ASSERT_TRUE(r.GetTransformations(spec, matrices, nullptr, nullptr));
        ASSERT_EQ(matrices.GetNumMatrices(), 1);
        // The expected matrix is built from the same WqMatrix4 calls: translate by (-1, 0, 0),
        // rotate a quarter turn about z, translate by (1, 0, 0) twice, and, with 15 values, a half
        // turn about x.
        WqMatrix4 expected;
        expected.Translate(-1, 0, 0);
        expected.Rotate(0, 0, 1, quarter);
        expected.Translate(1, 0, 0);
        expected.Translate(1, 0, 0);
        if (dim == 15)
            expected.Rotate(1, 0, 0, static_cast<float>(kPi));
        // The angles pass through float, so the entries are compared with a tolerance rather than
        // exactly.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(matrices.GetMatrix(0)[i], expected[i], 1e-12) << dim << " " << i;
    }
}

TEST_F(ForgeAnalysis, WorkPieceWithoutRemeshingMovesItsFirstMesh)
{
    // With remeshing = 0 the work piece keeps one mesh, and its node positions are offered as the
    // result "Geometry Displacement" with id 999999.
    Analysis a;
    a.remeshing = false;
    ASSERT_TRUE(forgefixture::writeAnalysis(m_dir, a));
    ASSERT_TRUE(init(reader, path("p0_billet00000.fg3")));
    QelRDatabaseInfo info;
    ASSERT_TRUE(reader.GetMetaData(info, nullptr, nullptr));
    const QelRResultInfo* positions = findResult(info, "Geometry Displacement");
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(positions->id, 999999);
    EXPECT_EQ(positions->resultType, QELR_RESTYPE_DISPLACEMENT);
    EXPECT_EQ(positions->displacementFlag, 1);
    EXPECT_TRUE(positions->noDerivedResults);
    // The work piece keeps the first state's geometry, the dies change.
    EXPECT_EQ(listOf(*info.states[2]->GetGeometryInstanceIdList()), (std::vector<int>{0, 2}));

    WqError error;
    QelRResultSpec spec;
    spec.stateId = 2;
    spec.modelId = 0;
    spec.resultId = 999999;
    QelRResult none;
    // The positions cannot be asked for as an ordinary result: GetResults fails with
    // WQ_ERR_NOT_FOUND.
    const std::string out = capture([&] { EXPECT_FALSE(reader.GetResults(spec, none, nullptr, &error)); });
    EXPECT_NE(out.find("Geometry displacements are currently not available as scalars or vectors"),
              std::string::npos);
    EXPECT_EQ(error.GetCode(), WQ_ERR_NOT_FOUND);

    QelRDisplacement moved;
    // Positions come back absolute for 2 * 8 nodes. The last is corner 7 of processor 1's cube: (1
    // + 1, 1, 1) = (2, 1, 1).
    ASSERT_TRUE(reader.GetDisplacements(spec, moved, nullptr, nullptr));
    ASSERT_EQ(moved.GetNumGroups(), 1);
    const QelRDisplacementGroup& g = *moved.GetGroup(0);
    EXPECT_TRUE(g.absolutePositions);
    ASSERT_EQ(g.GetNumNodes(), 16);
    EXPECT_EQ(std::vector<double>(g.GetValues() + 3 * 15, g.GetValues() + 48), (std::vector<double>{2, 1, 1}));

    // A vector result as displacement; results of every state use the one element record.
    spec.resultId = 1;
    QelRDisplacement velocity;
    ASSERT_TRUE(reader.GetDisplacements(spec, velocity, nullptr, nullptr));
    ASSERT_EQ(velocity.GetNumGroups(), 1);
    EXPECT_EQ(velocity.GetGroup(0)->GetNumNodes(), 16);
    EXPECT_FALSE(velocity.GetGroup(0)->absolutePositions);
    EXPECT_EQ(reader.geometries()[0]->m_aGroups[0]->m_aStateData.size(), 1u);
}

TEST_F(ForgeAnalysis, DomainsFindTheirResultsByName)
{
    // Two domains whose files list their results in another order; the second also has one the
    // first lacks, which is not read.
    write("job.don", ".OBJETS\nNBSD = 2\nOBJET1, NOMGEN = a, NAME = upper\nOBJET2, NOMGEN = b, NAME = lower\n"
                     ".FIN OBJETS\n");
    // Each domain file has the same cube. Domain a lists A with base and B with base + 1; domain b
    // lists Extra, then B with base, then A with base + 1.
    const auto file = [](double base, bool swapped) {
        const forgefixture::Mesh m = cubeMesh(0, false);
        BlockWriter w;
        w.positions(m.xyz);
        w.connections("3D", 4, m.volume);
        std::vector<double> one(8, base);
        std::vector<double> two(8, base + 1);
        const auto section = [&](const std::string& name, const std::vector<double>& values) {
            w.section(".VALNOE", "TYPE=RE8, NBVAL=8, NOM=" + name, [&] { w.re8(values); });
        };
        if (swapped)
            section("Extra", one);
        section(swapped ? "B" : "A", one);
        section(swapped ? "A" : "B", two);
        return w.out;
    };
    write("a00000.fg3", file(10, false));
    write("b00000.fg3", file(20, true));
    ASSERT_TRUE(init(reader, path("job.don")));
    QelRDatabaseInfo info;
    ASSERT_TRUE(reader.GetMetaData(info, nullptr, nullptr));
    ASSERT_EQ(info.results.GetCount(), 2);
    const auto& groups = reader.geometries()[0]->m_aGroups;
    // The per-domain lists give, for each section in file order, the index of the result it
    // supplies. In b, Extra is -1 and not read; B maps to 1 and A to 0.
    EXPECT_EQ(listOf(groups[0]->m_aiResultIndices), (std::vector<int>{0, 1}));
    EXPECT_EQ(listOf(groups[1]->m_aiResultIndices), (std::vector<int>{-1, 1, 0}));
    EXPECT_EQ(narrow(info.geometries[0]->elementGroups[1]->name), "::::lower");

    // Result 0 is A: 10 in domain a, and in domain b its second list, 20 + 1 = 21. Each domain is
    // a separate group.
    const auto a = results(reader, 0, 0, 0);
    ASSERT_EQ(a->GetNumGroups(), 2);
    EXPECT_EQ(a->GetGroup(0)->GetValues()[7], 10);
    EXPECT_EQ(a->GetGroup(1)->GetValues()[7], 21);
}

// ---- Bad files ------------------------------------------------------------------------------

TEST_F(ForgeAnalysis, BadWorkPieceFilesFailWithTheirMessage)
{
    // Every case is the same cube's positions followed by a damaged or inflated section.
    const forgefixture::Mesh m = cubeMesh(0, false);
    const auto nodesThen = [&](const std::function<void(BlockWriter&)>& rest) {
        BlockWriter w;
        w.positions(m.xyz);
        rest(w);
        return w.out;
    };
    // Entry 5 is the second node of tetrahedron 1; 0 falls below the 1-based numbering, and 9 lies
    // past the 8 nodes.
    std::vector<int32_t> zero = m.volume;
    zero[5] = 0;
    std::vector<int32_t> beyond = m.volume;
    beyond[5] = 9;
    const struct
    {
        const char* what;
        std::string bytes;
        const char* message;
        int code;
    } cases[] = {
        {"node 0", nodesThen([&](BlockWriter& w) { w.connections("3D", 4, zero); }),
         "Element node 0 outside the 8 nodes of the file of processor 1", WQ_ERR_READ},
        {"node beyond", nodesThen([&](BlockWriter& w) { w.connections("3D", 4, beyond); }),
         "Element node 9 outside the 8 nodes", WQ_ERR_READ},
        {"unknown type", nodesThen([&](BlockWriter& w) { w.connections("1D", 4, m.volume); }), "Unknown element type",
         WQ_ERR_INVALID},
        {"inflated elements", nodesThen([&](BlockWriter& w) {
             // 100000 elements are announced against one element's worth of data and fail on the
             // count. 10^9 elements, 2 * 10^9 positions and a count of -1 each fail with a plain
             // read error instead.
             w.section(".CONNECTIONS", "TYPE=3D, NBVAL=100000", [&] { w.ints({1, 1, 2, 3, 4}); });
         }),
         "Number of elements (NBVAL) not matching number of bytes", WQ_ERR_READ},
        {"elements beyond any size", nodesThen([&](BlockWriter& w) {
             w.section(".CONNECTIONS", "TYPE=3D, NBVAL=1000000000", [&] { w.ints({1, 1, 2, 3, 4}); });
         }),
         "Error reading file", WQ_ERR_READ},
        {"inflated nodes", [&] {
             BlockWriter w;
             w.section(".POSITIONS", "TYPE=RE8, NBVAL=2000000000", [&] { w.re8({0, 0, 0}); });
             return w.out;
         }(),
         "Error reading file", WQ_ERR_READ},
        {"negative count", nodesThen([&](BlockWriter& w) {
             w.section(".CONNECTIONS", "TYPE=3D, NBVAL=-1", [&] { w.ints({}); });
         }),
         "Error reading file", WQ_ERR_READ},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        const std::string d = folder("c" + std::to_string(n++));
        forgefixture::writeFile(d + "/run00000.fg3", c.bytes);
        ForgeProbe r;
        // Init succeeds for every case, so the damage surfaces only when the geometry is read.
        ASSERT_TRUE(init(r, d + "/run00000.fg3")) << c.what;
        QelRGeometrySpec spec;
        spec.stateId = 0;
        spec.geometryId = 0;
        QelRGeometry geometry;
        WqError error;
        const std::string out = capture([&] { EXPECT_FALSE(r.GetGeometry(spec, geometry, nullptr, &error)) << c.what; });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
        EXPECT_EQ(error.GetCode(), c.code) << c.what;
    }
}

TEST_F(ForgeAnalysis, BadElementResultEntriesFail)
{
    // Each file is a valid cube with volume and surface elements, followed by one element result
    // section built from the given values.
    const forgefixture::Mesh m = cubeMesh(0, false);
    const auto withSection = [&](const std::string& keyword, const std::string& header, const std::vector<double>& v) {
        BlockWriter w;
        w.positions(m.xyz);
        w.connections("3D", 4, m.volume);
        w.connections("2D", 3, m.surface);
        w.section(keyword, header, [&] { w.re8(v); });
        return w.out;
    };
    // One entry whose count is 20, followed by 60 ones: 61 values in all, matching NBVAL. With DIM
    // = 3 the count of 20 is refused for a vector result.
    std::vector<double> twenty = {20};
    twenty.resize(61, 1.0);
    const struct
    {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"20 vectors", withSection(".VALELTVOL", "TYPE=RE8, DIM=3, NBVAL=61", twenty),
         "Illegal number-of-values in reading vector results"},
        {"entry beyond the block", withSection(".VALELTVOL", "TYPE=RE8, NBVAL=2", {3, 1}), "Error reading file"},
        {"negative count", withSection(".VALELTSURF", "TYPE=RE8, NBVAL=2", {-1, 1}), "Error reading file"},
        {"NBVAL beyond the block", withSection(".VALELTVOL", "TYPE=RE8, NBVAL=9", {1, 1}), "Error reading file"},
        {"negative DIM", withSection(".VALELTSURF", "TYPE=RE8, DIM=-2, NBVAL=2", {1, 1}), "Error reading file"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        const std::string d = folder("c" + std::to_string(n++));
        forgefixture::writeFile(d + "/run00000.fg3", c.bytes);
        ForgeProbe r;
        ASSERT_TRUE(init(r, d + "/run00000.fg3")) << c.what;
        QelRDatabaseInfo info;
        // The section is listed as the one result before any value is read; the damage appears
        // only in GetResults.
        ASSERT_TRUE(r.GetMetaData(info, nullptr, nullptr)) << c.what;
        ASSERT_EQ(info.results.GetCount(), 1) << c.what;
        QelRResultSpec spec;
        spec.stateId = 0;
        spec.modelId = 0;
        spec.resultId = 0;
        QelRResult result;
        WqError error;
        const std::string out = capture([&] { EXPECT_FALSE(r.GetResults(spec, result, nullptr, &error)) << c.what; });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
        EXPECT_EQ(error.GetCode(), WQ_ERR_READ) << c.what;
    }
}

// ---- Initial mesh, ".out" dies and triangle-mesh files ---------------------------------------

// An ".out" file of two dies: die 1 holds nodes 1-3 and triangle 1, die 2 nodes 4-7 and
// triangles 2-3. The changes let a test damage it.
struct OutFile
{
    // The header starts and ends with the same word, 77; changing either breaks the match.
    int32_t opening = 77;
    int32_t closing = 77;
    // The 1-based node starts, {1, 4, 8}, end with the node count plus one. The triangle ends {2,
    // 4} give die 1 triangle 1 and die 2 triangles 2 to 3. The 9 corner values are 3 triangles of
    // 3 nodes.
    int32_t dies = 2;
    std::vector<int32_t> triangleEnds = {2, 4};
    std::vector<int32_t> nodeStarts = {1, 4, 8};
    int32_t nodes = 7;
    std::vector<int32_t> corners = {1, 2, 3, 4, 5, 6, 5, 6, 7};

    std::string bytes(bool big = false) const
    {
        BlockWriter w;
        w.big = big;
        for (int32_t v : {opening, 3, nodes, dies, 0})
            w.word(v);
        for (int32_t v : triangleEnds)
            w.word(v);
        for (int32_t v : nodeStarts)
            w.word(v);
        w.word(closing);
        std::vector<double> xyz;
        // Seven coordinate triples (n, 0, 1) are written whatever nodes says, so a larger nodes
        // value no longer fits the file size.
        for (int n = 0; n < 7; ++n)
            xyz.insert(xyz.end(), {static_cast<double>(n), 0.0, 1.0});
        w.re8(xyz);
        w.ints(corners);
        return w.out;
    }
};

TEST_F(ForgeAnalysis, InitialMeshWithOutDies)
{
    const forgefixture::Mesh m = cubeMesh(0, false);
    BlockWriter may;
    may.positions(m.xyz);
    may.connections("3D", 4, m.volume);
    write("mesh.may", may.out);
    // The big-endian ".out" file lies next to the ".may" mesh and is taken as its dies.
    write("tools.out", OutFile().bytes(true));
    ASSERT_TRUE(init(reader, path("mesh.may")));
    ASSERT_EQ(reader.geometries().size(), 2u);
    QelRDatabaseInfo info;
    ASSERT_TRUE(reader.GetMetaData(info, nullptr, nullptr));
    // An initial mesh has one state, "Step No. 1", and no results.
    ASSERT_EQ(info.states.GetCount(), 1);
    EXPECT_EQ(narrow(info.states[0]->name), "Step No. 1");
    EXPECT_EQ(narrow(info.modelName), "Initial mesh (.may)");
    EXPECT_EQ(info.results.GetCount(), 0);
    EXPECT_EQ(narrow(info.geometries[1]->elementGroups[1]->name), "::::tools - 2");

    QelRGeometrySpec spec;
    spec.stateId = 0;
    spec.geometryId = 0;
    QelRGeometry mesh;
    ASSERT_TRUE(reader.GetGeometry(spec, mesh, nullptr, nullptr));
    EXPECT_EQ(mesh.GetNodeGroup(0)->GetNumNodes(), 8);
    EXPECT_EQ(mesh.GetElementGroup(0)->GetNumElements(), 6);
    // The first tetrahedron {1, 2, 4, 8} has its fourth node 0-based as 7.
    EXPECT_EQ(mesh.GetElementGroup(0)->GetConnectivity()[3], 7);

    spec.geometryId = 1;
    QelRGeometry dies;
    ASSERT_TRUE(reader.GetGeometry(spec, dies, nullptr, nullptr));
    ASSERT_EQ(dies.GetNumElementGroups(), 2);
    // Each die gets its own node group: 3 and 4 nodes. Die 2's first node is node 4, with x = 3.
    EXPECT_EQ(dies.GetNodeGroup(0)->GetNumNodes(), 3);
    EXPECT_EQ(dies.GetNodeGroup(1)->GetNumNodes(), 4);
    EXPECT_EQ(dies.GetNodeGroup(1)->GetCoordinates()[0], 3.0);
    const QelRElementGroup& second = *dies.GetElementGroup(1);
    EXPECT_EQ(second.nodeGroupIndex, 1);
    // Die 2's corners {4, 5, 6, 5, 6, 7} minus its start of 4 give {0, 1, 2, 1, 2, 3}.
    EXPECT_EQ(std::vector<int>(second.GetConnectivity(), second.GetConnectivity() + 6),
              (std::vector<int>{0, 1, 2, 1, 2, 3}));
    // The separators are die 2's 0-based start, 3, between 0 and the total of 7 nodes.
    EXPECT_EQ(listOf(reader.geometries()[1]->m_aiDieSeparators), (std::vector<int>{0, 3, 7}));
}

TEST_F(ForgeTest, DamagedOutFilesFailWithTheirMessage)
{
    const auto changed = [](const std::function<void(OutFile&)>& change) {
        OutFile f;
        change(f);
        return f.bytes();
    };
    const struct
    {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"no dies", changed([](OutFile& f) { f.dies = 0; }), "Error in .out file: Num Nodes, polygons or parts <= 0"},
        {"closing word", changed([](OutFile& f) { f.closing = 78; }), "Header start/end does not match"},
        {"last node start", changed([](OutFile& f) { f.nodeStarts[2] = 10; }),
         "Last node part does not match number of nodes"},
        {"last triangle end", changed([](OutFile& f) { f.triangleEnds[1] = 3; }),
         "Last connect does not match number of connects"},
        {"node starts descend", changed([](OutFile& f) { f.nodeStarts[1] = 9; }),
         "node starts of the dies are not ascending"},
        {"triangle ends descend", changed([](OutFile& f) { f.triangleEnds = {5, 4}; }),
         "triangle ends of the dies are not ascending"},
        {"node of another die", changed([](OutFile& f) { f.corners[3] = 1; }),
         "a triangle of die 2 refers to a node outside the die"},
        {"too many nodes", changed([](OutFile& f) {
             // The header claims 100000 nodes with a consistent last start, but only 7 coordinate
             // triples follow.
             f.nodes = 100000;
             f.nodeStarts[2] = 100001;
         }),
         "do not fit the file size"},
        {"triangle block", changed([](OutFile& f) { f.corners.pop_back(); }), "do not fit the file size"},
    };
    for (const auto& c : cases)
    {
        write("tools.out", c.bytes);
        ForgeProbe r;
        // The ".out" file is added as a geometry directly, without Init, and read as geometry 0.
        r.AddGeometry(FT_OUT, wide(path("tools.out")), wide(""));
        QelRGeometrySpec spec;
        spec.geometryId = 0;
        QelRGeometry geometry;
        WqError error;
        const std::string out = capture([&] { EXPECT_FALSE(r.GetGeometry(spec, geometry, nullptr, &error)) << c.what; });
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
        EXPECT_TRUE(error.IsSet());
    }
}

TEST_F(ForgeTest, TriangleMeshFiles)
{
    // The first line gives node and element counts; text after them is ignored. Each element line
    // holds three 1-based nodes and a further number that is not used. Repeated nodes give lines
    // (type 0) or points (type 17), and a last line without a newline is still read.
    const struct
    {
        const char* what;
        const char* text;
        bool ok;
        int type;
        std::vector<int> connectivity;
        const char* message;
    } cases[] = {
        {"triangles", "4 2 nodes, elements\n0 0 0\n1 0 0\r\n0 1 0\n1 1 0\n1 2 3 7\n2 4 3 7\n", true, 2,
         {0, 1, 2, 1, 3, 2}, ""},
        {"points", "2 2\n0 0 0\n1 0 0\n1 1 1\n2 2 2\n", true, 17, {0, 1}, ""},
        {"lines", "3 2\n0 0 0\n1 0 0\n2 0 0\n1 2 2\n2 3 3", true, 0, {0, 1, 1, 2}, ""},
        {"bad first line", "x 2\n", false, 0, {}, "Invalid specification found in tri-mesh file"},
        {"negative count", "3 -1\n", false, 0, {}, "Invalid specification found in tri-mesh file"},
        {"node beyond", "3 1\n0 0 0\n1 0 0\n2 0 0\n1 2 4\n", false, 0, {},
         "Invalid specification found in tri-mesh file"},
        {"unreadable node", "3 1\n0 0 0\n1 0 0\n2 0 0\n1 2 x\n", false, 0, {},
         "Invalid specification found in tri-mesh file"},
        {"cut short", "3 1\n0 0 0\n1 0 0\n", false, 0, {}, "Error reading file"},
        {"huge counts", "2000000000 1\n0 0 0\n", false, 0, {}, "Error reading file"},
    };
    for (const auto& c : cases)
    {
        // The same file name is rewritten for each case.
        write("a.die", c.text);
        QelRNodeGroup nodes;
        QelRElementGroup elements;
        bool ok = false;
        const std::string out = capture(
            [&] { ok = reader.ReadTriangularMesh(wide(path("a.die")), &nodes, &elements, 0, true, nullptr); });
        ASSERT_EQ(ok, c.ok) << c.what << "\n" << out;
        if (!ok)
        {
            EXPECT_NE(out.find(c.message), std::string::npos) << c.what << "\n" << out;
            continue;
        }
        EXPECT_EQ(elements.elementType, c.type) << c.what;
        EXPECT_EQ(std::vector<int>(elements.GetConnectivity(), elements.GetConnectivity() + elements.GetConnectivityCount()),
                  c.connectivity)
            << c.what;
    }
    // Values that cannot be read stay undefined.
    write("b.die", "1 0\n1.5 x 2\n");
    QelRNodeGroup nodes;
    ASSERT_TRUE(reader.ReadTriangularMesh(wide(path("b.die")), &nodes, nullptr, 0, true, nullptr));
    EXPECT_EQ(std::vector<double>(nodes.GetCoordinates(), nodes.GetCoordinates() + 3),
              (std::vector<double>{1.5, DBL_MAX, DBL_MAX}));
    // With neither a node nor an element group to fill, the read fails and reports that there are
    // no elements or nodes.
    const std::string out =
        capture([&] { EXPECT_FALSE(reader.ReadTriangularMesh(wide(path("b.die")), nullptr, nullptr, 0, true, nullptr)); });
    EXPECT_NE(out.find("No elements or nodes"), std::string::npos);
}

} // namespace

} // namespace jd_forge_analysis_test
