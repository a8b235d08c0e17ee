// Parallel deflate for the zip writer: an entry's bytes are cut into chunks that TBB workers
// compress side by side, each ending as a sync flush ends (the entry's last chunk in the final
// block), so the chunks written one after the other form one ordinary deflate stream. A chunk
// is compressed by libdeflate as a whole stream of its own, whose final block is then turned
// into an ordinary one; where that cannot be done, or where the chunk's start costs much for
// lack of history, zlib compresses it, with the 32 KiB of input before it as its preset
// dictionary. The chunks are handed back in the order
// they were queued to one serial stage (the archive writes, encrypts and authenticates them),
// which runs on whichever thread finishes the oldest chunk.
//
// Before a chunk is compressed, an optional reuse hook may fill in compressed bytes made
// earlier for the same data (the archive's entries written again); the chunk is then not
// compressed.
//
// The chunks queued and not yet handed back are bounded in bytes: a caller queuing more waits,
// and while it waits it compresses queued chunks itself, so the pipeline moves on even where
// no TBB worker is free (one core). With one worker every chunk is compressed by the caller as
// it is queued.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <tbb/task_group.h>

namespace qzip {
namespace detail {

constexpr size_t kDeflateChunkSize = 128 * 1024;
constexpr size_t kDeflateDictionarySize = 32 * 1024;

struct ChunkOwner;  // the entry a chunk belongs to (known to the archive only)

struct Chunk {
  ChunkOwner* owner = nullptr;
  int level = 0;              // 0: stored (the data is handed back as it is), 1..9: deflate
  bool first = false;         // the entry's first chunk (its header goes out before it)
  bool last = false;          // the entry's last chunk: its deflate data ends the stream
  size_t index = 0;           // its place among the entry's chunks
  std::vector<uint8_t> in;    // the preset dictionary (dictionaryLength bytes), then the data
  size_t dictionaryLength = 0;
  std::vector<uint8_t> out;   // the compressed bytes (deflate chunks)
  uint32_t crc = 0;           // CRC-32 of the data (not of the dictionary)
  bool ready = false;         // compressed (the pipeline's own mark)

  const uint8_t* data() const { return in.data() + dictionaryLength; }
  size_t dataSize() const { return in.size() - dictionaryLength; }
  void clear() {
    owner = nullptr;
    first = last = false;
    index = 0;
    in.clear();
    out.clear();
    dictionaryLength = 0;
    crc = 0;
    ready = false;
  }
};

class DeflatePipeline {
 public:
  // Receives every chunk once, in queue order, on one thread at a time; false ends the
  // pipeline (failed()).
  using Retire = std::function<bool(Chunk&)>;
  // Called on a worker for a deflated chunk whose CRC is known; true when it filled in the
  // chunk's compressed bytes itself. Must be safe to call from several threads at once.
  using Reuse = std::function<bool(Chunk&)>;

  // workers: how many threads compress at most; maxQueuedBytes: the bound on input bytes
  // queued and not yet handed back (at least one chunk is always accepted).
  DeflatePipeline(int workers, size_t maxQueuedBytes, Retire retire, Reuse reuse = Reuse());
  ~DeflatePipeline();  // cancels and waits for the workers
  DeflatePipeline(const DeflatePipeline&) = delete;
  DeflatePipeline& operator=(const DeflatePipeline&) = delete;

  // A cleared chunk, its buffers reused from earlier chunks where possible.
  std::unique_ptr<Chunk> take();
  // Queues a chunk; waits while the queue is full. A small chunk may be compressed here, on
  // the calling thread, which spares a worker's wake-up. False once the pipeline failed.
  bool submit(std::unique_ptr<Chunk> chunk, bool compressHere = false);
  // Waits until every queued chunk was handed back. False once the pipeline failed.
  bool drain();
  // Drops the chunks not yet compressed and waits for the workers; nothing more is handed back.
  void cancel();
  bool failed() const;
  // Whether chunks are queued and not yet handed back.
  bool busy() const;

 private:
  struct Compressor;
  // Compresses one chunk in place (the out bytes and the CRC); false when zlib fails.
  bool compress(Chunk& chunk, Compressor& compressor) const;
  // Compresses a deflated chunk with libdeflate; false when it could not (zlib then does).
  bool compressFast(Chunk& chunk, Compressor& compressor) const;
  // Compresses a deflated chunk with zlib, after its preset dictionary; false when zlib fails.
  bool compressWithZlib(Chunk& chunk, Compressor& compressor) const;
  // Whether libdeflate's bytes of the chunk (in its out bytes) go largely on its start, which
  // has no history in a stream of its own: data that repeats at long distances, which zlib,
  // starting from the dictionary, compresses much better.
  bool coldStartDominates(const Chunk& chunk, Compressor& compressor) const;
  // Compresses queued chunks while there are any (a worker's task).
  void work();
  // Compresses one queued chunk on this thread; false when none is queued. Lock held on entry
  // and on return.
  bool helpOne(std::unique_lock<std::mutex>& lock);
  // Compresses a chunk taken from the queue on this thread, then hands back what is ready.
  // Lock held on entry and on return.
  void compressAndRetire(Chunk* chunk, std::unique_lock<std::mutex>& lock);
  // Hands back the chunks at the head of the queue that are compressed.
  void retireReady();

  const int m_workers;
  const size_t m_maxQueuedBytes;
  Retire m_retire;
  Reuse m_reuse;

  mutable std::mutex m_mutex;
  std::condition_variable m_progress;
  std::deque<std::unique_ptr<Chunk>> m_queue;  // in order, until handed back
  std::deque<Chunk*> m_todo;                   // queued, not yet being compressed
  std::vector<std::unique_ptr<Chunk>> m_free;
  std::vector<std::unique_ptr<Compressor>> m_compressors;
  size_t m_queuedBytes = 0;
  int m_activeTasks = 0;
  bool m_failed = false;

  std::mutex m_retireMutex;  // one serial stage at a time
  tbb::task_group m_tasks;
};

}  // namespace detail
}  // namespace qzip
