/*
 * Tests the database layer against files on disk. It covers the block type name table, creating a
 * numbered database folder, and writing and reading int, float, vector and tensor data as binary
 * ".dat" or text ".txt" files. It also covers the limits and error messages of text parsing, file
 * elements stored in XML, and parsing a database from its table of contents or by scanning its
 * folder. Each fixture test first calls NewDb to set up db. Reparse fills parsed and parsedOk, and
 * LogCapture collects the log text that the tests search for expected messages.
 */
#include "QelmBlockTestSupport.h"

#include <cfloat>
#include <cmath>

namespace qelm_database_test {

// Type ids 0 to 22 round-trip through their names, and ids outside that range give
// "INVALID_BLOCK". The name lookup is case-sensitive: "nodes" is not found although "Nodes" is,
// and like the empty name it gives 999999.
TEST(QelmBlockTypeTable, NamesAndIds)
{
    EXPECT_EQ(Narrow(QelmBlockTypeName(0)), "Nodes");
    EXPECT_EQ(Narrow(QelmBlockTypeName(13)), "PerElementProperties");
    EXPECT_EQ(Narrow(QelmBlockTypeName(22)), "PrecomputedIsovolume");
    EXPECT_EQ(Narrow(QelmBlockTypeName(-1)), "INVALID_BLOCK");
    EXPECT_EQ(Narrow(QelmBlockTypeName(23)), "INVALID_BLOCK");
    for (int t = 0; t < 23; ++t)
        EXPECT_EQ(QelmBlockTypeFromName(QelmBlockTypeName(t)), t);
    EXPECT_EQ(QelmBlockTypeFromName(WqString("nodes")), 999999);
    EXPECT_EQ(QelmBlockTypeFromName(WqString("")), 999999);
}

TEST_F(QelmDbTest, CreateNamesFolderAndRefusesTakenId)
{
    // The second argument is the database id. The folder name pads it to three digits, so 7
    // becomes "Database007", while 1234 keeps all four digits.
    NewDb(false, 7);
    EXPECT_EQ(Narrow(db->GetFolder()), "Database007");
    EXPECT_TRUE(Exists("Database007\\Database.xml"));
    QelmDatabase big(access.get());
    EXPECT_TRUE(big.Create(WqString("B"), 1234, WqString("")));
    EXPECT_EQ(Narrow(big.GetFolder()), "Database1234");

    QelmDatabase again(access.get());
    LogCapture log;
    // Id 7 is already used by db, so this Create fails and logs the message checked below.
    EXPECT_FALSE(again.Create(WqString("C"), 7, WqString("")));
    EXPECT_NE(log.Text().find("Database with ID=7 already exists"), std::string::npos);
}

TEST_F(QelmDbTest, FloatFileBytesInBothEncodings)
{
    WqFloatArray v;
    v.Add(1.5f);
    v.Add(3e38f);
    NewDb(false);
    // Binary files hold four little-endian bytes per float: 1.5f is 0x3FC00000, stored as 00 00 C0
    // 3F. The value 3e38f is written unchanged here, and only the text form turns it into UNDEF.
    ASSERT_TRUE(db->WriteDataFloat(WqString("F"), v));
    std::string bin = Raw("Database001\\F.dat");
    ASSERT_EQ(bin.size(), 8u);
    float big = 3e38f;
    unsigned char expect[8] = {0x00, 0x00, 0xC0, 0x3F};
    std::memcpy(expect + 4, &big, 4);  // little-endian host
    EXPECT_EQ(std::memcmp(bin.data(), expect, 8), 0);

    db->SetWriteAsciiData(true);
    ASSERT_TRUE(db->WriteDataFloat(WqString("F"), v));
    // With ASCII output the same name gets the ".txt" extension and one value per line.
    EXPECT_EQ(Raw("Database001\\F.txt"), "1.5\nUNDEF\n");
}

TEST_F(QelmDbTest, BinaryIntAndVectorBytes)
{
    NewDb(false);
    WqIntArray ints;
    ints.Add(1);
    ints.Add(-2);
    // Ints are stored as four little-endian bytes in two's complement, so -2 becomes FE FF FF FF.
    ASSERT_TRUE(db->WriteDataInt(WqString("Elements\\Elements0001-0001"), ints, 1));
    EXPECT_EQ(Raw("Database001\\Elements\\Elements0001-0001.dat"), std::string("\x01\0\0\0\xFE\xFF\xFF\xFF", 8));
    WqVectorFloatArray vec;
    vec.Add(WqVectorFloat(1, 2, 3));
    ASSERT_TRUE(db->WriteDataVector(WqString("V"), vec));
    // A vector is stored as x, y, z floats: 1.0f, 2.0f and 3.0f are 0x3F800000, 0x40000000 and
    // 0x40400000.
    EXPECT_EQ(Raw("Database001\\V.dat"), std::string("\0\0\x80\x3F\0\0\0\x40\0\0\x40\x40", 12));
    WqFloatArray tensor;
    for (int i = 0; i < 6; ++i)
        tensor.Add(i == 5 ? -1.0f : 0.0f);
    // A tensor takes six floats, 24 bytes. The last one is -1.0f, 0xBF800000.
    ASSERT_TRUE(db->WriteDataTensor(WqString("T"), tensor));
    const std::string t = Raw("Database001\\T.dat");
    ASSERT_EQ(t.size(), 24u);
    EXPECT_EQ(t.substr(20), std::string("\0\0\x80\xBF", 4));
}

TEST_F(QelmDbTest, UndefThresholdAndReadBackValues)
{
    NewDb(true);
    WqFloatArray v;
    const float limit = 2.99e38f;
    v.Add(limit);
    // 2.99e38 itself is still written as a number, but the next float above it is already UNDEF.
    // Text uses six significant digits, so 1234567 becomes 1.23457e+06.
    v.Add(std::nextafter(limit, FLT_MAX));
    v.Add(1234567.0f);
    v.Add(-0.1f);
    ASSERT_TRUE(db->WriteDataFloat(WqString("T"), v));
    EXPECT_EQ(Raw("Database001\\T.txt"), "2.99e+38\nUNDEF\n1.23457e+06\n-0.1\n");
    WqFloatArray back;
    ASSERT_TRUE(db->ReadDataFloat(WqString("T.txt"), &back, 4));
    // An UNDEF float line reads back as FLT_MAX.
    EXPECT_EQ(back[1], FLT_MAX);

    WqVectorFloatArray vec;
    vec.Add(WqVectorFloat(1, 2, 3e38f));
    vec.Add(WqVectorFloat(0.5f, -2, 1e-3f));
    ASSERT_TRUE(db->WriteDataVector(WqString("V"), vec));
    // One component above the limit (z = 3e38) turns the whole vector line into UNDEF.
    EXPECT_EQ(Raw("Database001\\V.txt"), "UNDEF\n0.5 -2 0.001\n");
    WqVectorFloatArray vback;
    ASSERT_TRUE(db->ReadDataVector(WqString("V.txt"), &vback, 2));
    // Unlike floats, an UNDEF vector reads back with all three components infinite.
    EXPECT_TRUE(std::isinf(vback[0].x) && std::isinf(vback[0].y) && std::isinf(vback[0].z));
    EXPECT_EQ(vback[1], WqVectorFloat(0.5f, -2, 1e-3f));

    WqFloatArray t;
    for (int i = 0; i < 12; ++i)
        t.Add(i == 9 ? 3.2e38f : i * 0.5f);
    ASSERT_TRUE(db->WriteDataTensor(WqString("S"), t));
    // Six tensor components go on one line. Element 9 lies in the second tensor, so that whole
    // line is UNDEF.
    EXPECT_EQ(Raw("Database001\\S.txt"), "0 0.5 1 1.5 2 2.5\nUNDEF\n");
    WqFloatArray tback;
    // The count is in tensors: 2 tensors give 12 floats.
    ASSERT_TRUE(db->ReadDataTensor(WqString("S.txt"), &tback, 2));
    ASSERT_EQ(tback.GetCount(), 12);
    EXPECT_EQ(tback[2], 1.0f);
    // Index 6 is the first component of the UNDEF tensor, and it reads back as FLT_MAX.
    EXPECT_EQ(tback[6], FLT_MAX);
}

TEST_F(QelmDbTest, IntegerLinesAndPerLineLimit)
{
    NewDb(true);
    WqIntArray v;
    for (int i = 0; i < 45; ++i)
        v.Add(i - 3);
    // With 20 per line, 45 values give two full lines, each with a trailing blank. The remaining 5
    // values are then written one per line, not as a partial line.
    ASSERT_TRUE(db->WriteDataInt(WqString("I"), v, 20));
    std::string expect;
    for (int line = 0; line < 2; ++line) {
        for (int k = 0; k < 20; ++k)
            expect += std::to_string(line * 20 + k - 3) + " ";
        expect += "\n";
    }
    for (int i = 40; i < 45; ++i)
        expect += std::to_string(i - 3) + "\n";
    EXPECT_EQ(Raw("Database001\\I.txt"), expect);
    WqIntArray back;
    ASSERT_TRUE(db->ReadDataInt(WqString("I.txt"), &back, 45));
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(back[i], i - 3);

    LogCapture log;
    // More than 20 per line is refused before any file is created.
    EXPECT_FALSE(db->WriteDataInt(WqString("J"), v, 21));
    EXPECT_NE(log.Text().find("Max number of items per line is 20, 21 were requested"), std::string::npos);
    EXPECT_FALSE(Exists("Database001\\J.txt"));
}

TEST_F(QelmDbTest, TextReadingIsChosenByExtensionOnly)
{
    NewDb(false);
    // The extension is matched without regard to case, and only ".txt" selects text parsing.
    Put("Database001\\a.TXT", "1\n2\n");
    Put("Database001\\b.tXt", "3 4\n");
    Put("Database001\\c.dat", "5\n6\n");  // 4 bytes of text read as one binary int
    WqIntArray v;
    ASSERT_TRUE(db->ReadDataInt(WqString("a.TXT"), &v, 2));
    EXPECT_EQ(v[1], 2);
    ASSERT_TRUE(db->ReadDataInt(WqString("b.tXt"), &v, 2));
    EXPECT_EQ(v[0], 3);
    ASSERT_TRUE(db->ReadDataInt(WqString("c.dat"), &v, 1));
    // The text "5\n6\n" is the bytes 35 0A 36 0A, which read as a little-endian int give
    // 0x0A360A35.
    EXPECT_EQ(v[0], 0x0A360A35);
}

TEST_F(QelmDbTest, TextParsingIsBoundedAndChecked)
{
    NewDb(false);
    struct Case {
        const char* text;
        int expected;
        bool ok;
        const char* message;
    } cases[] = {
        {"1\n2", 2, true, nullptr},                 // last line without line feed
        {"7 8 9\n", 3, true, nullptr},              // several values on a line
        {"  -4\r\n+5\n", 2, true, nullptr},         // blanks, carriage return, signs
        {"1\n\n2\n", 2, false, "Could not read integer values '' from file"},
        {"x\n", 1, false, "Could not read integer values 'x' from file 'Database001\\i.txt'"},
        {"99999999999\n", 1, false, "Could not read integer values"},
        {"1\n2\n", 3, false, "Number of specified items (3) does not match number of items (2) in 'Database001\\i.txt'"},
        {"", 0, true, nullptr},                     // an empty array written as text
        {"", 1, false, "Number of specified items (1) does not match number of items (0)"},
    };
    // expected is the count passed to the reader and ok is its return value. An empty line inside
    // the data, a non-number and an overflowing number each fail. A count that differs from the
    // items found fails with both counts in the message. An empty file matches a count of 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Put("Database001\\i.txt", c.text);
        WqIntArray v;
        LogCapture log;
        EXPECT_EQ(db->ReadDataInt(WqString("i.txt"), &v, c.expected), c.ok);
        if (c.message) {
            EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        }
    }
    // A long line: the first twenty values are taken, the rest of the line is ignored.
    std::string line;
    for (int i = 0; i < 30; ++i)
        line += std::to_string(100000 + i) + "   ";
    Put("Database001\\i.txt", line + "\n");
    WqIntArray v;
    // The line holds 30 values but only the first twenty are taken, so a count of 20 matches and
    // v[19] is 100000 + 19.
    ASSERT_TRUE(db->ReadDataInt(WqString("i.txt"), &v, 20));
    EXPECT_EQ(v[19], 100019);

    // Float lines: the preview shows the next 15 bytes of the data.
    Put("Database001\\f.txt", "1.5\nabc\n2.5\n3.5\n");
    WqFloatArray f;
    LogCapture log;
    EXPECT_FALSE(db->ReadDataFloat(WqString("f.txt"), &f, 4));
    // The message quotes the text from the failing token onward and ends with " ...".
    EXPECT_NE(log.Text().find("Could not read one float value in file 'Database001\\f.txt' (text: abc\n2.5\n3.5\n ...)"),
              std::string::npos)
        << log.Text();

    // A hostile count reserves no more than the text can hold and still fails cleanly.
    Put("Database001\\g.txt", "1\n");
    EXPECT_FALSE(db->ReadDataFloat(WqString("g.txt"), &f, 2000000000));
    EXPECT_FALSE(db->ReadDataTensor(WqString("g.txt"), &f, 2000000000));
}

TEST_F(QelmDbTest, CountMismatchAfterReading)
{
    NewDb(false);
    WqFloatArray nine;
    for (int i = 0; i < 9; ++i)
        nine.Add(static_cast<float>(i));
    ASSERT_TRUE(db->WriteDataFloat(WqString("N"), nine));
    WqFloatArray back;
    LogCapture log;
    // The nine values read stay in back, so the array is filled even when the call returns false.
    EXPECT_FALSE(db->ReadDataFloat(WqString("N.dat"), &back, 10));
    EXPECT_EQ(back.GetCount(), 9);
    EXPECT_NE(log.Text().find("Number of specified items (10) does not match number of items (9) in 'Database001\\N.dat'"),
              std::string::npos);
}

TEST_F(QelmDbTest, FileElements)
{
    NewDb(true);
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = doc->createRootElement("R");
    // Names are given without an extension. With ASCII output, reading back adds ".txt" to both
    // the data file name and the ids file name.
    ASSERT_TRUE(db->AddFileElement(root, WqString("Nodes\\Nodes0001"), 3, WqString("Nodes\\Nodes0001-IDs")));
    ASSERT_TRUE(db->AddFileElementNoIDs(root, WqString("Directions"), WqString("X"), 2));
    // A null parent element is refused.
    EXPECT_FALSE(db->AddFileElement(nullptr, WqString("x"), 1, WqString("")));
    WqString name, ids;
    int n = 0;
    ASSERT_TRUE(db->ReadFileElement(root, &name, &n, &ids));
    EXPECT_EQ(Narrow(name), "Nodes\\Nodes0001.txt");
    EXPECT_EQ(Narrow(ids), "Nodes\\Nodes0001-IDs.txt");
    EXPECT_EQ(n, 3);
    ASSERT_TRUE(db->ReadFileElementNoIDs(root, WqString("Directions"), &name, &n));
    EXPECT_EQ(Narrow(name), "X.txt");
    EXPECT_EQ(n, 2);
    // An element name that was never added makes the read fail.
    EXPECT_FALSE(db->ReadFileElementNoIDs(root, WqString("Eccentricities"), &name, &n));
}

TEST_F(QelmDbTest, ParseWithTableOfContentsAndLookups)
{
    NewDb(false);
    // The state-info ids are written out of order, and the parsed blocks come back sorted by id.
    // So GetStateInfoBlock gives id 3, and id 20 is at index 2.
    for (int id : {8, 3, 20}) {
        QelmStateInfoBlock* b = new QelmStateInfoBlock(db.get(), id);
        BlockRef<QelmStateInfoBlock> hold(b);
        ASSERT_TRUE(b->WriteBlock());
    }
    for (int id = 1; id <= 10; ++id) {
        BlockRef<QelmResultBlock> r(new QelmResultBlock(db.get(), id));
        r->SetResultID(WqResultID(100 + id, -1));
        ASSERT_TRUE(r->WriteBlock());
    }
    {
        // Written twice: the table lists it twice, parsing keeps one.
        BlockRef<QelmResultBlock> r(new QelmResultBlock(db.get(), 5));
        r->SetResultID(WqResultID(555, -1));
        // The second write of result block 5 holds result 555, and the lookup below shows this
        // later content being the one kept.
        ASSERT_TRUE(r->WriteBlock());
    }
    ASSERT_TRUE(db->WriteTOC());
    Reparse();
    ASSERT_TRUE(parsedOk);
    // The id comes from DatabaseID in the table of contents, which must match the folder's id 1.
    EXPECT_EQ(parsed->GetID(), 1);
    EXPECT_EQ(parsed->GetNumBlocks(QELM_BLOCK_STATE_INFO), 3);
    EXPECT_EQ(parsed->GetStateInfoBlock()->GetID(), 3);
    EXPECT_EQ(parsed->FindBlockIndex(QELM_BLOCK_STATE_INFO, 20), 2);
    EXPECT_EQ(parsed->FindBlockIndex(QELM_BLOCK_STATE_INFO, 9), -1);
    // Results 1 to 10 are sorted with block 5 kept once, so id 5 is at index 4 and the count is
    // 10.
    EXPECT_EQ(parsed->FindBlockIndex(QELM_BLOCK_RESULTS, 5), 4);
    EXPECT_EQ(parsed->FindBlockIndex(QELM_BLOCK_RESULTS, -1), -1);
    EXPECT_EQ(parsed->GetNumBlocks(QELM_BLOCK_RESULTS), 10);
    auto* r5 = static_cast<QelmResultBlock*>(parsed->GetBlockByID(QELM_BLOCK_RESULTS, 5));
    ASSERT_NE(r5, nullptr);
    EXPECT_EQ(r5->GetResultID().resultId, 555);  // meta data read while parsing
    // GetBlock takes an index rather than an id, so index 10 is past the last of the ten blocks.
    EXPECT_EQ(parsed->GetBlock(QELM_BLOCK_RESULTS, 10), nullptr);
    EXPECT_EQ(parsed->GetGeometryBlock(), nullptr);
}

TEST_F(QelmDbTest, ParseRefusesBadTables)
{
    NewDb(false);
    struct Case {
        const char* toc;
        const char* message;
    } cases[] = {
        {"<DatabaseTOC DatabaseID=\"2\"/>", "Illegal database ID in TOC file."},
        {"<TOC DatabaseID=\"1\"/>", "Illegal root element in database TOC file."},
        {"<DatabaseTOC DatabaseID=\"1\"><Nodes ID=\"1\"/></DatabaseTOC>", "No filename specified for block."},
        {"<DatabaseTOC DatabaseID=\"1\"><Nodes ID=\"-2\" File=\"x\"/></DatabaseTOC>", "Invalid ID -2 specified for block"},
        {"<DatabaseTOC DatabaseID=\"1\"><Node ID=\"1\" File=\"x\"/></DatabaseTOC>", "Invalid block type 'Node' specified"},
        {"<DatabaseTOC DatabaseID=\"1\"><User ID=\"1\" File=\"x\"/></DatabaseTOC>", "Error create block (type 'User', ID 1)"},
        {"<DatabaseTOC DatabaseID=\"1\"><Set ID=\"1\" File=\"missing.xml\"/></DatabaseTOC>", "Error reading block meta data."},
    };
    // Each case replaces the table of contents and parses again. The DatabaseID must match 1 and
    // the root must be DatabaseTOC. Each entry needs a File attribute and an ID that is not
    // negative. An unknown type name fails, "User" is a known name whose block is not created, and
    // an entry naming a missing file fails on its meta data.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toc);
        Put("Database001\\Database-TOC.xml", c.toc);
        LogCapture log;
        Reparse();
        EXPECT_FALSE(parsedOk);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
    }
}

TEST_F(QelmDbTest, ParseWithoutTableScansTheFolder)
{
    NewDb(false);
    {
        BlockRef<QelmNodeBlock> n(new QelmNodeBlock(db.get(), 2));
        ASSERT_TRUE(n->WriteBlock());
        // Ids are written as 2 then 1, and the scan below sorts them, so index 0 has id 1.
        BlockRef<QelmNodeBlock> m(new QelmNodeBlock(db.get(), 1));
        ASSERT_TRUE(m->WriteBlock());
    }
    Put("Database001\\Other\\Foreign.xml", "<Something ID=\"1\"/>");
    Put("Database001\\notes.txt", "hello");
    // no Database-TOC.xml written
    Reparse();
    ASSERT_TRUE(parsedOk);
    EXPECT_EQ(parsed->GetNumBlocks(QELM_BLOCK_NODES), 2);
    EXPECT_EQ(parsed->GetBlock(QELM_BLOCK_NODES, 0)->GetID(), 1);
    // Block files are named after their type with the id padded to four digits.
    EXPECT_EQ(Narrow(parsed->GetBlock(QELM_BLOCK_NODES, 1)->GetFileName()), "Nodes\\Nodes0002.xml");
    int children = 0;
    // Scanning rebuilds a table in memory. Only the two node blocks appear in it, not Foreign.xml
    // or notes.txt.
    for (const gzn::XmlElement* e = parsed->GetTOC()->getRootElement()->firstChildElement(); e; e = e->nextSiblingElement())
        ++children;
    EXPECT_EQ(children, 2);
}

} // namespace qelm_database_test
