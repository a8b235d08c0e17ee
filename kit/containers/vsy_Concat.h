#pragma once
// vsy_Concat: a byte concatenation buffer. Pieces of any length are appended into a chain
// of large blocks and handed back in insertion order; stored bytes never move, so a
// pointer to a piece stays valid until the buffer ends (a reserved piece can be filled in
// place).
//
// Each piece takes an 8-byte header (int32 stride, int32 byte count) and its bytes padded
// to a multiple of 8: stride = ((nbytes - 1) / 8) * 8 + 16, so 1, 8 and 9 bytes take 16,
// 16 and 24. Pieces start 8-byte aligned and never span two blocks. A new block holds
// max(current block size, stride) bytes; the current block size starts at 65536 and
// becomes max(itself, 2 * stride) with every new block, so a large piece raises the size
// of the blocks after it.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

struct vsy_ConcatBlock;

struct vsy_Concat
{
    int ierr;
    vsy_ConcatBlock* first;
    vsy_ConcatBlock* last;
    int numblocks;
    std::int64_t capacity;  // bytes of all blocks together
    std::int64_t numpieces;
    void* lastdata;         // bytes of the last piece appended, null when none
    std::int64_t initsize;  // 65536
    std::int64_t blocksize; // the least size of the next block
    int failed;             // an allocation failed: appends are ignored from then on
    int header;             // pieces carry headers (always 1)
    vsy_ConcatBlock* iterblock;
    std::int64_t iteroffset; // -1: nothing left to iterate
};

vsy_Concat* vsy_ConcatBegin();
void vsy_Concat_Construct(vsy_Concat* concat);
// Frees every block; counts and the iterator are cleared, the block size starts again.
void vsy_Concat_Destruct(vsy_Concat* concat);
void vsy_ConcatEnd(vsy_Concat* concat);
// Appends a piece of nbytes bytes copied from source; a null source reserves the piece
// (its bytes are left as they are). nbytes below 1, or so large that the stride would not
// fit 32 bits, is SYS_ERROR_VALUE "nbytes= %d"; a failed block allocation is
// SYS_ERROR_MEMORY, after which the buffer ignores appends (what it holds stays readable).
void vsy_ConcatAdd(vsy_Concat* concat, int nbytes, const void* source);
// The address of the last piece's bytes, null when nothing is stored.
void vsy_ConcatGetData(vsy_Concat* concat, void** data);
// Starts iterating at the first piece.
void vsy_ConcatInitIter(vsy_Concat* concat);
// The next piece's byte count and address; 0 and null at the end or when nothing is
// stored.
void vsy_ConcatNextIter(vsy_Concat* concat, int* nbytes, void** data);

// A small buffer record that an auxiliary object of a contact pair owns: a byte buffer and a
// concatenation, either of which may be null. Its first members are its owner's.
struct vsy_ConcatBuf
{
    int ierr;
    int count;
    int length;
    unsigned char* buffer; // owned (vsy_Malloc), may be null
    vsy_Concat* concat;    // owned, may be null
};
// Frees the buffer and ends the concatenation, each when set; the record stays.
void vsy_ConcatBuf_Destruct(vsy_ConcatBuf* buf);
// vsy_ConcatBuf_Destruct, then frees the record.
void vsy_ConcatBufEnd(vsy_ConcatBuf* buf);
