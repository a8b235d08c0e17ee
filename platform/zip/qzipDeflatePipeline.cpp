#include "platform/zip/qzipDeflatePipeline.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <new>

namespace qzip {
namespace detail {

struct DeflatePipeline::Compressor {
  // libdeflate compresses a whole chunk several times faster than zlib at the same level.
  libdeflate_compressor* fast = nullptr;
  int fastLevel = -1;
  // zlib inflates the chunk's blocks to find where its final block starts and where it ends.
  z_stream walk{};
  bool walkInitialised = false;
  std::vector<uint8_t> walkRoom;
  // zlib deflates where libdeflate cannot (its compressor not allocated, a walk that fails),
  // and where the chunk's history is worth more than libdeflate's speed.
  std::vector<uint8_t> spare;  // libdeflate's bytes while zlib tries, or a probe's
  z_stream z{};
  bool initialised = false;
  int level = -1;
  ~Compressor() {
    if (fast) libdeflate_free_compressor(fast);
    if (walkInitialised) inflateEnd(&walk);
    if (initialised) deflateEnd(&z);
  }
};

namespace {

// Output room of one step of the block walk (inflate stops at a block's end or when it is full).
constexpr size_t kWalkRoom = 64 * 1024;

// Turns the final block of a chunk compressed as a stream of its own into an ordinary one and
// ends the chunk as zlib's sync flush does, at a byte boundary, so that the next chunk's blocks
// follow it in one stream. False where the chunk does not inflate to its data size.
bool continueAfterFinalBlock(std::vector<uint8_t>& out, size_t dataSize, z_stream& walk,
                             std::vector<uint8_t>& room) {
  if (room.size() < kWalkRoom) room.resize(kWalkRoom);
  walk.next_in = out.data();
  walk.avail_in = static_cast<uInt>(out.size());
  // Inflate with Z_BLOCK returns at the end of each block; data_type then has 128 set, 64 when
  // that block was the final one, and in its low three bits how many bits of the last byte
  // read it has not used.
  uint64_t header = 0;  // bit where the block being inflated starts
  uint64_t end = 0;     // bit after the final block
  for (;;) {
    walk.next_out = room.data();
    walk.avail_out = static_cast<uInt>(room.size());
    if (inflate(&walk, Z_BLOCK) != Z_OK) return false;
    if ((walk.data_type & 128) == 0) continue;
    const uint64_t at = static_cast<uint64_t>(walk.next_in - out.data()) * 8 - (walk.data_type & 7);
    if ((walk.data_type & 64) != 0) {
      end = at;
      break;
    }
    header = at;
  }
  if (walk.total_out != dataSize || (end + 7) / 8 != out.size()) return false;
  uint8_t& first = out[header / 8];
  const uint8_t finalBit = static_cast<uint8_t>(1u << (header % 8));
  if ((first & finalBit) == 0) return false;
  first = static_cast<uint8_t>(first & ~finalBit);
  const unsigned used = static_cast<unsigned>(end % 8);
  if (used != 0) out.back() = static_cast<uint8_t>(out.back() & ((1u << used) - 1));
  // An empty stored block, as zlib's sync flush writes: three header bits (not final, stored),
  // the padding to the byte, the length 0 and its complement.
  out.resize((end + 3 + 7) / 8, 0);
  static const uint8_t kEmptyLengths[4] = {0x00, 0x00, 0xff, 0xff};
  out.insert(out.end(), kEmptyLengths, kEmptyLengths + 4);
  return true;
}

}  // namespace

DeflatePipeline::DeflatePipeline(int workers, size_t maxQueuedBytes, Retire retire, Reuse reuse)
    : m_workers(workers < 1 ? 1 : workers),
      m_maxQueuedBytes(maxQueuedBytes),
      m_retire(std::move(retire)),
      m_reuse(std::move(reuse)) {}

DeflatePipeline::~DeflatePipeline() { cancel(); }

std::unique_ptr<Chunk> DeflatePipeline::take() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_free.empty()) {
      std::unique_ptr<Chunk> c = std::move(m_free.back());
      m_free.pop_back();
      return c;
    }
  }
  return std::unique_ptr<Chunk>(new Chunk);
}

bool DeflatePipeline::submit(std::unique_ptr<Chunk> chunk, bool compressHere) {
  std::unique_lock<std::mutex> lock(m_mutex);
  const size_t size = chunk->in.size();
  while (!m_failed && !m_queue.empty() && m_queuedBytes + size > m_maxQueuedBytes) {
    if (!helpOne(lock)) m_progress.wait(lock);
  }
  if (m_failed) {
    chunk->clear();
    m_free.push_back(std::move(chunk));
    return false;
  }
  m_queuedBytes += size;
  if (compressHere || m_workers == 1) {
    Chunk* c = chunk.get();
    m_queue.push_back(std::move(chunk));
    compressAndRetire(c, lock);
    return !m_failed;
  }
  m_todo.push_back(chunk.get());
  m_queue.push_back(std::move(chunk));
  if (m_activeTasks < m_workers) {
    ++m_activeTasks;
    m_tasks.run([this] { work(); });
  }
  return true;
}

bool DeflatePipeline::drain() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_failed && !m_queue.empty()) {
    if (!helpOne(lock)) m_progress.wait(lock);
  }
  return !m_failed;
}

void DeflatePipeline::cancel() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failed = true;
    m_todo.clear();
  }
  // Tasks not started yet run here (and find nothing to do); running ones end their chunk.
  m_tasks.wait();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_queue.clear();
  m_queuedBytes = 0;
}

bool DeflatePipeline::failed() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_failed;
}

bool DeflatePipeline::busy() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return !m_queue.empty();
}

void DeflatePipeline::work() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (helpOne(lock)) {
  }
  --m_activeTasks;
}

bool DeflatePipeline::helpOne(std::unique_lock<std::mutex>& lock) {
  if (m_failed || m_todo.empty()) return false;
  Chunk* chunk = m_todo.front();
  m_todo.pop_front();
  compressAndRetire(chunk, lock);
  m_progress.notify_all();
  return true;
}

void DeflatePipeline::compressAndRetire(Chunk* chunk, std::unique_lock<std::mutex>& lock) {
  std::unique_ptr<Compressor> compressor;
  if (!m_compressors.empty()) {
    compressor = std::move(m_compressors.back());
    m_compressors.pop_back();
  }
  lock.unlock();
  if (!compressor) compressor.reset(new Compressor);
  const bool ok = compress(*chunk, *compressor);
  lock.lock();
  m_compressors.push_back(std::move(compressor));
  chunk->ready = true;
  if (!ok) m_failed = true;
  lock.unlock();
  retireReady();
  lock.lock();
}

void DeflatePipeline::retireReady() {
  std::lock_guard<std::mutex> serial(m_retireMutex);
  for (;;) {
    Chunk* head = nullptr;
    bool failed = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_queue.empty() || !m_queue.front()->ready) return;
      head = m_queue.front().get();
      failed = m_failed;
    }
    const bool ok = failed || m_retire(*head);
    std::lock_guard<std::mutex> lock(m_mutex);
    std::unique_ptr<Chunk> done = std::move(m_queue.front());
    m_queue.pop_front();
    m_queuedBytes -= done->in.size();
    done->clear();
    m_free.push_back(std::move(done));
    if (!ok) {
      m_failed = true;
      m_todo.clear();
    }
    m_progress.notify_all();
  }
}

bool DeflatePipeline::compress(Chunk& chunk, Compressor& k) const {
  chunk.crc = static_cast<uint32_t>(crc32_z(0L, chunk.data(), chunk.dataSize()));
  if (chunk.level == 0) return true;
  if (m_reuse && m_reuse(chunk)) return true;
  if (!compressFast(chunk, k)) return compressWithZlib(chunk, k);
  if (chunk.dictionaryLength == 0 || !coldStartDominates(chunk, k)) return true;
  // The input before the chunk would have paid: zlib, which starts from it, compresses the
  // chunk again, and the smaller of the two is kept.
  k.spare.swap(chunk.out);
  if (compressWithZlib(chunk, k) && chunk.out.size() <= k.spare.size()) return true;
  chunk.out.swap(k.spare);
  return true;
}

bool DeflatePipeline::coldStartDominates(const Chunk& chunk, Compressor& k) const {
  const size_t n = chunk.dataSize();
  const size_t head = std::min(kDeflateDictionarySize, n / 2);
  if (head == 0) return false;
  try {
    k.spare.resize(libdeflate_deflate_compress_bound(k.fast, head));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const size_t alone = libdeflate_deflate_compress(k.fast, chunk.data(), head, k.spare.data(), k.spare.size());
  if (alone == 0) return false;
  // The head costs `alone` without history; within the chunk, where the rest has it, about
  // the rest's rate. A chunk that spends a quarter of its size on that difference is one
  // whose data repeats at long distances.
  const double whole = static_cast<double>(chunk.out.size());
  const double rest = whole > alone ? whole - alone : 0.0;
  const double warmHead = rest * static_cast<double>(head) / static_cast<double>(n - head);
  return (static_cast<double>(alone) - warmHead) * 4.0 > whole;
}

bool DeflatePipeline::compressWithZlib(Chunk& chunk, Compressor& k) const {
  const uint8_t* data = chunk.data();
  const size_t n = chunk.dataSize();
  z_stream& z = k.z;
  if (!k.initialised) {
    z = z_stream{};
    if (deflateInit2(&z, chunk.level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      return false;
    k.initialised = true;
    k.level = chunk.level;
  } else {
    if (deflateReset(&z) != Z_OK) return false;
    if (k.level != chunk.level) {
      if (deflateParams(&z, chunk.level, Z_DEFAULT_STRATEGY) != Z_OK) return false;
      k.level = chunk.level;
    }
  }
  if (chunk.dictionaryLength != 0 &&
      deflateSetDictionary(&z, chunk.in.data(), static_cast<uInt>(chunk.dictionaryLength)) != Z_OK)
    return false;
  // A sync flush adds a few bytes to what deflateBound promises for the final block.
  size_t capacity = deflateBound(&z, static_cast<uLong>(n)) + 64;
  chunk.out.resize(capacity);
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(n);
  size_t used = 0;
  const int flush = chunk.last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    z.next_out = chunk.out.data() + used;
    z.avail_out = static_cast<uInt>(capacity - used);
    const int rc = deflate(&z, flush);
    if (rc == Z_STREAM_ERROR) return false;
    used = capacity - z.avail_out;
    if (chunk.last ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) break;
    capacity += capacity / 2 + 64;
    chunk.out.resize(capacity);
  }
  chunk.out.resize(used);
  return true;
}

bool DeflatePipeline::compressFast(Chunk& chunk, Compressor& k) const {
  try {
    // zlib's default level (-1) is its level 6.
    const int level = chunk.level < 0 ? 6 : chunk.level;
    if (k.fastLevel != level) {
      if (k.fast) libdeflate_free_compressor(k.fast);
      k.fast = libdeflate_alloc_compressor(level);
      k.fastLevel = k.fast ? level : -1;
    }
    if (!k.fast) return false;
    if (!chunk.last && !k.walkInitialised) {
      k.walk = z_stream{};
      if (inflateInit2(&k.walk, -MAX_WBITS) != Z_OK) return false;
      k.walkInitialised = true;
    } else if (!chunk.last && inflateReset(&k.walk) != Z_OK) {
      return false;
    }
    const size_t n = chunk.dataSize();
    chunk.out.resize(libdeflate_deflate_compress_bound(k.fast, n));
    const size_t used = libdeflate_deflate_compress(k.fast, chunk.data(), n, chunk.out.data(), chunk.out.size());
    if (used == 0) return false;
    chunk.out.resize(used);
    // The chunk is a whole deflate stream; one before the entry's last must let the stream go on.
    return chunk.last || continueAfterFinalBlock(chunk.out, n, k.walk, k.walkRoom);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace detail
}  // namespace qzip
