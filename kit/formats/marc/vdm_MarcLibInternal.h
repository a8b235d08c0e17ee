#pragma once
// What the parts of the Marc library share: the per-file tables, the failure reports of
// the open and the poll.
#include <cstdint>

struct vdm_MarcLib;
struct vdm_PostFile;

// The state of one scan of one file.
struct vdm_MarcScan
{
    vdm_MarcLib* lib;
    int f;            // the file's index
    vdm_PostFile* pf;
    int block;        // the block being read
    bool stop;        // the scan of this file ends after the block
    bool header;      // a model header was met in this scan
    int nodepos;      // nodes of this file so far
    int elempos;      // element positions of this scan, deleted ones included
};

// Reads of the scan: true when every value was read.
bool vdm_MarcScanInts(vdm_MarcScan& s, int n, int* values);
bool vdm_MarcScanFloats(vdm_MarcScan& s, int n, float* values);
bool vdm_MarcScanChars(vdm_MarcScan& s, int n, char* text);
bool vdm_MarcScanSkip(vdm_MarcScan& s, std::int64_t n);
// Whether count entities of `per` values each fit in the rest of the file; otherwise the
// scan stops with a report (SYS_ERROR_FORMAT).
bool vdm_MarcScanFits(vdm_MarcScan& s, std::int64_t count, std::int64_t per);

// The contact bodies of blocks 51400 and 51402.
void vdm_MarcLib_ReadBodies(vdm_MarcScan& s);

// The name every failure of the scan and of the finish is reported under.
extern const char* const vdm_MarcLib_OpenName;

// Reports (vdm_MarcLibOpen, code, text), keeps the code in the flag and returns it.
int vdm_MarcLib_Stop(vdm_MarcLib* lib, int code, const char* text);

// Grows every per-file table to n files (new entries 0); false when memory runs out.
bool vdm_MarcLib_GrowFiles(vdm_MarcLib* lib, int n);

// Calls the progress function; true (the flag cleared) when an interrupt was asked for.
bool vdm_MarcLib_Poll(vdm_MarcLib* lib);

// The increment header's numbering (the file's increment and sub-increment, from 0).
void vdm_MarcLib_Increment(vdm_MarcLib* lib, int inc, int subinc);
// Enters an increment number in the section's increment table with the next ordinal when
// it is new there.
void vdm_MarcLib_AddIncrement(vdm_MarcLib* lib, int inc);
