// Files written through the writer API: a complete file read back by Python's zip and XML
// readers and by our own container and block readers, and the life of a file with its
// databases and cases (failed closes, refusals, files released or closed early).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "MorCore/values/PropertySet.h"
#include "MorQelm/tests/WriterTestSupport.h"
#include "MorQelm/writer/QelmWriter.h"
#include "MorUnstructGrid/StrConvert.h"

namespace writer_file_test {

namespace fs = std::filesystem;
using namespace mor::qelm;
using namespace writertest;

namespace {

bool have(const char* command)
{
    // Runs "command -v" through the shell with its output discarded; a zero status means the
    // command was found, and tests use this to skip when python3 or 7z is absent.
    return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

// The lines a command prints (standard error included) and its exit status.
std::vector<std::string> run(const std::string& command, int* status = nullptr)
{
    std::vector<std::string> lines;
    // Standard error is merged into the lines so the caller sees any error text; when popen fails,
    // a single "FAIL popen" line stands in for the output.
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return {"FAIL popen"};
    std::string line;
    // Reads byte by byte and splits on newline characters, so each vector element is one line
    // without its newline.
    for (int c = std::fgetc(p); c != EOF; c = std::fgetc(p)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    // A last line without a trailing newline is still kept.
    if (!line.empty())
        lines.push_back(line);
    // pclose gives the wait status of the shell, which callers only compare against zero.
    const int rc = pclose(p);
    if (status)
        *status = rc;
    return lines;
}

// The independent reader's lines for a file, or a line starting with FAIL.
std::vector<std::string> dump(const std::string& file)
{
    int status = 0;
    // Runs the Python reader script from the source tree on the file, with both paths in single
    // quotes.
    std::vector<std::string> lines =
        run(std::string("python3 '") + QUENDOR_SOURCE_DIR + "/LibUnstructQelm/tests/qelm_dump.py' '" + file + "'", &status);
    // A nonzero exit adds a line starting with FAIL, which the tests' loop over lines already
    // treats as a failure.
    if (status != 0)
        lines.push_back("FAIL exit code");
    return lines;
}

bool has(const std::vector<std::string>& lines, const std::string& line)
{
    // Matches whole lines only, so an expected line must equal a reader line exactly.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string joined(const std::vector<std::string>& lines)
{
    // Each line is followed by a newline; the result is printed as the failure message so the
    // whole reader output is visible.
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

WqString wq(const std::string& s)
{
    return WqString(s.c_str());
}

mor::PropertySetCollection* cameraProperties(const char* projection)
{
    // Returns a raw pointer that callers wrap in a PtrRef; the one set is named "camera" and holds
    // projection_type.
    auto* collection = new mor::PropertySetCollection();
    mor::PtrRef<mor::PropertySet> camera(new mor::PropertySet("camera"));
    camera->setValue("projection_type", mor::Variant(mor::Str(projection)));
    collection->addPropertySet(camera.get());
    return collection;
}

class WriterFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Components are started only once per process; later calls only set failed checks to
        // continue.
        startComponents();
        // Each test gets its own folder named after the test, so tests do not see each other's
        // files.
        dir = fs::path(QUENDOR_BINARY_DIR) / "MorQelm" /
              (std::string("writer-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an earlier run are removed so folder() lists only files made by this test.
        fs::remove_all(dir);
        fs::create_directories(dir);
        out = (dir / "out.qelm").string();
    }

    // Everything in the output folder.
    std::vector<std::string> folder() const
    {
        // Names are sorted so they can be compared with a fixed vector whatever order the
        // directory gives them in.
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A plate of two quads and a triangle on six nodes (node ids 11 to 16, element ids 101 to
    // 103), an element set, two time states in a group, a node temperature and an element
    // vector in each state, written into the database.
    void writePlate(Database& database, bool withStateInfo = true, bool withGeometry = true)
    {
        // Node ids run from 11 to 16 and every node has z 0.5, which is why the reader line shows
        // "0,0,0.5" first.
        mor::PtrRef<NodeBlock> nodes(new NodeBlock(1, true));
        ASSERT_TRUE(nodes->reserveNodes(6));
        const float xy[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(nodes->addNode(xy[i][0], xy[i][1], 0.5f, 11 + i));
        ASSERT_TRUE(database.writeBlock(nodes.get()));

        mor::PtrRef<ElementBlock> elements(new ElementBlock(1, true, true));
        elements->setNodeBlockId(1);
        // The connectivity is the three elements in order: quad 101 is 11,12,15,14, triangle 102
        // is 12,13,16 and quad 103 is 12,13,16,15; the reader groups them by type, so its quad
        // group shows idx 0,2.
        ASSERT_TRUE(elements->addElements({ElementBlock::QUADS, ElementBlock::TRIANGLES, ElementBlock::QUADS},
                                          {11, 12, 15, 14, 12, 13, 16, 12, 13, 16, 15}, {101, 102, 103}));
        ASSERT_TRUE(database.writeBlock(elements.get()));

        // Leaving out the geometry block lets the close test check its refusal; part id 7 here
        // matches the part named in the info block below.
        if (withGeometry) {
            mor::PtrRef<GeometryBlock> geometry(new GeometryBlock(1));
            ASSERT_TRUE(geometry->addElementBlock(0, 1, 7));
            ASSERT_TRUE(database.writeBlock(geometry.get()));
        }
        mor::PtrRef<GeometryInfoBlock> info(new GeometryInfoBlock(1));
        info->addPartInfo(0, 7, "Plate");
        ASSERT_TRUE(database.writeBlock(info.get()));

        // Set 3 lists elements 101 and 103 of element block 1, giving the reader line
        // "Elements:1:101,103".
        mor::PtrRef<SetBlock> set(new SetBlock(1, true));
        set->setSetId(3);
        set->setName("Edge");
        set->addItem(101, 1);
        set->addItem(103, 1);
        ASSERT_TRUE(database.writeBlock(set.get()));

        mor::PtrRef<StateInfoBlock> states(new StateInfoBlock());
        mor::PtrRef<ResultBlock> temperature(new ResultBlock(1, ResultBlock::SCALAR, ResultBlock::NODE_MAPPING));
        temperature->setName("Temperature");
        temperature->setResultId(1);
        mor::PtrRef<ResultBlock> flux(new ResultBlock(2, ResultBlock::VECTOR, ResultBlock::ELEMENT_MAPPING));
        flux->setResultId(2);
        // Values block ids go 1 and 2 for state 1 and 3 and 4 for state 2, so block 3 holds the
        // state 2 temperatures and block 4 the state 2 vectors.
        int valuesId = 0;
        for (int state = 1; state <= 2; ++state) {
            ASSERT_TRUE(states->addStateInfo(state, "", 0.5f * state, StateInfoBlock::TIME));
            mor::PtrRef<ResultValuesBlock> t(new ResultValuesBlock(++valuesId, ResultValuesBlock::DIM_SCALAR, false));
            ASSERT_TRUE(t->setMapToBlockId(1, Block::NODES));
            std::vector<float> values;
            for (int i = 0; i < 6; ++i)
                values.push_back(static_cast<float>(10 * state + i));
            ASSERT_TRUE(t->setResultValues(values, {}));
            ASSERT_TRUE(database.writeBlock(t.get()));
            ASSERT_TRUE(temperature->addResultValuesBlock(valuesId, state));
            mor::PtrRef<ResultValuesBlock> f(new ResultValuesBlock(++valuesId, ResultValuesBlock::DIM_VECTOR, true));
            ASSERT_TRUE(f->setMapToBlockId(1, Block::ELEMENTS));
            // Two vectors for elements 101 and 103: (state,0,0) and (0,2*state,0); for state 2
            // this is 2,0,0,0,4,0.
            ASSERT_TRUE(f->setResultValues({1.0f * state, 0, 0, 0, 2.0f * state, 0}, {101, 103}));
            ASSERT_TRUE(database.writeBlock(f.get()));
            ASSERT_TRUE(flux->addResultValuesBlock(valuesId, state));
        }
        // Group 10 collects states 1 and 2 and is listed by the reader as its own state entry.
        ASSERT_TRUE(states->addGroupInfo(10, "Transient", {1, 2}));
        // Without the state info block the database cannot be closed; the group is still added but
        // never written.
        if (withStateInfo) {
            ASSERT_TRUE(database.writeBlock(states.get()));
        }
        // The result blocks are written after the state info block, which is why the table of
        // contents ends with StateInfo, Results, Results.
        ASSERT_TRUE(database.writeBlock(temperature.get()));
        ASSERT_TRUE(database.writeBlock(flux.get()));
    }

    // A file with one database, one case with properties, a description and a snapshot.
    void writeComplete(File& file, const FileSettings& settings)
    {
        ASSERT_TRUE(file.create(out.c_str(), settings));
        // Database id 1 and case id 1 for database 1, giving the entries Database001 and Case1.
        mor::PtrRef<Database> database(new Database(&file, "Plate model", 1));
        mor::PtrRef<Case> aCase(new Case(&file, "Case", 1, 1));
        mor::PtrRef<mor::PropertySetCollection> properties(cameraProperties("ortho"));
        EXPECT_TRUE(aCase->setProperties(properties.get()));
        EXPECT_TRUE(aCase->setDescription(L"<p>Plate \u00e9</p>"));
        std::vector<unsigned char> rgba;
        // 8 x 4 pixels of 4 bytes each make 128 bytes, exactly what setSnapshot requires.
        for (int i = 0; i < 8 * 4; ++i)
            rgba.insert(rgba.end(), {200, 30, 40, 255});
        EXPECT_TRUE(aCase->setSnapshot(8, 4, rgba));
        writePlate(*database);
    }

    fs::path dir;
    std::string out;
};

} // namespace

TEST(WriterFileStartup, CreateNeedsTheStartedComponent)
{
    // Started components persist for the process, so this test can only run before any fixture
    // test has started them.
    if (mor::QelmComponent::isInitialized())
        GTEST_SKIP() << "the output-format component was started by an earlier test of this process";
    // Failed checks must report and continue so create can log its check and return false instead
    // of stopping the process.
    gzn::setFailedAssertAction(gzn::CONTINUE);
    mor::PtrRef<File> file(new File());
    const std::string log = captured([&] { EXPECT_FALSE(file->create("never.qelm", FileSettings())); });
    EXPECT_EQ(countOf(log, "Qelm Component has not been properly initialized."), 2) << log;  // check and error line
    EXPECT_EQ(file->access(), nullptr);
    // The name is relative, so this checks that nothing appeared in the working directory.
    EXPECT_FALSE(fs::exists("never.qelm"));
}

TEST_F(WriterFile, CompleteFileReadsBackIndependently)
{
    if (!have("python3"))
        GTEST_SKIP() << "python3 is not installed";
    FileSettings settings;
    settings.vendorName = "Quendor";
    settings.applicationName = "Writer test";
    // A signature is requested here so the reader can report "digital yes".
    settings.createDigitalSignature = true;
    {
        mor::PtrRef<File> file(new File());
        writeComplete(*file, settings);
        for (const std::string& name : folder())
            EXPECT_NE(name, "out.qelm");  // only under a temporary name so far
        EXPECT_FALSE(fs::exists(out));
        ASSERT_TRUE(file->close());
        // After a successful close the file no longer holds a container.
        EXPECT_EQ(file->access(), nullptr);
    }
    // The close leaves only the final file: the temporary name is gone.
    EXPECT_EQ(folder(), std::vector<std::string>{"out.qelm"});

    const std::vector<std::string> lines = dump(out);
    const std::string all = joined(lines);
    // Any reader line starting with FAIL, including a failed exit code, fails the test.
    for (const std::string& l : lines)
        EXPECT_NE(l.compare(0, 4, "FAIL"), 0) << all;
    EXPECT_TRUE(has(lines, "tarvo yes")) << all;
    EXPECT_TRUE(has(lines, "digital yes")) << all;
    EXPECT_TRUE(has(lines, "case 1 Case 1 Case1 true")) << all;
    for (const char* entry : {"entry Case1/Case.xml", "entry Case1/QelmProperties.xml", "entry Case1/Description.html",
                              "entry Case1/Snapshot.jpeg", "entry Database001/Database.xml",
                              "entry Database001/Database-TOC.xml"})
        EXPECT_TRUE(has(lines, entry)) << entry << "\n" << all;
    EXPECT_TRUE(has(lines, "nodes 1 6 true 0,0,0.5 1,0,0.5 2,0,0.5 0,1,0.5 1,1,0.5 2,1,0.5")) << all;
    EXPECT_TRUE(has(lines, "ids Nodes 1 11,12,13,14,15,16")) << all;
    EXPECT_TRUE(has(lines, "elements 1 1 true")) << all;
    EXPECT_TRUE(has(lines, "group 1 Quad 2 conn=11,12,15,14,12,13,16,15 idx=0,2 ids=101,103")) << all;
    EXPECT_TRUE(has(lines, "group 1 Triangle 1 conn=12,13,16 idx=1 ids=102")) << all;
    EXPECT_TRUE(has(lines, "geometry 1 0 None Elements:1:7")) << all;
    EXPECT_TRUE(has(lines, "geominfo 0 7:Plate:false")) << all;
    EXPECT_TRUE(has(lines, "set 1 3 Edge true 2 Elements:1:101,103")) << all;
    // State times are 0.5 times the state number, so 0.5 for state 1 and 1 for state 2.
    EXPECT_TRUE(has(lines, "state 1 State 1 0.5 Time 10 false")) << all;
    EXPECT_TRUE(has(lines, "state 2 State 2 1 Time 10 false")) << all;
    EXPECT_TRUE(has(lines, "state 10 Transient Undefined Other -1 true")) << all;
    EXPECT_TRUE(has(lines, "result 1 Temperature Scalar Node 1 -1 -1")) << all;
    // The vector result was given no name, so the expected line carries the name the written file
    // holds for it.
    EXPECT_TRUE(has(lines, "result 2 Vector result 2 Vector Element 2 -1 -1")) << all;
    // Each line gives result id, state id and values block id: temperature at state 1 uses block 1
    // and the vector result at state 2 uses block 4.
    EXPECT_TRUE(has(lines, "resultstate 1 1 1")) << all;
    EXPECT_TRUE(has(lines, "resultstate 2 2 4")) << all;
    EXPECT_TRUE(has(lines, "values 3 1 1 6 20,21,22,23,24,25")) << all;
    EXPECT_TRUE(has(lines, "values 4 1 3 2 2,0,0,0,4,0")) << all;
    EXPECT_TRUE(has(lines, "ids ResultValues 4 101,103")) << all;
    // Blocks are listed in the table of contents in the order they were written.
    std::vector<std::string> toc;
    for (const std::string& l : lines)
        if (l.compare(0, 4, "toc ") == 0)
            toc.push_back(l.substr(4, l.find(' ', 4) - 4));
    // Twelve blocks: five model blocks, four values blocks, the state info and two results, in
    // write order.
    EXPECT_EQ(toc, (std::vector<std::string>{"Nodes", "Elements", "Geometry", "GeometryInfo", "Set", "ResultValues",
                                             "ResultValues", "ResultValues", "ResultValues", "StateInfo", "Results",
                                             "Results"}))
        << all;
}

TEST_F(WriterFile, CompleteFileReadsBackThroughOurReaders)
{
    FileSettings settings;
    settings.binaryDataFiles = false;  // text data files read back just the same
    settings.password = "Geheim 42";
    settings.vendorName = "Quendor";
    settings.applicationName = "Writer test";
    {
        mor::PtrRef<File> file(new File());
        writeComplete(*file, settings);
        ASSERT_TRUE(file->close());
    }
    // 7z is optional; with it the archive must test clean with the right password and fail with a
    // wrong one.
    if (have("7z")) {
        int status = 0;
        run("7z t '-pGeheim 42' '" + out + "'", &status);
        EXPECT_EQ(status, 0);
        run("7z t -pwrong '" + out + "'", &status);
        EXPECT_NE(status, 0);
    }

    QelmAccess access;
    ASSERT_TRUE(access.Open(wq(out), WQZIP_ACCESS_READONLY));
    // The password is set after Open and before any data is read.
    ASSERT_TRUE(access.SetPassword(WqString(L"Geheim 42")));
    QelmInfoCase info;
    ASSERT_TRUE(access.GetCase(0, &info));
    EXPECT_EQ(info.id, 1);
    EXPECT_EQ(info.databaseId, 1);
    EXPECT_TRUE(info.fullDatabase);
    WqString digital;
    ASSERT_TRUE(access.GetDigitalSignature(&digital));
    EXPECT_TRUE(digital.IsBlank());  // not asked for
    gzn::ref<gzn::XmlDocument> main = gzn::XmlDocument::create();
    ASSERT_TRUE(access.ReadAndValidateMainDocumentFile(main.p()));
    const gzn::XmlElement* application = QelmAccess::GetFileInfoElement(main.p(), WqString(L"ExportApplication"));
    const gzn::XmlElement* vendor = QelmAccess::GetFileInfoElement(main.p(), WqString(L"VendorName"));
    ASSERT_TRUE(application && vendor);
    EXPECT_EQ(application->valueText(), gzn::String("Writer test"));
    EXPECT_EQ(vendor->valueText(), gzn::String("Quendor"));

    QelmZipRawData description;
    ASSERT_TRUE(access.ReadDataRaw(WqString(L"Case1\\Description.html"), &description));
    // "<p>Plate " is 9 bytes, the e with accent 2 in UTF-8 and "</p>" 4, so 15 bytes, followed by
    // one stored NUL byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(description.data), description.size),
              std::string("<p>Plate \xc3\xa9</p>", 15) + std::string(1, '\0'));
    WqRGBImage snapshot;
    ASSERT_TRUE(access.ReadImage(WqString(L"Case1\\Snapshot.jpeg"), &snapshot));
    ASSERT_EQ(snapshot.GetWidth(), 8);
    ASSERT_EQ(snapshot.GetHeight(), 4);
    // A tolerance of 8 allows for the image compression changing pixel values.
    EXPECT_NEAR(snapshot.GetData()[0], 200, 8);
    EXPECT_NEAR(snapshot.GetData()[1], 30, 8);
    EXPECT_NEAR(snapshot.GetData()[2], 40, 8);
    gzn::ref<gzn::XmlDocument> properties = gzn::XmlDocument::create();
    ASSERT_TRUE(access.ReadXmlFile(WqString(L"Case1\\QelmProperties.xml"), properties.p()));
    ASSERT_NE(properties->getRootElement("QelmProperties"), nullptr);

    QelmDatabase database(&access);
    ASSERT_TRUE(database.Parse(WqString(L"Database001\\Database.xml"), nullptr));
    int blocks = 0;
    // Every block of every type is read, and the count must equal the 12 blocks written.
    for (int type = 0; type < QELM_NUM_BLOCK_TYPES; ++type)
        for (int i = 0; i < database.GetNumBlocks(type); ++i) {
            EXPECT_TRUE(database.GetBlock(type, i)->ReadBlock()) << "type " << type;
            ++blocks;
        }
    EXPECT_EQ(blocks, 12);
    auto* elements = static_cast<QelmElementBlock*>(database.GetBlockByID(QELM_BLOCK_ELEMENTS, 1));
    ASSERT_NE(elements, nullptr);
    EXPECT_EQ(elements->GetNumElements(), 3);
    EXPECT_EQ(elements->GetElementIndex(103), 1);
    // Values block 2 is the vector result of state 1: element 103 is its second value, with y
    // equal to 2 times 1.
    auto* values = static_cast<QelmResultValuesBlock*>(database.GetBlockByID(QELM_BLOCK_RESULT_VALUES, 2));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->GetValueIndex(103), 1);
    EXPECT_EQ((*values->GetVectorValues())[1].y, 2.0f);
    auto* set = static_cast<QelmSetBlock*>(database.GetBlockByID(QELM_BLOCK_SET, 1));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetTotalNumItems(), 2);
}

TEST_F(WriterFile, CompressionLevelIsClamped)
{
    if (!have("python3"))
        GTEST_SKIP() << "python3 is not installed";
    // -3 must act as level 0 and 12 as level 9.
    for (int level : {-3, 12}) {
        FileSettings settings;
        settings.compressionLevel = level;
        mor::PtrRef<File> file(new File());
        writeComplete(*file, settings);
        ASSERT_TRUE(file->close());
        // Level 0 stores every data entry, level 9 deflates them (unless that makes one larger).
        const std::vector<std::string> methods =
            run("python3 -c \"import sys, zipfile; print(sorted({i.compress_type for i in zipfile.ZipFile(sys.argv[1]).infolist() "
                "if i.filename.startswith('Database')}))\" '" + out + "'");
        ASSERT_EQ(methods.size(), 1u);
        if (level < 0)
            EXPECT_EQ(methods[0], "[0]");
        else
            EXPECT_TRUE(contains(methods[0], "8")) << methods[0];
    }
}

TEST_F(WriterFile, CloseNeedsStateInfoAndGeometryAndCanBeRetried)
{
    mor::PtrRef<File> file(new File());
    ASSERT_TRUE(file->create(out.c_str(), FileSettings()));
    mor::PtrRef<Database> database(new Database(file.get(), "Plate", 1));
    // The plate is written without state info and geometry so the close has two things to refuse.
    writePlate(*database, false, false);
    std::string log = captured([&] { EXPECT_FALSE(file->close()); });
    EXPECT_EQ(countOf(log, "No state info block had been written to database (database id 1)."), 1) << log;
    EXPECT_EQ(countOf(log, "Could not write database (id 1) to file."), 1) << log;
    // A failed close keeps the container, so blocks can still be added and the close tried again.
    EXPECT_NE(file->access(), nullptr);
    // Nothing is written under the final name while the close fails.
    EXPECT_FALSE(fs::exists(out));

    mor::PtrRef<StateInfoBlock> states(new StateInfoBlock());
    // One state at time 0 is enough to get past the first refusal.
    states->addStateInfo(1, "", 0, StateInfoBlock::TIME);
    ASSERT_TRUE(database->writeBlock(states.get()));
    log = captured([&] { EXPECT_FALSE(file->close()); });
    EXPECT_EQ(countOf(log, "No geometry block had been written to database (database id 1)."), 1) << log;

    mor::PtrRef<GeometryBlock> geometry(new GeometryBlock(1));
    geometry->addElementBlock(0, 1, 1);
    ASSERT_TRUE(database->writeBlock(geometry.get()));
    // With both blocks present the same close now succeeds.
    ASSERT_TRUE(file->close());
    EXPECT_TRUE(fs::exists(out));
    // A closed file closes no more, silently.
    log = captured([&] { EXPECT_FALSE(file->close()); });
    EXPECT_EQ(log, "");
}

TEST_F(WriterFile, ConstructionFailuresAreLoggedAndStopTheClose)
{
    // This file is never created, so a database or case given it sees an invalid state.
    mor::PtrRef<File> closed(new File());
    struct Row
    {
        std::function<void(File*)> make;
        std::vector<const char*> messages;
    };
    const Row rows[] = {
        {[](File*) { mor::PtrRef<Database> d(new Database(nullptr, "Db", 4)); },
         {"Given file pointer name was NULL. (Database id 4)."}},
        {[](File* f) { mor::PtrRef<Database> d(new Database(f, "", 4)); }, {"Given database name was empty. (Database id 4)."}},
        {[](File* f) { mor::PtrRef<Database> d(new Database(f, "Db", -4)); },
         {"Given database id was negative. (Database id -4)."}},
        {[&](File*) { mor::PtrRef<Database> d(new Database(closed.get(), "Db", 4)); },
         {"Given file was in invalid state. (Database id 4). File must be created or opened for append before adding a case."}},
        {[](File*) { mor::PtrRef<Case> c(new Case(nullptr, "Case", 5, 1)); }, {"Given file pointer was NULL. (case id 5)."}},
        {[](File* f) { mor::PtrRef<Case> c(new Case(f, "", 5, 1)); }, {"Given case name was empty. (case id 5)."}},
        {[](File* f) { mor::PtrRef<Case> c(new Case(f, "Case", -5, 1)); }, {"Given case id was negative. (case id -5)."}},
        {[](File* f) { mor::PtrRef<Case> c(new Case(f, "Case", 5, -1)); },
         {"Given database id was negative. (case id 5, database id -1)."}},
        {[&](File*) { mor::PtrRef<Case> c(new Case(closed.get(), "Case", 5, 1)); },
         {"Given file was in invalid state. (case id 5). File must be created or opened for append before adding a case."}},
        {[](File* f) {
             mor::PtrRef<Database> a(new Database(f, "A", 2));
             mor::PtrRef<Database> b(new Database(f, "B", 2));
         },
         {"Database with id 2 already registered.", "Could not register database instance. (Database id 2)."}},
        {[](File* f) {
             mor::PtrRef<Case> a(new Case(f, "A", 3, 1));
             mor::PtrRef<Case> b(new Case(f, "B", 3, 1));
         },
         {"Case with id 3 already registered.", "Could not register case instance. (case id 3)."}},
    };
    // Each row gets a freshly created file; the object made in the row is released at the end of
    // the lambda, and only the log is checked.
    for (const Row& row : rows) {
        mor::PtrRef<File> file(new File());
        ASSERT_TRUE(file->create(out.c_str(), FileSettings()));
        const std::string log = captured([&] { row.make(file.get()); });
        // Each expected message must appear exactly once.
        for (const char* message : row.messages)
            EXPECT_EQ(countOf(log, message), 1) << log;
    }

    // A case without document (its database id was negative) stays registered and stops the
    // close.
    mor::PtrRef<File> file(new File());
    ASSERT_TRUE(file->create(out.c_str(), FileSettings()));
    // The constructor logs the negative database id and makes no document, but still registers the
    // case.
    captured([&] { mor::PtrRef<Case> c(new Case(file.get(), "Case", 1, -1)); });
    const std::string log = captured([&] { EXPECT_FALSE(file->close()); });
    EXPECT_EQ(countOf(log, "Case document did not exist, call create() before if using delayed writing."), 1) << log;
    EXPECT_EQ(countOf(log, "Eror writing case."), 1) << log;
    EXPECT_EQ(countOf(log, "Could not write case (id 1) to file."), 1) << log;
    // The failed close keeps the container, as with any other refused close.
    EXPECT_NE(file->access(), nullptr);
}

TEST_F(WriterFile, CreateFailuresLeaveNoContainer)
{
    mor::PtrRef<File> file(new File());
    std::string log = captured([&] { EXPECT_FALSE(file->create("", FileSettings())); });
    EXPECT_EQ(countOf(log, "File name string is NULL."), 1) << log;
    // The failed assertion text is printed as well, since failed checks continue.
    EXPECT_TRUE(contains(log, "!filename.isEmpty()")) << log;
    EXPECT_EQ(file->access(), nullptr);
    // A close after a failed create returns false without logging.
    log = captured([&] { EXPECT_FALSE(file->close()); });
    EXPECT_EQ(log, "");

    // The parent folder does not exist, so the container cannot be created.
    log = captured([&] { EXPECT_FALSE(file->create((dir / "missing" / "out.qelm").string().c_str(), FileSettings())); });
    EXPECT_EQ(countOf(log, "Error creating file."), 1) << log;
    EXPECT_EQ(file->access(), nullptr);
    EXPECT_FALSE(file->close());
    // No temporary or final file was left behind.
    EXPECT_TRUE(folder().empty());
}

TEST_F(WriterFile, BlocksAndPropertiesAreCheckedBeforeTheyAreWritten)
{
    mor::PtrRef<File> file(new File());
    ASSERT_TRUE(file->create(out.c_str(), FileSettings()));
    mor::PtrRef<Database> database(new Database(file.get(), "Plate", 1));
    mor::PtrRef<Case> aCase(new Case(file.get(), "Case", 1, 1));
    // The element block has no node block id set, so the weak validity check refuses it before
    // writing.
    mor::PtrRef<ElementBlock> noTarget(new ElementBlock(9, false, false));
    std::string log = captured([&] { EXPECT_FALSE(database->writeBlock(noTarget.get())); });
    EXPECT_EQ(countOf(log, "Cannot write block, weak validity check failed. (block id 9)."), 1) << log;
    log = captured([&] { EXPECT_FALSE(database->writeBlock(nullptr)); });
    EXPECT_TRUE(contains(log, "Given block pointer was NULL.")) << log;

    // Invalid properties: one line per fault, kept and written all the same.
    mor::PtrRef<mor::PropertySetCollection> properties(cameraProperties("orthographic"));
    mor::PtrRef<mor::PropertySet> extra(new mor::PropertySet("camera"));
    extra->setValue("zoom", mor::Variant(2.0));
    properties->addPropertySet(extra.get());
    log = captured([&] { EXPECT_FALSE(aCase->setProperties(properties.get())); });
    // The collection has two faults, an unexpected projection value and an unknown property, and
    // each gives one error line.
    EXPECT_EQ(countOf(log, "ERROR: "), 2) << log;
    EXPECT_EQ(countOf(log, "Property camera::zoom does not exist."), 1) << log;
    // 2 x 2 pixels need 16 bytes, so 15 bytes are refused and no snapshot is kept.
    log = captured([&] { EXPECT_FALSE(aCase->setSnapshot(2, 2, std::vector<unsigned char>(15))); });
    EXPECT_EQ(countOf(log, "Snapshot of 2 x 2 pixels does not match its 15 bytes. (case id 1)."), 1) << log;
    writePlate(*database);
    ASSERT_TRUE(file->close());

    QelmAccess access;
    ASSERT_TRUE(access.Open(wq(out), WQZIP_ACCESS_READONLY));
    gzn::ref<gzn::XmlDocument> document = gzn::XmlDocument::create();
    ASSERT_TRUE(access.ReadXmlFile(WqString(L"Case1\\QelmProperties.xml"), document.p()));
    // The refused snapshot and the never-set description leave no entry in the case folder.
    EXPECT_FALSE(access.FileExists(WqString(L"Case1\\Snapshot.jpeg")));
    EXPECT_FALSE(access.FileExists(WqString(L"Case1\\Description.html")));
}

TEST_F(WriterFile, DatabasesAndCasesOutliveTheirFileSafely)
{
    mor::PtrRef<File> file(new File());
    ASSERT_TRUE(file->create(out.c_str(), FileSettings()));
    // The caller lets go of the database and case at once: the file keeps them until close.
    {
        mor::PtrRef<Database> database(new Database(file.get(), "Plate", 1));
        writePlate(*database);
        // Case 1 refers to database 1 and is released right away without any setter call.
        mor::PtrRef<Case> aCase(new Case(file.get(), "Case", 1, 1));
    }
    mor::PtrRef<Database> kept(new Database(file.get(), "Second", 2));
    mor::PtrRef<Case> keptCase(new Case(file.get(), "Second case", 2, 2));
    writePlate(*kept);
    // The close writes both databases and both cases, including the ones the caller already
    // released.
    ASSERT_TRUE(file->close());

    mor::PtrRef<StateInfoBlock> states(new StateInfoBlock());
    states->addStateInfo(1, "", 0, StateInfoBlock::TIME);
    // After close the kept database is refused instead of writing into a finished file.
    std::string log = captured([&] { EXPECT_FALSE(kept->writeBlock(states.get())); });
    EXPECT_EQ(countOf(log, "Cannot write block, the file of the database is no longer open. (block id 1, database id 2)."), 1)
        << log;
    log = captured([&] { EXPECT_FALSE(keptCase->setDescription("late")); });
    EXPECT_EQ(countOf(log, "The file of the case is no longer open. (case id 2)."), 1) << log;

    QelmAccess access;
    ASSERT_TRUE(access.Open(wq(out), WQZIP_ACCESS_READONLY));
    int cases = 0, databases = 0;
    ASSERT_TRUE(access.GetNumCases(&cases));
    ASSERT_TRUE(access.GetNumDatabases(&databases));
    // Both released and kept objects are in the file: two cases and two databases.
    EXPECT_EQ(cases, 2);
    EXPECT_EQ(databases, 2);
    access.Close();

    // A database of a file released without close, or created anew, is not written anywhere.
    mor::PtrRef<Database> orphan;
    {
        // This file is released without close, so its database is never written.
        mor::PtrRef<File> released(new File());
        ASSERT_TRUE(released->create((dir / "released.qelm").string().c_str(), FileSettings()));
        orphan = new Database(released.get(), "Plate", 1);
        writePlate(*orphan);
    }
    log = captured([&] { EXPECT_FALSE(orphan->writeBlock(states.get())); });
    EXPECT_TRUE(contains(log, "the file of the database is no longer open")) << log;
    // The released file left neither a final nor a temporary file in the folder.
    EXPECT_EQ(folder(), std::vector<std::string>{"out.qelm"});

    // The same File object is created again after its earlier close.
    ASSERT_TRUE(file->create((dir / "first.qelm").string().c_str(), FileSettings()));
    mor::PtrRef<Database> first(new Database(file.get(), "Plate", 1));
    // Creating anew tries to close the first file, which fails for its incomplete database.
    log = captured([&] { ASSERT_TRUE(file->create((dir / "second.qelm").string().c_str(), FileSettings())); });
    // The failed close of the first file is logged, yet the new create itself succeeds.
    EXPECT_TRUE(contains(log, "No state info block had been written to database (database id 1).")) << log;
    log = captured([&] { EXPECT_FALSE(first->writeBlock(states.get())); });
    // The database of the first file is detached from the new file.
    EXPECT_TRUE(contains(log, "the file of the database is no longer open")) << log;
    // The new file has no database of the old one: it closes empty.
    ASSERT_TRUE(file->close());
    // first.qelm is never written, and second.qelm closes with no database or case.
    EXPECT_EQ(folder(), (std::vector<std::string>{"out.qelm", "second.qelm"}));
}

} // namespace writer_file_test
