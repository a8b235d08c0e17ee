#pragma once
// Inside the result-file branch of the Abaqus result library: the data words of the record
// in the library's buffer, and the parts of the scan and of the dataset read that live in
// files of their own (vdm_ABALibState.cpp: steps, increments and their datasets;
// vdm_ABALibRead.cpp: the values of those datasets).
#include <cstdint>
#include <cstring>
#include <utility>

#include "kit/formats/abaqus/results/vdm_ABALib.h"

struct vdm_ABAVar;
struct vdm_Dataset;

// Data word i of the record in the buffer.
inline const unsigned char* vdm_ABALib_Word(const vdm_ABALib* lib, int i)
{
    return static_cast<const unsigned char*>(lib->record) + 8 * static_cast<std::size_t>(i);
}

// An integer word: 32 bits in the word's first four bytes, reversed in a swapped file.
inline int vdm_ABALib_IntWord(const vdm_ABALib* lib, int i)
{
    unsigned char b[4];
    std::memcpy(b, vdm_ABALib_Word(lib, i), 4);
    if (lib->swap) {
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
    }
    int v;
    std::memcpy(&v, b, 4);
    return v;
}

// A floating word: an IEEE double, its eight bytes reversed in a swapped file.
inline double vdm_ABALib_RealWord(const vdm_ABALib* lib, int i)
{
    unsigned char b[8];
    std::memcpy(b, vdm_ABALib_Word(lib, i), 8);
    if (lib->swap) {
        for (int k = 0; k < 4; ++k)
            std::swap(b[k], b[7 - k]);
    }
    double v;
    std::memcpy(&v, b, 8);
    return v;
}

// The steps and increments after the model section, the reader standing just after the
// first record 2001: states, their datasets and variable records. 0 or the reported code
// (kept in the flag); datasets of the states completed before a failure stay defined.
int vdm_ABALib_ScanStates(vdm_ABALib* lib);

// The values of a result dataset (reading kinds 2000, 2001, 2002, 3000, 4000, -1, -2 and the
// link kinds 5105, 5106) into the pre-filled buffer. 0, the reported code, or -1 when the
// kind is none of these.
int vdm_ABALib_ReadResults(vdm_ABALib* lib, vdm_Dataset* dataset, vdm_ABAVar* var, int kind, void* data,
                           std::int64_t length, int ncols, const int* cols, std::int64_t* count);
