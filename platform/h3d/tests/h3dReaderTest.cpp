// The H3D reader library's stand-in over fixtures: what the reads hand to the callbacks, the
// documented example, files that are not fixtures and hostile fixtures.
#include "platform/h3d/h3dReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace h3d_reader_test {

namespace {

// Callbacks installed below capture nothing, so they report into these two lists; SetUp clears
// both before every test, and OnMessage appends each message the library sends.
std::vector<std::string> g_messages;
std::vector<std::string> g_records;

// The message callback passed to every open; it keeps each text whole so tests can compare exact
// messages.
void OnMessage(H3DHandle*, const char* text)
{
    g_messages.push_back(text);
}

class H3DReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array;
        // each test gets its own directory.
        char pattern[] = "/tmp/h3dreader_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        g_messages.clear();
        g_records.clear();
    }
    void TearDown() override
    {
        // Only a handle kept by open() is closed here; the opens in expectRefused return null and
        // leave nothing to close.
        if (m_handle)
            Hyper3DImportClose(m_handle);
        // The directory and every fixture in it are removed, the path quoted so the shell reads it
        // as one word.
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    // Every call with the default name writes over the same m.h3d, so later cases in one test
    // replace earlier fixtures.
    std::string write(const std::string& bytes, const std::string& name = "m.h3d")
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Files the open refuses, each with its message after the file's name.
    struct Refused
    {
        std::string bytes;
        std::string text;
    };
    // Each case must fail the open and send exactly one message, the file's path followed by the
    // case's text; SCOPED_TRACE labels any failure with that text.
    void expectRefused(const std::vector<Refused>& cases)
    {
        for (const Refused& c : cases) {
            SCOPED_TRACE(c.text);
            // Messages from the previous case are dropped so the comparison sees only this open's.
            g_messages.clear();
            const std::string path = write(c.bytes);
            EXPECT_EQ(Hyper3DImportOpen(path.c_str(), 0, OnMessage), nullptr);
            EXPECT_EQ(g_messages, (std::vector<std::string>{path + c.text}));
        }
    }
    // Keeps both the path and the handle, so later writes can change the opened file and TearDown
    // can close the handle.
    H3DHandle* open(const std::string& bytes)
    {
        m_path = write(bytes);
        m_handle = Hyper3DImportOpen(m_path.c_str(), 0, OnMessage);
        return m_handle;
    }

    std::string m_dir;
    std::string m_path;
    H3DHandle* m_handle = nullptr;
};

const std::string kHead = "QUENDOR-H3D-FIXTURE 1\n";

TEST_F(H3DReader, ReadsHandTheRecordsToTheirCallbacksInFileOrder)
{
    // One record of each kind, in file order: file info, model 4, component 3 (given no callback),
    // two positions in pool 1, a variable and a mixed element block in pool 2, and an entity set
    // holding nodes 5 and 6.
    const std::string fixture =
        kHead + "file-info creator=\"OptiStruct 14.0 b1\" source=\"Radioss\" h3d-version=13.5\n"
                "model \"M\" id=4 value=2\ncomponent \"C\" id=3 pool=1\nposition-pool \"Grid\" id=1\n"
                "positions pool=1 count=2 ids=yes\n5 0 0 0\n6 1 2 3\nelement-pool \"E\" id=2\n"
                "elements pool=2 positions=1 kind=variable config=55 component=3 count=1\n1 1 5 6\n"
                "elements pool=2 positions=1 kind=mixed count=1 ids=yes\n8 60 3 2 5 6\n"
                "entity-set \"S\" id=9\nmembers pool=1 type=node range=yes\n5 6\n";
    // A sound fixture opens with no message.
    ASSERT_NE(open(fixture), nullptr);
    EXPECT_TRUE(g_messages.empty());
    H3DReaderFunctionTable* table = nullptr;
    ASSERT_TRUE(CreateH3DReaderFunctionTable(m_handle, &table));
    // Each callback turns its arguments into one text line, so the order and content of every read
    // are compared in one assertion.
    H3DInstall<H3D_CB_SETFILEINFO>(table, [](H3DHandle*, const char* c, const char* s, int n, int v) {
        g_records.push_back(std::string("info ") + c + "|" + s + "|" + std::to_string(n) + "|" + std::to_string(v));
        return true;
    });
    H3DInstall<H3D_CB_ADDMODEL>(table, [](H3DHandle*, const char* name, int id, int kind, int second) {
        g_records.push_back(std::string("model ") + name + " " + std::to_string(id) + " " + std::to_string(kind) +
                            " " + std::to_string(second));
        return true;
    });
    // The block's name comes from its nameId through the handle's string lookup; ids[1] and z[1]
    // belong to the second row, 6 1 2 3, so the record reads 6 and 3.000000, with no systems
    // suffix because the statement gives none.
    H3DInstall<H3D_CB_ADDPOSITIONS>(table, [](H3DHandle* h, const H3DPositionBlock* b) {
        g_records.push_back("positions " + std::string(Hyper3DLookupString(h, b->nameId)) + " " +
                            std::to_string(b->count) + " " + std::to_string(b->ids[1]) + " " +
                            std::to_string(b->z[1]) + (b->systems ? " systems" : ""));
        return true;
    });
    // One lambda serves both element kinds; the ids, corners and nodeCounts suffixes appear only
    // when the block's pointer is non-null.
    const auto elements = [](H3DHandle*, const H3DElementBlock* b) {
        std::string r = "elements " + std::to_string(b->count) + " " + std::to_string(b->numNodeIds) +
                        (b->ids ? " ids" : "") + (b->corners ? " c" + std::to_string(b->corners[0]) : "") +
                        (b->nodeCounts ? " n" + std::to_string(b->nodeCounts[0]) : "");
        g_records.push_back(r);
        return true;
    };
    H3DInstall<H3D_CB_ADDELEMENTSVAR>(table, elements);
    H3DInstall<H3D_CB_ADDELEMENTSMIXED>(table, elements);
    H3DInstall<H3D_CB_ADDENTITYSETMEMBERS>(table, [](H3DHandle*, int pool, int type, int count, const int* ids,
                                                     int range) {
        g_records.push_back("members " + std::to_string(pool) + " " + std::to_string(type) + " " +
                            std::to_string(count) + " " + std::to_string(ids[1]) + " " + std::to_string(range));
        return true;
    });
    // The file info read also sets the handle's version, here to 13.5.
    EXPECT_TRUE(Hyper3DReadFileInfo(m_handle));
    EXPECT_FLOAT_EQ(m_handle->version, 13.5f);
    EXPECT_TRUE(Hyper3DReadModels(m_handle));
    // Only model ids present in the file are accepted; 5 fails and sends the message checked
    // below.
    EXPECT_TRUE(Hyper3DSetModelToRead(m_handle, 4));
    EXPECT_FALSE(Hyper3DSetModelToRead(m_handle, 5));
    EXPECT_TRUE(Hyper3DReadComponents(m_handle)); // no callback: passed over
    EXPECT_TRUE(Hyper3DReadPositions(m_handle));
    EXPECT_TRUE(Hyper3DReadElements(m_handle));
    EXPECT_TRUE(Hyper3DReadEntitySets(m_handle));
    EXPECT_TRUE(Hyper3DReadPositionsR(m_handle, 0, 1)); // no remeshed blocks
    // Traced: id=4 and value=2 give "model M 4 0 2"; the variable block gives count 1, two node
    // ids and corner 1 without ids; the mixed block has ids and a first node count of 2; members
    // gives pool 1, type 1, count 2, second id 6 and range 1.
    EXPECT_EQ(g_records, (std::vector<std::string>{"info OptiStruct 14.0 b1|Radioss|1|0", "model M 4 0 2",
                                                   "positions Grid 2 6 3.000000", "elements 1 2 c1",
                                                   "elements 1 2 ids n2", "members 1 1 2 6 1"}));
    EXPECT_EQ(g_messages, (std::vector<std::string>{"model 5 is not in the file"}));
    // Ids 0 and 3 give null here instead of text.
    EXPECT_EQ(Hyper3DLookupString(m_handle, 0), nullptr);
    EXPECT_EQ(Hyper3DLookupString(m_handle, 3), nullptr);
    // A callback that returns false stops its read.
    H3DInstall<H3D_CB_ADDMODEL>(table, [](H3DHandle*, const char*, int, int, int) { return false; });
    EXPECT_FALSE(Hyper3DReadModels(m_handle));
}

TEST_F(H3DReader, FilesThatAreNotFixturesOrHoldAFaultAreRefusedWithTheirLine)
{
    const std::string pool = "position-pool \"P\" id=1\n";
    expectRefused({
        {std::string("\x89HDF\r\n\x1a\n", 8), " is not an H3D fixture: this build reads no real H3D files (the H3D "
                                              "reader library is not part of it)"},
        {"QUENDOR-H3D-FIXTURE 2\nmodel \"M\" id=1\n", ", line 1: fixture version \"2\" is not supported (version 1 is)"},
        {kHead + "model \"M\" id=1\nnodes 3\n", ", line 3: unknown statement \"nodes\""},
        {kHead + "model \"M\" id=1 colour=red\n", ", line 2: \"model\" has no attribute colour"},
        {kHead + "model \"M\"\n", ", line 2: \"model\" needs the attribute id"},
        {kHead + pool, ", line 2: the fixture has no \"model\""},
        {kHead + "model \"M\" id=1\n" + pool + "positions pool=1 count=2000000000\n0 0 0\n",
         ", line 4: the count of positions (2000000000) is more than the rest of the file can hold"},
        {kHead + "model \"M\" id=1\npositions pool=7 count=1\n0 0 0\n", ", line 3: position pool 7 is not given before"},
        {kHead + "model \"M\" id=1\n" + pool + "element-pool \"E\" id=2\n" +
             "elements pool=2 positions=1 kind=mixed count=1\n104 1 2000 1\n",
         ", line 5: a node count of 2000 (0 to 1000 are allowed)"},
        {kHead + "model \"M\" id=1\n" + pool + "positions pool=1 count=1\n0 x 0\n",
         ", line 5: a y coordinate expected, found \"x\""},
        {kHead + "model \"M\" id=1 \"oops\n", ", line 2: a quoted text is not closed on its line"},
        {kHead + "model \"M\" id=1\n" + std::string("\0", 1), ", line 1: the file holds a NUL byte"},
        {kHead + "members pool=1 type=node count=1\n1\n", ", line 2: \"members\" before any \"entity-set\""},
    });
    g_messages.clear();
    // A missing path is refused with the system's reason after the name and no line number.
    EXPECT_EQ(Hyper3DImportOpen((m_dir + "/none.h3d").c_str(), 0, OnMessage), nullptr);
    EXPECT_EQ(g_messages, (std::vector<std::string>{m_dir + "/none.h3d: no such file or directory"}));
}

// The library holds no block's values after handing it over: every read of positions,
// elements and data after the first takes them from the file again, with the same values,
// and a file changed since the open fails the read with a message.
TEST_F(H3DReader, BlockValuesAreReadFromTheFileAtEveryRead)
{
    // Positions carry ids and systems, and row 5 ends in a comment; two mixed element rows and two
    // data blocks follow, one complex with ids and one plain.
    const std::string fixture =
        kHead + "model \"M\" id=1\nposition-pool \"P\" id=1\npositions pool=1 count=2 ids=yes systems=yes\n"
                "5 0 0 0 0 # a comment\n6 1 2.5 -3 4\nelement-pool \"E\" id=2\n"
                "elements pool=2 positions=1 kind=mixed count=2 ids=yes\n7 104 1 4 5 6 5 6\n8 103 1 3 6 5 6\n"
                "datatype \"D\" id=1\nsubcase \"S\" id=1 datatypes=1\n1\nsimulation \"T\" index=0 subcase=1\n"
                "dataset-info simulation=0 subcase=1 datatype=1 pool=1\n"
                "data count=2 columns=2 ids=yes complex=yes\n5 1.5 2.5 0.5 0.25\n6 3.5 4.5 -1 -2\n"
                "data count=1 columns=1\n7\n";
    ASSERT_NE(open(fixture), nullptr);
    H3DReaderFunctionTable* table = nullptr;
    ASSERT_TRUE(CreateH3DReaderFunctionTable(m_handle, &table));
    // Each callback prints every value it is handed, so a second read that differs in any value
    // changes the record.
    H3DInstall<H3D_CB_ADDPOSITIONS>(table, [](H3DHandle*, const H3DPositionBlock* b) {
        std::string r = "positions";
        for (int i = 0; i < b->count; ++i)
            r += " " + std::to_string(b->ids[i]) + ":" + std::to_string(b->x[i]) + "," + std::to_string(b->y[i]) +
                 "," + std::to_string(b->z[i]) + "@" + std::to_string(b->systems[i]);
        g_records.push_back(r);
        return true;
    });
    H3DInstall<H3D_CB_ADDELEMENTSMIXED>(table, [](H3DHandle*, const H3DElementBlock* b) {
        std::string r = "elements";
        for (int i = 0; i < b->count; ++i)
            r += " " + std::to_string(b->ids[i]) + ":" + std::to_string(b->configs[i]) + "/" +
                 std::to_string(b->nodeCounts[i]);
        for (std::int64_t i = 0; i < b->numNodeIds; ++i)
            r += " " + std::to_string(b->nodeIds[i]);
        g_records.push_back(r);
        return true;
    });
    H3DInstall<H3D_CB_SETDATASETDATA>(table, [](H3DHandle*, const H3DDataBlock* b) {
        std::string r = "data";
        for (int i = 0; i < b->count; ++i) {
            r += " " + (b->ids ? std::to_string(b->ids[i]) : std::string("-")) + ":";
            for (int j = 0; j < b->columns; ++j)
                r += std::to_string(b->first[i * b->columns + j]) + "," +
                     (b->second ? std::to_string(b->second[i * b->columns + j]) : std::string("-")) + ";";
        }
        g_records.push_back(r);
        return true;
    });
    // Traced: row "7 104 1 4 5 6 5 6" gives id 7, config 104 and four nodes 5 6 5 6; the complex
    // row "5 1.5 2.5 0.5 0.25" lists both first values, then both second values, printed in pairs
    // as 1.5,0.5 and 2.5,0.25; the plain block has neither ids nor second values, hence the
    // dashes.
    const std::vector<std::string> once = {
        "positions 5:0.000000,0.000000,0.000000@0 6:1.000000,2.500000,-3.000000@4",
        "elements 7:104/4 8:103/3 5 6 5 6 6 5 6",
        "data 5:1.500000,0.500000;2.500000,0.250000; 6:3.500000,-1.000000;4.500000,-2.000000;",
        "data -:7.000000,-;"};
    // The first pass hands over what the open checked, the second reads the file again; both must
    // give the same four records.
    for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read);
        g_records.clear();
        EXPECT_TRUE(Hyper3DReadPositions(m_handle));
        EXPECT_TRUE(Hyper3DReadElements(m_handle));
        EXPECT_TRUE(Hyper3DReadDatasetData(m_handle, 1, 1, 0, nullptr));
        EXPECT_EQ(g_records, once);
    }
    EXPECT_TRUE(g_messages.empty());

    // The file rewritten with other values: the reads fail and say why.
    std::string changed = fixture;
    // Each edit keeps the text's length, so the file's size stays as it was at the open and only
    // its values differ.
    changed.replace(changed.find("3.5 4.5"), 7, "3.5 x.5");
    changed.replace(changed.find("6 1 2.5"), 7, "6 1 y.5");
    write(changed);
    g_records.clear();
    // Neither failing read reaches its callback, and each sends one message.
    EXPECT_FALSE(Hyper3DReadDatasetData(m_handle, 1, 1, 0, nullptr));
    EXPECT_FALSE(Hyper3DReadPositions(m_handle));
    EXPECT_TRUE(g_records.empty());
    ASSERT_EQ(g_messages.size(), 2u);
    for (const std::string& m : g_messages)
        EXPECT_NE(m.find("the file changed since it was opened"), std::string::npos) << m;
}

// A block whose text is longer than what is read again at a time (a megabyte) is read again
// in whole lines, a line longer than that included, comments and all, with the same values.
TEST_F(H3DReader, LongBlocksAreReadAgainWithTheirValues)
{
    std::string rows;
    // 150000 rows make a block well past the megabyte that is read again at a time.
    const int n = 150000;
    for (int i = 1; i <= n; ++i) {
        // Row i reads as i, i%1000 with .5 appended, minus i%77, then 0.25; for i=7 that is "7 7.5
        // -7 0.25".
        rows += std::to_string(i) + " " + std::to_string(i % 1000) + ".5 -" + std::to_string(i % 77) + " 0.25";
        // Rows 40000 to 110000 share one line of about 1.6 megabytes; a comment now and then.
        const bool longLine = i >= 40000 && i < 110000;
        // Rows 40000 to 109999 end in a space, not a newline, so they run together; row 110000
        // then ends that line with its comment and newline, and elsewhere each 5000th row carries
        // such a comment.
        rows += longLine ? " " : i % 5000 == 0 ? " # row " + std::to_string(i) + "\n" : "\n";
    }
    ASSERT_NE(open(kHead + "model \"M\" id=1\nposition-pool \"P\" id=1\npositions pool=1 ids=yes count=" +
                   std::to_string(n) + "\n" + rows + "element-pool \"E\" id=2\n"),
              nullptr);
    H3DReaderFunctionTable* table = nullptr;
    ASSERT_TRUE(CreateH3DReaderFunctionTable(m_handle, &table));
    // The callback reduces the block to its count, the id sum, a weighted sum of coordinates and
    // the last row's id and x, so two reads compare as one string.
    H3DInstall<H3D_CB_ADDPOSITIONS>(table, [](H3DHandle*, const H3DPositionBlock* b) {
        double sum = 0;
        long long ids = 0;
        for (int i = 0; i < b->count; ++i) {
            ids += b->ids[i];
            sum += b->x[i] + 3.0 * b->y[i] + 7.0 * b->z[i];
        }
        g_records.push_back(std::to_string(b->count) + " " + std::to_string(ids) + " " + std::to_string(sum) + " " +
                            std::to_string(b->ids[n - 1]) + " " + std::to_string(b->x[n - 1]));
        return true;
    });
    EXPECT_TRUE(Hyper3DReadPositions(m_handle)); // the values checked at the open
    EXPECT_TRUE(Hyper3DReadPositions(m_handle)); // read again from the file
    ASSERT_EQ(g_records.size(), 2u);
    EXPECT_EQ(g_records[0], g_records[1]);
    // Only count and id sum are pinned: ids 1 to 150000 sum to 150000 × 150001 / 2 = 11250075000;
    // find(' ', 7) stops after that sum because "150000 " takes seven characters.
    EXPECT_EQ(g_records[0].substr(0, g_records[0].find(' ', 7)), "150000 11250075000");
    EXPECT_TRUE(g_messages.empty());
}

// The open reads a fixture a window at a time: a fault past the first megabyte names its
// line, and a NUL byte anywhere refuses the file.
TEST_F(H3DReader, FaultsPastTheFirstWindowNameTheirLine)
{
    std::string rows;
    const int n = 120000; // about 2.5 megabytes, one row a line
    for (int i = 1; i <= n; ++i)
        rows += std::to_string(i) + " 0.5 1.5 2.5 # node " + std::to_string(i) + "\n";
    const std::string model = kHead + "model \"M\" id=1\nposition-pool \"P\" id=1\npositions pool=1 ids=yes count=" +
                              std::to_string(n) + "\n" + rows; // rows start on line 5
    std::string badRow = model;
    badRow.replace(badRow.find("\n100000 0.5") + 1, 10, "100000 0,5");
    expectRefused({
        {badRow, ", line 100004: an x coordinate expected, found \"0,5\""},
        {model + "element-pool \"E\" id=2 colour=red\n", ", line " + std::to_string(n + 5) +
                                                              ": \"element-pool\" has no attribute colour"},
        {model + std::string("# \0\n", 4), ", line 1: the file holds a NUL byte"},
    });
    g_messages.clear();
    // The same rows with no fault open without a message.
    ASSERT_NE(open(model + "element-pool \"E\" id=2\n"), nullptr);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(H3DReader, TheDocumentedExampleOpens)
{
    // QUENDOR_SOURCE_DIR comes from the build; the example is the first fenced block starting with
    // the fixture header after the "### Example" heading.
    std::ifstream in(std::string(QUENDOR_SOURCE_DIR) + "/platform/h3d/README.md");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t start = text.find("```\nQUENDOR-H3D-FIXTURE", text.find("### Example"));
    ASSERT_NE(start, std::string::npos);
    // Four characters skip the opening fence and its newline; the text runs up to the closing
    // fence.
    const std::size_t end = text.find("```", start + 4);
    // On failure the first library message is printed with the assertion.
    ASSERT_NE(open(text.substr(start + 4, end - start - 4)), nullptr) << (g_messages.empty() ? "" : g_messages[0]);
    int count = 0;
    H3DReaderFunctionTable* table = nullptr;
    ASSERT_TRUE(CreateH3DReaderFunctionTable(m_handle, &table));
    EXPECT_TRUE(Hyper3DReadPositions(m_handle));
    // Hyper3DCountPropShellBlocks finds none in the example, so the count stays 0.
    EXPECT_TRUE(Hyper3DCountPropShellBlocks(m_handle, &count));
    EXPECT_EQ(count, 0);
}

} // namespace

} // namespace h3d_reader_test
