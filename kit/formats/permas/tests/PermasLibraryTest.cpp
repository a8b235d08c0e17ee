// The PERMAS library as an object: its interface operations and their refusals, the
// failures of an open (each leaving the library closed and reusable), the datasets it fills
// itself, includes, gzip decks, and the dataset multiplexer opening a deck for format code 49
// and appending a PERMAS file to an open PERMAS library.
#include <cstring>
#include <string>
#include <vector>

#include "kit/datasets/vdm_Plex.h"
#include "kit/formats/permas/tests/PermasFixture.h"
#include "kit/tests/KitTestLibrary.h"

namespace permas_library_test {

namespace {

using PermasLibrary = PermasLibTest;

// Four nodes and a tetrahedron: the least a deck needs to be read.
const std::string kTet = "$ENTER COMPONENT NAME = C1\n$STRUCTURE\n"
                         "$COOR\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n"
                         "$ELEMENT TYPE = TET4\n7 1 2 3 4\n$END STRUCTURE\n$EXIT COMPONENT\n";

// Reads one integer of the library through the interface object; the -99 preset comes back when
// the call writes nothing, so a refused type is told apart from a real 0.
int Integer(vdm_DataFun* df, int type)
{
    int value = -99;
    vdm_DataFunGetInteger(df, type, &value);
    return value;
}

// Reads string type 2 into a buffer preset to "?", so a call that writes nothing shows "?" and an
// empty result shows that the library really wrote "".
std::string Text(vdm_DataFun* df)
{
    char text[VDM_PERMASLIB_TEXT] = "?";
    vdm_DataFunGetString(df, 2, text);
    return text;
}

// Checks the refusals of each phase: before an open, then while the deck is open. Each entry names
// the function, the error code and the detail that its action must report.
TEST_F(PermasLibrary, OperationsRefuseWhatTheyCannotDo)
{
    // No open yet, so the phase is still none.
    EXPECT_EQ(Integer(m_df, 1), VDM_PERMASLIB_PHASE_NONE);
    const std::string path = write("model.dat", kTet);
    // Types 48 and 50 sit on either side of 49, the one code the open accepts here, and domain 1
    // is refused as a second domain.
    expectFailures(
        {
            {"vdm_PERMASLibClose", SYS_ERROR_OPERATION, "Library not open", [&] { vdm_DataFunClose(m_df); }},
            {"vdm_PERMASLibAppend", SYS_ERROR_OPERATION, "Library not open",
             [&] { vdm_DataFunAppend(m_df, "x.dat", 49); }},
            {"vdm_PERMASLibOpen", SYS_ERROR_OPERATION, "Multiple domains not supported",
             [&] { vdm_DataFunOpen(m_df, 1, path.c_str(), 49); }},
            {"vdm_PERMASLibOpen", SYS_ERROR_ENUM, "type= 48", [&] { vdm_DataFunOpen(m_df, 0, path.c_str(), 48); }},
            {"vdm_PERMASLibOpen", SYS_ERROR_ENUM, "type= 50", [&] { vdm_DataFunOpen(m_df, 0, path.c_str(), 50); }},
            {"vdm_PERMASLibOpen", SYS_ERROR_FILE, ("File= " + m_dir + "/none.dat not found").c_str(),
             [&] { vdm_DataFunOpen(m_df, 0, (m_dir + "/none.dat").c_str(), 49); }},
            {"vdm_PERMASLibSetMode", SYS_ERROR_ENUM, "mode= 3", [&] { vdm_DataFunSetMode(m_df, 3, 1); }},
            {"vdm_PERMASLibSetStatus", SYS_ERROR_VALUE, "status= 2", [&] { vdm_DataFunSetStatus(m_df, 2); }},
            {"vdm_PERMASLibGetNumEntities", SYS_ERROR_ENUM, "entitytype= 2",
             [&] {
                 // Entity type 2 is refused; only nodes (1) and elements (4) are counted further
                 // down.
                 int n = 0;
                 vdm_DataFunGetNumEntities(m_df, 2, &n);
             }},
            {"vdm_PERMASLibGetInteger", SYS_ERROR_ENUM, "type= 2", [&] { Integer(m_df, 2); }},
            {"vdm_PERMASLibGetString", SYS_ERROR_ENUM, "type= 1",
             [&] {
                 // String type 1 is refused; type 2 is the one Text reads.
                 char text[VDM_PERMASLIB_TEXT];
                 vdm_DataFunGetString(m_df, 1, text);
             }},
        },
        &m_lib->ierr);

    // A good open moves the phase to results, so open and status 1 are now refused instead.
    read(kTet);
    EXPECT_EQ(Integer(m_df, 1), VDM_PERMASLIB_PHASE_RESULTS);
    // kTet has no result block, so the container text is empty.
    EXPECT_EQ(Text(m_df), "") << "no result block named a container";
    expectFailures(
        {
            {"vdm_PERMASLibOpen", SYS_ERROR_OPERATION, "Library already open",
             [&] { vdm_DataFunOpen(m_df, 0, path.c_str(), 49); }},
            {"vdm_PERMASLibSetStatus", SYS_ERROR_OPERATION, "status= 1", [&] { vdm_DataFunSetStatus(m_df, 1); }},
            {"vdm_PERMASLibReadDataset", SYS_ERROR_VALUE, "idst= -1",
             [&] {
                 // The refused read must leave the caller's buffer alone, so the 5 survives.
                 int buffer = 5;
                 vdm_DataFunReadDataset(m_df, -1, &buffer);
                 EXPECT_EQ(buffer, 5);
             }},
            {"vdm_PERMASLibReadDatasetCols", SYS_ERROR_VALUE, ("idst= " + std::to_string(numDatasets())).c_str(),
             [&] {
                 // Dataset indices run from 0, so numDatasets() is one past the last one and is
                 // refused.
                 std::int64_t offset = 0;
                 vdm_DataFunReadDatasetCols(m_df, numDatasets(), 0, nullptr, nullptr, &offset);
             }},
        },
        &m_lib->ierr);
    // kTet defines nodes 1 to 4 and the single element 7.
    int n = 0;
    vdm_DataFunGetNumEntities(m_df, 1, &n);
    EXPECT_EQ(n, 4);
    vdm_DataFunGetNumEntities(m_df, 4, &n);
    EXPECT_EQ(n, 1);
    // A close followed by a second read shows that close returns the library to a reusable state
    // and reports nothing.
    close();
    read(kTet);
    expectNoReport();
}

// Every open that fails leaves the library closed, nothing allocated, and open again.
TEST_F(PermasLibrary, FailedOpensLeaveTheLibraryReusable)
{
    // One deck that must fail, with the error code and detail text its open has to report.
    struct Case
    {
        const char* deck;
        int code;
        const char* detail;
    };
    // Each deck trips a different check of the statement reader, the mesh build or the include
    // handling.
    const Case cases[] = {
        {"$COOR\n1 0 0 0\n", SYS_ERROR_OPERATION, "No nodes or elements defined"},
        {"$ELEMENT TYPE = TET4\n1 1 2 3 4\n", SYS_ERROR_OPERATION, "No nodes or elements defined"},
        {"$COOR\n1 0 0 0\n2 1 0 0\n$ELEMENT TYPE = PLOTL2\n5 1 3\n", SYS_ERROR_OPERATION,
         "Undefined element connection, element= 5, index= 1, node= 3"},
        {"$COOR RSYS 5\n1 0 0 0\n$COOR RSYS + 5\n", SYS_ERROR_FILE, "COOR RSYS not followed by ="},
        {"$COOR NSET A B\n", SYS_ERROR_FILE, "COOR NSET not followed by ="},
        {"$ELEMENT TYPE TET4 X\n", SYS_ERROR_FILE, "ELEMENT TYPE not followed by ="},
        {"$ELEMENT TYPE = TET4 ESET E1 X\n", SYS_ERROR_FILE, "ELEMENT ESET not followed by ="},
        {"$ELEMENT ESET = E1\n", SYS_ERROR_FILE, "ELEMENT TYPE not found"},
        {"$ESET NAME A B\n", SYS_ERROR_FILE, "ESET NAME not followed by ="},
        {"$NSET NAME = A RULE ALL X\n", SYS_ERROR_FILE, "NSET RULE not followed by ="},
        {"$ESET RULE = ALL\n", SYS_ERROR_FILE, "NSET with no NAME"},
        {"$NSET NAME = A RULE = BOOLEAN\nB OR ELSE C\n", SYS_ERROR_FILE, "NSET with invalid BOOLEAN value"},
        {"$COOR\nx 0 0 0\n", SYS_ERROR_FILE, "COOR invalid node number= X"},
        {"$COOR\n0 0 0 0\n", SYS_ERROR_FILE, "COOR invalid node number= 0"},
        {"$ELEMENT TYPE = TET4\n-3 1 2 3 4\n", SYS_ERROR_FILE, "ELEMENT invalid element number= -3"},
        {"$INCLUDE FILE =\n", SYS_ERROR_FILE, "INCLUDE: Missing file name"},
        {"$INCLUDE NAME = a.dat\n", SYS_ERROR_FORMAT, "INCLUDE: Missing FILE parameter"},
        {"$INCLUDE FILE a.dat x\n", SYS_ERROR_FORMAT, "INCLUDE: Invalid syntax"},
        {"$INCLUDE FILE = 'missing.dat'\n", SYS_ERROR_FILE, "Unable to open file= missing.dat"},
        {"$INCLUDE FILE = 'model.dat'\n", SYS_ERROR_FILE, "Unable to open file= model.dat"},
        // Included files whose last statement includes them again: a cycle like any other.
        {"$INCLUDE FILE = 'self.dat'\n$ELEMENT TYPE = PLOTL2\n1 1 2\n", SYS_ERROR_FILE,
         "Unable to open file= self.dat"},
        {"$INCLUDE FILE = 'a.dat'\n$COOR\n1 0 0 0\n", SYS_ERROR_FILE, "Unable to open file= a.dat"},
    };
    // self.dat includes itself, and a.dat and b.dat include each other. Both cycles fail on the
    // file that would close the loop.
    write("self.dat", "$COOR\n1 0 0 0\n2 1 0 0\n$INCLUDE FILE = 'self.dat'\n");
    write("a.dat", "$INCLUDE FILE = 'b.dat'\n");
    write("b.dat", "$INCLUDE FILE = 'a.dat'");
    // After each failure, opentype 0 and no datasets show that nothing of the partial read is left
    // behind.
    for (const Case& c : cases) {
        EXPECT_EQ(open(c.deck), c.code) << c.deck;
        expectReport("vdm_PERMASLibOpen", c.code, c.detail);
        EXPECT_EQ(m_lib->opentype, 0);
        EXPECT_EQ(numDatasets(), 0) << c.deck;
    }
    // A good deck still reads after all of these failures.
    read(kTet);
}

// Entry 0 holds the 4 nodes, entry 1 the 1 element and entry 13 the format code 49. Entries the
// library does not fill are 0 in the default mode and -1 in mode 1.
TEST_F(PermasLibrary, ModelParametersAndTexts)
{
    read(kTet);
    std::vector<int> parameters = values<int>("PARAMETER.INT.T");
    ASSERT_GE(parameters.size(), 14u);
    EXPECT_EQ(parameters[0], 4);
    EXPECT_EQ(parameters[1], 1);
    EXPECT_EQ(parameters[8], 0);
    EXPECT_EQ(parameters[9], 0);
    EXPECT_EQ(parameters[11], 0);
    EXPECT_EQ(parameters[13], 49);
    EXPECT_EQ(parameters[2], 0) << "entries not listed stay cleared";
    // The HOL words are read as characters: the $ENTER COMPONENT name starts at character 0 and
    // "PERMAS" starts at character 80.
    const std::vector<int> words = values<int>("PARAMETER.HOL.T");
    ASSERT_GE(words.size(), 24u);
    const char* texts = reinterpret_cast<const char*>(words.data());
    EXPECT_STREQ(texts, "C1") << "the component name of $ENTER COMPONENT";
    EXPECT_STREQ(texts + 80, "PERMAS");

    // With mode 1 what the library does not fill stays undefined.
    close();
    // Mode 1 is set while the library is closed, so it applies to the next read.
    vdm_DataFunSetMode(m_df, 1, 1);
    read(kTet);
    parameters = values<int>("PARAMETER.INT.T");
    EXPECT_EQ(parameters[2], -1);
    EXPECT_EQ(parameters[0], 4);

    // A column read of a model dataset reads it whole and says so.
    const int index = datasetIndex("PARAMETER.INT.T");
    std::vector<int> whole(200);
    std::int64_t offset = 0;
    const int column = 1;
    vdm_DataFunReadDatasetCols(m_df, index, 1, &column, whole.data(), &offset);
    EXPECT_EQ(offset, -2);
    EXPECT_EQ(whole[13], 49);
}

// The include paths of nested files are resolved from the first file's folder, so nodes.dat names
// 'parts/more.dat', not 'more.dat'.
TEST_F(PermasLibrary, IncludesAreFoundFromTheFirstFilesFolder)
{
    write("parts/nodes.dat", "$INCLUDE FILE = 'parts/more.dat'\n$COOR\n1 0 0 0\n2 1 0 0\n");
    write("parts/more.dat", "$COOR\n3 0 1 0\n");
    // Unquoted names are upper-cased: a file of another case is found by its name.
    write("elems.dat", "$ELEMENT TYPE = TRIA3\n1 1 2 3\n");
    // Node 4 follows the first include directly and extends the $COOR block of nodes.dat. This
    // gives 4 nodes: 3 from more.dat and 1, 2 and 4 from the blocks after it.
    read("$INCLUDE FILE = 'parts/nodes.dat'\n4 0 0 1\n$INCLUDE FILE = elems.dat\n");
    EXPECT_EQ(m_lib->numnodes, 4) << "a data block runs across the ends of included files";
    EXPECT_EQ(m_lib->numelems, 1);
    // The TRIA3 of elems.dat maps back to deck numbers 1, 2 and 3 through the node ids.
    EXPECT_EQ(elementNodes(1), (std::vector<int>{1, 2, 3}));

    // A gzip-compressed deck reads like a plain one.
    close();
    // The gzip bytes go into a .gz file, which opens by its path like a plain deck.
    write("model.dat.gz", KitTestGzip(kTet));
    ASSERT_EQ(openPath(m_dir + "/model.dat.gz"), 0) << reportText();
    EXPECT_EQ(m_lib->numelems, 1);
}

TEST_F(PermasLibrary, TheMultiplexerOpensADeckForCode49)
{
    // Registering with nullptr clears PERMAS from the multiplexer, and vdm_PERMASLibPlexRegister
    // sets it again.
    vdm_PlexRegister(VDM_PLEX_PERMAS, nullptr);
    EXPECT_EQ(vdm_PlexIsRegistered(VDM_PLEX_PERMAS), 0);
    vdm_PERMASLibPlexRegister();
    EXPECT_EQ(vdm_PlexIsRegistered(VDM_PLEX_PERMAS), 1);

    // A test library with one dataset of its own appends the deck.
    KitTestLib* test = KitTestLibBegin();
    test->build = [](KitTestLib* l) {
        const float v[2] = {1.0f, 2.0f};
        KitTestLibPublish(l, "OWN.T", 2, 1, SYS_FLOAT, v);
    };
    vdm_DataFun* tdf = vdm_DataFunBegin();
    KitTestLibDataFun(test, tdf);
    vdm_DataFunOpen(tdf, 0, "model.test", 99);
    ASSERT_EQ(vdm_DataFunError(tdf), 0);
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(tdf, &library);

    // RULE = ALL makes ALLE hold every element, here only element 7.
    const std::string path = write("model.dat", kTet + "$ESET NAME = ALLE RULE = ALL\n");
    vdm_Plex* plex = vdm_PlexBegin();
    vdm_PlexSetOffset(plex, 1);
    vdm_PlexAppend(plex, nullptr, library, path.c_str(), VDM_PLEX_PERMAS);
    ASSERT_EQ(vsy_ObjectError(plex), 0) << reportText();
    int count = 0;
    vdm_LibraryGetNumDataset(library, &count);
    vdm_Library* own = nullptr;
    vdm_DataFunGetLibrary(m_df, &own);
    // The same deck is read into the fixture's library only to count its datasets for the
    // comparison below.
    read(kTet + "$ESET NAME = ALLE RULE = ALL\n");
    EXPECT_EQ(count, 1 + numDatasets()) << "the deck's datasets behind the library's own";
    int index = -1, found = 0;
    // ALLE's single member is element index 1, read back through the multiplexer.
    vdm_LibrarySearch(library, "SET.ELEM.T:1", 1, &index, &found);
    ASSERT_EQ(found, 1);
    int member = 0;
    vdm_PlexReadDataset(plex, index, &member);
    EXPECT_EQ(vsy_ObjectError(plex), 0);
    EXPECT_EQ(member, 1);
    // X.N holds the kTet coordinates, three per node for 4 nodes, which makes 12 floats.
    vdm_LibrarySearch(library, "X.N", 1, &index, &found);
    std::vector<float> x(12);
    vdm_PlexReadDataset(plex, index, x.data());
    EXPECT_EQ(x, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));

    vdm_PlexEnd(plex);
    vdm_DataFunClose(tdf);
    vdm_DataFunEnd(tdf);
    KitTestLibEnd(test);
}

// The appended file only shares the open model: it points to the parent and its connect, and keeps
// the parent's one element.
TEST_F(PermasLibrary, AnAppendedPermasFileTakesOverTheModel)
{
    vdm_PERMASLibPlexRegister();
    read(kTet);
    const int own = numDatasets();
    // No model statement of the appended file is read: its broken element would fail an open.
    const std::string results = write("results.dat", "$ELEMENT TYPE = TET4\n9 1 2 3 99\n$DATA\n");
    vdm_DataFunAppend(m_df, results.c_str(), VDM_PERMASLIB_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), 0) << reportText();
    // The appended file adds no dataset here.
    EXPECT_EQ(numDatasets(), own);
    ASSERT_NE(m_lib->plex, nullptr);
    vdm_PlexMember* member = nullptr;
    void* first = nullptr;
    // The first member of the library's multiplexer is the appended PERMAS library.
    vsy_ListGet(m_lib->plex->members, 0, &first);
    member = static_cast<vdm_PlexMember*>(first);
    ASSERT_NE(member, nullptr);
    auto* appended = static_cast<vdm_PERMASLib*>(member->library);
    EXPECT_EQ(appended->parent, m_lib);
    EXPECT_EQ(appended->connect, m_lib->connect);
    EXPECT_EQ(appended->numelems, 1);

    // An append of a missing file fails with a file error and reports the file name.
    vdm_DataFunAppend(m_df, (m_dir + "/none.dat").c_str(), VDM_PERMASLIB_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    EXPECT_NE(takeReports().find("vdm_PERMASLibAppend|6|filename= " + m_dir + "/none.dat"), std::string::npos);
    // A close after the failed append must leave no report behind.
    close();
    expectNoReport();
}

// Reads every dataset of the open library.
void ReadEveryDataset(vdm_DataFun* df)
{
    // Reads every dataset and drops each read's error, so one failed read does not stop the rest
    // of the walk.
    int count = 0;
    vdm_DataFunGetNumDatasets(df, &count);
    for (int d = 0; d < count; ++d) {
        char name[256];
        std::int64_t length = 0;
        int rows = 0, columns = 0, type = 0;
        vdm_DataFunInqDataset(df, d, name, &length, &rows, &columns, &type);
        // Two doubles per entry plus two leave room for a dataset of any element type.
        std::vector<double> buffer(static_cast<std::size_t>(length) * 2 + 2);
        vdm_DataFunReadDataset(df, d, buffer.data());
        vdm_DataFunError(df);
    }
}

TEST_F(PermasLibrary, OpenSurvivesEveryAllocationFailure)
{
    const std::string path = write("model.dat", kTet + "$NSET NAME = A\n1 2\n$ESET NAME = B RULE = ALL\n");
    // The body must stand any failed allocation: the open runs only when both objects exist, both
    // are ended either way, and the reports are cleared before the next round.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vdm_PERMASLib* lib = vdm_PERMASLibBegin();
        vdm_DataFun* df = vdm_DataFunBegin();
        if (lib && df) {
            vdm_PERMASLibDataFun(lib, df);
            vdm_DataFunOpen(df, 0, path.c_str(), VDM_PERMASLIB_TYPE);
            // The datasets are read and the library closed only after a successful open.
            if (vdm_DataFunError(df) == 0) {
                ReadEveryDataset(df);
                vdm_DataFunClose(df);
                vdm_DataFunError(df);
            }
        }
        vdm_DataFunEnd(df);
        vdm_PERMASLibEnd(lib);
        clearReports();
    }));
}

} // namespace

} // namespace permas_library_test
