/*
 * Keeps appended byte pieces in a singly linked chain of blocks, each block a header followed by
 * packed pieces. vsy_ConcatAdd writes each piece's stride and byte count in front of its bytes at
 * the used end of the last block, and opens a new block when the rest of the last one is too
 * small. Iteration later reads those headers to step from piece to piece and from block to block.
 * The iterator is a block pointer plus a byte offset within that block, and Forget resets the
 * bookkeeping that Construct and Destruct share.
 */
#include "kit/containers/vsy_Concat.h"

#include <climits>
#include <cstring>

#include "kit/system/vsy_Error.h"

// A block: its header, then `capacity` bytes of pieces. The header is a multiple of 8
// bytes long, so pieces keep the 8-byte alignment of the allocation.
struct vsy_ConcatBlock
{
    vsy_ConcatBlock* next;
    std::int64_t capacity;
    std::int64_t used;
};

static_assert(sizeof(vsy_ConcatBlock) % 8 == 0, "pieces must stay 8-byte aligned");

namespace {

const std::int64_t kInitialBlockSize = 65536;
// Two int32 fields, the stride and then the byte count, in front of every piece's bytes.
const std::int64_t kPieceHeader = 8;

unsigned char* Bytes(vsy_ConcatBlock* block)
{
    // block + 1 is the first byte after the header, where the block's first piece sits.
    return reinterpret_cast<unsigned char*>(block + 1);
}

// The stride of a piece of nbytes (>= 1) bytes.
std::int64_t Stride(int nbytes)
{
    // Rounds nbytes up to a multiple of 8 and adds the header. For 100000 bytes, 99999 / 8 * 8 + 8
    // gives 100000, so the stride is 100008.
    return (static_cast<std::int64_t>(nbytes) - 1) / 8 * 8 + 8 + kPieceHeader;
}

// Forgets the blocks (already freed or never made), the pieces and the iterator; the
// block size starts again.
void Forget(vsy_Concat* concat)
{
    concat->first = nullptr;
    concat->last = nullptr;
    concat->numblocks = 0;
    concat->capacity = 0;
    concat->numpieces = 0;
    concat->lastdata = nullptr;
    // A large piece may have raised the block size, so a reused buffer goes back to the initial
    // size here.
    concat->blocksize = concat->initsize;
    concat->iterblock = nullptr;
    // -1 makes vsy_ConcatNextIter return nothing until vsy_ConcatInitIter runs.
    concat->iteroffset = -1;
}

} // namespace

vsy_Concat* vsy_ConcatBegin()
{
    vsy_Concat* concat = static_cast<vsy_Concat*>(vsy_Malloc(sizeof(vsy_Concat)));
    // Construct reports and returns on a null pointer, so a failed allocation hands null back to
    // the caller.
    vsy_Concat_Construct(concat);
    return concat;
}

void vsy_Concat_Construct(vsy_Concat* concat)
{
    if (!concat) {
        vsy_ErrorReport("ConCat", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    concat->ierr = 0;
    concat->initsize = kInitialBlockSize;
    concat->failed = 0;
    concat->header = 1;
    Forget(concat);
}

void vsy_Concat_Destruct(vsy_Concat* concat)
{
    // The next link is read before each block is freed, because the block itself holds the link.
    vsy_ConcatBlock* block = concat->first;
    while (block) {
        vsy_ConcatBlock* next = block->next;
        vsy_Free(block);
        block = next;
    }
    Forget(concat);
}

void vsy_ConcatEnd(vsy_Concat* concat)
{
    if (!concat)
        return;
    vsy_Concat_Destruct(concat);
    vsy_Free(concat);
}

void vsy_ConcatAdd(vsy_Concat* concat, int nbytes, const void* source)
{
    // Once a block allocation has failed, every later append is dropped without a further report.
    if (concat->failed)
        return;
    // The stride is written as a 32-bit header field: a piece whose stride would not fit
    // is refused rather than wrapped.
    if (nbytes <= 0 || Stride(nbytes) > INT_MAX) {
        concat->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vsy_ConcatAdd", SYS_ERROR_VALUE, "nbytes= %d", nbytes);
        return;
    }
    const std::int64_t stride = Stride(nbytes);
    vsy_ConcatBlock* block = concat->last;
    // A piece never spans two blocks. When the last block's rest is smaller than the stride, that
    // rest stays unused and a new block is opened.
    if (!block || block->capacity - block->used < stride) {
        const std::int64_t size = concat->blocksize > stride ? concat->blocksize : stride;
        // One allocation holds both the block header and the piece bytes.
        block = static_cast<vsy_ConcatBlock*>(vsy_MallocArray(size + static_cast<std::int64_t>(sizeof(vsy_ConcatBlock)), 1));
        if (!block) {
            concat->failed = 1;
            concat->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReport("vsy_ConcatAdd", SYS_ERROR_MEMORY, "");
            return;
        }
        block->next = nullptr;
        block->capacity = size;
        block->used = 0;
        if (concat->last)
            concat->last->next = block;
        else
            concat->first = block;
        concat->last = block;
        ++concat->numblocks;
        concat->capacity += size;
        // With blocksize 65536, a 100000-byte piece (stride 100008) gets a block of 100008 bytes
        // and raises blocksize to 200016, so the following blocks are at least that large.
        if (concat->blocksize < 2 * stride)
            concat->blocksize = 2 * stride;
    }
    unsigned char* piece = Bytes(block) + block->used;
    // The stride was checked against INT_MAX above, so the cast keeps its value.
    const std::int32_t head[2] = {static_cast<std::int32_t>(stride), nbytes};
    std::memcpy(piece, head, sizeof(head));
    // With a null source the bytes are only reserved; the caller fills them through the address
    // that vsy_ConcatGetData returns.
    if (source)
        std::memcpy(piece + kPieceHeader, source, static_cast<std::size_t>(nbytes));
    concat->lastdata = piece + kPieceHeader;
    block->used += stride;
    ++concat->numpieces;
}

void vsy_ConcatGetData(vsy_Concat* concat, void** data)
{
    *data = concat->lastdata;
}

void vsy_ConcatInitIter(vsy_Concat* concat)
{
    if (!concat->header) {
        concat->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport("vsy_ConcatInitIter", SYS_ERROR_OPERATION, "");
        return;
    }
    concat->iterblock = concat->first;
    // An empty buffer leaves the offset at -1, so the first NextIter returns 0 and null.
    concat->iteroffset = concat->first && concat->first->used > 0 ? 0 : -1;
}

void vsy_ConcatNextIter(vsy_Concat* concat, int* nbytes, void** data)
{
    *nbytes = 0;
    *data = nullptr;
    if (!concat->header) {
        concat->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport("vsy_ConcatNextIter", SYS_ERROR_OPERATION, "");
        return;
    }
    vsy_ConcatBlock* block = concat->iterblock;
    if (!block || concat->iteroffset < 0)
        return;
    unsigned char* piece = Bytes(block) + concat->iteroffset;
    std::int32_t head[2];
    std::memcpy(head, piece, sizeof(head));
    *nbytes = head[1];
    *data = piece + kPieceHeader;
    // The header's stride, not nbytes, leads to the next piece, which skips the padding.
    concat->iteroffset += head[0];
    // Reaching the block's used end moves to the start of the next block, or to -1 after the last
    // block; a block's unused tail is never read.
    if (concat->iteroffset >= block->used) {
        concat->iterblock = block->next;
        concat->iteroffset = block->next ? 0 : -1;
    }
}

void vsy_ConcatBuf_Destruct(vsy_ConcatBuf* buf)
{
    // Each pointer is nulled after it is freed, so a second call frees nothing again.
    if (buf->buffer) {
        vsy_Free(buf->buffer);
        buf->buffer = nullptr;
    }
    if (buf->concat) {
        vsy_ConcatEnd(buf->concat);
        buf->concat = nullptr;
    }
}

void vsy_ConcatBufEnd(vsy_ConcatBuf* buf)
{
    vsy_ConcatBuf_Destruct(buf);
    vsy_Free(buf);
}
