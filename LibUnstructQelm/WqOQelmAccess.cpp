/*
 * Reads and writes a Qelm archive: a zip container, driven through qzip::Archive, whose entries
 * use '\'-separated names and hold a top-level main document Qel.xml, case and database folders of
 * XML and binary data, images and property sets. Writes go through AddEntry or the OpenNewFile,
 * WriteNewFile, CloseNewFile sequence, which first drop any entry of the same name and feed the
 * bytes to two running digests. Writes of the main document are held in memory instead; Close
 * computes the tarvo and digital signatures, stores them into that held document and writes it
 * last. Library failures pass through KitFailure, which closes the archive after failure.
 */
#include "LibUnstructQelm/WqOQelmAccess.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "LibCore/xml/gznXmlNamespace.h"
#include "LibIo/gznPropertyXmlSerializer.h"
#include "LibUnstructGrid/storage/WqOFile.h"
#include "LibUnstructQelm/WqODigitalSignature.h"
#include "LibUnstructQelm/WqOQelmImageJpeg.h"
#include "platform/os/qpFileNames.h"
#include "platform/zip/qzipArchive.h"

namespace {

const char* const kCategory = "mor.gzn.unstruct.qelm";
const char* const kLibraryError = "Error returned from file access library : ";
const wchar_t* const kMainDocument = L"Qel.xml";

std::string toUtf8(const WqString& text)
{
    // A null text gives an empty name; otherwise the explicit length is passed, so the whole text
    // is encoded in the platform's UTF-8 file-name form.
    const wchar_t* p = text.GetPtr();
    if (!p)
        return std::string();
    return qplatform::encodeFileNameUtf8(std::wstring(p, static_cast<size_t>(text.GetLengthConst())));
}

WqString fromUtf8(const std::string& bytes)
{
    const std::wstring units = qplatform::decodeFileNameUtf8(bytes.c_str());
    return WqString(units.c_str());
}

// Names of the zip layer use '/'; the container's use '\'.
WqString kitName(const std::string& name)
{
    WqString w = fromUtf8(name);
    w.ReplaceChar(L'/', L'\\');
    return w;
}

WqString withBackslashes(const WqString& name)
{
    WqString w(name);
    w.ReplaceChar(L'/', L'\\');
    return w;
}

gzn::String g(const WqString& s) { return s.ToGznString(); }

// Empty and null names count 0 without a search.
int countBackslashes(const WqString& s) { return s.IsEmpty() ? 0 : s.CountChar(L'\\'); }

// The narrow form of a text: one byte per character.
std::vector<char> narrow(const WqString& text)
{
    const int n = text.GetLengthConst();
    // GetAsciiString also writes a terminator after n bytes.
    std::vector<char> bytes(static_cast<size_t>(n > 0 ? n : 0) + 1);
    if (n > 0)
        text.GetAsciiString(bytes.data(), n);
    bytes.pop_back();
    return bytes;
}

void wipe(std::string& s)
{
    // The bytes are zeroed before clear, which keeps the buffer, so the password no longer sits in
    // it.
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

bool isBigEndianHost()
{
    // The first stored byte of the 16-bit value 1 is 0 only on a big-endian host.
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 0;
}

void swap4(void* data, size_t count)
{
    // count is in 4-byte words, not bytes; each word's byte order is reversed in place.
    unsigned char* p = static_cast<unsigned char*>(data);
    for (size_t i = 0; i < count; ++i, p += 4) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
}

gzn::String formatDate(const WqDateTime& t)
{
    char buf[64];
    // '%.4d' pads with leading zeros to four digits: year 7, month 3, day 9 give '0007-03-09'.
    std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d", t.year, t.month, t.day);
    return gzn::String(buf);
}

gzn::String formatTime(const WqDateTime& t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", t.hour, t.minute, t.second);
    return gzn::String(buf);
}

// Builds the main document's tree under an empty document.
bool buildMainDocument(gzn::XmlDocument& document, const WqString& application, const WqString& vendorName,
                       int vendorId, const WqDateTime* time, bool withExportType, bool displayModelOnly)
{
    WqDateTime now;
    // Without a time the current date and time are stamped.
    if (!time) {
        WqGetCurrentDateTime(&now, true);
        time = &now;
    }
    gzn::XmlElement* root = document.createRootElement("Qel", -1, gzn::String(gzn::XML_NAMESPACE_URI));
    if (!root)
        return false;
    gzn::XmlElement* info = root->addChildElement("FileInfo");
    if (!info)
        return false;
    // Both signature elements start empty; Close fills them through StoreSignature.
    const gzn::String children[][2] = {
        {"ExportDate", formatDate(*time)},
        {"ExportTime", formatTime(*time)},
        {"ExportApplication", g(application)},
        {"VendorName", g(vendorName)},
        {"VendorID", gzn::String::number(vendorId)},
        {"TarvoSignature", gzn::String()},
        {"DigitalSignature", gzn::String()},
    };
    for (const auto& c : children)
        if (!info->addChildElement(c[0], c[1]))
            return false;
    // ExportType is added only for the header writer, after the signature elements; Cases and
    // Databases follow FileInfo. Any failed step returns false with the tree left partly built.
    if (withExportType &&
        !info->addChildElement("ExportType", displayModelOnly ? "DisplayModelOnly" : "FullElementModel"))
        return false;
    return root->addChildElement("Cases") && root->addChildElement("Databases");
}

// The entries each digest covers, by the entry's name ('\'-separated).
bool coveredByDigital(const WqString& name)
{
    const int slash = name.Find(L'\\', -1, false);
    if (slash < 0)
        return false;  // top level, the main document among them
    // The folder is everything before the last '\', upper-cased: 'Case1\Case.xml' (folder 'CASE1')
    // and 'Database2\x.dat' are covered, 'Images\snap.jpg' is not.
    WqString folder = name.Left(slash);
    folder.MakeUpper();
    return folder.Left(8) == WqString(L"DATABASE") || folder.Left(4) == WqString(L"CASE");
}

bool coveredByTarvo(const WqString& name)
{
    // Any name containing 'XML' in any case and any folder is covered except the top-level main
    // document: 'Case1\Case.xml' is covered by both digests, and 'sub\Qel.xml' is covered here
    // because it is not equal to 'QEL.XML'.
    WqString upper(name);
    upper.MakeUpper();
    return upper.Find(WqString(L"XML")) >= 0 && !(upper == WqString(L"QEL.XML"));
}

} // namespace

// ---------------------------------------------------------------------------------------------

void QelmZipRawData::Release()
{
    // Swapping with a temporary releases the capacity too, which clear would keep.
    std::vector<unsigned char>().swap(m_storage);
    data = nullptr;
    size = 0;
}

bool QelmZipRawData::Take(std::vector<unsigned char>& bytes)
{
    // size is unsigned, so more than UINT_MAX bytes are refused and nothing changes.
    if (bytes.size() > UINT_MAX)
        return false;
    // The bytes are taken by swap without copying; the caller's vector receives the previous
    // storage in exchange, and an empty result leaves data null.
    m_storage.swap(bytes);
    data = m_storage.empty() ? nullptr : m_storage.data();
    size = static_cast<unsigned>(m_storage.size());
    return true;
}

// The MemFile is owned here and deleted with the object.
QelmZipMemFile::QelmZipMemFile() : m_file(new qzip::MemFile) {}
QelmZipMemFile::~QelmZipMemFile() { delete m_file; }

// ---------------------------------------------------------------------------------------------

QelmAccess::QelmAccess()
    : m_zip(new qzip::Archive), m_logger(gzn::LogManager::instance()->logger(kCategory))
{
}

QelmAccess::~QelmAccess()
{
    // Close may still compute digests and write the held main document, so it runs before the
    // stream digests are deleted.
    Close();
    ResetStreamDigests(false);
    delete m_zip;
    WqRefCountClass::ReleaseSafe(m_memFile);
}

void QelmAccess::LogError(const gzn::String& text, const gzn::CodeLocation& where)
{
    // Messages are dropped when there is no logger or its level excludes errors.
    if (m_logger && m_logger->level() >= gzn::Logger::LEVEL_ERROR)
        m_logger->error(text, where);
}

bool QelmAccess::KitFailure(const char* prefix, LogMode mode, const gzn::CodeLocation& where)
{
    // The archive is always closed after failure; mode only decides whether the library's last
    // error is logged. Returning false lets callers return this call directly.
    m_zip->closeAfterFailure();
    if (mode == LOG_ERRORS)
        LogError(gzn::String(prefix) + gzn::String::fromUtf8(m_zip->lastError().c_str()), where);
    return false;
}

WqString QelmAccess::PathSeparator() { return WqString(L"\\"); }

bool QelmAccess::IsClosed() const { return !m_zip->isOpen(); }

void QelmAccess::SetCompressionSettings(int level, int addOptions, int bufferSize)
{
    // These apply to later AddEntry and OpenNewFile calls; entries already written keep their
    // settings.
    m_compressionLevel = level;
    m_addOptions = addOptions;
    m_addBufferSize = bufferSize;
}

void QelmAccess::SetCreateDigitalSignature(bool create) { m_createDigitalSignature = create; }

void QelmAccess::SetSignatureKey(const WqString& key) { m_signatureKey = key; }

// ---- open and close ----

bool QelmAccess::Open(const WqString& path, WqZipAccessMode mode)
{
    // Opening an open archive, a blank path or an unknown mode fails; an unknown mode is not
    // logged.
    if (m_zip->isOpen()) {
        LogError("The archive is open, close it before opening.");
        return false;
    }
    if (path.IsBlank()) {
        LogError("No filename specified.");
        return false;
    }
    if (mode != WQZIP_ACCESS_UPDATE && mode != WQZIP_ACCESS_READONLY && mode != WQZIP_ACCESS_CREATE)
        return false;
    const std::string file = toUtf8(path);
    // Only create mode may name a file that does not exist yet.
    if (mode != WQZIP_ACCESS_CREATE && !qplatform::fileExistsUtf8(file.c_str())) {
        LogError(gzn::String("File not found. '%1'").arg(g(path)));
        return false;
    }
    m_archivePath = path;
    // A memory file held from an earlier open is released, as this archive lives on disk.
    WqRefCountClass::ReleaseSafe(m_memFile);
    m_memFile = nullptr;
    const qzip::OpenMode kitMode = mode == WQZIP_ACCESS_CREATE     ? qzip::OpenMode::Create
                                   : mode == WQZIP_ACCESS_READONLY ? qzip::OpenMode::ReadOnly
                                                                   : qzip::OpenMode::Update;
    m_readOnly = mode == WQZIP_ACCESS_READONLY;
    // Running digests start valid only when creating: an existing archive already holds entries
    // that were never fed to them, and Digest then recomputes from the archive instead.
    ResetStreamDigests(mode == WQZIP_ACCESS_CREATE);
    // A main document held from an earlier session is dropped.
    m_heldMainDocument.clear();
    m_mainDocumentHeld = false;
    if (!m_zip->open(file, kitMode))
        return KitFailure(mode == WQZIP_ACCESS_CREATE ? "File creation error. Error returned from file access library : "
                                                      : "Error opening file. Error returned from file access library : ");
    if (!m_zip->isOpen()) {
        LogError("File still closed after opening it.");
        return false;
    }
    return true;
}

bool QelmAccess::Open(const QelmZipMemFile* memFile, WqZipAccessMode mode)
{
    if (m_zip->isOpen()) {
        LogError("The archive is open, close it before opening.");
        return false;
    }
    if (!memFile || (mode != WQZIP_ACCESS_UPDATE && mode != WQZIP_ACCESS_READONLY && mode != WQZIP_ACCESS_CREATE))
        return false;
    m_archivePath = WqString();
    // const_cast is needed because the archive writes into the memory file.
    QelmZipMemFile* file = const_cast<QelmZipMemFile*>(memFile);
    // The new file is referenced before the old one is released, and reopening the object already
    // held changes no count.
    if (file != m_memFile) {
        file->AddRef();
        WqRefCountClass::ReleaseSafe(m_memFile);
        m_memFile = file;
    }
    const qzip::OpenMode kitMode = mode == WQZIP_ACCESS_CREATE     ? qzip::OpenMode::Create
                                   : mode == WQZIP_ACCESS_READONLY ? qzip::OpenMode::ReadOnly
                                                                   : qzip::OpenMode::Update;
    m_readOnly = mode == WQZIP_ACCESS_READONLY;
    ResetStreamDigests(mode == WQZIP_ACCESS_CREATE);
    m_heldMainDocument.clear();
    m_mainDocumentHeld = false;
    if (!m_zip->open(file->GetMemFile(), kitMode))
        return KitFailure(mode == WQZIP_ACCESS_CREATE ? "File creation error. Error returned from file access library : "
                                                      : "Error opening file. Error returned from file access library : ");
    if (!m_zip->isOpen()) {
        LogError("File still closed after opening it.");
        return false;
    }
    return true;
}

bool QelmAccess::Close()
{
    if (!m_zip->isOpen())
        return true;
    // A read-only archive is closed without computing or storing anything.
    if (m_readOnly) {
        m_zip->close();
        return true;
    }
    // The digests cover the entries as they stand (the main document is not among them); they
    // go into the held main document, which is written last.
    if (!m_signatureKey.IsBlank()) {
        // The tarvo signature is made only when a key is set. Storing goes through the main
        // document, so with a key or the digital signature switched on Close fails, and abandons
        // the archive, when no main document is held or stored.
        WqString signature;
        if (!CreateTarvoSignature(&signature) || !StoreTarvoSignature(signature)) {
            Abandon();
            return false;
        }
    }
    if (m_createDigitalSignature) {
        WqString signature;
        if (!CreateDigitalSignature(&signature) || !StoreDigitalSignature(signature)) {
            Abandon();
            return false;
        }
    }
    if (!WriteHeldMainDocument()) {
        Abandon();
        return false;
    }
    // The held document has been written by now; only the library's close can still fail.
    if (!m_zip->close())
        return KitFailure(kLibraryError);
    return true;
}

void QelmAccess::Abandon()
{
    // The held main document is discarded and the archive closed without finishing; nothing held
    // is written.
    m_heldMainDocument.clear();
    m_mainDocumentHeld = false;
    if (m_zip->isOpen())
        m_zip->closeAfterFailure();
}

bool QelmAccess::IsMainDocumentName(const WqString& name)
{
    // Only the top-level name counts, compared case-insensitively after '/' becomes '\': 'qel.xml'
    // matches, 'Case1\Qel.xml' does not.
    WqString upper(withBackslashes(name));
    upper.MakeUpper();
    return upper == WqString(L"QEL.XML");
}

bool QelmAccess::WriteHeldMainDocument()
{
    if (!m_mainDocumentHeld)
        return true;
    const WqString name(kMainDocument);
    // The bytes are moved out and the hold cleared before writing, so a failed write does not
    // leave them held. Qel.xml is covered by neither digest, so writing it does not change them.
    std::vector<unsigned char> bytes;
    bytes.swap(m_heldMainDocument);
    m_mainDocumentHeld = false;
    return AddEntry(name, bytes.data(), bytes.size(), m_compressionLevel, m_addOptions,
                    "Could not write Xml file '%1' to archive");
}

bool QelmAccess::SetPassword(const WqString& password)
{
    if (!m_zip->isOpen()) {
        LogError("Cannot set password, file is closed");
        return false;
    }
    // The encryption method is set before the password.
    if (!m_zip->setEncryptionMethod(qzip::kEncryptAes256)) {
        LogError("Failed to set archive encryption method");
        return false;
    }
    std::string bytes = toUtf8(password);
    const bool ok = m_zip->setPassword(bytes);
    // The UTF-8 copy of the password is zeroed whatever the outcome.
    wipe(bytes);
    if (!ok) {
        LogError("Failed to set password on file");
        return false;
    }
    return true;
}

// ---- writing ----

bool QelmAccess::CanWrite()
{
    if (!m_zip->isOpen()) {
        LogError("Archive is not open.");
        return false;
    }
    if (m_readOnly) {
        LogError("The file is read only.");
        return false;
    }
    return true;
}

bool QelmAccess::RemoveEntryOfName(const WqString& name)
{
    // With no entry of that name the result is true while the archive is open, so the caller can
    // go on to add.
    const int existing = InternalFindFile(name, LOG_SILENT);
    if (existing < 0)
        return m_zip->isOpen();
    // Bytes already fed into a running digest cannot be taken back out, so the covering digest is
    // invalidated before removal and Digest recomputes later.
    StreamDigestRemoved(existing);
    if (!m_zip->removeEntry(static_cast<size_t>(existing)))
        return KitFailure(kLibraryError);
    return true;
}

bool QelmAccess::AddEntry(const WqString& name, const void* data, uint64_t size, int level, int options,
                          const char* failureText)
{
    // Any entry of the same name goes first, so each name appears once.
    if (!RemoveEntryOfName(name))
        return false;
    if (m_zip->addEntry(toUtf8(withBackslashes(name)), data, size, level, options)) {
        // The digests are fed only after the library has accepted the entry.
        StreamDigestBegin(name);
        StreamDigestFeed(data, static_cast<size_t>(size));
        return true;
    }
    // A failure that leaves the archive open is logged with the name; one that closed it reports
    // the library's error.
    if (m_zip->isOpen()) {
        LogError(gzn::String(failureText).arg(g(name)));
        return false;
    }
    return KitFailure(kLibraryError);
}

bool QelmAccess::WriteDataRaw(const WqString& name, const void* data, unsigned size, bool replace)
{
    if (!CanWrite())
        return false;
    if (name.IsBlank()) {
        LogError("No filename specified.");
        return false;
    }
    // Null data or a zero size writes an empty entry, with its own fixed level and options instead
    // of the configured ones.
    if (data && size != 0) {
        return AddEntry(name, data, size, m_compressionLevel, m_addOptions, "Could not add file '%1' to archive");
    }
    return AddEntry(name, nullptr, 0, -1, 7, "Could not add empty file '%1' to archive");
}

bool QelmAccess::WriteDataWords(const WqString& name, const void* data, size_t words, const char* failureText,
                                const gzn::CodeLocation& where)
{
    // The archive holds little-endian 4-byte words; a big-endian host writes a swapped copy.
    bool ok;
    // words counts 4-byte words: 10 words are 40 bytes. Only a big-endian host needs the swapped
    // copy; the caller's data is left as it is.
    if (isBigEndianHost() && words) {
        std::vector<uint32_t> copy(words);
        std::memcpy(copy.data(), data, words * 4);
        swap4(copy.data(), words);
        ok = WriteDataRaw(name, copy.data(), static_cast<unsigned>(words * 4), false);
    } else {
        ok = WriteDataRaw(name, data, static_cast<unsigned>(words * 4), false);
    }
    if (!ok)
        LogError(failureText, where);
    return ok;
}

bool QelmAccess::WriteDataInt(const WqString& name, const WqIntArray& values)
{
    // A negative count is treated as 0, which writes an empty entry.
    const size_t n = values.GetCount() > 0 ? static_cast<size_t>(values.GetCount()) : 0;
    return WriteDataWords(name, values.GetData(), n, "Could not write integer data.");
}

bool QelmAccess::WriteDataFloat(const WqString& name, const WqFloatArray& values)
{
    const size_t n = values.GetCount() > 0 ? static_cast<size_t>(values.GetCount()) : 0;
    return WriteDataWords(name, values.GetData(), n, "Could not write float data.");
}

bool QelmAccess::WriteDataVectorAsFloat(const WqString& name, const WqVectorFloatArray& values)
{
    static_assert(sizeof(WqVectorFloat) == 12, "three packed floats per vector");
    const size_t n = values.GetCount() > 0 ? static_cast<size_t>(values.GetCount()) : 0;
    // Three float words per vector, so n vectors are 3n words.
    return WriteDataWords(name, values.GetData(), n * 3, "Could not write float vector integer data.");
}

bool QelmAccess::WriteDataString(const WqString& name, const WqString& text)
{
    int count = 0;
    // ToUTF8's count includes the terminating zero, so the entry stores it too: 'ab' becomes 3
    // bytes.
    char* bytes = text.ToUTF8(count);
    if (bytes && count > 0) {
        const bool ok = WriteDataRaw(name, bytes, static_cast<unsigned>(count), false);
        delete[] bytes;
        if (!ok)
            LogError("Could not write string.");
        return ok;
    }
    // Reached when conversion gives nothing; one zero byte is stored instead.
    delete[] bytes;
    const char zero = 0;
    if (!WriteDataRaw(name, &zero, 1, false)) {
        LogError("Could not write empty replacement string.");
        return false;
    }
    return true;
}

bool QelmAccess::WriteXmlFile(const WqString& name, const gzn::XmlDocument& document, bool overwrite)
{
    if (!m_zip->isOpen()) {
        LogError(gzn::String("Cannot write Xml file '%1', archive is not open.").arg(g(name)));
        return false;
    }
    if (m_readOnly) {
        LogError("The file is read only.");
        return false;
    }
    if (name.IsBlank()) {
        LogError("No filename specified.");
        return false;
    }
    const int existing = InternalFindFile(name, LOG_SILENT);
    // The main document is only serialized and held; Close writes it last, after the signatures
    // have been stored into it.
    if (IsMainDocumentName(name)) {
        // The overwrite check therefore considers the held copy as well as a stored entry.
        if ((existing >= 0 || m_mainDocumentHeld) && !overwrite) {
            LogError(gzn::String("Xml file '%1' exists in archive, and overwrite flag is not set").arg(g(name)));
            return false;
        }
        gzn::Array<unsigned char> bytes;
        document.getAsRawData(bytes);
        m_heldMainDocument.assign(bytes.ptr(), bytes.ptr() + bytes.size());
        m_mainDocumentHeld = true;
        return true;
    }
    // Other documents are written at once, replacing an existing entry only with overwrite.
    if (existing >= 0 && !overwrite) {
        LogError(gzn::String("Xml file '%1' exists in archive, and overwrite flag is not set").arg(g(name)));
        return false;
    }
    gzn::Array<unsigned char> bytes;
    document.getAsRawData(bytes);
    return AddEntry(name, bytes.ptr(), bytes.size(), m_compressionLevel, m_addOptions,
                    "Could not write Xml file '%1' to archive");
}

bool QelmAccess::OpenNewFile(const WqString& name)
{
    // Streaming sequence: OpenNewFile, then WriteNewFile any number of times, then CloseNewFile.
    // The digests start here and are fed by each write; only the compression level applies here,
    // not the add options.
    if (!CanWrite() || !RemoveEntryOfName(name))
        return false;
    if (m_zip->openNewEntry(toUtf8(withBackslashes(name)), m_compressionLevel)) {
        StreamDigestBegin(name);
        return true;
    }
    if (m_zip->isOpen()) {
        LogError("Error opening new file");
        return false;
    }
    return KitFailure(kLibraryError);
}

bool QelmAccess::WriteNewFile(const WqString& text)
{
    if (!m_zip->isOpen()) {
        LogError("Archive is not open.");
        return false;
    }
    // The text goes in its narrow form, one byte per unit and no terminator.
    const std::vector<char> bytes = narrow(text);
    if (m_zip->writeNewEntry(bytes.data(), bytes.size())) {
        StreamDigestFeed(bytes.data(), bytes.size());
        return true;
    }
    if (m_zip->isOpen()) {
        LogError("Error writing new file");
        return false;
    }
    return KitFailure(kLibraryError);
}

bool QelmAccess::CloseNewFile()
{
    if (!m_zip->isOpen()) {
        LogError("Archive is not open.");
        return false;
    }
    if (m_zip->closeNewEntry())
        return true;
    if (m_zip->isOpen()) {
        LogError("Error closing new file.");
        return false;
    }
    return KitFailure(kLibraryError);
}

// ---- reading ----

int QelmAccess::InternalFindFile(const WqString& name, LogMode mode)
{
    if (!m_zip->isOpen()) {
        if (mode == LOG_ERRORS)
            LogError("Archive is not open.");
        return -1;
    }
    if (name.IsBlank()) {
        if (mode == LOG_ERRORS)
            LogError("No filename specified.");
        return -1;
    }
    // An empty archive returns before any search.
    if (m_zip->entryCount() == 0)
        return -1;
    const long long index = m_zip->find(toUtf8(withBackslashes(name)));
    // An index beyond int range is reported as not found.
    if (index > INT_MAX)
        return -1;
    return static_cast<int>(index);
}

bool QelmAccess::FileExists(const WqString& name)
{
    // The held main document counts as present before it is written.
    if (m_mainDocumentHeld && m_zip->isOpen() && IsMainDocumentName(name))
        return true;
    return InternalFindFile(name, LOG_SILENT) >= 0;
}

size_t QelmAccess::ExtractBufferSize(uint64_t uncompressedSize)
{
    // Under 256 KiB a 64 KiB buffer is used, up to 4 MiB the entry's own size, above that 4 MiB: a
    // 1 MiB entry gets 1,048,576 bytes, a 10 MiB one 4,194,304.
    if (uncompressedSize < 262144)
        return 65536;
    return uncompressedSize > 4194304 ? 4194304 : static_cast<size_t>(uncompressedSize);
}

bool QelmAccess::ReadEntry(int index, LogMode mode, std::vector<unsigned char>* bytes)
{
    const qzip::EntryInfo* e = m_zip->entry(static_cast<size_t>(index));
    if (!e)
        return false;
    if (e->uncompressedSize > UINT_MAX) {
        // The raw-data holder counts bytes in 32 bits.
        if (mode == LOG_ERRORS)
            LogError(gzn::String(kLibraryError) + "entry too large to read into memory");
        return false;
    }
    // A failed extraction closes the archive through KitFailure.
    if (!m_zip->extract(static_cast<size_t>(index), bytes, ExtractBufferSize(e->uncompressedSize)))
        return KitFailure(kLibraryError, mode);
    return true;
}

bool QelmAccess::InternalReadDataRaw(const WqString& name, LogMode mode, QelmZipRawData* out)
{
    // out is emptied first so every failure leaves it empty. The held main document is not seen
    // here; InternalReadXmlFile handles it.
    if (out)
        out->Release();
    const int index = InternalFindFile(name, mode);
    if (index < 0) {
        if (mode == LOG_ERRORS)
            LogError(gzn::String("Unable to read raw data from '%1', file not found.").arg(g(name)));
        return false;
    }
    std::vector<unsigned char> bytes;
    if (!ReadEntry(index, mode, &bytes))
        return false;
    if (out)
        out->Take(bytes);
    return true;
}

bool QelmAccess::ReadDataRaw(const WqString& name, QelmZipRawData* out)
{
    return InternalReadDataRaw(name, LOG_ERRORS, out);
}

namespace {
// Reads an entry of little-endian 4-byte words into values (valueSize bytes per value);
// a trailing partial value is ignored.
template <class Array>
bool readValues(QelmAccess* access, const WqString& name, size_t valueSize, Array* values)
{
    // The array is emptied first, so a failed read leaves it empty.
    values->SetCount(0);
    QelmZipRawData raw;
    if (!access->ReadDataRaw(name, &raw))
        return false;
    // Whole values only: 26 bytes read as 12-byte vectors give 2 values and the last 2 bytes are
    // dropped.
    const size_t n = raw.size / valueSize;
    if (n == 0)
        return true;
    if (n > static_cast<size_t>(INT_MAX) || !values->Alloc(static_cast<int>(n), -1, true))
        return false;
    std::memcpy(static_cast<void*>(values->GetData()), raw.data, n * valueSize);
    // The swap count is in words: n values of valueSize bytes make n * valueSize / 4 words.
    if (isBigEndianHost())
        swap4(values->GetData(), n * valueSize / 4);
    return true;
}
} // namespace

bool QelmAccess::ReadDataInt(const WqString& name, WqIntArray* values)
{
    return readValues(this, name, 4, values);
}

bool QelmAccess::ReadDataFloat(const WqString& name, WqFloatArray* values)
{
    return readValues(this, name, 4, values);
}

bool QelmAccess::ReadDataVectorAsFloat(const WqString& name, WqVectorFloatArray* values)
{
    return readValues(this, name, 12, values);
}

bool QelmAccess::InternalReadXmlFile(const WqString& name, LogMode mode, gzn::XmlDocument* document)
{
    document->clear();
    std::vector<unsigned char> copy;
    // While held, the main document is served from memory, since the archive may hold an older
    // copy or none.
    if (m_mainDocumentHeld && m_zip->isOpen() && IsMainDocumentName(name)) {
        copy = m_heldMainDocument;
    } else {
        QelmZipRawData raw;
        if (!InternalReadDataRaw(name, mode, &raw))
            return false;
        copy.assign(raw.data, raw.data + raw.size);
    }
    // An empty entry is accepted and leaves the document cleared.
    if (copy.empty())
        return true;
    gzn::Array<unsigned char> bytes(copy);
    if (!document->setFromRawData(bytes)) {
        // A parse failure leaves the document cleared, not half-filled.
        document->clear();
        if (mode == LOG_ERRORS)
            LogError("Error parsing Xml contents");
        return false;
    }
    return true;
}

bool QelmAccess::ReadXmlFile(const WqString& name, gzn::XmlDocument* document)
{
    return InternalReadXmlFile(name, LOG_ERRORS, document);
}

// ---- listing ----

bool QelmAccess::EntryFolderOf(size_t index, WqString* folder) const
{
    const qzip::EntryInfo* e = m_zip->entry(index);
    if (!e)
        return false;
    std::string path;
    // The library splits on '/' and keeps the trailing separator, which is removed before the
    // folder is turned into '\' form; a top-level entry yields an empty folder.
    qzip::Archive::splitName(e->name, &path, nullptr);
    if (!path.empty())
        path.pop_back();  // the folder without its closing separator
    *folder = kitName(path);
    return true;
}

bool QelmAccess::GetEntryFolder(int index, WqString* folder)
{
    if (index < 0 || !m_zip->isOpen())
        return false;
    return EntryFolderOf(static_cast<size_t>(index), folder);
}

bool QelmAccess::FindFiles(const WqString& folder, bool recursive, WqStringArray* names)
{
    if (!m_zip->isOpen()) {
        LogError("Archive is not open.");
        return false;
    }
    const WqString f = withBackslashes(folder);
    const int fLength = f.GetLengthConst();
    const int bf = countBackslashes(f);
    const size_t n = m_zip->entryCount();
    for (size_t i = 0; i < n; ++i) {
        WqString e;
        if (!EntryFolderOf(i, &e))
            continue;
        const int be = countBackslashes(e);
        bool take;
        // With an empty folder, a non-recursive listing takes only top-level entries and a
        // recursive one takes all. Otherwise the entry's folder must start with the given one, and
        // a non-recursive listing also needs the same number of '\': for folder 'Case1',
        // 'Case1\x.xml' is taken, 'Case1\Data\y.dat' only when recursive.
        if (fLength == 0)
            take = recursive || be == 0;
        else
            take = e.Compare(f, fLength) == 0 && e.GetLengthConst() >= fLength && (recursive || be == bf);
        if (take)
            names->Add(kitName(m_zip->entry(i)->name));
    }
    return true;
}

bool QelmAccess::FindSubFolders(const WqString& folder, bool recursive, WqStringArray* folders)
{
    if (!m_zip->isOpen()) {
        LogError("Archive is not open.");
        return false;
    }
    const WqString f = withBackslashes(folder);
    const int fLength = f.GetLengthConst();
    const int bf = countBackslashes(f);
    std::vector<WqString> found;
    const size_t n = m_zip->entryCount();
    for (size_t i = 0; i < n; ++i) {
        WqString e;
        // Top-level entries have no folder and contribute nothing.
        if (!EntryFolderOf(i, &e) || e.IsEmpty())
            continue;
        const int be = countBackslashes(e);
        bool take;
        // A folder is known only through the entries stored directly in it. A non-recursive
        // listing takes folders one level below: one more '\' than the given folder, or none when
        // the given folder is empty.
        if (fLength == 0)
            take = recursive || be == 0;
        else
            take = e.Compare(f, fLength) == 0 && e.GetLengthConst() >= fLength && (recursive || be == bf + 1);
        if (take)
            found.push_back(e);
    }
    // Many entries share a folder, so the list is sorted with WqString's < and duplicates removed.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (const WqString& e : found)
        folders->Add(e);
    return true;
}

int QelmAccess::GetNextFolderNumber(const WqString& folder, const WqString& prefix)
{
    WqStringArray folders;
    // On failure, and when no folder matches, numbering starts at 1.
    if (!FindSubFolders(folder, false, &folders))
        return 1;
    int largest = 0;
    for (int i = 0; i < folders.GetCount(); ++i) {
        WqString last = folders[i];
        const int slash = last.Find(L'\\', -1, false);
        if (slash >= 0)
            last = last.Mid(slash + 1);
        // Only the last path component counts, and its text before the first number must equal
        // prefix exactly, case included: with prefix 'Case' and folders 'Case1', 'Case3' and
        // 'Data7', 3 is the largest and 4 is returned.
        const int at = last.FindFirstNumber();
        if (at < 0)
            continue;
        if (!(last.Left(at) == prefix))
            continue;
        const int number = last.Mid(at).ToInt(0);
        if (number > largest)
            largest = number;
    }
    return largest + 1;
}

bool QelmAccess::GetFileDetails(bool* compressed, bool* signedFile, bool* encrypted, bool* binary)
{
    if (!m_zip->isOpen()) {
        LogError("Archive is not open.");
        return false;
    }
    bool anyCompressed = false, anyBinary = false;
    const size_t n = m_zip->entryCount();
    for (size_t i = 0; i < n; ++i) {
        const qzip::EntryInfo* e = m_zip->entry(i);
        // An entry counts as compressed when it is empty or its compressed size is below its
        // uncompressed size, e.g. 50 of 200 bytes, 25%.
        if (e->uncompressedSize == 0 ||
            static_cast<float>(e->compressedSize) * 100.0f / static_cast<float>(e->uncompressedSize) < 100.0f)
            anyCompressed = true;
        // Any '.DAT' extension, in any case, marks the file binary.
        WqString ext = WqGetFileExtension(kitName(e->name));
        ext.MakeUpper();
        if (ext == WqString(L".DAT"))
            anyBinary = true;
    }
    bool isSigned = false;
    // Signed means the main document carries a non-blank DigitalSignature; reading it logs an
    // error when there is no main document.
    if (signedFile) {
        WqString signature;
        if (GetDigitalSignature(&signature))
            isSigned = !signature.IsBlank();
    }
    if (compressed)
        *compressed = anyCompressed;
    if (binary)
        *binary = anyBinary;
    if (signedFile)
        *signedFile = isSigned;
    // Encrypted means a non-blank password is set on the open archive.
    if (encrypted) {
        WqString password = fromUtf8(m_zip->password());
        *encrypted = !password.IsBlank();
    }
    return true;
}

// ---- images ----

bool QelmAccess::WriteImage(const WqString& name, const WqRGBImage& image)
{
    std::vector<unsigned char> bytes;
    // Names that QelmImageIsRawName accepts use the raw encoding, all others JPEG.
    if (QelmImageIsRawName(name)) {
        if (!QelmImageRawWrite(image, &bytes))
            return false;
    } else if (!QelmImageJpegWrite(image, &bytes)) {
        LogError("Error encoding JPEG image");
        return false;
    }
    if (bytes.size() > UINT_MAX ||
        !WriteDataRaw(name, bytes.data(), static_cast<unsigned>(bytes.size()), true)) {
        LogError("Error writing snapshot image to Qelm");
        return false;
    }
    return true;
}

bool QelmAccess::ReadImage(const WqString& name, WqRGBImage* image)
{
    QelmZipRawData raw;
    if (!ReadDataRaw(name, &raw))
        return false;
    // An empty entry is refused before either decoder runs.
    if (raw.size == 0) {
        LogError("Error reading JPEG image from archive");
        return false;
    }
    if (QelmImageIsRawName(name))
        return QelmImageRawRead(image, raw.data, raw.size);
    // The JPEG bytes are copied and the raw holder released before decoding.
    std::vector<unsigned char> jpeg(raw.data, raw.data + raw.size);
    raw.Release();
    if (!QelmImageJpegRead(image, jpeg)) {
        LogError(gzn::String("Error decoding JPEG image '%1'").arg(g(name)));
        return false;
    }
    return true;
}

// ---- main document ----

gzn::ref<gzn::XmlDocument> QelmAccess::CreateMainDocument(const WqString& application, const WqString& vendorName,
                                                          int vendorId, const WqDateTime* time)
{
    gzn::ref<gzn::XmlDocument> document = gzn::XmlDocument::create();
    // This form has no ExportType element; QelmMainDocumentWriteHeader adds one.
    if (!buildMainDocument(*document, application, vendorName, vendorId, time, false, false))
        return gzn::ref<gzn::XmlDocument>();
    return document;
}

bool QelmMainDocumentWriteHeader(gzn::XmlDocument& document, const WqString& application,
                                 const WqString& vendorName, int vendorId, const WqDateTime* time,
                                 bool displayModelOnly)
{
    return buildMainDocument(document, application, vendorName, vendorId, time, true, displayModelOnly);
}

bool QelmAccess::ReadAndValidateMainDocumentFile(gzn::XmlDocument* document)
{
    if (!InternalReadXmlFile(WqString(kMainDocument), LOG_ERRORS, document)) {
        LogError("Error reading main document (Qel.xml) file.");
        return false;
    }
    // An empty Qel.xml reads as an empty document and fails here for want of the <Qel> root.
    if (!document->getRootElement("Qel")) {
        LogError("Error validating main document file, <Qel> missing");
        return false;
    }
    return true;
}

bool QelmAccess::WriteMainDocument(const gzn::XmlDocument& document)
{
    return WriteXmlFile(WqString(kMainDocument), document, true);
}

bool QelmAccess::HasMainDocument()
{
    if (!m_zip->isOpen())
        return false;
    // Any readable main document, held or stored, counts; its root is not checked, and an empty
    // entry counts too.
    gzn::ref<gzn::XmlDocument> document = gzn::XmlDocument::create();
    return InternalReadXmlFile(WqString(kMainDocument), LOG_SILENT, document.p());
}

bool QelmAccess::IsQelmFileName(const WqString& fileName)
{
    WqString ext = WqGetFileExtension(fileName);
    ext.MakeLower();
    // The extension compare ignores case, but the entry must be named exactly 'Qel.xml', unlike
    // IsMainDocumentName.
    if (!(ext == WqString(L".qelm")))
        return false;
    const std::string file = toUtf8(fileName);
    if (!qplatform::fileExistsUtf8(file.c_str()))
        return false;
    qzip::Archive zip;
    if (!zip.open(file, qzip::OpenMode::ReadOnly))
        return false;
    // Entries are scanned from last to first.
    for (size_t i = zip.entryCount(); i-- > 0;)
        if (zip.entry(i)->name == "Qel.xml")
            return true;
    return false;
}

gzn::XmlElement* QelmAccess::GetCasesElement(gzn::XmlDocument* document)
{
    // A null document, or one without a <Qel> root, gives null.
    gzn::XmlElement* root = document ? document->getRootElement("Qel") : nullptr;
    return root ? root->firstChildElement("Cases") : nullptr;
}

gzn::XmlElement* QelmAccess::GetDatabasesElement(gzn::XmlDocument* document)
{
    gzn::XmlElement* root = document ? document->getRootElement("Qel") : nullptr;
    return root ? root->firstChildElement("Databases") : nullptr;
}

gzn::XmlElement* QelmAccess::GetFileInfoElement(gzn::XmlDocument* document, const WqString& name)
{
    gzn::XmlElement* root = document ? document->getRootElement("Qel") : nullptr;
    gzn::XmlElement* info = root ? root->firstChildElement("FileInfo") : nullptr;
    return info ? info->firstChildElement(g(name)) : nullptr;
}

bool QelmAccess::RegisterEntry(gzn::XmlDocument* document, const char* rootName, const char* entryFile,
                               const char* listName, const char* const* attributes, int attributeCount,
                               bool caseEntry, bool overwrite)
{
    gzn::ref<gzn::XmlDocument> main = gzn::XmlDocument::create();
    // The main document is read first, so registering fails early without one.
    if (!ReadAndValidateMainDocumentFile(main.p()))
        return false;
    gzn::XmlElement* root = document ? document->getRootElement(rootName) : nullptr;
    if (!root) {
        LogError(caseEntry ? "<Case> not found in case Xml document." : "<Database> not found in database Xml document.");
        return false;
    }
    const gzn::String folder = root->getAttributeString("Folder");
    // The entry's document goes to '<Folder>\<entryFile>': Folder 'Case2' with 'Case.xml' gives
    // 'Case2\Case.xml'.
    WqString entry = WqString(folder) + PathSeparator() + WqString(entryFile);
    if (!WriteXmlFile(entry, *document, overwrite)) {
        LogError("Error writing Xml file.");
        return false;
    }
    // The <Qel> root exists here, as ReadAndValidateMainDocumentFile checked it.
    gzn::XmlElement* list = main->getRootElement("Qel")->firstChildElement(listName);
    if (!list) {
        LogError(caseEntry ? "Could not find case root element in main document" : "Database root not found in main document");
        return false;
    }
    // The list item takes the root's name and copies the named attributes; a case item also gets
    // FullDatabase, 'False' when the case document lacks it.
    gzn::XmlElement* item = list->addChildElement(root->name());
    if (!item)
        return false;
    for (int i = 0; i < attributeCount; ++i)
        item->setAttributeString(attributes[i], root->getAttributeString(attributes[i]));
    if (caseEntry)
        item->setAttributeString("FullDatabase", root->getAttributeString("FullDatabase", "False"));
    // Rewriting the main document only replaces the held copy; it reaches the archive at Close.
    if (!WriteMainDocument(*main)) {
        LogError(caseEntry ? "Could not overwrite main document with new case info"
                           : "Could not overwrite main document with new database info");
        return false;
    }
    return true;
}

bool QelmAccess::AddCase(gzn::XmlDocument* caseDocument, bool overwrite)
{
    static const char* const attributes[] = {"ID", "Name", "DatabaseID", "Folder"};
    return RegisterEntry(caseDocument, "Case", "Case.xml", "Cases", attributes, 4, true, overwrite);
}

bool QelmAccess::AddDatabase(gzn::XmlDocument* databaseDocument, bool overwrite)
{
    static const char* const attributes[] = {"ID", "Name", "Folder"};
    return RegisterEntry(databaseDocument, "Database", "Database.xml", "Databases", attributes, 3, false, overwrite);
}

namespace {
int countChildren(const gzn::XmlElement* element)
{
    int n = 0;
    for (const gzn::XmlElement* c = element->firstChildElement(); c; c = c->nextSiblingElement())
        ++n;
    return n;
}

void fillCase(const gzn::XmlElement* e, QelmInfoCase* info, bool withFlag)
{
    // A missing ID reads as -1; the document path is the folder plus '\Case.xml'.
    info->id = e->getAttributeInt("ID", -1);
    info->name = WqString(e->getAttributeString("Name"));
    info->folder = WqString(e->getAttributeString("Folder"));
    info->documentPath = info->folder + QelmAccess::PathSeparator() + WqString(L"Case.xml");
    info->databaseId = e->getAttributeInt("DatabaseID", -1);
    if (withFlag) {
        // FullDatabase is true only for 'true', in any case.
        WqString flag(e->getAttributeString("FullDatabase", "False"));
        flag.MakeLower();
        info->fullDatabase = flag == WqString(L"true");
    }
}
} // namespace

bool QelmAccess::GetNumCases(int* count)
{
    *count = 0;
    // count was zeroed first, so every failure reports 0.
    gzn::ref<gzn::XmlDocument> main = gzn::XmlDocument::create();
    if (!ReadAndValidateMainDocumentFile(main.p()))
        return false;
    const gzn::XmlElement* cases = GetCasesElement(main.p());
    if (!cases) {
        LogError("Cases root not found in main document");
        return false;
    }
    *count = countChildren(cases);
    return true;
}

bool QelmAccess::GetNumDatabases(int* count)
{
    *count = 0;
    gzn::ref<gzn::XmlDocument> main = gzn::XmlDocument::create();
    if (!ReadAndValidateMainDocumentFile(main.p()))
        return false;
    const gzn::XmlElement* databases = GetDatabasesElement(main.p());
    if (!databases) {
        LogError("Databases root not found in main document");
        return false;
    }
    *count = countChildren(databases);
    return true;
}

bool QelmAccess::GetCase(int index, QelmInfoCase* info)
{
    gzn::ref<gzn::XmlDocument> main = gzn::XmlDocument::create();
    if (!ReadAndValidateMainDocumentFile(main.p()))
        return false;
    const gzn::XmlElement* cases = GetCasesElement(main.p());
    if (!cases) {
        LogError("Cases root not found in main document");
        return false;
    }
    // index counts children in document order; a negative index or one past the last child fails.
    const gzn::XmlElement* e = cases->firstChildElement();
    for (int i = 0; e && i < index; ++i)
        e = e->nextSiblingElement();
    if (index < 0 || !e)
        return false;
    fillCase(e, info, true);
    return true;
}

bool QelmAccess::GetCaseByID(int id, QelmInfoCase* info)
{
    // Returns true even when no case matches: id left at -1 is the not-found signal, and this
    // lookup does not fill fullDatabase.
    info->id = -1;
    gzn::ref<gzn::XmlDocument> main = gzn::XmlDocument::create();
    if (!ReadAndValidateMainDocumentFile(main.p()))
        return false;
    const gzn::XmlElement* cases = GetCasesElement(main.p());
    if (!cases) {
        LogError("Cases root not found in main document");
        return false;
    }
    for (const gzn::XmlElement* e = cases->firstChildElement(); e; e = e->nextSiblingElement()) {
        if (e->getAttributeInt("ID", -1) == id) {
            fillCase(e, info, false);
            break;
        }
    }
    return true;
}

bool QelmAccess::GetDatabaseByID(int id, QelmInfoDatabase* info)
{
    // Same convention: true with id -1 when no database has the ID.
    info->id = -1;
    gzn::ref<gzn::XmlDocument> main = gzn::XmlDocument::create();
    if (!ReadAndValidateMainDocumentFile(main.p()))
        return false;
    const gzn::XmlElement* databases = GetDatabasesElement(main.p());
    if (!databases) {
        LogError("Databases root not found in main document");
        return false;
    }
    for (const gzn::XmlElement* e = databases->firstChildElement(); e; e = e->nextSiblingElement()) {
        if (e->getAttributeInt("ID", -1) == id) {
            info->id = id;
            info->folder = WqString(e->getAttributeString("Folder"));
            info->documentPath = info->folder + PathSeparator() + WqString(L"Database.xml");
            info->name = WqString(e->getAttributeString("Name"));
            break;
        }
    }
    return true;
}

bool QelmAccess::GetDigitalSignature(WqString* signature)
{
    *signature = WqString(L"");
    // The signature starts as an empty string, which stays when the element is missing.
    gzn::ref<gzn::XmlDocument> main = gzn::XmlDocument::create();
    if (!ReadAndValidateMainDocumentFile(main.p()))
        return false;
    if (const gzn::XmlElement* e = GetFileInfoElement(main.p(), WqString(L"DigitalSignature")))
        *signature = WqString(e->valueText());
    return true;
}

bool QelmAccess::WriteProperties(const WqString& entryName, const gzn::PropertySetCollection& properties)
{
    if (entryName.IsBlank()) {
        LogError("No file name.");
        return false;
    }
    gzn::ref<gzn::XmlDocument> document = gzn::XmlDocument::create();
    gzn::XmlElement* root =
        document->createRootElement("QelmProperties", -1, gzn::String(gzn::XML_NAMESPACE_URI));
    // The property sets go under a root in the same namespace as the main document, replacing any
    // existing entry of that name.
    if (root)
        gzn::PropertyXmlSerializer::toXml(properties, root);
    if (!root || !WriteXmlFile(entryName, *document, true)) {
        LogError("Unable to write properties Xml to archive");
        return false;
    }
    return true;
}

// ---- digests ----

void QelmAccess::ResetStreamDigests(bool valid)
{
    // Both digests are replaced; without valid they become null, and Digest then recomputes from
    // the archive.
    delete m_streamDigital;
    delete m_streamTarvo;
    m_streamDigital = valid ? new WqODigitalSignature : nullptr;
    m_streamTarvo = valid ? new WqODigitalSignature : nullptr;
    m_streamDigitalValid = m_streamTarvoValid = valid;
    m_feedDigital = m_feedTarvo = false;
}

void QelmAccess::StreamDigestBegin(const WqString& name)
{
    const WqString entry = withBackslashes(name);
    m_feedDigital = m_streamDigitalValid && coveredByDigital(entry);
    // Unlike the digital digest, the tarvo digest is fed whether or not a key is set.
    m_feedTarvo = m_streamTarvoValid && coveredByTarvo(entry);
    // The digital signature is fed only while it is switched on; an entry it covers that
    // goes by unfed leaves it to be computed from the finished archive.
    if (m_feedDigital && !m_createDigitalSignature) {
        m_streamDigitalValid = false;
        m_feedDigital = false;
    }
}

void QelmAccess::StreamDigestFeed(const void* data, size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // Update takes an unsigned length, so large sizes go in chunks of 2^30 bytes: 3 GiB plus 5
        // bytes is fed as three 1 GiB pieces and then 5 bytes.
        const unsigned n = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        if (m_feedDigital)
            m_streamDigital->Update(p, n);
        if (m_feedTarvo)
            m_streamTarvo->Update(p, n);
        p += n;
        size -= n;
    }
}

void QelmAccess::StreamDigestRemoved(int index)
{
    // The entry is still present here, so its name decides which digest loses validity.
    const qzip::EntryInfo* e = m_zip->entry(static_cast<size_t>(index));
    if (!e)
        return;
    const WqString name = kitName(e->name);
    if (coveredByDigital(name))
        m_streamDigitalValid = false;
    if (coveredByTarvo(name))
        m_streamTarvoValid = false;
}

bool QelmAccess::Digest(bool tarvo, WqString* signature)
{
    if (!m_zip->isOpen()) {
        LogError("Archive is not open.");
        return false;
    }
    // The digest kept while writing equals the one over the finished archive: same entries,
    // same order, same bytes. It serves once.
    bool& streamValid = tarvo ? m_streamTarvoValid : m_streamDigitalValid;
    WqODigitalSignature* stream = tarvo ? m_streamTarvo : m_streamDigital;
    // A running digest serves once; the tarvo one receives the key only now.
    if (streamValid && stream) {
        if (tarvo)
            stream->SetKey(m_signatureKey);
        *signature = stream->GetSignature();
        streamValid = false;
        return true;
    }
    WqODigitalSignature digest;
    if (tarvo)
        digest.SetKey(m_signatureKey);
    // Recomputing reads the covered entries in archive order and feeds their uncompressed bytes
    // through the extraction callback.
    const size_t n = m_zip->entryCount();
    for (size_t i = 0; i < n; ++i) {
        const WqString name = kitName(m_zip->entry(i)->name);
        if (!(tarvo ? coveredByTarvo(name) : coveredByDigital(name)))
            continue;
        const qzip::EntryInfo* e = m_zip->entry(i);
        const bool ok = m_zip->extract(
            i,
            [&digest](const uint8_t* data, size_t size) {
                digest.Update(data, static_cast<unsigned>(size));
                return true;
            },
            ExtractBufferSize(e->uncompressedSize));
        if (!ok) {
            LogError("Error extracting file.");
            // A failed extraction closes the archive.
            return KitFailure(kLibraryError);
        }
    }
    *signature = digest.GetSignature();
    return true;
}

bool QelmAccess::CreateDigitalSignature(WqString* signature) { return Digest(false, signature); }

bool QelmAccess::CreateTarvoSignature(WqString* signature) { return Digest(true, signature); }

bool QelmAccess::StoreSignature(const char* elementName, const WqString& signature, const char* failureText)
{
    gzn::ref<gzn::XmlDocument> main = gzn::XmlDocument::create();
    if (!ReadAndValidateMainDocumentFile(main.p()))
        return false;
    // <Qel> is known to exist after validation; a missing <FileInfo> is still checked.
    gzn::XmlElement* info = main->getRootElement("Qel")->firstChildElement("FileInfo");
    if (!info) {
        LogError("No <FileInfo> present");
        return false;
    }
    // An existing signature element is overwritten, otherwise one is added; the document goes back
    // through WriteMainDocument, so it stays held until Close.
    gzn::XmlElement* e = info->firstChildElement(elementName);
    if (!e)
        e = info->addChildElement(elementName);
    if (!e || !e->setValueText(g(signature)) || !WriteMainDocument(*main)) {
        LogError(failureText);
        return false;
    }
    return true;
}

bool QelmAccess::StoreDigitalSignature(const WqString& signature)
{
    return StoreSignature("DigitalSignature", signature, "Could not write main document with new digital signature.");
}

bool QelmAccess::StoreTarvoSignature(const WqString& signature)
{
    return StoreSignature("TarvoSignature", signature, "Could not write main document with new tarvo signature.");
}

// ---- XML value forms ----

bool QelmXmlWriteIntArray(gzn::XmlElement* element, const WqIntArray& values)
{
    if (!element)
        return false;
    for (int i = 0; i < values.GetCount(); ++i) {
        char name[32];
        // Children are named Value0, Value1 and so on in order; the first failure stops writing.
        std::snprintf(name, sizeof name, "Value%d", i);
        if (!element->addChildElement(name, gzn::String::number(values[i])))
            return false;
    }
    return true;
}

void QelmXmlReadIntArray(const gzn::XmlElement* element, WqIntArray* values)
{
    if (!element || !values)
        return;
    // Every child is read whatever its name and appended to what values already holds; text that
    // is not a number reads as 0.
    for (const gzn::XmlElement* c = element->firstChildElement(); c; c = c->nextSiblingElement())
        values->Add(WqString(c->valueText()).ToInt(0));
}

bool QelmXmlWriteMatrix(gzn::XmlElement* element, const WqMatrix4& matrix)
{
    if (!element)
        return false;
    static const char* const rows[] = {"Row1", "Row2", "Row3", "Row4"};
    // Element Row<k+1> holds entry k of each of the four rows reached by GetRowPtr, so the XML
    // rows are the columns of that storage; QelmXmlReadMatrix reverses it. '%f' writes six
    // decimals.
    for (int k = 0; k < 4; ++k) {
        // Classic "C" notation whatever the process locale.
        const WqString text = WqString::Format("%f %f %f %f", matrix.GetRowPtr(0)[k], matrix.GetRowPtr(1)[k],
                                               matrix.GetRowPtr(2)[k], matrix.GetRowPtr(3)[k]);
        if (!element->addChildElement(rows[k], g(text)))
            return false;
    }
    return true;
}

bool QelmXmlReadMatrix(const gzn::XmlElement* element, WqMatrix4* matrix)
{
    if (!element || !matrix)
        return false;
    static const char* const rows[] = {"Row1", "Row2", "Row3", "Row4"};
    for (int k = 0; k < 4; ++k) {
        const gzn::XmlElement* row = element->firstChildElement(rows[k]);
        // A missing row element leaves that column unchanged, and the call still returns true.
        if (!row)
            continue;
        WqString text(row->valueText());
        // Tabs become spaces before tokenising.
        text.ReplaceChar(L'\t', L' ');
        for (int group = 0; group < 4; ++group) {
            WqString token = group == 0 ? text.GetFirstToken() : text.GetNextToken();
            // A missing or non-numeric token stores HUGE_VALF; values pass through ToFloat, so
            // they keep only float precision.
            matrix->GetRowPtr(group)[k] = token.IsNumber() ? static_cast<double>(token.ToFloat(0.0f))
                                                           : static_cast<double>(HUGE_VALF);
        }
    }
    return true;
}
