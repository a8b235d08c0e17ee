// qzip: the zip archive layer under the Qelm container.
//
// One class, qzip::Archive, creates, updates and reads PKWARE zip archives:
//  - entries are compressed (deflate, or stored) and written to the output as the bytes come in,
//    so an archive of any size is written with a small, fixed amount of memory;
//  - ZIP64 records are written where sizes, offsets or the entry count need them;
//  - with a password, every non-empty entry is encrypted with WinZip AES-256 (AE-2);
//  - a new archive is written to a temporary file beside the output and renamed over it only
//    when it is closed successfully; an archive opened for update is extended in place and rolled
//    back to its original bytes when the update fails.
//
// With more than one compression thread, an added entry is compressed and written by workers
// while the caller goes on (a bounded amount of its data is queued); a write that fails there
// fails the next call that adds, reads or closes (close() at the latest).
//
// Nothing throws. Operations return false (or -1) and keep a text in lastError(). A failed
// operation closes the archive "after failure" (as closeAfterFailure()): nothing more is written
// and every later call fails with "Archive is not open." until the archive is opened again.
// A lookup that finds nothing is not a failure.
//
// Entry names are UTF-8. Inside the zip file the parts of a name are joined by '/', the zip
// format's separator; a '\' in a name handed in is stored as '/'. Names are handed back as stored
// ('/'-separated). Lookups ignore ASCII letter case and treat '/' and '\' alike. An archive holds
// each name once (in that sense): adding a name that is there already fails; remove it first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qzip {

// Open modes; the values are those of the zip kit the container was designed against.
enum class OpenMode : int {
  Update = 1,    // existing archive, entries may be added and removed
  ReadOnly = 3,  // existing archive, read only
  Create = 4,    // new archive; an existing file of that name is replaced on close
};

// Add options for entries added from memory.
enum AddOption : int {
  kNoEncryptFolders = 1,  // never encrypt folder entries (names ending in '/')
  kNoEncryptEmpty = 2,    // never encrypt empty entries (always applied: see setPassword)
  kStoreTiny = 4,         // store entries shorter than 5 bytes without compression
  kDefaultAddOptions = 7,
};

// Encryption methods accepted by setEncryptionMethod.
enum EncryptionMethod : int {
  kEncryptNone = 0,
  kEncryptAes256 = 3,  // WinZip AES, 256-bit key
};

// Compression methods as stored in the zip file.
enum Method : uint16_t {
  kMethodStored = 0,
  kMethodDeflated = 8,
  kMethodBzip2 = 12,
  kMethodAes = 99,  // WinZip AES; the real method sits in the AES extra field
};

// A whole archive in memory (open from memory, create into memory).
class MemFile {
 public:
  std::vector<uint8_t>& bytes() { return m_bytes; }
  const std::vector<uint8_t>& bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

// What the central directory says about one entry.
struct EntryInfo {
  std::string name;               // as stored, '/'-separated
  uint64_t compressedSize = 0;    // bytes of the entry's data in the file (with AES overhead)
  uint64_t uncompressedSize = 0;
  uint16_t method = kMethodStored;  // the real compression method (not 99)
  bool encrypted = false;
  bool aes = false;              // WinZip AES (otherwise, if encrypted: unsupported scheme)
  uint16_t aesStrength = 0;      // 1, 2, 3 for 128, 192, 256 bits
  uint16_t aesVersion = 0;       // 1 (AE-1, CRC kept) or 2 (AE-2, CRC 0)
  uint32_t crc32 = 0;
  uint16_t flags = 0;
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint64_t localHeaderOffset = 0;
};

// Receives extracted bytes; returns false to stop the extraction (which then fails).
using Sink = std::function<bool(const uint8_t* data, size_t size)>;

class Archive {
 public:
  Archive();
  ~Archive();  // an archive still open is closed after failure (an unfinished one is discarded)
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // ---- lifecycle ----
  bool open(const std::string& path, OpenMode mode);
  bool open(MemFile* memory, OpenMode mode);
  bool isOpen() const;
  bool isReadOnly() const;
  OpenMode mode() const;
  // Finishes the archive (central directory) and, for a new one, moves it to its name.
  bool close();
  // Writes nothing more: a new archive's temporary file is removed, an update is rolled back.
  void closeAfterFailure();

  // ---- encryption ----
  // kEncryptAes256 (the default) or kEncryptNone. Reset, with the password, when closed.
  bool setEncryptionMethod(int method);
  int encryptionMethod() const;
  // Password for entries added afterwards (and for reading encrypted entries). Kept only in
  // memory, wiped when replaced and when the archive object goes away. Empty: no encryption.
  bool setPassword(const std::string& password);
  const std::string& password() const;

  // ---- entries ----
  size_t entryCount() const;
  const EntryInfo* entry(size_t index) const;  // null for an index without an entry
  // Index of the entry with that name (case-blind, either separator), -1 when there is none.
  // Of two entries with the same name, the one added last is found.
  long long find(const std::string& name) const;

  // Adds an entry from memory. level: -1 default, 0 stored, 1..9 deflate. size 0: an empty,
  // stored, never encrypted entry.
  bool addEntry(const std::string& name, const void* data, uint64_t size, int level = -1,
                int addOptions = kDefaultAddOptions);
  // Streams one entry: openNewEntry, writeNewEntry any number of times, closeNewEntry.
  bool openNewEntry(const std::string& name, int level = -1);
  bool writeNewEntry(const void* data, size_t size);
  bool closeNewEntry();
  // Drops the entry being streamed; the archive stays open.
  bool abandonNewEntry();
  bool isNewEntryOpen() const;

  // Removes entry index and its data from the archive.
  bool removeEntry(size_t index);

  // Extracts entry index (decrypting, inflating, checking CRC or authentication code).
  bool extract(size_t index, std::vector<uint8_t>* out, size_t bufferSize = 65536);
  bool extract(size_t index, const Sink& sink, size_t bufferSize = 65536);

  // Splits "a/b/c.txt" (or "a\b\c.txt") into "a/b/" and "c.txt"; the folder keeps its separator.
  static void splitName(const std::string& name, std::string* folder, std::string* file);

  const std::string& lastError() const;

  // ---- compression threads ----
  // 0 (the default): as many as the process may use (TBB's limit); 1: entries are compressed
  // on the calling thread (in 128 KiB chunks for an archive in a file, one stream per entry in
  // memory); more: an entry's data is compressed in 128 KiB chunks on that many workers at
  // once. Takes effect when the first entry is written after the archive is opened.
  void setCompressionThreads(int threads);
  // Bytes of the entries added since opening that were not compressed again: a large entry
  // whose data repeats, chunk for chunk, an earlier entry of the same size (a mesh written in
  // every state) takes that entry's compressed bytes, checked against its own data.
  uint64_t reusedBytes() const;

  // ---- testing aids ----
  // Write every entry and the end records with ZIP64 fields, whatever their sizes.
  void setForceZip64(bool force);
  // Make writes fail (as a full disk) once the output would grow past this many bytes; 0: off.
  void setWriteLimitForTesting(uint64_t bytes);

  struct Impl;

 private:
  std::unique_ptr<Impl> m;
};

// A hook through which tests make writing fail at a chosen entry, as a full disk or a failing
// device would there: it is asked with the entry's name ('/'-separated) whenever an entry is
// about to be written (added or opened for streaming), and an answer of true fails that call
// (the archive is then closed after failure, as for any write error). Process-wide; tests
// install it before the archives they concern start writing and remove it (an empty hook)
// afterwards. No hook is installed unless a test installs one.
using WriteFaultHook = std::function<bool(const std::string& entryName)>;
void setWriteFaultHook(WriteFaultHook hook);

}  // namespace qzip
