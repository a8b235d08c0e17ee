// The kit reader classes with behaviour of their own: opening through the format library and
// ending it again, the output-database reader's library check and upgrade of old databases,
// Marc's nodal stress result and part name, the LS-DYNA state database's node positions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "LibCore/gznAssert.h"
#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/tests/ReaderTestSupport.h"
#include "MorImportCae/Readers/Vdm/AbaqusOdbReader.h"
#include "MorImportCae/Readers/Vdm/LsDynaD3plotReader.h"
#include "MorImportCae/Readers/Vdm/MarcReader.h"
#include "MorImportCae/Readers/Vdm/VdmFormatReaders.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_Plex.h"
#include "kit/system/vsy_Error.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/abaqus/results/vdm_ABALibOdb.h"
#include "kit/tests/KitTestLibrary.h"
#include "kit/tests/KitTestSupport.h"
#include "platform/odbapi/odbApi.h"
#include "platform/odbapi/odbLibraries.h"
#include "vdm/vdmodb.h"

namespace kit_reader_classes_test {

namespace {

// Wraps `FileList` for one path, giving the file list every reader's `Init` takes.
WqStringArray Files(const std::string& name)
{
    return FileList(name);
}

// Wraps `CapturedOutput`: `run` executes and its printed output is returned, so library messages
// can be checked and kept out of the test log.
std::string Captured(const std::function<void()>& run)
{
    return CapturedOutput(run);
}

// Opens the file with the reader and takes its meta data: ok, and the output captured.
template <typename Reader>
std::string OpenWithMetaData(Reader& reader, const std::string& file, QelRDatabaseInfo& info, bool& ok)
{
    // Because of `&&`, `GetMetaData` runs only after `Init` succeeds; if `Init` fails, `ok` is
    // false and `info` stays untouched. Output from both calls is captured together.
    return Captured([&] { ok = reader.Init(Files(file), nullptr, nullptr) && reader.GetMetaData(info, nullptr, nullptr); });
}

// Reads the whole file in binary mode. A file that cannot be opened yields an empty string,
// because nothing is copied from the unopened buffer.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class KitReaderClasses : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        // `mkdtemp` rewrites the X's in place. On failure the `ASSERT` leaves `SetUp` early, so
        // `m_dir` stays empty.
        char pattern[] = "/tmp/kitclasses_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // Only paths recorded in `m_files` are removed. `rmdir` fails on a folder that still holds
        // anything else, which is why tests also record files they expect a reader to create.
        for (const std::string& f : m_files)
            std::remove(f.c_str());
        rmdir(m_dir.c_str());
        KitTest::TearDown();
    }
    // The temporary `ofstream` is flushed and closed at the end of its full expression, so the
    // file is complete before the path is recorded for cleanup and returned.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        m_files.push_back(path);
        return path;
    }
    std::string m_dir;
    std::vector<std::string> m_files;
};

// ------------------------------------------------------------------------ the pattern

class OpenFilReader : public AbaqusFilReader
{
public:
    using VdmFormatReader::library;
    // Exposes the protected access object, so tests can see whether a file is currently open
    // through it.
    VdmAccess& accessObject() { return m_vdmAccess; }
};

TEST_F(KitReaderClasses, ResultFileOpensThroughTheAbaqusLibraryAndCloseEndsIt)
{
    // Sample files are optional: when one cannot be read, the test is skipped rather than failed.
    const std::string sample = std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/hex_C3D8.fil";
    if (access(sample.c_str(), R_OK) != 0)
        GTEST_SKIP() << "no " << sample;
    OpenFilReader reader;
    bool ok = false;
    // Only `Init`'s result matters here; the captured text is dropped.
    Captured([&] { ok = reader.Init(Files(sample), nullptr, nullptr); });
    ASSERT_TRUE(ok);
    EXPECT_NE(reader.library(), nullptr);
    EXPECT_TRUE(reader.accessObject().isOpen());
    EXPECT_TRUE(reader.Close());
    EXPECT_EQ(reader.library(), nullptr) << "Close ends the result library";
    EXPECT_FALSE(reader.accessObject().isOpen());
    // Opened again: a new library; the destructor ends it with the file still open.
    Captured([&] { ok = reader.Init(Files(sample), nullptr, nullptr); });
    EXPECT_TRUE(ok);
    EXPECT_NE(reader.library(), nullptr);
}

// A flat input deck through its reader: the deck library's model, its element sets and the
// parts they name; a deck the library refuses fails with the library's text and where it
// stopped.
TEST_F(KitReaderClasses, InputDecksOpenThroughTheDeckLibrary)
{
    const std::string sample = std::string(QUENDOR_TESTDATA_DIR) + "/abaqus/b31h.inp";
    if (access(sample.c_str(), R_OK) != 0)
        GTEST_SKIP() << "no " << sample;
    AbaqusInpReader reader;
    QelRDatabaseInfo info;
    bool ok = false;
    std::string out = OpenWithMetaData(reader, sample, info, ok);
    ASSERT_TRUE(ok) << out;
    std::vector<std::string> names;
    for (int i = 0; i < info.sets.GetCount(); ++i) {
        const std::wstring name(info.sets[i]->name.GetPtr());
        names.emplace_back(name.begin(), name.end());
        // Every set listed from this deck reports item type 4.
        EXPECT_EQ(info.sets[i]->itemType, 4);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"EEDGES", "EALL", "M0B0RSTDD0"}));
    QelRSet set;
    // Index 1 is "EALL" in the order checked just above; it is expected to hold 20 items.
    ASSERT_TRUE(reader.GetSet(info.sets[1]->id, set, nullptr, nullptr));
    EXPECT_EQ(set.GetNumItems(), 20);
    reader.Close();

    const std::string part = write("part.inp", "*Part, name=P.1\n*Node\n1, 0., 0.\n*End Part\n");
    AbaqusInpReader refusing;
    out = Captured([&] { ok = refusing.Init(Files(part), nullptr, nullptr); });
    EXPECT_FALSE(ok);
    EXPECT_NE(out.find("ERROR: Part P.1 has invalid period in name\nfilename:" + part +
                       ", line:1\ncard image:*Part, name=P.1\n"),
              std::string::npos)
        << out;
    clearReports();
}

// A bulk-data deck through its reader: the bulk-data library reads it, following its INCLUDE
// file, and the model's parts are its elements' property ids; a deck of grids without any
// element fails with the library's own line.
TEST_F(KitReaderClasses, BulkDataDecksReachTheBulkDataLibrary)
{
    const std::string sample = std::string(QUENDOR_TESTDATA_DIR) + "/nastran/static_solid_shell_bar.bdf";
    if (access(sample.c_str(), R_OK) != 0)
        GTEST_SKIP() << "no " << sample;
    NastranDatReader reader;
    QelRDatabaseInfo info;
    bool ok = false;
    std::string out = OpenWithMetaData(reader, sample, info, ok);
    ASSERT_TRUE(ok) << out;
    // A successful open must also print nothing containing "ERROR", so warnings posing as errors
    // would fail here.
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    ASSERT_EQ(info.geometries.GetCount(), 1);
    ASSERT_EQ(info.geometries[0]->elementGroups.GetCount(), 1);
    std::vector<int> parts;
    for (const QelRPartInfo& part : info.geometries[0]->elementGroups[0]->parts)
        parts.push_back(part.id);
    // The bar's PBAR 1, the solids' PSOLID 2, the rods' PROD 3, the shells' PSHELL 4, the
    // beam's PBEAM 5 and the shells' PCOMP 6 and 7 (geom.inc).
    EXPECT_EQ(parts, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(reader.Close());

    // The deck defines two grid points and no elements.
    const std::string grids = write("grids.bdf", "BEGIN BULK\nGRID,1,,0.,0.,0.\nGRID,2,,1.,0.,0.\nENDDATA\n");
    NastranDatReader empty;
    // `ok` starts true, so the `EXPECT_FALSE` below proves that `Init`'s result was actually
    // assigned.
    ok = true;
    out = Captured([&] { ok = empty.Init(Files(grids), nullptr, nullptr); });
    EXPECT_FALSE(ok);
    EXPECT_NE(out.find("ERROR: No nodes or elements defined\n"), std::string::npos) << out;
    clearReports();
}

// A keyword deck through its reader: the keyword library's model with the parts its *PART
// headings name. Its include is found in the deck's folder while the process's current
// directory is another one, which reading the deck leaves as it was.
TEST_F(KitReaderClasses, KeywordDecksOpenThroughTheKeywordLibrary)
{
    // "beam.k" holds element 2 and part 2 and is only reached through the `*INCLUDE` line of
    // "deck.k", which names it without a folder.
    write("beam.k", "*ELEMENT_BEAM\n       2       2       2       3\n*PART\nthe beam\n         2         1         1\n");
    const std::string deck = write("deck.k", "*KEYWORD\n*NODE\n       1             0.0             0.0             0.0\n"
                                             "       2             1.0             0.0             0.0\n"
                                             "       3             2.0             0.0             0.0\n"
                                             "*ELEMENT_BEAM\n       1       1       1       2\n"
                                             "*PART\nthe first beam\n         1         1         1\n"
                                             "*INCLUDE\nbeam.k\n*SECTION_BEAM\n         1\n\n*END\n");
    // The current directory is recorded before opening. The check below that it differs from the
    // scratch folder ensures the relative include cannot be found through the current directory by
    // chance.
    char before[4096] = "";
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_NE(std::string(before), m_dir);
    LsDynaKReader reader;
    QelRDatabaseInfo info;
    bool ok = false;
    const std::string out = OpenWithMetaData(reader, deck, info, ok);
    ASSERT_TRUE(ok) << out;
    char after[4096] = "";
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    // Reading the deck must leave the process's current directory exactly as it was.
    EXPECT_STREQ(after, before);
    ASSERT_EQ(info.geometries.GetCount(), 1);
    ASSERT_EQ(info.geometries[0]->elementGroups.GetCount(), 1);
    std::vector<std::string> parts;
    for (const QelRPartInfo& part : info.geometries[0]->elementGroups[0]->parts) {
        const std::wstring name(part.name.GetPtr());
        parts.emplace_back(std::to_string(part.id) + " " + std::string(name.begin(), name.end()));
    }
    // Each part is given as its id and the title line under its `*PART` heading, in id order
    // across the deck and its include.
    EXPECT_EQ(parts, (std::vector<std::string>{"1 the first beam", "2 the beam"}));
    EXPECT_TRUE(reader.Close());
    clearReports();
}

// The element and part sets of a keyword deck reach the reader as element sets, named by the
// deck (a shell set by its class and id, a part set by its title), each holding its own
// elements although shells and solids share ids; the deck's restraints, loads and linear
// constraints do not keep it from opening.
TEST_F(KitReaderClasses, KeywordDeckSetsReachTheReader)
{
    std::string nodes;
    // Twelve nodes on a 4 by 2 by 2 grid: x is (n-1)%4, y is (n-1)/4%2 and z is (n-1)/8. For
    // example, n=10 gives x=1, y=0, z=1.
    for (int n = 1; n <= 12; ++n) {
        char line[64];
        std::snprintf(line, sizeof line, "%8d%16.1f%16.1f%16.1f\n", n, (n - 1) % 4 * 1.0, (n - 1) / 4 % 2 * 1.0,
                      (n - 1) / 8 * 1.0);
        nodes += line;
    }
    // Shells 1 and 2 and solids 1 and 2 reuse the same ids. Set 3 lists the shells, set 4 is the
    // part list titled "the block" holding part 2, and set 5 is a node set. The restraint, point
    // load, curve and linear constraint follow.
    const std::string deck = write(
        "sets.k", "*KEYWORD\n*TITLE\nsets, loads and constraints\n*NODE\n" + nodes +
                      "*ELEMENT_SHELL\n       1       1       1       2       6       5\n"
                      "       2       1       2       3       7       6\n"
                      "*ELEMENT_SOLID\n       1       2       1       2       6       5       9      10      10       9\n"
                      "       2       2       2       3       7       6      10      11      11      10\n"
                      "*PART\nplate\n         1         1         1\nblock\n         2         2         1\n"
                      "*SECTION_SHELL\n         1\n       0.1\n*SECTION_SOLID\n         2\n"
                      "*MAT_ELASTIC\n         1   7.8e-09  210000.0       0.3\n"
                      "*SET_SHELL_LIST\n         3\n         1         2\n"
                      "*SET_PART_LIST_TITLE\nthe block\n         4\n         2\n"
                      "*SET_NODE_LIST\n         5\n         1         5         9\n"
                      "*BOUNDARY_SPC_SET\n         5         0         1         1         1\n"
                      "*LOAD_NODE_POINT\n        12         3         1     -10.0\n"
                      "*DEFINE_CURVE\n         1\n                 0.0                 0.0\n"
                      "                 1.0                 1.0\n"
                      "*CONSTRAINED_LINEAR\n         2\n         3         1         0         0         0         0"
                      "         0       1.0\n         4         1         0         0         0         0         0"
                      "      -1.0\n*END\n");
    LsDynaKReader reader;
    QelRDatabaseInfo info;
    bool ok = false;
    const std::string out = OpenWithMetaData(reader, deck, info, ok);
    ASSERT_TRUE(ok) << out;
    // Only the two element sets are listed; the node set 5 is not among them.
    ASSERT_EQ(info.sets.GetCount(), 2);
    std::vector<std::string> names;
    for (int i = 0; i < info.sets.GetCount(); ++i) {
        const std::wstring name(info.sets[i]->name.GetPtr());
        names.emplace_back(std::to_string(info.sets[i]->id) + " " + std::string(name.begin(), name.end()));
        EXPECT_EQ(info.sets[i]->itemType, 4);
    }
    // The shell set takes its name from its class and id, "SHELL 3"; the part set takes the title
    // line of its heading.
    EXPECT_EQ(names, (std::vector<std::string>{"3 SHELL 3", "4 the block"}));
    // The elements in the deck's order: the shells at 0 and 1, the solids at 2 and 3.
    for (const auto& [id, items] : std::vector<std::pair<int, std::vector<int>>>{{3, {0, 1}}, {4, {2, 3}}}) {
        QelRSet set;
        ASSERT_TRUE(reader.GetSet(id, set, nullptr, nullptr));
        std::vector<int> got;
        for (int k = 0; k < set.GetNumItems(); ++k)
            got.push_back(set.GetItems()[k].item);
        EXPECT_EQ(got, items) << id;
    }
    EXPECT_TRUE(reader.Close());
    clearReports();
}

TEST_F(KitReaderClasses, AFileTheLibraryCannotOpenFailsWithItsError)
{
    // The file holds 200 bytes of 'x', which the result library cannot open.
    const std::string bad = write("bad.fil", std::string(200, 'x'));
    OpenFilReader reader;
    WqError error;
    bool ok = true;
    const std::string out = Captured([&] { ok = reader.Init(Files(bad), nullptr, &error); });
    EXPECT_FALSE(ok);
    // `Init` fails without setting a code in `error`, so the failure shows only in the printed
    // "ERROR" text.
    EXPECT_FALSE(error.IsSet()) << "the open's failure sets no code";
    EXPECT_NE(out.find("ERROR"), std::string::npos) << out;
    // After the failed open, the access object is left closed.
    EXPECT_FALSE(reader.accessObject().isOpen());
    clearReports();
}

// PERMAS files have no reader class: once a kit reader is made, the kit's multiplexer opens
// them as members of format code 49.
TEST_F(KitReaderClasses, PermasDecksReachTheMultiplexer)
{
    OpenFilReader reader;
    ASSERT_EQ(vdm_PlexIsRegistered(VDM_PLEX_PERMAS), 1);
    const std::string deck = write("model.dat", "$COOR\n1 0 0 0\n2 1 0 0\n$ELEMENT TYPE = PLOTL2\n3 1 2\n");
    vdm_Library* library = vdm_LibraryBegin();
    vdm_LibraryDef(library, "own", 99);
    vdm_Plex* plex = vdm_PlexBegin();
    vdm_PlexAppend(plex, nullptr, library, deck.c_str(), VDM_PLEX_PERMAS);
    EXPECT_EQ(vsy_ObjectError(plex), 0);
    int index = -1, found = 0;
    // Looks up the element connectivity dataset created from the PLOTL2 card. Element 3 joins
    // nodes 1 and 2, and those two ids are read back below.
    vdm_LibrarySearch(library, "ELEM.NODE.EL", 1, &index, &found);
    ASSERT_EQ(found, 1);
    // Two entries hold the single two-node element the deck defines.
    int nodes[2] = {};
    vdm_PlexReadDataset(plex, index, nodes);
    EXPECT_EQ(nodes[0], 1);
    EXPECT_EQ(nodes[1], 2);
    vdm_PlexEnd(plex);
    vdm_LibraryEnd(library);
    clearReports();
}

// PLOT3D solutions and STAR-CCM+ data bases have no reader class either: once a kit reader
// is made, the multiplexer opens them as members of format codes 3 and 29 (the second
// always fails: no reader stands behind its front).
TEST_F(KitReaderClasses, Plot3dAndStarccmReachTheMultiplexer)
{
    OpenFilReader reader;
    ASSERT_EQ(vdm_PlexIsRegistered(VDM_PLEX_PLOT3D), 1);
    ASSERT_EQ(vdm_PlexIsRegistered(VDM_PLEX_STARCCM), 1);
    vdm_Library* library = vdm_LibraryBegin();
    vdm_LibraryDef(library, "own", 99);
    vdm_Plex* plex = vdm_PlexBegin();
    const std::string sim = write("run.sim", "x");
    // A one-byte ".sim" file. The expected outcome is a file error, not a format error.
    vdm_PlexAppend(plex, nullptr, library, sim.c_str(), VDM_PLEX_STARCCM);
    EXPECT_EQ(vsy_ObjectError(plex), SYS_ERROR_FILE);
    // A solution needs the model it belongs to.
    const std::string q = write("flow.q", "1\n2 2 1\n0.5 1 1e6 0\n1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4 1 2 3 4\n");
    vdm_PlexAppend(plex, nullptr, library, q.c_str(), VDM_PLEX_PLOT3D);
    EXPECT_EQ(vsy_ObjectError(plex), SYS_ERROR_FORMAT);
    int count = -1;
    vdm_LibraryGetNumDataset(library, &count);
    // Neither failed append leaves any dataset in the library.
    EXPECT_EQ(count, 0);
    vdm_PlexEnd(plex);
    vdm_LibraryEnd(library);
    clearReports();
}

class OpenRstReader : public AnsysRstReader
{
public:
    using VdmFormatReader::library;
    VdmAccess& accessObject() { return m_vdmAccess; }
};

// The ANSYS result reader opens its files through the ANSYS result library, which reads
// their model; closing ends the library.
TEST_F(KitReaderClasses, ResultFileOpensThroughTheAnsysLibrary)
{
    const std::string sample = std::string(QUENDOR_TESTDATA_DIR) + "/ansys/vm1.rst";
    if (access(sample.c_str(), R_OK) != 0)
        GTEST_SKIP() << "no " << sample;
    // The ANSYS result format's table entry must name a library before the reader can use it.
    EXPECT_NE(vdmFormatInfo(VdmFormat::AnsysRst).library, nullptr);
    OpenRstReader reader;
    bool ok = false;
    const std::string out = Captured([&] { ok = reader.Init(Files(sample), nullptr, nullptr); });
    EXPECT_TRUE(ok) << out;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    EXPECT_NE(reader.library(), nullptr);
    EXPECT_TRUE(reader.accessObject().isOpen());
    EXPECT_TRUE(reader.Close());
    EXPECT_EQ(reader.library(), nullptr);
    clearReports();
}

// ------------------------------------------------------------------------ output databases

// A bridge over the output-database API stand-in, as far as opening and upgrading go: a
// database of an older release is refused with the API's text and the library's upgrade flag.
vdm_ABALibOdbBridge StandInBridge()
{
    // Zero-initialised, so every member not assigned below stays null.
    vdm_ABALibOdbBridge b = {};
    b.initializeAPI = [] { odb_initializeAPI(); };
    // An old database is refused before `openOdb` is tried: `flagm1` is set to 1, `ierr` is set
    // and the API's text is reported. Otherwise the opened database's address is stored in `odb`.
    // Exceptions from the open become a file error with their own text. The integer argument is
    // ignored.
    b.openGuarded = [](vdm_ABALib* lib, const char* fileName, int) {
        try
        {
            if (isUpgradeRequiredForOdb(fileName))
            {
                lib->flagm1 = 1;
                lib->ierr = SYS_ERROR_FILE;
                vsy_ErrorReport("vdm_ABALibOpen", SYS_ERROR_FILE,
                                "OdbError: The database is from a previous release of Abaqus. Upgrade it.");
                return;
            }
            lib->odb = &openOdb(fileName);
        }
        catch (const nex_Exception& e)
        {
            lib->ierr = SYS_ERROR_FILE;
            vsy_ErrorReport("vdm_ABALibOpen", SYS_ERROR_FILE, e.what());
        }
    };
    // `odb` is cleared after closing, so a second call finds nothing to close.
    b.close = [](vdm_ABALib* lib) {
        if (lib->odb)
            static_cast<odb_Odb*>(lib->odb)->close();
        lib->odb = nullptr;
    };
    // Reading datasets and writing model or state do nothing here, since these tests only open and
    // upgrade.
    b.readDatasetGuarded = [](vdm_ABALib*, int, void*, int, const int*, std::int64_t*) {};
    b.writeModelGuarded = [](vdm_ABALib*, vis_Model*) {};
    b.writeStateGuarded = [](vdm_ABALib*, vis_State*, vis_RProp*) {};
    // `upgradeOdb` writes the new file from the old one. Any exception it throws becomes an
    // operation error carrying the exception's text.
    b.upgrade = [](vdm_ABALib* lib, const char* oldName, const char* newName) {
        try
        {
            upgradeOdb(oldName, newName);
        }
        catch (const nex_Exception& e)
        {
            lib->ierr = SYS_ERROR_OPERATION;
            vsy_ErrorReport("vdm_ABALibUpgrade", SYS_ERROR_OPERATION, e.what());
        }
    };
    return b;
}

// Header line of a current database. Its "1" distinguishes it from the damaged header "7" used
// below.
const char* const kFixture = "QUENDOR-ODB-FIXTURE 1\n";
// Same header with the upgrade-required marker; the upgraded copy is expected to start with
// `kFixture` instead, with the rest of the file unchanged.
const char* const kOldFixture = "QUENDOR-ODB-FIXTURE 1 upgrade-required\n";

class OdbReaders : public KitReaderClasses
{
protected:
    void SetUp() override
    {
        KitReaderClasses::SetUp();
        // The bridge is installed before every test and removed in `TearDown`, so each test starts
        // from the same bridge.
        const vdm_ABALibOdbBridge ops = StandInBridge();
        vdm_ABALibSetOdbBridge(&ops);
    }
    void TearDown() override
    {
        // Both the bridge and the library lookup are reset, so a test that changes either cannot
        // affect the tests after it.
        vdm_ABALibSetOdbBridge(nullptr);
        odb_setLibraryLookup(nullptr);
        KitReaderClasses::TearDown();
    }
    // Init of a fresh reader; the log in `log`.
    bool init(const std::string& path, WqError* error, WqProgress* progress = nullptr)
    {
        // A fresh reader is built for each call and destroyed on return. Reports are cleared
        // afterwards, so each `log` holds only this call's output.
        AbaqusOdbReader reader;
        bool ok = false;
        log = Captured([&] { ok = reader.Init(Files(path), progress, error); });
        clearReports();
        return ok;
    }
    std::string log;
};

TEST_F(OdbReaders, AnOldDatabaseIsUpgradedBesideItAndRead)
{
    const std::string input = write("beam.odb", std::string(kOldFixture) + "# old\n");
    // The upgraded copy is recorded for cleanup so `TearDown`'s `rmdir` finds an empty folder.
    m_files.push_back(m_dir + "/beam_upg.odb");
    WqError error;
    ASSERT_TRUE(init(input, &error)) << log;
    // `Init` succeeds yet still sets code 8 to flag that the file read is the upgraded copy.
    EXPECT_EQ(error.GetCode(), 8) << "the file read is not the one named";
    EXPECT_NE(log.find("ODB file '" + input + "' is an old file and has been converted to: '" + m_dir +
                       "/beam_upg.odb'."),
              std::string::npos)
        << log;
    // The copy takes the current header while keeping the original body line.
    EXPECT_EQ(ReadAll(m_dir + "/beam_upg.odb"), std::string(kFixture) + "# old\n");
    EXPECT_EQ(ReadAll(input), std::string(kOldFixture) + "# old\n") << "the input stays as it was";
}

TEST_F(OdbReaders, ACurrentDatabaseOpensWithoutUpgrade)
{
    WqError error;
    EXPECT_TRUE(init(write("new.odb", kFixture), &error)) << log;
    EXPECT_FALSE(error.IsSet());
    EXPECT_EQ(log.find("converted"), std::string::npos) << log;
    // No "_upg" file is made when no upgrade was needed.
    EXPECT_NE(access((m_dir + "/new_upg.odb").c_str(), F_OK), 0);
}

TEST_F(OdbReaders, FailuresEndWithTheirMessagesAndCodes)
{
    WqError error;
    // Damaged: not an old database, so no upgrade is tried.
    EXPECT_FALSE(init(write("damaged.odb", "QUENDOR-ODB-FIXTURE 7\n"), &error));
    EXPECT_EQ(error.GetCode(), 6);
    EXPECT_NE(log.find("Error opening file. Might need conversion"), std::string::npos) << log;

    // An old database whose upgrade fails (its body does not read): nothing under the new name.
    error.Reset();
    // The header asks for an upgrade, but the body cannot be read, so the upgrade fails with code
    // 5 and no copy appears.
    EXPECT_FALSE(init(write("broken.odb", std::string(kOldFixture) + "nonsense here\n"), &error));
    EXPECT_EQ(error.GetCode(), 5);
    EXPECT_NE(log.find("Error upgrading file."), std::string::npos) << log;
    EXPECT_NE(access((m_dir + "/broken_upg.odb").c_str(), F_OK), 0);

    // Without the bridge the open fails and no upgrade is asked for.
    vdm_ABALibSetOdbBridge(nullptr);
    error.Reset();
    EXPECT_FALSE(init(write("old.odb", kOldFixture), &error));
    EXPECT_EQ(error.GetCode(), 6);
    EXPECT_NE(access((m_dir + "/old_upg.odb").c_str(), F_OK), 0);
}

TEST_F(OdbReaders, MissingApiLibrariesAreNamedAndNothingIsOpened)
{
    gzn::Logger* logger = nullptr;
    // Passes a null logger. Before the lookup is replaced, every library is reported present.
    EXPECT_TRUE(WqABAODBdllsOK(logger)) << "the stand-in provides every library";
    // The lookup reports every library present except "ABQSMAOdbCore.dll".
    odb_setLibraryLookup([](const std::wstring& name) { return name != L"ABQSMAOdbCore.dll"; });
    const std::string input = write("beam.odb", kOldFixture);
    m_files.push_back(m_dir + "/beam_upg.odb");
    WqError error;
    EXPECT_FALSE(init(input, &error));
    EXPECT_EQ(error.GetCode(), 5);
    const std::string line = "Abaqus ODB DLL: 'ABQSMAOdbCore.dll' not found in path.";
    const std::size_t missing = log.find(line);
    const std::size_t contact =
        log.find("Please contact your system administrator to get the necessary Abaqus ODB libraries.");
    const std::size_t notLoaded = log.find("ODB file not loaded: Abaqus ODB DLLs missing.");
    ASSERT_NE(missing, std::string::npos) << log;
    // Searching again past the first match finds no second "not found" line, so only the missing
    // library is named.
    EXPECT_EQ(log.find("not found in path.", missing + line.size()), std::string::npos) << "only the missing one";
    // The messages must come in this order: the missing library, then the advice, then the refusal
    // to load.
    EXPECT_LT(missing, contact);
    EXPECT_LT(contact, notLoaded);
    EXPECT_NE(notLoaded, std::string::npos);
    // Because the libraries are checked before any open, the old database is never upgraded.
    EXPECT_NE(access((m_dir + "/beam_upg.odb").c_str(), F_OK), 0);
}

// With the output-database bridge of the reader kit the reader lists the database's element
// sets (an instance's under "<instance>_<set>", the region of a section assignment among them)
// and hands out their elements.
TEST_F(OdbReaders, TheBridgeListsTheDatabasesElementSets)
{
    // Called after `SetUp` has installed `StandInBridge`.
    vdm_odbInstall();
    // Instance "PART-1" with four nodes and two triangles, set "ALL" with both elements, internal
    // set "_I" with element 2, and a section assignment over "_I".
    const std::string path = write("sets.odb", std::string(kFixture) +
                                                   "instance \"PART-1\"\nnodes 4\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n"
                                                   "elements 2 type=CPS3 geometry=10 nodes=3\n1 1 2 3\n2 1 3 4\n"
                                                   "element-set \"ALL\" 2\n1 2\n"
                                                   "element-set \"_I\" 1 internal=yes\n2\n"
                                                   "section-assignment \"_I\" section=\"Section-1\"\n");
    AbaqusOdbReader reader;
    QelRDatabaseInfo info;
    bool ok = false;
    const std::string out = OpenWithMetaData(reader, path, info, ok);
    ASSERT_TRUE(ok) << out;
    std::map<std::string, int> sets;
    for (int i = 0; i < info.sets.GetCount(); ++i) {
        const std::wstring name(info.sets[i]->name.GetPtr());
        QelRSet set;
        ASSERT_TRUE(reader.GetSet(info.sets[i]->id, set, nullptr, nullptr));
        sets[std::string(name.begin(), name.end())] = set.GetNumItems();
    }
    // Set names get the instance name and an underscore in front, so "_I" becomes "PART-1__I" with
    // two underscores. The counts are the elements each set holds.
    EXPECT_EQ(sets, (std::map<std::string, int>{{"PART-1_ALL", 2}, {"PART-1__I", 1}}));
    reader.Close();
    clearReports();
}

TEST(OdbReaderNames, UpgradedCopyStandsBesideTheInput)
{
    // A null pointer from `GetPtr` is read as an empty string, so a null result compares unequal
    // to every expected name.
    auto name = [](const wchar_t* path) {
        const WqString n = AbaqusOdbReader::upgradedName(WqString(path));
        return std::wstring(n.GetPtr() ? n.GetPtr() : L"");
    };
    EXPECT_EQ(name(L"/runs/beam.odb"), L"/runs/beam_upg.odb");
    // Backslashes come back as forward slashes.
    EXPECT_EQ(name(L"C:\\runs\\beam.odb"), L"C:/runs/beam_upg.odb");
    EXPECT_EQ(name(L"beam.odb"), L"beam_upg.odb");
    // The dot in the folder name is not taken as an extension; with no extension, "_upg" goes at
    // the end.
    EXPECT_EQ(name(L"runs.v2/beam"), L"runs.v2/beam_upg");
}

// ------------------------------------------------------------------------ Marc

class TestMarcReader : public MarcReader
{
public:
    using MarcReader::getPartName;
    using MarcReader::useFirstIndexAsStep;
    WqResultID substitute() const { return m_substituteResultId; }
};

// Only stress tensors get six components; every other type gets one, including the strain tensor
// used below.
QelRResultInfo* Result(int id, const char* name, int type, int mapping)
{
    QelRResultInfo* r = new QelRResultInfo;
    r->id = id;
    r->name = WqString(std::wstring(name, name + std::strlen(name)).c_str());
    r->resultType = type;
    r->mappingType = mapping;
    r->componentCount = type == QELR_RESTYPE_STRESS_TENSOR ? 6 : 1;
    return r;
}

// The state takes its result ids from a temporary list that `SetResultIds` is given by pointer.
QelRStateInfo* State(int id, std::vector<int> ids)
{
    QelRStateInfo* s = new QelRStateInfo;
    s->id = id;
    WqIntArray list;
    for (int v : ids)
        list.Add(v);
    s->SetResultIds(&list);
    return s;
}

// A state without a result list yields an empty vector.
std::vector<int> Ids(const QelRStateInfo* s)
{
    const WqIntArray* a = s->GetResultIds();
    return a ? std::vector<int>(a->GetData(), a->GetData() + a->GetCount()) : std::vector<int>();
}

TEST(MarcReaderOwn, ElementNodeStressIsReplacedByANodalResultReadFromIt)
{
    TestMarcReader reader;
    QelRDatabaseInfo info;
    info.results.Add(Result(0, "Temperature", QELR_RESTYPE_SCALAR, QELR_MAPTYPE_NODES));
    info.results.Add(Result(3, "Stress", QELR_RESTYPE_STRESS_TENSOR, QELR_MAPTYPE_ELEMENT_NODES));
    info.results.Add(Result(5, "Strain", QELR_RESTYPE_STRAIN_TENSOR, QELR_MAPTYPE_ELEMENT_NODES));
    // The stress result 3 appears in states 1000 and 1002 but not in 1001.
    info.states.Add(State(1000, {0, 3, 5}));
    info.states.Add(State(1001, {0}));
    info.states.Add(State(1002, {3}));
    EXPECT_TRUE(reader.addNodeStressMetaData(info));

    ASSERT_EQ(info.results.GetCount(), 3);
    EXPECT_EQ(info.results.GetAt(0)->id, 0);
    EXPECT_EQ(info.results.GetAt(1)->id, 5) << "the element-node stress is gone";
    const QelRResultInfo* nodal = info.results.GetAt(2);
    // The nodal result gets id 6, and its name repeats that id with "(nodes)" added.
    EXPECT_EQ(nodal->id, 6);
    EXPECT_EQ(std::wstring(nodal->name.GetPtr()), L"Stress (ID 6) (nodes)");
    EXPECT_EQ(nodal->mappingType, QELR_MAPTYPE_NODES);
    EXPECT_EQ(nodal->resultType, QELR_RESTYPE_STRESS_TENSOR);
    EXPECT_EQ(nodal->componentCount, 6);
    EXPECT_EQ(reader.substitute().resultId, 6);
    EXPECT_EQ(reader.substitute().sectionId, 3) << "the new result reads the element-node one";
    // Id 6 is appended only to the states that held the element-node stress 3; state 1001 keeps
    // its list.
    EXPECT_EQ(Ids(info.states.GetAt(0)), (std::vector<int>{0, 3, 5, 6}));
    EXPECT_EQ(Ids(info.states.GetAt(1)), (std::vector<int>{0}));
    EXPECT_EQ(Ids(info.states.GetAt(2)), (std::vector<int>{3, 6}));
}

TEST(MarcReaderOwn, NodalStressIsAddedOnlyWhenMissingAndPossible)
{
    TestMarcReader reader;
    {
        // An existing nodal stress tensor means nothing is added, and the call still succeeds.
        QelRDatabaseInfo info; // a nodal tensor exists already
        info.results.Add(Result(0, "Stress", QELR_RESTYPE_STRESS_TENSOR, QELR_MAPTYPE_ELEMENT_NODES));
        info.results.Add(Result(1, "Stress", QELR_RESTYPE_STRESS_TENSOR, QELR_MAPTYPE_NODES));
        info.states.Add(State(1000, {0, 1}));
        EXPECT_TRUE(reader.addNodeStressMetaData(info));
        EXPECT_EQ(info.results.GetCount(), 2);
        EXPECT_EQ(Ids(info.states.GetAt(0)), (std::vector<int>{0, 1}));
    }
    {
        // A stress tensor per element, not per element node, gives nothing to derive from; the
        // call still succeeds.
        QelRDatabaseInfo info; // no tensor at element nodes
        info.results.Add(Result(0, "Stress", QELR_RESTYPE_STRESS_TENSOR, QELR_MAPTYPE_ELEMENTS));
        EXPECT_TRUE(reader.addNodeStressMetaData(info));
        EXPECT_EQ(info.results.GetCount(), 1);
    }
    // The same reader was used in both cases above, and neither set the substitute.
    EXPECT_TRUE(reader.substitute().IsUndefined());
    {
        // Empty metadata makes the call fail and print the "no results" message.
        QelRDatabaseInfo info;
        bool ok = true;
        const std::string out = Captured([&] { ok = reader.addNodeStressMetaData(info); });
        EXPECT_FALSE(ok);
        EXPECT_NE(out.find("Cannot add nodal stress metadata, no results found"), std::string::npos) << out;
    }
    {
        // An element-node stress without any state makes the call fail and print the "no result
        // cases" message.
        QelRDatabaseInfo info;
        info.results.Add(Result(0, "Stress", QELR_RESTYPE_STRESS_TENSOR, QELR_MAPTYPE_ELEMENT_NODES));
        bool ok = true;
        const std::string out = Captured([&] { ok = reader.addNodeStressMetaData(info); });
        EXPECT_FALSE(ok);
        EXPECT_NE(out.find("Cannot add nodal stress metadata, no result cases found"), std::string::npos) << out;
    }
}

TEST(MarcReaderOwn, PartNamesAndStepNumbering)
{
    TestMarcReader reader;
    // Only the exact name "PostCode80" is renamed; a longer name or different case is returned
    // unchanged.
    EXPECT_EQ(reader.getPartName("PostCode80"), "Damage");
    EXPECT_EQ(reader.getPartName("PostCode800"), "PostCode800");
    EXPECT_EQ(reader.getPartName("postcode80"), "postcode80");
    EXPECT_EQ(reader.getPartName("Part-1"), "Part-1");
    EXPECT_TRUE(reader.useFirstIndexAsStep());
    // Adding nodal stress is off by default.
    EXPECT_FALSE(reader.addNodalStress());
}

// ------------------------------------------------------------------------ LS-DYNA

// The state-database reader over the kit's test library.
class TestD3plotReader : public LsDynaD3plotReader
{
public:
    explicit TestD3plotReader(KitTestLib* lib) : m_lib(lib) {}
    // Points the access object's data function at the test library, opens it under 99 with
    // "model.test", and then calls `VdmReader::Init` directly. `Init`'s own progress and error
    // arguments are not passed on.
    bool Init(const WqStringArray& files, WqProgress*, WqError*) override
    {
        KitTestLibDataFun(m_lib, m_vdmAccess.dataFun());
        return m_vdmAccess.open(99, "model.test") && VdmReader::Init(files, nullptr, nullptr);
    }
    bool positionsFromCoordinates() const { return m_displacementFromCoordinates; }

private:
    KitTestLib* m_lib;
};

TEST_F(KitReaderClasses, StateDatabaseCoordinatesArriveAsNodePositions)
{
    KitTestLib* lib = KitTestLibBegin();
    {
        TestD3plotReader reader(lib);
        EXPECT_TRUE(reader.positionsFromCoordinates());
        // 1000 nodes with three coordinates each: base value i, and i+0.5 in the state.
        std::vector<float> base(3 * 1000), moved(3 * 1000);
        for (int i = 0; i < 3000; ++i)
        {
            base[static_cast<std::size_t>(i)] = static_cast<float>(i);
            moved[static_cast<std::size_t>(i)] = static_cast<float>(i) + 0.5f;
        }
        // The build callback publishes the model's coordinates as "X.N" and the state's as
        // "X.N:1:2". It captures both vectors by reference.
        lib->build = [&](KitTestLib* l) {
            KitTestLibPublish(l, "X.N", 3, 1000, SYS_FLOAT, base.data());
            KitTestLibPublish(l, "X.N:1:2", 3, 1000, SYS_FLOAT, moved.data());
        };
        QelRDatabaseInfo info;
        bool ok = false;
        const std::string out = OpenWithMetaData(reader, "model.test", info, ok);
        ASSERT_TRUE(ok) << out;
        const VdmResultInfo* result = nullptr;
        for (const VdmResultInfo* r : reader.resultInfos())
            if (r->datasetName() == "X.N:1:2")
                result = r;
        ASSERT_NE(result, nullptr) << "the state's coordinates are its displacement result";

        QelRResultSpec spec;
        spec.stateId = result->stateId();
        spec.resultId = result->resultId();
        // Positions to be written in single precision come as the floats the file holds.
        for (const bool single : {false, true})
        {
            QelRResultSpec asked = spec;
            asked.singlePrecision = single;
            QelRDisplacement displacement;
            ASSERT_TRUE(reader.GetDisplacements(asked, displacement, nullptr, nullptr));
            ASSERT_EQ(displacement.GetNumGroups(), 1);
            const QelRDisplacementGroup* group = displacement.GetGroup(0);
            EXPECT_TRUE(group->absolutePositions);
            EXPECT_EQ(group->GetNumNodes(), 1000);
            EXPECT_EQ(group->GetNumComponents(), 3);
            if (single)
            {
                ASSERT_NE(group->GetFloats(), nullptr);
                // In single precision the floats match the file's values exactly.
                EXPECT_EQ(std::vector<float>(group->GetFloats(), group->GetFloats() + 3000), moved);
                continue;
            }
            // The values are the moved positions themselves: entry 0 is 0+0.5, and entry 2999 is
            // 2999+0.5.
            EXPECT_EQ(group->GetValues()[0], 0.5);
            EXPECT_EQ(group->GetValues()[2999], 2999.5);
        }

        // Asks for a result id that does not exist. The call fails and adds no group.
        spec.resultId = result->resultId() + 100;
        QelRDisplacement none;
        EXPECT_FALSE(reader.GetDisplacements(spec, none, nullptr, nullptr));
        EXPECT_EQ(none.GetNumGroups(), 0);
        reader.Close();
    }
    // The reader's scope ends before this call, so the reader is gone before the library it points
    // to is ended.
    KitTestLibEnd(lib);
}

} // namespace

} // namespace kit_reader_classes_test
