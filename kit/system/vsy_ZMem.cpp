/*
 * Inflates zlib data held in memory through one z_stream kept in the record, with zlib's own
 * allocations routed to the kit's allocator. vsy_ZMemBegin allocates the record and a zeroed
 * stream. vsy_ZMemUncompress starts the stream on first use. It takes new input only when the
 * previous call did not fill its output. It ends the stream after an inflate error, or in mode 2
 * once a block's output no longer fills the buffer. The initialised and pending flags carry this
 * state from call to call, and vsy_ZMemEnd ends and frees it all.
 */
#include "kit/system/vsy_ZMem.h"

#include <cstring>

#include <zlib.h>

#include "kit/system/vsy_Error.h"

namespace {

const char* const kName = "vsy_ZMemUncompress";

// zlib's allocation hook, sent to the kit's array allocator with the item count widened to 64
// bits; zlib's opaque pointer is not used.
voidpf Allocate(voidpf, uInt items, uInt size)
{
    return vsy_MallocArray(static_cast<std::int64_t>(items), size);
}

void Release(voidpf, voidpf block)
{
    vsy_Free(block);
}

z_stream* Stream(vsy_ZMem* zmem)
{
    return static_cast<z_stream*>(zmem->stream);
}

// Calls inflateEnd only for an initialised stream, so a second call does nothing; clearing pending
// makes the next call take its input arguments again.
void EndStream(vsy_ZMem* zmem)
{
    if (zmem->initialised)
        inflateEnd(Stream(zmem));
    zmem->initialised = 0;
    zmem->pending = 0;
}

} // namespace

vsy_ZMem* vsy_ZMemBegin()
{
    vsy_ZMem* zmem = static_cast<vsy_ZMem*>(vsy_Malloc(sizeof(vsy_ZMem)));
    vsy_ZMem_Construct(zmem);
    // A record whose stream could not be allocated is freed here, so the caller gets either null
    // or a record with a stream.
    if (zmem && !zmem->stream) {
        vsy_Free(zmem);
        return nullptr;
    }
    return zmem;
}

void vsy_ZMem_Construct(vsy_ZMem* zmem)
{
    if (!zmem) {
        vsy_ErrorReport("ZMem", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    zmem->ierr = 0;
    zmem->initialised = 0;
    zmem->pending = 0;
    zmem->stream = vsy_Malloc(sizeof(z_stream));
    if (!zmem->stream) {
        zmem->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("ZMem", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    std::memset(zmem->stream, 0, sizeof(z_stream));
}

void vsy_ZMem_Destruct(vsy_ZMem* zmem)
{
    if (!zmem || !zmem->stream)
        return;
    EndStream(zmem);
    vsy_Free(zmem->stream);
    zmem->stream = nullptr;
}

void vsy_ZMemEnd(vsy_ZMem* zmem)
{
    if (!zmem)
        return;
    vsy_ZMem_Destruct(zmem);
    vsy_Free(zmem);
}

void vsy_ZMemUncompress(vsy_ZMem* zmem, int mode, int length, const void* input, int capacity, void* output,
                        int* produced, int* full)
{
    if (mode != 1 && mode != 2) {
        zmem->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kName, SYS_ERROR_ENUM, "mode= %d", mode);
        return;
    }
    if (length < 0) {
        zmem->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "length= %d", length);
        return;
    }
    if (capacity < 0) {
        zmem->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(kName, SYS_ERROR_VALUE, "capacity= %d", capacity);
        return;
    }
    z_stream* s = Stream(zmem);
    // On the first call, after an inflate error, or after a finished mode 2 block, the stream is
    // cleared and started again, so no state of an earlier stream carries over.
    if (!zmem->initialised) {
        std::memset(s, 0, sizeof *s);
        s->zalloc = Allocate;
        s->zfree = Release;
        if (inflateInit(s) != Z_OK) {
            zmem->ierr = SYS_ERROR_OPERATION;
            vsy_ErrorReport(kName, SYS_ERROR_OPERATION, "Unable to initialize");
            return;
        }
        zmem->initialised = 1;
        zmem->pending = 0;
    }
    // While output is pending, zlib still holds the unread rest of the earlier input. For example,
    // a block that inflates to 300 bytes with capacity 128 gives 128 (full), then 128 (full) from
    // the same input, then 44 (not full).
    if (!zmem->pending) {
        s->next_in = static_cast<Bytef*>(const_cast<void*>(input));
        s->avail_in = static_cast<uInt>(length);
    }
    s->next_out = static_cast<Bytef*>(output);
    s->avail_out = static_cast<uInt>(capacity);
    int ret = inflate(s, Z_NO_FLUSH);
    if (mode == 2) {
        // A self-contained block whose input ran out before its stream ended is cut short:
        // its output would be taken for the whole block.
        if (ret == Z_OK && s->avail_out > 0 && s->avail_in == 0)
            ret = Z_BUF_ERROR;
    } else if (ret == Z_BUF_ERROR) {
        // A continuing stream that has delivered all it can until more input comes (the
        // output was filled exactly, or no input was given): nothing more for now.
        ret = Z_OK;
    }
    if (ret != Z_OK && ret != Z_STREAM_END) {
        EndStream(zmem);
        zmem->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(kName, SYS_ERROR_OPERATION, "inflate error, ret= %d", ret);
        return;
    }
    *produced = capacity - static_cast<int>(s->avail_out);
    *full = s->avail_out == 0 ? 1 : 0;
    zmem->pending = *full;
    // A mode 2 block whose output did not fill the buffer is complete, so its stream is ended and
    // the next block starts fresh; mode 1 keeps its stream open for more input.
    if (!*full && mode == 2)
        EndStream(zmem);
}
