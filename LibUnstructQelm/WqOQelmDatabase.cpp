/*
 * Manages one database inside an archive reached through QelmAccess: it writes a database record,
 * block XML files and data files (binary or text), and reads them back into typed blocks. Writing
 * starts with Create, which assigns the ID and folder and opens an in-memory table of contents;
 * each WriteBlock appends a TOC entry, and WriteTOC stores it. Reading starts with Parse, which
 * loads the database record, then builds blocks from the stored TOC if there is one, or else by
 * scanning the folder's XML files. Blocks are held in one list per block type, sorted by ascending
 * ID with no duplicates, and each list holds one reference per block. All data paths are formed as
 * folder, backslash, file name.
 */
#include "LibUnstructQelm/WqOQelmDatabase.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "LibCore/xml/gznXmlNamespace.h"
#include "LibUnstructGrid/base/WqProgress.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmDataText_p.h"

namespace {

// Indexed by block type number, so the order must match the type constants; QelmBlockTypeName and
// QelmBlockTypeFromName translate in both directions through this table.
const char* const kBlockTypeNames[QELM_NUM_BLOCK_TYPES] = {
    "Nodes", "IndexedFaceSet", "Elements", "Geometry", "ResultValues", "Results", "Texture",
    "User", "CrossSections", "Directions", "StateInfo", "Set", "Plot2D", "PerElementProperties",
    "TransformationResultValues", "TransformationResults", "PrecomputedItem",
    "PositionResultValues", "GeometryInfo", "PrecomputedCuttingPlane", "PrecomputedIsosurface",
    "PrecomputedParticleTraceGroup", "PrecomputedIsovolume"};

// Separator placed between the database folder and a file name in archive entry paths.
const wchar_t kSep[] = L"\\";

// Converts to the string type the XML and logging calls take.
gzn::String G(const WqString& s) { return s.ToGznString(); }

// Values above this single-precision number are written as "UNDEF" in text data files.
bool IsUndefinedFloat(float v) { return v > 2.99e38f; }

} // namespace

// Returns "INVALID_BLOCK" for any number outside the table rather than indexing past it.
WqString QelmBlockTypeName(int type)
{
    if (type < 0 || type >= QELM_NUM_BLOCK_TYPES)
        return WqString("INVALID_BLOCK");
    return WqString(kBlockTypeNames[type]);
}

// Linear search over every name; a name matching none of them yields QELM_BLOCK_INVALID, which
// both parsers treat as an unknown block type.
int QelmBlockTypeFromName(const WqString& name)
{
    for (int i = 0; i < QELM_NUM_BLOCK_TYPES; ++i)
        if (name == WqString(kBlockTypeNames[i]))
            return i;
    return QELM_BLOCK_INVALID;
}

// The logger is looked up once here; LogOn checks it before every error message.
QelmDatabase::QelmDatabase(QelmAccess* access)
    : m_access(access), m_logger(gzn::LogManager::instance()->logger("mor.gzn.unstruct.qelm"))
{
}

// Releases every block reference the type lists still hold.
QelmDatabase::~QelmDatabase()
{
    FreeBlockLists();
}

// Errors are logged only when a logger exists and its level is at least LEVEL_ERROR.
bool QelmDatabase::LogOn() const
{
    return m_logger.p() && m_logger->level() >= gzn::Logger::LEVEL_ERROR;
}

// Wrapped in do/while(0) so the macro acts as one statement inside unbraced if/else branches.
#define QELM_DB_ERROR(msg)                                                                    \
    do {                                                                                      \
        if (LogOn())                                                                          \
            m_logger->error((msg), GZN_CODE_LOCATION);                                        \
    } while (0)

// Drops the one reference each list holds per block, then deletes the container; clearing the
// pointer lets a later call, such as from the destructor after a second Parse, return at once.
void QelmDatabase::FreeBlockLists()
{
    if (!m_blockLists)
        return;
    for (auto& list : *m_blockLists)
        for (QelmBlock* b : list)
            b->Release();
    delete m_blockLists;
    m_blockLists = nullptr;
}

// Starts a fresh TOC whose root carries m_id, so callers must set m_id first; Create and Parse
// both do so before calling this.
void QelmDatabase::StartTOC()
{
    m_toc = gzn::XmlDocument::create();
    gzn::XmlElement* root = m_toc->createRootElement("DatabaseTOC", -1, gzn::XML_NAMESPACE_URI);
    if (root)
        root->setAttributeInt("DatabaseID", m_id);
}

// With no folder set the bare file name is the entry; otherwise, e.g. folder "Database007" and
// "Nodes.xml" give "Database007\Nodes.xml".
WqString QelmDatabase::EntryName(const WqString& fileName) const
{
    if (m_folder.IsEmpty())
        return fileName;
    return m_folder + WqString(kSep) + fileName;
}

// ---------------------------------------------------------------------------------------
// Writing

bool QelmDatabase::Create(const WqString& name, int id, const WqString& sourceName)
{
    // Every later step goes through the access object, so there is nothing to do without one.
    if (!m_access) {
        QELM_DB_ERROR("File structure error.");
        return false;
    }
    QelmInfoDatabase info;
    // Fails only when the lookup itself fails; a lookup that finds nothing leaves info.id
    // negative.
    if (!m_access->GetDatabaseByID(id, &info)) {
        QELM_DB_ERROR("File structure error.");
        return false;
    }
    // A non-negative ID in the result means the archive already has a database with this ID.
    if (info.id >= 0) {
        QELM_DB_ERROR(gzn::String("Database with ID=%1 already exists").arg(id));
        return false;
    }
    m_name = name;
    m_sourceName = sourceName;
    m_id = id;
    // The folder name pads the ID to three digits: ID 7 gives "Database007", ID 1234 gives
    // "Database1234".
    m_folder = WqString::Format("Database%.3d", id);

    // Builds the database record holding the ID, name, folder and source name that Parse later
    // reads back from the root attributes.
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = doc->createRootElement("Database", -1, gzn::XML_NAMESPACE_URI);
    root->setAttributeInt("ID", m_id);
    root->setAttributeString("Name", G(m_name));
    root->setAttributeString("Folder", G(m_folder));
    root->setAttributeString("SourceName", G(m_sourceName));
    if (!m_access->AddDatabase(doc.p(), false)) {
        QELM_DB_ERROR("Error adding database.");
        return false;
    }
    // Opens the in-memory TOC only after the record is added, so WriteBlock calls that follow can
    // list their blocks.
    StartTOC();
    return true;
}

bool QelmDatabase::WriteXmlFile(const WqString& fileName, const gzn::XmlDocument& document,
                                bool overwrite)
{
    if (!m_access)
        return false;
    // Unlike ReadXmlFile, the folder and separator are always prefixed here.
    return m_access->WriteXmlFile(m_folder + WqString(kSep) + fileName, document, overwrite);
}

bool QelmDatabase::ReadXmlFile(const WqString& fileName, gzn::XmlDocument* document)
{
    if (!m_access || !document)
        return false;
    // Resolves the name relative to the database folder through EntryName.
    return m_access->ReadXmlFile(EntryName(fileName), document);
}

bool QelmDatabase::WriteBlock(const WqString& typeName, int id, const WqString& fileName,
                              const gzn::XmlDocument& document, bool overwrite)
{
    // A failed write adds no TOC entry, so the TOC lists only blocks whose XML file was stored.
    if (!WriteXmlFile(fileName, document, overwrite)) {
        QELM_DB_ERROR(gzn::String("Error writing block xml file (type '%1' ID %2)").arg(G(typeName)).arg(id));
        return false;
    }
    // Entries are recorded only once StartTOC has run (after Create or Parse); they reach the
    // archive only when WriteTOC is called.
    if (m_toc.p()) {
        gzn::XmlElement* root = m_toc->getRootElement("DatabaseTOC");
        if (root) {
            gzn::XmlElement* e = root->addChildElement(G(typeName));
            e->setAttributeInt("ID", id);
            e->setAttributeString("File", G(fileName));
        }
    }
    return true;
}

// Should be called after the last WriteBlock; overwrite is true, so each call replaces the stored
// TOC with the current one.
bool QelmDatabase::WriteTOC()
{
    if (!m_toc.p())
        return false;
    if (!WriteXmlFile(WqString("Database-TOC.xml"), *m_toc, true)) {
        QELM_DB_ERROR("Cannot write Database TOC to archive.");
        return false;
    }
    return true;
}

// The extension picked here also decides how the file is read back: readers treat ".txt" names as
// text and every other name as binary.
WqString QelmDatabase::DataFileName(const WqString& baseName) const
{
    return baseName + WqString(m_writeAscii ? ".txt" : ".dat");
}

namespace {

// One text line of a data file, built in a small buffer without any locale dependence.
class LineBuilder {
public:
    // Resets the line so one builder can be reused; nothing is freed.
    void Clear() { m_len = 0; }
    void AddFloat(float v) { AddG(static_cast<double>(v)); }
    // Six significant digits in %g style with no locale, e.g. 3.14159265 becomes "3.14159"; the
    // end limit keeps two bytes free for the newline and terminator.
    void AddG(double v)
    {
        auto r = std::to_chars(m_buf + m_len, m_buf + sizeof(m_buf) - 2, v, std::chars_format::general, 6);
        m_len = static_cast<int>(r.ptr - m_buf);
    }
    // Writes plain decimal digits; an int takes at most 11 characters, e.g. "-2147483648".
    void AddInt(int v)
    {
        auto r = std::to_chars(m_buf + m_len, m_buf + sizeof(m_buf) - 2, v);
        m_len = static_cast<int>(r.ptr - m_buf);
    }
    // Appends without a bounds check; callers keep lines short enough for the buffer.
    void AddChar(char c) { m_buf[m_len++] = c; }
    void AddText(const char* t)
    {
        while (*t)
            m_buf[m_len++] = *t++;
    }
    // Terminates the buffer at the current length before copying it into a WqString.
    WqString Get()
    {
        m_buf[m_len] = 0;
        return WqString(m_buf);
    }
    int Room() const { return static_cast<int>(sizeof(m_buf)) - m_len; }

private:
    // At most 20 ints of up to 11 characters plus spaces, or 6 floats, fit well inside 512 bytes.
    char m_buf[512];
    int m_len = 0;
};

} // namespace

bool QelmDatabase::WriteDataInt(const WqString& baseName, const WqIntArray& values, unsigned int perLine)
{
    // Caps a text line at 20 values; the limit is checked before the mode, so it applies to binary
    // writes too.
    if (perLine > 20) {
        QELM_DB_ERROR(gzn::String("Max number of items per line is 20, %1 were requested").arg(perLine));
        return false;
    }
    if (!m_access)
        return false;
    const WqString name = m_folder + WqString(kSep) + DataFileName(baseName);
    // In binary mode the whole array goes to the access layer in one call, and perLine plays no
    // part.
    if (!m_writeAscii) {
        if (!m_access->WriteDataInt(name, values)) {
            QELM_DB_ERROR("CCould not write new file for binary int data.");
            return false;
        }
        return true;
    }
    if (!m_access->OpenNewFile(name)) {
        QELM_DB_ERROR("Could not open new file for ASCII int data.");
        return false;
    }
    const int n = values.GetCount();
    LineBuilder line;
    int i = 0;
    // Full groups of perLine values share a line, each followed by a space; once fewer than
    // perLine remain, or perLine is below 2, each value gets its own line. For example 7 values
    // with perLine 3 give "a b c ", "d e f ", "g".
    while (i < n) {
        line.Clear();
        if (perLine < 2 || static_cast<unsigned>(n - i) < perLine) {
            line.AddInt(values[i]);
            ++i;
        } else {
            for (unsigned k = 0; k < perLine; ++k, ++i) {
                line.AddInt(values[i]);
                line.AddChar(' ');
            }
        }
        line.AddChar('\n');
        if (!m_access->WriteNewFile(line.Get())) {
            QELM_DB_ERROR("Could not write new file for ASCII int data.");
            return false;
        }
    }
    return m_access->CloseNewFile();
}

// Writes one text line for count values; any value above the threshold turns the entire line into
// "UNDEF". For example (1, 2, 3e38) becomes "UNDEF", and the readers then fill every component of
// that line.
bool QelmDatabase::WriteFloatTextLine(const float* v, int count, const char* failureText)
{
    LineBuilder line;
    bool undef = false;
    for (int k = 0; k < count; ++k)
        undef = undef || IsUndefinedFloat(v[k]);
    if (undef) {
        line.AddText("UNDEF");
    } else {
        for (int k = 0; k < count; ++k) {
            if (k)
                line.AddChar(' ');
            line.AddFloat(v[k]);
        }
    }
    line.AddChar('\n');
    if (!m_access->WriteNewFile(line.Get())) {
        QELM_DB_ERROR(failureText);
        return false;
    }
    return true;
}

// Text mode writes one value per line, which is the layout ReadDataFloat expects.
bool QelmDatabase::WriteDataFloat(const WqString& baseName, const WqFloatArray& values)
{
    if (!m_access)
        return false;
    const WqString name = m_folder + WqString(kSep) + DataFileName(baseName);
    if (!m_writeAscii) {
        if (!m_access->WriteDataFloat(name, values)) {
            QELM_DB_ERROR("Error writing binary float data.");
            return false;
        }
        return true;
    }
    if (!m_access->OpenNewFile(name)) {
        QELM_DB_ERROR("Could not open new file for ASCII float data.");
        return false;
    }
    for (int i = 0; i < values.GetCount(); ++i)
        if (!WriteFloatTextLine(values.GetData() + i, 1, "Error writing ASCII float value."))
            return false;
    return m_access->CloseNewFile();
}

// Text mode writes one "x y z" line per vector; binary mode stores the components as floats.
bool QelmDatabase::WriteDataVector(const WqString& baseName, const WqVectorFloatArray& values)
{
    if (!m_access)
        return false;
    const WqString name = m_folder + WqString(kSep) + DataFileName(baseName);
    if (!m_writeAscii) {
        if (!m_access->WriteDataVectorAsFloat(name, values)) {
            QELM_DB_ERROR("Error writing binary vector data.");
            return false;
        }
        return true;
    }
    if (!m_access->OpenNewFile(name)) {
        QELM_DB_ERROR("Could not open new file for ASCII vector data.");
        return false;
    }
    for (int i = 0; i < values.GetCount(); ++i) {
        const float v[3] = {values[i].x, values[i].y, values[i].z};
        if (!WriteFloatTextLine(v, 3, "Error writing ASCII vector value."))
            return false;
    }
    return m_access->CloseNewFile();
}

// Tensors are flat arrays of six floats each.
bool QelmDatabase::WriteDataTensor(const WqString& baseName, const WqFloatArray& values)
{
    if (!m_access)
        return false;
    const WqString name = m_folder + WqString(kSep) + DataFileName(baseName);
    if (!m_writeAscii) {
        if (!m_access->WriteDataFloat(name, values)) {
            QELM_DB_ERROR("Error writing binary tensor data.");
            return false;
        }
        return true;
    }
    if (!m_access->OpenNewFile(name)) {
        QELM_DB_ERROR("Could not open new file for ASCII tensor data.");
        return false;
    }
    // Text mode writes one six-value line per tensor; only whole groups of six are written, so
    // trailing values beyond a multiple of six produce no line, while binary mode stores the whole
    // array.
    const int n = values.GetCount() / 6;
    for (int t = 0; t < n; ++t)
        if (!WriteFloatTextLine(values.GetData() + 6 * t, 6, "Error writing ASCII tensor value."))
            return false;
    return m_access->CloseNewFile();
}

// Records a data file in block XML under the name DataFileName gives it now, so m_writeAscii must
// be the same as when the data file itself was written.
bool QelmDatabase::AddFileElement(gzn::XmlElement* parent, const WqString& baseName, unsigned int numItems,
                                  const WqString& idsBaseName)
{
    if (!parent)
        return false;
    gzn::XmlElement* e = parent->addChildElement("File");
    e->setAttributeString("Filename", G(DataFileName(baseName)));
    e->setAttributeString("NumItems", gzn::String::number(numItems));
    // The IDs attribute is omitted for a blank base name; ReadFileElement then reads it back as
    // empty.
    if (!idsBaseName.IsBlank())
        e->setAttributeString("IDs", G(DataFileName(idsBaseName)));
    return true;
}

// Same as AddFileElement but under a caller-chosen element name and with no IDs file.
bool QelmDatabase::AddFileElementNoIDs(gzn::XmlElement* parent, const WqString& elementName,
                                       const WqString& baseName, unsigned int numItems)
{
    if (!parent)
        return false;
    gzn::XmlElement* e = parent->addChildElement(G(elementName));
    e->setAttributeString("Filename", G(DataFileName(baseName)));
    e->setAttributeString("NumItems", gzn::String::number(numItems));
    return true;
}

// ---------------------------------------------------------------------------------------
// Reading

bool QelmDatabase::ReadFileElement(const gzn::XmlElement* parent, WqString* fileName, int* numItems,
                                   WqString* idsFileName)
{
    if (!parent || !fileName)
        return false;
    // Only the first "File" child is read; any further ones are ignored.
    const gzn::XmlElement* e = parent->firstChildElement("File");
    if (!e)
        return false;
    *fileName = WqString(e->getAttributeString("Filename"));
    if (idsFileName)
        *idsFileName = WqString(e->getAttributeString("IDs"));
    // A missing NumItems reads as -1, which no read count can equal, so the later count check
    // rejects the data.
    if (numItems)
        *numItems = e->getAttributeInt("NumItems", -1);
    // The outputs are filled even on failure; only a non-blank file name counts as success.
    return !fileName->IsBlank();
}

bool QelmDatabase::ReadFileElementNoIDs(const gzn::XmlElement* parent, const WqString& elementName,
                                        WqString* fileName, int* numItems)
{
    if (!parent || !fileName)
        return false;
    const gzn::XmlElement* e = parent->firstChildElement(G(elementName));
    if (!e)
        return false;
    *fileName = WqString(e->getAttributeString("Filename"));
    if (numItems)
        *numItems = e->getAttributeInt("NumItems", -1);
    return !fileName->IsBlank();
}

namespace {

// An empty text entry holds no items; it is what the writers make of an empty array, so it
// reads back as such and the expected count decides.

bool IsTextDataFile(const WqString& fileName)
{
    // Case-insensitive suffix test: "a.Txt" is text, while "txt" is too short and is not.
    WqString upper = fileName.GetUpper();
    const int n = upper.GetLengthConst();
    if (n < 4)
        return false;
    return upper.Right(4) == WqString(".TXT");
}

// The room to reserve for items announced by a file element: never more than the text
// could hold (two bytes per value at least), so that a hostile count cannot exhaust memory.
int ReserveCount(int64_t expected, unsigned bytes, int valuesPerItem)
{
    // Negative or missing counts reserve nothing.
    if (expected < 0)
        return 0;
    // Example: a count of 1,000,000 vector items from a 100-byte text gives most = 100 / 6 + 1 =
    // 17, so only 17 items are reserved.
    int64_t most = static_cast<int64_t>(bytes) / (2 * valuesPerItem) + 1;
    if (expected > most)
        expected = most;
    return static_cast<int>(expected);
}

} // namespace

// Shared last step of the single-value, vector and int readers; a mismatch is logged with both
// counts and fails the read.
bool QelmDatabase::CheckItemCount(const WqString& name, int expectedCount, int count) const
{
    if (count == expectedCount)
        return true;
    QELM_DB_ERROR(gzn::String("Number of specified items (%1) does not match number of items (%2) in '%3'")
                      .arg(expectedCount).arg(count).arg(G(name)));
    return false;
}

bool QelmDatabase::ReadDataInt(const WqString& fileName, WqIntArray* values, int expectedCount)
{
    if (!m_access || !values)
        return false;
    const WqString name = EntryName(fileName);
    // The file name alone picks the format: ".txt" names are parsed as text, anything else goes to
    // the binary reader.
    if (IsTextDataFile(fileName)) {
        QelmZipRawData raw;
        if (!m_access->ReadDataRaw(name, &raw)) {
            QELM_DB_ERROR("Could not read ASCII int data");
            return false;
        }
        // Reserves room up front, bounded by the text size, before values are appended one by one.
        if (!values->Alloc(ReserveCount(expectedCount, raw.size, 1)))
            return false;
        QelmTextCursor cur(reinterpret_cast<const char*>(raw.data), raw.size);
        while (!cur.AtEnd()) {
            QelmTextLine line = cur.NextLine();
            int got[20];
            // Each line may hold 1 to 20 integers, so text from WriteDataInt reads back whatever
            // perLine it used; a line yielding none fails the whole read.
            const int n = line.ScanInts(got, 20);
            if (n < 1) {
                QELM_DB_ERROR(gzn::String("Could not read integer values '%1' from file '%2'")
                                  .arg(line.Text()).arg(G(name)));
                return false;
            }
            for (int k = 0; k < n; ++k)
                if (!values->Add(got[k]))
                    return false;
        }
    } else if (!m_access->ReadDataInt(name, values)) {
        QELM_DB_ERROR("Could not read binary int data.");
        return false;
    }
    return CheckItemCount(name, expectedCount, values->GetCount());
}

bool QelmDatabase::ReadDataFloat(const WqString& fileName, WqFloatArray* values, int expectedCount)
{
    if (!m_access || !values)
        return false;
    const WqString name = EntryName(fileName);
    if (IsTextDataFile(fileName)) {
        QelmZipRawData raw;
        if (!m_access->ReadDataRaw(name, &raw)) {
            QELM_DB_ERROR("Could not read ASCII float data");
            return false;
        }
        if (!values->Alloc(ReserveCount(expectedCount, raw.size, 1)))
            return false;
        QelmTextCursor cur(reinterpret_cast<const char*>(raw.data), raw.size);
        while (!cur.AtEnd()) {
            QelmTextLine line = cur.NextLine();
            float v = 0.0f;
            // A line starting with U (the "UNDEF" the writer emits) becomes FLT_MAX, which is
            // above the writer's threshold and so is written back as UNDEF.
            if (line.StartsWithU()) {
                v = FLT_MAX;
            } else if (line.ScanFloats(&v, 1) != 1) {
                QELM_DB_ERROR(gzn::String("Could not read one float value in file '%1' (text: %2 ...)")
                                  .arg(G(name)).arg(line.Preview(15)));
                return false;
            }
            if (!values->Add(v))
                return false;
        }
    } else if (!m_access->ReadDataFloat(name, values)) {
        QELM_DB_ERROR("Could not read binary float data.");
        return false;
    }
    return CheckItemCount(name, expectedCount, values->GetCount());
}

bool QelmDatabase::ReadDataVector(const WqString& fileName, WqVectorFloatArray* values, int expectedCount)
{
    if (!m_access || !values)
        return false;
    const WqString name = EntryName(fileName);
    if (IsTextDataFile(fileName)) {
        QelmZipRawData raw;
        if (!m_access->ReadDataRaw(name, &raw)) {
            QELM_DB_ERROR("Could not read ASCII vector data");
            return false;
        }
        if (!values->Alloc(ReserveCount(expectedCount, raw.size, 3)))
            return false;
        QelmTextCursor cur(reinterpret_cast<const char*>(raw.data), raw.size);
        while (!cur.AtEnd()) {
            QelmTextLine line = cur.NextLine();
            float v[3];
            // As with floats, an undefined line sets all three components at once.
            if (line.StartsWithU()) {
                // The largest double narrowed to single precision.
                const float inf = static_cast<float>(static_cast<double>(HUGE_VAL));
                v[0] = v[1] = v[2] = inf;
            } else if (line.ScanFloats(v, 3) != 3) {
                QELM_DB_ERROR(gzn::String("Could not read three float values in file '%1' (text: %2 ...)")
                                  .arg(G(name)).arg(line.Preview(45)));
                return false;
            }
            if (!values->Add(WqVectorFloat(v[0], v[1], v[2])))
                return false;
        }
    } else if (!m_access->ReadDataVectorAsFloat(name, values)) {
        QELM_DB_ERROR("Could not read binary vector data.");
        return false;
    }
    return CheckItemCount(name, expectedCount, values->GetCount());
}

bool QelmDatabase::ReadDataTensor(const WqString& fileName, WqFloatArray* values, int expectedTensorCount)
{
    if (!m_access || !values)
        return false;
    const WqString name = EntryName(fileName);
    if (IsTextDataFile(fileName)) {
        QelmZipRawData raw;
        if (!m_access->ReadDataRaw(name, &raw)) {
            QELM_DB_ERROR("Could not read ASCII tensor data");
            return false;
        }
        // The reservation is counted in tensors and then scaled by six, e.g. 10 tensors from 1000
        // bytes gives min(10, 1000 / 12 + 1 = 84) = 10, so 60 floats; the product is formed in 64
        // bits before narrowing.
        const int reserve = ReserveCount(expectedTensorCount, raw.size, 6);
        if (!values->Alloc(static_cast<int>(static_cast<int64_t>(reserve) * 6)))
            return false;
        QelmTextCursor cur(reinterpret_cast<const char*>(raw.data), raw.size);
        while (!cur.AtEnd()) {
            QelmTextLine line = cur.NextLine();
            float v[6];
            // An undefined line fills all six components with FLT_MAX.
            if (line.StartsWithU()) {
                for (float& x : v)
                    x = FLT_MAX;
            } else if (line.ScanFloats(v, 6) != 6) {
                QELM_DB_ERROR(gzn::String("Could not read six float values in file '%1' (text: %2 ...)")
                                  .arg(G(name)).arg(line.Preview(45)));
                return false;
            }
            for (float x : v)
                if (!values->Add(x))
                    return false;
        }
    } else if (!m_access->ReadDataFloat(name, values)) {
        QELM_DB_ERROR("Could not read binary tensor data.");
        return false;
    }
    // Needs both a whole number of six-value groups and the announced tensor count; the first test
    // matters mainly for binary data, whose length is not checked in groups.
    if (values->GetCount() % 6 != 0 || values->GetCount() / 6 != expectedTensorCount) {
        QELM_DB_ERROR(gzn::String("Number of specified tensors (%1) does not match number of tensors (%2) in '%3'")
                          .arg(expectedTensorCount).arg(values->GetCount() / 6).arg(G(name)));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Parsing

bool QelmDatabase::Parse(const WqString& databaseXmlPath, WqProgress* progress)
{
    // Sets the progress text before any check, so it is shown even if parsing stops early.
    WqProgress::SetText(progress, WqString("Parsing Qelm file..."));
    if (!m_access)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    if (!m_access->ReadXmlFile(databaseXmlPath, doc.p())) {
        QELM_DB_ERROR("Database Xml file not found.");
        return false;
    }
    const gzn::XmlElement* root = doc->getRootElement("Database");
    if (!root) {
        QELM_DB_ERROR("Illegal root element in database.xml file.");
        return false;
    }
    // The ID, folder and names come from attributes of the root; a missing ID reads as -1 and is
    // rejected below.
    m_id = root->getAttributeInt("ID", -1);
    m_name = WqString(root->getAttributeString("Name"));
    m_folder = WqString(root->getAttributeString("Folder"));
    m_sourceName = WqString(root->getAttributeString("SourceName"));
    if (m_id < 0) {
        QELM_DB_ERROR(gzn::String("Invalid Database ID %1 specified").arg(m_id));
        return false;
    }
    // A blank folder would make every entry path point outside the database, so parsing stops
    // here.
    if (m_folder.IsBlank()) {
        QELM_DB_ERROR("Invalid Database Folder, is blank.");
        return false;
    }
    // Any blocks from an earlier Parse are released before one empty list per block type is made.
    FreeBlockLists();
    try {
        m_blockLists = new std::vector<std::vector<QelmBlock*>>(QELM_NUM_BLOCK_TYPES);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The in-memory TOC is rebuilt from what is loaded, so a later WriteTOC stores the blocks
    // actually found.
    StartTOC();
    const WqString tocPath = m_folder + WqString(kSep) + WqString("Database-TOC.xml");
    // The stored TOC is preferred; only an archive without one is scanned file by file.
    try {
        if (m_access->FileExists(tocPath))
            return ParseTOC(tocPath);
        return ParseArchive();
    } catch (const std::bad_alloc&) {
        QELM_DB_ERROR("Out of memory while parsing the database.");
        return false;
    }
}

namespace {

// Appends a child naming one block to the table of contents.
void AddTocEntry(gzn::XmlDocument* toc, int type, int id, const WqString& file)
{
    // Does nothing without a TOC or its root, so loading can continue either way.
    if (!toc)
        return;
    gzn::XmlElement* root = toc->getRootElement("DatabaseTOC");
    if (!root)
        return;
    // Uses the canonical type name from the table, the same element names WriteBlock produces.
    gzn::XmlElement* e = root->addChildElement(QelmBlockTypeName(type).ToGznString());
    e->setAttributeInt("ID", id);
    e->setAttributeString("File", file.ToGznString());
}

} // namespace

bool QelmDatabase::ParseTOC(const WqString& tocPath)
{
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    if (!m_access->ReadXmlFile(tocPath, doc.p())) {
        QELM_DB_ERROR("Cannot find database TOC file.");
        return false;
    }
    const gzn::XmlElement* root = doc->getRootElement("DatabaseTOC");
    if (!root) {
        QELM_DB_ERROR("Illegal root element in database TOC file.");
        return false;
    }
    // The TOC must belong to the database just read; a missing DatabaseID reads as -1 and never
    // matches, since m_id is non-negative here.
    if (root->getAttributeInt("DatabaseID", -1) != m_id) {
        QELM_DB_ERROR("Illegal database ID in TOC file.");
        return false;
    }
    // Every child element is one block: its element name is the type, with ID and File attributes;
    // the first bad entry stops the whole parse and leaves the blocks added so far in the lists.
    for (const gzn::XmlElement* e = root->firstChildElement(); e; e = e->nextSiblingElement()) {
        const int id = e->getAttributeInt("ID", -1);
        const WqString fileName(e->getAttributeString("File"));
        const gzn::String typeName = e->name();
        const int type = QelmBlockTypeFromName(WqString(typeName));
        if (fileName.IsBlank()) {
            QELM_DB_ERROR("No filename specified for block.");
            return false;
        }
        if (id < 0) {
            QELM_DB_ERROR(gzn::String("Invalid ID %1 specified for block").arg(id));
            return false;
        }
        if (type == QELM_BLOCK_INVALID) {
            QELM_DB_ERROR(gzn::String("Invalid block type '%1' specified").arg(typeName));
            return false;
        }
        QelmBlock* block = QelmBlock::CreateBlock(type, this, id);
        if (!block) {
            QELM_DB_ERROR(gzn::String("Error create block (type '%1', ID %2)").arg(typeName).arg(id));
            return false;
        }
        // Holds a local reference while the block reads its metadata; after AddBlock takes its own
        // reference the local one is dropped, so on success the list owns the block.
        block->AddRef();
        block->SetFileName(fileName);
        if (!block->ReadMetaData()) {
            block->Release();
            QELM_DB_ERROR("Error reading block meta data.");
            return false;
        }
        const bool added = AddBlock(block);
        block->Release();
        if (!added) {
            QELM_DB_ERROR(gzn::String("Error adding block (type '%1', ID %2)").arg(typeName).arg(id));
            return false;
        }
        AddTocEntry(m_toc.p(), type, id, fileName);
    }
    return true;
}

bool QelmDatabase::ParseArchive()
{
    WqStringArray names;
    // Collects entry paths under the folder; each is filtered below by extension and name.
    if (!m_access->FindFiles(m_folder, true, &names))
        return false;
    for (int i = 0; i < names.GetCount(); ++i) {
        const WqString path = names.GetAt(i);
        WqString ext = path;
        // The extension counts only when the dot found lies after the separator found, so a dot in
        // a folder name does not give a file an extension.
        const int dot = ext.Find(L'.', -1, false);
        const int slash = ext.Find(L'\\', -1, false);
        ext = (dot >= 0 && dot > slash) ? ext.Mid(dot) : WqString("");
        ext = ext.GetLower().GetTrimmed();
        if (!(ext == WqString(".xml")))
            continue;
        WqString file = slash >= 0 ? path.Mid(slash + 1) : path;
        file = file.GetLower().GetTrimmed();
        // The database record and the TOC are not blocks; the comparison is on the lowercased,
        // trimmed file name.
        if (file == WqString("database.xml") || file == WqString("database-toc.xml"))
            continue;
        gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
        if (!m_access->ReadXmlFile(path, doc.p()))
            return false;
        const gzn::XmlElement* root = doc->getRootElement();
        if (!root)
            continue;
        const gzn::String typeName = root->name();
        const int type = QelmBlockTypeFromName(WqString(typeName));
        // XML files whose root names no known block type are skipped rather than failing the
        // parse.
        if (type == QELM_BLOCK_INVALID)
            continue;
        const int id = root->getAttributeInt("ID", -1);
        if (id < 0) {
            QELM_DB_ERROR(gzn::String("Invalid ID specified for block (type '%1', ID %2)").arg(typeName).arg(id));
            return false;
        }
        QelmBlock* block = QelmBlock::CreateBlock(type, this, id);
        if (!block) {
            QELM_DB_ERROR(gzn::String("Error create block (type '%1', ID %2)").arg(typeName).arg(id));
            return false;
        }
        block->AddRef();
        const int firstSep = path.Find(L'\\');
        // The block's file name is the path after the first separator, i.e. relative to the
        // database folder: "Database007\Nodes1.xml" gives "Nodes1.xml".
        block->SetFileName(firstSep >= 0 ? path.Mid(firstSep + 1) : path);
        if (!block->ReadMetaData()) {
            block->Release();
            QELM_DB_ERROR(gzn::String("Error reading block meta data (type '%1', ID %2)").arg(typeName).arg(id));
            return false;
        }
        const bool added = AddBlock(block);
        block->Release();
        if (!added) {
            QELM_DB_ERROR(gzn::String("Error adding block (type '%1', ID %2)").arg(typeName).arg(id));
            return false;
        }
        // The TOC entry records the lowercased, trimmed last path part computed above.
        AddTocEntry(m_toc.p(), type, id, file);
    }
    return true;
}

// Requires m_blockLists and a valid type. Returns the index of the block with this ID (present
// set) or the index where it would be inserted to keep ascending order; IDs added in order take
// the append shortcut. Example: IDs [2, 5, 9] and id 6: mid 1 (5 < 6) sets lo 2, mid 2 (9 > 6)
// sets hi 1, so 2 is returned.
int QelmDatabase::FindInsertIndex(int type, int id, bool* present) const
{
    *present = false;
    const std::vector<QelmBlock*>& list = (*m_blockLists)[static_cast<size_t>(type)];
    const int n = static_cast<int>(list.size());
    if (n == 0)
        return 0;
    if (list[n - 1]->GetID() < id)
        return n;
    if (list[0]->GetID() > id)
        return 0;
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int v = list[mid]->GetID();
        if (v == id) {
            *present = true;
            return mid;
        }
        if (v < id)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return lo;
}

// Keeps each type list sorted by ID with at most one block per ID; a block with an ID already
// present replaces the old one, whose reference is dropped.
bool QelmDatabase::AddBlock(QelmBlock* block, bool* replaced)
{
    if (replaced)
        *replaced = false;
    if (!block || !m_blockLists)
        return false;
    const int type = block->GetType();
    if (type < 0 || type >= QELM_NUM_BLOCK_TYPES)
        return false;
    std::vector<QelmBlock*>& list = (*m_blockLists)[static_cast<size_t>(type)];
    // The reference is taken before any change; if the insert throws it is given back, so a failed
    // add leaves the count as it was.
    block->AddRef();
    bool present = false;
    int pos = FindInsertIndex(type, block->GetID(), &present);
    if (present) {
        if (replaced)
            *replaced = true;
        QelmBlock* old = list[static_cast<size_t>(pos)];
        list.erase(list.begin() + pos);
        old->Release();
        // Searches again after the erase so the insertion point refers to the shortened list.
        pos = FindInsertIndex(type, block->GetID(), &present);
    }
    try {
        list.insert(list.begin() + pos, block);
    } catch (const std::bad_alloc&) {
        block->Release();
        return false;
    }
    return true;
}

// Returns 0 before Parse, which lets GetBlock and FindBlockIndex reject bad input through this one
// check.
int QelmDatabase::GetNumBlocks(int type) const
{
    if (!m_blockLists || type < 0 || type >= QELM_NUM_BLOCK_TYPES)
        return 0;
    return static_cast<int>((*m_blockLists)[static_cast<size_t>(type)].size());
}

// Index is a position in the sorted list, not a block ID.
QelmBlock* QelmDatabase::GetBlock(int type, int index) const
{
    if (index < 0 || index >= GetNumBlocks(type))
        return nullptr;
    return (*m_blockLists)[static_cast<size_t>(type)][static_cast<size_t>(index)];
}

// Tries two direct guesses first: IDs numbered from 0 (index == id) or from 1 (index == id - 1).
// For example IDs [1, 2, 3] and id 3: index 3 is out of range, but list[2] has ID 3, so 2 is
// returned. Otherwise it falls back to binary search and returns -1 when the ID is absent.
int QelmDatabase::FindBlockIndex(int type, int id) const
{
    const int n = GetNumBlocks(type);
    if (id < 0 || n == 0)
        return -1;
    const std::vector<QelmBlock*>& list = (*m_blockLists)[static_cast<size_t>(type)];
    if (id < n && list[static_cast<size_t>(id)]->GetID() == id)
        return id;
    if (id >= 1 && id - 1 < n && list[static_cast<size_t>(id - 1)]->GetID() == id)
        return id - 1;
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int v = list[static_cast<size_t>(mid)]->GetID();
        if (v == id)
            return mid;
        if (v < id)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// Returns null for an unknown type, a negative ID or an ID that no block in that list has.
QelmBlock* QelmDatabase::GetBlockByID(int type, int id) const
{
    const int i = FindBlockIndex(type, id);
    return i < 0 ? nullptr : GetBlock(type, i);
}
