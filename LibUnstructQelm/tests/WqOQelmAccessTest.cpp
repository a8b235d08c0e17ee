/*
 * Exercises the archive container end to end, on temporary files and on an in-memory archive. It
 * covers creating a file with its main document, writing and reading each entry kind, registering
 * cases and databases, listing folders, password protection and the digests stored at close. Most
 * tests start with createFile, which opens in create mode and writes the main document before any
 * entry, then share writeEveryKind and checkEveryKind as a common set of entries. Log text is
 * checked by capturing standard output, and unzip, 7z and python3 cross-check finished archives
 * when installed. The damage tests patch bytes on disk and expect the container to close itself.
 */
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmDigestKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LibCore/xml/gznXmlNamespace.h"

namespace wq_o_qelm_access_test {

namespace fs = std::filesystem;

namespace {

// Owns a unique directory made by mkdtemp and removes it, with everything inside, when the test
// ends.
struct TempDir {
    std::string path;
    TempDir()
    {
        char t[] = "/tmp/qelm_access_XXXXXX";
        // mkdtemp replaces the X characters in place, so the template must be a writable array
        // rather than a string literal.
        path = mkdtemp(t);
    }
    ~TempDir()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    WqString file(const char* name) const { return WqString((path + "/" + name).c_str()); }
    std::string str(const char* name) const { return path + "/" + name; }
};

std::string ascii(WqString s)
{
    const char* a = s.GetAscii();
    return a ? a : "";
}

WqString W(const wchar_t* s) { return WqString(s); }

int run(const std::string& cmd)
{
    // Output and input are redirected, so tools neither print into the test log nor wait on the
    // terminal.
    const int rc = std::system((cmd + " >/dev/null 2>&1 </dev/null").c_str());
    // A run that does not exit normally, for example one killed by a signal, yields -1 and so
    // never matches a success code of 0.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// command -v exits with 0 only when the shell can find the tool, which lets tests skip checks that
// need it.
bool have(const std::string& tool) { return run("command -v " + tool) == 0; }

// Runs f with standard output captured (the console log destination writes there).
template <class F>
std::string captured(F f)
{
    // gtest holds everything written to stdout until GetCapturedStdout, which also ends the
    // capture, so the two calls must stay paired.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Builds a case document whose Folder is "Case<id>". The FullDatabase attribute is set only when a
// text is given, so tests can leave it out.
gzn::ref<gzn::XmlDocument> caseDocument(int id, const char* fullDatabase)
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = doc->createRootElement("Case", -1, gzn::String(gzn::XML_NAMESPACE_URI));
    root->setAttributeInt("ID", id);
    root->setAttributeString("Name", gzn::String("Case ") + gzn::String::number(id));
    root->setAttributeInt("DatabaseID", 1);
    root->setAttributeString("Folder", gzn::String("Case") + gzn::String::number(id));
    if (fullDatabase)
        root->setAttributeString("FullDatabase", fullDatabase);
    return doc;
}

// Builds a database document whose folder pads the id, so id 1 gives Database001. AddDatabase then
// stores the document under that folder.
gzn::ref<gzn::XmlDocument> databaseDocument(int id)
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = doc->createRootElement("Database", -1, gzn::String(gzn::XML_NAMESPACE_URI));
    char folder[32];
    // %.3d pads with zeros to at least three digits, and larger ids simply grow, so 1234 gives
    // Database1234.
    std::snprintf(folder, sizeof folder, "Database%.3d", id);
    root->setAttributeInt("ID", id);
    root->setAttributeString("Name", "Model");
    root->setAttributeString("Folder", folder);
    return doc;
}

// A new file as the writer API makes it: main document first.
void createFile(QelmAccess& qa, const WqString& path, const char* password = nullptr)
{
    ASSERT_TRUE(qa.Open(path, WQZIP_ACCESS_CREATE));
    // Compression and password are set before the main document is written, so every entry is
    // written after them.
    qa.SetCompressionSettings(6, 7, 65536);
    if (password)
        ASSERT_TRUE(qa.SetPassword(WqString(password)));
    WqDateTime t;
    t.year = 2026;
    t.month = 3;
    t.day = 7;
    t.hour = 9;
    t.minute = 5;
    t.second = 1;
    // This fixed time becomes ExportDate and ExportTime in the file info, which
    // MainDocumentCasesAndDatabases reads back.
    gzn::ref<gzn::XmlDocument> main = qa.CreateMainDocument(W(L"Quendor"), W(L"Quendor project"), 42, &t);
    ASSERT_TRUE(main.notNull());
    ASSERT_TRUE(qa.WriteMainDocument(*main));
}

// Writes one entry of every kind into an open container.
void writeEveryKind(QelmAccess& qa)
{
    WqIntArray ints;
    // Values -5 through 999 give 1005 integers, and multiplying by 7919 keeps neighbouring values
    // distinct.
    for (int i = -5; i < 1000; ++i)
        ints.Add(i * 7919);
    WqFloatArray floats;
    for (int i = 0; i < 500; ++i)
        floats.Add(0.5f * static_cast<float>(i) - 3.25f);
    WqVectorFloatArray vectors;
    for (int i = 0; i < 100; ++i)
        vectors.Add(WqVectorFloat(static_cast<float>(i), -1.0f * i, 0.25f));
    ASSERT_TRUE(qa.WriteDataInt(W(L"Database001\\Nodes\\Ids.dat"), ints));
    ASSERT_TRUE(qa.WriteDataFloat(W(L"Database001\\Results\\Values.dat"), floats));
    // This path alone uses forward slashes, so both separators are exercised on write.
    ASSERT_TRUE(qa.WriteDataVectorAsFloat(W(L"Database001/Nodes/Coords.dat"), vectors));
    // An empty array is stored as a valid entry, and checkEveryKind expects it to read back with a
    // count of 0.
    ASSERT_TRUE(qa.WriteDataInt(W(L"Database001\\Empty.dat"), WqIntArray()));
    ASSERT_TRUE(qa.WriteDataString(W(L"Case1\\Description.html"), W(L"abc")));
    ASSERT_TRUE(qa.WriteDataString(W(L"Case1\\Empty.html"), W(L"")));
    ASSERT_TRUE(qa.OpenNewFile(W(L"Database001\\Nodes\\Text.txt")));
    // Each WriteNewFile appends to the entry opened by OpenNewFile, and CloseNewFile finishes that
    // entry.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(qa.WriteNewFile(WqString::Format("%d 1.5 2.5\n", i)));
    ASSERT_TRUE(qa.CloseNewFile());
    // Registering the database and the case writes their documents into their folders and enters
    // them in the main document.
    ASSERT_TRUE(qa.AddDatabase(databaseDocument(1).p(), false));
    ASSERT_TRUE(qa.AddCase(caseDocument(1, "true").p(), false));
}

void checkEveryKind(QelmAccess& qa)
{
    WqIntArray ints;
    // The path differs in case from the one written, so this read also checks case-insensitive
    // lookup.
    ASSERT_TRUE(qa.ReadDataInt(W(L"database001/nodes/IDS.DAT"), &ints));
    ASSERT_EQ(ints.GetCount(), 1005);
    EXPECT_EQ(ints[0], -5 * 7919);
    EXPECT_EQ(ints[1004], 999 * 7919);
    WqFloatArray floats;
    ASSERT_TRUE(qa.ReadDataFloat(W(L"Database001\\Results\\Values.dat"), &floats));
    ASSERT_EQ(floats.GetCount(), 500);
    EXPECT_EQ(floats[499], 0.5f * 499 - 3.25f);
    WqVectorFloatArray vectors;
    ASSERT_TRUE(qa.ReadDataVectorAsFloat(W(L"Database001\\Nodes\\Coords.dat"), &vectors));
    ASSERT_EQ(vectors.GetCount(), 100);
    EXPECT_EQ(vectors[99].y, -99.0f);
    WqIntArray empty;
    // The array is given a value first, to show that reading an empty entry clears what the array
    // held.
    empty.Add(3);
    EXPECT_TRUE(qa.ReadDataInt(W(L"Database001\\Empty.dat"), &empty));
    EXPECT_EQ(empty.GetCount(), 0);
    QelmZipRawData raw;
    ASSERT_TRUE(qa.ReadDataRaw(W(L"Case1\\Description.html"), &raw));
    // A string entry is stored with its terminating zero byte, so "abc" reads back as 4 bytes and
    // an empty string as 1.
    ASSERT_EQ(raw.size, 4u);
    EXPECT_EQ(std::memcmp(raw.data, "abc", 4), 0);
    ASSERT_TRUE(qa.ReadDataRaw(W(L"Case1\\Empty.html"), &raw));
    ASSERT_EQ(raw.size, 1u);
    EXPECT_EQ(raw.data[0], 0);
    ASSERT_TRUE(qa.ReadDataRaw(W(L"Database001\\Nodes\\Text.txt"), &raw));
    const std::string text(reinterpret_cast<const char*>(raw.data), raw.size);
    EXPECT_EQ(text.substr(0, 10), "0 1.5 2.5\n");
    EXPECT_EQ(text.size(), 11890u);  // 10 lines of 10 bytes, 90 of 11, 900 of 12
    gzn::ref<gzn::XmlDocument> db = gzn::XmlDocument::create();
    // database.xml was written by AddDatabase, not by this fixture, and the upper-case folder name
    // checks lookup again.
    ASSERT_TRUE(qa.ReadXmlFile(W(L"DATABASE001/database.xml"), db.p()));
    EXPECT_NE(db->getRootElement("Database"), nullptr);
}

// The digests recomputed by Python's zipfile and hashlib from the finished file.
std::string pythonDigests(const std::string& path, const std::string& key)
{
    // The script sits beside the archive in the temporary directory, so TempDir removes it as
    // well.
    const std::string script = path + ".py";
    std::ofstream py(script);
    // Python rebuilds both digests entry by entry in archive order. The digital one covers the
    // data of entries whose folder starts with DATABASE or CASE. The Tarvo one covers every entry
    // with XML in its name except Qel.xml. Both are followed by the salt, and the Tarvo one also
    // by the key when that is not blank. The exit code is 0 only when both match the values stored
    // in Qel.xml.
    py << "import hashlib, re, sys, zipfile\n"
          "z = zipfile.ZipFile(sys.argv[1])\n"
          "salt = sys.argv[2].encode(); key = sys.argv[3].encode()\n"
          "d = hashlib.md5(); t = hashlib.md5()\n"
          "for i in z.infolist():\n"
          "    name = i.filename.replace('/', '\\\\')\n"
          "    folder = name.rsplit('\\\\', 1)[0].upper() if '\\\\' in name else ''\n"
          "    data = z.read(i.filename)\n"
          "    if folder.startswith('DATABASE') or folder.startswith('CASE'): d.update(data)\n"
          "    if 'XML' in name.upper() and name.upper() != 'QEL.XML': t.update(data)\n"
          "d.update(salt); t.update(salt)\n"
          "if key.strip(): t.update(key)\n"
          "main = z.read('Qel.xml').decode()\n"
          "ds = re.search('<DigitalSignature>([0-9A-F]*)</DigitalSignature>', main)\n"
          "ts = re.search('<TarvoSignature>([0-9A-F]*)</TarvoSignature>', main)\n"
          "ok = ds and ts and ds.group(1) == d.hexdigest().upper() and ts.group(1) == t.hexdigest().upper()\n"
          "sys.exit(0 if ok else 1)\n";
    py.close();
    // The command is returned rather than run, so the caller chooses when to check it; each
    // argument is single-quoted for the shell.
    return "python3 '" + script + "' '" + path + "' '" + QELM_DIGEST_SALT + "' '" + key + "'";
}

} // namespace

TEST(QelmAccess, RoundTripOfEveryEntryKindThroughCloseAndReopen)
{
    TempDir dir;
    {
        QelmAccess qa;
        createFile(qa, dir.file("a.qelm"));
        writeEveryKind(qa);
        // Reading before Close checks that entries are visible while the archive is still in
        // create mode.
        checkEveryKind(qa);  // readable while still being written
        ASSERT_TRUE(qa.Close());
        EXPECT_TRUE(qa.IsClosed());
    }
    QelmAccess qa;
    ASSERT_TRUE(qa.Open(dir.file("a.qelm"), WQZIP_ACCESS_READONLY));
    checkEveryKind(qa);
    // unzip -t checks every entry's CRC, confirming the result is a standard zip archive.
    if (have("unzip"))
        EXPECT_EQ(run("unzip -t -q '" + dir.str("a.qelm") + "'"), 0);
}

TEST(QelmAccess, DigestsAreStoredAtCloseAndMatchAnIndependentComputation)
{
    if (!have("python3"))
        GTEST_SKIP() << "python3 is not installed";
    // How the file is written decides whether the digests kept while writing serve at close
    // or are computed from the finished archive; both must give the independent values.
    enum Variant { Plain, ReplacedEntries, SwitchedOnLate, BlankKey };
    for (Variant v : {Plain, ReplacedEntries, SwitchedOnLate, BlankKey}) {
        // Two spaces count as a blank key, which is the case the BlankKey variant checks.
        const char* key = v == BlankKey ? "  " : "Quendor.Qelm.Writer1";
        TempDir dir;
        std::string digital, tarvo;
        {
            QelmAccess qa;
            createFile(qa, dir.file("d.qelm"));
            // SwitchedOnLate leaves the signature off while entries are written and turns it on
            // only just before Close.
            qa.SetCreateDigitalSignature(v != SwitchedOnLate);
            writeEveryKind(qa);
            if (v == ReplacedEntries) {
                WqRGBImage image;
                ASSERT_TRUE(image.Allocate(4, 4, true));
                ASSERT_TRUE(qa.WriteImage(W(L"Case1\\Snapshot.jpeg"), image));
                // The same image name is written twice and Database.xml is rewritten with
                // overwrite, so earlier contents under these names are absent from the finished
                // archive.
                ASSERT_TRUE(qa.WriteImage(W(L"Case1\\Snapshot.jpeg"), image));
                ASSERT_TRUE(qa.WriteXmlFile(W(L"Database001\\Database.xml"), *databaseDocument(1), true));
            }
            // Every variant ends with the signature on and a key set, so Close always stores the
            // digests.
            qa.SetCreateDigitalSignature(true);
            qa.SetSignatureKey(WqString(key));
            ASSERT_TRUE(qa.Close());
        }
        QelmAccess qa;
        ASSERT_TRUE(qa.Open(dir.file("d.qelm"), WQZIP_ACCESS_READONLY));
        gzn::ref<gzn::XmlDocument> main = gzn::XmlDocument::create();
        ASSERT_TRUE(qa.ReadAndValidateMainDocumentFile(main.p()));
        digital = ascii(WqString(QelmAccess::GetFileInfoElement(main.p(), W(L"DigitalSignature"))->valueText()));
        tarvo = ascii(WqString(QelmAccess::GetFileInfoElement(main.p(), W(L"TarvoSignature"))->valueText()));
        EXPECT_EQ(digital.size(), 32u);
        // A blank key: no Tarvo signature is made or stored.
        EXPECT_EQ(tarvo.size(), v == BlankKey ? 0u : 32u);
        // Computed again from the finished archive: the same values.
        WqString again;
        // CreateDigitalSignature computes the digest again from the open archive's entries, apart
        // from the value stored at close.
        ASSERT_TRUE(qa.CreateDigitalSignature(&again));
        EXPECT_EQ(ascii(again), digital);
        if (v != BlankKey) {
            // The key is set again because this reading instance has not been given one.
            qa.SetSignatureKey(WqString(key));
            ASSERT_TRUE(qa.CreateTarvoSignature(&again));
            EXPECT_EQ(ascii(again), tarvo);
        }
        WqString stored;
        ASSERT_TRUE(qa.GetDigitalSignature(&stored));
        EXPECT_EQ(ascii(stored), digital);
        // encrypted starts as true, so the check shows that GetFileDetails writes false instead of
        // leaving the value alone.
        bool compressed = false, signedFile = false, encrypted = true, binary = false;
        ASSERT_TRUE(qa.GetFileDetails(&compressed, &signedFile, &encrypted, &binary));
        EXPECT_TRUE(compressed);
        EXPECT_TRUE(signedFile);
        EXPECT_FALSE(encrypted);
        EXPECT_TRUE(binary);
        qa.Close();
        // The script expects a 32-digit Tarvo value, so it runs only for the variants with a key.
        if (v != BlankKey)
            EXPECT_EQ(run(pythonDigests(dir.str("d.qelm"), key)), 0) << "variant " << v;
    }
}

TEST(QelmAccess, CloseWithoutKeyOrSwitchOnlyFinishesTheFile)
{
    TempDir dir;
    QelmAccess qa;
    createFile(qa, dir.file("n.qelm"));
    writeEveryKind(qa);
    ASSERT_TRUE(qa.Close());
    ASSERT_TRUE(qa.Open(dir.file("n.qelm"), WQZIP_ACCESS_READONLY));
    // Starting at "x" shows that an unsigned file yields an empty signature, not an untouched
    // output.
    WqString signature(L"x");
    ASSERT_TRUE(qa.GetDigitalSignature(&signature));
    EXPECT_TRUE(signature.IsEmpty());
    bool signedFile = true;
    // Null is accepted for any detail the caller does not need.
    ASSERT_TRUE(qa.GetFileDetails(nullptr, &signedFile, nullptr, nullptr));
    EXPECT_FALSE(signedFile);
    // Closing a read-only archive computes nothing and changes nothing.
    const auto before = fs::last_write_time(dir.str("n.qelm"));
    qa.SetCreateDigitalSignature(true);
    qa.SetSignatureKey(W(L"key"));
    ASSERT_TRUE(qa.Close());
    EXPECT_EQ(fs::last_write_time(dir.str("n.qelm")), before);
}

TEST(QelmAccess, ProtectedFileOpensWithThePasswordOnly)
{
    TempDir dir;
    {
        QelmAccess qa;
        createFile(qa, dir.file("p.qelm"), "Geheim 42");
        writeEveryKind(qa);
        qa.SetSignatureKey(W(L"Quendor.Qelm.Writer1"));
        qa.SetCreateDigitalSignature(true);
        ASSERT_TRUE(qa.Close());
    }
    {
        QelmAccess qa;
        ASSERT_TRUE(qa.Open(dir.file("p.qelm"), WQZIP_ACCESS_READONLY));
        // SetPassword on a read-only archive succeeds without checking the password, which is
        // tested only by the first read.
        ASSERT_TRUE(qa.SetPassword(W(L"Geheim 42")));
        EXPECT_TRUE(qa.HasMainDocument());
        checkEveryKind(qa);
        bool encrypted = false;
        ASSERT_TRUE(qa.GetFileDetails(nullptr, nullptr, &encrypted, nullptr));
        EXPECT_TRUE(encrypted);
        WqString signature;
        ASSERT_TRUE(qa.GetDigitalSignature(&signature));
        EXPECT_EQ(signature.GetLengthConst(), 32);
    }
    {
        QelmAccess qa;
        ASSERT_TRUE(qa.Open(dir.file("p.qelm"), WQZIP_ACCESS_READONLY));
        ASSERT_TRUE(qa.SetPassword(W(L"wrong")));
        // With the wrong password, reading the main document fails and the container closes the
        // archive, and the log must contain neither password.
        std::string log = captured([&] { EXPECT_FALSE(qa.HasMainDocument()); });
        EXPECT_TRUE(qa.IsClosed());
        EXPECT_EQ(log.find("wrong"), std::string::npos);
        EXPECT_EQ(log.find("Geheim"), std::string::npos);
    }
    if (have("7z")) {
        // 7z checks the encrypted entries on its own, so the right password must test clean and a
        // wrong one must fail.
        EXPECT_EQ(run("7z t '-pGeheim 42' '" + dir.str("p.qelm") + "'"), 0);
        EXPECT_NE(run("7z t -pwrong '" + dir.str("p.qelm") + "'"), 0);
    }
}

TEST(QelmAccess, LookupIgnoresCaseAndSeparator)
{
    TempDir dir;
    QelmAccess qa;
    createFile(qa, dir.file("l.qelm"));
    writeEveryKind(qa);
    // The index found with the written spelling is the reference for the lookups with other case
    // and separators below.
    const int index = qa.InternalFindFile(W(L"Database001\\Nodes\\Ids.dat"), QelmAccess::LOG_ERRORS);
    ASSERT_GE(index, 0);
    for (const wchar_t* name : {L"database001/nodes/ids.dat", L"DATABASE001\\NODES/IDS.DAT", L"Database001/Nodes\\Ids.dat"})
        EXPECT_EQ(qa.InternalFindFile(W(name), QelmAccess::LOG_SILENT), index) << ascii(W(name));
    // Only full entry paths match, so a folder name or a bare file name without its folder finds
    // nothing.
    EXPECT_FALSE(qa.FileExists(W(L"Database001\\Nodes")));
    EXPECT_FALSE(qa.FileExists(W(L"Ids.dat")));
    // The main document is also found under a lower-case name.
    EXPECT_TRUE(qa.FileExists(W(L"qel.xml")));
}

TEST(QelmAccess, XmlEntryOverwriteAndImageReplace)
{
    TempDir dir;
    QelmAccess qa;
    createFile(qa, dir.file("x.qelm"));
    gzn::ref<gzn::XmlDocument> a = databaseDocument(1), b = databaseDocument(2);
    ASSERT_TRUE(qa.WriteXmlFile(W(L"Folder\\Doc.xml"), *a, false));
    // Without the overwrite flag, an existing name fails even when given with other case and
    // separators, and the log quotes the name as passed.
    std::string log = captured([&] { EXPECT_FALSE(qa.WriteXmlFile(W(L"folder/doc.XML"), *b, false)); });
    EXPECT_NE(log.find("Xml file 'folder/doc.XML' exists in archive, and overwrite flag is not set"), std::string::npos)
        << log;
    gzn::ref<gzn::XmlDocument> back = gzn::XmlDocument::create();
    ASSERT_TRUE(qa.ReadXmlFile(W(L"Folder\\Doc.xml"), back.p()));
    EXPECT_EQ(back->getRootElement()->getAttributeInt("ID", 0), 1);
    ASSERT_TRUE(qa.WriteXmlFile(W(L"folder/doc.XML"), *b, true));
    ASSERT_TRUE(qa.ReadXmlFile(W(L"Folder\\Doc.xml"), back.p()));
    EXPECT_EQ(back->getRootElement()->getAttributeInt("ID", 0), 2);
    // The replacement carries the name as written the second time; listing compares exactly.
    WqStringArray names;
    ASSERT_TRUE(qa.FindFiles(W(L"folder"), false, &names));
    ASSERT_EQ(names.GetCount(), 1);
    // The listing shows a backslash even though this name was given with a forward slash.
    EXPECT_EQ(ascii(names[0]), "folder\\doc.XML");

    WqRGBImage image;
    ASSERT_TRUE(image.Allocate(8, 4, true));
    ASSERT_TRUE(qa.WriteImage(W(L"Case1\\Snapshot.jpeg"), image));
    // One changed pixel makes the second write differ, yet the Case1 listing below still counts a
    // single Snapshot entry.
    image.GetData()[0] = 255;
    ASSERT_TRUE(qa.WriteImage(W(L"Case1\\Snapshot.jpeg"), image));
    WqRGBImage raw;
    ASSERT_TRUE(raw.Allocate(2, 3, true));
    for (int i = 0; i < 18; ++i)
        raw.GetData()[i] = static_cast<unsigned char>(i);
    ASSERT_TRUE(qa.WriteImage(W(L"Case1\\Small.raw"), raw));
    names.Free();
    ASSERT_TRUE(qa.FindFiles(W(L"Case1"), false, &names));
    // The two entries are the replaced Snapshot.jpeg and Small.raw.
    EXPECT_EQ(names.GetCount(), 2);
    WqRGBImage back1, back2;
    ASSERT_TRUE(qa.ReadImage(W(L"Case1\\Snapshot.jpeg"), &back1));
    EXPECT_EQ(back1.GetWidth(), 8);
    EXPECT_EQ(back1.GetHeight(), 4);
    ASSERT_TRUE(qa.ReadImage(W(L"case1/small.RAW"), &back2));
    EXPECT_EQ(std::memcmp(back2.GetData(), raw.GetData(), 18), 0);
    QelmZipRawData bytes;
    ASSERT_TRUE(qa.ReadDataRaw(W(L"Case1\\Small.raw"), &bytes));
    // The stored raw image holds the 18 pixel bytes (2 x 3 x 3) plus 8 more bytes.
    EXPECT_EQ(bytes.size, 26u);
    // This entry is written as plain bytes, so it has a .jpeg name but no JPEG data, and reading
    // it as an image must fail.
    ASSERT_TRUE(qa.WriteDataRaw(W(L"Case1\\Bad.jpeg"), "not a jpeg", 10, false));
    log = captured([&] { EXPECT_FALSE(qa.ReadImage(W(L"Case1\\Bad.jpeg"), &back1)); });
    EXPECT_NE(log.find("Error decoding JPEG image 'Case1\\Bad.jpeg'"), std::string::npos) << log;
}

TEST(QelmAccess, ListingAndFolderNumbers)
{
    TempDir dir;
    QelmAccess qa;
    createFile(qa, dir.file("f.qelm"));
    // With no matching folder, numbering starts at 1.
    EXPECT_EQ(qa.GetNextFolderNumber(W(L""), W(L"Database")), 1);
    const char one = 1;
    for (const wchar_t* name : {L"Database001\\Database.xml", L"Database001\\Nodes\\Nodes0001.xml",
                                L"Database004\\Database.xml", L"Case1\\Case.xml", L"Database-7\\x.dat",
                                L"Other12\\y.dat"})
        ASSERT_TRUE(qa.WriteDataRaw(W(name), &one, 1, false));
    // Database001 and Database004 make 4 the highest number, so the next is 5; Database-7 does not
    // raise it.
    EXPECT_EQ(qa.GetNextFolderNumber(W(L""), W(L"Database")), 5);
    EXPECT_EQ(qa.GetNextFolderNumber(W(L""), W(L"Case")), 2);
    // Other12 gives 13, because the number is read from the text right after the prefix.
    EXPECT_EQ(qa.GetNextFolderNumber(W(L""), W(L"Other")), 13);

    WqStringArray folders;
    ASSERT_TRUE(qa.FindSubFolders(W(L""), false, &folders));
    // There are five top-level folders, sorted by byte, so Database-7 comes before Database001
    // because '-' orders before '0'.
    ASSERT_EQ(folders.GetCount(), 5);
    EXPECT_EQ(ascii(folders[0]), "Case1");
    EXPECT_EQ(ascii(folders[1]), "Database-7");
    EXPECT_EQ(ascii(folders[2]), "Database001");
    WqStringArray sub;
    ASSERT_TRUE(qa.FindSubFolders(W(L"Database001"), false, &sub));
    ASSERT_EQ(sub.GetCount(), 1);
    // Sub-folders are returned with their parent's path, joined by a backslash.
    EXPECT_EQ(ascii(sub[0]), "Database001\\Nodes");
    WqStringArray files;
    ASSERT_TRUE(qa.FindFiles(W(L"Database001"), true, &files));
    // The recursive listing finds Database001\Database.xml and the nested Nodes0001.xml, with the
    // nested one second.
    ASSERT_EQ(files.GetCount(), 2);
    EXPECT_EQ(ascii(files[1]), "Database001\\Nodes\\Nodes0001.xml");
    WqString folder;
    ASSERT_TRUE(qa.GetEntryFolder(qa.InternalFindFile(W(L"Database001\\Nodes\\Nodes0001.xml"), QelmAccess::LOG_ERRORS), &folder));
    EXPECT_EQ(ascii(folder), "Database001\\Nodes");
    ASSERT_TRUE(qa.WriteDataRaw(W(L"Top.dat"), &one, 1, false));
    ASSERT_TRUE(qa.GetEntryFolder(qa.InternalFindFile(W(L"Top.dat"), QelmAccess::LOG_ERRORS), &folder));
    // An entry at the top level has an empty folder.
    EXPECT_TRUE(folder.IsEmpty());
    // An index past the entry count fails.
    EXPECT_FALSE(qa.GetEntryFolder(1000, &folder));

    // These cases pin the rule: a size below 262144 gets 65536, and a larger one gets its own
    // size, capped at 4194304.
    EXPECT_EQ(QelmAccess::ExtractBufferSize(100), 65536u);
    EXPECT_EQ(QelmAccess::ExtractBufferSize(262143), 65536u);
    EXPECT_EQ(QelmAccess::ExtractBufferSize(1000000), 1000000u);
    EXPECT_EQ(QelmAccess::ExtractBufferSize(10000000), 4194304u);
}

TEST(QelmAccess, MainDocumentCasesAndDatabases)
{
    TempDir dir;
    QelmAccess qa;
    createFile(qa, dir.file("m.qelm"));
    int count = -1;
    ASSERT_TRUE(qa.GetNumCases(&count));
    // A new main document lists no cases and no databases.
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(qa.GetNumDatabases(&count));
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(qa.AddDatabase(databaseDocument(1).p(), false));
    ASSERT_TRUE(qa.AddCase(caseDocument(1, nullptr).p(), false));
    // FullDatabase is read without regard to case, so TRUE and True both give true and a missing
    // attribute gives false.
    ASSERT_TRUE(qa.AddCase(caseDocument(2, "TRUE").p(), false));
    ASSERT_TRUE(qa.AddCase(caseDocument(3, "True").p(), false));
    ASSERT_TRUE(qa.GetNumCases(&count));
    EXPECT_EQ(count, 3);
    QelmInfoCase info;
    ASSERT_TRUE(qa.GetCase(0, &info));
    EXPECT_EQ(info.id, 1);
    EXPECT_FALSE(info.fullDatabase);
    // The case document is stored at <Folder>\Case.xml.
    EXPECT_EQ(ascii(info.documentPath), "Case1\\Case.xml");
    EXPECT_EQ(ascii(info.name), "Case 1");
    EXPECT_EQ(info.databaseId, 1);
    ASSERT_TRUE(qa.GetCase(1, &info));
    EXPECT_TRUE(info.fullDatabase);
    ASSERT_TRUE(qa.GetCase(2, &info));
    EXPECT_TRUE(info.fullDatabase);
    // GetCase takes a zero-based position, so position 3 is past the three cases.
    EXPECT_FALSE(qa.GetCase(3, &info));
    ASSERT_TRUE(qa.GetCaseByID(2, &info));
    EXPECT_EQ(info.id, 2);
    EXPECT_EQ(ascii(info.folder), "Case2");
    // An unknown ID still returns true but marks the result with id -1.
    ASSERT_TRUE(qa.GetCaseByID(77, &info));
    EXPECT_EQ(info.id, -1);
    QelmInfoDatabase db;
    ASSERT_TRUE(qa.GetDatabaseByID(1, &db));
    EXPECT_EQ(ascii(db.documentPath), "Database001\\Database.xml");
    EXPECT_TRUE(qa.FileExists(W(L"Case2\\Case.xml")));

    // The registered entry copies "FullDatabase" = "False" when the case document has none.
    gzn::ref<gzn::XmlDocument> main = gzn::XmlDocument::create();
    ASSERT_TRUE(qa.ReadAndValidateMainDocumentFile(main.p()));
    const gzn::XmlElement* first = QelmAccess::GetCasesElement(main.p())->firstChildElement();
    EXPECT_EQ(first->getAttributeString("FullDatabase"), gzn::String("False"));
    std::vector<gzn::String> names, values;
    first->getAttributes(names, values);
    // The registered entry has five attributes in a fixed order, with ID first and FullDatabase
    // last.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], gzn::String("ID"));
    EXPECT_EQ(names[4], gzn::String("FullDatabase"));
    EXPECT_EQ(QelmAccess::GetFileInfoElement(main.p(), W(L"ExportDate"))->valueText(), gzn::String("2026-03-07"));
    EXPECT_EQ(QelmAccess::GetFileInfoElement(main.p(), W(L"ExportTime"))->valueText(), gzn::String("09:05:01"));
    EXPECT_EQ(QelmAccess::GetFileInfoElement(main.p(), W(L"VendorID"))->valueText(), gzn::String("42"));
    // CreateMainDocument writes no ExportType; only the header writer, through its flag, adds one.
    EXPECT_EQ(QelmAccess::GetFileInfoElement(main.p(), W(L"ExportType")), nullptr);

    // A main document whose root is not "Qel" fails every read.
    gzn::ref<gzn::XmlDocument> wrong = gzn::XmlDocument::create();
    wrong->createRootElement("NotQel");
    // Writing a main document with the wrong root succeeds, because validation happens only when
    // it is read.
    ASSERT_TRUE(qa.WriteMainDocument(*wrong));
    std::string log = captured([&] { EXPECT_FALSE(qa.GetNumCases(&count)); });
    EXPECT_NE(log.find("Error validating main document file, <Qel> missing"), std::string::npos) << log;
    // AddCase also reads the main document first, so it fails too; the log is captured here only
    // to keep the output quiet.
    log = captured([&] { EXPECT_FALSE(qa.AddCase(caseDocument(4, nullptr).p(), false)); });
}

TEST(QelmAccess, ExportHeaderHasExportType)
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    // Clearing the document lets the header writer start from an empty document.
    doc->clear();
    // The last argument picks the export type: false gives FullElementModel and true gives
    // DisplayModelOnly.
    ASSERT_TRUE(QelmMainDocumentWriteHeader(*doc, W(L"App"), W(L"Vendor"), 7, nullptr, false));
    EXPECT_EQ(QelmAccess::GetFileInfoElement(doc.p(), W(L"ExportType"))->valueText(), gzn::String("FullElementModel"));
    gzn::ref<gzn::XmlDocument> other = gzn::XmlDocument::create();
    other->clear();
    ASSERT_TRUE(QelmMainDocumentWriteHeader(*other, W(L"App"), W(L"Vendor"), 7, nullptr, true));
    EXPECT_EQ(QelmAccess::GetFileInfoElement(other.p(), W(L"ExportType"))->valueText(), gzn::String("DisplayModelOnly"));
    EXPECT_EQ(doc->getRootElement("Qel")->getAttributeString("xmlns"), gzn::String(gzn::XML_NAMESPACE_URI));
}

TEST(QelmAccess, QelmFileNameTest)
{
    TempDir dir;
    {
        QelmAccess qa;
        // An upper-case extension is accepted.
        createFile(qa, dir.file("good.QELM"));
        ASSERT_TRUE(qa.Close());
    }
    {
        QelmAccess qa;
        ASSERT_TRUE(qa.Open(dir.file("nomain.qelm"), WQZIP_ACCESS_CREATE));
        ASSERT_TRUE(qa.WriteDataString(W(L"Other.xml"), W(L"x")));
        ASSERT_TRUE(qa.Close());
        ASSERT_TRUE(qa.Open(dir.file("lower.qelm"), WQZIP_ACCESS_CREATE));
        ASSERT_TRUE(qa.WriteDataString(W(L"qel.xml"), W(L"x")));
        ASSERT_TRUE(qa.Close());
    }
    // The copy has the same content as a valid file, so only its .zip extension makes it fail.
    fs::copy_file(dir.str("good.QELM"), dir.str("good.zip"));
    std::ofstream(dir.str("text.qelm")) << "not a zip";
    EXPECT_TRUE(QelmAccess::IsQelmFileName(dir.file("good.QELM")));
    EXPECT_FALSE(QelmAccess::IsQelmFileName(dir.file("good.zip")));
    // Both are rejected: an archive without a main document, and one whose only entry is qel.xml
    // holding the text x.
    EXPECT_FALSE(QelmAccess::IsQelmFileName(dir.file("nomain.qelm")));
    EXPECT_FALSE(QelmAccess::IsQelmFileName(dir.file("lower.qelm")));
    EXPECT_FALSE(QelmAccess::IsQelmFileName(dir.file("missing.qelm")));
    // A file that is not a zip archive is rejected even with the right extension.
    EXPECT_FALSE(QelmAccess::IsQelmFileName(dir.file("text.qelm")));
}

TEST(QelmAccess, OpenFailures)
{
    TempDir dir;
    QelmAccess qa;
    std::string log = captured([&] { EXPECT_FALSE(qa.Open(dir.file("missing.qelm"), WQZIP_ACCESS_READONLY)); });
    EXPECT_NE(log.find("File not found. '" + dir.str("missing.qelm") + "'"), std::string::npos) << log;
    // A name made only of spaces counts as no name.
    log = captured([&] { EXPECT_FALSE(qa.Open(W(L"  "), WQZIP_ACCESS_CREATE)); });
    EXPECT_NE(log.find("No filename specified."), std::string::npos);
    std::ofstream(dir.str("text.qelm")) << "not a zip";
    // The file-access library's own message follows the container's prefix, and the container
    // stays closed afterwards.
    log = captured([&] { EXPECT_FALSE(qa.Open(dir.file("text.qelm"), WQZIP_ACCESS_UPDATE)); });
    EXPECT_NE(log.find("Error opening file. Error returned from file access library : "), std::string::npos) << log;
    EXPECT_TRUE(qa.IsClosed());
    ASSERT_TRUE(qa.Open(dir.file("new.qelm"), WQZIP_ACCESS_CREATE));
    // Opening again without Close fails and leaves the first archive open.
    log = captured([&] { EXPECT_FALSE(qa.Open(dir.file("new.qelm"), WQZIP_ACCESS_CREATE)); });
    EXPECT_NE(log.find("The archive is open, close it before opening."), std::string::npos);
    ASSERT_TRUE(qa.Close());
    EXPECT_TRUE(fs::exists(dir.str("new.qelm")));
    // After Close, setting a password fails with its own message.
    log = captured([&] { EXPECT_FALSE(qa.SetPassword(W(L"x"))); });
    EXPECT_NE(log.find("Cannot set password, file is closed"), std::string::npos);
    ASSERT_TRUE(qa.Open(dir.file("new.qelm"), WQZIP_ACCESS_READONLY));
    const char one = 1;
    log = captured([&] { EXPECT_FALSE(qa.WriteDataRaw(W(L"a"), &one, 1, false)); });
    EXPECT_NE(log.find("The file is read only."), std::string::npos);
}

// A file of every kind (writeEveryKind) whose integer entry has damaged data.
void damageIntegerEntry(const std::string& path)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The marker is the entry name as stored, with forward slashes, and find returns its first
    // occurrence in the file.
    const std::string marker = "Database001/Nodes/Ids.dat";
    const size_t at = std::string(bytes.begin(), bytes.end()).find(marker);
    ASSERT_NE(at, std::string::npos);
    // XORs 50 bytes starting 10 bytes past the name and leaves the name itself intact; the file
    // must extend at least 60 bytes past the name.
    for (size_t i = at + marker.size() + 10; i < at + marker.size() + 60; ++i)
        bytes[i] ^= 0x5A;
    // The whole buffer is written back in place, so the file size does not change.
    f.seekp(0);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(QelmAccess, KitFailureLeavesEveryCallReportingArchiveNotOpen)
{
    TempDir dir;
    {
        QelmAccess qa;
        createFile(qa, dir.file("k.qelm"));
        writeEveryKind(qa);
        ASSERT_TRUE(qa.Close());
    }
    ASSERT_NO_FATAL_FAILURE(damageIntegerEntry(dir.str("k.qelm")));

    QelmAccess qa;
    ASSERT_TRUE(qa.Open(dir.file("k.qelm"), WQZIP_ACCESS_UPDATE));
    WqIntArray ints;
    // The zip layer's failure is logged, and the container then closes the archive.
    std::string log = captured([&] { EXPECT_FALSE(qa.ReadDataInt(W(L"Database001\\Nodes\\Ids.dat"), &ints)); });
    EXPECT_NE(log.find("Error returned from file access library : "), std::string::npos) << log;
    EXPECT_TRUE(qa.IsClosed());
    const char one = 1;
    // Reads, writes, streamed entries, listing, details and main-document queries must all fail
    // with the same not-open message.
    const std::vector<std::function<void()>> calls = {
        [&] { EXPECT_FALSE(qa.WriteDataRaw(W(L"a"), &one, 1, false)); },
        [&] { EXPECT_FALSE(qa.ReadDataInt(W(L"Database001\\Nodes\\Ids.dat"), &ints)); },
        [&] { EXPECT_FALSE(qa.OpenNewFile(W(L"b.txt"))); },
        [&] { EXPECT_FALSE(qa.WriteNewFile(W(L"text"))); },
        [&] { EXPECT_FALSE(qa.CloseNewFile()); },
        [&] {
            WqStringArray names;
            EXPECT_FALSE(qa.FindFiles(W(L""), true, &names));
        },
        [&] {
            bool c;
            EXPECT_FALSE(qa.GetFileDetails(&c, nullptr, nullptr, nullptr));
        },
        [&] {
            int n;
            EXPECT_FALSE(qa.GetNumCases(&n));
        },
    };
    for (const auto& call : calls) {
        log = captured(call);
        EXPECT_NE(log.find("Archive is not open."), std::string::npos) << log;
    }
    // The file is as it was: the failed update wrote nothing.
    EXPECT_TRUE(qa.Close());
    QelmAccess again;
    ASSERT_TRUE(again.Open(dir.file("k.qelm"), WQZIP_ACCESS_READONLY));
    EXPECT_TRUE(again.HasMainDocument());
}

TEST(QelmAccess, DigestOverADamagedEntryFailsTheClose)
{
    TempDir dir;
    {
        QelmAccess qa;
        createFile(qa, dir.file("d.qelm"));
        writeEveryKind(qa);
        ASSERT_TRUE(qa.Close());
    }
    ASSERT_NO_FATAL_FAILURE(damageIntegerEntry(dir.str("d.qelm")));

    // An update leaves the digest to be computed from the archive's entries, the damaged one
    // among them: the close fails with the container's text and the zip layer's.
    QelmAccess qa;
    ASSERT_TRUE(qa.Open(dir.file("d.qelm"), WQZIP_ACCESS_UPDATE));
    ASSERT_TRUE(qa.AddCase(caseDocument(2, nullptr).p(), false));
    qa.SetCreateDigitalSignature(true);
    const std::string log = captured([&] { EXPECT_FALSE(qa.Close()); });
    const size_t container = log.find("Error extracting file.");
    const size_t kit = log.find("Error returned from file access library : ");
    EXPECT_NE(container, std::string::npos) << log;
    EXPECT_NE(kit, std::string::npos) << log;
    // The container's message is logged before the zip layer's.
    EXPECT_LT(container, kit);
    EXPECT_TRUE(qa.IsClosed());
}

TEST(QelmAccess, XmlValueForms)
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = doc->createRootElement("Root");
    gzn::XmlElement* list = root->addChildElement("List");
    WqIntArray values(4, -17, 300);
    // Each value becomes a child element, named Value0, Value1 and Value2 in order.
    ASSERT_TRUE(QelmXmlWriteIntArray(list, values));
    const gzn::XmlElement* c = list->firstChildElement();
    for (int i = 0; i < 3; ++i, c = c->nextSiblingElement()) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->name(), gzn::String("Value") + gzn::String::number(i));
    }
    gzn::XmlElement* other = root->addChildElement("Other");
    other->addChildElement("A", "5");
    other->addChildElement("B", "x");
    other->addChildElement("C", "-2");
    WqIntArray back;
    // Every child element is read whatever its name, and text that is not a number, such as x,
    // gives 0.
    QelmXmlReadIntArray(list, &back);
    EXPECT_TRUE(back == values);
    WqIntArray back2;
    QelmXmlReadIntArray(other, &back2);
    ASSERT_EQ(back2.GetCount(), 3);
    EXPECT_EQ(back2[0], 5);
    EXPECT_EQ(back2[1], 0);
    EXPECT_EQ(back2[2], -2);

    gzn::XmlElement* m = root->addChildElement("Matrix");
    WqMatrix4 identity;
    ASSERT_TRUE(QelmXmlWriteMatrix(m, identity));
    // Each value is written with six decimal places, and values are separated by single spaces.
    EXPECT_EQ(m->firstChildElement("Row1")->valueText(), gzn::String("1.000000 0.000000 0.000000 0.000000"));
    // Row K lists value K-1 of each group of four: the K-th column of the stored rows.
    WqMatrix4 numbered;
    for (int i = 0; i < 16; ++i)
        numbered.m[i] = i;
    gzn::XmlElement* mn = root->addChildElement("Numbered");
    ASSERT_TRUE(QelmXmlWriteMatrix(mn, numbered));
    EXPECT_EQ(mn->firstChildElement("Row2")->valueText(), gzn::String("1.000000 5.000000 9.000000 13.000000"));
    EXPECT_EQ(mn->firstChildElement("Row4")->valueText(), gzn::String("3.000000 7.000000 11.000000 15.000000"));
    WqMatrix4 t;
    t.Translate(1.5, -2, 3);
    gzn::XmlElement* m2 = root->addChildElement("Matrix2");
    ASSERT_TRUE(QelmXmlWriteMatrix(m2, t));
    // The target starts as all zeros, so every value must come from the XML.
    WqMatrix4 read(0.0);
    ASSERT_TRUE(QelmXmlReadMatrix(m2, &read));
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(static_cast<float>(read.m[i]), static_cast<float>(t.m[i])) << i;
    gzn::XmlElement* m3 = root->addChildElement("Matrix3");
    m3->addChildElement("Row2", "1 2 x 4");
    WqMatrix4 partial;
    // Only Row2 exists here, and its token x reads back as infinity.
    ASSERT_TRUE(QelmXmlReadMatrix(m3, &partial));
    EXPECT_EQ(partial.GetRowPtr(0)[1], 1.0);
    EXPECT_EQ(partial.GetRowPtr(1)[1], 2.0);
    EXPECT_TRUE(std::isinf(partial.GetRowPtr(2)[1]));
    EXPECT_EQ(partial.GetRowPtr(3)[1], 4.0);
    EXPECT_EQ(partial.GetRowPtr(0)[0], 1.0);  // rows without an element stay as they were
}

TEST(QelmAccess, PropertyFile)
{
    TempDir dir;
    QelmAccess qa;
    createFile(qa, dir.file("props.qelm"));
    // The collection holds one set of class Scene with a single string property.
    gzn::ref<gzn::PropertySetCollection> props(new gzn::PropertySetCollection);
    gzn::ref<gzn::PropertySet> set(new gzn::PropertySet("Scene"));
    set->setValue("BackgroundColor", gzn::Variant(gzn::String("white")));
    props->addPropertySet(set.p());
    ASSERT_TRUE(qa.WriteProperties(W(L"Case1\\QelmProperties.xml"), *props));
    ASSERT_TRUE(qa.WriteProperties(W(L"Case1\\QelmProperties.xml"), *props));  // overwrites
    // A name made only of spaces counts as no file name.
    std::string log = captured([&] { EXPECT_FALSE(qa.WriteProperties(W(L" "), *props)); });
    EXPECT_NE(log.find("No file name."), std::string::npos);
    gzn::ref<gzn::XmlDocument> back = gzn::XmlDocument::create();
    ASSERT_TRUE(qa.ReadXmlFile(W(L"Case1\\QelmProperties.xml"), back.p()));
    const gzn::XmlElement* root = back->getRootElement("QelmProperties");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getAttributeString("xmlns"), gzn::String(gzn::XML_NAMESPACE_URI));
    const gzn::XmlElement* collection = root->firstChildElement("PropertySetCollection");
    ASSERT_NE(collection, nullptr);
    const gzn::XmlElement* ps = collection->firstChildElement("PropertySet");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->getAttributeString("classType"), gzn::String("Scene"));
    WqStringArray names;
    ASSERT_TRUE(qa.FindFiles(W(L"Case1"), false, &names));
    // One entry remains after two writes, so the second write replaced the first.
    EXPECT_EQ(names.GetCount(), 1);
}

TEST(QelmAccess, MemoryArchiveAndUpdateMode)
{
    QelmZipMemFile* mem = new QelmZipMemFile;
    // The extra reference keeps the memory archive alive across the containers below, and
    // ReleaseSafe at the end drops it.
    mem->AddRef();
    {
        QelmAccess qa;
        ASSERT_TRUE(qa.Open(mem, WQZIP_ACCESS_CREATE));
        gzn::ref<gzn::XmlDocument> main = qa.CreateMainDocument(W(L"App"), W(L"Vendor"), 1, nullptr);
        ASSERT_TRUE(qa.WriteMainDocument(*main));
        writeEveryKind(qa);
        ASSERT_TRUE(qa.Close());
    }
    std::string digital;
    {
        // Update mode: one more case, then close with the digital signature: computed from
        // the finished archive, since the file was not written by this container.
        QelmAccess qa;
        ASSERT_TRUE(qa.Open(mem, WQZIP_ACCESS_UPDATE));
        ASSERT_TRUE(qa.AddCase(caseDocument(2, nullptr).p(), false));
        qa.SetCreateDigitalSignature(true);
        ASSERT_TRUE(qa.Close());
        // The same container object can open again after Close.
        ASSERT_TRUE(qa.Open(mem, WQZIP_ACCESS_READONLY));
        WqString stored;
        ASSERT_TRUE(qa.GetDigitalSignature(&stored));
        digital = ascii(stored);
        EXPECT_EQ(digital.size(), 32u);
        int cases = 0;
        ASSERT_TRUE(qa.GetNumCases(&cases));
        // There are two cases: the one from writeEveryKind and the one added in update mode.
        EXPECT_EQ(cases, 2);
        checkEveryKind(qa);
    }
    QelmAccess qa;
    ASSERT_TRUE(qa.Open(mem, WQZIP_ACCESS_READONLY));
    WqString again;
    // Computing the digest again from the reopened archive gives the stored value.
    ASSERT_TRUE(qa.CreateDigitalSignature(&again));
    EXPECT_EQ(ascii(again), digital);
    qa.Close();
    WqRefCountClass::ReleaseSafe(mem);
}

} // namespace wq_o_qelm_access_test
