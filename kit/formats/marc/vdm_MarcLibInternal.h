#pragma once
// What the parts of the Marc library share: the per-file tables, the failure reports of
// the open and the poll.
#include <cstdint>

struct vdm_MarcLib;
struct vdm_PostFile;
struct vdm_Dataset;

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

// ------------------------------------------------------------------------ results

// The result blocks of the scan: element post codes (50600 .. 50602), increment times
// (51800, 51801), contact-body positions (52200), element results (52300, 52301) and nodal
// results (52400, 52401).
void vdm_MarcLib_PostCodes(vdm_MarcScan& s);
void vdm_MarcLib_Times(vdm_MarcScan& s);
void vdm_MarcLib_BodyPositions(vdm_MarcScan& s);
void vdm_MarcLib_ElemResults(vdm_MarcScan& s);
void vdm_MarcLib_NodalResults(vdm_MarcScan& s);

// The tables the results need, made with the section's model objects: false without memory.
bool vdm_MarcLib_BeginResults(vdm_MarcLib* lib);
// Everything of the results: position tables of the datasets, groups, records, buffers.
void vdm_MarcLib_EndResults(vdm_MarcLib* lib);
// After the model datasets of a section: its result datasets and rigid-body histories. 0,
// or the code reported.
int vdm_MarcLib_DefResults(vdm_MarcLib* lib);
// Real and magnitude parts that have an imaginary or phase partner are linked to it.
void vdm_MarcLib_LinkComplex(vdm_MarcLib* lib);
// Reads a result dataset of the library: 0, or the code reported; 1 when idst is none of
// them (*served 0).
int vdm_MarcLib_ReadResult(vdm_MarcLib* lib, vdm_Dataset* dataset, void* buffer, int* served);
