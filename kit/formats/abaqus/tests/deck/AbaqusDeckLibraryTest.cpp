// The input-deck library as an object: its interface operations and their refusals, the
// read status and the progress hook, a second open after close, the log of unrecognised
// entries, the keyword error reporter with its location lines, and the scans (keyword
// forms, comments, the keywords each scan passes over, scope errors, decks refused whole).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/abaqus/tests/deck/AbaqusDeckLibFixture.h"
#include "kit/system/vsy_Text.h"

namespace abaqus_deck_library_test {

namespace {

using AbaqusDeckLibrary = AbaqusDeckLibTest;

// Two nodes and a truss: the least a deck needs to be read.
const std::string kBase = "*NODE\n1, 0., 0., 0.\n2, 1., 0., 0.\n*ELEMENT, TYPE=T3D2, ELSET=E\n1, 1, 2\n";

// Returns an integer query of the interface object. It starts at -99, so a query that writes
// nothing shows up as -99 in an expectation rather than as a plausible 0.
int Integer(vdm_DataFun* df, int type)
{
    int value = -99;
    vdm_DataFunGetInteger(df, type, &value);
    return value;
}

// Each refused call sets the interface error and leaves one report of function, code and detail.
// The test checks both, then confirms that no refused open changed the library's state.
TEST_F(AbaqusDeckLibrary, OperationsRefuseWhatTheyCannotDo)
{
    // Closing before any open is refused as "Library not open".
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_ABAFilClose", SYS_ERROR_OPERATION, "Library not open");

    const std::string path = write("deck.inp", kBase);
    // The second argument asks for domain 1; only domain 0 is accepted, and the read status stays
    // VDM_ABAFIL_NEVER.
    vdm_DataFunOpen(m_df, 1, path.c_str(), VDM_ABAFIL_TYPE);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_ABAFilOpen", SYS_ERROR_OPERATION, "Multiple domains not supported");
    EXPECT_EQ(Integer(m_df, 1), VDM_ABAFIL_NEVER) << "the refused open changed nothing";
    // A missing file is a file error, while an existing but empty file is a format error; both
    // details name the path.
    EXPECT_EQ(openPath(m_dir + "/missing.inp"), SYS_ERROR_FILE);
    expectReport("vdm_ABAFilOpen", SYS_ERROR_FILE, ("filename= " + m_dir + "/missing.inp").c_str());
    EXPECT_EQ(openPath(write("empty.inp", "")), SYS_ERROR_FORMAT);
    expectReport("vdm_ABAFilOpen", SYS_ERROR_FORMAT, ("filename= " + m_dir + "/empty.inp").c_str());
    // Type 9 is not VDM_ABAFIL_TYPE, so the open is refused as an enum error with the type in the
    // detail.
    vdm_DataFunOpen(m_df, 0, path.c_str(), 9);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_ABAFilOpen", SYS_ERROR_ENUM, "type= 9");
    // Mode 3 is not a mode the library knows, so SetMode is refused the same way.
    vdm_DataFunSetMode(m_df, 3, 1);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_ABAFilSetMode", SYS_ERROR_ENUM, "mode= 3");
    // After all these refused opens the close is still refused, which proves none of them left the
    // library open.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION) << "no failed open left the library open";
    clearReports();

    read(kBase);
    EXPECT_EQ(Integer(m_df, 1), VDM_ABAFIL_READ);
    // The read status cannot be set to 2 once a deck is read.
    vdm_DataFunSetStatus(m_df, 2);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_ABAFilSetStatus", SYS_ERROR_OPERATION, "status= 2");
    int count = -1;
    // kBase has two nodes and one truss, so entity type 1 counts 2 and type 4 counts 1; entity
    // type 2 is refused.
    vdm_DataFunGetNumEntities(m_df, 1, &count);
    EXPECT_EQ(count, 2);
    vdm_DataFunGetNumEntities(m_df, 4, &count);
    EXPECT_EQ(count, 1);
    vdm_DataFunGetNumEntities(m_df, 2, &count);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_ENUM);
    expectReport("vdm_ABAFilGetNumEntities", SYS_ERROR_ENUM, "entitytype= 2");
    // Integer query 7 and string query 1 are not answered; each leaves an enum report.
    Integer(m_df, 7);
    expectReport("vdm_ABAFilGetInteger", SYS_ERROR_ENUM, "type= 7");
    char text[VDM_ABAFIL_POSITION];
    vdm_DataFunGetString(m_df, 1, text);
    expectReport("vdm_ABAFilGetString", SYS_ERROR_ENUM, "type= 1");
    vdm_DataFunError(m_df);
    int datasets = 0;
    vdm_DataFunGetNumDatasets(m_df, &datasets);
    ASSERT_GT(datasets, 0);
    int buffer[8];
    // Valid dataset indices run from 0 to datasets-1, so -1 and datasets are both rejected as
    // value errors naming the index.
    for (int index : {-1, datasets}) {
        vdm_DataFunReadDataset(m_df, index, buffer);
        EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_VALUE);
        expectReport("vdm_ABAFilReadDataset", SYS_ERROR_VALUE, ("idst= " + std::to_string(index)).c_str());
    }
    // A second open is refused before anything changes.
    vdm_DataFunOpen(m_df, 0, path.c_str(), VDM_ABAFIL_TYPE);
    // The refused second open leaves the read status and the two nodes as they were.
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_ABAFilOpen", SYS_ERROR_OPERATION, "Library already open");
    EXPECT_EQ(Integer(m_df, 1), VDM_ABAFIL_READ);
    EXPECT_EQ(numNodes(), 2);
    // Writing a null model leaves two reports with code 5: the writer's report naming "Model"
    // first, then the library's report.
    vdm_DataFunWriteModel(m_df, nullptr);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_NULLOBJECT);
    EXPECT_EQ(takeReports(), "vis_ABAFwtWriteModel|5|Model\nvdm_ABAFilWriteModel|5|\n");
    vdm_DataFunAppend(m_df, (m_dir + "/none.fil").c_str(), 9);
    EXPECT_NE(vdm_DataFunError(m_df), 0) << "no format library of type 9 is registered with the multiplexer";
    clearReports();
    // The first close after a good read succeeds; the second close is refused as before.
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), 0);
    vdm_DataFunClose(m_df);
    EXPECT_EQ(vdm_DataFunError(m_df), SYS_ERROR_OPERATION);
    expectReport("vdm_ABAFilClose", SYS_ERROR_OPERATION, "Library not open");
}

// Closing and reading another deck must drop everything from the first. The first deck logs its
// unknown PREPRINT (query -1 is the log count, here 1). The second deck has no node 1 and no log
// entries. Its CPS3 element makes the third value of PARAMETER.INT.T equal 2.
TEST_F(AbaqusDeckLibrary, ASecondOpenAfterCloseReadsAfresh)
{
    read(kBase + "*PREPRINT\n");
    EXPECT_EQ(Integer(m_df, -1), 1);
    close();
    read("*NODE\n7, 1., 2., 3.\n8, 4., 5., 6.\n9, 0., 0., 1.\n*ELEMENT, TYPE=CPS3\n3, 7, 8, 9\n");
    EXPECT_EQ(numNodes(), 3);
    EXPECT_EQ(numElems(), 1);
    EXPECT_EQ(node(8), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(nodeIndex(1), 0);
    EXPECT_EQ(Integer(m_df, -1), 0) << "the log starts afresh";
    EXPECT_EQ(values<int>("PARAMETER.INT.T")[2], 2) << "the second deck is two-dimensional";
}

TEST_F(AbaqusDeckLibrary, ProgressHookAndPositionText)
{
    read(kBase + "*PREPRINT\n");
    char text[VDM_ABAFIL_POSITION];
    vdm_DataFunGetString(m_df, 2, text);
    EXPECT_STREQ(text, "pass 2 line number 6 keyword PREPRINT");
    close();

    // The hook is called before each keyword and once after the reading; asking to stop
    // ends the reading without an error and leaves the read status "interrupted".
    static std::vector<std::string> seen;
    seen.clear();
    // The lambda captures nothing, so it converts to the hook's function pointer; that is why seen
    // is static. The hook asks to stop once it has been called as many times as progressuser says.
    m_fil->progress = [](vdm_ABAFil* fil, std::int64_t user) {
        seen.push_back(fil->position);
        if (seen.size() >= static_cast<std::size_t>(user))
            fil->interrupt = 1;
    };
    // 100 calls are never reached. The seven positions are two keywords for each of three scans,
    // where the first two scans both print "pass 1", and then the call after reading, which
    // repeats the last position.
    m_fil->progressuser = 100;
    read(kBase);
    EXPECT_EQ(Integer(m_df, 1), VDM_ABAFIL_READ);
    EXPECT_EQ(seen, (std::vector<std::string>{"pass 1 line number 1 keyword NODE", "pass 1 line number 4 keyword ELEMENT",
                                              "pass 1 line number 1 keyword NODE", "pass 1 line number 4 keyword ELEMENT",
                                              "pass 2 line number 1 keyword NODE", "pass 2 line number 4 keyword ELEMENT",
                                              "pass 2 line number 4 keyword ELEMENT"}));
    close();
    seen.clear();
    // The third call is the first keyword of the second scan, and the interrupt is set there. The
    // hook still runs once after the reading, giving four calls. The open returns 0 with status
    // INTERRUPTED.
    m_fil->progressuser = 3; // in the second scan, and again after it
    EXPECT_EQ(open(kBase), 0) << reportText();
    EXPECT_EQ(Integer(m_df, 1), VDM_ABAFIL_INTERRUPTED);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(numElems(), 1) << "what the first scan built stays";
    // The hook is cleared so no later read in this fixture calls a lambda that writes into the
    // static vector.
    m_fil->progress = nullptr;
}

TEST_F(AbaqusDeckLibrary, LogOfUnrecognisedEntries)
{
    read("*NODE, FOO=1\n1, 0., 0., 0.\n2, 1., 0., 0.\n*ELEMENT, TYPE=T3D2\n1, 1, 2\n*ELEMENT, TYPE=ZFOO\n2, 1, 2\n"
         "*PREPRINT, ECHO=NO\n*FOO BAR\n*ELSET, ELSET=S\n1, 7\n*NSET, NSET=N, ELSET=S\n");
    // Expected codes: -6 is FOO, an unknown parameter of NODE; -7 is the unknown type ZFOO; -5 is
    // each unrecognised keyword. "*FOO BAR" is logged as FOOBAR with its space removed. The ELSET
    // naming element 7 and the NSET made from ELSET S add no entry.
    EXPECT_EQ(log(), "-6 1 NODE FOO\n"
                     "-7 6 ELEMENT TYPE=ZFOO\n"
                     "-5 8 PREPRINT\n"
                     "-5 9 FOOBAR\n");
    EXPECT_EQ(numElems(), 1) << "a type beginning with Z is refused with its lines";
    // Query -1 gives the entry count, and queries -2 and -3 fill arrays of each entry's line and
    // code in log order.
    ASSERT_EQ(Integer(m_df, -1), 4);
    std::vector<int> lines(4), codes(4);
    vdm_DataFunGetInteger(m_df, -2, lines.data());
    vdm_DataFunGetInteger(m_df, -3, codes.data());
    EXPECT_EQ(lines, (std::vector<int>{1, 6, 8, 9}));
    EXPECT_EQ(codes, (std::vector<int>{-6, -7, -5, -5}));
    int code = 0, line = 0;
    const char *card = nullptr, *file = nullptr, *keyword = nullptr, *pname = nullptr, *pvalue = nullptr;
    // Entries are numbered from 1. Entry 3 keeps the card image as written and the deck's full
    // path, and asking for entry 5 of four returns false.
    ASSERT_TRUE(vdm_ABAFil_LogEntry(m_fil, 3, &code, &line, &card, &file, &keyword, &pname, &pvalue));
    EXPECT_STREQ(card, "*PREPRINT, ECHO=NO");
    EXPECT_EQ(std::string(file), m_dir + "/deck.inp");
    EXPECT_FALSE(vdm_ABAFil_LogEntry(m_fil, 5, &code, &line, &card, &file, &keyword, &pname, &pvalue));
}

// Each keyword error: the reporter's text with the keyword, then where it happened.
TEST_F(AbaqusDeckLibrary, KeywordErrorsSayWhatAndWhere)
{
    // Every location line comes from the reporter "-" with code 0: first the file and line, then
    // the card image.
    const std::string at = "-|0|filename:" + m_dir + "/deck.inp, line:";
    struct Case
    {
        std::string deck;
        int error;
        std::string reports;
    };
    // Errors in a keyword line point at that line (6). Errors in a data line point at the data
    // line (7) and quote it. Decks with no nodes or elements get no location lines at all. Code 4
    // only adds a location and leaves the open status at 0.
    const std::vector<Case> cases = {
        {kBase + "*NSET, NSET=N, ELSET=MISSING\n", SYS_ERROR_VALUE,
         "vdm_ABAFilOpen|1|Set not found, keyword= NSET, set= MISSING\n" + at +
             "6\n-|0|card image:*NSET, NSET=N, ELSET=MISSING\n"},
        {kBase + "*ELSET\n1\n", SYS_ERROR_VALUE,
         "vdm_ABAFilOpen|1|keyword= ELSET, parameter= ELSET\n" + at + "6\n-|0|card image:*ELSET\n"},
        {kBase + "*ELEMENT\n2, 1, 2\n", SYS_ERROR_VALUE,
         "vdm_ABAFilOpen|1|keyword= ELEMENT, parameter= TYPE\n" + at + "6\n-|0|card image:*ELEMENT\n"},
        {kBase + "*ELSET, ELSET=G, GENERATE\n1, 10, -1\n", SYS_ERROR_VALUE,
         "vdm_ABAFilOpen|1|Improper value, keyword= ELSET\n" + at + "7\n-|0|card image:1, 10, -1\n"},
        {kBase + "*ELEMENT, TYPE=T3D2, INPUT=missing.txt\n", SYS_ERROR_FILE,
         "vdm_ABAFilOpen|6|Improper file, filename= missing.txt\n" + at +
             "6\n-|0|card image:*ELEMENT, TYPE=T3D2, INPUT=missing.txt\n"},
        // Code 4: where, without an error; the rest of the keyword is passed over.
        {kBase + "*ELSET, ELSET=S\n1, NOSUCH\n2\n", 0, at + "7\n-|0|card image:1, NOSUCH\n"},
        {"1, 2, 3\n" + kBase, SYS_ERROR_FORMAT,
         "vdm_ABAFil_ReadInput|12|\n" + at + "1\n-|0|card image:1, 2, 3\n"},
        {kBase + "*End Instance\n", SYS_ERROR_FORMAT,
         "vdm_ABAFil_ReadInput|12|END INSTANCE detected without corresponding INSTANCE\n" + at +
             "6\n-|0|card image:*End Instance\n"},
        {kBase + "*End Part\n", SYS_ERROR_FORMAT,
         "vdm_ABAFil_ReadInput|12|END PART detected without corresponding PART\n" + at + "6\n-|0|card image:*End Part\n"},
        {kBase + "*End Assembly\n", SYS_ERROR_FORMAT,
         "vdm_ABAFil_ReadInput|12|END ASSEMBLY detected without corresponding ASSEMBLY\n" + at +
             "6\n-|0|card image:*End Assembly\n"},
        // A part that no instance places leaves the model without nodes and elements.
        {"*Part, name=P\n" + kBase + "*End Part\n", SYS_ERROR_OPERATION,
         "vdm_ABAFil_ReadInput|8|No nodes or elements defined\n"},
        {"*NODE\n1, 0., 0., 0.\n", SYS_ERROR_OPERATION, "vdm_ABAFil_ReadInput|8|No nodes or elements defined\n"},
        {kBase + "*INCLUDE, INPUT=nothere.inp\n", SYS_ERROR_FILE,
         "vdm_ABAFil_ReadInput|6|\n" + at + "6\n-|0|card image:*INCLUDE, INPUT=nothere.inp\n"},
    };
    // Each case gets its own open and close, and takeReports empties the reports, so nothing
    // carries into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        EXPECT_EQ(open(c.deck), c.error);
        EXPECT_EQ(takeReports(), c.reports);
        close();
    }
    // Included files are named where their lines fail.
    write("sub/mesh.inp", "*ELSET, ELSET=Q, GENERATE\n1, 5, -2\n");
    EXPECT_EQ(open(kBase + "*INCLUDE, INPUT=sub/mesh.inp\n"), SYS_ERROR_VALUE);
    EXPECT_EQ(takeReports(), "vdm_ABAFilOpen|1|Improper value, keyword= ELSET\n-|0|filename:" + m_dir +
                                 "/sub/mesh.inp, line:2\n-|0|card image:1, 5, -2\n");
    close();
    // Includes that cannot be opened are skipped with mode 4 set to 0.
    vdm_DataFunSetMode(m_df, 4, 0);
    // With mode 4 set to 0, the missing include is skipped and the read succeeds.
    read(kBase + "*INCLUDE, INPUT=nothere.inp\n");
}

TEST_F(AbaqusDeckLibrary, ScansDispatchWholeKeywordsAndPassOverTheRest)
{
    const std::string longKeyword(100, 'Q');
    read("** a comment\n\n*Node\n 1, 0., 0., 0.\n** between lines\n 2, 1., 0., 0.\n\n"
         "*Element, type=T3D2\n1, 1, 2\n*Solid Section, elset=E\n1.,\n*PREPRINT\n*" +
         longKeyword + "\n*User Element, nodes=2, type=U1\n*Node\n3, 2., 0., 0.\n");
    // Comments, blank lines and leading spaces in data are passed over. The NODE after the unknown
    // keywords still adds node 3.
    EXPECT_EQ(numNodes(), 3);
    EXPECT_EQ(numElems(), 1);
    // The third scan logs what no scan handles, once; the keywords of the first scan pass,
    // but for the user elements, which it does not know either.
    EXPECT_EQ(log(), "-7 10 SOLIDSECTION ELSET=E\n-5 12 PREPRINT\n-5 13 " + longKeyword + "\n-5 14 USERELEMENT\n");
    char text[VDM_ABAFIL_POSITION];
    vdm_DataFunGetString(m_df, 2, text);
    EXPECT_STREQ(text, "pass 2 line number 15 keyword NODE");
    EXPECT_STREQ(m_fil->scopename, "Assembly") << "a flat deck stays at the scope of the assembly";
    close();
    // Long keywords are cut only where they are shown.
    m_fil->progress = [](vdm_ABAFil* fil, std::int64_t) {
        if (std::strlen(fil->keyword) > 90)
            std::strcpy(reinterpret_cast<char*>(fil->progressuser), fil->position);
    };
    char position[VDM_ABAFIL_POSITION] = "";
    m_fil->progressuser = reinterpret_cast<std::int64_t>(position);
    read(kBase + "*" + longKeyword + "\n");
    // Only the position text is shortened: after "pass 2 line number 6 keyword " just 87 of the
    // 100 Q characters remain.
    EXPECT_EQ(std::string(position), "pass 2 line number 6 keyword " + std::string(87, 'Q'));
    m_fil->progress = nullptr;
}

// Names by scope, the scoped lookup, part names and instance records, as the keywords of
// an assembly use them.
TEST_F(AbaqusDeckLibrary, ScopedNamesPartNamesAndInstances)
{
    read(kBase + "*ELSET, ELSET=S\n1\n");
    ASSERT_EQ(elset("S"), std::vector<int>{1});
    auto* plain = static_cast<vis_IdTran*>(vdm_ABAFil_FindSet(m_fil, m_fil->elemsetnames, "S"));
    ASSERT_NE(plain, nullptr);
    // The assembly name is set by hand. Qualify leaves names alone until inassembly is set, then
    // prefixes the assembly name, and also the scope name once ininstance is set.
    m_fil->assemblyname = vsy_StringDup("A");
    EXPECT_STREQ(vdm_ABAFil_Qualify(m_fil, "S"), "S") << "outside the assembly";
    m_fil->inassembly = 1;
    EXPECT_STREQ(vdm_ABAFil_Qualify(m_fil, "S"), "A.S");
    vsy_Free(m_fil->scopename);
    m_fil->scopename = vsy_StringDup("I1");
    m_fil->ininstance = 1;
    EXPECT_STREQ(vdm_ABAFil_Qualify(m_fil, "S"), "A.I1.S");
    // Inside the instance, a name is looked up as given, then qualified by the instance.
    vis_IdTran* own = vdm_ABAFil_ElemSet(m_fil, "S", 1);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, plain);
    // The given name is tried first, so "S" still finds the plain set until that entry is removed;
    // after removal it falls back to "A.I1.S".
    EXPECT_EQ(vdm_ABAFil_FindSet(m_fil, m_fil->elemsetnames, "S"), plain);
    EXPECT_EQ(vdm_ABAFil_FindSet(m_fil, m_fil->elemsetnames, "A.I1.S"), own);
    vsy_DictionaryRemove(m_fil->elemsetnames, "S");
    EXPECT_EQ(vdm_ABAFil_FindSet(m_fil, m_fil->elemsetnames, "S"), own);
    // At assembly level "I1.S" finds the instance's set; outside it only names without the
    // assembly's are qualified.
    m_fil->ininstance = 0;
    // "I1.S" gains the assembly prefix both at assembly level and outside it. "A.I1.T" names no
    // set, so the lookup gives null.
    EXPECT_EQ(vdm_ABAFil_FindSet(m_fil, m_fil->elemsetnames, "I1.S"), own);
    m_fil->inassembly = 0;
    EXPECT_EQ(vdm_ABAFil_FindSet(m_fil, m_fil->elemsetnames, "I1.S"), own);
    EXPECT_EQ(vdm_ABAFil_FindSet(m_fil, m_fil->elemsetnames, "A.I1.T"), nullptr);
    // The plain set is put back so the element property step below can use it.
    vsy_DictionaryInsert(m_fil->elemsetnames, "S", plain);

    // Part names: keyword (not ELEMENT), scope (not "Assembly"), set name; kept once.
    vdm_ABAFil_PropName(m_fil, "SOLIDSECTION", "PLATE", "Assembly", 11);
    vdm_ABAFil_PropName(m_fil, "ELEMENT", "PLATE", "I1", 12);
    vdm_ABAFil_PropName(m_fil, "SHELLSECTION", "PLATE", "I1", 13);
    vdm_ABAFil_PropName(m_fil, "SHELLSECTION", "", "I1", 14);
    vdm_ABAFil_PropName(m_fil, "SHELLSECTION", "OTHER", nullptr, 13);
    vdm_ABAFil_PropName(m_fil, "SHELLSECTION", std::string(100, 'X').c_str(), nullptr, 15);
    vdm_ABAFil_PropName(m_fil, "SHELLSECTION", "ZERO", nullptr, 0);
    const std::vector<std::pair<int, std::string>> names = {
        {11, "SOLIDSECTION PLATE"}, {12, "I1.PLATE"}, {13, "SHELLSECTION I1.PLATE"}, {14, "SHELLSECTION I1"},
        {15, "SHELLSECTION " + std::string(66, 'X')}};
    for (const auto& [number, name] : names) {
        void* text = nullptr;
        vsy_HashTableLookup(m_fil->partnames, number, &text);
        ASSERT_NE(text, nullptr) << number;
        EXPECT_EQ(static_cast<const char*>(text), name);
    }
    int count = 0;
    EXPECT_EQ(vsy_HashTableCount(m_fil->partnames, &count), 6) << "with the set of *ELEMENT";
    // An element property on a set records its part name from the current keyword.
    std::strcpy(m_fil->keyword, "BEAMSECTION");
    vdm_ABAFil_SetElemAssoc(m_fil, plain, VIS_ASSOC_PROPERTY, 21);
    EXPECT_EQ(elemAssoc(1, VIS_ASSOC_PROPERTY), 21);
    void* text = nullptr;
    vsy_HashTableLookup(m_fil->partnames, 21, &text);
    EXPECT_STREQ(static_cast<const char*>(text), "BEAMSECTION S");

    // Instance records: made while the first scan runs, afterwards found by reduced names.
    EXPECT_EQ(vdm_ABAFil_Instance(m_fil, "I1"), nullptr);
    expectReport("vdm_ABAFilOpen", SYS_ERROR_FORMAT, "Instance I1 not found");
    vdm_ABAFilInstance* assembly = vdm_ABAFil_Instance(m_fil, "A.Assembly.S");
    ASSERT_NE(assembly, nullptr);
    EXPECT_STREQ(assembly->name, "Assembly");
    EXPECT_EQ(assembly->nodehash, m_fil->nodehash) << "the record of a flat deck holds the model's own maps";
    m_fil->ierr = 0;
}

TEST_F(AbaqusDeckLibrary, NodesNoLineDefinesAreWarnedAbout)
{
    // Nodes 99 and 98 are used but never defined, so they are placed at the origin and counted in
    // one warning naming the first of them. Node 9 is defined later and is not counted, giving
    // four nodes: 1, 9, 99 and 98.
    EXPECT_EQ(open("*NODE\n1, 0., 0., 0.\n*ELEMENT, TYPE=T3D2\n1, 1, 99\n2, 1, 9\n3, 9, 98\n*NODE\n9, 5., 5., 5.\n"), 0);
    EXPECT_EQ(takeReports(),
              "vdm_ABAFil_ReadInput|0|2 node(s) referenced but not defined, placed at the origin, first node= 99\n");
    EXPECT_EQ(numNodes(), 4);
    EXPECT_EQ(node(99), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(node(9), (std::vector<double>{5, 5, 5})) << "a node defined after its first use";
    EXPECT_EQ(element(3), (std::vector<int>{9, 98}));
}

} // namespace

} // namespace abaqus_deck_library_test
