/*
 * Tests the archive writer and reader, and the parallel deflate pipeline under them, by writing
 * entries of many kinds and reading them back byte for byte. Archives are read back by the archive
 * itself, by libzip, and by python3, unzip or 7z where these are installed, each tool run silently
 * with its exit status checked. Writing goes through writeAll, which adds each Spec whole or
 * streams it in 1000-byte pieces. The pipeline tests drive DeflatePipeline directly: they append
 * each handed-back chunk's out bytes and inflate the result with zlib as one raw deflate stream.
 * The failure tests cap writes or damage bytes, then check that errors close the archive and leave
 * earlier files as they were.
 */
#include "platform/zip/qzipArchive.h"
#include "platform/zip/qzipDeflatePipeline.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qzip_archive_tests {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// A scratch folder under /tmp, removed with everything in it when the test ends; operator/ builds
// paths of files inside it.
struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp fills in the XXXXXX of this writable buffer in place and returns it, so each TempDir
    // gets a new folder name.
    char t[] = "/tmp/qzip_test_XXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() {
    // The error_code overload of remove_all reports failure in ec rather than throwing, so the
    // destructor never throws.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Bytes from a Mersenne Twister seeded with seed: the same seed always gives the same bytes. Only
// the low 8 bits of each draw are kept, and the data is close to incompressible.
Bytes randomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Repetitive text that deflate compresses well, with no random state. The pattern index is (i*7 +
// i/13) mod 54, the string's length without its terminating NUL. For i = 1 it is 7 ('e' of
// "element"); for i = 13 it is 92 mod 54 = 38 ('t' of "part").
Bytes textBytes(size_t n) {
  static const char words[] = "node element result state geometry part case database ";
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(words[(i * 7 + i / 13) % (sizeof words - 1)]);
  return b;
}

Bytes fromString(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One entry of every kind the container writes.
struct Spec {
  std::string name;  // as given to the archive (may use '\')
  Bytes data;
  // Passed as it is to addEntry or openNewEntry; expectOwnRoundTrip expects the stored method
  // whenever it is 0.
  int level;
  // True: written with openNewEntry, writeNewEntry and closeNewEntry in 1000-byte pieces instead
  // of one addEntry call.
  bool streamed;
};

// Includes empty entries added whole and streamed, entries of 1, 4 and 5 bytes, level -1, stored
// random data, text of several MiB spanning many 128 KiB chunks, names with backslashes, and a
// name and content with non-ASCII bytes.
std::vector<Spec> allKinds() {
  return {
      {"Qel.xml", fromString("<?xml version=\"1.0\"?><Qel/>"), 6, false},
      {"Empty.dat", {}, 6, false},
      {"Case1\\Empty streamed.txt", {}, 6, true},
      {"One.bin", {0x42}, 6, false},
      {"Four.bin", {1, 2, 3, 4}, 6, false},
      {"Five.bin", {1, 2, 3, 4, 5}, 9, false},
      {"Database001\\Database.xml", textBytes(10000), -1, false},
      {"Database001\\Nodes\\Nodes0001.dat", randomBytes(300000, 1), 1, false},
      {"Database001\\Stored.dat", randomBytes(70000, 2), 0, false},
      {"Database001\\Big text.dat", textBytes(3u << 20), 9, false},
      {"Database001\\Streamed.txt", textBytes(2u << 20), 6, true},
      {"Database001\\Streamed stored.txt", randomBytes(100000, 3), 0, true},
      {"Case1\\R\xc3\xa9sum\xc3\xa9.html", fromString("caf\xc3\xa9"), 6, false},
  };
}

// The name as the archive records and reports it: every backslash becomes a slash. The tests
// compare names and look entries up through this.
std::string storedName(const std::string& n) {
  std::string s(n);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Stops at the first call that fails. An empty streamed entry is opened and closed with no write
// in between.
bool writeAll(qzip::Archive& a, const std::vector<Spec>& specs) {
  for (const Spec& s : specs) {
    if (s.streamed) {
      if (!a.openNewEntry(s.name, s.level)) return false;
      // Pieces of at most 1000 bytes. For 2500 bytes the writes are 1000, 1000 and 500, so chunk
      // boundaries fall inside writes.
      for (size_t p = 0; p < s.data.size(); p += 1000) {
        const size_t n = std::min<size_t>(1000, s.data.size() - p);
        if (!a.writeNewEntry(s.data.data() + p, n)) return false;
      }
      if (!a.closeNewEntry()) return false;
    } else if (!a.addEntry(s.name, s.data.data(), s.data.size(), s.level)) {
      return false;
    }
  }
  return true;
}

// Options are set before open, and the password only after a successful open and only when one is
// given. close runs only if every entry was written; otherwise the Archive is destroyed without
// close.
bool createArchive(const std::string& path, const std::vector<Spec>& specs,
                   const std::string& password = "", bool zip64 = false, int threads = 0) {
  qzip::Archive a;
  a.setForceZip64(zip64);
  a.setCompressionThreads(threads);
  if (!a.open(path, qzip::OpenMode::Create)) return false;
  if (!password.empty() && !a.setPassword(password)) return false;
  return writeAll(a, specs) && a.close();
}

// A file that cannot be opened reads as empty bytes.
Bytes readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Output is discarded and stdin comes from /dev/null, so a tool that would ask for input, such as
// 7z with no password, fails instead of waiting. Returns the exit status, or -1 when the command
// did not exit normally.
int run(const std::string& cmd) {
  const int rc = std::system((cmd + " >/dev/null 2>&1 </dev/null").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// command -v exits 0 only when the shell finds the tool.
bool have(const std::string& tool) { return run("command -v " + tool) == 0; }

// Python's zipfile reads every entry and compares it with the expected bytes.
int checkWithPython(const TempDir& dir, const std::string& zipPath, const std::vector<Spec>& specs) {
  // One line per entry, its stored name, a tab, then the file holding its expected bytes. The
  // script exits 2 on a bad CRC, 3 on a different entry count and 4 on different bytes.
  std::ofstream man(dir / "manifest.txt", std::ios::binary);
  for (size_t i = 0; i < specs.size(); ++i) {
    const std::string f = dir / ("expected" + std::to_string(i) + ".bin");
    writeFile(f, specs[i].data);
    man << storedName(specs[i].name) << '\t' << f << '\n';
  }
  man.close();
  std::ofstream py(dir / "check.py");
  py << "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "if z.testzip() is not None: sys.exit(2)\n"
        "man = [l.rstrip('\\n').split('\\t') for l in open(sys.argv[2], encoding='utf-8')]\n"
        "if len(z.namelist()) != len(man): sys.exit(3)\n"
        "for name, f in man:\n"
        "    if z.read(name) != open(f, 'rb').read(): sys.exit(4)\n";
  py.close();
  return run("python3 '" + (dir / "check.py") + "' '" + zipPath + "' '" + (dir / "manifest.txt") + "'");
}

// Python walks the local headers: every entry starts where the one before it ended and the
// central directory right after the last, so no scanning tool finds bytes of a removed entry.
int checkBackToBackWithPython(const TempDir& dir, const std::string& zipPath) {
  // The local header is 30 fixed bytes, with the name and extra field lengths at bytes 26 to 29.
  // So the next entry must start 30 + name + extra + compressed size bytes on. Exit 5 marks a gap
  // or a wrong signature, and 6 marks no central directory right after the last entry.
  std::ofstream py(dir / "layout.py");
  py << "import struct, sys, zipfile\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "at = 0\n"
        "for i in sorted(zipfile.ZipFile(sys.argv[1]).infolist(), key=lambda i: i.header_offset):\n"
        "    if i.header_offset != at or data[at:at + 4] != b'PK\\x03\\x04': sys.exit(5)\n"
        "    n, m = struct.unpack('<HH', data[at + 26:at + 30])\n"
        "    at += 30 + n + m + i.compress_size\n"
        "if data[at:at + 4] != b'PK\\x01\\x02': sys.exit(6)\n";
  py.close();
  return run("python3 '" + (dir / "layout.py") + "' '" + zipPath + "'");
}

// libzip, built with OpenSSL, reads every entry (AES entries with the password).
std::map<std::string, Bytes> readWithLibzip(const std::string& path, const std::string& password,
                                            bool* ok) {
  // ok stays false when the archive does not open. On a read error, what was read of that entry is
  // still stored and the loop stops.
  std::map<std::string, Bytes> out;
  *ok = false;
  int err = 0;
  // ZIP_CHECKCONS has libzip check the archive's consistency on open, so a malformed directory
  // fails here.
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!z) return out;
  if (!password.empty()) zip_set_default_password(z, password.c_str());
  const zip_int64_t n = zip_get_num_entries(z, 0);
  bool good = true;
  for (zip_int64_t i = 0; i < n && good; ++i) {
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (!f) {
      ADD_FAILURE() << "libzip: " << zip_get_name(z, static_cast<zip_uint64_t>(i), 0) << ": "
                    << zip_strerror(z);
      good = false;
      break;
    }
    Bytes data;
    uint8_t buf[65536];
    zip_int64_t r;
    while ((r = zip_fread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + r);
    if (r < 0) {
      ADD_FAILURE() << "libzip: " << zip_get_name(z, static_cast<zip_uint64_t>(i), 0) << ": "
                    << zip_file_strerror(f);
      good = false;
    }
    zip_fclose(f);
    out[zip_get_name(z, static_cast<zip_uint64_t>(i), 0)] = data;
  }
  // zip_discard closes without writing anything back to the archive.
  zip_discard(z);
  *ok = good;
  return out;
}

// An ASSERT here returns only from this helper, and the calling test goes on with a recorded
// failure. Entries are matched by stored name, so order does not matter.
void expectSameEntries(const std::map<std::string, Bytes>& got, const std::vector<Spec>& specs) {
  ASSERT_EQ(got.size(), specs.size());
  for (const Spec& s : specs) {
    auto it = got.find(storedName(s.name));
    ASSERT_NE(it, got.end()) << s.name;
    EXPECT_EQ(it->second, s.data) << s.name;
  }
}

// Entries must come back in the order they were written, with their stored names, sizes and bytes.
void expectOwnRoundTrip(const std::string& path, const std::vector<Spec>& specs,
                        const std::string& password) {
  qzip::Archive a;
  ASSERT_TRUE(a.open(path, qzip::OpenMode::ReadOnly)) << a.lastError();
  if (!password.empty()) {
    ASSERT_TRUE(a.setPassword(password));
  }
  ASSERT_EQ(a.entryCount(), specs.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    const qzip::EntryInfo* e = a.entry(i);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, storedName(specs[i].name));
    EXPECT_EQ(e->uncompressedSize, specs[i].data.size());
    // Encrypted exactly when there is a password and the entry is not empty.
    EXPECT_EQ(e->encrypted, !password.empty() && !specs[i].data.empty()) << e->name;
    // Entries of 0 to 4 bytes added whole must be stored. Four.bin (4 bytes) is checked; Five.bin
    // (5 bytes, level 9) is not.
    if (specs[i].data.size() < 5 && !specs[i].streamed) {
      EXPECT_EQ(e->method, qzip::kMethodStored);
    }
    if (specs[i].level == 0) {
      EXPECT_EQ(e->method, qzip::kMethodStored);
    }
    Bytes got;
    ASSERT_TRUE(a.extract(i, &got)) << a.lastError();
    EXPECT_EQ(got, specs[i].data) << e->name;
  }
  EXPECT_TRUE(a.close());
}

// Without a password Python's zipfile reads every entry back and unzip tests the archive; with
// one, 7z tests it and extracts every entry (the tools that are installed).
void expectOutsideToolsRead(const TempDir& dir, const std::string& path, const std::vector<Spec>& specs,
                            const std::string& password) {
  if (password.empty()) {
    if (have("python3")) {
      EXPECT_EQ(checkWithPython(dir, path, specs), 0);
    }
    if (have("unzip")) {
      EXPECT_EQ(run("unzip -t -q '" + path + "'"), 0);
    }
  } else if (have("7z")) {
    EXPECT_EQ(run("7z t '-p" + password + "' '" + path + "'"), 0);
    ASSERT_EQ(run("7z x '-p" + password + "' -o'" + (dir / "x") + "' '" + path + "'"), 0);
    // 7z x recreates the stored folder structure under dir/x, so each entry is read from its
    // stored path.
    for (const Spec& s : specs) EXPECT_EQ(readFile(dir / ("x/" + storedName(s.name))), s.data) << s.name;
  }
}

// Names only, of this folder alone, not of its subfolders.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace

// ---- round trips ----

TEST(QzipArchive, RoundTripsEveryEntryKindWithAndWithoutPassword) {
  // Each password gets its own TempDir, so filesIn sees only this round's archive.
  for (const std::string pw : {"", "s3cret pass"}) {
    TempDir dir;
    const std::string path = dir / "out.qelm";
    const auto specs = allKinds();
    ASSERT_TRUE(createArchive(path, specs, pw));
    expectOwnRoundTrip(path, specs, pw);
    // libzip checks the CRC of AE-2 entries of 20 bytes or more, which AE-2 leaves 0, so it
    // reads only the unprotected archive; 7z reads the protected one (test below).
    if (pw.empty()) {
      bool ok = false;
      auto got = readWithLibzip(path, pw, &ok);
      EXPECT_TRUE(ok);
      expectSameEntries(got, specs);
    }
    // Only the archive is left in the folder: the temporary file was renamed.
    EXPECT_EQ(filesIn(dir.path), std::vector<std::string>{"out.qelm"});
  }
}

// The writing Archive is closed in its own scope; then a second Archive reads the same MemFile,
// with the password, in write order.
TEST(QzipArchive, MemoryArchiveRoundTrip) {
  qzip::MemFile mem;
  const auto specs = allKinds();
  {
    qzip::Archive a;
    ASSERT_TRUE(a.open(&mem, qzip::OpenMode::Create));
    ASSERT_TRUE(a.setPassword("pw"));
    ASSERT_TRUE(writeAll(a, specs));
    ASSERT_TRUE(a.close());
  }
  ASSERT_FALSE(mem.bytes().empty());
  qzip::Archive a;
  ASSERT_TRUE(a.open(&mem, qzip::OpenMode::ReadOnly)) << a.lastError();
  ASSERT_TRUE(a.setPassword("pw"));
  ASSERT_EQ(a.entryCount(), specs.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    Bytes got;
    ASSERT_TRUE(a.extract(i, &got)) << a.lastError();
    EXPECT_EQ(got, specs[i].data);
  }
}

// ---- interoperability ----

TEST(QzipArchive, UnprotectedArchivePassesUnzipAndPython) {
  // Both with and without forced ZIP64 records, libzip and the archive itself read every entry.
  for (bool zip64 : {false, true}) {
    TempDir dir;
    const std::string path = dir / "plain.zip";
    const auto specs = allKinds();
    ASSERT_TRUE(createArchive(path, specs, "", zip64));
    if (have("unzip")) {
      EXPECT_EQ(run("unzip -t -q '" + path + "'"), 0) << "zip64 " << zip64;
    }
    if (have("python3")) {
      EXPECT_EQ(checkWithPython(dir, path, specs), 0) << "zip64 " << zip64;
    }
    bool ok = false;
    expectSameEntries(readWithLibzip(path, "", &ok), specs);
    EXPECT_TRUE(ok);
    expectOwnRoundTrip(path, specs, "");
  }
}

// The right password passes. A wrong one fails, and so does none, because 7z's prompt reads
// /dev/null.
TEST(QzipArchive, ProtectedArchiveOpensIn7zOnlyWithThePassword) {
  if (!have("7z")) GTEST_SKIP() << "7z is not installed";
  for (bool zip64 : {false, true}) {
    TempDir dir;
    const std::string path = dir / "secret.qelm";
    const auto specs = allKinds();
    ASSERT_TRUE(createArchive(path, specs, "Pa55 word", zip64));
    EXPECT_EQ(run("7z t '-pPa55 word' '" + path + "'"), 0);
    EXPECT_NE(run("7z t -pwrong '" + path + "'"), 0);
    EXPECT_NE(run("7z t '" + path + "'"), 0);
    // 7z's own extraction gives back every entry's bytes.
    ASSERT_EQ(run("7z x '-pPa55 word' -o'" + (dir / "x") + "' '" + path + "'"), 0);
    for (const Spec& s : specs) EXPECT_EQ(readFile(dir / ("x/" + storedName(s.name))), s.data) << s.name;
  }
}

// ---- compression in chunks on workers ----

// Entries of sizes around the 128 KiB compression chunk, deflated and stored, added whole and
// streamed, written on the calling thread and in chunks on four workers: every reader gets the
// same bytes back, and every entry is one valid deflate stream.
TEST(QzipArchive, ChunkedCompressionRoundTripsAtChunkBoundaries) {
  const size_t chunk = 128 * 1024;
  std::vector<Spec> specs;
  int k = 0;
  // Sizes around the chunk: 0, 1, one short, exact, one over, two chunks, and nine chunks plus 77
  // bytes. k gives each random entry its own seed.
  for (size_t n : {size_t(0), size_t(1), chunk - 1, chunk, chunk + 1, 2 * chunk, 9 * chunk + 77}) {
    const std::string size = std::to_string(n);
    specs.push_back({"Text " + size + ".dat", textBytes(n), 6, false});
    specs.push_back({"Random " + size + ".dat", randomBytes(n, 10 + k++), 1, true});
    specs.push_back({"Stored " + size + ".dat", randomBytes(n, 50 + k++), 0, k % 2 == 0});
  }
  // Matches that reach back across chunk boundaries (the dictionary carries them).
  Bytes repeated = randomBytes(20000, 99);
  while (repeated.size() < 5 * chunk) repeated.insert(repeated.end(), repeated.begin(), repeated.begin() + 20000);
  // Random 20000-byte blocks repeated past 5 chunks (33 copies, 660000 bytes), at level 9 and
  // streamed.
  specs.push_back({"Repeated.dat", repeated, 9, true});
  // One thread compresses on the caller, four in chunks on workers; with and without a password,
  // every reader must agree.
  for (int threads : {1, 4}) {
    for (const std::string pw : {"", "chunk pass"}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + (pw.empty() ? "" : ", password"));
      TempDir dir;
      const std::string path = dir / "chunks.qelm";
      ASSERT_TRUE(createArchive(path, specs, pw, false, threads));
      expectOwnRoundTrip(path, specs, pw);
      expectOutsideToolsRead(dir, path, specs, pw);
    }
  }
}

// Chunks of every kind of content and many sizes, compressed on workers, written one after the
// other: one deflate stream that inflates to their data and ends exactly where the last chunk
// ends. Each chunk before the last is a stream of its own turned into the middle of one (its
// final block made ordinary, an empty stored block after it), which must hold wherever in its
// last byte the chunk's blocks end and whatever kind of block ends it.
TEST(QzipDeflatePipeline, ChunksFormOneStreamWhateverTheirBlocks) {
  std::vector<Bytes> parts;
  std::mt19937 rng(5);
  for (int i = 0; i < 240; ++i) {
    // Sizes from 1 to one byte short of a full chunk, so chunk ends fall at many bit positions.
    const size_t n = 1 + rng() % (qzip::detail::kDeflateChunkSize - 1);
    Bytes b;
    switch (i % 4) {
      case 0: b = randomBytes(n, 1000 + i); break;  // stored blocks
      case 1: b = Bytes(n, static_cast<uint8_t>(i)); break;  // a few codes only
      case 2: b = textBytes(n); break;
      default: {
        b.resize(n);
        // Every fourth byte is 0x42; the other three are bytes of a product that changes every
        // four bytes.
        for (size_t j = 0; j < n; ++j) b[j] = static_cast<uint8_t>(j % 4 == 3 ? 0x42 : (j / 4 * 2654435761u) >> (j % 4 * 8));
      }
    }
    parts.push_back(std::move(b));
  }
  // An empty last chunk must still end the stream with a final block.
  parts.push_back(Bytes{});  // an empty last chunk ends the stream
  for (int level : {1, 6, 9}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Bytes stream, data;
    // Three workers and an 8 MiB bound. Retire appends each chunk's out bytes in queue order,
    // which is the order inflate needs.
    qzip::detail::DeflatePipeline pipeline(3, 8u << 20, [&](qzip::detail::Chunk& c) {
      stream.insert(stream.end(), c.out.begin(), c.out.end());
      return true;
    });
    for (size_t i = 0; i < parts.size(); ++i) {
      std::unique_ptr<qzip::detail::Chunk> c = pipeline.take();
      c->level = level;
      c->first = i == 0;
      c->last = i + 1 == parts.size();
      c->index = i;
      // dictionaryLength stays 0 (take gives a cleared chunk), so every chunk compresses with no
      // preset history.
      c->in = parts[i];
      data.insert(data.end(), parts[i].begin(), parts[i].end());
      ASSERT_TRUE(pipeline.submit(std::move(c)));
    }
    ASSERT_TRUE(pipeline.drain());
    // The whole stream must be smaller than the data, which shows the chunks were really deflated.
    EXPECT_LT(stream.size(), data.size());
    z_stream z{};
    // Negative window bits give raw deflate with no zlib header or trailer, which is what the
    // chunks form.
    ASSERT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    // One spare byte of output, so Z_STREAM_END shows the stream ended by its own final block, not
    // by filling the buffer.
    Bytes back(data.size() + 1);
    z.next_in = stream.data();
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = back.data();
    z.avail_out = static_cast<uInt>(back.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    // No input left over: the stream ends exactly where the last chunk's bytes end.
    EXPECT_EQ(z.avail_in, 0u);
    back.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_TRUE(back == data);
  }
}

// Data that repeats at a distance longer than a chunk's start (a structured block's rows, say)
// compresses as one stream would: each chunk starts from the input before it, not afresh.
TEST(QzipDeflatePipeline, LongDistanceRepeatsKeepTheirHistory) {
  // A 24 KiB row is shorter than the 32 KiB dictionary, so each chunk's preset dictionary holds a
  // whole row. The data grows to 107 rows (2629632 bytes), which makes 21 chunks, the last of 8192
  // bytes.
  const size_t chunk = qzip::detail::kDeflateChunkSize, period = 24 * 1024;
  const Bytes row = randomBytes(period, 77);
  Bytes data;
  while (data.size() < 20 * chunk) data.insert(data.end(), row.begin(), row.end());
  for (int workers : {1, 3}) {
    Bytes stream;
    qzip::detail::DeflatePipeline pipeline(workers, 8u << 20, [&](qzip::detail::Chunk& c) {
      stream.insert(stream.end(), c.out.begin(), c.out.end());
      return true;
    });
    for (size_t at = 0; at < data.size(); at += chunk) {
      std::unique_ptr<qzip::detail::Chunk> c = pipeline.take();
      c->level = 6;
      c->first = at == 0;
      // Last once this chunk reaches the end: at = 20 chunks, since 20*131072 + 131072 >= 2629632.
      c->last = at + chunk >= data.size();
      // The first chunk has no dictionary. Every later one gets the 32 KiB before it, for at =
      // 131072 the bytes from 98304.
      const size_t dictionary = std::min(at, qzip::detail::kDeflateDictionarySize);
      // in holds the dictionary, then up to one chunk of data; dictionaryLength tells the pipeline
      // where the data starts.
      c->in.assign(data.begin() + static_cast<std::ptrdiff_t>(at - dictionary),
                   data.begin() + static_cast<std::ptrdiff_t>(std::min(at + chunk, data.size())));
      c->dictionaryLength = dictionary;
      ASSERT_TRUE(pipeline.submit(std::move(c)));
    }
    ASSERT_TRUE(pipeline.drain());
    // One row in literals, then matches (of at most 258 bytes each); each chunk starting
    // afresh would spend about a row on every chunk.
    EXPECT_LT(stream.size(), 3 * period);
    uLongf size = static_cast<uLongf>(data.size());
    Bytes back(data.size());
    z_stream z{};
    ASSERT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    z.next_in = stream.data();
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = back.data();
    z.avail_out = static_cast<uInt>(size);
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    inflateEnd(&z);
    EXPECT_TRUE(back == data);
  }
}

// A large entry that repeats an earlier one of its size (a mesh written in every state) takes
// that entry's compressed chunks where they hold the same data; what is written is still its own.
TEST(QzipArchive, RepeatedEntriesTakeEarlierCompressedChunks) {
  const size_t chunk = 128 * 1024;
  const Bytes mesh = textBytes(9 * chunk + 77);
  // Variants of mesh: lastByte differs only in its final byte, firstChunk shares only its first
  // 128 KiB, and middle has one byte changed inside chunk 4.
  Bytes lastByte = mesh, firstChunk = mesh, middle = mesh;
  lastByte.back() ^= 1;
  for (size_t i = chunk; i < firstChunk.size(); ++i) firstChunk[i] = static_cast<uint8_t>(i * 31 / 7);
  middle[4 * chunk + 5] ^= 0x55;
  const Bytes noise = randomBytes(3 * chunk, 7);
  Bytes noiseTail = noise;
  // The last byte of the third noise chunk is flipped, so only the first two chunks match Noise 1.
  noiseTail[3 * chunk - 1] ^= 1;
  const std::vector<Spec> specs = {
      {"Mesh 1.dat", mesh, 6, false},
      {"Values.dat", randomBytes(mesh.size(), 8), 6, false},  // same size, other data
      {"Mesh 2.dat", mesh, 6, false},
      {"Mesh stored.dat", mesh, 0, false},
      {"Mesh level 9.dat", mesh, 9, false},
      {"Mesh streamed.dat", mesh, 6, true},
      {"Last byte.dat", lastByte, 6, false},
      {"First chunk.dat", firstChunk, 6, false},
      {"Middle.dat", middle, 6, false},
      {"Noise 1.dat", noise, 1, false},
      {"Noise 2.dat", noiseTail, 1, false},
      {"Mesh 3.dat", mesh, 6, false},
  };
  // Every case runs on the caller alone and on four workers, each with and without a password.
  for (int threads : {1, 4})
  for (const std::string pw : {"", "repeat pass"}) {
    SCOPED_TRACE("threads " + std::to_string(threads) + (pw.empty() ? "" : ", password"));
    TempDir dir;
    const std::string path = dir / "repeat.qelm";
    qzip::Archive a;
    a.setCompressionThreads(threads);
    ASSERT_TRUE(a.open(path, qzip::OpenMode::Create));
    if (!pw.empty()) {
      ASSERT_TRUE(a.setPassword(pw));
    }
    uint64_t expected = 0;
    for (const Spec& s : specs) {
      // reusedBytes counts up over the archive's life; the difference before and after is this
      // entry's reuse.
      const uint64_t before = a.reusedBytes();
      ASSERT_TRUE(writeAll(a, {s})) << a.lastError();
      ASSERT_NE(a.entry(a.entryCount() - 1), nullptr);  // written by now
      const uint64_t reused = a.reusedBytes() - before;
      SCOPED_TRACE(s.name);
      // Expected reuse, as the test holds it: all of Mesh 2 and Mesh 3; 9 full chunks of Last byte
      // (its 77-byte tail holds the change); one chunk of First chunk; two of Noise 2; none for
      // the others.
      if (s.name == "Mesh 2.dat" || s.name == "Mesh 3.dat") EXPECT_EQ(reused, mesh.size());
      else if (s.name == "Last byte.dat") EXPECT_EQ(reused, 9 * chunk);
      else if (s.name == "First chunk.dat") EXPECT_EQ(reused, chunk);
      else if (s.name == "Middle.dat") EXPECT_GE(reused, 8 * chunk + 77);  // all but chunk 4, maybe 5
      else if (s.name == "Noise 2.dat") EXPECT_EQ(reused, 2 * chunk);
      else EXPECT_EQ(reused, 0u);
      // The per-entry amounts must add up to the total the archive reports.
      expected += reused;
    }
    EXPECT_EQ(a.reusedBytes(), expected);
    ASSERT_TRUE(a.close()) << a.lastError();
    // Reused chunks must still read back as each entry's own bytes, in the archive and in the
    // outside tools.
    expectOwnRoundTrip(path, specs, pw);
    expectOutsideToolsRead(dir, path, specs, pw);
  }
  // An archive in memory is not read back while it grows: nothing is taken again.
  for (int threads : {1, 4}) {
    qzip::MemFile mem;
    qzip::Archive a;
    a.setCompressionThreads(threads);
    ASSERT_TRUE(a.open(&mem, qzip::OpenMode::Create));
    ASSERT_TRUE(writeAll(a, {specs[0], specs[2]}));
    EXPECT_EQ(a.reusedBytes(), 0u);
    ASSERT_TRUE(a.close());
    qzip::Archive r;
    ASSERT_TRUE(r.open(&mem, qzip::OpenMode::ReadOnly));
    Bytes got;
    // Index 1 is the second entry written, Mesh 2, which must read back as mesh.
    ASSERT_TRUE(r.extract(1, &got));
    EXPECT_EQ(got, mesh);
  }
}

TEST(QzipArchive, ManyEntriesUseZip64EndRecords) {
  TempDir dir;
  const std::string path = dir / "many.zip";
  // 70000 entries are more than a 16-bit count can hold, so the archive needs ZIP64 end records.
  const size_t count = 70000;
  {
    qzip::Archive a;
    ASSERT_TRUE(a.open(path, qzip::OpenMode::Create));
    for (size_t i = 0; i < count; ++i) {
      const std::string v = std::to_string(i);
      // Each entry is named d/<i> and holds the decimal text of i.
      ASSERT_TRUE(a.addEntry("d/" + v, v.data(), v.size()));
    }
    ASSERT_TRUE(a.close());
  }
  qzip::Archive a;
  ASSERT_TRUE(a.open(path, qzip::OpenMode::ReadOnly)) << a.lastError();
  ASSERT_EQ(a.entryCount(), count);
  Bytes got;
  // Asking for "D/69999" finds "d/69999", as find ignores case.
  ASSERT_TRUE(a.extract(static_cast<size_t>(a.find("D/69999")), &got));
  EXPECT_EQ(got, fromString("69999"));
  if (have("python3")) {
    EXPECT_EQ(run("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); "
                  "n=z.namelist(); sys.exit(0 if len(n)==70000 and z.read('d/65536')==b'65536' "
                  "else 1)\" '" + path + "'"),
              0);
  }
  if (have("unzip")) {
    EXPECT_EQ(run("unzip -t -q '" + path + "'"), 0);
  }
}

// ---- lookup and names ----

TEST(QzipArchive, FindIgnoresCaseAndSeparator) {
  TempDir dir;
  const std::string path = dir / "names.zip";
  ASSERT_TRUE(createArchive(path, allKinds()));
  qzip::Archive a;
  ASSERT_TRUE(a.open(path, qzip::OpenMode::ReadOnly));
  // Backslashes and slashes, and letters of either case, match; a folder name alone, a name cut
  // short and an empty name do not.
  const struct {
    const char* asked;
    const char* found;  // null: not found
  } cases[] = {
      {"Database001\\Database.xml", "Database001/Database.xml"},
      {"database001/DATABASE.XML", "Database001/Database.xml"},
      {"DATABASE001\\nodes/NODES0001.DAT", "Database001/Nodes/Nodes0001.dat"},
      {"qel.XML", "Qel.xml"},
      {"Database001", nullptr},
      {"Database001\\Database.xm", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    // -1 means not found.
    const long long i = a.find(c.asked);
    if (!c.found) {
      EXPECT_EQ(i, -1) << c.asked;
      continue;
    }
    ASSERT_GE(i, 0) << c.asked;
    EXPECT_EQ(a.entry(static_cast<size_t>(i))->name, c.found);
  }
  EXPECT_TRUE(a.isOpen());  // a miss is not a failure
}

TEST(QzipArchive, SplitName) {
  const struct {
    const char *name, *folder, *file;
  } cases[] = {{"Qel.xml", "", "Qel.xml"},
               {"Database001/Database.xml", "Database001/", "Database.xml"},
               {"a\\b\\c.dat", "a\\b\\", "c.dat"},
               {"a/b/", "a/b/", ""}};
  for (const auto& c : cases) {
    std::string folder, file;
    qzip::Archive::splitName(c.name, &folder, &file);
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(file, c.file);
  }
}

// ---- update ----

TEST(QzipArchive, UpdateReplacesOneEntryWithoutTouchingTheOthers) {
  for (const std::string pw : {"", "pw"}) {
    TempDir dir;
    const std::string path = dir / "upd.qelm";
    auto specs = allKinds();
    ASSERT_TRUE(createArchive(path, specs, pw));
    // The archive's bytes before the update, to compare the kept entries' spans with afterwards.
    const Bytes before = readFile(path);
    std::vector<qzip::EntryInfo> old;
    {
      qzip::Archive a;
      ASSERT_TRUE(a.open(path, qzip::OpenMode::ReadOnly));
      for (size_t i = 0; i < a.entryCount(); ++i) old.push_back(*a.entry(i));
    }
    {
      qzip::Archive a;
      ASSERT_TRUE(a.open(path, qzip::OpenMode::Update)) << a.lastError();
      ASSERT_TRUE(a.setPassword(pw));
      // find ignores case, so "QEL.XML" finds Qel.xml, the first entry.
      const long long q = a.find("QEL.XML");
      ASSERT_GE(q, 0);
      ASSERT_TRUE(a.removeEntry(static_cast<size_t>(q)));
      const std::string doc = "<?xml version=\"1.0\"?><Qel Signed=\"yes\"/>";
      ASSERT_TRUE(a.addEntry("Qel.xml", doc.data(), doc.size()));
      ASSERT_TRUE(a.close()) << a.lastError();
      // The removed entry goes from the front, and the new one is expected last because it is
      // written after the kept ones.
      specs.erase(specs.begin());
      specs.push_back({"Qel.xml", fromString(doc), 6, false});
    }
    // Every other entry still sits at its offset with its bytes: copied raw, not recompressed.
    const Bytes after = readFile(path);
    qzip::Archive a;
    ASSERT_TRUE(a.open(path, qzip::OpenMode::ReadOnly)) << a.lastError();
    ASSERT_EQ(a.entryCount(), specs.size());
    for (size_t i = 1; i < old.size(); ++i) {
      const qzip::EntryInfo* e = a.entry(static_cast<size_t>(a.find(old[i].name)));
      EXPECT_EQ(e->localHeaderOffset, old[i].localHeaderOffset);
      EXPECT_EQ(e->compressedSize, old[i].compressedSize);
      const size_t from = static_cast<size_t>(old[i].localHeaderOffset);
      // The span compared from the entry's offset: the 30-byte fixed header, the name, then
      // compressedSize bytes.
      const size_t len = static_cast<size_t>(old[i].compressedSize) + 30 + old[i].name.size();
      EXPECT_TRUE(std::equal(before.begin() + from, before.begin() + from + len, after.begin() + from))
          << old[i].name;
    }
    a.close();
    expectOwnRoundTrip(path, specs, pw);
    if (pw.empty()) {
      if (have("unzip")) {
        EXPECT_EQ(run("unzip -t -q '" + path + "'"), 0);
      }
      if (have("python3")) {
        EXPECT_EQ(checkWithPython(dir, path, specs), 0);
      }
    } else if (have("7z")) {
      EXPECT_EQ(run("7z t -ppw '" + path + "'"), 0);
    }
  }
}

TEST(QzipArchive, RemovedEntriesLeaveAValidArchive) {
  TempDir dir;
  const std::string path = dir / "gaps.zip";
  auto specs = allKinds();
  {
    qzip::Archive a;
    ASSERT_TRUE(a.open(path, qzip::OpenMode::Create));
    ASSERT_TRUE(writeAll(a, specs));
    // Removing the first entry leaves a gap, closed when the archive is finished; removing the
    // last one cuts its bytes off.
    ASSERT_TRUE(a.removeEntry(0));
    ASSERT_TRUE(a.removeEntry(a.entryCount() - 1));
    ASSERT_TRUE(a.close());
  }
  specs.erase(specs.begin());
  specs.pop_back();
  expectOwnRoundTrip(path, specs, "");
  if (have("unzip")) {
    EXPECT_EQ(run("unzip -t -q '" + path + "'"), 0);
  }
  if (have("python3")) {
    EXPECT_EQ(checkWithPython(dir, path, specs), 0);
    // The gap of the removed first entry must be closed: entries back to back, then the central
    // directory.
    EXPECT_EQ(checkBackToBackWithPython(dir, path), 0);
  }
  if (have("7z")) {
    EXPECT_EQ(run("7z t '" + path + "'"), 0);
  }
}

TEST(QzipArchive, EachNameIsHeldOnce) {
  qzip::MemFile memory;
  qzip::Archive a;
  ASSERT_TRUE(a.open(&memory, qzip::OpenMode::Create));
  // The same content under one name only: later additions in another spelling are refused.
  ASSERT_TRUE(a.addEntry("Database001/Data.dat", "ab", 2));
  // The same name in another spelling is the same name; the refusal leaves the archive open.
  for (const char* again : {"Database001/Data.dat", "DATABASE001\\data.DAT"}) {
    EXPECT_FALSE(a.addEntry(again, "cd", 2)) << again;
    EXPECT_FALSE(a.openNewEntry(again, 6)) << again;
    EXPECT_TRUE(a.isOpen());
  }
  // Replacing is removing first.
  ASSERT_TRUE(a.removeEntry(0));
  // After removeEntry the name is free again, and the archive holds one entry.
  ASSERT_TRUE(a.addEntry("Database001/Data.dat", "cd", 2));
  EXPECT_EQ(a.entryCount(), 1u);
  ASSERT_TRUE(a.close());
}

TEST(QzipArchive, AbandonedStreamedEntryLeavesNoTrace) {
  TempDir dir;
  const std::string path = dir / "abandon.zip";
  qzip::Archive a;
  ASSERT_TRUE(a.open(path, qzip::OpenMode::Create));
  ASSERT_TRUE(a.addEntry("a.txt", "abc", 3));
  ASSERT_TRUE(a.openNewEntry("b.txt"));
  // 3 MiB of random data, far more than the final file may hold.
  const Bytes big = randomBytes(3u << 20, 9);
  ASSERT_TRUE(a.writeNewEntry(big.data(), big.size()));
  ASSERT_TRUE(a.abandonNewEntry());
  ASSERT_TRUE(a.addEntry("c.txt", "cde", 3));
  ASSERT_TRUE(a.close());
  // Under 1000 bytes: none of the abandoned entry's 3 MiB remain in the file.
  EXPECT_LT(fs::file_size(path), 1000u);
  expectOwnRoundTrip(path, {{"a.txt", fromString("abc"), 6, false}, {"c.txt", fromString("cde"), 6, false}}, "");
}

// ---- failures ----

// With workers, a failed write shows at a later call (close() at the latest); the outcome is
// the same.
TEST(QzipArchive, ForcedWriteFailureDiscardsTheNewArchiveAndLaterCallsFail) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    TempDir dir;
    const std::string path = dir / "out.qelm";
    // Earlier output at the target path must survive the failed Create.
    writeFile(path, fromString("previous output"));
    qzip::Archive a;
    a.setCompressionThreads(threads);
    ASSERT_TRUE(a.open(path, qzip::OpenMode::Create));
    // The limit of 2 MiB lies below the 3 MiB random entry, so writing it must fail.
    a.setWriteLimitForTesting(2u << 20);
    const Bytes big = randomBytes(3u << 20, 4);
    ASSERT_TRUE(a.addEntry("small", "abc", 3));
    // With workers the failure may show at addEntry or only at close, so either one failing
    // passes.
    EXPECT_FALSE(a.addEntry("big", big.data(), big.size()) && a.close());
    EXPECT_NE(a.lastError().find("No space left on device"), std::string::npos) << a.lastError();
    EXPECT_FALSE(a.isOpen());
    // The earlier output is untouched and no temporary file is left.
    EXPECT_EQ(readFile(path), fromString("previous output"));
    EXPECT_EQ(filesIn(dir.path), std::vector<std::string>{"out.qelm"});
    // Once failed, the archive is closed: every later call reports that it is not open, it holds
    // no entries, and close returns true.
    EXPECT_FALSE(a.addEntry("more", "x", 1));
    EXPECT_EQ(a.lastError(), "Archive is not open.");
    EXPECT_FALSE(a.openNewEntry("x"));
    EXPECT_EQ(a.lastError(), "Archive is not open.");
    EXPECT_EQ(a.find("small"), -1);
    EXPECT_EQ(a.entryCount(), 0u);
    Bytes got;
    EXPECT_FALSE(a.extract(0, &got));
    EXPECT_EQ(a.lastError(), "Archive is not open.");
    EXPECT_TRUE(a.close());
  }
}

TEST(QzipArchive, FailedUpdateRestoresTheArchive) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    TempDir dir;
    const std::string path = dir / "upd.zip";
    const auto specs = allKinds();
    ASSERT_TRUE(createArchive(path, specs));
    const Bytes before = readFile(path);
    qzip::Archive a;
    a.setCompressionThreads(threads);
    ASSERT_TRUE(a.open(path, qzip::OpenMode::Update));
    // Only 1000 bytes more than the old archive are allowed, too few for 100000 random bytes.
    a.setWriteLimitForTesting(before.size() + 1000);
    ASSERT_TRUE(a.removeEntry(0));
    ASSERT_TRUE(a.addEntry("x.txt", "hello", 5));
    const Bytes big = randomBytes(100000, 5);
    EXPECT_FALSE(a.addEntry("y.dat", big.data(), big.size()) && a.close());
    EXPECT_FALSE(a.isOpen());
    // The archive on disk is byte for byte as it was before the update.
    EXPECT_EQ(readFile(path), before);
  }
}

TEST(QzipArchive, UnfinishedArchiveIsDiscardedWhenDestroyed) {
  TempDir dir;
  {
    qzip::Archive a;
    ASSERT_TRUE(a.open(dir / "x.qelm", qzip::OpenMode::Create));
    // The Archive goes out of scope without close: neither the target nor any temporary file may
    // remain.
    ASSERT_TRUE(a.addEntry("a", "abc", 3));
  }
  EXPECT_TRUE(filesIn(dir.path).empty());
}

TEST(QzipArchive, PasswordErrorsCloseTheArchive) {
  TempDir dir;
  const std::string path = dir / "pw.qelm";
  const auto specs = allKinds();
  ASSERT_TRUE(createArchive(path, specs, "right"));
  // Neither an empty nor a wrong password may extract an encrypted entry, and the failure closes
  // the archive.
  for (const std::string pw : {"", "wrong"}) {
    qzip::Archive a;
    ASSERT_TRUE(a.open(path, qzip::OpenMode::ReadOnly));  // opening does not test the password
    ASSERT_TRUE(a.setPassword(pw));
    Bytes got;
    const long long i = a.find("Database001/Database.xml");
    ASSERT_GE(i, 0);
    EXPECT_FALSE(a.extract(static_cast<size_t>(i), &got));
    EXPECT_FALSE(a.lastError().empty());
    // The error text must not contain the right password.
    EXPECT_EQ(a.lastError().find("right"), std::string::npos);
    EXPECT_FALSE(a.isOpen());
    EXPECT_FALSE(a.extract(static_cast<size_t>(i), &got));
    EXPECT_EQ(a.lastError(), "Archive is not open.");
  }
  // Empty entries are readable without the password: they are never encrypted.
  qzip::Archive a;
  ASSERT_TRUE(a.open(path, qzip::OpenMode::ReadOnly));
  // got starts non-empty, so an empty result shows that extract replaced its contents.
  Bytes got{1};
  EXPECT_TRUE(a.extract(static_cast<size_t>(a.find("Empty.dat")), &got)) << a.lastError();
  EXPECT_TRUE(got.empty());
}

TEST(QzipArchive, DamagedArchivesFailCleanly) {
  TempDir dir;
  const std::string good = dir / "good.zip";
  const std::vector<Spec> specs = {{"a.txt", textBytes(5000), 6, false},
                                   {"b.dat", randomBytes(3000, 7), 0, false}};
  ASSERT_TRUE(createArchive(good, specs));
  const std::string aesPath = dir / "aes.zip";
  ASSERT_TRUE(createArchive(aesPath, specs, "pw"));
  const Bytes base = readFile(good);
  const Bytes aesBase = readFile(aesPath);
  ASSERT_GT(base.size(), 200u);
  // The end of central directory record is its last 22 bytes, as these archives have no comment.
  // At +8 and +10 are the entry counts, at +12 the directory size and at +16 its offset.
  auto eocd = [](const Bytes& b) { return b.size() - 22; };
  struct Case {
    const char* what;
    bool aes;
    std::function<void(Bytes&)> damage;
    bool opens;  // false: open fails; true: open works, extracting some entry fails
  };
  // Each case writes a damaged copy and states whether open must fail or open must work with some
  // extraction then failing. Setting the high bytes to 0xF0 or 0x7F makes counts, offsets or sizes
  // far larger than the file.
  const std::vector<Case> cases = {
      {"empty file", false, [](Bytes& b) { b.clear(); }, false},
      {"not a zip", false, [](Bytes& b) { b.assign(1000, 'x'); }, false},
      {"truncated", false, [](Bytes& b) { b.resize(b.size() / 2); }, false},
      {"entry count too large", false,
       [&](Bytes& b) { b[eocd(b) + 8] = 0xF0; b[eocd(b) + 10] = 0xF0; }, false},
      {"directory offset beyond file", false, [&](Bytes& b) { b[eocd(b) + 19] = 0x7F; }, false},
      {"directory size beyond file", false, [&](Bytes& b) { b[eocd(b) + 15] = 0x7F; }, false},
      {"deflated data flipped", false, [](Bytes& b) { b[60] ^= 0x55; }, true},
      {"stored data flipped", false, [](Bytes& b) { b[b.size() - 300] ^= 0x01; }, true},
      {"local header signature", false, [](Bytes& b) { b[0] = 'X'; }, true},
      {"encrypted data flipped", true, [](Bytes& b) { b[80] ^= 0x01; }, true},
      {"uncompressed size huge", false,
       [&](Bytes& b) {
         // central directory entry of a.txt: uncompressed size at offset 24
         const size_t cd = b[eocd(b) + 16] | (b[eocd(b) + 17] << 8) | (b[eocd(b) + 18] << 16);
         // The first central directory entry is a.txt; byte 27 is the high byte of its
         // uncompressed size (offsets 24 to 27).
         b[cd + 27] = 0x7F;
       },
       true},
  };
  for (const Case& c : cases) {
    Bytes b = c.aes ? aesBase : base;
    c.damage(b);
    const std::string p = dir / "bad.zip";
    writeFile(p, b);
    qzip::Archive a;
    const bool opened = a.open(p, qzip::OpenMode::ReadOnly);
    EXPECT_EQ(opened, c.opens) << c.what << ": " << a.lastError();
    if (!opened) {
      EXPECT_FALSE(a.lastError().empty());
      EXPECT_FALSE(a.isOpen());
      continue;
    }
    // The AES case needs the password, so the failure comes from the damaged data, not a missing
    // password.
    if (c.aes) a.setPassword("pw");
    bool anyFailed = false;
    for (size_t i = 0; i < specs.size() && !anyFailed; ++i) {
      Bytes got;
      if (!a.extract(i, &got)) anyFailed = true;
      else EXPECT_EQ(got, specs[i].data) << c.what;
    }
    // At least one extraction must fail, and the failure must leave the archive closed.
    EXPECT_TRUE(anyFailed) << c.what;
    EXPECT_FALSE(a.isOpen()) << c.what;
  }
}

TEST(QzipArchive, MisuseIsRefused) {
  TempDir dir;
  const std::string path = dir / "m.zip";
  ASSERT_TRUE(createArchive(path, allKinds()));
  qzip::Archive a;
  EXPECT_FALSE(a.open(dir / "missing.zip", qzip::OpenMode::ReadOnly));
  EXPECT_FALSE(a.open(dir / "missing.zip", qzip::OpenMode::Update));
  EXPECT_FALSE(a.open(dir / "no such folder/x.zip", qzip::OpenMode::Create));
  // setPassword before any successful open is refused.
  EXPECT_FALSE(a.setPassword("x"));
  ASSERT_TRUE(a.open(path, qzip::OpenMode::ReadOnly));
  EXPECT_FALSE(a.open(path, qzip::OpenMode::ReadOnly));  // already open
  EXPECT_TRUE(a.isOpen());
  // Writing to a read-only archive is refused and closes it.
  EXPECT_FALSE(a.addEntry("x", "abc", 3));  // read only
  EXPECT_FALSE(a.isOpen());
}

// ---- archives written by other tools ----

TEST(QzipArchive, UpdatesArchivesOfOtherTools)
{
  if (!have("python3")) GTEST_SKIP() << "python3 is not installed";
  // Python's zipfile, once to a file and once to a pipe (entries then carry data descriptors).
  const std::string make =
      "import sys, zipfile\n"
      "out = open(sys.argv[1], 'wb') if sys.argv[2] == 'file' else sys.stdout.buffer\n"
      "z = zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED)\n"
      "z.writestr('keep/a.txt', b'alpha ' * 1000)\n"
      "z.writestr('drop.txt', b'dropped')\n"
      "z.writestr(zipfile.ZipInfo('keep/stored.bin'), bytes(range(256)) * 10)\n"
      "z.close()\n";
  // "pipe" sends zipfile's output through a pipe, which it cannot seek on, so its entries carry
  // data descriptors.
  for (const std::string how : {"file", "pipe"}) {
    TempDir dir;
    std::ofstream(dir / "make.py") << make;
    const std::string path = dir / "foreign.zip";
    if (how == "file") {
      ASSERT_EQ(run("python3 '" + (dir / "make.py") + "' '" + path + "' file"), 0);
    } else {
      // Run directly rather than through run, since stdout must reach cat; only stderr is
      // discarded.
      ASSERT_EQ(std::system(("python3 '" + (dir / "make.py") + "' - pipe </dev/null 2>/dev/null | cat > '" +
                             path + "'").c_str()),
                0);
    }
    {
      qzip::Archive a;
      ASSERT_TRUE(a.open(path, qzip::OpenMode::Update)) << a.lastError();
      ASSERT_EQ(a.entryCount(), 3u);
      ASSERT_TRUE(a.removeEntry(static_cast<size_t>(a.find("drop.txt"))));
      ASSERT_TRUE(a.addEntry("added.txt", "new entry", 9));
      ASSERT_TRUE(a.close()) << a.lastError();
    }
    Bytes alpha;
    // The expected bytes are built to match what the script wrote: "alpha " 1000 times, and bytes
    // 0 to 255 ten times.
    for (int i = 0; i < 1000; ++i) alpha.insert(alpha.end(), {'a', 'l', 'p', 'h', 'a', ' '});
    Bytes stored;
    for (int r = 0; r < 10; ++r)
      for (int i = 0; i < 256; ++i) stored.push_back(static_cast<uint8_t>(i));
    const std::vector<Spec> specs = {{"keep/a.txt", alpha, 6, false},
                                     {"keep/stored.bin", stored, 0, false},
                                     {"added.txt", fromString("new entry"), 6, false}};
    expectOwnRoundTrip(path, specs, "");
    EXPECT_EQ(checkWithPython(dir, path, specs), 0) << how;
    if (have("unzip")) {
      EXPECT_EQ(run("unzip -t -q '" + path + "'"), 0) << how;
    }
  }
}

// Random damage anywhere in small archives (plain, AES, ZIP64 records): every open and
// extraction either works or fails cleanly, and a failed extraction closes the archive.
TEST(QzipArchive, RandomDamageNeverBreaksTheReader)
{
  const std::vector<Spec> specs = {{"a/b.xml", textBytes(3000), 6, false},
                                   {"empty", {}, 6, false},
                                   {"c.dat", randomBytes(700, 11), 0, false},
                                   {"d.txt", textBytes(100), 9, true}};
  std::vector<Bytes> archives;
  // Variant 0 is plain, 1 has AES entries, 2 forces ZIP64 records; each is kept as bytes to
  // damage.
  for (int variant = 0; variant < 3; ++variant) {
    qzip::MemFile mem;
    qzip::Archive a;
    a.setForceZip64(variant == 2);
    ASSERT_TRUE(a.open(&mem, qzip::OpenMode::Create));
    if (variant == 1) ASSERT_TRUE(a.setPassword("pw"));
    ASSERT_TRUE(writeAll(a, specs));
    ASSERT_TRUE(a.close());
    archives.push_back(mem.bytes());
  }
  std::mt19937 rng(1234);
  int opened = 0, extracted = 0;
  for (int round = 0; round < 3000; ++round) {
    const Bytes& base = archives[round % archives.size()];
    qzip::MemFile mem;
    mem.bytes() = base;
    Bytes& b = mem.bytes();
    // Every tenth round truncates to a random shorter length. The others overwrite 1 to 4 random
    // bytes with random values, which may leave a byte as it was.
    if (round % 10 == 9) {
      b.resize(rng() % b.size());  // truncated
    } else {
      const int flips = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < flips; ++k) b[rng() % b.size()] = static_cast<uint8_t>(rng());
    }
    qzip::Archive a;
    if (!a.open(&mem, qzip::OpenMode::ReadOnly)) {
      EXPECT_FALSE(a.isOpen());
      continue;
    }
    ++opened;
    // Set on every archive, so the AES variant's entries can be extracted whenever their bytes are
    // intact.
    a.setPassword("pw");
    // The loop stops once a failed extraction has closed the archive.
    for (size_t i = 0; i < a.entryCount() && a.isOpen(); ++i) {
      Bytes got;
      if (a.extract(i, &got)) {
        ++extracted;
      } else {
        EXPECT_FALSE(a.isOpen());
        EXPECT_FALSE(a.lastError().empty());
      }
    }
  }
  // The seed is fixed, so the rounds are always the same; some archives must still open and some
  // entries still extract.
  EXPECT_GT(opened, 0);
  EXPECT_GT(extracted, 0);
}

} // namespace qzip_archive_tests
