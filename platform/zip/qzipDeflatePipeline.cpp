#include "platform/zip/qzipDeflatePipeline.h"

#include <zlib.h>

namespace qzip {
namespace detail {

struct DeflatePipeline::Compressor {
  z_stream z{};
  bool initialised = false;
  int level = -1;
  ~Compressor() {
    if (initialised) deflateEnd(&z);
  }
};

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
  const uint8_t* data = chunk.data();
  const size_t n = chunk.dataSize();
  chunk.crc = static_cast<uint32_t>(crc32_z(0L, data, n));
  if (chunk.level == 0) return true;
  if (m_reuse && m_reuse(chunk)) return true;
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

}  // namespace detail
}  // namespace qzip
