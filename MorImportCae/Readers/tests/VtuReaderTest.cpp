// The VTU and VTM readers on generated inputs: states of series and collections, result
// naming, multi-block nesting, pieces and polyhedra.
#include <algorithm>
#include <memory>

#include "LibUnstructGrid/reader/QelRContainers.h"
#include "MorImportCae/Readers/Vtk/VtuReader.h"
#include "MorImportCae/Readers/tests/VtkTestUtil.h"

namespace vtu_reader_test {

using namespace vtktest;

namespace {

// Drives `VtuReader` and `VtmReader` end to end on generated `.vtu`, `.pvd` and `.vtm` files. It
// checks the states, geometries and results that metadata reports, and the values that result,
// geometry and displacement requests return. `open` installs a new reader, calls `Init` with a
// one-path list and then `GetMetaData`. Every later query goes through that reader and the filled
// `QelRDatabaseInfo`, so each `open` replaces both. `values` finds a result by name, requests it
// for one state and geometry, and flattens the single returned group. The cases cover numbered
// series, PVD time collections, multi-block nesting, result naming rules, pieces with polyhedra,
// bad geometry, and randomly damaged files that must fail without crashing.
class VtuReaderTest : public VtkScratch {
protected:
    static WqStringArray one(const std::string& path)
    {
        WqStringArray a;
        a.Add(WqString(path.c_str()));
        return a;
    }
    bool open(VtuReader* reader, const std::string& path)
    {
        m_reader.reset(reader);
        m_info.reset(new QelRDatabaseInfo());
        return m_reader->Init(one(path), nullptr, nullptr) && m_reader->GetMetaData(*m_info, nullptr, nullptr);
    }
    std::wstring stateName(int i) const { return m_info->states.GetAt(i)->name.GetPtr(); }
    std::vector<std::wstring> resultNames() const
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < m_info->results.GetCount(); ++i)
            names.push_back(m_info->results.GetAt(i)->name.GetPtr());
        return names;
    }
    const QelRResultInfo* result(const wchar_t* name) const
    {
        for (int i = 0; i < m_info->results.GetCount(); ++i)
            if (m_info->results.GetAt(i)->name == WqString(name))
                return m_info->results.GetAt(i);
        return nullptr;
    }
    std::vector<double> values(const wchar_t* name, int stateId, int geometryId = 0)
    {
        const QelRResultInfo* r = result(name);
        if (!r)
            return {};
        QelRResultSpec spec;
        spec.stateId = stateId;
        spec.modelId = geometryId;
        spec.resultId = r->id;
        QelRResult out;
        if (!m_reader->GetResults(spec, out, nullptr, nullptr) || out.GetNumGroups() != 1)
            return {};
        const QelRResultGroup* g = out.GetGroup(0);
        return std::vector<double>(g->GetValues(), g->GetValues() + g->GetNumItems() * g->GetNumComponents());
    }
    // A hexahedron whose point scalar "s" holds value at every point.
    static std::string hexWithScalar(double value)
    {
        std::string v;
        for (int i = 0; i < 8; ++i)
            v += std::to_string(value) + " ";
        return vtuFile("", 8, 1, hexPoints(), hexCells(), asciiArray("Float64", "s", 1, v));
    }
    std::unique_ptr<VtuReader> m_reader;
    std::unique_ptr<QelRDatabaseInfo> m_info;
};

} // namespace

TEST_F(VtuReaderTest, SingleFileAndUpperCaseExtension)
{
    // The extension is in upper case, so both `CanOpen` and `Init` must match the extension
    // without regard to case.
    std::string path = write("beam.VTU", hexWithScalar(2.0));
    VtuReader probe;
    EXPECT_TRUE(probe.CanOpen(one(path)));
    ASSERT_TRUE(open(new VtuReader(), path));
    ASSERT_EQ(m_info->states.GetCount(), 1);
    EXPECT_EQ(stateName(0), L"Unique state");
    EXPECT_EQ(m_info->states.GetAt(0)->id, 1);
    ASSERT_EQ(m_info->geometries.GetCount(), 1);
    EXPECT_TRUE(m_info->geometries.GetAt(0)->name == WqString(L"Geometry 1"));
    // The element group takes its name from the file's base name without the extension.
    EXPECT_TRUE(m_info->geometries.GetAt(0)->elementGroups.GetAt(0)->name == WqString(L"beam"));
    EXPECT_EQ(values(L"s", 1), std::vector<double>(8, 2.0));
}

TEST_F(VtuReaderTest, NumberedSeriesInNumericOrder)
{
    write("run_1.vtu", hexWithScalar(1));
    std::string two = write("run_2.vtu", hexWithScalar(2));
    write("run_10.vtu", hexWithScalar(10));
    // `run_x` has no numeric suffix and `other_3` has another prefix. Both are left out of the
    // series, so their non-grid content never gets read.
    write("run_x.vtu", "not a grid");
    write("other_3.vtu", "not a grid");
    ASSERT_TRUE(open(new VtuReader(), two));
    ASSERT_EQ(m_info->states.GetCount(), 3);
    EXPECT_EQ(stateName(0), L"Step no. 1");
    EXPECT_EQ(stateName(1), L"Step no. 2");
    // Steps are ordered numerically, so 10 comes after 2; a text sort would put it between 1 and
    // 2.
    EXPECT_EQ(stateName(2), L"Step no. 10");
    // Values are requested by the state's own id, taken from the metadata, not by its position.
    EXPECT_EQ(values(L"s", m_info->states.GetAt(2)->id)[0], 10.0);
    EXPECT_EQ(values(L"s", m_info->states.GetAt(0)->id)[7], 1.0);
}

// Fields that appear and disappear between the steps of a series: every field of every step
// is a result (the meta state, step 1 here, lacks P and V), each state lists the results its
// own file holds, and each step's values are its own whatever order its arrays come in.
TEST_F(VtuReaderTest, SeriesWhoseFieldsChangeBetweenSteps)
{
    // `base` marks each step: it is the first value of `T` and `U`, and it sets `P` to `base +
    // 100`. This makes it visible which file's values a state returned.
    auto step = [&](bool t, bool u, bool p, bool v, double base) {
        std::string pd, cd;
        std::string vectors = std::to_string(base) + " 0 0";
        for (int i = 1; i < 8; ++i)
            vectors += " 0 0 0";
        if (u)
            pd += asciiArray("Float64", "U", 3, vectors);
        if (t)
            pd += asciiArray("Float64", "T", 1, std::to_string(base) + " 1 1 1 1 1 1 1");
        if (p)
            cd += asciiArray("Float64", "P", 1, std::to_string(base + 100));
        if (v)
            cd += asciiArray("Float64", "V", 3, std::to_string(base) + " 7 8");
        return vtuFile("", 8, 1, hexPoints(), hexCells(), pd, cd);
    };
    const std::string first = write("run_0.vtu", step(true, false, true, false, 0));
    write("run_1.vtu", step(true, true, false, false, 1));
    write("run_2.vtu", step(false, true, true, true, 2));
    ASSERT_TRUE(open(new VtuReader(), first));
    ASSERT_EQ(m_info->states.GetCount(), 3);
    // The meta state's results first, then those only other steps hold.
    EXPECT_EQ(resultNames(), (std::vector<std::wstring>{L"U", L"T", L"P", L"V"}));
    auto listed = [&](int s) {
        std::vector<std::wstring> names;
        const WqIntArray* ids = m_info->states.GetAt(s)->GetResultIds();
        for (int i = 0; ids && i < ids->GetCount(); ++i)
            for (int r = 0; r < m_info->results.GetCount(); ++r)
                if (m_info->results.GetAt(r)->id == (*ids)[i])
                    names.push_back(m_info->results.GetAt(r)->name.GetPtr());
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(listed(0), (std::vector<std::wstring>{L"P", L"T"}));
    EXPECT_EQ(listed(1), (std::vector<std::wstring>{L"T", L"U"}));
    EXPECT_EQ(listed(2), (std::vector<std::wstring>{L"P", L"U", L"V"}));
    // State ids follow step order from 1, so id 1 is `run_0` with `T` starting at 0, and id 3 is
    // `run_2`, where `P` is 2 + 100.
    EXPECT_EQ(values(L"T", 1)[0], 0.0);
    EXPECT_EQ(values(L"T", 2)[0], 1.0);
    EXPECT_EQ(values(L"U", 3)[0], 2.0);
    EXPECT_EQ(values(L"P", 3), std::vector<double>{102.0});
    EXPECT_EQ(values(L"V", 3), (std::vector<double>{2.0, 7.0, 8.0}));
    // A step that lacks a field has no values for it.
    EXPECT_TRUE(values(L"V", 1).empty());
    EXPECT_TRUE(values(L"U", 1).empty());

    // A step whose field is damaged (too few values) still fails its read.
    write("run_1.vtu", vtuFile("", 8, 1, hexPoints(), hexCells(), asciiArray("Float64", "T", 1, "1 1 1")));
    ASSERT_TRUE(open(new VtuReader(), first));
    EXPECT_EQ(listed(1), std::vector<std::wstring>{L"T"});
    EXPECT_TRUE(values(L"T", 2).empty());
    // The damaged step does not affect its neighbour; `run_0`'s `T` still reads all eight values.
    EXPECT_EQ(values(L"T", 1).size(), 8u);
}

TEST_F(VtuReaderTest, PvdTimeStepsOrderedByTimeWithIdsInDocumentOrder)
{
    write("a.vtu", hexWithScalar(5));
    write("b.vtu", hexWithScalar(0));
    write("c.vtu", hexWithScalar(1));
    write("p1.vtu", hexWithScalar(7));
    std::string pvd = write("run.pvd",
                            "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"0.1\">\n<Collection>\n"
                            "<DataSet timestep=\"0.5\" part=\"0\" file=\"a.vtu\"/>\n"
                            "<DataSet timestep=\"0.0\" file=\"b.vtu\"/>\n"
                            "<DataSet timestep=\"1.0\" part=\"0\" file=\"c.vtu\"/>\n"
                            "<DataSet timestep=\"1.0\" part=\"1\" file=\"p1.vtu\"/>\n"
                            "<DataSet timestep=\"1.0\" part=\"1\" file=\"a.vtu\"/>\n"
                            "</Collection>\n</VTKFile>\n");
    EXPECT_FALSE(VtmReader().CanOpen(one(pvd)));
    ASSERT_TRUE(open(new VtuReader(), pvd));
    ASSERT_EQ(m_info->states.GetCount(), 3);
    // States are sorted by time value. Ids, however, are given in the order timesteps first appear
    // in the document: 0.5 is first and gets id 1, 0.0 gets id 2, and 1.0 gets id 3.
    EXPECT_EQ(stateName(0), L"Time = 0.000000");
    EXPECT_EQ(stateName(1), L"Time = 0.500000");
    EXPECT_EQ(stateName(2), L"Time = 1.000000");
    EXPECT_EQ(m_info->states.GetAt(1)->id, 1);
    EXPECT_EQ(m_info->states.GetAt(0)->id, 2);
    EXPECT_EQ(m_info->states.GetAt(1)->referenceType, 1);
    EXPECT_DOUBLE_EQ(m_info->states.GetAt(2)->referenceValue, 1.0);
    // At time 1.0 there are entries for part 0 and twice for part 1; the duplicate collapses,
    // leaving two grids.
    EXPECT_EQ(m_reader->gridsOfState(3).size(), 2u);
    EXPECT_EQ(values(L"s", 3, 0)[0], 1.0);
    EXPECT_EQ(values(L"s", 3, 1)[0], 7.0);  // the repeated part 1 kept its first file
    // The 0.5 step has only part 0; part 1, which only the 1.0 step holds, is a part too, and
    // only that step lists it.
    ASSERT_EQ(m_info->geometries.GetCount(), 2);
    // Part 1 becomes geometry id 1, named by its position (`Geometry 2`); its element group is
    // named after its first file, `p1`.
    EXPECT_EQ(m_info->geometries.GetAt(1)->id, 1);
    EXPECT_TRUE(m_info->geometries.GetAt(1)->name == WqString(L"Geometry 2"));
    EXPECT_TRUE(m_info->geometries.GetAt(1)->elementGroups.GetAt(0)->name == WqString(L"p1"));
    for (int s = 0; s < 3; ++s) {
        const QelRStateInfo* state = m_info->states.GetAt(s);
        const WqIntArray* parts = state->GetGeometryIdList();
        ASSERT_NE(parts, nullptr);
        EXPECT_EQ(parts->GetCount(), state->id == 3 ? 2 : 1) << s;
        EXPECT_EQ((*parts)[0], 0) << s;
    }
    // `modelIds` stays unset when every geometry has the result, which means "all geometries".
    EXPECT_FALSE(result(L"s")->modelIds.IsSet());  // every part has it
    std::string bad = write("bad.pvd", "<VTKFile>\n<Collection>\n<DataSet timestep=\"0\" part=\"-1\" file=\"a.vtu\"/>\n"
                                       "</Collection>\n</VTKFile>\n");
    // A negative part number makes the whole collection fail to open.
    EXPECT_FALSE(open(new VtuReader(), bad));
}

TEST_F(VtuReaderTest, ResultNamingAndDerivedResults)
{
    // Leading whitespace before the first value is skipped. Each point's displacement is (1, 0,
    // 0).
    std::string pd = asciiArray("Float32", "Displacement", 3, std::string(24, ' ') + "1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0") +
                     "<DataArray type=\"Float64\" Name=\"S\" NumberOfComponents=\"6\" ComponentName0=\"XX\" "
                     "ComponentName1=\"YY\" ComponentName2=\"ZZ\" ComponentName3=\"XY\" ComponentName4=\"YZ\" "
                     "ComponentName5=\"XZ\" format=\"ascii\">\n";
    for (int p = 0; p < 8; ++p)
        pd += p == 0 ? "3 4 0 0 0 0 " : "0 0 0 0 0 " + std::to_string(p) + " ";
    pd += "\n</DataArray>\n" + asciiArray("Float32", "T", 2, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16") +
          asciiArray("Float32", "U", 1, "0 0 0 0 0 0 0 0");
    std::string cd = asciiArray("Int32", "U", 1, "42") + asciiArray("Float32", "Displacement", 3, "0 0 0");
    std::string path = write("r.vtu", vtuFile("", 8, 1, hexPoints(), hexCells(), pd, cd));
    ASSERT_TRUE(open(new VtuReader(), path));
    // `U` and `Displacement` occur on both points and cells, so each name gains ` [point]` or `
    // [cell]`. `T` and `S` occur once and keep their bare names. `S` becomes a magnitude plus one
    // result per named component.
    std::vector<std::wstring> expected = {L"Displacement [point]", L"S magnitude", L"S[XX]", L"S[YY]", L"S[ZZ]",
                                          L"S[XY]", L"S[YZ]", L"S[XZ]", L"T", L"U [point]", L"U [cell]",
                                          L"Displacement [cell]"};
    EXPECT_EQ(resultNames(), expected);
    EXPECT_EQ(result(L"Displacement [point]")->resultType, QELR_RESTYPE_DISPLACEMENT);
    EXPECT_EQ(result(L"Displacement [cell]")->mappingType, QELR_MAPTYPE_ELEMENTS);
    EXPECT_EQ(result(L"T")->resultType, QELR_RESTYPE_VECTOR);
    EXPECT_EQ(values(L"S magnitude", 1)[0], 5.0);
    std::vector<double> xz = values(L"S[XZ]", 1);
    ASSERT_EQ(xz.size(), 8u);
    EXPECT_EQ(xz[7], 7.0);
    std::vector<double> t = values(L"T", 1);
    ASSERT_EQ(t.size(), 24u);
    EXPECT_EQ(t[3], 3.0);
    // `T` has two components per point and is returned as a three-component vector with z set to
    // 0. Index 3 is point 1's x (value 3), and index 5 is its z.
    EXPECT_EQ(t[5], 0.0);  // two components: z is 0
    EXPECT_EQ(values(L"U [cell]", 1), std::vector<double>{42.0});

    QelRResultSpec spec;
    spec.stateId = 1;
    spec.modelId = 0;
    spec.resultId = result(L"Displacement [point]")->id;
    QelRDisplacement d;
    ASSERT_TRUE(m_reader->GetDisplacements(spec, d, nullptr, nullptr));
    ASSERT_EQ(d.GetGroup(0)->GetNumNodes(), 8);
    // Index 21 is 7 * 3, the x component of point 7, which is 1.
    EXPECT_EQ(d.GetGroup(0)->GetValues()[21], 1.0);
}

TEST_F(VtuReaderTest, ComponentNamesThatDoNotCoverEveryComponentAreCleared)
{
    std::string pd = "<DataArray type=\"Float64\" Name=\"S\" NumberOfComponents=\"4\" ComponentName0=\"XX\" "
                     "ComponentName2=\"ZZ\" format=\"ascii\">\n";
    for (int p = 0; p < 8; ++p)
        pd += "1 2 3 4 ";
    pd += "\n</DataArray>\n";
    const std::string path = write("n.vtu", vtuFile("", 8, 1, hexPoints(), hexCells(), pd));
    bool opened = false;
    // The warning goes to stdout, so it is captured to check its exact text.
    testing::internal::CaptureStdout();
    opened = open(new VtuReader(), path);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(opened);
    EXPECT_NE(log.find("warn:  Warning while reading Vtu file: component names were found but their number did not "
                       "match the number of components in \"DataArray\" Xml element DataArray. Names are being "
                       "cleared."),
              std::string::npos)
        << log;
    EXPECT_EQ(resultNames(), (std::vector<std::wstring>{L"S magnitude", L"S[0]", L"S[1]", L"S[2]", L"S[3]"}));
    EXPECT_EQ(values(L"S[2]", 1), std::vector<double>(8, 3.0));
}

TEST_F(VtuReaderTest, PiecesOffsetConnectivityAndMixPolyhedraWithPlainCells)
{
    // Piece one: a hexahedron. Piece two: a tetrahedron written as a polyhedron and a triangle.
    std::string piece1 = "<Piece NumberOfPoints=\"8\" NumberOfCells=\"1\">\n<Points>\n" + hexPoints() +
                         "</Points>\n<Cells>\n" + hexCells() + "</Cells>\n</Piece>\n";
    std::string piece2 = "<Piece NumberOfPoints=\"4\" NumberOfCells=\"2\">\n<Points>\n" +
                         asciiArray("Float32", "Points", 3, "0 0 5 1 0 5 0 1 5 0 0 6") + "</Points>\n<Cells>\n" +
                         asciiArray("Int64", "connectivity", 1, "0 1 2 3 0 1 2") +
                         asciiArray("Int64", "offsets", 1, "4 7") + asciiArray("UInt8", "types", 1, "42 5") +
                         asciiArray("Int64", "faces", 1, "4 3 0 1 2 3 0 1 3 3 1 2 3 3 2 0 3") +
                         asciiArray("Int64", "faceoffsets", 1, "17 -1") + "</Cells>\n</Piece>\n";
    std::string file = "<VTKFile type=\"UnstructuredGrid\">\n<UnstructuredGrid>\n" + piece1 + piece2 +
                       "</UnstructuredGrid>\n</VTKFile>\n";
    ASSERT_TRUE(open(new VtuReader(), write("poly.vtu", file)));
    QelRGeometrySpec spec;
    spec.stateId = 1;
    spec.geometryId = 0;
    QelRGeometry g;
    ASSERT_TRUE(m_reader->GetGeometry(spec, g, nullptr, nullptr));
    QelRElementGroup* e = g.GetElementGroup(0);
    EXPECT_EQ(g.GetNodeGroup(0)->GetNumNodes(), 12);
    ASSERT_EQ(e->GetNumElements(), 3);
    EXPECT_EQ(e->GetElementType(0), 9);
    EXPECT_EQ(e->GetElementType(1), 20);
    EXPECT_EQ(e->GetElementType(2), 2);
    EXPECT_EQ(e->PolyhedronCount(), 1);
    // Piece two's indices are shifted by piece one's eight points. Its local node 0 becomes 8, and
    // the triangle's last node, local 2, becomes 10.
    EXPECT_EQ(e->GetConnectivityEntry(8), 8);    // first node of piece two
    EXPECT_EQ(e->GetConnectivityEntry(14), 10);  // last node of the triangle
    // The hexahedron takes entries 0–7 and the polyhedron's four points take 8–11, so the triangle
    // starts at 12 and the total is 15.
    EXPECT_EQ(e->GetElementStart(2), 12);
    EXPECT_EQ(e->GetConnectivityCount(), 15);
}

TEST_F(VtuReaderTest, BadGeometryIsReported)
{
    struct Case {
        const char* what;
        std::string cells;
        int points;
    } cases[] = {
        {"index equal to the point count",
         asciiArray("Int32", "connectivity", 1, "0 1 2 3 4 5 6 8") + asciiArray("Int32", "offsets", 1, "8") +
             asciiArray("UInt8", "types", 1, "12"),
         8},
        {"polygon", asciiArray("Int32", "connectivity", 1, "0 1 2") + asciiArray("Int32", "offsets", 1, "3") +
                        asciiArray("UInt8", "types", 1, "7"),
         8},
        {"polyhedron face stream past its offset",
         asciiArray("Int32", "connectivity", 1, "0 1 2 3") + asciiArray("Int32", "offsets", 1, "4") +
             asciiArray("UInt8", "types", 1, "42") + asciiArray("Int32", "faces", 1, "1 3 0 1 2 9") +
             asciiArray("Int32", "faceoffsets", 1, "6"),
         8},
        {"short connectivity", asciiArray("Int32", "connectivity", 1, "0 1 2") + asciiArray("Int32", "offsets", 1, "8") +
                                   asciiArray("UInt8", "types", 1, "12"),
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = write("bad.vtu", vtuFile("", c.points, 1, hexPoints(), c.cells));
        ASSERT_TRUE(open(new VtuReader(), path));
        QelRGeometrySpec spec;
        spec.stateId = 1;
        spec.geometryId = 0;
        QelRGeometry g;
        // These faults show up only when geometry is requested: opening succeeds, the request
        // fails, and no partial element group is left in `g`.
        EXPECT_FALSE(m_reader->GetGeometry(spec, g, nullptr, nullptr));
        EXPECT_EQ(g.GetNumElementGroups(), 0);
    }
    // Structural faults fail the open.
    for (const std::string& content :
         {vtuFile("", 8, 1, asciiArray("Float32", "Points", 2, "0 0"), hexCells()),
          vtuFile("", 8, 1, hexPoints(), asciiArray("Int32", "Types", 1, "12")),
          vtuFile("", 8, 1, hexPoints(), asciiArray("Int32", "connectivity", 1, "0") + asciiArray("UInt8", "types", 1, "12")),
          vtuFile("", -5, 1, hexPoints(), hexCells())}) {
        EXPECT_FALSE(open(new VtuReader(), write("bad2.vtu", content)));
    }
}

TEST_F(VtuReaderTest, MultiBlockNestingAndCollections)
{
    write("sub/solid.vtu", "");
    // The subdirectory is created only here, before the real `sub/solid.vtu` is written on the
    // next line.
    std::system(("mkdir -p '" + m_dir + "/sub'").c_str());
    write("sub/solid.vtu", hexWithScalar(1));
    write("fluid.vtu", hexWithScalar(2));
    write("loose.vtu", hexWithScalar(3));
    std::string vtm = "<VTKFile type=\"vtkMultiBlockDataSet\" version=\"1.0\">\n<vtkMultiBlockDataSet>\n"
                      "<Block index=\"0\" name=\"wheel\">\n<DataSet index=\"0\" file=\" sub/solid.vtu \"/>\n</Block>\n"
                      "<Block index=\"1\" name=\"Fluid\">\n<Piece index=\"0\" name=\"water\">\n"
                      "<DataSet index=\"0\" file=\"fluid.vtu\"/>\n</Piece>\n</Block>\n"
                      "<DataSet index=\"2\" file=\"loose.vtu\"/>\n"
                      "</vtkMultiBlockDataSet>\n</VTKFile>\n";
    std::string t0 = write("t0.vtm", vtm);
    write("t1.vtm", vtm);
    ASSERT_TRUE(open(new VtmReader(), write("my_model.vtm", vtm)));
    ASSERT_EQ(m_info->geometries.GetCount(), 3);
    EXPECT_TRUE(m_info->geometries.GetAt(0)->elementGroups.GetAt(0)->name == WqString(L"wheel"));
    EXPECT_TRUE(m_info->geometries.GetAt(1)->elementGroups.GetAt(0)->name == WqString(L"water"));
    // A block name (`wheel`) or a piece name (`water`, taking precedence over block `Fluid`) names
    // the part. The unnamed third data set falls back to `Part 3`.
    EXPECT_TRUE(m_info->geometries.GetAt(2)->elementGroups.GetAt(0)->name == WqString(L"Part 3"));
    EXPECT_EQ(values(L"s", m_info->states.GetAt(0)->id, 1)[0], 2.0);

    std::string pvd = write("c.pvd", "<VTKFile type=\"Collection\">\n<Collection>\n"
                                     "<DataSet timestep=\"0\" file=\"t0.vtm\"/>\n"
                                     "<DataSet timestep=\"2.5\" file=\"t1.vtm\"/>\n</Collection>\n</VTKFile>\n");
    // A PVD whose data sets are `.vtm` files belongs to `VtmReader`, which the `VtuReader` refusal
    // confirms.
    EXPECT_FALSE(VtuReader().CanOpen(one(pvd)));
    ASSERT_TRUE(open(new VtmReader(), pvd));
    ASSERT_EQ(m_info->states.GetCount(), 2);
    EXPECT_EQ(stateName(0), L"Time = 0.000000");
    EXPECT_EQ(stateName(1), L"Time = 2.500000");
    std::string noTime = write("n.pvd", "<VTKFile>\n<Collection>\n<DataSet file=\"t0.vtm\"/>\n</Collection>\n</VTKFile>\n");
    // A collection entry without `timestep` makes the open fail.
    EXPECT_FALSE(open(new VtmReader(), noTime));

    write("flow_3.vtm", vtm);
    // Opening `flow_7.vtm` finds `flow_3.vtm` as a series sibling. The `t0`/`t1` files do not
    // share the `flow_` prefix.
    ASSERT_TRUE(open(new VtmReader(), write("flow_7.vtm", vtm)));
    ASSERT_EQ(m_info->states.GetCount(), 2);
    EXPECT_EQ(stateName(0), L"Step no. 3");
    EXPECT_EQ(stateName(1), L"Step no. 7");
    (void)t0;
}

TEST_F(VtuReaderTest, DamagedFilesNeverCrash)
{
    // Every kind of content (text, headers, raw and compressed data) damaged at many places:
    // opening and every request either succeed or fail, never crash or over-allocate.
    std::vector<double> v = {1, 2, 3, 4, 5, 6, 7, 8};
    std::string header, blocks;
    // A 16-byte block size splits the 64 data bytes into four compressed blocks. Damage can then
    // hit any header item or block boundary.
    compressed(bytesOf(v), 16, 4, false, header, blocks);
    std::string pd = "<DataArray type='Float64' Name='s' format='binary'>" + b64(header) + b64(blocks) + "</DataArray>\n";
    std::string connHeader, connBlocks;
    // At 12 bytes per block, 32 bytes of connectivity make three blocks, the last holding 8 bytes.
    compressed(bytesOf(std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7}), 12, 4, false, connHeader, connBlocks);
    std::string raw = connHeader + connBlocks;
    std::string cells = "<DataArray type='Int32' Name='connectivity' format='appended' offset='0'/>\n" +
                        asciiArray("Int32", "offsets", 1, "8") + asciiArray("UInt8", "types", 1, "12");
    std::string original = vtuFile("compressor='vtkZLibDataCompressor'", 8, 1, hexPoints(), cells, pd, "",
                                   "<AppendedData encoding='raw'>_" + raw + "</AppendedData>\n");
    // The undamaged file reads.
    {
        std::string path = write("d.vtu", original);
        ASSERT_TRUE(open(new VtuReader(), path));
        QelRGeometrySpec g;
        g.stateId = 1;
        g.geometryId = 0;
        QelRGeometry geometry;
        ASSERT_TRUE(m_reader->GetGeometry(g, geometry, nullptr, nullptr));
        EXPECT_EQ(values(L"s", 1), v);
    }
    unsigned seed = 12345;
    for (int round = 0; round < 400; ++round) {
        std::string damaged = original;
        for (int k = 0; k < 1 + round % 4; ++k) {
            // A fixed linear congruential sequence makes every round reproducible. Each round
            // overwrites one to four bytes at chosen positions.
            seed = seed * 1103515245u + 12345u;
            std::size_t at = (seed >> 8) % damaged.size();
            seed = seed * 1103515245u + 12345u;
            damaged[at] = static_cast<char>(seed >> 16);
        }
        // Every fiftieth round also cuts the file in half, leaving tags and data unterminated.
        if (round % 50 == 0)
            damaged.resize(damaged.size() / 2);
        std::string path = write("d.vtu", damaged);
        // A failed open is acceptable. Requests are made only on files that opened, and their
        // results are ignored because only a crash would fail the test.
        if (!open(new VtuReader(), path))
            continue;
        QelRGeometrySpec g;
        g.stateId = 1;
        g.geometryId = 0;
        QelRGeometry geometry;
        m_reader->GetGeometry(g, geometry, nullptr, nullptr);
        values(L"s", 1);
    }
}

} // namespace vtu_reader_test
