#pragma once
// What the PLOT3D library's sources share beyond its public operations.
#include <cstdint>

struct vdm_PLOT3DLib;

// Points of block b (0-based) in the layout: ni·nj·nk of a structured block, ni of an
// unstructured one; -1 when its dimensions are not those of a block (a structured size
// below 1, an unstructured count below 0) or it holds more than INT_MAX points.
std::int64_t vdm_PLOT3DLib_Points(const vdm_PLOT3DLib* lib, int b, int layout);
// Makes the block arrays for the detected number of blocks and reads the dimensions of a
// grid (solution 0) or a solution (1), held against a binary file's structure (which may
// change the dimension count and the layout); the stream is left after them. When the
// detection failed (detected 0), a binary file is tried in every variant its structure may
// fit. 0; 1 when the dimensions cannot be read; 2 when no variant fits an undetected file.
int vdm_PLOT3DLib_ReadHead(vdm_PLOT3DLib* lib, int solution, int detected);
// After the precision probe: a binary file whose structure contradicts the probed size of
// reals and fits the other takes the other; sets the library's single-precision flag and
// the head before each solution block (four reals, or one 4-byte word).
void vdm_PLOT3DLib_FitPrecision(vdm_PLOT3DLib* lib, int solution);
