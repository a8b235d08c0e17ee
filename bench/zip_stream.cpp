// bench-deps: platform_zip
//
// Writes a large zip archive through qzip::Archive and reports time and peak memory.
// The archive is streamed to the file, so the peak resident set must stay in the tens of MB
// whatever the archive's size.
//
//   bench_zip_stream [--gb N] [--level L] [--password P] [--single] [--keep] [--out PATH]
//     --gb N      archive data in GiB (default 2)
//     --level L   compression level (default 6, as the export uses)
//     --password  encrypt every entry with WinZip AES-256
//     --single    one entry for all the data (N > 4 gives a ZIP64 entry)
//     --keep      leave the archive in place (default: removed)
//     --no-read   skip reading every entry back (extraction with CRC or AES check)
#include "platform/zip/qzipArchive.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

long peakRssKb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Result-like data: a smooth float field with a little noise, changed a little per chunk.
void fillChunk(std::vector<float>& v, uint64_t chunk) {
  uint32_t r = static_cast<uint32_t>(chunk * 2654435761u + 1);
  for (size_t i = 0; i < v.size(); ++i) {
    r = r * 1664525u + 1013904223u;
    v[i] = std::sin(0.001f * static_cast<float>(i + chunk * 7)) * 100.0f +
           static_cast<float>((r >> 24) & 0x3) * 0.01f;
  }
}

}  // namespace

int main(int argc, char** argv) {
  double gb = 2.0;
  int level = 6;
  std::string password, out = "/tmp/bench_zip_stream.zip";
  bool single = false, keep = false, readBack = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--gb" && i + 1 < argc) gb = std::atof(argv[++i]);
    else if (a == "--level" && i + 1 < argc) level = std::atoi(argv[++i]);
    else if (a == "--password" && i + 1 < argc) password = argv[++i];
    else if (a == "--out" && i + 1 < argc) out = argv[++i];
    else if (a == "--single") single = true;
    else if (a == "--keep") keep = true;
    else if (a == "--no-read") readBack = false;
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  const uint64_t total = static_cast<uint64_t>(gb * 1024.0 * 1024.0 * 1024.0);
  const size_t chunkFloats = 256 * 1024;  // 1 MiB per write
  const uint64_t chunkBytes = chunkFloats * sizeof(float);
  const uint64_t entryBytes = single ? total : (64ull << 20);  // 64 MiB entries otherwise
  std::vector<float> data(chunkFloats);

  const auto t0 = std::chrono::steady_clock::now();
  qzip::Archive zip;
  if (!zip.open(out, qzip::OpenMode::Create)) {
    std::fprintf(stderr, "open: %s\n", zip.lastError().c_str());
    return 1;
  }
  if (!password.empty()) zip.setPassword(password);
  uint64_t written = 0, chunk = 0;
  int entryNo = 0;
  while (written < total) {
    char name[64];
    std::snprintf(name, sizeof name, "Database001\\Results\\Values%04d.dat", ++entryNo);
    if (!zip.openNewEntry(name, level)) {
      std::fprintf(stderr, "open entry: %s\n", zip.lastError().c_str());
      return 1;
    }
    uint64_t inEntry = 0;
    while (inEntry < entryBytes && written < total) {
      fillChunk(data, chunk++);
      uint64_t n = chunkBytes;
      if (n > total - written) n = total - written;
      if (!zip.writeNewEntry(data.data(), static_cast<size_t>(n))) {
        std::fprintf(stderr, "write: %s\n", zip.lastError().c_str());
        return 1;
      }
      inEntry += n;
      written += n;
    }
    if (!zip.closeNewEntry()) {
      std::fprintf(stderr, "close entry: %s\n", zip.lastError().c_str());
      return 1;
    }
  }
  if (!zip.close()) {
    std::fprintf(stderr, "close: %s\n", zip.lastError().c_str());
    return 1;
  }
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::ifstream f(out, std::ios::binary | std::ios::ate);
  const double archiveMb = static_cast<double>(f.tellg()) / (1024.0 * 1024.0);
  std::printf("zip_stream: %.2f GiB in %d entries (level %d%s) -> %.1f MiB archive\n",
              static_cast<double>(total) / (1024.0 * 1024.0 * 1024.0), entryNo, level,
              password.empty() ? "" : ", AES-256", archiveMb);
  std::printf("time %.2f s (%.1f MiB/s of data), peak RSS %.1f MiB\n", secs,
              static_cast<double>(total) / (1024.0 * 1024.0) / secs, peakRssKb() / 1024.0);
  if (readBack) {
    const auto r0 = std::chrono::steady_clock::now();
    qzip::Archive in;
    if (!in.open(out, qzip::OpenMode::ReadOnly)) {
      std::fprintf(stderr, "reopen: %s\n", in.lastError().c_str());
      return 1;
    }
    if (!password.empty()) in.setPassword(password);
    uint64_t got = 0;
    for (size_t i = 0; i < in.entryCount(); ++i) {
      const bool ok = in.extract(
          i, [&got](const uint8_t*, size_t n) { got += n; return true; }, 4u << 20);
      if (!ok) {
        std::fprintf(stderr, "extract %zu: %s\n", i, in.lastError().c_str());
        return 1;
      }
    }
    const double rsecs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count();
    std::printf("read back %.2f GiB in %.2f s (%.1f MiB/s), peak RSS %.1f MiB\n",
                static_cast<double>(got) / (1024.0 * 1024.0 * 1024.0), rsecs,
                static_cast<double>(got) / (1024.0 * 1024.0) / rsecs, peakRssKb() / 1024.0);
    if (got != total) {
      std::fprintf(stderr, "read %llu bytes, wrote %llu\n", static_cast<unsigned long long>(got),
                   static_cast<unsigned long long>(total));
      return 1;
    }
  }
  if (!keep) std::remove(out.c_str());
  return 0;
}
