#pragma once
// The result table of a PERMAS result dataset (its user pointer): where the blocks that feed
// the dataset lie and how their data lines are laid out. No value is kept: a read parses
// the blocks again (vdm_PERMASLibValues.cpp).
#include <cstdint>

struct vdm_PERMASElemType;
struct vdm_PERMASResRow;
struct vis_IdTran;

struct vdm_PERMASResEntry
{
    const char* file;   // the statement reader's name of the file (valid while it is open)
    std::int64_t offset; // where the block's data lines begin
    int line;
    const vdm_PERMASElemType* eltype; // the block's ELTYPE, null when absent or unknown
    int column;         // COLUMN
    int ncol;           // NCOL
    int part;           // token offset of the part: 0, or 2 for the imaginary part
    int layers;         // H
    int rowcols;        // G, the row's columns for layered rows, else 0
    const vdm_PERMASResRow* row;
};

struct vdm_PERMASResTab
{
    int mode;      // MODE
    int tokens;    // tokens per column: 1, or 3 for complex values
    vis_IdTran* counts; // per element value layers, while layered blocks are read
    int* systems;  // per node result system (-1 none), while the dataset's systems are pending
    vdm_PERMASResEntry* entries;
    int numentries;
    int capacity;
};

// An empty table (mode and tokens 0); null without memory.
vdm_PERMASResTab* vdm_PERMASResTabBegin();
// Appends an entry: 0, or SYS_ERROR_MEMORY.
int vdm_PERMASResTabAppend(vdm_PERMASResTab* table, const vdm_PERMASResEntry* entry);
// Frees the table with what it holds (for vdm_LibraryFreeUserPtr).
void vdm_PERMASResTabEnd(vdm_PERMASResTab* table);
void vdm_PERMASResTabFree(void* table);
