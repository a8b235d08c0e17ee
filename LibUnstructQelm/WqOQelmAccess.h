#pragma once
// The Qelm container: the one way into the zip archive of a Qelm file. It creates, updates,
// reads and closes the archive, adds entries (binary arrays, texts, XML documents, images,
// streamed text), finds, extracts and lists them, keeps the main document "Qel.xml" and, when
// an archive open for writing is closed, stores the two digests in it.
//
// Entry names are paths joined by '\'; a '/' in a requested name counts as '\' and lookups
// ignore letter case. Failures are reported by the result and one error line in the log of
// category "mor.gzn.unstruct.qelm"; a failure of the zip layer closes the archive at once.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "LibCore/gznLogManager.h"
#include "LibCore/gznObject.h"
#include "LibCore/properties/gznPropertySetCollection.h"
#include "LibCore/xml/gznXmlDocument.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/storage/WqOIFS.h"
#include "LibUnstructGrid/base/WqRGBImage.h"
#include "LibUnstructGrid/base/WqRefCountClass.h"
#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/base/WqVector.h"
#include "LibUnstructQelm/WqODigitalSignature.h"

namespace qzip {
class Archive;
class MemFile;
}

// How QelmAccess::Open opens an archive.
enum WqZipAccessMode {
    WQZIP_ACCESS_UPDATE = 0,    // an existing archive, for update
    WQZIP_ACCESS_READONLY = 1,  // an existing archive, read only
    WQZIP_ACCESS_CREATE = 2,    // a new archive; a file of that name is replaced
};

// The bytes of one extracted entry; the holder owns them.
struct QelmZipRawData
{
    unsigned char* data = nullptr;  // null when empty
    unsigned size = 0;

    QelmZipRawData() = default;
    QelmZipRawData(const QelmZipRawData&) = delete;
    QelmZipRawData& operator=(const QelmZipRawData&) = delete;
    ~QelmZipRawData() { Release(); }
    // Frees the bytes; the count becomes 0.
    void Release();
    // Takes over the bytes of a vector.
    bool Take(std::vector<unsigned char>& bytes);

private:
    std::vector<unsigned char> m_storage;
};

// A whole archive in memory, shared by reference.
class QelmZipMemFile : public WqRefCountClass
{
public:
    QelmZipMemFile();
    ~QelmZipMemFile() override;
    qzip::MemFile* GetMemFile() const { return m_file; }

private:
    qzip::MemFile* m_file;
};

// One case entry of the main document as read back.
struct QelmInfoCase
{
    int id = -1;
    WqString name;
    WqString documentPath;  // folder, '\', "Case.xml"
    WqString folder;
    int databaseId = -1;
    bool fullDatabase = false;
};

// One database entry of the main document as read back.
struct QelmInfoDatabase
{
    int id = -1;
    WqString name;
    WqString documentPath;  // folder, '\', "Database.xml"
    WqString folder;
};

class QelmAccess
{
public:
    enum LogMode {
        LOG_ERRORS = 0,  // failures are logged
        LOG_SILENT = 1,  // a missing entry is an ordinary answer
    };

    QelmAccess();
    virtual ~QelmAccess();
    QelmAccess(const QelmAccess&) = delete;
    QelmAccess& operator=(const QelmAccess&) = delete;

    // ---- lifecycle and settings ----
    bool Open(const WqString& path, WqZipAccessMode mode);
    bool Open(const QelmZipMemFile* memFile, WqZipAccessMode mode);
    // Finishes a writable archive, stores the digests asked for, and closes it. A new archive
    // appears under its name only now.
    bool Close();
    // Closes a writable archive without finishing it: a new archive is discarded (nothing
    // appears under its name), an update is rolled back.
    void Abandon();
    bool IsClosed() const;
    void SetCompressionSettings(int level, int addOptions, int bufferSize);
    void SetCreateDigitalSignature(bool create);
    void SetSignatureKey(const WqString& key);
    bool SetPassword(const WqString& password);
    static WqString PathSeparator();

    // ---- writing entries ----
    bool WriteDataRaw(const WqString& name, const void* data, unsigned size, bool replace);
    bool WriteDataInt(const WqString& name, const WqIntArray& values);
    bool WriteDataFloat(const WqString& name, const WqFloatArray& values);
    bool WriteDataVectorAsFloat(const WqString& name, const WqVectorFloatArray& values);
    bool WriteDataString(const WqString& name, const WqString& text);
    bool WriteXmlFile(const WqString& name, const gzn::XmlDocument& document, bool overwrite);
    bool OpenNewFile(const WqString& name);
    bool WriteNewFile(const WqString& text);
    bool CloseNewFile();

    // ---- reading entries ----
    int InternalFindFile(const WqString& name, LogMode mode);
    bool FileExists(const WqString& name);
    bool InternalReadDataRaw(const WqString& name, LogMode mode, QelmZipRawData* out);
    bool ReadDataRaw(const WqString& name, QelmZipRawData* out);
    bool ReadDataInt(const WqString& name, WqIntArray* values);
    bool ReadDataFloat(const WqString& name, WqFloatArray* values);
    bool ReadDataVectorAsFloat(const WqString& name, WqVectorFloatArray* values);
    bool InternalReadXmlFile(const WqString& name, LogMode mode, gzn::XmlDocument* document);
    bool ReadXmlFile(const WqString& name, gzn::XmlDocument* document);

    // ---- listing ----
    bool FindFiles(const WqString& folder, bool recursive, WqStringArray* names);
    bool FindSubFolders(const WqString& folder, bool recursive, WqStringArray* folders);
    bool GetEntryFolder(int index, WqString* folder);
    int GetNextFolderNumber(const WqString& folder, const WqString& prefix);
    bool GetFileDetails(bool* compressed, bool* signedFile, bool* encrypted, bool* binary);

    // The extraction buffer for an entry of that uncompressed size: 65536 bytes below 262144
    // bytes, otherwise the size itself up to 4194304 bytes.
    static size_t ExtractBufferSize(uint64_t uncompressedSize);

    // ---- images ----
    bool WriteImage(const WqString& name, const WqRGBImage& image);
    bool ReadImage(const WqString& name, WqRGBImage* image);

    // ---- main document ----
    gzn::ref<gzn::XmlDocument> CreateMainDocument(const WqString& application, const WqString& vendorName,
                                                  int vendorId, const WqDateTime* time);
    bool ReadAndValidateMainDocumentFile(gzn::XmlDocument* document);
    bool WriteMainDocument(const gzn::XmlDocument& document);
    bool HasMainDocument();
    static bool IsQelmFileName(const WqString& fileName);
    bool AddCase(gzn::XmlDocument* caseDocument, bool overwrite);
    bool AddDatabase(gzn::XmlDocument* databaseDocument, bool overwrite);
    bool GetNumCases(int* count);
    bool GetNumDatabases(int* count);
    bool GetCase(int index, QelmInfoCase* info);
    bool GetCaseByID(int id, QelmInfoCase* info);
    bool GetDatabaseByID(int id, QelmInfoDatabase* info);
    bool GetDigitalSignature(WqString* signature);
    // The case property file: root "QelmProperties" with the collection's XML form.
    bool WriteProperties(const WqString& entryName, const gzn::PropertySetCollection& properties);
    static gzn::XmlElement* GetCasesElement(gzn::XmlDocument* document);
    static gzn::XmlElement* GetDatabasesElement(gzn::XmlDocument* document);
    static gzn::XmlElement* GetFileInfoElement(gzn::XmlDocument* document, const WqString& name);

    // ---- digests ----
    bool CreateDigitalSignature(WqString* signature);
    bool CreateTarvoSignature(WqString* signature);
    bool StoreDigitalSignature(const WqString& signature);
    bool StoreTarvoSignature(const WqString& signature);

private:
    // Logs at level error; the location is the caller's.
    void LogError(const gzn::String& text,
                  const gzn::CodeLocation& where = gzn::CodeLocation(__builtin_FILE(), __builtin_FUNCTION(),
                                                                     __builtin_LINE()));
    // After a failed call into the zip layer: the archive is closed; logs prefix + its text.
    bool KitFailure(const char* prefix, LogMode mode = LOG_ERRORS,
                    const gzn::CodeLocation& where = gzn::CodeLocation(__builtin_FILE(), __builtin_FUNCTION(),
                                                                       __builtin_LINE()));
    // Writes `words` 4-byte values as a little-endian entry; logs failureText on failure.
    bool WriteDataWords(const WqString& name, const void* data, size_t words, const char* failureText,
                        const gzn::CodeLocation& where = gzn::CodeLocation(__builtin_FILE(), __builtin_FUNCTION(),
                                                                           __builtin_LINE()));
    bool CanWrite();
    bool ReadEntry(int index, LogMode mode, std::vector<unsigned char>* bytes);
    // An archive holds each name once: an entry written again replaces the earlier one.
    bool RemoveEntryOfName(const WqString& name);
    bool AddEntry(const WqString& name, const void* data, uint64_t size, int level, int options,
                  const char* failureText);
    bool RegisterEntry(gzn::XmlDocument* document, const char* rootName, const char* entryFile,
                       const char* listName, const char* const* attributes, int attributeCount,
                       bool caseEntry, bool overwrite);
    bool StoreSignature(const char* elementName, const WqString& signature, const char* failureText);
    // The main document of a writable archive is held here and written once, as the last entry,
    // when the archive is closed: it changes with every case and database added and takes the
    // digests at the end, and an archive holds each name once.
    static bool IsMainDocumentName(const WqString& name);
    bool WriteHeldMainDocument();
    bool Digest(bool tarvo, WqString* signature);
    bool EntryFolderOf(size_t index, WqString* folder) const;
    // Digests kept while a new archive is written, so that closing it needs no second pass
    // over the data; dropped (and computed from the finished archive instead) when an entry
    // they cover is removed, or when entries were added while they could not be fed.
    void ResetStreamDigests(bool valid);
    void StreamDigestFeed(const void* data, size_t size);
    void StreamDigestBegin(const WqString& name);
    void StreamDigestRemoved(int index);

    WqString m_archivePath;
    std::vector<unsigned char> m_heldMainDocument;
    bool m_mainDocumentHeld = false;
    QelmZipMemFile* m_memFile = nullptr;
    bool m_readOnly = false;
    qzip::Archive* m_zip;
    int m_compressionLevel = -1;
    int m_addOptions = 7;
    int m_addBufferSize = 65536;
    bool m_createDigitalSignature = false;
    WqString m_signatureKey;
    WqODigitalSignature* m_streamDigital = nullptr;
    WqODigitalSignature* m_streamTarvo = nullptr;
    bool m_streamDigitalValid = false;
    bool m_streamTarvoValid = false;
    bool m_feedDigital = false;  // the entry being added is covered by the digital signature
    bool m_feedTarvo = false;
    gzn::Logger* m_logger;
};

// Fills an empty document with the main document's tree plus "ExportType".
bool QelmMainDocumentWriteHeader(gzn::XmlDocument& document, const WqString& application,
                                 const WqString& vendorName, int vendorId, const WqDateTime* time,
                                 bool displayModelOnly);

// XML value forms of the block documents.
bool QelmXmlWriteIntArray(gzn::XmlElement* element, const WqIntArray& values);
void QelmXmlReadIntArray(const gzn::XmlElement* element, WqIntArray* values);
bool QelmXmlWriteMatrix(gzn::XmlElement* element, const WqMatrix4& matrix);
bool QelmXmlReadMatrix(const gzn::XmlElement* element, WqMatrix4* matrix);
