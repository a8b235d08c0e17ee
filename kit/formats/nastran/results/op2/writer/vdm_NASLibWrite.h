#pragma once
// Writing OUTPUT2 files with the Nastran results library. A library whose status is 2 when it
// is opened with format code 10 creates the output and writes:
//   - WriteModel (slot 15): the label, the model data blocks GEOM1S and GEOM2S, then GEOM3S,
//     GEOM4S, EPTS and MPT when the model has load cases, restraint cases, element
//     properties or materials, and the end-of-file key, at once;
//   - WriteState (slot 16): each state is kept in a native dataset file "<output>.vdm" beside
//     the output until Close, which writes one result data block per kind of result
//     (OUGV1, OPG1, OQG1, OES1X, OSTR1, ONRGY1, TOUGV1, HOEF1) and removes the file.
// End on a library still open for writing closes the output and removes the store without
// writing the stored states.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>

#include "kit/system/vsy_File.h"

struct vdm_DataFun;
struct vdm_LMan;
struct vdm_NASLib;
struct vdm_NASop2io;
struct vdm_NatLib;
struct vis_Model;
struct vis_RProp;
struct vis_State;

// What a library open for writing holds (vdm_NASLib::writer).
struct vdm_NASLibWriter
{
    vdm_NASop2io* op2;      // the output
    vdm_DataFun* store;     // the temporary store: a native library in an interface object,
    vdm_NatLib* natlib;
    vdm_LMan* lman;         // and the manager that saves into it
    int stored;             // states stored
    int labelled;           // the label is written (WriteModel)
    char storename[VSY_PATH_BYTES + 8]; // the output name followed by ".vdm"
};

// Creates the writer and the output (mode: the library's status); the error code (the
// output writer's, already reported), 0 on success.
int vdm_NASLib_OpenWrite(vdm_NASLib* lib, const char* filename, int mode);
// Close in write mode: the stored states as result tables, the output closed, the store
// removed, the writer freed. The first failure's code (0 none).
int vdm_NASLib_CloseWrite(vdm_NASLib* lib);
// A library ended while open for writing: the output is closed, the store removed, nothing
// more written.
void vdm_NASLib_EndWrite(vdm_NASLib* lib);

void vdm_NASLibWriteModel(vdm_NASLib* lib, vis_Model* model);
// The state needs its grid function (else 5 "GridFun object", nothing stored).
void vdm_NASLibWriteState(vdm_NASLib* lib, vis_RProp* rprop, vis_State* state);
// Writes the stored states (nothing when none was stored).
void vdm_NASLib_FlushResults(vdm_NASLib* lib);

// The model data blocks, each (lib, model).
void vdm_NASLib_WriteGEOM1(vdm_NASLib* lib, vis_Model* model);
void vdm_NASLib_WriteGEOM2(vdm_NASLib* lib, vis_Model* model);
void vdm_NASLib_WriteGEOM3(vdm_NASLib* lib, vis_Model* model);
void vdm_NASLib_WriteGEOM4(vdm_NASLib* lib, vis_Model* model);
void vdm_NASLib_WriteEPT(vdm_NASLib* lib, vis_Model* model);
void vdm_NASLib_WriteMPT(vdm_NASLib* lib, vis_Model* model);

// The element type code of the result tables (1 rod, 34 bar, 74 and 75 triangles, 144 and
// 64 quadrilaterals, 39 tetrahedron, 68 wedge, 67 hexahedron, 255 pyramid with producer
// variant 7, 0 not written) from the element's shape, order and class.
int vdm_NASLib_ElementTypeCode(int shape, int maxi, int feature, int variant);
// Its 8-character name in energy and heat-flux tables ("" for none).
const char* vdm_NASLib_ElementTypeName(int code);
