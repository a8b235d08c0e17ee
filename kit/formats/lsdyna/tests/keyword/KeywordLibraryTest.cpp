// The keyword-deck library as an object: its interface operations and their refusals, write
// mode, the connectivity kept by the caller, the datasets it defines and the two it fills
// itself, a second open after close, and the allocation failures of an open.
#include <cstring>
#include <string>
#include <vector>

#include "kit/formats/lsdyna/keyword/vdm_D3DFilKeyword.h"
#include "kit/formats/lsdyna/tests/keyword/KeywordDeck.h"
#include "kit/formats/lsdyna/tests/keyword/KeywordFixture.h"
#include "kit/containers/vsy_List.h"
#include "kit/model/objects/vis_SProp.h"

namespace keyword_library_test {

namespace {

using KeywordLibrary = KeywordLibTest;

// Two nodes and a beam: the least a deck needs to be read.
const std::string kBase = "*KEYWORD\n*NODE\n" + NodeRange(1, 2) + "*ELEMENT_BEAM\n" + IntCard({1, 1, 1, 2}) + "*END\n";

// Starts at -99. Type 1 gives the library's status (VDM_D3DFIL_NEVER before any open,
// VDM_D3DFIL_READ after a read), and type -1 gives the count of unhandled entries.
int Integer(vdm_DataFun* df, int type)
{
    int value = -99;
    vdm_DataFunGetInteger(df, type, &value);
    return value;
}

TEST_F(KeywordLibrary, OperationsRefuseWhatTheyCannotDo)
{
    // Before any open, close and append are both refused with "Library not open".
    EXPECT_EQ(Integer(m_df, 1), VDM_D3DFIL_NEVER);
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_D3DFilClose", SYS_ERROR_OPERATION, "Library not open");
    vdm_DataFunAppend(m_df, "x.unv", 14);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_D3DFilAppend", SYS_ERROR_OPERATION, "Library not open");

    const std::string path = write("deck.k", kBase);
    // A first argument of 1 is refused as multiple domains, even though the file is valid.
    vdm_DataFunOpen(m_df, 1, path.c_str(), VDM_D3DFIL_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_D3DFilOpen", SYS_ERROR_OPERATION, "Multiple domains not supported");
    // A missing file, a file of blank lines only, and a path of exactly VSY_PATH_BYTES characters
    // each fail with their own code. So a path must stay below that length.
    EXPECT_EQ(openPath(m_dir + "/missing.k"), SYS_ERROR_FILE);
    expectReport("vdm_D3DFilOpen", SYS_ERROR_FILE,
                 ("Cannot read the file: no such file or directory, filename= " + m_dir + "/missing.k").c_str());
    EXPECT_EQ(openPath(write("blank.k", "\n  \n")), SYS_ERROR_FORMAT);
    expectReport("vdm_D3DFilOpen", SYS_ERROR_FORMAT,
                 ("The file holds no keyword line, filename= " + m_dir + "/blank.k").c_str());
    EXPECT_EQ(openPath(std::string(VSY_PATH_BYTES, 'x')), SYS_ERROR_FILE);
    expectReport("vdm_D3DFilOpen", SYS_ERROR_FILE,
                 ("File name too long, filename= " + std::string(VSY_PATH_BYTES, 'x')).c_str());
    // Type 13 and mode 3 are refused as unknown values.
    vdm_DataFunOpen(m_df, 0, path.c_str(), 13);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_D3DFilOpen", SYS_ERROR_ENUM, "type= 13");
    vdm_DataFunSetMode(m_df, 3, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_D3DFilSetMode", SYS_ERROR_ENUM, "mode= 3");
    // Still refused as not open, which shows that each failed open above left the library closed.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION) << "no failed open left the library open";
    clearReports();

    read(kBase);
    EXPECT_EQ(Integer(m_df, 1), VDM_D3DFIL_READ);
    EXPECT_EQ(Integer(m_df, -1), 0);
    // With no unhandled entries, type -2 writes nothing, so the sentinel -5 stays.
    int untouched = -5;
    vdm_DataFunGetInteger(m_df, -2, &untouched);
    EXPECT_EQ(untouched, -5) << "no entries: nothing written";
    // Status 2 cannot be set while the library is open for reading.
    vdm_DataFunSetStatus(m_df, 2);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_D3DFilSetStatus", SYS_ERROR_OPERATION, "status= 2");
    int count = -1;
    // Entity type 1 counts kBase's 2 nodes and type 4 its 1 beam. Type 2 is refused.
    vdm_DataFunGetNumEntities(m_df, 1, &count);
    EXPECT_EQ(count, 2);
    vdm_DataFunGetNumEntities(m_df, 4, &count);
    EXPECT_EQ(count, 1);
    vdm_DataFunGetNumEntities(m_df, 2, &count);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_D3DFilGetNumEntities", SYS_ERROR_ENUM, "entitytype= 2");
    Integer(m_df, 7);
    expectReport("vdm_D3DFilGetInteger", SYS_ERROR_ENUM, "type= 7");
    char text[VDM_D3DFIL_PROGRESS];
    vdm_DataFunGetString(m_df, 1, text);
    expectReport("vdm_D3DFilGetString", SYS_ERROR_ENUM, "type= 1");
    vdm_DataFunGetString(m_df, 2, text);
    EXPECT_STREQ(text, "pass 3 line number 7 keyword END");
    vdm_DataFunError(m_df);
    const int datasets = numDatasets();
    ASSERT_GT(datasets, 0);
    int buffer[8];
    // Valid dataset indices run from 0 to datasets - 1, so -1 and datasets are both refused.
    for (int index : {-1, datasets}) {
        vdm_DataFunReadDataset(m_df, index, buffer);
        EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
        expectReport("vdm_D3DFilReadDataset", SYS_ERROR_VALUE, ("idst= " + std::to_string(index)).c_str());
    }
    // A second open is refused and leaves the first model as it is.
    vdm_DataFunOpen(m_df, 0, path.c_str(), VDM_D3DFIL_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_D3DFilOpen", SYS_ERROR_OPERATION, "Library already open");
    EXPECT_EQ(numNodes(), 2);
    EXPECT_EQ(numDatasets(), datasets);
    // A library open for reading names no file to write.
    vdm_DataFunWriteModel(m_df, nullptr);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_FILE);
    // Two reports: the writer's, with an empty path, and then the library's.
    EXPECT_EQ(takeReports(), "vis_D3DFwtWriteModel|6|path= \nvdm_D3DFilWriteModel|6|\n");
    vdm_DataFunAppend(m_df, (m_dir + "/none.fil").c_str(), 9);
    EXPECT_NE(vdm_DataFunError(m_df), 0) << "no format library of type 9 is registered with the multiplexer";
    clearReports();
    EXPECT_EQ(numDatasets(), datasets);
    // The only close that succeeds here, and it drops every dataset.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    EXPECT_EQ(numDatasets(), 0);
}

TEST_F(KeywordLibrary, TheModelsDatasets)
{
    // The "$ title" line is a comment. The title keeps its trailing spaces.
    read("*KEYWORD\n*TITLE\n$ title\nA plate and its beam   \n*NODE\n" + NodeRange(1, 4) + "*ELEMENT_SHELL\n" +
         IntCard({10, 1, 1, 2, 3, 4}) + "*ELEMENT_BEAM\n" + IntCard({11, 2, 1, 3}) + "*PART\nplate\n" +
         IntCard({1, 1, 1}, 10) + "*SECTION_SHELL\n" + IntCard({1}, 10) + RealCard({0.5}) + "*MAT_ELASTIC\n" +
         IntCard({1}, 10).substr(0, 10) + RealCard({7.8e-9, 210000, 0.3}) + "*END\n");
    for (const char* name : {"PARAMETER.INT.T", "PARAMETER.HOL.T", "X.N", "NID.N", "ELEM.NODE.EL", "ELEM.SIZE.E",
                             "ELEM.SHAP.E", "ELEM.MIJK.E", "ELEM.TYPE.E", "ELEM.TYPE.EXT.E", "ELEM.TYPE.HOL.E",
                             "ELEM.SPEC.E", "EID.E", "MID.E", "PID.E", "PARTID.E", "PARTNAME.T", "GLOB.INT.T",
                             "MATL.T", "PROP.T", "SOLN.HOL.T"})
        EXPECT_GE(datasetIndex(name), 0) << name;
    // This deck has no orientations, sets, constraints or coordinate systems, so none of these
    // datasets is defined.
    for (const char* name : {"ORIENT.E", "PINFLAGS.E", "SET.NODE.T", "REST.INDEX.T:1", "CSYS.T"})
        EXPECT_LT(datasetIndex(name), 0) << name;
    const std::vector<int> parameters = values<int>("PARAMETER.INT.T");
    ASSERT_EQ(parameters.size(), 200u);
    EXPECT_EQ(std::vector<int>(parameters.begin(), parameters.begin() + 14),
              std::vector<int>({4, 2, 3, 6, 0, 0, 0, 0, 1, 0, 0, 0, 0, 25}));
    const std::vector<int> texts = values<int>("PARAMETER.HOL.T");
    ASSERT_GE(texts.size(), 24u);
    // The 24 ints hold 96 bytes: the title padded with nulls to 80, then "LS/DYNA" padded with
    // nulls to 16.
    const char* bytes = reinterpret_cast<const char*>(texts.data());
    EXPECT_EQ(std::string(bytes, 80), std::string("A plate and its beam   ") + std::string(57, '\0'));
    EXPECT_EQ(std::string(bytes + 80, 16), std::string("LS/DYNA") + std::string(9, '\0'));
    EXPECT_STREQ(m_fil->title, "A plate and its beam   ");
    void* sprop = nullptr;
    // The solution property's value 19 holds the same title as m_fil->title.
    vsy_ListGet(m_fil->sprops, 1, &sprop);
    ASSERT_NE(sprop, nullptr);
    char title[81] = "";
    vis_SPropValueString(static_cast<vis_SProp*>(sprop), 19, title);
    EXPECT_STREQ(title, "A plate and its beam   ");
    // The shell's part 1 has material 1. The beam's part 2 has no *PART card, so its material is
    // 0.
    EXPECT_EQ(values<int>("MID.E"), std::vector<int>({1, 0}));
    EXPECT_EQ(values<int>("PID.E"), std::vector<int>({1, 2}));
    EXPECT_EQ(values<int>("ELEM.TYPE.EXT.E"), std::vector<int>({VDM_D3DFIL_SHELL, VDM_D3DFIL_BEAM}));
    EXPECT_EQ(values<int>("MATL.ID.T"), std::vector<int>({1}));
    EXPECT_EQ(values<int>("PROP.ID.T"), std::vector<int>({1}));
    // Four nodes of three floats each make 12 values. x[3] is the first coordinate of the second
    // node.
    const std::vector<float> x = values<float>("X.N");
    ASSERT_EQ(x.size(), 12u);
    EXPECT_EQ(x[3], 2.0f);
}

TEST_F(KeywordLibrary, AnEmptyTitleAndDoublePrecision)
{
    // With the double option, X.N holds doubles. With no *TITLE, the first 80 bytes are nulls.
    read(kBase, VDM_D3DFIL_OPT_DOUBLE);
    const std::vector<int> texts = values<int>("PARAMETER.HOL.T");
    const char* bytes = reinterpret_cast<const char*>(texts.data());
    EXPECT_EQ(std::string(bytes, 87), std::string(80, '\0') + "LS/DYNA");
    EXPECT_LT(datasetIndex("SOLN.T"), 0) << "no title, no solution property";
    const std::vector<double> x = values<double>("X.N");
    ASSERT_EQ(x.size(), 6u);
    EXPECT_EQ(x[3], 2.0);
}

TEST_F(KeywordLibrary, WriteModeReadsNothing)
{
    // With status 2 the open only records the file name. Type 99 is accepted, the file need not
    // exist, and no datasets are made.
    vdm_DataFunSetStatus(m_df, 2);
    vdm_DataFunOpen(m_df, 0, (m_dir + "/out.k").c_str(), 99);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    expectNoReport();
    EXPECT_STREQ(m_fil->filename, (m_dir + "/out.k").c_str());
    EXPECT_EQ(numDatasets(), 0);
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
}

TEST_F(KeywordLibrary, TheCallerKeepsTheConnectivityInModeTwo)
{
    // Mode 2 with 1 leaves the connectivity to the caller. It still holds its 2 nodes after close,
    // and the test must end it.
    vdm_DataFunSetMode(m_df, 2, 1);
    read(kBase);
    vis_Connect* kept = nullptr;
    vdm_DataFunGetObject(m_df, &kept);
    ASSERT_NE(kept, nullptr);
    close();
    int n = 0;
    vis_ConnectNumber(kept, 1, &n);
    EXPECT_EQ(n, 2);
    vis_ConnectEnd(kept);
}

TEST_F(KeywordLibrary, ASecondOpenAfterCloseReadsAfresh)
{
    // *CONTROL_TERMINATION is not handled, so the count is 1.
    read(kBase + "*CONTROL_TERMINATION\n1.0\n");
    EXPECT_EQ(Integer(m_df, -1), 1);
    close();
    // The second deck has neither *KEYWORD nor *END and is still read. Node 1 of the first model
    // is gone.
    read("*NODE\n" + NodeCard(7, 1, 2, 3) + NodeCard(8, 4, 5, 6) + NodeCard(9, 0, 0, 1) + "*ELEMENT_SHELL\n" +
         IntCard({3, 1, 7, 8, 9, 9}));
    EXPECT_EQ(numNodes(), 3);
    EXPECT_EQ(numElems(), 1);
    EXPECT_EQ(node(8), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(nodeIndex(1), 0);
    EXPECT_EQ(Integer(m_df, -1), 0) << "the record of unhandled entries starts afresh";
}

// Every allocation of an open may fail: the open then fails, and nothing leaks.
TEST_F(KeywordLibrary, AllocationFailuresOfAnOpen)
{
    // Adds a part, a beam section and a mass element, so an open takes more kinds of allocation.
    const std::string path = write("deck.k", kBase + "*PART\nbeam\n" + IntCard({1, 1, 1}, 10) +
                                                 "*SECTION_BEAM\n" + IntCard({1}, 10) + "\n*ELEMENT_MASS\n" +
                                                 IntCard({5, 1}).substr(0, 16) + "             1.5\n");
    // Each Begin may fail. A failed D3DFil begin ends the run, and a failed DataFun begin still
    // ends the D3DFil. The error calls only read the outcome.
    EXPECT_TRUE(forEachAllocationFailure([&] {
        vdm_D3DFil* fil = vdm_D3DFilBegin();
        if (!fil)
            return;
        vdm_DataFun* df = vdm_DataFunBegin();
        if (df) {
            vdm_D3DFilDataFun(fil, df);
            vdm_DataFunOpen(df, 0, path.c_str(), VDM_D3DFIL_TYPE);
            vdm_DataFunError(df);
            vdm_DataFunClose(df);
            vdm_DataFunError(df);
            vdm_DataFunEnd(df);
        }
        vdm_D3DFilEnd(fil);
    }));
    // Drops the reports the failing runs left.
    clearReports();
}

} // namespace

} // namespace keyword_library_test
