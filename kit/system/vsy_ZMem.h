#pragma once
// Inflating zlib-compressed blocks held in memory, for format libraries whose files hold
// compressed records. Mode 2 decompresses self-contained blocks, one stream per block;
// mode 1 keeps one stream open across calls and takes its compressed input in pieces.
//
//   vsy_ZMem* z = vsy_ZMemBegin();
//   int produced = 0, full = 0;
//   do {
//       vsy_ZMemUncompress(z, 2, inLength, in, capacity, out, &produced, &full);
//       if (vsy_ObjectError(z)) ... failed: the next call starts a new stream
//       ... use produced bytes of out ...
//   } while (full);          // more output pending: call again with the same input
//   vsy_ZMemEnd(z);
//
// While output is pending (full was 1), the input arguments of the next call are ignored.
// Failures are reported under "vsy_ZMemUncompress" and left in the flag; after an inflate
// error the next call starts a new stream. zlib's own memory goes through the kit's
// allocation hooks.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

struct vsy_ZMem
{
    int ierr;
    void* stream;    // the zlib inflate stream, owned
    int initialised; // the stream has been initialised and not ended
    int pending;     // the last call filled the output: more may follow for the same input
};

// Null when the record cannot be allocated ("ZMem", SYS_ERROR_MEMORY, "Creation Failure").
vsy_ZMem* vsy_ZMemBegin();
void vsy_ZMem_Construct(vsy_ZMem* zmem);
void vsy_ZMem_Destruct(vsy_ZMem* zmem);
// Ends the inflate stream when one is open, frees the stream and the record.
void vsy_ZMemEnd(vsy_ZMem* zmem);

// Inflates into the output buffer of `capacity` bytes: produced is the number of bytes
// written, full 1 when the buffer was filled (call again for the rest), else 0. Refused:
// a mode other than 1 and 2 (SYS_ERROR_ENUM "mode= %d"), a negative length or capacity
// (SYS_ERROR_VALUE "length= %d", "capacity= %d"). SYS_ERROR_OPERATION "Unable to initialize"
// when the stream cannot be started; "inflate error, ret= %d" with zlib's code for input
// that is not zlib data (-3), and in mode 2 for a block that ends before its stream does
// (-5). In mode 1 a call that can make no progress (all output delivered, no new input)
// produces 0 bytes.
void vsy_ZMemUncompress(vsy_ZMem* zmem, int mode, int length, const void* input, int capacity, void* output,
                        int* produced, int* full);
