#pragma once
// The OUTPUT2 record writer: writes the file label, data-block headers, data records split
// into physical records of at most 4,098 words, data-block ends and the end-of-file key, in
// the layout the record reader (vdm_NASLibio.h) reads. Files are 32-bit: every word is 4
// bytes and every integer (keys, length words, dates, trailers, data) is in the file's byte
// order: the host's for a new file, the existing file's when appending. Text is written as
// characters.
//
//   vdm_NASop2io* w = vdm_NASop2ioBegin();
//   vdm_NASop2ioOpen(w, "out.op2", 2);          // 2 create, 1 append after the end key
//   vdm_NASop2ioWriteLabel(w, day, month, year);
//   vdm_NASop2ioWriteDBHead(w, "GEOM1S", trailer, "GEOM1", 0, nullptr);
//   vdm_NASop2ioDataInit(w); vdm_NASop2ioDataAdd(w, n, words); vdm_NASop2ioDataTerm(w);
//   vdm_NASop2ioWriteDBTail(w);
//   vdm_NASop2ioWriteEOD(w);
//   vdm_NASop2ioClose(w);
//   vdm_NASop2ioEnd(w);
//
// The words of an open physical record stay in the writer's buffer until it ends, so that its
// key and opening length word can be filled in. Failures set the writer's flag (its first
// field) and are reported once; later writes still run.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>
#include <cstdio>

enum {
    VDM_NASOP2IO_PIECE = 4098,                      // data words per physical record
    VDM_NASOP2IO_BUFFER = VDM_NASOP2IO_PIECE + 5,   // piece header (4), data, closing length
    VDM_NASOP2IO_APPEND = 1,
    VDM_NASOP2IO_CREATE = 2
};

struct vdm_NASop2io
{
    int ierr;
    int counter;         // the key ending the next data record: -4, -5, ...
    int nbuf;            // words in the buffer
    int capacity;        // VDM_NASOP2IO_PIECE
    std::int32_t fullkey;    // key and opening length word of a full piece, in file order
    std::int32_t fulllength;
    int swapped;         // the file is in reversed byte order
    // The constant words 0, 1, 2, 3, 4, 7, -1, -2, -3 in the file's order.
    std::int32_t words[9];
    std::FILE* file;
    std::int32_t* buffer; // VDM_NASOP2IO_BUFFER words
    int pieceopen;       // a physical record is begun in the buffer and not ended
};

// A writer with its buffer and no file; null when memory runs out.
vdm_NASop2io* vdm_NASop2ioBegin();
// Frees the buffer and the writer; a file still open (its close failed) is released
// without writing what is buffered.
void vdm_NASop2ioEnd(vdm_NASop2io* w);

// Mode 2 creates the file; mode 1 opens an existing 32-bit labelled file that ends with its
// end-of-file key, takes its byte order and positions before that key. Failures (reported as
// "vdm_NASop2ioOpen"): 8 "NASop2io is already open", 6 "Unable to open file %s", 6 "File %s
// is not op2 format", 2 "mode= %d".
void vdm_NASop2ioOpen(vdm_NASop2io* w, const char* path, int mode);
// Writes out the buffer and closes the file (failures reported as "vdm_NASLibClose").
void vdm_NASop2ioClose(vdm_NASop2io* w);

// Key 3 and the three date words, key 7 and "NASTRAN FORT TAPE ID CODE - ", key 2 and
// "XXXXXXXX", key -1, key 0.
void vdm_NASop2ioWriteLabel(vdm_NASop2io* w, int d1, int d2, int d3);
// A data-block header: the name (cut and blank-padded to 8 characters), the trailer, the
// header record (the header name and n further words, n at most 6) up to key -3; the record
// counter becomes -4.
void vdm_NASop2ioWriteDBHead(vdm_NASop2io* w, const char* name, const int trailer[7], const char* headername,
                             int n, const int* words);
// A data record: begin, add words (integers, or floats as their bits) any number of times,
// end with the record number.
void vdm_NASop2ioDataInit(vdm_NASop2io* w);
void vdm_NASop2ioDataAdd(vdm_NASop2io* w, int n, const std::int32_t* words);
void vdm_NASop2ioDataTerm(vdm_NASop2io* w);
// Key 1, a one-word record of 0 and key 0: the end of a data block.
void vdm_NASop2ioWriteDBTail(vdm_NASop2io* w);
// Key 0: the end of the file.
void vdm_NASop2ioWriteEOD(vdm_NASop2io* w);
// Writes out the buffer and positions before the end-of-file key so that further data blocks
// replace it; 6 "File is not op2 format" when the file does not end with key 0.
void vdm_NASop2ioRewindEOD(vdm_NASop2io* w);
