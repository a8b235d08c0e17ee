#include "platform/zip/qzipArchive.h"

#include "platform/zip/qzipAes.h"
#include "platform/zip/qzipDeflatePipeline.h"
#include "platform/os/qpFile.h"
#include "platform/os/qpOutputFile.h"

#include <openssl/crypto.h>
#include <tbb/global_control.h>
#include <tbb/task_arena.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qzip {

namespace {

constexpr uint32_t kSigLocal = 0x04034b50;
constexpr uint32_t kSigCentral = 0x02014b50;
constexpr uint32_t kSigEnd = 0x06054b50;
constexpr uint32_t kSigEnd64 = 0x06064b50;
constexpr uint32_t kSigEnd64Locator = 0x07064b50;
constexpr uint16_t kExtraZip64 = 0x0001;
constexpr uint16_t kExtraAes = 0x9901;
// Filler for the room kept in a local header for ZIP64 sizes that turned out not to be needed.
constexpr uint16_t kExtraPadding = 0xD935;
constexpr uint32_t kMax32 = 0xFFFFFFFFu;
constexpr uint16_t kMax16 = 0xFFFF;
constexpr size_t kLocalFixed = 30;
constexpr size_t kCentralFixed = 46;
constexpr size_t kEndFixed = 22;
constexpr size_t kEnd64Fixed = 56;
constexpr size_t kLocatorSize = 20;
constexpr size_t kZip64SlotSize = 20;  // id, length, uncompressed and compressed size
constexpr size_t kAesExtraSize = 11;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint16_t kMadeBy = (3 << 8) | 63;  // Unix, format version 6.3
constexpr size_t kOutBufferSize = 1 << 20;
// The compression buffer of an archive in memory written by one thread (one stream per entry).
constexpr size_t kChunk = 256 * 1024;
// Input queued for the compression workers: a few chunks per worker, so that the caller
// prepares its next data while the workers compress, and the copies queued stay small.
constexpr size_t kQueuedBytes = 4u << 20;
constexpr size_t kQueuedChunksPerWorker = 4;
// Entries from this size on keep where their compressed chunks lie, so that a later entry of
// the same size whose chunks hold the same bytes writes them again without compressing (a
// mesh repeated in every state of a series). The most recent few of each size are kept.
constexpr uint64_t kReuseMinBytes = 64 * 1024;
constexpr size_t kReuseSourcesPerSize = 4;
// Entries up to this size are compressed on the calling thread.
constexpr size_t kCompressHereBytes = 16 * 1024;
constexpr int kAesStrength = 3;
constexpr uint64_t kMaxDeflateRatio = 1032;  // deflate cannot expand data further than this

void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put64(std::vector<uint8_t>& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
WriteFaultHook& writeFaultHook() {
  static WriteFaultHook hook;
  return hook;
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t get64(const uint8_t* p) {
  return static_cast<uint64_t>(get32(p)) | (static_cast<uint64_t>(get32(p + 4)) << 32);
}

std::string errnoText(int e) {
  const char* d = strerrordesc_np(e);
  return d ? std::string(d) : "error " + std::to_string(e);
}

// The lookup key of a name: ASCII lower case, '\' as '/'.
std::string nameKey(const std::string& name) {
  std::string k(name);
  for (char& c : k) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    else if (c == '\\') c = '/';
  }
  return k;
}

void dosNow(uint16_t* time, uint16_t* date) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) {
    *time = 0;
    *date = (1 << 5) | 1;  // 1980-01-01
    return;
  }
  *time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  *date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

// ---- storage: a file or a byte vector ----

class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool readAt(uint64_t off, void* buf, size_t n) = 0;
  virtual bool writeAt(uint64_t off, const void* buf, size_t n) = 0;
  virtual bool truncate(uint64_t size) = 0;
  virtual uint64_t size() const = 0;
  virtual bool sync() = 0;
  // Reads bytes written earlier from any thread, leaving the error text alone; only a file can
  // (a vector in memory may move while it grows).
  virtual bool peek(uint64_t, void*, size_t) const { return false; }
  std::string error;
};

class FileBackend : public Backend {
 public:
  explicit FileBackend(int fd) : m_fd(fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0) m_size = static_cast<uint64_t>(st.st_size);
  }
  ~FileBackend() override {
    if (m_fd >= 0) ::close(m_fd);
  }
  bool readAt(uint64_t off, void* buf, size_t n) override {
    uint8_t* p = static_cast<uint8_t*>(buf);
    while (n > 0) {
      ssize_t r = ::pread(m_fd, p, n, static_cast<off_t>(off));
      if (r < 0) {
        if (errno == EINTR) continue;
        error = "Read error: " + errnoText(errno);
        return false;
      }
      if (r == 0) {
        error = "Unexpected end of file";
        return false;
      }
      p += r;
      off += static_cast<uint64_t>(r);
      n -= static_cast<size_t>(r);
    }
    return true;
  }
  bool writeAt(uint64_t off, const void* buf, size_t n) override {
    const uint8_t* p = static_cast<const uint8_t*>(buf);
    while (n > 0) {
      ssize_t r = ::pwrite(m_fd, p, n, static_cast<off_t>(off));
      if (r < 0) {
        if (errno == EINTR) continue;
        error = "Write error: " + errnoText(errno);
        return false;
      }
      p += r;
      off += static_cast<uint64_t>(r);
      n -= static_cast<size_t>(r);
    }
    if (off > m_size) m_size = off;
    return true;
  }
  bool truncate(uint64_t size) override {
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) {
      error = "Truncate error: " + errnoText(errno);
      return false;
    }
    m_size = size;
    return true;
  }
  uint64_t size() const override { return m_size; }
  bool peek(uint64_t off, void* buf, size_t n) const override {
    uint8_t* p = static_cast<uint8_t*>(buf);
    while (n > 0) {
      const ssize_t r = ::pread(m_fd, p, n, static_cast<off_t>(off));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      p += r;
      off += static_cast<uint64_t>(r);
      n -= static_cast<size_t>(r);
    }
    return true;
  }
  bool sync() override {
    if (::fsync(m_fd) != 0) {
      error = "Write error: " + errnoText(errno);
      return false;
    }
    return true;
  }
  bool closeFd() {
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
      error = "Write error: " + errnoText(errno);
      return false;
    }
    return true;
  }

 private:
  int m_fd;
  uint64_t m_size = 0;
};

class MemBackend : public Backend {
 public:
  explicit MemBackend(std::vector<uint8_t>* bytes) : m_bytes(bytes) {}
  bool readAt(uint64_t off, void* buf, size_t n) override {
    if (off > m_bytes->size() || n > m_bytes->size() - off) {
      error = "Unexpected end of file";
      return false;
    }
    if (n) std::memcpy(buf, m_bytes->data() + off, n);
    return true;
  }
  bool writeAt(uint64_t off, const void* buf, size_t n) override {
    try {
      if (off + n > m_bytes->size()) m_bytes->resize(off + n);
    } catch (const std::bad_alloc&) {
      error = "Out of memory";
      return false;
    }
    if (n) std::memcpy(m_bytes->data() + off, buf, n);
    return true;
  }
  bool truncate(uint64_t size) override {
    try {
      m_bytes->resize(size);
    } catch (const std::bad_alloc&) {
      error = "Out of memory";
      return false;
    }
    return true;
  }
  uint64_t size() const override { return m_bytes->size(); }
  bool sync() override { return true; }

 private:
  std::vector<uint8_t>* m_bytes;
};

struct Record {
  EntryInfo info;
  uint32_t localHeaderSize = 0;  // known for entries written since opening, else 0
};

// Inflates a chunk's compressed bytes after the given preset dictionary and tells whether they
// give exactly the expected data and end where a chunk must: after the final block when last,
// otherwise at a byte-aligned block boundary (the next chunk's bytes follow there).
bool inflatesTo(const uint8_t* in, size_t inSize, const uint8_t* dictionary, size_t dictionarySize,
                const uint8_t* expected, size_t expectedSize, bool last) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&z};
  if (dictionarySize != 0 &&
      inflateSetDictionary(&z, dictionary, static_cast<uInt>(dictionarySize)) != Z_OK)
    return false;
  uint8_t out[16384];
  size_t done = 0;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(inSize);
  // Where the last call that moved on left the stream (zlib's data_type: the unused bits of the
  // last byte, +64 inside the final block, +128 right after a block's end); a call that finds
  // nothing to do resets it.
  int where = -1;
  bool ended = false;
  for (;;) {
    z.next_out = out;
    z.avail_out = sizeof out;
    const int rc = inflate(&z, Z_SYNC_FLUSH);
    if (rc == Z_BUF_ERROR) break;  // nothing more to do
    if (rc != Z_OK && rc != Z_STREAM_END) return false;
    const size_t got = sizeof out - z.avail_out;
    if (got > expectedSize - done || std::memcmp(out, expected + done, got) != 0) return false;
    done += got;
    if (rc == Z_STREAM_END) {
      ended = true;
      break;
    }
    where = z.data_type;
    if (z.avail_in == 0 && z.avail_out != 0) break;
  }
  if (done != expectedSize || z.avail_in != 0) return false;
  return last ? ended : !ended && where == 128;
}

}  // namespace

namespace detail {

// Where one compressed chunk of an entry lies in the file.
struct ReusableChunk {
  uint64_t offset = 0;
  uint32_t size = 0;      // compressed
  uint32_t dataSize = 0;  // uncompressed
  uint32_t crc = 0;       // of the chunk's data
};

// An entry written since opening whose compressed chunks later entries may write again.
// Complete and unchanged once it is offered.
struct ReuseSource {
  uint64_t size = 0;
  int level = 0;
  std::vector<ReusableChunk> chunks;
  // Encrypted entries: the key of their data and where that data starts in the file.
  std::shared_ptr<const AesCtrKey> key;
  uint64_t encryptedStart = 0;
};

}  // namespace detail

// The entry being written: what its header, data and end need.
struct detail::ChunkOwner {
  Record rec;
  size_t recordIndex = 0;  // its place among the entries (written in chunks)
  int level = -1;
  bool deflate = false;
  bool encrypt = false;
  bool slot = false;       // room kept for ZIP64 sizes in the local header
  bool streamed = false;   // through openNewEntry
  bool hasData = false;    // data was handed in (the entry is not empty)
  uint8_t aesHead[16 + detail::kAesVerifierSize];  // salt and password verifier
  size_t aesHeadSize = 0;
  std::unique_ptr<detail::AesCtrHmac> aes;  // encrypted entries only (its state is large)
  // Reuse of compressed chunks: entries of the same size written earlier, whose chunks this
  // entry's may repeat; and, for an entry that may be reused itself, where its chunks go.
  std::vector<std::shared_ptr<const detail::ReuseSource>> candidates;
  std::shared_ptr<detail::ReuseSource> reusable;
  std::shared_ptr<detail::AesCtrKey> key;
  size_t chunkCount = 0;  // chunks cut so far
  // what is written so far
  bool headerWritten = false;
  uint64_t headerOffset = 0;
  uint64_t usize = 0;
  uint64_t csize = 0;
  uint32_t crc = 0;
};

// ---------------------------------------------------------------------------------------------

struct Archive::Impl {
  bool open = false;
  OpenMode mode = OpenMode::ReadOnly;
  std::unique_ptr<Backend> io;
  std::string path;               // final name (file archives)
  qplatform::OutputFile output;   // create mode: the temporary file written until close
  MemFile* mem = nullptr;
  std::vector<uint8_t> memScratch;  // create mode in memory

  std::vector<Record> entries;
  std::unordered_map<std::string, size_t> index;

  // writing
  uint64_t writePos = 0;
  std::vector<uint8_t> obuf;
  uint64_t obufStart = 0;
  bool dirty = false;            // update mode: the central directory must be rewritten
  uint64_t origSize = 0;         // update mode: for the roll-back
  uint64_t origCdOffset = 0;
  std::vector<uint8_t> origTail;
  bool tailSaved = false;

  int encryption = kEncryptAes256;
  std::string password;
  std::string lastError;
  bool forceZip64 = false;
  uint64_t writeLimit = 0;

  // Compression threads: 0 decides by the cores the process may use; 1 compresses on the
  // calling thread; more compress entries in chunks on that many workers.
  int compressionThreads = 0;

  // The entry being added (from startEntry to finishEntry).
  std::unique_ptr<detail::ChunkOwner> cur;
  // On the calling thread: one deflate stream per entry, kept from entry to entry.
  z_stream z{};
  bool zInit = false;
  int zLevel = -1;
  std::vector<uint8_t> buf;
  // In chunks on workers: the chunk being filled, the entries whose chunks are queued (their
  // records are completed once the queue is drained), and why the serial stage failed.
  std::unique_ptr<detail::DeflatePipeline> pipeline;
  std::unique_ptr<detail::Chunk> filling;
  std::deque<std::unique_ptr<detail::ChunkOwner>> queuedEntries;
  std::string stageError;
  // Entries written since opening whose compressed chunks later entries of the same size may
  // write again, the most recent last (file archives only: the workers read them back). The
  // serial stage offers them, the calling thread hands them to new entries.
  std::mutex reuseMutex;
  std::unordered_map<uint64_t, std::deque<std::shared_ptr<const detail::ReuseSource>>> reuseSources;
  std::atomic<uint64_t> reusedBytes{0};

  ~Impl() {
    endStream(true);
    OPENSSL_cleanse(&password[0], password.size());
  }

  bool fail(const std::string& text) {
    lastError = text;
    abort();
    return false;
  }
  bool ioFail() { return fail(io ? io->error : std::string("I/O error")); }

  bool notOpen() {
    lastError = "Archive is not open.";
    return false;
  }

  bool writable() const { return mode != OpenMode::ReadOnly; }

  // Ends the entry being written; the compressors and buffers stay for the next entry unless
  // released. Releasing stops the workers first (they may be writing).
  void endStream(bool release = false) {
    if (release) {
      pipeline.reset();
      queuedEntries.clear();
      stageError.clear();
      forgetReuseSources();
      if (zInit) deflateEnd(&z);
      zInit = false;
      std::vector<uint8_t>().swap(buf);
    }
    filling.reset();
    cur.reset();
  }

  // Entries cut off or about to be overwritten can no longer be read back.
  void forgetReuseSources() {
    std::lock_guard<std::mutex> lock(reuseMutex);
    reuseSources.clear();
  }

  void reset() {
    endStream(true);
    reusedBytes = 0;
    io.reset();
    open = false;
    entries.clear();
    index.clear();
    std::vector<uint8_t>().swap(obuf);
    std::vector<uint8_t>().swap(origTail);
    std::vector<uint8_t>().swap(memScratch);
    tailSaved = false;
    dirty = false;
    writePos = obufStart = 0;
    // A temporary file not renamed by now is removed.
    output.abandon();
    mem = nullptr;
    OPENSSL_cleanse(&password[0], password.size());
    password.clear();
    encryption = kEncryptAes256;
  }

  // Close after failure: a new archive is discarded, an update is rolled back.
  void abort() {
    if (!open) return;
    // The workers stop before anything is undone: they may be writing.
    pipeline.reset();
    if (mode == OpenMode::Create) {
      io.reset();
      output.abandon();
    } else if (mode == OpenMode::Update && tailSaved && io) {
      if (io->writeAt(origCdOffset, origTail.data(), origTail.size())) io->truncate(origSize);
    }
    reset();
  }

  void rebuildIndex() {
    index.clear();
    index.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) index[nameKey(entries[i].info.name)] = i;
  }

  // ---- output ----

  // A new archive whose entries were removed (or replaced) in the middle would keep their bytes,
  // old local headers that tools scanning the file take for entries: the later entries are
  // moved down over the gaps so that the entries lie back to back.
  bool closeGaps() {
    if (mode != OpenMode::Create) return true;
    std::vector<Record*> order;
    order.reserve(entries.size());
    uint64_t used = 0;
    for (Record& r : entries) {
      order.push_back(&r);
      used += r.localHeaderSize + r.info.compressedSize;
    }
    if (used == writePos) return true;
    if (!flush()) return ioFail();
    std::sort(order.begin(), order.end(),
              [](const Record* a, const Record* b) { return a->info.localHeaderOffset < b->info.localHeaderOffset; });
    std::vector<uint8_t> buffer;
    try {
      buffer.resize(kChunk);
    } catch (const std::bad_alloc&) {
      return fail("Out of memory");
    }
    uint64_t to = 0;
    for (Record* r : order) {
      const uint64_t from = r->info.localHeaderOffset;
      const uint64_t span = r->localHeaderSize + r->info.compressedSize;
      if (from != to) {
        for (uint64_t done = 0; done < span;) {
          const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), span - done));
          if (!io->readAt(from + done, buffer.data(), n) || !io->writeAt(to + done, buffer.data(), n))
            return ioFail();
          done += n;
        }
        r->info.localHeaderOffset = to;
      }
      to += span;
    }
    writePos = obufStart = to;
    return true;
  }

  bool flush() {
    if (!obuf.empty()) {
      if (!io->writeAt(obufStart, obuf.data(), obuf.size())) return false;
      obuf.clear();
    }
    obufStart = writePos;
    return true;
  }

  bool append(const void* data, size_t n) {
    if (writeLimit && (writePos + n > writeLimit)) {
      io->error = "Write error: No space left on device";
      return false;
    }
    if (obuf.size() + n > kOutBufferSize) {
      if (!flush()) return false;
      if (n >= kOutBufferSize) {
        if (!io->writeAt(writePos, data, n)) return false;
        writePos += n;
        obufStart = writePos;
        return true;
      }
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    obuf.insert(obuf.end(), p, p + n);
    writePos += n;
    return true;
  }

  bool patch(uint64_t off, const void* data, size_t n) {
    if (off >= obufStart && off + n <= obufStart + obuf.size()) {
      std::memcpy(obuf.data() + (off - obufStart), data, n);
      return true;
    }
    if (off + n > obufStart && !flush()) return false;
    return io->writeAt(off, data, n);
  }

  // Before the first change of an archive opened for update, keep the bytes from the central
  // directory on: new entries overwrite them, and a failed update puts them back.
  bool beginChange() {
    if (mode != OpenMode::Update || tailSaved) {
      dirty = true;
      return true;
    }
    try {
      origTail.resize(origSize - origCdOffset);
    } catch (const std::bad_alloc&) {
      return fail("Out of memory");
    }
    if (!io->readAt(origCdOffset, origTail.data(), origTail.size())) return ioFail();
    tailSaved = true;
    dirty = true;
    return true;
  }

  // ---- headers ----

  static uint16_t versionNeeded(const Record& r, bool zip64) {
    if (r.info.aes) return 51;
    if (zip64) return 45;
    return r.info.method == kMethodDeflated ? 20 : 10;
  }

  static void putAesExtra(std::vector<uint8_t>& b, const EntryInfo& e) {
    put16(b, kExtraAes);
    put16(b, 7);
    put16(b, e.aesVersion);
    b.push_back('A');
    b.push_back('E');
    b.push_back(static_cast<uint8_t>(e.aesStrength));
    put16(b, e.method);
  }

  // The local header of r; with slot, 20 bytes of room hold either the ZIP64 sizes or filler.
  std::vector<uint8_t> localHeader(const Record& r, bool slot) const {
    const EntryInfo& e = r.info;
    const bool zip64 = slot && (forceZip64 || e.uncompressedSize >= kMax32 ||
                                e.compressedSize >= kMax32);
    std::vector<uint8_t> b;
    b.reserve(kLocalFixed + e.name.size() + kZip64SlotSize + kAesExtraSize);
    put32(b, kSigLocal);
    put16(b, versionNeeded(r, zip64));
    put16(b, e.flags);
    put16(b, e.aes ? static_cast<uint16_t>(kMethodAes) : e.method);
    put16(b, e.dosTime);
    put16(b, e.dosDate);
    put32(b, e.crc32);
    put32(b, zip64 ? kMax32 : static_cast<uint32_t>(e.compressedSize));
    put32(b, zip64 ? kMax32 : static_cast<uint32_t>(e.uncompressedSize));
    put16(b, static_cast<uint16_t>(e.name.size()));
    put16(b, static_cast<uint16_t>((slot ? kZip64SlotSize : 0) + (e.aes ? kAesExtraSize : 0)));
    b.insert(b.end(), e.name.begin(), e.name.end());
    if (slot) {
      put16(b, zip64 ? kExtraZip64 : kExtraPadding);
      put16(b, 16);
      put64(b, zip64 ? e.uncompressedSize : 0);
      put64(b, zip64 ? e.compressedSize : 0);
    }
    if (e.aes) putAesExtra(b, e);
    return b;
  }

  void centralHeader(std::vector<uint8_t>& b, const Record& r) const {
    const EntryInfo& e = r.info;
    const bool bigU = forceZip64 || e.uncompressedSize >= kMax32;
    const bool bigC = forceZip64 || e.compressedSize >= kMax32;
    const bool bigO = forceZip64 || e.localHeaderOffset >= kMax32;
    const bool zip64 = bigU || bigC || bigO;
    const uint16_t z64Len = static_cast<uint16_t>(8 * (bigU + bigC + bigO));
    put32(b, kSigCentral);
    put16(b, kMadeBy);
    put16(b, versionNeeded(r, zip64));
    put16(b, e.flags);
    put16(b, e.aes ? static_cast<uint16_t>(kMethodAes) : e.method);
    put16(b, e.dosTime);
    put16(b, e.dosDate);
    put32(b, e.crc32);
    put32(b, bigC ? kMax32 : static_cast<uint32_t>(e.compressedSize));
    put32(b, bigU ? kMax32 : static_cast<uint32_t>(e.uncompressedSize));
    put16(b, static_cast<uint16_t>(e.name.size()));
    put16(b, static_cast<uint16_t>((zip64 ? 4 + z64Len : 0) + (e.aes ? kAesExtraSize : 0)));
    put16(b, 0);  // comment
    put16(b, 0);  // disk
    put16(b, 0);  // internal attributes
    const bool folder = !e.name.empty() && e.name.back() == '/';
    put32(b, static_cast<uint32_t>(folder ? 040755u : 0100644u) << 16);
    put32(b, bigO ? kMax32 : static_cast<uint32_t>(e.localHeaderOffset));
    b.insert(b.end(), e.name.begin(), e.name.end());
    if (zip64) {
      put16(b, kExtraZip64);
      put16(b, z64Len);
      if (bigU) put64(b, e.uncompressedSize);
      if (bigC) put64(b, e.compressedSize);
      if (bigO) put64(b, e.localHeaderOffset);
    }
    if (e.aes) putAesExtra(b, e);
  }

  // Central directory and end records at the write position.
  bool writeDirectory() {
    std::vector<uint8_t> b;
    const uint64_t cdOffset = writePos;
    uint64_t cdSize = 0;
    for (const Record& r : entries) {
      centralHeader(b, r);
      if (b.size() >= kOutBufferSize) {
        if (!append(b.data(), b.size())) return false;
        cdSize += b.size();
        b.clear();
      }
    }
    cdSize += b.size();
    const uint64_t count = entries.size();
    const bool zip64 = forceZip64 || count >= kMax16 || cdSize >= kMax32 || cdOffset >= kMax32;
    if (zip64) {
      const uint64_t end64 = cdOffset + cdSize;
      put32(b, kSigEnd64);
      put64(b, kEnd64Fixed - 12);
      put16(b, kMadeBy);
      put16(b, 45);
      put32(b, 0);
      put32(b, 0);
      put64(b, count);
      put64(b, count);
      put64(b, cdSize);
      put64(b, cdOffset);
      put32(b, kSigEnd64Locator);
      put32(b, 0);
      put64(b, end64);
      put32(b, 1);
    }
    put32(b, kSigEnd);
    put16(b, 0);
    put16(b, 0);
    const uint16_t n16 = (zip64 && (forceZip64 || count >= kMax16)) ? kMax16
                                                                    : static_cast<uint16_t>(count);
    put16(b, n16);
    put16(b, n16);
    put32(b, (forceZip64 || cdSize >= kMax32) ? kMax32 : static_cast<uint32_t>(cdSize));
    put32(b, (forceZip64 || cdOffset >= kMax32) ? kMax32 : static_cast<uint32_t>(cdOffset));
    put16(b, 0);
    return append(b.data(), b.size()) && flush();
  }

  // ---- reading the directory ----

  bool readDirectory() {
    const uint64_t fileSize = io->size();
    if (fileSize < kEndFixed) return fail("Not a zip archive (file too short)");
    const uint64_t tailLen = fileSize < kEndFixed + 65535 ? fileSize : kEndFixed + 65535;
    std::vector<uint8_t> tail(tailLen);
    if (!io->readAt(fileSize - tailLen, tail.data(), tailLen)) return ioFail();
    // Search backwards for the end record; prefer one whose comment reaches the end exactly.
    long long found = -1;
    for (long long p = static_cast<long long>(tailLen - kEndFixed); p >= 0; --p) {
      if (get32(&tail[p]) != kSigEnd) continue;
      if (found < 0) found = p;
      if (static_cast<uint64_t>(p) + kEndFixed + get16(&tail[p + 20]) == tailLen) {
        found = p;
        break;
      }
    }
    if (found < 0) return fail("Not a zip archive (no end of central directory)");
    const uint64_t endPos = fileSize - tailLen + static_cast<uint64_t>(found);
    const uint8_t* e = &tail[found];
    uint64_t count = get16(e + 10);
    uint64_t cdSize = get32(e + 12);
    uint64_t cdOffset = get32(e + 16);
    if (get16(e + 4) != 0 || get16(e + 6) != 0 || get16(e + 8) != get16(e + 10))
      return fail("Multi-volume zip archives are not supported");
    uint64_t cdEnd = endPos;
    if (endPos >= kLocatorSize) {
      uint8_t loc[kLocatorSize];
      if (!io->readAt(endPos - kLocatorSize, loc, kLocatorSize)) return ioFail();
      if (get32(loc) == kSigEnd64Locator) {
        const uint64_t end64 = get64(loc + 8);
        if (end64 > endPos - kLocatorSize || endPos - kLocatorSize - end64 < kEnd64Fixed)
          return fail("Corrupt zip archive (ZIP64 end record out of range)");
        uint8_t r[kEnd64Fixed];
        if (!io->readAt(end64, r, kEnd64Fixed)) return ioFail();
        if (get32(r) != kSigEnd64) return fail("Corrupt zip archive (ZIP64 end record)");
        count = get64(r + 32);
        cdSize = get64(r + 40);
        cdOffset = get64(r + 48);
        cdEnd = end64;
      }
    }
    if (cdOffset > cdEnd || cdSize > cdEnd - cdOffset)
      return fail("Corrupt zip archive (central directory out of range)");
    if (count > cdSize / kCentralFixed)
      return fail("Corrupt zip archive (entry count does not fit the central directory)");
    std::vector<uint8_t> cd;
    try {
      cd.resize(cdSize);
      entries.reserve(count);
    } catch (const std::bad_alloc&) {
      return fail("Out of memory");
    }
    if (cdSize && !io->readAt(cdOffset, cd.data(), cdSize)) return ioFail();
    size_t p = 0;
    for (uint64_t i = 0; i < count; ++i) {
      if (cd.size() - p < kCentralFixed || get32(&cd[p]) != kSigCentral)
        return fail("Corrupt zip archive (central directory entry " + std::to_string(i) + ")");
      const uint8_t* h = &cd[p];
      Record r;
      EntryInfo& info = r.info;
      info.flags = get16(h + 8);
      info.method = get16(h + 10);
      info.dosTime = get16(h + 12);
      info.dosDate = get16(h + 14);
      info.crc32 = get32(h + 16);
      info.compressedSize = get32(h + 20);
      info.uncompressedSize = get32(h + 24);
      const size_t nameLen = get16(h + 28), extraLen = get16(h + 30), commentLen = get16(h + 32);
      info.localHeaderOffset = get32(h + 42);
      if (cd.size() - p - kCentralFixed < nameLen + extraLen + commentLen)
        return fail("Corrupt zip archive (central directory entry " + std::to_string(i) + ")");
      info.name.assign(reinterpret_cast<const char*>(h + kCentralFixed), nameLen);
      const uint8_t* x = h + kCentralFixed + nameLen;
      const uint8_t* xEnd = x + extraLen;
      const bool bigU = info.uncompressedSize == kMax32, bigC = info.compressedSize == kMax32,
                 bigO = info.localHeaderOffset == kMax32;
      while (xEnd - x >= 4) {
        const uint16_t id = get16(x), len = get16(x + 2);
        const uint8_t* d = x + 4;
        if (len > xEnd - d) break;
        if (id == kExtraZip64) {
          const uint8_t* q = d;
          const uint8_t* qEnd = d + len;
          if (bigU && qEnd - q >= 8) info.uncompressedSize = get64(q), q += 8;
          if (bigC && qEnd - q >= 8) info.compressedSize = get64(q), q += 8;
          if (bigO && qEnd - q >= 8) info.localHeaderOffset = get64(q), q += 8;
        } else if (id == kExtraAes && len >= 7) {
          info.aesVersion = get16(d);
          info.aesStrength = d[4];
          if (info.method == kMethodAes) {
            info.aes = true;
            info.method = get16(d + 5);
          }
        }
        x = d + len;
      }
      info.encrypted = (info.flags & kFlagEncrypted) != 0 || info.aes;
      if (info.localHeaderOffset >= cdOffset || cdOffset - info.localHeaderOffset < kLocalFixed)
        return fail("Corrupt zip archive (entry '" + info.name + "' out of range)");
      entries.push_back(std::move(r));
      p += kCentralFixed + nameLen + extraLen + commentLen;
    }
    origSize = fileSize;
    origCdOffset = cdOffset;
    writePos = obufStart = cdOffset;
    rebuildIndex();
    return true;
  }

  // ---- writing one entry ----
  //
  // An entry goes out as: local header (with AES salt and verifier), data, AES authentication
  // code; the header is rewritten with the sizes and CRC at the end. The "stage" functions do
  // this in data order. With one compression thread the calling thread runs them as the data
  // comes in; otherwise the data is cut into chunks, compressed on workers, and the pipeline
  // runs the stage functions for each chunk in order, on some thread. Stage functions touch
  // only the output and the entry they are given, and report failure in stageError.

  int workerCount() const {
    if (compressionThreads > 0) return compressionThreads;
    const int cores = tbb::this_task_arena::max_concurrency();
    const int allowed = static_cast<int>(
        tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
    return cores < allowed ? cores : allowed;
  }

  // size: the entry's size when known in advance (added from memory), else 0.
  bool startEntry(const std::string& name, int level, bool streamed, bool encrypt, bool slot,
                  uint64_t size = 0) {
    if (name.empty()) {
      lastError = "No entry name given";
      return false;
    }
    if (name.size() > 0xFFFF) return fail("Entry name too long");
    // An archive holds each name once: a name is replaced by removing its entry first.
    if (index.count(nameKey(name)) != 0) {
      lastError = "An entry '" + name + "' exists already";
      return false;
    }
    if (const WriteFaultHook& hook = writeFaultHook()) {
      std::string stored(name);
      for (char& c : stored)
        if (c == '\\') c = '/';
      if (hook(stored)) return fail("Write error on '" + stored + "' (a fault set up by a test)");
    }
    if (level < -1 || level > 9) level = -1;
    if (pipeline && pipeline->failed()) return pipelineFailed();
    if (!beginChange()) return false;
    std::unique_ptr<detail::ChunkOwner> w(new (std::nothrow) detail::ChunkOwner);
    if (!w) return fail("Out of memory");
    w->streamed = streamed;
    EntryInfo& e = w->rec.info;
    e.name = name;
    bool ascii = true;
    for (char& c : e.name) {
      if (c == '\\') c = '/';
      if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    }
    if (!ascii) e.flags |= kFlagUtf8;
    dosNow(&e.dosTime, &e.dosDate);
    w->level = level;
    w->deflate = level != 0;
    e.method = w->deflate ? kMethodDeflated : kMethodStored;
    w->encrypt = encrypt && !password.empty() && encryption == kEncryptAes256;
    w->slot = slot || forceZip64;
    w->crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    // Entries go through the chunk pipeline with workers, and also with one thread for a file
    // archive (its chunks compressed on this thread), where large entries may take an earlier
    // entry's compressed chunks; an archive in memory keeps one stream per entry then.
    if (!pipeline && (workerCount() > 1 || mem == nullptr)) {
      const int workers = workerCount();
      const size_t bound = std::max(kQueuedBytes, static_cast<size_t>(workers) * kQueuedChunksPerWorker *
                                                      detail::kDeflateChunkSize);
      pipeline.reset(new (std::nothrow) detail::DeflatePipeline(
          workers, bound, [this](detail::Chunk& c) { return retireChunk(c); },
          [this](detail::Chunk& c) { return reuseChunk(c); }));
      if (!pipeline) return fail("Out of memory");
    }
    try {
      if (!pipeline) buf.resize(kChunk);
      // A large deflated entry may repeat an earlier one of its size, and be repeated.
      if (pipeline && mem == nullptr && w->deflate && size >= kReuseMinBytes) {
        w->reusable = std::make_shared<detail::ReuseSource>();
        w->reusable->size = size;
        w->reusable->level = level;
        w->reusable->chunks.reserve(static_cast<size_t>(size / detail::kDeflateChunkSize + 1));
        std::lock_guard<std::mutex> lock(reuseMutex);
        auto found = reuseSources.find(size);
        if (found != reuseSources.end())
          w->candidates.assign(found->second.begin(), found->second.end());
      }
    } catch (const std::bad_alloc&) {
      return fail("Out of memory");
    }
    cur = std::move(w);
    return true;
  }

  // With the first byte of data: the entry is not empty, so it is encrypted when asked. The
  // keys are derived here, on the calling thread, which alone reads the password.
  bool prepareData(detail::ChunkOwner& w) {
    w.hasData = true;
    if (!w.encrypt) return true;
    EntryInfo& e = w.rec.info;
    e.flags |= kFlagEncrypted;
    e.aes = true;
    e.aesVersion = 2;
    e.aesStrength = kAesStrength;
    const size_t saltLen = detail::aesSaltSize(kAesStrength);
    if (!detail::randomBytes(w.aesHead, saltLen)) return fail("No random bytes for the AES salt");
    w.aes.reset(new (std::nothrow) detail::AesCtrHmac);
    if (!w.aes) return fail("Out of memory");
    // The key is kept for entries that later ones may repeat: their bytes are read back.
    try {
      if (w.reusable) w.key = std::make_shared<detail::AesCtrKey>();
    } catch (const std::bad_alloc&) {
      return fail("Out of memory");
    }
    if (!w.aes->init(password, w.aesHead, kAesStrength, w.aesHead + saltLen, w.key.get()))
      return fail("Could not derive the AES keys");
    w.aesHeadSize = saltLen + detail::kAesVerifierSize;
    return true;
  }

  bool stageFail(const std::string& text) {
    stageError = text;
    return false;
  }

  // The local header (and AES salt and verifier) at the write position.
  bool stageBegin(detail::ChunkOwner& w) {
    w.headerOffset = writePos;
    w.rec.info.localHeaderOffset = writePos;
    std::vector<uint8_t> h = localHeader(w.rec, w.slot);
    w.rec.localHeaderSize = static_cast<uint32_t>(h.size());
    if (!append(h.data(), h.size())) return stageFail(io->error);
    w.headerWritten = true;
    if (w.aesHeadSize != 0) {
      if (!append(w.aesHead, w.aesHeadSize)) return stageFail(io->error);
      w.csize += w.aesHeadSize;
    }
    if (w.reusable) w.reusable->encryptedStart = writePos;
    return true;
  }

  // Encrypts (when asked) and writes compressed bytes.
  bool stageEmit(detail::ChunkOwner& w, uint8_t* data, size_t n) {
    if (n == 0) return true;
    if (w.encrypt && !w.aes->encrypt(data, n)) return stageFail("AES encryption failed");
    if (!append(data, n)) return stageFail(io->error);
    w.csize += n;
    return true;
  }

  // The authentication code, then the header again with the sizes and CRC.
  bool stageFinish(detail::ChunkOwner& w) {
    EntryInfo& e = w.rec.info;
    if (!w.headerWritten) {
      if (!stageBegin(w)) return false;
    } else if (w.encrypt) {
      uint8_t mac[detail::kAesMacSize];
      if (!w.aes->finish(mac)) return stageFail("AES authentication code failed");
      w.aes.reset();
      if (!append(mac, sizeof mac)) return stageFail(io->error);
      w.csize += sizeof mac;
    }
    e.uncompressedSize = w.usize;
    e.compressedSize = w.csize;
    e.crc32 = e.aes ? 0 : w.crc;  // AE-2 keeps no CRC
    if (!w.slot && (e.uncompressedSize >= kMax32 || e.compressedSize >= kMax32))
      return stageFail("Entry '" + e.name + "' grew beyond the room kept for its sizes");
    std::vector<uint8_t> h = localHeader(w.rec, w.slot);
    if (h.size() != w.rec.localHeaderSize) return stageFail("Local header size changed");
    if (!patch(w.headerOffset, h.data(), h.size())) return stageFail(io->error);
    return offerForReuse(w);
  }

  // An entry just finished becomes a source for later entries of its size once its bytes are
  // in the file; the oldest of that size gives way.
  bool offerForReuse(detail::ChunkOwner& w) {
    if (!w.reusable || w.usize != w.reusable->size) return true;
    if (!flush()) return stageFail(io->error);
    w.reusable->key = w.key;
    try {
      std::lock_guard<std::mutex> lock(reuseMutex);
      auto& sources = reuseSources[w.usize];
      sources.push_back(std::move(w.reusable));
      if (sources.size() > kReuseSourcesPerSize) sources.pop_front();
    } catch (const std::bad_alloc&) {
      // Not kept for reuse: later entries are compressed anew.
    }
    w.reusable.reset();
    return true;
  }

  // On a worker: fills in a chunk's compressed bytes from an earlier entry of the same size
  // whose chunk at that place holds the same data; they are read back and checked by
  // inflating them after this chunk's dictionary, so what is written is always this chunk.
  bool reuseChunk(detail::Chunk& c) {
    const detail::ChunkOwner& w = *c.owner;
    for (auto it = w.candidates.rbegin(); it != w.candidates.rend(); ++it) {
      const detail::ReuseSource& s = **it;
      if (s.level != c.level || c.index >= s.chunks.size()) continue;
      const detail::ReusableChunk& r = s.chunks[c.index];
      if (r.crc != c.crc || r.dataSize != c.dataSize()) continue;
      try {
        c.out.resize(r.size);
      } catch (const std::bad_alloc&) {
        break;
      }
      if (!io->peek(r.offset, c.out.data(), r.size)) continue;
      if (s.key && !s.key->cryptAt(r.offset - s.encryptedStart, c.out.data(), r.size)) continue;
      if (inflatesTo(c.out.data(), c.out.size(), c.in.data(), c.dictionaryLength, c.data(),
                     c.dataSize(), c.last)) {
        reusedBytes += c.dataSize();
        return true;
      }
    }
    c.out.clear();
    return false;
  }

  // The pipeline's serial stage: one chunk, in entry and data order.
  bool retireChunk(detail::Chunk& c) {
    detail::ChunkOwner& w = *c.owner;
    if (c.first && !stageBegin(w)) return false;
    const size_t n = c.dataSize();
    if (c.level == 0) {
      if (!stageEmit(w, c.in.data() + c.dictionaryLength, n)) return false;
    } else {
      if (w.reusable) {
        detail::ReusableChunk r;
        r.offset = writePos;
        r.size = static_cast<uint32_t>(c.out.size());
        r.dataSize = static_cast<uint32_t>(n);
        r.crc = c.crc;
        try {
          w.reusable->chunks.push_back(r);
        } catch (const std::bad_alloc&) {
          w.reusable.reset();  // not offered for reuse
        }
      }
      if (!stageEmit(w, c.out.data(), c.out.size())) return false;
    }
    w.crc = static_cast<uint32_t>(crc32_combine(w.crc, c.crc, static_cast<z_off_t>(n)));
    w.usize += n;
    return !c.last || stageFinish(w);
  }

  bool pipelineFailed() { return fail(stageError.empty() ? std::string("Compression failed") : stageError); }

  // Waits until every queued chunk is written and completes the records of those entries.
  bool drain() {
    if (!pipeline) return true;
    if (!pipeline->drain()) return pipelineFailed();
    for (const std::unique_ptr<detail::ChunkOwner>& w : queuedEntries)
      entries[w->recordIndex] = w->rec;
    queuedEntries.clear();
    return true;
  }

  // A chunk of the current entry with room for a dictionary and a chunk of data.
  std::unique_ptr<detail::Chunk> newChunk(bool first) {
    std::unique_ptr<detail::Chunk> c = pipeline->take();
    c->owner = cur.get();
    c->level = cur->deflate ? cur->level : 0;
    c->first = first;
    c->index = cur->chunkCount++;
    c->in.reserve(detail::kDeflateDictionarySize + detail::kDeflateChunkSize);
    return c;
  }

  // Queues the chunk being filled; the next one starts with its last 32 KiB as dictionary.
  bool queueFilling(bool last) {
    std::unique_ptr<detail::Chunk> next;
    try {
      if (!last) {
        next = newChunk(false);
        if (cur->deflate) {
          const size_t d = std::min(detail::kDeflateDictionarySize, filling->dataSize());
          next->in.assign(filling->in.end() - static_cast<std::ptrdiff_t>(d), filling->in.end());
          next->dictionaryLength = d;
        }
      }
    } catch (const std::bad_alloc&) {
      return fail("Out of memory");
    }
    filling->last = last;
    // An entry of one small chunk is compressed here: waking a worker would cost more.
    const bool here = last && filling->first && filling->dataSize() <= kCompressHereBytes;
    if (!pipeline->submit(std::move(filling), here)) return pipelineFailed();
    filling = std::move(next);
    return true;
  }

  bool writeData(const void* data, uint64_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (size == 0) return true;
    detail::ChunkOwner& w = *cur;
    if (!w.hasData && !prepareData(w)) return false;
    if (pipeline) return feedChunks(p, size);
    if (!w.headerWritten) {
      if (w.deflate) {
        if (zInit) {
          if (deflateReset(&z) != Z_OK ||
              (zLevel != w.level && deflateParams(&z, w.level, Z_DEFAULT_STRATEGY) != Z_OK))
            return fail("Could not start the compressor");
        } else {
          z = z_stream{};
          if (deflateInit2(&z, w.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return fail("Could not start the compressor");
          zInit = true;
        }
        zLevel = w.level;
      }
      if (!stageBegin(w)) return fail(stageError);
    }
    while (size > 0) {
      const size_t n = size > kChunk ? kChunk : static_cast<size_t>(size);
      w.crc = static_cast<uint32_t>(crc32(w.crc, p, static_cast<uInt>(n)));
      w.usize += n;
      if (w.deflate) {
        z.next_in = const_cast<Bytef*>(p);
        z.avail_in = static_cast<uInt>(n);
        if (!deflateSome(Z_NO_FLUSH)) return false;
      } else {
        std::memcpy(buf.data(), p, n);
        if (!stageEmit(w, buf.data(), n)) return fail(stageError);
      }
      p += n;
      size -= n;
    }
    return true;
  }

  // Calling thread: compresses what zlib has and writes it.
  bool deflateSome(int flushMode) {
    for (;;) {
      z.next_out = buf.data();
      z.avail_out = static_cast<uInt>(buf.size());
      const int rc = deflate(&z, flushMode);
      if (rc == Z_STREAM_ERROR) return fail("Compression failed");
      if (!stageEmit(*cur, buf.data(), buf.size() - z.avail_out)) return fail(stageError);
      if (flushMode == Z_FINISH ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0))
        return true;
    }
  }

  // Workers: the data is copied into chunks. A full chunk is queued only when more data
  // follows, so that the entry's last chunk is known to be the last.
  bool feedChunks(const uint8_t* p, uint64_t size) {
    while (size > 0) {
      if (filling && filling->dataSize() == detail::kDeflateChunkSize && !queueFilling(false))
        return false;
      const size_t room = filling ? detail::kDeflateChunkSize - filling->dataSize() : detail::kDeflateChunkSize;
      const size_t n = size < room ? static_cast<size_t>(size) : room;
      try {
        if (!filling) filling = newChunk(true);
        filling->in.insert(filling->in.end(), p, p + n);
      } catch (const std::bad_alloc&) {
        return fail("Out of memory");
      }
      p += n;
      size -= n;
    }
    return true;
  }

  bool finishEntry() {
    detail::ChunkOwner& w = *cur;
    EntryInfo& e = w.rec.info;
    if (!w.hasData) {
      // Empty entry: stored, never encrypted.
      w.encrypt = false;
      w.deflate = false;
      e.method = kMethodStored;
    }
    if (pipeline) {
      try {
        if (!filling) filling = newChunk(true);
      } catch (const std::bad_alloc&) {
        return fail("Out of memory");
      }
      if (!queueFilling(true)) return false;
    } else {
      if (w.headerWritten && w.deflate && !deflateSome(Z_FINISH)) return false;
      if (!stageFinish(w)) return fail(stageError);
    }
    try {
      entries.push_back(w.rec);
      if (pipeline) {
        w.recordIndex = entries.size() - 1;
        queuedEntries.push_back(std::move(cur));
      }
    } catch (const std::bad_alloc&) {
      return fail("Out of memory");
    }
    index[nameKey(e.name)] = entries.size() - 1;
    endStream();
    return true;
  }

  bool extract(size_t i, const Sink& sink, size_t bufferSize);
};

// ---------------------------------------------------------------------------------------------

bool Archive::Impl::extract(size_t i, const Sink& sink, size_t bufferSize) {
  const EntryInfo e = entries[i].info;
  if (e.encrypted && !e.aes) return fail("Entry '" + e.name + "' uses an unsupported encryption");
  if (e.method != kMethodStored && e.method != kMethodDeflated)
    return fail("Entry '" + e.name + "' uses the unsupported compression method " +
                std::to_string(e.method));
  if (!flush()) return ioFail();
  const uint64_t fileSize = io->size();
  uint8_t lh[kLocalFixed];
  if (e.localHeaderOffset > fileSize || fileSize - e.localHeaderOffset < kLocalFixed)
    return fail("Corrupt zip archive (entry '" + e.name + "' out of range)");
  if (!io->readAt(e.localHeaderOffset, lh, kLocalFixed)) return ioFail();
  if (get32(lh) != kSigLocal) return fail("Corrupt zip archive (local header of '" + e.name + "')");
  uint64_t pos = e.localHeaderOffset + kLocalFixed + get16(lh + 26) + get16(lh + 28);
  if (pos > fileSize || e.compressedSize > fileSize - pos)
    return fail("Corrupt zip archive (data of '" + e.name + "' out of range)");
  uint64_t payload = e.compressedSize;
  detail::AesCtrHmac aes;
  if (e.aes) {
    const size_t saltLen = detail::aesSaltSize(e.aesStrength);
    if (saltLen == 0) return fail("Entry '" + e.name + "' uses an unknown AES strength");
    const uint64_t overhead = saltLen + detail::kAesVerifierSize + detail::kAesMacSize;
    if (payload < overhead) return fail("Corrupt zip archive (AES data of '" + e.name + "')");
    if (password.empty()) return fail("Entry '" + e.name + "' is encrypted: a password is needed");
    uint8_t head[16 + detail::kAesVerifierSize];
    if (!io->readAt(pos, head, saltLen + detail::kAesVerifierSize)) return ioFail();
    uint8_t verifier[detail::kAesVerifierSize];
    if (!aes.init(password, head, e.aesStrength, verifier))
      return fail("Could not derive the AES keys");
    if (std::memcmp(verifier, head + saltLen, detail::kAesVerifierSize) != 0)
      return fail("Wrong password for entry '" + e.name + "'");
    pos += saltLen + detail::kAesVerifierSize;
    payload -= overhead;
  }
  // Sizes that the method cannot produce are refused before anything is allocated.
  if (e.method == kMethodStored ? e.uncompressedSize != payload
                                : e.uncompressedSize / kMaxDeflateRatio > payload + 64)
    return fail("Corrupt zip archive (sizes of '" + e.name + "')");
  if (bufferSize < 4096) bufferSize = 4096;
  if (bufferSize > (4u << 20)) bufferSize = 4u << 20;
  std::vector<uint8_t> in, out;
  try {
    in.resize(bufferSize);
    if (e.method == kMethodDeflated) out.resize(bufferSize);
  } catch (const std::bad_alloc&) {
    return fail("Out of memory");
  }
  z_stream z{};
  bool zInit = false;
  if (e.method == kMethodDeflated) {
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return fail("Could not start the decompressor");
    zInit = true;
  }
  struct ZGuard {
    z_stream* z;
    bool* on;
    ~ZGuard() {
      if (*on) inflateEnd(z);
    }
  } guard{&z, &zInit};
  uint32_t crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
  uint64_t total = 0;
  bool streamEnd = e.method == kMethodStored;
  const std::string corrupt = "Corrupt data in entry '" + e.name + "'";
  auto deliver = [&](const uint8_t* d, size_t n) -> bool {
    if (n == 0) return true;
    if (n > e.uncompressedSize - total) return fail(corrupt + " (longer than recorded)");
    total += n;
    crc = static_cast<uint32_t>(crc32(crc, d, static_cast<uInt>(n)));
    if (!sink(d, n)) return fail("Extraction of '" + e.name + "' stopped");
    return true;
  };
  while (payload > 0) {
    const size_t n = payload > in.size() ? in.size() : static_cast<size_t>(payload);
    if (!io->readAt(pos, in.data(), n)) return ioFail();
    pos += n;
    payload -= n;
    if (e.aes && !aes.decrypt(in.data(), n)) return fail("AES decryption failed");
    if (e.method == kMethodStored) {
      if (!deliver(in.data(), n)) return false;
      continue;
    }
    if (streamEnd) return fail(corrupt + " (data after the end of the stream)");
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(n);
    while (z.avail_in > 0 && !streamEnd) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      const int rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) return fail(corrupt);
      if (!deliver(out.data(), out.size() - z.avail_out)) return false;
      if (rc == Z_STREAM_END) streamEnd = true;
    }
    if (streamEnd && z.avail_in > 0) return fail(corrupt + " (data after the end of the stream)");
  }
  // Output the inflater still holds once all input is in.
  while (!streamEnd && e.method == kMethodDeflated) {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) return fail(corrupt + " (truncated)");
    const size_t got = out.size() - z.avail_out;
    if (!deliver(out.data(), got)) return false;
    if (rc == Z_STREAM_END) streamEnd = true;
    else if (got == 0) return fail(corrupt + " (truncated)");
  }
  if (e.aes) {
    uint8_t mac[detail::kAesMacSize], stored[detail::kAesMacSize];
    if (!io->readAt(pos, stored, sizeof stored)) return ioFail();
    if (!aes.finish(mac)) return fail("AES authentication failed");
    if (CRYPTO_memcmp(mac, stored, sizeof mac) != 0)
      return fail("Authentication of '" + e.name + "' failed (wrong password or damaged data)");
  }
  if (total != e.uncompressedSize) return fail(corrupt + " (shorter than recorded)");
  if ((!e.aes || e.aesVersion != 2) && crc != e.crc32) return fail(corrupt + " (CRC mismatch)");
  return true;
}

// ---------------------------------------------------------------------------------------------

Archive::Archive() : m(new Impl) {}

Archive::~Archive() { m->abort(); }

bool Archive::open(const std::string& path, OpenMode mode) {
  Impl& d = *m;
  if (d.open) {
    d.lastError = "The archive is already open";
    return false;
  }
  d.lastError.clear();
  if (path.empty()) {
    d.lastError = "No file name given";
    return false;
  }
  if (mode == OpenMode::Create) {
    if (path.back() == '/') {
      d.lastError = "Not a file name: " + path;
      return false;
    }
    // The archive is written under a temporary name and appears under its own name at close.
    std::string reason;
    const int fd = d.output.create(path, reason);
    if (fd < 0) {
      d.lastError = "Cannot create '" + path + "': " + reason;
      return false;
    }
    d.io.reset(new FileBackend(fd));
  } else {
    const int fd = mode == OpenMode::ReadOnly ? qplatform::openRegularFileForReadingUtf8(path.c_str())
                                              : ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      d.lastError = "Cannot open '" + path + "': " + errnoText(errno);
      return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      d.lastError = "Not a regular file: '" + path + "'";
      return false;
    }
    d.io.reset(new FileBackend(fd));
  }
  d.path = path;
  d.mode = mode;
  d.open = true;
  if (mode != OpenMode::Create) return d.readDirectory();
  return true;
}

bool Archive::open(MemFile* memory, OpenMode mode) {
  Impl& d = *m;
  if (d.open) {
    d.lastError = "The archive is already open";
    return false;
  }
  d.lastError.clear();
  if (!memory) {
    d.lastError = "No memory file given";
    return false;
  }
  d.path.clear();
  d.mem = memory;
  d.mode = mode;
  d.open = true;
  if (mode == OpenMode::Create) {
    d.io.reset(new MemBackend(&d.memScratch));
    return true;
  }
  d.io.reset(new MemBackend(&memory->bytes()));
  return d.readDirectory();
}

bool Archive::isOpen() const { return m->open; }
bool Archive::isReadOnly() const { return m->open && m->mode == OpenMode::ReadOnly; }
OpenMode Archive::mode() const { return m->mode; }

bool Archive::close() {
  Impl& d = *m;
  if (!d.open) return true;
  if (!d.writable()) {
    d.reset();
    return true;
  }
  if (d.cur && !d.finishEntry()) return false;
  if (!d.drain()) return false;
  if (d.mode == OpenMode::Update && !d.dirty) {
    d.reset();
    return true;
  }
  if (!d.closeGaps()) return false;
  if (!d.writeDirectory()) return d.ioFail();
  // Entries removed or dropped at the end may have left bytes beyond the end records.
  if (d.writePos < d.io->size() && !d.io->truncate(d.writePos)) return d.ioFail();
  if (d.mem == nullptr) {
    if (!d.io->sync()) return d.ioFail();
    if (!static_cast<FileBackend*>(d.io.get())->closeFd()) return d.ioFail();
    if (d.mode == OpenMode::Create) {
      std::string reason;
      if (!d.output.commit(reason)) return d.fail("Cannot write '" + d.path + "': " + reason);
    }
  } else if (d.mode == OpenMode::Create) {
    d.mem->bytes().swap(d.memScratch);
  }
  d.reset();
  return true;
}

void Archive::closeAfterFailure() { m->abort(); }

bool Archive::setEncryptionMethod(int method) {
  if (!m->open) return m->notOpen();
  if (method != kEncryptNone && method != kEncryptAes256) {
    m->lastError = "Unsupported encryption method " + std::to_string(method);
    return false;
  }
  m->encryption = method;
  return true;
}

int Archive::encryptionMethod() const { return m->encryption; }

bool Archive::setPassword(const std::string& password) {
  if (!m->open) return m->notOpen();
  OPENSSL_cleanse(&m->password[0], m->password.size());
  m->password = password;
  return true;
}

const std::string& Archive::password() const { return m->password; }

size_t Archive::entryCount() const { return m->open ? m->entries.size() : 0; }

const EntryInfo* Archive::entry(size_t index) const {
  if (!m->open || index >= m->entries.size()) return nullptr;
  // An entry whose chunks are still queued gets its sizes once they are written.
  if (!m->queuedEntries.empty() && index >= m->queuedEntries.front()->recordIndex && !m->drain())
    return nullptr;
  return &m->entries[index].info;
}

long long Archive::find(const std::string& name) const {
  if (!m->open) {
    m->lastError = "Archive is not open.";
    return -1;
  }
  auto it = m->index.find(nameKey(name));
  return it == m->index.end() ? -1 : static_cast<long long>(it->second);
}

bool Archive::addEntry(const std::string& name, const void* data, uint64_t size, int level,
                       int addOptions) {
  Impl& d = *m;
  if (!d.open) return d.notOpen();
  if (!d.writable()) return d.fail("The archive is read only");
  if (d.cur) return d.fail("An entry is being written");
  if (size != 0 && data == nullptr) return d.fail("No data given");
  if (size == 0) level = 0;
  else if (level == 0 || ((addOptions & kStoreTiny) && size < 5)) level = 0;
  std::string stored(name);
  for (char& c : stored)
    if (c == '\\') c = '/';
  const bool folder = !stored.empty() && stored.back() == '/';
  const bool encrypt = size != 0 && !(folder && (addOptions & kNoEncryptFolders));
  // Room for ZIP64 sizes only when the entry could need it.
  const bool slot = size >= kMax32 - 1024 || size + size / 8 + 1024 >= kMax32;
  return d.startEntry(name, level, false, encrypt, slot, size) && d.writeData(data, size) &&
         d.finishEntry();
}

bool Archive::openNewEntry(const std::string& name, int level) {
  Impl& d = *m;
  if (!d.open) return d.notOpen();
  if (!d.writable()) return d.fail("The archive is read only");
  if (d.cur) return d.fail("An entry is being written");
  return d.startEntry(name, level, true, true, true);
}

bool Archive::writeNewEntry(const void* data, size_t size) {
  Impl& d = *m;
  if (!d.open) return d.notOpen();
  if (!d.cur || !d.cur->streamed) return d.fail("No entry is open for writing");
  if (size != 0 && data == nullptr) return d.fail("No data given");
  return d.writeData(data, size);
}

bool Archive::closeNewEntry() {
  Impl& d = *m;
  if (!d.open) return d.notOpen();
  if (!d.cur || !d.cur->streamed) return d.fail("No entry is open for writing");
  return d.finishEntry();
}

bool Archive::abandonNewEntry() {
  Impl& d = *m;
  if (!d.open) return d.notOpen();
  if (!d.cur) return true;
  // Chunks of the entry already queued are written first, then cut off with it.
  d.filling.reset();
  if (!d.drain()) return false;
  const bool written = d.cur->headerWritten;
  const uint64_t start = d.cur->headerOffset;
  d.endStream();
  if (written) {
    if (!d.flush()) return d.ioFail();
    d.writePos = d.obufStart = start;
  }
  return true;
}

bool Archive::isNewEntryOpen() const { return m->open && m->cur && m->cur->streamed; }

bool Archive::removeEntry(size_t index) {
  Impl& d = *m;
  if (!d.open) return d.notOpen();
  if (!d.writable()) return d.fail("The archive is read only");
  if (d.cur) return d.fail("An entry is being written");
  if (index >= d.entries.size()) return d.fail("No entry " + std::to_string(index));
  if (!d.drain() || !d.beginChange()) return false;
  const Record& r = d.entries[index];
  // An entry written last since opening is cut off; any other leaves unused bytes behind.
  if (r.localHeaderSize != 0 &&
      r.info.localHeaderOffset + r.localHeaderSize + r.info.compressedSize == d.writePos) {
    if (!d.flush()) return d.ioFail();
    d.writePos = d.obufStart = r.info.localHeaderOffset;
    d.forgetReuseSources();
  }
  d.entries.erase(d.entries.begin() + static_cast<std::ptrdiff_t>(index));
  d.rebuildIndex();
  return true;
}

bool Archive::extract(size_t index, std::vector<uint8_t>* out, size_t bufferSize) {
  Impl& d = *m;
  if (!d.open) return d.notOpen();
  if (d.cur) return d.fail("An entry is being written");
  if (index >= d.entries.size()) return d.fail("No entry " + std::to_string(index));
  if (!d.drain()) return false;
  out->clear();
  const EntryInfo& e = d.entries[index].info;
  try {
    // The size was checked against the compressed size before anything large is reserved.
    if (e.uncompressedSize <= (uint64_t(64) << 20)) out->reserve(e.uncompressedSize);
  } catch (const std::bad_alloc&) {
    return d.fail("Out of memory");
  }
  bool oom = false;
  const bool ok = d.extract(
      index,
      [&](const uint8_t* p, size_t n) {
        try {
          out->insert(out->end(), p, p + n);
        } catch (const std::bad_alloc&) {
          oom = true;
          return false;
        }
        return true;
      },
      bufferSize);
  if (!ok) {
    if (oom) d.lastError = "Out of memory";
    std::vector<uint8_t>().swap(*out);
  }
  return ok;
}

bool Archive::extract(size_t index, const Sink& sink, size_t bufferSize) {
  Impl& d = *m;
  if (!d.open) return d.notOpen();
  if (d.cur) return d.fail("An entry is being written");
  if (index >= d.entries.size()) return d.fail("No entry " + std::to_string(index));
  if (!d.drain()) return false;
  return d.extract(index, sink, bufferSize);
}

void Archive::splitName(const std::string& name, std::string* folder, std::string* file) {
  const size_t p = name.find_last_of("/\\");
  if (p == std::string::npos) {
    if (folder) folder->clear();
    if (file) *file = name;
    return;
  }
  if (folder) *folder = name.substr(0, p + 1);
  if (file) *file = name.substr(p + 1);
}

const std::string& Archive::lastError() const { return m->lastError; }

void Archive::setCompressionThreads(int threads) {
  // The pipeline keeps its size until the archive is closed.
  m->compressionThreads = threads < 0 ? 0 : threads;
}

uint64_t Archive::reusedBytes() const { return m->reusedBytes; }

void Archive::setForceZip64(bool force) { m->forceZip64 = force; }

void Archive::setWriteLimitForTesting(uint64_t bytes) { m->writeLimit = bytes; }

void setWriteFaultHook(WriteFaultHook hook) { writeFaultHook() = std::move(hook); }

}  // namespace qzip
